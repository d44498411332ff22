// The per-sample half of the voice render: the operators sample by sample, the
// envelopes, de-click and velocity ramps, width and pan, the tone shelf and the four
// stereo operator buses; the tail of a hard stop; and the sub-block of all voices.
//
// A voice renders its operators into a chunk buffer of its own (the panned, enveloped
// bus values of each operator) and adds the chunk to the buses afterwards, so that
// several voices can run their sample loops side by side and the buses still receive
// every voice's values in voice order, exactly as if the voices had rendered one after
// the other. Voices whose operators read harmonic tables run as the lanes of vectors,
// one vector per operator across up to four voices (eight with AVX2; LaneKernel.h, compiled
// in the files of VoiceLanesEntry.h); an operator with another source runs its own
// per-sample generator in its lane.
#include "engine/voice/Voice.h"
#include "engine/voice/VectorPath.h"
#include "engine/voice/VectorPhase.h"
#include "engine/voice/VoiceLanesEntry.h"
#include "engine/NoDenormalsGuard.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    // The four stereo operator buses, or the summed pair of a smaller buffer.
    struct BusPointers
    {
        float* ch[8] {};
        bool separate = false;

        BusPointers (juce::AudioBuffer<float>& buffer, int startSample) noexcept
        {
            const int numChannels = buffer.getNumChannels();
            separate = numChannels >= 8;
            for (int c = 0; c < std::min (numChannels, 8); ++c)
                ch[c] = buffer.getWritePointer (c, startSample);
        }

        void add (int i, const float* left, const float* right) const noexcept
        {
            if (separate)
            {
                for (int k = 0; k < 4; ++k)
                {
                    ch[2 * k][i] += left[k];
                    ch[2 * k + 1][i] += right[k];
                }
                return;
            }
            if (ch[0] != nullptr)
                ch[0][i] += left[0] + left[1] + left[2] + left[3];
            if (ch[1] != nullptr)
                ch[1][i] += right[0] + right[1] + right[2] + right[3];
        }

        // The same through a tone shelf: one shelf state per written signal (eight
        // buses, or the summed pair), sharing one makeup gain.
        void addThrough (ToneShelf& shelf, int i, const float* left, const float* right) const noexcept
        {
            if (separate)
            {
                float frame[8];
                for (int k = 0; k < 4; ++k)
                {
                    frame[2 * k] = left[k];
                    frame[2 * k + 1] = right[k];
                }
                shelf.processFrame (frame, 8, i);
                for (int c = 0; c < 8; ++c)
                    ch[c][i] += frame[c];
                return;
            }
            float frame[2] = { left[0] + left[1] + left[2] + left[3], right[0] + right[1] + right[2] + right[3] };
            shelf.processFrame (frame, 2, i);
            if (ch[0] != nullptr)
                ch[0][i] += frame[0];
            if (ch[1] != nullptr)
                ch[1][i] += frame[1];
        }

        // Samples [i0, i0 + count) of a chunk of operator values (four per sample) onto
        // the eight buses; operators that are not `used` hold zeros and are left out.
        void addChunk (int i0, int count, const float (*left)[4], const float (*right)[4], const bool* used) const noexcept
        {
            int j = 0;
            for (; j + 4 <= count; j += 4)
            {
                for (int side = 0; side < 2; ++side)
                {
                    const float (*src)[4] = side == 0 ? left : right;
                    __m128 r0 = _mm_load_ps (src[j]), r1 = _mm_load_ps (src[j + 1]), r2 = _mm_load_ps (src[j + 2]),
                           r3 = _mm_load_ps (src[j + 3]);
                    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                    const __m128 column[4] = { r0, r1, r2, r3 };
                    for (int k = 0; k < 4; ++k)
                    {
                        if (! used[k])
                            continue;
                        float* d = ch[2 * k + side] + i0 + j;
                        _mm_storeu_ps (d, _mm_add_ps (_mm_loadu_ps (d), column[k]));
                    }
                }
            }
            for (; j < count; ++j)
                for (int k = 0; k < 4; ++k)
                    if (used[k])
                    {
                        ch[2 * k][i0 + j] += left[j][k];
                        ch[2 * k + 1][i0 + j] += right[j][k];
                    }
        }
    };

    // Width (mid/side) and balance pan of one operator's stereo sample.
    inline void widthAndPan (float& l, float& r, float width, float panL, float panR) noexcept
    {
        if (width < 1.0f)
        {
            const float mid = (l + r) * 0.5f;
            const float side = (l - r) * 0.5f * width;
            l = mid + side;
            r = mid - side;
        }
        const float busL = panL * l + (1.0f - panR) * r;
        const float busR = panR * r + (1.0f - panL) * l;
        l = busL;
        r = busR;
    }

    // The sidechain sample j scaled by gain and level follower.
    inline void readSidechain (const SidechainCapture* sc, int j, float gain, float follow, float& inL, float& inR) noexcept
    {
        if (sc == nullptr || ! sc->present() || j >= sc->count)
        {
            inL = inR = 0.0f;
            return;
        }
        const float lev = sc->level != nullptr ? sc->level[j] : 1.0f;
        float a = gain * lev;
        a = ((std::min (a, 1.0f) - 1.0f) * follow + 1.0f) * gain;
        const float left = sc->left[j];
        const float right = sc->right != nullptr && sc->channels > 1 ? sc->right[j] : left;
        inL = a * left;
        inR = a * right;
    }

    // Restarts every rendered operator whose sync master wrapped in the previous sample.
    inline void applySync (Operator* ops, const int32_t* syncSource, const bool* rendered) noexcept
    {
        float offsets[4];
        for (int k = 0; k < 4; ++k)
            offsets[k] = ops[k].syncOffset;
        for (int l = 0; l < 4; ++l)
        {
            const int s = syncSource[l];
            if (rendered[l] && s >= 0 && offsets[s] >= 0.0f)
                ops[l].syncRestart (offsets[s]);
        }
    }

    // The group runner of each operator mask from the files of its range.
    template <lanes::UnitRun& a, lanes::UnitRun& b, lanes::UnitRun& c, lanes::UnitRun& d, lanes::UnitRun& e>
    int byMask (int mask, const PALIXVoice::RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer, int offset,
                int length) noexcept
    {
        auto& run = mask <= lanes::masksA.last   ? a
                    : mask <= lanes::masksB.last ? b
                    : mask <= lanes::masksC.last ? c
                    : mask <= lanes::masksD.last ? d
                                                 : e;
        return run (mask, units, u, pairable, buffer, offset, length);
    }

    constexpr PALIXVoice::LanePath sse2Lanes {
        4, 4,
        &byMask<lanes::runFourUnitsSse2A, lanes::runFourUnitsSse2B, lanes::runFourUnitsSse2C, lanes::runFourUnitsSse2D,
                lanes::runFourUnitsSse2E>,
        &byMask<lanes::runFourUnitsSse2A, lanes::runFourUnitsSse2B, lanes::runFourUnitsSse2C, lanes::runFourUnitsSse2D,
                lanes::runFourUnitsSse2E>
    };
    // Groups of up to four voices through the four-lane set compiled for AVX2.
    constexpr PALIXVoice::LanePath avx2Lanes {
        8, 4,
        &byMask<lanes::runEightUnitsAvx2A, lanes::runEightUnitsAvx2B, lanes::runEightUnitsAvx2C, lanes::runEightUnitsAvx2D,
                lanes::runEightUnitsAvx2E>,
        &byMask<lanes::runFourUnitsAvx2A, lanes::runFourUnitsAvx2B, lanes::runFourUnitsAvx2C, lanes::runFourUnitsAvx2D,
                lanes::runFourUnitsAvx2E>
    };
} // namespace

//==============================================================================
void PALIXVoice::beginLoop (const BlockFrame& f, int startSample, int n) noexcept
{
    auto& s = loop;
    startLoop (f, startSample, n);

    s.anyAmpRamp = s.anyPitchRamp = false;
    for (int k = 0; k < 4; ++k)
    {
        s.needed[k] = f.needed[k];
        s.rampAmp[k] = f.interpolateAmp[k];
        s.rampPitch[k] = f.interpolatePitch[k];
        s.anyAmpRamp = s.anyAmpRamp || s.rampAmp[k];
        s.anyPitchRamp = s.anyPitchRamp || s.rampPitch[k];
        s.width[k] = f.width[k];
        s.targetFreq[k] = f.freq[k];
        s.startFreq[k] = f.startFreq[k];
    }
    s.anySync = f.anySync;
    s.anyRing = f.anyRing;
    s.anyAudioIn = f.anyAudioIn;

    // coef[m][c] is the FM depth of modulator m into carrier c in radians per unit of
    // m's raw output (0 where there is no modulation).
    for (int k = 0; k < 4; ++k)
    {
        s.level[k] = f.level[k];
        s.outLevel[k] = f.outLevel[k];
        s.panL[k] = f.panL[k];
        s.panR[k] = f.panR[k];
        for (int c = 0; c < 4; ++c)
            s.fm[k][c] = f.fm[k][c];
    }
    for (int m = 0; m < 4; ++m)
        updateCoefficients (m);

    for (int k = 0; k < 4; ++k)
    {
        s.ramp[k] = {};
        if (! s.rampAmp[k])
            continue;
        s.ramp[k] = { { f.startLevel[k], f.level[k] - f.startLevel[k] },
                      { f.startOut[k], f.outLevel[k] - f.startOut[k] },
                      { f.startPanL[k], f.panL[k] - f.startPanL[k] },
                      { f.startPanR[k], f.panR[k] - f.startPanR[k] },
                      {} };
        for (int c = 0; c < 4; ++c)
        {
            s.ramp[k].fm[c][0] = f.startFm[k][c];
            s.ramp[k].fm[c][1] = f.fm[k][c] - f.startFm[k][c];
        }
    }

    finishLoop (f);
}

void PALIXVoice::continueLoop (const BlockFrame& f, int startSample, int n) noexcept
{
    // The last block's loop ran with these values and ramped none of them: its running
    // levels, pans, FM depths and coefficients are this block's as they stand.
    startLoop (f, startSample, n);
    finishLoop (f);
}

void PALIXVoice::startLoop (const BlockFrame& f, int startSample, int n) noexcept
{
    auto& s = loop;
    s.startSample = startSample;
    s.n = n;
    s.w = 1.0f / (float) std::max (1, n);

    for (int k = 0; k < 4; ++k)
    {
        if (! f.needed[k])
            continue;
        auto& op = ops[k];
        if (f.freq[k] != op.freq)
            op.unisonDirty = 1;
        op.freq = f.freq[k];
        if (op.mip == nullptr || op.freq < op.mipLow || op.freq >= op.mipHigh)
            op.pickMip (op.freq);
    }
}

void PALIXVoice::finishLoop (const BlockFrame& f) noexcept
{
    auto& s = loop;
    s.oldGain = f.oldVelocityGain;
    s.gainInc = f.velocityInc;
    s.shelved = tone.active != 0;
    s.scopeStep = scopeTrace != nullptr && sampleRate > 0.0 ? (double) freq * (double) f.pitch / sampleRate : 0.0;
    if (! std::isfinite (s.scopeStep))
        s.scopeStep = 0.0;

    // The operators run as vector lanes unless sync, ring modulation, the sidechain or
    // the operator scope need the per-sample order of the full loop.
    bool anyTableLane = false;
    for (int k = 0; k < 4; ++k)
        anyTableLane = anyTableLane || (s.needed[k] && ops[k].readsOneTableCopy());
    s.vector = anyTableLane && ! s.anySync && ! s.anyRing && ! s.anyAudioIn && scopeTrace == nullptr;
}

void PALIXVoice::updateCoefficients (int m) noexcept
{
    auto& s = loop;
    for (int c = 0; c < 4; ++c)
        s.coef[m][c] = s.fm[m][c] > 0.0f ? s.fm[m][c] * 5.5f * s.level[m] : 0.0f;
}

void PALIXVoice::stepEnvelopes (int count) noexcept
{
    // ENV1 of every operator moves one step per sample; an operator that is not
    // rendered does not need the levels in between.
    for (int k = 0; k < 4; ++k)
    {
        auto& e = env[k];
        if (loop.needed[k])
            e.render (&envChunk[0][k], 4, count);
        else
        {
            e.skip (count);
            for (int j = 0; j < count; ++j)
                envChunk[j][k] = 0.0f;
        }
    }
}

void PALIXVoice::runSamples (int offset, int count) noexcept
{
    auto& s = loop;
    const SidechainCapture* sidechain = links != nullptr ? links->sidechain : nullptr;
    OpScopeTrace* const scope = scopeTrace;

    for (int j = 0; j < count; ++j)
    {
        const int i = offset + j;
        const float r = (float) (i + 1);
        const float t = r * s.w;

        if (s.anyAmpRamp)
            for (int k = 0; k < 4; ++k)
            {
                if (! s.rampAmp[k])
                    continue;
                const auto& rk = s.ramp[k];
                s.level[k] = rk.level[0] + rk.level[1] * t;
                s.outLevel[k] = rk.out[0] + rk.out[1] * t;
                s.panL[k] = rk.panL[0] + rk.panL[1] * t;
                s.panR[k] = rk.panR[0] + rk.panR[1] * t;
                for (int c = 0; c < 4; ++c)
                    s.fm[k][c] = rk.fm[c][0] + rk.fm[c][1] * t;
                updateCoefficients (k);
            }

        const float g = s.oldGain + r * s.gainInc;

        if (s.anyPitchRamp && (i & 7) == 0)
        {
            const float q = std::min (1.0f, (float) (i + 8) * s.w);
            for (int k = 0; k < 4; ++k)
            {
                if (! s.rampPitch[k])
                    continue;
                auto& op = ops[k];
                const float prev = s.startFreq[k];
                const float fr = prev * std::pow (s.targetFreq[k] / std::max (prev, 0.000001f), q);
                if (fr != op.freq)
                    op.unisonDirty = 1;
                op.freq = fr;
                if (op.freq < op.mipLow || op.freq >= op.mipHigh)
                    op.pickMip (op.freq);
            }
        }

        if (s.anyAudioIn)
            for (int k = 0; k < 4; ++k)
            {
                if (audioIn[k] == 0)
                    continue;
                const float gain = inGainPrev[k] + (inGain[k] - inGainPrev[k]) * t;
                const float follow = inFollowPrev[k] + (inFollow[k] - inFollowPrev[k]) * t;
                readSidechain (sidechain, s.startSample + i, gain, follow, ops[k].inL, ops[k].inR);
            }

        if (s.anySync)
            applySync (ops, syncSource, s.needed);

        // Phase modulation from the previous sample's raw outputs (one sample of
        // delay, so the result does not depend on the operators' order).
        const float previous[4] = { ops[0].out, ops[1].out, ops[2].out, ops[3].out };
        for (int c = 0; c < 4; ++c)
        {
            if (! s.needed[c])
            {
                attackRamp[c] = 0;
                continue;
            }
            const float x = s.coef[0][c] * previous[0] + s.coef[1][c] * previous[1] + s.coef[2][c] * previous[2]
                            + s.coef[3][c] * previous[3];
            ops[c].nextSample (g * x);
        }

        if (s.anyRing)
        {
            const float o[4] = { s.needed[0] ? ops[0].out : 0.0f, s.needed[1] ? ops[1].out : 0.0f,
                                 s.needed[2] ? ops[2].out : 0.0f, s.needed[3] ? ops[3].out : 0.0f };
            for (int l = 0; l < 4; ++l)
            {
                const int src = ringSource[l];
                if (! s.needed[l] || src < 0)
                    continue;
                const float mix = ringMixStart[l] + (ringMix[l] - ringMixStart[l]) * t;
                const float m = mix * o[src] + (1.0f - mix);
                ops[l].out *= m;
                ops[l].outL *= m;
                ops[l].outR *= m;
            }
        }

        float scoped[4] = {};
        for (int k = 0; k < 4; ++k)
        {
            chunkL[j][k] = chunkR[j][k] = 0.0f;
            if (! s.needed[k])
                continue;
            const float e = envChunk[j][k];
            scoped[k] = e * ops[k].out;
            float a = 1.0f;
            if (attackRamp[k] < attackRampLength)
            {
                a = (float) attackRamp[k] / (float) std::max (1, attackRampLength);
                ++attackRamp[k];
            }
            const float amp = s.outLevel[k] * a * g;
            float l = amp * ops[k].outL;
            float rr = amp * ops[k].outR;
            widthAndPan (l, rr, s.width[k], s.panL[k], s.panR[k]);
            chunkL[j][k] = e * l;
            chunkR[j][k] = e * rr;
        }

        if (scope != nullptr)
        {
            OpScopeTrace::record (*scope, scopePhase, scoped);
            scopePhase += s.scopeStep;
            if (scopePhase >= 1.0)
                scopePhase -= std::floor (scopePhase);
        }
    }
}

void PALIXVoice::addChunk (juce::AudioBuffer<float>& buffer, int offset, int count) noexcept
{
    const BusPointers bus (buffer, loop.startSample);
    if (loop.shelved)
    {
        for (int j = 0; j < count; ++j)
            bus.addThrough (tone, offset + j, chunkL[j], chunkR[j]);
        return;
    }
    if (bus.separate)
    {
        bus.addChunk (offset, count, chunkL, chunkR, loop.needed);
        return;
    }
    for (int j = 0; j < count; ++j)
        bus.add (offset + j, chunkL[j], chunkR[j]);
}

int PALIXVoice::formUnits (PALIXVoice* const* voices, int count, int groupSize, RenderUnit* units) noexcept
{
    // A voice that neither renders nor has a tail adds nothing and is left out; a group
    // takes the next lane voices in order, across such voices.
    int numUnits = 0;
    for (int v = 0; v < count && numUnits < maxRenderUnits; ++v)
    {
        auto* voice = voices[v];
        if (voice == nullptr || (! voice->loop.rendering && voice->tailRun.length <= 0))
            continue;
        const bool vector = voice->loop.rendering && voice->loop.vector;
        if (vector && numUnits > 0)
        {
            auto& u = units[numUnits - 1];
            if (u.group && u.count < std::min (groupSize, maxLanes))
            {
                u.voices[u.count++] = voice;
                continue;
            }
        }
        auto& u = units[numUnits++];
        u.voices[0] = voice;
        u.count = 1;
        u.group = vector;
    }
    return numUnits;
}

uint32_t PALIXVoice::renderVoices (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int startSample,
                                   int n, ParamSnapshot* kept, uint32_t changes) noexcept
{
    const palix::NoDenormalsGuard noDenormals;
    if (n <= 0)
        return 0;

    // The parameters are read once for all the voices that render (voices reading
    // another table read their own), and a kept snapshot only after they changed.
    ParamSnapshot fresh (nullptr);
    const ParamTable* table = nullptr;
    for (int v = 0; v < count && table == nullptr; ++v)
        if (voices[v] != nullptr)
            table = voices[v]->params;
    ParamSnapshot* shared = &fresh;
    if (kept != nullptr && table != nullptr)
    {
        if (kept->table != table)
        {
            kept->table = table;
            kept->filled = false;
        }
        kept->lasting = true;
        kept->renew (changes);
        shared = kept;
    }
    else
        fresh.table = table;
    bool any = false;
    uint32_t buses = 0; // a tail or a tone shelf may write every bus
    for (int v = 0; v < count; ++v)
        if (auto* voice = voices[v]; voice != nullptr)
        {
            voice->beginBlock (startSample, n, shared);
            const auto& l = voice->loop;
            any = any || l.rendering || voice->tailRun.length > 0;
            buses |= voice->tailRun.length > 0 || (l.rendering && l.shelved) ? 15u
                     : l.rendering ? (l.needed[0] ? 1u : 0u) | (l.needed[1] ? 2u : 0u) | (l.needed[2] ? 4u : 0u) | (l.needed[3] ? 8u : 0u)
                                   : 0u;
        }
    if (! any)
        return 0;

    renderUnits (voices, count, buffer, n, simd::activePath() == simd::Path::avx2 ? avx2Lanes : sse2Lanes);

    for (int v = 0; v < count; ++v)
        if (voices[v] != nullptr && voices[v]->loop.rendering)
            voices[v]->endOfNoteCheck();
    return renderedAny | buses;
}

int PALIXVoice::operatorMask (const RenderUnit& unit) noexcept
{
    int mask = 0;
    for (int v = 0; v < unit.count; ++v)
        for (int k = 0; k < 4; ++k)
            if (unit.voices[v]->loop.needed[k])
                mask |= 1 << k;
    return mask;
}

void PALIXVoice::renderUnits (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int n,
                              const LanePath& path) noexcept
{
    RenderUnit units[maxRenderUnits];
    const int numUnits = formUnits (voices, count, path.width, units);

    // The units in voice order, chunk by chunk: groups through their lanes (a group of at
    // most narrowWidth voices through the narrower lanes, where wider ones would stay
    // empty), single voices through their own loops, tails where they run.
    const auto isNarrow = [&path] (const RenderUnit& unit) noexcept
    { return path.width > path.narrowWidth && unit.count <= path.narrowWidth; };
    for (int offset = 0; offset < n; offset += renderChunk)
    {
        const int length = std::min (renderChunk, n - offset);
        for (int u = 0; u < numUnits;)
        {
            const auto& unit = units[u];
            auto* first = unit.voices[0];
            if (! unit.group)
            {
                first->runTail (buffer, offset, length);
                if (first->loop.rendering)
                {
                    first->stepEnvelopes (length);
                    first->runSamples (offset, length);
                    first->addChunk (buffer, offset, length);
                }
                ++u;
                continue;
            }
            // Two groups in a row of one width run side by side.
            const bool narrow = isNarrow (unit);
            const bool pairable = u + 1 < numUnits && units[u + 1].group && isNarrow (units[u + 1]) == narrow;
            u += (narrow ? path.narrow : path.wide) (operatorMask (unit), units, u, pairable, buffer, offset, length);
        }
    }
}

void PALIXVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    PALIXVoice* self = this;
    renderVoices (&self, 1, buffer, startSample, n);
}

//==============================================================================
// The tail of a hard stop

void PALIXVoice::prepareTail (int startSample, int n, ParamSnapshot* shared) noexcept
{
    auto& run = tailRun;
    run.length = std::min (n, tail.remaining);
    if (run.length <= 0)
    {
        run.length = 0;
        return;
    }
    useSnapshot (shared);
    run.startSample = startSample;
    for (int k = 0; k < 4; ++k)
        run.width[k] = std::clamp (param (slot::width + k, 1.0f), 0.0f, 1.0f);
    run.step = 1.0f / (float) std::max (1, tail.total);
    followStoredSourcesInTail (startSample);

    run.anySync = run.anyRing = false;
    for (int k = 0; k < 4; ++k)
    {
        run.rendered[k] = tail.active[k] != 0;
        run.anySync = run.anySync || tail.syncSource[k] >= 0;
        run.anyRing = run.anyRing || (run.rendered[k] && tail.ringSource[k] >= 0);
        for (int c = 0; c < 4; ++c)
        {
            const float a = tail.fm[4 * k + c];
            run.coef[k][c] = a > 0.0f ? a * 5.5f * tail.level[k] : 0.0f;
        }
    }
}

void PALIXVoice::runTail (juce::AudioBuffer<float>& buffer, int offset, int count) noexcept
{
    auto& run = tailRun;
    const int end = std::min (offset + count, run.length);
    if (offset >= end)
        return;

    const BusPointers bus (buffer, run.startSample);
    const SidechainCapture* sidechain = links != nullptr ? links->sidechain : nullptr;
    for (int i = offset; i < end; ++i)
    {
        const float fade = (float) tail.remaining * run.step;
        tail.remaining -= 1;

        if (run.anySync)
            applySync (tail.ops, tail.syncSource, run.rendered);

        const float previous[4] = { tail.ops[0].out, tail.ops[1].out, tail.ops[2].out, tail.ops[3].out };
        for (int k = 0; k < 4; ++k)
        {
            if (! run.rendered[k])
                continue;
            auto& op = tail.ops[k];
            if (tail.audioIn[k] != 0)
                readSidechain (sidechain, run.startSample + i, tail.inGain[k], tail.inFollow[k], op.inL, op.inR);
            float x = 0.0f;
            for (int j = 0; j < 4; ++j)
                if (tail.fm[4 * j + k] > 0.0f)
                    x += run.coef[j][k] * previous[j];
            op.nextSample (x * tail.velocityGain);
        }

        if (run.anyRing)
            VoiceTail::applyRing (tail.ops, tail.ringSource, tail.ringMix, tail.active);

        float left[4] = {}, right[4] = {};
        for (int k = 0; k < 4; ++k)
        {
            if (! run.rendered[k] || ! (tail.startLevel[k] > 0.0f))
                continue;
            const float amp = tail.startLevel[k] * tail.velocityGain * fade;
            float l = amp * tail.ops[k].outL;
            float r = amp * tail.ops[k].outR;
            widthAndPan (l, r, run.width[k], tail.panL[k], tail.panR[k]);
            left[k] = l;
            right[k] = r;
        }
        if (tail.tone.active != 0)
            bus.addThrough (tail.tone, i, left, right);
        else
            bus.add (i, left, right);
    }
}

void PALIXVoice::renderTail (juce::AudioBuffer<float>& buffer, int startSample, int n) noexcept
{
    prepareTail (startSample, n);
    runTail (buffer, 0, n);
}

} // namespace palix
