#pragma once

// Impulse-response files for REVERB's "IR" algorithm: reading a file into memory
// (bounded, with an error text for every refusal), the editor's picture of the
// response, and the per-slot record that owns the slot's convolution engine and hands
// a newly read response to the audio thread.
//
// Threads: files are read and engines made on the message thread (or the thread that
// restores a state); the audio thread takes a finished engine through an atomic hand-over
// and never waits, allocates or frees.

#include "engine/handover/HandOver.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

namespace juce::dsp
{
class Convolution;
class ConvolutionMessageQueue;
template <typename SampleType> class AudioBlock;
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

// The largest gain, over all frequencies and the first two channels, of a response as the
// convolution engine plays it (scaled to its normalised energy and resampled from
// responseRate to playRate), with a margin for what the frequency grid and the resampling
// miss; 0 for a silent or empty response. Message thread: allocates a transform buffer.
float irResponsePeakGain (const juce::AudioBuffer<float>& response, double responseRate, double playRate);

// What reading a file gave: the whole response and its rate, or an error text (and
// then an empty buffer).
struct IrFileContents
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    juce::String error;
    bool endsEarly = false; // the file holds less than its header states: the buffer is what it holds

    bool ok() const noexcept { return error.isEmpty(); }
};

// Limits of a file that is read: channels, rate, length, and the memory it may take.
struct IrFileLimits
{
    static constexpr int maxChannels = 8;
    static constexpr double minRate = 8000.0, maxRate = 384000.0;
    static constexpr double maxSeconds = 20.0;
    static constexpr juce::int64 maxSamplesTotal = juce::int64 (1) << 23; // over all channels
    // The largest file opened: the samples at 64 bits each and room for metadata.
    static constexpr juce::int64 maxFileBytes = maxSamplesTotal * 8 + (juce::int64 (16) << 20);
};

// Reads a whole audio file (WAV, AIFF and the framework's other basic formats).
// Refused with a text, allocating nothing for the samples: a missing or unreadable
// file, one the audio file gate refuses (damaged chunks or blocks, a format the readers
// cannot decode), no samples, more than 8 channels, a rate outside 8 to 384 kHz, more than 20 s,
// more samples than the limits allow, and an uncompressed file whose header claims more
// sample data than the file holds. Any thread but the audio thread.
IrFileContents readImpulseResponseFile (const juce::File& file);

// The same reading of a file's bytes held in memory (valid during the call), named `name` in the
// texts: the audio readers' fuzz target runs it.
IrFileContents readImpulseResponseBytes (const void* data, size_t size, const juce::String& name);

namespace fx
{
struct IrFileChain;

// A slot's impulse-response record: the convolution engine that plays its response and the file
// chain (made on the first successful load and kept as long as the slot), the loaded flag, and
// the picture for the editor.
//
// Every response gets an engine of its own, built completely on the loading thread (its
// partitions made there, at the rack's rate) and handed to the audio thread ready to play. The
// audio thread only swaps it in, cross-fading from the engine it replaces over 50 ms, and parks
// the replaced one in the hand-over kit for the message thread to free: nothing is allocated,
// freed or queued on the audio thread, whatever the framework's loader queue holds.
class SlotImpulseResponse
{
public:
    SlotImpulseResponse();
    ~SlotImpulseResponse();
    SlotImpulseResponse (const SlotImpulseResponse&) = delete;
    SlotImpulseResponse& operator= (const SlotImpulseResponse&) = delete;

    //==========================================================================
    // Message thread (or the thread restoring a state).

    // Builds an engine for the response (at the rack's rate and block when it is prepared, else
    // at the next prepare) and hands it to the audio thread, replacing one it has not taken
    // yet; makes the file chain on the first load and marks the slot as loaded. False when
    // there was not memory for it (nothing changes then). The caller serialises it with prepare.
    bool load (juce::AudioBuffer<float>&& response, double responseRate, bool rackPrepared, double sampleRate,
               int maximumBlock);

    // Re-prepares the engines and the chain for a new rate and block size (the rack's prepare,
    // while the audio thread does not run the rack).
    void prepare (double sampleRate, int maximumBlock);

    // Frees the engines the audio thread has let go of.
    void releaseRetired();

    // The loaded flag: the slot plays its file (when the engine exists).
    void setLoaded (bool loaded) noexcept { irLoaded.store (loaded, std::memory_order_release); }

    // Replaces the editor's picture (null clears it); the old one is freed outside the lock.
    void setWave (std::shared_ptr<const IrWave> wave);
    std::shared_ptr<const IrWave> getWave() const;

    // The text of the last failed load (empty after a successful one).
    void setLastError (const juce::String& text);
    juce::String getLastError() const;

    // The loaded file holds less than its header states (it plays what it holds).
    void setEndsEarly (bool early) noexcept { shortFile.store (early, std::memory_order_release); }
    bool endsEarly() const noexcept { return shortFile.load (std::memory_order_acquire); }

    //==========================================================================
    // Audio thread (or any thread for reading).

    // The engine that plays now (null before the first load).
    juce::dsp::Convolution* getConvolution() const noexcept;
    IrFileChain* getChain() const noexcept { return chain.load (std::memory_order_acquire); }
    bool isLoaded() const noexcept { return irLoaded.load (std::memory_order_acquire); }
    bool isEnginePrepared() const noexcept;
    // An engine waits for the audio thread to take it.
    bool hasPending() const noexcept { return pendingSet.load (std::memory_order_acquire) != nullptr; }

    // True when the slot plays its file: loaded and the engine exists.
    bool playsFile() const noexcept { return isLoaded() && getConvolution() != nullptr; }

    // Audio thread, once a block: takes a waiting engine when the hand-over kit has room for the
    // one it replaces. Allocates and frees nothing.
    void takePending() noexcept;

    // Audio thread: convolves both channels of the block in place with the engine that plays,
    // blended with the replaced one while the cross-fade runs.
    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    // Audio thread: what the file path's feedback loop multiplies the convolved signal by
    // before it goes back, so that the loop gain stays below the feedback amount at every
    // frequency: 1 / the largest gain of the engines that play now (1 before the first).
    float feedbackNorm() const noexcept;

    // Audio thread: clears the engine's state (the reset request); ends a cross-fade.
    void resetEngine() noexcept;

    // The cross-fade from a replaced engine to the new one.
    static constexpr double crossFadeSeconds = 0.05;

private:
    struct EngineSet;

    std::unique_ptr<IrFileChain> chainOwner;
    std::atomic<IrFileChain*> chain { nullptr };
    std::atomic<bool> irLoaded { false };
    std::atomic<bool> shortFile { false };

    std::atomic<EngineSet*> activeSet { nullptr };   // owned; written by the audio thread once one plays
    std::atomic<EngineSet*> pendingSet { nullptr };  // owned; the next one, for the audio thread
    EngineSet* fadingSet = nullptr;                  // owned; audio thread: the one being faded out
    int fadePosition = 0, fadeLength = 0;            // audio thread
    handover::LateRelease<EngineSet, 8> retired;     // parked by the audio thread

    mutable juce::SpinLock waveLock; // guards the picture and the error text
    std::shared_ptr<const IrWave> wave;
    juce::String lastError;
};
} // namespace fx
} // namespace palix
