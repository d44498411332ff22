// The mod drop slider: the style 1 bar (its span, hit zone, full-width depth drag and the
// double-click it uses up), the live tick from the published offsets and its timer, drops,
// the rotary style's ring; the source icons and the menu item with an icon. Pictures of
// each go to the gallery.
#include "ui/base/ModDropSlider.h"

#include "engine/voice/ModMatrix.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"

#include "StoreFixture.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::deliverPendingMessages; // the store's change messages are asynchronous
using varn::test::makeMouseEvent;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::String levelId = "op.A.level";

// Holds one style 1 slider for levelId inside the fixture's host, at value 0.5 and with an empty
// undo history. The tests call its mouse and timer handlers directly, so neither hit testing nor
// real time decides whether a handler runs.
class ModDropSliderTest : public varn::test::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5, juce::dontSendNotification);
        // The second argument is the style: 1 gives the bar, 0 the ring that the rotary slider in
        // the Gallery test uses.
        slider.setParameterId (levelId, 1);
        slider.parameter = proc().parameters.getParameter (levelId);
        slider.onDoubleClick = [this] { ++typedEntries; };
        host->addAndMakeVisible (slider);
        // The expected x positions follow from this width: value 0 lies at x = 5 and value 1 at x
        // = 105, so 100 px span the range and 0.5 lies at 5 + 0.5 * 100 = 55.
        slider.setBounds (10, 10, 110, 20);
        // Comes last, so that the tests which count undo steps start from none.
        proc().undoManager.clearUndoHistory();
    }

    // Overwrites the published table with zeros, so that an offset set by a test does not outlast
    // it.
    void TearDown() override { publishOffset (0.0f); }

    // Through juce::Component the mouse handlers are public, whatever access the slider gives its
    // overrides, and virtual dispatch still lands in the slider's own.
    juce::Component& c() { return slider; }

    // Relies on the store putting a new row last. The history is cleared afterwards so that the
    // set-up edits are not counted as steps, and the messages are delivered so that the slider has
    // reacted to the row before the test goes on.
    void addRow (int source, float depth)
    {
        store().addRow (source, levelId);
        store().setDepth (store().size() - 1, depth);
        proc().undoManager.clearUndoHistory();
        deliverPendingMessages();
    }

    // The table starts zeroed, so the level's slot is the one that can carry an offset. The id
    // must have a destination: a -1 cast to size_t would index far outside the table.
    void publishOffset (float offset)
    {
        PALIXAudioProcessor::LiveModTable table {};
        table.offsets[(size_t) palix::modDestinationOf (levelId)] = offset;
        proc().liveModOffsets.write (table);
    }

    varn::ModDropSlider slider;
    int typedEntries = 0;
};

TEST_F (ModDropSliderTest, BarSpanAndHitZone)
{
    EXPECT_EQ (slider.getProperties()["pid"].toString(), levelId);
    EXPECT_GE (slider.getDestination(), 0);
    EXPECT_FALSE (slider.hitTest (50, 17)) << "no row: the bar zone is not hit";
    EXPECT_TRUE (slider.hitTest (50, 10));
    EXPECT_TRUE (slider.modBarBounds().isEmpty());

    addRow (5, 0.25f);
    EXPECT_TRUE (slider.hitTest (50, 17));
    // The zone stops short of the slider's lower edge: the slider is 20 px high, yet y = 19 is
    // already outside.
    EXPECT_FALSE (slider.hitTest (50, 19));
    // One way, the bar runs from the value to value + depth: 0.5 to 0.75 is x = 55 to 80, so 25 px
    // wide.
    EXPECT_EQ (slider.modBarBounds(), juce::Rectangle<float> (55, 17, 25, 2));

    // Both ways, it runs from 0.25 to 0.75, x = 30 to 80. No messages are delivered after this
    // edit or the next, so the bounds have to be read from the store at the time of the call.
    store().setBipolar (0, true, "x");
    EXPECT_EQ (slider.modBarBounds(), juce::Rectangle<float> (30, 17, 50, 2));
    store().setDepth (0, 0.0f);
    EXPECT_FLOAT_EQ (slider.modBarBounds().getWidth(), 2.0f) << "at least 2 px";
}

TEST_F (ModDropSliderTest, BarDragTakesTheFullWidthForFullDepth)
{
    // Starting from depth 0 makes the expected depth equal to the distance dragged: 50 px of the
    // 100 px track give 0.5, and 100 px give 1.0.
    addRow (5, 0.0f);
    c().mouseDown (makeMouseEvent (slider, { { 30, 17 }, left }));
    ASSERT_TRUE (slider.getRingDrag().active);
    EXPECT_EQ (slider.modBarBounds().getHeight(), 3.0f) << "the dragged bar is 3 px";
    c().mouseDrag (makeMouseEvent (slider, { { 80, 17 }, left, { 30, 17 }, true }));
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);
    c().mouseDrag (makeMouseEvent (slider, { { 130, 17 }, left, { 30, 17 }, true }));
    c().mouseUp (makeMouseEvent (slider, { { 130, 17 }, left, { 30, 17 }, true }));
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f);
    EXPECT_FALSE (slider.getRingDrag().active);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.5f) << "the slider itself did not move";
    EXPECT_EQ (proc().undoManager.getUndoDescriptions().size(), 1);
    EXPECT_TRUE (proc().undoManager.getUndoDescription().startsWith ("Mod depth ENV1 A > "));
}

// A bar drag whose release never arrived (the window lost the mouse) ends at the next press:
// a drag on the slider then moves the slider, not the depth, and the depth drag is its own step.
TEST_F (ModDropSliderTest, APressAfterALostReleaseEndsTheBarDrag)
{
    addRow (5, 0.0f);
    c().mouseDown (makeMouseEvent (slider, { { 30, 17 }, left }));
    c().mouseDrag (makeMouseEvent (slider, { { 80, 17 }, left, { 30, 17 }, true }));
    ASSERT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);
    // No mouseUp precedes this press, and y = 8 is above the bar zone, so it belongs to the
    // slider. The old drag has to be closed before the slider handles the press.
    c().mouseDown (makeMouseEvent (slider, { { 60, 8 }, left }));
    EXPECT_FALSE (slider.getRingDrag().active);
    EXPECT_FALSE (store().isGestureOpen());
    c().mouseDrag (makeMouseEvent (slider, { { 100, 8 }, left, { 60, 8 }, true }));
    c().mouseUp (makeMouseEvent (slider, { { 100, 8 }, left, { 60, 8 }, true }));
    // A bar drag still alive would have followed the pointer to x = 100, 70 px from its own press
    // at 30, and left 0.7 here.
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);
    EXPECT_GT (slider.getValue(), 0.6);
    // JUCE lists the undo descriptions newest first, so the last entry is the oldest step: the
    // depth drag, whatever the slider's own drag added after it.
    EXPECT_TRUE (proc().undoManager.getUndoDescriptions()[proc().undoManager.getUndoDescriptions().size() - 1].startsWith ("Mod depth ENV1 A > "));
}

// Its panel hidden in the middle of a bar drag whose release never arrived: the depth
// gesture ends there as one step, and the late release moves nothing.
TEST_F (ModDropSliderTest, HidingItsPanelEndsTheBarDrag)
{
    addRow (5, 0.0f);
    c().mouseDown (makeMouseEvent (slider, { { 30, 17 }, left }));
    c().mouseDrag (makeMouseEvent (slider, { { 80, 17 }, left, { 30, 17 }, true }));
    ASSERT_TRUE (store().isGestureOpen());
    ASSERT_NE (slider.getParentComponent(), nullptr);
    // The parent is hidden, not the slider, whose own visible flag stays set. JUCE calls
    // visibilityChanged just on the component whose flag changes, so the slider must learn of it
    // another way, and before this call returns.
    slider.getParentComponent()->setVisible (false);
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_FALSE (slider.getRingDrag().active);
    // This release is 100 px from the press, so a drag still active would end at depth 1.0 instead
    // of 0.5.
    c().mouseUp (makeMouseEvent (slider, { { 130, 17 }, left, { 30, 17 }, true }));
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.5f);
    EXPECT_EQ (proc().undoManager.getUndoDescriptions().size(), 1);
}

TEST_F (ModDropSliderTest, DoubleClickInTheBarZoneNeverTypes)
{
    // Without a row hitTest refuses this point, but the handler is called directly here and has to
    // use up the double-click by itself.
    c().mouseDoubleClick (makeMouseEvent (slider, { { 50, 17 }, left }));
    EXPECT_EQ (typedEntries, 0) << "even without a row to toggle";
    c().mouseDoubleClick (makeMouseEvent (slider, { { 50, 8 }, left }));
    EXPECT_EQ (typedEntries, 1);

    // Without a destination it is a plain attached slider.
    slider.setParameterId ("global.tooltips", 1);
    // A parameter that is no modulation destination gives -1. There is no bar zone then, so the
    // point swallowed above now counts as a double-click on the slider.
    ASSERT_EQ (slider.getDestination(), -1);
    c().mouseDoubleClick (makeMouseEvent (slider, { { 50, 17 }, left }));
    EXPECT_EQ (typedEntries, 2);
}

TEST_F (ModDropSliderTest, LiveTickFollowsThePublishedOffset)
{
    EXPECT_FALSE (slider.isTimerRunning()) << "no row";
    addRow (5, 0.25f);
    EXPECT_TRUE (slider.isTimerRunning());
    publishOffset (0.00005f);
    // Called by hand, so the check does not wait for the running timer.
    slider.timerCallback();
    EXPECT_FLOAT_EQ (slider.getLiveX(), -1.0f) << "an offset of 0.00005 draws no tick";
    publishOffset (0.1f);
    slider.timerCallback();
    // The tick sits at value + offset: 0.5 + 0.1 = 0.6, which is x = 5 + 60. The -1 seen before
    // means that there is no tick.
    EXPECT_FLOAT_EQ (slider.getLiveX(), 65.0f);

    slider.setVisible (false);
    EXPECT_FALSE (slider.isTimerRunning());
    EXPECT_FLOAT_EQ (slider.getLiveX(), -1.0f);
    slider.setVisible (true);
    EXPECT_TRUE (slider.isTimerRunning());
    host->setVisible (false);
    // Hiding the host does not call visibilityChanged on its children, so the timers have to be
    // updated from the window down after a page is hidden or shown.
    varn::updateModDropSliderTimers (window);
    EXPECT_FALSE (slider.isTimerRunning()) << "a hidden page stops it";
    host->setVisible (true);
    varn::updateModDropSliderTimers (window);
    EXPECT_TRUE (slider.isTimerRunning());
    store().removeRow (0);
    // The row is gone at once, but the timer state is checked after the store's change message has
    // arrived.
    deliverPendingMessages();
    EXPECT_FALSE (slider.isTimerRunning());
}

TEST_F (ModDropSliderTest, DropsAndTooltip)
{
    // The number after "mod:" is the source that ends up as the row's modIdx. Source 40 is refused
    // at the drop itself and leaves the store empty.
    const juce::DragAndDropTarget::SourceDetails good { "mod:9", &stub, {} }, bad { "mod:40", &stub, {} };
    EXPECT_TRUE (slider.isInterestedInDragSource (good));
    slider.itemDropped (bad);
    EXPECT_EQ (store().size(), 0);
    slider.itemDropped (good);
    ASSERT_EQ (store().size(), 1);
    EXPECT_EQ (store().getRows()[0].modIdx, 9);
    EXPECT_TRUE (slider.getTooltip().contains ("MODULATED BY"));
    slider.setParameterId ("global.tooltips", 1);
    EXPECT_FALSE (slider.isInterestedInDragSource (good));
}

TEST_F (ModDropSliderTest, Gallery)
{
    auto look = varn::VarnLookAndFeel::getShared();
    window.setLookAndFeel (look.get());
    auto shoot = [&] (const char* state) {
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("mod-drop-slider", state, slider, scale, varn::plate).existsAsFile());
    };
    shoot ("plain");
    addRow (5, 0.25f);
    shoot ("bar");
    publishOffset (0.1f);
    // The published offset reaches the picture through this callback, which turns it into the tick
    // position.
    slider.timerCallback();
    shoot ("bar-live-tick");
    c().mouseDown (makeMouseEvent (slider, { { 30, 17 }, left }));
    // Taken between press and release, since the thicker bar lasts as long as the drag.
    shoot ("bar-dragging");
    c().mouseUp (makeMouseEvent (slider, { { 30, 17 }, left }));
    slider.itemDragEnter ({ "mod:9", &stub, {} });
    shoot ("drop-hover");
    slider.itemDragExit ({ "mod:9", &stub, {} });

    varn::ModDropSlider rotary;
    rotary.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    rotary.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    rotary.setRange (0.0, 1.0);
    rotary.setValue (0.4, juce::dontSendNotification);
    rotary.setParameterId (levelId, 0);
    host->addAndMakeVisible (rotary);
    rotary.setBounds (200, 10, 36, 36);
    // In a 36 px square the centre is (18, 18), so (18, 34) lies 16 px below it, on the ring,
    // while the centre itself is left to the knob.
    EXPECT_TRUE (rotary.isInRingZone ({ 18, 34 }));
    EXPECT_FALSE (rotary.isInRingZone ({ 18, 18 }));
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("mod-drop-slider", "rotary-ring", rotary, scale, varn::plate);
    // The window outlives this test's hold on the look, so it must let go of it first. The
    // pictures are checked with EXPECT, which does not return early, so this line is still reached
    // after a failed one.
    window.setLookAndFeel (nullptr);
}

TEST (SourceIcons, TypesAndGallery)
{
    for (int type : { 0, 8, -1 })
    {
        const auto image = varn::test::paintToImage (20, 20, 1.0f, [type] (juce::Graphics& g) {
            varn::paintSourceIcon (g, type, { 0, 0, 20, 20 }, varn::ink, true);
        });
        EXPECT_EQ (varn::test::countChangedPixels (image), 0) << type;
    }
    for (int type = 1; type <= 7; ++type)
    {
        const auto [stroke, fill] = varn::sourceIconPaths (type);
        // One of the two paths may be empty, as for types 1 and 6. JUCE's getUnion ignores an
        // empty rectangle, so the bounds are then those of the other path.
        const auto bounds = stroke.getBounds().getUnion (fill.getBounds());
        EXPECT_FALSE (bounds.isEmpty()) << type;
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, 1, 1).contains (bounds)) << type;
        // Scaled by the shorter side and centred in the area.
        const auto image = varn::test::paintToImage (40, 20, 1.0f, [type] (juce::Graphics& g) {
            varn::paintSourceIcon (g, type, { 0, 0, 40, 20 }, varn::ink, false);
        });
        const auto drawn = varn::test::changedBounds (image);
        // The shorter side is 20, so the icon fills x = 10 to 30 of the 40 px area. One pixel on
        // each side is left for strokes and smoothed edges.
        EXPECT_GE (drawn.getX(), 9) << type;
        EXPECT_LE (drawn.getRight(), 31) << type;
    }
    EXPECT_TRUE (varn::sourceIconPaths (6).first.isEmpty()) << "GRANULAR is filled only";
    EXPECT_TRUE (varn::sourceIconPaths (1).second.isEmpty());

    // The waves: three strokes of 29 points, the top one a plain sine.
    const auto waves = varn::wavesIconPath ({ 0, 0, 100, 100 });
    int subPaths = 0;
    for (juce::Path::Iterator it (waves); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++subPaths;
    EXPECT_EQ (subPaths, 3);

    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("source-icons", "all", 7 * 24 + 8, 56, scale, [] (juce::Graphics& g) {
            for (int type = 1; type <= 7; ++type)
            {
                varn::paintSourceIcon (g, type, { 4.0f + 24.0f * (float) (type - 1), 4, 20, 20 }, varn::ink, false);
                varn::paintSourceIcon (g, type, { 4.0f + 24.0f * (float) (type - 1), 30, 20, 20 }, varn::accent, true);
            }
        }, varn::plate);
}

TEST (SourceIcons, MenuItemSizeAndStates)
{
    varn::specialicons::MenuItem item (4, "FORMANT", true, true);
    int w = 0, h = 0;
    item.getIdealSize (w, h);
    EXPECT_EQ (h, 22);
    EXPECT_EQ (w, (int) std::ceil (varn::cachedTextWidth (varn::cachedFont (varn::fontKind::tabular, 10.0f, false, 0.04f),
                                                          "FORMANT"))
                      + 64);
    // Wider than the ideal size, as a popup menu stretches its items to the widest one.
    item.setSize (w + 40, h);
    for (float scale : { 1.0f, 2.0f })
    {
        varn::test::writeGallery ("source-menu-item", "ticked", item, scale, varn::plate);
        item.enabled = false;
        item.ticked = false;
        varn::test::writeGallery ("source-menu-item", "disabled", item, scale, varn::plate);
        // The same item serves every picture, so its flags go back to enabled and ticked for the
        // next one, and the highlight is taken off before the loop repeats at the other scale.
        item.enabled = true;
        item.ticked = true;
        item.setHighlighted (true);
        varn::test::writeGallery ("source-menu-item", "highlighted-ticked", item, scale, varn::plate);
        item.setHighlighted (false);
    }
}
} // namespace
