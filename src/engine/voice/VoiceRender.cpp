/*
 * Prepares a synthesiser voice for each audio block: it turns parameters, note state and
 * modulation into the per-operator levels, frequencies, FM amounts and ramp starts that the sample
 * loop renders from. beginBlock runs the steps in a fixed order, since each reads what the one
 * before left: voicing lanes, glide, modulation, pitch factor, operator set-up, then the loop.
 * Work that depends on parameters alone is done once per ParamSnapshot and shared by the voices
 * reading it, and a voice whose inputs have not moved repeats its previous set-up. Each full
 * set-up also records what a hard stop would need, which captureTail turns into a short tail.
 * OperatorMath holds the formulas for both the shared and the modulated path, so the two agree.
 */
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace palix
{

namespace
{
    // Nearest integer of a value that may come from a modulation sum; values far
    // outside any list saturate instead of overflowing.
    int nearest (float v) noexcept
    {
        // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it
        // has to be caught first. Infinities give 0 as well; only finite values saturate.
        if (! std::isfinite (v))
            return 0;
        // Half away from zero, as lround rounds; in double the half added is exact.
        const double d = (double) std::clamp (v, -1.0e6f, 1.0e6f);
        // The cast truncates towards zero, so the half is added away from zero: 2.5 becomes 3.0
        // and gives 3, -2.5 becomes -3.0 and gives -3.
        return (int) (d < 0.0 ? d - 0.5 : d + 0.5);
    }

    // The modulation destinations the render reads (operator destinations + k).
    namespace dest
    {
        constexpr int coarse = 1, fine = 5, fb = 9, pan = 13, level = 17, oct = 21, semi = 25, semifine = 29,
                      hz = 33, uni = 37, det = 41, out = 45;
        // tuneA4, pitchWide, pitchSemis and pitchAll are used without + k: one destination serves
        // the whole voice. These and the other constants above 63 do not fit the 64-bit word
        // setUpOperators tests, so they are looked up through ModReach instead.
        constexpr int tuneA4 = 663, pitchWide = 664, pitchSemis = 665;
        constexpr int inGain = 676, follow = 680;
        constexpr int pitchAll = 744, pitchOp = 745;

        // FM amount from modulator m into carrier c (m != c): three per modulator.
        constexpr int fm (int m, int c) noexcept { return 49 + 3 * m + (c > m ? c - 1 : c); }
    } // namespace dest

    // Destination d (one of the operators' own, below 64) as a bit of a word.
    constexpr uint64_t bit (int d) noexcept { return uint64_t { 1 } << (unsigned) d; }

    constexpr int sourceWave = 0, sourceAudioIn = 2, sourcePluck = 3, sourceFormant = 4, sourceWavetable = 7;

    // The set-up's per-operator values from the parameters (through `param` and `has`) and
    // the modulation values: one place for each computation, whether a voice works it out
    // with its own modulation or the common set-up with modulation at 0.
    template <class Param, class Has>
    struct OperatorMath
    {
        // Everything here is borrowed: the two callables, the modulation values and the
        // key-tracking amounts must outlive the object. The callers keep them as locals, members
        // or the constants below for as long as they use the result.
        const Param& param;
        const Has& has;
        const float* mod;
        const KeyTrackAmounts& key;

        // A missing switch parameter counts as on, so an operator is silenced only by a switch
        // that exists and is at or below 0.5.
        bool on (int k) const noexcept { return ! has (slot::on + k) || param (slot::on + k, 1.0f) > 0.5f; }

        // Audible, or modulating another operator.
        bool wanted (int k) const noexcept
        {
            // Decided before the voicing lane's FM scale and before asking whether the modulated
            // operator is itself in use, so the answer depends only on this operator's output and
            // its three FM amounts. That is why setUpOperators need test only those destinations
            // before reusing the common answer.
            bool w = std::clamp (param (slot::out + k, 0.0f) + mod[dest::out + k], 0.0f, 1.0f) > 0.0001f;
            for (int j = 0; j < 4 && ! w; ++j)
                if (j != k && std::clamp (param (slot::fmAmount (k, j), 0.0f) + mod[dest::fm (k, j)], 0.0f, 1.0f) > 0.0001f)
                    w = true;
            return w;
        }

        float width (int k) const noexcept { return std::clamp (param (slot::width + k, 1.0f), 0.0f, 1.0f); }
        int unison (int k) const noexcept
        {
            // Full modulation spans the seven steps from 1 to 8, and rounding comes after the sum:
            // 3 voices with modulation 0.5 give 3.5 + 3 = 6.5, hence 7.
            return std::clamp (nearest (7.0f * mod[dest::uni + k] + param (slot::uni + k, 1.0f)), 1, 8);
        }
        float detune (int k) const noexcept { return std::clamp (param (slot::det + k, 0.0f) + mod[dest::det + k], 0.0f, 1.0f); }
        int tune (int k) const noexcept { return nearest (param (slot::tune + k, 0.0f)); }

        // RATIO and SEMI: the factor on the voice's frequency and pitch; HZ: the frequency.
        float tuning (int k, int mode) const noexcept
        {
            if (mode == 1)
            {
                // A sum in semitones. Only the two parameters are rounded to whole steps; the
                // modulation is not, so it can bend continuously between them. Octave 1 and
                // semitone 7 give 19, a factor of 2^(19/12), about 3.0.
                const float st = std::clamp (48.0f * mod[dest::oct + k] + 12.0f * (float) nearest (param (slot::oct + k, 0.0f))
                                                 + (float) nearest (param (slot::semi + k, 0.0f)) + 12.0f * mod[dest::semi + k]
                                                 + 48.0f * mod[dest::coarse + k],
                                             -60.0f, 60.0f);
                // Full scale is half a semitone either way, through the 0.5 in the next line: a
                // value of 0.5 adds 0.25 semitone.
                const float cents = std::clamp (param (slot::semifine + k, 0.0f) + mod[dest::semifine + k] + mod[dest::fine + k], -1.0f, 1.0f);
                return std::exp2 ((0.5f * cents + st) / 12.0f);
            }
            if (mode == 2)
            {
                // The multiplier choices "×0", "×0.001", "×0.01", "×0.1", "×1", "×10".
                static constexpr float multipliers[6] = { 0.0f, 0.001f, 0.01f, 0.1f, 1.0f, 10.0f };
                const int m = std::clamp (nearest (param (slot::multi + k, 0.0f)), 0, 5);
                // The range of 10 to 2000 is enforced before the multiplier, so results below 10
                // Hz remain reachable: 440 with choice 3 gives 44 Hz, and choice 0 stops the
                // frequency at 0.
                const float f = std::clamp (param (slot::freq + k, 0.0f) + 1990.0f * mod[dest::hz + k], 10.0f, 2000.0f) * multipliers[m];
                return keyTrackedFixedFrequency (f, key.amounts[(size_t) k]);
            }
            const int c = nearest (param (slot::coarse + k, 0.0f));
            // Modulation is added to the already rounded parameter and the sum is rounded again,
            // so a modulated ratio moves in whole steps. Only the fine amount below glides between
            // them.
            const int x = nearest (std::clamp ((float) c + 23.0f * mod[dest::coarse + k], -2.0f, 24.0f));
            const float ratio = x <= -2 ? 0.25f : (x <= -1 ? 0.5f : (x < 1 ? 1.0f : (float) x));
            const float fine = std::clamp (param (slot::fine + k, 0.0f) + mod[dest::fine + k], 0.0f, 1.0f);
            // Fine adds up to one whole ratio step, or up to the ratio itself below 1. Ratio 3
            // with fine 0.5 gives 3.5, while ratio 0.25 with fine 0.5 gives 0.375, so sub-octave
            // settings reach at most double their value.
            return std::min (ratio, 1.0f) * fine + ratio;
        }

        float keytrack (int k) const noexcept { return param (slot::keytrack + k, 0.0f); }
        float level (int k) const noexcept { return std::clamp (param (slot::level + k, 0.0f) + mod[dest::level + k], 0.0f, 1.0f); }
        float out (int k) const noexcept { return std::clamp (param (slot::out + k, 0.0f) + mod[dest::out + k], 0.0f, 1.0f); }
        void pan (int k, float& left, float& right) const noexcept
        {
            // A balance rather than a constant-power pan: the centre leaves both sides at 1 and
            // moving away only lowers the far side. p = 0.25 gives left 0.75 and right 1.
            const float p = std::clamp (param (slot::pan + k, 0.0f) + 2.0f * mod[dest::pan + k], -1.0f, 1.0f);
            left = p > 0.0f ? 1.0f - p : 1.0f;
            right = p < 0.0f ? 1.0f + p : 1.0f;
        }
        int source (int k) const noexcept { return nearest (param (slot::src + k, 0.0f)); }

        float inGain (int k) const noexcept
        {
            float g = param (slot::ingain + k, 0.0f);
            if (mod[dest::inGain + k] != 0.0f)
                g = std::clamp (g + 48.0f * mod[dest::inGain + k], -24.0f, 24.0f);
            // Limited again because the clamp above runs only with modulation present. The
            // decibels then become a linear factor, so 6 dB gives about 2.0 and the result stays
            // between about 0.063 and 15.8.
            g = std::clamp (g, -24.0f, 24.0f);
            return std::pow (10.0f, g / 20.0f);
        }
        float inFollow (int k) const noexcept
        {
            float follow = param (slot::follow + k, 0.0f);
            if (mod[dest::follow + k] != 0.0f)
                follow = std::clamp (follow + mod[dest::follow + k], 0.0f, 1.0f);
            return std::clamp (follow, 0.0f, 1.0f);
        }

        // Sync masters and ring sources of rendered operators are rendered too: up to four
        // passes over the rendered operators, stopping after a pass that adds nothing.
        void closeOverSyncAndRing (const bool* isOn, bool* needed, int32_t* syncSource, int32_t* ringSource, float* ringMix,
                                   bool& anySync, bool& anyRing) const noexcept
        {
            // Each operator's links are read once, in the first pass that finds it needed. A chain
            // running downwards takes the most passes: with 3 synced to 2, 2 to 1 and 1 to 0, pass
            // one adds 2, the next adds 1, the third adds 0 and the fourth adds nothing.
            bool visited[4] = { false, false, false, false };
            for (int k = 0; k < 4; ++k)
                syncSource[k] = ringSource[k] = -1;
            for (int pass = 0; pass < 4; ++pass)
            {
                bool added = false;
                for (int l = 0; l < 4; ++l)
                {
                    if (! needed[l] || visited[l])
                        continue;
                    visited[l] = true;
                    // The parameter counts from 1 with 0 for none, so subtracting 1 gives an
                    // operator index or -1. A missing parameter also means none.
                    const int sy = has (slot::sync + l) ? nearest (param (slot::sync + l, 0.0f)) - 1 : -1;
                    const int r = has (slot::ring + l) ? nearest (param (slot::ring + l, 0.0f)) - 1 : -1;
                    // A sync master that is switched off is ignored, as is an operator pointing at
                    // itself, and syncSource stays -1.
                    if (sy >= 0 && sy <= 3 && sy != l && isOn[sy])
                    {
                        syncSource[l] = sy;
                        added = added || ! needed[sy];
                        needed[sy] = true;
                        anySync = true;
                    }
                    // Unlike sync, the link is kept when the source is switched off. The source is
                    // then not rendered and counts as silence, so the carrier is scaled by 1 - mix
                    // rather than left untouched. ringMix is written only here, so its entry means
                    // nothing while ringSource is -1.
                    if (r >= 0 && r <= 3 && r != l)
                    {
                        ringSource[l] = r;
                        ringMix[l] = std::clamp (param (slot::ringmix + l, 1.0f), 0.0f, 1.0f);
                        if (isOn[r])
                        {
                            added = added || ! needed[r];
                            needed[r] = true;
                        }
                        // Both flags are only ever raised in this function, so callers must pass
                        // them in cleared.
                        anyRing = true;
                    }
                }
                if (! added)
                    break;
            }
        }

        // The FM amount of modulator m into carrier c (feedback on the diagonal, which the
        // voicing lane does not scale).
        float fm (int m, int c, float fmScale) const noexcept
        {
            float a = 0.0f;
            if (m == c)
                a = param (slot::fb + m, 0.0f) + mod[dest::fb + m];
            else
            {
                // The lane scale applies to the sum of parameter and modulation before the limit,
                // so a scaled amount still cannot exceed 1.
                a = param (slot::fmAmount (m, c), 0.0f) + mod[dest::fm (m, c)];
                if (fmScale != 1.0f)
                    a *= fmScale;
            }
            return std::clamp (a, 0.0f, 1.0f);
        }
    };

    template <class Param, class Has>
    OperatorMath<Param, Has> operatorMath (const Param& param, const Has& has, const float* mod, const KeyTrackAmounts& key) noexcept
    {
        return { param, has, mod, key };
    }

    // The modulation a voice has when no row reaches it.
    const float noModulation[numModDestinations] {};
    // Used with the common set-up, where no voice's key tracking may enter because the result is
    // shared.
    const KeyTrackAmounts noKeyTracking {};

} // namespace

float PALIXVoice::pitchFactor() noexcept
{
    const int channel = mpeChannel();
    // A voice on MPE channel 2 or above takes the wheel from the master bend parameter when there
    // is one; others use the voice's own wheel value. The per-note bend is multiplied in
    // separately below.
    const float wheel = channel >= 2 && hasParam (params, slot::masterBend) ? param (slot::masterBend, 0.0f) : pitchWheel;
    const float b = std::clamp (param (slot::wheelPitch, 0.0f) + wheel, -1.0f, 1.0f);
    int range = std::clamp (nearest (param (slot::bendRange, 2.0f)), 1, 24);
    // The split ranges replace the single range only if both parameters exist, and the sign of the
    // bend picks one. Unlike the single range, they may be 0, which disables that direction.
    if (param (slot::bendSplit, 0.0f) > 0.5f && hasParam (params, slot::bendUp) && hasParam (params, slot::bendDown))
        range = std::clamp (nearest (b >= 0.0f ? param (slot::bendUp, 2.0f) : param (slot::bendDown, 2.0f)), 0, 24);
    // b is a fraction of the range in semitones: half a bend with range 2 is one semitone, a
    // factor of about 1.059.
    float factor = std::exp2 (b * (float) range / 12.0f);

    if (channel >= 2 && mpeBend != 0.0f)
        factor *= std::exp2 (mpeBend * param (slot::perNoteBendRange, 48.0f) / 12.0f);

    const float* mod = modValues;
    if (mod[dest::tuneA4] != 0.0f || mod[dest::pitchWide] != 0.0f || mod[dest::pitchSemis] != 0.0f)
    {
        float u = 24.0f * mod[dest::pitchSemis] + 96.0f * mod[dest::pitchWide];
        if (mod[dest::tuneA4] != 0.0f)
        {
            const float a4 = param (slot::a4Hz, 440.0f);
            // The retuning is limited as a frequency and then expressed in semitones, so it can be
            // summed with the others: 440 with modulation 0.25 becomes 450 Hz, about 0.39
            // semitone.
            u += 12.0f * std::log2 (std::clamp (a4 + 40.0f * mod[dest::tuneA4], 420.0f, 460.0f) / a4);
        }
        factor *= std::exp2 (u / 12.0f);
    }
    // A non-finite result falls back to no pitch change, as this factor reaches the frequency of
    // every RATIO and SEMI operator.
    return std::isfinite (factor) ? factor : 1.0f;
}

float PALIXVoice::operatorFrequency (int k, int tune, float tuning, float pitch, bool pitchReached) const noexcept
{
    // RATIO and SEMI follow the note, the glide and the pitch factor; HZ is fixed.
    float f = tune == 2 ? tuning : tuning * freq * pitch;
    // pitchReached must be true whenever pitchAll or this operator's pitchOp might be non-zero,
    // since their values are not looked at otherwise. This shift and the lane's cents below apply
    // to HZ operators too, which ignore only the note, the glide and the pitch factor.
    if (pitchReached)
    {
        const float* mod = modValues;
        const float x = std::clamp (48.0f * (mod[dest::pitchAll] + mod[dest::pitchOp + k]), -96.0f, 96.0f);
        if (x != 0.0f)
            f *= std::exp2 (x / 12.0f);
    }
    if (lanes.cents[(size_t) k] != 0.0f)
        f *= std::exp2 (lanes.cents[(size_t) k] / 1200.0f);
    // Returning 0 keeps NaN or infinity out of the operator's phase and out of the frequency ramps
    // kept for the next block.
    return std::isfinite (f) ? f : 0.0f;
}

void PALIXVoice::glideOneBlock (int n) noexcept
{
    // Without a glide time or a starting frequency the voice jumps to the target. glidedNote is
    // moved along with freq on each path, because evaluateModulation uses it as the key source.
    if (glideTime <= 0.0f || glideStartFreq <= 0.0f)
    {
        freq = targetFreq;
        glidedNote = (float) sourceNote;
        return;
    }
    if (freq == targetFreq)
    {
        glidedNote = (float) sourceNote;
        return;
    }

    glideElapsed += (float) n / (float) sampleRate;
    const float t = std::clamp (glideElapsed / (glideTime * lanes.glideScale), 0.0f, 1.0f);
    // Written as a negation so that a NaN also ends the glide. A zero product of time and scale
    // gives infinity, which the clamp turns into 1 and which ends here too.
    if (! (t < 1.0f))
    {
        freq = targetFreq;
        glidedNote = (float) sourceNote;
        return;
    }
    // Maps 0 to 0 and 1 to 1 for any curve; a positive one starts slowly, so curve 0.2 at t = 0.5
    // gives about 0.38. Near curve 0 the quotient tends to 0/0, so a straight line takes over.
    const float p = std::abs (glideCurve) >= 0.0001f ? std::expm1 (5.0f * glideCurve * t) / std::expm1 (5.0f * glideCurve) : t;
    // Interpolates the ratio, not the difference, so equal steps of p are equal pitch steps:
    // halfway from 220 to 440 is about 311 Hz.
    freq = glideStartFreq * std::pow (targetFreq / glideStartFreq, p);
    glidedNote = glideStartNote + ((float) sourceNote - glideStartNote) * p;
}

void PALIXVoice::takeHarmonicTables() noexcept
{
    if (harmonicTables == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
        ops[k].installTable (harmonicTables->currentTable (k));
}

void PALIXVoice::smoothMpe (int n) noexcept
{
    const int c = mpeChannel();
    // Outside MPE the three values rest at neutral, slide being centred on 0.5. Clearing mpePrimed
    // makes the next MPE note start at its channel's current values instead of sliding there from
    // neutral.
    if (c < 2 || links == nullptr || links->channelBend == nullptr)
    {
        mpeBend = 0.0f;
        mpePressure = 0.0f;
        mpeSlide = 0.5f;
        mpePrimed = 0;
        return;
    }
    // Frozen values stay as they are, so later movement on the same channel no longer reaches this
    // voice.
    if (mpeFrozen != 0)
        return;

    const auto read = [c] (const std::atomic<float>* table, float fallback, float lo, float hi)
    {
        if (table == nullptr)
            return fallback;
        // Channels count from 1 and the tables from 0. Missing tables and non-finite entries give
        // the neutral value, so a bad entry cannot stick in the smoothing below.
        const float v = table[c - 1].load (std::memory_order_relaxed);
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    };
    const float bend = read (links->channelBend, 0.0f, -1.0f, 1.0f);
    const float pressure = read (links->channelPressure, 0.0f, 0.0f, 1.0f);
    const float slide = read (links->channelSlide, 0.5f, 0.0f, 1.0f);
    if (mpePrimed == 0)
    {
        mpeBend = bend;
        mpePressure = pressure;
        mpeSlide = slide;
        mpePrimed = 1;
        return;
    }
    // The bend is given half the time of pressure and slide. The coefficients depend on n, so the
    // speed does not hang on the block size.
    const float bendCoeff = onePoleCoeff (0.005f, n, sampleRate);
    const float coeff = onePoleCoeff (0.01f, n, sampleRate);
    mpeBend += (bend - mpeBend) * bendCoeff;
    mpePressure += (pressure - mpePressure) * coeff;
    mpeSlide += (slide - mpeSlide) * coeff;
}

void PALIXVoice::evaluateModulation (int n) noexcept
{
    // The voice's own MOD generator states follow their notes whether or not a row
    // reads them.
    BreakpointLfo* generators = routeBank != nullptr ? routeBank->generators : nullptr;
    float modOut[4] {};
    if (generators != nullptr)
        for (int g = 0; g < 4; ++g)
            modOut[g] = generators[g].voiceValue (modState[g], n);

    float p = currentPressure();
    const float atSmooth = param (slot::atSmooth, 0.0f);
    // The first block takes the pressure as it is, since pressureSmoothed does not yet belong to
    // this note.
    if (atSmooth > 0.0f && pressurePrimed != 0)
        p = pressureSmoothed + (p - pressureSmoothed) * onePoleCoeff (atSmooth, n, sampleRate);
    pressureSmoothed = p;
    pressurePrimed = 1;

    const float rndSmooth = param (slot::rndSmooth, 0.0f);
    if (rndSmooth > 0.0f)
        rndSmoothed += (rnd - rndSmoothed) * onePoleCoeff (rndSmooth, n, sampleRate);
    else
        rndSmoothed = rnd;

    smoothMpe (n);

    // Comes after the generators, pressure, random value and MPE have moved on, so those follow
    // their course even with no rows to evaluate.
    if (routeBank == nullptr)
        return;

    // Only the source groups some row reads are gathered (the others stay unread).
    const uint32_t used = routeBank->usedSources();
    // Tests count bits of the used word starting at first: for a group of eight the mask is 0xFF,
    // after shifting the group's first bit down to bit 0. A group left ungathered keeps its
    // initial values.
    const auto reads = [used] (int first, int count) { return ((used >> (unsigned) first) & ((1u << (unsigned) count) - 1u)) != 0; };
    const float wheel = param (slot::modWheelRoute, 0.0f) > 0.5f ? std::clamp (param (slot::modWheel, 0.0f), 0.0f, 1.0f) : 0.0f;
    // These are the levels before this block's envelope step: beginBlock advances the three
    // modulation envelopes only after this call.
    const float env1[4] = { env[0].level, env[1].level, env[2].level, env[3].level };
    const float menv[3] = { env[4].level, env[5].level, env[6].level };
    float noteSources[4] {};
    if (reads (modsrc::vel, 4))
        computeNoteSources (noteSources);
    float macros[8] {};
    if (reads (modsrc::macro1, 8))
        for (int i = 0; i < 8; ++i)
            macros[i] = std::clamp (param (slot::macros + i, 0.0f), 0.0f, 1.0f);
    const float bend = param (slot::bendSource, 0.5f);
    const float key = glidedNote - 60.0f;
    const float pressSlide[2] = { mpePressure, mpeSlide };
    float laneSources[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    if (reads (modsrc::voiceA, 4))
    {
        float voicing[9] {}, table[VoicingTable::kEntries];
        VoicingTable::laneValues (voicingParams (voicing, table), voiceIndex, laneSources);
    }

    // The struct holds pointers to the locals above, so those must stay in scope until
    // evaluateVoice returns. That call fills modValues and keyTrack and sets modValuesClear, which
    // decides whether modReach can rule out all destinations at once.
    VoiceModSources sources;
    sources.mod = generators != nullptr ? modOut : nullptr;
    sources.wheel = &wheel;
    sources.env1 = env1;
    sources.note = noteSources;
    sources.menv = menv;
    sources.macros = macros;
    sources.bend = &bend;
    sources.key = &key;
    sources.pressSlide = pressSlide;
    sources.lanes = laneSources;
    routeBank->evaluateVoice (sources, modValues, &keyTrack, &modValuesClear, &modSetSeen);
}

PALIXVoice::ModReach PALIXVoice::modReach() const noexcept
{
    ModReach reach;
    // There are three outcomes: nothing reached, a bit set naming the reached destinations, or
    // neither. The last leaves bits null, which setUpOperators takes as everything reached, so
    // that common values are not used where modulation cannot be ruled out.
    if (modValuesClear != 0)
        reach.none = true;
    else if (routeBank != nullptr)
    {
        // An evaluated voice holds 0 wherever no row writes.
        reach.bits = routeBank->activeSet().reached.data();
        reach.keys = routeBank->activeSet().keyTracked;
    }
    return reach;
}

void PALIXVoice::computeCommonSetUp (CommonSetUp& c) noexcept
{
    // Only parameters may enter this set-up. The first voice to need it fills it for all voices on
    // the snapshot, so anything taken from this voice's note, lanes or modulation would leak into
    // the others.
    const auto p = [this] (int index, float fallback) noexcept { return param (index, fallback); };
    const auto has = [this] (int index) noexcept { return hasParam (params, index); };
    const auto math = operatorMath (p, has, noModulation, noKeyTracking);

    float voicing[9] {}, table[VoicingTable::kEntries];
    const auto v = voicingParams (voicing, table);
    // The comparisons are negated so that NaN counts as off or zero, like a missing parameter.
    c.lanesNeutral = v.on == nullptr || v.analog == nullptr || ! (*v.on > 0.5f) || ! (*v.analog > 0.0f);

    for (int k = 0; k < 4; ++k)
    {
        c.envTimes[k][0] = param (slot::ampAttack + k, 0.001f);
        c.envTimes[k][1] = param (slot::ampDecay + k, 1.0f);
        c.envTimes[k][2] = param (slot::ampSustain + k, 1.0f);
        c.envTimes[k][3] = param (slot::ampRelease + k, 0.015f);
        c.envCurves[k][0] = param (slot::ampACurve + k, 0.0f);
        c.envCurves[k][1] = param (slot::ampDCurve + k, 0.0f);
        c.envCurves[k][2] = param (slot::ampRCurve + k, 0.0f);

        c.on[k] = math.on (k);
        c.wanted[k] = math.wanted (k);
        // wanted stays beside needed because closeOverSyncAndRing widens needed afterwards.
        // setUpOperators compares on && wanted, the state before widening, to see whether the
        // whole closure can be copied.
        c.needed[k] = c.on[k] && c.wanted[k];
        c.width[k] = math.width (k);
        c.unison[k] = math.unison (k);
        c.detune[k] = math.detune (k);
        c.tune[k] = math.tune (k);
        c.tuning[k] = math.tuning (k, c.tune[k]);
        c.keytrack[k] = math.keytrack (k);
        c.level[k] = math.level (k);
        c.out[k] = math.out (k);
        math.pan (k, c.panL[k], c.panR[k]);
        c.source[k] = math.source (k);
        c.inGain[k] = math.inGain (k);
        c.inFollow[k] = math.inFollow (k);
        for (int j = 0; j < 4; ++j)
            c.fm[k][j] = math.fm (k, j, 1.0f);
    }
    c.anySync = c.anyRing = false;
    math.closeOverSyncAndRing (c.on, c.needed, c.syncSource, c.ringSource, c.ringMix, c.anySync, c.anyRing);
}

void PALIXVoice::setUpOperators (BlockFrame& f, int n, const CommonSetUp* common) noexcept
{
    const float* mod = modValues;
    const float sr = (float) sampleRate;
    const auto p = [this] (int index, float fallback) noexcept { return param (index, fallback); };
    const auto has = [this] (int index) noexcept { return hasParam (params, index); };
    const auto math = operatorMath (p, has, mod, keyTrack);
    // A value is taken from the common set-up when no row reaches the destinations it reads
    // (they then hold 0, as the common set-up took them).
    const ModReach reach = modReach();
    // The operators' own destinations (0..63) as one word: a check of several of them is
    // one test of their bits.
    static_assert (dest::fm (3, 2) < 64 && dest::out + 3 < 64);
    // Bit d stands for destination d. With no bit set the common values hold throughout; with all
    // bits set every value is worked out anew.
    const uint64_t low = reach.none ? uint64_t { 0 }
                         : reach.bits == nullptr ? ~uint64_t { 0 }
                                                 : (uint64_t) reach.bits[0] | ((uint64_t) reach.bits[1] << 32);
    const auto reached = [low] (uint64_t mask) noexcept { return (low & mask) != 0; };
    // Operator k's destinations from those of A (bit d of A is bit d + k of operator k), and
    // its FM amounts into the three other operators.
    const auto ofOp = [] (uint64_t maskOfA, int k) noexcept { return maskOfA << (unsigned) k; };
    // The three amounts of a modulator lie side by side: for k = 2 they start at 49 + 6 = 55, so
    // bits 55 to 57 are set. For k = 0 the first carrier is 1, since there is no amount into
    // itself.
    const auto fmRow = [] (int k) noexcept { return uint64_t { 7 } << (unsigned) dest::fm (k, k == 0 ? 1 : 0); };
    const bool pitchGlobal = reach.dest (dest::tuneA4) || reach.dest (dest::pitchWide) || reach.dest (dest::pitchSemis)
                             || reach.dest (dest::pitchAll);

    // Activity: switched on and either audible or modulating another operator.
    bool on[4], needed[4];
    for (int k = 0; k < 4; ++k)
    {
        on[k] = common != nullptr ? common->on[k] : math.on (k);
        const bool commonWanted = common != nullptr
                                  && ! reached (ofOp (bit (dest::out), k) | fmRow (k));
        needed[k] = on[k] && (commonWanted ? common->wanted[k] : math.wanted (k));
    }

    // Sync masters and ring sources of rendered operators are rendered too.
    bool commonClosure = common != nullptr;
    // Sync and ring settings are not modulated, so the closure can differ from the common one only
    // if it starts from a different set of operators. One mismatch is enough to work it out again.
    for (int k = 0; k < 4 && commonClosure; ++k)
        commonClosure = needed[k] == (common->on[k] && common->wanted[k]);
    if (commonClosure)
    {
        for (int k = 0; k < 4; ++k)
        {
            needed[k] = common->needed[k];
            syncSource[k] = common->syncSource[k];
            ringSource[k] = common->ringSource[k];
            // The common mix is filled only for operators with a ring source, so the others must
            // not be copied.
            if (ringSource[k] >= 0)
                ringMix[k] = common->ringMix[k];
        }
        f.anySync = common->anySync;
        f.anyRing = common->anyRing;
    }
    else
        math.closeOverSyncAndRing (on, needed, syncSource, ringSource, ringMix, f.anySync, f.anyRing);

    // Ring-mix ramps run from the previous block's mix to this one.
    for (int l = 0; l < 4; ++l)
    {
        if (ringSource[l] < 0)
        {
            ringPrimed[l] = 0;
            continue;
        }
        // A ring link that has just appeared starts at its mix without a ramp. ringPrimed is
        // cleared whenever the link is absent, so a mix from an earlier link is not ramped from.
        if (ringPrimed[l] == 0)
        {
            ringMixPrev[l] = ringMix[l];
            ringPrimed[l] = 1;
        }
        ringMixStart[l] = ringMixPrev[l];
        ringMixPrev[l] = ringMix[l];
    }

    // All marks are cleared before any is set, so an operator that is no longer a sync master
    // loses its mark, and one that serves several operators keeps it.
    for (int k = 0; k < 4; ++k)
        ops[k].syncTrack = 0;
    for (int k = 0; k < 4; ++k)
        if (syncSource[k] >= 0)
            ops[syncSource[k]].syncTrack = 1;

    for (int k = 0; k < 4; ++k)
    {
        auto& op = ops[k];
        f.needed[k] = needed[k];
        f.width[k] = common != nullptr ? common->width[k] : math.width (k);
        if (! needed[k])
        {
            restOperator (k, f.startSample);
            continue;
        }

        // Width, tuning mode, keytrack and source have no modulation term and are copied whenever
        // the common set-up exists. Unison, tuning, levels, pan and input settings need this kind
        // of reach test first.
        const bool unisonCommon = common != nullptr && ! reached (ofOp (bit (dest::uni) | bit (dest::det), k));
        op.setUnison (unisonCommon ? common->unison[k] : math.unison (k), unisonCommon ? common->detune[k] : math.detune (k));

        const int tune = common != nullptr ? common->tune[k] : math.tune (k);
        // Only the destinations that the current tuning mode reads are tested: five for SEMI, one
        // for HZ, two for RATIO. A destination added to OperatorMath::tuning must be added here
        // too, or its modulation would be ignored while the common value is in use.
        const bool tuningReached = reach.key (k)
                                   || reached (ofOp (tune == 1   ? bit (dest::oct) | bit (dest::semi) | bit (dest::coarse) | bit (dest::semifine)
                                                                      | bit (dest::fine)
                                                     : tune == 2 ? bit (dest::hz)
                                                                 : bit (dest::coarse) | bit (dest::fine),
                                                     k));
        const float tuning = common != nullptr && ! tuningReached ? common->tuning[k] : math.tuning (k, tune);
        const float fk = operatorFrequency (k, tune, tuning, f.pitch, reach.dest (dest::pitchAll) || reach.dest (dest::pitchOp + k));
        f.freq[k] = fk;

        const float keytrack = common != nullptr ? common->keytrack[k] : math.keytrack (k);
        // Level tracking is centred on note 69: amount 1 at note 81 doubles the level, amount -1
        // halves it. It is applied outside the common values because the note belongs to the
        // voice, and it can take a level above 1.
        const float kt = keytrack != 0.0f ? std::exp2 (keytrack * (float) (note - 69) / 12.0f) : 1.0f;
        f.level[k] = (common != nullptr && ! reached (ofOp (bit (dest::level), k)) ? common->level[k] : math.level (k)) * kt;
        if (common != nullptr && ! reached (ofOp (bit (dest::pan), k)))
        {
            f.panL[k] = common->panL[k];
            f.panR[k] = common->panR[k];
        }
        else
            math.pan (k, f.panL[k], f.panR[k]);
        f.outLevel[k] = (common != nullptr && ! reached (ofOp (bit (dest::out), k)) ? common->out[k] : math.out (k)) * kt;
        f.audible[k] = f.outLevel[k] > 0.0f;

        const int source = common != nullptr ? common->source[k] : math.source (k);
        f.source[k] = source;
        op.isAudioIn = source == sourceAudioIn ? 1 : 0;
        if (source == sourceAudioIn)
        {
            audioIn[k] = 1;
            f.anyAudioIn = true;
            const float gain = common != nullptr && ! reach.dest (dest::inGain + k) ? common->inGain[k] : math.inGain (k);
            const float follow = common != nullptr && ! reach.dest (dest::follow + k) ? common->inFollow[k] : math.inFollow (k);
            // When an operator turns to the audio input, current and previous values are made
            // equal, so gain and follow start in place. Later blocks ramp from the previous pair
            // to the new one.
            if (audioInPrimed[k] == 0)
            {
                inGain[k] = gain;
                inFollow[k] = follow;
                audioInPrimed[k] = 1;
            }
            inGainPrev[k] = inGain[k];
            inFollowPrev[k] = inFollow[k];
            inGain[k] = gain;
            inFollow[k] = follow;
        }
        else
        {
            op.inL = op.inR = 0.0f;
            audioIn[k] = audioInPrimed[k] = 0;
        }

        setUpSynthSources (k, source, fk, n);
        setUpStoredSources (k, source, n, f.startSample);

        // Table-read sources fade out between 0.45 and 0.5 of the sample rate rather
        // than alias.
        if (source == sourceWave || source == sourcePluck || source == sourceFormant || source == sourceWavetable
            || source < 0 || source > 7)
        {
            // At a sample rate of 48000 the fade starts at 21600 Hz and ends at 24000: 22800 Hz
            // gives (24000 - 22800) / 2400 = 0.5. Source numbers outside 0 to 7 get the same fade.
            const float g = std::clamp ((0.5f * sr - fk) / (0.05f * sr), 0.0f, 1.0f);
            if (g < 1.0f)
            {
                f.level[k] *= g;
                f.outLevel[k] *= g;
            }
        }
    }

    // Placed after the operator loop because it reads the unison counts set there, and the phases
    // from which the note begins.
    publishNoteStart (n);

    // Velocity ramp: at most 1 per velocityRampLength samples.
    f.oldVelocityGain = velocityGain;
    // With a ramp length of 256, a block of 64 samples moves the gain by at most 0.25. velocityInc
    // spreads that over the block so the loop arrives exactly at the new gain.
    const float maxStep = (float) n / (float) std::max (1, velocityRampLength);
    velocityGain += std::clamp (velocityTarget - velocityGain, -maxStep, maxStep);
    f.velocityInc = (velocityGain - f.oldVelocityGain) / (float) std::max (1, n);

    // FM matrix; the voicing lane scales the cross-modulation, not the feedback.
    for (int m = 0; m < 4; ++m)
        for (int j = 0; j < 4; ++j)
        {
            if (! needed[m] || ! needed[j])
            {
                f.fm[m][j] = 0.0f;
                continue;
            }
            // The common amounts were taken with a scale of 1, so a cross amount can be copied
            // only while this voice's lane scale is also 1. Feedback is not scaled and needs only
            // its own destination unreached.
            const bool commonAmount = common != nullptr && (m == j ? ! reached (ofOp (bit (dest::fb), m)) : ! reached (bit (dest::fm (m, j))) && lanes.fmScale == 1.0f);
            f.fm[m][j] = commonAmount ? common->fm[m][j] : math.fm (m, j, lanes.fmScale);
        }

    // Ramps from the previous block's values where modulation moves them.
    for (int k = 0; k < 4; ++k)
    {
        // An operator at rest forgets its history, so when it comes back it starts at its new
        // values instead of ramping from those of an earlier block.
        if (! needed[k])
        {
            wasActive[k] = ampModulated[k] = pitchModulated[k] = 0;
            continue;
        }
        // (A destination no row reaches holds 0: it moves nothing.)
        const bool ampNow = fmScaleChanged != 0
                            || (reached (ofOp (bit (dest::level) | bit (dest::out) | bit (dest::pan) | bit (dest::fb), k) | fmRow (k))
                                && (mod[dest::level + k] != 0.0f || mod[dest::out + k] != 0.0f || mod[dest::pan + k] != 0.0f
                                    || mod[dest::fb + k] != 0.0f || mod[49 + 3 * k] != 0.0f || mod[50 + 3 * k] != 0.0f
                                    || mod[51 + 3 * k] != 0.0f));
        const bool pitchNow = centsChanged[k] != 0 || (reach.key (k) && keyTrack.amounts[(size_t) k] != 0.0f)
                              || ((pitchGlobal || reach.dest (dest::pitchOp + k)
                                   || reached (ofOp (bit (dest::fine) | bit (dest::coarse) | bit (dest::oct) | bit (dest::semi)
                                                          | bit (dest::semifine) | bit (dest::hz),
                                                      k)))
                                  && (mod[dest::tuneA4] != 0.0f || mod[dest::pitchWide] != 0.0f || mod[dest::pitchSemis] != 0.0f
                                      || mod[dest::fine + k] != 0.0f || mod[dest::coarse + k] != 0.0f || mod[dest::oct + k] != 0.0f
                                      || mod[dest::semi + k] != 0.0f || mod[dest::semifine + k] != 0.0f || mod[dest::hz + k] != 0.0f
                                      || mod[dest::pitchOp + k] != 0.0f || mod[dest::pitchAll] != 0.0f));
        if (wasActive[k] != 0)
        {
            // The ramp also runs in the block after modulation stops, when ampNow is already false
            // but the level still has to travel from the modulated value back to the parameter's.
            // pitchModulated does the same for the pitch.
            f.interpolateAmp[k] = ampNow || ampModulated[k] != 0;
            f.startLevel[k] = prevLevel[k];
            f.startOut[k] = prevOut[k];
            f.startPanL[k] = prevPanL[k];
            f.startPanR[k] = prevPanR[k];
            for (int c = 0; c < 4; ++c)
                f.startFm[k][c] = prevFm[k][c];
            // While holdPitch is set, the frequency is taken at once rather than swept from
            // prevFreq.
            f.interpolatePitch[k] = (pitchNow || pitchModulated[k] != 0) && holdPitch == 0;
            f.startFreq[k] = prevFreq[k];
        }
        ampModulated[k] = ampNow ? 1 : 0;
        pitchModulated[k] = pitchNow ? 1 : 0;
        prevLevel[k] = f.level[k];
        prevOut[k] = f.outLevel[k];
        prevPanL[k] = f.panL[k];
        prevPanR[k] = f.panR[k];
        for (int c = 0; c < 4; ++c)
            prevFm[k][c] = f.fm[k][c];
        prevFreq[k] = f.freq[k];
        // An empty block renders nothing, so it neither marks a new operator as active nor, below,
        // uses up holdPitch.
        wasActive[k] = wasActive[k] != 0 || n >= 1 ? 1 : 0;
    }
    if (n >= 1)
        holdPitch = 0;

    // What a hard stop during the next block hands to the tail.
    for (int k = 0; k < 4; ++k)
    {
        // Taken after all adjustments, so captureTail carries on with the values that were
        // rendered even if the parameters have changed by the time of the stop.
        snapshot.active[k] = needed[k] ? 1 : 0;
        snapshot.level[k] = f.level[k];
        snapshot.outLevel[k] = f.outLevel[k];
        snapshot.panL[k] = f.panL[k];
        snapshot.panR[k] = f.panR[k];
        for (int c = 0; c < 4; ++c)
            snapshot.fm[4 * k + c] = f.fm[k][c];
        snapshot.audioIn[k] = audioIn[k];
        snapshot.inGain[k] = inGain[k];
        snapshot.inFollow[k] = inFollow[k];
        snapshot.syncSource[k] = syncSource[k];
        snapshot.ringSource[k] = ringSource[k];
        snapshot.ringMix[k] = ringMix[k];
        // Once set it stays set here, and stillSounding then waits for this operator's envelope
        // even if its output is later turned down.
        everAudible[k] = everAudible[k] != 0 || (needed[k] && f.audible[k]) ? 1 : 0;
    }
}

void PALIXVoice::restOperator (int k, int startSample) noexcept
{
    auto& op = ops[k];
    if (harmonicTables != nullptr)
        op.installTableNow (harmonicTables->currentTable (k));
    else
    {
        op.oldMip = nullptr;
        op.xfadePos = 1.0f;
    }
    // Clearing audioInPrimed makes the input gain start afresh when the operator is rendered
    // again. The stored sources are still followed while it rests.
    audioIn[k] = audioInPrimed[k] = 0;
    followStoredSources (k, startSample);
}

bool PALIXVoice::keptSetUpHolds (const ParamSnapshot* shared, float pitch) const noexcept
{
    // Valid only after this block's lanes, glide, modulation and pitch factor are done, because it
    // compares their results. The generation is checked as well as the address, since the same
    // snapshot object can be refilled with other values.
    const auto& kept = keptSetUp;
    if (! kept.valid || shared == nullptr || kept.snapshot != shared || ! shared->lasting || kept.generation != shared->generation
        || modValuesClear == 0 || holdPitch != 0 || fmScaleChanged != 0 || velocityGain != velocityTarget)
        return false;
    // Exact comparison is intended: a voice at rest yields the same bits from the same inputs, and
    // the slightest movement must lead to a full set-up.
    if (pitch != kept.pitch || freq != kept.freq || note != kept.note || sampleRate != kept.sampleRate || lanes.fmScale != kept.fmScale)
        return false;
    for (int k = 0; k < 4; ++k)
        if (centsChanged[k] != 0 || lanes.cents[(size_t) k] != kept.cents[k])
            return false;
    return true;
}

void PALIXVoice::keepSetUp (const ParamSnapshot* shared, const BlockFrame& f) noexcept
{
    // A set-up that ramps, glides or follows modulation is not repeated: the next one
    // may differ. Neither is one that sync, ring modulation or the sidechain take part in.
    auto& kept = keptSetUp;
    kept.valid = shared != nullptr && shared->lasting && modValuesClear != 0 && holdPitch == 0 && fmScaleChanged == 0
                 && f.velocityInc == 0.0f && f.oldVelocityGain == velocityGain && velocityGain == velocityTarget && ! f.anySync
                 && ! f.anyRing && ! f.anyAudioIn;
    // Ramp flags must be clear because the stored frame would replay the same ramp each block. A
    // needed operator must have been active for at least one sample, so that its first block is
    // not taken as the steady state.
    for (int k = 0; k < 4 && kept.valid; ++k)
        kept.valid = ! f.interpolateAmp[k] && ! f.interpolatePitch[k] && centsChanged[k] == 0 && (! f.needed[k] || wasActive[k] != 0);
    if (! kept.valid)
        return;
    kept.snapshot = shared;
    kept.generation = shared->generation;
    kept.pitch = f.pitch;
    kept.freq = freq;
    kept.note = note;
    kept.sampleRate = sampleRate;
    kept.fmScale = lanes.fmScale;
    for (int k = 0; k < 4; ++k)
        kept.cents[k] = lanes.cents[(size_t) k];
    kept.frame = f;
}

void PALIXVoice::repeatSetUp (BlockFrame& f, int n) noexcept
{
    // The stored frame carries the start position of the block it came from, so the current one is
    // saved before the copy and put back after it.
    const int startSample = f.startSample;
    f = keptSetUp.frame;
    f.startSample = startSample;
    for (int k = 0; k < 4; ++k)
    {
        if (! f.needed[k])
            restOperator (k, startSample);
        else
        {
            // The sources are still prepared every block, as they take the block's length. The
            // previous values and the tail snapshot need no update: they were written by the same
            // set-up that is repeated here.
            setUpSynthSources (k, f.source[k], f.freq[k], n);
            setUpStoredSources (k, f.source[k], n, startSample);
        }
    }
    publishNoteStart (n);
    ++repeatedSetUps;
}

void PALIXVoice::publishNoteStart (int n) noexcept
{
    // An empty block leaves the note pending for the next one. Otherwise the flag is cleared
    // first, so a note is published at most once even when there is nowhere to publish it.
    if (publishPending == 0 || n <= 0)
        return;
    publishPending = 0;
    if (links == nullptr || links->activity == nullptr || voiceIndex < 0 || voiceIndex >= VoiceActivity::numRows)
        return;

    auto& table = *links->activity;
    auto& row = table.rows[voiceIndex];
    // A note already released still enters the event ring, but it does not reopen the voice's row,
    // whose gate would then show it as held.
    const bool writeRow = released == 0;
    if (writeRow)
    {
        // Raised once before and once after the row is written, so a reader can compare the number
        // around its own read and discard a row that changed meanwhile.
        row.sequence.fetch_add (1, std::memory_order_acq_rel);
        row.gate.store (0, std::memory_order_relaxed);
        for (auto& c : row.unisonCount)
            c.store (0, std::memory_order_relaxed);
    }
    for (int o = 0; o < 4; ++o)
    {
        const auto& op = ops[o];
        for (int u = 0; u < op.unisonCount; ++u)
        {
            const float ph = op.unisonCount < 2 ? op.phase : op.unisonPhase[std::min (u, 7)];
            // The phase becomes a 16-bit fraction, so 0.5 is 32768. A phase of 1 would give 65536
            // and spill into the operator bits of the event, hence the limit of 65535.
            const int p16 = std::clamp ((int) (ph * 65536.0f), 0, 65535);
            // The index counts on in 31 bits, a multiple of the ring size, so the ring
            // position stays continuous when it wraps.
            const auto w = (uint32_t) table.writeIndex.load (std::memory_order_relaxed) & 0x7FFFFFFFu;
            // The upper half names operator and unison voice: operator 2, unison voice 3 and phase
            // 0.5 give (19 << 16) | 32768. The event is stored before the index is released, so a
            // reader that sees the new index also sees the event. Load and store of the index are
            // separate, so this counts on one publishing thread at a time.
            table.events[w % VoiceActivity::ringSize].store ((uint32_t) (((o * 8 + u) << 16) | p16), std::memory_order_relaxed);
            table.writeIndex.store ((int32_t) ((w + 1u) & 0x7FFFFFFFu), std::memory_order_release);
            if (writeRow && u <= 7)
            {
                row.startPhase[o * 8 + u].store ((uint16_t) p16, std::memory_order_relaxed);
                const int count = row.unisonCount[o].load (std::memory_order_relaxed);
                row.unisonCount[o].store (std::max (count, u + 1), std::memory_order_relaxed);
            }
        }
    }
    if (writeRow)
    {
        row.stamp.store (table.stampCounter.fetch_add (1, std::memory_order_acq_rel) + 1, std::memory_order_relaxed);
        row.gate.store (1, std::memory_order_relaxed);
        row.sequence.fetch_add (1, std::memory_order_release);
    }
}

const float* ParamSnapshot::take() noexcept
{
    // Loads the values once and hands out the same array until renew clears filled, so all voices
    // of a block see one consistent set. Returns null when there is no table.
    if (! filled && table != nullptr)
    {
        for (int i = 0; i < slot::count; ++i)
        {
            const auto* p = (*table)[(size_t) i];
            // NaN marks a slot without a parameter, because any ordinary number could be mistaken
            // for a real value.
            values[i] = p != nullptr ? p->load (std::memory_order_relaxed) : std::numeric_limits<float>::quiet_NaN();
        }
        filled = true;
        // Counts refills, which makes set-ups kept from earlier contents fail the check in
        // keptSetUpHolds.
        ++generation;
    }
    return filled ? values : nullptr;
}

void ParamSnapshot::renew (uint32_t changes) noexcept
{
    if (! filled || changes != changesSeen)
    {
        filled = commonReady = false;
        changesSeen = changes;
        take();
        return;
    }
    // With an unchanged count only these slots are read again, while generation and commonReady
    // stay as they are. A slot in this list must therefore not feed the common or kept set-up,
    // which would go on using its old value. The table is known to exist here, since filled is set
    // only when there is one.
    for (int i : slot::processorKept)
    {
        const auto* p = (*table)[(size_t) i];
        values[i] = p != nullptr ? p->load (std::memory_order_relaxed) : std::numeric_limits<float>::quiet_NaN();
    }
}

void PALIXVoice::useSnapshot (ParamSnapshot* shared) noexcept
{
    // A snapshot of another table is refused, as its values would belong to other parameters; the
    // voice then goes on without blockParams and without a common set-up.
    if (shared != nullptr && shared->table == params && params != nullptr)
        blockParams = shared->take();
}

void PALIXVoice::beginBlock (int startSample, int n, ParamSnapshot* shared) noexcept
{
    loop.rendering = false;
    // Runs before the early return below, so the tail of a stopped note plays out even when the
    // voice itself has nothing to render.
    prepareTail (startSample, n, shared);
    laneClock += n;

    // Nothing more before the first note, nor for a free voice with nothing left to
    // sound (a note that ended on a sustain level near 0 would otherwise keep
    // rendering silence until the voice is reused).
    if (! (freq > 0.0f) || (getCurrentlyPlayingNote() < 0 && ! stillSounding()))
    {
        forgetSetUp();
        releaseSnapshot();
        return;
    }
    useSnapshot (shared);

    // What every voice reading the snapshot's parameters computes alike, once for all.
    const CommonSetUp* common = nullptr;
    if (blockParams != nullptr && shared != nullptr)
    {
        if (! shared->commonReady)
        {
            // Must follow useSnapshot, so that the parameters are read from the snapshot all these
            // voices share.
            computeCommonSetUp (shared->common);
            shared->commonReady = true;
        }
        common = &shared->common;
    }

    // The lanes come before the tone, the glide and the operators, which read their cutoff, glide
    // scale, cents and FM scale.
    if (common != nullptr && common->lanesNeutral)
        neutralLanes();
    else
        updateLanes();
    tone.prepareBlock (lanes.cutoffLane, n, freq);
    glideOneBlock (n);
    takeHarmonicTables();
    evaluateModulation (n);

    // The modulation envelopes advance only while something needs them, and after
    // evaluateModulation has read their levels for this block.
    if (links != nullptr && links->modEnvelopesNeeded != nullptr && links->modEnvelopesNeeded->load (std::memory_order_relaxed))
    {
        refreshModEnvelopes();
        for (int j = 4; j < 7; ++j)
            env[j].advanceBlock (n);
    }
    BlockFrame frame;
    frame.startSample = startSample;
    // Needs the modulation values and the MPE bend that evaluateModulation has just brought up to
    // date.
    frame.pitch = pitchFactor();
    const bool repeat = common != nullptr && keptSetUpHolds (shared, frame.pitch);

    // ENV1's settings are those of the kept block again while the voicing lanes (which
    // scale the times) stay neutral.
    if (common == nullptr)
        refreshOpEnvelopes();
    else if (! repeat || ! common->lanesNeutral)
        applyOpEnvelopes (common->envTimes, common->envCurves);

    if (repeat)
    {
        repeatSetUp (frame, n);
        continueLoop (frame, startSample, n);
    }
    else
    {
        // Each full set-up is followed by keeping or forgetting, so a kept frame always comes from
        // the latest one. That is what lets repeatSetUp leave the voice's previous values alone.
        setUpOperators (frame, n, common);
        if (common != nullptr)
            keepSetUp (shared, frame);
        else
            forgetSetUp();
        beginLoop (frame, startSample, n);
    }
    loop.rendering = true;
    releaseSnapshot();
}

bool PALIXVoice::stillSounding() const noexcept
{
    // Once any operator has been audible, only those that were count, so a long release on a pure
    // modulator does not hold the voice. Until then all four count, which keeps a note alive that
    // has not yet sounded.
    const bool anyEver = everAudible[0] || everAudible[1] || everAudible[2] || everAudible[3];
    for (int k = 0; k < 4; ++k)
    {
        const auto& e = env[k];
        // A sustain below 0.0005, about -66 dB, counts as finished, whereas attack, decay and
        // release count at any level because they are still moving.
        const bool running = e.stage == Envelope::stageAttack || e.stage == Envelope::stageDecay || e.stage == Envelope::stageRelease
                             || (e.stage == Envelope::stageSustain && e.level >= 0.0005f);
        if ((! anyEver || everAudible[k] != 0) && running)
            return true;
    }
    return false;
}

void PALIXVoice::endOfNoteCheck() noexcept
{
    // All four envelopes idle is covered too: an idle envelope is not running.
    if (! stillSounding())
    {
        setActivityGate (0);
        clearCurrentNote();
        dropTableLinks();
    }
}

void VoiceTail::applyRing (Operator* operators, const int32_t* ringSource, const float* ringMix, const uint8_t* active) noexcept
{
    float v[4];
    // The outputs are copied before any is scaled, so each operator is multiplied by its source's
    // output before ring modulation. The order of operators then does not matter, and two may ring
    // each other.
    for (int k = 0; k < 4; ++k)
        v[k] = active[k] != 0 ? operators[k].out : 0.0f;
    for (int l = 0; l < 4; ++l)
    {
        const int s = ringSource[l];
        if (active[l] == 0 || s < 0 || s > 3)
            continue;
        // Blends between unity and the source: mix 0.5 with a source of -0.4 gives -0.2 + 0.5 =
        // 0.3. An inactive source reads as 0, leaving 1 - mix.
        const float m = ringMix[l] * v[s] + (1.0f - ringMix[l]);
        operators[l].out *= m;
        operators[l].outL *= m;
        operators[l].outR *= m;
    }
}

void PALIXVoice::captureTail() noexcept
{
    float s[4] {};
    bool anyAudible = false;
    for (int k = 0; k < 4; ++k)
    {
        if (snapshot.active[k] == 0)
            continue;
        // The starting level includes how far the attack ramp has come, so a note stopped 32
        // samples into a ramp of 128 hands over a quarter of its level and the tail begins without
        // a jump.
        const float a = attackRamp[k] < attackRampLength ? (float) attackRamp[k] / (float) std::max (1, attackRampLength) : 1.0f;
        s[k] = a * snapshot.outLevel[k] * env[k].level;
        anyAudible = anyAudible || s[k] > 0.00001f;
    }
    // With every output at or below 0.00001 nothing is captured, and the tail's state is left as
    // it was.
    if (! anyAudible)
        return;

    for (int k = 0; k < 4; ++k)
    {
        // The whole operator is copied, phases included, so the tail continues the waveform while
        // the voice's own operators are free for the next note.
        tail.ops[k] = ops[k];
        tail.active[k] = snapshot.active[k];
        tail.startLevel[k] = s[k];
        tail.level[k] = snapshot.level[k];
        tail.panL[k] = snapshot.panL[k];
        tail.panR[k] = snapshot.panR[k];
        tail.audioIn[k] = snapshot.audioIn[k];
        tail.inGain[k] = snapshot.inGain[k];
        tail.inFollow[k] = snapshot.inFollow[k];
        tail.syncSource[k] = snapshot.syncSource[k];
        tail.ringSource[k] = snapshot.ringSource[k];
        tail.ringMix[k] = snapshot.ringMix[k];
    }
    for (int k = 0; k < 4; ++k)
        flipPluckHalf (k);
    for (int i = 0; i < 16; ++i)
        tail.fm[i] = snapshot.fm[i];
    tail.velocityGain = velocityGain;
    // The shelf plays on at the values it reached, its power estimates still moving.
    tail.tone = tone;
    // Start values are set to the current ones and the steps to 0, so a coefficient ramp caught
    // halfway stops there instead of running on past its target.
    tail.tone.gainStart = tail.tone.gain;
    tail.tone.coefStart = tail.tone.coef;
    tail.tone.gainStep = tail.tone.coefStep = 0.0f;
    tail.tone.sumIn = tail.tone.sumOut = 0.0f;
    // Set last, once the tail's state is complete; the tail has its full length still to play.
    tail.total = tail.remaining = tailLength;
}

} // namespace palix
