/*
 * Turns the points of a dynamics curve into output levels and a gain table, and carries the curve
 * between writers and the audio thread. Starters and text both fill a DynCurve in tenths of a dB,
 * and sanitise() puts its points into the rising order that eval() searches. eval() picks the
 * segment for a level and evalSegment() computes it; buildGainTable() samples them on a sanitised
 * copy, smooths the result and subtracts the input level. The feed pairs a copy with its sequence
 * value and returns false when a write gets in between.
 */
#include "engine/fx/models/DynCurve.h"

#include "engine/fx/models/ModelText.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
// Shorter lists in the table below are padded with zeros by aggregate initialisation, which
// supplies the zero entries beyond count.
struct Starter
{
    const char* name;
    int count;
    int16_t x[DynCurve::maxPoints];
    int16_t y[DynCurve::maxPoints];
    int16_t bend[DynCurve::maxPoints - 1];
};

// Points and bends in tenths of a dB.
const Starter starters[DynCurve::numPresets] = {
    { "COMP", 3, { -600, -240, 0 }, { -600, -240, -170 }, { 0, 20 } },
    { "LIMIT", 4, { -600, -140, -90, 0 }, { -600, -140, -120, -120 }, { 0, 0, 0 } },
    { "GATE", 4, { -600, -500, -440, 0 }, { -720, -720, -440, 0 }, { 0, 0, 0 } },
    { "EXPAND", 3, { -600, -260, 0 }, { -720, -320, 0 }, { -30, -10 } },
    { "UPWARD", 4, { -600, -360, -140, 0 }, { -460, -280, -120, 0 }, { 0, 0, 0 } },
    { "OTT", 4, { -600, -420, -240, 0 }, { -440, -300, -210, -80 }, { 10, 10, 10 } },
};

int starterIndex (int preset)
{
    return std::clamp (preset, 0, DynCurve::numPresets - 1);
}

// Takes an int and limits it before narrowing, so the cast cannot wrap while lo and hi are within
// the int16_t range.
int16_t clamp16 (int v, int lo, int hi)
{
    return (int16_t) std::clamp (v, lo, hi);
}
} // namespace

DynCurve DynCurve::fromPreset (int preset)
{
    const int n = starterIndex (preset);
    const auto& s = starters[n];

    DynCurve c;
    c.count = s.count;
    // The limited index is stored, so asking for starter 9 records preset 5.
    c.preset = n;
    // Whole arrays are copied, not just count entries: this replaces the COMP defaults a new
    // DynCurve holds, and operator== compares the unused entries too.
    for (int i = 0; i < maxPoints; ++i)
    {
        c.x[(size_t) i] = s.x[i];
        c.y[(size_t) i] = s.y[i];
    }
    for (int i = 0; i < maxPoints - 1; ++i)
        c.bend[(size_t) i] = s.bend[i];
    return c;
}

const char* DynCurve::presetName (int preset)
{
    return starters[starterIndex (preset)].name;
}

void DynCurve::sanitise()
{
    // Must come first, since count indexes the last point on the next lines.
    count = std::clamp (count, (int32_t) 2, (int32_t) maxPoints);
    x[0] = -600;
    x[(size_t) count - 1] = 0;

    // Works left to right because each point builds on the one already corrected. With four points
    // at -600, -50, -300, 0 the second stays at -50 and the third is lifted to -40. With -600, -5,
    // -300, 0 the second is lowered to -20, which leaves room for the third at -10.
    for (int i = 1; i <= count - 2; ++i)
    {
        int v = x[(size_t) i];
        v = std::min (v, -10 * (count - 1 - i)); // leave room for the points after it
        v = std::max (v, x[(size_t) i - 1] + 10); // rise by at least 1 dB; this bound wins
        x[(size_t) i] = (int16_t) v;
    }

    for (int i = 0; i < maxPoints; ++i)
    {
        if (i < count)
        {
            y[(size_t) i] = clamp16 (y[(size_t) i], -720, 0);
        }
        else
        {
            x[(size_t) i] = 0;
            y[(size_t) i] = 0;
        }
    }

    for (int i = 0; i < maxPoints - 1; ++i)
        bend[(size_t) i] = i < count - 1 ? clamp16 (bend[(size_t) i], -300, 300) : (int16_t) 0;

    preset = std::clamp (preset, (int32_t) -1, (int32_t) (numPresets - 1));
}

juce::String DynCurve::toText() const
{
    // Only the loops use the limited count. The number written is the stored one, and fromText()
    // limits it to the same range when reading.
    const int n = std::clamp ((int) count, 2, maxPoints);

    juce::String text;
    text.preallocateBytes (128);
    text << juce::String (count) << "|" << juce::String (preset) << "|";

    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            text << " ";
        text << juce::String (x[(size_t) i]) << "," << juce::String (y[(size_t) i]);
    }

    text << "|";
    for (int i = 0; i < n - 1; ++i)
    {
        if (i > 0)
            text << " ";
        text << juce::String (bend[(size_t) i]);
    }
    return text;
}

DynCurve DynCurve::fromText (const juce::String& text)
{
    using namespace modeltext;

    const auto all = viewOf (text);
    if (countFields (all, '|') < 4)
        return fromPreset (0);

    DynCurve c;
    // Clears the COMP defaults, so points or bends absent from the text read as 0 instead of
    // COMP's values.
    c.x.fill (0);
    c.y.fill (0);
    c.bend.fill (0);
    c.count = readInt (fieldAt (all, '|', 0), 2, maxPoints);
    c.preset = readInt (fieldAt (all, '|', 1), -1, numPresets - 1);

    FieldSplitter points (fieldAt (all, '|', 2), ' ');
    std::string_view token;
    // Stops at whichever ends first, the count or the tokens. For "3|0|-600,-600|" the last two
    // points stay 0,0, and sanitise() then moves the middle one to -1 dB.
    for (int i = 0; i < c.count && points.next (token); ++i)
    {
        c.x[(size_t) i] = (int16_t) readInt (fieldAt (token, ',', 0), -2000, 2000);
        c.y[(size_t) i] = (int16_t) readInt (fieldAt (token, ',', 1), -2000, 2000);
    }

    FieldSplitter bends (fieldAt (all, '|', 3), ' ');
    for (int i = 0; i < c.count - 1 && bends.next (token); ++i)
        c.bend[(size_t) i] = (int16_t) readInt (token, -2000, 2000);

    c.sanitise();
    return c;
}

// The bend is a parabola that is 0 at both ends and reaches b at t = 0.5, so neighbouring segments
// still meet. COMP's second segment at -12 dB input has t = 0.5: the line gives -20.5 dB, the 2 dB
// bend makes it -18.5 dB.
float DynCurve::evalSegment (int segment, float inputDb) const
{
    const int n = std::clamp ((int) count, 2, maxPoints);
    const auto i = (size_t) std::clamp (segment, 0, n - 2);

    const float x0 = x[i] * 0.1f, x1 = x[i + 1] * 0.1f;
    const float y0 = y[i] * 0.1f, y1 = y[i + 1] * 0.1f;
    const float b = bend[i] * 0.1f;

    // The lower bound on the width avoids a division by zero when two points of an unsanitised
    // curve coincide.
    float t = (inputDb - x0) / std::max (x1 - x0, 0.01f);
    // NaN needs its own test, because std::clamp would hand it through.
    t = std::isnan (t) ? 0.0f : std::clamp (t, 0.0f, 1.0f);

    const float out = y0 + (y1 - y0) * t + 4.0f * b * t * (1.0f - t);
    return std::clamp (out, -72.0f, 0.0f);
}

float DynCurve::eval (float inputDb) const
{
    const int n = std::clamp ((int) count, 2, maxPoints);
    const float level = std::isnan (inputDb) ? -60.0f : std::clamp (inputDb, -60.0f, 0.0f);

    // The last segment is the fallback when no right end reaches the level.
    int segment = n - 2;
    for (int i = 0; i < n - 1; ++i)
    {
        // A level exactly on an inner point takes the segment to its left; both sides give the
        // same output there because the bends vanish.
        if (x[(size_t) i + 1] * 0.1f >= level)
        {
            segment = i;
            break;
        }
    }
    return evalSegment (segment, level);
}

// Works in stages on one array of output levels: sample, smooth, copy out, steepen the low end,
// then convert to gain. table, and smoothedOut unless it is null, must hold gainTableSize entries.
void DynCurve::buildGainTable (float widthDb, float* smoothedOut, float* table) const
{
    constexpr int size = gainTableSize;

    auto c = *this;
    // The copy fixes the end points, so K is 360 and L is 960, and the indices below rely on that.
    c.sanitise();
    const int n = c.count;

    const auto nearest = [] (double v) { return (int) std::lround (v); }; // halves away from zero
    const auto levelOf = [] (int j) { return (double) j / 10.0 - 96.0; };

    // Width in 0.5 dB steps; wider than 48 dB would reach past the table's ends.
    const double w = std::isfinite (widthDb) ? std::clamp (nearest (widthDb * 2.0) * 0.5, 0.0, 48.0) : 0.0;

    const int K = c.x[0] + 960;      // index of the first point (-60 dB)
    const int L = c.x[(size_t) n - 1] + 960; // index of the last point (0 dB)

    // Half the width in 0.1 dB entries, split between the two averages. A 6 dB width gives 30, so
    // e and d are both 15; at 48 dB, e + d is 240 and the samples reach exactly entries 120 and
    // 1200.
    const int half = nearest (5.0 * w);
    const int e = half >= 1 ? std::max (half / 2, 1) : 0;
    const int d = half >= 1 ? std::max (half - half / 2, 1) : 0;

    // The second average reads d entries past the end points, and each of those was averaged from
    // e more, hence e + d on both sides.
    const int lo = std::max (K - e - d, 0);
    const int hi = std::min (L + e + d, size - 1);

    const double x0 = c.x[0] * 0.1, x1 = c.x[1] * 0.1, y0 = c.y[0] * 0.1, y1 = c.y[1] * 0.1;
    const double xl = c.x[(size_t) n - 1] * 0.1, xp = c.x[(size_t) n - 2] * 0.1;
    const double yl = c.y[(size_t) n - 1] * 0.1, yp = c.y[(size_t) n - 2] * 0.1;
    // The slope of the bend term is +4b over the segment width at its start and -4b at its end.
    // COMP ends at (7 - 8) / 24, about -0.04 dB per dB.
    const double slopeStart = (y1 - y0 + 4.0 * c.bend[0] * 0.1) / std::max (x1 - x0, 0.01);
    const double slopeEnd = (yl - yp - 4.0 * c.bend[(size_t) n - 2] * 0.1) / std::max (xl - xp, 0.01);

    float raw[size] = {};
    for (int j = lo; j <= hi; ++j)
    {
        const double v = levelOf (j);
        if (v < x0)
            raw[j] = (float) (y0 + (v - x0) * slopeStart);
        else if (v > xl)
            raw[j] = (float) (yl + (v - xl) * slopeEnd);
        else
            raw[j] = c.eval ((float) v);
    }

    if (half >= 1)
    {
        // Two box averages: 2e + 1 values, then 2d + 1 of those, only within the points.
        // The second lands back in raw, whose values inside the points are used up by then.
        float first[size] = {};
        // The windows are symmetric, so straight stretches keep their values and only corners and
        // bends are rounded.
        for (int j = K - d; j <= L + d; ++j)
        {
            double sum = 0.0;
            for (int k = j - e; k <= j + e; ++k)
                sum += raw[k];
            first[j] = (float) (sum / (2 * e + 1));
        }
        for (int j = K; j <= L; ++j)
        {
            double sum = 0.0;
            for (int k = j - d; k <= j + d; ++k)
                sum += first[k];
            raw[j] = (float) (sum / (2 * d + 1));
        }
    }

    // Has to happen before the next loop, which changes raw in place.
    if (smoothedOut != nullptr)
        std::copy (raw, raw + size, smoothedOut);

    // Below -60 dB output the curve falls five times faster.
    auto* soft = raw;
    // The two slopes meet at -60 dB, so there is no jump: -62 becomes -70 and -72 becomes -120.
    for (int j = K; j <= L; ++j)
        if (soft[j] < -60.0f)
            soft[j] = (soft[j] + 60.0f) * 5.0f - 60.0f;

    // Five entries span 0.5 dB, so doubling the difference gives dB per dB. A slope of at least 1
    // keeps the gain from rising as the input falls below -60 dB, and the bound of 0 keeps the
    // output from dropping above 0 dB.
    const double under = std::max (2.0 * (soft[K + 5] - soft[K]), 1.0);
    const double over = std::max (2.0 * (soft[L] - soft[L - 5]), 0.0);

    for (int j = 0; j < size; ++j)
    {
        double out;
        if (j < K)
            out = soft[K] - (K - j) * 0.1 * under;
        else if (j > L)
            out = soft[L] + (j - L) * 0.1 * over;
        else
            out = soft[j];

        // Gain is output minus input. LIMIT with zero width holds -12 dB output above the last
        // point, so the entry for 0 dB is -12 and the one for +24 dB is -36.
        table[j] = (float) std::clamp (out - levelOf (j), -120.0, 24.0);
    }
}

//==============================================================================
void DynCurveFeed::publish (const DynCurve& curve)
{
    Record r;
    r.count = curve.count;
    r.x = curve.x;
    r.y = curve.y;
    r.bend = curve.bend;

    // Taken once the record is complete, so writers hold each other up only for the write itself.
    const std::lock_guard<std::mutex> g (writerLock);
    feed.write (r);
}

bool DynCurveFeed::read (DynCurve& out, uint32_t& version) const noexcept
{
    const auto before = feed.sequence();
    if ((before & 1u) != 0)
        return false;

    // Read into a local record, so out and version stay unchanged on failure. The second look at
    // the sequence stops a newer publication from being returned under the older version.
    Record r;
    if (! feed.read (r) || feed.sequence() != before)
        return false;

    out.count = r.count;
    out.preset = -1;
    out.x = r.x;
    out.y = r.y;
    out.bend = r.bend;
    version = before;
    return true;
}
} // namespace palix
