// What the editor hands to the framework's dialogs and to the programs the framework starts. The
// framework's own file dialog reads the folder it shows itself and draws the names it finds; the
// system's dialog (zenity) and the folder opener (xdg-open) are programs of their own. Each case
// runs in a process of its own (the environment and the working folder are the process's, and a
// name that ends it must not end the test), which opens the dialogs or SHOW FOLDER of the real
// editor; stand-ins for zenity and xdg-open on PATH note how they were started.
#include "platform/TextRules.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "support/ChildTest.h"
#include "support/MessagePump.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/NativeEditor.h"
#include "ui/editor/PatchBox.h"
#include "ui/fx/page/FxPage.h"
#include "ui/osc/SamplePanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool haveDisplay();

namespace
{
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

juce::FileChooserDialogBox* shownDialog()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (modal.getModalComponent (i)))
            if (box->isOnDesktop() && box->isVisible())
                return box;
    return nullptr;
}

std::string pathOf (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

std::string reported (const varn::test::ChildOutcome& r, const char* key)
{
    const auto it = r.report.find (key);
    return it == r.report.end() ? std::string ("(not reached)") : it->second;
}

std::string failure (const varn::test::ChildOutcome& r)
{
    return (r.killed ? std::string ("stopped and killed") : "ended with status " + std::to_string (r.status)) + "\n" + r.log;
}

varn::test::ChildSpec childCase (const char* test, const juce::File& scratch, size_t i)
{
    varn::test::ChildSpec spec;
    spec.test = test;
    spec.folder = scratch.getChildFile ("case" + juce::String ((int) i));
    spec.folder.createDirectory();
    spec.home = pathOf (spec.folder.getChildFile ("Home"));
    spec.folder.getChildFile ("Home").createDirectory();
    spec.seconds = 90;
    return spec;
}

// A stand-in program in bin: the script's text.
juce::File standIn (const juce::File& bin, const char* name, const char* script)
{
    const auto program = bin.getChildFile (name);
    bin.createDirectory();
    program.replaceWithText (juce::String ("#!/bin/sh\n") + script, false, false, "\n");
    program.setExecutePermission (true);
    ::chmod (bin.getFullPathName().toRawUTF8(), 0755);
    return program;
}

std::string pathWith (const juce::File& bin)
{
    const char* path = std::getenv ("PATH");
    return "PATH=" + pathOf (bin) + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

// Waits, delivering messages, until done() or `ms` have passed.
bool waitFor (const std::function<bool()>& done, int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        varn::test::deliverPendingMessages();
        juce::Thread::sleep (10);
    }
    return true;
}

//==============================================================================
// The framework's file dialog over folders with names that are not UTF-8: LOAD… of the sample
// panel starts in the Samples folder, IMPORT OPERATOR PRESET… in the home folder.

TEST (FrameworkDialog, DISABLED_ListsInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    ASSERT_TRUE (haveDisplay());
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable()) << "this case is for the framework's own dialog";

    auto processor = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditor());
    auto* editor = dynamic_cast<varn::NativeEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    editor->setSize (1129, 728);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto samplePanel = std::make_unique<varn::SamplePanel> (*processor, 0, false);

    const std::pair<const char*, std::function<void()>> dialogs[] = {
        { "sample", [&] { samplePanel->openFileChooser(); } },
        { "operator", [&] { editor->getHeaderBar().chooseOperatorPreset(); } },
    };
    for (const auto& [name, open] : dialogs)
    {
        const juce::String key (name);
        open();
        juce::FileChooserDialogBox* dialog = nullptr;
        ASSERT_TRUE (waitFor ([&] { return (dialog = shownDialog()) != nullptr; }, 10000)) << name;
        auto* list = findIn<juce::FileListComponent> (*dialog);
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (waitFor ([&] { return ! list->directoryContentsList.isStillLoading(); }, 20000));
        // The rows drawn, as the window draws them, and then on the screen.
        const auto picture = dialog->createComponentSnapshot (dialog->getLocalBounds());
        dialog->repaint();
        waitFor ([] { return false; }, 300);

        juce::StringArray rows;
        for (int i = 0; i < list->directoryContentsList.getNumFiles(); ++i)
            rows.add (palix::platform::outsideTextShown (list->directoryContentsList.getFile (i).getFileName()));
        rows.sort (false);
        varn::test::reportFromChild (key + "Rows", rows.joinIntoString ("|"));
        varn::test::reportFromChild (key, picture.isValid() ? "drawn" : "not drawn");
        dialog->exitModalState (0);
        varn::test::deliverPendingMessages();
    }
    samplePanel.reset();
    made.reset();
    processor.reset();
}

TEST (FrameworkDialog, ListsEveryFolderAndOnlyNamesInUtf8)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-dialog-names-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    // No zenity nor kdialog to be found: the framework's own dialog serves.
    const auto emptyBin = scratch.getChildFile ("bin");
    ASSERT_TRUE (emptyBin.createDirectory());

    struct Case
    {
        const char* label;
        std::string name;   // bytes
    };
    const Case cases[] = {
        { "0xFF at the end", "S\xff" },
        { "a sequence cut short", "Cut\xe2\x82" },
        { "Latin-1", "Caf\xe9" },
    };
    std::vector<varn::test::ChildSpec> specs;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto spec = childCase ("FrameworkDialog.DISABLED_ListsInAChild", scratch, i);
        const auto library = spec.folder.getChildFile ("Library");
        const auto samples = library.getChildFile ("Samples");
        const auto home = juce::File (juce::String (*spec.home));
        ASSERT_TRUE (samples.getChildFile ("Good").createDirectory());
        ASSERT_TRUE (samples.getChildFile ("kick.wav").replaceWithText ("RIFF"));
        ASSERT_TRUE (home.getChildFile ("Good").createDirectory());
        // A folder and a sample file of the name in the Samples folder, a folder of it in the home.
        ASSERT_EQ (::mkdir ((pathOf (samples) + "/" + cases[i].name).c_str(), 0755), 0);
        const int fd = ::open ((pathOf (samples) + "/" + cases[i].name + ".wav").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
        ASSERT_EQ (::mkdir ((pathOf (home) + "/D" + cases[i].name).c_str(), 0755), 0);
        spec.set = { "VARN_PATCHES_DIR=" + pathOf (library.getChildFile ("Patches")), "PATH=" + pathOf (emptyBin) };
        specs.push_back (spec);
    }
    const auto outcomes = varn::test::runChildTests (specs, 3);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].label);
        const auto& r = outcomes[i];
        EXPECT_TRUE (r.passed()) << failure (r);
        EXPECT_EQ (reported (r, "sample"), "drawn");
        EXPECT_EQ (reported (r, "operator"), "drawn");
        // The names that are not UTF-8 are left out; the others are listed.
        EXPECT_EQ (reported (r, "sampleRows"), "Good|kick.wav");
        EXPECT_EQ (reported (r, "operatorRows"), "Good");
    }
    scratch.deleteRecursively();
}

//==============================================================================
// SHOW FOLDER of the sample menu, SHOW PRESETS FOLDER and the IR chip's SHOW FOLDER below a
// folder whose name a shell would read as a command, a variable, an escape or a quote.

const char* const openerScript = "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \"$VARN_OPENER_NOTE\"\n";

int notedCalls (const juce::File& note)
{
    juce::StringArray lines;
    note.readLines (lines);
    int calls = 0;
    for (int i = 0; i < lines.size(); i += lines[i].getIntValue() + 1)
        if (lines[i].isNotEmpty())
            ++calls;
    return calls;
}

TEST (Openers, DISABLED_ShowFoldersInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    ASSERT_TRUE (haveDisplay());
    const char* out = std::getenv ("VARN_OPENER_NOTE");
    ASSERT_NE (out, nullptr);
    const juce::File note (juce::String::fromUTF8 (out));

    auto processor = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditor());
    auto* editor = dynamic_cast<varn::NativeEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    editor->setSize (1129, 728);
    auto samplePanel = std::make_unique<varn::SamplePanel> (*processor, 0, false);
    juce::Component::SafePointer<varn::FxSlotStrip> strip (&editor->getFxPage().strip (0));
    auto& patchBox = editor->getHeaderBar().getPatchBox();
    ASSERT_TRUE (patchBox.onShowFolder != nullptr);

    const std::pair<const char*, std::function<void()>> reveals[] = {
        { "sample", [&] { samplePanel->onSampleMenuResult (2, {}); } },
        { "presets", [&] { patchBox.onShowFolder(); } },
        { "ir", [&] { varn::FxSlotStrip::onIrMenuResult (strip, {}, 3); } },
    };
    int calls = 0;
    for (const auto& [name, reveal] : reveals)
    {
        reveal();
        ++calls;
        varn::test::reportFromChild (name, waitFor ([&] { return notedCalls (note) >= calls; }, 10000) ? "opened" : "no opener");
    }
    samplePanel.reset();
    made.reset();
    processor.reset();
}

TEST (Openers, ShowFolderHandsTheFolderToTheOpenerAsOneArgument)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-openers-" + juce::Uuid().toString());
    const auto bin = scratch.getChildFile ("bin");
    standIn (bin, "xdg-open", openerScript);

    const char* const names[] = { "$(touch PWNED)", "`touch PWNED`", "$HOME", "back\\slash", "q\"uote", "it's" };
    std::vector<varn::test::ChildSpec> specs;
    std::vector<juce::File> libraries;
    for (size_t i = 0; i < std::size (names); ++i)
    {
        auto spec = childCase ("Openers.DISABLED_ShowFoldersInAChild", scratch, i);
        const auto library = spec.folder.getChildFile (names[i]);
        ASSERT_TRUE (library.getChildFile ("IRs").createDirectory());
        libraries.push_back (library);
        spec.set = { "VARN_PATCHES_DIR=" + pathOf (library.getChildFile ("Patches")), pathWith (bin),
                     "VARN_OPENER_NOTE=" + pathOf (spec.folder.getChildFile ("opener.txt")) };
        specs.push_back (spec);
    }
    const auto outcomes = varn::test::runChildTests (specs, 3);
    juce::Thread::sleep (500);
    for (size_t i = 0; i < std::size (names); ++i)
    {
        SCOPED_TRACE (names[i]);
        const auto& r = outcomes[i];
        EXPECT_TRUE (r.passed()) << failure (r);
        for (const char* reveal : { "sample", "presets", "ir" })
            EXPECT_EQ (reported (r, reveal), "opened") << reveal;
        // Each call: one argument, the folder exactly.
        const auto folder = [&] (const char* child) { return pathOf (libraries[i].getChildFile (child)); };
        EXPECT_EQ (specs[i].folder.getChildFile ("opener.txt").loadFileAsString().toStdString(),
                   "1\n" + folder ("Samples") + "\n1\n" + folder ("Patches") + "\n1\n" + folder ("IRs") + "\n");
        // No command ran: nothing was made in the working folder or anywhere in the case's.
        EXPECT_EQ (specs[i].folder.findChildFiles (juce::File::findFiles, true, "PWNED").size(), 0);
    }
    scratch.deleteRecursively();
}

//==============================================================================
// The system's file dialog (a stand-in for zenity that notes its working folder and its
// environment, and waits until the test lets it go) leaves the host's working folder and
// environment as they were, before, during and after it; it gets its start folder, its window
// and the XDG base folders that are plain full paths.

const char* const dialogScript =
    "pwd > \"$VARN_DIALOG_NOTE.pwd\"\n"
    "for v in WINDOWID XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_RUNTIME_DIR; do\n"
    "  eval \"printf '%s\\n' \\\"\\${$v-(unset)}\\\"\" > \"$VARN_DIALOG_NOTE.$v\"\n"
    "done\n"
    "i=0; while [ ! -e \"$VARN_DIALOG_NOTE.go\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
    "exit 1\n";

TEST (SystemDialog, DISABLED_DialogInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    ASSERT_TRUE (haveDisplay());
    const char* out = std::getenv ("VARN_DIALOG_NOTE");
    const char* start = std::getenv ("VARN_DIALOG_START");
    ASSERT_TRUE (out != nullptr && start != nullptr);
    const auto note = juce::String::fromUTF8 (out);
    const auto noted = [&note] (const char* what) { return juce::File (note + "." + what).loadFileAsString().trim(); };
    ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable());

    // A window of the process at the front, whose id the dialog is given.
    juce::DocumentWindow window ("VARN", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setBounds (10, 10, 300, 200);
    window.setVisible (true);
    varn::test::takeKeyboardFocus (window, 5000);
    const auto* top = juce::TopLevelWindow::getActiveTopLevelWindow();
    varn::test::reportFromChild ("topWindow", top != nullptr ? juce::String ((juce::uint64) (juce::pointer_sized_uint) top->getWindowHandle())
                                                             : juce::String ("(none)"));

    const auto before = juce::File::getCurrentWorkingDirectory();
    const char* windowIdBefore = std::getenv ("WINDOWID");
    varn::test::reportFromChild ("windowIdBefore", windowIdBefore != nullptr ? windowIdBefore : "(unset)");

    juce::FileChooser chooser ("Load sample", juce::File (juce::String::fromUTF8 (start)), "*.wav");
    bool finished = false;
    chooser.launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [&finished] (const juce::FileChooser&) { finished = true; });
    const bool started = waitFor ([&] { return juce::File (note + ".XDG_RUNTIME_DIR").existsAsFile(); }, 10000);
    varn::test::reportFromChild ("started", started ? "yes" : "no");
    const char* windowIdDuring = std::getenv ("WINDOWID");
    varn::test::reportFromChild ("windowIdDuring", windowIdDuring != nullptr ? windowIdDuring : "(unset)");
    varn::test::reportFromChild ("sameFolderDuring", juce::File::getCurrentWorkingDirectory() == before ? "yes" : "no");
    juce::File (note + ".go").create();
    waitFor ([&] { return finished; }, 20000);
    varn::test::reportFromChild ("finished", finished ? "yes" : "no");
    varn::test::reportFromChild ("sameFolderAfter", juce::File::getCurrentWorkingDirectory() == before ? "yes" : "no");
    const char* windowIdAfter = std::getenv ("WINDOWID");
    varn::test::reportFromChild ("windowIdAfter", windowIdAfter != nullptr ? windowIdAfter : "(unset)");

    for (const char* v : { "pwd", "WINDOWID", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR" })
        varn::test::reportFromChild (juce::String ("dialog.") + v, noted (v));
}

TEST (SystemDialog, LeavesTheHostsWorkingFolderAndEnvironmentAndGetsOnlyPlainXdgFolders)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-dialog-folders-" + juce::Uuid().toString());
    const auto bin = scratch.getChildFile ("bin");
    standIn (bin, "zenity", dialogScript);
    const auto plain = scratch.getChildFile ("Plain");
    for (const char* f : { "config", "cache", "data", "runtime" })
        ASSERT_TRUE (plain.getChildFile (f).createDirectory());

    // The forms of each XDG value, and what the dialog gets: a plain full path as it is, no value
    // for a text that is none ("~" and a relative text name folders in the dialog's working
    // folder, "/../~" one at the root).
    struct Case
    {
        const char* label;
        std::string config, cache, data, runtime;
        bool passed;
    };
    const Case cases[] = {
        { "~", "~", "~", "~", "~", false },
        { "relative", "relc", "relc", "reld", "relr", false },
        { "/../~", "/../~", "/../~", "/../~", "/../~", false },
        { "~/x", "~/x", "~/x", "~/x", "~/x", false },
        { "plain full paths", pathOf (plain.getChildFile ("config")), pathOf (plain.getChildFile ("cache")),
          pathOf (plain.getChildFile ("data")), pathOf (plain.getChildFile ("runtime")), true },
    };
    std::vector<varn::test::ChildSpec> specs;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto spec = childCase ("SystemDialog.DISABLED_DialogInAChild", scratch, i);
        const auto start = spec.folder.getChildFile ("Library/Samples");
        ASSERT_TRUE (start.createDirectory());
        spec.set = { pathWith (bin), "VARN_DIALOG_NOTE=" + pathOf (spec.folder.getChildFile ("note")),
                     "VARN_DIALOG_START=" + pathOf (start), "XDG_CONFIG_HOME=" + cases[i].config,
                     "XDG_CACHE_HOME=" + cases[i].cache, "XDG_DATA_HOME=" + cases[i].data,
                     "XDG_RUNTIME_DIR=" + cases[i].runtime };
        spec.drop = { "WINDOWID", "XDG_RUNTIME_DIR" };
        specs.push_back (spec);
    }
    const auto outcomes = varn::test::runChildTests (specs, 3);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.label);
        const auto& r = outcomes[i];
        EXPECT_TRUE (r.passed()) << failure (r);
        EXPECT_EQ (reported (r, "started"), "yes");
        EXPECT_EQ (reported (r, "finished"), "yes");
        EXPECT_EQ (reported (r, "sameFolderDuring"), "yes");
        EXPECT_EQ (reported (r, "sameFolderAfter"), "yes");
        EXPECT_EQ (reported (r, "windowIdDuring"), "(unset)");
        EXPECT_EQ (reported (r, "windowIdAfter"), "(unset)");
        // The dialog starts in its folder, over the window of the process that is at the front.
        EXPECT_EQ (reported (r, "dialog.pwd"), pathOf (specs[i].folder.getChildFile ("Library/Samples")));
        if (reported (r, "topWindow") != "(none)")
        {
            EXPECT_EQ (reported (r, "dialog.WINDOWID"), reported (r, "topWindow"));
        }
        const auto expected = [&c] (const std::string& value) { return c.passed ? value : std::string ("(unset)"); };
        EXPECT_EQ (reported (r, "dialog.XDG_CONFIG_HOME"), expected (c.config));
        EXPECT_EQ (reported (r, "dialog.XDG_CACHE_HOME"), expected (c.cache));
        EXPECT_EQ (reported (r, "dialog.XDG_DATA_HOME"), expected (c.data));
        EXPECT_EQ (reported (r, "dialog.XDG_RUNTIME_DIR"), expected (c.runtime));
    }
    scratch.deleteRecursively();
}

//==============================================================================
// An account without a home folder: no program that would make one is started. The dialog is
// the framework's own, and SHOW FOLDER opens nothing.

TEST (SystemDialog, DISABLED_NoHomeInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    ASSERT_TRUE (haveDisplay());
    const char* out = std::getenv ("VARN_DIALOG_NOTE");
    ASSERT_NE (out, nullptr);
    const auto note = juce::String::fromUTF8 (out);
    varn::test::reportFromChild ("systemDialog", juce::FileChooser::isPlatformDialogAvailable() ? "offered" : "not offered");

    auto processor = std::make_unique<PALIXAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditor());
    auto* editor = dynamic_cast<varn::NativeEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    auto samplePanel = std::make_unique<varn::SamplePanel> (*processor, 0, false);
    samplePanel->openFileChooser();
    juce::FileChooserDialogBox* dialog = nullptr;
    varn::test::reportFromChild ("dialog", waitFor ([&] { return (dialog = shownDialog()) != nullptr; }, 3000) ? "framework" : "none");
    if (dialog != nullptr)
        dialog->exitModalState (0);
    varn::test::deliverPendingMessages();

    samplePanel->onSampleMenuResult (2, {});
    waitFor ([] { return false; }, 1000);
    varn::test::reportFromChild ("started", juce::File (note + ".pwd").exists() || juce::File (note + ".opener").exists() ? "yes" : "no");
    samplePanel.reset();
    made.reset();
    processor.reset();
}

TEST (SystemDialog, WithoutAHomeNoProgramThatMakesOneIsStarted)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    varn::test::ChildAccount account;
    {
        passwd entry {}, *found = nullptr;
        std::vector<char> buffer (16384);
        if (::geteuid() != 0 || ::getpwnam_r ("nobody", &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
            || juce::File (juce::String::fromUTF8 (entry.pw_dir)).exists())
            GTEST_SKIP() << "needs root and an account \"nobody\" whose home folder does not exist";
        account.uid = entry.pw_uid;
        account.gid = entry.pw_gid;
    }
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-dialog-nohome-" + juce::Uuid().toString());
    const auto bin = scratch.getChildFile ("bin");
    standIn (bin, "zenity", "pwd > \"$VARN_DIALOG_NOTE.pwd\"\nexit 1\n");
    standIn (bin, "xdg-open", "printf '%s\\n' \"$@\" > \"$VARN_DIALOG_NOTE.opener\"\n");
    ::chmod (scratch.getFullPathName().toRawUTF8(), 0777);

    auto spec = childCase ("SystemDialog.DISABLED_NoHomeInAChild", scratch, 0);
    spec.home.reset();
    spec.runAs = account;
    const auto library = spec.folder.getChildFile ("Library");
    ASSERT_TRUE (library.getChildFile ("Patches").createDirectory());
    for (const auto& f : { scratch, spec.folder, library, library.getChildFile ("Patches") })
        ::chmod (f.getFullPathName().toRawUTF8(), 0777);
    spec.set = { pathWith (bin), "VARN_DIALOG_NOTE=" + pathOf (spec.folder.getChildFile ("note")),
                 "VARN_PATCHES_DIR=" + pathOf (library.getChildFile ("Patches")) };
    const auto r = varn::test::runChildTest (spec);
    EXPECT_TRUE (r.passed()) << failure (r);
    EXPECT_EQ (reported (r, "systemDialog"), "not offered");
    EXPECT_EQ (reported (r, "dialog"), "framework");
    EXPECT_EQ (reported (r, "started"), "no");
    scratch.deleteRecursively();
}

//==============================================================================
// A program that answers for no folder: the framework asks for none of its own where its
// desktop starts, so a HOME that the framework would expand without end ("~") ends nothing.

TEST (FrameworkLookups, DISABLED_DesktopWithoutLookupsInAChild)
{
    ASSERT_TRUE (varn::test::isChildTest());
    // Before the desktop starts, which asks its questions once.
    juce::File::setUserFolderLookups (nullptr, nullptr);
    ASSERT_TRUE (haveDisplay());
    juce::Component window;
    window.setBounds (0, 0, 200, 100);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    varn::test::deliverPendingMessages();
    varn::test::reportFromChild ("darkMode", juce::Desktop::getInstance().isDarkModeActive() ? "yes" : "no");
    varn::test::reportFromChild ("displays", juce::String (juce::Desktop::getInstance().getDisplays().displays.size()));
    window.removeFromDesktop();
}

TEST (FrameworkLookups, AProgramThatSetsNoLookupsOpensAWindowWhateverHomeHolds)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display";
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-no-lookups-" + juce::Uuid().toString());
    ASSERT_TRUE (scratch.createDirectory());
    const char* const homes[] = { "~", "~/x", "/../~" };
    std::vector<varn::test::ChildSpec> specs;
    for (size_t i = 0; i < std::size (homes); ++i)
    {
        auto spec = childCase ("FrameworkLookups.DISABLED_DesktopWithoutLookupsInAChild", scratch, i);
        spec.home = homes[i];
        specs.push_back (spec);
    }
    const auto outcomes = varn::test::runChildTests (specs, 3);
    for (size_t i = 0; i < std::size (homes); ++i)
    {
        SCOPED_TRACE (homes[i]);
        EXPECT_TRUE (outcomes[i].passed()) << failure (outcomes[i]);
        EXPECT_NE (reported (outcomes[i], "darkMode"), "(not reached)");
    }
    scratch.deleteRecursively();
}
} // namespace
