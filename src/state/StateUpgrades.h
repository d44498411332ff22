#pragma once

#include "state/EqUpgrade.h"
#include "state/ResonatorUpgrade.h"

// The older-EQ conversion and the resonator upgrade of one load, bound to the document they
// work on. The reader makes one of these per document, passes makeUpgradeHooks() to the
// migration and the row rules, and afterwards installs `eq`'s converted band sets and reads
// the (possibly upgraded) "FxResonators" section of the root.
namespace palix
{
struct StateUpgrades
{
    // root is the "PALIXState" element, or for a bare document the parameter tree itself (whose
    // conversion sees no modulation rows). The tree is shared, not copied: the resonator upgrade
    // writes into it.
    explicit StateUpgrades (const juce::ValueTree& documentRoot);

    juce::ValueTree root;
    juce::ValueTree modAssignments;       // invalid for a bare document
    EqMigrationRecord eq;                 // what the EQ conversion produced (empty mask until it runs)
    ResonatorMigrationMasks resonators;
    int fxResV;                           // the version the resonator step ran for (current until then)
};

// Hooks that run both steps and both row rules on `upgrades`, which must outlive them.
MigrationHooks makeUpgradeHooks (StateUpgrades& upgrades);
} // namespace palix
