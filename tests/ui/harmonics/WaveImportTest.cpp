// Files becoming an oscillator's sound through the processor: user waves and WAV imports as one
// named undo step each, the frame picker's table, user wavetables and samples, every refusal with
// its text and no change, and the routing of dropped files.
#include "WaveFilesFixture.h"
#include "../RefusedAudio.h"

#include "ui/harmonics/WaveImport.h"

#include <cmath>

namespace
{
using varn::userwave::Wave;
namespace wi = varn::waveimport;

// A middle dot with a space on each side. The bytes are UTF-8 outside ASCII, so they go through
// fromUTF8; the plain juce::String constructor for char pointers expects ASCII. Expected step
// names and messages are joined with it.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

class WaveImport : public varn::test::WaveFilesFixture
{
protected:
    // The base makes the scratch folder first, so the processor is built with it in place. The
    // history is cleared last, which lets steps() count from zero whatever the setup left behind.
    void SetUp() override
    {
        WaveFilesFixture::SetUp();
        p = makeProcessor();
        // Each notification adds its oscillator index and nothing clears the list, so a test sees
        // every spectrum change since SetUp, repeats included.
        p->onSpectrumChanged = [this] (int op) { changedOps.add (op); };
        p->undoManager.clearUndoHistory();
    }

    void TearDown() override
    {
        // The processor goes before the base takes down the scratch folder, the reverse of the
        // order in SetUp.
        p.reset();
        WaveFilesFixture::TearDown();
    }

    // Amplitudes and phases are copied into a Wave so that whole arrays compare with one EXPECT_EQ
    // and a test can keep a snapshot from before a change.
    Wave spectrumOf (int op) const
    {
        const auto s = p->getOperatorSpectrum (op);
        Wave w;
        std::copy (std::begin (s.amps), std::end (s.amps), w.amps.begin());
        std::copy (std::begin (s.phases), std::end (s.phases), w.phases.begin());
        return w;
    }

    int steps() const { return p->undoManager.getUndoDescriptions().size(); }
    juce::String lastStep() const { return p->undoManager.getUndoDescription(); }

    // A refusal: the text, and nothing of the oscillator or the history changed.
    void expectRefused (const wi::Outcome& o, int op, const juce::String& text)
    {
        // Holds only if the test stored `before` from the same oscillator, the undo history is
        // empty and no spectrum change has been notified yet. The checks are all EXPECT, so one
        // wrong refusal does not hide the next ones.
        EXPECT_EQ (o.message.title, "Import failed");
        EXPECT_EQ (o.message.text, text);
        EXPECT_FALSE (o.changed);
        EXPECT_EQ (o.pickFrom, nullptr);
        EXPECT_EQ (steps(), 0);
        EXPECT_EQ (spectrumOf (op).amps, before.amps);
        EXPECT_TRUE (changedOps.isEmpty());
    }

    std::unique_ptr<PALIXAudioProcessor> p;
    juce::Array<int> changedOps;
    // Filled by the test itself, not by SetUp; expectRefused compares the amplitudes of the
    // oscillator with it.
    Wave before;
};
} // namespace

TEST_F (WaveImport, UserWaveLoadsAsOneStepThatUndoesSourceSpectrumAndName)
{
    // Partials count from 0, so amps[0] is the fundamental and amps[4] the fifth partial. The one
    // phase that is not zero shows that phases survive the trip through the file too.
    Wave w;
    w.amps[0] = 0.5f;
    w.amps[4] = 1.0f;
    w.phases[4] = 0.25f;
    ASSERT_TRUE (wi::saveUserWave (*p, 1, "Hollow", w).saved);
    EXPECT_EQ (p->getOperatorWaveName (1), "Hollow"); // the save names the wave, without a step
    EXPECT_EQ (steps(), 0);

    // The wave menu lists it and loads its file, onto an oscillator that plays NOISE.
    const auto listed = varn::userwave::listWaves (varn::wavetablesFolder());
    ASSERT_EQ (listed.size(), 1u);
    ASSERT_EQ (listed[0].name, "Hollow");
    const auto file = listed[0].file;
    hostSet (*p, "op.C.src", 1.0f);
    // Taken after the source was set to NOISE and before the load: undo has to come back to
    // exactly this state, with the source at 1.0.
    const auto spectrumBefore = spectrumOf (2);
    const auto nameBefore = p->getOperatorWaveName (2);

    ASSERT_TRUE (wi::loadUserWave (*p, 2, file, "Hollow"));
    EXPECT_EQ (spectrumOf (2).amps, w.amps);
    EXPECT_EQ (spectrumOf (2).phases, w.phases);
    EXPECT_EQ (p->getOperatorWaveName (2), "Hollow");
    EXPECT_EQ (plain (*p, "op.C.src"), 0.0f);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "Wave C: Hollow");
    // One entry, for oscillator 2: the load notifies once although source, spectrum and name all
    // change, and the earlier save from oscillator 1 notified nothing.
    EXPECT_EQ (changedOps, juce::Array<int> { 2 });

    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_EQ (spectrumOf (2).amps, spectrumBefore.amps);
    EXPECT_EQ (p->getOperatorWaveName (2), nameBefore);
    EXPECT_EQ (plain (*p, "op.C.src"), 1.0f);

    ASSERT_TRUE (p->undoManager.redo());
    EXPECT_EQ (spectrumOf (2).amps, w.amps);
    EXPECT_EQ (plain (*p, "op.C.src"), 0.0f);

    // The same wave again changes nothing and makes no step.
    EXPECT_TRUE (wi::loadUserWave (*p, 2, file, "Hollow"));
    EXPECT_EQ (steps(), 1);

    // A failed save names nothing.
    varn::wavetablesFolder().getChildFile ("Blocked.varnwt").createDirectory();
    // A folder now stands at the path the wave file would take, so the write cannot succeed.
    // Oscillator 1 must keep "Hollow", the name from its last good save.
    const auto blocked = wi::saveUserWave (*p, 1, "Blocked", w);
    EXPECT_FALSE (blocked.saved);
    EXPECT_EQ (blocked.message.title, "Save failed");
    EXPECT_EQ (p->getOperatorWaveName (1), "Hollow");
}

TEST_F (WaveImport, RefusedFilesChangeNothing)
{
    // Every refusal below aims at oscillator 0, so one snapshot serves them all.
    before = spectrumOf (0);

    // The text is valid JSON but an array, so it is the shape of the content that is refused here,
    // not its syntax.
    expectRefused (wi::importWaveFile (*p, 0, put ("broken.varnwt", "[1, 2]")), 0,
                   juce::String::fromUTF8 ("Not an VARN wave file \xe2\x80\x94 it couldn't be read."));
    expectRefused (wi::importWaveFile (*p, 0, put ("text.wav", "RIFF....nope")), 0, "Not a WAV file.");
    expectRefused (wi::importWaveFile (*p, 0, temp.getChildFile ("missing.wav")), 0, "File not found.");
    expectRefused (wi::importWaveFile (*p, 0, writeWav ("short.wav", 5, [] (int) { return 0.5f; })), 0,
                   "Too short to be a single-cycle wave.");
    // 600 samples are enough to pass the length check that stopped the 5 samples of short.wav, so
    // this file gets as far as the check for silence.
    expectRefused (wi::importWaveFile (*p, 0, writeWav ("flat.wav", 600, [] (int) { return 0.0f; })), 0,
                   juce::String::fromUTF8 ("That wave is silent \xe2\x80\x94 nothing to import."));
    // A default Wavetable holds no frames. It is handed over directly, without a file, to reach
    // the check of the table itself.
    expectRefused (wi::importTable (*p, 0, std::make_shared<const varn::wtio::Wavetable>()), 0, "That file has no audio.");

    // On an oscillator that plays WAVETABLE a silent frame makes no user table.
    hostSet (*p, "op.A.src", (float) wi::sourceWavetable);
    // Clears whatever the source change left in the history, since expectRefused demands zero
    // steps.
    p->undoManager.clearUndoHistory();
    // The same silent file as above, now with "table" in the text: the source of the oscillator
    // decides what the import tries to make.
    expectRefused (wi::importWaveFile (*p, 0, temp.getChildFile ("in").getChildFile ("flat.wav")), 0,
                   juce::String::fromUTF8 ("That table is silent \xe2\x80\x94 nothing to import."));
    EXPECT_EQ (p->getOperatorWavetable (0), nullptr);

    // Only a file that gave audio moves the chooser's start.
    EXPECT_EQ (varn::lastWaveImportFolder(), temp.getChildFile ("in").getFullPathName());
}

TEST_F (WaveImport, SingleCycleWavBecomesThePartialsAsOneImportStep)
{
    const auto file = writeWav ("Glass Pad.wav", 600, twoPartials (600));
    hostSet (*p, "op.B.src", 4.0f); // FORMANT: the import switches back to WAVE

    // 600 samples do not make a 2048-sample frame, so the whole file is taken as one cycle and
    // turned into partials.
    const auto o = wi::importWaveFile (*p, 1, file);
    EXPECT_TRUE (o.message.isEmpty());
    EXPECT_TRUE (o.changed);

    const auto w = spectrumOf (1);
    // The spectrum is scaled so that its loudest partial is 1: the file holds 0.8 and 0.4, which
    // become 0.8 / 0.8 = 1 and 0.4 / 0.8 = 0.5. The tolerance leaves room for 16-bit rounding.
    EXPECT_NEAR (w.amps[0], 1.0f, 1.0e-3f);
    EXPECT_NEAR (w.amps[2], 0.5f, 1.0e-3f);
    EXPECT_LT (w.amps[1], 1.0e-3f);
    EXPECT_EQ (p->getOperatorWaveName (1), "Glass Pad");
    EXPECT_EQ (plain (*p, "op.B.src"), 0.0f);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "Import wave: OSC B" + dot + "Glass Pad");
    EXPECT_EQ (varn::lastWaveImportFolder(), file.getParentDirectory().getFullPathName());

    // A single undo takes back both the partials and the switch from FORMANT to WAVE. The wave
    // from before has no third partial, hence the near-zero amps[2].
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_EQ (plain (*p, "op.B.src"), 4.0f);
    EXPECT_LT (spectrumOf (1).amps[2], 1.0e-3f);
}

TEST_F (WaveImport, TablesGoToThePickerOrBecomeTheUserWavetable)
{
    // Eight frames of 2048 samples without a "clm " chunk: the picker gets the whole table.
    const auto eight = writeWav ("Eight.wav", 2048 * 8, twoPartials (2048));
    const auto o = wi::importWaveFile (*p, 0, eight);
    ASSERT_NE (o.pickFrom, nullptr);
    EXPECT_EQ (o.pickFrom->frameCount, 8);
    // Handing a table to the picker is not an import yet: oscillator and history stay as they were
    // until a frame is picked.
    EXPECT_FALSE (o.changed);
    EXPECT_EQ (steps(), 0);

    // A frame picked from it: named after the table and the frame number from 1.
    Wave frame;
    // The frame index counts from 0 while the name counts from 1, so index 2 becomes "F3".
    ASSERT_TRUE (o.pickFrom->harmonicsOfFrame (2, frame.amps.data(), frame.phases.data()));
    EXPECT_TRUE (wi::importPickedFrame (*p, 2, o.pickFrom->name, 2, frame).changed);
    EXPECT_EQ (p->getOperatorWaveName (2), "Eight" + dot + "F3");
    EXPECT_EQ (lastStep(), "Import wave: OSC C" + dot + "Eight" + dot + "F3");

    // One frame onto an oscillator that plays WAVETABLE becomes its user wavetable.
    hostSet (*p, "op.D.src", (float) wi::sourceWavetable);
    p->undoManager.clearUndoHistory();
    // A single frame leaves nothing to pick, so it is imported at once, and because the source is
    // WAVETABLE it becomes a table instead of partials.
    const auto one = wi::importWaveFile (*p, 3, writeWav ("Single.wav", 2048, twoPartials (2048)));
    EXPECT_TRUE (one.changed);
    ASSERT_NE (p->getOperatorWavetable (3), nullptr);
    EXPECT_EQ (p->getOperatorWavetable (3)->name, "Single");
    EXPECT_EQ (lastStep(), "Import wavetable: OSC D" + dot + "Single");
}

TEST_F (WaveImport, LongWavLoadsAsTheSampleAndSwitchesTheSource)
{
    // Ten seconds without a "clm " chunk: no frames, a sample.
    const auto longWav = writeWav ("Long Take.wav", 441000, [] (int i) { return 0.5f * std::sin (0.05f * (float) i); });
    const auto route = wi::routeDrop ({ longWav.getFullPathName() }, false);
    ASSERT_EQ (route.action, wi::DropRoute::Action::sample);
    EXPECT_EQ (route.file, longWav);

    const auto o = wi::loadAsSample (*p, 0, route.file);
    EXPECT_TRUE (o.message.isEmpty());
    EXPECT_TRUE (o.changed);
    EXPECT_FALSE (p->getOperatorSampleRef (0).path.isEmpty());
    EXPECT_EQ (plain (*p, "op.A.src"), (float) wi::sourceSample);
    // The whole list is searched, so the check does not depend on the load being the latest step.
    EXPECT_TRUE (p->undoManager.getUndoDescriptions().contains ("Load sample: OSC A" + dot + "Long Take.wav"));

    // The extension is an audio one but the content is text, so the refusal comes from reading the
    // file. The history is cleared because the load above left steps in it.
    const auto bad = put ("noise.aif", "not audio");
    p->undoManager.clearUndoHistory();
    const auto refused = wi::loadAsSample (*p, 1, bad);
    EXPECT_EQ (refused.message.title, "Import failed");
    EXPECT_EQ (refused.message.text, "noise.aif" + dot + "not a readable WAV / AIFF / FLAC / Ogg Vorbis file");
    EXPECT_EQ (steps(), 0);
    EXPECT_NE (plain (*p, "op.B.src"), (float) wi::sourceSample);

    // Audio that the loader turns down: its reason.
    const auto twelve = longWav.getSiblingFile ("twelve.wav");
    ASSERT_TRUE (varn::test::writeBytes (twelve, varn::test::twelveBitWav()));
    const auto turnedDown = wi::loadAsSample (*p, 1, twelve);
    // Only the file name at the start and the cause are checked, which leaves the rest of the
    // loader's wording free to change.
    EXPECT_TRUE (turnedDown.message.text.startsWith ("twelve.wav" + dot)) << turnedDown.message.text;
    EXPECT_TRUE (turnedDown.message.text.contains ("12-bit samples")) << turnedDown.message.text;
    EXPECT_EQ (steps(), 0);
}

TEST_F (WaveImport, DropsAreRoutedByNameAndContent)
{
    const auto cycle = writeWav ("cycle.wav", 600, twoPartials (600)).getFullPathName();
    const auto table = writeWav ("table.wav", 2048 * 2, twoPartials (2048)).getFullPathName();
    const auto wave = put ("mine.varnwt", "{\"amps\": [1]}").getFullPathName();
    const auto text = put ("notes.txt", "hello").getFullPathName();
    // This path is never written to disk: an AIFF is routed by its name alone, while a WAV is
    // opened to see what it holds.
    const auto aiff = temp.getChildFile ("in").getChildFile ("drum.aiff").getFullPathName();
    const auto bad = put ("bad.wav", "nope").getFullPathName();

    using A = wi::DropRoute::Action;
    // `file` is the one file the route settles on, empty when there is none or several; `files` is
    // the expected size of the route's list.
    struct Case { const char* what; juce::StringArray paths; bool samplePanel; A action; juce::String file; int files; };
    // A text file beside a usable one is ignored, and a relative path is not taken at all. An
    // unreadable WAV still goes to the import, which is where the user gets the reason. On the
    // sample panel the list stays empty and only `file` is set.
    const Case cases[] = {
        { "a user wave with a text file", { text, wave }, false, A::waveFile, wave, 1 },
        { "two WAVs and an AIFF", { cycle, aiff, table }, false, A::severalFiles, {}, 3 },
        { "one WAV table", { text, table }, false, A::waveFile, table, 1 },
        { "an unreadable WAV tells why", { bad }, false, A::waveFile, bad, 1 },
        { "an AIFF", { aiff }, false, A::sample, aiff, 1 },
        { "nothing to take", { text, "relative/x.wav" }, false, A::nothing, {}, 0 },
        { "the sample panel takes audio", { wave, aiff }, true, A::samplePanel, aiff, 0 },
        { "but no user wave", { wave }, true, A::nothing, {}, 0 },
    };
    for (const auto& c : cases)
    {
        const auto r = wi::routeDrop (c.paths, c.samplePanel);
        EXPECT_EQ (r.action, c.action) << c.what;
        EXPECT_EQ (r.file.getFullPathName(), c.file) << c.what;
        EXPECT_EQ (r.files.size(), c.files) << c.what;
    }

    // The table read to route a WAV is the one the import then uses.
    const auto r = wi::routeDrop ({ table }, false);
    ASSERT_NE (r.table, nullptr);
    EXPECT_EQ (r.table->frameCount, 2);
    // Two frames lead to the picker. Comparing the pointers shows that it gets the very table from
    // the routing, not a second reading of the file.
    EXPECT_EQ (wi::importWaveFile (*p, 0, r.file, r.table).pickFrom, r.table);

    struct Want { juce::StringArray paths; bool samplePanel; bool wanted; };
    // These names belong to no files, so the answer while dragging rests on the extensions alone,
    // in upper or lower case. One usable file among the rest is enough.
    const Want wants[] = {
        { { text }, false, false },
        { { text, "x.VARNWT" }, false, true },
        { { "x.flac" }, false, true },
        { { "x.varnwt" }, true, false },
        { { "x.Aif", "y.txt" }, true, true },
    };
    for (const auto& w : wants)
        EXPECT_EQ (wi::wantsFiles (w.paths, w.samplePanel), w.wanted) << w.paths.joinIntoString (",");
}
