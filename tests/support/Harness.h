#pragma once

// Plays the processor in-process, without a host: notes in, audio out.
#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

namespace varn::test
{
struct Event
{
    int sample = 0; // absolute offset from the start of the render call
    juce::MidiMessage message;
};

class Harness
{
public:
    explicit Harness (double sampleRate = 48000.0, int blockSize = 512);
    ~Harness();

    PALIXAudioProcessor& processor() noexcept { return *proc; }

    // Renders in host blocks of the prepared size (or `blockOverride` frames when given).
    juce::AudioBuffer<float> render (int numSamples, const std::vector<Event>& events = {},
                                     int blockOverride = 0);

    // Sets a parameter by id to a normalised value, as a host would.
    bool setNormalised (const juce::String& id, float value);

    double sampleRate() const noexcept { return rate; }
    int blockSize() const noexcept { return block; }

    // Heap allocations the audio callback made during the last render, after its first block:
    // through operator new, and through malloc where the build counts it (AllocationScope).
    std::size_t allocationsInLastRender() const noexcept { return lastAllocations; }
    std::size_t mallocsInLastRender() const noexcept { return lastMallocs; }

private:
    std::unique_ptr<PALIXAudioProcessor> proc;
    double rate;
    int block;
    bool firstBlockDone = false;
    std::size_t lastAllocations = 0;
    std::size_t lastMallocs = 0;
};

// Simple analysis of rendered audio.
float peak (const juce::AudioBuffer<float>&, int channel = -1);
float rms (const juce::AudioBuffer<float>&, int channel, int start = 0, int length = -1);
bool allFinite (const juce::AudioBuffer<float>&);
// Frequency of the strongest spectral peak (Hann window, parabolic interpolation).
double dominantFrequency (const juce::AudioBuffer<float>&, int channel, double sampleRate, int start = 0,
                          int length = 16384);
} // namespace varn::test
