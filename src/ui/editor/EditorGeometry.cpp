/*
 * Computes window sizes that keep the design's aspect. The width leads: heights come from
 * heightForWidth(), and a given height is first turned into a width. Rounding lets neighbouring
 * widths share a height (930 and 931 both give 600), so going from height back to width need not
 * return the width one started with. WindowSizeRule applies the same functions to a window being
 * dragged.
 */
#include "ui/editor/EditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace varn::editor
{
namespace
{
// Nearest integer, ties to even (the rounding the sizes are specified with).
int roundEven (float v) noexcept { return static_cast<int> (std::nearbyint (v)); }
} // namespace

juce::Point<int> initialEditorSize (int storedWidth, int storedHeight) noexcept
{
    int w = storedWidth;
    const float ratio = static_cast<float> (storedHeight) / static_cast<float> (std::max (storedWidth, 1));
    // With nothing stored the width 0 fails the first test and 1242 x 801 results. A stored 1129 x
    // 740 has ratio 0.655, within the tolerance, and opens at 1129 x 728; 1129 x 700 has 0.620 and
    // falls to the default.
    if (w < minWidth || w > maxWidth || std::abs (ratio - heightPerWidth) >= storedAspectTolerance)
        w = roundEven (defaultScale * static_cast<float> (designWidth));
    return { w, roundEven (static_cast<float> (w) * heightPerWidth) };
}

juce::Point<int> editorSizeForScale (float scale) noexcept
{
    // NaN would pass through the clamp unchanged, and converting it to an int is undefined.
    if (! std::isfinite (scale))
        scale = defaultScale;
    const float wide = std::clamp (scale * static_cast<float> (designWidth), static_cast<float> (minWidth),
                                   static_cast<float> (maxWidth));
    const int w = roundEven (wide);
    return { w, heightForWidth (w) };
}

int heightForWidth (int width) noexcept
{
    return roundEven (static_cast<float> (width) * static_cast<float> (designHeight) / static_cast<float> (designWidth));
}

bool followsSizeRule (int width, int height) noexcept
{
    return width >= minWidth && width <= maxWidth && height == heightForWidth (width);
}

int widthForHeight (int height) noexcept
{
    const float wide = static_cast<float> (height) * static_cast<float> (designWidth) / static_cast<float> (designHeight);
    return std::clamp (roundEven (wide), minWidth, maxWidth);
}

juce::Point<int> sizeWithin (int width, int height) noexcept
{
    // For 1000 x 500 the width's own height, 645, is too tall, so the height decides and gives 775
    // x 500. A request below the limits comes back larger than asked: 300 x 300 gives 564 x 364.
    const int w = std::clamp (width, minWidth, maxWidth);
    const int h = std::clamp (height, minHeight, maxHeight);
    if (heightForWidth (w) <= h)
        return { w, heightForWidth (w) };
    const int narrower = std::min (widthForHeight (h), w);
    return { narrower, heightForWidth (narrower) };
}

WindowSizeRule::WindowSizeRule()
{
    setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
}

void WindowSizeRule::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                  const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                  bool isStretchingBottom, bool isStretchingRight)
{
    // The limits and the edges that stay where they are, as the framework keeps them.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
    if (bounds.isEmpty())
        return;

    const bool vertical = isStretchingTop || isStretchingBottom;
    const bool horizontal = isStretchingLeft || isStretchingRight;
    // A drag of one edge sets the other dimension; a drag of a corner follows the height when the
    // new box is taller for its width than the old one, else the width (as the framework's own
    // aspect rule decides).
    bool byHeight = vertical && ! horizontal;
    // Both flags are equal for a corner drag and for a resize with no edge held. From 1129 x 728,
    // a corner pulled to 1200 x 900 follows the height (1396 x 900), one pulled to 1300 x 740 the
    // width (1300 x 838).
    if (vertical == horizontal)
        byHeight = static_cast<double> (previousBounds.getWidth()) * static_cast<double> (bounds.getHeight())
                   > static_cast<double> (bounds.getWidth()) * static_cast<double> (previousBounds.getHeight());
    const int w = byHeight ? widthForHeight (bounds.getHeight()) : bounds.getWidth();
    const int h = heightForWidth (w);

    // A drag of the top or bottom edge alone spreads the width change to both sides: at x 100,
    // going from 1129 to 1241 wide moves x to 44. The right and bottom edges are read from the box
    // before setSize() changes it, so the size must be set last.
    if (vertical && ! horizontal)
        bounds.setX (previousBounds.getX() + (previousBounds.getWidth() - w) / 2);
    else if (isStretchingLeft)
        bounds.setX (bounds.getRight() - w);
    if (horizontal && ! vertical)
        bounds.setY (previousBounds.getY() + (previousBounds.getHeight() - h) / 2);
    else if (isStretchingTop)
        bounds.setY (bounds.getBottom() - h);
    bounds.setSize (w, h);
}
} // namespace varn::editor
