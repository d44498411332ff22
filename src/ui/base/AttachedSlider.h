#pragma once

#include "ui/base/HideWatch.h"
#include "ui/base/PressMotion.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's base slider for controls bound to a host parameter. On top of the framework
// slider it has an alt-click action (reset, run on release when the pointer did not move), a
// double-click action (typed entry) in place of the framework's return-to-value, and a wheel
// step that is one host gesture. Owners install the actions (wireSliderGestures) and set
// the parameter. Message thread.
namespace varn
{
// (The framework slider is already a settable tooltip client.)
class AttachedSlider : public juce::Slider
{
public:
    AttachedSlider();
    ~AttachedSlider() override;

    // The bound parameter; set by the owner. The wheel step wraps changes in its gestures.
    juce::RangedAudioParameter* parameter = nullptr;
    std::function<void()> onDoubleClick;
    std::function<void()> onAltClick;

    // When set, a full sweep of a drag takes the length of the slider's track.
    bool dragExtentFromLayout = false;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    // A press whose release never arrived ends as its release would: a drag ends with its
    // gesture (onDragEnd and the attachment hear it), an armed alt-click is dropped. It runs
    // by itself when the slider or a parent of it is hidden during the press, and when its
    // SliderBinding (below) goes.
    void endOpenPress();

    // The wheel's share of the range per unit of wheel movement.
    static constexpr double wheelStep = 0.15;

protected:
    // A press that goes to the framework slider as it is, without the alt-click rule (for a
    // subclass whose alt-press drags); open until its release or endOpenPress.
    void pressSliderPlainly (const juce::MouseEvent&);
    // Runs when endOpenPress ends a press that went to the framework slider, before the drag
    // ends: what the subclass's release would do first.
    virtual void openPressEnding() {}

private:
    bool enabledForEdits() const;
    bool ownWheelRule() const;

    PressMotion motion;
    HideWatch hideWatch { [this] { endOpenPress(); } };
    bool altArmed = false;
    bool sliderPressOpen = false; // a press went to the framework slider and waits for its release
    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttachedSlider)
};

// The binding of an attached slider to its host parameter: the framework's attachment, which
// ends a press still open on the slider (endOpenPress) before it lets the slider go. The host
// then hears the end of every gesture a press began, however the owner orders its members or
// when it resets the binding. Owned as the framework's attachment is, and gone before the slider.
class SliderBinding : public juce::SliderParameterAttachment
{
public:
    SliderBinding (juce::RangedAudioParameter& parameter, AttachedSlider& bound, juce::UndoManager* undoManager = nullptr);
    ~SliderBinding() override;

private:
    AttachedSlider& boundSlider;

    JUCE_DECLARE_NON_COPYABLE (SliderBinding)
};

// Sets a slider's drag extent to its track's length in the look-and-feel's layout: the
// width for the horizontal styles, the height for the others, at least 8 pixels.
void setDragSensitivityFromLayout (juce::Slider& slider);
} // namespace varn
