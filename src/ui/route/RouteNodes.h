#pragma once

#include <array>

namespace varn
{
// The ten nodes of the routing graph, in the order every table of the ROUTE page uses:
// the four operator buses, the two section filters, the three FX stacks and the output.
enum RouteNode
{
    routeNodeA = 0,
    routeNodeB,
    routeNodeC,
    routeNodeD,
    routeNodeFilter1,
    routeNodeFilter2,
    routeNodeFx1,
    routeNodeFx2,
    routeNodeFx3,
    routeNodeOut,
    numRouteNodes
};

inline constexpr std::array<const char*, numRouteNodes> routeNodeNames {
    "A", "B", "C", "D", "FILTER01", "FILTER02", "FX01", "FX02", "FX03", "OUT"
};
} // namespace varn
