/*
 * Reads, changes and names the order of the chain's stages, which is stored as one parameter
 * holding an index into a table of stage sequences. A move is looked up rather than calculated:
 * the wanted sequence is built and the row equal to it gives the new index. Indices are clamped
 * before they reach the table or the parameter.
 */
#include "ui/keys/MidiChainOrder.h"

#include "params/ChoiceNames.h"
#include "processor/UndoManager.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/ParameterSteps.h"

namespace varn
{
namespace
{
const char* const orderParameterId = "arp.order";

int clampOrder (int order)
{
    return juce::jlimit (0, numChainOrders - 1, order);
}

std::array<std::array<int, numChainStages>, numChainOrders> chainOrderTable()
{
    std::array<std::array<int, numChainStages>, numChainOrders> table {};

    for (int o = 0; o < numChainOrders; ++o)
        table[(size_t) o] = palix::chainStages (o);

    return table;
}
} // namespace

// Static initialisers in other source files cannot count on this being filled yet.
const std::array<std::array<int, numChainStages>, numChainOrders> arpOrderStages = chainOrderTable();

int readArpOrder (const juce::AudioProcessorValueTreeState& tree)
{
    return readArpOrder (findArpOrder (tree));
}

ParameterRef findArpOrder (const juce::AudioProcessorValueTreeState& tree) { return { tree, orderParameterId }; }

int readArpOrder (const ParameterRef& order)
{
    return clampOrder (juce::roundToInt (order.raw()));
}

int reorderedArpOrder (int order, int stage, int position)
{
    const auto& stages = arpOrderStages[(size_t) clampOrder (order)];
    position = juce::jlimit (0, numChainStages - 1, position);

    std::array<int, numChainStages> wanted {};
    int next = 0;

    // The moved stage takes its position and the others keep their order around it. With three
    // stages, moving 2 to the front of { 0, 1, 2 } gives { 2, 0, 1 }.
    for (int p = 0; p < numChainStages; ++p)
    {
        if (p == position)
            wanted[(size_t) p] = stage;
        else
        {
            while (next < numChainStages && stages[(size_t) next] == stage)
                ++next;
            wanted[(size_t) p] = next < numChainStages ? stages[(size_t) next++] : -1;
        }
    }

    for (int o = 0; o < numChainOrders; ++o)
        if (arpOrderStages[(size_t) o] == wanted)
            return o;

    // Reached when no row matches, as with a stage the table does not hold.
    return 0;
}

juce::String arpOrderName (int order)
{
    return palix::chainOrderNames[clampOrder (order)];
}

// Returns true only when a step was written; a missing parameter and an unchanged order both give
// false.
bool setArpOrder (juce::AudioProcessorValueTreeState& tree, int order, const juce::String& undoName)
{
    if (tree.getParameter (orderParameterId) == nullptr)
        return false;

    // An order outside the six is written as the nearest one; comparing that keeps a request that
    // would change nothing from making an empty step.
    order = clampOrder (order);

    if (readIntParameter (tree, orderParameterId) == order)
        return false;

    const auto name = undoName.isNotEmpty() ? undoName : "MIDI ORDER: " + arpOrderName (order);
    runNamedParameterStep (tree, name, [&] { palix::setParameterPlain (tree, orderParameterId, (float) order); });
    return true;
}
} // namespace varn
