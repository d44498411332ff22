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
