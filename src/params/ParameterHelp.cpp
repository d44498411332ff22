#include "params/ParameterHelp.h"
#include "params/ChoiceNames.h"

#include <vector>

namespace varn
{
namespace
{
    struct TitleEntry
    {
        const char* pattern;
        const char* title; // UTF-8
    };

    // The titles of the help table, in its order; the first equal pattern wins.
    const std::vector<TitleEntry>& titleTable()
    {
        static const std::vector<TitleEntry> table {
        { "voice.mode", "VOICE MODE" },
        { "voice.count", "POLYPHONY" },
        { "voice.glide", "GLIDE" },
        { "voice.glideCurve", "GLIDE CURVE" },
        { "voice.retrigger", "RETRIGGER" },
        { "global.bendRange", "BEND RANGE" },
        { "global.bendSplit", "BEND SPLIT" },
        { "global.bendUp", "BEND UP" },
        { "global.bendDown", "BEND DOWN" },
        { "global.sustainMode", "SUSTAIN PEDAL" },
        { "global.a4Hz", "A4 TUNING" },
        { "global.masterOct", "MASTER OCTAVE" },
        { "global.masterSemi", "MASTER SEMITONES" },
        { "global.pitch", "MASTER PITCH" },
        { "global.velSens", "VELOCITY SENSITIVITY" },
        { "global.velCurve", "VELOCITY CURVE" },
        { "global.stealRule", "VOICE STEALING" },
        { "global.modWheelRoute", "MOD WHEEL \xe2\x86\x92 MATRIX" },
        { "global.hqMode", "HIGH QUALITY" },
        { "global.tooltips", "TOOLTIPS" },
        { "master.vol", "MASTER VOLUME" },
        { "wheel.pitch", "PITCH WHEEL" },
        { "wheel.mod", "MOD WHEEL" },
        { "rand.harm", "DICE \xc2\xb7 HARMONICS" },
        { "rand.phase", "DICE \xc2\xb7 BIN PHASES" },
        { "rand.tune", "DICE \xc2\xb7 TUNING" },
        { "rand.uni", "DICE \xc2\xb7 UNISON" },
        { "rand.matrix", "DICE \xc2\xb7 MATRIX AMOUNTS" },
        { "rand.env", "DICE \xc2\xb7 ENVELOPES" },
        { "rand.filter", "DICE \xc2\xb7 FILTER" },
        { "arp.on", "ARP" },
        { "arp.mode", "ARP MODE" },
        { "arp.rate", "ARP RATE" },
        { "arp.octaves", "ARP OCTAVES" },
        { "arp.gate", "ARP GATE" },
        { "arp.swing", "ARP SWING" },
        { "arp.latch", "ARP LATCH" },
        { "arp.retrig", "ARP RETRIGGER" },
        { "arp.syncBar", "ARP SYNC TO BAR" },
        { "arp.order", "MIDI CHAIN ORDER" },
        { "voicing.on", "VOICING" },
        { "voicing.analog", "VOICING ANALOG" },
        { "voicing.detune", "VOICING DETUNE" },
        { "voicing.cutoff", "VOICING CUTOFF" },
        { "voicing.env", "VOICING ENVELOPE" },
        { "voicing.fm", "VOICING FM" },
        { "voicing.glide", "VOICING GLIDE" },
        { "voicing.drift", "VOICING DRIFT" },
        { "voicing.seed", "VOICING SEED" },
        { "chord.on", "CHORD" },
        { "chord.iv0", "CHORD NOTE 1" },
        { "chord.iv1", "CHORD NOTE 2" },
        { "chord.iv2", "CHORD NOTE 3" },
        { "chord.iv3", "CHORD NOTE 4" },
        { "chord.iv4", "CHORD NOTE 5" },
        { "chord.iv5", "CHORD NOTE 6" },
        { "scale.on", "SCALE" },
        { "scale.root", "SCALE ROOT" },
        { "scale.type", "SCALE TYPE" },
        { "scale.mode", "SCALE MODE" },
        { "scale.n0", "SCALE CUSTOM ROOT" },
        { "scale.n1", "SCALE CUSTOM b2" },
        { "scale.n2", "SCALE CUSTOM 2" },
        { "scale.n3", "SCALE CUSTOM b3" },
        { "scale.n4", "SCALE CUSTOM 3" },
        { "scale.n5", "SCALE CUSTOM 4" },
        { "scale.n6", "SCALE CUSTOM b5" },
        { "scale.n7", "SCALE CUSTOM 5" },
        { "scale.n8", "SCALE CUSTOM b6" },
        { "scale.n9", "SCALE CUSTOM 6" },
        { "scale.n10", "SCALE CUSTOM b7" },
        { "scale.n11", "SCALE CUSTOM 7" },
        { "src.vel.min", "VEL MIN" },
        { "src.vel.max", "VEL MAX" },
        { "src.note.centre", "NOTE CENTRE" },
        { "src.note.range", "NOTE RANGE" },
        { "src.note.glide", "NOTE GLIDE" },
        { "src.at.smooth", "AT SMOOTH" },
        { "src.rnd.dist", "RND DISTRIBUTION" },
        { "src.rnd.when", "RND DRAW" },
        { "src.rnd.smooth", "RND SMOOTH" },
        { "op.*.coarse", "OSC % COARSE" },
        { "op.*.fine", "OSC % FINE" },
        { "op.*.width", "OSC % UNISON WIDTH" },
        { "op.*.tune", "OSC % TUNE MODE" },
        { "op.*.oct", "OSC % OCTAVE" },
        { "op.*.semi", "OSC % SEMITONES" },
        { "op.*.pitch", "OSC % PITCH" },
        { "op.*.semifine", "OSC % SEMI FINE (SFIN)" },
        { "op.*.freq", "OSC % FIXED FREQ" },
        { "op.*.multi", "OSC % FIXED MULTI" },
        { "op.*.fb", "OSC % FEEDBACK (FB)" },
        { "op.*.uni", "OSC % UNISON VOICES (UNI)" },
        { "op.*.det", "OSC % UNISON DETUNE" },
        { "op.*.phase", "OSC % PHASE" },
        { "op.*.phaserand", "OSC % PHASE RANDOM" },
        { "op.*.src", "OSC % SOURCE" },
        { "op.*.sroot", "OSC % ROOT" },
        { "op.*.sstart", "OSC % SAMPLE START" },
        { "op.*.sloop", "OSC % SAMPLE LOOP" },
        { "op.*.slstart", "OSC % LOOP START" },
        { "op.*.slend", "OSC % LOOP END" },
        { "op.*.sxfade", "OSC % SAMPLE XFADE" },
        { "op.*.srev", "OSC % REVERSE" },
        { "op.*.gpos", "OSC % GRAIN POSITION" },
        { "op.*.gspray", "OSC % GRAIN SPRAY" },
        { "op.*.gsize", "OSC % GRAIN SIZE" },
        { "op.*.gdensity", "OSC % GRAIN DENSITY" },
        { "op.*.gjitter", "OSC % GRAIN PITCH JITTER" },
        { "op.*.wtpos", "OSC % WAVETABLE POS" },
        { "op.*.wtwarp", "OSC % WAVETABLE WARP" },
        { "op.*.wtspread", "OSC % WAVETABLE SPREAD" },
        { "op.*.wtmode", "OSC % WAVETABLE WARP MODE" },
        { "op.*.wttable", "OSC % WAVETABLE TABLE" },
        { "op.*.gshape", "OSC % GRAIN SHAPE" },
        { "op.*.pexcite", "OSC % PLUCK EXCITE" },
        { "op.*.pdecay", "OSC % PLUCK DECAY" },
        { "op.*.pbright", "OSC % PLUCK BRIGHT" },
        { "op.*.ppick", "OSC % PLUCK PICK" },
        { "op.*.pstretch", "OSC % PLUCK STRETCH" },
        { "op.*.vowel", "OSC % VOWEL" },
        { "op.*.fshift", "OSC % FORMANT SHIFT" },
        { "op.*.fres", "OSC % FORMANT RES" },
        { "op.*.breath", "OSC % BREATH" },
        { "op.*.ingain", "OSC % IN GAIN" },
        { "op.*.follow", "OSC % FOLLOW" },
        { "op.*.sync", "OSC % SYNC" },
        { "op.*.ring", "OSC % RING" },
        { "op.*.ringmix", "OSC % RING MIX" },
        { "op.*.ncolour", "OSC % NOISE COLOUR" },
        { "op.*.crunch", "OSC % NOISE CRUNCH" },
        { "op.*.tilt", "OSC % NOISE TILT" },
        { "macro.*", "MACRO %" },
        { "op.*.keytrack", "OSC % KEY TRACK" },
        { "op.*.level", "OSC % LEVEL" },
        { "op.*.pan", "OSC % PAN" },
        { "op.*.on", "OSC % POWER" },
        { "mod.*.*", "FM % \xe2\x86\x92 %" },
        { "out.*", "OUT %" },
        { "harm.*.*", "OSC % PARTIAL #" },
        { "env.*.amp.attack", "OSC % ATTACK" },
        { "env.*.amp.decay", "OSC % DECAY" },
        { "env.*.amp.sustain", "OSC % SUSTAIN" },
        { "env.*.amp.release", "OSC % RELEASE" },
        { "env.*.amp.acurve", "OSC % ATTACK CURVE" },
        { "env.*.amp.dcurve", "OSC % DECAY CURVE" },
        { "env.*.amp.rcurve", "OSC % RELEASE CURVE" },
        { "menv.*.attack", "ENV% ATTACK" },
        { "menv.*.decay", "ENV% DECAY" },
        { "menv.*.sustain", "ENV% SUSTAIN" },
        { "menv.*.release", "ENV% RELEASE" },
        { "menv.*.acurve", "ENV% ATTACK CURVE" },
        { "menv.*.dcurve", "ENV% DECAY CURVE" },
        { "menv.*.rcurve", "ENV% RELEASE CURVE" },
        { "modparam.*.mode", "MOD# MODE" },
        { "modparam.*.rate", "MOD# RATE" },
        { "modparam.*.sync", "MOD# SYNC" },
        { "modparam.*.feel", "MOD# FEEL" },
        { "modparam.*.random", "MOD# RANDOM" },
        { "modparam.*.rndstep", "MOD# RANDOM LAW" },
        { "modparam.*.rndsmooth", "MOD# RANDOM SMOOTH" },
        { "filter.*.on", "FILTER# POWER" },
        { "filter.*.type", "FILTER# TYPE" },
        { "filter.*.slope", "FILTER# SLOPE / MODE" },
        { "filter.*.cutoff", "FILTER# CUTOFF" },
        { "filter.*.res", "FILTER# RESONANCE" },
        { "filter.*.drive", "FILTER# DRIVE" },
        { "filter.*.mix", "FILTER# MIX" },
        { "filter.*.keytrack", "FILTER# KEY TRACK" },
        { "filter.*.special", "FILTER# SPECIAL" },
        { "filter.*.pan", "FILTER# PAN" },
        { "fx.*.on", "FX POWER" },
        { "fx.*.type", "FX TYPE" },
        { "fx.*.mix", "FX MIX" },
        { "fx.*.sync", "FX TEMPO SYNC" },
        { "fx.stack0.on", "FX STACK 1 POWER" },
        { "fx.stack1.on", "FX STACK 2 POWER" },
        { "fx.stack2.on", "FX STACK 3 POWER" },
        };
        return table;
    }

    bool isOperatorToken (const juce::String& token)
    {
        return token.length() == 1 && token[0] >= 'A' && token[0] <= 'D';
    }

    bool isNumberToken (const juce::String& token)
    {
        return token.isNotEmpty() && token.containsOnly ("0123456789");
    }

    // "FILTER01 SPECIAL (LADDER)": the SPECIAL knob's title names the type it acts on.
    juce::String filterSpecialTitle (int filterType, int filterIndex)
    {
        const int t = juce::jlimit (0, juce::jmax (0, palix::filterTypeNames.size() - 1), filterType);
        return "FILTER0" + juce::String (filterIndex + 1) + " SPECIAL (" + palix::filterTypeNames[t].toUpperCase() + ")";
    }
} // namespace

juce::String normaliseParameterId (const juce::String& id, juce::StringArray& values)
{
    juce::StringArray tokens;
    tokens.addTokens (id, ".", {});
    for (auto& token : tokens)
    {
        if (isOperatorToken (token) || isNumberToken (token))
        {
            values.add (token);
            token = "*";
        }
    }
    return tokens.joinIntoString (".");
}

juce::String fillHelpPlaceholders (const juce::String& text, const juce::StringArray& values)
{
    juce::String out;
    int next = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if ((c == '%' || c == '#') && next < values.size())
        {
            const auto& value = values[next++];
            out << (c == '%' ? value : juce::String (value.getIntValue() + 1).paddedLeft ('0', 2));
        }
        else
        {
            out += juce::String::charToString (c);
        }
    }
    return out;
}

juce::String parameterTitle (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    juce::StringArray values;
    const auto pattern = normaliseParameterId (id, values);

    if (pattern == "filter.*.special" && tree != nullptr && values.size() == 1)
    {
        const auto* type = tree->getRawParameterValue ("filter." + values[0] + ".type");
        return filterSpecialTitle (type != nullptr ? juce::roundToInt (type->load()) : 0, values[0].getIntValue());
    }

    // The generic FX parameters are titled by what their slot's unit calls them, which
    // their live names already say; the help table has no rows for them.
    if (! pattern.startsWith ("fx.*.p"))
        for (const auto& entry : titleTable())
            if (pattern == entry.pattern)
                return fillHelpPlaceholders (juce::String::fromUTF8 (entry.title), values);

    if (tree != nullptr)
        if (auto* parameter = tree->getParameter (id))
            return parameter->getName (64).toUpperCase();

    return id.toUpperCase();
}
} // namespace varn
