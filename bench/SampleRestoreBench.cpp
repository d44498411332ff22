// What restoring an operator's sample costs: the embedded text of a 10 MB FLAC stream decoded
// against the same bytes read from a file (the embedded one should take at most 1.5 times as
// long), a host restore of a sound that embeds four samples of a minute, into a new instance
// and into one that plays that sound already, the same project restored three times into one
// instance (the third should take at most 1.5 times as long as the first), and a restore whose
// embedded text comes in lines against the same text in one line.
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
#include <string>

namespace
{
// Stereo noise, quiet enough that its 24-bit FLAC takes about 170 kB a second at 48 kHz.
std::shared_ptr<palix::smp::SampleData> noiseSample (double seconds, double rate = 48000.0)
{
    auto s = std::make_shared<palix::smp::SampleData>();
    s->channels = 2;
    s->sampleRate = rate;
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

// A host's state of a sound whose first `count` operators embed `seconds` of stereo noise at
// `rate` each, set in memory as a restore would.
juce::MemoryBlock projectChunk (int count, double seconds, double rate)
{
    juce::MemoryBlock c;
    PALIXAudioProcessor source;
    for (int op = 0; op < count; ++op)
    {
        const auto name = "take " + juce::String (op + 1);
        const PALIXAudioProcessor::OperatorSampleRef ref { "/samples/" + name + ".wav", name + ".wav", 0, true };
        if (source.setOperatorSample (op, ref, noiseSample (seconds, rate)).isNotEmpty())
            return c;
    }
    source.getStateInformation (c);
    return c;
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
// sound it replaces (in the texts its samples came in), then decodes the new one.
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

namespace
{
// A host's state of a project whose sound embeds stereo noise: kind 0 one sample of 59 s at
// 48 kHz, kind 1 two of 60 s at 96 kHz.
const juce::MemoryBlock& projectWithEmbeddedSamples (int64_t kind)
{
    static const juce::MemoryBlock chunks[2] = { [] { return projectChunk (1, 59.0, 48000.0); }(),
                                                 [] { return projectChunk (2, 60.0, 96000.0); }() };
    return chunks[kind == 0 ? 0 : 1];
}
} // namespace

// A host applying a project's state three times to one instance, as it does when it opens the
// project, then applies the session again or steps through its own undo: the third restore
// (the iteration's time) should cost what the first does, which the counters compare.
static void BM_RestoreProjectThreeTimes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    varn::bench::usePrivatePatchesFolder();
    const auto& chunk = projectWithEmbeddedSamples (state.range (0));
    double first = 0.0, third = 0.0;
    for (auto _ : state)
    {
        auto p = std::make_unique<PALIXAudioProcessor>();
        double seconds[3] {};
        for (auto& s : seconds)
        {
            const auto t0 = std::chrono::steady_clock::now();
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            s = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
            // The replaced samples go as they would after the audio thread's next blocks.
            p->sampleStore.playbackPrepared();
        }
        if (p->getOperatorSample (0) == nullptr)
            state.SkipWithError ("the samples did not restore");
        first += seconds[0];
        third += seconds[2];
        state.SetIterationTime (seconds[2]);
        p.reset();
    }
    const auto n = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["first_ms"] = first / n * 1000.0;
    state.counters["third_ms"] = third / n * 1000.0;
    state.counters["third_over_first"] = third / std::max (first, 1.0e-9);
    state.counters["state_MB"] = (double) chunk.getSize() / 1.0e6;
}
BENCHMARK (BM_RestoreProjectThreeTimes)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

namespace
{
// The same state with each embedded text in lines of 76 characters ended by "\r\n", as another
// XML library writes a text with line breaks: the document holds each line end as "&#13;&#10;".
juce::MemoryBlock withTextsInLines (const juce::MemoryBlock& chunk)
{
    juce::MemoryBlock out;
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (xml == nullptr || xml->getChildByName ("OpSamples") == nullptr)
        return out;
    for (auto* entry : xml->getChildByName ("OpSamples")->getChildIterator())
    {
        // The text is ASCII: its lines are cut in its bytes.
        const auto text = entry->getStringAttribute ("flac").toStdString();
        const auto dot = text.find ('.');
        std::string lines = text.substr (0, dot + 1);
        for (size_t i = dot + 1; i < text.size(); i += 76)
            lines.append (text, i, 76).append ("\r\n");
        entry->setAttribute ("flac", juce::String (lines));
    }
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

double restoreSeconds (const juce::MemoryBlock& chunk, bool& restored)
{
    auto p = std::make_unique<PALIXAudioProcessor>();
    const auto t0 = std::chrono::steady_clock::now();
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    restored = restored && p->getOperatorSample (0) != nullptr;
    return seconds;
}
} // namespace

// A host restore of a sound that embeds one sample of 20 s or 60 s (stereo noise at 48 kHz),
// its text in one line and in lines, into a new instance each: the lines' time over the one
// line's (which load on the machine moves for both alike).
static void BM_RestoreEmbeddedTextInLines (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    varn::bench::usePrivatePatchesFolder();
    const auto oneLine = projectChunk (1, (double) state.range (0), 48000.0);
    const auto inLines = withTextsInLines (oneLine);
    double oneLineSeconds = 0.0, linesSeconds = 0.0;
    bool restored = inLines.getSize() > oneLine.getSize();
    for (auto _ : state)
    {
        oneLineSeconds += restoreSeconds (oneLine, restored);
        linesSeconds += restoreSeconds (inLines, restored);
    }
    if (! restored)
        state.SkipWithError ("a sample did not restore");
    const auto n = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["one_line_ms"] = oneLineSeconds / n * 1000.0;
    state.counters["lines_ms"] = linesSeconds / n * 1000.0;
    state.counters["lines_over_one_line"] = linesSeconds / std::max (oneLineSeconds, 1.0e-9);
    state.counters["state_MB"] = (double) inLines.getSize() / 1.0e6;
}
BENCHMARK (BM_RestoreEmbeddedTextInLines)->Arg (20)->Arg (60)->Iterations (1)->Unit (benchmark::kMillisecond);
