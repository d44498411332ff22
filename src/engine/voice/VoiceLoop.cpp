// The per-sample half of the voice render: the operators sample by sample, the
// envelopes, de-click and velocity ramps, width and pan, the tone shelf and the four
// stereo operator buses; the tail of a hard stop; and the sub-block of all voices.
//
// A voice renders its operators into a chunk buffer of its own (the panned, enveloped
// bus values of each operator) and adds the chunk to the buses afterwards, so that
// several voices can run their sample loops side by side and the buses still receive
// every voice's values in voice order, exactly as if the voices had rendered one after
// the other. Operators that read a harmonic table with a single copy run as the lanes
// of one vector per voice (the FM input is then one 4 x 4 matrix-vector product);
// every other source runs its own per-sample generator in its lane.
#include "engine/voice/Voice.h"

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

    // An operator that reads its harmonic table with one copy, no crossfade running:
    // the source a vector lane computes itself.
    inline bool isTableLane (const Operator& op) noexcept
    {
        return op.isAudioIn == 0 && op.isNoise == 0 && op.isPluck == 0 && op.isFormant == 0 && op.wavetable.isWavetable == 0
               && op.sampler.mode == 0 && op.table != nullptr && op.mip != nullptr && op.oldMip == nullptr && op.freq > 0.0f
               && std::isfinite (op.freq) && op.unisonCount < 2;
    }

    // What lanes without a table level read (never used for their output).
    alignas (16) const float silentLevel[2049 + 3] {};

    inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    inline __m128 splat (__m128 v, int lane) noexcept
    {
        switch (lane)
        {
            case 0: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 0, 0, 0));
            case 1: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1));
            case 2: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 2, 2));
            default: return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3));
        }
    }

    // floor() of every lane with SSE2 alone: truncation corrected for negative values;
    // values of 2^23 and more are whole numbers already (infinities included).
    inline __m128 floorLanes (__m128 x) noexcept
    {
        const __m128 magnitude = _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF)));
        const __m128 whole = _mm_cmpge_ps (magnitude, _mm_set1_ps (8388608.0f));
        const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
        const __m128 f = _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, x), _mm_set1_ps (1.0f)));
        return select (whole, x, f);
    }

    inline __m128 finiteMask (__m128 x) noexcept
    {
        return _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps());
    }
} // namespace

//==============================================================================
// One voice's four operators as the lanes of one vector, for one chunk. Every step
// performs, lane by lane, the same operations in the same order as the per-sample
// loop, so both give identical samples.
struct PALIXVoice::VectorLanes
{
    PALIXVoice* voice = nullptr;
    Operator* ops = nullptr;

    __m128 phase, inc, previous, lastWrap;
    __m128 coef[4], fm[4];
    __m128 level, outLevel, panL, panR, width, narrow;
    __m128 needed, table; // lanes rendered / lanes computed here from their table
    __m128 attackCount, attackLength, attackDivisor;
    bool anyNarrow = false, attackRunning = false;
    const float* mip[4] {};
    int generated[4] {}; // rendered lanes that run their operator's own generator
    int numGenerated = 0;

    // Amplitude ramps: start and change over the block, per lane and per FM row.
    bool anyAmpRamp = false;
    bool rowRamp[4] {};
    __m128 rampMask, level0, levelD, out0, outD, panL0, panLD, panR0, panRD, fm0[4], fmD[4];

    void load (PALIXVoice& v) noexcept
    {
        voice = &v;
        ops = v.ops;
        const auto& s = v.loop;
        alignas (16) float ph[4], in[4], prev[4], need[4], tab[4], ac[4], narrowLanes[4];
        numGenerated = 0;
        for (int k = 0; k < 4; ++k)
        {
            const auto& op = ops[k];
            prev[k] = op.out;
            need[k] = s.needed[k] ? 1.0f : 0.0f;
            const bool own = s.needed[k] && isTableLane (op);
            tab[k] = own ? 1.0f : 0.0f;
            ph[k] = op.phase;
            in[k] = own ? op.freq / op.sampleRate : 0.0f;
            mip[k] = own ? op.mip : silentLevel;
            if (s.needed[k] && ! own)
                generated[numGenerated++] = k;
            ac[k] = (float) v.attackRamp[k];
            narrowLanes[k] = s.width[k] < 1.0f ? 1.0f : 0.0f;
        }
        const __m128 one = _mm_set1_ps (1.0f);
        phase = _mm_load_ps (ph);
        inc = _mm_load_ps (in);
        previous = _mm_load_ps (prev);
        lastWrap = _mm_setzero_ps();
        needed = _mm_cmpeq_ps (_mm_load_ps (need), one);
        table = _mm_cmpeq_ps (_mm_load_ps (tab), one);
        level = _mm_loadu_ps (s.level);
        outLevel = _mm_loadu_ps (s.outLevel);
        panL = _mm_loadu_ps (s.panL);
        panR = _mm_loadu_ps (s.panR);
        width = _mm_loadu_ps (s.width);
        narrow = _mm_cmpeq_ps (_mm_load_ps (narrowLanes), one);
        anyNarrow = _mm_movemask_ps (_mm_and_ps (narrow, needed)) != 0;
        for (int m = 0; m < 4; ++m)
        {
            coef[m] = _mm_loadu_ps (s.coef[m]);
            fm[m] = _mm_loadu_ps (s.fm[m]);
        }

        attackCount = _mm_load_ps (ac);
        attackLength = _mm_set1_ps ((float) v.attackRampLength);
        attackDivisor = _mm_set1_ps ((float) std::max (1, v.attackRampLength));
        attackRunning = false;
        for (int k = 0; k < 4; ++k)
            attackRunning = attackRunning || (s.needed[k] && v.attackRamp[k] < v.attackRampLength);

        anyAmpRamp = s.anyAmpRamp;
        if (anyAmpRamp)
        {
            alignas (16) float mask[4], l0[4], lD[4], o0[4], oD[4], pl0[4], plD[4], pr0[4], prD[4];
            for (int k = 0; k < 4; ++k)
            {
                const auto& r = s.ramp[k];
                rowRamp[k] = s.rampAmp[k];
                mask[k] = s.rampAmp[k] ? 1.0f : 0.0f;
                l0[k] = r.level[0];
                lD[k] = r.level[1];
                o0[k] = r.out[0];
                oD[k] = r.out[1];
                pl0[k] = r.panL[0];
                plD[k] = r.panL[1];
                pr0[k] = r.panR[0];
                prD[k] = r.panR[1];
                fm0[k] = _mm_setr_ps (r.fm[0][0], r.fm[1][0], r.fm[2][0], r.fm[3][0]);
                fmD[k] = _mm_setr_ps (r.fm[0][1], r.fm[1][1], r.fm[2][1], r.fm[3][1]);
            }
            rampMask = _mm_cmpeq_ps (_mm_load_ps (mask), one);
            level0 = _mm_load_ps (l0);
            levelD = _mm_load_ps (lD);
            out0 = _mm_load_ps (o0);
            outD = _mm_load_ps (oD);
            panL0 = _mm_load_ps (pl0);
            panLD = _mm_load_ps (plD);
            panR0 = _mm_load_ps (pr0);
            panRD = _mm_load_ps (prD);
        }
    }

    // Lane k leaves the vector (its frequency stopped being a playable one): its
    // operator's own generator takes over from its phase.
    void release (int k) noexcept
    {
        alignas (16) float ph[4], t[4];
        _mm_store_ps (ph, phase);
        _mm_store_ps (t, table);
        ops[k].phase = ph[k];
        t[k] = 0.0f;
        table = _mm_cmpneq_ps (_mm_load_ps (t), _mm_setzero_ps());
        mip[k] = silentLevel;
        generated[numGenerated++] = k;
    }

    void pitchStep (int i) noexcept
    {
        const auto& s = voice->loop;
        const float q = std::min (1.0f, (float) (i + 8) * s.w);
        alignas (16) float in[4], t[4];
        _mm_store_ps (in, inc);
        _mm_store_ps (t, table);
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
            if (t[k] == 0.0f)
                continue;
            if (isTableLane (op))
            {
                in[k] = op.freq / op.sampleRate;
                mip[k] = op.mip;
            }
            else
            {
                inc = _mm_load_ps (in);
                release (k);
                _mm_store_ps (t, table);
            }
        }
        inc = _mm_load_ps (in);
    }

    inline void step (int i, int j) noexcept
    {
        auto& s = voice->loop;
        const float r = (float) (i + 1);
        const float t = r * s.w;

        if (anyAmpRamp)
        {
            const __m128 T = _mm_set1_ps (t);
            level = select (rampMask, _mm_add_ps (level0, _mm_mul_ps (levelD, T)), level);
            outLevel = select (rampMask, _mm_add_ps (out0, _mm_mul_ps (outD, T)), outLevel);
            panL = select (rampMask, _mm_add_ps (panL0, _mm_mul_ps (panLD, T)), panL);
            panR = select (rampMask, _mm_add_ps (panR0, _mm_mul_ps (panRD, T)), panR);
            for (int m = 0; m < 4; ++m)
            {
                if (! rowRamp[m])
                    continue;
                fm[m] = _mm_add_ps (fm0[m], _mm_mul_ps (fmD[m], T));
                const __m128 c = _mm_mul_ps (_mm_mul_ps (fm[m], _mm_set1_ps (5.5f)), splat (level, m));
                coef[m] = _mm_and_ps (_mm_cmpgt_ps (fm[m], _mm_setzero_ps()), c);
            }
        }

        const float g = s.oldGain + r * s.gainInc;
        const __m128 G = _mm_set1_ps (g);

        if (s.anyPitchRamp && (i & 7) == 0)
            pitchStep (i);

        // Phase modulation from the previous sample's raw outputs.
        __m128 x = _mm_mul_ps (coef[0], splat (previous, 0));
        x = _mm_add_ps (x, _mm_mul_ps (coef[1], splat (previous, 1)));
        x = _mm_add_ps (x, _mm_mul_ps (coef[2], splat (previous, 2)));
        x = _mm_add_ps (x, _mm_mul_ps (coef[3], splat (previous, 3)));
        const __m128 pm = _mm_mul_ps (G, x);

        // The table read of phase + pm / 2pi, reduced to [0, 1).
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
        const __m128 cycles = _mm_and_ps (finiteMask (pm), _mm_mul_ps (pm, _mm_set1_ps (0.15915494f)));
        const __m128 sum = _mm_add_ps (phase, cycles);
        const __m128 inside = _mm_and_ps (_mm_cmpge_ps (sum, zero), _mm_cmplt_ps (sum, one));
        __m128 rest = _mm_sub_ps (sum, floorLanes (sum));
        rest = _mm_andnot_ps (_mm_cmpge_ps (rest, one), rest);
        __m128 p = select (inside, sum, rest);
        p = _mm_and_ps (_mm_and_ps (_mm_cmpge_ps (p, zero), _mm_cmplt_ps (p, one)), p);

        const __m128 xs = _mm_mul_ps (p, _mm_set1_ps (2048.0f));
        __m128i index = _mm_cvttps_epi32 (xs);
        const __m128i last = _mm_set1_epi32 (2047);
        const __m128i over = _mm_cmpgt_epi32 (index, last);
        index = _mm_or_si128 (_mm_and_si128 (over, last), _mm_andnot_si128 (over, index));
        const __m128 frac = _mm_sub_ps (xs, _mm_cvtepi32_ps (index));
        alignas (16) int32_t at[4];
        _mm_store_si128 ((__m128i*) at, index);
        const __m128 a = _mm_setr_ps (mip[0][at[0]], mip[1][at[1]], mip[2][at[2]], mip[3][at[3]]);
        const __m128 b = _mm_setr_ps (mip[0][at[0] + 1], mip[1][at[1] + 1], mip[2][at[2] + 1], mip[3][at[3] + 1]);
        const __m128 v = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), frac));

        // The phases move on; a wrap is kept for the sync offset of the last sample.
        __m128 advanced = _mm_add_ps (phase, inc);
        const __m128 wrap = _mm_cmpge_ps (advanced, one);
        advanced = select (wrap, _mm_sub_ps (advanced, floorLanes (advanced)), advanced);
        advanced = _mm_and_ps (finiteMask (advanced), advanced);
        phase = select (table, advanced, phase);
        lastWrap = wrap;

        __m128 out = select (table, v, previous), outL = out, outR = out;
        if (numGenerated > 0)
        {
            alignas (16) float pms[4], o[4], ol[4], orr[4];
            _mm_store_ps (pms, pm);
            _mm_store_ps (o, out);
            _mm_store_ps (ol, out);
            _mm_store_ps (orr, out);
            for (int n = 0; n < numGenerated; ++n)
            {
                const int k = generated[n];
                auto& op = ops[k];
                o[k] = op.nextSample (pms[k]);
                ol[k] = op.outL;
                orr[k] = op.outR;
            }
            out = _mm_load_ps (o);
            outL = _mm_load_ps (ol);
            outR = _mm_load_ps (orr);
        }

        // De-click ramp, velocity, width and pan, envelope.
        __m128 attack = one;
        if (attackRunning)
        {
            const __m128 ramping = _mm_and_ps (needed, _mm_cmplt_ps (attackCount, attackLength));
            attack = select (ramping, _mm_div_ps (attackCount, attackDivisor), one);
            attackCount = _mm_add_ps (attackCount, _mm_and_ps (ramping, one));
            attackRunning = _mm_movemask_ps (ramping) != 0;
        }
        const __m128 amp = _mm_mul_ps (_mm_mul_ps (outLevel, attack), G);
        __m128 l = _mm_mul_ps (amp, outL);
        __m128 rr = _mm_mul_ps (amp, outR);
        if (anyNarrow)
        {
            const __m128 half = _mm_set1_ps (0.5f);
            const __m128 mid = _mm_mul_ps (_mm_add_ps (l, rr), half);
            const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (l, rr), half), width);
            l = select (narrow, _mm_add_ps (mid, side), l);
            rr = select (narrow, _mm_sub_ps (mid, side), rr);
        }
        const __m128 busL = _mm_add_ps (_mm_mul_ps (panL, l), _mm_mul_ps (_mm_sub_ps (one, panR), rr));
        const __m128 busR = _mm_add_ps (_mm_mul_ps (panR, rr), _mm_mul_ps (_mm_sub_ps (one, panL), l));
        const __m128 e = _mm_load_ps (voice->envChunk[j]);
        _mm_store_ps (voice->chunkL[j], _mm_and_ps (needed, _mm_mul_ps (e, busL)));
        _mm_store_ps (voice->chunkR[j], _mm_and_ps (needed, _mm_mul_ps (e, busR)));

        previous = out;
    }

    void store() noexcept
    {
        auto& s = voice->loop;
        alignas (16) float ph[4], in[4], o[4], t[4], w[4], ac[4];
        _mm_store_ps (ph, phase);
        _mm_store_ps (in, inc);
        _mm_store_ps (o, previous);
        _mm_store_ps (t, table);
        _mm_store_ps (w, lastWrap);
        _mm_store_ps (ac, attackCount);
        for (int k = 0; k < 4; ++k)
        {
            auto& op = ops[k];
            if (t[k] != 0.0f)
            {
                op.phase = ph[k];
                op.out = op.outL = op.outR = o[k];
                op.syncOffset = w[k] != 0.0f ? ph[k] / in[k] : -1.0f;
            }
            voice->attackRamp[k] = s.needed[k] ? (int32_t) ac[k] : 0;
        }
        _mm_storeu_ps (s.level, level);
        _mm_storeu_ps (s.outLevel, outLevel);
        _mm_storeu_ps (s.panL, panL);
        _mm_storeu_ps (s.panR, panR);
        for (int m = 0; m < 4; ++m)
        {
            _mm_storeu_ps (s.fm[m], fm[m]);
            _mm_storeu_ps (s.coef[m], coef[m]);
        }
    }
};

//==============================================================================
void PALIXVoice::beginLoop (const BlockFrame& f, int startSample, int n) noexcept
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
    s.oldGain = f.oldVelocityGain;
    s.gainInc = f.velocityInc;
    s.shelved = tone.active != 0;
    s.scopeStep = scopeTrace != nullptr && sampleRate > 0.0 ? (double) freq * (double) f.pitch / sampleRate : 0.0;
    if (! std::isfinite (s.scopeStep))
        s.scopeStep = 0.0;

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

    // The operators run as vector lanes unless sync, ring modulation, the sidechain or
    // the operator scope need the per-sample order of the full loop.
    bool anyTableLane = false;
    for (int k = 0; k < 4; ++k)
        anyTableLane = anyTableLane || (s.needed[k] && isTableLane (ops[k]));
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
            for (int j = 0; j < count; ++j)
                envChunk[j][k] = e.next();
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

void PALIXVoice::runVectorGroup (PALIXVoice* const* group, int count, int offset, int length) noexcept
{
    VectorLanes lanes[maxVectorGroup];
    for (int v = 0; v < count; ++v)
        lanes[v].load (*group[v]);
    for (int j = 0; j < length; ++j)
        for (int v = 0; v < count; ++v)
            lanes[v].step (offset + j, j);
    for (int v = 0; v < count; ++v)
        lanes[v].store();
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

void PALIXVoice::renderVoices (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int startSample,
                               int n) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    if (n <= 0)
        return;

    for (int v = 0; v < count; ++v)
        if (voices[v] != nullptr)
            voices[v]->beginBlock (startSample, n);

    PALIXVoice* group[maxVectorGroup] {};
    for (int offset = 0; offset < n; offset += renderChunk)
    {
        const int length = std::min (renderChunk, n - offset);

        // The sample loops: vector voices side by side, the others one by one.
        int grouped = 0;
        for (int v = 0; v < count; ++v)
        {
            auto* voice = voices[v];
            if (voice == nullptr || ! voice->loop.rendering)
                continue;
            voice->stepEnvelopes (length);
            if (! voice->loop.vector)
            {
                voice->runSamples (offset, length);
                continue;
            }
            group[grouped++] = voice;
            if (grouped == maxVectorGroup)
            {
                runVectorGroup (group, grouped, offset, length);
                grouped = 0;
            }
        }
        if (grouped > 0)
            runVectorGroup (group, grouped, offset, length);

        // The buses, voice by voice: each voice's tail, then its operators.
        for (int v = 0; v < count; ++v)
        {
            auto* voice = voices[v];
            if (voice == nullptr)
                continue;
            voice->runTail (buffer, offset, length);
            if (voice->loop.rendering)
                voice->addChunk (buffer, offset, length);
        }
    }

    for (int v = 0; v < count; ++v)
        if (voices[v] != nullptr && voices[v]->loop.rendering)
            voices[v]->endOfNoteCheck();
}

void PALIXVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    PALIXVoice* self = this;
    renderVoices (&self, 1, buffer, startSample, n);
}

//==============================================================================
// The tail of a hard stop

void PALIXVoice::prepareTail (int startSample, int n) noexcept
{
    auto& run = tailRun;
    run.length = std::min (n, tail.remaining);
    if (run.length <= 0)
    {
        run.length = 0;
        return;
    }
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
