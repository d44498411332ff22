// The library files' safety: file names from typed names, what a listing leaves out, bounded
// reading with its reasons, numbered names and writes that never replace a good file with a bad one.
#include "KeysFixture.h"

#include "ui/keys/ArpPatternLibrary.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/ScaleLibrary.h"
#include "ui/base/UserLibraryFiles.h"

#include <functional>

namespace
{
class LibraryFiles : public varn::test::KeysFixture
{
protected:
    juce::String reasonFor (const juce::File& f) const
    {
        juce::var out ("untouched");
        auto reason = varn::userlib::readJsonObject (f, out);
        EXPECT_EQ (out.toString(), reason.isEmpty() ? out.toString() : juce::String ("untouched"));
        return reason;
    }
};
} // namespace

#if JUCE_WINDOWS
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

TEST (SafeFileName, TypedNamesBecomeStemsOrNothing)
{
    struct Case { const char* typed; const char* stem; };
    const Case cases[] = {
        { "  Chord 1  ", "Chord 1" },
        { "a/b\\c:d*e?f\"g<h>i|j", "abcdefghij" },
        { " #@,; mellow ", "mellow" },
        { "x/../y", "x..y" },
        { "../up", "" },
        { ".hidden", "" },
        { "   ", "" },
        { "CON", onWindows ? "" : "CON" },   // devices on Windows alone
        { "con.txt", onWindows ? "" : "con.txt" },
        { "Nul ", onWindows ? "" : "Nul" },
        { "COM7", onWindows ? "" : "COM7" },
        { "LPT1.json", onWindows ? "" : "LPT1.json" },
        { "Console", "Console" },
        { "COM10", "COM10" },
        { "Fa\xc3\xa7" "ade", "Fa\xc3\xa7" "ade" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::safeFileName (juce::String::fromUTF8 (c.typed)), juce::String::fromUTF8 (c.stem)) << c.typed;

    EXPECT_EQ (varn::safeFileName (juce::String::repeatedString ("n", 300)).length(), 128);
}

TEST_F (LibraryFiles, ListingLeavesOutHiddenFilesFoldersLinksAndOtherExtensions)
{
    const auto dir = library ("Chords");
    put ("Chords", "real.json", "{}");
    put ("Chords", ".real_temp1234.json", "{}");   // a temporary file a write left behind
    put ("Chords", "real.json.bak", "{}");
    dir.getChildFile ("sub.json").createDirectory();
    const auto target = put ("Chords", "target.txt", "{}");
    ASSERT_TRUE (target.createSymbolicLink (dir.getChildFile ("link.json"), false));
    ASSERT_TRUE (temp.getChildFile ("nowhere").createSymbolicLink (dir.getChildFile ("dangling.json"), false));

    const auto files = varn::userlib::listJsonFiles (dir);
    ASSERT_EQ (files.size(), 1u);
    EXPECT_EQ (files[0].getFileName(), "real.json");

    // A link is not read even when named directly.
    EXPECT_EQ (reasonFor (dir.getChildFile ("link.json")), "not a regular file");

    // And a save never goes through a link: its name counts as taken.
    EXPECT_EQ (varn::userlib::freeNumberedFile (dir, "dangling"), dir.getChildFile ("dangling 2.json"));
    EXPECT_EQ (varn::userlib::freeNumberedFile (dir, "link"), dir.getChildFile ("link 2.json"));
}

TEST_F (LibraryFiles, ListingLooksAtABoundedNumberOfEntries)
{
    for (int i = 0; i < varn::userlib::maxScannedFiles + 50; ++i)
        put ("Chords", "c" + juce::String (i) + ".json", "{}");

    EXPECT_EQ ((int) varn::userlib::listJsonFiles (library ("Chords")).size(), varn::userlib::maxScannedFiles);
}

TEST_F (LibraryFiles, ReadingIsBoundedAndEveryRefusalHasItsReason)
{
    const auto nested = juce::String::repeatedString ("{\"a\":", 20) + "1" + juce::String::repeatedString ("}", 20);
    const auto big = "{\"name\":\"" + juce::String::repeatedString ("x", (int) varn::userlib::maxFileBytes) + "\"}";

    struct Case { const char* file; std::string bytes; const char* reason; };
    const Case cases[] = {
        { "ok.json", "\xef\xbb\xbf{\"intervals\": [4]}", "" },
        { "empty.json", "", "empty file" },
        { "big.json", big.toStdString(), "file too large" },
        { "deep.json", nested.toStdString(), "JSON nests too deeply" },
        { "digits.json", "{\"a\": 1234567890123456789012}", "not JSON" },
        { "latin1.json", "{\"name\": \"caf\xe9\"}", "not UTF-8 text" },
        { "zero.json", std::string ("{}\0x", 4), "not UTF-8 text" },
        // What the framework writes for characters from U+140000 up (four bytes led by F5..FF)
        // reads; an overlong form or a cut sequence does not.
        { "beyond.json", "{\"name\": \"\xf5\x80\x80\x80 \xff\xbf\xbf\xbf\", \"intervals\": [4]}", "" },
        { "overlong.json", "{\"name\": \"\xe0\x80\xbc\"}", "not UTF-8 text" },
        { "cut.json", "{\"name\": \"\xf5\x80\x80\"}", "not UTF-8 text" },
        { "text.json", "hello", "not JSON" },
        { "array.json", "[1, 2]", "not a JSON object" },
        { "number.json", "42", "not JSON" },
    };

    library ("Chords").createDirectory();

    for (const auto& c : cases)
    {
        const auto f = library ("Chords").getChildFile (c.file);
        if (c.bytes.empty())
            f.create();
        else
            f.replaceWithData (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (reasonFor (f), c.reason) << c.file;
    }

    EXPECT_EQ (reasonFor (library ("Chords").getChildFile ("missing.json")), "not a regular file");
    EXPECT_EQ (reasonFor (library ("Chords")), "not a regular file");

    // The loader reports each with its reason and keeps the two chords that read.
    juce::StringArray skipped;
    const auto chords = varn::loadUserChords (&skipped);
    ASSERT_EQ (chords.size(), 2u);
    juce::StringArray names { chords[0].name, chords[1].name };
    EXPECT_TRUE (names.contains ("ok"));
    EXPECT_TRUE (names.contains (juce::String (juce::CharPointer_UTF8 ("\xf5\x80\x80\x80 \xff\xbf\xbf\xbf"))));
    EXPECT_EQ (skipped.size(), 11);
    EXPECT_TRUE (skipped.contains ("big.json: file too large"));
}

TEST_F (LibraryFiles, OneListingReadsABoundedNumberOfBytes)
{
    // Valid chords of nearly the largest size a file may have.
    const auto name = juce::String::repeatedString ("n", (int) varn::userlib::maxFileBytes - 40);
    const auto text = "{\"name\": \"" + name + "\", \"intervals\": [7]}";
    const auto perFile = (juce::int64) text.getNumBytesAsUTF8();
    ASSERT_LE (perFile, varn::userlib::maxFileBytes);

    const int fitting = (int) (varn::userlib::maxListingBytes / perFile);
    for (int i = 0; i < fitting + 10; ++i)
        put ("Chords", "c" + juce::String (i) + ".json", text);

    juce::StringArray skipped;
    EXPECT_EQ ((int) varn::loadUserChords (&skipped).size(), fitting);
    // Each file that no longer fits is skipped with its reason; none of them is read.
    ASSERT_EQ (skipped.size(), 10);
    for (const auto& line : skipped)
        EXPECT_TRUE (line.endsWith (": library read limit reached")) << line;
}

TEST_F (LibraryFiles, NumberedNamesEndAtTheLastNumber)
{
    const auto dir = library ("Scales");
    dir.createDirectory();
    dir.getChildFile ("S.json").create();
    for (int n = 2; n <= varn::userlib::lastNumberedName; ++n)
        dir.getChildFile ("S " + juce::String (n) + ".json").create();

    EXPECT_EQ (varn::userlib::freeNumberedFile (dir, "S"), juce::File());
    EXPECT_EQ (varn::userlib::freeNumberedFile (dir, ""), juce::File());
    EXPECT_EQ (varn::userlib::freeNumberedFile (dir, "T"), dir.getChildFile ("T.json"));
}

TEST_F (LibraryFiles, AWriteThatCannotCompleteLeavesTheTargetAsItWas)
{
    const auto target = put ("Chords", "keep.json", "old");
    auto* object = new juce::DynamicObject();
    const juce::var json (object);
    object->setProperty ("name", "new");

    // A folder where the file should be: refused before anything is written.
    library ("Chords").getChildFile ("dir.json").createDirectory();
    EXPECT_FALSE (varn::userlib::writeJsonObject (library ("Chords").getChildFile ("dir.json"), json));
    EXPECT_TRUE (library ("Chords").getChildFile ("dir.json").isDirectory());

    ASSERT_TRUE (varn::userlib::writeJsonObject (target, json));
    EXPECT_EQ (bytesOf (target), "{\r\n  \"name\": \"new\"\r\n}");
    EXPECT_EQ (library ("Chords").getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (LibraryFiles, FilesHandedBackMustLieDirectlyInTheFolder)
{
    const auto dir = library ("Chords");
    const auto inside = put ("Chords", "in.json", "{}");
    dir.getChildFile ("sub").createDirectory();

    EXPECT_TRUE (varn::userlib::isDirectlyIn (inside, dir));
    EXPECT_TRUE (varn::userlib::isDirectlyIn (dir.getChildFile ("not yet.json"), dir));
    EXPECT_FALSE (varn::userlib::isDirectlyIn (dir.getChildFile ("sub").getChildFile ("x.json"), dir));
    EXPECT_FALSE (varn::userlib::isDirectlyIn (dir.getChildFile ("sub"), dir));
    EXPECT_FALSE (varn::userlib::isDirectlyIn (dir.getChildFile (".hidden.json"), dir));
    EXPECT_FALSE (varn::userlib::isDirectlyIn (temp.getChildFile ("in.json"), dir));
    EXPECT_FALSE (varn::userlib::isDirectlyIn ({}, dir));
}

namespace
{
// One of the keyboard bar's USER libraries seen through the same four doors: its folder, a
// valid file's text for a stored name, a save under a typed name, and the listed names with
// their files.
struct Library
{
    const char* folder;
    std::function<juce::String (const juce::String& storedName)> fileText;
    std::function<bool (const juce::String& typed)> save;
    std::function<std::vector<std::pair<juce::String, juce::File>>()> list;
};

template <typename Entry>
std::vector<std::pair<juce::String, juce::File>> namesAndFiles (const std::vector<Entry>& entries)
{
    std::vector<std::pair<juce::String, juce::File>> out;
    for (const auto& e : entries)
        out.emplace_back (e.name, e.file);
    return out;
}

std::vector<Library> keyLibraries()
{
    return {
        { "Chords", [] (const juce::String& n) { return "{\"name\": \"" + n + "\", \"intervals\": [4, 7]}"; },
          [] (const juce::String& typed) { return varn::saveUserChord (typed, { 3, 7, 0, 0, 0, 0 }, varn::loadUserChords()); },
          [] { return namesAndFiles (varn::loadUserChords()); } },
        { "Scales", [] (const juce::String& n) { return "{\"name\": \"" + n + "\", \"degrees\": [0, 4, 7]}"; },
          [] (const juce::String& typed) { return varn::saveUserScale (typed, 0x091, varn::loadUserScales()); },
          [] { return namesAndFiles (varn::loadUserScales()); } },
        { "ArpPatterns", [] (const juce::String& n) { return "{\"name\": \"" + n + "\", \"steps\": \"0 1 2\"}"; },
          [] (const juce::String& typed)
          {
              return varn::saveArpPattern (typed, palix::arp::Pattern::fromText ("2 . 1"), varn::loadArpPatterns()) == varn::arpPatternSaved;
          },
          [] { return namesAndFiles (varn::loadArpPatterns()); } },
    };
}
} // namespace

TEST_F (LibraryFiles, ListedNamesSaveBackOverTheirOwnFiles)
{
    // 23 letters, a blank at place 24, more after it: a pattern's name is cut there.
    const juce::String longName ("ABCDEFGHIJKLMNOPQRSTUVW XYZ");

    for (const auto& lib : keyLibraries())
    {
        SCOPED_TRACE (lib.folder);
        const auto dir = library (lib.folder);

        // A typed name that starts with "~" is a plain file of the folder.
        ASSERT_TRUE (lib.save ("~lofi"));
        EXPECT_TRUE (juce::File (dir.getFullPathName() + "/~lofi.json").existsAsFile());

        // A file written elsewhere with a long name, as it lists.
        const auto handWritten = put (lib.folder, "long.json", lib.fileText (longName));

        const auto listed = lib.list();
        ASSERT_EQ (listed.size(), 2u);
        for (const auto& [name, file] : listed)
        {
            EXPECT_EQ (name, name.trim());
            EXPECT_EQ (file.getParentDirectory(), dir);
            // Saved again under the name as listed: the same file is replaced.
            EXPECT_TRUE (lib.save (name)) << name;
        }

        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 2) << "a save under a listed name made a new file";
        EXPECT_TRUE (handWritten.existsAsFile());
        EXPECT_EQ (lib.list(), listed);
    }
}

TEST_F (LibraryFiles, TheExtensionMatchesWhateverItsLetterCase)
{
    for (const auto& lib : keyLibraries())
    {
        SCOPED_TRACE (lib.folder);
        const auto dir = library (lib.folder);
        put (lib.folder, "X.JSON", lib.fileText ("X"));
        put (lib.folder, "y.Json", lib.fileText ({}));
        put (lib.folder, "z.jsonx", lib.fileText ("z"));

        const std::vector<std::pair<juce::String, juce::File>> expected {
            { "X", dir.getChildFile ("X.JSON") }, { "y", dir.getChildFile ("y.Json") } };
        EXPECT_EQ (lib.list(), expected);

        // A save under a listed name replaces that entry's file.
        EXPECT_TRUE (lib.save ("x"));
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 3);
        EXPECT_EQ (lib.list()[0].second, dir.getChildFile ("X.JSON"));
    }

    // What the files hold is read, not only their names.
    const auto chords = varn::loadUserChords();
    ASSERT_EQ (chords.size(), 2u);
    EXPECT_EQ (chords[1].intervals, (varn::ChordIntervals { 4, 7, 0, 0, 0, 0 }));
    const auto scales = varn::loadUserScales();
    ASSERT_EQ (scales.size(), 2u);
    EXPECT_EQ (scales[1].mask, 0x091);
    const auto patterns = varn::loadArpPatterns();
    ASSERT_EQ (patterns.size(), 2u);
    EXPECT_EQ (patterns[1].pattern.toText(), palix::arp::Pattern::fromText ("0 1 2").toText());
}

TEST_F (LibraryFiles, OnlyFilesTheLibraryReadsCountAgainstItsLimits)
{
    // A full list of valid files among more hidden files than the listing takes in all.
    for (const auto& lib : keyLibraries())
    {
        if (juce::String (lib.folder) == "ArpPatterns")
            continue;
        SCOPED_TRACE (lib.folder);
        for (int i = 0; i < varn::userlib::maxListedEntries; ++i)
            put (lib.folder, "v" + juce::String (i) + ".json", lib.fileText ("v" + juce::String (i)));
        for (int i = 0; i < varn::userlib::maxScannedFiles - varn::userlib::maxListedEntries + 100; ++i)
            put (lib.folder, ".noise " + juce::String (i) + ".json", "{}");

        EXPECT_EQ ((int) lib.list().size(), varn::userlib::maxListedEntries);
    }
}

TEST (LibraryChildFile, AnyNameIsAPlainChildOfTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lib");
    for (const auto* name : { "~lofi.json", "~", "~/x", "a~b.json", " ~spaced.json" })
    {
        const auto f = varn::userlib::childFile (folder, name);
        if (juce::String (name).containsChar ('/'))
            EXPECT_EQ (f, juce::File()) << name;
        else
            EXPECT_EQ (f.getParentDirectory(), folder) << name;
    }
    EXPECT_EQ (varn::userlib::childFile (folder, ".."), juce::File());
    EXPECT_EQ (varn::userlib::childFile ({}, "x.json"), juce::File());
}
