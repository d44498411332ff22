/*
 * Checks three MIDI consumers: ChordExpander adds notes to a played key, HeldKeys lists the keys
 * that are down, and KeyGate turns key presses into gate events. The tests build small buffers
 * from Ev values, pass them to process and compare the resulting events or the object's counters
 * with literal lists. State carries over from one process call to the next, so a test with several
 * calls is one continuous performance and the order of its calls matters. Event positions count
 * from the start of the buffer they are in.
 */
#include "engine/voice/ChordExpander.h"
#include "engine/voice/HeldKeys.h"
#include "engine/voice/KeyGate.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

using namespace palix;
using namespace nctest;

namespace
{
// The values fill the interval slots from the front and leave the rest at their defaults, so the
// list must not be longer than the intervals array. chordOf ({}) is a chord that is on but adds
// nothing.
ChordSettings chordOf (std::initializer_list<int> intervals)
{
    ChordSettings s;
    s.on = 1;
    int i = 0;
    for (int v : intervals)
        s.intervals[i++] = v;
    return s;
}

struct ChordFixture : ::testing::Test
{
    ChordExpander chords;
    juce::MidiBuffer out;

    // process returns false when the input is to be used as it is, and run hides this by returning
    // the input's own events then. Tests that care which of the two happened call process
    // directly. chords keeps its state between calls, and out can still be read afterwards.
    std::vector<Ev> run (std::initializer_list<Ev> in, const ChordSettings& s, bool mono = false)
    {
        const auto b = buffer (in);
        return chords.process (b, out, s, mono) ? events (out) : events (b);
    }
};
} // namespace

struct ChordCase
{
    std::vector<int> intervals;
    int key;
    // Expected note-ons in output order: the played key first, then the intervals in slot order.
    std::vector<int> notes;
};

TEST_F (ChordFixture, IntervalsTimesKeys)
{
    const ChordCase cases[] = {
        { { 4, 7 }, 60, { 60, 64, 67 } },
        { { 0, 4, 0, 7 }, 60, { 60, 64, 67 } },      // zeros are skipped
        { { 12, 12, 7 }, 120, { 120, 127 } },        // 132 clamps to 127, 127 again is skipped
        { { -30, 30 }, 60, { 60, 36, 84 } },         // limited to two octaves either way
        { { -12 }, 5, { 5, 0 } },
        { { 1, 2, 3, 4, 5, 6 }, 0, { 0, 1, 2, 3, 4, 5, 6 } },
        { {}, 60, { 60 } },
    };
    for (const auto& c : cases)
    {
        // Key 60 comes up in several cases and is not released, so a shared expander would put
        // note-offs of an earlier chord into a later case.
        ChordExpander fresh;
        juce::MidiBuffer o;
        ChordSettings s = chordOf ({});
        for (size_t i = 0; i < c.intervals.size(); ++i)
            s.intervals[i] = c.intervals[i];
        ASSERT_TRUE (fresh.process (buffer ({ { 3, 0x92, c.key, 99 } }), o, s, false));
        EXPECT_EQ (noteOns (o), c.notes) << "key " << c.key;
        // Added notes must take over the channel, velocity and position of the key that started
        // them.
        for (const auto& e : events (o))
        {
            EXPECT_EQ (e.status, 0x92);
            EXPECT_EQ (e.d2, 99);
            EXPECT_EQ (e.pos, 3);
        }
    }
}

TEST_F (ChordFixture, ReleaseEndsTheChordButNotSharedNotes)
{
    const auto s = chordOf ({ 4, 7 });
    run ({ { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 } }, s);
    // Key 60 adds 64 and 67, key 64 adds 68 and 71, so note 64 sounds for two keys. Releasing key
    // 60 brings its count to 1 and sends no note-off for it; releasing key 64 brings it to 0 and
    // does.
    EXPECT_EQ (chords.use[0][64], 2);
    EXPECT_EQ (run ({ { 10, 0x80, 60, 50 } }, s), (std::vector<Ev> { { 10, 0x80, 60, 50 }, { 10, 0x80, 67, 50 } }))
        << "64 is still part of the chord on key 64";
    EXPECT_EQ (run ({ { 11, 0x80, 64, 0 } }, s),
               (std::vector<Ev> { { 11, 0x80, 64, 0 }, { 11, 0x80, 68, 0 }, { 11, 0x80, 71, 0 } }));
    EXPECT_EQ (chords.keys, 0);
    EXPECT_EQ (chords.chordKeys, 0);
}

TEST_F (ChordFixture, ChordsOffFinishesSoundingChordsThenPassesThrough)
{
    run ({ { 0, 0x90, 60, 100 } }, chordOf ({ 7 }));
    ChordSettings off;
    // The chord is switched off by now, yet 67 ends together with 60. The expander has to remember
    // the notes a key started, because the current settings can no longer tell it.
    EXPECT_EQ (run ({ { 1, 0x80, 60, 0 } }, off), (std::vector<Ev> { { 1, 0x80, 60, 0 }, { 1, 0x80, 67, 0 } }));
    juce::MidiBuffer in = buffer ({ { 0, 0x90, 62, 100 } });
    EXPECT_FALSE (chords.process (in, out, off, false));
    EXPECT_EQ (chords.keys, 1) << "bookkeeping goes on";
}

TEST_F (ChordFixture, SecondNoteOnReleasesTheFirstChord)
{
    run ({ { 0, 0x90, 60, 100 } }, chordOf ({ 4, 7 }));
    // Of the old notes 60, 64 and 67 the new chord lacks 64, so that is the one note-off, sent
    // ahead of the new note-ons. 60 and 67 are struck again without a release in between.
    EXPECT_EQ (run ({ { 5, 0x90, 60, 90 } }, chordOf ({ 3, 7 })),
               (std::vector<Ev> { { 5, 0x80, 64, 0 }, { 5, 0x90, 60, 90 }, { 5, 0x90, 63, 90 }, { 5, 0x90, 67, 90 } }));
    EXPECT_EQ (chords.use[0][60], 1);
    EXPECT_EQ (chords.use[0][64], 0);
    EXPECT_EQ (chords.keys, 1);
    EXPECT_EQ (chords.chordKeys, 1);
}

TEST_F (ChordFixture, LockedSettingsSnapAddedNotes)
{
    auto s = chordOf ({ 1, 3 });
    s.lock = ScaleLock::fromParameters (1.0f, 0, 0, scaleModeSnap, nullptr);
    run ({ { 0, 0x90, 60, 100 } }, s);
    EXPECT_EQ (noteOns (out), (std::vector<int> { 60, 62 })) << "61 snaps onto 60 and is skipped, 63 to 62";
    EXPECT_EQ (run ({ { 0, 0x90, 65, 100 } }, chordOf ({ 1 })), (std::vector<Ev> { { 0, 0x90, 65, 100 }, { 0, 0x90, 66, 100 } }))
        << "without a lock the chord stage does not snap";
}

TEST_F (ChordFixture, MonoPassesNotesThrough)
{
    const auto s = chordOf ({ 4, 7 });
    const auto b = buffer ({ { 0, 0x90, 60, 100 } });
    EXPECT_FALSE (chords.process (b, out, s, true)) << "nothing to finish: the input passes on";
    // Mono adds no notes and leaves keys at 0, but the pressed key is still tracked for isHeld.
    EXPECT_TRUE (chords.isHeld (60));
    EXPECT_EQ (chords.keys, 0);
}

TEST_F (ChordFixture, AllNotesOffClearsTheChannel)
{
    const auto s = chordOf ({ 7 });
    run ({ { 0, 0x90, 60, 100 }, { 0, 0x91, 50, 100 } }, s);
    // Controller 120 on the first channel passes through without note-offs for 60 and 67, while
    // their counts are cleared. The second channel keeps key 50 and its added note 57.
    EXPECT_EQ (run ({ { 2, 0xB0, 120, 0 } }, s), (std::vector<Ev> { { 2, 0xB0, 120, 0 } }));
    EXPECT_EQ (chords.keys, 1);
    EXPECT_EQ (chords.use[0][67], 0);
    EXPECT_EQ (chords.use[1][57], 1);
}

//==============================================================================
TEST (HeldKeysTest, NewestFirstWithPedal)
{
    HeldKeys h;
    h.reset();
    EXPECT_EQ (h.list.lastNote, -1);
    // The list merges all channels used here, so the key pressed with 0x93 can be released with
    // 0x80 in the next block.
    h.process (buffer ({ { 0, 0x90, 60, 100 }, { 1, 0x93, 64, 100 }, { 2, 0x90, 55, 100 } }));
    ASSERT_EQ (h.list.valid, 1);
    ASSERT_EQ (h.list.count, 3);
    EXPECT_EQ (h.list.notes[0], 55);
    EXPECT_EQ (h.list.notes[1], 64);
    EXPECT_EQ (h.list.notes[2], 60);
    EXPECT_EQ (h.list.lastNote, 55);

    h.process (buffer ({ { 0, 0xB0, 64, 127 }, { 1, 0x80, 64, 0 }, { 2, 0x90, 55, 0 } }));
    EXPECT_EQ (h.list.count, 3) << "released under the pedal: still held";
    h.process (buffer ({ { 0, 0xB0, 64, 0 } }));
    ASSERT_EQ (h.list.count, 1);
    EXPECT_EQ (h.list.notes[0], 60);

    h.process (buffer ({ { 0, 0x80, 60, 0 } }));
    EXPECT_EQ (h.list.valid, 0);
    EXPECT_EQ (h.list.lastNote, 55) << "the last note stays after release";
}

// The list after the last key comes up holds the keys held together at the last press,
// whether they came up in one block or one by one.
TEST (HeldKeysTest, KeysLiftedOneByOneLeaveTheChordTheyHeld)
{
    const auto notesOf = [] (const HeldKeys& h) { return std::vector<int> (h.list.notes, h.list.notes + h.list.count); };

    HeldKeys h;
    h.process (buffer ({ { 0, 0x90, 48, 100 }, { 1, 0x90, 52, 100 }, { 2, 0x90, 55, 100 } }));
    for (int key : { 48, 52 })
    {
        h.process (buffer ({ { 0, 0x80, key, 0 } }));
        EXPECT_EQ (h.list.valid, 1) << "keys still down are the list";
    }
    EXPECT_EQ (notesOf (h), (std::vector<int> { 55 }));
    h.process (buffer ({ { 0, 0x80, 55, 0 } }));
    EXPECT_EQ (h.list.valid, 0);
    EXPECT_EQ (notesOf (h), (std::vector<int> { 55, 52, 48 }));
    EXPECT_EQ (h.list.lastNote, 55);

    // A key lifted before the last press is not part of the chord; one under the pedal is.
    h.process (buffer ({ { 0, 0x90, 60, 100 }, { 0, 0x90, 64, 100 }, { 1, 0x80, 60, 0 }, { 2, 0xB0, 64, 127 },
                         { 3, 0x80, 64, 0 }, { 4, 0x90, 67, 100 } }));
    // The pedal still holds 67 after this block; the list turns invalid when the pedal comes up in
    // the next one.
    h.process (buffer ({ { 0, 0x80, 67, 0 } }));
    h.process (buffer ({ { 0, 0xB0, 64, 0 } }));
    EXPECT_EQ (h.list.valid, 0);
    EXPECT_EQ (notesOf (h), (std::vector<int> { 67, 64 }));

    h.reset();
    h.process (buffer ({ { 0, 0x80, 67, 0 } }));
    EXPECT_EQ (h.list.count, 0) << "nothing held since the reset";
}

TEST (HeldKeysTest, DoubleStrikeNeedsTwoReleasesAndAtMost16Listed)
{
    HeldKeys h;
    // Presses of key 60 on two channels add up to two, so one note-off leaves it down. The block
    // after this has one note-off too many, which must not take the count below 0.
    h.process (buffer ({ { 0, 0x90, 60, 100 }, { 0, 0x91, 60, 100 }, { 1, 0x80, 60, 0 } }));
    EXPECT_EQ (h.list.valid, 1);
    h.process (buffer ({ { 0, 0x80, 60, 0 }, { 0, 0x80, 60, 0 } }));
    EXPECT_EQ (h.list.valid, 0);
    EXPECT_EQ (h.down[60], 0) << "no underflow";

    juce::MidiBuffer many;
    for (int n = 0; n < 20; ++n)
        add (many, n, 0x90, 40 + n, 100);
    h.process (many);
    EXPECT_EQ (h.list.count, 16);
    // Keys 40 to 59 go down in turn. The newest 16 are 59 down to 44, and the four oldest do not
    // fit.
    EXPECT_EQ (h.list.notes[0], 59);
    EXPECT_EQ (h.list.notes[15], 44);
}

//==============================================================================
struct GateCase
{
    const char* name;
    std::vector<Ev> midi;
    // A new key gives gate 1 even while others are down. Gate 0 comes when the last key is up and
    // the pedal no longer holds it.
    std::vector<std::pair<int, int>> gates; // {position, gate}
};

TEST (KeyGateTest, Sequences)
{
    const GateCase cases[] = {
        { "two keys, one released", { { 0, 0x90, 60, 127 }, { 5, 0x90, 64, 127 }, { 9, 0x80, 60, 0 } }, { { 0, 1 }, { 5, 1 } } },
        { "both released", { { 0, 0x90, 60, 127 }, { 5, 0x90, 64, 127 }, { 9, 0x80, 60, 0 }, { 12, 0x90, 64, 0 } },
          { { 0, 1 }, { 5, 1 }, { 12, 0 } } },
        { "pedal holds the gate", { { 0, 0xB0, 64, 127 }, { 1, 0x90, 60, 127 }, { 2, 0x90, 62, 127 }, { 3, 0x80, 60, 0 },
                                    { 4, 0x80, 62, 0 }, { 8, 0xB0, 64, 0 } },
          { { 1, 1 }, { 2, 1 }, { 8, 0 } } },
        { "same key on two channels", { { 0, 0x90, 60, 127 }, { 1, 0x91, 60, 127 }, { 2, 0x80, 60, 0 }, { 3, 0x81, 60, 0 } },
          { { 0, 1 }, { 1, 1 }, { 3, 0 } } },
        { "stray note-off", { { 0, 0x80, 60, 0 } }, {} },
        { "pedal up without pedal-held keys", { { 0, 0xB0, 64, 127 }, { 1, 0xB0, 64, 0 } }, {} },
    };
    for (const auto& c : cases)
    {
        KeyGate gate;
        juce::MidiBuffer b;
        for (const auto& e : c.midi)
            add (b, e.pos, e.status, e.d1, e.d2);
        GateEvent ev[KeyGate::maxEvents];
        // The caller provides the array and process returns how many entries it filled, so entries
        // from n on mean nothing.
        const int n = gate.process (b, ev, false);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < n; ++i)
            got.push_back ({ ev[i].samplePosition, ev[i].gate });
        EXPECT_EQ (got, c.gates) << c.name;
    }
}

TEST (KeyGateTest, LevelsResetsAndTheLimit)
{
    KeyGate gate;
    GateEvent ev[KeyGate::maxEvents];
    // Passing true puts a reset at position 0 ahead of the buffer's events. The note-on therefore
    // lands at index 1, and controller 123 follows as a second reset.
    int n = gate.process (buffer ({ { 4, 0x90, 60, 64 }, { 6, 0xB0, 123, 0 } }), ev, true);
    ASSERT_EQ (n, 3);
    EXPECT_EQ (ev[0].reset, 1);
    EXPECT_EQ (ev[0].gate, 0);
    EXPECT_EQ (ev[0].samplePosition, 0);
    EXPECT_FLOAT_EQ (ev[1].level, 64.0f / 127.0f);
    EXPECT_EQ (ev[2].reset, 1);
    EXPECT_EQ (ev[2].samplePosition, 6);
    EXPECT_EQ (gate.heldKeys, 0);

    juce::MidiBuffer many;
    // The 300 strikes cover 128 different keys on one channel. A repeated key does not raise
    // heldKeys, so it ends at 128.
    for (int i = 0; i < 300; ++i)
        add (many, i, 0x90, i % 128, 100);
    n = gate.process (many, ev, true);
    EXPECT_EQ (n, KeyGate::maxEvents);
    EXPECT_EQ (gate.heldKeys, 128) << "later events still count";
}
