// The feed panel's echo flashes, the STUTTER slice with its play head and the tuned
// RESONATOR's ringing notes, driven through the unit records the strip hands the panel.
#include "../LiveKit.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::live;

namespace
{
constexpr float loud = 0.5f;

void ping (FeedPanel& panel, float age)
{
    panel.pings[0] = { age, 1.0f, false };
    panel.pingCount = 1;
}

struct StutterRecord
{
    palix::fx::StutterDisplay display;

    StutterRecord (uint32_t flags, int state = 2)
    {
        display.captureCount.store (1);
        display.state.store (state);
        display.status.store (flags);
        display.cellProgress.store (0.3f);
        for (int i = 0; i < palix::fx::StutterDisplay::numBins; ++i)
            display.bins[(size_t) i].store ((uint8_t) (255 - 3 * i));
    }
};

int brightnessAt (const juce::Image& image, float x, float y)
{
    return (int) (image.getPixelAt ((int) x, (int) y).getBrightness() * 255.0f);
}
} // namespace

TEST (FxLiveOverlays, EchoFlashes)
{
    // DELAY: a hit lights its first repeat when that echo sounds, and nothing after the span.
    LivePanel delay (unit (fxt::delay, { { 0, 0.3f }, { 1, 0.6f } }), 280, 110);
    const auto& repeats = delay.panel.scene.data.repeats;
    ASSERT_GE (repeats.size(), 2u);
    const auto quiet = delay.picture();
    ping (delay.panel, repeats[0].seconds + 0.012f);
    const auto lit = delay.gallery ("fx-live-delay", "echo-flash");
    const auto bar = repeats[0].leftBar.expanded (2.0f).getSmallestIntegerContainer();
    EXPECT_GT (varn::test::countDifferingPixels (quiet.getClippedImage (bar), lit.getClippedImage (bar), 8), 4);
    ping (delay.panel, repeats.back().seconds + 0.5f);
    EXPECT_EQ (varn::test::countDifferingPixels (quiet, delay.picture(), 0), 0);

    // REVERB: a glow where the tail is now; a ping older than the span lights no column.
    for (float algorithm : { 0.1f, 0.9f })
    {
        LivePanel reverb (unit (fxt::reverb, { { 5, algorithm }, { 1, 0.5f } }), 280, 110);
        const auto& d = reverb.panel.scene.data;
        ASSERT_FALSE (d.colLevel.empty()) << algorithm;
        const auto before = reverb.picture();
        ping (reverb.panel, d.decaySpan + 0.01f);
        EXPECT_EQ (varn::test::countDifferingPixels (before, reverb.picture(), 0), 0) << algorithm;
        ping (reverb.panel, d.decaySpan * 0.2f);
        const auto glow = reverb.gallery (algorithm < 0.5f ? "fx-live-reverb" : "fx-live-reverb-ir", "glow");
        EXPECT_GT (varn::test::countDifferingPixels (before, glow, 8), 20) << algorithm;
    }
}

TEST (FxLiveOverlays, StutterSliceAndPlayHead)
{
    LivePanel st (unit (fxt::stutter, { { 1, 1.0f } }));
    const auto& d = st.panel.scene.data;
    ASSERT_FALSE (d.slots.empty());
    const auto model = st.picture();

    StutterRecord record (4u | 8u); // bursting, gate open, in row 0
    st.panel.stutterRecord = &record.display;
    st.panel.applyFeedFrame (frameAt (0.3f, loud));
    const auto& play = st.panel.stutterPlay;
    EXPECT_TRUE (play.captured && play.active);
    EXPECT_NE (play.digest, 0u);
    EXPECT_EQ (play.headX, (int) std::nearbyint (d.sliceLane.getX() + d.sliceLane.getWidth() * 0.5f * 0.3f));
    EXPECT_TRUE (st.panel.showsLivePicture());
    const auto live = st.gallery ("fx-live-stutter", "slice");
    EXPECT_GT (varn::test::countDifferingPixels (model, live, 8), 100);

    // Row 1 is the other row now: its repeats draw only where their window fires.
    record.display.status.store (4u | 8u | 1u);
    st.panel.applyFeedFrame (frameAt (0.3f, loud));
    for (auto& r : st.panel.scene.data.slots)
        if (r.window == 0)
            r.fires = false;
    const auto notFiring = st.picture();
    for (auto& r : st.panel.scene.data.slots)
        if (r.window == 0)
            r.grainX.clear();
    EXPECT_EQ (varn::test::countDifferingPixels (notFiring, st.picture(), 0), 0);

    // The play head at 0.4 of its brightness while the gate (bit 2) is shut.
    st.panel.rebuildScene();
    record.display.status.store (8u);
    st.panel.applyFeedFrame (frameAt (0.3f, loud));
    const float x = (float) play.headX + 0.5f, y = d.sliceLane.getCentreY();
    const int dim = brightnessAt (st.picture(), x, y);
    record.display.status.store (8u | 4u);
    st.panel.applyFeedFrame (frameAt (0.3f, loud));
    EXPECT_GT (brightnessAt (st.picture(), x, y), dim);

    // Silence in the free mode with an empty envelope clears it all.
    record.display.status.store (16u);
    for (auto& b : record.display.bins)
        b.store (0);
    st.panel.applyFeedFrame (frameAt (0.0f, 0.0f));
    EXPECT_FALSE (play.captured);
    EXPECT_EQ (play.headX, -1);
    EXPECT_FALSE (st.panel.showsLivePicture());
}

TEST (FxLiveOverlays, RingingResonatorNotes)
{
    LivePanel res (unit (fxt::resonator, { { 7, 0.5f } }));
    const auto& d = res.panel.scene.data;
    ASSERT_FALSE (d.resNotes.empty());
    ASSERT_FALSE (d.defaultNoteShown);
    const auto quiet = res.picture();

    // One note rings on a drawn one; one 0.4 semitone from every drawn note is its own peak.
    const float drawn = d.resNotes[0].pitch;
    float apart = drawn - 0.4f;
    for (const auto& n : d.resNotes)
        ASSERT_GT (std::abs (n.pitch - apart), 0.3f);
    palix::fx::ResonatorDisplay shown;
    shown.count = 2;
    shown.pitches[0] = drawn + 0.1f;
    shown.levels[0] = 0.5f;
    shown.pitches[1] = apart;
    shown.levels[1] = 0.05f;
    palix::fx::ResonatorDisplayFeed feed;
    feed.publish (shown);

    res.panel.applyFeedFrame (frameAt (0.3f, loud));
    EXPECT_EQ (res.panel.ringingCount, 0) << "no record to read";
    res.panel.engineRecord = &feed;
    res.panel.applyFeedFrame (frameAt (0.3f, loud));
    ASSERT_EQ (res.panel.ringingCount, 2);
    EXPECT_EQ (res.panel.ringing[0].match, 0);
    EXPECT_EQ (res.panel.ringing[0].steps, 32);
    EXPECT_EQ (res.panel.ringing[1].match, -1);
    const float hz = 440.0f * std::pow (2.0f, (apart - 69.0f) / 12.0f);
    EXPECT_EQ (res.panel.ringing[1].doubleX, (int) std::nearbyint (2.0f * logFreqToX (d.resPlot, hz)));
    EXPECT_GT (varn::test::countDifferingPixels (quiet, res.gallery ("fx-live-resonator", "ringing"), 8), 30);

    // Silent notes do not count; the free mode has no ringing list.
    shown.levels[0] = shown.levels[1] = 0.0f;
    feed.publish (shown);
    res.panel.applyFeedFrame (frameAt (0.3f, loud));
    EXPECT_EQ (res.panel.ringingCount, 0);
    LivePanel free (unit (fxt::resonator, { { 9, 1.0f } }));
    free.panel.engineRecord = &feed;
    shown.levels[0] = 0.5f;
    feed.publish (shown);
    free.panel.applyFeedFrame (frameAt (0.3f, loud));
    EXPECT_EQ (free.panel.ringingCount, 0);
}
