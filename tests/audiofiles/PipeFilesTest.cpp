// Files as a program writing to a pipe leaves them, unable to go back to its header: WAV and AIFF
// whose sizes keep the writer's placeholders (ffmpeg's 0xffffffff, sox's largest sizes), FLAC
// streams without a length (ffmpeg, flac and sox to a pipe) or with a length handed on from such a
// WAV. Sample and impulse response read the frames the bytes hold, exactly as they read the same
// audio written to a file.
#include "CraftedAudio.h"

#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/SampleStore.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace
{
size_t offsetOf (const std::vector<uint8_t>& bytes, const char* id)
{
    const auto at = std::search (bytes.begin(), bytes.end(), id, id + 4);
    return at == bytes.end() ? 0 : (size_t) (at - bytes.begin());
}

void setLe32 (std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (uint8_t) (v >> (8 * i));
}

void setBe32 (std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (uint8_t) (v >> (24 - 8 * i));
}

// The RIFF and data sizes of a WAV replaced.
std::vector<uint8_t> withWavSizes (std::vector<uint8_t> wav, uint32_t riff, uint32_t data)
{
    setLe32 (wav, 4, riff);
    setLe32 (wav, offsetOf (wav, "data") + 4, data);
    return wav;
}

// An AIFF as sox writes one to a pipe: the sizes of about 2 GB of sample data.
std::vector<uint8_t> withSoxAiffSizes (std::vector<uint8_t> aiff, uint32_t bytesPerFrame)
{
    const auto comm = offsetOf (aiff, "COMM"), ssnd = offsetOf (aiff, "SSND");
    setBe32 (aiff, 4, 0x7f000000u + (uint32_t) ssnd);
    setBe32 (aiff, comm + 10, 0x7f000000u / bytesPerFrame);
    setBe32 (aiff, ssnd + 4, 0x7f000008u);
    return aiff;
}

// An AIFF as ffmpeg writes one to a pipe: the FORM size, the frame count and the sound data's size
// all left at 0.
std::vector<uint8_t> withZeroAiffSizes (std::vector<uint8_t> aiff)
{
    setBe32 (aiff, 4, 0);
    setBe32 (aiff, offsetOf (aiff, "COMM") + 10, 0);
    setBe32 (aiff, offsetOf (aiff, "SSND") + 4, 0);
    return aiff;
}

// A WAV's chunks as ffmpeg writes them to a pipe as RF64: the RF64 and data sizes 0xffffffff, the
// size table's sizes 0.
std::vector<uint8_t> asPipeRf64 (const std::vector<uint8_t>& wav)
{
    Image b;
    b.id ("RF64").le32 (0xffffffffu).id ("WAVE").id ("ds64").le32 (28).zeros (28);
    b.v.insert (b.v.end(), wav.begin() + 12, wav.end());
    setLe32 (b.v, offsetOf (b.v, "data") + 4, 0xffffffffu);
    return b.v;
}

bool sameSamples (const float* const* a, const float* const* b, int channels, int frames)
{
    for (int c = 0; c < channels; ++c)
        if (std::memcmp (a[c], b[c], sizeof (float) * (size_t) frames) != 0)
            return false;
    return true;
}

struct TempFile
{
    explicit TempFile (const std::vector<uint8_t>& bytes, const char* extension)
        : file (juce::File::createTempFile (extension))
    {
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }
    ~TempFile() { file.deleteFile(); }
    juce::File file;
};
} // namespace

TEST (PipeFiles, ReadTheFramesTheirBytesHoldAsSampleAndImpulseResponse)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto audio = tone (2, 3000);
    const auto plainWav = encode (wav, audio, 44100.0, 16);
    const auto plainAiff = encode (aiff, audio, 44100.0, 24);
    const auto plainFlac = encode (flac, audio, 48000.0, 24);

    struct Case
    {
        const char* what;
        const char* extension;
        std::vector<uint8_t> plain, piped;
    };
    const Case cases[] = {
        { "wav of ffmpeg's unknown sizes", ".wav", plainWav, withWavSizes (plainWav, 0xffffffffu, 0xffffffffu) },
        { "wav of sox's largest sizes", ".wav", plainWav, withWavSizes (plainWav, 0x7ffff024u, 0x7ffff000u) },
        { "aiff of sox's largest sizes", ".aiff", plainAiff, withSoxAiffSizes (plainAiff, 6) },
        { "flac without its length", ".flac", plainFlac, withFlacLength (plainFlac, 0) },
        { "flac with the length of a pipe's wav", ".flac", plainFlac, withFlacLength (plainFlac, 536869888) },
        { "rf64 of ffmpeg's zero sizes", ".wav", plainWav, asPipeRf64 (plainWav) },
        { "aiff of ffmpeg's zero sizes", ".aiff", plainAiff, withZeroAiffSizes (plainAiff) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        const auto reference = palix::smp::loadSampleBytes (c.plain.data(), c.plain.size(), &error);
        ASSERT_NE (reference, nullptr) << error;
        ASSERT_EQ ((int) reference->length, 3000);
        const float* want[2] = { reference->channelData (0), reference->channelData (1) };

        const TempFile piped (c.piped, c.extension);
        for (const auto& sample : { palix::smp::loadSampleFile (piped.file, &error),
                                    palix::smp::loadSampleBytes (c.piped.data(), c.piped.size(), &error) })
        {
            ASSERT_NE (sample, nullptr) << error;
            EXPECT_EQ ((int) sample->length, 3000); // not a frame of the header's bytes more
            EXPECT_EQ (sample->channels, 2);
            EXPECT_FALSE (sample->truncated);
            const float* got[2] = { sample->channelData (0), sample->channelData (1) };
            EXPECT_TRUE (sameSamples (got, want, 2, 3000));
        }

        for (const auto& ir : { palix::readImpulseResponseFile (piped.file),
                                palix::readImpulseResponseBytes (c.piped.data(), c.piped.size(), "piped") })
        {
            ASSERT_TRUE (ir.ok()) << ir.error;
            ASSERT_EQ (ir.buffer.getNumSamples(), 3000);
            EXPECT_EQ (ir.sampleRate, reference->sampleRate);
            EXPECT_TRUE (sameSamples (ir.buffer.getArrayOfReadPointers(), want, 2, 3000));
        }
    }
}

TEST (PipeFiles, AFlacStreamWithoutALengthKeepsTheCapsOfAnyOther)
{
    // Two hours of silence at 48 kHz in 77 kB, as an encoder fed from a pipe leaves them.
    const auto hours = flacOfSilence (48000, 1, (uint64_t) 48000 * 7200, 0);
    ASSERT_LT (hours.size(), 80000u);
    const TempFile file (hours, ".flac");

    juce::String error;
    const auto sample = palix::smp::loadSampleFile (file.file, &error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ ((int) sample->length, 48000 * 60);
    EXPECT_TRUE (sample->truncated);

    const auto ir = palix::readImpulseResponseFile (file.file);
    EXPECT_EQ (ir.error, "The impulse response is more than 20 s long; at most 20 s can be loaded.");

    // Within the caps it loads whole, and its length comes from its frames.
    const auto short20 = flacOfSilence (8000, 2, 8000 * 20, 0, 4096);
    const auto shortIr = palix::readImpulseResponseBytes (short20.data(), short20.size(), "short");
    ASSERT_TRUE (shortIr.ok()) << shortIr.error;
    EXPECT_EQ (shortIr.buffer.getNumSamples(), 8000 * 20);
}

TEST (PipeFiles, AHeaderClaimingMoreThanTheFileHoldsStillReadsWhatIsThere)
{
    // A recording cut short: the data chunk says 40 000 frames, the file holds 100 of them.
    auto cut = wavHead (100).fixRiff().v;
    setLe32 (cut, offsetOf (cut, "data") + 4, 40000 * 2);

    juce::String error;
    const auto sample = palix::smp::loadSampleBytes (cut.data(), cut.size(), &error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ ((int) sample->length, 100);
    const auto ir = palix::readImpulseResponseBytes (cut.data(), cut.size(), "cut");
    ASSERT_TRUE (ir.ok()) << ir.error;
    EXPECT_EQ (ir.buffer.getNumSamples(), 100);
    EXPECT_NEAR (ir.buffer.getSample (0, 1), sample->channelData (0)[1], 1.0e-9f);
}

// flac keeps the length it computed from a pipe's WAV header when it cannot go back to its own:
// sox's largest data size, ffmpeg's 0xffffffff bytes as 24-bit stereo, 16-bit stereo and six
// channels of 24 bits. Over 20 s of noise such a length lies well inside what the frames could
// hold, so only counting them tells it from the truth: the sample and the impulse response read
// the 20 s, nothing after them and nothing marked cut.
TEST (PipeFiles, AFlacWithAPipeWavsLengthReadsTheFramesItHolds)
{
    constexpr int frames = 48000 * 20;
    juce::FlacAudioFormat flac;
    struct Stream
    {
        int channels, bits;
        std::vector<uint8_t> bytes;
    };
    std::vector<Stream> streams;
    for (int channels : { 2, 6 })
        for (int bits : { 16, 24 })
            streams.push_back ({ channels, bits, encode (flac, noise (channels, frames), 48000.0, bits, {}, 1) });

    const struct
    {
        uint64_t length;
        int channels;
    } lengths[] = { { 536869888, 2 }, { 715827882, 2 }, { 1073741823, 2 }, { 238609294, 6 } };
    for (const auto& stream : streams)
    {
        juce::String error;
        const auto reference = palix::smp::loadSampleBytes (stream.bytes.data(), stream.bytes.size(), &error);
        ASSERT_NE (reference, nullptr) << error;
        ASSERT_EQ ((int) reference->length, frames);
        const float* want[2] = { reference->channelData (0), reference->channelData (1) };

        for (const auto& l : lengths)
        {
            if (l.channels != stream.channels)
                continue;
            SCOPED_TRACE (juce::String (l.length) + " stated, " + juce::String (stream.channels) + " channels of "
                          + juce::String (stream.bits) + " bits");
            const auto piped = withFlacLength (stream.bytes, l.length);
            const auto sample = palix::smp::loadSampleBytes (piped.data(), piped.size(), &error);
            ASSERT_NE (sample, nullptr) << error;
            EXPECT_EQ ((int) sample->length, frames);
            EXPECT_FALSE (sample->truncated);
            const float* got[2] = { sample->channelData (0), sample->channelData (1) };
            EXPECT_TRUE (sameSamples (got, want, 2, frames));

            const auto ir = palix::readImpulseResponseBytes (piped.data(), piped.size(), "piped");
            ASSERT_TRUE (ir.ok()) << ir.error;
            EXPECT_EQ (ir.buffer.getNumChannels(), stream.channels);
            EXPECT_EQ (ir.buffer.getNumSamples(), frames);
            EXPECT_TRUE (sameSamples (ir.buffer.getArrayOfReadPointers(), want, 2, frames));
        }
    }

    // Past what a caller keeps, such a length is counted only as far as that: a minute and a
    // block for the sample (cut), 20 s for the impulse response (refused as longer).
    const auto minute = encode (flac, noise (1, 48000 * 70, 0.01f), 48000.0, 16, {}, 1);
    const auto piped = withFlacLength (minute, 536869888);
    juce::String error;
    const auto sample = palix::smp::loadSampleBytes (piped.data(), piped.size(), &error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ ((int) sample->length, 48000 * 60);
    EXPECT_TRUE (sample->truncated);
    EXPECT_EQ (palix::readImpulseResponseBytes (piped.data(), piped.size(), "long").error,
               "The impulse response is more than 20 s long; at most 20 s can be loaded.");
}

// What ffmpeg writes: an AIFF and an RF64 to a pipe (every size 0) followed by the chunk it puts
// after the sound when it can go back (the ID3 tag of -write_id3v2 1, the peak chunk of
// -write_peak on), and its RF64 to a file with that peak chunk, whose data size runs over it to
// the end of the file. The sound is its 400 frames, not a frame of the chunk after them; sound
// data followed by bytes that are not exactly such chunks is read to the end.
TEST (PipeFiles, SoundDataRunningToTheEndStopsAtTheChunksAWriterPutsAfterIt)
{
    const auto fixture = [] (const char* name)
    {
        juce::MemoryBlock m;
        EXPECT_TRUE (juce::File (VARN_TEST_SOURCE_DIR).getChildFile ("audiofiles/ffmpeg").getChildFile (name).loadFileAsData (m)) << name;
        const auto* p = static_cast<const uint8_t*> (m.getData());
        return std::vector<uint8_t> (p, p + m.getSize());
    };
    juce::String error;
    const auto plain = fixture ("plain.aiff"); // ffmpeg's AIFF to a file, every size right
    const auto reference = palix::smp::loadSampleBytes (plain.data(), plain.size(), &error);
    ASSERT_NE (reference, nullptr) << error;
    ASSERT_EQ ((int) reference->length, 400);
    const float* want[1] = { reference->channelData (0) };

    auto longer = fixture ("pipe-id3.aiff");
    longer.push_back (0);
    longer.push_back (0);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int frames;
    };
    const Case cases[] = {
        { "aiff to a pipe, its ID3 chunk after the sound", fixture ("pipe-id3.aiff"), 400 },
        { "rf64 to a pipe, its peak chunk after the sound", fixture ("pipe-levl.rf64"), 400 },
        { "rf64 to a file, its data size over its peak chunk", fixture ("peak.rf64"), 400 },
        { "aiff to a pipe, two bytes after its ID3 chunk", longer, 400 + (70 + 2) / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TempFile file (c.bytes, c.what[0] == 'a' ? ".aiff" : ".wav");
        for (const auto& sample : { palix::smp::loadSampleFile (file.file, &error),
                                    palix::smp::loadSampleBytes (c.bytes.data(), c.bytes.size(), &error) })
        {
            ASSERT_NE (sample, nullptr) << error;
            EXPECT_EQ ((int) sample->length, c.frames);
            const float* got[1] = { sample->channelData (0) };
            EXPECT_TRUE (sameSamples (got, want, 1, 400));
        }
        const auto ir = palix::readImpulseResponseFile (file.file);
        ASSERT_TRUE (ir.ok()) << ir.error;
        EXPECT_EQ (ir.buffer.getNumSamples(), c.frames);
        EXPECT_TRUE (sameSamples (ir.buffer.getArrayOfReadPointers(), want, 1, 400));
    }
}
