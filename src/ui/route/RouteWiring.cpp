/*
 * Answers wiring questions by walking the graph afresh on each call, with nothing kept between
 * calls. A cable is refused when its destination already leads back to its source, and an FM link
 * counts as looped when its carrier leads back to its modulator. Liveness spreads the other way,
 * from OUT back towards the oscs.
 */
#include "ui/route/RouteWiring.h"

#include "engine/fx/RoutingGraph.h"

namespace varn::routegraph
{
namespace
{
constexpr int firstInner = routeNodeFilter1;
constexpr int numSources = routeNodeOut;

// Depth-first from `from` along the cells that are on (OUT ends a path): true when it
// reaches `target`. Each node is visited once, so loops written by a state end too.
bool reaches (GridBits cells, int from, int target, std::array<bool, numRouteNodes>& visited) noexcept
{
    if (from == target)
        return true;
    if (from < 0 || from >= numSources || visited[(size_t) from])
        return false;
    visited[(size_t) from] = true;
    for (int d = 0; d < 5; ++d)
        if (cellOn (cells, from, d) && reaches (cells, d + firstInner, target, visited))
            return true;
    return false;
}

bool fmReaches (const FmAmounts& amounts, int from, int target, std::array<bool, 4>& visited) noexcept
{
    if (from == target)
        return true;
    if (visited[(size_t) from])
        return false;
    visited[(size_t) from] = true;
    for (int c = 0; c < 4; ++c)
        if (c != from && amounts[(size_t) from][(size_t) c] > fmLinkThreshold && fmReaches (amounts, c, target, visited))
            return true;
    return false;
}
} // namespace

bool canConnect (GridBits cells, int src, int dst) noexcept
{
    if (src < 0 || dst < 0 || src >= numSources || dst >= numRouteNodes)
        return false;
    if (dst < firstInner)
        return src < firstInner;
    if (dst == src)
        return false;
    if (dst == routeNodeOut)
        return true;
    std::array<bool, numRouteNodes> visited {};
    // With FILTER01 -> FILTER02 on, a cable from 5 to 4 is refused: the walk starts at 4, finds
    // column 1 on and arrives at 5.
    return ! reaches (cells, dst, src, visited);
}

Liveness computeLiveness (GridBits cells) noexcept
{
    Liveness result;
    palix::RoutingGrid grid;
    bool anyOut = false;
    for (int s = 0; s < numSources; ++s)
        for (int d = 0; d < 6; ++d)
        {
            grid.set (s, d, cellOn (cells, s, d));
            anyOut = anyOut || (d == 5 && cellOn (cells, s, d));
        }

    result.bypass = ! anyOut;
    result.live[(size_t) routeNodeOut] = true;
    if (result.bypass)
    {
        for (int osc = 0; osc < 4; ++osc)
            result.live[(size_t) osc] = true;
        return result;
    }

    // The nodes that can run are the ones the FX engine puts in its evaluation order.
    const auto ordered = palix::computeEvaluationOrder (grid).done;
    // Nodes light from OUT backwards while n counts up, so a chain wired in ascending order gains
    // one node per pass. In osc -> 4 -> 5 -> 6 -> 7 -> 8 -> OUT, node 8 lights in pass 1, node 4
    // in pass 5 and the osc in pass 6.
    for (int pass = 0; pass < 10; ++pass)
        for (int n = 0; n < numSources; ++n)
        {
            if (! ordered[(size_t) n] || result.live[(size_t) n])
                continue;
            for (int d = 0; d < 6; ++d)
                if (cellOn (cells, n, d) && result.live[(size_t) (d + firstInner)])
                {
                    result.live[(size_t) n] = true;
                    break;
                }
        }
    return result;
}

bool inFmLoop (const FmAmounts& amounts, int modulator, int carrier) noexcept
{
    if (modulator < 0 || modulator > 3 || carrier < 0 || carrier > 3)
        return false;
    if (modulator == carrier)
        return true;
    std::array<bool, 4> visited {};
    // Searches only the way back from the carrier; the amount of the link modulator -> carrier
    // itself is not read.
    return fmReaches (amounts, carrier, modulator, visited);
}
} // namespace varn::routegraph
