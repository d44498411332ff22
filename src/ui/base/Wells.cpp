/*
 * Draws wells, caps, LEDs, icon buttons and lines straight into the graphics context it is given,
 * in layers from back to front, so the order of the calls inside a painter is part of the result.
 * Marks outside the area (lips, shadows, glows) come first, then the face, then inner shadow,
 * outlines and highlights, then text or icons. The larger painters share the small helpers at the
 * top, and some build on each other: the arrow button on the key cap, the LED button on the LED.
 * Colour, gradient and font set here stay set in the context on return, while clip changes are
 * undone by a saved state or end with a local context.
 */
#include "ui/base/Wells.h"

#include "ui/base/Fonts.h"
#include "ui/base/TextPaint.h"

#include <cmath>

namespace varn
{
namespace
{
// Written as a negated test so that a NaN width or height counts as empty too; `w <= 0 || h <= 0`
// would let NaN through.
bool isEmptyArea (juce::Rectangle<float> r) noexcept { return ! (r.getWidth() > 0.0f && r.getHeight() > 0.0f); }

// The chamfer for an outline drawn 1 px inside another one. It stops at 0, so a very small outer
// chamfer can't turn negative.
float innerChamfer (float c) noexcept { return std::max (0.0f, c - chamferInsetFactor); }

// Callers lean on the size test: they pass lengths such as `w - cut` or `to - from` unchecked, and
// a zero or negative result simply draws no line. The colour stays set in the context afterwards,
// so a caller that needs another colour sets it after this call.
void fillArea (juce::Graphics& g, juce::Colour colour, float x, float y, float w, float h)
{
    if (w <= 0.0f || h <= 0.0f)
        return;
    g.setColour (colour);
    g.fillRect (x, y, w, h);
}

// The stroke lies inside r, so a 1 px outline takes the outermost pixel of the area and doesn't
// widen it.
void outline (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, float thickness = 1.0f)
{
    if (isEmptyArea (r))
        return;
    g.setColour (colour);
    g.drawRect (r, thickness);
}

// The warm lines below and right of a recessed area.
void paintRecessLips (juce::Graphics& g, juce::Rectangle<float> r, float cut, int belowAlpha, int rightAlpha)
{
    // Both lips lie outside r, in the pixel row below it and the column to its right, so the
    // caller has to leave that pixel free. The cut shortens each at its lower right end: with a
    // width of 100 and a cut of 8 the lower lip is 92 px long and stops where the corner is cut
    // away.
    fillArea (g, withAlphaByte (warm, belowAlpha), r.getX(), r.getBottom(), r.getWidth() - cut, 1.0f);
    fillArea (g, withAlphaByte (warm, rightAlpha), r.getRight(), r.getY(), 1.0f, r.getHeight() - cut);
}

// The outline of a recessed square area and, when it is large enough, its inner edge.
void paintRecessOutline (juce::Graphics& g, juce::Rectangle<float> r)
{
    outline (g, r, withAlphaByte (black, 153));
    // The inner edge needs more than 4 px in both directions; an area of 4 by 20 gets the outer
    // outline alone.
    if (r.getWidth() > 4.0f && r.getHeight() > 4.0f)
        outline (g, insetRect (r, 1.0f), wellInnerEdge);
}

// The shadow is computed for the whole rectangle, so the path clip is what keeps it out of the cut
// corners. The saved state puts the caller's clip back when the function returns.
void paintInnerShadowClipped (juce::Graphics& g, const juce::Path& clip, juce::Rectangle<float> r, float offset,
                              float size, float alpha)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);
    paintInnerShadow (g, r, offset, size, alpha);
}

// The face of the power and close buttons: a chamfered cap with a bevel but no shadow.
void paintIconCap (juce::Graphics& g, juce::Rectangle<float> r, float b)
{
    fillChamferedGradient (g, r, b, { { 0.0f, capHi }, { 1.0f, capLo } });
    strokeChamferedRect (g, r, b, black, 1.0f);
    strokeChamferedBevel (g, insetRect (r, 1.0f), innerChamfer (b), withAlphaByte (warm, 33), withAlphaByte (warm, 15),
                          withAlphaByte (black, 102), juce::Colours::transparentBlack);
}

// Scales first and moves second, so x and y are target pixels and not icon units. They place the
// corner of the icon's 12-unit box, not of its visible strokes; callers therefore subtract half
// the scaled box from the centre of the button.
juce::Path placedIcon (const char* text, float scale, float x, float y)
{
    auto path = svgIconPath (text);
    path.applyTransform (juce::AffineTransform::scale (scale).translated (x, y));
    return path;
}

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// Fills with whatever colour or gradient the caller has set. A radius of zero or less draws
// nothing.
void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    if (radius > 0.0f)
        g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

// Shared by the chamfered and the square form of paintChamferedWell, so both keep the same face.
const GradientStop wellStops[] { { 0.0f, wellTop }, { 0.3f, well }, { 1.0f, wellBot } };
} // namespace

// Has two separate routes, one for the cut shape and one for the square shape, with matching
// colours and shadow values; a change of look usually has to be made in both. The top left corner
// is cut in the first route whatever bothCorners says; the flag decides about the lower right one.
void paintChamferedWell (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, bool bothCorners)
{
    if (isEmptyArea (r))
        return;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (chamfer > 0.0f && w > 4.0f && h > 4.0f)
    {
        const float e = chamferFor (r, chamfer);
        // Lines that end at the lower right corner are shortened by cut, those that start at the
        // top left by e. For a well 100 px wide with e = 8, the top lines are 92 px long, and the
        // line below is 92 px with both corners cut but 100 px with one.
        const float cut = bothCorners ? e : 0.0f;
        const auto path = chamferedRectPath (r, e, bothCorners);

        // These four lines surround the well from outside, dark above and left, warm below and
        // right, so the well needs a free pixel on each side.
        fillArea (g, withAlphaByte (black, 76), x + e, y - 1.0f, w - e, 1.0f);
        fillArea (g, withAlphaByte (warm, 33), x, y + h, w - cut, 1.0f);
        fillArea (g, withAlphaByte (black, 51), x - 1.0f, y + e, 1.0f, h - e);
        fillArea (g, withAlphaByte (warm, 10), x + w, y, 1.0f, h - cut);

        fillChamferedGradient (g, r, e, wellStops, bothCorners);
        paintInnerShadowClipped (g, path, r, 2.0f, 6.0f, 0.75f);
        strokeChamferedRect (g, r, e, withAlphaByte (black, 153), 1.0f, bothCorners);
        strokeChamferedRect (g, insetRect (r, 1.0f), innerChamfer (e), wellInnerEdge, 1.0f, bothCorners);

        // Drawn after the outline because it covers the same top pixel row; painted earlier, the
        // dark stroke would hide it.
        fillArea (g, litEdge.brighter (0.25f), x + e, y, w - e, 1.0f);
        // The second row from the bottom, just inside the outline, and one pixel in from the left.
        fillArea (g, withAlphaByte (warm, 9), x + 1.0f, y + h - 2.0f, std::max (0.0f, w - 2.0f - cut), 1.0f);
        if (bothCorners)
            strokeChamferDiagonal (g, r, e, 1.2f, plateDiagonal);
        return;
    }

    // Square form: the shape is the rectangle itself, so the inner shadow needs no path clip here.
    fillArea (g, withAlphaByte (black, 76), x, y - 1.0f, w, 1.0f);
    fillArea (g, withAlphaByte (warm, 33), x, y + h, w, 1.0f);
    fillArea (g, withAlphaByte (black, 51), x - 1.0f, y, 1.0f, h);
    fillArea (g, withAlphaByte (warm, 10), x + w, y, 1.0f, h);
    fillVerticalGradient (g, r, wellStops);
    paintInnerShadow (g, r, 2.0f, 6.0f, 0.75f);
    paintRecessOutline (g, r);
    fillArea (g, withAlphaByte (warm, 9), x + 1.0f, y + h - 2.0f, w - 2.0f, 1.0f);
}

void paintWell (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
{
    if (isEmptyArea (r))
        return;
    paintRecessLips (g, r, 0.0f, 19, 8);
    // Equal colours need no gradient; a plain fill gives the same face.
    if (top == bottom)
    {
        g.setColour (top);
        g.fillRect (r);
    }
    else
        fillVerticalGradient (g, r, { { 0.0f, top }, { 1.0f, bottom } });
    paintInnerShadow (g, r, 2.0f, 5.0f, 0.7f);
    paintRecessOutline (g, r);
}

// Both corners are cut here, and there is no square fallback for small areas: at 4 px or less only
// the inner edge is dropped. The square form is used for a chamfer of zero or less, through
// paintWell, which does its own empty test.
void paintChamferedWellFill (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, juce::Colour top,
                             juce::Colour bottom)
{
    if (chamfer <= 0.0f)
    {
        paintWell (g, r, top, bottom);
        return;
    }
    if (isEmptyArea (r))
        return;

    // The lips are shortened by the chamfer exactly as passed; if it reaches the width or height,
    // fillArea leaves that line out.
    paintRecessLips (g, r, chamfer, 19, 8);
    fillChamferedGradient (g, r, chamfer, { { 0.0f, top }, { 1.0f, bottom } });
    paintInnerShadowClipped (g, chamferedRectPath (r, chamfer, true), r, 2.0f, 5.0f, 0.7f);
    strokeChamferedRect (g, r, chamfer, withAlphaByte (black, 153), 1.0f);
    if (r.getWidth() > 4.0f && r.getHeight() > 4.0f)
        strokeChamferedRect (g, insetRect (r, 1.0f), innerChamfer (chamfer), wellInnerEdge, 1.0f);
}

void paintBed (juce::Graphics& g, juce::Rectangle<float> r, BedTint tint)
{
    if (isEmptyArea (r))
        return;
    paintRecessLips (g, r, 0.0f, 19, 8);

    auto top = bedTop, mid = bedMid, edge = bedEdge;
    if (tint.on)
    {
        // The blend mixes alpha as well as colour, so a translucent tint would make the bed
        // see-through; setting alpha to 0xff keeps it opaque.
        const auto toward = [&] (juce::Colour c) { return c.interpolatedWith (tint.colour, 0.1f).withAlpha (juce::uint8 { 0xff }); };
        top = toward (top);
        mid = toward (mid);
        edge = toward (edge);
    }

    // The gradient starts at the middle, 60 % of the way down, and its radius is the distance to
    // the top left corner. For a bed of 100 by 50 at the origin the centre is (50, 30) and the
    // radius about 58.3 px. The top corners reach the edge colour exactly, while the lower ones,
    // 53.9 px away, stop at about 92 % of the way.
    juce::ColourGradient radial (top, r.getX() + 0.5f * r.getWidth(), r.getY() + 0.6f * r.getHeight(), edge, r.getX(),
                                 r.getY(), true);
    radial.addColour (0.68, mid);
    g.setGradientFill (radial);
    g.fillRect (r);

    paintInnerShadow (g, r, 2.0f, 5.0f, 0.6f);
    paintRecessOutline (g, r);
}

void paintGlass (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (isEmptyArea (r))
        return;
    paintRecessLips (g, r, 0.0f, 33, 10);
    // The last two stops are equal, so the shading ends at 66 % of the height and the rest is
    // flat.
    fillVerticalGradient (g, r, { { 0.0f, glassTop }, { 0.66f, glass }, { 1.0f, glass } });
    paintInnerShadow (g, r, 3.0f, 8.0f, 0.9f);
    // Full black and without the lighter inner edge that the wells and the bed get from
    // paintRecessOutline.
    outline (g, r, black);
}

// A faint white gradient from the top left corner, painted only where it can be seen. It works out
// how far the fade reaches and fills that part instead of the whole area.
void paintCornerSheen (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float b = 0.12f * r.getWidth(), d = 0.35f * r.getHeight();
    // Also protects the divisions by b and d below.
    if (b <= 0.0f || d <= 0.0f)
        return;
    // The fade runs from the corner to the point (b, d) and is fully transparent beyond the line
    // b*x + d*y = q, which meets the top edge at q / b and the left edge at q / d. For 200 by 100:
    // b = 24, d = 35, q = 1801, so with the 2 px margin about 77 by 53.5 px are filled.
    const float q = b * b + d * d;
    const juce::Rectangle<float> area (r.getX(), r.getY(), std::min (q / b + 2.0f, r.getWidth()),
                                       std::min (q / d + 2.0f, r.getHeight()));
    // Rounded outward, so the whole-pixel clip doesn't trim the fractional area.
    const auto clip = area.getSmallestIntegerContainer();
    if (! g.clipRegionIntersects (clip))
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip);
    g.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::white, 9), r.getX(), r.getY(),
                                             withAlphaByte (juce::Colours::white, 0), r.getX() + b, r.getY() + d, false));
    g.fillRect (area);
}

// Raised and pressed caps are drawn by separate routes. Hover brightens the top of the raised face
// and has no effect on a pressed cap.
void paintKeyCap (juce::Graphics& g, juce::Rectangle<float> r, bool down, bool hover)
{
    if (isEmptyArea (r))
        return;
    const float d = chamferSize (r, 7.0f);
    const auto inner = insetRect (r, 1.0f);
    const float innerD = innerChamfer (d);

    if (! down)
    {
        paintCapShadow (g, r, d);
        fillChamferedGradient (g, r, d, { { 0.0f, hover ? capHi.brighter (0.08f) : capHi }, { 0.55f, capMid }, { 1.0f, capLo } });
        strokeChamferedRect (g, r, d, black, 1.0f);
        paintCapBevel (g, inner, innerD);
        return;
    }

    // A pressed cap casts no shadow. It gets a warm line below and a shadow inside, as a recessed
    // well does, with the line ending before the cut corner.
    fillArea (g, withAlphaByte (warm, 19), r.getX(), r.getBottom(), r.getWidth() - d, 1.0f);
    fillChamferedGradient (g, r, d, { { 0.0f, juce::Colour (0xff1d1b19) }, { 1.0f, juce::Colour (0xff242120) } });
    strokeChamferedRect (g, r, d, black, 1.0f);
    paintInnerShadowClipped (g, chamferedRectPath (inner, innerD, true), inner, 2.0f, 4.0f, 0.75f);
    strokeChamferedRect (g, inner, innerD, withAlphaByte (black, 102), 1.0f);
}

void paintSmallCap (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (isEmptyArea (r))
        return;
    paintShadowBelow (g, r, 1.0f, 2.0f, 0.6f);
    fillVerticalGradient (g, r, { { 0.0f, capHi }, { 1.0f, capLo } });
    drawEdgeLines (g, r, withAlphaByte (warm, 33), withAlphaByte (warm, 15), withAlphaByte (black, 102),
                   juce::Colours::transparentBlack);
}

// The band lies below r, not in it, so the caller has to keep bandHeight free under the slab; a
// height of 0 draws no band. It comes after the shadow, which it partly covers.
void paintDarkSlab (juce::Graphics& g, juce::Rectangle<float> r, float bandHeight)
{
    if (isEmptyArea (r))
        return;
    paintShadowBelow (g, r.translated (0.0f, 2.0f), 2.0f, 9.0f, 0.42f);
    fillArea (g, withAlphaByte (black, 204), r.getX(), r.getBottom(), r.getWidth(), bandHeight);
    fillVerticalGradient (g, r, { { 0.0f, juce::Colour (0xff3b3632) }, { 0.32f, juce::Colour (0xff322e2a) },
                                  { 1.0f, juce::Colour (0xff282420) } });
    outline (g, r, black);
    drawEdgeLines (g, insetRect (r, 1.0f), withAlphaByte (warm, 43), withAlphaByte (warm, 20), withAlphaByte (black, 89),
                   withAlphaByte (black, 128));
}

void paintAccentChip (juce::Graphics& g, juce::Rectangle<float> r, bool pressed, bool hover, bool glow)
{
    if (isEmptyArea (r))
        return;
    const float d = chamferSize (r, 7.0f);
    // The glow has to come before the face, which then covers its middle.
    if (glow)
        paintChamferedGlow (g, r, d, 14.0f, 0.42f, accent);
    // Pressed wins over hover when both are set.
    g.setColour (pressed ? accent.darker (0.15f) : (hover ? accent.brighter (0.1f) : accent));
    g.fillPath (chamferedRectPath (r, d, true));
    fillArea (g, withAlphaByte (juce::Colours::white, 82), r.getX() + d, r.getY(), r.getWidth() - d, 1.0f);
    fillArea (g, withAlphaByte (black, 64), r.getX(), r.getBottom() - 1.0f, r.getWidth() - d, 1.0f);
}

void paintFaderCap (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour indexColour)
{
    if (isEmptyArea (r))
        return;
    paintShadowBelow (g, r, 1.0f, 3.0f, 0.75f);
    fillVerticalGradient (g, r, { { 0.0f, juce::Colour (0xff635d57) }, { 0.45f, juce::Colour (0xff3a3632) },
                                  { 1.0f, juce::Colour (0xff2a2724) } });
    outline (g, r, black);
    drawEdgeLines (g, insetRect (r, 1.0f), withAlphaByte (juce::Colours::white, 61), withAlphaByte (juce::Colours::white, 20),
                   withAlphaByte (black, 102), juce::Colours::transparentBlack);

    // Rounded down to a whole coordinate so that the 1 px index line isn't spread over two columns
    // at scale 1. A cap at x = 10 with width 11 has its middle at 15.5, so the line covers 15 to
    // 16 and its halo 14 to 17.
    const float cx = std::floor (r.getX() + 0.5f * r.getWidth());
    // The line starts 3 px below the top and is at most 8 px long: a height of 20 gives 8, a
    // height of 12 gives 6. A height of 5 gives -1, and neither line nor halo is drawn.
    const float length = std::min (r.getHeight() - 6.0f, 8.0f);
    fillArea (g, withAlphaByte (indexColour, 89), cx - 1.0f, r.getY() + 2.5f, 3.0f, std::max (0.0f, length + 1.0f));
    fillArea (g, indexColour, cx, r.getY() + 3.0f, 1.0f, length);
}

void paintFaderThumb (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour barColour, bool active)
{
    if (isEmptyArea (r))
        return;
    paintShadowBelow (g, r, 2.0f, 4.0f, 0.8f);
    fillVerticalGradient (g, r, { { 0.0f, juce::Colour (0xff6e675f) }, { 0.4f, juce::Colour (0xff48433e) },
                                  { 1.0f, juce::Colour (0xff2c2926) } });
    outline (g, r, black);
    drawEdgeLines (g, insetRect (r, 1.0f), withAlphaByte (juce::Colours::white, 82), withAlphaByte (juce::Colours::white, 26),
                   withAlphaByte (black, 102), withAlphaByte (black, 115));

    // Centres the 1.5 px bar on a whole coordinate. With y = 0 and a height of 21 the middle 10.5
    // rounds to 11, and the bar runs from 10.25 to 11.75.
    const float m = std::round (r.getY() + 0.5f * r.getHeight()) - 0.75f;
    // The bar is 10 px wide whatever the width of the thumb, and the halo 12 px, so a narrower
    // thumb would have them stick out at the sides.
    const float o = r.getX() + 0.5f * r.getWidth() - 5.0f;
    if (active)
    {
        fillArea (g, withAlphaByte (barColour, 89), o - 1.0f, m - 1.0f, 12.0f, 3.5f);
        fillArea (g, barColour, o, m, 10.0f, 1.5f);
    }
    else
        fillArea (g, dimText, o, m, 10.0f, 1.5f);
}

// Lit wins over hover. The colour argument counts only for a lit tab; otherwise the text takes one
// of two fixed greys chosen by hover.
void paintTextTab (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit,
                   const juce::Font& font, bool hover, juce::Colour colour)
{
    if (isEmptyArea (r))
        return;
    if (lit)
        paintSmallCap (g, r);
    else if (hover)
        fillArea (g, withAlphaByte (warm, 13), r.getX(), r.getY(), r.getWidth(), r.getHeight());

    g.setFont (fontForText (font, text));
    if (lit)
    {
        const auto c = legibleOnPalette (colour);
        // Two weak copies half a pixel to each side give the lit text a soft edge. They go under
        // the full-strength text, which is drawn last.
        g.setColour (withAlphaByte (c, 76));
        g.drawText (text, r.translated (-0.5f, 0.0f), juce::Justification::centred, false);
        g.drawText (text, r.translated (0.5f, 0.0f), juce::Justification::centred, false);
        g.setColour (c);
    }
    else
        g.setColour (hover ? softText : dimText);
    g.drawText (text, r, juce::Justification::centred, false);
}

// Builds the LED from discs, back to front: halo or warm lip, black ring, then the lens. A lit LED
// paints 7 px beyond its lens on every side, so the surroundings must allow for that.
void paintLed (juce::Graphics& g, juce::Point<float> centre, float diameter, bool on, float ringWidth)
{
    if (! (diameter > 0.0f))
        return;
    const float c = 0.5f * diameter;

    if (! on)
    {
        g.setColour (withAlphaByte (warm, 19));
        // Shifted 1 px down, so after the black ring has covered the rest only a thin crescent
        // shows below.
        fillDisc (g, centre.translated (0.0f, 1.0f), c + ringWidth);
    }
    else
    {
        // The gradient ends at the radius of the disc, so the halo fades to nothing without a
        // visible rim. For a diameter of 7, m is 10.5 and the 0.45 stop lies 4.7 px out, just
        // outside a ring that ends at 4.5.
        const float m = c + 7.0f;
        juce::ColourGradient halo (withAlphaByte (accent, 115), centre, withAlphaByte (accent, 0),
                                   centre.translated (m, 0.0f), true);
        halo.addColour (0.45, withAlphaByte (accent, 46));
        g.setGradientFill (halo);
        fillDisc (g, centre, m);
    }

    g.setColour (black);
    fillDisc (g, centre, c + ringWidth);

    // The highlight sits up and left of the centre. For a diameter of 10 it is at (-1.5, -2) from
    // the centre and the gradient is 9.5 px long; the farthest point of the lens is 7.5 px away,
    // so the last colour is approached but not reached.
    const juce::Point<float> spot (centre.x - c + 0.35f * diameter, centre.y - c + 0.3f * diameter);
    const auto rim = spot.translated (0.95f * diameter, 0.0f);
    juce::ColourGradient face = on ? juce::ColourGradient (juce::Colour (0xffffd9c4), spot, accent, rim, true)
                                   : juce::ColourGradient (juce::Colour (0xff5a3020), spot, juce::Colour (0xff1f0f08), rim, true);
    if (on)
    {
        face.addColour (0.4, juce::Colour (0xffff6a2a));
        face.addColour (0.7, accent);
    }
    else
        face.addColour (0.6, ledDark);
    g.setGradientFill (face);
    fillDisc (g, centre, c);
}

void paintLedButton (juce::Graphics& g, juce::Rectangle<float> r, bool down, bool lit)
{
    if (isEmptyArea (r))
        return;
    const float c = chamferSize (r, 7.0f);
    const auto inner = insetRect (r, 1.0f);

    if (down)
    {
        fillArea (g, withAlphaByte (warm, 19), r.getX(), r.getBottom(), r.getWidth() - c, 1.0f);
        fillChamferedGradient (g, r, c, { { 0.0f, juce::Colour (0xff22201d) }, { 1.0f, juce::Colour (0xff2a2724) } });
        strokeChamferedRect (g, r, c, black, 1.0f);
        paintInnerShadowClipped (g, chamferedRectPath (r, c, true), inner, 2.0f, 4.0f, 0.75f);
    }
    else
    {
        paintCapShadow (g, r, c);
        fillChamferedGradient (g, r, c, { { 0.0f, capHi }, { 1.0f, capLo } });
        strokeChamferedRect (g, r, c, black, 1.0f);
        paintCapBevel (g, inner, innerChamfer (c));
    }
    // Drawn last, on top of the cap. Its halo has a radius of 10.5 px, so on a button under 21 px
    // it reaches past the edge.
    paintLed (g, r.getCentre(), 7.0f, down && lit, 1.0f);
}

void paintPowerButton (juce::Graphics& g, juce::Rectangle<float> r, bool on)
{
    if (isEmptyArea (r))
        return;
    const float b = chamferSize (r, 7.0f);
    if (on)
        paintChamferedGlow (g, r, b, 6.0f, 0.4f, accent);
    paintIconCap (g, r, b);

    // The 12-unit box becomes 11 px, and 5.5 is half of that. The stroke of 1.375 px below is 1.5
    // units at the same scale; change the three together.
    const auto icon = placedIcon (icons::power, 11.0f / 12.0f, r.getX() + 0.5f * r.getWidth() - 5.5f,
                                  r.getY() + 0.5f * r.getHeight() - 5.5f);
    g.setColour (on ? accent : mutedText);
    g.strokePath (icon, roundStroke (1.375f));
}

// The two flags act separately: pressed sinks the cap and moves the icon down 1 px, hot changes
// only how the icon is drawn.
void paintCloseButton (juce::Graphics& g, juce::Rectangle<float> r, bool hot, bool pressed)
{
    if (isEmptyArea (r))
        return;
    if (pressed)
        paintKeyCap (g, r, true, false);
    else
        paintIconCap (g, r, chamferSize (r, 7.0f));

    const auto icon = placedIcon (icons::close, 10.0f / 12.0f, r.getX() + 0.5f * r.getWidth() - 5.0f,
                                  r.getY() + 0.5f * r.getHeight() - 5.0f + (pressed ? 1.0f : 0.0f));
    if (hot)
    {
        g.setColour (accent);
        g.strokePath (icon, roundStroke (1.5f));
    }
    else
        strokePathEmbossed (g, icon, 1.5f, offCaption);
}

void paintArrowButton (juce::Graphics& g, juce::Rectangle<float> r, bool right, bool pressed)
{
    if (isEmptyArea (r))
        return;
    paintKeyCap (g, r, pressed, false);
    const auto icon = placedIcon (right ? icons::arrowRight : icons::arrowLeft, 1.0f, r.getX() + 0.5f * r.getWidth() - 6.0f,
                                  r.getY() + 0.5f * r.getHeight() - 6.0f + (pressed ? 1.0f : 0.0f));
    strokePathEmbossed (g, icon, 1.6f, offCaption);
}

// The off form returns before size is looked at, so it is drawn even for a size of 0.
void paintLitDot (juce::Graphics& g, juce::Point<float> centre, bool on, float size, juce::Colour colour)
{
    if (! on)
    {
        g.setColour (glass);
        g.fillRect (juce::Rectangle<float> (7.0f, 7.0f).withCentre (centre));
        g.setColour (colour);
        // The stroke lies inside its 7.6 px square and reaches 0.3 px past the fill on each side,
        // leaving a 4.4 px square of glass visible.
        g.drawRect (juce::Rectangle<float> (7.6f, 7.6f).withCentre (centre), 1.6f);
        return;
    }
    if (! (size > 0.0f))
        return;

    // Five rings, 1 px apart and fading outward, stand in for a glow. A size of 6 gives radii 4 to
    // 8; at 1.2 px wide the rings overlap slightly and leave no gaps. The loop count has to match
    // the length of ringAlphas.
    const float e = 0.5f * size + 1.0f;
    constexpr int ringAlphas[] { 153, 97, 51, 23, 9 };
    for (int i = 0; i < 5; ++i)
    {
        const float radius = e + static_cast<float> (i);
        g.setColour (withAlphaByte (colour, ringAlphas[i]));
        g.drawEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, 1.2f);
    }
    const auto square = juce::Rectangle<float> (size, size).withCentre (centre);
    g.setColour (colour);
    g.fillRect (square);
    // A 1.2 px outline centred 0.6 px inside the square, so it lies wholly within it.
    g.setColour (juce::Colour (0xffffd2bd));
    g.drawRect (square, 1.2f);
}

// Two triangles pointing away from each other, with gap between their bases. With the centre at y
// = 20, a height of 4 and a gap of 2 they cover 15 to 19 and 21 to 25.
void paintStepperArrows (juce::Graphics& g, juce::Point<float> centre, float width, float height, float gap,
                         juce::Colour colour)
{
    const float px = centre.x, py = centre.y, halfW = 0.5f * width, halfGap = 0.5f * gap;
    juce::Path p;
    p.addTriangle (px, py - halfGap - height, px + halfW, py - halfGap, px - halfW, py - halfGap);
    p.addTriangle (px, py + halfGap + height, px + halfW, py + halfGap, px - halfW, py + halfGap);
    g.setColour (colour);
    g.fillPath (p);
}

// Two pixels thick: the dark line lies at the given position and the warm one directly below it,
// or to its right when vertical.
void drawEtchedLine (juce::Graphics& g, float x, float y, float length, bool horizontal)
{
    if (! (length > 0.0f))
        return;
    if (horizontal)
    {
        fillArea (g, withAlphaByte (black, 153), x, y, length, 1.0f);
        fillArea (g, withAlphaByte (warm, 19), x, y + 1.0f, length, 1.0f);
    }
    else
    {
        fillArea (g, withAlphaByte (black, 153), x, y, 1.0f, length);
        fillArea (g, withAlphaByte (warm, 19), x + 1.0f, y, 1.0f, length);
    }
}

void drawWarmLine (juce::Graphics& g, float position, float from, float to, bool vertical, float opacity)
{
    // Only the position across the line is rounded; the ends stay fractional. If to isn't greater
    // than from, fillArea draws nothing.
    const float p = std::round (position);
    const auto colour = atOpacity (warm, opacity);
    if (vertical)
        fillArea (g, colour, p, from, 1.0f, to - from);
    else
        fillArea (g, colour, from, p, to - from, 1.0f);
}

// The dark copy 1 px higher must be stroked first, so that only its upper rim shows past the
// coloured path.
void strokePathEmbossed (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour)
{
    const auto stroke = roundStroke (thickness);
    g.setColour (withAlphaByte (black, 153));
    g.strokePath (path, stroke, juce::AffineTransform::translation (0.0f, -1.0f));
    g.setColour (colour);
    g.strokePath (path, stroke);
}

void fillPathEmbossed (juce::Graphics& g, const juce::Path& path, juce::Colour colour)
{
    g.setColour (withAlphaByte (black, 153));
    g.fillPath (path, juce::AffineTransform::translation (0.0f, -1.0f));
    g.setColour (colour);
    g.fillPath (path);
}

void strokePathWithHalo (juce::Graphics& g, const juce::Path& path, float opacity, float thickness,
                         juce::Colour colour)
{
    if (path.isEmpty() || g.getClipBounds().isEmpty())
        return;
    g.setColour (atOpacity (colour, 0.14f * opacity));
    // The wide halo has butt ends, so it stops at the ends of the path while the line on top is
    // rounded.
    g.strokePath (path, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (atOpacity (colour, opacity));
    g.strokePath (path, roundStroke (thickness));
}

void fillPathFade (juce::Graphics& g, const juce::Path& path, float y1, float y2, float opacity1, float opacity2,
                   juce::Colour colour)
{
    // Both gradient points have x = 0, so the fade depends on height alone. Above and below the
    // two y values the end opacities carry on unchanged.
    g.setGradientFill (juce::ColourGradient (atOpacity (colour, opacity1), 0.0f, y1, atOpacity (colour, opacity2), 0.0f, y2,
                                             false));
    g.fillPath (path);
}

// Three rows of two squares, 7 px wide and 11.8 px high in total, measured from the top left at
// origin.
void paintGripDots (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour)
{
    g.setColour (colour);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillRect (origin.x + 4.4f * static_cast<float> (j), origin.y + 4.6f * static_cast<float> (i), 2.6f, 2.6f);
}

juce::ScaledImage makeSourceDragImage (const juce::String& text, juce::Colour colour)
{
    // Twice the logical size in both directions, to match the scale transform and the factor given
    // to ScaledImage; the three must change together. The image starts out cleared, so whatever
    // isn't painted stays transparent.
    juce::Image image (juce::Image::ARGB, 184, 48, true, juce::NativeImageType());
    {
        // The inner block ends the drawing context before the image is handed on, so all drawing
        // is finished by then.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));

        const juce::Rectangle<float> chip (0.0f, 0.0f, 92.0f, 24.0f);
        fillVerticalGradient (g, chip, { { 0.0f, capHi }, { 1.0f, capLo } });
        outline (g, chip, withAlphaByte (colour, 204));
        g.setColour (colour);
        g.fillRect (5.0f, 5.0f, 3.0f, 14.0f);
        paintGripDots (g, { 12.0f, 6.0f }, juce::Colour (0xff6a625a));

        // A long name is cut at its box, never shortened with an ellipsis.
        const juce::Rectangle<float> box (25.0f, 0.0f, 64.0f, 24.0f);
        // Limits the text to x 25 to 89, clear of the grip dots, which end at 19. The clip begins
        // one pixel higher to include the dark copy that is shifted up, and it isn't restored
        // because the context ends with the block.
        g.reduceClipRegion (box.getSmallestIntegerContainer().withY (-1).withHeight (25));
        g.setFont (fontForText (cachedFont (fontKind::barlow, 9.0f, true, 0.1f), text));
        g.setColour (withAlphaByte (black, 217));
        g.drawText (text, box.translated (0.0f, -1.0f), juce::Justification::centredLeft, false);
        g.setColour (ink);
        g.drawText (text, box, juce::Justification::centredLeft, false);
    }
    return juce::ScaledImage (image, 2.0);
}
} // namespace varn
