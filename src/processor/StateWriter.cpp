/*
 * Turns the live sound, and on request the session around it, into the state document and
 * serialises it into a memory block. The data moves in two stages: the gather methods copy the
 * processor's state into plain model structures, then the section builders turn those copies into
 * value trees, without touching the processor. writeState joins the stages under stateLock, with
 * the gathering first, then any trimming, then the tree and the chunk. writeHostState repeats that
 * with less optional data until the result passes the caller's limits. Sections left out at their
 * default value depend on the same reference models being used when the document is read.
 */
#include "platform/FileAccess.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "state/PatchPaths.h"
#include "state/StateChunk.h"

#include <cmath>

// Writing the state document. Each section is built by its own function from plain copies of
// the model data, so the document never holds a lock for longer than one getter's copy.
namespace
{
using Model = PALIXAudioProcessor::StateSoundModel;

// These are compared with the values held in fxSlotTypes, so they have to follow any renumbering
// of the effect types. A stale number would leave a slot's edited resonator or curve out of the
// document.
constexpr int resonatorType = 25, dynamicsType = 24, eqType = 11;

// An invalid tree is how a builder says it has nothing to write, as arpPatternSection does for a
// blank pattern.
void appendWhenValid (juce::ValueTree& parent, const juce::ValueTree& child)
{
    if (child.isValid())
        parent.appendChild (child, nullptr);
}

// For sections that list only what differs from a default: with no entries, the section itself is
// dropped as well.
void appendWhenNotEmpty (juce::ValueTree& parent, const juce::ValueTree& section)
{
    if (section.getNumChildren() > 0)
        parent.appendChild (section, nullptr);
}

juce::ValueTree harmonicsSection (const Model& m)
{
    juce::ValueTree t ("Harmonics");

    for (int op = 0; op < 4; ++op)
    {
        const auto& s = m.spectra[(size_t) op];
        t.appendChild (palix::makeHarmonicsOp (op, s.numPartials, s.amps.data(), s.phases.data(), s.waveName), nullptr);
    }

    return t;
}

// Parked modes exist for the first four curves only, so from index 4 on the entry gets -1 instead
// of a read past the end of parkedModes.
juce::ValueTree modCurvesSection (const Model& m)
{
    juce::ValueTree t ("ModCurves");

    for (int idx = 0; idx < palix::stateModCurveCount; ++idx)
        t.appendChild (palix::makeModCurveSource (idx, m.curves[(size_t) idx],
                                                  idx < 4 ? m.parkedModes[(size_t) idx] : -1),
                       nullptr);

    return t;
}

juce::ValueTree modAssignmentsSection (const Model& m)
{
    juce::ValueTree t ("ModAssignments");

    for (const auto& row : m.rows)
        t.appendChild (palix::makeModAssignment (row), nullptr);

    return t;
}

// Returns an invalid tree when there are no steps, which leaves the section out.
// gatherStateSoundModel hands over empty steps and an empty name together when the custom pattern
// has no steps.
juce::ValueTree arpPatternSection (const Model& m)
{
    if (m.arpSteps.trim().isEmpty())
        return {};

    juce::ValueTree t ("ArpPattern");
    t.setProperty ("steps", m.arpSteps, nullptr);
    t.setProperty ("name", m.arpName, nullptr);
    return t;
}

// The grid is written only when it differs from the default table, so a document without this
// section stands for the default voicing.
juce::ValueTree voicingSection (const Model& m)
{
    float defaults[palix::voicingTableSize];
    palix::makeDefaultVoicingTable (defaults);

    if (palix::voicingTablesEqual (defaults, m.voicing.data()))
        return {};

    juce::ValueTree t ("Voicing");
    t.setProperty ("grid", palix::formatVoicingGrid (m.voicing.data()), nullptr);
    return t;
}

juce::ValueTree irSection (const Model& m)
{
    juce::ValueTree t ("FxIrs");

    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
        appendWhenValid (t, palix::makeIrEntry (slot, m.irs[(size_t) slot].path, m.irs[(size_t) slot].rel));

    return t;
}

// Slots that still hold preset 0 are skipped, so an entry's position says nothing about its slot:
// with only slot 2 edited, the section has a single child, whose "slot" is 2. Changing preset 0
// would change what the omitted slots mean in documents already saved.
juce::ValueTree gaterSection (const Model& m)
{
    const auto reference = palix::GaterPattern::fromPreset (0);
    juce::ValueTree t ("FxGaters");

    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        const auto& pattern = m.gaters[(size_t) slot];

        // The slot's effect type plays no part here, so an edited pattern is saved even while the
        // slot runs another effect.
        if (pattern == reference)
            continue;

        juce::ValueTree g ("G");
        g.setProperty ("slot", slot, nullptr);
        g.setProperty ("pat", pattern.toText(), nullptr);
        t.appendChild (g, nullptr);
    }

    return t;
}

juce::ValueTree resonatorSection (const Model& m)
{
    const palix::ResonatorModel reference;
    juce::ValueTree t ("FxResonators");

    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        const auto& model = m.resonators[(size_t) slot];

        // A resonator counts only while its slot plays one, unless hiddenModels asks for the
        // parked ones too. An edited model in a slot of type 11 is skipped with hiddenModels off
        // and written with it on; one equal to the reference is skipped either way.
        if ((m.fxTypes[(size_t) slot] != resonatorType && ! m.hiddenModels) || model.equals (reference))
            continue;

        juce::ValueTree r ("R");
        r.setProperty ("slot", slot, nullptr);
        r.setProperty ("setup", model.toText(), nullptr);
        t.appendChild (r, nullptr);
    }

    return t;
}

juce::ValueTree dynCurveSection (const Model& m)
{
    const auto reference = palix::DynCurve::fromPreset (0);
    juce::ValueTree t ("FxDynCurves");

    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        const auto& curve = m.dynCurves[(size_t) slot];

        // Same rule as for the resonators: a curve behind another effect type is written only with
        // hiddenModels, and one equal to preset 0 is left out in both cases.
        if ((m.fxTypes[(size_t) slot] != dynamicsType && ! m.hiddenModels) || curve == reference)
            continue;

        juce::ValueTree d ("D");
        d.setProperty ("slot", slot, nullptr);
        d.setProperty ("curve", curve.toText(), nullptr);
        t.appendChild (d, nullptr);
    }

    return t;
}

juce::ValueTree eqBandsSection (const Model& m)
{
    const auto reference = palix::EqBands::defaults();
    juce::ValueTree t ("FxEqBands");

    for (int slot = 0; slot < PALIXAudioProcessor::numFxSlots; ++slot)
    {
        const auto& bands = m.eqBands[(size_t) slot];

        // Edited bands are written whatever the slot's type. The type mattered earlier, when
        // gatherStateSoundModel chose between the live and the stored bands.
        if (palix::EqBands::equals (bands, reference))
            continue;

        juce::ValueTree e ("E");
        e.setProperty ("slot", slot, nullptr);
        e.setProperty ("bands", bands.toText(), nullptr);
        t.appendChild (e, nullptr);
    }

    return t;
}

juce::ValueTree samplesSection (const Model& m)
{
    juce::ValueTree t ("OpSamples");

    for (int op = 0; op < 4; ++op)
    {
        // Works on a copy, since the model is const. The index has to be set here because
        // gatherStateOperatorMedia resets the entry of an operator without a sample path and
        // leaves its op at the default.
        auto entry = m.samples[(size_t) op];
        entry.op = op;
        appendWhenValid (t, palix::makeSampleEntry (entry));
    }

    return t;
}

juce::ValueTree wavetablesSection (const Model& m)
{
    juce::ValueTree t ("OpWavetables");

    for (int op = 0; op < 4; ++op)
    {
        const auto& w = m.wavetables[(size_t) op];

        // Only a table whose data holds exactly its frames is written.
        if (w.numFrames <= 0 || w.samples.size() != (size_t) w.numFrames * (size_t) palix::stateWavetableFrameSize)
            continue;

        appendWhenValid (t, palix::makeWavetableEntry (op, w.name, w.samples.data(), w.numFrames));
    }

    return t;
}
} // namespace

//==============================================================================
juce::ValueTree PALIXAudioProcessor::buildStateTree (const StateSoundModel& model, const StateSession* session,
                                                     const juce::String& routeNodes, const juce::ValueTree& parameterTree)
{
    // The root's attributes come first, then the sections in a fixed order. A null session leaves
    // out the session attributes, the effect visuals and the MIDI map, so the document describes
    // the sound alone.
    juce::ValueTree root ("PALIXState");
    palix::setStateVersionAttributes (root);

    if (session != nullptr)
    {
        palix::setSessionAttributes (root, session->attributes);
        appendWhenValid (root, palix::makeFxVisuals (session->fxVisualsOverrides));
    }

    if (routeNodes.isNotEmpty())
        root.setProperty ("routeNodes", routeNodes, nullptr);

    // A value tree is added by reference, not copied, and can have one parent at a time. The
    // caller therefore has to pass a tree that belongs to no other, such as the fresh one from
    // parameterTreeSnapshot.
    root.appendChild (parameterTree, nullptr);
    root.appendChild (harmonicsSection (model), nullptr);
    root.appendChild (modCurvesSection (model), nullptr);
    root.appendChild (modAssignmentsSection (model), nullptr);
    appendWhenValid (root, palix::makeMacroNames (model.macroNames));
    appendWhenValid (root, arpPatternSection (model));
    appendWhenValid (root, voicingSection (model));
    root.appendChild (irSection (model), nullptr);
    appendWhenNotEmpty (root, gaterSection (model));
    appendWhenNotEmpty (root, resonatorSection (model));
    appendWhenNotEmpty (root, dynCurveSection (model));
    appendWhenNotEmpty (root, eqBandsSection (model));
    root.appendChild (samplesSection (model), nullptr);
    root.appendChild (wavetablesSection (model), nullptr);

    if (session != nullptr)
        root.appendChild (palix::makeMidiMap (session->midiMap), nullptr);

    return root;
}

// out.hiddenModels is an input and has to be set before the call, because it decides which EQ
// bands are copied. The lists are cleared before they are filled, so a model that was used before
// does not keep old rows, points or names.
void PALIXAudioProcessor::gatherStateSoundModel (StateSoundModel& out) const
{
    // The spectra as the operators play them: the current table of each operator, read under
    // the lock its writers take, so no rotation rewrites it meanwhile.
    const juce::ScopedLock tableLock (harmonicLock);
    for (int op = 0; op < 4; ++op)
    {
        auto& s = out.spectra[(size_t) op];
        if (opSpectrumUnpublished[(size_t) op])
        {
            // Handed over and not in a table yet: the sound the operator is about to play.
            const auto& handed = opSpectra[(size_t) op];
            // The count is held within 1 to stateMaxPartials, so 0 becomes 1. The arrays are
            // copied whole, whatever the count, so the model's arrays must be at least as long as
            // the source's.
            s.numPartials = juce::jlimit (1, palix::stateMaxPartials, handed.numPartials);
            std::copy (std::begin (handed.amps), std::end (handed.amps), s.amps.begin());
            std::copy (std::begin (handed.phases), std::end (handed.phases), s.phases.begin());
        }
        else
        {
            // The pointer refers to the operator's own table, so everything needed is copied out
            // while harmonicLock is held.
            const auto* table = opTableBuffers->currentTable (op);
            s.numPartials = juce::jlimit (1, palix::stateMaxPartials, (int) table->numPartials);
            std::copy (std::begin (table->amps), std::end (table->amps), s.amps.begin());
            std::copy (std::begin (table->phases), std::end (table->phases), s.phases.begin());
        }
        s.waveName = getOperatorWaveName (op);
    }

    for (int i = 0; i < palix::stateModCurveCount; ++i)
    {
        // The buffer has room for kMaxPoints, the most getModCurvePoints may fill; only the n
        // points it reports are taken over.
        palix::CurvePoint points[palix::ModCurve::kMaxPoints];
        const int n = getModCurvePoints (i, points);
        auto& curve = out.curves[(size_t) i];
        curve.clear();
        for (int p = 0; p < n; ++p)
            curve.push_back ({ points[p].x, points[p].y, points[p].curve });
    }

    for (int i = 0; i < 4; ++i)
        out.parkedModes[(size_t) i] = getModParkedMode (i);

    out.rows.clear();
    for (const auto& row : modRoutes.copyRows())
    {
        palix::StateModRow r;
        r.source = (int) row.source;
        r.destination = row.destination;
        r.target = row.target;
        r.depth = row.depth;
        r.bipolar = row.bipolar != 0;
        r.mute = row.muted != 0;
        out.rows.push_back (std::move (r));
    }

    out.macroNames.clear();
    for (int i = 0; i < 8; ++i)
        out.macroNames.add (getMacroName (i));

    for (int i = 0; i < palix::voicingTableSize; ++i)
        out.voicing[(size_t) i] = voicingTable[(size_t) i].load();

    for (int slot = 0; slot < numFxSlots; ++slot)
    {
        // Read once, so the type stored in the model and the one that picks the EQ bands below
        // agree even if the slot changes meanwhile.
        const int type = fxSlotTypes[(size_t) slot].load();
        out.fxTypes[(size_t) slot] = type;
        out.gaters[(size_t) slot] = getFxGaterPattern (slot);
        out.resonators[(size_t) slot] = getFxResonatorModel (slot);
        out.dynCurves[(size_t) slot] = getFxDynCurve (slot);
        // An EQ slot is saved as it sounds (its selected band follows the slot's p0..p2), except
        // where the document keeps the models as stored: the parameters beside them say the rest.
        out.eqBands[(size_t) slot] = type == eqType && ! out.hiddenModels ? getFxEqBandsLive (slot) : getFxEqBands (slot);

        // The relative path is taken afresh when the file lies inside the IRs folder.
        const auto ir = getFxIrPath (slot);
        auto& entry = out.irs[(size_t) slot];
        entry.path = ir.path;
        const auto rel = ir.path.isNotEmpty() ? palix::relativeIrPath (ir.path) : juce::String();
        // A file outside the IRs folder yields no fresh relative path, and neither does an empty
        // path; the reference then keeps the relative path it already had.
        entry.rel = rel.isNotEmpty() ? rel : ir.rel;
    }

    // The arpeggiator pattern is read in one go, so its steps and name belong together.
    palix::arp::Pattern arp;
    {
        // harmonicLock is still held here, and writeState holds stateLock around both, so the
        // order is stateLock, harmonicLock, modelLock. Code that takes these in the opposite order
        // could deadlock with a save.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        arp = customArpPattern;
        out.arpName = arp.stepCount > 0 ? customArpName : juce::String();
    }
    // The text is made from the copy after the spin lock is released, so no other thread spins
    // while it is formatted.
    out.arpSteps = arp.stepCount > 0 ? arp.toText() : juce::String();
    // The operator samples and user wavetables come from gatherStateOperatorMedia.
}

// Expects a freshly made session: the pane layout and the other A/B slot are filled in only under
// conditions, and otherwise keep whatever the structure held.
void PALIXAudioProcessor::gatherStateSession (StateSession& out)
{
    auto& a = out.attributes;
    a.editorW = editorW.load();
    a.editorH = editorH.load();
    a.specMode = getSpecMode();
    a.settingsCollapsed = settingsCollapsed.load();
    a.specFft = getSpecFft();
    a.specSpeed = getSpecSpeed();

    palix::PaneLayout cleared;
    palix::clearPaneLayout (cleared);
    auto pane = getPaneLayout();
    // Normalised before the comparison, so that the layout compared and saved is the tidied one. A
    // cleared layout leaves the pane attributes at their defaults.
    palix::normalisePaneLayout (pane);
    if (palix::paneLayoutsDiffer (pane, cleared))
    {
        a.paneL = pane.paneL;
        a.paneR = pane.paneR;
        a.paneFull = pane.paneFull;
        a.paneMatFull = pane.paneMatFull;
    }

    a.midiCh = getMidiChannel();
    a.mpeOn = getMpeOn();
    a.mpeRange = getMpeRange();
    a.tipDelay = getTipDelay();
    a.fxVisuals = getFxVisualsMode();

    for (int slot = 0; slot < numFxSlots; ++slot)
        out.fxVisualsOverrides[(size_t) slot] = getFxVisualsSlotMode (slot);

    a.randMask = randomCategoryMask.load();
    a.defaultRandMask = palix::defaultRandomiseMask();
    a.randAmount = getRandomAmount();
    a.randFxCount = getRandomFxCount();
    a.randTuneTypes = randomTuneTypes.load();

    {
        const juce::ScopedLock lock (abLock);
        // The clamp keeps the index of the other slot valid: active 0 gives entry 1, while a stray
        // 5 becomes 1 and gives entry 0.
        a.abActive = juce::jlimit (0, 1, abSlots.active);
        const auto& other = abSlots.entries[1 - a.abActive];
        a.abOtherFilled = other.filled;

        if (other.filled)
        {
            a.abBlob = other.snapshot.state;
            a.abName = other.snapshot.name;
            // The full path (for readers older than "abRel"), only in a form every reader takes.
            const auto file = palix::platform::fileFromOutsidePath (other.snapshot.file);
            a.abFile = file.getFullPathName();
            a.abRel = palix::patchRelativePath (file);
            a.abDirty = other.snapshot.dirty;
        }
    }

    a.ezView = ! advancedFm.load();
    a.ezAlg = ezCurrentAlgorithm.load(); // the algorithm shown; a load takes it as the picked one
    a.patchName = getPatchName();
    a.patchRel = palix::patchRelativePath (getPatchFile());
    a.dirty = patchDirty.load();

    gatherMidiMap (out.midiMap);
}

// Builds a new tree from the parameters' current values. Parameters that are not ranged have no ID
// or range to write and are passed over.
juce::ValueTree PALIXAudioProcessor::parameterTreeSnapshot() const
{
    static const juce::Identifier paramType ("PARAM"), idProp ("id"), valueProp ("value");
    juce::ValueTree tree ("PALIX");

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
        {
            juce::ValueTree node (paramType);
            node.setProperty (idProp, ranged->getParameterID(), nullptr);
            // getValue is normalised to 0..1, while the document holds the value in the
            // parameter's own range: in a linear range of 0 to 20, 0.5 is written as 10.
            node.setProperty (valueProp, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
            tree.appendChild (node, nullptr);
        }

    return tree;
}

// An ordinary save uses the same switches as the first attempt of writeHostState.
void PALIXAudioProcessor::writeState (juce::MemoryBlock& dest, bool withSession)
{
    writeState (dest, withSession, StateWriteParts { true, true, false });
}

void PALIXAudioProcessor::writeState (juce::MemoryBlock& dest, bool withSession, const StateWriteParts& parts)
{
    // Held until the chunk is written, so sound, session, route nodes and parameters are gathered
    // with no other holder of stateLock in between.
    const juce::ScopedLock documentLock (stateLock);
    auto model = std::make_unique<StateSoundModel>();
    // Has to come before gatherStateSoundModel, which reads it; the resonator and curve sections
    // consult it again when the tree is built.
    model->hiddenModels = parts.hiddenModels;
    gatherStateSoundModel (*model);
    gatherStateOperatorMedia (*model);

    // Only the encoded audio goes. Path, relative path, size and the embed flag stay, so a restore
    // can still look for the file, and readStateOperatorMedia skips decoding when the text is
    // empty.
    if (! parts.embeddedSamples)
        for (auto& sample : model->samples)
            sample.flac = {};

    std::unique_ptr<StateSession> session;
    if (withSession)
    {
        session = std::make_unique<StateSession>();
        gatherStateSession (*session);

        if (! parts.inactiveAbSlot)
        {
            // Everything about the other slot is cleared together, so no name or file is left
            // without its sound. abActive stays, as it tells which slot the document's own sound
            // belongs to.
            auto& a = session->attributes;
            a.abOtherFilled = false;
            a.abBlob.reset();
            a.abName = {};
            a.abFile = {};
            a.abRel = {};
            a.abDirty = false;
        }
    }

    const auto routeNodes = routeNodesStateText();

    const auto tree = buildStateTree (*model, session.get(), routeNodes, parameterTreeSnapshot());
    palix::writeStateChunk (tree, dest);
}


// Writes the fullest document that stays within the limits. An empty answer from checkStateChunk
// means it passed, and dest then already holds the result.
void PALIXAudioProcessor::writeHostState (juce::MemoryBlock& dest, const palix::xmlguard::Limits& limits)
{
    // One consistent sound for every attempt: no restore or edit of the document in between.
    const juce::ScopedLock documentLock (stateLock);
    // writeState takes stateLock again inside this one, which works because a
    // juce::CriticalSection is re-entrant.
    const StateWriteParts attempts[] = { { true, true, false }, { false, true, false }, { false, false, false } };

    // Each attempt gathers and builds the document anew with fewer parts switched on. The last has
    // them all off, so both the embedded sample text and the inactive A/B slot are gone. dest is
    // reused, so this relies on each write replacing what the one before left there.
    for (const auto& parts : attempts)
    {
        writeState (dest, true, parts);

        if (palix::checkStateChunk (dest.getData(), dest.getSize(), limits).isEmpty())
            return;
    }

    // Nothing else grows with the sound (every other section is bounded far inside the limits),
    // so the last attempt stands.
}
