#pragma once

#include "ui/base/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <span>

// The base of the drawing kit: the chamfer (the 45-degree cut of a plate's top-left and
// usually bottom-right corner), gradient fills from stop lists, outlines, bevel lines,
// shadows, glows and the three plate painters. Every painter is a free function that takes
// the graphics context first and the area second, in the component's logical coordinates,
// keeps no state, paints nothing for an area of zero or negative width or height, and
// restores the clip when it clips.
namespace varn
{
// How far a chamfer moves when its rectangle is inset by d on every side: d x (2 - sqrt 2).
inline constexpr float chamferInsetFactor = 0.58578646f;
// How far the cut edge moves when a stroke of thickness t sits inside it: t x (1 - sqrt 2 / 2).
inline constexpr float chamferStrokeFactor = 0.29289323f;

// The rectangle inset by d on every side, its size at least 0.
inline juce::Rectangle<float> insetRect (juce::Rectangle<float> r, float d) noexcept
{
    return { r.getX() + d, r.getY() + d, std::max (0.0f, r.getWidth() - 2.0f * d),
             std::max (0.0f, r.getHeight() - 2.0f * d) };
}

// The rectangle grown by d on every side, its size at least 0.
inline juce::Rectangle<float> grownRect (juce::Rectangle<float> r, float d) noexcept
{
    return { r.getX() - d, r.getY() - d, std::max (0.0f, r.getWidth() + 2.0f * d),
             std::max (0.0f, r.getHeight() + 2.0f * d) };
}

// A colour at an opacity (0 at or below 0, 255 at or above 1).
inline juce::Colour atOpacity (juce::Colour c, float opacity) noexcept
{
    return c.withAlpha (juce::jlimit (0.0f, 1.0f, opacity));
}

// ---- chamfer geometry ---------------------------------------------------------------------
// A negative request asks for the default rule: a fifth of the short side, 3 to 20 px; the
// result never exceeds a quarter of the short side.
float chamferFor (juce::Rectangle<float> r, float requested) noexcept;
// The chamfer the painters use: an explicit request can only make it smaller than the
// default rule. Buttons, keys and chips ask for 7.
float chamferSize (juce::Rectangle<float> r, float requested) noexcept;

juce::Path chamferedRectPath (juce::Rectangle<float> r, float chamfer, bool bothCorners);

// The component property that carries an explicit chamfer ("varnChamfer", a double).
const juce::Identifier& varnChamferId();
void setChamfer (juce::Component& component, double size);

// ---- fills, lines and shadows -------------------------------------------------------------
struct GradientStop
{
    float position = 0.0f; // 0 to 1
    juce::Colour colour;
};

// The first stop's colour at the top and the last stop's at the bottom, with every inner
// stop (strictly between 0 and 1) in list order.
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, std::span<const GradientStop> stops);
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<GradientStop> stops);
void fillChamferedGradient (juce::Graphics& g, juce::Rectangle<float> r, float chamfer,
                            std::span<const GradientStop> stops, bool bothCorners = true);
void fillChamferedGradient (juce::Graphics& g, juce::Rectangle<float> r, float chamfer,
                            std::initializer_list<GradientStop> stops, bool bothCorners = true);

// 1 px lines along the four edges, inside the rectangle.
void drawEdgeLines (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour left, juce::Colour right,
                    juce::Colour bottom);

void strokeChamferedRect (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, juce::Colour colour,
                          float thickness, bool bothCorners = true);
// 1 px bevel lines on half-pixel centres, each edge in its colour (transparent edges skipped).
void strokeChamferedBevel (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, juce::Colour top,
                           juce::Colour left, juce::Colour right, juce::Colour bottom);
void strokeBevelSegment (juce::Graphics& g, juce::Line<float> line, juce::Colour colour);
// The top-left cut, then along the top edge for the length.
void strokeChamferAccent (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float length, float thickness,
                          juce::Colour colour);
// The cut edge of the bottom-right corner.
void strokeChamferDiagonal (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float thickness,
                            juce::Colour colour);
// An outline the margin outside the rectangle, its chamfer following the rectangle's.
void strokeChamferRing (juce::Graphics& g, juce::Rectangle<float> r, float margin, juce::Colour colour,
                        float thickness);
void strokeDashedChamfer (juce::Graphics& g, juce::Rectangle<float> r, float chamfer);

void paintInnerShadow (juce::Graphics& g, juce::Rectangle<float> r, float offset, float size, float alpha);
void paintShadowBelow (juce::Graphics& g, juce::Rectangle<float> r, float offset, float size, float alpha);
void paintGlowAround (juce::Graphics& g, juce::Rectangle<float> r, float size, float strength, juce::Colour colour);
void paintChamferedGlow (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float size, float strength,
                         juce::Colour colour);
void paintCapShadow (juce::Graphics& g, juce::Rectangle<float> r, float chamfer);
void paintCapBevel (juce::Graphics& g, juce::Rectangle<float> r, float chamfer);

// ---- plates -------------------------------------------------------------------------------
struct PlateStyle
{
    juce::Colour top, mid, bottom;
    float midStop = 0.18f;
    juce::Colour edge;
    bool sheen = true;
    juce::Colour litLine, shadowLine;
    bool accentTick = false;
    float accentTickLength = 0.0f;
    bool diagonal = true;
    float intensity = 1.0f; // scales the alpha of the diagonal and of the tick
    bool bothCorners = true;
};

PlateStyle defaultPlateStyle();
void paintPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, const PlateStyle& style);
void paintPanelPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, float tickLength);
// A negative chamfer takes the default rule with the request 10.
void paintRaisedPlate (juce::Graphics& g, juce::Rectangle<float> r, float chamfer = -1.0f);
} // namespace varn
