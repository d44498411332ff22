// The impulse-response chip of a REVERB strip: the IR folder's listing and names, the chip's
// caption and steps, the popup's entries and answers, the file chooser's answer, and the one
// undo step every change makes.
#include "../PageFixture.h"
#include "../../RefusedAudio.h"

#include "../../../state/PatchesDirOverride.h"
#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/TextPaint.h"
#include "processor/ModelFiles.h"
#include "support/Gallery.h"
#include "ui/fx/editors/IrChip.h"
#include "support/IrFiles.h"
#include "support/RawNames.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace varn;
using namespace varn::test;

namespace
{
// Fills a stereo buffer with a decaying cosine and writes it at 48 kHz. The second channel runs 20
// samples ahead of the first, so the two differ, and at the default 400 samples the tail has
// fallen to about 0.99^400 = 0.018. The result is false when the write fails, which addIr turns
// into a test failure.
bool writeResponse (const juce::File& file, int length = 400)
{
    // TempFolders leaves the IR folder unmade, so the folder is created here; the first addIr of a
    // test then needs no preparation.
    file.getParentDirectory().createDirectory();
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, std::pow (0.99f, (float) i) * std::cos (0.05f * (float) (i + 20 * c)));
    return irtest::writeWav (file, audio, 48000.0);
}

// The user folders in a fresh temporary tree (the IR folder not yet made).
struct TempFolders
{
    // The members are built before this body runs, so root and irs already hold their paths here.
    // The current folder setting has to be remembered before pointAt replaces it, or the
    // destructor would have nothing to restore. The override names the Patches folder, and
    // listIrFiles then reads the IRs folder beside it.
    TempFolders()
    {
        env.remember();
        root.createDirectory();
        root.getChildFile ("Patches").createDirectory();
        env.pointAt (root.getChildFile ("Patches"));
    }
    // The folder setting goes back first, so nothing is pointed at the tree while it is being
    // deleted.
    ~TempFolders()
    {
        env.restore();
        root.deleteRecursively();
    }
    PatchesDirOverride env;
    // createTempFile picks an unused name and creates nothing; the constructor makes the
    // directory. irs is derived from root, so root must stay declared before it.
    juce::File root = juce::File::createTempFile ("varn-irchip");
    juce::File irs = root.getChildFile ("IRs");
};

// Runs every chip test on slot 0 of a hosted page with its own folders. Since folders is a member,
// the override is in force before gtest calls SetUp and ends after TearDown. In these tests an
// empty path in the slot means the built-in CHARACTER response.
struct IrChipFixture : public HostedPageFixture
{
    TempFolders folders;

    // Turns slot 0 into a REVERB and returns its strip. The algorithm is picked through the
    // normalised value of p5: 0.9 selects the IR algorithm, 0.1 another one. The knobs are laid
    // out again after that because the chip's visibility follows the algorithm, and the history is
    // cleared last so that a test counts its own steps and not this preparation.
    FxSlotStrip& reverb (bool irAlgorithm = true)
    {
        setType (*proc, 0, fxt::reverb);
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        proc->parameters.getParameter ("fx.0.p5")->setValueNotifyingHost (irAlgorithm ? 0.9f : 0.1f);
        refresh();
        auto& st = page->strip (0);
        st.relayoutKnobs();
        proc->undoManager.clearUndoHistory();
        return st;
    }

    // A failed write is reported without stopping the test, and the file is returned either way.
    juce::File addIr (const juce::String& name)
    {
        const auto f = folders.irs.getChildFile (name);
        EXPECT_TRUE (writeResponse (f)) << name;
        return f;
    }

    juce::String path() { return proc->getFxIrPath (0).path; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    // Undoes the whole history; the number of steps it held.
    int undoAll()
    {
        int n = 0;
        // An undo that returns false ends the loop, so a step that cannot be undone neither hangs
        // the test nor gets counted.
        while (proc->undoManager.canUndo() && proc->undoManager.undo())
            ++n;
        return n;
    }
    // The cast is to a reference, so a component without tip regions throws and fails the test
    // instead of giving an empty tip. The point (2, 2) lies inside the chip and inside the 16 px
    // step buttons alike.
    juce::String tip (juce::Component& c) { return dynamic_cast<tips::Regions&> (c).tooltipAt ({ 2, 2 }); }

    // A copy of the menu fields the tests compare; it outlives the menu, which is local to
    // items().
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked, header;
    };
    // Flattens the popup built for the given files. Separators are dropped and section headers
    // kept, so indices count the visible rows: header, CHARACTER, then the files or the disabled
    // entry, then BROWSE and SHOW FOLDER.
    std::vector<Item> items (FxSlotStrip& st, const juce::Array<juce::File>& files)
    {
        std::vector<Item> out;
        auto menu = st.buildIrMenu (files);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (! item.isSeparator)
                out.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader });
        }
        return out;
    }
};

// Builds a single-click event at p in the component's own coordinates. The press position is p as
// well and the dragged flag is false, so a release made here carries no trace of where the press
// was; the button has to remember that it was pressed.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return { source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), p,
             juce::Time::getCurrentTime(), 1, false };
}
} // namespace

// Both slash kinds separate folders whatever the platform. Just the last extension goes, so
// "Room.B.wav" gives "ROOM.B", and a dot in a folder name is not taken for one: "/x.y/noext" gives
// "NOEXT".
TEST (IrFiles, DisplayNamesDropFolderAndExtension)
{
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        { "/home/u/IRs/my hall.wav", "MY HALL" },  { "impulse", "IMPULSE" },
        { "C:\\IRs\\Room.B.wav", "ROOM.B" },      { "/x.y/noext", "NOEXT" },
        { "plate.FLAC", "PLATE" },                 { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (irDisplayName (juce::String::fromUTF8 (c.path)), juce::String (c.name)) << c.path;
}

// The files hold a single "x", so the listing is shown to go by name and not by content. Left out
// are another extension, a name without one, a hidden file, a directory named like a WAV file and
// a file in a subfolder.
TEST (IrFiles, ListingKeepsAudioFilesSortedRegardlessOfCase)
{
    TempFolders t;
    t.irs.createDirectory();
    for (const char* name : { "b.wav", "A.wav", "c.AIFF", "d.aif", "e.Flac", "notes.txt", "impulse", ".hidden.wav" })
        ASSERT_TRUE (t.irs.getChildFile (name).replaceWithText ("x"));
    t.irs.getChildFile ("folder.wav").createDirectory();
    t.irs.getChildFile ("sub").getChildFile ("deep.wav").create();

    juce::StringArray names;
    for (const auto& f : listIrFiles())
        names.add (f.getFileName());
    EXPECT_EQ (names.joinIntoString (" "), "A.wav b.wav c.AIFF d.aif e.Flac");

    // This pair is what proves the case folding: by character code 'B' (66) comes before 'a' (97),
    // so a plain comparison would answer false. The listing above would come out in the same order
    // under either rule.
    EXPECT_TRUE (irPathBefore ("/i/a.wav", "/i/B.wav"));
    EXPECT_TRUE (irPathBefore ("/i/A.wav", "/i/b.wav"));
    EXPECT_FALSE (irPathBefore ("/i/b.wav", "/i/A.wav"));

    t.irs.deleteRecursively();
    EXPECT_TRUE (listIrFiles().isEmpty()); // a missing folder lists nothing
    EXPECT_TRUE (noIrFilesText().startsWith ("NO IRs IN "));
    EXPECT_TRUE (noIrFilesText().endsWith ("/IRS")) << noIrFilesText();
    // Upper-casing the text again and putting back the small s of "IRs" must give the same text,
    // so that s is its one lower-case letter and the folder path is shown in capitals.
    EXPECT_EQ (noIrFilesText(), noIrFilesText().toUpperCase().replace ("NO IRS", "NO IRs"));
}

// The bounds form one row with 2 px gaps: the chip ends at 33 + 134 = 167, the back button covers
// 169 to 185 and the next button starts at 187. The directions -1 and 1 are the deltas that stepIr
// takes.
TEST_F (IrChipFixture, ChipAndStepsShowOnlyForTheIrAlgorithm)
{
    auto& st = reverb();
    ASSERT_NE (st.irChip, nullptr);
    EXPECT_TRUE (st.irChip->isVisible());
    EXPECT_EQ (st.irChip->getBounds(), juce::Rectangle<int> (33, 10, 134, 16));
    EXPECT_EQ (st.irSteps[0]->getBounds(), juce::Rectangle<int> (169, 10, 16, 16));
    EXPECT_EQ (st.irSteps[1]->getBounds(), juce::Rectangle<int> (187, 10, 16, 16));
    EXPECT_EQ (st.irSteps[0]->direction, -1);
    EXPECT_EQ (st.irSteps[1]->direction, 1);
    EXPECT_EQ (st.irChipText(), "IR: CHARACTER");
    EXPECT_EQ (st.irSteps[1]->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    const auto& sep = tipSeparator();
    EXPECT_EQ (tip (*st.irChip), "IR" + sep + "impulse response for REVERB's IR algorithm: click to pick a file "
                                             "(CHARACTER = the built-in room model)");
    const auto stepTip = tip (*st.irSteps[0]);
    EXPECT_TRUE (stepTip.startsWith ("PREVIOUS IR" + sep + "step back through the impulse responses: CHARACTER"));
    EXPECT_TRUE (stepTip.contains (irFolderWording (folders.irs))) << stepTip;
    EXPECT_TRUE (tip (*st.irSteps[1]).startsWith ("NEXT IR" + sep + "step on"));

    // The parameter is changed directly, so relayoutKnobs is called to let the strip take up the
    // new algorithm; the chip and its step buttons hide together.
    proc->parameters.getParameter ("fx.0.p5")->setValueNotifyingHost (0.1f);
    st.relayoutKnobs();
    EXPECT_FALSE (st.irChip->isVisible());
    EXPECT_FALSE (st.irSteps[1]->isVisible());
    setType (*proc, 0, fxt::delay);
    refresh();
    EXPECT_FALSE (st.irChip->isVisible());
}

// Follows one slot through choosing a file, choosing it again, going back to CHARACTER, undo, redo
// and rebinding. The path and the undo name are checked straight after setIrFile, while the
// caption, fileIr and sharedIr are read after refreshIrState has brought the strip up to date with
// the processor.
TEST_F (IrChipFixture, ChoosingAFileIsOneStepThatUndoes)
{
    auto& st = reverb();
    const auto hall = addIr ("my hall.wav");

    st.setIrFile (hall.getFullPathName());
    EXPECT_EQ (lastStep(), "FX: IR MY HALL");
    EXPECT_EQ (path(), hall.getFullPathName());
    EXPECT_FALSE (proc->isFxIrMissing (0));
    st.refreshIrState();
    EXPECT_EQ (st.irChipText(), "IR: MY HALL");
    EXPECT_TRUE (st.fileIr);
    ASSERT_NE (st.sharedIr, nullptr); // the visual draws the loaded file
    // Knobs 0 to 4 are dimmed to 89/255, about 0.35, while a file plays, and knobs 5 to 9 keep
    // full alpha. The tolerance of 0.01 absorbs the rounding of alpha to 8 bits.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (st.unitKnobs[(size_t) i].getAlpha(), i < 5 ? 89.0f / 255.0f : 1.0f, 0.01f) << i;

    // The same file again makes no step.
    proc->undoManager.clearUndoHistory();
    st.setIrFile (hall.getFullPathName());
    EXPECT_FALSE (proc->undoManager.canUndo());

    // An empty path selects CHARACTER, and that is an ordinary undoable change: undo brings the
    // file's path back and redo empties it again.
    st.setIrFile ({});
    EXPECT_EQ (lastStep(), "FX: IR CHARACTER");
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_EQ (path(), hall.getFullPathName());
    ASSERT_TRUE (proc->undoManager.redo());
    EXPECT_TRUE (path().isEmpty());
    st.refreshIrState();
    EXPECT_FALSE (st.fileIr);
    EXPECT_EQ (st.sharedIr, nullptr);
    EXPECT_FLOAT_EQ (st.unitKnobs[0].getAlpha(), 1.0f);

    // A slot that carries a relative path (a patch from another computer) is rebound to the
    // absolute path by choosing the same file.
    proc->setFxIr (0, hall.getFullPathName(), "my hall.wav");
    // Clearing here leaves the rebinding as the one possible step. The absolute path is already
    // the same, so the step proves that a relative path still in the slot counts as a difference;
    // undo has to bring that relative path back too.
    proc->undoManager.clearUndoHistory();
    st.setIrFile (hall.getFullPathName());
    EXPECT_EQ (lastStep(), "FX: IR MY HALL");
    EXPECT_TRUE (proc->getFxIrPath (0).rel.isEmpty());
    ASSERT_TRUE (proc->undoManager.undo());
    EXPECT_EQ (proc->getFxIrPath (0).rel, "my hall.wav");
}

// A file cut short (a FLAC stream that states more than its frames hold) plays what it holds,
// and the chip says it is short.
TEST_F (IrChipFixture, AFileCutShortPlaysWhatItHoldsAndSaysSo)
{
    auto& st = reverb();
    folders.irs.createDirectory();
    juce::AudioBuffer<float> audio (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            audio.setSample (c, i, std::pow (0.9999f, (float) i) * std::sin (0.07f * (float) (i + 9 * c)));
    juce::MemoryBlock bytes;
    {
        // The writer owns the memory stream, and it must be destroyed before bytes is read:
        // closing it finishes the FLAC stream and flushes the last data into the block.
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 48000);
    }
    const auto cut = folders.irs.getChildFile ("cut hall.flac");
    // Keeping the first half of the bytes preserves the header at the front, which goes on stating
    // all 48000 samples while the frames for the later part are gone.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    st.setIrFile (cut.getFullPathName());
    // Short and missing are separate states: a short file still loads, so fileIr is true and the
    // chip shows a warning rather than falling back to CHARACTER.
    EXPECT_FALSE (proc->isFxIrMissing (0));
    EXPECT_TRUE (proc->isFxIrShort (0));
    st.refreshIrState();
    EXPECT_EQ (st.irChipText(), juce::String::fromUTF8 ("IR SHORT \xc2\xb7 CUT HALL"));
    EXPECT_TRUE (st.fileIr);
    EXPECT_EQ (tip (*st.irChip), "IR SHORT" + tipSeparator()
                                     + "the impulse-response file ends before the length its header states (cut short), "
                                       "so the part it holds plays; click to pick another");
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "short", 2.0f);

    // A whole file is not short.
    const auto hall = addIr ("my hall.wav");
    // Loading a whole file has to clear the short state left by the previous one, or the caption
    // would keep its warning.
    st.setIrFile (hall.getFullPathName());
    EXPECT_FALSE (proc->isFxIrShort (0));
    st.refreshIrState();
    EXPECT_EQ (st.irChipText(), "IR: MY HALL");
}

// A file that cannot be read is still accepted as the slot's choice: the step is made and the path
// is kept, while sharedIr stays null and the built-in reverb plays. No toast appears here, unlike
// for a refused file.
TEST_F (IrChipFixture, AnUnreadableFileShowsAsMissing)
{
    auto& st = reverb();
    folders.irs.createDirectory();
    const auto broken = folders.irs.getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but no audio"));

    st.setIrFile (broken.getFullPathName());
    EXPECT_EQ (lastStep(), "FX: IR BROKEN");
    EXPECT_EQ (path(), broken.getFullPathName()); // still the slot's path
    EXPECT_TRUE (proc->isFxIrMissing (0));
    st.refreshIrState();
    EXPECT_EQ (st.irChipText(), juce::String::fromUTF8 ("IR MISSING \xc2\xb7 BROKEN"));
    EXPECT_FALSE (st.fileIr);
    EXPECT_EQ (st.sharedIr, nullptr);
    EXPECT_EQ (tip (*st.irChip), "IR MISSING" + tipSeparator()
                                     + "this preset's impulse-response file was not found, so the built-in "
                                       "character reverb plays; click to pick another");

    // The chip's caption is drawn in amber while missing.
    const auto image = paintComponentToImage (*st.irChip, 1.0f);
    // Looks for one pixel with red above 200, green from 141 to 199 and blue below 60 in the left
    // 100 px of the 134 px chip. The image is painted at scale 1, so its pixels are the chip's own
    // coordinates.
    bool amber = false;
    for (int y = 0; y < image.getHeight() && ! amber; ++y)
        for (int x = 0; x < 100 && ! amber; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            amber = c.getRed() > 200 && c.getGreen() > 140 && c.getGreen() < 200 && c.getBlue() < 60;
        }
    EXPECT_TRUE (amber);
    EXPECT_FALSE (toasts.isToastShown());
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "missing", 2.0f);
}

// An IR file that is there and is audio but was turned down: the chip reads REFUSED in amber,
// its help gives the loader's reason, and a toast says so at once (never cut: the reason
// itself when it fits, else where to read it).
TEST_F (IrChipFixture, ARefusedFileSaysWhyOnTheChipAndInAToast)
{
    auto& st = reverb();
    const auto& sep = tipSeparator();
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = { { "twelve.wav", varn::test::twelveBitWav(), "12-bit samples" },
                  { "loops.wav", varn::test::damagedChunkWav(), "more sample loops than it holds" } };
    for (const auto& c : cases)
    {
        const auto file = folders.irs.getChildFile (c.name);
        ASSERT_TRUE (varn::test::writeBytes (file, c.bytes));
        // The toast of the previous case is taken down first, so the one checked below must come
        // from this file.
        toasts.hideToast();
        st.setIrFile (file.getFullPathName());
        ASSERT_TRUE (proc->isFxIrMissing (0)) << c.name;
        st.refreshIrState();
        const auto name = irDisplayName (file.getFullPathName());
        EXPECT_EQ (st.irChipText(), juce::String::fromUTF8 ("IR REFUSED \xc2\xb7 ") + name);
        EXPECT_EQ (st.irCaption, st.irChipText());
        // The same reason has to reach the tip and, when it fits, the toast; taking it from the
        // processor keeps the test independent of the full wording, of which just the key phrase
        // is checked.
        const auto why = reasonAsTail (proc->getFxIrRefusal (0));
        EXPECT_TRUE (why.contains (c.says)) << why;
        EXPECT_EQ (tip (*st.irChip), "IR REFUSED" + sep + why + ", so the built-in character reverb plays; click to pick another");

        ASSERT_TRUE (toasts.isToastShown()) << c.name;
        const auto toast = toasts.getToastText();
        EXPECT_TRUE (toast == "IR REFUSED: " + why.toUpperCase()
                     || toast == "IR REFUSED" + juce::String::fromUTF8 (" \xc2\xb7 ") + name
                                     + juce::String::fromUTF8 (" \xc2\xb7 THE CHIP'S HELP SAYS WHY"))
            << toast;
        // Measures the toast in its own font: with 24 px added for the sides it must stay within
        // 360 px, which leaves 336 px for the text. A longer reason has to give way to the form
        // that points to the chip's help.
        EXPECT_LE (cachedTextWidth (cachedFont (fontKind::barlow, 8.0f, true, 0.06f), toast) + 24.0f, 360.0f) << toast;
    }

    // Drawn in amber like a missing file, with its help and its toast in the gallery.
    const auto help = tip (*st.irChip);
    const auto box = look->getTooltipBounds (help, {}, { 0, 0, 2000, 2000 });
    const auto toastArea = toasts.getToastBounds().expanded (6);
    for (const float scale : { 1.0f, 2.0f })
    {
        writeGalleryImage (paintComponentToImage (st, scale), "fx-ir", "refused", scale);
        writeGallery ("fx-ir", "refused-help", box.getWidth(), box.getHeight(), scale,
                      [&] (juce::Graphics& g) { look->drawTooltip (g, help, box.getWidth(), box.getHeight()); });
        writeGallery ("fx-ir", "refused-toast", toastArea.getWidth(), toastArea.getHeight(), scale,
                      [&] (juce::Graphics& g)
                      {
                          // Shifts the drawing so that the toast's area, with its 6 px margin,
                          // starts at the image's corner.
                          g.setOrigin (-toastArea.getPosition());
                          toasts.paint (g);
                      });
    }

    // A file that plays again clears it all.
    const auto hall = addIr ("hall.wav");
    st.setIrFile (hall.getFullPathName());
    st.refreshIrState();
    EXPECT_EQ (st.irChipText(), "IR: HALL");
    EXPECT_TRUE (proc->getFxIrRefusal (0).isEmpty());
    EXPECT_FALSE (tip (*st.irChip).contains ("REFUSED"));
}

// The steps form a ring of CHARACTER followed by the sorted files. With three files it has four
// places, so five steps on from CHARACTER give A, B, C, CHARACTER, A. Each step is its own undo
// step, and a step back from CHARACTER lands on the last file.
TEST_F (IrChipFixture, StepsWalkCharacterThenTheFilesAndWrap)
{
    auto& st = reverb();
    const auto a = addIr ("A.wav"), b = addIr ("b.wav"), c = addIr ("C.wav");
    const auto name = [this] { return path().isEmpty() ? juce::String ("CHARACTER") : irDisplayName (path()); };

    juce::StringArray walk;
    for (int i = 0; i < 5; ++i)
    {
        st.stepIr (1);
        walk.add (name());
    }
    EXPECT_EQ (walk.joinIntoString (" "), "A B C CHARACTER A");
    EXPECT_EQ (lastStep(), "FX: IR A");
    EXPECT_EQ (undoAll(), 5);
    EXPECT_TRUE (path().isEmpty());

    st.setIrFile ({});
    st.stepIr (-1);
    EXPECT_EQ (name(), "C");

    // A path outside the list counts as CHARACTER.
    st.setIrFile (folders.root.getChildFile ("elsewhere.wav").getFullPathName());
    st.stepIr (1);
    EXPECT_EQ (name(), "A");

    // With one file the steps alternate.
    b.deleteFile();
    c.deleteFile();
    // The slot is still on A and the folder now holds that file alone, so the step must work from
    // the folder as it is now. The ring has two places, and a step in either direction leads to
    // the other one.
    st.stepIr (1);
    EXPECT_EQ (name(), "CHARACTER");
    st.stepIr (1);
    EXPECT_EQ (name(), "A");
    st.stepIr (-1);
    EXPECT_EQ (name(), "CHARACTER");
    juce::ignoreUnused (a);
}

// With no files a step changes neither the slot nor the history; the toast explains why, in the
// same words as the popup's disabled entry.
TEST_F (IrChipFixture, AnEmptyFolderGivesTheToastAndTheDisabledEntry)
{
    auto& st = reverb();
    st.stepIr (1);
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_TRUE (path().isEmpty());
    EXPECT_TRUE (toasts.isToastShown());
    EXPECT_EQ (toasts.getToastText(), noIrFilesText());
    EXPECT_TRUE (noIrFilesText().endsWith (folders.irs.getFileName().toUpperCase()));

    const auto list = items (st, {});
    // The five rows are the header, CHARACTER (id 1), the disabled notice (id 4), BROWSE (id 2)
    // and SHOW FOLDER (id 3). Files use ids from 100 up, clear of these.
    ASSERT_EQ (list.size(), 5u);
    EXPECT_TRUE (list[0].header);
    EXPECT_EQ (list[0].text, "IMPULSE RESPONSE");
    EXPECT_EQ (list[1].id, 1);
    EXPECT_EQ (list[1].text, "CHARACTER ENGINE");
    EXPECT_TRUE (list[1].ticked);
    EXPECT_EQ (list[2].id, 4);
    EXPECT_EQ (list[2].text, noIrFilesText());
    EXPECT_FALSE (list[2].enabled);
    EXPECT_EQ (list[3].id, 2);
    EXPECT_EQ (list[3].text, juce::String::fromUTF8 ("BROWSE\xe2\x80\xa6"));
    EXPECT_EQ (list[4].id, 3);
    EXPECT_EQ (list[4].text, "SHOW FOLDER");
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "character", 2.0f);
}

// The menu's answer comes later than its listing, so the listing it was built from is handed back
// with the chosen id. A file's id is 100 plus its index in that listing: Big Room is 100 and plate
// 101.
TEST_F (IrChipFixture, PopupListsTheFilesAndItsAnswersUseTheListItShowed)
{
    auto& st = reverb();
    const auto big = addIr ("Big Room.wav"), plate = addIr ("plate.aiff");
    auto files = listIrFiles();
    ASSERT_EQ (files.size(), 2);

    st.setIrFile (plate.getFullPathName());
    const auto list = items (st, files);
    ASSERT_EQ (list.size(), 6u);
    EXPECT_EQ (list[2].id, 100);
    EXPECT_EQ (list[2].text, "BIG ROOM");
    EXPECT_FALSE (list[2].ticked);
    EXPECT_EQ (list[3].id, 101);
    EXPECT_EQ (list[3].text, "PLATE");
    EXPECT_TRUE (list[3].ticked);
    EXPECT_FALSE (list[1].ticked);

    // A file added after the popup opened does not shift its ids.
    addIr ("Alpha.wav");
    proc->undoManager.clearUndoHistory();
    juce::Component::SafePointer<FxSlotStrip> weak (&st);
    // In a fresh listing Alpha.wav would sort first and take id 100. Big Room being chosen shows
    // that the id is resolved in the list passed in.
    FxSlotStrip::onIrMenuResult (weak, files, 100);
    EXPECT_EQ (path(), big.getFullPathName());
    EXPECT_EQ (lastStep(), "FX: IR BIG ROOM");
    EXPECT_EQ (st.irChipText(), "IR: BIG ROOM");

    FxSlotStrip::onIrMenuResult (weak, files, 0);   // dismissed
    // Index 102 - 100 = 2 lies past the end of a list of two files and must be ignored.
    FxSlotStrip::onIrMenuResult (weak, files, 102); // outside the list it showed
    FxSlotStrip::onIrMenuResult (weak, files, 100); // already chosen
    EXPECT_EQ (path(), big.getFullPathName());

    FxSlotStrip::onIrMenuResult (weak, files, 1);
    EXPECT_TRUE (path().isEmpty());
    EXPECT_EQ (lastStep(), "FX: IR CHARACTER");
    // Two steps, BIG ROOM and CHARACTER, are all the history holds, so the three answers that
    // changed nothing left none behind. Undoing both returns to plate, which was chosen before the
    // history was cleared.
    EXPECT_EQ (undoAll(), 2);
    EXPECT_EQ (path(), plate.getFullPathName());
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "character-after-file", 2.0f);
    FxSlotStrip::onIrMenuResult (weak, files, 101);
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "file", 2.0f);
}

// The answer is checked for being an existing file and not for holding audio. A cancelled chooser,
// a folder and an absent file leave the slot and history alone, while Cave.flac, which holds plain
// text, is taken and then shown as missing.
TEST_F (IrChipFixture, TheChoosersAnswerTakesOnlyAnExistingFile)
{
    auto& st = reverb();
    juce::Component::SafePointer<FxSlotStrip> weak (&st);
    const auto outside = folders.root.getChildFile ("Downloads").getChildFile ("Cave.flac");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (outside.replaceWithText ("not audio"));

    FxSlotStrip::onIrFileChosen (weak, {});                                     // cancelled
    FxSlotStrip::onIrFileChosen (weak, outside.getParentDirectory());          // a folder
    FxSlotStrip::onIrFileChosen (weak, folders.root.getChildFile ("no.wav")); // not there
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_TRUE (path().isEmpty());

    // The absolute path the user chose, wherever it lies.
    FxSlotStrip::onIrFileChosen (weak, outside);
    EXPECT_EQ (path(), outside.getFullPathName());
    EXPECT_EQ (lastStep(), "FX: IR CAVE");
    EXPECT_EQ (st.irChipText(), juce::String::fromUTF8 ("IR MISSING \xc2\xb7 CAVE"));

    // The chooser is built but not opened. Its patterns cover the same four extensions that the
    // listing accepts.
    EXPECT_NE (makeIrFileChooser (folders.irs), nullptr);
    EXPECT_EQ (irFilePatterns(), "*.wav;*.aif;*.aiff;*.flac");
}

// A chosen file whose name is not UTF-8 (a Latin-1 name from an archive) is refused before any
// look at it: a toast says why, the slot keeps its response and no step is made.
TEST_F (IrChipFixture, AChosenNameThatIsNotUtf8IsRefusedInAToast)
{
    auto& st = reverb();
    juce::Component::SafePointer<FxSlotStrip> weak (&st);
    RawNames raw;
    folders.irs.createDirectory();
    // The byte 0xE9 followed by a dot is not valid UTF-8, so the file is created through raw path
    // bytes instead of a juce::File name.
    raw.file (RawNames::pathIn (folders.irs, "Caf\xe9.wav"), "RIFF");

    FxSlotStrip::onIrFileChosen (weak, juce::File (rawPathText (RawNames::pathIn (folders.irs, "Caf\xe9.wav"))));
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_TRUE (path().isEmpty());
    ASSERT_TRUE (toasts.isToastShown());
    EXPECT_EQ (toasts.getToastText(), juce::String::fromUTF8 ("IR REFUSED \xc2\xb7 NAME IS NOT UTF-8: RENAME IT"));
    const auto toastArea = toasts.getToastBounds().expanded (6);
    for (const float scale : { 1.0f, 2.0f })
        writeGallery ("fx-ir", "name-refused-toast", toastArea.getWidth(), toastArea.getHeight(), scale,
                      [&] (juce::Graphics& g)
                      {
                          g.setOrigin (-toastArea.getPosition());
                          toasts.paint (g);
                      });

    // The IR menu leaves it out and says so.
    const auto menu = st.buildIrMenu (listIrFiles());
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_TRUE (items.contains (noIrFilesText())) << items.joinIntoString ("|");
    EXPECT_TRUE (items.contains (juce::String::fromUTF8 ("1 LEFT OUT \xc2\xb7 NAME THAT IS NOT UTF-8: RENAME IT")))
        << items.joinIntoString ("|");
    // The raw-named file is removed through the helper that made it, before TempFolders deletes
    // the tree.
    raw.removeAll();
}

// Menu and chooser answers arrive asynchronously and may outlive the strip. A strip of its own on
// slot 3 is destroyed first, which turns the SafePointer null; a file id, the BROWSE id and a
// chosen file must then all leave slot 3 and the history untouched.
TEST_F (IrChipFixture, AnswersAfterTheStripIsGoneDoNothing)
{
    const auto file = addIr ("Room.wav");
    auto lone = std::make_unique<FxSlotStrip> (*proc, 3);
    juce::Component::SafePointer<FxSlotStrip> weak (lone.get());
    lone.reset();
    FxSlotStrip::onIrMenuResult (weak, { file }, 100);
    FxSlotStrip::onIrMenuResult (weak, { file }, 2);
    FxSlotStrip::onIrFileChosen (weak, file);
    EXPECT_TRUE (proc->getFxIrPath (3).path.isEmpty());
    EXPECT_FALSE (proc->undoManager.canUndo());
}

// A click needs a left press and a release inside the 16 by 16 button. The release at (20, 8) is
// outside and steps nothing, yet it clears the pressed state; (15, 15) is still inside and steps
// to the file.
TEST_F (IrChipFixture, StepButtonsClickOnlyWhenReleasedInside)
{
    auto& st = reverb();
    addIr ("One.wav");
    auto& next = *st.irSteps[1];
    // The handlers are called through the base class, where they are public; being virtual, they
    // still run the button's own versions.
    juce::Component& c = next;

    c.mouseEnter (mouseAt (next, { 8, 8 }));
    EXPECT_TRUE (next.hover);
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "next-hover", 2.0f);
    c.mouseDown (mouseAt (next, { 8, 8 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (next.pressed);
    c.mouseDown (mouseAt (next, { 8, 8 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (next.pressed);
    writeGalleryImage (paintComponentToImage (st, 2.0f), "fx-ir", "next-pressed", 2.0f);
    c.mouseUp (mouseAt (next, { 20, 8 }));
    EXPECT_FALSE (next.pressed);
    EXPECT_TRUE (path().isEmpty()); // released outside

    c.mouseDown (mouseAt (next, { 8, 8 }, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp (mouseAt (next, { 15, 15 }));
    EXPECT_EQ (irDisplayName (path()), "ONE");
    c.mouseExit (mouseAt (next, { 30, 8 }));
    EXPECT_FALSE (next.hover);

    auto& back = *st.irSteps[0];
    juce::Component& b = back;
    // From the folder's single file the back button returns to CHARACTER, so the path is empty
    // again.
    b.mouseDown (mouseAt (back, { 8, 8 }, juce::ModifierKeys::leftButtonModifier));
    b.mouseUp (mouseAt (back, { 8, 8 }));
    EXPECT_TRUE (path().isEmpty());
}

// Here the slot is changed on the processor and not through the strip, so the strip keeps its old
// state until refresh runs.
TEST_F (IrChipFixture, ThePageTimerPicksUpChangesMadeElsewhere)
{
    auto& st = reverb();
    const auto hall = addIr ("Hall.wav");
    proc->setFxIr (0, hall.getFullPathName(), {}); // a patch load or undo
    EXPECT_FALSE (st.fileIr);
    refresh();
    EXPECT_EQ (st.irCaption, "IR: HALL");
    EXPECT_TRUE (st.fileIr);
    EXPECT_NE (st.sharedIr, nullptr);
    // The visual must hold the very response object the strip holds, not an equal one, so the
    // pointers are compared.
    EXPECT_EQ (st.visual.snapshot.ir, st.sharedIr); // the visual draws it

    hall.deleteFile();
    // The path stays the same throughout; what changes is the file behind it, and the caption goes
    // from the plain name to MISSING and then to REFUSED as the path is set again.
    proc->setFxIr (0, hall.getFullPathName(), {});
    refresh();
    EXPECT_EQ (st.irCaption, juce::String::fromUTF8 ("IR MISSING \xc2\xb7 HALL"));
    EXPECT_FALSE (st.fileIr);

    // The file back, but damaged: refused, with no toast for a change the user did not make here.
    ASSERT_TRUE (varn::test::writeBytes (hall, varn::test::damagedChunkWav()));
    proc->setFxIr (0, hall.getFullPathName(), {});
    refresh();
    EXPECT_EQ (st.irCaption, juce::String::fromUTF8 ("IR REFUSED \xc2\xb7 HALL"));
    EXPECT_TRUE (tip (*st.irChip).contains ("more sample loops than it holds"));
    EXPECT_FALSE (toasts.isToastShown());
}

// A unit of type convolution is listed as a REVERB. Choosing a file for it first changes the type
// to reverb and then sets the path, which makes two undo steps with the IR step on top; undoing
// both brings back the convolution type and the empty path.
TEST_F (IrChipFixture, AnAliasedUnitBecomesTheReverbItPlaysFirst)
{
    setType (*proc, 0, fxt::convolution);
    setRaw (*proc, "fx.stackBound0", 1.0f);
    setRaw (*proc, "fx.stackBound1", 1.0f);
    refresh();
    auto& st = page->strip (0);
    ASSERT_EQ (st.listedType(), (int) fxt::reverb);
    const auto room = addIr ("Room.wav");
    proc->undoManager.clearUndoHistory();

    // Room.wav is the one file in the folder, so id 100 picks it.
    FxSlotStrip::onIrMenuResult (juce::Component::SafePointer<FxSlotStrip> (&st), listIrFiles(), 100);
    auto* type = dynamic_cast<juce::AudioParameterChoice*> (proc->parameters.getParameter ("fx.0.type"));
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->getIndex(), (int) fxt::reverb);
    EXPECT_EQ (path(), room.getFullPathName());
    EXPECT_EQ (lastStep(), "FX: IR ROOM");
    EXPECT_EQ (undoAll(), 2);
    EXPECT_EQ (type->getIndex(), (int) fxt::convolution);
    EXPECT_TRUE (path().isEmpty());
}
