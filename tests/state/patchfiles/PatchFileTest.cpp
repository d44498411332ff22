#include "state/PatchFile.h"
#include "state/PatchMetadata.h"
#include "state/StateChunk.h"

#include "PatchTestFolder.h"

#include <filesystem>
#include <vector>

#if JUCE_LINUX || JUCE_MAC
 #include <csignal>
 #include <sys/resource.h>
#endif

using namespace palix;
using varn::test::PatchTestFolder;

namespace
{
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock mb;
    for (auto v : values)
        mb.append (&v, 1);   // little-endian: the low byte first
    return mb;
}

std::string json (const std::string& name, const std::string& version, const std::string& state)
{
    std::string s = "{";
    if (! name.empty())
        s += "\"name\": " + name + ", ";
    if (! version.empty())
        s += "\"version\": " + version + ", ";
    return s + "\"state\": " + state + "}";
}

std::string quoted (const juce::String& s) { return "\"" + s.toStdString() + "\""; }

//==============================================================================
// Each character carries the next six bits of the data, lowest bit first, as an index into
// ".ABC...xyz0123456789+"; the text starts with the byte count and a ".".
TEST (PatchBase64, EncodesTheBitStreamLowestBitFirst)
{
    struct Case { juce::MemoryBlock data; const char* text; };
    const Case cases[] = {
        { {}, "0." },
        { bytesOf ({ 0x00 }), "1..." },            // 2 characters for 8 bits, all zero
        { bytesOf ({ 0xff }), "1.+C" },            // bits 0-5 = 63 '+', bits 6-7 = 3 'C'
        { bytesOf ({ 0x01, 0x02 }), "2.AH." },     // 1 'A'; bit 9 set -> 8 'H'; missing bits -> '.'
        { bytesOf ({ 0x3f, 0x00, 0x00 }), "3.+..." },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (encodeStateBase64 (c.data), juce::String (c.text));
        EXPECT_EQ (encodeStateBase64 (c.data), c.data.toBase64Encoding());   // the framework's form

        juce::MemoryBlock back;
        ASSERT_TRUE (decodeStateBase64 (c.text, back)) << c.text;
        // compared byte by byte: the framework's block comparison hands an empty block's null
        // data to memcmp
        const auto bytes = [] (const juce::MemoryBlock& b)
        {
            const auto* p = static_cast<const uint8_t*> (b.getData());
            return std::vector<uint8_t> (p, p + b.getSize());
        };
        EXPECT_EQ (bytes (back), bytes (c.data)) << c.text;
    }
}

TEST (PatchBase64, MatchesTheFrameworkOnLongData)
{
    juce::Random rng (7);
    for (size_t size : { 1u, 2u, 3u, 4u, 5u, 6u, 7u, 100u, 4097u })
    {
        juce::MemoryBlock data (size);
        for (size_t i = 0; i < size; ++i)
            data[i] = (char) rng.nextInt (256);

        auto text = encodeStateBase64 (data);
        EXPECT_EQ (text, data.toBase64Encoding());

        juce::MemoryBlock mine, theirs;
        ASSERT_TRUE (decodeStateBase64 (text, mine));
        ASSERT_TRUE (theirs.fromBase64Encoding (text));
        EXPECT_EQ (mine, data);
        EXPECT_EQ (theirs, data);
    }
}

TEST (PatchBase64, RefusesMalformedTextAndLeavesTheDestination)
{
    const char* refused[] = {
        "",                  // no "."
        "QUJD",              // standard base64 has no "."
        ".AH.",              // no count
        "-1.AH.",            // a sign is not a count
        " 2.AH.",
        "2x.AH.",
        "2.AH",              // 16 bits need 3 characters
        "4000000000.AB",     // the count far beyond the text: nothing is allocated for it
        "99999999999.AAAA",  // more than 10 digits
        "3.A\xc3\xa9\xc3\xa9",  // non-table characters do not count towards the length
    };

    for (auto* text : refused)
    {
        juce::MemoryBlock dest ("keep", 4);
        EXPECT_FALSE (decodeStateBase64 (juce::String (juce::CharPointer_UTF8 (text)), dest)) << text;
        EXPECT_EQ (dest, juce::MemoryBlock ("keep", 4)) << text;
    }
}

TEST (PatchBase64, SkipsCharactersOutsideTheTable)
{
    // Line breaks, blanks and other characters outside the table take no bit positions;
    // characters beyond the stated count are ignored.
    for (auto* text : { "2.A H .", "2.A\r\nH.", "2.A,H.", "2.AH.+++" })
    {
        juce::MemoryBlock dest;
        ASSERT_TRUE (decodeStateBase64 (text, dest)) << text;
        EXPECT_EQ (dest, bytesOf ({ 0x01, 0x02 })) << text;
    }
}

//==============================================================================
TEST (PatchJsonBounds, DepthAndIntegerLengthOutsideStrings)
{
    auto nested = [] (int depth) { return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']'); };

    struct Case { std::string text; const char* error; };
    const Case cases[] = {
        { nested (maxPatchJsonDepth), "" },
        { nested (maxPatchJsonDepth + 1), "JSON nests too deeply" },
        { "{\"a\": \"" + std::string (100, '[') + "\"}", "" },            // brackets in a string
        { "{\"a\": \"\\\"" + std::string (100, '{') + "\"}", "" },        // after an escaped quote
        { "[" + std::string (18, '9') + "]", "" },
        { "[" + std::string (19, '9') + "]", "not a JSON object" },       // would overflow the parser
        { "[-" + std::string (19, '9') + "]", "not a JSON object" },
        { "[0." + std::string (40, '9') + "]", "" },                      // fraction digits are read as a double
        { "[1e" + std::string (30, '0') + ", 1E-" + std::string (30, '0') + "]", "" },
        { "[\"" + std::string (40, '9') + "\"]", "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (checkJsonTextBounds (c.text.data(), c.text.size()), juce::String (c.error)) << c.text;
}

//==============================================================================
class PatchFileTest : public PatchTestFolder
{
protected:
    juce::File fixture (const char* name, const std::string& bytes) { return writeBytes (temp.getChildFile (name), bytes); }
};

TEST_F (PatchFileTest, SaveWritesTheExactFile)
{
    auto written = writePatchFile ({}, "  Pad  ", "Pads", { "warm", "soft" }, "User", stateChunk());
    ASSERT_TRUE (written.ok()) << written.error;
    EXPECT_EQ (written.file, patches.getChildFile ("Pad.varn"));

    const std::string expected =
        "{\r\n"
        "  \"name\": \"  Pad  \",\r\n"
        "  \"category\": \"Pads\",\r\n"
        "  \"tags\": [\r\n"
        "    \"warm\",\r\n"
        "    \"soft\"\r\n"
        "  ],\r\n"
        "  \"author\": \"User\",\r\n"
        "  \"version\": 2,\r\n"
        "  \"state\": \"" + encodeStateBase64 (stateChunk()).toStdString() + "\"\r\n"
        "}";
    EXPECT_EQ (readBytes (written.file), expected);

    // Only the patch file is left: the hidden temporary file was moved over the target.
    EXPECT_EQ (patches.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F (PatchFileTest, SaveTextIsUtf8WithoutMarkAndEscapesLineBreaksInValues)
{
    const juce::String name (juce::CharPointer_UTF8 ("Ch\xc3\xb6r \"1\""));
    auto written = writePatchFile ({}, name, "a\nb", {}, "Factory", stateChunk());
    ASSERT_TRUE (written.ok());
    EXPECT_EQ (written.file.getFileName(), juce::String (juce::CharPointer_UTF8 ("Ch\xc3\xb6r 1.varn")));

    auto bytes = readBytes (written.file);
    EXPECT_EQ (bytes.rfind ("{\r\n", 0), 0u);                          // no byte order mark
    EXPECT_NE (bytes.find ("\"Ch\xc3\xb6r \\\"1\\\"\""), std::string::npos);
    EXPECT_NE (bytes.find ("\"a\\nb\""), std::string::npos);
    EXPECT_NE (bytes.find ("\"tags\": [],"), std::string::npos);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
        {
            EXPECT_TRUE (i > 0 && bytes[i - 1] == '\r') << i;
        }

    auto read = readPatchFile (written.file, {});
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (read.patchName, name);
    EXPECT_EQ (read.version, 2);
    EXPECT_EQ (read.chunk, stateChunk());
    EXPECT_EQ (read.json["category"].toString(), "a\nb");
    EXPECT_EQ (read.json["author"].toString(), "Factory");
}

TEST_F (PatchFileTest, SaveTargetsAndRefusals)
{
    // An explicit target in a folder that does not exist yet creates the folder.
    auto deep = patches.getChildFile ("Bass").getChildFile ("Deep").getChildFile ("Bass.varn");
    auto written = writePatchFile (deep, "Bass", "Bass", {}, "User", stateChunk());
    ASSERT_TRUE (written.ok()) << written.error;
    EXPECT_TRUE (deep.existsAsFile());

    // Saving again replaces the file.
    ASSERT_TRUE (writePatchFile (deep, "Bass 2", "", {}, "User", stateChunk()).ok());
    EXPECT_EQ (readPatchFile (deep, {}).patchName, "Bass 2");

    // A name of blanks is refused before anything is written.
    auto blank = writePatchFile ({}, " \t ", "", {}, "User", stateChunk());
    EXPECT_FALSE (blank.ok());
    EXPECT_FALSE (blank.fromException);
    EXPECT_EQ (patches.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);

    // A parent that is a file cannot become a folder.
    auto plain = writeBytes (patches.getChildFile ("plain"), "x");
    auto blocked = writePatchFile (plain.getChildFile ("X.varn"), "X", "", {}, "User", stateChunk());
    EXPECT_FALSE (blocked.ok());
    EXPECT_FALSE (blocked.fromException);
    EXPECT_EQ (readBytes (plain), "x");
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (PatchFileTest, FailedWriteKeepsTheOldFile)
{
    auto file = patches.getChildFile ("Keep.varn");
    ASSERT_TRUE (writePatchFile (file, "Keep", "", {}, "User", stateChunk()).ok());
    const auto before = readBytes (file);

    // A disk that fills up part-way: files may not grow beyond 4 KiB while the big save runs.
    // The text is smaller than the stream buffer: only the final flush writes.
    juce::XmlElement padded ("PALIXState");
    padded.setAttribute ("pad", juce::String::repeatedString ("x", 6000));
    juce::MemoryBlock big;
    writeStateChunk (padded, big);
    auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    getrlimit (RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    setrlimit (RLIMIT_FSIZE, &small);

    auto written = writePatchFile (file, "Keep", "", {}, "User", big);

    setrlimit (RLIMIT_FSIZE, &oldLimit);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written.ok());
    EXPECT_EQ (readBytes (file), before);
    EXPECT_EQ (patches.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);   // no temporary left
}
#endif

// What the loader would refuse is not saved: the save says why and leaves the disk as it was. The
// limits are the loader's own, so a file at the limit saves and loads, one byte more does neither.
TEST_F (PatchFileTest, SaveRefusesWhatTheLoaderWouldRefuse)
{
    const auto target = writeBytes (patches.getChildFile ("Kept.varn"), "old bytes");
    const auto probe = patches.getChildFile ("Probe.varn");
    ASSERT_TRUE (writePatchFile (probe, "Pad", "Pads", { "warm" }, "User", stateChunk()).ok());
    const auto size = (juce::int64) readBytes (probe).size();
    probe.deleteFile();

    // Every entry below the patches folder, hidden temporary files included.
    const auto onDisk = [this] { return patches.findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const auto filesBefore = onDisk();

    // One byte over the limit, the save is refused with the sizes; the loader refuses the same.
    auto over = writePatchFile (target, "Pad", "Pads", { "warm" }, "User", stateChunk(), size - 1);
    EXPECT_FALSE (over.ok());
    EXPECT_FALSE (over.fromException);
    EXPECT_TRUE (over.error.contains ("a preset file may hold")) << over.error;
    EXPECT_TRUE (over.error.contains (juce::File::descriptionOfSizeInBytes (size - 1))) << over.error;
    EXPECT_EQ (readBytes (target), "old bytes");
    EXPECT_EQ (onDisk(), filesBefore);

    auto atLimit = writePatchFile (target, "Pad", "Pads", { "warm" }, "User", stateChunk(), size);
    ASSERT_TRUE (atLimit.ok()) << atLimit.error;
    const auto bytes = readBytes (target);
    EXPECT_EQ (parsePatchJson (bytes.data(), bytes.size(), size).error, "");
    EXPECT_EQ (parsePatchJson (bytes.data(), bytes.size(), size - 1).error, patchLoadReason::fileTooLarge);

    // Metadata beyond the preset list's bound, and a sound the state reader refuses.
    const juce::MemoryBlock badChunk ("VC2!\x05\0\0\0<r a=", 13);
    struct Case { const char* what; juce::StringArray tags; juce::MemoryBlock chunk; const char* error; };
    const Case cases[] = {
        { "long tags", { juce::String::repeatedString ("t", (int) maxPatchMetadataBytes) }, stateChunk(),
          "its name, category, tags and author take more than the 64.0 KB a preset file may hold" },
        { "no state chunk", {}, badChunk, "its sound would not load back (not a readable state chunk)" },
        { "empty chunk", {}, juce::MemoryBlock(), "its sound would not load back (not a readable state chunk)" },
    };
    for (const auto& c : cases)
    {
        auto refused = writePatchFile (target, "Pad", "Pads", c.tags, "User", c.chunk);
        EXPECT_EQ (refused.error, c.error) << c.what;
        EXPECT_EQ (readBytes (target), bytes) << c.what;
        EXPECT_EQ (onDisk(), filesBefore) << c.what;
    }
}

TEST_F (PatchFileTest, EveryLoadRefusalHasItsReason)
{
    const auto own = quoted (encodeStateBase64 (stateChunk()));
    const auto foreign = quoted (encodeStateBase64 (stateChunk ("OtherState")));

    struct Case { const char* file; std::string bytes; const char* reason; };
    const Case cases[] = {
        { "array.varn", "[1, 2]", "not a JSON object" },
        { "garbage.varn", "name = pad", "not a JSON object" },
        { "empty.varn", "", "not a JSON object" },
        { "cut.varn", "{\"name\": \"x\", \"state\": \"1.", "not a JSON object" },
        { "latin1.varn", "{\"name\": \"Ch\xf6r\", \"version\": 2, \"state\": " + own + "}", "not a JSON object" },
        { "bignum.varn", json ("", std::string (25, '7'), own), "not a JSON object" },
        { "deep.varn", std::string (100000, '[') + std::string (100000, ']'), "JSON nests too deeply" },
        { "deepstate.varn", "{\"state\": " + std::string (1000, '[') + std::string (1000, ']') + "}", "JSON nests too deeply" },
        { "nostate.varn", "{\"name\": \"x\", \"version\": 2}", "no state" },
        { "emptystate.varn", json ("\"x\"", "2", "\"\""), "no state" },
        { "v1bad.varn", json ("\"x\"", "", "\"<PALIXState schema=\\\"1\\\"\""), "v1 state is not XML" },
        { "v1text.varn", json ("\"x\"", "1", "\"just text\""), "v1 state is not XML" },
        { "v1doctype.varn", json ("", "1", "\"<!DOCTYPE x [<!ENTITY e \\\"y\\\">]><PALIXState a=\\\"&e;\\\"/>\""), "v1 state is not XML" },
        { "rfc.varn", json ("\"x\"", "2", "\"UEFMSVhTdGF0ZQ==\""), "state is not base64" },
        { "number.varn", json ("\"x\"", "2", "12"), "state is not base64" },
        { "short.varn", json ("\"x\"", "2", "\"4000000000.AB\""), "state is not base64" },
        { "foreign.varn", json ("\"x\"", "2", foreign), "not an VARN state" },
        { "v1foreign.varn", json ("\"x\"", "", "\"<OtherState/>\""), "not an VARN state" },
        { "zeros.varn", json ("\"x\"", "2", "\"12.................\""), "not an VARN state" },
        { "twice.varn", "{\"name\": \"a\", \"version\": 2, \"state\": " + own + ", \"name\": \"b\"}", "not a JSON object" },
        { "bigtags.varn", "{\"tags\": [\"" + std::string (maxPatchMetadataBytes, 't') + "\"], \"version\": 2, \"state\": " + own + "}",
          "metadata too large" },
    };

    for (auto& c : cases)
    {
        auto read = readPatchFile (fixture (c.file, c.bytes), "Shown");
        EXPECT_EQ (read.error, juce::String (c.reason)) << c.file;
        EXPECT_FALSE (read.fromException) << c.file;
        EXPECT_TRUE (read.json.isVoid()) << c.file;
        EXPECT_TRUE (read.patchName.isEmpty()) << c.file;
        EXPECT_EQ (read.chunk.getSize(), 0u) << c.file;
    }

    EXPECT_EQ (readPatchFile ({}, "x").error, "file missing");
    EXPECT_EQ (readPatchFile (temp.getChildFile ("absent.varn"), "x").error, "file missing");
    EXPECT_EQ (readPatchFile (patches, "x").error, "file missing");   // a folder

    EXPECT_EQ (presetLoadMessage ("no state"), "preset not loaded: no state");
}

TEST_F (PatchFileTest, OversizedFileIsRefusedUnread)
{
    auto big = temp.getChildFile ("big.varn");
    writeBytes (big, "{\"state\": \"");
    std::filesystem::resize_file (big.getFullPathName().toStdString(), (std::uintmax_t) maxPatchFileBytes + 1);

    EXPECT_EQ (readPatchFile (big, {}).error, "file too large");
}

TEST_F (PatchFileTest, VersionsNamesAndTheChunk)
{
    const auto own = quoted (encodeStateBase64 (stateChunk()));
    const std::string v1State = "\"<?xml version=\\\"1.0\\\"?>\\r\\n<PALIXState schema=\\\"1\\\"><PALIX/></PALIXState>\"";

    struct Case { const char* file; std::string bytes; const char* defaultName; const char* name; int version; };
    const Case cases[] = {
        { "Old One.varn", json ("", "", v1State), "", "Old One", 1 },   // no version: XML state
        { "v0.varn", json ("\"Zero\"", "0", v1State), "", "Zero", 0 },
        { "v3.varn", json ("\"Three\"", "3", own), "", "Three", 3 },      // read as version 2
        { "v2s.varn", json ("\"Text\"", "\"2\"", own), "", "Text", 2 },
        { "half.varn", json ("\"Half\"", "2.5", own), "", "Half", 2 },
        { "huge.varn", json ("\"Huge\"", "1e300", own), "", "Huge", std::numeric_limits<int>::max() },
        { "Stem.varn", json ("", "2", own), "", "Stem", 2 },
        { "given.varn", json ("", "2", own), "Shown", "Shown", 2 },
        { "blank.varn", json ("\"\"", "2", own), "Shown", "", 2 },
        { "num.varn", json ("7", "2", own), "Shown", "7", 2 },
        { "bom.varn", "\xef\xbb\xbf" + json ("\"Marked\"", "2", own), "", "Marked", 2 },
    };

    for (auto& c : cases)
    {
        auto read = readPatchFile (fixture (c.file, c.bytes), c.defaultName);
        ASSERT_TRUE (read.ok()) << c.file << ": " << read.error;
        EXPECT_EQ (read.patchName, juce::String (c.name)) << c.file;
        EXPECT_EQ (read.version, c.version) << c.file;
        EXPECT_TRUE (read.json.isObject()) << c.file;

        auto chunk = readStateChunk (read.chunk.getData(), read.chunk.getSize());
        ASSERT_NE (chunk.xml, nullptr) << c.file;
        EXPECT_EQ (chunk.xml->getTagName(), "PALIXState") << c.file;
        EXPECT_EQ (chunk.xml->getIntAttribute ("schema"), 1) << c.file;
    }
}
//==============================================================================
// The processor's side of a load, played by a recorder: what it was asked to do, in order.
struct LoadRecorder
{
    juce::StringArray calls;
    bool restoreAccepts = true;
    juce::MemoryBlock restored;

    PatchLoadSteps steps()
    {
        PatchLoadSteps s;
        s.begin = [this] { calls.add ("begin"); };
        s.restore = [this] (const juce::MemoryBlock& chunk) { calls.add ("restore"); restored = chunk; return restoreAccepts; };
        s.abandon = [this] { calls.add ("abandon"); };
        s.finish = [this] (const juce::String& name, const juce::File& file) { calls.add ("finish " + name + " " + file.getFileName()); };
        s.report = [this] (const juce::String& kind, const juce::String& message) { calls.add (kind + ": " + message); };
        return s;
    }
};

TEST_F (PatchFileTest, LoadRunsTheProcessorStepsOnlyForAnAcceptedState)
{
    auto good = fixture ("Good.varn", json ("\"Warm\"", "2", quoted (encodeStateBase64 (stateChunk()))));

    LoadRecorder ok;
    auto object = loadPatchFile (good, "Shown", ok.steps());
    EXPECT_EQ (object["name"].toString(), "Warm");
    EXPECT_EQ (ok.calls, juce::StringArray ({ "begin", "restore", "finish Warm Good.varn" }));
    EXPECT_EQ (ok.restored, stateChunk());

    // The checks refuse: nothing but the report.
    LoadRecorder refused;
    EXPECT_TRUE (loadPatchFile (fixture ("Bad.varn", "[]"), "Shown", refused.steps()).isVoid());
    EXPECT_EQ (refused.calls, juce::StringArray ({ "patch_load_failed: preset not loaded: not a JSON object" }));

    // The restore refuses what the checks accepted: no rename, no dirty change, no undo step.
    LoadRecorder rejected;
    rejected.restoreAccepts = false;
    EXPECT_TRUE (loadPatchFile (good, "Shown", rejected.steps()).isVoid());
    EXPECT_EQ (rejected.calls, juce::StringArray ({ "begin", "restore", "abandon",
                                                    "patch_load_failed: preset not loaded: state not restored" }));
}
} // namespace
