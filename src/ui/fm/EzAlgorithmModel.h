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

// One fixed algorithm: its glyph grid, where each operator sits on it, its links and the
// operators heard at the output.
struct AlgorithmDef
{
    struct Cell
    {
        float x, y; // grid column from the left and row from the top; halves sit between two
    };
    struct Link
    {
        int modulator, target; // operator indices, A = 0
    };

    int id;               // the algorithm number 1..11
    int columns, rows;    // the glyph grid
    Cell position[4];     // A, B, C, D
    int linkCount;        // 0..4
    Link links[4];        // entries past linkCount are {0, 0}
    int carrierMask;      // bit i: operator i is heard
    const char* wiring;   // UTF-8, as the label shows it ("D\u2192C\u2192B\u2192A")
    const char* carriers; // "1 CARRIER" .. "4 CARRIERS"
};

// Row n - 1 is algorithm n.
extern const AlgorithmDef algorithmTable[11];

// The row of algorithm n, or null when n is not 1..11.
const AlgorithmDef* algorithmDef (int n) noexcept;
// Whether algorithm n links the modulator to the target; false when n is not 1..11.
bool hasLink (int n, int modulator, int target) noexcept;
// Whether the operator is heard in algorithm n; false when n is not 1..11.
bool isCarrier (int n, int op) noexcept;

// The FM routing held by the parameter tree ("out.X" and "mod.X.Y"); a missing parameter reads 0.
FmState readFmState (const juce::AudioProcessorValueTreeState& tree);

// True when the routing fits algorithm n: only its carriers are heard, only its links
// carry modulation, and links that share a modulator send equal amounts.
bool matchesAlgorithm (int n, const FmState& state);

// The algorithm that explains the routing: `preferred` while it still fits, else the
// matching algorithm with the fewest silent links (lowest number on ties), else 0.
int bestAlgorithm (int preferred, const FmState& state);
} // namespace varn::ez
