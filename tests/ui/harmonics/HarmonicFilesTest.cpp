// Files and the harmonic section: SAVE WAVE and its failure, user waves from the menu, files
// dropped on the section (routing, overlay, messages), EXPORT WAV... and the drag-out export;
// every wave that arrives lands in the section's working copy and the processor alike.
#include "HarmonicSectionFixture.h"

#include "support/MessagePump.h"
#include "ui/osc/WaveFramePicker.h"

#include <cmath>

namespace
{
using varn::HarmonicSection;
using varn::test::menuItems;
using varn::test::subMenu;

class HarmonicFilesTest : public varn::test::HarmonicSectionFixture
{
protected:
    void SetUp() override
    {
        HarmonicSectionFixture::SetUp();
        section->onMessage = [this] (const juce::String& title, const juce::String& text)
        { messages.add (title + " / " + text); };
    }

    void TearDown() override
    {
        HarmonicSectionFixture::TearDown();
    }

    void drop (const juce::StringArray& paths)
    {
        ASSERT_TRUE (section->isInterestedInFileDrag (paths));
        section->fileDragEnter (paths, 50, 50);
        section->filesDropped (paths, 50, 50);
    }

    // The section's copy and the processor's spectrum of the selected osc agree.
    void expectInSync()
    {
        const auto spectrum = p->getOperatorSpectrum (section->getSelectedOsc());
        for (int k = 0; k < 256; ++k)
            ASSERT_FLOAT_EQ (section->getAmplitudes()[k], spectrum.amps[k]) << k;
    }

    juce::StringArray messages;
};

//==============================================================================
TEST_F (HarmonicFilesTest, SaveWaveWritesTheFileRenamesTheWaveAndReportsAFailure)
{
    section->getWaveCombo().handleMenuResult (5, juce::sendNotificationSync);
    section->finishSaveWave (0, "Ignored");
    EXPECT_FALSE (wavetables().getChildFile ("Ignored.varnwt").exists());

    section->finishSaveWave (1, "  My Saw ");
    EXPECT_TRUE (wavetables().getChildFile ("My Saw.varnwt").existsAsFile());
    EXPECT_EQ (p->getOperatorWaveName (0), "My Saw");
    EXPECT_EQ (comboText(), "My Saw");
    EXPECT_TRUE (messages.isEmpty());

    // The folder cannot be written: the failure is told, the wave keeps its name.
    wavetables().deleteRecursively();
    wavetables().replaceWithText ("not a folder");
    EXPECT_FALSE (section->writeUserWave ("Other"));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Save failed / ")) << messages[0];
    EXPECT_EQ (p->getOperatorWaveName (0), "My Saw");
}

TEST_F (HarmonicFilesTest, UserWaveFromTheMenuIsOneStepThatAlsoReturnsToWave)
{
    put ("Hollow Pad.varnwt", "{\"name\":\"x\",\"amps\":[0.5,0,0.25],\"phases\":[0,0,0.5]}");
    hostSet ("op.A.src", 1.0f); // NOISE
    p->undoManager.clearUndoHistory();
    const float before = section->getAmplitudes()[2];

    auto& combo = section->getWaveCombo();
    combo.buildMenu(); // the names of the latest refresh
    combo.handleMenuResult (2000, juce::sendNotificationSync);
    EXPECT_EQ (undoSteps(), "Wave A: Hollow Pad");
    EXPECT_EQ (section->sourceType(), 0);
    EXPECT_FLOAT_EQ (section->getAmplitudes()[2], 0.25f);
    EXPECT_FLOAT_EQ (section->getPhases()[2], 0.5f);
    expectInSync();
    EXPECT_EQ (comboText(), "Hollow Pad");

    p->undoManager.undo();
    EXPECT_EQ (section->sourceType(), 1);
    EXPECT_FLOAT_EQ (section->getAmplitudes()[2], before);
}

TEST_F (HarmonicFilesTest, UserWavesOfAnyExtensionCaseLoadTheirOwnFiles)
{
    put ("Pad.VARNWT", "{\"amps\":[0.5,0,0.25]}");
    put ("Lead.varnwt", "{\"amps\":[0.5,0,0,0.125]}");
    const bool twoLeads = juce::File::areFileNamesCaseSensitive();
    if (twoLeads)
        put ("Lead.VarnWt", "{\"amps\":[0.5,0,0,0.375]}");

    auto& combo = section->getWaveCombo();
    const auto user = menuItems (*subMenu (combo.buildMenu(), "USER"));
    EXPECT_EQ (user.joinIntoString ("|"), twoLeads ? "2000:Lead|2001:Lead|2002:Pad|---|1001:SHOW FOLDER"
                                                   : "2000:Lead|2001:Pad|---|1001:SHOW FOLDER");

    const int pad = twoLeads ? 2002 : 2001;
    combo.handleMenuResult (pad, juce::sendNotificationSync);
    EXPECT_EQ (undoSteps(), "Wave A: Pad");
    EXPECT_FLOAT_EQ (section->getAmplitudes()[2], 0.25f);
    EXPECT_EQ (comboText(), "Pad");
    expectInSync();

    // Each entry of one name loads the file it was listed with (the one spelt ".varnwt" first,
    // as their file names sort).
    if (twoLeads)
    {
        combo.handleMenuResult (2000, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (section->getAmplitudes()[3], 0.375f);
        combo.handleMenuResult (2001, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (section->getAmplitudes()[3], 0.125f);
    }

    // SAVE WAVE under a listed name replaces the file it lists: no second entry of that name.
    const auto files = wavetables().getNumberOfChildFiles (juce::File::findFiles);
    section->finishSaveWave (1, "Pad");
    EXPECT_EQ (wavetables().getNumberOfChildFiles (juce::File::findFiles), files);
    EXPECT_EQ (menuItems (*subMenu (combo.buildMenu(), "USER")).joinIntoString ("|").removeCharacters ("*"),
               user.joinIntoString ("|"));
    EXPECT_TRUE (messages.isEmpty());

    // An entry whose file went away, or became a folder, since the menu was built loads nothing.
    combo.buildMenu();
    wavetables().getChildFile ("Pad.VARNWT").deleteFile();
    wavetables().getChildFile ("Pad.VARNWT").createDirectory();
    const auto before = undoSteps();
    combo.handleMenuResult (pad, juce::sendNotificationSync);
    EXPECT_EQ (undoSteps(), before);
    EXPECT_TRUE (messages.isEmpty());
}

// Two user waves of one name: PREVIOUS and NEXT step through both entries of the list, each
// loading its own file, and on round the whole list back to where they started.
TEST_F (HarmonicFilesTest, TheArrowsStepThroughUserWavesOfOneName)
{
    if (! juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "the two files need a file system that tells their names apart";
    put ("Pad.VARNWT", "{\"amps\":[0.5,0,0.25]}");
    put ("Pad.varnwt", "{\"amps\":[0.5,0,0.375]}");
    auto& combo = section->getWaveCombo();
    const auto order = section->waveStepOrder();
    ASSERT_EQ (order.size(), 42);
    ASSERT_EQ (combo.getUserNames().joinIntoString ("|"), "Pad|Pad");

    // Where the section stands: a special source, a factory wave, or a user wave by its third
    // partial (0.25 or 0.375).
    const auto shown = [&]() -> juce::String
    {
        if (section->sourceType() != 0)
            return "src " + juce::String (section->sourceType());
        if (combo.getSelectedId() > 0)
            return juce::String (combo.getSelectedId());
        return comboText() + " " + juce::String (section->getAmplitudes()[2], 3);
    };
    combo.setSelectedId (33, juce::dontSendNotification);
    for (const bool next : { true, false })
    {
        juce::StringArray visited;
        for (int i = 0; i < order.size(); ++i)
        {
            section->getArrow (next).onClick();
            visited.add (shown());
        }
        // Each pad once, one after the other, and the whole list round to the start.
        const int first = visited.indexOf ("Pad 0.250"), second = visited.indexOf ("Pad 0.375");
        ASSERT_GE (first, 0) << visited.joinIntoString (", ");
        ASSERT_GE (second, 0) << visited.joinIntoString (", ");
        EXPECT_EQ (next ? second - first : first - second, 1) << visited.joinIntoString (", ");
        EXPECT_EQ (visited[visited.size() - 1], "33") << visited.joinIntoString (", ");
        juce::StringArray unique (visited);
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), order.size()) << visited.joinIntoString (", ");
    }
    EXPECT_TRUE (messages.isEmpty());
}

//==============================================================================
TEST_F (HarmonicFilesTest, FileDragInterestFollowsNamesTheShownPanelAndTheOwnDrag)
{
    const auto in = temp.getChildFile ("in");
    const auto path = [&in] (const char* name) { return in.getChildFile (name).getFullPathName(); };
    EXPECT_TRUE (section->isInterestedInFileDrag ({ path ("a.varnwt"), path ("notes.txt") }));
    EXPECT_TRUE (section->isInterestedInFileDrag ({ path ("b.AIFF") }));
    EXPECT_FALSE (section->isInterestedInFileDrag ({ path ("notes.txt") }));

    hostSet ("op.A.src", 5.0f); // SAMPLE: only audio files
    EXPECT_FALSE (section->isInterestedInFileDrag ({ path ("a.varnwt") }));
    EXPECT_TRUE (section->isInterestedInFileDrag ({ path ("a.varnwt"), path ("c.flac") }));

    section->fileDragEnter ({ path ("c.flac") }, 10, 10);
    EXPECT_TRUE (section->isDropOverlayShown());
    gallery ("drop-overlay", 2.0f);
    section->fileDragExit ({ path ("c.flac") });
    EXPECT_FALSE (section->isDropOverlayShown());
}

TEST_F (HarmonicFilesTest, DroppedFilesGoWhereTheirContentSays)
{
    // A single cycle of 600 samples: the osc's partials, one import step.
    const auto single = writeWav ("Cycle.wav", 600, twoPartials (600));
    drop ({ single.getFullPathName(), temp.getChildFile ("x.txt").getFullPathName() });
    EXPECT_EQ (undoSteps(), "Import wave: OSC A" + juce::String::fromUTF8 (" \xc2\xb7 ") + "Cycle");
    EXPECT_NEAR (section->getAmplitudes()[0], 1.0f, 0.01f);
    EXPECT_NEAR (section->getAmplitudes()[2], 0.5f, 0.01f);
    expectInSync();
    EXPECT_FALSE (section->isDropOverlayShown());

    // Eight frames of 2048: the frame picker opens on them; a picked frame lands in the section.
    const auto table = writeWav ("Eight.wav", 2048 * 8, twoPartials (2048));
    drop ({ table.getFullPathName() });
    auto* picker = dynamic_cast<varn::WaveFramePicker*> (section->getFramePicker());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getTable()->frameCount, 8);
    const auto eight = picker->getTable();
    p->undoManager.clearUndoHistory();
    picker->selectFrame (2, true);
    picker->importSelected (0);
    EXPECT_EQ (undoSteps(), "Import wave: OSC A" + juce::String::fromUTF8 (" \xc2\xb7 Eight \xc2\xb7 F3"));
    EXPECT_NEAR (section->getAmplitudes()[2], 0.5f, 0.01f);
    expectInSync();
    varn::test::deliverPendingMessages();
    EXPECT_EQ (section->getFramePicker(), nullptr);
    p->undoManager.clearUndoHistory();
    section->importAsWavetable (0, eight);
    EXPECT_EQ (section->sourceType(), 7);
    EXPECT_TRUE (undoSteps().find ("Import wavetable: OSC A") != std::string::npos);

    // Ten seconds with no frame layout: a sample, and the source follows.
    const auto longWav = writeWav ("Long.wav", 441000, [] (int i) { return (float) std::sin (i * 0.01); });
    drop ({ longWav.getFullPathName() });
    EXPECT_EQ (section->sourceType(), 5);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // What cannot be read is told and changes nothing.
    hostSet ("op.A.src", 0.0f);
    p->undoManager.clearUndoHistory();
    const auto junk = put ("junk.wav", "RIFF....not a wave");
    drop ({ junk.getFullPathName() });
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Import failed / Not a WAV file.");
    const auto badWave = put ("bad.varnwt", "[1, 2]");
    drop ({ badWave.getFullPathName() });
    EXPECT_EQ (messages[1], "Import failed / " + juce::String::fromUTF8 ("Not an VARN wave file \xe2\x80\x94 it couldn't be read."));
    EXPECT_EQ (undoSteps(), "");
}

// IMPORT AS WAVETABLE in the picker goes through the section for the osc the picker was
// opened for: the section shows that osc again and the table lands there, not on the osc
// selected since.
TEST_F (HarmonicFilesTest, PickerImportsTheWholeTableThroughTheSection)
{
    section->setSelectedOsc (1);
    const auto table = writeWav ("Eight.wav", 2048 * 8, twoPartials (2048));
    drop ({ table.getFullPathName() });
    auto* picker = dynamic_cast<varn::WaveFramePicker*> (section->getFramePicker());
    ASSERT_NE (picker, nullptr);
    section->setSelectedOsc (0);
    p->undoManager.clearUndoHistory();

    picker->importSelected (1);
    EXPECT_EQ (section->getSelectedOsc(), 1);
    EXPECT_EQ (section->sourceType(), 7);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("op.A.src")->load(), 0.0f);
    EXPECT_EQ (undoSteps(), "Import wavetable: OSC B" + juce::String::fromUTF8 (" \xc2\xb7 ") + "Eight");
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
    varn::test::deliverPendingMessages();
    EXPECT_EQ (section->getFramePicker(), nullptr);
}

TEST_F (HarmonicFilesTest, SeveralWavsAskIntoOscOrAsOneWavetable)
{
    const auto a = writeWav ("A.wav", 600, twoPartials (600));
    const auto b = writeWav ("B.wav", 600, twoPartials (600));
    const auto aiff = temp.getChildFile ("in").getChildFile ("C.aiff");
    juce::StringArray asked;
    section->onWavChoice = [&asked] (int wavs, bool wavetableDefault) { asked.add (juce::String (wavs) + (wavetableDefault ? " table" : " oscs")); };
    drop ({ a.getFullPathName(), b.getFullPathName(), aiff.getFullPathName() });
    EXPECT_EQ (asked.joinIntoString ("|"), "2 oscs");
    EXPECT_EQ (undoSteps(), "");

    // INTO OSC from B: two oscs take the two WAVs, the missing AIFF is told in the summary.
    section->applyWavImportChoice ({ a, b, aiff }, 1, 1);
    EXPECT_EQ (section->getSelectedOsc(), 1);
    EXPECT_EQ (section->getLastWavImport().imported, 2);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].startsWith ("Import finished / ")) << messages[0];
    EXPECT_NEAR (section->getAmplitudes()[2], 0.5f, 0.01f);
    expectInSync();
    EXPECT_EQ (undoSteps(), "Import 2 WAVS");

    // Cancel changes nothing; AS ONE WAVETABLE makes a two-frame table; only long recordings
    // fall back to the first one as a sample.
    section->applyWavImportChoice ({ a, b }, 0, 0);
    EXPECT_EQ (section->getSelectedOsc(), 1);
    section->applyWavImportChoice ({ a, b }, 0, 2);
    EXPECT_EQ (section->sourceType(), 7);
    const auto l1 = writeWav ("L1.wav", 441000, [] (int i) { return (float) std::sin (i * 0.01); });
    const auto l2 = writeWav ("L2.wav", 441000, [] (int i) { return (float) std::sin (i * 0.02); });
    messages.clear();
    section->applyWavImportChoice ({ l1, l2 }, 2, 1);
    EXPECT_EQ (section->getSelectedOsc(), 2);
    EXPECT_EQ (section->sourceType(), 5);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");

    // A dragged-out file of the section's own is not taken back.
    section->getWaveCombo().performDrag = [] (const juce::File&) {};
    auto& combo = static_cast<juce::Component&> (section->getWaveCombo());
    combo.mouseDown (varn::test::makeMouseEvent (section->getWaveCombo(), { { 20.0f, 14.0f } }));
    combo.mouseDrag (varn::test::makeMouseEvent (section->getWaveCombo(), { { 30.0f, 14.0f }, {}, { 20.0f, 14.0f }, true }));
    EXPECT_TRUE (section->getWaveCombo().isExternalDragRunning());
    EXPECT_FALSE (section->isInterestedInFileDrag ({ a.getFullPathName() }));
    combo.mouseUp (varn::test::makeMouseEvent (section->getWaveCombo(), { { 30.0f, 14.0f } }));
}

//==============================================================================
TEST_F (HarmonicFilesTest, ExportsWriteAFreeNameAndTellAFailure)
{
    section->getWaveCombo().handleMenuResult (3, juce::sendNotificationSync); // Triangle
    const auto first = section->exportWaveForDrag();
    const auto second = section->exportWaveForDrag();
    EXPECT_EQ (first, second);
    EXPECT_EQ (first, wavetables().getChildFile ("Exported").getChildFile ("Triangle.wav"));
    EXPECT_TRUE (first.existsAsFile());
    EXPECT_EQ (section->defaultWaveFileName(), "Triangle");

    // A typed name with another extension must not replace an existing "<name>.wav" unasked.
    const auto folder = temp.getChildFile ("out");
    folder.createDirectory();
    folder.getChildFile ("Mine.wav").replaceWithText ("keep me");
    section->finishWavExport (folder.getChildFile ("Mine.txt"));
    EXPECT_EQ (folder.getChildFile ("Mine.wav").loadFileAsString(), "keep me");
    EXPECT_TRUE (folder.getChildFile ("Mine 2.wav").existsAsFile());
    EXPECT_TRUE (messages.isEmpty());

    const auto blocked = temp.getChildFile ("blocker");
    blocked.replaceWithText ("a file where a folder should be");
    section->finishWavExport (blocked.getChildFile ("Sub.wav"));
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Export failed / Couldn't write Sub.wav.");
}

TEST_F (HarmonicFilesTest, AnImportForAnotherOscSelectsItFirst)
{
    float amps[256] {}, phases[256] {};
    amps[1] = 0.75f;
    EXPECT_TRUE (section->applyImportedWave (2, amps, phases, "Second"));
    EXPECT_EQ (section->getSelectedOsc(), 2);
    EXPECT_EQ (undoSteps(), "Import wave: OSC C" + juce::String::fromUTF8 (" \xc2\xb7 ") + "Second");
    expectInSync();
    EXPECT_FALSE (section->applyImportedWave (2, amps, phases, "Second")); // nothing would change
}
} // namespace

namespace
{
TEST_F (HarmonicFilesTest, TheWaveBecomesAShapeForTheClipboardAndTheUserShapes)
{
    section->getWaveCombo().handleMenuResult (1, juce::sendNotificationSync); // Sine
    varn::shapeClipboard().clear();
    section->performShapeItem (4100);
    const auto& shape = varn::shapeClipboard();
    ASSERT_GE (shape.size(), 3u * 5u);
    const int n = (int) shape.size() / 3;
    EXPECT_LE (n, 16);
    EXPECT_NEAR (shape[1], 0.5f, 0.02f);             // starts at the middle
    EXPECT_NEAR (shape[(size_t) (3 * (n - 1) + 1)], 0.5f, 0.02f);
    EXPECT_NEAR (varn::shapeValueAt (shape, 0.25f), 1.0f, 0.05f);
    EXPECT_NEAR (varn::shapeValueAt (shape, 0.75f), 0.0f, 0.05f);

    EXPECT_TRUE (section->saveWaveAsUserShape ("Sine Wave"));
    const auto saved = varn::loadUserShapes();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].name, "Sine Wave");
    section->saveWaveAsShapeClosed (0, "Not This");
    EXPECT_EQ (varn::loadUserShapes().size(), 1u);

    // A silent wave: nothing copied, no box, the clipboard as it was.
    section->applyEditMenuItem (4200, -1);
    const auto before = varn::shapeClipboard();
    section->performShapeItem (4100);
    section->performShapeItem (4102);
    EXPECT_EQ (varn::shapeClipboard(), before);
    EXPECT_EQ (section->getShapeBox(), nullptr);
    ASSERT_EQ (messages.size(), 2);
    EXPECT_TRUE (messages[0].startsWith ("Nothing copied / "));
    EXPECT_TRUE (messages[1].startsWith ("Shape not saved / "));
}
} // namespace
