#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// Copying one operator's sound onto another, and one operator's amplitude envelope onto the
// others. The sound is its parameters, its spectrum and wave name and its sample; routing
// (FM amounts, output levels, sync and ring links, on and solo) stays with the target.
// Message thread only.
namespace varn
{
struct OscClipboard
{
    int sourceOsc = -1; // -1: empty
    std::vector<float> values; // normalised, in the order of oscCopyIdList
    std::vector<float> amps, phases;
    juce::String waveName;
    PALIXAudioProcessor::OperatorSampleRef sampleRef;
    bool sampleMissing = false;
    palix::smp::SamplePtr sampleData; // shared with the source, never duplicated

    bool isEmpty() const noexcept { return sourceOsc < 0; }

    // One record for the whole process: every editor of every instance shares it, and it
    // outlives a closed editor.
    static OscClipboard& instance();
};

// The 58 parameter ids that make up an operator's sound (index clamped into 0..3).
juce::StringArray oscCopyIdList (int op);

extern const std::array<const char*, 7> ampEnvSuffixes;

void readOscSpectrum (const PALIXAudioProcessor& processor, int op, std::vector<float>& amps,
                      std::vector<float>& phases);

OscClipboard copyOsc (PALIXAudioProcessor& processor, int op);
// One undo step "Paste OSC " + letter; an empty clipboard, or one equal to the target,
// changes nothing.
void pasteOsc (PALIXAudioProcessor& processor, int target, const OscClipboard& clip);
// One undo step "Copy ENV A to B C"; returns the targets used (valid, not the source, once each).
std::vector<int> copyAmpEnvelope (PALIXAudioProcessor& processor, int source, const std::vector<int>& targets);

namespace oscitem
{
inline constexpr int copy = 30001, paste = 30002, envToAll = 30004, envToFirst = 30010;
}

// The operator items: header, COPY OSC, PASTE OSC, the COPY ENV TO submenu.
void oscContextMenu (juce::PopupMenu& menu, juce::LookAndFeel* lookAndFeel, int op);
// True when the id was one of the operator items (and it was carried out).
bool performOscMenuItem (PALIXAudioProcessor& processor, int op, int itemId);
} // namespace varn
