#include "engine/fx/models/DynCurve.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace palix;

namespace
{
// A curve from points in dB and bends in dB, stored in tenths.
DynCurve curveOf (std::vector<std::pair<double, double>> points, std::vector<double> bends, int preset)
{
    DynCurve c;
    c.x.fill (0);
    c.y.fill (0);
    c.bend.fill (0);
    c.count = (int32_t) points.size();
    c.preset = preset;
    for (size_t i = 0; i < points.size(); ++i)
    {
        c.x[i] = (int16_t) std::lround (points[i].first * 10.0);
        c.y[i] = (int16_t) std::lround (points[i].second * 10.0);
    }
    for (size_t i = 0; i < bends.size(); ++i)
        c.bend[i] = (int16_t) std::lround (bends[i] * 10.0);
    return c;
}
} // namespace

TEST (DynCurve, StartersHoldTheirPointsAndBends)
{
    const DynCurve expected[6] = {
        curveOf ({ { -60, -60 }, { -24, -24 }, { 0, -17 } }, { 0, 2 }, 0),
        curveOf ({ { -60, -60 }, { -14, -14 }, { -9, -12 }, { 0, -12 } }, { 0, 0, 0 }, 1),
        curveOf ({ { -60, -72 }, { -50, -72 }, { -44, -44 }, { 0, 0 } }, { 0, 0, 0 }, 2),
        curveOf ({ { -60, -72 }, { -26, -32 }, { 0, 0 } }, { -3, -1 }, 3),
        curveOf ({ { -60, -46 }, { -36, -28 }, { -14, -12 }, { 0, 0 } }, { 0, 0, 0 }, 4),
        curveOf ({ { -60, -44 }, { -42, -30 }, { -24, -21 }, { 0, -8 } }, { 1, 1, 1 }, 5),
    };
    const char* names[6] = { "COMP", "LIMIT", "GATE", "EXPAND", "UPWARD", "OTT" };

    for (int p = 0; p < 6; ++p)
    {
        SCOPED_TRACE (p);
        const auto c = DynCurve::fromPreset (p);
        EXPECT_EQ (c, expected[p]);
        EXPECT_STREQ (DynCurve::presetName (p), names[p]);

        // The starters are valid curves already.
        auto s = c;
        s.sanitise();
        EXPECT_EQ (s, c);
    }

    EXPECT_EQ (DynCurve::fromPreset (9), DynCurve::fromPreset (5));
    EXPECT_EQ (DynCurve::fromPreset (-2), DynCurve::fromPreset (0));
    EXPECT_EQ (DynCurve::fromPreset (-2).preset, 0);
    EXPECT_EQ (DynCurve {}, DynCurve::fromPreset (0));
}

TEST (DynCurve, SanitiseRepairsPoints)
{
    struct Case
    {
        const char* what;
        DynCurve in;
        DynCurve out;
    };

    auto tooFew = curveOf ({ { -30, -10 } }, {}, 0);
    auto tooMany = DynCurve::fromPreset (0);
    tooMany.count = 12;

    auto falling = curveOf ({ { -60, -60 }, { -70, -50 }, { -70, -40 }, { 0, 0 } }, { 0, 0, 0 }, 1);
    auto crowded = curveOf ({ { -60, -60 }, { 0, -50 }, { 0, -40 }, { 0, 0 } }, { 0, 0, 0 }, 1);
    auto loud = curveOf ({ { -50, 5 }, { -20, -80 }, { 3, -100 } }, { 40, -40 }, 7);
    loud.x[5] = 33;
    loud.y[6] = -12;
    loud.bend[4] = 9;
    auto negativePreset = DynCurve::fromPreset (0);
    negativePreset.preset = -4;

    const Case cases[] = {
        { "one point becomes two", tooFew, curveOf ({ { -60, -10 }, { 0, 0 } }, { 0 }, 0) },
        { "count above 8", tooMany,
          curveOf ({ { -60, -60 }, { -24, -24 }, { -5, -17 }, { -4, 0 }, { -3, 0 }, { -2, 0 }, { -1, 0 }, { 0, 0 } }, { 0, 2 }, 0) },
        { "inner points rise by 1 dB", falling, curveOf ({ { -60, -60 }, { -59, -50 }, { -58, -40 }, { 0, 0 } }, { 0, 0, 0 }, 1) },
        { "inner points leave room", crowded, curveOf ({ { -60, -60 }, { -2, -50 }, { -1, -40 }, { 0, 0 } }, { 0, 0, 0 }, 1) },
        { "levels, bends, unused entries, preset", loud, curveOf ({ { -60, 0 }, { -20, -72 }, { 0, -72 } }, { 30, -30 }, 5) },
        { "preset below -1", negativePreset, [] { auto c = DynCurve::fromPreset (0); c.preset = -1; return c; }() },
    };

    for (const auto& c : cases)
    {
        auto s = c.in;
        s.sanitise();
        EXPECT_EQ (s, c.out) << c.what << ": " << s.toText();
    }
}

TEST (DynCurve, TextForm)
{
    EXPECT_EQ (DynCurve::fromPreset (0).toText(), "3|0|-600,-600 -240,-240 0,-170|0 20");
    EXPECT_EQ (DynCurve::fromPreset (3).toText(), "3|3|-600,-720 -260,-320 0,0|-30 -10");

    for (int p = 0; p < 6; ++p)
        EXPECT_EQ (DynCurve::fromText (DynCurve::fromPreset (p).toText()), DynCurve::fromPreset (p)) << p;

    auto edited = curveOf ({ { -60, -70 }, { -40, -41 }, { -30, -33 }, { -20, -22 }, { -10, -12 }, { 0, -1 } },
                           { -30, 30, 0.5, -0.5, 12 }, -1);
    EXPECT_EQ (DynCurve::fromText (edited.toText()), edited);
}

TEST (DynCurve, MalformedTexts)
{
    const auto comp = DynCurve::fromPreset (0);

    // Too few sections give the COMP starter.
    for (const char* t : { "", "3|0|-600,-600 0,0", "garbage", "a|b|c" })
        EXPECT_EQ (DynCurve::fromText (t), comp) << t;

    // Points are forced into place, numbers limited, missing ones read as 0.
    {
        const auto c = DynCurve::fromText ("2|9|-700,100|x");
        EXPECT_EQ (c.count, 2);
        EXPECT_EQ (c.preset, 5);
        EXPECT_EQ (c.x[0], -600);
        EXPECT_EQ (c.x[1], 0);
        EXPECT_EQ (c.y[0], 0);
        EXPECT_EQ (c.y[1], 0);
        EXPECT_EQ (c.bend[0], 0);
    }
    {
        const auto c = DynCurve::fromText ("99|-9|-600,-99999 -300 0,-50 7,7|99999 -99999 5 5 5 5 5 5 5");
        EXPECT_EQ (c.count, 8);
        EXPECT_EQ (c.preset, -1);
        EXPECT_EQ (c.y[0], -720);
        EXPECT_EQ (c.x[1], -300);
        EXPECT_EQ (c.y[1], 0);
        EXPECT_EQ (c.bend[0], 300);
        EXPECT_EQ (c.bend[1], -300);
        EXPECT_EQ (c.bend[6], 5);
        EXPECT_EQ (c.x[7], 0);
        for (int i = 1; i < 8; ++i)
            EXPECT_GE (c.x[(size_t) i] - c.x[(size_t) i - 1], 10) << i;
    }
    {
        // An empty section of points or bends leaves zeros, then sanitising.
        const auto c = DynCurve::fromText ("3|1||");
        EXPECT_EQ (c, curveOf ({ { -60, 0 }, { -1, 0 }, { 0, 0 } }, { 0, 0 }, 1));
    }
}

TEST (DynCurve, ReadingATextAllocatesNothing)
{
    const juce::String texts[] = {
        DynCurve::fromPreset (5).toText(),
        "8|1|" + juce::String::repeatedString ("-1,2,3 ", 3000) + "|" + juce::String::repeatedString ("7 ", 3000),
        juce::String::repeatedString ("|", 10000),
    };
    for (const auto& t : texts)
    {
        varn::test::AllocationScope scope;
        const auto c = DynCurve::fromText (t);
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_TRUE (c.count >= 2 && c.count <= 8);
    }
}

TEST (DynCurve, EvaluationFollowsPointsAndBends)
{
    const auto comp = DynCurve::fromPreset (0);
    struct Case { float in; float out; };
    const Case cases[] = {
        { -60.0f, -60.0f },
        { -24.0f, -24.0f },
        { 0.0f, -17.0f },
        { -42.0f, -42.0f },                        // first segment: straight, no bend
        { -12.0f, -24.0f + 3.5f + 4.0f * 2.0f * 0.25f }, // second segment's midpoint raised by its bend
        { -80.0f, -60.0f },                        // input limited to -60..0
        { 6.0f, -17.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (comp.eval (c.in), c.out, 1.0e-4) << c.in;

    EXPECT_NEAR (comp.evalSegment (1, -24.0f), -24.0f, 1.0e-4);
    EXPECT_NEAR (comp.evalSegment (0, 0.0f), -24.0f, 1.0e-4); // t limited to 1 within the segment

    // A +10 dB bend raises the middle by 10 dB and is limited at 0 dB.
    const auto bent = curveOf ({ { -60, -60 }, { 0, 0 } }, { 10 }, -1);
    EXPECT_NEAR (bent.eval (-30.0f), -20.0f, 1.0e-4);
    const auto high = curveOf ({ { -60, -10 }, { 0, 0 } }, { 10 }, -1);
    EXPECT_EQ (high.eval (-30.0f), 0.0f);

    EXPECT_TRUE (std::isfinite (comp.eval (std::numeric_limits<float>::quiet_NaN())));
}

namespace
{
int indexOf (double inputDb) { return (int) std::lround ((inputDb + 96.0) * 10.0); }
} // namespace

TEST (DynCurve, GainTableFollowsTheCurve)
{
    const auto comp = DynCurve::fromPreset (0);
    float table[DynCurve::gainTableSize];
    float smoothed[DynCurve::gainTableSize];
    comp.buildGainTable (0.0f, smoothed, table);

    // Sharp corner: 0 dB of gain up to -24 dB, -17 dB at 0 dB input.
    EXPECT_NEAR (table[indexOf (-24.0)], 0.0f, 1.0e-4);
    EXPECT_NEAR (table[indexOf (-40.0)], 0.0f, 1.0e-4);
    EXPECT_NEAR (table[indexOf (0.0)], -17.0f, 1.0e-4);
    EXPECT_NEAR (table[indexOf (-12.0)], comp.eval (-12.0f) + 12.0f, 1.0e-4);

    // Below the first point the gain goes on at a slope of at least 1 (COMP: unity).
    EXPECT_NEAR (table[indexOf (-80.0)], 0.0f, 1.0e-4);
    EXPECT_NEAR (table[0], 0.0f, 1.0e-4);
    // Above the last point the curve goes on at its end slope (7/24 minus the bend term).
    const double endSlope = (7.0 - 4.0 * 2.0) / 24.0;
    EXPECT_NEAR (table[indexOf (12.0)], std::max (-17.0 + 12.0 * std::max (endSlope, 0.0), -72.0) - 12.0, 2.0e-2);

    // The smoothed curve is 0 outside the points when nothing is smoothed.
    EXPECT_EQ (smoothed[indexOf (-70.0)], 0.0f);
    EXPECT_NEAR (smoothed[indexOf (-24.0)], -24.0f, 1.0e-4);
}

TEST (DynCurve, GainTableSoftFloorAndSmoothing)
{
    float table[DynCurve::gainTableSize];

    // GATE: -72 dB output at -60 dB input lies 12 dB under -60, so it falls 5 times faster.
    DynCurve::fromPreset (2).buildGainTable (0.0f, nullptr, table);
    EXPECT_NEAR (table[indexOf (-60.0)], (-72.0 + 60.0) * 5.0 - 60.0 + 60.0, 1.0e-3);
    EXPECT_NEAR (table[indexOf (0.0)], 0.0f, 1.0e-4);

    // KNEE 12 dB: the corner is rounded (below the sharp value, the curve being concave),
    // straight stretches far from a corner are untouched.
    const auto comp = DynCurve::fromPreset (0);
    float sharp[DynCurve::gainTableSize], soft[DynCurve::gainTableSize];
    comp.buildGainTable (0.0f, nullptr, sharp);
    comp.buildGainTable (12.0f, nullptr, soft);
    EXPECT_LT (soft[indexOf (-24.0)], sharp[indexOf (-24.0)] - 0.1f);
    EXPECT_NEAR (soft[indexOf (-45.0)], sharp[indexOf (-45.0)], 1.0e-3);

    // Widths that make no sense still give a finite table within its limits.
    for (const float width : { std::numeric_limits<float>::quiet_NaN(), -5.0f, 1.0e9f, std::numeric_limits<float>::infinity() })
    {
        float t[DynCurve::gainTableSize];
        float s[DynCurve::gainTableSize];
        DynCurve::fromPreset (5).buildGainTable (width, s, t);
        for (int j = 0; j < DynCurve::gainTableSize; ++j)
        {
            ASSERT_TRUE (std::isfinite (t[j]) && t[j] >= -120.0f && t[j] <= 24.0f) << width << " " << j;
            ASSERT_TRUE (std::isfinite (s[j])) << width << " " << j;
        }
    }

    // A broken curve is repaired first rather than read out of range.
    DynCurve broken;
    broken.count = 50;
    broken.x[0] = 2000;
    broken.x[2] = -2000;
    {
        varn::test::AllocationScope scope;
        broken.buildGainTable (6.0f, nullptr, table);
        EXPECT_EQ (scope.count(), 0u);
    }
    for (int j = 0; j < DynCurve::gainTableSize; ++j)
        ASSERT_TRUE (std::isfinite (table[j])) << j;
}
