#pragma once

// The undoable actions for model data that is not a host parameter. Each holds the owning
// processor and full copies of the value before and after the change, and applies one of
// them through the processor's setter, so that any order of undo and redo ends in a recorded
// state. perform and undo always succeed; actions never merge; each counts 10 units.

#include "processor/PluginProcessor.h"

namespace varn
{
// A macro's stored name (empty = its default name "M1".."M8").
class MacroNameAction : public juce::UndoableAction
{
public:
    MacroNameAction (PALIXAudioProcessor& p, int macro, juce::String before, juce::String after);
    bool perform() override;
    bool undo() override;

private:
    void apply (const juce::String& name);

    PALIXAudioProcessor* processor;
    int macro;
    juce::String before, after;
};

// The patch name; perform clears the patch file and marks the patch dirty, undo restores
// the name, the file and the dirty flag the patch had before.
class PatchNameAction : public juce::UndoableAction
{
public:
    PatchNameAction (PALIXAudioProcessor& p, juce::String beforeName, juce::String beforeFile, bool beforeDirty,
                     juce::String afterName);
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    juce::String beforeName, beforeFile;
    bool beforeDirty;
    juce::String afterName;
};

// A modulator's parked mode (the mode of the kind it is not switched to); a value outside
// 0..2 stores -1, none.
class ModParkedModeAction : public juce::UndoableAction
{
public:
    ModParkedModeAction (PALIXAudioProcessor& p, int modulator, int before, int after);
    bool perform() override;
    bool undo() override;

private:
    void apply (int mode);

    PALIXAudioProcessor* processor;
    int modulator, before, after;
};
} // namespace varn

// Moves the non-parameter data and the rack units of an FX slot from one position to
// another; undo moves them back.
class PALIXAudioProcessor::FxLayoutAction : public juce::UndoableAction
{
public:
    FxLayoutAction (PALIXAudioProcessor& p, int from, int to) : processor (&p), from (from), to (to) {}
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    int from, to;
};
