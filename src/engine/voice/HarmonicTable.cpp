/*
 * Turns lists of partial amplitudes and phases into single-cycle wave tables, one per pitch level,
 * with the partials limited so that higher notes stay below half the sample rate.
 * HarmonicTable::buildMips asks partialsForLevel for the count, writes the partials as a spectrum
 * and runs fftInPlace in the inverse direction with shared lookup tables. It reads no partial
 * above activePartials, so that count must be right beforehand, either through
 * updateActivePartials or set by hand as in the sine and saw makers.
 */
#include "engine/voice/HarmonicTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace palix
{

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    FftTables2048 makeTables2048() noexcept
    {
        FftTables2048 t {};
        constexpr int n = FftTables2048::n;
        // Half a turn is enough, since the butterflies only index below n / 2.
        for (int k = 0; k < n / 2; ++k)
        {
            t.cosTable[k] = std::cos (twoPi * k / n);
            t.sinTable[k] = std::sin (twoPi * k / n);
        }
        for (int k = 0; k < n; ++k)
        {
            // Mirrors the 11 index bits: 1 becomes 1024 and 3 becomes 1536.
            int r = 0;
            for (int b = 0; b < 11; ++b)
                if ((k >> b) & 1)
                    r |= 1 << (10 - b);
            t.bitReverse[k] = r;
        }
        return t;
    }

    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
} // namespace

HarmonicTable::HarmonicTable() noexcept
{
    std::memset (amps, 0, sizeof (amps));
    std::memset (phases, 0, sizeof (phases));
    std::memset (mips, 0, sizeof (mips));
}

void HarmonicTable::updateActivePartials() noexcept
{
    // The clamp keeps the search inside the array. Amplitudes 1, 0, 0.5, 0 give 3 active partials,
    // and an all-zero list gives 0.
    numPartials = std::clamp (numPartials, (int32_t) 1, (int32_t) maxPartials);
    activePartials = 0;
    for (int i = numPartials - 1; i >= 0; --i)
    {
        if (amps[i] != 0.0f) // NaN counts as present
        {
            activePartials = i + 1;
            break;
        }
    }
}

int partialsForLevel (int level, int activePartials, float sampleRate) noexcept
{
    const float half = sampleRate * 0.5f;
    // The level's reference pitch doubles per level from 40 Hz. At 44100 Hz level 5 stands for
    // 1280 Hz and takes up to 17 partials, as 17 * 1280 = 21760 lies below 22050 and the 18th does
    // not.
    const float c = 40.0f * (float) (1 << level);
    int k = 0;
    while (k < activePartials && (float) (k + 1) * c < half)
        ++k;
    return k;
}

void HarmonicTable::buildMips (float sampleRate) noexcept
{
    const auto& fft = fftTables2048();
    const int active = std::clamp (activePartials, (int32_t) 0, (int32_t) maxPartials);

    double re[tableSize];
    double im[tableSize];
    // No partial count is negative, so level 0 is always built and the copy below never reaches
    // for a level before it.
    int previousK = -2;

    for (int lvl = 0; lvl < numLevels; ++lvl)
    {
        const int k = partialsForLevel (lvl, active, sampleRate);
        if (k == previousK)
        {
            std::memcpy (mips[lvl], mips[lvl - 1], sizeof (mips[lvl]));
            continue;
        }
        previousK = k;

        std::fill (re, re + tableSize, 0.0);
        std::fill (im, im + tableSize, 0.0);
        for (int h = 1; h <= k; ++h)
        {
            // A non-finite amplitude or phase would poison the whole level (and,
            // through the table read, the phase of every operator it modulates).
            const double a = finiteOrZero (amps[h - 1]);
            if (a == 0.0)
                continue;
            const double theta = (double) finiteOrZero (phases[h - 1]) * twoPi;
            // With these signs the real part of the inverse transform is a * sin (x + theta).
            // Phases count in cycles, so 0.25 gives a cosine. Only the positive bins are filled,
            // because the imaginary output is never read.
            re[h] = a * std::sin (theta);
            im[h] = -a * std::cos (theta);
        }

        fftInPlace (re, im, tableSize, fft.cosTable, fft.sinTable, fft.bitReverse, true);

        // Each level is scaled to its own peak, which also makes up for the transform's missing
        // 1/n factor. The small start value keeps an empty level from dividing by zero.
        double peak = 1.0e-6;
        for (int i = 0; i < tableSize; ++i)
            if (std::isfinite (re[i]))
                peak = std::max (peak, std::abs (re[i]));

        float* dst = mips[lvl];
        for (int i = 0; i < tableSize; ++i)
            dst[i] = std::isfinite (re[i]) ? (float) (re[i] / peak) : 0.0f;
        // Repeating the first point lets a read interpolate past the last one without wrapping.
        dst[tableSize] = dst[0];
    }
}

void fftInPlace (double* re, double* im, int n, const double* cosTable, const double* sinTable,
                 const int* bitReverse, bool inverse) noexcept
{
    // The butterflies index the tables by n: anything but a power of two would read
    // past them.
    if (n < 2 || (n & (n - 1)) != 0 || re == nullptr || im == nullptr || cosTable == nullptr
        || sinTable == nullptr || bitReverse == nullptr)
        return;

    for (int i = 0; i < n; ++i)
    {
        const int j = bitReverse[i];
        // Swapping only when i < j moves each pair once; a second swap would undo the first.
        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }

    const double s = inverse ? 1.0 : -1.0;
    for (int d = 2; d <= n; d <<= 1)
    {
        // The stride through the tables for this span: with n = 2048 and d = 4 it is 512, a
        // quarter turn per step.
        const int e = n / d;
        const int halfSpan = d / 2;
        for (int j = 0; j < n; j += d)
        {
            for (int k = 0; k < halfSpan; ++k)
            {
                const double wr = cosTable[k * e];
                const double wi = s * sinTable[k * e];
                const int a = j + k;
                const int b = a + halfSpan;
                const double tr = re[b] * wr - im[b] * wi;
                const double ti = re[b] * wi + im[b] * wr;
                // The lower half is written first, because both results need the old value at a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

const FftTables2048& fftTables2048() noexcept
{
    static const FftTables2048 tables = makeTables2048();
    return tables;
}

HarmonicTable makeSineHarmonicTable()
{
    HarmonicTable t;
    t.amps[0] = 1.0f;
    t.numPartials = HarmonicTable::maxPartials;
    t.activePartials = 1;
    t.buildMips (44100.0f);
    return t;
}

HarmonicTable makeSawHarmonicTable()
{
    HarmonicTable t;
    for (int h = 1; h <= HarmonicTable::maxPartials; ++h)
        t.amps[h - 1] = 1.0f / (float) h;
    // In phase and falling as 1/h, the partials form a saw that jumps up at phase 0 and then
    // falls.
    t.numPartials = HarmonicTable::maxPartials;
    t.activePartials = HarmonicTable::maxPartials;
    t.buildMips (44100.0f);
    return t;
}

} // namespace palix
