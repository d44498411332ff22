/*
 * Checks scale locking in two stages: first how a lock built from float parameters maps a single
 * note, then how NoteRemap applies that lock to buffers of MIDI events. The mapping tests are
 * stateless, while the remap tests depend on what earlier buffers left behind, because a key's
 * note-off has to reach the note its note-on started. Their run calls therefore form a sequence
 * and can't be reordered.
 */
#include "engine/voice/ScaleLock.h"
#include "MidiTestUtil.h"

#include <gtest/gtest.h>

using namespace palix;
using namespace nctest;

namespace
{
// Sets bit pc for each pitch class, counted from the scale's root, so { 0, 7 } gives 1 + 128 =
// 129. Repeated entries change nothing because the bits are ORed.
int maskOf (std::initializer_list<int> pitchClasses)
{
    int m = 0;
    for (int pc : pitchClasses)
        m |= 1 << pc;
    return m;
}

// Takes type before root, whereas fromParameters wants root before type; swapping them would
// compile silently. The null steps suit the built-in scales only.
ScaleLock lockOf (int type, int root, int mode)
{
    return ScaleLock::fromParameters (1.0f, (float) root, (float) type, (float) mode, nullptr);
}
} // namespace

TEST (ScaleTypes, MasksMatchTheirPitchClasses)
{
    // The row index is the scale type number, so the row order must match it. Row 0 sets bits 0,
    // 2, 4, 5, 7, 9 and 11, which is 0xAB5.
    const std::vector<std::vector<int>> classes = {
        { 0, 2, 4, 5, 7, 9, 11 }, { 0, 2, 3, 5, 7, 8, 10 }, { 0, 2, 3, 5, 7, 8, 11 }, { 0, 2, 3, 5, 7, 9, 11 },
        { 0, 2, 3, 5, 7, 9, 10 }, { 0, 1, 3, 5, 7, 8, 10 }, { 0, 2, 4, 6, 7, 9, 11 }, { 0, 2, 4, 5, 7, 9, 10 },
        { 0, 1, 3, 5, 6, 8, 10 }, { 0, 2, 4, 7, 9 },        { 0, 3, 5, 7, 10 },       { 0, 3, 5, 6, 7, 10 },
        { 0, 2, 4, 6, 8, 10 },    { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
    };
    for (int type = 0; type < 14; ++type)
    {
        int m = 0;
        for (int pc : classes[(size_t) type])
            m |= 1 << pc;
        EXPECT_EQ (scaleTypeMask (type), m) << "type " << type;
        EXPECT_EQ (lockOf (type, 0, scaleModeSnap).mask, m);
    }
}

struct MapCase
{
    // An expected value of -1 means the note is dropped.
    int type, root, mode, note, expected;
};

TEST (ScaleLockMap, ScalesTimesInputs)
{
    // Snap takes the nearest scale note and the lower one on a tie. With type 10 on root 1, note 0
    // lies midway between -1 and 1, but -1 is no MIDI note, so 1 wins.
    const MapCase cases[] = {
        { 0, 0, scaleModeSnap, 61, 60 },   // equal distance: the lower neighbour
        { 0, 0, scaleModeDrop, 61, -1 },
        { 0, 0, scaleModeSnap, 64, 64 },   // in the scale
        { 0, 0, scaleModeDrop, 64, 64 },
        { 1, 9, scaleModeSnap, 61, 60 },   // A minor holds the C major notes
        { 0, 2, scaleModeSnap, 60, 59 },   // D major: C goes to B
        { 9, 0, scaleModeSnap, 65, 64 },   // major pentatonic: F to E
        { 9, 0, scaleModeSnap, 66, 67 },   // F# to G (F is not in it)
        { 11, 0, scaleModeSnap, 64, 63 },  // blues: E to Eb
        { 12, 0, scaleModeSnap, 61, 60 },  // whole tone
        { 13, 0, scaleModeDrop, 61, 61 },  // chromatic lets everything through
        { 10, 1, scaleModeSnap, 0, 1 },    // below 0 is skipped
        { 0, 1, scaleModeSnap, 127, 126 }, // C# major: G goes to F#
        { 5, 4, scaleModeSnap, 66, 65 },   // E phrygian: F# to F
    };
    for (const auto& c : cases)
        EXPECT_EQ (lockOf (c.type, c.root, c.mode).mapNote (c.note), c.expected)
            << "type " << c.type << " root " << c.root << " mode " << c.mode << " note " << c.note;
}

TEST (ScaleLockMap, SettingsFromParameters)
{
    EXPECT_EQ (ScaleLock::fromParameters (0.4f, 0, 0, 0, nullptr).on, 0);
    EXPECT_EQ (ScaleLock::fromParameters (1.0f, 0, 0, scaleModeShade, nullptr).on, 0) << "SHADE only marks";
    EXPECT_EQ (ScaleLock::fromParameters (1.0f, 0, 0, scaleModeShade, nullptr).mapNote (61), 61);
    // A root past the last pitch class is limited to 11, not wrapped round to 2.
    EXPECT_EQ (ScaleLock::fromParameters (1.0f, 14.6f, 0, 0, nullptr).root, 11);
    EXPECT_EQ (ScaleLock::fromParameters (1.0f, 0, 99.0f, 0, nullptr).mask, 0) << "clamped to CUSTOM";
    EXPECT_EQ (ScaleLock::fromParameters (1.0f, 0, -3.0f, 0, nullptr).mask, 0xAB5) << "clamped to MAJOR";
}

TEST (ScaleLockMap, CustomScale)
{
    float steps[12] = {};
    // Drop mode makes this a real check: an empty mask taken literally would turn every note into
    // -1.
    auto empty = ScaleLock::fromParameters (1.0f, 0, customScaleType, scaleModeDrop, steps);
    EXPECT_EQ (empty.mask, 0);
    for (int n : { 0, 61, 127 })
        EXPECT_EQ (empty.mapNote (n), n) << "an empty custom scale lets every note through";

    steps[0] = 1.0f;
    steps[7] = 0.9f;
    // The steps count from the root, so root 2 with steps 0 and 7 allows D and A. Note 65 is 3
    // from D (62) and 4 from A (69); note 72 is 3 from A and 2 from D (74).
    auto fifths = ScaleLock::fromParameters (1.0f, 2, customScaleType, scaleModeSnap, steps);
    EXPECT_EQ (fifths.mask, maskOf ({ 0, 7 }));
    EXPECT_EQ (fifths.mapNote (62 + 3), 62);     // three above D: D is nearer than A
    EXPECT_EQ (fifths.mapNote (62 + 10), 62 + 12); // two below the next D
}

//==============================================================================
namespace
{
struct RemapFixture : ::testing::Test
{
    // Carries the held keys from one run to the next within a test.
    NoteRemap remap;
    juce::MidiBuffer out;

    // When process returns false the input stands unchanged, so the events are read from it and
    // not from out.
    std::vector<Ev> run (std::initializer_list<Ev> in, const ScaleLock& lock, bool expectActive = true)
    {
        const auto b = buffer (in);
        const bool active = remap.process (b, out, lock);
        EXPECT_EQ (active, expectActive);
        return active ? events (out) : events (b);
    }
};
} // namespace

TEST_F (RemapFixture, SnapTwoKeysOnOneNoteSoundOnce)
{
    const auto lock = lockOf (0, 0, scaleModeSnap);
    EXPECT_EQ (run ({ { 0, 0x90, 60, 100 } }, lock), (std::vector<Ev> { { 0, 0x90, 60, 100 } }));
    EXPECT_TRUE (run ({ { 5, 0x90, 61, 90 } }, lock).empty()) << "61 snaps onto the sounding 60";
    // Both keys share note 60, so releasing one must not silence it; only the last release sends
    // the note-off.
    EXPECT_TRUE (run ({ { 0, 0x80, 61, 0 } }, lock).empty()) << "60 is still held by its own key";
    EXPECT_EQ (run ({ { 3, 0x80, 60, 40 } }, lock), (std::vector<Ev> { { 3, 0x80, 60, 40 } }));
    EXPECT_EQ (remap.mapped, 0);
    EXPECT_EQ (remap.remapped, 0);
}

TEST_F (RemapFixture, SnapSoundsTheNearestNote)
{
    const auto lock = lockOf (0, 0, scaleModeSnap);
    EXPECT_EQ (run ({ { 0, 0x91, 61, 100 }, { 9, 0x81, 61, 0 } }, lock),
               (std::vector<Ev> { { 0, 0x91, 60, 100 }, { 9, 0x81, 60, 0 } }));
}

TEST_F (RemapFixture, DropSilencesKeyAndItsNoteOff)
{
    const auto lock = lockOf (0, 0, scaleModeDrop);
    EXPECT_TRUE (run ({ { 0, 0x90, 61, 100 }, { 0, 0xA0, 61, 30 } }, lock).empty());
    // A dropped key keeps its entry until its note-off, which is how that note-off gets swallowed
    // too.
    EXPECT_EQ (remap.remapped, 1);
    EXPECT_TRUE (run ({ { 7, 0x80, 61, 0 } }, lock).empty());
    EXPECT_EQ (remap.remapped, 0);
}

TEST_F (RemapFixture, LockOffPassesThroughButKeepsBooks)
{
    ScaleLock off;
    const auto in = run ({ { 0, 0x90, 61, 100 } }, off, false);
    EXPECT_EQ (in.size(), 1u);
    // Even with the lock off, a held key is recorded as playing its own note.
    EXPECT_EQ (remap.map[0][61], 61);
    run ({ { 0, 0x80, 61, 0 } }, off, false);
    EXPECT_EQ (remap.mapped, 0);
}

TEST_F (RemapFixture, RemappedKeyReleasesItsNoteAfterTheLockGoesOff)
{
    run ({ { 0, 0x90, 61, 100 } }, lockOf (0, 0, scaleModeSnap));
    // The default lock is off, yet process still reports active because key 61 holds note 60. The
    // new press of 61 then plays unmapped.
    EXPECT_EQ (run ({ { 4, 0x80, 61, 0 }, { 5, 0x90, 61, 80 } }, ScaleLock {}),
               (std::vector<Ev> { { 4, 0x80, 60, 0 }, { 5, 0x90, 61, 80 } }))
        << "the note-off still goes to the note the key started";
}

TEST_F (RemapFixture, SecondNoteOnReleasesFirst)
{
    const auto lock = lockOf (0, 0, scaleModeSnap);
    // Pressing a held key again inserts a note-off at the same sample, ahead of the new note-on,
    // so the use count of note 60 stays at 1 and one release is enough.
    EXPECT_EQ (run ({ { 0, 0x90, 61, 100 }, { 2, 0x90, 61, 50 } }, lock),
               (std::vector<Ev> { { 0, 0x90, 60, 100 }, { 2, 0x80, 60, 0 }, { 2, 0x90, 60, 50 } }));
    EXPECT_EQ (remap.mapped, 1);
    EXPECT_EQ (remap.use[0][60], 1);
}

TEST_F (RemapFixture, PressureFollowsTheMappingAndAllNotesOffClears)
{
    const auto lock = lockOf (0, 0, scaleModeSnap);
    // Key 61 is held, so its pressure follows it to 60. Key 63 isn't, so its pressure goes through
    // the lock, where 62 and 64 tie and the lower wins. Pitch bend passes untouched.
    EXPECT_EQ (run ({ { 0, 0x90, 61, 100 }, { 1, 0xA0, 61, 33 }, { 2, 0xA0, 63, 20 }, { 3, 0xE0, 0, 64 } }, lock),
               (std::vector<Ev> { { 0, 0x90, 60, 100 }, { 1, 0xA0, 60, 33 }, { 2, 0xA0, 62, 20 }, { 3, 0xE0, 0, 64 } }));
    // Controller 123 is All Notes Off: it is passed on and also clears the held keys.
    EXPECT_EQ (run ({ { 0, 0xB0, 123, 0 } }, lock), (std::vector<Ev> { { 0, 0xB0, 123, 0 } }));
    EXPECT_EQ (remap.mapped, 0);
    EXPECT_EQ (remap.use[0][60], 0);
    EXPECT_TRUE (run ({ { 0, 0x80, 61, 0 } }, lock).size() == 1) << "no entry: a stray note-off passes";
}

TEST_F (RemapFixture, StrayNoteOffWhileAnotherKeyPlaysTheNoteIsDropped)
{
    const auto lock = lockOf (0, 0, scaleModeSnap);
    run ({ { 0, 0x90, 61, 100 } }, lock);
    // Key 60 was never pressed, but key 61 is sounding note 60, and letting this note-off through
    // would cut it.
    EXPECT_TRUE (run ({ { 0, 0x80, 60, 0 } }, lock).empty());
}
