#include "engine/fx/units/ImpulseResponse.h"

#include "engine/fx/units/IrEngine.h"
#include "engine/voice/AudioFileGate.h"
#include "platform/FileAccess.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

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

    // Seconds past a limit, with the fewest decimals (at least one) that tell them from it.
    juce::String secondsPast (double seconds, double limit)
    {
        for (int decimals = 1; decimals < 9; ++decimals)
            if (const juce::String text (seconds, decimals); text.getDoubleValue() > limit)
                return text;
        return juce::String (seconds, 9);
    }

    // Reads a whole response from its bytes.
    IrFileContents readResponse (std::unique_ptr<juce::InputStream> stream, const juce::String& name)
    {
        // A stream whose length is counted is counted only as far as a response is kept.
        auto opened = audiofile::openReader (std::move (stream), audiofile::anyFormat, IrFileLimits::maxSeconds);
        if (opened.reader == nullptr)
        {
            switch (opened.verdict)
            {
                case audiofile::Verdict::damaged:
                    return refused ("The impulse response file \"" + name + "\" is damaged: " + opened.reason + ".");
                case audiofile::Verdict::unreadable:
                    return refused ("The impulse response file \"" + name + "\" declares a format that cannot be read ("
                                    + opened.reason + ").");
                case audiofile::Verdict::notAudio:
                case audiofile::Verdict::readable:
                    break;
            }
            return refused ("\"" + name + "\" is not an audio file that can be read as an impulse response.");
        }
        auto& reader = opened.reader;

        const auto channels = (juce::int64) reader->numChannels;
        auto length = reader->lengthInSamples;
        const double rate = reader->sampleRate;
        // A header may claim more frames than the file holds (a pipe's writer leaves its largest
        // size there, a recording may be cut short): the frames its audio data holds are read.
        if (! opened.compressed && channels > 0)
        {
            const auto bytesPerFrame = channels * (juce::int64) std::max (1u, (reader->bitsPerSample + 7) / 8u);
            length = std::min (length, (juce::int64) opened.audioBytes / bytesPerFrame);
        }

        if (channels <= 0 || length <= 0)
            return refused ("The impulse response file \"" + name + "\" holds no samples.");
        if (channels > IrFileLimits::maxChannels)
            return refused ("The impulse response has " + juce::String (channels) + " channels; at most "
                            + juce::String (IrFileLimits::maxChannels) + " can be loaded.");
        if (! std::isfinite (rate) || rate < IrFileLimits::minRate || rate > IrFileLimits::maxRate)
            return refused ("The impulse response's sample rate (" + juce::String (rate, 0)
                            + " Hz) lies outside 8000 to 384000 Hz.");
        if ((double) length > IrFileLimits::maxSeconds * rate)
            return refused ("The impulse response is "
                            + (opened.lengthCut ? "more than " + juce::String ((int) IrFileLimits::maxSeconds)
                                                : secondsPast ((double) length / rate, IrFileLimits::maxSeconds))
                            + " s long; at most 20 s can be loaded.");
        if (length * channels > IrFileLimits::maxSamplesTotal)
            return refused ("The impulse response is too large to load (" + juce::String (length) + " samples x "
                            + juce::String (channels) + " channels).");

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
            return refused ("The impulse response file \"" + name + "\" could not be read.");

        // Samples that are not finite would poison the convolution; they read as silence.
        for (int c = 0; c < (int) channels; ++c)
        {
            float* x = result.buffer.getWritePointer (c);
            for (int i = 0; i < (int) length; ++i)
                if (! std::isfinite (x[i]))
                    x[i] = 0.0f;
        }
        result.sampleRate = rate;
        result.endsEarly = opened.endsEarly;
        return result;
    }
} // namespace

IrFileContents readImpulseResponseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return refused ("The impulse response file \"" + file.getFileName() + "\" was not found.");

    // Only a regular local file (never a FIFO, a device or a share), read at most to the
    // largest response the limits allow.
    juce::String refusal;
    auto stream = platform::openRegularFile (file, IrFileLimits::maxFileBytes, &refusal);
    if (stream == nullptr)
        return refused ("The impulse response file \"" + file.getFileName() + "\" was not opened: " + refusal + ".");
    return readResponse (std::move (stream), file.getFileName());
}

IrFileContents readImpulseResponseBytes (const void* data, size_t size, const juce::String& name)
{
    if (data == nullptr && size > 0)
        return refused ("The impulse response file \"" + name + "\" holds no data.");
    if ((juce::int64) size > IrFileLimits::maxFileBytes)
        return refused ("The impulse response file \"" + name + "\" was not opened: file too large.");
    return readResponse (std::make_unique<juce::MemoryInputStream> (data, size, false), name);
}

//==============================================================================
// Loop gain

float irResponsePeakGain (const juce::AudioBuffer<float>& response, double responseRate, double playRate)
{
    const int channels = std::min (response.getNumChannels(), 2);
    const int length = response.getNumSamples();
    if (channels <= 0 || length <= 0)
        return 0.0f;

    // The engine scales the response to an energy of 1/64 on its loudest channel.
    double energy = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        double e = 0.0;
        const float* x = response.getReadPointer (c);
        for (int i = 0; i < length; ++i)
            e += (double) x[i] * x[i];
        energy = std::max (energy, e);
    }
    if (! (energy >= 1.0e-8) || ! std::isfinite (energy))
        return 0.0f;

    // The peak of each channel's spectrum on a grid four times as fine as its length, or (for
    // a response too long to transform here) the sum of its magnitudes, which no frequency exceeds.
    constexpr int maxOrder = 21;
    const int order = juce::jmax (1, (int) std::ceil (std::log2 ((double) length * 4.0)));
    double peak = 0.0;
    if (order <= maxOrder)
    {
        juce::dsp::FFT fft (order);
        std::vector<float> work ((size_t) 2 << order);
        for (int c = 0; c < channels; ++c)
        {
            std::fill (work.begin(), work.end(), 0.0f);
            std::copy (response.getReadPointer (c), response.getReadPointer (c) + length, work.begin());
            fft.performFrequencyOnlyForwardTransform (work.data(), true);
            for (size_t k = 0; k <= ((size_t) 1 << (order - 1)); ++k)
                peak = std::max (peak, (double) work[k]);
        }
        peak *= 1.09; // between the grid's points the spectrum can rise by up to 1 / cos (pi / 8)
    }
    else
    {
        for (int c = 0; c < channels; ++c)
        {
            double sum = 0.0;
            const float* x = response.getReadPointer (c);
            for (int i = 0; i < length; ++i)
                sum += std::abs ((double) x[i]);
            peak = std::max (peak, sum);
        }
    }

    // Resampled to a higher rate the response has more samples at the same level: its
    // spectrum rises with the square root of the ratio against the normalised energy.
    const double ratio = responseRate > 0.0 && playRate > 0.0 ? playRate / responseRate : 1.0;
    const double gain = 0.125 * peak / std::sqrt (energy) * std::sqrt (std::max (ratio, 1.0)) * 1.1;
    return std::isfinite (gain) ? (float) gain : 0.0f;
}

//==============================================================================
// The slot's record

namespace fx
{
// One response's engine with its own loader queue (whose thread builds nothing here: the
// engine is built on the loading thread) and the buffer a cross-fade into it works in.
struct SlotImpulseResponse::EngineSet
{
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> queue; // declared first: outlives the engine
    std::unique_ptr<juce::dsp::Convolution> convolution;
    juce::AudioBuffer<float> fadeScratch;
    bool prepared = false;
    // The response's largest gain at its own rate, and that rate: the feedback loop's scale.
    float responsePeak = 0.0f;
    double responseRate = 0.0;
    float feedbackNorm = 1.0f;

    void setFeedbackNorm (double sampleRate)
    {
        const double ratio = responseRate > 0.0 && sampleRate > 0.0 ? sampleRate / responseRate : 1.0;
        const double peak = responsePeak * std::sqrt (std::max (ratio, 1.0));
        feedbackNorm = peak > 1.0 ? (float) (1.0 / peak) : 1.0f;
    }

    void prepare (double sampleRate, int maximumBlock)
    {
        setFeedbackNorm (sampleRate);
        const auto block = std::max (16, maximumBlock);
        // The engine's own prepare runs the queued load here, on this thread, and builds the
        // partitions for this rate before anything plays them.
        convolution->prepare ({ sampleRate, (juce::uint32) block, 2 });
        if (fadeScratch.getNumSamples() != block)
        {
            juce::AudioBuffer<float> fresh (2, block);
            fadeScratch = std::move (fresh);
        }
        fadeScratch.clear();
        prepared = true;
    }
};

SlotImpulseResponse::SlotImpulseResponse() = default;

SlotImpulseResponse::~SlotImpulseResponse()
{
    delete pendingSet.exchange (nullptr);
    delete activeSet.exchange (nullptr);
    delete fadingSet;
    retired.releaseParked();
}

bool SlotImpulseResponse::load (juce::AudioBuffer<float>&& response, double responseRate, bool rackPrepared,
                                double sampleRate, int maximumBlock)
{
    std::unique_ptr<EngineSet> set;
    try
    {
        if (chainOwner == nullptr)
        {
            auto fileChain = std::make_unique<IrFileChain>();
            if (! fileChain->prepare (sampleRate > 0.0 ? sampleRate : 44100.0))
                return false;
            chainOwner = std::move (fileChain);
            // Published before any engine: the audio thread takes an engine as the sign that
            // the chain exists.
            chain.store (chainOwner.get(), std::memory_order_release);
        }

        set = std::make_unique<EngineSet>();
        set->responsePeak = irResponsePeakGain (response, responseRate, responseRate);
        set->responseRate = responseRate;
        set->setFeedbackNorm (sampleRate);
        set->queue = std::make_unique<juce::dsp::ConvolutionMessageQueue> (16);
        set->convolution = std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { 2048 }, *set->queue);
        set->convolution->loadImpulseResponse (std::move (response), responseRate, juce::dsp::Convolution::Stereo::yes,
                                               juce::dsp::Convolution::Trim::yes, juce::dsp::Convolution::Normalise::yes);
        if (rackPrepared)
            set->prepare (sampleRate, maximumBlock);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    // The first engine plays at once (the audio thread has none to fade from); a later one waits
    // for the audio thread, replacing one it has not taken yet, which is freed here.
    EngineSet* none = nullptr;
    auto* raw = set.release();
    if (! activeSet.compare_exchange_strong (none, raw, std::memory_order_acq_rel))
        delete pendingSet.exchange (raw, std::memory_order_acq_rel);

    setLoaded (true);
    return true;
}

void SlotImpulseResponse::prepare (double sampleRate, int maximumBlock)
{
    for (auto* set : { activeSet.load(), pendingSet.load(), fadingSet })
        if (set != nullptr)
            set->prepare (sampleRate, maximumBlock);
    fadingSet != nullptr ? (void) retired.park (std::exchange (fadingSet, nullptr)) : (void) 0;
    if (chainOwner != nullptr)
        chainOwner->prepare (sampleRate > 0.0 ? sampleRate : 44100.0);
    fadeLength = std::max (1, (int) std::lround (crossFadeSeconds * (sampleRate > 0.0 ? sampleRate : 44100.0)));
}

void SlotImpulseResponse::releaseRetired()
{
    retired.releaseParked();
}

juce::dsp::Convolution* SlotImpulseResponse::getConvolution() const noexcept
{
    auto* set = activeSet.load (std::memory_order_acquire);
    return set != nullptr ? set->convolution.get() : nullptr;
}

float SlotImpulseResponse::feedbackNorm() const noexcept
{
    auto* set = activeSet.load (std::memory_order_acquire);
    const float active = set != nullptr ? set->feedbackNorm : 1.0f;
    return fadingSet != nullptr ? std::min (active, fadingSet->feedbackNorm) : active;
}

bool SlotImpulseResponse::isEnginePrepared() const noexcept
{
    auto* set = activeSet.load (std::memory_order_acquire);
    return set != nullptr && set->prepared;
}

void SlotImpulseResponse::takePending() noexcept
{
    if (pendingSet.load (std::memory_order_acquire) == nullptr)
        return;

    // Room for both engines this may let go of, or the swap waits for the next block.
    if (! retired.canPark (fadingSet != nullptr ? 2 : 1))
        return;

    auto* next = pendingSet.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;

    if (fadingSet != nullptr)
        retired.park (std::exchange (fadingSet, nullptr));

    auto* previous = activeSet.exchange (next, std::memory_order_acq_rel);
    if (previous != nullptr && previous->prepared && next->prepared && fadeLength > 0)
    {
        fadingSet = previous;
        fadePosition = 0;
    }
    else
    {
        retired.park (previous);
    }
}

void SlotImpulseResponse::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    auto* set = activeSet.load (std::memory_order_acquire);
    if (set == nullptr || ! set->prepared || block.getNumSamples() == 0)
        return;

    const auto n = (int) block.getNumSamples();
    auto* fading = fadingSet;
    if (fading == nullptr || n > set->fadeScratch.getNumSamples() || block.getNumChannels() < 2)
    {
        if (fading != nullptr && retired.park (fading))
            fadingSet = nullptr;
        juce::dsp::ProcessContextReplacing<float> context (block);
        set->convolution->process (context);
        return;
    }

    // The replaced engine plays the same input into the new engine's scratch; the two are blended.
    auto& old = set->fadeScratch;
    for (size_t c = 0; c < 2; ++c)
        std::copy (block.getChannelPointer (c), block.getChannelPointer (c) + n, old.getWritePointer ((int) c));

    juce::dsp::AudioBlock<float> oldBlock (old.getArrayOfWritePointers(), 2, (size_t) n);
    juce::dsp::ProcessContextReplacing<float> oldContext (oldBlock);
    fading->convolution->process (oldContext);
    juce::dsp::ProcessContextReplacing<float> context (block);
    set->convolution->process (context);

    for (int i = 0; i < n; ++i)
    {
        const float g = std::min (1.0f, (float) (fadePosition + i) / (float) fadeLength);
        for (size_t c = 0; c < 2; ++c)
        {
            auto* x = block.getChannelPointer (c);
            x[i] = old.getSample ((int) c, i) + g * (x[i] - old.getSample ((int) c, i));
        }
    }

    fadePosition += n;
    if (fadePosition >= fadeLength && retired.park (fading))
        fadingSet = nullptr;
}

void SlotImpulseResponse::resetEngine() noexcept
{
    if (auto* set = activeSet.load (std::memory_order_acquire))
        set->convolution->reset();
    if (fadingSet != nullptr && retired.park (fadingSet))
        fadingSet = nullptr;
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
