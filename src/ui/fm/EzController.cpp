/*
 * Turns algorithm choices and level drags into parameter writes that undo as single named steps.
 * The parameters hold the routing itself: an edit reads them into an FmState, has the model
 * functions compute the target, and writes just the differences. Two atomics, current and picked,
 * hold the algorithm numbers and change together. A drag must run beginLevelGesture, setLevel,
 * endLevelGesture, while selectAlgorithm is complete in itself. The busy flag refuses edits
 * started from within a write, and a gestureOp of 0 or more marks an open drag.
 */
#include "ui/fm/EzController.h"

#include <cmath>

namespace varn::ez
{
namespace
{
    // Differences up to this size count as no change, so they cause neither a parameter write nor
    // the adoption of an algorithm.
    constexpr float changeTolerance = 1.0e-6f;

    // Sets a flag for its lifetime and puts back the value it had.
    struct ScopedFlag
    {
        explicit ScopedFlag (bool& f) : flag (f), previous (f) { flag = true; }
        ~ScopedFlag() { flag = previous; }
        bool& flag;
        bool previous;
    };

    bool routingChanged (const FmState& a, const FmState& b) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            if (std::abs (a.out[i] - b.out[i]) > changeTolerance)
                return true;
            for (int j = 0; j < 4; ++j)
                if (std::abs (a.amount[i][j] - b.amount[i][j]) > changeTolerance)
                    return true;
        }
        return false;
    }
} // namespace

//==============================================================================
EzAlgAction::EzAlgAction (std::atomic<int>* c, std::atomic<int>* p, int oldC, int oldP, int n)
    : current (c), picked (p), oldCurrent (oldC), oldPicked (oldP), newAlgorithm (n)
{
}

// Stores absolute numbers, so it can run again after an undo. The action holds raw pointers, so
// both atomics must outlive it.
bool EzAlgAction::perform()
{
    current->exchange (newAlgorithm);
    picked->exchange (newAlgorithm);
    return true;
}

bool EzAlgAction::undo()
{
    current->exchange (oldCurrent);
    picked->exchange (oldPicked);
    return true;
}

//==============================================================================
EzController::EzController (juce::AudioProcessorValueTreeState& t, UndoManager* um,
                            std::atomic<int>& currentAlgorithm, std::atomic<int>& pickedAlgorithm)
    : tree (t), undoManager (um), current (&currentAlgorithm), picked (&pickedAlgorithm)
{
    // Looks the parameters up once, so later reads and writes need no identifier strings. A
    // missing parameter leaves a null pointer, which the other methods check for.
    for (int i = 0; i < 4; ++i)
    {
        levelParams[i] = tree.getParameter ("out." + operatorLetter (i));
        for (int j = 0; j < 4; ++j)
            if (j != i)
                amountParams[i][j] = tree.getParameter ("mod." + operatorLetter (i) + "." + operatorLetter (j));
    }
}

FmState EzController::readState() const
{
    FmState s;
    for (int i = 0; i < 4; ++i)
    {
        s.out[i] = parameterValue (levelParams[i]);
        for (int j = 0; j < 4; ++j)
            if (j != i)
                s.amount[i][j] = parameterValue (amountParams[i][j]);
    }
    return s;
}

// The picked number is tried first, then the current one, then the best fit. The result is 0 when
// no algorithm explains the state.
int EzController::matchAlgorithm (const FmState& state) const
{
    const int p = picked->load();
    if (p >= 1 && p <= 11 && matchesAlgorithm (p, state))
        return p;
    return bestAlgorithm (current->load(), state);
}

void EzController::flushParameters()
{
    // Host values that arrived meanwhile go into the tree unrecorded first, so that the step
    // about to be named holds only this editor's own changes.
    if (auto* processor = dynamic_cast<PALIXAudioProcessor*> (&tree.processor))
        processor->absorbForeignParameterValues();
    // copyState flushes the pending values under the tree's lock; the copy itself is dropped.
    tree.copyState();
}

void EzController::writeState (const FmState& from, const FmState& to, bool withGestures)
{
    struct Entry
    {
        juce::RangedAudioParameter* parameter;
        float value;
    };
    // Four levels and twelve amounts are the most that can be queued, so sixteen entries suffice.
    Entry list[16];
    int count = 0;
    const auto consider = [&] (juce::RangedAudioParameter* p, float a, float b) {
        if (p != nullptr && std::abs (a - b) > changeTolerance)
            list[count++] = { p, b };
    };
    for (int i = 0; i < 4; ++i)
    {
        consider (levelParams[i], from.out[i], to.out[i]);
        for (int j = 0; j < 4; ++j)
            if (j != i)
                consider (amountParams[i][j], from.amount[i][j], to.amount[i][j]);
    }

    // All gestures open before the first value changes and close after the last one, so the writes
    // form one overlapping group.
    if (withGestures)
        for (int k = 0; k < count; ++k)
            list[k].parameter->beginChangeGesture();
    for (int k = 0; k < count; ++k)
    {
        // Snapping works on real values, while setValueNotifyingHost takes a normalised one, hence
        // this order.
        const auto& range = list[k].parameter->getNormalisableRange();
        list[k].parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (list[k].value)));
    }
    if (withGestures)
        for (int k = 0; k < count; ++k)
            list[k].parameter->endChangeGesture();
}

// Call this while the named transaction is open, so that undo restores the numbers together with
// the parameters. The caller passes the old numbers it read beforehand.
void EzController::adoptAlgorithm (int oldCurrent, int oldPicked, int n)
{
    if (undoManager != nullptr)
    {
        undoManager->perform (new EzAlgAction (current, picked, oldCurrent, oldPicked, n));
        return;
    }
    current->exchange (n);
    picked->exchange (n);
}

bool EzController::selectAlgorithm (int n)
{
    if (n < 1 || n > 11 || busy || gestureOp >= 0)
        return false;
    // Parameter writes notify listeners, and a listener that calls back into the controller is
    // turned away while this is set.
    const ScopedFlag writing (busy);

    const auto cur = readState();
    const int oldCurrent = current->load();
    const int oldPicked = picked->load();

    // The levels must be read through the algorithm that explains the routing now; a source of 0
    // reads them as custom.
    const int source = oldPicked >= 1 && oldPicked <= 11 && matchesAlgorithm (oldPicked, cur)
                           ? oldPicked
                           : bestAlgorithm (oldCurrent, cur);
    // Levels follow their operators. Going from algorithm 1 to 5, a B to A amount of 0.5 becomes
    // B's output level of 0.5. The temporary array lives until the end of this statement, so
    // data() stays valid for the call.
    const auto target = buildAlgorithmState (n, algorithmLevels (cur, source).data());

    flushParameters();
    if (undoManager != nullptr)
        undoManager->beginNamedTransaction ("EZ: ALG " + juce::String (n));
    writeState (cur, target, true);
    // Pushes the new values into the tree while the named step is still open; left pending, they
    // could land in a later one.
    flushParameters();
    // Choosing the number already held by both atomics adds no action to the step.
    if (n != oldCurrent || n != oldPicked)
        adoptAlgorithm (oldCurrent, oldPicked, n);
    if (undoManager != nullptr)
        undoManager->beginUnnamedTransaction();
    return true;
}

// One output and at most three sends fit the four slots. The result depends on the role fixed at
// the start of the drag, so begin and end address the same parameters and each opened gesture is
// closed.
int EzController::gestureParameters (juce::RangedAudioParameter* (&out)[4]) const
{
    int count = 0;
    if (gestureRole.heard && levelParams[gestureOp] != nullptr)
        out[count++] = levelParams[gestureOp];
    for (int t = 0; t < 4; ++t)
        if ((gestureRole.sendMask & (1 << t)) != 0 && amountParams[gestureOp][t] != nullptr)
            out[count++] = amountParams[gestureOp][t];
    return count;
}

bool EzController::beginLevelGesture (int op)
{
    if (op < 0 || op > 3 || busy || gestureOp >= 0)
        return false;

    gestureStart = readState();
    gestureAlgorithm = matchAlgorithm (gestureStart);
    gestureRole = opRole (gestureAlgorithm, gestureStart, op);
    // Only a custom routing can get here, with an operator that is neither heard nor sending.
    // Leaving now opens no transaction and no gesture.
    if (! gestureRole.heard && gestureRole.sendMask == 0)
        return false;

    flushParameters();
    if (undoManager != nullptr)
        undoManager->beginNamedTransaction ("EZ: LEVEL " + operatorLetter (op));

    // Must be set before gestureParameters, which uses it as an index.
    gestureOp = op;
    juce::RangedAudioParameter* params[4] {};
    const int count = gestureParameters (params);
    for (int k = 0; k < count; ++k)
        params[k]->beginChangeGesture();
    return true;
}

void EzController::setLevel (float level)
{
    if (gestureOp < 0 || busy)
        return;
    // The comparison uses the live values, so only parameters that still differ are written. Their
    // gestures are already open, hence the false. If a custom level starts at 0.8, moving to 0.4
    // and then 0.2 scales by 0.5 and then 0.25 of the start.
    const ScopedFlag writing (busy);
    // Always from the routing at the start of the drag, so a custom routing is rescaled
    // from its starting values and repeated moves never compound.
    writeState (readState(), withOpLevel (gestureAlgorithm, gestureStart, gestureOp, level), false);
}

void EzController::endLevelGesture()
{
    if (gestureOp < 0)
        return;
    const ScopedFlag writing (busy);

    juce::RangedAudioParameter* params[4] {};
    const int count = gestureParameters (params);
    for (int k = 0; k < count; ++k)
        params[k]->endChangeGesture();

    flushParameters();

    // A drag that changed the routing adopts the algorithm it was matched against, in the
    // same step.
    const int c = current->load(), p = picked->load();
    // A custom routing leaves both numbers alone, and so does a drag that ends where it began.
    if (gestureAlgorithm >= 1 && gestureAlgorithm <= 11 && (gestureAlgorithm != p || gestureAlgorithm != c)
        && routingChanged (readState(), gestureStart))
        adoptAlgorithm (c, p, gestureAlgorithm);

    if (undoManager != nullptr)
        undoManager->beginUnnamedTransaction();
    // Cleared last, because gestureParameters needs it above and it keeps a new edit from starting
    // before this step is closed.
    gestureOp = -1;
}

// A whole drag in one call, for a single change. Once begin succeeds, end must follow, or later
// edits would be refused.
bool EzController::setLevelOnce (int op, float level)
{
    if (! beginLevelGesture (op))
        return false;
    setLevel (level);
    endLevelGesture();
    return true;
}
} // namespace varn::ez
