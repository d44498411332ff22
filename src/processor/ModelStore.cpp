/*
 * Normalises the small records of the model store and gives the processor's guarded access to
 * them. Names, the patch path and the pane layout are read and written under modelLock, while
 * parked modes and FX visuals settings are separate atomics that need no lock. The FX visuals mask
 * is derived from the global mode and the slot overrides, so each setter here that changes one of
 * these recomputes it afterwards. Indices out of range are ignored by the setters and answered
 * with an empty string, -1 or 0 by the getters.
 */
#include "processor/PluginProcessor.h"
#include "engine/voice/Voicing.h"
#include "platform/FileAccess.h"

#include <cmath>

namespace palix
{


void makeDefaultVoicingTable (float* table) noexcept
{
    for (int i = 0; i < voicingTableSize; ++i)
        table[i] = voicingRandom (i);
}

bool voicingTablesEqual (const float* a, const float* b) noexcept
{
    for (int i = 0; i < voicingTableSize; ++i)
        if (! (a[i] == b[i]))
            return false;
    return true;
}

juce::String sanitiseMacroName (const juce::String& text)
{
    // The cut can leave a space at the end, hence the second trim: "filter one two" becomes
    // "FILTER ONE" and "cutoff lp two" becomes "CUTOFF LP".
    return text.trim().toUpperCase().substring (0, 10).trim();
}

juce::String defaultMacroName (int index)
{
    return "M" + juce::String (index + 1);
}

void normalisePaneLayout (PaneLayout& l) noexcept
{
    // Taken before the repair, so full size survives only if the left pane came in as 2: paneL 5
    // with paneFull 1 ends as 0 and 0.
    const int leftBefore = l.paneL;
    if (l.paneL < 0 || l.paneL > 2)
        l.paneL = 0;
    if (l.paneR < 0 || l.paneR > 1)
        l.paneR = 0;
    if (! (l.paneFull == 0 || (l.paneFull == 1 && leftBefore == 2)))
        l.paneFull = 0;
}

void clearPaneLayout (PaneLayout& l) noexcept
{
    l = PaneLayout {};
}

bool paneLayoutsDiffer (const PaneLayout& a, const PaneLayout& b) noexcept
{
    return a.paneL != b.paneL || a.paneR != b.paneR || a.paneFull != b.paneFull || a.paneMatFull != b.paneMatFull;
}

PaneLayout paneLayoutFromLegacy (int kind, bool flag) noexcept
{
    PaneLayout l;
    if (kind == 1)
        l = { 2, 0, flag ? 1 : 0, false };
    else if (kind == 2)
        l = { 1, 1, 0, false };
    // Any other kind arrives here with the default layout, whatever the flag.
    normalisePaneLayout (l);
    return l;
}

juce::uint64 fxVisualsMaskFor (int globalMode, const int* slotModes, int numSlots) noexcept
{
    juce::uint64 mask = 0;
    for (int i = 0; i < juce::jmin (numSlots, 30); ++i)
    {
        // An override wins over the global mode: with global mode 2, a slot at 1 has effective
        // mode 0 and leaves its bit clear, while a slot at 0 sets it. An override of 3 sets the
        // bit under any global mode.
        const int effective = slotModes[i] != 0 ? slotModes[i] - 1 : globalMode;
        if (effective == 2)
            mask |= (juce::uint64) 1 << i;
    }
    return mask;
}

void resetFxSlotOrder (std::array<std::atomic<juce::uint8>, 30>& order) noexcept
{
    for (size_t i = 0; i < order.size(); ++i)
        order[i].store ((juce::uint8) i);
}

void AbSlots::assign (const AbSlots& other)
{
    for (int i = 0; i < 2; ++i)
        entries[i] = other.entries[i];
}

void AbSlots::moveFrom (AbSlots& other)
{
    for (int i = 0; i < 2; ++i)
    {
        auto& mine = entries[i];
        auto& theirs = other.entries[i];
        // Swapping avoids copying the state blocks. Afterwards `other` holds this side's former
        // blocks and strings but still its own flags, so its entries no longer belong together.
        mine.snapshot.state.swapWith (theirs.snapshot.state);
        mine.snapshot.name.swapWith (theirs.snapshot.name);
        mine.snapshot.file.swapWith (theirs.snapshot.file);
        mine.filled = theirs.filled;
        mine.snapshot.dirty = theirs.snapshot.dirty;
    }
    active = other.active;
}

} // namespace palix

//==============================================================================
juce::String PALIXAudioProcessor::getOperatorWaveName (int op) const
{
    if (op < 0 || op > 3)
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return operatorWaveNames[op];
}

void PALIXAudioProcessor::setOperatorWaveName (int op, const juce::String& name)
{
    if (op < 0 || op > 3)
        return;
    auto trimmed = name.trim();
    if (trimmed.isEmpty())
        trimmed = "CUSTOM";
    const juce::SpinLock::ScopedLockType lock (modelLock);
    // Only a swap happens under the spin lock. The old text ends up in `trimmed`, which was
    // declared before the lock and so is released after it.
    operatorWaveNames[op].swapWith (trimmed);
}

juce::String PALIXAudioProcessor::getMacroName (int i) const
{
    if (i < 0 || i > 7)
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return macroNames[i];
}

juce::String PALIXAudioProcessor::getMacroDisplayName (int i) const
{
    if (i < 0 || i > 7)
        return {};
    // getMacroName takes modelLock itself, and a juce::SpinLock is not re-entrant, so the lock
    // must not be held here.
    const auto stored = getMacroName (i);
    return stored.isEmpty() ? palix::defaultMacroName (i) : stored;
}

void PALIXAudioProcessor::setMacroName (int i, const juce::String& text)
{
    if (i < 0 || i > 7)
        return;
    auto name = palix::sanitiseMacroName (text);
    // The default name is stored as empty: "m1" for macro 0 becomes "M1" and then empty, and
    // getMacroDisplayName builds "M1" again.
    if (name == palix::defaultMacroName (i))
        name = {};
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        macroNames[i].swapWith (name);
    }
    // Marks the patch as changed even when the name stays the same, unless a suppression is in
    // force.
    if (editSuppressDepth.load() == 0)
        patchDirty.store (true);
}

int PALIXAudioProcessor::getModParkedMode (int i) const noexcept
{
    return i >= 0 && i < 4 ? parkedModes[(size_t) i].load() : -1;
}

void PALIXAudioProcessor::setModParkedMode (int i, int mode) noexcept
{
    if (i >= 0 && i < 4)
        parkedModes[(size_t) i].store (mode);
}

void PALIXAudioProcessor::setPaneLayout (palix::PaneLayout& layout) noexcept
{
    // The caller's own layout is normalised too, so it matches what is stored.
    palix::normalisePaneLayout (layout);
    const juce::SpinLock::ScopedLockType lock (modelLock);
    paneLayout = layout;
}

palix::PaneLayout PALIXAudioProcessor::getPaneLayout() const noexcept
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return paneLayout;
}

void PALIXAudioProcessor::recomputeFxVisualsMask() noexcept
{
    int modes[numFxSlots];
    for (int i = 0; i < numFxSlots; ++i)
        modes[i] = fxVisualsSlotModes[(size_t) i].load();
    // The mask is built from local copies and stored once, so a reader never meets a half-built
    // one.
    fxVisualsMask.store (palix::fxVisualsMaskFor (fxVisualsMode.load(), modes, numFxSlots));
}

void PALIXAudioProcessor::setFxVisualsMode (int m) noexcept
{
    fxVisualsMode.store (juce::jlimit (0, 2, m));
    recomputeFxVisualsMask();
}

int PALIXAudioProcessor::getFxVisualsSlotMode (int pos) const noexcept
{
    return pos >= 0 && pos < numFxSlots ? fxVisualsSlotModes[(size_t) pos].load() : 0;
}

void PALIXAudioProcessor::setFxVisualsSlotMode (int pos, int v) noexcept
{
    if (pos < 0 || pos >= numFxSlots)
        return;
    // 0 follows the global mode; 1 to 3 stand for the modes 0 to 2.
    fxVisualsSlotModes[(size_t) pos].store (juce::jlimit (0, 3, v));
    recomputeFxVisualsMask();
}

PALIXAudioProcessor::FxVisualsSlotModes PALIXAudioProcessor::getFxVisualsSlotModes() const noexcept
{
    FxVisualsSlotModes modes {};
    for (int i = 0; i < numFxSlots; ++i)
        modes[(size_t) i] = fxVisualsSlotModes[(size_t) i].load();
    return modes;
}

void PALIXAudioProcessor::setFxVisualsSlotModes (const FxVisualsSlotModes& modes) noexcept
{
    for (int i = 0; i < numFxSlots; ++i)
        fxVisualsSlotModes[(size_t) i].store (juce::jlimit (0, 3, modes[(size_t) i]));
    // Once after the loop, so the mask is not published for each slot in turn.
    recomputeFxVisualsMask();
}

void PALIXAudioProcessor::clearFxVisualsSlotModes() noexcept
{
    for (auto& m : fxVisualsSlotModes)
        m.store (0);
    recomputeFxVisualsMask();
}

juce::String PALIXAudioProcessor::getPatchName() const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return patchName;
}

const juce::String PALIXAudioProcessor::getProgramName (int)
{
    // A name of spaces alone counts as empty and shows as "Init".
    const auto name = getPatchName().trim();
    return name.isNotEmpty() ? name : juce::String ("Init");
}

void PALIXAudioProcessor::setPatchNameAndFile (const juce::String& name, const juce::String& path)
{
    auto n = name;
    auto p = path;
    // Name and path change under one lock, so they are replaced as a pair. The copies were made
    // before it, and the old strings are released after it.
    const juce::SpinLock::ScopedLockType lock (modelLock);
    patchName.swapWith (n);
    patchFile.swapWith (p);
}

juce::File PALIXAudioProcessor::getPatchFile() const
{
    juce::String path;
    {
        // The lock covers just the string copy; the path is checked and turned into a file outside
        // it.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        path = patchFile;
    }
    // Only a full path in its plain form (a snapshot or undo step may hold what a document said).
    return palix::platform::fileFromOutsidePath (path);
}
