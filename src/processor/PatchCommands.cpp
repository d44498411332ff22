#include "diag/Reporter.h"
#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "processor/PatchActions.h"
#include "processor/UndoManager.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"

#include <limits>
#include <optional>

// The processor's patch commands: saving and loading ".varn" files, the patch information
// records, whole-sound snapshots, the A/B compare and Init. Every command that replaces the
// whole sound changes it first and then records one undo step holding the sound before and after.
namespace
{
// Keeps model setters and parameter changes from marking the patch dirty while a loader runs;
// the loader sets the flag itself at the end.
struct DirtyMarkingSuppressed
{
    explicit DirtyMarkingSuppressed (std::atomic<int>& d) : depth (d) { ++depth; }
    ~DirtyMarkingSuppressed() { --depth; }
    std::atomic<int>& depth;
};
} // namespace

//==============================================================================
void PALIXAudioProcessor::reportPatchEvent (const juce::String& kind, const juce::String& message)
{
    // Sent only with the user's opt-in; kept for the caller either way.
    varn::diag::Reporter::instance().report (kind, message);

    auto text = kind + ": " + message;
    const juce::SpinLock::ScopedLockType lock (modelLock);
    lastPatchReport.swapWith (text);
}

juce::String PALIXAudioProcessor::getLastPatchReport() const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return lastPatchReport;
}

bool PALIXAudioProcessor::restorePatchChunk (const juce::MemoryBlock& chunk)
{
    // restoreState says whether it applied the document; a refused one keeps its reason
    // and changes nothing.
    if (chunk.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;
    return restoreState (chunk.getData(), (int) chunk.getSize(), true);
}

//==============================================================================
bool PALIXAudioProcessor::savePatch (const juce::String& name, const juce::String& category,
                                     const juce::StringArray& tags, const juce::String& author,
                                     const juce::File& target, juce::String* failure)
{
    if (name.trim().isEmpty())
    {
        if (failure != nullptr)
            *failure = "empty name";
        return false;
    }

    // A target whose path is not UTF-8 (chosen in a folder unpacked from elsewhere) is no file
    // this system can name again: nothing is written.
    if (! palix::platform::isOutsideTextUtf8 (target.getFullPathName()))
    {
        if (failure != nullptr)
            *failure = palix::platform::pathRefusal::notUtf8;
        return false;
    }

    // A sub-folder of the patches folder that is a link (a pack unpacked there may hold one) leads
    // elsewhere: nothing is written through it, nor over a link.
    if (const auto file = palix::patchSaveTarget (target, name); file.getFullPathName().isNotEmpty())
        if (const auto why = palix::refusalToWriteUserFile (file); why.isNotEmpty())
        {
            if (failure != nullptr)
                *failure = why;
            return false;
        }

    juce::MemoryBlock chunk;
    writeState (chunk, false);

    const auto written = palix::writePatchFile (target, name, category, tags, author, chunk);

    if (! written.ok())
    {
        if (written.fromException)
            reportPatchEvent ("exception", written.error);
        if (failure != nullptr)
            *failure = written.error;

        return false;
    }

    setPatchNameAndFile (name, written.file.getFullPathName());
    patchDirty.store (false);
    patchInfoCache.storeSavedPatch (written.file, name, category, tags, author);
    rememberChosenPatchFile (written.file);
    return true;
}

void PALIXAudioProcessor::rememberChosenPatchFile (const juce::File& file)
{
    const juce::ScopedLock lock (chosenFilesLock);
    chosenPatchFiles.addIfNotAlreadyThere (file.getFullPathName());
}

bool PALIXAudioProcessor::isChosenPatchFile (const juce::File& file) const
{
    if (file.getFullPathName().isEmpty())
        return false;

    {
        const juce::ScopedLock lock (chosenFilesLock);
        if (chosenPatchFiles.contains (file.getFullPathName()))
            return true;
    }

    return palix::isListedPatchFile (file);
}

juce::var PALIXAudioProcessor::loadPresetFile (const juce::File& file, const juce::String& defaultName)
{
    // The whole command under the document lock: a host save in between would see half of it.
    const juce::ScopedLock documentLock (stateLock);
    // What the step keeps of the sound before. (Each step function captures no more than fits
    // in it without allocating: nothing may fail before the guard below.)
    struct Before
    {
        palix::PatchSnapshot sound;
        FxVisualsSlotModes visuals {};
        // From the step's beginning on: the edit the step closes first is still an edit.
        std::optional<DirtyMarkingSuppressed> suppress;
    } before;
    palix::PatchLoadSteps steps;

    steps.begin = [this, &before]
    {
        before.sound = capturePatchSnapshot();
        before.visuals = getFxVisualsSlotModes();
        undoManager.beginNamedTransaction ("Load preset");
        before.suppress.emplace (editSuppressDepth);
    };

    steps.restore = [this] (const juce::MemoryBlock& chunk)
    {
        palix::FxEditScope scope (*this);
        return restorePatchChunk (chunk);
    };

    steps.abandon = [this] { undoManager.beginUnnamedTransaction(); };

    steps.finish = [this, &before] (const juce::String& loadedName, const juce::File& loaded)
    {
        clearFxVisualsSlotModes();
        setPatchNameAndFile (loadedName, loaded.getFullPathName());
        rememberChosenPatchFile (loaded);
        patchDirty.store (false);
        // A copy: should recording the step fail, the sound before is still at hand.
        pushPatchStateAction (before.sound, before.visuals);
    };

    steps.report = [this] (const juce::String& kind, const juce::String& message) { reportPatchEvent (kind, message); };

    bool begun = false;
    const auto begin = steps.begin;
    steps.begin = [&begin, &begun] { begin(); begun = true; };

    juce::String failure;
    try
    {
        return palix::loadPatchFile (file, defaultName, steps);
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    catch (...)
    {
        failure = "unknown exception";
    }

    // Nothing throws out of a load: it is reported, and the sound before comes back.
    reportBoundaryException ("patch load", failure);
    if (begun)
    {
        try
        {
            if (applyPatchSnapshot (before.sound))
                setFxVisualsSlotModes (before.visuals);
            undoManager.beginUnnamedTransaction();
        }
        catch (...)
        {
        }
    }
    return {};
}

juce::var PALIXAudioProcessor::readPatchInfo (const juce::File& file)
{
    return patchInfoCache.readPatchInfo (file);
}

juce::var PALIXAudioProcessor::patchInfoByName (const juce::String& name)
{
    return patchInfoCache.patchInfoByName (name);
}

juce::var PALIXAudioProcessor::listPatchLibrary()
{
    return patchInfoCache.listPatchLibrary();
}

bool PALIXAudioProcessor::deletePatchFile (const juce::File& file)
{
    // Never through a link on the way, nor a link itself.
    if (palix::refusalToWriteUserFile (file).isNotEmpty())
        return false;
    return patchInfoCache.deletePatchFile (file);
}

//==============================================================================
palix::PatchSnapshot PALIXAudioProcessor::capturePatchSnapshot()
{
    palix::PatchSnapshot s;
    // Undo steps and the A/B slots give back the sound exactly, the models its slots hide too.
    writeState (s.state, false, StateWriteParts { true, true, true });
    s.name = getPatchName();
    s.file = getPatchFile().getFullPathName();
    s.dirty = patchDirty.load();
    return s;
}

bool PALIXAudioProcessor::applyPatchSnapshot (const palix::PatchSnapshot& snapshot)
{
    const juce::ScopedLock documentLock (stateLock);
    const DirtyMarkingSuppressed suppress (editSuppressDepth);
    bool restored = false;

    // Undo, redo and the A/B commands come here from the editor: nothing may throw through.
    try
    {
        palix::FxEditScope scope (*this);
        restored = restorePatchChunk (snapshot.state);
    }
    catch (const std::exception& e)
    {
        reportBoundaryException ("patch snapshot", e.what());
    }
    catch (...)
    {
        reportBoundaryException ("patch snapshot", "unknown exception");
    }

    // A refused state was reported by the restore (or the exception above) and left the sound as
    // it was: the name, the file and the unsaved-changes mark stay with that sound, so the box
    // never names another sound than the one playing, and a SAVE never writes it into another
    // sound's file.
    if (! restored)
        return false;

    setPatchNameAndFile (snapshot.name, snapshot.file);
    patchDirty.store (snapshot.dirty);
    return true;
}

void PALIXAudioProcessor::pushPatchStateAction (palix::PatchSnapshot before, const FxVisualsSlotModes& visualsBefore)
{
    auto after = capturePatchSnapshot();
    undoManager.perform (new varn::PatchStateAction (*this, std::move (before), std::move (after), visualsBefore,
                                                     getFxVisualsSlotModes()));
    undoManager.beginUnnamedTransaction();
}

//==============================================================================
palix::AbSlots PALIXAudioProcessor::getAbSlots()
{
    const juce::ScopedLock lock (abLock);
    return abSlots;
}

bool PALIXAudioProcessor::restoreAbSlots (const palix::AbSlots& slots, const palix::PatchSnapshot* snapshot)
{
    const juce::ScopedLock documentLock (stateLock);

    // A refused sound keeps the slots too: the lit slot stays the one whose sound plays.
    if (snapshot != nullptr && ! applyPatchSnapshot (*snapshot))
        return false;

    // The copy is made outside the lock; the previous entries leave with it, also outside.
    auto incoming = slots;
    incoming.active = juce::jlimit (0, 1, incoming.active);
    const juce::ScopedLock lock (abLock);
    abSlots.moveFrom (incoming);
    return true;
}

bool PALIXAudioProcessor::isAbSlotUsed (int index)
{
    if (index != 0 && index != 1)
        return false;

    const juce::ScopedLock lock (abLock);
    return index == abSlots.active || abSlots.entries[index].filled;
}

bool PALIXAudioProcessor::copyAbSlot (int from, int to)
{
    if (from < 0 || from > 1 || to < 0 || to > 1 || from == to)
        return true;

    const juce::ScopedLock documentLock (stateLock);
    const auto before = getAbSlots();
    const int active = before.active;

    if (from != active && ! before.entries[from].filled)
        return true;

    const auto live = capturePatchSnapshot();
    auto after = before;

    const palix::AbSlotEntry source = from == active ? palix::AbSlotEntry { true, live } : before.entries[from];
    const bool apply = to == active;   // the copy goes into the live sound
    const auto target = apply ? source.snapshot : live;

    after.entries[to] = source;
    after.entries[to].filled = true;

    undoManager.beginNamedTransaction (juce::String ("A/B: COPY ") + (from == 0 ? "A -> B" : "B -> A"));

    if (apply && ! applyPatchSnapshot (target))
        return abandonAbCommand();

    restoreAbSlots (after, nullptr);

    undoManager.perform (new varn::AbAction (*this, before, live, apply, after, target));
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::abandonAbCommand()
{
    // The slot's sound was refused (and reported): the sound, its name, file and mark, the slots
    // and the active slot stay as they were, and no step is recorded.
    undoManager.beginUnnamedTransaction();
    return false;
}

bool PALIXAudioProcessor::switchAbSlot (int t)
{
    if (t != 0 && t != 1)
        return true;

    const juce::ScopedLock documentLock (stateLock);
    const auto before = getAbSlots();
    const int active = before.active;

    if (t == active)
        return true;

    const auto live = capturePatchSnapshot();
    auto after = before;
    after.entries[active] = { true, live };   // the sound being left is stored

    const bool apply = before.entries[t].filled;
    palix::PatchSnapshot target;

    if (apply)
    {
        target = before.entries[t].snapshot;
    }
    else
    {
        // Both slots now hold the current sound.
        target = live;
        after.entries[t] = after.entries[active];
    }

    undoManager.beginNamedTransaction (juce::String ("A/B: ") + (t == 0 ? "A" : "B"));

    if (apply && ! applyPatchSnapshot (target))
        return abandonAbCommand();

    after.active = t;
    restoreAbSlots (after, nullptr);

    undoManager.perform (new varn::AbAction (*this, before, live, apply, after, target));
    undoManager.beginUnnamedTransaction();
    return true;
}

//==============================================================================
void PALIXAudioProcessor::loadInitPreset()
{
    const juce::ScopedLock documentLock (stateLock);
    auto before = capturePatchSnapshot();
    const auto visualsBefore = getFxVisualsSlotModes();
    undoManager.beginNamedTransaction ("Init preset");

    try
    {
        const DirtyMarkingSuppressed suppress (editSuppressDepth);
        palix::FxEditScope scope (*this);
        resetToInit();
    }
    catch (...)
    {
        reportBoundaryException ("init preset", "the init sound could not be set");
        if (applyPatchSnapshot (before))
            setFxVisualsSlotModes (visualsBefore);
        undoManager.beginUnnamedTransaction();
        return;
    }

    setPatchNameAndFile ("Init", {});
    patchDirty.store (false);
    pushPatchStateAction (std::move (before), visualsBefore);

    prepareFxSlotResources();
    runOnMessageThread ([] (PALIXAudioProcessor& p) { p.notifyModelListeners(); });
}
