// What follows an accepted restore (the FX units of the restored types, the editor's
// signals) and what an FX edit scope and an undo step do around the model.
#include "../state/StateTestUtil.h"
#include "processor/UndoManager.h"

#include <atomic>
#include <thread>

namespace juce::detail
{
// JUCE's Linux run loop step; the tests have no application loop of their own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

using namespace statetest;

namespace
{
constexpr int delayType = 1;

void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

bool restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk, bool isPatch = false)
{
    return p.restoreState (chunk.getData(), (int) chunk.getSize(), isPatch);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// The model callbacks an editor installs, counted with the thread they ran on.
struct ModelCallbacks
{
    explicit ModelCallbacks (PALIXAudioProcessor& p)
    {
        p.onModRowsChanged = [this] { record(); };
        p.onVoicingChanged = [this] { record(); };
    }

    void record()
    {
        ++calls;
        if (std::this_thread::get_id() != messageThread)
            ++offMessageThread;
    }

    std::thread::id messageThread = std::this_thread::get_id();
    std::atomic<int> calls { 0 }, offMessageThread { 0 };
};

// What an open editor sees of a processor: its model callbacks and the state-load change
// messages, counted from a start with no message pending.
struct EditorWatch
{
    explicit EditorWatch (PALIXAudioProcessor& processor) : p (processor), callbacks (processor)
    {
        p.stateLoadBroadcaster.addChangeListener (&listener);
        dispatchPendingMessages();
        callbacks.calls = 0;
    }

    ~EditorWatch() { p.stateLoadBroadcaster.removeChangeListener (&listener); }

    PALIXAudioProcessor& p;
    ModelCallbacks callbacks;
    ChangeCounter listener;
};

std::unique_ptr<palix::HarmonicTable> simpleTable()
{
    auto t = std::make_unique<palix::HarmonicTable>();
    t->numPartials = 4;
    t->amps[1] = 1.0f;
    return t;
}
} // namespace

//==============================================================================
TEST (RestoreRefresh, RestoredFxTypesHaveTheirUnitsAtOnce)
{
    PALIXAudioProcessor source;
    source.setParameterPlain ("fx.0.type", (float) delayType);
    const auto document = save (source);

    for (const bool isPatch : { false, true })
    {
        SCOPED_TRACE (isPatch ? "patch" : "host");
        PALIXAudioProcessor p;
        ASSERT_EQ (p.fxRack.getSlot (0).units.delay(), nullptr);
        ASSERT_TRUE (restore (p, document, isPatch));
        // No housekeeping tick has run: the restore made the unit itself.
        EXPECT_NE (p.fxRack.getSlot (0).units.delay(), nullptr);
    }
}

TEST (RestoreRefresh, AcceptedRestoresSignalTheEditorRejectedOnesDoNot)
{
    PALIXAudioProcessor source;
    const auto document = save (source);

    PALIXAudioProcessor p;
    EditorWatch watch (p);

    // On the message thread the callbacks run at once; the change message comes later.
    ASSERT_TRUE (restore (p, document));
    EXPECT_EQ (p.stateLoadGeneration.load(), 1u);
    EXPECT_GE (watch.callbacks.calls.load(), 2);
    dispatchPendingMessages();
    EXPECT_EQ (watch.listener.count, 1);

    watch.callbacks.calls = 0;
    EXPECT_FALSE (restore (p, chunkOf (juce::XmlElement ("SomethingElse"))));
    dispatchPendingMessages();
    EXPECT_EQ (p.stateLoadGeneration.load(), 1u);
    EXPECT_EQ (watch.callbacks.calls.load(), 0);
    EXPECT_EQ (watch.listener.count, 1);
}

TEST (RestoreRefresh, RestoreOnAHostThreadPostsTheCallbacksToTheMessageThread)
{
    PALIXAudioProcessor source;
    source.setParameterPlain ("fx.2.type", (float) delayType);
    const auto document = save (source);

    PALIXAudioProcessor p;
    EditorWatch watch (p);

    bool accepted = false;
    std::thread host ([&] { accepted = restore (p, document); });
    host.join();

    ASSERT_TRUE (accepted);
    EXPECT_EQ (p.stateLoadGeneration.load(), 1u);
    EXPECT_NE (p.fxRack.getSlot (2).units.delay(), nullptr);
    EXPECT_EQ (watch.callbacks.calls.load(), 0);

    dispatchPendingMessages();
    EXPECT_GE (watch.callbacks.calls.load(), 2);
    EXPECT_EQ (watch.callbacks.offMessageThread.load(), 0);
    EXPECT_EQ (watch.listener.count, 1);
}

//==============================================================================
TEST (FxEditScopeResources, OnlyTheOutermostCloseMakesTheUnits)
{
    PALIXAudioProcessor p;
    auto* type = p.parameters.getParameter ("fx.3.type");
    ASSERT_NE (type, nullptr);

    {
        palix::FxEditScope outer (p);
        {
            palix::FxEditScope inner (p);
            type->setValueNotifyingHost (type->convertTo0to1 ((float) delayType));
        }
        EXPECT_EQ (p.fxRack.getSlot (3).units.delay(), nullptr);
        EXPECT_EQ (p.fxEditSeq.load() % 2, 1);
    }

    EXPECT_NE (p.fxRack.getSlot (3).units.delay(), nullptr);
    EXPECT_EQ (p.fxEditSeq.load() % 2, 0);
}

// Before an undo or redo the processor waits until every operator can take a table edit,
// even when the step itself touches no table: here one operator has just had two
// publications, so its next buffer rests for the grace period (50 ms at 512 samples).
TEST (UndoWaitsForOperatorBuffers, UndoAndRedoWaitUntilEveryOperatorIsFree)
{
    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    p.offlineClock.store (5000.0);

    p.renameMacroWithUndo (2, "GRIT");
    ASSERT_EQ (p.getMacroName (2), "GRIT");
    const auto table = simpleTable();

    struct Step
    {
        const char* what;
        bool undo;
        int busyOperator;
        juce::String expectedName;
    };
    const Step steps[] = { { "undo", true, 1, "" }, { "redo", false, 3, "GRIT" } };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        p.setOperatorHarmonicTable (s.busyOperator, *table);
        p.setOperatorHarmonicTable (s.busyOperator, *table);
        const double before = p.offlineClock.load();
        ASSERT_EQ (before, 5000.0 + (s.undo ? 0.0 : 50.0));

        EXPECT_TRUE (s.undo ? p.undoManager.undoInFxScope() : p.undoManager.redoInFxScope());
        EXPECT_EQ (p.getMacroName (2), s.expectedName);
        EXPECT_GE (p.offlineClock.load(), before + 50.0);

        // The operator is free again: a third publication does not wait.
        const double after = p.offlineClock.load();
        p.setOperatorHarmonicTable (s.busyOperator, *table);
        EXPECT_EQ (p.offlineClock.load(), after);
    }

    // With nothing left to redo nothing waits.
    p.setOperatorHarmonicTable (2, *table);
    p.setOperatorHarmonicTable (2, *table);
    const double idle = p.offlineClock.load();
    EXPECT_FALSE (p.undoManager.redoInFxScope());
    EXPECT_EQ (p.offlineClock.load(), idle);
}
