#pragma once

#include "engine/fx/FxModScaling.h"
#include "ui/base/AttachedSlider.h"
#include "ui/base/HideWatch.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/ModRing.h"
#include "ui/base/PressMotion.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The standard knob of the editor's panels: a rotary knob bound to one host parameter, its
// caption, a CC badge while the parameter is MIDI-learned, the modulation ring around the
// knob, a drop target for "mod:" source chips, the parameter menu on right-click, an inline
// editor for typed values on double-click and reset on alt-click. It can also be a stepped
// selector (arrows on the right) or carry its caption inside the knob. Message thread only.
namespace varn
{
class VarnKnobCell : public juce::Component,
                     public juce::DragAndDropTarget,
                     public juce::SettableTooltipClient,
                     public juce::ChangeListener,
                     public ModStoreClient
{
public:
    // The knob; it takes hits only inside its inner circle, so the ring belongs to the cell.
    class CellKnob : public AttachedSlider
    {
    public:
        std::function<void()> onRightClick;
        std::function<void (int direction, bool fine)> onStep;
        float wheelAccumulator = 0.0f;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool hitTest (int x, int y) override;
        juce::String getTooltip() override;
    };

    VarnKnobCell (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& caption,
                  std::function<juce::String (double)> textFromValue = {},
                  std::function<double (const juce::String&)> valueFromText = {});
    ~VarnKnobCell() override;

    // ---- set by the owner -------------------------------------------------------------------
    bool showCaption = false; // caption below the knob
    float captionHeight = 10.0f;
    float captionGap = 2.0f;
    float captionOffset = 0.0f; // moves the caption down (negative: up) from its place under the knob
    float captionKerning = 0.06f;
    bool stepper = false;     // stepped selector: the knob fills the cell, arrows on the right
    bool centreLabel = false; // caption inside the knob
    std::function<void()> onReset;
    std::function<double()> valueProvider;           // proportion the ring uses instead of the knob's
    std::function<double (double)> entryValueMap;    // maps the knob value for the inline editor
    std::function<juce::String (juce::String)> undoNameFor; // names the step of typed text
    std::function<void (float, bool)> onValueSet;    // new normalised value; true after typed entry

    void setCaption (const juce::String& text);
    const juce::String& getCaption() const noexcept { return caption; }
    void setLiveValue (float offset);
    juce::String textForValue (double value) const;
    void openValueEntry();
    bool commitTypedValue (const juce::String& text);
    void closeValueEntry();
    void resetToDefault();
    void showMenu();
    // Unbinds the knob from its parameter, for an owner that moves the values both ways
    // itself (a knob whose positions are not the parameter's normalised values).
    void releaseAttachment() { attachment.reset(); }
    // One arrow or wheel step of the parameter (see the step rule in the source).
    void step (int direction, bool fine);

    CellKnob& getKnob() noexcept { return knob; }
    juce::TextEditor* getValueEditor() const noexcept { return editor.get(); }
    const juce::String& getParameterId() const noexcept { return parameterId; }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    int getCcNumber() const noexcept { return ccNumber; }
    bool isDragHovering() const noexcept { return dragHover; }
    const ModRingDrag& getRingDrag() const noexcept { return ringDrag; }
    const palix::ModScaleSpec& getKeyTracking() const noexcept { return keyTracking; }
    // On the ring: outside the circle of radius min(knob w, h)/2 - 4 about the knob's centre.
    bool isOnRing (juce::Point<float> point) const;

    // ---- component ----------------------------------------------------------------------------
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    juce::String getTooltip() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    bool isModDestination() const;
    void readCcNumber();
    // The cell's own press (ring drag, armed alt-click) ends as its release would.
    void endOpenPress();

    float liveValue = 0.0f;
    bool hasLiveValue = false;
    juce::String parameterId;
    juce::String caption;
    CellKnob knob;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::unique_ptr<juce::TextEditor> editor;
    juce::String editorOpeningText;
    bool editorClosing = false;
    juce::String captionUpper;
    std::function<juce::String (double)> textFromValue;
    std::function<double (const juce::String&)> valueFromText;
    std::unique_ptr<SliderBinding> attachment;
    bool dragHover = false;
    ModRingDrag ringDrag;
    palix::ModScaleSpec keyTracking;
    int cachedMidiRevision = -1;
    int ccNumber = -1;
    PressMotion motion;
    // A ring drag or an armed alt-click ends when the cell or a parent of it is hidden.
    HideWatch hideWatch { [this] { endOpenPress(); } };
    bool altArmed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VarnKnobCell)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnKnobCell)
};

// A source index 0..31 from a "mod:" drag description, -1 for anything else.
int modSourceFromDragText (const juce::String& text);
} // namespace varn

namespace varn
{
// An owned knob cell; makeKnobCellTextOnly leaves typed text to the parameter's own reading.
std::unique_ptr<VarnKnobCell> makeKnobCell (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                            const juce::String& caption,
                                            std::function<juce::String (double)> textFromValue,
                                            std::function<double (const juce::String&)> valueFromText);
std::unique_ptr<VarnKnobCell> makeKnobCellTextOnly (juce::AudioProcessorValueTreeState& tree,
                                                    const juce::String& parameterId, const juce::String& caption,
                                                    std::function<juce::String (double)> textFromValue);
} // namespace varn
