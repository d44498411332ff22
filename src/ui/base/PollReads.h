#pragma once

// Reads shared by the editor's polls, in the forms that stay cheap at a poll's rate.
// Message thread.

#include "processor/PluginProcessor.h"

#include <array>
#include <cstddef>

namespace varn
{
// The live modulation offsets of destination indices (palix::modDestinationOf), taken from one
// consistent copy of the processor's published table: 0 for an index that is no destination
// (below 0) and for all of them when no copy could be taken.
template <std::size_t N>
std::array<float, N> readLiveOffsets (const PALIXAudioProcessor& processor, const std::array<int, N>& destinations)
{
    std::array<float, N> live {};
    PALIXAudioProcessor::LiveModTable table;
    if (processor.readLiveModulation (table))
        for (std::size_t i = 0; i < N; ++i)
            if (const int d = destinations[i]; d >= 0 && d < palix::kModDestinations)
                live[i] = table.offsets[(std::size_t) d];
    return live;
}
} // namespace varn
