// Decoding outside PNG data: every error of the decoder is a refusal with its reason (never a
// crash), and good pictures come out as the framework's reader gives them.
#include "support/PngBytes.h"
#include "ui/base/PngDecode.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace varn;
namespace png = varn::test::png;

namespace
{
// Builds a block from byte values written as ints, so that 255 or 0xff can stand in a braced list
// without a narrowing error. Narrowing to char keeps the bit pattern: 0xff is appended as the
// single byte 0xff.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock b;
    for (int v : values)
    {
        const auto c = (char) v;
        b.append (&c, 1);
    }
    return b;
}

TEST (PngDecode, DecoderErrorsAreRefusals)
{
    auto cut = png::unendingStreamFile();
    cut.setSize (cut.getSize() - 20); // ends inside IDAT

    auto badCrc = png::file (png::header (23, 1, 1, 0), png::zlib (png::greyRow()));
    // PNG layout gives the offset: 8 bytes of signature, 25 of IHDR chunk (length 4, type 4, data
    // 13, checksum 4), then 8 of length and type of IDAT. Index 43 is therefore the third byte of
    // the zlib stream, just past its two header bytes. The expected reason is the inflater's, not
    // a checksum message.
    static_cast<char*> (badCrc.getData())[8 + 25 + 10] ^= 0x40; // a byte of the IDAT stream, checksum left

    struct Case { const char* name; juce::MemoryBlock file; const char* reason; };
    // The reasons are compared as whole strings, so a reworded message fails here. The last row is
    // 70 pixels wide against the limit of 64 passed below; its 71 bytes are one filter byte and 70
    // grey pixels, so only the width is at fault.
    const Case cases[] = {
        { "chunk type of no letters", png::oddChunkTypeFile(), "damaged PNG data: [2F][08][00][00]: invalid chunk type" },
        { "zlib stream that never ends", png::unendingStreamFile(), "damaged PNG data: Not enough image data" },
        { "file ending inside a chunk", cut, "damaged PNG data: file ends inside a chunk" },
        { "IDAT stream damaged", badCrc, "damaged PNG data: IDAT: invalid distance code" },
        { "wider than allowed", png::file (png::header (70, 1, 8, 0), png::zlib (juce::MemoryBlock (71, true))),
          "damaged PNG data: Invalid IHDR data" },
    };

    EXPECT_EQ (png::oddChunkTypeFile().getSize(), 81u);

    for (const auto& c : cases)
    {
        juce::String reason;
        // The clock starts after the files are built, so the one-second limit covers the decode
        // alone.
        const auto start = std::chrono::steady_clock::now();
        const auto image = decodePngBytes (c.file.getData(), c.file.getSize(), 64, &reason);
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0) << c.name;
        EXPECT_FALSE (image.isValid()) << c.name;
        EXPECT_EQ (reason, c.reason) << c.name;
    }
}

TEST (PngDecode, GoodPicturesAsTheFrameworkReadsThem)
{
    // Straight from the framework's writer, with partial transparency.
    juce::Image drawn (juce::Image::ARGB, 9, 5, true);
    // The factors keep the channels inside a byte: at x = 8, y = 4 red is 224, green 240 and alpha
    // 200, so no cast wraps.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            drawn.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 28), (juce::uint8) (y * 60), 200, (juce::uint8) (40 + x * 20)));
    juce::MemoryOutputStream written;
    juce::PNGImageFormat().writeImageToStream (drawn, written);

    // A palette with a transparent entry; 16-bit RGBA; one-bit grey.
    const auto palette = png::file (png::header (3, 2, 8, 3), png::zlib (bytes ({ 0, 0, 1, 2, 0, 2, 1, 0 })),
                                    { { "PLTE", bytes ({ 255, 0, 0, 0, 255, 0, 0, 0, 255 }) }, { "tRNS", bytes ({ 255, 0, 128 }) } });
    // One row of two pixels: a filter byte, then four big-endian 16-bit channels per pixel. High
    // and low bytes differ, so the reduction to 8 bits matters: 0x00ff gives 0 when the low byte
    // is dropped but 1 when rounded.
    const auto deep = png::file (png::header (2, 1, 16, 6),
                                 png::zlib (bytes ({ 0, 0x12, 0x34, 0x80, 0x00, 0xff, 0xff, 0x40, 0x01,
                                                        0xff, 0x00, 0x00, 0xff, 0x10, 0x00, 0xff, 0xff })));
    // The 23 one-bit pixels fill two bytes and seven bits of a third, so the row ends inside a
    // byte. The refusal test damages this same picture.
    const auto grey = png::file (png::header (23, 1, 1, 0), png::zlib (png::greyRow()));

    for (const auto& file : { written.getMemoryBlock(), palette, deep, grey })
    {
        // Starts non-empty so that the check for "" proves a successful decode clears the reason.
        juce::String reason = "unset";
        const auto ours = decodePngBytes (file.getData(), file.getSize(), 64, &reason);
        juce::MemoryInputStream in (file, false);
        // The framework's reader may return a picture without alpha in another format; converting
        // makes the two comparable.
        const auto theirs = juce::PNGImageFormat().decodeImage (in).convertedToFormat (juce::Image::ARGB);

        ASSERT_TRUE (ours.isValid()) << reason;
        EXPECT_EQ (reason, "");
        EXPECT_EQ (ours.getFormat(), juce::Image::ARGB);
        // An assertion, because the loops below read both images at the same coordinates.
        ASSERT_EQ (ours.getBounds(), theirs.getBounds());
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
                EXPECT_EQ (ours.getPixelAt (x, y).getARGB(), theirs.getPixelAt (x, y).getARGB()) << x << "," << y;
    }
}
} // namespace
