/*
 * Tests the ResonatorModel value type and its shape tables by building models directly or from
 * text and comparing the results field by field. Small helpers build models with given notes and
 * pull out single note columns. The tests follow a model through its life: clamping, ordering and
 * making notes relative, then packing into three 64-bit words or writing as text, and reading
 * back. The round trips rely on models being clean first, since unpacking and parsing both return
 * cleaned models. The last tests cover applying and recognising shapes, their names, and turning
 * scale degrees into semitones.
 */
#include "engine/fx/models/ResonatorModel.h"
#include "engine/fx/models/ResonatorShapes.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace palix;

namespace
{
// Field 0 is the version tag and fields 1 to 3 are not read. Fields 4 to 16 are stack, followMidi,
// glide, reservedA, reservedB, reservedC, afterChain, parkedPosition, source, constDecay,
// filterOn, filterType and shape. From field 17 on come the notes, as offset:fine:gain:side.
const char* defaultText = "v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,0:0:0:0,3:0:0:1,7:0:0:2,10:0:0:1,12:0:0:2";

// Reads count entries as they stand, so count must already lie within 0 to 5; entries past count
// are left out.
std::vector<int> offsetsOf (const ResonatorModel& m)
{
    std::vector<int> v;
    for (int i = 0; i < m.count; ++i)
        v.push_back (m.notes[(size_t) i].offset);
    return v;
}

std::vector<int> finesOf (const ResonatorModel& m)
{
    std::vector<int> v;
    for (int i = 0; i < m.count; ++i)
        v.push_back (m.notes[(size_t) i].fine);
    return v;
}

std::vector<int> sidesOf (const ResonatorModel& m)
{
    std::vector<int> v;
    for (int i = 0; i < m.count; ++i)
        v.push_back (m.notes[(size_t) i].side);
    return v;
}

// Builds a model holding just these notes, with the other fields at their defaults. The result is
// not cleaned, so a test can feed unordered or negative offsets to normalise and cleanUp.
ResonatorModel withNotes (std::vector<ResonatorNote> notes)
{
    ResonatorModel m;
    // A new model already holds the five minor seventh notes; without this, the unused entries
    // would keep them.
    m.notes = {};
    m.count = (int32_t) notes.size();
    // The bound of 5 protects the notes array, while count above takes the list's size uncapped.
    for (size_t i = 0; i < notes.size() && i < 5; ++i)
        m.notes[i] = notes[i];
    return m;
}

// A model with every field away from its default, cleaned up.
ResonatorModel busyModel()
{
    // The notes are already ordered and start at offset 0, so cleanUp leaves them alone. They sit
    // on several limits: fine -50 and 50, gain -48 and 12, offset 48.
    auto m = withNotes ({ { 0, -50, -48, 0 }, { 2, 50, 12, 2 }, { 9, 1, -1, 1 }, { 48, -3, 5, 2 } });
    m.source = 2;
    m.constDecay = true;
    m.filterOn = false;
    m.filterType = 3;
    m.shape = 31;
    m.stack = 4;
    m.followMidi = true;
    m.glide = 4;
    m.reservedA = true;
    m.reservedB = true;
    m.reservedC = 3;
    m.afterChain = false;
    m.parkedPosition = 6912;
    m.cleanUp();
    return m;
}

// Compares field by field without using pack or equals, so it can judge both. The whole notes
// array counts, including entries past count. A new model field has to be added here too, or the
// round trip tests would not notice its loss.
bool sameFields (const ResonatorModel& a, const ResonatorModel& b)
{
    return a.source == b.source && a.constDecay == b.constDecay && a.filterOn == b.filterOn
        && a.filterType == b.filterType && a.shape == b.shape && a.count == b.count && a.notes == b.notes
        && a.stack == b.stack && a.followMidi == b.followMidi && a.glide == b.glide
        && a.reservedA == b.reservedA && a.reservedB == b.reservedB && a.reservedC == b.reservedC
        && a.afterChain == b.afterChain && a.parkedPosition == b.parkedPosition;
}
} // namespace

TEST (ResonatorModel, DefaultModelIsMinorSeventh)
{
    const ResonatorModel m;
    EXPECT_EQ (m.count, 5);
    EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 3, 7, 10, 12 }));
    EXPECT_EQ (sidesOf (m), (std::vector<int> { 0, 1, 2, 1, 2 }));
    EXPECT_EQ (m.shape, 5);
    EXPECT_EQ (m.source, 0);
    EXPECT_TRUE (m.filterOn);
    EXPECT_TRUE (m.afterChain);
    EXPECT_EQ (m.stack, 1);
    EXPECT_EQ (m.glide, 1);
    EXPECT_EQ (m.parkedPosition, -1);
    EXPECT_EQ (m.matchShape(), 5);
    EXPECT_EQ (m.toText(), defaultText);
}

TEST (ResonatorModel, SanitiseClampsEveryField)
{
    ResonatorModel m;
    m.source = 7;
    m.filterType = -2;
    m.shape = 40;
    m.count = 0;
    // Entry 4 lies past the count, which is 0 here and becomes 1, and must be clamped all the
    // same.
    m.notes[4] = { 99, -99, 99, 7 };
    m.notes[0] = { -99, 99, -99, -1 };
    m.stack = 9;
    m.glide = -1;
    m.reservedC = 12;
    m.parkedPosition = -5;
    m.sanitise();

    EXPECT_EQ (m.source, 2);
    EXPECT_EQ (m.filterType, 0);
    EXPECT_EQ (m.shape, 31);
    EXPECT_EQ (m.count, 1);
    EXPECT_EQ (m.notes[4], (ResonatorNote { 48, -50, 12, 2 })); // unused entries too
    // Clamping neither sorts nor makes relative: the first offset stays at -48 instead of becoming
    // 0.
    EXPECT_EQ (m.notes[0], (ResonatorNote { -48, 50, -48, 0 }));
    EXPECT_EQ (m.stack, 4);
    EXPECT_EQ (m.glide, 0);
    EXPECT_EQ (m.reservedC, 3);
    EXPECT_EQ (m.parkedPosition, -1);

    // A second pass tries the opposite ends: 6912 is the highest parked position, -1 the lowest
    // shape and 5 the highest count.
    m.parkedPosition = 7000;
    m.shape = -9;
    m.count = 8;
    m.sanitise();
    EXPECT_EQ (m.parkedPosition, 6912);
    EXPECT_EQ (m.shape, -1);
    EXPECT_EQ (m.count, 5);
}

TEST (ResonatorModel, NormaliseOrdersAndMakesRelative)
{
    // removed is the lowest offset, which normalise subtracts from the notes and returns. Offsets
    // 5 and 3 give 3 and become 0 and 2 after sorting; fine, gain and side travel with their note.
    // Gain and side take no part in the ordering, so two notes equal in offset and fine keep the
    // order they came in.
    struct Case
    {
        const char* what;
        ResonatorModel in;
        int removed;
        std::vector<ResonatorNote> out;
    };
    const Case cases[] = {
        { "ordered by offset, relative to the lowest", withNotes ({ { 5, 0, 0, 0 }, { 3, 20, 0, 1 } }), 3,
          { { 0, 20, 0, 1 }, { 2, 0, 0, 0 } } },
        { "equal offsets ordered by fine", withNotes ({ { 4, 10, 0, 0 }, { 4, -10, 0, 0 } }), 4,
          { { 0, -10, 0, 0 }, { 0, 10, 0, 0 } } },
        { "equal entries keep their order", withNotes ({ { 2, 0, -4, 1 }, { 1, 0, 0, 0 }, { 2, 0, -8, 2 } }), 1,
          { { 0, 0, 0, 0 }, { 1, 0, -4, 1 }, { 1, 0, -8, 2 } } },
        { "negative offsets", withNotes ({ { 0, 0, 0, 0 }, { -12, 0, 0, 1 }, { -24, 0, 0, 2 } }), -24,
          { { 0, 0, 0, 2 }, { 12, 0, 0, 1 }, { 24, 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // normalise works in place, so the constant case is copied first.
        auto m = c.in;
        EXPECT_EQ (m.normalise(), c.removed);
        ASSERT_EQ (m.count, (int) c.out.size());
        // Runs over all five entries, as those past the new count must be reset to zero notes.
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (m.notes[i], i < c.out.size() ? c.out[i] : ResonatorNote {}) << i;
    }

    // A count of 0 is raised to 1, so entry 0 is used as it is: its offset 7 is returned as the
    // removed amount. Entry 1 still held the default's second note and must be cleared.
    auto none = ResonatorModel {};
    none.count = 0;
    none.notes[0].offset = 7;
    EXPECT_EQ (none.normalise(), 7);
    EXPECT_EQ (none.count, 1);
    EXPECT_EQ (none.notes[1], ResonatorNote {});

    auto many = ResonatorModel {};
    many.count = 9;
    many.normalise();
    EXPECT_EQ (many.count, 5);
}

TEST (ResonatorModel, CleanUpCapsOffsets)
{
    // Offsets are capped after the lowest is subtracted. Sorted, -48, 0 and 48 become 0, 48 and
    // 96, and the 96 is cut to 48, so the two upper notes end on the same offset.
    auto m = withNotes ({ { -48, 0, 0, 0 }, { 48, 0, 0, 1 }, { 0, 0, 0, 2 } });
    EXPECT_EQ (m.cleanUp(), -48);
    EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 48, 48 }));
}

TEST (ResonatorModel, PackedLayout)
{
    const auto w = ResonatorModel {}.pack();
    EXPECT_EQ ((w[0] >> 36) & 7u, 5u);       // count
    // Storing shape + 1 lets "no shape", -1, be held as 0. The highest shape, 31, becomes 32,
    // which is why six bits are needed.
    EXPECT_EQ ((w[0] >> 30) & 63u, 6u);      // shape + 1
    // Thirteen set bits mean -1. The highest real position is 6912, so it can't collide with 8191.
    EXPECT_EQ ((w[0] >> 11) & 8191u, 8191u); // no parked position
    EXPECT_EQ (w[0] & 3u, 0u);               // stack - 1
    EXPECT_EQ ((w[0] >> 3) & 7u, 1u);        // glide
    EXPECT_EQ ((w[0] >> 10) & 1u, 1u);       // after chain
    EXPECT_EQ ((w[0] >> 27) & 1u, 1u);       // filter on

    // One note takes 22 bits: six for offset, seven each for fine and gain, two for side. Adding
    // 64 keeps fine and gain positive, so no sign bits spill into the neighbouring fields: fine
    // -50 is stored as 14 and gain -48 as 16. Offset 3 on side 1 packs to 3 + 4096 + 524288 +
    // 1048576 = 1576963.
    const auto group = [] (uint64_t offset, int64_t fine, int64_t gain, uint64_t side)
    { return offset | ((uint64_t) (fine + 64) << 6) | ((uint64_t) (gain + 64) << 13) | (side << 20); };

    // Words 1 and 2 hold two notes each, the second one 22 bits up. The fifth note goes into word
    // 0 from bit 39 to bit 60, above the settings.
    EXPECT_EQ (w[1], group (0, 0, 0, 0) | (group (3, 0, 0, 1) << 22));
    EXPECT_EQ (w[2], group (7, 0, 0, 2) | (group (10, 0, 0, 1) << 22));
    EXPECT_EQ (w[0] >> 39, group (12, 0, 0, 2));
    EXPECT_EQ (w[0] >> 61, 0u);
}

TEST (ResonatorModel, PackRoundTripsAndDecidesEquality)
{
    const ResonatorModel models[] = { ResonatorModel {}, busyModel(), withNotes ({ { 0, 7, -20, 1 } }) };
    for (const auto& m : models)
    {
        // Only a clean model can come back unchanged, because unpack cleans what it reads.
        auto clean = m;
        clean.cleanUp();
        EXPECT_TRUE (sameFields (ResonatorModel::unpack (clean.pack()), clean)) << clean.toText();
        EXPECT_TRUE (clean.equals (ResonatorModel::unpack (clean.pack())));
    }

    // Entries beyond count are cleared by normalising, so they never tell models apart.
    auto a = ResonatorModel {};
    a.count = 3;
    auto b = a;
    b.notes[4] = { 40, 30, 1, 1 };
    a.normalise();
    b.normalise();
    EXPECT_TRUE (a.equals (b));

    // Every single field tells models apart.
    const auto base = busyModel();
    // Each copy differs from the base in one field, and the new value is within range. When
    // busyModel changes, check that these values still differ from it.
    std::vector<ResonatorModel> changed (14, base);
    changed[0].source = 1;
    changed[1].constDecay = false;
    changed[2].filterOn = true;
    changed[3].filterType = 2;
    changed[4].shape = -1;
    changed[5].notes[1].fine = 49;
    changed[6].notes[2].gain = 0;
    changed[7].notes[3].side = 0;
    changed[8].stack = 3;
    changed[9].followMidi = false;
    changed[10].reservedB = false;
    changed[11].reservedC = 0;
    changed[12].parkedPosition = 0;
    changed[13].afterChain = true;
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_FALSE (base.equals (changed[i])) << i;

    // Arbitrary words unpack into a clean model.
    const auto odd = ResonatorModel::unpack ({ ~0ull, ~0ull, ~0ull });
    auto check = odd;
    check.cleanUp();
    EXPECT_TRUE (sameFields (odd, check));
}

TEST (ResonatorModel, TextRoundTrips)
{
    // These go to toText without a cleanUp in the loop, so each must be clean already. The third
    // keeps the default shape 5 although its single note doesn't match it: the text carries the
    // stored shape as it is.
    const ResonatorModel models[] = { ResonatorModel {}, busyModel(), withNotes ({ { 0, -1, 3, 2 } }) };
    for (const auto& m : models)
        EXPECT_TRUE (sameFields (ResonatorModel::fromText (m.toText()), m)) << m.toText();

    // Unused entries are written as "-", which keeps the five note fields in place.
    EXPECT_EQ (withNotes ({ { 0, -1, 3, 2 } }).toText(), "v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,0:-1:3:2,-,-,-,-");
}

TEST (ResonatorModel, MalformedTexts)
{
    // Rejected texts yield this model as a whole, not a mix of defaults and parsed fields. The tag
    // must match exactly, including its case, and at least 18 fields are needed.
    const ResonatorModel def;

    // Not a current text: the default model.
    for (const char* t : { "", "garbage", "v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5",
                           "v6,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,0:0:0:0,3:0:0:1,7:0:0:2,10:0:0:1,12:0:0:2",
                           "V7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,0:0:0:0" })
        EXPECT_TRUE (sameFields (ResonatorModel::fromText (t), def)) << t;

    // Only the first 512 characters count: a long unread field pushes the rest out.
    const auto longText = "v7,0," + juce::String::repeatedString ("0", 600) + busyModel().toText().fromFirstOccurrenceOf ("v7,0,0", false, false);
    EXPECT_TRUE (sameFields (ResonatorModel::fromText (longText), def));

    // All note fields "-": one zero entry.
    {
        // "-" fields add no note, and the default notes must not show through. The count of 0 is
        // then raised to 1 over a cleared entry.
        const auto m = ResonatorModel::fromText ("v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,-,-,-,-,-");
        EXPECT_EQ (m.count, 1);
        EXPECT_EQ (m.notes[0], ResonatorNote {});
    }
    {
        const auto m = ResonatorModel::fromText ("v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5");
        EXPECT_TRUE (sameFields (m, def)); // 17 fields
        // The trailing comma makes an empty eighteenth field, enough for the text to be accepted.
        // It holds no note, so one zero entry results rather than the default five.
        const auto m18 = ResonatorModel::fromText ("v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,");
        EXPECT_EQ (m18.count, 1);
    }

    // Notes are ordered and made relative; offsets capped at 48; parts limited.
    {
        const auto m = ResonatorModel::fromText ("v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,5:0:0:0,3:20:0:1");
        EXPECT_EQ (m.count, 2);
        EXPECT_EQ (m.notes[0], (ResonatorNote { 0, 20, 0, 1 }));
        EXPECT_EQ (m.notes[1], (ResonatorNote { 2, 0, 0, 0 }));
    }
    {
        const auto m = ResonatorModel::fromText ("v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,4:10:0:0,4:-10:0:0");
        EXPECT_EQ (m.notes[0].fine, -10);
    }
    {
        const auto m = ResonatorModel::fromText ("v7,0,0,0,1,0,1,0,0,0,1,-1,0,0,1,0,5,0:0:0:0,60:99999:-99999:9,1:2:3,a:b:c:d");
        // "1:2:3" has only three parts and is dropped, leaving three of the four fields. The zero
        // note from "a:b:c:d" then sorts ahead of the 60, which ends up at 48.
        EXPECT_EQ (m.count, 3);
        EXPECT_EQ (m.notes[0], ResonatorNote {});
        EXPECT_EQ (m.notes[1], ResonatorNote {}); // "a:b:c:d" reads as zeros
        EXPECT_EQ (m.notes[2], (ResonatorNote { 48, 50, -48, 2 }));
    }

    // Field 11: only a plain number sets the parked position.
    struct Parked { const char* field; int expected; };
    // "12a" is refused outright rather than read as 12, and a leading space is refused too. A
    // number that is too high is still accepted, then clamped to 6912.
    const Parked parked[] = { { "12a", -1 }, { "-1", -1 }, { "7000", 6912 }, { "300", 300 }, { "", -1 }, { "-", -1 }, { " 5", -1 } };
    for (const auto& p : parked)
    {
        const auto text = "v7,0,0,0,1,0,1,0,0,0,1," + juce::String (p.field) + ",0,0,1,0,5,0:0:0:0";
        EXPECT_EQ (ResonatorModel::fromText (text).parkedPosition, p.expected) << p.field;
    }

    // Switches and settings out of range are clamped; booleans are any non-zero number.
    {
        // Non-numeric text in fields 1 to 3 does no harm, as they are skipped. Field 5 is -3 and
        // field 13 is 7, and both switch their setting on.
        const auto m = ResonatorModel::fromText ("v7,x,x,x,9,-3,77,2,0,-8,0,12,5,7,0,6,99,0:0:0:0");
        EXPECT_EQ (m.stack, 4);
        EXPECT_TRUE (m.followMidi);
        EXPECT_EQ (m.glide, 4);
        EXPECT_TRUE (m.reservedA);
        EXPECT_FALSE (m.reservedB);
        EXPECT_EQ (m.reservedC, 0);
        EXPECT_FALSE (m.afterChain);
        EXPECT_EQ (m.parkedPosition, 12);
        EXPECT_EQ (m.source, 2);
        EXPECT_TRUE (m.constDecay);
        EXPECT_FALSE (m.filterOn);
        EXPECT_EQ (m.filterType, 3);
        EXPECT_EQ (m.shape, 31);
    }
}

TEST (ResonatorModel, ReadingATextAllocatesNothing)
{
    // The texts are built before counting starts, because joining strings allocates. The two long
    // ones have far more fields than a model can hold, so storage that grew with the input would
    // be caught.
    const juce::String texts[] = {
        busyModel().toText(),
        "v7," + juce::String::repeatedString ("1:2:3:4,", 3000),
        juce::String::repeatedString (",", 5000),
    };
    for (const auto& t : texts)
    {
        varn::test::AllocationScope scope;
        const auto m = ResonatorModel::fromText (t);
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_TRUE (m.count >= 1 && m.count <= 5);
    }
}

TEST (ResonatorModel, ApplyShape)
{
    // SUB OCTAVES: notes below the first one come back as a negative offset.
    {
        ResonatorModel m;
        // The returned -24 plus the stored offsets gives -24, -24, -12, -12 and 0 relative to the
        // shape's first note. A caller needs that value to keep the pitches where the shape puts
        // them.
        EXPECT_EQ (m.applyShape (17), -24);
        EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 0, 12, 12, 24 }));
        EXPECT_EQ (sidesOf (m), (std::vector<int> { 0, 1, 2, 1, 2 }));
        EXPECT_EQ (m.shape, 17);
    }

    // Gains stay with the note positions, in order; fine values come only from the shape.
    {
        // Three notes grow to five: the first three positions keep gains -1, -2 and -3, the added
        // ones start at 0, and the old fine value 9 is lost.
        auto m = withNotes ({ { 0, 9, -1, 2 }, { 1, 9, -2, 2 }, { 2, 9, -3, 2 } });
        EXPECT_EQ (m.applyShape (0), 0);
        EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 4, 7, 12, 16 }));
        EXPECT_EQ (finesOf (m), (std::vector<int> { 0, 0, 0, 0, 0 }));
        std::vector<int> gains;
        for (const auto& n : m.notes)
            gains.push_back (n.gain);
        EXPECT_EQ (gains, (std::vector<int> { -1, -2, -3, 0, 0 }));
    }

    // UNISON SPREAD: one pitch, fine values ordered.
    {
        ResonatorModel m;
        EXPECT_EQ (m.applyShape (11), 0);
        EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 0, 0, 0, 0 }));
        EXPECT_EQ (finesOf (m), (std::vector<int> { -14, -7, 0, 7, 14 }));
    }

    // Degree mode: 7 shapes of 3..5 notes; indices limited to the mode's range.
    struct Case { int source; int index; int stored; std::vector<int> offsets; };
    const Case cases[] = {
        { 2, 0, 0, { 0, 2, 4 } },
        { 2, 1, 1, { 0, 2, 4, 6 } },
        { 2, 3, 3, { 0, 1, 4 } },
        { 2, 5, 5, { 0, 4, 8, 12 } },
        { 2, 10, 6, { 0, 7, 7, 14, 14 } },
        { 2, -4, 0, { 0, 2, 4 } },
        { 0, 40, 17, { 0, 0, 12, 12, 24 } },
        { 1, 10, 10, { 0, 3, 6, 9, 12 } },
        { 0, 14, 14, { 0, 7, 14, 21, 24 } },
    };
    for (const auto& c : cases)
    {
        ResonatorModel m;
        // Must be set before applyShape, which picks the table and the index limit by source.
        m.source = c.source;
        m.applyShape (c.index);
        EXPECT_EQ (m.shape, c.stored) << c.source << "/" << c.index;
        EXPECT_EQ (offsetsOf (m), c.offsets) << c.source << "/" << c.index;
    }
}

TEST (ResonatorModel, MatchShape)
{
    // Gains and sides do not count; a cent of fine does.
    auto major = withNotes ({ { 0, 0, -5, 2 }, { 4, 0, 3, 2 }, { 7, 0, 0, 0 }, { 12, 0, 1, 1 }, { 16, 0, -9, 0 } });
    EXPECT_EQ (major.matchShape(), 0);
    major.notes[2].fine = 1;
    EXPECT_EQ (major.matchShape(), -1);

    // Every shape of both modes is found again once applied.
    for (const int source : { 0, 1, 2 })
    {
        const bool degree = source == 2;
        for (int n = 0; n < resonator::shapeCount (degree); ++n)
        {
            ResonatorModel m;
            m.source = source;
            m.applyShape (n);
            // Wiping the stored index proves that the match comes from the notes. It also requires
            // the shapes within a mode to differ in offset or fine, otherwise one of them would be
            // reported under another's index.
            m.shape = -1;
            EXPECT_EQ (m.matchShape(), n) << source << "/" << n << " " << resonator::shapeName (degree, n);
        }
    }

    // The same notes are a different shape in degree mode, or none.
    auto triad = withNotes ({ { 0, 0, 0, 0 }, { 2, 0, 0, 1 }, { 4, 0, 0, 2 } });
    triad.source = 2;
    EXPECT_EQ (triad.matchShape(), 0);
    triad.source = 0;
    EXPECT_EQ (triad.matchShape(), -1);
}

// Any index outside a mode's table gives "CUSTOM", on both sides, so the -1 of a model without a
// matching shape can be passed straight in. The tables end at 17 and 6.
TEST (ResonatorModel, ShapeNames)
{
    EXPECT_STREQ (resonator::shapeName (false, 0), "MAJOR");
    EXPECT_STREQ (resonator::shapeName (false, 5), "MINOR 7");
    EXPECT_STREQ (resonator::shapeName (false, 13), "5TH + OCTAVE");
    EXPECT_STREQ (resonator::shapeName (false, 17), "SUB OCTAVES");
    EXPECT_STREQ (resonator::shapeName (false, 18), "CUSTOM");
    EXPECT_STREQ (resonator::shapeName (true, 2), "NINTH");
    EXPECT_STREQ (resonator::shapeName (true, 6), "OCTAVES");
    EXPECT_STREQ (resonator::shapeName (true, 7), "CUSTOM");
    EXPECT_STREQ (resonator::shapeName (true, -1), "CUSTOM");
}

TEST (ResonatorModel, ScaleDegrees)
{
    // Bits 0 to 11 of mask mark the semitones in an octave that count as steps. With bits 0 and 7
    // set, degree 2 is already the next octave, 12, and degree 3 is 19; degree 2.25 lies a quarter
    // of the way between them, at 13.75. An empty mask makes each degree a full octave, so -1.5
    // gives -18. NaN and infinity give 0.
    struct Case { float degree; int mask; float semitones; };
    const Case cases[] = {
        { 0.0f, 2741, 0.0f }, { 2.0f, 2741, 4.0f }, { 4.0f, 2741, 7.0f }, { 7.0f, 2741, 12.0f },
        { -1.0f, 2741, -1.0f }, { 0.5f, 2741, 1.0f }, { -7.0f, 2741, -12.0f }, { -8.0f, 2741, -13.0f },
        { 3.0f, 0, 36.0f }, { -1.5f, 0, -18.0f },
        { 1.0f, 1 | (1 << 7), 7.0f }, { 2.25f, 1 | (1 << 7), 12.0f + 0.25f * 7.0f },
        { 500.0f, 2741, 12.0f * 28.0f + 7.0f },        // limited to degree 200 = 28 octaves and 4 steps
        { std::numeric_limits<float>::quiet_NaN(), 2741, 0.0f },
        { std::numeric_limits<float>::infinity(), 2741, 0.0f },
        { 1.0f, 2741 | 0xF000, 2.0f },                 // bits above 11 do not count
    };
    // The tolerance leaves room for float rounding: at the largest expected value, 343,
    // neighbouring floats are about 0.00003 apart.
    for (const auto& c : cases)
        EXPECT_NEAR (scaleDegreeToSemitone (c.degree, c.mask), c.semitones, 1.0e-4) << c.degree << " / " << c.mask;
}
