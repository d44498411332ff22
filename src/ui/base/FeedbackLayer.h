#pragma once

#include "ui/base/PressMotion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Passive feedback over the whole editor, without taking focus or blocking the controls:
// - toasts: a short message in a small cap at the lower left for four seconds, optionally
//   with a clickable UNDO;
// - a drag banner: while a control is dragged, a strip near the top centre names the
//   gestures that apply ("SHIFT = FINE") or the control's own "dragHint" text;
// - a value hint: while a slider (or a panel that asks) is dragged, a small glass box next
//   to the pointer with the current value.
//
// Every editor has its own layer, attached to the editor's content component: code finds
// the layer through the component it acts for (findFeedbackLayer walks up from it), never
// through a process-wide pointer, so with two editors open a toast and its UNDO stay with
// the editor (and the processor) they belong to. Message thread only.
namespace varn
{
class FeedbackLayer : public juce::Component, public juce::Timer, private juce::ComponentListener
{
public:
    FeedbackLayer();
    ~FeedbackLayer() override;

    // Puts the layer on top of the host (always above the host's other children), as large
    // as the host, and makes it see the mouse events of the host and of everything inside
    // it. Leaves any earlier host first.
    void attachTo (juce::Component& host);
    void detach();
    juce::Component* getHost() const noexcept { return host.getComponent(); }

    // Called when an UNDO toast is clicked (the editor performs one undo step of its
    // processor's undo manager).
    std::function<void()> onUndo;

    // ---- toasts -------------------------------------------------------------------------------
    static constexpr int toastMilliseconds = 4000;

    // The text as it stands (callers pass short upper-case messages).
    void showToast (const juce::String& text);
    // "DELETED " + the name upper-cased + "  ·  UNDO"; a click on it runs onUndo.
    void showDeletedToast (const juce::String& name);
    void hideToast();

    bool isToastShown() const noexcept { return toastShown; }
    bool isUndoToast() const noexcept { return undoToast; }
    const juce::String& getToastText() const noexcept { return toastText; }
    juce::Rectangle<int> getToastBounds() const;

    // ---- drag hints ---------------------------------------------------------------------------
    // While a drag shows the banner: the value hint shows the text next to the pointer.
    // Otherwise nothing.
    void showHint (const juce::String& text);
    // The press held now no longer drags (an undo key ended it): its banner and value hint go
    // and stay down until the next press.
    void endPressHint();

    bool isBannerShown() const noexcept { return bannerShown; }
    const juce::String& getBannerText() const noexcept { return bannerText; }
    const juce::String& getValueText() const noexcept { return valueText; }
    juce::Rectangle<int> getBannerBounds() const;
    juce::Rectangle<int> getValueHintBounds() const noexcept { return valueHintBounds; }

    // The gesture texts of the banner.
    static juce::String fineText();
    static juce::String allGesturesText();

    // Where the value hint for the text sits with the pointer at m in a layer of the size.
    static juce::Rectangle<int> valueHintBoundsFor (const juce::String& text, juce::Point<int> m, int width, int height);

    // ---- component ----------------------------------------------------------------------------
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The toast's clock: hides the toast.
    void timerCallback() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    void presentToast();
    void beginDragHint (juce::Component* pressed);
    void endDragHint();
    void showHintAt (const juce::String& text, juce::Point<int> m);
    void fitToHost();

    juce::WeakReference<juce::Component> hintTarget, dragComponent;
    juce::String bannerText, valueText, toastText;
    bool hintArmed = false, bannerShown = false, toastShown = false, undoToast = false;
    PressMotion motion; // of the press the layer heard as the host's listener
    juce::Rectangle<int> valueHintBounds;

    juce::Component::SafePointer<juce::Component> host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackLayer)
};

// The layer of the nearest ancestor of the component (the component itself included) that
// hosts one; null when there is none (no editor open for it).
FeedbackLayer* findFeedbackLayer (const juce::Component* component);

// A four-second toast in the origin's editor; nothing when it has no layer.
void showToast (const juce::Component& origin, const juce::String& text);
// "DELETED NAME  ·  UNDO" in the origin's editor; a click on it undoes in that editor.
void showDeletedToast (const juce::Component& origin, const juce::String& name);

} // namespace varn
