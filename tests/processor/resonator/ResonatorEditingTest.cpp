// Editing a RESONATOR slot: refusals with their texts, step names, the note check moving
// the root, shapes, learning from held keys, the two engines' roots, and undo over the
// parameter and the model together.

#include "processor/undo/UndoTestSupport.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/UnitLifecycle.h"
#include "processor/ResonatorEditing.h"
#include "support/Harness.h"

#include <cmath>

using varn::test::UndoFixture;

namespace
{
// The parameter names below spell this number out as "fx.4.", so a change here has to be made
// there too.
constexpr int slot = 4;

float rootValueOf (int note) { return ((float) (note - 12) + 0.5f) / 85.0f; }

// Builds a custom note set: shape -1 stands for no named shape, and the default notes are cleared
// first so that none is left behind the new ones. Offsets count from the root, in semitones or,
// with source 2, in scale degrees.
palix::ResonatorModel notesOf (std::initializer_list<int> offsets, int source = 0)
{
    palix::ResonatorModel m;
    m.source = source;
    m.count = (int) offsets.size();
    m.notes = {};
    m.shape = -1;
    int i = 0;
    for (int o : offsets)
    {
        m.notes[(size_t) i].offset = o;
        // The first note sounds on both sides and the rest alternate left (1) and right (2), so
        // five notes get sides 0, 1, 2, 1, 2.
        m.notes[(size_t) i].side = i == 0 ? 0 : (i % 2 == 1 ? 1 : 2);
        ++i;
    }
    return m;
}

// Reads only the first `count` notes, since the lit ones stand at the front of the array and what
// lies behind them has no meaning.
std::vector<int> offsetsOf (const palix::ResonatorModel& m)
{
    std::vector<int> v;
    for (int i = 0; i < m.count; ++i)
        v.push_back (m.notes[(size_t) i].offset);
    return v;
}

class ResonatorEdits : public UndoFixture
{
protected:
    // The slot's model and p7 without an undo step.
    void setUp (const palix::ResonatorModel& m, int rootNote)
    {
        proc->setFxResonatorModel (slot, m, false);
        palix::setParameterPlain (proc->parameters, "fx.4.p7", rootValueOf (rootNote));
        // The commit comes before the clearing, so that the change to p7 is wiped with the rest
        // and cannot turn up in steps() later.
        commit();
        proc->undoManager.clearUndoHistory();
    }

    // Writes held keys into the display of the unit that plays the slot, as its unit would.
    void holdKeys (std::initializer_list<int> keys)
    {
        // The list may be in any order, and an empty one is published as not valid, which is how
        // released keys look to the learn.
        palix::fx::ResonatorDisplay d;
        d.valid = keys.size() > 0 ? 1 : 0;
        d.heldCount = (int) keys.size();
        int i = 0;
        for (int k : keys)
            d.heldNotes[i++] = (uint8_t) k;
        proc->getFxSlotUnit (slot).resonatorDisplay.publish (d);
    }

    // Returns the normalised value from 0 to 1, the same scale as rootValueOf.
    float p (int k) { return param ("fx.4.p" + juce::String (k)).getValue(); }
    palix::ResonatorModel model() { return proc->getFxResonatorModel (slot); }
};
} // namespace

//==============================================================================
TEST_F (ResonatorEdits, RefusalsKeepEverythingAndSayWhy)
{
    // A refused edit, with the model and root that provoke it and the exact text it must leave
    // behind.
    struct Case
    {
        const char* text;
        palix::ResonatorModel model;
        int root;
        std::function<bool (PALIXAudioProcessor&)> edit;
    };
    // Each row goes just past one limit. With notes at 0 and 3, key 50 makes a span of 50 against
    // 48 allowed. From root 12, key -1 would need note 11, below C0. In the scale row, moving note
    // 0 from 0 to 5 leaves 3 as the lowest, so the root would go from 72 to 75, above the top of
    // 24 to 72.
    const Case cases[] = {
        { "FIVE NOTES ARE LIT: TURN ONE OFF FIRST", {}, 48, [] (auto& p) { return p.toggleResonatorKey (slot, 5); } },
        { "THE LAST NOTE STAYS ON", notesOf ({ 0 }), 48, [] (auto& p) { return p.toggleResonatorKey (slot, 0); } },
        { "TOO WIDE: THE NOTES SPAN 4 OCTAVES AT MOST", notesOf ({ 0, 3 }), 48,
          [] (auto& p) { return p.toggleResonatorKey (slot, 50); } },
        { "TOO WIDE: THE NOTES SPAN 48 DEGREES AT MOST", notesOf ({ 0, 3 }, 2), 48,
          [] (auto& p) { return p.toggleResonatorKey (slot, 50); } },
        { "TOO WIDE: THE NOTES SPAN 4 OCTAVES AT MOST", notesOf ({ 0, 30 }, 1), 48,
          [] (auto& p) { return p.moveResonatorNote (slot, 0, -20); } },
        { "OUT OF RANGE: THE LOWEST NOTE STAYS FROM C0 TO C7", notesOf ({ 0, 3 }), 12,
          [] (auto& p) { return p.toggleResonatorKey (slot, -1); } },
        { "OUT OF RANGE: THE LOWEST NOTE STAYS WITHIN 2 OCTAVES OF YOUR NOTE", notesOf ({ 0, 3 }, 1), 24,
          [] (auto& p) { return p.toggleResonatorKey (slot, -2); } },
        { "OUT OF RANGE: THE LOWEST NOTE STAYS WITHIN 24 DEGREES OF C3", notesOf ({ 0, 3 }, 2), 72,
          [] (auto& p) { return p.moveResonatorNote (slot, 0, 5); } },
        { "THAT KEY RINGS ALREADY: MOVE IT TO AN UNLIT KEY", {}, 48,
          [] (auto& p) { return p.moveResonatorNote (slot, 1, 0); } },
        { "NO KEYS HELD: PLAY THE NOTES, THEN LEARN", {}, 48, [] (auto& p) { return p.learnResonatorFromKeys (slot); } },
    };

    for (const auto& c : cases)
    {
        setUp (c.model, c.root);
        // The packed form lets the whole model be compared at once, so a refusal that altered any
        // packed field would show.
        const auto before = model().pack();
        const float p7 = p (7);
        EXPECT_FALSE (c.edit (*proc)) << c.text;
        EXPECT_EQ (proc->resonatorMessage, juce::String (c.text));
        EXPECT_EQ (steps(), "") << c.text;
        EXPECT_EQ (model().pack(), before) << c.text;
        EXPECT_EQ (p (7), p7) << c.text;
        // Taking the message also clears it, so the direct reading of the field above has to come
        // first.
        EXPECT_EQ (proc->takeResonatorMessage(), juce::String (c.text));
        EXPECT_TRUE (proc->resonatorMessage.isEmpty());
    }

    // Silent refusals: a note that is not lit, a note moved to its own key.
    setUp ({}, 48);
    // In the default model note 1 already has offset 3, so this moves it to where it is. Five
    // notes are lit, indices 0 to 4, so 7 and 5 name none. The call with slot -1 must be turned
    // down quietly as well.
    EXPECT_FALSE (proc->moveResonatorNote (slot, 1, 3));
    EXPECT_FALSE (proc->moveResonatorNote (slot, 7, 1));
    EXPECT_FALSE (proc->setResonatorNoteFine (slot, 5, 10));
    EXPECT_FALSE (proc->toggleResonatorKey (-1, 2));
    EXPECT_TRUE (proc->resonatorMessage.isEmpty());
    EXPECT_EQ (steps(), "");

    // The next accepted edit clears a refusal's message.
    EXPECT_FALSE (proc->toggleResonatorKey (slot, 5));
    EXPECT_FALSE (proc->resonatorMessage.isEmpty());
    EXPECT_TRUE (proc->setResonatorStack (slot, 2));
    EXPECT_TRUE (proc->resonatorMessage.isEmpty());
}

TEST_F (ResonatorEdits, SwitchesAndTheirStepNames)
{
    setUp ({}, 48);
    // An empty name marks an edit that must change nothing: it has to return false and leave no
    // undo step.
    struct Case { std::function<bool (PALIXAudioProcessor&)> edit; const char* name; };
    // The rows run on one slot without a reset between them, so each starts from what the earlier
    // ones left and the checks after the loop depend on their order. Values out of range are
    // pulled in, not refused: stack 7 becomes 4 and 0 becomes 1, glide 9 becomes 4, side 7 becomes
    // 2.
    const Case cases[] = {
        { [] (auto& p) { return p.setResonatorDrive (slot, 2); }, "RESONATOR: DRIVE MED" },
        { [] (auto& p) { return p.setResonatorGlide (slot, 9); }, "RESONATOR: GLIDE 1 S" },
        { [] (auto& p) { return p.setResonatorStack (slot, 7); }, "RESONATOR: STACK 4" },
        { [] (auto& p) { return p.setResonatorStack (slot, 0); }, "RESONATOR: STACK 1" },
        { [] (auto& p) { return p.setResonatorMode (slot, true); }, "RESONATOR: MODE B" },
        { [] (auto& p) { return p.setResonatorConst (slot, true); }, "RESONATOR: CONST ON" },
        { [] (auto& p) { return p.setResonatorFilterType (slot, 3); }, "RESONATOR: FILTER NOTCH" },
        { [] (auto& p) { return p.setResonatorFilterOn (slot, false); }, "RESONATOR: FILTER OFF" },
        { [] (auto& p) { return p.setResonatorFollowMidi (slot, true); }, "RESONATOR: FOLLOW MIDI ON" },
        { [] (auto& p) { return p.setResonatorAfterChain (slot, false); }, "RESONATOR: KEYS AS PLAYED" },
        { [] (auto& p) { return p.setResonatorNoteSide (slot, 0, -3); }, "" }, // already L+R
        { [] (auto& p) { return p.setResonatorNoteSide (slot, 1, 7); }, "RESONATOR: II SIDE R" },
        { [] (auto& p) { return p.setResonatorNoteSide (slot, 4, 1); }, "RESONATOR: V SIDE L" },
        { [] (auto& p) { return p.setResonatorNoteGain (slot, 0, 3.3f); }, "RESONATOR: I GAIN +3.5dB" },
        { [] (auto& p) { return p.setResonatorNoteGain (slot, 1, 20.0f); }, "RESONATOR: II GAIN +6.0dB" },
        { [] (auto& p) { return p.setResonatorNoteGain (slot, 1, NAN); }, "" },
        { [] (auto& p) { return p.setResonatorNoteFine (slot, 3, 12); }, "RESONATOR: IV FINE +12 CT" },
        { [] (auto& p) { return p.resetResonatorNoteGainFine (slot, 3); }, "RESONATOR: IV RESET GAIN + FINE" },
    };
    for (const auto& c : cases)
    {
        proc->undoManager.clearUndoHistory();
        EXPECT_EQ (c.edit (*proc), *c.name != 0) << c.name;
        EXPECT_EQ (steps(), c.name);
        proc->undoManager.clearUndoHistory();
        // Repeating the edit finds the value already set, so it must report no change and add no
        // step. For a clamped row this also shows that the comparison uses the clamped value.
        EXPECT_FALSE (c.edit (*proc)) << c.name << ": the same edit again";
        EXPECT_EQ (steps(), "");
    }

    const auto m = model();
    EXPECT_EQ (m.stack, 1);
    EXPECT_EQ (m.glide, 4);
    EXPECT_TRUE (m.constDecay);
    EXPECT_EQ (m.filterType, 3);
    EXPECT_FALSE (m.filterOn);
    EXPECT_TRUE (m.followMidi);
    EXPECT_FALSE (m.afterChain);
    // Gain is kept in half decibels: 3.3 dB rounds to 7 steps, shown as +3.5, and 20 dB is held at
    // 12 steps, which is +6.0.
    EXPECT_EQ (m.notes[0].gain, 7);
    EXPECT_EQ (m.notes[1].gain, 12);
    EXPECT_EQ (m.notes[1].side, 2);
    EXPECT_EQ (m.notes[3].fine, 0);
    // Drive and mode are read back from parameters p6 and p8, not from the model as the switches
    // above are.
    EXPECT_FLOAT_EQ (p (6), 0.55f);
    EXPECT_FLOAT_EQ (p (8), 0.75f);
    EXPECT_EQ (palix::formatCents (-7), "-7 CT");
    EXPECT_EQ (palix::formatCents (0), "0 CT");
}

TEST_F (ResonatorEdits, KeysMoveTheRootAndOneUndoRestoresBoth)
{
    setUp (notesOf ({ 0, 3, 7, 10 }), 48);
    EXPECT_EQ (proc->resonatorKeyName (slot, -2), "Bb2");

    ASSERT_TRUE (proc->toggleResonatorKey (slot, -2));
    EXPECT_EQ (steps(), "RESONATOR: Bb2 ON");
    // The new key lies two semitones below the root, so the root drops from 48 to 46 and the old
    // offsets each grow by 2: 0, 3, 7, 10 become 2, 5, 9, 12. The notes that were already lit keep
    // their pitches.
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 2, 5, 9, 12 }));
    EXPECT_EQ (proc->resonatorRootNote (slot), 46);
    EXPECT_FLOAT_EQ (p (7), rootValueOf (46));

    // Model and root have to return in the same undo; if only one did, every note would sound at a
    // wrong pitch.
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 3, 7, 10 }));
    EXPECT_FLOAT_EQ (p (7), rootValueOf (48));
    ASSERT_TRUE (proc->undoManager.redoInFxScope());
    EXPECT_FLOAT_EQ (p (7), rootValueOf (46));

    // Turning the lowest note off moves the root up to the next one.
    proc->undoManager.clearUndoHistory();
    ASSERT_TRUE (proc->toggleResonatorKey (slot, 0));
    EXPECT_EQ (steps(), "RESONATOR: Bb2 OFF");
    // The reverse of the step above: 2 becomes the lowest offset, is taken off all the others and
    // added to the root, 46 + 2 = 48.
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 3, 7, 10 }));
    EXPECT_EQ (proc->resonatorRootNote (slot), 48);
    EXPECT_EQ (model().shape, -1); // four notes: no chromatic shape has four

    // Moving a note: named by its numeral and the new key.
    ASSERT_TRUE (proc->moveResonatorNote (slot, 1, 4));
    // The newest step comes first in the descriptions. Note index 1 is called II, and offset 4
    // above root 48 is note 52, E3.
    EXPECT_EQ (proc->undoManager.getUndoDescriptions()[0], "RESONATOR: II TO E3");
    EXPECT_TRUE (proc->findResonatorNote (slot, 4) >= 0);
    EXPECT_FALSE (proc->isResonatorFull (slot));
}

TEST_F (ResonatorEdits, KeyNamesFollowTheSource)
{
    setUp ({}, 48);
    EXPECT_EQ (proc->resonatorKeyName (slot, 3), "Eb3");
    setUp (notesOf ({ 0 }, 1), 48);
    EXPECT_EQ (proc->resonatorKeyName (slot, 3), "Eb4"); // as if C4 were played
    // With source 2 a key counts scale degrees from the scale's own root. In D major degree 0 is
    // D3, so degree 2 is two steps up, spelled Gb3, and degree 7 is the octave, D4.
    setUp (notesOf ({ 0 }, 2), 48);
    palix::setParameterPlain (proc->parameters, "scale.root", 2.0f); // D major
    EXPECT_EQ (proc->resonatorKeyName (slot, 2), "Gb3");
    EXPECT_EQ (proc->resonatorKeyName (slot, 7), "D4");
}

TEST_F (ResonatorEdits, ShapesKeepNotesBelowTheirFirstWithinRange)
{
    setUp ({}, 48);
    ASSERT_TRUE (proc->setResonatorShape (slot, 17));
    EXPECT_EQ (steps(), "RESONATOR: SHAPE SUB OCTAVES");
    // Relative to the old root the notes lie at -24, -24, -12, -12 and 0. Offsets always start at
    // 0, so 24 is added to each and taken from the root, 48 - 24 = 24. Two notes may share an
    // offset when a shape sets them.
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 0, 12, 12, 24 }));
    EXPECT_EQ (proc->resonatorRootNote (slot), 24); // two octaves below the root
    EXPECT_EQ (model().shape, 17);

    setUp ({}, 12); // at C0 the shape is raised until it fits
    ASSERT_TRUE (proc->setResonatorShape (slot, 17));
    EXPECT_EQ (proc->resonatorRootNote (slot), 12);

    setUp ({}, 48);
    // The default model holds shape 5, so one step up gives 6, and two down from there give 4.
    ASSERT_TRUE (proc->stepResonatorShape (slot, 1));
    EXPECT_EQ (model().shape, 6);
    ASSERT_TRUE (proc->stepResonatorShape (slot, -1));
    ASSERT_TRUE (proc->stepResonatorShape (slot, -1));
    EXPECT_EQ (model().shape, 4);
    setUp (notesOf ({ 0, 1 }), 48);
    ASSERT_TRUE (proc->stepResonatorShape (slot, -1)); // from CUSTOM backwards: the last
    EXPECT_EQ (model().shape, 17);
    EXPECT_TRUE (proc->stepResonatorShape (slot, 1)); // wraps to the first
    // Shapes 0 to 17 form a ring for stepping, and a custom set enters it at the end it is stepped
    // towards.
    EXPECT_EQ (model().shape, 0);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions()[0], "RESONATOR: SHAPE MAJOR");

    ASSERT_TRUE (proc->resetResonatorPitches (slot));
    EXPECT_EQ (model().shape, 5);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions()[0], "RESONATOR: RESET PITCHES");
}

TEST_F (ResonatorEdits, SourceChangesSwapShapesAndKeepTheRootInRange)
{
    setUp ({}, 90);
    ASSERT_TRUE (proc->setResonatorSource (slot, 2));
    EXPECT_EQ (steps(), "RESONATOR: SOURCE SCALE");
    EXPECT_EQ (model().shape, 1); // SEVENTH
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 2, 4, 6 }));
    // This value is 36.5 / 85, the middle of note 48: a root outside the new source's range goes
    // to C3, not to the nearest limit.
    EXPECT_FLOAT_EQ (p (7), 0.42941177f); // note 90 lies outside 24..72

    EXPECT_FALSE (proc->setResonatorSource (slot, 2));
    ASSERT_TRUE (proc->setResonatorSource (slot, 1)); // back across: MINOR 7
    EXPECT_EQ (model().shape, 5);
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 3, 7, 10, 12 }));

    // A custom set stays as it is and is matched again.
    setUp (notesOf ({ 0, 2, 4 }), 60);
    ASSERT_TRUE (proc->setResonatorSource (slot, 2));
    // The numbers stay the same but now count scale degrees instead of semitones, which is why a
    // set without a name as semitones matches a named shape here.
    EXPECT_EQ (offsetsOf (model()), (std::vector<int> { 0, 2, 4 }));
    EXPECT_EQ (model().shape, 0); // TRIAD
    EXPECT_FLOAT_EQ (p (7), rootValueOf (60));

    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (model().source, 0);
}

TEST_F (ResonatorEdits, TunedAndFreeKeepTheirOwnRoots)
{
    setUp ({}, 60);
    ASSERT_TRUE (proc->setResonatorTuning (slot, 1));
    EXPECT_EQ (steps(), "RESONATOR: FREE");
    EXPECT_FLOAT_EQ (p (9), 0.75f);
    EXPECT_FLOAT_EQ (p (7), 0.41666666f); // nothing parked yet: note 57
    // The model keeps the root of the engine not in use as a whole number of 1/6912 steps. Note 60
    // is 48.5 / 85 = 0.570588, times 6912 is 3943.9, stored as 3944.
    EXPECT_EQ (model().parkedPosition, (int) std::lround (rootValueOf (60) * 6912.0f));
    EXPECT_FALSE (proc->setResonatorTuning (slot, 1));

    drag ("fx.4.p7", { 0.8f });
    commit();
    ASSERT_TRUE (proc->setResonatorTuning (slot, 0));
    EXPECT_FLOAT_EQ (p (9), 0.25f);
    EXPECT_EQ (proc->resonatorRootNote (slot), 60);
    // The root comes back from its rounded form, 3944 / 6912 = 0.570602, so it is only near the
    // old value. That is still well inside the step of note 60.
    EXPECT_NEAR (p (7), rootValueOf (60), 1.0f / 6912.0f);

    ASSERT_TRUE (proc->setResonatorTuning (slot, 1));
    EXPECT_NEAR (p (7), 0.8f, 1.0f / 6912.0f);

    // one undo puts back both parameters and the parked root
    const int parked = model().parkedPosition;
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_FLOAT_EQ (p (9), 0.25f);
    EXPECT_NEAR (p (7), rootValueOf (60), 1.0f / 6912.0f);
    // While tuned, the parked value is the free root near 0.8; while free, it is the tuned one.
    // The undo goes back across the switch, so the two must differ.
    EXPECT_NE (model().parkedPosition, parked);
}

TEST_F (ResonatorEdits, LearningFromHeldKeys)
{
    struct Case
    {
        int source;
        std::vector<int> keys;
        std::vector<int> offsets;
        float p7;
    };
    // Held keys are sorted, and the lowest becomes the root. In the second row 96 lies 60 above 36
    // and is out of reach. In the scale row 60, 61, 64 and 67 are degrees 7, 7, 9 and 11, so the
    // doubled 7 counts once and the root is 48 + 7 = 55, a degree count written on the note scale.
    const Case cases[] = {
        { 0, { 55, 48, 67, 52 }, { 0, 4, 7, 19 }, rootValueOf (48) },
        { 0, { 36, 48, 49, 60, 64, 67, 96 }, { 0, 12, 13, 24, 28 }, rootValueOf (36) },  // lowest five within 48
        { 1, { 62, 65 }, { 0, 3 }, rootValueOf (54) },                                   // MIDI: p7 stays
        { 2, { 60, 61, 64, 67 }, { 0, 2, 4 }, rootValueOf (55) },                        // C# falls onto C's degree
    };
    for (const auto& c : cases)
    {
        palix::ResonatorModel m;
        m.source = c.source;
        setUp (m, 54);
        palix::fx::ResonatorDisplay d;
        d.valid = 1;
        d.heldCount = (int) c.keys.size();
        for (size_t i = 0; i < c.keys.size(); ++i)
            d.heldNotes[i] = (uint8_t) c.keys[i];
        proc->getFxSlotUnit (slot).resonatorDisplay.publish (d);

        ASSERT_TRUE (proc->learnResonatorFromKeys (slot)) << c.source;
        EXPECT_EQ (steps(), "RESONATOR: LEARN FROM KEYS");
        EXPECT_EQ (offsetsOf (model()), c.offsets) << c.source;
        EXPECT_NEAR (p (7), c.p7, 1e-6f) << c.source;
    }

    // Keys released (the list no longer valid): nothing to learn.
    holdKeys ({});
    EXPECT_FALSE (proc->learnResonatorFromKeys (slot));
    EXPECT_EQ (proc->resonatorMessage, "NO KEYS HELD: PLAY THE NOTES, THEN LEARN");
}

TEST_F (ResonatorEdits, FineDragIsOneStepFromTheModelBeforeIt)
{
    setUp ({}, 48);
    const auto before = model();
    // Each nudge sets the value outright and does not add to the last one: after 5, 12 and 20 the
    // fine tuning is 20, not 37. None of them leaves an undo step.
    for (int c : { 5, 12, 20 })
        proc->nudgeResonatorNoteFine (slot, 2, c);
    EXPECT_EQ (model().notes[2].fine, 20);
    EXPECT_EQ (steps(), "");
    // The commit is given the model from before the drag, since the slot already holds the final
    // value and could not tell what the undo should return to.
    ASSERT_TRUE (proc->commitResonatorNoteFine (slot, 2, before));
    EXPECT_EQ (steps(), "RESONATOR: III FINE +20 CT");
    // Any detuned note takes the set out of its named shape.
    EXPECT_EQ (model().shape, -1);

    proc->nudgeResonatorNoteGain (slot, 0, -6.0f);
    EXPECT_EQ (model().notes[0].gain, -12);
    ASSERT_TRUE (proc->commitResonatorNoteGain (slot, 0, before));
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    ASSERT_TRUE (proc->undoManager.undoInFxScope());
    EXPECT_EQ (model().pack(), before.pack());
}

TEST_F (ResonatorEdits, ScaleMaskAndDegrees)
{
    // Both start at -1, a value no result has, so the checks show that the call wrote them.
    int root = -1, mask = -1;
    proc->getScaleMask (root, mask);
    EXPECT_EQ (root, 0);
    // Bit n stands for n semitones above the scale's root. 0xAB5 has bits 0, 2, 4, 5, 7, 9 and 11
    // set, the major scale.
    EXPECT_EQ (mask, 0xAB5);

    palix::setParameterPlain (proc->parameters, "scale.type", 14.0f);
    for (int i = 0; i < 12; ++i)
        palix::setParameterPlain (proc->parameters, "scale.n" + juce::String (i), (i == 0 || i == 4 || i == 7) ? 1.0f : 0.0f);
    proc->getScaleMask (root, mask);
    // Scale type 14 takes its notes from the twelve switches: bits 0, 4 and 7 give 1 + 16 + 128 =
    // 0x091.
    EXPECT_EQ (mask, 0x091);

    palix::setParameterPlain (proc->parameters, "scale.type", 11.0f);
    palix::setParameterPlain (proc->parameters, "scale.root", 5.0f);
    proc->getScaleMask (root, mask);
    EXPECT_EQ (root, 5);
    // The mask is not turned by the root: with root 5 the pattern still starts at bit 0, so a
    // caller has to add the root itself.
    EXPECT_EQ (mask, 0x4E9); // blues

    palix::setParameterPlain (proc->parameters, "scale.type", 0.0f);
    palix::setParameterPlain (proc->parameters, "scale.root", 0.0f);
    struct Case { int note; int degree; };
    // Degrees count from C3, seven to the octave in C major. A note outside the scale takes the
    // degree below it, so 49 gives 0 like 48. Notes below C3 go negative: 47 is -1, and 0, four
    // octaves down, is -28.
    for (auto c : { Case { 48, 0 }, Case { 50, 1 }, Case { 49, 0 }, Case { 60, 7 }, Case { 47, -1 }, Case { 0, -28 } })
        EXPECT_EQ (proc->scaleDegreeOfNote (c.note), c.degree) << c.note;
}

//==============================================================================
TEST (ResonatorLearn, KeysPlayedIntoTheSlotAreLearnt)
{
    varn::test::Harness h (48000.0, 512);
    auto& p = h.processor();
    // The normalised value 1.0 picks the last type in the list. The check for a resonator unit
    // below would fail if that stopped being this effect.
    ASSERT_TRUE (h.setNormalised ("fx.0.type", 25.0f / 25.0f));
    p.prepareFxSlotResources();
    h.render (1024);
    ASSERT_NE (p.getFxSlotUnit (0).units.resonator(), nullptr);

    std::vector<varn::test::Event> keys;
    for (int n : { 48, 52, 55, 67 })
        keys.push_back ({ 0, juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) });
    // No note-offs are sent, so all four keys are still down when the learn reads them.
    h.render (2048, keys);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);

    ASSERT_TRUE (p.learnResonatorFromKeys (0));
    const auto m = p.getFxResonatorModel (0);
    EXPECT_EQ (offsetsOf (m), (std::vector<int> { 0, 4, 7, 19 }));
    EXPECT_NEAR (p.resonatorRootValue (0), 0.42941f, 1e-5f);
    EXPECT_EQ (p.resonatorRootNote (0), 48);

    // The slot now rings the learnt notes.
    h.render (1024);
    // The render just before gives the audio side the learnt model and lets it publish a new
    // display. The fourth pitch is root 48 plus offset 19, note 67.
    palix::fx::ResonatorDisplay shown;
    ASSERT_TRUE (p.getFxSlotUnit (0).resonatorDisplay.read (shown));
    ASSERT_EQ (shown.count, 4);
    EXPECT_FLOAT_EQ (shown.pitches[3], 67.0f);
}

// The keys of a chord come up a few milliseconds apart, as a hand lifts them: in one host
// block, in sub-blocks of one large host block, or in blocks of their own. The notes held
// together are learnt each time, and the learn after the release finds them.
TEST (ResonatorLearn, AChordLiftedKeyByKeyIsLearntWhole)
{
    struct Case
    {
        const char* how;
        // Entry i belongs to key i of the chord below, counted from the start of the release
        // render and not from the moment the chord was played.
        std::vector<int> offsetsAt; // sample of each release after the hold, C3 E3 G3
        int block;                  // host block size of the release render
    };
    // With blocks of 64, releases at 0, 200 and 400 fall into blocks 0, 3 and 6, so whole blocks
    // pass with only part of the chord held. The last row turns the order round, so the lowest
    // key, which gives the root, is the last to go.
    const Case cases[] = {
        { "one block", { 10, 130, 250 }, 512 },
        { "sub-blocks of one host block", { 100, 1500, 3000 }, 4096 },
        { "blocks of their own", { 0, 200, 400 }, 64 },
        { "the last one first", { 400, 200, 0 }, 64 },
    };
    for (const auto& c : cases)
    {
        // A new harness for each case, so a chord remembered from the one before cannot stand in
        // for this one.
        varn::test::Harness h (48000.0, 512);
        auto& p = h.processor();
        ASSERT_TRUE (h.setNormalised ("fx.0.type", 25.0f / 25.0f));
        p.prepareFxSlotResources();
        h.render (1024);
        ASSERT_NE (p.getFxSlotUnit (0).units.resonator(), nullptr);

        std::vector<varn::test::Event> hold, lift;
        const int keys[] = { 48, 52, 55 };
        for (int i = 0; i < 3; ++i)
        {
            // The keys also go down a few samples apart, at 0, 3 and 6, so the chord is never
            // complete from its first sample.
            hold.push_back ({ 3 * i, juce::MidiMessage::noteOn (1, keys[i], (juce::uint8) 100) });
            lift.push_back ({ c.offsetsAt[(size_t) i], juce::MidiMessage::noteOff (1, keys[i]) });
        }
        h.render (2048, hold);
        h.render (4096, lift, c.block);
        palix::fx::ResonatorDisplay shown;
        ASSERT_TRUE (p.getFxSlotUnit (0).resonatorDisplay.read (shown));
        // By now the display reports no key down, and still the learn has to give all three notes,
        // not the one or two that were left while the hand was lifting.
        EXPECT_EQ (shown.valid, 0) << c.how << ": no key is down";

        ASSERT_TRUE (p.learnResonatorFromKeys (0)) << c.how;
        EXPECT_EQ (offsetsOf (p.getFxResonatorModel (0)), (std::vector<int> { 0, 4, 7 })) << c.how;
        EXPECT_EQ (p.resonatorRootNote (0), 48) << c.how;
    }
}

