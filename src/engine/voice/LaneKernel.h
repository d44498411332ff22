#pragma once

// The voice lanes: up to V::width voices side by side, one vector per operator, its lanes
// the voices. Every step performs, lane by lane, the same operations in the same order as
// the per-sample loop (PALIXVoice::runSamples), so both give identical samples whatever
// the width; an operator that is not a single-copy table read runs its own generator in
// its lane. A group keeps the envelopes and bus values of one part of its chunk in its
// leader's scratch, operator-major: [operator][sample][voice].
//
// V is a set of vector operations (LaneVectors.h, LaneVectorsEight.h). The kernels of one
// set are shared among several source files by the operators their groups render (one
// range of operator masks a file: runUnitsIn, VoiceLanesEntry.h), so that no file holds
// them all. Each file includes this one after every other header, so that only these
// templates (instantiated with that file's own operation sets) take its instruction set.
#include "engine/voice/VectorPhase.h"
#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// A sample's step is inlined into the loop of its part, so that the part's vectors stay in
// registers. Under the address sanitizer, whose checks of every access make the inlined loops
// too large to compile in reasonable time, the loops call it (the same operations).
#if defined(__SANITIZE_ADDRESS__)
 #define VARN_LANE_STEP __attribute__ ((noinline))
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VARN_LANE_STEP __attribute__ ((noinline))
 #endif
#endif
#ifndef VARN_LANE_STEP
 #define VARN_LANE_STEP inline __attribute__ ((always_inline))
#endif

namespace palix
{

template <class V>
struct PALIXVoice::Lanes
{
    using F = typename V::F;
    static constexpr int W = V::width;
    static constexpr std::size_t lanesN = (std::size_t) V::width; // W as an array bound
    static constexpr int part = busPart;

    // What lanes without a table level read (never used for their output).
    static const float* silent() noexcept { return vec::silentLevel; }

    // A group's arrays are not cleared when it is made (the render makes its groups anew
    // in every sub-block): load() writes every one that a run reads.
    struct Group
    {
        int count = 0;
        PALIXVoice* voices[lanesN];
        float* scratch = nullptr;
        float w = 1.0f;

        // The part's scratch rows: ENV1 levels and the left and right bus values of
        // operator k at sample j of the part.
        float* envAt (int k, int j) const noexcept { return scratch + ((0 * 4 + k) * part + j) * W; }
        float* leftAt (int k, int j) const noexcept { return scratch + ((1 * 4 + k) * part + j) * W; }
        float* rightAt (int k, int j) const noexcept { return scratch + ((2 * 4 + k) * part + j) * W; }

        bool used[4]; // operator k is rendered in some voice
        F phase[4], inc[4], previous[4], lastWrap[4];
        F needed[4], table[4];
        bool allNeeded[4]; // every lane renders operator k (its mask changes nothing)
        // Operator k is heard in no lane for the whole chunk (its output level is zero and
        // does not ramp): it only modulates, so its samples are worked out for the operators
        // it feeds but nothing goes to its bus (adding zeros to a bus that starts at +0 leaves
        // every bit of it as it was).
        bool silentOut[4];
        F coef[4][4], fm[4][4];
        F level[4], outLevel[4], panL[4], panR[4], width[4], narrow[4];
        bool anyNarrow[4];
        F attackCount[4], attackLength, attackDivisor;
        bool attackRunning[4];
        F gain0, gainStep;
        const float* mip[4][lanesN]; // [operator][voice]
        // Where each row's lanes read their levels: one base and each lane's offset from it
        // in floats (a lane without a level of its own reads at the base and is masked to
        // 0, which is what the silent level gives), when every offset fits a 32-bit index;
        // otherwise through the pointers of `mip`. Only steady parts read through them, and
        // their tables do not change in the chunk: they are placed once, before the first.
        const float* readBase[4];
        alignas (V::alignment) uint32_t readOffset[4][lanesN];
        bool sharedReads[4];
        bool readsPlaced = false;
        int generatedOp[4 * lanesN], generatedVoice[4 * lanesN];
        int numGenerated = 0;
        bool anyPitchRamp = false;

        // Rows whose voices all play unison WAVE copies: copy u of every voice is one vector
        // (uLive: the voice has that copy), summed copy by copy as the operator sums them.
        bool unisonRow[4];
        int unisonCopies[4];
        F uPhase[4][Operator::maxUnison], uInc[4][Operator::maxUnison], uPanL[4][Operator::maxUnison],
            uPanR[4][Operator::maxUnison], uLive[4][Operator::maxUnison];
        F uGain[4], uGain2[4], uOutL[4], uOutR[4];

        // Operators whose envelopes hold one level through the part, and those levels.
        bool envFlat[4];
        F envLevel[4];

        bool anyAmpRamp = false;
        bool rowRamp[4];
        F rampMask[4], level0[4], levelD[4], out0[4], outD[4], panL0[4], panLD[4], panR0[4], panRD[4];
        F fm0[4][4], fmD[4][4];
        // Which ramped values change over the block in some lane: a ramp with no change
        // gives its start (the block's value) on every sample, so it is left as it is. An
        // FM coefficient follows its depth and its modulator's level.
        bool levelMoves[4], outMoves[4], panLMoves[4], panRMoves[4];
        bool fmMoves[4][4], coefMoves[4][4];

        static F lanes (const float* v) noexcept { return V::loadu (v); }

        // Some lane holds a change other than +0 or -0 (NaN included).
        static bool changes (F delta) noexcept { return V::signs (V::notEqual (delta, V::zero())) != 0; }

        void load (PALIXVoice* const* group, int n) noexcept
        {
            count = n;
            for (int v = 0; v < W; ++v)
                voices[v] = v < n ? group[v] : nullptr;
            scratch = group[0]->groupScratch;
            w = group[0]->loop.w;
            numGenerated = 0;
            anyPitchRamp = anyAmpRamp = false;
            readsPlaced = false;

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

                alignas (V::alignment) float ph[lanesN] {}, in[lanesN] {}, prev[lanesN] {}, lv[lanesN] {}, ol[lanesN] {}, pl[lanesN] {}, pr[lanesN] {}, wd[lanesN],
                    ac[lanesN] {};
                for (auto& x : wd)
                    x = 1.0f;
                bool need[lanesN] {}, own[lanesN] {}, nar[lanesN] {}, ramp[lanesN] {};
                alignas (V::alignment) float l0[lanesN] {}, lD[lanesN] {}, o0[lanesN] {}, oD[lanesN] {}, p0[lanesN] {}, pD[lanesN] {}, q0[lanesN] {}, qD[lanesN] {};
                used[k] = rowRamp[k] = attackRunning[k] = false;
                bool rowUnison = false;
                for (int v = 0; v < n; ++v)
                {
                    const auto& voice = *group[v];
                    if (! voice.loop.needed[k])
                        continue;
                    const auto& op = voice.ops[k];
                    rowUnison = ! op.readsOneTableCopy() && op.readsTableCopies() && ! voice.loop.anyPitchRamp;
                    if (! rowUnison)
                        break;
                }
                unisonRow[k] = rowUnison;
                for (int v = 0; v < W; ++v)
                {
                    mip[k][v] = silent();
                    if (v >= n)
                        continue;
                    auto& voice = *group[v];
                    const auto& s = voice.loop;
                    const auto& op = voice.ops[k];
                    need[v] = s.needed[k];
                    own[v] = need[v] && op.readsOneTableCopy();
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
                phase[k] = V::load (ph);
                inc[k] = V::load (in);
                previous[k] = V::load (prev);
                lastWrap[k] = V::zero();
                needed[k] = V::maskOf (need);
                allNeeded[k] = V::signs (needed[k]) == V::allLanes;
                table[k] = V::maskOf (own);
                level[k] = V::load (lv);
                outLevel[k] = V::load (ol);
                panL[k] = V::load (pl);
                panR[k] = V::load (pr);
                width[k] = V::load (wd);
                narrow[k] = V::bitAnd (V::maskOf (nar), needed[k]);
                anyNarrow[k] = V::signs (narrow[k]) != 0;
                attackCount[k] = V::load (ac);
                rampMask[k] = V::maskOf (ramp);
                anyAmpRamp = anyAmpRamp || rowRamp[k];
                level0[k] = V::load (l0);
                levelD[k] = V::load (lD);
                out0[k] = V::load (o0);
                outD[k] = V::load (oD);
                panL0[k] = V::load (p0);
                panLD[k] = V::load (pD);
                panR0[k] = V::load (q0);
                panRD[k] = V::load (qD);
                levelMoves[k] = rowRamp[k] && changes (V::bitAnd (rampMask[k], levelD[k]));
                outMoves[k] = rowRamp[k] && changes (V::bitAnd (rampMask[k], outD[k]));
                panLMoves[k] = rowRamp[k] && changes (V::bitAnd (rampMask[k], panLD[k]));
                panRMoves[k] = rowRamp[k] && changes (V::bitAnd (rampMask[k], panRD[k]));
                silentOut[k] = ! outMoves[k] && ! changes (outLevel[k]);
                if (rowUnison)
                    loadUnisonRow (group, n, k);
            }

            alignas (V::alignment) float al[lanesN], ad[lanesN], g0[lanesN] {}, gs[lanesN] {};
            for (int v = 0; v < W; ++v)
                al[v] = ad[v] = 1.0f;
            for (int v = 0; v < n; ++v)
            {
                al[v] = (float) group[v]->attackRampLength;
                ad[v] = (float) std::max (1, group[v]->attackRampLength);
                g0[v] = group[v]->loop.oldGain;
                gs[v] = group[v]->loop.gainInc;
            }
            attackLength = V::load (al);
            attackDivisor = V::load (ad);
            gain0 = V::load (g0);
            gainStep = V::load (gs);

            for (int m = 0; m < 4; ++m)
            {
                for (int c = 0; c < 4; ++c)
                {
                    if (! used[m])
                    {
                        coef[m][c] = fm[m][c] = fm0[m][c] = fmD[m][c] = V::zero();
                        fmMoves[m][c] = coefMoves[m][c] = false;
                        continue;
                    }
                    alignas (V::alignment) float cf[lanesN] {}, f[lanesN] {}, f0[lanesN] {}, fD[lanesN] {};
                    for (int v = 0; v < n; ++v)
                    {
                        const auto& s = group[v]->loop;
                        cf[v] = s.coef[m][c];
                        f[v] = s.fm[m][c];
                        f0[v] = s.ramp[m].fm[c][0];
                        fD[v] = s.ramp[m].fm[c][1];
                    }
                    coef[m][c] = V::load (cf);
                    fm[m][c] = V::load (f);
                    fm0[m][c] = V::load (f0);
                    fmD[m][c] = V::load (fD);
                    fmMoves[m][c] = rowRamp[m] && changes (V::bitAnd (rampMask[m], fmD[m][c]));
                    coefMoves[m][c] = fmMoves[m][c] || levelMoves[m];
                }
            }
        }

        void clearRow (int k) noexcept
        {
            const F zero = V::zero();
            used[k] = rowRamp[k] = attackRunning[k] = unisonRow[k] = false;
            allNeeded[k] = anyNarrow[k] = silentOut[k] = false;
            levelMoves[k] = outMoves[k] = panLMoves[k] = panRMoves[k] = false;
            for (int v = 0; v < W; ++v)
                mip[k][v] = silent();
            phase[k] = inc[k] = previous[k] = lastWrap[k] = needed[k] = table[k] = zero;
            level[k] = outLevel[k] = panL[k] = panR[k] = narrow[k] = attackCount[k] = rampMask[k] = zero;
            width[k] = V::one();
            level0[k] = levelD[k] = out0[k] = outD[k] = panL0[k] = panLD[k] = panR0[k] = panRD[k] = zero;
        }

        // readBase, readOffset and sharedReads of row k from its pointers: the base is the
        // lowest level the row reads, and lanes without a level read at it.
        void placeReads (int k) noexcept
        {
            const float* base = nullptr;
            for (int v = 0; v < W; ++v)
                if (mip[k][v] != silent() && (base == nullptr || (std::uintptr_t) mip[k][v] < (std::uintptr_t) base))
                    base = mip[k][v];
            if (base == nullptr)
                base = silent();
            readBase[k] = base;
            bool fits = true;
            for (int v = 0; v < W; ++v)
            {
                const auto bytes = (std::uintptr_t) (mip[k][v] == silent() ? base : mip[k][v]) - (std::uintptr_t) base;
                fits = fits && bytes % sizeof (float) == 0 && bytes / sizeof (float) <= ((std::uintptr_t) 1 << 31);
                readOffset[k][v] = fits ? (uint32_t) (bytes / sizeof (float)) : 0;
            }
            sharedReads[k] = fits;
        }

        // The levels of row k at `at` (in [0, 1)) for the lanes in `own`, +0 in the others
        // (what the silent level gives). Through one base the read takes fewer operations
        // but a longer chain: it serves the unmodulated reads of steady parts, which no
        // later sample waits for.
        inline __attribute__ ((always_inline)) F readOwn (int k, F at, F own) const noexcept
        {
            if (sharedReads[k])
                return V::bitAnd (own, V::readLevelsAt (readBase[k], V::loadOffsets (readOffset[k]), at));
            return V::readLevels (mip[k], at);
        }

        void loadUnisonRow (PALIXVoice* const* group, int n, int k) noexcept
        {
            int copies = 0;
            alignas (V::alignment) float g[lanesN] {}, g2[lanesN] {};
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
            uGain[k] = V::load (g);
            uGain2[k] = V::load (g2);
            uOutL[k] = uOutR[k] = V::zero();
            for (int u = 0; u < copies; ++u)
            {
                alignas (V::alignment) float ph[lanesN] {}, in[lanesN] {}, pl[lanesN] {}, pr[lanesN] {};
                bool live[lanesN] {};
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
                uPhase[k][u] = V::load (ph);
                uInc[k][u] = V::load (in);
                uPanL[k][u] = V::load (pl);
                uPanR[k][u] = V::load (pr);
                uLive[k][u] = V::maskOf (live);
            }
        }

        // Lane (k, v) leaves the vector (its frequency stopped being a playable one): its
        // operator's own generator takes over from its phase.
        void release (int k, int v) noexcept
        {
            alignas (V::alignment) float ph[lanesN];
            bool own[lanesN];
            V::store (ph, phase[k]);
            const int bits = V::signs (table[k]);
            for (int u = 0; u < W; ++u)
                own[u] = ((bits >> u) & 1) != 0 && u != v;
            voices[v]->ops[k].phase = ph[v];
            table[k] = V::maskOf (own);
            mip[k][v] = silent();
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
                    if (((V::signs (table[k]) >> v) & 1) == 0)
                        continue;
                    if (op.readsOneTableCopy())
                    {
                        alignas (V::alignment) float in[lanesN];
                        V::store (in, inc[k]);
                        in[v] = op.freq / op.sampleRate;
                        inc[k] = V::load (in);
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
            F ph[4], in[4], prev[4], cf[4][4], fmv[4][4], lvl[4], olv[4], pl[4], pr[4], tab[4], ac[4];
            bool running[4];
            F wrapped[4], before[4];
            // 1 - pan of each side, moved only with a ramp; whether a lane's left and right
            // outputs can differ (only a generated source has a stereo output).
            F restL[4], restR[4];
            bool stereo[4], attackStarted[4];
            bool unmodulated[4], plainRead[4];
            // Every lane's phase and increment lie in [0, 1) (checked for steady chunks only,
            // whose increments hold): the phase then wraps by taking off 1 where it reached 1.
            bool unitStep[4];

            // Per carrier, the operators whose coefficient on it is not zero or moves (bit m:
            // operator m); the others add nothing to its modulation.
            int modulators[4];
        };

        template <int Used, bool Steady>
        inline __attribute__ ((always_inline)) void begin (Locals& L) noexcept
        {
            const F zero = V::zero(), one = V::one();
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
            for (int k = 0; k < 4; ++k)
                L.stereo[k] = L.attackStarted[k] = false;
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
            {
                L.restL[k] = V::sub (one, L.pl[k]);
                L.restR[k] = V::sub (one, L.pr[k]);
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
                    if (((Used >> m) & 1) != 0 && ((anyAmpRamp && coefMoves[m][c]) || V::signs (V::notEqual (L.cf[m][c], zero)) != 0))
                        L.modulators[c] |= 1 << m;
                L.unmodulated[c] = L.modulators[c] == 0;
            }

            // An unmodulated carrier whose phases all lie in [0, 1) reads its table at the
            // phase itself (the reduction would give it back unchanged); the phases stay in
            // [0, 1) from sample to sample, as the increments are finite and not negative.
            // The same for the copies of a unison row, whose increments must lie in [0, 1):
            // a copy's phase then moves on by subtracting its whole part alone.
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
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                L.unitStep[c] = Steady && inUnitRange (L.ph[c]) && inUnitRange (L.in[c]);
        }

        // The phase after one sample's step (a table lane's phase stays below 1 + its
        // increment, far below 2^31, so truncation is its floor). With phase and increment
        // in [0, 1) the sum lies in [0, 2) and its whole part is 1 exactly where it reached
        // 1: the same difference, from a shorter chain.
        static inline __attribute__ ((always_inline)) F advance (F ph, F in, bool unit) noexcept
        {
            const F advanced = V::add (ph, in);
            if (unit)
                return V::sub (advanced, V::bitAnd (V::atLeast (advanced, V::one()), V::one()));
            return V::sub (advanced, V::truncated (advanced));
        }

        // Every lane of p lies in [0, 1).
        static bool inUnitRange (F p) noexcept
        {
            return V::signs (V::bitAnd (V::atLeast (p, V::zero()), V::lessThan (p, V::one()))) == V::allLanes;
        }

        // A phase modulation in radians as cycles, 0 where it is not finite.
        static F cyclesOf (F x) noexcept { return V::bitAnd (V::finiteMask (x), V::mul (x, V::cyclesPerRadian())); }

        // The phase modulation of carrier c from the previous sample's raw outputs of the
        // operators in `From`, the rows in order.
        template <int From>
        static inline __attribute__ ((always_inline)) F modulation (const Locals& L, int c) noexcept
        {
            F x = V::zero();
            bool first = true;
#pragma GCC unroll 4
            for (int m = 0; m < 4; ++m)
            {
                if (((From >> m) & 1) == 0)
                    continue;
                const F term = V::mul (L.cf[m][c], L.prev[m]);
                x = first ? term : V::add (x, term);
                first = false;
            }
            return x;
        }

        // Sample j of the part that starts at sample `from` of the chunk at `offset`, for
        // the operators in `Used` (bit k: operator k is rendered in some voice of the
        // group). A `Lean` chunk has no pitch ramp, no lane with its own generator, no
        // narrowed width and no de-click ramp running: those steps are left out. A `Steady`
        // chunk is a lean one that also has no amplitude ramp and no unison row, so its
        // levels, pans and coefficients hold and every output is mono.
        template <int Used, bool Lean, bool Steady>
        VARN_LANE_STEP void step (Locals& L, int offset, int from, int j) noexcept
        {
            const F zero = V::zero(), one = V::one();
            const int i = offset + j;
            const float r = (float) (i + 1);

            if (! Steady && anyAmpRamp)
            {
                const F T = V::set1 (r * w);
#pragma GCC unroll 4
                for (int k = 0; k < 4; ++k)
                {
                    if (! rowRamp[k])
                        continue;
                    if (levelMoves[k])
                        L.lvl[k] = V::select (rampMask[k], V::add (level0[k], V::mul (levelD[k], T)), L.lvl[k]);
                    if (outMoves[k])
                        L.olv[k] = V::select (rampMask[k], V::add (out0[k], V::mul (outD[k], T)), L.olv[k]);
                    if (panLMoves[k])
                        L.pl[k] = V::select (rampMask[k], V::add (panL0[k], V::mul (panLD[k], T)), L.pl[k]);
                    if (panRMoves[k])
                        L.pr[k] = V::select (rampMask[k], V::add (panR0[k], V::mul (panRD[k], T)), L.pr[k]);
#pragma GCC unroll 4
                    for (int c = 0; c < 4; ++c)
                    {
                        if (fmMoves[k][c])
                            L.fmv[k][c] = V::select (rampMask[k], V::add (fm0[k][c], V::mul (fmD[k][c], T)), L.fmv[k][c]);
                        if (! coefMoves[k][c])
                            continue;
                        const F d = V::mul (V::mul (L.fmv[k][c], V::fmScale()), L.lvl[k]);
                        L.cf[k][c] = V::bitAnd (V::greaterThan (L.fmv[k][c], zero), d);
                    }
                }
            }

            const F G = V::add (gain0, V::mul (V::set1 (r), gainStep));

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

            F pm[4], out[4];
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
                    F x;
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
                    pm[c] = V::mul (G, x);
                }

                // The table read of phase + pm / 2pi, reduced to [0, 1).
                F value;
                if (! Steady && unisonRow[c])
                {
                    // The copies in order, each voice summing its own.
                    const bool plain = L.plainRead[c];
                    const F cycles = plain ? zero : cyclesOf (pm[c]);
                    F sum = zero, left = zero, right = zero;
                    for (int u = 0; u < unisonCopies[c]; ++u)
                    {
                        const F at = plain ? uPhase[c][u] : V::readPhase (uPhase[c][u], cycles);
                        const F x = V::bitAnd (uLive[c][u], V::readLevels (mip[c], at));
                        uPhase[c][u] = plain ? V::nextPlainPhase (uPhase[c][u], uInc[c][u])
                                             : V::select (uLive[c][u], V::nextUnisonPhase (uPhase[c][u], uInc[c][u]), uPhase[c][u]);
                        sum = V::add (sum, x);
                        left = V::add (left, V::mul (x, uPanL[c][u]));
                        right = V::add (right, V::mul (x, uPanR[c][u]));
                    }
                    value = V::mul (uGain[c], sum);
                    uOutL[c] = V::mul (uGain2[c], left);
                    uOutR[c] = V::mul (uGain2[c], right);
                }
                else if (L.plainRead[c])
                    value = Steady ? readOwn (c, L.ph[c], L.tab[c]) : V::readLevels (mip[c], L.ph[c]);
                else
                    value = V::readLevels (mip[c], V::readPhase (L.ph[c], cyclesOf (pm[c])));

                // The phases move on; whether the last sample wrapped is worked out after it
                // (for the sync offset). Other lanes' phases are not kept.
                L.ph[c] = advance (L.ph[c], L.in[c], Steady && L.unitStep[c]);
                out[c] = value;
            }

            F outL[4], outR[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
            {
                outL[c] = ! Steady && unisonRow[c] ? uOutL[c] : out[c];
                outR[c] = ! Steady && unisonRow[c] ? uOutR[c] : out[c];
            }
            if (! Lean && numGenerated > 0)
            {
                alignas (V::alignment) float pms[4][lanesN], o[4][lanesN], ol[4][lanesN], orr[4][lanesN];
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c)
                    if (((Used >> c) & 1) != 0)
                    {
                        V::store (pms[c], pm[c]);
                        V::store (o[c], out[c]);
                        V::store (ol[c], out[c]);
                        V::store (orr[c], out[c]);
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
                        out[c] = V::load (o[c]);
                        outL[c] = V::load (ol[c]);
                        outR[c] = V::load (orr[c]);
                    }
            }

            // De-click ramp, velocity, width and pan, envelope.
            const int s = j - from;
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
            {
                if (((Used >> k) & 1) == 0)
                    continue;
                F attack = one;
                L.attackStarted[k] = ! Lean && L.running[k];
                if (! Lean && L.running[k])
                {
                    const F ramping = V::bitAnd (needed[k], V::lessThan (L.ac[k], attackLength));
                    attack = V::select (ramping, V::div (L.ac[k], attackDivisor), one);
                    L.ac[k] = V::add (L.ac[k], V::bitAnd (ramping, one));
                    L.running[k] = V::signs (ramping) != 0;
                }
                if (silentOut[k])
                {
                    L.prev[k] = out[k];
                    continue;
                }
                const F amp = V::mul (L.attackStarted[k] ? V::mul (L.olv[k], attack) : L.olv[k], G);
                F l = V::mul (amp, outL[k]);
                F rr = ! Steady && L.stereo[k] ? V::mul (amp, outR[k]) : l;
                if (! Lean && anyNarrow[k])
                {
                    const F half = V::half();
                    const F mid = V::mul (V::add (l, rr), half);
                    const F side = V::mul (V::mul (V::sub (l, rr), half), width[k]);
                    l = V::select (narrow[k], V::add (mid, side), l);
                    rr = V::select (narrow[k], V::sub (mid, side), rr);
                }
                if (! Steady && panLMoves[k])
                    L.restL[k] = V::sub (one, L.pl[k]);
                if (! Steady && panRMoves[k])
                    L.restR[k] = V::sub (one, L.pr[k]);
                const F busL = V::add (V::mul (L.pl[k], l), V::mul (L.restR[k], rr));
                const F busR = V::add (V::mul (L.pr[k], rr), V::mul (L.restL[k], l));
                const F e = envFlat[k] ? envLevel[k] : V::load (envAt (k, s));
                const F valueL = V::mul (e, busL), valueR = V::mul (e, busR);
                V::storeValues (leftAt (k, s), allNeeded[k] ? valueL : V::bitAnd (needed[k], valueL));
                V::storeValues (rightAt (k, s), allNeeded[k] ? valueR : V::bitAnd (needed[k], valueR));
                L.prev[k] = out[k];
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

        // Before the last sample of a part: its phases, to tell afterwards which lanes wrapped.
        static void keepPhases (Locals& L) noexcept
        {
            for (int k = 0; k < 4; ++k)
                L.before[k] = L.ph[k];
        }

        // After the last sample: the wrap its phase step made (the same sum it advanced by).
        static void findWraps (Locals& L) noexcept
        {
            const F one = V::one();
            for (int k = 0; k < 4; ++k)
                L.wrapped[k] = V::atLeast (V::add (L.before[k], L.in[k]), one);
        }

        // Samples [from, to) of the chunk at `offset` (from > 0: the group has run up to it).
        template <int Used, bool Lean, bool Steady>
        void run (int offset, int from, int to) noexcept
        {
            Locals L;
            begin<Used, Steady> (L);
            for (int j = from; j < to; ++j)
            {
                if (j + 1 == to)
                    keepPhases (L);
                step<Used, Lean, Steady> (L, offset, from, j);
            }
            findWraps (L);
            finish<Used> (L, to - from);
        }

        // Two groups that render the same operators, sample by sample side by side.
        template <int Used, bool Lean, bool Steady>
        static void runPair (Group& a, Group& b, int offset, int from, int to) noexcept
        {
            Locals A, B;
            a.begin<Used, Steady> (A);
            b.begin<Used, Steady> (B);
            for (int j = from; j < to; ++j)
            {
                if (j + 1 == to)
                {
                    keepPhases (A);
                    keepPhases (B);
                }
                a.step<Used, Lean, Steady> (A, offset, from, j);
                b.step<Used, Lean, Steady> (B, offset, from, j);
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

        // Lean, and no amplitude ramp or unison row either.
        bool isSteady() const noexcept
        {
            if (anyAmpRamp || ! isLean())
                return false;
            for (int k = 0; k < 4; ++k)
                if (unisonRow[k])
                    return false;
            return true;
        }

        enum class Kind
        {
            full,
            lean,
            steady
        };

        Kind kind() const noexcept { return isSteady() ? Kind::steady : (isLean() ? Kind::lean : Kind::full); }

        // The shared-base reads of the rendered rows, once a chunk (a steady part has no
        // pitch step or lane release that could change a table).
        void placeReadsOnce() noexcept
        {
            if (readsPlaced)
                return;
            for (int k = 0; k < 4; ++k)
                if (used[k])
                    placeReads (k);
            readsPlaced = true;
        }

        template <int Used>
        static void pairOf (Kind kind, Group& a, Group& b, int offset, int from, int to) noexcept
        {
            if (kind == Kind::steady)
            {
                a.placeReadsOnce();
                b.placeReadsOnce();
                runPair<Used, true, true> (a, b, offset, from, to);
            }
            else if (kind == Kind::lean)
                runPair<Used, true, false> (a, b, offset, from, to);
            else
                runPair<Used, false, false> (a, b, offset, from, to);
        }

        template <int Used>
        void runOf (Kind kind, int offset, int from, int to) noexcept
        {
            if (kind == Kind::steady)
            {
                placeReadsOnce();
                run<Used, true, true> (offset, from, to);
            }
            else if (kind == Kind::lean)
                run<Used, true, false> (offset, from, to);
            else
                run<Used, false, false> (offset, from, to);
        }

        int usedMask() const noexcept
        {
            return (used[0] ? 1 : 0) | (used[1] ? 2 : 0) | (used[2] ? 4 : 0) | (used[3] ? 8 : 0);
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
                alignas (V::alignment) float ph[lanesN], in[lanesN], o[lanesN], wr[lanesN], ac[lanesN], lv[lanesN], ol[lanesN], pl[lanesN], pr[lanesN];
                V::store (ph, phase[k]);
                V::store (in, inc[k]);
                V::store (o, previous[k]);
                V::store (wr, lastWrap[k]);
                V::store (ac, attackCount[k]);
                V::store (lv, level[k]);
                V::store (ol, outLevel[k]);
                V::store (pl, panL[k]);
                V::store (pr, panR[k]);
                const int own = V::signs (table[k]);
                alignas (V::alignment) float uph[Operator::maxUnison][lanesN], ul[lanesN], ur[lanesN];
                if (unisonRow[k])
                {
                    for (int u = 0; u < unisonCopies[k]; ++u)
                        V::store (uph[u], uPhase[k][u]);
                    V::store (ul, uOutL[k]);
                    V::store (ur, uOutR[k]);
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
                        op.syncOffset = ! (wr[v] == 0.0f) ? ph[v] / in[v] : -1.0f;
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
                    alignas (V::alignment) float cf[lanesN], f[lanesN];
                    V::store (cf, coef[m][c]);
                    V::store (f, fm[m][c]);
                    for (int v = 0; v < count; ++v)
                    {
                        voices[v]->loop.coef[m][c] = cf[v];
                        voices[v]->loop.fm[m][c] = f[v];
                    }
                }
        }

        // The ENV1 of operators a voice does not render move on by a chunk of `length`
        // samples at once: nothing reads their levels in between.
        void skipUnrendered (int length) noexcept
        {
            for (int v = 0; v < count; ++v)
                for (int k = 0; k < 4; ++k)
                    if (! voices[v]->loop.needed[k])
                        voices[v]->env[k].skip (length);
        }

        // ENV1 of the rendered operators for a part of `length` samples into the scratch
        // (skipUnrendered moved the others on); an operator whose envelopes all hold their
        // level (or are not rendered) keeps one vector instead.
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
                alignas (V::alignment) float held[lanesN] {};
                for (int v = 0; v < count; ++v)
                    if (voices[v]->loop.needed[k])
                        held[v] = voices[v]->env[k].hold();
                envLevel[k] = V::load (held);
            }
            for (int k = 0; k < 4; ++k)
            {
                if (envFlat[k])
                    continue;
                if (length > 0)
                    stepStraightTogether (k, length);
                else
                    stepEach (k, length, 0);
            }
        }

        // ENV1 of operator k of the voices that all render it: while all of them run a
        // straight segment, their steps go side by side as the lanes of one vector (each
        // lane the same float operations as render(); lanes without a voice stay at 0);
        // from the first sample where one would leave its segment, each envelope renders
        // the rest on its own.
        void stepStraightTogether (int k, int length) noexcept
        {
            alignas (V::alignment) float p[lanesN] {}, s[lanesN] {}, a[lanesN] {}, b[lanesN] {};
            bool release[lanesN] {};
            for (int v = 0; v < count; ++v)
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
            const F one = V::one(), from = V::load (a), by = V::load (b), steps = V::load (s), releasing = V::maskOf (release);
            F pos = V::load (p);
            int j = 0;
            for (; j < length; ++j)
            {
                const F next = V::add (pos, steps);
                if (V::signs (V::lessThan (next, one)) != V::allLanes)
                    break;
                const F value = V::select (releasing, V::mul (from, V::sub (one, next)), V::add (from, V::mul (by, next)));
                V::storeValues (envAt (k, j), value);
                pos = next;
            }
            if (j > 0)
            {
                V::store (p, pos);
                for (int v = 0; v < count; ++v)
                    voices[v]->env[k].moveTo (p[v]);
            }
            if (j < length)
                stepEach (k, length - j, j);
        }

        // ENV1 of operator k, voice by voice, for samples [first, first + length) of the part.
        void stepEach (int k, int length, int first) noexcept
        {
            for (int v = 0; v < W; ++v)
            {
                if (v >= count)
                {
                    for (int j = first; j < first + length; ++j)
                        envAt (k, j)[v] = 0.0f;
                    continue;
                }
                auto& voice = *voices[v];
                if (voice.loop.needed[k])
                    voice.env[k].render (envAt (k, first) + v, W, length);
                else
                    for (int j = first; j < first + length; ++j)
                        envAt (k, j)[v] = 0.0f;
            }
        }

        // The part of `length` samples at `chunkOffset + first` onto the buses in voice
        // order. The fast way adds each operator's voices to its two buses with vector adds;
        // a group whose later voices bring a tail, a shelf or a summed output hands every
        // voice its own rows instead.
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
                            voice.chunkL[j][k] = silentOut[k] ? 0.0f : leftAt (k, j)[v];
                            voice.chunkR[j][k] = silentOut[k] ? 0.0f : rightAt (k, j)[v];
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
                V::addVoices (buffer.getWritePointer (2 * k, start), leftAt (k, 0), length, count);
                V::addVoices (buffer.getWritePointer (2 * k + 1, start), rightAt (k, 0), length, count);
            }
        }
    };

    // Group a (and b beside it, which renders the same operators) for the chunk at
    // `offset`, when they render the operators `Used` (bit k: operator k).
    template <int Used>
    static void runGroups (Group& a, Group* b, juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
    {
        // The rows go onto the buses a part at a time, while they are still in the cache;
        // a pair's buses receive the first group's voices first.
        // (A group renders some operator: a group without one would run no samples.)
        a.skipUnrendered (length);
        if (b != nullptr)
            b->skipUnrendered (length);
        for (int from = 0; from < length; from += part)
        {
            const int to = std::min (length, from + part);
            a.stepEnvelopes (to - from);
            if (b != nullptr)
            {
                b->stepEnvelopes (to - from);
                // Both run in the kind that holds for both.
                if constexpr (Used != 0)
                    Group::template pairOf<Used> (std::min (a.kind(), b->kind()), a, *b, offset, from, to);
                a.addToBuses (buffer, offset, from, to - from);
                b->addToBuses (buffer, offset, from, to - from);
            }
            else
            {
                if constexpr (Used != 0)
                    a.template runOf<Used> (a.kind(), offset, from, to);
                a.addToBuses (buffer, offset, from, to - from);
            }
        }
        a.store();
        if (b != nullptr)
            b->store();
    }

    // Group unit u, whose voices render the operators `Used`, for the chunk at `offset`
    // (and unit u + 1 beside it, where it is `pairable` and renders the same operators);
    // the units it took.
    template <int Used>
    static int runUnits (const RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer, int offset,
                         int length) noexcept
    {
        Group groups[2];
        groups[0].load (units[u].voices, units[u].count);
        if (pairable)
        {
            groups[1].load (units[u + 1].voices, units[u + 1].count);
            if (groups[1].usedMask() == Used)
            {
                runGroups<Used> (groups[0], groups + 1, buffer, offset, length);
                return 2;
            }
        }
        runGroups<Used> (groups[0], nullptr, buffer, offset, length);
        return 1;
    }

    using Runner = int (*) (const RenderUnit*, int, bool, juce::AudioBuffer<float>&, int, int) noexcept;

    template <int First, int... Offsets>
    static int runUnitsAt (std::integer_sequence<int, Offsets...>, int mask, const RenderUnit* units, int u, bool pairable,
                           juce::AudioBuffer<float>& buffer, int offset, int length) noexcept
    {
        static constexpr Runner runners[] = { &runUnits<First + Offsets>... };
        return runners[mask - First](units, u, pairable, buffer, offset, length);
    }

    // runUnits<mask> for a mask in [First, Last] (a PALIXVoice::UnitRunner).
    template <int First, int Last>
    static int runUnitsIn (int mask, const RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer,
                           int offset, int length) noexcept
    {
        return runUnitsAt<First> (std::make_integer_sequence<int, Last - First + 1>(), mask, units, u, pairable, buffer, offset,
                                  length);
    }
};

} // namespace palix
