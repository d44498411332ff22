#include "ui/editor/EditorGeometry.h"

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
    if (w < minWidth || w > maxWidth || std::abs (ratio - heightPerWidth) >= storedAspectTolerance)
        w = roundEven (defaultScale * static_cast<float> (designWidth));
    return { w, roundEven (static_cast<float> (w) * heightPerWidth) };
}

juce::Point<int> editorSizeForScale (float scale) noexcept
{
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

double windowAspectForWidth (int width) noexcept
{
    const int w = std::clamp (width, minWidth, maxWidth);
    return static_cast<double> (w) / static_cast<double> (heightForWidth (w));
}
} // namespace varn::editor
