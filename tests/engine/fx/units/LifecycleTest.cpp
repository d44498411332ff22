// Heap units across threads: made on the message thread, parked by the audio
// thread once nothing needs them, freed at the next set-up pass.

#include "engine/fx/UnitLifecycle.h"
#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Delay.h"

#include "SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
constexpr double sr = 44100.0;
}

TEST (UnitTables, TypesKindsAndResetBits)
{
    struct TypeCase { int type; uint32_t units; };
    for (auto c : { TypeCase { 1, 1 }, TypeCase { 2, 6 }, TypeCase { 3, 16 }, TypeCase { 4, 0 }, TypeCase { 5, 32 },
                    TypeCase { 9, 4 }, TypeCase { 10, 64 }, TypeCase { 20, 8 }, TypeCase { 23, 128 }, TypeCase { 25, 256 },
                    TypeCase { 0, 0 }, TypeCase { 26, 0 }, TypeCase { -1, 0 } })
        EXPECT_EQ (unitsForType (c.type), c.units) << c.type;

    struct KindCase { int kind; uint32_t units; };
    for (auto c : { KindCase { 1, 1 }, KindCase { 2, 0 }, KindCase { 3, 16 }, KindCase { 5, 32 }, KindCase { 32, 2 },
                    KindCase { 35, 2 }, KindCase { 36, 4 }, KindCase { 37, 4 }, KindCase { 38, 0 }, KindCase { 25, 256 } })
        EXPECT_EQ (unitsForKind (c.kind), c.units) << c.kind;

    struct BitCase { int kind; int bit; };
    const BitCase bits[] = { { 1, 0 }, { 32, 1 }, { 33, 1 }, { 3, 2 }, { 6, 3 }, { 4, 4 }, { 5, 5 }, { 16, 6 },
                             { 15, 9 }, { 7, 10 }, { 18, 12 }, { 17, 13 }, { 8, 14 }, { 21, 15 }, { 11, 16 },
                             { 10, 17 }, { 22, 18 }, { 13, 19 }, { 20, 20 }, { 36, 21 }, { 37, 22 }, { 38, 23 },
                             { 40, 24 }, { 24, 25 }, { 23, 26 }, { 25, 27 } };
    uint32_t seen = 0;
    for (auto c : bits)
    {
        EXPECT_EQ (resetBitOfKind (c.kind), 1u << c.bit) << c.kind;
        seen |= 1u << c.bit;
    }
    EXPECT_EQ (seen | (1u << 7) | (1u << 8) | (1u << 11), allResetBits);
    for (int k : { 0, 2, 9, 12, 14, 19, 26, 31, 39, 41, 90 })
        EXPECT_EQ (resetBitOfKind (k), 0u) << k;
}

TEST (UnitLifecycle, NothingIsMadeBeforeThePreparedRackOrWhileBlocked)
{
    SlotUnits units;
    UnitSetUpContext ctx;
    ctx.wanted = unitDelay | unitReverb;
    ctx.rackPrepared = false;
    units.ensureUnits (ctx);
    EXPECT_EQ (units.delay(), nullptr);

    ctx.rackPrepared = true;
    ctx.blocked = unitDelay; // still asked to retire from the pass before
    units.ensureUnits (ctx);
    EXPECT_EQ (units.delay(), nullptr);
    EXPECT_NE (units.reverb(), nullptr);
    EXPECT_TRUE (units.hasUnitsFor (kindReverbHall));
    EXPECT_FALSE (units.hasUnitsFor (fxtype::delay));
    EXPECT_TRUE (units.hasUnitsFor (fxtype::phaser)); // inline: needs nothing
}

TEST (UnitLifecycle, DelayToNoneIsParkedAfterTheFadeAndFreedNextPass)
{
    TestSlot s { sr };
    s.handOver (fxtype::delay, values ({ { 0, 0.2f }, { 1, 0.5f } }));
    s.setUpUnits();
    s.handOver (fxtype::delay, values ({ { 0, 0.2f }, { 1, 0.5f } }));
    s.settle();
    auto* unit = s.unit.units.delay();
    ASSERT_NE (unit, nullptr);
    const auto firstRequest = s.unit.units.retireRequest.load();
    EXPECT_EQ (firstRequest, 0u);

    // type NONE while the slot still fades DELAY out: the unit is in use, so the
    // pass keeps it
    s.handOver (fxtype::none, {});
    ASSERT_TRUE (s.unit.fadingOut);
    s.setUpUnits();
    EXPECT_EQ (s.unit.units.retireRequest.load(), 0u);

    // the fade ends and the slot stops; the next hand-over records nothing in use
    std::vector<float> l (512, 0.1f), r (512, 0.1f);
    s.process (l.data(), r.data(), 512);
    EXPECT_EQ (s.unit.runningKind, kindNone);
    s.handOver (fxtype::none, {});
    s.setUpUnits();
    EXPECT_EQ (s.unit.units.retireRequest.load(), unitDelay);
    EXPECT_EQ (s.unit.units.delay(), unit) << "only the audio side lets go";

    // the audio side parks it and clears the request
    s.retireAtBlockStart();
    EXPECT_EQ (s.unit.units.delay(), nullptr);
    EXPECT_EQ (s.unit.units.retireRequest.load(), 0u);

    // the pass after frees it and makes nothing new
    varn::test::AllocationScope setUp;
    s.setUpUnits();
    EXPECT_GT (setUp.frees(), 0u);
    EXPECT_EQ (s.unit.units.delay(), nullptr);
}

TEST (UnitLifecycle, RetirementWaitsWhileTheKindIsWanted)
{
    SlotUnits units;
    UnitSetUpContext ctx;
    ctx.wanted = unitDelay | unitChorus;
    ctx.rackPrepared = true;
    units.ensureUnits (ctx);
    units.retireRequest.store (unitDelay | unitChorus);
    // the slot's wanted kind is still DELAY: only the CHORUS goes
    EXPECT_EQ (units.retireUnwanted (unitsToKeep (fxtype::none, kindNone, fxtype::delay)), unitChorus);
    EXPECT_NE (units.delay(), nullptr);
    EXPECT_EQ (units.chorus(), nullptr);
    EXPECT_EQ (units.retireRequest.load(), unitDelay);
}

TEST (UnitLifecycle, RoomsToIrKeepsTheRoomsUnit)
{
    TestSlot s { sr };
    s.handOver (fxtype::reverb, values ({ { 5, 0.0f } }));
    s.setUpUnits();
    ASSERT_NE (s.unit.units.reverb(), nullptr);
    s.handOver (fxtype::reverb, values ({ { 5, 0.9f } }));
    s.setUpUnits();
    EXPECT_EQ (s.unit.units.retireRequest.load(), 0u);
    s.retireAtBlockStart();
    EXPECT_NE (s.unit.units.reverb(), nullptr);
}

TEST (UnitLifecycle, TypeSwitchedBackBeforeRetirementKeepsItsUnit)
{
    TestSlot s { sr };
    s.handOver (fxtype::chorus, {});
    s.setUpUnits();
    auto* chorus = s.unit.units.chorus();
    ASSERT_NE (chorus, nullptr);

    // the slot never ran the CHORUS (kind 0), so only the FLANGER is in use
    s.handOver (fxtype::flanger, {});
    s.setUpUnits();
    EXPECT_NE (s.unit.units.retireRequest.load() & unitChorus, 0u);

    // back to CHORUS before the audio side acted: still present and wanted
    s.handOver (fxtype::chorus, {});
    s.retireAtBlockStart(); // keep = CHORUS: nothing retired
    EXPECT_EQ (s.unit.units.chorus(), chorus);
    s.setUpUnits();
    EXPECT_EQ (s.unit.units.chorus(), chorus);
    EXPECT_EQ (s.unit.units.retireRequest.load() & unitChorus, 0u) << "the request is dropped";
}

TEST (UnitLifecycle, PrepareKeepsUnitsAndResizesThem)
{
    SlotUnits units;
    UnitSetUpContext ctx;
    ctx.wanted = unitDelay;
    ctx.rackPrepared = true;
    ctx.sampleRate = 44100.0;
    units.ensureUnits (ctx);
    auto* d = units.delay();
    ASSERT_NE (d, nullptr);
    d->update (1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    units.prepare (96000.0);
    EXPECT_EQ (units.delay(), d) << "never re-made for a new rate";
    d->update (1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR (d->getDelayTarget(), 2.0f * 96000.0f, 1.0f);
}

TEST (UnitLifecycle, AudioSideNeverAllocatesOrFrees)
{
    // every unit type, kind changes, retirements and on/off, all counted on the audio side
    TestSlot s { sr };
    const int types[] = { fxtype::delay, fxtype::reverb, fxtype::chorus, fxtype::phaser, fxtype::flanger, fxtype::filter,
                          fxtype::none, fxtype::reverb, fxtype::delay };
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> l (512), r (512);
    std::size_t allocations = 0, frees = 0;

    for (int t : types)
    {
        auto v = values ({ { 0, 0.4f }, { 1, 0.6f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.3f }, { 9, 0.4f } });
        for (int b = 0; b < 30; ++b)
        {
            if (b % 10 == 0)
                s.setUpUnits(); // message thread, not counted
            for (auto& x : l)
                x = d (gen);
            for (auto& x : r)
                x = d (gen);
            s.on = (b % 7) != 3;
            {
                varn::test::AllocationScope scope;
                s.handOver (t, v);
                s.process (l.data(), r.data(), 512);
                allocations += scope.count();
                frees += scope.frees();
            }
        }
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
}

TEST (UnitLifecycle, ThreadsChangingTypesWhileAudioRuns)
{
    // a message thread flips the slot's type and runs set-up passes while the audio
    // thread retires and runs units; every block must stay finite and nothing may
    // be freed that the audio side still uses (ASan/TSan builds catch the latter)
    TestSlot s { sr };
    std::atomic<int> wantedType { fxtype::delay };
    std::atomic<bool> stop { false };

    std::thread message ([&]
    {
        const int cycle[] = { fxtype::delay, fxtype::chorus, fxtype::reverb, fxtype::flanger, fxtype::none, fxtype::phaser };
        for (int i = 0; i < 400; ++i)
        {
            wantedType.store (cycle[i % 6]);
            std::array<uint32_t, palix::FxRack::numSlots> wanted {};
            wanted[0] = unitsForType (wantedType.load());
            s.rack->prepareSlotUnits (wanted);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        stop.store (true);
    });

    std::vector<float> l (256), r (256);
    bool finite = true;
    long blocks = 0;
    while (! stop.load() || blocks <= 10) // a loaded machine may starve this thread for a while
    {
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) ((blocks * 256 + (long) i) % 100) * 0.01f - 0.5f;
        const int type = wantedType.load();
        s.handOver (type, values ({ { 0, 0.3f }, { 1, 0.5f }, { 5, 0.2f } }));
        s.process (l.data(), r.data(), 256);
        for (float x : l)
            finite = finite && std::isfinite (x);
        ++blocks;
    }
    message.join();
    EXPECT_TRUE (finite);
    EXPECT_GT (blocks, 10);
}
