#include "diag/Hub.h"
#include "diag/Redaction.h"
#include "diag/Reporter.h"
#include "platform/FileAccess.h"
#include "platform/UserFolders.h"
#include "processor/PluginProcessor.h"
#include "state/OperatorImport.h"
#include "state/PatchFolders.h"
#include "state/PatchPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <grp.h>
 #include <pwd.h>
 #include <sys/stat.h>
 #include <signal.h>
 #include <spawn.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

// A host may start the plug-in with any HOME: "~" or "~/x" (a shell that did not expand it), "",
// a relative text, bytes that are not UTF-8. Each case makes an instance and opens its editor in
// a process of its own (the environment is the process's) and reports every folder the plug-in
// takes from the home folder; each must be a plain full path the test can name: the case's own
// folder when HOME is one, otherwise the account's home from the user database. The host's HOME
// stays as it was.
namespace
{
#if JUCE_LINUX
const char* const reportVariable = "VARN_HOME_CASE_REPORT";
const char* const ownPatchesVariable = "VARN_HOME_CASE_OWN_PATCHES";

// What the instance uses, one "key=path" a line.
std::map<std::string, std::string> readReport (const juce::File& file)
{
    std::map<std::string, std::string> out;
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
        if (line.containsChar ('='))
            out[line.upToFirstOccurrenceOf ("=", false, false).toStdString()] = line.fromFirstOccurrenceOf ("=", false, false).toStdString();
    return out;
}

// The account's home as the system's user database gives it.
std::string accountHome()
{
    std::vector<char> buffer (1 << 16);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    return juce::String (found->pw_dir).trimCharactersAtEnd ("/").toStdString();
}

struct ChildResult
{
    bool exited = false;
    int status = 0;
    std::string log;
    std::map<std::string, std::string> report;
};

// The child's working folder (a relative HOME would name a place in it).
juce::File workingFolderOfChild (const juce::File& folder) { return folder.getChildFile ("Work"); }

// Runs the child test with HOME as given (unset for nullptr) and the other variables set, as
// the account `runAs` (uid and gid) when one is given.
struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
};

ChildResult runChild (const juce::File& folder, const char* home, const std::vector<std::string>& extra,
                      const Account* runAs = nullptr)
{
    const auto report = folder.getChildFile ("report.txt");
    const auto log = folder.getChildFile ("child.log");
    report.deleteFile();

    std::vector<std::string> env;
    const auto named = [] (const char* entry, const char* name)
    { return std::strncmp (entry, name, std::strlen (name)) == 0 && entry[std::strlen (name)] == '='; };
    for (char** e = environ; *e != nullptr; ++e)
        if (! named (*e, "HOME") && ! named (*e, "VARN_PATCHES_DIR") && ! named (*e, reportVariable) && ! named (*e, ownPatchesVariable)
            && ! named (*e, "XDG_RUNTIME_DIR"))
            env.push_back (*e);
    if (home != nullptr)
        env.push_back (std::string ("HOME=") + home);
    // Where no X settings name the desktop's theme (no X server here), the framework asks the
    // gsettings program, whose settings backend keeps a cache in the session's runtime folder and
    // without one below HOME, whatever HOME is. The child has a runtime folder, as a desktop
    // session does, so what it makes below HOME is the plug-in's own doing.
    const auto runtime = folder.getChildFile ("Runtime");
    runtime.createDirectory();
    ::chmod (runtime.getFullPathName().toRawUTF8(), 0777);
    env.push_back ("XDG_RUNTIME_DIR=" + runtime.getFullPathName().toStdString());
    env.push_back (std::string (reportVariable) + "=" + report.getFullPathName().toStdString());
    for (const auto& e : extra)
        env.push_back (e);

    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // The program's own path (another account may not read this process's /proc/self/exe).
    std::string exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                filter = "--gtest_filter=HomeFolders.DISABLED_InstanceInAChild", disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = { exe.data(), filter.data(), disabled.data(), nullptr };

    ChildResult result;
    pid_t pid = 0;
    workingFolderOfChild (folder).createDirectory();
    if (runAs != nullptr)
    {
        // fork, then only system calls until the program is replaced.
        const auto logPath = log.getFullPathName().toStdString(), workPath = workingFolderOfChild (folder).getFullPathName().toStdString();
        const int logFd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        pid = ::fork();
        if (pid == 0)
        {
            if (logFd < 0 || ::dup2 (logFd, 1) < 0 || ::dup2 (1, 2) < 0 || ::chdir (workPath.c_str()) != 0 || ::setgroups (0, nullptr) != 0
                || ::setgid (runAs->gid) != 0 || ::setuid (runAs->uid) != 0)
                ::_exit (126);
            ::execve (exe.c_str(), argv, envp.data());
            ::_exit (127);
        }
        if (logFd >= 0)
            ::close (logFd);
        if (pid < 0)
        {
            result.log = "could not start the child";
            return result;
        }
    }
    else
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np (&actions, workingFolderOfChild (folder).getFullPathName().toRawUTF8());

        const int spawned = posix_spawn (&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy (&actions);
        if (spawned != 0)
        {
            result.log = "could not start the child";
            return result;
        }
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    pid_t done = 0;
    while ((done = ::waitpid (pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    if (done == 0)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }

    result.exited = done == pid && WIFEXITED (status);
    result.status = WIFEXITED (status) ? WEXITSTATUS (status) : -WTERMSIG (status);
    result.log = log.loadFileAsString().getLastCharacters (2000).toStdString();
    result.report = readReport (report);
    return result;
}

// The child: one instance, then every folder it takes from the home folder.
TEST (HomeFolders, DISABLED_InstanceInAChild)
{
    const char* reportPath = std::getenv (reportVariable);
    ASSERT_NE (reportPath, nullptr);
    if (std::getenv (ownPatchesVariable) != nullptr)
        ::unsetenv ("VARN_PATCHES_DIR");

    const char* given = std::getenv ("HOME");
    const std::string heldHome = given != nullptr ? given : "";
    const bool hadHome = given != nullptr;

    // The instance, and its editor painted once: the framework's font list reads "~/.fonts".
    auto processor = std::make_unique<PALIXAudioProcessor>();
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        editor->setSize (1129, 728);
        EXPECT_TRUE (editor->createComponentSnapshot (editor->getLocalBounds()).isValid());
    }
    const auto home = palix::platform::userHomeFolder();

    juce::StringArray lines;
    const auto add = [&lines] (const char* key, const juce::String& path) { lines.add (juce::String (key) + "=" + path); };
    add ("home", home.getFullPathName());
    add ("documents", palix::platform::userDocumentsFolder().getFullPathName());
    add ("music", palix::platform::userMusicFolder().getFullPathName());
    add ("settings", palix::platform::userSettingsFolder().getFullPathName());
    add ("optIn", varn::diag::Reporter::optInFile().getFullPathName());
    add ("serviceAddress", varn::net::serviceAddressFile().getFullPathName());
    add ("defaultPatches", palix::defaultPatchFolder().getFullPathName());
    add ("patches", palix::patchFolder().getFullPathName());
    add ("factoryMarker", palix::factoryMarkerFile().getFullPathName());
    add ("operatorPresets", varn::defaultOperatorPresetFolder().getFullPathName());
    lines.add ("redacted=" + varn::diag::redactText (home.getChildFile ("Pad.varn").getFullPathName(), 200));
    lines.add (juce::String ("installed=") + (palix::factoryPatchesInstalled() ? "1" : "0"));
    const char* now = std::getenv ("HOME");
    lines.add (juce::String ("homeKept=") + ((now != nullptr) == hadHome && (now == nullptr || heldHome == now) ? "1" : "0"));
    processor.reset();

    ASSERT_TRUE (juce::File (juce::String::fromUTF8 (reportPath)).replaceWithText (lines.joinIntoString ("\n")));
}

TEST (HomeFolders, EveryHomeMakesAnInstanceWithPlainFolders)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-homes-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const auto account = accountHome();
    ASSERT_FALSE (account.empty());
    ASSERT_NE (account, "/") << "the account needs a home of its own for this test";
    const auto missing = scratch.getChildFile ("Missing");
    const auto missingPath = missing.getFullPathName().toStdString();
    const auto plain = scratch.getChildFile ("Home");
    ASSERT_TRUE (plain.createDirectory());
    const auto plainPath = plain.getFullPathName().toStdString();

    // The folders a home of the account's own gives, with the patches elsewhere (nothing is
    // written into the account's own folders).
    const auto patchesFor = [&scratch] (const juce::String& name) { return scratch.getChildFile (name).getChildFile ("Patches"); };
    const auto reference = runChild (scratch, account.c_str(), { "VARN_PATCHES_DIR=" + patchesFor ("reference").getFullPathName().toStdString() });
    ASSERT_TRUE (reference.exited && reference.status == 0) << reference.log;
    ASSERT_EQ (reference.report.at ("home"), account);

    struct Case
    {
        const char* label;
        std::string home;
        bool unset, ownFolder;
    };
    const Case cases[] = {
        { "~", "~", false, false },
        { "~/x", "~/x", false, false },
        { "empty", "", false, false },
        { "relative", "relative", false, false },
        { "not UTF-8", "/tmp/caf\xe9", false, false },
        { "cut off", plainPath + "\xe4\xb8", false, false },
        { "the root", "/", false, false },
        { "unset", "", true, false },
        { "a folder that is not there", missingPath, false, false },
        { "a plain folder", plainPath, false, true },
        { "a plain folder and a separator", plainPath + "/", false, true },
    };

    const auto working = workingFolderOfChild (scratch);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto patches = patchesFor (c.label);
        std::vector<std::string> extra;
        if (c.ownFolder)
            extra.push_back (std::string (ownPatchesVariable) + "=1");
        else
            extra.push_back ("VARN_PATCHES_DIR=" + patches.getFullPathName().toStdString());

        const auto result = runChild (scratch, c.unset ? nullptr : c.home.c_str(), extra);
        // Each case on its own: one that kills the instance does not hide the others.
        const bool made = result.exited && result.status == 0 && result.report.size() == 13u;
        EXPECT_TRUE (made) << "the instance was not made (status " << result.status << ")\n" << result.log;
        if (! made)
            continue;

        for (const auto& [key, value] : result.report)
        {
            if (key == "redacted" || key == "installed" || key == "homeKept")
                continue;
            const auto file = palix::platform::fileFromOutsidePath (juce::String::fromUTF8 (value.c_str()));
            EXPECT_EQ (file.getFullPathName().toStdString(), value) << key << " is not a plain full path";
            EXPECT_NE (value, "/") << key;
            EXPECT_FALSE (file == working || file.isAChildOf (working)) << key << " lies in the working folder: " << value;
        }
        EXPECT_EQ (result.report.at ("redacted"), "~/Pad.varn");
        EXPECT_EQ (result.report.at ("installed"), "1");
        EXPECT_EQ (result.report.at ("homeKept"), "1") << "the host's HOME was not put back";

        if (c.ownFolder)
        {
            const auto& r = result.report;
            EXPECT_EQ (r.at ("home"), plainPath);
            EXPECT_EQ (r.at ("documents"), plainPath + "/Documents");
            EXPECT_EQ (r.at ("music"), plainPath + "/Music");
            EXPECT_EQ (r.at ("settings"), plainPath + "/.config");
            EXPECT_EQ (r.at ("optIn"), plainPath + "/.config/VARN/diagnostics.txt");
            EXPECT_EQ (r.at ("serviceAddress"), plainPath + "/.config/VARN/diagnostics-url.txt");
            EXPECT_EQ (r.at ("defaultPatches"), plainPath + "/Documents/VARN/Patches");
            EXPECT_EQ (r.at ("patches"), plainPath + "/Documents/VARN/Patches");
            EXPECT_EQ (r.at ("factoryMarker"), plainPath + "/Documents/VARN/Patches/.factory-installed");
            EXPECT_EQ (r.at ("operatorPresets"), plainPath);
        }
        else
        {
            // The account's home, never the text HOME holds.
            for (const auto& [key, value] : reference.report)
                if (key != "patches" && key != "factoryMarker")
                {
                    EXPECT_EQ (result.report.at (key), value) << key;
                }
            EXPECT_EQ (result.report.at ("patches"), patches.getFullPathName().toStdString());
        }
    }
    EXPECT_FALSE (missing.exists()) << "a home that was not there was made";
    scratch.deleteRecursively();
}

// An account whose home is not there (Debian gives its service users HOME=/nonexistent) and a
// HOME that names no folder: the instance has no home, documents or settings folder, and makes
// none, though it could (the case's folder is open to everyone). Tried as such an account (the
// system's "nobody") when the test runs as root, else as this account when its home is missing.
TEST (HomeFolders, AnAccountWithoutAHomeMakesNone)
{
    Account account;
    {
        std::vector<char> buffer (1 << 16);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::geteuid() == 0 && ::getpwnam_r ("nobody", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
            account = { found->pw_uid, found->pw_gid, found->pw_dir != nullptr ? found->pw_dir : "" };
        else if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
            account = { found->pw_uid, found->pw_gid, found->pw_dir != nullptr ? found->pw_dir : "" };
    }
    if (account.home.empty() || juce::File (account.home).exists() || (account.uid != ::getuid() && ::geteuid() != 0))
        GTEST_SKIP() << "no account without a home to run as";

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-nohome-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    ASSERT_EQ (::chmod (scratch.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_TRUE (workingFolderOfChild (scratch).createDirectory());
    ASSERT_EQ (::chmod (workingFolderOfChild (scratch).getFullPathName().toRawUTF8(), 0777), 0);
    const auto gone = scratch.getChildFile ("Gone");

    for (const auto& home : { gone.getFullPathName().toStdString(), account.home })
    {
        SCOPED_TRACE (home);
        const auto result = runChild (scratch, home.c_str(), { std::string (ownPatchesVariable) + "=1" },
                                      account.uid != ::getuid() ? &account : nullptr);
        ASSERT_TRUE (result.exited && result.status == 0 && result.report.size() == 13u)
            << "the instance was not made (status " << result.status << ")\n" << result.log;

        for (const char* key : { "home", "documents", "music", "settings", "optIn", "serviceAddress", "defaultPatches", "patches",
                                 "factoryMarker", "operatorPresets" })
            EXPECT_EQ (result.report.at (key), "") << key;
        EXPECT_EQ (result.report.at ("installed"), "0");
        EXPECT_EQ (result.report.at ("homeKept"), "1");
        EXPECT_FALSE (juce::File (home).exists()) << "a home that was not there was made";
        gone.deleteRecursively();
    }
    scratch.deleteRecursively();
}
#endif
} // namespace
