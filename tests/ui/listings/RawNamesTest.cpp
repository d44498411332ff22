// Folders unpacked from an archive made on another system hold names in Latin-1 or another code
// page. The editor lists the patches folder and every user folder beside it: each listing leaves
// such names out (no file is made of them), the lists with room for it say how many and why, and
// a dropped or chosen file with such a name is refused with the reason. The folders here are
// built through the system's own calls (RawNames.h); "Caf\xe9" is the Latin-1 regression input.
#include "support/RawNames.h"

#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "MenuTexts.h"
#include "OpenEditor.h"

#include "platform/TextRules.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/ImportAlert.h"
#include "ui/editor/NativeEditor.h"
#include "ui/editor/PatchBox.h"
#include "ui/fx/editors/IrChip.h"
#include "ui/fx/page/FxPage.h"
#include "ui/fx/strip/Faceplates.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/harmonics/UserShapes.h"
#include "ui/harmonics/UserWaveFiles.h"
#include "ui/keys/ArpPatternLibrary.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/ScaleLibrary.h"
#include "ui/osc/SamplePanel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using varn::test::RawNames;
namespace names = varn::outsidenames;

juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

using varn::test::itemTexts;
using varn::test::subMenu;

TEST (OutsideNames, TextsAndBytesOfNamesThatAreNotUtf8)
{
    EXPECT_EQ (names::leftOutLine (0), "");
    EXPECT_EQ (names::leftOutLine (1), u8 ("1 LEFT OUT \xc2\xb7 NAME THAT IS NOT UTF-8: RENAME IT"));
    EXPECT_EQ (names::leftOutLine (3), u8 ("3 LEFT OUT \xc2\xb7 NAMES THAT ARE NOT UTF-8: RENAME THEM"));

    // Extensions are read from the bytes of the last part, whatever the bytes before them.
    const auto raw = [] (const char* bytes) { return varn::test::rawPathText (bytes); };
    struct Case
    {
        juce::String path;
        bool sample;
    };
    for (const auto& c : { Case { raw ("/a/Caf\xe9.WAV"), true }, Case { raw ("/a/b.flac"), true }, Case { raw ("/a/Na\xefve.aiff"), true },
                           Case { raw ("/a.wav/Caf\xe9"), false }, Case { raw ("/a/wav"), false }, Case { raw ("/a/x.wave"), false },
                           Case { raw ("C:\\x\\kick.Aif"), true }, Case { {}, false } })
        EXPECT_EQ (names::hasExtension (c.path, "wav;aif;aiff;flac"), c.sample) << c.path.toRawUTF8();

    // Shown with the bytes that are not UTF-8 replaced, the good ones kept.
    EXPECT_EQ (names::shownName (raw ("/x/Caf\xe9 \xc3\xa9.wav")), u8 ("Caf\xef\xbf\xbd \xc3\xa9.wav"));
    EXPECT_EQ (names::shownName (raw ("/x/Na\xefve/B\xe4ss.adv")), u8 ("B\xef\xbf\xbdss.adv"));

    const auto split = names::splitPaths (juce::StringArray (raw ("/a/Caf\xe9.wav"), "/a/ok.wav", raw ("/a/Na\xefve.txt")), "wav");
    EXPECT_EQ (split.usable, juce::StringArray ("/a/ok.wav"));
    ASSERT_EQ (split.refused.size(), 1);
    EXPECT_EQ (names::refusedText (split.refused, " - "), u8 ("Caf\xef\xbf\xbd.wav - name is not UTF-8: rename it"));
    EXPECT_EQ (names::refusedText (juce::StringArray (raw ("/a/Caf\xe9.wav"), raw ("/b/Na\xefve.wav"), raw ("/c/\xe9.wav")), ": "),
               u8 ("Caf\xef\xbf\xbd.wav and 2 more: names are not UTF-8: rename them"));
}

// A scratch patches folder with its user folders beside it, each holding one good entry and the
// bad names of badNameStems() (files with the folder's extension, and one folder).
class RawNamesFixture : public varn::test::ScratchPatchesFolder
{
protected:
    RawNamesFixture() : ScratchPatchesFolder ("varn-rawnames-", "VARN/Patches", true) { factorySetInstalled = true; }

    void TearDown() override
    {
        editor.reset();
        bar.reset();
        proc.reset();
        raw.removeAll();
        ScratchPatchesFolder::TearDown();
    }

    juce::File sibling (const char* name)
    {
        const auto folder = patches.getParentDirectory().getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    // The bad names in the folder: a file per stem with the extension, and a folder "Caf\xe9"
    // holding a file that would be listed. Returns how many entries of the folder itself that is.
    int addBadNames (const juce::File& folder, const std::string& extension)
    {
        for (const auto& stem : varn::test::badNameStems())
            raw.file (RawNames::pathIn (folder, stem + extension), "{}");
        raw.folder (RawNames::pathIn (folder, "Caf\xe9 Folder"));
        raw.file (RawNames::pathIn (folder, "Caf\xe9 Folder/Inside" + extension), "{}");
        return (int) varn::test::badNameStems().size() + 1;
    }

    void put (const juce::File& folder, const char* name, const juce::String& text)
    {
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (text, false, false, "\r\n"));
    }

    // A preset with the current sound at the path below the patches folder.
    juce::File writePreset (const juce::String& relPath, const juce::String& name)
    {
        const auto file = patches.getChildFile (relPath + ".varn");
        EXPECT_TRUE (proc->savePatch (name, {}, {}, "test", file)) << relPath;
        proc->setPatchNameAndFile ("Init", {});
        proc->patchDirty.store (false);
        return file;
    }

    // The Latin-1 preset folder of the report: Patches/Caf\xe9/Bass.varn, a top-level
    // Na\xefve.varn, and one good preset. Three entries are left out of the list's scan.
    void addLatin1Presets()
    {
        writePreset ("Good", "Good");
        raw.folder (RawNames::pathIn (patches, "Caf\xe9"));
        raw.moveTo (writePreset ("Bass", "Bass"), RawNames::pathIn (patches, "Caf\xe9/Bass.varn"));
        raw.moveTo (writePreset ("Naive", "Naive"), RawNames::pathIn (patches, "Na\xefve.varn"));
        // Deeper in a good folder too.
        writePreset ("Pads/Soft", "Soft");
        raw.moveTo (writePreset ("Pads/Lost", "Lost"), RawNames::pathIn (patches, "Pads/x\xc3.varn"));
    }

    // Every user folder with a good entry and the bad names.
    void addUserFolders()
    {
        const auto irs = sibling ("IRs");
        irs.getChildFile ("Hall.wav").replaceWithText ("RIFF");
        addBadNames (irs, ".wav");

        const auto samples = sibling ("Samples");
        samples.getChildFile ("Kick.wav").replaceWithText ("RIFF");
        samples.getChildFile ("Drums").createDirectory();
        samples.getChildFile ("Drums/Snare.flac").replaceWithText ("fLaC");
        addBadNames (samples, ".wav");
        raw.file (RawNames::pathIn (samples, "Drums/Hat\xe9.wav"));

        const auto waves = sibling ("Wavetables");
        varn::userwave::Wave wave;
        wave.amps[0] = 1.0f;
        ASSERT_TRUE (varn::userwave::save (waves, "Pad", wave).saved);
        addBadNames (waves, ".varnwt");

        put (sibling ("Shapes"), "Bell.json", R"({"name": "Bell", "points": [0, 0, 0, 1, 1, 0]})");
        addBadNames (sibling ("Shapes"), ".json");
        put (sibling ("Chords"), "Stack.json", R"({"name": "Stack", "intervals": [4, 7]})");
        addBadNames (sibling ("Chords"), ".json");
        put (sibling ("Scales"), "Odd.json", R"({"name": "Odd", "degrees": [0, 4, 7]})");
        addBadNames (sibling ("Scales"), ".json");
        put (sibling ("ArpPatterns"), "Up.json", R"({"name": "Up", "steps": "0 1"})");
        addBadNames (sibling ("ArpPatterns"), ".json");
        put (sibling ("Faceplates"), "REVERB.json", "{}");
        addBadNames (sibling ("Faceplates"), ".json");
        raw.file (RawNames::pathIn (sibling ("Faceplates"), "REVERB\xe9.png"));
    }

    // The editor as a host opens it.
    varn::NativeEditor& openEditor() { return varn::test::openEditorOf (*proc, editor, false); }

    void SetUp() override
    {
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    RawNames raw;
    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::HeaderBar> bar;
    std::unique_ptr<varn::NativeEditor> editor;
};

TEST_F (RawNamesFixture, EveryUserFolderListsOnlyItsWellFormedNames)
{
    addUserFolders();

    struct Listing
    {
        const char* folder;
        std::function<juce::StringArray()> names;
        juce::StringArray expected;
    };
    const auto fileNames = [] (const auto& files)
    {
        juce::StringArray out;
        for (const auto& f : files)
            out.add (f.getFileName());
        return out;
    };
    const auto entryNames = [] (const auto& entries)
    {
        juce::StringArray out;
        for (const auto& e : entries)
            out.add (e.name);
        return out;
    };
    const std::vector<Listing> listings {
        { "IRs", [&] { return fileNames (varn::listIrFiles()); }, { "Hall.wav" } },
        { "Samples", [&] { return fileNames (varn::listSampleFiles (palix::samplesFolder())); }, { "Kick.wav", "Snare.flac" } },
        { "Wavetables", [] { return varn::userwave::listNames (varn::wavetablesFolder()); }, { "Pad" } },
        { "Shapes", [&] { return entryNames (varn::loadUserShapes()); }, { "Bell" } },
        { "Chords", [&] { return entryNames (varn::loadUserChords()); }, { "Stack" } },
        { "Scales", [&] { return entryNames (varn::loadUserScales()); }, { "Odd" } },
        { "ArpPatterns", [&] { return entryNames (varn::loadArpPatterns()); }, { "Up" } },
        { "Faceplates", []
          {
              varn::FaceplateStore store;
              store.rescanFolder (varn::faceplatesFolder());
              juce::StringArray keys;
              for (const auto& [key, entry] : store.entries())
                  keys.add (key);
              return keys;
          },
          { "REVERB.JSON" } },
    };

    for (const auto& l : listings)
    {
        auto listed = l.names();
        listed.sort (false);
        EXPECT_EQ (listed, l.expected) << l.folder << ": " << listed.joinIntoString ("|");
        for (const auto& name : listed)
            EXPECT_TRUE (palix::platform::isOutsideTextUtf8 (name)) << l.folder;
    }

    // The libraries' files themselves, as every library lists them.
    EXPECT_EQ (varn::userlib::listJsonFiles (sibling ("Chords")).size(), 1u);
    // The sample browser walks below: the raw-named folder is counted, not entered, and so is the
    // raw-named file in the good sub-folder.
    int leftOut = 0;
    varn::listSampleFiles (palix::samplesFolder(), &leftOut);
    EXPECT_EQ (leftOut, (int) varn::test::badNameStems().size() + 2);
}

TEST_F (RawNamesFixture, PresetListLeavesThemOutAndSaysHowMany)
{
    addLatin1Presets();
    bar = std::make_unique<varn::HeaderBar> (*proc, [] {});
    bar->setBounds (0, 0, 1109, 34);

    juce::StringArray listed;
    for (const auto& e : bar->getPresets())
        listed.add (e.rel);
    EXPECT_EQ (listed, juce::StringArray ("Pads/Soft.varn", "Good.varn"));

    const auto note = "(off) " + names::leftOutLine (3);
    auto& box = bar->getPatchBox();
    EXPECT_EQ (box.libraryNotes, juce::StringArray (names::leftOutLine (3)));
    const auto browse = itemTexts (box.buildBrowseMenu());
    const int at = browse.indexOf (note);
    ASSERT_GE (at, 0) << browse.joinIntoString ("\n");
    EXPECT_EQ (browse[at + 1], "INIT PRESET");
    EXPECT_TRUE (itemTexts (box.buildSearchMenu ("good")).contains (note));

    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (box.buildBrowseMenu(), scale),
                                                    "header", "browse-left-out", scale)
                         .existsAsFile());

    // A save rebuilds the list: the note stays while the names do.
    proc->setPatchNameAndFile ("Good", patches.getChildFile ("Good.varn").getFullPathName());
    bar->rebuildPresetList();
    EXPECT_EQ (box.libraryNotes, juce::StringArray (names::leftOutLine (3)));
    raw.removeAll();
    bar->rebuildPresetList();
    EXPECT_TRUE (box.libraryNotes.isEmpty());
    EXPECT_EQ (bar->getPresets().size(), 2u);
}

// The editor opens over all of it, its pages show, and the menus of every list that has room
// for it say how many entries were left out.
TEST_F (RawNamesFixture, EditorOpensAndItsListsSayHowManyWereLeftOut)
{
    addLatin1Presets();
    addUserFolders();
    auto& ed = openEditor();
    ed.setSize (1129, 728);
    EXPECT_EQ (ed.getHeaderBar().getPresets().size(), 2u);
    juce::MemoryBlock state;
    proc->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);

    const auto note = "(off) " + names::leftOutLine ((int) varn::test::badNameStems().size() + 1);

    // The IR menu of a strip.
    const auto irMenu = ed.getFxPage().strip (0).buildIrMenu (varn::listIrFiles());
    const auto irItems = itemTexts (irMenu);
    EXPECT_EQ (irItems[2], "HALL") << irItems.joinIntoString ("\n");
    EXPECT_EQ (irItems[3], note);
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (irMenu, scale, &ed.getFxPage().strip (0).getLookAndFeel()),
                                                    "ir-menu", "left-out", scale)
                         .existsAsFile());

    // The wave menu's USER list.
    auto& harmonics = ed.getMainPage().getHarmonicSection();
    const auto waveMenu = harmonics.getWaveCombo().buildMenu();
    const auto* user = subMenu (waveMenu, "USER");
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (itemTexts (*user), juce::StringArray ("Pad", note, "SHOW FOLDER"));
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (*user, scale), "wave-menu", "user-left-out", scale)
                         .existsAsFile());

    // The mod curves' USER SHAPES.
    const auto shapesMenu = varn::userShapesMenu (varn::loadUserShapes(), nullptr);
    EXPECT_EQ (itemTexts (shapesMenu), juce::StringArray ("Bell", note));
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (shapesMenu, scale), "shapes-menu", "left-out", scale)
                         .existsAsFile());

    // The sample browser of OSC A as a SAMPLE source: the walk below counts the bad sub-folder's
    // entry too.
    proc->parameters.getParameter ("op.A.src")->setValueNotifyingHost (
        proc->parameters.getParameter ("op.A.src")->convertTo0to1 (5.0f));
    auto* samples = dynamic_cast<varn::SamplePanel*> (harmonics.getSourcePanel());
    ASSERT_NE (samples, nullptr);
    juce::PopupMenu sampleMenu;
    juce::Array<juce::File> listed;
    samples->buildSampleMenu (sampleMenu, listed);
    const auto sampleItems = itemTexts (sampleMenu);
    EXPECT_EQ (listed.size(), 2);
    EXPECT_TRUE (sampleItems.contains ("(off) " + names::leftOutLine ((int) varn::test::badNameStems().size() + 2)))
        << sampleItems.joinIntoString ("\n");
    for (float scale : { 1.0f, 2.0f })
        EXPECT_TRUE (varn::test::writeGalleryImage (varn::test::paintMenuToImage (sampleMenu, scale), "sample-menu", "left-out", scale)
                         .existsAsFile());

    // Every page paints.
    for (float scale : { 1.0f })
        EXPECT_TRUE (varn::test::writeGallery ("editor", "raw-names", ed, scale).existsAsFile());
}
// A dropped or chosen file whose name is not UTF-8 is refused with that reason in the place's own
// message, and nothing is loaded or changed; the well-formed drop beside it still works.
TEST_F (RawNamesFixture, DroppedAndChosenNamesThatAreNotUtf8AreRefused)
{
    auto& ed = openEditor();
    ed.setSize (1129, 728);
    auto& harmonics = ed.getMainPage().getHarmonicSection();
    juce::StringArray messages;
    harmonics.onMessage = [&messages] (const juce::String& title, const juce::String& text) { messages.add (title + " / " + text); };

    // Real files behind the names: the refusal comes before any look at them.
    const auto downloads = temp.getChildFile ("Downloads");
    downloads.createDirectory();
    const auto kick = downloads.getChildFile ("Kick.wav");
    ASSERT_TRUE (kick.replaceWithText ("RIFF"));
    raw.file (RawNames::pathIn (downloads, "Caf\xe9.wav"), "RIFF");
    raw.file (RawNames::pathIn (downloads, "Na\xefve.varnwt"), R"({"amps": [1]})");
    const auto cafe = varn::test::rawPathText (RawNames::pathIn (downloads, "Caf\xe9.wav"));
    const auto naive = varn::test::rawPathText (RawNames::pathIn (downloads, "Na\xefve.varnwt"));
    const auto cafeShown = u8 ("Caf\xef\xbf\xbd.wav");
    const auto undoSteps = [this] { return proc->undoManager.getUndoDescriptions().size(); };
    const int before = undoSteps();

    // The harmonic section: the drop is taken (to say why), then refused as a whole.
    ASSERT_TRUE (harmonics.isInterestedInFileDrag ({ naive }));
    harmonics.filesDropped ({ naive }, 50, 50);
    harmonics.filesDropped ({ cafe, kick.getFullPathName() }, 50, 50);
    EXPECT_EQ (messages, juce::StringArray (u8 ("Import failed / Na\xef\xbf\xbdve.varnwt \xc2\xb7 name is not UTF-8: rename it"),
                                            u8 ("Import failed / Caf\xef\xbf\xbd.wav \xc2\xb7 name is not UTF-8: rename it")));
    // A file of a kind the section does not take is no reason to refuse.
    EXPECT_FALSE (harmonics.isInterestedInFileDrag ({ varn::test::rawPathText (RawNames::pathIn (downloads, "Caf\xe9.txt")) }));

    // The wave menu's IMPORT WAV... answer.
    messages.clear();
    harmonics.finishWaveImport ({ juce::File (cafe) });
    EXPECT_EQ (messages, juce::StringArray (u8 ("Import failed / ") + cafeShown + u8 (" \xc2\xb7 name is not UTF-8: rename it")));
    EXPECT_EQ (undoSteps(), before);

    // The SAMPLE panel, by a drop on it and by its chooser's answer.
    proc->parameters.getParameter ("op.A.src")->setValueNotifyingHost (
        proc->parameters.getParameter ("op.A.src")->convertTo0to1 (5.0f));
    auto* samples = dynamic_cast<varn::SamplePanel*> (harmonics.getSourcePanel());
    ASSERT_NE (samples, nullptr);
    juce::StringArray alerts;
    samples->showAlert = [&alerts] (const juce::String& title, const juce::String& text) { alerts.add (title + " / " + text); };
    ASSERT_TRUE (samples->isInterestedInFileDrag ({ cafe }));
    samples->filesDropped ({ cafe, kick.getFullPathName() }, 10, 40);
    EXPECT_EQ (alerts, juce::StringArray ("CAN'T LOAD SAMPLE / " + cafeShown + u8 (" \xc2\xb7 name is not UTF-8: rename it")));
    EXPECT_TRUE (proc->getOperatorSampleRef (0).path.isEmpty());
    EXPECT_EQ (undoSteps(), before);
}
} // namespace
