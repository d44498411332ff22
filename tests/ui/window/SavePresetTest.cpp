// SAVE: the dialog's name and folder, what a typed name means (the current preset's own file,
// another preset, a factory preset), the questions, the files written and the refusals.
// Alert windows lay themselves out against the monitors, hence a real display.
#include "ui/editor/HeaderFixture.h"

#include "state/PatchPaths.h"
#include "state/StateChunk.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/Palette.h"

#include <gtest/gtest.h>

// Takes the header bar's save path apart and then runs it whole, against presets in the fixture's
// patches folder. resolveSaveTarget turns a typed name and folder into a target holding the file,
// a question code (0 none, 1 name taken, 2 factory preset) and a free copy name. savePresetAs
// writes such a target, while saveDialogFinished and overwriteAnswered act on an alert's result.
// Outcomes are read from the processor's current name and file, its patchDirty flag and the files
// on disk. Presets are written before makeBar() where a test needs them listed, and tick() comes
// before checks on the box's dirty mark.
bool haveDisplay();

namespace
{
using varn::HeaderBar;
using varn::test::HeaderFixture;

class SavePreset : public HeaderFixture
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        // Not reached on a skip, so proc stays null and TearDown returns early.
        HeaderFixture::SetUp();
    }

    void TearDown() override
    {
        if (proc == nullptr)
            return;
        // Alerts left open by a failed test are cancelled and their callbacks pumped while the bar
        // and processor still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        varn::test::deliverPendingMessages();
        HeaderFixture::TearDown();
    }

    // Loads the listed preset of that name as the current one.
    void loadNamed (const juce::String& name)
    {
        // There is no early exit, so if two listed presets share the name, the last one ends up
        // current. A name not in the list loads nothing and is caught by the assertion.
        for (size_t i = 0; i < bar->getPresets().size(); ++i)
            if (bar->getPresets()[i].name == name)
                bar->loadPresetEntry (bar->getPresets()[i]);
        ASSERT_EQ (proc->getPatchName(), name);
    }
};

TEST_F (SavePreset, TheDialogProposesTheNameAndTheCurrentFolder)
{
    writePreset ("Pads/Soft/Warm", "Warm", "Pad", { "airy" });
    // An empty folder is listed too, so a preset can be saved into one that holds none yet.
    patches.getChildFile ("Keys").createDirectory();
    auto& b = makeBar();
    loadNamed ("Warm");

    const auto folders = palix::listPatchFolders();
    // A nested folder appears by its relative path, next to its parent.
    EXPECT_EQ (folders, juce::StringArray ({ "Keys", "Pads", "Pads/Soft" }));
    auto dialog = b.makeSaveDialog (b.proposeSaveName(), "Pads/Soft", folders);
    EXPECT_EQ (dialog->getName(), "Save preset");
    EXPECT_EQ (dialog->getProperties()["varnMessage"].toString(), "Name and folder for this preset:");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Warm");
    auto* box = dialog->getComboBoxComponent ("folder");
    ASSERT_NE (box, nullptr);
    // Three folders plus the top level entry at index 0, so a folder's place in the box is one
    // more than its place in folders.
    EXPECT_EQ (box->getNumItems(), 4);
    EXPECT_EQ (box->getItemText (0), "(top level)");
    EXPECT_EQ (box->getText(), "Pads/Soft");
    EXPECT_TRUE (box->getTooltip().startsWith ("FOLDER"));
    ASSERT_EQ (dialog->getNumButtons(), 2);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "SAVE");
    EXPECT_EQ (dialog->getButton (1)->getButtonText(), "CANCEL");
    dialog->setSize (400, 200);
    varn::test::writeGallery ("savepreset", "dialog", *dialog, 2.0f, varn::chassis);

    // An unknown folder falls back to the top level.
    EXPECT_EQ (b.makeSaveDialog ("X", "Gone", folders)->getComboBoxComponent ("folder")->getSelectedItemIndex(), 0);

    // SAVE with the proposal overwrites the current preset's own file without a question,
    // keeping its category and tags; the box shows it, clean.
    proc->patchDirty.store (true);
    // Result 1 stands for SAVE and 0 for CANCEL, as the calls further down show.
    b.saveDialogFinished (1, *dialog, folders);
    EXPECT_FALSE (proc->patchDirty.load());
    // The box's dirty mark is brought up to date by tick, not by the save itself.
    b.tick();
    EXPECT_FALSE ((bool) box->getProperties()["dirty"]);
    EXPECT_EQ (b.getPatchBox().getText(), "Warm");
    const auto info = proc->readPatchInfo (patches.getChildFile ("Pads/Soft/Warm.varn"));
    EXPECT_EQ (info["category"].toString(), "Pad");
    EXPECT_EQ (info["author"].toString(), "User");
    EXPECT_EQ (info["tags"][0].toString(), "airy");
    // Still one preset: the save replaced the file and added none beside it.
    EXPECT_EQ (b.getPresets().size(), 1u);

    // CANCEL and a blank name save nothing.
    dialog->getTextEditor ("name")->setText ("   ");
    b.saveDialogFinished (1, *dialog, folders);
    dialog->getTextEditor ("name")->setText ("Other");
    b.saveDialogFinished (0, *dialog, folders);
    // The list is read again from disk so that a stray file would be counted.
    b.rebuildPresetList();
    EXPECT_EQ (b.getPresets().size(), 1u);
}

TEST_F (SavePreset, WhatATypedNameMeans)
{
    writePreset ("Pads/Warm", "Warm");
    writePreset ("Pads/Glass", "Glass");
    writePreset ("Keys/Warm", "Warm");
    auto& b = makeBar();
    // Makes Pads/Warm the current preset by name and file without loading it, which is all that
    // resolving a target needs here.
    proc->setPatchNameAndFile ("Warm", patches.getChildFile ("Pads/Warm.varn").getFullPathName());

    struct Case
    {
        const char* typed;
        const char* folder;
        int question;
        // Compares names only: "Warm" aimed at Bass is the same preset by name although its file
        // would be new.
        bool same;
        const char* file; // below the patches folder
        // The next free name in the chosen folder, left empty when no question is asked.
        const char* copy;
    };
    // A question depends on the file, not the name alone. " Warm " in Pads is trimmed and hits the
    // current preset's own file, so none is asked; "Warm" in Keys hits a different file of the
    // same name, so the code is 1 and the copy becomes "Warm 2".
    const Case cases[] = {
        { " Warm ", "Pads", 0, true, "Pads/Warm.varn", "" },      // its own file: silently
        { "Warm", "Bass", 0, true, "Bass/Warm.varn", "" },        // a new file in another folder
        { "Warm", "Keys", 1, true, "Keys/Warm.varn", "Warm 2" },  // one is there: "already exists"
        { "Glass", "Pads", 1, false, "Pads/Glass.varn", "Glass 2" }, // another preset
        { "New", "", 0, false, "New.varn", "" },
    };
    for (const auto& c : cases)
    {
        const auto t = b.resolveSaveTarget (c.typed, c.folder);
        EXPECT_EQ (t.question, c.question) << c.typed << " in " << c.folder;
        EXPECT_EQ (t.sameAsCurrent, c.same) << c.typed << " in " << c.folder;
        EXPECT_EQ (t.file, patches.getChildFile (c.file)) << c.typed << " in " << c.folder;
        EXPECT_EQ (t.copyName, c.copy) << c.typed << " in " << c.folder;
        EXPECT_EQ (t.asked, c.question != 0);
        EXPECT_TRUE (t.inFolder);
        EXPECT_EQ (t.category, "User");
    }
    EXPECT_TRUE (b.resolveSaveTarget ("  ", "").name.isEmpty());

    // The wording follows sameAsCurrent: a taken file with the current preset's name "already
    // exists", while one with a different name "is another preset".
    auto alert = b.makeOverwriteAlert (b.resolveSaveTarget ("Warm", "Keys"));
    EXPECT_EQ (alert->getName(), "Preset exists");
    EXPECT_EQ (alert->getProperties()["varnMessage"].toString(),
               "\"Warm\" already exists. Save a copy as \"Warm 2\", or overwrite it?");
    // Button order and result codes differ: SAVE COPY is button 0 but answers 2, OVERWRITE answers
    // 1 and CANCEL 0.
    ASSERT_EQ (alert->getNumButtons(), 3);
    EXPECT_EQ (alert->getButton (0)->getButtonText(), "SAVE COPY");
    EXPECT_EQ (alert->getButton (1)->getButtonText(), "OVERWRITE");
    EXPECT_EQ (alert->getButton (2)->getButtonText(), "CANCEL");
    EXPECT_EQ (b.makeOverwriteAlert (b.resolveSaveTarget ("Glass", "Pads"))->getProperties()["varnMessage"].toString(),
               "\"Glass\" is another preset. Save a copy as \"Glass 2\", or overwrite it?");

    // SAVE COPY writes the free name into the chosen folder and makes it the current preset.
    b.overwriteAnswered (2, b.resolveSaveTarget ("Glass", "Pads"));
    EXPECT_TRUE (patches.getChildFile ("Pads/Glass 2.varn").existsAsFile());
    EXPECT_EQ (proc->getPatchName(), "Glass 2");
    EXPECT_EQ (b.getPatchBox().getText(), "Glass 2");
    // A cancelled question writes nothing, so the list holds the three presets from the start plus
    // "Glass 2".
    b.overwriteAnswered (0, b.resolveSaveTarget ("Glass", "Pads"));
    b.rebuildPresetList();
    EXPECT_EQ (b.getPresets().size(), 4u);
}

TEST_F (SavePreset, AFactoryPresetIsSavedAsACopyUnlessOverwritten)
{
    const auto factory = patches.getChildFile ("Bass/Growl.varn");
    // Saved through the processor so that the author can be set to "Factory", the mark that gets a
    // preset treated as a factory one.
    ASSERT_TRUE (proc->savePatch ("Growl", "Bass", { "dirty" }, "Factory", factory));
    auto& b = makeBar();
    loadNamed ("Growl");

    // For a factory preset the proposal is already the free copy name, so accepting it as it
    // stands cannot touch the original.
    EXPECT_EQ (b.proposeSaveName(), "Growl 2");
    const auto t = b.resolveSaveTarget ("Growl", "Bass");
    EXPECT_EQ (t.question, 2);
    // Category and tags are carried over from the current preset, so a copy keeps them.
    EXPECT_EQ (t.category, "Bass");
    EXPECT_EQ (t.tags, juce::StringArray ({ "dirty" }));
    EXPECT_EQ (b.makeOverwriteAlert (t)->getName(), "Factory preset");
    EXPECT_EQ (b.makeOverwriteAlert (t)->getProperties()["varnMessage"].toString(),
               "\"Growl\" is a factory preset. Save a copy as \"Growl 2\", or overwrite it?");

    // The proposal itself is a new user preset in the factory preset's folder.
    const auto proposal = b.resolveSaveTarget (b.proposeSaveName(), "Bass");
    // "Growl 2" does not exist yet, so the target is free and no question comes up.
    EXPECT_EQ (proposal.question, 0);
    b.savePresetAs (proposal.name, proposal, proposal.file);
    EXPECT_EQ (proc->readPatchInfo (patches.getChildFile ("Bass/Growl 2.varn"))["author"].toString(), "User");

    // Overwritten, it becomes the user's.
    loadNamed ("Growl");
    b.overwriteAnswered (1, b.resolveSaveTarget ("Growl", "Bass"));
    EXPECT_EQ (proc->readPatchInfo (factory)["author"].toString(), "User");
}

TEST_F (SavePreset, AfterInitNothingIsOverwrittenSilently)
{
    writePreset ("Init", "Init");
    auto& b = makeBar();
    // A new processor already bears the name "Init", although its sound was not loaded from the
    // preset written above.
    EXPECT_EQ (b.proposeSaveName(), "Init");
    const auto t = b.resolveSaveTarget ("Init", "");
    // The names match but the file is not the current preset's own, so the question is still
    // asked. Going by the name alone would replace the user's Init preset unasked.
    EXPECT_EQ (t.question, 1);
    EXPECT_TRUE (t.sameAsCurrent);
    EXPECT_EQ (t.copyName, "Init 2");
}

TEST_F (SavePreset, NamesStayInsideTheFolderAndVisible)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* file;
    };
    for (const auto& c : { Case { "../x", "Pads", "Pads/x.varn" }, Case { ".hidden", "", "hidden.varn" },
                           Case { "..\\..\\up", "", "up.varn" }, Case { "...", "", "Untitled.varn" },
                           Case { "a/b", "", "ab.varn" } })
        EXPECT_EQ (palix::patchFileIn (c.folder, c.name), patches.getChildFile (c.file)) << c.name;

    // Windows reserves these device names in any letter case, and also with an extension or a
    // trailing space.
    for (const auto* refused : { "CON", "nul", "Com1", "LPT9", "aux.x", "PRN " })
        EXPECT_TRUE (HeaderBar::refusedFileNameReason (palix::patchFileIn ({}, refused)).isNotEmpty()) << refused;
    // Only the whole stem counts: a longer word, a number past 9 or a device name after another
    // word is accepted.
    for (const auto* fine : { "CONSOLE", "COM10", "Nulled", "my con" })
        EXPECT_TRUE (HeaderBar::refusedFileNameReason (palix::patchFileIn ({}, fine)).isEmpty()) << fine;

    // The name inside the file is the one typed.
    auto& b = makeBar();
    // The target keeps the typed text as its name and uses the cleaned form only for the file, so
    // "../x" is stored inside x.varn.
    const auto t = b.resolveSaveTarget ("../x", "");
    b.savePresetAs (t.name, t, t.file);
    EXPECT_EQ (proc->readPatchInfo (patches.getChildFile ("x.varn"))["name"].toString(), "../x");
    // This is where the typed name would have led, one level above the patches folder, had it been
    // used as a path.
    EXPECT_FALSE (temp.getChildFile ("VARN/x.varn").exists());
}
} // namespace

namespace
{
// Also null when the frontmost modal component is something other than an alert, such as a menu.
juce::AlertWindow* topAlert()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
}

void pressKey (juce::AlertWindow& alert, int keyCode)
{
    // The cast calls through Component's public keyPressed and still reaches AlertWindow's
    // override. The alert may be deleted by the pump that follows, so callers fetch the next one
    // with topAlert().
    static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (keyCode));
    varn::test::deliverPendingMessages();
}

TEST_F (SavePreset, SaveAsksThenReturnSavesACopy)
{
    writePreset ("Glass", "Glass");
    auto& b = makeBar();
    // A name without a file: the live sound has no preset of its own that could be overwritten
    // silently.
    proc->setPatchNameAndFile ("Mine", {});
    proc->patchDirty.store (true);

    b.saveAction();
    // No pump is needed here, as saveAction has the dialog up when it returns.
    auto* dialog = topAlert();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Mine");
    dialog->getTextEditor ("name")->setText ("Glass");
    pressKey (*dialog, juce::KeyPress::returnKey);

    // Return pressed SAVE, and the question opened while pressKey pumped the messages; the dialog
    // pointer is stale from here on.
    auto* question = topAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Preset exists");
    varn::test::writeGallery ("savepreset", "another-preset", *question, 2.0f, varn::chassis);
    pressKey (*question, juce::KeyPress::returnKey); // SAVE COPY, never an overwrite
    EXPECT_EQ (topAlert(), nullptr);
    EXPECT_EQ (proc->getPatchName(), "Glass 2");
    EXPECT_TRUE (patches.getChildFile ("Glass 2.varn").existsAsFile());
    EXPECT_FALSE (proc->patchDirty.load());
}

TEST_F (SavePreset, AFailedOrRefusedSaveIsToldAndKeepsTheUnsavedMark)
{
    // A plain file takes the folder's name, so creating the folder fails on any platform.
    ASSERT_TRUE (patches.getChildFile ("Blocked").replaceWithText ("a file where a folder should be"));
    auto& b = makeBar();
    proc->setPatchNameAndFile ("Mine", {});
    proc->patchDirty.store (true);

    auto t = b.resolveSaveTarget ("Lost", "Blocked");
    b.savePresetAs (t.name, t, t.file);
    auto* failed = topAlert();
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->getName(), "Preset not saved");
    EXPECT_EQ (failed->getProperties()["varnMessage"].toString(),
               "\"Lost\" was not saved: the folder could not be made. Nothing was written.");
    varn::test::writeGallery ("savepreset", "not-saved", *failed, 2.0f, varn::chassis);
    pressKey (*failed, juce::KeyPress::returnKey);
    // A failed save leaves the current name and the dirty flag as they were, so the user still
    // sees that the sound is unsaved.
    EXPECT_EQ (proc->getPatchName(), "Mine");
    EXPECT_TRUE (proc->patchDirty.load());
    b.tick();
    EXPECT_TRUE ((bool) b.getPatchBox().getProperties()["dirty"]);

    // The device name check ignores case, and the message gives the reserved name in capitals.
    t = b.resolveSaveTarget ("con", "");
    b.savePresetAs (t.name, t, t.file);
    auto* refused = topAlert();
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (refused->getProperties()["varnMessage"].toString(),
               "\"con\" was not saved: CON is a name Windows keeps for a device; choose another name. Nothing was "
               "written.");
    pressKey (*refused, juce::KeyPress::escapeKey);
    EXPECT_FALSE (patches.getChildFile ("con.varn").exists());
    EXPECT_TRUE (proc->patchDirty.load());
}
} // namespace

namespace
{
// A host project of `source` (its live sound, name and file) whose inactive B slot holds `blob`,
// named `name` with the file `abFile`.
juce::MemoryBlock hostProject (PALIXAudioProcessor& source, const juce::MemoryBlock& blob, const juce::String& name,
                               const juce::String& abFile)
{
    // Starts from a genuine saved state and replaces only the three attributes of the inactive
    // slot, so the result loads as an ordinary project while its B slot holds whatever the test
    // needs.
    juce::MemoryBlock host;
    source.getStateInformation (host);
    auto xml = palix::readStateChunk (host.getData(), host.getSize()).xml;
    xml->setAttribute ("abBlob", blob.toBase64Encoding());
    xml->setAttribute ("abName", name);
    xml->setAttribute ("abFile", abFile);
    palix::writeStateChunk (*xml, host);
    return host;
}

juce::MemoryBlock patchDocumentWith (float keytrack)
{
    // A separate processor writes the blob, so the fixture's own sound is not disturbed.
    PALIXAudioProcessor p;
    p.setParameterPlain ("op.A.keytrack", keytrack);
    juce::MemoryBlock block;
    p.writeState (block, false);
    return block;
}

// Taken before and after a save, to prove that a file was rewritten or left untouched.
juce::String textOf (const juce::File& f) { return f.loadFileAsString(); }

// SAVE as the user gives it: the save chip, then Return in each alert that comes up (SAVE, then
// SAVE COPY where a question is asked). The titles of the alerts met, in order.
juce::StringArray saveWithReturn (HeaderBar& bar)
{
    juce::StringArray titles;
    varn::test::click (bar.getSaveChip());
    // The limit of three ends the loop even if an alert keeps coming back.
    for (int i = 0; i < 3; ++i)
    {
        auto* alert = topAlert();
        if (alert == nullptr)
            break;
        // The title is read before the key is pressed, because the alert can be gone afterwards. A
        // result of just "Save preset" therefore proves that no question was asked.
        titles.add (alert->getName());
        pressKey (*alert, juce::KeyPress::returnKey);
    }
    return titles;
}

TEST_F (SavePreset, AHostProjectNeverChoosesTheFileSaveWrites)
{
    // Lies outside the patches folder and is not a preset, so any write to it shows as changed
    // text.
    const auto victim = temp.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    PALIXAudioProcessor source;
    source.setPatchNameAndFile ("Mine", {});
    // The project's B slot claims the victim as its file, and its name matches too.
    const auto project = hostProject (source, patchDocumentWith (0.75f), "victim.txt", victim.getFullPathName());

    proc->setStateInformation (project.getData(), (int) project.getSize());
    auto& b = makeBar();
    // Chip 1 is the B slot; switching to it makes the project's name and file candidates for the
    // current preset.
    varn::test::click (b.getAbChip (1));
    b.tick();
    EXPECT_EQ (b.getPatchBox().getText(), "victim.txt");   // the slot's sound and name

    EXPECT_EQ (saveWithReturn (b), juce::StringArray ({ "Save preset" }));
    EXPECT_EQ (textOf (victim), "keep me");
    // The whole name is kept and the extension added, so "victim.txt" becomes "victim.txt.varn" in
    // the patches folder.
    const auto saved = patches.getChildFile ("victim.txt.varn");
    EXPECT_EQ (proc->getPatchFile(), saved);
    EXPECT_EQ (proc->readPatchInfo (saved)["name"].toString(), "victim.txt");
    // The search does not descend into subfolders, so it would find a file written beside the
    // victim but not the one in the patches folder.
    EXPECT_EQ (temp.findChildFiles (juce::File::findFiles, false).size(), 1);   // victim.txt alone
}

TEST_F (SavePreset, AFileTheUserOpenedElsewhereStaysItsOwn)
{
    // Loaded from outside the patches folder: SAVE writes over it as the current preset's own.
    const auto elsewhere = temp.getChildFile ("Away/Far.varn");
    ASSERT_TRUE (PALIXAudioProcessor().savePatch ("Far", "User", {}, "test", elsewhere));
    ASSERT_TRUE (proc->loadPresetFile (elsewhere, {}).isObject());
    // A changed parameter makes the saved text differ from before, so the comparison below shows
    // that the file was really written.
    proc->setParameterPlain ("op.A.keytrack", 0.25f);
    proc->patchDirty.store (true);
    const auto before = textOf (elsewhere);

    auto& b = makeBar();
    // No question, because the target is the very file the preset was loaded from, even though it
    // lies outside the patches folder.
    EXPECT_EQ (saveWithReturn (b), juce::StringArray ({ "Save preset" }));
    EXPECT_NE (textOf (elsewhere), before);
    EXPECT_EQ (proc->getPatchFile(), elsewhere);
    EXPECT_FALSE (patches.getChildFile ("Far.varn").exists());
    EXPECT_FALSE (proc->patchDirty.load());
}

TEST_F (SavePreset, ARefusedSlotLeavesTheNameAndFileSaveWrites)
{
    // The live sound is preset A; the project's B slot names preset B, with a blob whose root is
    // this system's in another case.
    const auto fileA = writePreset ("A", "A");
    const auto fileB = writePreset ("B", "B");
    PALIXAudioProcessor source;
    ASSERT_TRUE (source.loadPresetFile (fileA, {}).isObject());
    juce::XmlElement lowerCase ("palixstate");
    juce::MemoryBlock blob;
    palix::writeStateChunk (lowerCase, blob);
    const auto project = hostProject (source, blob, "B", fileB.getFullPathName());
    const auto keptB = textOf (fileB);

    proc->setStateInformation (project.getData(), (int) project.getSize());
    // Confirms that restoring the project made preset A current, without which the later checks
    // would prove nothing.
    ASSERT_EQ (proc->getPatchFile(), fileA);
    auto& b = makeBar();
    // The switch is refused because the blob cannot be read, so name and file have to stay with A.
    // Had only those two moved to B, the next save would have put A's sound into B's file.
    varn::test::click (b.getAbChip (1));
    b.tick();
    EXPECT_EQ (b.getPatchBox().getText(), "A");
    EXPECT_EQ (proc->getPatchFile(), fileA);

    EXPECT_EQ (saveWithReturn (b), juce::StringArray ({ "Save preset" }));   // its own file: no question
    EXPECT_EQ (textOf (fileB), keptB);
    EXPECT_EQ (proc->getPatchFile(), fileA);
}

TEST_F (SavePreset, SaveCopyNeverOverwritesItsNeighbour)
{
    writePreset ("Bass", "Bass");
    // Occupies the first copy name, so the search for a free one has to go on to 3.
    const auto neighbour = writePreset ("Bass 2", "Bass 2");
    const auto kept = textOf (neighbour);
    auto& b = makeBar();
    proc->setPatchNameAndFile ("Mine", {});

    varn::test::click (b.getSaveChip());
    auto* dialog = topAlert();
    ASSERT_NE (dialog, nullptr);
    // The leading dot is dropped from the file name, so ".Bass" leads to Bass.varn, which exists.
    // The copy ".Bass 2" would likewise land on Bass 2.varn, so ".Bass 3" is the first free one.
    // Testing the typed form alone would miss the neighbour.
    dialog->getTextEditor ("name")->setText (".Bass");
    pressKey (*dialog, juce::KeyPress::returnKey);
    auto* question = topAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getProperties()["varnMessage"].toString(),
               "\".Bass\" is another preset. Save a copy as \".Bass 3\", or overwrite it?");
    varn::test::writeGallery ("savepreset", "copy-of-dotted-name", *question, 2.0f, varn::chassis);
    pressKey (*question, juce::KeyPress::returnKey);

    EXPECT_EQ (textOf (neighbour), kept);
    const auto copy = patches.getChildFile ("Bass 3.varn");
    EXPECT_EQ (proc->getPatchFile(), copy);
    // The name keeps its dot although the file has none.
    EXPECT_EQ (proc->getPatchName(), ".Bass 3");
    // The two presets written at the start plus the copy.
    EXPECT_EQ (b.getPresets().size(), 3u);   // the listing shows what was written
    EXPECT_EQ (b.getPatchBox().getText(), ".Bass 3");
}
} // namespace
