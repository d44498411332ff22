// The processor's patch commands: save and load of ".varn" files with their undo step and
// refusals, whole-sound snapshots, the A/B compare, Init, and the A/B slots in a host save.
#include "processor/PatchActions.h"
#include "state/PatchFile.h"

#include "PatchProcessorFixture.h"

#include <memory>

namespace
{
using varn::test::plainValue;
using varn::test::setSound;
// This copy is made during static initialisation. The function it calls keeps its string as a
// local static, which is built on first use, so the copy is good whatever order the test files are
// initialised in.
const juce::String soundId = varn::test::soundId();

// The live state a command may change, held as one value, so that "nothing changed" is a single
// comparison. The A/B slots are not part of it; tests that need them read getAbSlots as well.
struct Observed
{
    // In the parameter's own range, not 0 to 1. Exact comparison works because both sides come
    // through plainValue.
    float sound;
    juce::String name, file;
    bool dirty;
    juce::StringArray undoSteps;

    bool operator== (const Observed& o) const
    {
        return sound == o.sound && name == o.name && file == o.file && dirty == o.dirty && undoSteps == o.undoSteps;
    }
};

// The braces fill Observed by position, so a new field has to be added at the same place here, in
// operator== and in PrintTo.
Observed observe (PALIXAudioProcessor& p)
{
    return { plainValue (p, soundId), p.getPatchName(), p.getPatchFile().getFullPathName(), p.patchDirty.load(),
             p.undoManager.getUndoDescriptions() };
}

// GoogleTest finds this through the namespace of Observed, so it has to stay beside the type.
// Without it a failed comparison prints raw bytes.
void PrintTo (const Observed& o, std::ostream* os)
{
    *os << "{sound " << o.sound << ", name '" << o.name << "', file '" << o.file << "', dirty " << o.dirty
        << ", steps '" << o.undoSteps.joinIntoString (" | ") << "'}";
}

class PatchCommandsTest : public varn::test::PatchProcessorFixture
{
protected:
    // The title of the step the next undo would take back; empty when there is none.
    juce::String lastStep() const { return proc->undoManager.getUndoDescription(); }

    // A ".varn" file holding this state chunk.
    juce::File patchWithChunk (const juce::String& fileName, const juce::MemoryBlock& chunk)
    {
        // The JSON around the chunk is well formed, so when such a file is refused the cause is
        // the chunk.
        return writeBytes (patches.getChildFile (fileName),
                           palix::patchFileText ("From file", "", {}, "User", chunk).toStdString());
    }
};

//==============================================================================
TEST_F (PatchCommandsTest, SaveWritesTheNameAsTypedAndLeavesTheSoundClean)
{
    setSound (*proc, 0.25f);
    // Set beforehand so that the cleared flag checked below must come from the save.
    proc->patchDirty.store (true);

    // With an empty target file the save picks the file from the name: "  Pad  " becomes Pad.varn
    // in the patches folder, while the spaces stay in the stored name.
    ASSERT_TRUE (proc->savePatch ("  Pad  ", "Pads", { "warm" }, "User", {}));

    const auto file = patches.getChildFile ("Pad.varn");
    ASSERT_TRUE (file.existsAsFile());

    const auto read = palix::readPatchFile (file, {});
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (read.patchName, "  Pad  ");
    EXPECT_EQ (read.json["author"].toString(), "User");
    EXPECT_EQ ((int) read.json["version"], 2);
    // The state in the file is a patch document: no per-instance part.
    EXPECT_FALSE (read.chunk.isEmpty());

    EXPECT_EQ (proc->getPatchName(), "  Pad  ");
    EXPECT_EQ (proc->getPatchFile(), file);
    EXPECT_FALSE (proc->patchDirty.load());

    // The cache holds the saved record, so reading it needs no parse.
    const auto info = proc->readPatchInfo (file);
    EXPECT_EQ (info["name"].toString(), "  Pad  ");
    EXPECT_EQ (info["category"].toString(), "Pads");
    EXPECT_EQ (info["rel"].toString(), "Pad.varn");
    // The lookup by name takes the name as typed, spaces included, not the file's stem.
    EXPECT_EQ (proc->patchInfoByName ("  Pad  ")["file"].toString(), file.getFullPathName());
}

TEST_F (PatchCommandsTest, BlankNameSavesNothing)
{
    // A known name and a set flag, so that a refused save which still touched either would show.
    proc->setPatchNameAndFile ("Keep", {});
    proc->patchDirty.store (true);

    EXPECT_FALSE (proc->savePatch ("   ", "", {}, "User", {}));
    // Counts the visible files directly in the folder, so a file written under an unexpected name
    // is noticed too.
    EXPECT_EQ (patches.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 0);
    EXPECT_EQ (proc->getPatchName(), "Keep");
    EXPECT_TRUE (proc->patchDirty.load());
}

TEST_F (PatchCommandsTest, LoadIsOneUndoStepThatRestoresNameFileAndDirtyFlag)
{
    // setSound returns what the parameter holds after the change, which is what later reads have
    // to match, rather than the number asked for.
    const float saved = setSound (*proc, 0.25f);
    ASSERT_TRUE (proc->savePatch ("Bass", "", {}, "User", {}));
    const auto file = proc->getPatchFile();

    const float edited = setSound (*proc, 0.75f);
    // If both requests ended on one value, the load and its undo could not be told from doing
    // nothing.
    ASSERT_NE (saved, edited);
    proc->setPatchNameAndFile ("Edited", {});
    proc->patchDirty.store (true);
    // Taken after the edits, so their undo steps are already counted and the load has to add
    // exactly one.
    const auto before = observe (*proc);

    const auto result = proc->loadPresetFile (file, {});
    ASSERT_TRUE (result.isObject());
    EXPECT_EQ (result["name"].toString(), "Bass");

    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), saved);
    EXPECT_EQ (proc->getPatchName(), "Bass");
    EXPECT_EQ (proc->getPatchFile(), file);
    EXPECT_FALSE (proc->patchDirty.load());
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), before.undoSteps.size() + 1);
    EXPECT_EQ (lastStep(), "Load preset");

    // The sign gives the direction and the result is the number of steps taken, so 1 means that
    // the undo really ran.
    ASSERT_EQ (proc->stepUndoHistory (-1), 1);
    auto undone = observe (*proc);
    EXPECT_EQ (undone.sound, before.sound);
    EXPECT_EQ (undone.name, "Edited");
    EXPECT_EQ (undone.file, "");
    EXPECT_TRUE (undone.dirty);

    ASSERT_EQ (proc->stepUndoHistory (1), 1);
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), saved);
    EXPECT_EQ (proc->getPatchName(), "Bass");
    EXPECT_EQ (proc->getPatchFile(), file);
    EXPECT_FALSE (proc->patchDirty.load());
}

TEST_F (PatchCommandsTest, EveryRefusedLoadChangesNothing)
{
    juce::XmlElement lowerCaseRoot ("palix");   // refused by the file checks, as the restore refuses it
    juce::MemoryBlock lowerCaseChunk;
    palix::writeStateChunk (lowerCaseRoot, lowerCaseChunk);

    // The reason is only the end of the report; the loop puts the common "patch_load_failed"
    // beginning before it.
    struct Case
    {
        const char* label;
        juce::File file;
        const char* reason;
    };

    // The cases fail at successive stages: no file, JSON that is no object, no state entry, state
    // text that cannot be read, and a readable chunk with the wrong root. The Base64 case lacks
    // the length and dot that JUCE's own MemoryBlock text starts with. The last case shows that
    // the root's name is compared with its case.
    const Case cases[] {
        { "missing", patches.getChildFile ("nothing.varn"), "file missing" },
        { "array", writeBytes (patches.getChildFile ("a.varn"), "[1, 2]"), "not a JSON object" },
        { "no state", writeBytes (patches.getChildFile ("b.varn"), "{\"name\": \"x\", \"version\": 2}"), "no state" },
        { "rfc base64", writeBytes (patches.getChildFile ("c.varn"), "{\"version\": 2, \"state\": \"QUJD\"}"),
          "state is not base64" },
        { "other root", patchWithChunk ("d.varn", stateChunk ("Other")), "not an VARN state" },
        { "root in another case", patchWithChunk ("e.varn", lowerCaseChunk), "not an VARN state" },
    };

    // A sound with a name, a file, a dirty flag and an undo step to keep.
    proc->loadInitPreset();
    setSound (*proc, 0.75f);
    proc->setPatchNameAndFile ("Mine", temp.getChildFile ("Mine.varn").getFullPathName());
    proc->patchDirty.store (true);
    const auto before = observe (*proc);
    // With an empty history, a refusal that cleared it would go unnoticed.
    ASSERT_FALSE (before.undoSteps.isEmpty());

    // One earlier observation serves all cases, because each refusal must leave the state as the
    // next case expects it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A refused load returns a void var, a successful one an object with the patch's name.
        EXPECT_TRUE (proc->loadPresetFile (c.file, "Default").isVoid());
        EXPECT_EQ (observe (*proc), before);
        EXPECT_EQ (proc->getLastPatchReport(), juce::String ("patch_load_failed: preset not loaded: ") + c.reason);
    }

    // The "Load preset" name of a refused restore does not stick to the next step.
    proc->loadInitPreset();
    EXPECT_EQ (lastStep(), "Init preset");
}

//==============================================================================
TEST_F (PatchCommandsTest, InitIsOneStepAndUndoRedoRestoreEverything)
{
    auto* param = proc->parameters.getParameter (soundId);
    // getDefaultValue is normalised, so it is converted to the range plainValue uses.
    const float defaultValue = param->convertFrom0to1 (param->getDefaultValue());
    // Picks a value away from the default: a default of 1 gives 0.25, a default of 0 gives 0.75.
    const float mine = setSound (*proc, defaultValue > 0.5f ? 0.25f : 0.75f);
    ASSERT_NE (mine, defaultValue);

    const auto file = temp.getChildFile ("Lead.varn").getFullPathName();
    proc->setPatchNameAndFile ("Lead", file);
    proc->patchDirty.store (true);
    const auto stepsBefore = proc->undoManager.getUndoDescriptions().size();

    proc->loadInitPreset();
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), stepsBefore + 1);
    EXPECT_EQ (lastStep(), "Init preset");
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), defaultValue);
    EXPECT_EQ (proc->getPatchName(), "Init");
    // An empty File means that the sound belongs to no patch file.
    EXPECT_EQ (proc->getPatchFile(), juce::File());
    EXPECT_FALSE (proc->patchDirty.load());

    ASSERT_EQ (proc->stepUndoHistory (-1), 1);
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), mine);
    EXPECT_EQ (proc->getPatchName(), "Lead");
    EXPECT_EQ (proc->getPatchFile().getFullPathName(), file);
    EXPECT_TRUE (proc->patchDirty.load());

    ASSERT_EQ (proc->stepUndoHistory (1), 1);
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), defaultValue);
    EXPECT_EQ (proc->getPatchName(), "Init");
    EXPECT_EQ (proc->getPatchFile(), juce::File());
    EXPECT_FALSE (proc->patchDirty.load());
}

//==============================================================================
TEST_F (PatchCommandsTest, AbCopyIntoTheInactiveAndTheLiveSlot)
{
    // A fresh processor has A active, and the active slot counts as used before anything is stored
    // in it.
    EXPECT_TRUE (proc->isAbSlotUsed (0));
    EXPECT_FALSE (proc->isAbSlotUsed (1));

    const auto stepsAtStart = proc->undoManager.getUndoDescriptions();
    proc->copyAbSlot (1, 0);   // B is empty
    proc->copyAbSlot (0, 0);
    // Slots are numbered 0 and 1, so 2 is out of range and the call must leave no undo step.
    proc->copyAbSlot (0, 2);
    proc->switchAbSlot (0);    // already active
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), stepsAtStart);

    const float x = setSound (*proc, 0.25f);
    proc->setPatchNameAndFile ("X", {});
    proc->patchDirty.store (true);

    proc->copyAbSlot (0, 1);
    EXPECT_EQ (lastStep(), "A/B: COPY A -> B");
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), x);
    auto slots = proc->getAbSlots();
    EXPECT_EQ (slots.active, 0);
    ASSERT_TRUE (slots.entries[1].filled);
    EXPECT_EQ (slots.entries[1].snapshot.name, "X");
    EXPECT_TRUE (slots.entries[1].snapshot.dirty);
    EXPECT_TRUE (proc->isAbSlotUsed (1));

    // Undo empties B again and leaves the live sound alone, since the copy only wrote to the
    // inactive slot.
    ASSERT_EQ (proc->stepUndoHistory (-1), 1);
    EXPECT_FALSE (proc->getAbSlots().entries[1].filled);
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), x);
    ASSERT_EQ (proc->stepUndoHistory (1), 1);
    EXPECT_TRUE (proc->getAbSlots().entries[1].filled);

    // With B filled and A active, copying B to A puts B's sound into the live sound.
    const float y = setSound (*proc, 0.75f);
    // B holds X with its flag set and the live sound is Y with it clear, so value, name and flag
    // all have to change in the copy.
    ASSERT_NE (x, y);
    proc->setPatchNameAndFile ("Y", {});
    proc->patchDirty.store (false);

    proc->copyAbSlot (1, 0);
    EXPECT_EQ (lastStep(), "A/B: COPY B -> A");
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), x);
    EXPECT_EQ (proc->getPatchName(), "X");
    EXPECT_TRUE (proc->patchDirty.load());
    // A copy moves a sound between slots but does not change which one is active.
    EXPECT_EQ (proc->getAbSlots().active, 0);

    ASSERT_EQ (proc->stepUndoHistory (-1), 1);
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), y);
    EXPECT_EQ (proc->getPatchName(), "Y");
    EXPECT_FALSE (proc->patchDirty.load());
}

TEST_F (PatchCommandsTest, AbSwitchStoresTheSoundLeftAndUndoRedoRestoreEverything)
{
    const float y = setSound (*proc, 0.25f);
    proc->setPatchNameAndFile ("Y", temp.getChildFile ("Y.varn").getFullPathName());
    proc->patchDirty.store (true);

    // To an empty B: both slots hold the current sound, the sound stays.
    proc->switchAbSlot (1);
    EXPECT_EQ (lastStep(), "A/B: B");
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), y);
    auto slots = proc->getAbSlots();
    EXPECT_EQ (slots.active, 1);
    EXPECT_TRUE (slots.entries[0].filled && slots.entries[1].filled);
    EXPECT_EQ (slots.entries[0].snapshot.name, "Y");
    EXPECT_EQ (slots.entries[1].snapshot.name, "Y");

    const float z = setSound (*proc, 0.75f);
    ASSERT_NE (y, z);
    proc->setPatchNameAndFile ("Z", {});
    proc->patchDirty.store (false);
    const auto inB = observe (*proc);

    // Back to A: the sound stored when A was left, with its name, file and dirty flag.
    proc->switchAbSlot (0);
    EXPECT_EQ (lastStep(), "A/B: A");
    EXPECT_FLOAT_EQ (plainValue (*proc, soundId), y);
    EXPECT_EQ (proc->getPatchName(), "Y");
    EXPECT_EQ (proc->getPatchFile(), temp.getChildFile ("Y.varn"));
    EXPECT_TRUE (proc->patchDirty.load());
    slots = proc->getAbSlots();
    EXPECT_EQ (slots.active, 0);
    // Leaving B stored the live Z over the Y that the first switch had put there.
    EXPECT_EQ (slots.entries[1].snapshot.name, "Z");
    EXPECT_FALSE (slots.entries[1].snapshot.dirty);
    const auto inA = observe (*proc);

    ASSERT_EQ (proc->stepUndoHistory (-1), 1);
    auto undone = observe (*proc);
    // Takes the step list out of this comparison; sound, name, file and flag still have to match.
    undone.undoSteps = inB.undoSteps;
    EXPECT_EQ (undone, inB);
    // The active slot's entry is what was last stored in it, not the live sound. After the undo Z
    // is live in B again, while B's entry is back to Y.
    slots = proc->getAbSlots();
    EXPECT_EQ (slots.active, 1);
    EXPECT_EQ (slots.entries[1].snapshot.name, "Y");   // the slots before the switch

    ASSERT_EQ (proc->stepUndoHistory (1), 1);
    // Here the step list is compared as well, because the redo brings the history back to the same
    // point.
    EXPECT_EQ (observe (*proc), inA);
    slots = proc->getAbSlots();
    EXPECT_EQ (slots.active, 0);
    EXPECT_EQ (slots.entries[1].snapshot.name, "Z");
}

TEST_F (PatchCommandsTest, HostSaveCarriesTheFilledInactiveSlot)
{
    const float x = setSound (*proc, 0.25f);
    proc->setPatchNameAndFile ("X", {});
    proc->copyAbSlot (0, 1);
    // Changed after the copy, so the live sound and slot B differ in the saved state.
    setSound (*proc, 0.75f);

    juce::MemoryBlock host;
    proc->getStateInformation (host);

    // A new processor has an empty B, so what it holds there can only come from the host chunk.
    PALIXAudioProcessor fresh;
    fresh.setStateInformation (host.getData(), (int) host.getSize());
    const auto slots = fresh.getAbSlots();
    EXPECT_EQ (slots.active, 0);
    ASSERT_TRUE (slots.entries[1].filled);
    EXPECT_EQ (slots.entries[1].snapshot.name, "X");

    fresh.switchAbSlot (1);
    EXPECT_FLOAT_EQ (plainValue (fresh, soundId), x);
    EXPECT_EQ (fresh.getPatchName(), "X");
}

//==============================================================================
TEST (PatchActionSizes, KibibytesOfEveryStateHeldPlusOne)
{
    PALIXAudioProcessor p;

    // The bytes are zeros and no valid state. That is enough, because the actions are only built
    // and measured, never performed.
    const auto snapshotOf = [] (size_t bytes)
    {
        palix::PatchSnapshot s;
        s.state.setSize (bytes, true);
        return s;
    };

    // (2048 + 1023) / 1024 + 1
    varn::PatchStateAction whole (p, snapshotOf (2048), snapshotOf (1023));
    // 3071 / 1024 is cut down to 2, then one is added; rounding up would give 4.
    EXPECT_EQ (whole.getSizeInUnits(), 3);
    varn::PatchStateAction empty (p, {}, {});
    // The added one gives an action without any state a size of 1 instead of 0.
    EXPECT_EQ (empty.getSizeInUnits(), 1);

    palix::AbSlots before, after;
    before.entries[0].snapshot = snapshotOf (1024);
    before.entries[1].snapshot = snapshotOf (512);
    after.entries[0].snapshot = snapshotOf (512);
    after.entries[1].snapshot = snapshotOf (1024);
    // (1000 + 1048 + 1024 + 512 + 512 + 1024) / 1024 + 1 = 5120 / 1024 + 1
    varn::AbAction ab (p, before, snapshotOf (1000), true, after, snapshotOf (1048));
    // The bytes are summed before the division. Dividing each state on its own would give 0 + 1 +
    // 1 + 0 + 0 + 1, plus one, which is 4.
    EXPECT_EQ (ab.getSizeInUnits(), 6);
}
} // namespace
