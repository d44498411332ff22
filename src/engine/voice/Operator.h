#pragma once

#include "engine/voice/HarmonicTable.h"
#include "engine/voice/SamplePlayback.h"
#include "engine/voice/WaveGenerator.h"
#include "engine/voice/WavetableGenerator.h"

#include <cstdint>

namespace palix
{

// The state of one operator of a voice. This holds the WAVE generator (band-limited
// harmonic table, unison copies, hard-sync state), the AUDIO IN source, the sample
// and granular player and the wavetable reader; the other source types (noise,
// pluck, formant) are not built into the record yet, so an operator set to one of
// them plays its WAVE table. A plain copy is valid while the tables and samples it
// points into stay alive.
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

    // AUDIO IN: the scaled sidechain samples the render stores before each sample.
    uint8_t isAudioIn = 0;
    float inL = 0.0f, inR = 0.0f;

    // Per-note seed of the operator's random generators.
    uint32_t noteSeed = 0x01234567u;

    // SAMPLE and GRANULAR (mode 0 while the source is another one).
    SamplePlayer sampler;

    // WAVETABLE (isWavetable while the source is WAVETABLE).
    wt::Reader wavetable;

    Operator() noexcept = default;

    // One output sample given a phase offset in radians; also leaves outL, outR and
    // syncOffset (time since this sample's cycle wrap in samples, or -1).
    float nextSample (float phaseModulation) noexcept;

    // Chooses the table level for fundamental f: the level built for
    // (40 * 2^(i-1), 40 * 2^i] Hz, level 0 up to 40 Hz, level 9 above 10240 Hz.
    void pickMip (float f) noexcept;

    // Rebuilds the unison layout when the count (clamped to 1..8) or detune changed.
    void setUnison (int count, float detuneAmount) noexcept;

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
    // have no phase (AUDIO IN, GRANULAR) ignore it; SAMPLE restarts its playheads.
    void syncRestart (float masterOffset) noexcept;

    // Once per block for a SAMPLE (1) or GRANULAR (2) operator.
    void setupSample (int mode, const SampleSlotInfo& info, int startSample, const SampleParams& p,
                      float rootFrequency) noexcept;

    // The WAVETABLE and sampler steps of nextSample.
    float nextWavetableSample (float phaseModulation) noexcept;
    float nextSamplerSample (float phaseModulation) noexcept;
};

} // namespace palix
