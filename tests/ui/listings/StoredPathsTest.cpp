// A host session names operator A's sample and an IR slot's file by texts the loaders refuse: a
// home-folder form ("~user/...", "~nosuch/x") or a folded one ("/x/../y"). With the editor open,
// the sample panel and the IR chip tell the loader's reason, and the look-up behind that opens
// nothing, although the framework's own reading of each text reaches a real file (the user's
// home, the working folder, the folded path). A text that names a FIFO or a device is refused as
// what it is, found out without opening it.
#include "state/ScratchPatchesFolder.h"
#include "support/Gallery.h"
#include "../../platform/BlockingPaths.h"

#include "engine/fx/FxMappings.h"
#include "platform/FileAccess.h"
#include "processor/PluginProcessor.h"
#include "ui/base/AudioRefusal.h"
#include "ui/editor/NativeEditor.h"
#include "ui/fx/editors/IrChip.h"
#include "ui/fx/page/FxPage.h"
#include "ui/base/Palette.h"
#include "ui/harmonics/HarmonicSection.h"
#include "ui/osc/SourcePanelHost.h"
#include "ui/osc/SamplePanel.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <pwd.h>
 #include <sys/inotify.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX
namespace
{
// Every open of a file in the watched folders, as the kernel reports it.
class OpenWatch
{
public:
    OpenWatch() : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool watch (const juce::File& folder)
    {
        const int w = inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS);
        if (w < 0)
            return false;
        folders[w] = folder.getFullPathName();
        return true;
    }

    // "<folder>/<name>" for each open or read since the last call.
    juce::StringArray events()
    {
        juce::StringArray out;
        alignas (inotify_event) char buffer[8192];
        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*> (buffer + at);
                out.add (folders[e->wd] + "/" + (e->len > 0 ? juce::String::fromUTF8 (e->name) : juce::String()));
                at += (ssize_t) sizeof (inotify_event) + (ssize_t) e->len;
            }
        }
        return out;
    }

    bool ok() const noexcept { return fd >= 0; }

private:
    int fd;
    std::map<int, juce::String> folders;
};

class StoredPathsFixture : public varn::test::ScratchPatchesFolder
{
protected:
    StoredPathsFixture() : ScratchPatchesFolder ("varn-storedpaths-", "VARN/Patches", true) { factorySetInstalled = true; }

    void TearDown() override
    {
        editor.reset();
        proc.reset();
        cwdBefore.setAsCurrentWorkingDirectory();
        if (homeFolder != juce::File())
            homeFolder.deleteRecursively();
        ScratchPatchesFolder::TearDown();
    }

    // A session whose operator A plays SAMPLE from `text` and whose slot 0 is a REVERB in its IR
    // algorithm with the IR file `text`, as the host hands it back.
    juce::MemoryBlock sessionNaming (const juce::String& text)
    {
        PALIXAudioProcessor host;
        const auto set = [&host] (const char* id, float plain)
        {
            auto* p = host.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        };
        set ("op.A.src", 5.0f);
        set ("fx.0.type", (float) palix::fxtype::reverb);
        set ("fx.stackBound0", 1.0f);
        set ("fx.stackBound1", 1.0f);
        host.parameters.getParameter ("fx.0.p5")->setValueNotifyingHost (0.9f);
        PALIXAudioProcessor::OperatorSampleRef ref;
        ref.path = text;
        host.setOperatorSample (0, ref, nullptr);
        host.setFxIr (0, text, {});
        juce::MemoryBlock state;
        host.getStateInformation (state);
        return state;
    }

    // Restores the session naming `text` and opens the editor on it; then the sample panel and
    // the IR chip of slot 0 must show REFUSED with the loaders' reasons, each holding `why`.
    void expectRefusedInTheEditor (const juce::String& text, const juce::String& why)
    {
        const auto session = sessionNaming (text);
        editor.reset();
        proc->setStateInformation (session.getData(), (int) session.getSize());
        ASSERT_EQ (proc->getOperatorSampleRef (0).path, text) << "the text is kept";
        ASSERT_TRUE (proc->isOperatorSampleMissing (0));
        ASSERT_EQ (proc->getFxIrPath (0).path, text);
        ASSERT_TRUE (proc->isFxIrMissing (0));

        editor.reset (dynamic_cast<varn::NativeEditor*> (proc->createEditor()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (1129, 728);

        // The sample panel: REFUSED with the loader's reason.
        auto* samples = dynamic_cast<varn::SamplePanel*> (editor->getMainPage().getHarmonicSection().getSourcePanel());
        ASSERT_NE (samples, nullptr);
        const auto sampleReason = proc->getOperatorSampleRefusal (0);
        EXPECT_TRUE (sampleReason.contains (why)) << sampleReason;
        EXPECT_EQ (samples->getRefusal(), varn::reasonAsTail (sampleReason));
        EXPECT_TRUE (samples->fileLabel().startsWith ("REFUSED")) << samples->fileLabel();
        EXPECT_EQ (varn::sampleLoadFailure (text, sampleReason),
                   text.fromLastOccurrenceOf ("/", false, false) + juce::String::fromUTF8 (" \xc2\xb7 ")
                       + varn::reasonAsTail (sampleReason));

        // The IR chip of slot 0: IR REFUSED, its help with the loader's reason.
        auto& strip = editor->getFxPage().strip (0);
        strip.refreshIrState();
        const auto irReason = varn::reasonAsTail (proc->getFxIrRefusal (0));
        EXPECT_TRUE (irReason.contains (why)) << irReason;
        EXPECT_TRUE (strip.irChipText().startsWith ("IR REFUSED")) << strip.irChipText();
        EXPECT_EQ (strip.irChip->refusal(), irReason);
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::NativeEditor> editor;
    juce::File cwdBefore = juce::File::getCurrentWorkingDirectory(), homeFolder;
};
} // namespace

TEST_F (StoredPathsFixture, RefusedSampleAndIrTextsShowTheLoadersReasonAndOpenNothing)
{
    OpenWatch opens;
    ASSERT_TRUE (opens.ok());
    const auto words = [] (const juce::File& f) { return f.getParentDirectory().createDirectory().wasOk() && f.replaceWithText ("words, not samples"); };

    // "/x/../y": folded by the framework to a file beside x.
    const auto outside = temp.getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("x").createDirectory().wasOk());
    ASSERT_TRUE (words (outside.getChildFile ("y.wav")));
    ASSERT_TRUE (opens.watch (outside));

    // "~nosuch/x": no such user, so the framework looks it up below the working folder.
    const auto cwd = temp.getChildFile ("cwd");
    const juce::String nosuch = "~nosuch-varn-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    const auto nosuchFolder = palix::platform::childOf (cwd, nosuch); // getChildFile would take it for a home
    ASSERT_TRUE (nosuchFolder.getFullPathName().startsWith (cwd.getFullPathName()));
    ASSERT_TRUE (words (nosuchFolder.getChildFile ("x.wav")));
    ASSERT_TRUE (opens.watch (nosuchFolder));
    ASSERT_TRUE (cwd.setAsCurrentWorkingDirectory());

    juce::StringArray texts { outside.getFullPathName() + "/x/../y.wav", nosuch + "/x.wav" };

    // "~user/...": the account's home from the system, where a file is put when it may be.
    if (const auto* pw = getpwuid (getuid()); pw != nullptr && pw->pw_dir != nullptr && pw->pw_name != nullptr)
    {
        const juce::String folderName = ".varn-storedpaths-" + juce::Uuid().toString();
        const auto folder = juce::File (juce::String::fromUTF8 (pw->pw_dir)).getChildFile (folderName);
        if (words (folder.getChildFile ("y.wav")))
        {
            homeFolder = folder;
            ASSERT_TRUE (opens.watch (folder));
            texts.add ("~" + juce::String::fromUTF8 (pw->pw_name) + "/" + folderName + "/y.wav");
        }
    }
    if (texts.size() < 3)
        std::cout << "the account's home is not writable here: \"~user/...\" not tried\n";

    // What the framework's reading reaches is there: the look-up as it was would open it.
    for (const auto& text : texts)
        ASSERT_TRUE (juce::File (text).existsAsFile()) << text;
    opens.events();

    proc = std::make_unique<PALIXAudioProcessor>();
    for (const auto& text : texts)
    {
        SCOPED_TRACE (text.toStdString());
        expectRefusedInTheEditor (text, text);
        if (HasFatalFailure())
            return;
        EXPECT_EQ (opens.events().joinIntoString (", "), "") << "nothing the text leads to is opened";
    }

    // On the chassis with the panel's own chrome, as the editor shows it.
    auto& panel = *editor->getMainPage().getHarmonicSection().getSourcePanel();
    const auto painter = [&panel] (juce::Graphics& g)
    {
        varn::paintSourcePanelChrome (varn::oscSource::sample, g, panel.getLocalBounds().toFloat());
        panel.paintEntireComponent (g, false);
    };
    for (float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("sample-panel", "home-form-refused", panel.getWidth(), panel.getHeight(), scale, painter,
                                  varn::chassis);
}
// A session names operator A's sample and slot 0's IR as a FIFO, or as a link to a device. The
// file system is asked what each is before anything is opened: both are refused as "not a regular
// file", and neither the restore nor the editor's look-up of the reason opens them (opening a
// device can act; opening the FIFO would let the writer that waits on it go).
TEST_F (StoredPathsFixture, FifosAndDevicesAreRefusedWithoutBeingOpened)
{
    OpenWatch opens;
    ASSERT_TRUE (opens.ok());
    const auto folder = temp.getChildFile ("specials");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = folder.getChildFile ("full.wav");
    const juce::File full ("/dev/full");   // seldom opened by anything else
    ASSERT_TRUE (full.createSymbolicLink (device, true));
    ASSERT_TRUE (opens.watch (folder));
    ASSERT_TRUE (opens.watch (full.getParentDirectory()));
    const auto ours = [&] (const juce::StringArray& events)
    {
        juce::StringArray out;
        for (const auto& e : events)
            if (e.startsWith (folder.getFullPathName()) || e == full.getFullPathName())
                out.add (e);
        return out.joinIntoString (", ");
    };

    blocking::WaitingWriter writer (fifo);
    ASSERT_FALSE (writer.wasReleased());
    opens.events();

    proc = std::make_unique<PALIXAudioProcessor>();
    for (const auto& file : { fifo, device })
    {
        const auto text = file.getFullPathName();
        SCOPED_TRACE (text.toStdString());
        expectRefusedInTheEditor (text, palix::platform::fileRefusal::notRegular);
        if (HasFatalFailure())
            return;
        EXPECT_EQ (ours (opens.events()), "") << "nothing but a regular file is opened";
        EXPECT_FALSE (writer.wasReleased()) << "the FIFO was opened: its writer went on";
    }
}
#endif
