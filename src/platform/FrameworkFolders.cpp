#include "platform/FrameworkFolders.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "platform/UserFolders.h"

#include <cstring>

namespace palix::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The look-ups make files of plain full paths only, so nothing they do asks the framework for a
// folder again; should that ever change, a look-up made inside another answers with no folder
// rather than going round for ever.
thread_local int depth = 0;

struct Nested
{
    Nested() noexcept { ++depth; }
    ~Nested() { --depth; }
    bool again() const noexcept { return depth > 1; }
};

juce::File homeForFramework()
{
    const Nested nested;
    return nested.again() ? juce::File() : userHomeFolder();
}

juce::File userFolderForFramework (const char* xdgKey, const char* folderInHome)
{
    const Nested nested;
    return nested.again() ? juce::File() : xdgUserFolder (userHomeFolder(), xdgKey, folderInHome);
}

// An XDG base folder of the environment, handed to the programs the framework starts: only a plain
// full path other than the root (fileFromOutsidePath's rule; a separator at its end dropped, as
// for HOME). GLib and the desktop's settings programs make their folders where these name, "~" or
// a relative text in the child's working folder.
bool takesEnvironmentPath (const char* bytes, size_t length)
{
    if (bytes == nullptr || length == 0 || ! isOutsideTextUtf8 (bytes, length))
        return false;
    if (length > 1 && bytes[length - 1] == '/')
        --length;
    if (length == 1)
        return false;
    return outsidePathRefusal (juce::String::fromUTF8 (bytes, (int) length)).isEmpty();
}

// A folder entry that the framework's file dialog lists, given as its full path (the folder's,
// which passed this rule, and the entry's name): a name in well-formed UTF-8, as every listing of
// the plug-in takes (listFolder).
bool takesListedEntry (const char* bytes, size_t length)
{
    return bytes != nullptr && isOutsideTextUtf8 (bytes, length);
}

// As the library loads: before a host, a test or the framework's own start-up code looks a
// folder up.
[[maybe_unused]] const bool routedAtLoad = []
{
    routeFrameworkFolderLookups();
    return true;
}();
} // namespace

void routeFrameworkFolderLookups()
{
    juce::File::setUserFolderLookups (&homeForFramework, &userFolderForFramework);
    juce::File::setOutsideTextRules (&takesEnvironmentPath, &takesListedEntry);
}
#else
void routeFrameworkFolderLookups() {}
#endif
} // namespace palix::platform
