#pragma once

// The common base of the FX units that own large buffers and therefore live on the
// heap rather than inside the slot record (DELAY, the REVERB rooms, the IR character
// engine, PITCH, CHORUS, FLANGER, FILTER, STUTTER, RESONATOR). A unit is made and
// prepared on the message thread, published into its slot with a release store,
// used by the audio thread, parked by the audio thread when no longer needed and
// freed on the message thread. The base only carries what that lifecycle needs;
// the run and update of each unit are reached through its concrete type.

#include <cstdint>

namespace palix::fx
{

// Bit numbers of the heap units in a slot's unit masks; also the index of each unit's
// pointer pair in the slot.
enum HeapUnitIndex
{
    heapDelay = 0,
    heapReverbRooms,
    heapIrEngine,
    heapPitch,
    heapChorus,
    heapFlanger,
    heapFilter,
    heapStutter,
    heapResonator,
    numHeapUnits
};

constexpr uint32_t heapBit (HeapUnitIndex i) noexcept { return 1u << (unsigned) i; }

class HeapUnit
{
public:
    virtual ~HeapUnit() = default;

    // Message thread: prepares the unit for a sample rate (also again in place after a
    // rate change; a unit is never re-made for a new rate).
    virtual void prepare (double sampleRate) = 0;
};

} // namespace palix::fx
