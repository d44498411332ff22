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

// sin (2 pi phase) of a phase in cycles (0..1): the sweep of CHORUS and FLANGER.
// The sweep scales a delay of up to a few hundred samples, so it has to be as exact as
// the library sine; it is evaluated in double (folded into a quarter cycle, where every
// step of the fold is exact, then a Taylor series whose next term is below 3e-16) and
// rounded to float, which gives the library's float result all but never a last bit
// apart, without a call and a general range reduction twice a sample.
inline float lfoSine (float phase) noexcept
{
    double t = (double) phase;
    t = t > 0.5 ? t - 1.0 : t;          // -0.5..0.5
    t = t > 0.25 ? 0.5 - t : t;         // sin (pi - x) = sin x
    t = t < -0.25 ? -0.5 - t : t;       // -0.25..0.25
    const double t2 = t * t;
    double s = -0.012031585942120619;
    s = s * t2 + 0.10422916220813978;
    s = s * t2 - 0.7181223017785001;
    s = s * t2 + 3.8199525848482803;
    s = s * t2 - 15.094642576822984;
    s = s * t2 + 42.058693944897634;
    s = s * t2 - 76.70585975306136;
    s = s * t2 + 81.60524927607504;
    s = s * t2 - 41.341702240399755;
    s = s * t2 + 6.283185307179586;
    return (float) (s * t);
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
