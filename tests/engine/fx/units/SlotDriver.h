#pragma once

// A small stand-in for the rack's per-slot runner: it switches a slot's kind the
// way the rack does (ramp down, switch, reset, ramp up), so the dispatch and the
// lifecycle can be exercised without the whole rack.

#include "engine/fx/UnitDispatch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fxtest
{
struct TestSlot
{
    palix::fx::UnitSlot unit;
    bool on = true;
    float mix = 1.0f;
    float previousMix = 1.0f;

    // Hands over type and values (what the rack's parameter hand-over does).
    void handOver (int type, const std::array<float, 10>& values)
    {
        unit.type = type;
        unit.values = values;
        unit.wantedKind = palix::fx::wantedKindOf (type, values, false);
        unit.units.unitsInUse.store (palix::fx::unitsForKind (unit.runningKind) | palix::fx::unitsForType (type));
        if (unit.runningKind == unit.wantedKind)
            palix::fx::updateUnit (unit);
        else
            unit.needsUpdate = true;
    }

    // Settles the slot at once (after prepare): running kind = wanted when the units exist.
    void settle()
    {
        if (unit.runningKind != unit.wantedKind)
        {
            if (! unit.units.hasUnitsFor (unit.wantedKind))
            {
                unit.resetRequests |= palix::fx::resetBitOfKind (unit.runningKind);
                unit.runningKind = 0;
                unit.ramp = 0.0f;
                return;
            }
            unit.runningKind = unit.wantedKind;
            palix::fx::updateUnit (unit);
            unit.resetRequests |= palix::fx::resetBitOfKind (unit.runningKind);
        }
        unit.ramp = on ? 1.0f : 0.0f;
    }

    void process (const palix::fx::RackContext& rack, float* left, float* right, int n)
    {
        using namespace palix::fx;
        float cursor = previousMix;
        previousMix = mix;
        const float step = (mix - cursor) / (float) std::max (n, 1);
        auto& u = unit;
        int p = 0;
        while (p < n)
        {
            bool rampDown = false;
            if (u.ramp > 0.0f)
                rampDown = ! on || u.runningKind != u.wantedKind;
            else
            {
                if (u.runningKind != u.wantedKind && ! u.units.hasUnitsFor (u.wantedKind))
                {
                    u.resetRequests |= resetBitOfKind (u.runningKind);
                    u.runningKind = 0;
                    return;
                }
                if (u.runningKind != u.wantedKind)
                {
                    u.runningKind = u.wantedKind;
                    updateUnit (u);
                    u.resetRequests |= resetBitOfKind (u.runningKind);
                }
                if (! on)
                {
                    u.resetRequests |= resetBitOfKind (u.runningKind);
                    return;
                }
            }
            int m = n - p;
            float target = 1.0f;
            if (rampDown)
            {
                if (u.ramp > 0.0f)
                    m = std::min (m, std::max (1, (int) std::ceil (u.ramp / rack.rampStep)));
                target = 0.0f;
            }
            runUnit (rack, u, left + p, right != nullptr ? right + p : nullptr, m, cursor, step, target, p);
            p += m;
        }
    }
};

// The message thread's unit set-up pass for one slot.
inline void setUpUnits (TestSlot& s, double sampleRate, bool prepared = true)
{
    palix::fx::UnitSetUpContext ctx;
    ctx.wanted = palix::fx::unitsForType (s.unit.type) | s.unit.units.unitsInUse.load();
    ctx.rackPrepared = prepared;
    ctx.sampleRate = sampleRate;
    ctx.blocked = s.unit.units.retireRequest.load();
    s.unit.units.ensureUnits (ctx);
    s.unit.units.retireRequest.store (ctx.request);
}

// The audio thread's retirement at the start of a block.
inline void retireAtBlockStart (TestSlot& s)
{
    s.unit.units.retireUnwanted (palix::fx::unitsToKeep (s.unit.type, s.unit.runningKind, s.unit.wantedKind));
}

inline std::array<float, 10> values (std::initializer_list<std::pair<int, float>> set)
{
    std::array<float, 10> v {};
    for (auto [i, x] : set)
        v[(size_t) i] = x;
    return v;
}
} // namespace fxtest
