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

private:
    std::size_t start;
    std::size_t freesAtStart;
    bool wasCounting;
};

std::size_t allocationsOnThisThread() noexcept;
} // namespace varn::test
