/*
 * Reads, lists and saves user waves as JSON, and exports a wave as a one-frame WAV. A save runs
 * from the typed name through a safe stem and fileForStem to toJson and one write; a read goes
 * through readFile and fromJson, which fill a local wave before the caller's is touched. Both
 * directions pass numbers through clampedLevel, so neither a file nor a loaded wave holds a value
 * outside 0..1. The exports share wavBytes and writeWav and differ in how they choose the target.
 * The one piece of shared state is the last import folder.
 */
#include "ui/harmonics/UserWaveFiles.h"

#include "engine/voice/WavetableFile.h"
#include "platform/FileAccess.h"
#include "ui/base/UserLibraryFiles.h"

#include <cmath>

namespace varn
{
juce::File wavetablesFolder()
{
    return userlib::folderNamed ("Wavetables");
}

juce::String& lastWaveImportFolder()
{
    // One string for the whole process, so all open instances of the plugin share it. Callers
    // write through the returned reference, and importStartFolder reads it back.
    static juce::String folder;
    return folder;
}

namespace userwave
{
namespace
{
// `count` must lie in 0..numPartials, as the array is indexed without a check; toJson passes
// savedLength, which gives 1..256.
juce::var numberList (const std::array<float, numPartials>& values, int count)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (count);

    for (int k = 0; k < count; ++k)
        list.add ((double) clampedLevel ((double) values[(size_t) k]));

    return list;
}

// Element k of a JSON array as a level: numbers as they are, texts and booleans as the framework
// converts them, clamped.
void readList (const juce::Array<juce::var>& list, std::array<float, numPartials>& out)
{
    // Elements past the 256th are ignored. A shorter list leaves the rest of `out` as it was,
    // which is zero because fromJson passes a fresh Wave.
    const int n = juce::jmin (list.size(), numPartials);

    for (int k = 0; k < n; ++k)
        out[(size_t) k] = clampedLevel ((double) list.getReference (k));
}

juce::File waveFileIn (const juce::File& folder, const juce::String& stem)
{
    return userlib::childFile (folder, stem + fileExtension);
}
} // namespace

float clampedLevel (double value) noexcept
{
    // NaN has to be caught first: its comparisons are all false, so jlimit would hand it back
    // unchanged. Infinities need no such case and clamp to 0 or 1.
    return std::isnan (value) ? 0.0f : (float) juce::jlimit (0.0, 1.0, value);
}

int savedLength (const Wave& wave)
{
    // Searches from the top and stops before index 0, which is why the result is at least 1. If
    // the last partial in use is at index 4, the result is 5. A NaN amplitude does not count as
    // above 0, while a NaN phase does count as not 0.
    for (int k = numPartials - 1; k > 0; --k)
    {
        const float phase = wave.phases[(size_t) k];
        if (wave.amps[(size_t) k] > 0.0f || ! juce::exactlyEqual (phase, 0.0f))
            return k + 1;
    }

    return 1;
}

juce::var toJson (const juce::String& name, const Wave& wave)
{
    const int n = savedLength (wave);
    auto* object = new juce::DynamicObject();
    // The var takes ownership at once; `object` stays usable as a plain pointer while `json`
    // lives.
    juce::var json (object);

    object->setProperty ("name", name);
    object->setProperty ("amps", numberList (wave.amps, n));
    object->setProperty ("phases", numberList (wave.phases, n));
    return json;
}

bool fromJson (const juce::var& json, Wave& out)
{
    if (! json.isObject() || json.getDynamicObject() == nullptr)
        return false;

    const auto* amps = json["amps"].getArray();
    if (amps == nullptr)
        return false;

    // Starts with all partials at zero, so a missing "phases" or a short list means zeros and
    // nothing of the previous wave in `out` shows through.
    Wave wave;
    readList (*amps, wave.amps);

    if (const auto* phases = json["phases"].getArray())
        readList (*phases, wave.phases);

    out = wave;
    return true;
}

juce::String readFile (const juce::File& file, Wave& out)
{
    juce::var json;

    if (auto problem = userlib::readJsonObject (file, json, maxFileBytes); problem.isNotEmpty())
        return problem;

    if (! fromJson (json, out))
        return "no \"amps\" list";

    return {};
}

std::vector<ListedWave> listWaves (const juce::File& folder)
{
    std::vector<ListedWave> waves;

    for (const auto& file : userlib::listFilesWithExtension (folder, fileExtension, true))
        waves.push_back ({ userlib::stemOf (file), file });

    // Sorted before the cap, so the names kept do not hang on the order the file system gives.
    userlib::sortByName (waves);
    if (waves.size() > (size_t) maxListedNames)
        waves.resize ((size_t) maxListedNames);
    return waves;
}

juce::StringArray listNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& wave : listWaves (folder))
        names.add (wave.name);

    return names;
}

bool isListedWaveFile (const juce::File& folder, const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (fileExtension) && userlib::isDirectlyIn (file, folder)
        && file.existsAsFile();
}

juce::File fileForStem (const juce::File& folder, const juce::String& stem)
{
    // The exact spelling is tried first. Where the file system tells letter case apart,
    // "Pad.VARNWT" is missed by that test and found by the loop. If neither finds a file, the path
    // returned does not exist yet and the save creates it.
    const auto spelt = waveFileIn (folder, stem);

    if (spelt.existsAsFile())
        return spelt;

    for (const auto& file : userlib::listFilesWithExtension (folder, fileExtension, true))
        if (palix::platform::sameFileName (userlib::stemOf (file), stem))
            return file;

    return spelt;
}

SaveResult save (const juce::File& folder, const juce::String& typedName, const Wave& wave)
{
    SaveResult result;
    // Used for the blank test and for the message; the stem below is made from the typed text
    // itself.
    const auto legal = juce::File::createLegalFileName (typedName.trim()).trim();

    // Nothing typed that could stand in a file name: no file, and nothing to say.
    if (legal.isEmpty())
        return result;

    const auto stem = safeFileName (typedName);
    if (stem.isEmpty() || folder.getFullPathName().isEmpty())
    {
        result.message = { "Save failed", "\"" + legal + "\" can't be a file name: use letters or numbers." };
        return result;
    }

    const auto target = fileForStem (folder, stem);

    juce::String refusal;
    // The "name" member is the safe stem rather than the typed text, so it agrees with the name
    // the listing takes from the file.
    if (! userlib::writeJsonObject (target, toJson (stem, wave), &refusal))
    {
        result.message = { "Save failed", userlib::couldNotWriteText (target.getFileName(), refusal) };
        return result;
    }

    // `name` is the stem as typed for this save, while `file` may be an existing file whose
    // spelling differs in letter case.
    result.saved = true;
    result.name = stem;
    result.file = target;
    return result;
}
} // namespace userwave

namespace waveexport
{
juce::String defaultFileName (const juce::String& shownWaveText, int osc)
{
    if (auto stem = safeFileName (shownWaveText); stem.isNotEmpty())
        return stem;

    // The clamp keeps the letter in A..D: osc 2 gives C and osc 7 gives D. Without the cast the
    // sum would be an int and be appended as a number.
    return juce::String ("VARN OSC ") + (juce::juce_wchar) ('A' + juce::jlimit (0, 3, osc));
}

juce::MemoryBlock wavBytes (const userwave::Wave& wave)
{
    const auto frame = wtio::harmonicsToFrame (wave.amps.data(), wave.phases.data(), frameSize);
    return wtio::writeWavetableWav (frame);
}

bool writeWav (const juce::File& target, const userwave::Wave& wave, juce::String* refusal)
{
    // Cleared first, so a text left from an earlier call cannot pass for the reason of this one; a
    // failure without a reason leaves it empty.
    if (refusal != nullptr)
        refusal->clear();
    const auto bytes = wavBytes (wave);
    // With no bytes the write is not attempted, so an existing target keeps its content.
    return bytes.getSize() > 0 && userlib::replaceFileWith (target, bytes.getData(), bytes.getSize(), refusal);
}

juce::File proposedFile (const juce::File& wavetables, const juce::String& shownWaveText, int osc)
{
    if (wavetables.getFullPathName().isEmpty())
        return {};

    return userlib::childFile (wavetables, defaultFileName (shownWaveText, osc) + ".wav");
}

juce::File targetForChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty() || chosen.hasFileExtension ("wav"))
        return chosen;

    // "Bass.v2" becomes "Bass.wav": whatever follows the last dot counts as the extension.
    const auto renamed = chosen.withFileExtension (".wav");

    // exists() follows links and is false for one that leads nowhere, so links are tested
    // separately and count as taken.
    if (! renamed.exists() && ! renamed.isSymbolicLink())
        return renamed;

    return userlib::freeNumberedFile (renamed.getParentDirectory(), renamed.getFileNameWithoutExtension(), ".wav");
}

userwave::Message failedMessage (const juce::File& target, const juce::String& refusal)
{
    // The text after the last separator of either kind, whatever system named the file.
    const auto path = target.getFullPathName();
    // A separator that does not occur leaves the text whole, so the two steps can be chained:
    // "C:\x\Pad.wav" passes the first unchanged and the second leaves "Pad.wav".
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    return { "Export failed", userlib::couldNotWriteText (name, refusal) };
}

juce::File writeDragFile (const juce::File& wavetables, const juce::String& shownWaveText, int osc,
                          const userwave::Wave& wave, juce::String* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    if (wavetables.getFullPathName().isEmpty())
        return {};

    const auto folder = userlib::childFile (wavetables, exportedFolderName);
    const auto target = userlib::childFile (folder, defaultFileName (shownWaveText, osc) + ".wav");

    // An "Exported" that is a link is not even made into a folder: the write would land where it
    // leads.
    if (const auto why = palix::platform::refusalToWriteInside (wavetables, target); why.isNotEmpty())
    {
        if (refusal != nullptr)
            *refusal = why;
        return {};
    }

    // The folder is made only after the refusal test above. If creating it fails, writeWav is not
    // reached and `refusal` stays empty.
    if (folder.createDirectory().failed() || ! writeWav (target, wave, refusal))
        return {};

    return target;
}
} // namespace waveexport

namespace wavechooser
{
juce::File importStartFolder (const juce::File& wavetables)
{
    // Tested at each call, since the remembered folder may have been deleted or its drive removed
    // since the import.
    if (const auto last = palix::platform::fileFromOutsidePath (lastWaveImportFolder()); last.isDirectory())
        return last;

    return wavetables;
}

juce::Array<juce::File> chosenFiles (const juce::Array<juce::File>& results)
{
    juce::Array<juce::File> files;

    // A path that does not exist is kept, since it is not a directory; whoever reads the file has
    // to deal with that.
    for (const auto& f : results)
        if (f.getFullPathName().isNotEmpty() && ! f.isDirectory())
            files.add (f);

    return files;
}
} // namespace wavechooser
} // namespace varn
