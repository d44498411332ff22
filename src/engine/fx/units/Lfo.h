#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace palix::fx
{
// The LFO of CHORUS, FLANGER and PHASER: a phase in cycles advanced per sample by
// its rate plus a small correction that keeps it locked to the song position.
struct Lfo
{
    float phase = 0.0f;      // 0..1 cycles
    float rate = 0.0f;       // cycles per sample
    float correction = 0.0f; // extra cycles per sample from the tempo lock

    // Back to phase 0 without a correction (prepare, PHASER reset).
    void restart() noexcept
    {
        phase = 0.0f;
        correction = 0.0f;
    }

    void step() noexcept
    {
        phase += rate + correction;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
};

// sin (2 pi phase) of a phase in cycles: the sweep of CHORUS and FLANGER.
inline float lfoSine (float phase) noexcept
{
    return (float) std::sin (6.283185307179586 * (double) phase);
}

// Phase one quarter of a cycle (or `offset` cycles) ahead, wrapped into 0..1.
inline float lfoPhaseAhead (float phase, float offset) noexcept
{
    const float p = phase + offset;
    return p >= 1.0f ? p - 1.0f : p;
}

// The transport as the rack sees it for the current block.
struct TempoClock
{
    double songPosition = 0.0;   // beats at the start of the block
    double beatsPerSample = 0.0; // 0 without a running transport
    int32_t blockLength = 0;     // samples of the block
};

// A slot's part of the tempo lock: the cycle length the rack sets each block, the
// fresh flag (set each block, cleared by the first lock) and the kind locked last.
struct PhaseLock
{
    double cycleBeats = 0.0;
    bool fresh = false;
    int32_t lastLockedKind = 0;
};

// The tempo lock of one phase (cycles, 0..1) and its per-sample correction, once a
// block: when the slot runs `ownKind` and its lock is fresh, the phase is pulled to the
// song position's place in the slot's cycle. A first lock or an error above 0.05
// cycles jumps; smaller drift becomes a correction over the rest of the block, limited
// to +-`limit` per sample. Returns true when the phase jumped.
template <typename Real>
bool lockPhase (Real& phase, Real& correction, double limit, PhaseLock& lock, int32_t runningKind,
                int32_t ownKind, const TempoClock& clock, int32_t position) noexcept
{
    if (runningKind != ownKind)
    {
        correction = Real (0);
        return false;
    }
    if (! lock.fresh)
        return false;
    lock.fresh = false;

    const double cycle = lock.cycleBeats;
    if (! (cycle > 0.0))
    {
        correction = Real (0);
        lock.lastLockedKind = 0;
        return false;
    }

    const double at = ((double) (position - 1) * clock.beatsPerSample + clock.songPosition) / cycle;
    double target = at - std::floor (at);
    if (! (target < 1.0) || ! std::isfinite (target))
        target = 0.0;

    const double err = target - (double) phase;
    const double k = std::round (err); // halves away from zero
    const double off = err - k;
    bool jumped = false;
    if (lock.lastLockedKind != runningKind || std::abs (off) > 0.05)
    {
        phase = (Real) target;
        correction = Real (0);
        jumped = true;
    }
    else
    {
        const double perSample = off / (double) std::max (clock.blockLength - position, 1);
        correction = (Real) std::clamp (perSample, -limit, limit);
    }
    lock.lastLockedKind = runningKind;
    return jumped;
}

// Locks an LFO to the song position once a block. `runningKind` is the slot's kind,
// `ownKind` the unit's; `position` the piece's first sample within the block. A jump
// of more than 0.05 cycles re-aligns the phase at once; smaller drift is removed
// over the rest of the block by a per-sample correction of at most a quarter rate.
// Returns true when the phase jumped.
bool lockLfoPhase (Lfo& lfo, PhaseLock& lock, int32_t runningKind, int32_t ownKind,
                   const TempoClock& clock, int32_t position) noexcept;
} // namespace palix::fx
