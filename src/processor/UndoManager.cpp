#include "processor/UndoManager.h"
#include "params/ParameterHelp.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace
{
    const juce::Identifier valueProperty ("value");
    const juce::Identifier idProperty ("id");

    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    // A transaction is pending after beginNewTransaction until its first action.
    bool transactionPending (const juce::UndoManager& um)
    {
        return um.getNumActionsInCurrentTransaction() == 0;
    }

    // Takes the place of a host value that the tree's own flush is recording: performed just
    // before the recorded change is added, it absorbs that change (the next action offered
    // to it) and stays behind as an action that does nothing. Sinks merge with each other.
    class ForeignValueSink : public juce::UndoableAction
    {
    public:
        explicit ForeignValueSink (bool armedToAbsorb) : armed (armedToAbsorb) {}

        bool perform() override { return true; }
        bool undo() override { return true; }

        juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
        {
            if (auto* sink = dynamic_cast<ForeignValueSink*> (next))
                return new ForeignValueSink (sink->armed);
            if (! armed)
                return nullptr;
            armed = false;
            return new ForeignValueSink (false);
        }

    private:
        bool armed;
    };
} // namespace

//==============================================================================
namespace palix
{
// What the undo manager and its steps that keep data share. Outlives the manager: the framework
// destroys the steps after the manager's own members are gone.
class HistoryData
{
public:
    // An undo or redo in progress: plain, after a side was refused (the step's other actions stay
    // as they are), or putting back what a refused step's other actions moved.
    enum class Round
    {
        plain,
        refused,
        reinstating
    };

    juce::UndoManager* manager = nullptr; // null once the manager is gone
    std::vector<HeldDataStep*> steps;     // in the order they were made
    juce::uint64 budget = kHistoryDataBudget;
    HeldDataStep* lastToDrop = nullptr;   // a drop from the oldest end ends when this step goes
    bool performing = false;              // inside the manager's perform of a new step
    // Above 0 while the steps the framework puts aside may still come back (a host value's step
    // that the next boundary removes again, and that removal itself).
    int keepingPutAside = 0;
    Round round = Round::plain;
    const char* refusedWhat = "SOUND";

    static bool isDone (const HeldDataStep& s) noexcept { return s.side == HeldDataStep::Side::after && ! s.released; }
    static bool holds (const HeldDataStep& s) noexcept { return s.side != HeldDataStep::Side::none && ! s.released; }

    // The bytes of the step's blocks not yet in `seen`, which takes them.
    static juce::uint64 addBlocks (const HeldDataStep& s, std::set<const void*>& seen)
    {
        std::vector<HeldDataStep::Block> blocks;
        s.collectBlocks (blocks);
        juce::uint64 added = 0;
        for (const auto& b : blocks)
            if (b.identity != nullptr && b.bytes > 0 && seen.insert (b.identity).second)
                added += b.bytes;
        return added;
    }

    // The samples the operators play: the live sound's, not the history's.
    static std::set<const void*> liveSamples (const PALIXAudioProcessor& p)
    {
        std::set<const void*> live;
        for (int op = 0; op < 4; ++op)
            if (const auto sample = p.getOperatorSample (op))
                live.insert (sample.get());
        return live;
    }

    juce::uint64 heldBytes (const PALIXAudioProcessor& p) const
    {
        auto seen = liveSamples (p);
        juce::uint64 total = 0;
        for (const auto* s : steps)
            if (holds (*s))
                total += addBlocks (*s, seen);
        return total;
    }

    void release (HeldDataStep& s)
    {
        if (s.units < 0)
            s.units = s.sizeInUnits(); // fixed before the data goes
        s.released = true;
        s.releaseData();
    }

    // After an edit: the steps undone before it were put aside by the framework, out of reach.
    void releaseUndone()
    {
        for (auto* s : steps)
            if (s->side == HeldDataStep::Side::before && ! s->released)
                release (*s);
    }

    // The framework is putting undone steps aside because a step entered the history, whichever
    // way it came (the parameter tree records through the framework's own perform): every undone
    // step is out of reach now, those already aside included.
    void puttingAside()
    {
        if (keepingPutAside == 0)
            releaseUndone();
    }

    // After a clear: whatever is left was put aside.
    void releaseAll()
    {
        for (auto* s : steps)
            if (holds (*s))
                release (*s);
    }

    void keepFrameworkLimits()
    {
        if (manager != nullptr)
            manager->setMaxNumberOfStoredUnits (kHistoryUnits, kHistoryMinSteps);
    }
};

//==============================================================================
HeldDataStep::HeldDataStep (PALIXAudioProcessor& p, const char* what)
    : processor (&p), history (p.undoManager.history), refusedWhat (what)
{
    history->steps.push_back (this);
}

HeldDataStep::~HeldDataStep()
{
    auto& steps = history->steps;
    steps.erase (std::remove (steps.begin(), steps.end(), this), steps.end());
    // The newest step a drop had to take: the framework's own limits hold for the rest of it.
    if (history->lastToDrop == this)
    {
        history->lastToDrop = nullptr;
        history->keepFrameworkLimits();
    }
}

int HeldDataStep::getSizeInUnits()
{
    if (units < 0)
        units = sizeInUnits();
    // An undone step is asked its size only as the framework moves it aside for a new step (or
    // back again, which the manager announces).
    if (side == Side::before && ! released)
        history->puttingAside();
    return units;
}

bool HeldDataStep::perform() { return move (true); }
bool HeldDataStep::undo() { return move (false); }

bool HeldDataStep::move (bool forward)
{
    const auto target = forward ? Side::after : Side::before;
    const bool inUndoRedo = processor->undoManager.isPerformingUndoRedo();
    if (inUndoRedo)
    {
        // Another action of this step was refused: the rest stay as they are.
        if (history->round == HistoryData::Round::refused)
            return true;
        // Putting a refused step back: only what moved moves back.
        if (history->round == HistoryData::Round::reinstating && side == target)
            return true;
    }

    if (released || ! apply (forward))
    {
        // A first perform that changed nothing makes no step.
        if (! inUndoRedo)
            return false;
        if (history->round == HistoryData::Round::plain)
        {
            history->round = HistoryData::Round::refused;
            history->refusedWhat = refusedWhat;
        }
        // True all the same: a false would make the framework drop the whole history.
        return true;
    }

    // A new step, now in place: the history makes room for what it keeps before it takes it.
    if (forward && side == Side::none && ! inUndoRedo && history->performing)
        processor->undoManager.makeRoomFor (*this);
    side = target;
    return true;
}

//==============================================================================
FxEditScope::FxEditScope (PALIXAudioProcessor& p) : processor (&p)
{
    if (! onMessageThread())
        return;
    beginFxEdit (p);
    open = true;
}

FxEditScope::~FxEditScope()
{
    close();
}

void FxEditScope::close()
{
    if (! open)
        return;
    open = false;
    endFxEdit (*processor);
}

void beginFxEdit (PALIXAudioProcessor& p)
{
    if (p.fxEditDepth++ == 0)
        p.fxEditSeq.fetch_add (1);
}

void endFxEdit (PALIXAudioProcessor& p)
{
    if (p.fxEditDepth <= 0)
        return;
    // The outermost close makes the units the slots' new types need, while the edit is
    // still marked as running, so the audio thread finds them when it takes the new layout.
    if (p.fxEditDepth == 1)
        p.prepareFxSlotResources();
    if (--p.fxEditDepth == 0)
        p.fxEditSeq.fetch_add (1);
}

void commitParameterStep (juce::AudioProcessorValueTreeState& tree)
{
    auto* processor = dynamic_cast<PALIXAudioProcessor*> (&tree.processor);
    if (processor != nullptr)
        processor->absorbForeignParameterValues();

    tree.copyState();

    if (processor != nullptr)
    {
        processor->nameParameterUndoStep();
        processor->dropForeignOnlyStep();
        processor->namedEditOpen = false;
    }
    if (tree.undoManager != nullptr)
        tree.undoManager->beginNewTransaction();
}

bool setParameterPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return false;
    const float normalised = parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (plainValue));
    if (normalised != parameter->getValue())
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
    return true;
}

OwnEdit::OwnEdit (PALIXAudioProcessor& p) : processor (p)
{
    processor.absorbForeignParameterValues();
    ++processor.ownEditDepth;
}

OwnEdit::~OwnEdit()
{
    --processor.ownEditDepth;
}
} // namespace palix

//==============================================================================
PALIXAudioProcessor::FxAwareUndoManager::FxAwareUndoManager (PALIXAudioProcessor& p)
    : juce::UndoManager (palix::kHistoryUnits, palix::kHistoryMinSteps),
      processor (p),
      history (std::make_shared<palix::HistoryData>())
{
    history->manager = this;
}

PALIXAudioProcessor::FxAwareUndoManager::~FxAwareUndoManager()
{
    history->manager = nullptr;
    history->lastToDrop = nullptr;
}

bool PALIXAudioProcessor::FxAwareUndoManager::perform (juce::UndoableAction* action)
{
    const bool hostValue = dynamic_cast<ForeignValueSink*> (action) != nullptr;
    if (! hostValue)
        catchUpWithRestores();
    bool done = false;
    {
        const juce::ScopedValueSetter<bool> performing (history->performing, true);
        // A host value's step may be removed at the next boundary, bringing back what it put aside.
        const juce::ScopedValueSetter<int> keeping (history->keepingPutAside, history->keepingPutAside + (hostValue ? 1 : 0));
        done = juce::UndoManager::perform (action);
    }

    if (history->lastToDrop != nullptr)
    {
        history->lastToDrop = nullptr;
        history->keepFrameworkLimits();
    }
    // The steps undone before this edit are put aside, out of every undo's reach. A host value's
    // step is the exception: the next boundary may remove it and bring them back.
    if (done && ! hostValue)
        history->releaseUndone();
    return done;
}

void PALIXAudioProcessor::FxAwareUndoManager::makeRoomFor (palix::HeldDataStep& incoming)
{
    // Called from the new step's first perform, with its change in place: what the operators
    // play now is the live sound's. Kept whatever it holds: the new step and the open transaction
    // it joins (none is open while a new one is pending). The steps undone now are put aside by
    // this edit and do not count.
    juce::Array<const juce::UndoableAction*> open;
    getActionsInCurrentTransaction (open);
    auto seen = palix::HistoryData::liveSamples (processor);
    auto kept = palix::HistoryData::addBlocks (incoming, seen);
    std::vector<palix::HeldDataStep*> older;
    for (auto* s : history->steps)
    {
        if (s == &incoming || ! palix::HistoryData::isDone (*s))
            continue;
        if (open.contains (s))
            kept += palix::HistoryData::addBlocks (*s, seen);
        else
            older.push_back (s);
    }

    // From the newest older step back: the first that does not fit goes, with every step before
    // it (a step in the middle could not go: the steps around it would apply to another sound).
    for (auto it = older.rbegin(); it != older.rend(); ++it)
    {
        auto trial = seen;
        const auto added = palix::HistoryData::addBlocks (**it, trial);
        if (kept + added > history->budget)
        {
            // The framework drops the oldest steps while the units exceed its limit; with the
            // limit at its least that goes on until this step is gone, then its own limits hold.
            history->lastToDrop = *it;
            setMaxNumberOfStoredUnits (1, 1);
            return;
        }
        seen.swap (trial);
        kept += added;
    }
}

bool PALIXAudioProcessor::FxAwareUndoManager::undo() { return step (true); }
bool PALIXAudioProcessor::FxAwareUndoManager::redo() { return step (false); }

bool PALIXAudioProcessor::FxAwareUndoManager::step (bool back)
{
    // No host restore runs meanwhile, and once one has returned nothing from before it applies:
    // an undo that waited here for it finds the history it replaced gone.
    const juce::ScopedLock documentLock (processor.stateLock);
    if (catchUpWithRestores() || ! (back ? canUndo() : canRedo()))
        return false;

    const bool dirty = processor.patchDirty.load();
    history->round = palix::HistoryData::Round::plain;
    if (back)
        juce::UndoManager::undo();
    else
        juce::UndoManager::redo();
    processor.settleParameterTree();
    if (history->round != palix::HistoryData::Round::refused)
        return true;

    // A side was refused and changed nothing: what the step's other actions moved goes back, and
    // the step stays where it was, so the history still says which sound plays.
    history->round = palix::HistoryData::Round::reinstating;
    if (back)
        juce::UndoManager::redo();
    else
        juce::UndoManager::undo();
    processor.settleParameterTree();
    history->round = palix::HistoryData::Round::plain;
    processor.patchDirty.store (dirty);
    refusalNotice = juce::String (back ? "UNDO" : "REDO") + " NOT DONE: ITS " + history->refusedWhat + " WAS REFUSED";
    return false;
}

void PALIXAudioProcessor::FxAwareUndoManager::clearUndoHistory()
{
    juce::UndoManager::clearUndoHistory();
    history->releaseAll();
}

bool PALIXAudioProcessor::FxAwareUndoManager::undoCurrentTransactionOnly()
{
    const juce::ScopedValueSetter<int> keeping (history->keepingPutAside, history->keepingPutAside + 1);
    return juce::UndoManager::undoCurrentTransactionOnly();
}

void PALIXAudioProcessor::FxAwareUndoManager::releaseUndoneSteps()
{
    history->releaseUndone();
}

bool PALIXAudioProcessor::FxAwareUndoManager::catchUpWithRestores()
{
    const auto replaced = replacements.load();
    if (replaced == replacementsCleared || isPerformingUndoRedo())
        return false;
    replacementsCleared = replaced;
    clearUndoHistory();
    return true;
}

juce::uint64 PALIXAudioProcessor::FxAwareUndoManager::getHeldDataBytes() const
{
    return history->heldBytes (processor);
}

void PALIXAudioProcessor::FxAwareUndoManager::setHeldDataBudget (juce::uint64 bytes)
{
    history->budget = bytes;
}

juce::String PALIXAudioProcessor::FxAwareUndoManager::takeRefusalNotice()
{
    return std::exchange (refusalNotice, {});
}

//==============================================================================
void PALIXAudioProcessor::FxAwareUndoManager::beginNamedTransaction (const juce::String& name)
{
    catchUpWithRestores();
    // Values the tree has not flushed yet (a knob moved a moment ago) are the running step's,
    // never the named edit's: a command that replaces the whole sound would otherwise take the
    // move into its own "before" and leave the knob's old value out of reach.
    if (onMessageThread())
    {
        processor.absorbForeignParameterValues();
        processor.parameters.copyState();
    }
    processor.nameParameterUndoStep();
    processor.dropForeignOnlyStep();
    ++processor.undoEpoch;
    processor.namedEditOpen = true;
    beginNewTransaction (name);
}

void PALIXAudioProcessor::FxAwareUndoManager::beginUnnamedTransaction()
{
    processor.nameParameterUndoStep();
    processor.dropForeignOnlyStep();
    ++processor.undoEpoch;
    processor.namedEditOpen = false;
    beginNewTransaction();
}

bool PALIXAudioProcessor::FxAwareUndoManager::performWithName (juce::UndoableAction* action, const juce::String& name)
{
    const bool done = perform (action);
    if (done && ! transactionPending (*this) && getCurrentTransactionName().isEmpty())
        setCurrentTransactionName (name);
    return done;
}

bool PALIXAudioProcessor::FxAwareUndoManager::undoInFxScope()
{
    return stepInFxScope (true);
}

bool PALIXAudioProcessor::FxAwareUndoManager::redoInFxScope()
{
    return stepInFxScope (false);
}

bool PALIXAudioProcessor::FxAwareUndoManager::stepInFxScope (bool back)
{
    if (! onMessageThread())
        return back ? undo() : redo();

    // Taken before the FX scope opens, so the audio thread never waits out a host restore in the
    // FX-edit state.
    const juce::ScopedLock documentLock (processor.stateLock);
    if (catchUpWithRestores())
        return false;

    // The newest edit first, also one the tree has not flushed yet; and a step that only a host
    // value opened goes before the test, which it would otherwise fail (it put the redo list aside).
    processor.takeInNewestEdit();
    if (! (back ? canUndo() : canRedo()))
        return false;
    ++processor.undoEpoch;
    // Waited out before the FX scope opens: a table edit inside the step then finds its
    // buffer free, and the audio thread is not held in the FX-edit state while it sleeps.
    processor.waitForOperatorBuffers();
    palix::FxEditScope scope (processor);
    return back ? undo() : redo();
}

//==============================================================================
int PALIXAudioProcessor::stepUndoHistory (int n)
{
    int steps = 0;
    for (; n < 0 && undoManager.canUndo(); ++n, ++steps)
        if (! undoManager.undoInFxScope())
            break;
    for (; n > 0 && undoManager.canRedo(); --n, ++steps)
        if (! undoManager.redoInFxScope())
            break;
    return steps;
}

void PALIXAudioProcessor::recordParameterEdit (const juce::String& parameterId)
{
    if (! onMessageThread() || undoManager.isPerformingUndoRedo() || editSuppressDepth.load() > 0
        || parameters.getParameter (parameterId) == nullptr)
        return;

    // An edit after a host restore starts the history that restore left.
    undoManager.catchUpWithRestores();

    if (transactionPending (undoManager))
    {
        paramStepIds.clearQuick();
        paramStepIds.add (parameterId);
        paramStepIndex = undoManager.getUndoDescriptions().size() + 1;
        paramStepEpoch = undoEpoch;
        return;
    }

    const auto name = undoManager.getCurrentTransactionName();
    if (name.isNotEmpty() && name != lastParamStepName)
        return; // a named edit keeps its name whatever parameters change within it

    if (! isParameterStepCurrent())
    {
        paramStepIds.clearQuick();
        paramStepIndex = undoManager.getUndoDescriptions().size();
        paramStepEpoch = undoEpoch;
    }
    paramStepIds.addIfNotAlreadyThere (parameterId);
    nameParameterUndoStep();
}

bool PALIXAudioProcessor::isParameterStepCurrent()
{
    if (paramStepIds.isEmpty() || undoEpoch != paramStepEpoch)
        return false;
    const int n = undoManager.getUndoDescriptions().size();
    if (paramStepIndex < n)
        return false;
    paramStepIndex = n; // follows the history down when old steps are dropped from its front
    return true;
}

void PALIXAudioProcessor::nameParameterUndoStep()
{
    if (paramStepIds.isEmpty() || ! onMessageThread() || undoManager.isPerformingUndoRedo()
        || transactionPending (undoManager))
        return;

    const auto name = undoManager.getCurrentTransactionName();
    if (name.isNotEmpty() && name != lastParamStepName)
        return;

    if (! isParameterStepCurrent())
    {
        paramStepIds.clearQuick();
        return;
    }

    auto title = varn::parameterTitle (paramStepIds[0], &parameters);
    if (title.isEmpty())
        return;
    if (paramStepIds.size() > 1)
        title << " +" << (paramStepIds.size() - 1);
    lastParamStepName = title;
    if (title != name)
        undoManager.setCurrentTransactionName (title);
}

void PALIXAudioProcessor::absorbForeignParameterValues()
{
    if (undoWiring.origins != nullptr && onMessageThread())
        undoWiring.origins->absorbPending();
}

void PALIXAudioProcessor::settleParameterTree()
{
    if (undoWiring.origins != nullptr && onMessageThread())
        undoWiring.origins->settleTree();
}

void PALIXAudioProcessor::takeInNewestEdit()
{
    if (! onMessageThread() || undoManager.isPerformingUndoRedo())
        return;
    absorbForeignParameterValues();
    parameters.copyState();
    nameParameterUndoStep();
    dropForeignOnlyStep();
}

//==============================================================================
void PALIXAudioProcessor::UndoStepNamer::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (processor.writingForeignValue || property != valueProperty || ! node.hasProperty (idProperty))
        return;

    const auto id = node.getProperty (idProperty).toString();
    if (processor.undoWiring.origins != nullptr && onMessageThread() && ! processor.undoManager.isPerformingUndoRedo()
        && processor.undoWiring.origins->takePending (id))
    {
        // A host value that the tree's own flush reached before the processor absorbed it:
        // the change being recorded is absorbed by a sink that does nothing, so it neither
        // joins a step nor is reverted by an undo.
        processor.absorbForeignParameterValues();
        const bool opensStep = transactionPending (processor.undoManager);
        const bool hadRedo = processor.undoManager.canRedo();
        processor.undoManager.perform (new ForeignValueSink (true));
        if (opensStep)
        {
            processor.foreignOnlyStep = processor.undoManager.getUndoDescriptions().size();
            processor.foreignStepStashedRedo = hadRedo;
            // Taken out again as soon as the flush is over: a host value is no edit.
            processor.undoWiring.foreignStepDrop->triggerAsyncUpdate();
        }
        return;
    }
    processor.absorbForeignParameterValues();
    processor.recordParameterEdit (id);
}

void PALIXAudioProcessor::dropForeignOnlyStep()
{
    // Never from inside a step that moves, nor from another thread.
    if (foreignOnlyStep < 0 || ! onMessageThread() || undoManager.isPerformingUndoRedo())
        return;
    const int step = std::exchange (foreignOnlyStep, -1);
    const bool stashedRedo = std::exchange (foreignStepStashedRedo, false);
    if (step < 0)
        return;
    if (step != undoManager.getUndoDescriptions().size() || undoManager.getNumActionsInCurrentTransaction() != 1)
    {
        // An edit joined the step, or came after it: what it put aside never comes back.
        if (stashedRedo && ! undoManager.canRedo())
            undoManager.releaseUndoneSteps();
        return;
    }

    // Only the sink is in it, so undoing it changes nothing. When opening it put the redo
    // history aside, that history is brought back with it; otherwise the framework's put-aside
    // list may still hold older steps, and the no-op step is only undone (it stays as a redo
    // step until the next edit replaces it).
    if (stashedRedo)
        undoManager.undoCurrentTransactionOnly();
    else
        undoManager.undo();
}

//==============================================================================
struct PALIXAudioProcessor::EditOriginWatch::Origin : public juce::AudioProcessorParameter::Listener,
                                                      public juce::AudioProcessorValueTreeState::Listener
{
    Origin (PALIXAudioProcessor& p, juce::RangedAudioParameter& param)
        : processor (p), parameter (param), id (param.getParameterID()),
          current (p.parameters.getRawParameterValue (id))
    {
    }

    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int, bool starting) override
    {
        gestures.fetch_add (starting ? 1 : -1);
        // An edit that starts on a value the host set meanwhile starts from that value.
        if (starting && onMessageThread() && pending.exchange (false))
            writeToTree (current->load());
    }

    // Called by the tree after it took the new value.
    void parameterChanged (const juce::String&, float newValue) override
    {
        if (gestures.load() > 0)
            return;

        if (! onMessageThread())
        {
            pending.store (true);
            processor.foreignValuesPending.store (true);
            return;
        }

        // The tree notifying back while this very write is under way: writing again would
        // only repeat it (and, for a value that never equals itself, never end).
        if (processor.writingForeignValue || processor.ownEditDepth > 0 || processor.namedEditOpen
            || processor.undoManager.isPerformingUndoRedo())
            return;

        pending.store (false);
        writeToTree (newValue);
    }

    void writeToTree (float value)
    {
        if (! std::isfinite (value) || ! treeNode().isValid())
            return;
        const juce::ScopedValueSetter<bool> writing (processor.writingForeignValue, true);
        node.setProperty (valueProperty, value, nullptr);
    }

    // The value the parameter holds, where its node holds another.
    void settle()
    {
        const float held = current->load();
        if (treeNode().isValid() && (float) node.getProperty (valueProperty) != held)
            writeToTree (held);
    }

    const juce::ValueTree& treeNode()
    {
        // Looked up again only when the tree's state was replaced.
        if (node.getParent() != processor.parameters.state || node.getProperty (idProperty).toString() != id)
            node = processor.parameters.state.getChildWithProperty (idProperty, id);
        return node;
    }

    PALIXAudioProcessor& processor;
    juce::RangedAudioParameter& parameter;
    const juce::String id;
    std::atomic<float>* current;
    juce::ValueTree node; // message thread
    std::atomic<int> gestures { 0 };
    std::atomic<bool> pending { false };
};

PALIXAudioProcessor::EditOriginWatch::EditOriginWatch (PALIXAudioProcessor& p) : processor (p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (ranged == nullptr || p.parameters.getRawParameterValue (ranged->getParameterID()) == nullptr)
            continue;
        auto origin = std::make_unique<Origin> (p, *ranged);
        ranged->addListener (origin.get());
        p.parameters.addParameterListener (origin->id, origin.get());
        origins.push_back (std::move (origin));
    }
}

PALIXAudioProcessor::EditOriginWatch::~EditOriginWatch()
{
    for (auto& origin : origins)
    {
        processor.parameters.removeParameterListener (origin->id, origin.get());
        origin->parameter.removeListener (origin.get());
    }
}

void PALIXAudioProcessor::EditOriginWatch::absorbPending()
{
    if (! processor.foreignValuesPending.exchange (false))
        return;
    for (auto& origin : origins)
        if (origin->pending.exchange (false) && origin->gestures.load() == 0)
            origin->writeToTree (origin->current->load());
}

void PALIXAudioProcessor::EditOriginWatch::settleTree()
{
    for (auto& origin : origins)
        origin->settle();
}

bool PALIXAudioProcessor::EditOriginWatch::takePending (const juce::String& parameterId)
{
    if (! processor.foreignValuesPending.load())
        return false;
    for (auto& origin : origins)
        if (origin->id == parameterId)
            return origin->pending.exchange (false);
    return false;
}

//==============================================================================
namespace
{
// Takes a step that only a host value opened out of the history once the flush that made it is over.
class ForeignStepDrop : public juce::AsyncUpdater
{
public:
    explicit ForeignStepDrop (PALIXAudioProcessor& p) : processor (p) {}
    ~ForeignStepDrop() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { processor.dropForeignOnlyStep(); }

private:
    PALIXAudioProcessor& processor;
};
} // namespace

PALIXAudioProcessor::UndoWiring::UndoWiring (PALIXAudioProcessor& p)
    : processor (p),
      namer (std::make_unique<UndoStepNamer> (p)),
      origins (std::make_unique<EditOriginWatch> (p)),
      foreignStepDrop (std::make_unique<ForeignStepDrop> (p))
{
    p.parameters.state.addListener (namer.get());
}

PALIXAudioProcessor::UndoWiring::~UndoWiring()
{
    foreignStepDrop.reset();
    processor.parameters.state.removeListener (namer.get());
    origins.reset();
}
