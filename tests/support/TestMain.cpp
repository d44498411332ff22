// Test entry point: every in-process test runs with JUCE's message manager set up,
// since the processor owns timers and asynchronous updaters. This file also holds the
// replaced global allocation functions behind varn::test::AllocationScope (operator new and,
// with glibc, malloc).
#include "support/AllocCounter.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t frees = 0;
thread_local std::size_t failCountdown = 0; // 0: no failure armed
thread_local bool failureFired = false;

void failWhenDue()
{
    if (failCountdown == 0 || --failCountdown != 0)
        return;
    failureFired = true;
    throw std::bad_alloc();
}

void* allocate (std::size_t n)
{
    failWhenDue();
    if (counting)
        ++allocations;
    if (void* p = std::malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t n, std::align_val_t al)
{
    failWhenDue();
    if (counting)
        ++allocations;
    const auto a = static_cast<std::size_t> (al);
    const auto size = ((n == 0 ? 1 : n) + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, size))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;
    if (counting)
        ++frees;
    std::free (p);
}
} // namespace

// malloc and its kin, counted too where the C library lets the program stand in for them
// (glibc, whose own functions then do the work); sanitizer builds keep their own. They are weak:
// a test program that replaces them itself (to measure the heap) calls countMallocCall from its own.
#if defined(__GLIBC__) && ! VARN_SANITIZED_BUILD
#define VARN_TEST_COUNTS_MALLOC 1
namespace
{
thread_local std::size_t mallocCalls = 0;
}

namespace varn::test
{
void countMallocCall() noexcept
{
    if (counting)
        ++mallocCalls;
}
} // namespace varn::test

extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;

__attribute__ ((weak)) void* malloc (std::size_t n) noexcept
{
    varn::test::countMallocCall();
    return __libc_malloc (n);
}

__attribute__ ((weak)) void* calloc (std::size_t count, std::size_t size) noexcept
{
    varn::test::countMallocCall();
    return __libc_calloc (count, size);
}

__attribute__ ((weak)) void* realloc (void* p, std::size_t n) noexcept
{
    if (n > 0)
        varn::test::countMallocCall();
    return __libc_realloc (p, n);
}
}
#else
#define VARN_TEST_COUNTS_MALLOC 0
namespace
{
constexpr std::size_t mallocCalls = 0;
}

namespace varn::test
{
void countMallocCall() noexcept {}
} // namespace varn::test
#endif

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept
{
    try { return allocate (n); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept
{
    try { return allocate (n); } catch (...) { return nullptr; }
}
void* operator new (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (n, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (n, a); } catch (...) { return nullptr; }
}
#if ! defined(__cpp_sized_deallocation)
// Declared by <new> only where sized deallocation is on (gcc's default, not clang's).
void operator delete (void*, std::size_t) noexcept;
void operator delete[] (void*, std::size_t) noexcept;
void operator delete (void*, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void*, std::size_t, std::align_val_t) noexcept;
#endif
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
// What a nothrow new-expression calls when the constructor throws: these must free
// through the same functions as the forms above (the library's own would not).
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

namespace varn::test
{
AllocationScope::AllocationScope() noexcept
    : start (allocations), freesAtStart (::frees), mallocsAtStart (mallocCalls), wasCounting (counting)
{
    counting = true;
}

AllocationScope::~AllocationScope() noexcept { counting = wasCounting; }
std::size_t AllocationScope::count() const noexcept { return allocations - start; }
std::size_t AllocationScope::frees() const noexcept { return ::frees - freesAtStart; }
std::size_t AllocationScope::mallocs() const noexcept { return mallocCalls - mallocsAtStart; }
bool AllocationScope::mallocsCounted() noexcept { return VARN_TEST_COUNTS_MALLOC != 0; }
std::size_t allocationsOnThisThread() noexcept { return allocations; }
std::size_t mallocsOnThisThread() noexcept { return mallocCalls; }

AllocationFailure::AllocationFailure (std::size_t n) noexcept
{
    failCountdown = n;
    failureFired = false;
}

AllocationFailure::~AllocationFailure() noexcept { failCountdown = 0; }
bool AllocationFailure::fired() const noexcept { return failureFired; }
} // namespace varn::test

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;

    // A test program started by hand uses the build's patches folder, as under CTest, and
    // never the user's own.
    if (const char* dir = std::getenv ("VARN_PATCHES_DIR"); dir == nullptr || *dir == 0)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory().getParentDirectory()
                                .getChildFile ("test-home/VARN/Patches");
        setenv ("VARN_PATCHES_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    return RUN_ALL_TESTS();
}
