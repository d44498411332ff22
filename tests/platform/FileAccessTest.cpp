#include "BlockingPaths.h"
#include "platform/FileAccess.h"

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
