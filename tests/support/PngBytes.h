#pragma once

// PNG files built byte by byte for tests of the readers of outside pictures: chunks with their
// checksums, complete and unending zlib streams, and the damaged files that once brought the
// process down.
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>

namespace varn::test::png
{
inline uint32_t crc (const uint8_t* p, size_t n)
{
    static const auto table = []
    {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xffu] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline void bigEndian (juce::MemoryOutputStream& out, uint32_t v)
{
    const uint8_t b[4] = { (uint8_t) (v >> 24), (uint8_t) (v >> 16), (uint8_t) (v >> 8), (uint8_t) v };
    out.write (b, 4);
}

// One chunk: length, the four type bytes, the data, the checksum over type and data.
inline void chunk (juce::MemoryOutputStream& out, const std::string& type, const juce::MemoryBlock& data = {})
{
    juce::MemoryBlock typed (type.data(), 4);
    typed.append (data.getData(), data.getSize());
    bigEndian (out, (uint32_t) data.getSize());
    out.write (typed.getData(), typed.getSize());
    bigEndian (out, crc (static_cast<const uint8_t*> (typed.getData()), typed.getSize()));
}

inline juce::MemoryBlock header (uint32_t width, uint32_t height, uint8_t depth, uint8_t colour)
{
    juce::MemoryOutputStream out;
    bigEndian (out, width);
    bigEndian (out, height);
    const uint8_t rest[5] = { depth, colour, 0, 0, 0 };
    out.write (rest, 5);
    return out.getMemoryBlock();
}

// The rows (each with its filter byte) as a complete zlib stream.
inline juce::MemoryBlock zlib (const juce::MemoryBlock& rows)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, 9);
        z.write (rows.getData(), rows.getSize());
    }
    return out.getMemoryBlock();
}

// The rows in one stored block that is not marked as the last: the stream holds every row but
// never ends (and has no checksum).
inline juce::MemoryBlock zlibNeverEnding (const juce::MemoryBlock& rows)
{
    juce::MemoryOutputStream out;
    const auto n = (uint16_t) rows.getSize();
    const uint8_t head[7] = { 0x78, 0x01, 0x00, (uint8_t) n, (uint8_t) (n >> 8), (uint8_t) ~n, (uint8_t) (~n >> 8) };
    out.write (head, 7);
    out.write (rows.getData(), rows.getSize());
    return out.getMemoryBlock();
}

struct Extra
{
    std::string type;
    juce::MemoryBlock data;
};

// Signature, IHDR, the extra chunks, one IDAT with the given stream, IEND.
inline juce::MemoryBlock file (const juce::MemoryBlock& ihdr, const juce::MemoryBlock& idat,
                               std::initializer_list<Extra> extras = {})
{
    juce::MemoryOutputStream out;
    const uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    out.write (signature, 8);
    chunk (out, "IHDR", ihdr);
    for (const auto& e : extras)
        chunk (out, e.type, e.data);
    chunk (out, "IDAT", idat);
    chunk (out, "IEND");
    return out.getMemoryBlock();
}

// A 23 x 1 one-bit grey picture, its only row with its filter byte.
inline juce::MemoryBlock greyRow()
{
    const uint8_t row[4] = { 0, 0xf0, 0x0f, 0xaa };
    return { row, 4 };
}

// 81 bytes: that picture with an empty chunk of type 2f 08 00 00 (not letters) between IHDR and
// IDAT, which libpng refuses with an error.
inline juce::MemoryBlock oddChunkTypeFile()
{
    return file (header (23, 1, 1, 0), zlib (greyRow()), { Extra { std::string ("\x2f\x08\x00\x00", 4), {} } });
}

// The same picture whose zlib stream holds the row but never ends.
inline juce::MemoryBlock unendingStreamFile()
{
    return file (header (23, 1, 1, 0), zlibNeverEnding (greyRow()));
}
} // namespace varn::test::png
