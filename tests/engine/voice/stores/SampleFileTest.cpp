/*
 * Checks how audio files become SampleData and how a sample survives the text form kept in saved
 * state. The file tests write real audio or hand-built bytes into a TempFolder and read them with
 * loadSampleFile; the state tests build a SampleData in memory and pass it through
 * encodeSampleForState and decodeSampleFromState. Both paths must give the same buffer layout:
 * four silent guard samples, the audio, then four more, with channelData (c)[0] at buffer index 4.
 * A refusal is a null result with the reason written to the error string.
 */
#include "TempFiles.h"

#include "engine/voice/SampleStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix::smp;
using storetest::Bytes;
using storetest::TempFolder;

namespace
{
// One file to write and read back. expectChannels is fileChannels capped at 2: the quad file loads
// as stereo from its first two channels.
struct FormatCase
{
    const char* label;
    const char* extension;
    int bits;
    int fileChannels;
    int expectChannels;
};

// Anything other than ".wav" or ".aiff" falls through to FLAC, so a new format in the table needs
// a branch here.
std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& extension)
{
    if (extension == ".wav")
        return std::make_unique<juce::WavAudioFormat>();
    if (extension == ".aiff")
        return std::make_unique<juce::AiffAudioFormat>();
    return std::make_unique<juce::FlacAudioFormat>();
}

// A 16-bit mono WAV image whose header may claim other values than it holds.
std::vector<uint8_t> pcmWav (uint32_t rate, uint32_t channels, int realFrames, uint32_t claimedDataBytes)
{
    // The RIFF length is written as 0 and left to fixRiffLength once the chunks are in place. The
    // data length stays as claimed, even when it disagrees with the samples that follow.
    Bytes b;
    b.id ("RIFF").u32 (0).id ("WAVE");
    storetest::fmtChunk (b, 1, channels, rate, 16);
    b.id ("data").u32 (claimedDataBytes);
    // Sample values count up from 1000, so the first one decodes to 1000 / 32768, about 0.0305,
    // which a test below looks for.
    for (int i = 0; i < realFrames * (int) channels; ++i)
        b.u16 ((uint32_t) (int16_t) (1000 + i));
    return b.fixRiffLength().v;
}
} // namespace

TEST (SampleFiles, ExtensionsAreMatchedIgnoringCase)
{
    // Just the last extension counts: the dot in the folder "y.z" does no harm, while "c.wav.txt"
    // and a bare "wav" are refused.
    for (const char* yes : { "a.wav", "B.WAV", "c.Aif", "d.aiff", "e.AIFF", "f.flac", "g.FLaC", "/x/y.z/h.wav" })
        EXPECT_TRUE (isSampleFileExtension (yes)) << yes;
    for (const char* no : { "a.aifc", "b.mp3", "c.wav.txt", "wav", "d.fla", "" })
        EXPECT_FALSE (isSampleFileExtension (no)) << no;
}

TEST (SampleFiles, LoadsEachFormatWithItsFirstTwoChannelsBetweenSilentGuards)
{
    const FormatCase cases[] = {
        { "wav16 mono", ".wav", 16, 1, 1 },   { "wav24 stereo", ".wav", 24, 2, 2 }, { "wav16 quad", ".wav", 16, 4, 2 },
        { "aiff24 mono", ".aiff", 24, 1, 1 }, { "aiff16 stereo", ".aiff", 16, 2, 2 },
        { "flac16 mono", ".flac", 16, 1, 1 }, { "flac24 stereo", ".flac", 24, 2, 2 },
    };
    TempFolder tmp;
    constexpr int frames = 3000;
    // Ids must rise from one load to the next, and starting at 0 also requires the first id to be
    // above 0.
    uint64_t previousId = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto format = formatFor (c.extension);
        const auto source = storetest::rampBuffer (c.fileChannels, frames);
        const auto file = tmp.file (juce::String ("take.") + c.label + c.extension);
        ASSERT_TRUE (storetest::writeAudio (*format, file, source, 22050.0, c.bits));

        juce::String error;
        const auto s = loadSampleFile (file, &error);
        ASSERT_NE (s, nullptr) << error;
        EXPECT_EQ (s->channels, c.expectChannels);
        // Length and rate stay those of the file: 3000 frames at 22050 Hz are not resampled on
        // loading.
        EXPECT_EQ (s->length, (uint32_t) frames);
        EXPECT_EQ (s->sampleRate, 22050.0);
        EXPECT_FALSE (s->truncated);
        // The file name has two dots, as in "take.wav16 mono.wav"; the sample name loses the last
        // extension and keeps "take.wav16 mono".
        EXPECT_EQ (s->name, juce::String ("take.") + c.label);
        EXPECT_EQ (s->fileSize, (uint64_t) file.getSize());
        EXPECT_GT (s->modificationTime, 0u);
        EXPECT_GT (s->id, previousId);
        previousId = s->id;

        // 3000 frames plus 8 guards make 3008 samples: indices 0 to 3 and 3004 to 3007 are silent,
        // and the audio fills 4 to 3003.
        ASSERT_EQ (s->audio.getNumSamples(), frames + 8);
        // 1 / 16384 is two steps of 16-bit audio. A 24-bit step is about 1.2e-7, far inside
        // 1.0e-5, so a loader that dropped to 16 bits would show up in the 24-bit cases.
        const float tolerance = c.bits == 16 ? 1.0f / 16384.0f : 1.0e-5f;
        for (int ch = 0; ch < s->channels; ++ch)
        {
            const float* raw = s->audio.getReadPointer (ch);
            for (int g = 0; g < 4; ++g)
            {
                EXPECT_EQ (raw[g], 0.0f);
                EXPECT_EQ (raw[frames + 4 + g], 0.0f);
            }
            for (int i = 0; i < frames; i += 37)
                EXPECT_NEAR (s->channelData (ch)[i], source.getSample (ch, i), tolerance) << "channel " << ch << " at " << i;
        }
    }
}

TEST (SampleFiles, AFileLongerThanOneMinuteIsCutAndFlagged)
{
    struct Case
    {
        double rate;
        double seconds;
        uint32_t expectLength;
        bool expectTruncated;
    };
    // 90 s at 48000 Hz is 4320000 frames, cut to 60 * 48000 = 2880000. Exactly one minute at 44100
    // Hz, 2646000 frames, is still whole and must not be flagged.
    const Case cases[] = { { 48000.0, 90.0, 2880000, true }, { 44100.0, 60.0, 2646000, false } };
    TempFolder tmp;
    juce::WavAudioFormat wav;
    for (const auto& c : cases)
    {
        const int frames = (int) (c.rate * c.seconds);
        // The last frame alone is 0.5, so the last loaded sample tells the cases apart: 0.25 after
        // a cut, 0.5 when the file was kept to its end.
        juce::AudioBuffer<float> source (1, frames);
        for (int i = 0; i < frames; ++i)
            source.setSample (0, i, i == frames - 1 ? 0.5f : 0.25f);
        const auto file = tmp.file ("long" + juce::String (c.seconds) + ".wav");
        ASSERT_TRUE (storetest::writeAudio (wav, file, source, c.rate, 16));

        const auto s = loadSampleFile (file);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->length, c.expectLength);
        EXPECT_EQ (s->truncated, c.expectTruncated);
        EXPECT_NEAR (s->channelData (0)[s->length - 1], c.expectTruncated ? 0.25f : 0.5f, 1.0e-4f);
        EXPECT_EQ (s->channelData (0)[s->length], 0.0f); // the guard, not the next sample of the file
    }
}

TEST (SampleFiles, NonFiniteValuesDecodeAsSilence)
{
    Bytes b;
    b.id ("RIFF").u32 (0).id ("WAVE");
    // Format tag 3 is IEEE float. Integer PCM has no way to write NaN or infinity, so the test
    // needs it.
    storetest::fmtChunk (b, 3, 1, 44100, 32);
    b.id ("data").u32 (4 * 4);
    b.f32 (0.5f).f32 (std::numeric_limits<float>::quiet_NaN()).f32 (std::numeric_limits<float>::infinity()).f32 (-0.25f);
    b.fixRiffLength();
    TempFolder tmp;
    const auto s = loadSampleFile (tmp.writeBytes ("nan.wav", b.v));
    ASSERT_NE (s, nullptr);
    ASSERT_EQ (s->length, 4u);
    // The bad values become 0 in place: the length stays 4 and the finite neighbours keep their
    // exact values.
    const float expected[] = { 0.5f, 0.0f, 0.0f, -0.25f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s->channelData (0)[i], expected[i]);
}

TEST (SampleFiles, MalformedOrMissingFilesAreRefusedWithAReason)
{
    TempFolder tmp;
    struct Case
    {
        const char* label;
        juce::File file;
    };

    // The bext chunk claims 0xFFFFFF00 bytes, almost 4 GB, with 64 behind it. A reader that sized
    // a buffer from the claim would try to allocate all of it.
    Bytes hugeBext;
    hugeBext.id ("RIFF").u32 (0).id ("WAVE");
    storetest::fmtChunk (hugeBext, 1, 1, 44100, 16);
    hugeBext.id ("bext").u32 (0xFFFFFF00u).zeros (64);
    hugeBext.fixRiffLength();

    Bytes noChannels;
    noChannels.id ("RIFF").u32 (0).id ("WAVE");
    storetest::fmtChunk (noChannels, 1, 0, 44100, 16);
    noChannels.id ("data").u32 (8).zeros (8).fixRiffLength();

    // AIFF is big-endian: an INST chunk claiming almost 4 GB in a tiny file.
    std::vector<uint8_t> hugeInst = { 'F', 'O', 'R', 'M', 0, 0, 0, 60, 'A', 'I', 'F', 'F',
                                      'I', 'N', 'S', 'T', 0xFF, 0xFF, 0xFF, 0x00 };
    // Zeros pad the file to 68 bytes, which agrees with the FORM length of 60 plus its 8-byte
    // header, so the INST length is the claim that does not fit.
    hugeInst.resize (68, 0);

    const Case cases[] = {
        { "missing", tmp.file ("nothing-here.wav") },
        { "aiff metadata chunk past the end", tmp.writeBytes ("inst.aiff", hugeInst) },
        { "folder", tmp.dir() },
        { "empty path", juce::File() },
        { "text", tmp.writeBytes ("words.wav", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }) },
        { "rate 0", tmp.writeBytes ("rate0.wav", pcmWav (0, 1, 100, 200)) },
        { "no channels", tmp.writeBytes ("nochannels.wav", noChannels.v) },
        { "no frames", tmp.writeBytes ("noframes.wav", pcmWav (44100, 1, 0, 0)) },
        { "metadata chunk past the end", tmp.writeBytes ("bext.wav", hugeBext.v) },
    };
    for (const auto& c : cases)
    {
        // A fresh string for each case, so a reason left from the one before cannot satisfy the
        // check.
        juce::String error;
        EXPECT_EQ (loadSampleFile (c.file, &error), nullptr) << c.label;
        EXPECT_TRUE (error.isNotEmpty()) << c.label;
        // Chunks that would size a metadata buffer beyond the file never reach a reader.
        if (juce::String (c.label).contains ("past the end"))
        {
            EXPECT_TRUE (error.contains ("damaged")) << c.label << ": " << error;
        }
    }
}

TEST (SampleFiles, HeaderClaimsBeyondTheFileAllocateOnlyWhatTheFileHolds)
{
    // 100 real frames; the data chunk and the rate claim far more. Decoding must stay
    // within the frames the audio data holds, whatever one minute at that rate is; a rate
    // beyond the bounds is refused before anything is read.
    struct Case
    {
        // A null refusal means the file must load; otherwise the error must equal this text
        // exactly.
        const char* label;
        uint32_t rate;
        uint32_t channels;
        const char* refusal;
    };
    const Case cases[] = {
        { "huge length", 44100, 1, nullptr },
        { "stereo", 384000, 2, nullptr },
        { "huge rate and length", 0x7FFFFFF0u, 1, "the sample rate is 2147483632 Hz; samples are read from 8000 to 384000 Hz" },
        { "huge rate in stereo", 0x7FFFFFFFu, 2, "the sample rate is 2147483647 Hz; samples are read from 8000 to 384000 Hz" },
    };
    TempFolder tmp;
    for (const auto& c : cases)
    {
        // 0xFFFFFFF0 bytes would be 2147483640 mono frames, while 100 are there. The one-minute
        // limit alone would still allow 2646000 frames at 44100 Hz, so the length has to come from
        // the bytes present.
        const auto bytes = pcmWav (c.rate, c.channels, 100, 0xFFFFFFF0u);
        const auto file = tmp.writeBytes (juce::String ("claims.") + c.label + ".wav", bytes);
        juce::String error;
        const auto s = loadSampleFile (file, &error);
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (s, nullptr) << c.label;
            EXPECT_EQ (error, c.refusal);
            continue;
        }
        ASSERT_NE (s, nullptr) << c.label << ": " << error;
        EXPECT_EQ (s->length, 100u) << c.label; // not a frame of the header's bytes more
        // The claimed length is far beyond a minute, yet nothing real was cut, so the flag must
        // follow the frames found and not the header.
        EXPECT_FALSE (s->truncated) << c.label;
        EXPECT_NEAR (s->channelData (0)[0], 1000.0f / 32768.0f, 1.0e-6f) << c.label;
        EXPECT_EQ (s->sampleRate, (double) c.rate);
    }
}

//==============================================================================
namespace
{
// Builds a sample by hand in the layout the loader produces, so the state tests need no file. The
// fixed id lets a test see that a restored sample gets its own.
SamplePtr makeRamp (int channels, int frames, double rate)
{
    auto s = std::make_shared<SampleData>();
    s->channels = channels;
    s->length = (uint32_t) frames;
    s->sampleRate = rate;
    s->audio.setSize (channels, frames + 8);
    // setSize does not promise zeros, and the copy below covers just the audio from index 4, so
    // the guards are silent because of this call.
    s->audio.clear();
    const auto source = storetest::rampBuffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        s->audio.copyFrom (c, 4, source, c, 0, frames);
    s->name = "ramp";
    s->id = 424242;
    return s;
}
} // namespace

TEST (SampleState, RoundTripKeepsTheSamplesAndTheExactRate)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // The half hertz cannot be held in a FLAC stream, so the rate survives only if the caller
        // passes it beside the text.
        const auto original = makeRamp (channels, 5000, 44100.5);
        const auto text = encodeSampleForState (*original);
        ASSERT_TRUE (text.isNotEmpty());

        juce::String error;
        const auto restored = decodeSampleFromState (text, original->sampleRate, "kick", 12345, &error);
        ASSERT_NE (restored, nullptr) << error;
        EXPECT_EQ (restored->channels, channels);
        EXPECT_EQ (restored->length, original->length);
        EXPECT_EQ (restored->sampleRate, 44100.5);
        EXPECT_EQ (restored->name, "kick");
        EXPECT_EQ (restored->fileSize, 12345u);
        // The decoder is given a file size but no time, so the modification time stays 0.
        EXPECT_EQ (restored->modificationTime, 0u);
        EXPECT_FALSE (restored->truncated);
        EXPECT_NE (restored->id, original->id);
        for (int c = 0; c < channels; ++c)
        {
            // Index 3 is the last guard before the audio and 5004, which is 4 + 5000, the first
            // one after it.
            EXPECT_EQ (restored->audio.getSample (c, 3), 0.0f);
            EXPECT_EQ (restored->audio.getSample (c, 5004), 0.0f);
            // 2.0e-7 is under two steps of 24-bit audio (about 1.2e-7 each); rounding to 16 bits,
            // with steps of about 3.1e-5, would fail.
            for (int i = 0; i < 5000; ++i)
                ASSERT_NEAR (restored->channelData (c)[i], original->channelData (c)[i], 2.0e-7f) << c << " " << i;
        }

        // Without the rate beside the text the stream's whole-hertz rate applies.
        const auto streamRate = decodeSampleFromState (text, 0.0, "kick", 0);
        ASSERT_NE (streamRate, nullptr);
        // std::round takes halves away from zero, so the stream's rate here is 44101.
        EXPECT_EQ (streamRate->sampleRate, std::round (44100.5));
    }
}

TEST (SampleState, ARestoredSampleEmbedsAsTheSameText)
{
    // A host saves a project it restored, and saves it again: each save must write what the last
    // restore read, or the sample drifts (a step a save) and no two saves of the sound agree.
    auto original = std::make_shared<SampleData>();
    original->channels = 2;
    original->length = 3000;
    original->sampleRate = 48000.0;
    original->audio.setSize (2, 3000 + 8);
    original->audio.clear();
    // The fixed seed gives the same noise on each run.
    juce::Random random (7);
    // The values run from -1.1 to 1.1, so some lie beyond full scale and clipping is covered along
    // with rounding. The first encoding may change them; later ones may not.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            original->audio.setSample (c, 4 + i, 2.2f * random.nextFloat() - 1.1f);

    const auto first = encodeSampleForState (*original);
    const auto restored = decodeSampleFromState (first, 48000.0, "x", 0);
    ASSERT_NE (restored, nullptr);
    const auto second = encodeSampleForState (*restored);
    EXPECT_TRUE (second == first);
    const auto again = decodeSampleFromState (second, 48000.0, "x", 0);
    ASSERT_NE (again, nullptr);
    // Compared with the restored sample, not the original: after one trip the values must be fixed
    // points, equal to the last bit.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ (again->channelData (c)[i], restored->channelData (c)[i]) << c << " " << i;
}

TEST (SampleState, SamplesAtRatesTheStreamCannotNameEmbedToo)
{
    // A sample file may name a rate of any fraction of a hertz; the stream holds one it can
    // name, the exact one stays beside it.
    for (const double rate : { 8000.25, 96064.0, 383999.0 })
    {
        SCOPED_TRACE (rate);
        const auto original = makeRamp (1, 12, rate);
        const auto text = encodeSampleForState (*original);
        ASSERT_TRUE (text.isNotEmpty());
        const auto restored = decodeSampleFromState (text, rate, "x", 0);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->sampleRate, rate);
        EXPECT_EQ (restored->length, 12u);
    }

    // Beside it, a rate outside the bounds of any sample restores nothing.
    juce::String error;
    const auto text = encodeSampleForState (*makeRamp (1, 12, 48000.0));
    // A rate of 0 means none was given and falls back to the stream's, as in the round trip above.
    // 0.25 counts as given, so it is checked against the bounds and refused, although the stream
    // itself is good.
    EXPECT_EQ (decodeSampleFromState (text, 0.25, "x", 0, &error), nullptr);
    EXPECT_EQ (error, "the sample rate is 0.25 Hz; samples are read from 8000 to 384000 Hz");
}

TEST (SampleState, EmptyOrDamagedTextRestoresNothing)
{
    const auto good = encodeSampleForState (*makeRamp (1, 200, 48000.0));
    // The text is a decimal count, a dot and the body. The body's alphabet contains a dot too, so
    // the first one is the separator.
    const int dot = good.indexOfChar ('.');
    const auto body = good.substring (dot + 1);
    const char* const notFlac = "hello, this is not a FLAC stream at all";
    // This text is well formed and its count is right, so it gets past the text decoding and has
    // to fail as audio.
    juce::MemoryBlock plain (notFlac, std::strlen (notFlac));

    const juce::String cases[] = {
        "",
        "no dot here",
        ".AAAA",
        "12.AB",                                              // count larger than the text holds
        juce::String (good.substring (0, dot).getLargeIntValue() - 5) + "." + body, // count smaller
        "4000000000." + body,                                 // a count that would size gigabytes
        "-5." + body,
        good.substring (0, dot) + "." + body.substring (0, body.length() - 1) + "!", // a character outside the alphabet
        plain.toBase64Encoding(),
    };
    for (const auto& text : cases)
    {
        juce::String error;
        EXPECT_EQ (decodeSampleFromState (text, 48000.0, "x", 0, &error), nullptr) << text.substring (0, 40);
        EXPECT_TRUE (error.isNotEmpty());
    }
    // The unedited text still decodes, which shows that the refusals above come from the damage
    // and not from the arguments.
    EXPECT_NE (decodeSampleFromState (good, 48000.0, "x", 0), nullptr);
}

TEST (SampleState, NothingToEncodeGivesAnEmptyText)
{
    // A default SampleData has no audio. Its empty text is also one the decoder refuses, so saving
    // and restoring nothing gives nothing.
    SampleData empty;
    EXPECT_TRUE (encodeSampleForState (empty).isEmpty());
}

TEST (SampleState, DamagedStreamsDecodeToNothingOrToABoundedSample)
{
    const auto good = encodeSampleForState (*makeRamp (2, 3000, 32000.0));
    const int dot = good.indexOfChar ('.');
    const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    // A fixed seed for the xorshift below, so the same edits are made on each run. It must not be
    // 0, since xorshift would then return 0 for ever.
    uint32_t x = 0x9E3779B9u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    int decoded = 0;
    for (int round = 0; round < 300; ++round)
    {
        auto text = good;
        const int edits = 1 + (int) (next() % 4);
        for (int e = 0; e < edits; ++e)
        {
            // Mostly the stream header, where the lengths and the rate are.
            const int span = next() % 3 == 0 ? text.length() - dot - 1 : 60;
            const int at = dot + 1 + (int) (next() % (uint32_t) span);
            // One character replaces one, so the count and the dot stay valid and the damage
            // reaches the decoder. The new character can equal the old one.
            text = text.replaceSection (at, 1, juce::String::charToString (alphabet[(int) (next() % 64)]));
        }
        const auto s = decodeSampleFromState (text, 32000.0, "d", 0);
        // Refusing a damaged stream is a valid outcome; the checks below are for those that still
        // decode.
        if (s == nullptr)
            continue;
        ++decoded;
        ASSERT_GE (s->channels, 1);
        ASSERT_LE (s->channels, 2);
        // Whatever length the damaged header claims, the buffer must match the length the sample
        // reports, plus its guards.
        ASSERT_EQ (s->audio.getNumSamples(), (int) s->length + 8);
        // Never more than one minute (plus one frame) at the stream's own rate.
        ASSERT_LE ((double) s->length, 1048575.0 * 60.0 + 1.0); // FLAC rates fit 20 bits
        for (int c = 0; c < s->channels; ++c)
            for (int i = 0; i < s->audio.getNumSamples(); i += 101)
                ASSERT_TRUE (std::isfinite (s->audio.getSample (c, i)));
    }
    EXPECT_GT (decoded, 0); // some damage only touches samples and still decodes
}
