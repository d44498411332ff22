// The SAMPLE / GRANULAR panel: loading through the processor's named steps (and the alerts of
// what fails), the file box and the sample folder's menu, embedding, the markers and grain
// handles as gestures, modulation drops, the waveform image and the animation timer, and the
// gallery of its states.
#include "SourcePanelFixture.h"
#include "../RefusedAudio.h"

#include "engine/voice/SampleStore.h"
#include "state/PatchesDirOverride.h"
#include "state/StateChunk.h"
#include "ui/osc/SamplePanel.h"
#include "ui/route/RouteTestKit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
using varn::SamplePanel;

class SamplePanelTest : public varn::test::SourcePanelFixture
{
protected:
    void SetUp() override
    {
        SourcePanelFixture::SetUp();
        patchesDir.remember();
        temp = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-samplepanel-" + juce::Uuid().toString());
        temp.getChildFile ("Patches").createDirectory();
        patchesDir.pointAt (temp.getChildFile ("Patches"));
    }

    void TearDown() override
    {
        SourcePanelFixture::TearDown();
        patchesDir.restore();
        temp.deleteRecursively();
    }

    juce::File samples() const { return temp.getChildFile ("Samples"); }

    // A 16-bit WAV in the Samples folder (or a sub-folder given in the name); sample i of
    // channel c is value (c, i).
    juce::File writeWav (const juce::String& name, int frames, int channels = 1, double rate = 44100.0,
                         std::function<float (int, int)> value = {})
    {
        auto file = samples().getChildFile (name);
        file.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> buffer (channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                buffer.setSample (c, i, value ? value (c, i) : 0.5f * std::sin (0.05f * (float) i));
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), rate, (unsigned) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        out.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        return file;
    }

    SamplePanel& makeSample (bool granular = false, int osc = 0)
    {
        panel = std::make_unique<SamplePanel> (proc(), osc, granular);
        host->addAndMakeVisible (*panel);
        panel->setBounds (8, 42, 384, 107);
        auto& p = static_cast<SamplePanel&> (*panel);
        p.showAlert = [this] (const juce::String& title, const juce::String& message) { alerts.add (title + " | " + message); };
        return p;
    }

    // Loads a file and lets the panel hear of it.
    bool load (SamplePanel& p, const juce::File& f)
    {
        const bool ok = p.loadSampleFile (f);
        proc().sampleChangeBroadcaster.dispatchPendingMessages();
        return ok;
    }

    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };
    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> out;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (! item.isSeparator && ! item.isSectionHeader)
                out.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }
        return out;
    }

    juce::MouseEvent at (SamplePanel& p, float x, float y, bool shift = false)
    {
        auto mods = left;
        if (shift)
            mods = mods.withFlags (juce::ModifierKeys::shiftModifier);
        return varn::test::makeMouseEvent (p, { { x, y }, mods });
    }

    varn::test::PatchesDirOverride patchesDir;
    juce::File temp;
    juce::StringArray alerts;
};

TEST_F (SamplePanelTest, Texts)
{
    EXPECT_EQ (varn::formatGrainDensity (4.5), "4.5/s");
    EXPECT_EQ (varn::formatGrainDensity (20.0), "20/s");
    EXPECT_EQ (varn::formatGrainDensity (9.96), "10/s");
    EXPECT_EQ (varn::formatMegabytes (352800.0), "0.3 MB");
    EXPECT_EQ (varn::formatMegabytes (9.5 * 1048576.0), "9.5 MB");
    EXPECT_EQ (varn::formatMegabytes (23040000.0), "22 MB");
    EXPECT_EQ (varn::firstSampleFile ({ "/a/notes.txt", "/a/KICK.WAV", "/a/b.flac" }), "/a/KICK.WAV");
    EXPECT_EQ (varn::firstSampleFile ({ "/a/notes.txt", "/a/x.mp3" }), "");
}

TEST_F (SamplePanelTest, LoadsThroughOneNamedStepAndReportsWhatFails)
{
    auto& p = makeSample();
    EXPECT_EQ (p.fileBoxText(), "NO FILE");
    EXPECT_TRUE (p.isInterestedInFileDrag ({ "/x/notes.txt", "/x/KICK.WAV" }));
    EXPECT_FALSE (p.isInterestedInFileDrag ({ "/x/notes.txt" }));

    const auto kick = writeWav ("kick.wav", 19845); // 0.45 s
    ASSERT_TRUE (load (p, kick));
    EXPECT_EQ (proc().undoManager.getUndoDescriptions().joinIntoString ("|"), utf8 ("Load sample: OSC A \xc2\xb7 kick.wav"));
    ASSERT_NE (p.getSample(), nullptr);
    EXPECT_EQ (p.fileBoxText(), utf8 ("KICK \xc2\xb7 0.45s"));

    auto bad = samples().getChildFile ("bad.wav");
    bad.replaceWithText ("not audio");
    EXPECT_FALSE (load (p, bad));
    EXPECT_EQ (alerts, juce::StringArray (utf8 ("CAN'T LOAD SAMPLE | bad.wav \xc2\xb7 not a readable WAV / AIFF / FLAC / Ogg Vorbis file")));
    EXPECT_EQ (p.fileBoxText(), utf8 ("KICK \xc2\xb7 0.45s"));
    EXPECT_EQ (steps(), 1);

    // Dropped files: the first audio file among them, whatever its extension's case.
    const auto pad = writeWav ("PAD.WAV", 441000, 2); // 10 s stereo
    p.filesDropped ({ bad.getFullPathName().replace ("bad.wav", "notes.txt"), pad.getFullPathName() }, 10, 40);
    proc().sampleChangeBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (p.fileBoxText(), utf8 ("PAD \xc2\xb7 10.0s ST"));

    // Refused while the owner says so.
    p.refuseFileDrops = [] { return true; };
    EXPECT_FALSE (p.isInterestedInFileDrag ({ kick.getFullPathName() }));
    p.filesDropped ({ kick.getFullPathName() }, 10, 40);
    EXPECT_EQ (steps(), 2);
}

// A file cut short (a FLAC stream that states a second and holds half of it) plays what it holds
// and says SHORT, as one past a minute says CUT.
TEST_F (SamplePanelTest, AFileCutShortReadsShort)
{
    auto& p = makeSample();
    juce::AudioBuffer<float> audio (1, 44100);
    for (int i = 0; i < 44100; ++i)
        audio.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    juce::MemoryBlock bytes;
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (audio, 0, 44100);
    }
    const auto cut = samples().getChildFile ("download.flac");
    samples().createDirectory();
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));
    ASSERT_TRUE (load (p, cut));
    ASSERT_NE (p.getSample(), nullptr);
    EXPECT_TRUE (p.getSample()->endsEarly);
    EXPECT_LT ((int) p.getSample()->length, 44100);
    const double seconds = (double) p.getSample()->length / 44100.0;
    EXPECT_EQ (p.fileBoxText(), utf8 ("DOWNLOAD \xc2\xb7 ") + juce::String (seconds, 2) + "s SHORT");
    EXPECT_TRUE (regionTips (p)["FILE"].contains ("SHORT = the file ends before the length its header states"));
    writePanelGallery ("sample-short", p, varn::oscSource::sample, 2.0f);
}

// A file that does not load: the plain text when it is not there or not audio at all, the
// loader's own reason when it is audio that was turned down. Nothing changes either way.
TEST_F (SamplePanelTest, ARefusedFileIsReportedWithItsLoadersReason)
{
    auto& p = makeSample();
    ASSERT_TRUE (load (p, writeWav ("kick.wav", 4410)));
    const auto twelve = samples().getChildFile ("twelve.wav"), damaged = samples().getChildFile ("loops.wav");
    const auto words = samples().getChildFile ("words.wav"), gone = samples().getChildFile ("gone.wav");
    ASSERT_TRUE (varn::test::writeBytes (twelve, varn::test::twelveBitWav()));
    ASSERT_TRUE (varn::test::writeBytes (damaged, varn::test::damagedChunkWav()));
    ASSERT_TRUE (words.replaceWithText ("these are words, not samples"));

    const struct
    {
        juce::File file;
        const char* says; // words of the loader's reason; none: the plain text
    } cases[] = { { twelve, "12-bit samples" }, { damaged, "more sample loops than it holds" }, { words, nullptr }, { gone, nullptr } };
    for (const auto& c : cases)
    {
        alerts.clear();
        EXPECT_FALSE (load (p, c.file));
        ASSERT_EQ (alerts.size(), 1) << c.file.getFileName();
        const auto head = "CAN'T LOAD SAMPLE | " + c.file.getFileName() + utf8 (" \xc2\xb7 ");
        if (c.says == nullptr)
        {
            EXPECT_EQ (alerts[0], head + "not a readable WAV / AIFF / FLAC / Ogg Vorbis file");
            continue;
        }
        juce::String reason;
        EXPECT_EQ (palix::smp::loadSampleFile (c.file, &reason), nullptr);
        EXPECT_EQ (alerts[0], head + varn::reasonAsTail (reason));
        EXPECT_TRUE (alerts[0].contains (c.says)) << alerts[0];
    }
    EXPECT_EQ (p.fileBoxText(), utf8 ("KICK \xc2\xb7 0.10s"));
    EXPECT_EQ (steps(), 1);
}

// A sound whose stored file is refused: the file box reads REFUSED and the view gives the
// loader's reason where a missing file reads "· SILENT". A file really missing, or not audio,
// keeps the MISSING texts.
TEST_F (SamplePanelTest, AStoredFileThatIsRefusedShowsItsReasonInTheView)
{
    const auto kick = writeWav ("kick.wav", 4410);
    for (int op : { 1, 2 })
        ASSERT_TRUE (proc().loadOperatorSampleFile (op, kick).isEmpty());
    juce::MemoryBlock state;
    proc().getStateInformation (state);
    auto& p = makeSample (false, 1);
    SamplePanel grains (proc(), 2, true);
    host->addAndMakeVisible (grains);
    grains.setBounds (8, 160, 384, 107);
    const auto restore = [&]
    {
        proc().setStateInformation (state.getData(), (int) state.getSize());
        proc().sampleChangeBroadcaster.dispatchPendingMessages();
    };

    ASSERT_TRUE (varn::test::writeBytes (kick, varn::test::damagedChunkWav()));
    restore();
    ASSERT_TRUE (proc().isOperatorSampleMissing (1));
    EXPECT_EQ (p.fileLabel(), utf8 ("REFUSED \xc2\xb7 KICK"));
    EXPECT_EQ (p.getRefusal(), varn::reasonAsTail (proc().getOperatorSampleRefusal (1)));
    EXPECT_TRUE (p.getRefusal().contains ("more sample loops than it holds")) << p.getRefusal();
    EXPECT_TRUE (p.tooltipAt ({ 100, 60 }).endsWith ("the file was refused: " + p.getRefusal())) << p.tooltipAt ({ 100, 60 });
    EXPECT_TRUE (regionTips (p)["FILE"].contains ("REFUSED = it was found but not loaded"));
    EXPECT_EQ (grains.fileLabel(), utf8 ("REFUSED \xc2\xb7 KICK"));
    for (const float scale : { 1.0f, 2.0f })
    {
        writePanelGallery ("sample-refused", p, varn::oscSource::sample, scale);
        writePanelGallery ("granular-refused", grains, varn::oscSource::granular, scale);
    }

    ASSERT_TRUE (varn::test::writeBytes (kick, varn::test::twelveBitWav()));
    restore();
    EXPECT_TRUE (p.getRefusal().contains ("12-bit samples")) << p.getRefusal();

    // Not there, then not audio: the texts of a missing file.
    for (const bool words : { false, true })
    {
        if (words)
            ASSERT_TRUE (kick.replaceWithText ("these are words, not samples"));
        else
            ASSERT_TRUE (kick.deleteFile());
        restore();
        ASSERT_TRUE (proc().isOperatorSampleMissing (1)) << words;
        EXPECT_EQ (p.fileLabel(), utf8 ("MISSING \xc2\xb7 KICK")) << words;
        EXPECT_TRUE (p.getRefusal().isEmpty()) << words;
        EXPECT_FALSE (p.tooltipAt ({ 100, 60 }).contains ("refused")) << words;
    }
    writePanelGallery ("sample-missing-not-audio", p, varn::oscSource::sample, 1.0f);

    // Back in place: the sample plays and nothing is refused.
    kick.deleteFile();
    writeWav ("kick.wav", 4410);
    restore();
    EXPECT_NE (p.getSample(), nullptr);
    EXPECT_TRUE (p.getRefusal().isEmpty());
    EXPECT_TRUE (proc().getOperatorSampleRefusal (1).isEmpty());
    host->removeChildComponent (&grains);
}

// An embedded sample that the restore refuses (here for its rate) is shown as a refused file is:
// REFUSED and the decoder's reason, where it read as a missing file. Its own file, when it is
// there, still stands in for it.
TEST_F (SamplePanelTest, ARefusedEmbeddedSampleShowsItsReason)
{
    const auto kick = writeWav ("kick.wav", 4410);
    ASSERT_TRUE (proc().loadOperatorSampleFile (1, kick).isEmpty());
    ASSERT_TRUE (proc().setOperatorSampleEmbeddedWithUndo (1, true));
    juce::MemoryBlock state;
    proc().getStateInformation (state);
    auto xml = palix::readStateChunk (state.getData(), state.getSize()).xml;
    ASSERT_NE (xml, nullptr);
    auto* entry = xml->getChildByName ("OpSamples")->getChildByAttribute ("op", "1");
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->getStringAttribute ("flac").isNotEmpty());
    entry->setAttribute ("rate", 384001);
    juce::MemoryBlock refused;
    palix::writeStateChunk (*xml, refused);

    auto& p = makeSample (false, 1);
    const auto restore = [&]
    {
        proc().setStateInformation (refused.getData(), (int) refused.getSize());
        proc().sampleChangeBroadcaster.dispatchPendingMessages();
    };
    ASSERT_TRUE (kick.deleteFile());
    restore();
    ASSERT_TRUE (proc().isOperatorSampleMissing (1));
    EXPECT_EQ (p.fileLabel(), utf8 ("REFUSED \xc2\xb7 KICK"));
    EXPECT_TRUE (p.getRefusal().contains ("384001 Hz")) << p.getRefusal();
    EXPECT_TRUE (p.getRefusal().startsWith ("the embedded sample")) << p.getRefusal();
    EXPECT_TRUE (p.tooltipAt ({ 100, 60 }).endsWith ("the file was refused: " + p.getRefusal())) << p.tooltipAt ({ 100, 60 });
    writePanelGallery ("sample-embedded-refused", p, varn::oscSource::sample, 1.0f);

    // Another sample, then undo: the step brings the refused reference back with its reason.
    const auto snare = writeWav ("snare.wav", 2000);
    ASSERT_TRUE (load (p, snare));
    EXPECT_EQ (p.fileLabel(), "SNARE");
    proc().undoManager.undo();
    proc().sampleChangeBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (p.fileLabel(), utf8 ("REFUSED \xc2\xb7 KICK"));

    // With its file back, the file plays in place of the refused copy.
    writeWav ("kick.wav", 4410);
    restore();
    ASSERT_NE (p.getSample(), nullptr);
    EXPECT_EQ (p.fileLabel(), "KICK");
    EXPECT_TRUE (p.getRefusal().isEmpty());
}

TEST_F (SamplePanelTest, SampleMenuListsTheFolderAndItsCommands)
{
    auto& p = makeSample();
    juce::PopupMenu empty;
    juce::Array<juce::File> files;
    p.buildSampleMenu (empty, files);
    auto items = itemsOf (empty);
    ASSERT_GE (items.size(), 5u);
    EXPECT_EQ (items[0].id, 4);
    EXPECT_EQ (items[0].text, "NO FILES IN " + samples().getFullPathName()); // the real folder, not a fixed text
    EXPECT_FALSE (items[0].enabled);
    EXPECT_FALSE (items[3].enabled) << "CLEAR without a stored path";
    EXPECT_EQ (items[4].text, "EMBED IN PRESET");
    EXPECT_FALSE (items[4].enabled);

    writeWav ("b/snare.wav", 100);
    writeWav ("Zap.aif.txt", 10); // not a sample
    const auto two = writeWav ("a two.wav", 88200); // 2 s mono
    writeWav ("C.flac.wav", 100);
    ASSERT_TRUE (load (p, two));
    juce::PopupMenu menu;
    p.buildSampleMenu (menu, files);
    items = itemsOf (menu);
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (items[0].text, "C.FLAC"); // upper case sorts first
    EXPECT_EQ (items[1].text, "A TWO");
    EXPECT_TRUE (items[1].ticked);
    EXPECT_EQ (items[2].text, "SNARE");
    EXPECT_EQ (items[2].id, 102);
    EXPECT_TRUE (items[5].enabled) << "CLEAR";
    EXPECT_EQ (items[6].text, utf8 ("EMBED IN PRESET  \xc2\xb7  \xe2\x89\xa4 0.3 MB"));
    EXPECT_TRUE (items[6].enabled);

    p.onSampleMenuResult (102, files);
    proc().sampleChangeBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (p.getSample()->name, "snare");
    p.onSampleMenuResult (5, files);
    EXPECT_TRUE (proc().getOperatorSampleRef (0).embed);
    EXPECT_TRUE (alerts.isEmpty()) << "a small sample embeds without a warning";
    p.onSampleMenuResult (3, files);
    proc().sampleChangeBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (p.getSample(), nullptr);
    const auto names = proc().undoManager.getUndoDescriptions();
    EXPECT_EQ (names[1], "Embed sample: OSC A ON"); // newest first
    EXPECT_EQ (names[0], "Clear sample: OSC A");
}

TEST_F (SamplePanelTest, LargeEmbedWarnsAndMissingFilesShowAmber)
{
    auto& p = makeSample (false, 1);
    ASSERT_TRUE (load (p, writeWav ("big.wav", 1100000, 2)));
    p.toggleEmbed();
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_EQ (alerts[0], utf8 ("LARGE EMBEDDED SAMPLE | big \xc2\xb7 24.9 s stereo adds up to 8.4 MB to every preset "
                                "and host session save (FLAC, usually about half of that)."));
    EXPECT_TRUE (proc().getOperatorSampleRef (1).embed) << "the switch stays on";

    PALIXAudioProcessor::OperatorSampleRef ref;
    ref.path = temp.getChildFile ("gone").getChildFile ("kick.wav").getFullPathName();
    proc().setOperatorSample (1, ref, nullptr);
    p.reloadSample();
    EXPECT_TRUE (proc().isOperatorSampleMissing (1));
    EXPECT_EQ (p.fileLabel(), utf8 ("MISSING \xc2\xb7 KICK"));
    writePanelGallery ("sample-missing", p, varn::oscSource::sample, 2.0f);
}

TEST_F (SamplePanelTest, MarkersDragAsGestures)
{
    auto& p = makeSample();
    ASSERT_TRUE (load (p, writeWav ("loop.wav", 44100)));
    // A click on the empty view moves the start marker there.
    p.mouseDown (at (p, p.normToX (0.5f), 60.0f));
    EXPECT_EQ (p.getDragHandle(), SamplePanel::startHandle);
    EXPECT_NEAR (plain ("op.A.sstart"), 0.5f, 1.0e-4f);
    p.mouseDrag (at (p, p.normToX (0.6f), 60.0f));
    EXPECT_NEAR (plain ("op.A.sstart"), 0.6f, 1.0e-4f);
    // Shift continues from where the marker is, ten times finer.
    p.mouseDrag (at (p, p.normToX (0.6f), 60.0f, true));
    p.mouseDrag (at (p, p.normToX (0.6f) + 22.8f, 60.0f, true));
    EXPECT_NEAR (plain ("op.A.sstart"), 0.61f, 1.0e-4f);
    p.mouseUp (at (p, 0.0f, 0.0f));
    EXPECT_EQ (p.getDragHandle(), SamplePanel::none);

    // A drag whose release never arrived (the window lost the mouse) ends at the next press:
    // the host sees its gesture end before the next one begins.
    {
        varn::test::HostEar ear (proc());
        p.mouseDown (at (p, p.normToX (0.3f), 60.0f));
        p.mouseDrag (at (p, p.normToX (0.4f), 60.0f));
        p.mouseDown (at (p, p.normToX (0.5f), 60.0f));
        EXPECT_EQ (ear.openGestures, 1);
        EXPECT_EQ (ear.maxOpen, 1);
        p.mouseUp (at (p, 0.0f, 0.0f));
        EXPECT_EQ (ear.openGestures, 0);
        EXPECT_NEAR (plain ("op.A.sstart"), 0.5f, 1.0e-4f);

        // Also when the panel is hidden before the release (another source shown).
        p.setVisible (true);
        p.mouseDown (at (p, p.normToX (0.3f), 60.0f));
        ASSERT_EQ (ear.openGestures, 1);
        p.setVisible (false);
        EXPECT_EQ (ear.openGestures, 0);
        EXPECT_EQ (p.getDragHandle(), SamplePanel::none);
        p.mouseDrag (at (p, p.normToX (0.7f), 60.0f));
        p.mouseUp (at (p, 0.0f, 0.0f));
        EXPECT_NEAR (plain ("op.A.sstart"), 0.3f, 1.0e-4f);
        EXPECT_EQ (ear.begins, ear.ends);
        p.setVisible (true);
    }
    setPlain ("op.A.sstart", 0.61f);

    // Shift-click on the marker does not jump.
    p.mouseDown (at (p, p.normToX (0.61f) + 3.0f, 60.0f, true));
    EXPECT_NEAR (plain ("op.A.sstart"), 0.61f, 1.0e-4f);
    p.mouseUp (at (p, 0.0f, 0.0f));

    // Loop markers exist only with a loop mode; coinciding markers grab the loop start.
    setPlain ("op.A.slstart", 0.61f);
    setPlain ("op.A.slend", 0.61f);
    EXPECT_EQ (p.handleAt (p.normToX (0.61f), 60.0f), SamplePanel::startHandle);
    press (p, p.segmentRect (2).getCentre());
    EXPECT_EQ (plain ("op.A.sloop"), 2.0f);
    EXPECT_EQ (p.handleAt (p.normToX (0.61f), 60.0f), SamplePanel::loopStartHandle);
    press (p, p.revWell().getCentre());
    EXPECT_EQ (plain ("op.A.srev"), 1.0f);
    EXPECT_EQ (p.modTargetAt ({ 100.0f, 60.0f }), "op.A.sstart");
    EXPECT_EQ (p.modTargetAt ({ 100.0f, 10.0f }), "");
    EXPECT_EQ (p.zoneAt ({ 20.0f, 7.0f }), 1);
    EXPECT_EQ (p.zoneAt ({ 100.0f, 7.0f }), 2);
    EXPECT_EQ (p.zoneAt ({ 340.0f, 7.0f }), 6);

    setPlain ("op.A.slstart", 0.2f);
    setPlain ("op.A.slend", 0.8f);
    writePanelGallery ("sample-ping-rev", p, varn::oscSource::sample, 2.0f);
    EXPECT_EQ (p.getCells().size(), 3u);
    EXPECT_EQ (p.getCells()[2]->getBounds(), juce::Rectangle<int> (337, 32, 46, 58));
}

TEST_F (SamplePanelTest, GrainHandles)
{
    auto& p = makeSample (true, 2);
    EXPECT_EQ (p.modTargetAt ({ 100.0f, 60.0f }), "") << "no sample: no drops";
    ASSERT_TRUE (load (p, writeWav ("pad.wav", 88200))); // 2 s
    EXPECT_EQ (p.getCells().size(), 6u);
    EXPECT_EQ (p.getCells()[4]->getBounds(), juce::Rectangle<int> (249, 54, 52, 53));

    const auto sizeAt = p.sizeHandleRect().getCentre();
    EXPECT_EQ (p.handleAt (sizeAt.x, sizeAt.y), SamplePanel::sizeHandle);
    EXPECT_EQ (p.modTargetAt (sizeAt), "op.C.gsize");
    EXPECT_EQ (p.modTargetAt (p.sprayHandleRect().getCentre()), "op.C.gspray");
    EXPECT_EQ (p.modTargetAt ({ 150.0f, 60.0f }), "op.C.gpos");

    // The size handle dragged onto the position line gives the smallest size.
    p.mouseDown (at (p, sizeAt.x, sizeAt.y));
    EXPECT_EQ (p.getDragHandle(), SamplePanel::sizeHandle);
    p.mouseDrag (at (p, p.normToX (0.25f) - 10.0f, sizeAt.y));
    EXPECT_NEAR (plain ("op.C.gsize"), 0.005f, 1.0e-5f);
    p.mouseUp (at (p, 0.0f, 0.0f));
    // d of the wave width right of the line: 2 d × duration seconds.
    EXPECT_NEAR (p.handleValueFromX (SamplePanel::sizeHandle, p.normToX (0.25f) + 0.05f * 180.0f), 0.2f, 1.0e-4f);

    const auto sprayAt = p.sprayHandleRect().getCentre();
    p.mouseDown (at (p, sprayAt.x, sprayAt.y));
    EXPECT_EQ (p.getDragHandle(), SamplePanel::sprayHandle);
    p.mouseDrag (at (p, sprayAt.x - 60.0f, sprayAt.y));
    EXPECT_EQ (plain ("op.C.gspray"), 0.0f);
    p.mouseUp (at (p, 0.0f, 0.0f));

    // A click away from the handles moves the position there.
    p.mouseDown (at (p, p.normToX (0.8f), 60.0f));
    EXPECT_NEAR (plain ("op.C.gpos"), 0.8f, 1.0e-4f);
    p.mouseUp (at (p, 0.0f, 0.0f));
    press (p, p.segmentRect (1).getCentre());
    EXPECT_EQ (plain ("op.C.gshape"), 1.0f);

    setPlain ("op.C.gspray", 0.3f);
    setPlain ("op.C.gdensity", 200.0f);
    setPlain ("op.C.gsize", 0.3f);
    writePanelGallery ("granular-dense", p, varn::oscSource::granular, 2.0f);
}

TEST_F (SamplePanelTest, WaveformImageAndAnimation)
{
    auto& p = makeSample();
    ASSERT_TRUE (load (p, writeWav ("ramp.wav", 1000, 1, 44100.0, [] (int, int i) { return i < 500 ? 0.1f : 0.0f; })));
    const auto image = varn::test::paintComponentToImage (p, 1.0f);
    const auto& wave = p.getWaveformImage();
    ASSERT_TRUE (wave.isValid());
    EXPECT_EQ (wave.getWidth(), 456);
    const auto id = p.getSample()->id;

    // A peak of 0.1 is drawn 4 times larger: 40 % of the way from the middle to the edge.
    const int h = wave.getHeight(), mid = h / 2;
    int top = mid;
    while (top > 0 && wave.getPixelAt (10, top - 1).getAlpha() > 0)
        --top;
    EXPECT_NEAR ((float) (mid - top), 0.4f * ((float) h / 2.0f - 1.0f), 1.5f);
    EXPECT_EQ (wave.getPixelAt (400, top + 1).getAlpha(), 0) << "the quiet half stays at the zero line";

    // Cached by sample id: painting again keeps the image; REV mirrors it.
    const auto* before = juce::Image::BitmapData (wave, juce::Image::BitmapData::readOnly).data;
    varn::test::paintComponentToImage (p, 1.0f);
    EXPECT_EQ (juce::Image::BitmapData (p.getWaveformImage(), juce::Image::BitmapData::readOnly).data, before);
    setPlain ("op.A.srev", 1.0f);
    varn::test::paintComponentToImage (p, 1.0f);
    EXPECT_GT (p.getWaveformImage().getPixelAt (400, top + 1).getAlpha(), 0);
    EXPECT_EQ (p.getSample()->id, id);

    // Nothing moves: the animation timer stays off.
    p.syncAnimationTimer();
    EXPECT_FALSE (p.isTimerRunning());
    (void) image;
}

TEST_F (SamplePanelTest, GalleryOfTheEmptyStates)
{
    setPlain ("op.A.src", 5.0f);
    auto& s = makeSlot (0);
    auto* p = dynamic_cast<SamplePanel*> (s.getSourcePanel());
    ASSERT_NE (p, nullptr);
    EXPECT_FALSE (p->isGranular());
    EXPECT_TRUE (p->tooltipAt ({ 100, 60 }).endsWith (utf8 (" \xc2\xb7 empty: click to load")));
    EXPECT_TRUE (p->tooltipAt ({ 100, 60 }).startsWith (utf8 ("SAMPLE \xe2\x80\x94 the file")));
    EXPECT_TRUE (regionTips (*p)["FILE"].contains (samples().getFullPathName()));
    varn::test::writeGallery ("source-panel", "sample-empty", s, 2.0f, varn::chassis);
    p->fileDragEnter ({}, 10, 40);
    EXPECT_TRUE (p->isFileDragOver());
    varn::test::writeGallery ("source-panel", "sample-empty-drop", s, 1.0f, varn::chassis);

    setPlain ("op.A.src", 6.0f);
    s.timerCallback();
    ASSERT_NE (dynamic_cast<SamplePanel*> (s.getSourcePanel()), nullptr);
    EXPECT_TRUE (static_cast<SamplePanel*> (s.getSourcePanel())->isGranular());
    varn::test::writeGallery ("source-panel", "granular-empty", s, 2.0f, varn::chassis);
}
} // namespace
