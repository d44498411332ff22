#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// Whether a window of width x height follows the size rule: within the limits, with the
// height of its width.
bool followsSizeRule (int width, int height) noexcept;

// The width whose window is `height` high: the height times 1129 / 728, rounded and clamped to
// the limits (its height is `height` again within the limits).
int widthForHeight (int height) noexcept;

// The largest window of the size rule inside width x height (each first clamped to the limits):
// the width's own window when it fits, else the window of the height.
juce::Point<int> sizeWithin (int width, int height) noexcept;

// The window's size check: the limits, and the height of the width. The framework's own aspect
// rule is not used: it derives the width from the height wherever the asked size is a hair wider
// than 1129 : 728 (every size whose height was rounded down), which loses a pixel of width for
// about a sixth of the widths (931 x 600 came back 930 x 600), and a host's check of the size
// sees the rule only through that aspect. So the aspect stays unset (a host's check keeps any
// size within the limits) and the rule is kept here, for the corner grip, and by the editor
// itself for a size a host gave it (NativeEditor::resized).
class WindowSizeRule : public juce::ComponentBoundsConstrainer
{
public:
    WindowSizeRule();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;
};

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
