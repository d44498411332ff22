// The unit pictures through the feed panel itself: each kind draws, a change the picture
// shows redraws it, and the model-only items of the crush and tape pictures hide while
// the live picture shows.
#include "../VisualsTestKit.h"

#include <algorithm>

using namespace varn::fxfeed;
using namespace varn::fxfeed::test;

namespace
{
// Whatever the panel leaves unpainted keeps the plate colour, so a later count against varn::plate
// sees just what the panel itself drew.
juce::Image paint (FeedPanel& panel)
{
    return varn::test::paintToImage (
        panel.getWidth(), panel.getHeight(), 1.0f, [&panel] (juce::Graphics& g) { panel.paintEntireComponent (g, true); },
        varn::plate);
}
} // namespace

TEST (FxUnitPicturesInThePanel, EveryKindDrawsAndFollowsItsSnapshot)
{
    // p9 picks the picture within a type: degrade draws crush at 0 and tape at 1, the resonator
    // tuned at 0 and comb at 1. param is the index moved from 0.3 to 0.8, so it must be one that
    // this picture draws.
    struct Case
    {
        const char* name;
        int type;
        float p9;
        int param;
    };
    for (const auto& c : { Case { "crush", fxt::degrade, 0.0f, 0 }, Case { "tape", fxt::degrade, 1.0f, 5 },
                           Case { "gater steps", fxt::gater, 1.0f, 1 }, Case { "stutter", fxt::stutter, 0.0f, 0 },
                           Case { "resonator tuned", fxt::resonator, 0.0f, 7 },
                           Case { "resonator comb", fxt::resonator, 1.0f, 7 }, Case { "exciter", fxt::exciter, 0.0f, 1 },
                           Case { "pitch", fxt::pitch, 0.0f, 0 }, Case { "frequency shift", fxt::freqshift, 0.0f, 0 } })
    {
        FeedPanel panel;
        panel.snapshot = snapshotOf (c.type);
        panel.snapshot.p9 = c.p9;
        panel.snapshot.p1 = 0.3f;
        panel.snapshot.setParam (c.param, 0.3f);
        // The first paint relies on the scene that setSize builds, so the snapshot has to be
        // complete before this call.
        panel.setSize (280, 110);
        const auto before = paint (panel);
        EXPECT_GT (varn::test::countChangedPixels (before, varn::plate, 8), 300) << c.name;

        // The change goes into a copy first, because drawsSameAs needs the old and new snapshots
        // side by side. Were they equal, the pixel check below would prove nothing.
        auto next = panel.snapshot;
        next.setParam (c.param, 0.8f);
        ASSERT_FALSE (next.drawsSameAs (panel.snapshot)) << c.name;
        panel.snapshot = next;
        // Assigning the snapshot does not replace the scene already built, so it is rebuilt by
        // hand before painting.
        panel.rebuildScene();
        EXPECT_GT (varn::test::countDifferingPixels (before, paint (panel), 8), 20) << c.name;
    }
}

TEST (FxUnitPicturesInThePanel, LivePictureHidesTheModelCurves)
{
    for (float mode : { 0.0f, 1.0f })
    {
        FeedPanel panel;
        panel.snapshot = snapshotOf (fxt::degrade);
        panel.snapshot.p9 = mode;
        panel.snapshot.p4 = 0.6f;
        panel.setSize (280, 110);
        const auto model = paint (panel);
        // The counter is set directly to test both sides of the threshold: 63 frames still show
        // the model, 64 show the live picture.
        panel.framesShown = 63;
        EXPECT_FALSE (panel.showsLivePicture()) << "not before 64 frames";
        panel.framesShown = 64;
        ASSERT_TRUE (panel.showsLivePicture());
        const auto live = paint (panel);
        EXPECT_GT (varn::test::countDifferingPixels (model, live, 8), 300) << "mode " << mode;

        // The same live state with the model-only items taken out draws the same picture.
        FeedPanel stripped;
        stripped.snapshot = panel.snapshot;
        stripped.setSize (280, 110);
        stripped.framesShown = 64;
        auto& items = stripped.scene.items;
        const auto before = items.size();
        // The items go after setSize has built the scene, as a later rebuild would bring them
        // back. The size check below makes sure something was removed, since otherwise two equal
        // pictures would say nothing about hiding.
        items.erase (std::remove_if (items.begin(), items.end(), [] (const SceneItem& i) { return i.modelOnly; }), items.end());
        ASSERT_LT (items.size(), before) << "mode " << mode;
        EXPECT_EQ (varn::test::countDifferingPixels (live, paint (stripped), 0), 0) << "mode " << mode;
    }
}
