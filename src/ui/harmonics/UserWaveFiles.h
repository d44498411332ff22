#pragma once

// The harmonic editor's wave files: user waves, small JSON files "<name>.varnwt" in the
// "Wavetables" folder beside the patches folder, and the current wave written as a one-frame
// wavetable WAV (the EXPORT WAV... chooser and the drag-out into "Wavetables/Exported").
// Everything here touches only the file system, on the message thread, when the user asks; the
// audio thread never sees a file.
//
// User wave files are outside input: a read is capped in bytes and JSON nesting, opens only a
// regular file and never changes the caller's wave unless the whole file was accepted. Typed
// names become file stems through safeFileName; a USER entry loads the file its listing found,
// while that still lies directly in the folder.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace varn
{
// The "Wavetables" folder beside the patches folder; not created here (the harmonic section
// makes it when it opens, a save or an export makes it again when it is missing). Empty when
// there is no patches folder.
juce::File wavetablesFolder();

// The folder of the last wave file read by the WAV importer, for the whole process (empty at
// start); the IMPORT WAV... chooser starts there. Message thread only.
juce::String& lastWaveImportFolder();

namespace userwave
{
constexpr int numPartials = 256;
constexpr const char* fileExtension = ".varnwt";
// A saved wave is about 13 KB (two arrays of 256 numbers, one a line); a file edited by hand may
// be laid out more loosely, so the cap leaves a wide margin.
constexpr juce::int64 maxFileBytes = 256 * 1024;
// Names a listing holds at most (the wave menu shows them all).
constexpr int maxListedNames = 500;

// One wave: the amplitudes (0..1) and start phases (cycles, 0..1) of partials 1..256, partial
// k + 1 at index k.
struct Wave
{
    std::array<float, numPartials> amps {};
    std::array<float, numPartials> phases {};
};

// A result to tell the user: a title and a text, both empty when there is nothing to tell.
struct Message
{
    juce::String title, text;
    bool isEmpty() const noexcept { return title.isEmpty() && text.isEmpty(); }
};

// A level or phase as a wave holds it: clamped to 0..1, 0 for a value that is not a number.
float clampedLevel (double value) noexcept;

// How many partials a file keeps: one past the last partial whose amplitude is above 0 or whose
// phase is not 0 (a phase that is not a number counts as not 0); at least 1.
int savedLength (const Wave& wave);

// The file's object: {"name", "amps", "phases"}, each array of savedLength numbers (floats
// through clampedLevel, widened to double).
juce::var toJson (const juce::String& name, const Wave& wave);

// Takes a parsed file: an object with an "amps" array. At most 256 elements of "amps" and of
// "phases" (when that is an array) are used, each converted to a number the way the framework
// converts JSON values and clamped to 0..1 (a value that is not a number gives 0); missing
// partials are 0. False, with `out` unchanged, for anything else.
bool fromJson (const juce::var& json, Wave& out);

// Reads a ".varnwt" file (at most maxFileBytes, a regular file) into `out`. Empty when read;
// else the reason (a plain lower-case text); `out` is then unchanged.
juce::String readFile (const juce::File& file, Wave& out);

// One entry of the USER list: the name it shows (the file's stem) and the file it loads.
struct ListedWave
{
    juce::String name;
    juce::File file;
};

// The "*.varnwt" files directly in the folder, the extension in any letter case ("Pad.VARNWT"
// too, as a drop takes it), regular files only, not recursive, hidden files, links and names that
// are not UTF-8 left out; in natural order of their names ignoring case (equal names in the order
// of their file names); the first maxListedNames in that order.
std::vector<ListedWave> listWaves (const juce::File& folder);

// The names of listWaves, in its order.
juce::StringArray listNames (const juce::File& folder);

// True when a listing of the folder takes this file: directly in it, a regular file that is not
// hidden or a link, its extension ".varnwt" in any letter case. A USER entry loads its file only
// then, the file itself (never a name with ".varnwt" put after it).
bool isListedWaveFile (const juce::File& folder, const juce::File& file);

// The file a save under this stem writes: the user wave file of the folder that already has the
// stem (compared as the file system compares names, the extension in any letter case; the one
// spelt "<stem>.varnwt" first), so a save under a listed name replaces the file it lists; else
// folder/<stem>.varnwt.
juce::File fileForStem (const juce::File& folder, const juce::String& stem);

// What a save under a typed name did: the stem it was saved under and the file written when it
// succeeded; otherwise what to tell the user (empty when the typed text was blank or gave no
// legal characters at all, which saves nothing and says nothing).
struct SaveResult
{
    bool saved = false;
    juce::String name;
    juce::File file;
    Message message;
};

// Writes the wave into fileForStem (folder, <safe stem>) through a temporary file beside it (an
// existing user wave of that name is replaced; a failed write leaves it as it was), creating the
// folder.
// A failed write is reported as "Save failed" / "Couldn't write <file name>." (a refused target
// adds the reason: userlib::couldNotWriteText).
SaveResult save (const juce::File& folder, const juce::String& typedName, const Wave& wave);
} // namespace userwave

namespace waveexport
{
constexpr int frameSize = 2048;
constexpr const char* exportedFolderName = "Exported";

// The stem a wave is exported under: the wave selector's text as a file stem (safeFileName);
// "VARN OSC " + the oscillator's letter (A..D) when that gives nothing.
juce::String defaultFileName (const juce::String& shownWaveText, int osc);

// The bytes of a one-frame wavetable WAV of the wave (2048 32-bit float samples with a "clm "
// chunk); empty when nothing could be made.
juce::MemoryBlock wavBytes (const userwave::Wave& wave);

// Writes wavBytes into the target through a temporary file beside it, creating the target's
// folder; false (the target as it was) when there are no bytes or the write failed. A target the
// user folders' rules refuse (userlib::replaceFileWith) gives the reason in *refusal.
bool writeWav (const juce::File& target, const userwave::Wave& wave, juce::String* refusal = nullptr);

// The file the EXPORT WAV... chooser proposes: <wavetables folder>/<defaultFileName>.wav.
juce::File proposedFile (const juce::File& wavetables, const juce::String& shownWaveText, int osc);

// The file an export to the chooser's answer writes. A name ending in ".wav" (case ignored) is
// written as chosen: the chooser asked before replacing it. Any other name gets ".wav" in place
// of its extension; when that file already exists it was never offered for replacing, so the
// first free "<stem> 2.wav", "<stem> 3.wav" ... is taken instead. Empty when no free name is left.
juce::File targetForChosen (const juce::File& chosen);

// "Export failed" / "Couldn't write <file name>." (with the reason of a refused target).
userwave::Message failedMessage (const juce::File& target, const juce::String& refusal = {});

// The drag-out export: <wavetables folder>/Exported/<defaultFileName>.wav, written (an earlier
// export of the same name is replaced; the folders are created). The file, or an empty file when
// it could not be written. A link as the export folder or as the file is never written through:
// nothing is made, and the reason is in *refusal.
juce::File writeDragFile (const juce::File& wavetables, const juce::String& shownWaveText, int osc,
                          const userwave::Wave& wave, juce::String* refusal = nullptr);
} // namespace waveexport

namespace wavechooser
{
// Where the IMPORT WAV... chooser starts: the last import folder while it names an existing
// folder, else the given wavetables folder.
juce::File importStartFolder (const juce::File& wavetables);

// The chooser's results that name a file: entries without a path and folders are left out.
juce::Array<juce::File> chosenFiles (const juce::Array<juce::File>& results);
} // namespace wavechooser
} // namespace varn
