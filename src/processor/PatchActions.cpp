#include "processor/PatchActions.h"

namespace varn
{
namespace
{
size_t slotStateBytes (const palix::AbSlots& slots) noexcept
{
    return slots.entries[0].snapshot.state.getSize() + slots.entries[1].snapshot.state.getSize();
}

int unitsForBytes (size_t bytes) noexcept
{
    return (int) juce::jmin ((size_t) std::numeric_limits<int>::max() - 1, bytes / 1024) + 1;
}
} // namespace

//==============================================================================
PatchStateAction::PatchStateAction (PALIXAudioProcessor& p, palix::PatchSnapshot b, palix::PatchSnapshot a)
    : processor (&p), before (std::move (b)), after (std::move (a))
{
}

// A snapshot the restore refuses changes nothing (the restore reports why), and the step still
// answers true: a false would make the undo manager drop the whole history.
bool PatchStateAction::perform()
{
    if (! performedOnce)
    {
        performedOnce = true;
        return true;
    }

    processor->applyPatchSnapshot (after);
    return true;
}

bool PatchStateAction::undo()
{
    processor->applyPatchSnapshot (before);
    return true;
}

int PatchStateAction::getSizeInUnits()
{
    return unitsForBytes (after.state.getSize() + before.state.getSize());
}

//==============================================================================
AbAction::AbAction (PALIXAudioProcessor& p, palix::AbSlots bSlots, palix::PatchSnapshot bSnapshot,
                    bool withSnaps, palix::AbSlots aSlots, palix::PatchSnapshot aSnapshot)
    : processor (&p),
      beforeSlots (std::move (bSlots)),
      beforeSnapshot (std::move (bSnapshot)),
      withSnapshots (withSnaps),
      afterSlots (std::move (aSlots)),
      afterSnapshot (std::move (aSnapshot))
{
}

bool AbAction::perform()
{
    if (! performedOnce)
    {
        performedOnce = true;
        return true;
    }

    processor->restoreAbSlots (afterSlots, withSnapshots ? &afterSnapshot : nullptr);
    return true;
}

bool AbAction::undo()
{
    processor->restoreAbSlots (beforeSlots, withSnapshots ? &beforeSnapshot : nullptr);
    return true;
}

int AbAction::getSizeInUnits()
{
    return unitsForBytes (beforeSnapshot.state.getSize() + afterSnapshot.state.getSize()
                          + slotStateBytes (beforeSlots) + slotStateBytes (afterSlots));
}
} // namespace varn
