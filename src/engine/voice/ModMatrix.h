#pragma once

// The modulation matrix: up to 256 rows, each routing one of the 32 modulation
// sources with a depth onto one of the 753 modulation destinations.
//
// The message thread publishes a row list into a ModRouteBank; the audio thread
// takes the newest set once per block (beginBlock) and then evaluates it for every
// voice (evaluateVoice) and for the processor's global source frame
// (sumGlobalSources). The packed sets travel through a triple buffer: every
// evaluation in a block sees one whole publication, never rows of two.
//
// One sub-block on the audio thread:
//   bank.beginBlock();                          newest rows for the whole block
//   for each generator: applySettings, advanceBlock -> frame[entryOf (g)]
//   fill the rest of the frame, bank.sumGlobalSources (frame)
//   each voice: voiceValue per generator, bank.evaluateVoice (...)
//   when usesPerNoteSources(): refresh the per-note frame entries, sum again
// The sums are audio-thread values; an editor display needs its own published copy.

#include "engine/handover/HandOver.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace palix
{

class BreakpointLfo;

//==============================================================================
// Modulation source indices.
namespace modsrc
{
    enum : int
    {
        mod1 = 0, wheel = 4, env1A = 5, vel = 9, note = 10, at = 11, rnd = 12, env2 = 13,
        macro1 = 16, bend = 24, key = 25, pressure = 26, slide = 27, voiceA = 28, count = 32
    };
}

//==============================================================================
// Destinations. The index layout is fixed; stored rows carry the target id and
// the index is always derived again from it.
constexpr int kModDestinations = 753;

namespace moddest
{
    enum : int
    {
        masterVol = 0, opCoarse = 1, opFine = 5, opFb = 9, opPan = 13, opLevel = 17, opOct = 21,
        opSemi = 25, opSemiFine = 29, opFreq = 33, opUni = 37, opDet = 41, out = 45, fm = 49,
        filterCutoff = 61, filterRes = 63, filterDrive = 65, filterMix = 67, fx = 69, harm = 399,
        opVowel = 655, opGpos = 659, a4Hz = 663, masterOct = 664, masterSemi = 665, filterPan = 666,
        opCrunch = 668, opFshift = 700, globalPitch = 744, opPitch = 745,
        arpRate = 749, arpOctaves = 750, arpGate = 751, arpSwing = 752
    };
}

// True for "fx." slot "." ("mix" | "p" digit), slot 0..29 written without a
// leading zero. parameter: 0 for mix, j + 1 for pj. Outputs only valid on true.
bool parseFxParamId (std::string_view id, int& slot, int& parameter) noexcept;

// The destination index of a parameter id, or -1 when it cannot be modulated.
int32_t modDestinationOf (std::string_view id) noexcept;
int32_t modDestinationOf (const juce::String& id) noexcept;
inline int32_t modDestinationOf (const std::string& id) noexcept { return modDestinationOf (std::string_view (id)); }
inline int32_t modDestinationOf (const char* id) noexcept { return modDestinationOf (std::string_view (id != nullptr ? id : "")); }

// The canonical parameter id of a destination index ("" outside 0..752).
std::string modDestinationId (int index);

//==============================================================================
// One row as the processor publishes it.
struct ModRow
{
    uint32_t source = 0;
    int32_t destination = -1;
    juce::String target;
    float depth = 0.0f;
    uint8_t bipolar = 0;
    uint8_t muted = 0;
};

struct PackedModRow
{
    int32_t source = 0;
    int32_t destination = -1;
    float depth = 0.0f;
    uint8_t bipolar = 0;
};

// One published set of rows with what it uses.
struct ModRouteSet
{
    std::array<PackedModRow, 256> rows {};
    int32_t count = 0;
    uint8_t perNote = 0;  // a row uses VEL, NOTE, AT, RND, KEY, PRESSURE, SLIDE or VOICE A-D
    uint8_t envelope = 0; // a row uses ENV2-ENV4
    uint32_t sources = 0; // bit s: a row reads source s
    // Bit d of word d / 32: a row may write destination d (a KEY row writes only key
    // tracking); bit k of keyTracked: a KEY row reaches key-tracking amount k. Every other
    // destination of an evaluated voice holds 0.
    std::array<uint32_t, 24> reached {};
    uint16_t keyTracked = 0;
};

// The processor's frame of global source values: the four generators at
// 0, 3, 6, 9 (their output first), every other source s at 8 + s.
struct GlobalSourceFrame
{
    std::array<float, 40> values {};

    static constexpr int entryOf (int source) noexcept { return source < 4 ? 3 * source : 8 + source; }
    float& operator[] (int entry) noexcept { return values[(size_t) entry]; }
    float operator[] (int entry) const noexcept { return values[(size_t) entry]; }
};

// Key tracking in semitones: operator freq A-D, crunch A-D, formant shift A-D.
struct KeyTrackAmounts
{
    std::array<float, 12> amounts {};
};

// A voice's source values for one block; a null group is absent (its rows are
// skipped; absent VOICE lanes read 0.5).
struct VoiceModSources
{
    const float* mod = nullptr;      // MOD 1-4 [4]
    const float* wheel = nullptr;    // [1]
    const float* env1 = nullptr;     // ENV1 A-D [4]
    const float* note = nullptr;     // VEL, NOTE, AT, RND [4]
    const float* menv = nullptr;     // ENV2-ENV4 [3]
    const float* macros = nullptr;   // M1-M8 [8]
    const float* bend = nullptr;     // [1]
    const float* key = nullptr;      // [1], semitones from 60
    const float* pressSlide = nullptr; // PRESSURE, SLIDE [2]
    const float* lanes = nullptr;    // VOICE A-D [4]
};

//==============================================================================
class ModRouteBank
{
public:
    static constexpr int kMaxRows = 256;

    explicit ModRouteBank (BreakpointLfo* generators = nullptr) noexcept;

    // The processor's four MOD generator records, through which a voice reaches
    // the global generators (may be null).
    BreakpointLfo* generators = nullptr;

    // Message thread (or a thread restoring state). Rows beyond 256 are dropped;
    // muted rows are kept in the list but not evaluated; a row whose destination is
    // -1 gets it from its target, and is left out of the packed set when that is -1.
    void publish (std::vector<ModRow> rows);
    std::vector<ModRow> copyRows() const;

    // Audio thread, once per block before any evaluation: takes the newest
    // published set. True when it changed.
    bool beginBlock() noexcept
    {
        const bool changed = sets.update();
        if (changed)
            ++setsTaken;
        return changed;
    }
    // Audio thread: a set is waiting that the next beginBlock takes.
    bool hasNewRows() const noexcept { return sets.hasNews(); }

    // Audio thread: the set in use for this block.
    const ModRouteSet& activeSet() const noexcept { return sets.front(); }
    bool usesPerNoteSources() const noexcept { return activeSet().perNote != 0; }
    bool usesModEnvelopes() const noexcept { return activeSet().envelope != 0; }
    // Bit s set when a row of the active set reads source s: a voice gathers only the
    // source groups some row reads.
    uint32_t usedSources() const noexcept { return activeSet().sources; }

    // Audio thread: a voice's 753 destination values (and key tracking when given). With
    // `clear`: it is set when the call left every value (and key tracking) at zero, and a
    // call that finds it set and no row to evaluate leaves the values as they are. With
    // `clear` and `setSeen` as well (which set last evaluated into the values, kept by
    // the voice): values that the same set wrote last time, and nothing else since, are
    // cleared only where its rows write.
    void evaluateVoice (const VoiceModSources& sources, float* values, KeyTrackAmounts* keyTrack,
                        uint8_t* clear = nullptr, uint32_t* setSeen = nullptr) const noexcept;

    // Audio thread: the global sums and the KEY sums from the processor's frame.
    void sumGlobalSources (const GlobalSourceFrame& frame) noexcept;
    const std::array<float, kModDestinations>& globalSums() const noexcept { return sums; }
    const std::array<float, kModDestinations>& keySums() const noexcept { return keySumValues; }
    // Moves whenever a sumGlobalSources may have left other sums than the call before;
    // it stays while blocks without a routed row keep every sum at 0.
    uint32_t sumsChangeCount() const noexcept { return sumsChanges; }

    // Audio thread: the shortest cycle in seconds of the running generators that a
    // row with a non-zero depth and a valid destination uses; 0 when there is none.
    float shortestGeneratorCycle() const noexcept;

    // The sub-block length that keeps a cycle of that many seconds at 32 or more
    // sub-blocks: the largest power of two of at least 32 samples; 0 = no limit.
    static int subBlockLimitFor (float cycleSeconds, double sampleRate) noexcept;

private:
    handover::TripleBuffer<ModRouteSet> sets;
    uint32_t setsTaken = 1; // moves with every set the audio thread takes (never 0)
    mutable std::mutex messageSide; // never taken by the audio thread
    std::vector<ModRow> rowList;
    std::array<float, kModDestinations> sums {};
    std::array<float, kModDestinations> keySumValues {};
    uint32_t sumsChanges = 1;
    bool sumsAllZero = true;
};

// The frequency of an operator in fixed-frequency (HZ) mode after key tracking:
// f · 2^(amount / 12), amount clamped to ±240 semitones, result 0.000001..24000 Hz.
float keyTrackedFixedFrequency (float hz, float keyTrackSemitones) noexcept;

} // namespace palix
