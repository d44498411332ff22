#include "platform/WindowSystem.h"

// On Linux and BSD: the framework's X11 layer (its display connection, atom table and lock).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace palix::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
using juce::XWindowSystemUtilities::Atoms;

// The table's entries that the framework fills only when the atom already exists, by the names
// it looks them up with.
int missingEntries (const Atoms& atoms)
{
    const Atom entries[] = { atoms.protocols,   atoms.protocolList[Atoms::TAKE_FOCUS],
                             atoms.protocolList[Atoms::DELETE_WINDOW], atoms.protocolList[Atoms::PING],
                             atoms.changeState, atoms.state,
                             atoms.windowType,  atoms.windowState,
                             atoms.windowStateHidden };
    int missing = 0;
    for (const auto atom : entries)
        missing += atom == None ? 1 : 0;
    return missing;
}

constexpr const char* namesLookedUpIfTheyExist[] = { "WM_PROTOCOLS",        "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",
                                                     "_NET_WM_PING",        "WM_CHANGE_STATE", "WM_STATE",
                                                     "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
} // namespace

int completeWindowManagerAtoms()
{
    // Never opens a connection of its own: without the framework's there is nothing to fix yet.
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windows == nullptr)
        return 0;
    auto* display = windows->getDisplay();
    if (display == nullptr)
        return 0;

    const int missing = missingEntries (windows->getAtoms());
    if (missing == 0)
        return 0;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    for (const auto* name : namesLookedUpIfTheyExist)
        x->xInternAtom (display, name, False);
    // The table is the window system's own member (only its accessor is const); reading it
    // again fills the entries that were missing and leaves the others as they are.
    const_cast<Atoms&> (windows->getAtoms()) = Atoms (display);
    return missing;
}
#else
int completeWindowManagerAtoms() { return 0; }
#endif
} // namespace palix::platform
