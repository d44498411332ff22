/*
 * Drives the processor as a host would and measures the audio it returns. The constructor prepares
 * it, render feeds it MIDI and silent input block by block, and the destructor releases its
 * resources. The processor lives as long as the harness, so one render call continues from the
 * state the last one left. Only the first block of the harness's life is left out of the
 * allocation counts; later render calls count from their first block on.
 */
#include "support/Harness.h"
#include "support/AllocCounter.h"

#include <juce_dsp/juce_dsp.h>

namespace varn::test
{
Harness::Harness (double sampleRate, int blockSize)
    : proc (std::make_unique<PALIXAudioProcessor>()), rate (sampleRate), block (blockSize)
{
    // Comes first so that the processor already knows its rate and block size inside
    // prepareToPlay.
    proc->setRateAndBufferSizeDetails (rate, block);
    proc->prepareToPlay (rate, block);
}

Harness::~Harness()
{
    proc->releaseResources();
}

juce::AudioBuffer<float> Harness::render (int numSamples, const std::vector<Event>& events, int blockOverride)
{
    const int step = blockOverride > 0 ? blockOverride : block;
    // At least two, because channels 0 and 1 are copied out below even when the processor has
    // fewer.
    const int channels = juce::jmax (2, proc->getTotalNumInputChannels(), proc->getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (2, numSamples);
    out.clear();
    juce::AudioBuffer<float> io (channels, step);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    lastAllocations = 0;
    lastMallocs = 0;

    for (int pos = 0; pos < numSamples; pos += step)
    {
        const int n = juce::jmin (step, numSamples - pos);
        // The last block may be short: 1000 samples in steps of 512 give 512 and 488. The final
        // true keeps the memory already allocated.
        io.setSize (channels, n, false, false, true);
        io.clear();
        midi.clear();
        // Times become relative to the block: sample 600 falls into the block from 512 and is sent
        // at 88. Events outside the rendered range are never sent.
        for (const auto& e : events)
            if (e.sample >= pos && e.sample < pos + n)
                midi.addEvent (e.message, e.sample - pos);
        {
            // Surrounds processBlock alone, so the harness's own allocations do not count.
            AllocationScope scope;
            proc->processBlock (io, midi);
            if (firstBlockDone)
            {
                lastAllocations += scope.count();
                lastMallocs += scope.mallocs();
            }
        }
        firstBlockDone = true;
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, io, ch, 0, n);
    }
    return out;
}

bool Harness::setNormalised (const juce::String& id, float value)
{
    for (auto* p : proc->getParameters())
        if (auto* rp = dynamic_cast<juce::RangedAudioParameter*> (p); rp != nullptr && rp->getParameterID() == id)
        {
            rp->setValueNotifyingHost (value);
            return true;
        }
    return false;
}

float peak (const juce::AudioBuffer<float>& b, int channel)
{
    float m = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        if (channel < 0 || ch == channel)
            m = juce::jmax (m, b.getMagnitude (ch, 0, b.getNumSamples()));
    return m;
}

float rms (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    if (length < 0)
        length = b.getNumSamples() - start;
    return b.getRMSLevel (channel, start, length);
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

double dominantFrequency (const juce::AudioBuffer<float>& b, int channel, double sampleRate, int start, int length)
{
    // Rounds the length up to a power of two: 10000 becomes 16384, and that many samples are read,
    // with zeros after the buffer's end.
    int order = 1;
    while ((1 << order) < length)
        ++order;
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    // Twice the transform size, because the FFT call uses the second half as working space.
    std::vector<float> data ((size_t) n * 2, 0.0f);
    for (int i = 0; i < n && start + i < b.getNumSamples(); ++i)
    {
        const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (n - 1));
        data[(size_t) i] = b.getSample (channel, start + i) * w;
    }
    fft.performFrequencyOnlyForwardTransform (data.data());
    // Starts above bin 0 and stops short of the last bins, so both neighbours of best exist.
    int best = 1;
    for (int i = 2; i < n / 2 - 1; ++i)
        if (data[(size_t) i] > data[(size_t) best])
            best = i;
    const double a = std::log (data[(size_t) best - 1] + 1e-20), c = std::log (data[(size_t) best] + 1e-20),
                 d = std::log (data[(size_t) best + 1] + 1e-20);
    // The peak of a parabola through the three log magnitudes, as a fraction of a bin. At 48000 Hz
    // and 16384 points, bin 150 with an offset of 0.2 gives about 440.04 Hz.
    const double offset = 0.5 * (a - d) / (a - 2.0 * c + d);
    return ((double) best + offset) * sampleRate / (double) n;
}
} // namespace varn::test
