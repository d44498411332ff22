#include "engine/fx/UnitDispatch.h"

#include "engine/fx/FilterUnit.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Delay.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/IrEngine.h"
#include "engine/fx/units/Reverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace palix::fx
{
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
        case fxtype::reverb:
        {
            const int a = reverbAlgorithm (values[5]);
            if (a < 4)
                return kindReverbHall + a;
            return irFileReady ? kindReverbIrFile : kindReverbIrEngine;
        }
        case fxtype::degrade: return decodeSwitch (values[9]) ? (int32_t) kindDegradeTape : (int32_t) fxtype::degrade;
        case fxtype::gater: return values[9] >= 0.5f ? (int32_t) kindGaterSteps : (int32_t) fxtype::gater;
        default: return type;
    }
}

//==============================================================================
void UnitSlot::prepareInline (double sampleRate) noexcept
{
    needsUpdate = true;
    phaser.prepare (sampleRate);
    compressor.prepare (sampleRate);
    gate.prepare (sampleRate);
    transient.prepare (sampleRate);
    dynamics.prepare (sampleRate);
    multiband.prepare (sampleRate);
}

void updateUnit (UnitSlot& slot) noexcept
{
    const auto& p = slot.values;
    switch (slot.type)
    {
        case fxtype::delay:
            if (auto* d = slot.units.delay())
                d->update (p[0], p[1], p[2], p[3], p[9]);
            break;

        case fxtype::reverb:
        case fxtype::convolution:
        {
            const int a = slot.type == fxtype::convolution ? 4 : reverbAlgorithm (p[5]);
            if (a < 4)
            {
                if (auto* r = slot.units.reverb())
                {
                    r->update (p[0], p[1], p[2], p[3], p[4], a);
                    r->setShimmer (p[9], p[6]);
                }
            }
            else if (auto* e = slot.units.irEngine())
            {
                e->update (p[0], p[1], p[2], p[3], p[4]);
                e->updateShared (p[6], p[7], p[8]);
            }
            break;
        }

        case fxtype::chorus:
            if (auto* c = slot.units.chorus())
                c->update (p[0], p[1], p[2], p[3], p[4]);
            break;

        case fxtype::phaser: slot.phaser.update (p[0], p[1], p[2], p[3], p[4]); break;

        case fxtype::flanger:
            if (auto* f = slot.units.flanger())
                f->update (p[0], p[1], p[2], p[3], p[4]);
            break;

        case fxtype::filter:
            if (auto* f = slot.units.filter())
                f->update (p.data());
            break;

        case fxtype::compression: slot.compressor.update (p[0], p[1], p[2], p[3], p[4], p[5]); break;
        case fxtype::gate: slot.gate.update (p[0], p[1], p[2], p[3]); break;
        case fxtype::transient: slot.transient.update (p[0], p[1], p[2], p[8], p[9]); break;
        case fxtype::dynamics:
            slot.dynamics.update (p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[9], p[7], p[8]);
            break;
        case fxtype::multiband: slot.multiband.update (p.data()); break;

        default: break;
    }
}

namespace
{
    // The slot blend: per sample the mix cursor moves, the ramp r moves towards its
    // target, the unit gets r * x, and the slot writes x + r * mix * (y' - x) with
    // y' = y + (1 - r) * x while r < 1. A unit with an aligned dry output a (`Aligned`)
    // also gets (r - r * mix) * (a' - x) added, a' taking (1 - r) * x back like y'.
    template <bool Aligned, typename Unit>
    void blendPiece (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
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
            [[maybe_unused]] float altL = 0.0f, altR = 0.0f;
            if constexpr (Aligned)
                unit (wetL, wetR, altL, altR);
            else
                unit (wetL, wetR);
            if (r < 1.0f)
            {
                wetL += (1.0f - r) * dryL;
                wetR += (1.0f - r) * dryR;
                if constexpr (Aligned)
                {
                    altL += (1.0f - r) * dryL;
                    altR += (1.0f - r) * dryR;
                }
            }
            float outL = dryL + r * m * (wetL - dryL);
            float outR = dryR + r * m * (wetR - dryR);
            if constexpr (Aligned)
            {
                const float altPart = r - r * m;
                outL += altPart * (altL - dryL);
                outR += altPart * (altR - dryR);
            }
            left[j] = outL;
            if (right != nullptr)
                right[j] = outR;
        }
        slot.ramp = r;
        cursor = m;
    }

    template <typename Unit>
    void blend (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n, float& cursor,
                float step, float target, Unit&& unit) noexcept
    {
        blendPiece<false> (rack, slot, left, right, n, cursor, step, target, unit);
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

    // Runs the piece through a unit inside the slot blend.
    auto run = [&] (auto& unit)
    {
        blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
               [&unit] (float& l, float& r) { unit.processSample (l, r); });
    };

    // The units with a glide time: reset when asked, set the glide, then run.
    auto runSmoothed = [&] (auto& unit, float smoothingSeconds)
    {
        if (takeReset (slot, kind))
            unit.reset();
        unit.setSmoothing (smoothingSeconds);
        run (unit);
    };

    // The LFO units: reset when asked, lock the phase to the song, then run.
    auto runLocked = [&] (auto& unit)
    {
        if (takeReset (slot, kind))
            unit.reset();
        lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, kind, rack.clock, position);
        run (unit);
    };

    // The inline units: reset when asked, then run.
    auto runInline = [&] (auto& unit)
    {
        if (takeReset (slot, kind))
            unit.reset();
        run (unit);
    };

    // The MIDI-triggered units: their queue replays this piece's part of the block's
    // key-gate events.
    auto runTriggered = [&] (auto& unit)
    {
        if (takeReset (slot, kind))
            unit.reset();
        unit.getQueue().setUp (rack.triggers, rack.triggerCount, position, rack.triggerGate);
        run (unit);
    };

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
            run (unit);
            return;
        }

        case fxtype::convolution:
        case kindReverbIrEngine:
        case kindReverbIrFile:
        {
            if (kind == kindReverbIrFile && slot.ir.getConvolution() != nullptr)
            {
                runFileIr (rack, slot, left, right, n, mixCursor, mixStep, rampTarget);
                return;
            }
            auto* engine = slot.units.irEngine();
            if (engine == nullptr) // a stored CONVOLUTION before its engine exists
            {
                passThrough (mixCursor, mixStep, n);
                slot.resetRequests |= resetBitOfKind (kindReverbIrEngine);
                slot.runningKind = kindNone;
                slot.ramp = 0.0f;
                return;
            }
            if (takeReset (slot, kindReverbIrEngine))
                engine->reset();
            run (*engine);
            return;
        }

        case fxtype::delay: runSmoothed (*slot.units.delay(), slot.smoothing[1]); return;
        case fxtype::filter: runSmoothed (*slot.units.filter(), slot.smoothing[0]); return;

        case fxtype::chorus: runLocked (*slot.units.chorus()); return;
        case fxtype::phaser: runLocked (slot.phaser); return;
        case fxtype::flanger: runLocked (*slot.units.flanger()); return;

        case fxtype::compression: runInline (slot.compressor); return;
        case fxtype::gate: runInline (slot.gate); return;
        case fxtype::transient: runTriggered (slot.transient); return;
        case fxtype::dynamics: runTriggered (slot.dynamics); return;
        case fxtype::multiband:
        {
            auto& unit = slot.multiband;
            if (takeReset (slot, kind))
                unit.reset();
            blendPiece<true> (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                              [&unit] (float& l, float& r, float& al, float& ar) { unit.processSample (l, r, al, ar); });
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
