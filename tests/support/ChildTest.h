#pragma once

// One test of this program run in a process of its own, for what concerns the whole process:
// its environment (HOME, which the framework and the plug-in read), or a fault that would end
// or freeze it. The parent names a DISABLED_ test of the same program; the child reports what
// it saw as "key=value" lines in a file, a line at a time, so that what it got through before
// it died or stopped is kept. POSIX only.
#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace varn::test
{
struct ChildAccount
{
    uid_t uid = 0;
    gid_t gid = 0;
};

struct ChildSpec
{
    std::string test;                 // "Suite.DISABLED_Name"
    juce::File folder;                // gets report.txt, child.log and the working folder
    std::optional<std::string> home;  // HOME for the child; unset when none
    std::vector<std::string> drop;    // further variables the child does not get
    std::vector<std::string> set;     // "NAME=value" entries the child gets
    int seconds = 120;                // then it is killed
    std::optional<ChildAccount> runAs;  // another account to run it as (when this one may)
};

struct ChildOutcome
{
    bool exited = false;   // it ended by itself (with status)
    bool killed = false;   // it ran past its time
    int status = 0;        // exit code, or minus the signal that ended it
    std::string log;       // the end of what it wrote
    std::map<std::string, std::string> report;

    bool passed() const noexcept { return exited && status == 0; }
};

// The working folder the child starts in: `folder`'s "Work" (a relative HOME names a place in it).
// The child also gets a runtime folder there (XDG_RUNTIME_DIR, as a desktop session has one):
// where no X settings name the desktop's theme, the framework asks the gsettings program, whose
// settings backend keeps a cache in the runtime folder and without one below HOME, whatever HOME
// is, so what the child makes below HOME is its own doing. A spec that drops XDG_RUNTIME_DIR
// gets none (as a service account has none).
juce::File childWorkingFolder (const juce::File& folder);

ChildOutcome runChildTest (const ChildSpec& spec);

// Several children at once, each outcome in the order of the specs.
std::vector<ChildOutcome> runChildTests (const std::vector<ChildSpec>& specs, int atOnce);

// The account's home as the system's user database gives it (a separator at its end dropped).
std::string accountHomeFolder();

// In the child: whether it runs as one (the report's variable is set), and one line of its
// report, written through at once.
bool isChildTest();
void reportFromChild (const juce::String& key, const juce::String& value);
} // namespace varn::test
