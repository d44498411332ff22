/*
 * Turns a breakpoint list into a 257-entry table and reads it back by interpolation. A write
 * replaces non-finite numbers with zero, rebuilds the triple buffer's back copy with its table,
 * and publishes it whole, so the reader never evaluates a segment. Curves flagged as identity
 * bypass the table on lookup.
 */
#include "engine/voice/ModCurve.h"

#include <algorithm>
#include <cmath>

namespace palix
{

float curveSegmentValue (const CurvePoint& a, const CurvePoint& b, float x) noexcept
{
    const float t = (x - a.x) / std::max (b.x - a.x, 0.000001f);
    // With a.y 0, b.y 1 and a curve of 0.25 the control level is 0.75, so the middle of the
    // segment gives 0.5 * 0.75 + 0.25 = 0.625 instead of 0.5.
    const float c = std::clamp ((a.y + b.y) * 0.5f + a.curve, 0.0f, 1.0f);
    const float u = 1.0f - t;
    return u * u * a.y + 2.0f * u * t * c + t * t * b.y;
}

namespace
{
    float curveAt (const CurvePoint* p, int count, float x) noexcept
    {
        if (count <= 0)
            return x;
        if (x <= p[0].x)
            return p[0].y;
        if (count == 1 || x >= p[count - 1].x)
            return p[count - 1].y;

        for (int i = 0; i + 1 < count; ++i)
        {
            const auto& a = p[i];
            const auto& b = p[i + 1];
            if (a.x <= x && x <= b.x)
                return curveSegmentValue (a, b, x);
        }
        return p[count - 1].y;
    }

    CurvePoint sanitised (CurvePoint p) noexcept
    {
        const auto fin = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
        return { fin (p.x), fin (p.y), fin (p.curve) };
    }
} // namespace

void ModCurve::Half::setPoints (Half& half, const CurvePoint* points, int count) noexcept
{
    const int n = (count < 0 || points == nullptr) ? 0 : std::min (count, kMaxPoints);
    half.points.fill ({});
    for (int i = 0; i < n; ++i)
        half.points[(size_t) i] = sanitised (points[i]);
    half.count = n;

    const auto& p = half.points;
    // The second point's curve is not compared, because no segment starts there.
    half.identity = (uint8_t) (n <= 1
                               || (n == 2 && p[0].x == 0.0f && p[0].y == 0.0f && p[0].curve == 0.0f
                                   && p[1].x == 1.0f && p[1].y == 1.0f));

    for (int j = 0; j < kTableSize; ++j)
    {
        const float x = (float) j / 256.0f;
        const float v = half.identity != 0 ? x : curveAt (p.data(), n, x);
        half.table[(size_t) j] = std::clamp (v, 0.0f, 1.0f);
    }
}

ModCurve::Half ModCurve::Half::identityCurve() noexcept
{
    Half h;
    const CurvePoint line[2] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    setPoints (h, line, 2);
    return h;
}

float ModCurve::Half::lookup (float x) const noexcept
{
    if (identity != 0)
        return x;
    const float xc = std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f;
    const float a = xc * 256.0f;
    // At x = 1, a is 256 and i stops at 255 with a fraction of 1, which yields table[256], the
    // last entry.
    const int i = std::min ((int) a, 255);
    return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (a - (float) i);
}

ModCurve::ModCurve() : halves (Half::identityCurve()) {}

void ModCurve::setPoints (const CurvePoint* points, int count) noexcept
{
    std::lock_guard<std::mutex> g (writers);
    // The lock covers filling and publishing, so two writers cannot fill the same back copy.
    Half::setPoints (halves.back(), points, count);
    halves.publish();
}

} // namespace palix
