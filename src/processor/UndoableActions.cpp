/*
 * Puts edits of sound data on the undo history as before/after pairs: performing installs the
 * after side, undoing the before side. Most actions route both directions through one apply
 * method, which hands the value to a processor setter and in many cases then calls a change
 * callback if one is set. The processor methods near the end build some of these actions: they
 * turn down edits that would change nothing, then group the action and its parameter changes into
 * one named transaction. Steps refer to the processor without owning it, so it has to outlive the
 * history.
 */
#include "processor/UndoableActions.h"
#include "processor/UndoManager.h"

#include <limits>

namespace varn
{
MacroNameAction::MacroNameAction (PALIXAudioProcessor& p, int m, juce::String b, juce::String a)
    : processor (&p), macro (m), before (std::move (b)), after (std::move (a))
{
}

// Success is reported whatever the setter did, so the undo manager counts the step as carried out
// in either direction.
bool MacroNameAction::perform() { apply (after); return true; }
bool MacroNameAction::undo() { apply (before); return true; }

void MacroNameAction::apply (const juce::String& name)
{
    // The name may be empty: renameMacroWithUndo stores an empty string when the user goes back to
    // the default name.
    processor->setMacroName (macro, name);
    if (processor->onMacroNamesChanged)
        processor->onMacroNamesChanged();
}

//==============================================================================
PatchNameAction::PatchNameAction (PALIXAudioProcessor& p, juce::String bName, juce::String bFile, bool bDirty,
                                  juce::String aName)
    : processor (&p), beforeName (std::move (bName)), beforeFile (std::move (bFile)), beforeDirty (bDirty),
      afterName (std::move (aName))
{
}

// Renaming detaches the patch from its file, so the name, file and dirty flag have to travel
// together. Only the before side needs all three, because the after side is always "no file,
// dirty".
bool PatchNameAction::perform()
{
    processor->setPatchNameAndFile (afterName, {});
    // Stored after the name is set, so this value stands even if the setter touches the flag.
    processor->patchDirty.store (true);
    return true;
}

bool PatchNameAction::undo()
{
    processor->setPatchNameAndFile (beforeName, beforeFile);
    // Puts back the flag handed in with the before side, so undoing a rename of an unmodified
    // patch leaves it unmodified again.
    processor->patchDirty.store (beforeDirty);
    return true;
}

//==============================================================================
ModParkedModeAction::ModParkedModeAction (PALIXAudioProcessor& p, int m, int b, int a)
    : processor (&p), modulator (m), before (b), after (a)
{
}

bool ModParkedModeAction::perform() { apply (after); return true; }
bool ModParkedModeAction::undo() { apply (before); return true; }

// A mode outside 0 to 2 becomes -1, the value setModParkedModeWithUndo reads as "nothing parked";
// 5, for instance, is stored as -1. A modulator outside 0 to 3 is ignored, yet the step still
// reports success.
void ModParkedModeAction::apply (int mode)
{
    if (modulator >= 0 && modulator <= 3)
        processor->setModParkedMode (modulator, mode >= 0 && mode <= 2 ? mode : -1);
}

//==============================================================================
HarmonicsAction::HarmonicsAction (PALIXAudioProcessor& p, int o, std::vector<float> bAmps, std::vector<float> bPhases,
                                  std::vector<float> aAmps, std::vector<float> aPhases, juce::String bName,
                                  juce::String aName, bool applied)
    : processor (&p), op (o), beforeAmps (std::move (bAmps)), beforePhases (std::move (bPhases)),
      afterAmps (std::move (aAmps)), afterPhases (std::move (aPhases)), beforeName (std::move (bName)),
      afterName (std::move (aName)), appliedAlready (applied)
{
}

// Has two paths. When the maker already applied the spectrum, the first call only sets the name
// and clears the flag; every later call is a redo after an undo and must install the spectrum
// through apply.
bool HarmonicsAction::perform()
{
    // Without clearing the flag here, a redo would restore the name but leave the before spectrum
    // sounding.
    if (appliedAlready)
    {
        // The maker has put the spectrum in place itself.
        appliedAlready = false;
        processor->setOperatorWaveName (op, afterName);
        return true;
    }
    apply (afterAmps, afterPhases, afterName);
    return true;
}

bool HarmonicsAction::undo()
{
    apply (beforeAmps, beforePhases, beforeName);
    return true;
}

// Amplitudes, phases and name change as one unit. The callback comes last so that a listener
// reading the operator finds both the new spectrum and the new name.
void HarmonicsAction::apply (const std::vector<float>& amps, const std::vector<float>& phases, const juce::String& name)
{
    if (op < 0 || op > 3)
        return;
    processor->setOperatorSpectrum (op, amps, phases, true);
    processor->setOperatorWaveName (op, name);
    if (processor->onSpectrumChanged)
        processor->onSpectrumChanged (op);
}

//==============================================================================
ModCurveAction::ModCurveAction (PALIXAudioProcessor& p, int c, std::vector<palix::CurvePoint> b,
                                std::vector<palix::CurvePoint> a)
    : processor (&p), curve (c), before (std::move (b)), after (std::move (a))
{
}

bool ModCurveAction::perform() { apply (after); return true; }
bool ModCurveAction::undo() { apply (before); return true; }

// Flattens the points into x, y, curve triples, the layout handed to the setter: 4 points give 12
// floats. The order of the three pushes is therefore part of the contract with setModCurvePoints.
void ModCurveAction::apply (const std::vector<palix::CurvePoint>& points)
{
    if (curve < 0 || curve >= PALIXAudioProcessor::numModCurves)
        return;
    std::vector<float> flat;
    flat.reserve (points.size() * 3);
    for (const auto& point : points)
    {
        flat.push_back (point.x);
        flat.push_back (point.y);
        flat.push_back (point.curve);
    }
    processor->setModCurvePoints (curve, flat, true);
    if (processor->onModCurveChanged)
        processor->onModCurveChanged (curve);
}

//==============================================================================
ArpPatternAction::ArpPatternAction (PALIXAudioProcessor& p, const palix::arp::Pattern& bp, juce::String bn,
                                    const palix::arp::Pattern& ap, juce::String an)
    : processor (&p), beforePattern (bp), beforeName (std::move (bn)), afterPattern (ap), afterName (std::move (an))
{
}

bool ArpPatternAction::perform() { apply (afterPattern, afterName); return true; }
bool ArpPatternAction::undo() { apply (beforePattern, beforeName); return true; }

// The pattern and its name are set in one call before the callback, so a listener never sees one
// without the other.
void ArpPatternAction::apply (const palix::arp::Pattern& pattern, const juce::String& name)
{
    processor->setArpPattern (pattern, name);
    if (processor->onArpPatternChanged)
        processor->onArpPatternChanged();
}

//==============================================================================
VoicingTableAction::VoicingTableAction (PALIXAudioProcessor& p, const Table& b, const Table& a)
    : processor (&p), before (b), after (a)
{
}

bool VoicingTableAction::perform() { apply (after); return true; }
bool VoicingTableAction::undo() { apply (before); return true; }

void VoicingTableAction::apply (const Table& table)
{
    // The setter receives a bare pointer without a length, so the table's size has to match what
    // it reads.
    processor->setVoicingTable (table.data());
    if (processor->onVoicingChanged)
        processor->onVoicingChanged();
}

//==============================================================================
FxGaterAction::FxGaterAction (PALIXAudioProcessor& p, int s, const palix::GaterPattern& b, const palix::GaterPattern& a)
    : processor (&p), slot (s), before (b), after (a)
{
}

// The slot is a position, not a unit's identity. It stays right because history runs in order: a
// layout move recorded after this step is undone first, which brings the unit back to this slot.
bool FxGaterAction::perform() { processor->setFxGaterPattern (slot, after); return true; }
bool FxGaterAction::undo() { processor->setFxGaterPattern (slot, before); return true; }

//==============================================================================
FxDynCurveAction::FxDynCurveAction (PALIXAudioProcessor& p, int s, const palix::DynCurve& b, const palix::DynCurve& a)
    : processor (&p), slot (s), before (b), after (a)
{
}

bool FxDynCurveAction::perform() { processor->setFxDynCurve (slot, after); return true; }
bool FxDynCurveAction::undo() { processor->setFxDynCurve (slot, before); return true; }

//==============================================================================
FxResAction::FxResAction (PALIXAudioProcessor& p, int s, const palix::ResonatorModel& b, const palix::ResonatorModel& a)
    : processor (&p), slot (s), before (b), after (a)
{
}

bool FxResAction::perform() { processor->setFxResonatorModel (slot, after, false); return true; }
bool FxResAction::undo() { processor->setFxResonatorModel (slot, before, false); return true; }

//==============================================================================
FxEqBandsAction::FxEqBandsAction (PALIXAudioProcessor& p, int s, const palix::EqBands& b, const palix::EqBands& a)
    : processor (&p), slot (s), before (b), after (a)
{
}

bool FxEqBandsAction::perform() { processor->setFxEqBands (slot, after); return true; }
bool FxEqBandsAction::undo() { processor->setFxEqBands (slot, before); return true; }

//==============================================================================
AssignListAction::AssignListAction (PALIXAudioProcessor& p, juce::Array<juce::var> b, juce::Array<juce::var> a)
    : processor (&p), before (std::move (b)), after (std::move (a))
{
}

bool AssignListAction::perform() { apply (after); return true; }
bool AssignListAction::undo() { apply (before); return true; }

// Each side is the complete list of rows rather than a single changed one, so added, deleted and
// reordered rows all undo the same way.
void AssignListAction::apply (const juce::Array<juce::var>& rows)
{
    processor->setModAssignmentsFromVar (juce::var (rows));
    if (processor->onModRowsChanged)
        processor->onModRowsChanged();
}

//==============================================================================
FxIrAction::FxIrAction (PALIXAudioProcessor& p, int s, juce::String bPath, juce::String bRel, juce::String aPath,
                        juce::String aRel)
    : processor (&p), slot (s), beforePath (std::move (bPath)), beforeRel (std::move (bRel)),
      afterPath (std::move (aPath)), afterRel (std::move (aRel))
{
}

// Each side is a pair of path strings and holds no decoded audio, unlike the operator sample step
// below.
bool FxIrAction::perform() { processor->setFxIr (slot, afterPath, afterRel); return true; }
bool FxIrAction::undo() { processor->setFxIr (slot, beforePath, beforeRel); return true; }

//==============================================================================
OpSampleAction::OpSampleAction (PALIXAudioProcessor& p, int o, Ref bRef, Ref aRef, palix::smp::SamplePtr bData,
                                palix::smp::SamplePtr aData)
    : HeldDataStep (p, "SAMPLE"), op (o), beforeRef (std::move (bRef)), afterRef (std::move (aRef)),
      beforeData (std::move (bData)), afterData (std::move (aData))
{
}

// Returns false only when the setter reported an error, the wanted sample was not already in
// place, and the operator kept both its old reference and old data. If operator A is to get B and
// B's file is missing, the reference still changes to B and the step counts as done; if the store
// turns B down, A remains and the step is refused.
bool OpSampleAction::apply (bool forward)
{
    const auto& ref = forward ? afterRef : beforeRef;
    const auto& data = forward ? afterData : beforeData;
    // These copies must be taken before the setter runs, since the comparison below needs the
    // state it started from.
    const auto refNow = processor->getOperatorSampleRef (op);
    const auto dataNow = processor->getOperatorSample (op);
    if (processor->setOperatorSample (op, ref, data).isEmpty())
        return true;
    // A file that cannot be had is still put in place (flagged missing); only a sample the store
    // could not take leaves the operator as it was.
    return (ref == refNow && data == dataNow) || processor->getOperatorSampleRef (op) != refNow
           || processor->getOperatorSample (op) != dataNow;
}

// The sample's address serves as its identity, so a sample shared by both sides or by several
// steps can be recognised and counted once. An empty side adds nothing.
void OpSampleAction::collectBlocks (std::vector<Block>& out) const
{
    for (const auto* data : { beforeData.get(), afterData.get() })
        if (data != nullptr)
            out.push_back ({ data, palix::smp::sampleBytes (*data) });
}

// Drops this step's hold on both samples; memory still shared with an operator or another step
// stays alive.
void OpSampleAction::releaseData()
{
    beforeData.reset();
    afterData.reset();
}

// Size is in kilobytes plus a flat 64, so even a step without samples has a cost. One minute of 48
// kHz stereo on one side is 2 * 2880000 * 4 = 23040000 bytes, giving 22500 + 64 = 22564 units.
int OpSampleAction::sizeInUnits() const
{
    // Widened to 64 bits before multiplying, because the byte count of a long sample can exceed an
    // int.
    const auto bytes = [] (const palix::smp::SamplePtr& s) -> juce::int64
    { return s != nullptr ? (juce::int64) s->channels * (juce::int64) s->length * 4 : 0; };
    // The limit is applied before the cast, so a huge sum becomes the largest int instead of
    // wrapping to a negative size.
    return (int) juce::jmin<juce::int64> ((bytes (beforeData) + bytes (afterData)) / 1024 + 64,
                                          std::numeric_limits<int>::max());
}

//==============================================================================
OpWavetableAction::OpWavetableAction (PALIXAudioProcessor& p, int o, Table b, Table a)
    : processor (&p), op (o), before (std::move (b)), after (std::move (a))
{
}

bool OpWavetableAction::perform() { processor->setOperatorWavetable (op, after); return true; }
bool OpWavetableAction::undo() { processor->setOperatorWavetable (op, before); return true; }

// Counts like the sample step, with four-byte floats: one table of 262144 values is 1024 KB, so
// 1088 units. A null table is a valid side and counts as zero.
int OpWavetableAction::getSizeInUnits()
{
    const auto bytes = [] (const Table& t) -> juce::int64
    { return t != nullptr ? (juce::int64) (t->frames.size() * sizeof (float)) : 0; };
    return (int) juce::jmin<juce::int64> ((bytes (before) + bytes (after)) / 1024 + 64, std::numeric_limits<int>::max());
}
} // namespace varn

//==============================================================================
bool PALIXAudioProcessor::FxLayoutAction::perform()
{
    processor->moveFxSlotData (from, to);
    return true;
}

bool PALIXAudioProcessor::FxLayoutAction::undo()
{
    // Undo is the same move with its ends swapped: 1 to 3 is taken back by 3 to 1. This relies on
    // moveFxSlotData being exactly reversed by the opposite move.
    processor->moveFxSlotData (to, from);
    return true;
}

//==============================================================================
// Model edits with undo.
void PALIXAudioProcessor::renameMacroWithUndo (int macro, const juce::String& name)
{
    if (macro < 0 || macro > 7)
        return;

    const auto before = getMacroName (macro);
    const auto defaultName = palix::defaultMacroName (macro);
    // Cleaned first and compared afterwards, so input that only becomes the default name through
    // cleaning is also stored as empty.
    auto after = palix::sanitiseMacroName (name);
    if (after == defaultName)
        after = {};
    // Checked before any transaction opens, so an unchanged name leaves no step in the history.
    if (after == before)
        return;

    auto stepName = "Rename " + defaultName;
    if (after.isNotEmpty())
        stepName << ": " << after;

    // Has to precede the named transaction; otherwise parameter values still waiting to be flushed
    // would join the rename and be undone with it.
    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    // The undo manager takes ownership of the action and performs it at once, which is what
    // actually changes the name.
    undoManager.perform (new varn::MacroNameAction (*this, macro, before, after));
    undoManager.beginUnnamedTransaction();
}

// Picks a seed from 0 to 9999 that differs from the current one and records it as one step.
// Returns false, with the history untouched, when the parameter does not exist.
bool PALIXAudioProcessor::reseedVoicingWithUndo()
{
    auto* seed = parameters.getParameter ("voicing.seed");
    if (seed == nullptr)
        return false;

    const int current = juce::roundToInt (seed->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, seed->getValue())));
    int next = juce::Random::getSystemRandom().nextInt (10000);
    // A draw equal to the current seed moves on by one and wraps, so 41 becomes 42 and 9999
    // becomes 0.
    if (next == current)
        next = (current + 1) % 10000;
    next = juce::jmin (next, 9999);
    if (next == current)
        return false;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction ("VOICING: RE-SEED");
    palix::setParameterPlain (parameters, "voicing.seed", (float) next);
    // Flushes the new seed into the tree while the named transaction is still open. Left to a
    // later flush, the value would be recorded outside this step.
    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    return true;
}

// Switches a modulator between its random and shape kinds, which share one mode parameter. The
// mode of the kind being left is parked and the previously parked one recalled. Returns false when
// the modulator is already of the requested kind.
bool PALIXAudioProcessor::setModParkedModeWithUndo (int modulator, bool random)
{
    if (modulator < 0 || modulator > 3)
        return false;

    const auto prefix = "modparam." + juce::String (modulator) + ".";
    auto* kind = parameters.getParameter (prefix + "random");
    auto* mode = parameters.getParameter (prefix + "mode");
    if (kind == nullptr || mode == nullptr || (kind->getValue() > 0.5f) == random)
        return false;

    const int currentMode = juce::jlimit (0, 2, juce::roundToInt (mode->convertFrom0to1 (mode->getValue())));
    const int parked = getModParkedMode (modulator);
    // With nothing parked, random starts at mode 2 and shape at 1. Going from shape mode 0 to
    // random for the first time sets mode 2 and parks 0; going back recalls 0 and parks 2.
    const int target = parked >= 0 ? parked : (random ? 2 : 1);

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction ("MOD0" + juce::String (modulator + 1) + ": " + (random ? "RANDOM" : "SHAPE"));

    palix::setParameterPlain (parameters, prefix + "random", random ? 1.0f : 0.0f);
    if (target != currentMode)
        palix::setParameterPlain (parameters, prefix + "mode", (float) target);
    // Uses the mode read before the parameters were changed. Sharing the transaction with them
    // makes a single undo restore the kind, the mode and the parked value.
    if (currentMode != parked)
        undoManager.perform (new varn::ModParkedModeAction (*this, modulator, parked, currentMode));

    // Flushes both parameters into the still open transaction and then closes it, so later edits
    // start a step of their own.
    palix::commitParameterStep (parameters);
    return true;
}

//==============================================================================
namespace varn
{
// When custom is false the layout argument is ignored and the stored nodes are cleared, so undoing
// the first custom layout returns to having none.
void RouteLayoutAction::apply (bool custom, const RouteLayout& layout)
{
    if (custom)
    {
        processor->setRouteNodes (layout); // counts the revision, marks dirty unless suppressed
        return;
    }
    processor->clearRouteNodes();
    // Clearing is followed by an explicit dirty mark, because only the setRouteNodes path does the
    // marking itself.
    processor->markPatchDirty();
}

bool RouteLayoutAction::perform()
{
    apply (newCustom, newLayout);
    return true;
}

bool RouteLayoutAction::undo()
{
    apply (oldCustom, oldLayout);
    return true;
}
} // namespace varn
