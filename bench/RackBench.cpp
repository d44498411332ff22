// Cost of the FX rack's block at 48 kHz: the routing graph with the rack idle, with
// every node active, and the section filters on their own.
#include "engine/fx/FxRack.h"
#include <benchmark/benchmark.h>
#include <random>

namespace
{
constexpr double kRate = 48000.0;

void fillNoise (juce::AudioBuffer<float>& b)
{
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, d (gen));
}

palix::SectionFilterSettings filterSettings (int type, int slope, float cutoff)
{
    palix::SectionFilterSettings s;
    s.on = true;
    s.type = type;
    s.slope = slope;
    s.cutoff = cutoff;
    s.resonance = 0.4f;
    s.drive = 0.2f;
    return s;
}

// One block's hand-over as the processor makes it: layout, values, grid, stacks.
void handOver (palix::FxRack& rack, const std::array<int, 30>& types, const std::array<float, 10>& p)
{
    std::array<uint8_t, 30> order {};
    for (int i = 0; i < 30; ++i)
        order[(size_t) i] = (uint8_t) i;
    int active = 0;
    for (int t : types)
        active += t != 0 ? 1 : 0;
    const int b0 = active > 0 ? 1 : 0, b1 = active > 1 ? 2 : b0;
    if (rack.applyLayout (1, order.data(), types.data(), 0, b0, b1))
        for (int i = 0; i < 30; ++i)
            rack.setSlotParams (i, types[(size_t) i], types[(size_t) i] != 0, 1.0f, p.data(), false, false);
    rack.setRoutingGrid (palix::RoutingGrid::defaults());
    rack.setStackSwitches ({ true, true, true });
}

void runRack (benchmark::State& state, bool allNodes)
{
    const int frames = (int) state.range (0);
    palix::FxRack rack;
    rack.prepare (kRate, frames);
    std::array<int, 30> types {};
    const std::array<float, 10> p { 0.0f, 0.6f, 0.3f, 0.1f, 0.4f, 0, 0, 0, 0, 0 };
    if (allNodes)
    {
        // A FILTER unit in each stack, both section filters on.
        std::array<uint32_t, palix::FxRack::numSlots> wanted {};
        for (int k = 0; k < 3; ++k)
        {
            wanted[(size_t) k] = palix::fx::unitFilter;
            types[(size_t) k] = palix::fxtype::filter;
        }
        rack.prepareSlotUnits (wanted);
        rack.updateSectionFilter (0, filterSettings (0, 2, 0.7f));
        rack.updateSectionFilter (1, filterSettings (1, 1, 0.2f));
    }
    juce::AudioBuffer<float> buses (8, frames), out (2, frames);
    fillNoise (buses);
    for (auto _ : state)
    {
        handOver (rack, types, p);
        rack.process (buses, out, frames);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * frames);
}

void BM_RackIdle (benchmark::State& state) { runRack (state, false); }
void BM_RackAllNodesActive (benchmark::State& state) { runRack (state, true); }

// Both section filters over one block; range(1) selects the case: 0 = 48 dB lowpass at
// rest without drive, 1 = the same with drive, 2 = 48 dB lowpass whose cut-off moves
// every block (glide and re-design), 3 = ladder, 4 = formant.
void BM_SectionFilters (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int frames = (int) state.range (0);
    const int which = (int) state.range (1);
    palix::MultiFilter f[2];
    for (auto& x : f)
        x.prepare (kRate);
    juce::AudioBuffer<float> input (2, frames), buf (2, frames);
    fillNoise (input);
    const int type = which == 3 ? 8 : which == 4 ? 16 : 0;
    const float drive = which == 0 ? 0.0f : 0.2f;
    int block = 0;
    for (auto _ : state)
    {
        buf.makeCopyOf (input, true);
        const float cutoff = which == 2 ? 0.3f + 0.4f * (float) (block++ & 1) : 0.6f;
        for (auto& x : f)
            x.update (true, type, 2, cutoff, 0.4f, drive, 1.0f, 0.3f, 0.0f, 0.0f);
        float* l = buf.getWritePointer (0);
        float* r = buf.getWritePointer (1);
        for (auto& x : f)
            for (int i = 0; i < frames; ++i)
                x.processSample (l[i], r[i]);
        benchmark::DoNotOptimize (l);
    }
    state.SetItemsProcessed (state.iterations() * frames);
}
} // namespace

BENCHMARK (BM_RackIdle)->Arg (64)->Arg (512);
BENCHMARK (BM_RackAllNodesActive)->Arg (64)->Arg (512);
BENCHMARK (BM_SectionFilters)->Args ({ 512, 0 })->Args ({ 512, 1 })->Args ({ 512, 2 })->Args ({ 512, 3 })->Args ({ 512, 4 });
