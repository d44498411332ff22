// A faceplate picture (loadFaceplatePng), and the same file in a faceplates folder as the store
// reads it and a strip paints it.
//
// Checks: a picture is accepted only from a file of 33 bytes to 8 MiB whose header names 1 to
// 4096 pixels a side, and has exactly the header's size; the store, rescanning the folder, takes
// the same picture for the unit and a second rescan of the unchanged folder changes nothing; the
// picture paints.
#include "kit/FuzzKit.h"
#include "kit/Seeds.h"
#include "support/PngBytes.h"
#include "ui/fx/strip/FaceplateTemplates.h"
#include "ui/fx/strip/Faceplates.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::uint32 bigEndianAt (const std::uint8_t* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}
} // namespace

VARN_FUZZ_TARGET (faceplate_png)
{
    using varn::FaceplateStore;
    const auto folder = varn::fuzz::freshFolder ("faceplates");
    const auto file = folder.getChildFile ("DELAY@2U.png");
    if (! varn::fuzz::writeFile (file, data, size))
        return 0;

    juce::String reason;
    const auto image = varn::loadFaceplatePng (file, &reason);
    VARN_FUZZ_CHECK (image.isValid() == reason.isEmpty(), "a picture with a reason, or neither: " + reason);
    if (image.isValid())
    {
        VARN_FUZZ_CHECK (size > 32 && (juce::int64) size <= FaceplateStore::maxPngBytes, "a picture from a file of " + juce::String ((juce::int64) size) + " bytes");
        const auto w = bigEndianAt (data + 16), h = bigEndianAt (data + 20);
        VARN_FUZZ_CHECK (w >= 1 && h >= 1 && w <= (juce::uint32) FaceplateStore::maxSide && h <= (juce::uint32) FaceplateStore::maxSide,
                         "a picture whose header names " + juce::String (w) + " x " + juce::String (h));
        VARN_FUZZ_CHECK ((juce::uint32) image.getWidth() == w && (juce::uint32) image.getHeight() == h, "the picture is not the header's size");
    }

    FaceplateStore store;
    store.rescanFolder (folder, { { "DELAY", 2 } });
    const auto look = store.lookFor ("DELAY", 2);
    VARN_FUZZ_CHECK (look.image.isValid() == image.isValid(), "the store and the reader disagree on the picture");
    if (image.isValid())
        VARN_FUZZ_CHECK (look.image.getBounds() == image.getBounds() && look.imageFile == "DELAY@2U.png", "the store took another picture");
    const auto generation = store.generation;
    VARN_FUZZ_CHECK (! store.rescanFolder (folder, { { "DELAY", 2 } }) && store.generation == generation,
                     "a rescan of the unchanged folder changed the store");

    if (look.image.isValid())
    {
        juce::Image canvas (juce::Image::ARGB, 90, 34, true);
        juce::Graphics g (canvas);
        varn::drawFaceplateImage (g, look.image, { 2.0f, 1.0f, 86.0f, 32.0f }, 0.75f);
    }
    return 0;
}

VARN_FUZZ_SEEDS (faceplate_png)
{
    namespace png = varn::test::png;
    std::vector<varn::fuzz::Seed> seeds;

    juce::MemoryOutputStream out;
    juce::PNGImageFormat writer;
    if (writer.writeImageToStream (varn::renderFaceplateTemplate (2).rescaled (64, 34), out))
        seeds.push_back ({ "template-2u", out.getMemoryBlock() });

    // Pictures the framework's writer does not make: grey with alpha, a palette, 16-bit colour.
    const std::uint8_t greyAlphaRows[] = { 0, 10, 255, 200, 128, 1, 20, 30, 40, 50 };
    seeds.push_back ({ "grey-alpha", png::file (png::header (2, 2, 8, 4), png::zlib (juce::MemoryBlock (greyAlphaRows, 10))) });
    const std::uint8_t paletteRows[] = { 0, 0x1b, 2, 0xe4 };
    const std::uint8_t palette[] = { 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9 };
    seeds.push_back ({ "palette", png::file (png::header (4, 2, 2, 3), png::zlib (juce::MemoryBlock (paletteRows, 4)),
                                             { png::Extra { "PLTE", juce::MemoryBlock (palette, 12) } }) });
    const std::uint8_t deepRows[] = { 0, 1, 2, 3, 4, 5, 6, 0x80, 0, 0x40, 0, 0xff, 0xff };
    seeds.push_back ({ "rgb-16", png::file (png::header (2, 1, 16, 2), png::zlib (juce::MemoryBlock (deepRows, 13))) });
    seeds.push_back ({ "odd-chunk", png::oddChunkTypeFile() });
    return seeds;
}
