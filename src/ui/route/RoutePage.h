#pragma once

// The ROUTE page: on the left the "SIGNAL CHAIN" area (the node graph on a glass well, the
// FILTERS keys above it, TIDY and RESET in its lower right corner and the MIDI CHAIN strip
// under it), on the right the MOD MATRIX list. The editor decides which areas show: the
// signal chain only on the ROUTE page, the list there or on its own over another page. The
// page holds no sound state; it lays out its children, paints its static chrome, wires the
// keys and, while visible, keeps the FILTERS keys and the chain strip current on a 250 ms
// tick. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/ModAssignStore.h"
#include "ui/keys/MidiChainPanel.h"
#include "ui/route/ModMatrixPanel.h"
#include "ui/route/NodeGraphView.h"
#include "ui/route/RoutingGrid.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varn
{
class RoutePage : public juce::Component, public ChromeLayer, public juce::Timer
{
public:
    // A key cap with an embossed caption, painted as the chain strip's keys are.
    class OutlineButton : public MidiChainPanel::KeyButton
    {
    };

    static constexpr int tickMs = 250;

    RoutePage (juce::AudioProcessorValueTreeState& tree, ModAssignStore& store);
    ~RoutePage() override;

    // A block of the chain strip was clicked (stage 0 ARP, 1 CHORD, 2 SCALE).
    std::function<void (int stage, juce::Component* anchor, juce::Rectangle<int> area)> onOpenStage;

    // The RESET key's rewrite (one undo step), then the keys follow the grid.
    void resetChain();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    void timerCallback() override;

    juce::AudioProcessorValueTreeState& tree;
    NodeGraphView graph;
    RoutingKeys keys;
    OutlineButton resetKey, tidyKey;
    MidiChainPanel chain;
    ModMatrixPanel matrix;

    // Set by the editor, which then lays the page out again.
    bool showChain = false;
    bool showMatrix = false;
    bool compactMatrix = true;

    // The graph's rectangle for the current size and flags (empty without the signal chain).
    juce::Rectangle<int> graphArea() const noexcept;

private:
    // Re-reads the routing mode and repaints the keys when it changed.
    void followRoutingMode();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutePage)
};
} // namespace varn
