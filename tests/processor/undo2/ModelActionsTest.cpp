#include "../undo/UndoTestSupport.h"

#include <cmath>
#include <functional>

using varn::test::UndoFixture;

namespace
{
using P = PALIXAudioProcessor;

// A readable fingerprint of one kind of model data, so that "restored" means every field.
juce::String spectrumText (P& p, int op)
{
    const auto s = p.getOperatorSpectrum (op);
    juce::String t;
    t << s.numPartials << "|" << p.getOperatorWaveName (op);
    for (int i = 0; i < s.numPartials; ++i)
        t << " " << s.amps[i] << "/" << s.phases[i];
    return t;
}

juce::String curveText (P& p, int curve)
{
    palix::CurvePoint points[palix::ModCurve::kMaxPoints];
    const int n = p.getModCurvePoints (curve, points);
    juce::String t;
    t << n;
    for (int i = 0; i < n; ++i)
        t << " " << points[i].x << "," << points[i].y << "," << points[i].curve;
    return t;
}

juce::String voicingText (P& p)
{
    std::array<float, palix::voicingTableSize> table {};
    p.getVoicingTable (table.data());
    juce::String t;
    for (float v : table)
        t << v << " ";
    return t;
}

juce::Array<juce::var> rowsOf (P& p)
{
    const auto v = p.modAssignmentsToVar();
    return v.getArray() != nullptr ? *v.getArray() : juce::Array<juce::var>();
}

juce::var row (int source, const char* target, double depth)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", depth);
    o->setProperty ("bipolar", true);
    return juce::var (o);
}

// Counts the calls of one editor callback.
struct Calls
{
    int count = 0;
    int lastIndex = -99;
};

struct ActionCase
{
    const char* name;
    std::function<juce::String (P&)> read;
    std::function<juce::UndoableAction* (P&)> make; // reads "before" from the processor
    std::function<void (P&, Calls&)> listen;        // installs the callback the action reaches
    int expectedIndex;                              // the index the callback reports; -99: none
    int units;
    std::function<void (P&)> prepare = nullptr;
};

std::vector<ActionCase> actionCases()
{
    constexpr int slot = 4;
    return {
        { "HarmonicsAction",
          [] (P& p) { return spectrumText (p, 2); },
          [] (P& p)
          {
              const auto s = p.getOperatorSpectrum (2);
              std::vector<float> amps (s.amps, s.amps + s.numPartials), phases (s.phases, s.phases + s.numPartials);
              return new varn::HarmonicsAction (p, 2, amps, phases, { 1.0f, 0.5f, 0.25f }, { 0.0f, 0.1f, 0.2f },
                                                p.getOperatorWaveName (2), "SAW3", false);
          },
          [] (P& p, Calls& c) { p.onSpectrumChanged = [&c] (int i) { ++c.count; c.lastIndex = i; }; }, 2, 10,
          // The setter stores an empty wave name as "CUSTOM": start from a named wave.
          [] (P& p) { p.setOperatorWaveName (2, "SINE"); } },
        { "ModCurveAction",
          [] (P& p) { return curveText (p, 5); },
          [] (P& p)
          {
              palix::CurvePoint points[palix::ModCurve::kMaxPoints];
              const int n = p.getModCurvePoints (5, points);
              return new varn::ModCurveAction (p, 5, { points, points + n },
                                               { { 0.0f, 0.0f, 0.0f }, { 0.3f, 0.9f, 0.5f }, { 1.0f, 0.2f, 0.0f } });
          },
          [] (P& p, Calls& c) { p.onModCurveChanged = [&c] (int i) { ++c.count; c.lastIndex = i; }; }, 5, 10 },
        { "VoicingTableAction",
          [] (P& p) { return voicingText (p); },
          [] (P& p)
          {
              varn::VoicingTableAction::Table before {}, after {};
              p.getVoicingTable (before.data());
              for (size_t i = 0; i < after.size(); ++i)
                  after[i] = (float) ((int) i % 9 - 4) * 0.125f;
              return new varn::VoicingTableAction (p, before, after);
          },
          [] (P& p, Calls& c) { p.onVoicingChanged = [&c] { ++c.count; }; }, -99, 10 },
        { "FxGaterAction",
          [] (P& p) { return p.getFxGaterPattern (slot).toText(); },
          [] (P& p) { return new varn::FxGaterAction (p, slot, p.getFxGaterPattern (slot), palix::GaterPattern::fromPreset (3)); },
          [] (P& p, Calls& c) { p.onGaterChanged = [&c] (int i) { ++c.count; c.lastIndex = i; }; }, slot, 10 },
        { "FxDynCurveAction",
          [] (P& p) { return p.getFxDynCurve (slot).toText(); },
          [] (P& p) { return new varn::FxDynCurveAction (p, slot, p.getFxDynCurve (slot), palix::DynCurve::fromPreset (2)); },
          [] (P& p, Calls& c) { p.onDynCurveChanged = [&c] (int i) { ++c.count; c.lastIndex = i; }; }, slot, 10 },
        { "FxResAction",
          [] (P& p) { return p.getFxResonatorModel (slot).toText(); },
          [] (P& p)
          {
              auto after = p.getFxResonatorModel (slot);
              after.count = 3;
              after.notes[1].offset = 4;
              after.filterOn = false;
              return new varn::FxResAction (p, slot, p.getFxResonatorModel (slot), after);
          },
          [] (P& p, Calls& c) { p.onResonatorChanged = [&c] (int i) { ++c.count; c.lastIndex = i; }; }, slot, 10 },
        { "FxEqBandsAction",
          [] (P& p) { return p.getFxEqBands (slot).toText(); },
          [] (P& p)
          {
              auto after = p.getFxEqBands (slot);
              after.bands[2].on = ! after.bands[2].on;
              after.bands[2].gain = 0.8f;
              after.selected = 2;
              return new varn::FxEqBandsAction (p, slot, p.getFxEqBands (slot), after);
          },
          [] (P& p, Calls& c) { p.onEqBandsChanged = [&c] (int i) { ++c.count; c.lastIndex = i; }; }, slot, 10 },
        { "AssignListAction",
          [] (P& p) { return juce::JSON::toString (p.modAssignmentsToVar(), true); },
          [] (P& p)
          {
              juce::Array<juce::var> after;
              after.add (row (3, "master.vol", 0.25));
              after.add (row (1, "arp.gate", -0.5));
              return new varn::AssignListAction (p, rowsOf (p), after);
          },
          [] (P& p, Calls& c) { p.onModRowsChanged = [&c] { ++c.count; }; }, -99, 10 },
        { "FxIrAction",
          [] (P& p) { const auto ir = p.getFxIrPath (slot); return ir.path + "|" + ir.rel; },
          [] (P& p)
          {
              const auto ir = p.getFxIrPath (slot);
              return new varn::FxIrAction (p, slot, ir.path, ir.rel, "halls/big.wav", "halls/big.wav");
          },
          nullptr, -99, 64 },
    };
}

using Actions = UndoFixture;

TEST_F (Actions, PerformUndoRedoMoveBetweenTheRecordedValues)
{
    for (const auto& c : actionCases())
    {
        SCOPED_TRACE (c.name);
        proc = std::make_unique<PALIXAudioProcessor>();
        proc->addListener (&host);
        if (c.prepare)
            c.prepare (*proc);
        Calls calls;
        if (c.listen)
            c.listen (*proc, calls);

        const auto before = c.read (*proc);
        auto* action = c.make (*proc);
        EXPECT_EQ (action->getSizeInUnits(), c.units);

        proc->undoManager.beginNamedTransaction ("EDIT: " + juce::String (c.name));
        ASSERT_TRUE (proc->undoManager.perform (action));
        proc->undoManager.beginUnnamedTransaction();
        const auto after = c.read (*proc);
        EXPECT_NE (after, before);
        EXPECT_EQ (steps(), "EDIT: " + std::string (c.name));
        EXPECT_TRUE (proc->patchDirty.load());

        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        EXPECT_EQ (c.read (*proc), before);
        ASSERT_TRUE (proc->undoManager.redoInFxScope());
        EXPECT_EQ (c.read (*proc), after);
        // Twice more in a row ends in the same two states.
        ASSERT_TRUE (proc->undoManager.undoInFxScope());
        ASSERT_TRUE (proc->undoManager.redoInFxScope());
        EXPECT_EQ (c.read (*proc), after);

        if (c.listen)
        {
            // Once per perform, undo and redo: a setter that notifies itself is not doubled.
            EXPECT_EQ (calls.count, 5);
            EXPECT_EQ (calls.lastIndex, c.expectedIndex);
        }
    }
}

TEST_F (Actions, HarmonicsFirstPerformKeepsTheSpectrumTheMakerApplied)
{
    int notified = 0;
    proc->onSpectrumChanged = [&notified] (int) { ++notified; };
    proc->setOperatorWaveName (1, "SINE");

    const auto s = proc->getOperatorSpectrum (1);
    std::vector<float> beforeAmps (s.amps, s.amps + s.numPartials), beforePhases (s.phases, s.phases + s.numPartials);
    const auto beforeName = proc->getOperatorWaveName (1);
    const auto beforeText = spectrumText (*proc, 1);

    // The panel has put the new spectrum in place itself, under its own name.
    ASSERT_TRUE (proc->setOperatorSpectrum (1, { 0.5f, 0.5f }, { 0.0f, 0.0f }, true));
    proc->setOperatorWaveName (1, "PANEL");
    const auto appliedSpectrum = proc->getOperatorSpectrum (1);

    // The action's after spectrum differs from what is in place: the first perform must not apply it.
    proc->undoManager.beginNamedTransaction ("HARMONICS: DRAW");
    proc->undoManager.perform (new varn::HarmonicsAction (*proc, 1, beforeAmps, beforePhases, { 0.9f, 0.1f, 0.3f },
                                                          { 0.0f, 0.0f, 0.0f }, beforeName, "DRAWN", true));
    proc->undoManager.beginUnnamedTransaction();
    EXPECT_EQ (proc->getOperatorWaveName (1), "DRAWN");
    EXPECT_EQ (proc->getOperatorSpectrum (1).numPartials, appliedSpectrum.numPartials);
    EXPECT_EQ (notified, 0);

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (spectrumText (*proc, 1), beforeText);
    EXPECT_EQ (notified, 1);

    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    const auto redone = proc->getOperatorSpectrum (1);
    ASSERT_EQ (redone.numPartials, 3);
    EXPECT_FLOAT_EQ (redone.amps[0], 0.9f);
    EXPECT_FLOAT_EQ (redone.amps[2], 0.3f);
    EXPECT_EQ (proc->getOperatorWaveName (1), "DRAWN");
    EXPECT_EQ (notified, 2);
}

TEST_F (Actions, ActionsOutOfRangeChangeNothing)
{
    const auto eq = proc->getFxEqBands (0).toText();
    varn::FxEqBandsAction bad (*proc, 30, proc->getFxEqBands (0), palix::EqBands::fromText ("0|"));
    EXPECT_TRUE (bad.perform());
    EXPECT_TRUE (bad.undo());
    int notified = 0;
    proc->onModCurveChanged = [&notified] (int) { ++notified; };
    proc->onSpectrumChanged = [&notified] (int) { ++notified; };
    varn::ModCurveAction curve (*proc, 7, {}, { { 0.0f, 1.0f, 0.0f } });
    EXPECT_TRUE (curve.perform());
    varn::HarmonicsAction harmonics (*proc, 4, {}, {}, { 1.0f }, { 0.0f }, {}, "X", false);
    EXPECT_TRUE (harmonics.perform());
    EXPECT_EQ (notified, 0); // the editor is never told of an index it does not have
    EXPECT_EQ (proc->getFxEqBands (0).toText(), eq);
    EXPECT_EQ (proc->getFxEqBands (29).toText(), eq);
}

//==============================================================================
using VoicingEdits = UndoFixture;

TEST_F (VoicingEdits, TableEditIsOneNamedStep)
{
    int notified = 0;
    proc->onVoicingChanged = [&notified] { ++notified; };

    std::array<float, palix::voicingTableSize> current {}, next {};
    proc->getVoicingTable (current.data());
    const auto before = voicingText (*proc);

    EXPECT_FALSE (proc->setVoicingTableWithUndo (current, current, "VOICING: EDIT"));
    EXPECT_FALSE (proc->undoManager.canUndo());

    next = current;
    next[17] = 0.5f;
    next[63] = -0.25f;
    ASSERT_TRUE (proc->setVoicingTableWithUndo (current, next, "VOICING: EDIT"));
    EXPECT_EQ (steps(), "VOICING: EDIT");
    EXPECT_FLOAT_EQ (proc->getVoicingValue (4, 1), 0.5f);
    EXPECT_FLOAT_EQ (proc->getVoicingValue (15, 3), -0.25f);
    EXPECT_EQ (notified, 1);

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (voicingText (*proc), before);
    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_FLOAT_EQ (proc->getVoicingValue (4, 1), 0.5f);

    // A NaN never compares equal, so it is a change; the table itself stays finite.
    auto withNan = next;
    withNan[0] = std::nanf ("");
    EXPECT_TRUE (proc->setVoicingTableWithUndo (withNan, withNan, "VOICING: EDIT"));
    EXPECT_TRUE (std::isfinite (proc->getVoicingValue (0, 0)));
}

TEST_F (VoicingEdits, RandomiseDrawsThousandthsInRange)
{
    const auto before = voicingText (*proc);
    ASSERT_TRUE (proc->randomiseVoicingWithUndo());
    EXPECT_EQ (steps(), "VOICING: RANDOMISE");

    std::array<float, palix::voicingTableSize> table {};
    proc->getVoicingTable (table.data());
    int distinct = 0;
    for (float v : table)
    {
        EXPECT_GE (v, -1.0f);
        EXPECT_LE (v, 1.0f);
        EXPECT_NEAR (v * 1000.0f, std::round (v * 1000.0f), 0.01f);
        distinct += v != table[0] ? 1 : 0;
    }
    EXPECT_GT (distinct, 0);

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (voicingText (*proc), before);
}

//==============================================================================
using EqEdits = UndoFixture;

TEST_F (EqEdits, BandEditSetsTheSlotParametersInTheSameStep)
{
    constexpr int slot = 7;
    const auto stored = proc->getFxEqBands (slot);
    const float p0Before = param ("fx.7.p0").getValue();
    const float p1Before = param ("fx.7.p1").getValue();
    const float p2Before = param ("fx.7.p2").getValue();

    auto next = stored;
    next.selected = 3;
    next.bands[3] = { palix::eqtype::notch, true, 0.25f, 0.75f, 0.6f };

    ASSERT_TRUE (proc->setEqBandsWithUndo (slot, stored, next, "EQ: BAND 4"));
    EXPECT_EQ (steps(), "EQ: BAND 4");
    EXPECT_EQ (proc->getFxEqBands (slot).toText(), next.toText());
    EXPECT_NEAR (param ("fx.7.p0").getValue(), 0.25f, 1.0e-6f);
    EXPECT_NEAR (param ("fx.7.p1").getValue(), 0.75f, 1.0e-6f);
    EXPECT_NEAR (param ("fx.7.p2").getValue(), 0.6f, 1.0e-6f);
    EXPECT_EQ (proc->fxEditSeq.load() % 2, 0);

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (proc->getFxEqBands (slot).toText(), stored.toText());
    EXPECT_FLOAT_EQ (param ("fx.7.p0").getValue(), p0Before);
    EXPECT_FLOAT_EQ (param ("fx.7.p1").getValue(), p1Before);
    EXPECT_FLOAT_EQ (param ("fx.7.p2").getValue(), p2Before);

    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_EQ (proc->getFxEqBands (slot).toText(), next.toText());
    EXPECT_NEAR (param ("fx.7.p1").getValue(), 0.75f, 1.0e-6f);
}

TEST_F (EqEdits, EditsThatChangeNothingMakeNoStep)
{
    const auto stored = proc->getFxEqBands (2);
    EXPECT_FALSE (proc->setEqBandsWithUndo (2, stored, stored, "EQ: SAME"));

    // Equal once sanitised: a selection past the last band is the last band.
    auto wild = stored;
    wild.selected = 5;
    auto same = stored;
    same.selected = 42;
    EXPECT_FALSE (proc->setEqBandsWithUndo (2, wild, same, "EQ: SAME"));

    auto changed = stored;
    changed.bands[0].on = ! changed.bands[0].on;
    EXPECT_FALSE (proc->setEqBandsWithUndo (-1, stored, changed, "EQ: BAD SLOT"));
    EXPECT_FALSE (proc->setEqBandsWithUndo (30, stored, changed, "EQ: BAD SLOT"));
    EXPECT_FALSE (proc->undoManager.canUndo());
}
} // namespace
