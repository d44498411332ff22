#pragma once

// Impulse-response files for REVERB's "IR" algorithm: reading a file into memory
// (bounded, with an error text for every refusal), the editor's picture of the
// response, and the per-slot record that owns the slot's convolution engine and hands
// a newly read response to the audio thread.
//
// Threads: files are read and engines made on the message thread (or the thread that
// restores a state). The audio thread takes a pending response with one try of the
// slot's buffer lock and passes it to the convolution engine, whose own background
// thread builds the partitions and swaps them in; the audio thread never waits.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace juce::dsp
{
class Convolution;
class ConvolutionMessageQueue;
} // namespace juce::dsp

namespace palix
{
// The picture of a loaded response for the editor (immutable once made).
struct IrWave
{
    static constexpr int numPoints = 256;

    std::array<float, numPoints> envelopeLeft {};  // segment peaks of channel 1 / file peak, 0..1
    std::array<float, numPoints> envelopeRight {}; // channel 2; a copy of the left for a mono file
    int32_t channels = 1;                          // 1 or 2 (further channels are not pictured)
    double seconds = 0.0;                          // length of the part above -60 dB of the peak
};

// The picture of a response: null when it has no samples, no positive rate, or is
// silent (peak at or below 1e-9).
std::shared_ptr<const IrWave> makeIrWave (const juce::AudioBuffer<float>& response, double sampleRate);

// What reading a file gave: the whole response and its rate, or an error text (and
// then an empty buffer).
struct IrFileContents
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    juce::String error;

    bool ok() const noexcept { return error.isEmpty(); }
};

// Limits of a file that is read: channels, rate, length, and the memory it may take.
struct IrFileLimits
{
    static constexpr int maxChannels = 8;
    static constexpr double minRate = 8000.0, maxRate = 384000.0;
    static constexpr double maxSeconds = 20.0;
    static constexpr juce::int64 maxSamplesTotal = juce::int64 (1) << 23; // over all channels
};

// Reads a whole audio file (WAV, AIFF and the framework's other basic formats).
// Refused with a text, allocating nothing for the samples: a missing or unreadable
// file, no samples, more than 8 channels, a rate outside 8 to 384 kHz, more than 20 s,
// more samples than the limits allow, and an uncompressed file whose header claims more
// sample data than the file holds. Any thread but the audio thread.
IrFileContents readImpulseResponseFile (const juce::File& file);

namespace fx
{
struct IrFileChain;

// A slot's impulse-response record: the convolution engine and the file chain (made
// on the first successful load and kept as long as the slot), the loaded flag, the
// pending response for the audio thread and the picture for the editor.
class SlotImpulseResponse
{
public:
    SlotImpulseResponse();
    ~SlotImpulseResponse();
    SlotImpulseResponse (const SlotImpulseResponse&) = delete;
    SlotImpulseResponse& operator= (const SlotImpulseResponse&) = delete;

    //==========================================================================
    // Message thread (or the thread restoring a state).

    // Makes the convolution engine (with its own background loader thread) and the file
    // chain when the slot has none yet, preparing them when the rack is prepared
    // (`prepared`, its rate and maximum block). False when they could not be made.
    bool ensureEngine (bool prepared, double sampleRate, int maximumBlock);

    // Re-prepares an existing engine and chain for a new rate and block size (the
    // rack's prepare, while the audio thread does not run the rack).
    void prepare (double sampleRate, int maximumBlock);

    // Hands a response to the audio thread (replacing one it has not taken yet) and
    // marks the slot as loaded. The engine must exist.
    void setPending (juce::AudioBuffer<float>&& response, double sampleRate);

    // The loaded flag: the slot plays its file (when the engine exists).
    void setLoaded (bool loaded) noexcept { irLoaded.store (loaded, std::memory_order_release); }

    // Replaces the editor's picture (null clears it); the old one is freed outside the lock.
    void setWave (std::shared_ptr<const IrWave> wave);
    std::shared_ptr<const IrWave> getWave() const;

    // The text of the last failed load (empty after a successful one).
    void setLastError (const juce::String& text);
    juce::String getLastError() const;

    //==========================================================================
    // Audio thread (or any thread for reading).

    juce::dsp::Convolution* getConvolution() const noexcept { return convolution.load (std::memory_order_acquire); }
    IrFileChain* getChain() const noexcept { return chain.load (std::memory_order_acquire); }
    bool isLoaded() const noexcept { return irLoaded.load (std::memory_order_acquire); }
    bool isEnginePrepared() const noexcept { return enginePrepared.load (std::memory_order_acquire); }
    bool hasPending() const noexcept { return pendingFlag.load (std::memory_order_acquire); }

    // True when the slot plays its file: loaded and the engine exists.
    bool playsFile() const noexcept { return isLoaded() && getConvolution() != nullptr; }

    // Audio thread, once a block: with one try of the buffer lock, moves a pending
    // response into the engine's loader (stereo, trimmed, normalised). Allocates and
    // frees nothing here; the engine's background thread builds and frees.
    void takePending() noexcept;

private:
    // Owned here, published through the atomics below; declared so that the engine goes
    // before the chain and the chain before the loader thread's queue.
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> queueOwner;
    std::unique_ptr<IrFileChain> chainOwner;
    std::unique_ptr<juce::dsp::Convolution> convolutionOwner;

    std::atomic<juce::dsp::Convolution*> convolution { nullptr };
    std::atomic<IrFileChain*> chain { nullptr };
    std::atomic<bool> irLoaded { false };
    std::atomic<bool> enginePrepared { false };

    juce::SpinLock bufferLock; // guards the pending buffer and its rate
    juce::AudioBuffer<float> pendingBuffer;
    double pendingRate = 0.0;
    std::atomic<bool> pendingFlag { false };

    mutable juce::SpinLock waveLock; // guards the picture and the error text
    std::shared_ptr<const IrWave> wave;
    juce::String lastError;
};
} // namespace fx
} // namespace palix
