// Faceplates: which files count, the checks on outside PNG and JSON files, the decoded
// budget, the lookup order, rescans, and the strip's plate look and cache built from them.
#include "../PageFixture.h"

#include "support/Gallery.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/fx/strip/Faceplates.h"

#include <cstring>

using namespace varn;
using namespace varn::test;

namespace
{
struct Folder
{
    juce::TemporaryFile temp;
    juce::File dir = temp.getFile();
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }

    juce::File png (const juce::String& name, int w, int h, juce::Colour c = juce::Colours::teal)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        auto f = dir.getChildFile (name);
        f.deleteFile();
        juce::FileOutputStream out (f);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return f;
    }
    juce::File text (const juce::String& name, const juce::String& body)
    {
        auto f = dir.getChildFile (name);
        f.replaceWithText (body);
        return f;
    }
};

struct StoreReset
{
    ~StoreReset() { FaceplateStore::instance().rescanFolder (juce::File()); }
};
} // namespace

TEST (Faceplates, FileNames)
{
    struct Case { const char* name; bool ok; };
    for (const auto& c : { Case { "delay@2u.PNG", true }, Case { "DELAY.png", true }, Case { "_ALL@3U.png", true },
                           Case { "WIDENER.json", true }, Case { "C:\\x.y\\Reverb.json", true }, Case { "DELAY@1U.png", false },
                           Case { "DELAY@2U.json", false }, Case { "README.txt", false }, Case { "FOO.png", false },
                           Case { "delay", false } })
        EXPECT_EQ (isFaceplateFileName (c.name), c.ok) << c.name;
}

TEST (Faceplates, OutsidePngFilesAreCheckedBeforeDecoding)
{
    Folder f;
    juce::String reason;
    EXPECT_TRUE (loadFaceplatePng (f.png ("DELAY.png", 12, 7), &reason).isValid());
    EXPECT_EQ (loadFaceplatePng (f.png ("DELAY.png", 12, 7)).getWidth(), 12);

    // Exactly 32 bytes: too small. 33 bytes with a good header: the data is broken.
    juce::MemoryBlock head;
    {
        juce::MemoryOutputStream out (head, false);
        const uint8_t bytes[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 0, 0, 16, 0, 0, 0, 16 };
        out.write (bytes, sizeof (bytes));
    }
    auto write = [&] (const char* name, size_t total, uint32_t width)
    {
        juce::MemoryBlock b (head);
        b[16] = (char) (width >> 24);
        b[17] = (char) (width >> 16);
        b[18] = (char) (width >> 8);
        b[19] = (char) width;
        b.setSize (total, true);
        auto file = f.dir.getChildFile (name);
        file.replaceWithData (b.getData(), b.getSize());
        return file;
    };
    EXPECT_FALSE (loadFaceplatePng (write ("A.png", 32, 16), &reason).isValid());
    EXPECT_EQ (reason, "too small for a PNG");
    EXPECT_FALSE (loadFaceplatePng (write ("B.png", 33, 16), &reason).isValid());
    EXPECT_EQ (reason, "damaged PNG data");
    EXPECT_FALSE (loadFaceplatePng (write ("C.png", 4096, 4097), &reason).isValid());
    EXPECT_EQ (reason, "picture larger than 4096 px or empty");
    EXPECT_FALSE (loadFaceplatePng (f.text ("D.png", "not a picture at all, just some text"), &reason).isValid());
    EXPECT_EQ (reason, "not a PNG file");

    // Image data cut short under correct checksums (the framework's reader would not survive it).
    juce::MemoryBlock good;
    f.png ("E.png", 40, 40, juce::Colour (0x80ff2000)).loadFileAsData (good);
    const auto* g = static_cast<const uint8_t*> (good.getData());
    size_t at = 8;
    juce::MemoryOutputStream cut;
    cut.write (g, 8);
    while (at + 12 <= good.getSize())
    {
        const uint32_t length = ((uint32_t) g[at] << 24) | ((uint32_t) g[at + 1] << 16) | ((uint32_t) g[at + 2] << 8) | g[at + 3];
        const bool data = std::memcmp (g + at + 4, "IDAT", 4) == 0;
        const uint32_t kept = data ? length / 2 : length;
        juce::MemoryBlock chunk (g + at + 4, 4 + kept);
        const uint32_t crc = pngChunkCrc (chunk.getData(), chunk.getSize());
        const uint8_t be[4] = { (uint8_t) (kept >> 24), (uint8_t) (kept >> 16), (uint8_t) (kept >> 8), (uint8_t) kept };
        const uint8_t ce[4] = { (uint8_t) (crc >> 24), (uint8_t) (crc >> 16), (uint8_t) (crc >> 8), (uint8_t) crc };
        cut.write (be, 4);
        cut.write (chunk.getData(), chunk.getSize());
        cut.write (ce, 4);
        at += length + 12;
    }
    auto truncated = f.dir.getChildFile ("F.png");
    truncated.replaceWithData (cut.getData(), cut.getDataSize());
    EXPECT_FALSE (loadFaceplatePng (truncated, &reason).isValid());
    EXPECT_EQ (reason, "damaged PNG data");
}

TEST (Faceplates, JsonKeys)
{
    EXPECT_TRUE (parseFaceplateJson ("{\"tint\": \"#22303b\"}").tint.has);
    EXPECT_EQ (parseFaceplateJson ("{\"tint\": \" #22303B \"}").tint.colour, juce::Colour (0xff22303b));
    for (const char* bad : { "{\"tint\": \"#234\"}", "{\"tint\": \"22303b\"}", "{\"tint\": 2240571}", "[1]", "nonsense" })
        EXPECT_FALSE (parseFaceplateJson (bad).tint.has) << bad;
    EXPECT_FALSE (parseFaceplateJson ("{\"imageOpacity\": 1.5}").hasImageOpacity);
    EXPECT_FALSE (parseFaceplateJson ("{\"imageOpacity\": true}").hasImageOpacity);
    EXPECT_TRUE (parseFaceplateJson ("{\"imageOpacity\": 0}").hasImageOpacity);
    EXPECT_FALSE (parseFaceplateJson ("{\"texture\": \"false\"}").hasTexture);
    const auto off = parseFaceplateJson ("{\"texture\": false}");
    EXPECT_TRUE (off.hasTexture);
    EXPECT_FALSE (off.texture);
}

TEST (Faceplates, LookupOrderRescansAndBudget)
{
    Folder f;
    FaceplateStore store;
    f.png ("delay@2u.PNG", 8, 8);
    f.png ("DELAY.png", 9, 9);
    f.png ("DYNAMICS.png", 10, 10);
    f.png ("WIDENER.png", 11, 11);
    f.text ("DELAY.json", "{\"tint\": \"#102030\"}");
    f.text ("_ALL.json", "{\"tint\": \"#ffffff\", \"legend\": \"#a0b0c0\"}");
    EXPECT_TRUE (store.rescanFolder (f.dir));
    EXPECT_EQ (store.generation, 1);

    EXPECT_EQ (store.lookFor ("DELAY", 2).imageFile, "delay@2u.PNG");
    EXPECT_EQ (store.lookFor ("DELAY", 0).imageFile, "DELAY.png");
    EXPECT_EQ (store.lookFor ("DYNAMICS", 0).imageFile, "DYNAMICS.png");
    EXPECT_EQ (store.lookFor ("UTILITY", 3).imageFile, "WIDENER.png");
    const auto delay = store.lookFor ("DELAY", 2);
    EXPECT_EQ (delay.tint.colour, juce::Colour (0xff102030));
    EXPECT_EQ (delay.legend.colour, juce::Colour (0xffa0b0c0));

    // An unchanged folder reads nothing again; a file of another size is read again.
    EXPECT_FALSE (store.rescanFolder (f.dir));
    EXPECT_EQ (store.generation, 1);
    f.png ("DELAY.png", 30, 30);
    EXPECT_TRUE (store.rescanFolder (f.dir));
    EXPECT_EQ (store.lookFor ("DELAY", 0).image.getWidth(), 30);

    // Decoded pictures stay within the budget; the one that would pass it is skipped.
    FaceplateStore tight;
    tight.decodedBudgetBytes = 10 * 10 * 4 + 8 * 8 * 4;
    tight.rescanFolder (f.dir);
    EXPECT_LE (tight.decodedBytes(), tight.decodedBudgetBytes);
    int skipped = 0;
    for (const auto& [key, e] : tight.entries())
        skipped += e.skipped == "over the budget for decoded pictures" ? 1 : 0;
    EXPECT_EQ (skipped, 2);

    // No folder: an empty store, a new generation.
    f.dir.deleteRecursively();
    EXPECT_TRUE (store.rescanFolder (f.dir));
    EXPECT_TRUE (store.entries().empty());
}

TEST_F (PageFixture, PlateLookFromFaceplatesAndItsCache)
{
    Folder f;
    StoreReset reset;
    f.png ("DELAY@2U.png", 64, 24, juce::Colour (0xff305070));
    f.text ("PITCH.json", "{\"legend\": \"#c08040\"}");
    FaceplateStore::instance().rescanFolder (f.dir);

    setType (*proc, 0, fxt::delay);
    setType (*proc, 1, fxt::freqshift);
    setRaw (*proc, "fx.stackBound0", 2.0f);
    setRaw (*proc, "fx.stackBound1", 2.0f);
    refresh();
    auto& delay = page->strip (0);
    delay.applyFaceplateLook();
    EXPECT_EQ (delay.plateLook.sizeCode, 2);
    EXPECT_EQ (delay.plateLook.imageFile, "DELAY@2U.png");
    auto& pitch = page->strip (1);
    pitch.applyFaceplateLook();
    EXPECT_EQ (pitch.plateLook.caption, juce::Colour (0xffc08040));
    EXPECT_EQ (pitch.plateLook.legend.getAlpha(), 217);

    // The strip paints its captions and legend words in the faceplate's colour.
    const auto warmest = [] (FxSlotStrip& st, juce::Rectangle<int> r)
    {
        const auto image = test::paintComponentToImage (st, 1.0f);
        int best = -255;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                best = std::max (best, (int) c.getRed() - (int) c.getBlue());
            }
        return best;
    };
    ASSERT_TRUE (pitch.knobVisible[0]);
    const auto legends = pitch.currentKnobLayout().legends;
    ASSERT_FALSE (legends.empty());
    EXPECT_GT (warmest (pitch, pitch.captionRects[0]), 60);
    EXPECT_GT (warmest (pitch, legendRect (pitch.getWidth(), pitch.listedType(), legends[0])), 60);
    EXPECT_LT (warmest (delay, delay.captionRects[0]), 30);
    test::writeGallery ("fx-strip", "pitch-faceplate-legend", pitch, 2.0f);

    // Painted twice at one place: rendered once.
    const int renders = delay.plateRenders;
    test::writeGallery ("fx-strip", "delay-faceplate", delay, 2.0f);
    test::paintComponentToImage (delay, 2.0f);
    EXPECT_EQ (delay.plateRenders, renders + 1);

    // The cached plate is the direct drawing.
    fxPlateCacheEnabled = false;
    const auto direct = test::paintComponentToImage (delay, 1.0f);
    fxPlateCacheEnabled = true;
    const auto cached = test::paintComponentToImage (delay, 1.0f);
    int differing = 0;
    for (int y = 0; y < direct.getHeight(); ++y)
        for (int x = 0; x < direct.getWidth(); ++x)
        {
            const auto a = direct.getPixelAt (x, y), b = cached.getPixelAt (x, y);
            differing += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) > 12 ? 1 : 0;
        }
    EXPECT_LT (differing, direct.getWidth() * direct.getHeight() / 200);
}

TEST_F (PageFixture, LiveVisualTakesTheAccentItsTextColourAndHighlight)
{
    // A blue, a yellow and a red unit: the text colour is the accent made readable on the
    // bed it tints; orange-to-yellow accents get the light-blue highlight, the rest amber.
    const int types[] { fxt::delay, fxt::dynamics, fxt::distortion };
    for (int s = 0; s < 3; ++s)
        setType (*proc, s, types[s]);
    setRaw (*proc, "fx.stackBound0", 3.0f);
    setRaw (*proc, "fx.stackBound1", 3.0f);
    refresh();

    const juce::uint32 highlights[] { 0xffffb400, 0xff63c6ff, 0xffffb400 };
    bool anyLifted = false;
    for (int s = 0; s < 3; ++s)
    {
        auto& st = page->strip (s);
        st.applyFaceplateLook();
        const auto a = fxUnitBadge (types[s]).accent.withAlpha ((juce::uint8) 255);
        const auto& v = st.visual;
        EXPECT_EQ (v.accent, a) << s;
        EXPECT_EQ (v.textColour, legibleOnTintedBed (a)) << s;
        EXPECT_EQ (v.accent2, juce::Colour (highlights[s])) << s;
        anyLifted = anyLifted || v.textColour != a;
    }
    EXPECT_TRUE (anyLifted);

    // A new type hands over the new colours.
    setType (*proc, 0, fxt::chorus);
    refresh();
    auto& st = page->strip (0);
    st.applyFaceplateLook();
    EXPECT_EQ (st.visual.textColour, legibleOnTintedBed (fxUnitBadge (fxt::chorus).accent.withAlpha ((juce::uint8) 255)));
}
