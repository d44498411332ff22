#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The routing of the four operators (twelve FM amounts and four output levels) and the
// fixed four-operator algorithms that explain it. Algorithm numbers run 1..11; 0 is a
// custom routing that no algorithm explains. Everything here is a plain function over a
// constant table and a value record: no state, no user interface.
namespace varn::ez
{
// An amount or level at or below this is silent; above it, present.
constexpr float silentLevel = 1.0e-4f;
// Links that share a modulator must send amounts this close to each other.
constexpr float equalSendTolerance = 0.001f;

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

// The row of algorithm n, or null when n is not 1..11.
const AlgorithmRow* algorithmRow (int n) noexcept;

// What one operator does: heard at the output, and the operators it modulates (bit t).
struct OpRole
{
    bool heard = false;
    int sendMask = 0;
};

// The texts of the card roles, in role-number order.
enum CardRole
{
    cardCarrier = 0, // heard, sends nowhere
    cardMod = 1,     // sends, not heard
    cardMix = 2,     // heard and sends
    cardNoSend = 3   // neither
};

// Carrier bit of algorithm n; false outside 1..11.
bool isCarrier (int n, int op) noexcept;
// True when algorithm n holds the link m -> t; false outside 1..11.
bool hasLink (int n, int modulator, int target) noexcept;

// True when the routing fits algorithm n: only its carriers are heard, only its links
// carry modulation, and links that share a modulator send equal amounts.
bool matchesAlgorithm (int n, const FmState& state) noexcept;

// The algorithm that explains the routing: `preferred` while it still fits, else the
// matching algorithm with the fewest silent links (lowest number on ties), else 0.
int bestAlgorithm (int preferred, const FmState& state) noexcept;

// One level per operator as algorithm n sees it (a carrier's output level, a modulator's
// largest send); under CUSTOM the largest of an operator's output level and sends.
std::array<float, 4> algorithmLevels (const FmState& state, int n) noexcept;

// The routing that plays algorithm n with the four operators at these levels: each carrier's
// output at its level, each link (m, t) at the level of m, everything else 0. All zero for n
// outside 1..11.
FmState buildAlgorithmState (int n, const float levels[4]) noexcept;

OpRole opRole (int n, const FmState& state, int op) noexcept;
int cardRole (int n, const FmState& state, int op) noexcept;

// The routing with one operator's level changed to `level` (clamped to 0..1). Under an
// algorithm that sets the operator's output level and all its sends; under CUSTOM it scales
// what the operator has, so a silent operator of a custom routing stays silent.
FmState withOpLevel (int n, const FmState& state, int op, float level) noexcept;

// "ALG 5 · D→C · C→B · C→A · OUT A B"; empty outside 1..11.
juce::String algorithmLabel (int n, bool replacesCustom);

// The letter 'A' + op.
juce::String operatorLetter (int op);

// A parameter's value through its range, clamped and snapped; 0 for a null parameter.
float parameterValue (const juce::RangedAudioParameter* parameter);

// The FM routing held by the parameter tree ("out.X" and "mod.X.Y"); a missing parameter reads 0.
FmState readFmState (const juce::AudioProcessorValueTreeState& tree);
} // namespace varn::ez
