// The user shapes library: the file a save writes and its bytes, what a load lists and skips
// (with its reasons), names kept unique and the menus.
#include "state/ScratchPatchesFolder.h"
#include "ui/harmonics/UserShapes.h"

namespace
{
// loadUserShapes and saveUserShape take no folder argument, so these tests rely on the library
// resolving to the same folder that shapes() derives from patches. GoogleTest builds a new fixture
// object for each test, and the helpers below only plant files there, read them back, or flatten
// results for comparison.
class UserShapes : public varn::test::ScratchPatchesFolder
{
protected:
    UserShapes() : ScratchPatchesFolder ("varn-shapes-", "VARN/Patches", true) {}

    // A sibling of the patches folder: VARN/Patches gives VARN/Shapes. It only computes the path
    // and creates nothing, which the first test needs when it checks that the folder does not
    // exist yet.
    juce::File shapes() const { return patches.getParentDirectory().getChildFile ("Shapes"); }

    // Writes the text as raw UTF-8, with no line ending conversion, byte order mark or terminating
    // null, so for ASCII text the file size equals the text length. The listing budget test counts
    // on that.
    juce::File put (const juce::String& fileName, const juce::String& text) const
    {
        shapes().createDirectory();
        auto f = shapes().getChildFile (fileName);
        f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return f;
    }

    // The name goes into the JSON unescaped, so pass one without quotes or backslashes. The six
    // numbers are two points of three values each, the smallest list that counts as a shape.
    juce::File putShape (const juce::String& fileName, const juce::String& name) const
    {
        return put (fileName, "{\"name\": \"" + name + "\", \"points\": [0, 0, 0, 1, 1, 0]}");
    }

    // Loads the bytes as data, because JUCE's text loading drops a UTF-8 byte order mark and the
    // check for one could then not fail.
    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb.toString();
    }

    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // names.
    static juce::StringArray namesOf (const std::vector<varn::UserShape>& list)
    {
        juce::StringArray names;
        for (const auto& s : list)
            names.add (s.name);
        return names;
    }

    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
    };
    // Copies the menu's own entries in display order, without going into submenus. The iterator
    // has no valid item until next() has returned true, hence the call in the loop condition.
    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled });
        return items;
    }
};
} // namespace

// Goes from no folder at all through load, free name, save and a second load. The list from the
// first load is passed on to both nextFreeShapeName and saveUserShape, which is how they learn
// what is already there.
TEST_F (UserShapes, SaveWritesOneSmallJsonFileWithCrLf)
{
    ASSERT_FALSE (shapes().exists());
    const auto none = varn::loadUserShapes();
    EXPECT_TRUE (none.empty());
    EXPECT_FALSE (shapes().exists()); // loading never makes the folder

    const auto name = varn::nextFreeShapeName (none);
    ASSERT_EQ (name, "Shape 1");
    // Points that need normalising are written normalised.
    ASSERT_TRUE (varn::saveUserShape ("  " + name + " ", { 0.00005f, 0.25f, 0.5f, 0.5f, 2.0f, -3.0f, 1.0f, 0.75f, 0.0f }, none));

    const auto file = shapes().getChildFile ("Shape 1.json");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = bytesOf (file);
    EXPECT_TRUE (text.startsWith ("{\r\n  \"name\": \"Shape 1\",\r\n  \"points\": ")) << text;
    // With each CR LF pair removed, a line feed that is left over must have stood without its
    // carriage return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf"));
    EXPECT_EQ (shapes().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file is left behind";

    const auto loaded = varn::loadUserShapes();
    ASSERT_EQ (loaded.size(), 1u);
    EXPECT_EQ (loaded[0].name, "Shape 1");
    EXPECT_EQ (loaded[0].file, file);
    // Exact comparison works here because 0.25, 0.5 and 0.75 have exact binary forms and come back
    // from the text unchanged.
    EXPECT_EQ (loaded[0].points, (varn::ShapePoints { 0, 0.25f, 0.5f, 0.5f, 1, -1, 1, 0.75f, 0 }));
    EXPECT_EQ (varn::nextFreeShapeName (loaded), "Shape 2");
}

// Plants files that mostly break one rule each next to some that must load, then checks both
// outputs of one load: the shapes, and one "file name: reason" line for each file refused.
TEST_F (UserShapes, LoadSkipsWhatIsNoShapeAndSaysWhy)
{
    // Positions run i / 16 from 0 to 1 in rising order, so the list breaks no rule but the count:
    // 17 points, one over the limit.
    juce::String seventeen ("{\"points\": [");
    for (int i = 0; i < 17; ++i)
        seventeen << (i > 0 ? ", " : "") << (i / 16.0) << ", 0.5, 0";
    seventeen << "]}";

    put ("five.json", "{\"name\": \"five\", \"points\": [0, 0, 0, 1, 1]}");
    // Text that looks like a number is refused here, and so is the boolean in the next file. The
    // wave reader, by contrast, converts both.
    put ("text.json", "{\"name\": \"text\", \"points\": [0, 0, 0, \"1\", 1, 0]}");
    put ("flag.json", "{\"name\": \"flag\", \"points\": [0, 0, 0, true, 1, 0]}");
    put ("seventeen.json", seventeen);
    put ("backwards.json", "{\"points\": [0, 0, 0, 0.7, 1, 0, 0.3, 0, 0, 1, 1, 0]}");
    put ("broken.json", "{\"points\": [0, 0, 0, 1, 1, 0]");
    put ("list.json", "[0, 0, 0, 1, 1, 0]");
    // Files larger than a shape needs: other members are ignored, however large, up to the bound.
    const auto pad = juce::String::repeatedString ("x", 200000);
    // The inner "points" sits in an object inside the "pad" list and must not be taken for the
    // shape's own, which comes after it at the top level.
    put ("padded.json", "{\"pad\": [\"" + pad + "\", {\"points\": 1}], \"points\": [0, 0, 0, 1, 1, 0], \"name\": \"Padded\"}");
    // A key named twice (here once through an escape) is no JSON the gate accepts: which of
    // the two values counts would depend on the reader.
    put ("Twice.json", "{\"points\": \"none\", \"p\\u006fints\": [0, 0.5, 0, 1, 0.5, 0], \"more\": \"" + pad + "\"}");
    // The padding alone is as long as the file limit, so the text around it pushes the file over.
    put ("huge.json", "{\"points\": [0, 0, 0, 1, 1, 0], \"pad\": \""
                          + juce::String::repeatedString ("x", (int) varn::maxShapeFileBytes) + "\"}");
    // About 30 KB, far smaller than padded.json, which loads. The refusal therefore comes from the
    // length of the list and not from the size of the file.
    put ("longpoints.json", "{\"points\": [0, 0, 0, 1, 1, 0" + juce::String::repeatedString (", 0", 10000) + "]}");
    // The closing quote of the padding is missing, so the string runs to the end of the file.
    // Complete points in front of the damage are not enough to accept it.
    put ("brokenpad.json", "{\"points\": [0, 0, 0, 1, 1, 0], \"pad\": \"" + pad + "}");
    // Without a "name", or with a blank one as in the next file, the shape is called after its
    // file: "Unnamed" and "Blank".
    put ("Unnamed.json", "{\"points\": [0, 0.5, 0, 1, 0.5, 0], \"other\": 3}");
    put ("Blank.json", "{\"name\": \"   \", \"points\": [0, 0.5, 0, 1, 0.5, 0]}");
    putShape ("a.json", "Shape 10");
    putShape ("b.json", "shape 2");

    juce::StringArray skipped;
    const auto loaded = varn::loadUserShapes (&skipped);
    // Sorted by name and not by file name, ignoring case and comparing digits as numbers: "shape
    // 2" comes before "Shape 10", where a plain text sort would put the 10 first.
    EXPECT_EQ (namesOf (loaded), juce::StringArray ({ "Blank", "Padded", "shape 2", "Shape 10", "Unnamed" }));

    // The order of the reasons follows the directory, which differs between file systems, so they
    // are sorted before the comparison.
    skipped.sort (true);
    EXPECT_EQ (skipped, juce::StringArray ({
                            "backwards.json: not a shape of 2 to 16 points in order",
                            "broken.json: not JSON",
                            "brokenpad.json: not JSON",
                            "five.json: not a shape of 2 to 16 points in order",
                            "flag.json: \"points\" holds something that is not a number",
                            "huge.json: file too large",
                            "list.json: not a JSON object",
                            "longpoints.json: \"points\" too large",
                            "seventeen.json: more than 16 points",
                            "text.json: \"points\" holds something that is not a number",
                            "Twice.json: not JSON",
                        }));

    // The reader alone leaves its output as it was when it refuses.
    varn::UserShape out { "kept", { 0, 0, 0, 1, 1, 0 }, {} };
    EXPECT_FALSE (varn::readUserShape (juce::JSON::parse ("{\"points\": [0, 0, 0, 1, 1]}"), out));
    EXPECT_EQ (out.name, "kept");
    // The outer positions are pulled to the ends: 0.3 becomes 0 and 0.9 becomes 1. The name is
    // trimmed as well.
    EXPECT_TRUE (varn::readUserShape (juce::JSON::parse ("{\"points\": [0.3, 0, 0, 0.9, 1, 0], \"name\": \" x \"}"), out));
    EXPECT_EQ (out.name, "x");
    EXPECT_EQ (out.points, (varn::ShapePoints { 0, 0, 0, 1, 1, 0 }));
}

// One file more than the limit. Only the count is checked, in the list and in the menu built from
// it, not which file was left out.
TEST_F (UserShapes, AtMost500AreListed)
{
    for (int i = 1; i <= 501; ++i)
        putShape ("s" + juce::String (i) + ".json", "S" + juce::String (i));
    const auto loaded = varn::loadUserShapes();
    EXPECT_EQ (loaded.size(), 500u);
    EXPECT_EQ (varn::userShapesMenu (loaded, nullptr).getNumItems(), 500);
}

TEST_F (UserShapes, AFileBeyondTheListingBudgetIsSkippedAndTheListingGoesOn)
{
    // Eighteen large shapes of which sixteen fit the bytes one listing reads, whatever order the
    // file system gives, with room left for every small shape.
    const auto bigSize = (int) (varn::maxShapeFileBytes - 8 * 1024);
    // Together with the next check this pins the sizes: 17 large files exceed the budget, while 16
    // leave at least 64 KiB for 40 small files of well under 100 bytes each. The cast makes the
    // product 64 bits wide.
    ASSERT_GT (17 * (juce::int64) bigSize, varn::maxShapeListingBytes);
    ASSERT_LE (16 * (juce::int64) bigSize + 64 * 1024, varn::maxShapeListingBytes);
    for (int i = 0; i < 18; ++i)
    {
        const auto head = "{\"name\": \"Big " + juce::String (i) + "\", \"points\": [0, 0, 0, 1, 1, 0], \"pad\": \"";
        // Head, padding and the two closing characters add up to exactly bigSize, so "Big 10" gets
        // one x less than "Big 9". Staying 8 KiB below the file limit means the budget is what
        // stops a file.
        const auto pad = juce::String::repeatedString ("x", bigSize - head.length() - 2);
        ASSERT_EQ (put ("big" + juce::String (i) + ".json", head + pad + "\"}").getSize(), bigSize);
    }
    for (int i = 0; i < 40; ++i)
        putShape ("small" + juce::String (i) + ".json", "Small " + juce::String (i));

    juce::StringArray skipped;
    const auto loaded = varn::loadUserShapes (&skipped);
    const auto names = namesOf (loaded);
    int bigs = 0, smalls = 0;
    for (const auto& n : names)
        (n.startsWith ("Big ") ? bigs : smalls) += 1;
    EXPECT_EQ (smalls, 40);
    EXPECT_EQ (bigs, 16);
    ASSERT_EQ (skipped.size(), 2);
    // Which two of the 18 miss out depends on directory order, so only the prefix and the reason
    // are compared.
    for (const auto& line : skipped)
    {
        EXPECT_TRUE (line.startsWith ("big")) << line;
        EXPECT_TRUE (line.endsWith (".json: library read limit reached")) << line;
    }
}

TEST_F (UserShapes, SavesReplaceTheirOwnNameAndNeverAnotherShape)
{
    const auto shape1 = putShape ("Shape 1.json", "Shape 1");
    // The stem and the name inside differ on purpose: the file name Bell is taken while no shape
    // is called Bell.
    putShape ("Bell.json", "Other");
    auto loaded = varn::loadUserShapes();

    // The same name, however typed, replaces that shape's file and takes the new spelling.
    ASSERT_TRUE (varn::saveUserShape ("shape 1", varn::lfoShapePoints (3), loaded));
    loaded = varn::loadUserShapes();
    ASSERT_EQ (loaded.size(), 2u);
    EXPECT_EQ (namesOf (loaded), juce::StringArray ({ "Other", "shape 1" }));
    // Only the name inside changed its spelling; the shape stays in "Shape 1.json".
    EXPECT_EQ (loaded[1].file, shape1);
    EXPECT_EQ (loaded[1].points, varn::lfoShapePoints (3));

    // Bell.json holds "Other": a shape named Bell gets a file of its own.
    EXPECT_EQ (varn::userShapeFile ("Bell", loaded), shapes().getChildFile ("Bell 2.json"));
    ASSERT_TRUE (varn::saveUserShape ("Bell", varn::lfoShapePoints (4), loaded));
    EXPECT_EQ (varn::loadUserShapes().size(), 3u);

    // Points that are no shape are not saved.
    EXPECT_FALSE (varn::saveUserShape ("Broken", { 0, 0, 0, 1 }, loaded));
    // Four numbers are not whole points of three, so the save refuses before a file appears.
    EXPECT_FALSE (shapes().getChildFile ("Broken.json").exists());
}

TEST_F (UserShapes, ListedNamesSaveBackOverTheirOwnFiles)
{
    // A typed name that starts with "~" is a plain file of the folder; a long name is kept whole.
    ASSERT_TRUE (varn::saveUserShape ("~lofi", varn::lfoShapePoints (2), varn::loadUserShapes()));
    // The path is joined as text because on macOS and Linux juce::File treats a name starting with
    // "~" as a home path, and getChildFile would leave the folder.
    EXPECT_TRUE (juce::File (shapes().getFullPathName() + "/~lofi.json").existsAsFile());
    // 27 characters. If loading shortened the name, saving under the listed name would match no
    // shape and add a third file.
    putShape ("long.json", "ABCDEFGHIJKLMNOPQRSTUVW XYZ");

    const auto listed = varn::loadUserShapes();
    ASSERT_EQ (listed.size(), 2u);
    for (const auto& shape : listed)
    {
        EXPECT_EQ (juce::File (shape.file).getParentDirectory(), shapes());
        EXPECT_TRUE (varn::saveUserShape (shape.name, varn::lfoShapePoints (3), varn::loadUserShapes())) << shape.name;
    }

    EXPECT_EQ (shapes().getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (namesOf (varn::loadUserShapes()), namesOf (listed));
}

TEST_F (UserShapes, NamesThatGiveNoFileAndFoldersThatCannotBeWritten)
{
    for (const char* typed : { "///", ".hidden", "  .x  ", "   " })
    {
        EXPECT_EQ (varn::userShapeFile (typed, {}), juce::File()) << typed;
        EXPECT_FALSE (varn::saveUserShape (typed, varn::lfoShapePoints (3), {})) << typed;
        // The message quotes the typed text trimmed: "  .x  " is shown as ".x", and three blanks
        // as an empty pair of quotes.
        EXPECT_EQ (varn::shapeSaveErrorText (typed),
                   "\"" + juce::String (typed).trim() + "\" can't be a file name: use letters or numbers.");
    }

    // A file where the folder should be: the save fails and says where it could not write.
    shapes().replaceWithText ("not a folder");
    // The name is usable this time, so the error text speaks of the folder instead of the name.
    EXPECT_FALSE (varn::saveUserShape ("Good", varn::lfoShapePoints (3), {}));
    EXPECT_EQ (varn::shapeSaveErrorText ("Good"), "Couldn't write to " + shapes().getFullPathName() + ".");
    EXPECT_TRUE (varn::loadUserShapes().empty());
}

// A number is free only if neither a shape nor a file uses it. Shapes 1 and 3 give 2 at first;
// once "Shape 2.json" exists, the next free one is 4.
TEST_F (UserShapes, FreeNamesSkipTakenNamesAndFiles)
{
    putShape ("one.json", "Shape 1");
    putShape ("three.json", "Shape 3");
    auto loaded = varn::loadUserShapes();
    EXPECT_EQ (varn::nextFreeShapeName (loaded), "Shape 2");

    put ("Shape 2.json", "not a shape"); // not listed, but its file name is taken
    EXPECT_EQ (varn::nextFreeShapeName (varn::loadUserShapes()), "Shape 4");
}

TEST_F (UserShapes, MenusListTheLoadedShapes)
{
    const auto noneItems = itemsOf (varn::userShapesMenu ({}, nullptr));
    ASSERT_EQ (noneItems.size(), 1u);
    // The placeholder has an id of its own, outside the ranges used for shapes, and is disabled so
    // it cannot be picked.
    EXPECT_EQ (noneItems[0].id, 999);
    EXPECT_EQ (noneItems[0].text, "NONE SAVED YET");
    EXPECT_FALSE (noneItems[0].enabled);
    EXPECT_EQ (varn::userShapesDeleteMenu ({}, nullptr).getNumItems(), 0);

    putShape ("b.json", "Bend");
    putShape ("a.json", "Arc");
    const auto loaded = varn::loadUserShapes();
    const auto use = itemsOf (varn::userShapesMenu (loaded, nullptr));
    const auto del = itemsOf (varn::userShapesDeleteMenu (loaded, nullptr));
    ASSERT_EQ (use.size(), 2u);
    ASSERT_EQ (del.size(), 2u);
    EXPECT_EQ (use[0].id, 1000);
    EXPECT_EQ (use[0].text, "Arc");
    // Ids are a base plus the index in the loaded list: 1000 and up to use, 2000 and up to delete.
    // With at most 500 shapes listed, the two ranges do not meet. An id means something only
    // together with the list its menu was built from.
    EXPECT_EQ (use[1].id, 1001);
    EXPECT_EQ (del[1].id, 2001);
    EXPECT_EQ (del[1].text, "Bend");
    EXPECT_TRUE (use[1].enabled);
}
