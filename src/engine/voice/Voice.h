#pragma once

#include "engine/voice/Envelope.h"
#include "engine/voice/HarmonicTable.h"
#include "engine/voice/Operator.h"
#include "engine/voice/ParamTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace palix
{

// The one sound every note plays.
class PALIXSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// One of the synthesiser's voices: four operators A-D with their amplitude
// envelopes (ENV1 A-D) and the three modulation envelopes ENV2-ENV4. The render
// writes operator k into channels 2k and 2k + 1 of an eight-channel buffer, or sums
// the four into channels 0 and 1 of a smaller one; it adds and never clears.
//
// Built so far: note pitch (A4 tuning, master octave and semitone, pitch wheel and
// bend range), glide, velocity curve and ramp, the operators' frequency modes
// (ratio, semitone, fixed), level, pan, width and output level, the FM matrix with
// feedback, hard sync, the de-click ramp, the envelopes and the end-of-note test.
// Not built yet: modulation sources and matrix, ring modulation, the sources other
// than WAVE, voicing lanes and tone shelf, MPE, the activity table and the tail of
// a hard-stopped note.
class PALIXVoice : public juce::SynthesiserVoice
{
public:
    PALIXVoice (const ParamTable* params, HarmonicTableBlock* harmonicTables);
    ~PALIXVoice() override = default;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double newRate) override;

    // f = a4 * 2^((12 * masterOct + masterSemi + note - 69) / 12).
    float noteFrequency (int midiNote) const noexcept;
    // clamp(v)^(2^(1.5 * velCurve)) faded toward 1 as velSens falls to 0.
    float velocityCurve (float velocity) const noexcept;

    void refreshOpEnvelopes() noexcept;
    void refreshModEnvelopes() noexcept;
    void reseedForNote() noexcept;
    // Mono legato: new note, pitch target and velocity target; envelopes and
    // operator phases stay as they are.
    void retriggerLegato (int midiNote, float velocity) noexcept;
    // A 5 ms straight fade of every envelope, for a sounding voice that is disabled.
    void forceRelease() noexcept;

    // Written by the processor every block.
    float glideTime = 0.0f;
    float glideCurve = 0.0f;
    uint8_t enabled = 1;
    int32_t voiceIndex = 0;

    Operator ops[4];
    Envelope env[7]; // ENV1 A-D, ENV2, ENV3, ENV4

    int32_t noteCount = 0;
    double sampleRate = 44100.0;
    int32_t attackRamp[4] {};
    int32_t attackRampLength = 32;
    int32_t velocityRampLength = 220;
    int32_t tailLength = 220;

    int32_t note = 60;
    float freq = 0.0f;
    float targetFreq = 0.0f;
    float glideStartFreq = 0.0f;
    float glideElapsed = 0.0f;
    float velocity = 0.0f;
    int32_t sourceNote = 60;
    uint8_t released = 0;
    float glidedNote = 60.0f;
    float glideStartNote = 60.0f;
    float velocityTarget = 1.0f;
    float velocityGain = 1.0f;
    uint8_t hardStopped = 0;
    uint64_t stamp = 0;
    int32_t noteStarts = 0;
    float pitchWheel = 0.0f;
    uint8_t everAudible[4] {};
    int32_t syncSource[4] { -1, -1, -1, -1 };

private:
    float param (int index, float fallback) const noexcept { return readParam (params, index, fallback); }
    float pitchFactor() const noexcept;
    float operatorFrequency (int k, float pitch) const noexcept;
    void endOfNoteCheck() noexcept;

    const ParamTable* params = nullptr;
    HarmonicTableBlock* harmonicTables = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PALIXVoice)
};

} // namespace palix
