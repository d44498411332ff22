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
// The framework's own history limits, which the history keeps: 30000 units (steps that keep
// samples or sounds count their kilobytes), and at least 30 steps.
constexpr int kHistoryUnits = 30000, kHistoryMinSteps = 30;

// What the history may keep of decoded samples and whole-sound state blocks besides the samples
// the operators play, each block counted once however many steps share it: 256 MiB. The live
// sound's samples may take 703 MiB, so an instance with its history stays under 1 GiB, and 256 MiB
// still undoes eleven loads of minute-long 48 kHz stereo samples (22 MiB each), five at 96 kHz
// and one at 384 kHz. Past it the oldest steps go, even below the 30 steps otherwise kept; the
// newest step stays whatever it holds.
constexpr juce::uint64 kHistoryDataBudget = (juce::uint64) 256 << 20;

// The base of the undo steps that keep decoded samples or whole sounds. It counts what the step
// holds for the history's budget and keeps the history true when a side is refused: a refused
// undo or redo changes nothing and stays where it was (the undo manager puts back what the other
// actions of the step moved), and a step whose data was let go refuses both sides.
class HeldDataStep : public juce::UndoableAction
{
public:
    ~HeldDataStep() override;

    bool perform() final;
    bool undo() final;
    // Fixed at the first call, so the framework's count of units stays right after the data went.
    int getSizeInUnits() final;

    // A block of memory the step keeps: its address (shared blocks are counted once) and size.
    struct Block
    {
        const void* identity;
        juce::uint64 bytes;
    };
    virtual void collectBlocks (std::vector<Block>& out) const = 0;

protected:
    // `refusedWhat` names what was refused in the user's notice ("SOUND", "SAMPLE").
    HeldDataStep (PALIXAudioProcessor& p, const char* refusedWhat);

    // Puts the after (forward) or before side in place; false when it was refused and nothing
    // changed.
    virtual bool apply (bool forward) = 0;
    // Lets the data go: no undo or redo can reach the step any more.
    virtual void releaseData() = 0;
    // The step's size for the framework's limits.
    virtual int sizeInUnits() const = 0;

    PALIXAudioProcessor* processor;

private:
    friend class HistoryData;
    bool move (bool forward);

    std::shared_ptr<HistoryData> history;
    const char* refusedWhat;
    int units = -1;
    enum class Side { none, after, before } side = Side::none; // what it last put in place
    bool released = false;

    JUCE_DECLARE_NON_COPYABLE (HeldDataStep)
};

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
    // Message thread: writes into the tree the value each parameter holds where the tree holds
    // another, without recording it.
    void settleTree();
    // Message thread: true when the parameter's last change is foreign and not yet absorbed;
    // clears the mark.
    bool takePending (const juce::String& parameterId);

private:
    struct Origin;
    PALIXAudioProcessor& processor;
    std::vector<std::unique_ptr<Origin>> origins;
};
