#pragma once

// An undo step that does nothing but count how often it was undone: it shows which undo
// history an UNDO reached.
#include <juce_data_structures/juce_data_structures.h>

namespace varn::test
{
struct CountingAction : juce::UndoableAction
{
    explicit CountingAction (int& undone) : undoneCount (undone) {}
    bool perform() override { return true; }
    bool undo() override
    {
        ++undoneCount;
        return true;
    }
    int& undoneCount;
};
} // namespace varn::test
