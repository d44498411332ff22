#pragma once

// The four modulation generators MOD 1-4. Each plays a drawn curve of up to 16
// breakpoints (SHAPE) or a random line (RANDOM) that steps (STEP) or glides
// (SMOOTH), at a free rate or synced to the host tempo, in mode 1SHOT, LOOP or
// FREE. The processor owns four BreakpointLfo records: it fills their settings
// every block, advances the shared instance once per block and restarts them at
// note-ons; each voice runs its own instance (VoiceGenState) for the modes that
// follow notes. Values are 0..1.
//
// Threads: settings and the running state belong to the audio thread. The
// message thread only replaces the curve points (setPoints); the points go
// through a triple buffer and the audio thread takes the newest complete set at
// the start of advanceBlock, so voices read the same whole curve all block long.

#include "engine/handover/HandOver.h"
#include "engine/voice/ModCurve.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace palix
{

// Raised-cosine glide over the first `smooth` part of a step, then a hold;
// `next` at once with step set or no smoothing.
float glideValue (float previous, float next, double phase, bool step, float smooth) noexcept;

//==============================================================================
// One random line.
struct SampleHold
{
    uint32_t state = 1;
    float previous = 0.5f;
    float next = 0.5f;
    float output = 0.5f;
    double phase = 0.0;
    uint8_t finished = 0;
    int32_t stepCounter = 0;
    int64_t lastStep = -1;

    void reset() noexcept { *this = SampleHold {}; }

    // Free-running: a new value every cycle (one-shot: one glide, then hold).
    float advance (int samples, float cycleSeconds, double sampleRate, bool oneShot, bool step, float smooth) noexcept;

    // Locked to the song position: the value of every step is a pure function of
    // its step index, so a line repeats exactly on every playback.
    float advanceLocked (double positionBeats, double cycleBeats, uint32_t seed, int samples, double sampleRate,
                         bool step, float smooth) noexcept;

    // New previous/output and next values from a seed (OR 1 already applied or not).
    void seedFrom (uint32_t s) noexcept;
};

//==============================================================================
// Settings of one generator as the processor reads them from its parameters
// ("modparam." n "." name). Null pointers mean absent parameters.
struct GeneratorParams
{
    const float* mode = nullptr;     // 0 1SHOT, 1 LOOP, 2 FREE
    const float* rate = nullptr;     // free rate, cycles per second
    float ratePosition = 0.5f;       // normalised position of the rate parameter (sync division)
    const float* sync = nullptr;
    const float* feel = nullptr;     // 0 straight, 1 dotted, 2 triplet
    const float* random = nullptr;
    const float* rndStep = nullptr;
    const float* rndSmooth = nullptr;
};

// The transport of the current block.
struct GeneratorTransport
{
    float bpm = 0.0f;             // 0 when the host gives none
    double beatsAtEnd = 0.0;      // host position in beats at the end of the block
    bool playing = false;         // the host plays (and the tempo is above 0)
};

//==============================================================================
// A voice's own instance of one generator.
struct VoiceGenState
{
    double phase = 0.0;
    float output = 0.0f;
    uint8_t finished = 0;
    SampleHold line;

    // Seeds the state at a note start: voiceIndex 0..15, noteCount the voice's
    // note counter after it was incremented, generator 0..3.
    void reseedForNote (int voiceIndex, int noteCount, int generator) noexcept;
};

//==============================================================================
class BreakpointLfo
{
public:
    enum Mode : int32_t { oneShot = 0, loop = 1, freeRun = 2 };

    struct Points
    {
        std::array<CurvePoint, 16> points {};
        int32_t count = 0;
    };

    BreakpointLfo() = default;

    // Settings, written by the audio thread every block.
    float sampleRate = 44100.0f;
    float freeRate = 1.0f;
    float divisionPosition = 0.5f;
    int32_t mode = loop;
    bool sync = false;
    float tempo = 0.0f;
    float feelFactor = 1.0f;
    bool random = false;
    bool step = false;
    float smooth = 1.0f;
    int32_t number = 0;
    double positionBeats = 0.0;
    bool positionValid = false;

    // Running state of the shared instance (audio thread).
    double phase = 0.0;
    float lastValue = 0.0f;
    float output = 0.0f;
    bool finished = false;
    bool reseedRequest = true;
    int32_t retriggerCounter = 0;
    SampleHold line;

    //==========================================================================
    // Message thread, or a thread restoring state (writers are serialised): a new
    // curve (count clamped to 0..16).
    void setPoints (const CurvePoint* points, int count) noexcept;

    // Audio thread: the curve in use this block.
    const Points& activePoints() const noexcept { return pointSets.front(); }

    float cycleSeconds() const noexcept;
    float evalCurve (double x) const noexcept { return evalCurve (activePoints(), x); }
    static float evalCurve (const Points& half, double x) noexcept;

    // Audio thread: fills the settings from the parameters and the transport.
    void applySettings (const GeneratorParams& params, const GeneratorTransport& transport, int generatorNumber) noexcept;
    // The same in two parts: what comes from the parameters (kept while they do not
    // change), and the tempo and position of the block.
    void applyParameters (const GeneratorParams& params, int generatorNumber) noexcept;
    void applyTransport (const GeneratorTransport& transport) noexcept;

    // Audio thread, once per block: advances the shared instance; `playing` is true
    // when a voice holds a note or a note-on arrived in this block.
    float advanceBlock (int samples, bool playing) noexcept;
    // The same for a block in which nothing reads the value: the phase (and the random
    // line, whose value is state) moves on as it would, the curve is not looked at.
    void advanceBlockUnread (int samples, bool playing) noexcept;
    float advanceRandom (int samples, bool playing) noexcept;

    bool isActive (bool countFinished) const noexcept;
    bool isRunning() const noexcept { return (sync && tempo > 0.0f) || freeRate > 0.0f; }

    // Audio thread: the restart at a block with a note-on (FREE is left alone).
    void restartOnNote() noexcept;

    // prepareToPlay: new sample rate, phase and values cleared, random line reset.
    void prepare (double newSampleRate) noexcept;
    // Engine reset: reseed request set, retrigger counter cleared, line reset.
    void resetRandom() noexcept;

    // Audio thread: a voice's value of this generator for a block of `samples`.
    float voiceValue (VoiceGenState& voice, int samples) const noexcept;

private:
    // The shared instance's phase over a block of `samples` (the curve's points are there).
    void advancePhase (int samples, bool playing) noexcept;

    handover::TripleBuffer<Points> pointSets;
    std::mutex pointWriters; // never taken by the audio thread
};

} // namespace palix
