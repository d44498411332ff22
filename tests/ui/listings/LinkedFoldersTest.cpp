// A preset pack unpacked into the user folders may hold links to files and folders elsewhere.
// The faceplate list leaves links out as every other library does, and no write into a user
// folder goes through a link on the way or over a link: each is refused with a reason the user
// reads, and the place the link leads to is left exactly as it was.
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "OpenEditor.h"

#include "engine/fx/FxMappings.h"
#include "engine/voice/Arpeggiator.h"
#include "platform/FileAccess.h"
#include "processor/PluginProcessor.h"
#include "state/PatchFolders.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/editor/NativeEditor.h"
#include "ui/fx/page/FxPage.h"
#include "ui/fx/strip/FaceplateTemplates.h"
#include "ui/fx/strip/Faceplates.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/harmonics/UserShapes.h"
#include "ui/harmonics/UserWaveFiles.h"
#include "ui/keys/ArpPatternLibrary.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/ScaleLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#if JUCE_LINUX || JUCE_MAC
namespace
{
// The folder the pack's links lead to, as names, sizes and contents: unchanged means nothing was
// written, made or deleted there.
std::map<juce::String, juce::String> contentsOf (const juce::File& folder)
{
    // Keyed by path below the folder, so two snapshots compare equal whatever order the directory
    // iterator returned the entries in.
    std::map<juce::String, juce::String> out;
    for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto f = e.getFile();
        // A fresh block per entry keeps one file's bytes out of the next one's value.
        juce::MemoryBlock bytes;
        if (! f.isDirectory())
            f.loadFileAsData (bytes);
        // The base64 text JUCE makes starts with the byte count, so an empty file gives "0." and
        // still differs from a missing entry. A folder's mark cannot equal a file's text, so a
        // folder swapped for a file of the same name shows up as well.
        out[f.getRelativePathFrom (folder)] = f.isDirectory() ? juce::String ("<folder>") : bytes.toBase64Encoding();
    }
    return out;
}

// Keeps the user folders beside the scratch patches folder, and the places links lead to under
// `elsewhere`. A test makes its links with linkTo(), takes contentsOf (elsewhere), runs the write
// and compares again.
class LinkedFoldersFixture : public varn::test::ScratchPatchesFolder
{
protected:
    LinkedFoldersFixture() : ScratchPatchesFolder ("varn-links-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        // The base set-up comes first and the processor last, so the processor is constructed only
        // once the scratch folders are set up.
        ScratchPatchesFolder::SetUp();
        elsewhere = temp.getChildFile ("elsewhere");
        elsewhere.createDirectory();
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    void TearDown() override
    {
        // The editor refers to its processor, so it has to go first.
        editor.reset();
        proc.reset();
        // The faceplate store is one instance for the whole process and outlives the fixture.
        // Rescanning it with an empty File stops it carrying this test's folder into the next one.
        varn::FaceplateStore::instance().rescanFolder (juce::File());
        ScratchPatchesFolder::TearDown();
    }

    // Returns a user folder next to the patches folder, for example VARN/Wavetables beside
    // VARN/Patches. Calling it again for the same name is fine, so the cases below call it
    // wherever they need the path.
    juce::File sibling (const char* name)
    {
        const auto folder = patches.getParentDirectory().getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    // `link` made a link to elsewhere/<target>, which is made first: a folder, or a file holding
    // `text`.
    void linkTo (const juce::File& link, const juce::String& target, bool folder, const juce::String& text = "kept as it was")
    {
        // ASSERT macros need a function that returns void, and they leave only this helper: a
        // failed step is recorded, but the caller runs on.
        const auto t = elsewhere.getChildFile (target);
        if (folder)
            ASSERT_TRUE (t.createDirectory().wasOk());
        else
            ASSERT_TRUE (t.replaceWithText (text));
        // A link can only be made in a folder that exists.
        link.getParentDirectory().createDirectory();
        ASSERT_TRUE (t.createSymbolicLink (link, true)) << link.getFullPathName();
    }

    // The reference is good until TearDown or the next call, since `editor` owns the object and is
    // replaced each time.
    varn::NativeEditor& openEditor() { return varn::test::openEditorOf (*proc, editor); }

    juce::File elsewhere;
    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::NativeEditor> editor;
};

// The width of 40 is what the DELAY lookup is later checked against, so the two have to change
// together.
juce::Image pictureOf (juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 40, 16, true);
    image.clear (image.getBounds(), c);
    return image;
}
} // namespace

TEST_F (LinkedFoldersFixture, FaceplateLinksAreLeftOutAndNothingIsReadThroughThem)
{
    const auto faceplates = sibling ("Faceplates");
    {
        // The inner scope closes the stream, so the whole picture is on disk before the store
        // reads the folder.
        juce::FileOutputStream out (faceplates.getChildFile ("DELAY.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (pictureOf (juce::Colours::orange), out));
    }
    // Good files elsewhere, reached only through the links.
    linkTo (faceplates.getChildFile ("REVERB.json"), "style.json", false, R"({"tint": "#102030"})");
    {
        juce::FileOutputStream out (elsewhere.getChildFile ("picture.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (pictureOf (juce::Colours::teal), out));
    }
    // Asserted, because with no links in the folder the checks below would pass without testing
    // anything.
    ASSERT_TRUE (elsewhere.getChildFile ("picture.png").createSymbolicLink (faceplates.getChildFile ("REVERB.png"), true));
    ASSERT_TRUE (elsewhere.getChildFile ("picture.png").createSymbolicLink (faceplates.getChildFile ("_ALL@2U.png"), true));

    auto& store = varn::FaceplateStore::instance();
    // Scanned only after the picture and all three links are in place.
    store.rescan();
    juce::StringArray keys;
    for (const auto& [key, entry] : store.entries())
        keys.add (key);
    EXPECT_EQ (keys, juce::StringArray ("DELAY.PNG"));
    const auto reverb = store.lookFor ("REVERB", 2);
    // Following REVERB.json would have set a tint and following a picture link would have given an
    // image, so these two checks cover both kinds of file.
    EXPECT_FALSE (reverb.image.isValid());
    EXPECT_FALSE (reverb.tint.has);
    EXPECT_EQ (store.lookFor ("DELAY", 0).image.getWidth(), 40);

    // As the FX page shows them: the reverb keeps the built-in look.
    auto& ed = openEditor();
    auto& page = ed.getFxPage();
    // Slot 0 becomes the reverb and slot 1 the delay. setValueNotifyingHost takes a value from 0
    // to 1, so the plain type number is converted by the parameter itself.
    for (auto [slot, type] : { std::pair { 0, palix::fxtype::reverb }, std::pair { 1, palix::fxtype::delay } })
    {
        auto* p = proc->parameters.getParameter ("fx." + juce::String (slot) + ".type");
        p->setValueNotifyingHost (p->convertTo0to1 ((float) type));
    }
    for (const char* id : { "fx.stackBound0", "fx.stackBound1" })
        proc->parameters.getParameter (id)->setValueNotifyingHost (
            proc->parameters.getParameter (id)->convertTo0to1 (2.0f));
    // JUCE reports visibility only when it changes, so the page is hidden first to make the
    // showing a real change.
    page.setVisible (false);
    page.setVisible (true);
    EXPECT_EQ (page.strip (0).plateLook.imageFile, "");
    EXPECT_EQ (page.strip (1).plateLook.imageFile, "DELAY.png");
    for (int slot : { 0, 1 })
        varn::test::writeGallery ("fx-strip", slot == 0 ? "faceplate-link-left-out" : "faceplate-beside-a-link",
                                  page.strip (slot), 1.0f);
}

// Every write into a user folder, each meeting a link where it writes: the reason the user
// reads, and the place the link leads to as it was.
TEST_F (LinkedFoldersFixture, EveryWriteRefusesALinkOnTheWayOrAsItsTarget)
{
    auto& ed = openEditor();
    auto& harmonics = ed.getMainPage().getHarmonicSection();
    juce::StringArray messages;
    // Title and text are joined with " / ", which is the form the expected texts in the table
    // have.
    harmonics.onMessage = [&messages] (const juce::String& title, const juce::String& text) { messages.add (title + " / " + text); };
    auto* toasts = varn::findFeedbackLayer (&ed.getFxPage());
    ASSERT_NE (toasts, nullptr);
    // Gives an empty text when no toast is up, so a write that shows none fails the comparison.
    const auto toastNow = [toasts] { return toasts->isToastShown() ? toasts->getToastText() : juce::String(); };
    // The reason quotes the name of the link itself, not of the file being written: a save to
    // Pack/Lead.varn is refused with "Pack".
    const auto link = [] (const char* name) { return "\"" + juce::String (name) + "\" " + palix::platform::writeRefusal::throughLink; };
    // The toast the user reads, into the gallery.
    const auto pictureToast = [toasts] (const char* panel, const char* state)
    {
        const auto area = toasts->getToastBounds().expanded (6);
        for (float scale : { 1.0f, 2.0f })
            varn::test::writeGallery (panel, state, area.getWidth(), area.getHeight(), scale,
                                      [&] (juce::Graphics& g)
                                      {
                                          // Moves the toast's area to the picture's corner. With
                                          // the area at (100, 40), a point at (106, 46) in the
                                          // layer is drawn at (6, 6), inside the margin of 6.
                                          g.setOrigin (-area.getPosition());
                                          toasts->paint (g);
                                      });
    };

    // One row of the table: setUp makes the link, act tries the write and returns the text shown
    // or reported, and says is the text expected.
    struct Write
    {
        const char* what;
        std::function<void()> setUp;
        std::function<juce::String()> act; // what the user reads
        juce::String says;
    };
    // The rows run in order on one fixture and their links stay, so each row uses a target name of
    // its own in `elsewhere`. The lambdas return a string and therefore use EXPECT, as ASSERT
    // would not compile in them.
    const std::vector<Write> writes {
        { "a preset saved into a sub-folder that is a link",
          [&] { linkTo (patches.getChildFile ("Pack"), "presets", true); },
          [&]
          {
              juce::String reason;
              EXPECT_FALSE (proc->savePatch ("Lead", {}, {}, "User", patches.getChildFile ("Pack/Lead.varn"), &reason));
              return reason;
          },
          link ("Pack") },
        { "a preset saved over a link",
          [&] { linkTo (patches.getChildFile ("Old.varn"), "old.varn", false); },
          [&]
          {
              juce::String reason;
              EXPECT_FALSE (proc->savePatch ("Old", {}, {}, "User", patches.getChildFile ("Old.varn"), &reason));
              return reason;
          },
          link ("Old.varn") },
        { "a preset deleted through a link",
          [&] { linkTo (patches.getChildFile ("Gone"), "gone", true); ASSERT_TRUE (elsewhere.getChildFile ("gone/x.varn").replaceWithText ("{}")); },
          [&]
          {
              // The call gives back only a bool, so the row returns its own expected text. The
              // real checks are this one and the snapshot, in which gone/x.varn must still be
              // present.
              EXPECT_FALSE (proc->deletePatchFile (patches.getChildFile ("Gone/x.varn")));
              return link ("Gone");
          },
          link ("Gone") },
        { "the factory set into a category folder that is a link, and its marker",
          [&]
          {
              ASSERT_TRUE (patches.getChildFile (".factory-installed").deleteFile());
              linkTo (patches.getChildFile ("Bass"), "bass", true);
          },
          [&]
          {
              proc->installFactoryPatches();
              // One refused category does not stop the rest, but it does keep the set from
              // counting as installed.
              EXPECT_TRUE (patches.getChildFile ("Lead").isDirectory()) << "the other categories are written";
              EXPECT_FALSE (palix::factoryPatchesInstalled()) << "not complete";
              juce::String reason;
              // The install's own reason is not read here, so a single save into the same linked
              // folder supplies it.
              EXPECT_FALSE (proc->savePatch ("Fat Bass", {}, {}, "Factory", patches.getChildFile ("Bass/Fat Bass.varn"), &reason));
              return reason;
          },
          link ("Bass") },
        { "the factory marker that is a link",
          [&]
          {
              // JUCE's deleteFile also returns true when there is no such file, so this holds
              // whether or not the row before left a marker.
              ASSERT_TRUE (patches.getChildFile (".factory-installed").deleteFile());
              linkTo (patches.getChildFile (".factory-installed"), "marker", false, "0");
          },
          [&]
          {
              palix::markFactoryPatchesInstalled();
              EXPECT_FALSE (palix::factoryPatchesInstalled());
              // Marking reports nothing to this test, so the reason is asked for separately, for
              // the same file.
              return palix::refusalToWriteUserFile (palix::factoryMarkerFile());
          },
          link (".factory-installed") },
        { "the default preset's file that is a link, set and cleared",
          [&] { linkTo (patches.getChildFile (".default-patch"), "default", false, "Other.varn"); },
          [&]
          {
              // Tried twice: the direct call returns the plain reason, while the settings page
              // shows it in a toast in upper case after its own heading.
              EXPECT_EQ (palix::setDefaultPatch ({}), link (".default-patch"));
              ed.getSystemPage().chooseDefaultPreset (1, {});
              pictureToast ("settings", "default-preset-refused-toast");
              return toastNow();
          },
          "DEFAULT PRESET NOT CHANGED: " + link (".default-patch").toUpperCase() },
        { "the wave dragged out into an Exported folder that is a link",
          [&] { linkTo (sibling ("Wavetables").getChildFile ("Exported"), "exported", true); },
          [&]
          {
              EXPECT_EQ (harmonics.exportWaveForDrag(), juce::File());
              // Joined with line breaks, so a second message would make the text differ: exactly
              // one is expected.
              return messages.joinIntoString ("\n");
          },
          "Export failed / Couldn't write Sawtooth.wav: " + link ("Exported") + "." },
        { "the wave exported to a chosen file that is a link",
          [&] { linkTo (sibling ("Wavetables").getChildFile ("Mine.wav"), "mine.wav", false); },
          [&]
          {
              harmonics.finishWavExport (sibling ("Wavetables").getChildFile ("Mine.wav"));
              return messages.joinIntoString ("\n");
          },
          "Export failed / Couldn't write Mine.wav: " + link ("Mine.wav") + "." },
        { "a user wave saved over a link",
          [&] { linkTo (sibling ("Wavetables").getChildFile ("Pad.varnwt"), "pad.json", false, R"({"amps": [1]})"); },
          [&]
          {
              EXPECT_FALSE (harmonics.writeUserWave ("Pad"));
              return messages.joinIntoString ("\n");
          },
          "Save failed / Couldn't write Pad.varnwt: " + link ("Pad.varnwt") + "." },
        { "a library file written over a link",
          [&] { linkTo (sibling ("Chords").getChildFile ("Mine.json"), "mine.json", false); },
          [&]
          {
              juce::String reason;
              // The var takes shared ownership of the new object and frees it.
              EXPECT_FALSE (varn::userlib::writeJsonObject (sibling ("Chords").getChildFile ("Mine.json"), juce::var (new juce::DynamicObject()), &reason));
              return reason;
          },
          link ("Mine.json") },
        { "the faceplate templates with a README that is a link",
          [&] { linkTo (sibling ("Faceplates").getChildFile ("README.txt"), "readme.txt", false); },
          [&]
          {
              juce::String reason;
              EXPECT_FALSE (varn::writeFaceplateTemplates (varn::faceplatesFolder(), &reason));
              // A refused README has to stop the whole set, so no template picture may appear
              // either.
              EXPECT_FALSE (varn::faceplatesFolder().getChildFile ("TEMPLATE-2U.png").exists()) << "nothing at all";
              // The same write again by way of the strip's menu answer, which has to end in a
              // toast.
              ed.getFxPage().strip (0).onFaceplateMenu (1002);
              pictureToast ("fx-page", "templates-refused-toast");
              return reason + "\n" + toastNow();
          },
          link ("README.txt") + "\nTEMPLATES NOT WRITTEN: " + link ("README.txt").toUpperCase() },
    };

    for (const auto& w : writes)
    {
        SCOPED_TRACE (w.what);
        // Messages and toast are cleared for each row, so a text left from the row before cannot
        // pass for this one's.
        messages.clear();
        toasts->hideToast();
        w.setUp();
        // Taken after setUp, which itself writes the link's target into `elsewhere`.
        const auto before = contentsOf (elsewhere);
        EXPECT_EQ (w.act(), w.says);
        EXPECT_EQ (contentsOf (elsewhere), before) << "nothing written where the link leads";
    }
}

// The libraries that choose a file of their own pass a link at the name by: the save takes the
// next free name, and the link and what it leads to stay.
TEST_F (LinkedFoldersFixture, LibrariesPassALinkAtTheNameBy)
{
    // One library: linkName is the file name the save would take first, and written is the name it
    // must take instead.
    struct Library
    {
        const char* folder;
        const char* linkName;
        std::function<bool()> save;
        const char* written;
    };
    // Declared outside the table because the ArpPatterns row captures it by reference and uses it
    // only when the loop calls save.
    palix::arp::Pattern pattern;
    const int notes[] = { 0, 1, -1, 2 };
    pattern = palix::arp::Pattern::fromPlayedNotes (notes, 4);
    const std::vector<Library> libraries {
        { "Shapes", "Bell.json", [] { return varn::saveUserShape ("Bell", { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, varn::loadUserShapes()); }, "Bell 2.json" },
        { "Chords", "Stack.json", [] { return varn::saveUserChord ("Stack", { 4, 7, 0, 0, 0, 0 }, varn::loadUserChords()); }, "Stack 2.json" },
        { "Scales", "Odd.json", [] { return varn::saveUserScale ("Odd", 0x091, varn::loadUserScales()); }, "Odd 2.json" },
        { "ArpPatterns", "Up.json", [&] { return varn::saveArpPattern ("Up", pattern, varn::loadArpPatterns()) == varn::arpPatternSaved; }, "Up 2.json" },
    };
    for (const auto& l : libraries)
    {
        SCOPED_TRACE (l.folder);
        const auto folder = sibling (l.folder);
        // Targets are named after the library, such as Shapes.json, so the four do not meet in
        // `elsewhere`.
        linkTo (folder.getChildFile (l.linkName), juce::String (l.folder) + ".json", false, R"({"name": "elsewhere"})");
        const auto before = contentsOf (elsewhere);
        // The existing entries are loaded inside save, so they are read with the link already in
        // place. For "Bell" with Bell.json taken by the link, the file written is "Bell 2.json".
        EXPECT_TRUE (l.save());
        EXPECT_TRUE (folder.getChildFile (l.written).existsAsFile());
        // Catches a save that replaced the link with a file of its own; the comparison after it
        // catches one that wrote through the link.
        EXPECT_TRUE (folder.getChildFile (l.linkName).isSymbolicLink());
        EXPECT_EQ (contentsOf (elsewhere), before);
    }
}
#endif
