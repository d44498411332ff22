#pragma once

// The undo steps of whole-sound changes. Their makers change the sound first and then hand the
// action to the undo manager, so the first perform only notes that it ran; redo and undo apply
// the stored snapshots (and A/B slots) in full. A snapshot the restore refuses changes nothing:
// the step stays where it was in the history.

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"

#include <optional>

namespace varn
{
// A whole-sound step: the sound before and after as snapshots (state, name, file, dirty flag),
// and, for a command that set them back, the slots' own VISUALS modes before and after.
class PatchStateAction : public palix::HeldDataStep
{
public:
    using VisualsModes = PALIXAudioProcessor::FxVisualsSlotModes;

    PatchStateAction (PALIXAudioProcessor& p, palix::PatchSnapshot before, palix::PatchSnapshot after);
    PatchStateAction (PALIXAudioProcessor& p, palix::PatchSnapshot before, palix::PatchSnapshot after,
                      const VisualsModes& visualsBefore, const VisualsModes& visualsAfter);
    void collectBlocks (std::vector<Block>& out) const override;

private:
    bool apply (bool forward) override;
    void releaseData() override;
    // (after state bytes + before state bytes) / 1024 + 1.
    int sizeInUnits() const override;

    palix::PatchSnapshot before, after;
    std::optional<VisualsModes> visualsBefore, visualsAfter;
    bool performedOnce = false;
};

// An A/B copy or switch: the slots with their active index before and after and, when
// withSnapshots is set, the live sound before and after.
class AbAction : public palix::HeldDataStep
{
public:
    AbAction (PALIXAudioProcessor& p, palix::AbSlots beforeSlots, palix::PatchSnapshot beforeSnapshot,
              bool withSnapshots, palix::AbSlots afterSlots, palix::PatchSnapshot afterSnapshot);
    void collectBlocks (std::vector<Block>& out) const override;

private:
    bool apply (bool forward) override;
    void releaseData() override;
    // (both snapshots' state bytes + the four slot entries' state bytes) / 1024 + 1.
    int sizeInUnits() const override;

    palix::AbSlots beforeSlots;
    palix::PatchSnapshot beforeSnapshot;
    bool withSnapshots;
    palix::AbSlots afterSlots;
    palix::PatchSnapshot afterSnapshot;
    bool performedOnce = false;
};
} // namespace varn
