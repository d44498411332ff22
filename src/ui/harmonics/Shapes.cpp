/*
 * Builds, checks, evaluates and fits shapes, and turns a wave into a point list. That takes two
 * steps: waveToShapeSamples renders partials to levels, then fitShape places breakpoints on them,
 * with fitSegmentCurve choosing each bend and segmentFitError measuring the miss. Fitting and
 * shapeValueAt share the segment rule palix::curveSegmentValue, so a fit is judged by the curve
 * that is later read. The preset functions return fresh lists, and the clipboard is the one piece
 * of shared state. The indexing helpers check no ranges, so callers have to keep to whole triples.
 */
#include "ui/harmonics/Shapes.h"

#include "engine/voice/ModCurve.h"
#include "engine/voice/WavetableFile.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace
{
    // Integer division ignores an incomplete triple at the end; validateShapePoints rejects such
    // lists.
    int pointCount (const ShapePoints& p) { return (int) (p.size() / 3); }

    palix::CurvePoint pointAt (const ShapePoints& p, int i)
    {
        return { p[(size_t) (3 * i)], p[(size_t) (3 * i + 1)], p[(size_t) (3 * i + 2)] };
    }

    ShapePoints flat (std::initializer_list<palix::CurvePoint> points)
    {
        ShapePoints out;
        out.reserve (points.size() * 3);
        for (const auto& p : points)
            out.insert (out.end(), { p.x, p.y, p.curve });
        return out;
    }

    ShapePoints sineShape()
    {
        // Nine points on one cycle; each segment's bend makes it pass through the sine at its
        // middle (unclamped, a segment reaches its ends' mean plus half its bend there).
        const auto s = [] (double x) { return 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * x); };
        ShapePoints out;
        out.reserve (9 * 3);
        for (int i = 0; i <= 8; ++i)
        {
            const double x = i / 8.0;
            // The quarter points are written exactly, free of the sine's rounding.
            const float y = i % 4 == 0 ? 0.5f : i == 2 ? 1.0f : i == 6 ? 0.0f : (float) s (x);
            // Twice the gap between the sine and the chord at the segment's middle. The first
            // segment runs from 0.5 to about 0.854 with a mean of 0.677, the sine there is 0.691,
            // and the bend comes to about 0.029. The last point starts no segment and gets 0.
            const double bend = i == 8 ? 0.0 : 2.0 * (s ((i + 0.5) / 8.0) - (s (x) + s ((i + 1) / 8.0)) / 2.0);
            out.insert (out.end(), { (float) x, y, (float) bend });
        }
        return out;
    }

    ShapePoints sampleAndHoldShape()
    {
        static constexpr float levels[8] = { 0.625f, 0.25f, 0.875f, 0.5f, 0.125f, 1.0f, 0.375f, 0.75f };
        ShapePoints out;
        out.reserve (16 * 3);
        for (int k = 0; k < 8; ++k)
        {
            // Each level is held by two points of equal height. The hold ends 0.01 early, the
            // least gap between points, so the jump becomes a steep segment: the first step holds
            // to 0.115 and the next starts at 0.125. Eight steps use up all 16 points.
            const float end = k == 7 ? 1.0f : (float) (k + 1) / 8.0f - 0.01f;
            out.insert (out.end(), { (float) k / 8.0f, levels[k], 0.0f, end, levels[k], 0.0f });
        }
        return out;
    }

    bool validSpan (const std::vector<float>& y, int s, int e)
    {
        // With s not negative and e above s, e is positive, so the cast to an unsigned size cannot
        // wrap.
        return s >= 0 && e > s && (size_t) e < y.size();
    }

    // The least distance between two breakpoints of a fit, in samples.
    int breakpointGap (int lastIndex)
    {
        // The extra sample keeps fitted points further apart than minShapePointGap. For a last
        // index of 2048 the product is about 20.48, so the gap is 22 samples, or 0.0107 of the
        // cycle.
        return (int) std::ceil ((double) lastIndex * (double) 0.01f) + 1;
    }

    // Judges a split by its worst single miss, while refineCost below sums the squares over both
    // sides: splitting chases peaks, refining the overall fit.
    float splitError (const std::vector<float>& y, int a, int t, int b, int span)
    {
        return std::max (segmentFitError (y, a, t, span).maxError, segmentFitError (y, t, b, span).maxError);
    }

    double refineCost (const std::vector<float>& y, int a, int p, int b, int span)
    {
        return segmentFitError (y, a, p, span).sumSquares + segmentFitError (y, p, b, span).sumSquares;
    }
} // namespace

//==============================================================================
juce::String lfoShapeName (int kind)
{
    static const char* const names[] = { "SINE", "TRIANGLE", "SAW UP", "SAW DOWN", "SQUARE", "S&H", "RAMP" };
    // Kinds count from 1, so 0 can stand for no shape. The order of the names has to follow the
    // cases in lfoShapePoints.
    return kind >= 1 && kind <= 7 ? juce::String (names[kind - 1]) : juce::String();
}

ShapePoints lfoShapePoints (int kind)
{
    switch (kind)
    {
        case 1: return sineShape();
        case 2: return flat ({ { 0, 0.5f }, { 0.25f, 1 }, { 0.75f, 0 }, { 1, 0.5f } });
        case 3: return flat ({ { 0, 0 }, { 1, 1 } });
        case 4: return flat ({ { 0, 1 }, { 1, 0 } });
        // The falling edge is 0.01 wide around 0.5, because two points may not share an x.
        case 5: return flat ({ { 0, 1 }, { 0.495f, 1 }, { 0.505f, 0 }, { 1, 0 } });
        case 6: return sampleAndHoldShape();
        case 7: return flat ({ { 0, 0 }, { 0.5f, 1 }, { 1, 1 } });
        default: return {};
    }
}

juce::String curveShapeName (int kind)
{
    static const char* const names[] = { "LINEAR", "SOFT", "HARD", "S-CURVE", "FIXED" };
    return kind >= 1 && kind <= 5 ? juce::String (names[kind - 1]) : juce::String();
}

ShapePoints curveShapePoints (int kind, bool bipolar)
{
    switch (kind)
    {
        case 1: return flat ({ { 0, 0, 0 }, { 1, 1, 0 } });
        // A bend moves the segment's middle by half its size. The unipolar 0.35 lifts the level at
        // x = 0.5 from 0.5 to 0.675; the bipolar pair gives 0.15 at 0.25 and 0.85 at 0.75,
        // mirrored about the centre.
        case 2: return bipolar ? flat ({ { 0, 0, -0.2f }, { 0.5f, 0.5f, 0.2f }, { 1, 1, 0 } })
                               : flat ({ { 0, 0, 0.35f }, { 1, 1, 0 } });
        case 3: return bipolar ? flat ({ { 0, 0, 0.2f }, { 0.5f, 0.5f, -0.2f }, { 1, 1, 0 } })
                               : flat ({ { 0, 0, -0.35f }, { 1, 1, 0 } });
        // Already symmetric about 0.5, so both polarities share one list.
        case 4: return flat ({ { 0, 0, -0.25f }, { 0.5f, 0.5f, 0.25f }, { 1, 1, 0 } });
        case 5: return bipolar ? flat ({ { 0, 0.5f, 0 }, { 1, 0.5f, 0 } }) : flat ({ { 0, 1, 0 }, { 1, 1, 0 } });
        default: return {};
    }
}

ShapePoints reverseShape (const ShapePoints& points)
{
    const int n = pointCount (points);
    ShapePoints out;
    out.reserve ((size_t) n * 3);
    for (int i = 0; i < n; ++i)
    {
        // Points are read from the back and x is flipped, which keeps x ascending. RAMP, with
        // levels 0, 1, 1 at 0, 0.5, 1, becomes 1, 1, 0 at the same places.
        const auto p = pointAt (points, n - 1 - i);
        // Point i starts the mirror of old segment n - 2 - i; the last keeps the old last value.
        const float curve = i < n - 1 ? points[(size_t) (3 * (n - 2 - i) + 2)] : points[(size_t) (3 * (n - 1) + 2)];
        out.insert (out.end(), { 1.0f - p.x, p.y, curve });
    }
    return out;
}

// Returns the shared list itself, so assigning through the reference changes what every later
// caller sees. There is no lock.
ShapePoints& shapeClipboard()
{
    static ShapePoints clipboard;
    return clipboard;
}

bool validateShapePoints (ShapePoints& p)
{
    if (p.size() % 3 != 0)
        return false;
    const int n = pointCount (p);
    if (n < minShapePoints || n > maxShapePoints)
        return false;
    // Has to precede the range checks, because comparisons with NaN are false and would let it
    // through.
    if (! std::all_of (p.begin(), p.end(), [] (float v) { return std::isfinite (v); }))
        return false;

    const auto x = [&p] (int i) -> float& { return p[(size_t) (3 * i)]; };
    for (int i = 0; i < n; ++i)
    {
        // Equal neighbours are accepted here and separated below. Earlier points are clamped in
        // place by now, so a list that returns false may be partly changed.
        if (x (i) < -0.0001f || x (i) > 1.0001f || (i > 0 && x (i) < x (i - 1)))
            return false;
        x (i) = std::clamp (x (i), 0.0f, 1.0f);
        p[(size_t) (3 * i + 1)] = std::clamp (p[(size_t) (3 * i + 1)], 0.0f, 1.0f);
        p[(size_t) (3 * i + 2)] = std::clamp (p[(size_t) (3 * i + 2)], -1.0f, 1.0f);
    }

    // The end points are moved, not tested: a list that starts at 0.2 is stretched to start at 0.
    x (0) = 0.0f;
    x (n - 1) = 1.0f;
    // Inner points are pushed apart forward, then pulled back from the end: a list crowded at
    // the start spreads out, and none passes the last point.
    for (int i = 1; i <= n - 2; ++i)
        if (x (i) < x (i - 1) + minShapePointGap - 0.0001f)
            x (i) = x (i - 1) + minShapePointGap;
    // Inner points 0.995 and 0.998 become 0.995 and 1.005 in the forward pass, and 0.98 and 0.99
    // here. Sixteen points need at most 0.15 of the range, so there is room for all gaps. The
    // 0.0001 keeps rounding from shifting points that are already far enough apart.
    for (int i = n - 2; i >= 1; --i)
        if (x (i) > x (i + 1) - minShapePointGap + 0.0001f)
            x (i) = x (i + 1) - minShapePointGap;
    return true;
}

float shapeValueAt (const ShapePoints& points, float x)
{
    const int n = pointCount (points);
    if (n == 0)
        return 0.0f;
    if (x <= points[0])
        return points[1];
    if (n == 1 || x >= points[(size_t) (3 * (n - 1))])
        return points[(size_t) (3 * (n - 1) + 1)];
    for (int i = 0; i + 1 < n; ++i)
    {
        const auto a = pointAt (points, i), b = pointAt (points, i + 1);
        if (a.x <= x && x <= b.x)
            return palix::curveSegmentValue (a, b, x);
    }
    // Reached when no segment holds x, as with NaN.
    return points[(size_t) (3 * (n - 1) + 1)];
}

std::vector<float> waveToShapeSamples (const float amplitudes[256], const float phases[256])
{
    constexpr int frameSize = 2048;
    const auto frame = wtio::harmonicsToFrame (amplitudes, phases, frameSize);
    float peak = 0.0f;
    for (float s : frame)
        peak = std::max (peak, std::abs (s));
    // The size test guards the indexing below. The peak serves this silence test alone; the wave
    // is not scaled by it.
    if ((int) frame.size() != frameSize || ! (peak > 1.0e-9f))
        return {};

    std::vector<float> out ((size_t) frameSize + 1);
    // Maps -1..1 to 0..1 with silence at 0.5: a sample of 0.5 becomes 0.75, and 1.3 is clipped to
    // 1.
    for (int k = 0; k < frameSize; ++k)
        out[(size_t) k] = std::clamp (frame[(size_t) k] * 0.5f + 0.5f, 0.0f, 1.0f);
    out[(size_t) frameSize] = out[0];
    return out;
}

float fitSegmentCurve (const std::vector<float>& y, int s, int e)
{
    if (! validSpan (y, s, e) || e - s < 2)
        return 0.0f;
    // b is the level at the start and a the one at the end. The segment is treated as a quadratic
    // through both with one free control level, whose weight at t is 2t(1 - t).
    const double b = y[(size_t) s], a = y[(size_t) e], mid = (a + b) / 2.0;
    double rw = 0.0, ww = 0.0;
    for (int k = s + 1; k < e; ++k)
    {
        const double t = (double) (k - s) / (double) (e - s);
        const double w = 2.0 * t * (1.0 - t);
        const double r = y[(size_t) k] - (1.0 - t) * (1.0 - t) * b - t * t * a;
        rw += r * w;
        ww += w * w;
    }
    // Least squares gives the control level as rw / ww, and the curve is its distance from the
    // chord's middle. Samples 0, 0.7, 1 give w = 0.5 and r = 0.45, so the control is 0.9 and the
    // curve 0.4, which passes through 0.7 again.
    const double control = ww > 0.0 ? std::clamp (rw / ww, 0.0, 1.0) : mid;
    return (float) std::clamp (control - mid, -1.0, 1.0);
}

SegmentFit segmentFitError (const std::vector<float>& y, int s, int e, int span)
{
    SegmentFit fit;
    // An invalid span returns zero error, which reads like a perfect fit; worstIndex -1 tells it
    // apart from a measured one.
    if (! validSpan (y, s, e) || span <= 0)
        return fit;
    const float fspan = (float) span;
    const palix::CurvePoint from { (float) s / fspan, y[(size_t) s], fitSegmentCurve (y, s, e) };
    const palix::CurvePoint to { (float) e / fspan, y[(size_t) e], 0.0f };
    for (int k = s + 1; k < e; ++k)
    {
        const float err = std::abs (palix::curveSegmentValue (from, to, (float) k / fspan) - y[(size_t) k]);
        fit.sumSquares += (double) err * (double) err;
        // The first inner sample is taken even with no error, so worstIndex is set whenever there
        // is one. Ties keep the earlier sample.
        if (fit.worstIndex < 0 || err > fit.maxError)
        {
            fit.maxError = err;
            fit.worstIndex = k;
        }
    }
    return fit;
}

ShapePoints fitShape (const std::vector<float>& y)
{
    if (y.size() < 3)
        return {};
    const int last = (int) y.size() - 1;
    const int d = breakpointGap (last);
    std::vector<int> bp { 0, last };
    bp.reserve ((size_t) maxShapePoints);

    // Split the worst segment at the position that leaves the smaller of its two worst
    // errors, until every segment fits or there are 16 points.
    while ((int) bp.size() < maxShapePoints)
    {
        int pick = -1, worstAt = 0;
        // Starting at 0.002 makes this the tolerance: a segment that misses by no more is left
        // alone.
        float worst = 0.002f;
        for (size_t j = 0; j + 1 < bp.size(); ++j)
        {
            // A new point needs d samples on both sides. This also ensures lo <= hi for the clamp
            // below.
            if (bp[j + 1] - bp[j] < 2 * d)
                continue;
            const auto fit = segmentFitError (y, bp[j], bp[j + 1], last);
            if (fit.maxError > worst)
            {
                worst = fit.maxError;
                pick = (int) j;
                worstAt = fit.worstIndex;
            }
        }
        if (pick < 0)
            break;

        const int a = bp[(size_t) pick], b = bp[(size_t) pick + 1];
        const int lo = a + d, hi = b - d;
        int t = std::clamp (worstAt, lo, hi);
        float best = splitError (y, a, t, b, last);
        // Limits the search to about 65 positions. For the whole span of 2048, lo is 22 and hi
        // 2026, so the step is 31. The worst sample is tried first, as it may lie between these.
        const int step = std::max (1, (hi - lo) / 64);
        for (int o = lo; o <= hi; o += step)
        {
            const float c = splitError (y, a, o, b, last);
            if (c < best)
            {
                t = o;
                best = c;
            }
        }
        // Inserting right after the segment's start keeps bp ascending, which the spans rely on.
        bp.insert (bp.begin() + pick + 1, t);
    }

    // Move each inner point to where its two segments fit best overall.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 1; i + 1 < bp.size(); ++i)
        {
            const int lo = bp[i - 1] + d, hi = bp[i + 1] - d;
            if (hi <= lo)
                continue;
            int keep = bp[i];
            // The present position sets the cost to beat, so a move cannot worsen the fit.
            // Neighbours moved earlier in the pass already count.
            double best = refineCost (y, bp[i - 1], keep, bp[i + 1], last);
            const int step = std::max (1, (hi - lo) / 64);
            for (int p = lo; p <= hi; p += step)
            {
                const double c = refineCost (y, bp[i - 1], p, bp[i + 1], last);
                if (c < best)
                {
                    keep = p;
                    best = c;
                }
            }
            bp[i] = keep;
        }

    ShapePoints out;
    out.reserve (bp.size() * 3);
    for (size_t i = 0; i < bp.size(); ++i)
    {
        // Bends are computed afresh because refining has moved the breakpoints. Levels come
        // straight from the samples, and the outer breakpoints give x exactly 0 and 1.
        const float curve = i + 1 < bp.size() ? fitSegmentCurve (y, bp[i], bp[i + 1]) : 0.0f;
        out.insert (out.end(), { (float) bp[i] / (float) last, y[(size_t) bp[i]], curve });
    }
    return out;
}
} // namespace varn
