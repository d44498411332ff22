#pragma once

// The undo steps of whole-sound changes. Their makers change the sound first and then hand the
// action to the undo manager, so the first perform only notes that it ran; redo and undo apply
// the stored snapshots (and A/B slots) in full.

#include "processor/PluginProcessor.h"

namespace varn
{
// A whole-sound step: the sound before and after as snapshots (state, name, file, dirty flag).
class PatchStateAction : public juce::UndoableAction
{
public:
    PatchStateAction (PALIXAudioProcessor& p, palix::PatchSnapshot before, palix::PatchSnapshot after);
    bool perform() override;
    bool undo() override;
    // (after state bytes + before state bytes) / 1024 + 1.
    int getSizeInUnits() override;

private:
    PALIXAudioProcessor* processor;
    palix::PatchSnapshot before, after;
    bool performedOnce = false;
};

// An A/B copy or switch: the slots with their active index before and after and, when
// withSnapshots is set, the live sound before and after.
class AbAction : public juce::UndoableAction
{
public:
    AbAction (PALIXAudioProcessor& p, palix::AbSlots beforeSlots, palix::PatchSnapshot beforeSnapshot,
              bool withSnapshots, palix::AbSlots afterSlots, palix::PatchSnapshot afterSnapshot);
    bool perform() override;
    bool undo() override;
    // (both snapshots' state bytes + the four slot entries' state bytes) / 1024 + 1.
    int getSizeInUnits() override;

private:
    PALIXAudioProcessor* processor;
    palix::AbSlots beforeSlots;
    palix::PatchSnapshot beforeSnapshot;
    bool withSnapshots;
    palix::AbSlots afterSlots;
    palix::PatchSnapshot afterSnapshot;
    bool performedOnce = false;
};
} // namespace varn
