/*
 * Restores whole sounds and A/B slots for undo and redo by handing the stored side to the
 * processor. Both actions share a pattern: one method picks the side to restore, and three others
 * list, empty and measure the state memory held. Those three must cover the same blocks, so a new
 * snapshot member has to be added to each of them.
 */
#include "processor/PatchActions.h"

namespace varn
{
namespace
{
size_t slotStateBytes (const palix::AbSlots& slots) noexcept
{
    return slots.entries[0].snapshot.state.getSize() + slots.entries[1].snapshot.state.getSize();
}

// Rounds down and adds 1: 0 bytes give 1 and 2048 give 3. The limit is applied before the
// addition, so the result cannot overflow an int.
int unitsForBytes (size_t bytes) noexcept
{
    return (int) juce::jmin ((size_t) std::numeric_limits<int>::max() - 1, bytes / 1024) + 1;
}

// Passes the address of the state's own memory and not a copy; releaseData resets that memory.
void addState (std::vector<palix::HeldDataStep::Block>& out, const juce::MemoryBlock& state)
{
    out.push_back ({ state.getData(), (juce::uint64) state.getSize() });
}
} // namespace

//==============================================================================
PatchStateAction::PatchStateAction (PALIXAudioProcessor& p, palix::PatchSnapshot b, palix::PatchSnapshot a)
    : HeldDataStep (p, "SOUND"), before (std::move (b)), after (std::move (a))
{
}

// Only this constructor sets the modes. After the shorter one they stay empty, and apply leaves
// the VISUALS modes alone.
PatchStateAction::PatchStateAction (PALIXAudioProcessor& p, palix::PatchSnapshot b, palix::PatchSnapshot a,
                                    const VisualsModes& vb, const VisualsModes& va)
    : PatchStateAction (p, std::move (b), std::move (a))
{
    visualsBefore = vb;
    visualsAfter = va;
}

// A snapshot the restore refuses changes nothing (the restore reports why), the VISUALS modes
// included.
bool PatchStateAction::apply (bool forward)
{
    if (forward && ! performedOnce)
    {
        performedOnce = true;
        return true;
    }
    if (! processor->applyPatchSnapshot (forward ? after : before))
        return false;
    if (const auto& modes = forward ? visualsAfter : visualsBefore)
        processor->setFxVisualsSlotModes (*modes);
    return true;
}

void PatchStateAction::collectBlocks (std::vector<Block>& out) const
{
    addState (out, before.state);
    addState (out, after.state);
}

void PatchStateAction::releaseData()
{
    // Drops only the state bytes; the other snapshot fields stay, but there is no longer a sound
    // to restore from.
    before.state.reset();
    after.state.reset();
}

int PatchStateAction::sizeInUnits() const
{
    return unitsForBytes (after.state.getSize() + before.state.getSize());
}

//==============================================================================
AbAction::AbAction (PALIXAudioProcessor& p, palix::AbSlots bSlots, palix::PatchSnapshot bSnapshot,
                    bool withSnaps, palix::AbSlots aSlots, palix::PatchSnapshot aSnapshot)
    : HeldDataStep (p, "SOUND"),
      beforeSlots (std::move (bSlots)),
      beforeSnapshot (std::move (bSnapshot)),
      withSnapshots (withSnaps),
      afterSlots (std::move (aSlots)),
      afterSnapshot (std::move (aSnapshot))
{
}

// A refused snapshot keeps the slots too (the restore reports why).
bool AbAction::apply (bool forward)
{
    if (forward && ! performedOnce)
    {
        performedOnce = true;
        return true;
    }
    const auto& slots = forward ? afterSlots : beforeSlots;
    const auto& snapshot = forward ? afterSnapshot : beforeSnapshot;
    // A null pointer stands for "slots only": the stored snapshots are then not passed on.
    return processor->restoreAbSlots (slots, withSnapshots ? &snapshot : nullptr);
}

void AbAction::collectBlocks (std::vector<Block>& out) const
{
    addState (out, beforeSnapshot.state);
    addState (out, afterSnapshot.state);
    // Two entries on each side give four blocks, six with the two above. sizeInUnits adds up the
    // same six.
    for (const auto* slots : { &beforeSlots, &afterSlots })
        for (const auto& entry : slots->entries)
            addState (out, entry.snapshot.state);
}

void AbAction::releaseData()
{
    beforeSnapshot.state.reset();
    afterSnapshot.state.reset();
    for (auto* slots : { &beforeSlots, &afterSlots })
        for (auto& entry : slots->entries)
            entry.snapshot.state.reset();
}

int AbAction::sizeInUnits() const
{
    return unitsForBytes (beforeSnapshot.state.getSize() + afterSnapshot.state.getSize()
                          + slotStateBytes (beforeSlots) + slotStateBytes (afterSlots));
}
} // namespace varn
