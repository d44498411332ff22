// The user's folders from outside text: a HOME value (any bytes) and the home folder's
// .config/user-dirs.dirs (any bytes), over a home with a few folders of its own.
//
// The input is a chunk for HOME, then the file's bytes.
//
// Checks: each look-up ends at once; every folder is no file or a plain full path other than the
// root (the text the file names, with "$HOME" read as the home folder, is taken only as such and
// only when it names a folder; else the home folder's own); the file is read line by line, so a
// line of other bytes added after it changes no entry, and a line added that assigns an entry
// decides it; the framework's own look-ups (its special locations, a "~" it expands) give the
// same folders; HOME is put back as it was. The HOME chunk's text also goes through the reading
// of VARN_SIMD, which keeps the baseline only for "sse2" in any case.
#include "engine/voice/VectorPath.h"
#include "kit/FuzzKit.h"
#include "platform/FileAccess.h"
#include "platform/FrameworkFolders.h"
#include "platform/UserFolders.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
bool isPlainFolder (const juce::File& f)
{
    return f == juce::File()
           || (palix::platform::fileFromOutsidePath (f.getFullPathName()) == f && f.getParentDirectory() != f);
}
} // namespace

VARN_FUZZ_TARGET (user_dirs)
{
    palix::platform::routeFrameworkFolderLookups();
    varn::fuzz::ByteSource in (data, size);
    const auto start = std::chrono::steady_clock::now();
    const auto home = varn::fuzz::freshFolder ("user-dirs");
    for (const char* name : { "Docs", "Music", "Settings" })
        home.getChildFile (name).createDirectory();

    const auto homeBytes = in.chunk (300);
    const auto file = in.rest();
    varn::fuzz::writeFile (home.getChildFile (".config/user-dirs.dirs"), file.getData(), file.getSize());

    struct Key
    {
        const char* key;
        const char* fallback;
    };
    for (const auto& k : { Key { "XDG_DOCUMENTS_DIR", "Documents" }, Key { "XDG_MUSIC_DIR", "Music" }, Key { "XDG_CONFIG_HOME", ".config" } })
    {
        const auto folder = palix::platform::xdgUserFolder (home, k.key, k.fallback);
        VARN_FUZZ_CHECK (folder == home.getChildFile (k.fallback) || (isPlainFolder (folder) && folder.isDirectory()),
                         juce::String (k.key) + " names what is not a plain folder: " + folder.getFullPathName());
    }

#if JUCE_LINUX || JUCE_BSD
    const auto withLine = [&file] (const char* line)
    {
        juce::MemoryBlock more (file);
        more.append (line, std::strlen (line));
        return more;
    };
    const auto entry = [&home] (const juce::MemoryBlock& bytes) { return palix::platform::userDirsEntry (bytes, "XDG_DOCUMENTS_DIR", home); };
    VARN_FUZZ_CHECK (entry (withLine ("\n# f\xfcr XDG_MUSIC_DIR\nXDG_MUSIC_DIR=\"$HOME/M\xfcsik\" \"'\n")) == entry (file),
                     "a line of other bytes changed the entry");
    VARN_FUZZ_CHECK (entry (withLine ("\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n")) == home.getChildFile ("Docs").getFullPathName(),
                     "a last line that assigns the entry did not decide it");
#endif

#if ! JUCE_WINDOWS
    // HOME itself: held as the bytes are (no 0 byte), then put back.
    std::string value (static_cast<const char*> (homeBytes.getData()), homeBytes.getSize());
    value = value.substr (0, value.find ('\0'));
    const char* before = std::getenv ("HOME");
    const std::string held = before != nullptr ? before : "";
    ::setenv ("HOME", value.c_str(), 1);
    const juce::File found[] = { palix::platform::userHomeFolder(), palix::platform::userDocumentsFolder(),
                                 palix::platform::userMusicFolder(), palix::platform::userSettingsFolder() };
    const juce::File framework[] = { juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                     juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                     juce::File::getSpecialLocation (juce::File::userMusicDirectory),
                                     juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory) };
    const juce::File expanded ("~");
    bool notUtf8 = false;
    const auto text = palix::platform::environmentText ("HOME", &notUtf8);
    const std::string after = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    before != nullptr ? ::setenv ("HOME", held.c_str(), 1) : ::unsetenv ("HOME");

    for (const auto& f : found)
        VARN_FUZZ_CHECK (isPlainFolder (f), "a user folder that is not a plain full path: " + f.getFullPathName());
    VARN_FUZZ_CHECK (notUtf8 ? text.isEmpty() : text == juce::String::fromUTF8 (value.c_str()), "HOME read otherwise than its bytes");
    VARN_FUZZ_CHECK (after == value, "HOME was changed");
    for (size_t i = 0; i < std::size (found); ++i)
        VARN_FUZZ_CHECK (framework[i] == found[i], "the framework looks up another folder: " + framework[i].getFullPathName()
                                                       + " for " + found[i].getFullPathName());
    VARN_FUZZ_CHECK (expanded == found[0], "the framework expands \"~\" to another folder: " + expanded.getFullPathName());

    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
    const bool saysBaseline = value.size() == 4 && lower (value[0]) == 's' && lower (value[1]) == 's' && lower (value[2]) == 'e'
                              && value[3] == '2';
    for (const bool avx2 : { false, true })
        VARN_FUZZ_CHECK (palix::simd::startingPath (value.c_str(), avx2)
                             == (avx2 && ! saysBaseline ? palix::simd::Path::avx2 : palix::simd::Path::sse2),
                         "VARN_SIMD read otherwise than as the baseline's name");
#else
    (void) homeBytes;
#endif

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    VARN_FUZZ_CHECK (seconds < (varn::fuzz::inReplay() ? 20.0 : 2.0), "the look-ups took " + juce::String (seconds) + " s");
    return 0;
}

VARN_FUZZ_SEEDS (user_dirs)
{
    // What xdg-user-dirs-update writes; then a tilde HOME with entries no shell expanded.
    std::vector<varn::fuzz::Seed> seeds;
    juce::MemoryBlock written;
    written.append ("\x00", 1);
    const std::string dirs = "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                             "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n";
    written.append (dirs.data(), dirs.size());
    seeds.push_back ({ "written", written });

    juce::MemoryBlock tilde;
    tilde.append ("\x03~/x", 4);
    const std::string odd = "XDG_DOCUMENTS_DIR=\"~/Docs\"\nXDG_MUSIC_DIR=/\nXDG_CONFIG_HOME=\"$HOME/../Settings\"\n";
    tilde.append (odd.data(), odd.size());
    seeds.push_back ({ "tilde", tilde });

    // Bytes that are not UTF-8 in another entry, and a key given twice.
    juce::MemoryBlock twice;
    twice.append ("\x00", 1);
    const std::string lines = "XDG_MUSIC_DIR=\"$HOME/M\xfcsik\"\nXDG_DOCUMENTS_DIR=\"$HOME/Music\"\n"
                              "export XDG_DOCUMENTS_DIR=$HOME/'Docs' # the last\nXDG_CONFIG_HOME=\"${HOME}/Settings\n";
    twice.append (lines.data(), lines.size());
    seeds.push_back ({ "twice", twice });
    return seeds;
}
