#include "processor/PluginProcessor.h"
#include "state/StateChunk.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace
{
palix::arp::Pattern patternOf (const char* text)
{
    return palix::arp::Pattern::fromText (text);
}

juce::MemoryBlock save (PALIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.writeState (block, true);
    return block;
}

void restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    p.restoreState (chunk.getData(), (int) chunk.getSize(), false);
}

float plain (PALIXAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}
} // namespace

TEST (ArpPatternModel, SetterStoresNameRulesAndReachesTheAudioCopy)
{
    PALIXAudioProcessor p;
    const auto pattern = patternOf ("0 2 . 1");

    p.setArpPattern (pattern, "   a name that is longer than twenty-four   ");
    EXPECT_TRUE (palix::arp::patternEquals (p.getArpPattern(), pattern));
    EXPECT_EQ (p.getArpPatternName(), juce::String ("a name that is longer th"));
    EXPECT_TRUE (p.patchDirty.load());

    palix::arp::Pattern audio;
    ASSERT_TRUE (p.arpPatternAudio.read (audio));
    EXPECT_EQ (audio.stepCount, 4);
    EXPECT_EQ (audio.noteCount, 3);
    EXPECT_TRUE (palix::arp::patternEquals (audio, pattern));

    // No steps: the name is dropped whatever is passed.
    p.setArpPattern ({}, "KEPT?");
    EXPECT_EQ (p.getArpPattern().stepCount, 0);
    EXPECT_TRUE (p.getArpPatternName().isEmpty());
    ASSERT_TRUE (p.arpPatternAudio.read (audio));
    EXPECT_EQ (audio.stepCount, 0);
}

TEST (ArpPatternModel, UndoStepTakesTheCallersNameAndRestores)
{
    PALIXAudioProcessor p;
    int notified = 0;
    p.onArpPatternChanged = [&] { ++notified; };

    const auto first = patternOf ("0 1 2");
    ASSERT_TRUE (p.setArpPatternWithUndo (first, "UP", "ARP: LEARN", false));
    EXPECT_EQ (p.undoManager.getUndoDescription(), juce::String ("ARP: LEARN"));
    EXPECT_EQ (notified, 1);

    // The same pattern and name again makes no step.
    EXPECT_FALSE (p.setArpPatternWithUndo (first, "UP", "ARP: AGAIN", false));

    const auto second = patternOf ("2 . 0");
    ASSERT_TRUE (p.setArpPatternWithUndo (second, "DOWN", "ARP: EDIT", false));
    EXPECT_EQ (p.undoManager.getUndoDescription(), juce::String ("ARP: EDIT"));

    ASSERT_TRUE (p.undoManager.undoInFxScope());
    EXPECT_TRUE (palix::arp::patternEquals (p.getArpPattern(), first));
    EXPECT_EQ (p.getArpPatternName(), juce::String ("UP"));
    palix::arp::Pattern audio;
    ASSERT_TRUE (p.arpPatternAudio.read (audio));
    EXPECT_TRUE (palix::arp::patternEquals (audio, first));

    ASSERT_TRUE (p.undoManager.redoInFxScope());
    EXPECT_TRUE (palix::arp::patternEquals (p.getArpPattern(), second));
    EXPECT_EQ (p.getArpPatternName(), juce::String ("DOWN"));
    EXPECT_EQ (notified, 4);
}

TEST (ArpPatternModel, SelectingAnUnchangedPatternStillTurnsTheUserModeOn)
{
    PALIXAudioProcessor p;
    const auto pattern = patternOf ("0 1");
    p.setArpPattern (pattern, "X");
    const float modeBefore = plain (p, "arp.mode");
    const float onBefore = plain (p, "arp.on");
    ASSERT_NE (modeBefore, 18.0f);

    ASSERT_TRUE (p.setArpPatternWithUndo (pattern, "X", "ARP: USE", true));
    EXPECT_FLOAT_EQ (plain (p, "arp.mode"), 18.0f);
    EXPECT_FLOAT_EQ (plain (p, "arp.on"), 1.0f);

    // One undo takes the parameters back with the pattern step.
    ASSERT_TRUE (p.undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (plain (p, "arp.mode"), modeBefore);
    EXPECT_FLOAT_EQ (plain (p, "arp.on"), onBefore);
    ASSERT_TRUE (p.undoManager.redoInFxScope());

    // Already selected and unchanged: nothing to do.
    EXPECT_FALSE (p.setArpPatternWithUndo (pattern, "X", "ARP: USE", true));
}

TEST (ArpPatternModel, SaveRestoreSaveIsByteIdentical)
{
    PALIXAudioProcessor a;
    a.setArpPattern (patternOf ("3 . 0 1 . 2"), "Stairs");
    const auto first = save (a);

    auto xml = palix::readStateChunk (first.getData(), first.getSize()).xml;
    ASSERT_NE (xml, nullptr);
    const auto* section = xml->getChildByName ("ArpPattern");
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (section->getStringAttribute ("steps"), juce::String ("3 . 0 1 . 2"));
    EXPECT_EQ (section->getStringAttribute ("name"), juce::String ("Stairs"));

    PALIXAudioProcessor b;
    restore (b, first);
    EXPECT_EQ (b.getArpPattern().toText(), juce::String ("3 . 0 1 . 2"));
    EXPECT_EQ (b.getArpPatternName(), juce::String ("Stairs"));
    EXPECT_EQ (save (b), first);
}

TEST (ArpPatternModel, RestoreOfBadOrMissingStepsGivesTheEmptyPattern)
{
    const char* cases[] = { "junk x -5 999", "", "\xc3\xa9\xc3\xa9 .. 1.5" };

    for (const auto* steps : cases)
    {
        PALIXAudioProcessor source;
        source.setArpPattern (patternOf ("0 1"), "N");
        auto xml = palix::readStateChunk (save (source).getData(), save (source).getSize()).xml;
        ASSERT_NE (xml, nullptr);
        xml->getChildByName ("ArpPattern")->setAttribute ("steps", juce::String::fromUTF8 (steps));
        juce::MemoryBlock chunk;
        palix::writeStateChunk (*xml, chunk);

        PALIXAudioProcessor p;
        p.setArpPattern (patternOf ("2 1 0"), "OLD");
        restore (p, chunk);
        EXPECT_EQ (p.getArpPattern().stepCount, 0) << steps;
        EXPECT_TRUE (p.getArpPatternName().isEmpty()) << steps;
    }

    // A document without the section clears an earlier pattern too.
    PALIXAudioProcessor empty, p;
    p.setArpPattern (patternOf ("1 0"), "OLD");
    restore (p, save (empty));
    EXPECT_EQ (p.getArpPattern().stepCount, 0);
}

TEST (ArpPatternModel, UserModeRunsThePatternTheModelSetterPublished)
{
    varn::test::Harness harness;
    auto& p = harness.processor();
    const int played[] = { 67, 60, 64 };
    const auto pattern = palix::arp::Pattern::fromPlayedNotes (played, 3);

    ASSERT_TRUE (p.setArpPatternWithUndo (pattern, "LEARNT", "ARP: LEARN", true));
    harness.render (512, { { 0, juce::MidiMessage::noteOn (1, 60, 0.8f) },
                           { 0, juce::MidiMessage::noteOn (1, 64, 0.8f) },
                           { 0, juce::MidiMessage::noteOn (1, 67, 0.8f) } });
    EXPECT_TRUE (palix::arp::patternEquals (p.noteChain.userPattern(), pattern));
}
