/*
 * Drives the arpeggiator at three levels: the step lists built from held notes, the text form of
 * user patterns, and the engine turning MIDI blocks into timed notes. The engine tests go through
 * Song, which cuts absolute-time input into blocks, feeds a matching transport position and
 * collects the output in absolute samples again, so expected times are plain multiples of a
 * sixteenth. The engine keeps held keys, sounding notes and pattern position between blocks, and
 * consecutive run() calls continue the same song. The preview tests check the same step logic laid
 * out in beats without an engine.
 */
#include "engine/voice/Arpeggiator.h"
#include "params/SyncDivisions.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace palix;
using namespace nctest;

namespace
{
constexpr double rate = 48000.0;
// One beat is 48000 * 60 / 120 = 24000 samples, and a sixteenth is a quarter of that.
constexpr int sixteenth = 6000; // samples of a 1/16 at 120 BPM and 48 kHz

struct AbsEv
{
    long long at;
    int status, d1, d2;
};

// The other tests count on the default division being a sixteenth, a quarter of a beat; a
// different default would shift their expected times.
arp::Settings arpOf (int mode, int octaves = 1, float gate = 0.5f)
{
    arp::Settings s;
    s.on = 1;
    s.mode = mode;
    s.division = defaultSyncDivisionIndex();
    s.octaves = octaves;
    s.gate = gate;
    return s;
}

// Plays the engine block by block over a song that starts at beat `startBeat`;
// input events are given at absolute samples, output events come back the same way.
struct Song
{
    arp::Engine engine;
    int blockSize = 512;
    bool playing = true;
    double bpm = 120.0;
    double startBeat = 0.0;
    long long now = 0;
    std::vector<AbsEv> out;

    Song() { engine.setSampleRate (rate); }

    double beatAt (long long sample) const { return startBeat + (double) sample * bpm / (rate * 60.0); }

    // Plays from now up to, but not including, until, so an event or step exactly at until belongs
    // to the next run. Input earlier than now is dropped. jumpBeats moves the reported song
    // position for this run alone while the sample count goes on, which looks to the engine like a
    // host relocating.
    void run (long long until, const arp::Settings& s, std::vector<AbsEv> input = {}, double jumpBeats = 0.0)
    {
        juce::MidiBuffer in, o;
        while (now < until)
        {
            // The last block may be shorter, so that a run ends on the exact sample asked for.
            const int n = (int) std::min<long long> (blockSize, until - now);
            in.clear();
            for (const auto& e : input)
                if (e.at >= now && e.at < now + n)
                    add (in, (int) (e.at - now), e.status, e.d1, e.d2);
            arp::Position pos;
            pos.playing = playing ? 1 : 0;
            pos.bpm = bpm;
            pos.ppq = beatAt (now) + jumpBeats;
            pos.beatsPerBar = 4.0;
            // A false result means the engine left the block alone and the input itself is what
            // the voices hear. The output buffer is not cleared here, so processBlock has to
            // replace its content; otherwise old events would be collected again.
            const bool used = engine.processBlock (in, o, n, s, pos);
            for (const auto& e : events (used ? o : in))
                out.push_back ({ now + e.pos, e.status, e.d1, e.d2 });
            now += n;
        }
    }

    std::vector<AbsEv> ons() const
    {
        std::vector<AbsEv> r;
        for (const auto& e : out)
            if ((e.status & 0xF0) == 0x90 && e.d2 > 0)
                r.push_back (e);
        return r;
    }

    std::vector<AbsEv> offs() const
    {
        std::vector<AbsEv> r;
        for (const auto& e : out)
            if ((e.status & 0xF0) == 0x80)
                r.push_back (e);
        return r;
    }

    // The note-off that ends the note started by on-event i.
    long long endOf (const AbsEv& on) const
    {
        for (const auto& e : out)
            if ((e.status & 0xF0) == 0x80 && e.d1 == on.d1 && e.at >= on.at)
                return e.at;
        return -1;
    }
};

std::vector<int> pitches (const std::vector<AbsEv>& evs)
{
    std::vector<int> r;
    for (const auto& e : evs)
        r.push_back (e.d1);
    return r;
}

// Pressed out of pitch order on purpose, so that an expected 60, 64, 67 shows the engine sorting
// the keys.
const std::vector<AbsEv> chordCEGPressedGCE = { { 0, 0x90, 67, 100 }, { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 } };
} // namespace

//==============================================================================
TEST (ArpSteps, ModesTimesHeldNotes)
{
    struct Case
    {
        int mode, notes, octaves;
        std::vector<int> slots; // note + notes * octave, -1 for a rest
    };
    // UpDown turns without repeating the end notes, while UpAndDown plays them twice. Converge
    // walks from the outer notes inward and Diverge is its reverse. The pinky modes return to the
    // top note after each other note, the thumb modes to the bottom one. For the two random modes
    // the list is just the pool in order; the choice falls during playback.
    const Case cases[] = {
        { arp::modeUp, 3, 1, { 0, 1, 2 } },
        { arp::modeUp, 3, 2, { 0, 1, 2, 3, 4, 5 } },
        { arp::modeDown, 2, 2, { 3, 2, 1, 0 } },
        { arp::modeUpDown, 3, 1, { 0, 1, 2, 1 } },
        { arp::modeUpDown, 1, 1, { 0 } },
        { arp::modeDownUp, 4, 1, { 3, 2, 1, 0, 1, 2 } },
        { arp::modeUpAndDown, 2, 1, { 0, 1, 1, 0 } },
        { arp::modeDownAndUp, 2, 1, { 1, 0, 0, 1 } },
        { arp::modeConverge, 5, 1, { 0, 4, 1, 3, 2 } },
        { arp::modeDiverge, 5, 1, { 2, 3, 1, 4, 0 } },
        { arp::modeConAndDiverge, 5, 1, { 0, 4, 1, 3, 2, 3, 1, 4 } },
        { arp::modePinkyUp, 4, 1, { 0, 3, 1, 3, 2, 3 } },
        { arp::modePinkyUpDown, 4, 1, { 0, 3, 1, 3, 2, 3, 1, 3 } },
        { arp::modeThumbUp, 4, 1, { 0, 1, 0, 2, 0, 3 } },
        { arp::modeThumbUpDown, 4, 1, { 0, 1, 0, 2, 0, 3, 0, 2 } },
        { arp::modePinkyUp, 1, 1, { 0 } },
        { arp::modeThumbUpDown, 1, 1, { 0 } },
        { arp::modeRandom, 2, 2, { 0, 1, 2, 3 } },
        { arp::modeRandomOther, 3, 1, { 0, 1, 2 } },
        { arp::modeUser, 3, 1, { 0 } }, // an empty pattern: the single step
    };
    for (const auto& c : cases)
    {
        arp::StepRequest r;
        r.noteCount = c.notes;
        r.octaves = c.octaves;
        r.mode = c.mode;
        const auto list = arp::buildSteps (r);
        std::vector<int> got;
        for (int i = 0; i < list.count; ++i)
        {
            EXPECT_EQ (list.steps[i].kind, arp::kindNote);
            // Folds note and octave into one number: with two held notes, slot 3 is note 1 in
            // octave 1.
            got.push_back (list.steps[i].note + c.notes * list.steps[i].octave);
        }
        EXPECT_EQ (got, c.slots) << "mode " << c.mode << " notes " << c.notes << " octaves " << c.octaves;
    }
}

TEST (ArpSteps, PlayOrderChordTriggerUserAndShuffle)
{
    arp::StepRequest r;
    r.noteCount = 3;
    r.octaves = 2;
    // playOrder holds indices into the sorted notes, here the top one first. The second octave
    // repeats that order with 3 added: 5, 3, 4.
    r.playOrder[0] = 2;
    r.playOrder[1] = 0;
    r.playOrder[2] = 1;
    r.mode = arp::modePlayOrder;
    auto list = arp::buildSteps (r);
    std::vector<int> got;
    for (int i = 0; i < list.count; ++i)
        got.push_back (list.steps[i].note + 3 * list.steps[i].octave);
    EXPECT_EQ (got, (std::vector<int> { 2, 0, 1, 5, 3, 4 }));

    r.mode = arp::modeChordTrigger;
    list = arp::buildSteps (r);
    // One chord step per octave, however many notes are held.
    ASSERT_EQ (list.count, 2);
    EXPECT_EQ (list.steps[1].kind, arp::kindChord);
    EXPECT_EQ (list.steps[1].octave, 1);

    r.mode = arp::modeUser;
    r.noteCount = 2;
    r.octaves = 1;
    r.pattern = arp::Pattern::fromText ("0 . 3");
    list = arp::buildSteps (r);
    ASSERT_EQ (list.count, 3);
    EXPECT_EQ (list.steps[1].kind, arp::kindRest);
    EXPECT_EQ (list.steps[2].note, 1) << "rank 3 of two held notes: the upper one, an octave up";
    EXPECT_EQ (list.steps[2].octave, 1);

    r.mode = arp::modeRandomOnce;
    r.noteCount = 8;
    r.seed = 1234;
    const auto a = arp::buildSteps (r);
    const auto b = arp::buildSteps (r);
    std::vector<int> slotsA, slotsB;
    for (int i = 0; i < a.count; ++i)
    {
        slotsA.push_back (a.steps[i].note);
        slotsB.push_back (b.steps[i].note);
    }
    EXPECT_EQ (slotsA, slotsB) << "the shuffle follows the seed";
    auto sorted = slotsA;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    // Holds because seed 1234 happens not to yield the sorted order; a new seed or shuffle could
    // break this line without a fault in the shuffle.
    EXPECT_NE (slotsA, sorted);
}

TEST (ArpPattern, TextAndLearning)
{
    // The unknown x is skipped and takes no step. noteCount is the highest rank plus one, so 15
    // gives 16 although three notes appear.
    auto p = arp::Pattern::fromText ("0 . 2 x 15");
    ASSERT_EQ (p.stepCount, 4);
    EXPECT_EQ (p.noteCount, 16);
    EXPECT_EQ (p.steps[1], arp::restRank);
    EXPECT_EQ (p.steps[3], 15);
    EXPECT_EQ (p.toText(), "0 . 2 15");
    EXPECT_TRUE (arp::patternEquals (arp::Pattern::fromText (p.toText()), p));

    // A pattern with nothing but rests counts as empty.
    EXPECT_EQ (arp::Pattern::fromText (". .").stepCount, 0);
    EXPECT_EQ (arp::Pattern::fromText ("").toText(), "");
    EXPECT_EQ (arp::Pattern::fromText ("45 123 7").steps[0], 31) << "two digits clamp; three are skipped";
    EXPECT_EQ (arp::Pattern::fromText ("45 123 7").stepCount, 2);

    juce::String many;
    for (int i = 0; i < 40; ++i)
        many << "1 ";
    EXPECT_EQ (arp::Pattern::fromText (many).stepCount, 32);
    EXPECT_EQ (arp::Pattern::fromText (juce::String::repeatedString (" ", 400) + "3").stepCount, 0)
        << "only the first 400 characters are read";

    // Ranks come from pitch order, 60 to 0, 64 to 1 and 67 to 2, while the steps keep the order
    // played. -1 is a rest, and rests at the end are dropped.
    const int played[] = { 64, -1, 60, 67, -1, -1 };
    const auto learned = arp::Pattern::fromPlayedNotes (played, 6);
    EXPECT_EQ (learned.toText(), "1 . 0 2");
    EXPECT_EQ (learned.noteCount, 3);
    const int none[] = { -1, -1 };
    EXPECT_EQ (arp::Pattern::fromPlayedNotes (none, 2).stepCount, 0);

    auto q = learned;
    q.steps[10] = 9; // beyond the step count: not part of the pattern
    EXPECT_TRUE (arp::patternEquals (q, learned));
    q.steps[0] = 2;
    EXPECT_TRUE (arp::patternDiffers (q, learned));
}

//==============================================================================
TEST (ArpEngine, UpOverTwoOctavesOnTheSongGrid)
{
    for (const int blockSize : { 64, 512, 1000 })
    {
        Song song;
        song.blockSize = blockSize;
        // Steps 0 to 13 start within this run. The 10 extra samples make sure the last one is
        // caught even if it lands a sample late.
        song.run (sixteenth * 13 + 10, arpOf (arp::modeUp, 2), chordCEGPressedGCE);
        const auto ons = song.ons();
        ASSERT_EQ (ons.size(), 14u) << blockSize;
        const std::vector<int> cycle = { 60, 64, 67, 72, 76, 79 };
        for (size_t i = 0; i < ons.size(); ++i)
        {
            EXPECT_NEAR ((double) ons[i].at, (double) i * sixteenth, 1.0) << "step " << i << " block " << blockSize;
            EXPECT_EQ (ons[i].d1, cycle[i % 6]);
            EXPECT_EQ (ons[i].d2, 100);
            if (i + 1 < ons.size())
            {
                EXPECT_NEAR ((double) (song.endOf (ons[i]) - ons[i].at), sixteenth / 2.0, 1.0)
                    << "gate 0.5: 62.5 ms notes";
            }
        }
    }
}

TEST (ArpEngine, GateAndSwing)
{
    struct Case
    {
        float gate, swing;
        double oddDelay, evenLength, oddLength; // in sixteenths
    };
    // Swing delays the odd steps by up to half a sixteenth. Below full gate a note lasts gate *
    // 6000 samples whatever the swing. At gate 1 it lasts until the next step, so with full swing
    // an even note takes 9000 samples and an odd one 3000.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0, 1.0, 1.0 },
        { 0.5f, 1.0f, 0.5, 0.5, 0.5 },
        { 1.0f, 1.0f, 0.5, 1.5, 0.5 },
        { 0.25f, 0.5f, 0.25, 0.25, 0.25 },
        { 0.01f, 0.0f, 0.0, 0.05, 0.05 }, // the gate has a floor of 5 %
    };
    for (const auto& c : cases)
    {
        Song song;
        auto s = arpOf (arp::modeUp, 1, c.gate);
        s.swing = c.swing;
        song.run (sixteenth * 8 - 100, s, chordCEGPressedGCE);
        const auto ons = song.ons();
        ASSERT_EQ (ons.size(), 8u);
        for (size_t i = 0; i < ons.size(); ++i)
        {
            const bool odd = (i % 2) == 1;
            EXPECT_NEAR ((double) ons[i].at, ((double) i + (odd ? c.oddDelay : 0.0)) * sixteenth, 1.0)
                << "gate " << c.gate << " swing " << c.swing << " step " << i;
            if (i + 1 < ons.size())
            {
                EXPECT_NEAR ((double) (song.endOf (ons[i]) - ons[i].at),
                             (odd ? c.oddLength : c.evenLength) * sixteenth, 1.0)
                    << "gate " << c.gate << " swing " << c.swing << " step " << i;
            }
        }
    }
}

TEST (ArpEngine, HostJumpCutsSoundingNotesAtTheBlockStart)
{
    struct Case
    {
        double jump;
        bool cut;
    };
    // At full gate the second note sounds from 6000 to 12000, so a note-off at 10240 can come only
    // from a cut. The jumps are 8000, -1200 and 360 samples: a small step forward is tolerated,
    // the larger moves are not.
    for (const auto& c : { Case { 1.0 / 3.0, true }, Case { -0.05, true }, Case { 0.015, false } })
    {
        Song song;
        const auto s = arpOf (arp::modeUp, 1, 1.0f); // a note always sounds
        song.run (512 * 20, s, chordCEGPressedGCE);
        const auto before = song.out.size();
        song.run (512 * 21, s, {}, c.jump);
        const long long blockStart = 512 * 20;
        const bool cutAtStart = std::any_of (song.out.begin() + (long) before, song.out.end(), [&] (const AbsEv& e) {
            return (e.status & 0xF0) == 0x80 && e.at == blockStart;
        });
        EXPECT_EQ (cutAtStart, c.cut) << "jump " << c.jump;
    }
}

TEST (ArpEngine, LatchKeepsPlayingAndTheNextChordReplacesIt)
{
    Song song;
    auto s = arpOf (arp::modeUp);
    s.latch = 1;
    // All three keys are up after sample 100 and the latch alone keeps them playing. The next key
    // arrives with none held, so it replaces the chord instead of joining it, just in time for
    // step 6.
    auto input = chordCEGPressedGCE;
    for (int n : { 60, 64, 67 })
        input.push_back ({ 100, 0x80, n, 0 });
    input.push_back ({ sixteenth * 6 - 10, 0x90, 62, 90 });
    song.run (sixteenth * 9 + 10, s, input);
    EXPECT_EQ (pitches (song.ons()), (std::vector<int> { 60, 64, 67, 60, 64, 67, 62, 62, 62, 62 }));

    auto unlatched = arpOf (arp::modeUp);
    Song plain;
    // This run stops before the new key at 35990, so the single 60 is all that sounds.
    plain.run (sixteenth * 4, unlatched, input);
    EXPECT_EQ (pitches (plain.ons()), (std::vector<int> { 60 })) << "without latch the release stops it";
}

TEST (ArpEngine, FreeTimeRestartsAtTheKeyAndSyncBarWaitsForTheBar)
{
    Song free;
    free.playing = false;
    // With the transport stopped the key itself sets the grid: steps fall at 1000, 7000 and 13000.
    free.run (sixteenth * 2 + 2000, arpOf (arp::modeUp), { { 1000, 0x90, 60, 100 } });
    EXPECT_EQ (free.ons().size(), 3u);
    for (size_t i = 0; i < free.ons().size(); ++i)
        EXPECT_NEAR ((double) free.ons()[i].at, 1000.0 + (double) i * sixteenth, 1.0);

    Song bar;
    auto s = arpOf (arp::modeUp);
    s.syncBar = 1;
    // A bar of four beats is 96000 samples, so the key waits 84000 samples for its first step.
    bar.run (48000 * 3, s, { { 12000, 0x90, 60, 100 } }); // pressed at beat 0.5
    ASSERT_FALSE (bar.ons().empty());
    EXPECT_NEAR ((double) bar.ons()[0].at, 96000.0, 1.0) << "the first step waits for beat 4";
}

TEST (ArpEngine, RetriggerAndRandomModes)
{
    Song retrig;
    auto s = arpOf (arp::modeUp);
    s.retrig = 1;
    // The new key comes 50 samples before step 2. It does not sound at once; the step stays on the
    // grid but starts again at 60, where the running pattern would have played 67.
    retrig.run (sixteenth * 5 - 10, s,
                { { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 }, { 0, 0x90, 67, 100 }, { sixteenth * 2 - 50, 0x90, 72, 100 } });
    EXPECT_EQ (pitches (retrig.ons()), (std::vector<int> { 60, 64, 60, 64, 67 })) << "a new key restarts the pattern";

    Song other;
    other.run (sixteenth * 30 - 10, arpOf (arp::modeRandomOther, 2), chordCEGPressedGCE);
    const auto ons = other.ons();
    ASSERT_EQ (ons.size(), 30u);
    // Three notes over two octaves make six slots, so 30 steps are five full rounds. A set of six
    // in each round shows that no slot was drawn twice.
    for (size_t start = 0; start + 6 <= ons.size(); start += 6)
    {
        std::set<int> round;
        for (size_t i = start; i < start + 6; ++i)
            round.insert (ons[i].d1);
        EXPECT_EQ (round, (std::set<int> { 60, 64, 67, 72, 76, 79 })) << "each slot once per round";
    }

    Song rnd;
    // Plain random may repeat. With even, independent draws the chance that 40 steps miss one of
    // three notes is below one in a million.
    rnd.run (sixteenth * 40, arpOf (arp::modeRandom), chordCEGPressedGCE);
    std::set<int> seen;
    for (const auto& e : rnd.ons())
        seen.insert (e.d1);
    EXPECT_EQ (seen, (std::set<int> { 60, 64, 67 }));
}

TEST (ArpEngine, ChordTriggerPlaysAllHeldNotesTogether)
{
    Song song;
    song.run (sixteenth * 2 - 10, arpOf (arp::modeChordTrigger, 2), chordCEGPressedGCE);
    const auto ons = song.ons();
    ASSERT_EQ (ons.size(), 6u);
    EXPECT_EQ (pitches (ons), (std::vector<int> { 60, 64, 67, 72, 76, 79 }));
    EXPECT_EQ (ons[2].at, 0);
    EXPECT_NEAR ((double) ons[3].at, sixteenth, 1.0);
}

TEST (ArpEngine, SwitchingOnTakesKeysOverAndOffHandsThemBack)
{
    Song song;
    arp::Settings off;
    song.run (1024, off, { { 10, 0x90, 60, 90 }, { 20, 0xB0, 64, 127 }, { 30, 0xE0, 0, 70 } });
    EXPECT_EQ (song.out.size(), 3u) << "off: everything passes";

    song.out.clear();
    // The key went down while the engine was off, so the voices already hold it. The engine must
    // have tracked it to end it here and then play it with its velocity of 90.
    song.run (sixteenth + 100, arpOf (arp::modeUp));
    ASSERT_GE (song.out.size(), 3u);
    EXPECT_EQ (song.out[0].status, 0x80) << "the directly sounding key is ended";
    EXPECT_EQ (song.out[0].d1, 60);
    EXPECT_EQ (song.out[0].at, 1024);
    EXPECT_EQ (song.out[1].status, 0xB0) << "and the sustain the voices saw released";
    EXPECT_EQ (song.out[1].d2, 0);
    ASSERT_EQ (song.ons().size(), 1u);
    EXPECT_EQ (song.ons()[0].d1, 60);
    EXPECT_EQ (song.ons()[0].d2, 90);
    EXPECT_EQ (song.ons()[0].at, sixteenth) << "the first step on the grid after the switch";

    song.out.clear();
    const long long t = song.now;
    // The step from 6000 lasts until 9000, so it is still sounding when the engine is switched off
    // at 6100. It has to end before the plain note of the same pitch starts, or the late note-off
    // would silence the key.
    song.run (t + 512, off, { { t + 5, 0xE0, 0, 80 } });
    ASSERT_EQ (song.out.size(), 3u);
    EXPECT_EQ (song.out[0].status, 0x80) << "the arpeggio note ends";
    EXPECT_EQ (song.out[1].status, 0x90) << "the key still down sounds again as a plain note";
    EXPECT_EQ (song.out[1].d1, 60);
    EXPECT_EQ (song.out[1].at, t);
    EXPECT_EQ (song.out[2].status, 0xE0);
    EXPECT_EQ (song.engine.soundingCount(), 0);

    song.out.clear();
    song.run (t + 1024, arpOf (arp::modeUp));
    EXPECT_EQ (song.out.front().status, 0x80) << "taken over again";
}

TEST (ArpEngine, ControllersAndLimits)
{
    Song song;
    std::vector<AbsEv> input;
    // Keys 40 to 56; the last one, 56, finds all 16 places taken. Step 16 therefore wraps round to
    // 40.
    for (int n = 0; n < 17; ++n)
        input.push_back ({ 0, 0x90, 40 + n, 100 });
    input.push_back ({ 100, 0xE0, 0, 70 });
    song.run (sixteenth * 17, arpOf (arp::modeUp), input);
    EXPECT_EQ (song.engine.heldCount.load(), 16) << "a 17th key is ignored";
    const auto ons = song.ons();
    ASSERT_EQ (ons.size(), 17u);
    EXPECT_EQ (ons[15].d1, 55);
    EXPECT_EQ (ons[16].d1, 40);
    EXPECT_TRUE (std::any_of (song.out.begin(), song.out.end(), [] (const AbsEv& e) { return e.status == 0xE0; }));

    // The run resumes on step 17, so a note is sounding when controller 123, All Notes Off in
    // MIDI, arrives 100 samples later.
    const long long t = song.now + 100;
    song.run (song.now + 512, arpOf (arp::modeUp), { { t, 0xB0, 123, 0 } });
    EXPECT_EQ (song.engine.running.load(), 0);
    EXPECT_EQ (song.engine.soundingCount(), 0);
    EXPECT_EQ (song.out.back().status, 0xB0) << "the controller passes on after the notes are cut";
}

TEST (ArpEngine, PedalHoldsReleasedKeys)
{
    Song song;
    // The keys go up at 50 but the pedal holds them until just after step 3. Steps 4 and 5 would
    // fall inside the run and must stay silent.
    song.run (sixteenth * 6 - 10, arpOf (arp::modeUp),
              { { 0, 0xB0, 64, 127 }, { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 }, { 50, 0x80, 60, 0 },
                { 50, 0x80, 64, 0 }, { sixteenth * 3 + 10, 0xB0, 64, 0 } });
    EXPECT_EQ (pitches (song.ons()), (std::vector<int> { 60, 64, 60, 64 }));
}

//==============================================================================
TEST (ArpPreview, LayoutOfSteps)
{
    arp::PreviewLayout out;
    // One beat holds four sixteenths. Full swing moves steps 1 and 3 back by 0.125 beat, from 0.25
    // to 0.375 and from 0.75 to 0.875, and gate 0.5 makes each note 0.125 long.
    arp::layoutPreview (arp::modeUp, defaultSyncDivisionIndex(), 1, 0.5f, 1.0f, {}, out, 1.0, 3);
    ASSERT_EQ (out.shown, 4);
    EXPECT_EQ (out.rawCount, 4);
    EXPECT_EQ (out.slots, 3);
    EXPECT_DOUBLE_EQ (out.stepLength, 0.25);
    const double starts[] = { 0.0, 0.375, 0.5, 0.875 };
    const int expected[] = { 60, 64, 67, 60 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (out.steps[i].start, starts[i]);
        EXPECT_DOUBLE_EQ (out.steps[i].length, 0.125);
        ASSERT_EQ (out.steps[i].pitchCount, 1);
        EXPECT_EQ (out.steps[i].pitches[0], expected[i]);
        EXPECT_EQ (out.steps[i].listIndex, i % 3);
    }

    // rawCount tells how many steps 100 beats would need, 400, while the layout stops at 64. Down
    // starts at the top, here pitch 88.
    arp::layoutPreview (arp::modeDown, defaultSyncDivisionIndex(), 2, 1.0f, 0.0f, {}, out, 100.0, 6);
    EXPECT_EQ (out.rawCount, 400);
    EXPECT_EQ (out.shown, 64);
    EXPECT_DOUBLE_EQ (out.steps[0].length, 0.25);
    EXPECT_EQ (out.steps[0].pitches[0], 12 + 12 + 64) << "note 5 of 6, upper octave: 12 + 12 * (5 / 4) + 64";

    // Six notes are asked for, but a preview step holds four pitches at most.
    arp::layoutPreview (arp::modeChordTrigger, defaultSyncDivisionIndex(), 1, 0.5f, 0.0f, {}, out, 1.0, 6);
    EXPECT_EQ (out.steps[0].pitchCount, 4);
    EXPECT_EQ (out.steps[0].pitches[3], 71);

    arp::layoutPreview (arp::modeUser, defaultSyncDivisionIndex(), 1, 0.5f, 0.0f, arp::Pattern::fromText ("0 ."), out,
                        1.0, 2);
    // A rest keeps its place in the layout with no pitches and slot -1.
    EXPECT_EQ (out.steps[1].pitchCount, 0);
    EXPECT_EQ (out.steps[1].slot, -1);
}

TEST (ArpEngine, OddTransportValuesFallBackToFreeTime)
{
    arp::Engine engine;
    // Each value here would spoil the timing if it were used as given. The engine has to replace
    // them with usable ones, or limit them as with division 500, and still play steadily.
    engine.setSampleRate (std::numeric_limits<double>::quiet_NaN());
    juce::MidiBuffer in = buffer ({ { 0, 0x90, 60, 100 } }), out;
    arp::Position pos;
    pos.playing = 1;
    pos.ppq = std::numeric_limits<double>::quiet_NaN();
    pos.bpm = std::numeric_limits<double>::infinity();
    pos.beatsPerBar = -3.0;
    auto s = arpOf (arp::modeUp);
    s.gate = std::numeric_limits<float>::quiet_NaN();
    s.division = 500;
    int ons = 0;
    for (int block = 0; block < 200; ++block)
    {
        ASSERT_TRUE (engine.processBlock (in, out, 441, s, pos));
        ons += (int) noteOns (out).size();
        // The key goes down once, in the first block, and stays held without a note-off; leaving
        // the input in place would press it again in all 200 blocks.
        in.clear();
    }
    // 44100 Hz, 120 BPM, the shortest division (1/96 beat): 2 * 96 steps a second.
    EXPECT_NEAR (ons, 2 * 96 * 2, 2);
}
