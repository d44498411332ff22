#pragma once

#include "state/OperatorImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PALIXAudioProcessor;

// A dropped Ableton Operator preset (isOperatorPresetDrop, beside the import, tells which drops
// are one) and the call through which the editor starts its import. Message thread.

namespace varn
{
// Runs the import of the file into the processor's sound. When there is something to tell
// (what could not be carried over, or why the file was refused) the answer is an alert in
// the editor's look, owned by the caller and not shown yet; else null.
std::unique_ptr<juce::AlertWindow> importOperatorPresetFile (PALIXAudioProcessor& processor, const juce::File& file,
                                                             juce::Component& owner);
} // namespace varn
