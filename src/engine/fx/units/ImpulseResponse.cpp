#include "engine/fx/units/ImpulseResponse.h"

#include "engine/fx/units/IrEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace palix
{
//==============================================================================
// Picture

std::shared_ptr<const IrWave> makeIrWave (const juce::AudioBuffer<float>& response, double sampleRate)
{
    const int numChannels = response.getNumChannels();
    const int numSamples = response.getNumSamples();
    if (numChannels <= 0 || numSamples <= 0 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return {};

    float peak = 0.0f;
    for (int c = 0; c < numChannels; ++c)
        peak = std::max (peak, response.getMagnitude (c, 0, numSamples));
    if (! (peak > 1.0e-9f) || ! std::isfinite (peak))
        return {};

    // The part above -60 dB of the peak, over the pictured channels.
    const int pictured = std::min (numChannels, 2);
    const float threshold = peak * 0.001f;
    int start = numSamples, end = -1;
    for (int c = 0; c < pictured; ++c)
    {
        const float* x = response.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (x[i]) > threshold)
            {
                start = std::min (start, i);
                break;
            }
        for (int i = numSamples - 1; i >= 0; --i)
            if (std::abs (x[i]) > threshold)
            {
                end = std::max (end, i);
                break;
            }
    }
    if (end < start)
        return {};

    auto wave = std::make_shared<IrWave>();
    wave->channels = pictured;
    const juce::int64 len = (juce::int64) end - start + 1;
    wave->seconds = (double) len / sampleRate;

    for (int c = 0; c < pictured; ++c)
    {
        const float* x = response.getReadPointer (c);
        auto& envelope = c == 0 ? wave->envelopeLeft : wave->envelopeRight;
        for (int j = 0; j < IrWave::numPoints; ++j)
        {
            const auto first = start + (int) ((juce::int64) j * len / IrWave::numPoints);
            const auto stop = std::max (start + (int) ((juce::int64) (j + 1) * len / IrWave::numPoints), first + 1);
            float segmentPeak = 0.0f;
            for (int i = first; i < stop && i <= end; ++i)
                segmentPeak = std::max (segmentPeak, std::abs (x[i]));
            envelope[(size_t) j] = std::min (segmentPeak / peak, 1.0f);
        }
    }
    if (pictured == 1)
        wave->envelopeRight = wave->envelopeLeft;
    return wave;
}

//==============================================================================
// Reading a file

namespace
{
    IrFileContents refused (const juce::String& text)
    {
        IrFileContents result;
        result.error = text;
        return result;
    }

    bool isUncompressed (const juce::AudioFormatReader& reader)
    {
        const auto& name = reader.getFormatName();
        return name.containsIgnoreCase ("WAV") || name.containsIgnoreCase ("AIFF");
    }
} // namespace

IrFileContents readImpulseResponseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return refused ("The impulse response file \"" + file.getFileName() + "\" was not found.");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return refused ("\"" + file.getFileName() + "\" is not an audio file that can be read as an impulse response.");

    const auto channels = (juce::int64) reader->numChannels;
    const auto length = reader->lengthInSamples;
    const double rate = reader->sampleRate;

    if (channels <= 0 || length <= 0)
        return refused ("The impulse response file \"" + file.getFileName() + "\" holds no samples.");
    if (channels > IrFileLimits::maxChannels)
        return refused ("The impulse response has " + juce::String (channels) + " channels; at most "
                        + juce::String (IrFileLimits::maxChannels) + " can be loaded.");
    if (! std::isfinite (rate) || rate < IrFileLimits::minRate || rate > IrFileLimits::maxRate)
        return refused ("The impulse response's sample rate (" + juce::String (rate, 0)
                        + " Hz) lies outside 8000 to 384000 Hz.");
    if ((double) length > IrFileLimits::maxSeconds * rate)
        return refused ("The impulse response is " + juce::String ((double) length / rate, 1)
                        + " s long; at most 20 s can be loaded.");
    if (length * channels > IrFileLimits::maxSamplesTotal)
        return refused ("The impulse response is too large to load (" + juce::String (length) + " samples x "
                        + juce::String (channels) + " channels).");
    if (isUncompressed (*reader))
    {
        const auto bytesPerSample = (juce::int64) std::max (1u, reader->bitsPerSample / 8u);
        if (length * channels * bytesPerSample > file.getSize())
            return refused ("The impulse response file \"" + file.getFileName()
                            + "\" is shorter than its header claims; it may be damaged.");
    }

    IrFileContents result;
    try
    {
        result.buffer.setSize ((int) channels, (int) length, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        return refused ("There is not enough memory to load the impulse response.");
    }
    if (! reader->read (result.buffer.getArrayOfWritePointers(), (int) channels, 0, (int) length))
        return refused ("The impulse response file \"" + file.getFileName() + "\" could not be read.");

    // Samples that are not finite would poison the convolution; they read as silence.
    for (int c = 0; c < (int) channels; ++c)
    {
        float* x = result.buffer.getWritePointer (c);
        for (int i = 0; i < (int) length; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0f;
    }
    result.sampleRate = rate;
    return result;
}

//==============================================================================
// The slot's record

namespace fx
{
SlotImpulseResponse::SlotImpulseResponse() = default;
SlotImpulseResponse::~SlotImpulseResponse() = default;

bool SlotImpulseResponse::ensureEngine (bool prepared, double sampleRate, int maximumBlock)
{
    if (getConvolution() != nullptr)
        return true;

    try
    {
        auto queue = std::make_unique<juce::dsp::ConvolutionMessageQueue> (1000); // starts its thread
        auto engine = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { 2048 }, *queue);
        auto fileChain = std::make_unique<IrFileChain>();
        bool enginePreparedNow = false;
        if (prepared)
        {
            engine->prepare ({ sampleRate, (juce::uint32) std::max (16, maximumBlock), 2 });
            enginePreparedNow = true;
        }
        fileChain->prepare (sampleRate > 0.0 ? sampleRate : 44100.0);

        queueOwner = std::move (queue);
        chainOwner = std::move (fileChain);
        convolutionOwner = std::move (engine);
        enginePrepared.store (enginePreparedNow, std::memory_order_release);
        // The audio thread takes the engine's presence as the sign that the chain exists.
        chain.store (chainOwner.get(), std::memory_order_release);
        convolution.store (convolutionOwner.get(), std::memory_order_release);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void SlotImpulseResponse::prepare (double sampleRate, int maximumBlock)
{
    if (convolutionOwner == nullptr)
        return;
    convolutionOwner->prepare ({ sampleRate, (juce::uint32) std::max (16, maximumBlock), 2 });
    enginePrepared.store (true, std::memory_order_release);
    if (chainOwner != nullptr)
        chainOwner->prepare (sampleRate > 0.0 ? sampleRate : 44100.0);
}

void SlotImpulseResponse::setPending (juce::AudioBuffer<float>&& response, double sampleRate)
{
    juce::AudioBuffer<float> replaced; // freed after the lock is released
    {
        const juce::SpinLock::ScopedLockType lock (bufferLock);
        replaced = std::move (pendingBuffer);
        pendingBuffer = std::move (response);
        pendingRate = sampleRate;
        pendingFlag.store (true, std::memory_order_release);
    }
    setLoaded (true);
}

void SlotImpulseResponse::takePending() noexcept
{
    if (! pendingFlag.load (std::memory_order_acquire))
        return;
    auto* engine = getConvolution();
    if (engine == nullptr)
        return;

    const juce::SpinLock::ScopedTryLockType lock (bufferLock);
    if (! lock.isLocked())
        return; // the message thread is writing: try again next block

    // The buffer moves through the engine's loader to its background thread, which
    // trims, normalises, builds the partitions and frees it.
    engine->loadImpulseResponse (std::move (pendingBuffer), pendingRate, juce::dsp::Convolution::Stereo::yes,
                                 juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
    pendingFlag.store (false, std::memory_order_release);
}

void SlotImpulseResponse::setWave (std::shared_ptr<const IrWave> next)
{
    {
        const juce::SpinLock::ScopedLockType lock (waveLock);
        std::swap (wave, next);
    }
    // `next` now holds the old picture and is released here, outside the lock
}

std::shared_ptr<const IrWave> SlotImpulseResponse::getWave() const
{
    const juce::SpinLock::ScopedLockType lock (waveLock);
    return wave;
}

void SlotImpulseResponse::setLastError (const juce::String& text)
{
    juce::String old;
    {
        const juce::SpinLock::ScopedLockType lock (waveLock);
        old = lastError;
        lastError = text;
    }
}

juce::String SlotImpulseResponse::getLastError() const
{
    const juce::SpinLock::ScopedLockType lock (waveLock);
    return lastError;
}
} // namespace fx
} // namespace palix
