// Cost of the dynamics units (COMPRESSION, GATE, TRANSIENT, DYNAMICS, MULTIBAND) at
// 48 kHz: each unit alone through the slot dispatch (ramp and mix law included), and a
// full rack of 30 slots of one unit. The "x_realtime" counter is the seconds of stereo
// audio processed per second of one core; its inverse is the cost per second of audio.
#include "engine/fx/FxRack.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int frames = 512;

void fillNoise (float* dst, int n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (int i = 0; i < n; ++i)
        dst[i] = d (gen);
}

// A note every 100 ms in a 512-frame block (the block's key-gate events).
std::array<palix::GateEvent, 2> triggerEvents() { return { palix::GateEvent { 17, 1, 0, 0.8f }, { 400, 0, 0, 1.0f } }; }

void reportRealtime (benchmark::State& state, int framesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * framesPerIteration);
    state.counters["x_realtime"] =
        benchmark::Counter ((double) state.iterations() * framesPerIteration / rate, benchmark::Counter::kIsRate);
}

// One inline unit in a slot record of its own, run a block at a time.
void runUnitBench (benchmark::State& state, int type, std::array<float, 10> values)
{
    using namespace palix::fx;
    juce::ScopedNoDenormals noDenormals;
    RackContext ctx;
    ctx.setSampleRate (rate);
    const auto events = triggerEvents();
    ctx.triggers = events.data();
    ctx.triggerCount = (int) events.size();

    auto feed = std::make_unique<palix::DynCurveFeed>();
    feed->publish (palix::DynCurve::fromPreset (5)); // OTT: four points, bends
    auto slot = std::make_unique<UnitSlot>();
    slot->dynamics.setFeed (feed.get());
    slot->prepareInline (rate);
    slot->type = type;
    slot->values = values;
    slot->runningKind = slot->wantedKind = wantedKindOf (type, values, false);
    updateUnit (*slot);
    slot->ramp = 1.0f;

    std::vector<float> input ((size_t) frames * 2), left ((size_t) frames), right ((size_t) frames);
    fillNoise (input.data(), frames * 2, 99);
    for (auto _ : state)
    {
        std::copy (input.begin(), input.begin() + frames, left.begin());
        std::copy (input.begin() + frames, input.end(), right.begin());
        float cursor = 1.0f;
        runUnit (ctx, *slot, left.data(), right.data(), frames, cursor, 0.0f, 1.0f, 0);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    reportRealtime (state, frames);
}

const std::array<float, 10> compressionValues { 0.6f, 0.5f, 0.3f, 0.4f, 0.5f, 0.6f, 0, 0, 0, 0 };
const std::array<float, 10> gateValues { 0.9f, 0.2f, 0.1f, 0.3f, 0, 0, 0, 0, 0, 0 };
const std::array<float, 10> transientValues { 0.8f, 0.3f, 0.5f, 0, 0, 0, 0, 0, 0.5f, 0.0f };
const std::array<float, 10> transientMidiValues { 0.8f, 0.3f, 0.5f, 0, 0, 0, 0, 0, 0.5f, 1.0f };
// curve, compressor (THRESHOLD, RATIO) and gate all on
const std::array<float, 10> dynamicsValues { 0.4f, 0.3f, 0.4f, 0.3f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f, 0.0f };
const std::array<float, 10> dynamicsMidiValues { 0.4f, 0.3f, 0.4f, 0.3f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f, 1.0f };
const std::array<float, 10> multibandValues { 1.0f, 0.5f, 0.6f, 0.6f, 0.4f, 0.55f, 0.5f, 0.5f, 0.5f, 0.0f };

void BM_FxCompression (benchmark::State& s) { runUnitBench (s, palix::fxtype::compression, compressionValues); }
void BM_FxGate (benchmark::State& s) { runUnitBench (s, palix::fxtype::gate, gateValues); }
void BM_FxTransient (benchmark::State& s) { runUnitBench (s, palix::fxtype::transient, transientValues); }
void BM_FxTransientMidi (benchmark::State& s) { runUnitBench (s, palix::fxtype::transient, transientMidiValues); }
void BM_FxDynamics (benchmark::State& s) { runUnitBench (s, palix::fxtype::dynamics, dynamicsValues); }
void BM_FxDynamicsMidi (benchmark::State& s) { runUnitBench (s, palix::fxtype::dynamics, dynamicsMidiValues); }
void BM_FxMultiband (benchmark::State& s) { runUnitBench (s, palix::fxtype::multiband, multibandValues); }

// The DYNAMICS table rebuild a curve edit or a KNEE change costs (once, in the update).
void BM_FxDynamicsTableRebuild (benchmark::State& state)
{
    std::array<float, palix::DynCurve::gainTableSize> table {};
    const auto curve = palix::DynCurve::fromPreset (5);
    for (auto _ : state)
    {
        curve.buildGainTable (12.0f, nullptr, table.data());
        benchmark::DoNotOptimize (table.data());
    }
}

//==============================================================================
// The whole rack: 30 slots of one unit, ten per stack, chained FX01 -> FX02 -> FX03,
// with readouts on (the FX page open) when range(0) is 1.
void runFullRack (benchmark::State& state, int type, const std::array<float, 10>& values)
{
    juce::ScopedNoDenormals noDenormals;
    auto rack = std::make_unique<palix::FxRack>();
    rack->prepare (rate, frames);
    std::array<int, palix::FxRack::numSlots> types {};
    types.fill (type);
    std::array<uint8_t, palix::FxRack::numSlots> order {};
    for (int i = 0; i < palix::FxRack::numSlots; ++i)
        order[(size_t) i] = (uint8_t) i;
    const bool readouts = state.range (0) != 0;
    const auto events = triggerEvents();

    juce::AudioBuffer<float> buses (8, frames), out (2, frames);
    buses.clear();
    fillNoise (buses.getWritePointer (0), frames, 1);
    fillNoise (buses.getWritePointer (1), frames, 2);
    for (auto _ : state)
    {
        if (rack->applyLayout (1, order.data(), types.data(), 0, 10, 20))
            for (int i = 0; i < palix::FxRack::numSlots; ++i)
                rack->setSlotParams (i, type, true, 1.0f, values.data(), false, false);
        rack->setRoutingGrid (palix::RoutingGrid::defaults());
        rack->setStackSwitches ({ true, true, true });
        rack->setReadouts (readouts, 0);
        rack->setTriggers (events.data(), (int) events.size(), false);
        rack->process (buses, out, frames);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportRealtime (state, frames);
}

void BM_Rack30Multiband (benchmark::State& s) { runFullRack (s, palix::fxtype::multiband, multibandValues); }
void BM_Rack30Dynamics (benchmark::State& s) { runFullRack (s, palix::fxtype::dynamics, dynamicsValues); }
void BM_Rack30Transient (benchmark::State& s) { runFullRack (s, palix::fxtype::transient, transientValues); }
} // namespace

BENCHMARK (BM_FxCompression);
BENCHMARK (BM_FxGate);
BENCHMARK (BM_FxTransient);
BENCHMARK (BM_FxTransientMidi);
BENCHMARK (BM_FxDynamics);
BENCHMARK (BM_FxDynamicsMidi);
BENCHMARK (BM_FxMultiband);
BENCHMARK (BM_FxDynamicsTableRebuild);
BENCHMARK (BM_Rack30Multiband)->Arg (0)->Arg (1);
BENCHMARK (BM_Rack30Dynamics)->Arg (0)->Arg (1);
BENCHMARK (BM_Rack30Transient)->Arg (0)->Arg (1);
