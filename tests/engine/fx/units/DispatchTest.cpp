// The unit dispatch as the rack runs it: the mix law and its ramp, the missing-unit
// path, kind changes without clicks or NaN, and the sync and number helpers.

#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Delay.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/IrEngine.h"
#include "engine/fx/units/Reverb.h"

#include "SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
constexpr double sr = 48000.0;

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (gen);
    return v;
}

bool allFinite (const std::vector<float>& v)
{
    for (float x : v)
        if (! std::isfinite (x))
            return false;
    return true;
}

class DispatchFixture : public ::testing::Test
{
protected:
    // Type, values, unit set-up pass, settle: a slot playing at once.
    void play (int type, const std::array<float, 10>& v)
    {
        slot.handOver (type, v);
        slot.setUpUnits();
        slot.handOver (type, v);
        slot.settle();
    }

    // One block of the rack, in place.
    void block (std::vector<float>& l, std::vector<float>* r)
    {
        slot.process (l.data(), r != nullptr ? r->data() : nullptr, (int) l.size());
    }

    TestSlot slot { sr };
};
} // namespace

TEST_F (DispatchFixture, MixZeroGivesTheInputExactly)
{
    slot.setMix (0.0f);
    play (fxtype::delay, values ({ { 0, 0.3f }, { 1, 0.7f }, { 2, 0.5f }, { 3, 1.0f }, { 9, 0.2f } }));
    auto l = noise (4096, 1), r = noise (4096, 2);
    const auto inL = l, inR = r;
    block (l, &r);
    EXPECT_EQ (l, inL);
    EXPECT_EQ (r, inR);

    // the unit kept running meanwhile: at mix 1 its tail comes out of silence
    slot.setMix (1.0f);
    std::vector<float> sl (4096, 0.0f), sr2 (4096, 0.0f);
    block (sl, &sr2);
    float level = 0.0f;
    for (float x : sl)
        level = std::max (level, std::abs (x));
    EXPECT_GT (level, 0.01f);
}

TEST_F (DispatchFixture, MixLawBlendsWetAndDry)
{
    // DELAY with 1 ms time and no feedback: a step of the mix moves linearly over
    // the block, and at mix m the output is (1 - m) dry + m wet
    slot.setMix (0.25f);
    play (fxtype::delay, values ({ { 0, 0.0f }, { 2, 1.0f } }));

    auto l = noise (2048, 3), r = noise (2048, 4);
    const auto dryL = l;
    // a second, unblended run of an identical unit gives the wet signal
    Delay twin;
    twin.prepare (sr, 2.5);
    twin.update (0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    std::vector<float> wet (l.size());
    for (size_t i = 0; i < l.size(); ++i)
    {
        float a = l[i], b = r[i];
        twin.processSample (a, b);
        wet[i] = a;
    }
    block (l, &r);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR (l[i], 0.75f * dryL[i] + 0.25f * wet[i], 1e-6f) << i;
}

TEST_F (DispatchFixture, MonoChainGivesTheUnitSilenceOnTheRight)
{
    play (fxtype::delay, values ({ { 0, 0.0f }, { 1, 0.0f }, { 2, 1.0f }, { 3, 1.0f } })); // full ping-pong
    std::vector<float> l (600, 0.0f);
    l[0] = 1.0f;
    block (l, nullptr);
    // left echo at 48 samples; the cross-fed right repeat never reaches the mono output
    EXPECT_NEAR (std::max (l[48], l[49]), 0.70f, 0.1f);
    EXPECT_TRUE (allFinite (l));
}

TEST_F (DispatchFixture, SwitchedOffSlotMovesToDryOverFiveMilliseconds)
{
    play (fxtype::reverb, values ({ { 0, 0.6f }, { 1, 0.6f }, { 5, 0.5f } })); // ROOM
    ASSERT_EQ (slot.unit.runningKind, kindReverbRoom);
    auto warm = noise (4800, 5), warmR = noise (4800, 6);
    block (warm, &warmR);

    slot.on = false;
    auto l = noise (2000, 7), r = noise (2000, 8);
    const auto dryL = l;
    block (l, &r);
    const int fade = (int) std::lround (0.005 * sr); // 240 samples
    for (int i = fade; i < 2000; ++i)
        ASSERT_EQ (l[(size_t) i], dryL[(size_t) i]) << i;
    EXPECT_NE (l[(size_t) fade / 2], dryL[(size_t) fade / 2]);
    EXPECT_EQ (slot.unit.ramp, 0.0f);
}

TEST_F (DispatchFixture, RampIsLinearOverFiveMilliseconds)
{
    play (fxtype::phaser, values ({ { 0, 0.2f } }));
    std::vector<float> l (120, 0.1f), r (120, 0.1f);
    block (l, &r); // the first block after a prepare settles the slot at once
    ASSERT_EQ (slot.unit.ramp, 1.0f);
    slot.on = false;
    block (l, &r);
    EXPECT_NEAR (slot.unit.ramp, 0.5f, 1e-4f);
}

TEST_F (DispatchFixture, MissingHeapUnitPassesDryThenStartsFromClearedLines)
{
    slot.handOver (fxtype::delay, values ({ { 0, 0.0f }, { 1, 0.9f }, { 2, 1.0f } }));
    slot.settle();
    EXPECT_EQ (slot.unit.runningKind, 0);

    auto l = noise (512, 9), r = noise (512, 10);
    const auto inL = l;
    block (l, &r);
    EXPECT_EQ (l, inL);
    EXPECT_EQ (slot.unit.runningKind, 0);

    // running the kind without its unit takes the missing-unit path itself
    slot.unit.runningKind = fxtype::delay;
    slot.unit.ramp = 1.0f;
    float cursor = 0.5f;
    runUnit (slot.context(), slot.unit, l.data(), r.data(), 512, cursor, 0.001f, 1.0f, 0);
    EXPECT_EQ (l, inL);
    EXPECT_NEAR (cursor, 0.5f + 0.512f, 1e-5f);
    EXPECT_EQ (slot.unit.runningKind, 0);
    EXPECT_EQ (slot.unit.ramp, 0.0f);
    EXPECT_NE (slot.unit.resetRequests & resetBitOfKind (fxtype::delay), 0u);

    // the set-up pass makes the unit; the slot switches to it and starts clean
    slot.setUpUnits();
    ASSERT_NE (slot.unit.units.delay(), nullptr);
    std::vector<float> z (4096, 0.0f), zr (4096, 0.0f);
    block (z, &zr);
    EXPECT_EQ (slot.unit.runningKind, fxtype::delay);
    EXPECT_EQ (slot.unit.resetRequests & resetBitOfKind (fxtype::delay), 0u);
    EXPECT_TRUE (slot.unit.needsUpdate);
    for (float x : z)
        ASSERT_EQ (x, 0.0f);
}

TEST_F (DispatchFixture, ChorusToFlangerPlaysDryInTheGapAndFlangerStartsClean)
{
    play (fxtype::chorus, values ({ { 0, 0.5f }, { 1, 0.8f }, { 2, 0.6f }, { 3, 1.0f }, { 4, 0.5f } }));
    ASSERT_EQ (slot.unit.runningKind, fxtype::chorus);
    const auto flangerValues = values ({ { 0, 0.4f }, { 1, 0.7f }, { 2, 0.8f }, { 3, 0.6f }, { 4, 0.3f } });

    std::vector<float> everything;
    std::size_t audioAllocations = 0, audioFrees = 0;
    auto audioBlock = [&] (std::vector<float>& l, std::vector<float>& r)
    {
        {
            varn::test::AllocationScope scope;
            block (l, &r);
            audioAllocations += scope.count();
            audioFrees += scope.frees();
        }
        everything.insert (everything.end(), l.begin(), l.end());
    };

    auto l = noise (1024, 11), r = noise (1024, 12);
    audioBlock (l, r);

    // the type changes; no FLANGER unit exists yet
    slot.handOver (fxtype::flanger, flangerValues);
    l = noise (1024, 13), r = noise (1024, 14);
    const auto dry = l;
    audioBlock (l, r);
    const int fade = (int) std::lround (0.005 * sr);
    for (int i = fade; i < 1024; ++i)
        ASSERT_EQ (l[(size_t) i], dry[(size_t) i]) << "dry during the gap at " << i;
    EXPECT_EQ (slot.unit.runningKind, 0);

    // the next block's hand-over records the units in use (no CHORUS any more);
    // the set-up pass then makes the FLANGER and asks for the CHORUS to go
    slot.handOver (fxtype::flanger, flangerValues);
    slot.setUpUnits();
    auto* flanger = slot.unit.units.flanger();
    ASSERT_NE (flanger, nullptr);
    EXPECT_NE (slot.unit.units.retireRequest.load() & unitChorus, 0u);
    // leave something in its lines: the switch must clear them
    for (int i = 0; i < 2000; ++i)
    {
        float a = 0.9f, b = -0.9f;
        flanger->processSample (a, b);
    }

    std::vector<float> zl (2048, 0.0f), zr (2048, 0.0f);
    audioBlock (zl, zr);
    EXPECT_EQ (slot.unit.runningKind, fxtype::flanger);
    for (float x : zl)
        ASSERT_EQ (x, 0.0f) << "FLANGER starts from cleared lines";
    EXPECT_EQ (slot.unit.units.chorus(), nullptr); // parked by the audio side

    l = noise (4096, 15), r = noise (4096, 16);
    audioBlock (l, r);
    EXPECT_TRUE (allFinite (everything));
    EXPECT_EQ (audioAllocations, 0u);
    EXPECT_EQ (audioFrees, 0u);

    // the next pass frees the parked CHORUS on this (message) thread
    varn::test::AllocationScope setUp;
    slot.setUpUnits();
    EXPECT_GT (setUp.frees(), 0u);
}

TEST_F (DispatchFixture, SwitchingBackBeforeRetirementClearsTheOldTail)
{
    play (fxtype::flanger, values ({ { 0, 0.4f }, { 1, 0.7f }, { 2, 0.8f }, { 3, 1.0f } }));
    auto l = noise (4096, 17), r = noise (4096, 18);
    block (l, &r);

    slot.handOver (fxtype::chorus, values ({ { 0, 0.5f } })); // no CHORUS unit yet: the slot goes dry
    std::vector<float> g (1024, 0.0f), gr (1024, 0.0f);
    block (g, &gr);
    ASSERT_EQ (slot.unit.runningKind, 0);

    slot.handOver (fxtype::flanger, values ({ { 0, 0.4f }, { 1, 0.7f }, { 2, 0.8f }, { 3, 1.0f } }));
    std::vector<float> z (2048, 0.0f), zr (2048, 0.0f);
    block (z, &zr);
    EXPECT_EQ (slot.unit.runningKind, fxtype::flanger);
    for (float x : z)
        ASSERT_EQ (x, 0.0f);
}

TEST_F (DispatchFixture, ReverbUpdateReachesRoomAndShimmer)
{
    play (fxtype::reverb, values ({ { 0, 1.0f }, { 1, 1.0f }, { 4, 1.0f }, { 5, 0.25f }, { 6, 1.0f }, { 9, 0.5f } }));
    EXPECT_EQ (slot.unit.runningKind, kindReverbPlate);
    auto* reverb = slot.unit.units.reverb();
    ASSERT_NE (reverb, nullptr);
    EXPECT_EQ (reverb->getRoom(), roomPlate);
    EXPECT_FLOAT_EQ (reverb->getComb (0).feedback, reverbFeedback (roomPlate, 1.0f, 1.0f));
    EXPECT_EQ (reverb->getPreDelay(), (int) (0.15 * sr));
    EXPECT_FLOAT_EQ (reverb->getPitchRatio(), 4.0f);

    // ALGO "IR" asks for the IR character engine, which REVERB's set-up made with the
    // rooms: after the switch the slot plays the engine, not the dry signal
    slot.handOver (fxtype::reverb, values ({ { 5, 0.9f } }));
    EXPECT_EQ (slot.unit.wantedKind, kindReverbIrEngine);
    ASSERT_NE (slot.unit.units.irEngine(), nullptr);
    auto l = noise (1024, 19), r = noise (1024, 20);
    const auto dry = l;
    block (l, &r);
    EXPECT_EQ (slot.unit.runningKind, kindReverbIrEngine);
    int same = 0;
    for (int i = 240; i < 1024; ++i)
        same += l[(size_t) i] == dry[(size_t) i] ? 1 : 0;
    EXPECT_LT (same, 100);
}

TEST_F (DispatchFixture, KindsWithoutAUnitPassAndFollowTheRamp)
{
    slot.unit.type = 12; // RINGMOD: the dispatch has no unit for it (it plays as NONE)
    slot.unit.runningKind = 12;
    slot.unit.ramp = 0.3f;
    auto l = noise (256, 21);
    const auto in = l;
    float cursor = 0.0f;
    runUnit (slot.context(), slot.unit, l.data(), nullptr, 256, cursor, 0.002f, 1.0f, 0);
    EXPECT_EQ (l, in);
    EXPECT_EQ (slot.unit.ramp, 1.0f);
    EXPECT_NEAR (cursor, 0.512f, 1e-6f);
}

TEST_F (DispatchFixture, NonFiniteValuesStayOutOfTheUnits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type : { (int) fxtype::delay, (int) fxtype::reverb, (int) fxtype::chorus, (int) fxtype::phaser, (int) fxtype::flanger })
    {
        TestSlot s { sr };
        std::array<float, 10> v;
        v.fill (nan);
        v[1] = inf;
        s.handOver (type, v);
        s.setUpUnits();
        s.handOver (type, v);
        s.settle();
        auto l = noise (4096, 22), r = noise (4096, 23);
        s.process (l.data(), r.data(), 4096);
        EXPECT_TRUE (allFinite (l)) << type;
        EXPECT_TRUE (allFinite (r)) << type;
    }
}

//==============================================================================
TEST (SyncHelpers, NormalisedValuesGiveTheDivisionThroughTheUnitCurves)
{
    // DELAY: the unit's own time law turns the synced value back into 1/8 at 100 BPM
    Delay delay;
    delay.prepare (sr, Delay::maxSeconds);
    const auto d = syncedParamValue (fxtype::delay, 8, 100.0f, false);
    delay.update (d.normalised, 0, 0, 0, 0);
    EXPECT_NEAR (delay.getDelayTarget(), 0.3 * sr, 1e-3);

    // CHORUS, FLANGER, PHASER rates through their units
    TestSlot s { sr };
    const auto p = syncedParamValue (fxtype::phaser, 8, 100.0f, false); // 1/8 at 100: 10/3 Hz
    s.handOver (fxtype::phaser, values ({ { 0, p.normalised } }));
    s.settle();
    EXPECT_NEAR (s.unit.phaser.getLfo().rate * sr, 10.0 / 3.0, 1e-4);

    Flanger f;
    f.prepare (sr);
    const auto fv = syncedParamValue (fxtype::flanger, 3, 100.0f, false); // 1/2 at 100: 5/6 Hz
    f.update (fv.normalised, 0, 0, 0, 0);
    EXPECT_NEAR (f.getLfo().rate * sr, 5.0 / 6.0, 1e-4);
}

TEST (FormatSignificant9, Examples)
{
    struct Case { double x; const char* text; };
    const Case cases[] = {
        { 0.25, "0.250000000" },
        { 0.0, "0.00000000" },
        { 1.5, "1.50000000" },
        { 1000.0, "1000.00000" },
        { -2.5, "-2.50000000" },
        { 123456789012.0, "123456789000" },
        { 0.000123456789123, "0.000123456789" },
        { 2.0000000005, "2.00000000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatSignificant9 (c.x), c.text) << c.x;
}

TEST (WantedKind, ModesOfTheTypes)
{
    std::array<float, 10> v {};
    EXPECT_EQ (wantedKindOf (fxtype::delay, v, false), fxtype::delay);
    v[5] = 0.0f;
    EXPECT_EQ (wantedKindOf (fxtype::reverb, v, false), kindReverbHall);
    v[5] = 0.7f;
    EXPECT_EQ (wantedKindOf (fxtype::reverb, v, false), kindReverbSpring);
    v[5] = 1.0f;
    EXPECT_EQ (wantedKindOf (fxtype::reverb, v, false), kindReverbIrEngine);
    EXPECT_EQ (wantedKindOf (fxtype::reverb, v, true), kindReverbIrFile);
    v[9] = 0.5f;
    EXPECT_EQ (wantedKindOf (fxtype::degrade, v, false), kindDegradeTape);
    EXPECT_EQ (wantedKindOf (fxtype::gater, v, false), kindGaterSteps);
    v[9] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (wantedKindOf (fxtype::degrade, v, false), fxtype::degrade);
}
