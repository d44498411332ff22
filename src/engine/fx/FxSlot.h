#pragma once

// One slot record of the FX rack. The unit part (type, values p0..p9, running and
// wanted kinds, reset-request word, needs-update flag, on/off ramp, inline unit
// states, heap units and the tempo phase lock) is the fx::UnitSlot that the unit
// dispatch and the unit lifecycle work on; the slot adds what only the rack's
// hand-over and chain runner keep: the on switch, the mix and its cursor, the
// hand-over caches and the fading-out, cleared and layout-fade flags.
//
// Threads: everything here belongs to the audio thread except the heap units'
// published pointers, units-in-use mask and retire-request word (in `units`), which
// the message thread's unit set-up reads or writes; those are atomics.

#include "engine/fx/UnitDispatch.h"

#include <array>
#include <cstdint>

namespace palix
{

class FxSlot : public fx::UnitSlot
{
public:
    static constexpr int numValues = 10;

    FxSlot() = default;

    FxSlot (const FxSlot&) = delete;
    FxSlot& operator= (const FxSlot&) = delete;

    // Audio thread: brings the slot to its wanted kind at once (no ramp): the kind
    // switches when its units exist (updated, reset before it next runs), else the
    // slot drops to kind 0; the ramp then jumps to 1 when the slot is on.
    void settle() noexcept;

    bool isActive() const noexcept { return type != fxtype::none || fadingOut || cleared; }

    bool on = false;
    float mix = 1.0f;
    float previousMix = 1.0f;

    int layoutSequence = 0;
    bool sync = false;
    int cachedType = 0;
    bool cachedSync = false;
    float cachedTempo = 0.0f;
    std::array<float, numValues> cachedValues {};
    bool fadingOut = false;
    bool cleared = false;
    bool layoutFade = false;
};

} // namespace palix
