#pragma once

#include "state/OperatorPreset.h"
#include "state/PatchRecipe.h"

#include <array>
#include <vector>

// Converting an Operator preset into a sound of this synthesiser. Operator and this synthesiser
// share the same eleven four-operator algorithms (Operator's algorithm n is EZ algorithm n + 1)
// and oscillators A..D become operators A..D; everything else is carried over as nearly as the
// engine allows, and every approximation, clip and omission is written down as a note for the
// user. The conversion fills a recipe and cannot fail.
namespace varn
{
namespace importNoteKind
{
constexpr int approximated = 0;   // carried over in another form
constexpr int clipped = 1;        // a value beyond this synthesiser's range was limited
constexpr int skipped = 2;        // a feature without counterpart was dropped
} // namespace importNoteKind

struct ImportNote
{
    int kind = importNoteKind::approximated;
    juce::String text;   // upper case, "OSC <letter> ..." where it concerns one operator
};

// The converted preset: a patch recipe with the EZ algorithm, the operators' wave names, the
// preset's name and the notes.
struct OperatorImportRecipe : palix::PatchRecipe
{
    OperatorImportRecipe();

    int algorithm = 11;                    // EZ algorithm 1..11
    std::vector<ImportNote> notes;         // in the order they were added
    std::array<juce::String, 4> waveNames; // empty: the name the wave already has
    juce::String sourceName;
};

// The constants of the conversion; an import uses the values as constructed.
struct OperatorImportTuning
{
    struct SyncDivision
    {
        int division;   // index into "32 BAR" .. "1/256" (0..13)
        int feel;       // 0 STRAIGHT, 1 DOTTED, 2 TRIPLET
    };

    struct KnownDestination
    {
        juce::String name, value;   // empty: Operator's destination has no counterpart here
    };

    float fmIndexScale = 16.0f;
    float feedbackScale = 0.15f, feedbackPower = 1.0f;
    bool routeModulatorLevel = true;
    float userHarmonicRangeDb = 60.0f;
    bool squareOddOnly = true;
    float slopeSign = -1.0f;
    float attackCurveScale = 1.0f, decayCurveScale = 1.0f, releaseCurveScale = 1.0f;
    float decayTimeScale = 0.7f, releaseTimeScale = 0.65f;
    float envTimeBase = 2.0f;
    float lfoLowBaseHz = 0.02f, lfoHighBaseHz = 8.0f, lfoRateSpan = 1500.0f;
    std::array<SyncDivision, 15> lfoSyncTable { { { 4, 0 }, { 5, 0 }, { 6, 1 }, { 6, 0 }, { 7, 1 }, { 6, 2 }, { 7, 0 }, { 8, 1 },
                                                  { 7, 2 }, { 8, 0 }, { 9, 1 }, { 8, 2 }, { 9, 0 }, { 9, 2 }, { 10, 0 } } };
    std::array<const char*, 7> lfoShapeNames { "sine", "square", "triangle", "sawDown", "sawUp", "sh", "sh" };
    float lfoPitchSemitones = 1.4f, lfoFilterSemitones = 12.0f;
    float filterEnvScale = 1.0f, filterVelSemitones = 24.0f;
    float resonanceScale = 0.5f, driveScale = 1.0f / 24.0f;
    float keytrackScale = 1.0f, spreadDetuneScale = 0.25f;
    float masterScale = 1.25f;
    std::array<int, 6> fixedMultiplierMap { 1, 1, 2, 3, 4, 5 };
    std::array<int, 14> voiceCounts { 1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 20, 24, 32 };
    std::array<KnownDestination, 24> knownDestinations {};
    int lfoAmountDestination = 18;
    std::array<const char*, 3> controllerNames { "AFTERTOUCH", "PITCH BEND", "MOD WHEEL" };
    bool loopsViaMod = true;
    std::array<SyncDivision, 15> repeatSyncTable { { { 10, 2 }, { 10, 0 }, { 9, 2 }, { 9, 0 }, { 8, 2 }, { 8, 0 }, { 7, 2 }, { 8, 1 },
                                                     { 7, 0 }, { 6, 2 }, { 7, 1 }, { 6, 0 }, { 6, 1 }, { 5, 0 }, { 5, 1 } } };
    std::array<float, 15> repeatLengths { 1.0f / 48, 1.0f / 32, 1.0f / 24, 1.0f / 16, 1.0f / 12, 1.0f / 8, 1.0f / 6, 3.0f / 16,
                                          1.0f / 4, 1.0f / 3, 3.0f / 8, 1.0f / 2, 3.0f / 4, 1.0f, 1.5f };
    float loopTempo = 120.0f;
    bool phaseLockedCopies = true;
    bool velocityCurveOn = true;
    float referenceVelocity = 80.0f, referenceVelScale = 50.0f, minVelScale = -50.0f;
    std::array<float, 9> velocityGainCurve { 0.0f, 0.066f, 0.257f, 0.569f, 1.0f, 1.56f, 2.17f, 2.38f, 2.5f };
    float velocityNoteThresholdDb = 3.0f;
};

// Fills the recipe (constructed fresh) from the preset.
void convertOperatorPreset (OperatorImportRecipe& recipe, const OperatorPreset& preset, const OperatorImportTuning& tuning);

void addImportNote (OperatorImportRecipe& recipe, int kind, const juce::String& text);

// "OSC " and the operator's letter, for 0..3.
juce::String oscName (int op);

// One decimal, as the framework writes it ("67.0", "-0.5").
juce::String formatOneDecimal (double x);

// Operator's velocity response: the gain at a velocity for a velocity scale in %, read from the
// tuning's curve (1 at d = 0, its last point at d = 1).
float velocityGain (const OperatorImportTuning& tuning, float scalePercent, float velocity);

// Partial amplitudes, partial 1 first: a saw of n partials (1/k); a square of n partials, odd
// ones only (2n - 1 amplitudes) with the flag; a sine quantised to `steps` levels, 64 partials
// scaled so the loudest is 1.
std::vector<float> sawPartials (int n);
std::vector<float> squarePartials (int n, bool oddOnly);
std::vector<float> steppedSinePartials (int steps);

// The value of a modulation generator's rate parameter that selects sync division `index`
// (0..13) while the generator is synced.
float syncRateValue (int index);

// True when Operator would loop this envelope and the tuning plays loops on MOD generators.
bool envelopeLoops (const OperatorImportTuning& tuning, const OperatorEnvelope& envelope);

// A pitch envelope that rises to (or starts at) its peak, decays towards a sustain of the same
// sign and ends at 0: one that an envelope with a 0 start and end can play.
bool isSimplePitchEnvelope (const OperatorEnvelope& envelope);

// A MOD generator curve drawn from one cycle of a looping envelope.
struct LoopShape
{
    std::vector<float> points;   // (x, y, curve) triples, x and y 0..1, curve 0
    float rate = 1.0f;           // Hz
    bool synced = false;
    int syncIndex = 0, feel = 0;
};

// True when the id is one of operator `letter`'s own parameters: "op.<L>.", "env.<L>.", "out.<L>"
// and the FM amounts into and out of it.
bool paramBelongsToOperator (const juce::String& id, char letter);

// "op.<from>.x" -> "op.<to>.x" and "env.<from>.x" -> "env.<to>.x"; empty for any other id.
juce::String remapOperatorParamId (const juce::String& id, char from, char to);

// Makes operator b (0..3) a silent copy of operator a inside the recipe, sending `sendLevel`
// into a's targets: b's own entries are removed, a's are appended under b's letter, b takes what
// a receives (but a's own signal) and is switched on with its output at 0.
void copyOperatorInRecipe (OperatorImportRecipe& recipe, int a, int b, float sendLevel);
} // namespace varn
