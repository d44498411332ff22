#pragma once

// The working record of one Operator conversion, shared by its steps: the oscillators and
// voice (OperatorConversion.cpp), the modulation, filter and shaper (OperatorModulation.cpp)
// and the FM depths beyond range (OperatorFmDepth.cpp). Internal to the conversion.

#include "state/OperatorConversion.h"

#include <utility>

namespace varn::detail
{
// Levels and volumes at or below this count as silence (1.05 x -70 dB).
constexpr float importSilence = 0.00033203937f;

// Modulation source indices the conversion routes from.
namespace importSource
{
constexpr int lfo = 0;             // MOD01: Operator's LFO
constexpr int pitchCurve = 1;      // MOD02: the pitch envelope when ENV2 cannot play it
constexpr int env1 = 5;            // + operator index
constexpr int velocity = 9;
constexpr int random = 12;
constexpr int env2 = 13;
constexpr int env3 = 14;
} // namespace importSource

class OperatorConverter
{
public:
    OperatorConverter (OperatorImportRecipe& r, const OperatorPreset& p, const OperatorImportTuning& t)
        : recipe (r), preset (p), tuning (t) {}

    void run();

private:
    struct OpWork
    {
        float level = 0.0f, fmIndex = 0.0f, peak = 0.0f;
        bool carrier = false, fixed = false, pitchMod = false, copy = false;
        int envLoopSlot = -1;
    };

    // The four MOD generators: which are taken, and the curves already placed on them, so that
    // equal curves share one generator.
    struct ModSlotAllocator
    {
        bool used[4] {};
        std::vector<std::pair<juce::String, int>> shared;
    };

    void note (int kind, const juce::String& text) { addImportNote (recipe, kind, text); }
    static char letter (int op) { return (char) ('A' + op); }
    juce::String id (int op, const char* suffix) const { return palix::opParamId (letter (op), suffix); }

    // Oscillators and voice.
    void start();
    void levels();
    void velocityResponse();
    void fmMatrix();
    void tuneOperators();
    void waveforms();
    void amplitudeEnvelopes();
    void voices();
    void panAndSpread();

    // Modulation, filter and shaper.
    void initAllocator();
    void loopingEnvelopes();
    void lfo();
    void pitchEnvelope();
    void filter();
    void shaper();
    void controllerConnections();

    // FM depths beyond range.
    void fmDepthBeyondRange();

    // A stage time in seconds from milliseconds, limited (with a note) and at least 1 ms.
    float limitStageTime (float timeMs, float limitSeconds, const juce::String& name);
    LoopShape buildLoopShape (const OperatorEnvelope& e, float peakLevel, float sustainLevel, const juce::String& name);
    int allocate (const LoopShape& shape);
    void applyLoopShape (int generator, const LoopShape& shape);
    void routePitch (int source, float semitones);
    void noteUnmappedDestination (const OperatorModConnection& c, const juce::String& label);

    OperatorImportRecipe& recipe;
    const OperatorPreset& preset;
    const OperatorImportTuning& tuning;

    OpWork ops[4];
    float envTimeScale = 1.0f, extraGain = 1.0f, pitchEnvDepth = 0.0f;
    bool lfoActive = false, pitchEnvActive = false;
    int filterEnvLoopSlot = -1;
    bool beatSyncNoted = false;
    ModSlotAllocator allocator;
};
} // namespace varn::detail
