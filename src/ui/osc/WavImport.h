#pragma once

// Importing several WAV files at once: into consecutive oscillators from the selected one, or as
// the frames of one user wavetable. Files go in natural name order; each is reduced to the 256
// partials of its first frame; files that cannot be used are listed with their reason. Every
// import that changes anything is one undo step "Import N WAV(S)". Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// Case-blind name order with numbers compared by value ("saw 2" before "saw 10").
bool naturalLess (const juce::File& a, const juce::File& b);
void sortFilesNaturally (juce::Array<juce::File>& files);
// "Import 1 WAV", "Import 3 WAVS".
juce::String wavImportUndoName (int n);

struct WavFileAnalysis
{
    std::array<float, 256> amps {}, phases {};
    juce::String name, reason;
    bool ok = false;
    bool longSample = false;
};
WavFileAnalysis analyseWavFile (const juce::File& file);

struct WavImportResult
{
    int imported = 0;
    juce::StringArray unreadable, noRoom;
    juce::String undoName;
    int longSamples = 0;
    juce::String firstLongSample;
};

WavImportResult importWavsIntoOscs (PALIXAudioProcessor& processor, juce::Array<juce::File> files, int selectedOsc);
WavImportResult importWavsAsWavetable (PALIXAudioProcessor& processor, juce::Array<juce::File> files, int selectedOsc);
// What the user is told afterwards; empty when everything went in.
juce::String wavImportSummary (const WavImportResult& result, bool intoOsc);

// The choice alert's title, message and buttons (in their order, with their results, keys and tips).
struct WavImportChoiceButton
{
    juce::String text;
    int result = 0;
    juce::KeyPress key;
    juce::String tip;
};
juce::String wavImportChoiceTitle (int wavCount);
juce::String wavImportChoiceMessage (int wavCount, int selectedOsc);
std::vector<WavImportChoiceButton> wavImportChoiceButtons (int selectedOsc, bool wavetableDefault);

// The INTO OSC / AS ONE WAVETABLE / CANCEL alert (results 1, 2, 0), not yet shown.
std::unique_ptr<juce::AlertWindow> showWavImportChoice (juce::Component& owner, int wavCount, int selectedOsc,
                                                        bool wavetableDefault);
} // namespace varn
