/*
 * Turns a step pattern into bars, a beat grid and one or two gain lines. buildGaterSteps works out
 * timing, swing and smoothing, GaterStepGain gives the gain of a step for either channel, and
 * GaterCurve joins those gains into a line. Bars and lines share stepStart and stepEnd, so their
 * edges stay aligned when swing moves them. The main line also fills the scene's corner list.
 */
#include "ui/fx/visuals/builders/GaterStepsVisual.h"

#include "ui/fx/visuals/builders/VisualMaths.h"

#include <cmath>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
// Where step i ends, in steps: odd steps end on the grid, even steps are stretched by the
// swing, the last one ends at the right edge.
float stepEnd (int i, int n, float swing) noexcept
{
    // With an odd count the last step is an even one and swing would carry it past the edge: step
    // 2 of 3 at swing 0.25 would end at 3.25.
    if (i + 1 >= n)
        return (float) n;
    return (float) (i + 1) + ((i % 2) != 0 ? 0.0f : swing);
}

// Must agree with stepEnd of the step before: at swing 0.25, step 0 ends and step 1 starts at
// 1.25.
float stepStart (int i, float swing) noexcept { return (float) i + ((i % 2) != 0 ? swing : 0.0f); }
} // namespace

// Keeps a reference to the snapshot, which must outlive this object. The count is held to at least
// 1 because it is used as a divisor.
GaterStepGain::GaterStepGain (const UnitSnapshot& s)
    : snapshot (s),
      steps (juce::jlimit (1, 32, (int) s.gater.steps)),
      offset (roundEven ((unit (s.p3) - 0.5f) * 16.0f)),
      alternate (s.p6 > 0.5f),
      depth (unit (s.p1)),
      wet (unit (s.mix))
{
}

float GaterStepGain::operator() (int step, bool second) const noexcept
{
    const int n = steps;
    // The second modulo handles negative sums, since % keeps the sign in C++: with 16 steps, step
    // 2 and offset -5 give -3, then 13.
    const int index = second ? (n + (step + offset) % n) % n : step;
    // When alternating, the main channel plays even steps and the second odd ones. The test uses
    // the step before rotation.
    const bool passes = ! alternate || (second ? (step % 2) != 0 : (step % 2) == 0);
    const float level = (float) snapshot.gater.levels[(size_t) juce::jlimit (0, 31, index)];
    // Level 50 at depth 0.8 gives 0.6. A step that does not pass gives 0.2, the same as level 0.
    const float c = passes ? 1.0f - (1.0f - level / 100.0f) * depth : 1.0f - depth;
    return wet * c + (1.0f - wet);
}

juce::Path GaterCurve::operator() (bool second) const
{
    const int n = gain.steps;
    const float sw = plot.getWidth() / (float) n;
    const auto y = [this] (float g) { return plot.getBottom() - unit (g) * plot.getHeight(); };
    // Only the main channel writes corners, and it clears the old ones first, so drawing the
    // second line leaves the list alone.
    std::vector<juce::Point<float>>* out = second ? nullptr : corners;
    if (out != nullptr)
        out->clear();

    juce::Path p;
    const auto add = [&p, out] (float x, float yy, bool first) {
        if (first)
            p.startNewSubPath (x, yy);
        else
            p.lineTo (x, yy);
        if (out != nullptr)
            out->push_back ({ x, yy });
    };
    add (plot.getX(), y (gain (0, second)), true);
    for (int i = 1; i < n; ++i)
    {
        const float xs = plot.getX() + stepStart (i, swing) * sw;
        add (xs, y (gain (i - 1, second)), false);
        // The old gain is held up to the step's start, then ramps to the new one. The ramp stops
        // at the step's end: a step shortened to 0.75 by swing cuts a 0.9 ramp to 0.75.
        const float xe = std::min (plot.getX() + stepEnd (i, n, swing) * sw, xs + smooth * sw);
        add (xe, y (gain (i, second)), false);
    }
    // This closing point brings the corner count to 2n, so a single step still makes a flat line.
    add (plot.getRight(), y (gain (n - 1, second)), false);
    return p;
}

void buildGaterSteps (SceneBuilder& b, const UnitSnapshot& s)
{
    const GaterStepGain gain (s);
    const int n = gain.steps;
    const float swing = unit (s.p4) - 0.5f;
    // The square gives finer control at low settings: 0.5 yields about 0.25.
    const float smooth = std::min (0.9f, 0.99f * unit (s.p5) * unit (s.p5));
    const float stepRate = unit (s.p0);
    const float rate = std::max (0.01f, 63.9f * stepRate * stepRate + 0.1f);
    const float bpm = s.tempo > 1.0f ? s.tempo : 120.0f;
    // Seconds for one pass divided by seconds per beat: 16 steps at 4 per second last 4 s, or 8
    // beats at 120 bpm.
    const float beats = (float) n / rate / (60.0f / bpm);

    const float strip = std::min (b.area.getHeight(), 22.0f);
    b.area = { b.area.getX(), b.area.getY() + strip, b.area.getWidth(), b.area.getHeight() - strip };
    const Rect plot = b.area;
    auto& data = b.scene.data;
    b.scene.plot = data.stepPlot = plot;
    data.stepCount = n;
    data.stepSwing = swing;
    const float sw = plot.getWidth() / (float) n;

    // Beats closer than 12 px are drawn every 4 beats.
    const float every = 4.0f * beats > plot.getWidth() / 3.0f ? 4.0f : 1.0f;
    juce::Path grid;
    // The small margin leaves out a line on the right edge, so a pass of exactly 8 beats draws 7.
    for (int m = 1; m <= 399 && (float) m * every < beats - 0.001f; ++m)
    {
        // Half-pixel positions keep a thin vertical line within one pixel column.
        const float x = std::floor ((float) m * every * plot.getWidth() / beats + plot.getX()) + 0.5f;
        grid.startNewSubPath (x, plot.getY());
        grid.lineTo (x, plot.getBottom());
    }
    b.addItem (GridLine).path = std::move (grid);
    b.addItem (GridFill).path = dashedPath (b.segment (0, 0, 1, 0));

    juce::Path main, alternate;
    for (int i = 0; i < n; ++i)
    {
        const float x0 = plot.getX() + stepStart (i, swing) * sw;
        const float x1 = plot.getX() + stepEnd (i, n, swing) * sw;
        // Takes 1 px off as a gap between bars, but never goes below 1 px.
        const float width = std::max (1.0f, std::max (1.0f, x1 - x0) - 1.0f);
        // A step at level 0 still shows as a 1.5 px sliver. Bars show the raw pattern, without
        // depth or mix.
        const float height = std::max (1.5f, (float) s.gater.levels[(size_t) i] * plot.getHeight() / 100.0f);
        auto& path = gain.alternate && (i % 2) != 0 ? alternate : main;
        path.addRectangle (x0 + 0.5f, plot.getBottom() - height, width, height);
    }
    b.addItem (InkShade).path = std::move (main);
    auto& second = b.addItem (AccentFill);
    second.path = std::move (alternate);
    second.opacity = 0.55f;

    const GaterCurve curve { gain, plot, swing, smooth, &data.stepCurve };
    // Without alternation or rotation both channels have equal gains, so the second line is
    // skipped.
    if (gain.alternate || gain.offset != 0)
        b.addItem (InkCurve).path = curve (true);
    b.addItem (GlowCurve).path = curve (false);
}
} // namespace varn::fxfeed
