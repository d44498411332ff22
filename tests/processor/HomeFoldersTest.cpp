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

#include <cstdlib>
#include <string>
#include <vector>

#if JUCE_LINUX
 #include "support/ChildTest.h"

 #include <pwd.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// A host may start the plug-in with any HOME: "~" or "~/x" (a shell that did not expand it), "",
// a relative text, bytes that are not UTF-8, a text that folds to "~" ("/../~", "x/../~"). Each
// case makes an instance and opens its editor in a process of its own (the environment is the
// process's) and reports every folder the plug-in takes from the home folder; each must be a
// plain full path the test can name: the case's own folder when HOME is one, otherwise the
// account's home from the user database. The host's HOME stays as it was.
namespace
{
#if JUCE_LINUX
const char* const ownPatchesVariable = "VARN_HOME_CASE_OWN_PATCHES";

// Runs the child test with HOME as given (unset for nullptr) and the other variables set, as
// the account `runAs` when one is given.
varn::test::ChildOutcome runChild (const juce::File& folder, const char* home, const std::vector<std::string>& extra,
                                   const varn::test::ChildAccount* runAs = nullptr)
{
    varn::test::ChildSpec spec;
    spec.test = "HomeFolders.DISABLED_InstanceInAChild";
    spec.folder = folder;
    if (home != nullptr)
        spec.home = home;
    spec.drop = { "VARN_PATCHES_DIR", ownPatchesVariable };
    spec.set = extra;
    if (runAs != nullptr)
        spec.runAs = *runAs;
    return varn::test::runChildTest (spec);
}

// The child: one instance, then every folder it takes from the home folder.
TEST (HomeFolders, DISABLED_InstanceInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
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

    const auto add = [] (const char* key, const juce::String& path) { varn::test::reportFromChild (key, path); };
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
    add ("redacted", varn::diag::redactText (home.getChildFile ("Pad.varn").getFullPathName(), 200));
    add ("installed", palix::factoryPatchesInstalled() ? "1" : "0");
    const char* now = std::getenv ("HOME");
    add ("homeKept", (now != nullptr) == hadHome && (now == nullptr || heldHome == now) ? "1" : "0");
    processor.reset();
}

TEST (HomeFolders, EveryHomeMakesAnInstanceWithPlainFolders)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-homes-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const auto account = varn::test::accountHomeFolder();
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
    ASSERT_TRUE (reference.passed()) << reference.log;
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
        { "/../~", "/../~", false, false },
        { "x/../~", "x/../~", false, false },
        { "/../~/x", "/../~/x", false, false },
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

    const auto working = varn::test::childWorkingFolder (scratch);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto patches = patchesFor (c.label);
        std::vector<std::string> extra;
        if (c.ownFolder)
            extra.push_back (std::string (ownPatchesVariable).append ("=1"));
        else
            extra.push_back ("VARN_PATCHES_DIR=" + patches.getFullPathName().toStdString());

        const auto result = runChild (scratch, c.unset ? nullptr : c.home.c_str(), extra);
        // Each case on its own: one that kills the instance does not hide the others.
        const bool made = result.passed() && result.report.size() == 13u;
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
    varn::test::ChildAccount account;
    std::string accountHome;
    {
        std::vector<char> buffer (1 << 16);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::geteuid() == 0 && ::getpwnam_r ("nobody", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        {
            account = { found->pw_uid, found->pw_gid };
            accountHome = found->pw_dir != nullptr ? found->pw_dir : "";
        }
        else if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        {
            account = { found->pw_uid, found->pw_gid };
            accountHome = found->pw_dir != nullptr ? found->pw_dir : "";
        }
    }
    if (accountHome.empty() || juce::File (accountHome).exists() || (account.uid != ::getuid() && ::geteuid() != 0))
        GTEST_SKIP() << "no account without a home to run as";

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-nohome-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    ASSERT_EQ (::chmod (scratch.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_TRUE (varn::test::childWorkingFolder (scratch).createDirectory());
    ASSERT_EQ (::chmod (varn::test::childWorkingFolder (scratch).getFullPathName().toRawUTF8(), 0777), 0);
    const auto gone = scratch.getChildFile ("Gone");

    for (const auto& home : { gone.getFullPathName().toStdString(), accountHome })
    {
        SCOPED_TRACE (home);
        const auto result = runChild (scratch, home.c_str(), { std::string (ownPatchesVariable).append ("=1") },
                                      account.uid != ::getuid() ? &account : nullptr);
        ASSERT_TRUE (result.passed() && result.report.size() == 13u)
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
