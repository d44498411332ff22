#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace varn
{
// Where the ten nodes of the routing graph view stand, in node order A, B, C, D, FILTER01,
// FILTER02, FX01, FX02, FX03, OUT: each position a fraction (0..1) of the view's width and
// height. A new record holds (0, 0) ten times.
struct RouteLayout
{
    static constexpr int numNodes = 10;
    static constexpr int outNode = 9;

    std::array<juce::Point<float>, numNodes> nodes {};

    bool operator== (const RouteLayout& other) const noexcept { return nodes == other.nodes; }
    bool operator!= (const RouteLayout& other) const noexcept { return ! operator== (other); }

    // The automatic arrangement of a view of w x h pixels, as node centres in pixels: the
    // four oscillators in a row at the top, the two filters below them, the three FX
    // stacks below those and OUT in the middle of the bottom line.
    static std::array<juce::Point<float>, numNodes> defaultCentres (float w, float h) noexcept;

    // The pixel centre of a stored node in a w x h view, kept clear of the view's edges;
    // the fallback (its automatic place) when either stored value is not finite.
    static juce::Point<float> placeStored (juce::Point<float> stored, juce::Point<float> fallback, float w,
                                           float h) noexcept;

    // The layout that pixel centres in a w x h view make (each divided by the size, at least 1).
    static RouteLayout fromCentres (const std::array<juce::Point<float>, numNodes>& centres, float w, float h) noexcept;
};
} // namespace varn
