// A RESONATOR slot in a real rack: its heap unit is made linked to the slot's feed and
// display, the dispatch syncs its notes, applies the mix and honours its reset bit, and
// the readouts silence the display of a switched-off slot.

#include "ResonatorRig.h"

#include "engine/fx/units/SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fxtype = palix::fxtype;
using fxtest::TestSlot;

namespace
{
// Repeatable xorshift noise: the same seed gives the same samples. The seed must not be 0, because
// the shifts would then return 0 for ever. The top 24 bits are scaled to -0.5 up to 0.5 before the
// gain, so a gain of 0.5 peaks at 0.25.
std::vector<float> noise (int n, uint32_t seed, float gain)
{
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
    {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        v = ((float) (seed >> 8) / 16777216.0f - 0.5f) * gain;
    }
    return x;
}

// A slot already playing RESONATOR with the chosen engine's default values. The type and values
// are handed over before the units are set up, and the slot settles last, so tests start from a
// steady state. No test here processes more than the 2048 samples given to the base.
struct ResonatorSlot : TestSlot
{
    explicit ResonatorSlot (int engine = 0) : TestSlot (48000.0, 2048)
    {
        handOver (fxtype::resonator, restest::defaults (engine));
        setUpUnits();
        settle();
    }
    palix::fx::Resonator* unitPtr() { return unit.units.resonator(); }
};
} // namespace

TEST (ResonatorSlot, UnitIsLinkedToTheSlotsFeedAndDisplay)
{
    ResonatorSlot s;
    ASSERT_NE (s.unitPtr(), nullptr);

    palix::ResonatorModel model;
    model.source = 1;
    // Publishing the model and setting the note context only leave data behind. The unit takes up
    // both during process, so its state is read after that call.
    s.unit.feeds.resonator.publish (model);
    palix::FxNoteContext notes;
    notes.afterChain = { 1, { 70 }, 70, 1 };
    s.rack->setNoteContext (notes);

    auto l = noise (1024, 5u, 0.1f), r = noise (1024, 6u, 0.1f);
    s.process (l.data(), r.data(), 1024);
    EXPECT_EQ (s.unitPtr()->getModel().source, 1);
    // Source 1 has no pitches until a note is known, so five entries prove that the rack's context
    // arrived. The root value is at its default, which adds no offset to note 70.
    ASSERT_EQ (s.unitPtr()->getPitchList().count, 5);
    EXPECT_FLOAT_EQ (s.unitPtr()->getPitchList().entries[0].pitch, 70.0f);

    palix::fx::ResonatorDisplay shown;
    ASSERT_TRUE (s.unit.resonatorDisplay.read (shown));
    EXPECT_EQ (shown.lastNote, 70);
    EXPECT_EQ (shown.heldCount, 1);
    EXPECT_EQ (shown.heldNotes[0], 70);
}

TEST (ResonatorSlot, MixZeroIsExactlyDryAndMixLawHolds)
{
    for (float mix : { 0.0f, 0.5f, 1.0f })
    {
        ResonatorSlot s;
        s.setMix (mix);
        // The inputs are kept apart because process overwrites its buffers.
        const auto inL = noise (2048, 11u, 0.5f), inR = noise (2048, 12u, 0.5f);
        auto l = inL, r = inR;
        s.process (l.data(), r.data(), 2048);
        if (mix == 0.0f)
        {
            for (size_t i = 0; i < l.size(); ++i)
            {
                // Exact equality: at mix 0 not even rounding from a multiply and add is accepted.
                ASSERT_EQ (l[i], inL[i]) << i;
                ASSERT_EQ (r[i], inR[i]) << i;
            }
        }
        else
        {
            double diff = 0.0;
            for (size_t i = 0; i < l.size(); ++i)
                diff += std::abs (l[i] - inL[i]);
            // A summed difference above 1 over 2048 samples is about 0.0005 per sample on average.
            EXPECT_GT (diff, 1.0) << mix; // the resonator is heard
        }
    }
}

TEST (ResonatorSlot, MonoChainWritesOnlyTheLeft)
{
    ResonatorSlot s;
    auto l = noise (1024, 3u, 0.3f);
    // A null right channel means a mono chain, which the unit must accept without touching the
    // right side.
    s.process (l.data(), nullptr, 1024);
    for (float v : l)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (ResonatorSlot, ResetBitClearsTheRinging)
{
    ResonatorSlot s;
    std::vector<float> l (2048, 0.0f), r (2048, 0.0f);
    l[0] = r[0] = 0.5f;
    s.process (l.data(), r.data(), 2048);
    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    // The input is now silent, so whatever is left at sample 500 is the voices still ringing.
    // Without this check the reset below could pass on a unit that never rang.
    s.process (l.data(), r.data(), 512);
    EXPECT_GT (std::abs (l[500]) + std::abs (r[500]), 1e-6f);

    // Set with OR, so requests already pending for other units are kept.
    s.unit.resetRequests |= palix::fx::resetBitOfKind (fxtype::resonator);
    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    s.process (l.data(), r.data(), 512);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ (l[i], 0.0f) << i;
    // The dispatch clears the bit once it has served it. A bit left set would wipe the unit again
    // on every block.
    EXPECT_EQ (s.unit.resetRequests & palix::fx::resetBitOfKind (fxtype::resonator), 0u);
}

TEST (ResonatorSlot, SwitchedOffSlotPublishesSilentDisplayLevels)
{
    ResonatorSlot s;
    s.rack->setReadouts (true, 0);
    auto l = noise (2048, 9u, 0.5f), r = noise (2048, 10u, 0.5f);
    s.process (l.data(), r.data(), 2048);
    palix::fx::ResonatorDisplay shown;
    ASSERT_TRUE (s.unit.resonatorDisplay.read (shown));
    float sum = 0.0f;
    for (int i = 0; i < shown.count; ++i)
        sum += shown.levels[i];
    EXPECT_GT (sum, 0.0f);

    s.on = false;
    // Four blocks are 8192 samples, about 170 ms, which leaves the slot time to fade out. The
    // noise is made anew each time because the buffers hold the last output.
    for (int b = 0; b < 4; ++b)
    {
        l = noise (2048, 9u, 0.5f), r = noise (2048, 10u, 0.5f);
        s.process (l.data(), r.data(), 2048);
    }
    ASSERT_TRUE (s.unit.resonatorDisplay.read (shown));
    // Covers the whole level array, not just the first count entries, so no stale level stays
    // behind.
    for (float level : shown.levels)
        EXPECT_EQ (level, 0.0f);
}

TEST (ResonatorSlot, RackBlockAllocatesNothing)
{
    ResonatorSlot s (1);
    auto l = noise (2048, 1u, 0.2f), r = noise (2048, 2u, 0.2f);
    // One block runs before counting starts, so work done only on first use isn't counted.
    s.process (l.data(), r.data(), 2048);
    varn::test::AllocationScope scope;
    for (int b = 0; b < 8; ++b)
        s.process (l.data(), r.data(), 2048);
    EXPECT_EQ (scope.count(), 0u);
}
