#pragma once

#include "ui/base/Plates.h"

// The second layer of the drawing kit: recessed wells and display beds, glass windows, key
// caps, small caps, slabs and chips, fader caps and thumbs, LEDs and status dots, the small
// icon buttons, text tabs, a few path helpers, grip dots and the drag image of a
// modulation-source chip. Like the first layer, every painter paints nothing for an area of
// zero or negative size and restores the clip when it clips.
namespace varn
{
// ---- wells and displays -------------------------------------------------------------------
// A recessed chamfered well; the square form when the chamfer is 0 or the well is 4 px or
// less in either direction.
void paintChamferedWell (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, bool bothCorners = true);
void paintWell (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom);
void paintChamferedWellFill (juce::Graphics& g, juce::Rectangle<float> r, float chamfer, juce::Colour top,
                             juce::Colour bottom);

// A display bed may be tinted 10 % toward a unit's colour.
struct BedTint
{
    juce::Colour colour;
    bool on = false;
};
void paintBed (juce::Graphics& g, juce::Rectangle<float> r, BedTint tint = {});
void paintGlass (juce::Graphics& g, juce::Rectangle<float> r);
void paintCornerSheen (juce::Graphics& g, juce::Rectangle<float> r);

// ---- caps, slabs and chips ----------------------------------------------------------------
void paintKeyCap (juce::Graphics& g, juce::Rectangle<float> r, bool down, bool hover);
void paintSmallCap (juce::Graphics& g, juce::Rectangle<float> r);
void paintDarkSlab (juce::Graphics& g, juce::Rectangle<float> r, float bandHeight);
void paintAccentChip (juce::Graphics& g, juce::Rectangle<float> r, bool pressed, bool hover, bool glow);
void paintFaderCap (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour indexColour);
void paintFaderThumb (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour barColour, bool active);
void paintTextTab (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit,
                   const juce::Font& font, bool hover, juce::Colour colour);

// ---- LEDs, dots and icon buttons ----------------------------------------------------------
// The LED button's LED is lit only while the button is down and lit.
void paintLedButton (juce::Graphics& g, juce::Rectangle<float> r, bool down, bool lit);
void paintPowerButton (juce::Graphics& g, juce::Rectangle<float> r, bool on);
void paintCloseButton (juce::Graphics& g, juce::Rectangle<float> r, bool hot, bool pressed);
void paintArrowButton (juce::Graphics& g, juce::Rectangle<float> r, bool right, bool pressed);
void paintLed (juce::Graphics& g, juce::Point<float> centre, float diameter, bool on, float ringWidth);
// Off, the dot is always the 7 px square, whatever the size.
void paintLitDot (juce::Graphics& g, juce::Point<float> centre, bool on, float size, juce::Colour colour);
void paintStepperArrows (juce::Graphics& g, juce::Point<float> centre, float width, float height, float gap,
                         juce::Colour colour);

// The icons of the icon buttons (SVG path texts in a 12-unit box).
namespace icons
{
inline constexpr const char* power = "M6 1.2v4.3M3.4 3a4.1 4.1 0 1 0 5.2 0";
inline constexpr const char* close = "M3.2 3.2 8.8 8.8M8.8 3.2 3.2 8.8";
inline constexpr const char* arrowRight = "M1.5 6h8.7M6.5 2.2 10.3 6 6.5 9.8";
inline constexpr const char* arrowLeft = "M10.5 6H1.8M5.5 2.2 1.7 6l3.8 3.8";
} // namespace icons

// ---- lines and path helpers ---------------------------------------------------------------
void drawEtchedLine (juce::Graphics& g, float x, float y, float length, bool horizontal);
void drawWarmLine (juce::Graphics& g, float position, float from, float to, bool vertical, float opacity);
void strokePathEmbossed (juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour);
void fillPathEmbossed (juce::Graphics& g, const juce::Path& path, juce::Colour colour);
void strokePathWithHalo (juce::Graphics& g, const juce::Path& path, float opacity, float thickness,
                         juce::Colour colour);
void fillPathFade (juce::Graphics& g, const juce::Path& path, float y1, float y2, float opacity1, float opacity2,
                   juce::Colour colour);
void paintGripDots (juce::Graphics& g, juce::Point<float> origin, juce::Colour colour);

// The drag image of a modulation-source chip: 92 x 24 logical pixels, drawn at scale 2.
juce::ScaledImage makeSourceDragImage (const juce::String& text, juce::Colour colour);
} // namespace varn
