#pragma once

// MIDI CC learn and mapping: the undoable removal of a learned mapping. The table itself
// and its operations are members of the processor (MidiLearn.cpp, MidiLearnState.cpp).

#include "processor/PluginProcessor.h"

namespace varn
{
// Removes one parameter from a controller's mapping. Perform remembers the controller's
// whole list (primary first) when the parameter is on it; undo rebuilds that list in its
// old order, so a primary that was removed becomes the primary again.
class MidiUnlearnAction : public juce::UndoableAction
{
public:
    MidiUnlearnAction (PALIXAudioProcessor& p, juce::String parameterId, int controller);
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    juce::String parameterId;
    int controller;
    juce::StringArray removedIds;
};
} // namespace varn
