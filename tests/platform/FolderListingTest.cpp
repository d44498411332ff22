/*
 * Runs listFolder on real folders in the temp directory and compares the entries it gives with
 * what was put on disk. The tests share no state: each makes a folder of its own under a fresh
 * Uuid name and deletes it as its last step. Files, links, pipes and ill-formed names are set up
 * first, through JUCE or plain POSIX calls, and then the folder is listed. The last test instead
 * repeats one listing while making its allocations fail in turn, and watches the number of open
 * descriptors.
 */
#include "platform/FolderListing.h"
#include "platform/TextRules.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

using palix::platform::FolderEntry;
using palix::platform::isOutsideTextUtf8;
using palix::platform::listFolder;

namespace
{
// The pointer goes into the caller's vector, so it holds only while that vector lives unchanged;
// nullptr means no entry has the name.
const FolderEntry* find (const std::vector<FolderEntry>& entries, const juce::String& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// One read of a folder tells each entry's kind, size and date as the file itself gives them;
// links are links whatever they point at, and what is neither file nor folder is "other".
TEST (FolderListing, KindSizeAndDateOfEveryEntry)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varn-listing-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Pad.varn");
    ASSERT_TRUE (file.replaceWithText ("{\"name\": \"Pad\"}"));
    // Set after the text is written, since writing would move the date on. JUCE counts months from
    // 0, so the 3 is April.
    file.setLastModificationTime (juce::Time (2021, 3, 4, 5, 6, 7));
    ASSERT_TRUE (folder.getChildFile ("Bank").createDirectory());
    ASSERT_TRUE (folder.getChildFile (".hidden.varn").replaceWithText ("x"));
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), folder.getChildFile ("Link.varn").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (folder.getChildFile ("Bank").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("LinkedBank").getFullPathName().toRawUTF8()), 0);
    // Nobody writes to this pipe, so a listing that opened it for reading in the ordinary way
    // would wait here for ever.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.varn").getFullPathName().toRawUTF8(), 0600), 0);

    const auto entries = listFolder (folder);
    // Pad.varn, Bank, .hidden.varn, the two links and the pipe: a dot file counts, "." and ".." do
    // not.
    EXPECT_EQ (entries.size(), 6u);
    EXPECT_EQ (find (entries, "."), nullptr);
    EXPECT_EQ (find (entries, ".."), nullptr);

    const auto* pad = find (entries, "Pad.varn");
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->kind, FolderEntry::Kind::file);
    EXPECT_FALSE (pad->hidden);
    EXPECT_EQ (pad->size, file.getSize());
    EXPECT_EQ (pad->modifiedMs, file.getLastModificationTime().toMilliseconds());

    struct Case
    {
        const char* name;
        FolderEntry::Kind kind;
        bool hidden;
    };
    for (const auto& c : { Case { "Bank", FolderEntry::Kind::folder, false }, Case { ".hidden.varn", FolderEntry::Kind::file, true },
                           Case { "Link.varn", FolderEntry::Kind::link, false },
                           Case { "LinkedBank", FolderEntry::Kind::link, false },
                           Case { "Pipe.varn", FolderEntry::Kind::other, false } })
    {
        const auto* e = find (entries, c.name);
        ASSERT_NE (e, nullptr) << c.name;
        EXPECT_EQ (e->kind, c.kind) << c.name;
        EXPECT_EQ (e->hidden, c.hidden) << c.name;
    }

    EXPECT_TRUE (listFolder (folder.getChildFile ("missing")).empty());
    EXPECT_TRUE (listFolder (file).empty());
    folder.deleteRecursively();
}

// Names unpacked from an archive made elsewhere come as the bytes of another code page. They are
// left out of the listing and counted, before any text or path is made of them; well-formed names
// beside them stay.
TEST (FolderListing, NamesThatAreNotUtf8AreLeftOutAndCounted)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varn-listing-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    // Paths are joined as bytes and given straight to the system calls, so the ill-formed names
    // reach the disk unchanged.
    const std::string base = folder.getFullPathName().toStdString() + "/";

    // Each breaks UTF-8 its own way: a lead byte with nothing after it, one followed by a plain
    // letter, a lone lead byte, a surrogate (U+D800), an overlong "/", and a value above U+10FFFF.
    const char* badNames[] = { "Caf\xe9", "Na\xefve.varn", "\xc3", "x\xed\xa0\x80", "\xc0\xafx", "\xf5\x80\x80\x80" };
    const char* goodNames[] = { "Caf\xc3\xa9", "\xf0\x9f\x8e\xb9.varn", "Plain" };
    for (auto* n : badNames)
    {
        const auto fd = ::open ((base + n).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
    ASSERT_EQ (::mkdir ((base + "Caf\xe9 Bank").c_str(), 0700), 0);
    for (auto* n : goodNames)
    {
        const auto fd = ::open ((base + n).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    int leftOut = 0;
    const auto entries = listFolder (folder, &leftOut);
    // The six files in badNames and the one folder made with mkdir.
    EXPECT_EQ (leftOut, 7);
    ASSERT_EQ (entries.size(), 3u);
    for (auto* n : goodNames)
        EXPECT_NE (find (entries, juce::String::fromUTF8 (n)), nullptr) << n;
    for (const auto& e : entries)
        EXPECT_TRUE (isOutsideTextUtf8 (e.name));
    EXPECT_EQ (listFolder (folder).size(), 3u);

    // Removed by their bytes, so that deleteRecursively meets only well-formed names.
    for (auto* n : badNames)
    {
        EXPECT_FALSE (isOutsideTextUtf8 (n, std::strlen (n))) << n;
        ::unlink ((base + n).c_str());
    }
    ::rmdir ((base + "Caf\xe9 Bank").c_str());
    folder.deleteRecursively();
}

// The folder stays open only while it is read: an allocation that fails anywhere in the listing
// leaves no open folder (nor its file descriptor) behind.
TEST (FolderListing, AFailedAllocationLeavesTheFolderClosed)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("varn-listing-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    for (auto* n : { "Bass.varn", "Keys.varn", "Pad.varn", "Lead.varn" })
        ASSERT_TRUE (folder.getChildFile (n).replaceWithText ("x"));
    // Reading /proc/self/fd takes a descriptor too, but it does so in every count and cancels out
    // in the comparison.
    const auto openDescriptors = []
    {
        return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
    };

    const int before = openDescriptors();
    int failed = 0;
    // Each round moves the failure one allocation further. The first round in which it does not
    // fire has outrun the listing and ends the loop; 200 is only a bound.
    for (std::size_t n = 1; n < 200; ++n)
    {
        bool fired = false;
        try
        {
            const varn::test::AllocationFailure failure (n);
            const auto entries = listFolder (folder);
            fired = failure.fired();
            EXPECT_EQ (entries.size(), 4u) << n;
        }
        catch (const std::bad_alloc&)
        {
            // The failure object is already gone by unwinding, so the flag is set by hand to keep
            // the loop going.
            fired = true;
            ++failed;
        }
        // Counted after the try block, when the entries and the failure object are destroyed and
        // allocation works again.
        EXPECT_EQ (openDescriptors(), before) << "allocation " << n;
        if (! fired)
            break;
    }
    // Shows the loop was not idle: at least four rounds must have ended in bad_alloc.
    EXPECT_GT (failed, 3);
    folder.deleteRecursively();
}
} // namespace
