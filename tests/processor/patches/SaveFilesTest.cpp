// Which file a later SAVE writes: a file a host document names becomes the patch file only when it
// is a listed patch of the patches folder; a refused snapshot (A/B, undo and redo) leaves the sound,
// its name, file and unsaved-changes mark, the slots and the history as they were; the chunk test and the
// restore take the same chunks; and every name meets its file through one stem.
#include "processor/PatchActions.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"

#include "PatchProcessorFixture.h"

#include <functional>
#include <memory>

namespace
{
using varn::test::plainValue;
using varn::test::setSound;
const juce::String soundId = varn::test::soundId();

juce::MemoryBlock hostState (PALIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock patchDocument (PALIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.writeState (block, false);
    return block;
}

// What the user sees of the sound: the sound itself, its name, file and mark, the A/B slots and
// the undo history.
struct Seen
{
    juce::MemoryBlock sound;
    juce::String name, file;
    bool dirty;
    int active;
    bool filledA, filledB;
    juce::StringArray steps;

    bool operator== (const Seen& o) const
    {
        return sound == o.sound && name == o.name && file == o.file && dirty == o.dirty && active == o.active
               && filledA == o.filledA && filledB == o.filledB && steps == o.steps;
    }
};

Seen seen (PALIXAudioProcessor& p)
{
    const auto slots = p.getAbSlots();
    return { patchDocument (p), p.getPatchName(), p.getPatchFile().getFullPathName(), p.patchDirty.load(),
             slots.active, slots.entries[0].filled, slots.entries[1].filled, p.undoManager.getUndoDescriptions() };
}

void PrintTo (const Seen& s, std::ostream* os)
{
    *os << "{name '" << s.name << "', file '" << s.file << "', dirty " << s.dirty << ", active " << s.active
        << ", filled " << s.filledA << s.filledB << ", steps '" << s.steps.joinIntoString (" | ") << "', "
        << s.sound.getSize() << " bytes}";
}

// A chunk the chunk test passes and the restore refuses only when the two disagree: a root of this
// system's in another case.
juce::MemoryBlock lowerCaseRootChunk()
{
    juce::XmlElement root ("palixstate");
    root.setAttribute ("schema", 1);
    juce::MemoryBlock mb;
    palix::writeStateChunk (root, mb);
    return mb;
}

class SaveFiles : public varn::test::PatchProcessorFixture
{
protected:
    // A host project whose inactive B slot holds sound `b` (or the given blob) named `name`
    // with `abFile`; the live sound is `a`, named "Mine", without a file.
    static juce::MemoryBlock projectWithSlot (float a, float b, const juce::String& name, const juce::String& abFile,
                                              const juce::MemoryBlock* blob = nullptr)
    {
        PALIXAudioProcessor source;
        setSound (source, b);
        const auto slot = blob != nullptr ? *blob : patchDocument (source);
        setSound (source, a);
        source.setPatchNameAndFile ("Mine", {});
        const auto host = hostState (source);
        auto xml = palix::readStateChunk (host.getData(), host.getSize()).xml;
        xml->setAttribute ("abBlob", slot.toBase64Encoding());
        xml->setAttribute ("abName", name);
        xml->setAttribute ("abFile", abFile);
        xml->setAttribute ("abDirty", false);
        juce::MemoryBlock chunk;
        palix::writeStateChunk (*xml, chunk);
        return chunk;
    }

    void restoreHost (const juce::MemoryBlock& chunk)
    {
        proc->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    juce::String slotFile() { return proc->getAbSlots().entries[1].snapshot.file; }
};

//==============================================================================
TEST_F (SaveFiles, AHostSlotTakesOnlyAListedPatchAsItsFile)
{
    const auto listed = writeBytes (patches.getChildFile ("Bass/Deep.varn"), "{}");
    writeBytes (patches.getChildFile ("notes.txt"), "mine");
    writeBytes (patches.getChildFile (".Hidden.varn"), "{}");
    writeBytes (patches.getChildFile (".cache/In.varn"), "{}");
    const auto outside = writeBytes (temp.getChildFile ("victim.varn"), "mine");
    const auto link = patches.getChildFile ("Linked");
    ASSERT_TRUE (temp.createSymbolicLink (link, true));

    struct Case
    {
        const char* what;
        juce::String abFile;
        juce::String expected;
    };
    const Case cases[] = {
        { "a listed patch of the folder", listed.getFullPathName(), listed.getFullPathName() },
        { "an absolute path elsewhere", outside.getFullPathName(), {} },
        { "a path from the home folder", "~/victim.txt", {} },
        { "a path leaving the folder", patches.getFullPathName() + "/../victim.varn", {} },
        { "a folder's link to elsewhere", link.getChildFile ("victim.varn").getFullPathName(), {} },
        { "a file that is no patch", patches.getChildFile ("notes.txt").getFullPathName(), {} },
        { "a hidden file", patches.getChildFile (".Hidden.varn").getFullPathName(), {} },
        { "a file in a hidden folder", patches.getChildFile (".cache/In.varn").getFullPathName(), {} },
        { "a missing file", patches.getChildFile ("Gone.varn").getFullPathName(), {} },
        { "a relative path", "Bass/Deep.varn", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restoreHost (projectWithSlot (0.25f, 0.75f, "Victim", c.abFile));
        const auto slots = proc->getAbSlots();
        ASSERT_TRUE (slots.entries[1].filled);
        EXPECT_EQ (slots.entries[1].snapshot.name, "Victim");   // the slot keeps its sound and name
        EXPECT_EQ (slotFile(), c.expected);
    }
}

TEST_F (SaveFiles, ASwitchToAHostSlotNeverMakesSaveWriteOutsideTheFolder)
{
    const auto victim = writeBytes (temp.getChildFile ("victim.txt"), "keep me");
    restoreHost (projectWithSlot (0.25f, 0.75f, "victim", victim.getFullPathName()));

    ASSERT_TRUE (proc->switchAbSlot (1));
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), 0.75f);
    EXPECT_EQ (proc->getPatchName(), "victim");
    EXPECT_EQ (proc->getPatchFile(), juce::File());
    EXPECT_FALSE (proc->isChosenPatchFile (victim));

    // SAVE's file for the sound: the patches folder's file of its name.
    const auto target = palix::patchSaveTarget (proc->getPatchFile(), proc->getPatchName());
    ASSERT_TRUE (proc->savePatch (proc->getPatchName(), "User", {}, "User", target));
    EXPECT_EQ (proc->getPatchFile(), patches.getChildFile ("victim.varn"));
    EXPECT_TRUE (readBytes (victim) == "keep me");

    // A file the user opened stays this instance's own, also outside the folder and after a
    // round through the other slot; one a document only named does not.
    const auto opened = temp.getChildFile ("Elsewhere.varn");
    ASSERT_TRUE (proc->savePatch ("Elsewhere", "User", {}, "User", opened));
    EXPECT_TRUE (proc->isChosenPatchFile (opened));
    ASSERT_TRUE (proc->switchAbSlot (0));
    ASSERT_TRUE (proc->switchAbSlot (1));
    EXPECT_EQ (proc->getPatchFile(), opened);
    EXPECT_TRUE (proc->isChosenPatchFile (patches.getChildFile ("victim.varn")));
    EXPECT_FALSE (proc->isChosenPatchFile (temp.getChildFile ("Other.varn")));
}

//==============================================================================
TEST_F (SaveFiles, TheChunkTestKeepsExactlyWhatTheRestoreTakes)
{
    PALIXAudioProcessor source;
    juce::MemoryBlock valid;
    source.writeState (valid, false);

    struct Case
    {
        const char* root;
        bool own;
    };
    for (const auto& c : { Case { "PALIXState", true }, Case { "PALIX", true }, Case { "palixstate", false },
                           Case { "PalixState", false }, Case { "palix", false }, Case { "Other", false } })
    {
        SCOPED_TRACE (c.root);
        juce::XmlElement root (c.root);
        juce::MemoryBlock chunk;
        palix::writeStateChunk (root, chunk);
        const bool kept = PALIXAudioProcessor::isOwnStateChunk (chunk.getData(), (int) chunk.getSize());
        PALIXAudioProcessor p;
        EXPECT_EQ (kept, c.own);
        EXPECT_EQ (p.restoreState (chunk.getData(), (int) chunk.getSize(), true), kept);
        EXPECT_EQ (p.getLastStateRejection().isEmpty(), kept) << p.getLastStateRejection();
    }

    // A host slot whose blob has a root in another case is not kept: switching to it is a switch
    // to an empty slot, which keeps the sound with its name and file.
    const auto blob = lowerCaseRootChunk();
    const auto deep = writeBytes (patches.getChildFile ("Deep.varn"), "{}");
    restoreHost (projectWithSlot (0.25f, 0.75f, "Deep", deep.getFullPathName(), &blob));
    EXPECT_FALSE (proc->isAbSlotUsed (1));
    ASSERT_TRUE (proc->switchAbSlot (1));
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), 0.25f);
    EXPECT_EQ (proc->getPatchName(), "Mine");
    EXPECT_EQ (proc->getPatchFile(), juce::File());
}

TEST_F (SaveFiles, ARefusedSlotOrStepChangesNothingTheUserSees)
{
    const auto bad = lowerCaseRootChunk();
    const auto own = patches.getChildFile ("Mine.varn");
    const auto other = patches.getChildFile ("Other.varn");

    // A: the live sound, with a file and unsaved changes; B: a slot whose sound the restore refuses.
    const auto arrange = [&]
    {
        proc->undoManager.clearUndoHistory();
        setSound (*proc, 0.25f);
        ASSERT_TRUE (proc->savePatch ("Mine", "User", {}, "User", own));
        proc->patchDirty.store (true);
        palix::AbSlots slots;
        slots.entries[1] = { true, { bad, "Other", other.getFullPathName(), false } };
        ASSERT_TRUE (proc->restoreAbSlots (slots, nullptr));
    };

    struct Case
    {
        const char* what;
        std::function<bool()> run;
    };
    const Case cases[] = {
        { "the switch", [&] { return proc->switchAbSlot (1); } },
        { "the copy into the live sound", [&] { return proc->copyAbSlot (1, 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        arrange();
        const auto before = seen (*proc);
        EXPECT_FALSE (c.run());
        EXPECT_EQ (seen (*proc), before);
        EXPECT_EQ (proc->getLastStateRejection(), "state rejected: unknown root element");

        // The next edit opens a step of its own, not one under the refused command's name.
        proc->loadInitPreset();
        EXPECT_EQ (proc->undoManager.getUndoDescription(), "Init preset");
    }

    // Undo of whole-sound steps whose other side is refused (a load, then a switch): the switch
    // stays where it was, and the sound, name, file, mark, slots and history with it.
    arrange();
    const palix::PatchSnapshot refused { bad, "Other", other.getFullPathName(), false };
    proc->undoManager.beginNamedTransaction ("Load preset");
    proc->undoManager.perform (new varn::PatchStateAction (*proc, refused, proc->capturePatchSnapshot()));
    auto slotsAfter = proc->getAbSlots();
    slotsAfter.active = 1;
    proc->undoManager.beginNamedTransaction ("A/B: B");
    proc->undoManager.perform (new varn::AbAction (*proc, proc->getAbSlots(), refused, true, slotsAfter,
                                                   proc->capturePatchSnapshot()));
    proc->undoManager.beginUnnamedTransaction();
    ASSERT_TRUE (proc->restoreAbSlots (slotsAfter, nullptr));
    const auto expected = seen (*proc);
    ASSERT_EQ (expected.active, 1);

    ASSERT_EQ (proc->undoManager.getUndoDescription(), "A/B: B");
    EXPECT_EQ (proc->stepUndoHistory (-2), 0);
    EXPECT_EQ (seen (*proc), expected);
    EXPECT_EQ (proc->getLastStateRejection(), "state rejected: unknown root element");
}

//==============================================================================
TEST_F (SaveFiles, ACopyNameNeverMeetsAnotherPresetsFile)
{
    PALIXAudioProcessor other;
    ASSERT_TRUE (other.savePatch ("Bass", "User", {}, "User", patches.getChildFile ("Bass.varn")));
    ASSERT_TRUE (other.savePatch ("Bass 2", "User", {}, "User", patches.getChildFile ("Bass 2.varn")));
    const auto neighbour = readBytes (patches.getChildFile ("Bass 2.varn"));

    struct Case
    {
        const char* typed;
        const char* copy;
        const char* file;
    };
    for (const auto& c : { Case { ".Bass", ".Bass 3", "Bass 3.varn" }, Case { "..Bass", "..Bass 3", "Bass 3.varn" },
                           Case { ". Bass", ". Bass 3", "Bass 3.varn" }, Case { "Bass", "Bass 3", "Bass 3.varn" } })
    {
        SCOPED_TRACE (c.typed);
        // The name's own file is the other preset's, as the question says.
        EXPECT_EQ (palix::patchFileIn ({}, c.typed), patches.getChildFile ("Bass.varn"));
        const auto copy = palix::uniquePatchNameIn (c.typed, {});
        EXPECT_EQ (copy, c.copy);
        const auto file = palix::patchFileIn ({}, copy);
        EXPECT_EQ (file, patches.getChildFile (c.file));
        ASSERT_FALSE (file.exists());
        ASSERT_TRUE (proc->savePatch (copy, "User", {}, "User", file));
        EXPECT_TRUE (palix::isListedPatchFile (file));
        EXPECT_TRUE (palix::findAllPatchFiles (patches).contains (file));
        EXPECT_EQ (readBytes (patches.getChildFile ("Bass 2.varn")), neighbour);
        file.deleteFile();
    }

    // No name makes a file the listing leaves out.
    for (const auto* name : { ".Hidden", "...", " .x", "./.y" })
    {
        const auto file = palix::patchFileFor (name);
        EXPECT_FALSE (file.getFileName().startsWithChar ('.')) << name;
        EXPECT_TRUE (file.isAChildOf (patches)) << name;
    }
}
} // namespace
