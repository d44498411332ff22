#include "ui/fx/ScenePaint.h"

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

float clamp01 (float v) noexcept { return std::max (0.0f, std::min (v, 1.0f)); }

juce::Colour byteAlpha (juce::Colour c, int alpha) noexcept { return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha)); }

void fill (juce::Graphics& g, const juce::Path& p, juce::Colour c)
{
    g.setColour (c);
    g.fillPath (p);
}

void stroke (juce::Graphics& g, const juce::Path& p, juce::Colour c, float width, bool rounded = false)
{
    g.setColour (c);
    g.strokePath (p, rounded ? juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                             : juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// The ARGB colour with its own alpha scaled by g (at most 255).
juce::Colour scaledColour (juce::uint32 argb, float g) noexcept
{
    const juce::Colour c (argb);
    return byteAlpha (c, (int) std::lround (std::min (255.0f, (float) c.getAlpha() * g)));
}

bool outsideClip (juce::Graphics& g, const SceneItem& item)
{
    // Strokes reach a little beyond the geometry (the halo is 7 px wide).
    auto bounds = item.path.getBounds();
    if (item.kind == GlowCurveFilled)
        bounds = bounds.getUnion (item.fillPath.getBounds());
    return ! g.getClipBounds().toFloat().intersects (bounds.expanded (4.0f));
}
} // namespace

juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept
{
    return byteAlpha (colour, (int) std::lround (clamp01 (alpha) * 255.0f));
}

void paintSceneItem (juce::Graphics& g, const SceneItem& item, const FeedScene& scene, juce::Colour accent,
                     juce::Colour accent2)
{
    if (item.path.isEmpty() || item.kind < GridLine || item.kind > ColourLine || outsideClip (g, item))
        return;
    const float o = clamp01 (item.opacity);
    const auto& p = item.path;
    switch (item.kind)
    {
        case GridLine: stroke (g, p, juce::Colour (0x24FFECD6), 0.8f); break;
        case GridFill: fill (g, p, juce::Colour (0x38FFECD6)); break;
        case InkFill: fill (g, p, byteAlpha (inkDim, 173)); break;
        case InkCurve: stroke (g, p, byteAlpha (inkDim, 158), 1.0f, true); break;
        case InkBox:
            fill (g, p, byteAlpha (inkDim, 31));
            stroke (g, p, byteAlpha (inkDim, 128), 0.8f);
            break;
        case InkShade: fill (g, p, withAlpha (inkDim, 0.6f * o)); break;
        case GlowCurve: strokePathWithHalo (g, p, o, 1.3f, accent); break;
        case GlowCurveFilled:
            if (! item.fillPath.isEmpty())
                fillPathFade (g, item.fillPath, scene.area.getY(), scene.area.getBottom(), 0.26f * o, 0.08f * o, accent);
            strokePathWithHalo (g, p, o, 1.3f, accent);
            break;
        case AccentFill:
        case AccentFillB:
        case AccentFillC: fill (g, p, withAlpha (accent, o)); break;
        case LightFill: fill (g, p, withAlpha (inkLight, o)); break;
        case Accent2Fill: fill (g, p, withAlpha (accent2, o)); break;
        case Accent2Line: stroke (g, p, withAlpha (accent2, o), 1.0f); break;
        case InkFaintLine: stroke (g, p, withAlpha (inkDim, 0.42f * o), 0.8f); break;
        case AccentCurve: stroke (g, p, withAlpha (accent, 0.85f * o), 1.0f, true); break;
        case LightShade: fill (g, p, withAlpha (inkLight, 0.85f * o)); break;
        case HouseAccentFill: fill (g, p, withAlpha (juce::Colour (defaultAccent), o)); break;
        case ShadowFill: fill (g, p, withAlpha (juce::Colours::black, o)); break;
        case ColourFill: fill (g, p, scaledColour (item.colour, o)); break;
        case ColourLine: stroke (g, p, scaledColour (item.colour, o), 0.8f); break;
        default: break;
    }
}

void paintSceneItems (juce::Graphics& g, const FeedScene& scene, juce::Colour accent, juce::Colour accent2,
                      float modelOpacity)
{
    const float model = clamp01 (modelOpacity);
    for (const auto& item : scene.items)
    {
        if (! item.modelOnly || model >= 1.0f)
            paintSceneItem (g, item, scene, accent, accent2);
        else if (model > 0.0f)
        {
            g.beginTransparencyLayer (model);
            paintSceneItem (g, item, scene, accent, accent2);
            g.endTransparencyLayer();
        }
    }
}

juce::Font labelFont (const juce::String& text)
{
    return fontForText (cachedFont (fontKind::tabular, 8.0f, false), text);
}

float labelTextWidth (const juce::String& text)
{
    return cachedTextWidth (cachedFont (fontKind::tabular, 8.0f, false), text);
}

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
    g.drawText (label.text, box, juce::Justification::centred, false);
}
} // namespace varn::fxfeed
