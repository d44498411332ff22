#pragma once

#include "ui/editor/NativeEditor.h"

// The editor's side of the undo history: the UNDO and REDO chips with their history menus,
// and the rules for where one undo step ends and the next begins. A press begins a step, a
// release commits it, wheel movements 400 ms apart are separate steps, and after 1000 ms of
// calm the editor's timer closes a step that a typed value, a key or a host change left
// open. Message thread only.
namespace varn
{
class NativeEditor::HistoryChip : public juce::TextButton, public juce::Timer
{
public:
    HistoryChip();
    ~HistoryChip() override;

    bool isRedo = false;
    std::function<void()> onStep;
    std::function<void()> onHistory;
    bool suppressNextClick = false;

    static constexpr int holdMs = 400;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    using juce::Button::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    // The hold time has passed with the chip still pressed: the history opens.
    void timerCallback() override;
};

class NativeEditor::UndoGestureTracker : public juce::MouseListener
{
public:
    explicit UndoGestureTracker (NativeEditor& e) : editor (e) {}

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr double wheelBurstGapMs = 400.0;

private:
    NativeEditor& editor;
};

namespace undohistory
{
inline constexpr double calmMs = 1000.0;
inline constexpr int timerMs = 250;
inline constexpr int maxListed = 30;
inline constexpr int currentStateId = 10000, overflowId = 10001;
} // namespace undohistory
} // namespace varn
