// The host's bypass mutes the output while the engine keeps following the MIDI: the sound
// fades out in 10 ms, and when the bypass ends it fades back in on what the engine would
// have played without the bypass. A note held across the bypass goes on sounding; one let
// go of inside it is gone.
#include "support/AllocCounter.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kFade = 480; // 10 ms at 48 kHz

struct Player
{
    std::unique_ptr<PALIXAudioProcessor> p = std::make_unique<PALIXAudioProcessor>();

    Player()
    {
        p->setRateAndBufferSizeDetails (kRate, kBlock);
        p->prepareToPlay (kRate, kBlock);
    }

    // Renders `frames` in host blocks; `bypassed` says for each block (by its first frame)
    // whether the host bypasses it.
    std::size_t allocations = 0; // by the audio callback after the first block

    juce::AudioBuffer<float> render (int frames, const std::vector<varn::test::Event>& events,
                                     const std::function<bool (int)>& bypassed)
    {
        juce::AudioBuffer<float> out (2, frames), io (2, kBlock);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < frames; pos += kBlock)
        {
            const int n = juce::jmin (kBlock, frames - pos);
            io.setSize (2, n, false, false, true);
            io.clear();
            midi.clear();
            for (const auto& e : events)
                if (e.sample >= pos && e.sample < pos + n)
                    midi.addEvent (e.message, e.sample - pos);
            {
                varn::test::AllocationScope scope;
                if (bypassed (pos))
                    p->processBlockBypassed (io, midi);
                else
                    p->processBlock (io, midi);
                if (pos > 0)
                    allocations += scope.count() + scope.mallocs();
            }
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, pos, io, ch, 0, n);
        }
        return out;
    }
};
} // namespace

TEST (HostBypass, ANoteHeldAcrossTheBypassFadesOutAndBackOnWhatItWouldHavePlayed)
{
    const int from = 12 * kBlock, to = 40 * kBlock, frames = 64 * kBlock;
    const std::vector<varn::test::Event> chord = { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                                   { 0, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90) } };
    Player plain, bypassed;
    const auto ref = plain.render (frames, chord, [] (int) { return false; });
    const auto out = bypassed.render (frames, chord, [&] (int pos) { return pos >= from && pos < to; });
    ASSERT_GT (varn::test::peak (ref), 0.05f);
    EXPECT_EQ (bypassed.allocations, 0u);

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* r = ref.getReadPointer (ch);
        const float* x = out.getReadPointer (ch);
        for (int i = 0; i < from; ++i)
            ASSERT_EQ (x[i], r[i]) << "before, frame " << i;
        // The fades scale the sound it would have made, by a gain that only moves one way.
        float lastGain = 1.0f;
        for (int i = from; i < from + kFade; ++i)
            if (std::abs (r[i]) > 1.0e-3f)
            {
                const float g = x[i] / r[i];
                ASSERT_TRUE (g >= -1.0e-6f && g <= lastGain + 1.0e-6f) << "fade out, frame " << i << " gain " << g;
                lastGain = g;
            }
        for (int i = from + kFade; i < to; ++i)
            ASSERT_EQ (x[i], 0.0f) << "bypassed, frame " << i;
        lastGain = 0.0f;
        for (int i = to; i < to + kFade; ++i)
            if (std::abs (r[i]) > 1.0e-3f)
            {
                const float g = x[i] / r[i];
                ASSERT_TRUE (g >= lastGain - 1.0e-6f && g <= 1.0f + 1.0e-6f) << "fade in, frame " << i << " gain " << g;
                lastGain = g;
            }
        for (int i = to + kFade; i < frames; ++i)
            ASSERT_EQ (x[i], r[i]) << "after, frame " << i;
    }

    // No step at either edge: the largest change from one frame to the next stays that of
    // the sound itself.
    const auto largestStep = [] (const juce::AudioBuffer<float>& b, int start, int end)
    {
        float most = 0.0f;
        for (int i = start + 1; i < end; ++i)
            most = juce::jmax (most, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
        return most;
    };
    EXPECT_LE (largestStep (out, from - 8, from + kFade), largestStep (ref, from - 8, from + kFade) * 1.05f);
    EXPECT_LE (largestStep (out, to - 8, to + kFade), largestStep (ref, to - 8, to + kFade) * 1.05f);
}

TEST (HostBypass, WhatIsLetGoInsideTheBypassIsSilentAfterIt)
{
    // A note released inside, a note held by the pedal that is lifted inside, and the bend
    // centred inside: after the bypass the engine is where the player left it.
    const int from = 8 * kBlock, to = 30 * kBlock, frames = 60 * kBlock;
    const std::vector<varn::test::Event> events = {
        { 0, juce::MidiMessage::controllerEvent (1, 64, 127) },
        { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
        { 2 * kBlock, juce::MidiMessage::noteOff (1, 64) },
        { 3 * kBlock, juce::MidiMessage::pitchWheel (1, 16383) },
        { from + 4 * kBlock, juce::MidiMessage::noteOff (1, 60) },
        { from + 6 * kBlock, juce::MidiMessage::controllerEvent (1, 64, 0) },
        { from + 8 * kBlock, juce::MidiMessage::pitchWheel (1, 8192) },
    };
    Player plain, bypassed;
    const auto ref = plain.render (frames, events, [] (int) { return false; });
    const auto out = bypassed.render (frames, events, [&] (int pos) { return pos >= from && pos < to; });
    EXPECT_GT (out.getMagnitude (0, 0, from), 0.05f);
    EXPECT_EQ (out.getMagnitude (0, to, frames - to), 0.0f);
    EXPECT_EQ (ref.getMagnitude (0, to, frames - to), 0.0f);

    // The bend came back to the centre: the next note plays at its own pitch.
    const auto next = bypassed.render (24000, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } },
                                       [] (int) { return false; });
    EXPECT_NEAR (varn::test::dominantFrequency (next, 0, kRate, 4096, 16384), 440.0, 1.0);
}
