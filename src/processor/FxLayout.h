#pragma once

// The FX rack's layout: moving a slot to another position with everything that belongs to
// it, and the comparison of slot caption tables.
//
// Position mapping of a move from a to b (parameter values, slot data and modulation targets
// alike): a goes to b; for a < b the positions a+1..b move down by one, for a > b the
// positions b..a-1 move up by one; all others stay.

#include "engine/fx/models/DynCurve.h"
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/GaterPattern.h"
#include "engine/fx/models/ResonatorModel.h"
#include "engine/voice/ModMatrix.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace palix
{
// The new position of old position e after a move from a to b.
int fxMovedPosition (int e, int from, int to) noexcept;

// Everything that travels with a position besides its parameters: its impulse-response
// file (path, path relative to the IRs folder, whether it failed to load), the rack unit
// that plays it (with its running state), its unit models and its FX visuals override
// (0 = follow the global mode, 1..3).
struct FxSlotSnapshot
{
    juce::String irPath;
    juce::String irRelPath;
    bool irMissing = false;
    int rackUnit = 0;
    GaterPattern gater;
    DynCurve dynCurve;
    EqBands eqBands = EqBands::defaults();
    ResonatorModel resonator;
    int visualsOverride = 0;
};

// std::rotate over snapshot records; returns the new position of *first.
FxSlotSnapshot* rotateFxSlotSnapshots (FxSlotSnapshot* first, FxSlotSnapshot* middle, FxSlotSnapshot* last);

// Re-aims the rows whose target is the mix or p0..p9 of a position the move changes
// ("fx.2.mix" -> "fx.7.mix" for a move from 2 to 7) and derives their destination again.
// True when any row changed.
bool retargetFxModRows (std::vector<ModRow>& rows, int from, int to);

// A slot caption table as the housekeeping timer compares it: per slot the FX type and ten
// caption texts, each of which may be null.
struct FxSlotCaptionRefs
{
    int type = 0;
    std::array<const char*, 10> captions {};
};
using FxCaptionRefTable = std::array<FxSlotCaptionRefs, 30>;

// True when every slot has the same type and each caption is the same pointer or both are
// non-null and equal as texts; a null caption equals only a null one.
bool sameFxSlotCaptions (const FxCaptionRefTable& a, const FxCaptionRefTable& b) noexcept;
} // namespace palix
