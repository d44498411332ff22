// The FX rack: the routing graph, chunked blocks, stacks with fades and idle, the
// parameter hand-over and layout changes.
#include "engine/fx/FilterUnit.h"
#include "engine/fx/FxRack.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <random>

using namespace palix;

namespace
{
struct Layout
{
    std::array<uint8_t, 30> order {};
    std::array<int, 30> types {};
    uint32_t cleared = 0;
    int bound0 = 0, bound1 = 0;
    int sequence = 0;

    Layout()
    {
        for (int i = 0; i < 30; ++i)
            order[(size_t) i] = (uint8_t) i;
    }
};

struct SlotValues
{
    bool on = true;
    float mix = 1.0f;
    std::array<float, 10> p {};
};

class RackFixture : public ::testing::Test
{
protected:
    static constexpr double sr = 44100.0;

    void SetUp() override { prepare (512); }

    void prepare (int maxBlock)
    {
        rack = std::make_unique<FxRack>();
        rack->prepare (sr, maxBlock);
    }

    // The processor's per-block hand-over: layout, values, grid and stack switches.
    bool handOver()
    {
        const bool committed = rack->applyLayout (layout.sequence, layout.order.data(), layout.types.data(),
                                                  layout.cleared, layout.bound0, layout.bound1);
        if (committed)
            for (int i = 0; i < 30; ++i)
            {
                const auto& v = values[(size_t) i];
                const int type = layout.types[(size_t) i];
                rack->setSlotParams (i, type, v.on && type != 0, v.mix, v.p.data(), false,
                                     ((layout.cleared >> i) & 1u) != 0);
            }
        rack->setRoutingGrid (grid);
        rack->setStackSwitches (stackOn);
        return committed;
    }

    // Fills the four buses with independent noise (or silence).
    void fillBuses (int n, bool silent = false)
    {
        buses.setSize (8, n, false, true, true);
        std::uniform_real_distribution<float> d (-0.5f, 0.5f);
        for (int ch = 0; ch < 8; ++ch)
            for (int i = 0; i < n; ++i)
                buses.setSample (ch, i, silent ? 0.0f : d (gen));
    }

    void render (int n, bool silent = false)
    {
        fillBuses (n, silent);
        out.setSize (2, n, false, true, true);
        out.clear();
        handOver();
        rack->process (buses, out, n);
    }

    // The message thread's unit set-up pass, with a FILTER unit wanted in the slot.
    void giveFilterUnit (int slot)
    {
        wantedUnits[(size_t) slot] |= fx::unitFilter;
        rack->prepareSlotUnits (wantedUnits);
        ASSERT_NE (rack->getSlot (slot).units.filter(), nullptr);
    }

    float maxAbs (int ch) const
    {
        const auto r = out.findMinMax (ch, 0, out.getNumSamples());
        return std::max (std::abs (r.getStart()), std::abs (r.getEnd()));
    }

    std::unique_ptr<FxRack> rack;
    std::array<uint32_t, FxRack::numSlots> wantedUnits {};
    Layout layout;
    std::array<SlotValues, 30> values {};
    RoutingGrid grid = RoutingGrid::defaults();
    std::array<bool, 3> stackOn { true, true, true };
    juce::AudioBuffer<float> buses, out;
    std::mt19937 gen { 1234 };
};

SectionFilterSettings lowpass (float cutoff, int slope = 1, float res = 0.3f)
{
    SectionFilterSettings s;
    s.on = true;
    s.type = 0;
    s.slope = slope;
    s.cutoff = cutoff;
    s.resonance = res;
    return s;
}
} // namespace

TEST (RoutingGraph, ParameterIdsAndDefaultGrid)
{
    EXPECT_EQ (routing::cellParamId (0, 0), "fx.g00");
    EXPECT_EQ (routing::cellParamId (8, 5), "fx.g85");
    EXPECT_EQ (routing::cellParamId (4, 1), "fx.g41");
    EXPECT_STREQ (routing::nodeName (4), "FILTER01");
    EXPECT_STREQ (routing::nodeName (9), "OUT");

    const auto g = RoutingGrid::defaults();
    int on = 0;
    for (int s = 0; s < 9; ++s)
        for (int d = 0; d < 6; ++d)
            on += g.get (s, d) ? 1 : 0;
    EXPECT_EQ (on, 9);
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE (g.get (s, 0));
    // FILTER01 -> FILTER02 -> FX01 -> FX02 -> FX03 -> OUT
    EXPECT_TRUE (g.get (4, 1) && g.get (5, 2) && g.get (6, 3) && g.get (7, 4) && g.get (8, 5));
    EXPECT_FALSE (g.get (0, 2));

    const auto reach = computeNodeReach (g);
    for (int v = 4; v < 9; ++v)
    {
        EXPECT_TRUE (reach.reachesOutput[(size_t) v]) << v;
        EXPECT_TRUE (reach.live[(size_t) v]) << v;
    }
    const auto order = computeEvaluationOrder (g);
    ASSERT_EQ (order.count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (order.nodes[(size_t) i], 4 + i);
}

// The default grid: the four buses summed through FILTER01 and FILTER02 in series, then
// the three (empty) stacks to the output.
TEST_F (RackFixture, DefaultGridRunsBothFiltersInSeries)
{
    const auto f1 = lowpass (0.55f, 1, 0.4f);
    auto f2 = lowpass (0.3f, 0, 0.7f);
    f2.type = 1; // highpass
    ASSERT_TRUE (rack->updateSectionFilter (0, f1));
    ASSERT_TRUE (rack->updateSectionFilter (1, f2));

    MultiFilter ref1, ref2;
    ref1.prepare (sr);
    ref2.prepare (sr);
    ref1.update (true, 0, 1, 0.55f, 0.4f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    ref2.update (true, 1, 0, 0.3f, 0.7f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);

    for (int block = 0; block < 3; ++block)
    {
        render (700);
        for (int i = 0; i < 700; ++i)
        {
            float l = 0.0f, r = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                l += buses.getSample (2 * k, i);
                r += buses.getSample (2 * k + 1, i);
            }
            ref1.processSample (l, r);
            ref2.processSample (l, r);
            ASSERT_FLOAT_EQ (out.getSample (0, i), l) << i;
            ASSERT_FLOAT_EQ (out.getSample (1, i), r) << i;
        }
    }
}

// The scope listens to one section filter's output, appended as (left + right) / 2.
TEST_F (RackFixture, FilterScopeRecordsTheListenedFilter)
{
    auto scope = std::make_unique<SectionFilterScope>();
    constexpr uint32_t start = 0xffffffffu - 99u; // the counter and the ring both wrap within the block
    scope->writeCount = start;
    scope->filterIndex = 1;
    rack->setFilterScope (scope.get());
    rack->updateSectionFilter (1, lowpass (0.5f));

    render (300); // not enabled yet
    EXPECT_EQ (scope->writeCount.load(), start);

    scope->enabled = true;
    render (300);
    EXPECT_EQ (scope->writeCount.load(), 200u);
    // Default grid with empty stacks: the output is FILTER02's output.
    for (int i = 0; i < 300; ++i)
    {
        const auto at = (uint32_t) (start + (uint32_t) i) % SectionFilterScope::ringSize;
        ASSERT_FLOAT_EQ (scope->ring[at].load(), (out.getSample (0, i) + out.getSample (1, i)) * 0.5f) << i;
    }
    rack->setFilterScope (nullptr);
}

// Cells to "OUT" and cycles: a node on or behind a cycle outputs silence while the rest
// of the graph runs; with no cell to "OUT" at all the output is exactly A + B + C + D.
TEST_F (RackFixture, OutputCellsAndCycles)
{
    rack->updateSectionFilter (0, lowpass (0.4f));
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> extra, removed;
        enum Expect { busSum, silence, busA } expect;
    };
    const std::vector<Case> cases = {
        { "all OUT cells off", {}, { { 8, 5 } }, Case::busSum },
        { "FX01 feeds itself", { { 6, 2 } }, {}, Case::silence },
        { "FX02 <-> FX03", { { 8, 3 } }, {}, Case::silence },
        // A goes straight out as well; FX01 feeding itself silences only the chain.
        { "cycle beside a direct path", { { 6, 2 }, { 0, 5 } }, {}, Case::busA },
    };

    for (const auto& c : cases)
    {
        grid = RoutingGrid::defaults();
        for (auto [s, d] : c.extra)
            grid.set (s, d, true);
        for (auto [s, d] : c.removed)
            grid.set (s, d, false);
        render (600);
        for (int i = 0; i < 600; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                float expected = 0.0f;
                if (c.expect == Case::busSum)
                    expected = buses.getSample (ch, i) + buses.getSample (2 + ch, i) + buses.getSample (4 + ch, i)
                               + buses.getSample (6 + ch, i);
                else if (c.expect == Case::busA)
                    expected = buses.getSample (ch, i);
                ASSERT_EQ (out.getSample (ch, i), expected) << c.name << " at " << i;
            }
    }
}

// Nodes that change nothing (filters off, stacks without units, a stack switched off and
// faded out) give their readers exactly 0 + the sum of their sources, taken in source
// order, whether one reader or several read them: bit for bit, signed zeros included, with
// a silent bus among the sources and blocks longer than a chunk.
TEST_F (RackFixture, NodesThatChangeNothingPassOnTheirSumsExactly)
{
    prepare (256);
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> cells; // source node, destination node
        std::array<bool, 3> stacks;
    };
    using namespace routing;
    const std::vector<Case> cases = {
        { "factory chain", {}, { true, true, true } },
        { "A twice, FX01 read twice",
          { { nodeA, nodeFilter2 }, { nodeA, nodeOut }, { nodeFilter2, nodeOut }, { nodeB, nodeStack2 },
            { nodeStack2, nodeOut }, { nodeC, nodeFilter1 }, { nodeD, nodeFilter1 }, { nodeFilter1, nodeStack1 },
            { nodeStack1, nodeStack3 }, { nodeStack1, nodeOut }, { nodeStack3, nodeOut } },
          { true, true, true } },
        { "FX02 off in the chain", {}, { true, false, true } },
        { "one bus through every node",
          { { nodeB, nodeFilter1 }, { nodeFilter1, nodeFilter2 }, { nodeFilter2, nodeStack1 },
            { nodeStack1, nodeStack2 }, { nodeStack2, nodeStack3 }, { nodeStack3, nodeOut } },
          { false, true, false } },
    };

    constexpr int n = 600;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        grid = RoutingGrid::defaults();
        if (! c.cells.empty())
        {
            grid = {};
            for (auto [s, d] : c.cells)
                grid.set (s, d - 4, true);
        }
        stackOn = c.stacks;
        prepare (256);
        render (n);
        render (n); // stacks switched off have faded out

        fillBuses (n);
        buses.clear (4, 0, n); // bus C silent (C's left and right)
        buses.clear (5, 0, n);
        for (int i = 0; i < n; i += 7)
            buses.setSample (i % 8 == 4 || i % 8 == 5 ? 0 : i % 8, i, -0.0f);
        out.setSize (2, n, false, true, true);
        handOver();
        rack->process (buses, out, n);

        // Nodes in index order: every case's cells go from a lower node to a higher one.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                std::array<float, numNodes> node {};
                for (int v = 0; v < 4; ++v)
                    node[(size_t) v] = buses.getSample (2 * v + ch, i);
                for (int v = nodeFilter1; v <= nodeOut; ++v)
                {
                    float sum = 0.0f;
                    for (int s = 0; s < v && s < numSources; ++s)
                        if (grid.get (s, v - 4))
                            sum += node[(size_t) s];
                    node[(size_t) v] = sum;
                }
                const float got = out.getSample (ch, i), want = node[nodeOut];
                ASSERT_EQ (std::signbit (got), std::signbit (want)) << ch << " " << i;
                ASSERT_EQ (got, want) << ch << " " << i;
            }
    }
}

// A bus is silent only when every sample of both its channels is +0: one sample of
// sound (or a -0) anywhere in the block, also in its last few samples, makes it heard.
TEST_F (RackFixture, OneSampleAnywhereMakesABusHeard)
{
    prepare (256);
    grid = RoutingGrid();
    grid.set (routing::nodeA, routing::outColumn, true); // A -> OUT
    grid.set (routing::nodeB, routing::outColumn, true);
    for (const int n : { 256, 203, 16, 3 })
        for (const int at : { 0, 1, 15, 16, 17, 100, 200, 250, 254, 255 })
        {
            if (at >= n)
                continue;
            for (const float v : { 0.25f, -0.0f })
                for (const int ch : { 0, 1, 3 })
                {
                    SCOPED_TRACE (juce::String (n) + " frames, sample " + juce::String (at) + " of channel "
                                  + juce::String (ch) + " = " + juce::String (v));
                    fillBuses (n, true);
                    buses.setSample (ch, at, v);
                    out.setSize (2, n, false, true, true);
                    out.clear();
                    handOver();
                    rack->process (buses, out, n);
                    const float got = out.getSample (ch & 1, at);
                    EXPECT_EQ (got, v + 0.0f);
                    EXPECT_FALSE (rack->outputWasSilent());
                }
        }
}

// A rack found empty and at rest stays so only until a slot is handed a type: the block
// after the hand-over runs the unit (and locks it to the tempo), however long the rack
// sat empty and whether or not the hand-over came every block.
TEST_F (RackFixture, AnEmptyRackAtRestWakesForAHandedOverType)
{
    for (int i = 0; i < 20; ++i)
        render (512);
    ASSERT_TRUE (rack->slotsEmptyAndSettled());
    for (int i = 0; i < 20; ++i) // blocks without a hand-over, as the processor runs them
    {
        fillBuses (512);
        rack->process (buses, out, 512);
    }
    ASSERT_TRUE (rack->slotsEmptyAndSettled());

    wantedUnits[0] |= fx::unitsForType (fxtype::chorus);
    rack->prepareSlotUnits (wantedUnits);
    rack->setTransport (120.0f, 3.25, true);
    const std::array<float, 10> p { 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0, 0, 0, 0, 0 }; // RATE synced to a division
    rack->setSlotParams (0, fxtype::chorus, true, 1.0f, p.data(), true, false);
    EXPECT_FALSE (rack->slotsEmptyAndSettled());
    fillBuses (512);
    rack->process (buses, out, 512);
    const auto& slot = rack->getSlot (0);
    EXPECT_EQ (slot.runningKind, fxtype::chorus);
    EXPECT_GT (slot.ramp, 0.0f);
    EXPECT_EQ (slot.lock.lastLockedKind, fxtype::chorus) << "the first block locks the LFO to the song";
    EXPECT_GT (slot.lock.cycleBeats, 0.0);

    // Emptied again: it fades out and then counts as at rest once more.
    const std::array<float, 10> none {};
    rack->setSlotParams (0, fxtype::none, false, 1.0f, none.data(), false, false);
    for (int i = 0; i < 4; ++i)
        render (512);
    EXPECT_TRUE (rack->slotsEmptyAndSettled());
}

// A 1000-frame block with a maximum chunk of 512 equals the same audio rendered as
// 512 + 488, with both filters gliding and a FILTER unit fading in.
TEST_F (RackFixture, ChunkedBlockEqualsSplitBlocks)
{
    auto other = std::make_unique<FxRack>();
    other->prepare (sr, 512);
    std::array<uint32_t, FxRack::numSlots> wanted {};
    wanted[0] = fx::unitFilter;
    for (auto* r : { rack.get(), other.get() })
    {
        r->prepareSlotUnits (wanted);
        ASSERT_NE (r->getSlot (0).units.filter(), nullptr);
    }
    layout.types[0] = fxtype::filter;
    layout.bound0 = 1;
    layout.sequence = 2;
    values[0].p = { 0.1f, 0.4f, 0.6f, 0.3f, 0.5f, 0, 0, 0, 0, 0 };
    values[0].mix = 0.7f;

    fillBuses (1000);
    const auto input = buses;
    juce::AudioBuffer<float> whole (2, 1000), split (2, 1000);

    for (auto* r : { rack.get(), other.get() })
    {
        r->updateSectionFilter (0, lowpass (0.2f));
        r->updateSectionFilter (1, lowpass (0.9f, 2));
    }
    // A first block to start glides, then the filters get new targets.
    handOver();
    juce::AudioBuffer<float> tmp (2, 64);
    juce::AudioBuffer<float> firstBuses (8, 64);
    firstBuses.clear();
    rack->process (firstBuses, tmp, 64);
    std::swap (rack, other);
    handOver();
    rack->process (firstBuses, tmp, 64);
    std::swap (rack, other);
    for (auto* r : { rack.get(), other.get() })
    {
        r->updateSectionFilter (0, lowpass (0.8f));
        r->updateSectionFilter (1, lowpass (0.3f, 2));
    }

    rack->process (input, whole, 1000);

    juce::AudioBuffer<float> part1 (8, 512), part2 (8, 488);
    for (int ch = 0; ch < 8; ++ch)
    {
        part1.copyFrom (ch, 0, input, ch, 0, 512);
        part2.copyFrom (ch, 0, input, ch, 512, 488);
    }
    juce::AudioBuffer<float> o1 (2, 512), o2 (2, 488);
    other->process (part1, o1, 512);
    other->process (part2, o2, 488);
    for (int ch = 0; ch < 2; ++ch)
    {
        split.copyFrom (ch, 0, o1, ch, 0, 512);
        split.copyFrom (ch, 512, o2, ch, 0, 488);
    }

    bool differsFromInput = false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
        {
            ASSERT_EQ (whole.getSample (ch, i), split.getSample (ch, i)) << ch << " " << i;
            differsFromInput = differsFromInput || whole.getSample (ch, i) != input.getSample (ch, i);
        }
    EXPECT_TRUE (differsFromInput);
}

// A stack switched off fades to its dry input in 5 ms: at 44.1 kHz the fade is above
// 0 for 220 samples and 0 from the 221st on; then the stack passes its input exactly.
TEST_F (RackFixture, StackSwitchedOffFadesInFiveMilliseconds)
{
    giveFilterUnit (0);
    layout.types[0] = fxtype::filter;
    layout.bound0 = 1;
    layout.sequence = 1;
    values[0].p = { 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 }; // lowpass at 80 Hz
    grid = RoutingGrid();
    grid.set (0, 2, true); // A -> FX01 -> OUT
    grid.set (6, 5, true);

    render (512);
    EXPECT_EQ (rack->getStackFade (0), 1.0f);
    EXPECT_EQ (rack->getSlot (0).runningKind, fxtype::filter);

    stackOn[0] = false;
    render (220);
    EXPECT_GT (rack->getStackFade (0), 0.0f);
    EXPECT_LT (rack->getStackFade (0), 0.003f);
    render (1);
    EXPECT_EQ (rack->getStackFade (0), 0.0f);

    render (300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (out.getSample (0, i), buses.getSample (0, i));

    // Back on: the fade rises again over 5 ms and the filter is heard again.
    stackOn[0] = true;
    render (221);
    EXPECT_EQ (rack->getStackFade (0), 1.0f);
}

// After a prepare the first hand-over snaps the stack fades: no fade-in.
TEST_F (RackFixture, StackFadesSnapAfterPrepareAndReset)
{
    stackOn[1] = false;
    render (64);
    EXPECT_EQ (rack->getStackFade (1), 0.0f);
    stackOn[1] = true;
    rack->reset();
    render (16);
    EXPECT_EQ (rack->getStackFade (1), 1.0f);
}

// A stack that no bus reaches any more keeps running while its output exceeds 1e-6 and
// goes idle after 6 s of silence; a stack whose output reaches nothing never runs.
TEST_F (RackFixture, StacksGoIdleAfterSixSecondsWithoutInput)
{
    giveFilterUnit (0);
    layout.types[0] = fxtype::filter;
    layout.bound0 = 1;
    layout.sequence = 1;
    values[0].p = { 4.5f / 18.0f, 0.3f, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 }; // resonant peak: rings
    grid = RoutingGrid();
    grid.set (0, 2, true);
    grid.set (6, 5, true);
    render (4096);
    EXPECT_FALSE (rack->isStackIdle (0));

    grid.set (0, 2, false); // the input is disconnected; the output still connected
    const int tail = rack->getTailLength();
    EXPECT_EQ (tail, 264600);
    int rendered = 0, lastLoud = 0;
    while (! rack->isStackIdle (0) && rendered < 12 * (int) sr)
    {
        render (512);
        rendered += 512;
        if (maxAbs (0) > 1e-6f || maxAbs (1) > 1e-6f)
            lastLoud = rendered;
    }
    ASSERT_TRUE (rack->isStackIdle (0));
    EXPECT_GT (lastLoud, 512); // the resonance rang on after the input went away
    // Idle once its output stayed at or below 1e-6 for 6 s in a row.
    EXPECT_GE (rendered - lastLoud, tail - 512);
    EXPECT_LE (rendered - lastLoud, tail + 1024);
    render (512);
    EXPECT_LE (maxAbs (0), 1e-6f);
    EXPECT_LE (maxAbs (1), 1e-6f);

    // FX02 and FX03 do not reach the output in this grid: idle from the start.
    EXPECT_TRUE (rack->isStackIdle (1));
    EXPECT_TRUE (rack->isStackIdle (2));

    // A bus reaches the stack again: it wakes at once.
    grid.set (0, 2, true);
    render (512);
    EXPECT_FALSE (rack->isStackIdle (0));
    EXPECT_GT (maxAbs (0), 1e-3f);
}

// A slot runs its unit with the mix law: mix 0 leaves the input untouched, mix 1 gives
// the unit's output, and a slot whose unit is not there yet passes its input on.
TEST_F (RackFixture, SlotMixAndMissingUnit)
{
    layout.types[0] = fxtype::filter;
    layout.bound0 = 1;
    layout.sequence = 1;
    values[0].p = { 0.0f, 0.3f, 0.2f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    grid = RoutingGrid();
    grid.set (0, 2, true);
    grid.set (6, 5, true);

    // No unit yet: dry.
    render (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out.getSample (0, i), buses.getSample (0, i));
    EXPECT_EQ (rack->getSlot (0).runningKind, 0);

    giveFilterUnit (0);
    values[0].mix = 0.0f;
    render (256); // the unit fades in, with mix ramping from 1 to 0 over the block
    render (256);
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (out.getSample (0, i), buses.getSample (0, i));

    values[0].mix = 1.0f;
    render (256);
    render (256);
    fx::FilterUnit ref;
    ref.prepare (sr);
    // The reference starts from the same state: rebuild it from the rack's own unit.
    auto* unit = rack->getSlot (0).units.filter();
    ASSERT_NE (unit, nullptr);
    ref.filter = unit->filter;
    ref.wetGain = unit->wetGain;
    EXPECT_FLOAT_EQ (ref.wetGain, 1.0f);
    render (256);
    for (int i = 0; i < 256; ++i)
    {
        float l = buses.getSample (0, i), r = buses.getSample (1, i);
        ref.processSample (l, r);
        ASSERT_NEAR (out.getSample (0, i), l, 1e-6f) << i;
        ASSERT_NEAR (out.getSample (1, i), r, 1e-6f) << i;
    }
}

// Switching a slot off ramps its unit out over 5 ms; its output then equals the input.
TEST_F (RackFixture, SlotOffRampsOut)
{
    giveFilterUnit (0);
    layout.types[0] = fxtype::filter;
    layout.bound0 = 1;
    layout.sequence = 1;
    values[0].p = { 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    grid = RoutingGrid();
    grid.set (0, 2, true);
    grid.set (6, 5, true);
    render (512);
    EXPECT_EQ (rack->getSlot (0).ramp, 1.0f);
    {
        // The first block after a prepare runs the unit at once: no fade-in.
        fx::FilterUnit ref;
        ref.prepare (sr);
        ref.update (values[0].p.data());
        for (int i = 0; i < 64; ++i)
        {
            float l = buses.getSample (0, i), r = buses.getSample (1, i);
            ref.processSample (l, r);
            ASSERT_NEAR (out.getSample (0, i), l, 1e-6f) << i;
        }
    }

    values[0].on = false;
    render (512);
    EXPECT_EQ (rack->getSlot (0).ramp, 0.0f);
    // Past 5 ms (221 samples) the signal is dry.
    for (int i = 222; i < 512; ++i)
        ASSERT_EQ (out.getSample (0, i), buses.getSample (0, i)) << i;
    // Within the ramp it is neither dry nor fully wet.
    EXPECT_NE (out.getSample (0, 100), buses.getSample (0, 100));
}

// A type change ramps the running unit out over 5 ms before the slot switches kind; the
// new kind (DISTORTION, an inline unit) then ramps in from a cleared state.
TEST_F (RackFixture, KindChangeRampsOutBeforeSwitching)
{
    giveFilterUnit (0);
    layout.types[0] = fxtype::filter;
    layout.bound0 = 1;
    layout.sequence = 1;
    values[0].p = { 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    grid = RoutingGrid();
    grid.set (0, 2, true);
    grid.set (6, 5, true);
    render (512);

    // The slot's DISTORTION state is left dirty: the switch must clear it.
    auto& dirty = rack->getSlot (0).distortion;
    for (int i = 0; i < 64; ++i)
    {
        float l = 0.9f, r = -0.9f;
        dirty.processSample (l, r);
    }

    layout.types[0] = fxtype::distortion;
    render (512);
    EXPECT_EQ (rack->getSlot (0).runningKind, fxtype::distortion);
    EXPECT_EQ (rack->getSlot (0).wantedKind, fxtype::distortion);
    // Still filtered at the start of the ramp; once it reached 0 (221 samples) the new
    // kind ramps in from a cleared state, as a fresh unit would.
    EXPECT_NE (out.getSample (0, 1), buses.getSample (0, 1));
    fx::Distortion fresh;
    fresh.prepare (sr);
    const auto& p = values[0].p;
    fresh.update (p[0], p[1], p[2], p[3], p[4], p[5], p[9]);
    float ramp = 0.0f;
    for (int i = 221; i < 512; ++i)
    {
        ramp = std::min (ramp + rack->getRampStep(), 1.0f);
        const float x = buses.getSample (0, i);
        float wetL = ramp * x, wetR = ramp * buses.getSample (1, i);
        fresh.processSample (wetL, wetR);
        if (ramp < 1.0f)
            wetL += (1.0f - ramp) * x;
        ASSERT_NEAR (out.getSample (0, i), x + ramp * (wetL - x), 1.0e-6f) << i;
    }
    EXPECT_EQ (rack->getSlot (0).resetRequests & fx::resetBitOfKind (fxtype::distortion), 0u);
}

// Layout changes: a running slot that moves to another stack fades out first; the
// layout commits once its ramp reached 0 (or after 20 ms at the latest), and it keeps
// its slot record (and unit state) at its new place.
TEST_F (RackFixture, LayoutChangeFadesMovedSlotsBeforeCommitting)
{
    giveFilterUnit (0);
    layout.types[0] = fxtype::filter;
    layout.types[1] = 15; // UTILITY, an inline unit
    layout.bound0 = 1;
    layout.bound1 = 2;
    layout.sequence = 2;
    values[0].p = { 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    render (512);
    EXPECT_EQ (rack->getCommittedLayoutSequence(), 2);
    auto* unit = rack->getSlot (0).units.filter();

    // Swap the two positions: slot 0 (FILTER) moves from FX01 to FX02.
    layout.sequence = 4;
    std::swap (layout.order[0], layout.order[1]);
    std::swap (layout.types[0], layout.types[1]);
    std::swap (values[0], values[1]);
    EXPECT_FALSE (handOver());
    EXPECT_TRUE (rack->isLayoutFadePending());
    EXPECT_TRUE (rack->getSlot (0).layoutFade);

    fillBuses (64);
    out.setSize (2, 64, false, true, true);
    rack->process (buses, out, 64);
    EXPECT_FALSE (handOver());

    // The fade-out takes 5 ms; afterwards the layout commits.
    for (int i = 0; i < 4; ++i)
    {
        fillBuses (64);
        rack->process (buses, out, 64);
    }
    EXPECT_EQ (rack->getSlot (0).ramp, 0.0f);
    EXPECT_TRUE (handOver());
    EXPECT_EQ (rack->getCommittedLayoutSequence(), 4);
    EXPECT_EQ (rack->slotAtPosition (1), 0);
    EXPECT_FALSE (rack->getSlot (0).layoutFade);
    EXPECT_EQ (rack->getSlot (0).units.filter(), unit);

    // Smoothing times follow the position to the slot that plays there now.
    rack->setSlotSmoothing (1, 0.002f, 0.0f);
    EXPECT_FLOAT_EQ (rack->getSlot (0).smoothing[0], 0.002f);
    render (512);
    EXPECT_EQ (rack->getSlot (0).ramp, 1.0f);
    EXPECT_FLOAT_EQ (unit->filter.getGlideTime(), 0.002f);
}

// An order table that names a slot twice is refused; the layout in force stays.
TEST_F (RackFixture, OrderThatIsNoPermutationIsRefused)
{
    layout.sequence = 2;
    EXPECT_TRUE (handOver());
    layout.sequence = 4;
    layout.order[5] = 7; // slot 7 twice, slot 5 nowhere
    EXPECT_FALSE (handOver());
    EXPECT_EQ (rack->getCommittedLayoutSequence(), 2);
    EXPECT_EQ (rack->slotAtPosition (5), 5);
    layout.order[5] = 37; // read modulo 30: slot 7 again
    EXPECT_FALSE (handOver());
    layout.order[5] = 35; // modulo 30: slot 5
    EXPECT_TRUE (handOver());
    EXPECT_EQ (rack->slotAtPosition (5), 5);
}

// A slot set to NONE while it plays fades out in place before it stops.
TEST_F (RackFixture, ClearedSlotFadesOutInPlace)
{
    giveFilterUnit (3);
    layout.types[3] = fxtype::filter;
    layout.bound0 = 30;
    layout.bound1 = 30;
    layout.sequence = 2;
    values[3].p = { 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    render (512);
    ASSERT_EQ (rack->getSlot (3).ramp, 1.0f);

    layout.types[3] = 0;
    layout.cleared = 1u << 3;
    layout.sequence = 4;
    EXPECT_FALSE (handOver());
    EXPECT_TRUE (rack->getSlot (3).fadingOut);
    EXPECT_TRUE (rack->getSlot (3).isActive());
    fillBuses (512);
    rack->process (buses, out, 512);
    EXPECT_EQ (rack->getSlot (3).ramp, 0.0f);
    EXPECT_EQ (rack->getSlot (3).runningKind, 0);
    EXPECT_TRUE (handOver());
}

// The section filters are updated only when a setting changed or an update is forced.
TEST_F (RackFixture, SectionFilterCache)
{
    const auto s = lowpass (0.4f);
    EXPECT_TRUE (rack->updateSectionFilter (0, s));
    EXPECT_FALSE (rack->updateSectionFilter (0, s));
    auto t = s;
    t.pan = 0.25f;
    EXPECT_TRUE (rack->updateSectionFilter (0, t));
    rack->reset();
    EXPECT_TRUE (rack->updateSectionFilter (0, t));
    EXPECT_TRUE (rack->updateSectionFilter (1, t));
    EXPECT_FALSE (rack->updateSectionFilter (1, t));
}

// Preparation sizes: at least 16 samples a chunk; ramp, layout fade and tail from the rate.
TEST (FxRackPrepare, SizesFollowTheRate)
{
    FxRack rack;
    juce::AudioBuffer<float> buses (8, 32), out (2, 32);
    buses.clear();
    out.clear();
    out.setSample (0, 0, 0.5f);
    rack.process (buses, out, 32); // not prepared: the output keeps what it holds
    EXPECT_EQ (out.getSample (0, 0), 0.5f);

    rack.prepare (48000.0, 8);
    EXPECT_EQ (rack.getMaximumChunk(), 16);
    EXPECT_EQ (rack.getTailLength(), 288000);
    EXPECT_FLOAT_EQ (rack.getRampStep(), 1.0f / 240.0f);
    EXPECT_TRUE (rack.isPrepared());

    // A block longer than the chunk, with a mono output: only the left channel is written.
    juce::AudioBuffer<float> mono (1, 32);
    for (int ch = 0; ch < 8; ++ch)
        for (int i = 0; i < 32; ++i)
            buses.setSample (ch, i, 0.01f * (float) (ch + 1));
    rack.setRoutingGrid (RoutingGrid::defaults());
    rack.process (buses, mono, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (mono.getSample (0, i), 0.01f * (1 + 3 + 5 + 7));
}

// Everything the audio thread calls on the rack, through layout changes, stack fades,
// idle stacks, chunked blocks, kind switches and a reset, allocates nothing.
TEST_F (RackFixture, AudioThreadCallsDoNotAllocate)
{
    for (int k = 0; k < 3; ++k)
    {
        giveFilterUnit (k);
        layout.types[(size_t) k] = fxtype::filter;
        values[(size_t) k].p = { 0.1f * (float) k, 0.5f, 0.4f, 0.2f, 0.9f, 0, 0, 0, 0, 0 };
    }
    layout.types[3] = fxtype::reverb; // no unit: runs dry
    layout.bound0 = 1;
    layout.bound1 = 2;
    layout.sequence = 2;
    fillBuses (1000);
    out.setSize (2, 1000);
    const auto input = buses;
    handOver();
    rack->process (input, out, 1000);

    varn::test::AllocationScope scope;
    for (int block = 0; block < 40; ++block)
    {
        if (block == 5)
        {
            layout.sequence = 4;
            std::swap (layout.order[0], layout.order[2]);
        }
        if (block == 10)
            stackOn[1] = false;
        if (block == 12)
            values[1].p[0] = 0.9f; // FILTER turns into a character type
        if (block == 15)
            grid.set (6, 2, true); // a cycle
        if (block == 20)
            grid = RoutingGrid::defaults();
        if (block == 25)
            rack->reset();
        for (int f = 0; f < 2; ++f)
        {
            auto s = lowpass (0.2f + 0.02f * (float) block, block % 3);
            s.type = (block + f) % numFilterTypes;
            rack->updateSectionFilter (f, s);
            rack->setSectionFilterSmoothing (f, 0.002f);
        }
        handOver();
        rack->process (input, out, 1000);
    }
    EXPECT_EQ (scope.count(), 0u);
}

// Readouts: the levels in and out of each slot the rack runs, published at the block
// end; nothing for quiet, stopped or unmeasured slots.
TEST_F (RackFixture, ReadoutsFollowSlotLevels)
{
    giveFilterUnit (0);
    giveFilterUnit (1);
    layout.types[0] = fxtype::filter;
    layout.types[1] = fxtype::filter;
    layout.bound0 = 2;
    layout.bound1 = 2;
    layout.sequence = 1;
    values[0].p = { 0.0f, 0.9f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    values[1].p = { 0.0f, 0.9f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0 };
    grid = RoutingGrid();
    grid.set (0, 2, true);
    grid.set (6, 5, true);

    rack->setReadouts (true, 1u << 1); // slot 1 quiet
    render (1024);
    // Bus A is noise in -0.5..0.5: its peak, decayed a little by the block end.
    const auto& r0 = rack->getReadout (0).published;
    EXPECT_GT (r0.input, 0.45f);
    EXPECT_LE (r0.input, 0.5f);
    EXPECT_GT (r0.meanInput, 0.3f);
    EXPECT_LT (r0.meanInput, r0.input);
    EXPECT_GT (r0.output, 0.1f);
    EXPECT_EQ (r0.input, std::max (r0.inputLeft, r0.inputRight));
    EXPECT_GT (r0.inputLeft, 0.45f);
    EXPECT_GT (r0.inputRight, 0.45f);
    EXPECT_GT (r0.outputLeft, 0.0f);
    EXPECT_GT (r0.outputRight, 0.0f);
    EXPECT_EQ (r0.fastInput, 0.0f); // only GATE, TRANSIENT and MULTIBAND follow fast
    EXPECT_EQ (r0.unitIndex, 0);
    EXPECT_EQ (rack->getReadout (1).published.input, 0.0f);
    EXPECT_EQ (rack->getReadout (1).published.unitIndex, 1);
    EXPECT_EQ (rack->getReadout (5).published.input, 0.0f);

    // Silence: the levels decay with the 300 ms follower and then read 0.
    render (4410, true);
    EXPECT_LT (rack->getReadout (0).published.input, 0.5f * std::exp (-4410.0f / (0.3f * 44100.0f)) + 1e-4f);
    EXPECT_GT (rack->getReadout (0).published.input, 0.0f);

    // Switched off, the slot publishes zeros.
    values[0].on = false;
    render (1024);
    EXPECT_EQ (rack->getReadout (0).published.input, 0.0f);
    EXPECT_EQ (rack->getReadout (0).published.output, 0.0f);

    // Readouts off keep what was published; back on, they start from cleared followers.
    values[0].on = true;
    render (1024);
    rack->setReadouts (false, 0);
    render (512);
    EXPECT_GT (rack->getReadout (0).published.input, 0.0f);
    rack->setReadouts (true, 0);
    render (64, true);
    EXPECT_EQ (rack->getReadout (0).published.input, 0.0f);
}
