// The feedback layer in real windows: mouse events go through the framework's dispatch
// (the layer hears them as its host's listener), two windows side by side keep their
// toasts and undo steps apart, and clicks outside the toast reach the controls below it.
// Also: a window that closes takes its open call-out with it.
#include "ui/base/CallOut.h"
#include "ui/base/FeedbackLayer.h"

#include "support/CountingAction.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

bool haveDisplay();

namespace
{
using varn::test::CountingAction;

struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

// One editor window: a knob, a control under the toast's place, its own undo history and
// its own layer.
struct Window : juce::Component
{
    explicit Window (int x)
    {
        setBounds (x, 40, 500, 320);
        addAndMakeVisible (knob);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 100.0, 1.0);
        knob.setValue (50.0);
        knob.setBounds (60, 60, 60, 60);
        addAndMakeVisible (below);
        below.setBounds (0, 200, 500, 40); // the toast sits at y = 320 - 110 = 210
        layer.attachTo (*this);
        layer.onUndo = [this] { undoManager.undo(); };
        undoManager.beginNewTransaction ("Delete row");
        undoManager.perform (new CountingAction (undone));
        addToDesktop (0);
        setVisible (true);
    }
    ~Window() override { removeFromDesktop(); }

    // A mouse event at a point of the window, as the window system would deliver it.
    void send (juce::Point<float> at, bool buttonDown)
    {
        time += 20;
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                     juce::MouseInputSource::defaultPressure, 0.0f, time);
    }
    void click (juce::Point<float> at)
    {
        send (at, false);
        send (at, true);
        send (at, false);
        time += 1000; // never a double-click
    }

    juce::Slider knob;
    ClickCounter below;
    varn::FeedbackLayer layer;
    juce::UndoManager undoManager;
    int undone = 0;
    juce::int64 time = juce::Time::currentTimeMillis();
};

struct FeedbackWindows : ::testing::Test
{
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        first = std::make_unique<Window> (20);
        second = std::make_unique<Window> (560);
        if (first->getPeer() == nullptr || second->getPeer() == nullptr)
            GTEST_SKIP() << "no windows";
    }

    std::unique_ptr<Window> first, second;
};

TEST_F (FeedbackWindows, DraggingAKnobShowsTheBannerAndItsValue)
{
    auto& w = *first;
    const juce::Point<float> centre (90, 90);
    w.send (centre, false);
    w.send (centre, true);
    EXPECT_FALSE (w.layer.isBannerShown()); // a press alone shows nothing
    w.send (centre, true);
    EXPECT_FALSE (w.layer.isBannerShown()); // nor the button held where it was pressed
    w.send (centre + juce::Point<float> (0, -2), true);
    EXPECT_TRUE (w.layer.isBannerShown()); // 2 px is a move: the knob follows it
    for (int dy = 4; dy <= 20; dy += 4)
        w.send (centre - juce::Point<float> (0, static_cast<float> (dy)), true);

    ASSERT_TRUE (w.layer.isBannerShown());
    EXPECT_EQ (w.layer.getBannerText(), "SHIFT = FINE");
    EXPECT_GT (w.knob.getValue(), 50.0); // the knob itself was dragged up
    EXPECT_EQ (w.layer.getValueText(), w.knob.getTextFromValue (w.knob.getValue()));
    EXPECT_EQ (w.layer.getValueHintBounds().getPosition(), juce::Point<int> (90 + 12, 70 - 26));
    EXPECT_FALSE (second->layer.isBannerShown());

    w.send (centre - juce::Point<float> (0, 20), false);
    EXPECT_FALSE (w.layer.isBannerShown());
    EXPECT_TRUE (w.layer.getValueText().isEmpty());
}

TEST_F (FeedbackWindows, UndoToastUndoesInItsOwnWindow)
{
    varn::showDeletedToast (second->knob, "M1 > Cutoff");
    ASSERT_TRUE (second->layer.isToastShown());
    EXPECT_FALSE (first->layer.isToastShown());

    // A click beside the toast reaches the control below and leaves the toast alone.
    const auto toast = second->layer.getToastBounds().toFloat();
    second->click ({ toast.getRight() + 20, toast.getCentreY() });
    EXPECT_EQ (second->below.presses, 1);
    EXPECT_TRUE (second->layer.isToastShown());

    // A click on the toast hides it and undoes once, in the second window only; the control
    // below it gets nothing.
    second->click (toast.getCentre());
    EXPECT_FALSE (second->layer.isToastShown());
    EXPECT_EQ (second->undone, 1);
    EXPECT_EQ (first->undone, 0);
    EXPECT_EQ (second->below.presses, 1);

    // Closing a window leaves the other's layer working.
    second.reset();
    varn::showToast (first->knob, "FX POOL FULL: NOTHING COPIED");
    EXPECT_TRUE (first->layer.isToastShown());
}
TEST_F (FeedbackWindows, ClosingAWindowEndsItsCallOut)
{
    // A pop-over open in the second window when it closes must not stay modal (that would
    // block the first window) nor keep its content.
    struct Content : juce::Component
    {
        explicit Content (bool& d) : deleted (d) { setSize (120, 60); }
        ~Content() override { deleted = true; }
        bool& deleted;
    };
    bool deleted = false;
    juce::Component::SafePointer<juce::CallOutBox> box (
        varn::showCallOutInEditor (std::make_unique<Content> (deleted), second->knob, second->knob.getLocalBounds(), &second->below));
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_TRUE (box->isShowing());
    EXPECT_TRUE (first->knob.isCurrentlyBlockedByAnotherModalComponent());

    second.reset();
    varn::test::deliverPendingMessages();
    EXPECT_EQ (box.getComponent(), nullptr);
    EXPECT_TRUE (deleted);
    EXPECT_FALSE (first->knob.isCurrentlyBlockedByAnotherModalComponent());
}
} // namespace
