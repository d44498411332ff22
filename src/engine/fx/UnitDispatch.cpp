/*
 * Decides which unit kind a slot needs, hands the slot's values to that unit, and runs a piece of
 * audio through it in place. runUnit() goes by runningKind, while updateUnit() goes by type and
 * values, so the two agree only when the running kind was derived from the same values. Around the
 * unit, one of the blend loops mixes dry and wet and advances two states that outlive the piece:
 * the slot's ramp and the caller's mix cursor. Resets are requested as bits in the slot and
 * carried out just before the unit next runs.
 */
#include "engine/fx/UnitDispatch.h"

#include "engine/fx/FilterUnit.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Delay.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/IrEngine.h"
#include "engine/fx/FxRack.h"
#include "engine/fx/units/Resonator.h"
#include "engine/fx/units/PitchShifter.h"
#include "engine/fx/units/Reverb.h"
#include "engine/fx/units/Stutter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace palix::fx
{
juce::String formatSignificant9 (double x)
{
    // Zero and non-finite values leave early because their logarithm gives no usable digit count,
    // and converting an infinite one to int is undefined.
    if (x == 0.0 || ! std::isfinite (x))
        return x == 0.0 ? juce::String ("0.00000000") : juce::String (x);

    // The number of decimals is nine less the digits before the point: 123.456 has three, so d is
    // 6 and the text is 123.456000. For 0.00123 the count is -2, so d is 11 and the leading zeros
    // are not counted as significant.
    const int d = 9 - ((int) std::floor (std::log10 (std::abs (x))) + 1);
    const double scale = std::pow (10.0, (double) d);
    const double rounded = std::round (x * scale) / scale; // halves away from zero
    char text[400];
    // From ten digits before the point on, d is negative: the rounding above then works on tens or
    // hundreds, and printf gets 0 decimals. 12345678901 gives d = -2 and prints as 12345678900.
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
            // Relies on the four algorithmic reverb kinds having consecutive values, in the order
            // of the algorithm numbers, starting at kindReverbHall.
            if (a < 4)
                return kindReverbHall + a;
            // Without a ready file the algorithms from 4 up play through the IR engine, so the
            // slot still has a reverb to run.
            return irFileReady ? kindReverbIrFile : kindReverbIrEngine;
        }
        case fxtype::degrade: return decodeSwitch (values[9]) ? (int32_t) kindDegradeTape : (int32_t) fxtype::degrade;
        // The threshold must stay the same as in updateUnit(); otherwise one gater would run while
        // the other received the values.
        case fxtype::gater: return values[9] >= 0.5f ? (int32_t) kindGaterSteps : (int32_t) fxtype::gater;
        default: return type;
    }
}

//==============================================================================
void UnitSlot::prepareInline (double sampleRate) noexcept
{
    // Only the units held inside the slot are prepared here; the heap units are not touched. The
    // flag asks for the values to be handed over again after the preparation.
    needsUpdate = true;
    phaser.prepare (sampleRate);
    gaterLfo.prepare (sampleRate);
    gaterSteps.prepare (sampleRate);
    crush.prepare (sampleRate);
    tape.prepare (sampleRate);
    distortion.prepare (sampleRate);
    utility.prepare (sampleRate);
    exciter.prepare (sampleRate);
    // The feed pointer is passed on at this point, so eqFeed has to be set before the slot is
    // prepared; FxSlot does it in its constructor.
    eq.prepare (sampleRate, eqFeed);
    freqShifter.prepare (sampleRate);
    compressor.prepare (sampleRate);
    gate.prepare (sampleRate);
    transient.prepare (sampleRate);
    dynamics.prepare (sampleRate);
    multiband.prepare (sampleRate);
}

// Hands the values to the unit that plays the slot's type. A heap unit that does not exist yet is
// skipped without a trace, so its values have to be handed over again once it is there.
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
            // A stored CONVOLUTION has no algorithm choice of its own: 4 is the first number past
            // the algorithmic reverbs and leads straight to the IR engine.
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

        case fxtype::degrade:
            // The same switch on p9 as in wantedKindOf(), so that the values reach the unit that
            // kind will run. Tape and crush read different parts of the value set, which is why
            // only the chosen one is updated.
            if (decodeSwitch (p[9]))
                slot.tape.update (p[3], p[4], p[5], p[6], p[7], p[8]);
            else
                slot.crush.update (p[0], p[1], p[2], p[3], p[4]);
            break;

        case fxtype::gater:
            if (p[9] >= 0.5f)
                slot.gaterSteps.update (p[0], p[1], p[3], p[4], p[5], p[6]);
            else
                slot.gaterLfo.update (p[0], p[1], p[2], p[3], p[8]);
            break;

        case fxtype::stutter:
            if (auto* st = slot.units.stutter())
                st->update (p.data(), slot.sync);
            break;

        case fxtype::resonator:
            if (auto* r = slot.units.resonator())
                r->update (p.data());
            break;

        case fxtype::distortion: slot.distortion.update (p[0], p[1], p[2], p[3], p[4], p[5], p[9]); break;
        case fxtype::eq: slot.eq.update (p[0], p[1], p[2], p[3], slot.layoutSequence); break;
        case fxtype::freqshift: slot.freqShifter.update (p[0], p[1], p[2], p[3]); break;
        case fxtype::utility: slot.utility.update (p.data()); break;
        case fxtype::exciter: slot.exciter.update (p[0], p[1], p[2], p[8], p[9]); break;

        case fxtype::pitch:
            if (auto* ps = slot.units.pitch())
                ps->update (p[0], p[1], p[2], p[3]);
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
    // True when the ramp rests at 1 or above for the whole piece and the piece is
    // stereo: the blend's ramp steps, its partial-ramp terms and its mono checks then
    // drop out of the loop, and what is left are the very same operations.
    inline bool settledStereo (float r, float target, const float* right) noexcept
    {
        // An exact comparison is enough because the ramp loops clamp to the target and so land on
        // it exactly. A ramp resting at 0 does not count as settled, since it still needs the
        // partial-ramp terms.
        return juce::exactlyEqual (r, target) && ! (r < 1.0f) && right != nullptr;
    }

    // The slot blend: per sample the mix cursor moves, the ramp r moves towards its
    // target, the unit gets r * x, and the slot writes x + r * mix * (y' - x) with
    // y' = y + (1 - r) * x while r < 1. `Settled`: settledStereo holds. The unit's
    // processSample is called directly, so that a unit whose step is inline in its
    // header has it carried by the loop.
    template <bool Settled, typename Unit>
    void blendRun (float rampStep, float* left, float* right, int n, float& ramp, float& cursor, float step,
                   float target, Unit& unit) noexcept
    {
        // Ramp and cursor are worked on in locals and stored after the loop, so the next piece
        // carries on where this one ended.
        float r = ramp;
        float m = cursor;
        for (int j = 0; j < n; ++j)
        {
            // The cursor moves before it is used, so the first sample already has one step of the
            // mix change and the last one has all n.
            m += step;
            if constexpr (! Settled)
            {
                // The clamp keeps the ramp from overshooting: from 0.95 with a step of 0.1 and a
                // target of 1, it becomes exactly 1.
                if (r < target)
                    r = std::min (r + rampStep, target);
                else if (r > target)
                    r = std::max (r - rampStep, target);
            }

            const float dryL = left[j];
            // Settled guarantees a right channel, so the pointer is tested only in the other
            // variant. In mono the unit still gets two channels, the right one fed with 0.
            const float dryR = Settled || right != nullptr ? right[j] : 0.0f;
            float wetL = r * dryL, wetR = r * dryR;
            unit.processSample (wetL, wetR);
            if (! Settled && r < 1.0f)
            {
                // Gives back the share of the input that was withheld from the unit. At r = 0.25
                // the unit gets 0.25 x and 0.75 x is added here, so a unit that changes nothing
                // leaves the signal as it was.
                wetL += (1.0f - r) * dryL;
                wetR += (1.0f - r) * dryR;
            }
            // With x = 1, r = 0.5, m = 0.5 and a silent unit, the wet signal is 0.5 after the step
            // above, and the output is 1 + 0.25 * (0.5 - 1) = 0.875. At r = 0 the input comes out
            // unchanged.
            left[j] = dryL + r * m * (wetL - dryL);
            if (Settled || right != nullptr)
                right[j] = dryR + r * m * (wetR - dryR);
        }
        ramp = r;
        cursor = m;
    }

    template <typename Unit>
    void blend (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
                float& cursor, float step, float target, Unit& unit) noexcept
    {
        // One test per piece suffices: a ramp that equals its target at the start does not move
        // within the piece.
        if (settledStereo (slot.ramp, target, right))
            blendRun<true> (rack.rampStep, left, right, n, slot.ramp, cursor, step, target, unit);
        else
            blendRun<false> (rack.rampStep, left, right, n, slot.ramp, cursor, step, target, unit);
    }

    // The slot blend of a unit that runs a stretch of samples at a time: the same
    // arithmetic as blend(), in three passes over at most 64 samples (the ramped inputs,
    // the unit, the mix) instead of one.
    template <bool Settled, typename Unit>
    void blendBlockRun (float rampStep, float* left, float* right, int n, float& ramp, float& cursor,
                        float step, float target, Unit& unit) noexcept
    {
        constexpr int chunk = 64;
        // The scratch lives on the stack, so the audio thread allocates nothing here. Its fixed
        // size is why longer pieces are cut: 150 samples run as 64, 64 and 22.
        float wetL[chunk], wetR[chunk], rs[chunk], ms[chunk];
        float r = ramp;
        float m = cursor;
        for (int start = 0; start < n; start += chunk)
        {
            const int count = std::min (chunk, n - start);
            float* l = left + start;
            float* rt = right != nullptr ? right + start : nullptr;
            for (int j = 0; j < count; ++j)
            {
                m += step;
                if constexpr (! Settled)
                {
                    if (r < target)
                        r = std::min (r + rampStep, target);
                    else if (r > target)
                        r = std::max (r - rampStep, target);
                }
                // The ramp and cursor of each sample are kept because the mix pass runs only after
                // the unit has done the whole stretch, when r and m have already moved on to its
                // end.
                rs[j] = r;
                ms[j] = m;
                wetL[j] = r * l[j];
                wetR[j] = r * (Settled || rt != nullptr ? rt[j] : 0.0f);
            }
            // The unit works on the scratch buffers only, so the dry signal is still intact in l
            // and rt for the mix pass, which then overwrites it sample by sample.
            unit.processBlock (wetL, wetR, count);
            for (int j = 0; j < count; ++j)
            {
                const float rj = rs[j];
                const float dryL = l[j];
                const float dryR = Settled || rt != nullptr ? rt[j] : 0.0f;
                float yL = wetL[j], yR = wetR[j];
                if (! Settled && rj < 1.0f)
                {
                    yL += (1.0f - rj) * dryL;
                    yR += (1.0f - rj) * dryR;
                }
                l[j] = dryL + rj * ms[j] * (yL - dryL);
                if (Settled || rt != nullptr)
                    rt[j] = dryR + rj * ms[j] * (yR - dryR);
            }
        }
        ramp = r;
        cursor = m;
    }

    template <typename Unit>
    void blendBlock (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
                     float& cursor, float step, float target, Unit& unit) noexcept
    {
        if (settledStereo (slot.ramp, target, right))
            blendBlockRun<true> (rack.rampStep, left, right, n, slot.ramp, cursor, step, target, unit);
        else
            blendBlockRun<false> (rack.rampStep, left, right, n, slot.ramp, cursor, step, target, unit);
    }

    // The slot blend of a unit whose wet path is delayed: the unit hands back, with its
    // wet output, the ramped input delayed as much, and the dry part of the mix is taken
    // from that: out = x + r * m * (y' - x) + (r - r * m) * (a' - x), with y' and a' the
    // wet and the aligned dry plus (1 - r) * x while r < 1.
    template <typename Unit>
    void blendAligned (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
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
            float wetL = r * dryL, wetR = r * dryR, alignedL = 0.0f, alignedR = 0.0f;
            unit (wetL, wetR, alignedL, alignedR);
            if (r < 1.0f)
            {
                wetL += (1.0f - r) * dryL;
                wetR += (1.0f - r) * dryR;
                // The aligned dry was made from the ramped input too, so it needs the same
                // withheld share as the wet signal.
                alignedL += (1.0f - r) * dryL;
                alignedR += (1.0f - r) * dryR;
            }
            // The two shares add up to r. At r = 1 and m = 0.25 they are 0.25 and 0.75, and the
            // undelayed x cancels out, leaving 0.25 wet plus 0.75 aligned dry; mixing in the
            // undelayed x would comb against the delayed wet. At r = 0 both are 0 and x passes
            // unchanged.
            const float wetShare = r * m, dryShare = r - r * m;
            left[j] = dryL + wetShare * (wetL - dryL) + dryShare * (alignedL - dryL);
            if (right != nullptr)
                right[j] = dryR + wetShare * (wetR - dryR) + dryShare * (alignedR - dryR);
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
        // Clears just this kind's bit, so requests for other kinds stay pending until those kinds
        // run.
        slot.resetRequests &= ~bit;
        slot.needsUpdate = true;
        return true;
    }

    // The audio is processed in place, so passing it means leaving it alone. The cursor still has
    // to travel: 64 samples at a step of 0.001 move it by 0.064, as a blend loop would, and the
    // mix stays in time for what follows.
    void passThrough (float& cursor, float step, int n) noexcept { cursor += (float) n * step; }
} // namespace

// Runs n samples starting at `position` within the block; right is null for mono. The caller owns
// the mix cursor and hands the same one to successive pieces, while the ramp is kept in the slot.
void runUnit (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
              float& mixCursor, float mixStep, float rampTarget, int position) noexcept
{
    // An empty call changes nothing, neither the cursor nor the ramp nor a pending reset.
    if (left == nullptr || n <= 0)
        return;

    // Flushes denormals to zero until the function returns, since decaying feedback tails would
    // otherwise reach them and slow the processing down.
    juce::ScopedNoDenormals noDenormals;
    const int32_t kind = slot.runningKind;

    // missing heap unit: pass the audio, drop to kind 0 and reset before first use
    if (! slot.units.hasUnitsFor (kind))
    {
        passThrough (mixCursor, mixStep, n);
        // Uses the local copy of the kind, so the bit is that of the kind being dropped. With the
        // ramp at 0, a unit that starts later is blended in from the dry signal.
        slot.resetRequests |= resetBitOfKind (kind);
        slot.runningKind = kindNone;
        slot.ramp = 0.0f;
        return;
    }

    // Runs the piece through a unit inside the slot blend.
    auto run = [&] (auto& unit)
    {
        blend (rack, slot, left, right, n, mixCursor, mixStep, rampTarget, unit);
    };

    // The inline units and PITCH: reset when asked, then run.
    auto runPlain = [&] (auto& unit)
    {
        if (takeReset (slot, kind))
            unit.reset();
        run (unit);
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
        // Locked after the reset, so that the reset cannot undo the phase taken from the song.
        lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, kind, rack.clock, position);
        run (unit);
    };

    // The MIDI-triggered units: their queue replays this piece's part of the block's
    // key-gate events.
    auto runTriggered = [&] (auto& unit)
    {
        if (takeReset (slot, kind))
            unit.reset();
        // Set up for each piece, because the position decides which of the block's events fall
        // into it, and after the reset, so that the reset cannot disturb it.
        unit.getQueue().setUp (rack.triggers, rack.triggerCount, position, rack.triggerGate);
        run (unit);
    };

    // Apart from the IR engine, the heap units below are dereferenced without a test: that relies
    // on hasUnitsFor() having answered for this very kind above.
    switch (kind)
    {
        case kindReverbHall:
        case kindReverbPlate:
        case kindReverbRoom:
        case kindReverbSpring:
        {
            auto& unit = *slot.units.reverb();
            // The four algorithms share one reverb unit, but the request is looked up under the
            // kind that is running.
            if (takeReset (slot, kind))
                unit.clear();
            blendBlock (rack, slot, left, right, n, mixCursor, mixStep, rampTarget, unit);
            return;
        }

        case fxtype::convolution:
        case kindReverbIrEngine:
        case kindReverbIrFile:
        {
            // A file kind whose convolution is not there goes on to the IR engine below instead of
            // falling silent.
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
            // Whichever of the three kinds led here, the engine's reset is tracked under
            // kindReverbIrEngine. The branch above requests the same bit, so an engine that turns
            // up later is cleared before its first sample.
            if (takeReset (slot, kindReverbIrEngine))
                engine->reset();
            run (*engine);
            return;
        }

        case fxtype::delay: runSmoothed (*slot.units.delay(), slot.smoothing[1]); return;
        case fxtype::filter: runSmoothed (*slot.units.filter(), slot.smoothing[0]); return;

        case fxtype::chorus:
        {
            // A stretch at a time: the sweep's sines of the stretch are worked out together.
            auto& unit = *slot.units.chorus();
            if (takeReset (slot, kind))
                unit.reset();
            lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, kind, rack.clock, position);
            blendBlock (rack, slot, left, right, n, mixCursor, mixStep, rampTarget, unit);
            return;
        }
        case fxtype::phaser: runLocked (slot.phaser); return;
        case fxtype::flanger: runLocked (*slot.units.flanger()); return;

        case fxtype::gater:
        {
            auto& unit = slot.gaterLfo;
            if (takeReset (slot, kind))
                unit.reset();
            if (lockLfoPhase (unit.getLfo(), slot.lock, slot.runningKind, kind, rack.clock, position))
                unit.declickJump(); // a locate: glide to the new phase's gain
            run (unit);
            return;
        }

        case kindGaterSteps:
        {
            auto& unit = slot.gaterSteps;
            if (takeReset (slot, kind))
                unit.reset();
            // The pattern is taken before the steps are locked, so the lock already works with the
            // pattern that this piece plays.
            unit.takePattern();
            lockGaterSteps (unit, slot.lock, slot.runningKind, rack.clock, position);
            run (unit);
            return;
        }

        case fxtype::degrade:
            if (takeReset (slot, kind))
                slot.crush.reset();
            run (slot.crush);
            return;

        case kindDegradeTape:
        {
            auto& unit = slot.tape;
            if (takeReset (slot, kind))
                unit.reset();
            // The lambda adapts the unit's four-value step to the blend. It holds the unit by
            // reference, which is fine because it is used only during this call.
            blendAligned (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                          [&unit] (float& l, float& r, float& al, float& ar) { unit.processSample (l, r, al, ar); });
            return;
        }

        case fxtype::stutter:
        {
            auto& unit = *slot.units.stutter();
            if (takeReset (slot, kind))
                unit.reset();
            Stutter::Piece piece;
            piece.events = rack.triggers;
            piece.eventCount = rack.triggerCount;
            piece.keyHeldBefore = rack.triggerGate;
            piece.position = position;
            piece.tempo = rack.tempo;
            piece.blockSongPosition = rack.clock.songPosition;
            piece.transportBeatsPerSample = rack.clock.beatsPerSample;
            // Must come before the run: it hands the unit the block's events, the gate state and
            // the song position that go with this piece.
            unit.beginPiece (piece);
            run (unit);
            return;
        }

        case fxtype::resonator:
        {
            auto& unit = *slot.units.resonator();
            if (takeReset (slot, kind))
                unit.reset();
            // After the reset, so that the notes of the rack reach a cleared unit and are not
            // wiped again.
            if (rack.notes != nullptr)
                unit.syncNotes (*rack.notes);
            // This unit does its own blending: it gets the ramp, its target and the mix cursor in
            // place of a call to blend().
            unit.process (left, right, n, slot.ramp, rampTarget, rack.rampStep, mixCursor, mixStep);
            return;
        }

        case fxtype::distortion: runPlain (slot.distortion); return;
        case fxtype::eq: runPlain (slot.eq); return;
        case fxtype::utility: runPlain (slot.utility); return;
        case fxtype::exciter: runPlain (slot.exciter); return;
        case fxtype::pitch: runPlain (*slot.units.pitch()); return;

        case fxtype::freqshift:
        {
            auto& unit = slot.freqShifter;
            if (takeReset (slot, kind))
                unit.reset();
            blendAligned (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                          [&unit] (float& l, float& r, float& dl, float& dr) { unit.processSample (l, r, dl, dr); });
            return;
        }

        case fxtype::compression: runPlain (slot.compressor); return;
        case fxtype::gate: runPlain (slot.gate); return;
        case fxtype::transient: runTriggered (slot.transient); return;
        case fxtype::dynamics: runTriggered (slot.dynamics); return;
        case fxtype::multiband:
        {
            auto& unit = slot.multiband;
            if (takeReset (slot, kind))
                unit.reset();
            blendAligned (rack, slot, left, right, n, mixCursor, mixStep, rampTarget,
                          [&unit] (float& l, float& r, float& al, float& ar) { unit.processSample (l, r, al, ar); });
            return;
        }

        default:
            // no unit for this kind here: the audio passes, the ramp follows at once
            passThrough (mixCursor, mixStep, n);
            // Unlike the missing-unit path, this keeps runningKind and requests no reset.
            slot.ramp = rampTarget;
            return;
    }
}
} // namespace palix::fx
