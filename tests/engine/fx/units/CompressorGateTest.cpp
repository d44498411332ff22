// COMPRESSION (and LIMITER, which plays as it) and GATE: the gain computer, the static
// curve as the unit plays it, the limiter's ceiling, and the gate's hysteresis and hold.

#include "engine/fx/FxSlot.h"
#include "engine/fx/units/Compressor.h"

#include "DynamicsRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using namespace fxtest;

namespace
{
constexpr double sr = 48000.0;

// The normalised RATIO for a ratio below 20.
float ratioValue (double ratio) { return (float) (std::log (ratio) / std::log (20.0)); }
} // namespace

TEST (GainComputer, KneeRatioAndCurve)
{
    struct Case
    {
        const char* what;
        float got, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "6 dB over at 4:1, hard knee", kneeGainDb (6.0f, 4.0f, 0.0f), -4.5f },
        { "6 dB over at 4:1, 12 dB knee (its top)", kneeGainDb (6.0f, 4.0f, 12.0f), -4.5f },
        { "at the threshold with a 12 dB knee", kneeGainDb (0.0f, 4.0f, 12.0f), -1.125f },
        { "below the knee", kneeGainDb (-6.5f, 4.0f, 12.0f), 0.0f },
        { "below the threshold, hard knee", kneeGainDb (-1.0f, 4.0f, 0.0f), 0.0f },
        { "RATIO 0.98 limits", compressorRatio (0.98f), 1000.0f },
        { "RATIO 0.5", compressorRatio (0.5f), std::sqrt (20.0f) },
        { "ratioFromNorm of NaN", ratioFromNorm (nan), 1.0f },
        { "ratioFromNorm below 0.004", ratioFromNorm (0.003f), 1.0f },
        { "ratioFromNorm above 0.97", ratioFromNorm (0.98f), 1000.0f },
        { "ratioFromNorm 0.5", ratioFromNorm (0.5f), std::sqrt (20.0f) },
        // the defaults: threshold -24 dB, ratio 20^0.5, knee 6 dB, gain 0 dB
        { "curve at the threshold", compressorCurveDb (-24.0f, 0.5f, 0.5f, 0.5f, 0.5f),
          -24.0f + (1.0f / std::sqrt (20.0f) - 1.0f) * 9.0f / 12.0f },
        { "curve above the knee", compressorCurveDb (0.0f, 0.5f, 0.5f, 0.5f, 0.5f), -24.0f + 24.0f / std::sqrt (20.0f) },
        { "curve below the knee with +12 dB gain", compressorCurveDb (-40.0f, 0.5f, 0.5f, 0.5f, 1.0f), -28.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.got, c.expected, 1.0e-4f) << c.what;
}

TEST (Compressor, StaticCurveAsTheUnitPlaysIt)
{
    // A square wave holds the detector at its level: after the attack and release have
    // settled the output sits on the static curve.
    struct Case
    {
        const char* what;
        float knee;
        double input, expected;
    };
    const Case cases[] = {
        { "6 dB over, hard knee", 0.0f, -18.0, -22.5 },
        { "6 dB over, 12 dB knee", 1.0f, -18.0, -22.5 },
        { "at the threshold, 12 dB knee", 1.0f, -24.0, -25.125 },
        { "below the threshold", 0.0f, -30.0, -30.0 },
    };
    for (const auto& c : cases)
    {
        DynamicsRig rig (sr);
        rig.play (fxtype::compression,
                  values ({ { 0, 0.5f }, { 1, ratioValue (4.0) }, { 2, 0.0f }, { 3, 0.0f }, { 4, c.knee }, { 5, 0.5f } }));
        auto x = square (9600, c.input);
        rig.run (x);
        EXPECT_NEAR (gainToDb (peakOf (x, 7200, 2400)), c.expected, 0.02) << c.what;
    }
}

TEST (Compressor, MakeUpGainAndMonoChain)
{
    // +12 dB make-up below the threshold, on a mono chain (the right input counts as 0)
    DynamicsRig rig (sr);
    rig.play (fxtype::compression, values ({ { 0, 0.5f }, { 1, 0.5f }, { 4, 0.0f }, { 5, 1.0f } }));
    auto x = square (4800, -40.0);
    for (size_t o = 0; o < x.size(); o += 480)
        rig.slot.process (x.data() + o, nullptr, 480);
    EXPECT_NEAR (gainToDb (peakOf (x, 2400, 2400)), -28.0, 0.02);
}

TEST (Compressor, LimiterHoldsItsCeilingOnABurst)
{
    // A stored LIMITER at THRESH 1 plays as COMPRESSION with a 0 dB ceiling, 1000:1,
    // 0.1 ms attack and no knee. A +12 dB sine burst follows a quiet passage.
    std::array<float, 10> v = values ({ { 0, 1.0f }, { 1, 0.3f } });
    const int played = palix::resolveFxAlias (fxtype::limiter, v.data());
    ASSERT_EQ (played, fxtype::compression);

    DynamicsRig rig (sr);
    rig.play (played, v);
    auto x = sine (9600, 1000.0, dbToGain (-12.0), sr);
    const auto burst = sine (24000, 1000.0, dbToGain (12.0), sr);
    x.insert (x.end(), burst.begin(), burst.end());
    rig.run (x);

    EXPECT_NEAR (gainToDb (peakOf (x, 0, 9600)), -12.0, 0.05) << "below the ceiling the sine passes";
    const double held = gainToDb (peakOf (x, 9600 + 480, 24000 - 480));
    EXPECT_LT (held, 0.2) << "from 10 ms into the burst the output stays at the ceiling";
    EXPECT_GT (held, -0.5) << "and is not pushed below it";
}

TEST (Gate, HysteresisAndHold)
{
    // THRESH -40 dB, 0.1 ms attack, 100 ms hold, 5 ms release.
    DynamicsRig rig (sr);
    rig.play (fxtype::gate, values ({ { 0, 30.0f / 64.0f }, { 1, 0.0f }, { 2, 0.2f }, { 3, 0.0f } }));
    auto& gate = rig.slot.unit.gate;
    ASSERT_FLOAT_EQ (gate.getThresholdDb(), -40.0f);
    ASSERT_EQ (gate.getHoldLength(), 4800);

    // From closed, -43 dB is inside the hysteresis: the gate stays shut.
    auto quiet = square (4800, -43.0);
    rig.run (quiet);
    EXPECT_FALSE (gate.isOpen());
    EXPECT_LT (peakOf (quiet, 0, 4800), dbToGain (-100.0));

    // Above the threshold it opens; falling back to -43 dB keeps it open for good.
    auto loud = square (4800, -30.0);
    rig.run (loud);
    EXPECT_TRUE (gate.isOpen());
    auto inside = square (48000, -43.0);
    rig.run (inside);
    EXPECT_TRUE (gate.isOpen());
    EXPECT_NEAR (gainToDb (peakOf (inside, 43200, 4800)), -43.0, 0.01);

    // At -47 dB (below threshold - 6 dB) it closes once the hold has run down, then fades.
    auto below = square (14400, -47.0);
    rig.run (below);
    EXPECT_NEAR (gainToDb (peakOf (below, 3840, 480)), -47.0, 0.01) << "still open within the hold";
    EXPECT_LT (peakOf (below, 9600, 4800), dbToGain (-47.0 - 60.0)) << "closed and faded after hold and release";
    EXPECT_FALSE (gate.isOpen());
}
