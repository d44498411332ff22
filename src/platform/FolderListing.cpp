#include "platform/FolderListing.h"

#include "platform/TextRules.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>

 #include <memory>
#endif

namespace palix::platform
{
#if JUCE_WINDOWS
std::vector<FolderEntry> listFolder (const juce::File& folder, int* leftOutNames)
{
    std::vector<FolderEntry> out;
    if (! folder.isDirectory())
        return out;

    // The framework's iterator reads each entry's size, date and marks from the listing itself.
    for (const auto& e : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                        juce::File::FollowSymlinks::no))
    {
        FolderEntry entry;
        const auto file = e.getFile();
        entry.name = file.getFileName();
        if (! isOutsideTextUtf8 (entry.name))
        {
            if (leftOutNames != nullptr)
                ++*leftOutNames;
            continue;
        }
        entry.hidden = e.isHidden() || entry.name.startsWithChar ('.');
        // A reparse point (link or junction): the one query the listing does not answer.
        if (file.isSymbolicLink())
            entry.kind = FolderEntry::Kind::link;
        else
            entry.kind = e.isDirectory() ? FolderEntry::Kind::folder : FolderEntry::Kind::file;
        entry.size = e.getFileSize();
        entry.modifiedMs = e.getModificationTime().toMilliseconds();
        out.push_back (std::move (entry));
    }
    return out;
}
#else
std::vector<FolderEntry> listFolder (const juce::File& folder, int* leftOutNames)
{
    std::vector<FolderEntry> out;
    // Closed on every way out: a name or an entry that fails to allocate throws out of the loop.
    struct CloseDir
    {
        void operator() (DIR* d) const noexcept { closedir (d); }
    };
    const std::unique_ptr<DIR, CloseDir> dir (opendir (folder.getFullPathName().toRawUTF8()));
    if (dir == nullptr)
        return out;

    const int fd = dirfd (dir.get());
    while (const auto* de = readdir (dir.get()))
    {
        if (std::strcmp (de->d_name, ".") == 0 || std::strcmp (de->d_name, "..") == 0)
            continue;

        // The raw name is checked before any text or path is made of it.
        if (! isOutsideTextUtf8 (de->d_name, std::strlen (de->d_name)))
        {
            if (leftOutNames != nullptr)
                ++*leftOutNames;
            continue;
        }

        FolderEntry entry;
        entry.name = juce::String::fromUTF8 (de->d_name);
        entry.hidden = de->d_name[0] == '.';

        // The link itself, never its target.
        struct stat info {};
        if (fstatat (fd, de->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        {
            if (S_ISLNK (info.st_mode))
                entry.kind = FolderEntry::Kind::link;
            else if (S_ISDIR (info.st_mode))
                entry.kind = FolderEntry::Kind::folder;
            else if (S_ISREG (info.st_mode))
                entry.kind = FolderEntry::Kind::file;
            entry.size = static_cast<juce::int64> (info.st_size);
           #if JUCE_MAC
            entry.modifiedMs = static_cast<juce::int64> (info.st_mtimespec.tv_sec) * 1000 + info.st_mtimespec.tv_nsec / 1000000;
           #else
            entry.modifiedMs = static_cast<juce::int64> (info.st_mtime) * 1000;
           #endif
        }
        out.push_back (std::move (entry));
    }
    return out;
}
#endif
} // namespace palix::platform
