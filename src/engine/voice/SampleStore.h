#pragma once

// Operator samples: the decoded record, loading it from a WAV, AIFF or FLAC file,
// embedding it in the plug-in state as FLAC text, and the processor's store that
// hands each operator's sample to the audio thread.

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace palix::smp
{

// A decoded sample at its source rate; immutable once made.
struct SampleData
{
    // Silent samples before and after the audio, so interpolating readers may look
    // four samples past either end.
    static constexpr int guard = 4;

    juce::AudioBuffer<float> audio; // channels x (length + 8)
    uint32_t length = 0;            // per channel, without the guards
    int32_t channels = 0;           // 1 or 2
    double sampleRate = 0.0;
    bool truncated = false;         // the file ran past one minute and was cut
    bool endsEarly = false;         // the file holds less than its header states (cut short)
    uint64_t id = 0;                // unique per decoded sample
    juce::String name;
    uint64_t fileSize = 0;
    uint64_t modificationTime = 0;  // ms since 1970, 0 when unknown or restored

    // Sample 0 of channel c (the guards lie before and after).
    const float* channelData (int c) const noexcept { return audio.getReadPointer (c) + guard; }
};

using SamplePtr = std::shared_ptr<const SampleData>;

constexpr double kMaxSeconds = 60.0;
// The rates a sample is read at, as an impulse response is: a file that claims another is
// refused (its length, a minute at that rate, would size the buffer).
constexpr double kMinSampleRate = 8000.0, kMaxSampleRate = 384000.0;
// The largest sample file that is opened: a minute of eight 32-bit channels at 384 kHz, and room
// for its metadata.
constexpr int64_t kMaxSampleFileBytes = (int64_t) 1 << 30;

// The memory a decoded sample of this many channels and frames holds (its guards included).
constexpr uint64_t sampleBytes (uint64_t channels, uint64_t frames) noexcept
{
    return channels * (frames + 2 * SampleData::guard) * sizeof (float);
}
uint64_t sampleBytes (const SampleData& sample) noexcept;

// The largest sample: a minute and one frame (what a restored one may hold) of two channels at
// the highest rate, 184,320,072 bytes.
constexpr uint64_t kMaxSampleBytes = sampleBytes (2, (uint64_t) (kMaxSeconds * kMaxSampleRate) + 1);
// What the decoded samples of one sound may hold together: the four operators' samples, each of
// the largest, fit (737,280,288 bytes, 703 MiB). A sample that would take more than the room its
// sound has left is refused before anything is allocated for it.
constexpr uint64_t kSoundSampleBudget = 4 * kMaxSampleBytes;

// The room a new sample for operator `op` of a sound has: the budget less what the sound's other
// operators' samples hold (a sample two operators share counted once).
uint64_t roomBesides (const std::array<SamplePtr, 4>& samples, int op) noexcept;

bool isSampleFileExtension (const juce::String& path);

// Decodes the first one or two channels of an audio file, at most one minute of
// it, into at most `room` bytes. Empty on any failure; `error`, when given, then
// receives the reason.
SamplePtr loadSampleFile (const juce::File& file, juce::String* error = nullptr, uint64_t room = kSoundSampleBudget);

// The loader's decoding of a file's bytes held in memory (which must stay valid during the call),
// without a name or a modification time: the audio readers' fuzz target runs it.
SamplePtr loadSampleBytes (const void* data, size_t size, juce::String* error = nullptr,
                           uint64_t room = kSoundSampleBudget);

// The sample as a 24-bit FLAC stream in the framework's base64 text; empty on
// failure. The exact rate is stored beside it, since FLAC keeps whole hertz.
juce::String encodeSampleForState (const SampleData& sample);

// Restores a sample embedded by encodeSampleForState (rate <= 0 takes the stream's
// rate) into at most `room` bytes. Empty on failure; `error`, when given, receives the
// reason. `exact`, when given, tells whether the text holds the sample and nothing more, so
// that it can stand for it in a later save: a stream of its metadata (at most a few kilobytes)
// and whole frames, each of them read; as many channels as the sample, none left out; no frame
// past its length, none cut at the minute; at the rate the sample would be embedded at.
// Otherwise the sample is to be embedded anew.
SamplePtr decodeSampleFromState (const juce::String& text, double sampleRate, const juce::String& name,
                                 uint64_t fileSize, juce::String* error = nullptr,
                                 uint64_t room = kSoundSampleBudget, bool* exact = nullptr);

//==============================================================================
// The four operators' samples. The message thread (or a thread restoring the
// state) installs samples under `lock`; the audio thread never locks: once per
// block it takes the wanted samples with single pointer loads, crossfades from the
// previous one over fadeLength samples (220 until playback is prepared, then 5 ms at
// the prepared rate), publishes what it uses and advances the stamp.
// A replaced sample is freed only when no published pointer names it and the stamp
// has moved past its replacement.
class SampleStore
{
public:
    static constexpr int kNumOperators = 4;

    SampleStore();

    juce::CriticalSection lock; // never taken by the audio thread

    // Message thread: installs an operator's sample; the replaced one is retired
    // and the retired list purged. Other indices only drop the argument. False
    // (nothing changed) when memory for the retired list runs out.
    bool setSlot (int op, SamplePtr sample);

    // Message thread: a copy of the operator's owning reference (empty for none or
    // another index).
    SamplePtr getSlot (int op) const;

    // Message thread: frees retired samples no published pointer names and whose
    // stamp is older than the current one.
    void purgeRetired();

    // Playback is being prepared (no audio block runs): advances the stamp by one
    // and purges.
    void playbackPrepared();

    size_t retiredCount() const;

    // Message thread: what a new sample for `op` may hold, the sound's budget less what the other
    // operators' samples hold (each counted once).
    uint64_t roomBesides (int op) const;
    uint64_t currentStamp() const noexcept { return stamp.load(); }

    //==============================================================================
    // Audio thread, once per block before the voices render: ends finished fades,
    // takes a newly wanted sample (starting a fade from the old one), publishes the
    // pointers in use and advances the stamp. Allocates and locks nothing.
    void beginAudioBlock (int numSamples) noexcept;
    // Audio thread: the next beginAudioBlock would change nothing but the stamp (no fade
    // runs, every operator has the sample it wants).
    bool settled() const noexcept
    {
        for (size_t i = 0; i < (size_t) kNumOperators; ++i)
            if (fading[i] || wanted[i].load() != current[i])
                return false;
        return true;
    }

    // Audio-thread state, read by sample playback on the audio thread only.
    std::array<const SampleData*, kNumOperators> current {};
    std::array<const SampleData*, kNumOperators> outgoing {};
    std::array<bool, kNumOperators> fading {};
    std::array<int32_t, kNumOperators> fadePosition {};
    int32_t fadeLength = 220; // set while playback is prepared (no audio block runs)
    int32_t lastBlockLength = 0;

private:
    struct Retired
    {
        SamplePtr sample;
        uint64_t stamp;
    };

    std::array<SamplePtr, kNumOperators> slots;
    std::vector<Retired> retired;
    std::array<std::atomic<const SampleData*>, kNumOperators> wanted {};
    std::array<std::atomic<const SampleData*>, kNumOperators> inUseCurrent {};
    std::array<std::atomic<const SampleData*>, kNumOperators> inUseOutgoing {};
    std::atomic<uint64_t> stamp { 1 };
};

} // namespace palix::smp
