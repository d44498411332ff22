#pragma once

// The framework's own look-ups of the user's folders answered by this platform layer.
//
// The framework expands "~" from the home folder wherever a juce::File is made of such a text
// (its font list's "~/.fonts", the properties and trash folders), lists the home and desktop
// folders as the roots of its file dialog, starts the system's file dialog (zenity, kdialog) in
// the home folder, and reads the XDG user folders from .config/user-dirs.dirs. Left to itself it
// takes HOME as it comes (a HOME of "~" then expands without end) and reads user-dirs.dirs
// whatever it is (a FIFO waits for a writer for ever, a device is read without end). Its
// File::getSpecialLocation asks the functions set here instead (a change of the project's own
// to the framework, scripts/juce-patches): the home folder is userHomeFolder, each XDG folder is
// xdgUserFolder of that home, the same folders the plug-in itself uses.
namespace palix::platform
{
// Sets the framework's look-ups to this layer's (Linux and BSD; elsewhere the framework asks the
// system's shell folders, which expand nothing). Idempotent, any thread. Done as the library
// loads and again by every processor, before anything of the framework looks up a folder.
void routeFrameworkFolderLookups();
} // namespace palix::platform
