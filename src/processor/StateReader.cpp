#include "diag/Reporter.h"
#include "platform/FileAccess.h"
#include "processor/ModelData.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "state/Migration.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"
#include "state/StateUpgrades.h"
#include "ui/fm/EzAlgorithmModel.h"

// Restoring a state document: a host document (with the per-instance settings) or a patch
// document, also the older bare parameter tree. The document is checked and parsed as a whole
// before anything is applied; a rejected one changes nothing.
namespace
{
// The longest patch name a host document gives, for the current patch and the A/B slot alike.
constexpr int maxPatchNameChars = 200;

// Raises the dirty-suppression counter for as long as it lives.
struct ScopedEditSuppression
{
    explicit ScopedEditSuppression (std::atomic<int>& d) : depth (d) { ++depth; }
    ~ScopedEditSuppression() { --depth; }
    std::atomic<int>& depth;
};

int intAttribute (const juce::ValueTree& root, const char* name, int fallback)
{
    return (int) root.getProperty (name, fallback);
}
} // namespace

//==============================================================================
bool PALIXAudioProcessor::isOwnStateChunk (const void* data, int sizeInBytes)
{
    // The same reading and the same root test as restoreState: a chunk kept by this test is one
    // the restore takes.
    return sizeInBytes > 0 && palix::isOwnStateChunk (data, (size_t) sizeInBytes);
}

void PALIXAudioProcessor::reportStateRejected (int sizeInBytes, bool isPatch, const juce::String& reason)
{
    // The diagnostics reporter sends it only with the user's opt-in; the message is kept
    // for the caller either way.
    auto message = "state rejected: " + reason;
    juce::NamedValueSet context;
    context.set ("bytes", sizeInBytes);
    context.set ("patch", isPatch);
    varn::diag::Reporter::instance().report ("state_restore_failed", message, context);

    const juce::SpinLock::ScopedLockType lock (modelLock);
    lastStateRejection.swapWith (message);
}

juce::String PALIXAudioProcessor::getLastStateRejection() const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return lastStateRejection;
}

bool PALIXAudioProcessor::restoreState (const void* data, int sizeInBytes, bool isPatch)
{
    // One restore at a time, and no save while one runs (hosts save and restore on threads
    // of their own).
    const juce::ScopedLock documentLock (stateLock);

    // The chunk is read with bounds (stated length, UTF-8, the XML guard's form, nesting and
    // element counts) and must parse cleanly.
    auto read = palix::readStateChunk (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0);

    if (read.xml == nullptr)
    {
        reportStateRejected (sizeInBytes, isPatch, read.error);
        return false;
    }

    // The host gave this instance a state the moment its chunk parses: the start-up load of
    // the default patch then skips, even when the document turns out to be of another kind
    // (the host's project had a sound for this instance; a default patch loaded a second
    // later would pass for it).
    if (! isPatch)
        stateRestored.store (true);

    const auto kind = palix::stateRootKind (*read.xml);

    if (kind == palix::StateRootKind::none)
    {
        reportStateRejected (sizeInBytes, isPatch, "unknown root element");
        return false;
    }

    auto root = juce::ValueTree::fromXml (*read.xml);
    read.xml.reset();
    const bool bare = kind == palix::StateRootKind::bare;

    // A host's document replaces the undo history, the A/B slots and the session's settings too.
    // They are read first and put in place once nothing of the restore can fail any more, so a
    // restore that fails part way gives them back with the sound it had. Samples and wavetables
    // are the exception: when the document brings some, the history goes before they are decoded,
    // so the samples and sounds its steps keep are not held beside them.
    const bool historyFirst = ! isPatch && ! bare && bringsOperatorMedia (root);
    if (historyFirst)
        clearUndoHistoryOnMessageThread();

    // The embedded samples and user wavetables are decoded before anything changes. A
    // damaged one costs only that operator's sample or wavetable, never the whole sound.
    auto media = std::make_unique<StateOperatorMedia>();
    if (! bare)
        readStateOperatorMedia (root, *media);

    std::unique_ptr<HostSession> session;
    if (! isPatch)
        session = readHostSession (root, bare);

    const ScopedEditSuppression suppress (editSuppressDepth);

    if (bare)
        restoreBareDocument (root, isPatch);
    else
        restoreSoundSections (root, isPatch, *media);

    if (isPatch)
        patchDirty.store (false);

    if (! media->problems.isEmpty())
    {
        auto message = "state restored without damaged data: " + media->problems.joinIntoString ("; ");
        const juce::SpinLock::ScopedLockType lock (modelLock);
        lastStateRejection.swapWith (message);
    }

    media.reset();

    // From here on nothing fails: the host's session goes in place and the history it replaces
    // goes, then the editor and the FX units are told.
    if (session != nullptr)
        commitHostSession (*session, ! historyFirst);
    refreshAfterStateLoad();
    return true;
}

bool PALIXAudioProcessor::bringsOperatorMedia (const juce::ValueTree& root)
{
    return root.getChildWithName ("OpSamples").getNumChildren() > 0
           || root.getChildWithName ("OpWavetables").getNumChildren() > 0;
}

void PALIXAudioProcessor::clearUndoHistoryOnMessageThread() noexcept
{
    // Counted at once, under the document lock that undo and redo take too: a step from before
    // this restore never applies once it has returned, though the clear itself waits for the
    // message thread.
    undoManager.historyReplaced();
    try
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->isThisTheMessageThread())
            undoManager.catchUpWithRestores();
        else
            runOnMessageThread ([] (PALIXAudioProcessor& p) { p.undoManager.catchUpWithRestores(); });
    }
    catch (...)
    {
        // The steps are gone or left behind: the next undo, redo or edit catches up with the count.
    }
}

void PALIXAudioProcessor::refreshAfterStateLoad()
{
    stateLoadGeneration.fetch_add (1);

    // The sound is in place whatever happens here: a unit or a notice that cannot be had for
    // want of memory is reported, and the housekeeping timer makes the units on its next tick.
    try
    {
        // The units the restored FX types need are made at once (under the rack's lock), so the
        // audio thread does not wait for the next housekeeping tick to play them.
        prepareFxSlotResources();
        stateLoadBroadcaster.sendChangeMessage();
        runOnMessageThread ([] (PALIXAudioProcessor& p) { p.notifyModelListeners(); });
    }
    catch (...)
    {
        // Reported if there is memory for that much.
        try
        {
            reportBoundaryException ("state restore", "the editor was not told of the restore");
        }
        catch (...)
        {
        }
    }
}

//==============================================================================
void PALIXAudioProcessor::restoreBareDocument (juce::ValueTree& root, bool isPatch)
{
    // Everything but the parameters is reset: the document carries nothing else.
    for (int i = 0; i < 8; ++i)
        setMacroName (i, {});

    for (int i = 0; i < 4; ++i)
        setModParkedMode (i, -1);

    resetModCurves();
    modRoutes.publish ({});
    clearFxIrs();
    restoreVoicing ({});
    resetFxUnitModels();

    setArpPattern ({}, {});
    applyStateOperatorMedia ({});
    for (int op = 0; op < 4; ++op)
        resetOperatorHarmonics (op);
    clearRouteNodes();
    palix::StateUpgrades upgrades (root);
    palix::migrateBareParameterTree (root, palix::parameterLookup (parameters), palix::makeUpgradeHooks (upgrades));

    // The band sets the older-EQ conversion made for its slots.
    if (upgrades.eq.flags != 0)
    {
        {
            const juce::SpinLock::ScopedLockType lock (modelLock);
            for (int slot = 0; slot < numFxSlots; ++slot)
                if ((upgrades.eq.flags & (1 << slot)) != 0)
                    fxEqBands[(size_t) slot] = upgrades.eq.slots[(size_t) slot];
        }
        pushAllEqBands();
    }

    applyParameterTree (root, isPatch);
    restoreEzAlgorithm (0);
    patchDirty.store (false);
}

//==============================================================================
// What a host's document sets beside the sound: read before anything changes, and put in place
// by commitHostSession without allocating.
struct PALIXAudioProcessor::HostSession
{
    bool bare = false; // the older bare document: no settings, no A/B slots, no name

    bool editorSize = false;
    int editorW = 0, editorH = 0;
    int specMode = 0, settingsCollapsed = 24, specFft = 2, specSpeed = 0;
    palix::PaneLayout pane {};
    palix::AbSlots abSlots;
    int midiChannel = 0, mpeRange = 48, tipDelay = 2;
    bool mpeOn = false;
    FxVisualsSlotModes visualsOverrides {};
    int visualsMode = 0;
    int randomMask = 0, randomAmount = 100, randomFxCount = 0;
    bool randomTuneTypes = false;
    bool advancedFm = true;
    std::vector<MidiMapping> midiMap;
    bool hasPatchName = false;
    juce::String patchName, patchFile;
    bool dirty = false;
};

std::unique_ptr<PALIXAudioProcessor::HostSession> PALIXAudioProcessor::readHostSession (const juce::ValueTree& root, bool bare)
{
    auto s = std::make_unique<HostSession>();
    s->bare = bare;
    if (bare)
        return s; // an empty MIDI map, the EZ view off, nothing else

    // Editor size: both or neither, and only within the sizes the editor can take.
    if (root.hasProperty ("editorW") && root.hasProperty ("editorH"))
    {
        const int w = intAttribute (root, "editorW", 0);
        const int h = intAttribute (root, "editorH", 0);
        s->editorSize = w >= 600 && w <= 3000 && h >= 400 && h <= 2200;
        s->editorW = w;
        s->editorH = h;
    }

    s->specMode = intAttribute (root, "specMode", 0);
    s->settingsCollapsed = intAttribute (root, "settingsCollapsed", 24) & 63;
    s->specFft = intAttribute (root, "specFft", 2);
    s->specSpeed = intAttribute (root, "specSpeed", 0);

    palix::clearPaneLayout (s->pane);
    if (root.hasProperty ("paneL") || root.hasProperty ("paneR"))
    {
        s->pane.paneL = intAttribute (root, "paneL", 0);
        s->pane.paneR = intAttribute (root, "paneR", 0);
        s->pane.paneFull = intAttribute (root, "paneFull", 0);
        s->pane.paneMatFull = (bool) root.getProperty ("paneMatFull", false);
    }
    else if ((bool) root.getProperty ("fxExpanded", false))
    {
        s->pane = palix::paneLayoutFromLegacy (1, true);
    }
    else if ((bool) root.getProperty ("routeExpanded", false))
    {
        s->pane = palix::paneLayoutFromLegacy (2, true);
    }

    readAbSlots (root, s->abSlots);

    s->midiChannel = intAttribute (root, "midiCh", 0);
    s->mpeOn = (bool) root.getProperty ("mpeOn", false);
    s->mpeRange = intAttribute (root, "mpeRange", 48);
    s->tipDelay = intAttribute (root, "tipDelay", 2);

    for (const auto& v : root.getChildWithName ("FxVisuals"))
    {
        const int slot = intAttribute (v, "slot", -1);

        if (slot >= 0 && slot < numFxSlots)
            s->visualsOverrides[(size_t) slot] = juce::jlimit (0, 2, intAttribute (v, "m", 0)) + 1;
    }
    s->visualsMode = intAttribute (root, "fxVisuals", 0);

    // Only categories 6..15 are stored; 0..5 are switched by their own parameters.
    s->randomMask = intAttribute (root, "randMask", palix::defaultRandomiseMask());
    s->randomAmount = intAttribute (root, "randAmount", 100);
    s->randomFxCount = intAttribute (root, "randFxCount", 0);
    s->randomTuneTypes = (bool) root.getProperty ("randTuneTypes", false);

    s->advancedFm = root.getProperty ("ezMode", "adv").toString() != "ez";
    s->midiMap = readMidiMap (root.getChildWithName ("MidiMap"));

    s->hasPatchName = root.hasProperty ("patchName");
    if (s->hasPatchName)
    {
        // Cut like the A/B slot's name: a host's project is outside input, and the header draws
        // the name (the framework shapes the whole text to fit it).
        s->patchName = root.getProperty ("patchName").toString().substring (0, maxPatchNameChars);
        s->patchFile = palix::resolvePatchFile (root.getProperty ("patchRel").toString()).getFullPathName();
    }
    s->dirty = (bool) root.getProperty ("dirty", false);
    return s;
}

void PALIXAudioProcessor::readAbSlots (const juce::ValueTree& root, palix::AbSlots& incoming)
{
    incoming.active = juce::jlimit (0, 1, intAttribute (root, "abActive", 0));

    const auto blobText = root.getProperty ("abBlob").toString();

    // A slot as large as the document that holds it is read: the host save writes no larger one
    // than the reader takes (writeHostState).
    if (blobText.isNotEmpty())
    {
        // The bounded decoder: a count that is negative, huge or not covered by the text
        // refuses the blob before anything is allocated for it.
        juce::MemoryBlock blob;

        if (palix::decodeStateBase64 (blobText, blob) && blob.getSize() > 0
            && isOwnStateChunk (blob.getData(), (int) blob.getSize()))
        {
            auto& other = incoming.entries[1 - incoming.active];
            other.filled = true;
            other.snapshot.state = std::move (blob);
            other.snapshot.name = root.getProperty ("abName").toString().substring (0, maxPatchNameChars);

            // The file a later SAVE writes: taken only when it is a listed patch of the patches
            // folder. Named as "patchRel" names the current one, relative to that folder, so the
            // spelling of the folder's own path does not matter; a document written before
            // "abRel" has only the full path. Any other path keeps the slot's sound and name,
            // without a file.
            const auto file = root.hasProperty ("abRel") ? palix::resolvePatchFile (root.getProperty ("abRel").toString())
                                                         : palix::listedPatchFileAt (root.getProperty ("abFile").toString());
            other.snapshot.file = file.getFullPathName();
            other.snapshot.dirty = (bool) root.getProperty ("abDirty", false);
        }
    }
}

void PALIXAudioProcessor::commitHostSession (HostSession& s, bool replaceHistory)
{
    if (! s.bare)
    {
        if (s.editorSize)
        {
            editorW.store (s.editorW);
            editorH.store (s.editorH);
        }
        setSpecMode (s.specMode);
        settingsCollapsed.store (s.settingsCollapsed);
        setSpecFft (s.specFft);
        setSpecSpeed (s.specSpeed);
        setPaneLayout (s.pane);

        // The previous slots are discarded whatever the document holds; the entries swapped out
        // go with the session record, outside the lock.
        {
            const juce::ScopedLock lock (abLock);
            abSlots.moveFrom (s.abSlots);
        }

        setMidiChannel (s.midiChannel);
        setMpeOn (s.mpeOn);
        setMpeRange (s.mpeRange);
        setTipDelay (s.tipDelay);
        setFxVisualsSlotModes (s.visualsOverrides);
        setFxVisualsMode (s.visualsMode);
        setRandomiseMask (s.randomMask);
        setRandomAmount (s.randomAmount);
        setRandomFxCount (s.randomFxCount);
        randomTuneTypes.store (s.randomTuneTypes);

        // Tooltips switched off in the document's parameters keep the tips away.
        if (auto* tooltips = parameters.getParameter ("global.tooltips"))
            if (tooltips->convertFrom0to1 (tooltips->getValue()) < 0.5f)
                setTipDelay (4);
    }

    advancedFm.store (s.advancedFm);
    installMidiMap (s.midiMap);

    if (replaceHistory)
        clearUndoHistoryOnMessageThread();

    if (s.hasPatchName)
        setPatchNameAndFile (s.patchName, s.patchFile);
    if (! s.bare)
        patchDirty.store (s.dirty);
    else
        patchDirty.store (false);

    try
    {
        runOnMessageThread ([] (PALIXAudioProcessor& p) { p.notifyMidiLearn ({}, -1); });
    }
    catch (...)
    {
        // The MIDI map list reads the table again when it is shown.
    }
}

//==============================================================================
void PALIXAudioProcessor::restoreSoundSections (const juce::ValueTree& root, bool isPatch,
                                                const StateOperatorMedia& media)
{
    restoreRouteNodes (root);

    // The parameters, brought up to date first. The migration works on the document's own tree.
    auto params = root.getChildWithName (parameters.state.getType());
    palix::StateUpgrades upgrades (root);
    const auto hooks = palix::makeUpgradeHooks (upgrades);
    const auto versions = palix::StateVersions::fromRoot (root);
    palix::MigrationMasks masks;

    if (params.isValid())
    {
        masks = palix::migrateParameterTree (params, versions, palix::parameterLookup (parameters), hooks);
        applyParameterTree (params, isPatch);
    }

    // A patch has no algorithm of its own; the host's document names the one shown (its EZ
    // view flag is the session's, set with the rest of it).
    restoreEzAlgorithm (isPatch ? 0 : juce::jlimit (0, 11, intAttribute (root, "ezAlg", 0)));

    restoreFxIrs (root);
    restoreFxUnitModels (root, upgrades.eq);
    applyStateOperatorMedia (media);
    restoreHarmonics (root);
    restoreModCurves (root);

    // The rows in document order, brought up to date by the row rules; a row on no modulation
    // destination, or from a source the engine does not have, is dropped.
    std::vector<palix::ModRow> rows;
    const auto assignments = root.getChildWithName ("ModAssignments");
    rows.reserve ((size_t) juce::jmin (assignments.getNumChildren(), palix::ModRouteBank::kMaxRows));

    for (const auto& a : assignments)
    {
        if ((int) rows.size() >= palix::ModRouteBank::kMaxRows)
            break;

        auto read = palix::readModAssignment (a, [] (const juce::String& t) { return (int) palix::modDestinationOf (t); });
        palix::applyMigrationRowRules (read, masks, versions, hooks);
        read.destination = (int) palix::modDestinationOf (read.target);

        if (read.destination < 0 || read.source < 0 || read.source >= palix::modsrc::count)
            continue;

        palix::ModRow row;
        row.source = (uint32_t) read.source;
        row.destination = read.destination;
        row.target = read.target;
        row.depth = read.depth;
        row.bipolar = (uint8_t) (read.bipolar ? 1 : 0);
        row.muted = (uint8_t) (read.mute ? 1 : 0);
        rows.push_back (std::move (row));
    }

    modRoutes.publish (std::move (rows));

    const auto names = palix::readMacroNames (root);
    for (int i = 0; i < 8; ++i)
        setMacroName (i, names[i]);

    // A missing section, or steps that read as no steps, give the empty pattern.
    const auto arp = root.getChildWithName ("ArpPattern");
    setArpPattern (palix::arp::Pattern::fromText (arp.getProperty ("steps").toString()),
                   arp.getProperty ("name").toString());
    restoreVoicing (root);
}

//==============================================================================
void PALIXAudioProcessor::clearFxIrs()
{
    for (int slot = 0; slot < numFxSlots; ++slot)
        setFxIr (slot, {}, {});
}

void PALIXAudioProcessor::restoreFxIrs (const juce::ValueTree& root)
{
    clearFxIrs();

    for (const auto& entry : root.getChildWithName ("FxIrs"))
    {
        const int slot = intAttribute (entry, "slot", -1);
        if (slot < 0 || slot >= numFxSlots)
            continue;

        const auto path = entry.getProperty ("path").toString();
        const auto rel = entry.getProperty ("rel").toString();
        const auto located = palix::locateIrFile (path, rel);

        if (located.isNotEmpty())
        {
            setFxIr (slot, located, {});
            continue;
        }

        // Kept as the document names it, so a later save still carries it. A relative path is
        // only joined to the IRs folder when it stays inside it.
        juce::String kept = path;
        if (kept.isEmpty() && rel.isNotEmpty())
        {
            const auto folder = palix::irFolder();
            const auto candidate = palix::platform::childOf (folder, rel);
            if (folder != juce::File() && palix::platform::isInsideFolder (candidate, folder))
                kept = candidate.getFullPathName();
        }

        setFxIr (slot, kept, kept.isNotEmpty() ? rel : juce::String());
    }
}

namespace
{
struct FxUnitModelSet
{
    std::array<palix::GaterPattern, PALIXAudioProcessor::numFxSlots> gaters;
    std::array<palix::ResonatorModel, PALIXAudioProcessor::numFxSlots> resonators;
    std::array<palix::DynCurve, PALIXAudioProcessor::numFxSlots> dynCurves;
    std::array<palix::EqBands, PALIXAudioProcessor::numFxSlots> eqBands;

    FxUnitModelSet()
    {
        gaters.fill (palix::GaterPattern::fromPreset (0));
        resonators.fill ({});
        dynCurves.fill (palix::DynCurve::fromPreset (0));
        eqBands.fill (palix::EqBands::defaults());
    }
};

// Calls fn (slot, text) for each child of the section whose "slot" is a slot index.
template <typename Fn>
void forEachSlotEntry (const juce::ValueTree& root, const char* section, const char* attribute, Fn&& fn)
{
    for (const auto& entry : root.getChildWithName (section))
    {
        const int slot = (int) entry.getProperty ("slot", -1);
        if (slot >= 0 && slot < PALIXAudioProcessor::numFxSlots)
            fn ((size_t) slot, entry.getProperty (attribute).toString());
    }
}
} // namespace

void PALIXAudioProcessor::restoreFxUnitModels (const juce::ValueTree& root, const palix::EqBandsTable& converted)
{
    // Parsed outside the model lock; the lock is only held for the copy.
    auto models = std::make_unique<FxUnitModelSet>();

    forEachSlotEntry (root, "FxGaters", "pat", [&] (size_t slot, const juce::String& text)
    {
        auto pattern = palix::GaterPattern::fromText (text);
        pattern.sanitise();
        models->gaters[slot] = pattern;
    });

    forEachSlotEntry (root, "FxResonators", "setup", [&] (size_t slot, const juce::String& text)
    {
        auto model = palix::ResonatorModel::fromText (text);
        model.sanitise();
        models->resonators[slot] = model;
    });

    forEachSlotEntry (root, "FxDynCurves", "curve", [&] (size_t slot, const juce::String& text)
    {
        auto curve = palix::DynCurve::fromText (text);
        curve.sanitise();
        models->dynCurves[slot] = curve;
    });

    forEachSlotEntry (root, "FxEqBands", "bands", [&] (size_t slot, const juce::String& text)
    {
        models->eqBands[slot] = palix::EqBands::fromText (text);
    });

    // Slots converted from the older EQ layout take the converted band set.
    for (int slot = 0; slot < numFxSlots; ++slot)
        if ((converted.flags & (1 << slot)) != 0)
            models->eqBands[(size_t) slot] = converted.slots[(size_t) slot];

    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        fxGaterPatterns = models->gaters;
        fxResonatorModels = models->resonators;
        fxDynCurves = models->dynCurves;
        fxEqBands = models->eqBands;
    }

    pushAllGaterPatterns();
    pushAllResonatorModels();
    pushAllDynCurves();
    pushAllEqBands();
    notifyFxUnitModelListeners();
}

void PALIXAudioProcessor::resetFxUnitModels()
{
    restoreFxUnitModels ({}, palix::EqBandsTable {});
}

void PALIXAudioProcessor::notifyFxUnitModelListeners()
{
    runOnMessageThread ([] (PALIXAudioProcessor& p)
    {
        for (auto* callback : { &p.onGaterChanged, &p.onResonatorChanged, &p.onDynCurveChanged, &p.onEqBandsChanged })
            if (*callback)
                (*callback) (-1);
    });
}

//==============================================================================
void PALIXAudioProcessor::restoreHarmonics (const juce::ValueTree& root)
{
    std::array<bool, 4> seen {};

    for (const auto& child : root.getChildWithName ("Harmonics"))
    {
        auto read = std::make_unique<palix::HarmonicsOpRead>();

        if (! palix::readHarmonicsOp (child, *read))
            continue;

        seen[(size_t) read->op] = true;

        const auto n = (size_t) read->numPartials;
        const std::vector<float> amps (read->amps.begin(), read->amps.begin() + (std::ptrdiff_t) n);
        const std::vector<float> phases (read->phases.begin(), read->phases.begin() + (std::ptrdiff_t) n);

        // Blocking: a restore must not lose a table because the audio thread still plays the
        // buffer it would be written into.
        setOperatorSpectrum (read->op, amps, phases, true);
        // A document without a name gets the one the table itself has: the matching
        // preset's, else "CUSTOM".
        if (read->name.isNotEmpty())
            setOperatorWaveName (read->op, read->name);
        else
            refreshOperatorWaveName (read->op);
    }

    // An operator the document does not mention gets its starting table back.
    for (int op = 0; op < 4; ++op)
        if (! seen[(size_t) op])
            resetOperatorHarmonics (op);
}

void PALIXAudioProcessor::restoreModCurves (const juce::ValueTree& root)
{
    for (int i = 0; i < 4; ++i)
        setModParkedMode (i, -1);

    std::array<bool, numModCurves> seen {};

    for (const auto& source : root.getChildWithName ("ModCurves"))
    {
        palix::ModCurveRead curve;

        if (! palix::readModCurveSource (source, curve) || curve.idx < 0 || curve.idx >= numModCurves)
            continue;

        seen[(size_t) curve.idx] = true;

        if (curve.idx <= 3)
            setModParkedMode (curve.idx, curve.parkedMode);

        std::vector<float> flat;
        flat.reserve (curve.points.size() * 3);
        for (const auto& point : curve.points)
            flat.insert (flat.end(), { point.x, point.y, point.bend });

        setModCurvePoints (curve.idx, flat, true);
    }

    for (int idx = 0; idx < numModCurves; ++idx)
    {
        if (seen[(size_t) idx])
            continue;

        std::vector<float> flat;
        for (const auto& point : defaultModCurvePoints (idx))
            flat.insert (flat.end(), { point.x, point.y, point.bend });

        setModCurvePoints (idx, flat, true);
    }
}

void PALIXAudioProcessor::restoreVoicing (const juce::ValueTree& root)
{
    float table[palix::voicingTableSize];
    palix::makeDefaultVoicingTable (table);

    const auto voicing = root.getChildWithName ("Voicing");
    if (voicing.isValid())
        palix::parseMilliList (voicing.getProperty ("grid").toString(), table, palix::voicingTableSize, -1.0f, 1.0f);

    setVoicingTable (table);
}

void PALIXAudioProcessor::restoreEzAlgorithm (int picked)
{
    ezPickedAlgorithm.exchange (picked);
    ezCurrentAlgorithm.exchange (varn::ez::bestAlgorithm (picked, varn::ez::readFmState (parameters)));
}
