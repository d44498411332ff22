// Files of valid layouts (WAV, RF64, AIFF, AIFF-C, FLAC, Ogg Vorbis; with and without loop
// points, cue points, broadcast, instrument, list and comment metadata): the gate lets them
// through and every way in decodes them exactly as the framework's readers decode the bytes
// themselves. Metadata the readers would choke on is never read, and the audio beside it loads.
#include "CraftedAudio.h"
#include "Cost.h"

#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/AudioFileGate.h"
#include "engine/voice/SampleStore.h"

#include <gtest/gtest.h>

using namespace audiotest;
namespace af = palix::audiofile;

namespace
{
// The result of one whole decode, kept so that two decodes can be compared field by field. A
// default one has no samples, which is how frameworkDecode reports that no reader could be made.
struct Decoded
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    unsigned int bits = 0;
    int metadataItems = 0;
};

// Decodes the reader's full length in one call into a buffer with the reader's own channel count.
// The length is narrowed to int, which is enough for the short fixtures here.
Decoded readAll (juce::AudioFormatReader& r)
{
    Decoded d;
    d.audio.setSize ((int) r.numChannels, (int) r.lengthInSamples);
    // setSize does not zero new memory by default. Clearing it keeps stray values out of the
    // bitwise comparison, should a reader leave part of the buffer unwritten.
    d.audio.clear();
    r.read (&d.audio, 0, (int) r.lengthInSamples, 0, true, true);
    d.rate = r.sampleRate;
    d.bits = r.bitsPerSample;
    // What the format chunk itself says is not metadata.
    for (const auto& key : r.metadataValues.getAllKeys())
        if (key != "ChannelMask" && key != "MetaDataSource")
            ++d.metadataItems;
    return d;
}

// The bytes as the framework reads them on its own: every basic format tried in turn.
Decoded frameworkDecode (const std::vector<uint8_t>& bytes)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The stream is told not to copy the bytes, so they have to outlive the reader. Both stay
    // within this call, and the samples are copied out before it returns.
    std::unique_ptr<juce::AudioFormatReader> r (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes.data(), bytes.size(), false)));
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function has
    // one to return.
    EXPECT_NE (r, nullptr);
    return r != nullptr ? readAll (*r) : Decoded {};
}

// Compares bit for bit, without tolerance, so even 0.0 and -0.0 differ. Only the first buffer has
// a start offset, for samples stored behind a lead-in. The caller must make sure that both buffers
// hold the given channels and frames.
bool sameSamples (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int channels, int frames)
{
    for (int c = 0; c < channels; ++c)
        if (std::memcmp (a.getReadPointer (c) + aStart, b.getReadPointer (c), sizeof (float) * (size_t) frames) != 0)
            return false;
    return true;
}

// Searches for the four bytes of the id at any position, without walking the chunks. The id needs
// at least four characters, so "cue " keeps its trailing space.
bool holds (const std::vector<uint8_t>& bytes, const char* id)
{
    return std::search (bytes.begin(), bytes.end(), id, id + 4) != bytes.end();
}

struct Valid
{
    std::string name;
    std::vector<uint8_t> bytes;
    // Plain pointers, not owned: they point at string literals, which live as long as the program.
    std::vector<const char*> chunks; // metadata the file holds
};

// Builds the whole parameter list. Some files come from the framework's own writers, others are
// put together byte by byte where a layout needs exact control over its headers.
std::vector<Valid> validFiles()
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    std::vector<Valid> out;

    // The WAV writer turns these keys into chunks: the loop keys become "smpl", the note range
    // "inst", the cue points "cue ", and the labels and info texts "LIST". The set is used again
    // for the 32-bit float file.
    juce::StringPairArray wavMeta;
    wavMeta.set (juce::WavAudioFormat::bwavDescription, "a take");
    wavMeta.set (juce::WavAudioFormat::bwavOriginator, "someone");
    wavMeta.set ("NumSampleLoops", "1");
    wavMeta.set ("Loop0Type", "0");
    wavMeta.set ("Loop0Start", "100");
    wavMeta.set ("Loop0End", "900");
    wavMeta.set ("MidiUnityNote", "60");
    wavMeta.set ("LowNote", "0");
    wavMeta.set ("HighNote", "127");
    wavMeta.set ("NumCuePoints", "2");
    wavMeta.set ("Cue0Identifier", "1");
    wavMeta.set ("Cue0Offset", "200");
    wavMeta.set ("Cue1Identifier", "2");
    wavMeta.set ("Cue1Offset", "700");
    wavMeta.set ("NumCueLabels", "1");
    wavMeta.set ("CueLabel0Identifier", "1");
    wavMeta.set ("CueLabel0Text", "hit");
    wavMeta.set (juce::WavAudioFormat::riffInfoArtist, "an artist");
    wavMeta.set (juce::WavAudioFormat::riffInfoTitle, "odd");
    wavMeta.set (juce::WavAudioFormat::acidOneShot, "1");
    wavMeta.set (juce::WavAudioFormat::acidBeats, "4");
    wavMeta.set (juce::WavAudioFormat::internationalStandardRecordingCode, "GB-XYZ-00-00001");
    out.push_back ({ "wav 24-bit stereo with every metadata chunk", encode (wav, tone (2, 1000), 48000.0, 24, wavMeta),
                     { "bext", "smpl", "inst", "cue ", "LIST", "acid", "axml" } });
    out.push_back ({ "wav 16-bit mono", encode (wav, tone (1, 777), 44100.0, 16), {} });
    out.push_back ({ "wav 32-bit float with loops", encode (wav, tone (2, 600), 96000.0, 32, wavMeta), { "smpl" } });
    out.push_back ({ "wav extensible of four channels", encode (wav, tone (4, 500), 44100.0, 16), {} });
    out.push_back ({ "wav 8-bit", encode (wav, tone (1, 300), 22050.0, 8), {} });
    {
        auto b = wavHead (300);
        b.fixRiff();
        // Bytes 4 to 7 are the RIFF length, right after the four-byte id. They are overwritten
        // last so that the unknown length is what stays in the file.
        for (int i = 4; i < 8; ++i)
            b.v[(size_t) i] = 0xff; // a streaming writer's unknown length
        out.push_back ({ "wav whose RIFF length is unknown", b.v, {} });
    }
    {
        Image b;
        // RF64 puts 0xffffffff in the 32-bit length fields and the real lengths in "ds64". Its
        // body is 8 + 8 + 8 + 4 = 28 bytes: RIFF length, data length (400 frames of 4 bytes =
        // 1600), frame count and an empty table. The RIFF length starts as 0 and is filled in
        // below.
        b.id ("RF64").le32 (0xffffffffu).id ("WAVE").id ("ds64").le32 (28).le64 (0).le64 (400 * 4).le64 (400).le32 (0);
        b.id ("fmt ").le32 (16).le16 (1).le16 (2).le32 (44100).le32 (44100 * 4).le16 (4).le16 (16);
        b.id ("data").le32 (0xffffffffu);
        // 800 values are 400 stereo frames. They run from -9000 to 37 * 799 - 9000 = 20563, so
        // none wraps in 16 bits.
        for (int i = 0; i < 800; ++i)
            b.le16 ((uint32_t) (int16_t) (37 * i - 9000));
        // The length leaves out the id and the length field, 8 bytes. It can be known only once
        // the samples are in: 80 bytes of headers and 1600 of audio make 1680, so n is 1672.
        const auto n = (uint64_t) b.v.size() - 8;
        // Offset 20 is the first field of the "ds64" body: 12 bytes of file header and 8 of chunk
        // header come before it. The value is stored low byte first.
        for (int i = 0; i < 8; ++i)
            b.v[(size_t) (20 + i)] = (uint8_t) (n >> (8 * i));
        out.push_back ({ "rf64", b.v, { "ds64" } });
    }

    juce::StringPairArray aiffMeta;
    aiffMeta.set ("NumCuePoints", "2");
    aiffMeta.set ("NumCueLabels", "2");
    // Gives marker 1 offset 100 and marker 2 offset 200. Each label carries the identifier of the
    // marker it names.
    for (int i = 0; i < 2; ++i)
    {
        aiffMeta.set ("Cue" + juce::String (i) + "Identifier", juce::String (i + 1));
        aiffMeta.set ("Cue" + juce::String (i) + "Offset", juce::String (100 * (i + 1)));
        aiffMeta.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
        aiffMeta.set ("CueLabel" + juce::String (i) + "Text", i == 0 ? "start" : "loop end");
    }
    aiffMeta.set ("NumCueNotes", "1");
    aiffMeta.set ("CueNote0TimeStamp", "0");
    aiffMeta.set ("CueNote0Identifier", "1");
    aiffMeta.set ("CueNote0Text", "a comment");
    aiffMeta.set ("MidiUnityNote", "60");
    aiffMeta.set ("NumSampleLoops", "2");
    aiffMeta.set ("Loop0Type", "1");
    // AIFF loops name markers, not sample positions: this one runs from marker 1 to marker 2, so
    // from offset 100 to 200. The identifiers must match those set in the loop above.
    aiffMeta.set ("Loop0StartIdentifier", "1");
    aiffMeta.set ("Loop0EndIdentifier", "2");
    out.push_back ({ "aiff 16-bit stereo with markers, comments and instrument", encode (aiff, tone (2, 900), 44100.0, 16, aiffMeta),
                     { "MARK", "COMT", "INST" } });
    out.push_back ({ "aiff 24-bit mono", encode (aiff, tone (1, 400), 48000.0, 24), {} });
    {
        // AIFF-C, little-endian samples.
        Image b;
        b.id ("FORM").be32 (0).id ("AIFC").id ("FVER").be32 (4).be32 (0xa2805140u);
        // The body is 2 + 4 + 2 + 10 + 4 + 2 = 24 bytes. The ten are the sample rate as an 80-bit
        // float, and the last six are the compression id and an empty name with its pad byte,
        // added on the next line.
        b.id ("COMM").be32 (24).be16 (1).be32 (300).be16 (16).u8 (0x40).u8 (0x0e).u8 (0xac).u8 (0x44).zeros (6);
        b.id ("sowt").u8 (0).u8 (0);
        // The chunk length counts the offset and block size fields (8 bytes) and 300 mono frames
        // of 2 bytes (600). The headers stay big-endian; only the samples below are little-endian,
        // as "sowt" announces.
        b.id ("SSND").be32 (8 + 600).be32 (0).be32 (0);
        for (int i = 0; i < 300; ++i)
            b.le16 ((uint32_t) (int16_t) (91 * i - 12000));
        out.push_back ({ "aifc little-endian", b.fixForm().v, { "FVER" } });
    }

    const auto plainFlac = encode (flac, tone (1, 5000), 44100.0, 16);
    // A seek point takes 18 bytes: 8 for the sample number, 8 for the byte offset and 2 for the
    // frame's sample count, whose low byte is index 17. An application block opens with a
    // four-byte id, here "appl".
    std::vector<uint8_t> seekPoint (18, 0), comment, padding (64, 0), application { 'a', 'p', 'p', 'l', 1, 2, 3 };
    seekPoint[17] = 1; // one point at sample 0, 1 sample
    {
        Image c;
        // Comment blocks keep Vorbis's little-endian lengths although the rest of FLAC's metadata
        // is big-endian. "vendor" has 6 bytes, then comes one entry, and "TITLE=odd" has 9.
        c.le32 (6).text ("vendor").le32 (1).le32 (9).text ("TITLE=odd");
        comment = c.v;
    }
    Image picture;
    // Every text and the image data are preceded by their length: 9 for "image/png", 0 for the
    // missing description, 4 for the data. Between them stand width, height, depth and colour
    // count.
    picture.be32 (3).be32 (9).text ("image/png").be32 (0).be32 (1).be32 (1).be32 (24).be32 (0).be32 (4).zeros (4);
    // Each block is given as its FLAC type number and its body. These blocks have numbers instead
    // of four-letter ids, so there is no chunk id to list for the check.
    out.push_back ({ "flac with seek table, comment, padding, picture and application blocks",
                     flacWithBlocks (plainFlac, { { 3, seekPoint }, { 4, comment }, { 2, application }, { 6, picture.v }, { 1, padding } }),
                     {} });
    out.push_back ({ "flac 24-bit stereo", encode (flac, tone (2, 3000), 48000.0, 24), {} });
    // As an encoder writing to a pipe leaves it: the framework counts its frames by decoding them.
    out.push_back ({ "flac without its length", withFlacLength (encode (flac, tone (2, 7000), 44100.0, 16), 0), {} });
    out.push_back ({ "flac of varying block sizes without its length", flacOfSilence (48000, 1, 9000, 0, 700, true), {} });
    {
        // An ID3v2 tag before the stream, as some taggers leave it.
        Image b;
        // The tag header is 10 bytes: "ID3", two for the version, one for flags and four for the
        // size. The size of 20 leaves out the header, so the FLAC stream starts at byte 30.
        b.text ("ID3").u8 (3).u8 (0).u8 (0).u8 (0).u8 (0).u8 (0).u8 (20).zeros (20).bytes (plainFlac);
        out.push_back ({ "flac after an id3 tag", b.v, {} });
    }

    const auto vorbis = encode (ogg, tone (2, 20000), 44100.0, 16, {}, 4);
    out.push_back ({ "ogg vorbis", vorbis, {} });
    {
        Image b;
        b.id ("RIFF").le32 (0).id ("WAVE");
        // The format tag is what marks the data as Ogg Vorbis. The data chunk then holds the
        // complete Ogg stream, not PCM frames.
        b.id ("fmt ").le32 (16).le16 (0x674f).le16 (2).le32 (44100).le32 (16000).le16 (4).le16 (16);
        b.id ("data").le32 ((uint32_t) vorbis.size()).bytes (vorbis);
        out.push_back ({ "ogg vorbis inside a wav", b.fixRiff().v, {} });
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Valid.
// Without it a failure would print the parameter as raw bytes.
void PrintTo (const Valid& v, std::ostream* out) { *out << v.name; }

class ValidFiles : public ::testing::TestWithParam<Valid>
{
};

// GoogleTest wants test names that are unique and made of letters, digits and underscores. "wav
// 8-bit" becomes "wav_8_bit", so two names that differ only in punctuation would clash.
std::string caseName (const ::testing::TestParamInfo<Valid>& info)
{
    std::string s;
    // The cast below matters because isalnum is undefined for negative char values.
    for (char c : info.param.name)
        s += std::isalnum ((unsigned char) c) ? c : '_';
    return s;
}
} // namespace

TEST_P (ValidFiles, DecodeExactlyAsTheFrameworkDecodesThem)
{
    const auto& bytes = GetParam().bytes;
    // Guards the fixture itself: if a writer dropped a chunk, the test would still pass but no
    // longer cover that metadata.
    for (const char* id : GetParam().chunks)
        ASSERT_TRUE (holds (bytes, id)) << "the fixture lacks its " << id << " chunk";
    const auto reference = frameworkDecode (bytes);
    // Two empty decodes would compare as equal, so a reference without samples ends the test here.
    ASSERT_GT (reference.audio.getNumSamples(), 0);

    auto opened = af::openReader (bytes.data(), bytes.size());
    ASSERT_NE (opened.reader, nullptr) << opened.reason;
    EXPECT_EQ (opened.verdict, af::Verdict::readable);
    const auto gated = readAll (*opened.reader);
    // These two stop the test on a mismatch, because sameSamples below reads as many channels and
    // frames as the reference has and would run past a smaller buffer.
    ASSERT_EQ (gated.audio.getNumChannels(), reference.audio.getNumChannels());
    ASSERT_EQ (gated.audio.getNumSamples(), reference.audio.getNumSamples());
    EXPECT_EQ (gated.rate, reference.rate);
    EXPECT_EQ (gated.bits, reference.bits);
    EXPECT_TRUE (sameSamples (gated.audio, 0, reference.audio, reference.audio.getNumChannels(), reference.audio.getNumSamples()));
    // The WAV and AIFF readers were shown the format and the audio, none of the metadata.
    if (opened.format == af::Format::wav || opened.format == af::Format::aiff)
    {
        EXPECT_EQ (gated.metadataItems, 0) << "of " << reference.metadataItems;
    }

    // The sample loader and the impulse-response reader, from a file and from bytes.
    const auto file = juce::File::createTempFile (".audio");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    // The sample loader keeps at most two channels, while the impulse response keeps them all. For
    // the four-channel WAV that means 2 here and 4 in the second loop.
    const int channels = std::min (2, reference.audio.getNumChannels());
    const int frames = reference.audio.getNumSamples();
    juce::String error;
    // Both loads run before the first pass of the loop, one through the file and one through
    // memory. They share one error string.
    for (const auto& sample : { palix::smp::loadSampleFile (file, &error), palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error) })
    {
        ASSERT_TRUE (sample != nullptr) << error;
        EXPECT_EQ (sample->channels, channels);
        EXPECT_EQ ((int) sample->length, frames);
        EXPECT_EQ (sample->sampleRate, reference.rate);
        // Sample data starts behind `guard` lead-in frames, so the comparison skips them.
        EXPECT_TRUE (sameSamples (sample->audio, palix::smp::SampleData::guard, reference.audio, channels, frames));
    }
    for (const auto& ir : { palix::readImpulseResponseFile (file), palix::readImpulseResponseBytes (bytes.data(), bytes.size(), "x") })
    {
        ASSERT_TRUE (ir.ok()) << ir.error;
        EXPECT_EQ (ir.buffer.getNumChannels(), reference.audio.getNumChannels());
        EXPECT_TRUE (sameSamples (ir.buffer, 0, reference.audio, reference.audio.getNumChannels(), frames));
    }
    file.deleteFile();
}

// Each entry of the list becomes a test of its own, so one failing layout does not hide the
// others.
INSTANTIATE_TEST_SUITE_P (Layouts, ValidFiles, ::testing::ValuesIn (validFiles()), caseName);

//==============================================================================
// Metadata that is well formed as chunks but would stall or overflow the readers' parsers: the
// audio beside it loads at once, as it loads without it.
TEST (ValidFiles, MetadataTheReadersWouldChokeOnIsNeverRead)
{
    // `plain` is the same audio without the troublesome metadata. It supplies both the expected
    // samples and the cost to measure against.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes, plain;
    };
    std::vector<Case> cases;
    {
        // iXML nested 200000 deep: the framework's XML parser recurses once per level.
        auto b = wavHead (500);
        std::string xml;
        for (int i = 0; i < 200000; ++i)
            xml += "<a>";
        // The text is 200000 * 3 = 600000 bytes, an even length, so the chunk needs no pad byte.
        b.id ("iXML").le32 ((uint32_t) xml.size()).text (xml.c_str());
        cases.push_back ({ "iXML nested 200000 deep", b.fixRiff().v, wavHead (500).fixRiff().v });
    }
    {
        // Empty "cate" chunks, each of which the AIFF reader would answer by reading the rest of
        // the file.
        auto a = aiffHead (5000);
        // Each chunk is only a header, 8 bytes, so the 3000 of them add just 24000 bytes to the
        // file.
        for (int i = 0; i < 3000; ++i)
            a.id ("cate").be32 (0);
        cases.push_back ({ "3000 empty cate chunks", a.fixForm().v, aiffHead (5000).fixForm().v });
    }
    for (const auto& c : cases)
    {
        // The reference comes from the plain bytes on purpose: the framework's own readers would
        // run into the very metadata this test is about.
        const auto reference = frameworkDecode (c.plain);
        palix::smp::SamplePtr sample;
        juce::String error;
        const auto plainCost = costOf ([&] { sample = palix::smp::loadSampleBytes (c.plain.data(), c.plain.size(), &error); });
        // This second load replaces the plain file's sample, so the checks below look at the one
        // read from beside the metadata. Measuring the plain load as well ties the limit to this
        // machine's speed instead of a fixed time.
        const auto cost = costOf ([&] { sample = palix::smp::loadSampleBytes (c.bytes.data(), c.bytes.size(), &error); });
        ASSERT_TRUE (sample != nullptr) << c.what << ": " << error;
        EXPECT_EQ ((int) sample->length, reference.audio.getNumSamples()) << c.what;
        EXPECT_TRUE (sameSamples (sample->audio, palix::smp::SampleData::guard, reference.audio, 1, reference.audio.getNumSamples())) << c.what;
        expectCheap (cost, plainCost, c.what);
    }
}
