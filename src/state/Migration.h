#pragma once

#include "state/ParamTree.h"

#include <functional>
#include <initializer_list>

// Bringing the parameter tree of an older state document up to date before it is applied.
// Everything here works on an in-memory tree that no other thread sees; nothing touches the
// processor. What a step produces beyond the edited tree (slot masks) goes back to the caller.
namespace palix
{
// A number in document text: its leading decimal number (0 when it starts with none; "nan" and
// "inf" read as such), read without the framework's text conversion, whose exponent arithmetic
// overflows on texts such as "1e9999999999"; such an exponent reads as infinity or 0.
double numberOfText (const juce::String& text) noexcept;
// A value of a document attribute as a number: text through numberOfText, fallback when void,
// anything else as the framework converts it.
double numberOf (const juce::var& value, double fallback = 0.0) noexcept;

//==============================================================================
// Feature versions: one attribute on the state root per feature that changed parameters.
enum class StateFeature
{
    phaseRnd, modLoop, fxLane, fxTremTilt, fxExcDrive, fxDistPhase, fxUtil, fxMband, fxDegrade,
    fxGater, fxEq, fxShim, fxTrig, fxDynTr, fxStut, fxIr, fxRes, fltKey, fltPan
};

constexpr int numStateFeatures = 19;

// The attribute name of a feature ("phaseRndV" ... "fltPanV").
const char* stateFeatureAttribute (StateFeature);

// The value this build writes for a feature's attribute (1, and 5 for "fxResV").
int stateFeatureCurrentValue (StateFeature);

// Which features a document already knows. Presence decides, except for "fxResV", which is a number.
struct StateVersions
{
    static StateVersions fromRoot (const juce::ValueTree& root);
    static StateVersions bareDocument();   // no attribute present
    static StateVersions current();        // everything this build writes

    bool has (StateFeature f) const noexcept { return (present >> (int) f) & 1u; }

    juce::uint32 present = 0;
    int fxResV = 0;
};

//==============================================================================
// Tree helpers: a parameter is the first child (of any name) whose "id" equals the id text.
juce::ValueTree findParamById (const juce::ValueTree& tree, const juce::String& id);
juce::ValueTree paramForId (juce::ValueTree& tree, const juce::String& id);   // appends "PARAM" when missing
void setParamValue (juce::ValueTree& tree, const juce::String& id, float value);
float paramValueOr (const juce::ValueTree& child, float fallback);

// An FX slot's type as an integer: non-finite counts as 0, else clamped to -1000..1000 and rounded.
int fxTypeFromValue (float value) noexcept;

struct FxParamValue
{
    int param;     // k of "fx.<n>.p<k>", 0..9
    float value;
};

// Sets the listed parameters of every slot whose type equals fxType; returns the mask of those slots.
juce::uint32 setParamsForFxType (juce::ValueTree& tree, int fxType, std::initializer_list<FxParamValue> values);

//==============================================================================
void clampParamValues (juce::ValueTree& tree, const ParamLookup& lookup);
juce::uint32 retireFxTypes (juce::ValueTree& tree);
void migratePhaseRandom (juce::ValueTree& tree, bool present);
void migrateModGeneratorModes (juce::ValueTree& tree, bool present);
void migrateFxLaneParams (juce::ValueTree& tree, bool present);
void migrateFilterKeytrack (juce::ValueTree& tree, bool present);
juce::uint32 migrateGaterTilt (juce::ValueTree& tree, bool present);
juce::uint32 migrateExciterDrive (juce::ValueTree& tree, bool present);
juce::uint32 migrateDistortionPhase (juce::ValueTree& tree, bool present);
juce::uint32 migrateUtility (juce::ValueTree& tree, bool present);
juce::uint32 migrateMultiband (juce::ValueTree& tree, bool present);
juce::uint32 migrateDegrade (juce::ValueTree& tree, bool present);
juce::uint32 migrateGaterSteps (juce::ValueTree& tree, bool present);
juce::uint32 migrateReverbShimmer (juce::ValueTree& tree, bool present);
juce::uint32 migrateTriggerParams (juce::ValueTree& tree, bool present);
juce::uint32 migrateDynamicsTransient (juce::ValueTree& tree, bool present);
juce::uint32 migrateStutter (juce::ValueTree& tree, bool present);
juce::uint32 migrateReverbIr (juce::ValueTree& tree, bool present, juce::uint32& irAlgorithmMask);
void ensureArpOrder (juce::ValueTree& tree);

//==============================================================================
// One modulation row as the state reader builds it from an "A" element.
struct StateModRow
{
    int source = 0;
    int destination = -1;
    juce::String target;
    float depth = 0.0f;
    bool bipolar = false;
    bool mute = false;
};

// Slot and parameter index of an FX slot parameter id: index 0 for "mix", k + 1 for "p<k>".
bool fxSlotParamOf (const juce::String& id, int& slot, int& index) noexcept;

void muteLaneRow (StateModRow& row, bool fxLanePresent);
// Mutes a row on parameter p<k> (k in params) of a slot in mask; with irMask, also p6 of its slots.
void muteRowOnMigratedParams (StateModRow& row, juce::uint32 mask, std::initializer_list<int> params,
                              juce::uint32 irMask = 0);
void muteFilterPanRow (StateModRow& row, bool fltPanPresent);

//==============================================================================
// The slot masks of one run of the steps.
struct MigrationMasks
{
    juce::uint32 retired = 0, gaterTilt = 0, exciterDrive = 0, distortionPhase = 0, utility = 0,
                 multiband = 0, degrade = 0, gaterSteps = 0, reverbShimmer = 0, trigger = 0,
                 dynamicsTransient = 0, reverbIr = 0, reverbIrAlgorithm = 0, stutter = 0;
};

// The older-EQ and resonator steps and their row retargeting live with their unit models; the caller
// plugs them in here and they run at their places in the order. Empty hooks are skipped.
struct MigrationHooks
{
    std::function<void (juce::ValueTree& params, bool fxEqPresent)> legacyEq;
    std::function<void (juce::ValueTree& params, int fxResV)> resonators;
    std::function<void (StateModRow&)> retargetEqRow;
    std::function<void (StateModRow&)> retargetResonatorRow;
};

// All steps in order on the "PALIX" child of a "PALIXState" document.
MigrationMasks migrateParameterTree (juce::ValueTree& params, const StateVersions& versions,
                                     const ParamLookup& lookup, const MigrationHooks& hooks = {});

// All steps in the older order on a bare document, whose root is the parameter tree itself.
void migrateBareParameterTree (juce::ValueTree& params, const ParamLookup& lookup, const MigrationHooks& hooks = {});

// The row rules in order, for one row read from "ModAssignments".
void applyMigrationRowRules (StateModRow& row, const MigrationMasks& masks, const StateVersions& versions,
                             const MigrationHooks& hooks = {});
} // namespace palix
