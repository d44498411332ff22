#pragma once

#include <atomic>
#include <cstdint>

namespace palix
{

// An operator's WAVE spectrum (up to 256 harmonic partials with amplitudes and
// phases in cycles) and the ten band-limited single-cycle tables built from it.
// Level i is band-limited for fundamentals up to 40 * 2^i Hz at the sample rate it
// was built for; each level is normalised to a peak of 1 and carries a guard
// sample equal to its first sample.
struct HarmonicTable
{
    static constexpr int maxPartials = 256;
    static constexpr int numLevels = 10;
    static constexpr int tableSize = 2048;
    static constexpr int levelLength = tableSize + 1;

    float amps[maxPartials];
    float phases[maxPartials];
    int32_t numPartials = 16;
    int32_t activePartials = 0;
    float mips[numLevels][levelLength];

    HarmonicTable() noexcept;

    // 1 + index of the last non-zero amplitude among the first numPartials; call
    // after changing amps or numPartials, before buildMips.
    void updateActivePartials() noexcept;

    // Fills the ten levels from amps, phases and activePartials. Allocates nothing.
    void buildMips (float sampleRate) noexcept;

    const float* level (int i) const noexcept { return mips[i]; }
};

// Number of harmonics (counting up from 1, at most `activePartials`) of a level-i
// table that stay strictly below half the sample rate.
int partialsForLevel (int level, int activePartials, float sampleRate) noexcept;

// In-place radix-2 complex FFT of n points over split arrays, unscaled in both
// directions. Twiddles are cos(2 pi k/n) + s * i * sin(2 pi k/n) with s = +1 for the
// inverse and -1 for the forward transform. cosTable/sinTable hold n/2 entries,
// bitReverse n entries (k with its log2(n) bits reversed). An n that is not a power
// of two (or below 2) leaves the arrays as they are.
void fftInPlace (double* re, double* im, int n, const double* cosTable, const double* sinTable,
                 const int* bitReverse, bool inverse) noexcept;

// The tables for n = 2048, built once on first use.
struct FftTables2048
{
    static constexpr int n = 2048;
    double cosTable[n / 2];
    double sinTable[n / 2];
    int bitReverse[n];
};
const FftTables2048& fftTables2048() noexcept;

HarmonicTable makeSineHarmonicTable();
HarmonicTable makeSawHarmonicTable();

// The processor's block of operator tables: three buffers per operator (operator k
// uses 3k..3k + 2) and the index 0..2 of each operator's current buffer. The
// message thread rewrites a non-current buffer and then stores the new index; the
// voices read the index once per block.
struct HarmonicTableBlock
{
    HarmonicTable tables[12];
    std::atomic<int32_t> current[4] {};

    const HarmonicTable* currentTable (int op) const noexcept
    {
        int idx = current[op].load (std::memory_order_acquire);
        if (idx < 0 || idx > 2)
            idx = 0;
        return &tables[3 * op + idx];
    }
};

} // namespace palix
