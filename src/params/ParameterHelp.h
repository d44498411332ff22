#pragma once

// Short titles of the host parameters: the capitalised name an undo step carries and the
// part of a parameter's tooltip before its separator.

#include <juce_audio_processors/juce_audio_processors.h>

namespace varn
{
// The id with every dot-separated token that is a single letter A..D (an operator) or made
// only of digits (a slot, filter, generator or partial number) written "*"; the replaced
// tokens are appended to `values` in order. "op.B.coarse" -> "op.*.coarse" {"B"}.
juce::String normaliseParameterId (const juce::String& id, juce::StringArray& values);

// Fills "%" with the next value as it is and "#" with the next value read as an integer
// plus one, at least two digits ("0" -> "01"); once the values are used up both are copied.
juce::String fillHelpPlaceholders (const juce::String& text, const juce::StringArray& values);

// The title of a parameter: from the help table for the id's pattern (placeholders filled),
// the SPECIAL knob's title for the filter type the tree holds now, otherwise the parameter's
// name (at most 64 characters) in capitals, or the id in capitals when the tree has no such
// parameter. `tree` may be null.
juce::String parameterTitle (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);
} // namespace varn
