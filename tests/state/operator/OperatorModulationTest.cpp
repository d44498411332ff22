// Converting Operator's modulation: looping envelopes on MOD generators, the LFO, the pitch
// envelope, the filter with its envelope, the shaper and the controller connections.
#include "PresetText.h"
#include "params/ValueFormats.h"
#include "ui/harmonics/Shapes.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::RecipeView;
namespace kind = varn::importNoteKind;

// A recipe together with the view the tests read it through. The view is built from the recipe, so
// the recipe must stay declared first: members are initialised in order of declaration.
struct Converted
{
    varn::OperatorImportRecipe recipe;
    RecipeView view { recipe };

    // Finds the curve drawn for generator n, counted from 0, so 0 is MOD01. It returns null when
    // there is none, and the last one if an index occurs twice. The pointer reaches into the
    // recipe and is valid only as long as this object lives.
    const palix::PatchRecipe::CurveEntry* curve (int n) const
    {
        const palix::PatchRecipe::CurveEntry* found = nullptr;
        for (const auto& c : recipe.curves)
            if (c.index == n)
                found = &c;
        return found;
    }
};

// The object is created empty and filled in place, and the view then shows the result. It stays on
// the heap so that handing it to a test does not move the recipe away from under its view.
std::unique_ptr<Converted> convert (const varn::OperatorPreset& p)
{
    auto c = std::make_unique<Converted>();
    varn::convertOperatorPreset (c->recipe, p, varn::OperatorImportTuning());
    return c;
}

// Drops the notes that start with the prefix and keeps the rest in order, for tests that care
// about the other notes only.
juce::StringArray notesWithout (const Converted& c, const char* prefix)
{
    juce::StringArray kept;
    for (const auto& n : c.view.notes())
        if (! n.startsWith (prefix))
            kept.add (n);
    return kept;
}

// Four carriers at half volume (EZ algorithm 11).
varn::OperatorPreset fourCarriers()
{
    varn::OperatorPreset p;
    p.algorithm = 10;
    // The half volume comes back in the tests as an output level of 0.5, or as a route depth of
    // 0.5 once a generator takes over the level.
    for (auto& o : p.osc)
        o.volume = 0.5f;
    return p;
}

// Times are in milliseconds and one pass lasts attack + decay + loop time, so looping (200) gives
// 10 + 100 + 200 = 310 ms. Envelopes with different loop times have different curves and cannot
// share a generator.
varn::OperatorEnvelope looping (float loopTimeMs)
{
    auto e = varn::OperatorEnvelope::oscillatorA();
    e.loopMode = 1;
    e.attackTime = 10.0f;
    e.decayTime = 100.0f;
    e.loopTime = loopTimeMs;
    e.sustainLevel = 0.5f;
    return e;
}
} // namespace

TEST (OperatorModulation, EqualLoopingEnvelopesShareOneGenerator)
{
    auto p = fourCarriers();
    p.osc[0].envelope = looping (200.0f);
    p.osc[1].envelope = looping (200.0f);
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_EQ (v.notes (kind::approximated),
               juce::StringArray ("OSC A ENV LOOP played by MOD01 (one cycle for every voice, restarts at each note-on)",
                                  "OSC B ENV LOOP played by MOD01 (one cycle for every voice, restarts at each note-on)"));
    ASSERT_NE (c->curve (0), nullptr);
    // No second curve exists, so B really reuses the first generator and was not given a copy of
    // it.
    EXPECT_EQ (c->curve (1), nullptr);
    EXPECT_EQ (v.choice ("modparam.0.mode"), "LOOP");

    // The carriers are heard through the generator and hold their sustain at 1.
    for (const auto* l : { "A", "B" })
    {
        const juce::String out = juce::String ("out.") + l;
        // The fixed level drops to 0 because the route now supplies it. If both stayed, the
        // carrier would sound between the loop's peaks and be too loud on them.
        EXPECT_FLOAT_EQ (v.value (out), 0.0f);
        const auto routes = v.routesTo (out);
        ASSERT_EQ (routes.size(), 1u);
        EXPECT_EQ (routes[0].source, 0);
        EXPECT_FLOAT_EQ (routes[0].depth, 0.5f);
        EXPECT_FALSE (routes[0].bipolar);
        // The amplitude envelope must stay open after its decay; its own sustain of 0.5 would
        // otherwise be multiplied with the level the curve already draws.
        EXPECT_FLOAT_EQ (v.value ("env." + juce::String (l) + ".amp.sustain"), 1.0f);
    }
    EXPECT_FLOAT_EQ (v.value ("out.C"), 0.5f);

    // One cycle: attack 10 ms, decay 100 ms, loop 200 ms; it settles at the sustain of 0.5.
    const auto& pts = c->curve (0)->points;
    ASSERT_EQ (pts.size(), 12u);
    EXPECT_FLOAT_EQ (pts[0], 0.0f);
    EXPECT_NEAR (pts[1], 0.5f, 1.0e-5f);
    EXPECT_NEAR (pts[3], 0.01f / 0.31f, 1.0e-4f);   // the attack
    EXPECT_FLOAT_EQ (pts[4], 1.0f);
    EXPECT_NEAR (pts[6], 0.11f / 0.31f, 1.0e-4f);    // the decay
    EXPECT_FLOAT_EQ (pts[7], 0.5f);
    EXPECT_FLOAT_EQ (pts[9], 1.0f);
    EXPECT_NEAR (v.value ("modparam.0.rate"), 1.0f / 0.31f, 1.0e-3f);
}

TEST (OperatorModulation, GeneratorsRunOut)
{
    // The LFO takes MOD01 and a looping pitch envelope MOD02, so a third looping oscillator
    // envelope finds no generator.
    auto p = fourCarriers();
    p.lfoOn = true;
    p.pitchEnvOn = true;
    p.pitchEnvelope.loopMode = 1;
    // Three different loop times rule out sharing, so each envelope asks for a generator of its
    // own. With MOD01 and MOD02 taken, A gets MOD03, B gets MOD04 and C is left over.
    p.osc[0].envelope = looping (100.0f);
    p.osc[1].envelope = looping (200.0f);
    p.osc[2].envelope = looping (300.0f);
    const auto c = convert (p);

    const auto notes = c->view.notes();
    EXPECT_TRUE (notes.contains ("OSC A ENV LOOP played by MOD03 (one cycle for every voice, restarts at each note-on)"));
    EXPECT_TRUE (notes.contains ("OSC B ENV LOOP played by MOD04 (one cycle for every voice, restarts at each note-on)"));
    EXPECT_EQ (c->view.notes (kind::skipped).indexOf ("OSC C ENV LOOP (no free MOD slot)"), 0);
    EXPECT_TRUE (notes.contains ("PITCH ENV LOOP drawn as a looping MOD02 curve (one for every voice)"));
    // Without a generator C must keep its plain output level; had it been set to 0 as for a routed
    // carrier, the oscillator would be silent.
    EXPECT_FLOAT_EQ (c->view.value ("out.C"), 0.5f);
}

TEST (OperatorModulation, BeatLoopsAreSyncedAndNotedOnce)
{
    auto p = fourCarriers();
    for (int l : { 0, 1 })
    {
        p.osc[(size_t) l].envelope = looping (100.0f);
        p.osc[(size_t) l].envelope.loopMode = 2;
        p.osc[(size_t) l].envelope.repeatTime = 3;   // 1/16 at 120 BPM: 0.125 s
    }
    p.osc[1].envelope.attackTime = 20.0f;   // a different curve: its own generator
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_EQ (v.notes().indexOf ("ENV LOOP BEAT / SYNC: repeat length is a best guess; segments drawn at 120 BPM"), 0);
    // Two envelopes but three notes: the remark about the guessed repeat length is shared and not
    // repeated for the second envelope.
    EXPECT_EQ (v.notes().size(), 3);
    for (const auto* s : { "0", "1" })
    {
        const juce::String prefix = juce::String ("modparam.") + s + ".";
        EXPECT_FLOAT_EQ (v.value (prefix + "sync"), 1.0f);
        EXPECT_EQ (v.choice (prefix + "feel"), "STRAIGHT");
        // With sync on, the rate parameter carries a note division instead of a frequency, encoded
        // by syncRateValue.
        EXPECT_FLOAT_EQ (v.value (prefix + "rate"), varn::syncRateValue (9));
    }

    // The rate parameter's own range maps the value back to division 9 of 13.
    const juce::NormalisableRange<float> rate (0.0f, 100.0f, 0.0f, std::log (0.5f) / std::log (0.06f));
    EXPECT_NEAR (rate.convertTo0to1 (varn::syncRateValue (9)), 9.0f / 13.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (varn::syncRateValue (0), 0.0f);
    EXPECT_FLOAT_EQ (varn::syncRateValue (13), 100.0f);

    // Only the first oscillator changes to mode 3 while the second stays in mode 2. The shared
    // note still comes first and gains the remark about the grid.
    p.osc[0].envelope.loopMode = 3;
    EXPECT_EQ (convert (p)->view.notes()[0], "ENV LOOP BEAT / SYNC: repeat length is a best guess; segments drawn at 120 BPM, "
                                              "first repeat not snapped to the 16th grid");
}

TEST (OperatorModulation, SimplePitchEnvelopeIsEnv2)
{
    varn::OperatorPreset p;
    p.pitchEnvOn = true;   // the default shape: starts at +12 and decays to 0
    p.pitchEnvelope.decayTime = 300.0f;
    // Each oscillator can opt out of the pitch envelope; B does, so it gets neither a route nor
    // the semitone tuning that A needs.
    p.osc[1].pitchEnvOn = false;
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_FLOAT_EQ (v.value ("menv.2.attack"), 0.001f);
    EXPECT_FLOAT_EQ (v.value ("menv.2.decay"), 0.3f);
    EXPECT_FLOAT_EQ (v.value ("menv.2.sustain"), 0.0f);
    EXPECT_FLOAT_EQ (v.value ("menv.2.release"), 0.05f);
    EXPECT_FLOAT_EQ (v.value ("menv.2.dcurve"), -1.0f);
    EXPECT_FLOAT_EQ (v.value ("menv.2.rcurve"), -1.0f);
    EXPECT_FALSE (v.has ("menv.2.acurve"));

    const auto a = v.routesTo ("op.A.semi");
    ASSERT_EQ (a.size(), 1u);
    // Sources 0 and up are the MOD generators, while 13 is the second modulation envelope and 14,
    // used for the filter further down, the third.
    EXPECT_EQ (a[0].source, 13);
    // Depth on this target is measured against 12 semitones, so a start at +12 gives the full 1.0.
    EXPECT_FLOAT_EQ (a[0].depth, 1.0f);
    EXPECT_FALSE (a[0].bipolar);
    EXPECT_TRUE (v.routesTo ("op.B.semi").empty());
    // Pitch modulation tunes in semitones.
    EXPECT_EQ (v.choice ("op.A.tune"), "SEMI");
    EXPECT_EQ (v.choice ("op.B.tune"), "");
}

TEST (OperatorModulation, OtherPitchEnvelopesAreCurves)
{
    varn::OperatorPreset p;
    p.pitchEnvOn = true;
    auto& e = p.pitchEnvelope;
    e.attackLevel = 0.0f;
    e.decayLevel = 24.0f;
    // A shape that rises to +24 and rests at -12 does not fit an envelope that decays from its
    // peak to a sustain between 0 and 1, so it has to be drawn as a curve.
    e.sustainLevel = -12.0f;
    e.attackTime = 100.0f;
    e.decayTime = 300.0f;
    p.pitchEnvDestB = { 7, 50.0f };
    const auto c = convert (p);

    // The curve sits at index 1 although the LFO is off: the pitch envelope keeps MOD02 and does
    // not move up into the unused MOD01.
    ASSERT_NE (c->curve (1), nullptr);
    // Levels map -24..+24 semitones onto 0..1 with 0.5 as no change: 0 gives 0.5, +24 gives 1 and
    // -12 gives 0.25. The attack ends at 100/400 = 0.25 of the curve, and 400 ms in all means a
    // rate of 2.5 Hz.
    EXPECT_EQ (c->curve (1)->points, (std::vector<float> { 0.0f, 0.5f, 0.0f, 0.25f, 1.0f, 0.0f, 1.0f, 0.25f, 0.0f }));
    EXPECT_EQ (c->view.choice ("modparam.1.mode"), "1SHOT");
    EXPECT_FLOAT_EQ (c->view.value ("modparam.1.rate"), 2.5f);
    // The swing is wider than the 12 semitones a semitone route covers, so the octave parameter is
    // the target here.
    const auto a = c->view.routesTo ("op.A.oct");
    ASSERT_EQ (a.size(), 1u);
    EXPECT_EQ (a[0].source, 1);
    EXPECT_FLOAT_EQ (a[0].depth, 0.5f);
    EXPECT_TRUE (a[0].bipolar);
    EXPECT_EQ (c->view.notes(), juce::StringArray ("PITCH ENV drawn as a one-shot MOD02 curve (release and end level dropped)",
                                                    "PITCH ENV DEST B -> DEST #7 (destination not known)"));
}

TEST (OperatorModulation, VeryShortCyclesLastTenMilliseconds)
{
    // The shortest loop Operator allows (0.1 ms attack, 1 ms decay, 0.2 ms loop).
    auto p = fourCarriers();
    // The cycle adds up to 0.1 + 1 + 0.2 = 1.3 ms, about 769 Hz. The rate parameter ends at 100,
    // so the cycle is held at 10 ms and a note is added.
    p.osc[0].envelope = looping (0.2f);
    p.osc[0].envelope.attackTime = 0.1f;
    p.osc[0].envelope.decayTime = 1.0f;
    const auto loop = convert (p);
    EXPECT_EQ (loop->view.notes (kind::clipped), juce::StringArray ("OSC A ENV LOOP shortened to 10 ms"));
    EXPECT_FLOAT_EQ (loop->view.value ("modparam.0.rate"), 100.0f);

    // A pitch curve of 1.1 ms in all.
    varn::OperatorPreset q;
    q.pitchEnvOn = true;
    q.pitchEnvelope.attackLevel = 0.0f;
    q.pitchEnvelope.decayLevel = 24.0f;
    q.pitchEnvelope.sustainLevel = -12.0f;
    q.pitchEnvelope.attackTime = 0.1f;
    q.pitchEnvelope.decayTime = 1.0f;
    const auto curve = convert (q);
    EXPECT_EQ (curve->view.notes (kind::clipped), juce::StringArray ("PITCH ENV shortened to 10 ms"));
    EXPECT_FLOAT_EQ (curve->view.value ("modparam.1.rate"), 100.0f);
    ASSERT_NE (curve->curve (1), nullptr);
    // Measured against the 10 ms cycle the 0.1 ms attack is 0.01; against the 1.1 ms of the drawn
    // segments it would be about 0.09.
    EXPECT_NEAR (curve->curve (1)->points[3], 0.01f, 1.0e-6f);   // the attack, no shorter than 1 % of the curve
}

TEST (OperatorModulation, Lfo)
{
    varn::OperatorPreset p;
    p.lfoOn = true;
    // The range selects how the rate is read: in range 1 the top value 127 means 12000 Hz, in
    // range 0 the value 0 means 0.02 Hz, and range 2 uses the synced rate instead.
    p.lfoRange = 1;
    p.lfoRate = 127.0f;
    p.lfoType = 6;
    p.lfoAmount = 1.0f;
    p.filterLfoOn = true;
    // The first index is the controller and the second its slot; the pair holds the destination
    // and the amount. At rest the wheel leaves 1 - 50/100 = half of the LFO amount, which is why
    // the depths below are halved.
    p.ctrlDest[2][0] = { 18, 50.0f };   // the mod wheel lowers the LFO amount
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_FLOAT_EQ (v.value ("modparam.0.rate"), 100.0f);
    EXPECT_EQ (v.notes(), juce::StringArray ("LFO NOISE shape played as S&H", "LFO 12000.0 HZ is audio rate -> 100.0 HZ",
                                             "MOD WHEEL -> LFO AMOUNT: played at rest (controller at 0)"));
    EXPECT_EQ (v.notes (kind::clipped), juce::StringArray ("LFO 12000.0 HZ is audio rate -> 100.0 HZ"));
    EXPECT_EQ (c->curve (0)->points, varn::lfoShapePoints (6));

    // Half depth: 1.4 semitones x 0.5 on A's pitch, 12 x 0.5 on the cutoff.
    const auto pitch = v.routesTo ("op.A.semi");
    ASSERT_EQ (pitch.size(), 1u);
    EXPECT_EQ (pitch[0].source, 0);
    // 1.4 x 0.5 = 0.7 semitones, divided by the 12 of the semitone target, is about 0.058.
    EXPECT_NEAR (pitch[0].depth, 0.7f / 12.0f, 1.0e-6f);
    EXPECT_TRUE (pitch[0].bipolar);
    const auto cutoff = v.routesTo ("filter.0.cutoff");
    ASSERT_EQ (cutoff.size(), 1u);
    // Cutoff depths are semitones divided by 119.6, here 6/119.6, about 0.05. The filter tests
    // below use the same scale.
    EXPECT_NEAR (cutoff[0].depth, 6.0f / 119.6f, 1.0e-6f);

    // Synced and free-running; the default low range.
    p.lfoRange = 2;
    p.lfoRateSynced = 12;   // 1/16
    p.lfoRetrigger = false;
    // Everything not set again, such as the noise shape and the mod wheel connection, is still in
    // force for this second conversion.
    const auto s = convert (p);
    EXPECT_FLOAT_EQ (s->view.value ("modparam.0.rate"), varn::syncRateValue (9));
    EXPECT_FLOAT_EQ (s->view.value ("modparam.0.sync"), 1.0f);
    EXPECT_EQ (s->view.choice ("modparam.0.feel"), "STRAIGHT");
    EXPECT_EQ (s->view.choice ("modparam.0.mode"), "FREE");
    EXPECT_TRUE (s->view.notes().contains ("LFO SYNC rate is a best guess"));

    p.lfoRange = 0;
    p.lfoRate = 0.0f;
    EXPECT_FLOAT_EQ (convert (p)->view.value ("modparam.0.rate"), 0.02f);

    // What the LFO has no counterpart for.
    varn::OperatorPreset q;
    q.lfoOn = true;
    q.pitchEnvOn = true;
    q.lfoEnvelope.attackTime = 50.0f;
    q.lfoRateKeyScale = 0.5f;
    q.lfoAmountVelScale = 0.5f;
    q.lfoDestB = { 3, 20.0f };
    // The comparison is exact, so it fixes the order of the notes as well as their wording. The
    // last one appears because the pitch envelope is on together with the LFO.
    EXPECT_EQ (convert (q)->view.notes (kind::skipped),
               juce::StringArray ("LFO DEST B -> DEST #3 (destination not known)", "LFO ENVELOPE", "LFO RATE KEY SCALE",
                                  "LFO AMOUNT VELOCITY", "PITCH ENV -> LFO RATE"));
}

TEST (OperatorModulation, FilterTypes)
{
    const struct
    {
        // The circuit selects a variant of the same type: lowpass becomes Diode or Ladder, while a
        // highpass stays a plain highpass with a note.
        int type, circuit;
        // Read for type 4 only in these rows. 0.48 and 0.97 lie close enough to a plain type to
        // pass without a note; 0.4 and 0.375 do not, and the change from Highpass to Bandpass
        // falls between those two.
        float morph;
        // -1 means the preset has no Live 9 type. A value of 0 or more decides type and slope by
        // itself, so the rows with type 0 can still end as Bandpass or Notch. An unknown number
        // falls back to Lowpass 24 with a note.
        int legacy;
        const char *caption, *slope, *note;
    } cases[] = {
        { 0, 0, 0, -1, "Lowpass", "24dB", "" },
        { 0, 2, 0, -1, "Diode", "24dB", "FILTER circuit approximated" },
        { 0, 4, 0, -1, "Ladder", "24dB", "FILTER circuit approximated" },
        { 1, 3, 0, -1, "Highpass", "24dB", "FILTER circuit approximated" },
        { 2, 0, 0, -1, "Bandpass", "24dB", "" },
        { 3, 0, 0, -1, "Notch", "24dB", "" },
        { 4, 0, 0.48f, -1, "Highpass", "24dB", "" },
        { 4, 0, 0.4f, -1, "Highpass", "24dB", "FILTER MORPH approximated by the nearest type" },
        { 4, 0, 0.375f, -1, "Bandpass", "24dB", "FILTER MORPH approximated by the nearest type" },
        { 4, 0, 0.97f, -1, "Lowpass", "24dB", "" },
        { 0, 0, 0, 2, "Ladder", "24dB", "" },
        { 0, 0, 0, 5, "Bandpass", "12dB", "" },
        { 0, 0, 0, 10, "Highpass", "24dB", "FILTER Live 9 ladder circuit played as the 24 dB filter" },
        { 0, 0, 0, 13, "Notch", "24dB", "" },
        { 0, 0, 0, 15, "Lowpass", "24dB", "FILTER Live 9 type 15 unknown, played as LOWPASS 24" },
    };

    for (const auto& t : cases)
    {
        varn::OperatorPreset p;
        p.filterType = t.type;
        p.filterCircuitLpHp = t.circuit;
        p.filterMorph = t.morph;
        p.filterLegacyType = t.legacy;
        const auto c = convert (p);
        EXPECT_EQ (c->view.choice ("filter.0.type"), juce::String (t.caption)) << t.type << " " << t.morph << " " << t.legacy;
        EXPECT_EQ (c->view.choice ("filter.0.slope"), juce::String (t.slope)) << t.legacy;
        // An empty note in the table means that no note at all is allowed, so a stray remark fails
        // the row too.
        EXPECT_EQ (c->view.notes(), *t.note ? juce::StringArray (t.note) : juce::StringArray()) << t.type << " " << t.legacy;
    }

    varn::OperatorPreset p;
    p.filterSlope = false;
    p.filterFrequency = 1000.0f;
    p.filterResonance = 1.25f;
    p.filterDrive = 12.0f;
    p.filterKeyScale = 150.0f;
    p.filterVelScale = 50.0f;
    const auto c = convert (p);
    const auto& v = c->view;
    EXPECT_EQ (v.choice ("filter.0.slope"), "12dB");
    EXPECT_FLOAT_EQ (v.value ("filter.0.on"), 1.0f);
    EXPECT_FLOAT_EQ (v.value ("filter.0.cutoff"), (float) palix::hzToLogPosition (1000.0));
    // Units change on the way: resonance 1.25 becomes 0.625 by halving, drive 12 becomes 0.5 of
    // 24, and key tracking of 150 % is held at 1 and noted.
    EXPECT_FLOAT_EQ (v.value ("filter.0.res"), 0.625f);
    EXPECT_FLOAT_EQ (v.value ("filter.0.drive"), 0.5f);
    EXPECT_FLOAT_EQ (v.value ("filter.0.keytrack"), 1.0f);
    EXPECT_EQ (v.notes(), juce::StringArray ("FILTER KEY 150.0 % limited to 0..100 %"));
    const auto vel = v.routesTo ("filter.0.cutoff");
    ASSERT_EQ (vel.size(), 1u);
    EXPECT_EQ (vel[0].source, 9);
    // Source 9 is velocity. A velocity scale of 50 arrives as 12 semitones, so 100 would stand for
    // 24.
    EXPECT_NEAR (vel[0].depth, 12.0f / 119.6f, 1.0e-6f);

    p.filterOn = false;
    const auto off = convert (p);
    EXPECT_FLOAT_EQ (off->view.value ("filter.0.on"), 0.0f);
    // A filter that is off writes its switch and leaves the cutoff out of the recipe, even though
    // the preset still carries a frequency.
    EXPECT_FALSE (off->view.has ("filter.0.cutoff"));
}

TEST (OperatorModulation, FilterEnvelope)
{
    varn::OperatorPreset p;
    p.filterEnvAmount = 60.0f;
    // A reference into the preset, so the later changes to e reach the second conversion.
    auto& e = p.filterEnvelope;
    e.decayLevel = 0.5f;
    e.sustainLevel = 0.25f;
    e.attackTime = 30.0f;
    e.attackSlope = 0.5f;
    e.loopMode = 4;
    e.attackLevel = 0.2f;
    const auto c = convert (p);
    const auto& v = c->view;

    EXPECT_FLOAT_EQ (v.value ("menv.3.attack"), 0.03f);
    EXPECT_FLOAT_EQ (v.value ("menv.3.decay"), 0.6f);
    // VARN's envelope peaks at 1, so the levels are rescaled by the peak of 0.5: sustain becomes
    // 0.25/0.5 = 0.5, and the route takes the peak instead, 60 x 0.5 = 30 semitones.
    EXPECT_FLOAT_EQ (v.value ("menv.3.sustain"), 0.5f);
    EXPECT_FLOAT_EQ (v.value ("menv.3.release"), 0.05f);
    // The slope changes sign on the way: +0.5 in the preset is a curve of -0.5 here.
    EXPECT_FLOAT_EQ (v.value ("menv.3.acurve"), -0.5f);
    const auto env = v.routesTo ("filter.0.cutoff");
    ASSERT_EQ (env.size(), 1u);
    EXPECT_EQ (env[0].source, 14);
    EXPECT_NEAR (env[0].depth, 30.0f / 119.6f, 1.0e-6f);
    EXPECT_EQ (v.notes(), juce::StringArray ("FILTER ENV TRIGGER: released at note-off (Operator ignores it)",
                                             "FILTER ENV initial / end level (VARN starts and ends at 0)"));

    // A looping filter envelope is played by a free MOD generator instead.
    e.loopMode = 1;
    // The start level goes back to 0 so that the loop note is the only one expected.
    e.attackLevel = 0.0f;
    const auto l = convert (p);
    EXPECT_EQ (l->view.notes(), juce::StringArray ("FILTER ENV LOOP played by MOD01 (one cycle for every voice)"));
    const auto loop = l->view.routesTo ("filter.0.cutoff");
    ASSERT_EQ (loop.size(), 1u);
    EXPECT_EQ (loop[0].source, 0);
    // The envelope must be left out once the generator plays the loop, or the cutoff would be
    // described twice.
    EXPECT_FALSE (l->view.has ("menv.3.attack"));
}

TEST (OperatorModulation, Shaper)
{
    const struct
    {
        int type;
        float drive;
        const char* unit;
        // Expected settings p0, p1 and so on. In the distortion rows p0 follows the drive and
        // stays at 0 for a negative one. p2 picks one of seven equal steps by its middle: 1.5/7 =
        // 0.214 is the middle of the second step.
        std::vector<float> values;
    } cases[] = {
        { 1, 0.0f, "DISTORTION", { 0.0f, 0.5f, 0.5f / 7.0f, 0.5f, 0.0f, 1.0f } },
        { 2, -6.0f, "DISTORTION", { 0.0f, 0.5f, 1.5f / 7.0f, 0.5f, 0.0f, 1.0f } },
        { 3, 12.0f, "DISTORTION", { 0.458f, 0.5f, 4.5f / 7.0f, 0.5f, 0.0f, 1.0f } },
        { 4, 0.0f, "DEGRADE", { 0.894f, 0.0f, 0.5f, 0.0f, 0.0f } },
    };
    for (const auto& t : cases)
    {
        varn::OperatorPreset p;
        p.shaperType = t.type;
        p.shaperDrive = t.drive;
        p.shaperDryWet = 40.0f;
        const auto c = convert (p);
        EXPECT_EQ (c->view.choice ("fx.0.type"), juce::String (t.unit));
        EXPECT_FLOAT_EQ (c->view.value ("fx.0.mix"), 0.4f);
        EXPECT_EQ (c->recipe.fxSlotCount, 1);
        // The bound is the row's own length, since the distortion rows list six settings and the
        // DEGRADE row five.
        for (size_t i = 0; i < t.values.size(); ++i)
            EXPECT_NEAR (c->view.value ("fx.0.p" + juce::String ((int) i)), t.values[i], 1.0e-3f) << t.type << " p" << i;
        EXPECT_EQ (c->view.notes(), t.type == 4 ? juce::StringArray ("SHAPER 4 BIT mapped to DESTROY (4 bits)") : juce::StringArray());
    }

    varn::OperatorPreset dry;
    dry.shaperType = 2;
    dry.shaperDryWet = 0.0f;
    // Fully dry means the shaper cannot be heard, so no effect slot is spent on it.
    EXPECT_EQ (convert (dry)->recipe.fxSlotCount, 0);
}

TEST (OperatorModulation, ControllerConnectionsWithoutCounterpart)
{
    varn::OperatorPreset p;
    // An amount of 0.01 is just large enough to be reported, while 0.009 in the next slot is
    // dropped without a note.
    p.velDest[0] = { 5, 0.01f };
    p.velDest[1] = { 6, 0.009f };   // too small to matter
    // Size counts, not sign, so a negative amount is reported as well.
    p.keyDest[1] = { 23, -40.0f };
    p.ctrlDest[0][1] = { 18, 30.0f };   // the LFO amount, with the LFO off: noted here
    p.ctrlDest[1][0] = { 0, 80.0f };    // no destination
    EXPECT_EQ (convert (p)->view.notes(),
               juce::StringArray ("VELOCITY -> DEST #5 (destination not known)", "KEY -> DEST #23 (destination not known)",
                                  "AFTERTOUCH -> DEST #18 (destination not known)"));

    // With the LFO on, destination 18 is handled with the LFO and described there. That note is
    // filtered out, and the aftertouch must no longer appear as an unknown destination.
    p.lfoOn = true;
    EXPECT_EQ (notesWithout (*convert (p), "AFTERTOUCH -> LFO"),
               juce::StringArray ("VELOCITY -> DEST #5 (destination not known)", "KEY -> DEST #23 (destination not known)"));
}
