#include "state/PatchFile.h"
#include "state/PatchLibrary.h"
#include "state/PatchMetadata.h"

#include "PatchTestFolder.h"

using namespace palix;
using varn::test::PatchTestFolder;

namespace
{
class PatchLibraryTest : public PatchTestFolder
{
protected:
    // A patch file written as the save writes it.
    juce::File save (const juce::String& rel, const juce::String& name, const juce::String& category = "Pads")
    {
        auto file = patches.getChildFile (rel);
        auto written = writePatchFile (file, name, category, { "warm" }, "User", stateChunk());
        EXPECT_TRUE (written.ok()) << written.error;
        return file;
    }

    // Replaces the file's content by text of the same length and gives it back its modification
    // time, as an outside edit that neither the size nor the time reveals.
    static void rewriteUnnoticed (const juce::File& file, const juce::String& from, const juce::String& to)
    {
        ASSERT_EQ (from.length(), to.length());
        const auto time = file.getLastModificationTime();
        auto text = file.loadFileAsString();
        ASSERT_TRUE (text.contains (from));
        writeBytes (file, text.replace (from, to).toStdString());
        file.setLastModificationTime (time);
        ASSERT_EQ (file.getLastModificationTime(), time);
    }

    static juce::StringArray namesOf (const juce::var& list)
    {
        juce::StringArray out;
        if (auto* a = list.getArray())
            for (auto& record : *a)
                out.add (record["name"].toString());
        return out;
    }

    PatchInfoCache cache;
};

juce::StringArray propertyNames (const juce::var& record)
{
    juce::StringArray out;
    if (auto* o = record.getDynamicObject())
        for (auto& p : o->getProperties())
            out.add (p.name.toString());
    return out;
}

TEST_F (PatchLibraryTest, RecordOfAFile)
{
    auto file = writeBytes (patches.getChildFile ("Pads/Soft/Glass.varn"),
                            "{\"name\": \"Glass Pad\", \"category\": \"Pads\", \"tags\": [\"a\", \"b\"], \"author\": \"Factory\","
                            " \"version\": 2, \"state\": \"0.\", \"file\": \"/etc/passwd\", \"rel\": \"../../x\", \"extra\": 1}");

    auto info = cache.readPatchInfo (file);
    EXPECT_EQ (propertyNames (info), juce::StringArray ({ "name", "category", "tags", "author", "file", "rel" }));
    EXPECT_EQ (info["name"].toString(), "Glass Pad");
    EXPECT_EQ (info["category"].toString(), "Pads");
    ASSERT_TRUE (info["tags"].isArray());
    EXPECT_EQ (info["tags"][1].toString(), "b");
    EXPECT_EQ (info["author"].toString(), "Factory");
    // "file" and "rel" come from where the file is, never from what it says.
    EXPECT_EQ (info["file"].toString(), file.getFullPathName());
    EXPECT_EQ (info["rel"].toString(), "Pads/Soft/Glass.varn");

    // Absent values stay void; the name falls back to the file name. The record needs no state.
    auto bare = cache.readPatchInfo (writeBytes (patches.getChildFile ("Bare One.varn"), "{}"));
    EXPECT_EQ (propertyNames (bare), juce::StringArray ({ "name", "category", "tags", "author", "file", "rel" }));
    EXPECT_EQ (bare["name"].toString(), "Bare One");
    EXPECT_TRUE (bare["category"].isVoid());
    EXPECT_TRUE (bare["tags"].isVoid());
    EXPECT_TRUE (bare["author"].isVoid());

    // No record for what is not a patch object.
    EXPECT_TRUE (cache.readPatchInfo ({}).isVoid());
    EXPECT_TRUE (cache.readPatchInfo (patches.getChildFile ("absent.varn")).isVoid());
    EXPECT_TRUE (cache.readPatchInfo (patches.getChildFile ("Pads")).isVoid());
    EXPECT_TRUE (cache.readPatchInfo (writeBytes (patches.getChildFile ("list.varn"), "[{}]")).isVoid());
    EXPECT_TRUE (cache.readPatchInfo (writeBytes (patches.getChildFile ("deep.varn"), std::string (5000, '{'))).isVoid());
}

TEST_F (PatchLibraryTest, ByNameFindsTheFileInsideThePatchesFolderOnly)
{
    save ("Pads/Soft/warm pad.varn", "Warm Pad");
    EXPECT_EQ (cache.patchInfoByName ("Warm Pad")["rel"].toString(), "Pads/Soft/warm pad.varn");

    // A name never reaches a file outside the patches folder.
    writeBytes (temp.getChildFile ("evil.varn"), "{\"name\": \"evil\"}");
    EXPECT_TRUE (cache.patchInfoByName ("../evil").isVoid());
    EXPECT_TRUE (cache.patchInfoByName (temp.getChildFile ("evil").getFullPathName()).isVoid());
}

TEST_F (PatchLibraryTest, EntriesAreReadAgainOnlyWhenTimeOrSizeChange)
{
    auto file = save ("Lead.varn", "Lead A");
    const auto time = patchFileTime (file);
    const auto size = file.getSize();

    const juce::ScopedLock sl (cache.getLock());
    auto& first = cache.cachedPatchInfo (file, time, size);
    EXPECT_TRUE (first.valid);
    EXPECT_EQ (first.info["name"].toString(), "Lead A");
    EXPECT_EQ (first.modificationTime, time);
    EXPECT_EQ (first.size, size);

    rewriteUnnoticed (file, "Lead A", "Lead B");
    EXPECT_EQ (cache.cachedPatchInfo (file, time, size).info["name"].toString(), "Lead A");
    EXPECT_EQ (cache.cachedPatchInfo (file, time + 1000, size).info["name"].toString(), "Lead B");
    rewriteUnnoticed (file, "Lead B", "Lead C");
    EXPECT_EQ (cache.cachedPatchInfo (file, time + 1000, size + 1).info["name"].toString(), "Lead C");

    // A file that stops being an object becomes an invalid entry with no record.
    writeBytes (file, "[]");
    auto& broken = cache.cachedPatchInfo (file, patchFileTime (file), file.getSize());
    EXPECT_FALSE (broken.valid);
    EXPECT_TRUE (broken.info.isVoid());

    // A new entry starts with time 0 and size -1, so its first use reads the file.
    PatchInfoEntry fresh;
    EXPECT_EQ (fresh.modificationTime, 0);
    EXPECT_EQ (fresh.size, -1);
    EXPECT_FALSE (fresh.valid);
}

TEST_F (PatchLibraryTest, SaveStoresTheRecordWithoutRereading)
{
    auto file = save ("Keys/Rhodes.varn", "Rhodes", "Keys");
    cache.storeSavedPatch (file, "Rhodes", "Keys", { "warm" }, "User");

    rewriteUnnoticed (file, "Rhodes", "Wurlie");
    auto info = cache.readPatchInfo (file);
    EXPECT_EQ (propertyNames (info), juce::StringArray ({ "name", "category", "tags", "author", "file", "rel" }));
    EXPECT_EQ (info["name"].toString(), "Rhodes");
    EXPECT_EQ (info["category"].toString(), "Keys");
    EXPECT_EQ (info["tags"][0].toString(), "warm");
    EXPECT_EQ (info["author"].toString(), "User");
    EXPECT_EQ (info["rel"].toString(), "Keys/Rhodes.varn");

    // The listing takes size and date from its own walk of the folder; they agree with the
    // saved entry's, so the listing does not read the file either, until its date moves.
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), juce::StringArray ({ "Rhodes" }));
    file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (5));
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), juce::StringArray ({ "Wurlie" }));

    // An edit that changes the size is noticed.
    writePatchFile (file, "Rhodes Mk2", "Keys", {}, "User", stateChunk());
    EXPECT_EQ (cache.readPatchInfo (file)["name"].toString(), "Rhodes Mk2");
}

TEST_F (PatchLibraryTest, ListingOrderAndCache)
{
    save ("Lead 10.varn", "Lead 10");
    save ("lead 2.varn", "lead 2");
    save ("Leads/Deep/Saw.varn", "Saw");
    save ("Leads/Square.varn", "Square");
    save ("Bass/Sub.varn", "Sub");
    auto broken = writeBytes (patches.getChildFile ("Broken.varn"), "[1]");
    writeBytes (patches.getChildFile (".Hidden.varn"), "{\"name\": \"Hidden\"}");
    writeBytes (patches.getChildFile ("Notes.txt"), "{\"name\": \"Notes\"}");
    writeBytes (patches.getChildFile (".cache/Inner.varn"), "{\"name\": \"Inner\"}");
    writeBytes (temp.getChildFile ("Outside.varn"), "{\"name\": \"Outside\"}");

    // Sub-folders before the folder's own files, natural order without regard to case.
    const juce::StringArray expected { "Sub", "Saw", "Square", "lead 2", "Lead 10" };
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), expected);

    // Files that are not objects stay cached as invalid, unlisted.
    EXPECT_TRUE (cache.hasEntry (broken));
    EXPECT_FALSE (cache.hasEntry (patches.getChildFile (".Hidden.varn")));

    // An unchanged library is not read again; a change of size is.
    auto lead = patches.getChildFile ("Lead 10.varn");
    rewriteUnnoticed (lead, "Lead 10", "Lead 99");
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), expected);
    writeBytes (lead, "{\"name\": \"Lead 100\"}");
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), juce::StringArray ({ "Sub", "Saw", "Square", "lead 2", "Lead 100" }));

    // Deleting drops the entry; a file removed outside the program is dropped by the next listing.
    auto square = patches.getChildFile ("Leads/Square.varn");
    EXPECT_TRUE (cache.deletePatchFile (square));
    EXPECT_FALSE (square.exists());
    EXPECT_FALSE (cache.hasEntry (square));
    EXPECT_FALSE (cache.deletePatchFile (square));
    EXPECT_FALSE (cache.deletePatchFile (patches.getChildFile ("Bass")));   // never a folder
    EXPECT_TRUE (patches.getChildFile ("Bass").isDirectory());

    auto sub = patches.getChildFile ("Bass/Sub.varn");
    EXPECT_TRUE (cache.hasEntry (sub));
    sub.deleteFile();
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), juce::StringArray ({ "Saw", "lead 2", "Lead 100" }));
    EXPECT_FALSE (cache.hasEntry (sub));
}

TEST_F (PatchLibraryTest, EmptyOrMissingLibrary)
{
    EXPECT_EQ (namesOf (cache.listPatchLibrary()), juce::StringArray());
    ASSERT_TRUE (cache.listPatchLibrary().isArray());
}
} // namespace

namespace
{
// A stream over bytes in memory that counts what was read from it.
class CountingStream : public juce::MemoryInputStream
{
public:
    explicit CountingStream (const std::string& bytes) : juce::MemoryInputStream (bytes.data(), bytes.size(), true) {}

    int read (void* dest, int n) override
    {
        const int got = juce::MemoryInputStream::read (dest, n);
        taken += (size_t) juce::jmax (0, got);
        return got;
    }

    size_t taken = 0;
};
} // namespace

TEST_F (PatchLibraryTest, AListedPatchIsReadOnlyAsFarAsItsMetadata)
{
    // A patch as the save writes it, its state holding 4 MB of embedded data.
    juce::MemoryBlock big (4 << 20);
    big.fillWith (0x5a);
    const auto text = patchFileText ("Big Keys", "Keys", { "warm", " soft " }, "User", big).replace ("\n", "\r\n");

    CountingStream stream (text.toStdString());
    const auto read = readPatchMetadata (stream);
    ASSERT_TRUE (read.error.isEmpty()) << read.error;
    EXPECT_LE (stream.taken, (size_t) 16384);
    EXPECT_EQ (juce::JSON::toString (read.object, true),
               R"({"name": "Big Keys", "category": "Keys", "tags": ["warm", " soft "], "author": "User"})");

    // Through the cache the record is the one a whole parse gives.
    const auto file = writeBytes (patches.getChildFile ("Big Keys.varn"), text.toStdString());
    EXPECT_EQ (juce::JSON::toString (cache.readPatchInfo (file), true),
               juce::JSON::toString (patchInfoFromJson (readPatchJson (file).object, file), true));
}

TEST_F (PatchLibraryTest, MetadataReadsWhateverTheMembersOrderAndRefusesWhatIsNoObject)
{
    const std::string deep = std::string (40, '[') + std::string (40, ']');
    struct Case { const char* what; std::string text; const char* record; const char* error; };
    const Case cases[] = {
        { "state first, author last", R"({"state": "0.", "version": 2, "tags": ["x"], "name": "N", "category": "C", "author": "A"})",
          R"({"tags": ["x"], "name": "N", "category": "C", "author": "A"})", "" },
        { "members missing", "\xef\xbb\xbf { \"x\" : {\"name\": \"inner\"}, \"category\" : \"Pads\" }",
          R"({"category": "Pads"})", "" },
        { "an escaped key", R"({"n\u0061me": "Esc", "nam": "no"})", R"({"name": "Esc"})", "" },
        { "a key twice", R"({"name": "one", "name": "two"})", nullptr, patchLoadReason::notJsonObject },
        { "damage after the four", R"({"name": "N", "category": "", "tags": [], "author": "", "state": "unterminated)",
          R"({"name": "N", "category": "", "tags": [], "author": ""})", "" },
        { "empty object", "{}", "{}", "" },
        { "an array", "[{}]", nullptr, patchLoadReason::notJsonObject },
        { "unterminated", R"({"name": "N", "state": "0.)", nullptr, patchLoadReason::notJsonObject },
        { "no comma", R"({"name": "N" "category": "C"})", nullptr, patchLoadReason::notJsonObject },
        { "a raw control character", "{\"name\": \"a\tb\"}", nullptr, patchLoadReason::notJsonObject },
        { "a bad kept value", R"({"tags": [1,], "name": "N"})", nullptr, patchLoadReason::notJsonObject },
        { "a skipped value too deep", "{\"x\": " + deep + "}", nullptr, patchLoadReason::nestsTooDeeply },
        { "kept values too large", "{\"tags\": [\"" + std::string (70000, 't') + "\"]}", nullptr, patchLoadReason::metadataTooLarge },
        { "keys too large", "{\"" + std::string (70000, 'k') + "\": 1, \"name\": \"N\"}", nullptr, patchLoadReason::metadataTooLarge },
        { "text cut by a zero byte", std::string ("{\"name\": \"N\"\0}", 14), nullptr, patchLoadReason::notJsonObject },
    };

    for (const auto& c : cases)
    {
        juce::MemoryInputStream in (c.text.data(), c.text.size(), false);
        const auto read = readPatchMetadata (in);
        EXPECT_EQ (read.error, c.error) << c.what;
        if (c.record != nullptr)
            EXPECT_EQ (juce::JSON::toString (read.object, true), c.record) << c.what;
        else
            EXPECT_TRUE (read.object.isVoid()) << c.what;
    }
}

namespace
{
// A stream over memory that hands over at most `step` bytes a read, as a pipe or a share may.
class TrickleStream : public juce::MemoryInputStream
{
public:
    TrickleStream (const std::string& bytes, int s) : juce::MemoryInputStream (bytes.data(), bytes.size(), true), step (s) {}

    int read (void* dest, int n) override { return juce::MemoryInputStream::read (dest, juce::jmin (n, step)); }

private:
    int step;
};
} // namespace

// However the stream hands the bytes over, the listing reads what the load reads: a byte order
// mark that comes a byte at a time is still a mark, a part of one is still no JSON.
TEST_F (PatchLibraryTest, MetadataIsTheSameHoweverTheStreamHandsOverTheBytes)
{
    const std::string bom = "\xef\xbb\xbf";
    struct Case { const char* what; std::string text; const char* record; const char* error; };
    const Case cases[] = {
        { "a mark, an object, a zero byte and more", std::string ("\xef\xbb\xbf{}\0}\"\"}", 10), "{}", "" },
        { "a mark before a whole patch", bom + R"({"name": "N", "tags": ["t"], "author": "A", "category": "C", "state": "0."})",
          R"({"name": "N", "tags": ["t"], "author": "A", "category": "C"})", "" },
        { "a mark and blanks before the object", bom + "\r\n {\"name\": \"N\"}", R"({"name": "N"})", "" },
        { "only a mark", bom, nullptr, patchLoadReason::notJsonObject },
        { "two marks", bom + bom + "{}", nullptr, patchLoadReason::notJsonObject },
        { "a part of a mark", "\xef\xbb{}", nullptr, patchLoadReason::notJsonObject },
        { "a mark cut by a zero byte", std::string ("\xef\xbb\0{}", 5), nullptr, patchLoadReason::notJsonObject },
        { "a mark after a blank", " " + bom + "{}", nullptr, patchLoadReason::notJsonObject },
    };

    for (const auto& c : cases)
    {
        const auto whole = parsePatchJson (c.text.data(), c.text.size());
        EXPECT_EQ (whole.error, c.error) << c.what;
        for (const int step : { 1, 2, 3, 4, 1 << 20 })
        {
            TrickleStream in (c.text, step);
            const auto read = readPatchMetadata (in);
            EXPECT_EQ (read.error, c.error) << c.what << ", " << step << " bytes a read";
            if (c.record != nullptr)
                EXPECT_EQ (juce::JSON::toString (read.object, true), c.record) << c.what << ", " << step << " bytes a read";
            else
                EXPECT_TRUE (read.object.isVoid()) << c.what << ", " << step << " bytes a read";
        }
    }
}

namespace
{
// The text of a patch file whose top-level members are these, as JSON member texts.
std::string patchText (std::initializer_list<std::string> members)
{
    std::string s = "{";
    for (const auto& m : members)
        s += (s.size() > 1 ? ", " : "") + m;
    return s + "}";
}
} // namespace

// A key or a kept value the guard refuses makes the file no JSON to the preset list's reader, with
// the reason the whole reader gives; nothing of it is read as a key or listed.
TEST_F (PatchLibraryTest, AKeyOrKeptValueTheGuardRefusesRefusesTheFile)
{
    const std::string rest = R"("version": 2, "state": "3.ABC")";
    const std::string longKey (100, 'k');
    const std::vector<std::string> badStrings {
        R"("na\me")", R"("\ud800")", R"("\udc00x")", R"("\ud800\u0041")", R"("\u0000")", R"("\u")", R"("\u12")",
        R"("\uzzzz")", "\"\\", "\"\xff\"", "\"\xc0\xae\"", "\"\xe2\x82\"", "\"\x80\"", "\"a\x01\"", "\"" + longKey + "\\q\"",
        "\"" + longKey + "\xf0\x80\x80\x80\"",
    };

    std::vector<std::pair<std::string, std::string>> cases;   // what, text
    for (const auto& bad : badStrings)
    {
        cases.push_back ({ "key " + bad, patchText ({ bad + ": \"x\"", rest }) });
        cases.push_back ({ "key after the name " + bad, patchText ({ R"("name": "N")", bad + ": 1", rest }) });
        cases.push_back ({ "name " + bad, patchText ({ "\"name\": " + bad, rest }) });
        cases.push_back ({ "tag " + bad, patchText ({ "\"tags\": [\"a\", " + bad + "]", rest }) });
    }
    for (const std::string& value : std::vector<std::string> { "1.", ".5", "-", "+1", "1e", "tru", "nul", "[1,]", "[1 2]", "{\"a\":1,}", "{\"a\" 1}",
                                     "{\"k\": 1, \"k\": 2}", "{1: 2}", "'x'", "1e99999", std::string (19, '9'), "[", "]", "}",
                                     std::string (40, '[') + std::string (40, ']') })
        cases.push_back ({ "author " + value, patchText ({ R"("name": "N")", "\"author\": " + value, rest }) });
    for (const auto& twice : { R"("version": 1, "version": 2)", R"("name": "a", "n\u0061me": "b")", R"("x": 1, "y": 2, "x": 3)" })
        cases.push_back ({ std::string ("twice ") + twice, patchText ({ twice, R"("state": "3.ABC")" }) });
    cases.push_back ({ "empty key", patchText ({ R"("": 1)", rest }) });

    for (const auto& [what, text] : cases)
    {
        juce::MemoryInputStream in (text.data(), text.size(), false);
        const auto read = readPatchMetadata (in);
        const auto whole = parsePatchJson (text.data(), text.size());
        EXPECT_NE (whole.error, "") << what;
        EXPECT_EQ (read.error, whole.error) << what;
        EXPECT_TRUE (read.object.isVoid()) << what;
    }
}

// The file that took the host down: the editor's listing takes every other patch and keeps the
// refused one's reason in its cache entry.
TEST_F (PatchLibraryTest, TheListingSkipsAFileWhoseKeyIsNoJson)
{
    save ("Pads/Glass.varn", "Glass");
    save ("Pads/Soft.varn", "Soft");
    const juce::StringArray badKeys { R"(na\me)", R"(\ud800)", R"(\u0000)", R"(\u)" };
    juce::Array<juce::File> bad;
    for (int i = 0; i < badKeys.size(); ++i)
        bad.add (writeBytes (patches.getChildFile ("Pads/Bad " + juce::String (i) + ".varn"),
                             "{\"" + badKeys[i].toStdString() + R"(": "x", "version": 2, "state": "3.ABC"})"));

    EXPECT_EQ (namesOf (cache.listPatchLibrary()), juce::StringArray ({ "Glass", "Soft" }));

    const juce::ScopedLock sl (cache.getLock());
    for (const auto& file : bad)
    {
        const auto& entry = cache.cachedPatchInfo (file, patchFileTime (file), file.getSize());
        EXPECT_FALSE (entry.valid) << file.getFileName();
        EXPECT_EQ (entry.error, patchLoadReason::notJsonObject) << file.getFileName();
        EXPECT_EQ (entry.error, readPatchJson (file).error) << file.getFileName();
    }
}
