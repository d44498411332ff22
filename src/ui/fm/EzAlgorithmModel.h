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

// One fixed algorithm: its glyph grid, where each operator sits on it, its links in drawing
// order and the operators heard at the output.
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
    const char* wiring;   // UTF-8, as the label shows it
    const char* carriers; // "1 CARRIER" .. "4 CARRIERS"
};

// Row n - 1 is algorithm n.
extern const AlgorithmDef algorithmTable[11];

// The row of algorithm n, or null when n is not 1..11.
const AlgorithmDef* algorithmDef (int n) noexcept;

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

// The routing of algorithm n with these levels; all zero outside 1..11.
FmState buildAlgorithmState (int n, const std::array<float, 4>& levels) noexcept;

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
