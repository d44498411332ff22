#include "ui/route/NodeGeometry.h"
#include "ui/route/RouteLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// Where the graph's nodes, ports and OUT line sit, what lies under a point, where cables
// land on the OUT line and where a dragged node may stand.
namespace
{
using varn::routegeo::Centres;

constexpr float w = 380.0f, h = 300.0f;

Centres defaults()
{
    return varn::RouteLayout::defaultCentres (w, h);
}
} // namespace

TEST (NodeGeometry, DefaultArrangement)
{
    const auto c = defaults();
    // The oscs evenly from 45 px to w - 45 px at the top; the filters at 40 %, the stacks
    // at 67 % of the height above the OUT line; OUT in the middle of the bus.
    const float expected[10][2] = {
        { 45.0f, 22.0f }, { 141.66667f, 22.0f }, { 238.33333f, 22.0f }, { 335.0f, 22.0f },
        { 114.0f, 112.8f }, { 235.6f, 112.8f },
        { 83.6f, 186.24f }, { 190.0f, 186.24f }, { 296.4f, 186.24f },
        { 208.0f, 266.0f },
    };
    for (int n = 0; n < 10; ++n)
    {
        EXPECT_NEAR (c[(size_t) n].x, expected[n][0], 1e-3) << varn::routeNodeNames[(size_t) n];
        EXPECT_NEAR (c[(size_t) n].y, expected[n][1], 1e-3) << varn::routeNodeNames[(size_t) n];
    }
    EXPECT_EQ (c[9], varn::routegeo::outPoint (w, h));

    // A very narrow view keeps a bus of 20 px.
    EXPECT_FLOAT_EQ (varn::routegeo::busWidth (40.0f), 20.0f);
    EXPECT_FLOAT_EQ (varn::RouteLayout::defaultCentres (40.0f, 100.0f)[9].x, 56.0f);
}

TEST (NodeGeometry, NodeUnderAPoint)
{
    const auto c = defaults();
    const auto fx2 = c[7];

    struct Case
    {
        const char* what;
        juce::Point<float> p;
        int node;
    };
    const Case cases[] = {
        { "cap centre", fx2, 7 },
        { "6 px beyond the cap's left edge", fx2 + juce::Point<float> (-43.0f, 0.0f), 7 },
        { "past the grown cap", fx2 + juce::Point<float> (-43.5f, 0.0f), -1 },
        { "just inside the grown bottom", fx2 + juce::Point<float> (0.0f, 19.9f), 7 },
        { "the grown cap's bottom edge is outside", fx2 + juce::Point<float> (0.0f, 20.0f), -1 },
        { "osc A", c[0], 0 },
        { "on the bus", { 300.0f, h - 34.0f }, 9 },
        { "top of the OUT zone", { 300.0f, h - 45.5f }, 9 },
        { "the OUT label chip", { 12.0f, h - 35.0f }, 9 },
        { "below the OUT zone", { 300.0f, h - 22.0f }, -1 },
        { "empty glass", { 10.0f, 150.0f }, -1 },
    };
    for (const auto& k : cases)
        EXPECT_EQ (varn::routegeo::nodeAt (c, w, h, k.p), k.node) << k.what;

    // Where two caps overlap the later node wins.
    auto stacked = c;
    stacked[2] = stacked[6] + juce::Point<float> (20.0f, 0.0f);
    EXPECT_EQ (varn::routegeo::nodeAt (stacked, w, h, stacked[6] + juce::Point<float> (10.0f, 0.0f)), 6);
}

TEST (NodeGeometry, PortsOfACap)
{
    const juce::Point<float> c { 100.0f, 80.0f };
    EXPECT_EQ (varn::routegeo::capBounds (c), juce::Rectangle<float> (63.0f, 66.0f, 74.0f, 28.0f));
    EXPECT_EQ (varn::routegeo::outPort (c), juce::Point<float> (100.0f, 94.0f));
    EXPECT_EQ (varn::routegeo::inPort (c), juce::Point<float> (100.0f, 66.0f));

    Centres centres {};
    centres[4] = c;
    EXPECT_TRUE (varn::routegeo::isOnOutPort (centres, 4, { 100.0f, 94.0f }));
    EXPECT_TRUE (varn::routegeo::isOnOutPort (centres, 4, { 87.0f, 82.0f }));
    EXPECT_FALSE (varn::routegeo::isOnOutPort (centres, 4, { 100.0f, 81.9f })); // the cap's body
    EXPECT_FALSE (varn::routegeo::isOnOutPort (centres, 4, { 113.0f, 90.0f }));
    EXPECT_FALSE (varn::routegeo::isOnOutPort (centres, 9, { 100.0f, 94.0f })); // OUT has no port
    EXPECT_FALSE (varn::routegeo::isOnOutPort (centres, -1, { 100.0f, 94.0f }));
}

TEST (NodeGeometry, OutLandingPointsKeepApart)
{
    Centres c {};
    std::array<bool, 9> feeds {};
    c[0] = { 20.0f, 22.0f }; // left of the bus: lands at 52
    c[4] = { 150.0f, 100.0f };
    c[5] = { 150.0f, 100.0f }; // same x as FILTER01: 9 px to its right
    feeds[0] = feeds[4] = feeds[5] = true;

    auto x = varn::routegeo::outLandingX (c, feeds, w);
    EXPECT_FLOAT_EQ (x[0], 52.0f);
    EXPECT_FLOAT_EQ (x[4], 150.0f);
    EXPECT_FLOAT_EQ (x[5], 159.0f);
    for (int n : { 1, 2, 3, 6, 7, 8 })
        EXPECT_TRUE (std::isnan (x[(size_t) n])) << n;

    // Crowded at the right end of the bus (busRight - 6 = 364): pushed back left.
    c[6] = { 370.0f, 180.0f };
    c[7] = { 365.0f, 180.0f };
    c[8] = { 360.0f, 180.0f };
    feeds = {};
    feeds[6] = feeds[7] = feeds[8] = true;
    x = varn::routegeo::outLandingX (c, feeds, w);
    EXPECT_FLOAT_EQ (x[6], 364.0f);
    EXPECT_FLOAT_EQ (x[7], 355.0f);
    EXPECT_FLOAT_EQ (x[8], 346.0f);

    feeds = {};
    x = varn::routegeo::outLandingX (c, feeds, w);
    for (float v : x)
        EXPECT_TRUE (std::isnan (v));
}

TEST (NodeGeometry, DraggedCentreStaysInTheView)
{
    using varn::routegeo::dragCentre;
    struct Case
    {
        const char* what;
        juce::Point<float> raw;
        bool snap;
        juce::Point<float> expected;
    };
    const Case cases[] = {
        { "left and top edges", { -50.0f, -9.0f }, false, { 37.0f, 14.0f } },
        { "right edge and the OUT line", { 999.0f, 999.0f }, false, { w - 37.0f, h - 64.0f } },
        { "snaps within 3 px", { 123.0f, 77.0f }, true, { 120.0f, 80.0f } },
        { "4 px off stays", { 124.0f, 76.0f }, true, { 124.0f, 76.0f } },
        { "alt follows exactly", { 123.0f, 77.0f }, false, { 123.0f, 77.0f } },
        { "a grid line inside the edge is taken", { 30.0f, 150.0f }, true, { 40.0f, 150.0f } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dragCentre (c.raw, w, h, c.snap), c.expected) << c.what;

    // A grid line just beyond the edge would push the cap out of the view: it is not taken.
    EXPECT_EQ (dragCentre ({ 999.0f, 60.0f }, 384.0f, h, true), juce::Point<float> (347.0f, 60.0f));
    // A view smaller than a cap pins the centre at the low bounds.
    EXPECT_EQ (dragCentre ({ 50.0f, 50.0f }, 40.0f, 40.0f, false), juce::Point<float> (37.0f, 14.0f));
}
