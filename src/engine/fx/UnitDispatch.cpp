#include "engine/fx/UnitDispatch.h"

#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Delay.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/Reverb.h"
#include "params/SyncDivisions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace palix::fx
{
namespace
{
    // A division as (length index, feel) of the tempo-sync lengths.
    struct Div
    {
        int length;
        int feel;
    };

    constexpr int straight = 0, dotted = 1, triplet = 2;

    // DELAY time, CHORUS, PHASER, FLANGER and GATER rates.
    constexpr std::array<Div, 14> standardTable { {
        { 4, straight },  // 2 BAR
        { 5, straight },  // 1 BAR
        { 6, dotted },    // 1/2.
        { 6, straight },  // 1/2
        { 7, dotted },    // 1/4.
        { 7, straight },  // 1/4
        { 8, dotted },    // 1/8.
        { 7, triplet },   // 1/4T
        { 8, straight },  // 1/8
        { 8, triplet },   // 1/8T
        { 9, dotted },    // 1/16.
        { 9, straight },  // 1/16
        { 9, triplet },   // 1/16T
        { 10, straight }, // 1/32
    } };

    constexpr std::array<Div, 12> stutterTable { {
        { 7, straight },  // 1/4
        { 8, dotted },    // 1/8.
        { 7, triplet },   // 1/4T
        { 8, straight },  // 1/8
        { 9, dotted },    // 1/16.
        { 8, triplet },   // 1/8T
        { 9, straight },  // 1/16
        { 10, dotted },   // 1/32.
        { 9, triplet },   // 1/16T
        { 10, straight }, // 1/32
        { 10, triplet },  // 1/32T
        { 11, straight }, // 1/64
    } };

    // REVERB IR pre-delay; entry 0 is "OFF".
    constexpr std::array<Div, 11> preDelayTable { {
        { -1, straight }, // OFF
        { 11, straight }, // 1/64
        { 10, straight }, // 1/32
        { 9, triplet },   // 1/16T
        { 9, straight },  // 1/16
        { 9, dotted },    // 1/16.
        { 8, triplet },   // 1/8T
        { 8, straight },  // 1/8
        { 8, dotted },    // 1/8.
        { 7, triplet },   // 1/4T
        { 7, straight },  // 1/4
    } };

    Div divisionOf (int type, int division) noexcept
    {
        auto pick = [division] (const auto& table) { return table[(size_t) std::clamp (division, 0, (int) table.size() - 1)]; };
        if (type == fxStutter)
            return pick (stutterTable);
        if (type == reverbIrType)
            return pick (preDelayTable);
        return pick (standardTable);
    }

    float clampP (float p, float hi) noexcept { return p > 0.0f ? std::min (p, hi) : 0.0f; }
} // namespace

int reverbAlgorithm (float p) noexcept { return (int) std::floor (5.0f * clampP (p, 0.999f)); }

int effectiveType (int type, float p5) noexcept
{
    return type == fxReverb && reverbAlgorithm (p5) == 4 ? reverbIrType : type;
}

int syncDivisionCount (int type) noexcept
{
    if (type == fxStutter)
        return (int) stutterTable.size();
    if (type == reverbIrType)
        return (int) preDelayTable.size();
    return (int) standardTable.size();
}

int syncDivisionOf (float p, int type) noexcept
{
    return (int) std::floor ((float) syncDivisionCount (type) * clampP (p, 0.999f));
}

double syncDivisionBeatsOf (int type, int division) noexcept
{
    const auto d = divisionOf (type, division);
    return d.length < 0 ? 0.0 : syncDivisionBeats (d.length, d.feel);
}

juce::String syncDivisionNameOf (int type, int division)
{
    const auto d = divisionOf (type, division);
    if (d.length < 0)
        return "OFF";
    return syncDivisionName ((double) d.length / 13.0, d.feel);
}

SyncedValue syncedParamValue (int type, int division, float tempoBpm, bool stepMode) noexcept
{
    SyncedValue v;
    double tempo = tempoBpm;

    auto seconds = [&] { return 60.0 / tempo * syncDivisionBeatsOf (type, division); };

    if (type == fxStutter)
    {
        if (! (tempo > 0.0))
            tempo = 120.0;
        const double t = seconds();
        v.outOfRange = (t > 2.0002 || t < 0.0049995) ? 1 : 0;
        const double phys = std::clamp (t, 0.005, 2.0);
        v.physical = (float) phys;
        v.normalised = (float) std::clamp (std::log (phys / 0.005) / std::log (400.0), 0.0, 1.0);
        v.synced = 1;
        return v;
    }

    const bool known = type == fxDelay || type == fxChorus || type == fxPhaser || type == fxFlanger
                       || type == fxGater || type == reverbIrType;
    if (! (tempo > 0.0) || ! known)
        return v;

    if (type == reverbIrType)
    {
        const double t = seconds();
        v.outOfRange = (t > 0.50005 || t < 0.0) ? 1 : 0;
        const double phys = std::clamp (t, 0.0, 0.5);
        const double n = std::sqrt (std::min (2.0 * phys, 1.0));
        v.physical = (float) phys;
        v.normalised = std::isfinite (n) ? (float) n : 0.0f;
    }
    else if (type == fxDelay)
    {
        const double t = seconds();
        v.outOfRange = (t > 2.0002 || t < 0.0009999) ? 1 : 0;
        const double phys = std::clamp (t, 0.001, 2.0);
        v.physical = (float) phys;
        v.normalised = (float) std::cbrt ((phys - 0.001) / 1.999);
    }
    else
    {
        const double f = 1.0 / seconds();
        double lo = 0.02, hi = 8.0, span = 7.98;
        if (type == fxFlanger)
            hi = 5.0, span = 4.98;
        else if (type == fxGater)
            lo = 0.1, hi = stepMode ? 64.0 : 20.0, span = stepMode ? 63.9 : 19.9;

        v.outOfRange = (f > hi * 1.0001 || f < lo * 0.9999) ? 1 : 0;
        const double phys = std::clamp (f, lo, hi);
        v.physical = (float) phys;
        v.normalised = type == fxGater ? (float) std::sqrt (std::clamp ((phys - lo) / span, 0.0, 1.0))
                                       : (float) std::cbrt ((phys - lo) / span);
        v.isRate = 1;
    }
    v.synced = 1;
    return v;
}

juce::String formatSignificant9 (double x)
{
    if (x == 0.0 || ! std::isfinite (x))
        return x == 0.0 ? juce::String ("0.00000000") : juce::String (x);

    const int d = 9 - ((int) std::floor (std::log10 (std::abs (x))) + 1);
    const double scale = std::pow (10.0, (double) d);
    const double rounded = std::round (x * scale) / scale; // halves away from zero
    char text[400];
    std::snprintf (text, sizeof (text), "%.*f", std::max (d, 0), rounded);
    return juce::String (text);
}

int32_t wantedKindOf (int32_t type, const std::array<float, 10>& values, bool irFileReady) noexcept
{
    switch (type)
    {
        case fxReverb:
        {
            const int a = reverbAlgorithm (values[5]);
            if (a < 4)
                return kindReverbHall + a;
            return irFileReady ? kindReverbIrFile : kindReverbIrEngine;
        }
        case fxDegrade: return std::isfinite (values[9]) && values[9] >= 0.5f ? (int32_t) kindDegradeTape : (int32_t) fxDegrade;
        case fxGater: return values[9] >= 0.5f ? (int32_t) kindGaterSteps : (int32_t) fxGater;
        default: return type;
    }
}

//==============================================================================
void UnitSlot::prepareInline (double sampleRate) noexcept
{
    needsUpdate = true;
    phaser.prepare (sampleRate);
}

void updateUnit (UnitSlot& slot) noexcept
{
    const auto& p = slot.values;
    switch (slot.type)
    {
        case fxDelay:
            if (auto* d = slot.units.delay())
                d->update (p[0], p[1], p[2], p[3], p[9]);
            break;

        case fxReverb:
        {
            const int a = reverbAlgorithm (p[5]);
            if (a < 4)
            {
                if (auto* r = slot.units.reverb())
                {
                    r->update (p[0], p[1], p[2], p[3], p[4], a);
                    r->setShimmer (p[9], p[6]);
                }
            }
            break;
        }

        case fxChorus:
            if (auto* c = slot.units.chorus())
                c->update (p[0], p[1], p[2], p[3], p[4]);
            break;

        case fxPhaser: slot.phaser.update (p[0], p[1], p[2], p[3], p[4]); break;

        case fxFlanger:
            if (auto* f = slot.units.flanger())
                f->update (p[0], p[1], p[2], p[3], p[4]);
            break;

        default: break;
    }
}

namespace
{
    // The slot blend: per sample the mix cursor moves, the ramp r moves towards its
    // target, the unit gets r * x, and the slot writes x + r * mix * (y' - x) with
    // y' = y + (1 - r) * x while r < 1.
    template <typename Unit>
    void blend (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
                float& cursor, float step, float target, Unit&& unit) noexcept
    {
        float r = slot.ramp;
        float m = cursor;
        const float rampStep = rack.rampStep;
        for (int j = 0; j < n; ++j)
        {
            m += step;
            if (r < target)
                r = std::min (r + rampStep, target);
            else if (r > target)
                r = std::max (r - rampStep, target);

            const float dryL = left[j];
            const float dryR = right != nullptr ? right[j] : 0.0f;
            float wetL = r * dryL, wetR = r * dryR;
            unit (wetL, wetR);
            if (r < 1.0f)
            {
                wetL += (1.0f - r) * dryL;
                wetR += (1.0f - r) * dryR;
            }
            left[j] = dryL + r * m * (wetL - dryL);
            if (right != nullptr)
                right[j] = dryR + r * m * (wetR - dryR);
        }
        slot.ramp = r;
        cursor = m;
    }

    // Clears the kind's state when its reset bit is set; true when it was.
    bool takeReset (UnitSlot& slot, int32_t kind) noexcept
    {
        const auto bit = resetBitOfKind (kind);
        if ((slot.resetRequests & bit) == 0)
            return false;
        slot.resetRequests &= ~bit;
        slot.needsUpdate = true;
        return true;
    }

    void passThrough (float& cursor, float step, int n) noexcept { cursor += (float) n * step; }
} // namespace

void runUnit (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
              float& mixCursor, float mixStep, float rampTarget, int position) noexcept
{
    if (left == nullptr || n <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    const int32_t kind = slot.runningKind;

    // missing heap unit: pass the audio, drop to kind 0 and reset before first use
    if (! slot.units.hasUnitsFor (kind))
    {
        passThrough (mixCursor, mixStep, n);
        slot.resetRequests |= resetBitOfKind (kind);
        slot.runningKind = kindNone;
        slot.ramp = 0.0f;
        return;
    }

    switch (kind)
    {
        case kindReverbHall:
        case kindReverbPlate:
        case kindReverbRoom:
        case kindReverbSpring:
        {
            auto& unit = *slot.units.reverb();
            if (takeReset (slot, kind))
                unit.clear();
            blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                   [&unit] (float& l, float& r) { unit.processSample (l, r); });
            return;
        }

        case fxDelay:
        {
            auto& unit = *slot.units.delay();
            if (takeReset (slot, kind))
                unit.reset();
            unit.setSmoothing (slot.secondSmoothingTime);
            blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                   [&unit] (float& l, float& r) { unit.processSample (l, r); });
            return;
        }

        case fxChorus:
        {
            auto& unit = *slot.units.chorus();
            if (takeReset (slot, kind))
                unit.reset();
            lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, fxChorus, rack.clock, position);
            blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                   [&unit] (float& l, float& r) { unit.processSample (l, r); });
            return;
        }

        case fxPhaser:
        {
            auto& unit = slot.phaser;
            if (takeReset (slot, kind))
                unit.reset();
            lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, fxPhaser, rack.clock, position);
            blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                   [&unit] (float& l, float& r) { unit.processSample (l, r); });
            return;
        }

        case fxFlanger:
        {
            auto& unit = *slot.units.flanger();
            if (takeReset (slot, kind))
                unit.reset();
            lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, fxFlanger, rack.clock, position);
            blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                   [&unit] (float& l, float& r) { unit.processSample (l, r); });
            return;
        }

        default:
            // no unit for this kind here: the audio passes, the ramp follows at once
            passThrough (mixCursor, mixStep, n);
            slot.ramp = rampTarget;
            return;
    }
}
} // namespace palix::fx
