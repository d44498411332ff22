/*
 * Turns a list of WAV files into either one waveform per oscillator or one wavetable with a frame
 * per file, and words the dialog before and the summary after. Both importers sort the list,
 * analyse the files in turn and note the skipped ones in the result. They hand over to the
 * processor once, at the end, under a single undo name, so an import that accepts nothing returns
 * before that step. The choice window is only built here; acting on its result is left to the
 * caller.
 */
#include "ui/osc/WavImport.h"

#include "engine/voice/UserWavetable.h"
#include "engine/voice/WavetableFile.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/CallOut.h"
#include "ui/harmonics/WaveImport.h"

#include <algorithm>

namespace varn
{
namespace
{
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
constexpr int maxFrames = 64;
constexpr int listedSkips = 8;

juce::String fileNameOf (const juce::String& path)
{
    // Both separators are handled, and a path without either comes back whole.
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

// Does not limit osc itself; its callers clamp to 0..3 first.
juce::String letterOf (int osc) { return juce::String::charToString ((juce::juce_wchar) ('A' + osc)); }

// A long sample is listed with the other unreadable files and also counted, so a caller can treat
// it separately. The list shows the bare file name, while firstLongSample keeps the full path.
void reject (WavImportResult& r, const juce::File& file, const WavFileAnalysis& a)
{
    r.unreadable.add (fileNameOf (file.getFullPathName()) + dot + a.reason);
    if (a.longSample)
    {
        // Tested before the count goes up, so only the first long sample is remembered.
        if (r.longSamples == 0)
            r.firstLongSample = file.getFullPathName();
        ++r.longSamples;
    }
}

void listSkipped (juce::String& text, const juce::StringArray& entries, const char* heading)
{
    if (entries.isEmpty())
        return;
    text << "\n\nSkipped, " << heading << " (" << entries.size() << "):";
    for (int i = 0; i < std::min (entries.size(), listedSkips); ++i)
        text << "\n" << entries[i];
    // With 11 entries, 8 are listed and this line reads "+ 3 more".
    if (entries.size() > listedSkips)
        text << "\n+ " << (entries.size() - listedSkips) << " more";
}
} // namespace

//==============================================================================
bool naturalLess (const juce::File& fa, const juce::File& fb)
{
    // Upper case makes the order ignore case. The full path is compared, so files from different
    // folders are ordered by folder before name.
    const auto a = fa.getFullPathName().toUpperCase(), b = fb.getFullPathName().toUpperCase();
    auto pa = a.getCharPointer(), pb = b.getCharPointer();
    const auto digit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    for (;;)
    {
        // The text that ends first sorts first. Two equal texts return false, as a sort predicate
        // must.
        if (pa.isEmpty())
            return ! pb.isEmpty();
        if (pb.isEmpty())
            return false;
        const auto ca = *pa, cb = *pb;
        if (digit (ca) && digit (cb))
        {
            // Runs of digits are compared as text, so a number of any length cannot overflow an
            // integer.
            juce::String ra, rb;
            while (! pa.isEmpty() && digit (*pa))
                ra += pa.getAndAdvance();
            while (! pb.isEmpty() && digit (*pb))
                rb += pb.getAndAdvance();
            // Without leading zeros the longer run is the larger number: "wave2" sorts before
            // "wave10" because 1 digit is fewer than 2.
            const auto sa = ra.trimCharactersAtStart ("0"), sb = rb.trimCharactersAtStart ("0");
            if (sa.length() != sb.length())
                return sa.length() < sb.length();
            // At equal length, text order and numeric order agree.
            if (const int c = sa.compare (sb); c != 0)
                return c < 0;
            if (ra.length() != rb.length())
                return ra.length() > rb.length(); // more leading zeros first
            // Both pointers already stand behind their digit runs, so the single-character step
            // below must be skipped.
            continue;
        }
        if (ca != cb)
            return ca < cb;
        ++pa;
        ++pb;
    }
}

void sortFilesNaturally (juce::Array<juce::File>& files)
{
    // Paths that differ only in case compare equal, and the stable sort keeps them in the order
    // they came.
    std::stable_sort (files.begin(), files.end(), naturalLess);
}

juce::String wavImportUndoName (int n)
{
    return "Import " + juce::String (n) + (n == 1 ? " WAV" : " WAVS");
}

WavFileAnalysis analyseWavFile (const juce::File& file)
{
    WavFileAnalysis a;
    const auto fileName = fileNameOf (file.getFullPathName());
    // Only the last extension is dropped: "pad.v2.wav" becomes "pad.v2".
    a.name = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
    // The dot is checked as well, because a name without one comes back whole from
    // fromLastOccurrenceOf, and a file called just "wav" would pass. Files turned away here are
    // not opened.
    if (! fileName.fromLastOccurrenceOf (".", false, false).equalsIgnoreCase ("wav") || ! fileName.containsChar ('.'))
    {
        a.reason = "not a WAV file";
        return a;
    }
    const auto table = wtio::loadWavetableFile (file);
    // Tested ahead of the error text, so a long sample gets its flag and this reason whatever the
    // error says.
    if (table.longSample)
    {
        a.longSample = true;
        a.reason = "a long sample, not a wavetable";
    }
    else if (table.error.isNotEmpty())
        a.reason = table.error;
    else if (table.frameCount > 0 && table.frameSize > 0)
    {
        // Only frame 0 is taken, so a file holding several frames contributes just its first.
        if (table.harmonicsOfFrame (0, a.amps.data(), a.phases.data()))
            a.ok = true;
        else
            a.reason = "silent";
    }
    else
        a.reason = "no audio";
    return a;
}

//==============================================================================
WavImportResult importWavsIntoOscs (PALIXAudioProcessor& processor, juce::Array<juce::File> files, int selectedOsc)
{
    // The array was passed by value, so sorting leaves the caller's list as it was.
    sortFilesNaturally (files);
    const int s = juce::jlimit (0, 3, selectedOsc);
    WavImportResult r;
    std::vector<waveimport::NamedWave> waves;
    for (const auto& file : files)
    {
        // The target follows from the waves accepted so far, so a rejected file leaves no gap.
        // Starting at OSC B with the second of three files unreadable, file 1 goes to B and file 3
        // to C.
        const int target = s + (int) waves.size();
        if (target > 3)
        {
            r.noRoom.add (fileNameOf (file.getFullPathName()) + dot + "no free osc after OSC D");
            continue;
        }
        const auto a = analyseWavFile (file);
        if (! a.ok)
        {
            reject (r, file, a);
            continue;
        }
        waveimport::NamedWave w;
        w.osc = target;
        std::copy (a.amps.begin(), a.amps.end(), w.wave.amps.begin());
        std::copy (a.phases.begin(), a.phases.end(), w.wave.phases.begin());
        w.name = a.name;
        waves.push_back (std::move (w));
    }
    // Returning here avoids an undo step that would change nothing.
    if (waves.empty())
        return r;
    r.imported = (int) waves.size();
    r.undoName = wavImportUndoName (r.imported);
    waveimport::applyWavesWithUndo (processor, waves, r.undoName);
    return r;
}

WavImportResult importWavsAsWavetable (PALIXAudioProcessor& processor, juce::Array<juce::File> files, int selectedOsc)
{
    sortFilesNaturally (files);
    const int s = juce::jlimit (0, 3, selectedOsc);
    WavImportResult r;
    auto table = std::make_shared<wttab::WtUser>();
    for (const auto& file : files)
    {
        // Only accepted frames count towards the limit. Once it is reached, the remaining files
        // are listed as having no room without being read.
        if (table->frameCount >= maxFrames)
        {
            r.noRoom.add (fileNameOf (file.getFullPathName()) + dot + "past the 64-frame limit");
            continue;
        }
        const auto a = analyseWavFile (file);
        if (! a.ok)
        {
            reject (r, file, a);
            continue;
        }
        // Each frame is rebuilt from harmonics with the same size argument, so files with
        // different frame lengths can share one table. Frames are appended end to end, and
        // frameCount has to rise with each append.
        const auto frame = wtio::harmonicsToFrame (a.amps.data(), a.phases.data(), wttab::kUserFrameSize);
        table->frames.insert (table->frames.end(), frame.begin(), frame.end());
        // The first accepted file names the table, so this test must come before the count goes
        // up.
        if (table->frameCount == 0)
            table->name = a.name;
        ++table->frameCount;
    }
    if (table->frameCount == 0)
        return r;
    // An id is drawn only once there is at least one frame to import.
    table->id = wttab::nextWtUserId();
    r.imported = table->frameCount;
    r.undoName = wavImportUndoName (r.imported);
    processor.importWavetableWithUndo (s, table, r.undoName);
    return r;
}

juce::String wavImportSummary (const WavImportResult& r, bool intoOsc)
{
    // Empty text means that all went in and there is nothing to tell. An empty file list does not
    // count as that and yields "Nothing was imported."
    if (r.unreadable.isEmpty() && r.noRoom.isEmpty() && r.imported > 0)
        return {};
    juce::String text;
    if (r.imported == 0)
        text = "Nothing was imported.";
    else
    {
        const bool one = r.imported == 1;
        text << "Imported " << r.imported
             << (intoOsc ? (one ? " WAV into an osc." : " WAVS into oscs.")
                         : (one ? " WAV as a 1-frame wavetable." : " WAVS as one wavetable."));
    }
    listSkipped (text, r.unreadable, "could not be read");
    listSkipped (text, r.noRoom, "no room");
    return text;
}

//==============================================================================
juce::String wavImportChoiceTitle (int wavCount)
{
    return "Import " + juce::String (wavCount) + " WAVS";
}

juce::String wavImportChoiceMessage (int wavCount, int selectedOsc)
{
    // Clamped the same way as in the importers, so the text names the osc they will use. For OSC
    // B, selected is 1 and 4 - 1 = 3 files fit.
    const int selected = juce::jlimit (0, 3, selectedOsc);
    const auto L = letterOf (selected);
    return juce::String (wavCount) + " WAV files. INTO OSC: file 1 goes to OSC " + L
           + ", the next files to the oscs after it (" + juce::String (4 - selected)
           + " fit, extras are listed as skipped). ONE WAVETABLE: one frame per file in name order, up to 64 frames,"
           + " into OSC " + L + "'s table.";
}

// The results are 1 for INTO OSC, 2 for the wavetable and 0 for cancel. Return goes to exactly one
// of the first two, by wavetableDefault; the other gets an empty KeyPress, which is no shortcut.
std::vector<WavImportChoiceButton> wavImportChoiceButtons (int selectedOsc, bool wavetableDefault)
{
    const auto L = letterOf (juce::jlimit (0, 3, selectedOsc));
    const auto& sep = tipSeparator();
    const juce::KeyPress enter (juce::KeyPress::returnKey);
    const auto into = "INTO OSC " + L + "..D";
    return {
        { into, 1, wavetableDefault ? juce::KeyPress() : enter,
          into + sep + "file 1 loads into OSC " + L + ", the next files into the following oscs (up to OSC D)" },
        { "AS ONE WAVETABLE", 2, wavetableDefault ? enter : juce::KeyPress(),
          "AS ONE WAVETABLE" + sep + "every file becomes one frame (name order, up to 64) of OSC " + L + "'s wavetable" },
        { "CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey), "CANCEL" + sep + "import nothing" },
    };
}

// Nothing in this function waits for an answer. The caller owns the window, must keep it alive
// while it is open and reads the button result itself.
std::unique_ptr<juce::AlertWindow> showWavImportChoice (juce::Component& owner, int wavCount, int selectedOsc,
                                                        bool wavetableDefault)
{
    const auto message = wavImportChoiceMessage (wavCount, selectedOsc);
    auto alert = std::make_unique<juce::AlertWindow> (wavImportChoiceTitle (wavCount), message,
                                                      juce::MessageBoxIconType::NoIcon, &owner);
    styleAlertWindow (*alert, &owner, message);
    const auto buttons = wavImportChoiceButtons (selectedOsc, wavetableDefault);
    for (const auto& b : buttons)
        alert->addButton (b.text, b.result, b.key);
    // Tips are matched by index, which relies on the buttons being added in list order. A button
    // added to the window before them would shift each tip to the wrong one.
    for (int i = 0; i < (int) buttons.size(); ++i)
        if (auto* button = alert->getButton (i))
            button->setTooltip (buttons[(size_t) i].tip);
    return alert;
}
} // namespace varn
