#pragma once

// A top-level component "on the desktop" without a window system: its peer is a stand-in
// that draws nothing and always has the keyboard focus it asks for. Components inside it
// are showing and can take the keyboard focus, so tests can drive what needs both (typed
// entry boxes, focus loss) without an X server.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace varn::test
{
class HeadlessWindow : public juce::Component
{
public:
    explicit HeadlessWindow (int width = 400, int height = 300);
    ~HeadlessWindow() override;

    // The areas (window pixels) the window is asked to repaint while recording, in order.
    void recordRepaints (bool shouldRecord);
    const std::vector<juce::Rectangle<int>>& getRepaintedAreas() const noexcept { return repainted; }
    void noteRepaint (juce::Rectangle<int> area);

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindow) override;

private:
    bool recording = false;
    std::vector<juce::Rectangle<int>> repainted;
};

// A synthesized mouse event on the component at a local point.
struct MouseAt
{
    juce::Point<float> position;
    juce::ModifierKeys mods {};
    juce::Point<float> downPosition {}; // where the press was (same as position when unset)
    bool dragged = false;               // the pointer moved since the press
    int clicks = 1;
    juce::Time time = juce::Time::getCurrentTime();
    // When set, the press was this long before `time`, and `dragged` is ignored: the event is
    // flagged dragged as the framework flags it, once the pointer is 4 px from the press or
    // the press is older than 300 ms.
    int heldMs = -1;
};
juce::MouseEvent makeMouseEvent (juce::Component& component, const MouseAt& at);
} // namespace varn::test
