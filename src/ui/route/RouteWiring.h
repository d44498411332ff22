#pragma once

// The rules of the signal-chain graph that follow from the parameters alone: which cables
// may be drawn, which nodes reach the output, and which FM links close a loop. Pure
// functions over a snapshot of the cells and amounts; message thread or tests.

#include "ui/route/RouteNodes.h"

#include <array>
#include <cstdint>

namespace varn::routegraph
{
// The routing cells that are on, bit src x 6 + dst (src 0..8, dst 0..5 = node dst + 4).
using GridBits = std::uint64_t;

constexpr int cellBit (int src, int dst) noexcept { return src * 6 + dst; }
constexpr bool cellOn (GridBits cells, int src, int dst) noexcept
{
    return src >= 0 && src < 9 && dst >= 0 && dst < 6 && ((cells >> cellBit (src, dst)) & 1u) != 0;
}

// FM amounts [modulator][carrier], 0..1; the diagonal is each osc's feedback.
using FmAmounts = std::array<std::array<float, 4>, 4>;

// An FM amount above this is a link.
inline constexpr float fmLinkThreshold = 0.0001f;

// Whether a cable from src may land on dst: onto an osc only from an osc (an FM link, the
// osc itself included), never onto the node itself otherwise, always onto OUT, and never
// where it would close a loop of cells.
bool canConnect (GridBits cells, int src, int dst) noexcept;

struct Liveness
{
    bool bypass = false; // nothing feeds OUT: the oscs play dry
    std::array<bool, numRouteNodes> live {};
};

// What is drawn at full strength: the nodes whose output reaches OUT through nodes that
// can run (not on or behind a loop of cells); in bypass only the oscs.
Liveness computeLiveness (GridBits cells) noexcept;

// True when the link m -> c is feedback (m = c) or part of a loop of FM links.
bool inFmLoop (const FmAmounts& amounts, int modulator, int carrier) noexcept;
} // namespace varn::routegraph
