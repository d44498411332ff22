// Units whose memory cannot be had: every allocation a prepare makes is failed in turn. The
// unit never throws, keeps a set of lines whose lengths agree with each other and with what it
// reads them with, falls silent and reports it; the slot lets go of such a unit and passes its
// input, and a later prepare with memory brings it back.

#include "engine/fx/UnitLifecycle.h"
#include "engine/fx/units/IrEngine.h"
#include "engine/fx/units/Reverb.h"
#include "engine/fx/units/Stutter.h"

#include "SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using varn::test::AllocationFailure;
using varn::test::AllocationScope;

namespace
{
// The two rates must differ enough that lengths derived from them differ too. Otherwise a unit
// that had taken half of a new set of lines would show the same shape as one that had kept the old
// set.
constexpr double before = 44100.0, after = 96000.0;

// A block of a decaying tone, loud enough to leave every line and state of a unit busy.
std::vector<float> tone (int n, float phase)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.8f * std::sin (0.05f * (float) i + phase);
    return x;
}

// What a unit must keep consistent: every buffer's size next to the length it is read with.
using Shape = std::vector<long long>;

// Shapes are compared element by element with ==, so each overload has to list its values in a
// fixed order.
Shape shapeOf (const Stutter& u)
{
    return { u.getCapacity(), (long long) u.getCaptureSize (0), (long long) u.getCaptureSize (1) };
}

// Buffer sizes and the lengths used to read them go in side by side, so a buffer resized without
// its length, or the reverse, changes the shape.
Shape shapeOf (const Reverb& u)
{
    Shape s;
    for (int i = 0; i < 2 * Reverb::numCombs; ++i)
        s.insert (s.end(), { (long long) u.getComb (i).buffer.size(), u.getComb (i).length });
    for (int i = 0; i < 2 * Reverb::numAllpasses; ++i)
        s.insert (s.end(), { (long long) u.getAllpass (i).buffer.size(), u.getAllpass (i).length });
    s.insert (s.end(), { (long long) u.getPreDelaySize (0), (long long) u.getPreDelaySize (1), u.getPreDelay(),
                         u.getShimmerSize(), (long long) u.getShimmerBufferSize() });
    return s;
}

Shape shapeOf (const IrEngine& u)
{
    Shape s { u.getPreDelayLength(), u.getPreDelayLengthRight(), u.getPreDelay(), u.getEarlyLineSize() };
    for (int i = 0; i < IrEngine::numCombs; ++i)
        s.push_back (u.getCombLength (i));
    return s;
}

bool lengthsAgree (const Stutter& u) { return u.getCaptureSize (0) == u.getCaptureSize (1) && u.getCaptureSize (0) == (size_t) u.getCapacity(); }

// A length of 0 fails as surely as one longer than its buffer. The pre-delay has to stay strictly
// below the line size, and both pre-delay lines must be the same size.
bool lengthsAgree (const Reverb& u)
{
    for (int i = 0; i < 2 * Reverb::numCombs; ++i)
        if (u.getComb (i).length < 1 || (size_t) u.getComb (i).length > u.getComb (i).buffer.size())
            return false;
    for (int i = 0; i < 2 * Reverb::numAllpasses; ++i)
        if (u.getAllpass (i).length < 1 || (size_t) u.getAllpass (i).length > u.getAllpass (i).buffer.size())
            return false;
    return u.getPreDelaySize (0) == u.getPreDelaySize (1) && (size_t) u.getPreDelay() < u.getPreDelaySize (0)
           && (size_t) u.getShimmerSize() == u.getShimmerBufferSize();
}

bool lengthsAgree (const IrEngine& u)
{
    return u.getPreDelayLength() == u.getPreDelayLengthRight() && u.getPreDelay() < u.getPreDelayLength();
}

// Each unit set up busy: long pre-delays and tails, a stutter repeating.
void setUp (Stutter& u)
{
    const auto v = fxtest::values ({ { 0, 0.6f }, { 1, 1.0f }, { 2, 1.0f }, { 7, 0.2f } });
    u.update (v.data(), false);
}
void setUp (Reverb& u)
{
    u.update (1.0f, 1.0f, 0.2f, 1.0f, 1.0f, 0);
    u.setShimmer (1.0f, 0.5f);
}
void setUp (IrEngine& u)
{
    u.update (0.5f, 1.0f, 1.0f, 1.0f, 1.0f);
    u.updateShared (0.5f, 1.0f, 0.5f);
}

// Works in place: l and r come back holding the output. The loop runs over l.size(), so r must be
// at least as long.
template <typename Unit>
void play (Unit& u, std::vector<float>& l, std::vector<float>& r)
{
    for (size_t i = 0; i < l.size(); ++i)
        u.processSample (l[i], r[i]);
}

// Feeds n samples of silence, so any level it returns comes from what the unit still holds. It
// also moves the unit's state on by n samples.
template <typename Unit>
float peakOf (Unit& u, int n)
{
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    play (u, l, r);
    float p = 0.0f;
    for (size_t i = 0; i < l.size(); ++i)
        p = std::max ({ p, std::abs (l[i]), std::abs (r[i]) });
    return p;
}

// Fails each allocation of a re-prepare from `before` to `after` in turn.
template <typename Unit>
void failEachAllocation (const char* name)
{
    SCOPED_TRACE (name);
    Unit fresh;
    fresh.prepare (after);
    setUp (fresh);
    const auto shapeAfter = shapeOf (fresh);

    // A dry run counts the allocations, which gives the range of n for the loop below.
    std::size_t made = 0;
    {
        Unit probe;
        probe.prepare (before);
        setUp (probe);
        // Opened after the first prepare and the set-up, so only the allocations of the second
        // prepare are counted.
        AllocationScope scope;
        probe.prepare (after);
        made = scope.count();
    }
    ASSERT_GE (made, 2u) << "the unit makes at least a pair of lines";

    // n is 1-based: n = 1 fails the first allocation of the prepare and n = made the last. Each
    // pass builds a new unit, so no failure carries over into the next.
    for (std::size_t n = 1; n <= made; ++n)
    {
        SCOPED_TRACE (n);
        Unit u;
        u.prepare (before);
        setUp (u);
        // The different phases keep left and right from being equal. 8192 samples are about 186 ms
        // at 44100 Hz.
        auto l = tone (8192, 0.0f), r = tone (8192, 1.0f);
        play (u, l, r);
        // Taken after playing and right before the failure, so the comparison below sees only what
        // the failed prepare changed.
        const auto shapeBefore = shapeOf (u);

        {
            AllocationFailure failure (n);
            EXPECT_NO_THROW (u.prepare (after));
            // Without this check, a prepare that made fewer than n allocations would succeed and
            // the expectations below would test the wrong case.
            ASSERT_TRUE (failure.fired());
        }
        EXPECT_FALSE (u.isReady());
        EXPECT_EQ (shapeOf (u), shapeBefore) << "nothing of the new rate was taken";
        EXPECT_TRUE (lengthsAgree (u));
        EXPECT_EQ (peakOf (u, 4096), 0.0f) << "no tail of what played before";

        // The failure scope has closed, so this prepare gets its memory. It runs on the same unit,
        // which shows that a failed prepare leaves it usable.
        u.prepare (after);
        EXPECT_TRUE (u.isReady());
        // The shape includes values that depend on the settings, such as the pre-delay, so the
        // same set-up must follow the prepare as it did for the fresh unit.
        setUp (u);
        EXPECT_EQ (shapeOf (u), shapeAfter);
    }
}
} // namespace

TEST (UnitMemory, EveryFailedAllocationOfAPrepareLeavesTheUnitWhole)
{
    failEachAllocation<Stutter> ("STUTTER");
    failEachAllocation<Reverb> ("REVERB");
    failEachAllocation<IrEngine> ("IR engine");
}

TEST (UnitMemory, AStutterWithoutItsBuffersPassesItsInput)
{
    Stutter u;
    {
        AllocationFailure failure (2); // the right capture buffer
        u.prepare (before);
        ASSERT_TRUE (failure.fired());
    }
    ASSERT_FALSE (u.isReady());
    // Settings still arrive while the unit has no buffers, so update has to cope with that state
    // before any sample is processed.
    setUp (u);
    auto l = tone (4096, 0.0f), r = tone (4096, 1.0f);
    const auto inL = l, inR = r;
    play (u, l, r);
    EXPECT_EQ (l, inL);
    EXPECT_EQ (r, inR);
    EXPECT_FALSE (u.isPlaying());
}

TEST (UnitMemory, TheFileChainKeepsItsPairWhenTheNewOneCannotBeHad)
{
    IrFileChain chain;
    EXPECT_EQ (chain.preLeft.size(), (size_t) chain.preLength) << "a chain never prepared is whole too";
    ASSERT_TRUE (chain.prepare (before));
    // One failure for each line of the pair. The first failed pass leaves the chain at the old
    // rate, so the second starts from the same state.
    for (std::size_t n : { 1u, 2u })
    {
        AllocationFailure failure (n);
        EXPECT_FALSE (chain.prepare (after));
        ASSERT_TRUE (failure.fired());
        // Half a second at the old rate plus 8: 44100 / 2 = 22050. At the new rate it is 96000 / 2
        // = 48000, plus the same 8.
        EXPECT_EQ (chain.preLength, 8 + 22050);
        EXPECT_EQ (chain.preLeft.size(), (size_t) chain.preLength);
        EXPECT_EQ (chain.preRight.size(), (size_t) chain.preLength);
        EXPECT_DOUBLE_EQ (chain.sampleRate, before);
    }
    EXPECT_TRUE (chain.prepare (after));
    EXPECT_EQ (chain.preRight.size(), (size_t) (8 + 48000));
}

TEST (UnitMemory, TheSlotLetsGoOfAUnitThatCannotBePrepared)
{
    for (uint32_t bit : { unitStutter, unitReverb, unitIrEngine })
    {
        SCOPED_TRACE (bit);
        // made: a unit that cannot have its memory is never published
        std::size_t n = 1;
        // The number of allocations is not known here, so n grows until one pass ends without the
        // failure firing. That pass had all its memory and must yield a unit.
        for (;; ++n)
        {
            SlotUnits units;
            UnitSetUpContext ctx;
            ctx.wanted = bit;
            ctx.rackPrepared = true;
            ctx.sampleRate = before;
            bool fired = false;
            {
                // The scope covers the one call alone, so allocations made by the checks after it
                // cannot be failed.
                AllocationFailure failure (n);
                EXPECT_NO_THROW (units.ensureUnits (ctx));
                fired = failure.fired();
            }
            auto* unit = units.get (bit);
            if (! fired)
            {
                ASSERT_NE (unit, nullptr);
                break;
            }
            EXPECT_EQ (unit, nullptr) << n;
        }
        // The loop ends at the first n that did not fire, so n > 2 means at least two allocations
        // were failed in turn.
        EXPECT_GT (n, 2u);

        // prepared again: let go of and reported, then made again by the next pass
        for (std::size_t m = 1;; ++m)
        {
            SlotUnits units;
            UnitSetUpContext ctx;
            ctx.wanted = bit;
            ctx.rackPrepared = true;
            ctx.sampleRate = before;
            // Made with memory at the old rate first, so that the failure below hits a unit
            // already published.
            units.ensureUnits (ctx);
            ASSERT_NE (units.get (bit), nullptr);
            uint32_t dropped = 0;
            bool fired = false;
            {
                AllocationFailure failure (m);
                EXPECT_NO_THROW (dropped = units.prepare (after));
                fired = failure.fired();
            }
            if (! fired)
            {
                EXPECT_EQ (dropped, 0u);
                EXPECT_NE (units.get (bit), nullptr);
                EXPECT_GT (m, 2u);
                break;
            }
            // prepare returns a mask of the units it let go of. Only one was wanted, so the mask
            // equals its bit.
            EXPECT_EQ (dropped, bit) << m;
            EXPECT_EQ (units.get (bit), nullptr) << m;
            // The next pass has to build at the rate the slot was prepared for, not the one the
            // dropped unit had.
            ctx.sampleRate = after;
            units.ensureUnits (ctx);
            ASSERT_NE (units.get (bit), nullptr);
            EXPECT_TRUE (units.get (bit)->isReady());
        }
    }
}

TEST (UnitMemory, ARackPrepareThatDropsAUnitCountsItAndThenPassesTheInput)
{
    fxtest::TestSlot s { before, 512 };
    s.handOver (fxtype::stutter, fxtest::values ({ { 0, 0.6f }, { 1, 1.0f }, { 2, 1.0f } }));
    s.setUpUnits();
    ASSERT_NE (s.unit.units.stutter(), nullptr);

    bool dropped = false;
    // Moves the failure one allocation further each time, past those the rack makes for itself,
    // until one costs the slot its stutter.
    for (std::size_t n = 1; ! dropped; ++n)
    {
        // Bounds the search, so the test fails rather than looping forever if the stutter is never
        // dropped.
        ASSERT_LT (n, 100000u) << "no allocation of the stutter's was reached";
        bool fired = false;
        try
        {
            AllocationFailure failure (n);
            s.rack->prepare (after, 512);
            fired = failure.fired();
        }
        catch (const std::bad_alloc&)
        {
            continue; // the rack's own buffers: the rack stays as it was
        }
        ASSERT_TRUE (fired) << "the prepare ran through without reaching the stutter";
        dropped = s.unit.units.stutter() == nullptr;
        // A failure can fire without throwing and still leave the stutter in place; the count must
        // then be 0.
        EXPECT_EQ (s.rack->getUnitsDroppedAtPrepare(), dropped ? 1 : 0) << n;
    }

    auto l = tone (512, 0.0f), r = tone (512, 1.0f);
    const auto inL = l;
    s.process (l.data(), r.data(), 512);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR (l[i], inL[i], 1e-6f) << i;
    s.setUpUnits();
    EXPECT_NE (s.unit.units.stutter(), nullptr) << "the next set-up pass makes it again";
    // The count describes the latest prepare only: one that drops nothing brings it back to 0.
    s.rack->prepare (after, 512);
    EXPECT_EQ (s.rack->getUnitsDroppedAtPrepare(), 0);
}
