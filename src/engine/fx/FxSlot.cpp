#include "engine/fx/FxSlot.h"
#include "engine/fx/FilterUnit.h"

namespace palix
{

using namespace fx;

uint32_t FxSlot::unitsOfType (int type) noexcept
{
    switch (type)
    {
        case 1: return heapBit (heapDelay);
        case 2: return heapBit (heapReverbRooms) | heapBit (heapIrEngine);
        case 3: return heapBit (heapChorus);
        case 5: return heapBit (heapFlanger);
        case 10: return heapBit (heapFilter);
        case 20: return heapBit (heapPitch);
        case 23: return heapBit (heapStutter);
        case 25: return heapBit (heapResonator);
        default: return 0;
    }
}

uint32_t FxSlot::unitsOfKind (int kind) noexcept
{
    switch (kind)
    {
        case 1: return heapBit (heapDelay);
        case 3: return heapBit (heapChorus);
        case 5: return heapBit (heapFlanger);
        case 10: return heapBit (heapFilter);
        case 20: return heapBit (heapPitch);
        case 23: return heapBit (heapStutter);
        case 25: return heapBit (heapResonator);
        case 32: case 33: case 34: case 35: return heapBit (heapReverbRooms);
        case 36: case 37: return heapBit (heapIrEngine);
        default: return 0;
    }
}

uint32_t FxSlot::resetBitOfKind (int kind) noexcept
{
    int bit = -1;
    switch (kind)
    {
        case 1: bit = 0; break;
        case 32: case 33: case 34: case 35: bit = 1; break;
        case 3: bit = 2; break;
        case 6: bit = 3; break;
        case 4: bit = 4; break;
        case 5: bit = 5; break;
        case 16: bit = 6; break;
        case 15: bit = 9; break;
        case 7: bit = 10; break;
        case 18: bit = 12; break;
        case 17: bit = 13; break;
        case 8: bit = 14; break;
        case 21: bit = 15; break;
        case 11: bit = 16; break;
        case 10: bit = 17; break;
        case 22: bit = 18; break;
        case 13: bit = 19; break;
        case 20: bit = 20; break;
        case 36: bit = 21; break;
        case 37: bit = 22; break;
        case 38: bit = 23; break;
        case 40: bit = 24; break;
        case 24: bit = 25; break;
        case 23: bit = 26; break;
        case 25: bit = 27; break;
        default: break;
    }
    return bit < 0 ? 0u : (1u << (unsigned) bit);
}

FxSlot::~FxSlot()
{
    releaseUnits();
}

void FxSlot::prepareInline (double) noexcept
{
    needsUpdate = true;
}

void FxSlot::prepareUnits (double sampleRate)
{
    for (auto& u : units)
        if (auto* p = u.load (std::memory_order_acquire))
            p->prepare (sampleRate);
}

bool FxSlot::adoptUnit (fx::HeapUnitIndex index, fx::HeapUnit* made) noexcept
{
    if (made == nullptr || index < 0 || index >= fx::numHeapUnits)
        return false;
    fx::HeapUnit* expected = nullptr;
    return units[(size_t) index].compare_exchange_strong (expected, made, std::memory_order_release,
                                                          std::memory_order_relaxed);
}

void FxSlot::releaseUnits() noexcept
{
    for (auto& u : units)
        delete u.exchange (nullptr, std::memory_order_acq_rel);
}

bool FxSlot::hasUnitsFor (int kind) const noexcept
{
    const auto need = unitsOfKind (kind);
    for (int i = 0; i < fx::numHeapUnits; ++i)
        if ((need & (1u << (unsigned) i)) != 0 && unit ((fx::HeapUnitIndex) i) == nullptr)
            return false;
    return true;
}

void FxSlot::updateUnit() noexcept
{
    switch (type)
    {
        case fx::typeFilter:
            if (auto* f = static_cast<fx::FilterUnit*> (unit (fx::heapFilter)))
                f->update (values.data());
            break;
        default:
            // The other unit types are not wired into the dispatch yet.
            break;
    }
}

void FxSlot::settle() noexcept
{
    if (type == fx::typeNone)
    {
        runningKind = 0;
        fadingOut = false;
        ramp = 0.0f;
        return;
    }
    if (runningKind != wantedKind)
    {
        if (hasUnitsFor (wantedKind))
        {
            runningKind = wantedKind;
            updateUnit();
            resetRequests |= resetBitOfKind (runningKind);
        }
        else
        {
            resetRequests |= resetBitOfKind (runningKind);
            runningKind = 0;
            ramp = 0.0f;
            return;
        }
    }
    ramp = (on && ! layoutFade) ? 1.0f : 0.0f;
}

} // namespace palix
