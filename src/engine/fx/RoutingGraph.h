#pragma once

// The routing graph of ten nodes: the operator buses "A".."D" (0..3), the section
// filters "FILTER01" and "FILTER02" (4, 5), the FX stacks "FX01".."FX03" (6..8) and
// "OUT" (9). Nodes 0..8 are sources of the routing grid, nodes 4..9 its destinations
// (destination column d is node d + 4). The grid's host parameters are "fx.g" followed
// by the source digit and the destination digit.

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>

namespace palix
{

namespace routing
{
constexpr int numNodes = 10;
constexpr int numSources = 9;
constexpr int numDestinations = 6;
constexpr int numCells = numSources * numDestinations;
constexpr int outColumn = 5;

enum Node
{
    nodeA = 0,
    nodeB,
    nodeC,
    nodeD,
    nodeFilter1,
    nodeFilter2,
    nodeStack1,
    nodeStack2,
    nodeStack3,
    nodeOut
};

// "A", "B", "C", "D", "FILTER01", "FILTER02", "FX01", "FX02", "FX03", "OUT".
const char* nodeName (int node) noexcept;

// "fx.g" + source digit + destination digit.
juce::String cellParamId (int source, int destination);

// The factory grid: the buses into FILTER01, then FILTER01 -> FILTER02 -> FX01 ->
// FX02 -> FX03 -> OUT.
constexpr bool defaultCell (int source, int destination) noexcept
{
    return (source <= 3 && destination == 0) || (source >= 4 && source == destination + 3);
}
} // namespace routing

// The 54 on/off cells, cell (s, d) at s * 6 + d.
struct RoutingGrid
{
    std::array<uint8_t, routing::numCells> cells {};

    static RoutingGrid defaults() noexcept;

    bool get (int source, int destination) const noexcept
    {
        return cells[(size_t) (source * routing::numDestinations + destination)] != 0;
    }

    void set (int source, int destination, bool connected) noexcept
    {
        cells[(size_t) (source * routing::numDestinations + destination)] = connected ? 1 : 0;
    }

    bool anyToOutput() const noexcept;
};

// What the grid says of the inner nodes 4..8 for one block.
struct NodeReach
{
    // The node's output reaches "OUT" (computed for nodes 4..8).
    std::array<bool, routing::numSources> reachesOutput {};
    // Some operator bus feeds the node (nodes 0..3 always).
    std::array<bool, routing::numSources> live {};
};

NodeReach computeNodeReach (const RoutingGrid& grid) noexcept;

// The order in which the inner nodes can be evaluated: a node runs once every inner
// node feeding it has run. Nodes on or behind a cycle never become ready and stay out
// of the order (they output silence).
struct EvaluationOrder
{
    std::array<int, 5> nodes {};
    int count = 0;
    std::array<bool, routing::numSources> done {}; // after evaluation: the nodes that ran
};

EvaluationOrder computeEvaluationOrder (const RoutingGrid& grid) noexcept;

} // namespace palix
