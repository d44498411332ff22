/*
 * Gives the operators their samples and user wavetables, and keeps beside each sample the
 * reference and refusal text that the editor reads. A load from a file gets the data first and
 * then passes through the same setter that takes a bare reference; the setter installs into
 * sampleStore before it publishes the reference under modelLock. A user wavetable is stored under
 * its own spin lock, and a rebuild then turns it, or a built-in bank, into playable data for
 * tableStore. Playback picks up what was installed at the start of a block, and a separate purge
 * call handles the retired data.
 */
#include "processor/PluginProcessor.h"
#include "processor/ModelFiles.h"
#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "engine/voice/BuiltInWavetables.h"
#include "engine/voice/WavetableFile.h"
#include "params/ChoiceNames.h"
#include "state/PatchPaths.h"

#include <cmath>

namespace
{
    const char* const operatorLetters[4] = { "A", "B", "C", "D" };
    // The rounded value of "op.X.src" at which an operator gets a wavetable. With another value
    // its entry in tableStore becomes null.
    constexpr int wavetableSource = 7;

    // A full path in its plain form as it is ("~user/x" and the like name nothing, with the
    // reason in `refusal`); a relative one only inside the samples folder (a name that would
    // climb out of it gives an empty file).
    juce::File sampleFileFor (const juce::String& path, juce::String& refusal)
    {
        if (palix::platform::looksLikeFullPath (path))
            return palix::platform::fileFromOutsidePath (path, &refusal);
        return palix::resolveInsideRoot (palix::samplesFolder(), path);
    }

    // Reads a choice parameter as a whole number: 6.6 gives 7. A missing parameter, NaN or
    // infinity gives the fallback, since lround has no usable result for a non-finite value.
    int roundedParameter (const std::atomic<float>* value, int fallback) noexcept
    {
        if (value == nullptr)
            return fallback;
        const float v = value->load();
        return std::isfinite (v) ? (int) std::lround (v) : fallback;
    }
} // namespace

//==============================================================================
juce::String PALIXAudioProcessor::setOperatorSample (int op, OperatorSampleRef ref, palix::smp::SamplePtr data)
{
    // Gives the same empty text as success, unlike loadOperatorSampleFile, which reports a bad
    // operator index.
    if (op < 0 || op > 3)
        return {};

    // A text that is not UTF-8 names no file and could not be saved: it is not kept (nor shown).
    const bool readable = palix::platform::isOwnTextUtf8 (ref.path) && palix::platform::isOwnTextUtf8 (ref.rel);
    // An empty path clears the operator: data handed in without a path is dropped too.
    if (ref.path.isEmpty() || ! readable)
    {
        ref = {};
        data = nullptr;
    }

    // Taken before anything changes. `prev` and `before` decide at the end whether this was an
    // edit; `asked` keeps the caller's reference, because ref.path and ref.size may be rewritten
    // below.
    const auto prev = getOperatorSampleRef (op);
    const auto before = sampleStore.getSlot (op);
    const auto asked = ref;
    juce::String error;

    if (! readable)
        error = juce::String ("the sample is not opened: ") + palix::platform::pathRefusal::notUtf8;

    // Only a reference that comes without data goes to the disk. Data from the caller skips this
    // block, and its reference stays as given.
    if (data == nullptr && ref.path.isNotEmpty())
    {
        juce::String refusal;
        const auto file = sampleFileFor (ref.path, refusal);
        // Tests the resolved path where there is one, else the raw text. A network path still
        // passes when it resolves to a file inside the user folders. This has to come before
        // existsAsFile, which already touches the share.
        if (palix::isNetworkOrDevicePath (file != juce::File() ? file.getFullPathName() : ref.path)
            && (file == juce::File() || ! palix::isInsideUserFolders (file)))
            error = "a sample on a network share is not opened from a sound: " + ref.path; // it could stall for ever
        else if (file == juce::File() && refusal.isNotEmpty())
            error = "the sample is not opened (" + refusal + "): " + ref.path;
        else if (file == juce::File())
            error = "the sample path leaves the samples folder: " + ref.path;
        else if (! file.existsAsFile())
            error = "sample file not found: " + file.getFullPathName();
        else
        {
            // Sharing is tried first, so two operators on one unchanged file hold a single copy in
            // memory.
            data = sharedOperatorSample (file);
            if (data == nullptr)
                data = palix::smp::loadSampleFile (file, &error, sampleStore.roomBesides (op));
        }

        if (data != nullptr)
        {
            // A relative path is stored as the full one from here on, but only after a successful
            // load; a failed one keeps the text that was asked for. A size already in the
            // reference stays, and 0 or less is filled in from the data.
            ref.path = file.getFullPathName();
            if (ref.size <= 0)
                ref.size = (juce::int64) data->fileSize;
        }
        else if (error.isEmpty())
        {
            // Covers a loader that returned nothing and gave no reason.
            error = "the sample could not be loaded: " + ref.path;
        }
    }

    // Installed first: when the store cannot take it, the operator keeps what it had.
    if (! sampleStore.setSlot (op, data))
        return "out of memory while replacing the sample";

    // The reason a file gave no data, kept for the editor; the old one is freed after the lock.
    // Where a restore refused the embedded data of this very reference, that is the reason.
    juce::String embeddedRefusal;
    {
        // The reason counts only when no data arrived and the refused reference equals the one
        // asked for, so a refusal of an earlier, different sample does not stick to this one.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        const auto& refused = opEmbeddedRefusals[(size_t) op];
        if (data == nullptr && asked.path.isNotEmpty() && refused.ref == asked)
            embeddedRefusal = refused.reason;
    }
    // Takes the place of whatever the attempt to open the file reported.
    if (embeddedRefusal.isNotEmpty())
        error = embeddedRefusal;
    const auto refusal = data == nullptr ? error : juce::String();
    auto previousRefusal = refusal;
    bool wasEmbedded = false;
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        opSampleRefs[(size_t) op] = ref;
        // After the swap `previousRefusal` holds the old text, which the comparison further down
        // needs.
        opSampleRefusals[(size_t) op].swapWith (previousRefusal);
        wasEmbedded = opSampleRefusalsEmbedded[(size_t) op];
        opSampleRefusalsEmbedded[(size_t) op] = embeddedRefusal.isNotEmpty();
    }
    // Missing means a path without data, so a cleared operator is not missing. The flag is stored
    // on its own so that isOperatorSampleMissing can answer without modelLock.
    opSampleMissing[(size_t) op].store (ref.path.isNotEmpty() && data == nullptr);

    // New data or a new reference is an edit and marks the patch dirty; a different refusal alone
    // only informs listeners. Asking again for the same absent file, with the same reason, does
    // neither.
    if (data != before || ref != prev)
    {
        markPatchDirty();
        sampleChangeBroadcaster.sendChangeMessage();
    }
    else if (refusal != previousRefusal || wasEmbedded != embeddedRefusal.isNotEmpty())
    {
        sampleChangeBroadcaster.sendChangeMessage();
    }
    // An error here does not mean that nothing changed: the reference is stored even when its file
    // gave no data. Only the out-of-memory return above leaves the operator as it was.
    return error;
}

juce::String PALIXAudioProcessor::loadOperatorSampleFile (int op, const juce::File& file)
{
    if (op < 0 || op > 3)
        return "no such operator";
    if (! palix::platform::isOutsideTextUtf8 (file.getFullPathName()))
        return palix::platform::pathRefusal::notUtf8;
    if (! file.existsAsFile())
        return "sample file not found: " + file.getFullPathName();

    // Loaded (or shared) first, so that a file that fails leaves the operator as it was.
    juce::String error;
    auto data = sharedOperatorSample (file);
    if (data == nullptr)
        data = palix::smp::loadSampleFile (file, &error, sampleStore.roomBesides (op));
    if (data == nullptr)
        return error.isNotEmpty() ? error : "the sample could not be loaded: " + file.getFullPathName();

    OperatorSampleRef ref;
    // The size is the one kept with the data, the same value that sharedOperatorSample compares
    // with the file on disk.
    ref.path = file.getFullPathName();
    ref.rel = palix::relativeSamplePath (ref.path);
    ref.size = (juce::int64) data->fileSize;
    return setOperatorSample (op, ref, std::move (data));
}

// A match needs the same size, modification time and full path, so a file edited since its load is
// read again. The asking operator's own slot is searched as well: reloading its unchanged file
// returns the sample it already has.
palix::smp::SamplePtr PALIXAudioProcessor::sharedOperatorSample (const juce::File& file) const
{
    // Another operator's sample of this file, unchanged since it was loaded.
    const auto size = (juce::uint64) juce::jmax<juce::int64> (0, file.getSize());
    // A time before 1970 is negative and would wrap to a huge number in the unsigned cast, so it
    // is raised to 0.
    const auto modified = (juce::uint64) juce::jmax<juce::int64> (0, file.getLastModificationTime().toMilliseconds());
    const auto fullPath = file.getFullPathName();
    for (int i = 0; i < 4; ++i)
    {
        auto other = sampleStore.getSlot (i);
        if (other != nullptr && other->fileSize == size && other->modificationTime == modified
            && getOperatorSampleRef (i).path == fullPath)
            return other;
    }
    return {};
}

// Returns a copy made under modelLock, so the caller never reads the entry while setOperatorSample
// writes it.
PALIXAudioProcessor::OperatorSampleRef PALIXAudioProcessor::getOperatorSampleRef (int op) const
{
    if (op < 0 || op > 3)
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return opSampleRefs[(size_t) op];
}

palix::smp::SamplePtr PALIXAudioProcessor::getOperatorSample (int op) const
{
    return sampleStore.getSlot (op);
}

bool PALIXAudioProcessor::isOperatorSampleMissing (int op) const noexcept
{
    return op >= 0 && op < 4 && opSampleMissing[(size_t) op].load();
}

juce::String PALIXAudioProcessor::getOperatorSampleRefusal (int op) const
{
    if (op < 0 || op > 3)
        return {};
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return opSampleRefusals[(size_t) op];
}

bool PALIXAudioProcessor::isOperatorSampleRefusalEmbedded (int op) const
{
    if (op < 0 || op > 3)
        return false;
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return opSampleRefusalsEmbedded[(size_t) op];
}

// Encodes a sample once per id and reuses the text while the cache holds it. The lock is kept
// during the encoding, so a second caller for the same sample waits and then finds the finished
// entry.
juce::String PALIXAudioProcessor::embeddedSampleText (const palix::smp::SampleData& sample)
{
    // A sample made in memory without an id of its own (0) shares no entry with another.
    if (sample.id == 0)
        return palix::smp::encodeSampleForState (sample);

    const juce::ScopedLock lock (sampleTextLock);
    for (const auto& entry : sampleTextCache)
        if (entry.key == sample.id && entry.text.isNotEmpty())
            return entry.text;

    auto text = palix::smp::encodeSampleForState (sample);
    cacheSampleText (sample.id, text);
    return text;
}

// Puts an already existing text into the cache, which spares embeddedSampleText the encoding until
// another sample takes the entry.
void PALIXAudioProcessor::keepEmbeddedSampleText (const palix::smp::SampleData& sample, const juce::String& text)
{
    if (sample.id == 0 || text.isEmpty())
        return;
    const juce::ScopedLock lock (sampleTextLock);
    cacheSampleText (sample.id, text);
}

// Takes no lock itself: the caller must hold sampleTextLock, as both callers here do.
void PALIXAudioProcessor::cacheSampleText (juce::uint64 key, const juce::String& text)
{
    // Empty slots leave a 0, which isPlaying does not count.
    std::array<juce::uint64, 4> playing {};
    for (int i = 0; i < 4; ++i)
        if (const auto s = sampleStore.getSlot (i))
            playing[(size_t) i] = s->id;
    const auto isPlaying = [&playing] (juce::uint64 k) { return k != 0 && std::find (playing.begin(), playing.end(), k) != playing.end(); };

    // The sample's own entry, else a free one, else that of a sample no operator plays any more.
    const auto n = sampleTextCache.size();
    // The value n stands for "none found yet", and each loop runs only while it holds, so the
    // order of the loops is the order of preference. With filled entries 5, 8 and 9, of which 5
    // and 9 are playing, the new key 20 matches nothing in the first two loops and takes index 1
    // in the third.
    size_t slot = n;
    for (size_t e = 0; e < n && slot == n; ++e)
        if (sampleTextCache[e].key == key)
            slot = e;
    for (size_t e = 0; e < n && slot == n; ++e)
        if (sampleTextCache[e].text.isEmpty())
            slot = e;
    for (size_t e = 0; e < n && slot == n; ++e)
        if (! isPlaying (sampleTextCache[e].key))
            slot = e;
    // Reached when the other entries all belong to playing samples. The first is given up, and its
    // text is encoded again when next needed.
    if (slot == n)
        slot = 0;

    sampleTextCache[slot].key = key;
    sampleTextCache[slot].text = text;
}

//==============================================================================
void PALIXAudioProcessor::setOperatorWavetable (int op, std::shared_ptr<const varn::wttab::WtUser> table)
{
    if (op < 0 || op > 3)
        return;

    // An invalid table counts as none, so passing one removes the operator's present table.
    if (table != nullptr && ! table->isValid())
        table = nullptr;

    bool changed = false;
    {
        const juce::SpinLock::ScopedLockType lock (userWavetableLock);
        auto& current = opUserWavetables[(size_t) op];
        // Compares pointers, so an equal table in another object still counts as a change.
        changed = current != table;
        if (changed)
            current.swap (table);
    }
    // `table` now holds the replaced one, released here outside the lock.

    if (changed)
    {
        // Must run after the spin lock is released: the rebuild reads the table through
        // getOperatorWavetable, which takes the same lock, and juce::SpinLock is not re-entrant.
        rebuildOperatorWavetables();
        markPatchDirty();
        wavetableChangeBroadcaster.sendChangeMessage();
    }
}

std::shared_ptr<const varn::wttab::WtUser> PALIXAudioProcessor::getOperatorWavetable (int op) const
{
    if (op < 0 || op > 3)
        return {};
    const juce::SpinLock::ScopedLockType lock (userWavetableLock);
    return opUserWavetables[(size_t) op];
}

// Builds a playable table only where an operator's key of bank, user table id and rate differs
// from the last installed one, so it can be called freely after a change of source, bank or rate.
void PALIXAudioProcessor::rebuildOperatorWavetables()
{
    const juce::ScopedLock lock (wavetableLock);

    double rate = preparedSampleRate.load();
    // The negated test also catches NaN, for which each comparison is false. The order is prepared
    // rate, host rate, then 44100.
    if (! (rate > 0.0))
        rate = getSampleRate();
    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = 44100.0;

    bool anyChanged = false;
    for (int op = 0; op < 4; ++op)
    {
        const juce::String prefix = juce::String ("op.") + operatorLetters[op] + ".";
        // The fallback -1 matches no source, so an operator without this parameter has no table.
        const bool hasTable = roundedParameter (parameters.getRawParameterValue (prefix + "src"), -1) == wavetableSource;

        // Stays at its defaults for an operator without a wavetable, so a new sample rate alone
        // does not touch that operator.
        WavetableKey key;
        std::shared_ptr<const varn::wttab::WtUser> user;
        if (hasTable)
        {
            // The bank later indexes wavetableNames, so it has to be in range here.
            key.bank = juce::jlimit (0, palix::wt::kNumBanks - 1,
                                     roundedParameter (parameters.getRawParameterValue (prefix + "wttable"), 0));
            if (key.bank == palix::wt::kUserBank)
            {
                // The user bank without a loaded table plays bank 0. The key says so too, and a
                // table that arrives later therefore gives a different key and a rebuild.
                user = getOperatorWavetable (op);
                if (user == nullptr)
                    key.bank = 0;
            }
            key.id = user != nullptr ? user->id : 0;
            key.rate = rate;
        }

        auto& last = opWavetableKeys[(size_t) op];
        if (key.bank == last.bank && key.id == last.id && key.rate == last.rate)
            continue;

        // Stays null when the operator has left the wavetable source, and null is then what the
        // store gets in place of the old table.
        std::shared_ptr<const palix::wt::Data> table;
        if (hasTable)
        {
            std::vector<palix::wt::SpectrumFrame> frames;
            juce::String name;
            if (user != nullptr)
            {
                frames.resize ((size_t) user->frameCount);
                // The frames lie end to end in one buffer: frame 2 starts at sample 2 *
                // kUserFrameSize.
                for (int f = 0; f < user->frameCount; ++f)
                {
                    auto& frame = frames[(size_t) f];
                    // A frame the analysis refuses stays silent (zeros).
                    varn::wtio::frameHarmonics (user->frames.data() + (size_t) f * varn::wttab::kUserFrameSize,
                                                varn::wttab::kUserFrameSize, frame.amps, frame.phases);
                }
                name = user->name;
            }
            else
            {
                frames = palix::wt::makeBuiltInBank (key.bank);
                name = palix::wavetableNames[key.bank];
            }

            table = palix::wt::makeData (frames, (float) rate, name);
            if (table == nullptr)
                continue; // out of memory: the old table plays on and the next rebuild retries
        }

        {
            // Held only for the install and not while the table is built, so
            // purgeRetiredOperatorData waits briefly at most for this lock.
            const juce::ScopedLock storeLock (tableStore.lock);
            if (table != tableStore.slot (op) && ! tableStore.install (op, table))
                continue; // not installed: the key stays, so the next rebuild retries
        }

        last = key;
        anyChanged = true;
    }

    if (anyChanged)
        wavetableChangeBroadcaster.sendChangeMessage();
}

void PALIXAudioProcessor::refreshOperatorWaveName (int op)
{
    if (op < 0 || op > 3)
        return;

    // Copied under the lock, so that matching and naming run without it.
    OperatorSpectrum spectrum;
    {
        const juce::ScopedLock lock (harmonicLock);
        spectrum = opSpectra[(size_t) op];
    }
    setOperatorWaveName (op, palix::wavePresetName (palix::matchWavePreset (spectrum.amps, spectrum.phases)));
}

void PALIXAudioProcessor::purgeRetiredOperatorData()
{
    sampleStore.purgeRetired();
    // The table store relies on its caller to take its lock; the sample store is called without
    // one.
    const juce::ScopedLock lock (tableStore.lock);
    tableStore.purgeRetired();
}

//==============================================================================
void PALIXAudioProcessor::adoptOperatorSamples (int numSamples) noexcept
{
    // Must not overlap with prepareOperatorSamples, which writes the sample store's fade state
    // without a lock.
    sampleStore.beginAudioBlock (numSamples);
    tableStore.blockDone();
}

void PALIXAudioProcessor::prepareOperatorSamples (double sampleRate)
{
    // No block runs while playback is prepared: each operator starts on its wanted sample
    // without a fade (the second pass publishes that no outgoing sample is in use).
    sampleStore.beginAudioBlock (0);
    for (size_t i = 0; i < (size_t) palix::smp::SampleStore::kNumOperators; ++i)
    {
        sampleStore.fading[i] = false;
        sampleStore.outgoing[i] = nullptr;
        sampleStore.fadePosition[i] = 0;
    }
    sampleStore.beginAudioBlock (0);
    // A 5 ms crossfade at the prepared rate (a single frame for an unknown rate).
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 0.0;
    // At 48000 Hz this is 240 frames. An unknown rate gives 0, raised to 1, and the upper limit
    // keeps the value within int32_t.
    sampleStore.fadeLength = (int32_t) juce::jlimit (1L, 1L << 20, std::lround (rate * 0.005));
    sampleStore.playbackPrepared();

    // Stored before the rebuild, which reads it first; a 0 sends the rebuild on to
    // getSampleRate().
    preparedSampleRate.store (sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 0.0);
    rebuildOperatorWavetables();
}
