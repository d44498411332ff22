/*
 * Draws new voice settings category by category, each function skipping what the switches turn
 * off. Plain parameters go through Writer to the processor's setter, while the spectra and the
 * voicing table are lists and go out as undoable actions with their old contents. The operators
 * are finished one at a time, and some steps depend on earlier ones, such as source settings that
 * follow the source type just written. A skipped category makes no draws, so changing a switch, or
 * adding or moving a draw, changes what the same seed gives from that point on.
 */
#include "processor/RandomiserRules.h"
#include "processor/UndoableActions.h"
#include "engine/voice/BuiltInWavetables.h"
#include "params/SyncDivisions.h"
#include "ui/keys/ChordLibrary.h"

#include <cmath>

// The voice-side categories of the randomiser: tuning, unison, source types and settings,
// envelopes, spectra, the FM matrix, the filters and the note tools. Every draw comes from
// the run's value generator, in the order written here: a run is repeatable from its seed.
namespace palix
{
namespace
{
    // These numbers are written to the src parameter as they stand, so the gap at 2 has to stay.
    enum Source { wave = 0, noise = 1, pluck = 3, formant = 4, sample = 5, granular = 6, wavetable = 7 };
    // This bank is left out of the built-in list below and is offered only when the operator holds
    // a wavetable of its own.
    constexpr int userWavetableBank = 5;

    juce::String letter (int op) { return juce::String::charToString ((juce::juce_wchar) ('A' + op)); }
    juce::String opId (int op, const char* suffix) { return "op." + letter (op) + "." + suffix; }

    // Writes one value through the amount-aware setter.
    struct Writer
    {
        // The overloads let call sites pass an int, float or bool directly. A double would fit all
        // three equally and not compile, so the computed values are kept in float.
        PALIXAudioProcessor& p;
        void operator() (const juce::String& id, float plain) const { p.setRandomisedParameter (id, plain); }
        void operator() (const juce::String& id, int plain) const { p.setRandomisedParameter (id, (float) plain); }
        void operator() (const juce::String& id, bool on) const { p.setRandomisedParameter (id, on ? 1.0f : 0.0f); }
    };

    // Mostly nothing: one draw of nextInt (n); only a 0 draws the value and gives it.
    template <typename Draw>
    float rarely (juce::Random& g, int n, Draw draw)
    {
        // The chance is 1 in n, so 2 gives a value half the time and 10 one time in ten. The
        // number of draws taken from g therefore varies with the outcome.
        if (g.nextInt (n) != 0)
            return 0.0f;
        return draw();
    }

    void randomiseTuning (Writer write, juce::Random& g, int op)
    {
        // Repeats act as weights: ratio 1 comes up three times in ten, 2 twice, and the others
        // once each.
        static constexpr int coarse[] = { 1, 1, 1, 2, 2, 3, 4, 5, 7, 8 };
        write (opId (op, "tune"), 0);
        write (opId (op, "coarse"), coarse[g.nextInt (10)]);
        write (opId (op, "fine"), rarely (g, 10, [&] { return uniformBetween (g, -0.05f, 0.05f); }));
        write (opId (op, "phase"), 0);
    }

    void randomiseTuningType (Writer write, juce::Random& g, int op)
    {
        const int r = g.nextInt (100);
        // Gives mode 0 in 55, mode 1 in 30 and mode 2 in 15 of 100 cases. For operator A the last
        // share moves to mode 1, making it 45.
        int mode = r < 55 ? 0 : (r < 85 ? 1 : 2);
        if (op == 0 && mode == 2)
            mode = 1; // the carrier of most sounds keeps following the keyboard
        write (opId (op, "tune"), mode);

        if (mode == 1)
        {
            static constexpr int semis[] = { 0, 0, 0, 7, -5, 12, -12, 5, 3, 4, -7, 9 };
            // The octave stays at 0 three times in four; otherwise it goes up or down with equal
            // chance.
            const int oct = g.nextInt (4) != 0 ? 0 : (g.nextBool() ? 1 : -1);
            write (opId (op, "oct"), oct);
            write (opId (op, "semi"), semis[g.nextInt (12)]);
            write (opId (op, "semifine"), rarely (g, 8, [&] { return uniformBetween (g, -0.1f, 0.1f); }));
        }
        else if (mode == 2)
        {
            // The draw gives -33 to 3 semitones from 440 Hz, so the fixed pitch lies on a semitone
            // between about 65.4 Hz and 523.3 Hz.
            write (opId (op, "freq"), 440.0f * std::pow (2.0f, (float) (g.nextInt (37) - 33) / 12.0f));
            write (opId (op, "multi"), 4); // x1
        }
    }

    void randomiseUnison (Writer write, juce::Random& g, int op)
    {
        // Four times in five there is a single voice, otherwise two to four.
        const int voices = g.nextInt (5) != 0 ? 1 : 2 + g.nextInt (3);
        write (opId (op, "uni"), voices);
        // Detune and phase randomness are written for a single voice too, so that values from an
        // earlier unison setting do not linger.
        write (opId (op, "det"), voices == 1 ? 0.0f : uniformBetween (g, 0.1f, 0.4f));
        write (opId (op, "phaserand"), voices == 1 ? 0 : 1);
    }

    void randomiseSourceType (PALIXAudioProcessor& p, Writer write, juce::Random& g, int op)
    {
        // For operators B to D the bounds give wave 45, noise 12, pluck 12, formant 10 and
        // wavetable 12 in 100. The last 9 go to granular or sample if a sample is loaded; without
        // one, source keeps its initial wave.
        const int r = g.nextInt (100);
        int source = wave;
        if (op == 0)
            source = r < 75 ? wave : wavetable;
        else if (r < 45)
            source = wave;
        else if (r < 57)
            source = noise;
        else if (r < 69)
            source = pluck;
        else if (r < 79)
            source = formant;
        else if (r < 91)
            source = wavetable;
        else if (p.getOperatorSample (op) != nullptr)
            source = g.nextBool() ? granular : sample;
        write (opId (op, "src"), source);

        if (source != wavetable)
            return;
        static constexpr int builtIn[] = { 0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11 };
        // Without a loaded wavetable the draw stops at 10, the last index of builtIn. With one, 11
        // is possible too and is caught before it could index past the end of the list.
        const int t = p.getOperatorWavetable (op) != nullptr ? g.nextInt (12) : g.nextInt (11);
        write (opId (op, "wttable"), t == 11 ? userWavetableBank : builtIn[t]);
    }

    void randomiseSourceSettings (PALIXAudioProcessor& p, Writer write, juce::Random& g, int op)
    {
        // The type is read back from the parameter, not passed in, so the settings suit the source
        // in effect even if the type was not redrawn. Wave and sample have no case and stay as
        // they are.
        switch (juce::roundToInt (p.readParameterPlain (opId (op, "src"), 0.0f)))
        {
            case noise:
                write (opId (op, "ncolour"), g.nextInt (4));
                write (opId (op, "crunch"), rarely (g, 4, [&] { return uniformBetween (g, 0.2f, 0.8f); }));
                write (opId (op, "tilt"), rarely (g, 2, [&] { return uniformBetween (g, -0.6f, 0.6f); }));
                break;
            case pluck:
                write (opId (op, "pdecay"), uniformBetween (g, 0.4f, 4.0f));
                write (opId (op, "pbright"), uniformBetween (g, 0.25f, 0.9f));
                write (opId (op, "ppick"), uniformBetween (g, 0.05f, 0.6f));
                break;
            case formant:
                write (opId (op, "vowel"), uniformBetween (g, 0.0f, 4.0f));
                write (opId (op, "fshift"), rarely (g, 3, [&] { return uniformBetween (g, -4.0f, 4.0f); }));
                write (opId (op, "fres"), uniformBetween (g, 0.2f, 0.7f));
                write (opId (op, "breath"), rarely (g, 4, [&] { return uniformBetween (g, 0.1f, 0.5f); }));
                break;
            case granular:
                write (opId (op, "gpos"), uniformBetween (g, 0.05f, 0.9f));
                write (opId (op, "gspray"), uniformBetween (g, 0.0f, 0.3f));
                write (opId (op, "gsize"), uniformBetween (g, 0.03f, 0.25f));
                write (opId (op, "gdensity"), uniformBetween (g, 8.0f, 60.0f));
                break;
            case wavetable:
                write (opId (op, "wtpos"), uniformBetween (g, 0.0f, 1.0f));
                write (opId (op, "wtwarp"), rarely (g, 3, [&] { return uniformBetween (g, 0.1f, 0.6f); }));
                write (opId (op, "wtspread"), uniformBetween (g, 0.0f, 0.5f));
                break;
            default:
                break;
        }
    }

    // Each pair is the lower and upper bound of a draw. The callers fill the struct by position,
    // so the field order must not change.
    struct EnvelopeRanges
    {
        float attack[2], decay[2], sustain[2], release[2];
    };

    // The prefix must end in a dot, as in env.A.amp., because the parameter name is appended
    // directly. The three curves return to 0 so that a bend from the earlier sound does not alter
    // the new times.
    void randomiseEnvelope (Writer write, juce::Random& g, const juce::String& prefix, const EnvelopeRanges& r)
    {
        write (prefix + "attack", uniformBetween (g, r.attack[0], r.attack[1]));
        write (prefix + "decay", uniformBetween (g, r.decay[0], r.decay[1]));
        write (prefix + "sustain", uniformBetween (g, r.sustain[0], r.sustain[1]));
        write (prefix + "release", uniformBetween (g, r.release[0], r.release[1]));
        write (prefix + "acurve", 0);
        write (prefix + "dcurve", 0);
        write (prefix + "rcurve", 0);
    }

    std::vector<float> listOf (const juce::var& list)
    {
        std::vector<float> values;
        if (const auto* items = list.getArray())
            for (const auto& v : *items)
                values.push_back ((float) (double) v);
        return values;
    }

    // Reads past the end give 0, so a stored spectrum that is shorter than the full table, or
    // empty, can still be blended.
    float entry (const std::vector<float>& values, size_t i) { return i < values.size() ? values[i] : 0.0f; }
} // namespace

//==============================================================================
void randomiseOperators (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s)
{
    const Writer write { p };
    for (int op = 0; op < 4; ++op)
    {
        if (s.tuning)
            randomiseTuning (write, g, op);
        // Has to follow randomiseTuning, which sets tune to 0 and would otherwise cancel the mode
        // chosen here.
        if (s.tuningTypes)
            randomiseTuningType (write, g, op);
        if (s.fmMatrix)
            write (opId (op, "fb"), rarely (g, 2, [&] { return uniformBetween (g, 0.0f, 0.35f); }));
        if (s.unison)
            randomiseUnison (write, g, op);
        if (s.oscTypes)
            randomiseSourceType (p, write, g, op);
        // Runs after the source type, because the settings are picked by reading that parameter
        // back.
        if (s.harmonicMode >= 1)
            randomiseSourceSettings (p, write, g, op);
        if (s.envelopes)
            randomiseEnvelope (write, g, "env." + letter (op) + ".amp.",
                               { { 0.002f, 0.2f }, { 0.1f, 1.2f }, { 0.3f, 1.0f }, { 0.03f, 0.8f } });
    }
}

void randomiseModEnvelopes (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s)
{
    if (! s.envelopes)
        return;
    // The ranges are wider than for the amplitude envelopes: sustain may fall to 0, where the
    // amplitude version stops at 0.3 and so keeps held notes audible.
    for (int e = 2; e <= 4; ++e)
        randomiseEnvelope (Writer { p }, g, "menv." + juce::String (e) + ".",
                           { { 0.002f, 0.5f }, { 0.05f, 1.5f }, { 0.0f, 1.0f }, { 0.03f, 1.0f } });
}

void randomiseSpectra (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s)
{
    if (s.harmonicMode < 1)
        return;
    constexpr size_t n = (size_t) HarmonicTable::maxPartials;
    // No context counts as the full amount, which leaves the new spectrum unblended.
    const float amount = p.randomiseContext != nullptr ? p.randomiseContext->amount : 1.0f;

    for (int op = 0; op < 4; ++op)
    {
        std::vector<float> amps (n, 0.0f), phases (n, 0.0f);
        juce::String name ("CUSTOM");
        if (s.harmonicMode == 1)
        {
            // Presets are addressed from 1 here, so the draw is shifted by one and index 0 is
            // never asked for.
            const int k = g.nextInt (kNumWavePresets);
            fillWavePreset (k + 1, amps.data(), phases.data());
            name = wavePresetName (k + 1);
        }
        else
        {
            // A strong fundamental and a thinning, falling row of partials up to the 64th.
            amps[0] = uniformBetween (g, 0.7f, 1.0f);
            // A partial is present with a chance of about 0.43 at the 2nd, falling to about 0.13
            // at the 64th, and its level stays below about 0.66 and 0.08 there. The power of 1.5
            // pulls the draws towards quiet values. Partial k sits at index k - 1, so the table
            // must hold at least 64 entries.
            for (int partial = 2; partial <= 64; ++partial)
                if (g.nextFloat() < 0.55f / std::pow ((float) partial, 0.35f))
                    amps[(size_t) partial - 1] = std::pow (g.nextFloat(), 1.5f) / std::pow ((float) partial, 0.6f);
            // The fundamental keeps phase 0, and absent partials take no draw.
            if (s.randomPhases)
                for (size_t i = 1; i < 64; ++i)
                    if (amps[i] > 0.0f)
                        phases[i] = g.nextFloat();
        }

        const auto current = p.operatorSpectrumToVar (op);
        auto beforeAmps = listOf (current["amps"]);
        auto beforePhases = listOf (current["phases"]);
        if (amount < 1.0f)
        {
            // Moves each value part of the way from old to new: at an amount of 0.25, going from
            // 0.8 towards 0.4 gives 0.7. This has to happen before the old lists are moved into
            // the action.
            for (size_t i = 0; i < n; ++i)
            {
                amps[i] = entry (beforeAmps, i) + (amps[i] - entry (beforeAmps, i)) * amount;
                phases[i] = entry (beforePhases, i) + (phases[i] - entry (beforePhases, i)) * amount;
            }
            // A blend no longer matches the preset it was drawn from, so the preset's name is
            // dropped.
            name = "CUSTOM";
        }
        p.undoManager.perform (new varn::HarmonicsAction (p, op, std::move (beforeAmps), std::move (beforePhases),
                                                          std::move (amps), std::move (phases),
                                                          p.getOperatorWaveName (op), name, false));
    }
    // Called once after all four operators instead of once per operator, and only if a listener is
    // set.
    if (p.onSpectrumChanged)
        p.onSpectrumChanged (-1);
}

void randomiseFmCables (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s)
{
    if (! s.fmMatrix)
        return;
    const Writer write { p };
    const auto cable = [] (int from, int to) { return "mod." + letter (from) + "." + letter (to); };

    // The old cables are cleared first, as the loop below writes only the few it draws.
    for (int from = 0; from < 4; ++from)
        for (int to = 0; to < 4; ++to)
            if (to != from)
                write (cable (from, to), 0);

    const int cables = g.nextInt (4) + 1;
    // One to four draws, but a pair drawn twice is simply overwritten, so there may be fewer
    // cables than draws.
    for (int i = 0; i < cables; ++i)
    {
        const int from = g.nextInt (4);
        int to = g.nextInt (4);
        // An operator cannot be its own target here, so the next one is taken, wrapping round from
        // D to A.
        if (to == from)
            to = (to + 1) % 4;
        write (cable (from, to), uniformBetween (g, 0.15f, 0.6f));
    }

    std::array<float, 4> levels {};
    levels[0] = uniformBetween (g, 0.3f, 0.7f);
    // B to D are silent in six of ten cases, while A always gets at least 0.3 before scaling, so
    // the mix is never empty and the total never zero.
    for (int op = 1; op < 4; ++op)
        levels[(size_t) op] = g.nextInt (10) > 3 ? 0.0f : uniformBetween (g, 0.15f, 0.6f);
    const float total = levels[0] + levels[1] + levels[2] + levels[3];
    // Caps the sum of the levels at 1.1 and keeps their proportions: levels of 0.7, 0.6, 0.6 and
    // 0.3 add up to 2.2 and are halved. A smaller sum is left alone.
    const float scale = total > 1.1f ? 1.1f / total : 1.0f;
    for (int op = 0; op < 4; ++op)
        write ("out." + letter (op), levels[(size_t) op] * scale);
}

void randomiseFilters (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s)
{
    if (! s.filters)
        return;
    const Writer write { p };

    // On in six of ten cases. When it is off, only the switch is written and the filter's other
    // values stay.
    const bool firstOn = g.nextInt (10) <= 5;
    write ("filter.0.on", firstOn);
    if (firstOn)
    {
        static constexpr int types[] = { 0, 0, 8, 9 }; // lowpass twice, ladder, diode
        write ("filter.0.type", types[g.nextInt (4)]);
        write ("filter.0.cutoff", 0.35f + 0.6f * g.nextFloat());
        write ("filter.0.res", 0.5f * g.nextFloat());
        write ("filter.0.drive", 0.3f * g.nextFloat());
        write ("filter.0.special", 0);
        write ("filter.0.pan", 0);
    }

    // On in two of ten cases. Its cutoff range ends at 0.35, where the first filter's begins, so a
    // highpass here leaves the first filter room to work.
    const bool secondOn = g.nextInt (10) <= 1;
    write ("filter.1.on", secondOn);
    if (secondOn)
    {
        write ("filter.1.type", g.nextBool() ? 1 : 2); // highpass or bandpass
        write ("filter.1.cutoff", uniformBetween (g, 0.1f, 0.35f));
        write ("filter.1.res", uniformBetween (g, 0.0f, 0.3f));
        write ("filter.1.drive", 0);
        write ("filter.1.mix", 1);
        write ("filter.1.special", 0);
        write ("filter.1.pan", 0);
    }
}

//==============================================================================
void randomiseNoteTools (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s)
{
    const Writer write { p };

    if (s.maskBit (randbit::scale))
    {
        // On in seven of ten cases; otherwise root, type and mode are left alone.
        const bool on = g.nextInt (10) <= 6;
        write ("scale.on", on);
        if (on)
        {
            static constexpr int types[] = { 0, 1, 2, 4, 6, 7, 9, 10, 11, 12 };
            write ("scale.root", g.nextInt (12));
            write ("scale.type", types[g.nextInt (10)]);
            write ("scale.mode", 0); // SNAP
        }
    }

    if (s.maskBit (randbit::voice))
    {
        write ("voice.mode", g.nextInt (10) > 1 ? 1 : 0);
        write ("voice.glide", rarely (g, 3, [&] { return uniformBetween (g, 0.01f, 0.12f); }));
        write ("voice.retrigger", 0);
    }

    // The mask is tested first, so no roll is made for a category that is switched off. The roll
    // decides for the chord as a whole, since a mixture of old and new intervals would be a
    // different chord.
    if (s.maskBit (randbit::chord) && p.rollRandomiseAmount())
    {
        const RandomiseExactScope exact (p.randomiseContext);
        const bool on = g.nextInt (10) < 7;
        write ("chord.on", on);
        if (on)
        {
            // Repeats act as weights: of the 16 entries, presets 0 and 1 have two each and the
            // others one.
            static constexpr int presets[] = { 0, 0, 1, 1, 5, 6, 10, 11, 3, 4, 2, 23, 18, 16, 7, 8 };
            auto intervals = varn::factoryChordIntervals (presets[g.nextInt (16)]);
            // One time in four the first interval moves up an octave for a wider chord, 4 becoming
            // 16. A 0 is left alone, and the limit of 24 means only intervals up to 12 are moved.
            if (g.nextInt (4) == 0 && intervals[0] != 0 && intervals[0] + 12 <= 24)
                intervals[0] += 12;
            for (int i = 0; i < 6; ++i)
                write ("chord.iv" + juce::String (i), intervals[(size_t) i]);
        }
    }

    if (s.maskBit (randbit::arp) && p.rollRandomiseAmount())
    {
        const RandomiseExactScope exact (p.randomiseContext);
        const bool on = g.nextInt (10) <= 5;
        write ("arp.on", on);
        if (on)
        {
            // Rates as {length index, feel}: 1/16 six times, 1/8 and 1/32 twice, 1/16T twice,
            // 1/16., 1/8T, 1/8. and 1/32T once.
            static constexpr int rates[16][2] = { { 9, 0 }, { 9, 0 }, { 9, 0 },  { 9, 0 }, { 9, 0 }, { 9, 0 },
                                                  { 8, 0 }, { 8, 0 }, { 10, 0 }, { 10, 0 }, { 9, 2 }, { 9, 2 },
                                                  { 9, 1 }, { 8, 2 }, { 8, 1 },  { 10, 2 } };
            // A single draw picks length and feel together, so only pairs from the table can
            // occur: 10 gives { 9, 2 }, which is 1/16T.
            const int k = g.nextInt (16);
            write ("arp.mode", g.nextInt (18)); // never the USER pattern
            write ("arp.rate", syncDivisionIndex (rates[k][0], rates[k][1]));
            write ("arp.octaves", 1 + g.nextInt (3));
            write ("arp.gate", uniformBetween (g, 0.4f, 1.0f));
            write ("arp.swing", uniformBetween (g, 0.0f, 0.3f));
            write ("arp.latch", 0);
        }
    }

    if (s.maskBit (randbit::voicing) && p.rollRandomiseAmount())
    {
        const RandomiseExactScope exact (p.randomiseContext);
        const bool on = g.nextInt (10) <= 6;
        write ("voicing.on", on);
        if (on)
        {
            write ("voicing.analog", uniformBetween (g, 0.3f, 0.8f));
            write ("voicing.detune", uniformBetween (g, 0.2f, 0.7f));
            for (const char* knob : { "voicing.cutoff", "voicing.env", "voicing.fm", "voicing.glide" })
                write (knob, uniformBetween (g, 0.0f, 0.5f));
            write ("voicing.drift", rarely (g, 3, [&] { return uniformBetween (g, 0.1f, 0.5f); }));
            write ("voicing.seed", g.nextInt (10000));

            // The old table is copied out before the new one is performed, so the action holds
            // both states. The call fills a raw pointer, so Table must have the size the processor
            // writes.
            varn::VoicingTableAction::Table before {}, grid {};
            p.getVoicingTable (before.data());
            // Stretches the draw from 0 to 1 over -1 to 1, so 0.75 becomes 0.5 and offsets fall
            // evenly on both sides of zero.
            for (auto& v : grid)
                v = g.nextFloat() * 2.0f - 1.0f;
            p.undoManager.perform (new varn::VoicingTableAction (p, before, grid));
        }
    }
}
} // namespace palix
