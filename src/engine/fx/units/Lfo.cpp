/*
 * Passes an LFO's phase and correction to lockPhase, limiting the drift correction to a quarter of
 * the LFO's rate.
 */
#include "engine/fx/units/Lfo.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
bool lockLfoPhase (Lfo& lfo, PhaseLock& lock, int32_t runningKind, int32_t ownKind,
                   const TempoClock& clock, int32_t position) noexcept
{
    return lockPhase (lfo.phase, lfo.correction, 0.25 * (double) lfo.rate, lock, runningKind, ownKind, clock, position);
}
} // namespace palix::fx
