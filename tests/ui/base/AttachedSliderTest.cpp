// The attached slider driven by synthesized mouse and wheel events: the alt-click reset on
// release, the double-click action in place of the framework's, the wheel step as one host
// gesture (with its wrap and its repeat guard), and the drag extent from the layout. Its
// pictures go to the gallery.
#include "ui/base/AttachedSlider.h"

#include "support/Gallery.h"
#include "support/Harness.h"
#include "support/HeadlessWindow.h"
#include "support/PeerPointer.h"
#include "ui/base/LookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::makeMouseEvent;
using varn::test::MouseAt;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys altLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++values; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }
    int values = 0, begins = 0, ends = 0;
};

class AttachedSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameter = harness.processor().parameters.getParameter ("op.A.level");
        ASSERT_NE (parameter, nullptr);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setBounds (0, 0, 200, 20);
        slider.onValueChange = [this] { parameter->setValueNotifyingHost ((float) slider.getValue()); };
        slider.onAltClick = [this] { ++altClicks; };
        parameter->addListener (&counter);
    }

    void TearDown() override { parameter->removeListener (&counter); }

    void press (const MouseAt& at) { static_cast<juce::Component&> (slider).mouseDown (makeMouseEvent (slider, at)); }
    void drag (const MouseAt& at) { static_cast<juce::Component&> (slider).mouseDrag (makeMouseEvent (slider, at)); }
    void release (const MouseAt& at) { static_cast<juce::Component&> (slider).mouseUp (makeMouseEvent (slider, at)); }
    void wheel (float dy, juce::Time when, juce::ModifierKeys mods = {}, float dx = 0.0f)
    {
        juce::MouseWheelDetails d {};
        d.deltaX = dx;
        d.deltaY = dy;
        MouseAt at { { 10, 10 }, mods };
        at.time = when;
        static_cast<juce::Component&> (slider).mouseWheelMove (makeMouseEvent (slider, at), d);
    }

    varn::test::Harness harness;
    juce::RangedAudioParameter* parameter = nullptr;
    varn::AttachedSlider slider;
    GestureCounter counter;
    int altClicks = 0;
};

// Alt-clicks as the window system delivers them: however long the button is held, a release
// where the press was resets once; a release 2 px away does nothing.
TEST_F (AttachedSliderTest, AltClickWithoutMovementResetsOnceOnRelease)
{
    varn::test::HeadlessWindow window (200, 20);
    window.addAndMakeVisible (slider);
    varn::test::PeerPointer mouse (window);
    const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
    for (const int holdMs : { 20, 400 })
    {
        altClicks = 0;
        mouse.press (slider, { 150, 10 }, alt);
        mouse.wait (holdMs);
        EXPECT_EQ (altClicks, 0);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.5); // no value change on the press
        mouse.release (slider, { 150, 10 });
        EXPECT_EQ (altClicks, 1) << holdMs << " ms";
        mouse.wait (1000);
    }
    release ({ { 150, 10 }, altLeft }); // a stray second release does nothing
    EXPECT_EQ (altClicks, 1);

    // Pressed, moved, released: nothing at all, also when the pointer came back to the press
    // point before the release.
    for (const bool back : { false, true })
        for (const float dx : { 2.0f, -30.0f, -120.0f })
        {
            mouse.pressMoveRelease (slider, { 150, 10 }, { dx, 0 }, back, 10, alt);
            EXPECT_EQ (altClicks, 1) << dx << " px" << (back ? " and back" : "");
            EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
        }

    // The next still alt-click resets again: what moved was that press only.
    mouse.click (slider, { 150, 10 }, 20, alt);
    EXPECT_EQ (altClicks, 2);
}

// A slider drag whose release never arrived (the window lost the mouse) ends before an
// alt-click arms its reset, so the reset does not run inside the drag's gesture.
TEST_F (AttachedSliderTest, AnAltClickAfterALostReleaseEndsTheDragFirst)
{
    int starts = 0, ends = 0, openAtReset = -1;
    slider.onDragStart = [&] { ++starts; };
    slider.onDragEnd = [&] { ++ends; };
    slider.onAltClick = [&] { openAtReset = starts - ends; };
    press ({ { 50, 10 }, left });
    drag ({ { 90, 10 }, left, { 50, 10 }, true });
    ASSERT_EQ (starts - ends, 1);
    press ({ { 150, 10 }, altLeft });
    EXPECT_EQ (starts - ends, 0);
    release ({ { 150, 10 }, altLeft });
    EXPECT_EQ (openAtReset, 0);
    EXPECT_EQ (starts, 1);
}

// Hidden in the middle of a drag whose release never arrived: the drag ends there, once, and
// the rest of that drag moves nothing; an armed alt-click is dropped, so a late release resets
// nothing.
TEST_F (AttachedSliderTest, HidingTheSliderEndsItsOpenPress)
{
    int starts = 0, ends = 0;
    slider.onDragStart = [&] { ++starts; };
    slider.onDragEnd = [&] { ++ends; };
    slider.setVisible (true);
    press ({ { 50, 10 }, left });
    drag ({ { 90, 10 }, left, { 50, 10 }, true });
    ASSERT_EQ (starts - ends, 1);
    slider.setVisible (false);
    EXPECT_EQ (starts - ends, 0);
    const double ended = slider.getValue();
    const int values = counter.values;
    drag ({ { 170, 10 }, left, { 50, 10 }, true });
    EXPECT_DOUBLE_EQ (slider.getValue(), ended);
    EXPECT_EQ (counter.values, values);
    release ({ { 170, 10 }, left, { 50, 10 }, true });
    EXPECT_EQ (ends, 1);

    slider.setVisible (true);
    press ({ { 150, 10 }, altLeft });
    slider.setVisible (false);
    release ({ { 150, 10 }, altLeft });
    EXPECT_EQ (altClicks, 0);
    EXPECT_EQ (starts, 1);
}

TEST_F (AttachedSliderTest, AltWithCtrlOrRightButtonIsAnOrdinaryPress)
{
    const juce::ModifierKeys altCtrl { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier
                                       | juce::ModifierKeys::ctrlModifier };
    int drags = 0; // the framework's press and release bracket a drag
    slider.onDragStart = [&] { ++drags; };
    press ({ { 150, 10 }, altCtrl });
    release ({ { 150, 10 }, altCtrl });
    EXPECT_EQ (altClicks, 0);
    EXPECT_EQ (drags, 1);

    const juce::ModifierKeys altRight { juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier };
    press ({ { 20, 10 }, altRight });
    release ({ { 20, 10 }, altRight });
    EXPECT_EQ (altClicks, 0);
    EXPECT_EQ (drags, 2);

    // Without an alt-click action, alt is an ordinary press too.
    slider.onAltClick = nullptr;
    press ({ { 50, 10 }, altLeft });
    release ({ { 50, 10 }, altLeft });
    EXPECT_EQ (drags, 3);
}

TEST_F (AttachedSliderTest, DisabledSliderIgnoresAltClickAndDrag)
{
    juce::Component parent;
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);
    press ({ { 150, 10 }, altLeft });
    release ({ { 150, 10 }, altLeft });
    EXPECT_EQ (altClicks, 0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
}

TEST_F (AttachedSliderTest, DoubleClickRunsOnlyTheInstalledAction)
{
    slider.setDoubleClickReturnValue (true, 0.1);
    static_cast<juce::Component&> (slider).mouseDoubleClick (makeMouseEvent (slider, { { 100, 10 }, left }));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5); // the framework's return-to-value is not used

    int doubleClicks = 0;
    slider.onDoubleClick = [&] { ++doubleClicks; };
    static_cast<juce::Component&> (slider).mouseDoubleClick (makeMouseEvent (slider, { { 100, 10 }, left }));
    EXPECT_EQ (doubleClicks, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
}

TEST_F (AttachedSliderTest, WheelEventIsOneHostGesture)
{
    slider.parameter = parameter;
    const auto t0 = juce::Time (1000000);
    wheel (0.5f, t0);
    EXPECT_NEAR (slider.getValue(), 0.575, 1e-9);
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_NEAR (parameter->getValue(), 0.575f, 1e-6f); // set inside the gesture

    wheel (0.5f, t0); // the same event again
    EXPECT_NEAR (slider.getValue(), 0.575, 1e-9);
    EXPECT_EQ (counter.begins, 1);

    wheel (0.0f, juce::Time (1000010), {}, 1.0f); // sideways: right is down
    EXPECT_NEAR (slider.getValue(), 0.425, 1e-9);

    wheel (1.0f, juce::Time (1000020), left); // a button is held
    EXPECT_NEAR (slider.getValue(), 0.425, 1e-9);
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (counter.ends, 2);
}

TEST_F (AttachedSliderTest, WheelWrapsOnlyWithoutEndStops)
{
    slider.parameter = parameter;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    auto rotary = slider.getRotaryParameters();

    rotary.stopAtEnd = false;
    slider.setRotaryParameters (rotary);
    slider.setValue (0.95, juce::dontSendNotification);
    wheel (1.0f, juce::Time (2000000));
    EXPECT_NEAR (slider.getValue(), 0.10, 1e-9);

    rotary.stopAtEnd = true;
    slider.setRotaryParameters (rotary);
    slider.setValue (0.95, juce::dontSendNotification);
    wheel (1.0f, juce::Time (2000010));
    EXPECT_NEAR (slider.getValue(), 1.0, 1e-9);
}

TEST_F (AttachedSliderTest, WheelStepIsAtLeastOneInterval)
{
    slider.parameter = parameter;
    slider.setRange (0.0, 10.0, 1.0);
    slider.setValue (4.0, juce::dontSendNotification);
    wheel (0.1f, juce::Time (3000000)); // 0.15 of a unit: still one step
    EXPECT_DOUBLE_EQ (slider.getValue(), 5.0);
    wheel (-0.1f, juce::Time (3000010));
    EXPECT_DOUBLE_EQ (slider.getValue(), 4.0);
}

TEST_F (AttachedSliderTest, DragExtentFollowsTheLayout)
{
    const int before = slider.getMouseDragSensitivity();
    slider.setBounds (0, 0, 180, 20);
    EXPECT_EQ (slider.getMouseDragSensitivity(), before); // not asked for

    slider.dragExtentFromLayout = true;
    slider.setBounds (0, 0, 160, 20);
    const int track = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds.getWidth();
    EXPECT_EQ (slider.getMouseDragSensitivity(), juce::jmax (8, track));

    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    vertical.setBounds (0, 0, 20, 120);
    varn::setDragSensitivityFromLayout (vertical);
    EXPECT_EQ (vertical.getMouseDragSensitivity(),
               juce::jmax (8, vertical.getLookAndFeel().getSliderLayout (vertical).sliderBounds.getHeight()));
    vertical.setBounds (0, 0, 20, 4);
    varn::setDragSensitivityFromLayout (vertical);
    EXPECT_EQ (vertical.getMouseDragSensitivity(), 8);
}

TEST (AttachedSliderGallery, Pictures)
{
    auto lnf = varn::VarnLookAndFeel::getShared();
    struct Shot
    {
        const char* state;
        juce::Slider::SliderStyle style;
        int w, h;
        double value;
        bool enabled;
    };
    const Shot shots[] = {
        { "rotary-mid", juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 0.5, true },
        { "rotary-max", juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 1.0, true },
        { "rotary-disabled", juce::Slider::RotaryHorizontalVerticalDrag, 48, 48, 0.3, false },
        { "linear", juce::Slider::LinearHorizontal, 160, 20, 0.7, true },
        { "linear-bar", juce::Slider::LinearBar, 160, 18, 0.4, true },
    };
    for (const auto& shot : shots)
    {
        varn::AttachedSlider s;
        s.setSliderStyle (shot.style);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (0.0, 1.0);
        s.setValue (shot.value, juce::dontSendNotification);
        s.setEnabled (shot.enabled);
        s.setSize (shot.w, shot.h);
        for (float scale : { 1.0f, 2.0f })
            EXPECT_TRUE (varn::test::writeGallery ("attached-slider", shot.state, s, scale, juce::Colour (0xff141416))
                             .existsAsFile());
    }
}
} // namespace
