#pragma once

#include "engine/fx/units/HeapUnit.h"
#include "engine/handover/HandOver.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace palix
{
class ResonatorFeed;
}

namespace palix::fx
{
class Delay;
class Reverb;
class Chorus;
class Flanger;
class FilterUnit;
class IrEngine;
class Stutter;
struct StutterDisplay;
class Resonator;
class ResonatorDisplayFeed;
class PitchShifter;

// One bit per heap unit of a slot.
enum HeapUnitBit : uint32_t
{
    unitDelay = 1u << 0,
    unitReverb = 1u << 1,    // the four REVERB rooms
    unitIrEngine = 1u << 2,  // REVERB "IR" character engine
    unitPitch = 1u << 3,
    unitChorus = 1u << 4,
    unitFlanger = 1u << 5,
    unitFilter = 1u << 6,
    unitStutter = 1u << 7,
    unitResonator = 1u << 8,
};

inline constexpr int numHeapUnitKinds = 9;

// Heap units an FX type needs (REVERB wants its rooms and the IR engine; a stored
// CONVOLUTION, which plays as REVERB in its IR algorithm, the IR engine).
uint32_t unitsForType (int32_t type) noexcept;

// Heap units an internal kind runs on.
uint32_t unitsForKind (int32_t kind) noexcept;

// The reset-request bit of the state a kind runs on (0 for kinds without one).
uint32_t resetBitOfKind (int32_t kind) noexcept;

// All 28 reset-request bits: every unit state of a slot.
inline constexpr uint32_t allResetBits = (1u << 28) - 1u;

// What the unit set-up pass hands over for one slot.
struct UnitSetUpContext
{
    uint32_t wanted = 0;   // in: units the slot's position needs (plus the units in use)
    uint32_t request = 0;  // out: units the audio thread should retire
    bool rackPrepared = false;
    double sampleRate = 44100.0;
    uint32_t blocked = 0;  // in: the slot's retire request from before this pass
    int slotIndex = 0;     // in: the slot's index in the rack (a STUTTER's seed is it + 1)
    StutterDisplay* stutterDisplay = nullptr; // in: the display a new STUTTER unit writes
    // The slot's resonator model feed and display, which a new RESONATOR unit is linked to.
    const ResonatorFeed* resonatorFeed = nullptr;
    ResonatorDisplayFeed* resonatorDisplay = nullptr;
};

// The heap units of one slot: a published pointer per unit, the retire request
// and a parking lot for units the audio thread let go of.
//
// Memory is allocated and freed only on the message thread; the audio thread only
// swaps pointers. A unit the audio thread retires is parked and freed by the
// message thread at its next set-up pass (or prepare, or release).
class SlotUnits
{
public:
    SlotUnits() = default;
    ~SlotUnits() { releaseUnits(); }
    SlotUnits (const SlotUnits&) = delete;
    SlotUnits& operator= (const SlotUnits&) = delete;

    // Audio thread (or any thread while the audio thread does not run the slot).
    HeapUnit* get (uint32_t bit) const noexcept { return units[static_cast<size_t> (indexOf (bit))].load (std::memory_order_acquire); }
    Delay* delay() const noexcept;
    Reverb* reverb() const noexcept;
    Chorus* chorus() const noexcept;
    Flanger* flanger() const noexcept;
    FilterUnit* filter() const noexcept;
    IrEngine* irEngine() const noexcept;
    Stutter* stutter() const noexcept;
    Resonator* resonator() const noexcept;
    PitchShifter* pitch() const noexcept;

    // True when every unit the kind needs exists (a kind that needs none: true).
    bool hasUnitsFor (int32_t kind) const noexcept;

    // Audio thread, once a block: retires the requested units that `keep` does not
    // name (they are parked for the message thread) and clears their request bits.
    // Returns the bits retired.
    uint32_t retireUnwanted (uint32_t keep) noexcept;

    // The per-unit step of retireUnwanted.
    uint32_t retireUnits (uint32_t requested, uint32_t keep) noexcept;

    // Message thread, under the rack lock: frees parked units, makes wanted units
    // that are missing (when the rack is prepared and the unit is not blocked) and
    // asks for the retirement of unwanted ones in ctx.request.
    void ensureUnits (UnitSetUpContext& ctx);

    // Message thread (audio not running the slot): prepares every existing unit for
    // a sample rate and frees the parked ones. A unit that cannot have its memory for the
    // rate is freed; returns the bits of those.
    uint32_t prepare (double sampleRate);

    // Frees every unit and every parked unit.
    void releaseUnits();

    // Written by the audio thread at each hand-over (types | running kind units).
    std::atomic<uint32_t> unitsInUse { 0 };
    // Written by the message thread after each pass, reduced by the audio thread.
    std::atomic<uint32_t> retireRequest { 0 };

private:
    static int indexOf (uint32_t bit) noexcept;

    std::array<std::atomic<HeapUnit*>, numHeapUnitKinds> units {};
    handover::LateRelease<HeapUnit, 32> parked;
};

// Units a slot keeps while retiring: those of its type, running and wanted kinds.
inline uint32_t unitsToKeep (int32_t type, int32_t runningKind, int32_t wantedKind) noexcept
{
    return unitsForType (type) | unitsForKind (runningKind) | unitsForKind (wantedKind);
}
} // namespace palix::fx
