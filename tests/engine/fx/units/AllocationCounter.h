#pragma once

#include <atomic>

// Counts heap allocations and frees made by the current thread while an
// AudioSideScope is alive (the global operator new and delete of this test program
// are replaced in AllocationCounter.cpp).
namespace fxtest
{
struct AllocationCounts
{
    long allocations = 0;
    long frees = 0;
};

AllocationCounts& countsOfThisThread() noexcept;

class AudioSideScope
{
public:
    AudioSideScope() noexcept;
    ~AudioSideScope();
};

// Frees made anywhere (all threads) since start: lets a test see when units die.
long totalFrees() noexcept;
} // namespace fxtest
