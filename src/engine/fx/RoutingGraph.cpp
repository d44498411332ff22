/*
 * Works out from a routing grid which inner nodes are fed and heard and in which order they can
 * run, and names the nodes and cell parameters. Both graph walks repeat a fixed number of passes
 * over nodes 4..8 instead of recursing, so a cycle cannot trap them, and their results live in
 * fixed-size arrays.
 */
#include "engine/fx/RoutingGraph.h"

namespace palix
{

namespace routing
{
const char* nodeName (int node) noexcept
{
    static constexpr const char* names[numNodes] = { "A", "B", "C", "D", "FILTER01", "FILTER02",
                                                     "FX01", "FX02", "FX03", "OUT" };
    return (node >= 0 && node < numNodes) ? names[node] : "";
}

juce::String cellParamId (int source, int destination)
{
    return "fx.g" + juce::String (source) + juce::String (destination);
}
} // namespace routing

RoutingGrid RoutingGrid::defaults() noexcept
{
    RoutingGrid g;
    for (int s = 0; s < routing::numSources; ++s)
        for (int d = 0; d < routing::numDestinations; ++d)
            g.set (s, d, routing::defaultCell (s, d));
    return g;
}

bool RoutingGrid::anyToOutput() const noexcept
{
    for (int s = 0; s < routing::numSources; ++s)
        if (get (s, routing::outColumn))
            return true;
    return false;
}

NodeReach computeNodeReach (const RoutingGrid& grid) noexcept
{
    NodeReach r;
    for (int v = 0; v < 4; ++v)
        r.live[(size_t) v] = true;

    // Six passes over the five inner nodes settle every chain of at most five hops;
    // each pass sees the values already updated before it.
    for (int pass = 0; pass < 6; ++pass)
        for (int v = 4; v < routing::numSources; ++v)
        {
            // Reach spreads backwards while the loop runs forwards: in the default chain the first
            // pass marks only node 8, the second node 7, and node 4 is marked in the fifth.
            bool reaches = grid.get (v, routing::outColumn);
            for (int d = 0; d < 5 && ! reaches; ++d)
                reaches = grid.get (v, d) && r.reachesOutput[(size_t) (d + 4)];
            r.reachesOutput[(size_t) v] = reaches;

            const int d = v - 4;
            bool live = false;
            for (int s = 0; s < routing::numSources && ! live; ++s)
                live = r.live[(size_t) s] && grid.get (s, d);
            r.live[(size_t) v] = live;
        }
    return r;
}

EvaluationOrder computeEvaluationOrder (const RoutingGrid& grid) noexcept
{
    EvaluationOrder e;
    for (int v = 0; v < 4; ++v)
        e.done[(size_t) v] = true;

    // While some node is ready, a pass adds at least one, so five passes cover the five nodes. The
    // default chain is done in the first pass, as 4, 5, 6, 7, 8; a node wired to itself stays
    // blocked.
    for (int pass = 0; pass < 5; ++pass)
        for (int v = 4; v < routing::numSources; ++v)
        {
            if (e.done[(size_t) v])
                continue;
            bool blocked = false;
            for (int k = 4; k < routing::numSources && ! blocked; ++k)
                blocked = grid.get (k, v - 4) && ! e.done[(size_t) k];
            if (blocked)
                continue;
            e.done[(size_t) v] = true;
            e.nodes[(size_t) e.count++] = v;
        }
    return e;
}

} // namespace palix
