#pragma once

// The routing grid as the editor edits it: 54 on/off host parameters "fx.g" + source digit
// + destination digit (sources 0..8 = nodes A..FX03, destination d = node d + 4), read and
// written through the processor's parameter tree, the SERIES / PARALLEL rewrite of the two
// filters and the default chain, each as one undo step, and the FILTERS keys above the
// node graph. Message thread only.

#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

namespace varn
{
inline constexpr int numRouteSources = 9;
inline constexpr int numRouteDestinations = 6;

// How the two filters are wired.
inline constexpr int filterRoutingSeries = 0;
inline constexpr int filterRoutingParallel = 1;
inline constexpr int filterRoutingCustom = -1;

// On when the parameter's raw value is above 0.5; a missing parameter reads as off.
bool routingCellOn (const juce::AudioProcessorValueTreeState& tree, int src, int dst);

// Writes one cell as one host gesture, and only when it differs (a missing cell is skipped).
void setRoutingCell (juce::AudioProcessorValueTreeState& tree, int src, int dst, bool on);

// SERIES (0), PARALLEL (1) or custom (-1) for the current cells. SERIES needs no routed osc;
// PARALLEL needs at least one; a filter feeding itself or FILTER02 feeding FILTER01 is custom.
int filterRoutingMode (const juce::AudioProcessorValueTreeState& tree);

// The FILTERS keys' rewrite as the step "Filters: SERIES" or "Filters: PARALLEL": the oscs
// that fed a filter go to FILTER01 (and FILTER02 too in parallel), FILTER01 feeds FILTER02
// (series) or the places FILTER02 feeds (parallel). FILTER02's own outputs, the stacks'
// cells and osc wires that bypass the filters stay as they are.
void setFilterRouting (juce::AudioProcessorValueTreeState& tree, bool parallel);

// The RESET key's rewrite as the step "ROUTE: RESET CHAIN": every osc into FILTER01, then
// FILTER01 -> FILTER02 -> FX01 -> FX02 -> FX03 -> OUT, every other cell off. Node positions,
// FM amounts and the SYNC and RING links are left alone.
void resetRoutingChain (juce::AudioProcessorValueTreeState& tree);

// The "FILTERS" label with its SERIES and PARALLEL keys (the page sizes it to 164 x 20).
// The page installs onPick and keeps shownMode in step with the grid.
class RoutingKeys : public juce::Component, public tips::Regions
{
public:
    RoutingKeys();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;

    // Called with the key pressed (false SERIES, true PARALLEL) unless it is already lit.
    std::function<void (bool parallel)> onPick;
    // The filter routing mode the keys show: -1 (neither lit) until the page sets it.
    int shownMode = filterRoutingCustom;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingKeys)
};
} // namespace varn
