/*
 * Draws chamfered plates and their trimmings with free functions that hold no state. chamferFor,
 * chamferSize and boundedChamfer turn a request into a cut length, chamferedRectPath turns that
 * into an outline, and the fill, stroke, shadow and glow helpers work on that outline or on plain
 * bands. paintPlate, paintPanelPlate and paintRaisedPlate layer these helpers back to front, so
 * the order of their calls decides what stays visible. Painters often leave their last colour or
 * gradient set on the graphics context, so a caller sets its own before drawing on.
 */
#include "ui/base/Plates.h"

#include <cmath>

namespace varn
{
namespace
{
// Written as a negated "greater than" so that a NaN size also counts as empty.
bool isEmptyArea (juce::Rectangle<float> r) noexcept { return ! (r.getWidth() > 0.0f && r.getHeight() > 0.0f); }

// Whole pixels for the integer clip in paintInnerShadow; position and size are rounded separately.
juce::Rectangle<int> roundedArea (juce::Rectangle<float> r) noexcept
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
             juce::roundToInt (r.getHeight()) };
}

// The stops must not be empty, because front() and back() need an element; both public span fills
// check this first. The first and last stops sit at the top and bottom whatever their position
// says, and a single stop gives a flat colour.
juce::ColourGradient verticalGradientOf (juce::Rectangle<float> r, std::span<const GradientStop> stops)
{
    juce::ColourGradient gradient (stops.front().colour, 0.0f, r.getY(), stops.back().colour, 0.0f, r.getBottom(), false);
    // Comparing i + 1 with the size, rather than i with size - 1, avoids unsigned wrap-around for
    // short lists.
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        if (stops[i].position > 0.0f && stops[i].position < 1.0f)
            gradient.addColour (stops[i].position, stops[i].colour);
    return gradient;
}

// A linear fade of black from an opacity to nothing between two points.
void fillBlackFade (juce::Graphics& g, juce::Rectangle<float> area, float opacity, juce::Point<float> from,
                    juce::Point<float> to)
{
    if (isEmptyArea (area))
        return;
    // Beyond its end points the gradient keeps its end colours, so the points should span the area
    // along the fade direction.
    g.setGradientFill (juce::ColourGradient (blackWithAlpha (opacity), from, juce::Colours::transparentBlack, to, false));
    g.fillRect (area);
}

// Butt ends stop exactly at the end points, so neighbouring bevel segments do not run into each
// other, and mitred joints keep the corners of an outline sharp.
void strokeOpenPath (juce::Graphics& g, const juce::Path& p, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The chamfer a plate painter uses when it takes the chamfer as given: at most a quarter of
// the short side, 0 for an empty or negative request.
float boundedChamfer (juce::Rectangle<float> r, float chamfer) noexcept
{
    // Unlike chamferFor, a negative request gives a square corner here, not the default size. A 40
    // x 20 area with a request of 8 gets 0.25 x 20 = 5.
    const float s = std::min (r.getWidth(), r.getHeight());
    if (chamfer <= 0.0f || s <= 0.0f)
        return 0.0f;
    return std::max (0.0f, std::min (0.25f * s, chamfer));
}

const GradientStop plateStops[] { { 0.0f, plateTop }, { 0.35f, plate }, { 1.0f, plateLo } };
} // namespace

// A 100 x 40 area with a negative request gets 0.2 x 40 = 8. For 10 x 10 the rule gives 2, the
// lower limit lifts it to 3, and the quarter cap then brings it down to 2.5, so the cap wins over
// the 3 px minimum.
float chamferFor (juce::Rectangle<float> r, float requested) noexcept
{
    const float s = std::min (r.getWidth(), r.getHeight());
    if (s <= 0.0f)
        return 0.0f;
    float c = requested;
    if (c < 0.0f)
        c = juce::jlimit (3.0f, 20.0f, std::round (0.2f * s));
    return std::max (0.0f, std::min (0.25f * s, c));
}

// For 100 x 40, where the default is 8, a request of 7 stays 7 and a request of 10 becomes 8.
float chamferSize (juce::Rectangle<float> r, float requested) noexcept
{
    return std::min (chamferFor (r, requested), chamferFor (r, -1.0f));
}

// Runs clockwise from the right end of the top-left cut; closing the path draws that cut. At the
// origin, 100 x 40 with chamfer 8 gives (8,0), (100,0), (100,32), (92,40), (0,40), (0,8).
juce::Path chamferedRectPath (juce::Rectangle<float> r, float chamfer, bool bothCorners)
{
    juce::Path p;
    if (isEmptyArea (r))
        return p;

    // The cap here is half the short side, looser than the quarter used by the sizing functions,
    // and only keeps the cuts inside the rectangle.
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float c = chamfer < 0.0f ? 0.0f : std::min (chamfer, 0.5f * std::min (w, h));
    const float f = bothCorners ? c : 0.0f;

    p.startNewSubPath (x + c, y);
    p.lineTo (x + w, y);
    p.lineTo (x + w, y + h - f);
    // With no bottom cut this point would repeat the corner just added.
    if (f > 0.0f)
        p.lineTo (x + w - f, y + h);
    p.lineTo (x, y + h);
    p.lineTo (x, y + c);
    p.closeSubPath();
    return p;
}

// Built once on first use, so writers and readers of the property share one key.
const juce::Identifier& varnChamferId()
{
    static const juce::Identifier id ("varnChamfer");
    return id;
}

// Only stores the value; setting a property does not repaint, so a visible component needs its own
// repaint() after a change.
void setChamfer (juce::Component& component, double size)
{
    component.getProperties().set (varnChamferId(), size);
}

void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, std::span<const GradientStop> stops)
{
    if (isEmptyArea (r) || stops.empty())
        return;
    g.setGradientFill (verticalGradientOf (r, stops));
    g.fillRect (r);
}

// The list's backing array lives until the call ends, which is long enough because the gradient
// copies the colours.
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<GradientStop> stops)
{
    fillVerticalGradient (g, r, std::span<const GradientStop> (stops.begin(), stops.size()));
}

// The chamfer is taken as given apart from the half-side cap in chamferedRectPath, so callers size
// it first.
void fillChamferedGradient (juce::Graphics& g, juce::Rectangle<float> r, float chamfer,
                            std::span<const GradientStop> stops, bool bothCorners)
{
    if (isEmptyArea (r) || stops.empty())
        return;
    g.setGradientFill (verticalGradientOf (r, stops));
    g.fillPath (chamferedRectPath (r, chamfer, bothCorners));
}

void fillChamferedGradient (juce::Graphics& g, juce::Rectangle<float> r, float chamfer,
                            std::initializer_list<GradientStop> stops, bool bothCorners)
{
    fillChamferedGradient (g, r, chamfer, std::span<const GradientStop> (stops.begin(), stops.size()), bothCorners);
}

void drawEdgeLines (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour left, juce::Colour right,
                    juce::Colour bottom)
{
    if (isEmptyArea (r))
        return;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    g.setColour (top);
    g.fillRect (x, y, w, 1.0f);
    g.setColour (bottom);
    g.fillRect (x, y + h - 1.0f, w, 1.0f);
    // The top and bottom lines own the corner pixels. The sides leave them out, so translucent
    // colours do not blend twice there, and a height of 2 or less leaves no room for sides.
    if (h > 2.0f)
    {
        g.setColour (left);
        g.fillRect (x, y + 1.0f, 1.0f, h - 2.0f);
        g.setColour (right);
        g.fillRect (x + w - 1.0f, y + 1.0f, 1.0f, h - 2.0f);
    }
}

void strokeChamferedRect (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, juce::Colour colour,
                          float thickness, bool bothCorners)
{
    // A stroke as thick as the area would leave no inset rectangle to run along.
    if (isEmptyArea (r) || thickness >= r.getWidth() || thickness >= r.getHeight())
        return;
    // A stroke is centred on its path, so insetting by half the thickness keeps it inside r. The
    // cut shrinks to match, which keeps the stroke's outer edge on the original cut: chamfer 8 and
    // thickness 1 give 8 - 0.293 = 7.707.
    const auto inner = insetRect (r, 0.5f * thickness);
    const float c = std::max (0.0f, chamfer - chamferInsetFactor * thickness * 0.5f);
    strokeOpenPath (g, chamferedRectPath (inner, c, bothCorners), thickness, colour);
}

void strokeBevelSegment (juce::Graphics& g, juce::Line<float> line, juce::Colour colour)
{
    if (colour.getAlpha() == 0 || line.getLength() <= 0.0f)
        return;
    juce::Path p;
    p.startNewSubPath (line.getStart());
    p.lineTo (line.getEnd());
    strokeOpenPath (g, p, 1.0f, colour);
}

// The chamfer is not capped here, so it must already fit the rectangle. The top-left cut takes the
// top colour and the bottom-right cut the bottom colour.
void strokeChamferedBevel (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, juce::Colour top,
                           juce::Colour left, juce::Colour right, juce::Colour bottom)
{
    if (r.getWidth() < 2.0f || r.getHeight() < 2.0f)
        return;
    const float x = r.getX(), y = r.getY(), h = r.getHeight();
    // Half-pixel centres make a 1 px line cover exactly one pixel row or column when r lies on
    // whole pixels.
    const float l = x + 0.5f, t = y + 0.5f, rt = r.getRight() - 0.5f, b = r.getBottom() - 0.5f;
    const float c = std::max (0.0f, chamfer - chamferStrokeFactor);

    strokeBevelSegment (g, { l + c, t, rt, t }, top);
    strokeBevelSegment (g, { l, t + c, l + c, t }, top);
    // Starts a pixel below the end of the cut, and the right line starts a pixel below the top, to
    // keep the differently coloured lines from overlapping there.
    strokeBevelSegment (g, { l, y + 1.0f + c, l, y + h - 1.0f }, left);
    strokeBevelSegment (g, { rt, y + 1.0f, rt, b - c }, right);
    strokeBevelSegment (g, { l, b, rt - c, b }, bottom);
    strokeBevelSegment (g, { rt - c, b, rt, b - c }, bottom);
}

// The length counts from the end of the cut, stops at the right edge, and at 0 leaves just the
// cut. Chamfers under 1 px draw nothing.
void strokeChamferAccent (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float length, float thickness,
                          juce::Colour colour)
{
    if (chamfer < 1.0f || isEmptyArea (r))
        return;
    const auto inner = insetRect (r, 0.5f * thickness);
    // chamferStrokeFactor is half of chamferInsetFactor, so multiplying it by the full thickness
    // matches an inset of half the thickness.
    const float c = std::max (0.0f, chamfer - chamferStrokeFactor * thickness);
    const float x = inner.getX(), y = inner.getY();

    juce::Path p;
    p.startNewSubPath (x, y + c);
    p.lineTo (x + c, y);
    if (length > 0.0f)
        p.lineTo (std::min (x + c + length, inner.getRight()), y);
    strokeOpenPath (g, p, thickness, colour);
}

void strokeChamferDiagonal (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float thickness,
                            juce::Colour colour)
{
    if (chamfer < 1.0f || isEmptyArea (r))
        return;
    const auto inner = insetRect (r, 0.5f * thickness);
    const float c = std::max (0.0f, chamfer - chamferStrokeFactor * thickness);

    juce::Path p;
    p.startNewSubPath (inner.getRight() - c, inner.getBottom());
    p.lineTo (inner.getRight(), inner.getBottom() - c);
    strokeOpenPath (g, p, thickness, colour);
}

void strokeChamferRing (juce::Graphics& g, juce::Rectangle<float> r, float margin, juce::Colour colour,
                        float thickness)
{
    if (isEmptyArea (r))
        return;
    // The cut grows with the margin so that the gap stays even along the diagonal: 100 x 40 with
    // margin 2 gives 7 + 1.17 = 8.17. The stroke lies inside the grown rectangle, so the margin
    // reaches the ring's outer edge.
    const float c = std::max (0.0f, chamferSize (r, 7.0f) + chamferInsetFactor * margin);
    strokeChamferedRect (g, grownRect (r, margin), c, colour, thickness, true);
}

void strokeDashedChamfer (juce::Graphics& g, juce::Rectangle<float> r, float chamfer)
{
    if (isEmptyArea (r))
        return;
    const auto path = chamferedRectPath (insetRect (r, 0.5f), std::max (0.0f, chamfer - chamferStrokeFactor), true);
    juce::Path dashed;
    const float pattern[] { 3.0f, 3.0f };
    // The result is already the outline of the 1 px dashes, so it is filled, not stroked. The last
    // argument must match the length of the pattern.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, path, pattern, 2);
    g.setColour (withAlphaByte (mutedText, 230));
    g.fillPath (dashed);
}

// Darkest at the top, weaker at the sides and weakest at the bottom, where the offset shortens the
// fade. Offset 1, size 3 and alpha 0.25, as in paintPanelPlate, give 2.8 px at 0.225, 1.2 px at
// 0.1125 and 0.5 px at 0.0875.
void paintInnerShadow (juce::Graphics& g, juce::Rectangle<float> r, float offset, float size, float alpha)
{
    if (isEmptyArea (r))
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (roundedArea (r));

    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    const float t = std::min (0.6f * size + offset, h);
    if (t > 0.0f)
        fillBlackFade (g, { x, y, w, t }, 0.9f * alpha, { 0.0f, y }, { 0.0f, y + t });

    // Capping at half the width keeps the two side fades from overlapping; bands thinner than half
    // a pixel are skipped.
    if (const float s = std::min (0.4f * size, 0.5f * w); s >= 0.5f)
    {
        fillBlackFade (g, { x, y, s, h }, 0.45f * alpha, { x, 0.0f }, { x + s, 0.0f });
        fillBlackFade (g, { x + w - s, y, s, h }, 0.45f * alpha, { x + w, 0.0f }, { x + w - s, 0.0f });
    }

    if (const float b = 0.5f * size - offset; b >= 0.5f)
        fillBlackFade (g, { x, y + h - b, w, b }, 0.35f * alpha, { 0.0f, y + h }, { 0.0f, y + h - b });
}

// Paints outside r, so the clip must leave room below and beside it. Offset 1 and size 4 give a 3
// px fade below and 1.4 px side bands.
void paintShadowBelow (juce::Graphics& g, juce::Rectangle<float> r, float offset, float size, float alpha)
{
    if (isEmptyArea (r))
        return;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (const float m = 0.5f * size + offset; m > 0.0f)
        fillBlackFade (g, { x + 1.0f, y + h, w - 2.0f, m }, alpha, { 0.0f, y + h }, { 0.0f, y + h + m });

    if (const float s = 0.35f * size; s >= 0.5f)
    {
        // The bands start the offset lower but still end at the bottom of r, hence the shorter
        // height.
        const float bandHeight = std::max (0.0f, h - offset);
        g.setColour (blackWithAlpha (0.25f * alpha));
        g.fillRect (x - s, y + offset, s, bandHeight);
        g.fillRect (x + w, y + offset, s, bandHeight);
    }
}

// Stacks filled rectangles whose opacity rises as they shrink, so the overlaps build up towards r.
// They cover r itself too, so the body has to be painted afterwards.
void paintGlowAround (juce::Graphics& g, juce::Rectangle<float> r, float size, float strength, juce::Colour colour)
{
    if (isEmptyArea (r))
        return;
    for (const float k : { 1.0f, 0.75f, 0.5f, 0.25f })
    {
        g.setColour (atOpacity (colour, (1.0f - k) * strength * 0.55f));
        g.fillRect (grownRect (r, 0.6f * size * k));
    }
}

void paintChamferedGlow (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float size, float strength,
                         juce::Colour colour)
{
    if (isEmptyArea (r))
        return;
    for (const float k : { 1.0f, 0.75f, 0.5f, 0.25f })
    {
        const float d = 0.6f * size * k;
        const auto grown = grownRect (r, d);
        // The cut grows with the distance to keep the halo parallel to the plate's cut: size 10 at
        // k = 0.5 gives d = 3 and adds 1.76.
        const float c = juce::jlimit (0.0f, 0.5f * std::min (grown.getWidth(), grown.getHeight()),
                                      chamfer + chamferInsetFactor * d);
        g.setColour (atOpacity (colour, (1.0f - k) * strength * 0.55f));
        g.fillPath (chamferedRectPath (grown, c, true));
    }
}

void paintCapShadow (juce::Graphics& g, juce::Rectangle<float> r, float chamfer)
{
    if (isEmptyArea (r))
        return;
    // Stops short of the bottom-right cut, where the plate has no bottom edge. The right side band
    // can then fall inside r, so this goes before the body fill, as in paintRaisedPlate.
    const float w = std::max (0.0f, r.getWidth() - chamfer);
    // Moved down 1 px so that the fade starts beneath the dark contact line drawn last.
    paintShadowBelow (g, { r.getX(), r.getY() + 1.0f, w, r.getHeight() }, 1.0f, 4.0f, 0.35f);
    g.setColour (withAlphaByte (black, 178));
    g.fillRect (r.getX(), r.getBottom(), w, 1.0f);
}

void paintCapBevel (juce::Graphics& g, juce::Rectangle<float> r, float chamfer)
{
    const auto top = withAlphaByte (warm, 33), left = withAlphaByte (warm, 15);
    const auto right = withAlphaByte (black, 82), bottom = withAlphaByte (black, 102);
    if (chamfer > 0.0f)
        strokeChamferedBevel (g, r, chamfer, top, left, right, bottom);
    else
        drawEdgeLines (g, r, top, left, right, bottom);
}

// A PlateStyle built without this has transparent colours, and paintPlate then skips the lit and
// shadow lines.
PlateStyle defaultPlateStyle()
{
    PlateStyle style;
    style.top = plateTop;
    style.mid = plate;
    style.bottom = plateLo;
    style.midStop = 0.18f;
    style.edge = panelEdge;
    style.sheen = true;
    style.litLine = litEdge.brighter (0.25f);
    style.shadowLine = atOpacity (black, 0.6f);
    style.accentTick = false;
    style.accentTickLength = 0.0f;
    style.diagonal = true;
    style.intensity = 1.0f;
    style.bothCorners = true;
    return style;
}

// The chamfer is used as given for the edge lines as well as the path, so pass one already sized
// for r, for instance by chamferSize.
void paintPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, const PlateStyle& style)
{
    if (isEmptyArea (r))
        return;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const auto path = chamferedRectPath (r, chamfer, style.bothCorners);
    const float bottomCut = style.bothCorners ? chamfer : 0.0f;

    juce::ColourGradient body (style.top, 0.0f, y, style.bottom, 0.0f, y + h, false);
    // A middle stop at or outside 0 and 1 leaves a plain two-colour body.
    if (style.midStop > 0.0f && style.midStop < 1.0f)
        body.addColour (style.midStop, style.mid);
    g.setGradientFill (body);
    g.fillPath (path);

    if (style.sheen)
    {
        g.setGradientFill (juce::ColourGradient (withAlphaByte (juce::Colours::white, 6), x, y,
                                                 withAlphaByte (juce::Colours::white, 0), x + std::min (220.0f, 0.35f * w),
                                                 y + std::min (120.0f, 0.5f * h), false));
        g.fillPath (path);
    }

    strokeChamferedRect (g, r, chamfer, style.edge, 1.0f, style.bothCorners);

    // Drawn after the outline because both lines replace its look along the top and bottom edges;
    // each stops where a cut begins.
    if (style.litLine.getAlpha() != 0)
    {
        g.setColour (style.litLine);
        g.fillRect (x + chamfer, y, w - chamfer, 1.0f);
    }
    if (style.shadowLine.getAlpha() != 0)
    {
        g.setColour (style.shadowLine);
        g.fillRect (x, y + h - 1.0f, w - bottomCut, 1.0f);
    }

    // The cap keeps a high intensity within a byte: 217 at 1.5 would be 325.5 and becomes 255.
    const auto scaledAlpha = [&] (juce::Colour c, float base)
    { return withAlphaByte (c, static_cast<int> (std::lround (std::min (255.0f, base * style.intensity)))); };

    if (style.diagonal && style.bothCorners)
        strokeChamferDiagonal (g, r, chamfer, 1.2f, scaledAlpha (plateDiagonal, static_cast<float> (plateDiagonal.getAlpha())));
    if (style.accentTick)
        strokeChamferAccent (g, r, chamfer, style.accentTickLength, 1.5f, scaledAlpha (accent, 217.0f));
}

void paintPanelPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float tickLength)
{
    if (isEmptyArea (r))
        return;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float d = boundedChamfer (r, chamfer);

    // These two lines lie just outside r, above and below, and each leaves out the side where the
    // corner is cut.
    g.setColour (withAlphaByte (black, 76));
    g.fillRect (x + d, y - 1.0f, w - d, 1.0f);
    g.setColour (withAlphaByte (warm, 13));
    g.fillRect (x, y + h, w - d, 1.0f);

    fillChamferedGradient (g, r, d, plateStops, true);
    {
        const juce::Graphics::ScopedSaveState saved (g);
        // The inner shadow fills plain rectangles, so without this clip it would darken the
        // cut-off corners.
        g.reduceClipRegion (chamferedRectPath (r, d, true));
        paintInnerShadow (g, r, 1.0f, 3.0f, 0.25f);
    }
    strokeChamferedRect (g, r, d, withAlphaByte (black, 153), 1.0f, true);

    // A square plate has no cut to accent, so a faint line inside the top edge stands in for the
    // lit edge, diagonal and tick.
    if (d <= 0.0f)
    {
        g.setColour (withAlphaByte (warm, 15));
        g.fillRect (x + 1.0f, y + 1.0f, w - 2.0f, 1.0f);
        return;
    }

    g.setColour (litEdge.brighter (0.25f));
    g.fillRect (x + d, y, w - d, 1.0f);
    strokeChamferDiagonal (g, r, d, 1.2f, plateDiagonal);
    strokeChamferAccent (g, r, d, tickLength, 1.5f, withAlphaByte (accent, 217));
}

void paintRaisedPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer)
{
    if (isEmptyArea (r))
        return;
    // For 100 x 40 the default gives 8, while an explicit 12 is held only to the quarter cap and
    // gives 10, so an explicit chamfer can exceed the default.
    const float b = chamfer >= 0.0f ? boundedChamfer (r, chamfer) : chamferSize (r, 10.0f);

    paintCapShadow (g, r, b);
    fillChamferedGradient (g, r, b, { { 0.0f, plateTop }, { 0.18f, plate }, { 1.0f, plateLo } }, true);
    strokeChamferedRect (g, r, b, black, 1.0f, true);

    // The bevel sits inside the 1 px black outline. Reducing the cut by the inset factor, 8 to
    // 7.41, keeps that outline equally wide along the diagonal.
    const auto inner = insetRect (r, 1.0f);
    const float innerChamfer = std::max (0.0f, b - chamferInsetFactor);
    paintCapBevel (g, inner, innerChamfer);
    strokeChamferDiagonal (g, inner, innerChamfer, 1.2f, plateDiagonal);
}
} // namespace varn
