#pragma once

#include "engine/fx/models/EqBands.h"
#include "state/Migration.h"

// Conversion of EQ slots written in the older four-band layout: the slot's ten parameters become
// a band set, and p0..p2 then drive the band that the document's modulation rows used first.
namespace palix
{
// The slots converted by one load (bit n in `flags`) and their band sets; every other entry keeps
// the default-constructed band set. The reader installs the band set of each converted slot.
using EqMigrationRecord = EqBandsTable;

// Converts every EQ slot of a tree that predates the six-band EQ ("fxEqV" absent). The rows of
// modAssignments (which may be invalid) choose each slot's selected band: the lowest band whose
// gain or frequency an unmuted row modulates, band 1 when none does.
EqMigrationRecord migrateLegacyEq (juce::ValueTree& params, bool fxEqPresent, const juce::ValueTree& modAssignments);

// Moves a row on a converted slot's selected band to the new FREQ (p0) or GAIN (p1) parameter,
// rescaling a frequency depth to the wider range unless the source is KEY; mutes every other row
// on that slot's parameters except "mix".
void retargetEqModRow (StateModRow& row, const EqMigrationRecord& record);
} // namespace palix
