/*
 * Replaces the C allocation functions with ones that forward to glibc's own and keep counters for
 * each thread, which HeapMeter reads. A request goes through asked before the call and took after
 * it, and gave takes a block off before it is freed. held is kept up whether or not a meter is
 * open; the other figures follow allocations only while one is. Without glibc or under a sanitizer
 * the replacements are left out.
 */
#include "HeapMeter.h"
#include "support/AllocCounter.h"
#include "support/Sanitizers.h"

#include <cstdint>
#include <cstdlib>

#if VARN_SANITIZED_BUILD || ! defined(__GLIBC__)
 #define VARN_HEAP_METER_OFF 1
#endif

namespace
{
// Signed, as a thread that frees blocks another one allocated can go below zero.
thread_local long long held = 0;
thread_local long long peak = 0;
thread_local std::size_t largest = 0;
thread_local bool metering = false;
} // namespace

#if ! defined(VARN_HEAP_METER_OFF)
#include <malloc.h>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
void asked (std::size_t n) noexcept
{
    if (metering && n > largest)
        largest = n;
}

void* took (void* p) noexcept
{
    if (p != nullptr)
    {
        held += (long long) malloc_usable_size (p);
        if (metering && held > peak)
            peak = held;
    }
    return p;
}

void gave (void* p) noexcept
{
    if (p != nullptr)
        held -= (long long) malloc_usable_size (p);
}
} // namespace

extern "C"
{
// They stand in for the test support's own, which count the calls for AllocationScope.
void* malloc (std::size_t n)
{
    varn::test::countMallocCall();
    asked (n);
    return took (__libc_malloc (n));
}

void* calloc (std::size_t count, std::size_t size)
{
    varn::test::countMallocCall();
    // A product that would overflow is recorded as SIZE_MAX; testing size first avoids a division
    // by zero.
    asked (size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size);
    return took (__libc_calloc (count, size));
}

void* realloc (void* p, std::size_t n)
{
    if (n > 0)
        varn::test::countMallocCall();
    asked (n);
    // The old size must be read first, because p may no longer be valid after the call.
    const auto before = p != nullptr ? (long long) malloc_usable_size (p) : 0;
    void* q = __libc_realloc (p, n);
    // A failed realloc leaves the old block in place, so it stays counted.
    if (q != nullptr || n == 0)
        held -= before;
    return q != nullptr ? took (q) : nullptr;
}

void free (void* p)
{
    gave (p);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t n)
{
    asked (n);
    return took (__libc_memalign (alignment, n));
}

void* aligned_alloc (std::size_t alignment, std::size_t n)
{
    asked (n);
    return took (__libc_memalign (alignment, n));
}

int posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    asked (n);
    void* p = took (__libc_memalign (alignment, n));
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#endif

namespace varn::test
{
HeapMeter::HeapMeter() noexcept : base (held), wasOpen (metering)
{
    // Restarts the thread's shared figures, so read an outer meter before opening an inner one.
    peak = held;
    largest = 0;
    metering = true;
}

HeapMeter::~HeapMeter() noexcept { metering = wasOpen; }

bool HeapMeter::available() noexcept
{
#if defined(VARN_HEAP_METER_OFF)
    return false;
#else
    return true;
#endif
}

std::size_t HeapMeter::peakBytes() const noexcept { return peak > base ? (std::size_t) (peak - base) : 0; }
std::size_t HeapMeter::largestRequest() const noexcept { return largest; }
} // namespace varn::test
