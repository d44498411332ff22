/*
 * Checks the table of tempo-sync divisions, in which each entry pairs a length index with a feel
 * index and entries run from longest to shortest. The tests cover the table's order, the
 * conversions between position, pair, name and beats, and the parser for typed names. Beat lengths
 * are compared with an independent calculation in expectedBeats or with literals. Positions, pairs
 * and normalised values are different inputs here, so each lookup is tested with its own
 * out-of-range cases.
 */
#include "params/SyncDivisions.h"

#include <gtest/gtest.h>

using namespace palix;

namespace
{
// The length of a division from first principles: 32 bars of 4/4 halved per step, then
// the feel factor.
double expectedBeats (int length, int feel)
{
    // One beat is a quarter note, so 32 bars are 128 beats and length 7 is 128 / 128 = 1 beat, the
    // 1/4.
    double beats = 128.0;
    for (int i = 0; i < length; ++i)
        beats /= 2.0;
    // Feel 1 is dotted and 2 is triplet; other values count as straight. Length 9 dotted gives
    // 0.25 * 1.5 = 0.375.
    return beats * (feel == 1 ? 1.5 : feel == 2 ? 2.0 / 3.0 : 1.0);
}
} // namespace

TEST (SyncDivisions, TableHoldsEveryDivisionOnceLongestFirst)
{
    const auto& table = syncDivisionTable();
    bool seen[numSyncLengths][numSyncFeels] = {};

    for (int i = 0; i < numSyncDivisions; ++i)
    {
        const auto& d = table[(size_t) i];
        // These range checks must be ASSERTs: the pair indexes seen right after, and going on with
        // a bad index would leave the array.
        ASSERT_GE (d.length, 0);
        ASSERT_LT (d.length, numSyncLengths);
        ASSERT_GE (d.feel, 0);
        ASSERT_LT (d.feel, numSyncFeels);
        EXPECT_FALSE (seen[d.length][d.feel]) << "position " << i;
        seen[d.length][d.feel] = true;

        if (i > 0)
        {
            // Strictly greater, so no two entries may have equal length. Dotted, triplet and
            // straight interleave: 16 BAR. is 96 beats, 32 BAR T about 85.3 and 16 BAR 64.
            EXPECT_GT (syncDivisionBeatsAt (i - 1), syncDivisionBeatsAt (i)) << "position " << i;
        }
    }
}

TEST (SyncDivisions, PositionsNamesAndBeats)
{
    struct Case { int position; const char* name; double beats; };
    // Away from the ends, a straight length L stands at 3L + 1, its dotted form at 3L - 1 and its
    // triplet at 3L + 3. For 1/4, L is 7: positions 22, 20 and 24.
    const Case cases[] = {
        { 0, "32 BAR.", 192.0 },     { 1, "32 BAR", 128.0 },      { 2, "16 BAR.", 96.0 },
        { 3, "32 BAR T", 256.0 / 3 }, { 13, "2 BAR", 8.0 },         { 15, "2 BAR T", 16.0 / 3 },
        { 16, "1 BAR", 4.0 },        { 17, "1/2.", 3.0 },         { 18, "1 BAR T", 8.0 / 3 },
        { 21, "1/2T", 4.0 / 3 },     { 22, "1/4", 1.0 },          { 23, "1/8.", 0.75 },
        { 24, "1/4T", 2.0 / 3 },     { 28, "1/16", 0.25 },        { 29, "1/32.", 0.1875 },
        { 30, "1/16T", 1.0 / 6 },    { 32, "1/64.", 0.09375 },    { 36, "1/64T", 1.0 / 24 },
        { 38, "1/256.", 0.0234375 }, { 40, "1/256", 0.015625 },   { 41, "1/256T", 1.0 / 96 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (syncDivisionNameAt (c.position), c.name) << c.position;
        EXPECT_DOUBLE_EQ (syncDivisionBeatsAt (c.position), c.beats) << c.position;
    }

    EXPECT_EQ (syncDivisionNameAt (-5), "32 BAR.");
    EXPECT_EQ (syncDivisionNameAt (99), "1/256T");
}

TEST (SyncDivisions, BeatsClampIndices)
{
    for (int l = 0; l < numSyncLengths; ++l)
        for (int f = 0; f < numSyncFeels; ++f)
            EXPECT_DOUBLE_EQ (syncDivisionBeats (l, f), expectedBeats (l, f));

    // The first of these is a valid pair; the others clamp each index on its own. Length 20 counts
    // as 13, and feel 5 as triplet. They use literals because expectedBeats does not clamp.
    EXPECT_DOUBLE_EQ (syncDivisionBeats (9, 1), 0.375);
    EXPECT_DOUBLE_EQ (syncDivisionBeats (20, 0), 0.015625);
    EXPECT_DOUBLE_EQ (syncDivisionBeats (0, 5), 256.0 / 3);
    EXPECT_DOUBLE_EQ (syncDivisionBeats (-3, -1), 128.0);
}

TEST (SyncDivisions, IndexOfEveryPairMatchesTheTable)
{
    const auto& table = syncDivisionTable();

    for (int i = 0; i < numSyncDivisions; ++i)
        EXPECT_EQ (syncDivisionIndex (table[(size_t) i].length, table[(size_t) i].feel), i);

    EXPECT_EQ (defaultSyncDivisionIndex(), 28);
    // Both indices clamp before the lookup, giving the last position.
    EXPECT_EQ (syncDivisionIndex (99, 99), syncDivisionIndex (13, 2));
}

TEST (SyncDivisions, NameOfPositionAndFeel)
{
    struct Case { double x; int feel; const char* name; };
    // The position spans 13 steps between 14 lengths: 0.5 * 13 = 6.5 rounds to 7, the 1/4. The
    // 1.0e30 rows need clamping before any conversion to int, which would be undefined for such a
    // value.
    const Case cases[] = {
        { 0.0, 0, "32 BAR" },   { 1.0, 0, "1/256" },     { 0.5, 0, "1/4" },
        { 5.0 / 13, 2, "1 BAR T" }, { 9.0 / 13, 1, "1/16." }, { 9.0 / 13, 2, "1/16T" },
        { 9.0 / 13, 7, "1/16T" }, { 9.0 / 13, -1, "1/16" }, { 5.0 / 13, 1, "1 BAR." },
        { -2.0, 0, "32 BAR" },  { 4.0, 0, "1/256" },   { 1.0e30, 0, "1/256" },
        { -1.0e30, 1, "32 BAR." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (syncDivisionName (c.x, c.feel), c.name) << c.x << " " << c.feel;
}

TEST (SyncDivisions, NameOfValueRoundsAndClamps)
{
    EXPECT_EQ (syncDivisionNameOfValue (28.0), "1/16");
    EXPECT_EQ (syncDivisionNameOfValue (27.5), "1/16");
    // 41.6 would round to 42, one past the last position, so it has to end at 41.
    EXPECT_EQ (syncDivisionNameOfValue (41.6), "1/256T");
    EXPECT_EQ (syncDivisionNameOfValue (-3.0), "32 BAR.");
    EXPECT_EQ (syncDivisionNameOfValue (1.0e12), "1/256T");
}

TEST (SyncDivisions, ParserReadsNamesAndFeels)
{
    struct Case { const char* text; int length; int feel; };
    const Case cases[] = {
        { "1/16T", 9, 2 },   { "1/16 trip", 9, 2 },  { "1/16 triplet", 9, 2 },
        { "1/8.", 8, 1 },    { "1/8 dotted", 8, 1 }, { "1/8d", 8, 1 },
        { "1/8 dot", 8, 1 }, { "1 bar t", 5, 2 },    { "4 BAR", 3, 0 },
        { "  32 bar. ", 0, 1 }, { "1/256", 13, 0 },  { "1/4", 7, 0 },
    };

    // The result packs the length into the low 32 bits and the feel into the high ones: 1/16T is 9
    // + 2 * 2^32. Valid pairs are never negative, which leaves -1 free to mean failure.
    for (const auto& c : cases)
        EXPECT_EQ (parseSyncDivision (c.text), (int64_t) c.length | ((int64_t) c.feel << 32)) << c.text;

    for (const char* bad : { "1/3", "8 bars", "", "T", "rubbish", "1/16TT" })
        EXPECT_EQ (parseSyncDivision (bad), -1) << bad;
}

TEST (SyncDivisions, ParsedIndexFallsBackToSixteenth)
{
    // This variant returns a table position as a double, not the packed pair.
    EXPECT_EQ (parseSyncDivisionIndex ("1/4"), 22.0);
    EXPECT_EQ (parseSyncDivisionIndex ("rubbish"), 28.0);

    // Every name reads back to its own position.
    for (int i = 0; i < numSyncDivisions; ++i)
        EXPECT_EQ (parseSyncDivisionIndex (syncDivisionNameAt (i)), (double) i) << i;
}
