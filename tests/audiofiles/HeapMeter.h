#pragma once

// The heap bytes the current thread asks for while a meter is open, through malloc, calloc,
// realloc and the aligned forms (operator new comes through them too): the peak of what it holds
// at once and the largest single request, granted or not. The allocation functions are replaced
// in HeapMeter.cpp for this test program only; under a sanitizer, which replaces them itself,
// nothing is measured and available() says so.
#include <cstddef>

namespace varn::test
{
class HeapMeter
{
public:
    HeapMeter() noexcept;
    ~HeapMeter() noexcept;

    static bool available() noexcept;

    // Bytes held at once above what the thread held when the meter opened.
    std::size_t peakBytes() const noexcept;
    std::size_t largestRequest() const noexcept;

private:
    long long base;
    bool wasOpen;
};
} // namespace varn::test
