#include "engine/voice/AuditionPlayer.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using palix::AuditionEvent;
using palix::AuditionPlayer;

constexpr double rate = 48000.0;
constexpr int tableFadeSamples = 480; // 10 ms at 48 kHz

// A spectrum with one partial of amplitude 1 (phase 0): a sine at partial `k`.
struct Spectrum
{
    std::array<float, 256> amps {}, phases {};
    static Spectrum partial (int k)
    {
        Spectrum s;
        s.amps[(size_t) (k - 1)] = 1.0f;
        return s;
    }
};

AuditionEvent noteOn (int note, int offset = 0, float velocity = 1.0f) { return { offset, note, velocity, 1 }; }
AuditionEvent noteOff (int note, int offset = 0) { return { offset, note, 0.0f, 0 }; }

juce::Range<float> rangeOf (const juce::AudioBuffer<float>& b, int ch)
{
    return juce::FloatVectorOperations::findMinAndMax (b.getReadPointer (ch), b.getNumSamples());
}

class AuditionPlayerTest : public ::testing::Test
{
protected:
    std::unique_ptr<AuditionPlayer> player = std::make_unique<AuditionPlayer>();

    bool load (const Spectrum& s) { return player->loadTable (s.amps.data(), s.phases.data(), rate); }

    // Renders n samples into a fresh stereo buffer (optionally starting from a level).
    juce::AudioBuffer<float> render (int n, float startValue = 0.0f)
    {
        juce::AudioBuffer<float> b (2, std::max (1, n));
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), startValue, b.getNumSamples());
        player->render (b.getArrayOfWritePointers(), 2, n, rate);
        return b;
    }

    void renderInBlocks (int total, int block = 256)
    {
        for (int done = 0; done < total; done += block)
            render (std::min (block, total - done));
    }

    int slotsHeld() const
    {
        int n = 0;
        for (const auto& s : player->notes)
            n += s.held;
        return n;
    }

    const AuditionPlayer::NoteSlot* slotOf (int note) const
    {
        for (const auto& s : player->notes)
            if (s.note == note)
                return &s;
        return nullptr;
    }

    std::vector<int> fadeSlots() const
    {
        std::vector<int> v;
        for (int i = 0; i < player->fadeCount; ++i)
            v.push_back (player->fades[(size_t) i].slot);
        return v;
    }
};
} // namespace

TEST_F (AuditionPlayerTest, StartsIdle)
{
    EXPECT_EQ (player->requestedSlot.load(), -1);
    EXPECT_EQ (player->currentSlot, -1);
    EXPECT_EQ (player->fadeCount, 0);
    EXPECT_FLOAT_EQ (player->baseFreq.load(), 130.8128f);
    EXPECT_DOUBLE_EQ (player->sampleRate, 44100.0);
    for (const auto& s : player->notes)
        EXPECT_EQ (s.note, -1);
    for (int i = 0; i < AuditionPlayer::numTables; ++i)
        EXPECT_EQ (player->tables[(size_t) i].numPartials, 16);

    // Nothing queued and nothing held: the block is left as it was.
    auto out = render (256, 0.25f);
    EXPECT_FLOAT_EQ (rangeOf (out, 0).getStart(), 0.25f);
    EXPECT_FLOAT_EQ (rangeOf (out, 1).getEnd(), 0.25f);
    EXPECT_FALSE (player->isActive());
}

TEST_F (AuditionPlayerTest, MipLevelFollowsTheFortyHertzRule)
{
    struct Case { float hz; int level; };
    const Case cases[] = { { 0.0f, 0 }, { 20.0f, 0 }, { 40.0f, 0 }, { 40.01f, 1 }, { 130.8128f, 2 },
                           { 440.0f, 4 }, { 12543.85f, 9 }, { 20480.0f, 9 }, { 30000.0f, 9 } };
    for (const auto& c : cases)
        EXPECT_EQ (AuditionPlayer::mipLevelFor (c.hz), c.level) << c.hz;
}

TEST_F (AuditionPlayerTest, TheEditorWritesOnlySlotsTheAudioSideCannotRead)
{
    struct Case { int requested; int inUse; int expected; };
    const Case cases[] = {
        { -1, 0b00000, 0 },
        { 0, 0b00000, 1 },
        { 1, 0b00001, 2 },
        { 2, 0b00011, 3 },
        { 0, 0b01110, 4 },
        { -1, 0b11111, -1 }, // all five busy: the edit is not auditioned
        { 4, 0b01111, -1 },
    };
    auto wave = Spectrum::partial (3);
    wave.amps[9] = 0.5f;
    wave.phases[2] = 0.25f;
    for (const auto& c : cases)
    {
        player = std::make_unique<AuditionPlayer>();
        player->requestedSlot.store (c.requested);
        player->slotsInUse.store (c.inUse);
        EXPECT_EQ (load (wave), c.expected >= 0) << c.requested << "/" << c.inUse;
        EXPECT_EQ (player->requestedSlot.load(), c.expected >= 0 ? c.expected : c.requested);
        if (c.expected < 0)
            continue;
        const auto& t = player->tables[(size_t) c.expected];
        EXPECT_EQ (t.numPartials, 256);
        EXPECT_EQ (t.activePartials, 10);
        EXPECT_FLOAT_EQ (t.amps[2], 1.0f);
        EXPECT_FLOAT_EQ (t.phases[2], 0.25f);
    }
}

TEST_F (AuditionPlayerTest, NonFiniteValuesOfAWaveCountAsSilence)
{
    auto wave = Spectrum::partial (1);
    wave.amps[4] = std::numeric_limits<float>::quiet_NaN();
    wave.phases[0] = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (load (wave));
    const auto& t = player->tables[0];
    EXPECT_EQ (t.amps[4], 0.0f);
    EXPECT_EQ (t.phases[0], 0.0f);
    EXPECT_EQ (t.activePartials, 1);
    for (int lvl = 0; lvl < palix::HarmonicTable::numLevels; ++lvl)
        for (int i = 0; i < palix::HarmonicTable::levelLength; ++i)
            ASSERT_TRUE (std::isfinite (t.level (lvl)[i])) << lvl << " " << i;
}

TEST_F (AuditionPlayerTest, MixWeighsTheFadingTablesByTheirShare)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->publishSlotsInUse(); // nothing sounds: adopted at once
    ASSERT_EQ (player->fadeCount, 1);
    // A second, silent table sharing the mix.
    player->fades[1] = { 1, 0.75f };
    player->fades[0].weight = 0.25f;
    player->fadeCount = 2;

    // A sine of phase 0 peaks at 1 a quarter cycle in; between two samples the read is linear.
    const float quarter = player->tables[0].level (0)[512];
    EXPECT_NEAR (quarter, 1.0f, 1.0e-4f);
    EXPECT_NEAR (player->mixTables (0.25f, 0, 1.0f), 0.25f * quarter, 1.0e-6f);
    EXPECT_NEAR (player->mixTables (0.25f, 0, 0.5f), 0.5f * quarter, 1.0e-6f);
    const float* t = player->tables[0].level (0);
    const float x = 100.25f;
    EXPECT_NEAR (player->mixTables (x / 2048.0f, 0, 0.25f), t[100] + (t[101] - t[100]) * 0.25f, 1.0e-5f);
    EXPECT_EQ (player->mixTables (0.25f, 0, 0.0f), 0.0f);
    // The read never leaves the table, even at a phase of exactly 1.
    EXPECT_TRUE (std::isfinite (player->mixTables (1.0f, 0, 1.0f)));
}

TEST_F (AuditionPlayerTest, ANoteSoundsAtItsPitchAtMinusTwelveDecibels)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->queueEvent (noteOn (69, 0, 1.0f));
    render (2048); // past the 5 ms attack
    auto out = render (16384);
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, rate, 0, 16384), 440.0, 0.5);
    EXPECT_NEAR (out.getMagnitude (0, 0, 16384), 0.25118864f, 0.003f);
    EXPECT_EQ (out.getMagnitude (0, 0, 16384), out.getMagnitude (1, 0, 16384));
    EXPECT_TRUE (player->isActive());
    EXPECT_EQ (player->soundingNotes(), 1);

    // Half the velocity, half the level.
    player->queueEvent (noteOff (69));
    renderInBlocks (4800);
    player->queueEvent (noteOn (69, 0, 0.5f));
    render (2048);
    out = render (4096);
    EXPECT_NEAR (out.getMagnitude (0, 0, 4096), 0.5f * 0.25118864f, 0.002f);
}

TEST_F (AuditionPlayerTest, OutputIsAddedToChannelsZeroAndOneOnly)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->queueEvent (noteOn (69));
    juce::AudioBuffer<float> b (3, 2048);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, 2048);
    player->render (b.getArrayOfWritePointers(), 3, 2048, rate);
    EXPECT_GT (rangeOf (b, 0).getEnd(), 1.2f);
    EXPECT_LT (rangeOf (b, 1).getStart(), 0.8f);
    EXPECT_FLOAT_EQ (rangeOf (b, 2).getStart(), 1.0f);
    EXPECT_FLOAT_EQ (rangeOf (b, 2).getEnd(), 1.0f);

    // A mono buffer gets the one channel it has.
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    player->render (mono.getArrayOfWritePointers(), 1, 256, rate);
    EXPECT_GT (mono.getMagnitude (0, 0, 256), 0.1f);
}

TEST_F (AuditionPlayerTest, NoteSlotChoice)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    for (int k = 0; k < 8; ++k)
        player->queueEvent (noteOn (60 + k, k));
    render (1024);
    ASSERT_EQ (slotsHeld(), 8);

    // A ninth held note takes the oldest held slot.
    const auto* oldest = slotOf (60);
    player->queueEvent (noteOn (70));
    render (64);
    EXPECT_EQ (slotOf (60), nullptr);
    EXPECT_EQ (slotOf (70), oldest);
    EXPECT_EQ (slotsHeld(), 8);

    // Two released notes fading: a new note takes the quieter one.
    player->queueEvent (noteOff (62));
    render (480);
    player->queueEvent (noteOff (63));
    render (240);
    const auto* quieter = slotOf (62);
    ASSERT_NE (quieter, nullptr);
    ASSERT_LT (quieter->level, slotOf (63)->level);
    ASSERT_GT (quieter->level, 0.0f);
    player->queueEvent (noteOn (80));
    render (16);
    EXPECT_EQ (slotOf (80), quieter);
    EXPECT_NE (slotOf (63), nullptr);

    // A repeated note-on of a held note keeps its slot and its phase.
    const auto* held = slotOf (65);
    render (37);
    const float phaseBefore = held->phase;
    player->noteEvent (noteOn (65, 0, 0.3f));
    EXPECT_EQ (slotOf (65), held);
    EXPECT_FLOAT_EQ (held->phase, phaseBefore);
    EXPECT_NEAR (held->velocityGain, 0.3f * 0.25118864f, 1.0e-7f);

    // Once every note has faded, a new note starts on a silent slot at phase 0.
    for (int n : { 61, 64, 65, 66, 67, 70, 80 })
        player->queueEvent (noteOff (n));
    renderInBlocks (4800);
    EXPECT_EQ (player->soundingCount, 0);
    for (const auto& s : player->notes)
        EXPECT_EQ (s.note, -1);
    player->noteEvent (noteOn (72));
    EXPECT_FLOAT_EQ (slotOf (72)->phase, 0.0f);
}

TEST_F (AuditionPlayerTest, EventsKeepTheirFrame)
{
    auto cosine = Spectrum::partial (1);
    cosine.phases[0] = 0.25f; // not 0 at phase 0: a note is heard from its first frame
    ASSERT_TRUE (load (cosine));
    struct Case { int offset; int block; bool heardInBlock; };
    const Case cases[] = { { 0, 256, true }, { 200, 256, true }, { 255, 256, true }, { 256, 256, false }, { 1000, 256, false } };
    for (const auto& c : cases)
    {
        player->freeAllNotes();
        player->queueEvent (noteOn (69, c.offset));
        auto out = render (c.block);
        const int silentUpTo = std::min (c.offset, c.block);
        EXPECT_EQ (out.getMagnitude (0, 0, silentUpTo), 0.0f) << c.offset;
        if (c.heardInBlock)
        {
            EXPECT_GT (out.getMagnitude (0, c.offset, c.block - c.offset), 0.0f) << c.offset;
        }
        // An event beyond the block is applied after it, not lost.
        const auto* s = slotOf (69);
        ASSERT_NE (s, nullptr) << c.offset;
        EXPECT_EQ (s->held, 1) << c.offset;
        EXPECT_EQ (player->eventCount, 0);
        EXPECT_GT (render (64).getMagnitude (0, 0, 64), 0.0f) << c.offset;
    }
}

TEST_F (AuditionPlayerTest, AFullQueueKeepsTheOrderOfItsEvents)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    // 64 notes struck and released, then one more pair: the queue overflows, and
    // whatever it applies early, no note may be left hanging.
    for (int k = 0; k < 64; ++k)
    {
        player->queueEvent (noteOn (40 + k, 2 * k));
        player->queueEvent (noteOff (40 + k, 2 * k + 1));
    }
    player->queueEvent (noteOn (110, 200));
    player->queueEvent (noteOff (110, 201));
    EXPECT_EQ (player->eventCount, AuditionPlayer::maxEvents);
    render (256);
    EXPECT_EQ (slotsHeld(), 0);

    // An overflowing note-off releases a note whose note-on is still queued.
    player->freeAllNotes();
    player->queueEvent (noteOn (50, 10));
    for (int k = 0; k < AuditionPlayer::maxEvents - 1; ++k)
        player->queueEvent (noteOn (90, 20));
    player->queueEvent (noteOff (50, 30));
    player->queueEvent (noteOff (90, 40));
    render (256);
    EXPECT_EQ (slotsHeld(), 0);
}

TEST_F (AuditionPlayerTest, ABlockWithoutFramesStillTakesItsEvents)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->queueEvent (noteOn (69));
    render (512);
    ASSERT_EQ (slotsHeld(), 1);

    player->queueEvent (noteOff (69));
    juce::AudioBuffer<float> none (2, 1);
    player->render (none.getArrayOfWritePointers(), 2, 0, rate);
    EXPECT_EQ (slotsHeld(), 0) << "the note-off of an empty block was lost";
    EXPECT_EQ (player->eventCount, 0);
    renderInBlocks (4800);
    EXPECT_EQ (player->soundingCount, 0);
}

TEST_F (AuditionPlayerTest, NotesWithoutAnyTableAreDropped)
{
    player->queueEvent (noteOn (69));
    auto out = render (512);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (player->eventCount, 0);
    EXPECT_EQ (slotsHeld(), 0);
}

TEST_F (AuditionPlayerTest, ANewTableSwitchesAtOnceWhenNothingSounds)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    render (64); // nothing sounds: the request waits, no table is read
    EXPECT_EQ (player->slotsInUse.load(), 0);
    player->setPreview (true);
    render (64);
    EXPECT_EQ (fadeSlots(), std::vector<int> ({ 0 }));
    EXPECT_FLOAT_EQ (player->fades[0].weight, 1.0f);
    EXPECT_EQ (player->slotsInUse.load(), 0b1);

    // The preview let go and silent again: the tables are released and the next one
    // is adopted without a fade.
    player->setPreview (false);
    renderInBlocks (1024);
    render (64);
    EXPECT_EQ (player->fadeCount, 0);
    EXPECT_EQ (player->currentSlot, -1);
    EXPECT_EQ (player->slotsInUse.load(), 0);
    ASSERT_TRUE (load (Spectrum::partial (2)));
    EXPECT_EQ (player->requestedSlot.load(), 1);
    player->setPreview (true);
    render (64);
    EXPECT_EQ (fadeSlots(), std::vector<int> ({ 1 }));
    EXPECT_FLOAT_EQ (player->fades[0].weight, 1.0f);
}

TEST_F (AuditionPlayerTest, ANewTableWhileThePreviewSoundsCrossfadesOverTenMilliseconds)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->setPreview (true);
    render (1024);
    ASSERT_TRUE (load (Spectrum::partial (2)));

    render (tableFadeSamples / 2);
    ASSERT_EQ (fadeSlots(), std::vector<int> ({ 0, 1 }));
    EXPECT_NEAR (player->fades[0].weight, 0.5f, 1.0e-3f);
    EXPECT_NEAR (player->fades[1].weight, 0.5f, 1.0e-3f);
    EXPECT_EQ (player->slotsInUse.load(), 0b11);

    render (tableFadeSamples / 2 + 1);
    EXPECT_EQ (fadeSlots(), std::vector<int> ({ 1 }));
    EXPECT_EQ (player->slotsInUse.load(), 0b10) << "the faded-out table is free for the editor again";

    // The preview now plays the second partial of C3.
    auto out = render (16384);
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, rate, 0, 16384), 2.0 * 130.8128, 0.5);
}

TEST_F (AuditionPlayerTest, AFourthTableWithinACrossfadeDropsTheFaintestOlderTable)
{
    ASSERT_TRUE (load (Spectrum::partial (1))); // slot 0
    player->setPreview (true);
    render (256);
    ASSERT_TRUE (load (Spectrum::partial (2))); // slot 1
    render (100);
    ASSERT_TRUE (load (Spectrum::partial (3))); // slot 2
    render (50);
    // Slot 0 at 330/480, slot 1 at 50/480, slot 2 (current) at 50/480.
    ASSERT_EQ (fadeSlots(), std::vector<int> ({ 0, 1, 2 }));
    ASSERT_TRUE (load (Spectrum::partial (4))); // slot 3
    render (1);
    EXPECT_EQ (fadeSlots(), std::vector<int> ({ 0, 2, 3 }));
    EXPECT_EQ (player->currentSlot, 3);
    EXPECT_EQ (player->slotsInUse.load(), 0b1101);
}

TEST_F (AuditionPlayerTest, ThePreviewStopsByItselfFourSecondsAfterItsLastRequest)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->setPreview (true);
    const int fourSeconds = (int) (4.0 * rate);
    renderInBlocks (fourSeconds - 4800);
    auto before = render (4800);
    EXPECT_GT (before.getMagnitude (0, 0, 4800), 0.2f);
    auto after = render (4800);
    EXPECT_GT (after.getMagnitude (0, 0, 10), 0.0f);
    EXPECT_EQ (after.getMagnitude (0, 480, 4320), 0.0f) << "still sounding 10 ms past the limit";
    EXPECT_EQ (player->previewOn.load(), 1);

    // A new request restarts the limit.
    player->setPreview (true);
    render (512);
    EXPECT_GT (render (512).getMagnitude (0, 0, 512), 0.2f);
}

TEST_F (AuditionPlayerTest, PrepareKeepsTheSoundingNotesInTune)
{
    ASSERT_TRUE (load (Spectrum::partial (1)));
    player->queueEvent (noteOn (69));
    player->render (nullptr, 0, 0, 0.0); // a block with nothing to render still takes the event
    ASSERT_NE (slotOf (69), nullptr);
    EXPECT_NEAR (slotOf (69)->increment, 440.0f / 44100.0f, 1.0e-7f);
    player->prepare (96000.0);
    EXPECT_NEAR (slotOf (69)->increment, 440.0f / 96000.0f, 1.0e-7f);
    EXPECT_DOUBLE_EQ (player->sampleRate, 96000.0);
}

TEST_F (AuditionPlayerTest, TheEditorNeverPicksATableTheAudioSideMayRead)
{
    // Editor loads, preview holds and releases and blocks of every length, in a fixed
    // pseudo-random order: whichever slot a load picks is never one the audio side is
    // mixing or has adopted.
    juce::Random random (20261221);
    int refused = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const int op = random.nextInt (10);
        if (op < 4)
        {
            const auto readable = fadeSlots();
            const int current = player->currentSlot;
            if (load (Spectrum::partial (1 + random.nextInt (8))))
            {
                const int picked = player->requestedSlot.load();
                EXPECT_EQ (std::count (readable.begin(), readable.end(), picked), 0) << "step " << step;
                EXPECT_NE (picked, current) << "step " << step;
            }
            else
            {
                ++refused;
            }
        }
        else if (op == 4)
        {
            player->setPreview (random.nextBool());
        }
        else
        {
            render (random.nextInt (300));
            // What the audio side reads is always published to the editor.
            EXPECT_EQ (player->slotsInUse.load(), [this] {
                int mask = 0;
                for (int s : fadeSlots())
                    mask |= 1 << s;
                return mask;
            }()) << "step " << step;
        }
    }
    EXPECT_LT (refused, 3000);
}
