// Cost of DISTORTION, EQ, FREQSHIFT, UTILITY, PITCH and EXCITER in the FX rack at 48 kHz,
// in 512-frame blocks of noise: one slot of a type, and thirty slots of it spread over
// the three stacks. The counter "cpu_s_per_audio_s" is the processing time per second
// of stereo audio (the rack's own routing and hand-over included); its inverse is the
// factor faster than real time.
#include "engine/fx/FxRack.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

std::array<float, 10> valuesOf (int type)
{
    using namespace palix;
    switch (type)
    {
        case fxtype::distortion: return { 0.8f, 0.7f, 0.4f, 0.5f, 0.3f, 0.6f, 0, 0, 0, 0 };
        case fxtype::eq: return { 0.3f, 0.9f, 0.7f, 0.6f, 0, 0, 0, 0, 0, 0 };
        case fxtype::freqshift: return { 0.8f, 0.6f, 0.5f, 0.3f, 0, 0, 0, 0, 0, 0 };
        case fxtype::utility: return { 0.7f, 0.4f, 0.8f, 0.6f, 0.3f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f };
        case fxtype::pitch: return { 0.8f, 0.6f, 0.3f, 0.5f, 0, 0, 0, 0, 0, 0 };
        case fxtype::exciter: return { 0.8f, 0.4f, 0.5f, 0, 0, 0, 0, 0, 0.7f, 1.0f };
        default: return {};
    }
}

struct BenchRack
{
    BenchRack (int type, int slotCount) : values (valuesOf (type))
    {
        rack->prepare (benchRate, benchBlock);
        std::array<uint32_t, palix::FxRack::numSlots> wanted {};
        for (int i = 0; i < slotCount; ++i)
        {
            types[(size_t) i] = type;
            wanted[(size_t) i] = palix::fx::unitsForType (type);
        }
        rack->prepareSlotUnits (wanted);
        for (int i = 0; i < palix::FxRack::numSlots; ++i)
            order[(size_t) i] = (uint8_t) i;
        bound0 = slotCount >= 3 ? slotCount / 3 : 0;
        bound1 = slotCount >= 3 ? 2 * slotCount / 3 : 0;

        uint32_t x = 987654321u;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < benchBlock; ++i)
            {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                buses.setSample (ch, i, (float) (x >> 8) / 16777216.0f - 0.5f);
            }
    }

    void block()
    {
        if (rack->applyLayout (1, order.data(), types.data(), 0, bound0, bound1))
            for (int i = 0; i < palix::FxRack::numSlots; ++i)
                rack->setSlotParams (i, types[(size_t) i], types[(size_t) i] != 0, 1.0f, values.data(), false, false);
        rack->process (buses, out, benchBlock);
    }

    std::unique_ptr<palix::FxRack> rack = std::make_unique<palix::FxRack>();
    std::array<int, palix::FxRack::numSlots> types {};
    std::array<uint8_t, palix::FxRack::numSlots> order {};
    std::array<float, 10> values;
    int bound0 = 0, bound1 = 0;
    juce::AudioBuffer<float> buses { 8, benchBlock }, out { 2, benchBlock };
};

void BM_FxUnits2 (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    BenchRack b ((int) state.range (0), (int) state.range (1));
    for (int i = 0; i < 8; ++i) // settle the slots and their first fades
        b.block();
    for (auto _ : state)
    {
        b.block();
        benchmark::DoNotOptimize (b.out.getReadPointer (0));
    }
    const double audioSeconds = (double) benchBlock / benchRate;
    state.counters["cpu_s_per_audio_s"] =
        benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed (state.iterations() * benchBlock);
}
} // namespace

// range(0): the FX type (6 DISTORTION, 11 EQ, 13 FREQSHIFT, 15 UTILITY, 20 PITCH, 21
// EXCITER, 0 the empty rack); range(1): the number of slots playing it.
BENCHMARK (BM_FxUnits2)->ArgsProduct ({ { 0, 6, 11, 13, 15, 20, 21 }, { 1, 30 } })->ArgNames ({ "type", "slots" });
