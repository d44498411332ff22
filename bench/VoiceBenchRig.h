#pragma once

// What the voice benchmarks share: a parameter table that owns its values, sixteen
// voices holding notes, and the per-sample cost counters.

#include "engine/voice/Voice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace voicebench
{

// Parameter values for the voices; a slot never set stays null (its default).
struct BenchParams
{
    BenchParams() noexcept { table.fill (nullptr); }

    void set (int index, float v)
    {
        values[(size_t) index].store (v);
        table[(size_t) index] = &values[(size_t) index];
    }

    std::array<std::atomic<float>, 363> values {};
    palix::ParamTable table {};
};

// Every operator's first table buffer holds `table`, built for the rate.
inline std::unique_ptr<palix::HarmonicTableBlock> operatorTables (const palix::HarmonicTable& table, double sampleRate)
{
    auto tables = std::make_unique<palix::HarmonicTableBlock>();
    for (int k = 0; k < 4; ++k)
    {
        tables->tables[3 * k] = table;
        tables->tables[3 * k].buildMips ((float) sampleRate);
    }
    return tables;
}

// Sixteen voices holding notes 48..63 at velocity 0.8.
inline std::vector<std::unique_ptr<palix::PALIXVoice>> startSixteenVoices (const BenchParams& params,
                                                                          palix::HarmonicTableBlock* tables,
                                                                          palix::PALIXSound& sound,
                                                                          double sampleRate,
                                                                          palix::ModRouteBank* bank = nullptr,
                                                                          const palix::VoiceLinks* links = nullptr)
{
    std::vector<std::unique_ptr<palix::PALIXVoice>> voices;
    for (int v = 0; v < 16; ++v)
    {
        auto voice = std::make_unique<palix::PALIXVoice> (&params.table, tables, bank, links);
        voice->voiceIndex = v;
        voice->setCurrentPlaybackSampleRate (sampleRate);
        voice->startNote (48 + v, 0.8f, &sound, 8192);
        voices.push_back (std::move (voice));
    }
    return voices;
}

// One block of every voice into the cleared buffer, the voices rendered together as
// the synthesiser renders them.
inline void renderBlock (const std::vector<std::unique_ptr<palix::PALIXVoice>>& voices,
                         juce::AudioBuffer<float>& buffer, int frames)
{
    buffer.clear();
    palix::PALIXVoice* list[16] {};
    int count = 0;
    for (auto& voice : voices)
        if (count < 16)
            list[count++] = voice.get();
    palix::PALIXVoice::renderVoices (list, count, buffer, 0, frames);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
}

// Sets counter `name` to the time per one of `perIteration` units of an iteration.
inline void setNsPer (benchmark::State& state, const char* name, double perIteration)
{
    state.counters[name] = benchmark::Counter (perIteration * 1.0e-9,
                                               benchmark::Counter::kIsIterationInvariantRate
                                                   | benchmark::Counter::kInvert);
}

} // namespace voicebench
