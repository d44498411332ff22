// The editor's file choosers (LOAD… of the sample panel, IMPORT WAV… and EXPORT WAV… of the
// harmonic section, the header's Operator IMPORT, the IR chip's BROWSE…) under any HOME and any
// .config/user-dirs.dirs. The framework's dialog lists the home and desktop folders as its roots:
// a HOME of "~", "~/x", "/../~" or "x/../~" must not send it round "~" for ever, and a
// user-dirs.dirs (where it looks the desktop up) that is a FIFO or a link to a device must
// neither freeze it nor be read whole. Each case runs in a process of its own (the environment
// is the process's), which opens every chooser in turn as a real window and reports it open,
// then names the roots the dialog lists: the platform layer's folders, the ones the plug-in uses.
// Where zenity or kdialog is installed the framework starts that instead, in the home folder when
// the start folder is missing: a stand-in for zenity notes where it was started.
#include "platform/UserFolders.h"
#include "processor/PluginProcessor.h"
#include "support/ChildTest.h"
#include "support/MessagePump.h"
#include "support/Sanitizers.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/NativeEditor.h"
#include "ui/fx/page/FxPage.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/osc/SamplePanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

bool haveDisplay();

namespace
{
const char* const choosers[] = { "sample", "waveImport", "waveExport", "operator", "ir" };

template <typename T>
T* findIn (juce::Component& root)
{
    if (auto* t = dynamic_cast<T*> (&root))
        return t;
    for (auto* child : root.getChildren())
        if (auto* t = findIn<T> (*child))
            return t;
    return nullptr;
}

// The file dialog shown now, when one is.
juce::FileChooserDialogBox* shownDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)))
            if (box->isOnDesktop() && box->isVisible())
                return box;
    return nullptr;
}

// Case i of a table: the child test with HOME as given, in a folder of its own, with a patches
// folder there.
varn::test::ChildSpec childCase (const char* test, const juce::File& scratch, size_t i, const std::string& home)
{
    varn::test::ChildSpec spec;
    spec.test = test;
    spec.folder = scratch.getChildFile ("case" + juce::String ((int) i));
    spec.folder.createDirectory();
    spec.home = home;
    spec.set = { "VARN_PATCHES_DIR=" + spec.folder.getChildFile ("Patches").getFullPathName().toStdString() };
    spec.seconds = 60;
    return spec;
}

juce::String rootNamed (const juce::StringArray& names, const juce::StringArray& paths, const char* name)
{
    const int i = names.indexOf (name);
    return i >= 0 ? paths[i] : juce::String ("(none)");
}

// The child: every chooser opened and closed in turn, then the dialog's roots and the platform
// layer's folders.
TEST (ChooserHomes, DISABLED_ChoosersInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
   #if ! VARN_SANITIZED_BUILD
    // A reader that takes a device for a file runs out of this, not out of the machine.
    const rlimit data { (rlim_t) 3 << 30, (rlim_t) 3 << 30 };
    ::setrlimit (RLIMIT_DATA, &data);
   #endif
    ASSERT_TRUE (haveDisplay());

    auto processor = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditor());
    auto* editor = dynamic_cast<varn::NativeEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    editor->setSize (1129, 728);
    varn::test::reportFromChild ("editor", "made");

    auto* section = findIn<varn::HarmonicSection> (*editor);
    ASSERT_NE (section, nullptr);
    auto samplePanel = std::make_unique<varn::SamplePanel> (*processor, 0, false);
    juce::Component::SafePointer<varn::FxSlotStrip> strip (&editor->getFxPage().strip (0));

    const std::function<void()> open[] = {
        [&] { samplePanel->openFileChooser(); },
        [&] { section->chooseWaveImport(); },
        [&] { section->chooseWavExport(); },
        [&] { editor->getHeaderBar().chooseOperatorPreset(); },
        [&] { varn::FxSlotStrip::onIrMenuResult (strip, {}, 2); },
    };
    for (size_t i = 0; i < std::size (choosers); ++i)
    {
        varn::test::reportFromChild (choosers[i], "opening");
        open[i]();
        varn::test::deliverPendingMessages();
        auto* dialog = shownDialog();
        varn::test::reportFromChild (choosers[i], dialog != nullptr ? "open" : "not shown");
        if (dialog != nullptr)
            dialog->exitModalState (0);
        varn::test::deliverPendingMessages();
    }

    juce::StringArray names, paths;
    juce::FileBrowserComponent::getDefaultRoots (names, paths);
    varn::test::reportFromChild ("homeRoot", rootNamed (names, paths, "Home folder"));
    varn::test::reportFromChild ("desktopRoot", rootNamed (names, paths, "Desktop"));
    const auto home = palix::platform::userHomeFolder();
    varn::test::reportFromChild ("home", home.getFullPathName());
    varn::test::reportFromChild ("desktop", palix::platform::xdgUserFolder (home, "XDG_DESKTOP_DIR", "Desktop").getFullPathName());

    samplePanel.reset();
    made.reset();
    processor.reset();
}

// The child: the system's file dialog (here a stand-in for zenity that notes the folder it was
// started in) for a start folder that is not there, which the framework replaces by the home.
TEST (ChooserHomes, DISABLED_SystemDialogInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    const char* out = std::getenv ("VARN_DIALOG_NOTE");
    ASSERT_NE (out, nullptr);
    ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable());

    juce::FileChooser chooser ("Load sample", juce::File ("/nonexistent-varn-folder/Samples"), "*.wav");
    bool finished = false;
    chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [&finished] (const juce::FileChooser&) { finished = true; });
    const auto note = juce::File (juce::String::fromUTF8 (out));
    varn::test::pumpUntil ([&finished] { return finished; });
    varn::test::reportFromChild ("dialogStartedIn", note.loadFileAsString().trim());
    varn::test::reportFromChild ("dialogHome", juce::File (note.getFullPathName() + ".home").loadFileAsString().trim());
    varn::test::reportFromChild ("home", palix::platform::userHomeFolder().getFullPathName());
}

TEST (ChooserHomes, EveryChooserOpensWhateverHomeAndUserDirsHold)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-chooser-homes-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const auto account = varn::test::accountHomeFolder();
    ASSERT_FALSE (account.empty());
    ASSERT_NE (account, "/") << "the account needs a home of its own for this test";

    // Plain homes whose user-dirs.dirs is a FIFO, a link to a device, and a file the desktop
    // writes (naming a desktop folder of its own).
    const auto homeWithUserDirs = [&scratch] (const char* name) -> juce::File
    {
        const auto home = scratch.getChildFile (name);
        home.getChildFile (".config").createDirectory();
        return home;
    };
    const auto fifoHome = homeWithUserDirs ("FifoHome");
    ASSERT_EQ (::mkfifo (fifoHome.getChildFile (".config/user-dirs.dirs").getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeroHome = homeWithUserDirs ("ZeroHome");
    ASSERT_EQ (::symlink ("/dev/zero", zeroHome.getChildFile (".config/user-dirs.dirs").getFullPathName().toRawUTF8()), 0);
    const auto plainHome = homeWithUserDirs ("PlainHome");
    ASSERT_TRUE (plainHome.getChildFile ("Desk").createDirectory());
    ASSERT_TRUE (plainHome.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", false, false, "\n"));

    struct Case
    {
        const char* label;
        std::string home, expectedHome, expectedDesktop;
    };
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    const Case cases[] = {
        { "~", "~", account, {} },
        { "~/x", "~/x", account, {} },
        { "/../~", "/../~", account, {} },
        { "x/../~", "x/../~", account, {} },
        { "user-dirs.dirs a FIFO", path (fifoHome), path (fifoHome), path (fifoHome.getChildFile ("Desktop")) },
        { "user-dirs.dirs a link to /dev/zero", path (zeroHome), path (zeroHome), path (zeroHome.getChildFile ("Desktop")) },
        { "user-dirs.dirs naming the desktop", path (plainHome), path (plainHome), path (plainHome.getChildFile ("Desk")) },
    };

    std::vector<varn::test::ChildSpec> specs;
    for (size_t i = 0; i < std::size (cases); ++i)
        specs.push_back (childCase ("ChooserHomes.DISABLED_ChoosersInAChild", scratch, i, cases[i].home));
    const auto outcomes = varn::test::runChildTests (specs, 3);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& r = outcomes[i];
        SCOPED_TRACE (c.label);
        EXPECT_TRUE (r.passed()) << (r.killed ? "stopped and killed" : "ended with status " + std::to_string (r.status)) << "\n" << r.log;
        const auto reported = [&r] (const char* key) { const auto it = r.report.find (key); return it == r.report.end() ? std::string ("(not reached)") : it->second; };
        for (const char* chooser : choosers)
            EXPECT_EQ (reported (chooser), "open") << chooser;
        if (! r.passed())
            continue;

        // The dialog's roots are the folders the plug-in itself takes.
        EXPECT_EQ (reported ("home"), c.expectedHome);
        EXPECT_EQ (reported ("homeRoot"), c.expectedHome);
        EXPECT_EQ (reported ("desktopRoot"), reported ("desktop"));
        if (! c.expectedDesktop.empty())
        {
            EXPECT_EQ (reported ("desktop"), c.expectedDesktop);
        }
    }
    scratch.deleteRecursively();
}
} // namespace

namespace
{
TEST (ChooserHomes, TheSystemDialogStartsInTheHomeFolderWhateverHomeHolds)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-dialog-homes-" + juce::Uuid().toString());
    const auto bin = scratch.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto zenity = bin.getChildFile ("zenity");
    ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\npwd > \"$VARN_DIALOG_NOTE\"\nprintf '%s\\n' \"${HOME-(unset)}\" > \"$VARN_DIALOG_NOTE.home\"\nexit 1\n",
                                         false, false, "\n"));
    ASSERT_TRUE (zenity.setExecutePermission (true));
    const auto account = varn::test::accountHomeFolder();
    const auto plain = scratch.getChildFile ("Home");
    ASSERT_TRUE (plain.createDirectory());
    const char* path = std::getenv ("PATH");

    const std::pair<std::string, std::string> cases[] = {
        { "~", account }, { "~/x", account }, { "/../~", account }, { "x/../~", account },
        { plain.getFullPathName().toStdString(), plain.getFullPathName().toStdString() },
    };
    std::vector<varn::test::ChildSpec> specs;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto spec = childCase ("ChooserHomes.DISABLED_SystemDialogInAChild", scratch, i, cases[i].first);
        spec.set.push_back ("PATH=" + bin.getFullPathName().toStdString() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        spec.set.push_back ("VARN_DIALOG_NOTE=" + spec.folder.getChildFile ("note.txt").getFullPathName().toStdString());
        specs.push_back (spec);
    }
    const auto outcomes = varn::test::runChildTests (specs, 3);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].first);
        const auto& r = outcomes[i];
        EXPECT_TRUE (r.passed()) << (r.killed ? "stopped and killed" : "ended with status " + std::to_string (r.status)) << "\n" << r.log;
        const auto reported = [&r] (const char* key) { const auto it = r.report.find (key); return it == r.report.end() ? std::string ("(not reached)") : it->second; };
        EXPECT_EQ (reported ("dialogStartedIn"), cases[i].second);
        // The dialog program's own HOME is that folder too, not the text the host was given.
        EXPECT_EQ (reported ("dialogHome"), cases[i].second);
    }
    scratch.deleteRecursively();
}
} // namespace

namespace
{
// The child: a processor and its editor on the desktop. Where no X settings name the theme or
// the scale, the framework asks the desktop's settings programs (gsettings, dconf) as its
// desktop starts.
TEST (ChooserHomes, DISABLED_DesktopInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    ASSERT_TRUE (haveDisplay());
    auto processor = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    varn::test::deliverPendingMessages();
    varn::test::reportFromChild ("darkMode", juce::Desktop::getInstance().isDarkModeActive() ? "yes" : "no");
    varn::test::reportFromChild ("displays", juce::String (juce::Desktop::getInstance().getDisplays().displays.size()));
    editor.reset();
    processor.reset();
}

// A service account has no runtime folder: the settings programs then keep their cache below
// HOME and make the folders for it. They are started with the home folder the plug-in takes, so
// a HOME that names no folder, or a text that is none, makes nothing: not the missing folder,
// not a ".cache" or "~" in the working folder.
TEST (ChooserHomes, TheDesktopSettingsProgramsMakeNoHome)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    if (! juce::File ("/usr/bin/gsettings").existsAsFile())
        GTEST_SKIP() << "no gsettings program";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-settings-homes-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const auto missing = scratch.getChildFile ("Missing");

    const std::string cases[] = { missing.getFullPathName().toStdString(), "", "~", "~/x", "x/../~", "relative" };
    std::vector<varn::test::ChildSpec> specs;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto spec = childCase ("ChooserHomes.DISABLED_DesktopInAChild", scratch, i, cases[i]);
        spec.drop.push_back ("XDG_RUNTIME_DIR");
        spec.drop.push_back ("XDG_CACHE_HOME");
        specs.push_back (spec);
    }
    const auto outcomes = varn::test::runChildTests (specs, 3);
    // A settings program the child left running has its time to make what it makes.
    juce::Thread::sleep (1000);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE ("HOME=\"" + cases[i] + "\"");
        const auto& r = outcomes[i];
        EXPECT_TRUE (r.passed()) << (r.killed ? "stopped and killed" : "ended with status " + std::to_string (r.status)) << "\n" << r.log;
        juce::StringArray made;
        for (const auto& f : varn::test::childWorkingFolder (specs[i].folder).findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*", juce::File::FollowSymlinks::no))
            made.add (f.getFileName());
        for (const auto& f : varn::test::childWorkingFolder (specs[i].folder).findChildFiles (juce::File::findFilesAndDirectories, false, ".*", juce::File::FollowSymlinks::no))
            made.addIfNotAlreadyThere (f.getFileName());
        EXPECT_EQ (made.joinIntoString (", "), juce::String()) << "made in the working folder";
    }
    EXPECT_FALSE (missing.exists()) << "the missing home was made";
    scratch.deleteRecursively();
}
} // namespace
