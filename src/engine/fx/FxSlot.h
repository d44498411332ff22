#pragma once

// One slot record of the FX rack: the type it plays with its on switch, mix and ten
// values p0..p9, the kind state machine that switches units without clicks (running
// kind against wanted kind, the on/off ramp, fading-out, cleared and layout-fade
// flags), the caches of the parameter hand-over, the reset-request word, and the
// pointers to its heap units.
//
// Threads: everything here belongs to the audio thread except the heap unit pointers,
// the units-in-use mask and the retire-request word, which the message thread's unit
// set-up reads or writes; those are atomics.

#include "engine/fx/units/HeapUnit.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace palix
{

namespace fx
{
// FX types the rack dispatch refers to by name.
enum FxType
{
    typeNone = 0,
    typeDelay = 1,
    typeReverb = 2,
    typeChorus = 3,
    typePhaser = 4,
    typeFlanger = 5,
    typeDistortion = 6,
    typeDegrade = 8,
    typeFilter = 10,
    typeGater = 16,
    numFxTypes = 26
};
} // namespace fx

class FxSlot
{
public:
    static constexpr int numValues = 10;

    FxSlot() = default;
    ~FxSlot();

    FxSlot (const FxSlot&) = delete;
    FxSlot& operator= (const FxSlot&) = delete;

    // Message thread: prepares the inline states for a sample rate (the unit states
    // themselves come with their units) and asks for a fresh unit update.
    void prepareInline (double sampleRate) noexcept;

    // Message thread, under the rack lock: prepares every existing heap unit for a new
    // rate (units are prepared in place, never re-made).
    void prepareUnits (double sampleRate);

    // Message thread, under the rack lock: publishes a made and prepared unit into an
    // empty unit pointer. Returns false (and keeps ownership with the caller) when the
    // slot already holds a unit of that kind. The unit must be of the index's type
    // (a FilterUnit at heapFilter, and so on).
    bool adoptUnit (fx::HeapUnitIndex index, fx::HeapUnit* unit) noexcept;

    // Frees every unit (rack destruction).
    void releaseUnits() noexcept;

    // Audio thread: the unit in use for an index (null when absent).
    fx::HeapUnit* unit (fx::HeapUnitIndex index) const noexcept
    {
        return units[(size_t) index].load (std::memory_order_acquire);
    }

    // True when every heap unit the kind needs exists (true for kinds that need none).
    bool hasUnitsFor (int kind) const noexcept;

    // Audio thread: turns the slot's values into the settings of its unit.
    void updateUnit() noexcept;

    // Audio thread: brings the slot to its wanted kind at once (no ramp).
    void settle() noexcept;

    bool isActive() const noexcept { return type != fx::typeNone || fadingOut || cleared; }

    // Heap units an FX type needs, heap units an internal kind runs on, and the bit of
    // the reset-request word that belongs to the state a kind runs on (0 for kinds
    // without state); all bits of HeapUnitIndex.
    static uint32_t unitsOfType (int type) noexcept;
    static uint32_t unitsOfKind (int kind) noexcept;
    static uint32_t resetBitOfKind (int kind) noexcept;
    static constexpr uint32_t allResetBits = 0x0FFFFFFFu; // bits 0..27: every unit state

    // What the rack's hand-over and chain runner keep per slot (audio thread).
    int type = 0;
    bool on = false;
    float mix = 1.0f;
    float previousMix = 1.0f;
    std::array<float, 2> smoothing { 0.01f, 0.0f };
    std::array<float, numValues> values {};

    int layoutSequence = 0;
    bool sync = false;
    int cachedType = 0;
    bool cachedSync = false;
    float cachedTempo = 0.0f;
    std::array<float, numValues> cachedValues {};
    bool needsUpdate = true;
    uint32_t resetRequests = 0;
    int runningKind = 0;
    int wantedKind = 0;
    float ramp = 0.0f;
    bool fadingOut = false;
    bool cleared = false;
    bool layoutFade = false;

    // Shared with the message thread's unit set-up.
    std::atomic<uint32_t> unitsInUse { 0 };
    std::atomic<uint32_t> retireRequest { 0 };

private:
    std::array<std::atomic<fx::HeapUnit*>, fx::numHeapUnits> units {};
};

} // namespace palix
