/*
 * Runs single tests of this program in processes of their own and gathers what became of them.
 * runChildTests keeps up to atOnce children going: start builds the environment, launches the
 * program with a filter for one test and notes a deadline, and poll collects a child that has
 * ended or kills one that is late. Parent and child share only files: the report's path travels in
 * an environment variable, reportFromChild appends to that file, and readReport parses it after
 * the child is gone. Children running together need a folder each, since the file names inside it
 * are fixed.
 */
#include "support/ChildTest.h"

#if JUCE_LINUX || JUCE_BSD
 #include <algorithm>
 #include <chrono>
 #include <cstdlib>
 #include <cstring>
 #include <thread>

 #include <fcntl.h>
 #include <grp.h>
 #include <pwd.h>
 #include <signal.h>
 #include <spawn.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;

namespace varn::test
{
namespace
{
const char* const reportVariable = "VARN_CHILD_REPORT";

juce::File reportFileIn (const juce::File& folder) { return folder.getChildFile ("report.txt"); }
juce::File logFileIn (const juce::File& folder) { return folder.getChildFile ("child.log"); }

// Splits at the first '=' only, so a value may hold more of them: "a=b=c" gives key "a" and value
// "b=c". A key reported twice keeps its last value.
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

struct Running
{
    pid_t pid = 0;
    std::chrono::steady_clock::time_point deadline;
    bool done = false;
};

// Starts the child; pid 0 when it could not be started.
Running start (const ChildSpec& spec)
{
    // The child only appends, so a report left by an earlier run in this folder would be read as
    // this child's.
    reportFileIn (spec.folder).deleteFile();

    std::vector<std::string> env;
    // Matches whole names: the '=' must follow at once, so "HOME" does not match "HOMEPAGE=x". The
    // index is in bounds because strncmp has already found that many equal characters.
    const auto named = [] (const char* entry, const std::string& name)
    { return std::strncmp (entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '='; };
    for (char** e = environ; *e != nullptr; ++e)
    {
        // These are given anew below or withheld. An inherited copy would come first in the list,
        // and getenv usually returns the first match.
        bool keep = ! named (*e, "HOME") && ! named (*e, reportVariable) && ! named (*e, "XDG_RUNTIME_DIR");
        for (const auto& d : spec.drop)
            keep = keep && ! named (*e, d);
        for (const auto& s : spec.set)
            keep = keep && ! named (*e, s.substr (0, s.find ('=')));
        if (keep)
            env.push_back (*e);
    }
    if (spec.home.has_value())
        env.push_back ("HOME=" + *spec.home);
    if (std::find (spec.drop.begin(), spec.drop.end(), "XDG_RUNTIME_DIR") == spec.drop.end())
    {
        const auto runtime = spec.folder.getChildFile ("Runtime");
        // The mode is set after creation, where the umask has no say, so that a child under
        // another account can write there too.
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0777);
        env.push_back ("XDG_RUNTIME_DIR=" + runtime.getFullPathName().toStdString());
    }
    // Built up in place: gcc 12 warns (wrongly) of the bounds of a temporary in the chained form.
    std::string report (reportVariable);
    report += '=';
    report += reportFileIn (spec.folder).getFullPathName().toStdString();
    env.push_back (std::move (report));
    for (const auto& s : spec.set)
        env.push_back (s);

    // The pointers are taken only once env is complete: growing the vector moves its strings and
    // would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    // The program's own path (another account may not read this process's /proc/self/exe).
    std::string exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                filter = "--gtest_filter=" + spec.test, disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = { exe.data(), filter.data(), disabled.data(), nullptr };

    const auto working = childWorkingFolder (spec.folder);
    working.createDirectory();
    const auto logPath = logFileIn (spec.folder).getFullPathName().toStdString(), workPath = working.getFullPathName().toStdString();

    Running r;
    r.deadline = std::chrono::steady_clock::now() + std::chrono::seconds (spec.seconds);
    if (spec.runAs.has_value())
    {
        // The account may not reach this program where it lies (a checkout in a private folder):
        // it runs a link to it, or a copy, in the case's own folder, which every account may enter.
        const auto reachable = spec.folder.getChildFile ("program").getFullPathName().toStdString();
        // A hard link cannot cross file systems, for one, so a copy is the fallback. If that fails
        // too, pid stays 0 and poll reports that the child did not start.
        if (::access (reachable.c_str(), F_OK) != 0 && ::link (exe.c_str(), reachable.c_str()) != 0)
        {
            if (! juce::File (exe).copyFileTo (juce::File (reachable)) || ::chmod (reachable.c_str(), 0755) != 0)
                return r;
        }
        exe = reachable;
        // The assignment may have replaced the string's buffer, so the pointer taken earlier is
        // renewed.
        argv[0] = exe.data();

        // fork, then only system calls until the program is replaced.
        const auto account = *spec.runAs;
        // Opened before the fork, with this account's rights. Close-on-exec drops this descriptor
        // in the new program, while the copies dup2 makes as 1 and 2 stay open.
        const int logFd = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        r.pid = ::fork();
        if (r.pid == 0)
        {
            // The order matters: groups and gid must change before setuid gives up the right to
            // change them, and the working folder is entered with the starting account's rights. A
            // failure here ends the child with 126, a failed execve with 127. _exit keeps the
            // forked copy from running the parent's exit handlers.
            if (logFd < 0 || ::dup2 (logFd, 1) < 0 || ::dup2 (1, 2) < 0 || ::chdir (workPath.c_str()) != 0 || ::setgroups (0, nullptr) != 0
                || ::setgid (account.gid) != 0 || ::setuid (account.uid) != 0)
                ::_exit (126);
            ::execve (exe.c_str(), argv, envp.data());
            ::_exit (127);
        }
        if (logFd >= 0)
            ::close (logFd);
        // A failed fork gives -1, which waitpid would take as any child and kill as every process
        // it may signal.
        if (r.pid < 0)
            r.pid = 0;
        return r;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Output is opened first and then duplicated, so both streams share one file offset and do not
    // overwrite each other.
    posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np (&actions, workPath.c_str());
    if (posix_spawn (&r.pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        r.pid = 0;
    posix_spawn_file_actions_destroy (&actions);
    return r;
}

// True once the child is collected (ended, or killed at its deadline).
bool poll (Running& r, const ChildSpec& spec, ChildOutcome& outcome)
{
    if (r.done)
        return true;
    // Must come before waitpid, for which pid 0 means any child of the process group.
    if (r.pid == 0)
    {
        outcome.log = "could not start the child";
        return r.done = true;
    }

    int status = 0;
    pid_t got = ::waitpid (r.pid, &status, WNOHANG);
    // With WNOHANG, 0 means still running. Past the deadline the second wait blocks until the
    // killed child is reaped, so no zombie remains.
    if (got == 0)
    {
        if (std::chrono::steady_clock::now() < r.deadline)
            return false;
        ::kill (r.pid, SIGKILL);
        got = ::waitpid (r.pid, &status, 0);
        outcome.killed = true;
    }

    // Exit code 3 gives exited and status 3; a SIGSEGV on Linux gives status -11 without exited; a
    // deadline kill gives killed and -9. If waitpid fails, exited stays false although status
    // reads 0, which is why passed() tests both.
    outcome.exited = ! outcome.killed && got == r.pid && WIFEXITED (status);
    outcome.status = WIFEXITED (status) ? WEXITSTATUS (status) : (WIFSIGNALED (status) ? -WTERMSIG (status) : -1);
    outcome.log = logFileIn (spec.folder).loadFileAsString().getLastCharacters (3000).toStdString();
    outcome.report = readReport (reportFileIn (spec.folder));
    return r.done = true;
}
} // namespace

juce::File childWorkingFolder (const juce::File& folder) { return folder.getChildFile ("Work"); }

ChildOutcome runChildTest (const ChildSpec& spec)
{
    return runChildTests ({ spec }, 1).front();
}

std::vector<ChildOutcome> runChildTests (const std::vector<ChildSpec>& specs, int atOnce)
{
    std::vector<ChildOutcome> outcomes (specs.size());
    std::vector<Running> running (specs.size());
    size_t next = 0, finished = 0;
    std::vector<size_t> active;
    while (finished < specs.size())
    {
        // A limit below 1 counts as 1; otherwise nothing would start and the outer loop would
        // never end.
        while (next < specs.size() && (int) active.size() < std::max (1, atOnce))
        {
            running[next] = start (specs[next]);
            active.push_back (next++);
        }
        for (auto it = active.begin(); it != active.end();)
        {
            if (poll (running[*it], specs[*it], outcomes[*it]))
            {
                ++finished;
                it = active.erase (it);
            }
            else
            {
                ++it;
            }
        }
        // Skipped when every active child has just finished, so the next ones start without a
        // pause.
        if (! active.empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return outcomes;
}

std::string accountHomeFolder()
{
    std::vector<char> buffer (1 << 16);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A missing entry is no error to getpwuid_r: it returns 0 and leaves found null, so both are
    // tested.
    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};
    // Copied out here because pw_dir points into the local buffer. A home of "/" comes back empty.
    return juce::String::fromUTF8 (found->pw_dir).trimCharactersAtEnd ("/").toStdString();
}

bool isChildTest() { return std::getenv (reportVariable) != nullptr; }

void reportFromChild (const juce::String& key, const juce::String& value)
{
    const char* path = std::getenv (reportVariable);
    if (path == nullptr)
        return;
    const auto line = key + "=" + value + "\n";
    // Appended and written through at once: what comes before a crash is kept.
    const int fd = ::open (path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const auto* bytes = line.toRawUTF8();
    [[maybe_unused]] const auto written = ::write (fd, bytes, line.getNumBytesAsUTF8());
    ::fsync (fd);
    ::close (fd);
}
} // namespace varn::test
#endif
