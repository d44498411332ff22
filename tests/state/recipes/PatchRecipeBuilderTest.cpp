// The recipe builder (what each call appends) and the shapes its LFO names pick.
#include "state/PatchRecipe.h"
#include "ui/harmonics/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

using palix::PatchRecipe;

namespace
{
// One "id=value" text per parameter, in the order the recipe holds them, so a single comparison
// with a list covers ids, values, order and count. The value is text as JUCE prints it: 3 gives
// "3" and 0.4f gives "0.4".
juce::StringArray paramIds (const PatchRecipe& r)
{
    juce::StringArray ids;
    for (const auto& p : r.params)
        ids.add (p.id + "=" + juce::String (p.value));
    return ids;
}

// The same flattening for choices. They are a list of their own in the recipe, so the order of a
// choice relative to a parameter is not something these tests can see.
juce::StringArray choiceTexts (const PatchRecipe& r)
{
    juce::StringArray out;
    for (const auto& c : r.choices)
        out.add (c.id + "=" + c.text);
    return out;
}
} // namespace

// The constructor takes name, category, tags and note; the tags arrive as one string and come out
// as a list.
TEST (PatchRecipeBuilder, NewRecipeIsEmptyAndTagsSplitAtSpaces)
{
    const PatchRecipe r ("Pad", "Pads", "warm wide", 48);
    EXPECT_EQ (r.name, "Pad");
    EXPECT_EQ (r.category, "Pads");
    EXPECT_EQ (r.tags, juce::StringArray ({ "warm", "wide" }));
    EXPECT_EQ (r.note, 48);
    EXPECT_TRUE (r.waveOps.empty() && r.params.empty() && r.choices.empty() && r.routes.empty() && r.curves.empty());
    EXPECT_EQ (r.fxSlotCount, 0);
    // All eight macros start unset. The flag is separate from the value because 0 is also a value
    // a recipe may give.
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_TRUE (r.macroNames[(size_t) j].isEmpty());
        EXPECT_EQ (r.macroValues[(size_t) j], 0.0f);
        EXPECT_FALSE (r.macroSet[(size_t) j]);
    }

    // An empty tag string gives an empty list, not a list with one empty tag.
    EXPECT_TRUE (PatchRecipe ("X", "", "", 60).tags.isEmpty());
    // Quote characters are plain text, not grouping.
    EXPECT_EQ (PatchRecipe ("X", "", "\"a b\"", 60).tags, juce::StringArray ({ "\"a", "b\"" }));
}

// Both lists are compared in full for every row of the table, so a parameter written without need
// fails just as a missing one does.
TEST (PatchRecipeBuilder, ShortcutsWriteOnlyWhatTheyMust)
{
    struct Case
    {
        // Printed when the row fails, since the loop uses the same two checks for every row.
        const char* what;
        std::function<void (PatchRecipe&)> build;
        juce::StringArray params, choices;
    };

    // Zero is left out for some arguments and written for others. semis with 0, 0 writes just the
    // SEMI choice, and a glide of 0 is dropped, yet a filter resonance of 0 is written. Key
    // tracking passed as 0 is written too, while leaving the argument out writes nothing. ampEnv
    // follows the order of its letters, so "BA" writes all of B before A.
    const Case cases[] = {
        { "ratio without fine", [] (PatchRecipe& r) { r.ratio ('B', 3); }, { "op.B.coarse=3" }, {} },
        { "ratio with fine", [] (PatchRecipe& r) { r.ratio ('C', 5, 0.4f); }, { "op.C.coarse=5", "op.C.fine=0.4" }, {} },
        { "semis plain", [] (PatchRecipe& r) { r.semis ('A', 0, 0); }, {}, { "op.A.tune=SEMI" } },
        { "semis octave and semitone", [] (PatchRecipe& r) { r.semis ('D', -1, 7); }, { "op.D.oct=-1", "op.D.semi=7" }, { "op.D.tune=SEMI" } },
        { "unison", [] (PatchRecipe& r) { r.unison ('A', 4, 0.4f); }, { "op.A.uni=4", "op.A.det=0.4" }, {} },
        { "fm", [] (PatchRecipe& r) { r.fm ('B', 'A', 0.2f); }, { "mod.B.A=0.2" }, {} },
        { "level and volume", [] (PatchRecipe& r) { r.level ('C', 0.3f).volume (0.5f); }, { "out.C=0.3", "master.vol=0.5" }, {} },
        { "sync", [] (PatchRecipe& r) { r.sync ('B', 'A'); }, {}, { "op.B.sync=OSC A" } },
        { "ring", [] (PatchRecipe& r) { r.ring ('B', 'A', 0.55f); }, { "op.B.ringmix=0.55" }, { "op.B.ring=OSC A" } },
        { "source", [] (PatchRecipe& r) { r.source ('C', "NOISE"); }, {}, { "op.C.src=NOISE" } },
        { "ampEnv curves only when set", [] (PatchRecipe& r) { r.ampEnv ("BA", 0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.5f, 0.0f); },
          { "env.B.amp.attack=0.1", "env.B.amp.decay=0.2", "env.B.amp.sustain=0.3", "env.B.amp.release=0.4", "env.B.amp.dcurve=0.5",
            "env.A.amp.attack=0.1", "env.A.amp.decay=0.2", "env.A.amp.sustain=0.3", "env.A.amp.release=0.4", "env.A.amp.dcurve=0.5" }, {} },
        { "modEnv", [] (PatchRecipe& r) { r.modEnv (3, 1, 2, 0.5f, 3, -0.25f); },
          { "menv.3.attack=1", "menv.3.decay=2", "menv.3.sustain=0.5", "menv.3.release=3", "menv.3.dcurve=-0.25" }, {} },
        { "mono without glide", [] (PatchRecipe& r) { r.mono (0.0f); }, { "voice.retrigger=0" }, { "voice.mode=MONO" } },
        { "mono with glide", [] (PatchRecipe& r) { r.mono (0.06f); }, { "voice.glide=0.06", "voice.retrigger=0" }, { "voice.mode=MONO" } },
        { "filter, no drive, slope or key", [] (PatchRecipe& r) { r.filter (1, "Highpass", 0.1f, 0.0f); },
          { "filter.1.on=1", "filter.1.cutoff=0.1", "filter.1.res=0" }, { "filter.1.type=Highpass" } },
        { "filter with everything", [] (PatchRecipe& r) { r.filter (0, "Ladder", 0.5f, 0.3f, 0.1f, "24 dB", 0.0f); },
          { "filter.0.on=1", "filter.0.cutoff=0.5", "filter.0.res=0.3", "filter.0.drive=0.1", "filter.0.keytrack=0" },
          { "filter.0.type=Ladder", "filter.0.slope=24 dB" } },
        { "one-shot curve", [] (PatchRecipe& r) { r.oneShotCurve ({ 0, 0, 0, 1, 1, 0 }, 2.0f); },
          { "modparam.1.rate=2" }, { "modparam.1.mode=1SHOT" } },
        { "fx", [] (PatchRecipe& r) { r.fx (2, "DELAY", 0.25f, { 0.5f, 0.1f }); },
          { "fx.2.on=1", "fx.2.mix=0.25", "fx.2.p0=0.5", "fx.2.p1=0.1" }, { "fx.2.type=DELAY" } },
    };

    for (const auto& c : cases)
    {
        // A fresh recipe per row, because the builder calls append to what is there.
        PatchRecipe r ("R", "", "", 60);
        c.build (r);
        EXPECT_EQ (paramIds (r), c.params) << c.what;
        EXPECT_EQ (choiceTexts (r), c.choices) << c.what;
    }
}

TEST (PatchRecipeBuilder, RoutesMacrosCurvesAndFxSlotCount)
{
    PatchRecipe r ("R", "", "", 60);
    // The FX slots are written high first, 5 then 1, so that the slot count and the order of the
    // choices can be told apart below.
    r.lfo (2, "square", 1.5f).route (2, "out.A", 0.5f, true).macro (3, "SPACE", 0.4f).macroRoute (3, "fx.0.mix", 0.3f, false)
        .fx (5, "REVERB", 0.1f, {}).fx (1, "CHORUS", 0.2f, {});

    ASSERT_EQ (r.curves.size(), 1u);
    EXPECT_EQ (r.curves[0].index, 2);
    EXPECT_EQ (r.curves[0].points, varn::lfoShapePoints (5));
    // Choices stay in call order and are not sorted by slot.
    EXPECT_EQ (choiceTexts (r), juce::StringArray ({ "modparam.2.mode=LOOP", "fx.5.type=REVERB", "fx.1.type=CHORUS" }));

    ASSERT_EQ (r.routes.size(), 2u);
    EXPECT_EQ (r.routes[0].source, 2);
    EXPECT_TRUE (r.routes[0].bipolar);
    EXPECT_EQ (r.routes[1].source, 18);   // macro 3 is source 16 + 2
    EXPECT_EQ (r.routes[1].target, "fx.0.mix");
    EXPECT_FALSE (r.routes[1].bipolar);

    // Macros are numbered from 1 in the calls and from 0 in the arrays, so macro 3 is entry 2.
    EXPECT_TRUE (r.macroSet[2]);
    EXPECT_EQ (r.macroNames[2], "SPACE");
    EXPECT_FLOAT_EQ (r.macroValues[2], 0.4f);
    EXPECT_EQ (r.fxSlotCount, 6);   // the highest slot written wins, not the last
}

// The match is case-sensitive, and a name that matches nothing, the empty one included, falls back
// to shape 1. "SH" therefore gives the same curve as "sine", without any sign of it in the recipe.
TEST (LfoShapes, NamesPickShapesExactly)
{
    struct Case { const char* name; int shape; };
    const Case cases[] = { { "sine", 1 }, { "", 1 }, { "Triangle", 1 }, { "triangle", 2 }, { "sawUp", 3 },
                           { "sawup", 1 }, { "sawDown", 4 }, { "square", 5 }, { "sh", 6 }, { "SH", 1 } };
    for (const auto& c : cases)
    {
        PatchRecipe r ("R", "", "", 60);
        r.lfo (0, c.name, 1.0f);
        EXPECT_EQ (r.curves[0].points, varn::lfoShapePoints (c.shape)) << c.name;
    }
}

// By the 16 + (n - 1) rule, macro 0 would become source 15 and macro 9 source 24, both of which
// belong to something else. The builder stores -1 instead and keeps the row.
TEST (PatchRecipeBuilder, MacroNumbersOutsideOneToEightWriteNothing)
{
    PatchRecipe r ("R", "", "", 60);
    r.macro (0, "LOW", 0.5f).macro (9, "HIGH", 0.5f).macroRoute (9, "out.A", 0.3f, false).macroRoute (0, "out.B", 0.3f, false);
    for (int j = 0; j < 8; ++j)
        EXPECT_FALSE (r.macroSet[(size_t) j]) << j;
    // Not BEND (24) nor ENV4 (15): rows from no source, reported when applied.
    ASSERT_EQ (r.routes.size(), 2u);
    EXPECT_EQ (r.routes[0].source, -1);
    EXPECT_EQ (r.routes[1].source, -1);
}
