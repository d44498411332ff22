// The DISTORTION, FILTER and EQ pictures from fixed snapshots: the transfer scale, the
// response curves computed from the units' own maths, the clip to the plot, the captions and
// the EQ's layout and bands.
#include "../ScenePeek.h"

#include "engine/fx/units/Distortion.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/EqVisual.h"
#include "ui/fx/visuals/builders/ToneVisuals.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::peek;

namespace
{
float filterTypeValue (int type) { return ((float) type + 0.5f) / 18.0f; }
float choiceValue (int choice) { return ((float) choice + 0.5f) / 3.0f; }

palix::EqBands allOff()
{
    auto bands = palix::EqBands::defaults();
    for (auto& b : bands.bands)
        b.on = false;
    return bands;
}

// Normalised band values of 1.2 kHz, +3.5 dB and Q 0.71.
const float f1k2 = (float) (std::log (60.0) / std::log (1000.0));
const float g3p5 = (3.5f / 15.0f + 1.0f) / 2.0f;
const float q0p71 = (float) (std::log (7.1) / std::log (100.0));
} // namespace

//==============================================================================
TEST (FxDistortionVisual, ScaleAndCurves)
{
    // TANH at no drive, trim 0 dB, 100 % wet: the peak is tanh(1).
    auto u = unit (fxt::distortion, { { 0, 0.0f }, { 2, 0.0f }, { 3, 0.5f }, { 1, 0.5f } });
    auto s = sceneOf (u);
    EXPECT_NEAR (s.yScale, 1.05f * std::tanh (1.0f), 1e-5);
    EXPECT_NEAR (s.yScale, 0.800f, 1e-3);
    expectRect (s.curveArea, 4, 4, 272, 102, "curve area");
    EXPECT_TRUE (s.clipToPlot);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { GridFill, InkCurve, GlowCurve }));
    auto bright = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    ASSERT_EQ (bright.size(), (size_t) (272 / 0.35f) + 1);
    EXPECT_NEAR (bright.front().y, 4 + 102 * (0.5f + 0.5f * std::tanh (1.0f) / s.yScale), 1e-3);
    EXPECT_NEAR (bright[bright.size() / 2].y, 4 + 51, 0.2f) << "through the middle";

    // Dry, with a wet peak above 1 (HARD at +6 dB trim): the scale covers the faint curve,
    // so the bright diagonal shrinks.
    u = unit (fxt::distortion, { { 2, 1.5f / 7 }, { 3, 1.0f } }, 0.0f);
    s = sceneOf (u);
    const float trim = std::pow (10.0f, 0.3f);
    EXPECT_NEAR (s.yScale, 1.05f * trim, 1e-4);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { GridFill, InkCurve, AccentCurve, GlowCurve }));
    bright = pointsOf (itemsOf (s, GlowCurve)[0]->path);
    EXPECT_NEAR (bright.back().y, 4 + 102 * (0.5f - 0.5f / s.yScale), 1e-3);
    EXPECT_NEAR (u.distortionOut (0.7f), 0.7f, 1e-6);
    u.mix = 0.25f;
    EXPECT_NEAR (u.distortionOut (0.7f), 0.25f * palix::fx::distortionCurve (0, u.p2, u.p3, 0.7f, 0) + 0.75f * 0.7f, 1e-6);
}

TEST (FxDistortionVisual, FilterResponse)
{
    // Open filters, no tilt, 0 dB trim: 0 dB through the middle of the band, the axis
    // +12 at the top to -24 at the bottom.
    auto u = unit (fxt::distortion, { { 1, 0.5f }, { 3, 0.5f }, { 4, 0.0f }, { 5, 1.0f } });
    const auto f = DistortionFilters::of (u);
    EXPECT_NEAR (f.levelDb (1000.0), 0.0, 0.1);
    auto s = sceneOf (u);
    auto grey = pointsOf (itemsOf (s, InkCurve)[0]->path);
    ASSERT_EQ (grey.size(), 273u);
    EXPECT_NEAR (grey[136].y, 4 + 102 * (12.0f / 36.0f), 0.3f);

    // Tone fully up: toward x 1.5 high above the 800 Hz split, x 0.5 far below it.
    u.p1 = 1.0f;
    const auto bright = DistortionFilters::of (u);
    EXPECT_GT (bright.levelDb (8000.0) - f.levelDb (8000.0), 2.5);
    EXPECT_NEAR (bright.levelDb (25.0) - f.levelDb (25.0), 20 * std::log10 (0.5), 0.3);
    // +6 dB trim shifts everything up by 6 dB.
    u.p3 = 1.0f;
    EXPECT_NEAR (DistortionFilters::of (u).levelDb (1000.0) - bright.levelDb (1000.0), 6.0, 1e-6);

    // At 32 kHz the axis above 15.68 kHz stays at 0.49 x the rate.
    u = unit (fxt::distortion, { { 5, 0.3f } });
    u.sampleRate = 32000.0f;
    s = sceneOf (u);
    grey = pointsOf (itemsOf (s, InkCurve)[0]->path);
    EXPECT_FLOAT_EQ (grey.back().y, grey[grey.size() - 2].y);
    EXPECT_GT (grey.back().y, grey.front().y) << "the high cut pulls the top end down";
}

//==============================================================================
TEST (FxFilterVisual, CaptionsTable)
{
    struct Case
    {
        int type, choice;
        float cutoff;
        const char* name;
        float x;
        int anchor;
    };
    const Case cases[] = {
        { 0, 1, 0.5f, "Lowpass 24dB", 0.0f, -1 },  { 1, 0, 0.2f, "Highpass 12dB", 1.0f, 1 },
        { 4, 2, 0.5f, "Peak", 0.0f, -1 },          { 5, 0, 0.7f, "Low Shelf", 0.0f, -1 },
        { 6, 0, 0.7f, "High Shelf", 0.0f, -1 },    { 10, 1, 0.36f, "Comb NEG", 1.0f, 1 },
        { 17, 2, 0.9f, "Vowel Morph BRIGHT", 0.0f, -1 },
    };
    for (const auto& c : cases)
    {
        const auto s = sceneOf (unit (fxt::filter, { { 0, filterTypeValue (c.type) }, { 1, c.cutoff }, { 4, choiceValue (c.choice) } }));
        const auto& label = s.labels[1];
        EXPECT_EQ (label.text, c.name);
        EXPECT_FLOAT_EQ (label.x, c.x) << c.name;
        EXPECT_EQ (label.anchor, c.anchor) << c.name;
        EXPECT_EQ (labelOf (s, 0), palix::formatHzKhz (20.0 * std::pow (1000.0, (double) c.cutoff)));
        EXPECT_FLOAT_EQ (s.labels[0].x, std::clamp (c.cutoff, 0.06f, 0.94f));
        EXPECT_FLOAT_EQ (s.labels[0].y, 0.07f);
    }
    EXPECT_EQ (labelOf (sceneOf (unit (fxt::filter, { { 1, 0.01f } })), 0), "21HZ");
    EXPECT_FLOAT_EQ (sceneOf (unit (fxt::filter, { { 1, 0.01f } })).labels[0].x, 0.06f);
}

TEST (FxFilterVisual, RangeCurvesAndDrive)
{
    // A plain low-pass stays inside +18 dB: the scale is +18..-36 dB.
    auto u = unit (fxt::filter, { { 0, filterTypeValue (0) }, { 1, 0.5f }, { 2, 0.0f } });
    auto s = sceneOf (u);
    EXPECT_FLOAT_EQ (s.dbRange, 18.0f);
    expectRect (s.plot, 4, 16, 272, 90, "plot under the label row");
    EXPECT_TRUE (s.clipToPlot);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { GridFill, InkCurve, GlowCurveFilled }));
    auto wetState = filterUnitState (u);
    auto pts = pointsOf (itemsOf (s, InkCurve)[0]->path);
    ASSERT_EQ (pts.size(), 545u);
    for (size_t i = 0; i < pts.size(); i += 68)
    {
        const float r = varn::fresp::responseDb (wetState, (float) i / 544.0f);
        EXPECT_NEAR (pts[i].y, 16 + 90 * std::clamp ((18 - r) / 54.0f, -0.5f, 2.5f), 1e-3);
    }
    const auto& filled = *itemsOf (s, GlowCurveFilled)[0];
    const auto closing = pointsOf (filled.fillPath);
    EXPECT_EQ (closing[closing.size() - 2], juce::Point<float> (276, 166)) << "closed 60 px under the plot";
    EXPECT_EQ (closing.back(), juce::Point<float> (4, 166));

    // A resonant peak lifts the top of the scale to the highest response.
    u.p2 = 1.0f;
    s = sceneOf (u);
    wetState = filterUnitState (u);
    float top = 18.0f;
    for (int j = 0; j <= 544; ++j)
        top = std::max (top, varn::fresp::responseDb (wetState, (float) j / 544.0f));
    EXPECT_GT (top, 18.0f);
    EXPECT_FLOAT_EQ (s.dbRange, top);

    // Half wet: the bright curve mixes the dry signal back in.
    u.mix = 0.0f;
    s = sceneOf (u);
    for (const auto& p : pointsOf (itemsOf (s, GlowCurveFilled)[0]->path))
        ASSERT_NEAR (p.y, 16 + 90 * (s.dbRange / (s.dbRange + 36)), 1e-3) << "dry: flat at 0 dB";

    // DRIVE as the quiet-signal gain: 1 at 0, about 1.31 just above 0.0001.
    EXPECT_FLOAT_EQ (filterDriveGain (0.0f), 1.0f);
    EXPECT_NEAR (filterDriveGain (0.00011f), 1.313f, 0.002f);
    EXPECT_NEAR (filterDriveGain (1.0f), (5.0f / std::tanh (5.0f)) / 2.5f, 1e-5);
    EXPECT_FLOAT_EQ (filterUnitState (unit (fxt::filter, { { 3, 1.0f } })).wetGain, 2.0f * 1.0000908f);
}

//==============================================================================
TEST (FxEqVisual, LayoutAndFlatResponse)
{
    auto u = unit (fxt::eq, { { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f } });
    u.eqBands = allOff();
    const auto s = sceneOf (u);
    expectRect (s.area, 4, 4, 272, 13, "caption strip");
    expectRect (s.plot, 24, 19, 252, 61, "plot");
    expectRect (s.data.liveArea, 24, 19, 252, 61, "live area");
    EXPECT_TRUE (s.clipToPlot);
    // Grid and dashes, the selected band dashed (off), the two total curves.
    EXPECT_EQ (kindsOf (s), (std::vector<int> { GridFill, GridLine, GridFill, InkFill, InkCurve, GlowCurveFilled }));
    EXPECT_EQ (subPathBounds (itemsOf (s, GridLine)[0]->path).size(), 5u);
    for (const auto* item : { itemsOf (s, InkCurve)[0], itemsOf (s, GlowCurveFilled)[0] })
    {
        const auto pts = pointsOf (item->path);
        ASSERT_EQ (pts.size(), 505u);
        for (const auto& p : pts)
            ASSERT_NEAR (p.y, 19 + 30.5f, 1e-3);
    }
    EXPECT_EQ (labelOf (s, 0), "BAND 2 - BELL (OFF)");
    EXPECT_EQ (labelOf (s, 1), "632HZ 0.0dB Q 1.0");
    EXPECT_EQ (labelOf (s, 2), "");
    EXPECT_FLOAT_EQ (s.labels[1].x, 1.0f);
    EXPECT_EQ (s.labels[1].anchor, 1);
    EXPECT_FLOAT_EQ (s.labels[0].y, 0.5f);

    u.p4 = 0.6f;
    EXPECT_EQ (labelOf (sceneOf (u), 2), "SPECTRUM");
}

TEST (FxEqVisual, BandTextsTable)
{
    struct Case
    {
        int type;
        float f, g, q;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        { palix::eqtype::bell, f1k2, g3p5, q0p71, "1.2KHZ +3.5dB Q 0.71", "BELL" },
        { palix::eqtype::notch, 0.200687f, 1.0f, q0p71, "80HZ Q 0.71", "NOTCH" },
        { palix::eqtype::lowCut, 0.0f, 0.0f, 0.0f, "20HZ Q 0.10", "LOW CUT" },
        { palix::eqtype::highShelf, 1.0f, 0.0f, 1.0f, "20.0KHZ -15.0dB Q 10", "HI SHELF" },
        { palix::eqtype::lowShelf, 0.5f, 1.0f, 0.75f, "632HZ +15.0dB Q 3.2", "LOW SHELF" },
        { palix::eqtype::highCut, 0.9f, 0.5f, 0.5f, "10.0KHZ Q 1.0", "HIGH CUT" },
        { 9, 0.5f, 0.5f, 0.5f, "632HZ Q 1.0", "HIGH CUT" }, // sanitised into 0..5 first
    };
    for (const auto& c : cases)
    {
        auto u = unit (fxt::eq, { { 0, c.f }, { 1, c.g }, { 2, c.q } });
        u.eqBands = allOff();
        u.eqBands.selected = 5;
        u.eqBands.bands[5].type = c.type;
        u.eqBands.bands[5].on = true;
        const auto s = sceneOf (u);
        EXPECT_EQ (labelOf (s, 1), c.text);
        EXPECT_EQ (labelOf (s, 0), juce::String ("BAND 6 - ") + c.name);
    }
}

TEST (FxEqVisual, BandsAndTotals)
{
    // Band 2 (selected) a +12 dB bell at 1 kHz, band 1 a 316 Hz low cut; out +15 dB.
    auto u = unit (fxt::eq, { { 0, (float) (std::log (50.0) / std::log (1000.0)) }, { 1, 0.9f }, { 2, 0.5f }, { 3, 1.0f } }, 0.5f);
    u.eqBands = allOff();
    u.eqBands.bands[0] = { palix::eqtype::lowCut, true, 0.4f, 0.5f, 0.2f };
    u.eqBands.bands[1].on = true;
    u.eqBands.selected = 1;
    const auto r = makeEqResponse (u);
    EXPECT_FLOAT_EQ (r.outGainDb, 15.0f);
    EXPECT_EQ (r.bandOn[0], 1);
    EXPECT_EQ (r.bandOn[2], 0);
    EXPECT_FLOAT_EQ (r.bands.bands[1].gain, 0.9f) << "the knobs drive the selected band";

    const auto s = sceneOf (u);
    EXPECT_EQ (kindsOf (s), (std::vector<int> { GridFill, GridLine, GridFill, InkCurve, InkBox, InkCurve, GlowCurveFilled }));
    // The selected band's line at 1 kHz; its own curve peaks at +12 dB there.
    const float x1k = 24 + 252 * (float) (std::log (50.0) / std::log (1000.0));
    EXPECT_NEAR (itemsOf (s, GridFill)[1]->path.getBounds().getCentreX(), x1k, 0.5f);
    const auto& box = *itemsOf (s, InkBox)[0];
    EXPECT_NEAR (box.path.getBounds().getY(), 19 + 61 * (6.0f / 36.0f), 0.2f);
    EXPECT_NEAR (box.fillPath.getBounds().getBottom(), 19 + 30.5f, 1e-3) << "filled down to 0 dB";

    // 100 % wet: +27 dB at 1 kHz is above the top: held at the top of the plot.
    const auto wet = pointsOf (itemsOf (s, InkCurve)[1]->path);
    float highest = 1e9f;
    for (const auto& p : wet)
        highest = std::min (highest, p.y);
    EXPECT_FLOAT_EQ (highest, 19.0f);
    // Down at 20 Hz the low cut takes it below -18 dB: past the bottom, clipped by the plot.
    EXPECT_GT (wet.front().y, 80.0f);
    EXPECT_NEAR (r.levelY (0.5f, 0.0f), 0.5f, 1e-6) << "dry is flat";
    EXPECT_NEAR (r.levelY (0.0f, 1.0f), (float) ((18 - 20 * std::log10 (std::abs (
        std::pow (10.0, 15 / 20.0) * varn::fresp::biquadResponse (r.coeffs[0], r.angleAt (0.0f))
        * varn::fresp::biquadResponse (r.coeffs[1], r.angleAt (0.0f))))) / 36), 1e-4);

    // At 32 kHz the right end is taken at 0.49 x the rate.
    u.sampleRate = 32000.0f;
    const auto capped = sceneOf (u);
    const auto pts = pointsOf (itemsOf (capped, GlowCurveFilled)[0]->path);
    EXPECT_FLOAT_EQ (pts.back().y, pts[pts.size() - 2].y);
}
