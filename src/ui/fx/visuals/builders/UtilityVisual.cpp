/*
 * Draws a width dial and, where there is room, three meter tracks filled from a short simulation.
 * buildUtility works out the layout in pixels, has addWidthDial draw the dial around the wedges of
 * widthWedgePath, and turns the figures of simulateUtility into bars. The track rectangles go into
 * the scene data and the estimated bars are marked modelOnly, which keeps them apart from the
 * tracks and labels.
 */
#include "ui/fx/visuals/builders/UtilityVisual.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Utility.h"
#include "params/FxValueUnits.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

namespace varn::fxfeed
{
using namespace visualmaths;

juce::Path widthWedgePath (Rect sq, float v)
{
    // The comparison sends negative values and NaN to 0.
    const double width = v > 0.0f ? (double) std::min (v, 1.0f) : 0.0;
    // Two slopes meet at 45 degrees: 0..0.5 covers 0..45 and 0.5..1 covers 45..80, so 0.75 gives
    // 62.5. As the half angle stays under 90 degrees, the upper and lower wedges never merge.
    const double degrees = width <= 0.5 ? 90.0 * width : 45.0 + 70.0 * (width - 0.5);
    const float a = (float) (degrees * pi / 180.0);
    const float cx = sq.getCentreX(), cy = sq.getCentreY();
    const float r = std::min (sq.getWidth(), sq.getHeight()) / 2.0f - 1.0f;
    juce::Path p;
    // Under 0.01 radians, a width of about 0.006, the wedges would have next to no area to fill,
    // so a line stands in for them.
    if (a < 0.01f)
    {
        p.startNewSubPath (cx, cy - r);
        p.lineTo (cx, cy + r);
        return p;
    }
    // Angles run clockwise from the top. The arc continues the subpath begun at the centre, which
    // gives the first straight side; closing it adds the second.
    const auto wedge = [&] (float from, float to) {
        p.startNewSubPath (cx, cy);
        p.addCentredArc (cx, cy, r, r, 0.0f, from, to, false);
        p.closeSubPath();
    };
    const float half = juce::MathConstants<float>::pi;
    wedge (-a, a);
    wedge (half + a, half - a);
    return p;
}

void addWidthDial (SceneBuilder& b, Rect rect, float v, bool withBaseBar)
{
    b.scene.data.liveArea = rect;
    // The bar needs 5 pixels of the height: 3 for itself and 2 of space below the dial.
    const float d = withBaseBar ? std::max (rect.getHeight() - 5.0f, 0.0f) : rect.getHeight();
    const Rect sq { rect.getX() + rect.getWidth() / 2.0f - d / 2.0f, rect.getY(), d, d };

    auto& axes = b.addItem (GridLine).path;
    axes.startNewSubPath (sq.getTopLeft());
    axes.lineTo (sq.getBottomRight());
    axes.startNewSubPath (sq.getBottomLeft());
    axes.lineTo (sq.getTopRight());
    axes.startNewSubPath (sq.getCentreX(), sq.getY());
    axes.lineTo (sq.getCentreX(), sq.getBottom());

    b.addItem (InkBox).path = widthWedgePath (sq, v);
    if (withBaseBar)
    {
        auto& bar = b.addItem (InkShade);
        bar.path.addRectangle (rect.getX() + 1.0f, rect.getBottom() - 3.0f, rect.getWidth() - 2.0f, 3.0f);
        bar.opacity = 0.4f;
    }
}

UtilityEstimate simulateUtility (const UnitSnapshot& s, double fs)
{
    palix::fx::Utility unitModel;
    unitModel.prepare (fs);
    const float values[10] = { s.p0, s.p1, s.p2, s.p3, s.p4, s.p5, s.p6, s.p7, s.p8, s.p9 };
    unitModel.update (values);
    unitModel.reset(); // start at the settings, not gliding to them from the defaults
    // MIX is applied in the loop below, as a crossfade between each input sample and the unit's
    // output.
    const float mix = unit (s.mix);

    double sumLR = 0.0, sumL = 0.0, sumR = 0.0;
    int count = 0;
    for (int i = 0; i < 4096; ++i)
    {
        const double k = twoPi * i / fs;
        // a is common to both channels and c has opposite signs in them, so the signal has both
        // mid and side content for the settings to act on. The 0.05 added on the left is a
        // constant offset. The phase follows time, so the tones keep their pitch at any rate.
        const double a = 0.2 * std::sin (1500.0 * k) + 0.5 * std::sin (220.0 * k);
        const double c = 0.22 * std::sin (90.0 * k + 0.7) + 0.28 * std::sin (2500.0 * k + 1.3);
        const float inL = (float) (a + c + 0.05), inR = (float) (a - c);
        float left = inL, right = inR;
        unitModel.processSample (left, right);
        left = inL + (left - inL) * mix;
        right = inR + (right - inR) * mix;
        // The first 1024 samples let the unit settle and are not measured, which leaves 3072 in
        // the sums.
        if (i >= 1024)
        {
            sumLR += (double) left * right;
            sumL += (double) left * left;
            sumR += (double) right * right;
            ++count;
        }
    }

    UtilityEstimate e;
    // Without power in both channels the quotient would divide by or near zero, so the correlation
    // stays 0. The limit catches rounding just past 1.
    if (sumL > 1e-12 && sumR > 1e-12)
        e.correlation = limit ((float) (sumLR / std::sqrt (sumL * sumR)), -1.0f, 1.0f);
    e.levelDbL = sumL > 1e-12 ? (float) (10.0 * std::log10 (sumL / count)) : -100.0f;
    e.levelDbR = sumR > 1e-12 ? (float) (10.0 * std::log10 (sumR / count)) : -100.0f;
    return e;
}

void buildUtility (SceneBuilder& b, const UnitSnapshot& s)
{
    b.addLevelColumn (unit (s.mix), true);
    const auto& area = b.area;
    const auto& bounds = b.bounds;

    float e = std::min (area.getHeight(), 40.0f);
    // In effect the dial is the larger of 40 and a sixth of the width plus 6, but no taller than
    // the area: a width of 300 with a height of 80 gives 56.
    if (! (e > bounds.getWidth() / 6.0f + 6.0f))
        e = std::min (area.getHeight(), bounds.getWidth() / 6.0f + 6.0f);
    // Centred on the first quarter of the bounds and pushed inside the area; if the area is too
    // narrow for both limits, the left edge wins.
    const float centre = std::max (area.getX() + e / 2.0f,
                                   std::min (bounds.getX() + bounds.getWidth() / 4.0f, area.getRight() - e / 2.0f));
    const Rect dial { centre - e / 2.0f, area.getY() + area.getHeight() / 2.0f - e / 2.0f, e, e };
    addWidthDial (b, dial, unit (s.p0), false);

    // Labels placed from pixel positions, normalised in the scene's area.
    const auto& sa = b.scene.area;
    const auto nx = [&sa] (float px) { return (px - sa.getX()) / std::max (sa.getWidth(), 1.0f); };
    const auto ny = [&sa] (float py) { return (py - sa.getY()) / std::max (sa.getHeight(), 1.0f); };

    const float t = dial.getRight() + 14.0f;
    const float u = area.getRight() - 4.0f - t;
    // With under 60 pixels beside the dial, the tracks, their labels and the simulation are all
    // left out.
    if (u >= 60.0f && area.getHeight() > 0.0f)
    {
        const float x0 = t + 10.0f, E = u - 10.0f;
        // Centres a 5-pixel track on the fraction and rounds to whole pixels: in an area 80 high
        // starting at 0, 0.34 gives 24.7, so 25.
        const auto rowTop = [&area] (float f) { return std::round (area.getY() + f * area.getHeight() - 2.5f); };
        const float y1 = rowTop (0.34f), y2 = rowTop (0.54f), y3 = rowTop (0.7f);
        auto& rects = b.scene.data.stereoRects;
        rects = { Rect { x0, y1, E, 5 }, Rect { x0, y2, E, 5 }, Rect { x0, y3, E, 5 } };

        auto& tracks = b.addItem (InkShade);
        for (const auto& r : rects)
            tracks.path.addRectangle (r);
        tracks.opacity = 0.45f;
        b.addItem (InkShade).path.addRectangle (x0 + E / 2.0f - 0.5f, y1 - 1.0f, 1.0f, 7.0f);

        const auto estimate = simulateUtility (s, usableRate (s.sampleRate));
        const float J = x0 + E / 2.0f;
        // The bar grows from the centre tick towards the sign: a correlation of 0.5 on a 100-pixel
        // track ends 25 pixels to the right.
        const float O = J + limit (estimate.correlation, -1.0f, 1.0f) * E / 2.0f;
        juce::Path correlation, levels;
        if (std::abs (O - J) >= 0.5f)
            correlation.addRectangle (std::min (O, J), y1, std::abs (O - J), 5.0f);
        // The tracks cover -30 to +6 dB, so -12 dB fills half, and the -100 of a silent channel
        // gives no bar.
        const float PL = unit ((estimate.levelDbL + 30.0f) / 36.0f) * E;
        const float PR = unit ((estimate.levelDbR + 30.0f) / 36.0f) * E;
        if (PL >= 0.5f)
            levels.addRectangle (x0, y2, PL, 5.0f);
        if (PR >= 0.5f)
            levels.addRectangle (x0, y3, PR, 5.0f);
        if (! correlation.isEmpty())
        {
            auto& bar = b.addItem (estimate.correlation >= 0.0f ? AccentFill : Accent2Fill);
            bar.path = correlation;
            bar.modelOnly = true;
        }
        if (! levels.isEmpty())
        {
            auto& bars = b.addItem (AccentFill);
            bars.path = levels;
            bars.modelOnly = true;
        }

        b.setLabel (0, "PHASE CORRELATION", nx (x0), 0.14f, -1, 0);
        b.setLabel (4, "L", nx (t + 5.0f), ny (y2 + 2.5f), 0, 0);
        b.setLabel (5, "R", nx (t + 5.0f), ny (y3 + 2.5f), 0, 0);
        if (s.p9 > 0.5f)
            b.setLabel (3, "DC BLOCK", nx (x0), 0.9f, -1, 0);
    }

    // MONO replaces only the text; the dial still shows the width setting.
    const juce::String width = s.p8 > 0.5f ? juce::String ("MONO")
                                           : "WIDTH " + juce::String ((int) std::lround (unit (s.p0) * 200.0f)) + "%";
    b.setLabel (1, width, 1.0f, 0.14f, 1, 0);
    b.setLabel (2,
                "PAN " + varn::formatPanLR (palix::fx::bipolarDeadZone (s.p4)) + juce::String::fromUTF8 (" \xc2\xb7 ")
                    + "GAIN " + palix::formatDecibels (palix::fx::utilityGainDb (s.p3)),
                1.0f, 0.9f, 1, 0);
}
} // namespace varn::fxfeed
