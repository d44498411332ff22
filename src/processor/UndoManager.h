#pragma once

// The undo history's transaction protocol and the FX edit scope.
//
// Every edit of the sound is one named step:
//   palix::commitParameterStep (tree);                 closes the running parameter step
//   undoManager.beginNamedTransaction ("...");
//   perform actions; set parameters (inside gestures); flush (tree.copyState())
//   undoManager.beginUnnamedTransaction();
// Parameter values that the tree flushes outside a named edit form parameter steps, named
// after the title of the first parameter edited and " +" the number of further ones.
//
// Only edits made in the editor (inside a change gesture, a named edit or one of the
// processor's own layout operations) enter the history. Host automation and MIDI-driven
// values are written into the tree without recording, so an undo never reverts them.

#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

namespace palix
{
// Brackets a change of the FX layout or of FX unit models. fxEditSeq is odd exactly while
// the outermost scope is open; nested scopes only change fxEditDepth. The destructor closes
// a scope that is still open, so a scope left early (an exception included) still closes.
// Message thread only: elsewhere the scope stays closed and changes nothing.
class FxEditScope
{
public:
    explicit FxEditScope (PALIXAudioProcessor& p);
    ~FxEditScope();

    void close();
    bool isOpen() const noexcept { return open; }

private:
    PALIXAudioProcessor* processor;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (FxEditScope)
};

// The opening and closing steps of a scope whose depth the caller counts itself.
// endFxEdit does nothing when no scope is open.
void beginFxEdit (PALIXAudioProcessor& p);
void endFxEdit (PALIXAudioProcessor& p);

// Closes the running parameter step: flushes the parameter values into the tree (so that
// they join the current transaction), names the step, and makes the next change open a new
// transaction.
void commitParameterStep (juce::AudioProcessorValueTreeState& tree);

// Sets a parameter to a plain value, snapped to a legal one, inside a change gesture; only
// when its normalised value differs. False when the id names no parameter.
bool setParameterPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue);

// Raises the processor's own-edit depth for its lifetime: parameter changes made meanwhile
// on the message thread are edits even without a gesture. Absorbs pending host values first.
class OwnEdit
{
public:
    explicit OwnEdit (PALIXAudioProcessor& p);
    ~OwnEdit();

private:
    PALIXAudioProcessor& processor;
    JUCE_DECLARE_NON_COPYABLE (OwnEdit)
};
} // namespace palix

//==============================================================================
// Records the parameter values that the tree flushes into the parameter step.
class PALIXAudioProcessor::UndoStepNamer : public juce::ValueTree::Listener
{
public:
    explicit UndoStepNamer (PALIXAudioProcessor& p) : processor (p) {}
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    PALIXAudioProcessor& processor;
};

//==============================================================================
// Tells edits from host and MIDI changes, per parameter. A change is an edit when a change
// gesture is open on the parameter, or when it is made on the message thread inside a named
// edit or one of the processor's own operations. Anything else is foreign: on the message
// thread it is written into the tree at once, without recording; from other threads it is
// marked, and the message thread writes it before the next flush it makes.
class PALIXAudioProcessor::EditOriginWatch
{
public:
    explicit EditOriginWatch (PALIXAudioProcessor& p);
    ~EditOriginWatch();

    // Message thread: writes the marked values into the tree.
    void absorbPending();
    // Message thread: true when the parameter's last change is foreign and not yet absorbed;
    // clears the mark.
    bool takePending (const juce::String& parameterId);

private:
    struct Origin;
    PALIXAudioProcessor& processor;
    std::vector<std::unique_ptr<Origin>> origins;
};
