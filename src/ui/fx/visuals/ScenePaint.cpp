/*
 * Paints a scene's items in order, so later ones lie on top, and paints its labels into boxes the
 * caller supplies. strokeSceneItems can turn the line paths into fillable outlines ahead of time;
 * paintSceneItems pairs them with the items by index, and paintSceneItem uses one only while it
 * still matches the item's kind, path and display scale. Otherwise the path is stroked directly,
 * so outdated outlines cost time but do not change which shape is drawn.
 */
#include "ui/fx/visuals/ScenePaint.h"

#include "ui/base/DrawKit.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
const juce::Colour inkDim { 0xFFA59E98 };
const juce::Colour inkLight { 0xFFC3BDB8 };
const juce::Colour inkBright { 0xFFE2DDD9 };

// A NaN gives 0, so an item with such an opacity is invisible.
float clamp01 (float v) noexcept { return std::max (0.0f, std::min (v, 1.0f)); }

// The limit comes before the cast, because 256 cast to a byte would wrap to 0 and make the colour
// transparent.
juce::Colour byteAlpha (juce::Colour c, int alpha) noexcept { return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha)); }

void fill (juce::Graphics& g, const juce::Path& p, juce::Colour c)
{
    g.setColour (c);
    g.fillPath (p);
}

// The ARGB colour with its own alpha scaled by g (at most 255).
juce::Colour scaledColour (juce::uint32 argb, float g) noexcept
{
    const juce::Colour c (argb);
    // An alpha of 128 at g = 0.5 becomes 64.
    return byteAlpha (c, (int) std::lround (std::min (255.0f, (float) c.getAlpha() * g)));
}

// The stroke each line kind draws its path with (a width of 0: the kind strokes nothing).
juce::PathStrokeType lineStrokeOf (int32_t kind) noexcept
{
    const auto plain = [] (float w) {
        return juce::PathStrokeType (w, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    };
    const auto round = [] (float w) {
        return juce::PathStrokeType (w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    // A kind missing here gets width 0, and strokeSceneItems then makes no outline for it. A new
    // line kind needs a case both here and in paintSceneItem.
    switch (kind)
    {
        case GridLine:
        case InkBox:
        case InkFaintLine:
        case ColourLine: return plain (0.8f);
        case Accent2Line: return plain (1.0f);
        case InkCurve:
        case AccentCurve: return round (1.0f);
        case GlowCurve:
        case GlowCurveFilled: return round (1.3f);
        default: return plain (0.0f);
    }
}

bool hasHalo (int32_t kind) noexcept { return kind == GlowCurve || kind == GlowCurveFilled; }

// Strokes the item's path, or fills its outline when one was made for this very path.
struct ItemStroker
{
    juce::Graphics& g;
    const SceneItem& item;
    const ItemOutlines* outlines;

    void line (juce::Colour c) const
    {
        g.setColour (c);
        if (outlines != nullptr)
            g.fillPath (outlines->line);
        else
            g.strokePath (item.path, lineStrokeOf (item.kind));
    }

    // The wide halo goes down first at 14 % of the opacity, and the line is drawn over it. The
    // direct route passes the same 1.3 px that lineStrokeOf gives the glow kinds; keep the two
    // equal, or the line would change width when outlines come into use.
    void glow (float opacity, juce::Colour c) const
    {
        if (outlines == nullptr)
        {
            strokePathWithHalo (g, item.path, opacity, 1.3f, c);
            return;
        }
        g.setColour (atOpacity (c, 0.14f * opacity));
        g.fillPath (outlines->halo);
        g.setColour (atOpacity (c, opacity));
        g.fillPath (outlines->line);
    }
};

bool outsideClip (juce::Graphics& g, const SceneItem& item)
{
    // Strokes reach a little beyond the geometry (the halo is 7 px wide).
    auto bounds = item.path.getBounds();
    if (item.kind == GlowCurveFilled)
        bounds = bounds.getUnion (item.fillPath.getBounds());
    // Half of the 7 px halo is 3.5 px, so a margin of 4 covers it. A wider stroke would need a
    // larger margin, or items would vanish near the clip's edge.
    return ! g.getClipBounds().toFloat().intersects (bounds.expanded (4.0f));
}
} // namespace

juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept
{
    // Replaces the colour's own alpha, unlike scaledColour, which multiplies it: 0.5 gives 128.
    return byteAlpha (colour, (int) std::lround (clamp01 (alpha) * 255.0f));
}

void paintSceneItem (juce::Graphics& g, const SceneItem& item, const FeedScene& scene, juce::Colour accent,
                     juce::Colour accent2, const ItemOutlines* outlines)
{
    // The range check relies on GridLine and ColourLine being the first and last kinds of the
    // enum; a kind added after ColourLine would not be painted.
    if (item.path.isEmpty() || item.kind < GridLine || item.kind > ColourLine || outsideClip (g, item))
        return;
    // An outline made for a higher scale is still fine enough at a lower one, so only a larger
    // physical scale rejects it. A kind of -1 matches no item and is rejected here too.
    if (outlines != nullptr
        && (outlines->kind != item.kind || outlines->source != item.path
            || g.getInternalContext().getPhysicalPixelScaleFactor() > outlines->scale))
        outlines = nullptr;
    const ItemStroker strokes { g, item, outlines };
    const float o = clamp01 (item.opacity);
    const auto& p = item.path;
    // GridLine, GridFill, InkFill, InkCurve and InkBox use fixed alphas and ignore the item's
    // opacity. Where a kind has both a fill and a line, the fill comes first so that it does not
    // cover the line.
    switch (item.kind)
    {
        case GridLine: strokes.line (juce::Colour (0x24FFECD6)); break;
        case GridFill: fill (g, p, juce::Colour (0x38FFECD6)); break;
        case InkFill: fill (g, p, byteAlpha (inkDim, 173)); break;
        case InkCurve: strokes.line (byteAlpha (inkDim, 158)); break;
        case InkBox:
            // A curve's box fills the region its fillPath closes (the curve alone otherwise).
            fill (g, item.fillPath.isEmpty() ? p : item.fillPath, byteAlpha (inkDim, 31));
            strokes.line (byteAlpha (inkDim, 128));
            break;
        case InkShade: fill (g, p, withAlpha (inkDim, 0.6f * o)); break;
        case GlowCurve: strokes.glow (o, accent); break;
        case GlowCurveFilled:
            if (! item.fillPath.isEmpty())
                fillPathFade (g, item.fillPath, scene.area.getY(), scene.area.getBottom(), 0.26f * o, 0.08f * o, accent);
            strokes.glow (o, accent);
            break;
        case AccentFill:
        case AccentFillB:
        case AccentFillC: fill (g, p, withAlpha (accent, o)); break;
        case LightFill: fill (g, p, withAlpha (inkLight, o)); break;
        case Accent2Fill: fill (g, p, withAlpha (accent2, o)); break;
        case Accent2Line: strokes.line (withAlpha (accent2, o)); break;
        case InkFaintLine: strokes.line (withAlpha (inkDim, 0.42f * o)); break;
        case AccentCurve: strokes.line (withAlpha (accent, 0.85f * o)); break;
        case LightShade: fill (g, p, withAlpha (inkLight, 0.85f * o)); break;
        // Uses the default accent whatever accent the caller passes.
        case HouseAccentFill: fill (g, p, withAlpha (juce::Colour (defaultAccent), o)); break;
        case ShadowFill: fill (g, p, withAlpha (juce::Colours::black, o)); break;
        case ColourFill: fill (g, p, scaledColour (item.colour, o)); break;
        case ColourLine: strokes.line (scaledColour (item.colour, o)); break;
        default: break;
    }
}

void paintSceneItems (juce::Graphics& g, const FeedScene& scene, juce::Colour accent, juce::Colour accent2,
                      float modelOpacity, const std::vector<ItemOutlines>* outlines)
{
    const float model = clamp01 (modelOpacity);
    // With a different count the indices could pair an item with another's outline, so the whole
    // set is left out.
    const bool matched = outlines != nullptr && outlines->size() == scene.items.size();
    for (size_t i = 0; i < scene.items.size(); ++i)
    {
        const auto& item = scene.items[i];
        const ItemOutlines* made = matched ? &(*outlines)[i] : nullptr;
        if (! item.modelOnly || model >= 1.0f)
            paintSceneItem (g, item, scene, accent, accent2, made);
        else if (model > 0.0f)
        {
            // Drawing into a layer fades the item as a whole; scaling each colour instead would
            // let the halo and fill show through the line where they overlap. At 0 the item is
            // skipped, and at 1 it needs no layer.
            g.beginTransparencyLayer (model);
            paintSceneItem (g, item, scene, accent, accent2, made);
            g.endTransparencyLayer();
        }
    }
}

std::vector<ItemOutlines> strokeSceneItems (const FeedScene& scene, float scale)
{
    // One entry per item, including those with nothing to stroke, because the painter pairs them
    // by index.
    std::vector<ItemOutlines> out (scene.items.size());
    for (size_t i = 0; i < scene.items.size(); ++i)
    {
        const auto& item = scene.items[i];
        auto& o = out[i];
        o.kind = item.kind;
        o.scale = scale;
        const auto type = lineStrokeOf (item.kind);
        if (item.path.isEmpty() || type.getStrokeThickness() <= 0.0f)
        {
            o.kind = -1; // nothing to stroke: the item paints as it always does
            continue;
        }
        // The copy lets the painter notice that an item's path has since changed.
        o.source = item.path;
        // The scale only refines how curves are approximated; the outline stays in the scene's own
        // coordinates.
        type.createStrokedPath (o.line, item.path, {}, scale);
        if (hasHalo (item.kind))
            juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
                .createStrokedPath (o.halo, item.path, {}, scale);
    }
    return out;
}

juce::Font labelFont (const juce::String& text)
{
    return fontForText (cachedFont (fontKind::tabular, 8.0f, false), text);
}

// Measures with the same 8-point-high font that labelFont starts from; change both together, or
// boxes sized by this width would no longer suit the text.
float labelTextWidth (const juce::String& text)
{
    return cachedTextWidth (cachedFont (fontKind::tabular, 8.0f, false), text);
}

// The label's position and anchor are not read here: the caller must already have worked them into
// the box. A style other than 0 or 1 is drawn in the bright ink.
void paintSceneLabel (juce::Graphics& g, const SceneLabel& label, Rect box)
{
    if (label.text.isEmpty() || box.isEmpty())
        return;
    juce::Colour colour = inkBright;
    if (label.style == 0)
    {
        g.setColour (byteAlpha (glass, 184));
        g.fillRect (box);
        colour = inkLight;
    }
    else if (label.style == 1)
        colour = inkDim;
    g.setColour (colour);
    g.setFont (labelFont (label.text));
    // The last argument turns off the ellipsis, so a box that is too narrow does not shorten the
    // text to dots.
    g.drawText (label.text, box, juce::Justification::centred, false);
}
} // namespace varn::fxfeed
