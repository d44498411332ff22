/*
 * Upgrades stored resonator slots in place: migrateResonators reads each slot's ten parameters and
 * setup text, runs them through the version steps and writes both back into the params and root
 * trees. It returns two bit masks, which retargetResonatorModRow then needs to adapt the
 * modulation rows aimed at those slots. So the migration has to run first, and both calls must get
 * the same fxResV. Once that value reaches the current feature value, neither changes anything.
 */
#include "state/ResonatorUpgrade.h"

#include "engine/fx/models/ResonatorLegacy.h"
#include "engine/fx/models/ResonatorModel.h"
#include "engine/voice/ModMatrix.h"

#include <cmath>

namespace palix
{
namespace
{
// Shares its value with keySource but not its meaning: this one is compared with a slot's type,
// keySource with a row's source.
constexpr int resonatorFxType = 25;
// Each slot has one bit in the 32-bit masks, so this count cannot go beyond 32.
constexpr int numFxSlots = 30;
constexpr int keySource = 25;

const juce::Identifier resonatorsSection ("FxResonators");
const juce::Identifier entryType ("R");
const juce::Identifier slotProp ("slot");
const juce::Identifier setupProp ("setup");

juce::String fxParamId (int slot, int k)
{
    return "fx." + juce::String (slot) + ".p" + juce::String (k);
}

// A child without a slot property reads as -1 and so matches no real slot. An invalid section has
// no children and gives an invalid tree. The returned tree refers to the section's own node, so
// setting properties on it edits the document.
juce::ValueTree entryForSlot (const juce::ValueTree& section, int slot)
{
    for (const auto& child : section)
        if ((int) child.getProperty (slotProp, -1) == slot)
            return child;

    return {};
}

ResonatorLegacy::Params readSlotParams (const juce::ValueTree& params, int slot)
{
    ResonatorLegacy::Params p {};

    for (int k = 0; k < 10; ++k)
    {
        // A missing or non-finite parameter counts as 0.5, so the upgrade steps start from finite
        // numbers.
        const auto v = paramValueOr (findParamById (params, fxParamId (slot, k)), 0.5f);
        p[(size_t) k] = std::isfinite (v) ? v : 0.5f;
    }

    return p;
}

// Carries a slot's stored setup of version `version` (below 5) to the current model, rewriting p.
ResonatorModel upgradeSetup (const juce::String& text, bool hasEntry, int version, ResonatorLegacy::Params& p)
{
    // Each version enters the chain at its own step: 1 passes through all four upgrades, 3 starts
    // at upgradeV3, 4 needs only upgradeV4. Every step works on the p left by the one before, so
    // their order matters.
    ResonatorKeyModelV3 v3;
    ResonatorKeyModel v4;

    if (version <= 2)
    {
        ResonatorKeyModel v2;

        if (version <= 1)
            // A slot without an entry ran with the version-1 defaults.
            v2 = ResonatorLegacy::upgradeV1 (hasEntry ? ResonatorLegacy::readV1 (text) : ResonatorSetupV1 {}, p);
        else
            v2 = ResonatorLegacy::readV2 (text);

        v3 = ResonatorLegacy::upgradeV2 (v2, p);
    }

    if (version <= 3)
        v4 = ResonatorLegacy::upgradeV3 (version == 3 ? ResonatorLegacy::readV3 (text) : v3, p);
    else
        v4 = ResonatorLegacy::readV4 (text);

    return ResonatorLegacy::upgradeV4 (v4, p);
}

// NaN counts as 0 and so as tuned; exactly 0.5 is not tuned.
bool runsTunedEngine (float p9)
{
    return (std::isnan (p9) ? 0.0f : juce::jlimit (0.0f, 1.0f, p9)) < 0.5f;
}

void storeModel (juce::ValueTree& root, int slot, const ResonatorModel& model)
{
    auto section = root.getChildWithName (resonatorsSection);
    auto entry = entryForSlot (section, slot);

    // Tested before the section is created, so default models alone never add an empty section.
    if (model.pack() == ResonatorModel().pack())
    {
        if (entry.isValid())
            section.removeChild (entry, nullptr);
        return;
    }

    if (! section.isValid())
    {
        section = juce::ValueTree (resonatorsSection);
        root.appendChild (section, nullptr);
    }

    if (! entry.isValid())
    {
        entry = juce::ValueTree (entryType);
        entry.setProperty (slotProp, slot, nullptr);
        section.appendChild (entry, nullptr);
    }

    entry.setProperty (setupProp, model.toText(), nullptr);
}

// Rows driven by keySource keep their depth; the others stay within -16 to 16 after scaling.
void rescale (StateModRow& row, double factor)
{
    if (row.source != keySource)
        row.depth = (float) juce::jlimit (-16.0, 16.0, (double) row.depth * factor);
}
} // namespace

ResonatorMigrationMasks migrateResonators (juce::ValueTree& params, juce::ValueTree& root, int fxResV)
{
    ResonatorMigrationMasks masks;

    if (fxResV >= stateFeatureCurrentValue (StateFeature::fxRes))
        return masks;

    for (int n = 0; n < numFxSlots; ++n)
    {
        const auto typeChild = findParamById (params, "fx." + juce::String (n) + ".type");
        if (! typeChild.isValid())
            continue;

        const auto type = paramValueOr (typeChild, 0.0f);
        if (! std::isfinite (type) || fxTypeFromValue (type) != resonatorFxType)
            continue;

        // Set for a slot without a stored entry too, since its parameters are upgraded all the
        // same.
        masks.upgraded |= 1u << n;

        auto p = readSlotParams (params, n);
        const auto entry = entryForSlot (root.getChildWithName (resonatorsSection), n);
        const auto text = entry.getProperty (setupProp, juce::String()).toString();
        const auto model = upgradeSetup (text, entry.isValid(), fxResV, p);

        // Has to come after upgradeSetup, which rewrites p: the mask describes the new p9, not the
        // stored one.
        if (runsTunedEngine (p[9]))
            masks.tuned |= 1u << n;

        for (int k = 0; k < 10; ++k)
            setParamValue (params, fxParamId (n, k), p[(size_t) k]);

        storeModel (root, n, model);
    }

    return masks;
}

void retargetResonatorModRow (StateModRow& row, const ResonatorMigrationMasks& masks, int fxResV)
{
    int slot = 0, index = 0;

    if (masks.upgraded == 0 || fxResV >= stateFeatureCurrentValue (StateFeature::fxRes) || ! fxSlotParamOf (row.target, slot, index)
        || (masks.upgraded & (1u << slot)) == 0 || index == 0)
        return;

    // The index counts parameters from 1, with 0 already turned away above, while the ids count
    // from p0.
    const int k = index - 1;
    const bool tuned = (masks.tuned & (1u << slot)) != 0;

    switch (k)
    {
        case 2:
            if (fxResV <= 1)
            {
                // The old p2 became the new p4.
                row.target = fxParamId (slot, 4);
                row.destination = modDestinationOf (row.target);
                rescale (row, 0.7);
            }
            row.mute = true;
            break;

        case 4:
        case 8:
            row.mute = true;
            break;

        case 5:
            if (fxResV <= 2)
                row.mute = true;
            break;

        // Version 1, not tuned: depth 0.9 becomes 0.6. Version 4, tuned: 0.85 becomes 0.12. Tuned
        // rows from versions before 4 are muted, and untuned ones from versions 2 to 4 stay as
        // they are.
        case 7:
            if (fxResV <= 1)
                rescale (row, 2.0 / 3.0);

            if (fxResV == 4)
            {
                // The tuned root's range went from 12 steps to 85.
                if (tuned)
                    rescale (row, 12.0 / 85.0);
            }
            else if (tuned)
            {
                row.mute = true;
            }
            break;

        default:
            break;
    }
}
} // namespace palix
