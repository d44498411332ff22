/*
 * Turns the samples in a filter's ring buffer into a spectrum line with held peaks and a scrolling
 * spectrogram, and draws the small controls that switch them. Each tick takes the ring's write
 * count, works out what has arrived and runs analyse, where analyseBass fills the low columns and
 * analyseShort then blends in the rest, so their order matters. After that tick lets the line and
 * peaks fall, and pushRows scrolls the image; paintAnalyser only draws the result. Tick does
 * nothing without columns, so configure comes first.
 */
#include "ui/filter/FilterSection.h"

#include "engine/fx/FxRack.h"
#include "engine/voice/HarmonicTable.h"
#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Styling.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float floorDb = -100.0f;
// The write count runs on as a 32-bit number and its low bits are the place in the ring, so
// masking stays right when the count wraps.
constexpr uint32_t ringMask = palix::SectionFilterScope::ringSize - 1;
static_assert ((palix::SectionFilterScope::ringSize & ringMask) == 0, "the ring wraps by masking");
constexpr int silentLimit = 45056;
// Stops the count of silent samples far below the int limit, however long the silence lasts.
constexpr int silentCap = 1 << 28;

const juce::Colour warmWhite { 0xffffecd6 };
const juce::Colour secondGrey { 0xffc3bdb8 };
const juce::Colour labelGrey { 0xffa59e98 };

// Twiddles and bit reversal for one power-of-two size, as the split-array FFT takes them.
struct FftTables
{
    explicit FftTables (int size) : n (size), cosTable ((size_t) size / 2), sinTable ((size_t) size / 2), bitReverse ((size_t) size)
    {
        for (int k = 0; k < n / 2; ++k)
        {
            cosTable[(size_t) k] = std::cos (2.0 * pi * k / n);
            sinTable[(size_t) k] = std::sin (2.0 * pi * k / n);
        }
        int bits = 0;
        // The size must be a power of two; 1024 gives 10 bits.
        while ((1 << bits) < n)
            ++bits;
        for (int k = 0; k < n; ++k)
        {
            // Mirrors the bits of k: with 8 points, index 1 (001) goes to 4 (100) and 3 (011) to 6
            // (110).
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((k >> b) & 1) << (bits - 1 - b);
            bitReverse[(size_t) k] = r;
        }
    }
    void forward (double* re, double* im) const noexcept
    {
        palix::fftInPlace (re, im, n, cosTable.data(), sinTable.data(), bitReverse.data(), false);
    }

    int n;
    std::vector<double> cosTable, sinTable;
    std::vector<int> bitReverse;
};

// The constant tables, built once on first use: FFTs of 1024..8192 points, a symmetric
// Hann window per short size, and the long window with its derivative.
struct AnalyserTables
{
    AnalyserTables()
    {
        for (int i = 0; i < 4; ++i)
        {
            const int n = 1024 << i;
            ffts.emplace_back (n);
            std::vector<double> w ((size_t) n);
            for (int k = 0; k < n; ++k)
                w[(size_t) k] = 0.5 - 0.5 * std::cos (2.0 * pi * k / (n - 1));
            hann.push_back (std::move (w));
        }
        const int n = FilterSection::Analyser::longSize;
        longWindow.resize ((size_t) n);
        longDerivative.resize ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            longWindow[(size_t) k] = 0.5 - 0.5 * std::cos (2.0 * pi * k / (n - 1));
            // The slope of longWindow per sample. analyseBass relies on that unit when it turns
            // the ratio of the two spectra into a shift in bins.
            longDerivative[(size_t) k] = (pi / (n - 1)) * std::sin (2.0 * pi * k / (n - 1));
        }
    }
    static int indexOf (int size) noexcept
    {
        // Finds the first table that is large enough and stops at the last: 1024 gives 0, 4096
        // gives 2, anything above 4096 gives 3.
        int i = 0;
        while (i < 3 && (1024 << i) < size)
            ++i;
        return i;
    }

    std::vector<FftTables> ffts;
    std::vector<std::vector<double>> hann;
    std::vector<double> longWindow, longDerivative;
};

const AnalyserTables& tables()
{
    static const AnalyserTables t;
    return t;
}

float toDb (double power) noexcept
{
    // The small addend keeps the logarithm finite for zero power: it gives -180 dB, which is then
    // raised to the floor of -100.
    return std::max ((float) (10.0 * std::log10 (power + 1e-18)), floorDb);
}

int rowsPerSecondFor (int speed) noexcept
{
    return speed <= 0 ? 240 : speed == 1 ? 120 : 30;
}

int decimationFor (double sampleRate) noexcept
{
    // Brings the rate close to 48 kHz so that the long window covers a similar time: 44100 gives
    // 1, 96000 gives 2, 192000 gives 4. The upper limit of 4 is also what the long buffers are
    // sized for.
    return juce::jlimit (1, 4, (int) std::lround (sampleRate / 48000.0));
}

// One spectrogram pixel: dark brown through the accent to a warm white, more opaque as it
// gets louder, stored premultiplied.
juce::PixelARGB heatPixel (float db) noexcept
{
    // Maps -90 dB to 0 and -6 dB to 1, so -48 dB lands at 0.5. That is still in the first colour
    // segment, at u = 0.714.
    const float t = juce::jlimit (0.0f, 1.0f, (db + 90.0f) / 84.0f);
    const auto mix = [] (juce::uint32 from, juce::uint32 to, float u, int shift)
    {
        const float a = (float) ((from >> shift) & 0xff), b = (float) ((to >> shift) & 0xff);
        return (int) std::lround (a + (b - a) * u);
    };
    const juce::uint32 from = t < 0.7f ? 0xff1a1210u : 0xffff5c00u;
    const juce::uint32 to = t < 0.7f ? 0xffff5c00u : 0xfffff1e2u;
    const float u = t < 0.7f ? t / 0.7f : (t - 0.7f) / 0.3f;
    int r = mix (from, to, u, 16), g = mix (from, to, u, 8), b = mix (from, to, u, 0);
    const int alpha = (int) std::lround (255.0 * juce::jlimit (0.0, 1.0, 0.9 * std::pow ((double) t, 0.9)));
    if (alpha == 0)
        r = g = b = 0;
    else if (alpha < 255)
    {
        // PixelARGB expects colours already multiplied by alpha. With this rounding a component
        // cannot come out larger than alpha.
        r = (r * alpha + 127) >> 8;
        g = (g * alpha + 127) >> 8;
        b = (b * alpha + 127) >> 8;
    }
    juce::PixelARGB p;
    p.setARGB ((juce::uint8) alpha, (juce::uint8) r, (juce::uint8) g, (juce::uint8) b);
    return p;
}
} // namespace

//==============================================================================
FilterSection::Analyser::Analyser()
    : longRe ((size_t) longSize), longIm ((size_t) longSize), longRaw ((size_t) longSize * 4), smoothA ((size_t) longSize * 4),
      smoothB ((size_t) longSize * 4), decimated ((size_t) longSize), shortInput ((size_t) maxShortSize),
      shortMagnitude ((size_t) maxShortSize), shortRe ((size_t) maxShortSize), shortIm ((size_t) maxShortSize)
{
    // Builds the shared tables here, so the first tick does not have to. The long buffers hold
    // four times longSize, enough for the largest decimation, so analyse never has to grow them.
    tables();
}

void FilterSection::Analyser::configure (int newColumns, int newRows)
{
    newColumns = std::max (newColumns, 8);
    newRows = std::max (newRows, 8);
    // An unchanged size keeps the curves and the picture; going on would wipe them.
    if (newColumns == columns && newRows == rows)
        return;
    columns = newColumns;
    rows = newRows;
    const auto n = (size_t) columns;
    display.assign (n, floorDb);
    peak.assign (n, floorDb);
    spectrogramColumn.assign (n, floorDb);
    spectrumColumn.assign (n, floorDb);
    holdTicks.assign (n, 0);
    bassPower.assign (n, 0.0f);
    bassPeakDb.assign (n, 0.0f);
    bassWeight.resize (n);
    for (int j = 0; j < columns; ++j)
    {
        // Columns are spaced evenly in pitch from 20 Hz to 20 kHz: with 301 columns, column 100
        // stands at 200 Hz and column 200 at 2 kHz.
        const double f = columns < 2 ? 20.0 : 20.0 * std::pow (1000.0, (double) j / (columns - 1));
        // The share of the long bass window in a column: all of it up to 600 Hz, none from 900 Hz,
        // and a logarithmic fade between, about 0.5 at 735 Hz.
        bassWeight[(size_t) j] = f <= 600.0 ? 1.0f : f >= 900.0 ? 0.0f : (float) (1.0 - std::log (f / 600.0) / std::log (1.5));
    }
    binLow.assign (n, 0.0);
    binHigh.assign (n, 0.0);
    binCentre.assign (n, 0.0);
    // No real rate matches 0, so the next analyseShort has to refill the bin tables just cleared.
    cachedRate = 0.0;
    rowBuffer.assign (n * maxRowsPerTick, floorDb);
    image = juce::Image (juce::Image::ARGB, columns, rows, true, juce::SoftwareImageType());
    // blankRows counts the quiet rows at the bottom of the image; equal to rows it means the whole
    // picture is empty, which lets pushRows skip work.
    blankRows = rows;
}

void FilterSection::Analyser::reset()
{
    std::fill (display.begin(), display.end(), floorDb);
    std::fill (peak.begin(), peak.end(), floorDb);
    std::fill (holdTicks.begin(), holdTicks.end(), 0);
    if (image.isValid())
        image.clear (image.getBounds());
    blankRows = rows;
    lastWriteCount = 0;
    rowPhase = 0.0;
    // The next tick then takes the current write count as its starting point instead of treating
    // the whole count as newly arrived.
    primed = false;
    silentSamples = 0;
    silent = false;
}

void FilterSection::Analyser::setFftIndex (int index)
{
    fftIndex = juce::jlimit (0, 3, index);
    fftSize = 1024 << fftIndex;
    // Makes the next tick analyse again with the new window even if no samples have arrived.
    primed = false;
}

void FilterSection::Analyser::setSpeed (int index)
{
    speed = juce::jlimit (0, 2, index);
    framesPerSecond = speed == 0 ? 60 : speed == 1 ? 40 : 30;
}

void FilterSection::Analyser::read (const palix::SectionFilterScope& tap, float* destination, int count, int back) const
{
    // The window must fit in the reachable history, so back is limited to what remains beside
    // count. A negative back, as tick passes, becomes 0 and means the newest samples.
    const int reach = (int) reachableHistory - count;
    const uint32_t behind = (uint32_t) juce::jlimit (0, std::max (reach, 0), back);
    // Unsigned arithmetic, so it stays right across a wrap of the counter. With the counter at
    // 10000, back 500 and count 1024, the samples 8476 to 9499 are read.
    const uint32_t start = tickCounter - behind - (uint32_t) count;
    // Relaxed loads rely on tick having loaded writeCount with acquire first, and on the writer
    // publishing that count only after the samples.
    for (int i = 0; i < count; ++i)
        destination[i] = tap.ring[(start + (uint32_t) i) & ringMask].load (std::memory_order_relaxed);
    if (discardOlder)
    {
        // Samples written before the tap was (re)started belong to another filter or time.
        const auto older = (int32_t) (readPosition - start);
        if (older > 0)
            std::fill (destination, destination + std::min (count, (int) older), 0.0f);
    }
}

// Bit 1 of mode asks for the spectrum line, bit 2 for the spectrogram. The result says whether
// anything visible changed; rowsAdded holds the number of rows scrolled in.
bool FilterSection::Analyser::tick (const palix::SectionFilterScope& tap, double sampleRate, int mode)
{
    rowsAdded = 0;
    if (columns < 1 || mode == 0)
        return false;

    // Read once and used by each read in this tick, so all windows refer to the same moment while
    // the writer goes on.
    tickCounter = tap.writeCount.load (std::memory_order_acquire);
    // Once the counter is a whole history past the restart, no read reaches back before it;
    // the flag goes, before the counter's distance from the restart could wrap around.
    if (discardOlder && tickCounter - readPosition >= reachableHistory)
        discardOlder = false;
    decimation = decimationFor (sampleRate);
    const bool wantRows = (mode & 2) != 0;
    int due = 0;

    if (primed && tickCounter == lastWriteCount)
    {
        // Nothing arrived: the line falls and the peaks run out their hold.
        std::fill (spectrogramColumn.begin(), spectrogramColumn.end(), floorDb);
        std::fill (spectrumColumn.begin(), spectrumColumn.end(), floorDb);
    }
    else
    {
        uint32_t arrived = 0;
        if (! primed)
        {
            // The first tick after a reset only sets the starting point: arrived stays 0 and
            // silence is not judged yet.
            lastWriteCount = tickCounter;
            primed = true;
        }
        else
        {
            arrived = tickCounter - lastWriteCount;
            lastWriteCount = tickCounter;

            const int examined = (int) std::min<uint32_t> (arrived, (uint32_t) longRaw.size());
            read (tap, longRaw.data(), examined, -1);
            bool loud = false;
            for (int i = 0; i < examined && ! loud; ++i)
                loud = std::abs (longRaw[(size_t) i]) > 1e-5f;
            // Any sample above 1e-5 (-100 dB) restarts the count, otherwise all that arrived is
            // added, in 64 bits so that the sum cannot overflow before the cap. Above silentLimit,
            // 0.94 seconds at 48 kHz, analyse skips its FFTs.
            silentSamples = loud ? 0 : (int) std::min<int64_t> ((int64_t) silentSamples + arrived, silentCap);
            silent = silentSamples > silentLimit;
        }

        if (wantRows)
        {
            // Samples per spectrogram row: at 48 kHz 200 for speed 0 and 1600 for speed 2.
            const double perRow = std::max (sampleRate / rowsPerSecondFor (speed), 1.0);
            const int whole = (int) perRow;
            if (arrived > 0)
            {
                const double e = (double) arrived + rowPhase;
                const double rowsDue = std::floor (e / perRow);
                // What does not fill a whole row is carried to the next tick, so the scroll speed
                // stays exact: 850 samples at 200 per row give 4 rows and a phase of 50.
                rowPhase = e - rowsDue * perRow;
                due = (int) std::min (rowsDue, 1.0e6);
                if (due > maxRowsPerTick)
                {
                    // After a long pause the backlog is dropped, remainder included, rather than
                    // caught up over later ticks.
                    due = maxRowsPerTick;
                    rowPhase = 0.0;
                }
                const double limit = (double) reachableHistory - (double) longSize * decimation;
                // The oldest row starts furthest back and still needs a full long window of
                // history, so rows are given up until it fits.
                while (due > 1 && (due - 1) * perRow > limit)
                    --due;
            }
            else
            {
                // Only an unprimed tick gets here with nothing arrived; it draws one row from the
                // samples already in the ring.
                rowPhase = 0.0;
                due = 1;
            }
            due = std::min (due, rows);
            for (int j = 0; j < due; ++j)
            {
                // Rows are analysed oldest first. The last one has back 0, so the columns left
                // behind after the loop describe the newest samples, which the spectrum below
                // uses.
                analyse (tap, sampleRate, (due - 1 - j) * whole);
                std::copy (spectrogramColumn.begin(), spectrogramColumn.end(), rowBuffer.begin() + (ptrdiff_t) j * columns);
            }
            // No row is due yet, but the spectrum line still needs fresh columns.
            if (due == 0)
                analyse (tap, sampleRate, 0);
        }
        else
        {
            analyse (tap, sampleRate, 0);
        }
    }

    bool changed = false;
    if ((mode & 1) != 0)
    {
        for (size_t i = 0; i < (size_t) columns; ++i)
        {
            const float e = spectrumColumn[i];
            const float oldDisplay = display[i], oldPeak = peak[i];
            // The line jumps up at once and falls by at most 1.5 dB a tick, never below the new
            // level: from -20 with a new level of -40 it goes to -21.5.
            display[i] = e >= display[i] ? e : std::max (display[i] - 1.5f, e);
            if (e >= peak[i])
            {
                peak[i] = e;
                // The hold is counted in ticks, so it lasts one second when tick runs
                // framesPerSecond times a second.
                holdTicks[i] = framesPerSecond;
            }
            else if (holdTicks[i] > 0)
                --holdTicks[i];
            else if (peak[i] > floorDb)
                peak[i] = std::max (std::max (peak[i] - 1.5f, display[i]), floorDb);
            // Line movements and peak rises of up to 0.05 dB do not ask for a repaint; any fall of
            // a peak does.
            changed = changed || std::abs (display[i] - oldDisplay) > 0.05f || peak[i] - oldPeak > 0.05f
                   || peak[i] < oldPeak;
        }
    }

    if (due > 0 && pushRows (due))
        return true;
    return changed;
}

void FilterSection::Analyser::analyse (const palix::SectionFilterScope& tap, double sampleRate, int back)
{
    if (silent)
    {
        std::fill (spectrogramColumn.begin(), spectrogramColumn.end(), floorDb);
        std::fill (spectrumColumn.begin(), spectrumColumn.end(), floorDb);
        return;
    }
    const int k = decimation;
    const int n = fftSize, l = longSize * k;
    // The short window is centred inside the long one, so both describe the same moment. With 1024
    // and 8192 samples it ends 3584 samples earlier.
    read (tap, shortInput.data(), n, back + std::max (0, (l - n) / 2));
    read (tap, longRaw.data(), l, back);

    const float* x = longRaw.data();
    if (k > 1)
    {
        // Three running means of k samples, then every k-th sample.
        std::copy (longRaw.begin(), longRaw.begin() + l, smoothA.begin());
        float* from = smoothA.data();
        float* to = smoothB.data();
        for (int pass = 0; pass < 3; ++pass)
        {
            double sum = 0.0;
            for (int i = 0; i < l; ++i)
            {
                sum += from[i];
                // Dropping the sample that leaves the window keeps each pass at one addition and
                // one subtraction per sample. The first k - 1 outputs treat the missing samples as
                // zero.
                if (i >= k)
                    sum -= from[i - k];
                to[i] = (float) (sum / k);
            }
            // The result of each pass feeds the next, and after the loop from points at the last
            // result.
            std::swap (from, to);
        }
        // The averaging has to come first: it damps the high frequencies that would otherwise fold
        // into the bass when samples are dropped.
        for (int m = 0; m < longSize; ++m)
            decimated[(size_t) m] = from[m * k + k - 1];
        x = decimated.data();
    }
    analyseBass (x, sampleRate / k);
    // Gets the full sampleRate, because shortInput is not decimated, and runs second because it
    // reads the bass columns.
    analyseShort (sampleRate);
}

void FilterSection::Analyser::analyseBass (const float* x, double rate)
{
    const auto& t = tables();
    const int N = longSize, n = columns;
    for (int i = 0; i < N; ++i)
    {
        // Both windowed signals are real, so one complex FFT carries them: the Hann version in the
        // real part, the derivative version in the imaginary part.
        longRe[(size_t) i] = x[i] * t.longWindow[(size_t) i];
        longIm[(size_t) i] = x[i] * t.longDerivative[(size_t) i];
    }
    // Table 3 has 8192 points, so longSize must keep that value.
    t.ffts[3].forward (longRe.data(), longIm.data());

    std::fill (bassPower.begin(), bassPower.end(), 0.0f);
    std::fill (bassPeakDb.begin(), bassPeakDb.end(), floorDb);
    const double binWidth = rate / N;
    // Starts at bin 1 at the lowest to leave out the constant part. At 48 kHz a bin is 5.86 Hz
    // wide and the range runs from bin 3 to bin 177.
    const int first = std::max ((int) std::floor (19.0 / binWidth), 1);
    const int lastBin = std::min ((int) std::ceil (1035.0 / binWidth), N / 2 - 1);
    // Under a Hann window such a sine reaches N / 4 = 2048 in its bin, and 2048 squared is 2 to
    // the power 22.
    const double scale = std::ldexp (1.0, -22); // a full-scale sine reads 1
    const double span = (double) (n - 1);

    const auto lineInto = [this, n] (double c0, float d0, double c1, float d1)
    {
        // Refined frequencies can place a bin to the left of the one before it, so the ends are
        // put in order first.
        if (c0 > c1)
        {
            std::swap (c0, c1);
            std::swap (d0, d1);
        }
        const int from = std::max (0, (int) std::ceil (c0)), to = std::min (n - 1, (int) std::floor (c1));
        for (int col = from; col <= to; ++col)
        {
            const float level = c1 - c0 < 1e-9 ? std::max (d0, d1) : (float) (d0 + (d1 - d0) * ((col - c0) / (c1 - c0)));
            bassPeakDb[(size_t) col] = std::max (bassPeakDb[(size_t) col], level);
        }
        // Two ends between the same two columns cover none of them: from 10.2 to 10.4 the loop is
        // empty. The nearest column still takes the level, so no peak is lost.
        const int near0 = juce::jlimit (0, n - 1, (int) std::lround (c0));
        const int near1 = juce::jlimit (0, n - 1, (int) std::lround (c1));
        bassPeakDb[(size_t) near0] = std::max (bassPeakDb[(size_t) near0], d0);
        bassPeakDb[(size_t) near1] = std::max (bassPeakDb[(size_t) near1], d1);
    };

    double previousColumn = 0.0;
    float previousDb = floorDb;
    for (int j = first; j <= lastBin; ++j)
    {
        // Separates the two spectra again. A real signal has mirrored bins, so the sums and
        // differences of bin j and bin N - j give the Hann spectrum (h) and the derivative
        // spectrum (d).
        const double hRe = (longRe[(size_t) j] + longRe[(size_t) (N - j)]) * 0.5;
        const double hIm = (longIm[(size_t) j] - longIm[(size_t) (N - j)]) * 0.5;
        const double dRe = (longIm[(size_t) j] + longIm[(size_t) (N - j)]) * 0.5;
        const double dIm = (longRe[(size_t) (N - j)] - longRe[(size_t) j]) * 0.5;
        const double magnitude = hRe * hRe + hIm * hIm;
        const double power = magnitude * scale;

        double frequency = j * binWidth;
        bool accepted = false;
        // Below -100 dB the ratio of the spectra says little, and this also keeps a zero magnitude
        // out of the division.
        if (power > 1e-10)
        {
            // Im (Xdh * conj (Xh)) over |Xh|^2: how far the energy sits from the bin centre.
            const double cross = dIm * hRe - dRe * hIm;
            const double bin = j - cross / magnitude * N / (2.0 * pi);
            // A shift of more than one bin is not believed. Such a bin stays at its centre for the
            // line and adds nothing to bassPower.
            if (std::abs (bin - j) <= 1.0 && bin * binWidth >= 19.0)
            {
                frequency = bin * binWidth;
                accepted = true;
            }
        }
        // The inverse of the column spacing in configure, kept fractional: 200 Hz with 301 columns
        // gives 100.
        const double c = std::log10 (std::max (frequency, 19.0) / 20.0) / 3.0 * span;
        if (accepted)
        {
            const int from = std::max (0, (int) std::floor (c - 1.5)), to = std::min (n - 1, (int) std::ceil (c + 1.5));
            // Spreads the power over about three columns: for c = 100 the weights are 0.5, 1 and
            // 0.5. A steady sine also fills its two neighbour bins with a quarter of the power
            // each, and all three land on the same c, so dividing their sum by 1.5 gives the
            // centre column about the true power.
            for (int col = from; col <= to; ++col)
                bassPower[(size_t) col] += (float) (juce::jlimit (0.0, 1.0, 1.5 - std::abs (c - col)) * power / 1.5);
        }
        const float level = (float) (10.0 * std::log10 (power + 1e-10));
        if (j > first)
            lineInto (previousColumn, previousDb, c, level);
        previousColumn = c;
        previousDb = level;
    }
}

void FilterSection::Analyser::analyseShort (double rate)
{
    const auto& t = tables();
    const int N = fftSize, half = N / 2, n = columns;
    const auto& fft = t.ffts[(size_t) AnalyserTables::indexOf (N)];
    const auto& window = t.hann[(size_t) AnalyserTables::indexOf (N)];
    for (int i = 0; i < N; ++i)
    {
        shortRe[(size_t) i] = shortInput[(size_t) i] * window[(size_t) i];
        shortIm[(size_t) i] = 0.0;
    }
    fft.forward (shortRe.data(), shortIm.data());
    // The factor 4 / N undoes the Hann window's gain, so a full-scale sine on a bin centre reads
    // 1, as in analyseBass.
    for (int k = 0; k < half; ++k)
        shortMagnitude[(size_t) k] = (float) (std::hypot (shortRe[(size_t) k], shortIm[(size_t) k]) * 4.0 / N);

    const double r = std::max (rate, 1.0);
    // The bin positions depend only on rate, FFT size and column count, so the powers are computed
    // again only when one of these changes.
    if (std::abs (r - cachedRate) >= 1e-6 || N != cachedSize || (int) binLow.size() != n)
    {
        binLow.resize ((size_t) n);
        binHigh.resize ((size_t) n);
        binCentre.resize ((size_t) n);
        const double span = std::max (n - 1, 1);
        for (int i = 0; i < n; ++i)
        {
            // The edges lie half a column to each side of the centre, in fractional bins: at 48
            // kHz with 1024 points, 200 Hz is bin 4.27.
            binLow[(size_t) i] = 20.0 * std::pow (1000.0, (i - 0.5) / span) * N / r;
            binHigh[(size_t) i] = 20.0 * std::pow (1000.0, (i + 0.5) / span) * N / r;
            binCentre[(size_t) i] = 20.0 * std::pow (1000.0, i / span) * N / r;
        }
        cachedRate = r;
        cachedSize = N;
    }

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        const float e = bassWeight[i];
        // Pure bass columns skip the short FFT's result. The spectrogram uses the sharpened power,
        // the line the joined bin levels.
        if (e >= 1.0f)
        {
            spectrogramColumn[i] = toDb (bassPower[i]);
            spectrumColumn[i] = std::max (bassPeakDb[i], floorDb);
            continue;
        }
        double level = 0.0;
        // A column at least one bin wide is sure to contain a bin and takes the loudest, so narrow
        // peaks at high frequencies stay visible. Beyond the last bin the limits repeat that bin.
        if (binHigh[i] - binLow[i] >= 1.0)
        {
            const int from = juce::jlimit (0, half - 1, (int) std::ceil (binLow[i]));
            const int to = juce::jlimit (0, half - 1, (int) std::floor (binHigh[i]));
            for (int k = from; k <= to; ++k)
                level = std::max (level, (double) shortMagnitude[(size_t) k]);
        }
        else
        {
            // Narrower columns interpolate between two neighbours: centre 4.27 takes 0.73 of bin 4
            // and 0.27 of bin 5. The limit half - 2 keeps m + 1 inside the valid half.
            const int m = juce::jlimit (0, half - 2, (int) binCentre[i]);
            const double f = juce::jlimit (0.0, 1.0, binCentre[i] - m);
            level = shortMagnitude[(size_t) m] + (shortMagnitude[(size_t) m + 1] - shortMagnitude[(size_t) m]) * f;
        }
        if (e <= 0.0f)
        {
            const float db = std::max ((float) (20.0 * std::log10 (level + 1e-9)), floorDb);
            spectrogramColumn[i] = db;
            spectrumColumn[i] = db;
        }
        else
        {
            // Between 600 and 900 Hz the two analyses are mixed as power, so the short window's
            // amplitude is squared and the bass level converted back from dB.
            const double q = (1.0 - e) * level * level;
            spectrogramColumn[i] = toDb (e * bassPower[i] + q);
            spectrumColumn[i] = toDb (e * std::pow (10.0, bassPeakDb[i] / 10.0) + q);
        }
    }
}

bool FilterSection::Analyser::pushRows (int count)
{
    count = std::min ({ count, maxRowsPerTick, rows });
    if (count <= 0 || ! image.isValid())
        return false;
    const bool wasBlank = blankRows >= rows;
    bool allQuiet = true;
    for (int j = 0; j < count; ++j)
    {
        blankRows = std::min (blankRows + 1, rows);
        const auto* row = rowBuffer.data() + (size_t) j * (size_t) columns;
        // -90 dB is the level at which heatPixel becomes fully transparent, so a row without
        // anything louder leaves no mark.
        if (std::any_of (row, row + columns, [] (float v) { return v > -90.0f; }))
        {
            blankRows = 0;
            allQuiet = false;
        }
    }
    // Quiet rows still scroll while older marks are visible; only an already empty picture is left
    // as it is, which saves the repaint.
    if (allQuiet && wasBlank)
        return false;

    rowsAdded = count;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const int keep = rows - count;
    // Moves the remaining lines up by count. Source and target overlap, hence memmove; the new
    // rows then fill the bottom, the newest last.
    if (keep > 0)
        std::memmove (pixels.getLinePointer (0), pixels.getLinePointer (count), (size_t) keep * (size_t) pixels.lineStride);
    for (int j = 0; j < count; ++j)
    {
        const auto* row = rowBuffer.data() + (size_t) j * (size_t) columns;
        // The cast holds because configure creates the image as ARGB.
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (keep + j));
        for (int i = 0; i < columns; ++i)
            line[i] = heatPixel (row[i]);
    }
    return true;
}

void FilterSection::Analyser::paintAnalyser (juce::Graphics& g, int mode, juce::Rectangle<float> plot) const
{
    // A single column would make the division by columns - 1 in the path below a division by zero.
    if (mode == 0 || columns < 2)
        return;
    const float x0 = plot.getX(), y0 = plot.getY(), W = plot.getWidth(), H = plot.getHeight();
    const bool both = (mode & 3) == 3;
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (plot.getSmallestIntegerContainer());

    if ((mode & 2) != 0 && image.isValid())
    {
        g.setOpacity (both ? 0.9f : 0.8f);
        g.drawImage (image, plot, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
        // Darkens the top 12 pixels, so the oldest rows fade out as they leave.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x99), 0.0f, y0,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 0), 0.0f, y0 + 12.0f, false));
        g.fillRect (x0, y0, W, 12.0f);
    }

    if ((mode & 1) != 0)
    {
        const auto pathOf = [&] (const std::vector<float>& values)
        {
            juce::Path path;
            for (int j = 0; j < columns; ++j)
            {
                const float v = juce::jlimit (floorDb, 0.0f, values[(size_t) j]);
                const float x = x0 + (float) j * W / (float) (columns - 1);
                // The height spans 66 units: 0 dB lies 6 units below the top edge and -90 dB
                // exactly at the bottom. The floor of -100 falls below the plot, where the clip
                // hides it.
                const float y = y0 + H * (18.0f - (v * 2.0f / 3.0f + 12.0f)) / 66.0f;
                if (j == 0)
                    path.startNewSubPath (x, y);
                else
                    path.lineTo (x, y);
            }
            return path;
        };
        const auto line = pathOf (display);
        // The fill is a copy, so closing it below the plot adds no side or bottom edges to the
        // line stroked later.
        auto fill = line;
        fill.lineTo (x0 + W, y0 + H + 4.0f);
        fill.lineTo (x0, y0 + H + 4.0f);
        fill.closeSubPath();
        g.setGradientFill (juce::ColourGradient (warmWhite.withAlpha ((juce::uint8) std::lround (255.0 * (both ? 0.1 : 0.16))), 0.0f,
                                                 y0, warmWhite.withAlpha ((juce::uint8) 5), 0.0f, y0 + H, false));
        g.fillPath (fill);
        g.setColour (warmWhite.withAlpha (both ? 0.85f : 0.45f));
        g.strokePath (line, juce::PathStrokeType (1.0f));
        g.setColour (accent.withAlpha ((juce::uint8) 0x8c));
        g.strokePath (pathOf (peak), juce::PathStrokeType (0.8f));
    }
}

//==============================================================================
void FilterSection::SpecToggle::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
    // The lit state is not stored here; paint asks getAnalyserMode for it, so a repaint is enough
    // after a click.
    repaint();
}

void FilterSection::SpecToggle::paint (juce::Graphics& g)
{
    const bool lit = getAnalyserMode && (getAnalyserMode() & bit) != 0;
    paintLedButton (g, { 0.0f, 1.0f, 12.0f, 12.0f }, lit, lit);
    drawEmbossedText (g, caption(), { 15.0f, 1.0f, (float) getWidth() - 15.0f, 12.0f }, juce::Justification::centredLeft,
                      lit ? ink : secondGrey, cachedFont (fontKind::barlow, 8.0f, true, 0.06f));
}

void FilterSection::SpecToggle::visitRegions (const Visitor& visit)
{
    const auto help = bit == 2
                          ? juce::String::fromUTF8 ("scrolling waterfall of the selected filter's output (newest row at the bottom) "
                                                    "\xc2\xb7 bass below about 600 HZ uses a longer window, so a note is one thin "
                                                    "line at its pitch \xc2\xb7 with SPECTRUM also on the overlay: the spectrum "
                                                    "line over the heat-map \xc2\xb7 click toggles")
                          : juce::String::fromUTF8 ("live FFT of the selected filter's output with a peak-hold line \xc2\xb7 with "
                                                    "SPECTROGRAM also on the overlay: the spectrum line over the heat-map \xc2\xb7 "
                                                    "click toggles");
    visit (getLocalBounds(), caption(), caption() + tipSeparator() + help);
}

juce::String FilterSection::SpecSpeedChip::speedName() const
{
    // Without a callback the chip reads FAST, as speed 0 does.
    const int s = getSpeed ? getSpeed() : 0;
    return s <= 0 ? "FAST" : s == 1 ? "MED" : "SLOW";
}

void FilterSection::SpecSpeedChip::mouseDown (const juce::MouseEvent& e)
{
    // A right press does not step the speed.
    if (e.mods.isRightButtonDown())
        return;
    if (onClick)
        onClick();
}

void FilterSection::SpecSpeedChip::paint (juce::Graphics& g)
{
    const auto font = cachedFont (fontKind::barlow, 8.0f, true, 0.08f);
    const auto name = speedName();
    const float w = (float) getWidth(), h = (float) getHeight();
    // Rounding up and adding a pixel keeps the text from being cut. The name is set against the
    // right edge and SPEED follows 4 pixels to its left, so the caption shifts with the name's
    // width.
    const float a = std::ceil (cachedTextWidth (font, name)) + 1.0f;
    const float b = std::ceil (cachedTextWidth (font, "SPEED")) + 1.0f;
    drawEmbossedText (g, name, { w - 1.0f - a, 0.0f, a, h }, juce::Justification::centredRight, accent, font);
    g.setColour (labelGrey);
    g.setFont (fontForText (font, "SPEED"));
    g.drawText ("SPEED", juce::Rectangle<float> (w - 1.0f - a - 4.0f - b, 0.0f, b, h), juce::Justification::centredRight, false);
}

void FilterSection::SpecSpeedChip::visitRegions (const Visitor& visit)
{
    // The text ends with the current speed, so it is put together afresh on each visit.
    visit (getLocalBounds(), "SPEED",
           "SPEED" + tipSeparator()
               + juce::String::fromUTF8 ("analyser time base for SPECTRUM and SPECTROGRAM together: FAST 60 \xc2\xb7 MED 40 \xc2\xb7 "
                                         "SLOW 30 frames a second (the spectrogram scrolls up faster at FAST, 240 \xc2\xb7 120 "
                                         "\xc2\xb7 30 rows a second; the spectrum falls and holds on the same clock; the FFT "
                                         "window is in the settings cog) \xc2\xb7 click cycles \xc2\xb7 now: ")
               + speedName());
}
} // namespace varn
