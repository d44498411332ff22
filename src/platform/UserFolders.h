#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The user's own folders and the process's environment, the one place that asks the system for
// them. Everything here is outside text: a host may run the plug-in with HOME="~", "~/x", "",
// a relative text or bytes that are not UTF-8, and ~/.config/user-dirs.dirs is a file the user
// edits. The framework's own look-ups take such texts as they come and expand "~" from HOME again
// ("~" then recurses until the stack is gone; "" puts the folders at the root of the file system),
// so none of them is asked for these folders: each text passes fileFromOutsidePath's rule (a plain
// full path in well-formed UTF-8) before a juce::File is made of it.
//
// Every folder is a plain full path other than the root, or no file (an empty path) when the
// system names none; never the working folder. Nothing is created. Any thread but the audio
// thread; each call asks again, so a changed environment counts at the next call.
namespace palix::platform
{
// The value of an environment variable, read as bytes and taken only when they are well-formed
// UTF-8 (isOutsideTextUtf8); empty when it is not set, and empty with *notUtf8 set to true when
// its bytes are not UTF-8.
juce::String environmentText (const char* name, bool* notUtf8 = nullptr);

// The user's home folder: HOME when it is a plain full path other than the root and names an
// existing folder, otherwise the account's home from the system's user database (getpwuid_r)
// when that is one and exists; else no file. A home that does not exist is never made. On
// Windows the profile folder of the shell, when it exists.
juce::File userHomeFolder();

// The documents and music folders: on Linux the XDG_DOCUMENTS_DIR and XDG_MUSIC_DIR entries of
// the home folder's .config/user-dirs.dirs (read as userDirsEntry reads it) when they name an
// existing folder, else the home folder's "Documents" and "Music"; on macOS the home folder's; on
// Windows the shell's personal folders.
juce::File userDocumentsFolder();
juce::File userMusicFolder();

// The per-user application data folder, where settings live: on Linux the XDG_CONFIG_HOME entry
// of user-dirs.dirs, else the home folder's ".config"; on macOS the home folder's "Library"; on
// Windows the shell's roaming application data folder. The framework's own places, read safely.
juce::File userSettingsFolder();

// Runs fn while the framework's own look-ups can expand HOME: where HOME is "~" or starts with
// "~/" (which the framework expands from HOME again, without end), HOME holds the user's home
// folder (userHomeFolder, empty when there is none) for the call and is put back afterwards.
// For the look-ups this system cannot route through userHomeFolder: the framework's font list
// reads "~/.fonts" from the fonts configuration when the first typeface is made. Message thread.
void withHomeTheFrameworkCanExpand (const std::function<void()>& fn);

// The process's working folder, when it is a plain full path; else no file.
juce::File workingFolder();

// The user-dirs.dirs entry `key` of a home folder, as userDocumentsFolder reads it (for the
// tests): the folder it names when that exists, else home's child `fallbackName`; no file when
// home is none. The file is read only when it is a small regular file.
juce::File xdgUserFolder (const juce::File& home, const char* key, const char* fallbackName);

#if JUCE_LINUX || JUCE_BSD
// The text that the bytes of a user-dirs.dirs give `key`, as the shell that sources the file
// (xdg-user-dir) sets it, each line read on its own: the last line that assigns the key decides,
// "$HOME", "${HOME}" and a leading "~" in it are `home`. Empty when no line assigns it, or when
// the last one gives it a text this reading cannot know (another variable, a command's output,
// a quote left open) or that is not UTF-8: the shell would not have kept an earlier line's value.
// The rule in full is at the reader (UserFolders.cpp). Any bytes.
juce::String userDirsEntry (const juce::MemoryBlock& bytes, const char* key, const juce::File& home);
#endif
} // namespace palix::platform
