#pragma once

// The TUNED engine of the RESONATOR unit: five tuned delay-line resonators in double
// precision. Each is a loop with a fractional delay read by third-order Lagrange
// interpolation, a two-tap low-pass and a feedback gain set from a decay time, excited
// by the slot's input after a selectable input filter. The unit hands the bank up to
// five targets (pitch, gain, side) whenever the resolved notes change, copies its
// parameter block in before every control step (at most 16 samples) and runs the bank
// over runs of samples. The bank gives targets to voices so that changed notes glide,
// rings released voices down and limits its own output level.
//
// Sized on the message thread (prepare); everything else runs on the audio thread and
// allocates nothing.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace palix::fx
{
// The resonator's output limiter: unchanged up to a magnitude of 0.6, then a tanh knee that
// never passes 0.966.
inline float resonatorSoftClip (float x) noexcept;

// The parameter block the unit fills and copies into the bank before every control step.
struct ResonatorBankParams
{
    double decay = 3.0;            // seconds
    bool freeze = false;
    bool constDecay = false;       // every note rings for the same time
    bool modeB = false;            // inverted loops: odd harmonics
    double brightness = 0.5;       // p1
    double width = 0.7;            // p3
    bool filterOn = true;
    int32_t filterType = 0;        // LP, BP, HP, NOTCH
    double filterHz = 4000.0;
    float levelDb = 15.0f;
    float driveDb = 0.0f;
    float glideMs = 30.0f;
};

// One delay line of a bank voice: a power-of-two ring in the bank's buffer.
struct ResonatorLine
{
    double* buffer = nullptr;
    uint32_t mask = 0;
    uint32_t writePos = 0;
    double c[4] {};                // Lagrange weights of the taps at M, M+1, M+2, M+3
    int32_t M = 1;
    double delay = 2.0;            // the fractional delay the taps read
    double K = 0.2;                // loop low-pass coefficient
    double fb = 0.0, fbStep = 0.0, fbTarget = 0.0;
    double sign = 1.0;
    double lpState = 0.0;          // the previous read, for the two-tap low-pass
    double in = 0.0, inStep = 0.0, inTarget = 0.0;
    int32_t gainRampLeft = 0;

    // Clamps the delay to 2..mask - 8 and sets the integer delay and the four weights.
    void setDelay (double x) noexcept;

    // Full tuning for a frequency: the period less the low-pass's phase delay, refined four
    // times against the interpolator's measured phase delay; the feedback makes the loop
    // fall by 60 dB in decayFeedback seconds, the input gain is set from decayInput. The
    // gains are set at once or reached over 16 samples.
    void tune (double f, double sr, double loopSign, double decayFeedback, double decayInput, double k,
               bool instant) noexcept;

    // The loop period (in samples) that tune() aims at for f and the sign.
    static double periodOf (double f, double sr, double loopSign) noexcept;

    // Empties the ring and the states.
    void clear() noexcept;

    // The interpolator's phase delay in samples at w radians per sample.
    double interpolatorPhaseDelay (double w) const noexcept;
};

class ResonatorBank
{
public:
    static constexpr int numVoices = 5;
    static constexpr int maxRun = 64;

    struct Target
    {
        double pitch = 60.0;
        float gain = 1.0f;
        int32_t side = 0;
        int32_t voice = -1;
    };

    ResonatorBank();

    // Message thread: sizes the buffer for a sample rate (at least 8000) and resets.
    void prepare (double sampleRate);
    bool hasBuffers() const noexcept { return ! buffer.empty(); }

    void reset() noexcept;

    // The targets the next allocateVoices() plays (count clamped 0..5).
    void setTargets (const Target* targets, int count) noexcept;
    int getTargetCount() const noexcept { return targetCount; }
    const Target& getTarget (int i) const noexcept { return targets[(size_t) i]; }
    bool areTargetsInitialised() const noexcept { return targetsInitialised; }

    // Gives the targets to voices: equal pitches keep their voice, a same-size set of
    // changed pitches glides in pitch order, the rest take free voices.
    void allocateVoices() noexcept;

    // One control step, n (1..16) samples after the previous one.
    void smoothParams (int n) noexcept;

    // A run of n samples (at most 64) of the control step of L samples: the input (the
    // slot's input already multiplied by the mix) in, the bank's output written.
    void process (const float* inL, const float* inR, float* outL, float* outR, int n, int L) noexcept;

    ResonatorBankParams params;

    // The largest ring peak of a voice since the last call, which clears it.
    float takeRingPeak (int voice) noexcept;
    float getAutoGain() const noexcept { return (float) autoGain; }

    // For tests and the display.
    bool isVoiceActive (int v) const noexcept { return voices[(size_t) v].active; }
    double getVoicePitch (int v) const noexcept { return voices[(size_t) v].pitch; }
    double getVoiceTargetPitch (int v) const noexcept { return voices[(size_t) v].targetPitch; }
    double getVoiceLevel (int v) const noexcept { return voices[(size_t) v].level; }
    double getVoiceFeedback (int v) const noexcept { return voices[(size_t) v].lines[(size_t) voices[(size_t) v].line].fbTarget; }
    double getVoicePeriodHz (int v) const noexcept;
    int getLineLength() const noexcept { return lineLength; }

    // Octave folding of a resonator pitch into 12..108 (60 when not finite).
    static double wrapPitch (double x) noexcept;

private:
    struct Voice
    {
        std::array<ResonatorLine, 2> lines;
        int line = 0;                  // the active line
        bool active = false, needsFull = true, inited = false, inverted = false, snap = false;
        int32_t side = 0;
        int32_t crossfade = 0;         // samples left of a line crossfade
        double targetPitch = 60.0, pitch = 60.0;
        float gain = 1.0f;
        double smooth1 = 0.0, smooth2 = 0.0;
        double level = 0.0, levelStep = 0.0;
        double inL = 0.5, inR = 0.5, outL = 1.0, outR = 1.0;
        double inLT = 0.5, inRT = 0.5, outLT = 1.0, outRT = 1.0;
        double inLStep = 0.0, inRStep = 0.0, outLStep = 0.0, outRStep = 0.0;
        double lastPitch = -1000.0, lastK = -1.0, lastDecay = -1.0;
        double period = 0.0;
        double lastPeak = 0.0;
        int32_t silent = 0;
        double ringPeak = 0.0;

        bool hasLevel() const noexcept { return smooth1 > 0.0 || smooth2 > 0.0 || level > 0.0; }
        bool quiet (double limit) const noexcept { return smooth1 <= limit && smooth2 <= limit && level <= limit; }
    };

    struct Ramp
    {
        double value = 0.0, target = 0.0, step = 0.0;
        void snap() noexcept { value = target; step = 0.0; }
    };

    struct Svf
    {
        double ic1 = 0.0, ic2 = 0.0;
    };

    void clearVoice (Voice& v, double pitch) noexcept;
    void switchLines (Voice& v) noexcept;
    void tuneVoice (Voice& v, int index, double K, double D, double c) noexcept;
    void setFilterCoefficients (double hz) noexcept;
    double filterSample (Svf& s, double x, double& dcX, double& dcY) noexcept;
    void beginRamps (int L) noexcept;

    double sr = 44100.0;
    std::vector<double> buffer;
    int lineLength = 0;
    std::array<Voice, numVoices> voices;
    std::array<Target, numVoices> targets {};
    int targetCount = 0;
    bool targetsInitialised = false;
    uint32_t stepCounter = 0;

    // input section
    std::array<Svf, 2> svf {};
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, k = 1.41421356;
    int32_t filterType = 0, oldFilterType = 0;
    double typeFade = 1.0, typeFadeStep = 1.0 / 220.5;
    bool coefficientsBandPass = false;
    double coefficientsLogHz = -1.0;
    Ramp blend;
    double inDcX[2] {}, inDcY[2] {};

    // smoothed values
    double brightness = 0.5, width = 0.7, logHz = 11.965784284662087, logDecay = 1.584962500721156;
    double levelLin = 1.0, driveDb = 0.0;
    Ramp level, driveGain, driveMix;

    // output section
    double env = 0.0;
    double autoGain = 1.0;
    Ramp autoGainRamp;
    double outDcX[2] {}, outDcY[2] {};

    double dcCoefficient = 1.0 - 10.0 * 3.141592653589793 / 44100.0;
    double envAttack = 0.0, envRelease = 0.0;
    int32_t lineCrossfade = 221;

    bool firstStep = true;
    bool rampsPending = false;
    int rampLeft = 0;
    int32_t filterFadeLength = 221;

    std::array<double, maxRun> excL {}, excR {}, sumL {}, sumR {};
};

inline float resonatorSoftClip (float x) noexcept
{
    const float a = x < 0.0f ? -x : x;
    if (! (a > 0.6f))
        return x;
    const float y = 0.6f + 0.366f * std::tanh ((a - 0.6f) / 0.366f);
    return x < 0.0f ? -y : y;
}
} // namespace palix::fx
