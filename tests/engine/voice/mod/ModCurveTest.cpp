/*
 * Checks how a list of curve points becomes a lookup table and how an edit reaches its reader. The
 * static Half::setPoints builds one half directly, so the identity, clamping and non-finite cases
 * read its table without any handover. ModCurve itself works in two steps: setPoints publishes,
 * and takeLatest makes the newest curve the one that lookup and active read. The last test runs
 * those two steps on different threads and counts curves that mix two edits.
 */
#include "engine/voice/ModCurve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using palix::CurvePoint;
using palix::ModCurve;

namespace
{
struct IdentityCase
{
    const char* name;
    std::vector<CurvePoint> points;
    // Kept apart from points.size() because it may disagree with the list: Negative passes -3 with
    // one point present.
    int count;
    bool identity;
};

class ModCurveIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P (ModCurveIdentity, FlagFollowsThePointList)
{
    const auto& c = GetParam();
    ModCurve::Half h;
    ModCurve::Half::setPoints (h, c.points.data(), c.count);
    EXPECT_EQ (h.identity != 0, c.identity);
}

// In these cases identity means at most one point, or two points on the straight 0 to 1 line whose
// first segment has no bend. A segment takes its bend from its starting point, so 0.5 on the last
// point changes nothing.
INSTANTIATE_TEST_SUITE_P (Cases, ModCurveIdentity,
    ::testing::Values (
        IdentityCase { "Empty", {}, 0, true },
        IdentityCase { "Negative", { { 0.f, 1.f, 0.f } }, -3, true },
        IdentityCase { "Single", { { 0.3f, 0.9f, 0.f } }, 1, true },
        IdentityCase { "LineIgnoresLastCurve", { { 0.f, 0.f, 0.f }, { 1.f, 1.f, 0.5f } }, 2, true },
        IdentityCase { "BentFirstSegment", { { 0.f, 0.f, 0.5f }, { 1.f, 1.f, 0.f } }, 2, false },
        IdentityCase { "Inverted", { { 0.f, 1.f, 0.f }, { 1.f, 0.f, 0.f } }, 2, false },
        IdentityCase { "ThreePoints", { { 0.f, 0.f, 0.f }, { 0.5f, 0.5f, 0.f }, { 1.f, 1.f, 0.f } }, 3, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ModCurve, BentCurveAtMidpointIsThreeQuarters)
{
    ModCurve curve;
    const CurvePoint pts[] = { { 0.f, 0.f, 0.5f }, { 1.f, 1.f, 0.f } };
    curve.setPoints (pts, 2);
    EXPECT_FLOAT_EQ (curve.lookup (0.5f), 0.5f); // not taken yet
    ASSERT_TRUE (curve.takeLatest());
    // c = clamp(0.5 + 0.5) = 1; y = 2·0.25·1 + 0.25·1 = 0.75
    EXPECT_NEAR (curve.lookup (0.5f), 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ (curve.lookup (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (curve.lookup (1.0f), 1.0f);
    // outside 0..1 the non-identity curve is clamped
    EXPECT_FLOAT_EQ (curve.lookup (2.0f), 1.0f);
    EXPECT_FLOAT_EQ (curve.lookup (-1.0f), 0.0f);
}

TEST (ModCurve, IdentityPassesValuesUnclamped)
{
    ModCurve curve;
    EXPECT_FLOAT_EQ (curve.lookup (1.5f), 1.5f);
    EXPECT_FLOAT_EQ (curve.lookup (-0.25f), -0.25f);
}

TEST (ModCurve, TableHoldsEndsAndClampsAndUsesAtMostSixteenPoints)
{
    // Flat ends outside the points, a curve that would overshoot 1 is clamped.
    ModCurve::Half h;
    const CurvePoint pts[] = { { 0.25f, 0.2f, 0.f }, { 0.75f, 1.f, 1.f }, { 0.8f, 0.9f, 0.f } };
    ModCurve::Half::setPoints (h, pts, 3);
    EXPECT_FLOAT_EQ (h.lookup (0.1f), 0.2f);
    EXPECT_FLOAT_EQ (h.lookup (0.9f), 0.9f);
    for (float v : h.table)
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f);

    std::vector<CurvePoint> many (20);
    // All 20 points are finite and in order, so the count of 16 checked below comes from the limit
    // alone.
    for (int i = 0; i < 20; ++i)
        many[(size_t) i] = { (float) i / 19.0f, 0.5f, 0.f };
    ModCurve::Half::setPoints (h, many.data(), 20);
    EXPECT_EQ (h.count, 16);
}

TEST (ModCurve, NonFinitePointsDoNotReachTheTable)
{
    ModCurve::Half h;
    const CurvePoint pts[] = { { 0.f, std::numeric_limits<float>::quiet_NaN(), 0.f }, { 1.f, 0.8f, std::numeric_limits<float>::infinity() } };
    ModCurve::Half::setPoints (h, pts, 2);
    ASSERT_EQ (h.identity, 0);
    for (float v : h.table)
        EXPECT_TRUE (std::isfinite (v));
    EXPECT_TRUE (std::isfinite (h.lookup (std::numeric_limits<float>::quiet_NaN())));
}
} // namespace

namespace
{
// A curve edit reaches the audio thread whole: never a table built half from the
// old points and half from the new ones.
TEST (ModCurveThreads, ReaderSeesWholeCurves)
{
    ModCurve curve;
    const CurvePoint low[] = { { 0.f, 0.25f, 0.f }, { 1.f, 0.25f, 0.f } };
    // The two edits differ in height and in point count, so a table of one with the count of the
    // other shows up too. 0.25 and 0.75 are exact in binary, which lets the reader compare with
    // ==.
    const CurvePoint high[] = { { 0.f, 0.75f, 0.f }, { 0.5f, 0.75f, 0.f }, { 1.f, 0.75f, 0.f } };
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
            curve.setPoints (i % 2 == 0 ? low : high, i % 2 == 0 ? 2 : 3);
        done = true;
    });
    int torn = 0, blocks = 0;
    while (! done.load() || blocks < 100)
    {
        curve.takeLatest();
        const auto& h = curve.active();
        const float first = h.table[0];
        // Until the first edit arrives the curve is still the identity, so that state is accepted
        // whatever its table holds.
        bool whole = h.identity != 0 || (first == 0.25f && h.count == 2) || (first == 0.75f && h.count == 3);
        for (float v : h.table)
            whole = whole && (h.identity != 0 || v == first);
        torn += whole ? 0 : 1;
        ++blocks;
    }
    writer.join();
    EXPECT_EQ (torn, 0) << "of " << blocks << " blocks";
}
} // namespace
