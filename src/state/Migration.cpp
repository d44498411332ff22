/*
 * Brings the parameter tree of a stored document to the current form and mutes modulation rows
 * whose target changed its meaning on the way. StateVersions tells from marker attributes on the
 * root which steps a document already has. migrateParameterTree() runs the remaining steps in a
 * fixed order and collects, for many of them, a mask with one bit per effect slot touched.
 * applyMigrationRowRules() then takes those masks with the same versions and treats one row per
 * call, so the tree must be migrated before its rows. migrateBareParameterTree() is the variant
 * for a tree without markers and returns no masks.
 */
#include "state/Migration.h"
#include "engine/fx/models/ModelText.h"

#include "state/ParamTree.h"

#include <algorithm>
#include <cmath>

namespace palix
{
double numberOfText (const juce::String& text) noexcept
{
    return modeltext::readNumber (modeltext::viewOf (text));
}

// The fallback serves only a void value, such as a missing property. A text that does not read as
// a number gives whatever numberOfText() makes of it, so callers still have to test for a finite
// result.
double numberOf (const juce::var& value, double fallback) noexcept
{
    if (value.isVoid())
        return fallback;
    if (value.isString())
        return numberOfText (value.toString());
    return (double) value;
}

namespace
{
const juce::Identifier idProp ("id");
const juce::Identifier valueProp ("value");

// Each slot is one bit in a juce::uint32 mask, so this cannot go above 32. fxSlotParamOf() has the
// same bound written as 29, the highest slot.
constexpr int numFxSlots = 30;

enum FxType
{
    fxNone = 0, fxReverb = 2, fxDistortion = 6, fxCompression = 7, fxDegrade = 8, fxConvolution = 9,
    fxRingMod = 12, fxFreqShift = 13, fxLimiter = 14, fxUtility = 15, fxGater = 16, fxTransient = 17,
    fxSaturator = 19, fxPitch = 20, fxExciter = 21, fxMultiband = 22, fxStutter = 23, fxDynamics = 24
};

// A name's position is both the number its StateFeature casts to and its bit in
// StateVersions::present, so the order here must stay that of the enum.
const char* const featureAttributes[numStateFeatures] = {
    "phaseRndV", "modLoopV", "fxLaneV", "fxTremTiltV", "fxExcDriveV", "fxDistPhaseV", "fxUtilV",
    "fxMbandV", "fxDegradeV", "fxGaterV", "fxEqV", "fxShimV", "fxTrigV", "fxDynTrV", "fxStutV",
    "fxIrV", "fxResV", "fltKeyV", "fltPanV"
};

constexpr int currentResonatorVersion = 5;

juce::String fxId (int slot, const char* suffix)
{
    return "fx." + juce::String (slot) + "." + suffix;
}

juce::String fxParamId (int slot, int k)
{
    return "fx." + juce::String (slot) + ".p" + juce::String (k);
}

int roundedCount (float value, int fallbackWhenNotFinite) noexcept
{
    if (! std::isfinite (value))
        return fallbackWhenNotFinite;

    return (int) std::round (juce::jlimit (-1000.0f, 1000.0f, value));
}

// A child that has an id but no value property counts as missing, so addWhenMissing() fills it in.
bool hasValue (const juce::ValueTree& child)
{
    return child.isValid() && child.hasProperty (valueProp);
}

void addWhenMissing (juce::ValueTree& tree, const juce::String& id, float value)
{
    if (! hasValue (findParamById (tree, id)))
        setParamValue (tree, id, value);
}
} // namespace

//==============================================================================
const char* stateFeatureAttribute (StateFeature f)
{
    return featureAttributes[(int) f];
}

int stateFeatureCurrentValue (StateFeature f)
{
    return f == StateFeature::fxRes ? currentResonatorVersion : 1;
}

StateVersions StateVersions::fromRoot (const juce::ValueTree& root)
{
    StateVersions v;

    // Only the presence of an attribute counts: a marker stored as 0 still sets its bit. The
    // resonator marker alone is also read as a number below.
    for (int i = 0; i < numStateFeatures; ++i)
        if (root.hasProperty (featureAttributes[i]))
            v.present |= 1u << i;

    // Read through a double so that an absurd number in a foreign document cannot
    // overflow the integer conversion.
    const auto stored = numberOf (root.getProperty (stateFeatureAttribute (StateFeature::fxRes)), 0.0);
    // The cast drops the fraction, and a missing or non-finite marker becomes version 0.
    v.fxResV = std::isfinite (stored) ? (int) juce::jlimit (-1000000.0, 1000000.0, stored) : 0;
    return v;
}

StateVersions StateVersions::bareDocument()
{
    return {};
}

StateVersions StateVersions::current()
{
    StateVersions v;
    // Sets one bit for each feature: with 19 features this is 0x7ffff, bits 0 to 18.
    v.present = (1u << numStateFeatures) - 1u;
    v.fxResV = currentResonatorVersion;
    return v;
}

//==============================================================================
juce::ValueTree findParamById (const juce::ValueTree& tree, const juce::String& id)
{
    // A linear search in which the first child with the id wins, should an id occur twice. The
    // ValueTree returned refers to the same node, so writing to it changes the tree; no match
    // gives an invalid one.
    for (const auto& child : tree)
        if (child[idProp].toString() == id)
            return child;

    return {};
}

// Creates the PARAM child when the id is not there, so the result is always valid. The nullptr
// arguments mean no undo manager records the change.
juce::ValueTree paramForId (juce::ValueTree& tree, const juce::String& id)
{
    if (auto child = findParamById (tree, id); child.isValid())
        return child;

    juce::ValueTree child ("PARAM");
    child.setProperty (idProp, id, nullptr);
    tree.appendChild (child, nullptr);
    return child;
}

void setParamValue (juce::ValueTree& tree, const juce::String& id, float value)
{
    paramForId (tree, id).setProperty (valueProp, (double) value, nullptr);
}

float paramValueOr (const juce::ValueTree& child, float fallback)
{
    return hasValue (child) ? (float) numberOf (child[valueProp], fallback) : fallback;
}

int fxTypeFromValue (float value) noexcept
{
    return roundedCount (value, fxNone);
}

// Writes the values, replacing stored ones, into each slot whose type is fxType and returns those
// slots as bits: matches in slots 0 and 3 give 1 + 8 = 9. A slot without a type child is skipped,
// and a matching slot gets its bit even if its values were the same before.
juce::uint32 setParamsForFxType (juce::ValueTree& tree, int fxType, std::initializer_list<FxParamValue> values)
{
    juce::uint32 mask = 0;

    for (int n = 0; n < numFxSlots; ++n)
    {
        auto typeChild = findParamById (tree, fxId (n, "type"));

        if (! typeChild.isValid() || fxTypeFromValue (paramValueOr (typeChild, 0.0f)) != fxType)
            continue;

        mask |= 1u << n;

        for (auto [k, v] : values)
            setParamValue (tree, fxParamId (n, k), v);
    }

    return mask;
}

//==============================================================================
void clampParamValues (juce::ValueTree& tree, const ParamLookup& lookup)
{
    for (auto child : tree)
    {
        if (! child.hasProperty (valueProp))
            continue;

        // A text is read by the document's own number reader: the framework's reading of a
        // text runs an int past its range on a long exponent.
        const auto& stored = child[valueProp];
        const double v = numberOf (stored);
        double result = v;

        // A known parameter gives its range: a value outside goes to the nearer end, while a
        // non-finite one has no nearer end and takes the default.
        if (auto* param = lookup != nullptr ? lookup (child[idProp].toString()) : nullptr)
        {
            const auto& range = param->getNormalisableRange();

            if (! std::isfinite (v))
                result = defaultPlainValue (*param);
            else if (v < range.start)
                result = range.start;
            else
                result = std::min (v, (double) range.end);
        }
        else if (! std::isfinite (v) || std::abs (v) >= 1.0e30)
        {
            // With no parameter there is no range to clamp to, so only a non-finite value or a
            // magnitude from 1.0e30 up is replaced.
            result = 0.0;
        }

        // A text with an exponent goes back as the number read from it, so that no later
        // reader parses the text again.
        if (! (result == v) || (stored.isString() && stored.toString().containsAnyOf ("eE")))
            child.setProperty (valueProp, result, nullptr);
    }
}

// Turns slots of retired types into slots of types that remain. It must run before the steps that
// look for one type, so that they treat a converted slot like any other of its new type. Only the
// frequency shifter's slots enter the mask, whose rows on p4 to p7 are muted later.
juce::uint32 retireFxTypes (juce::ValueTree& tree)
{
    juce::uint32 mask = 0;

    for (int n = 0; n < numFxSlots; ++n)
    {
        auto typeChild = findParamById (tree, fxId (n, "type"));

        if (! typeChild.isValid())
            continue;

        float u[10];
        // Copies the old settings before anything is written, because the cases overwrite
        // parameters they still read: the limiter sets p1 to 1 and afterwards needs the old p1 for
        // p3. A missing one counts as 0.5.
        for (int k = 0; k < 10; ++k)
            u[k] = paramValueOr (findParamById (tree, fxParamId (n, k)), 0.5f);

        auto set = [&] (int k, float v) { setParamValue (tree, fxParamId (n, k), v); };
        auto setType = [&] (int t) { setParamValue (tree, fxId (n, "type"), (float) t); };

        switch (fxTypeFromValue (paramValueOr (typeChild, 0.0f)))
        {
            case fxFreqShift:
                setType (fxPitch);
                set (4, 1.0f); set (5, 0.5f); set (6, 0.5f); set (7, 0.5f);
                mask |= 1u << n;
                break;

            case fxConvolution:
                setType (fxReverb);
                // 0.9 falls in the fifth of five equal parts (0.9 * 5 = 4.5, floor 4), which is
                // how migrateReverbIr() recognises the algorithm.
                set (5, 0.9f);   // the reverb's impulse-response algorithm
                break;

            case fxRingMod:
                setType (fxNone);
                break;

            case fxLimiter:
                setType (fxCompression);
                // Maps the old 0..1 setting onto the upper half of the new one: 0.4 becomes 0.7.
                set (0, 0.5f + 0.5f * u[0]); set (1, 1.0f); set (2, 0.0f);
                set (3, u[1]); set (4, 0.0f); set (5, 0.5f);
                break;

            case fxSaturator:
                setType (fxDistortion);
                set (0, u[0]); set (1, u[2]); set (2, 11.0f / 14.0f); set (3, u[3]);
                set (4, 0.0f); set (5, 1.0f); set (9, 0.0f);
                break;

            default:
                break;
        }
    }

    return mask;
}

// With one voice the amount is forced to 0 even if a value was stored; with more, a stored value
// stays and only a missing one becomes 1. A missing or non-finite unison counts as one voice.
void migratePhaseRandom (juce::ValueTree& tree, bool present)
{
    if (present)
        return;

    for (auto letter : { "A", "B", "C", "D" })
    {
        auto prefix = juce::String ("op.") + letter;
        auto unison = roundedCount (paramValueOr (findParamById (tree, prefix + ".uni"), 1.0f), 1);
        auto phaseId = prefix + ".phaserand";

        if (unison <= 1)
            setParamValue (tree, phaseId, 0.0f);
        else
            addWhenMissing (tree, phaseId, 1.0f);
    }
}

void migrateModGeneratorModes (juce::ValueTree& tree, bool present)
{
    if (present)
        return;

    // 1SHOT, LOOP, FREE, 1SHOT: what the generators did before their mode could be chosen.
    const float modes[] = { 0.0f, 1.0f, 2.0f, 0.0f };

    // A mode already in the tree is kept, so this only fills gaps.
    for (int g = 0; g < 4; ++g)
        addWhenMissing (tree, "modparam." + juce::String (g) + ".mode", modes[g]);
}

void migrateFxLaneParams (juce::ValueTree& tree, bool present)
{
    if (present)
        return;

    // Resets p8 and p9 in every slot whatever its type. It therefore has to run before the steps
    // that give these two a value for one type, such as the stutter's 1/32 and 0.75, or it would
    // undo them.
    for (int n = 0; n < numFxSlots; ++n)
    {
        setParamValue (tree, fxParamId (n, 8), 0.5f);
        setParamValue (tree, fxParamId (n, 9), 0.0f);
    }
}

void migrateFilterKeytrack (juce::ValueTree& tree, bool present)
{
    if (! present)
        addWhenMissing (tree, "filter.0.keytrack", 1.0f);
}

juce::uint32 migrateGaterTilt (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxGater, { { 8, 0.5f } });
}

juce::uint32 migrateExciterDrive (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxExciter, { { 8, 0.5f }, { 9, 0.0f } });
}

juce::uint32 migrateDistortionPhase (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxDistortion, { { 9, 0.0f } });
}

juce::uint32 migrateUtility (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxUtility, { { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f }, { 6, 0.5f },
                                                                { 7, 0.5f }, { 8, 0.5f }, { 9, 0.0f } });
}

juce::uint32 migrateMultiband (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxMultiband, { { 6, 0.5f }, { 7, 0.5f }, { 8, 0.5f } });
}

juce::uint32 migrateDegrade (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxDegrade, { { 9, 0.0f } });
}

juce::uint32 migrateGaterSteps (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxGater, { { 9, 0.0f } });
}

juce::uint32 migrateReverbShimmer (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxReverb, { { 9, 0.0f } });
}

juce::uint32 migrateTriggerParams (juce::ValueTree& tree, bool present)
{
    if (present)
        return 0;

    // A slot has one type, so the two masks never share a bit and one row rule on p9 can serve
    // both types.
    return setParamsForFxType (tree, fxTransient, { { 9, 0.0f } })
         | setParamsForFxType (tree, fxDynamics, { { 9, 0.0f } });
}

juce::uint32 migrateDynamicsTransient (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxDynamics, { { 7, 1.0f }, { 8, 0.0f } });
}

juce::uint32 migrateStutter (juce::ValueTree& tree, bool present)
{
    return present ? 0 : setParamsForFxType (tree, fxStutter, { { 6, 1.0f }, { 7, 7.0f / 12.0f },
                                                                { 8, 1.0f / 32.0f }, { 9, 0.75f } });
}

juce::uint32 migrateReverbIr (juce::ValueTree& tree, bool present, juce::uint32& irAlgorithmMask)
{
    // Cleared before the early return, so the caller gets a defined mask in either case.
    irAlgorithmMask = 0;

    if (present)
        return 0;

    auto mask = setParamsForFxType (tree, fxReverb, { { 7, 0.0f }, { 8, 0.0f } });

    for (int n = 0; n < numFxSlots; ++n)
    {
        // Looks only at the reverb slots just written, so irAlgorithmMask is always a subset of
        // the mask returned.
        if ((mask & (1u << n)) == 0)
            continue;

        auto a = paramValueOr (findParamById (tree, fxParamId (n, 5)), 0.5f);

        // The fifth of five algorithm settings is the impulse-response one.
        if (std::isfinite (a) && (int) std::floor (juce::jlimit (0.0f, 0.999f, a) * 5.0f) == 4)
        {
            irAlgorithmMask |= 1u << n;
            // p6 is reset only in these slots, which is why they need a mask of their own: rows on
            // p6 are muted through it, and other reverb slots keep theirs as far as this step
            // goes.
            setParamValue (tree, fxParamId (n, 6), 0.5f);
        }
    }

    return mask;
}

void ensureArpOrder (juce::ValueTree& tree)
{
    // Depends on no marker: it does nothing once the value exists, so it can run on every
    // document.
    addWhenMissing (tree, "arp.order", 5.0f);   // SCALE > CHORD > ARP
}

//==============================================================================
bool fxSlotParamOf (const juce::String& id, int& slot, int& index) noexcept
{
    if (! id.startsWith ("fx."))
        return false;

    auto rest = id.substring (3);
    auto dot = rest.indexOfChar ('.');

    // Accepts one or two digits before the dot and no leading zero in a pair, so each slot has one
    // spelling: "fx.5.p1" passes, "fx.05.p1" does not. A missing dot gives -1 and is refused here
    // too.
    if (dot < 1 || dot > 2 || ! rest.substring (0, dot).containsOnly ("0123456789") || (dot == 2 && rest[0] == '0'))
        return false;

    auto s = rest.substring (0, dot).getIntValue();
    auto name = rest.substring (dot + 1);

    if (s > 29)
        return false;

    int i = -1;

    // The index counts mix as 0 and p0 to p9 as 1 to 10: "fx.12.p3" gives slot 12 and index 4.
    if (name == "mix")
        i = 0;
    else if (name.length() == 2 && name[0] == 'p' && name[1] >= '0' && name[1] <= '9')
        i = (int) (name[1] - '0') + 1;
    else
        return false;

    // Written only on success, so a refused id leaves the caller's variables as they were.
    slot = s;
    index = i;
    return true;
}

namespace
{
bool rowOnSlotParam (const StateModRow& row, int& slot, int& k)
{
    int index = 0;

    // Mix is no numbered parameter, so it returns false, although slot has been set by then.
    // Callers may use slot and k only after true.
    if (! fxSlotParamOf (row.target, slot, index) || index == 0)
        return false;

    k = index - 1;
    return true;
}
} // namespace

void muteLaneRow (StateModRow& row, bool fxLanePresent)
{
    int slot = 0, k = 0;

    // The same two parameters migrateFxLaneParams() resets, in any slot and under the same marker.
    if (! fxLanePresent && rowOnSlotParam (row, slot, k) && (k == 8 || k == 9))
        row.mute = true;
}

// Mutes a row when its slot is in the mask and its parameter is in the list: with mask 4 and { 8
// }, a row on fx.2.p8 is muted and one on fx.3.p8 is not. It never clears a mute, so repeated
// calls with different masks add up.
void muteRowOnMigratedParams (StateModRow& row, juce::uint32 mask, std::initializer_list<int> params, juce::uint32 irMask)
{
    int slot = 0, k = 0;

    if (! rowOnSlotParam (row, slot, k))
        return;

    const auto bit = 1u << slot;

    if ((mask & bit) != 0 && std::find (params.begin(), params.end(), k) != params.end())
        row.mute = true;

    if ((irMask & bit) != 0 && k == 6)
        row.mute = true;
}

void muteFilterPanRow (StateModRow& row, bool fltPanPresent)
{
    // Destinations 666 and 667: the pan of the first and of the second filter.
    if (! fltPanPresent && (row.destination == 666 || row.destination == 667))
        row.mute = true;
}

//==============================================================================
MigrationMasks migrateParameterTree (juce::ValueTree& params, const StateVersions& versions,
                                     const ParamLookup& lookup, const MigrationHooks& hooks)
{
    using F = StateFeature;
    MigrationMasks m;

    // Comes first, so that the steps below read finite values, and in-range ones where the lookup
    // knows the parameter.
    clampParamValues (params, lookup);
    m.retired = retireFxTypes (params);
    migratePhaseRandom (params, versions.has (F::phaseRnd));
    migrateModGeneratorModes (params, versions.has (F::modLoop));
    migrateFxLaneParams (params, versions.has (F::fxLane));
    m.gaterTilt = migrateGaterTilt (params, versions.has (F::fxTremTilt));
    m.exciterDrive = migrateExciterDrive (params, versions.has (F::fxExcDrive));
    m.distortionPhase = migrateDistortionPhase (params, versions.has (F::fxDistPhase));
    m.utility = migrateUtility (params, versions.has (F::fxUtil));
    m.multiband = migrateMultiband (params, versions.has (F::fxMband));
    m.degrade = migrateDegrade (params, versions.has (F::fxDegrade));
    m.gaterSteps = migrateGaterSteps (params, versions.has (F::fxGater));

    // The hooks are optional, and an empty one is skipped. This one is called even when the marker
    // is present and is given that flag to decide by.
    if (hooks.legacyEq != nullptr)
        hooks.legacyEq (params, versions.has (F::fxEq));

    m.reverbShimmer = migrateReverbShimmer (params, versions.has (F::fxShim));
    m.trigger = migrateTriggerParams (params, versions.has (F::fxTrig));
    m.dynamicsTransient = migrateDynamicsTransient (params, versions.has (F::fxDynTr));
    // Fills two masks: the reverb slots as the result and, through the last argument, those set to
    // the impulse-response algorithm.
    m.reverbIr = migrateReverbIr (params, versions.has (F::fxIr), m.reverbIrAlgorithm);
    m.stutter = migrateStutter (params, versions.has (F::fxStut));

    // Receives the stored version number instead of a flag, as this feature has had more than one
    // version.
    if (hooks.resonators != nullptr)
        hooks.resonators (params, versions.fxResV);

    migrateFilterKeytrack (params, versions.has (F::fltKey));
    ensureArpOrder (params);
    return m;
}

void migrateBareParameterTree (juce::ValueTree& params, const ParamLookup& lookup, const MigrationHooks& hooks)
{
    // migrateReverbIr() needs somewhere to write this mask; it is not used further, like the masks
    // the steps return here.
    juce::uint32 irAlgorithmMask = 0;

    clampParamValues (params, lookup);
    retireFxTypes (params);
    // The false passed from here on says the marker is absent, so each step does its work without
    // a check of versions.
    migratePhaseRandom (params, false);
    ensureArpOrder (params);
    migrateModGeneratorModes (params, false);
    migrateFxLaneParams (params, false);
    migrateGaterTilt (params, false);
    migrateExciterDrive (params, false);
    migrateUtility (params, false);
    migrateMultiband (params, false);
    migrateDegrade (params, false);
    migrateGaterSteps (params, false);
    migrateTriggerParams (params, false);
    migrateStutter (params, false);
    migrateReverbIr (params, false, irAlgorithmMask);

    if (hooks.legacyEq != nullptr)
        hooks.legacyEq (params, false);

    migrateReverbShimmer (params, false);
    migrateFilterKeytrack (params, false);
}

// The masks and versions must come from the document the row belongs to, since a row is matched by
// slot number alone. A rule whose mask is 0 has no effect.
void applyMigrationRowRules (StateModRow& row, const MigrationMasks& m, const StateVersions& versions,
                             const MigrationHooks& hooks)
{
    muteLaneRow (row, versions.has (StateFeature::fxLane));

    muteRowOnMigratedParams (row, m.gaterTilt, { 8 });
    muteRowOnMigratedParams (row, m.exciterDrive, { 8, 9 });
    muteRowOnMigratedParams (row, m.distortionPhase, { 9 });
    muteRowOnMigratedParams (row, m.utility, { 3, 4, 5, 6, 7, 8, 9 });
    muteRowOnMigratedParams (row, m.multiband, { 6, 7, 8 });
    // The list may be wider than what the migration wrote: migrateDegrade() sets only p9, yet rows
    // on p5 to p8 of those slots are muted as well.
    muteRowOnMigratedParams (row, m.degrade, { 5, 6, 7, 8, 9 });
    muteRowOnMigratedParams (row, m.gaterSteps, { 4, 5, 6, 7, 9 });

    // The hook is handed the row itself between the mute rules, so the rules below test whatever
    // target it leaves, and those above have tested the stored one. Moving it changes which rows
    // are muted.
    if (hooks.retargetEqRow != nullptr)
        hooks.retargetEqRow (row);

    muteRowOnMigratedParams (row, m.reverbShimmer, { 6, 9 });
    muteRowOnMigratedParams (row, m.trigger, { 9 });
    muteRowOnMigratedParams (row, m.dynamicsTransient, { 7, 8 });
    muteRowOnMigratedParams (row, m.reverbIr, { 7, 8 }, m.reverbIrAlgorithm);
    muteRowOnMigratedParams (row, m.stutter, { 6, 7, 8, 9 });
    // p4 to p7 are the parameters retireFxTypes() fills in when a frequency shifter becomes a
    // pitch effect.
    muteRowOnMigratedParams (row, m.retired, { 4, 5, 6, 7 });

    if (hooks.retargetResonatorRow != nullptr)
        hooks.retargetResonatorRow (row);

    muteFilterPanRow (row, versions.has (StateFeature::fltPan));
}
} // namespace palix
