// Sixteen voices rendered together (their sample loops side by side, their buses added
// in voice order) give exactly the samples of the same voices rendered one by one:
// with the full FM matrix, stolen notes whose tails overlap the next notes, unison
// and sync operators that run their own generators, moving levels and pitches, odd
// block lengths that split the chunks, envelopes that hold their level, operators
// heard only through the carriers they modulate, groups side by side of which only one
// ramps, a phase step above a whole cycle, and the summed pair of a small buffer; every
// set of operators a group can render, each modulating the later ones; on every vector
// path the processor has (four voices a vector, or eight).
#include "../core/VoiceRig.h"
#include "engine/voice/ModMatrix.h"
#include "support/VectorPaths.h"

#include <gtest/gtest.h>

#include <functional>

using namespace palix;
using voicetest::VoiceRig;

namespace
{
struct Case
{
    const char* name;
    std::function<void (VoiceRig&)> setUp;
    int block, channels;
    double sampleRate = 48000.0;
};

void fullMatrix (VoiceRig& r)
{
    r.setTable (1, makeSawHarmonicTable());
    for (int k = 0; k < 4; ++k)
    {
        r.set (slot::out + k, 0.05f);
        r.set (slot::level + k, 0.7f);
        r.set (slot::coarse + k, (float) (k + 1));
        r.set (slot::fb + k, 0.1f);
        for (int j = 0; j < 4; ++j)
            if (j != k)
                r.set (slot::fmAmount (k, j), 0.12f);
        if (k > 0)
            r.setTable (k, k == 1 ? makeSawHarmonicTable() : makeSineHarmonicTable());
    }
    r.set (slot::pan + 2, 0.4f);
    r.set (slot::width + 3, 0.5f);
}

// Each block: the level of A and the pitch of all operators move (amplitude and
// pitch ramps), differently per voice.
void moving (VoiceRig& r)
{
    fullMatrix (r);
    r.beforeBlock = [&r, round = 0] (int) mutable
    {
        ++round;
        for (size_t v = 0; v < r.voices.size(); ++v)
        {
            r.voices[v]->modValues[17] = 0.02f * (float) ((round + (int) v) % 3);
            r.voices[v]->modValues[744] = 0.001f * (float) ((round * 7 + (int) v) % 5);
        }
    };
}

// Short envelopes that soon hold their sustain level (a chunk's envelopes then stay one
// vector), with a unison row beside the matrix.
void heldEnvelopes (VoiceRig& r)
{
    fullMatrix (r);
    for (int k = 0; k < 4; ++k)
    {
        r.set (slot::ampAttack + k, 0.002f);
        r.set (slot::ampDecay + k, 0.004f + 0.002f * (float) k);
        r.set (slot::ampSustain + k, 0.6f);
        r.set (slot::ampRelease + k, 0.01f);
    }
    // D: a unison carrier without FM input or feedback (its copies read at their phases).
    r.set (slot::uni + 3, 3.0f);
    r.set (slot::det + 3, 0.4f);
    r.set (slot::fb + 3, 0.0f);
    for (int j = 0; j < 3; ++j)
    {
        r.set (slot::fmAmount (j, 3), 0.0f);
        r.set (slot::fmAmount (3, j), 0.0f);
    }
}

// B and C are heard only through the carriers they modulate (no output of their own);
// A takes B and D, B takes C, C and D feed back on themselves. The depths of B on A and
// C on B move each block, and C's output opens now and then, so its row is silent in
// some chunks and ramps in or out in others.
void modulatorsOnly (VoiceRig& r)
{
    fullMatrix (r);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            if (j != k)
                r.set (slot::fmAmount (k, j), 0.0f);
    r.set (slot::fmAmount (1, 0), 0.2f);
    r.set (slot::fmAmount (2, 1), 0.15f);
    r.set (slot::fmAmount (3, 0), 0.1f);
    r.set (slot::fb + 0, 0.0f);
    r.set (slot::fb + 1, 0.0f);
    r.set (slot::out + 1, 0.0f);
    r.set (slot::out + 2, 0.0f);
    r.beforeBlock = [&r, round = 0] (int) mutable
    {
        ++round;
        for (size_t v = 0; v < r.voices.size(); ++v)
        {
            const int n = (int) v;
            r.voices[v]->modValues[moddest::fm + 3 * 1 + 0] = 0.05f * (float) ((round + n) % 4);
            r.voices[v]->modValues[moddest::fm + 3 * 2 + 1] = 0.04f * (float) ((round * 3 + n) % 5);
            r.voices[v]->modValues[moddest::out + 2] = (round + n) % 6 == 0 ? 0.03f : 0.0f;
        }
    };
}

// One operator; voices 4-7 ramp their level each block, the others hold it. Side by side,
// a group that holds everything runs next to one that ramps (four voices a vector: 0-3
// beside 4-7; eight: 0-7 beside 8-15), and each must still take its own steps.
void someVoicesRamp (VoiceRig& r)
{
    r.set (slot::out + 0, 0.05f);
    r.beforeBlock = [&r, round = 0] (int) mutable
    {
        ++round;
        for (size_t v = 4; v < 8 && v < r.voices.size(); ++v)
            r.voices[v]->modValues[17] = 0.1f * (float) ((round + (int) v) % 4);
    };
}

// A fixed-frequency operator at 16 kHz into a rate of 12 kHz (a phase step above a whole
// cycle, faded to silence), then at 1.6 kHz and heard: the phase it carried through the
// fast blocks comes through.
void stepAboveOneCycle (VoiceRig& r)
{
    r.set (slot::out + 0, 0.05f);
    r.set (slot::tune + 0, 2.0f);
    r.set (slot::freq + 0, 1600.0f);
    r.set (slot::multi + 0, 5.0f);
    r.beforeBlock = [&r, round = 0] (int) mutable
    {
        if (++round == 5)
            r.set (slot::multi + 0, 4.0f);
    };
}

const Case cases[] = {
    { "full matrix", fullMatrix, 256, 8 },
    { "full matrix, blocks of 300", fullMatrix, 300, 8 },
    { "full matrix into two channels", fullMatrix, 256, 2 },
    { "unison and sync",
      [] (VoiceRig& r)
      {
          fullMatrix (r);
          r.set (slot::uni + 1, 3.0f);
          r.set (slot::det + 1, 0.3f);
          r.set (slot::sync + 2, 1.0f); // C follows A
      },
      256, 8 },
    { "unison only", [] (VoiceRig& r)
      {
          fullMatrix (r);
          r.set (slot::uni + 3, 4.0f);
          r.set (slot::det + 3, 0.5f);
      },
      200, 8 },
    { "moving levels and pitch", moving, 256, 8 },
    { "one operator", [] (VoiceRig& r) { r.set (slot::out + 0, 0.05f); }, 512, 8 },
    { "held envelopes", heldEnvelopes, 512, 8 },
    { "held envelopes, blocks of 300", heldEnvelopes, 300, 8 },
    { "modulators heard only through their carriers", modulatorsOnly, 256, 8 },
    { "modulators heard only through their carriers, two channels", modulatorsOnly, 300, 2 },
    { "some voices ramp, the others hold", someVoicesRamp, 256, 8 },
    { "a phase step above one cycle", stepAboveOneCycle, 256, 8, 12000.0 },
};

// together: the voices side by side; perSample: every voice through the full
// per-sample loop (a scope trace on each voice keeps it off the vector lanes, without
// changing its samples).
std::vector<std::vector<float>> play (const Case& c, bool together, bool perSample = false)
{
    VoiceRig rig (c.sampleRate, 16);
    rig.synth.together = together;
    c.setUp (rig);
    std::vector<OpScopeTrace> traces (rig.voices.size());
    if (perSample)
        for (size_t v = 0; v < rig.voices.size(); ++v)
            rig.voices[v]->scopeTrace = &traces[v];
    std::vector<std::vector<float>> out ((size_t) c.channels);
    const auto append = [&out] (const std::vector<std::vector<float>>& part)
    {
        for (size_t ch = 0; ch < out.size(); ++ch)
            out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
    };
    for (int n = 0; n < 12; ++n)
        rig.noteOn (40 + 3 * n, 100);
    append (rig.render (1500, c.block, c.channels));
    // Eight more notes: four of them steal sounding voices, whose tails then ring out
    // beside the new notes.
    for (int n = 0; n < 8; ++n)
        rig.noteOn (41 + 5 * n, 90);
    append (rig.render (2100, c.block, c.channels));
    for (int n = 0; n < 12; ++n)
        rig.noteOff (40 + 3 * n);
    append (rig.render (1200, c.block, c.channels));
    return out;
}
} // namespace

static void expectSameSamples (const std::vector<std::vector<float>>& alone, const std::vector<std::vector<float>>& together)
{
    ASSERT_EQ (alone.size(), together.size());
    bool sound = false;
    for (size_t ch = 0; ch < alone.size(); ++ch)
    {
        ASSERT_EQ (alone[ch].size(), together[ch].size());
        size_t firstDifference = alone[ch].size();
        for (size_t i = 0; i < alone[ch].size() && firstDifference == alone[ch].size(); ++i)
            if (! (alone[ch][i] == together[ch][i]))
                firstDifference = i;
        EXPECT_EQ (firstDifference, alone[ch].size()) << "channel " << ch;
        for (float x : alone[ch])
            sound = sound || std::abs (x) > 1.0e-3f;
    }
    EXPECT_TRUE (sound);
}

// The vector lanes (table reads, unison copies, carriers without FM input) against the
// per-sample loop of each voice.
TEST (RenderTogether, VectorLanesGiveThePerSampleLoopsSamples)
{
    for (auto path : varn::test::availableVectorPaths())
    {
        varn::test::VectorPathScope scope (path);
        SCOPED_TRACE (palix::simd::nameOf (path));
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            expectSameSamples (play (c, false, true), play (c, true));
        }
    }
}

TEST (RenderTogether, GivesTheSamplesOfTheVoicesRenderedOneByOne)
{
    for (auto path : varn::test::availableVectorPaths())
    {
        varn::test::VectorPathScope scope (path);
        SCOPED_TRACE (palix::simd::nameOf (path));
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            expectSameSamples (play (c, false), play (c, true));
        }
    }
}

// The lanes of each set of rendered operators are compiled apart: every set, on groups of
// eight and of four voices side by side, against the per-sample loop.
TEST (RenderTogether, EverySetOfRenderedOperatorsGivesThePerSampleLoopsSamples)
{
    for (auto path : varn::test::availableVectorPaths())
    {
        varn::test::VectorPathScope scope (path);
        SCOPED_TRACE (palix::simd::nameOf (path));
        for (int mask = 1; mask < 16; ++mask)
        {
            SCOPED_TRACE (mask);
            const Case c { "operators", [mask] (VoiceRig& r)
                           {
                               for (int k = 0; k < 4; ++k)
                               {
                                   if (((mask >> k) & 1) == 0)
                                       continue;
                                   r.setTable (k, k % 2 == 0 ? makeSawHarmonicTable() : makeSineHarmonicTable());
                                   r.set (slot::out + k, 0.05f);
                                   r.set (slot::coarse + k, (float) (k + 1));
                                   for (int j = k + 1; j < 4; ++j)
                                       if (((mask >> j) & 1) != 0)
                                           r.set (slot::fmAmount (k, j), 0.15f);
                               }
                           },
                           256, 8 };
            expectSameSamples (play (c, false, true), play (c, true));
        }
    }
}
