/*
 * Decides which heap units an FX type or internal kind runs on, and creates, publishes, retires
 * and frees those units for one slot. The message thread builds and prepares a unit in
 * ensureUnits, then publishes its pointer with a release store that the audio thread's acquire
 * loads pair with. An unwanted unit goes the other way: ensureUnits reports its bit in
 * ctx.request, retireUnwanted swaps the pointer out and parks it, and a later message-thread call
 * frees it. The unit's bit number is also its array index throughout, so the enum,
 * numHeapUnitKinds and the switch in makeUnitOrThrow must change together.
 */
#include "engine/fx/UnitLifecycle.h"

#include "engine/fx/FilterUnit.h"
#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Delay.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/IrEngine.h"
#include "engine/fx/units/Resonator.h"
#include "engine/fx/units/PitchShifter.h"
#include "engine/fx/units/Reverb.h"
#include "engine/fx/units/Stutter.h"

#include <memory>
#include <new>

namespace palix::fx
{
uint32_t unitsForType (int32_t type) noexcept
{
    // Kinds 1..25 are the types themselves; REVERB's own kinds are its modes.
    if (type == fxtype::reverb)
        return unitReverb | unitIrEngine;
    if (type == fxtype::convolution)
        return unitIrEngine;
    // The upper bound keeps a type number past the last type from being taken for a mode kind; 32
    // passed on to unitsForKind would ask for the reverb rooms.
    return type >= 1 && type <= fxtype::resonator ? unitsForKind (type) : 0u;
}

uint32_t unitsForKind (int32_t kind) noexcept
{
    switch (kind)
    {
        case 1: return unitDelay;
        case 3: return unitChorus;
        case 5: return unitFlanger;
        case 10: return unitFilter;
        case 20: return unitPitch;
        case 23: return unitStutter;
        case 25: return unitResonator;
        // The four rooms share one unit, so switching between them needs no new allocation.
        case 32: case 33: case 34: case 35: return unitReverb;
        case 36: case 37: return unitIrEngine;
        default: return 0;
    }
}

// These bits are numbered apart from HeapUnitBit and must not be mixed with it: kind 3 gives reset
// bit 2 here, while its heap unit is unitChorus, bit 4. Inline units have reset bits too. A new
// bit must stay below 28 to be covered by allResetBits.
uint32_t resetBitOfKind (int32_t kind) noexcept
{
    auto bit = [] (int b) { return 1u << b; };
    switch (kind)
    {
        case 1: return bit (0);
        case 32: case 33: case 34: case 35: return bit (1);
        case 3: return bit (2);
        case 6: return bit (3);
        case 4: return bit (4);
        case 5: return bit (5);
        case 16: return bit (6);
        case 15: return bit (9);
        case 7: return bit (10);
        case 18: return bit (12);
        case 17: return bit (13);
        case 8: return bit (14);
        case 21: return bit (15);
        case 11: return bit (16);
        case 10: return bit (17);
        case 22: return bit (18);
        case 13: return bit (19);
        case 20: return bit (20);
        // Kinds 36 and 37 need the same heap unit but have separate reset bits, so a request for
        // one leaves the other's pending.
        case 36: return bit (21);
        case 37: return bit (22);
        case 38: return bit (23);
        case 40: return bit (24);
        case 24: return bit (25);
        case 23: return bit (26);
        case 25: return bit (27);
        default: return 0;
    }
}

//==============================================================================
namespace
{
    // Prepares a unit; false when it could not have its memory, whether it reported that or
    // the allocation threw.
    bool prepareUnit (HeapUnit& unit, double sampleRate) noexcept
    {
        // Only a failed allocation is turned into false; any other exception would leave this
        // noexcept function and end the program.
        try
        {
            unit.prepare (sampleRate);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        return unit.isReady();
    }

    // Makes and prepares one unit; null when the unit type is not available or the
    // memory cannot be had (the slot then keeps passing its audio dry).
    HeapUnit* makeUnitOrThrow (uint32_t bit, const UnitSetUpContext& ctx)
    {
        const double sr = ctx.sampleRate;
        // Owns the unit until it is ready, so a failed or throwing prepare frees it on the way
        // out.
        std::unique_ptr<HeapUnit> unit;
        switch (bit)
        {
            case unitDelay: unit.reset (new (std::nothrow) Delay()); break;
            case unitReverb: unit.reset (new (std::nothrow) Reverb()); break;
            case unitChorus: unit.reset (new (std::nothrow) Chorus()); break;
            case unitFlanger: unit.reset (new (std::nothrow) Flanger()); break;
            case unitFilter: unit.reset (new (std::nothrow) FilterUnit()); break;
            case unitIrEngine: unit.reset (new (std::nothrow) IrEngine()); break;
            case unitStutter:
            {
                auto* stutter = new (std::nothrow) Stutter();
                // The nothrow new can give null, so the link is made only on a real object. Slot 0
                // passes 1, slot 1 passes 2.
                if (stutter != nullptr)
                    stutter->link (ctx.stutterDisplay, (uint32_t) ctx.slotIndex + 1u);
                unit.reset (stutter);
                break;
            }
            case unitResonator:
                if (auto* r = makeResonator())
                {
                    r->link (ctx.resonatorFeed, ctx.resonatorDisplay);
                    unit.reset (r);
                }
                break;
            case unitPitch: unit.reset (new (std::nothrow) PitchShifter()); break;
            default: return nullptr;
        }
        if (unit == nullptr)
            return nullptr;
        // Linking comes before this and publishing after it, so the audio thread cannot see a unit
        // that is half set up.
        if (! prepareUnit (*unit, sr))
            return nullptr;
        return unit.release();
    }

    HeapUnit* makeUnit (uint32_t bit, const UnitSetUpContext& ctx) noexcept
    {
        // a unit's constructor may allocate too
        try
        {
            return makeUnitOrThrow (bit, ctx);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    }
} // namespace

// Shifts until the bit reaches position 0: unitPitch is 8, and 8 >> 3 is 1, so the index is 3. The
// loop stops at the last index, which keeps the result inside the array even for 0 or an unknown
// bit.
int SlotUnits::indexOf (uint32_t bit) noexcept
{
    int i = 0;
    while (i < numHeapUnitKinds - 1 && (bit >> i) != 1u)
        ++i;
    return i;
}

// The downcasts in these accessors hold because ensureUnits stores under each bit only what
// makeUnitOrThrow builds for it. Each returns null while its unit does not exist, so callers must
// check.
Delay* SlotUnits::delay() const noexcept { return static_cast<Delay*> (get (unitDelay)); }
Reverb* SlotUnits::reverb() const noexcept { return static_cast<Reverb*> (get (unitReverb)); }
Chorus* SlotUnits::chorus() const noexcept { return static_cast<Chorus*> (get (unitChorus)); }
Flanger* SlotUnits::flanger() const noexcept { return static_cast<Flanger*> (get (unitFlanger)); }
FilterUnit* SlotUnits::filter() const noexcept { return static_cast<FilterUnit*> (get (unitFilter)); }
IrEngine* SlotUnits::irEngine() const noexcept { return static_cast<IrEngine*> (get (unitIrEngine)); }
Stutter* SlotUnits::stutter() const noexcept { return static_cast<Stutter*> (get (unitStutter)); }
Resonator* SlotUnits::resonator() const noexcept { return static_cast<Resonator*> (get (unitResonator)); }
PitchShifter* SlotUnits::pitch() const noexcept { return static_cast<PitchShifter*> (get (unitPitch)); }

bool SlotUnits::hasUnitsFor (int32_t kind) const noexcept
{
    const auto needed = unitsForKind (kind);
    for (int i = 0; i < numHeapUnitKinds; ++i)
        if ((needed & (1u << i)) != 0 && units[(size_t) i].load (std::memory_order_acquire) == nullptr)
            return false;
    return true;
}

// With requested 18 (reverb and chorus) and keep 2 (reverb), only chorus is taken out and 16 is
// returned.
uint32_t SlotUnits::retireUnits (uint32_t requested, uint32_t keep) noexcept
{
    uint32_t retired = 0;
    for (int i = 0; i < numHeapUnitKinds; ++i)
    {
        const auto bit = 1u << i;
        if ((requested & bit) == 0 || (keep & bit) != 0)
            continue;
        // The pointer is taken out before parking, so the message thread can free a parked unit
        // knowing the slot no longer offers it.
        auto* old = units[(size_t) i].exchange (nullptr, std::memory_order_acq_rel);
        if (old != nullptr)
        {
            if (! parked.park (old))
            {
                // parking lot full: keep the unit in place, retire it at a later block
                units[(size_t) i].store (old, std::memory_order_release);
                continue;
            }
        }
        // An already empty place counts as retired too; otherwise its request bit would stay set
        // and keep blocking a new unit.
        retired |= bit;
    }
    return retired;
}

uint32_t SlotUnits::retireUnwanted (uint32_t keep) noexcept
{
    const auto requested = retireRequest.load (std::memory_order_acquire);
    if (requested == 0)
        return 0;
    const auto retired = retireUnits (requested, keep);
    // Clears just the retired bits atomically, so bits the message thread sets in the meantime
    // survive. Kept units and those that found no parking space stay requested for a later block.
    if (retired != 0)
        retireRequest.fetch_and (~retired, std::memory_order_acq_rel);
    return retired;
}

void SlotUnits::ensureUnits (UnitSetUpContext& ctx)
{
    // Freed first, which also makes room in the parking lot for the next retirements.
    parked.releaseParked();

    for (int i = 0; i < numHeapUnitKinds; ++i)
    {
        const auto bit = 1u << i;
        auto& u = units[(size_t) i];
        const bool exists = u.load (std::memory_order_acquire) != nullptr;
        if ((ctx.wanted & bit) != 0)
        {
            // A blocked bit may still be in the middle of a retirement, where the pointer is
            // briefly null and may be put back; a unit made then could be overwritten and leaked.
            // If making fails the place stays null, and the next pass that wants the unit tries
            // again.
            if (! exists && ctx.rackPrepared && (ctx.blocked & bit) == 0)
                if (auto* made = makeUnit (bit, ctx))
                    u.store (made, std::memory_order_release);
        }
        else if (exists)
        {
            // The audio thread may be running this unit, so it is only reported here, not removed.
            // Bits are added to ctx.request without clearing it first.
            ctx.request |= bit;
        }
    }
}

// One unit's failure does not stop the others from being prepared.
uint32_t SlotUnits::prepare (double sampleRate)
{
    uint32_t dropped = 0;
    for (int i = 0; i < numHeapUnitKinds; ++i)
    {
        auto& u = units[(size_t) i];
        if (auto* unit = u.load (std::memory_order_acquire); unit != nullptr && ! prepareUnit (*unit, sampleRate))
        {
            // the audio thread does not run the slot now: the unit goes at once, and the
            // slot passes its input until a later set-up pass can make it again
            delete u.exchange (nullptr, std::memory_order_acq_rel);
            dropped |= 1u << i;
        }
    }
    parked.releaseParked();
    return dropped;
}

void SlotUnits::releaseUnits()
{
    // Leaves null pointers behind, so a second call, such as the destructor's, does no harm. Units
    // are deleted directly, so the audio thread must not be running the slot.
    for (auto& u : units)
        delete u.exchange (nullptr, std::memory_order_acq_rel);
    parked.releaseParked();
}
} // namespace palix::fx
