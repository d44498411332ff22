// The FX models that are not host parameters (EQ bands, dynamics curves, gater patterns,
// resonator models, impulse response files), stored per slot position and copied into
// the feeds of the rack unit that plays the position; and the live FX values the audio
// thread publishes for the FX page.
#include "engine/fx/FxSlot.h"
#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"

#include <cmath>

namespace
{
    // Public setters and getters test this before indexing the per-position arrays, so an index
    // out of range becomes a no-op or a default value.
    bool validPosition (int position) noexcept { return position >= 0 && position < PALIXAudioProcessor::numFxSlots; }

} // namespace

// Maps a slot position to the rack unit that plays it now. The position is not checked here, so
// callers pass one that has been validated or comes from a loop below numFxSlots.
int PALIXAudioProcessor::fxUnitOfPosition (int position) const noexcept
{
    // The remainder brings a stored value past the end back into range: numFxSlots + 2 gives unit
    // 2.
    return fxSlotOrder[(size_t) position].load() % numFxSlots;
}

// The callback runs synchronously, before the setter returns, so a listener already finds the new
// model stored and published.
void PALIXAudioProcessor::callOnMessageThreadOnly (const std::function<void (int)>& callback, int position) const
{
    // A setter running on the host's state thread stores and copies but does not notify.
    if (callback && juce::MessageManager::existsAndIsCurrentThread())
        callback (position);
}

void PALIXAudioProcessor::publishEqToUnit (int position, const palix::EqBands& bands)
{
    // The bands travel with the current value of fxEditSeq; the other model feeds here publish the
    // model alone.
    getFxUnitFeeds (fxUnitOfPosition (position)).eq.publish (bands, fxEditSeq.load());
}

void PALIXAudioProcessor::publishGaterToUnit (int position, const palix::GaterPattern& pattern)
{
    GaterSteps steps;
    // The count is limited here as well as in the setter, so the feed gets 1 to maxSteps whatever
    // pattern the caller passes.
    steps.steps = juce::jlimit (1, palix::GaterPattern::maxSteps, (int) pattern.steps);
    steps.levels = pattern.levels;
    getFxUnitFeeds (fxUnitOfPosition (position)).gater.publish (steps);
}

//==============================================================================
void PALIXAudioProcessor::setFxEqBands (int position, palix::EqBands bands)
{
    if (! validPosition (position))
        return;
    // Done on the local copy before the lock, so the stored bands and the published bands are
    // identical.
    bands.sanitise();
    {
        // The lock covers the copy only. A juce::SpinLock is not re-entrant, so a callback that
        // calls getFxEqBands would hang if the lock were still held when it ran. The other setters
        // follow the same order.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        fxEqBands[(size_t) position] = bands;
    }
    publishEqToUnit (position, bands);
    markPatchDirty();
    callOnMessageThreadOnly (onEqBandsChanged, position);
}

void PALIXAudioProcessor::setFxDynCurve (int position, palix::DynCurve curve)
{
    if (! validPosition (position))
        return;
    curve.sanitise();
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        fxDynCurves[(size_t) position] = curve;
    }
    getFxUnitFeeds (fxUnitOfPosition (position)).dyn.publish (curve);
    markPatchDirty();
    callOnMessageThreadOnly (onDynCurveChanged, position);
}

void PALIXAudioProcessor::setFxGaterPattern (int position, palix::GaterPattern pattern)
{
    if (! validPosition (position))
        return;
    // A count of 0 becomes 1, so a stored pattern has at least one step.
    pattern.steps = juce::jlimit (1, palix::GaterPattern::maxSteps, (int) pattern.steps);
    // A level above 100 % would make the gate louder than open.
    for (auto& level : pattern.levels)
        level = (uint8_t) juce::jmin ((int) level, 100);
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        fxGaterPatterns[(size_t) position] = pattern;
    }
    publishGaterToUnit (position, pattern);
    markPatchDirty();
    callOnMessageThreadOnly (onGaterChanged, position);
}

void PALIXAudioProcessor::setFxResonatorModel (int position, palix::ResonatorModel model, bool raw)
{
    if (! validPosition (position))
        return;
    // The flag chooses which of the model's two correction passes runs; one of them runs in either
    // case before the model is stored.
    if (raw)
        model.sanitise();
    else
        model.cleanUp();
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        fxResonatorModels[(size_t) position] = model;
    }
    getFxUnitFeeds (fxUnitOfPosition (position)).resonator.publish (model);
    markPatchDirty();
    callOnMessageThreadOnly (onResonatorChanged, position);
}

// Stores the texts first, then resolves the path to a file or a refusal, and lets the unit load or
// clear accordingly. The path is stored even when the file is then refused or fails to load, so
// getFxIrPath still returns what was asked for. Unlike the other setters it calls no change
// callback.
void PALIXAudioProcessor::setFxIr (int position, const juce::String& path, const juce::String& rel)
{
    if (! validPosition (position))
        return;
    // A text that is not UTF-8 names no file and could not be saved: it is not kept.
    const bool readable = palix::platform::isOwnTextUtf8 (path) && palix::platform::isOwnTextUtf8 (rel);
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        auto& stored = fxIrPaths[(size_t) position];
        stored.path = readable ? path : juce::String();
        // The relative text is kept only beside a non-empty path; it plays no part in finding the
        // file below.
        stored.rel = readable && path.isNotEmpty() ? rel : juce::String();
    }

    // The unit that plays the position reads the file; a relative path is only taken
    // inside the IRs folder. An empty path leaves the unit without a file.
    const int unit = fxUnitOfPosition (position);
    bool missing = false;
    if (! readable)
    {
        fxRack.clearImpulseResponse (unit, juce::String ("The impulse response is not opened: ") + palix::platform::pathRefusal::notUtf8 + ".");
    }
    else if (path.isNotEmpty())
    {
        juce::File file;
        juce::String refusal;
        if (palix::platform::looksLikeFullPath (path))
        {
            // Only the plain full form: "~user/x" and the like name nothing.
            file = palix::platform::fileFromOutsidePath (path, &refusal);
            // An empty File means the text was refused; the short reason written by the call is
            // wrapped into a full sentence for display.
            if (file == juce::File())
                refusal = "The impulse response \"" + path + "\" is not opened: " + refusal + ".";
        }
        else
        {
            const auto folder = palix::irFolder();
            // The candidate is built only when there is a folder, and the branches below test for
            // the missing folder first, so the inside test never runs against an empty one.
            const auto candidate = folder != juce::File() ? palix::platform::childOf (folder, path) : juce::File();
            if (folder == juce::File())
                refusal = "There is no IRs folder to look for \"" + path + "\" in.";
            else if (! palix::platform::isInsideFolder (candidate, folder))
                refusal = "The impulse response \"" + path + "\" lies outside the IRs folder.";
            else
                file = candidate;
        }
        // A share outside the user's own folders could stall the loading thread for ever.
        if (palix::isNetworkOrDevicePath (file != juce::File() ? file.getFullPathName() : path)
            && (file == juce::File() || ! palix::isInsideUserFolders (file)))
        {
            // This also applies when no file was resolved: the raw path text is tested then, and
            // this reason replaces the earlier one.
            refusal = "The impulse response \"" + path + "\" lies on a network share and is not opened.";
            file = juce::File();
        }
        // Each refusal above leaves the file empty, so this single test separates a refusal from a
        // file to load.
        if (file == juce::File())
        {
            fxRack.clearImpulseResponse (unit, refusal);
            missing = true;
        }
        else
        {
            // A file that was accepted but fails to load counts as missing too.
            missing = ! fxRack.loadImpulseResponse (unit, file);
        }
    }
    else
    {
        // Having no file is a valid choice, so the unit is cleared without a reason and the
        // position is not marked missing.
        fxRack.clearImpulseResponse (unit);
    }
    // Stored after the rack call, so a reader that sees the flag set finds the reason already in
    // the unit.
    fxIrMissing[(size_t) position].store (missing);
    markPatchDirty();
}

//==============================================================================
palix::EqBands PALIXAudioProcessor::getFxEqBands (int position) const
{
    if (! validPosition (position))
        return palix::EqBands::defaults();
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return fxEqBands[(size_t) position];
}

palix::EqBands PALIXAudioProcessor::getFxEqBandsLive (int position) const
{
    // Starts from the stored bands and overwrites three fields of the selected band with the
    // current parameter values. With band 2 selected and the first parameter at 0.7, band 2 gets
    // frequency 0.7 and the other bands stay as stored.
    auto bands = getFxEqBands (position);
    if (! validPosition (position))
        return bands;

    // The selection is limited before it is used as an index.
    auto& band = bands.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, (int) bands.selected)];
    const auto& values = fxSlotValues[(size_t) position].params;
    const auto take = [] (const std::atomic<float>* p, float& field)
    {
        if (p == nullptr)
            return;
        // Loaded once, so the value tested is the value used. A null pointer or a non-finite value
        // leaves the stored field alone, and 1.3 is taken as 1.0.
        const float v = p->load();
        if (std::isfinite (v))
            field = juce::jlimit (0.0f, 1.0f, v);
    };
    take (values[0], band.frequency);
    take (values[1], band.gain);
    take (values[2], band.q);
    return bands;
}

palix::DynCurve PALIXAudioProcessor::getFxDynCurve (int position) const
{
    if (! validPosition (position))
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return fxDynCurves[(size_t) position];
}

palix::GaterPattern PALIXAudioProcessor::getFxGaterPattern (int position) const
{
    if (! validPosition (position))
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return fxGaterPatterns[(size_t) position];
}

palix::ResonatorModel PALIXAudioProcessor::getFxResonatorModel (int position) const
{
    if (! validPosition (position))
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return fxResonatorModels[(size_t) position];
}

PALIXAudioProcessor::FxIrPath PALIXAudioProcessor::getFxIrPath (int position) const
{
    if (! validPosition (position))
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return fxIrPaths[(size_t) position];
}

bool PALIXAudioProcessor::isFxIrMissing (int position) const noexcept
{
    // The range test comes first and short-circuits, so the array is not indexed with a bad
    // position.
    return validPosition (position) && fxIrMissing[(size_t) position].load();
}

juce::String PALIXAudioProcessor::getFxIrRefusal (int position) const
{
    // The unit that plays the position keeps the reason of its last load.
    return isFxIrMissing (position) ? fxRack.getImpulseResponseError (fxUnitOfPosition (position)) : juce::String();
}

bool PALIXAudioProcessor::isFxIrShort (int position) const noexcept
{
    // A missing response is never also reported as short.
    return validPosition (position) && ! isFxIrMissing (position)
           && fxRack.impulseResponseEndsEarly (fxUnitOfPosition (position));
}

//==============================================================================
void PALIXAudioProcessor::pushAllEqBands()
{
    // The unit is looked up at the time of the call, so a new slot order must be in fxSlotOrder
    // before this runs. The lock is taken anew for each position, so the loop is not one snapshot
    // of all models.
    for (int p = 0; p < numFxSlots; ++p)
        publishEqToUnit (p, getFxEqBands (p));
}

void PALIXAudioProcessor::pushAllDynCurves()
{
    for (int p = 0; p < numFxSlots; ++p)
        getFxUnitFeeds (fxUnitOfPosition (p)).dyn.publish (getFxDynCurve (p));
}

void PALIXAudioProcessor::pushAllGaterPatterns()
{
    for (int p = 0; p < numFxSlots; ++p)
        publishGaterToUnit (p, getFxGaterPattern (p));
}

void PALIXAudioProcessor::pushAllResonatorModels()
{
    for (int p = 0; p < numFxSlots; ++p)
        getFxUnitFeeds (fxUnitOfPosition (p)).resonator.publish (getFxResonatorModel (p));
}

//==============================================================================
float PALIXAudioProcessor::getFxParamNorm (int position, int k, float defaultValue) const noexcept
{
    if (! validPosition (position) || k < 0 || k >= 10)
        return defaultValue;
    const auto* p = fxSlotValues[(size_t) position].params[(size_t) k];
    if (p == nullptr)
        return defaultValue;
    const float v = p->load();
    // A value of 1.4 reads as 1.0, while NaN or infinity gives the default.
    return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : defaultValue;
}


//==============================================================================
int PALIXAudioProcessor::publishLiveFxValues (const float* values330, int stamp) noexcept
{
    // A sequence lock with a single writer: the count is odd while values are being written and
    // even when they are complete. From 4 it goes to 5, then 6, and 6 is returned. Two writers at
    // once could read the same start value and break this.
    const int s = liveFxSeq.load (std::memory_order_relaxed);
    liveFxSeq.store (s + 1, std::memory_order_relaxed);
    // Keeps the value stores below from becoming visible ahead of the odd count.
    std::atomic_thread_fence (std::memory_order_release);
    // A null pointer publishes zeros; otherwise the array must hold at least liveFxValues.size()
    // floats.
    for (size_t i = 0; i < liveFxValues.size(); ++i)
        liveFxValues[i].store (values330 != nullptr ? values330[i] : 0.0f, std::memory_order_relaxed);
    liveFxStamp.store (stamp, std::memory_order_relaxed);
    // The release order makes the values and the stamp visible to a reader that acquires this even
    // count.
    liveFxSeq.store (s + 2, std::memory_order_release);
    liveFxGeneration.fetch_add (1);
    return s + 2;
}

// Makes one attempt and never waits for the writer. On false the stamp is untouched, but the
// output array may already hold a mix of old and new values, so the caller must discard it.
bool PALIXAudioProcessor::readLiveFxValues (float* out330, int& stamp) const noexcept
{
    if (out330 == nullptr)
        return false;
    const int before = liveFxSeq.load (std::memory_order_acquire);
    if ((before & 1) != 0)
        return false;
    for (size_t i = 0; i < liveFxValues.size(); ++i)
        out330[i] = liveFxValues[i].load (std::memory_order_relaxed);
    const int readStamp = liveFxStamp.load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);
    // If the count was 4 at the start and is now 5 or 6, a write overlapped the copy and the
    // result is rejected. The fence above keeps this second load after the value loads.
    if (liveFxSeq.load (std::memory_order_relaxed) != before)
        return false;
    stamp = readStamp;
    return true;
}
