#pragma once

// The note tools' edits of several parameters as one named undo step, and their raw reads.
// Message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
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

// A parameter of the tree found by its id once, for reads that repeat (a poll reads the same
// parameters many times a second; a look-up by id costs more than the read). Both pointers are
// null when the id names no parameter. Valid while the tree lives.
struct ParameterRef
{
    ParameterRef() = default;
    ParameterRef (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float>* value = nullptr;

    bool exists() const noexcept { return parameter != nullptr; }
    // The plain value, as readRawParameter reads it.
    float raw (float fallback = 0.0f) const noexcept { return value != nullptr ? value->load() : fallback; }
};
} // namespace varn
