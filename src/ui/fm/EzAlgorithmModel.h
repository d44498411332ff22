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

// One fixed algorithm: where its diagram places the operators, which operator modulates
// which, and which are heard.
struct AlgorithmRow
{
    struct Cell
    {
        float column, row;   // halves place a node between two columns
    };

    struct Link
    {
        int modulator, target; // operator indexes, A = 0
    };

    int number;                // 1..11
    int columns, rows;         // of the diagram's grid
    Cell cells[4];             // operators A..D
    int linkCount;             // 0..4
    Link links[4];
    unsigned carrierMask;      // bit i: operator i is heard at the output
    const char* wiring;        // UTF-8, e.g. "D→C→B→A"
    const char* carriers;      // "1 CARRIER" .. "4 CARRIERS"
};

constexpr int numAlgorithms = 11;

// Row n - 1 is algorithm n. The algorithms are Operator's eleven in the same order.
extern const AlgorithmRow algorithmTable[numAlgorithms];

// The FM routing held by the parameter tree ("out.X" and "mod.X.Y"); a missing parameter reads 0.
FmState readFmState (const juce::AudioProcessorValueTreeState& tree);

// True when algorithm n's links hold modulator -> target; false for n outside 1..11.
bool hasLink (int n, int modulator, int target) noexcept;

// True when operator `op` is heard at the output in algorithm n; false for n outside 1..11.
bool isCarrier (int n, int op) noexcept;

// The routing that plays algorithm n with the four operators at these levels: each carrier's
// output at its level, each link (m, t) at the level of m, everything else 0. All zero for n
// outside 1..11.
FmState buildAlgorithmState (int n, const float levels[4]) noexcept;

// True when the routing fits algorithm n: only its carriers are heard, only its links
// carry modulation, and links that share a modulator send equal amounts.
bool matchesAlgorithm (int n, const FmState& state);

// The algorithm that explains the routing: `preferred` while it still fits, else the
// matching algorithm with the fewest silent links (lowest number on ties), else 0.
int bestAlgorithm (int preferred, const FmState& state);
} // namespace varn::ez
