#include "processor/PluginProcessor.h"
#include "state/Migration.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"
#include "state/StateUpgrades.h"
#include "ui/fm/EzAlgorithmModel.h"

// Restoring a state document: a host document (with the per-instance settings) or a patch
// document, also the older bare parameter tree. The document is checked and parsed as a whole
// before anything is applied; a rejected one changes nothing.
namespace
{
constexpr int maxAbBlobChars = 24 * 1048576;
constexpr int maxAbNameChars = 200;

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
    return sizeInBytes > 0 && palix::isOwnStateChunk (data, (size_t) sizeInBytes);
}

void PALIXAudioProcessor::reportStateRejected (int sizeInBytes, bool isPatch, const juce::String& reason)
{
    // Sending the "state_restore_failed" diagnostics event ("bytes", "patch") is not part of
    // this build; the message is kept for the caller.
    juce::ignoreUnused (sizeInBytes, isPatch);
    auto message = "state rejected: " + reason;
    const juce::SpinLock::ScopedLockType lock (modelLock);
    lastStateRejection.swapWith (message);
}

juce::String PALIXAudioProcessor::getLastStateRejection() const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return lastStateRejection;
}

void PALIXAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes, false);
}

void PALIXAudioProcessor::restoreState (const void* data, int sizeInBytes, bool isPatch)
{
    // The chunk is read with bounds (stated length, UTF-8, no DOCTYPE, nesting and element
    // counts) and must parse cleanly.
    auto read = palix::readStateChunk (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0);

    if (read.xml == nullptr)
    {
        reportStateRejected (sizeInBytes, isPatch, read.error);
        return;
    }

    auto root = juce::ValueTree::fromXml (*read.xml);
    read.xml.reset();

    const bool bare = root.hasType (parameters.state.getType());

    if (! bare && ! root.hasType ("PALIXState"))
    {
        reportStateRejected (sizeInBytes, isPatch, "unknown root element");
        return;
    }

    // The start-up load of the default patch skips once the host has given its own state.
    if (! isPatch)
        stateRestored.store (true);

    const ScopedEditSuppression suppress (editSuppressDepth);

    if (bare)
    {
        restoreBareDocument (root, isPatch);
        return;
    }

    if (! isPatch)
        restoreSessionSettings (root);

    restoreSoundSections (root, isPatch);

    if (isPatch)
        patchDirty.store (false);
    else
        restoreSessionTail (root);

    // Not part of this build yet: preparing the FX slot resources and the editor's model-change
    // notification after the restore.
}

//==============================================================================
void PALIXAudioProcessor::restoreBareDocument (juce::ValueTree& root, bool isPatch)
{
    // Everything but the parameters is reset: the document carries nothing else.
    for (int i = 0; i < 8; ++i)
        setMacroName (i, {});

    for (int i = 0; i < 4; ++i)
        setModParkedMode (i, -1);

    // Not part of this build yet: the route layout, operator tables, modulation curves and rows,
    // IRs, samples, wavetables, arpeggiator pattern, voicing and the FX unit models are not
    // reset here, and the converted EQ band sets are not installed.
    palix::StateUpgrades upgrades (root);
    palix::migrateBareParameterTree (root, palix::parameterLookup (parameters), palix::makeUpgradeHooks (upgrades));
    applyParameterTree (root, isPatch);

    if (! isPatch)
    {
        advancedFm.store (true);
        undoManager.clearUndoHistory();
    }

    restoreEzAlgorithm (0);
    patchDirty.store (false);
}

//==============================================================================
void PALIXAudioProcessor::restoreSessionSettings (const juce::ValueTree& root)
{
    // Editor size: both or neither, and only within the sizes the editor can take.
    if (root.hasProperty ("editorW") && root.hasProperty ("editorH"))
    {
        const int w = intAttribute (root, "editorW", 0);
        const int h = intAttribute (root, "editorH", 0);

        if (w >= 600 && w <= 3000 && h >= 400 && h <= 2200)
        {
            editorW.store (w);
            editorH.store (h);
        }
    }

    setSpecMode (intAttribute (root, "specMode", 0));
    settingsCollapsed.store (intAttribute (root, "settingsCollapsed", 24) & 63);
    setSpecFft (intAttribute (root, "specFft", 2));
    setSpecSpeed (intAttribute (root, "specSpeed", 0));

    palix::PaneLayout pane;
    palix::clearPaneLayout (pane);

    if (root.hasProperty ("paneL") || root.hasProperty ("paneR"))
    {
        pane.paneL = intAttribute (root, "paneL", 0);
        pane.paneR = intAttribute (root, "paneR", 0);
        pane.paneFull = intAttribute (root, "paneFull", 0);
        pane.paneMatFull = (bool) root.getProperty ("paneMatFull", false);
    }
    else if ((bool) root.getProperty ("fxExpanded", false))
    {
        pane = palix::paneLayoutFromLegacy (1, true);
    }
    else if ((bool) root.getProperty ("routeExpanded", false))
    {
        pane = palix::paneLayoutFromLegacy (2, true);
    }

    setPaneLayout (pane);

    restoreAbSlots (root);

    setMidiChannel (intAttribute (root, "midiCh", 0));
    setMpeOn ((bool) root.getProperty ("mpeOn", false));
    setMpeRange (intAttribute (root, "mpeRange", 48));
    setTipDelay (intAttribute (root, "tipDelay", 2));

    clearFxVisualsSlotModes();
    for (const auto& v : root.getChildWithName ("FxVisuals"))
    {
        const int slot = intAttribute (v, "slot", -1);

        if (slot >= 0 && slot < numFxSlots)
            setFxVisualsSlotMode (slot, juce::jlimit (0, 2, intAttribute (v, "m", 0)) + 1);
    }
    setFxVisualsMode (intAttribute (root, "fxVisuals", 0));

    // Only categories 6..15 are stored; 0..5 are switched by their own parameters.
    randomCategoryMask.store (intAttribute (root, "randMask", 1920) & 0xffc0);
    setRandomAmount (intAttribute (root, "randAmount", 100));
    setRandomFxCount (intAttribute (root, "randFxCount", 0));
    randomTuneTypes.store ((bool) root.getProperty ("randTuneTypes", false));
}

void PALIXAudioProcessor::restoreAbSlots (const juce::ValueTree& root)
{
    palix::AbSlots incoming;
    incoming.active = juce::jlimit (0, 1, intAttribute (root, "abActive", 0));

    const auto blobText = root.getProperty ("abBlob").toString();

    if (blobText.isNotEmpty() && blobText.length() < maxAbBlobChars)
    {
        juce::MemoryBlock blob;

        if (blob.fromBase64Encoding (blobText) && blob.getSize() > 0
            && isOwnStateChunk (blob.getData(), (int) blob.getSize()))
        {
            auto& other = incoming.entries[1 - incoming.active];
            other.filled = true;
            other.snapshot.state = std::move (blob);
            other.snapshot.name = root.getProperty ("abName").toString().substring (0, maxAbNameChars);

            const auto file = root.getProperty ("abFile").toString();
            other.snapshot.file = juce::File::isAbsolutePath (file) ? file : juce::String();
            other.snapshot.dirty = (bool) root.getProperty ("abDirty", false);
        }
    }

    // The previous slots are discarded whatever the document holds; the swapped-out entries
    // are freed when `incoming` goes, outside the lock.
    const juce::ScopedLock lock (abLock);
    abSlots.moveFrom (incoming);
}

//==============================================================================
void PALIXAudioProcessor::restoreSoundSections (const juce::ValueTree& root, bool isPatch)
{
    // Not part of this build yet: the route layout ("routeNodes").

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

    if (! isPatch)
        if (auto* tooltips = parameters.getParameter ("global.tooltips"))
            if (tooltips->convertFrom0to1 (tooltips->getValue()) < 0.5f)
                setTipDelay (4);

    if (isPatch)
    {
        restoreEzAlgorithm (0);
    }
    else
    {
        advancedFm.store (root.getProperty ("ezMode", "adv").toString() != "ez");
        restoreEzAlgorithm (juce::jlimit (0, 11, intAttribute (root, "ezAlg", 0)));
    }

    // Not part of this build yet, waiting for the processor's setters: the IRs, the FX slots'
    // gater, resonator, dynamics and EQ models (with `upgrades.eq`'s converted band sets), the
    // samples, user wavetables, operator tables, curve points, the modulation rows (with the
    // row rules of `masks`), the arpeggiator pattern and the voicing table.
    juce::ignoreUnused (masks);

    // The generators' parked modes, from the curve section.
    for (int i = 0; i < 4; ++i)
        setModParkedMode (i, -1);

    for (const auto& source : root.getChildWithName ("ModCurves"))
    {
        palix::ModCurveRead curve;

        if (palix::readModCurveSource (source, curve) && curve.idx >= 0 && curve.idx <= 3)
            setModParkedMode (curve.idx, curve.parkedMode);
    }

    const auto names = palix::readMacroNames (root);
    for (int i = 0; i < 8; ++i)
        setMacroName (i, names[i]);
}

void PALIXAudioProcessor::restoreEzAlgorithm (int picked)
{
    ezPickedAlgorithm.store (picked);
    ezAlgorithm.store (varn::ez::bestAlgorithm (picked, varn::ez::readFmState (parameters)));
}

void PALIXAudioProcessor::restoreSessionTail (const juce::ValueTree& root)
{
    // Not part of this build yet: the MIDI map.
    undoManager.clearUndoHistory();

    if (root.hasProperty ("patchName"))
    {
        const auto name = root.getProperty ("patchName").toString();
        const auto file = palix::resolvePatchFile (root.getProperty ("patchRel").toString());

        if (file != juce::File())
            setPatchNameAndFile (name, file.getFullPathName());
        else
            setPatchName (name);
    }

    patchDirty.store ((bool) root.getProperty ("dirty", false));
}
