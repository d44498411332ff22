#pragma once

// Counts heap allocations and frees made by the current thread while a scope is open.
// The global operator new/delete replacements live in TestMain.cpp, so every test
// program that links the support library has them.
#include <cstddef>

namespace varn::test
{
class AllocationScope
{
public:
    AllocationScope() noexcept;
    ~AllocationScope() noexcept;
    // Allocations made by this thread since the scope opened.
    std::size_t count() const noexcept;
    // Frees (of non-null pointers) made by this thread since the scope opened.
    std::size_t frees() const noexcept;
    // Calls of malloc, calloc and realloc that allocated, made by this thread since the scope
    // opened: the framework's containers, blocks and messages allocate there, not through
    // operator new (whose allocations count here too). 0 where they are not counted.
    std::size_t mallocs() const noexcept;
    // Whether this build counts them (not under the sanitizers, which keep their own malloc).
    static bool mallocsCounted() noexcept;

private:
    std::size_t start;
    std::size_t freesAtStart;
    std::size_t mallocsAtStart;
    bool wasCounting;
};

std::size_t allocationsOnThisThread() noexcept;
std::size_t mallocsOnThisThread() noexcept;

// Counts one call of malloc, calloc or realloc that allocates: for a test program that replaces
// those functions itself (the support library's own are weak), from its replacements.
void countMallocCall() noexcept;

// While it lives, the n-th heap allocation of this thread from its construction on (n >= 1)
// throws std::bad_alloc, once; fired() tells whether it came to that.
class AllocationFailure
{
public:
    explicit AllocationFailure (std::size_t n) noexcept;
    ~AllocationFailure() noexcept;
    bool fired() const noexcept;
};
} // namespace varn::test
