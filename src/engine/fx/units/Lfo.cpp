#include "engine/fx/units/Lfo.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
void lockLfoPhase (Lfo& lfo, PhaseLock& lock, int32_t runningKind, int32_t ownKind,
                   const TempoClock& clock, int32_t position) noexcept
{
    if (runningKind != ownKind)
    {
        lfo.correction = 0.0f;
        return;
    }
    if (! lock.fresh)
        return;
    lock.fresh = false;

    const double cycle = lock.cycleBeats;
    if (! (cycle > 0.0))
    {
        lfo.correction = 0.0f;
        lock.lastLockedKind = 0;
        return;
    }

    const double at = ((double) (position - 1) * clock.beatsPerSample + clock.songPosition) / cycle;
    double target = at - std::floor (at);
    if (! (target < 1.0) || ! std::isfinite (target))
        target = 0.0;

    const double err = target - (double) lfo.phase;
    const double k = std::round (err); // halves away from zero
    const double off = err - k;
    if (lock.lastLockedKind != runningKind || std::abs (off) > 0.05)
    {
        lfo.phase = (float) target;
        lfo.correction = 0.0f;
    }
    else
    {
        const double perSample = off / (double) std::max (clock.blockLength - position, 1);
        const double limit = 0.25 * (double) lfo.rate;
        lfo.correction = (float) std::clamp (perSample, -limit, limit);
    }
    lock.lastLockedKind = runningKind;
}
} // namespace palix::fx
