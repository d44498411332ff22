#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PALIXAudioProcessor;

// A dropped Ableton Operator preset: what the editor accepts, and the one call through which
// a drop starts the import. Message thread.
namespace varn
{
// True for exactly one file whose extension is "adv" or "adg" (in any case).
bool isOperatorPresetDrop (const juce::StringArray& files);

// Starts the import of the file into the processor's sound. The outcome is told in a message
// box near the owner; the box closes when the returned handle is destroyed (with the editor).
juce::ScopedMessageBox importOperatorPresetFile (PALIXAudioProcessor& processor, const juce::File& file,
                                                 juce::Component* owner);
} // namespace varn
