// Cost of a RESONATOR slot for one 512-frame stereo block, run through the slot dispatch
// (note sync, ramp and mix law included): the TUNED bank with five ringing voices, and
// the FREE engine at its heaviest (four comb pairs), at 48 and 192 kHz. A block of 512
// frames lasts 512 / rate seconds; its share of a core is the time per block over that.
#include "engine/fx/FxRack.h"
#include "engine/fx/UnitDispatch.h"
#include "engine/fx/models/ResonatorPitches.h"
#include "engine/fx/units/Resonator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int benchFrames = 512;

struct ResonatorBenchSlot
{
    palix::fx::RackContext rack;
    palix::FxNoteContext notes;
    palix::ResonatorFeed feed;
    palix::fx::ResonatorDisplayFeed display;
    std::unique_ptr<palix::fx::UnitSlot> slot = std::make_unique<palix::fx::UnitSlot>();
    std::vector<float> left = std::vector<float> (benchFrames), right = std::vector<float> (benchFrames);

    ResonatorBenchSlot (double rate, int engine)
    {
        using namespace palix::fx;
        rack.setSampleRate (rate);
        rack.notes = &notes;
        slot->prepareInline (rate);
        slot->type = palix::fxtype::resonator;
        for (int i = 0; i < 10; ++i)
            slot->values[(size_t) i] = resonatorDefaultValue (i, engine);
        slot->values[6] = 0.5f; // drive on: the heavier path

        palix::ResonatorModel model;
        model.stack = 4;
        feed.publish (model);

        UnitSetUpContext ctx;
        ctx.wanted = unitsForType (slot->type);
        ctx.rackPrepared = true;
        ctx.sampleRate = rate;
        ctx.resonatorFeed = &feed;
        ctx.resonatorDisplay = &display;
        slot->units.ensureUnits (ctx);
        slot->wantedKind = slot->runningKind = slot->type;
        updateUnit (*slot);
        slot->ramp = 1.0f;
        uint32_t x = 22222;
        for (int i = 0; i < benchFrames; ++i)
        {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            left[(size_t) i] = right[(size_t) i] = ((float) (x >> 8) / 16777216.0f - 0.5f) * 0.2f;
        }
    }

    void run()
    {
        float cursor = 0.5f;
        palix::fx::runUnit (rack, *slot, left.data(), right.data(), benchFrames, cursor, 0.0f, 1.0f, 0);
    }
};

void runResonator (benchmark::State& state, double rate, int engine)
{
    ResonatorBenchSlot b (rate, engine);
    for (int i = 0; i < 16; ++i)
        b.run(); // past the fade-ins
    for (auto _ : state)
    {
        b.run();
        benchmark::DoNotOptimize (b.left.data());
    }
    state.SetItemsProcessed (state.iterations() * benchFrames);
    // The share of one core the slot takes in real time.
    // (shown in seconds per second: 0.05s is 5 % of a core)
    state.counters["coreShare"] = benchmark::Counter ((double) state.iterations() * benchFrames / rate,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FxResonatorTuned48k (benchmark::State& s) { runResonator (s, 48000.0, 0); }
void BM_FxResonatorTuned192k (benchmark::State& s) { runResonator (s, 192000.0, 0); }
void BM_FxResonatorFree4Pairs48k (benchmark::State& s) { runResonator (s, 48000.0, 1); }
void BM_FxResonatorFree4Pairs192k (benchmark::State& s) { runResonator (s, 192000.0, 1); }
} // namespace

BENCHMARK (BM_FxResonatorTuned48k);
BENCHMARK (BM_FxResonatorTuned192k);
BENCHMARK (BM_FxResonatorFree4Pairs48k);
BENCHMARK (BM_FxResonatorFree4Pairs192k);
