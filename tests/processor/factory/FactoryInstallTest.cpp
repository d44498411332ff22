// Installing the factory sounds as patch files: once, only what is missing, never over a user's
// file, the marker only when complete, and the live sound kept.
#include "FactoryFixture.h"
#include "state/FactorySounds.h"
#include "state/PatchFile.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

#include <memory>

namespace
{
// Constructing a processor in a folder without a marker installs the whole set, so the tests here
// steer installation by writing or deleting the marker before they build a processor or call
// installFactoryPatches.
class FactoryInstall : public varn::test::FactoryFolder
{
protected:
    // The path is folder, category, then the file stem: "Fat Bass" in "Bass" becomes Bass/Fat
    // Bass.varn.
    juce::File factoryFile (const palix::PatchRecipe& r) const
    {
        return patches.getChildFile (r.category).getChildFile (palix::patchFileStem (r.name) + ".varn");
    }

    // Looks a sound up by name. An unknown name records a failure and gives an empty File, but the
    // calling test runs on, since ADD_FAILURE does not return.
    juce::File factoryFile (const juce::String& name) const
    {
        for (const auto& r : palix::factoryRecipes())
            if (r.name == name)
                return factoryFile (r);
        ADD_FAILURE() << "no factory sound " << name;
        return {};
    }

    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        // A file that cannot be read gives an empty block.
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb;
    }

    // A patch file of the processor's sound with this author.
    static void writePatch (PALIXAudioProcessor& p, const juce::File& file, const juce::String& name, const juce::String& author)
    {
        juce::MemoryBlock chunk;
        p.writeState (chunk, false);
        // ASSERT_TRUE needs a function returning void, and a failure here leaves this helper
        // alone; the calling test carries on.
        ASSERT_TRUE (palix::writePatchFile (file, name, "", {}, author, chunk).ok());
    }

    int factoryFilesPresent() const
    {
        int n = 0;
        // existsAsFile is false for a folder, so a folder blocking a patch's path is not counted
        // as an installed patch.
        for (const auto& r : palix::factoryRecipes())
            n += factoryFile (r).existsAsFile() ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F (FactoryInstall, AFreshFolderGetsEveryFactoryPatchAndTheMarker)
{
    // The constructor does the installing; no explicit call is made in this test.
    PALIXAudioProcessor p;
    EXPECT_TRUE (p.getConstructionErrors().isEmpty()) << p.getConstructionErrors().joinIntoString ("; ");

    for (const auto& r : palix::factoryRecipes())
    {
        SCOPED_TRACE (r.name);
        const auto read = palix::readPatchFile (factoryFile (r), {});
        // An unreadable file ends the test here, because the checks below need the parsed JSON.
        ASSERT_TRUE (read.ok()) << read.error;
        EXPECT_EQ (read.json["name"].toString(), r.name);
        EXPECT_EQ (read.json["category"].toString(), r.category);
        EXPECT_EQ (read.json["author"].toString(), "Factory");
        const auto* tags = read.json["tags"].getArray();
        ASSERT_NE (tags, nullptr);
        EXPECT_EQ (tags->size(), r.tags.size());
    }

    // The marker's text is exactly "1", the same text that markInstalled writes.
    EXPECT_EQ (bytesOf (marker()).toString(), "1");
    EXPECT_TRUE (palix::factoryPatchesInstalled());

    // The instance itself still holds the init sound, clean, without undo steps.
    EXPECT_EQ (p.getPatchName(), "Init");
    EXPECT_EQ (p.getPatchFile(), juce::File());
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_FALSE (p.undoManager.canUndo());
    // Factory sounds change this parameter (Fat Bass sets 0.5), so a value left behind by the
    // installation would show.
    EXPECT_FLOAT_EQ (plain (p, "filter.0.keytrack"), defaultPlain (p, "filter.0.keytrack"));

    // A later instance installs nothing and starts from the same sound.
    const auto modified = factoryFile ("Fat Bass").getLastModificationTime();
    PALIXAudioProcessor later;
    EXPECT_EQ (factoryFile ("Fat Bass").getLastModificationTime(), modified);
    // Comparing the two state documents byte for byte covers everything they hold, not just the
    // parameter checked above.
    juce::MemoryBlock first, second;
    p.writeState (first, false);
    later.writeState (second, false);
    EXPECT_EQ (first, second);
}

TEST_F (FactoryInstall, ASavedFactoryPatchLoadsAsItsSound)
{
    // This instance writes the files as it is constructed. With the marker in place the next one
    // has nothing to install, so the load below reads the first one's files.
    PALIXAudioProcessor installer;
    markInstalled();

    PALIXAudioProcessor p;
    ASSERT_FALSE (p.loadPresetFile (factoryFile ("Saw Lead"), {}).isVoid());
    EXPECT_EQ (p.getPatchName(), "Saw Lead");
    EXPECT_EQ (plain (p, "op.A.uni"), 4.0f);
    EXPECT_EQ (plain (p, "op.B.oct"), 1.0f);
    // The recipe does not list this value; it follows from the unison count when the sound is
    // applied. Four voices are two or more, so it is 1.
    EXPECT_EQ (plain (p, "op.A.phaserand"), 1.0f);
    EXPECT_FLOAT_EQ (plain (p, "master.vol"), 0.685f);
    // Macro indices start at 0, so this is the third macro.
    EXPECT_EQ (p.getMacroName (2), "SPACE");
    // Three ordinary modulation rows and five macro rows make eight.
    EXPECT_EQ (p.modAssignmentsToVar().size(), 8);
    EXPECT_EQ (p.getOperatorWaveName (0), "Sawtooth");
}

TEST_F (FactoryInstall, KeepsTheLiveSoundNameAndFileAndRecordsNoUndoStep)
{
    // The marker keeps the constructor from installing, so a user's sound can be set up before the
    // explicit call further down.
    markInstalled();
    PALIXAudioProcessor p;
    ASSERT_EQ (factoryFilesPresent(), 0);

    // This file is never created; the test needs just its path to survive the installation.
    const auto ownFile = patches.getChildFile ("Mine.varn");
    p.setParameterPlain ("op.A.keytrack", 0.25f);
    p.setParameterPlain ("voice.mode", 0.0f);
    p.setPatchNameAndFile ("Mine", ownFile.getFullPathName());
    p.patchDirty.store (true);
    // Read back rather than assumed to be 0.25, so the later comparison holds whatever rounding
    // the parameter applies.
    const float keytrack = plain (p, "op.A.keytrack");
    juce::MemoryBlock before;
    p.writeState (before, false);

    marker().deleteFile();
    // The return value is the number of files written, here the full set because the folder held
    // none.
    EXPECT_EQ (p.installFactoryPatches(), (int) palix::factoryRecipes().size());

    EXPECT_EQ (factoryFilesPresent(), (int) palix::factoryRecipes().size());
    EXPECT_EQ (plain (p, "op.A.keytrack"), keytrack);
    EXPECT_EQ (plain (p, "voice.mode"), 0.0f);
    juce::MemoryBlock after;
    p.writeState (after, false);
    // Together with the name, file, dirty flag and undo checks, this shows that the installation
    // leaves no trace in the instance that runs it.
    EXPECT_EQ (before, after);
    EXPECT_EQ (p.getPatchName(), "Mine");
    EXPECT_EQ (p.getPatchFile(), ownFile);
    EXPECT_TRUE (p.patchDirty.load());
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_TRUE (palix::factoryPatchesInstalled());
}

TEST_F (FactoryInstall, WritesOnlyMissingFilesAndNeverOverAUsersEdit)
{
    // Construction installs the full set, which the edits below start from.
    PALIXAudioProcessor p;
    ASSERT_TRUE (palix::factoryPatchesInstalled());

    // The user saved over one factory patch and deleted two.
    p.setParameterPlain ("op.A.keytrack", 0.25f);
    // Overwrites the installed file with a different sound and author, so a reinstallation over it
    // would change its bytes.
    writePatch (p, factoryFile ("Saw Lead"), "Saw Lead", "User");
    const auto userBytes = bytesOf (factoryFile ("Saw Lead"));
    ASSERT_TRUE (factoryFile ("Wide Pad").deleteFile());
    ASSERT_TRUE (factoryFile ("Tom Low").deleteFile());
    const auto untouched = bytesOf (factoryFile ("Fat Bass"));

    // With the marker in place nothing is written again.
    { PALIXAudioProcessor next; }
    // The instance above lived just long enough to run its constructor, which found the marker and
    // left the deleted patch missing.
    EXPECT_FALSE (factoryFile ("Wide Pad").exists());

    ASSERT_TRUE (marker().deleteFile());
    // Two files are written, Wide Pad and Tom Low. The edited Saw Lead counts as present although
    // its contents differ, so a file's existence decides, not what is in it.
    EXPECT_EQ (p.installFactoryPatches(), 2);
    EXPECT_TRUE (factoryFile ("Wide Pad").existsAsFile());
    EXPECT_TRUE (factoryFile ("Tom Low").existsAsFile());
    EXPECT_EQ (bytesOf (factoryFile ("Saw Lead")), userBytes);
    EXPECT_EQ (bytesOf (factoryFile ("Fat Bass")), untouched);
    EXPECT_TRUE (palix::factoryPatchesInstalled());

    // Complete and marked: a second run writes nothing.
    ASSERT_TRUE (marker().deleteFile());
    // The marker is gone again, so the run does look at the files, finds all of them and writes
    // none.
    EXPECT_EQ (p.installFactoryPatches(), 0);
}

TEST_F (FactoryInstall, RemovesOnlyTheFactorysOwnCopiesAtTheFolderRoot)
{
    PALIXAudioProcessor p;
    // The set is complete after construction; without the marker the call below runs again and
    // reaches the cleaning of the root.
    ASSERT_TRUE (marker().deleteFile());

    // The case says which file to put where and whether it must outlive the installation. All
    // cases hold the same sound, so place, name and author alone make the difference.
    struct Case { const char* file; const char* name; const char* author; bool stays; };
    const Case cases[] = {
        { "Sub Sine.varn", "Sub Sine", "Factory", false },      // an old factory copy
        { "Fat Bass.varn", "Fat Bass", "User", true },          // the user's patch of the same name
        { "Glass Pad.varn", "Glass Pad", "factory", true },     // the author must match exactly
        { "Not Factory.varn", "Not Factory", "Factory", true }, // not a factory sound's name
        { "Other/FM Growl.varn", "FM Growl", "Factory", true }, // only the folder root is cleaned
    };
    for (const auto& c : cases)
        writePatch (p, patches.getChildFile (c.file), c.name, c.author);
    // A root file that is not a patch file at all stays too.
    patches.getChildFile ("Kick Deep.varn").replaceWithText ("not json");

    // Removing the old Sub Sine copy does not count: the result covers files written, and all were
    // already there.
    EXPECT_EQ (p.installFactoryPatches(), 0);
    for (const auto& c : cases)
        EXPECT_EQ (patches.getChildFile (c.file).existsAsFile(), c.stays) << c.file;
    EXPECT_TRUE (patches.getChildFile ("Kick Deep.varn").existsAsFile());
    EXPECT_TRUE (palix::factoryPatchesInstalled());
}

TEST_F (FactoryInstall, AnIncompleteInstallationLeavesNoMarkerAndIsCompletedLater)
{
    // Something in the way of one factory patch: a folder with its file name.
    const auto blocked = patches.getChildFile ("Bass").getChildFile ("Fat Bass.varn");
    // A folder at the patch's own path stops the file from being written there.
    ASSERT_TRUE (blocked.createDirectory());
    // With a file inside, the folder is not empty, so a plain deleteFile cannot clear it out of
    // the way.
    ASSERT_TRUE (blocked.getChildFile ("keep.txt").replaceWithText ("x"));

    {
        // The marker stops this processor from installing while it writes the old root copy, and
        // is removed afterwards so that the next instance does try.
        markInstalled();
        PALIXAudioProcessor writer;
        writePatch (writer, patches.getChildFile ("Sub Sine.varn"), "Sub Sine", "Factory");
        ASSERT_TRUE (marker().deleteFile());
    }

    {
        PALIXAudioProcessor p;
        // With 44 sounds, 43 are written: one blocked file does not stop the others.
        EXPECT_EQ (factoryFilesPresent(), (int) palix::factoryRecipes().size() - 1);
        EXPECT_FALSE (marker().exists());
        EXPECT_FALSE (palix::factoryPatchesInstalled());
        // Old root copies stay until the set is complete.
        EXPECT_TRUE (patches.getChildFile ("Sub Sine.varn").existsAsFile());
        // An incomplete installation is not reported as a construction error.
        EXPECT_TRUE (p.getConstructionErrors().isEmpty());
    }

    ASSERT_TRUE (blocked.deleteRecursively());
    // With the path free, this constructor writes the missing patch, then sets the marker and
    // removes the old root copy.
    PALIXAudioProcessor next;
    EXPECT_TRUE (factoryFile ("Fat Bass").existsAsFile());
    EXPECT_TRUE (palix::factoryPatchesInstalled());
    EXPECT_FALSE (patches.getChildFile ("Sub Sine.varn").exists());
}

// The whole trimmed text must be a number above zero: " 2 \r\n" counts, while "2abc", "0" and "-3"
// do not.
TEST_F (FactoryInstall, MarkerCountsOnlyAPositiveNumber)
{
    struct Case { const char* text; bool installed; };
    const Case cases[] = { { "1", true }, { " 2 \r\n", true }, { "0", false }, { "abc", false },
                           { "", false }, { "-3", false }, { "2abc", false } };
    for (const auto& c : cases)
    {
        marker().deleteFile();
        // Created empty first, so the "" case tests a marker that exists with no bytes in it.
        ASSERT_TRUE (marker().create());
        if (*c.text != 0)
        {
            // The null line ending leaves the text as given; otherwise the "\r\n" case might be
            // rewritten on its way to disk.
            ASSERT_TRUE (marker().replaceWithText (c.text, false, false, nullptr));
        }
        EXPECT_EQ (palix::factoryPatchesInstalled(), c.installed) << "'" << c.text << "'";
    }

    marker().deleteFile();
    EXPECT_FALSE (palix::factoryPatchesInstalled());
    // A folder with the marker's name must not pass for the marker file.
    ASSERT_TRUE (marker().createDirectory());
    EXPECT_FALSE (palix::factoryPatchesInstalled());
    EXPECT_EQ (palix::factoryMarkerFile(), marker());
}
