/*
 * Replaces the program's global operator new and delete with versions that count on their way to
 * malloc and free. AudioSideScope raises a per-thread flag, and only while it is up do that
 * thread's counts grow; the atomic total grows on every non-null release, flag or not. A scope
 * never clears the counts, so they carry over from one scope to the next.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace fxtest
{
namespace
{
    thread_local bool counting = false;
    thread_local AllocationCounts counts;
    std::atomic<long> frees { 0 };

    void* allocate (std::size_t size)
    {
        if (counting)
            ++counts.allocations;
        // malloc may return null for 0 bytes, which would be taken for failure here, so one byte
        // is requested instead.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void release (void* p) noexcept
    {
        if (p == nullptr)
            return;
        if (counting)
            ++counts.frees;
        frees.fetch_add (1, std::memory_order_relaxed);
        std::free (p);
    }
} // namespace

AllocationCounts& countsOfThisThread() noexcept { return counts; }
long totalFrees() noexcept { return frees.load(); }

AudioSideScope::AudioSideScope() noexcept { counting = true; }
// The flag is not a depth count: ending an inner scope also stops counting for the outer one.
AudioSideScope::~AudioSideScope() { counting = false; }
} // namespace fxtest

void* operator new (std::size_t size) { return fxtest::allocate (size); }
void* operator new[] (std::size_t size) { return fxtest::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return fxtest::allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return fxtest::allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { fxtest::release (p); }
void operator delete[] (void* p) noexcept { fxtest::release (p); }
void operator delete (void* p, std::size_t) noexcept { fxtest::release (p); }
void operator delete[] (void* p, std::size_t) noexcept { fxtest::release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { fxtest::release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { fxtest::release (p); }
