// A chunk of size 0 is valid RIFF: writers leave an empty "junk" or "LIST" chunk where they meant
// to put something. A WAV with one before its format chunk or between format and data reads as
// the same 48,000 stereo frames as the file without it, as a sample and as an impulse response;
// a file that is no audio at all is refused with the formats the loader reads.
#include "CraftedAudio.h"

#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/SampleStore.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace
{
constexpr int frames = 48000;

// One second of 16-bit stereo at 48 kHz, with an empty chunk of this id before "fmt ", between
// "fmt " and "data", or none.
enum class EmptyAt { none, beforeFormat, beforeData };

Image stereoSecond (EmptyAt at, const char* id = "junk")
{
    Image b;
    b.id ("RIFF").le32 (0).id ("WAVE");
    if (at == EmptyAt::beforeFormat)
        b.id (id).le32 (0);
    b.id ("fmt ").le32 (16).le16 (1).le16 (2).le32 (48000).le32 (192000).le16 (4).le16 (16);
    if (at == EmptyAt::beforeData)
        b.id (id).le32 (0);
    b.id ("data").le32 ((uint32_t) frames * 4);
    for (int i = 0; i < frames; ++i)
        b.le16 ((uint32_t) (int16_t) (100 * (i % 50) - 2500)).le16 ((uint32_t) (int16_t) (2500 - 90 * (i % 50)));
    return b.fixRiff();
}

TEST (EmptyChunks, AWavWithAnEmptyChunkLoadsAsSampleAndImpulseResponse)
{
    juce::String plainError;
    const auto plainImage = stereoSecond (EmptyAt::none);
    const auto plain = palix::smp::loadSampleBytes (plainImage.v.data(), plainImage.v.size(), &plainError);
    ASSERT_NE (plain, nullptr) << plainError;

    struct Case { const char* what; EmptyAt at; const char* id; };
    const Case cases[] = {
        { "junk between fmt and data", EmptyAt::beforeData, "junk" },
        { "junk before fmt", EmptyAt::beforeFormat, "junk" },
        { "LIST between fmt and data", EmptyAt::beforeData, "LIST" },
        { "JUNK before fmt", EmptyAt::beforeFormat, "JUNK" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = stereoSecond (c.at, c.id);
        juce::String error;
        const auto sample = palix::smp::loadSampleBytes (image.v.data(), image.v.size(), &error);
        ASSERT_NE (sample, nullptr) << error;
        EXPECT_EQ (sample->length, (uint32_t) frames);
        EXPECT_EQ (sample->channels, 2);
        EXPECT_DOUBLE_EQ (sample->sampleRate, 48000.0);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (sample->channelData (ch), plain->channelData (ch), sizeof (float) * frames), 0);

        const auto ir = palix::readImpulseResponseBytes (image.v.data(), image.v.size(), "ir");
        ASSERT_TRUE (ir.ok()) << ir.error;
        EXPECT_EQ (ir.buffer.getNumChannels(), 2);
        EXPECT_EQ (ir.buffer.getNumSamples(), frames);
        EXPECT_DOUBLE_EQ (ir.sampleRate, 48000.0);
    }
}

TEST (EmptyChunks, AFileThatIsNoAudioNamesEveryFormatTheLoaderReads)
{
    const std::string text = "these bytes are no audio file of any kind";
    juce::String error;
    EXPECT_EQ (palix::smp::loadSampleBytes (text.data(), text.size(), &error), nullptr);
    EXPECT_EQ (error, "Couldn't open the file as audio (WAV, AIFF, FLAC or Ogg Vorbis).");
}
} // namespace
