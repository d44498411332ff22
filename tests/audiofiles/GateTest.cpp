// The gate's verdicts on containers beyond the crafted table: formats the readers cannot decode
// (told apart from damage), chunks and blocks that contradict the rest of the file, Ogg pages
// that claim more than they carry, and the embedded sample of a state, which takes FLAC alone.
#include "CraftedAudio.h"
#include "Cost.h"

#include "engine/voice/AudioFileGate.h"
#include "engine/voice/SampleStore.h"

#include <gtest/gtest.h>

#include <set>

using namespace audiotest;
namespace af = palix::audiofile;

namespace
{
// The stream reads the caller's bytes in place (false asks for no copy), so they must stay alive
// until the inspection is over.
af::Inspection inspectBytes (const std::vector<uint8_t>& bytes, unsigned accepted = af::anyFormat)
{
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    return af::inspect (in, accepted);
}

// A WAV with 64 zero bytes of audio. The derived fields divide whole numbers: 12-bit mono states
// 44100 * 12 / 8 = 66150 bytes a second and 12 / 8 = 1 byte a frame. length must be at least 16,
// as length - 16 is unsigned and would wrap.
Image wavWithFormat (uint32_t tag, uint32_t channels, uint32_t bits, uint32_t length = 16)
{
    Image b;
    b.id ("RIFF").le32 (0).id ("WAVE");
    b.id ("fmt ").le32 (length).le16 (tag).le16 (channels).le32 (44100).le32 (44100 * channels * bits / 8);
    b.le16 (channels * bits / 8).le16 (bits).zeros (length - 16);
    b.id ("data").le32 (64).zeros (64);
    return b.fixRiff();
}

// An Ogg page: header, one segment per 255 bytes of the packet, the packet.
std::vector<uint8_t> oggPage (uint32_t serial, uint8_t flags, int64_t granule, const std::vector<uint8_t>& packet)
{
    Image b;
    b.text ("OggS").u8 (0).u8 (flags).le64 ((uint64_t) granule).le32 (serial).le32 (0).le32 (0);
    // A segment below 255 bytes ends the packet, so the remainder gets a segment even when it is
    // 0: a packet of 30 bytes gives one of 30, a packet of 255 gives 255 and 0. The count is a
    // single byte, so a packet can have at most 65,024 bytes.
    const size_t segments = packet.size() / 255 + 1;
    b.u8 ((uint32_t) segments);
    for (size_t i = 0; i + 1 < segments; ++i)
        b.u8 (255);
    b.u8 ((uint32_t) (packet.size() % 255));
    return b.bytes (packet).v;
}

std::vector<uint8_t> vorbisIdentification (uint32_t channels)
{
    Image p;
    p.u8 (1).text ("vorbis").le32 (0).u8 (channels).le32 (44100).le32 (0).le32 (128000).le32 (0).u8 (0xb8).u8 (1);
    return p.v;
}
} // namespace

// Each case gives the verdict a hand-made file must get and a part of the reason. What the
// inspection turns down, openReader must not open either.
TEST (AudioFileGate, TellsFormatsTheReadersCannotDecodeFromDamage)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        af::Verdict verdict;
        const char* reason;
    };
    const auto aiffBits = [] (uint32_t channels, uint32_t bits) { return aiffHead (4, channels, bits).fixForm().v; };
    // A stated length of 0 means unknown in FLAC, and the zero bytes that follow hold no frame's
    // sync code, so there is nothing to count a length from.
    Image noLength;
    noLength.text ("fLaC");
    streamInfo (noLength, true, 0).zeros (40);
    Image cutHeader = wavHead (10);
    cutHeader.id ("data").u8 (0).u8 (0);
    Image twoData = wavHead (10);
    twoData.id ("data").le32 (4).zeros (4);
    // The sound chunk has 16 bytes: the offset, the block size and 8 of audio. An offset of 100
    // points past those 8, though the chunk itself is complete.
    Image offsetOutside;
    offsetOutside.id ("FORM").be32 (0).id ("AIFF");
    offsetOutside.id ("COMM").be32 (18).be16 (1).be32 (4).be16 (16).u8 (0x40).u8 (0x0e).u8 (0xac).u8 (0x44).zeros (6);
    offsetOutside.id ("SSND").be32 (16).be32 (100).be32 (0).zeros (8);
    // An AIFC format chunk carries a four-byte compression type after the 18 bytes that AIFF has;
    // 20 bytes cut that field in half.
    Image shortComm;
    shortComm.id ("FORM").be32 (0).id ("AIFC").id ("COMM").be32 (20).zeros (20);
    Image bw64;
    bw64.id ("BW64").le32 (0).id ("WAVE").zeros (40);

    const Case cases[] = {
        { "12-bit PCM", wavWithFormat (1, 1, 12).v, af::Verdict::unreadable, "12-bit samples" },
        { "64-bit float", wavWithFormat (3, 1, 64).v, af::Verdict::unreadable, "64-bit samples" },
        { "65 channels", wavWithFormat (1, 65, 16).v, af::Verdict::unreadable, "more than 64 channels" },
        { "extensible of 12 bits", wavWithFormat (0xfffe, 2, 12, 40).v, af::Verdict::unreadable, "12-bit samples" },
        { "aiff of 12 bits", aiffBits (1, 12), af::Verdict::unreadable, "12-bit samples" },
        { "aiff of 65 channels", aiffBits (65, 16), af::Verdict::unreadable, "more than 64 channels" },
        { "flac without its length or a frame", noLength.v, af::Verdict::damaged, "states no length and holds no frames" },
        { "a cut-off data header", cutHeader.fixRiff().v, af::Verdict::damaged, "a chunk header is cut off" },
        { "two data chunks", twoData.fixRiff().v, af::Verdict::damaged, "more than one audio data chunk" },
        { "aiff sound offset outside its chunk", offsetOutside.fixForm().v, af::Verdict::damaged, "data offset lies outside it" },
        { "aifc format chunk of 20 bytes", shortComm.fixForm().v, af::Verdict::damaged, "the \"COMM\" chunk is too short" },
        { "broadcast wave 64", bw64.v, af::Verdict::notAudio, "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        { "words", { 'j', 'u', 's', 't', ' ', 'w', 'o', 'r', 'd', 's', '.', '.' }, af::Verdict::notAudio, "not a WAV" },
        { "nothing", {}, af::Verdict::notAudio, "not a WAV" },
    };
    for (const auto& c : cases)
    {
        const auto found = inspectBytes (c.bytes);
        EXPECT_EQ (found.verdict, c.verdict) << c.what << ": " << found.reason;
        EXPECT_TRUE (found.reason.contains (c.reason)) << c.what << ": " << found.reason;
        EXPECT_EQ (af::openReader (c.bytes.data(), c.bytes.size()).reader, nullptr) << c.what;
    }

    // The loader's texts for the two kinds.
    juce::String error;
    const auto twelve = wavWithFormat (1, 1, 12).v;
    EXPECT_TRUE (palix::smp::loadSampleBytes (twelve.data(), twelve.size(), &error) == nullptr);
    EXPECT_EQ (error, "The file's format is beyond what can be read (12-bit samples).");
    const auto two = twoData.fixRiff().v;
    EXPECT_TRUE (palix::smp::loadSampleBytes (two.data(), two.size(), &error) == nullptr);
    EXPECT_EQ (error, "The file is damaged: more than one audio data chunk.");
}

TEST (AudioFileGate, OggPagesMustCarryWhatTheyClaim)
{
    juce::OggVorbisAudioFormat ogg;
    auto vorbis = encode (ogg, tone (1, 300000), 44100.0, 16, {}, 3); // several pages
    ASSERT_GT (vorbis.size(), 10000u);
    ASSERT_EQ (inspectBytes (vorbis).verdict, af::Verdict::readable);

    // The last page's position moved a billion samples on (its check sum made good again).
    size_t last = 0;
    // Leaves last at the start of the last page, whose position gives the stream's length. The
    // bound i + 4 keeps the compare inside the vector.
    for (size_t i = 0; i + 4 <= vorbis.size(); ++i)
        if (std::memcmp (vorbis.data() + i, "OggS", 4) == 0)
            last = i;
    // 2^30 = 1,073,741,824 samples, against the 300,000 encoded. The position is a little-endian
    // 64-bit field at byte 6 of the page header.
    const int64_t moved = (int64_t) 1 << 30;
    for (int i = 0; i < 8; ++i)
        vorbis[last + 6 + (size_t) i] = (uint8_t) ((uint64_t) moved >> (8 * i));
    // An Ogg check sum is computed with its own four bytes, at 22, set to zero. With the old sum
    // the page would be faulty in itself, and the claimed length would not be what is tested. The
    // last page runs to the end of the file, which gives its size.
    std::memset (vorbis.data() + last + 22, 0, 4);
    const auto crc = oggCrc (vorbis.data() + last, vorbis.size() - last);
    for (int i = 0; i < 4; ++i)
        vorbis[last + 22 + (size_t) i] = (uint8_t) (crc >> (8 * i));
    EXPECT_EQ (inspectBytes (vorbis).reason, "the Ogg stream claims more samples than its pages can hold");
    juce::String error;
    EXPECT_TRUE (palix::smp::loadSampleBytes (vorbis.data(), vorbis.size(), &error) == nullptr);
    EXPECT_EQ (error, "The file is damaged: the Ogg stream claims more samples than its pages can hold.");

    // More chained streams than the reader's recursion should go through, and more channels
    // than the readers hold.
    Image chain;
    // Flag 2 marks the first page of a stream and each page has a serial of its own, so every page
    // starts another stream, one more than the limit in all.
    for (uint32_t serial = 1; serial <= af::maxOggStreams + 1; ++serial)
        chain.bytes (oggPage (serial, 2, 0, vorbisIdentification (1)));
    EXPECT_EQ (inspectBytes (chain.v).reason, "more than 64 chained Ogg streams");
    EXPECT_EQ (inspectBytes (oggPage (1, 2, 0, vorbisIdentification (65))).reason, "more than 64 channels");

    Image garbage;
    garbage.bytes (oggPage (1, 2, 0, vorbisIdentification (2))).zeros (400).bytes (oggPage (1, 0, 0, { 1, 2, 3 }));
    EXPECT_EQ (inspectBytes (garbage.v).verdict, af::Verdict::damaged);
}

// The same bytes pass when every format is accepted and fail when FLAC alone is, so it is the mask
// that refuses them.
TEST (AudioFileGate, TheEmbeddedSampleOfAStateTakesFlacAlone)
{
    const auto wav = wavHead (200).fixRiff().v;
    ASSERT_EQ (inspectBytes (wav).verdict, af::Verdict::readable);
    EXPECT_EQ (inspectBytes (wav, af::flacOnly).reason, "not a FLAC stream");

    juce::String error;
    // The base64 text is well formed, so the refusal must come from the format of the stream; a
    // bad text has a message of its own.
    const auto text = juce::MemoryBlock (wav.data(), wav.size()).toBase64Encoding();
    EXPECT_TRUE (palix::smp::decodeSampleFromState (text, 0.0, "x", 0, &error) == nullptr);
    EXPECT_EQ (error, "The embedded sample is not a FLAC stream.");
}

// The embedded text is the framework's own base64 text of the stream, and decodes only when its
// count is exactly what its characters hold, all of them of the alphabet.
TEST (AudioFileGate, AnEmbeddedTextDecodesOnlyWhenItsCountAndCharactersAgree)
{
    std::set<size_t> remainders; // of the streams' sizes by 3: each way the text can end
    for (int frames : { 1, 2, 3, 4, 5, 6, 700, 4097 })
    {
        // The buffer is longer than the sample: length counts only the frames between the two
        // guards. The tone fills the whole buffer, so the guards are silenced afterwards.
        auto sample = std::make_shared<palix::smp::SampleData>();
        sample->channels = 2;
        sample->length = (uint32_t) frames;
        sample->sampleRate = 44100.0;
        sample->audio = tone (2, frames + 2 * palix::smp::SampleData::guard);
        for (int c = 0; c < 2; ++c)
        {
            sample->audio.clear (c, 0, palix::smp::SampleData::guard);
            sample->audio.clear (c, frames + palix::smp::SampleData::guard, palix::smp::SampleData::guard);
        }
        const auto text = palix::smp::encodeSampleForState (*sample);
        ASSERT_TRUE (text.isNotEmpty());
        juce::MemoryBlock stream;
        ASSERT_TRUE (stream.fromBase64Encoding (text));
        EXPECT_EQ (stream.toBase64Encoding(), text) << frames;
        remainders.insert (stream.getSize() % 3);
        juce::String error;
        const auto restored = palix::smp::decodeSampleFromState (text, 44100.0, "x", 0, &error);
        ASSERT_NE (restored, nullptr) << frames << ": " << error;
        ASSERT_EQ ((int) restored->length, frames);
        EXPECT_EQ (palix::smp::encodeSampleForState (*restored), text) << frames;

        // The text is the stream's size in bytes as a decimal number, a dot, then the characters.
        // It is split at the first dot because the framework's alphabet contains a dot too.
        const int dot = text.indexOfChar ('.');
        const auto body = text.substring (dot + 1);
        const auto count = text.substring (0, dot);
        // A stream of n bytes takes (8n + 5) / 6 characters, rounded down: 3 bytes take 4 and 4
        // bytes take 6. One character too many or too few, or a count one higher, therefore never
        // agrees. The other texts hold characters outside the alphabet (a slash, an equals sign, a
        // letter beyond ASCII) or spoil the count with a sign, a run of zeros, no digits or no
        // count at all.
        const juce::String damaged[] = {
            text.dropLastCharacters (1),
            text + "A",
            count + "." + body.substring (0, body.length() / 2) + "/" + body.substring (body.length() / 2 + 1),
            count + "." + body.substring (0, body.length() - 1) + "=",
            count + "." + body.substring (0, 1) + juce::String::fromUTF8 ("\xc3\xa9") + body.substring (2),
            juce::String (count.getIntValue() + 1) + "." + body,
            "+" + text,
            "." + body,
            "0000000000000" + text,
            body,
        };
        for (const auto& d : damaged)
        {
            EXPECT_EQ (palix::smp::decodeSampleFromState (d, 44100.0, "x", 0, &error), nullptr) << d.substring (0, 40);
            EXPECT_EQ (error, "The embedded sample text is damaged.") << d.substring (0, 40);
        }
    }
    // If this fails after the frame counts or the encoder change, one of the three endings is no
    // longer tested and other frame counts are needed.
    EXPECT_EQ (remainders.size(), 3u);
    juce::String error;
    // A count of 0 agrees with having no characters, yet an empty stream is refused as well.
    EXPECT_EQ (palix::smp::decodeSampleFromState ("0.", 0.0, "x", 0, &error), nullptr);
    EXPECT_EQ (error, "The embedded sample text is damaged.");
}

// The framework's reader passes over white space, as a text that whatever wrote the document broke
// into lines (or indented) holds it: such a text restores the same sample. White space
// makes up for no missing character and excuses none too many.
TEST (AudioFileGate, AnEmbeddedTextInLinesRestoresAsTheFrameworkReadsIt)
{
    auto sample = std::make_shared<palix::smp::SampleData>();
    sample->channels = 2;
    sample->length = 4097;
    sample->sampleRate = 44100.0;
    sample->audio = tone (2, 4097 + 2 * palix::smp::SampleData::guard);
    for (int c = 0; c < 2; ++c)
    {
        sample->audio.clear (c, 0, palix::smp::SampleData::guard);
        sample->audio.clear (c, 4097 + palix::smp::SampleData::guard, palix::smp::SampleData::guard);
    }
    const auto text = palix::smp::encodeSampleForState (*sample);
    juce::MemoryBlock stream;
    ASSERT_TRUE (stream.fromBase64Encoding (text));
    const int dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);
    const auto body = text.substring (dot + 1);
    // Each piece gets a line end, the shorter last one included: 100 characters give lines of 76
    // and 24, and the text ends in white space.
    const auto inLines = [] (const juce::String& chars, const char* lineEnd)
    {
        juce::String out;
        for (int i = 0; i < chars.length(); i += 76)
            out << chars.substring (i, i + 76) << lineEnd;
        return out;
    };

    // Line feeds in an attribute, as a document writes and reads them.
    juce::XmlElement entry ("S");
    entry.setAttribute ("flac", count + "." + inLines (body, "\n"));
    const auto document = entry.toString();
    // XML's rules turn a raw line feed in an attribute into a space, so the document must hold
    // character references for the line feeds to come back from the parser.
    ASSERT_TRUE (document.contains ("&#10;"));
    const auto parsed = juce::parseXML (document);
    ASSERT_NE (parsed, nullptr);

    // White space before the count, around the dot, between characters and at the end. The cut at
    // 1001 = 4 * 250 + 1 puts a single space inside a group of four characters.
    const juce::String spaced[] = {
        count + "." + inLines (body, "\n"),
        count + "." + inLines (body, "\r\n"),
        "  " + text + "  ",
        "\t" + count + " . " + body,
        count + "." + body.substring (0, 1001) + " " + body.substring (1001),
        count + ".\r\n" + inLines (body, "\r\n") + "\t \n",
        parsed->getStringAttribute ("flac"),
    };
    for (const auto& t : spaced)
    {
        SCOPED_TRACE (t.substring (0, 40).toStdString());
        juce::MemoryBlock framework;
        ASSERT_TRUE (framework.fromBase64Encoding (t));
        EXPECT_EQ (framework, stream);
        juce::String error;
        const auto restored = palix::smp::decodeSampleFromState (t, 44100.0, "x", 0, &error);
        ASSERT_NE (restored, nullptr) << error;
        EXPECT_EQ (palix::smp::encodeSampleForState (*restored), text);
    }

    // The first text lacks one character while its line ends add many, so white space must not be
    // counted as characters. A space inside the count is refused, unlike one around it, and white
    // space alone after the dot holds no stream.
    const juce::String damaged[] = {
        count + "." + inLines (body.dropLastCharacters (1), "\r\n"),
        count + "." + inLines (body, "\n") + "A",
        count + "." + inLines (body + "A", "\n"),
        count + "." + inLines (body, "\n").replaceFirstOccurrenceOf ("\n", "\n/"),
        count.substring (0, 1) + " " + count.substring (1) + "." + body,
        count + "." + inLines (body.substring (0, body.length() / 2), "\n"),
        count + ". \n\t\r",
    };
    for (const auto& d : damaged)
    {
        juce::String error;
        EXPECT_EQ (palix::smp::decodeSampleFromState (d, 44100.0, "x", 0, &error), nullptr) << d.substring (0, 40);
        EXPECT_EQ (error, "The embedded sample text is damaged.") << d.substring (0, 40);
    }
}

// The length comes from counting frames when the stream states none, or states one its frames
// cannot hold. The count stops soon after a minute of audio, and lengthCut then tells that the
// length shown is not the whole.
TEST (AudioFileGate, AFlacStreamWithoutALengthIsShownTheLengthItsFramesCount)
{
    juce::FlacAudioFormat flac;
    const auto encoded = encode (flac, tone (2, 5000), 48000.0, 24);
    const int64_t minute = 48000 * 60;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // The exact length expected, or -1 where only a range is checked.
        int64_t shown;
        bool cut;
    };
    const Case cases[] = {
        { "the framework's stream without its length", withFlacLength (encoded, 0), 5000, false },
        { "frames of a fixed size", flacOfSilence (44100, 1, 100000, 0, 4096), 100000, false },
        { "frames of varying sizes", flacOfSilence (48000, 2, 200000, 0, 1000, true), 200000, false },
        // A pipe's WAV header handed on by the encoder: 536,869,888 samples in 100 kB.
        { "a length its frames cannot hold", flacOfSilence (44100, 2, 100000, 536869888, 4096), 100000, false },
        // An hour in 30 kB: counted as far as a minute and one block.
        { "an hour of silence", flacOfSilence (48000, 1, (uint64_t) minute * 60, 0), -1, true },
    };
    for (const auto& c : cases)
    {
        af::OpenedAudio opened;
        const auto cost = costOf ([&] { opened = af::openReader (c.bytes.data(), c.bytes.size()); });
        ASSERT_NE (opened.reader, nullptr) << c.what << ": " << opened.reason;
        EXPECT_EQ (opened.lengthCut, c.cut) << c.what;
        if (c.shown >= 0)
        {
            EXPECT_EQ (opened.reader->lengthInSamples, c.shown) << c.what;
        }
        else
        {
            // Counting goes by whole blocks, and a FLAC block has at most 65,535 samples, so
            // stopping after the block that passes 2,880,000 gives 2,945,535 at most.
            EXPECT_GT (opened.reader->lengthInSamples, minute) << c.what;
            EXPECT_LE (opened.reader->lengthInSamples, minute + 65535) << c.what;
        }
        // Counted without decoding a sample: a few milliseconds.
        EXPECT_LT (cost.seconds, refusalSeconds) << c.what << ": " << cost;
    }
}
