// Faceplates: which files count, the checks on outside PNG and JSON files, the decoded
// budget, the lookup order, rescans, and the strip's plate look and cache built from them.
#include "../PageFixture.h"

#include "params/ChoiceNames.h"
#include "state/PatchesDirOverride.h"
#include "support/Gallery.h"
#include "support/PngBytes.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/fx/strip/Faceplates.h"

#include <chrono>
#include <cstring>
#include <functional>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace varn;
using namespace varn::test;

namespace
{
// A temporary folder with helpers that fill it. dir takes its path from temp, so temp must stay
// declared before it. The destructor body runs before the members are destroyed, so the folder and
// its contents are gone by the time temp cleans up its path.
struct Folder
{
    juce::TemporaryFile temp;
    juce::File dir = temp.getFile();
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }

    // Writes a picture of one flat colour. The size is what the tests use to tell pictures apart,
    // since the decoded image still has it.
    juce::File png (const juce::String& name, int w, int h, juce::Colour c = juce::Colours::teal)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        auto f = dir.getChildFile (name);
        // FileOutputStream opens an existing file at its end. Without the delete, a second picture
        // under the same name would be appended after the first and the reader would still see the
        // old one.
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

// Uses the steady clock, so a change of the system time during the run cannot distort the result.
double secondsOf (const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// A file that once brought the host down when it lay in the faceplates folder, and the reason
// it is now refused with.
struct BadFile
{
    const char* name;
    std::function<bool (const juce::File&)> make; // false when the system cannot make it
    const char* reason; // none: not listed
};

// Passes on whether the write worked, as BadFile::make has to report it.
bool writeBytes (const juce::File& f, const juce::MemoryBlock& b) { return f.replaceWithData (b.getData(), b.getSize()); }

std::vector<BadFile> badFiles()
{
    // The reasons are compared word for word, so a changed message in the loader has to be changed
    // here too. GATE fails on a trailing comma alone. LIMITER is valid JSON with a good tint
    // inside, but its top level is an array, so only the check for an object can refuse it.
    std::vector<BadFile> files = {
        { "REVERB.png", [] (const juce::File& f) { return writeBytes (f, test::png::oddChunkTypeFile()); },
          "damaged PNG data: [2F][08][00][00]: invalid chunk type" },
        { "CHORUS.png", [] (const juce::File& f) { return writeBytes (f, test::png::unendingStreamFile()); },
          "damaged PNG data: Not enough image data" },
        // 50,000 levels in 50,000 bytes: never handed to the recursive parser.
        { "PHASER.json", [] (const juce::File& f) { return f.replaceWithText (juce::String::repeatedString ("[", 50000)); },
          "JSON nests too deeply" },
        { "FLANGER.json", [] (const juce::File& f) { return f.replaceWithText ("{\"imageOpacity\": 1234567890123456789}"); },
          "not JSON" },
        { "GATE.json", [] (const juce::File& f) { return f.replaceWithText ("{\"tint\": \"#102030\",}"); }, "not JSON" },
        { "LIMITER.json", [] (const juce::File& f) { return f.replaceWithText ("[{\"tint\": \"#102030\"}]"); },
          "not a JSON object" },
    };
#if JUCE_LINUX || JUCE_MAC
    // Opening a pipe for reading waits until something opens it for writing, which never happens
    // here. The scan must therefore look at the kind of file before opening it, or it would hang.
    const auto fifo = [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; };
    // Reading /dev/zero never reaches an end, so following this link to read the whole file would
    // not finish.
    const auto zeros = [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); };
    files.push_back ({ "GATER.png", fifo, "not a regular file" });
    files.push_back ({ "EQ.json", fifo, "not a regular file" });
    // Links, to a device or to nothing, are not listed at all (no reason: left out).
    files.push_back ({ "FILTER.png", zeros, nullptr });
    files.push_back ({ "DEGRADE.json", zeros, nullptr });
    // Nothing in these tests makes a file called "gone", so the link has no target.
    const auto dangling = [] (const juce::File& f) { return f.getSiblingFile ("gone").createSymbolicLink (f, true); };
    files.push_back ({ "TRANSIENT.json", dangling, nullptr });
    files.push_back ({ "TRANSIENT.png", dangling, nullptr });
#endif
    return files;
}

// The shared store outlives a test. Rescanning with an empty File when the guard goes out of scope
// keeps this test's faceplates from dressing the strips of the next one, also after a failed
// ASSERT.
struct StoreReset
{
    ~StoreReset() { FaceplateStore::instance().rescanFolder (juce::File()); }
};
} // namespace

// Case is ignored, and a size suffix counts only for pictures and only for 2U and 3U. In the case
// with a path only the last part matters: the dot in the directory "x.y" must not be taken for the
// start of the extension.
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
    // Builds a file from the 24 byte head with another width and total length. setSize fills the
    // added bytes with zeros, so the checksum that should follow the header is wrong in every file
    // made here.
    auto write = [&] (const char* name, size_t total, uint32_t width)
    {
        juce::MemoryBlock b (head);
        // PNG stores the width with the highest byte first, at offsets 16 to 19. For 4097 the four
        // bytes are 0, 0, 16 and 1.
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
    // 33 bytes are exactly the signature (8) and one whole IHDR chunk (4 length, 4 type, 13 data,
    // 4 checksum), the least that gets past the size check. The decoder then finds the wrong
    // checksum.
    EXPECT_FALSE (loadFaceplatePng (write ("B.png", 33, 16), &reason).isValid());
    EXPECT_EQ (reason, "damaged PNG data: IHDR: CRC error");
    // The checksum is wrong here as well, yet the reason names the picture's size. That shows the
    // dimensions are checked before any decoding starts.
    EXPECT_FALSE (loadFaceplatePng (write ("C.png", 4096, 4097), &reason).isValid());
    EXPECT_EQ (reason, "picture larger than 4096 px or empty");
    // The text is 36 bytes long, enough to pass the check for 32 bytes, so it is the signature
    // that refuses it.
    EXPECT_FALSE (loadFaceplatePng (f.text ("D.png", "not a picture at all, just some text"), &reason).isValid());
    EXPECT_EQ (reason, "not a PNG file");

    // Image data cut short under correct checksums (the framework's reader would not survive it).
    juce::MemoryBlock good;
    f.png ("E.png", 40, 40, juce::Colour (0x80ff2000)).loadFileAsData (good);
    const auto* g = static_cast<const uint8_t*> (good.getData());
    // Copies the good file chunk by chunk, halving the image data. The walk starts after the 8
    // byte signature, which is copied as it is.
    size_t at = 8;
    juce::MemoryOutputStream cut;
    cut.write (g, 8);
    // A chunk takes 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the
    // checksum. Fewer bytes left means there is no further chunk.
    while (at + 12 <= good.getSize())
    {
        const uint32_t length = ((uint32_t) g[at] << 24) | ((uint32_t) g[at + 1] << 16) | ((uint32_t) g[at + 2] << 8) | g[at + 3];
        const bool data = std::memcmp (g + at + 4, "IDAT", 4) == 0;
        // An IDAT chunk of 100 bytes keeps 50; every other chunk stays whole, so the header and
        // the end marker remain valid.
        const uint32_t kept = data ? length / 2 : length;
        // The checksum covers the type and the data but not the length, so the block starts at the
        // type and holds 4 + kept bytes. It is computed again after the cut; with the old one the
        // file would be refused for its checksum and the short data would never be reached.
        juce::MemoryBlock chunk (g + at + 4, 4 + kept);
        const uint32_t crc = test::png::crc (static_cast<const uint8_t*> (chunk.getData()), chunk.getSize());
        const uint8_t be[4] = { (uint8_t) (kept >> 24), (uint8_t) (kept >> 16), (uint8_t) (kept >> 8), (uint8_t) kept };
        const uint8_t ce[4] = { (uint8_t) (crc >> 24), (uint8_t) (crc >> 16), (uint8_t) (crc >> 8), (uint8_t) crc };
        cut.write (be, 4);
        cut.write (chunk.getData(), chunk.getSize());
        cut.write (ce, 4);
        // Steps by the length in the source, not by the shortened one, because the next chunk is
        // read from the uncut file.
        at += length + 12;
    }
    auto truncated = f.dir.getChildFile ("F.png");
    truncated.replaceWithData (cut.getData(), cut.getDataSize());
    EXPECT_FALSE (loadFaceplatePng (truncated, &reason).isValid());
    EXPECT_EQ (reason, "damaged PNG data: Not enough image data");
}

TEST (Faceplates, JsonKeys)
{
    EXPECT_TRUE (parseFaceplateJson ("{\"tint\": \"#22303b\"}").tint.has);
    // Spaces around the value and the case of the digits do not matter, and the six digits give an
    // opaque colour.
    EXPECT_EQ (parseFaceplateJson ("{\"tint\": \" #22303B \"}").tint.colour, juce::Colour (0xff22303b));
    // 2240571 is 0x22303b, the same colour as above written as a number. It is refused all the
    // same, since only a string with "#" and six digits counts. The last two are not objects at
    // all and must give an empty style without failing.
    for (const char* bad : { "{\"tint\": \"#234\"}", "{\"tint\": \"22303b\"}", "{\"tint\": 2240571}", "[1]", "nonsense" })
        EXPECT_FALSE (parseFaceplateJson (bad).tint.has) << bad;
    // Out of range values are dropped, not clamped to 1, and true does not pass as the number 1.
    EXPECT_FALSE (parseFaceplateJson ("{\"imageOpacity\": 1.5}").hasImageOpacity);
    EXPECT_FALSE (parseFaceplateJson ("{\"imageOpacity\": true}").hasImageOpacity);
    // Zero is a valid opacity. The separate flag tells it from a key that was left out, so a
    // lookup can still fall back to _ALL in the second case.
    EXPECT_TRUE (parseFaceplateJson ("{\"imageOpacity\": 0}").hasImageOpacity);
    // The word in quotes is a string, not a boolean, so the key counts as absent.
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

    // The picture for the exact height wins over DELAY.png, and imageFile keeps the spelling on
    // disk although the lookup ignores case. With size code 0 no sized picture fits and the
    // general one is used.
    EXPECT_EQ (store.lookFor ("DELAY", 2).imageFile, "delay@2u.PNG");
    EXPECT_EQ (store.lookFor ("DELAY", 0).imageFile, "DELAY.png");
    EXPECT_EQ (store.lookFor ("DYNAMICS", 0).imageFile, "DYNAMICS.png");
    // UTILITY has no file of its own here. WIDENER.png is accepted as another name for the same
    // unit.
    EXPECT_EQ (store.lookFor ("UTILITY", 3).imageFile, "WIDENER.png");
    // The two JSON files are merged key by key: the tint comes from DELAY.json, which beats the
    // white in _ALL.json, and the legend, which DELAY.json leaves out, comes from _ALL.json.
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
    // Four bytes a pixel make 400 + 256 = 656. In name order DELAY.png (30 x 30, 3600 bytes) is
    // passed over, delay@2u (256) and DYNAMICS (400) fill the budget exactly, and WIDENER (11 x
    // 11, 484) no longer fits. A picture that is too big does not stop smaller ones after it.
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
    // The strips read their looks from the shared store, so it has to be filled before
    // applyFaceplateLook is called below.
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
    // The captions take the colour at full strength, while the legend words carry it at alpha 217
    // of 255, about 85 percent.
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
            // Small rounding differences are allowed: a pixel counts only when its red and green
            // differences add up to more than 12. The limit below lets fewer than one pixel in 200
            // differ.
            differing += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) > 12 ? 1 : 0;
        }
    EXPECT_LT (differing, direct.getWidth() * direct.getHeight() / 200);
}

TEST (Faceplates, BadFilesAreRefusedWithTheirReasonsWhileGoodFilesLoad)
{
    const auto bad = badFiles();
    // Puts the given bad files beside a good picture and a good JSON, scans once and checks both
    // sides. The store is new for every call, so nothing read earlier can hide a failure.
    const auto check = [] (Folder& f, std::vector<const BadFile*> present)
    {
        FaceplateStore store;
        f.png ("DELAY.png", 12, 7);
        f.text ("DELAY.json", "{\"tint\": \"#102030\"}");
        for (auto* b : present)
            ASSERT_TRUE (b->make (f.dir.getChildFile (b->name))) << b->name;

        // A scan that waited on a pipe, kept reading a device or got stuck in a decoder would not
        // finish within the second.
        EXPECT_LT (secondsOf ([&] { store.rescanFolder (f.dir); }), 1.0);
        for (auto* b : present)
        {
            // Entries are stored under the file name in capitals, whatever its spelling on disk.
            const auto it = store.entries().find (juce::String (b->name).toUpperCase());
            // Files without a reason must be absent from the list altogether, not listed as
            // skipped.
            if (b->reason == nullptr)
            {
                EXPECT_EQ (it, store.entries().end()) << b->name;
                continue;
            }
            ASSERT_NE (it, store.entries().end()) << b->name;
            EXPECT_EQ (it->second.skipped, b->reason) << b->name;
            EXPECT_FALSE (it->second.image.isValid()) << b->name;
            EXPECT_FALSE (it->second.hasStyle) << b->name;
        }
        // The good files must come through whole, so a refused file does not end the scan or clear
        // what was loaded.
        const auto delay = store.lookFor ("DELAY", 0);
        EXPECT_EQ (delay.image.getWidth(), 12);
        EXPECT_EQ (delay.tint.colour, juce::Colour (0xff102030));
    };

    // Each bad file is tried alone first, in a fresh folder, so a failure points at one file. The
    // scan with all of them afterwards shows that they do not affect each other.
    for (const auto& b : bad)
    {
        Folder f;
        check (f, { &b });
    }

    Folder all;
    std::vector<const BadFile*> every;
    for (const auto& b : bad)
        every.push_back (&b);
    check (all, every);
}

TEST (Faceplates, NamesThatDifferOnlyInCaseGiveTheFirstByCharacterCode)
{
    Folder f;
    // Writes a name in small letters and asks for it in capitals. If it is found, the three
    // spellings used below would be one and the same file and the test could not mean anything.
    f.text ("case.probe", "x");
    if (f.dir.getChildFile ("CASE.PROBE").exists())
        GTEST_SKIP() << "the file system does not tell names apart by case";

    // Every unit's name in three spellings (REVERB.png, Reverb.PNG, reverb.png and so on), made in
    // two orders: the folder lists them in an order of its own, and the name that sorts first by
    // character code must win for every unit all the same.
    juce::StringArray stems { "_ALL", "WIDENER" };
    for (const auto& name : palix::fxTypeNames)
        stems.add (name.toUpperCase());
    // For REVERB and ".png" this gives REVERB.png, Reverb.PNG and reverb.png, in that order.
    // Capitals have lower character codes than small letters, so the spelling at index 0 sorts
    // first for every stem, "_ALL" included.
    const auto spellings = [] (const juce::String& stem, const char* ext) -> juce::StringArray
    {
        const auto lower = stem.toLowerCase();
        return { stem + ext, lower.substring (0, 1).toUpperCase() + lower.substring (1) + juce::String (ext).toUpperCase(),
                 lower + ext };
    };

    for (bool reversed : { false, true })
    {
        f.dir.deleteRecursively();
        f.dir.createDirectory();
        for (int i = 0; i < 3; ++i)
        {
            // The second round makes the files in the order 2, 1, 0, so a store that kept the
            // first or the last file made would fail in one of the two rounds.
            const int k = reversed ? 2 - i : i;
            for (const auto& stem : stems)
            {
                // The width and the last digit of the tint carry the index of the spelling. Width
                // 10 and pure black further down therefore prove that the content, not just the
                // name, came from spelling 0.
                f.png (spellings (stem, ".png")[k], 10 + k, 4);
                f.text (spellings (stem, ".json")[k], "{\"tint\": \"#00000" + juce::String (k) + "\"}");
            }
        }

        FaceplateStore store;
        store.rescanFolder (f.dir);
        for (const auto& stem : stems)
        {
            // All three spellings share this one key, which is why the store has to choose between
            // them.
            const auto png = store.entries().find (stem + ".PNG");
            const auto json = store.entries().find (stem + ".JSON");
            ASSERT_NE (png, store.entries().end()) << stem;
            ASSERT_NE (json, store.entries().end()) << stem;
            EXPECT_EQ (juce::File (png->second.path).getFileName(), stem + ".png") << stem << (reversed ? " reversed" : "");
            EXPECT_EQ (png->second.image.getWidth(), 10) << stem;
            EXPECT_EQ (json->second.style.tint.colour, juce::Colour (0xff000000)) << stem;
        }
        EXPECT_EQ (store.lookFor ("REVERB", 0).imageFile, "REVERB.png");

        const int generation = store.generation;
        // The two spellings that lost must not look like new files, or every rescan would report a
        // change.
        EXPECT_FALSE (store.rescanFolder (f.dir));
        EXPECT_EQ (store.generation, generation);
    }
}

TEST (Faceplates, DecodedBudgetGoesToTheUnitsShownFirst)
{
    Folder f;
    f.png ("CHORUS.png", 10, 10);
    f.png ("DELAY@2U.png", 10, 10);
    f.png ("DELAY.png", 10, 10);
    f.png ("REVERB.png", 10, 10);
    f.png ("_ALL.png", 10, 10);
    // Lists the decoded pictures and checks that each of the others was left out because of the
    // budget. The keys come in the order of the store, not in the order of decoding, so REVERB
    // stands last below although it is shown first.
    const auto decoded = [] (const FaceplateStore& store)
    {
        juce::StringArray keys;
        for (const auto& [key, e] : store.entries())
            if (e.image.isValid())
                keys.add (key);
            else
                EXPECT_EQ (e.skipped, "over the budget for decoded pictures") << key;
        return keys.joinIntoString (" ");
    };

    // Room for two pictures: the ones the shown units show, in the order they are shown.
    FaceplateStore store;
    store.decodedBudgetBytes = 2 * 10 * 10 * 4;
    store.rescanFolder (f.dir, { { "REVERB", 0 }, { "DELAY", 2 }, { "CHORUS", 0 } });
    EXPECT_EQ (decoded (store), "DELAY@2U.PNG REVERB.PNG");
    EXPECT_EQ (store.lookFor ("DELAY", 2).imageFile, "DELAY@2U.png");

    // Another page: the budget moves with it and the strips are told.
    const int generation = store.generation;
    // UTILITY has no picture of its own here, so _ALL.png is what it shows and what takes the
    // first share. The files have not changed, yet the result is true because other pictures are
    // decoded now.
    EXPECT_TRUE (store.rescanFolder (f.dir, { { "UTILITY", 3 }, { "CHORUS", 0 } }));
    EXPECT_EQ (decoded (store), "CHORUS.PNG _ALL.PNG");
    EXPECT_EQ (store.generation, generation + 1);

    // No unit shown: name order.
    store.rescanFolder (f.dir);
    EXPECT_EQ (decoded (store), "CHORUS.PNG DELAY.PNG");
}

// The FX page reads the folder when it opens: bad files cost it nothing, good ones dress their
// units, and the decoded-picture budget goes to the units in the order the page shows them.
TEST_F (PageFixture, OpensBesideBadFaceplateFiles)
{
    // Ties the override to a scope, so the patches folder is put back even when an ASSERT ends the
    // test early.
    struct PatchesIn
    {
        PatchesDirOverride patchesDir;
        explicit PatchesIn (const juce::File& folder)
        {
            patchesDir.remember();
            patchesDir.pointAt (folder);
        }
        ~PatchesIn() { patchesDir.restore(); }
    };
    // Remembers the shared store's budget when it is made, so it has to exist before the test sets
    // its own value below.
    struct BudgetReset
    {
        juce::int64 before = FaceplateStore::instance().decodedBudgetBytes;
        ~BudgetReset() { FaceplateStore::instance().decodedBudgetBytes = before; }
    };
    Folder f;
    // The guards are undone in reverse order: the patches folder and the budget go back first,
    // then the store is emptied, and the files are deleted last.
    StoreReset reset;
    BudgetReset budget;
    PatchesIn patches (f.dir.getChildFile ("Patches"));
    const auto folder = faceplatesFolder();
    ASSERT_TRUE (folder.createDirectory());
    // The system refusing to make a bad file stops the test here, as the page would otherwise open
    // beside fewer of them than intended.
    for (const auto& b : badFiles())
        ASSERT_TRUE (b.make (folder.getChildFile (b.name))) << b.name;
    // Each picture decodes to 40 * 16 * 4 = 2560 bytes, so the budget of 5120 set below holds
    // exactly two. None of the three names is among the bad files, so each stream starts on a new
    // file.
    const auto picture = [&] (const char* name, juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, 40, 16, true);
        image.clear (image.getBounds(), c);
        juce::FileOutputStream out (folder.getChildFile (name));
        juce::PNGImageFormat().writeImageToStream (image, out);
    };
    picture ("DELAY.png", juce::Colours::orange);
    picture ("STUTTER.png", juce::Colours::teal);
    picture ("PHASER.png", juce::Colours::purple);

    // Room for two of the three pictures. In name order DELAY and PHASER would take it; the page
    // shows STUTTER first, then the reverb with the broken picture, then PHASER (whose own JSON
    // is the one nested too deeply) and DELAY.
    FaceplateStore::instance().decodedBudgetBytes = 2 * 40 * 16 * 4;
    setType (*proc, 0, fxt::stutter);
    setType (*proc, 1, fxt::reverb);
    setType (*proc, 2, fxt::phaser);
    setType (*proc, 3, fxt::delay);
    setRaw (*proc, "fx.stackBound0", 2.0f);
    setRaw (*proc, "fx.stackBound1", 3.0f);
    // The page was hidden while the rack changed: it lays the units out as it opens.
    page->setVisible (false);
    // Becoming visible is what makes the page lay out the rack and read the folder, so this one
    // call is timed.
    EXPECT_LT (secondsOf ([&] { page->setVisible (true); }), 1.0);

    EXPECT_EQ (page->strip (0).plateLook.imageFile, "STUTTER.png");
    // The broken reverb picture leaves the strip without an image and uses none of the budget. The
    // second share therefore goes to PHASER, whose refused JSON does not hold back its picture,
    // and DELAY gets nothing.
    EXPECT_EQ (page->strip (1).plateLook.imageFile, "");
    EXPECT_EQ (page->strip (2).plateLook.imageFile, "PHASER.png");
    EXPECT_EQ (page->strip (3).plateLook.imageFile, "");
    const auto& entries = FaceplateStore::instance().entries();
    EXPECT_EQ (entries.at ("DELAY.PNG").skipped, "over the budget for decoded pictures");
    EXPECT_EQ (entries.at ("REVERB.PNG").skipped, "damaged PNG data: [2F][08][00][00]: invalid chunk type");
    EXPECT_EQ (entries.at ("PHASER.JSON").skipped, "JSON nests too deeply");
    test::writeGallery ("fx-page", "faceplates-beside-bad-files", *page, 1.0f);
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
    // Without this the loop would also pass if legibleOnTintedBed gave every accent back
    // unchanged. At least one of the three must differ from its accent.
    bool anyLifted = false;
    for (int s = 0; s < 3; ++s)
    {
        auto& st = page->strip (s);
        st.applyFaceplateLook();
        // The badge's accent may carry an alpha of its own; the visual gets it opaque, so it is
        // made opaque here before the comparison.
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
    // refresh comes first so that the strip knows its new type; applyFaceplateLook then hands that
    // type's colours to the visual.
    refresh();
    auto& st = page->strip (0);
    st.applyFaceplateLook();
    EXPECT_EQ (st.visual.textColour, legibleOnTintedBed (fxUnitBadge (fxt::chorus).accent.withAlpha ((juce::uint8) 255)));
}
