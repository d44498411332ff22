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
// the message thread's unit set-up reads or writes (atomics), and the model feeds
// (`feeds`), which the processor writes and the units read under their sequence
// counters.

#include "engine/fx/UnitDispatch.h"
#include "engine/fx/models/DynCurve.h"
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/GaterPattern.h"
#include "engine/fx/models/ResonatorModel.h"
#include "engine/fx/units/ResonatorDisplay.h"
#include "engine/handover/HandOver.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace palix
{
namespace fx
{
// The number of lit steps (0..32) of a 32-step LED meter for a linear level: the
// range -60 dB .. -6 dB, rounded to the nearest step (halves to even).
int levelToLedSteps (float level) noexcept;
} // namespace fx

// The unit models that are not host parameters, as the audio side of one slot reads
// them. The processor publishes the model of the position the slot plays (message
// thread, or a host thread restoring a state); the slot's unit reads without waiting
// and keeps its previous copy while a write is under way.
struct FxSlotFeeds
{
    FxSlotFeeds() { eq.publish (EqBands::defaults(), 0); }

    EqBandsFeed eq;
    DynCurveFeed dyn;
    ResonatorFeed resonator;
    fx::GaterStepFeed gater;
};

// The type whose unit plays a stored FX type, with the values that mapping fixes
// rewritten in place (bit i of `rewritten`, when given, set for each value i it wrote):
// CONVOLUTION plays as REVERB in its IR algorithm, RINGMOD as NONE, LIMITER as
// COMPRESSION, SATURATOR as DISTORTION, PITCH with p4 above 0.5 as FREQSHIFT; every
// other type as itself. `values` may be null (only the type is resolved; PITCH then
// stays PITCH).
int resolveFxAlias (int type, float* values, uint16_t* rewritten = nullptr) noexcept;

// resolveFxAlias on a value set that is 0 but for p4: only the played type.
int resolveFxAliasType (int type, float p4) noexcept;

// The MIX a slot takes when its type is set or reset from the FX page.
float defaultFxMix (int type) noexcept;

class FxSlot : public fx::UnitSlot
{
public:
    static constexpr int numValues = 10;

    FxSlot()
    {
        gaterSteps.setFeed (&feeds.gater);
        eqFeed = &feeds.eq;
        dynamics.setFeed (&feeds.dyn);
    }

    FxSlot (const FxSlot&) = delete;
    FxSlot& operator= (const FxSlot&) = delete;

    // Audio thread: brings the slot to its wanted kind at once (no ramp): the kind
    // switches when its units exist (updated, reset before it next runs), else the
    // slot drops to kind 0; the ramp then jumps to 1 when the slot is on.
    void settle() noexcept;

    bool isActive() const noexcept { return type != fxtype::none || fadingOut || cleared; }

    // Message thread: replaces the editor's picture of the slot's impulse response
    // (null: none). The old picture is released outside the picture's lock.
    void setPendingIr (std::shared_ptr<const IrWave> wave) { ir.setWave (std::move (wave)); }
    // The current picture (null when the slot has no readable file); any thread but the audio thread.
    std::shared_ptr<const IrWave> getIrWave() const { return ir.getWave(); }

    bool on = false;
    float mix = 1.0f;
    float previousMix = 1.0f;

    int cachedType = 0;
    bool cachedSync = false;
    float cachedTempo = 0.0f;
    std::array<float, numValues> cachedValues {};
    bool fadingOut = false;
    bool cleared = false;
    bool layoutFade = false;

    // The unit models the processor publishes for the position this slot plays.
    FxSlotFeeds feeds;

    // What the slot's RESONATOR unit shows the FX page (written on the audio thread).
    fx::ResonatorDisplayFeed resonatorDisplay;
};

} // namespace palix
