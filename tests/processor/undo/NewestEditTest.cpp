// Where the history meets values that arrive without the editor: host automation from another
// thread around undo and redo, and a knob move the tree has not flushed yet when UNDO comes.
#include "UndoTestSupport.h"
#include "support/MessagePump.h"

#include <thread>

using varn::test::firstDifference;
using varn::test::UndoFixture;
using varn::test::wholeSoundText;

namespace
{
class NewestEdit : public UndoFixture
{
protected:
    // Host automation as a VST3 host sends it: from the audio thread, inside process().
    void setFromAudioThread (const juce::String& id, float normalised)
    {
        std::thread audio ([this, id, normalised] { param (id).setValueNotifyingHost (normalised); });
        audio.join();
    }

    juce::var treeValue (const juce::String& id)
    {
        return proc->parameters.state.getChildWithProperty ("id", id).getProperty ("value");
    }

    // The tree's own timer flushes the values it has not taken yet (within half a second).
    bool waitForTheTreesTimer (const juce::String& id)
    {
        const float wanted = plain (id);
        for (int i = 0; i < 400; ++i)
        {
            varn::test::deliverPendingMessages();
            if ((float) treeValue (id) == wanted)
            {
                varn::test::deliverPendingMessages();
                return true;
            }
            juce::Thread::sleep (5);
        }
        return false;
    }

    // A GLIDE step, undone: REDO has it.
    void glideStepUndone()
    {
        drag ("voice.glide", { 0.7f });
        commit();
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        ASSERT_TRUE (proc->undoManager.canRedo());
        ASSERT_FLOAT_EQ (plain ("voice.glide"), 0.0f);
    }
};

// Host automation is no edit, whichever way the tree takes it in: no step appears, the redo list
// stays, and REDO redoes (also at once after a flush, before the message loop ran again).
TEST_F (NewestEdit, HostAutomationLeavesTheRedoListAndRedoRedoes)
{
    struct Case
    {
        const char* id;
        float first, second; // normalised
    };
    const Case cases[] = { { "master.vol", 0.25f, 0.6f }, { "global.velSens", 0.3f, 0.8f }, { "filter.0.cutoff", 0.2f, 0.9f } };
    for (const bool timer : { true, false })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.id) + (timer ? " (the tree's timer)" : " (a direct flush)"));
            proc->removeListener (&host);
            proc = std::make_unique<PALIXAudioProcessor>();
            proc->addListener (&host);
            glideStepUndone();
            const auto flush = [&]
            {
                if (timer)
                    ASSERT_TRUE (waitForTheTreesTimer (c.id));
                else
                    proc->parameters.copyState();
            };

            setFromAudioThread (c.id, c.first);
            flush();
            varn::test::deliverPendingMessages();
            EXPECT_EQ (steps(), "");
            EXPECT_TRUE (proc->undoManager.canRedo());
            EXPECT_EQ (proc->undoManager.getRedoDescriptions().joinIntoString (" | "), "GLIDE");

            setFromAudioThread (c.id, c.second);
            flush();
            ASSERT_TRUE (proc->undoManager.redoInFxScope());
            EXPECT_NEAR (plain ("voice.glide"), 0.7f, 1.0e-4f);
            EXPECT_FLOAT_EQ (param (c.id).getValue(), c.second);
            EXPECT_EQ (steps(), "GLIDE");
            EXPECT_FALSE (proc->undoManager.canRedo());
        }
}

// A value every 10 ms while the user undoes and redoes: every REDO redoes.
TEST_F (NewestEdit, RedoRedoesWhileTheHostPlays)
{
    std::atomic<bool> playing { true };
    auto& volume = param ("master.vol");
    std::thread audio ([&]
    {
        for (int i = 0; playing.load(); ++i)
        {
            volume.setValueNotifyingHost ((float) (i % 50) / 50.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });
    // The host stops playing however the test ends.
    const juce::ScopeGuard stop { [&] { playing = false; if (audio.joinable()) audio.join(); } };

    drag ("voice.glide", { 0.7f });
    commit();
    int redone = 0;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE (proc->undoManager.undoInFxScope()) << i;
        for (int k = 0; k < 6; ++k)
        {
            varn::test::deliverPendingMessages();
            juce::Thread::sleep (5);
        }
        redone += proc->undoManager.redoInFxScope() ? 1 : 0;
        EXPECT_NEAR (plain ("voice.glide"), 0.7f, 1.0e-4f) << i;
    }
    playing = false;
    audio.join();
    proc->parameters.copyState();
    varn::test::deliverPendingMessages();
    EXPECT_EQ (redone, 20);
    EXPECT_EQ (steps(), "GLIDE");
}

// A knob moved in a whole gesture and not flushed yet is the newest edit: UNDO takes it back, the
// step before stays, and REDO brings the move back; whatever kind of step came before.
TEST_F (NewestEdit, UndoTakesBackAMoveTheTreeHasNotFlushedYet)
{
    struct Row
    {
        const char* what;
        std::function<void (PALIXAudioProcessor&)> stepBefore;
        const char* stepName;
    };
    const Row rows[] = {
        { "a macro rename", [] (PALIXAudioProcessor& p) { p.renameMacroWithUndo (0, "Growl"); }, "Rename M1: GROWL" },
        { "another knob", [this] (PALIXAudioProcessor&) { drag ("voice.glideCurve", { 0.5f }); commit(); }, "GLIDE CURVE" },
        { "Init", [] (PALIXAudioProcessor& p) { p.loadInitPreset(); }, "Init preset" },
        { "A/B to B", [] (PALIXAudioProcessor& p) { p.switchAbSlot (1); }, "A/B: B" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        proc = std::make_unique<PALIXAudioProcessor>();
        row.stepBefore (*proc);
        ASSERT_EQ (steps(), row.stepName);
        const auto soundBefore = wholeSoundText (*proc);
        const float glideBefore = plain ("voice.glide");

        drag ("voice.glide", { 1.2f });
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_FLOAT_EQ (plain ("voice.glide"), glideBefore);
        EXPECT_EQ (steps(), row.stepName);
        EXPECT_TRUE (wholeSoundText (*proc) == soundBefore) << firstDifference (wholeSoundText (*proc), soundBefore);

        ASSERT_TRUE (proc->undoManager.redoInFxScope());
        EXPECT_NEAR (plain ("voice.glide"), 1.2f, 1.0e-4f);
        EXPECT_EQ (steps(), std::string ("GLIDE | ") + row.stepName);
    }
}

} // namespace
