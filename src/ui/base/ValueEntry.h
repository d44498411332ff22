#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Typing an exact value: a small one-line LCD box opened over a control (a double-click on
// a wired slider, or a panel's own command). Return or a click elsewhere applies the text as
// one undo step, Escape discards it. Each editor has at most one box open: opening another
// applies the first. The box is found per editor (under the top-level component of the
// control), never process-wide, so two instances' editors never close each other's boxes.
// Also the routine that sets a parameter as exactly one gesture and one undo step, and the
// alt-click reset of wired sliders. Message thread only.
namespace varn
{
class AttachedSlider;

namespace valuegest
{
// (The framework text editor is already a settable tooltip client.)
class Box : public juce::TextEditor, public juce::ComponentListener
{
public:
    // Applies the typed text when it is accepted; false when the text was refused.
    using Commit = std::function<bool (const juce::String&)>;

    Box (Commit onCommit, const juce::String& originalText, juce::Component& parent);
    ~Box() override;

    // Closes once: hides the box, applies the trimmed text when asked to and when it is not
    // empty and differs from the text the box opened with, and deletes the box later on the
    // message thread.
    void close (bool commit);
    bool isClosing() const noexcept { return closing; }
    const juce::String& getOriginalText() const noexcept { return originalText; }

    // The parent going away takes the box with it, without applying.
    void componentBeingDeleted (juce::Component&) override;

private:
    Commit onCommit;
    juce::String originalText;
    juce::Component* parent = nullptr;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Box)
};

// The open box of the editor the component belongs to (searched under its top-level
// component), or null.
Box* currentBox (const juce::Component& anyComponentOfTheEditor);

// What a panel changes about a wired slider's typed entry and reset; every member optional.
struct Hooks
{
    std::function<float (juce::RangedAudioParameter&)> defaultValue; // normalised reset value
    std::function<void()> afterReset;
    std::function<bool (const juce::String&)> commit; // applies typed text instead of parsing
    std::function<void()> resetOverride;              // replaces the whole reset
    std::function<juce::String()> text;               // the text the box opens with
    juce::String allowedChars;                        // empty accepts any character
};
} // namespace valuegest

// The box's default tooltip.
juce::String valueEntryTooltip();

// Opens a box in the parent at bounds (parent coordinates), closing (and applying) the
// editor's open box first. An empty tooltip gives the default one.
valuegest::Box* openValueEntry (juce::Component& parent, juce::Rectangle<int> bounds, const juce::String& text,
                                valuegest::Box::Commit onCommit, const juce::String& tooltip = {},
                                int maxLength = 16, const juce::String& allowedChars = {});

// The box's place for a control, in the control's parent: 17 px high, centred on the
// control, 14 px wider than it within minWidth..maxWidth, kept inside the parent.
juce::Rectangle<int> valueEntryBounds (const juce::Component& control, int minWidth, int maxWidth);

// Applies typed text to the parameter as one undo step: units as the parameter reads them;
// a text without a number must match the start of the parameter's own text (or be matched
// by it). False, and nothing changes, when the text is refused.
bool parseTypedValue (juce::Component& component, juce::RangedAudioParameter* parameter, const juce::String& text);

// Sets the normalised value in one change gesture, notifying the host. With a parameter tree
// above the component the running parameter step is closed before and after, so the change
// is exactly one undo step.
void setParameterWithUndoStep (juce::Component& component, juce::RangedAudioParameter* parameter, float normalised);

// The processor's parameter tree, through the nearest ModAssignHost above the component.
juce::AudioProcessorValueTreeState* parameterTreeOf (const juce::Component& component);

// The box for a slider (null when it has no parent, is not showing or is disabled).
valuegest::Box* openValueEntryForSlider (juce::Slider& slider, juce::RangedAudioParameter* parameter,
                                         const valuegest::Hooks& hooks = {});

// Installs the slider's double-click (typed entry) and alt-click (reset) actions.
void wireSliderGestures (AttachedSlider& slider, juce::RangedAudioParameter* parameter, const valuegest::Hooks& hooks = {});
} // namespace varn
