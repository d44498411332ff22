// Path texts from outside that the framework's file functions misread, and the files the list
// shows: a "~name" of no user in a host state (as an operator sample's, an impulse response's
// and the A/B slot's file), names that are not UTF-8 in the patches folder, files a document
// names that the list never shows, and the A/B slot's file named relative to the patches folder.
#include "platform/FileAccess.h"
#include "state/FactorySounds.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"

#include "../../state/RawStateChunk.h"
#include "PatchProcessorFixture.h"

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using varn::test::plainValue;
using varn::test::setSound;
const juce::String soundId = varn::test::soundId();
namespace refusal = palix::platform::pathRefusal;

juce::MemoryBlock hostState (PALIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The bytes as they are, as a listing or an archive gives them (not through the UTF-8 decoder).
juce::String rawText (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.c_str()), juce::CharPointer_UTF8 (bytes.c_str() + bytes.size()));
}

// Entries made through the system's own calls, with names the framework cannot be trusted with,
// removed the same way (before the fixture's own clean-up walks the folder).
class RawEntries
{
public:
    explicit RawEntries (const juce::File& folder) : base (folder.getFullPathName().toStdString() + "/") {}
    RawEntries (const RawEntries&) = delete;
    RawEntries& operator= (const RawEntries&) = delete;

    ~RawEntries()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            (it->second ? ::rmdir : ::unlink) (it->first.c_str());
    }

    bool folder (const std::string& name)
    {
        made.push_back ({ base + name, true });
        return ::mkdir (made.back().first.c_str(), 0700) == 0;
    }

    bool file (const std::string& name, const std::string& bytes)
    {
        const auto path = base + name;
        const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        made.push_back ({ path, false });
        const bool ok = ::write (fd, bytes.data(), bytes.size()) == (ssize_t) bytes.size();
        ::close (fd);
        return ok;
    }

    bool fifo (const std::string& name)
    {
        made.push_back ({ base + name, false });
        return ::mkfifo (made.back().first.c_str(), 0600) == 0;
    }

    bool exists (const std::string& name) const { return ::access ((base + name).c_str(), F_OK) == 0; }

    juce::File operator() (const std::string& name) const
    {
        return juce::File::createFileWithoutCheckingPath (rawText (base + name));
    }

private:
    std::string base;
    std::vector<std::pair<std::string, bool>> made;   // path, is a folder
};

class OutsidePaths : public varn::test::PatchProcessorFixture
{
protected:
    // The text of a patch file holding a sound this processor can load, named `name`.
    std::string patchText (const juce::String& name)
    {
        juce::MemoryBlock chunk;
        proc->writeState (chunk, false);
        return palix::patchFileText (name, "User", {}, "User", chunk).toStdString();
    }

    // A host state of the processor with these attributes set on its root (an empty value removes one).
    static juce::MemoryBlock withAttributes (PALIXAudioProcessor& p, const juce::StringPairArray& attributes)
    {
        const auto host = hostState (p);
        auto xml = palix::readStateChunk (host.getData(), host.getSize()).xml;
        for (const auto& key : attributes.getAllKeys())
        {
            if (attributes[key].isEmpty())
                xml->removeAttribute (key);
            else
                xml->setAttribute (key, attributes[key]);
        }
        juce::MemoryBlock chunk;
        palix::writeStateChunk (*xml, chunk);
        return chunk;
    }

    static void restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk)
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }
};

//==============================================================================
// "~name" of a user that does not exist stays relative in the framework, and comparing it with
// a folder shorter than itself recursed until the stack was gone.
TEST_F (OutsidePaths, OneLineStatesNamingATildePathRestoreWithoutThatFile)
{
    juce::MemoryBlock blob;
    proc->writeState (blob, false);
    const auto blobText = blob.toBase64Encoding().toStdString();
    const std::string tilde = "~nosuchuser" + std::string (300, 'x');

    struct Case
    {
        const char* what;
        std::string xml;
        std::function<void (PALIXAudioProcessor&)> check;
    };
    const Case cases[] = {
        { "an operator sample", "<PALIXState><OpSamples><S op=\"0\" path=\"" + tilde + "\"/></OpSamples></PALIXState>",
          [] (PALIXAudioProcessor& p)
          {
              EXPECT_TRUE (p.isOperatorSampleMissing (0));
              EXPECT_TRUE (p.getOperatorSampleRefusal (0).contains (refusal::homeForm)) << p.getOperatorSampleRefusal (0);
          } },
        { "slot 1's impulse response", "<PALIXState><FxIrs><IR slot=\"1\" path=\"" + tilde + "/hall.wav\"/></FxIrs></PALIXState>",
          [] (PALIXAudioProcessor& p)
          {
              EXPECT_TRUE (p.isFxIrMissing (1));
              EXPECT_TRUE (p.fxRack.getImpulseResponseError (1).contains (refusal::homeForm)) << p.fxRack.getImpulseResponseError (1);
          } },
        { "the A/B slot's file", "<PALIXState abBlob=\"" + blobText + "\" abName=\"B\" abFile=\"" + tilde + "\"/>",
          [] (PALIXAudioProcessor& p)
          {
              const auto slots = p.getAbSlots();
              EXPECT_TRUE (slots.entries[1].filled);
              EXPECT_EQ (slots.entries[1].snapshot.name, "B");
              EXPECT_EQ (slots.entries[1].snapshot.file, "");
          } },
        { "the current file", "<PALIXState patchName=\"P\" patchRel=\"" + tilde + "\"/>",
          [] (PALIXAudioProcessor& p)
          {
              EXPECT_EQ (p.getPatchName(), "P");
              EXPECT_EQ (p.getPatchFile(), juce::File());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        const auto chunk = varn::test::rawStateChunk (c.xml);
        restore (p, chunk);
        c.check (p);

        // What the document names is kept and saved as it was, and loads back the same.
        const auto saved = hostState (p);
        PALIXAudioProcessor again;
        restore (again, saved);
        c.check (again);
        EXPECT_EQ (hostState (again), saved);
    }
}

//==============================================================================
// A folder unpacked from an archive made elsewhere holds names in another code page
// ("Caf\xe9"). No path is made of them: the list leaves them out and says how many, and a file
// whose path holds such a name, as a drop or a chooser would hand it over, is refused.
TEST_F (OutsidePaths, NamesThatAreNotUtf8AreLeftOutCountedAndRefused)
{
    RawEntries raw (patches);
    ASSERT_TRUE (raw.folder ("Caf\xe9"));
    ASSERT_TRUE (raw.file ("Caf\xe9/Bass.varn", patchText ("Bass")));
    ASSERT_TRUE (raw.file ("Na\xefve.varn", patchText ("Naive")));
    ASSERT_TRUE (proc->savePatch ("Good", "User", {}, "User", patches.getChildFile ("Good.varn")));

    const auto listed = proc->listPatchLibrary();
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0]["rel"].toString(), "Good.varn");
    EXPECT_EQ (proc->getPatchInfoCache().lastListingCut().notUtf8Names, 2);
    EXPECT_TRUE (palix::listPatchFolders().isEmpty());

    setSound (*proc, 0.4f);
    const auto soundBefore = hostState (*proc);
    const auto fileBefore = proc->getPatchFile().getFullPathName();
    for (const std::string name : { "Caf\xe9/Bass.varn", "Na\xefve.varn" })
    {
        SCOPED_TRACE (name.find ('/') == std::string::npos ? "the file in the patches folder" : "the file in the folder");
        const auto file = raw (name);
        EXPECT_FALSE (palix::isInsideUserFolders (file));
        EXPECT_FALSE (palix::isListedPatchFile (file));
        EXPECT_EQ (palix::patchRelativePath (file), "");
        EXPECT_FALSE (proc->isChosenPatchFile (file));

        EXPECT_TRUE (proc->loadPresetFile (file, {}).isVoid());
        EXPECT_TRUE (proc->getLastPatchReport().contains (refusal::notUtf8)) << proc->getLastPatchReport();
        EXPECT_EQ (hostState (*proc), soundBefore);

        juce::String failure;
        EXPECT_FALSE (proc->savePatch ("Bass", "User", {}, "User", file, &failure));
        EXPECT_EQ (failure, refusal::notUtf8);

        // A current file of such a path (an older instance may have kept one) is no file: the
        // host save holds only UTF-8 and loads back.
        proc->setPatchNameAndFile ("Bass", file.getFullPathName());
        EXPECT_EQ (proc->getPatchFile(), juce::File());
        const auto saved = hostState (*proc);
        PALIXAudioProcessor other;
        restore (other, saved);
        EXPECT_EQ (other.getLastStateRejection(), "");
        EXPECT_EQ (other.getPatchName(), "Bass");
        EXPECT_EQ (other.getPatchFile(), juce::File());
        proc->setPatchNameAndFile ("Good", fileBefore);
    }

    // The factory check of the patches folder's own files passes them by and leaves them.
    EXPECT_EQ (proc->installFactoryPatches(), (int) palix::factoryRecipes().size());
    EXPECT_TRUE (raw.exists ("Na\xefve.varn"));
    EXPECT_TRUE (raw.exists ("Caf\xe9/Bass.varn"));

    // The same names in the folders beside the patches folder: an impulse response or a sample
    // there is refused with the reason, and nothing of its path is kept.
    const auto irs = palix::userSiblingFolder ("IRs");
    ASSERT_TRUE (irs.createDirectory().wasOk());
    RawEntries rawIrs (irs);
    ASSERT_TRUE (rawIrs.file ("Caf\xe9.wav", "RIFF"));
    proc->setFxIr (3, rawIrs ("Caf\xe9.wav").getFullPathName(), {});
    EXPECT_TRUE (proc->fxRack.getImpulseResponseError (3).contains (refusal::notUtf8));
    EXPECT_EQ (proc->getFxIrPath (3).path, "");
    EXPECT_EQ (proc->setOperatorSample (2, { rawIrs ("Caf\xe9.wav").getFullPathName(), {}, 0, false }, nullptr),
               juce::String ("the sample is not opened: ") + refusal::notUtf8);
    EXPECT_EQ (proc->getOperatorSampleRef (2).path, "");
    EXPECT_EQ (proc->loadOperatorSampleFile (1, rawIrs ("Caf\xe9.wav")), refusal::notUtf8);
    const auto saved = hostState (*proc);
    PALIXAudioProcessor other;
    restore (other, saved);
    EXPECT_EQ (other.getLastStateRejection(), "");
}

//==============================================================================
// The list and the rules that decide which file a document may make the current one (the one
// SAVE writes over) are one rule: a file the list does not show is never taken from a document.
TEST_F (OutsidePaths, TheRulesTakeExactlyTheFilesTheListShows)
{
    RawEntries raw (patches);
    ASSERT_TRUE (proc->savePatch ("Deep", "User", {}, "User", patches.getChildFile ("Bass/Deep.varn")));
    const auto good = patches.getChildFile ("Bass/Deep.varn");
    writeBytes (patches.getChildFile ("Broken.varn"), "{\"name\": \"Broken\", \"tags\": [");
    writeBytes (patches.getChildFile ("Array.varn"), "[1, 2]");
    writeBytes (patches.getChildFile ("Empty.varn"), patchText (""));
    writeBytes (patches.getChildFile ("Nameless.varn"), "{}");   // listed by its file name
    ASSERT_TRUE (raw.fifo ("Pipe.varn"));
    juce::String deepRel;
    for (int level = 1; level <= 9; ++level)
        deepRel << "d" << level << "/";
    writeBytes (patches.getChildFile (deepRel + "Ten.varn"), patchText ("Ten"));
    writeBytes (patches.getChildFile (deepRel.fromFirstOccurrenceOf ("/", false, false) + "Nine.varn"), patchText ("Nine"));
    writeBytes (patches.getChildFile (".x/In.varn"), patchText ("In"));
    ASSERT_TRUE (good.createSymbolicLink (patches.getChildFile ("Linked.varn"), true));
    ASSERT_TRUE (patches.getChildFile ("Bass").createSymbolicLink (patches.getChildFile ("Via"), true));

    juce::StringArray listed;
    const auto library = proc->listPatchLibrary();
    for (const auto& record : *library.getArray())
        listed.add (record["rel"].toString());

    struct Case
    {
        juce::String rel;
        bool shown;
    };
    const Case cases[] = {
        { "Bass/Deep.varn", true },
        { "Nameless.varn", true },
        { deepRel.fromFirstOccurrenceOf ("/", false, false) + "Nine.varn", true },   // nine levels: the deepest the scan goes
        { "Broken.varn", false },
        { "Array.varn", false },
        { "Empty.varn", false },
        { "Pipe.varn", false },
        { deepRel + "Ten.varn", false },
        { ".x/In.varn", false },
        { "Linked.varn", false },
        { "Via/Deep.varn", false },
        { "Gone.varn", false },
    };
    EXPECT_EQ (listed.size(), 3) << listed.joinIntoString (", ");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rel.toStdString());
        const auto file = patches.getChildFile (c.rel);
        EXPECT_EQ (listed.contains (c.rel), c.shown);
        EXPECT_EQ (palix::isListedPatchFile (file), c.shown);
        EXPECT_EQ (palix::listedPatchFileAt (file.getFullPathName()) == file, c.shown);
        EXPECT_EQ (palix::resolvePatchFile (c.rel) == file, c.shown);
        EXPECT_EQ (proc->isChosenPatchFile (file), c.shown);

        // A host document naming it as the current file, and as the A/B slot's.
        PALIXAudioProcessor other;
        juce::MemoryBlock slot;
        other.writeState (slot, false);
        juce::StringPairArray attributes;
        attributes.set ("patchName", "Named");
        attributes.set ("patchRel", c.rel);
        attributes.set ("abBlob", slot.toBase64Encoding());
        attributes.set ("abName", "Slot");
        attributes.set ("abRel", c.rel);
        attributes.set ("abFile", file.getFullPathName());
        restore (other, withAttributes (other, attributes));
        EXPECT_EQ (other.getPatchFile() == file, c.shown);
        EXPECT_EQ (other.getAbSlots().entries[1].snapshot.file == file.getFullPathName(), c.shown);
        attributes.set ("abRel", {});
        restore (other, withAttributes (other, attributes));
        EXPECT_EQ (other.getAbSlots().entries[1].snapshot.file == file.getFullPathName(), c.shown);
    }
}

// The place within the count: the scan takes 20000 files, sub-folders' before a folder's own.
TEST_F (OutsidePaths, AFileBeyondTheScansCountIsNeitherListedNorTaken)
{
    const auto bank = patches.getChildFile ("Bank");
    ASSERT_TRUE (bank.createDirectory().wasOk());
    writeBytes (bank.getChildFile ("a.varn"), patchText ("First"));
    for (int i = 1; i < palix::maxPatchScanFiles; ++i)
        ASSERT_TRUE (bank.getChildFile ("x" + juce::String (i) + ".varn").create().wasOk());
    writeBytes (patches.getChildFile ("Late.varn"), patchText ("Late"));

    const auto listed = proc->listPatchLibrary();
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0]["rel"].toString(), "Bank/a.varn");
    EXPECT_TRUE (proc->getPatchInfoCache().lastListingCut().files);

    EXPECT_TRUE (palix::isListedPatchFile (bank.getChildFile ("a.varn")));
    EXPECT_EQ (palix::resolvePatchFile ("Late.varn"), juce::File());
    EXPECT_FALSE (palix::isListedPatchFile (patches.getChildFile ("Late.varn")));

    ASSERT_TRUE (bank.getChildFile ("x1.varn").deleteFile());
    EXPECT_EQ (palix::resolvePatchFile ("Late.varn"), patches.getChildFile ("Late.varn"));
}

//==============================================================================
// The A/B slot's file is named relative to the patches folder, as the current one is: a project
// saved with the folder named through a link and restored with its real path (or the other way
// round) keeps both files.
TEST_F (OutsidePaths, TheAbSlotsFileDoesNotDependOnHowTheFolderIsSpelt)
{
    varn::test::PatchesDirOverride env;
    env.remember();
    const auto link = temp.getChildFile ("Link");
    ASSERT_TRUE (temp.createSymbolicLink (link, true));
    env.pointAt (link.getChildFile ("Patches"));

    PALIXAudioProcessor source;
    setSound (source, 0.25f);
    ASSERT_TRUE (source.savePatch ("Deep", "User", {}, "User", link.getChildFile ("Patches/Bass/Deep.varn")));
    ASSERT_TRUE (source.switchAbSlot (1));   // slot A keeps "Deep" and its file
    const auto project = hostState (source);

    env.pointAt (patches);
    PALIXAudioProcessor restored;
    restore (restored, project);
    EXPECT_EQ (restored.getPatchFile(), patches.getChildFile ("Bass/Deep.varn"));
    EXPECT_EQ (restored.getAbSlots().entries[0].snapshot.file, patches.getChildFile ("Bass/Deep.varn").getFullPathName());
    ASSERT_TRUE (restored.switchAbSlot (0));
    EXPECT_EQ (restored.getPatchFile(), patches.getChildFile ("Bass/Deep.varn"));

    // A document written before the relative name holds the full path alone, taken as it was.
    restore (restored, withAttributes (restored, [&]
    {
        juce::StringPairArray a;
        a.set ("abRel", {});
        return a;
    }()));
    EXPECT_EQ (restored.getAbSlots().entries[1].snapshot.file, patches.getChildFile ("Bass/Deep.varn").getFullPathName());
    env.restore();
}
} // namespace
