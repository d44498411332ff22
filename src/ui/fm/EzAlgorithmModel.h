#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The routing of the four operators (twelve FM amounts and four output levels) and the
// fixed four-operator algorithms that explain it. Algorithm numbers run 1..11; 0 is a
// custom routing that no algorithm explains.
namespace varn::ez
{
struct FmState
{
    float amount[4][4] {}; // amount[m][t]: m modulates t; the diagonal stays 0
    float out[4] {};       // output level of each operator
};

// The FM routing held by the parameter tree ("out.X" and "mod.X.Y"); a missing parameter reads 0.
FmState readFmState (const juce::AudioProcessorValueTreeState& tree);

// True when the routing fits algorithm n: only its carriers are heard, only its links
// carry modulation, and links that share a modulator send equal amounts.
bool matchesAlgorithm (int n, const FmState& state);

// The algorithm that explains the routing: `preferred` while it still fits, else the
// matching algorithm with the fewest silent links (lowest number on ties), else 0.
int bestAlgorithm (int preferred, const FmState& state);
} // namespace varn::ez
