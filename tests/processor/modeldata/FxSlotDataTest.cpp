// The per-slot FX models, their copies into the rack units' feeds, the EQ live view,
// the heap units each slot's type asks for and the live FX values.
#include "engine/fx/UnitLifecycle.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{

// Sets a parameter by its 0..1 value. A failed ASSERT leaves only this helper, not the test that
// called it, though the test is still marked as failed.
void setNormalised (PALIXAudioProcessor& p, const juce::String& id, float norm)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (norm);
}

// Takes the plain type number and lets the parameter's own range turn it into the 0..1 value that
// the setter needs.
void setFxType (PALIXAudioProcessor& p, int position, int type)
{
    auto* param = p.parameters.getParameter ("fx." + juce::String (position) + ".type");
    ASSERT_NE (param, nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) type));
}

// Reads the bands as the rack unit sees them, by unit and not by position. The version starts at 0
// on each call, so the result does not depend on earlier reads. EXPECT is used because ASSERT
// cannot stand in a function that returns a value.
palix::EqBands readEq (PALIXAudioProcessor& p, int unit)
{
    palix::EqBandsFeed::Record record;
    uint32_t version = 0;
    EXPECT_TRUE (p.getFxUnitFeeds (unit).eq.read (record, version));
    return record.bands;
}
} // namespace

//==============================================================================
TEST (FxSlotModels, EqBandsAreClampedStoredAndCopiedToTheUnit)
{
    PALIXAudioProcessor p;
    int notified = -2;
    p.onEqBandsChanged = [&] (int position) { notified = position; };
    // The published record must carry this number as its stamp, which ties the bands to the edit
    // sequence they belong to.
    p.fxEditSeq.store (6);

    palix::EqBands bands;
    // Band types are limited to 0..5, so 9 becomes 5 and -3 becomes 0. Gain 1.7 becomes 1, and
    // selected 8 becomes 5.
    bands.bands[2].type = 9;
    bands.bands[2].gain = 1.7f;
    bands.bands[3].type = -3;
    bands.bands[3].q = std::numeric_limits<float>::quiet_NaN();
    bands.selected = 8;
    p.setFxEqBands (4, bands);

    const auto stored = p.getFxEqBands (4);
    EXPECT_EQ (stored.bands[2].type, 5);
    EXPECT_FLOAT_EQ (stored.bands[2].gain, 1.0f);
    EXPECT_EQ (stored.bands[3].type, 0);
    // Only finiteness is required here; the value that replaces the NaN is left open.
    EXPECT_TRUE (std::isfinite (stored.bands[3].q));
    EXPECT_EQ (stored.selected, 5);
    EXPECT_EQ (notified, 4);

    palix::EqBandsFeed::Record record;
    uint32_t version = 0;
    ASSERT_TRUE (p.getFxUnitFeeds (4).eq.read (record, version));
    // The unit gets the cleaned set that was stored, not the raw one passed in.
    EXPECT_TRUE (record.bands.equals (stored));
    EXPECT_EQ (record.stamp, 6);

    // Positions outside 0..29 do nothing; their getter gives the default set.
    p.patchDirty = false;
    p.setFxEqBands (30, bands);
    p.setFxEqBands (-1, bands);
    // The flag was cleared just before, so it shows that neither call got as far as an edit.
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_TRUE (p.getFxEqBands (30).equals (palix::EqBands::defaults()));
}

TEST (FxSlotModels, GaterStepCountIsClampedAndTheUnitGetsTheSteps)
{
    struct Case
    {
        int steps, stored;
    };
    PALIXAudioProcessor p;
    // Step counts are limited to 1..32, so 0 and -5 both give 1 and 40 gives 32.
    for (const auto& c : { Case { 0, 1 }, Case { 40, 32 }, Case { 12, 12 }, Case { -5, 1 } })
    {
        SCOPED_TRACE (c.steps);
        auto pattern = palix::GaterPattern::fromPreset (3);
        pattern.steps = c.steps;
        // Levels stop at 100, so 250 is stored as 100.
        pattern.levels[1] = 250;
        p.setFxGaterPattern (7, pattern);
        EXPECT_EQ (p.getFxGaterPattern (7).steps, c.stored);
        EXPECT_EQ (p.getFxGaterPattern (7).levels[1], 100);

        PALIXAudioProcessor::GaterSteps steps;

        // A fresh version in each pass, so that every pattern is read regardless of the one before
        // it.
        uint32_t gaterVersion = 0;
        ASSERT_TRUE (p.getFxUnitFeeds (7).gater.read (steps, gaterVersion));
        EXPECT_EQ (steps.steps, c.stored);
        EXPECT_EQ (steps.levels[0], pattern.levels[0]);
    }
}

TEST (FxSlotModels, DynamicsAndResonatorModelsAreSanitisedAndCopied)
{
    PALIXAudioProcessor p;
    auto curve = palix::DynCurve::fromPreset (2);
    // Raises only the count, to 20. The stored count may not pass maxPoints, and the unit's copy
    // must have the same count as the stored curve.
    curve.count = 20;
    p.setFxDynCurve (3, curve);
    EXPECT_LE (p.getFxDynCurve (3).count, palix::DynCurve::maxPoints);
    palix::DynCurve published;
    uint32_t version = 0;
    ASSERT_TRUE (p.getFxUnitFeeds (3).dyn.read (published, version));
    EXPECT_EQ (published.count, p.getFxDynCurve (3).count);

    palix::ResonatorModel model;
    model.notes[0].offset = 10; // the lowest note is 3 semitones, offsets become relative
    model.notes[1].offset = 3;
    p.setFxResonatorModel (9, model, false);
    const auto cleaned = p.getFxResonatorModel (9);
    // After cleaning, the first entry reads 0 although 10 was given. The raw call further down
    // keeps the 10.
    EXPECT_EQ (cleaned.notes[0].offset, 0);
    palix::ResonatorModel unitModel;
    ASSERT_TRUE (p.getFxUnitFeeds (9).resonator.read (unitModel, version));
    EXPECT_TRUE (unitModel.equals (cleaned));

    p.setFxResonatorModel (9, model, true); // raw: stored as given (in range)
    EXPECT_EQ (p.getFxResonatorModel (9).notes[0].offset, 10);
}

TEST (FxSlotModels, ModelsGoToTheUnitThatPlaysThePosition)
{
    PALIXAudioProcessor p;
    // fxSlotOrder maps a position to the unit that plays it. Models are stored by position but
    // published to the unit, so an edit of position 2 must arrive in the feed of unit 17.
    p.fxSlotOrder[2].store (17);

    palix::EqBands bands = palix::EqBands::defaults();
    bands.bands[0].gain = 0.9f;
    p.setFxEqBands (2, bands);
    EXPECT_FLOAT_EQ (readEq (p, 17).bands[0].gain, 0.9f);
    // Unit 2 has a record of its own, which must differ from what position 2 now stores.
    EXPECT_FALSE (readEq (p, 2).equals (p.getFxEqBands (2)));

    // The slot moves: position 2 is now played by unit 5; push-all follows.
    p.fxSlotOrder[2].store (5 + 30); // read modulo 30
    // Unit 17 moves to position 5, because two positions naming unit 5 would make push-all write
    // two sets into one feed. For position 2 the stored 35 reads as 35 % 30 = 5.
    p.fxSlotOrder[5].store (17);
    // Storing a new order copies no model by itself; the push calls bring the feeds into line with
    // it. Only the EQ result is compared afterwards.
    p.pushAllEqBands();
    p.pushAllDynCurves();
    p.pushAllGaterPatterns();
    p.pushAllResonatorModels();
    EXPECT_FLOAT_EQ (readEq (p, 5).bands[0].gain, 0.9f);
}

TEST (FxSlotModels, SettersOffTheMessageThreadStoreButDoNotNotify)
{
    PALIXAudioProcessor p;
    std::atomic<int> calls { 0 };
    p.onGaterChanged = [&] (int) { ++calls; };
    // The setter runs wholly on the loader thread, and the join makes the stored pattern visible
    // here. No messages are dispatched in this test, so the zero count shows that the callback was
    // not called directly on that thread.
    std::thread loader ([&] { p.setFxGaterPattern (1, palix::GaterPattern::fromPreset (5)); });
    loader.join();
    EXPECT_EQ (calls.load(), 0);
    EXPECT_TRUE (p.getFxGaterPattern (1) == palix::GaterPattern::fromPreset (5));
}

//==============================================================================
TEST (FxSlotModels, EqLiveViewTakesTheKnobsOfTheSelectedBand)
{
    PALIXAudioProcessor p;
    auto bands = palix::EqBands::defaults();
    bands.selected = 2;
    bands.bands[2].frequency = 0.2f;
    bands.bands[2].gain = 0.3f;
    bands.bands[2].q = 0.4f;
    p.setFxEqBands (6, bands);

    // Knobs p0, p1 and p2 stand for frequency, gain and q of the selected band, here band 2. They
    // differ from the stored 0.2, 0.3 and 0.4, so each check tells which source was used.
    setNormalised (p, "fx.6.p0", 0.75f);
    setNormalised (p, "fx.6.p2", 0.125f);
    auto* gain = p.parameters.getRawParameterValue ("fx.6.p1");
    ASSERT_NE (gain, nullptr);
    // Writes the NaN straight into the raw value, past the parameter's normal setter.
    gain->store (std::numeric_limits<float>::quiet_NaN());

    const auto live = p.getFxEqBandsLive (6);
    EXPECT_FLOAT_EQ (live.bands[2].frequency, 0.75f);
    EXPECT_FLOAT_EQ (live.bands[2].gain, 0.3f); // NaN knob: the stored gain stays
    EXPECT_FLOAT_EQ (live.bands[2].q, 0.125f);
    // Band 1 is not selected, so the knobs must not reach it.
    EXPECT_FLOAT_EQ (live.bands[1].frequency, bands.bands[1].frequency);
    EXPECT_FLOAT_EQ (p.getFxEqBands (6).bands[2].frequency, 0.2f); // stored set untouched

    // The last argument comes back when there is no usable value: for the NaN in p1, for parameter
    // 10 and for position 30. As -1 lies outside 0..1, it cannot be mistaken for a knob value.
    EXPECT_FLOAT_EQ (p.getFxParamNorm (6, 0, -1.0f), 0.75f);
    EXPECT_FLOAT_EQ (p.getFxParamNorm (6, 1, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ (p.getFxParamNorm (6, 10, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ (p.getFxParamNorm (30, 0, -1.0f), -1.0f);
}

//==============================================================================
TEST (FxSlotModels, ImpulseResponsePathsAndTheMissingFlag)
{
    PALIXAudioProcessor p;
    // a real (short) WAV file, and one that only has the name of one
    const auto file = juce::File::createTempFile (".wav");
    {
        // The inner block matters: the writer is destroyed at its end, which completes the WAV
        // header and closes the file before setFxIr opens it.
        juce::AudioBuffer<float> audio (1, 64);
        audio.clear();
        audio.setSample (0, 0, 0.5f);
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk());
        juce::WavAudioFormat wav;
        // The writer owns the stream only if it was created. The unique_ptr therefore gives the
        // stream up after the check, so a failed creation still deletes it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, 64));
    }
    const auto notAudio = juce::File::createTempFile (".wav");
    // Just the first four characters of a WAV file: the file exists, but no audio can be read from
    // it.
    ASSERT_TRUE (notAudio.replaceWithText ("RIFF"));

    struct Case
    {
        const char* what;
        juce::String path, rel;
        bool missing;
        juce::String storedRel;
    };
    // "missing" covers both a file that is not there and one that cannot be read as audio. In
    // either case the path and the relative name are kept.
    const Case cases[] = {
        { "an existing file", file.getFullPathName(), "room.wav", false, "room.wav" },
        { "a missing file keeps its path", file.getFullPathName() + ".gone", "x.wav", true, "x.wav" },
        { "a file that cannot be read as audio", notAudio.getFullPathName(), "y.wav", true, "y.wav" },
        { "a relative path may not leave the folder", "../../../etc/passwd", "", true, "" },
        { "empty clears the flag and the rel", "", "stale.wav", false, "" },
    };
    // All cases write to position 11 in turn, so their order counts: the empty path comes right
    // after a case that set the missing flag and has to clear it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.setFxIr (11, c.path, c.rel);
        EXPECT_EQ (p.getFxIrPath (11).path, c.path);
        EXPECT_EQ (p.getFxIrPath (11).rel, c.storedRel);
        EXPECT_EQ (p.isFxIrMissing (11), c.missing);
    }
    file.deleteFile();
    notAudio.deleteFile();
}

//==============================================================================
TEST (FxSlotResources, EachSlotAsksForTheHeapUnitsOfItsType)
{
    struct Case
    {
        const char* what;
        int type;
        float p4;
        juce::uint32 units;
    };
    // The expected value is a set of bits, so a type may need more than one unit: type 9 asks for
    // the reverb and the IR engine together. Type 20 needs the same unit on both sides of its p4
    // switch, and the EQ needs none.
    const Case cases[] = {
        { "DELAY", 1, 0.0f, palix::fx::unitDelay },
        { "CHORUS", 3, 0.0f, palix::fx::unitChorus },
        { "CONVOLUTION plays on the reverb", 9, 0.0f,
          palix::fx::unitReverb | palix::fx::unitIrEngine },
        { "PITCH", 20, 0.3f, palix::fx::unitPitch },
        { "PITCH as FREQSHIFT", 20, 0.7f, palix::fx::unitPitch },
        { "EQ", 11, 0.0f, 0u },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so that no type, knob or order is left over from the one
        // before.
        PALIXAudioProcessor p;
        p.fxSlotOrder[8].store (21);
        setFxType (p, 8, c.type);
        setNormalised (p, "fx.8.p4", c.p4);
        const auto wanted = p.wantedFxUnitResources();
        // The result is indexed by unit. Position 8 is played by unit 21, so the request appears
        // at 21 while entry 8 stays empty.
        EXPECT_EQ (wanted[21], c.units);
        EXPECT_EQ (wanted[8], 0u);
    }
}

//==============================================================================
TEST (LiveFxValues, PublishedBlocksAreNeverReadTorn)
{
    // One thread publishes as the audio side does while this one reads as fast as it can. A read
    // may be refused, but one that succeeds must come from a single block.
    PALIXAudioProcessor p;
    constexpr int total = PALIXAudioProcessor::numFxSlots * PALIXAudioProcessor::numLiveFxValues;
    std::atomic<bool> stop { false };
    std::atomic<int> lastSeq { 0 };

    std::thread audio ([&]
    {
        float values[total];
        for (int block = 1; block <= 20000; ++block)
        {
            // Every value of a block is the block's own number, which is also its stamp, so one
            // value from another block is enough to expose a mixed read. Floats hold whole numbers
            // up to 20000 exactly.
            std::fill (std::begin (values), std::end (values), (float) block);
            lastSeq = p.publishLiveFxValues (values, block);
        }
        stop = true;
    });

    int whole = 0, torn = 0;
    float out[total];
    // Reads until the writer is done and at least one read came back whole (on a busy
    // machine this thread may not run at all while the writer publishes).
    while (! stop || whole == 0)
    {
        int stamp = -1;
        // A refused read is simply tried again and counts neither as whole nor as torn.
        if (! p.readLiveFxValues (out, stamp))
            continue;
        ++whole;
        for (float v : out)
            if (v != (float) stamp)
            {
                ++torn;
                break;
            }
    }
    audio.join();
    EXPECT_EQ (torn, 0);
    EXPECT_GT (whole, 0);
    // The sequence rises by two with each publish, so 20000 blocks end at 40000.
    EXPECT_EQ (lastSeq.load(), 40000);
    EXPECT_EQ (p.getLiveFxGeneration(), 20000);

    int stamp = 0;
    // With the writer finished, a read has to succeed and return the last block.
    ASSERT_TRUE (p.readLiveFxValues (out, stamp));
    EXPECT_EQ (stamp, 20000);

    float values[total] {};
    // Counts heap allocations from here on. Publishing happens on the audio thread, where an
    // allocation could stall, so the count must stay 0.
    varn::test::AllocationScope scope;
    p.publishLiveFxValues (values, 1);
    EXPECT_EQ (scope.count(), 0u);
}

TEST (LiveFxValues, UnitFeedsGiveTheAudioSideWholeRecords)
{
    PALIXAudioProcessor p;
    // Switches between two extreme states. Even i gives bands of 0, 4 steps and levels of 0; odd i
    // gives bands of 1, 32 steps and levels of 100. Each record is uniform, so a mix of the two is
    // visible from the record alone.
    const auto publish = [&p] (int i)
    {
        palix::EqBands bands = palix::EqBands::defaults();
        const float v = (float) (i % 2);
        for (auto& b : bands.bands)
            b.frequency = b.gain = b.q = v;
        p.setFxEqBands (0, bands);
        auto pattern = palix::GaterPattern::fromPreset (0);
        pattern.levels.fill ((uint8_t) (i % 2 == 0 ? 0 : 100));
        pattern.steps = i % 2 == 0 ? 4 : 32;
        p.setFxGaterPattern (0, pattern);
    };
    // Published once before the threads run, so the reader does not check a record that this
    // lambda did not build.
    publish (0);

    std::atomic<bool> stop { false };
    std::thread message ([&]
    {
        for (int i = 1; i < 5000; ++i)
        {
            publish (i);
            std::this_thread::yield(); // leaves the reader windows on a loaded machine
        }
        stop = true;
    });

    int bad = 0, reads = 0;
    for (bool last = false; ! last;)
    {
        last = stop.load(); // one more pass after the writer finished: it must read cleanly

        palix::EqBandsFeed::Record record;
        uint32_t version = 0;
        if (p.getFxUnitFeeds (0).eq.read (record, version))
        {
            ++reads;
            // All three values of every band must equal the first band's frequency; anything else
            // means that parts of two edits were mixed.
            for (const auto& b : record.bands.bands)
                bad += (b.frequency != record.bands.bands[0].frequency || b.gain != b.frequency || b.q != b.frequency) ? 1 : 0;
        }
        PALIXAudioProcessor::GaterSteps steps;
        uint32_t gaterVersion = 0;
        if (p.getFxUnitFeeds (0).gater.read (steps, gaterVersion))
        {
            // The levels tell which state was written, and the step count must belong to the same
            // one. The EQ record is not compared with this one, because the two feeds are
            // published one after the other.
            const bool open = steps.levels[0] == 100;
            bad += (steps.steps == (open ? 32 : 4)) ? 0 : 1;
            for (auto l : steps.levels)
                bad += l == steps.levels[0] ? 0 : 1;
        }
    }
    message.join();
    EXPECT_EQ (bad, 0);
    // Guards against a pass in which every read was refused and nothing was checked.
    EXPECT_GT (reads, 0);
}

//==============================================================================
TEST (ModelFiles, RelativePathsOnlyForFilesInsideTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-modelfiles-test");
    // Removes what an aborted earlier run may have left behind.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.getChildFile ("halls").createDirectory());
    // Only the folder "halls" is created, not this file: the relative path is worked out without
    // the file having to exist.
    const auto inside = folder.getChildFile ("halls").getChildFile ("big.wav");

    struct Case
    {
        juce::String path, expected;
    };
    // The "-sibling" path begins with the same characters as the folder, so a plain text prefix
    // test would wrongly accept it. A path that is already relative gives an empty result, just
    // like an empty one.
    const Case cases[] = {
        { inside.getFullPathName(), "halls/big.wav" },
        { folder.getSiblingFile ("other.wav").getFullPathName(), "" },
        { folder.getFullPathName() + "-sibling/x.wav", "" },
        { "halls/big.wav", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (palix::relativePathInside (folder, c.path), c.expected) << c.path;
    folder.deleteRecursively();

    // The locate functions report failure as an empty result, both for empty input and for a file
    // that does not exist.
    EXPECT_TRUE (palix::locateIrFile ("", "").isEmpty());
    EXPECT_TRUE (palix::locateSampleFile ("/no/such/dir/none-such-file-7781.wav", "", 0).isEmpty());
}
