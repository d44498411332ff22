// The per-instance settings a host document restores: the ranges they end up in, the older
// pane flags, the A/B slot, the patch name and file, and that a patch restore reads none.
#include "../state/StateTestUtil.h"
#include "../../state/ScratchPatchesFolder.h"

#include <functional>

using namespace statetest;

namespace
{
bool restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk, bool isPatch = false)
{
    return p.restoreState (chunk.getData(), (int) chunk.getSize(), isPatch);
}

// Builds a chunk from an otherwise empty root, so the document holds nothing but what fill adds.
// The tree dies with this function; the returned block is all that remains.
juce::MemoryBlock hostDocument (const std::function<void (juce::XmlElement&)>& fill)
{
    juce::XmlElement root ("PALIXState");
    fill (root);
    return chunkOf (root);
}

// Used by the tests that need real files in a scratch patches folder. GoogleTest does not allow
// TEST and TEST_F in one suite, which is why the tests without files use the separate name
// SessionSettingsRanges.
class SessionSettings : public varn::test::ScratchPatchesFolder
{
protected:
    SessionSettings() : ScratchPatchesFolder ("varn-session-", "Patches", true) { factorySetInstalled = true; }
};
} // namespace

TEST (SessionSettingsRanges, ValuesEndUpInTheirRanges)
{
    struct Case
    {
        const char* attribute;
        juce::var value;
        // Each reader returns an int, so flags are turned into 1 or 0 and one comparison serves
        // all settings.
        std::function<int (PALIXAudioProcessor&)> read;
        int expected;
    };
    // Numbers outside a range move to its nearest end: channel 17 becomes 16 and -2 becomes 0.
    // ezMode is matched by exact case, so "EZ" is not taken as "ez" and the advanced mode stays
    // on, read here as 0.
    const Case cases[] = {
        { "midiCh", 17, [] (PALIXAudioProcessor& p) { return p.getMidiChannel(); }, 16 },
        { "midiCh", -2, [] (PALIXAudioProcessor& p) { return p.getMidiChannel(); }, 0 },
        { "mpeRange", 200, [] (PALIXAudioProcessor& p) { return p.getMpeRange(); }, 96 },
        { "mpeOn", true, [] (PALIXAudioProcessor& p) { return p.getMpeOn() ? 1 : 0; }, 1 },
        { "tipDelay", 9, [] (PALIXAudioProcessor& p) { return p.getTipDelay(); }, 4 },
        { "specMode", 5, [] (PALIXAudioProcessor& p) { return p.getSpecMode(); }, 3 },
        { "specFft", -1, [] (PALIXAudioProcessor& p) { return p.getSpecFft(); }, 0 },
        { "specSpeed", 3, [] (PALIXAudioProcessor& p) { return p.getSpecSpeed(); }, 2 },
        { "randAmount", 150, [] (PALIXAudioProcessor& p) { return p.getRandomAmount(); }, 100 },
        { "randTuneTypes", true, [] (PALIXAudioProcessor& p) { return p.randomTuneTypes.load() ? 1 : 0; }, 1 },
        { "fxVisuals", 7, [] (PALIXAudioProcessor& p) { return p.getFxVisualsMode(); }, 2 },
        { "ezAlg", 30, [] (PALIXAudioProcessor& p) { return p.ezPickedAlgorithm.load(); }, 11 },
        { "ezMode", "ez", [] (PALIXAudioProcessor& p) { return p.advancedFm.load() ? 0 : 1; }, 1 },
        { "ezMode", "EZ", [] (PALIXAudioProcessor& p) { return p.advancedFm.load() ? 0 : 1; }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.attribute) + " = " + c.value.toString());
        PALIXAudioProcessor p;
        // Each case restores a single attribute, written as text, into a new processor, so no
        // other setting can influence the value read. A true var is written as "1".
        ASSERT_TRUE (restore (p, hostDocument ([&] (juce::XmlElement& r) { r.setAttribute (c.attribute, c.value.toString()); })));
        EXPECT_EQ (c.read (p), c.expected);
    }
}

TEST (SessionSettingsRanges, OlderPaneFlagsAndTheirNewerReplacement)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int>> attributes;
        palix::PaneLayout expected;
    };
    // A single newer attribute switches the older flags off altogether: with paneR 1 and
    // fxExpanded 1, paneL is 0 and not 2. Pane indices are not clamped like the settings above; a
    // paneL of 3 becomes 0, not the highest valid index 2.
    const Case cases[] = {
        { "FX expanded", { { "fxExpanded", 1 } }, { 2, 0, 1, false } },
        { "route expanded", { { "routeExpanded", 1 } }, { 1, 1, 0, false } },
        { "both older flags: FX wins", { { "fxExpanded", 1 }, { "routeExpanded", 1 } }, { 2, 0, 1, false } },
        { "older flag off", { { "fxExpanded", 0 } }, { 0, 0, 0, false } },
        { "newer attributes win over older flags", { { "paneR", 1 }, { "fxExpanded", 1 } }, { 0, 1, 0, false } },
        { "matrix full with the full flag", { { "paneL", 2 }, { "paneFull", 1 }, { "paneMatFull", 1 } }, { 2, 0, 1, true } },
        { "indices out of range read as 0", { { "paneL", 3 }, { "paneR", 2 } }, { 0, 0, 0, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        // This layout differs from every expected one, so a restore that left the panes alone
        // would fail in each case, including the one where the older flag is 0.
        palix::PaneLayout start { 1, 0, 0, true };
        p.setPaneLayout (start);
        ASSERT_TRUE (restore (p, hostDocument ([&] (juce::XmlElement& r)
        {
            for (const auto& [name, value] : c.attributes)
                r.setAttribute (name, value);
        })));
        const auto layout = p.getPaneLayout();
        EXPECT_EQ (layout.paneL, c.expected.paneL);
        EXPECT_EQ (layout.paneR, c.expected.paneR);
        EXPECT_EQ (layout.paneFull, c.expected.paneFull);
        EXPECT_EQ (layout.paneMatFull, c.expected.paneMatFull);
    }
}

TEST_F (SessionSettings, InactiveSlotTakesItsNameFileAndDirtyFlag)
{
    PALIXAudioProcessor blobSource;
    // A real saved state in text form, because the slot is expected to be filled from it and to
    // give the same bytes back.
    const auto blob = save (blobSource, false).toBase64Encoding();
    const auto listed = patches.getChildFile ("Bass/b.varn");
    listed.getParentDirectory().createDirectory();
    ASSERT_TRUE (listed.replaceWithText ("{}"));
    const auto absolute = listed.getFullPathName();
    // Has the same file name as the listed patch but sits beside the patches folder, so only the
    // location can decide the outcome.
    const auto elsewhere = temp.getChildFile ("b.varn").getFullPathName();

    struct Case
    {
        const char* what;
        juce::String name, file;
        bool dirty;
        juce::String expectedName, expectedFile;
    };
    // The file must be a full path inside the patches folder. "Bass/b.varn" is dropped although it
    // names the listed patch when read from that folder. Dropping the file leaves the name and the
    // dirty flag alone.
    const Case cases[] = {
        { "a listed patch by its full path", "Bass", absolute, true, "Bass", absolute },
        { "a file outside the patches folder is dropped", "Bass", elsewhere, true, "Bass", {} },
        { "relative file is dropped", "Bass", "Bass/b.varn", false, "Bass", {} },
        { "name cut to 200 characters", juce::String::repeatedString ("n", 250), {}, false,
          juce::String::repeatedString ("n", 200), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        ASSERT_TRUE (restore (p, hostDocument ([&] (juce::XmlElement& r)
        {
            r.setAttribute ("abBlob", blob);
            r.setAttribute ("abName", c.name);
            r.setAttribute ("abFile", c.file);
            r.setAttribute ("abDirty", c.dirty);
        })));

        // The slots are read under their lock. It is declared after the processor, so it is
        // released before the processor that owns it is destroyed.
        const juce::ScopedLock lock (p.abLock);
        // The document has no abActive, so slot 0 is the active one and the blob belongs to slot
        // 1. The active slot's own entry must stay unfilled.
        EXPECT_EQ (p.abSlots.active, 0);
        EXPECT_FALSE (p.abSlots.entries[0].filled);
        const auto& b = p.abSlots.entries[1];
        ASSERT_TRUE (b.filled);
        EXPECT_EQ (b.snapshot.name, c.expectedName);
        EXPECT_EQ (b.snapshot.file, c.expectedFile);
        EXPECT_EQ (b.snapshot.dirty, c.dirty);
        // Encoding the stored bytes again must give the same text, which shows that the blob was
        // kept byte for byte.
        EXPECT_EQ (b.snapshot.state.toBase64Encoding(), blob);
    }
}

TEST_F (SessionSettings, PatchNameAndFileFollowTheDocument)
{
    const auto existing = patches.getChildFile ("Bass/Deep.varn");
    existing.getParentDirectory().createDirectory();
    ASSERT_TRUE (existing.replaceWithText ("{}"));
    // A directory whose name ends like a patch file, so checking the extension alone would accept
    // it.
    patches.getChildFile ("Folder.varn").createDirectory();
    ASSERT_TRUE (patches.getChildFile ("notes.txt").replaceWithText ("mine"));
    ASSERT_TRUE (temp.getChildFile ("Out.varn").replaceWithText ("{}"));
    // Creates the link inside the patches folder, pointing to the folder above. "Linked/Out.varn"
    // therefore looks like a path within it, and the file exists, but it really lies outside.
    ASSERT_TRUE (temp.createSymbolicLink (patches.getChildFile ("Linked"), true));

    struct Case
    {
        const char* what;
        bool withName;
        juce::String rel;
        juce::String expectedName;
        juce::File expectedFile;
    };
    // The name and the file are judged separately: a rejected path leaves no file, yet the patch
    // is still called "Deep". Without a patch name the path is ignored too, even though
    // Bass/Deep.varn exists.
    const Case cases[] = {
        { "file in the patches folder", true, "Bass/Deep.varn", "Deep", existing },
        { "deleted file", true, "Bass/Gone.varn", "Deep", {} },
        { "a folder is no patch file", true, "Folder.varn", "Deep", {} },
        { "a path leaving the patches folder", true, "../outside.varn", "Deep", {} },
        { "a file that is no patch", true, "notes.txt", "Deep", {} },
        { "a link out of the patches folder", true, "Linked/Out.varn", "Deep", {} },
        { "no patch name: name and file stay", false, "Bass/Deep.varn", "Before", juce::File ("/tmp/before.varn") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        // Gives the processor an earlier name and file, so that the cases can tell a cleared file
        // from one that was left untouched.
        p.setPatchNameAndFile ("Before", "/tmp/before.varn");
        ASSERT_TRUE (restore (p, hostDocument ([&] (juce::XmlElement& r)
        {
            if (c.withName)
                r.setAttribute ("patchName", "Deep");
            r.setAttribute ("patchRel", c.rel);
        })));
        EXPECT_EQ (p.getPatchName(), c.expectedName);
        EXPECT_EQ (p.getPatchFile(), c.expectedFile);
    }
}

TEST (SessionSettingsRanges, PatchRestoreReadsNoneOfThem)
{
    PALIXAudioProcessor blobSource;
    const auto blob = save (blobSource, false).toBase64Encoding();
    // The values differ from what a new processor holds, for example a random amount of 10 against
    // 100 and a tip delay of 0 against 2, so any setting that was read would show below.
    const auto document = hostDocument ([&] (juce::XmlElement& r)
    {
        r.setAttribute ("editorW", 1400);
        r.setAttribute ("editorH", 900);
        r.setAttribute ("midiCh", 5);
        r.setAttribute ("mpeOn", 1);
        r.setAttribute ("tipDelay", 0);
        r.setAttribute ("paneL", 1);
        r.setAttribute ("fxVisuals", 2);
        r.setAttribute ("randAmount", 10);
        r.setAttribute ("abActive", 1);
        r.setAttribute ("abBlob", blob);
        r.setAttribute ("ezMode", "ez");
        r.setAttribute ("patchName", "From the document");
        r.setAttribute ("dirty", 1);
    });

    PALIXAudioProcessor p;
    p.setPatchNameAndFile ("Mine", {});
    // The last argument makes this a patch restore. The document is still accepted; its session
    // settings are just not applied.
    ASSERT_TRUE (restore (p, document, true));

    // Apart from the name set above, the expected values are those of a new processor, since
    // nothing else here changes them. A change of a starting value has to be repeated in this
    // list.
    EXPECT_EQ (p.editorW.load(), 1000);
    EXPECT_EQ (p.editorH.load(), 730);
    EXPECT_EQ (p.getMidiChannel(), 0);
    EXPECT_FALSE (p.getMpeOn());
    EXPECT_EQ (p.getTipDelay(), 2);
    EXPECT_EQ (p.getPaneLayout().paneL, 0);
    EXPECT_EQ (p.getFxVisualsMode(), 0);
    EXPECT_EQ (p.getRandomAmount(), 100);
    EXPECT_TRUE (p.advancedFm.load());
    EXPECT_EQ (p.getPatchName(), "Mine");
    EXPECT_FALSE (p.patchDirty.load());
    EXPECT_FALSE (p.stateRestored.load());
    const juce::ScopedLock lock (p.abLock);
    // The document asks for slot 1 and brings a blob, so both the active slot and the empty entry
    // show that the A/B part was skipped.
    EXPECT_EQ (p.abSlots.active, 0);
    EXPECT_FALSE (p.abSlots.entries[1].filled);
}
