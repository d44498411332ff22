#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One folder's entries with what a walk of the library needs of each (kind, size, date), read in
// the listing itself: one directory read for the folder and at most one status query per entry
// (on Windows only the link test; the listing carries the rest), instead of a query per property.
namespace palix::platform
{
struct FolderEntry
{
    enum class Kind
    {
        file,     // a regular file
        folder,   // a directory
        link,     // a symbolic link or junction, whatever it points at
        other     // a device, FIFO, socket, or an entry whose status could not be read
    };

    juce::String name;            // the entry's own name, no path
    Kind kind = Kind::other;
    bool hidden = false;          // the system's hidden mark (Windows), or a name beginning with '.'
    juce::int64 size = 0;         // bytes, for a file
    juce::int64 modifiedMs = 0;   // last modification in ms since 1970, as juce::File gives it
};

// The entries of folder (neither "." nor ".."), in the system's order; empty when it cannot
// be read. Links are reported as links and never followed. An entry whose name is not
// well-formed UTF-8 (isOutsideTextUtf8: a Latin-1 name from an archive made elsewhere) is left
// out, since no path can be made of it safely; with leftOutNames, the count of such entries is
// added there.
std::vector<FolderEntry> listFolder (const juce::File& folder, int* leftOutNames = nullptr);
} // namespace palix::platform
