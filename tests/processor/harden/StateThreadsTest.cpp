#include "HardenTestKit.h"
#include "support/Sanitizers.h"

#include <atomic>
#include <cstdlib>
#include <thread>

// Hosts save and restore from threads of their own while the message thread edits and loads.
// A save takes one consistent sound under the document lock and changes nothing (no flush, no
// undo step); restores never interleave; the undo history is cleared where its users are.
namespace
{
// Longer under the sanitizer builds, which exist to run this kind of test for a while.
double stressSeconds()
{
    if (const char* s = std::getenv ("VARN_STRESS_SECONDS"))
        return std::atof (s);
#if VARN_SANITIZED_BUILD
    return 10.0;
#else
    return 1.0;
#endif
}

TEST (StateThreads, ASaveOnAnotherThreadRecordsNoUndoAndChangesNothing)
{
    PALIXAudioProcessor p;
    p.parameters.getParameter ("master.vol")->setValueNotifyingHost (0.25f);
    p.parameters.copyState();
    p.undoManager.beginNewTransaction();
    const int steps = p.undoManager.getUndoDescriptions().size();
    const int inTransaction = p.undoManager.getNumActionsInCurrentTransaction();

    // A host value set off the message thread, then a save on another host thread.
    std::thread automation ([&] { p.parameters.getParameter ("master.vol")->setValueNotifyingHost (0.75f); });
    automation.join();
    juce::MemoryBlock saved;
    std::thread saver ([&] { p.getStateInformation (saved); });
    saver.join();

    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), steps);
    EXPECT_EQ (p.undoManager.getNumActionsInCurrentTransaction(), inTransaction);
    auto xml = palix::readStateChunk (saved.getData(), saved.getSize()).xml;
    ASSERT_NE (xml, nullptr);
    bool found = false;
    for (auto* node : xml->getChildByName ("PALIX")->getChildIterator())
        if (node->getStringAttribute ("id") == "master.vol")
        {
            found = true;
            EXPECT_NEAR (node->getDoubleAttribute ("value"),
                         p.parameters.getParameter ("master.vol")->convertFrom0to1 (0.75f), 1.0e-6);
        }
    EXPECT_TRUE (found);
}

TEST (StateThreads, ARestoreOnAHostThreadLeavesTheUndoClearToTheMessageThread)
{
    PALIXAudioProcessor p;
    p.renameMacroWithUndo (0, "Held");
    ASSERT_TRUE (p.undoManager.canUndo());
    const auto state = harden::hostState (p);

    std::thread host ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_TRUE (p.undoManager.canUndo()); // not pulled from under the message thread

    harden::pumpMessages (50);
    EXPECT_FALSE (p.undoManager.canUndo());
}

// Once a host's restore on its own thread has returned, no undo or redo applies a step from before
// it, whether it comes after the restore or waited for it: the project stays as it was restored,
// and the history it replaced is gone by the time the message thread looks again.
TEST (StateThreads, NoStepFromBeforeAHostThreadsRestoreAppliesAfterIt)
{
    PALIXAudioProcessor project;
    project.setMacroName (0, "PROJECT");
    project.setPatchName ("Project");
    const auto state = harden::hostState (project);

    PALIXAudioProcessor p;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        // Steps on both sides: a rename and Init below, a rename undone above.
        p.renameMacroWithUndo (0, "Mine " + juce::String (round));
        p.loadInitPreset();
        p.renameMacroWithUndo (1, "Undone");
        ASSERT_TRUE (p.undoManager.undoInFxScope());

        std::atomic<bool> returned { false };
        std::thread host ([&]
        {
            p.setStateInformation (state.getData(), (int) state.getSize());
            returned.store (true);
        });
        // Undo and redo in turn while the host restores, and four times more once it has returned.
        for (int i = 0, after = 0; after < 4; ++i)
        {
            if (returned.load())
                ++after;
            p.stepUndoHistory (i % 2 == 0 ? -1 : 1);
        }
        host.join();

        EXPECT_EQ (p.getPatchName(), "Project");
        EXPECT_EQ (p.getMacroName (0), "PROJECT");
        EXPECT_EQ (p.getMacroName (1), "");
        EXPECT_FALSE (p.undoManager.canUndo());
        EXPECT_FALSE (p.undoManager.canRedo());
        harden::pumpMessages (2);
        EXPECT_EQ (p.getMacroName (0), "PROJECT");

        // The history the restore left starts with the next edit, which the posted clear keeps.
        p.renameMacroWithUndo (2, "After");
        harden::pumpMessages (2);
        EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    }
}

TEST (StateThreads, SavesRestoresLoadsAndEditsAtOnce)
{
    harden::TempFolder folder;
    PALIXAudioProcessor p;
    p.prepareToPlay (48000.0, 256);

    // Patches for the message thread and states for the restoring thread, made by the plug-in.
    std::vector<juce::File> patches;
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 3; ++i)
    {
        p.setParameterPlain ("master.vol", 0.2f + 0.2f * (float) i);
        p.setParameterPlain ("fx.0.type", (float) (i * 2));
        p.setMacroName (i, "M" + juce::String (i));
        const auto file = folder.file (("P" + std::to_string (i) + ".varn").c_str());
        ASSERT_TRUE (p.savePatch ("P" + juce::String (i), "Test", {}, "User", file));
        patches.push_back (file);
        states.push_back (harden::hostState (p));
    }

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, restores { 0 }, badSaves { 0 };

    std::thread saver ([&]
    {
        while (! stop.load())
        {
            juce::MemoryBlock mb;
            p.getStateInformation (mb);
            if (! PALIXAudioProcessor::isOwnStateChunk (mb.getData(), (int) mb.getSize()))
                ++badSaves;
            ++saves;
            juce::Thread::sleep (2);
        }
    });

    std::thread restorer ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto& s = states[(size_t) i % states.size()];
            p.setStateInformation (s.getData(), (int) s.getSize());
            ++restores;
            juce::Thread::sleep (5);
        }
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    auto* volume = p.parameters.getParameter ("master.vol");
    for (int i = 0; juce::Time::getMillisecondCounterHiRes() < end; ++i)
    {
        p.loadPresetFile (patches[(size_t) i % patches.size()], {});
        volume->beginChangeGesture();
        volume->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        volume->endChangeGesture();
        p.renameMacroWithUndo (3, "Edit " + juce::String (i));
        harden::pumpMessages (1);
    }

    stop.store (true);
    saver.join();
    restorer.join();
    harden::pumpMessages (20);

    EXPECT_GT (saves.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_EQ (badSaves.load(), 0);

    // The processor is whole afterwards: a last restore and save round-trip.
    p.setStateInformation (states[0].getData(), (int) states[0].getSize());
    harden::pumpMessages (20);
    EXPECT_EQ (p.getMacroName (0), "M0");
}
} // namespace
