#pragma once

#include "HeapMeter.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace audiotest
{
// What one call cost: its time, the most heap it held at once and its largest single request.
struct Cost
{
    double seconds = 0.0;
    std::size_t peakBytes = 0;
    std::size_t largestRequest = 0;
};

template <typename Fn>
Cost costOf (Fn&& fn)
{
    varn::test::HeapMeter meter;
    const auto start = std::chrono::steady_clock::now();
    fn();
    Cost c;
    c.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    c.peakBytes = meter.peakBytes();
    c.largestRequest = meter.largestRequest();
    return c;
}

// A few milliseconds and a few kilobytes, with room for a loaded machine: what refusing a file
// of a few hundred bytes may cost beyond what the same call costs for a file that is not there.
// Under a sanitizer every call is several times slower, and a loaded machine's one slow
// call then passes 50 ms; a stall is still seconds beyond the larger bound.
#if VARN_SANITIZED_BUILD
constexpr double refusalSeconds = 0.25;
#else
constexpr double refusalSeconds = 0.05;
#endif
constexpr std::size_t refusalBytes = 64 * 1024;

inline std::ostream& operator<< (std::ostream& out, const Cost& c)
{
    return out << c.seconds * 1000.0 << " ms, " << c.peakBytes / 1024 << " kB held at most, largest request "
               << c.largestRequest / 1024 << " kB";
}

inline void expectCheap (const Cost& c, const Cost& baseline, const std::string& what)
{
    EXPECT_LT (c.seconds, baseline.seconds + refusalSeconds) << what << ": " << c << " (without the file: " << baseline << ")";
    if (varn::test::HeapMeter::available())
    {
        EXPECT_LT (c.peakBytes, baseline.peakBytes + refusalBytes) << what << ": " << c << " (without the file: " << baseline << ")";
        EXPECT_LT (c.largestRequest, std::max (baseline.largestRequest, refusalBytes))
            << what << ": " << c << " (without the file: " << baseline << ")";
    }
}

inline void expectCheap (const Cost& c, const std::string& what) { expectCheap (c, Cost {}, what); }
} // namespace audiotest
