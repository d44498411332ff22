#pragma once

#include "state/OperatorImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PALIXAudioProcessor;

// A dropped Ableton Operator preset (isOperatorPresetDrop, beside the import, tells which drops
// are one) and the call through which the editor starts its import. Message thread.

namespace varn
{
// Starts the import of the file into the processor's sound. The outcome is told in a message
// box near the owner; the box closes when the returned handle is destroyed (with the editor).
juce::ScopedMessageBox importOperatorPresetFile (PALIXAudioProcessor& processor, const juce::File& file,
                                                 juce::Component* owner);
} // namespace varn
