/*
 * Reads the two filters' wiring out of the cell parameters, rewrites it, and draws the keys that
 * ask for the rewrite. Reads and writes go through routingCellOn and setRoutingCell, which turn
 * away cells off the grid and missing parameters. The keys write no cells themselves: a press
 * calls onPick, and what they light depends on shownMode alone, so whoever handles the press must
 * update that after the grid changes.
 */
#include "ui/route/RoutingGrid.h"

#include "engine/fx/RoutingGraph.h"
#include "params/ParameterHelp.h"
#include "ui/base/DrawKit.h"
#include "ui/keys/ParameterSteps.h"

#include <array>

namespace varn
{
namespace
{
constexpr int filter1Column = 0, filter2Column = 1;
constexpr int filter1Source = 4, filter2Source = 5;
// The destinations after the filters: FX01, FX02, FX03 and OUT.
constexpr std::array<int, 4> chainColumns { 2, 3, 4, 5 };

bool validCell (int src, int dst) noexcept
{
    return src >= 0 && src < numRouteSources && dst >= 0 && dst < numRouteDestinations;
}
} // namespace

bool routingCellOn (const juce::AudioProcessorValueTreeState& tree, int src, int dst)
{
    if (! validCell (src, dst))
        return false;
    const auto* value = tree.getRawParameterValue (palix::routing::cellParamId (src, dst));
    return value != nullptr && value->load() > 0.5f;
}

void setRoutingCell (juce::AudioProcessorValueTreeState& tree, int src, int dst, bool on)
{
    if (! validCell (src, dst))
        return;
    auto* parameter = tree.getParameter (palix::routing::cellParamId (src, dst));
    // Skipping a cell that already has the wanted state lets the rewrites below pass over whole
    // blocks of cells: the host gets a gesture just for those that flip.
    if (parameter == nullptr || (parameter->getValue() > 0.5f) == on)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

int filterRoutingMode (const juce::AudioProcessorValueTreeState& tree)
{
    const auto on = [&tree] (int src, int dst) { return routingCellOn (tree, src, dst); };

    // Neither key's rewrite leaves one of these three cells on, so a single one settles the answer
    // before the oscs are looked at.
    if (on (filter1Source, filter1Column) || on (filter2Source, filter1Column) || on (filter2Source, filter2Column))
        return filterRoutingCustom;

    bool anyRouted = false, bothForAll = true, anyToF2 = false;
    // An osc that feeds neither filter is ignored. With A on both filters and B wired straight to
    // FX01, bothForAll stays true; if B fed FILTER01 alone it would turn false.
    for (int osc = 0; osc < 4; ++osc)
    {
        const bool toF1 = on (osc, filter1Column), toF2 = on (osc, filter2Column);
        anyToF2 = anyToF2 || toF2;
        if (toF1 || toF2)
        {
            anyRouted = true;
            bothForAll = bothForAll && toF1 && toF2;
        }
    }

    // sameOut compares the filters column by column, so it also holds when neither feeds anything.
    bool f1Out = false, sameOut = true;
    for (const int d : chainColumns)
    {
        f1Out = f1Out || on (filter1Source, d);
        sameOut = sameOut && on (filter1Source, d) == on (filter2Source, d);
    }

    const bool f1ToF2 = on (filter1Source, filter2Column);
    // FILTER02's own outputs play no part here, which is why the series wiring is recognised
    // whatever the FX chain after it looks like.
    if (f1ToF2 && ! anyToF2 && ! f1Out)
        return filterRoutingSeries;
    if (! f1ToF2 && anyRouted && bothForAll && sameOut)
        return filterRoutingParallel;
    return filterRoutingCustom;
}

void setFilterRouting (juce::AudioProcessorValueTreeState& tree, bool parallel)
{
    runNamedParameterStep (tree, parallel ? "Filters: PARALLEL" : "Filters: SERIES", [&tree, parallel]
    {
        // Read before anything is written: the rewrite depends on the grid as it was.
        std::array<bool, chainColumns.size()> filter2Feeds {};
        for (size_t k = 0; k < chainColumns.size(); ++k)
            filter2Feeds[k] = routingCellOn (tree, filter2Source, chainColumns[k]);
        std::array<bool, 4> routed {};
        for (int osc = 0; osc < 4; ++osc)
            routed[(size_t) osc] = routingCellOn (tree, osc, filter1Column) || routingCellOn (tree, osc, filter2Column);

        // FILTER02 -> FILTER01 goes off before FILTER01 -> FILTER02 can be turned on further down,
        // so this rewrite never closes a loop between the two filters on its way.
        setRoutingCell (tree, filter1Source, filter1Column, false);
        setRoutingCell (tree, filter2Source, filter1Column, false);
        setRoutingCell (tree, filter2Source, filter2Column, false);

        for (int osc = 0; osc < 4; ++osc)
            if (routed[(size_t) osc])
            {
                // An osc that fed FILTER02 alone is moved, not dropped: for SERIES its FILTER01
                // cell goes on and its FILTER02 cell off.
                setRoutingCell (tree, osc, filter1Column, true);
                setRoutingCell (tree, osc, filter2Column, parallel);
            }

        setRoutingCell (tree, filter1Source, filter2Column, ! parallel);
        // In series this clears FILTER01's direct ways past FILTER02. In parallel it copies
        // FILTER02's row: if that feeds only FX01, FILTER01 ends up feeding only FX01, which
        // filterRoutingMode needs to see as sameOut.
        for (size_t k = 0; k < chainColumns.size(); ++k)
            setRoutingCell (tree, filter1Source, chainColumns[k], parallel && filter2Feeds[k]);
    });
}

void resetRoutingChain (juce::AudioProcessorValueTreeState& tree)
{
    runNamedParameterStep (tree, "ROUTE: RESET CHAIN", [&tree]
    {
        for (int src = 0; src < numRouteSources; ++src)
            for (int dst = 0; dst < numRouteDestinations; ++dst)
                setRoutingCell (tree, src, dst, palix::routing::defaultCell (src, dst));
    });
}

//==============================================================================
namespace
{
juce::Font keysFont()
{
    return cachedFont (fontKind::barlow, 8.0f, true, 0.1f);
}

// The keys subtract fixed offsets from the width, which goes negative on a narrow component: at a
// width of 30 the well would be 30 - 46 = -16 wide and becomes 0.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h) noexcept
{
    return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
}
} // namespace

RoutingKeys::RoutingKeys() = default;

void RoutingKeys::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto font = keysFont();

    drawEmbossedText (g, "FILTERS", nonNegative (0.0f, 0.0f, 40.0f, h), juce::Justification::centredRight, dimText, font);
    paintWell (g, nonNegative (45.0f, 1.0f, w - 46.0f, h - 2.0f), slot, slot);
    // SERIES spans 46 to 97 and PARALLEL starts at 99. mouseDown and visitRegions split the keys
    // at 98, in the middle of that gap, so a change to these numbers has to be made in all three
    // methods.
    paintTextTab (g, nonNegative (46.0f, 3.0f, std::min (w - 48.0f, 51.0f), h - 6.0f), "SERIES",
                  shownMode == filterRoutingSeries, font, false, accent);
    paintTextTab (g, nonNegative (99.0f, 3.0f, w - 101.0f, h - 6.0f), "PARALLEL", shownMode == filterRoutingParallel,
                  font, false, accent);
}

void RoutingKeys::mouseDown (const juce::MouseEvent& e)
{
    const int x = e.getPosition().x;
    if (! onPick || x < 44)
        return;

    // A press on the lit key changes nothing; in custom wiring both keys act.
    const bool parallel = x >= 98;
    // shownMode is left as it is here; setting it is up to the owner, once the grid has been
    // rewritten.
    if (shownMode == (parallel ? filterRoutingParallel : filterRoutingSeries))
        return;
    onPick (parallel);
}

void RoutingKeys::visitRegions (const Visitor& visit)
{
    const int h = getHeight(), w = getWidth();
    const auto& sep = tipSeparator();
    const juce::String dryNote = ". One undo step; osc wires that bypass the filters and the FX stack cables stay as they are";

    visit ({ 0, 0, 44, h }, "FILTERS",
           "FILTERS" + sep + "the two keys beside this label route FILTER01 and FILTER02 (the FX stacks are never touched by them)");
    // The text holds characters outside ASCII, which a juce::String built from a plain char
    // pointer does not accept, hence fromUTF8.
    visit ({ 44, 0, 54, h }, "SERIES",
           "FILTERS SERIES" + sep
               + juce::String::fromUTF8 ("route the oscs through FILTER01, then FILTER02 (osc sum \xe2\x86\x92 FILTER01 "
                                         "\xe2\x86\x92 FILTER02 \xe2\x86\x92 the FX chain you wired)")
               + dryNote);
    visit ({ 98, 0, std::max (w - 98, 0), h }, "PARALLEL",
           "FILTERS PARALLEL" + sep
               + "feed the oscs to FILTER01 and FILTER02 side by side; both go on to the same place FILTER02 goes now "
                 "(the FX chain you wired)"
               + dryNote);
}
} // namespace varn
