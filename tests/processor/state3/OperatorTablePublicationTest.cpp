// Publishing whole operator tables: what a published table holds, the wave name that
// follows it, and the grace period the rotation keeps while audio runs.
#include "processor/PluginProcessor.h"
#include "state/StateChunk.h"
#include "engine/voice/BuiltInWavetables.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace
{
// Builds a heap table holding just the listed amplitudes. numPartials is stored as given, so
// values such as 1000 or -3 reach the processor unchanged. The active count and the mips are left
// for the publication to fill in.
std::unique_ptr<palix::HarmonicTable> tableWith (int numPartials, std::initializer_list<std::pair<int, float>> amps)
{
    auto t = std::make_unique<palix::HarmonicTable>();
    t->numPartials = numPartials;
    // The index is not checked against numPartials, which lets a case put an amplitude at index 9
    // of a 4-partial table. It must still lie inside the amps array.
    for (const auto& [index, value] : amps)
        t->amps[index] = value;
    return t;
}

// Looks at every sample of every mip level and stops at the first NaN or infinity. A bad amplitude
// or phase that got into the build would show up here, even if the stored spectrum looked right.
bool mipsFinite (const palix::HarmonicTable& t)
{
    for (const auto& level : t.mips)
        for (float v : level)
            if (! std::isfinite (v))
                return false;
    return true;
}

// Fills amplitudes and phases from the preset and claims the full partial count. The active count
// and the mips are not computed, so a test that compares mips has to build them itself.
std::unique_ptr<palix::HarmonicTable> presetTable (int preset)
{
    auto t = std::make_unique<palix::HarmonicTable>();
    palix::fillWavePreset (preset, t->amps, t->phases);
    t->numPartials = palix::HarmonicTable::maxPartials;
    return t;
}
} // namespace

TEST (OperatorTablePublication, PublishedTableIsSanitisedBeforeItIsBuilt)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        int numPartials;
        std::initializer_list<std::pair<int, float>> amps;
        // The active count is one more than the index of the last partial that sounds: a highest
        // amplitude at index 9 gives 10, and silence gives 0.
        int expectedPartials, expectedActive;
    };
    // Cleaning comes before counting. With 8 partials and an infinity at index 7, the only
    // amplitude becomes silence and the active count is 0, not 8. With 4 partials, the amplitude
    // at index 9 is ignored, so index 1 decides and the count is 2.
    const Case cases[] = {
        { "highest non-zero amplitude sets the partials in use", 16, { { 2, 0.5f }, { 9, 0.25f } }, 16, 10 },
        { "amplitudes past the partial count do not count", 4, { { 1, 1.0f }, { 9, 1.0f } }, 4, 2 },
        { "all amplitudes zero", 16, {}, 16, 0 },
        { "a NaN amplitude is played as silence", 16, { { 0, 1.0f }, { 5, nan } }, 16, 1 },
        { "an infinite amplitude is played as silence", 8, { { 7, inf } }, 8, 0 },
        { "a partial count above 256 is cut to 256", 1000, { { 255, 1.0f } }, 256, 256 },
        { "a partial count below 1 becomes 1", -3, { { 0, 1.0f } }, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        auto table = tableWith (c.numPartials, c.amps);
        // Every case also carries a NaN phase. In the last case only one partial is in use, yet
        // the phase at index 3 must still come out as 0, so the cleaning has to reach past the
        // partial count.
        table->phases[3] = nan;
        p.setOperatorHarmonicTable (1, *table);

        const auto& current = p.currentOperatorTable (1);
        EXPECT_EQ (current.numPartials, c.expectedPartials);
        EXPECT_EQ (current.activePartials, c.expectedActive);
        EXPECT_EQ (current.phases[3], 0.0f);
        EXPECT_TRUE (mipsFinite (current));

        // The editing copy follows the published table.
        const auto spectrum = p.getOperatorSpectrum (1);
        EXPECT_EQ (spectrum.numPartials, c.expectedPartials);
        // Compares all entries, not just the partials in use, so leftovers past the count would be
        // noticed too. Since a NaN never equals itself, this also fails if one survived in the
        // amplitudes.
        for (int i = 0; i < palix::HarmonicTable::maxPartials; ++i)
            ASSERT_EQ (spectrum.amps[i], current.amps[i]) << i;
    }
}

TEST (OperatorTablePublication, TableIsRebuiltAtTheCurrentSampleRate)
{
    PALIXAudioProcessor p;
    // prepareToPlay is called directly here, so the rate that getSampleRate reports has to be set
    // separately first.
    p.setRateAndBufferSizeDetails (96000.0, 256);
    p.prepareToPlay (96000.0, 256);

    auto table = presetTable (2);
    table->buildMips (44100.0f); // whatever the caller built is replaced
    p.setOperatorHarmonicTable (3, *table);

    // The reference starts from a fresh copy of the same preset and is built by hand at 96000 Hz.
    // Were the caller's 44100 Hz mips kept, the levels would be compared with a build for another
    // rate.
    auto expected = presetTable (2);
    expected->updateActivePartials();
    expected->buildMips (96000.0f);

    const auto& current = p.currentOperatorTable (3);
    for (int level = 0; level < palix::HarmonicTable::numLevels; ++level)
        for (int i = 0; i < palix::HarmonicTable::levelLength; i += 97)
            ASSERT_FLOAT_EQ (current.mips[level][i], expected->mips[level][i]) << level << " " << i;
}

TEST (OperatorTablePublication, WaveNameFollowsTheTable)
{
    PALIXAudioProcessor p;

    // Only a table is handed over, never a name, so the processor has to recognise the preset from
    // the contents.
    p.setOperatorHarmonicTable (2, *presetTable (7));
    EXPECT_EQ (p.getOperatorWaveName (2), palix::wavePresetName (7));

    // Uses the same operator again, so the preset name found above must be replaced and not merely
    // left unset.
    p.setOperatorHarmonicTable (2, *tableWith (16, { { 0, 0.3f }, { 4, 0.9f } }));
    EXPECT_EQ (p.getOperatorWaveName (2), "CUSTOM");
}

// A restored operator whose "name" is absent or blank is named after its table, as an edit
// of the table would name it; a stored name is kept.
TEST (OperatorTablePublication, RestoredOperatorWithoutANameIsNamedAfterItsTable)
{
    PALIXAudioProcessor p;
    p.setOperatorHarmonicTable (1, *presetTable (7));
    p.setOperatorHarmonicTable (2, *tableWith (16, { { 0, 0.3f }, { 4, 0.9f } }));
    // Operator 3 is the control: its name is set by hand and its element is not edited below, so
    // the restore must keep it although its table was never changed.
    p.setOperatorWaveName (3, "MY WAVE");
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    auto* harmonics = xml->getChildByName ("Harmonics");
    ASSERT_NE (harmonics, nullptr);
    // Counts the edited elements. Without this check, a document lacking these ids would pass
    // through unedited and the test would prove nothing about missing names.
    int seen = 0;
    for (auto* op : harmonics->getChildIterator())
    {
        const int id = op->getIntAttribute ("id", -1);
        if (id == 1)
            op->removeAttribute ("name");
        else if (id == 2)
            op->setAttribute ("name", "  ");
        seen += (id == 1 || id == 2) ? 1 : 0;
    }
    ASSERT_EQ (seen, 2);
    juce::MemoryBlock edited;
    // restoreState takes bytes, so the edited tree has to be packed into a state chunk again.
    palix::writeStateChunk (*xml, edited);

    for (bool patch : { false, true })
    {
        SCOPED_TRACE (patch ? "patch restore" : "host restore");
        PALIXAudioProcessor q;
        ASSERT_TRUE (q.restoreState (edited.getData(), (int) edited.getSize(), patch));
        EXPECT_EQ (q.getOperatorWaveName (1), palix::wavePresetName (7));
        EXPECT_EQ (q.getOperatorWaveName (2), "CUSTOM");
        EXPECT_EQ (q.getOperatorWaveName (3), "MY WAVE");
    }
}

TEST (OperatorTablePublication, ResetGivesSawToAAndSinesToTheOthers)
{
    PALIXAudioProcessor p;
    // Gives all four operators a table that is neither saw nor sine, so a reset that did nothing
    // could not pass by finding the starting table still in place.
    const auto custom = tableWith (16, { { 3, 0.7f } });
    for (int op = 0; op < 4; ++op)
        p.setOperatorHarmonicTable (op, *custom);

    const auto saw = palix::makeSawHarmonicTable();
    const auto sine = palix::makeSineHarmonicTable();

    for (int op = 0; op < 4; ++op)
    {
        SCOPED_TRACE (op);
        p.resetOperatorHarmonics (op);
        const auto& expected = op == 0 ? saw : sine;
        const auto& current = p.currentOperatorTable (op);
        EXPECT_EQ (current.numPartials, expected.numPartials);
        for (int i = 0; i < palix::HarmonicTable::maxPartials; ++i)
            ASSERT_EQ (current.amps[i], expected.amps[i]) << i;
    }
}

TEST (OperatorTablePublication, OperatorsOutsideTheFourAreIgnored)
{
    PALIXAudioProcessor p;
    // Remembers which buffer each operator plays from. Comparing buffer numbers also catches a
    // publication that happened to carry the same contents.
    int before[4];
    for (int op = 0; op < 4; ++op)
        before[op] = p.currentOperatorBuffer (op);

    const auto table = tableWith (8, { { 0, 1.0f } });
    // One below the range, the first index past it, and one far past it.
    for (int op : { -1, 4, 100 })
    {
        p.setOperatorHarmonicTable (op, *table);
        p.resetOperatorHarmonics (op);
    }

    for (int op = 0; op < 4; ++op)
        EXPECT_EQ (p.currentOperatorBuffer (op), before[op]) << op;
}

// Three publications in a row on the offline clock (which the waits advance instead of
// sleeping): the third waits until the buffer the first one retired has rested for the
// grace period, max (50 ms, 2 blocks).
TEST (OperatorTablePublication, ThirdPublicationInARowWaitsOutTheGracePeriod)
{
    struct Case
    {
        const char* what;
        bool prepared;
        int blockSize;
        double expectedWaitMs;
    };
    // Two blocks of 512 samples last about 21.3 ms, less than the floor, so 50 ms applies. Two
    // blocks of 4096 last about 170.7 ms and replace the floor.
    const Case cases[] = {
        { "not prepared for playback: no wait", false, 0, 0.0 },
        { "512 samples at 48 kHz: the 50 ms floor", true, 512, 50.0 },
        { "4096 samples at 48 kHz: two blocks", true, 4096, 2.0 * 4096.0 * 1000.0 / 48000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        if (c.prepared)
        {
            p.setRateAndBufferSizeDetails (48000.0, c.blockSize);
            p.prepareToPlay (48000.0, c.blockSize);
        }

        // Set after the preparation, so that the start of the measurement is exactly 1000 ms
        // whatever happened before.
        p.offlineClock.store (1000.0);
        const auto table = tableWith (8, { { 0, 1.0f } });
        p.setOperatorHarmonicTable (0, *table);
        p.setOperatorHarmonicTable (0, *table);
        EXPECT_EQ (p.offlineClock.load(), 1000.0); // two publications never wait
        p.setOperatorHarmonicTable (0, *table);

        // Waits are taken in whole milliseconds.
        EXPECT_GE (p.offlineClock.load(), 1000.0 + c.expectedWaitMs);
        // The upper bound allows for rounding up to a whole millisecond and no more: a wait of
        // 170.67 ms may end at 1171. In the unprepared case it leaves no room for even one step.
        EXPECT_LT (p.offlineClock.load(), 1000.0 + c.expectedWaitMs + 1.0);

        // Another operator's buffers are not held up by the first one's.
        const double before = p.offlineClock.load();
        // Operator 0 has just used up its free buffers, so a rotation shared between operators
        // would make this call wait.
        p.setOperatorHarmonicTable (2, *table);
        EXPECT_EQ (p.offlineClock.load(), before);
    }
}

// Publications from the message thread while another thread renders: every publication
// lands, the voices never play a half-written table, and a burst of three takes at least
// the grace period.
TEST (OperatorTablePublication, PublishingWhileAudioRunsStaysClean)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    std::atomic<bool> stop { false }, clean { true }, started { false };

    // The note starts in the first block, and the flag is raised only after that block is
    // rendered. The loop then renders without pause, so publications fall at arbitrary points of a
    // block.
    std::thread audio ([&]
    {
        h.render (512, { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } });
        started = true;
        while (! stop)
            if (! varn::test::allFinite (h.render (512)))
                clean = false;
    });
    // Publishing before the voice sounds would not test the overlap, so the main thread waits for
    // the first block.
    while (! started)
        std::this_thread::yield();

    // The two tables have no partial in common, so a mixture of both cannot match either one in
    // the comparison below.
    const auto first = tableWith (32, { { 0, 1.0f }, { 2, 0.5f } });
    const auto second = tableWith (32, { { 1, 1.0f }, { 30, 0.25f } });

    for (int burst = 0; burst < 3; ++burst)
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < 3; ++i)
        {
            const auto& table = i % 2 == 0 ? *first : *second;
            p.setOperatorHarmonicTable (0, table);
            const auto& current = p.currentOperatorTable (0);
            for (int k = 0; k < palix::HarmonicTable::maxPartials; ++k)
                ASSERT_EQ (current.amps[k], table.amps[k]) << burst << " " << i << " " << k;
        }
        // Two blocks of 512 samples at 48 kHz are shorter than 50 ms, so the floor applies. This
        // is real time, not the offline clock, and the limit leaves 1 ms of slack.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 49.0) << burst;
    }

    stop = true;
    // Joining first makes sure the last block has been checked before the result is read.
    audio.join();
    EXPECT_TRUE (clean.load());
}

// A document replaces every operator table: one it does not mention gets its starting table.
TEST (OperatorTablePublication, RestoreResetsTheTablesTheDocumentDoesNotMention)
{
    juce::XmlElement onlyC ("PALIXState");
    auto* harmonics = onlyC.createNewChildElement ("Harmonics");
    auto* op = harmonics->createNewChildElement ("Op");
    op->setAttribute ("id", 2);
    op->setAttribute ("numPartials", 3);
    // One value per partial, separated by spaces, so index 1 is 0.5. Being a binary fraction, it
    // can be compared exactly after the trip through text.
    op->setAttribute ("amps", "0 0.5 0.25");
    op->setAttribute ("phases", "0 0 0");

    const auto chunkOf = [] (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        palix::writeStateChunk (xml, block);
        return block;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        bool cFromDocument;
    };
    const Case cases[] = {
        { "document with operator C only", chunkOf (onlyC), true },
        { "document without harmonics", chunkOf (juce::XmlElement ("PALIXState")), false },
        { "bare parameter tree", chunkOf (juce::XmlElement ("PALIX")), false },
    };

    const auto saw = palix::makeSawHarmonicTable();
    const auto sine = palix::makeSineHarmonicTable();
    // Index 5 lies beyond the three partials that the document gives operator C, so the zero
    // expected there shows that the old table is replaced whole and not overwritten in part.
    const auto custom = tableWith (16, { { 5, 0.8f } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        for (int k = 0; k < 4; ++k)
            p.setOperatorHarmonicTable (k, *custom);

        ASSERT_TRUE (p.restoreState (c.chunk.getData(), (int) c.chunk.getSize(), true));

        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE (k);
            const auto& current = p.currentOperatorTable (k);
            // Operator C has id 2. Only the first document describes it; in the other two it falls
            // through to the sine like B and D.
            if (k == 2 && c.cFromDocument)
            {
                EXPECT_EQ (current.numPartials, 3);
                EXPECT_EQ (current.amps[1], 0.5f);
                EXPECT_EQ (current.amps[5], 0.0f);
                continue;
            }
            const auto& expected = k == 0 ? saw : sine;
            EXPECT_EQ (current.numPartials, expected.numPartials);
            for (int i = 0; i < palix::HarmonicTable::maxPartials; ++i)
                ASSERT_EQ (current.amps[i], expected.amps[i]) << i;
        }
    }
}
