/*
 * Feeds state chunks to PALIXAudioProcessor and checks what the processor holds or saves
 * afterwards. A chunk comes from a save or from a hand-built XML document, restore() applies it,
 * and the result is read from the processor's getters or from another save. A host restore
 * (isPatch false) brings session settings along, while a patch restore changes the sound and
 * leaves the instance's own settings as they were. Comparing whole saves relies on equal state
 * giving byte-identical chunks, so one comparison also covers fields that have no check of their
 * own.
 */
#include "StateTestUtil.h"

using namespace statetest;

namespace
{
juce::XmlElement* addParam (juce::XmlElement& params, const juce::String& id, double value)
{
    // The params element owns the new child, so the returned pointer lives no longer than the
    // document.
    auto* e = params.createNewChildElement ("PARAM");
    e->setAttribute ("id", id);
    e->setAttribute ("value", value);
    return e;
}

// An older document: no version attributes at all, a LIMITER in slot 0 and a FREQSHIFT in slot 1.
std::unique_ptr<juce::XmlElement> olderDocument (bool bare)
{
    // In the bare form the root itself is the parameter tree; otherwise the tree is a child of the
    // state root. params points into whichever applies, and root keeps ownership of both.
    auto root = std::make_unique<juce::XmlElement> (bare ? "PALIX" : "PALIXState");
    juce::XmlElement* params = root.get();
    if (! bare)
        params = root->createNewChildElement ("PALIX");

    addParam (*params, "fx.0.type", 14);
    addParam (*params, "fx.0.p0", 0.2);
    addParam (*params, "fx.0.p1", 0.7);
    addParam (*params, "fx.1.type", 13);
    return root;
}

void restore (PALIXAudioProcessor& p, const juce::MemoryBlock& chunk, bool isPatch = false)
{
    p.restoreState (chunk.getData(), (int) chunk.getSize(), isPatch);
}

// Expects a saved document, where the tree is a child of the root; a bare tree would read as NaN
// and fail each check. Type 14 has to arrive as 7 and type 13 as 20.
void expectMigratedSlots (const juce::XmlElement& doc)
{
    EXPECT_DOUBLE_EQ (paramInDocument (doc, "fx.0.type"), 7.0);
    // The older document stores two values for slot 0 and the migrated slot needs six: the 0.7
    // that was p1 is now expected in p3.
    const double expected[] = { 0.6, 1.0, 0.0, 0.7, 0.0, 0.5 };
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR (paramInDocument (doc, "fx.0.p" + juce::String (k)), expected[k], 1e-6) << "p" << k;

    EXPECT_DOUBLE_EQ (paramInDocument (doc, "fx.1.type"), 20.0);
    EXPECT_NEAR (paramInDocument (doc, "fx.1.p4"), 1.0, 1e-6);
}
} // namespace

TEST (StateRestore, OlderDocumentsAreMigratedBeforeTheyApply)
{
    for (bool bare : { false, true })
    {
        SCOPED_TRACE (bare ? "bare parameter tree" : "state root without versions");
        PALIXAudioProcessor p;
        restore (p, chunkOf (*olderDocument (bare)));
        // Checked first, because a rejected chunk would leave the start-up values and make the
        // later failures misleading.
        EXPECT_TRUE (p.getLastStateRejection().isEmpty());

        auto doc = parse (save (p));
        ASSERT_NE (doc, nullptr);
        expectMigratedSlots (*doc);
        // The next save carries the current versions, so a further load migrates nothing.
        EXPECT_EQ (attributeNames (*doc).front(), "schema");
        EXPECT_EQ (doc->getIntAttribute ("fxResV"), 5);
    }
}

TEST (StateRestore, MigratingACurrentDocumentAgainChangesNothing)
{
    PALIXAudioProcessor p;
    restore (p, chunkOf (*olderDocument (false)));
    const auto first = save (p);

    PALIXAudioProcessor q;
    restore (q, first);
    const auto second = save (q);
    // Loading into the same instance a second time also shows up anything that a restore adds to
    // existing data instead of replacing it.
    restore (q, second);
    EXPECT_EQ (save (q), first);
    EXPECT_EQ (second, first);
}

TEST (StateRestore, HostSaveRestoreSaveIsIdentical)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("global.a4Hz", 442.0f);
    p.setParameterPlain ("out.B", 0.4f);
    p.setParameterPlain ("fx.0.type", 2.0f);
    p.setMacroName (1, "air");
    p.setModParkedMode (0, 2);
    p.editorW.store (1200);
    p.editorH.store (800);
    p.setSpecMode (2);
    p.settingsCollapsed.store (7);
    p.setSpecSpeed (1);
    palix::PaneLayout pane { 1, 1, 0, true };
    p.setPaneLayout (pane);
    p.setMidiChannel (5);
    p.setMpeOn (true);
    p.setMpeRange (12);
    p.setTipDelay (3);
    p.setFxVisualsMode (1);
    p.setFxVisualsSlotMode (7, 2);
    // Bit 12 is one of the bits a restore keeps: the clamping test below shows that only the six
    // lowest of sixteen are dropped.
    p.randomCategoryMask.store (1 << 12);
    p.setRandomAmount (40);
    p.setRandomFxCount (3);
    p.randomTuneTypes.store (true);
    p.advancedFm.store (false);
    p.setPatchName ("Shimmer");
    p.patchDirty.store (true);
    {
        // The snapshot needs a sound that differs from p's, so it comes from a second processor
        // and is saved without session data. The block releases p.abLock before p itself is saved.
        PALIXAudioProcessor other;
        other.setParameterPlain ("out.C", 0.3f);
        const juce::ScopedLock lock (p.abLock);
        // Slot 1 is active, so the filled entry 0 is the inactive one. That is the entry a host
        // document brings back.
        p.abSlots.active = 1;
        p.abSlots.entries[0].filled = true;
        p.abSlots.entries[0].snapshot = { save (other, false), "Other", {}, true };
    }

    const auto first = save (p);
    PALIXAudioProcessor fresh;
    restore (fresh, first);
    EXPECT_EQ (save (fresh), first);

    EXPECT_FLOAT_EQ (plain (fresh, "global.a4Hz"), 442.0f);
    // Macro names are stored in upper case, so "air" comes back as "AIR".
    EXPECT_EQ (fresh.getMacroName (1), "AIR");
    EXPECT_EQ (fresh.getModParkedMode (0), 2);
    EXPECT_EQ (fresh.getPatchName(), "Shimmer");
    EXPECT_TRUE (fresh.patchDirty.load());
    EXPECT_EQ (fresh.getPaneLayout().paneL, 1);
    // The lock is declared after fresh and so is released before fresh is destroyed.
    const juce::ScopedLock lock (fresh.abLock);
    EXPECT_EQ (fresh.abSlots.active, 1);
    EXPECT_TRUE (fresh.abSlots.entries[0].filled);
    EXPECT_FALSE (fresh.abSlots.entries[1].filled);
}

TEST (StateRestore, PatchRestoreLeavesTheInstanceAlone)
{
    PALIXAudioProcessor source;
    source.setParameterPlain ("out.B", 0.6f);
    source.setParameterPlain ("global.a4Hz", 430.0f);
    source.setMacroName (0, "sub");
    // Saved without session data, as a patch is.
    const auto patch = save (source, false);

    PALIXAudioProcessor p;
    p.setParameterPlain ("global.a4Hz", 450.0f);
    p.setPatchName ("Kept");
    p.setMidiChannel (4);
    // Set so that the false expected below has to come from loading the patch.
    p.patchDirty.store (true);
    restore (p, patch, true);

    EXPECT_FLOAT_EQ (plain (p, "out.B"), 0.6f);
    EXPECT_FLOAT_EQ (plain (p, "global.a4Hz"), 450.0f);   // patches keep the global parameters
    EXPECT_EQ (p.getMacroName (0), "SUB");
    EXPECT_EQ (p.getPatchName(), "Kept");
    EXPECT_EQ (p.getMidiChannel(), 4);
    EXPECT_FALSE (p.patchDirty.load());
    // stateRestored records a restore by the host; loading a patch must not count as one.
    EXPECT_FALSE (p.stateRestored.load());
}

TEST (StateRestore, RejectedChunksChangeNothing)
{
    auto validXml = [] (const juce::String& rootName)
    {
        juce::XmlElement e (rootName);
        return chunkOf (e);
    };
    // Writes magic, length, text and a closing zero byte. The length is passed in separately from
    // the text so that a case can state a wrong one.
    auto withText = [] (const char* text, int statedLength)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) palix::stateChunkMagic);
        out.writeInt (statedLength);
        out.write (text, std::strlen (text));
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    // The text has 19 bytes, so the stated 20 takes in the closing zero and still fits the data.
    // The chunk therefore fails on its encoding: the byte C0 never occurs in valid UTF-8.
    auto badUtf8 = withText ("<PALIXState a=\"\xc0\"/>", 20);
    auto truncated = validXml ("PALIXState");
    // The header still states the full length, which now runs past the end of the block.
    truncated.setSize (truncated.getSize() - 5);

    struct Case { const char* what; juce::MemoryBlock chunk; const char* reason; };
    // The literals with embedded zero bytes need an explicit size, since a C string would end at
    // the first zero. In the "no magic" case 4 + 4 + 4 + 1 gives 13, and the stated length 5
    // matches its text plus the zero.
    const Case cases[] = {
        { "empty", {}, "not a readable state chunk" },
        { "eight bytes", juce::MemoryBlock ("VC2!\0\0\0\0", 8), "not a readable state chunk" },
        { "no magic", juce::MemoryBlock ("XXXX\x05\0\0\0<a/>\0", 13), "not a readable state chunk" },
        { "invalid UTF-8", badUtf8, "not valid UTF-8" },
        { "zero length", withText ("<PALIXState/>", 0), "not a readable state chunk" },
        { "length beyond the data", truncated, "state chunk length does not fit its data" },
        { "not XML", withText ("hello", 5), "not a readable state chunk" },
        { "DOCTYPE", withText ("<!DOCTYPE x><PALIXState/>", 25), "state document declares a DOCTYPE or ENTITY" },
        { "other root", validXml ("Other"), "unknown root element" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PALIXAudioProcessor p;
        p.setParameterPlain ("out.B", 0.5f);
        p.setMacroName (0, "keep");
        p.setPatchName ("Before");
        // Taken after the edits, so a restore that fell back to defaults would show as a
        // difference.
        const auto before = save (p);

        restore (p, c.chunk);
        EXPECT_EQ (p.getLastStateRejection(), juce::String ("state rejected: ") + c.reason);
        EXPECT_EQ (save (p), before);
        // A chunk that parses counts as the host's state even when its root is foreign:
        // the start-up default patch then stays away.
        EXPECT_EQ (p.stateRestored.load(), juce::String (c.what) == "other root");
        // A rejected restore must leave this counter balanced, also when it returns early.
        EXPECT_EQ (p.editSuppressDepth.load(), 0);
    }
}

TEST (StateRestore, EmptyStateDocumentResetsTheModelButNotTheParameters)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("out.B", 0.5f);
    p.setMacroName (3, "gone");
    p.setModParkedMode (1, 1);

    juce::XmlElement empty ("PALIXState");
    // Loaded as a patch. The document has no parameter tree, so the parameters stay, but missing
    // model sections count as empty: the macro name is cleared and the parked mode returns to -1.
    restore (p, chunkOf (empty), true);
    EXPECT_FLOAT_EQ (plain (p, "out.B"), 0.5f);
    EXPECT_EQ (p.getMacroName (3), "");
    EXPECT_EQ (p.getModParkedMode (1), -1);
}

TEST (StateRestore, SessionSettingsAreClampedOnTheWayIn)
{
    PALIXAudioProcessor blobSource;
    // Two well-formed chunks for the abBlob attribute: one holds a real state, the other has a
    // root element the processor does not accept.
    const auto ownBlob = save (blobSource, false);
    juce::XmlElement foreign ("Foreign");
    const auto foreignBlob = chunkOf (foreign);

    auto hostDoc = [] (const std::function<void (juce::XmlElement&)>& fill)
    {
        juce::XmlElement root ("PALIXState");
        fill (root);
        return chunkOf (root);
    };

    {
        PALIXAudioProcessor p;
        restore (p, hostDoc ([&] (juce::XmlElement& r)
        {
            // A size of 599 by 700 comes back as 1000 by 730.
            r.setAttribute ("editorW", 599);
            r.setAttribute ("editorH", 700);
            // Treated as a set of bits and not as a range: 100 is 64 + 32 + 4, the 64 is dropped
            // and 36 remains.
            r.setAttribute ("settingsCollapsed", 100);
            // No pane attributes are given here, so the layout has to be derived from fxExpanded:
            // paneL 2 with paneFull 1.
            r.setAttribute ("fxExpanded", 1);
            r.setAttribute ("mpeRange", 0);
            r.setAttribute ("randFxCount", 20);
            // All sixteen bits set; the six lowest, worth 63, are dropped, which leaves 65472.
            r.setAttribute ("randMask", 65535);
            r.setAttribute ("abActive", 7);
            // This is JUCE's own MemoryBlock text format, which differs from standard Base64 and
            // must be read back with the matching MemoryBlock call.
            r.setAttribute ("abBlob", ownBlob.toBase64Encoding());
            r.setAttribute ("abName", "Slot A");
            auto* v = r.createNewChildElement ("FxVisuals")->createNewChildElement ("V");
            v->setAttribute ("slot", 3);
            v->setAttribute ("m", 5);
        }));

        EXPECT_EQ (p.editorW.load(), 1000);
        EXPECT_EQ (p.editorH.load(), 730);
        EXPECT_EQ (p.settingsCollapsed.load(), 36);
        EXPECT_EQ (p.getPaneLayout().paneL, 2);
        EXPECT_EQ (p.getPaneLayout().paneFull, 1);
        EXPECT_EQ (p.getMpeRange(), 1);
        EXPECT_EQ (p.getRandomFxCount(), 8);
        EXPECT_EQ (p.randomCategoryMask.load(), 65472);
        EXPECT_EQ (p.getFxVisualsSlotMode (3), 3);
        // The document has no tooltip delay, so this is the value used when it is absent.
        EXPECT_EQ (p.getTipDelay(), 2);
        EXPECT_TRUE (p.stateRestored.load());

        const juce::ScopedLock lock (p.abLock);
        EXPECT_EQ (p.abSlots.active, 1);
        EXPECT_TRUE (p.abSlots.entries[0].filled);
        EXPECT_EQ (p.abSlots.entries[0].snapshot.name, "Slot A");
    }
    {
        PALIXAudioProcessor p;
        {
            const juce::ScopedLock lock (p.abLock);
            p.abSlots.entries[1].filled = true;   // discarded by any host restore
        }
        restore (p, hostDoc ([&] (juce::XmlElement& r)
        {
            // The blob decodes to a readable chunk, but its foreign root keeps the slot from being
            // filled.
            r.setAttribute ("abBlob", foreignBlob.toBase64Encoding());
            r.setAttribute ("paneL", 1);
            // paneFull falls back to 0 beside paneL 1, whereas the first block keeps 1 beside
            // paneL 2.
            r.setAttribute ("paneFull", 1);
        }));
        EXPECT_EQ (p.getPaneLayout().paneL, 1);
        EXPECT_EQ (p.getPaneLayout().paneFull, 0);
        const juce::ScopedLock lock (p.abLock);
        EXPECT_FALSE (p.abSlots.entries[0].filled);
        EXPECT_FALSE (p.abSlots.entries[1].filled);
    }
}

TEST (StateRestore, HostTooltipsOffMeansTheLongestDelay)
{
    PALIXAudioProcessor source;
    source.setParameterPlain ("global.tooltips", 0.0f);
    const auto chunk = save (source);

    PALIXAudioProcessor p;
    restore (p, chunk);
    // Setting 4 replaces whatever delay the source had; a document without any delay gives 2.
    EXPECT_EQ (p.getTipDelay(), 4);
}

TEST (StateRestore, HostRestoreTakesTheDocumentsDirtyFlag)
{
    PALIXAudioProcessor source;
    source.setParameterPlain ("out.B", 0.7f);
    // Cleared after the edit, because setting a parameter marks the patch as dirty.
    source.patchDirty.store (false);
    const auto clean = save (source);

    PALIXAudioProcessor p;
    // The opposite of the document's flag, so the false below must have been loaded. It also shows
    // that applying out.B during the restore does not count as an edit.
    p.patchDirty.store (true);
    restore (p, clean);
    EXPECT_FLOAT_EQ (plain (p, "out.B"), 0.7f);
    EXPECT_FALSE (p.patchDirty.load());

    // Edits after the restore mark the patch again.
    p.setParameterPlain ("out.B", 0.1f);
    EXPECT_TRUE (p.patchDirty.load());
}

TEST (StateRestore, NonFiniteAndHugeValuesNeverReachTheParameters)
{
    juce::XmlElement root ("PALIXState");
    auto* params = root.createNewChildElement ("PALIX");
    // The values are written as text because they must reach the number parser unchanged. 1e40 is
    // finite as a double but beyond the range of a float, and the last id belongs to no parameter.
    for (const auto& [id, text] : { std::pair { "out.B", "nan" }, { "out.C", "inf" }, { "global.a4Hz", "1e40" },
                                    { "no.such.id", "-inf" } })
    {
        auto* e = params->createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", text);
    }

    PALIXAudioProcessor p;
    // Has to be a host restore: a patch would leave global.a4Hz alone and the 460 limit would go
    // untested.
    restore (p, chunkOf (root));
    EXPECT_FLOAT_EQ (plain (p, "out.B"), 0.0f);   // the default
    EXPECT_FLOAT_EQ (plain (p, "out.C"), 0.0f);
    EXPECT_FLOAT_EQ (plain (p, "global.a4Hz"), 460.0f);

    auto doc = parse (save (p));
    // Looks at the whole saved tree, so a bad value that slipped into another parameter is found
    // as well.
    for (auto* c : doc->getChildByName ("PALIX")->getChildIterator())
        EXPECT_TRUE (std::isfinite (c->getDoubleAttribute ("value"))) << c->getStringAttribute ("id");
}
