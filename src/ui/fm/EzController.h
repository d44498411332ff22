#pragma once

#include "processor/PluginProcessor.h"
#include "ui/fm/EzAlgorithmModel.h"

#include <atomic>

// The edit layer of the EZ view: picking one of the algorithms and dragging one operator's
// level become writes of the FM amount and output level parameters, each one named step of
// the undo history, and the processor's record of the current and picked algorithm follows.
// Message thread only.
namespace varn::ez
{
// Sets the current and the picked algorithm together; undo restores both.
class EzAlgAction : public juce::UndoableAction
{
public:
    EzAlgAction (std::atomic<int>* current, std::atomic<int>* picked, int oldCurrent, int oldPicked, int newAlgorithm);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 10; }

private:
    std::atomic<int>* current;
    std::atomic<int>* picked;
    int oldCurrent, oldPicked, newAlgorithm;
};

class EzController
{
public:
    using UndoManager = PALIXAudioProcessor::FxAwareUndoManager;

    // The undo manager may be null: values are then written the same way and the algorithm
    // numbers set directly, with no steps.
    EzController (juce::AudioProcessorValueTreeState& tree, UndoManager* undoManager,
                  std::atomic<int>& current, std::atomic<int>& picked);

    // The routing the cached parameters hold (a missing parameter reads 0).
    FmState readState() const;
    // The picked algorithm while the routing fits it, else the best match from the current one.
    int matchAlgorithm (const FmState& state) const;

    // Rewrites the routing as algorithm n (1..11), each operator keeping its level, as the
    // step "EZ: ALG n". False, with nothing changed, for another n, while busy or dragging.
    bool selectAlgorithm (int n);

    // A level drag on one operator, one step "EZ: LEVEL X" from begin to end. The drag
    // does not begin for an operator that is neither heard nor sending.
    bool beginLevelGesture (int op);
    void setLevel (float level);
    void endLevelGesture();
    bool setLevelOnce (int op, float level);

    // Writes pending parameter values into the tree, where the undo manager records them.
    void flushParameters();
    // Sets every parameter whose value differs between the two routings to its `to` value.
    void writeState (const FmState& from, const FmState& to, bool withGestures);

    // Read by the view: it does not re-match the algorithm while either is set.
    bool isBusy() const noexcept { return busy; }
    int gestureOperator() const noexcept { return gestureOp; }

private:
    // The parameters a drag of gestureOp moves, in gesture order.
    int gestureParameters (juce::RangedAudioParameter* (&out)[4]) const;
    void adoptAlgorithm (int oldCurrent, int oldPicked, int n);

    juce::AudioProcessorValueTreeState& tree;
    UndoManager* undoManager;
    std::atomic<int>* current;
    std::atomic<int>* picked;
    juce::RangedAudioParameter* amountParams[4][4] {};
    juce::RangedAudioParameter* levelParams[4] {};

    bool busy = false;
    int gestureOp = -1;
    int gestureAlgorithm = 0;
    FmState gestureStart;
    OpRole gestureRole;

    JUCE_DECLARE_NON_COPYABLE (EzController)
};
} // namespace varn::ez
