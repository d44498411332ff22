#include "ui/base/AttachedSlider.h"

#include <cmath>

namespace varn
{
namespace
{
int dragExtentFor (juce::Slider& slider, juce::LookAndFeel& lf)
{
    const auto layout = lf.getSliderLayout (slider);
    const int extent = slider.isHorizontal() ? layout.sliderBounds.getWidth() : layout.sliderBounds.getHeight();
    return juce::jmax (8, extent);
}
} // namespace

AttachedSlider::AttachedSlider() = default;

AttachedSlider::~AttachedSlider()
{
    // The actions may hold what the owner captured; they go before the slider itself.
    onDoubleClick = nullptr;
    onAltClick = nullptr;
}

bool AttachedSlider::enabledForEdits() const
{
    if (! isEnabled())
        return false;
    auto* parent = getParentComponent();
    return parent == nullptr || parent->isEnabled();
}

void AttachedSlider::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    if (enabledForEdits() && onAltClick != nullptr && e.mods.isAltDown() && ! e.mods.isRightButtonDown()
        && ! e.mods.isCtrlDown())
    {
        // A slider press whose release never arrived (the window lost the mouse) ends first:
        // its drag gesture would stay open around the reset.
        if (sliderPressOpen)
        {
            sliderPressOpen = false;
            juce::Slider::mouseUp (e);
        }
        altArmed = true; // the reset happens on release, and only without movement
        hideWatch.arm (*this);
        return;
    }
    pressSliderPlainly (e);
}

void AttachedSlider::pressSliderPlainly (const juce::MouseEvent& e)
{
    altArmed = false;
    sliderPressOpen = true;
    hideWatch.arm (*this);
    juce::Slider::mouseDown (e);
}

void AttachedSlider::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e); // also while armed: an alt-press that went out and came back is no click
    if (altArmed || ! enabledForEdits())
        return;
    juce::Slider::mouseDrag (e);
}

void AttachedSlider::mouseUp (const juce::MouseEvent& e)
{
    hideWatch.disarm();
    if (! altArmed)
    {
        sliderPressOpen = false;
        juce::Slider::mouseUp (e);
        return;
    }
    altArmed = false;
    if (motion.moved (e))
        return;
    if (onAltClick != nullptr)
        onAltClick();
}

void AttachedSlider::endOpenPress()
{
    hideWatch.disarm();
    altArmed = false;
    if (! sliderPressOpen)
        return;
    openPressEnding();
    sliderPressOpen = false;
    // The framework's release reads nothing of its event.
    const auto now = juce::Time::getCurrentTime();
    juce::Slider::mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                             0.0f, 0.0f, this, this, now, {}, now, 1, false));
}

void AttachedSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The framework's return-to-value on double-click is never used: a double-click types.
    if (enabledForEdits() && onDoubleClick != nullptr)
        onDoubleClick();
}

bool AttachedSlider::ownWheelRule() const
{
    const auto style = getSliderStyle();
    return parameter != nullptr && enabledForEdits() && isScrollWheelEnabled() && style != IncDecButtons
           && ! isTwoValue() && ! isThreeValue();
}

void AttachedSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! ownWheelRule())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // Some hosts deliver one wheel event twice.
    if (e.eventTime == lastWheelTime)
        return;
    lastWheelTime = e.eventTime;

    const auto range = getRange();
    if (range.getEnd() <= range.getStart() || e.mods.isAnyMouseButtonDown())
        return;

    double amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        amount = -amount;

    const double current = getValue();
    double proportion = valueToProportionOfLength (current) + wheelStep * amount;
    if (isRotary() && ! getRotaryParameters().stopAtEnd)
        proportion -= std::floor (proportion);
    else
        proportion = juce::jlimit (0.0, 1.0, proportion);

    double delta = proportionOfLengthToValue (proportion) - current;
    if (juce::approximatelyEqual (delta, 0.0))
        return;
    if (const double interval = getInterval(); interval > 0.0 && std::abs (delta) < interval)
        delta = delta < 0.0 ? -interval : interval;

    // One wheel event is one host gesture.
    parameter->beginChangeGesture();
    setValue (snapValue (current + delta, notDragging), juce::sendNotificationSync);
    parameter->endChangeGesture();
}

void AttachedSlider::resized()
{
    juce::Slider::resized();
    if (dragExtentFromLayout)
        setMouseDragSensitivity (dragExtentFor (*this, getLookAndFeel()));
}

SliderBinding::SliderBinding (juce::RangedAudioParameter& parameter, AttachedSlider& bound, juce::UndoManager* undoManager)
    : juce::SliderParameterAttachment (parameter, bound, undoManager), boundSlider (bound)
{
}

SliderBinding::~SliderBinding()
{
    // While the framework's attachment still listens: the drag end reaches it and closes the
    // host's gesture.
    boundSlider.endOpenPress();
}

void setDragSensitivityFromLayout (juce::Slider& slider)
{
    // The look-and-feel the slider lays itself out with: its own, else its nearest
    // ancestor's, else the default one.
    slider.setMouseDragSensitivity (dragExtentFor (slider, slider.getLookAndFeel()));
}
} // namespace varn
