#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The faces the FX page paints: a slot strip's tinted face (with an optional grain of faint
// lines that is the same for the same seed), the faces of its sections, the vertical type
// selector with its rotated label, and the blocks of the unit palette with the drag image
// made from one. The colours come from the unit's badge (fxUnitBadge).
//
// Face state, shared by the palette block and the type selector: 0 normal, 1 hovered,
// 2 pressed (or being dragged), 3 and 5 dimmed, 4 marked (hatched; type selector only).
namespace varn
{
namespace faceState
{
inline constexpr int normal = 0;
inline constexpr int hovered = 1;
inline constexpr int pressed = 2;
inline constexpr int dimmed = 3;
inline constexpr int marked = 4;
inline constexpr int dimmedToo = 5;
} // namespace faceState

// The accent the faces draw their bar and line in: moved 20 % toward ink, faint when dimmed.
juce::Colour faceBarColour (juce::Colour accent, int state);
// The accent wash over a face: the palette block's, or the type selector's (stronger).
float faceWashOpacity (int state, bool selector) noexcept;
// The type selector's outline opacity.
float selectorOutlineOpacity (int state) noexcept;

// The grain's line strengths: one value in [0, 0.03) per line, the same for the same seed.
float grainStrength (juce::uint64& state) noexcept;
juce::uint64 grainStart (int seed) noexcept;

void paintTintedChamferFace (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, bool grain, int seed,
                             float chamfer);
void paintSegmentFace (juce::Graphics& g, juce::Rectangle<float> r, bool selected);
void paintTypeSelectFace (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour fill,
                          juce::Colour accent, bool empty, int state);

// Runs the painter with the rectangle turned a quarter turn counter-clockwise about its
// centre, so that what it draws runs from bottom to top.
using LabelPainter = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;
void drawRotatedLabel (juce::Graphics& g, juce::Rectangle<float> r, const LabelPainter& painter);
// The type selector's two labels, painted in the rotated frame (the rectangle's width is
// the selector's height).
void drawEmptySlotLabel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, int state);
void drawSlotTypeLabel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, juce::Colour accent,
                        int state);

// A palette block: a small plate with the unit's accent band, inset by `band` on each side
// (with grips in those margins when the band is 4 or more), and its caption.
void paintPaletteBlock (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, const juce::String& text,
                        int state, float band, const juce::Font& font);
// The block as a drag image: rendered at twice the display scale and returned at scale 2.
juce::ScaledImage makePaletteBlockImage (const juce::String& text, float width, float height, float displayScale,
                                         juce::Colour accent, float band);
} // namespace varn
