// What restoring an operator's sample costs: the embedded text of a 10 MB FLAC stream decoded
// against the same bytes read from a file (the embedded one should take at most 1.5 times as
// long), and a host restore of a sound that embeds four samples of a minute, into a new instance
// and into one that plays that sound already.
#include "PrivatePatches.h"
#include "engine/voice/SampleStore.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>

namespace
{
// Stereo noise at 48 kHz, quiet enough that its 24-bit FLAC takes about 170 kB a second.
std::shared_ptr<palix::smp::SampleData> noiseSample (double seconds)
{
    auto s = std::make_shared<palix::smp::SampleData>();
    s->channels = 2;
    s->sampleRate = 48000.0;
    s->length = (uint32_t) (seconds * s->sampleRate);
    s->audio.setSize (2, (int) s->length + 2 * palix::smp::SampleData::guard);
    s->audio.clear();
    uint32_t x = 0x2545f491u;
    for (int c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < s->length; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            s->audio.setSample (c, (int) i + palix::smp::SampleData::guard, 0.0015f * ((float) (x >> 8) / 8388608.0f - 1.0f));
        }
    return s;
}

juce::File benchFolder()
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-bench-samples");
    f.createDirectory();
    return f;
}

// One 59 s sample as the state embeds it, and the same FLAC bytes as a file.
struct EmbeddedAndFile
{
    juce::String text;
    juce::File file;
    size_t bytes = 0;

    EmbeddedAndFile()
    {
        text = palix::smp::encodeSampleForState (*noiseSample (59.0));
        juce::MemoryBlock flac;
        flac.fromBase64Encoding (text);
        bytes = flac.getSize();
        file = benchFolder().getChildFile ("embedded-59s.flac");
        file.replaceWithData (flac.getData(), flac.getSize());
    }
};

const EmbeddedAndFile& embeddedAndFile()
{
    static const EmbeddedAndFile e;
    return e;
}
} // namespace

static void BM_SampleFromFile (benchmark::State& state)
{
    const auto& e = embeddedAndFile();
    for (auto _ : state)
    {
        auto s = palix::smp::loadSampleFile (e.file);
        if (s == nullptr)
            state.SkipWithError ("the file did not load");
        benchmark::DoNotOptimize (s);
    }
    state.counters["flac_MB"] = (double) e.bytes / 1.0e6;
}
BENCHMARK (BM_SampleFromFile)->Unit (benchmark::kMillisecond);

static void BM_SampleFromState (benchmark::State& state)
{
    const auto& e = embeddedAndFile();
    for (auto _ : state)
    {
        auto s = palix::smp::decodeSampleFromState (e.text, 48000.0, "bench", (uint64_t) e.bytes);
        if (s == nullptr)
            state.SkipWithError ("the embedded sample did not restore");
        benchmark::DoNotOptimize (s);
    }
    state.counters["flac_MB"] = (double) e.bytes / 1.0e6;
}
BENCHMARK (BM_SampleFromState)->Unit (benchmark::kMillisecond);

// Both in turn, each iteration: the time of the embedded sample over the file's, which load on
// the machine moves for both alike.
static void BM_SampleFromStateOverFile (benchmark::State& state)
{
    const auto& e = embeddedAndFile();
    double fileSeconds = 0.0, stateSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        auto fromFile = palix::smp::loadSampleFile (e.file);
        const auto t1 = std::chrono::steady_clock::now();
        auto fromState = palix::smp::decodeSampleFromState (e.text, 48000.0, "bench", (uint64_t) e.bytes);
        const auto t2 = std::chrono::steady_clock::now();
        if (fromFile == nullptr || fromState == nullptr)
            state.SkipWithError ("a sample did not load");
        fileSeconds += std::chrono::duration<double> (t1 - t0).count();
        stateSeconds += std::chrono::duration<double> (t2 - t1).count();
    }
    state.counters["state_over_file"] = stateSeconds / std::max (fileSeconds, 1.0e-9);
}
BENCHMARK (BM_SampleFromStateOverFile)->Unit (benchmark::kMillisecond);

namespace
{
// A host's state of a sound whose four operators embed a 60 s stereo sample at 48 kHz each.
const juce::MemoryBlock& fourEmbeddedSamples()
{
    static const juce::MemoryBlock chunk = []
    {
        juce::MemoryBlock c;
        PALIXAudioProcessor source;
        juce::WavAudioFormat wav;
        for (int op = 0; op < 4; ++op)
        {
            const auto sample = noiseSample (60.0);
            const auto file = benchFolder().getChildFile ("op" + juce::String (op) + ".wav");
            file.deleteFile();
            {
                auto* out = file.createOutputStream().release();
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, 48000.0, 2, 24, {}, 0));
                if (writer == nullptr)
                {
                    delete out;
                    return c;
                }
                writer->writeFromAudioSampleBuffer (sample->audio, palix::smp::SampleData::guard, (int) sample->length);
            }
            if (source.loadOperatorSampleFile (op, file).isNotEmpty() || ! source.setOperatorSampleEmbeddedWithUndo (op, true))
                return c;
        }
        source.getStateInformation (c);
        return c;
    }();
    return chunk;
}
} // namespace

// A host restore (setStateInformation) of that state into a new instance, as a host opens a
// project.
static void BM_RestoreFourEmbeddedSamples (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    varn::bench::usePrivatePatchesFolder();
    const auto& chunk = fourEmbeddedSamples();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = std::make_unique<PALIXAudioProcessor>();
        state.ResumeTiming();
        p->setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (p->getOperatorSample (3) == nullptr)
            state.SkipWithError ("the samples did not restore");
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    state.counters["state_MB"] = (double) chunk.getSize() / 1.0e6;
}
BENCHMARK (BM_RestoreFourEmbeddedSamples)->Unit (benchmark::kMillisecond)->Iterations (3);

// The same restore into an instance that plays that sound already: the restore first keeps the
// sound it replaces (embedding its samples again), then decodes the new one.
static void BM_RestoreFourEmbeddedSamplesOverThem (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    varn::bench::usePrivatePatchesFolder();
    const auto& chunk = fourEmbeddedSamples();
    PALIXAudioProcessor p;
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    for (auto _ : state)
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (p.getOperatorSample (3) == nullptr)
            state.SkipWithError ("the samples did not restore");
    }
    state.counters["state_MB"] = (double) chunk.getSize() / 1.0e6;
}
BENCHMARK (BM_RestoreFourEmbeddedSamplesOverThem)->Unit (benchmark::kMillisecond)->Iterations (3);
