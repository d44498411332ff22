#pragma once

// Audio files for the gate's tests: byte images built by hand (each a few hundred bytes that
// declare far more than they hold), and files of valid layouts written by the framework's own
// writers, with metadata added where the writers leave it out.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace audiotest
{
// Byte building in either byte order.
struct Image
{
    std::vector<uint8_t> v;

    Image& id (const char* s)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back ((uint8_t) s[i]);
        return *this;
    }
    Image& u8 (uint32_t x)
    {
        v.push_back ((uint8_t) (x & 0xff));
        return *this;
    }
    Image& le16 (uint32_t x) { return u8 (x).u8 (x >> 8); }
    Image& le32 (uint32_t x) { return le16 (x & 0xffff).le16 (x >> 16); }
    Image& le64 (uint64_t x) { return le32 ((uint32_t) x).le32 ((uint32_t) (x >> 32)); }
    Image& be16 (uint32_t x) { return u8 (x >> 8).u8 (x); }
    Image& be24 (uint32_t x) { return u8 (x >> 16).be16 (x & 0xffff); }
    Image& be32 (uint32_t x) { return be16 (x >> 16).be16 (x & 0xffff); }
    Image& bytes (const std::vector<uint8_t>& more)
    {
        v.insert (v.end(), more.begin(), more.end());
        return *this;
    }
    Image& text (const char* s)
    {
        for (; *s != 0; ++s)
            v.push_back ((uint8_t) *s);
        return *this;
    }
    Image& zeros (size_t n)
    {
        v.insert (v.end(), n, 0);
        return *this;
    }
    // The RIFF length (little-endian) or FORM length (big-endian) at byte 4: the image size - 8.
    Image& fixRiff()
    {
        const auto n = (uint32_t) (v.size() - 8);
        for (int i = 0; i < 4; ++i)
            v[(size_t) (4 + i)] = (uint8_t) (n >> (8 * i));
        return *this;
    }
    Image& fixForm()
    {
        const auto n = (uint32_t) (v.size() - 8);
        for (int i = 0; i < 4; ++i)
            v[(size_t) (4 + i)] = (uint8_t) (n >> (24 - 8 * i));
        return *this;
    }
};

// RIFF, WAVE, a 16-bit mono 44.1 kHz format chunk and `frames` frames of audio.
inline Image wavHead (int frames)
{
    Image b;
    b.id ("RIFF").le32 (0).id ("WAVE");
    b.id ("fmt ").le32 (16).le16 (1).le16 (1).le32 (44100).le32 (88200).le16 (2).le16 (16);
    b.id ("data").le32 ((uint32_t) frames * 2);
    for (int i = 0; i < frames; ++i)
        b.le16 ((uint32_t) (int16_t) (100 * (i % 50) - 2500));
    return b;
}

// FORM, AIFF, a COMM chunk of `bits`-bit samples and channels, and `frames` frames of silence.
inline Image aiffHead (int frames, uint32_t channels = 1, uint32_t bits = 16)
{
    Image b;
    b.id ("FORM").be32 (0).id ("AIFF");
    // 44100 as an 80-bit extended number.
    b.id ("COMM").be32 (18).be16 (channels).be32 ((uint32_t) frames).be16 (bits);
    b.u8 (0x40).u8 (0x0e).u8 (0xac).u8 (0x44).zeros (6);
    const auto dataBytes = (uint32_t) frames * channels * ((bits + 7) / 8);
    b.id ("SSND").be32 (8 + dataBytes).be32 (0).be32 (0).zeros (dataBytes);
    return b;
}

// A FLAC stream information block (34 bytes of body) after its 4-byte header.
inline Image& streamInfo (Image& b, bool last, uint64_t totalSamples, uint32_t rate = 44100, uint32_t channels = 1,
                          uint32_t length = 34)
{
    b.u8 (last ? 0x80 : 0x00).be24 (length);
    b.be16 (4096).be16 (4096).be24 (0).be24 (0);
    const uint64_t packed = ((uint64_t) rate << 44) | ((uint64_t) (channels - 1) << 41) | ((uint64_t) 15 << 36) | totalSamples;
    b.be32 ((uint32_t) (packed >> 32)).be32 ((uint32_t) packed);
    return b.zeros (16);
}

// The CRC of an Ogg page (polynomial 0x04c11db7, no reflection, over the page with its CRC
// field zero).
inline uint32_t oggCrc (const uint8_t* data, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= (uint32_t) data[i] << 24;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The check sums of FLAC frames: CRC-8 (polynomial 0x07) of a frame's header, CRC-16
// (polynomial 0x8005) of the whole frame.
inline uint32_t flacCrc (const std::vector<uint8_t>& bytes, int bits, uint32_t polynomial)
{
    const uint32_t top = 1u << (bits - 1), mask = (1u << bits) - 1;
    uint32_t crc = 0;
    for (auto byte : bytes)
    {
        crc ^= (uint32_t) byte << (bits - 8);
        for (int b = 0; b < 8; ++b)
            crc = ((crc & top) != 0 ? (crc << 1) ^ polynomial : crc << 1) & mask;
    }
    return crc;
}

// A FLAC stream of silence written by hand, as an encoder that takes any rate writes it: 16-bit
// frames of `block` samples (the last one shorter) whose subframes are constant, each a dozen
// bytes however long its block. The stream information states `frames` as its length, or
// `stated` when given (0: no length, as a pipe's writer leaves it). Frames of varying sizes
// number their first sample instead of the frame; frames of a fixed size are numbered from
// `firstFrame` on.
inline std::vector<uint8_t> flacOfSilence (uint32_t rate, uint32_t channels, uint64_t frames, int64_t stated = -1,
                                           uint32_t block = 65535, bool varying = false, uint64_t firstFrame = 0)
{
    Image b;
    b.text ("fLaC").u8 (0x80).be24 (34);
    b.be16 (varying ? 16 : block).be16 (block).be24 (0).be24 (0);
    const uint64_t length = stated >= 0 ? (uint64_t) stated : frames;
    const uint64_t packed = ((uint64_t) rate << 44) | ((uint64_t) (channels - 1) << 41) | ((uint64_t) 15 << 36) | length;
    b.be32 ((uint32_t) (packed >> 32)).be32 ((uint32_t) packed).zeros (16);

    uint64_t done = 0, index = firstFrame;
    while (done < frames)
    {
        const auto n = (uint32_t) std::min<uint64_t> (block, frames - done);
        Image f;
        f.u8 (0xff).u8 (varying ? 0xf9 : 0xf8).u8 (7 << 4).u8 (((channels - 1) << 4) | (4 << 1));
        // The frame's (or its first sample's) number, coded as UTF-8 codes a character.
        const uint64_t number = varying ? done : index;
        if (number < 0x80)
            f.u8 ((uint32_t) number);
        else
        {
            int more = 1;
            while (more < 6 && number >= ((uint64_t) 1 << (6 * more + 6 - more)))
                ++more;
            f.u8 (((0xff00u >> (more + 1)) & 0xffu) | (uint32_t) (number >> (6 * more)));
            for (int i = more - 1; i >= 0; --i)
                f.u8 (0x80 | (uint32_t) ((number >> (6 * i)) & 0x3f));
        }
        f.be16 (n - 1);
        f.u8 (flacCrc (f.v, 8, 0x07));
        for (uint32_t c = 0; c < channels; ++c)
            f.u8 (0).be16 (0); // a constant subframe of the value 0
        f.be16 (flacCrc (f.v, 16, 0x8005));
        b.bytes (f.v);
        done += n;
        ++index;
    }
    return b.v;
}

// A FLAC stream with its stated length set to `length` (0: none), as a pipe's writer leaves it.
inline std::vector<uint8_t> withFlacLength (std::vector<uint8_t> flac, uint64_t length)
{
    // "fLaC", the block header, then 10 bytes before the 36-bit length in the low bits of 8.
    uint64_t packed = 0;
    for (int i = 0; i < 8; ++i)
        packed = (packed << 8) | flac[18 + (size_t) i];
    packed = (packed & ~0xfffffffffull) | (length & 0xfffffffffull);
    for (int i = 0; i < 8; ++i)
        flac[18 + (size_t) i] = (uint8_t) (packed >> (56 - 8 * i));
    return flac;
}

// The stream's Ogg pages again as a stream of another serial number (each page's check sum made
// good again).
inline std::vector<uint8_t> withOggSerial (std::vector<uint8_t> pages, uint32_t serial)
{
    for (size_t pos = 0; pos + 27 <= pages.size();)
    {
        size_t body = 0;
        const size_t segments = pages[pos + 26];
        for (size_t i = 0; i < segments; ++i)
            body += pages[pos + 27 + i];
        const size_t length = 27 + segments + body;
        for (int i = 0; i < 4; ++i)
        {
            pages[pos + 14 + (size_t) i] = (uint8_t) (serial >> (8 * i));
            pages[pos + 22 + (size_t) i] = 0;
        }
        const auto crc = oggCrc (pages.data() + pos, length);
        for (int i = 0; i < 4; ++i)
            pages[pos + 22 + (size_t) i] = (uint8_t) (crc >> (8 * i));
        pos += length;
    }
    return pages;
}

//==============================================================================
// Writes `audio` with one of the framework's writers into memory.
inline std::vector<uint8_t> encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits,
                                    const juce::StringPairArray& metadata = {}, int quality = 0)
{
    juce::MemoryBlock block;
    {
        auto* out = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (out, rate, (unsigned int) audio.getNumChannels(), bits, metadata, quality));
        if (writer == nullptr)
        {
            delete out;
            return {};
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

inline juce::AudioBuffer<float> tone (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.6f * std::sin (0.013f * (float) i * (float) (c + 1)) + 0.05f * (float) c);
    return b;
}

// Noise, each sample uniform in -amplitude..amplitude (one xorshift sequence: the same on every run).
inline juce::AudioBuffer<float> noise (int channels, int frames, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b (channels, frames);
    uint32_t x = 0x9e3779b9u;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b.setSample (c, i, amplitude * ((float) (x >> 8) / 8388608.0f - 1.0f));
        }
    return b;
}

// A frame of a FLAC stream: where its header begins and how long it is (its CRC-8 the last byte).
struct FlacFrame
{
    size_t offset = 0, headerLength = 0;
};

// The frames of a FLAC stream of a fixed block size, as the framework's writer writes them: each
// found by its sync code, the number after the one before and its CRC-8.
inline std::vector<FlacFrame> flacFrames (const std::vector<uint8_t>& flac)
{
    size_t pos = 4;
    for (bool last = false; ! last && pos + 4 <= flac.size();)
    {
        last = (flac[pos] & 0x80) != 0;
        pos += 4 + (((size_t) flac[pos + 1] << 16) | ((size_t) flac[pos + 2] << 8) | flac[pos + 3]);
    }
    std::vector<FlacFrame> frames;
    for (; pos + 6 <= flac.size(); ++pos)
    {
        // A header takes at most 16 bytes; the last frame's may lie closer to the end.
        if (flac[pos] != 0xff || flac[pos + 1] != 0xf8 || ((flac[pos + 4] & 0x80) != 0 && pos + 16 > flac.size()))
            continue;
        // The number, coded as UTF-8 codes a character; then the block size and rate the codes ask for.
        size_t at = pos + 4;
        uint64_t number = flac[at++];
        int more = 0;
        if ((number & 0x80) != 0)
        {
            while (more < 6 && (number & (0x40u >> more)) != 0)
                ++more;
            number &= 0x3fu >> more;
        }
        for (int i = 0; i < more; ++i)
            number = (number << 6) | (flac[at++] & 0x3fu);
        const int sizeCode = flac[pos + 2] >> 4, rateCode = flac[pos + 2] & 15;
        at += sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
        at += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
        if (at >= flac.size())
            continue;
        const std::vector<uint8_t> header (flac.begin() + (long) pos, flac.begin() + (long) at);
        if (number == frames.size() && flacCrc (header, 8, 0x07) == flac[at])
        {
            frames.push_back ({ pos, at + 1 - pos });
            pos = at;
        }
    }
    return frames;
}

// A FLAC stream with `blocks` (each a type and a body) put after its stream information.
inline std::vector<uint8_t> flacWithBlocks (const std::vector<uint8_t>& flac, const std::vector<std::pair<int, std::vector<uint8_t>>>& blocks)
{
    // The encoder's own blocks: "fLaC", then headers of 4 bytes up to the one marked last.
    size_t pos = 4, infoEnd = 0;
    for (bool last = false; ! last && pos + 4 <= flac.size();)
    {
        last = (flac[pos] & 0x80) != 0;
        const size_t length = ((size_t) flac[pos + 1] << 16) | ((size_t) flac[pos + 2] << 8) | flac[pos + 3];
        if (infoEnd == 0)
            infoEnd = pos + 4 + length;
        pos += 4 + length;
    }
    Image b;
    b.v.assign (flac.begin(), flac.begin() + (long) infoEnd);
    b.v[4] &= 0x7f;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        b.u8 ((uint32_t) blocks[i].first | (i + 1 == blocks.size() ? 0x80u : 0u)).be24 ((uint32_t) blocks[i].second.size());
        b.bytes (blocks[i].second);
    }
    b.v.insert (b.v.end(), flac.begin() + (long) pos, flac.end());
    return b.v;
}

//==============================================================================
// A crafted file: what it is, its bytes, and the part of the refusal's reason that names it.
struct Crafted
{
    std::string name;
    const char* extension;
    std::vector<uint8_t> bytes;
    const char* reason;
};

inline void PrintTo (const Crafted& c, std::ostream* out) { *out << c.name << " (" << c.bytes.size() << " bytes)"; }

// The case's name as a test name: letters and digits kept, anything else '_'.
inline std::string testNameOf (const Crafted& c)
{
    std::string s;
    for (char ch : c.name)
        s += std::isalnum ((unsigned char) ch) ? ch : '_';
    return s;
}

// The crafted files, the WAV ones holding `frames` frames of real audio before the chunk that
// lies (enough frames for the wave import to take the file for a long sample, or a few hundred
// bytes in all).
inline std::vector<Crafted> craftedFiles (int frames)
{
    std::vector<Crafted> out;
    const auto wav = [&] (const char* name, Image b, const char* reason) { out.push_back ({ name, ".wav", b.fixRiff().v, reason }); };
    const auto aiff = [&] (const char* name, Image b, const char* reason) { out.push_back ({ name, ".aiff", b.fixForm().v, reason }); };
    const auto flac = [&] (const char* name, Image b, const char* reason) { out.push_back ({ name, ".flac", b.v, reason }); };

    {   // 16 million loops in a chunk of one
        auto b = wavHead (frames);
        b.id ("smpl").le32 (60).zeros (28).le32 (16u << 20).le32 (0).zeros (24);
        wav ("smpl loops beyond the chunk", b, "declares more sample loops than it holds");
    }
    {   // the same count, the chunk claiming room for all of them
        auto b = wavHead (frames);
        b.id ("smpl").le32 (36 + 24 * (16u << 20)).zeros (28).le32 (16u << 20).le32 (0).zeros (24);
        wav ("smpl of 16 million loops", b, "\"smpl\" chunk runs past the end of the file");
    }
    {   // 43 bytes: a cue chunk of two billion points and no format at all
        Image b;
        b.id ("RIFF").le32 (0).id ("WAVE").id ("cue ").le32 (0x7ffffff0u).le32 (0x7fffffffu).zeros (15);
        wav ("cue of 43 bytes", b, "\"cue \" chunk runs past the end of the file");
    }
    {
        auto b = wavHead (frames);
        b.id ("cue ").le32 (28).le32 (1000000).zeros (24);
        wav ("cue points beyond the chunk", b, "declares more cue points than it holds");
    }
    {
        auto b = wavHead (frames);
        b.id ("bext").le32 (0xfffffff0u).zeros (64);
        wav ("bext of 4 GB", b, "\"bext\" chunk runs past the end of the file");
    }
    {
        auto b = wavHead (frames);
        b.id ("acid").le32 (0x7fffffffu).zeros (24);
        wav ("acid past the end", b, "\"acid\" chunk runs past the end of the file");
    }
    {   // a label claiming a kilobyte inside a list of 30 bytes
        auto b = wavHead (frames);
        b.id ("LIST").le32 (30).id ("adtl").id ("labl").le32 (1000).le32 (1).zeros (14);
        wav ("list entry beyond its list", b, "runs past the end of its list");
    }
    {   // empty labels: each would read the rest of the file
        auto b = wavHead (frames);
        b.id ("LIST").le32 (4 + 20 * 8).id ("adtl");
        for (int i = 0; i < 20; ++i)
            b.id ("labl").le32 (0);
        wav ("list labels without their fields", b, "shorter than its fields");
    }
    {   // lists inside lists, the innermost claiming more than the one around it
        auto b = wavHead (frames);
        b.id ("LIST").le32 (4 + 8 + 4 + 8 + 4 + 4).id ("INFO");
        b.id ("LIST").le32 (4 + 8 + 4 + 4).id ("INFO");
        b.id ("LIST").le32 (4000).id ("INFO").zeros (4);
        wav ("nested lists beyond their list", b, "runs past the end of its list");
    }
    {   // a hundred lists, one inside the other
        auto b = wavHead (frames);
        for (int i = 100; i > 0; --i)
            b.id ("LIST").le32 ((uint32_t) (12 * i - 8)).id ("INFO");
        wav ("lists nested a hundred deep", b, "nested too deep");
    }
    {
        Image b;
        b.id ("RIFF").le32 (0).id ("WAVE").id ("fmt ").le32 (8).le16 (1).le16 (1).le32 (44100);
        b.id ("data").le32 (200).zeros (200);
        wav ("format chunk of 8 bytes", b, "the format chunk is too short");
    }
    {   // RF64 whose size table gives the data a negative size
        Image b;
        b.id ("RF64").le32 (0xffffffffu).id ("WAVE").id ("ds64").le32 (28).le64 (200).le64 (~0ull).le64 (100).le32 (0);
        b.id ("fmt ").le32 (16).le16 (1).le16 (1).le32 (44100).le32 (88200).le16 (2).le16 (16);
        b.id ("data").le32 (0xffffffffu).zeros (200);
        out.push_back ({ "rf64 size table", ".wav", b.v, "the RF64 size table cannot be true" });
    }

    {
        auto b = aiffHead (frames);
        b.id ("MARK").be32 (2).be16 (65535);
        aiff ("aiff markers beyond the chunk", b, "declares more markers than it holds");
    }
    {
        auto b = aiffHead (frames);
        b.id ("COMT").be32 (10).be16 (65535).zeros (8);
        aiff ("aiff comments beyond the chunk", b, "declares more comments than it holds");
    }
    {
        auto b = aiffHead (frames);
        b.id ("INST").be32 (0xffffff00u).zeros (20);
        aiff ("aiff inst of 4 GB", b, "\"INST\" chunk runs past the end of the file");
    }
    {   // 1000-bit samples: a frame size the reader's read loop never gets through
        auto b = aiffHead (1, 64, 1000);
        aiff ("aiff 1000-bit samples", b, "1000-bit samples");
    }

    {   // a block claiming 16 MB in a file of 60 bytes
        Image b;
        b.text ("fLaC");
        streamInfo (b, false, 1000);
        b.u8 (0x81).be24 (0xffffff).zeros (10);
        flac ("flac block beyond the file", b, "FLAC metadata block runs past the end of the file");
    }
    {
        Image b;
        b.text ("fLaC");
        streamInfo (b, false, 1000);
        b.u8 (0x83).be24 (0xfffff0).zeros (36);
        flac ("flac seek table of 16 MB", b, "FLAC metadata block runs past the end of the file");
    }
    {
        Image b;
        b.text ("fLaC");
        streamInfo (b, false, 1000);
        flac ("flac metadata cut short", b, "the FLAC metadata ends before its last block");
    }
    {
        Image b;
        b.text ("fLaC");
        streamInfo (b, true, 1000, 44100, 1, 20);
        flac ("flac stream information of 20 bytes", b, "does not begin with its stream information");
    }
    {   // 2.6 s of eight channels at 384 kHz announced, not one frame held
        Image b;
        b.text ("fLaC");
        streamInfo (b, true, 1000000, 384000, 8);
        b.zeros (16);
        flac ("flac samples beyond its frames", b, "claims more samples than its frames can hold");
    }
    return out;
}
} // namespace audiotest
