#pragma once

#include "state/Migration.h"

// Upgrade of RESONATOR slots written before the current resonator model ("fxResV" below 5): the
// stored "setup" text of each slot is read in its version's form and carried version by version
// to the current model, and the slot's ten parameters change meaning with it.
namespace palix
{
struct ResonatorMigrationMasks
{
    juce::uint32 upgraded = 0;   // bit n: slot n was upgraded
    juce::uint32 tuned = 0;      // bit n: upgraded slot n runs the tuned engine (new p9 below 0.5)
};

// Upgrades every RESONATOR slot of params and writes the resulting models as "R" entries under the
// root's "FxResonators" (created when needed); a model equal to the default leaves no entry.
// Nothing happens for fxResV 5 or more.
ResonatorMigrationMasks migrateResonators (juce::ValueTree& params, juce::ValueTree& root, int fxResV);

// Moves, rescales or mutes a row on an upgraded slot's parameters as the document's version requires.
void retargetResonatorModRow (StateModRow& row, const ResonatorMigrationMasks& masks, int fxResV);
} // namespace palix
