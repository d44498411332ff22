/*
 * Turns node centres and a view size into rectangles, curves and distances, and keeps nothing
 * between calls, so results go stale as soon as a centre or the size changes. The bus functions
 * set the frame that the OUT hit zone, the landing positions and the cable ends build on. Cable
 * path, box and distance share the points of cableControls, so what is drawn and what is hit stay
 * in step. The NaN that outLandingX leaves for a node is what cableEnd tests for. FM and side
 * links are first reduced to a shape struct, from which the label and tag boxes are then placed.
 */
#include "ui/route/NodeGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn::routegeo
{
float busWidth (float w) noexcept
{
    // With busLeft at 46 this leaves 10 px free on the right: w = 400 gives a width of 344 and a
    // right end of 390. Below w = 76 the floor of 20 takes over.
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
    // The top is half the 5 px height above busCentreY, so the two offsets have to change
    // together.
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
    // Caps are tested before the OUT zone, so a cap lying over the bus wins.
    for (int n = routeNodeFx3; n >= routeNodeA; --n)
        if (capBounds (centres[(size_t) n]).expanded (6.0f).contains (p))
            return n;

    // The bus with its "OUT" label chip at the left, as one zone.
    const juce::Rectangle<float> busZone { busLeft, h - 45.5f, busWidth (w), 23.0f };
    const juce::Rectangle<float> labelChip { 10.0f, h - 42.0f, 30.0f, 16.0f };
    // The union is the bounding box of both, so the 6 px gap between the chip (ending at x = 40)
    // and the bus (starting at 46) hits too.
    if (busZone.getUnion (labelChip).contains (p))
        return routeNodeOut;

    return -1;
}

bool isOnOutPort (const Centres& centres, int node, juce::Point<float> p) noexcept
{
    // This also keeps the index into centres in range.
    if (node < routeNodeA || node > routeNodeFx3)
        return false;
    const auto c = centres[(size_t) node];
    // The zone reaches 12 px up into the cap and 10 px below it, so it overlaps the cap area of
    // nodeAt and a point can satisfy both tests.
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
    // The walk back below reads x[count - 1], which needs at least one entry.
    if (count == 0)
        return landing;

    // Left to right, nodes at the same x in index order.
    std::stable_sort (order.begin(), order.begin() + count,
                      [&centres] (int a, int b) { return centres[(size_t) a].x < centres[(size_t) b].x; });

    // Landings stay 6 px inside both bus ends (52 is busLeft + 6). The 20 px floor in busWidth
    // keeps right at 60 or more, so the limits passed to jlimit never cross.
    const float right = busRight (w) - 6.0f;
    std::array<float, numRouteNodes - 1> x {};
    for (int k = 0; k < count; ++k)
    {
        x[(size_t) k] = juce::jlimit (52.0f, right, centres[(size_t) order[(size_t) k]].x);
        // Nodes at 100, 100 and 104 land at 100, 109 and 118. This may pass the right end, which
        // the second pass corrects.
        if (k > 0)
            x[(size_t) k] = std::max (x[(size_t) k], x[(size_t) k - 1] + 9.0f);
    }

    // Pushed off the right end: walk back so the last one stays on the bus.
    x[(size_t) count - 1] = std::min (x[(size_t) count - 1], right);
    // For w = 400, right is 384: centres 380, 383 and 390 first become 380, 389 and 398, then end
    // as 366, 375 and 384.
    for (int k = count - 2; k >= 0; --k)
        x[(size_t) k] = std::min (x[(size_t) k], x[(size_t) k + 1] - 9.0f);

    for (int k = 0; k < count; ++k)
        landing[(size_t) order[(size_t) k]] = x[(size_t) k];
    return landing;
}

juce::Point<float> clampCentre (juce::Point<float> c, float w, float h) noexcept
{
    // The inner max keeps the upper limit from falling below the lower one in a tiny view, as
    // jlimit requires. For h = 300 the centre stops at y = 236, so the cap ends at 250, above the
    // bus top at 263.5.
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
        // Each axis snaps on its own: 47.5 goes to 50, while 44 is 4 px from 40 and stays.
        const float grid = 10.0f * std::round (v / 10.0f);
        return std::abs (v - grid) <= 3.0f ? grid : v;
    };

    // A grid line just outside the bounds is not taken: the cap would leave the view.
    return clampCentre ({ toGrid (c.x), toGrid (c.y) }, w, h);
}

//==============================================================================
std::array<juce::Point<float>, 4> cableControls (juce::Point<float> s, juce::Point<float> e) noexcept
{
    // The absolute value makes a cable to a higher node still leave downwards: from y = 200 to y =
    // 100 the handles sit at 250 and 50, beyond both ends.
    const float dy = std::max (std::abs (e.y - s.y) / 2.0f, 30.0f);
    return { s, juce::Point<float> { s.x, s.y + dy }, juce::Point<float> { e.x, e.y - dy }, e };
}

juce::Path cablePath (juce::Point<float> start, juce::Point<float> end)
{
    const auto c = cableControls (start, end);
    juce::Path path;
    path.startNewSubPath (c[0]);
    path.cubicTo (c[1], c[2], c[3]);
    return path;
}

juce::Rectangle<float> cableBounds (juce::Point<float> start, juce::Point<float> end) noexcept
{
    const auto c = cableControls (start, end);
    // The control points share their x with the ends, so the ends alone bound the curve sideways.
    // Stroke thickness is not included.
    const float left = std::min (start.x, end.x), right = std::max (start.x, end.x);
    const float top = std::min ({ c[0].y, c[1].y, c[2].y, c[3].y });
    const float bottom = std::max ({ c[0].y, c[1].y, c[2].y, c[3].y });
    return { left, top, right - left, bottom - top };
}

namespace
{
float distanceToSegment (juce::Point<float> a, juce::Point<float> b, juce::Point<float> p) noexcept
{
    const auto ab = b - a;
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // Both ends coincide, and the division below would be by zero.
    if (lengthSquared <= 0.0f)
        return p.getDistanceFrom (a);
    // t is where p projects onto the segment, 0 at a and 1 at b; outside that range the nearer end
    // counts. For a = (0, 0), b = (10, 0) and p = (4, 3), t is 0.4 and the distance 3.
    const float t = ((p - a).x * ab.x + (p - a).y * ab.y) / lengthSquared;
    if (t <= 0.0f)
        return p.getDistanceFrom (a);
    if (t >= 1.0f)
        return p.getDistanceFrom (b);
    return p.getDistanceFrom (a + ab * t);
}

juce::Point<float> cubicAt (const std::array<juce::Point<float>, 4>& c, float t) noexcept
{
    const float u = 1.0f - t;
    return c[0] * (u * u * u) + c[1] * (3.0f * u * u * t) + c[2] * (3.0f * u * t * t) + c[3] * (t * t * t);
}
} // namespace

float distanceToCable (juce::Point<float> start, juce::Point<float> end, juce::Point<float> p) noexcept
{
    const auto c = cableControls (start, end);
    float best = std::numeric_limits<float>::max();
    auto previous = c[0];
    for (int k = 1; k <= 24; ++k)
    {
        // The last step has t = 1, so the pieces reach the cable's end.
        const auto next = cubicAt (c, (float) k / 24.0f);
        best = std::min (best, distanceToSegment (previous, next, p));
        previous = next;
    }
    return best;
}

juce::Point<float> cableEnd (const Centres& centres, float landingX, int dst, float w, float h) noexcept
{
    // Any other dst, negative ones included, is treated as OUT; landingX matters only there.
    if (dst >= 0 && dst < 5)
        return inPort (centres[(size_t) (dst + routeNodeFilter1)]);
    if (std::isnan (landingX))
        return outPoint (w, h);
    return { landingX, busCentreY (h) };
}

//==============================================================================
FmLinkShape fmLinkShape (const Centres& centres, int m, int c)
{
    // Indices are clamped before the size_t casts, so a negative one becomes 0 instead of a huge
    // index.
    m = juce::jlimit (0, 3, m);
    c = juce::jlimit (0, 3, c);
    const auto mod = capBounds (centres[(size_t) m]);
    const auto car = capBounds (centres[(size_t) c]);

    FmLinkShape link;
    link.mx = mod.getCentreX();
    const float y0 = mod.getBottom();
    const float shift = 7.0f + 3.0f * (float) m;
    const float cx = car.getCentreX();
    // The lane runs on the carrier's side that faces the modulator, and on the right for a node
    // feeding itself. Modulator 1 at x = 100 and a carrier at 300 (cap from 263) give a shift of
    // 10 and a lane at 253.
    link.lane = (m == c || link.mx > cx) ? car.getRight() + shift : car.getX() - shift;
    link.y1 = y0 + 12.0f + 5.0f * (float) m;
    // The run above the carrier is held at y = 2 or lower down, so it does not leave the view at
    // the top.
    const float y2 = std::max (car.getY() - 3.0f - (float) m, 2.0f);

    juce::Path corners;
    corners.startNewSubPath (link.mx, y0);
    corners.lineTo (link.mx, link.y1);
    corners.lineTo (link.lane, link.y1);
    corners.lineTo (link.lane, y2);
    corners.lineTo (cx, y2);
    corners.lineTo (cx, car.getY());
    link.path = corners.createPathWithRoundedCorners (4.0f);
    return link;
}

juce::Rectangle<float> fmLabelBounds (const FmLinkShape& link, float textWidth, bool inLoop) noexcept
{
    const float width = textWidth + 8.0f + (inLoop ? 14.0f : 0.0f);
    return { (link.mx + link.lane) / 2.0f - width / 2.0f, link.y1 - 5.5f, width, 11.0f };
}

float distanceToPath (const juce::Path& path, juce::Point<float> p)
{
    // A path without segments returns this maximum, so it is never near p.
    float best = std::numeric_limits<float>::max();
    for (juce::PathFlatteningIterator it (path); it.next();)
        best = std::min (best, distanceToSegment ({ it.x1, it.y1 }, { it.x2, it.y2 }, p));
    return best;
}

//==============================================================================
juce::Path SideLinkShape::path() const
{
    juce::Path p;
    p.startNewSubPath (start);
    p.quadraticTo (control, end);
    return p;
}

juce::Rectangle<float> SideLinkShape::bounds() const noexcept
{
    // A quadratic curve stays within the triangle of these points, so the box encloses it with
    // room to spare. The temporary array lives until the call returns.
    return juce::Rectangle<float>::findAreaContainingPoints (std::array { start, control, end }.data(), 3);
}

SideLinkShape sideLinkShape (const Centres& centres, int target, int source, int kind) noexcept
{
    target = juce::jlimit (0, 3, target);
    source = juce::jlimit (0, 3, source);
    const auto s = capBounds (centres[(size_t) source]);
    const auto t = capBounds (centres[(size_t) target]);

    SideLinkShape link;
    // The link joins the facing lower corners, 6 px in. With target and source equal it runs from
    // the right corner to the left one, looping under the cap.
    if (t.getCentreX() >= s.getCentreX())
    {
        link.start = { s.getRight() - 6.0f, s.getBottom() };
        link.end = { t.getX() + 6.0f, t.getBottom() };
    }
    else
    {
        link.start = { s.getX() + 6.0f, s.getBottom() };
        link.end = { t.getRight() - 6.0f, t.getBottom() };
    }
    // Kind and target deepen the loop so that links between the same caps separate: kind 1 on
    // target 2 puts the control 88 px below the lower cap bottom.
    link.control = { (link.start.x + link.end.x) / 2.0f,
                     std::max (link.start.y, link.end.y) + 66.0f + 14.0f * (float) kind + 4.0f * (float) target };
    // The point at t = 0.5 is (start + 2 * control + end) / 4. With both ends at y = 100 and the
    // control at 166 it lies at 133.
    link.mid = { link.control.x, (link.start.y + link.end.y) / 4.0f + link.control.y / 2.0f };
    return link;
}

juce::Rectangle<float> sideLinkTagBounds (const SideLinkShape& link, float textWidth) noexcept
{
    const float width = textWidth + 6.0f;
    return { link.mid.x - width / 2.0f, link.mid.y - 4.5f, width, 9.0f };
}
} // namespace varn::routegeo
