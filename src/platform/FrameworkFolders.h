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
//
// The framework also hands texts from outside on: the programs it starts (the system's file
// dialog, the folder opener, the desktop's settings programs) get the environment's XDG base
// folders (XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR), and
// its own file dialog lists and draws the names it reads from a folder. It asks this layer's rules
// for both: a child gets only the folders that are plain full paths (a "~" or relative text would
// have it make its folders in its working folder), and the dialog lists only names in well-formed
// UTF-8 (one cut short is read past its end when it is drawn), as every listing of the plug-in.
namespace palix::platform
{
// Sets the framework's look-ups and rules to this layer's (Linux and BSD; elsewhere the framework asks the
// system's shell folders, which expand nothing). Idempotent, any thread. Done as the library
// loads and again by every processor, before anything of the framework looks up a folder.
void routeFrameworkFolderLookups();
} // namespace palix::platform
