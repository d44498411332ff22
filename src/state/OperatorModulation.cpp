/*
 * Translates a preset's looping envelopes, LFO, pitch envelope, filter and shaper into generators,
 * envelopes, routes and effects of a recipe, with notes on what was approximated, clipped or
 * skipped. Four generators are shared through the allocator: initAllocator must reserve those of
 * the LFO and the pitch curve before loopingEnvelopes hands out the rest. loopingEnvelopes must in
 * turn run before filter, which reads filterEnvLoopSlot to choose between a generator and envelope
 * 3. lfo and pitchEnvelope write to their reserved generators directly instead of going through
 * allocate.
 */
#include "state/OperatorConverter.h"

#include "params/ChoiceNames.h"
#include "params/ValueFormats.h"
#include "ui/fm/EzAlgorithmModel.h"

#include <cmath>

// The conversion's steps for Operator's modulation and sound shaping: looping envelopes played
// by MOD generators, the LFO, the pitch envelope, the filter with its envelope, the shaper and
// the MIDI-controller connections. MOD01 belongs to the LFO and MOD02 to the pitch envelope
// whenever those need them; looping amplitude and filter envelopes share what is left.
namespace varn
{
using detail::importSilence;
namespace src = detail::importSource;

namespace
{
// The cutoff parameter spans this many semitones.
constexpr float cutoffSemitones = 119.6f;

juce::String feelName (int feel)
{
    return palix::feelNames[juce::jlimit (0, 2, feel)];
}
} // namespace

// Modes 1 to 3 count as loops. Mode 4 is the trigger mode, which pitchEnvelope and filter only
// note. With loopsViaMod off, those two methods treat a looping envelope like the others.
bool envelopeLoops (const OperatorImportTuning& tuning, const OperatorEnvelope& e)
{
    return tuning.loopsViaMod && e.loopMode >= 1 && e.loopMode <= 3;
}

// Tells whether envelope 2 can play the curve: from 0 to a peak, on to a sustain level and back to
// 0. A start at the peak also passes if the attack lasts at most 5 ms. initAllocator and
// pitchEnvelope both ask this, so a change here also changes when MOD02 is free for other loops.
bool isSimplePitchEnvelope (const OperatorEnvelope& e)
{
    const bool rises = std::abs (e.attackLevel) < 0.001f
                       || (std::abs (e.attackLevel - e.decayLevel) < 0.001f && e.attackTime <= 5.0f);
    // The peak must not be 0 because pitchEnvelope divides the sustain by it. Sustain must share
    // its sign and not exceed it: peak 12 with sustain 6 passes, while sustain -3 fails on the
    // product -36.
    return rises && std::abs (e.releaseLevel) < 0.001f && std::abs (e.decayLevel) > 0.001f
           && e.sustainLevel * e.decayLevel >= 0.0f && std::abs (e.sustainLevel) <= std::abs (e.decayLevel) + 1.0e-4f;
}

namespace detail
{
//==============================================================================
LoopShape OperatorConverter::buildLoopShape (const OperatorEnvelope& e, float h, float g, const juce::String& name)
{
    // Draws one cycle that rises to h over the attack, falls to g over the decay and then stays
    // flat. The times are turned into seconds here.
    LoopShape shape;
    const double a = e.attackTime / 1000.0 * envTimeScale;
    const double d = e.decayTime / 1000.0 * envTimeScale;

    double f;
    if (e.loopMode == 2 || e.loopMode == 3)
    {
        const auto i = (size_t) juce::jlimit (0, 14, e.repeatTime);
        // The lengths are in whole notes: 0.25 at 120 BPM gives 0.25 * 4 * 60 / 120 = 0.5 s. For a
        // synced loop f only places the points, since applyLoopShape takes the rate from the
        // division and not from shape.rate.
        f = tuning.repeatLengths[i] * 4.0 * 60.0 / tuning.loopTempo;
        shape.synced = true;
        shape.syncIndex = tuning.repeatSyncTable[i].division;
        shape.feel = tuning.repeatSyncTable[i].feel;

        if (! beatSyncNoted)
        {
            beatSyncNoted = true;
            note (importNoteKind::approximated,
                  "ENV LOOP BEAT / SYNC: repeat length is a best guess; segments drawn at " + juce::String ((int) tuning.loopTempo)
                      + " BPM" + (e.loopMode == 3 ? ", first repeat not snapped to the 16th grid" : ""));
        }
    }
    else
    {
        // The loop time comes on top of attack and decay: 10 ms, 200 ms and a loop time of 100 ms
        // make a cycle of 0.31 s at a scale of 1.
        f = e.loopTime / 1000.0 * envTimeScale + a + d;
    }

    // 10 ms matches the upper rate limit of 100 below, and the floor keeps the divisions by f away
    // from 0.
    if (f < 0.01)
    {
        note (importNoteKind::clipped, name + " LOOP shortened to 10 ms");
        f = 0.01;
    }

    // The level a cycle ends at, from the level it starts at; repeated, the loop settles.
    const double span = std::abs ((double) h - g);
    // The attack keeps its slope, not its time: a start halfway between g and h takes half of a.
    // When h and g are practically equal the ratio is meaningless, so the full a is used.
    const auto riseTime = [&] (double m) { return span <= 1.0e-4 ? a : a * std::abs (h - m) / span; };
    const auto endLevel = [&] (double m)
    {
        const double t = riseTime (m);
        if (f <= t)
            return m + (h - m) * f / std::max (t, 1.0e-9);
        if (f <= t + d)
            return h + (g - h) * (f - t) / std::max (d, 1.0e-9);
        return (double) g;
    };

    // Replays the cycle so that its end level approaches its start level. With h 1, g 0, a 0.1, d
    // 0.4 and f 0.3 the level goes 0, 0.5, 0.375, 0.406 and on towards 0.4. o is the rise time of
    // the last round.
    double m = g, o = a;
    for (int i = 0; i < 16; ++i)
    {
        o = riseTime (m);
        m = endLevel (m);
    }

    // Points are triples of position, level and a third value left at 0. The first and last points
    // share level m, so the cycle repeats without a jump.
    shape.points = { 0.0f, (float) m, 0.0f };
    if (f > o)
    {
        const double x1 = juce::jlimit (0.001, 0.999, o / f);
        shape.points.insert (shape.points.end(), { (float) x1, h, 0.0f });
        if (f > o + d)
        {
            const double x2 = std::max (std::min ((o + d) / f, 0.999), x1 + 0.001);
            shape.points.insert (shape.points.end(), { (float) x2, g, 0.0f });
        }
    }
    shape.points.insert (shape.points.end(), { 1.0f, (float) m, 0.0f });
    shape.rate = (float) juce::jlimit (0.01, 100.0, 1.0 / f);
    return shape;
}

// Returns the generator, 0 to 3, that plays the shape, or -1 when no slot is free. A shape equal
// to one placed earlier shares its generator, so two oscillators with the same loop use one slot.
int OperatorConverter::allocate (const LoopShape& shape)
{
    // The key covers what applyLoopShape reads. A new LoopShape field that affects playback must
    // be added here, or different loops would share a slot.
    juce::String key;
    for (auto v : shape.points)
        key << juce::String (v, 5) << ",";
    key << juce::String (shape.rate, 5) << (shape.synced ? "s" : "f") << shape.syncIndex << "/" << shape.feel;

    for (const auto& [placed, generator] : allocator.shared)
        if (placed == key)
            return generator;

    for (int s = 0; s < 4; ++s)
        if (! allocator.used[s])
        {
            allocator.used[s] = true;
            allocator.shared.emplace_back (key, s);
            applyLoopShape (s, shape);
            return s;
        }
    return -1;
}

// Does not mark the slot as used: allocate does that for the loops it places, and initAllocator
// for the pitch curve.
void OperatorConverter::applyLoopShape (int s, const LoopShape& shape)
{
    const auto prefix = "modparam." + juce::String (s) + ".";
    if (shape.synced)
    {
        recipe.lfoPoints (s, shape.points, syncRateValue (shape.syncIndex));
        recipe.param (prefix + "sync", 1.0f);
        recipe.choice (prefix + "feel", feelName (shape.feel));
    }
    else
    {
        recipe.lfoPoints (s, shape.points, shape.rate);
    }
}

// x is the largest shift in semitones, with its sign. Up to 12 it goes to semi as a part of 12,
// beyond that to oct as a part of 48: 6 gives 0.5 on semi, 24 gives 0.5 on oct, and 60 is limited
// to 1.
void OperatorConverter::routePitch (int source, float x)
{
    for (int l = 0; l < 4; ++l)
    {
        if (! ops[l].pitchMod || ! preset.osc[(size_t) l].pitchEnvOn)
            continue;
        // The drawn pitch curve has its zero at 0.5 and needs a bipolar route; envelope 2 starts
        // and ends at 0 and does not.
        const bool bipolar = source == src::pitchCurve;
        if (std::abs (x) > 12.0f)
            recipe.route (source, id (l, "oct"), juce::jlimit (-1.0f, 1.0f, x / 48.0f), bipolar);
        else
            recipe.route (source, id (l, "semi"), juce::jlimit (-1.0f, 1.0f, x / 12.0f), bipolar);
    }
}

// Connection 0 and amounts below 0.01 have no effect worth reporting. The index is limited for the
// table lookup, while the note shows the number as it was read.
void OperatorConverter::noteUnmappedDestination (const OperatorModConnection& c, const juce::String& label)
{
    if (c.connection == 0 || std::abs (c.amount) < 0.01f)
        return;
    if (tuning.knownDestinations[(size_t) juce::jlimit (0, 23, c.connection)].name.isEmpty())
        note (importNoteKind::skipped, label + " -> DEST #" + juce::String (c.connection) + " (destination not known)");
}

//==============================================================================
void OperatorConverter::initAllocator()
{
    // The pitch condition must mirror the branches of pitchEnvelope: a looping or non-simple
    // envelope needs MOD02, a simple one uses envelope 2. If they disagreed, a loop could be
    // placed on MOD02 and then overwritten.
    const auto& pe = preset.pitchEnvelope;
    allocator.used[src::lfo] = preset.lfoOn;
    allocator.used[src::pitchCurve] = pitchEnvActive && (envelopeLoops (tuning, pe) || ! isSimplePitchEnvelope (pe));
}

// Oscillators are served in index order and the filter last, so the later ones go without when
// slots run out. ops and recipe.algorithm must be filled in beforehand.
void OperatorConverter::loopingEnvelopes()
{
    for (int l = 0; l < 4; ++l)
    {
        const auto& o = preset.osc[(size_t) l];
        auto& w = ops[l];
        if (! envelopeLoops (tuning, o.envelope) || ! o.isOn || w.level <= 0.0f)
            continue;

        // An oscillator that is not a carrier gets a slot only if it drives a different oscillator
        // and routeModulatorLevel is set, so that slots are not spent on loops without effect.
        bool modulates = false;
        for (int m = 0; m < 4; ++m)
            modulates = modulates || (m != l && ez::hasLink (recipe.algorithm, l, m));
        if (! w.carrier && ! (tuning.routeModulatorLevel && modulates))
            continue;

        const auto& e = o.envelope;
        // The loop is drawn relative to the peak, which becomes 1: a sustain of 0.4 under a peak
        // of 0.8 gives 0.5. The test for a peak of 0 avoids the division.
        const float g = (w.peak <= 0.0f || e.sustainLevel <= importSilence) ? 0.0f
                                                                           : juce::jlimit (0.0f, 1.0f, e.sustainLevel / w.peak);
        const int s = allocate (buildLoopShape (e, 1.0f, g, oscName (l) + " ENV"));
        if (s < 0)
        {
            note (importNoteKind::skipped, oscName (l) + " ENV LOOP (no free MOD slot)");
        }
        else
        {
            w.envLoopSlot = s;
            note (importNoteKind::approximated, oscName (l) + " ENV LOOP played by MOD0" + juce::String (s + 1)
                                                    + " (one cycle for every voice, restarts at each note-on)");
        }
    }

    // The amount and level limits match the early return in filter, so no slot is spent on an
    // envelope that would not be routed.
    const auto& fe = preset.filterEnvelope;
    if (preset.filterOn && std::abs (preset.filterEnvAmount) > 0.01f && fe.decayLevel > 0.001f && envelopeLoops (tuning, fe))
    {
        const int s = allocate (buildLoopShape (fe, 1.0f, juce::jlimit (0.0f, 1.0f, fe.sustainLevel / fe.decayLevel), "FILTER ENV"));
        if (s < 0)
        {
            note (importNoteKind::skipped, "FILTER ENV LOOP (no free MOD slot)");
        }
        else
        {
            filterEnvLoopSlot = s;
            note (importNoteKind::approximated, "FILTER ENV LOOP played by MOD0" + juce::String (s + 1) + " (one cycle for every voice)");
        }
    }
}

void OperatorConverter::lfo()
{
    if (! preset.lfoOn)
        return;

    const juce::String shape = tuning.lfoShapeNames[(size_t) juce::jlimit (0, 6, preset.lfoType)];
    if (preset.lfoType == 6)
        note (importNoteKind::approximated, "LFO NOISE shape played as S&H");

    if (preset.lfoRange == 2)
    {
        const auto& sync = tuning.lfoSyncTable[(size_t) juce::jlimit (0, 14, preset.lfoRateSynced)];
        recipe.lfo (src::lfo, shape, syncRateValue (sync.division));
        recipe.param ("modparam.0.sync", 1.0f);
        recipe.choice ("modparam.0.feel", feelName (sync.feel));
        note (importNoteKind::approximated, "LFO SYNC rate is a best guess");
    }
    else
    {
        // The rate grows exponentially: with a span of 100, a setting of 0 gives the base
        // frequency, 63.5 ten times it and 127 a hundred times it.
        double r = std::pow ((double) tuning.lfoRateSpan, preset.lfoRate / 127.0)
                   * (preset.lfoRange == 1 ? tuning.lfoHighBaseHz : tuning.lfoLowBaseHz);
        if (r > 100.0)
        {
            note (importNoteKind::clipped, "LFO " + formatOneDecimal (r) + " HZ is audio rate -> 100.0 HZ");
            r = 100.0;
        }
        recipe.lfo (src::lfo, shape, (float) r);
    }

    if (! preset.lfoRetrigger)
        recipe.choice ("modparam.0.mode", "FREE");

    // A controller that lowers the LFO amount is played at rest.
    float k = 1.0f;
    for (size_t i = 0; i < 3; ++i)
        for (const auto& c : preset.ctrlDest[i])
            if (c.connection == tuning.lfoAmountDestination && std::abs (c.amount) >= 0.01f)
            {
                // Reductions multiply, whatever the sign of the amount: connections of 50 and 20
                // leave 0.5 * 0.8 = 0.4. One of 100 leaves 0, and the routes below are dropped.
                k *= juce::jlimit (0.0f, 1.0f, 1.0f - std::abs (c.amount) / 100.0f);
                note (importNoteKind::approximated, juce::String (tuning.controllerNames[i]) + " -> LFO AMOUNT: played at rest (controller at 0)");
            }

    const float q = preset.lfoAmountA * preset.lfoAmount / 100.0f * k;

    if (lfoActive && std::abs (q) > 1.0e-4f)
    {
        const float x = tuning.lfoPitchSemitones * q;
        for (int l = 0; l < 4; ++l)
        {
            if (! ops[l].pitchMod || ! preset.osc[(size_t) l].lfoOn)
                continue;
            if (std::abs (x) > 12.0f)
                recipe.route (src::lfo, id (l, "oct"), juce::jlimit (-1.0f, 1.0f, x / 48.0f), true);
            else
                recipe.route (src::lfo, id (l, "semi"), juce::jlimit (-1.0f, 1.0f, x / 12.0f), true);
        }
    }

    // Depends on the filter's own LFO switch and not on lfoActive, so the cutoff can move while no
    // oscillator follows the LFO.
    if (preset.filterLfoOn && preset.filterOn && std::abs (q) > 1.0e-4f)
        recipe.route (src::lfo, "filter.0.cutoff", juce::jlimit (-1.0f, 1.0f, tuning.lfoFilterSemitones * q / cutoffSemitones), true);

    noteUnmappedDestination (preset.lfoDestB, "LFO DEST B");

    const auto& le = preset.lfoEnvelope;
    // An envelope that opens within 10 ms and stays at 0.98 or above changes next to nothing, so
    // it gets no note.
    if (le.attackTime > 10.0f || le.sustainLevel < 0.98f || le.decayLevel < 0.98f)
        note (importNoteKind::skipped, "LFO ENVELOPE");
    if (! juce::exactlyEqual (preset.lfoRateKeyScale, 0.0f))
        note (importNoteKind::skipped, "LFO RATE KEY SCALE");
    if (! juce::exactlyEqual (preset.lfoAmountVelScale, 0.0f))
        note (importNoteKind::skipped, "LFO AMOUNT VELOCITY");
    if (preset.lfoPitchEnvOn && preset.pitchEnvOn)
        note (importNoteKind::skipped, "PITCH ENV -> LFO RATE");
}

void OperatorConverter::pitchEnvelope()
{
    if (! pitchEnvActive)
        return;

    const auto& e = preset.pitchEnvelope;
    const float M = std::max ({ std::abs (e.attackLevel), std::abs (e.decayLevel), std::abs (e.sustainLevel) });
    const auto slope = [this] (float s) { return juce::jlimit (-1.0f, 1.0f, tuning.slopeSign * s); };

    if (e.loopMode == 4)
        note (importNoteKind::approximated, "PITCH ENV TRIGGER: released at note-off (Operator ignores it)");

    if (envelopeLoops (tuning, e))
    {
        // 0 semitones is drawn at 0.5: with M at 12, a level of 12 becomes 1 and -6 becomes 0.25.
        // The route depth of M times pitchEnvDepth undoes this scaling. M must be above 0.
        const auto shape = buildLoopShape (e, juce::jlimit (0.0f, 1.0f, e.decayLevel * 0.5f / M + 0.5f),
                                           juce::jlimit (0.0f, 1.0f, e.sustainLevel * 0.5f / M + 0.5f), "PITCH ENV");
        applyLoopShape (src::pitchCurve, shape);
        note (importNoteKind::approximated, "PITCH ENV LOOP drawn as a looping MOD02 curve (one for every voice)");
        routePitch (src::pitchCurve, M * pitchEnvDepth);
    }
    else if (isSimplePitchEnvelope (e))
    {
        const float attack = limitStageTime (e.attackTime, 2.0f, "PITCH ENV ATTACK");
        const float decay = limitStageTime (e.decayTime, 3.0f, "PITCH ENV DECAY");
        const float release = limitStageTime (e.releaseTime, 4.0f, "PITCH ENV RELEASE");
        // The envelope is scaled to its peak and the sign travels in the route: decay -12 with
        // sustain -6 gives a sustain of 0.5 and a route of -12 times the depth.
        recipe.modEnv (2, attack, decay, juce::jlimit (0.0f, 1.0f, e.sustainLevel / e.decayLevel), release, slope (e.decaySlope));
        if (const float c = slope (e.attackSlope); ! juce::exactlyEqual (c, 0.0f))
            recipe.param ("menv.2.acurve", c);
        if (const float c = slope (e.releaseSlope); ! juce::exactlyEqual (c, 0.0f))
            recipe.param ("menv.2.rcurve", c);
        routePitch (src::env2, e.decayLevel * pitchEnvDepth);
    }
    else
    {
        const double a = e.attackTime / 1000.0 * envTimeScale;
        // An attack of 0.1 s and a decay of 0.3 s give T 0.4, a peak at position 0.25 and a rate
        // of 2.5. The floor keeps both divisions by T defined.
        double T = a + e.decayTime / 1000.0 * envTimeScale;
        if (T < 0.01)
        {
            note (importNoteKind::clipped, "PITCH ENV shortened to 10 ms");
            T = 0.01;
        }
        const auto y = [M] (float v) { return juce::jlimit (0.0f, 1.0f, v * 0.5f / M + 0.5f); };
        recipe.oneShotCurve ({ 0.0f, y (e.attackLevel), 0.0f,
                               (float) juce::jlimit (0.01, 0.99, a / T), y (e.decayLevel), 0.0f,
                               1.0f, y (e.sustainLevel), 0.0f },
                             (float) juce::jlimit (0.01, 100.0, 1.0 / T));
        note (importNoteKind::approximated, "PITCH ENV drawn as a one-shot MOD02 curve (release and end level dropped)");
        routePitch (src::pitchCurve, M * pitchEnvDepth);
    }

    noteUnmappedDestination (preset.pitchEnvDestB, "PITCH ENV DEST B");
}

void OperatorConverter::filter()
{
    if (! preset.filterOn)
    {
        recipe.param ("filter.0.on", 0.0f);
        return;
    }

    juce::String type = "Lowpass", slope = "24dB";
    const auto circuitNote = [this] { note (importNoteKind::approximated, "FILTER circuit approximated"); };
    const auto ladderNote = [this] { note (importNoteKind::approximated, "FILTER Live 9 ladder circuit played as the 24 dB filter"); };

    // The reader stores 0 or more here for presets in the older numbering; a negative value means
    // that the separate type, slope and circuit fields apply.
    if (preset.filterLegacyType >= 0)
    {
        // The older numbering chose type and slope with one number.
        struct Legacy
        {
            const char* type;
            const char* slope;
            bool ladder;
        };
        // Indexed by the legacy number, so the row order matters. The reader lets numbers up to 15
        // through; the check below catches 14 and 15 before the lookup.
        static constexpr Legacy legacy[14] = {
            { "Lowpass", "12dB", false },  { "Lowpass", "12dB", false },  { "Ladder", "24dB", false },
            { "Lowpass", "24dB", false },  { "Bandpass", "12dB", false }, { "Bandpass", "12dB", false },
            { "Bandpass", "24dB", true },  { "Bandpass", "24dB", false }, { "Highpass", "12dB", false },
            { "Highpass", "12dB", false }, { "Highpass", "24dB", true },  { "Highpass", "24dB", false },
            { "Notch", "12dB", false },    { "Notch", "24dB", false },
        };

        if (preset.filterLegacyType > 13)
        {
            note (importNoteKind::approximated,
                  "FILTER Live 9 type " + juce::String (preset.filterLegacyType) + " unknown, played as LOWPASS 24");
        }
        else
        {
            const auto& entry = legacy[preset.filterLegacyType];
            type = entry.type;
            slope = entry.slope;
            if (entry.ladder)
                ladderNote();
        }
    }
    else
    {
        slope = preset.filterSlope ? "24dB" : "12dB";
        switch (preset.filterType)
        {
            case 0:
                if (preset.filterCircuitLpHp == 2)
                {
                    type = "Diode";
                    circuitNote();
                }
                else if (preset.filterCircuitLpHp >= 3)
                {
                    type = "Ladder";
                    circuitNote();
                }
                break;
            case 1:
                type = "Highpass";
                if (preset.filterCircuitLpHp >= 2)
                    circuitNote();
                break;
            case 2: type = "Bandpass"; break;
            case 3: type = "Notch"; break;
            default:
            {
                // The morph sweeps lowpass, bandpass, highpass, notch and back to lowpass.
                static constexpr std::pair<float, const char*> targets[5] = {
                    { 0.0f, "Lowpass" }, { 0.25f, "Bandpass" }, { 0.5f, "Highpass" }, { 0.75f, "Notch" }, { 1.0f, "Lowpass" }
                };
                // The comparison is strict, so a tie keeps the earlier entry: 0.375 becomes
                // Bandpass. 0.3 lies 0.05 from Bandpass and gets no note, while 0.4 lies 0.1 from
                // Highpass and gets one.
                float nearest = std::abs (preset.filterMorph - targets[0].first);
                type = targets[0].second;
                for (const auto& [at, name] : targets)
                    if (const float distance = std::abs (preset.filterMorph - at); distance < nearest)
                    {
                        nearest = distance;
                        type = name;
                    }
                if (nearest > 0.06f)
                    note (importNoteKind::approximated, "FILTER MORPH approximated by the nearest type");
                break;
            }
        }
    }

    recipe.filter (0, type, (float) palix::hzToLogPosition (preset.filterFrequency),
                   juce::jlimit (0.0f, 1.0f, tuning.resonanceScale * preset.filterResonance),
                   juce::jlimit (0.0f, 1.0f, tuning.driveScale * preset.filterDrive), slope,
                   juce::jlimit (0.0f, 1.0f, preset.filterKeyScale / 100.0f));
    if (preset.filterKeyScale < 0.0f || preset.filterKeyScale > 100.0f)
        note (importNoteKind::approximated, "FILTER KEY " + formatOneDecimal (preset.filterKeyScale) + " % limited to 0..100 %");

    if (std::abs (preset.filterVelScale) > 0.5f)
        recipe.route (src::velocity, "filter.0.cutoff",
                      juce::jlimit (-1.0f, 1.0f, preset.filterVelScale / 100.0f * tuning.filterVelSemitones / cutoffSemitones), false);

    const auto& e = preset.filterEnvelope;
    const float p = e.decayLevel;
    if (std::abs (preset.filterEnvAmount) <= 0.01f || p <= 0.001f)
        return;

    // The loop and envelope 3 both peak at 1, so the real peak p has to go into the depth. The
    // routes below limit x to -1..1, hence the note.
    const float x = preset.filterEnvAmount * p * tuning.filterEnvScale / cutoffSemitones;
    if (std::abs (x) > 1.0f)
        note (importNoteKind::clipped, "FILTER ENV depth limited");

    if (filterEnvLoopSlot >= 0)
    {
        recipe.route (filterEnvLoopSlot, "filter.0.cutoff", juce::jlimit (-1.0f, 1.0f, x), false);
        return;
    }

    const auto curve = [this] (float s) { return juce::jlimit (-1.0f, 1.0f, tuning.slopeSign * s); };
    const float attack = limitStageTime (e.attackTime, 2.0f, "FILTER ENV ATTACK");
    const float decay = limitStageTime (e.decayTime, 3.0f, "FILTER ENV DECAY");
    const float release = limitStageTime (e.releaseTime, 4.0f, "FILTER ENV RELEASE");
    recipe.modEnv (3, attack, decay, juce::jlimit (0.0f, 1.0f, e.sustainLevel / p), release, curve (e.decaySlope));
    if (const float c = curve (e.attackSlope); ! juce::exactlyEqual (c, 0.0f))
        recipe.param ("menv.3.acurve", c);
    if (const float c = curve (e.releaseSlope); ! juce::exactlyEqual (c, 0.0f))
        recipe.param ("menv.3.rcurve", c);
    recipe.route (src::env3, "filter.0.cutoff", juce::jlimit (-1.0f, 1.0f, x), false);

    if (e.loopMode == 4)
        note (importNoteKind::approximated, "FILTER ENV TRIGGER: released at note-off (Operator ignores it)");
    if (e.attackLevel > 0.01f || e.releaseLevel > 0.01f)
        note (importNoteKind::approximated, "FILTER ENV initial / end level (VARN starts and ends at 0)");
}

void OperatorConverter::shaper()
{
    if (preset.shaperType == 0 || preset.shaperDryWet <= 0.0f)
        return;

    const float mix = preset.shaperDryWet / 100.0f;
    if (preset.shaperType == 4)
    {
        recipe.fx (0, "DEGRADE", mix, { 0.894f, 0.0f, 0.5f, 0.0f, 0.0f });
        note (importNoteKind::approximated, "SHAPER 4 BIT mapped to DESTROY (4 bits)");
        return;
    }

    // The parameter is set to the middle of one of seven equal steps, counted from 0: shaper type
    // 3 has t at 4 and gives 4.5 / 7 = 0.643.
    static constexpr int curves[3] = { 0, 1, 4 };
    const float t = (float) curves[juce::jlimit (1, 3, preset.shaperType) - 1];
    // Inverts gain = 1 + 31 * drive^3: 12 dB is a gain of 3.98 and gives a drive of about 0.458. 0
    // dB and below give 0.
    const double G = std::pow (10.0, preset.shaperDrive / 20.0);
    const float drive = G > 1.0 ? (float) juce::jlimit (0.0, 1.0, std::cbrt ((G - 1.0) / 31.0)) : 0.0f;
    recipe.fx (0, "DISTORTION", mix, { drive, 0.5f, (t + 0.5f) / 7.0f, 0.5f, 0.0f, 1.0f });
}

void OperatorConverter::controllerConnections()
{
    for (const auto& c : preset.velDest)
        noteUnmappedDestination (c, "VELOCITY");
    for (const auto& c : preset.keyDest)
        noteUnmappedDestination (c, "KEY");
    // lfo has already noted connections to the LFO amount, but it returns early when the LFO is
    // off; they then get the ordinary check here.
    for (size_t i = 0; i < 3; ++i)
        for (const auto& c : preset.ctrlDest[i])
            if (! (preset.lfoOn && c.connection == tuning.lfoAmountDestination))
                noteUnmappedDestination (c, tuning.controllerNames[i]);
}
} // namespace detail
} // namespace varn
