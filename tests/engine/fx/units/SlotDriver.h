#pragma once

// Drives one slot of a real FxRack the way the processor does. Slot 0 plays at
// position 0 and is the only active slot, so with the rack's default stack bounds it
// runs in "FX03"; the signal enters on bus A and the default routing grid carries it
// through the section filters (off) and the three stacks to the output, so the
// rack's output is exactly what the slot made of its input.

#include "engine/fx/FxRack.h"

#include <array>
#include <memory>

namespace fxtest
{
struct TestSlot
{
    explicit TestSlot (double sampleRate = 48000.0, int maximumBlock = 8192)
        : rack (std::make_unique<palix::FxRack>()), unit (rack->getSlot (0)),
          buses (8, maximumBlock), stereo (2, maximumBlock), mono (1, maximumBlock)
    {
        rack->prepare (sampleRate, maximumBlock);
        buses.clear();
    }

    std::unique_ptr<palix::FxRack> rack;
    palix::FxSlot& unit; // the rack's slot 0

    bool on = true;
    float mix = 1.0f;
    bool sync = false;

    // Sets the mix without a ramp from the previous one.
    void setMix (float m)
    {
        mix = m;
        unit.previousMix = m;
    }

    // The processor's hand-over of position 0 (audio thread).
    void handOver (int type, const std::array<float, 10>& values)
    {
        handedType = type;
        handedValues = values;
        rack->setSlotParams (0, type, on && type != palix::fxtype::none, mix, values.data(), sync, false);
    }

    // Brings the slot to its wanted kind at once, as the rack does after a prepare.
    void settle() { unit.settle(); }

    // One block: the last type and values are handed over again with the current on
    // switch and mix (the processor hands over every block), then the rack runs.
    // `right` may be null: the rack then renders a mono output and bus A's right
    // channel is silent. n must not exceed the maximum block.
    void process (float* left, float* right, int n)
    {
        handOver (handedType, handedValues);
        buses.copyFrom (0, 0, left, n);
        if (right != nullptr)
            buses.copyFrom (1, 0, right, n);
        else
            buses.clear (1, 0, n);
        auto& out = right != nullptr ? stereo : mono;
        rack->process (buses, out, n);
        juce::FloatVectorOperations::copy (left, out.getReadPointer (0), n);
        if (right != nullptr)
            juce::FloatVectorOperations::copy (right, out.getReadPointer (1), n);
    }

    // The message thread's unit set-up pass for the slot's handed-over type.
    void setUpUnits()
    {
        std::array<uint32_t, palix::FxRack::numSlots> wanted {};
        wanted[0] = palix::fx::unitsForType (handedType);
        rack->prepareSlotUnits (wanted);
    }

    // The audio thread's retirement at the start of a block.
    void retireAtBlockStart() { rack->retireUnwantedUnits(); }

    const palix::fx::RackContext& context() const { return rack->getUnitContext(); }

private:
    int handedType = palix::fxtype::none;
    std::array<float, 10> handedValues {};
    juce::AudioBuffer<float> buses, stereo, mono;
};

inline std::array<float, 10> values (std::initializer_list<std::pair<int, float>> set)
{
    std::array<float, 10> v {};
    for (auto [i, x] : set)
        v[(size_t) i] = x;
    return v;
}
} // namespace fxtest
