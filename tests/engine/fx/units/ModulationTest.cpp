// CHORUS, FLANGER and PHASER: mappings, the static responses that pin their
// signal paths, and the tempo lock of their LFOs.

#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/Phaser.h"

#include "SlotDriver.h"
#include "params/FxValueUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;

namespace
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;

// RMS of a sine through a unit after a settling second.
template <typename Unit>
double sineGain (Unit& unit, double hz)
{
    double in = 0.0, out = 0.0;
    for (int i = 0; i < (int) sr * 2; ++i)
    {
        const float x = (float) std::sin (twoPi * hz * i / sr);
        float l = x, r = x;
        unit.processSample (l, r);
        if (i >= (int) sr)
            in += (double) x * x, out += (double) l * l;
    }
    return std::sqrt (out / in);
}
} // namespace

TEST (Phaser, StageCount)
{
    struct Case { float p; int stages; };
    Phaser phaser;
    phaser.prepare (sr);
    for (auto c : { Case { 0.0f, 2 }, Case { 0.2499f, 2 }, Case { 0.25f, 4 }, Case { 0.4999f, 4 }, Case { 0.5f, 6 },
                    Case { 0.7499f, 6 }, Case { 0.75f, 8 }, Case { 1.0f, 8 }, Case { 7.0f, 8 }, Case { -1.0f, 2 } })
    {
        phaser.update (0.3f, 0.5f, 0.5f, c.p, 0.5f);
        EXPECT_EQ (phaser.getStageCount(), c.stages) << c.p;
    }
}

TEST (Phaser, StaticChainNotchesAtTheCentre)
{
    // DEPTH 0, FEEDBACK 0, two stages: -180 degrees at the centre, so the 50/50 mix
    // cancels there and passes frequencies far above it
    Phaser p;
    p.prepare (sr);
    p.update (0.3f, 0.0f, 0.0f, 0.0f, 0.5f);
    p.reset();
    const double centre = 120.0 * std::sqrt (20.0);
    EXPECT_LT (sineGain (p, centre), 0.01);
    p.reset();
    EXPECT_GT (sineGain (p, 12000.0), 0.8);
}

TEST (Phaser, AllpassChainIsAllpass)
{
    // the chain keeps the energy of a noise burst (first-order allpasses in series)
    float states[8] {};
    uint32_t seed = 1;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        const float x = i < 100000 ? (float) (seed >> 8) / 16777216.0f - 0.5f : 0.0f;
        const float y = allpassChain (x, states, -0.7f, 8);
        in += (double) x * x, out += (double) y * y;
    }
    EXPECT_NEAR (out / in, 1.0, 1e-3);
}

TEST (Flanger, RestingDelayAndFiftyFiftyMix)
{
    Flanger f;
    f.prepare (sr);
    f.update (0.0f, 0.0f, 0.0f, 1.0f, 0.0f); // DEPTH 0, MANUAL 0, 12 ms maximum
    const double maxDelay = 0.012 * sr;
    const double delay = 0.15 * maxDelay + 1.0; // 87.4 samples
    EXPECT_NEAR (f.getMaxDelay(), maxDelay, 0.01);
    std::vector<float> out;
    for (int i = 0; i < 200; ++i)
    {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        f.processSample (l, r);
        out.push_back (l);
    }
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    // the delayed impulse sits between samples 87 and 88, interpolated
    const double frac = delay - std::floor (delay);
    EXPECT_NEAR (out[87], 0.5 * (1.0 - frac), 1e-4);
    EXPECT_NEAR (out[88], 0.5 * frac, 1e-4);
}

TEST (Chorus, WidthMovesTheRightTap)
{
    for (float width : { 0.0f, 1.0f })
    {
        Chorus c;
        c.prepare (sr);
        c.update (0.6f, 1.0f, 0.3f, width, 0.5f);
        c.reset();
        double diff = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const float x = (float) std::sin (twoPi * 440.0 * i / sr);
            float l = x, r = x;
            c.processSample (l, r);
            diff += std::abs (l - r);
        }
        if (width == 0.0f)
            EXPECT_EQ (diff, 0.0);
        else
            EXPECT_GT (diff, 100.0);
    }
}

TEST (Chorus, SwingNeverComesCloserThanTwoSamples)
{
    // OFFSET 0 (2 ms centre) with full DEPTH: the taps swing 2 ms - 2 samples at most,
    // so an impulse never comes out sooner than 2 samples after it went in
    Chorus c;
    c.prepare (sr);
    c.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    c.reset();
    EXPECT_NEAR (c.getTargetCentre(), 0.002f * (float) sr, 1e-3f);
    for (int start = 0; start < 6000; start += 97)
    {
        Chorus probe = c;
        for (int i = 0; i < start; ++i)
        {
            float l = 0.0f, r = 0.0f;
            probe.processSample (l, r);
        }
        float l = 1.0f, r = 1.0f;
        probe.processSample (l, r);
        EXPECT_EQ (l, 0.0f);
        float l1 = 0.0f, r1 = 0.0f;
        probe.processSample (l1, r1);
        EXPECT_EQ (l1, 0.0f) << start;
    }
}

TEST (Phaser, TempoSyncedSweepFollowsTheSongPosition)
{
    // PHASER synced to 1/4 at 120 BPM through the rack's hand-over: 2 Hz, and two racks
    // rendering from the same song position share their phase whatever ran before
    const auto synced = syncedParamValue (fxtype::phaser, 5, 120.0f, false);
    ASSERT_EQ (synced.synced, 1);
    EXPECT_EQ (varn::syncDivisionNamesForCode (fxtype::phaser)[5], "1/4");
    EXPECT_NEAR (synced.physical, 2.0f, 1e-6f);

    const int block = 512;
    const double beatsPerSample = 120.0 / (60.0 * sr);
    const float quarterPosition = 5.5f / 14.0f; // the stored value of the division "1/4"

    auto makeSlot = [&] (int warmUp)
    {
        auto s = std::make_unique<fxtest::TestSlot> (sr, 16384);
        s->sync = true;
        s->rack->setTransport (120.0f, 0.0, false); // stopped: synced rate, no lock
        s->handOver (fxtype::phaser, fxtest::values ({ { 0, quarterPosition }, { 1, 0.8f }, { 2, 0.4f }, { 3, 0.8f }, { 4, 0.4f } }));
        s->settle();
        std::vector<float> l ((size_t) std::max (warmUp, 1), 0.3f), r = l;
        if (warmUp > 0)
            s->process (l.data(), r.data(), warmUp); // unsynced history
        return s;
    };
    auto a = makeSlot (0), b = makeSlot (12345);
    EXPECT_NEAR (a->unit.phaser.getLfo().rate * sr, 2.0, 1e-4);
    EXPECT_EQ (a->unit.cachedValues[0], quarterPosition) << "the stored value keeps the division";

    const double start = 37.3; // beats
    std::vector<float> outA, outB;
    for (int k = 0; k < 200; ++k)
    {
        const double blockStart = start + (double) (k * block) * beatsPerSample;
        for (auto* s : { a.get(), b.get() })
        {
            s->rack->setTransport (120.0f, blockStart, true);
            std::vector<float> l ((size_t) block), r ((size_t) block);
            for (int i = 0; i < block; ++i)
                l[(size_t) i] = r[(size_t) i] = (float) std::sin (twoPi * 330.0 * (k * block + i) / sr);
            s->process (l.data(), r.data(), block);
            (s == a.get() ? outA : outB).insert ((s == a.get() ? outA : outB).end(), l.begin(), l.end());
        }
        ASSERT_EQ (a->unit.phaser.getLfo().phase, b->unit.phaser.getLfo().phase) << "block " << k;

        // the phase at the block's last sample is the song position in cycles of one beat
        const double pos = blockStart + (double) (block - 1) * beatsPerSample;
        double err = a->unit.phaser.getLfo().phase - (pos - std::floor (pos));
        err -= std::round (err);
        EXPECT_LT (std::abs (err), 1e-3) << "block " << k;
    }
    // once the different filter histories have died away the outputs agree
    for (size_t i = outA.size() - 10000; i < outA.size(); ++i)
        ASSERT_NEAR (outA[i], outB[i], 1e-4f) << i;
}

TEST (Lfo, LockRules)
{
    TempoClock clock;
    clock.songPosition = 10.25;
    clock.beatsPerSample = 1.0 / 24000.0;
    clock.blockLength = 512;

    struct Case
    {
        const char* what;
        int running, own, lastLocked;
        double cycle;
        float phaseBefore;
        bool expectJump;
    };
    const Case cases[] = {
        { "other kind: no lock", 3, 4, 4, 1.0, 0.1f, false },
        { "first lock jumps", 4, 4, 0, 1.0, 0.9f, true },
        { "small drift is corrected", 4, 4, 4, 1.0, 0.25f - 0.01f, false },
        { "large drift jumps", 4, 4, 4, 1.0, 0.6f, true },
        { "no cycle: unlocked", 4, 4, 4, 0.0, 0.6f, false },
    };
    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.rate = 2.0f / 48000.0f;
        lfo.phase = c.phaseBefore;
        lfo.correction = 0.123f;
        PhaseLock lock { c.cycle, true, c.lastLocked };
        lockLfoPhase (lfo, lock, c.running, c.own, clock, 0);
        const float target = (float) (((-1.0) * clock.beatsPerSample + 10.25) - 10.0);
        if (c.expectJump)
        {
            EXPECT_NEAR (lfo.phase, target, 1e-6f) << c.what;
            EXPECT_EQ (lfo.correction, 0.0f) << c.what;
        }
        else
        {
            EXPECT_EQ (lfo.phase, c.phaseBefore) << c.what;
            if (c.running == c.own && c.cycle > 0.0)
            {
                EXPECT_GT (lfo.correction, 0.0f) << c.what;
                EXPECT_LE (lfo.correction, 0.25f * lfo.rate) << c.what;
            }
            else
                EXPECT_EQ (lfo.correction, 0.0f) << c.what;
        }
        if (c.running == c.own)
        {
            EXPECT_FALSE (lock.fresh) << c.what;
        }
    }
}
