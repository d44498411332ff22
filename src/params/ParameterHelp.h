#pragma once

// The help every control shows when the mouse rests on it: a title in capitals, the
// separator " — " and a lower-case help text ("GLIDE — time to slide from one note's pitch
// to the next (0 = off)"). The help table matches parameter ids by patterns; the title
// part alone names a parameter's undo step. Message thread (the tables are built on first
// use, thread-safely); parameter values are read through the tree's atomics.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace varn
{
// One row of the help table: an id pattern ("op.*.coarse") with the title and the help
// text, both of which may hold placeholders ("%", "#").
struct HelpEntry
{
    juce::String pattern, title, help;
};

// The help table, in the order it is searched (the first equal pattern wins).
const std::vector<HelpEntry>& parameterHelpTable();

// The id with every dot-separated token that is a single letter A..D (an operator) or made
// only of digits (a slot, filter, generator or partial number) written "*"; the replaced
// tokens are appended to `values` in order. "op.B.coarse" -> "op.*.coarse" {"B"}.
juce::String normaliseParameterId (const juce::String& id, juce::StringArray& values);

// Fills "%" with the next value as it is and "#" with the next value read as an integer
// plus one, at least two digits ("0" -> "01"); once the values are used up both are copied.
juce::String fillHelpPlaceholders (const juce::String& text, const juce::StringArray& values);

// The tooltip of any parameter id: an FX slot's p0..p9 explained for the unit the slot runs
// now, a section filter's SPECIAL knob for its filter type, everything else from the help
// table. Empty when the parameter has no tip. `tree` may be null (no FX or SPECIAL tips
// then, since those depend on the current values).
juce::String tooltipForParameter (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);

// The short title of a parameter: its tooltip up to the separator; without a tooltip the
// parameter's name (at most 64 characters) in capitals, or the id in capitals when the tree
// has no such parameter. Undo steps of parameter edits are named with it.
juce::String parameterTitle (const juce::String& id, const juce::AudioProcessorValueTreeState* tree);

// The tooltip of section filter n's SPECIAL knob (n = 0, 1) while it runs filter type t.
juce::String filterSpecialKnobTip (int filterType, int filterIndex);

// What option i (0..2) of the slope / mode switch does for a filter type, and the tip of
// one such switch key: the label in capitals, the separator, the option's text.
juce::String filterOptionText (int filterType, int optionIndex);
juce::String filterSlopeTip (int filterType, int optionIndex, const juce::String& label);

// The operator (0..3 for A..D) an operator parameter's id names, else -1: "op.C.fb" -> 2,
// "env.D.amp.attack" -> 3, "mod.A.B" -> 0, "harm.B.17" -> 1.
int operatorIndexOfId (const juce::String& id);

// The separator between a tip's title and its help text: " — ".
const juce::String& tipSeparator();
juce::String joinWithTipSeparator (const juce::String& title, const juce::String& help);
juce::String stringOrEmpty (const juce::String* text);
} // namespace varn
