#pragma once

#include "engine/voice/FormantSource.h"
#include "engine/voice/HarmonicTable.h"
#include "engine/voice/NoiseSource.h"
#include "engine/voice/PluckSource.h"
#include "engine/voice/SamplePlayback.h"
#include "engine/voice/WaveGenerator.h"
#include "engine/voice/WavetableGenerator.h"

#include <cmath>
#include <cstdint>

namespace palix
{

// The state of one operator of a voice. This holds the WAVE generator (band-limited
// harmonic table, unison copies, hard-sync state) and every other source: AUDIO IN,
// NOISE, PLUCK, FORMANT, the sample and granular player and the wavetable reader. A
// plain copy is valid while the tables, samples and pluck memory it points into stay
// alive.
struct Operator
{
    static constexpr int maxUnison = 8;

    // WAVE generator
    uint8_t unisonDirty = 1;
    float unisonInc[maxUnison] {};
    const HarmonicTable* table = nullptr;
    const float* mip = nullptr;
    const float* oldMip = nullptr;
    float xfadePos = 1.0f;
    float xfadeInc = 1.0f;
    int32_t mipLevel = 0;
    float mipLow = 0.0f;
    float mipHigh = 40.0f;
    float sampleRate = 44100.0f;
    float freq = 0.0f;
    float phase = 0.0f;
    float startPhase = 0.0f;
    float phaseRandom = 0.0f;
    float startPhaseUsed = 0.0f;
    float out = 0.0f, outL = 0.0f, outR = 0.0f;
    float syncPhase = 0.0f;
    float syncOffset = -1.0f;
    uint8_t syncTrack = 0;
    float unisonStart[maxUnison] {};
    int32_t unisonCount = 1;
    float detune = 0.0f;
    float unisonGain = 1.0f;
    float unisonPhase[maxUnison] {};
    float unisonRatio[maxUnison] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float unisonPanL[maxUnison] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float unisonPanR[maxUnison] { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    uint32_t phaseSeed = 0xDEADBEEFu;

    // NOISE
    uint8_t isNoise = 0;
    NoiseGen noise;

    // AUDIO IN: the scaled sidechain samples the render stores before each sample.
    uint8_t isAudioIn = 0;
    float inL = 0.0f, inR = 0.0f;

    // PLUCK: the settings of the block and one string per unison copy.
    uint8_t isPluck = 0;
    uint8_t pluckDirty = 1;  // the strings must take the settings again
    int32_t exciteType = 0;  // 0 NOISE burst, 1 CLICK, 2 one cycle of the WAVE table
    float decay = 1.5f;      // seconds
    float bright = 0.5f, pick = 0.25f, stretch = 0.0f;
    PluckModel pluck[maxUnison];

    // Per-note seed of the operator's random generators.
    uint32_t noteSeed = 0x01234567u;
    int32_t pluckCount = 0;  // re-plucks since the note's seeding

    // FORMANT
    uint8_t isFormant = 0;
    FormantGen formant;

    // SAMPLE and GRANULAR (mode 0 while the source is another one).
    SamplePlayer sampler;

    // WAVETABLE (isWavetable while the source is WAVETABLE).
    wt::Reader wavetable;

    Operator() noexcept = default;

    // One output sample given a phase offset in radians; also leaves outL, outR and
    // syncOffset (time since this sample's cycle wrap in samples, or -1).
    float nextSample (float phaseModulation) noexcept;

    // A WAVE operator that reads its harmonic table with one copy, no crossfade running, at
    // a playable frequency: the source a vector lane computes itself.
    bool readsOneTableCopy() const noexcept
    {
        return readsTableOnly() && unisonCount < 2 && freq < 4194304.0f * sampleRate;
    }
    // A WAVE operator with unison copies and nothing that needs its own generator (no
    // crossfade, no sync tracking): the copies run as vector lanes, one voice a lane.
    bool readsTableCopies() const noexcept { return readsTableOnly() && unisonCount >= 2 && syncTrack == 0; }

    // Chooses the table level for fundamental f: the level built for
    // (40 * 2^(i-1), 40 * 2^i] Hz, level 0 up to 40 Hz, level 9 above 10240 Hz.
    void pickMip (float f) noexcept;

    // Rebuilds the unison layout when the count (clamped to 1..8) or detune changed.
    void setUnison (int count, float detuneAmount) noexcept;

    // Recomputes the copies' phase increments once the frequency or layout changed.
    void refreshUnisonIncrements() noexcept;

    // Leaves out, outL and outR from the unison copies' sums (plain, left and right
    // panned) and returns out.
    float setUnisonOutput (float sum, float left, float right) noexcept;

    // Draws this note's start phases of all eight copies.
    void randomiseUnisonPhases() noexcept;

    // Per-note reset of the generator.
    void resetForNote() noexcept;

    // Stores the note's seed for the operator's random generators.
    void seedSources (uint32_t seed) noexcept;

    // Installs a newly published table; crossfades over 3 ms from the level that
    // played before, unless a crossfade is already running (then it waits).
    // Returns false when the switch has to wait.
    bool installTable (const HarmonicTable* newTable) noexcept;

    // Takes `newTable` at once, without a crossfade (for an operator that is not
    // rendered this block).
    void installTableNow (const HarmonicTable* newTable) noexcept;

    // Hard-sync restart: the master wrapped masterOffset samples ago. Sources that
    // have no phase (AUDIO IN, NOISE, PLUCK, GRANULAR) ignore it; SAMPLE restarts its
    // playheads.
    void syncRestart (float masterOffset) noexcept;

    // Per block: whether the source is PLUCK and its settings (excite type 0..2, decay
    // 0.005..60 s, brightness, pick position and stiffness 0..1). Turning PLUCK on
    // resets and plucks the strings; once the pick position or the stiffness is
    // modulated, the strings glide their comb and keep their dispersion stages
    // until the next note.
    void setupPluck (bool on, int type, float decaySeconds, float brightness, float pickPosition, float stiffness,
                     bool pickModulated, bool stiffnessModulated) noexcept;
    // A legato retrigger: a PLUCK operator is plucked again with new noise over its
    // still ringing strings.
    void reseedPluck() noexcept;
    float nextPluckSample (float phaseModulation) noexcept;

    // Per block: whether the source is FORMANT, the vowel 0..4, shift in semitones,
    // resonance and breath 0..1; a change glides over rampSamples.
    void setupFormant (bool on, float vowel, float shift, float resonance, float breath, int rampSamples) noexcept;
    float nextFormantSample (float phaseModulation) noexcept;

    // The strings' per-note reset (silent, a burst pending) and their seeding.
    void resetPluckStrings() noexcept;
    void seedPluckStrings (uint32_t seed) noexcept;

    // Once per block for a SAMPLE (1) or GRANULAR (2) operator.
    void setupSample (int mode, const SampleSlotInfo& info, int startSample, const SampleParams& p,
                      float rootFrequency) noexcept;

    // The WAVETABLE and sampler steps of nextSample.
    float nextWavetableSample (float phaseModulation) noexcept;
    float nextSamplerSample (float phaseModulation) noexcept;

private:
    bool readsTableOnly() const noexcept
    {
        return isAudioIn == 0 && isNoise == 0 && isPluck == 0 && isFormant == 0 && wavetable.isWavetable == 0 && sampler.mode == 0
               && table != nullptr && mip != nullptr && oldMip == nullptr && freq > 0.0f && std::isfinite (freq);
    }
};

} // namespace palix
