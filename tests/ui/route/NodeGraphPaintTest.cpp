#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/StoreHost.h"
#include "ui/base/Wells.h"
#include "ui/route/NodeGeometry.h"
#include "ui/route/NodeGraphView.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

// What the signal-chain graph looks like in each of its states, as gallery pictures over
// the page's glass, with the few pixels that tell the states apart checked.
namespace
{
using varn::test::makeMouseEvent;
using varn::test::setGrid;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
constexpr int width = 380, height = 300;

class GraphPaint : public ::testing::Test
{
protected:
    GraphPaint()
    {
        host.setSize (width, height);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, width, height);
        view.timerCallback();
    }

    void set (const char* id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // The view over the glass the page paints under it.
    juce::Image picture (float scale = 2.0f)
    {
        return varn::test::paintToImage (width, height, scale, [this] (juce::Graphics& g)
        {
            varn::paintGlass (g, view.getLocalBounds().toFloat());
            view.paintEntireComponent (g, true);
        });
    }

    juce::Image shoot (const char* state, float scale = 2.0f)
    {
        auto image = picture (scale);
        EXPECT_TRUE (varn::test::writeGalleryImage (image, "route-graph", state, scale).existsAsFile()) << state;
        return image;
    }

    static juce::Colour at (const juce::Image& image, juce::Point<float> point, float scale = 2.0f)
    {
        return image.getPixelAt (juce::roundToInt (point.x * scale), juce::roundToInt (point.y * scale));
    }

    // The brightest pixel of an area (logical pixels), as the sum of its channels.
    static int brightest (const juce::Image& image, juce::Rectangle<float> area, float scale = 2.0f)
    {
        int best = 0;
        const auto r = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                best = std::max (best, (int) c.getRed() + c.getGreen() + c.getBlue());
            }
        return best;
    }

    // Whether some pixel of an area (logical pixels) passes the test.
    template <typename Test>
    static bool anyPixel (const juce::Image& image, juce::Rectangle<float> area, Test test, float scale = 2.0f)
    {
        const auto r = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;
        return false;
    }

    juce::Component& c() { return view; }

    PALIXAudioProcessor p;
    varn::test::StoreHost host { p };
    varn::NodeGraphView view { p.parameters };
};

// Amber (0xffffb400) and not the accent (0xffff5c00) nor ink.
bool isAmberish (juce::Colour c)
{
    return c.getRed() > 190 && c.getGreen() > 130 && c.getGreen() < 205 && c.getBlue() < 90;
}
} // namespace

TEST_F (GraphPaint, TheDefaultChain)
{
    shoot ("default", 1.0f);
    const auto image = shoot ("default");
    // No banner while something feeds OUT; the OUT chip and the bus are accent.
    EXPECT_FALSE (view.liveness().bypass);
    EXPECT_EQ (view.tooltipAt ({ 340, 250 }), "");
    const auto bus = at (image, { 200.0f, 266.0f });
    EXPECT_GT (bus.getRed(), 200);
    EXPECT_LT (bus.getBlue(), 60);
}

TEST_F (GraphPaint, BypassDimsEverythingButTheOscs)
{
    const auto full = picture();
    setGrid (p, "A>FILTER01 FILTER01>FX01 FX01>FX02");
    const auto bypass = shoot ("bypass");
    ASSERT_TRUE (view.liveness().bypass);

    // The banner is drawn; the filters and stacks are dimmed, the oscs are not.
    const juce::Rectangle<float> banner { 270.0f, 245.5f, 100.0f, 12.0f };
    EXPECT_TRUE (anyPixel (bypass, banner, isAmberish));
    EXPECT_FALSE (anyPixel (full, banner, isAmberish));
    for (int n = varn::routeNodeFilter1; n <= varn::routeNodeFx3; ++n)
        EXPECT_LT (brightest (bypass, varn::routegeo::capBounds (view.nodeCentre (n)).reduced (8.0f)),
                   brightest (full, varn::routegeo::capBounds (view.nodeCentre (n)).reduced (8.0f)) - 60)
            << n;
    EXPECT_EQ (brightest (bypass, varn::routegeo::capBounds (view.nodeCentre (varn::routeNodeB)).reduced (8.0f)),
               brightest (full, varn::routegeo::capBounds (view.nodeCentre (varn::routeNodeB)).reduced (8.0f)));
}

TEST_F (GraphPaint, CablesThatLeadNowhereAreFaint)
{
    // The same cable from A into FX01, once carrying sound to OUT and once into a loop.
    setGrid (p, "A>FX01 FX01>OUT");
    const auto from = varn::routegeo::outPort (view.nodeCentre (varn::routeNodeA));
    const auto to = varn::routegeo::inPort (view.nodeCentre (varn::routeNodeFx1));
    const auto mid = (from + to) * 0.5f;
    const auto live = picture();
    setGrid (p, "A>FX01 FX01>FX02 FX02>FX01 FX01>OUT B>OUT");
    const auto dead = shoot ("dead-cable");
    EXPECT_GT (at (live, mid).getRed(), at (dead, mid).getRed() + 80);
}

TEST_F (GraphPaint, ASwitchedOffStackIsStruckThrough)
{
    set ("fx.stack1.on", 0.0f);
    view.handleAsyncUpdate();
    const auto image = shoot ("stack-off");
    const auto c = view.nodeCentre (varn::routeNodeFx2);
    EXPECT_TRUE (isAmberish (at (image, { c.x - 25.6f, c.y + 8.0f }))) << at (image, { c.x - 25.6f, c.y + 8.0f }).toString();
    EXPECT_FALSE (isAmberish (at (image, { c.x - 25.6f + 0.0f, c.y - 8.0f })));
}

TEST_F (GraphPaint, FmSyncAndRingLinks)
{
    set ("mod.A.B", 0.5f);
    set ("mod.B.A", 0.3f);   // A and B modulate each other: both labels carry FB
    set ("op.C.fb", 0.004f); // a link whose label reads 0
    set ("mod.B.D", 0.75f);
    set ("op.D.sync", 1.0f); // OSC A
    set ("op.C.ring", 2.0f); // OSC B
    set ("op.A.sync", 1.0f); // its own osc: no link
    view.handleAsyncUpdate();
    const auto image = shoot ("fm-links");
    shoot ("fm-links", 1.0f);

    EXPECT_FALSE (view.fmLabelRect (2, 2).isEmpty());
    EXPECT_TRUE (view.fmLabelRect (2, 3).isEmpty());
    // The FB box widens a label by 14 px.
    EXPECT_NEAR (view.fmLabelRect (0, 1).getWidth() - view.fmLabelRect (1, 3).getWidth(), 14.0f, 0.5f);
    EXPECT_EQ (view.sideLinkSource (varn::routeNodeD, 0), 0);
    EXPECT_EQ (view.sideLinkSource (varn::routeNodeC, 1), 1);
    EXPECT_EQ (view.sideLinkSource (varn::routeNodeA, 0), -1);
    EXPECT_FALSE (view.sideLinkTagRect (varn::routeNodeD, 0).isEmpty());
    const auto fbBox = view.fmLabelRect (0, 1);
    EXPECT_TRUE (anyPixel (image, { fbBox.getX() + 3.0f, fbBox.getY(), 12.0f, 11.0f }, isAmberish));
    const auto plainLabel = view.fmLabelRect (1, 3);
    EXPECT_FALSE (anyPixel (image, plainLabel, isAmberish));
}

// SYNC and RING from the same osc into nearby oscs would put their tags on top of each
// other; each tag after the first that it would cover moves down just clear of it.
TEST_F (GraphPaint, SyncAndRingTagsKeepClearOfEachOther)
{
    set ("op.B.sync", 1.0f); // OSC A
    set ("op.B.ring", 1.0f); // OSC A
    set ("op.C.sync", 1.0f); // OSC A
    set ("op.D.ring", 3.0f); // OSC C
    view.handleAsyncUpdate();
    shoot ("sync-ring-tags");

    const auto tags = view.sideLinkTagRects();
    std::vector<juce::Rectangle<float>> shown;
    for (const auto& tag : tags)
        if (! tag.isEmpty())
            shown.push_back (tag);
    ASSERT_EQ (shown.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE (shown[i].intersects (shown[j])) << i << " " << j;

    // The first tag sits at its curve's midpoint; the RING tag of B, 7 px lower by its
    // curve, moves just below it.
    const auto sync = view.sideLinkTagRect (varn::routeNodeB, 0), ring = view.sideLinkTagRect (varn::routeNodeB, 1);
    varn::routegeo::Centres centres;
    for (int n = 0; n < varn::numRouteNodes; ++n)
        centres[(size_t) n] = view.nodeCentre (n);
    EXPECT_FLOAT_EQ (sync.getCentreY(), varn::routegeo::sideLinkShape (centres, varn::routeNodeB, varn::routeNodeA, 0).mid.y);
    EXPECT_FLOAT_EQ (ring.getY(), sync.getBottom() + 1.0f);
}

TEST_F (GraphPaint, CableAndBodyDrags)
{
    const auto before = picture();
    const auto fx1 = view.nodeCentre (varn::routeNodeFx1);
    const auto fx3 = view.nodeCentre (varn::routeNodeFx3);
    const auto portPress = fx1 + juce::Point<float> (0.0f, 17.0f);

    // Over a valid target: the pending cable in amber and the target outlined.
    c().mouseDown (makeMouseEvent (view, { portPress, left }));
    c().mouseDrag (makeMouseEvent (view, { fx3, left, portPress, true }));
    ASSERT_EQ (view.getDropTarget(), varn::routeNodeFx3);
    const auto target = shoot ("wire-drag-target");
    EXPECT_TRUE (isAmberish (at (target, { fx3.x - 38.0f + 0.3f, fx3.y }))) << at (target, { fx3.x - 37.7f, fx3.y }).toString();
    EXPECT_FALSE (isAmberish (at (before, { fx3.x - 38.0f + 0.3f, fx3.y })));

    // Over the OUT line: the bus is outlined.
    c().mouseDrag (makeMouseEvent (view, { { 250.0f, 268.0f }, left, portPress, true }));
    ASSERT_EQ (view.getDropTarget(), varn::routeNodeOut);
    const auto out = shoot ("wire-drag-out");
    EXPECT_TRUE (isAmberish (at (out, { 300.0f, 260.0f }))) << at (out, { 300.0f, 260.0f }).toString();

    // Over FILTER01, which feeds FX01: refused, nothing outlined.
    c().mouseDrag (makeMouseEvent (view, { view.nodeCentre (varn::routeNodeFilter1), left, portPress, true }));
    EXPECT_EQ (view.getDropTarget(), -1);
    shoot ("wire-drag-refused");
    c().mouseUp (makeMouseEvent (view, { view.nodeCentre (varn::routeNodeFilter1), left, portPress, true }));

    // A body in the middle of a drag is drawn pressed, its name 1 px lower.
    const auto fx2 = view.nodeCentre (varn::routeNodeFx2);
    c().mouseDown (makeMouseEvent (view, { fx2, left }));
    c().mouseDrag (makeMouseEvent (view, { { 250.0f, 150.0f }, left, fx2, true }));
    EXPECT_EQ (view.getDraggedNode(), varn::routeNodeFx2);
    shoot ("body-drag");
    c().mouseUp (makeMouseEvent (view, { { 250.0f, 150.0f }, left, fx2, true }));
    shoot ("user-layout");
}
