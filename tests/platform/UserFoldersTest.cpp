#include "BlockingPaths.h"
#include "platform/FileAccess.h"
#include "platform/UserFolders.h"

#include <cstdlib>
#include <string>

// The user's folders as the system names them: the environment read as bytes, and the user's own
// user-dirs.dirs read as a file the user edits. (The HOME values a host may hand over are tried
// on whole plug-in instances in tests/processor.)
namespace
{
using namespace palix::platform;

#if JUCE_LINUX
// An environment variable set for one test and put back afterwards.
class ScopedVariable
{
public:
    ScopedVariable (const char* n, const char* value) : name (n)
    {
        if (const char* old = std::getenv (n))
            previous = old, had = true;
        value != nullptr ? ::setenv (n, value, 1) : ::unsetenv (n);
    }
    ~ScopedVariable() { had ? ::setenv (name, previous.c_str(), 1) : ::unsetenv (name); }

private:
    const char* name;
    std::string previous;
    bool had = false;
};

TEST (UserFolders, EnvironmentIsTakenOnlyAsUtf8)
{
    struct Case
    {
        const char* value;
        juce::String text;
        bool notUtf8;
    };
    const Case cases[] = {
        { nullptr, {}, false },
        { "", {}, false },
        { "/home/pad", "/home/pad", false },
        { "/home/caf\xe9", {}, true },
        { "/home/x\xe4\xb8", {}, true },   // cut off at the end
    };
    for (const auto& c : cases)
    {
        const ScopedVariable v ("VARN_TEST_VARIABLE", c.value);
        bool notUtf8 = ! c.notUtf8;
        EXPECT_EQ (environmentText ("VARN_TEST_VARIABLE", &notUtf8), c.text) << (c.value != nullptr ? c.value : "(unset)");
        EXPECT_EQ (notUtf8, c.notUtf8) << (c.value != nullptr ? c.value : "(unset)");
    }
}

// The entries of user-dirs.dirs name a folder only as a plain full path ("$HOME" first is the
// home folder) that exists; anything else gives the home folder's own "Documents".
TEST (UserFolders, UserDirsEntriesAreOutsideText)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-home-" + juce::Uuid().toString());
    const auto docs = home.getChildFile ("Docs");
    ASSERT_TRUE (docs.createDirectory());
    const auto elsewhere = home.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto config = home.getChildFile (".config");
    ASSERT_TRUE (config.createDirectory());
    const auto dirs = config.getChildFile ("user-dirs.dirs");
    const auto fallback = home.getChildFile ("Documents");

    struct Case
    {
        std::string text;
        juce::File expected;
    };
    const std::string full = elsewhere.getFullPathName().toStdString();
    const Case cases[] = {
        { "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", docs },
        { "XDG_DESKTOP_DIR=\"$HOME/Docs\"\n  XDG_DOCUMENTS_DIR=\"" + full + "\"\n", elsewhere },
        { "XDG_DOCUMENTS_DIR = \"" + full + "\"\n", fallback },   // the shell runs a command of that name
        { "XDG_DOCUMENTS_DIR=\"" + full + "/\"\n", elsewhere },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"~/Docs\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"~\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"Docs\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"" + full + "/../Docs\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"/\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"\"\n", fallback },
        { "XDG_DOCUMENTS_DIRX=\"$HOME/Docs\"\n", fallback },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Caf\xe9\"\n", fallback },   // not UTF-8
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (dirs.replaceWithData (c.text.data(), c.text.size()));
        EXPECT_EQ (xdgUserFolder (home, "XDG_DOCUMENTS_DIR", "Documents"), c.expected) << c.text;
    }

    // A FIFO in its place is not waited on; a folder in its place is no file.
    ASSERT_TRUE (dirs.deleteFile());
    blocking::Fifo fifo;
    ASSERT_TRUE (fifo.ok);
    ASSERT_TRUE (fifo.file().createSymbolicLink (dirs, true));
    juce::File found;
    EXPECT_TRUE (blocking::returnsAtOnce ([&] { found = xdgUserFolder (home, "XDG_DOCUMENTS_DIR", "Documents"); }, &fifo));
    EXPECT_EQ (found, fallback);
    ASSERT_TRUE (dirs.deleteFile());
    ASSERT_TRUE (dirs.createDirectory());
    EXPECT_EQ (xdgUserFolder (home, "XDG_DOCUMENTS_DIR", "Documents"), fallback);

    EXPECT_EQ (xdgUserFolder ({}, "XDG_DOCUMENTS_DIR", "Documents"), juce::File());
    home.deleteRecursively();
}

// user-dirs.dirs is a shell file that xdg-user-dir sources: the last line that assigns a key
// decides, as the shell would have it, and every line is read on its own, so bytes that are not
// UTF-8 in one entry spoil no other.
TEST (UserFolders, UserDirsIsReadAsTheShellSourcesIt)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-home-" + juce::Uuid().toString());
    const auto docs = home.getChildFile ("Docs"), elsewhere = home.getChildFile ("Elsewhere"), music = home.getChildFile ("Music");
    for (const auto& f : { docs, elsewhere, music })
        ASSERT_TRUE (f.createDirectory());
    const auto dirs = home.getChildFile (".config/user-dirs.dirs");
    ASSERT_TRUE (dirs.getParentDirectory().createDirectory());
    const auto fallback = home.getChildFile ("Documents");
    const std::string docsLine = "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", elsewhereLine = "XDG_DOCUMENTS_DIR=\"$HOME/Elsewhere\"\n";

    struct Case
    {
        const char* label;
        std::string text;
        juce::File documents, music;
    };
    const Case cases[] = {
        { "not UTF-8 in another entry", "XDG_MUSIC_DIR=\"$HOME/M\xfcsik\"\n" + docsLine, docs, music },
        { "not UTF-8 in a comment", "# f\xfcr mich\n" + docsLine + "XDG_MUSIC_DIR=\"$HOME/Music\"\n", docs, music },
        { "a quote left open in another entry", "XDG_MUSIC_DIR=\"$HOME/Music\n" + docsLine, docs, music },
        { "a key given twice", elsewhereLine + "XDG_MUSIC_DIR=\"$HOME/Music\"\n" + docsLine, docs, music },
        { "given twice, the last not UTF-8", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$HOME/D\xf6" "cs\"\n", fallback, music },
        { "given twice, the last a quote left open", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", fallback, music },
        { "given twice, the last another variable", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$XDG_MUSIC_DIR\"\n", fallback, music },
        { "given twice, the last a command's output", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$(pwd)/Docs\"\n", fallback, music },
        { "given twice, the last in a pipe", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$HOME/Docs\" | cat\n", fallback, music },
        { "given twice, the last a folder that is not there", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", fallback, music },
        { "given twice, the last with blanks around '='", elsewhereLine + "XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\n", elsewhere, music },
        { "given twice, the last a command's environment", elsewhereLine + "XDG_DOCUMENTS_DIR=\"$HOME/Docs\" true\n", elsewhere, music },
        { "given twice, the last commented out", elsewhereLine + "# XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", elsewhere, music },
        { "exported", "export XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", docs, music },
        { "unquoted", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", docs, music },
        { "braces", "XDG_DOCUMENTS_DIR=\"${HOME}/Docs\"\n", docs, music },
        { "single quotes keep $HOME", "XDG_DOCUMENTS_DIR='$HOME/Docs'\n", fallback, music },
        { "a tilde unquoted", "XDG_DOCUMENTS_DIR=~/Docs\n", docs, music },
        { "quotes joined", "XDG_DOCUMENTS_DIR=\"$HOME\"/'Docs'\n", docs, music },
        { "two commands and a comment", "A=1; XDG_DOCUMENTS_DIR=\"$HOME/Docs\" # mine\n", docs, music },
        { "the home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", home, music },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (dirs.replaceWithData (c.text.data(), c.text.size()));
        EXPECT_EQ (xdgUserFolder (home, "XDG_DOCUMENTS_DIR", "Documents").getFullPathName(), c.documents.getFullPathName()) << c.label;
        EXPECT_EQ (xdgUserFolder (home, "XDG_MUSIC_DIR", "Music").getFullPathName(), c.music.getFullPathName()) << c.label;
    }

    // The quote that escapes is a name's own: a folder of that name is found.
    const auto quoted = home.getChildFile ("Do\"cs");
    ASSERT_TRUE (quoted.createDirectory());
    const std::string escaped = "XDG_DOCUMENTS_DIR=\"$HOME/Do\\\"cs\"\n";
    ASSERT_TRUE (dirs.replaceWithData (escaped.data(), escaped.size()));
    EXPECT_EQ (xdgUserFolder (home, "XDG_DOCUMENTS_DIR", "Documents"), quoted);
    home.deleteRecursively();
}

TEST (UserFolders, WorkingFolderIsAPlainFullPath)
{
    const auto working = workingFolder();
    ASSERT_NE (working, juce::File());
    EXPECT_EQ (fileFromOutsidePath (working.getFullPathName()), working);
    EXPECT_EQ (working, juce::File::getCurrentWorkingDirectory());
}
#endif
} // namespace
