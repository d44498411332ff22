// The randomiser's engine: categories and mask, the amount-aware setter, the chance test,
// the exact scope, the names, and what a run does to the undo history.
#include "RandomiseFixture.h"

#include "ui/keys/ChordLibrary.h"

using namespace randtest;

namespace
{
// Both lists repeat the words the name maker picks from, in its order and with 24 entries each.
// "Static" is the one word in both, at index 16 here and index 22 among the nouns, and the name
// test below relies on those positions.
const char* const adjectives[] = { "Glassy", "Hollow", "Bright", "Dusty", "Velvet", "Brittle", "Golden", "Frozen",
                                   "Warm", "Molten", "Silver", "Neon", "Wired", "Soft", "Broken", "Lunar",
                                   "Static", "Copper", "Liquid", "Distant", "Crooked", "Bitter", "Sunken", "Tidal" };
const char* const nouns[] = { "Orbit", "Bell", "Engine", "Choir", "Signal", "Comet", "Mirror", "Circuit",
                              "Harbor", "Prism", "Machine", "Ember", "Drift", "Pulse", "Garden", "Tower",
                              "Ritual", "Current", "Lantern", "Spiral", "Relay", "Canyon", "Static", "Vessel" };

// A run context installed on the processor for the lifetime of the object.
struct ContextOn
{
    // The processor gets a plain pointer to this object's own context, so the object has to stay
    // where it was built and must not outlive the processor.
    ContextOn (P& proc, float amount, juce::int64 seed) : p (proc)
    {
        context.amount = amount;
        context.chance.setSeed (seed);
        p.randomiseContext = &context;
    }
    // Runs before the context member is destroyed, so the processor is not left pointing at a dead
    // one. It sets null rather than an earlier pointer, so two of these must not overlap on one
    // processor.
    ~ContextOn() { p.randomiseContext = nullptr; }
    P& p;
    palix::RandomiseContext context;
};
} // namespace

TEST (RandomiseCategories, TableAndDefaultMask)
{
    // Categories 0 to 5 keep their state in the parameter named by switchId. Those with a null
    // switchId, 6 to 15, keep it in the mask bit of the same index.
    struct Row { int index; const char* title; const char* switchId; bool on; };
    const Row expected[] = { { 0, "OSC TUNING", "rand.tune", true },   { 1, "UNISON", "rand.uni", true },
                             { 2, "WAVES", "rand.harm", true },         { 3, "ENVELOPES", "rand.env", true },
                             { 4, "FM MATRIX", "rand.matrix", true },   { 5, "FILTERS", "rand.filter", true },
                             { 6, "OSC TYPE", nullptr, false },         { 7, "MOD MATRIX", nullptr, true },
                             { 8, "MACROS", nullptr, true },            { 9, "FX CHAIN", nullptr, true },
                             { 10, "ROUTING", nullptr, true },          { 11, "SCALE", nullptr, false },
                             { 12, "VOICE", nullptr, false },           { 13, "CHORD", nullptr, false },
                             { 14, "ARP", nullptr, false },             { 15, "VOICING", nullptr, false } };
    for (const auto& row : expected)
    {
        const auto& c = palix::randomiseCategory (row.index);
        EXPECT_STREQ (c.title, row.title);
        EXPECT_EQ (c.defaultOn, row.on) << row.title;
        if (row.switchId == nullptr)
            EXPECT_EQ (c.switchId, nullptr) << row.title;
        else
            EXPECT_STREQ (c.switchId, row.switchId);
        EXPECT_NE (juce::String (c.help), juce::String()) << row.title;
    }
    // An index outside 0 to 15 is clamped to the nearest end: -3 gives row 0 and 99 gives row 15.
    EXPECT_STREQ (palix::randomiseCategory (-3).title, "OSC TUNING");
    EXPECT_STREQ (palix::randomiseCategory (99).title, "VOICING");
    // 0x780 is bits 7 to 10: MOD MATRIX, MACROS, FX CHAIN and ROUTING. Rows 0 to 5 are on by
    // default too, but through their switch parameters, so they add no bits.
    EXPECT_EQ (palix::defaultRandomiseMask(), 0x780);

    P fresh;
    EXPECT_EQ (fresh.randomCategoryMask.load(), 0x780);
    // The setter drops bits 0 to 5, which belong to the switch parameters: 0xFFFF becomes 0xFFC0,
    // and 0x3F, made of those bits alone, becomes 0.
    fresh.setRandomiseMask (0xFFFF);
    EXPECT_EQ (fresh.randomCategoryMask.load(), 0xFFC0);
    fresh.setRandomiseMask (0x3F);
    EXPECT_EQ (fresh.randomCategoryMask.load(), 0);
}

TEST_F (RandomiseFixture, SavedMaskIsSanitisedOnLoad)
{
    // A document that carries bits 0..5 keeps only the mask's own bits.
    p().randomCategoryMask.store (0xFFFF);
    // The mask was stored directly because setRandomiseMask would already have removed bits 0 to
    // 5, and the filtering on load would go untested.
    juce::MemoryBlock block;
    p().writeState (block, true);

    P other;
    ASSERT_TRUE (other.restoreState (block.getData(), (int) block.getSize(), false));
    EXPECT_EQ (other.randomCategoryMask.load(), 0xFFC0);

    // The default mask is not written, and a document without one gives the default.
    p().randomCategoryMask.store (palix::defaultRandomiseMask());
    p().writeState (block, true);
    // Cleared first, so that the 0x780 expected below has to come from the load and cannot be left
    // over.
    other.randomCategoryMask.store (0);
    ASSERT_TRUE (other.restoreState (block.getData(), (int) block.getSize(), false));
    EXPECT_EQ (other.randomCategoryMask.load(), 0x780);
}

TEST_F (RandomiseFixture, CategorySwitchesAndTheRememberedWaveMode)
{
    p().setRandomiseCategory (cat::tuning, false);
    EXPECT_EQ (plain ("rand.tune"), 0.0f);
    EXPECT_FALSE (p().isRandomiseCategoryOn (cat::tuning));
    p().setRandomiseCategory (cat::scale, true);
    EXPECT_TRUE (p().isRandomiseCategoryOn (cat::scale));
    // SCALE is index 11, so 0x780 gains 0x800 and becomes 0xF80. Darkening FX CHAIN, bit 9, then
    // takes 0x200 away and leaves 0xD80.
    EXPECT_EQ (p().randomCategoryMask.load(), 0x780 | (1 << 11));
    p().setRandomiseCategory (cat::fxChain, false);
    EXPECT_EQ (p().randomCategoryMask.load(), (0x780 & ~(1 << 9)) | (1 << 11));
    // One past the last category reads as off.
    EXPECT_FALSE (p().isRandomiseCategoryOn (16));

    // WAVES was never on with another mode: lighting it gives PRESET.
    set ("rand.harm", 0.0f);
    p().setRandomiseCategory (cat::waves, true);
    EXPECT_EQ (plain ("rand.harm"), 1.0f);
    // RANDOM survives darkening and lighting again.
    set ("rand.harm", 2.0f);
    p().setRandomiseCategory (cat::waves, false);
    EXPECT_EQ (plain ("rand.harm"), 0.0f);
    p().setRandomiseCategory (cat::waves, true);
    EXPECT_EQ (plain ("rand.harm"), 2.0f);

    // Only the randomiser's own parameters are set through its plain setter.
    p().setRandomiseParameter ("rand.phase", 1.0f);
    // out.A is not one of the randomiser's parameters, so the call is ignored and the level keeps
    // its default of 0.8.
    p().setRandomiseParameter ("out.A", 0.1f);
    EXPECT_EQ (plain ("rand.phase"), 1.0f);
    EXPECT_FLOAT_EQ (plain ("out.A"), 0.8f);

    // An unknown id hands back the caller's fallback value, and a slot number out of range reads
    // as type 0.
    EXPECT_EQ (p().readParameterPlain ("no.such.id", -7.0f), -7.0f);
    set ("fx.4.type", 21.0f);
    EXPECT_EQ (p().getFxSlotType (4), 21);
    EXPECT_EQ (p().getFxSlotType (30), 0);
}

TEST_F (RandomiseFixture, TheSetterFollowsTheAmount)
{
    // No run: exact.
    p().setRandomisedParameter ("out.B", 0.8f);
    EXPECT_FLOAT_EQ (plain ("out.B"), 0.8f);
    p().setRandomisedParameter ("no.such.id", 0.3f); // skipped

    {
        ContextOn on (p(), 0.5f, 11);
        set ("out.B", 0.2f);
        // A continuous value moves from its present setting towards the drawn one by the amount:
        // 0.2 + 0.5 * (0.8 - 0.2) = 0.5.
        p().setRandomisedParameter ("out.B", 0.8f);
        EXPECT_NEAR (plain ("out.B"), 0.5f, 1e-6f);

        // The value is snapped to the range before it is blended.
        set ("out.C", 0.0f);
        // 5.0 is first limited to 1.0, and half of the way from 0 is 0.5. Blending the raw 5.0
        // would aim at 2.5 and end at the top of the range.
        p().setRandomisedParameter ("out.C", 5.0f);
        EXPECT_NEAR (plain ("out.C"), 0.5f, 1e-6f);

        // An exact scope writes as drawn, and restores the blending when it ends.
        {
            const palix::RandomiseExactScope exact (&on.context);
            {
                // The inner scope ends at once. It must put back the state it found, which is
                // exact, and not simply switch exactness off while the outer scope is still open.
                const palix::RandomiseExactScope nested (&on.context);
            }
            EXPECT_TRUE (on.context.exactValues);
            set ("out.D", 0.0f);
            p().setRandomisedParameter ("out.D", 0.9f);
            EXPECT_FLOAT_EQ (plain ("out.D"), 0.9f);
        }
        EXPECT_FALSE (on.context.exactValues);
        // A null context is accepted, so code that opens a scope also works when no run is active.
        const palix::RandomiseExactScope none (nullptr);

        // A choice switches in about half of the tries; the same value never costs a toss.
        int switched = 0;
        for (int i = 0; i < 400; ++i)
        {
            // Put back to 1 on each pass; once the mode had switched to 0, the later passes would
            // ask for the value already held and toss nothing.
            set ("voice.mode", 1.0f);
            p().setRandomisedParameter ("voice.mode", 0.0f);
            switched += plainInt ("voice.mode") == 0 ? 1 : 0;
        }
        // 400 tosses at one half average 200 with a standard deviation of 10, so the bounds lie
        // four deviations out. The fixed seed makes the count the same on each run.
        EXPECT_GT (switched, 160);
        EXPECT_LT (switched, 240);
        // Each draw changes a juce::Random's seed, so an unchanged seed shows that no toss was
        // made.
        const auto seedBefore = on.context.chance.getSeed();
        p().setRandomisedParameter ("voice.mode", plain ("voice.mode"));
        EXPECT_EQ (on.context.chance.getSeed(), seedBefore);

        int rolls = 0;
        for (int i = 0; i < 400; ++i)
            rolls += p().rollRandomiseAmount() ? 1 : 0;
        EXPECT_GT (rolls, 160);
        EXPECT_LT (rolls, 240);
    }
    {
        const ContextOn on (p(), 0.01f, 5);
        set ("out.B", 0.0f);
        p().setRandomisedParameter ("out.B", 1.0f);
        EXPECT_NEAR (plain ("out.B"), 0.01f, 1e-6f);
    }
    {
        ContextOn on (p(), 1.0f, 5);
        // Read before both the roll and the choice, so the last check covers the two together: at
        // full amount they succeed without drawing.
        const auto seedBefore = on.context.chance.getSeed();
        EXPECT_TRUE (p().rollRandomiseAmount());
        set ("voice.mode", 1.0f);
        p().setRandomisedParameter ("voice.mode", 0.0f);
        EXPECT_EQ (plainInt ("voice.mode"), 0);
        EXPECT_EQ (on.context.chance.getSeed(), seedBefore);
    }
    // With no context installed the roll succeeds, in line with the setter writing exact values
    // outside a run.
    EXPECT_TRUE (p().rollRandomiseAmount());
}

TEST (RandomisePatchNames, WordsFromTheListsAndNeverTwice)
{
    juce::StringArray adj, noun;
    for (auto* a : adjectives)
        adj.add (a);
    for (auto* n : nouns)
        noun.add (n);

    for (juce::int64 seed = 0; seed < 300; ++seed)
    {
        juce::Random g (seed);
        const auto name = palix::makeRandomPatchName (g);
        const auto words = juce::StringArray::fromTokens (name, " ", "");
        ASSERT_EQ (words.size(), 3) << name;
        EXPECT_EQ (words[0], "RANDOM");
        EXPECT_TRUE (adj.contains (words[1])) << name;
        EXPECT_TRUE (noun.contains (words[2])) << name;
        // This can fail just for "Static", the word the two lists share.
        EXPECT_NE (words[1], words[2]);
    }

    // A generator whose two draws both land on "Static" gives "Orbit" for the noun.
    for (juce::int64 seed = 0;; ++seed)
    {
        juce::Random probe (seed);
        // Repeats the name maker's draws in its order, adjective then noun, each out of 24. About
        // one seed in 576 gives 16 and then 22, so the open-ended loop stops at the first match. A
        // change to the list sizes or the draw order has to be made here as well.
        if (probe.nextInt (24) != 16 || probe.nextInt (24) != 22)
            continue;
        // The probe has used up its draws, so the name is made by a fresh generator with the same
        // seed.
        juce::Random g (seed);
        EXPECT_EQ (palix::makeRandomPatchName (g), "RANDOM Static Orbit");
        break;
    }
}

TEST_F (RandomiseFixture, AmountZeroAndNoCategoryMakeNoStep)
{
    const auto before = soundText();
    const auto name = p().getPatchName();

    // The text was taken before this call, so the compare below also requires that the amount is
    // not part of the sound document.
    p().setRandomAmount (0);
    run (1);
    EXPECT_TRUE (steps().isEmpty());
    EXPECT_EQ (soundText(), before);
    EXPECT_EQ (p().randomiseContext, nullptr);

    p().setRandomAmount (100);
    lightOnly ({});
    EXPECT_EQ (p().randomCategoryMask.load(), 0);
    // Taken afresh because darkening the categories changes switch parameters such as rand.tune;
    // the earlier text no longer serves as the reference.
    const auto darkened = soundText();
    run (2);
    EXPECT_TRUE (steps().isEmpty());
    EXPECT_EQ (soundText(), darkened);
    EXPECT_EQ (p().getPatchName(), name);
    EXPECT_EQ (p().randomiseContext, nullptr);
}

TEST_F (RandomiseFixture, OneUndoStepBringsTheWholeSoundBack)
{
    // A sound with some of everything the randomiser replaces.
    set ("fx.0.type", 11.0f);
    set ("fx.1.type", 24.0f);
    set ("fx.0.p3", 0.9f);
    p().setFxDynCurve (1, palix::DynCurve::fromPreset (2));
    auto eq = palix::EqBands::defaults();
    eq.bands[2].gain = 0.9f;
    p().setFxEqBands (0, eq);
    p().setModAssignmentsFromVar (juce::Array<juce::var> { row (0, "fx.0.p3", 0.4, true), row (16, "filter.0.res", 0.2, false) });
    p().setMacroName (2, "OLD");
    p().setPatchNameAndFile ("Mine", "/tmp/mine.varn");
    // Marked clean so that undo has to restore this flag too, along with the name and the file.
    p().patchDirty.store (false);
    set ("rand.harm", 2.0f);
    set ("rand.phase", 1.0f);
    p().randomTuneTypes.store (true);
    lightAll();
    p().setRandomFxCount (8);
    // Pending parameter edits are turned into a step first and the history is cleared after that.
    // In the other order the set-up would leave a step of its own beside the run's.
    palix::commitParameterStep (p().parameters);
    p().undoManager.clearUndoHistory();

    const auto before = soundText();
    run (42);
    EXPECT_EQ (steps(), juce::StringArray { "RANDOMISE" });
    const auto after = soundText();
    EXPECT_NE (after, before);
    EXPECT_TRUE (p().getPatchName().startsWith ("RANDOM "));
    // The new sound no longer belongs to the file it started from, so the file is emptied and the
    // patch counts as changed.
    EXPECT_EQ (p().getPatchFile(), juce::File());
    EXPECT_TRUE (p().patchDirty.load());

    // The result is 1 for a step back as well as for a step forward, so it does not carry the sign
    // of the argument.
    ASSERT_EQ (p().stepUndoHistory (-1), 1);
    EXPECT_EQ (soundText(), before);
    EXPECT_EQ (p().getPatchName(), "Mine");
    EXPECT_EQ (p().getPatchFile(), juce::File ("/tmp/mine.varn"));
    EXPECT_FALSE (p().patchDirty.load());

    ASSERT_EQ (p().stepUndoHistory (1), 1);
    EXPECT_EQ (soundText(), after);
    // Values the redo put back are the ones the tree holds: no flush makes a step of them.
    palix::commitParameterStep (p().parameters);
    EXPECT_EQ (steps(), juce::StringArray { "RANDOMISE" });

    // The step is closed: the next edit is a step of its own.
    auto& level = *p().parameters.getParameter ("out.A");
    level.beginChangeGesture();
    level.setValueNotifyingHost (0.123f);
    level.endChangeGesture();
    palix::commitParameterStep (p().parameters);
    // The newest step is listed first.
    EXPECT_EQ (steps(), (juce::StringArray { "OUT A", "RANDOMISE" }));
}

TEST_F (RandomiseFixture, TheSameSeedsGiveTheSameSound)
{
    lightAll();
    run (9);
    // A second processor in its default state, given the same categories as the fixture's, so a
    // difference in the result could not be put down to the seeds.
    P twin;
    for (int i = 0; i < palix::numRandomiseCategories; ++i)
        twin.setRandomiseCategory (i, true);
    auto values = generator (9);
    // Uses streams 0, 1 and 2 of seed 9 just as run() does; another stream number would give other
    // draws.
    twin.randomiseWith (values, generator (9, 1), generator (9, 2));

    juce::MemoryBlock a, b;
    p().writeState (a, false);
    twin.writeState (b, false);
    EXPECT_TRUE (a == b);
    EXPECT_EQ (p().getPatchName(), twin.getPatchName());
}

TEST (FactoryChords, IntervalsByIndex)
{
    EXPECT_EQ (varn::numFactoryChords, 24);
    // Intervals are semitones above the root, which is not listed itself, and unused places are
    // filled with 0: 4 and 7 make a major triad.
    EXPECT_EQ (varn::factoryChordIntervals (0), (varn::ChordIntervals { 4, 7, 0, 0, 0, 0 }));
    EXPECT_EQ (varn::factoryChordIntervals (19), (varn::ChordIntervals { 3, 7, 10, 14, 17, 0 }));
    EXPECT_EQ (varn::factoryChordIntervals (23), (varn::ChordIntervals { 4, 7, 10, 14, 0, 0 }));
    // Valid indices run from 0 to 23; one step outside at either end gives all zeros.
    EXPECT_EQ (varn::factoryChordIntervals (24), varn::ChordIntervals {});
    EXPECT_EQ (varn::factoryChordIntervals (-1), varn::ChordIntervals {});
    EXPECT_STREQ (varn::factoryChords[21].name, "4ths");
    EXPECT_STREQ (varn::factoryChords[22].name, "quartal");
}
