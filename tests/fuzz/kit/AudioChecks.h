#pragma once

// What every decoded operator sample must be, whatever file it came from, and what reading an
// audio file may cost.
#include "audiofiles/LinkedFlac.h"
#include "engine/voice/AudioFileGate.h"
#include "engine/voice/SampleStore.h"
#include "kit/FuzzKit.h"

#include <cmath>

namespace varn::fuzz
{
// The heap one input may hold at once: the largest sample there is (a minute of stereo at
// 384 kHz), or the largest impulse response and wavetable, with room for the readers' buffers.
// A file that claims a rate or a length far beyond its bytes is a finding.
constexpr std::size_t readerRoom = std::size_t (32) << 20;
constexpr std::size_t sampleInputBudget = (std::size_t) palix::smp::kMaxSampleBytes + readerRoom;

// Runs one input's work (a function that returns nothing) and checks the heap it held at once.
template <typename Work>
void withinHeapBudget (std::size_t budget, Work&& work)
{
    PeakHeap heap;
    work();
    VARN_FUZZ_CHECK (! PeakHeap::available() || heap.peakBytes() <= budget,
                     "held " + juce::String ((juce::int64) (heap.peakBytes() >> 20)) + " MB at once, more than "
                         + juce::String ((juce::int64) (budget >> 20)) + " MB");
}

// For a WAV that wraps Ogg Vorbis, the frames the framework's Ogg reader decodes from the pages
// of its data chunk alone, which are all that is read of it; -1 for any other input.
inline juce::int64 oggFramesInsideWav (const void* data, std::size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    const auto found = palix::audiofile::inspect (in);
    if (found.verdict != palix::audiofile::Verdict::readable || ! found.oggInWav)
        return -1;
    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatReader> reader (ogg.createReaderFor (
        new juce::MemoryInputStream (static_cast<const char*> (data) + found.audioStart,
                                     (std::size_t) (found.audioEnd - found.audioStart), false),
        true));
    return reader != nullptr ? reader->lengthInSamples : 0;
}

// For a FLAC stream, empty when the audio read from it (`length` frames of `channels` channels at
// `rate`, channel c at `channel (c)`, of which the caller keeps at most `keptSeconds`) holds what the
// linked decoder yields the framework's reader of it: the frames it decodes, in order, as far as
// the length the stream states and what is kept, the same samples, and past them at most a block
// of silence (a frame whose check sums hold but whose samples overflow their size is counted, and
// only a full decode refuses it); fewer frames only where the count ended at a span without a
// frame, longer than several of the stream's largest, after which nothing is read. Empty for any
// other input.
template <typename Channel>
juce::String flacDecodeProblem (const void* data, std::size_t size, int channels, juce::int64 length, double rate, double keptSeconds,
                                Channel&& channel)
{
    juce::MemoryInputStream in (data, size, false);
    const auto found = palix::audiofile::inspect (in);
    if (found.verdict != palix::audiofile::Verdict::readable || found.format != palix::audiofile::Format::flac)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // Decoding on past `length` frames only tells that there are more.
    const auto want = audiotest::decodeWithLinkedFlac (std::vector<std::uint8_t> (bytes, bytes + size), length);
    const auto expected = std::min<juce::int64> (want.readerLength(), (juce::int64) std::floor (rate * keptSeconds));
    if ((length < expected && ! found.countEndedInSpan) || length > expected + (juce::int64) want.largestBlock)
        return juce::String (length) + " frames where the decoder decodes " + juce::String (want.length())
               + (want.statedLength > 0 ? " (the stream states " + juce::String ((juce::int64) want.statedLength) + ")" : juce::String());
    for (int c = 0; c < channels && c < want.fewestChannels; ++c)
    {
        const float* got = channel (c);
        for (juce::int64 i = 0; i < length; ++i)
        {
            const float w = i < want.length() ? want.audio[(std::size_t) c][(std::size_t) i] : 0.0f;
            if (! juce::exactlyEqual (got[i], w))
                return "sample " + juce::String (i) + " of channel " + juce::String (c) + " is " + juce::String (got[i])
                       + " where the decoder gives " + juce::String (w);
        }
    }
    return {};
}

// Empty when the sample is sound: 1 or 2 channels, a length within a minute and a little (and
// within the buffer, with its silent guards), a finite positive rate, finite samples.
inline juce::String sampleProblem (const palix::smp::SampleData& s)
{
    using palix::smp::SampleData;
    if (s.channels < 1 || s.channels > 2)
        return "channels " + juce::String (s.channels);
    if (! std::isfinite (s.sampleRate) || s.sampleRate <= 0.0)
        return "rate " + juce::String (s.sampleRate);
    if (s.length == 0 || (double) s.length > s.sampleRate * palix::smp::kMaxSeconds + 1.0)
        return "length " + juce::String ((juce::int64) s.length) + " at " + juce::String (s.sampleRate) + " Hz";
    if (s.audio.getNumChannels() < s.channels || s.audio.getNumSamples() != (int) s.length + 2 * SampleData::guard)
        return "buffer " + juce::String (s.audio.getNumChannels()) + " x " + juce::String (s.audio.getNumSamples());
    for (int c = 0; c < s.channels; ++c)
    {
        const float* d = s.audio.getReadPointer (c);
        for (int i = 0; i < s.audio.getNumSamples(); ++i)
        {
            const bool guard = i < SampleData::guard || i >= (int) s.length + SampleData::guard;
            if (! std::isfinite (d[i]) || (guard && ! juce::exactlyEqual (d[i], 0.0f)))
                return "sample " + juce::String (i) + " of channel " + juce::String (c) + " is " + juce::String (d[i]);
        }
    }
    return {};
}

// The sample embedded as a state embeds it and restored again: empty when it comes back with its
// channels, length and rate, and its samples within the 24-bit stream's step of what was there
// (clipped to full scale), the text holding exactly it (so later saves keep the text), and embeds
// as the same text again.
inline juce::String embeddingProblem (const palix::smp::SampleData& s)
{
    const auto text = palix::smp::encodeSampleForState (s);
    if (text.isEmpty())
        return "could not be embedded (" + juce::String (s.channels) + " x " + juce::String ((juce::int64) s.length) + " at "
               + juce::String (s.sampleRate) + " Hz)";
    juce::String error;
    bool exact = false;
    const auto back = palix::smp::decodeSampleFromState (text, s.sampleRate, "back", 0, &error, palix::smp::kSoundSampleBudget, &exact);
    if (back == nullptr)
        return "the embedded sample does not restore: " + error;
    if (! exact)
        return "the embedded text is not taken as holding exactly the sample";
    if (back->channels != s.channels || back->length != s.length || ! juce::exactlyEqual (back->sampleRate, s.sampleRate))
        return "restored as " + juce::String (back->channels) + " x " + juce::String ((juce::int64) back->length) + " at "
               + juce::String (back->sampleRate);
    for (int c = 0; c < s.channels; ++c)
        for (int i = 0; i < (int) s.length; ++i)
            if (std::abs (back->channelData (c)[i] - juce::jlimit (-1.0f, 1.0f, s.channelData (c)[i])) > 4.0e-6f)
                return "sample " + juce::String (i) + " restored as " + juce::String (back->channelData (c)[i]) + " for "
                       + juce::String (s.channelData (c)[i]);
    if (palix::smp::encodeSampleForState (*back) != text)
        return "the restored sample embeds as another text";
    return {};
}
} // namespace varn::fuzz
