// DEGRADE: CRUSH's hold, quantiser, AM and level-following noise; TAPE's exact 2-sample
// path with everything at zero and its aligned dry part at any MIX, hiss and dropouts;
// the reseed on reset, the readouts and the slot's mode switch.

#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Degrade.h"

#include "SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
// A deterministic test signal in -0.9..0.9.
float signalAt (int i, int channel)
{
    uint32_t h = (uint32_t) i * 2654435761u + (uint32_t) channel * 97u + 1u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return ((float) (h & 0xffff) / 65535.0f - 0.5f) * 1.8f;
}

// Runs a CRUSH over n samples of the test signal, in place.
std::pair<std::vector<float>, std::vector<float>> crushed (Crush& c, int n)
{
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float a = signalAt (i, 0), b = signalAt (i, 1);
        c.processSample (a, b);
        l[(size_t) i] = a;
        r[(size_t) i] = b;
    }
    return { l, r };
}

// DEGRADE in TAPE mode (p9 = 1) with DROPOUTS, HISS, WOW, FLUTTER, SATURATION and AGE.
std::array<float, 10> tape (float dropouts, float hiss, float wow, float flutter, float saturation, float age)
{
    return values ({ { 3, dropouts }, { 4, hiss }, { 5, wow }, { 6, flutter }, { 7, saturation }, { 8, age }, { 9, 1.0f } });
}
} // namespace

//==============================================================================
TEST (Crush, HoldLengthFollowsTheRateAgainst44100)
{
    struct Case { double rate; float p1; int hold; };
    for (const auto& c : { Case { 44100.0, 1.0f, 64 }, Case { 44100.0, 0.0f, 1 }, Case { 44100.0, 0.5f, 8 },
                           Case { 96000.0, 1.0f, 139 } })
    {
        Crush crush;
        crush.prepare (c.rate);
        crush.update (0.0f, c.p1, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (crush.getHoldLength(), (1 + std::floor (63.0 * c.p1 * c.p1 * c.p1)) * c.rate / 44100.0, 1e-3);

        // runs of equal outputs: each input is held for the hold length (on average)
        const auto [l, r] = crushed (crush, 44100);
        int runs = 1;
        for (size_t i = 1; i < l.size(); ++i)
            runs += l[i] != l[i - 1] ? 1 : 0;
        EXPECT_NEAR (44100.0 / runs, crush.getHoldLength(), 0.02 * crush.getHoldLength()) << c.rate << " " << c.p1;
        if (c.rate == 44100.0 && c.p1 == 1.0f)
        {
            for (size_t i = 0; i < 64; ++i)
                ASSERT_EQ (l[i], std::round (signalAt (0, 0) * 32768.0f) / 32768.0f) << "the first input for 64 samples";
        }
    }
}

TEST (Crush, BitsQuantiseAndAmAndNoiseFollowTheSignal)
{
    // BITS 1: a scale of 1, the outputs are -1, 0 and 1
    Crush crush;
    crush.prepare (44100.0);
    crush.update (1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (crush.getBits(), 1.0f);
    EXPECT_FLOAT_EQ (crush.getScale(), 1.0f);
    {
        std::set<float> seen;
        for (int i = 0; i < 20000; ++i)
        {
            float a = 1.6f * signalAt (i, 0), b = 1.6f * signalAt (i, 1);
            crush.processSample (a, b);
            seen.insert (a);
            seen.insert (b);
        }
        EXPECT_EQ (seen, (std::set<float> { -1.0f, 0.0f, 1.0f }));
    }

    // BITS 0 and everything else 0: transparent but for 16-bit rounding
    crush.update (0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    crush.reset();
    {
        const auto [l, r] = crushed (crush, 4096);
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_EQ (l[(size_t) i], std::round (signalAt (i, 0) * 32768.0f) / 32768.0f) << i;
            ASSERT_LE (std::abs (r[(size_t) i] - signalAt (i, 1)), 0.5f / 32768.0f) << i;
        }
    }

    // AM DEPTH 1 at 0.5 Hz: the gain moves between 0 and 1
    crush.update (0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    crush.reset();
    EXPECT_NEAR (crush.getIncrement() * 44100.0f, 0.5f, 1e-6f);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 88200; ++i)
    {
        float a = 0.5f, b = 0.5f;
        crush.processSample (a, b);
        lo = std::min (lo, a / 0.5f);
        hi = std::max (hi, a / 0.5f);
    }
    EXPECT_NEAR (lo, 0.0f, 1e-4f);
    EXPECT_NEAR (hi, 1.0f, 1e-4f);

    // NOISE follows the signal: silent in, silent out; with signal the same on both sides
    crush.update (0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    crush.reset();
    for (int i = 0; i < 4000; ++i)
    {
        float a = 0.0f, b = 0.0f;
        crush.processSample (a, b);
        ASSERT_EQ (a, 0.0f);
        ASSERT_EQ (b, 0.0f);
    }
    double noise = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        float a = 0.25f, b = -0.25f;
        crush.processSample (a, b);
        const float q = std::round (0.25f * 32768.0f) / 32768.0f;
        ASSERT_NEAR (a - q, b + q, 1e-6f) << "the same noise on both channels";
        noise += std::abs (a - q);
    }
    EXPECT_GT (noise / 4000.0, 0.05);

    // a reset restarts the noise generator from its seed
    crush.reset();
    const auto [first, unused1] = crushed (crush, 300);
    crush.reset();
    const auto [second, unused2] = crushed (crush, 300);
    EXPECT_EQ (first, second);
}

//==============================================================================
TEST (Tape, EverythingAtZeroIsExactlyATwoSampleDelayAlignedInMix)
{
    // the unit: its wet output and its aligned dry part are the input of two samples before
    Tape t;
    ASSERT_TRUE (t.prepare (44100.0));
    t.update (0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 5000; ++i)
    {
        float l = signalAt (i, 0), r = signalAt (i, 1), al = 9.0f, ar = 9.0f;
        t.processSample (l, r, al, ar);
        const float wantL = i >= 2 ? signalAt (i - 2, 0) : 0.0f, wantR = i >= 2 ? signalAt (i - 2, 1) : 0.0f;
        ASSERT_EQ (l, wantL) << i;
        ASSERT_EQ (r, wantR) << i;
        ASSERT_EQ (al, wantL) << i;
        ASSERT_EQ (ar, wantR) << i;
    }

    // the slot at any MIX: the blend of two equal signals, the input delayed by 2 samples
    // (to the float rounding of the mix law)
    for (const float mix : { 1.0f, 0.37f, 0.0f })
    {
        TestSlot slot (44100.0, 2048);
        slot.setMix (mix);
        slot.handOver (fxtype::degrade, tape (0, 0, 0, 0, 0, 0));
        slot.settle();
        ASSERT_EQ (slot.unit.runningKind, kindDegradeTape);
        EXPECT_EQ (slot.unit.tape.getRingSize(), 1024u);

        std::vector<float> in[2], out[2];
        for (int b = 0; b < 8; ++b)
        {
            std::vector<float> l (512), r (512);
            for (int i = 0; i < 512; ++i)
            {
                l[(size_t) i] = signalAt (b * 512 + i, 0);
                r[(size_t) i] = signalAt (b * 512 + i, 1);
            }
            in[0].insert (in[0].end(), l.begin(), l.end());
            in[1].insert (in[1].end(), r.begin(), r.end());
            slot.process (l.data(), r.data(), 512);
            out[0].insert (out[0].end(), l.begin(), l.end());
            out[1].insert (out[1].end(), r.begin(), r.end());
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            for (size_t i = 0; i < 2; ++i)
                EXPECT_NEAR (out[ch][i], 0.0f, 1e-7f) << "mix " << mix << " " << i;
            for (size_t i = 2; i < out[ch].size(); ++i)
                ASSERT_NEAR (out[ch][i], in[ch][i - 2], 2.5e-7f) << "mix " << mix << " " << i;
        }
    }
}

TEST (Tape, HissDropoutsAndTheirLimits)
{
    Tape t;
    ASSERT_TRUE (t.prepare (48000.0));
    EXPECT_EQ (t.getRingSize(), 1024u);
    Tape big;
    ASSERT_TRUE (big.prepare (192000.0));
    EXPECT_EQ (big.getRingSize(), 4096u) << "at least 20 ms";

    // HISS at 0.0005 or below is off; just above, about -72 dB
    t.update (0, 0.0005f, 0, 0, 0, 0);
    EXPECT_EQ (t.getHissLevel(), 0.0f);
    t.update (0, 0.0006f, 0, 0, 0, 0);
    EXPECT_NEAR (20.0f * std::log10 (t.getHissLevel()), -72.0f, 0.05f);
    t.update (0, 1.0f, 0, 0, 0, 0);
    EXPECT_NEAR (20.0f * std::log10 (t.getHissLevel()), -24.0f, 1e-3f);
    t.reset();
    double power = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f, al, ar;
        t.processSample (l, r, al, ar);
        power += (double) l * l;
    }
    EXPECT_GT (power, 0.0) << "hiss sounds over silence";
    EXPECT_LT (std::sqrt (power / 48000.0), 0.063 * 1.4) << "high-passed noise at -24 dB";

    // DROPOUTS 1: about 6 a second, each 25..110 ms long and 30 dB deep
    t.update (1.0f, 0, 0, 0, 0, 0);
    EXPECT_NEAR (t.getDropoutChance() * 48000.0f, 6.0f, 1e-4f);
    EXPECT_FLOAT_EQ (t.getDropoutDepthDb(), 30.0f);
    t.reset();
    int dips = 0;
    bool inDip = false;
    float deepest = 1.0f;
    for (int i = 0; i < 10 * 48000; ++i)
    {
        float l = 0.5f, r = 0.5f, al, ar;
        t.processSample (l, r, al, ar);
        const float g = t.getDropoutGain();
        deepest = std::min (deepest, g);
        if (! inDip && g < 0.5f)
        {
            inDip = true;
            ++dips;
        }
        else if (inDip && g > 0.9f)
            inDip = false;
    }
    EXPECT_GT (dips, 20);
    EXPECT_LT (dips, 70);
    EXPECT_NEAR (deepest, std::pow (10.0f, -1.5f), 0.01f);

    // values that are not numbers switch their parts off
    const float nan = std::numeric_limits<float>::quiet_NaN();
    t.update (nan, nan, nan, nan, nan, nan);
    EXPECT_EQ (t.getHissLevel(), 0.0f);
    EXPECT_EQ (t.getDropoutChance(), 0.0f);
    EXPECT_FALSE (t.isSaturating());
    EXPECT_FALSE (t.isAgeing());
    EXPECT_EQ (t.getWowTarget(), 0.0f);
}

TEST (Tape, WowFlutterSaturationAndAgeStayBounded)
{
    Tape t;
    ASSERT_TRUE (t.prepare (44100.0));
    t.update (0, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    // 1.6 % at 0.85 Hz and 0.4 % at 10.5 Hz, within the ring
    EXPECT_NEAR (t.getWowTarget(), 0.016 / (6.283185307179586 * 0.85) * 44100.0, 1e-2);
    EXPECT_NEAR (t.getFlutterTarget(), 0.004 / (6.283185307179586 * 10.5) * 44100.0, 1e-3);
    EXPECT_TRUE (t.isSaturating());
    EXPECT_NEAR (t.getDrive(), 7.2f, 1e-6f);
    EXPECT_NEAR (t.getAgeCoefficient(), 1.0 - std::exp (-6.283185307179586 * 2400.0 / 44100.0), 1e-5);
    t.reset();
    float peak = 0.0f, lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < 3 * 44100; ++i)
    {
        float l = 0.8f * (float) std::sin (0.05 * i), r = l, al, ar;
        t.processSample (l, r, al, ar);
        ASSERT_TRUE (std::isfinite (l));
        peak = std::max (peak, std::abs (l));
        lo = std::min (lo, t.getModulationPosition());
        hi = std::max (hi, t.getModulationPosition());
    }
    EXPECT_LT (peak, 1.0f) << "the saturation's gain is 1 at the envelope level";
    EXPECT_LT (lo, -0.5f);
    EXPECT_GT (hi, 0.5f);
}

//==============================================================================
TEST (Degrade, SlotSwitchesModesAndPublishesCrushReadouts)
{
    TestSlot slot (44100.0, 2048);
    slot.rack->setReadouts (true, 0);
    auto crushValues = values ({ { 0, 0.5f }, { 1, 0.3f }, { 2, 0.4f }, { 3, 0.6f } });
    slot.handOver (fxtype::degrade, crushValues);
    slot.settle();
    EXPECT_EQ (slot.unit.runningKind, (int) fxtype::degrade);
    EXPECT_NEAR (slot.unit.crush.getBits(), 16.0f - 15.0f * 0.25f, 1e-6f);

    std::vector<float> l (2048, 0.5f), r (2048, 0.5f);
    {
        varn::test::AllocationScope scope;
        slot.process (l.data(), r.data(), 2048);
        EXPECT_EQ (scope.count(), 0u);
    }
    const auto& p = slot.rack->getReadout (0).published;
    EXPECT_NEAR (p.degradeLevel, slot.unit.crush.getLevel(), 1e-6f);
    EXPECT_GT (p.degradeLevel, 0.4f);
    EXPECT_NEAR (p.degradePhase, slot.unit.crush.getPhase(), 1e-6f);
    EXPECT_GT (p.degradePhase, 0.0f);

    // to TAPE: the slot ramps down and comes back in the tape kind; CRUSH's settings stay
    slot.handOver (fxtype::degrade, tape (0, 0, 0, 0, 0.5f, 0));
    for (int b = 0; b < 4; ++b)
    {
        std::fill (l.begin(), l.end(), 0.5f);
        std::fill (r.begin(), r.end(), 0.5f);
        varn::test::AllocationScope scope;
        slot.process (l.data(), r.data(), 2048);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_EQ (slot.unit.runningKind, kindDegradeTape);
    EXPECT_TRUE (slot.unit.tape.isSaturating());
    EXPECT_NEAR (slot.unit.crush.getBits(), 16.0f - 15.0f * 0.25f, 1e-6f);
    EXPECT_EQ (slot.rack->getReadout (0).published.degradeLevel, 0.0f) << "TAPE has no crush readouts";
}
