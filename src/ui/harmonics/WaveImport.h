#pragma once

// Files becoming an oscillator's sound: user waves, single-cycle and wavetable WAVs and audio
// samples, read on the message thread and applied through the processor's undoable paths. The
// harmonic section's file drop, its wave menu and its choosers call these; the section keeps
// the parts that belong to its components (the drop highlight, the multi-file choice alert, the
// frame picker's call-out, the message boxes).
//
// Every function here runs on the message thread, reads the files it is given in full before
// anything changes, and leaves the oscillator and the undo history as they were when a file is
// refused. A caller that keeps a working copy of the spectrum hands any pending change to the
// processor first; a change made here ends with the processor's onSpectrumChanged callback, from
// which the section takes the new spectrum.

#include "engine/voice/WavetableFile.h"
#include "ui/harmonics/UserWaveFiles.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn::waveimport
{
// The source choices of "op.<letter>.src" that the imports switch to or look at.
constexpr int sourceWave = 0;
constexpr int sourceSample = 5;
constexpr int sourceGranular = 6;
constexpr int sourceWavetable = 7;

using Message = userwave::Message;
using TablePtr = std::shared_ptr<const wtio::Wavetable>;

// Puts a wave (clamped to 0..1) and its name on an oscillator as one undo step named stepName;
// false, with no step, when nothing would change. The harmonic section passes its own edit path,
// so that its working copy and the processor never disagree; without one the wave goes to the
// processor through applyWaveWithUndo.
using WaveApplier = std::function<bool (int osc, const userwave::Wave& wave, const juce::String& waveName,
                                        const juce::String& stepName)>;

// What an import did. `message`, when not empty, is for the user; `pickFrom`, when set, is a
// table of two or more frames for the frame picker (nothing was changed yet); `changed` says the
// oscillator's sound changed (one undo step was made).
struct Outcome
{
    Message message;
    TablePtr pickFrom;
    bool changed = false;
};

// The oscillator's source choice (0 WAVE .. 7 WAVETABLE); 0 for an index outside 0..3.
int sourceOf (PALIXAudioProcessor& p, int osc);

// Puts the wave (clamped to 0..1) and its name on the oscillator as one undo step named
// stepName; an oscillator that plays another source switches back to WAVE in the same step.
// False, with no step made, for an index outside 0..3 or when nothing would change.
bool applyWaveWithUndo (PALIXAudioProcessor& p, int osc, const userwave::Wave& wave, const juce::String& waveName,
                        const juce::String& stepName);

// Several oscillators' waves as one undo step named stepName (each as applyWaveWithUndo puts
// it); false, with no step made, when none of them would change anything.
struct NamedWave
{
    int osc = 0;
    userwave::Wave wave;
    juce::String name;
};
bool applyWavesWithUndo (PALIXAudioProcessor& p, const std::vector<NamedWave>& waves, const juce::String& stepName);

// A ".varnwt" file read into the oscillator under `name` as the step "Wave <letter>: <name>".
// False, with nothing changed, when the file is refused.
bool loadUserWave (PALIXAudioProcessor& p, int osc, const juce::File& file, const juce::String& name,
                   const WaveApplier& apply = {});

// An imported wave applied as the step "Import wave: OSC <letter> · <name>".
bool applyImportedWave (PALIXAudioProcessor& p, int osc, const userwave::Wave& wave, const juce::String& name,
                        const WaveApplier& apply = {});

// Saves the wave under the typed name into the wavetables folder; when saved, the oscillator's
// wave takes the saved name (not an undo step: the spectrum stays as it is).
userwave::SaveResult saveUserWave (PALIXAudioProcessor& p, int osc, const juce::String& typedName,
                                   const userwave::Wave& wave);

// One file for the selected oscillator: a ".varnwt" through loadUserWave (refused: "Import
// failed" / "Not an VARN wave file — it couldn't be read."); anything else read as a WAV table
// (or `alreadyRead`, the same file read by the drop routing) and passed to importTable; a file
// that gave audio makes its folder the last import folder.
Outcome importWaveFile (PALIXAudioProcessor& p, int osc, const juce::File& file, TablePtr alreadyRead = {},
                        const WaveApplier& apply = {});

// A read table: its error as the message of "Import failed"; no frames: "That file has no
// audio."; otherwise two or more frames go to the frame picker (`pickFrom`), one frame onto an oscillator that plays WAVETABLE becomes its user
// wavetable (importAsWavetable), and any other single frame becomes the oscillator's partials
// under the table's name ("That wave is silent — nothing to import." when it has none).
Outcome importTable (PALIXAudioProcessor& p, int osc, const TablePtr& table, const WaveApplier& apply = {});

// The table as the oscillator's user wavetable (at most 64 frames) in the step "Import
// wavetable: OSC <letter> · <table name>"; "That table is silent — nothing to import." when none
// could be made.
Outcome importAsWavetable (PALIXAudioProcessor& p, int osc, const wtio::Wavetable& table);

// A frame chosen in the frame picker, named "<table name> · F<frame number from 1>".
juce::String pickedFrameName (const juce::String& tableName, int frameIndex);
Outcome importPickedFrame (PALIXAudioProcessor& p, int osc, const juce::String& tableName, int frameIndex,
                           const userwave::Wave& frame, const WaveApplier& apply = {});

// The file as the oscillator's sample (its own undo step); the source then switches to SAMPLE
// as one gesture. Refused: "Import failed" / "<file name> · not a readable WAV / AIFF / FLAC file".
Outcome loadAsSample (PALIXAudioProcessor& p, int osc, const juce::File& file);

//==============================================================================
// The routing of dropped files, decided from their names (and, for a single WAV, its content).

// The extensions of the files a drop takes, as outsidenames::hasExtension reads them.
constexpr const char* sampleExtensions = "wav;aif;aiff;flac";
constexpr const char* droppedExtensions = "wav;varnwt;aif;aiff;flac";

// True for the extensions "wav" and "varnwt" (case ignored).
bool isWaveFileName (const juce::String& path);

// The first path with a sample extension (".wav", ".aif", ".aiff", ".flac"), or empty. Read from
// the path's bytes alone, so the path found may be one whose name is not UTF-8.
juce::String firstSampleFile (const juce::StringArray& paths);

// Whether a drag of these files is of interest: with the sample or granular panel shown, when
// one is an audio file; otherwise when one is a wave file, else when one is an audio file. The
// section adds its own conditions (its wave glyph's drag, a modal box).
bool wantsFiles (const juce::StringArray& paths, bool samplePanelShown);

struct DropRoute
{
    enum class Action
    {
        nothing,       // no file the section takes
        samplePanel,   // the sample or granular panel loads `file`
        severalFiles,  // two or more WAVs: the multi-file choice, with `files`
        waveFile,      // importWaveFile (`file`, `table` when it was read here)
        sample         // loadAsSample (`file`)
    };

    Action action = Action::nothing;
    juce::File file;
    juce::Array<juce::File> files;  // the wave, table and sample files of the drop, in order
    TablePtr table;                 // a WAV read to tell a table from a long sample
};

DropRoute routeDrop (const juce::StringArray& paths, bool samplePanelShown);
} // namespace varn::waveimport
