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
#include "engine/voice/VectorPhase.h"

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
               && std::isfinite (op.freq) && op.unisonCount < 2 && op.freq < 4194304.0f * op.sampleRate;
    }

    // A WAVE operator with unison copies and nothing that needs its own generator (no
    // crossfade, no sync tracking): the copies run as vector lanes, one voice a lane.
    inline bool isUnisonLane (const Operator& op) noexcept
    {
        return op.isAudioIn == 0 && op.isNoise == 0 && op.isPluck == 0 && op.isFormant == 0 && op.wavetable.isWavetable == 0
               && op.sampler.mode == 0 && op.table != nullptr && op.mip != nullptr && op.oldMip == nullptr && op.freq > 0.0f
               && std::isfinite (op.freq) && op.unisonCount >= 2 && op.syncTrack == 0;
    }

    // What lanes without a table level read (never used for their output).
    alignas (16) const float silentLevel[2049 + 3] {};

    using vec::select;

    // A store of four bus values into the chunk scratch. Through a plain float vector
    // (not __m128, which may alias anything) the compiler knows that it leaves the
    // loop's flags, pointers and counters alone, and keeps them in registers.
    typedef float FloatLanes __attribute__ ((vector_size (16), aligned (16)));
    inline void storeValues (float* p, __m128 v) noexcept { *reinterpret_cast<FloatLanes*> (p) = (FloatLanes) v; }

    inline __m128 finiteMask (__m128 x) noexcept
    {
        return _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps());
    }
} // namespace

//==============================================================================
// Up to four voices side by side: one vector per operator, its lanes the voices. Every
// step performs, lane by lane, the same operations in the same order as the per-sample
// loop, so both give identical samples; an operator that is not a single-copy table
// read runs its own generator in its lane. The group keeps the chunk's envelopes and
// bus values in its leader's scratch, operator-major: [operator][sample][voice].
struct PALIXVoice::LaneGroup
{
    int count = 0;
    PALIXVoice* voices[4] {};
    GroupScratch* scratch = nullptr;
    float w = 1.0f;

    bool used[4] {};       // operator k is rendered in some voice
    __m128 phase[4], inc[4], previous[4], lastWrap[4];
    __m128 needed[4], table[4];
    bool allNeeded[4] {}; // every lane renders operator k (its mask changes nothing)
    // Operator k is heard in no lane for the whole chunk (its output level is zero and
    // does not ramp): it only modulates, so its samples are worked out for the operators
    // it feeds but nothing goes to its bus (adding zeros to a bus that starts at +0 leaves
    // every bit of it as it was).
    bool silentOut[4] {};
    __m128 coef[4][4], fm[4][4];
    __m128 level[4], outLevel[4], panL[4], panR[4], width[4], narrow[4];
    bool anyNarrow[4] {};
    __m128 attackCount[4], attackLength, attackDivisor;
    bool attackRunning[4] {};
    __m128 gain0, gainStep;
    const float* mip[4][4] {}; // [operator][voice]
    int generatedOp[16] {}, generatedVoice[16] {};
    int numGenerated = 0;
    bool anyPitchRamp = false;

    // Rows whose voices all play unison WAVE copies: copy u of every voice is one vector
    // (uLive: the voice has that copy), summed copy by copy as the operator sums them.
    bool unisonRow[4] {};
    int unisonCopies[4] {};
    __m128 uPhase[4][Operator::maxUnison], uInc[4][Operator::maxUnison], uPanL[4][Operator::maxUnison],
        uPanR[4][Operator::maxUnison], uLive[4][Operator::maxUnison];
    __m128 uGain[4], uGain2[4], uOutL[4], uOutR[4];

    // Operators whose envelopes hold one level through the chunk, and those levels.
    bool envFlat[4] {};
    __m128 envLevel[4];

    bool anyAmpRamp = false;
    bool rowRamp[4] {};
    __m128 rampMask[4], level0[4], levelD[4], out0[4], outD[4], panL0[4], panLD[4], panR0[4], panRD[4];
    __m128 fm0[4][4], fmD[4][4];
    // Which ramped values change over the block in some lane: a ramp with no change
    // gives its start (the block's value) on every sample, so it is left as it is. An
    // FM coefficient follows its depth and its modulator's level.
    bool levelMoves[4] {}, outMoves[4] {}, panLMoves[4] {}, panRMoves[4] {};
    bool fmMoves[4][4] {}, coefMoves[4][4] {};

    static __m128 lanes (const float* v) noexcept { return _mm_loadu_ps (v); }
    static __m128 maskOf (const bool* b) noexcept
    {
        return _mm_castsi128_ps (_mm_setr_epi32 (b[0] ? -1 : 0, b[1] ? -1 : 0, b[2] ? -1 : 0, b[3] ? -1 : 0));
    }

    void load (PALIXVoice* const* group, int n) noexcept
    {
        count = n;
        for (int v = 0; v < 4; ++v)
            voices[v] = v < n ? group[v] : nullptr;
        scratch = &group[0]->groupScratch;
        w = group[0]->loop.w;
        numGenerated = 0;
        anyPitchRamp = anyAmpRamp = false;

        for (int v = 0; v < n; ++v)
            anyPitchRamp = anyPitchRamp || group[v]->loop.anyPitchRamp;

        for (int k = 0; k < 4; ++k)
        {
            // An operator no voice of the group renders: the loop leaves its row alone
            // and store() writes nothing back from it, so its vectors are only zeroed.
            bool anyNeeds = false;
            for (int v = 0; v < n; ++v)
                anyNeeds = anyNeeds || group[v]->loop.needed[k];
            if (! anyNeeds)
            {
                clearRow (k);
                continue;
            }

            alignas (16) float ph[4] {}, in[4] {}, prev[4] {}, lv[4] {}, ol[4] {}, pl[4] {}, pr[4] {}, wd[4] { 1, 1, 1, 1 },
                ac[4] {};
            bool need[4] {}, own[4] {}, nar[4] {}, ramp[4] {};
            alignas (16) float l0[4] {}, lD[4] {}, o0[4] {}, oD[4] {}, p0[4] {}, pD[4] {}, q0[4] {}, qD[4] {};
            used[k] = rowRamp[k] = attackRunning[k] = false;
            bool rowUnison = false;
            for (int v = 0; v < n; ++v)
            {
                const auto& voice = *group[v];
                if (! voice.loop.needed[k])
                    continue;
                const auto& op = voice.ops[k];
                rowUnison = ! isTableLane (op) && isUnisonLane (op) && ! voice.loop.anyPitchRamp;
                if (! rowUnison)
                    break;
            }
            unisonRow[k] = rowUnison;
            for (int v = 0; v < 4; ++v)
            {
                mip[k][v] = silentLevel;
                if (v >= n)
                    continue;
                auto& voice = *group[v];
                const auto& s = voice.loop;
                const auto& op = voice.ops[k];
                need[v] = s.needed[k];
                own[v] = need[v] && isTableLane (op);
                ph[v] = op.phase;
                in[v] = own[v] ? op.freq / op.sampleRate : 0.0f;
                prev[v] = op.out;
                if (own[v] || (rowUnison && need[v]))
                    mip[k][v] = op.mip;
                else if (need[v])
                {
                    generatedOp[numGenerated] = k;
                    generatedVoice[numGenerated++] = v;
                }
                lv[v] = s.level[k];
                ol[v] = s.outLevel[k];
                pl[v] = s.panL[k];
                pr[v] = s.panR[k];
                wd[v] = s.width[k];
                nar[v] = s.width[k] < 1.0f;
                ac[v] = (float) voice.attackRamp[k];
                used[k] = used[k] || need[v];
                attackRunning[k] = attackRunning[k] || (need[v] && voice.attackRamp[k] < voice.attackRampLength);
                anyPitchRamp = anyPitchRamp || s.anyPitchRamp;
                ramp[v] = s.rampAmp[k];
                rowRamp[k] = rowRamp[k] || s.rampAmp[k];
                const auto& r = s.ramp[k];
                l0[v] = r.level[0];
                lD[v] = r.level[1];
                o0[v] = r.out[0];
                oD[v] = r.out[1];
                p0[v] = r.panL[0];
                pD[v] = r.panL[1];
                q0[v] = r.panR[0];
                qD[v] = r.panR[1];
            }
            phase[k] = _mm_load_ps (ph);
            inc[k] = _mm_load_ps (in);
            previous[k] = _mm_load_ps (prev);
            lastWrap[k] = _mm_setzero_ps();
            needed[k] = maskOf (need);
            allNeeded[k] = _mm_movemask_ps (needed[k]) == 15;
            table[k] = maskOf (own);
            level[k] = _mm_load_ps (lv);
            outLevel[k] = _mm_load_ps (ol);
            panL[k] = _mm_load_ps (pl);
            panR[k] = _mm_load_ps (pr);
            width[k] = _mm_load_ps (wd);
            narrow[k] = _mm_and_ps (maskOf (nar), needed[k]);
            anyNarrow[k] = _mm_movemask_ps (narrow[k]) != 0;
            attackCount[k] = _mm_load_ps (ac);
            rampMask[k] = maskOf (ramp);
            anyAmpRamp = anyAmpRamp || rowRamp[k];
            level0[k] = _mm_load_ps (l0);
            levelD[k] = _mm_load_ps (lD);
            out0[k] = _mm_load_ps (o0);
            outD[k] = _mm_load_ps (oD);
            panL0[k] = _mm_load_ps (p0);
            panLD[k] = _mm_load_ps (pD);
            panR0[k] = _mm_load_ps (q0);
            panRD[k] = _mm_load_ps (qD);
            levelMoves[k] = rowRamp[k] && changes (_mm_and_ps (rampMask[k], levelD[k]));
            outMoves[k] = rowRamp[k] && changes (_mm_and_ps (rampMask[k], outD[k]));
            panLMoves[k] = rowRamp[k] && changes (_mm_and_ps (rampMask[k], panLD[k]));
            panRMoves[k] = rowRamp[k] && changes (_mm_and_ps (rampMask[k], panRD[k]));
            silentOut[k] = ! outMoves[k] && ! changes (outLevel[k]);
            if (rowUnison)
                loadUnisonRow (group, n, k);
        }

        alignas (16) float al[4] { 1, 1, 1, 1 }, ad[4] { 1, 1, 1, 1 }, g0[4] {}, gs[4] {};
        for (int v = 0; v < n; ++v)
        {
            al[v] = (float) group[v]->attackRampLength;
            ad[v] = (float) std::max (1, group[v]->attackRampLength);
            g0[v] = group[v]->loop.oldGain;
            gs[v] = group[v]->loop.gainInc;
        }
        attackLength = _mm_load_ps (al);
        attackDivisor = _mm_load_ps (ad);
        gain0 = _mm_load_ps (g0);
        gainStep = _mm_load_ps (gs);

        for (int m = 0; m < 4; ++m)
        {
            for (int c = 0; c < 4; ++c)
            {
                if (! used[m])
                {
                    coef[m][c] = fm[m][c] = fm0[m][c] = fmD[m][c] = _mm_setzero_ps();
                    fmMoves[m][c] = coefMoves[m][c] = false;
                    continue;
                }
                alignas (16) float cf[4] {}, f[4] {}, f0[4] {}, fD[4] {};
                for (int v = 0; v < n; ++v)
                {
                    const auto& s = group[v]->loop;
                    cf[v] = s.coef[m][c];
                    f[v] = s.fm[m][c];
                    f0[v] = s.ramp[m].fm[c][0];
                    fD[v] = s.ramp[m].fm[c][1];
                }
                coef[m][c] = _mm_load_ps (cf);
                fm[m][c] = _mm_load_ps (f);
                fm0[m][c] = _mm_load_ps (f0);
                fmD[m][c] = _mm_load_ps (fD);
                fmMoves[m][c] = rowRamp[m] && changes (_mm_and_ps (rampMask[m], fmD[m][c]));
                coefMoves[m][c] = fmMoves[m][c] || levelMoves[m];
            }
        }
    }

    void clearRow (int k) noexcept
    {
        const __m128 zero = _mm_setzero_ps();
        used[k] = rowRamp[k] = attackRunning[k] = unisonRow[k] = false;
        allNeeded[k] = anyNarrow[k] = silentOut[k] = false;
        levelMoves[k] = outMoves[k] = panLMoves[k] = panRMoves[k] = false;
        for (int v = 0; v < 4; ++v)
            mip[k][v] = silentLevel;
        phase[k] = inc[k] = previous[k] = lastWrap[k] = needed[k] = table[k] = zero;
        level[k] = outLevel[k] = panL[k] = panR[k] = narrow[k] = attackCount[k] = rampMask[k] = zero;
        width[k] = _mm_set1_ps (1.0f);
        level0[k] = levelD[k] = out0[k] = outD[k] = panL0[k] = panLD[k] = panR0[k] = panRD[k] = zero;
    }

    // Some lane holds a change other than +0 or -0 (NaN included).
    static bool changes (__m128 delta) noexcept
    {
        return _mm_movemask_ps (_mm_cmpneq_ps (delta, _mm_setzero_ps())) != 0;
    }

    void loadUnisonRow (PALIXVoice* const* group, int n, int k) noexcept
    {
        int copies = 0;
        alignas (16) float g[4] {}, g2[4] {};
        for (int v = 0; v < n; ++v)
        {
            auto& op = group[v]->ops[k];
            if (! group[v]->loop.needed[k])
                continue;
            op.refreshUnisonIncrements();
            copies = std::max (copies, (int) op.unisonCount);
            g[v] = op.unisonGain;
            g2[v] = op.unisonGain * 1.4142135f;
        }
        unisonCopies[k] = copies;
        uGain[k] = _mm_load_ps (g);
        uGain2[k] = _mm_load_ps (g2);
        uOutL[k] = uOutR[k] = _mm_setzero_ps();
        for (int u = 0; u < copies; ++u)
        {
            alignas (16) float ph[4] {}, in[4] {}, pl[4] {}, pr[4] {};
            bool live[4] {};
            for (int v = 0; v < n; ++v)
            {
                const auto& op = group[v]->ops[k];
                live[v] = group[v]->loop.needed[k] && u < op.unisonCount;
                if (! live[v])
                    continue;
                ph[v] = op.unisonPhase[u];
                in[v] = op.unisonInc[u];
                pl[v] = op.unisonPanL[u];
                pr[v] = op.unisonPanR[u];
            }
            uPhase[k][u] = _mm_load_ps (ph);
            uInc[k][u] = _mm_load_ps (in);
            uPanL[k][u] = _mm_load_ps (pl);
            uPanR[k][u] = _mm_load_ps (pr);
            uLive[k][u] = maskOf (live);
        }
    }

    // Lane (k, v) leaves the vector (its frequency stopped being a playable one): its
    // operator's own generator takes over from its phase.
    void release (int k, int v) noexcept
    {
        alignas (16) float ph[4];
        bool own[4];
        _mm_store_ps (ph, phase[k]);
        const int bits = _mm_movemask_ps (table[k]);
        for (int u = 0; u < 4; ++u)
            own[u] = ((bits >> u) & 1) != 0 && u != v;
        voices[v]->ops[k].phase = ph[v];
        table[k] = maskOf (own);
        mip[k][v] = silentLevel;
        generatedOp[numGenerated] = k;
        generatedVoice[numGenerated++] = v;
    }

    void pitchStep (int i) noexcept
    {
        const float q = std::min (1.0f, (float) (i + 8) * w);
        for (int v = 0; v < count; ++v)
        {
            auto& voice = *voices[v];
            const auto& s = voice.loop;
            if (! s.anyPitchRamp)
                continue;
            for (int k = 0; k < 4; ++k)
            {
                if (! s.rampPitch[k])
                    continue;
                auto& op = voice.ops[k];
                const float prev = s.startFreq[k];
                const float fr = prev * std::pow (s.targetFreq[k] / std::max (prev, 0.000001f), q);
                if (fr != op.freq)
                    op.unisonDirty = 1;
                op.freq = fr;
                if (op.freq < op.mipLow || op.freq >= op.mipHigh)
                    op.pickMip (op.freq);
                if (((_mm_movemask_ps (table[k]) >> v) & 1) == 0)
                    continue;
                if (isTableLane (op))
                {
                    alignas (16) float in[4];
                    _mm_store_ps (in, inc[k]);
                    in[v] = op.freq / op.sampleRate;
                    inc[k] = _mm_load_ps (in);
                    mip[k][v] = op.mip;
                }
                else
                    release (k, v);
            }
        }
    }

    // The chunk's state while its samples run: the group's vectors held in one place,
    // so that two groups can run their samples side by side (their chains of dependent
    // operations then overlap).
    struct Locals
    {
        __m128 ph[4], in[4], prev[4], cf[4][4], fmv[4][4], lvl[4], olv[4], pl[4], pr[4], tab[4], ac[4];
        bool running[4];
        __m128 wrapped[4], before[4];
        // 1 - pan of each side, moved only with a ramp; whether a lane's left and right
        // outputs can differ (only a generated source has a stereo output).
        __m128 restL[4], restR[4];
        bool stereo[4], attackStarted[4];
        bool unmodulated[4], plainRead[4];
        // Per carrier, the operators whose coefficient on it is not zero or moves (bit m:
        // operator m); the others add nothing to its modulation.
        int modulators[4];
    };

    template <int Used>
    inline __attribute__ ((always_inline)) void begin (Locals& L) noexcept
    {
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            L.ph[k] = phase[k];
            L.in[k] = inc[k];
            L.prev[k] = previous[k];
            L.lvl[k] = level[k];
            L.olv[k] = outLevel[k];
            L.pl[k] = panL[k];
            L.pr[k] = panR[k];
            L.tab[k] = table[k];
            L.ac[k] = attackCount[k];
            L.running[k] = attackRunning[k];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
            {
                L.cf[k][c] = coef[k][c];
                L.fmv[k][c] = fm[k][c];
            }
        }
        for (int k = 0; k < 4; ++k)
        {
            L.wrapped[k] = zero;
            L.before[k] = L.ph[k];
        }
        // 1 - pan of each side, moved only with a ramp; whether a lane's left and right
        // outputs can differ (only a generated source has a stereo output).
        for (int k = 0; k < 4; ++k)
            L.stereo[k] = L.attackStarted[k] = false;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            L.restL[k] = _mm_sub_ps (one, L.pl[k]);
            L.restR[k] = _mm_sub_ps (one, L.pr[k]);
        }
        for (int g = 0; g < numGenerated; ++g)
            L.stereo[generatedOp[g]] = true;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            L.stereo[k] = L.stereo[k] || unisonRow[k];

        // A carrier no rendered operator modulates in any lane for the whole chunk (no
        // depth, no ramp): its modulation is zero, and is not computed from the previous
        // outputs. That takes the previous sample out of its chain, so the samples of
        // an operator without FM input no longer wait for each other.
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
        {
            L.modulators[c] = 0;
#pragma GCC unroll 4
            for (int m = 0; m < 4; ++m)
                if (((Used >> m) & 1) != 0
                    && ((anyAmpRamp && coefMoves[m][c]) || _mm_movemask_ps (_mm_cmpneq_ps (L.cf[m][c], zero)) != 0))
                    L.modulators[c] |= 1 << m;
            L.unmodulated[c] = L.modulators[c] == 0;
        }

        // An unmodulated carrier whose phases all lie in [0, 1) reads its table at the
        // phase itself (the reduction would give it back unchanged); the phases stay in
        // [0, 1) from sample to sample, as the increments are finite and not negative.
        // The same for the copies of a unison row, whose increments must lie in [0, 1):
        // a copy's phase then moves on by subtracting its whole part alone.
        const auto inUnitRange = [zero, one] (__m128 p) noexcept
        { return _mm_movemask_ps (_mm_and_ps (_mm_cmpge_ps (p, zero), _mm_cmplt_ps (p, one))) == 15; };
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
        {
            bool plain = L.unmodulated[c];
            if (! unisonRow[c])
                plain = plain && inUnitRange (L.ph[c]);
            else
                for (int u = 0; u < unisonCopies[c] && plain; ++u)
                    plain = inUnitRange (uPhase[c][u]) && inUnitRange (uInc[c][u]);
            L.plainRead[c] = plain;
        }

    }

    // Sample j of the chunk for the operators in `Used` (bit k: operator k is rendered
    // in some voice of the group). A `Lean` chunk has no pitch ramp, no lane with its own
    // generator, no narrowed width and no de-click ramp running: those steps are left out.
    // The phase modulation of carrier c from the previous sample's raw outputs of the
    // operators in `From`, the rows in order.
    template <int From>
    static inline __attribute__ ((always_inline)) __m128 modulation (const Locals& L, int c) noexcept
    {
        __m128 x = _mm_setzero_ps();
        bool first = true;
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m)
        {
            if (((From >> m) & 1) == 0)
                continue;
            const __m128 term = _mm_mul_ps (L.cf[m][c], L.prev[m]);
            x = first ? term : _mm_add_ps (x, term);
            first = false;
        }
        return x;
    }

    template <int Used, bool Lean>
    inline __attribute__ ((always_inline)) void step (Locals& L, int offset, int j) noexcept
    {
        const __m128 zero = _mm_setzero_ps(), one = vec::constant (vec::constants.one);
        {
            const int i = offset + j;
            const float r = (float) (i + 1);

            if (anyAmpRamp)
            {
                const __m128 T = _mm_set1_ps (r * w);
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k)
                {
                    if (! rowRamp[k])
                        continue;
                    if (levelMoves[k])
                        L.lvl[k] = select (rampMask[k], _mm_add_ps (level0[k], _mm_mul_ps (levelD[k], T)), L.lvl[k]);
                    if (outMoves[k])
                        L.olv[k] = select (rampMask[k], _mm_add_ps (out0[k], _mm_mul_ps (outD[k], T)), L.olv[k]);
                    if (panLMoves[k])
                        L.pl[k] = select (rampMask[k], _mm_add_ps (panL0[k], _mm_mul_ps (panLD[k], T)), L.pl[k]);
                    if (panRMoves[k])
                        L.pr[k] = select (rampMask[k], _mm_add_ps (panR0[k], _mm_mul_ps (panRD[k], T)), L.pr[k]);
#pragma GCC unroll 4
                    for (int c = 0; c < 4; ++c)
                    {
                        if (fmMoves[k][c])
                            L.fmv[k][c] = select (rampMask[k], _mm_add_ps (fm0[k][c], _mm_mul_ps (fmD[k][c], T)), L.fmv[k][c]);
                        if (! coefMoves[k][c])
                            continue;
                        const __m128 d = _mm_mul_ps (_mm_mul_ps (L.fmv[k][c], vec::constant (vec::constants.fmScale)), L.lvl[k]);
                        L.cf[k][c] = _mm_and_ps (_mm_cmpgt_ps (L.fmv[k][c], zero), d);
                    }
                }
            }

            const __m128 G = _mm_add_ps (gain0, _mm_mul_ps (_mm_set1_ps (r), gainStep));

            if (! Lean && anyPitchRamp && (i & 7) == 0)
            {
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k)
                {
                    phase[k] = L.ph[k];
                    inc[k] = L.in[k];
                    table[k] = L.tab[k];
                }
                pitchStep (i);
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k)
                {
                    L.in[k] = inc[k];
                    L.tab[k] = table[k];
                }
                for (int g = 0; g < numGenerated; ++g)
                    L.stereo[generatedOp[g]] = true;
            }

            __m128 pm[4], out[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
            {
                if (((Used >> c) & 1) == 0)
                    continue;
                // Phase modulation from the previous sample's raw outputs, the rows in
                // order (operators rendered in no voice feed nothing).
                if (L.unmodulated[c])
                    pm[c] = zero;
                else
                {
                    // Only the terms of the operators that modulate it: a left-out term is
                    // 0 times a finite output, and adding a zero changes no sum that holds
                    // anything else (the reads see the same phase either way).
                    __m128 x;
                    switch (L.modulators[c])
                    {
                        case 1: x = modulation<Used & 1> (L, c); break;
                        case 2: x = modulation<Used & 2> (L, c); break;
                        case 3: x = modulation<Used & 3> (L, c); break;
                        case 4: x = modulation<Used & 4> (L, c); break;
                        case 5: x = modulation<Used & 5> (L, c); break;
                        case 6: x = modulation<Used & 6> (L, c); break;
                        case 7: x = modulation<Used & 7> (L, c); break;
                        case 8: x = modulation<Used & 8> (L, c); break;
                        case 9: x = modulation<Used & 9> (L, c); break;
                        case 10: x = modulation<Used & 10> (L, c); break;
                        case 11: x = modulation<Used & 11> (L, c); break;
                        case 12: x = modulation<Used & 12> (L, c); break;
                        case 13: x = modulation<Used & 13> (L, c); break;
                        case 14: x = modulation<Used & 14> (L, c); break;
                        default: x = modulation<Used> (L, c); break;
                    }
                    pm[c] = _mm_mul_ps (G, x);
                }

                // The table read of phase + pm / 2pi, reduced to [0, 1).
                const auto cyclesOf = [] (__m128 x) noexcept
                { return _mm_and_ps (finiteMask (x), _mm_mul_ps (x, vec::constant (vec::constants.cyclesPerRadian))); };
                __m128 value;
                if (unisonRow[c])
                {
                    // The copies in order, each voice summing its own.
                    const bool plain = L.plainRead[c];
                    const __m128 cycles = plain ? zero : cyclesOf (pm[c]);
                    __m128 sum = zero, left = zero, right = zero;
                    for (int u = 0; u < unisonCopies[c]; ++u)
                    {
                        const __m128 at = plain ? uPhase[c][u] : vec::readPhase (uPhase[c][u], cycles);
                        const __m128 x = _mm_and_ps (uLive[c][u], vec::readLevels (mip[c], at));
                        uPhase[c][u] = plain ? vec::nextPlainPhase (uPhase[c][u], uInc[c][u])
                                             : select (uLive[c][u], vec::nextUnisonPhase (uPhase[c][u], uInc[c][u]), uPhase[c][u]);
                        sum = _mm_add_ps (sum, x);
                        left = _mm_add_ps (left, _mm_mul_ps (x, uPanL[c][u]));
                        right = _mm_add_ps (right, _mm_mul_ps (x, uPanR[c][u]));
                    }
                    value = _mm_mul_ps (uGain[c], sum);
                    uOutL[c] = _mm_mul_ps (uGain2[c], left);
                    uOutR[c] = _mm_mul_ps (uGain2[c], right);
                }
                else if (L.plainRead[c])
                    value = vec::readLevels (mip[c], L.ph[c]);
                else
                    value = vec::readLevels (mip[c], vec::readPhase (L.ph[c], cyclesOf (pm[c])));

                // The phases move on (a table lane's phase stays below 1 + its increment, far
                // below 2^31, so truncation is its floor); whether the last sample wrapped is
                // worked out after it (for the sync offset). Other lanes' phases are not kept.
                const __m128 advanced = _mm_add_ps (L.ph[c], L.in[c]);
                L.ph[c] = _mm_sub_ps (advanced, _mm_cvtepi32_ps (_mm_cvttps_epi32 (advanced)));
                out[c] = value;
            }

            __m128 outL[4], outR[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
            {
                outL[c] = unisonRow[c] ? uOutL[c] : out[c];
                outR[c] = unisonRow[c] ? uOutR[c] : out[c];
            }
            if (! Lean && numGenerated > 0)
            {
                alignas (16) float pms[4][4], o[4][4], ol[4][4], orr[4][4];
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c)
                    if (((Used >> c) & 1) != 0)
                    {
                        _mm_store_ps (pms[c], pm[c]);
                        _mm_store_ps (o[c], out[c]);
                        _mm_store_ps (ol[c], out[c]);
                        _mm_store_ps (orr[c], out[c]);
                    }
                for (int g = 0; g < numGenerated; ++g)
                {
                    const int k = generatedOp[g], v = generatedVoice[g];
                    auto& op = voices[v]->ops[k];
                    o[k][v] = op.nextSample (pms[k][v]);
                    ol[k][v] = op.outL;
                    orr[k][v] = op.outR;
                }
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c)
                    if (((Used >> c) & 1) != 0)
                    {
                        out[c] = _mm_load_ps (o[c]);
                        outL[c] = _mm_load_ps (ol[c]);
                        outR[c] = _mm_load_ps (orr[c]);
                    }
            }

            // De-click ramp, velocity, width and pan, envelope.
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
            {
                if (((Used >> k) & 1) == 0)
                    continue;
                __m128 attack = one;
                L.attackStarted[k] = ! Lean && L.running[k];
                if (! Lean && L.running[k])
                {
                    const __m128 ramping = _mm_and_ps (needed[k], _mm_cmplt_ps (L.ac[k], attackLength));
                    attack = select (ramping, _mm_div_ps (L.ac[k], attackDivisor), one);
                    L.ac[k] = _mm_add_ps (L.ac[k], _mm_and_ps (ramping, one));
                    L.running[k] = _mm_movemask_ps (ramping) != 0;
                }
                if (silentOut[k])
                {
                    L.prev[k] = out[k];
                    continue;
                }
                const __m128 amp = _mm_mul_ps (L.attackStarted[k] ? _mm_mul_ps (L.olv[k], attack) : L.olv[k], G);
                __m128 l = _mm_mul_ps (amp, outL[k]);
                __m128 rr = L.stereo[k] ? _mm_mul_ps (amp, outR[k]) : l;
                if (! Lean && anyNarrow[k])
                {
                    const __m128 half = vec::constant (vec::constants.half);
                    const __m128 mid = _mm_mul_ps (_mm_add_ps (l, rr), half);
                    const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (l, rr), half), width[k]);
                    l = select (narrow[k], _mm_add_ps (mid, side), l);
                    rr = select (narrow[k], _mm_sub_ps (mid, side), rr);
                }
                if (panLMoves[k])
                    L.restL[k] = _mm_sub_ps (one, L.pl[k]);
                if (panRMoves[k])
                    L.restR[k] = _mm_sub_ps (one, L.pr[k]);
                const __m128 busL = _mm_add_ps (_mm_mul_ps (L.pl[k], l), _mm_mul_ps (L.restR[k], rr));
                const __m128 busR = _mm_add_ps (_mm_mul_ps (L.pr[k], rr), _mm_mul_ps (L.restL[k], l));
                const __m128 e = envFlat[k] ? envLevel[k] : _mm_load_ps (scratch->env[k][j]);
                const __m128 valueL = _mm_mul_ps (e, busL), valueR = _mm_mul_ps (e, busR);
                storeValues (scratch->left[k][j], allNeeded[k] ? valueL : _mm_and_ps (needed[k], valueL));
                storeValues (scratch->right[k][j], allNeeded[k] ? valueR : _mm_and_ps (needed[k], valueR));
                L.prev[k] = out[k];
            }
        }
    }

    template <int Used>
    inline __attribute__ ((always_inline)) void finish (Locals& L, int length) noexcept
    {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            phase[k] = L.ph[k];
            inc[k] = L.in[k];
            previous[k] = L.prev[k];
            level[k] = L.lvl[k];
            outLevel[k] = L.olv[k];
            panL[k] = L.pl[k];
            panR[k] = L.pr[k];
            table[k] = L.tab[k];
            attackCount[k] = L.ac[k];
            attackRunning[k] = L.running[k];
            if (length > 0)
                lastWrap[k] = L.wrapped[k];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
            {
                coef[k][c] = L.cf[k][c];
                fm[k][c] = L.fmv[k][c];
            }
        }
    }

    // Before the last sample of a chunk: its phases, to tell afterwards which lanes wrapped.
    static void keepPhases (Locals& L) noexcept
    {
        for (int k = 0; k < 4; ++k)
            L.before[k] = L.ph[k];
    }

    // After the last sample: the wrap its phase step made (the same sum it advanced by).
    static void findWraps (Locals& L) noexcept
    {
        const __m128 one = vec::constant (vec::constants.one);
        for (int k = 0; k < 4; ++k)
            L.wrapped[k] = _mm_cmpge_ps (_mm_add_ps (L.before[k], L.in[k]), one);
    }

    // Samples [from, to) of the chunk at `offset` (from > 0: the group has run up to it).
    template <int Used, bool Lean>
    void run (int offset, int from, int to) noexcept
    {
        Locals L;
        begin<Used> (L);
        for (int j = from; j < to; ++j)
        {
            if (j + 1 == to)
                keepPhases (L);
            step<Used, Lean> (L, offset, j);
        }
        findWraps (L);
        finish<Used> (L, to - from);
    }

    // Two groups that render the same operators, sample by sample side by side.
    template <int Used, bool Lean>
    static void runPair (LaneGroup& a, LaneGroup& b, int offset, int from, int to) noexcept
    {
        Locals A, B;
        a.begin<Used> (A);
        b.begin<Used> (B);
        for (int j = from; j < to; ++j)
        {
            if (j + 1 == to)
            {
                keepPhases (A);
                keepPhases (B);
            }
            a.step<Used, Lean> (A, offset, j);
            b.step<Used, Lean> (B, offset, j);
        }
        findWraps (A);
        findWraps (B);
        a.finish<Used> (A, to - from);
        b.finish<Used> (B, to - from);
    }

    // No pitch ramp, no generated lane, no narrowed width, no de-click ramp running.
    bool isLean() const noexcept
    {
        if (anyPitchRamp || numGenerated > 0)
            return false;
        for (int k = 0; k < 4; ++k)
            if (anyNarrow[k] || attackRunning[k])
                return false;
        return true;
    }

    template <int Used>
    static void pairOf (bool lean, LaneGroup& a, LaneGroup& b, int offset, int from, int to) noexcept
    {
        if (lean)
            runPair<Used, true> (a, b, offset, from, to);
        else
            runPair<Used, false> (a, b, offset, from, to);
    }

    template <int Used>
    void runOf (bool lean, int offset, int from, int to) noexcept
    {
        if (lean)
            run<Used, true> (offset, from, to);
        else
            run<Used, false> (offset, from, to);
    }

    int usedMask() const noexcept
    {
        return (used[0] ? 1 : 0) | (used[1] ? 2 : 0) | (used[2] ? 4 : 0) | (used[3] ? 8 : 0);
    }

    // This group and `other` (which renders the same operators) side by side.
    void runChunkWith (LaneGroup& other, int offset, int from, int to) noexcept
    {
        const bool lean = isLean() && other.isLean();
        switch (usedMask())
        {
            case 1: pairOf<1> (lean, *this, other, offset, from, to); break;
            case 2: pairOf<2> (lean, *this, other, offset, from, to); break;
            case 3: pairOf<3> (lean, *this, other, offset, from, to); break;
            case 4: pairOf<4> (lean, *this, other, offset, from, to); break;
            case 5: pairOf<5> (lean, *this, other, offset, from, to); break;
            case 6: pairOf<6> (lean, *this, other, offset, from, to); break;
            case 7: pairOf<7> (lean, *this, other, offset, from, to); break;
            case 8: pairOf<8> (lean, *this, other, offset, from, to); break;
            case 9: pairOf<9> (lean, *this, other, offset, from, to); break;
            case 10: pairOf<10> (lean, *this, other, offset, from, to); break;
            case 11: pairOf<11> (lean, *this, other, offset, from, to); break;
            case 12: pairOf<12> (lean, *this, other, offset, from, to); break;
            case 13: pairOf<13> (lean, *this, other, offset, from, to); break;
            case 14: pairOf<14> (lean, *this, other, offset, from, to); break;
            case 15: pairOf<15> (lean, *this, other, offset, from, to); break;
            default: break;
        }
    }

    void runChunk (int offset, int from, int to) noexcept
    {
        const bool lean = isLean();
        const int mask = usedMask();
        switch (mask)
        {
            case 1: runOf<1> (lean, offset, from, to); break;
            case 2: runOf<2> (lean, offset, from, to); break;
            case 3: runOf<3> (lean, offset, from, to); break;
            case 4: runOf<4> (lean, offset, from, to); break;
            case 5: runOf<5> (lean, offset, from, to); break;
            case 6: runOf<6> (lean, offset, from, to); break;
            case 7: runOf<7> (lean, offset, from, to); break;
            case 8: runOf<8> (lean, offset, from, to); break;
            case 9: runOf<9> (lean, offset, from, to); break;
            case 10: runOf<10> (lean, offset, from, to); break;
            case 11: runOf<11> (lean, offset, from, to); break;
            case 12: runOf<12> (lean, offset, from, to); break;
            case 13: runOf<13> (lean, offset, from, to); break;
            case 14: runOf<14> (lean, offset, from, to); break;
            case 15: runOf<15> (lean, offset, from, to); break;
            default: break;
        }
    }

    void store() noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            if (! used[k])
            {
                // No voice renders it: its ramp stays at 0, nothing else moved.
                for (int v = 0; v < count; ++v)
                    voices[v]->attackRamp[k] = 0;
                continue;
            }
            alignas (16) float ph[4], in[4], o[4], wr[4], ac[4], lv[4], ol[4], pl[4], pr[4];
            _mm_store_ps (ph, phase[k]);
            _mm_store_ps (in, inc[k]);
            _mm_store_ps (o, previous[k]);
            _mm_store_ps (wr, lastWrap[k]);
            _mm_store_ps (ac, attackCount[k]);
            _mm_store_ps (lv, level[k]);
            _mm_store_ps (ol, outLevel[k]);
            _mm_store_ps (pl, panL[k]);
            _mm_store_ps (pr, panR[k]);
            const int own = _mm_movemask_ps (table[k]);
            alignas (16) float uph[Operator::maxUnison][4], ul[4], ur[4];
            if (unisonRow[k])
            {
                for (int u = 0; u < unisonCopies[k]; ++u)
                    _mm_store_ps (uph[u], uPhase[k][u]);
                _mm_store_ps (ul, uOutL[k]);
                _mm_store_ps (ur, uOutR[k]);
            }
            for (int v = 0; v < count; ++v)
            {
                auto& voice = *voices[v];
                auto& op = voice.ops[k];
                auto& s = voice.loop;
                if (((own >> v) & 1) != 0)
                {
                    op.phase = ph[v];
                    op.out = op.outL = op.outR = o[v];
                    op.syncOffset = ! juce::exactlyEqual (wr[v], 0.0f) ? ph[v] / in[v] : -1.0f;
                }
                else if (unisonRow[k] && s.needed[k])
                {
                    for (int u = 0; u < op.unisonCount; ++u)
                        op.unisonPhase[u] = uph[u][v];
                    op.out = o[v];
                    op.outL = ul[v];
                    op.outR = ur[v];
                    op.syncOffset = -1.0f;
                }
                voice.attackRamp[k] = s.needed[k] ? (int32_t) ac[v] : 0;
                s.level[k] = lv[v];
                s.outLevel[k] = ol[v];
                s.panL[k] = pl[v];
                s.panR[k] = pr[v];
            }
        }
        for (int m = 0; m < 4; ++m)
            for (int c = 0; c < 4 && used[m]; ++c)
            {
                alignas (16) float cf[4], f[4];
                _mm_store_ps (cf, coef[m][c]);
                _mm_store_ps (f, fm[m][c]);
                for (int v = 0; v < count; ++v)
                {
                    voices[v]->loop.coef[m][c] = cf[v];
                    voices[v]->loop.fm[m][c] = f[v];
                }
            }
    }

    // ENV1 of the group's operators for the chunk, into the leader's scratch; an operator
    // whose envelopes all hold their level (or are not rendered) keeps one vector instead.
    void stepEnvelopes (int length) noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            bool flat = true;
            for (int v = 0; v < count && flat; ++v)
                flat = ! voices[v]->loop.needed[k] || voices[v]->env[k].holds();
            envFlat[k] = flat;
            if (! flat)
                continue;
            alignas (16) float held[4] {};
            for (int v = 0; v < count; ++v)
            {
                auto& e = voices[v]->env[k];
                if (voices[v]->loop.needed[k])
                    held[v] = e.hold();
                else
                    e.skip (length);
            }
            envLevel[k] = _mm_load_ps (held);
        }
        for (int k = 0; k < 4; ++k)
        {
            if (envFlat[k])
                continue;
            if (count == 4 && length > 0)
                stepStraightTogether (k, length);
            else
                stepEach (k, length, 0);
        }
    }

    // ENV1 of operator k of four voices that all render it: while all four run a
    // straight segment, their steps go side by side as the lanes of one vector (each
    // lane the same float operations as render()); from the first sample where one
    // would leave its segment, each envelope renders the rest on its own.
    void stepStraightTogether (int k, int length) noexcept
    {
        alignas (16) float p[4], s[4], a[4], b[4];
        bool release[4] {};
        for (int v = 0; v < 4; ++v)
        {
            auto& e = voices[v]->env[k];
            if (! voices[v]->loop.needed[k] || ! e.straightRun (a[v], b[v], release[v]))
            {
                stepEach (k, length, 0);
                return;
            }
            p[v] = e.pos;
            s[v] = e.step;
        }
        const __m128 one = _mm_set1_ps (1.0f), from = _mm_load_ps (a), by = _mm_load_ps (b), steps = _mm_load_ps (s),
                     releasing = maskOf (release);
        __m128 pos = _mm_load_ps (p);
        int j = 0;
        for (; j < length; ++j)
        {
            const __m128 next = _mm_add_ps (pos, steps);
            if (_mm_movemask_ps (_mm_cmplt_ps (next, one)) != 15)
                break;
            const __m128 value = select (releasing, _mm_mul_ps (from, _mm_sub_ps (one, next)), _mm_add_ps (from, _mm_mul_ps (by, next)));
            storeValues (scratch->env[k][j], value);
            pos = next;
        }
        if (j > 0)
        {
            _mm_store_ps (p, pos);
            for (int v = 0; v < 4; ++v)
                voices[v]->env[k].moveTo (p[v]);
        }
        if (j < length)
            stepEach (k, length - j, j);
    }

    // ENV1 of operator k, voice by voice, for samples [first, first + length) of the chunk.
    void stepEach (int k, int length, int first) noexcept
    {
        for (int v = 0; v < 4; ++v)
        {
            if (v >= count)
            {
                for (int j = first; j < first + length; ++j)
                    scratch->env[k][j][v] = 0.0f;
                continue;
            }
            auto& voice = *voices[v];
            auto& e = voice.env[k];
            if (voice.loop.needed[k])
                e.render (&scratch->env[k][first][v], 4, length);
            else
            {
                e.skip (length);
                for (int j = first; j < first + length; ++j)
                    scratch->env[k][j][v] = 0.0f;
            }
        }
    }

    // Rows [first, first + length) of the chunk at `chunkOffset` onto the buses in voice
    // order. The fast way adds each operator's four voices to its two buses with vector
    // adds; a group whose later voices bring a tail, a shelf or a summed output hands
    // every voice its own rows instead.
    void addToBuses (juce::AudioBuffer<float>& buffer, int chunkOffset, int first, int length) noexcept
    {
        const int offset = chunkOffset + first;
        bool direct = buffer.getNumChannels() >= 8;
        for (int v = 0; v < count && direct; ++v)
            direct = ! voices[v]->loop.shelved && (v == 0 || voices[v]->tailRun.length <= offset);
        voices[0]->runTail (buffer, offset, length);
        if (! direct)
        {
            for (int v = 0; v < count; ++v)
            {
                auto& voice = *voices[v];
                if (v > 0)
                    voice.runTail (buffer, offset, length);
                for (int j = 0; j < length; ++j)
                    for (int k = 0; k < 4; ++k)
                    {
                        voice.chunkL[j][k] = silentOut[k] ? 0.0f : scratch->left[k][first + j][v];
                        voice.chunkR[j][k] = silentOut[k] ? 0.0f : scratch->right[k][first + j][v];
                    }
                voice.addChunk (buffer, offset, length);
            }
            return;
        }

        const int start = voices[0]->loop.startSample + offset;
        for (int k = 0; k < 4; ++k)
        {
            if (! used[k] || silentOut[k])
                continue;
            for (int side = 0; side < 2; ++side)
            {
                float* d = buffer.getWritePointer (2 * k + side, start);
                const float (*src)[4] = (side == 0 ? scratch->left[k] : scratch->right[k]) + first;
                int j = 0;
                for (; j + 4 <= length; j += 4)
                {
                    __m128 r0 = _mm_load_ps (src[j]), r1 = _mm_load_ps (src[j + 1]), r2 = _mm_load_ps (src[j + 2]),
                           r3 = _mm_load_ps (src[j + 3]);
                    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                    // The voices' columns one after the other, kept in registers.
                    __m128 acc = _mm_add_ps (_mm_loadu_ps (d + j), r0);
                    if (count > 1)
                        acc = _mm_add_ps (acc, r1);
                    if (count > 2)
                        acc = _mm_add_ps (acc, r2);
                    if (count > 3)
                        acc = _mm_add_ps (acc, r3);
                    _mm_storeu_ps (d + j, acc);
                }
                for (; j < length; ++j)
                    for (int v = 0; v < count; ++v)
                        d[j] += src[j][v];
            }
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

bool PALIXVoice::renderVoices (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int startSample,
                               int n) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    if (n <= 0)
        return false;

    // The parameters are read once for all the voices that render (voices reading
    // another table read their own).
    ParamSnapshot snapshot (nullptr);
    for (int v = 0; v < count && snapshot.table == nullptr; ++v)
        if (voices[v] != nullptr)
            snapshot.table = voices[v]->params;
    for (int v = 0; v < count; ++v)
        if (voices[v] != nullptr)
            voices[v]->beginBlock (startSample, n, &snapshot);

    // The voices in order as units: runs of up to four consecutive vector voices, and
    // single voices (the full per-sample loop, or only a tail). A voice that neither
    // renders nor has a tail adds nothing and is left out.
    struct Unit
    {
        int first, count;
        bool group;
    };
    Unit units[64];
    int numUnits = 0;
    for (int v = 0; v < count && numUnits < 64; ++v)
    {
        auto* voice = voices[v];
        if (voice == nullptr || (! voice->loop.rendering && voice->tailRun.length <= 0))
            continue;
        const bool vector = voice->loop.rendering && voice->loop.vector;
        if (vector && numUnits > 0)
        {
            auto& u = units[numUnits - 1];
            if (u.group && u.count < maxVectorGroup && u.first + u.count == v)
            {
                ++u.count;
                continue;
            }
        }
        units[numUnits++] = { v, 1, vector };
    }

    LaneGroup lanes, next;
    constexpr int busPart = 64;
    for (int offset = 0; offset < n; offset += renderChunk)
    {
        const int length = std::min (renderChunk, n - offset);
        for (int u = 0; u < numUnits; ++u)
        {
            const auto& unit = units[u];
            auto* first = voices[unit.first];
            if (unit.group)
            {
                lanes.load (voices + unit.first, unit.count);
                lanes.stepEnvelopes (length);
                // Two groups in a row that render the same operators run side by side;
                // their buses still receive the first group's voices first. The rows go
                // onto the buses a part at a time, while they are still in the cache.
                if (u + 1 < numUnits && units[u + 1].group)
                {
                    next.load (voices + units[u + 1].first, units[u + 1].count);
                    if (next.usedMask() == lanes.usedMask())
                    {
                        next.stepEnvelopes (length);
                        for (int from = 0; from < length; from += busPart)
                        {
                            const int to = std::min (length, from + busPart);
                            lanes.runChunkWith (next, offset, from, to);
                            lanes.addToBuses (buffer, offset, from, to - from);
                            next.addToBuses (buffer, offset, from, to - from);
                        }
                        lanes.store();
                        next.store();
                        ++u;
                        continue;
                    }
                }
                for (int from = 0; from < length; from += busPart)
                {
                    const int to = std::min (length, from + busPart);
                    lanes.runChunk (offset, from, to);
                    lanes.addToBuses (buffer, offset, from, to - from);
                }
                lanes.store();
                continue;
            }
            first->runTail (buffer, offset, length);
            if (first->loop.rendering)
            {
                first->stepEnvelopes (length);
                first->runSamples (offset, length);
                first->addChunk (buffer, offset, length);
            }
        }
    }

    for (int v = 0; v < count; ++v)
        if (voices[v] != nullptr && voices[v]->loop.rendering)
            voices[v]->endOfNoteCheck();
    return numUnits > 0;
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
