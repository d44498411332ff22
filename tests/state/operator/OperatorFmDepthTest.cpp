// FM depths beyond range: silent operators become phase-locked copies of an over-driven
// modulator; what still cannot be reached is noted.
#include "PresetText.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::RecipeView;
namespace kind = varn::importNoteKind;

struct Converted
{
    varn::OperatorImportRecipe recipe;
    RecipeView view { recipe };
};

std::unique_ptr<Converted> convert (const varn::OperatorPreset& p)
{
    auto c = std::make_unique<Converted>();
    varn::convertOperatorPreset (c->recipe, p, varn::OperatorImportTuning());
    return c;
}

// Algorithm 0 (D -> C -> B -> A) with B a modulator at full volume and peak: an FM depth of
// 16 radians, 2.9 times what one send reaches.
varn::OperatorPreset loudModulator()
{
    varn::OperatorPreset p;
    p.osc[1].volume = 1.0f;
    p.osc[1].envelope.decayLevel = 1.0f;
    p.osc[1].waveForm = 3;
    p.osc[1].feedback = 20.0f;
    p.osc[1].envelope.attackTime = 50.0f;
    p.osc[1].coarse = 2;
    return p;
}
} // namespace

TEST (OperatorFmDepth, SilentOperatorsBecomeCopies)
{
    auto p = loudModulator();
    p.osc[3].isOn = false;   // a switched-off oscillator is silent too, and plays as a copy
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_EQ (v.notes (kind::approximated).indexOf ("OSC B FM depth 16.0 rad: unused OSC C + OSC D plays a phase-locked copy "
                                                     "(the EZ view no longer matches the algorithm)"),
               v.notes (kind::approximated).size() - 1);
    EXPECT_TRUE (v.notes (kind::clipped).isEmpty());

    // B itself sends the first unit of depth.
    EXPECT_FLOAT_EQ (v.value ("mod.B.A"), 1.0f);

    // C sends the next full unit into A, D the rest; neither is heard and both play.
    EXPECT_FLOAT_EQ (v.value ("mod.C.A"), 1.0f);
    EXPECT_NEAR (v.value ("mod.D.A"), 16.0f / 5.5f - 2.0f, 1.0e-5f);
    for (const auto* id : { "mod.C.B", "mod.C.D", "mod.D.B", "mod.D.C", "mod.B.C", "mod.B.D", "mod.A.C", "mod.A.D" })
        EXPECT_FLOAT_EQ (v.value (id), 0.0f) << id;
    for (const auto* l : { "C", "D" })
    {
        EXPECT_FLOAT_EQ (v.value (juce::String ("out.") + l), 0.0f);
        EXPECT_FLOAT_EQ (v.value (juce::String ("op.") + l + ".on"), 1.0f);
    }

    // The copies carry B's tuning, feedback, envelope and wave, and their levels follow their
    // own first envelopes.
    for (const auto* l : { "C", "D" })
    {
        const juce::String L (l);
        EXPECT_FLOAT_EQ (v.value ("op." + L + ".coarse"), 2.0f);
        EXPECT_FLOAT_EQ (v.value ("op." + L + ".fb"), 0.03f);
        EXPECT_FLOAT_EQ (v.value ("env." + L + ".amp.attack"), 0.05f);
        EXPECT_FLOAT_EQ (v.value ("env." + L + ".amp.sustain"), v.value ("env.B.amp.sustain"));
        EXPECT_FLOAT_EQ (v.value ("op." + L + ".level"), 0.0f);
        const auto level = v.routesTo ("op." + L + ".level");
        ASSERT_EQ (level.size(), 1u) << l;
        EXPECT_EQ (level[0].source, 5 + (l[0] - 'A'));
        EXPECT_FLOAT_EQ (level[0].depth, 1.0f);
    }
    EXPECT_EQ (c->recipe.waveNames[2], "OP SAW 3");
    EXPECT_EQ (c->recipe.waveNames[3], "OP SAW 3");
    for (int op : { 2, 3 })
    {
        const auto& ops = c->recipe.waveOps;
        ASSERT_EQ (std::count_if (ops.begin(), ops.end(), [op] (const auto& w) { return w.op == op; }), 1);
        const auto it = std::find_if (ops.begin(), ops.end(), [op] (const auto& w) { return w.op == op; });
        EXPECT_EQ (it->amplitudes, varn::sawPartials (3));
    }
}

TEST (OperatorFmDepth, WhatCannotBeReachedIsNoted)
{
    // C is audible (a quiet modulator), so D alone becomes a copy.
    auto p = loudModulator();
    p.osc[2].volume = 0.1f;
    const auto c = convert (p);
    EXPECT_FLOAT_EQ (c->view.value ("mod.D.A"), 1.0f);
    EXPECT_TRUE (c->view.notes().contains ("OSC B FM depth 16.0 rad: unused OSC D plays a phase-locked copy "
                                           "(the EZ view no longer matches the algorithm)"));
    EXPECT_EQ (c->view.notes (kind::clipped), juce::StringArray ("OSC B FM depth limited (5.0 rad short)"));

    // A free-running or noise modulator gets no copies.
    auto free = loudModulator();
    free.osc[1].retrigger = false;
    auto noise = loudModulator();
    noise.osc[1].waveForm = 21;
    for (const auto* q : { &free, &noise })
    {
        const auto d = convert (*q);
        EXPECT_EQ (d->view.notes (kind::clipped), juce::StringArray ("OSC B FM depth limited"));
        EXPECT_FLOAT_EQ (d->view.value ("out.C"), 0.0f);
        EXPECT_FALSE (d->view.has ("mod.C.A"));
    }
}

TEST (OperatorFmDepth, OperatorIds)
{
    const struct
    {
        const char* id;
        bool ofB;
        const char* toD;
    } cases[] = {
        { "op.B.coarse", true, "op.D.coarse" },   { "env.B.amp.attack", true, "env.D.amp.attack" },
        { "out.B", true, "" },                    { "mod.B.A", true, "" },
        { "mod.C.B", true, "" },                  { "mod.C.A", false, "" },
        { "op.BB.x", false, "" },                 { "out.BA", false, "" },
        { "mod.B.AX", false, "" },                { "op.A.coarse", false, "" },
        { "filter.0.cutoff", false, "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (varn::paramBelongsToOperator (c.id, 'B'), c.ofB) << c.id;
        EXPECT_EQ (varn::remapOperatorParamId (c.id, 'B', 'D'), juce::String (c.toD)) << c.id;
    }
}
