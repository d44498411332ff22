// EXPORT TEMPLATE: the two template pictures and the README in the faceplates folder, what
// they hold, that the faceplate reader never takes them, and the page revealing the folder
// only when the export worked.
#include "../PageFixture.h"

#include "../../../state/PatchesDirOverride.h"
#include "params/FxParamDisplay.h"
#include "support/Gallery.h"
#include "ui/fx/strip/FaceplateTemplates.h"
#include "ui/fx/strip/Faceplates.h"

using namespace varn;
using namespace varn::test;

namespace
{
// Gives a test a folder of its own. createTempFile only picks an unused path, so the constructor
// has to make the directory; the destructor removes it with everything in it, also when a failed
// ASSERT leaves the test early.
struct TempDir
{
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }
    juce::File dir = juce::File::createTempFile ("varn-templates");
};

// Gives a null image both when the file cannot be opened and when it cannot be decoded, so one
// isValid check in the caller covers both cases.
juce::Image readPng (const juce::File& f)
{
    juce::FileInputStream in (f);
    return in.openedOk() ? juce::PNGImageFormat().decodeImage (in) : juce::Image();
}

// A missing file gives an empty block, and two empty blocks compare equal. The comparisons below
// therefore mean something only because the files were shown to exist first.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// Compares channel by channel with the tolerance included, and leaves alpha out. The channels are
// promoted to int before the subtraction, so a darker first colour gives a negative difference and
// not a wrapped one.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (FaceplateTemplates, ExportWritesBothPicturesAndTheReadmeAndRepeatsExactly)
{
    TempDir t;
    const auto folder = t.dir.getChildFile ("Faceplates"); // made by the export
    ASSERT_TRUE (writeFaceplateTemplates (folder));

    const auto two = readPng (folder.getChildFile ("TEMPLATE-2U.png"));
    const auto three = readPng (folder.getChildFile ("TEMPLATE-3U.png"));
    ASSERT_TRUE (two.isValid());
    ASSERT_TRUE (three.isValid());
    EXPECT_EQ (two.getBounds(), juce::Rectangle<int> (0, 0, 800, 272));
    EXPECT_EQ (three.getBounds(), juce::Rectangle<int> (0, 0, 800, 368));
    EXPECT_FALSE (folder.getChildFile ("TEMPLATE-1U.png").exists());
    writeGalleryImage (two, "fx-faceplate-template", "2u", 2.0f);
    writeGalleryImage (three, "fx-faceplate-template", "3u", 2.0f);

    // Marks in the unit's coordinates at scale 2: the ears red, the display green, the
    // first knob circle yellow; the second knob row only on the 3U template.
    const juce::Colour background (0xff3c3a38);
    // Pixel x = 3 is 1.5 units from the edge at scale 2, well inside the 22 unit ear. Red must
    // lead green by more than 30, which a nearly grey background such as 3c3a38 cannot do.
    EXPECT_GT (two.getPixelAt (3, 200).getRed(), two.getPixelAt (3, 200).getGreen() + 30); // left ear
    EXPECT_GT (two.getPixelAt (200, 100).getGreen(), 90);      // display
    // Unit position (46, 100) becomes pixel (92, 200). The next checks ask for some red and for a
    // clear distance from the background, so a template that left out the circles would fail.
    const auto knob = two.getPixelAt (2 * 46, 2 * 100);        // inside the first circle
    EXPECT_GT (knob.getRed(), 70);
    EXPECT_FALSE (near (knob, background, 6));
    // The row lies at 2 * 162 = 324 pixels, below the bottom of the 272 pixel 2U picture but
    // inside the 368 pixel 3U one.
    EXPECT_FALSE (near (three.getPixelAt (2 * 46, 2 * (110 + 52)), background, 6));

    const auto readme = folder.getChildFile ("README.txt");
    const auto raw = bytesOf (readme);
    const auto* b = static_cast<const unsigned char*> (raw.getData());
    ASSERT_GT (raw.getSize(), 3u);
    EXPECT_FALSE (b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf); // no byte-order mark
    int loneLineFeeds = 0, crlf = 0;
    // Sorts each line feed by the byte before it: after a carriage return it counts as a CRLF,
    // otherwise as a lone one. The i > 0 test keeps a line feed in the very first byte from
    // reading before the buffer.
    for (size_t i = 0; i < raw.getSize(); ++i)
    {
        EXPECT_LT (b[i], 0x80u) << "not ASCII at " << i;
        if (b[i] == '\n')
            (i > 0 && b[i - 1] == '\r' ? crlf : loneLineFeeds)++;
    }
    EXPECT_EQ (loneLineFeeds, 0);
    // The text in memory ends its lines with a plain "\n" and the file with CRLF, so the number of
    // pairs in the file must equal the number of line feeds in the text. A dropped or doubled line
    // break shows up here.
    EXPECT_EQ (crlf, faceplateReadmeText().retainCharacters ("\n").length());
    const auto text = juce::String::fromUTF8 ((const char*) raw.getData(), (int) raw.getSize());
    EXPECT_TRUE (text.startsWith ("VARN FX FACEPLATES\r\n==================\r\n"));
    EXPECT_TRUE (text.endsWith ("Knob arcs, LEDs and lit chips always stay orange.\r\n"));

    // Exporting again replaces the three files with the same content.
    const auto first2 = bytesOf (folder.getChildFile ("TEMPLATE-2U.png"));
    // Both pictures are read into memory before the second export, because that export writes over
    // the same paths.
    const auto first3 = bytesOf (folder.getChildFile ("TEMPLATE-3U.png"));
    ASSERT_TRUE (writeFaceplateTemplates (folder));
    EXPECT_EQ (bytesOf (folder.getChildFile ("TEMPLATE-2U.png")), first2);
    EXPECT_EQ (bytesOf (folder.getChildFile ("TEMPLATE-3U.png")), first3);
    EXPECT_EQ (bytesOf (readme), raw);
}

TEST (FaceplateTemplates, ReadmeNamesEveryUnitTheFxPageOffers)
{
    // The names a user can give a faceplate: the display name of every type on the type menu.
    juce::StringArray offered;
    // Types that share a display name count once, as a faceplate is found by name and not by type
    // number.
    for (int t : fxTypeMenuOrder ({ 1, 2, 3, 4, 5, 6 }, true))
        offered.addIfNotAlreadyThere (fxTypeDisplayName (t));
    offered.sort (false);

    juce::StringArray lines, listed;
    // The unit list runs from the line starting with "  FX: " up to the SIZES heading. Both ends
    // are asserted in that order before the loop, so a reworded heading fails here and does not
    // give an empty list.
    lines.addLines (faceplateReadmeText());
    const int at = lines.indexOf ("SIZES (draw at 2x for a sharp result on Retina screens)");
    int first = -1;
    for (int i = 0; i < lines.size() && first < 0; ++i)
        if (lines[i].startsWith ("  FX: "))
            first = i;
    ASSERT_GE (first, 0);
    ASSERT_GT (at, first);
    for (int i = first; i < at; ++i)
    {
        EXPECT_LE (lines[i].length(), 75) << lines[i];
        // The first line loses its label up to and including "FX:". For the other lines the search
        // text is empty, which matches at the start and keeps the whole line. Splitting at spaces
        // leaves empty tokens from the indent, removed below.
        listed.addTokens (lines[i].fromFirstOccurrenceOf (i == first ? "FX:" : "", false, false), " ", {});
    }
    listed.removeEmptyStrings();
    const int count = listed.size();
    listed.sort (false);
    // Both lists are sorted, so the README may name the units in another order than the menu. The
    // joined text alone could not tell one name "A B" from two names "A" and "B"; the count after
    // it can.
    EXPECT_EQ (listed.joinIntoString (" "), offered.joinIntoString (" "));
    EXPECT_EQ (count, offered.size()); // each once
}

TEST (FaceplateTemplates, TheFaceplateReaderNeverTakesTheExport)
{
    TempDir t;
    ASSERT_TRUE (writeFaceplateTemplates (t.dir));
    for (const char* name : { "TEMPLATE-2U.png", "TEMPLATE-3U.png", "README.txt" })
        EXPECT_FALSE (isFaceplateFileName (name)) << name;
    // A store of the test's own keeps the exported files out of the shared instance that the
    // page's strips use.
    FaceplateStore store;
    store.rescanFolder (t.dir);
    EXPECT_TRUE (store.entries().empty());
    store.rescanFolder (t.dir); // and again after a reload
    EXPECT_TRUE (store.entries().empty());
}

TEST (FaceplateTemplates, FailuresReturnFalseAndStopWriting)
{
    TempDir t;
    // The folder cannot be made: a file stands in its place.
    const auto blocked = t.dir.getChildFile ("Faceplates");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    EXPECT_FALSE (writeFaceplateTemplates (blocked));
    // The parent of this path is a plain file, so no directory can be made below it either.
    EXPECT_FALSE (writeFaceplateTemplates (blocked.getChildFile ("below")));
    EXPECT_FALSE (writeFaceplateTemplates (juce::File()));

    // The 2U picture cannot be written: the 3U picture's old file is deleted and nothing more
    // (no README) is written.
    const auto folder = t.dir.getChildFile ("Plates");
    // create() also makes the parent directories, so TEMPLATE-2U.png becomes a folder with a file
    // in it. A plain delete does not remove a folder that holds something, which blocks the
    // picture's path without relying on file permissions.
    ASSERT_TRUE (folder.getChildFile ("TEMPLATE-2U.png").getChildFile ("inside").create().wasOk());
    ASSERT_TRUE (folder.getChildFile ("TEMPLATE-3U.png").replaceWithText ("old"));
    EXPECT_FALSE (writeFaceplateTemplates (folder));
    EXPECT_FALSE (folder.getChildFile ("TEMPLATE-3U.png").exists());
    EXPECT_FALSE (folder.getChildFile ("README.txt").exists());

    // A README that cannot be replaced fails the export after both pictures were written.
    const auto other = t.dir.getChildFile ("Other");
    // The same trick on the README's path. It is written last, so the pictures are already in
    // place when the export fails.
    ASSERT_TRUE (other.getChildFile ("README.txt").getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (writeFaceplateTemplates (other));
    EXPECT_TRUE (other.getChildFile ("TEMPLATE-3U.png").existsAsFile());
}

TEST_F (PageFixture, ExportTemplateRevealsTheFolderOnlyWhenItWorked)
{
    PatchesDirOverride env;
    env.remember();
    TempDir t;
    // The faceplates folder is the neighbour of the patches folder, so pointing Patches into the
    // temporary folder moves the export there too. remember() has to come before this, or
    // restore() would have no earlier setting to go back to.
    env.pointAt (t.dir.getChildFile ("Patches"));
    juce::Array<juce::File> revealed;
    // Records the folder in place of opening it on the desktop, so the test can count the calls.
    page->revealFolder = [&revealed] (const juce::File& f) { revealed.add (f); };

    auto& st = page->strip (0);
    ASSERT_TRUE (st.onFaceplateMenu != nullptr);
    // Calls the menu's callback with the export item's number, so no menu has to open.
    st.onFaceplateMenu (1002);
    const auto folder = faceplatesFolder();
    EXPECT_EQ (folder, t.dir.getChildFile ("Faceplates"));
    EXPECT_TRUE (folder.getChildFile ("TEMPLATE-2U.png").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("README.txt").existsAsFile());
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], folder);

    // A file now takes the folder's place and makes the second export fail. The count must stay at
    // the one call from the first export.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    st.onFaceplateMenu (1002);
    EXPECT_EQ (revealed.size(), 1);
    env.restore();
}

TEST (FaceplateTemplates, ReadmeIsTheWholeTextWithItsBlankLines)
{
    // Everything but the unit list, to the letter and with the blank lines between the
    // sections; the unit list (the types a user can add, checked above) sits between.
    const juce::String head =
        "VARN FX FACEPLATES\n"
        "==================\n"
        "\n"
        "Give any FX rack unit its own look. Put files in this folder (Faceplates,\n"
        "next to Patches); open the FX page or pick FACEPLATE > RELOAD FACEPLATES\n"
        "(right-click an FX unit's side tab) to see them.\n"
        "\n"
        "FILE NAMES (the FX name as the FX page shows it, any case)\n"
        "  DELAY.png        one image for every height of DELAY (cover-fit: scaled\n"
        "                   to fill the unit, centred, the overflow cropped)\n"
        "  DELAY@2U.png     wins for a 2U unit (136 px tall); @3U = 184 px (only\n"
        "                   REVERB and EQ are 3U)\n"
        "  DELAY.json       colours / options (below)\n"
        "  _ALL.png, _ALL@2U.png, _ALL.json   the default for every FX; an\n"
        "                   FX's own file or key wins over _ALL\n";
    const juce::String tail =
        "\n"
        "SIZES (draw at 2x for a sharp result on Retina screens)\n"
        "  A unit is 400 px wide in the plugin's own units: 800 px at 2x (the full-\n"
        "  window FX columns are a little narrower and crop the sides).\n"
        "  2U = 800 x 272   3U = 800 x 368\n"
        "  TEMPLATE-2U/3U.png (FACEPLATE > EXPORT TEMPLATE) show where things go:\n"
        "  the two rack EARS (22 px each side, drawn over your image), the SIDE\n"
        "  TAB (the FX picker) in the left ear, the DISPLAY (opaque glass drawn\n"
        "  over your image; FREE/SYNC sits inside it), the POWER key, the METER\n"
        "  BRIDGE (right) and a circle around every standard knob place - keep\n"
        "  those calm so the controls stay readable. DISTORTION, COMPRESSION and\n"
        "  MULTIBAND narrow the display and put some knobs beside it.\n"
        "  Images: PNG only, at most 8 MB and 4096 px a side; JSON at most 64 KB;\n"
        "  anything else (or a damaged file) is ignored and the built-in look is\n"
        "  used. Files with other names (these templates) are never read.\n"
        "\n"
        "LAYERS (bottom to top)\n"
        "  the panel colour (tint) + brushed texture, your image at imageOpacity,\n"
        "  then the ears, the meter bridge, the engraved legends and the knobs.\n"
        "\n"
        "JSON KEYS (all optional; a bad value is ignored)\n"
        "  {\n"
        "    \"tint\":   \"#22303b\",   the panel colour under the image\n"
        "    \"legend\": \"#f1eadf\",   the engraved knob legends\n"
        "    \"plate\":  \"#101418\",   the empty side tab\n"
        "    \"imageOpacity\": 0.6,   0..1, default 1\n"
        "    \"texture\": false       the brushed hairlines (default true)\n"
        "  }\n"
        "\n"
        "Faceplates are a setting of this computer: they are never saved in presets\n"
        "or in your DAW session. Knob arcs, LEDs and lit chips always stay orange.\n";
    const auto text = faceplateReadmeText();
    ASSERT_TRUE (text.startsWith (head)) << text;
    ASSERT_TRUE (text.endsWith (tail)) << text;
    // What remains between head and tail is the unit list. The two asserts above make the
    // subtraction valid. trimEnd drops the list's last line break, which would otherwise leave an
    // empty line at the end and fail the loop below.
    const auto units = juce::StringArray::fromLines (text.substring (head.length(), text.length() - tail.length()).trimEnd());
    ASSERT_FALSE (units.isEmpty());
    EXPECT_TRUE (units[0].startsWith ("  FX: "));
    for (const auto& line : units)
    {
        // A blank line here would mean that the list had broken into two sections, and a missing
        // indent that a stray line had slipped in.
        EXPECT_TRUE (line.startsWith ("  ") && line.trim().isNotEmpty()) << line;
        EXPECT_LE (line.length(), 76) << line;
    }
}
