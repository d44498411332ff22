#pragma once

// What the audio thread keeps from one block for the next. Settings that come from the
// parameters alone are worked out again only after the parameter tree counted a change
// (parameterEpoch, which moves after the value it counts was stored): a group reads the
// count first and its values after it, so a change that lands while a block runs is taken
// by the next one at the latest. Audio thread only.
#include "processor/PluginProcessor.h"

struct PALIXAudioProcessor::BlockCache
{
    // When one group of settings was read.
    struct Stamp
    {
        juce::uint32 epoch = 0;
        bool valid = false;

        // Whether the count moved since the group was read (or it never was); the group
        // counts as read at `now` from here on.
        bool stale (juce::uint32 now) noexcept
        {
            const bool moved = ! valid || now != epoch;
            epoch = now;
            valid = true;
            return moved;
        }

        void invalidate() noexcept { valid = false; }
    };

    // The note chain's settings: the scale lock, the chord tool and the arpeggiator (its
    // parameters, and the settings made from them with the block's modulation and MPE
    // state) and the order, handed to the chain as they stand.
    Stamp chainStamp;
    palix::NoteChainSettings chain;
    int order = 0;
    float chordOn = 0.0f;
    std::array<float, 6> chordIntervals {};
    bool chordPerNoteChannels = false;
    bool chordMade = false;
    palix::ArpParameterValues arpValues;
    std::array<float, 4> arpModulation {};
    bool arpPerNoteChannels = false;
    bool arpMade = false;

    // The voice settings, and what the voices were given last.
    Stamp voiceStamp;
    VoiceSettings voice;
    int stealRule = 0;
    VoiceSettings applied;
    bool appliedValid = false;

    // The MOD generators' parameters.
    Stamp generatorStamp;

    // Every macro's smoothed value had arrived at its parameter when the parameter count
    // stood at `macroEpoch`.
    bool macrosSettled = false;
    juce::uint32 macroEpoch = 0;

    // The destinations whose fastest generator cycle the last sub-block set (one row sets
    // at most one).
    std::array<int16_t, palix::ModRouteBank::kMaxRows> cycleDestinations {};
    int cycleDestinationCount = 0;

    // The output meters' one-pole coefficients for a sub-block of `meterDt` seconds.
    float meterDt = -1.0f;
    float meterRise = 0.0f, meterFall = 0.0f;
    // Each meter's last peak and the scale value it gave.
    struct MeterPeak
    {
        float peak = 0.0f, value = 0.0f;
        bool valid = false;
    };
    std::array<MeterPeak, 2> meterPeaks {};

    // The largest |x| of channels 0 and 1 after the soft clipper, from the clipper's pass
    // over the sub-block the meters look at next; taken by updateOutputMeters.
    std::array<float, 2> clippedPeaks {};
    const float* clippedPeakStart = nullptr; // channel 0 of that sub-block
    int clippedPeakFrames = -1;              // its length; -1: none kept

    // The host's position for the block that runs, asked once when it starts (the play
    // head answers for the block's start; each sub-block adds its own offset).
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition;

    // The MIDI input's table write count when the MPE and poly pressure values were last
    // published.
    uint32_t midiTableWritesSeen = 0;

    // The operators' modulation rings were last published from a voice whose modulation
    // was all zero (and so hold zeros).
    bool opRingsZero = false;

    void invalidateSettings() noexcept
    {
        chainStamp.invalidate();
        voiceStamp.invalidate();
        generatorStamp.invalidate();
        appliedValid = false;
        chordMade = arpMade = false;
        macrosSettled = false;
    }
};
