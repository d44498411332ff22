// The recipe applier: the problems it lists, what it clamps or skips, and what it writes.
#include "RecipeFixture.h"
#include "engine/voice/BuiltInWavetables.h"
#include "state/PatchRecipe.h"

#include <functional>
#include <limits>

using palix::PatchRecipe;

namespace
{
// Runs recipes against a real processor. Applying does not bring everything back to Init: macros
// and stack bounds that a recipe leaves out keep their values. Tests that apply several recipes in
// a row must therefore set or reset whatever their next check depends on.
class RecipeApply : public varn::test::RecipeFixture
{
protected:
    // Returns the list of problems; an empty list means that nothing was reported.
    juce::StringArray apply (const PatchRecipe& r) { return palix::applyPatchRecipe (*proc, r); }

    int rowCount() const { return proc->modAssignmentsToVar().size(); }

    // Gives the matrix one row for a later apply to replace. A failing ASSERT in here ends just
    // this helper, not the calling test.
    void putOneRow()
    {
        PatchRecipe seed ("Seed", "", "", 60);
        seed.route (0, "out.A", 0.5f, false);
        ASSERT_TRUE (apply (seed).isEmpty());
        ASSERT_EQ (rowCount(), 1);
    }
};
} // namespace

// The whole list is compared, so each case also shows that its bad item is reported once and
// brings no further message.
TEST_F (RecipeApply, ListsEachBadItemWithTheRecipeNameAndAppliesTheRest)
{
    struct Case
    {
        const char* what;
        std::function<void (PatchRecipe&)> build;
        juce::StringArray problems;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The applier works in a fixed order: waves, parameters, choices, then routes. The last case
    // calls the builder in the reverse order to show it. A value a hair over the end, 1.00005, is
    // not reported, while 1.5 is. A route that is wrong in both target and source yields one
    // message, the one about the target.
    const Case cases[] = {
        { "unknown parameter", [] (PatchRecipe& r) { r.param ("op.E.tune", 1); }, { "Bad: unknown parameter op.E.tune" } },
        { "far above the range", [] (PatchRecipe& r) { r.param ("master.vol", 1.5f); }, { "Bad: value 1.5 out of range for master.vol" } },
        { "below the range", [] (PatchRecipe& r) { r.param ("master.vol", -0.25f); }, { "Bad: value -0.25 out of range for master.vol" } },
        { "just above the range", [] (PatchRecipe& r) { r.param ("master.vol", 1.00005f); }, {} },
        { "not a number", [nan] (PatchRecipe& r) { r.param ("master.vol", nan); }, { "Bad: value nan out of range for master.vol" } },
        { "caption in other case", [] (PatchRecipe& r) { r.choice ("voice.mode", "mono"); }, {} },
        { "caption nobody has", [] (PatchRecipe& r) { r.choice ("voice.mode", "DUO"); }, { "Bad: no choice 'DUO' in voice.mode" } },
        { "choice on a float", [] (PatchRecipe& r) { r.choice ("master.vol", "MONO"); }, { "Bad: unknown choice parameter master.vol" } },
        { "choice on nothing", [] (PatchRecipe& r) { r.choice ("voice.moods", "MONO"); }, { "Bad: unknown choice parameter voice.moods" } },
        { "wave on operator 4", [] (PatchRecipe& r) { r.wave (4, "Sine"); }, { "Bad: bad wave op" } },
        { "wave amps on operator -1", [] (PatchRecipe& r) { r.waveAmps (-1, { 1.0f }); }, { "Bad: bad wave op" } },
        { "unknown preset", [] (PatchRecipe& r) { r.wave (1, "Zap"); }, { "Bad: unknown wave preset Zap" } },
        { "bad target wins over bad source", [] (PatchRecipe& r) { r.route (40, "nowhere", 0.5f, false); }, { "Bad: bad mod target nowhere" } },
        { "bad source", [] (PatchRecipe& r) { r.route (32, "filter.0.cutoff", 0.5f, false); }, { "Bad: bad mod source for filter.0.cutoff" } },
        { "negative source", [] (PatchRecipe& r) { r.route (-1, "out.B", 0.5f, false); }, { "Bad: bad mod source for out.B" } },
        { "several, in applying order",
          [] (PatchRecipe& r) { r.route (0, "nowhere", 0, false).choice ("voice.mode", "DUO").param ("nope", 0).wave (9, "Sine"); },
          { "Bad: bad wave op", "Bad: unknown parameter nope", "Bad: no choice 'DUO' in voice.mode", "Bad: bad mod target nowhere" } },
    };

    for (const auto& c : cases)
    {
        PatchRecipe r ("Bad", "", "", 60);
        c.build (r);
        EXPECT_EQ (apply (r), c.problems) << c.what;
    }
}

// Being reported does not mean being skipped: 1.5 is listed as out of range and still sets the
// parameter to 1. Not-a-number has no nearest end, so it is the one kind of bad value here that
// writes nothing.
TEST_F (RecipeApply, OutOfRangeValuesLandOnTheNearestEnd)
{
    PatchRecipe r ("R", "", "", 60);
    // Starts inside the range, so the first clamped value has to move the parameter.
    r.param ("master.vol", 0.3f);
    ASSERT_TRUE (apply (r).isEmpty());

    struct Case { float value; float expected; };
    for (const auto& c : { Case { 1.5f, 1.0f }, Case { 1.00005f, 1.0f }, Case { -3.0f, 0.0f } })
    {
        PatchRecipe again ("R", "", "", 60);
        again.param ("master.vol", c.value);
        // The returned problems are ignored on purpose, as some of these values are reported and
        // some are not.
        apply (again);
        EXPECT_FLOAT_EQ (plain ("master.vol"), c.expected) << c.value;
    }

    // A value that is not a number leaves the parameter as it was.
    PatchRecipe nanRecipe ("R", "", "", 60);
    // Both entries name the same parameter and are applied in order: 0.25 lands first, then the
    // second is skipped. Reading 0.25 shows both, since the loop above left the parameter at 0.
    nanRecipe.param ("master.vol", 0.25f).param ("master.vol", std::numeric_limits<float>::quiet_NaN());
    apply (nanRecipe);
    EXPECT_FLOAT_EQ (plain ("master.vol"), 0.25f);
}

// The plain value of a choice parameter is the index of the choice: 0 is MONO and 1 is POLY.
TEST_F (RecipeApply, ChoicesByCaptionIgnoringCase)
{
    PatchRecipe poly ("R", "", "", 60);
    // POLY goes first so that the MONO step below has something to change.
    poly.choice ("voice.mode", "poly");
    ASSERT_TRUE (apply (poly).isEmpty());
    EXPECT_EQ (plain ("voice.mode"), 1.0f);

    PatchRecipe mono ("R", "", "", 60);
    mono.choice ("voice.mode", "Mono");
    ASSERT_TRUE (apply (mono).isEmpty());
    EXPECT_EQ (plain ("voice.mode"), 0.0f);

    // A caption that no choice has changes nothing.
    PatchRecipe bad ("R", "", "", 60);
    bad.choice ("voice.mode", "DUO");
    apply (bad);
    EXPECT_EQ (plain ("voice.mode"), 0.0f);
}

TEST_F (RecipeApply, WavePresetsIgnoreCaseAndNameTheOperator)
{
    PatchRecipe r ("R", "", "", 60);
    // Operators are counted from 0 here, so 2 is the third one.
    r.wave (2, "sAWTOOTH").wave (1, "1+3+5 square");
    ASSERT_TRUE (apply (r).isEmpty());

    float amps[256], phases[256];
    // Preset 5 is the sawtooth; its table is the reference for the partials that the recipe should
    // have loaded.
    palix::fillWavePreset (5, amps, phases);
    const auto spectrum = proc->getOperatorSpectrum (2);
    for (int k = 0; k < 256; ++k)
        ASSERT_FLOAT_EQ (spectrum.amps[k], amps[k]) << k;
    // The stored name is the preset's own spelling, not the one the recipe used.
    EXPECT_EQ (proc->getOperatorWaveName (2), "Sawtooth");
    EXPECT_EQ (proc->getOperatorWaveName (1), "1+3+5 Square");

    // An unknown preset keeps the operator's table.
    PatchRecipe unknown ("R", "", "", 60);
    unknown.wave (2, "Zap");
    apply (unknown);
    EXPECT_EQ (proc->getOperatorWaveName (2), "Sawtooth");
}

// Amplitudes outside 0..1 are corrected without a message, unlike parameter values.
TEST_F (RecipeApply, AmplitudeListsAreClampedAndCutAt256)
{
    // 300 entries are more than the 256 a table holds. Entry 255 is the last that must arrive and
    // entry 256 the first that must be dropped.
    std::vector<float> amps (300, 0.0f);
    amps[0] = -0.2f;
    amps[1] = 1.7f;
    amps[2] = 0.4f;
    amps[255] = 0.3f;
    amps[256] = 0.9f;   // beyond the table
    amps[3] = std::numeric_limits<float>::quiet_NaN();
    amps[4] = std::numeric_limits<float>::infinity();
    amps[5] = -std::numeric_limits<float>::infinity();

    PatchRecipe r ("R", "", "", 60);
    r.waveAmps (0, amps);
    ASSERT_TRUE (apply (r).isEmpty());

    const auto s = proc->getOperatorSpectrum (0);
    // Traced from the input: -0.2 gives 0, 1.7 gives 1, not-a-number gives 0, plus infinity gives
    // 1 and minus infinity gives 0.
    EXPECT_EQ (s.amps[0], 0.0f);
    EXPECT_EQ (s.amps[1], 1.0f);
    EXPECT_FLOAT_EQ (s.amps[2], 0.4f);
    EXPECT_EQ (s.amps[3], 0.0f);
    EXPECT_EQ (s.amps[4], 1.0f);
    EXPECT_EQ (s.amps[5], 0.0f);
    EXPECT_FLOAT_EQ (s.amps[255], 0.3f);
    // A recipe gives no phases with its amplitudes, so they all end at 0.
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ (s.phases[k], 0.0f);
    EXPECT_EQ (proc->getOperatorWaveName (0), "CUSTOM");
}

// The link switches are derived, not given by the recipe: all four go on when the A to D envelopes
// are equal and all four go off otherwise. The curves count too, so a release curve that differs
// on D alone is enough to unlink them.
TEST_F (RecipeApply, EnvelopeLinksFollowTheFourAmpEnvelopes)
{
    struct Case
    {
        const char* what;
        std::function<void (PatchRecipe&)> build;
        bool linked;
    };
    const Case cases[] = {
        { "nothing given: the Init envelopes are all equal", [] (PatchRecipe&) {}, true },
        { "one envelope for all four", [] (PatchRecipe& r) { r.ampEnv ("ABCD", 0.3f, 0.7f, 0.4f, 1.1f); }, true },
        { "A and B only", [] (PatchRecipe& r) { r.ampEnv ("AB", 0.3f, 0.7f, 0.4f, 1.1f); }, false },
        { "all four, one curve differs", [] (PatchRecipe& r) { r.ampEnv ("ABCD", 0.3f, 0.7f, 0.4f, 1.1f).param ("env.D.amp.rcurve", 0.5f); }, false },
    };

    for (const auto& c : cases)
    {
        // Links start the other way, so the applier must set them.
        for (auto l : { "A", "B", "C", "D" })
            proc->setParameterPlain ("env." + juce::String (l) + ".amp.link", c.linked ? 0.0f : 1.0f);
        // Takes the envelopes back to Init. Otherwise C and D could still hold the times of the
        // "all four" case, and "A and B only" would then find four equal envelopes.
        proc->resetToInit();
        // Set again after the reset, so that the starting state does not depend on what the reset
        // does to the links.
        for (auto l : { "A", "B", "C", "D" })
            proc->setParameterPlain ("env." + juce::String (l) + ".amp.link", c.linked ? 0.0f : 1.0f);

        PatchRecipe r ("R", "", "", 60);
        c.build (r);
        ASSERT_TRUE (apply (r).isEmpty()) << c.what;
        for (auto l : { "A", "B", "C", "D" })
            EXPECT_EQ (plain ("env." + juce::String (l) + ".amp.link"), c.linked ? 1.0f : 0.0f) << c.what << " " << l;
    }
}

// More than one unison voice switches phase randomising on, but a value in the recipe wins, even
// when it is 0. A single voice leaves it off.
TEST_F (RecipeApply, UnisonTurnsPhaseRandomOnUnlessTheRecipeSetsIt)
{
    struct Case { int voices; bool givePhase; float expected; };
    for (const auto& c : { Case { 2, false, 1.0f }, Case { 2, true, 0.0f }, Case { 1, false, 0.0f } })
    {
        proc->resetToInit();
        PatchRecipe r ("R", "", "", 60);
        r.unison ('A', c.voices, 0.2f);
        if (c.givePhase)
            r.param ("op.A.phaserand", 0.0f);
        ASSERT_TRUE (apply (r).isEmpty());
        EXPECT_EQ (plain ("op.A.phaserand"), c.expected) << c.voices << " " << c.givePhase;
        // The rule acts on the operator that has the unison, not on its neighbours.
        EXPECT_EQ (plain ("op.B.phaserand"), 0.0f);
    }
}

// In these cases the second bound is the highest slot used and the first is half of that, rounded
// down. Slot 5 alone gives 5 / 2 = 2 and 5; slots 0 to 3 give 3 / 2 = 1 and 3. Gaps below the
// highest slot make no difference.
TEST_F (RecipeApply, StackBoundsFollowTheSlotsUsed)
{
    struct Case { std::vector<int> slots; float bound0, bound1; };
    const Case cases[] = {
        { { 0 }, 0, 0 }, { { 0, 1 }, 0, 1 }, { { 0, 1, 2 }, 1, 2 }, { { 5 }, 2, 5 }, { { 0, 1, 2, 3 }, 1, 3 },
    };
    for (const auto& c : cases)
    {
        // 7 and 9 are in none of the expected results, so a bound that was not written shows up.
        proc->setParameterPlain ("fx.stackBound0", 7.0f);
        proc->setParameterPlain ("fx.stackBound1", 9.0f);
        PatchRecipe r ("R", "", "", 60);
        for (int slot : c.slots)
            r.fx (slot, "DELAY", 0.1f, {});
        ASSERT_TRUE (apply (r).isEmpty());
        EXPECT_EQ (plain ("fx.stackBound0"), c.bound0) << c.slots.size();
        EXPECT_EQ (plain ("fx.stackBound1"), c.bound1) << c.slots.size();
    }

    // No FX: both bounds keep their values.
    proc->setParameterPlain ("fx.stackBound0", 3.0f);
    proc->setParameterPlain ("fx.stackBound1", 4.0f);
    ASSERT_TRUE (apply (PatchRecipe ("R", "", "", 60)).isEmpty());
    EXPECT_EQ (plain ("fx.stackBound0"), 3.0f);
    EXPECT_EQ (plain ("fx.stackBound1"), 4.0f);
}

TEST_F (RecipeApply, RowsReplaceTheMatrixInOrderEvenWhenThereAreNone)
{
    putOneRow();
    // A recipe without routes still clears the matrix; it does not mean "leave the rows alone".
    ASSERT_TRUE (apply (PatchRecipe ("Empty", "", "", 60)).isEmpty());
    EXPECT_EQ (rowCount(), 0);

    PatchRecipe r ("R", "", "", 60);
    // The middle route has a source that does not exist. It is reported and dropped, and the rows
    // around it close up in their order.
    r.route (9, "filter.0.cutoff", 0.1f, false).route (99, "out.A", 1, false).macroRoute (2, "op.A.det", -0.3f, true);
    EXPECT_EQ (apply (r).size(), 1);

    const auto rows = proc->modAssignmentsToVar();
    ASSERT_EQ (rows.size(), 2);
    EXPECT_EQ ((int) rows[0]["modIdx"], 9);
    EXPECT_EQ (rows[0]["target"].toString(), "filter.0.cutoff");
    // Depths are given as floats and read back as doubles, so 0.1f is not exactly 0.1.
    EXPECT_NEAR ((double) rows[0]["depth"], 0.1, 1.0e-6);
    EXPECT_FALSE ((bool) rows[0]["bipolar"]);
    // Macro 2 is source 16 + 1 = 17.
    EXPECT_EQ ((int) rows[1]["modIdx"], 17);
    EXPECT_NEAR ((double) rows[1]["depth"], -0.3, 1.0e-6);
    EXPECT_TRUE ((bool) rows[1]["bipolar"]);
    // A row that is not muted carries no "mute" property at all, rather than one that is false.
    EXPECT_FALSE (rows[1].hasProperty ("mute"));
}

TEST_F (RecipeApply, CurvesAndGeneratorModes)
{
    PatchRecipe r ("R", "", "", 60);
    // The one-shot list is read in threes as x, y and curve, so nine numbers make three points and
    // the middle one is (0.3, 1) with curve 0.2. It goes to generator 1, while the LFO goes to the
    // generator named in its call.
    r.lfo (3, "sh", 7.0f).oneShotCurve ({ 0, 0, 0, 0.3f, 1, 0.2f, 1, 0, 0 }, 2.5f);
    ASSERT_TRUE (apply (r).isEmpty());

    // Room for the 16 points of the "sh" shape. The buffer is used for both generators, so the
    // checks on generator 3 must come before the second read.
    palix::CurvePoint points[16];
    ASSERT_EQ (proc->getModCurvePoints (3, points), 16);
    EXPECT_FLOAT_EQ (points[2].x, 0.125f);
    EXPECT_FLOAT_EQ (points[2].y, 0.25f);
    ASSERT_EQ (proc->getModCurvePoints (1, points), 3);
    EXPECT_FLOAT_EQ (points[1].curve, 0.2f);

    EXPECT_FLOAT_EQ (plain ("modparam.3.rate"), 7.0f);
    EXPECT_FLOAT_EQ (plain ("modparam.1.rate"), 2.5f);
    // The modes are compared by caption, which needs the choice type; the cast gives null for any
    // other parameter, hence the check before use.
    auto* mode3 = dynamic_cast<juce::AudioParameterChoice*> (proc->parameters.getParameter ("modparam.3.mode"));
    auto* mode1 = dynamic_cast<juce::AudioParameterChoice*> (proc->parameters.getParameter ("modparam.1.mode"));
    ASSERT_TRUE (mode3 != nullptr && mode1 != nullptr);
    EXPECT_EQ (mode3->getCurrentChoiceName(), "LOOP");
    EXPECT_EQ (mode1->getCurrentChoiceName(), "1SHOT");
}

TEST_F (RecipeApply, MacrosSetValueAndCleanedNameOnlyWhenGiven)
{
    // Names are indexed from 0 and parameter ids count from 1, so name 4 and "macro.5" belong to
    // the same macro, which the recipe below leaves out.
    proc->setMacroName (4, "KEEP");
    proc->setParameterPlain ("macro.5", 0.7f);

    struct Case { int n; const char* given; const char* stored; };
    // Names are trimmed, put in capitals and cut to ten characters. In the last case the first ten
    // are "spaced" and four spaces, so trimming once more leaves SPACED.
    const Case cases[] = {
        { 1, "bright", "BRIGHT" },
        { 2, "  m2 ", "" },                            // the default name is stored as none
        { 3, "  a very long name ", "A VERY LON" },    // cut to ten, trimmed again
        { 4, "spaced    out", "SPACED" },
    };

    PatchRecipe r ("R", "", "", 60);
    for (const auto& c : cases)
        r.macro (c.n, c.given, 0.1f * (float) c.n);
    ASSERT_TRUE (apply (r).isEmpty());

    for (const auto& c : cases)
    {
        EXPECT_EQ (proc->getMacroName (c.n - 1), c.stored) << c.given;
        EXPECT_NEAR (plain ("macro." + juce::String (c.n)), 0.1f * (float) c.n, 1.0e-6f);
    }
    EXPECT_EQ (proc->getMacroName (4), "KEEP");
    EXPECT_FLOAT_EQ (plain ("macro.5"), 0.7f);
}

TEST_F (RecipeApply, ApplyingTwiceGivesTheSameSoundAndLeavesTheRecipeUnchanged)
{
    PatchRecipe r ("R", "", "", 60);
    r.wave (0, "Square").level ('A', 0.6f).lfo (0, "sine", 3).route (0, "out.A", 0.2f, true).macro (1, "X", 0.5f).fx (0, "DELAY", 0.2f, { 0.5f });
    // Copied before the first apply, to compare with afterwards.
    const auto copy = r;

    apply (r);
    juce::MemoryBlock first, second;
    proc->writeState (first, false);
    // The second run starts from a processor that already has the row, the curve and the effect,
    // so anything added to instead of replaced would make the two states differ.
    apply (r);
    proc->writeState (second, false);
    EXPECT_EQ (first, second);
    EXPECT_EQ (r.params.size(), copy.params.size());
    EXPECT_EQ (r.routes.size(), copy.routes.size());
    EXPECT_EQ (r.curves[0].points, copy.curves[0].points);
}
