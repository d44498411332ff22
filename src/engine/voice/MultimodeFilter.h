#pragma once

// The multimode stereo filter: each of the two section filters of the routing graph
// and the core of the FILTER unit. Types 0..7 are cascades of cookbook biquads whose
// cut-off glides once per 8 samples with linearly interpolated coefficients; types
// 8..17 are the character filters (ladder, diode, comb, phaser, ring modulator, two
// screaming filters, sample-and-hold, formant and vowel morph). A drive stage, a
// stereo spread of the cut-off, a pan of the wet signal and a wet/dry mix sit around
// both. Everything but prepare() runs on the audio thread and allocates nothing.

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <vector>

namespace palix
{

//==============================================================================
// Biquad design shared with EQ, EXCITER, MULTIBAND and the editor's response curves.
struct BiquadCoefs
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

enum BiquadType
{
    biquadLowpass = 0,
    biquadHighpass,
    biquadBandpass, // 0 dB peak gain
    biquadNotch,
    biquadPeak,
    biquadLowShelf,
    biquadHighShelf,
    biquadAllpass
};

// Cookbook biquad normalised by a0. The frequency is held inside [10 Hz, 0.45 * sr];
// a type outside 0..7 designs a low-pass.
BiquadCoefs makeBiquad (int type, float frequencyHz, float q, float gainDb, float sampleRate) noexcept;

// The filters' cut-off scale: 20 * 1000^clamp(x, 0, 1) Hz.
float filterCutoffHz (float x) noexcept;

// Names of the slope switch positions of a filter type ("12dB", "24dB", "48dB" for the
// types without a mode list of their own).
const juce::StringArray& filterSpecialChoices (int filterType);

constexpr int numFilterTypes = 18;

//==============================================================================
// One transposed-direct-form-II biquad section with its state.
struct BiquadStage
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, s1 = 0.0f, s2 = 0.0f;

    void setCoefs (const BiquadCoefs& c) noexcept
    {
        b0 = c.b0; b1 = c.b1; b2 = c.b2; a1 = c.a1; a2 = c.a2;
    }

    float process (float x) noexcept
    {
        const float y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void clear() noexcept { s1 = s2 = 0.0f; }
};

//==============================================================================
// The character filters of types 8..17 (kind = type - 8). Set up from the filter's
// update, run per stereo sample.
class CharacterFilter
{
public:
    enum Kind { ladder = 0, diode, comb, phaser, ringMod, screamLp, screamBp, sampleHold, formant, vowelMorph };

    CharacterFilter();

    // Message thread: sizes the comb lines for a sample rate (they hold 1/20 s).
    void prepare (double sampleRate);

    // Audio thread.
    void setUp (int kind, float cutoff01, float resonance, float special, int mode) noexcept;
    void reset() noexcept;
    void process (float& left, float& right) noexcept;

    int getKind() const noexcept { return kind; }
    int getCombLength() const noexcept { return (int) combL.size(); }
    float getCombFeedback() const noexcept { return combFeedback; }
    float getLadderFeedback() const noexcept { return ladderK; }
    float getSampleHoldTargetPeriod() const noexcept { return shTargetPeriod; }

private:
    float ladderChannel (int ch, float x) noexcept;
    float combChannel (std::vector<float>& line, float& damp, float x) noexcept;
    float phaserChannel (int ch, float x) noexcept;
    float screamChannel (int ch, float x) noexcept;
    float bankChannel (std::array<BiquadStage, 3>& bands, const std::array<float, 3>& gains, float x) noexcept;

    // phaser
    std::array<std::array<float, 8>, 2> phaserState {};
    std::array<float, 2> phaserLast {};
    int phaserStages = 4;
    std::array<float, 2> phaserCoef {};
    float phaserFeedback = 0.0f;

    // ring modulator
    double ringPhase = 0.0;
    float ringHz = 1.0f, ringAmount = 0.0f, ringDrive = 0.0f, ringNorm = 1.0f;

    int kind = ladder;
    float sampleRate = 44100.0f;

    // ladder and diode: two 4-pole sets per channel
    std::array<std::array<float, 8>, 2> ladderState {};
    float ladderG = 0.5f, ladderK = 0.0f, ladderShape = 0.5f;
    int ladderMode = 0;

    // comb
    std::vector<float> combL, combR;
    int combMask = 4095;
    int combWrite = 0;
    int combMode = 0;
    float combDelay = 1.0f, combFeedback = 0.45f, combDampCoef = 1.0f;
    float combDampL = 0.0f, combDampR = 0.0f;

    // formant
    std::array<std::array<BiquadStage, 3>, 2> formantBands {};
    std::array<float, 3> formantGains {};

    // scream
    std::array<BiquadStage, 2> scream {};
    float screamDrive = 1.0f;
    int screamVoicing = 0;

    // sample and hold
    float shTargetPeriod = 1.0f, shPeriod = 0.0f, shCounter = 0.0f;
    std::array<float, 2> shHeld {}, shPrev {};
    float shJitter = 0.0f;
    int shMode = 0;
    juce::Random shRandom;

    // vowel morph
    std::array<std::array<BiquadStage, 3>, 2> vowelBands {};
    std::array<float, 3> vowelGains {};
};

//==============================================================================
// The formant types' table: bank, vowel, formant -> {frequency Hz, linear gain}. The
// editor's response curve reads the same table.
struct FilterFormant
{
    float hz, gain;
};

inline constexpr FilterFormant filterFormants[3][3][3] = {
    { { { 250.0f, 1.0f }, { 595.0f, 0.25f }, { 2400.0f, 0.15f } },
      { { 360.0f, 1.0f }, { 750.0f, 0.6f }, { 2400.0f, 0.3f } },
      { { 730.0f, 1.0f }, { 1090.0f, 0.5f }, { 2440.0f, 0.32f } } },
    { { { 730.0f, 1.0f }, { 1090.0f, 0.5f }, { 2440.0f, 0.32f } },
      { { 270.0f, 1.0f }, { 2290.0f, 0.3f }, { 3010.0f, 0.2f } },
      { { 360.0f, 1.0f }, { 750.0f, 0.6f }, { 2400.0f, 0.3f } } },
    { { { 390.0f, 1.0f }, { 1990.0f, 0.35f }, { 2550.0f, 0.25f } },
      { { 270.0f, 1.0f }, { 2290.0f, 0.3f }, { 3010.0f, 0.2f } },
      { { 730.0f, 1.0f }, { 1090.0f, 0.5f }, { 2440.0f, 0.32f } } },
};

//==============================================================================
class MultiFilter
{
public:
    MultiFilter();

    // Message thread (before the filter reaches the audio thread).
    void prepare (double sampleRate);

    // Audio thread.
    void setSmoothing (float seconds) noexcept;
    void reset() noexcept;
    void update (bool on, int type, int slope, float cutoff, float resonance, float drive, float mix,
                 float special, float pan, float panModulation) noexcept;
    void processSample (float& left, float& right) noexcept;
    // n samples in place, each exactly as processSample gives it, with the stages held
    // in locals: a biquad cascade's cut-off glide runs its 8-sample coefficient steps as
    // stretches, and once the filter has settled (no cut-off glide, no coefficient
    // steps, no pan movement) the rest of the block runs without those steps.
    void processBlock (float* left, float* right, int n) noexcept;
    // After a block whose input held only zeros: a biquad state far below anything audible
    // (-600 dBFS) is taken as the zero it stands for. With denormals flushed a cascade fed
    // silence does not always decay to zero: near the smallest normal floats the products
    // that flush to zero act as a coarse rounding, and stages with poles near Nyquist (a
    // low-pass with its cut-off at the top of the band) keep a cycle of alternating sign
    // at about 3e-38 for ever. Settled, the filter comes to rest and passes silence on.
    void settleAfterSilence() noexcept;

    bool isOn() const noexcept { return on != 0; }
    // True when samples of silence would leave the filter exactly as it is and come out
    // as silence: a biquad type whose stages hold no signal, with no cut-off glide or
    // pan movement under way. Such a filter may skip a silent chunk.
    bool restsOnSilence() const noexcept;
    int getStageCount() const noexcept { return stageCount; }
    float getStageQ (int i) const noexcept { return stageDesign[(size_t) juce::jlimit (0, 3, i)].q; }
    float getStageGainDb (int i) const noexcept { return stageDesign[(size_t) juce::jlimit (0, 3, i)].gainDb; }
    float getCutoffNow() const noexcept { return cutoffNow; }
    float getGlideTime() const noexcept { return glideTime; }
    const CharacterFilter& getCharacter() const noexcept { return engine; }

private:
    struct StageDesign
    {
        float q = 0.70710677f;
        float gainDb = 0.0f;
    };

    using CoefSet = std::array<std::array<std::array<float, 5>, 4>, 2>; // channel, stage, coefficient

    void designAt (float x, CoefSet& out) const noexcept;
    bool settled() const noexcept;
    void startGlideStep() noexcept;
    template <int Stages>
    int runMoving (float* left, float* right, int n) noexcept;
    template <int Stages>
    void runSettled (float* left, float* right, int n) noexcept;
    template <int Stages>
    void runSettledPair (float* left, float* right, int n) noexcept;
    void copyCoefsToStages() noexcept;

    std::array<BiquadStage, 4> stagesL {}, stagesR {};
    CharacterFilter engine;
    uint8_t isCharacter = 0;
    float sampleRate = 44100.0f;
    int stageCount = 1;
    float drive = 0.0f, driveGain = 1.0f, driveNorm = 1.0f;
    float mix = 1.0f;
    float panEff = 0.0f;
    float pan = 0.0f;
    double panModNow = 0.0, panModTarget = 0.0;
    double panModCoef = 0.0;
    uint8_t on = 0;
    std::array<StageDesign, 4> stageDesign {};
    int designType = 0;
    float spread = 0.0f;
    uint8_t designValid = 0;
    float cutoffTarget = 1.0f, cutoffNow = 1.0f, cutoffPrev = 1.0f;
    float glideCoef = 0.0f;
    float glideTime = 0.01f;
    int interpLeft = 0;
    uint8_t initialised = 0;
    CoefSet coefNow {}, coefTarget {}, coefStep {};
};

} // namespace palix
