#include "processor/PluginProcessor.h"
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// Cost of one host block through the processor.
static void BM_ProcessBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int frames = (int) state.range (0);
    PALIXAudioProcessor p;
    p.prepareToPlay (48000.0, frames);
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (BM_ProcessBlock)->Arg (32)->Arg (512)->Arg (8192);

// The callback's own overhead with no note sounding: sub-block bookkeeping, the MIDI
// stages, voice settings, the idle voices, master gain, clipper and meters.
// Arguments: frames per block, sample rate in Hz.
static void BM_CallbackOverhead (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int frames = (int) state.range (0);
    const double rate = (double) state.range (1);
    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (rate, frames);
    p.prepareToPlay (rate, frames);
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["ns_per_block"] = benchmark::Counter ((double) state.iterations(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["block_load"] = benchmark::Counter ((double) state.iterations() * frames / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_CallbackOverhead)
    ->ArgsProduct ({ { 32, 64, 512, 2048, 8192 }, { 44100, 48000, 96000 } })
    ->Unit (benchmark::kMicrosecond);

// A full modulation matrix: 256 rows over all 32 sources (the four generators on the
// global pitch, the others spread over operator, filter, FX and master destinations)
// with 16 voices sounding. Arguments: frames per block.
static void BM_ModulatedBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int frames = (int) state.range (0);
    const double rate = 48000.0;
    PALIXAudioProcessor p;
    p.setRateAndBufferSizeDetails (rate, frames);
    p.prepareToPlay (rate, frames);

    const char* targets[] = { "op.A.level", "op.B.pan", "fx.0.mix", "master.vol", "op.C.fine", "filter.0.cutoff",
                              "fx.3.p2", "op.D.level" };
    juce::Array<juce::var> rows;
    for (int i = 0; i < 256; ++i)
    {
        const int source = i % 32;
        auto* o = new juce::DynamicObject();
        o->setProperty ("modIdx", source);
        o->setProperty ("target", source < 4 ? juce::String ("global.pitch") : juce::String (targets[i % 8]));
        o->setProperty ("depth", 0.01);
        o->setProperty ("bipolar", (i & 1) != 0);
        rows.add (juce::var (o));
    }
    p.setModAssignmentsFromVar (juce::var (rows));

    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    for (int k = 0; k < 16; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * k, (juce::uint8) 90), 0);
    p.processBlock (buffer, midi);
    midi.clear();

    for (auto _ : state)
    {
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["block_load"] = benchmark::Counter ((double) state.iterations() * frames / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ModulatedBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
