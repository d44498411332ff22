#include "engine/voice/Voice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Cost of the NOISE, PLUCK and FORMANT sources: 16 voices of four audible operators
// of one source (1 NOISE, 3 PLUCK, 4 FORMANT) with `unison` copies, rendered into the
// eight operator buses; ns per output sample and per operator sample. The noise runs
// pink with tilt and crunch; the strings have stiffness and a pick comb; the formant
// bank blends in breath noise.
static void BM_SixteenVoicesSynthSources (benchmark::State& state)
{
    const int source = (int) state.range (0);
    const int unison = (int) state.range (1);
    const int frames = (int) state.range (2);
    const double sampleRate = 48000.0;

    std::array<std::atomic<float>, 363> values {};
    palix::ParamTable table {};
    table.fill (nullptr);
    auto set = [&] (int index, float v)
    {
        values[(size_t) index].store (v);
        table[(size_t) index] = &values[(size_t) index];
    };

    // "op.*.ncolour" 77, "crunch" 81, "tilt" 85, "ppick" 122, "pstretch" 126, "breath" 142.
    auto tables = std::make_unique<palix::HarmonicTableBlock>();
    for (int k = 0; k < 4; ++k)
    {
        tables->tables[3 * k] = palix::makeSawHarmonicTable();
        tables->tables[3 * k].buildMips ((float) sampleRate);
        set (palix::slot::src + k, (float) source);
        set (palix::slot::out + k, 0.5f);
        set (palix::slot::level + k, 0.5f);
        set (palix::slot::coarse + k, (float) (k + 1));
        set (palix::slot::uni + k, (float) unison);
        set (palix::slot::det + k, 0.3f);
        set (77 + k, 1.0f);
        set (81 + k, 0.2f);
        set (85 + k, 0.4f);
        set (122 + k, 0.3f);
        set (126 + k, 0.2f);
        set (142 + k, 0.3f);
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
    state.counters["ns_per_op_sample"] = benchmark::Counter ((double) frames * 64.0 * 1.0e-9,
                                                             benchmark::Counter::kIsIterationInvariantRate
                                                                 | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SixteenVoicesSynthSources)
    ->ArgNames ({ "source", "unison", "block" })
    ->ArgsProduct ({ { 1, 3, 4 }, { 1, 8 }, { 256 } });
