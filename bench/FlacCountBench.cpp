// What counting a FLAC stream's frames costs the gate (af::inspect), against decoding the stream
// as a sample: a minute of quiet 24-bit stereo noise at 48 kHz as the framework writes it (the
// frames walked as laid), the same stream cut short at 60 % of its bytes (the linked decoder
// counting what follows the last whole frame), and the same stream with a byte of its first frame
// damaged (the linked decoder counting all of it).
#include "engine/voice/AudioFileGate.h"
#include "engine/voice/SampleStore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace
{
const juce::MemoryBlock& minuteOfFlac()
{
    static const juce::MemoryBlock bytes = []
    {
        juce::AudioBuffer<float> audio (2, 48000 * 59);
        uint32_t x = 0x2545f491u;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                audio.setSample (c, i, 0.0015f * ((float) (x >> 8) / 8388608.0f - 1.0f));
            }
        juce::MemoryBlock m;
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (m, false), 48000.0, 2, 24, {}, 5));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        writer.reset();
        return m;
    }();
    return bytes;
}

void countFrames (benchmark::State& state, const juce::MemoryBlock& m, size_t bytes)
{
    for (auto _ : state)
    {
        juce::MemoryInputStream in (m.getData(), bytes, false);
        const auto found = palix::audiofile::inspect (in);
        if (found.verdict != palix::audiofile::Verdict::readable)
            state.SkipWithError ("the stream was refused");
        benchmark::DoNotOptimize (found.countedFrames);
    }
    state.counters["flac_MB"] = (double) bytes / 1.0e6;
}
} // namespace

static void BM_FlacCountOfAMinute (benchmark::State& state) { countFrames (state, minuteOfFlac(), minuteOfFlac().getSize()); }
BENCHMARK (BM_FlacCountOfAMinute)->Unit (benchmark::kMillisecond);

static void BM_FlacCountOfAMinuteCutShort (benchmark::State& state)
{
    countFrames (state, minuteOfFlac(), minuteOfFlac().getSize() * 6 / 10);
}
BENCHMARK (BM_FlacCountOfAMinuteCutShort)->Unit (benchmark::kMillisecond);

static void BM_FlacCountOfAMinuteDamagedAtItsStart (benchmark::State& state)
{
    static const juce::MemoryBlock damaged = []
    {
        auto m = minuteOfFlac();
        // A byte of the first frame's audio: the metadata takes well under 2000 bytes.
        static_cast<uint8_t*> (m.getData())[2000] ^= 0x5a;
        return m;
    }();
    countFrames (state, damaged, damaged.getSize());
}
BENCHMARK (BM_FlacCountOfAMinuteDamagedAtItsStart)->Unit (benchmark::kMillisecond);

static void BM_FlacSampleOfAMinute (benchmark::State& state)
{
    const auto& m = minuteOfFlac();
    for (auto _ : state)
    {
        auto s = palix::smp::loadSampleBytes (m.getData(), m.getSize());
        if (s == nullptr)
            state.SkipWithError ("the stream did not load");
        benchmark::DoNotOptimize (s);
    }
}
BENCHMARK (BM_FlacSampleOfAMinute)->Unit (benchmark::kMillisecond);
