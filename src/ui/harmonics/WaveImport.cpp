/*
 * Turns wave files, tables and dropped paths into changes of an oscillator's sound. A dropped path
 * is first sorted by routeDrop, and a table read there can be handed to importWaveFile so the WAV
 * isn't read twice. importWaveFile passes tables to importTable, which answers with a frame
 * choice, a user wavetable or a set of partials. Partials end in a WaveApplier or in
 * applyWavesWithUndo, which plans every change first and opens an undo step only when a plan
 * differs from what the processor holds.
 */
#include "ui/harmonics/WaveImport.h"
#include "platform/FileAccess.h"

#include "engine/voice/SampleStore.h"
#include "engine/voice/UserWavetable.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/AudioRefusal.h"
#include "ui/base/OutsideNames.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varn::waveimport
{
namespace
{
const juce::String& importFailed()
{
    static const juce::String title ("Import failed");
    return title;
}

const juce::String& middleDot()
{
    // The dot lies outside ASCII, so its bytes have to go through fromUTF8; juce::String's plain
    // char constructor expects ASCII.
    static const juce::String dot (juce::String::fromUTF8 (" \xc2\xb7 "));
    return dot;
}

juce::String letterOf (int osc)
{
    // Clamped so that a step name can be built before the index is checked: 2 gives "C", -1 gives
    // "A" and 9 gives "D".
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, osc)));
}

// Index 1 gives "op.B.src". Because letterOf clamps, an index outside 0..3 would address a real
// oscillator's parameter, so check isOsc before using this.
juce::String sourceId (int osc)
{
    return "op." + letterOf (osc) + ".src";
}

bool isOsc (int osc) noexcept
{
    return osc >= 0 && osc < 4;
}

// The wave name the processor stores for a given one (trimmed; "CUSTOM" for none).
juce::String storedWaveName (const juce::String& name)
{
    // planWave compares this result with the name the processor holds. If the two rules drifted
    // apart, applying the same wave again would count as a name change.
    const auto trimmed = name.trim();
    return trimmed.isEmpty() ? juce::String ("CUSTOM") : trimmed;
}

// The text after the last separator of either kind, whatever system named the file.
juce::String fileNameOf (const juce::String& path)
{
    // fromLastOccurrenceOf gives back the whole text when the separator is missing, so the two
    // cuts can be chained: "a/b\c.wav" becomes "b\c.wav", then "c.wav".
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

// A path from a drop or a chooser names a file only when it is a full path in the plain form.
juce::File fileOf (const juce::String& path)
{
    return palix::platform::fileFromOutsidePath (path);
}

bool hasExtension (const juce::String& path, const char* extension)
{
    // Only the file name is searched, so a dot in a folder name doesn't count: "/set.wav/take" has
    // no extension. The last dot decides, which makes "take.wav.bak" a "bak".
    const auto name = fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 && name.substring (dot + 1).equalsIgnoreCase (extension);
}

Message failed (const juce::String& text)
{
    return { importFailed(), text };
}

// Switches the oscillator to the source inside a gesture, then closes the step it makes.
void switchSource (PALIXAudioProcessor& p, int osc, int source)
{
    // Returning here keeps a source that is already right from starting a gesture.
    if (sourceOf (p, osc) == source)
        return;

    palix::setParameterPlain (p.parameters, sourceId (osc), (float) source);
    palix::commitParameterStep (p.parameters);
}
} // namespace

int sourceOf (PALIXAudioProcessor& p, int osc)
{
    // Without this check the clamped letter would make index 7 report oscillator D's source.
    if (! isOsc (osc))
        return sourceWave;

    // The raw value is a float, so it is rounded to the nearest choice instead of being cut down
    // to the one below.
    if (const auto* value = p.parameters.getRawParameterValue (sourceId (osc)))
        return juce::roundToInt (value->load());

    return sourceWave;
}

namespace
{
// What putting a wave on an oscillator changes, worked out before anything changes.
struct WaveChange
{
    int osc = 0;
    // The new values have the full numPartials length, while the before lists are as long as the
    // processor's own partial count. performWave moves all four out, so afterwards only the index,
    // names and flags may be read.
    std::vector<float> amps, phases, beforeAmps, beforePhases;
    juce::String beforeName, afterName;
    bool spectrumChanges = false, nameChanges = false, sourceChanges = false;

    // A source change alone is enough: importing the wave an oscillator already holds still
    // matters while it plays another source.
    bool any() const noexcept { return spectrumChanges || nameChanges || sourceChanges; }
};

// Only reads from the processor, so a plan can be dropped without a trace. The index must already
// have passed isOsc.
WaveChange planWave (PALIXAudioProcessor& p, int osc, const userwave::Wave& wave, const juce::String& waveName)
{
    WaveChange c;
    c.osc = osc;
    constexpr int n = userwave::numPartials;
    c.amps.resize ((size_t) n);
    c.phases.resize ((size_t) n);

    for (size_t k = 0; k < (size_t) n; ++k)
    {
        // Clamping comes before the comparison below, so a level of 1.2 meets a stored 1.0 as
        // equal and makes no step.
        c.amps[k] = userwave::clampedLevel (wave.amps[k]);
        c.phases[k] = userwave::clampedLevel (wave.phases[k]);
    }

    const auto before = p.getOperatorSpectrum (osc);
    c.beforeName = p.getOperatorWaveName (osc);
    c.afterName = storedWaveName (waveName);

    // Compared exactly and over all n partials, including those past the processor's own partial
    // count.
    c.spectrumChanges = ! std::equal (c.amps.begin(), c.amps.end(), std::begin (before.amps))
                        || ! std::equal (c.phases.begin(), c.phases.end(), std::begin (before.phases));
    c.nameChanges = c.afterName != c.beforeName;
    c.sourceChanges = p.parameters.getParameter (sourceId (osc)) != nullptr && sourceOf (p, osc) != sourceWave;

    // The spectrum as the processor held it, with its own partial count, so an undo restores it exactly.
    const auto count = (size_t) juce::jlimit (1, n, before.numPartials);
    // The count is at least 1, even if the processor reports 0 partials, and at most n, which
    // keeps the copy inside the arrays.
    c.beforeAmps.assign (std::begin (before.amps), std::begin (before.amps) + count);
    c.beforePhases.assign (std::begin (before.phases), std::begin (before.phases) + count);
    return c;
}

// Inside the open step: the source back to WAVE, then the spectrum and its name.
void performWave (PALIXAudioProcessor& p, WaveChange& c)
{
    // When this is the only difference, the block below is skipped and the step holds just the
    // parameter change.
    if (c.sourceChanges)
        palix::setParameterPlain (p.parameters, sourceId (c.osc), (float) sourceWave);

    if (c.spectrumChanges || c.nameChanges)
    {
        // Has to come before the action is built, because that moves the amps and phases out of
        // the plan.
        if (c.spectrumChanges)
            p.handOverOperatorSpectrum (c.osc, c.amps, c.phases);

        // A change of name alone also goes through this action, with equal spectra before and
        // after.
        p.undoManager.perform (new HarmonicsAction (p, c.osc, std::move (c.beforeAmps), std::move (c.beforePhases),
                                                    std::move (c.amps), std::move (c.phases), c.beforeName, c.afterName,
                                                    true));
    }
}
} // namespace

bool applyWavesWithUndo (PALIXAudioProcessor& p, const std::vector<NamedWave>& waves, const juce::String& stepName)
{
    // All plans are made before the first change, so each "before" is the state ahead of the whole
    // step. Entries with an index outside 0..3 are passed over and the rest still apply.
    std::vector<WaveChange> changes;
    for (const auto& w : waves)
        if (isOsc (w.osc))
            if (auto c = planWave (p, w.osc, w.wave, w.name); c.any())
                changes.push_back (std::move (c));

    if (changes.empty())
        return false;

    // Closes parameter edits still pending, so that undoing this step doesn't take them back too.
    palix::commitParameterStep (p.parameters);
    p.undoManager.beginNamedTransaction (stepName);

    for (auto& c : changes)
        performWave (p, c);

    // Called for its side effect, with the copy thrown away: it flushes parameter values into the
    // state tree. The source change is thereby recorded in the named transaction before the next
    // line opens a new one.
    p.parameters.copyState();
    p.undoManager.beginUnnamedTransaction();

    // Called after the step is closed, so a listener that reads any oscillator finds the whole set
    // applied. The plans' vectors have been moved from by now, but osc is still valid.
    if (p.onSpectrumChanged)
        for (const auto& c : changes)
            p.onSpectrumChanged (c.osc);

    return true;
}

bool applyWaveWithUndo (PALIXAudioProcessor& p, int osc, const userwave::Wave& wave, const juce::String& waveName,
                        const juce::String& stepName)
{
    return applyWavesWithUndo (p, { { osc, wave, waveName } }, stepName);
}

bool loadUserWave (PALIXAudioProcessor& p, int osc, const juce::File& file, const juce::String& name,
                   const WaveApplier& apply)
{
    userwave::Wave wave;

    // The index is tested first, so a bad one costs no file read. readFile reports success with an
    // empty message.
    if (! isOsc (osc) || userwave::readFile (file, wave).isNotEmpty())
        return false;

    const auto stepName = "Wave " + letterOf (osc) + ": " + storedWaveName (name);
    // The applier's answer is not passed on: true means the file was read, even when the
    // oscillator already held that wave.
    if (apply != nullptr)
        apply (osc, wave, name, stepName);
    else
        applyWaveWithUndo (p, osc, wave, name, stepName);
    return true;
}

bool applyImportedWave (PALIXAudioProcessor& p, int osc, const userwave::Wave& wave, const juce::String& name,
                        const WaveApplier& apply)
{
    const auto stepName = "Import wave: OSC " + letterOf (osc) + middleDot() + name.trim();
    // An applier gets only a checked index; on the other path applyWavesWithUndo does the check
    // itself.
    if (apply != nullptr)
        return isOsc (osc) && apply (osc, wave, name, stepName);
    return applyWaveWithUndo (p, osc, wave, name, stepName);
}

userwave::SaveResult saveUserWave (PALIXAudioProcessor& p, int osc, const juce::String& typedName,
                                   const userwave::Wave& wave)
{
    auto result = userwave::save (wavetablesFolder(), typedName, wave);

    // The wave is named after its file only when the file is there to be found under that name.
    if (result.saved)
        p.setOperatorWaveName (osc, result.name);

    return result;
}

Outcome importWaveFile (PALIXAudioProcessor& p, int osc, const juce::File& file, TablePtr alreadyRead,
                        const WaveApplier& apply)
{
    Outcome outcome;

    if (file.hasFileExtension ("varnwt"))
    {
        if (loadUserWave (p, osc, file, file.getFileNameWithoutExtension(), apply))
            outcome.changed = true;
        else
            outcome.message = failed (juce::String::fromUTF8 ("Not an VARN wave file \xe2\x80\x94 it couldn't be read."));
        return outcome;
    }

    // Reads the file only when the caller has no table for it, as routeDrop may have left one.
    if (alreadyRead == nullptr)
        alreadyRead = std::make_shared<const wtio::Wavetable> (wtio::loadWavetableFile (file));

    // A file that gave audio: its folder is where the next import starts.
    if (alreadyRead->error.isEmpty() && alreadyRead->frameCount > 0 && alreadyRead->frameSize > 0)
        lastWaveImportFolder() = file.getParentDirectory().getFullPathName();

    return importTable (p, osc, alreadyRead, apply);
}

Outcome importTable (PALIXAudioProcessor& p, int osc, const TablePtr& table, const WaveApplier& apply)
{
    Outcome outcome;

    if (table == nullptr)
    {
        outcome.message = failed ("That file has no audio.");
        return outcome;
    }

    // Tested before the frame count, so the reader's own reason is shown rather than the general
    // "no audio" text.
    if (table->error.isNotEmpty())
    {
        outcome.message = failed (table->error);
        return outcome;
    }

    if (table->frameCount <= 0 || table->frameSize <= 0)
    {
        outcome.message = failed ("That file has no audio.");
        return outcome;
    }

    // Comes before the source test, so a table of several frames goes to the picker even when the
    // oscillator plays WAVETABLE.
    if (table->frameCount >= 2)
    {
        outcome.pickFrom = table;
        return outcome;
    }

    if (sourceOf (p, osc) == sourceWavetable)
        return importAsWavetable (p, osc, *table);

    userwave::Wave wave;

    if (! table->harmonicsOfFrame (0, wave.amps.data(), wave.phases.data()))
    {
        outcome.message = failed (juce::String::fromUTF8 ("That wave is silent \xe2\x80\x94 nothing to import."));
        return outcome;
    }

    // Importing the wave already in place leaves changed false and the message empty, so there is
    // nothing to report.
    outcome.changed = applyImportedWave (p, osc, wave, table->name, apply);
    return outcome;
}

Outcome importAsWavetable (PALIXAudioProcessor& p, int osc, const wtio::Wavetable& table)
{
    Outcome outcome;

    if (! isOsc (osc))
        return outcome;

    std::shared_ptr<const wttab::WtUser> made = wttab::makeWtUser (table);

    // A missing table and an invalid one are reported alike, before the processor is touched.
    if (made == nullptr || ! made->isValid())
    {
        outcome.message = failed (juce::String::fromUTF8 ("That table is silent \xe2\x80\x94 nothing to import."));
        return outcome;
    }

    p.importWavetableWithUndo (osc, std::move (made), {});
    outcome.changed = true;
    return outcome;
}

juce::String pickedFrameName (const juce::String& tableName, int frameIndex)
{
    // Frames count from 0 in code and from 1 in names: "Pad" with index 4 gives "Pad · F5", and a
    // negative index gives F1.
    return tableName + middleDot() + "F" + juce::String (juce::jmax (0, frameIndex) + 1);
}

Outcome importPickedFrame (PALIXAudioProcessor& p, int osc, const juce::String& tableName, int frameIndex,
                           const userwave::Wave& frame, const WaveApplier& apply)
{
    Outcome outcome;
    outcome.changed = applyImportedWave (p, osc, frame, pickedFrameName (tableName, frameIndex), apply);
    return outcome;
}

Outcome loadAsSample (PALIXAudioProcessor& p, int osc, const juce::File& file)
{
    Outcome outcome;

    if (! isOsc (osc))
        return outcome;

    const auto path = file.getFullPathName();

    juce::String reason;
    // Loaded before the source is switched, so a refused file leaves the oscillator playing what
    // it did.
    if (! p.loadOperatorSampleWithUndo (osc, path, &reason))
    {
        outcome.message = failed (sampleLoadFailure (path, reason));
        return outcome;
    }

    if (p.parameters.getParameter (sourceId (osc)) != nullptr)
        switchSource (p, osc, sourceSample);

    outcome.changed = true;
    return outcome;
}

//==============================================================================
bool isWaveFileName (const juce::String& path)
{
    return hasExtension (path, "wav") || hasExtension (path, "varnwt");
}

juce::String firstSampleFile (const juce::StringArray& paths)
{
    // Read from the bytes: the path may be one whose name is not UTF-8, which the caller refuses.
    for (const auto& path : paths)
        if (outsidenames::hasExtension (path, sampleExtensions))
            return path;

    return {};
}

bool wantsFiles (const juce::StringArray& paths, bool samplePanelShown)
{
    // With the panel shown, a ".varnwt" on its own is of no interest.
    if (samplePanelShown)
        return firstSampleFile (paths).isNotEmpty();

    // Looks at names only and opens nothing. The answer can be true for a path that routeDrop then
    // refuses, since only routeDrop resolves it with fileOf.
    return std::any_of (paths.begin(), paths.end(), [] (const juce::String& path) { return isWaveFileName (path); })
           || firstSampleFile (paths).isNotEmpty();
}

DropRoute routeDrop (const juce::StringArray& paths, bool samplePanelShown)
{
    DropRoute route;

    if (samplePanelShown)
    {
        if (const auto file = fileOf (firstSampleFile (paths)); file != juce::File())
        {
            route.action = DropRoute::Action::samplePanel;
            route.file = file;
        }
        return route;
    }

    int wavs = 0;

    for (const auto& path : paths)
    {
        const auto file = fileOf (path);

        if (file == juce::File() || ! (isWaveFileName (path) || palix::smp::isSampleFileExtension (path)))
            continue;

        route.files.add (file);
        // Counts only WAVs that passed the test above, so a refused path can't bring up the
        // multi-file choice.
        wavs += hasExtension (path, "wav") ? 1 : 0;
    }

    // Two WAVs and a ".varnwt" end here with all three in files; one WAV and an AIFF go on to the
    // loop.
    if (wavs >= 2)
    {
        route.action = DropRoute::Action::severalFiles;
        return route;
    }

    // The first file to match a branch decides and later ones are ignored: "a.aif" followed by
    // "b.wav" loads a.aif as a sample.
    for (const auto& file : route.files)
    {
        const auto path = file.getFullPathName();

        if (hasExtension (path, "varnwt"))
        {
            route.action = DropRoute::Action::waveFile;
            route.file = file;
            return route;
        }

        if (hasExtension (path, "wav"))
        {
            // A WAV too long to be a table is a sample; any other WAV, readable or not, is a
            // wave file (its import tells what is wrong with it).
            auto table = std::make_shared<const wtio::Wavetable> (wtio::loadWavetableFile (file));

            route.file = file;

            // The table isn't passed on here, because loadAsSample works from the file's path.
            if (table->longSample)
            {
                route.action = DropRoute::Action::sample;
                return route;
            }

            route.action = DropRoute::Action::waveFile;
            // Kept even when it carries an error, which importTable then turns into the message.
            route.table = std::move (table);
            return route;
        }

        if (palix::smp::isSampleFileExtension (path))
        {
            route.action = DropRoute::Action::sample;
            route.file = file;
            return route;
        }
    }

    return route;
}
} // namespace varn::waveimport
