#include "engine/voice/Voice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Cost of the voice core per output sample: 16 voices of four audible WAVE operators
// (saw tables, ratios 1..4) rendered into the eight operator buses.
static void BM_SixteenVoicesFourWaveOperators (benchmark::State& state)
{
    const int unison = (int) state.range (0);
    const double sampleRate = (double) state.range (1);
    const int frames = (int) state.range (2);

    std::array<std::atomic<float>, 363> values {};
    palix::ParamTable table {};
    table.fill (nullptr);
    auto set = [&] (int index, float v)
    {
        values[(size_t) index].store (v);
        table[(size_t) index] = &values[(size_t) index];
    };

    auto tables = std::make_unique<palix::HarmonicTableBlock>();
    for (int k = 0; k < 4; ++k)
    {
        tables->tables[3 * k] = palix::makeSawHarmonicTable();
        tables->tables[3 * k].buildMips ((float) sampleRate);
        set (palix::slot::out + k, 0.5f);
        set (palix::slot::level + k, 0.5f);
        set (palix::slot::coarse + k, (float) (k + 1));
        set (palix::slot::uni + k, (float) unison);
        set (palix::slot::det + k, 0.3f);
    }

    palix::PALIXSound sound;
    std::vector<std::unique_ptr<palix::PALIXVoice>> voices;
    for (int v = 0; v < 16; ++v)
    {
        auto voice = std::make_unique<palix::PALIXVoice> (&table, tables.get(), nullptr);
        voice->voiceIndex = v;
        voice->setCurrentPlaybackSampleRate (sampleRate);
        voice->startNote (48 + v, 0.8f, &sound, 8192);
        voices.push_back (std::move (voice));
    }

    juce::AudioBuffer<float> buffer (8, frames);
    for (auto _ : state)
    {
        buffer.clear();
        for (auto& voice : voices)
            voice->renderNextBlock (buffer, 0, frames);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) frames * 1.0e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SixteenVoicesFourWaveOperators)
    ->ArgNames ({ "unison", "rate", "block" })
    ->ArgsProduct ({ { 1, 8 }, { 48000, 96000 }, { 32, 512 } });

// The full render: 16 voices of four sine operators with every entry of the FM
// matrix (feedback included) active, ns per output sample. With `ramped` set, a
// level modulation changes every block, so the loop also runs its amplitude ramps.
static void BM_SixteenVoicesFullFmMatrix (benchmark::State& state)
{
    const bool ramped = state.range (0) != 0;
    const double sampleRate = (double) state.range (1);
    const int frames = (int) state.range (2);

    std::array<std::atomic<float>, 363> values {};
    palix::ParamTable table {};
    table.fill (nullptr);
    auto set = [&] (int index, float v)
    {
        values[(size_t) index].store (v);
        table[(size_t) index] = &values[(size_t) index];
    };

    auto tables = std::make_unique<palix::HarmonicTableBlock>();
    for (int k = 0; k < 4; ++k)
    {
        tables->tables[3 * k] = palix::makeSineHarmonicTable();
        tables->tables[3 * k].buildMips ((float) sampleRate);
        set (palix::slot::out + k, 0.25f);
        set (palix::slot::level + k, 0.8f);
        set (palix::slot::coarse + k, (float) (k + 1));
        set (palix::slot::fb + k, 0.1f);
        for (int j = 0; j < 4; ++j)
            if (j != k)
                set (palix::slot::fmAmount (k, j), 0.15f);
    }

    palix::PALIXSound sound;
    std::vector<std::unique_ptr<palix::PALIXVoice>> voices;
    for (int v = 0; v < 16; ++v)
    {
        auto voice = std::make_unique<palix::PALIXVoice> (&table, tables.get(), nullptr);
        voice->voiceIndex = v;
        voice->setCurrentPlaybackSampleRate (sampleRate);
        voice->startNote (48 + v, 0.8f, &sound, 8192);
        voices.push_back (std::move (voice));
    }

    juce::AudioBuffer<float> buffer (8, frames);
    int round = 0;
    for (auto _ : state)
    {
        buffer.clear();
        ++round;
        for (auto& voice : voices)
        {
            if (ramped)
                voice->modValues[17] = 0.05f * (float) (round & 1);
            voice->renderNextBlock (buffer, 0, frames);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) frames * 1.0e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
    state.counters["ns_per_op_sample"] = benchmark::Counter ((double) frames * 64.0 * 1.0e-9,
                                                             benchmark::Counter::kIsIterationInvariantRate
                                                                 | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SixteenVoicesFullFmMatrix)
    ->ArgNames ({ "ramped", "rate", "block" })
    ->ArgsProduct ({ { 0, 1 }, { 48000 }, { 32, 512 } });
