// DYNAMICS: the drawn curve as the unit plays it (the COMP starter, an edited curve
// published while the values stay), the compressor and the gate on top, MIDI mode and
// the fallbacks when no curve can be read.

#include "engine/fx/units/Dynamics.h"

#include "DynamicsRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using namespace fxtest;
using palix::DynCurve;
using palix::GateEvent;

namespace
{
constexpr double sr = 48000.0;

// Hard corners (KNEE 0), fast detector (ATTACK 0.1 ms, RELEASE 10 ms), no hold, no gate
// and no compressor, unity INPUT and OUTPUT.
std::array<float, 10> plainValues()
{
    return values ({ { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 0.5f }, { 6, 0.5f },
                     { 7, 1.0f }, { 8, 0.0f }, { 9, 0.0f } });
}

// The output level (dB) of a steady square wave after the unit settled.
double settledOutput (DynamicsRig& rig, double inputDb)
{
    auto x = square (9600, inputDb);
    rig.run (x);
    return gainToDb (peakOf (x, 7200, 2400));
}

DynCurve unityCurve()
{
    DynCurve c;
    c.count = 2;
    c.preset = -1;
    c.x = { -600, 0 };
    c.y = { -600, 0 };
    c.bend = {};
    return c;
}
} // namespace

TEST (Dynamics, CompStarterGainsAtItsPoints)
{
    // The slot's feed starts with the COMP starter: -24 dB passes, 0 dB comes out at -17 dB.
    struct Case
    {
        double input, expected;
    };
    const Case cases[] = {
        { -24.0, -24.0 },
        { 0.0, -17.0 },
        { -12.0, -18.5 }, // half way along the bent segment: -20.5 + 4 * 2 * 0.25
        { -40.0, -40.0 },
    };
    for (const auto& c : cases)
    {
        DynamicsRig rig (sr);
        rig.play (fxtype::dynamics, plainValues());
        EXPECT_NEAR (settledOutput (rig, c.input), c.expected, 0.05) << c.input;
    }
}

TEST (Dynamics, AnEditedCurveIsHeardWithoutAValueChange)
{
    DynamicsRig rig (sr);
    rig.play (fxtype::dynamics, plainValues());
    EXPECT_NEAR (settledOutput (rig, 0.0), -17.0, 0.05);

    // The processor publishes an edited curve: 0 dB in now comes out at -6 dB.
    auto edited = unityCurve();
    edited.y[1] = -60;
    rig.slot.unit.feeds.dyn.publish (edited);
    EXPECT_NEAR (settledOutput (rig, 0.0), -6.0, 0.05);
    EXPECT_EQ (rig.slot.unit.dynamics.getTableVersion(), rig.slot.unit.feeds.dyn.sequence());
}

TEST (Dynamics, CompressorOnTopOfTheCurve)
{
    // A unity curve, THRESHOLD -30 dB, RATIO 4: -18 dB in is 12 dB over, lowered by 9 dB.
    DynamicsRig rig (sr);
    rig.slot.unit.feeds.dyn.publish (unityCurve());
    auto v = plainValues();
    v[7] = 0.5f;
    v[8] = (float) (std::log (4.0) / std::log (20.0));
    rig.play (fxtype::dynamics, v);
    EXPECT_TRUE (rig.slot.unit.dynamics.isCompressorOn());
    EXPECT_NEAR (settledOutput (rig, -18.0), -27.0, 0.05);

    // switched off, the compressor's gain returns to 0 dB
    v[8] = 0.0f;
    rig.slot.handOver (fxtype::dynamics, v);
    EXPECT_NEAR (settledOutput (rig, -18.0), -18.0, 0.01);
}

TEST (Dynamics, GateOpensAtItsThresholdAndClosesThreeDecibelsLower)
{
    EXPECT_FLOAT_EQ (dynamicsInputDb (0.01f), -60.0f);
    EXPECT_FLOAT_EQ (dynamicsInputDb (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (dynamicsInputDb (2.0f), 0.0f);

    // GATE 0.01: opens at -60 dB, closes at -63 dB; HOLD 0.
    DynamicsRig rig (sr);
    rig.slot.unit.feeds.dyn.publish (unityCurve());
    auto v = plainValues();
    v[0] = 0.01f;
    rig.play (fxtype::dynamics, v);
    const auto& unit = rig.slot.unit.dynamics;
    EXPECT_NEAR (gainToDb (unit.getGateOpenLevel()), -60.0, 1e-3);
    EXPECT_NEAR (gainToDb (unit.getGateCloseLevel()), -63.0, 1e-3);

    EXPECT_NEAR (settledOutput (rig, -50.0), -50.0, 0.01) << "open above -60 dB";
    EXPECT_NEAR (settledOutput (rig, -61.5), -61.5, 0.01) << "stays open above -63 dB";
    auto x = square (9600, -70.0);
    rig.run (x);
    EXPECT_LT (peakOf (x, 7200, 2400), dbToGain (-70.0 - 60.0)) << "closed below -63 dB";
    EXPECT_FALSE (unit.isGateOpenOrOff());
}

TEST (Dynamics, MidiModeDrivesTheCurveFromTheNotes)
{
    // In MIDI mode the note level (times INPUT) is the detector; the audio keeps its level.
    struct Case
    {
        const char* what;
        float input;      // p5
        bool note;
        double expected;  // output of a -30 dB tone
    };
    const Case cases[] = {
        { "no note: the curve at silence", 0.5f, false, -30.0 },
        { "a full note reads the curve at 0 dB", 0.5f, true, -30.0 - 17.0 },
        { "INPUT -24 dB reads it at -24 dB", 0.0f, true, -30.0 },
    };
    for (const auto& c : cases)
    {
        DynamicsRig rig (sr);
        auto v = plainValues();
        v[3] = 1.0f; // HOLD 500 ms keeps the level of the short (3.3 ms) trigger window
        v[5] = c.input;
        v[9] = 1.0f;
        rig.play (fxtype::dynamics, v);
        std::vector<GateEvent> events;
        if (c.note)
            events.push_back ({ 0, 1, 0, 1.0f });
        rig.slot.rack->setTriggers (events.data(), (int) events.size(), false);
        auto x = square (8192, -30.0);
        rig.slot.process (x.data(), std::vector<float> (x).data(), 8192);
        EXPECT_NEAR (gainToDb (peakOf (x, 7000, 1000)), c.expected, 0.1) << c.what;
    }
}

TEST (Dynamics, NoCurveToReadPlaysAtUnityAndOddValuesTakeDefaults)
{
    Dynamics unit;
    unit.prepare (sr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    unit.update (nan, nan, nan, nan, nan, nan, nan, nan, nan, nan);
    EXPECT_EQ (unit.getTableVersion(), Dynamics::noVersion);
    for (float g : unit.getTable())
        ASSERT_EQ (g, 0.0f);
    EXPECT_FALSE (unit.isGateOn()) << "GATE NaN counts as 0";
    EXPECT_FALSE (unit.isCompressorOn()) << "RATIO NaN is no ratio";
    EXPECT_TRUE (unit.isMidiMode()) << "TRIGGER NaN counts as 0.5";
    EXPECT_FLOAT_EQ (unit.getInputGainDb(), 0.0f);

    float l = 0.5f, r = -0.25f;
    unit.processSample (l, r);
    EXPECT_FLOAT_EQ (l, 0.5f);
    EXPECT_FLOAT_EQ (r, -0.25f);

    // a detector value beyond 10^9 (or NaN) is ignored
    unit.update (0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f);
    l = std::numeric_limits<float>::infinity();
    r = 0.0f;
    unit.processSample (l, r);
    EXPECT_EQ (unit.getEnvelope(), 0.0f);
}

TEST (Dynamics, HoldKeepsTheEnvelope)
{
    // HOLD 1 (500 ms) at a 10 ms release: after a loud part, the curve keeps its gain
    // for the hold before it lets go.
    DynamicsRig rig (sr);
    auto v = plainValues();
    v[3] = 1.0f;
    rig.play (fxtype::dynamics, v);
    EXPECT_EQ (rig.slot.unit.dynamics.getHoldLength(), 24000);
    auto x = square (4800, 0.0);
    appendSquare (x, 19200, -40.0);
    appendSquare (x, 19200, -40.0);
    rig.run (x);
    EXPECT_NEAR (gainToDb (peakOf (x, 4800 + 14400, 4800)), -40.0 - 17.0, 0.1) << "held at the 0 dB gain";
    EXPECT_NEAR (gainToDb (peakOf (x, 4800 + 33600, 4800)), -40.0, 0.1) << "released after the hold";
}
