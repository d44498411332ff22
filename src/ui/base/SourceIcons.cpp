/*
 * Builds small line drawings as open paths, each computed from the rectangle passed in.
 * sourceKindIconPath picks a drawing by number, and the drawings hand a point function to
 * addPolyline, which samples it at even steps and joins the points into one sub-path. The y axis
 * points down, so a curve subtracts its value from the middle line, or from the bottom edge in
 * formantIconPath. No state outlives a call, so equal arguments give equal paths.
 */
#include "ui/base/SourceIcons.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// A polyline of n + 1 points through point (i) for i = 0..n, as a new sub-path.
template <typename PointOf>
void addPolyline (juce::Path& path, int n, PointOf pointOf)
{
    // The bound is inclusive, so n = 28 asks for 29 points. They are asked for once each in rising
    // order, which the running generator in noiseIconPath relies on.
    for (int i = 0; i <= n; ++i)
    {
        const auto p = pointOf (i);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
}
} // namespace

juce::Path noiseIconPath (juce::Rectangle<float> r, int n)
{
    juce::Path path;
    // The x step divides by n, so a count below 1 ends here with an empty path.
    if (n < 1)
        return path;
    const float mid = r.getY() + r.getHeight() * 0.5f, half = r.getHeight() * 0.5f;
    // A fixed seed for the xorshift steps below. It must not be 0, because that state would stay 0
    // for good.
    juce::uint32 s = 0x9E3779B9u;
    addPolyline (path, n, [&] (int i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the low 16 bits to -1..1: 0 gives -1 and 65535 gives 1.
        const float rnd = (float) (s & 0xFFFFu) / 65535.0f * 2.0f - 1.0f;
        const float x = r.getX() + (float) i * r.getWidth() / (float) n;
        // The factor before rnd stays between 0.55 and 1, so no point leaves the rectangle's
        // height.
        const float y = mid - (0.55f + 0.45f * std::abs (std::sin (0.7f * (float) i))) * rnd * half;
        return juce::Point<float> (x, y);
    });
    return path;
}

juce::Path audioInIconPath (juce::Rectangle<float> r)
{
    juce::Path path;
    const float x = r.getX(), w = r.getWidth();
    const float mid = r.getY() + r.getHeight() * 0.5f, half = r.getHeight() * 0.5f;
    const float stubEnd = x + 0.3f * w;
    path.startNewSubPath (x, mid);
    path.lineTo (stubEnd, mid);
    // Both arms of the arrow head reach back as far as they spread, so it keeps 45 degrees at any
    // size; a height of 20 gives 5.5 each way.
    const float a = 0.55f * half;
    path.startNewSubPath (stubEnd - a, mid - a);
    path.lineTo (stubEnd, mid);
    path.lineTo (stubEnd - a, mid + a);
    const float x1 = x + 0.36f * w;
    addPolyline (path, 28, [&] (int i) {
        const float t = (float) i / 28.0f;
        // Two sine periods under a half-sine envelope, so the wave starts and ends on the middle
        // line.
        return juce::Point<float> (x1 + t * (x + w - x1), mid - std::sin (4.0f * pi * t) * std::sin (pi * t) * half);
    });
    return path;
}

juce::Path pluckIconPath (juce::Rectangle<float> r)
{
    juce::Path path;
    const float mid = r.getY() + r.getHeight() * 0.5f, half = r.getHeight() * 0.5f;
    addPolyline (path, 40, [&] (int i) {
        const float t = (float) i / 40.0f;
        // The min term ramps from 0 to 1 by t = 1/14, which softens the start; the exponential
        // falls to about 0.04 at the right edge.
        const float y = mid - std::exp (-3.2f * t) * std::min (14.0f * t, 1.0f) * std::sin (9.0f * pi * t) * half;
        return juce::Point<float> (r.getX() + r.getWidth() * t, y);
    });
    return path;
}

juce::Path formantIconPath (juce::Rectangle<float> r)
{
    juce::Path path;
    const auto bump = [] (float t, float centre, float width) {
        const float u = (t - centre) / width;
        return 1.0f / (1.0f + u * u);
    };
    addPolyline (path, 40, [&] (int i) {
        const float t = (float) i / 40.0f;
        // The tails of the peaks overlap: at t = 0.225 the sum is about 1.01, hence the clamp
        // where the point is made.
        const float v = bump (t, 0.22f, 0.07f) + 0.62f * bump (t, 0.58f, 0.06f) + 0.3f * bump (t, 0.84f, 0.05f);
        return juce::Point<float> (r.getX() + r.getWidth() * t, r.getBottom() - std::min (v, 1.0f) * r.getHeight());
    });
    return path;
}

juce::Path sampleIconPath (juce::Rectangle<float> r)
{
    juce::Path path;
    const float mid = r.getY() + r.getHeight() * 0.5f, half = r.getHeight() * 0.5f;
    addPolyline (path, 44, [&] (int i) {
        const float t = (float) i / 44.0f;
        // The two sine weights add up to 1 and the envelope stays at or below 1, so the trace
        // keeps inside the rectangle.
        const float shape = std::min (30.0f * t, 1.0f) * std::exp (-2.2f * t)
                            * (0.4f * std::sin (91.0f * t + 1.3f) + 0.6f * std::sin (37.0f * t));
        return juce::Point<float> (r.getX() + r.getWidth() * t, mid - shape * half);
    });
    return path;
}

juce::Path granularIconPath (juce::Rectangle<float> r)
{
    juce::Path path;
    static constexpr float centres[] { 0.12f, 0.38f, 0.62f, 0.86f };
    static constexpr float heights[] { 0.7f, 1.0f, 0.55f, 0.85f };
    const float x = r.getX(), w = r.getWidth();
    const float mid = r.getY() + r.getHeight() * 0.5f, half = r.getHeight() * 0.5f;
    for (int grain = 0; grain < 4; ++grain)
        addPolyline (path, 10, [&] (int j) {
            const float t = (float) j / 10.0f;
            const float window = 0.5f - 0.5f * std::cos (2.0f * pi * t);
            // A grain is 0.22 of the width, centred on its entry: the first spans 0.01 to 0.23.
            // The window is 0 at both ends, so each grain begins and ends on the middle line.
            return juce::Point<float> (x + centres[grain] * w - 0.11f * w + 0.22f * w * t,
                                       mid - window * std::sin (3.0f * pi * t) * half * heights[grain]);
        });
    return path;
}
juce::Path wavesIconPath (juce::Rectangle<float> r)
{
    juce::Path path;
    const float x0 = r.getX(), y0 = r.getY(), w = r.getWidth(), h = r.getHeight();
    for (int k = 0; k < 3; ++k)
        addPolyline (path, 28, [&] (int j) {
            const float t = (float) j / 28.0f;
            const float s = std::sin (3.0f * pi * t);
            // k moves each trace right by 0.04 of the width and down by 0.28 of the height. It
            // also blends the shape: k = 0 is the plain sine s, k = 2 is tanh (3 s), the same wave
            // with flattened tops.
            return juce::Point<float> (x0 + (0.92f * t + 0.04f * (float) k) * w,
                                       y0 + (0.22f + 0.28f * (float) k) * h - 0.2f * h * (s + 0.5f * (float) k * (std::tanh (3.0f * s) - s)));
        });
    return path;
}

juce::Path sourceKindIconPath (int kind, juce::Rectangle<float> r, int noiseSegments)
{
    switch (kind)
    {
        case 1: return noiseIconPath (r, noiseSegments);
        case 2: return audioInIconPath (r);
        case 3: return pluckIconPath (r);
        case 4: return formantIconPath (r);
        case 5: return sampleIconPath (r);
        case 6: return granularIconPath (r);
        case 7: return wavesIconPath (r);
        default: return {};
    }
}
} // namespace varn
