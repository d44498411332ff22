#include "platform/UserFolders.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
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

    // The folder when it exists as one (a link to a folder counts); else no file.
    juce::File existingFolder (const juce::File& f)
    {
        return f != juce::File() && f.isDirectory() ? f : juce::File();
    }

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

    // One line of user-dirs.dirs, read as the shell that sources the file reads it. The file is
    // written as KEY="$HOME/Folder" lines, but the user edits it, and xdg-user-dir (and every
    // script that asks it) takes whatever the shell makes of each line:
    //  - a line is commands separated by ';', up to a '#' that begins a word; a line that holds
    //    the key and a pipe, a redirection, a list or a sub-shell (| & < > ( )) leaves the key
    //    unknown, as what the shell sets then is not followed here;
    //  - a command whose words are all assignments NAME=value (after "export", if it begins so)
    //    sets those names; a command with any other word sets none (the shell runs it, with the
    //    values in its environment only), and neither does "NAME = value";
    //  - a value is one shell word: '...' is literal, "..." takes \ before $ ` " \ and expands
    //    $HOME and ${HOME}, unquoted text takes \ before any character, expands $HOME and a
    //    leading "~" or "~/"; the home folder is the plug-in's own (userHomeFolder's rule);
    //  - a value the plug-in cannot know (another variable, a command's output, "~user", a quote
    //    left open, bytes that are not UTF-8) still sets the name, to something that is no folder
    //    here: the shell would have set it to some other text, not kept an earlier line's.
    // Each line is read on its own, as the desktop's own readers do: a quote left open does not
    // take the lines after it, and a line that is not UTF-8 spoils no other.
    class ShellLine
    {
    public:
        ShellLine (const char* begin, const char* end, const std::string& homeText)
            : p (begin), e (end), home (homeText) {}

        // Applies the line's assignments of `key` to *value (*known: whether it names text).
        void assignmentsOf (const std::string& key, std::string& value, bool& known)
        {
            for (;;)
            {
                skipBlanks();
                if (p == e || *p == '#')
                    return;

                bool commandWord = false, exported = false, any = false, lastKnown = false;
                std::string last;
                bool first = true;
                while (skipBlanks(), p != e && *p != '#' && *p != ';')
                {
                    if (isOperator (*p))
                    {
                        // A pipe, a redirection, a list or a sub-shell: what the shell then sets
                        // is not followed here, so the key (which the line holds) is unknown.
                        value.clear();
                        known = false;
                        return;
                    }

                    if (first && startsWord ("export"))
                    {
                        p += 6;
                        first = false;
                        exported = true;
                        continue;
                    }
                    first = false;

                    std::string name;
                    if (! commandWord && assignmentName (name))
                    {
                        std::string text;
                        const bool ok = word (text, true);
                        if (name == key)
                        {
                            any = true;
                            last = text;
                            lastKnown = ok;
                        }
                        continue;
                    }

                    std::string ignored;
                    word (ignored, false);
                    commandWord = commandWord || ! exported;   // after export, a name to export
                }

                if (any && ! commandWord)
                {
                    value = last;
                    known = lastKnown;
                }

                if (p == e || *p == '#')
                    return;
                ++p;   // ';'
            }
        }

    private:
        static bool isBlank (char c) noexcept { return c == ' ' || c == '\t'; }
        static bool isOperator (char c) noexcept { return c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')'; }
        static bool endsWord (char c) noexcept { return isBlank (c) || c == ';' || isOperator (c); }
        static bool isNameStart (char c) noexcept { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
        static bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9'); }

        void skipBlanks() noexcept
        {
            while (p != e && isBlank (*p))
                ++p;
        }

        bool startsWord (const char* text) const noexcept
        {
            const auto n = std::strlen (text);
            return (size_t) (e - p) >= n && std::memcmp (p, text, n) == 0 && (p + n == e || isBlank (p[n]));
        }

        // NAME= at the start of a word; the position moves past the '=' only when it is one.
        bool assignmentName (std::string& name)
        {
            if (p == e || ! isNameStart (*p))
                return false;
            auto q = p;
            while (q != e && isNameChar (*q))
                ++q;
            if (q == e || *q != '=')
                return false;
            name.assign (p, q);
            p = q + 1;
            return true;
        }

        // $... at p (p at the '$'): HOME is the home folder; another name, a parameter or a
        // command is text the plug-in cannot know; a '$' that starts none of them is itself.
        bool expansion (std::string& out)
        {
            ++p;
            if (p == e || ! (isNameStart (*p) || *p == '{' || *p == '(' || (*p >= '0' && *p <= '9')
                             || (*p != 0 && std::strchr ("@*#?-$!", *p) != nullptr)))
            {
                out += '$';
                return true;
            }
            if (*p == '{')
            {
                const auto close = std::find (p, e, '}');
                const bool isHome = close != e && std::string (p + 1, close) == "HOME";
                p = close != e ? close + 1 : e;
                if (isHome)
                    out += home;
                return isHome;
            }
            if (isNameStart (*p))
            {
                auto q = p;
                while (q != e && isNameChar (*q))
                    ++q;
                const bool isHome = std::string (p, q) == "HOME";
                p = q;
                if (isHome)
                    out += home;
                return isHome;
            }
            p = e;   // $(...), $1, $?: not read on
            return false;
        }

        // One word from p; false when its text cannot be known here.
        bool word (std::string& out, bool assignment)
        {
            bool known = true;
            if (assignment && p != e && *p == '~')
            {
                const auto q = p + 1;
                if (q == e || *q == '/' || endsWord (*q))
                {
                    out += home;
                    p = q;
                }
                else
                {
                    known = false;   // ~user
                }
            }

            while (p != e && ! endsWord (*p))
            {
                const char c = *p;
                if (c == '\\')
                {
                    if (++p == e)
                        return false;   // the line goes on in the next one
                    out += *p++;
                }
                else if (c == '\'')
                {
                    const auto close = std::find (p + 1, e, '\'');
                    if (close == e)
                    {
                        p = e;
                        return false;
                    }
                    out.append (p + 1, close);
                    p = close + 1;
                }
                else if (c == '"')
                {
                    ++p;
                    for (;;)
                    {
                        if (p == e)
                            return false;
                        if (*p == '"')
                        {
                            ++p;
                            break;
                        }
                        if (*p == '\\' && p + 1 != e && p[1] != 0 && std::strchr ("$`\"\\", p[1]) != nullptr)
                        {
                            out += p[1];
                            p += 2;
                        }
                        else if (*p == '\\' && p + 1 == e)
                        {
                            return false;
                        }
                        else if (*p == '$')
                        {
                            known = expansion (out) && known;
                        }
                        else if (*p == '`')
                        {
                            p = e;
                            return false;
                        }
                        else
                        {
                            out += *p++;
                        }
                    }
                }
                else if (c == '$')
                {
                    known = expansion (out) && known;
                }
                else if (c == '`')
                {
                    p = e;
                    return false;
                }
                else
                {
                    out += c;
                    ++p;
                }
            }
            return known;
        }

        const char* p;
        const char* e;
        const std::string& home;
    };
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

juce::File userHomeFolder() { return existingFolder (shellFolder (juce::File::userHomeDirectory)); }
juce::File userDocumentsFolder() { return shellFolder (juce::File::userDocumentsDirectory); }
juce::File userMusicFolder() { return shellFolder (juce::File::userMusicDirectory); }
juce::File userSettingsFolder() { return shellFolder (juce::File::userApplicationDataDirectory); }

juce::File workingFolder()
{
    return fileFromOutsidePath (juce::File::getCurrentWorkingDirectory().getFullPathName());
}

void withHomeTheFrameworkCanExpand (const std::function<void()>& fn)
{
    // The shell folders expand nothing.
    if (fn)
        fn();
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
    // A home that is not there is passed over, never made: an account without one (Debian gives
    // its service users HOME=/nonexistent) has no home folder, and nothing is written below it.
    if (const auto home = existingFolder (plainFolder (environmentText ("HOME"))); home != juce::File())
        return home;
    return existingFolder (accountHome());
}

void withHomeTheFrameworkCanExpand (const std::function<void()>& fn)
{
    const char* raw = std::getenv ("HOME");
    const bool endless = raw != nullptr && raw[0] == '~' && (raw[1] == 0 || raw[1] == '/');
    if (! endless)
    {
        if (fn)
            fn();
        return;
    }

    // HOME exists, so the system's table of variables keeps its size: a reader on another thread
    // sees the one text or the other, and neither is freed while the process lives.
    const std::string held (raw);
    const auto home = userHomeFolder().getFullPathName();
    ::setenv ("HOME", home.toRawUTF8(), 1);
    try
    {
        if (fn)
            fn();
    }
    catch (...)
    {
        ::setenv ("HOME", held.c_str(), 1);
        throw;
    }
    ::setenv ("HOME", held.c_str(), 1);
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

    // A file the user edits: read only when it is a small regular file.
    juce::MemoryBlock bytes;
    readRegularFile (childOf (home, ".config/user-dirs.dirs"), maxUserDirsBytes, bytes);
    if (const auto value = userDirsEntry (bytes, key, home); value.isNotEmpty())
        if (const auto folder = plainFolder (value); folder != juce::File() && folder.isDirectory())
            return folder;

    return childOf (home, fallbackName);
}

juce::String userDirsEntry (const juce::MemoryBlock& bytes, const char* key, const juce::File& home)
{
    const std::string homeText (home.getFullPathName().toRawUTF8());
    const std::string wanted (key);
    std::string value;
    bool known = false;

    // No byte order mark is dropped: the shell takes one for the start of the first line's word.
    const auto* text = static_cast<const char*> (bytes.getData());
    const auto* end = text + bytes.getSize();
    for (auto line = text; line < end;)
    {
        const auto lineEnd = std::find (line, end, '\n');
        // A line that does not hold the key cannot set it: only those are read.
        if (std::search (line, lineEnd, wanted.begin(), wanted.end()) != lineEnd)
            ShellLine (line, lineEnd, homeText).assignmentsOf (wanted, value, known);
        line = lineEnd == end ? end : lineEnd + 1;
    }

    if (! known || ! isOutsideTextUtf8 (value.data(), value.size()))
        return {};
    return juce::String::fromUTF8 (value.data(), (int) value.size());
}

juce::File userDocumentsFolder() { return xdgUserFolder (userHomeFolder(), "XDG_DOCUMENTS_DIR", "Documents"); }
juce::File userMusicFolder() { return xdgUserFolder (userHomeFolder(), "XDG_MUSIC_DIR", "Music"); }
juce::File userSettingsFolder() { return xdgUserFolder (userHomeFolder(), "XDG_CONFIG_HOME", ".config"); }
 #endif
#endif
} // namespace palix::platform
