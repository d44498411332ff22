// Pictures of the feed scene and panel: every drawing style of the display list, the labels,
// the visuals badge, the model-only rule, and pictures drawn from fixed snapshots alone.
// Each is written to the gallery; the kit sheet and a snapshot picture are compared with
// kept references (anti-aliasing tolerance only).
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxMappings.h"
#include "support/Gallery.h"
#include "ui/base/DrawKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varn::fxfeed;
namespace fxt = palix::fxtype;

namespace
{
// The strip's surface under the panel (the panel paints no background of its own).
const juce::Colour surface = varn::plate;

juce::Image picture (FeedPanel& panel, float scale)
{
    return varn::test::paintToImage (panel.getWidth(), panel.getHeight(), scale,
                                     [&panel] (juce::Graphics& g) { panel.paintEntireComponent (g, true); }, surface);
}

juce::File referenceFile (const juce::String& name)
{
    return juce::File (VARN_TEST_SOURCE_DIR).getChildFile ("ui/fx/reference").getChildFile (name + ".png");
}

// Compares with the kept reference: a few levels per channel on a tiny share of pixels.
void expectLooksLikeReference (const juce::Image& image, const juce::String& name)
{
    const auto file = referenceFile (name);
    const auto reference = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reference.isValid()) << "no reference " << file.getFullPathName()
                                      << " (the gallery holds the picture to keep)";
    ASSERT_EQ (reference.getBounds(), image.getBounds()) << name;
    const int differing = varn::test::countDifferingPixels (image, reference, 12);
    const int allowed = image.getWidth() * image.getHeight() / 500;
    if (differing > allowed)
        varn::test::writeGalleryImage (varn::test::differenceImage (image, reference, 12), name, "difference", 1.0f);
    EXPECT_LE (differing, allowed) << name;
}

// The smallest pixel rectangle holding every pixel where the two pictures differ.
juce::Rectangle<int> differingBounds (const juce::Image& a, const juce::Image& b, int tolerance)
{
    juce::Rectangle<int> r;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
        }
    return r;
}

// A scene that uses every drawing style, the three label styles and the mix column.
FeedScene kitScene (Rect bounds)
{
    FeedScene scene;
    scene.area = scene.plot = bounds.reduced (4);
    SceneBuilder b { scene, scene.plot, bounds, {} };
    b.addLevelColumn (0.6f, true);

    for (float v : { 0.25f, 0.5f, 0.75f })
        b.addItem (GridLine).path = b.segment (0, v, 1, v);
    b.addItem (GridFill).path.addRectangle (b.xOf (0.0f), b.yOf (0.0f), b.area.getWidth() * 0.12f, b.area.getHeight());

    const auto wave = [] (float phase, float amp) {
        return [phase, amp] (float t) { return 0.5f - amp * std::sin (juce::MathConstants<float>::twoPi * (1.5f * t + phase)); };
    };
    auto& filled = b.addItem (GlowCurveFilled);
    filled.path = b.sampleCurve (0, 1, 2, wave (0.0f, 0.3f));
    filled.fillPath = b.closeToBottom (filled.path, 0, 1);
    b.addItem (InkCurve).path = b.sampleCurve (0, 1, 2, wave (0.1f, 0.36f));
    b.addItem (AccentCurve).path = b.sampleCurve (0, 1, 2, wave (0.25f, 0.2f));
    auto& glow = b.addItem (GlowCurve);
    glow.path = b.sampleCurve (0.5f, 1, 2, wave (0.5f, 0.12f));
    glow.opacity = 0.6f;
    auto& faint = b.addItem (InkFaintLine);
    faint.path = b.segment (0, 0.9f, 1, 0.1f);
    auto& second = b.addItem (Accent2Line);
    second.path = b.segment (0, 0.1f, 1, 0.9f);
    second.opacity = 0.8f;
    auto& dashed = b.addItem (InkFill);
    dashed.path = dashedPath (b.segment (0.3f, 0, 0.3f, 1));

    // A row of bars, one style each.
    const int barKinds[] = { AccentFill, AccentFillB, AccentFillC, LightFill, Accent2Fill, LightShade,
                             HouseAccentFill, ShadowFill, ColourFill, InkShade };
    for (int i = 0; i < (int) std::size (barKinds); ++i)
    {
        auto& bar = b.addItem (barKinds[i]);
        bar.path.addRectangle (b.barRect (0.2f + 0.065f * (float) i, 0.45f + 0.04f * (float) i, 5, 0));
        bar.opacity = 0.9f;
        bar.colour = 0xFF63C6FF;
    }
    auto& box = b.addItem (InkBox);
    box.path.addRectangle (b.xOf (0.86f), b.yOf (0.1f), 18, 12);
    auto& line = b.addItem (ColourLine);
    line.path = b.segment (0.14f, 0.95f, 0.9f, 0.95f);
    line.colour = 0xFF63C6FF;
    auto& model = b.addItem (AccentFill);
    model.path.addEllipse (b.xOf (0.7f), b.yOf (0.2f), 10, 10);
    model.modelOnly = true;
    auto& hidden = b.addItem (99); // not a drawing style: never drawn
    hidden.path.addRectangle (bounds);

    b.setLabel (0, "-12 dB", 0.0f, 0.1f, -1, 0);
    b.setLabel (1, "1.2KHZ", 0.5f, 0.1f, 0, 1);
    b.setLabel (2, "250ms", 1.0f, 0.9f, 1, 2);
    b.setLabel (3, "OVERLAP", 0.5f, 0.1f, 0, 0);
    return scene;
}

struct KitPanel
{
    FeedPanel panel;

    explicit KitPanel (int type)
    {
        panel.snapshot.type = type;
        panel.snapshot.sampleRate = 48000.0f;
        panel.setSize (240, 90);
        panel.scene = kitScene (panel.getLocalBounds().toFloat());
    }
};
} // namespace

TEST (FxFeedPictures, SceneKitDrawsEveryStyle)
{
    KitPanel kit (fxt::compression);
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = picture (kit.panel, scale);
        varn::test::writeGalleryImage (image, "fx-feed-scene-kit", "full", scale);
        if (scale == 1.0f)
            expectLooksLikeReference (image, "fx-feed-scene-kit-full@1");
    }

    // The panel's colours recolour the accent styles only.
    const auto before = picture (kit.panel, 1.0f);
    kit.panel.accent = juce::Colour (0xFF30D0A0);
    const auto recoloured = picture (kit.panel, 1.0f);
    varn::test::writeGalleryImage (recoloured, "fx-feed-scene-kit", "green-accent", 1.0f);
    EXPECT_GT (varn::test::countDifferingPixels (before, recoloured, 8), 500);
}

TEST (FxFeedPictures, VisualsLevelBadges)
{
    KitPanel kit (fxt::compression);
    const auto full = picture (kit.panel, 1.0f);
    kit.panel.setVisualsLevel (1);
    const auto reduced = picture (kit.panel, 2.0f);
    varn::test::writeGalleryImage (reduced, "fx-feed-panel", "visuals-reduced", 2.0f);
    kit.panel.setVisualsLevel (2);
    const auto off = picture (kit.panel, 1.0f);
    varn::test::writeGalleryImage (off, "fx-feed-panel", "visuals-off", 1.0f);
    varn::test::writeGallery ("fx-feed-panel", "visuals-off", kit.panel, 2.0f, surface);

    // The badge is the only difference, and it sits where badgeBounds says.
    const auto badge = kit.panel.badgeBounds();
    ASSERT_FALSE (badge.isEmpty());
    const auto changed = differingBounds (full, off, 8);
    EXPECT_FALSE (changed.isEmpty());
    EXPECT_TRUE (badge.expanded (1.0f).getSmallestIntegerContainer().contains (changed))
        << changed.toString() << " outside " << badge.toString();
}

TEST (FxFeedPictures, LivePictureHidesTheModelItems)
{
    KitPanel kit (fxt::utility);
    const auto model = picture (kit.panel, 1.0f);
    kit.panel.framesShown = 1;
    ASSERT_TRUE (kit.panel.showsLivePicture());
    const auto live = picture (kit.panel, 1.0f);
    varn::test::writeGalleryImage (live, "fx-feed-panel", "live-picture-shown", 1.0f);
    const auto diff = differingBounds (model, live, 8);
    // Only the model-only disc at (0.7, 0.2) of the plot disappears.
    const auto& plot = kit.panel.scene.plot;
    const juce::Rectangle<float> disc { plot.getX() + 0.7f * plot.getWidth(), plot.getY() + 0.2f * plot.getHeight(), 10, 10 };
    EXPECT_FALSE (diff.isEmpty());
    EXPECT_TRUE (disc.expanded (1.0f).getSmallestIntegerContainer().contains (diff)) << diff.toString();

    // During the last part of a fade back the model items fade in.
    KitPanel crush (fxt::degrade);
    crush.panel.scene.data.liveArea = { 10, 10, 100, 40 };
    crush.panel.framesShown = 64;
    crush.panel.fadeBack = true;
    crush.panel.fadeBackTime = 0.5f;
    const auto hidden = picture (crush.panel, 1.0f);
    crush.panel.fadeBackTime = 0.1f;
    const auto fading = picture (crush.panel, 1.0f);
    crush.panel.fadeBack = false;
    crush.panel.framesShown = 0;
    const auto shown = picture (crush.panel, 1.0f);
    const int px = juce::roundToInt (disc.getCentreX()), py = juce::roundToInt (disc.getCentreY());
    const auto at = [px, py] (const juce::Image& i) { return i.getPixelAt (px, py).getRed(); };
    EXPECT_LT (at (hidden), at (fading));
    EXPECT_LT (at (fading), at (shown));
}

TEST (FxFeedPictures, DrawnFromTheSnapshotAlone)
{
    // Two panels fed the same snapshot draw the same; a parameter the picture does not draw
    // changes nothing, the mix does.
    const auto snapshotWithMix = [] (float mix, float p0) {
        UnitSnapshot s;
        s.type = fxt::reverb;
        s.p5 = 1.0f;
        s.irFile = 1;
        s.mix = mix;
        s.p0 = p0;
        s.sampleRate = 48000.0f;
        return s;
    };
    const auto draw = [] (const UnitSnapshot& s) {
        FeedPanel panel;
        panel.snapshot = s;
        panel.leftLimit = 40.0f;
        panel.setSize (160, 48);
        return picture (panel, 1.0f);
    };
    const auto a = draw (snapshotWithMix (0.7f, 0.0f));
    const auto b = draw (snapshotWithMix (0.7f, 0.0f));
    const auto other = snapshotWithMix (0.7f, 0.9f);
    ASSERT_TRUE (snapshotWithMix (0.7f, 0.0f).drawsSameAs (other));
    const auto c = draw (other);
    const auto d = draw (snapshotWithMix (0.2f, 0.0f));
    EXPECT_EQ (varn::test::countDifferingPixels (a, b, 0), 0);
    EXPECT_EQ (varn::test::countDifferingPixels (a, c, 0), 0);
    EXPECT_GT (varn::test::countDifferingPixels (a, d, 8), 20);
    varn::test::writeGalleryImage (a, "fx-feed-panel", "file-ir-mix-70", 1.0f);
    varn::test::writeGalleryImage (d, "fx-feed-panel", "file-ir-mix-20", 1.0f);
    expectLooksLikeReference (a, "fx-feed-panel-file-ir-mix-70@1");
}
