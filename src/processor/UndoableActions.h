#pragma once

// The undoable actions for model data that is not a host parameter. Each holds the owning
// processor and full copies of the value before and after the change, and applies one of
// them through the processor's setter, so that any order of undo and redo ends in a recorded
// state. perform and undo always succeed, but for the sample step's refusal (below); actions
// never merge; each counts 10 units unless it says otherwise.

#include "processor/ModelStore.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"

#include <array>
#include <vector>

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

// One operator's spectrum and wave name. A maker that has already put the new spectrum in
// place sets appliedAlready: the first perform then only stores the new wave name. Every
// later perform (redo) and every undo applies a whole spectrum and name.
class HarmonicsAction : public juce::UndoableAction
{
public:
    HarmonicsAction (PALIXAudioProcessor& p, int op, std::vector<float> beforeAmps, std::vector<float> beforePhases,
                     std::vector<float> afterAmps, std::vector<float> afterPhases, juce::String beforeName,
                     juce::String afterName, bool appliedAlready);
    bool perform() override;
    bool undo() override;

private:
    void apply (const std::vector<float>& amps, const std::vector<float>& phases, const juce::String& name);

    PALIXAudioProcessor* processor;
    int op;
    std::vector<float> beforeAmps, beforePhases, afterAmps, afterPhases;
    juce::String beforeName, afterName;
    bool appliedAlready;
};

// The points of one modulation curve (0..6).
class ModCurveAction : public juce::UndoableAction
{
public:
    ModCurveAction (PALIXAudioProcessor& p, int curve, std::vector<palix::CurvePoint> before,
                    std::vector<palix::CurvePoint> after);
    bool perform() override;
    bool undo() override;

private:
    void apply (const std::vector<palix::CurvePoint>& points);

    PALIXAudioProcessor* processor;
    int curve;
    std::vector<palix::CurvePoint> before, after;
};

// The custom arpeggiator pattern with its name; both directions notify the editor.
class ArpPatternAction : public juce::UndoableAction
{
public:
    ArpPatternAction (PALIXAudioProcessor& p, const palix::arp::Pattern& beforePattern, juce::String beforeName,
                      const palix::arp::Pattern& afterPattern, juce::String afterName);
    bool perform() override;
    bool undo() override;

private:
    void apply (const palix::arp::Pattern& pattern, const juce::String& name);

    PALIXAudioProcessor* processor;
    palix::arp::Pattern beforePattern;
    juce::String beforeName;
    palix::arp::Pattern afterPattern;
    juce::String afterName;
};

// The whole voicing table (16 voice slots x 4 lanes).
class VoicingTableAction : public juce::UndoableAction
{
public:
    using Table = std::array<float, palix::voicingTableSize>;

    VoicingTableAction (PALIXAudioProcessor& p, const Table& before, const Table& after);
    bool perform() override;
    bool undo() override;

private:
    void apply (const Table& table);

    PALIXAudioProcessor* processor;
    Table before, after;
};

// A GATER slot's step pattern. The setter notifies the editor (onGaterChanged).
class FxGaterAction : public juce::UndoableAction
{
public:
    FxGaterAction (PALIXAudioProcessor& p, int slot, const palix::GaterPattern& before, const palix::GaterPattern& after);
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    int slot;
    palix::GaterPattern before, after;
};

// A DYNAMICS slot's transfer curve. The setter notifies the editor (onDynCurveChanged).
class FxDynCurveAction : public juce::UndoableAction
{
public:
    FxDynCurveAction (PALIXAudioProcessor& p, int slot, const palix::DynCurve& before, const palix::DynCurve& after);
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    int slot;
    palix::DynCurve before, after;
};

// A RESONATOR slot's note model, stored cleaned up (normalised).
class FxResAction : public juce::UndoableAction
{
public:
    FxResAction (PALIXAudioProcessor& p, int slot, const palix::ResonatorModel& before,
                 const palix::ResonatorModel& after);
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    int slot;
    palix::ResonatorModel before, after;
};

// An EQ slot's band set.
class FxEqBandsAction : public juce::UndoableAction
{
public:
    FxEqBandsAction (PALIXAudioProcessor& p, int slot, const palix::EqBands& before, const palix::EqBands& after);
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    int slot;
    palix::EqBands before, after;
};

// The modulation rows, one var per row in the form of modAssignmentsToVar.
class AssignListAction : public juce::UndoableAction
{
public:
    AssignListAction (PALIXAudioProcessor& p, juce::Array<juce::var> before, juce::Array<juce::var> after);
    bool perform() override;
    bool undo() override;

private:
    void apply (const juce::Array<juce::var>& rows);

    PALIXAudioProcessor* processor;
    juce::Array<juce::var> before, after;
};

// A slot's impulse response file (path and path relative to the IRs folder).
class FxIrAction : public juce::UndoableAction
{
public:
    FxIrAction (PALIXAudioProcessor& p, int slot, juce::String beforePath, juce::String beforeRel,
                juce::String afterPath, juce::String afterRel);
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 64; }

private:
    PALIXAudioProcessor* processor;
    int slot;
    juce::String beforePath, beforeRel, afterPath, afterRel;
};

// One operator's sample: its reference and its decoded data (either data may be empty;
// an empty one with a path makes the setter load the file). Counted by the kilobytes of
// both data, plus 64. A side the sample store cannot take changes nothing and is refused.
class OpSampleAction : public palix::HeldDataStep
{
public:
    using Ref = PALIXAudioProcessor::OperatorSampleRef;

    OpSampleAction (PALIXAudioProcessor& p, int op, Ref beforeRef, Ref afterRef, palix::smp::SamplePtr beforeData,
                    palix::smp::SamplePtr afterData);
    void collectBlocks (std::vector<Block>& out) const override;

private:
    bool apply (bool forward) override;
    void releaseData() override;
    int sizeInUnits() const override;

    int op;
    Ref beforeRef, afterRef;
    palix::smp::SamplePtr beforeData, afterData;
};

// One operator's user wavetable (either may be empty). Counted by the kilobytes of both
// tables' frame data, plus 64.
class OpWavetableAction : public juce::UndoableAction
{
public:
    using Table = std::shared_ptr<const varn::wttab::WtUser>;

    OpWavetableAction (PALIXAudioProcessor& p, int op, Table before, Table after);
    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    PALIXAudioProcessor* processor;
    int op;
    Table before, after;
};
} // namespace varn

// Moves the non-parameter data and the rack units of an FX slot from one position to
// another; undo moves them back.
class PALIXAudioProcessor::FxLayoutAction : public juce::UndoableAction
{
public:
    FxLayoutAction (PALIXAudioProcessor& p, int fromSlot, int toSlot) : processor (&p), from (fromSlot), to (toSlot) {}
    bool perform() override;
    bool undo() override;

private:
    PALIXAudioProcessor* processor;
    int from, to;
};

namespace varn
{
// The routing graph's node layout: a custom flag and the ten positions, before and after.
// Applying a side with the flag set stores its positions as the user layout; applying a
// side without it returns to the automatic layout (the stored positions stay). Both count
// a layout revision and mark the patch dirty unless edits are suppressed.
class RouteLayoutAction : public juce::UndoableAction
{
public:
    RouteLayoutAction (PALIXAudioProcessor& p, bool customBefore, const RouteLayout& before, bool customAfter,
                       const RouteLayout& after)
        : processor (&p), oldCustom (customBefore), oldLayout (before), newCustom (customAfter), newLayout (after)
    {
    }

    bool perform() override;
    bool undo() override;

private:
    void apply (bool custom, const RouteLayout& layout);

    PALIXAudioProcessor* processor;
    bool oldCustom;
    RouteLayout oldLayout;
    bool newCustom;
    RouteLayout newLayout;
};
} // namespace varn
