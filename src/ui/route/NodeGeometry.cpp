#include "ui/route/NodeGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::routegeo
{
float busWidth (float w) noexcept
{
    return std::max (w - 56.0f, 20.0f);
}

float busRight (float w) noexcept
{
    return busLeft + busWidth (w);
}

float busCentreY (float h) noexcept
{
    return h - 34.0f;
}

juce::Rectangle<float> busBounds (float w, float h) noexcept
{
    return { busLeft, h - 36.5f, busWidth (w), 5.0f };
}

juce::Point<float> outPoint (float w, float h) noexcept
{
    return { busLeft + busWidth (w) / 2.0f, busCentreY (h) };
}

juce::Rectangle<float> capBounds (juce::Point<float> c) noexcept
{
    return { c.x - capHalfWidth, c.y - capHalfHeight, 2.0f * capHalfWidth, 2.0f * capHalfHeight };
}

juce::Point<float> outPort (juce::Point<float> c) noexcept
{
    return { c.x, c.y + capHalfHeight };
}

juce::Point<float> inPort (juce::Point<float> c) noexcept
{
    return { c.x, c.y - capHalfHeight };
}

int nodeAt (const Centres& centres, float w, float h, juce::Point<float> p) noexcept
{
    for (int n = routeNodeFx3; n >= routeNodeA; --n)
        if (capBounds (centres[(size_t) n]).expanded (6.0f).contains (p))
            return n;

    // The bus with its "OUT" label chip at the left, as one zone.
    const juce::Rectangle<float> busZone { busLeft, h - 45.5f, busWidth (w), 23.0f };
    const juce::Rectangle<float> labelChip { 10.0f, h - 42.0f, 30.0f, 16.0f };
    if (busZone.getUnion (labelChip).contains (p))
        return routeNodeOut;

    return -1;
}

bool isOnOutPort (const Centres& centres, int node, juce::Point<float> p) noexcept
{
    if (node < routeNodeA || node > routeNodeFx3)
        return false;
    const auto c = centres[(size_t) node];
    return juce::Rectangle<float> { c.x - 13.0f, c.y + 2.0f, 26.0f, 22.0f }.contains (p);
}

std::array<float, numRouteNodes - 1> outLandingX (const Centres& centres,
                                                   const std::array<bool, numRouteNodes - 1>& feedsOut,
                                                   float w) noexcept
{
    std::array<float, numRouteNodes - 1> landing;
    landing.fill (std::numeric_limits<float>::quiet_NaN());

    std::array<int, numRouteNodes - 1> order {};
    int count = 0;
    for (int n = 0; n < numRouteNodes - 1; ++n)
        if (feedsOut[(size_t) n])
            order[(size_t) count++] = n;
    if (count == 0)
        return landing;

    // Left to right, nodes at the same x in index order.
    std::stable_sort (order.begin(), order.begin() + count,
                      [&centres] (int a, int b) { return centres[(size_t) a].x < centres[(size_t) b].x; });

    const float right = busRight (w) - 6.0f;
    std::array<float, numRouteNodes - 1> x {};
    for (int k = 0; k < count; ++k)
    {
        x[(size_t) k] = juce::jlimit (52.0f, right, centres[(size_t) order[(size_t) k]].x);
        if (k > 0)
            x[(size_t) k] = std::max (x[(size_t) k], x[(size_t) k - 1] + 9.0f);
    }

    // Pushed off the right end: walk back so the last one stays on the bus.
    x[(size_t) count - 1] = std::min (x[(size_t) count - 1], right);
    for (int k = count - 2; k >= 0; --k)
        x[(size_t) k] = std::min (x[(size_t) k], x[(size_t) k + 1] - 9.0f);

    for (int k = 0; k < count; ++k)
        landing[(size_t) order[(size_t) k]] = x[(size_t) k];
    return landing;
}

juce::Point<float> clampCentre (juce::Point<float> c, float w, float h) noexcept
{
    return { juce::jlimit (capHalfWidth, std::max (w - capHalfWidth, capHalfWidth), c.x),
             juce::jlimit (capHalfHeight, std::max (h - 64.0f, capHalfHeight), c.y) };
}

juce::Point<float> dragCentre (juce::Point<float> raw, float w, float h, bool snap) noexcept
{
    auto c = clampCentre (raw, w, h);
    if (! snap)
        return c;

    const auto toGrid = [] (float v)
    {
        const float grid = 10.0f * std::round (v / 10.0f);
        return std::abs (v - grid) <= 3.0f ? grid : v;
    };

    // A grid line just outside the bounds is not taken: the cap would leave the view.
    return clampCentre ({ toGrid (c.x), toGrid (c.y) }, w, h);
}
} // namespace varn::routegeo
