// Converting Operator's oscillators and voice: algorithm, levels, FM sends, tuning, waveforms,
// amplitude envelopes, voices, pan and spread, with the exact texts of their notes.
#include "PresetText.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::RecipeView;
namespace kind = varn::importNoteKind;

// Keep this pair in place once built. The view refers to the recipe member beside it, so a copied
// or moved pair would have a view that still reads the old recipe.
struct Converted
{
    varn::OperatorImportRecipe recipe;
    // Members are initialised in the order they are declared, so the recipe must stay above the
    // view that is bound to it.
    RecipeView view { recipe };
};

std::unique_ptr<Converted> convert (const varn::OperatorPreset& p)
{
    // The view is bound while the recipe is still empty and the conversion fills the recipe
    // afterwards. That works only as long as the view looks values up when asked and does not
    // gather them on construction.
    auto c = std::make_unique<Converted>();
    varn::convertOperatorPreset (c->recipe, p, varn::OperatorImportTuning());
    return c;
}

// Operator's default: oscillator A alone at full volume, algorithm 0, -18 dB.
varn::OperatorPreset defaults() { return {}; }

// Starts from the default preset and lets the caller change oscillator A alone, so whatever
// differs from the default conversion comes from that one edit.
varn::OperatorPreset withOscA (const std::function<void (varn::OperatorOsc&)>& edit)
{
    auto p = defaults();
    edit (p.osc[0]);
    return p;
}
} // namespace

TEST (OperatorConversion, DefaultPresetIsPlainAndQuiet)
{
    auto p = defaults();
    p.name = "Default";
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_EQ (c->recipe.name, "Default");
    EXPECT_EQ (c->recipe.sourceName, "Default");
    EXPECT_EQ (c->recipe.category, "Import");
    EXPECT_EQ (c->recipe.note, 48);
    // The recipe counts algorithms from 1 and the preset from 0, so algorithm 0 becomes 1 here and
    // 10 becomes 11 further down.
    EXPECT_EQ (c->recipe.algorithm, 1);
    // The default volume of -18 dB already takes both the master and the carrier to 1. The loud
    // preset below therefore has no room left above this point.
    EXPECT_FLOAT_EQ (v.value ("master.vol"), 1.0f);
    EXPECT_FLOAT_EQ (v.value ("out.A"), 1.0f);
    // The three silent oscillators still get their outputs and the sends of the chain D -> C -> B
    // -> A written, as explicit zeros.
    for (const auto* id : { "out.B", "out.C", "out.D", "mod.B.A", "mod.C.B", "mod.D.C" })
        EXPECT_FLOAT_EQ (v.value (id), 0.0f) << id;
    // Algorithm 0 has no path from A to B, so that send is missing from the recipe altogether
    // instead of being written as 0.
    EXPECT_FALSE (v.has ("mod.A.B"));
    EXPECT_FLOAT_EQ (v.value ("op.A.coarse"), 1.0f);
    EXPECT_FALSE (v.has ("op.A.fine"));
    EXPECT_FLOAT_EQ (v.value ("voice.count"), 6.0f);
    EXPECT_EQ (v.choice ("filter.0.type"), "Lowpass");
    EXPECT_EQ (v.choice ("filter.0.slope"), "24dB");
    EXPECT_TRUE (c->recipe.notes.empty()) << v.notes().joinIntoString (" | ");
    for (const auto& name : c->recipe.waveNames)
        EXPECT_TRUE (name.isEmpty());
}

TEST (OperatorConversion, ReaderNotesComeFirstAsApproximations)
{
    auto p = defaults();
    p.notes.add (varn::operatorParseFailureNote);
    p.envTimeKeyScale = 10.0f;
    const auto c = convert (p);
    // The whole list is compared, order included: the note the preset brought along stands before
    // the one the conversion adds for the key scale. The two then differ in kind, approximated for
    // the first and skipped for the second.
    EXPECT_EQ (c->view.notes(), juce::StringArray (varn::operatorParseFailureNote, "ENV TIME KEY SCALE"));
    EXPECT_EQ (c->recipe.notes[0].kind, kind::approximated);
    EXPECT_EQ (c->recipe.notes[1].kind, kind::skipped);
}

TEST (OperatorConversion, LoudPresetRaisesTheCarriers)
{
    auto p = defaults();
    p.volume = 1.0f;   // 0 dB
    const auto c = convert (p);
    EXPECT_FLOAT_EQ (c->view.value ("master.vol"), 1.0f);
    EXPECT_FLOAT_EQ (c->view.value ("out.A"), 1.0f);
    // At 0 dB the preset is 18 dB above the default, which already fills master and carrier. Both
    // stay at 1 and the full 18 dB is reported as clipped.
    EXPECT_EQ (c->view.notes (kind::clipped), juce::StringArray ("OSC A OUT limited (18.0 dB over)"));
}

TEST (OperatorConversion, ModulatorLevelFollowsItsEnvelope)
{
    auto p = defaults();
    p.osc[1].volume = 0.25f;
    p.osc[1].envelope.decayLevel = 0.5f;
    const auto c = convert (p);
    const auto& v = c->view;

    // 0.25 x 16 x 0.5 / 5.5, sent into A at that depth, with B's envelope on its level.
    EXPECT_NEAR (v.value ("mod.B.A"), 0.25f * 16.0f * 0.5f / 5.5f, 1.0e-6f);
    // In algorithm 0 oscillator B only modulates A, so nothing of it may reach the output however
    // high its volume is.
    EXPECT_FLOAT_EQ (v.value ("out.B"), 0.0f);
    // The fixed level is 0 because the envelope route supplies all of it at depth 1. A level left
    // at 1 would add to the envelope and keep the modulator sounding after it had decayed.
    EXPECT_FLOAT_EQ (v.value ("op.B.level"), 0.0f);
    const auto level = v.routesTo ("op.B.level");
    ASSERT_EQ (level.size(), 1u);
    // First envelopes are numbered from 5 by operator, so A is 5 and B is 6. The depth tests
    // compute the same number as 5 plus the letter's distance from A.
    EXPECT_EQ (level[0].source, 6);   // ENV1 of B
    EXPECT_FLOAT_EQ (level[0].depth, 1.0f);
    EXPECT_FALSE (level[0].bipolar);

    // Operators that send nothing keep their level; feedback and a switched-off oscillator.
    EXPECT_FLOAT_EQ (v.value ("op.C.level"), 1.0f);
    EXPECT_FLOAT_EQ (v.value ("op.A.level"), 1.0f);

    // The preset is changed further and converted anew into its own recipe, so the view of the
    // first conversion keeps its values.
    p.osc[2].isOn = false;
    p.osc[3].feedback = 40.0f;
    const auto d = convert (p);
    EXPECT_FLOAT_EQ (d->view.value ("op.C.on"), 0.0f);
    // Feedback is scaled by 0.0015: 40 gives 0.06 here, and 20 gives 0.03 in the depth tests.
    EXPECT_FLOAT_EQ (d->view.value ("op.D.fb"), 0.06f);
    // A's feedback was never set, and the parameter is then left out instead of being written as
    // 0.
    EXPECT_FALSE (d->view.has ("op.A.fb"));
}

TEST (OperatorConversion, AlgorithmsMapOneToOne)
{
    auto p = defaults();
    p.algorithm = 10;   // four carriers
    // With the preset volume at its default, a carrier's output is simply its oscillator volume,
    // so 0.5 on all four must come back as 0.5 on each output.
    for (auto& o : p.osc)
        o.volume = 0.5f;
    const auto c = convert (p);
    EXPECT_EQ (c->recipe.algorithm, 11);
    for (const auto* id : { "out.A", "out.B", "out.C", "out.D" })
        EXPECT_FLOAT_EQ (c->view.value (id), 0.5f) << id;
    // Four carriers leave no modulation path, so not even a zero send may appear, unlike the
    // silent chain of algorithm 0.
    for (const auto& prm : c->recipe.params)
        EXPECT_FALSE (prm.id.startsWith ("mod.")) << prm.id;
}

TEST (OperatorConversion, Tuning)
{
    // Fine 500 multiplies the ratio by 1.5. Coarse 0 gives 0.5 x 1.5 = 0.75, kept as coarse -1
    // with fine 0.5, while 3 x 1.5 = 4.5 is written as coarse 4 and fine 0.5. Ratio 32 is 60
    // semitones, written as 4 octaves and 12 semitones. Ratio 48 would be 67 and is held at 60. A
    // transposition also switches to semitones, and -0.25 semitones is written as a semifine of
    // -0.5.
    const struct Case
    {
        const char* what;
        int coarse;
        float fine, transpose;
        float expectCoarse, expectFine;   // -12345: not written
        const char* tune;                 // the tune choice, "" when not written
        float oct, semi, semifine;
        const char* note;
    } cases[] = {
        { "coarse 0 is the ratio 1/2", 0, 0, 0, -1, -12345, "", -12345, -12345, -12345, "" },
        { "coarse 0 with fine 500 is 0.75", 0, 500, 0, -1, 0.5f, "", -12345, -12345, -12345, "" },
        { "coarse 3 with fine 500 is 4.5", 3, 500, 0, 4, 0.5f, "", -12345, -12345, -12345, "" },
        { "coarse 24", 24, 0, 0, 24, -12345, "", -12345, -12345, -12345, "" },
        { "coarse 32 tunes in semitones", 32, 0, 0, -12345, -12345, "SEMI", 4, 12, -12345, "" },
        { "coarse 48 is clipped", 48, 0, 0, -12345, -12345, "SEMI", 4, 12, -12345, "OSC A TUNE 67.0 st -> 60.0 st" },
        { "a transposition of 12 semitones", 1, 0, 12, -12345, -12345, "SEMI", 1, -12345, -12345, "" },
        { "a fine transposition", 1, 0, -0.25f, -12345, -12345, "SEMI", -12345, -12345, -0.5f, "" },
    };

    for (const auto& t : cases)
    {
        auto p = withOscA ([&] (varn::OperatorOsc& o) { o.coarse = t.coarse; o.fine = t.fine; });
        p.transpose = t.transpose;
        const auto c = convert (p);
        const auto& v = c->view;
        // The number -12345 turns the check round: the parameter must then be absent, so a value
        // written needlessly fails the case just as a wrong one does.
        const auto expect = [&] (const char* id, float value)
        {
            if (juce::exactlyEqual (value, -12345.0f))
                EXPECT_FALSE (v.has (id)) << t.what << ": " << id;
            else
                EXPECT_NEAR (v.value (id), value, 1.0e-5f) << t.what << ": " << id;
        };
        expect ("op.A.coarse", t.expectCoarse);
        expect ("op.A.fine", t.expectFine);
        expect ("op.A.oct", t.oct);
        expect ("op.A.semi", t.semi);
        expect ("op.A.semifine", t.semifine);
        // A choice that was never written reads as an empty string, so the rows with an empty tune
        // also check that the ratio mode is not written out.
        EXPECT_EQ (v.choice ("op.A.tune"), juce::String (t.tune)) << t.what;
        // An empty note text has to become an empty array, because an array holding one empty
        // string would not equal it. Only clipped notes are compared, so notes of other kinds do
        // not fail a row.
        EXPECT_EQ (v.notes (kind::clipped), *t.note ? juce::StringArray (t.note) : juce::StringArray()) << t.what;
    }
}

TEST (OperatorConversion, FixedFrequency)
{
    auto p = withOscA ([] (varn::OperatorOsc& o)
    {
        o.fixedOn = true;
        o.fixedFrequency = 440.0f;
        o.fixedMultiplier = 0;
        o.velCoarseScale = 20.0f;   // not noted for a fixed oscillator: it has no ratio
    });
    p.transpose = 2.0f;
    const auto c = convert (p);
    const auto& v = c->view;
    EXPECT_EQ (v.choice ("op.A.tune"), "HZ");
    EXPECT_FLOAT_EQ (v.value ("op.A.freq"), 440.0f);
    EXPECT_FLOAT_EQ (v.value ("op.A.multi"), 1.0f);
    // All notes are compared in order, which also proves that the velocity scale set above leaves
    // no note while the frequency is fixed.
    EXPECT_EQ (v.notes(), juce::StringArray ("pitch modulation / transpose on a FIXED-frequency osc",
                                             "OSC A FIXED multiplier x0.0001 played as x0.001 (near 0 HZ)"));

    // Multiplier 0 was raised to 1 above, with a note. From there on the number passes through
    // unchanged, as 5 shows.
    p.osc[0].fixedMultiplier = 5;
    EXPECT_FLOAT_EQ (convert (p)->view.value ("op.A.multi"), 5.0f);

    // The same velocity setting is noted as soon as the oscillator has a ratio again, so the
    // silence above came from the fixed frequency.
    p.osc[0].fixedOn = false;
    EXPECT_TRUE (convert (p)->view.notes().contains ("OSC A VELOCITY -> RATIO"));
}

// Each waveform number must lead to one of three results: a wave built from partials under its own
// name, a preset wave given by name, or the noise source with no wave at all. A saw of n partials
// has n entries. A square of n has 2n - 1, since the even partials between them are stored as
// zeros, so 3 gives 5 and 32 gives 63.
TEST (OperatorConversion, Waveforms)
{
    const struct
    {
        int waveForm;
        const char* name;
        size_t partials;
    } cases[] = {
        { 1, "OP SIN 4 BIT", 64 }, { 2, "OP SIN 8 BIT", 64 }, { 3, "OP SAW 3", 3 },   { 9, "OP SAW 64", 64 },
        { 10, "OP SAW D", 64 },    { 11, "OP SQR 3", 5 },     { 16, "OP SQR 32", 63 }, { 18, "OP SQR D", 127 },
    };

    for (const auto& t : cases)
    {
        const auto c = convert (withOscA ([&] (varn::OperatorOsc& o) { o.waveForm = t.waveForm; }));
        EXPECT_EQ (c->recipe.waveNames[0], juce::String (t.name));
        const auto& ops = c->recipe.waveOps;
        // The wave is looked up by its operator number, so the check does not depend on where the
        // entry stands in the list.
        const auto it = std::find_if (ops.begin(), ops.end(), [] (const auto& w) { return w.op == 0; });
        ASSERT_NE (it, ops.end());
        EXPECT_TRUE (it->preset.isEmpty());
        EXPECT_EQ (it->amplitudes.size(), t.partials) << t.name;
        EXPECT_FLOAT_EQ (it->amplitudes[0], 1.0f) << t.name;
    }

    // Squares hold odd partials only.
    const auto square = varn::squarePartials (3, true);
    // Entry k holds partial k + 1, so the zeros at entries 1 and 3 are the missing partials 2 and
    // 4. With the flag off no partial is skipped and the result equals the saw.
    EXPECT_EQ (square, (std::vector<float> { 1.0f, 0.0f, 1.0f / 3.0f, 0.0f, 1.0f / 5.0f }));
    EXPECT_EQ (varn::squarePartials (3, false), varn::sawPartials (3));

    // A sine quantised to 16 levels: the fundamental leads, odd harmonics only, small but there.
    const auto stepped = varn::steppedSinePartials (16);
    // The 4-bit sine has 2^4 = 16 levels and the 8-bit one 2^8 = 256. Finer steps must leave
    // weaker harmonics, which the last comparison checks against the strongest one found here.
    EXPECT_FLOAT_EQ (stepped[0], 1.0f);
    EXPECT_NEAR (stepped[1], 0.0f, 1.0e-6f);
    const float odd = *std::max_element (stepped.begin() + 2, stepped.end());
    EXPECT_GT (odd, 0.005f);
    EXPECT_LT (odd, 0.2f);
    const auto fine = varn::steppedSinePartials (256);
    EXPECT_LT (*std::max_element (fine.begin() + 1, fine.end()), odd);

    // Preset waves by name; noise.
    const auto tri = convert (withOscA ([] (varn::OperatorOsc& o) { o.waveForm = 19; }));
    EXPECT_EQ (tri->recipe.waveOps[0].preset, "Triangle");
    // A preset wave is referred to by its own name, so no name for a generated wave may be set
    // beside it.
    EXPECT_TRUE (tri->recipe.waveNames[0].isEmpty());

    const auto noise = convert (withOscA ([] (varn::OperatorOsc& o) { o.waveForm = 20; }));
    EXPECT_EQ (noise->view.choice ("op.A.src"), "NOISE");
    EXPECT_EQ (noise->view.choice ("op.A.ncolour"), "WHITE");
    EXPECT_EQ (noise->view.notes(), juce::StringArray ("OSC A NOISE LOOPED played as NOISE (not pitched)"));
    // Noise replaces the oscillator's source, so no wave may be assigned to operator A as well.
    EXPECT_TRUE (std::none_of (noise->recipe.waveOps.begin(), noise->recipe.waveOps.end(), [] (const auto& w) { return w.op == 0; }));
}

TEST (OperatorConversion, UserHarmonics)
{
    const auto silent = convert (withOscA ([] (varn::OperatorOsc& o) { o.waveForm = 22; o.numHarmonics = 1; }));
    const auto& amps = silent->recipe.waveOps[0].amplitudes;
    // The harmonic count is a choice, not a number of partials: 1 stands for 32 and 2, used below,
    // for 64.
    ASSERT_EQ (amps.size(), 32u);
    // No harmonic was drawn, so the conversion puts in the fundamental alone and the wave is not
    // empty.
    EXPECT_FLOAT_EQ (amps[0], 1.0f);
    EXPECT_TRUE (std::all_of (amps.begin() + 1, amps.end(), [] (float a) { return juce::exactlyEqual (a, 0.0f); }));
    EXPECT_EQ (silent->recipe.waveNames[0], "OP USER");

    const auto drawn = convert (withOscA ([] (varn::OperatorOsc& o)
    {
        o.waveForm = 22;
        o.numHarmonics = 2;
        o.normalize = false;
        o.harmonics[0] = 1.0f;
        o.harmonics[2] = 0.5f;   // -30 dB over a 60 dB range
    }));
    const auto& a = drawn->recipe.waveOps[0].amplitudes;
    ASSERT_EQ (a.size(), 64u);
    EXPECT_FLOAT_EQ (a[0], 1.0f);
    // An undrawn harmonic is truly 0. The 60 dB scale alone would give 0.001 at its bottom end, so
    // zero has to be treated apart from it.
    EXPECT_FLOAT_EQ (a[1], 0.0f);
    // Half height lies 0.5 x 60 = 30 dB below full, and 10^(-30 / 20) is 0.0316.
    EXPECT_NEAR (a[2], 0.0316228f, 1.0e-6f);
    EXPECT_EQ (drawn->view.notes(), juce::StringArray ("OSC A USER harmonics are normalised (NORMALIZE was off)"));
}

TEST (OperatorConversion, NonSineModulatorIsNotedOnce)
{
    auto p = defaults();
    p.osc[1].waveForm = 5;
    // At 0.2 the depth is at most 0.2 x 16 = 3.2 radians, under the 5.5 one send reaches, so no
    // note about FM depth joins the one expected.
    p.osc[1].volume = 0.2f;
    p.osc[2].waveForm = 12;
    p.osc[2].volume = 0.2f;
    p.osc[3].waveForm = 7;   // silent: no note for it
    EXPECT_EQ (convert (p)->view.notes(), juce::StringArray ("FM tone: a non-sine modulator uses VARN's default partial phases"));
}

TEST (OperatorConversion, AmplitudeEnvelopes)
{
    const auto c = convert (withOscA ([] (varn::OperatorOsc& o)
    {
        o.envelope.attackTime = 20000.0f;
        o.envelope.decayTime = 10000.0f;     // x 0.7 = 7 s, limited to 3
        o.envelope.releaseTime = 1000.0f;    // x 0.65
        o.envelope.decayLevel = 0.5f;
        o.envelope.sustainLevel = 0.25f;
        o.envelope.attackSlope = 0.5f;
        o.envelope.releaseSlope = 0.0f;
    }));
    const auto& v = c->view;
    EXPECT_FLOAT_EQ (v.value ("env.A.amp.attack"), 2.0f);
    EXPECT_FLOAT_EQ (v.value ("env.A.amp.decay"), 3.0f);
    EXPECT_FLOAT_EQ (v.value ("env.A.amp.release"), 0.65f);
    // Sustain is stored relative to the peak: 0.25 / 0.5 = 0.5. The peak itself belongs to the
    // operator's level, and writing 0.25 here would apply it twice.
    EXPECT_FLOAT_EQ (v.value ("env.A.amp.sustain"), 0.5f);
    // Curves are the slopes with the sign reversed, so 0.5 becomes -0.5, and a slope of 0 is not
    // written, as the missing release curve shows. The decay slope was left at its default, which
    // comes out as -1.
    EXPECT_FLOAT_EQ (v.value ("env.A.amp.acurve"), -0.5f);
    EXPECT_FLOAT_EQ (v.value ("env.A.amp.dcurve"), -1.0f);
    EXPECT_FALSE (v.has ("env.A.amp.rcurve"));
    EXPECT_EQ (v.notes (kind::clipped), juce::StringArray ("OSC A ATTACK 20.0 s -> 2.0 s", "OSC A DECAY 7.0 s -> 3.0 s"));

    // The global time scale doubles every time at +100.
    auto slow = withOscA ([] (varn::OperatorOsc& o) { o.envelope.attackTime = 100.0f; });
    slow.envTime = 100.0f;
    EXPECT_FLOAT_EQ (convert (slow)->view.value ("env.A.amp.attack"), 0.2f);
}

TEST (OperatorConversion, EnvelopeAndOperatorNotes)
{
    // Each row edits one aspect of oscillator A and lists the exact notes it must cause. The two
    // velocity rows mark the limit: -50 is played as it is and brings no note, while -80 is held
    // at -50 and says so.
    const struct
    {
        const char* what;
        std::function<void (varn::OperatorOsc&)> edit;
        juce::StringArray notes;
    } cases[] = {
        { "sustain above the peak",
          [] (varn::OperatorOsc& o) { o.envelope.decayLevel = 0.5f; o.envelope.sustainLevel = 1.0f; },
          { "OSC A ENV decays upward (sustain above the peak): held at the peak" } },
        { "trigger mode", [] (varn::OperatorOsc& o) { o.envelope.loopMode = 4; },
          { "OSC A ENV TRIGGER: released at note-off (Operator ignores it)" } },
        { "time velocity", [] (varn::OperatorOsc& o) { o.envelope.timeVelScale = 20.0f; }, { "OSC A ENV TIME VELOCITY" } },
        { "a start level", [] (varn::OperatorOsc& o) { o.envelope.attackLevel = 0.1f; },
          { "OSC A ENV initial / end level (VARN starts and ends at 0)" } },
        { "velocity -80", [] (varn::OperatorOsc& o) { o.velScale = -80.0f; }, { "OSC A VELOCITY -80 % played as -50 %" } },
        { "velocity -50", [] (varn::OperatorOsc& o) { o.velScale = -50.0f; }, {} },
        { "free-running phase", [] (varn::OperatorOsc& o) { o.retrigger = false; },
          { "OSC A free-running phase approximated by RANDOM start phase" } },
    };

    for (const auto& t : cases)
    {
        // A negative velocity scale also brings the velocity-fit note, tested on its own.
        juce::StringArray notes;
        // The converted pair is a temporary that may be gone once the loop begins, so this relies
        // on notes() returning an array of its own and not a reference into the view.
        for (const auto& n : convert (withOscA (t.edit))->view.notes())
            if (! n.startsWith ("VELOCITY: "))
                notes.add (n);
        EXPECT_EQ (notes, t.notes) << t.what;
    }

    // Trigger mode with nothing to sustain releases over the decay's time.
    const auto trig = convert (withOscA ([] (varn::OperatorOsc& o)
    {
        o.envelope.loopMode = 4;
        o.envelope.sustainLevel = 0.0f;
        o.envelope.decayTime = 2000.0f;
        o.envelope.releaseTime = 100.0f;
    }));
    // The decay of 2 s x 0.7 gives 1.4 s. The preset's own release would have given 0.1 s x 0.65 =
    // 0.065 s, so the value shows which of the two times was used.
    EXPECT_FLOAT_EQ (trig->view.value ("env.A.amp.release"), 1.4f);

    const auto settings = convert (withOscA ([] (varn::OperatorOsc& o) { o.keyScale = 50.0f; o.phase = 25.0f; o.retrigger = false; }));
    EXPECT_FLOAT_EQ (settings->view.value ("op.A.keytrack"), 0.5f);
    // Phase is a percentage of a turn, so 25 becomes 90 degrees. The start phase is still written
    // when the free-running oscillator also gets full phase randomness.
    EXPECT_FLOAT_EQ (settings->view.value ("op.A.phase"), 90.0f);
    EXPECT_FLOAT_EQ (settings->view.value ("op.A.phaserand"), 1.0f);
}

TEST (OperatorConversion, VelocityResponseNote)
{
    // At the default velocity scale the closest fit improves too little to mention.
    EXPECT_TRUE (convert (defaults())->recipe.notes.empty());

    // Without velocity response the best fit is no sensitivity at all.
    EXPECT_EQ (convert (withOscA ([] (varn::OperatorOsc& o) { o.velScale = 0.0f; }))->view.notes(),
               juce::StringArray ("VELOCITY: Operator's response is closest to SETTINGS V.SENS 0 % (instance settings, not changed)"));

    // A steep response fits with a curve.
    const auto steep = convert (withOscA ([] (varn::OperatorOsc& o) { o.velScale = 100.0f; }))->view.notes (kind::approximated);
    // Stops the test unless there is exactly one note, since the next lines read the first. They
    // check only parts of its text, because the percentage and curve come out of a fit.
    ASSERT_EQ (steep.size(), 1);
    EXPECT_TRUE (steep[0].startsWith ("VELOCITY: Operator's response is closest to SETTINGS V.SENS ")) << steep[0];
    EXPECT_TRUE (steep[0].contains (" %, CURVE ")) << steep[0];

    const varn::OperatorImportTuning tuning;
    // Velocity 64 is the neutral point with a gain of 1. At 127 a scale of 50 gives 2.17, and
    // doubling the scale gives only 2.5, so the gain does not grow in proportion. Scales under -50
    // act like -50, and the gain at the soft end stops at 0.
    EXPECT_FLOAT_EQ (varn::velocityGain (tuning, 50.0f, 64.0f), 1.0f);
    EXPECT_FLOAT_EQ (varn::velocityGain (tuning, 100.0f, 127.0f), 2.5f);
    EXPECT_FLOAT_EQ (varn::velocityGain (tuning, -100.0f, 1.0f), varn::velocityGain (tuning, -50.0f, 1.0f));
    EXPECT_FLOAT_EQ (varn::velocityGain (tuning, 100.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (varn::velocityGain (tuning, 50.0f, 127.0f), 2.17f);
}

TEST (OperatorConversion, Voices)
{
    // The preset holds a position in a list of voice counts, so 1 means 2 voices, 5 means 6 and 11
    // means 20. Position 0 selects mono and writes no count. Counts above 16 are limited to 16
    // with a note, and the count is then left out, as it is for position 10.
    const struct
    {
        int numVoices;
        float count;   // -12345: not written
        const char* mode;
        const char* note;
    } cases[] = {
        { 0, -12345, "MONO", "" }, { 1, 2, "", "" },     { 5, 6, "", "" },
        { 10, -12345, "", "" },    { 11, -12345, "", "VOICES 20 -> 16" }, { 13, -12345, "", "VOICES 32 -> 16" },
    };
    for (const auto& t : cases)
    {
        auto p = defaults();
        p.numVoices = t.numVoices;
        const auto c = convert (p);
        if (juce::exactlyEqual (t.count, -12345.0f))
            EXPECT_FALSE (c->view.has ("voice.count")) << t.numVoices;
        else
            EXPECT_FLOAT_EQ (c->view.value ("voice.count"), t.count) << t.numVoices;
        EXPECT_EQ (c->view.choice ("voice.mode"), juce::String (t.mode)) << t.numVoices;
        EXPECT_EQ (c->view.notes (kind::clipped), *t.note ? juce::StringArray (t.note) : juce::StringArray()) << t.numVoices;
    }

    auto p = defaults();
    p.portamentoOn = true;
    p.portamentoTime = 5000.0f;
    p.retriggerMode = true;
    p.panoramaKeyScale = 10.0f;
    p.tone = 0.5f;
    p.pitchBendRange = 12.0f;
    const auto c = convert (p);
    // The glide of 5000 ms is limited to 2 s.
    EXPECT_FLOAT_EQ (c->view.value ("voice.glide"), 2.0f);
    // Settings with no counterpart in the recipe are listed as skipped, in this order. The bend
    // range also names its value, so the player can set it by hand.
    EXPECT_EQ (c->view.notes (kind::skipped),
               juce::StringArray ("RETRIGGER MODE (poly)", "PANORAMA KEY SCALE", "TONE", "BEND RANGE was 12.0 st (set it in SETTINGS)"));
}

TEST (OperatorConversion, PanAndSpreadOnCarriers)
{
    auto p = defaults();
    p.algorithm = 7;   // B->A and D->C: carriers A and C
    p.panorama = -0.5f;
    p.panoramaRndScale = 50.0f;
    p.spreadAmount = 40.0f;
    const auto c = convert (p);
    const auto& v = c->view;
    // Pan and spread belong to the whole preset, but they are written to each carrier. Spread
    // becomes two unison voices with a detune of 0.1 for an amount of 40.
    for (const auto* l : { "A", "C" })
    {
        const juce::String op = juce::String ("op.") + l + ".";
        EXPECT_FLOAT_EQ (v.value (op + "pan"), -0.5f);
        EXPECT_FLOAT_EQ (v.value (op + "uni"), 2.0f);
        EXPECT_FLOAT_EQ (v.value (op + "det"), 0.1f);
        const auto rnd = v.routesTo (op + "pan");
        ASSERT_EQ (rnd.size(), 1u);
        EXPECT_EQ (rnd[0].source, 12);
        // A random pan amount of 50 gives a depth of 0.25. The route is bipolar, so it moves the
        // sound to either side of the fixed pan of -0.5.
        EXPECT_FLOAT_EQ (rnd[0].depth, 0.25f);
        EXPECT_TRUE (rnd[0].bipolar);
    }
    // B and D only modulate. Detuned unison on them would change the FM tone instead of widening
    // the sound, so neither pan nor unison may be written there.
    EXPECT_FALSE (v.has ("op.B.pan"));
    EXPECT_FALSE (v.has ("op.D.uni"));
}
