/*
 * Draws the multiband dynamics as three stacked level rows over a frequency axis. The builder's
 * area is cut down step by step, first the level and name columns and then the axis strip, and
 * what remains is divided into rows. One loop collects the shapes of all rows in shared paths,
 * which are added afterwards as one item per style. The same loop fills the lane, marker and
 * crossover rectangles in the scene data, so these match the drawn rows.
 */
#include "ui/fx/visuals/builders/MultibandVisual.h"

#include "engine/fx/units/Multiband.h"
#include "ui/fx/visuals/builders/LevelMaths.h"

namespace varn::fxfeed
{
using namespace levels;

namespace
{
// Ties a row's place on screen to its slot in the band arrays and to the parameter that holds its
// gain.
struct Row
{
    int band;         // index into the scene data's band arrays: 0 LOW, 1 MID, 2 HIGH
    float UnitSnapshot::* gain;
    const char* name;
};
// Screen order is top to bottom, the reverse of the band arrays. The loop uses both indices, so a
// reordering here must keep band and gain together.
constexpr Row rows[3] = { { 2, &UnitSnapshot::p5, "H" }, { 1, &UnitSnapshot::p4, "M" }, { 0, &UnitSnapshot::p3, "L" } };

float axisX (double hz, const Rect& area) noexcept
{
    return (float) (logPosition (hz) * area.getWidth() + area.getX());
}
} // namespace

void buildMultiband (SceneBuilder& b, const UnitSnapshot& s)
{
    auto& scene = b.scene;
    auto& data = scene.data;
    const Rect sa = scene.area;

    b.addLevelColumn (clamp01 (s.mix), false);
    // Kept before the name column is removed, because the crossover boxes are placed from this
    // edge.
    const float x0 = b.area.getX();

    // The name column (band names and crossover boxes), then 2 px off the top.
    b.area.removeFromLeft (std::min (b.area.getWidth(), 90.0f));
    b.area.removeFromTop (std::min (b.area.getHeight(), 2.0f));
    scene.plot = b.area;

    const float f = std::min (b.area.getHeight(), 16.0f);
    data.axisStrip = { b.area.getX(), b.area.getBottom() - f, b.area.getWidth(), f };
    // The strip comes off before the rows are measured, and the plot is set again so that it
    // covers the rows alone.
    b.area.removeFromBottom (f);
    const float sy = data.axisStrip.getY();
    float lowHz = 0.0f, highHz = 0.0f;
    palix::fx::multibandCrossovers (s.p6, s.p7, lowHz, highHz);
    data.crossoverHz = { lowHz, highHz };
    scene.plot = b.area;

    const Rect a = b.area;
    const float d = clamp01 (s.p0);
    // Lifting scales with the overall depth, so at zero depth both shapes fall to their smallest
    // size and faintest tone.
    const float upward = clamp01 (s.p2) * d;
    // The time factor runs from 1 to 40 on a logarithmic scale; 0.5 gives about 6.3.
    const float m = std::pow (40.0f, clamp01 (s.p1));

    juce::Path outline, blocks, box, hatch, ticks, gains;
    // Two 2 px gaps separate the rows: a height of 100 gives 32 px rows starting at 0, 34 and 68.
    const float h = std::floor ((a.getHeight() - 4.0f) / 3.0f);
    for (int r = 0; r < 3; ++r)
    {
        const auto& row = rows[r];
        const float top = a.getY() + (float) r * (h + 2.0f);
        const float c = top + h / 2.0f;
        const float gainDb = (2.0f * clamp01 (s.*row.gain) - 1.0f) * 18.0f;

        data.bandLanes[(size_t) row.band] = { a.getX(), top, a.getWidth(), h };
        const float sq = std::min (h, 14.0f);
        data.bandMarkers[(size_t) row.band] = { a.getX() - 16.0f, c - sq / 2.0f, 14.0f, sq };
        // The outer rows carry the crossover boxes, HIGH the upper one (index 1) and LOW the lower
        // one (index 0). MID has none.
        if (r != 1)
        {
            const float t = std::min (h, 13.0f);
            data.crossoverBoxes[r == 0 ? 1 : 0] = { x0 + 27.0f, c - t / 2.0f, 40.0f, t };
        }

        outline.addRectangle (a.getX() + 0.25f, top + 0.25f, std::max (a.getWidth() - 0.5f, 0.0f), std::max (h - 0.5f, 0.0f));

        // Lifted below -42 dB: 8 px blocks, 1 px apart.
        const float bh = std::max ((upward * 0.75f + 0.25f) * (h - 3.0f), 2.0f);
        const float xEnd = a.getWidth() * 30.0f / 72.0f + a.getX() - 0.5f;
        // Each row spans 72 dB, so -42 dB lies at 30/72 of the width. The last block is cut at
        // that edge, and one of 1 px or less is left out: on a 216 px row the tenth block starts
        // at 82 and is 7.5 px wide.
        for (float xb = a.getX() + 1.0f; xEnd - 1.0f > xb; xb += 9.0f)
            blocks.addRectangle (xb, c - bh / 2.0f - 1.0f, std::min (xEnd - xb, 8.0f), bh);

        // Squashed above -24 dB: a box hatched with 45-degree lines 6 px apart.
        const float bs = std::max ((d * 0.75f + 0.25f) * (h - 3.0f), 2.0f);
        const float k = a.getWidth() * 48.0f / 72.0f + a.getX();
        const float right = a.getX() + a.getWidth() - 1.0f;
        const float boxTop = c - bs / 2.0f - 1.0f;
        box.addRectangle (k, boxTop, right - k, bs);
        // Starts one box height to the left so that the lower left corner is hatched as well. Each
        // line rises one pixel per pixel from the box's foot, and lo and hi cut it at the left,
        // right and top edges.
        for (float x = k - bs; x < right; x += 6.0f)
        {
            const float hi = std::min (right - x, bs), lo = std::max (k - x, 0.0f);
            if (hi - lo >= 0.5f)
            {
                hatch.startNewSubPath (x + lo, boxTop + bs - lo);
                hatch.lineTo (x + hi, boxTop + bs - hi);
            }
        }

        // The output gain as a line from the -33 dB tick.
        const float p = a.getWidth() * 39.0f / 72.0f + a.getX();
        ticks.addRectangle (p - 0.5f, top + h - 4.0f, 1.0f, 4.0f);
        // A gain moves the end away from -33 dB on the same axis: on a 216 px row +6 dB runs from
        // 117 to 135, and a cut runs left.
        const float o = (clampTo (gainDb - 33.0f, -72.0f, 0.0f) + 72.0f) * a.getWidth() / 72.0f + a.getX();
        if (std::abs (o - p) >= 0.5f)
            gains.addRectangle (std::min (o, p), top + h - 2.5f, std::abs (o - p), 2.0f);

        const int q = roundEven (gainDb);
        juce::String name (row.name);
        // A negative number brings its own sign, and a gain that rounds to 0 dB shows the name
        // alone.
        if (q != 0)
            name << " " << (q > 0 ? "+" : "") << q;
        b.setLabel (r, name, 0.0f, (c - sa.getY()) / sa.getHeight(), -1, 0);
    }

    auto attack = formatMs (0.3 * m);
    // Drops the first unit only when it is milliseconds, since the second time carries its own.
    if (attack.endsWith ("ms"))
        attack = attack.dropLastCharacters (2);
    b.setLabel (3, "TIME " + attack + "/" + formatMs (9.0 * m), 0.0f, (f / 2.0f + sy - sa.getY()) / sa.getHeight(), -1, 0);

    b.addItem (GridLine).path = outline;
    const auto add = [&b] (int kind, const juce::Path& path, float opacity) {
        auto& item = b.addItem (kind);
        item.path = path;
        item.opacity = opacity;
    };
    add (LightFill, blocks, upward * 0.36f + 0.14f);
    add (Accent2Fill, box, d * 0.16f + 0.07f);
    add (Accent2Line, hatch, d * 0.5f + 0.22f);
    add (InkShade, ticks, 1.0f);
    add (AccentFill, gains, 1.0f);

    juce::Path markers;
    for (float hz : { lowHz, highHz })
    {
        // Centres the line on a whole pixel column. It runs 3 px into the strip to meet the axis
        // line.
        const float xm = (float) (std::round (logPosition (hz) * a.getWidth() + a.getX()) + 0.5);
        juce::Path line;
        line.startNewSubPath (xm, a.getY());
        line.lineTo (xm, sy + 3.0f);
        markers.addPath (dashedPath (line));
    }
    add (InkFill, markers, 1.0f);

    juce::Path axis;
    axis.addRectangle (a.getX(), sy + 2.0f, a.getWidth(), 1.0f);
    // The decades 100 Hz, 1 kHz and 10 kHz get the longer ticks.
    constexpr struct
    {
        double hz;
        float length;
    } ticksHz[] = { { 20.0, 2.5f },   { 50.0, 2.5f },   { 100.0, 4.0f },  { 200.0, 2.5f },   { 500.0, 2.5f },
                    { 1000.0, 4.0f }, { 2000.0, 2.5f }, { 5000.0, 2.5f }, { 10000.0, 4.0f }, { 20000.0, 2.5f } };
    for (const auto& tick : ticksHz)
    {
        // Holds the 20 kHz tick inside the last pixel column, as its own position is the right
        // edge.
        const float xt = clampTo (std::round (axisX (tick.hz, a)), a.getX(), a.getX() + a.getWidth() - 1.0f);
        axis.addRectangle (xt, sy + 2.0f, 1.0f, tick.length);
    }
    add (InkShade, axis, 0.9f);
}
} // namespace varn::fxfeed
