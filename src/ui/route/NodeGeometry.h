#pragma once

// Where the parts of the signal-chain graph sit and what lies under a point, from the ten
// node centres and the view's size (pixels). Pure functions for the graph view's painting,
// hit tests and drags.

#include "ui/route/RouteNodes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace varn::routegeo
{
using Centres = std::array<juce::Point<float>, numRouteNodes>;

// Node caps (nodes A to FX03) are 74 x 28 around their centre.
inline constexpr float capHalfWidth = 37.0f;
inline constexpr float capHalfHeight = 14.0f;

// The OUT line is a bus along the bottom from x = 46.
inline constexpr float busLeft = 46.0f;

float busWidth (float w) noexcept;                 // max(w - 56, 20)
float busRight (float w) noexcept;                 // busLeft + busWidth
float busCentreY (float h) noexcept;               // h - 34
juce::Rectangle<float> busBounds (float w, float h) noexcept;
// The single point OUT stands for when a cable has no landing x: the middle of the bus.
juce::Point<float> outPoint (float w, float h) noexcept;

juce::Rectangle<float> capBounds (juce::Point<float> centre) noexcept;
juce::Point<float> outPort (juce::Point<float> centre) noexcept; // bottom centre of the cap
juce::Point<float> inPort (juce::Point<float> centre) noexcept;  // top centre of the cap

// The node under p: caps grown by 6 px, FX03 first down to A (the later node wins where
// they overlap), then the OUT zone (the bus and its label chip) as OUT; -1 for none.
int nodeAt (const Centres& centres, float w, float h, juce::Point<float> p) noexcept;

// Whether p lies on the out port of node (A to FX03; false for any other index).
bool isOnOutPort (const Centres& centres, int node, juce::Point<float> p) noexcept;

// The x at which each node's cable lands on the OUT line (NaN for the nodes whose cell to
// OUT is off): the node's own x, kept 9 px apart from its neighbours and on the bus.
std::array<float, numRouteNodes - 1> outLandingX (const Centres& centres,
                                                   const std::array<bool, numRouteNodes - 1>& feedsOut,
                                                   float w) noexcept;

// A node centre dragged to raw (pointer plus the press offset) in a w x h view: kept where
// its cap stays clear of the edges and of the OUT line, and unless snapping is off pulled
// onto a 10 px grid when within 3 px of it.
juce::Point<float> dragCentre (juce::Point<float> raw, float w, float h, bool snap) noexcept;

// The same bounds without the grid: where a stored or dragged centre may stand.
juce::Point<float> clampCentre (juce::Point<float> centre, float w, float h) noexcept;
} // namespace varn::routegeo
