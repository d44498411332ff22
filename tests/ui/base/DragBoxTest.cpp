// The drag box: steps by vertical drag (9 px each, taken back when the pointer returns), by
// the wheel with its remainder, click and alt-click on release, typed entry only with an
// action and a parent, and the well limited to maxHeight. Its states go to the gallery.
#include "ui/base/DragBox.h"

#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/PeerPointer.h"
#include "ui/base/Palette.h"
#include "ui/base/ValueEntry.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::makeMouseEvent;
using varn::test::MouseAt;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys altLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

class DragBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.setBounds (0, 0, 60, 18);
        box.getText = [this] { return juce::String (value); };
        box.onStep = [this] (int d) { value += d; steps.push_back (d); };
        box.onClick = [this] (const juce::MouseEvent&) { ++clicks; };
        box.onAltClick = [this] (const juce::MouseEvent&) { ++resets; };
    }

    juce::Component& c() { return box; }
    void press (juce::ModifierKeys mods = left) { c().mouseDown (makeMouseEvent (box, { { 30, 9 }, mods })); }
    void dragTo (float dy, juce::ModifierKeys mods = left)
    {
        c().mouseDrag (makeMouseEvent (box, { { 30, 9 + dy }, mods, { 30, 9 }, true }));
    }
    void release (float dy, bool moved, juce::ModifierKeys mods = left)
    {
        c().mouseUp (makeMouseEvent (box, { { 30, 9 + dy }, mods, { 30, 9 }, moved }));
    }
    void wheel (float dy)
    {
        juce::MouseWheelDetails d {};
        d.deltaY = dy;
        c().mouseWheelMove (makeMouseEvent (box, { { 30, 9 } }), d);
    }

    varn::DragBox box;
    int value = 0, clicks = 0, resets = 0;
    std::vector<int> steps;
};

TEST_F (DragBoxTest, VerticalDragStepsEveryNinePixelsAndTakesStepsBack)
{
    press();
    dragTo (-8.0f);
    EXPECT_TRUE (steps.empty());
    dragTo (-9.0f);
    EXPECT_EQ (steps, (std::vector<int> { 1 }));
    dragTo (0.0f);
    EXPECT_EQ (steps, (std::vector<int> { 1, -1 }));
    dragTo (27.0f);
    EXPECT_EQ (value, -3);
    EXPECT_EQ (steps.size(), 5u);
    release (27.0f, true);
    EXPECT_EQ (clicks, 0);

    // A new press counts from its own position.
    steps.clear();
    press();
    dragTo (-19.0f);
    EXPECT_EQ (steps, (std::vector<int> { 1, 1 }));
}

TEST_F (DragBoxTest, WheelStepsKeepTheirRemainder)
{
    wheel (0.12f);
    EXPECT_EQ (steps, (std::vector<int> { 1, 1 }));
    EXPECT_NEAR (box.wheelAccumulator, 0.02f, 1.0e-5f);
    wheel (0.03f); // 0.05 with the remainder
    EXPECT_EQ (value, 3);
    wheel (-0.11f);
    EXPECT_EQ (value, 1);
    EXPECT_NEAR (box.wheelAccumulator, -0.01f, 1.0e-5f);
}

// Clicks and alt-clicks as the window system delivers them: a press that never left its
// point is a click, however long the button was held (the framework calls a press held
// 300 ms "dragged"); one that moved is none, also when it came back before the release.
TEST_F (DragBoxTest, ClicksAndAltClicksOnReleaseWithoutMovement)
{
    varn::test::HeadlessWindow window (100, 40);
    window.addAndMakeVisible (box);
    varn::test::PeerPointer mouse (window);
    const juce::Point<float> at { 30, 9 };
    struct Case
    {
        bool alt;
        int holdMs;
        float jitter;
        bool back; // the pointer returns to the press point before the release
        int clicks, resets;
    };
    const Case cases[] = {
        { false, 20, 0.0f, false, 1, 0 },   { false, 400, 0.0f, false, 1, 0 }, { false, 20, 2.0f, false, 0, 0 },
        { false, 400, 2.0f, false, 0, 0 },  { true, 20, 0.0f, false, 0, 1 },   { true, 400, 0.0f, false, 0, 1 },
        { true, 20, 2.0f, false, 0, 0 },    { true, 400, -30.0f, false, 0, 0 }, { false, 20, -20.0f, true, 0, 0 },
        { false, 400, 1.0f, true, 0, 0 },   { true, 20, -30.0f, true, 0, 0 },  { true, 400, 1.0f, true, 0, 0 },
    };
    for (const auto& k : cases)
    {
        clicks = resets = value = 0;
        steps.clear();
        mouse.pressMoveRelease (box, at, { 0.0f, k.jitter }, k.back, k.holdMs,
                                k.alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier) : juce::ModifierKeys());
        const auto what = juce::String (k.alt ? "alt " : "") + juce::String (k.holdMs) + " ms, " + juce::String (k.jitter)
                          + " px" + (k.back ? " and back" : "");
        EXPECT_EQ (clicks, k.clicks) << what;
        EXPECT_EQ (resets, k.resets) << what;
        if (! k.alt && k.back)
        {
            EXPECT_EQ (value, 0) << what << ": the steps out are taken back";
        }
        if (k.alt)
        {
            EXPECT_TRUE (steps.empty()) << "an armed alt-click makes no steps";
        }
    }

    // Without an alt-click action alt is a plain press.
    box.onAltClick = nullptr;
    press (altLeft);
    dragTo (-9.0f, altLeft);
    EXPECT_EQ (value, 1);
}

TEST_F (DragBoxTest, TypedEntryNeedsAnActionAndAParent)
{
    varn::test::HeadlessWindow window (200, 100);
    c().mouseDoubleClick (makeMouseEvent (box, { { 30, 9 } }));
    EXPECT_EQ (varn::valuegest::currentBox (window), nullptr);

    window.addAndMakeVisible (box);
    box.setBounds (40, 40, 60, 18);
    c().mouseDoubleClick (makeMouseEvent (box, { { 30, 9 } }));
    EXPECT_EQ (varn::valuegest::currentBox (window), nullptr) << "no typed action";

    juce::String typed;
    box.onTypedValue = [&] (const juce::String& t) { typed = t; return true; };
    c().mouseDoubleClick (makeMouseEvent (box, { { 30, 9 } }));
    auto* entry = varn::valuegest::currentBox (window);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getParentComponent(), &window);
    EXPECT_EQ (entry->getText(), "0");
    EXPECT_EQ (entry->getBounds(), varn::valueEntryBounds (box, 34, 60));
    entry->setText ("12");
    entry->close (true);
    EXPECT_EQ (typed, "12");
    window.removeChildComponent (&box);
}

TEST_F (DragBoxTest, WellKeepsToMaxHeightAndGallery)
{
    box.setBounds (0, 0, 60, 24);
    box.maxHeight = 16;
    EXPECT_EQ (box.wellArea(), juce::Rectangle<float> (0, 4, 60, 16));
    box.maxHeight = 0;
    EXPECT_EQ (box.wellArea(), juce::Rectangle<float> (0, 0, 60, 24));

    // Only the well's rows are painted (its lit lower edge lies one pixel below it).
    box.maxHeight = 16;
    const auto limited = varn::test::paintComponentToImage (box, 1.0f);
    const auto drawn = varn::test::changedBounds (limited);
    EXPECT_GE (drawn.getY(), 3);
    EXPECT_LE (drawn.getBottom(), 21);

    value = 4;
    box.caption = "ZOOM";
    for (float scale : { 1.0f, 2.0f })
    {
        box.compact = false;
        box.maxHeight = 0;
        box.setBounds (0, 0, 70, 18);
        EXPECT_TRUE (varn::test::writeGallery ("drag-box", "caption", box, scale, varn::chassis).existsAsFile());
        box.caption = {};
        box.getText = [] { return juce::String ("1/16"); };
        box.getColour = [] { return varn::ink; };
        box.setBounds (0, 0, 44, 24);
        box.maxHeight = 16;
        EXPECT_TRUE (varn::test::writeGallery ("drag-box", "plain-max-height", box, scale, varn::chassis).existsAsFile());
        box.compact = true;
        box.maxHeight = 0;
        box.setBounds (0, 0, 30, 14);
        EXPECT_TRUE (varn::test::writeGallery ("drag-box", "compact", box, scale, varn::chassis).existsAsFile());
        box.caption = "ZOOM";
        box.getText = [this] { return juce::String (value); };
        box.getColour = nullptr;
    }
}
} // namespace
