#pragma once

// A modulation response curve (the VEL, NOTE and AT sources pass through one each):
// up to 16 breakpoints, rendered into a 257-entry table so that a lookup is two
// reads and one interpolation.
//
// The message thread writes a whole new curve with setPoints; the audio thread
// calls takeLatest once per block and then reads a complete curve with lookup.
// The curves go through a triple buffer, so the reader never sees a curve that
// is half old and half new, however often the writer publishes.

#include "engine/handover/HandOver.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace palix
{

struct CurvePoint
{
    float x = 0.0f, y = 0.0f, curve = 0.0f;
};

// The segment from a to b at x (a.x <= x <= b.x): a quadratic Bezier in y over a linear x
// whose control level is the mid-point of the ends raised by a's curve, clamped to 0..1.
// Every curve and shape of the system is drawn and evaluated by this one rule.
float curveSegmentValue (const CurvePoint& a, const CurvePoint& b, float x) noexcept;

class ModCurve
{
public:
    static constexpr int kMaxPoints = 16;
    static constexpr int kTableSize = 257;

    struct Half
    {
        std::array<CurvePoint, kMaxPoints> points {};
        int32_t count = 0;
        uint8_t identity = 1;
        std::array<float, kTableSize> table {};

        // Rebuilds points, count, identity flag and table from a point list. A
        // negative count empties the curve; at most 16 points are used.
        static void setPoints (Half& half, const CurvePoint* points, int count) noexcept;
        float lookup (float x) const noexcept;
        static Half identityCurve() noexcept;
    };

    ModCurve();

    // Message thread, or a thread restoring state (writers are serialised):
    // builds and publishes a new curve.
    void setPoints (const CurvePoint* points, int count) noexcept;

    // Audio thread: takes the newest published curve; true when it changed.
    bool takeLatest() noexcept { return halves.update(); }
    // Audio thread: a curve is waiting that the next takeLatest takes.
    bool hasNewCurve() const noexcept { return halves.hasNews(); }

    // Audio thread: the curve's value at x.
    float lookup (float x) const noexcept { return halves.front().lookup (x); }
    static float lookup (const ModCurve& curve, float x) noexcept { return curve.lookup (x); }

    // Audio thread: the curve in use.
    const Half& active() const noexcept { return halves.front(); }

private:
    handover::TripleBuffer<Half> halves;
    std::mutex writers; // never taken by the audio thread
};

} // namespace palix
