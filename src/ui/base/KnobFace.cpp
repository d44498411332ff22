/*
 * Paints rotary knobs as layers in a fixed order: track, value arc, body, pointer. On a raster
 * target the track and body come from a shared image cache, while the arc, pointer and cap text
 * are drawn afresh at each paint. A cached layer's device position is split in two: the whole
 * pixels say where the image goes, and the fraction is rendered into the image and becomes part of
 * its key. The live and cached routes run the same painters in the same logical coordinates, so a
 * change to a painter's extent must also be made to the image margins in paintKnobFace. The
 * stepped value box at the end shares none of this.
 */
#include "ui/base/KnobFace.h"

#include "ui/base/ChromeCache.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <tuple>

namespace varn
{
namespace
{
// Sub-pixel positions are stored as whole numbers so that keys compare exactly; a quarter of a
// pixel is 16384.
constexpr float phaseUnits = 65536.0f;

// The cosine is subtracted because y grows downwards, so angle 0 points up and pi/2 gives the
// point to the right of the centre. This matches the angle convention of JUCE's centred arcs,
// which arcOf relies on.
juce::Point<float> pointOnKnob (juce::Point<float> centre, float angle, float radius) noexcept
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Path arcOf (juce::Point<float> centre, float r, float from, float to)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, from, to, true);
    return arc;
}

void strokeArc (juce::Graphics& g, const juce::Path& arc, float width, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::ColourGradient gradient)
{
    g.setGradientFill (std::move (gradient));
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

// A radial gradient from the centre colour at `from`, reaching the rim colour at distance
// `reach` from there.
juce::ColourGradient radial (juce::Colour inner, juce::Point<float> from, juce::Colour outer, float reach)
{
    // JUCE takes a radial gradient's radius from the distance between its two points, so the
    // direction of this shift has no effect.
    return juce::ColourGradient (inner, from, outer, from.translated (reach, 0.0f), true);
}

float valueAngle (float value, float start, float end) noexcept
{
    // A value outside 0..1 stops at the end of the range. From -2.4 to 2.4, the value 0.75 gives
    // -2.4 + 0.75 * 4.8 = 1.2.
    return start + juce::jlimit (0.0f, 1.0f, value) * (end - start);
}

int phaseOf (float devicePosition) noexcept
{
    // Using floor keeps the fraction positive left of or above the origin: -0.25 gives 0.75, phase
    // 49152. The clamp catches a fraction such as 0.999999, which would round up to 65536, a whole
    // pixel that the floored image position does not include.
    const float fraction = devicePosition - std::floor (devicePosition);
    return juce::jlimit (0, 65535, static_cast<int> (std::lround (fraction * phaseUnits)));
}

// The cached draw shared by the track and the body: only the painter differs.
template <typename Paint>
void drawCachedKnobImage (juce::Graphics& g, const juce::Component& component, KnobImageKey key,
                          juce::Rectangle<float> area, const Paint& paintInto)
{
    const float s = key.scale;
    const auto offset = deviceGridOffsetOf (component);
    const float x = (static_cast<float> (offset.x) + area.getX()) * s;
    const float y = (static_cast<float> (offset.y) + area.getY()) * s;
    key.phaseX = phaseOf (x);
    key.phaseY = phaseOf (y);

    auto& cache = knobImageCache();
    auto found = cache.images.find (key);
    if (found == cache.images.end())
    {
        // The cache keeps no record of use, so it is emptied whole; images still on screen are
        // rendered again at their next paint.
        if (cache.images.size() >= KnobImageCache::maxEntries)
            cache.images.clear();

        const auto type = imageTypeForContext (preferredImageTypeOf (g.getInternalContext()));
        // The two extra pixels leave room for the sub-pixel shift of almost one pixel and for soft
        // edges. At scale 2 an area 40.3 wide gives 81 + 2 = 83 pixels.
        juce::Image image (juce::Image::ARGB, static_cast<int> (std::ceil (s * area.getWidth())) + 2,
                           static_cast<int> (std::ceil (s * area.getHeight())) + 2, true, *type);
        {
            // The inner scope ends this context before the image is stored, so its drawing is
            // finished by the time the image is used.
            juce::Graphics ig (image);
            // Puts the area's corner at the sub-pixel phase inside the first pixel. With scale 2,
            // offset 0 and area x 10.25, the corner is at device 20.5: it is rendered at 0.5 here
            // and the image is placed at pixel 20 below.
            ig.addTransform (juce::AffineTransform::scale (s).translated (
                static_cast<float> (key.phaseX) / phaseUnits - s * area.getX(),
                static_cast<float> (key.phaseY) / phaseUnits - s * area.getY()));
            paintInto (ig);
        }
        found = cache.images.emplace (key, std::move (image)).first;
    }

    drawPrerenderedImage (g, found->second,
                          { static_cast<int> (std::floor (x)), static_cast<int> (std::floor (y)) }, s, offset);
}
} // namespace

// ---- painters ------------------------------------------------------------------------------
void strokeKnobTrack (juce::Graphics& g, juce::Point<float> centre, float r, float start, float end)
{
    strokeArc (g, arcOf (centre, r, start, end), 0.07f * knobSizeForRadius (r), black);
}

void paintKnobValueArc (juce::Graphics& g, juce::Point<float> centre, float r, float value, float start, float end,
                        const KnobFaceStyle& style)
{
    const float S = knobSizeForRadius (r), a = knobEnabledFactor (style);
    const float v = valueAngle (value, start, end), mid = 0.5f * (start + end);

    if (style.bipolar && style.centreTick)
    {
        g.setColour (atOpacity (dimText, a));
        g.drawLine ({ pointOnKnob (centre, mid, r - 0.09f * S), pointOnKnob (centre, mid, r + 0.09f * S) }, 1.0f);
    }

    // A bipolar arc grows from the middle of the range in either direction, so its ends are sorted
    // before use.
    const float from = style.bipolar ? mid : start;
    const float lo = std::min (from, v), hi = std::max (from, v);
    // An arc this short has no useful length. A bipolar knob at its centre gets a dot instead, and
    // a unipolar one at its start shows nothing.
    if (hi - lo > 0.001f)
    {
        const auto arc = arcOf (centre, r, lo, hi);
        // A wide faint stroke under the narrow solid one makes the glow.
        strokeArc (g, arc, 0.09f * S, atOpacity (accent, 0.16f * a));
        strokeArc (g, arc, 0.045f * S, atOpacity (accent, a));
    }
    else if (style.bipolar)
    {
        const auto dot = pointOnKnob (centre, mid, r);
        const float d = 0.035f * S;
        g.setColour (atOpacity (accent, a));
        g.fillEllipse (dot.x - d, dot.y - d, 2.0f * d, 2.0f * d);
    }
}

void paintKnobBody (juce::Graphics& g, juce::Point<float> centre, float r, bool large)
{
    const float S = knobSizeForRadius (r);

    // Drop shadow, a little below the centre.
    {
        const float radius = (large ? 0.425f : 0.38f) * S;
        const auto c = centre.translated (0.0f, 0.04f * S);
        // The shadow keeps its full strength up to 0.684 of its radius. That flat part lies wholly
        // under the body (small knob: 0.26 S plus the 0.04 S drop is 0.30 S, against a body of
        // 0.31 S), so just the fading rim shows.
        auto shadow = radial (withAlphaByte (black, 153), c, juce::Colours::transparentBlack, radius);
        shadow.addColour (0.684, withAlphaByte (black, 153));
        shadow.addColour (0.842, withAlphaByte (black, 76));
        fillDisc (g, c, radius, shadow);
    }

    // Body, lit from the upper left.
    const float E = (large ? 0.355f : 0.31f) * S;
    {
        // The farthest rim point is about 1.43 E from the light, so a reach of 1.5 E keeps the
        // gradient running over the whole disc.
        const auto lightAt = centre.translated (-0.16f * E, -0.4f * E);
        auto body = radial (juce::Colour (large ? 0xff4f4a45 : 0xff4a4541), lightAt, juce::Colour (0xff191715), 1.5f * E);
        body.addColour (0.55, juce::Colour (0xff2c2926));
        fillDisc (g, centre, E, body);
        g.setColour (black);
        g.drawEllipse (centre.x - E, centre.y - E, 2.0f * E, 2.0f * E, std::max (0.015f * S, 0.5f));
    }

    // Bevel ring: bright at its top, dark at its bottom.
    {
        const float R = (large ? 0.34f : 0.295f) * S;
        juce::ColourGradient ring (juce::Colours::white.withAlpha (static_cast<juce::uint8> (71)), centre.x, centre.y - R,
                                   withAlphaByte (black, 76), centre.x, centre.y + R, false);
        ring.addColour (0.5, juce::Colours::white.withAlpha (static_cast<juce::uint8> (8)));
        g.setGradientFill (ring);
        g.drawEllipse (centre.x - R, centre.y - R, 2.0f * R, 2.0f * R, std::max (0.016f * S, 0.5f));
    }

    // Cap.
    {
        const float T = (large ? 0.285f : 0.21f) * S;
        const auto lightAt = centre.translated (-0.1f * T, -0.3f * T);
        fillDisc (g, centre, T,
                  radial (juce::Colour (0xff3a3632), lightAt, juce::Colour (large ? 0xff232120 : 0xff262321), 1.4f * T));
    }
}

void paintKnobPointer (juce::Graphics& g, juce::Point<float> centre, float r, float value, float start, float end,
                       const KnobFaceStyle& style)
{
    const float S = knobSizeForRadius (r), a = knobEnabledFactor (style);
    const float p = valueAngle (value, start, end);

    // The large pointer starts just outside the cap (0.285 S) and so stays clear of the text; the
    // small one starts on the cap and runs past its edge at 0.21 S.
    const float inner = (style.large ? 0.29f : 0.11f) * S, outer = (style.large ? 0.345f : 0.27f) * S;
    g.setColour (atOpacity (paleText, a));
    g.drawLine ({ pointOnKnob (centre, p, inner), pointOnKnob (centre, p, outer) }, (style.large ? 0.05f : 0.045f) * S);

    if (! style.large || style.text.isEmpty())
        return;

    const float height = std::max (0.27f * S, 5.0f);
    auto font = fontForText (cachedFont (fontKind::tabular, height, true, -0.02f), style.text);
    const float u = 0.285f * S;
    const float w = cachedTextWidth (font, style.text);
    // With S = 60 the cap leaves 33.2 for text; a 40-wide text goes from height 16.2 to about
    // 13.4. The floor of 4 wins for very long text, which can then still be too wide.
    if (w > 2.0f * u - 1.0f)
    {
        // Shrink to fit the cap; the font keeps its own height factor.
        const float fitted = juce::jlimit (0.1f, 10000.0f, std::max (height * (2.0f * u - 1.0f) / w, 4.0f));
        font = font.withHeight (font.getHeight() * fitted / height);
    }
    g.setFont (font);
    g.setColour (atOpacity (style.warn ? amber : brightText, a));
    g.drawText (style.text, juce::Rectangle<float> (centre.x - u - 2.0f, centre.y - u, 2.0f * u + 4.0f, 2.0f * u),
                juce::Justification::centred, false);
}

// ---- the face -------------------------------------------------------------------------------
void paintKnobFace (juce::Graphics& g, const juce::Component& component, juce::Point<float> centre, float r,
                    float value, float start, float end, const KnobFaceStyle& style)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The negated test also sends a NaN scale to direct painting, which needs no pixel grid.
    if (g.getInternalContext().isVectorDevice() || ! (s > 0.0f))
    {
        strokeKnobTrack (g, centre, r, start, end);
        if (style.valueArc)
            paintKnobValueArc (g, centre, r, value, start, end, style);
        paintKnobBody (g, centre, r, style.large);
        paintKnobPointer (g, centre, r, value, start, end, style);
        return;
    }

    const float S = knobSizeForRadius (r);
    const int typeId = imageTypeIdForContext (g);

    // Half the track's stroke width plus two units of margin, so its rounded ends are not cut off
    // by the image.
    const float m = r + 0.035f * S + 2.0f;
    cachedKnobTrackImage (g, component, { knobImageKind::track, typeId, r, start, end, s, 0, 0 },
                          { centre.x - m, centre.y - m, 2.0f * m, 2.0f * m }, centre, r, start, end);

    // The arc goes between the two images because the body's shadow falls over part of it.
    if (style.valueArc)
        paintKnobValueArc (g, centre, r, value, start, end, style);

    // The shadow's radius plus its downward shift plus a margin; a larger shadow in paintKnobBody
    // needs a larger value here.
    const float n = (style.large ? 0.425f : 0.38f) * S + 0.04f * S + 2.0f;
    // Zero angles let knobs with different ranges share one body image. Both phases are filled in
    // by drawCachedKnobImage.
    cachedKnobBodyImage (g, component,
                         { style.large ? knobImageKind::largeBody : knobImageKind::smallBody, typeId, r, 0.0f, 0.0f, s, 0, 0 },
                         { centre.x - n, centre.y - n, 2.0f * n, 2.0f * n }, centre, r, style.large);

    paintKnobPointer (g, centre, r, value, start, end, style);
}

// ---- the cache ------------------------------------------------------------------------------
bool KnobImageKey::operator< (const KnobImageKey& other) const noexcept
{
    // Whatever changes the rendered pixels must be compared here, or a lookup could return an
    // image made for other settings.
    return std::tie (kind, imageTypeId, radius, start, end, scale, phaseX, phaseY)
           < std::tie (other.kind, other.imageTypeId, other.radius, other.start, other.end, other.scale, other.phaseX,
                       other.phaseY);
}

KnobImageCache& knobImageCache()
{
    static KnobImageCache cache;
    return cache;
}

void clearKnobImageCache() { knobImageCache().images.clear(); }

void dropKnobImagesNotAtScale (float scale)
{
    auto& images = knobImageCache().images;
    std::erase_if (images, [scale] (const auto& entry) { return ! juce::exactlyEqual (entry.first.scale, scale); });
}

juce::Point<int> deviceGridOffsetOf (const juce::Component& component)
{
    juce::Point<int> offset;
    // A knob at (10, 20) in a panel at (100, 50) directly inside the editor gives (110, 70).
    for (auto* c = &component; c != nullptr && c->getParentComponent() != nullptr; c = c->getParentComponent())
    {
        if (c->isTransformed() || dynamic_cast<const juce::AudioProcessorEditor*> (c) != nullptr)
            break;
        offset += c->getPosition();
    }
    return offset;
}

void cachedKnobTrackImage (juce::Graphics& g, const juce::Component& component, KnobImageKey key,
                           juce::Rectangle<float> area, juce::Point<float> centre, float r, float start, float end)
{
    drawCachedKnobImage (g, component, key, area,
                         [&] (juce::Graphics& ig) { strokeKnobTrack (ig, centre, r, start, end); });
}

void cachedKnobBodyImage (juce::Graphics& g, const juce::Component& component, KnobImageKey key,
                          juce::Rectangle<float> area, juce::Point<float> centre, float r, bool large)
{
    drawCachedKnobImage (g, component, key, area, [&] (juce::Graphics& ig) { paintKnobBody (ig, centre, r, large); });
}

// ---- stepped knobs ---------------------------------------------------------------------------
void paintStepBox (juce::Graphics& g, juce::Rectangle<float> rect, const juce::String& text, bool enabled,
                   juce::Colour valueColour)
{
    const float x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    paintWell (g, rect, lcdTop, glass);

    g.setColour (black);
    g.fillRect (x + w - 11.0f, y + 1.0f, 1.0f, h - 2.0f);
    g.setColour (withAlphaByte (warm, 19));
    g.fillRect (x + w - 10.0f, y + 1.0f, 1.0f, h - 2.0f);

    // The text is centred in the space left of the divider, not in the whole box; the clamp covers
    // boxes narrower than the 11-unit arrow strip.
    drawSoftBoldText (g, text, { x, y, std::max (0.0f, w - 11.0f), h }, juce::Justification::centred,
                      enabled ? valueColour : dimText, cachedFont (fontKind::tabular, 10.5f, true));
    paintStepperArrows (g, { x + w - 5.0f, y + 0.5f * h }, 5.2f, 3.2f, 2.0f, dimText);

    if (! enabled)
    {
        // Drawn last, so the strike runs over the text and the arrows alike.
        g.setColour (mutedText);
        g.drawLine (x + 2.0f, y + h - 2.0f, x + w - 2.0f, y + 2.0f, 1.0f);
    }
}
} // namespace varn
