/*
 * Paints slot faces, segments, type selectors and palette blocks, and renders a palette block into
 * an image. Where a faceState number is passed in, small functions map it to the bar colour, wash
 * and outline opacity, so a state follows the same rules on selectors and blocks. Layers go from
 * the fill up to edges and text, and their order matters because many are translucent. Clips and
 * transforms are set inside saved graphics states, so they don't reach what the caller paints
 * next.
 */
#include "ui/base/FxFaces.h"

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"

#include <cmath>

namespace varn
{
namespace
{
bool isDimmed (int state) noexcept { return state == faceState::dimmed || state == faceState::dimmedToo; }

juce::Font labelFont() { return cachedFont (fontKind::barlow, 9.0f, true, 1.0f / 6.0f); }
} // namespace

// Mixes a fifth of ink into the accent. Dimmed states use alpha 89 of 255, about 35 percent; the
// others are forced opaque, even when the accent passed in is translucent.
juce::Colour faceBarColour (juce::Colour accentColour, int state)
{
    const auto c = accentColour.interpolatedWith (ink, 0.2f);
    return isDimmed (state) ? withAlphaByte (c, 89) : c.withAlpha (static_cast<juce::uint8> (255));
}

// A selector gets twice the wash of a palette block: hovered is 0.06 on a block and 0.12 on a
// selector. A marked face falls to the default wash, since its outline and hatch carry that state.
float faceWashOpacity (int state, bool selector) noexcept
{
    float block = 0.02f;
    switch (state)
    {
        case faceState::hovered: block = 0.06f; break;
        case faceState::pressed: block = 0.03f; break;
        case faceState::dimmed:
        case faceState::dimmedToo: block = 0.01f; break;
        default: break;
    }
    return selector ? 2.0f * block : block;
}

// Hovered and pressed keep the resting 0.22; on a selector those states show in the wash and the
// label instead.
float selectorOutlineOpacity (int state) noexcept
{
    if (isDimmed (state))
        return 0.1f;
    return state == faceState::marked ? 0.65f : 0.22f;
}

// ---- the slot face ------------------------------------------------------------------------------
juce::uint64 grainStart (int seed) noexcept
{
    // seed x 7919 + 24301 in 32-bit signed arithmetic, sign-extended, kept to 48 bits.
    const auto wrapped = static_cast<juce::int32> (static_cast<juce::uint32> (seed) * 7919u + 24301u);
    // The multiplication runs unsigned because signed overflow is undefined. Sign extension
    // matters for negative results: seed 1 gives 32220, while seed -4 gives -7375, which is kept
    // as 2^48 - 7375.
    return static_cast<juce::uint64> (static_cast<juce::int64> (wrapped)) & ((juce::uint64 (1) << 48) - 1);
}

// One step of a 48-bit linear congruential generator, advancing the caller's state. The product
// may overflow 64 bits without harm, as only the low 48 are kept. The top 32 bits become a
// fraction below 1, so a new state of 2^47 gives 0.5 and a strength of 0.015.
float grainStrength (juce::uint64& state) noexcept
{
    constexpr juce::uint64 mask = (juce::uint64 (1) << 48) - 1;
    state = (state * 0x5DEECE66Dull + 11u) & mask;
    const double u = std::min (static_cast<double> (state >> 16) / 4294967296.0, 0.9999999);
    return static_cast<float> (0.03 * u);
}

void paintTintedChamferFace (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool grain, int seed,
                             float chamfer)
{
    const float shortSide = std::min (r.getWidth(), r.getHeight());
    // The cut is at most a quarter of the short side: a 40 by 12 face asking for 5 gets 3. Zero
    // means square corners, which skips the clip and takes the straight edge lines at the end.
    const float c = chamfer <= 0.0f || shortSide <= 0.0f ? 0.0f : std::max (0.0f, std::min (0.25f * shortSide, chamfer));

    const juce::Graphics::ScopedSaveState saved (g);
    if (c > 0.0f)
        g.reduceClipRegion (chamferedRectPath (r, c, true));

    g.setColour (colour);
    g.fillRect (r);
    fillVerticalGradient (g, r, { { 0.0f, withAlphaByte (warm, 5) }, { 0.3f, withAlphaByte (warm, 0) },
                                  { 1.0f, withAlphaByte (black, 56) } });

    if (grain)
    {
        // Two half-pixel lines per unit of height, rounded down so none passes the bottom: a
        // height of 20.3 gives 40 lines. The generator restarts from the seed on each paint, so
        // the grain doesn't flicker between repaints.
        const int lines = static_cast<int> (std::floor (2.0f * r.getHeight()));
        auto state = grainStart (seed);
        for (int i = 0; i < lines; ++i)
        {
            const float a = grainStrength (state);
            // Even lines are light at up to 0.03, odd ones dark at 1.2 times their own strength,
            // so up to 0.036.
            g.setColour ((i & 1) != 0 ? atOpacity (black, 1.2f * a) : atOpacity (warm, a));
            g.fillRect (r.getX(), r.getY() + 0.5f * static_cast<float> (i), r.getWidth(), 0.5f);
        }
    }

    if (c > 0.0f)
    {
        strokeChamferedBevel (g, r, c, litEdge.brighter (0.25f), withAlphaByte (warm, 13), withAlphaByte (black, 102),
                              withAlphaByte (black, 76));
        strokeChamferDiagonal (g, r, c, 1.2f, plateDiagonal);
    }
    else
        drawEdgeLines (g, r, withAlphaByte (warm, 31), withAlphaByte (warm, 13), withAlphaByte (black, 102),
                       withAlphaByte (black, 76));
}

void paintSegmentFace (juce::Graphics& g, juce::Rectangle<float> r, bool selected)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // The two states are mirror images: selected runs from hi to lo with the middle at 0.6,
    // unselected from lo to hi with the middle at 0.4.
    juce::ColourGradient fill (selected ? segmentHi : segmentLo, x, 0.0f, selected ? segmentLo : segmentHi, x + w, 0.0f,
                               false);
    fill.addColour (selected ? 0.6 : 0.4, segmentMid);
    g.setGradientFill (fill);
    g.fillRect (r);
    g.setColour (black);
    g.drawRect (r, 1.0f);
    // Both lines lie just inside the black border. At a height of 20 the border takes rows 0 and
    // 19, the light line row 1 and the dark line row 18.
    g.setColour (withAlphaByte (warm, 20));
    g.fillRect (x + 1.0f, y + 1.0f, w - 2.0f, 1.0f);
    g.setColour (withAlphaByte (black, 102));
    g.fillRect (x + 1.0f, y + h - 2.0f, w - 2.0f, 1.0f);
}

// ---- the type selector ------------------------------------------------------------------------
void drawRotatedLabel (juce::Graphics& g, juce::Rectangle<float> r, const LabelPainter& painter)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // The painter gets a rectangle with width and height swapped around the same centre, which the
    // quarter turn maps back onto r. For a face of 20 by 100 at the origin it is 100 by 20 at
    // (-40, 40), and the text reads upwards.
    const auto centre = r.getCentre();
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    painter (g, { r.getX() + 0.5f * (r.getWidth() - r.getHeight()), r.getY() + 0.5f * (r.getHeight() - r.getWidth()),
                  r.getHeight(), r.getWidth() });
}

void drawEmptySlotLabel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, int state)
{
    auto font = labelFont();
    // The width here is the length along the turned text, less a pixel at each end. The smaller
    // font also drops the letter spacing, and 8.0 is still high enough to stay SemiBold.
    if (cachedTextWidth (font, text) > r.getWidth() - 2.0f)
        font = cachedFont (fontKind::barlow, 8.0f, true, 0.0f);
    const bool lifted = state == faceState::hovered || state == faceState::pressed;
    drawEmbossedText (g, text, r, juce::Justification::centred, lifted ? softText : mutedText, font);
}

void drawSlotTypeLabel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour accentColour,
                        int state)
{
    juce::Colour colour = mutedLegibleColour (accentColour);
    if (isDimmed (state))
        colour = dimText;
    else if (state == faceState::hovered)
        colour = colour.brighter (0.15f);
    // Pressed: one pixel down on screen, which is toward negative x in the turned frame.
    const auto area = state == faceState::pressed ? r.translated (-1.0f, 0.0f) : r;
    g.setColour (colour);
    // A name with a character that only Space Mono has is set in the twin as a whole, not in runs.
    g.setFont (fontForText (labelFont(), text));
    g.drawText (text, area, juce::Justification::centred, false);
}

void paintTypeSelectFace (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour fill,
                          juce::Colour accentColour, bool empty, int state)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float shortSide = std::min (w, h);
    const float e = shortSide <= 0.0f ? 0.0f : std::min (5.0f, 0.25f * shortSide);
    const auto outline = chamferedRectPath (r, e, true);

    if (empty)
    {
        // This light line lies just below r, so it has to be drawn before the clip is set, and it
        // shows only if the caller's clip reaches one pixel further down.
        g.setColour (withAlphaByte (warm, 18));
        g.fillRect (x, y + h, w - e, 1.0f);
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (outline);
        g.setColour (fill);
        g.fillRect (r);
        paintInnerShadow (g, r, 1.0f, 3.0f, 0.55f);
        strokeChamferedRect (g, r, e, withAlphaByte (black, 140), 1.0f, true);
        drawRotatedLabel (g, r, [&] (juce::Graphics& rg, juce::Rectangle<float> lr) { drawEmptySlotLabel (rg, lr, text, state); });
        return;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (outline);
    g.setColour (withAlphaByte (black, 51));
    g.fillRect (r);
    g.setColour (atOpacity (accentColour, faceWashOpacity (state, true)));
    g.fillRect (r);
    paintInnerShadow (g, r, 1.0f, 3.0f, 0.35f);
    strokeChamferedRect (g, r, e, atOpacity (accentColour, selectorOutlineOpacity (state)), 1.0f, true);

    if (state == faceState::marked)
    {
        // A nested state, so the narrower hatch clip ends here and the bar at the left edge can
        // still be painted.
        const juce::Graphics::ScopedSaveState hatch (g);
        g.reduceClipRegion (juce::Rectangle<float> (x + 3.0f, y + 1.0f, std::max (0.0f, w - 4.0f), std::max (0.0f, h - 2.0f))
                                .toNearestInt());
        g.setColour (withAlphaByte (accentColour, 26));
        // Each line rises at 45 degrees over the full height, so the first starts h to the left of
        // the face to cover its upper left part. At x = 0 with 20 by 100, the starts run from -100
        // to 14.
        for (float start = x - h; start < x + w; start += 6.0f)
            g.drawLine (start, y + h, start + h, y, 1.0f);
    }

    g.setColour (faceBarColour (accentColour, state));
    g.fillRect (x, y, std::min (2.0f, w), h);
    drawRotatedLabel (g, r, [&] (juce::Graphics& rg, juce::Rectangle<float> lr) { drawSlotTypeLabel (rg, lr, text, accentColour, state); });
}

// ---- palette blocks ---------------------------------------------------------------------------
void paintPaletteBlock (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accentColour, const juce::String& text,
                        int state, float band, const juce::Font& font)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;
    // The border is what remains of the outer shape once the inner one, inset by a pixel, is
    // painted over it. The inner chamfer is floored at zero for blocks with a tiny cut.
    const float d = chamferSize (r, 7.0f);
    const auto inner = insetRect (r, 1.0f);
    const float innerChamfer = std::max (0.0f, d - chamferInsetFactor);

    g.setColour (chassisLo);
    g.fillPath (chamferedRectPath (r, d, true));
    const auto top = state == faceState::hovered ? plateTop : (state == faceState::pressed ? plateLo : plate);
    fillChamferedGradient (g, inner, innerChamfer, { { 0.0f, top }, { 1.0f, plateLo } }, true);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (chamferedRectPath (inner, innerChamfer, true));

    g.setColour (atOpacity (warm, state == faceState::pressed ? 0.02f : 0.06f));
    g.fillRect (inner.getX(), inner.getY(), inner.getWidth(), 1.0f);

    // The accent area leaves out the border and a band on both sides: a block of 100 by 30 at the
    // origin with a band of 10 gives 78 by 24 at (11, 3). Wide bands end at zero width instead of
    // a negative one.
    const juce::Rectangle<float> a (x + 1.0f + band, y + 3.0f, std::max (0.0f, w - 2.0f - 2.0f * band), std::max (0.0f, h - 6.0f));
    g.setColour (atOpacity (accentColour, faceWashOpacity (state, false)));
    g.fillRect (a);

    const auto bar = faceBarColour (accentColour, state);
    g.setColour (bar);
    g.fillRect (a.getX(), a.getY(), std::min (3.0f, a.getWidth()), a.getHeight());
    // Replaces the bar's alpha instead of multiplying it, so a dimmed line is at 0.2 whatever
    // faceBarColour returned.
    g.setColour (bar.withAlpha (isDimmed (state) ? 0.2f : 0.55f));
    g.fillRect (a.getX(), a.getY() + a.getHeight() - 1.0f, a.getWidth(), 1.0f);

    if (band >= 4.0f)
    {
        // Bands under 4 have no room for dots. Positions are rounded to whole units to keep the
        // small shapes sharp: in a block 100 wide at x = 0 with a band of 10, the dots start at 4
        // and 92.
        const float dotW = band >= 10.0f ? 4.0f : 2.0f, dotH = band >= 10.0f ? 9.0f : 7.0f;
        const float cy = std::round (y + h / 2.0f);
        const float dotTop = std::round (cy - dotH / 2.0f);
        for (const float centre : { x + 1.0f + band / 2.0f, x + w - 1.0f - band / 2.0f })
        {
            const float left = std::round (centre - dotW / 2.0f);
            g.setColour (slot);
            g.fillRoundedRectangle (left, dotTop, dotW, dotH, 1.0f);
            g.setColour (withAlphaByte (warm, 26));
            g.fillRect (left - 1.0f, dotTop + 1.0f, 1.0f, dotH / 2.0f);
        }
    }

    if (text.isNotEmpty())
    {
        g.setColour (isDimmed (state) ? dimText : mutedLegibleColour (accentColour));
        g.setFont (font);
        g.drawText (text,
                    juce::Rectangle<float> (a.getX() + 3.0f, a.getY() + (state == faceState::pressed ? 1.0f : 0.0f),
                                            std::max (0.0f, a.getWidth() - 3.0f), a.getHeight()),
                    juce::Justification::centred, false);
    }
}

juce::ScaledImage makePaletteBlockImage (const juce::String& text, float width, float height, float displayScale,
                                         juce::Colour accentColour, float band)
{
    // Rendered at twice the display scale: a width of 60 at scale 1.5 gives 180 pixels. The floor
    // of one pixel keeps the image valid for a zero size, where paintPaletteBlock draws nothing.
    const int pw = std::max (1, static_cast<int> (std::ceil (2.0f * displayScale * width)));
    const int ph = std::max (1, static_cast<int> (std::ceil (2.0f * displayScale * height)));
    juce::Image image (juce::Image::ARGB, pw, ph, true, juce::NativeImageType());
    {
        // The context lives in its own scope, so drawing is finished before the image is wrapped
        // and returned.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f * displayScale));
        const juce::Rectangle<float> r (0.0f, 0.0f, width, height);
        paintPaletteBlock (g, r, accentColour, text, faceState::hovered, band, cachedFont (fontKind::tabular, 9.0f, true));
        strokeChamferedRect (g, r, chamferSize (r, 7.0f), withAlphaByte (accentColour, 230), 1.0f, true);
    }
    // The factor of 2 takes back just the oversampling, so the image above measures 90 units
    // across, its width with the display scale still applied.
    return juce::ScaledImage (image, 2.0);
}
} // namespace varn
