/*
 * Tests the response graph at two levels. FakeView drives the view alone: tests write its two
 * filter states, paint, read the handle's position and send it mouse events, while the drag
 * callback records what comes out. ResponseInSection runs the same gestures inside a real section,
 * so a drag ends up as parameter values, host gestures and undo steps. Painting comes before
 * getHandle() throughout, and positions follow a 566 x 220 view whose plot starts at x = 10 and is
 * 546 px wide. The last test writes pictures of three states, each building on the settings of the
 * one before.
 */
#include "support/Gallery.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/StoreHost.h"
#include "ui/filter/FilterSection.h"
#include "ui/filter/FilterPanelFixture.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// The response graph of the filter panel: its texts, the handle's place, hover and drag
// driven by synthesized mouse events against fake callbacks, and the section's wiring of
// the handle to the cutoff and resonance parameters.
namespace
{
using varn::FilterSection;
using View = FilterSection::ResponseView;

// The middle dot of the header texts. It goes through fromUTF8 because a juce::String built
// straight from a char literal expects plain ASCII.
const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");

// Builds an event in the component's own coordinates, with the left button held even when it
// serves as a move or an exit. A drag or release must pass the point of its press as down, since
// the view's deltas are measured from there.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::Point<float> down = {}, bool shift = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    int mods = juce::ModifierKeys::leftButtonModifier;
    if (shift)
        mods |= juce::ModifierKeys::shiftModifier;
    // A down of (0, 0) means "not given" and is replaced by p, so a press exactly at the origin
    // cannot be expressed for a later drag.
    return juce::MouseEvent (source, p, juce::ModifierKeys (mods), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, down.isOrigin() ? p : down, now, 1, false);
}

// A view on fake callbacks: two filter states and the drag calls it makes.
struct FakeView
{
    // The callbacks capture this, so a FakeView must stay where it was built; a copy's view would
    // still read and write the first one's members.
    FakeView()
    {
        view.setSize (566, 220);
        view.getFilterState = [this] (int i, varn::fresp::FilterState& st) { st = states[(size_t) i]; };
        view.getSelectedFilter = [this] { return selected; };
        // The phase is stored as a float so that one array holds the whole call: phase, cutoff
        // delta, resonance delta.
        view.onHandleDrag = [this] (int phase, float dc, float dr) { drags.push_back ({ (float) phase, dc, dr }); };
    }
    // Paints into a throwaway image. Call it after changing the states and before reading the
    // handle.
    void paint()
    {
        juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
        juce::Graphics g (image);
        view.paint (g);
    }
    std::array<varn::fresp::FilterState, 2> states;
    int selected = 0;
    std::vector<std::array<float, 3>> drags;
    // Declared last, so it is destroyed first, while the members its callbacks use still exist.
    View view;
};

// cutoff is the normalised 0..1 position, not Hz: 0.5 is 20 * 1000^0.5, about 632 Hz.
varn::fresp::FilterState onState (float cutoff, float res = 0.0f, int type = 0)
{
    varn::fresp::FilterState st;
    st.on = true;
    st.type = type;
    st.cutoff = cutoff;
    st.res = res;
    return st;
}
} // namespace

TEST (ResponseView, HeaderAndReadoutTexts)
{
    FakeView f;
    EXPECT_EQ (f.view.headerText(), "FILTER01 " + dot + " OFF");
    f.selected = 1;
    EXPECT_EQ (f.view.headerText(), "FILTER02 " + dot + " OFF");

    f.states[1] = onState (0.5f, 0.354f);
    EXPECT_EQ (f.view.headerText(), "CUTOFF 632 HZ " + dot + " RES 35% " + dot + " 24 dB/oct");
    f.states[1].type = 4; // Peak: no slope
    EXPECT_EQ (f.view.headerText(), "CUTOFF 632 HZ " + dot + " RES 35%");

    // readoutText takes real Hz, whereas spacedFrequency below takes the normalised position, so
    // its 0 and 1 are the ends of the scale, 20 Hz and 20 kHz.
    EXPECT_EQ (View::readoutText (1200.0f, 3.5f), "1.20 KHZ  +3.5 dB");
    EXPECT_EQ (View::readoutText (20.0f, 0.0f), "20 HZ  +0.0 dB");
    // Just under the change to KHZ: 999.4 is shown as whole Hz, and the gain is cut to one decimal
    // with its sign.
    EXPECT_EQ (View::readoutText (999.4f, -12.34f), "999 HZ  -12.3 dB");
    EXPECT_EQ (View::spacedFrequency (0.0f), "20 HZ");
    EXPECT_EQ (View::spacedFrequency (1.0f), "20.00 KHZ");

    // Without the state callback nothing but the chrome is drawn.
    View bare;
    bare.setSize (566, 220);
    EXPECT_EQ (bare.headerText(), juce::String());
}

TEST (ResponseView, HandleSitsOnTheCurveWithinItsLimits)
{
    FakeView f;
    f.paint();
    EXPECT_TRUE (f.view.getHandle().isOrigin()); // off: no handle

    // x follows from the cutoff as 10 + 546 * cutoff, so 0.5 lies at 283. A negative y means the
    // height is not checked for that case.
    struct Case { float cutoff, res; int type; float x, y; };
    const Case cases[] = {
        { 1.0f, 0.0f, 0, 556.0f, -1.0f },                  // at the right end of the plot
        { 0.3f, 1.0f, 0, 10.0f + 546.0f * 0.3f, 15.0f },   // a tall peak clamps to the top
        { 0.7f, 1.0f, 0, 10.0f + 546.0f * 0.7f, 26.0f },   // under the chips: pushed down
        { 0.5f, 1.0f, 3, 10.0f + 546.0f * 0.5f, 195.0f },  // a deep notch clamps to the bottom
    };
    for (const auto& c : cases)
    {
        f.states[0] = onState (c.cutoff, c.res, c.type);
        f.paint();
        const auto h = f.view.getHandle();
        EXPECT_NEAR (h.x, c.x, 1e-3f) << c.cutoff;
        if (c.y >= 0.0f)
        {
            EXPECT_FLOAT_EQ (h.y, c.y) << c.cutoff;
        }
        // The grab radius lies between these two: 9 px from the centre still hits, 10 px misses.
        EXPECT_TRUE (f.view.hitsHandle (h + juce::Point<float> (0.0f, 9.0f)));
        EXPECT_FALSE (f.view.hitsHandle (h + juce::Point<float> (0.0f, 10.0f)));
    }
}

TEST (ResponseView, HoverFollowsThePlotOnly)
{
    FakeView f;
    f.states[0] = onState (0.5f);
    f.view.mouseMove (eventAt (f.view, { 10.0f, 100.0f }));
    EXPECT_FLOAT_EQ (f.view.getHoverX(), 10.0f); // the readout shows 20 HZ here
    f.view.mouseMove (eventAt (f.view, { 10.4f, 100.0f }));
    EXPECT_FLOAT_EQ (f.view.getHoverX(), 10.0f); // under half a pixel: unchanged
    // 556 is 10 + 546, the first x past the plot: the left edge counts as inside, the right one
    // does not. A hover of -1 means none.
    f.view.mouseMove (eventAt (f.view, { 556.0f, 100.0f }));
    EXPECT_FLOAT_EQ (f.view.getHoverX(), -1.0f);
    f.view.mouseMove (eventAt (f.view, { 200.0f, 100.0f }));
    EXPECT_FLOAT_EQ (f.view.getHoverX(), 200.0f);
    // The same x as before, but below the plot, so the height alone clears the hover.
    f.view.mouseMove (eventAt (f.view, { 200.0f, 200.0f }));
    EXPECT_FLOAT_EQ (f.view.getHoverX(), -1.0f);
    // Sets a hover first, so that the exit has something to clear.
    f.view.mouseMove (eventAt (f.view, { 300.0f, 100.0f }));
    f.view.mouseExit (eventAt (f.view, { 300.0f, 100.0f }));
    EXPECT_FLOAT_EQ (f.view.getHoverX(), -1.0f);

    // The readout strip stays inside the view, also at the right edge.
    for (float x : { 10.0f, 300.0f, 555.0f })
    {
        const auto area = f.view.readoutArea (x);
        EXPECT_GE (area.getX(), 0);
        EXPECT_LE (area.getRight(), 566);
        // The strip must reach at least 4 px to both sides of the hover line. At x = 555 its right
        // edge therefore has to fall between 559 and 566.
        EXPECT_LE ((float) area.getX(), x - 4.0f);
        EXPECT_GE ((float) area.getRight(), x + 4.0f);
    }
}

TEST (ResponseView, DragDeliversDeltasAndFineWithShift)
{
    FakeView f;
    f.states[0] = onState (0.5f);
    f.paint();
    const auto h = f.view.getHandle();

    // A press away from the handle starts nothing.
    f.view.mouseDown (eventAt (f.view, h + juce::Point<float> (30.0f, 0.0f)));
    f.view.mouseDrag (eventAt (f.view, h + juce::Point<float> (40.0f, 0.0f), h + juce::Point<float> (30.0f, 0.0f)));
    // The release is sent too: without a grabbed handle it must not report an end either.
    f.view.mouseUp (eventAt (f.view, h));
    EXPECT_TRUE (f.drags.empty());

    f.view.mouseDown (eventAt (f.view, h));
    EXPECT_TRUE (f.view.isDragging());
    // Shift divides both deltas by ten: 10 px right and 10 px down arrive as 1/546 and 1.
    f.view.mouseDrag (eventAt (f.view, h + juce::Point<float> (10.0f, 10.0f), h, true));
    // Distances are rounded to whole pixels, 54.6 to 55 and -20.2 to -20. They are totals since
    // the press, not steps since the last drag event, and letting go of shift returns to the full
    // rate.
    f.view.mouseDrag (eventAt (f.view, h + juce::Point<float> (54.6f, -20.2f), h));
    f.view.mouseUp (eventAt (f.view, h + juce::Point<float> (54.6f, -20.2f), h));
    EXPECT_FALSE (f.view.isDragging());
    // One call for the press, one for each drag event and one for the release. The press reports
    // phase 0 with zero deltas, the release phase 2.
    ASSERT_EQ (f.drags.size(), 4u);
    EXPECT_EQ (f.drags[0], (std::array<float, 3> { 0.0f, 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ (f.drags[1][1], 1.0f / 546.0f);
    EXPECT_FLOAT_EQ (f.drags[1][2], 1.0f);
    EXPECT_FLOAT_EQ (f.drags[2][1], 55.0f / 546.0f);
    EXPECT_FLOAT_EQ (f.drags[2][2], -20.0f);
    EXPECT_EQ (f.drags[3][0], 2.0f);

    // With the selected filter off there is no handle to grab.
    f.states[0].on = false;
    f.paint();
    f.view.mouseDown (eventAt (f.view, h));
    EXPECT_FALSE (f.view.isDragging());
}

class ResponseInSection : public varn::test::FilterPanel
{
};

TEST_F (ResponseInSection, HandleDragIsOneUndoableGesture)
{
    auto& view = section.getResponseView();
    EXPECT_EQ (view.getBounds(), FilterSection::responseArea());
    hostSet ("filter.0.on", 1.0f);
    hostSet ("filter.0.type", 0.0f);
    hostSet ("filter.0.cutoff", 0.5f);
    hostSet ("filter.0.res", 0.2f);
    EXPECT_TRUE (view.headerText().startsWith ("CUTOFF 632 HZ"));
    juce::Image image (juce::Image::ARGB, 566, 220, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    const auto h = view.getHandle();
    ASSERT_FALSE (h.isOrigin());

    // Created after the setup, so the counts below cover the drag alone.
    varn::test::HostEar ear (p);
    view.mouseDown (eventAt (view, h));
    // 136.6 px rounds to 137, which adds 137/546 to the cutoff, about 0.251. Moving up raises the
    // resonance: 80 px takes it from 0.2 to 0.7, so 160 px would span the full range.
    view.mouseDrag (eventAt (view, h + juce::Point<float> (136.6f, -80.0f), h));
    view.mouseUp (eventAt (view, h + juce::Point<float> (136.6f, -80.0f), h));
    EXPECT_NEAR (plain ("filter.0.cutoff"), 0.5f + 137.0f / 546.0f, 1e-4f);
    EXPECT_NEAR (plain ("filter.0.res"), 0.7f, 1e-4f);
    // Two, because one drag opens a gesture on the cutoff and another on the resonance.
    EXPECT_EQ (ear.begins, 2);
    EXPECT_EQ (ear.ends, 2);
    EXPECT_EQ (ear.ungestured, 0);
    varn::test::undoSteps (p);
    // Both parameters share one step, and the hostSet calls of the setup have added none.
    ASSERT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (plain ("filter.0.cutoff"), 0.5f, 1e-5f);

    int regions = 0;
    view.visitRegions ([&] (juce::Rectangle<int> r, const juce::String& key, const juce::String& tip)
    {
        ++regions;
        EXPECT_EQ (r, view.getLocalBounds());
        EXPECT_EQ (key, "RESPONSE");
        EXPECT_TRUE (tip.startsWith ("RESPONSE" + juce::String::fromUTF8 (" \xe2\x80\x94 ") + "both filters"));
    });
    EXPECT_EQ (regions, 1);
}

// A handle drag whose release never arrived (the window lost the mouse) ends at the next
// press, on the parameters it began on, even after the other filter was selected: the host
// sees every gesture end, and the drag is one step of its own.
TEST_F (ResponseInSection, APressAfterALostReleaseEndsTheHandleDragFirst)
{
    auto& view = section.getResponseView();
    // Both filters get the same values, so a drag that slipped over to the second one would show
    // as a change from 0.5.
    for (const char* f : { "filter.0.", "filter.1." })
    {
        hostSet (juce::String (f) + "on", 1.0f);
        hostSet (juce::String (f) + "type", 0.0f);
        hostSet (juce::String (f) + "cutoff", 0.5f);
        hostSet (juce::String (f) + "res", 0.2f);
    }
    juce::Image image (juce::Image::ARGB, 566, 220, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    const auto h = view.getHandle();
    varn::test::HostEar ear (p);
    view.mouseDown (eventAt (view, h));
    view.mouseDrag (eventAt (view, h + juce::Point<float> (50.0f, 0.0f), h));
    const float dragged = plain ("filter.0.cutoff");
    // 50 px adds 50/546, which gives about 0.592. The check makes sure the drag was really under
    // way before the release is lost.
    ASSERT_GT (dragged, 0.55f);

    section.selectFilter (1);
    view.mouseDown (eventAt (view, { 5.0f, 5.0f })); // away from every handle
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_EQ (ear.ungestured, 0);
    // The press at (5, 5) grabbed nothing, so this drag and release must leave both cutoffs alone.
    view.mouseDrag (eventAt (view, { 60.0f, 5.0f }, { 5.0f, 5.0f }));
    view.mouseUp (eventAt (view, { 60.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_NEAR (plain ("filter.0.cutoff"), dragged, 1e-6f);
    EXPECT_NEAR (plain ("filter.1.cutoff"), 0.5f, 1e-6f);
    varn::test::undoSteps (p);
    ASSERT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_NEAR (plain ("filter.0.cutoff"), 0.5f, 1e-5f);
}

// Hidden in the middle of a handle drag whose release never arrived (another pane shown):
// the drag ends there as one step, and the late release moves nothing.
TEST_F (ResponseInSection, HidingTheSectionEndsTheHandleDrag)
{
    auto& view = section.getResponseView();
    hostSet ("filter.0.on", 1.0f);
    hostSet ("filter.0.type", 0.0f);
    hostSet ("filter.0.cutoff", 0.5f);
    juce::Image image (juce::Image::ARGB, 566, 220, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }
    const auto h = view.getHandle();
    varn::test::HostEar ear (p);
    // Makes the later setVisible (false) a real change; JUCE reports no visibility change when the
    // flag already has that value.
    section.setVisible (true);
    view.mouseDown (eventAt (view, h));
    view.mouseDrag (eventAt (view, h + juce::Point<float> (50.0f, 0.0f), h));
    const float dragged = plain ("filter.0.cutoff");
    ASSERT_GT (dragged, 0.55f);
    ASSERT_EQ (ear.openGestures, 2);
    section.setVisible (false);
    EXPECT_EQ (ear.openGestures, 0);
    // If the drag were still live, 120 px would take the cutoff to about 0.72 instead of leaving
    // it near 0.592.
    view.mouseDrag (eventAt (view, h + juce::Point<float> (120.0f, 0.0f), h));
    view.mouseUp (eventAt (view, h + juce::Point<float> (120.0f, 0.0f), h));
    EXPECT_NEAR (plain ("filter.0.cutoff"), dragged, 1e-6f);
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_EQ (ear.ungestured, 0);
    varn::test::undoSteps (p);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);
}

TEST_F (ResponseInSection, Gallery)
{
    auto& view = section.getResponseView();
    // Ticks the section by hand so that it takes up the values just set, then writes the state at
    // both scales.
    const auto shoot = [&] (const char* state)
    {
        section.timerCallback();
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("filter-response", state, section, scale, varn::chassis).existsAsFile());
    };
    hostSet ("filter.0.on", 0.0f);
    hostSet ("filter.1.on", 0.0f);
    shoot ("off");
    hostSet ("filter.0.on", 1.0f);
    hostSet ("filter.0.type", 0.0f);
    hostSet ("filter.0.cutoff", 0.55f);
    hostSet ("filter.0.res", 0.6f);
    hostSet ("filter.1.on", 1.0f);
    hostSet ("filter.1.type", 1.0f);
    hostSet ("filter.1.cutoff", 0.25f);
    shoot ("two-filters");
    hostSet ("filter.0.mix", 0.6f);
    // Inside the plot, so the picture includes the hover readout.
    view.mouseMove (eventAt (view, { 330.0f, 90.0f }));
    shoot ("hover-mix");
    view.mouseExit (eventAt (view, { 330.0f, 90.0f }));
}
