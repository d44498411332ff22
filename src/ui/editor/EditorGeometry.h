#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor lays out one design of 1129 x 728 pixels and scales it as a whole to the window
// width; the window keeps that aspect between half and double the design size. These are the
// numbers and the two size rules (the size a new window opens at, and the size of a scale).
namespace varn::editor
{
inline constexpr int designWidth = 1129;
inline constexpr int designHeight = 728;
inline constexpr int minWidth = 564, minHeight = 364;
inline constexpr int maxWidth = 2258, maxHeight = 1456;
inline constexpr double aspectRatio = 1129.0 / 728.0;
// Height over width of the design, as the stored sizes are judged.
inline constexpr float heightPerWidth = 0.6448184f;
// A stored height may stray this far (as a ratio) before the stored width is distrusted.
inline constexpr float storedAspectTolerance = 0.02f;
// A new window opens at 1.1 x the design size (1242 x 801).
inline constexpr float defaultScale = 1.1f;

// The OpenGL context's image cache.
inline constexpr size_t glImageCacheBytes = 32u * 1024u * 1024u;

// The window a new editor opens at from the width and height kept in the processor (0 when
// never stored): the stored width when it lies within the limits and the stored height
// vouches for it, else the default; the height always follows the width.
juce::Point<int> initialEditorSize (int storedWidth, int storedHeight) noexcept;

// The window of a UI scale: the width of the scale (clamped to the limits) and its height.
juce::Point<int> editorSizeForScale (float scale) noexcept;

// The height of the window of a width: the width times 728 / 1129, rounded.
int heightForWidth (int width) noexcept;

// The aspect the window's size check keeps while the window is `width` wide: that width over
// its height. It differs from 1129 : 728 only by the rounding of the height (under 0.14 % at
// the smallest window), and it lets a host's check of the window's own size (a VST3 host asks
// the plug-in to confirm a size before it applies it) return that size: with 1129 : 728 itself
// the framework keeps the height of a window a hair wider than the design and rounds the
// width down from it, so 931 x 600 (75 %) would come back as 930 x 600.
double windowAspectForWidth (int width) noexcept;

// The layout rectangles of the window's children, in design pixels.
namespace rects
{
inline const juce::Rectangle<int> header { 10, 10, 1109, 34 };
inline const juce::Rectangle<int> leftColumn { 10, 54, 400, 574 };
inline const juce::Rectangle<int> wideColumns { 10, 54, 1109, 574 };
inline const juce::Rectangle<int> modSection { 420, 54, 699, 297 };
inline const juce::Rectangle<int> filterSection { 420, 361, 699, 267 };
inline const juce::Rectangle<int> rightColumn { 420, 54, 699, 574 };
inline const juce::Rectangle<int> keyboardBar { 10, 638, 1109, 80 };
inline const juce::Rectangle<int> settingsOverlay { 0, 0, 1129, 728 };
inline const juce::Rectangle<int> settingsSheet { 40, 30, 1049, 668 };
} // namespace rects
} // namespace varn::editor
