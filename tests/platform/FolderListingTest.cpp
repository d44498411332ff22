#include "platform/FolderListing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using palix::platform::FolderEntry;
using palix::platform::listFolder;

namespace
{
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
    file.setLastModificationTime (juce::Time (2021, 3, 4, 5, 6, 7));
    ASSERT_TRUE (folder.getChildFile ("Bank").createDirectory());
    ASSERT_TRUE (folder.getChildFile (".hidden.varn").replaceWithText ("x"));
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), folder.getChildFile ("Link.varn").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (folder.getChildFile ("Bank").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("LinkedBank").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.varn").getFullPathName().toRawUTF8(), 0600), 0);

    const auto entries = listFolder (folder);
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
} // namespace
