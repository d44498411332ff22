#include "BlockingPaths.h"
#include "platform/FileAccess.h"

#include <cstring>

using namespace palix::platform;

namespace
{
struct Folder
{
    Folder() { root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("varn-files-" + juce::Uuid().toString());
};

TEST (FileAccess, OpensOnlyRegularLocalFiles)
{
    Folder f;
    const auto regular = f.root.getChildFile ("a.txt");
    ASSERT_TRUE (regular.replaceWithText ("hello"));
    const auto link = f.root.getChildFile ("link.txt");
    ASSERT_TRUE (regular.createSymbolicLink (link, true));
    blocking::Fifo fifo;
    ASSERT_TRUE (fifo.ok);
    const auto fifoLink = f.root.getChildFile ("fifo-link.wav");
    ASSERT_TRUE (fifo.file().createSymbolicLink (fifoLink, true));
    const auto devLink = f.root.getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (devLink, true));

    struct Case { juce::String path; const char* refusal; };
    const Case cases[] = {
        { regular.getFullPathName(), "" },
        { link.getFullPathName(), "" },                         // a link to a regular file is followed
        { fifo.path(), fileRefusal::notRegular },
        { fifoLink.getFullPathName(), fileRefusal::notRegular }, // resolved, then checked
        { "/dev/zero", fileRefusal::notRegular },
        { "/dev/urandom", fileRefusal::notRegular },
        { devLink.getFullPathName(), fileRefusal::notRegular },
        { f.root.getFullPathName(), fileRefusal::notRegular },
        { f.root.getChildFile ("none").getFullPathName(), fileRefusal::missing },
        { "//?/C:/ir.wav", fileRefusal::network },
    };

    for (const auto& c : cases)
    {
        juce::String error = "untouched";
        std::unique_ptr<RegularFileStream> stream;
        EXPECT_TRUE (blocking::returnsAtOnce ([&] { stream = openRegularFile (juce::File (c.path), 1 << 20, &error); }, &fifo))
            << c.path;
        EXPECT_EQ (stream != nullptr, juce::String (c.refusal).isEmpty()) << c.path;
        EXPECT_EQ (error, juce::String (c.refusal)) << c.path;
    }
}

// What the name is is asked before anything is opened: a FIFO is never opened (a writer waiting
// on it stays waiting), whether named or reached through a link, by any of the readers.
TEST (FileAccess, FifosAreRefusedWithoutBeingOpened)
{
    Folder f;
    blocking::Fifo fifo;
    ASSERT_TRUE (fifo.ok);
    const auto link = f.root.getChildFile ("fifo-link.json");
    ASSERT_TRUE (fifo.file().createSymbolicLink (link, true));

    blocking::WaitingWriter writer (fifo.file());
    for (const auto& file : { fifo.file(), link })
    {
        juce::String error;
        EXPECT_EQ (openRegularFile (file, 1 << 20, &error), nullptr);
        EXPECT_EQ (error, fileRefusal::notRegular);
        juce::MemoryBlock data;
        EXPECT_FALSE (readRegularFile (file, 1 << 20, data, &error));
        EXPECT_EQ (error, fileRefusal::notRegular);
        EXPECT_EQ (readRegularFileText (file, 1 << 20, &error), "");
        EXPECT_EQ (error, fileRefusal::notRegular);
        EXPECT_FALSE (writer.wasReleased()) << file.getFullPathName() << " was opened";
    }
}

TEST (FileAccess, NetworkAndDevicePathsAreKnownByTheirForm)
{
    for (const char* path : { "\\\\.\\PhysicalDrive0", "\\\\?\\C:\\ir.wav", "//./x", "//?/UNC/server/x" })
        EXPECT_TRUE (isDeviceNamespacePath (path)) << path;
    for (const char* path : { "\\\\server\\share\\ir.wav", "//server/x", "/./x", "C:\\x" })
        EXPECT_FALSE (isDeviceNamespacePath (path)) << path;

    // Windows spellings (on Windows the file names them as written).
    for (const char* path : { "//server/share/ir.wav", "\\\\server\\share\\ir.wav", "\\\\?\\C:\\ir.wav",
                              "\\\\.\\PhysicalDrive0", "  \\\\server\\x", "/\\server\\x" })
        EXPECT_TRUE (isNetworkOrDevicePath (path)) << path;
    for (const char* path : { "/home/a/ir.wav", "C:\\IRs\\ir.wav", "ir.wav", "/", "" })
        EXPECT_FALSE (isNetworkOrDevicePath (path)) << path;
}

TEST (FileAccess, ReadsAtMostTheLimitAndOnlyTheSizeAtOpening)
{
    Folder f;
    const auto file = f.root.getChildFile ("data.bin");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    juce::MemoryBlock data;
    juce::String error;
    EXPECT_TRUE (readRegularFile (file, 10, data, &error)) << error;
    EXPECT_EQ (data.toString(), "0123456789");
    EXPECT_FALSE (readRegularFile (file, 9, data, &error));
    EXPECT_EQ (error, fileRefusal::tooLarge);
    EXPECT_TRUE (data.isEmpty());

    // A stream reads the file as it was when opened, and seeks within it.
    auto stream = openRegularFile (file, 100, &error);
    ASSERT_NE (stream, nullptr);
    { juce::FileOutputStream more (file); more.writeText ("abcdef", false, false, nullptr); }
    EXPECT_EQ (stream->getTotalLength(), 10);
    char buffer[32] {};
    EXPECT_TRUE (stream->setPosition (7));
    EXPECT_EQ (stream->read (buffer, 32), 3);
    EXPECT_STREQ (buffer, "789");
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_EQ (stream->read (buffer, 32), 0);

    const auto marked = f.root.getChildFile ("marked.txt");
    ASSERT_TRUE (marked.replaceWithData ("\xef\xbb\xbfon\r\n", 7));
    EXPECT_EQ (readRegularFileText (marked, 63).trim(), "on");
    EXPECT_EQ (readRegularFileText (juce::File ("/dev/zero"), 63), "");

    // Text that is not UTF-8 (a settings file saved in Latin-1, a sequence cut off at the end) is
    // refused with its reason rather than decoded past its end; text after a 0 byte is not read.
    struct TextCase { const char* bytes; size_t size; const char* text; };
    for (const auto& c : { TextCase { "caf\xe9", 4, nullptr }, TextCase { "on\xe2\x82", 4, nullptr },
                           TextCase { "\xc0\xafon", 4, nullptr }, TextCase { "on\0\xe9", 4, "on" },
                           TextCase { "caf\xc3\xa9", 5, "caf\xc3\xa9" } })
    {
        const auto raw = f.root.getChildFile ("raw.txt");
        ASSERT_TRUE (raw.replaceWithData (c.bytes, c.size));
        error.clear();
        const auto text = readRegularFileText (raw, 63, &error);
        if (c.text == nullptr)
        {
            EXPECT_EQ (text, "") << c.bytes;
            EXPECT_EQ (error, fileRefusal::notText) << c.bytes;
        }
        else
        {
            EXPECT_EQ (text, juce::String::fromUTF8 (c.text)) << c.bytes;
        }
    }

    const auto empty = f.root.getChildFile ("empty");
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_TRUE (readRegularFile (empty, 10, data));
    EXPECT_TRUE (data.isEmpty());
}
} // namespace

namespace
{
TEST (FileAccess, ChildOfJoinsNamesAsText)
{
    const juce::File base ("/base/folder");
    struct Case { const char* rel; const char* path; };
    const Case cases[] = {
        { "~old/Pad.varn", "/base/folder/~old/Pad.varn" },
        { "~", "/base/folder/~" },
        { "~/x", "/base/folder/~/x" },
        { "a//./b/", "/base/folder/a/b" },
        { "/etc/passwd", "/base/folder/etc/passwd" },   // never an absolute path
        { "a\\b", "/base/folder/a\\b" },                 // a backslash is part of a name here
        { "...", "/base/folder/..." },
        { "../x", "" },
        { "a/../../x", "" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "//", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (childOf (base, c.rel).getFullPathName(), juce::String (c.path)) << c.rel;

    EXPECT_EQ (childOf (juce::File(), "a"), juce::File());
    EXPECT_EQ (childOf (juce::File ("/"), "~x").getFullPathName(), "/~x");
}
} // namespace

namespace
{
#if JUCE_WINDOWS
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// The bytes as they are, as a listing or an archive gives them (not through the UTF-8 decoder).
juce::String rawText (const char* bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)));
}

TEST (OutsidePaths, OnlyAPlainFullPathBecomesAFile)
{
    const juce::String tilde ("~nosuchuserxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    struct Case { juce::String text; const char* refusal; };
    const Case cases[] = {
        { "/home/a/IRs/hall.wav", "" },
        { "/home/a/~old/x.wav", "" },              // a name may begin with '~' below the root
        { "/home/a/x\\y.wav", "" },                // a backslash is part of a name here
        { "/", "" },
        { tilde, pathRefusal::homeForm },
        { tilde + "/a/b/c/d/e/f/g", pathRefusal::homeForm },
        { "~/x.wav", pathRefusal::homeForm },
        { "~", pathRefusal::homeForm },
        { "IRs/hall.wav", pathRefusal::notFullPath },
        { "./x", pathRefusal::notFullPath },
        { "/home/a/../../etc/passwd", pathRefusal::notFullPath },
        { "/home/./a", pathRefusal::notFullPath },
        { "/home//a", pathRefusal::notFullPath },
        { "/home/a/", pathRefusal::notFullPath },
        { "C:\\IRs\\hall.wav", pathRefusal::notFullPath },   // a drive is a Windows path
        { "", pathRefusal::empty },
        { rawText ("/home/a/Caf\xe9/Bass.varn"), pathRefusal::notUtf8 },
        { rawText ("/home/a/x\xc3"), pathRefusal::notUtf8 },
        { "/" + juce::String::repeatedString ("a", maxPathTextBytes), pathRefusal::tooLong },
    };

    for (const auto& c : cases)
    {
        // The stored bytes, not characters: a raw text is not UTF-8, and substring would
        // read past its end.
        SCOPED_TRACE (std::string (c.text.toRawUTF8()).substr (0, 80));
        juce::String refusal = "untouched";
        const auto file = fileFromOutsidePath (c.text, &refusal);
        EXPECT_EQ (refusal, juce::String (c.refusal));
        EXPECT_EQ (outsidePathRefusal (c.text), juce::String (c.refusal));
        if (*c.refusal == 0)
            EXPECT_EQ (file.getFullPathName(), c.text);   // the text as it is, not parsed again
        else
            EXPECT_EQ (file, juce::File());
    }

    EXPECT_NE (fileFromOutsidePath ("/" + juce::String::repeatedString ("a", maxPathTextBytes - 1)), juce::File());

    for (const char* text : { "/x", "\\x", "~x", "~" })
        EXPECT_TRUE (looksLikeFullPath (text)) << text;
    for (const char* text : { "x", "IRs/x.wav", ".", "", "a~" })
        EXPECT_FALSE (looksLikeFullPath (text)) << text;
}

// The framework's isAChildOf recurses without end for a file whose path is "~name" of a user
// that does not exist (its parent is itself); the comparison here walks whole parts once.
TEST (OutsidePaths, FilesAndFoldersCompareByWholeParts)
{
    const juce::File folder ("/home/a/Patches");
    const auto unexpanded = juce::File ("~nosuchuserxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx/x");
    ASSERT_EQ (unexpanded.getParentDirectory().getParentDirectory(), unexpanded.getParentDirectory());

    struct Case { juce::File file; const char* rel; };
    const Case cases[] = {
        { juce::File ("/home/a/Patches/Bass/Deep.varn"), "Bass/Deep.varn" },
        { juce::File ("/home/a/Patches/x"), "x" },
        { juce::File ("/home/a/Patches"), "" },               // the folder itself is not inside
        { juce::File ("/home/a/PatchesMore/x"), "" },         // a longer name is another folder
        { juce::File ("/home/a/patches/x"), "" },             // names compare as this file system does
        { juce::File ("/home/a"), "" },
        { unexpanded, "" },
        { juce::File::createFileWithoutCheckingPath (rawText ("/home/a/Patches/Caf\xe9/Bass.varn")), "" },
        { juce::File::createFileWithoutCheckingPath ("/home/a/Patches/../x"), "" },
        { juce::File(), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName().toStdString());
        EXPECT_EQ (relativePathBelow (folder, c.file), juce::String (c.rel));
        EXPECT_EQ (isInsideFolder (c.file, folder), *c.rel != 0);
    }

    EXPECT_EQ (partsBelow (folder, juce::File ("/home/a/Patches/Bass/Deep.varn")), juce::StringArray ("Bass", "Deep.varn"));
    EXPECT_TRUE (isInsideFolder (juce::File ("/x"), juce::File ("/")));
    EXPECT_FALSE (isInsideFolder (folder, unexpanded));
    EXPECT_FALSE (isInsideFolder (unexpanded, unexpanded.getParentDirectory()));

    Folder f;
    const auto real = f.root.getChildFile ("real");
    ASSERT_TRUE (real.getChildFile ("in").createDirectory().wasOk());
    ASSERT_TRUE (real.createSymbolicLink (f.root.getChildFile ("link"), true));
    EXPECT_FALSE (passesThroughLink (f.root, real.getChildFile ("in/x.wav")));
    EXPECT_TRUE (passesThroughLink (f.root, f.root.getChildFile ("link/in/x.wav")));
    EXPECT_FALSE (passesThroughLink (f.root.getChildFile ("link"), f.root.getChildFile ("link/in/x.wav")));
    EXPECT_FALSE (passesThroughLink (f.root, unexpanded));
}

// Writes into a user folder: a link as the target, or as a folder on the way below the folder
// (an existing one; a folder still to be made is no link), refuses it, naming the link. The
// folder itself may be a link.
TEST (UserFolderWrites, ALinkOnTheWayOrAsTheTargetRefusesTheWrite)
{
    Folder f;
    const auto library = f.root.getChildFile ("Wavetables"), elsewhere = f.root.getChildFile ("elsewhere");
    ASSERT_TRUE (library.getChildFile ("Real/Deep").createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.createSymbolicLink (library.getChildFile ("Exported"), true));
    ASSERT_TRUE (elsewhere.getChildFile ("x.wav").replaceWithText ("x"));
    ASSERT_TRUE (elsewhere.getChildFile ("x.wav").createSymbolicLink (library.getChildFile ("Pad.varnwt"), true));
    ASSERT_TRUE (f.root.getChildFile ("gone").createSymbolicLink (library.getChildFile ("Real/Dangling"), true));
    ASSERT_TRUE (library.createSymbolicLink (f.root.getChildFile ("LinkedLibrary"), true));

    const auto linkText = [] (const char* name) { return "\"" + juce::String (name) + "\" " + writeRefusal::throughLink; };
    struct Case
    {
        const char* what;
        juce::File folder, target;
        juce::String refusal;
    };
    const Case cases[] = {
        { "a new file", library, library.getChildFile ("Pad 2.varnwt"), "" },
        { "in real sub-folders, one still to be made", library, library.getChildFile ("Real/Deep/New/x.wav"), "" },
        { "the folder itself a link", f.root.getChildFile ("LinkedLibrary"), f.root.getChildFile ("LinkedLibrary/x.json"), "" },
        { "a link on the way", library, library.getChildFile ("Exported/VARN OSC A.wav"), linkText ("Exported") },
        { "a link on the way, deeper below it", library, library.getChildFile ("Exported/a/b.wav"), linkText ("Exported") },
        { "the target a link", library, library.getChildFile ("Pad.varnwt"), linkText ("Pad.varnwt") },
        { "the target a link to nothing", library, library.getChildFile ("Real/Dangling"), linkText ("Dangling") },
        { "a link on the way to a link", library, library.getChildFile ("Exported/x.wav"), linkText ("Exported") },
        { "outside", library, elsewhere.getChildFile ("x.wav"), writeRefusal::outside },
        { "the folder itself", library, library, writeRefusal::outside },
        { "no file", library, juce::File(), writeRefusal::noFile },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (refusalToWriteInside (c.folder, c.target), c.refusal) << c.what;
        EXPECT_EQ (linkOnTheWay (c.folder, c.target) != juce::File(), c.refusal.contains ("link")) << c.what;
    }
    EXPECT_EQ (linkOnTheWay (library, library.getChildFile ("Exported/x.wav")), library.getChildFile ("Exported"));

    // Wherever the user chose: only a link as the target refuses.
    EXPECT_EQ (refusalToWriteOverLink (elsewhere.getChildFile ("x.wav")), "");
    EXPECT_EQ (refusalToWriteOverLink (elsewhere.getChildFile ("new.wav")), "");
    EXPECT_EQ (refusalToWriteOverLink (library.getChildFile ("Pad.varnwt")), linkText ("Pad.varnwt"));
    EXPECT_EQ (refusalToWriteOverLink (library.getChildFile ("Exported")), linkText ("Exported"));
    EXPECT_EQ (refusalToWriteOverLink (juce::File()), writeRefusal::noFile);
}

// "aux", "con", "nul", "prn", "com1".."com9" and "lpt1".."lpt9" are devices on Windows alone:
// here a folder of that name is a folder, and its files are local files.
TEST (OutsidePaths, WindowsDeviceNamesCountOnlyOnWindows)
{
    for (const char* part : { "aux", "AUX", "Aux.wav", "con", "nul", "prn", "com1", "COM9.txt", "lpt1", "lpt9",
                              "aux ", "CONIN$", "conout$" })
        EXPECT_TRUE (isWindowsDeviceName (part)) << part;
    for (const char* part : { "auxiliary", "com0", "com10", "lpt", "console", "nul1", "x", "" })
        EXPECT_FALSE (isWindowsDeviceName (part)) << part;

    for (const char* path : { "/home/a/aux/ir.wav", "/home/a/Samples/CON/kick.wav", "/home/a/lpt1.wav", "/nul" })
        EXPECT_EQ (isNetworkOrDevicePath (path), onWindows) << path;
}
} // namespace
