/*
 * Converts node positions between pixels and fractions of the view size, and supplies the
 * automatic arrangement. fromCentres divides pixel centres by the size and placeStored multiplies
 * them back, so a layout made at one size scales to another. Nothing is kept between calls: the
 * caller passes the size and the fallback place.
 */
#include "ui/route/RouteLayout.h"

#include "ui/route/NodeGeometry.h"

#include <cmath>

namespace varn
{
static_assert (RouteLayout::numNodes == numRouteNodes && RouteLayout::outNode == routeNodeOut);

std::array<juce::Point<float>, RouteLayout::numNodes> RouteLayout::defaultCentres (float w, float h) noexcept
{
    std::array<juce::Point<float>, numNodes> c {};

    for (int n = 0; n < 4; ++n)
        c[(size_t) n] = { 45.0f + (float) n * (w - 90.0f) / 3.0f, 22.0f };

    // With h = 328, the 300 px above the bottom 28 put the filters at y = 124 and the FX row at y
    // = 205.
    const float filterY = (h - 28.0f) * 0.4f + 4.0f;
    c[4] = { 0.30f * w, filterY };
    c[5] = { 0.62f * w, filterY };

    const float fxY = (h - 28.0f) * 0.67f + 4.0f;
    c[6] = { 0.22f * w, fxY };
    c[7] = { 0.5f * w, fxY };
    c[8] = { 0.78f * w, fxY };

    c[(size_t) outNode] = routegeo::outPoint (w, h);
    return c;
}

juce::Point<float> RouteLayout::placeStored (juce::Point<float> stored, juce::Point<float> fallback, float w,
                                             float h) noexcept
{
    if (! std::isfinite (stored.x) || ! std::isfinite (stored.y))
        return fallback;

    return routegeo::clampCentre ({ stored.x * w, stored.y * h }, w, h);
}

RouteLayout RouteLayout::fromCentres (const std::array<juce::Point<float>, numNodes>& centres, float w, float h) noexcept
{
    RouteLayout layout;
    const float sw = juce::jmax (w, 1.0f), sh = juce::jmax (h, 1.0f);
    for (size_t i = 0; i < centres.size(); ++i)
        layout.nodes[i] = { centres[i].x / sw, centres[i].y / sh };
    return layout;
}
} // namespace varn
