// Gallery pictures of the compressor, dynamics, multiband, gate, transient, distortion,
// filter and EQ visuals as the feed panel draws them from a snapshot alone: one per unit
// type and state, at two scales.
#include "../ScenePeek.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::peek;

namespace
{
// One gallery entry. The two names are passed on to galleryPicture and must differ as a pair, so
// that each picture can be told apart; they point at string literals, which outlive the list.
struct Picture
{
    const char* panel;
    const char* state;
    UnitSnapshot snapshot;
};

// The knob range is split into 18 equal slots, one per filter type, and this returns the middle of
// a slot, so rounding cannot tip it into a neighbour: type 4 gives 4.5 / 18 = 0.25.
float typeValue (int type) { return ((float) type + 0.5f) / 18.0f; }

UnitSnapshot eqWith (std::initializer_list<std::pair<int, float>> params, float mix, bool allOff)
{
    auto s = unit (fxt::eq, params, mix);
    // Done after unit() has filled the snapshot, so every band ends up off whatever the parameters
    // set.
    if (allOff)
        for (auto& b : s.eqBands.bands)
            b.on = false;
    return s;
}

std::vector<Picture> pictures()
{
    // Inverse of the knob's law, ratio = 20^p: log 4.5 / log 20 is about 0.502, which the caption
    // shows as 4.5:1.
    const float ratio4p5 = (float) (std::log (4.5) / std::log (20.0));
    std::vector<Picture> list;
    list.push_back ({ "fx-feed-compression", "minus-24-4p5", unit (fxt::compression, { { 0, 0.5f }, { 1, ratio4p5 }, { 2, 0.36f }, { 3, 0.7f }, { 4, 0.3f }, { 5, 0.5f } }) });
    // A ratio knob at 1 reads LIMIT, and p5 at 1 is +12 dB of make-up. The mix below 1 brings in
    // the faint curve of the compressor alone beside the heard one.
    list.push_back ({ "fx-feed-compression", "limit-gain-12-mix-60", unit (fxt::compression, { { 0, 0.4f }, { 1, 1.0f }, { 5, 1.0f } }, 0.6f) });
    list.push_back ({ "fx-feed-dynamics", "comp-curve", unit (fxt::dynamics, { { 1, 0.3f }, { 2, 0.5f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 0.5f }, { 6, 0.5f } }) });
    // The gate (p0) and the second stage (p7 and p8) are both on, and the partial mix adds the
    // heard curve, so this state shows the items that the plain "comp-curve" state leaves out.
    list.push_back ({ "fx-feed-dynamics", "gate-stage-mix-70",
                      unit (fxt::dynamics, { { 0, 0.3f }, { 1, 0.5f }, { 2, 0.8f }, { 3, 0.5f }, { 4, 0.25f }, { 5, 0.6f }, { 6, 0.5f }, { 7, 0.35f }, { 8, 0.5f } }, 0.7f) });
    list.push_back ({ "fx-feed-multiband", "default", unit (fxt::multiband, { { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f }, { 6, 0.5f }, { 7, 0.5f } }) });
    // Parameters 3 to 5 are the low, mid and high gains over -18 to +18 dB: 0.2, 0.6 and 0.9 give
    // -10.8, +3.6 and +14.4 dB, so the gain lines point both ways.
    list.push_back ({ "fx-feed-multiband", "deep-gains-mix-50", unit (fxt::multiband, { { 0, 1.0f }, { 1, 1.0f }, { 2, 0.8f }, { 3, 0.2f }, { 4, 0.6f }, { 5, 0.9f }, { 6, 0.8f }, { 7, 0.3f } }, 0.5f) });
    list.push_back ({ "fx-feed-gate", "minus-38-hold-250", unit (fxt::gate, { { 0, 0.5f }, { 1, 0.4f }, { 2, 0.5f }, { 3, 0.5f } }) });
    list.push_back ({ "fx-feed-gate", "long-mix-40", unit (fxt::gate, { { 0, 0.8f }, { 1, 0.9f }, { 2, 0.9f }, { 3, 0.8f } }, 0.4f) });
    // 0.5 is the neutral position of these knobs, 0 dB for attack and sustain and x1.00 for speed,
    // so the hit passes unchanged.
    list.push_back ({ "fx-feed-transient", "neutral", unit (fxt::transient, { { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 8, 0.5f } }) });
    list.push_back ({ "fx-feed-transient", "attack-up-sustain-down-mix-60", unit (fxt::transient, { { 0, 1.0f }, { 1, 0.2f }, { 2, 0.5f }, { 8, 0.7f } }, 0.6f) });
    list.push_back ({ "fx-feed-distortion", "tanh", unit (fxt::distortion, { { 0, 0.4f }, { 1, 0.5f }, { 3, 0.5f }, { 5, 1.0f } }) });
    list.push_back ({ "fx-feed-distortion", "fold-tone-mix-50", unit (fxt::distortion, { { 0, 0.7f }, { 1, 0.8f }, { 2, 0.5f }, { 3, 0.6f }, { 4, 0.4f }, { 5, 0.6f } }, 0.5f) });
    list.push_back ({ "fx-feed-filter", "lowpass-24-resonant", unit (fxt::filter, { { 0, typeValue (0) }, { 1, 0.5f }, { 2, 0.8f }, { 4, 0.5f } }) });
    list.push_back ({ "fx-feed-filter", "peak-mix-60", unit (fxt::filter, { { 0, typeValue (4) }, { 1, 0.3f }, { 2, 0.9f }, { 3, 0.4f } }, 0.6f) });
    list.push_back ({ "fx-feed-filter", "comb-neg", unit (fxt::filter, { { 0, typeValue (10) }, { 1, 0.45f }, { 2, 0.7f }, { 4, 0.5f } }) });
    list.push_back ({ "fx-feed-eq", "bell-selected", eqWith ({ { 0, 0.55f }, { 1, 0.72f }, { 2, 0.45f }, { 3, 0.5f } }, 1.0f, false) });
    list.push_back ({ "fx-feed-eq", "all-off-spectrum", eqWith ({ { 0, 0.5f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 1.0f } }, 1.0f, true) });
    auto cut = eqWith ({ { 0, 0.25f }, { 1, 0.5f }, { 2, 0.6f }, { 3, 0.6f } }, 0.7f, false);
    // The band is edited after eqWith returns, and selected is then pointed at the same band, so
    // the picture shows the low cut as the selected one.
    cut.eqBands.bands[0].type = palix::eqtype::lowCut;
    cut.eqBands.selected = 0;
    list.push_back ({ "fx-feed-eq", "low-cut-out-plus-3-mix-70", cut });
    return list;
}
} // namespace

TEST (FxToneDynamicsGallery, EveryUnitAndState)
{
    for (const auto& p : pictures())
    {
        // The pixel count only catches a blank or nearly blank picture; how it looks is left to
        // the eye.
        const auto image = galleryPicture (p.snapshot, p.panel, p.state);
        // Something is drawn over the strip's surface in every picture.
        EXPECT_GT (varn::test::countChangedPixels (image, varn::plate), 800) << p.panel << " " << p.state;
    }
}

TEST (FxToneDynamicsGallery, ValuesThatAreNotNumbersStillDrawFiniteGeometry)
{
    const float nan = std::nanf ("");
    for (int type : { fxt::compression, fxt::dynamics, fxt::multiband, fxt::gate, fxt::transient, fxt::distortion,
                      fxt::filter, fxt::eq })
        for (const auto& size : { juce::Point<float> (280, 110), juce::Point<float> (58, 24) })
        {
            // The mix is not a number either, and the loop below overwrites parameters 0 to 9, so
            // no usable knob value is left to hide a missing check. The 58 x 24 size adds layouts
            // where areas shrink to almost nothing.
            auto u = unit (type, {}, nan);
            for (int i = 0; i < 10; ++i)
                u.setParam (i, nan);
            // The EQ bands are stored apart from the numbered parameters, so setParam does not
            // stand in for a bad band frequency.
            u.eqBands.bands[2].frequency = nan;
            const auto s = sceneOf (u, size.x, size.y);
            // Without this, an empty scene would pass, since the loops below would have nothing to
            // check.
            ASSERT_FALSE (s.items.empty()) << type;
            for (const auto& item : s.items)
            {
                // fillPath is separate geometry that is painted too, so its bounds are joined in.
                const auto b = item.path.getBounds().getUnion (item.fillPath.getBounds());
                EXPECT_TRUE (std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getRight())
                             && std::isfinite (b.getBottom()))
                    << type << " item " << item.kind;
            }
            for (const auto& label : s.labels)
                EXPECT_TRUE (std::isfinite (label.x) && std::isfinite (label.y)) << type;
        }
}

TEST (FxToneDynamicsGallery, CurveBoxFillsTheRegionItsFillPathCloses)
{
    // An open curve with the region under it down to a level: the region is tinted, not
    // the sliver the curve's own ends would close.
    FeedScene s;
    // The scene is built by hand, with area and plot equal to the whole image, so path coordinates
    // are pixel coordinates.
    s.area = s.plot = { 0, 0, 100, 40 };
    SceneItem box;
    box.kind = InkBox;
    box.path.startNewSubPath (0, 10);
    box.path.lineTo (50, 5);
    box.path.lineTo (100, 10);
    box.fillPath = box.path;
    box.fillPath.lineTo (100, 30);
    box.fillPath.lineTo (0, 30);
    box.fillPath.closeSubPath();
    // On a black background any brightness comes from the box itself, so single pixels can tell
    // tinted from untouched.
    const auto image = varn::test::paintToImage (
        100, 40, 1.0f, [&] (juce::Graphics& g) { paintSceneItem (g, box, s, juce::Colour (defaultAccent), juce::Colour (defaultAccent2)); },
        juce::Colours::black);
    // At x = 50 the curve is at y = 5 and the level at y = 30: y = 20 lies between them, y = 36
    // beneath both.
    EXPECT_GT (image.getPixelAt (50, 20).getBrightness(), 0.05f) << "under the curve";
    EXPECT_LT (image.getPixelAt (50, 36).getBrightness(), 0.01f) << "below the level";

    // Without a fillPath the box fills its own path, as before.
    box.fillPath.clear();
    const auto plain = varn::test::paintToImage (
        100, 40, 1.0f, [&] (juce::Graphics& g) { paintSceneItem (g, box, s, juce::Colour (defaultAccent), juce::Colour (defaultAccent2)); },
        juce::Colours::black);
    // Filling the open curve closes it with a straight line from (100, 10) back to (0, 10), so at
    // x = 50 only y = 5 to 10 is tinted: 8 is inside, 20 is not.
    EXPECT_LT (plain.getPixelAt (50, 20).getBrightness(), 0.01f);
    EXPECT_GT (plain.getPixelAt (50, 8).getBrightness(), 0.05f);
}
