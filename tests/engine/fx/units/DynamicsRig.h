#pragma once

// A rack slot playing one of the dynamics units, fed in host-sized blocks.

#include "DynamicsSignals.h"
#include "SlotDriver.h"

#include <vector>

namespace fxtest
{
struct DynamicsRig
{
    explicit DynamicsRig (double sampleRate = 48000.0) : slot (sampleRate) {}

    // The slot plays `type` with `v` at once (as after a prepare).
    void play (int type, const std::array<float, 10>& v)
    {
        slot.handOver (type, v);
        slot.setUpUnits();
        slot.handOver (type, v);
        slot.settle();
    }

    // Runs a stereo signal (the right channel a copy of the left when `right` is null
    // and `mono` is false) through the slot in blocks, in place.
    void run (std::vector<float>& left, std::vector<float>* right = nullptr, int block = 512)
    {
        std::vector<float> copy;
        if (right == nullptr)
        {
            copy = left;
            right = &copy;
        }
        for (size_t o = 0; o < left.size(); o += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, left.size() - o);
            slot.process (left.data() + o, right->data() + o, n);
        }
    }

    TestSlot slot;
};
} // namespace fxtest
