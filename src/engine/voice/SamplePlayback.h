#pragma once

// SAMPLE and GRANULAR playback of an operator: the file loaded for the operator
// played at the note's pitch (once, looped with a crossfaded seam, or back and
// forth) with up to eight unison playheads, or as a cloud of up to 32 windowed
// grains. A sample replaced in the store while a note plays is crossfaded.

#include <cstdint>

namespace palix::smp
{
struct SampleData;
class SampleStore;
} // namespace palix::smp

namespace palix
{

// What the sample store tells a voice about one operator's sample this block.
struct SampleSlotInfo
{
    const smp::SampleData* current = nullptr;
    const smp::SampleData* outgoing = nullptr;
    bool fading = false;
    int32_t fadePosition = 0; // samples since the swap, counted in whole blocks
    int32_t fadeLength = 1;
};

// The audio-side slot information of operator `op` (nothing for another index).
SampleSlotInfo sampleSlotInfo (const smp::SampleStore& store, int op) noexcept;

// The block's playback settings of a SAMPLE or GRANULAR operator.
struct SampleParams
{
    float start = 0.0f;        // 0..1 of the file
    int loopMode = 0;          // 0 OFF, 1 FWD, 2 PING
    float loopStart = 0.0f;    // 0..1, either order with loopEnd
    float loopEnd = 1.0f;
    float loopXfade = 0.01f;   // seam crossfade of FWD, seconds
    bool reverse = false;
    float grainPos = 0.25f;    // 0..1
    float spray = 0.05f;       // 0..1
    float grainSize = 0.08f;   // seconds
    float density = 20.0f;     // grains per second
    float jitter = 0.0f;       // random detune, cents
    int windowShape = 0;       // 0 HANN, 1 TRI, 2 TUKEY
    int rampLength = 0;        // samples over which a grain gain change glides (0: at once)
};

// The three grain windows, 514 points each (the last repeats point 512), built once.
struct GrainWindowTables
{
    static constexpr int kPoints = 514;
    float shape[3][kPoints];
};

// Built on first use; the voice asks for them when its sample rate is set, so they
// exist before any audio block.
const GrainWindowTables& grainWindows() noexcept;

struct SamplePlayer
{
    static constexpr int kHeads = 8;
    static constexpr int kGrains = 32;

    struct Playhead
    {
        double position = 0.0; // source frames
        float direction = 1.0f;
        uint8_t active = 0;
        uint8_t loopable = 0;
    };

    struct Grain
    {
        double position = 0.0;  // source frames
        float speed = 1.0f;     // source frames per output sample
        float windowPhase = 0.0f;
        float windowStep = 0.0f;
        uint8_t active = 0;
        uint8_t fromPrev = 0;   // belongs to the outgoing sample of a crossfade
    };

    int32_t mode = 0; // 0 none, 1 SAMPLE, 2 GRANULAR
    uint8_t restart = 1;
    uint8_t crossfading = 0;
    uint8_t hasIdentity = 0;
    uint64_t identity = 0;
    const smp::SampleData* cur = nullptr;
    const smp::SampleData* prev = nullptr;
    int32_t xfadeCount = 0, xfadeLength = 1;

    float start = 0.0f;
    int32_t loopMode = 0;
    float loopStart = 0.0f, loopEnd = 1.0f;
    float loopXfade = 0.01f;
    int32_t reverse = 0;
    float grainPos = 0.25f, spray = 0.05f;
    float grainSize = 0.08f;
    float density = 20.0f;
    float jitter = 0.0f;
    int32_t windowShape = 0;
    int32_t rampLength = 0;
    float rootFreq = 261.63f;
    float sampleRate = 44100.0f;

    Playhead heads[kHeads];
    Playhead oldHeads[kHeads];
    Grain grains[kGrains];
    double grainAcc = 1.0;
    uint32_t grainSeed = 0x2545F491u;
    int32_t grainsStarted = 0, grainsDropped = 0;
    float grainGain = 1.0f, grainGainTarget = 1.0f, grainGainStart = 1.0f, grainGainStep = 0.0f;
    int32_t grainRampLeft = 0;
    uint8_t grainGainInit = 0;

    // Once per block for a SAMPLE (1) or GRANULAR (2) operator; a change of mode
    // starts from scratch. `outputRate` is the operator's sample rate.
    void setup (int newMode, const SampleSlotInfo& info, int startSample, const SampleParams& p, float root,
                float outputRate) noexcept;

    // Follows the store: takes a new sample (crossfading from the one played when
    // the store fades from it) and keeps the crossfade's position.
    void update (const SampleSlotInfo& info, int startSample) noexcept;

    // Note start: fresh state for the note and the grain randomness seeded.
    void seed (uint32_t s) noexcept;

    // No SAMPLE or GRANULAR source any more: silent and ready to start again.
    void stop() noexcept;

    // All eight playheads back to the start (direction forward); inactive without a
    // sample of more than one frame.
    void resetPlayheads (const smp::SampleData* data, Playhead* playheads) noexcept;

    // One sample at frequency f with a phase modulation in radians and the operator's
    // unison layout; returns (left + right) / 2.
    float next (float f, float pm, int unisonCount, const float* ratios, const float* gainsL, const float* gainsR,
                float unisonGain, float& outL, float& outR) noexcept;

    bool playing() const noexcept { return mode != 0; }

    // The position of playhead 0 as a fraction of the file (SAMPLE), or of grain g
    // (GRANULAR) while it sounds; -1 otherwise.
    float headFraction() const noexcept;
    float grainFraction (int g) const noexcept;

private:
    void endCrossfade() noexcept;
    void loopBounds (const smp::SampleData& data, double& lo, double& hi) const noexcept;
    void readFrame (const smp::SampleData& data, double x, float& l, float& r) const noexcept;
    void playSample (const smp::SampleData* data, Playhead* playheads, int copies, float rate, float pm,
                     const float* ratios, const float* gainsL, const float* gainsR, float& outL,
                     float& outR) noexcept;
    void spawnGrains (float rate) noexcept;
    void playGrains (float rate, float pm, float e, float& outL, float& outR) noexcept;
};

} // namespace palix
