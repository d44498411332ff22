#include "platform/UserFolders.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <pwd.h>
 #include <unistd.h>
#endif

namespace palix::platform
{
namespace
{
    bool isRoot (const juce::File& f) { return f.getParentDirectory() == f; }

    // A folder named by outside text: a plain full path (separators at its end dropped), not the
    // root; else no file.
    juce::File plainFolder (juce::String text)
    {
       #if JUCE_WINDOWS
        text = text.trimCharactersAtEnd ("\\/");
       #else
        text = text.trimCharactersAtEnd ("/");
       #endif
        const auto folder = fileFromOutsidePath (text);
        return folder == juce::File() || isRoot (folder) ? juce::File() : folder;
    }

   #if ! JUCE_WINDOWS
    // Bytes from the system (the environment, the user database, getcwd) as text, only when
    // they are UTF-8: a juce::String made of other bytes is later read past its end.
    juce::String textOfBytes (const char* bytes, bool* notUtf8 = nullptr)
    {
        if (bytes == nullptr)
            return {};
        const auto length = std::strlen (bytes);
        if (! isOutsideTextUtf8 (bytes, length))
        {
            if (notUtf8 != nullptr)
                *notUtf8 = true;
            return {};
        }
        return juce::String::fromUTF8 (bytes, (int) length);
    }

    // The home folder the user database gives the account running the process.
    juce::File accountHome()
    {
        const auto suggested = ::sysconf (_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer ((size_t) (suggested > 0 ? suggested : 16384));

        for (int attempt = 0; attempt < 6; ++attempt)
        {
            struct passwd entry {};
            struct passwd* found = nullptr;
            const int error = ::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found);
            if (error == ERANGE)
            {
                buffer.resize (buffer.size() * 4);
                continue;
            }
            if (error != 0 || found == nullptr)
                return {};
            return plainFolder (textOfBytes (found->pw_dir));
        }
        return {};
    }
   #endif

   #if JUCE_LINUX || JUCE_BSD
    constexpr juce::int64 maxUserDirsBytes = 64 * 1024;

    // The value of `key` in the text of a user-dirs.dirs file (KEY="value", one a line), with
    // "$HOME" at its start read as the home folder; empty when the key is not there.
    juce::String userDirsEntry (const juce::String& text, const char* key, const juce::File& home)
    {
        juce::StringArray lines;
        lines.addLines (text);
        for (const auto& raw : lines)
        {
            const auto line = raw.trimStart();
            if (! line.startsWith (key))
                continue;
            const auto rest = line.substring ((int) std::strlen (key)).trimStart();
            if (! rest.startsWithChar ('='))
                continue;

            auto value = rest.substring (1).trim().unquoted();
            if (value == "$HOME" || value.startsWith ("$HOME/"))
                value = home.getFullPathName() + value.substring (5);
            return value;
        }
        return {};
    }
   #endif
} // namespace

#if JUCE_WINDOWS
juce::String environmentText (const char* name, bool* notUtf8)
{
    if (notUtf8 != nullptr)
        *notUtf8 = false;
    // The wide-character environment: its text is whole, but a lone surrogate is not UTF-8.
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    if (isOutsideTextUtf8 (value))
        return value;
    if (notUtf8 != nullptr)
        *notUtf8 = true;
    return {};
}

namespace
{
    juce::File shellFolder (juce::File::SpecialLocationType type)
    {
        // The shell's own folders expand nothing; their text still passes the one rule.
        return plainFolder (juce::File::getSpecialLocation (type).getFullPathName());
    }
} // namespace

juce::File userHomeFolder() { return shellFolder (juce::File::userHomeDirectory); }
juce::File userDocumentsFolder() { return shellFolder (juce::File::userDocumentsDirectory); }
juce::File userMusicFolder() { return shellFolder (juce::File::userMusicDirectory); }
juce::File userSettingsFolder() { return shellFolder (juce::File::userApplicationDataDirectory); }

juce::File workingFolder()
{
    return fileFromOutsidePath (juce::File::getCurrentWorkingDirectory().getFullPathName());
}

juce::File xdgUserFolder (const juce::File& home, const char*, const char* fallbackName)
{
    return home == juce::File() ? juce::File() : childOf (home, fallbackName);
}
#else
juce::String environmentText (const char* name, bool* notUtf8)
{
    if (notUtf8 != nullptr)
        *notUtf8 = false;
    return textOfBytes (std::getenv (name), notUtf8);
}

juce::File userHomeFolder()
{
    if (const auto home = plainFolder (environmentText ("HOME")); home != juce::File())
        return home;
    return accountHome();
}

juce::File workingFolder()
{
    std::vector<char> buffer (1024);
    while (::getcwd (buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE || buffer.size() > (size_t) 1 << 20)
            return {};
        buffer.resize (buffer.size() * 2);
    }
    return fileFromOutsidePath (textOfBytes (buffer.data()));
}

 #if JUCE_MAC
juce::File xdgUserFolder (const juce::File& home, const char*, const char* fallbackName)
{
    return home == juce::File() ? juce::File() : childOf (home, fallbackName);
}

juce::File userDocumentsFolder() { return xdgUserFolder (userHomeFolder(), nullptr, "Documents"); }
juce::File userMusicFolder() { return xdgUserFolder (userHomeFolder(), nullptr, "Music"); }
juce::File userSettingsFolder() { return xdgUserFolder (userHomeFolder(), nullptr, "Library"); }
 #else
juce::File xdgUserFolder (const juce::File& home, const char* key, const char* fallbackName)
{
    if (home == juce::File())
        return {};

    // A file the user edits: read only when it is a small regular file of UTF-8 text.
    const auto text = readRegularFileText (childOf (home, ".config/user-dirs.dirs"), maxUserDirsBytes);
    if (const auto value = userDirsEntry (text, key, home); value.isNotEmpty())
        if (const auto folder = plainFolder (value); folder != juce::File() && folder.isDirectory())
            return folder;

    return childOf (home, fallbackName);
}

juce::File userDocumentsFolder() { return xdgUserFolder (userHomeFolder(), "XDG_DOCUMENTS_DIR", "Documents"); }
juce::File userMusicFolder() { return xdgUserFolder (userHomeFolder(), "XDG_MUSIC_DIR", "Music"); }
juce::File userSettingsFolder() { return xdgUserFolder (userHomeFolder(), "XDG_CONFIG_HOME", ".config"); }
 #endif
#endif
} // namespace palix::platform
