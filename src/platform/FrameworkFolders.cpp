#include "platform/FrameworkFolders.h"

#include "platform/UserFolders.h"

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
}
#else
void routeFrameworkFolderLookups() {}
#endif
} // namespace palix::platform
