#pragma once

// The records the processor uses to drive the FX rack once a sub-block: the slot
// snapshot, the rack's note input, the global modulation the driving reads, and the
// FX live block the FX page draws from.

#include "engine/fx/FxLiveReadout.h"
#include "engine/voice/HeldKeys.h"
#include "engine/voice/KeyGate.h"

#include <array>
#include <cstdint>

namespace varn::fxfeed
{
// The live readout of one FX slot as the FX page shows it: the rack's published readout
// record, which the processor hands over as 24 words.
using SlotFeedFrame = palix::FxReadoutFrame;
} // namespace varn::fxfeed

namespace palix
{
inline constexpr int fxFeedFrameFloats = 24;

// The float form of a slot feed frame, in the order the FX page reads it: the left and
// right input peaks, the four unit values, the flag (1 or 0), the meter kind, the left and
// right output peaks, the fast levels, the unit levels, phases and displays, the unit
// index, the mean levels.
void packFeedFrame (const varn::fxfeed::SlotFeedFrame& frame, float* out) noexcept;

// The inverse: flag = value above 0.5, ints truncated toward zero (a non-finite value
// reads 0), the unit index clamped to 0..29; the two-channel input and output peaks are
// the larger of each pair.
varn::fxfeed::SlotFeedFrame unpackFeedFrame (const float* in) noexcept;

// What the FX page reads: per slot position the float form of its feed frame, and
// whether the visuals were on when it was published.
struct FxLiveBlock
{
    std::array<std::array<float, fxFeedFrameFloats>, 30> frames {};
    uint8_t visuals = 0;
};

// One slot position's values as the rack plays them this sub-block: the type after
// aliasing, the on and sync switches, the mix and p0..p9 with their modulation.
struct FxSlotParams
{
    int type = 0;
    bool on = false;
    bool sync = false;
    float mix = 1.0f;
    std::array<float, 10> values {};
    // What the modulation adds to the mix and to p0..p9 (a KEY-shifted parameter: its
    // played value minus its base value), for the FX page's rings.
    std::array<float, 11> liveModulation {};
};

// The global modulation the FX driving reads, one value per modulation destination
// (753 of them): the linear amount, the amount in semitones, and the cycle in seconds
// of the fastest running generator that modulates the destination (0 for none). A
// null array reads as all zero; the modulation step points them at its buffers.
struct FxModulationInput
{
    static constexpr int numDestinations = 753;

    const float* linear = nullptr;
    const float* semitones = nullptr;
    const float* fastestCycleSeconds = nullptr;

    float linearAt (int d) const noexcept { return read (linear, d); }
    float semitonesAt (int d) const noexcept { return read (semitones, d); }
    float cycleAt (int d) const noexcept { return read (fastestCycleSeconds, d); }

private:
    static float read (const float* a, int d) noexcept
    {
        return a != nullptr && (unsigned) d < (unsigned) numDestinations ? a[d] : 0.0f;
    }
};

} // namespace palix
