/*
 * Ties the EQ conversion and the resonator upgrade to one document: each step stores its result in
 * the shared StateUpgrades, and the row hooks read it there, so rows are retargeted correctly only
 * after the steps have run.
 */
#include "state/StateUpgrades.h"

namespace palix
{
StateUpgrades::StateUpgrades (const juce::ValueTree& documentRoot)
    : root (documentRoot), fxResV (stateFeatureCurrentValue (StateFeature::fxRes))
{
    // Gives the EQ row hook an initialised table even when no conversion runs.
    initEqBandsTable (eq);

    if (root.hasType ("PALIXState"))
        modAssignments = root.getChildWithName ("ModAssignments");
}

MigrationHooks makeUpgradeHooks (StateUpgrades& u)
{
    MigrationHooks hooks;

    hooks.legacyEq = [&u] (juce::ValueTree& params, bool fxEqPresent)
    {
        u.eq = migrateLegacyEq (params, fxEqPresent, u.modAssignments);
    };

    hooks.resonators = [&u] (juce::ValueTree& params, int fxResV)
    {
        // Kept because the row hook receives only the row, yet retargeting also needs this
        // version.
        u.fxResV = fxResV;
        u.resonators = migrateResonators (params, u.root, fxResV);
    };

    hooks.retargetEqRow = [&u] (StateModRow& row) { retargetEqModRow (row, u.eq); };
    hooks.retargetResonatorRow = [&u] (StateModRow& row) { retargetResonatorModRow (row, u.resonators, u.fxResV); };
    return hooks;
}
} // namespace palix
