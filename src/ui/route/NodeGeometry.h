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

// ---- cables -------------------------------------------------------------------------------
// The cable from an out port S down to an in port (or the OUT line) E: a cubic that leaves
// S downwards and enters E from above, its handles at least 30 px long.
juce::Path cablePath (juce::Point<float> start, juce::Point<float> end);
// The same cubic as the four points of its segment (start, control 1, control 2, end).
std::array<juce::Point<float>, 4> cableControls (juce::Point<float> start, juce::Point<float> end) noexcept;
// The box a cable can touch: its ends and both control heights.
juce::Rectangle<float> cableBounds (juce::Point<float> start, juce::Point<float> end) noexcept;
// The distance from p to the cable, measured on 24 straight pieces of it.
float distanceToCable (juce::Point<float> start, juce::Point<float> end, juce::Point<float> p) noexcept;

// Where the cable of cell (src, dst) ends: the in port of node dst + 4, or on the OUT line at
// the source's landing x (the middle of the line when it has none).
juce::Point<float> cableEnd (const Centres& centres, float landingX, int dst, float w, float h) noexcept;

// ---- FM links -----------------------------------------------------------------------------
// The FM link from modulator m to carrier c: down out of m, along a lane beside c, into c's
// in port from above; the runs of different modulators are kept apart.
struct FmLinkShape
{
    juce::Path path;
    float mx = 0.0f;   // x of the modulator's centre, where the link leaves it
    float lane = 0.0f; // x of the vertical run beside the carrier
    float y1 = 0.0f;   // y of the horizontal run under the modulator
};
FmLinkShape fmLinkShape (const Centres& centres, int modulator, int carrier);
// The amount label on the horizontal run: the text width plus 8, plus 14 for the FB box.
juce::Rectangle<float> fmLabelBounds (const FmLinkShape& link, float textWidth, bool inLoop) noexcept;
// The shortest distance from p to the flattened path.
float distanceToPath (const juce::Path& path, juce::Point<float> p);

// ---- SYNC and RING links ------------------------------------------------------------------
// The loop below the caps from the source osc to osc `target`; kind 0 SYNC, 1 RING.
struct SideLinkShape
{
    juce::Point<float> start, control, end;
    juce::Point<float> mid; // the curve's midpoint, where its tag sits
    juce::Path path() const;
    // The box of the curve with its control point.
    juce::Rectangle<float> bounds() const noexcept;
};
SideLinkShape sideLinkShape (const Centres& centres, int target, int source, int kind) noexcept;
// The tag at the midpoint: the text width plus 6, 9 px high.
juce::Rectangle<float> sideLinkTagBounds (const SideLinkShape& link, float textWidth) noexcept;
} // namespace varn::routegeo
