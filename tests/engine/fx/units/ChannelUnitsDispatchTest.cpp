// DISTORTION, EQ, FREQSHIFT, UTILITY, PITCH and EXCITER as the rack runs them: no
// allocation on the audio thread, the reset request clears each unit's state, a mono
// chain stays finite; and the LFO phase readouts of CHORUS, FLANGER and PHASER.

#include "engine/fx/FxLiveReadout.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Flanger.h"
#include "engine/fx/units/PitchShifter.h"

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

// The same length and seed give the same samples again, so a failure can be repeated; callers use
// different seeds to make left and right differ.
std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (gen);
    return v;
}

struct Case
{
    const char* name;
    int type;
    std::array<float, 10> values;
};

// Each type with values that exercise its whole path (feedback, switches, shifts).
const Case cases[] = {
    { "DISTORTION", fxtype::distortion, { 0.8f, 0.7f, 0.4f, 0.5f, 0.3f, 0.6f, 0, 0, 0, 0 } },
    { "EQ", fxtype::eq, { 0.3f, 0.9f, 0.7f, 0.6f, 0, 0, 0, 0, 0, 0 } },
    { "FREQSHIFT", fxtype::freqshift, { 0.8f, 0.6f, 0.7f, 0.3f, 0, 0, 0, 0, 0, 0 } },
    { "UTILITY", fxtype::utility, { 0.7f, 0.4f, 0.8f, 0.6f, 0.3f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f } },
    { "PITCH", fxtype::pitch, { 0.8f, 0.6f, 0.3f, 0.8f, 0, 0, 0, 0, 0, 0 } },
    { "EXCITER", fxtype::exciter, { 0.8f, 0.4f, 0.5f, 0, 0, 0, 0, 0, 0.7f, 1.0f } },
};

// A slot playing the case at once: hand-over, the unit set-up pass, settle.
void play (TestSlot& slot, const Case& c)
{
    // The first hand-over comes before setUpUnits has run, so a type whose unit lives on the heap
    // cannot start from it. The second offers the same type and values once the unit is there.
    slot.handOver (c.type, c.values);
    slot.setUpUnits();
    slot.handOver (c.type, c.values);
    slot.settle();
}
} // namespace

TEST (ChannelUnits, RunWithoutAllocatingAndResetToAFreshState)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestSlot slot (sr, 2048);
        play (slot, c);
        // Without this check a slot still waiting at kind 0 would merely pass its input and meet
        // the allocation check without running the unit.
        ASSERT_EQ (slot.unit.runningKind, c.type);

        // The buffers are made before the scope opens so that their own heap use stays out of the
        // count.
        auto l = noise (2048, 1), r = noise (2048, 2);
        {
            // The four calls work in place, so each later block is fed the output of the one
            // before. The braces close the scope before the second slot is built, which allocates.
            varn::test::AllocationScope scope;
            for (int b = 0; b < 4; ++b)
                slot.process (l.data(), r.data(), 2048);
            EXPECT_EQ (scope.count(), 0u);
            EXPECT_EQ (scope.frees(), 0u);
        }

        // After a reset request the unit sounds as a freshly prepared one.
        TestSlot fresh (sr, 2048);
        play (fresh, c);
        // Or-ing the bit in leaves other pending requests standing; the next process call has to
        // act on it and clear it, as checked below.
        slot.unit.resetRequests |= resetBitOfKind (c.type);
        // Both slots get identical input that the first has not met before, so state left from its
        // earlier 8192 samples would show as a difference between the outputs.
        auto a = noise (2048, 3), ar = noise (2048, 4);
        auto b = a, br = ar;
        slot.process (a.data(), ar.data(), 2048);
        fresh.process (b.data(), br.data(), 2048);
        EXPECT_EQ (slot.unit.resetRequests & resetBitOfKind (c.type), 0u);
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1.0e-5f) << i;
    }
}

TEST (ChannelUnits, MonoChainsStayFinite)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestSlot slot (sr, 4096);
        play (slot, c);
        auto l = noise (4096, 5);
        // Spikes land on samples 0, 512, up to 3584: eight of them, each 80 times the noise's peak
        // of 0.5.
        for (size_t i = 0; i < l.size(); i += 512)
            l[i] = 40.0f; // loud spikes as well
        // The null right pointer is what makes this a mono chain.
        slot.process (l.data(), nullptr, 4096);
        for (float x : l)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (ChannelUnits, NonFiniteValuesGiveFiniteAudio)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Case wild = c;
        // Indices 0, 3, 6 and 9 become NaN, 1, 4 and 7 plus infinity, 2, 5 and 8 minus infinity.
        // NaN compares false with everything, so a limit built on comparisons can let it through
        // where it would stop an infinity.
        for (size_t k = 0; k < wild.values.size(); ++k)
            wild.values[k] = k % 3 == 0 ? nan : (k % 3 == 1 ? inf : -inf);
        TestSlot slot (sr, 4096);
        play (slot, wild);
        auto l = noise (4096, 10), r = noise (4096, 11);
        slot.process (l.data(), r.data(), 4096);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
    }
}

TEST (ChannelUnits, HeapPitchIsMissingUntilTheSetUpPass)
{
    // PITCH before its unit exists: the slot passes its input and waits at kind 0.
    TestSlot slot (sr, 1024);
    // Handed over directly, not through play(), because play() would run the set-up pass.
    slot.handOver (fxtype::pitch, values ({ { 0, 1.0f } }));
    slot.settle();
    EXPECT_EQ (slot.unit.runningKind, 0);
    auto l = noise (1024, 6), r = noise (1024, 7);
    const auto in = l;
    slot.process (l.data(), r.data(), 1024);
    // Exact equality: a waiting slot may not alter the input even by rounding.
    EXPECT_EQ (l, in);
    EXPECT_EQ (unitsForType (fxtype::pitch), (uint32_t) unitPitch);
}

TEST (LfoReadouts, ChorusFlangerAndPhaserPublishTheirPhase)
{
    for (const int type : { fxtype::chorus, fxtype::flanger, fxtype::phaser })
    {
        SCOPED_TRACE (type);
        TestSlot slot (sr, 4096);
        // play() does not read the name, so it stays empty and the trace shows the type number
        // instead.
        play (slot, { "", type, { 0.6f, 0.5f, 0.3f, 0.5f, 0.5f, 0, 0, 0, 0, 0 } });
        slot.rack->setReadouts (true, 0);
        auto l = noise (3000, 8), r = noise (3000, 9);
        slot.process (l.data(), r.data(), 3000);

        const auto& u = slot.unit;
        // Only the chosen branch is evaluated, so the chorus and flanger pointers are followed
        // just for their own type; the phaser is a direct member of the unit.
        const float phase = type == fxtype::chorus ? u.units.chorus()->getLfo().phase
                            : type == fxtype::flanger ? u.units.flanger()->getLfo().phase
                                                      : u.phaser.getLfo().phase;
        // Rules out a match between two phases that never left zero.
        EXPECT_GT (phase, 0.0f);
        EXPECT_EQ (slot.rack->getReadout (0).published.lfoPhase, phase);

        // switched off, the slot publishes zeros
        slot.on = false;
        slot.process (l.data(), r.data(), 3000);
        // The zero is expected after two calls, 6000 samples or 125 ms; the readout is not looked
        // at in between.
        slot.process (l.data(), r.data(), 3000);
        EXPECT_EQ (slot.rack->getReadout (0).published.lfoPhase, 0.0f);
    }
}

TEST (LfoReadouts, DecibelValuesNearZeroReadZero)
{
    struct Case { float db; float shown; };
    // The cut goes by magnitude and 0.05 itself is kept: 0.049 and -0.049 read 0, while 0.05 and
    // -3 come back unrounded.
    for (const auto c : { Case { 0.049f, 0.0f }, Case { -0.049f, 0.0f }, Case { 0.05f, 0.05f }, Case { -3.0f, -3.0f },
                          Case { 0.0f, 0.0f } })
        EXPECT_EQ (palix::fx::readoutDecibels (c.db), c.shown) << c.db;
}
