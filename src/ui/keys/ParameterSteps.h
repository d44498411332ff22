#pragma once

// The note tools' edits of several parameters as one named undo step, and their raw reads.
// Message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace varn
{
// Closes the running parameter step, opens a step with the name, runs `edits` (which set
// parameters inside their own gestures, palix::setParameterPlain), flushes the values into
// the state tree so the step records them, and opens an unnamed step so the next edit does not
// merge into this one. Without an undo manager only the edits run.
void runNamedParameterStep (juce::AudioProcessorValueTreeState& tree, const juce::String& stepName,
                            const std::function<void()>& edits);

// The parameter's plain value as the tree holds it; `fallback` when the id names no parameter.
float readRawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                        float fallback = 0.0f);
} // namespace varn
