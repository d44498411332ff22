// Cost of each FX unit for one 512-frame stereo block at 48 kHz, run through the
// slot dispatch (ramp and mix law included).
#include "engine/fx/UnitDispatch.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchFrames = 512;

struct BenchSlot
{
    // RackContext stays with the slot for the whole run, so whatever runUnit keeps in it carries
    // from block to block.
    palix::fx::RackContext rack;
    std::unique_ptr<palix::fx::UnitSlot> slot = std::make_unique<palix::fx::UnitSlot>();
    std::vector<float> left = std::vector<float> (benchFrames), right = std::vector<float> (benchFrames);

    // Builds a slot that is ready to run, all outside the timed loop. updateUnit receives nothing
    // but the slot, so type, values, units and kinds have to be stored in it first.
    BenchSlot (int type, std::array<float, 10> values)
    {
        using namespace palix::fx;
        rack.setSampleRate (benchRate);
        slot->prepareInline (benchRate);
        slot->type = type;
        slot->values = values;
        UnitSetUpContext ctx;
        ctx.wanted = unitsForType (type);
        ctx.rackPrepared = true;
        ctx.sampleRate = benchRate;
        slot->units.ensureUnits (ctx);
        // Both kinds start out equal, so the slot has no difference between running and wanted
        // kind when the first block runs.
        slot->wantedKind = slot->runningKind = wantedKindOf (type, values, false);
        updateUnit (*slot);
        slot->ramp = 1.0f;
        uint32_t x = 22222;
        for (int i = 0; i < benchFrames; ++i)
        {
            // A xorshift generator, whose seed must not be zero or it would stay at zero. The top
            // 24 bits fit a float exactly and map to -0.5 up to just below 0.5; for example, x >>
            // 8 of 8388608 gives 0. Both channels get the same sample.
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            left[(size_t) i] = right[(size_t) i] = (float) (x >> 8) / 16777216.0f - 0.5f;
        }
    }

    void run()
    {
        // The cursor is local, so each block starts from 0.5. The sample buffers are not refilled,
        // so a block begins with what the previous one left in them.
        float cursor = 0.5f;
        palix::fx::runUnit (rack, *slot, left.data(), right.data(), benchFrames, cursor, 0.0f, 1.0f, 0);
    }
};

void runBench (benchmark::State& state, int type, std::array<float, 10> values)
{
    BenchSlot b (type, values);
    for (auto _ : state)
    {
        b.run();
        benchmark::DoNotOptimize (b.left.data());
    }
    // Items are stereo frames, so 48 million items per second means 1000 times real time.
    state.SetItemsProcessed (state.iterations() * benchFrames);
}

// REVERB's IR engine (no file), without and with FEEDBACK; with FEEDBACK at rest (its loop's peak
// found) and with DECAY moving every block, so that every block pays for a step of the search.
constexpr std::array<float, 10> irValues { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.5f };

void runIrBench (benchmark::State& state, float feedback, bool moving)
{
    auto values = irValues;
    values[8] = feedback;
    BenchSlot b (2, values);
    // 200 blocks of 512 frames are about 2.1 s of audio.
    for (int i = 0; i < 200; ++i) // past the first search
        b.run();
    bool flip = false;
    for (auto _ : state)
    {
        if (moving)
        {
            // The slot was built with 0.5 here, so the first pass already moves to 0.6 and each
            // later pass changes the value again. updateUnit is inside the timed loop, so its cost
            // counts too.
            flip = ! flip;
            b.slot->values[2] = flip ? 0.6f : 0.5f;
            palix::fx::updateUnit (*b.slot);
        }
        b.run();
        benchmark::DoNotOptimize (b.left.data());
    }
    state.SetItemsProcessed (state.iterations() * benchFrames);
}

void BM_FxReverbIr (benchmark::State& s) { runIrBench (s, 0.0f, false); }
void BM_FxReverbIrFeedback (benchmark::State& s) { runIrBench (s, 1.0f, false); }
void BM_FxReverbIrFeedbackSearching (benchmark::State& s) { runIrBench (s, 1.0f, true); }

void BM_FxDelay (benchmark::State& s) { runBench (s, 1, { 0.5f, 0.5f, 0.7f, 0.5f, 0, 0, 0, 0, 0, 0.3f }); }
void BM_FxReverbHall (benchmark::State& s) { runBench (s, 2, { 0.8f, 0.7f, 0.3f, 1.0f, 0.2f, 0.0f, 0.5f, 0, 0, 0.0f }); }
// Differs from the case above only in the last value, 0.6 against 0, so the gap between the two is
// the cost of that value.
void BM_FxReverbHallShimmer (benchmark::State& s) { runBench (s, 2, { 0.8f, 0.7f, 0.3f, 1.0f, 0.2f, 0.0f, 0.5f, 0, 0, 0.6f }); }
void BM_FxChorus (benchmark::State& s) { runBench (s, 3, { 0.4f, 0.6f, 0.3f, 1.0f, 0.5f, 0, 0, 0, 0, 0 }); }
void BM_FxPhaser8 (benchmark::State& s) { runBench (s, 4, { 0.4f, 0.6f, 0.5f, 1.0f, 0.5f, 0, 0, 0, 0, 0 }); }
void BM_FxFlanger (benchmark::State& s) { runBench (s, 5, { 0.4f, 0.6f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0 }); }
} // namespace

BENCHMARK (BM_FxDelay);
BENCHMARK (BM_FxReverbHall);
BENCHMARK (BM_FxReverbHallShimmer);
BENCHMARK (BM_FxReverbIr);
BENCHMARK (BM_FxReverbIrFeedback);
BENCHMARK (BM_FxReverbIrFeedbackSearching);
BENCHMARK (BM_FxChorus);
BENCHMARK (BM_FxPhaser8);
BENCHMARK (BM_FxFlanger);
