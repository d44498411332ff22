/*
 * Fills one flat list of parameter records by appending, so the order of the calls in build() is
 * itself part of the data. Each typed helper goes through one common append step, then completes
 * the new record with its range, step count and the default mapped to 0..1. Two block helpers
 * repeat a group of members for four operators or for one effect slot. Nothing here reads the
 * plug-in, so a changed range, default or order there has to be repeated here by hand.
 */
#pragma once

// The host parameter inventory a fresh VARN must show, built independently of the
// plug-in's code from the layout's own rules: block starts, member tables, the id and
// name schemes, ranges and defaults. Shared by the in-process and the host tests.

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <vector>

namespace expected
{
// Only Float leaves numSteps at 0. Int, Bool and Choice store the number of distinct values, and
// Choice also fills numItems.
enum class Kind { Float, Int, Bool, Choice };

struct Param
{
    // Position in the list, set by Inventory::add from the size before the append, so it counts
    // from 0 without gaps.
    int index = 0;
    juce::String id, title, shortTitle;
    Kind kind = Kind::Float;
    // The plain default mapped into 0..1 by the helper that made the record. It is a double, but
    // the plain values are floats, so compare it with a tolerance.
    double defaultNormalised = 0.0;
    int numSteps = 0;            // 0 = continuous
    int numItems = 0;            // choice items
    // A Bool record never sets start and end and relies on these initial values, 0 and 1.
    float start = 0, end = 1, defaultPlain = 0;
    bool automatable = true;
    // Stays 1 for blocks 1 to 25 and rises from 2 to 10 over the blocks after them.
    int hint = 1;
};

// Counts characters, not bytes, and returns a shorter text whole, so callers need no length check.
inline juce::String cut (const juce::String& s, int n) { return s.substring (0, n); }

class Inventory
{
public:
    std::vector<Param> params;

    // The returned reference points into the vector, and the next append may reallocate it. Finish
    // a record before adding another, as the helpers below do, and never keep the reference across
    // calls.
    Param& add (const juce::String& id, const juce::String& name, Kind kind, bool automatable, int hint)
    {
        Param p;
        p.index = (int) params.size();
        p.id = id;
        p.title = name;
        p.shortTitle = cut (name, 8);
        p.kind = kind;
        p.automatable = automatable;
        p.hint = hint;
        params.push_back (p);
        return params.back();
    }

    // Maps the default in a straight line: 440 in 420..460 gives 20 / 40 = 0.5. The end must
    // differ from the start, or the division has no meaning. The last two arguments are
    // positional, so a call that sets the hint must also spell out the automatable flag.
    void lin (const juce::String& id, const juce::String& name, float s, float e, float d, bool a = true, int hint = 1)
    {
        auto& p = add (id, name, Kind::Float, a, hint);
        p.start = s; p.end = e; p.defaultPlain = d;
        p.defaultNormalised = (d - s) / (double) (e - s);
    }

    // The exponent is chosen so that the centre c lands on 0.5. For 0..1 with centre 0.125 it is
    // log(0.5) / log(0.125) = 1/3, a cube root. The centre must lie strictly between s and e,
    // because c equal to e would divide by log(1) = 0. A default at s gives 0, and one at c gives
    // 0.5.
    void centred (const juce::String& id, const juce::String& name, float s, float e, float c, float d, bool a = true,
                  int hint = 1)
    {
        auto& p = add (id, name, Kind::Float, a, hint);
        p.start = s; p.end = e; p.defaultPlain = d;
        const double skew = std::log (0.5) / std::log ((c - s) / (double) (e - s));
        p.defaultNormalised = std::pow ((d - s) / (double) (e - s), skew);
    }

    // Both ends count as values, so numSteps is one more than the divisor: 1..24 has 24 steps, and
    // a default of 2 becomes 1 / 23. hi must be greater than lo. numItems stays 0, which keeps an
    // Int apart from a Choice with the same number of steps.
    void integer (const juce::String& id, const juce::String& name, int lo, int hi, int d, bool a = true, int hint = 1)
    {
        auto& p = add (id, name, Kind::Int, a, hint);
        p.start = (float) lo; p.end = (float) hi; p.defaultPlain = (float) d;
        p.numSteps = hi - lo + 1;
        p.defaultNormalised = (d - lo) / (double) (hi - lo);
    }

    void boolean (const juce::String& id, const juce::String& name, bool d, bool a = true, int hint = 1)
    {
        auto& p = add (id, name, Kind::Bool, a, hint);
        p.numSteps = 2;
        p.defaultPlain = d ? 1.0f : 0.0f;
        p.defaultNormalised = d ? 1.0 : 0.0;
    }

    // The item count comes before the default index, and both are plain ints, so swapped arguments
    // would still compile. At least two items are needed because the default is divided by items -
    // 1: index 1 of 3 gives 0.5.
    void choice (const juce::String& id, const juce::String& name, int items, int d, bool a = true, int hint = 1)
    {
        auto& p = add (id, name, Kind::Choice, a, hint);
        p.numSteps = items;
        p.numItems = items;
        p.start = 0; p.end = (float) (items - 1);
        p.defaultPlain = (float) d;
        p.defaultNormalised = d / (double) (items - 1);
    }
};

// Maps 0 to "A" and 3 to "D", and is used for ids and titles alike.
inline juce::String L (int op) { return juce::String::charToString ((juce::juce_wchar) ('A' + op)); }

// Calls back once per operator, A to D, so all of A's members come before B's. The inventory
// argument is not used; the callback appends through the variable it captured.
inline void operatorBlock (Inventory&, const std::function<void (int op, juce::String id, juce::String name)>& members)
{
    for (int op = 0; op < 4; ++op)
        members (op, "op." + L (op) + ".", "OSC " + L (op) + " ");
}

// Adds 14 records for a slot. The id counts from 0 and the title from 1, so "fx.0.p0" is titled
// "FX 1 (UNUSED 1)".
inline void fxSlot (Inventory& v, int i, int hint)
{
    const auto id = "fx." + juce::String (i) + ".";
    const auto n = "FX " + juce::String (i + 1) + " ";
    v.boolean (id + "on", n + "On", true, true, hint);
    v.choice (id + "type", n + "Type", 26, 0, true, hint);
    v.boolean (id + "sync", n + "Sync", false, true, hint);
    v.lin (id + "mix", n + "Mix", 0, 1, 0.5f, true, hint);
    for (int k = 0; k < 10; ++k)
    {
        // The tenth value defaults to 0, the other nine to 0.5. Short titles can collide: in slot
        // 10 both k = 0 and k = 9 are cut to "FX 10 -1", so they cannot serve as keys.
        v.lin (id + "p" + juce::String (k), n + "(UNUSED " + juce::String (k + 1) + ")", 0, 1, k == 9 ? 0.0f : 0.5f,
               true, hint);
        // The full live name never fits in 8 characters: the brief form "-" + number is shown.
        v.params.back().shortTitle = cut (n + "-" + juce::String (k + 1), 8);
    }
}

// Moving, inserting or merging calls shifts the index of every later record. Block 1 holds 24
// records and block 2 has 18 for each operator, so "op.B.coarse" sits at 24 + 18 = 42.
inline Inventory build()
{
    Inventory v;
    const bool no = false;

    // Block 1
    v.choice ("voice.mode", "Voice Mode", 2, 1);
    v.integer ("voice.count", "Voice Count", 1, 16, 16);
    // The centre of 0.1 s is what the normalised middle stands for, which is why the value text
    // test reads 0.5 as "100ms". The default 0 still maps to exactly 0.
    v.centred ("voice.glide", "Glide", 0, 2, 0.1f, 0);
    v.lin ("voice.glideCurve", "Glide Curve", -1, 1, 0);
    v.boolean ("voice.retrigger", "Retrigger", false);
    v.integer ("global.bendRange", "Bend Range", 1, 24, 2);
    v.lin ("global.a4Hz", "A4 Tuning", 420, 460, 440);
    v.integer ("global.masterOct", "Master Octave", -4, 4, 0);
    v.integer ("global.masterSemi", "Master Semitones", -12, 12, 0);
    v.lin ("global.velSens", "Velocity Sens", 0, 1, 1);
    v.lin ("global.velCurve", "Velocity Curve", -1, 1, 0);
    v.choice ("global.stealRule", "Steal Rule", 4, 0);
    v.boolean ("global.modWheelRoute", "Mod Wheel Routing", true);
    v.boolean ("global.hqMode", "HQ Mode", false, no);
    v.boolean ("global.tooltips", "Show Tooltips", true, no);
    v.lin ("master.vol", "Master Volume", 0, 1, 0.8f);
    v.lin ("wheel.pitch", "Pitch Wheel", -1, 1, 0);
    v.lin ("wheel.mod", "Mod Wheel", 0, 1, 0);
    v.choice ("filter.routing", "Filter Routing", 2, 0, no);
    v.choice ("rand.harm", "Randomise Harmonics", 3, 1, no);
    v.boolean ("rand.phase", "Randomise Bin Phases", false, no);
    v.boolean ("rand.tune", "Randomise Tuning", true, no);
    v.boolean ("rand.uni", "Randomise Unison", true, no);
    v.boolean ("rand.matrix", "Randomise Matrix", true, no);

    // Block 2: 18 members per operator
    operatorBlock (v, [&] (int op, juce::String id, juce::String n)
    {
        // Default fixed frequency by operator, the one member of this block that differs between
        // them. With the centre at 220, operator B lands on 0.5 and operator A, at 110, on about
        // 0.40.
        const float freq[] = { 110, 220, 440, 660 };
        v.integer (id + "coarse", n + "Coarse", -2, 24, 1);
        v.lin (id + "fine", n + "Fine", 0, 1, 0);
        v.lin (id + "width", n + "Stereo Width", 0, 1, 1);
        v.choice (id + "tune", n + "Tune Mode", 3, 0);
        v.integer (id + "oct", n + "Octave", -4, 4, 0);
        v.integer (id + "semi", n + "Semitones", -12, 12, 0);
        v.lin (id + "semifine", n + "Semi Fine", -1, 1, 0);
        v.centred (id + "freq", n + "Fixed Freq", 10, 2000, 220, freq[op]);
        v.choice (id + "multi", n + "Fixed Multi", 6, 4);
        v.lin (id + "fb", n + "Feedback", 0, 1, 0);
        v.integer (id + "uni", n + "Unison", 1, 8, 1);
        v.centred (id + "det", n + "Detune", 0, 1, 0.125f, 0);
        v.lin (id + "velocity", n + "Velocity Sens", 0, 1, 0, no);
        v.lin (id + "keytrack", n + "Key Track", -1, 1, 0);
        v.lin (id + "level", n + "Level", 0, 1, 0.8f);
        v.lin (id + "pan", n + "Pan", -1, 1, 0);
        v.boolean (id + "on", n + "On", true);
        v.boolean (id + "solo", n + "Solo", false, no);
    });

    // Blocks 3 and 4
    for (int s = 0; s < 4; ++s)
        for (int d = 0; d < 4; ++d)
            if (s != d)
                v.lin ("mod." + L (s) + "." + L (d), "FM " + L (s) + " -> " + L (d), 0, 1, 0);
    // Only operator A has a direct output level by default. The loops above skip s == d, which
    // leaves 12 modulation pairs.
    for (int op = 0; op < 4; ++op)
        v.lin ("out." + L (op), "OUT " + L (op), 0, 1, op == 0 ? 0.8f : 0.0f);

    // Block 5: amp envelopes
    for (int op = 0; op < 4; ++op)
    {
        const auto id = "env." + L (op) + ".amp.";
        const auto n = "OSC " + L (op) + " AMP ";
        // The curve titles leave out "AMP", so their short titles differ: "OSC A At" for the
        // attack curve, while the titles built from n are all cut to "OSC A AM".
        const auto c = "OSC " + L (op);
        v.centred (id + "attack", n + "Attack", 0.001f, 2, 0.1f, 0.002f);
        v.centred (id + "decay", n + "Decay", 0.001f, 3, 0.3f, 0.5f);
        v.lin (id + "sustain", n + "Sustain", 0, 1, 1);
        v.centred (id + "release", n + "Release", 0.001f, 4, 0.3f, 0.02f);
        v.boolean (id + "loop", n + "Loop", false, no);
        v.boolean (id + "link", n + "Link", true);
        v.lin (id + "acurve", c + " Atk Curve", -1, 1, 0);
        v.lin (id + "dcurve", c + " Dec Curve", -1, 1, 0);
        v.lin (id + "rcurve", c + " Rel Curve", -1, 1, 0);
        v.centred (id + "speed", n + "Speed", 0.1f, 4, 1, 1, no);
    }

    // Block 6: generators, first six members
    const float rate[] = { 1, 1, 1, 0.5f }, smooth[] = { 0, 0, 0.1f, 0 };
    // The remaining generator members, the feel choice and the random settings, are added in later
    // blocks, so one generator's records are not contiguous.
    for (int i = 0; i < 4; ++i)
    {
        const auto id = "modparam." + juce::String (i) + ".";
        const auto n = "MOD0" + juce::String (i + 1) + " ";
        v.choice (id + "mode", n + "Mode", 3, 1);
        v.centred (id + "rate", n + "Rate", 0, 100, 6, rate[i]);
        v.lin (id + "depth", n + "Depth", 0, 1, 1, no);
        v.lin (id + "smooth", n + "Smooth", 0, 1, smooth[i], no);
        v.boolean (id + "sync", n + "Sync", false);
        v.boolean (id + "bipolar", n + "Bipolar", false, no);
    }

    // Block 7: filters; the host's 8 characters show the brief "F1 ..." form.
    for (int i = 0; i < 2; ++i)
    {
        const auto id = "filter." + juce::String (i) + ".";
        const auto n = "FILTER0" + juce::String (i + 1) + " ";
        // Remembers where this filter's records begin, before any is added, so the loop at the end
        // renames only these. An index stays valid while the vector grows; a pointer or iterator
        // might not.
        const auto first = (int) v.params.size();
        v.boolean (id + "on", n + "On", i == 0);
        v.choice (id + "type", n + "Type", 18, i == 0 ? 0 : 1);
        v.choice (id + "slope", n + "Slope", 3, i == 0 ? 1 : 0);
        // The stored range is 0..1 and not hertz; the value text test shows 0.5 as "632HZ".
        v.lin (id + "cutoff", n + "Cutoff", 0, 1, i == 0 ? 1.0f : 0.16f);
        v.lin (id + "res", n + "Resonance", 0, 1, i == 0 ? 0.0f : 0.15f);
        v.lin (id + "drive", n + "Drive", 0, 1, 0);
        v.lin (id + "mix", n + "Mix", 0, 1, 1);
        v.lin (id + "keytrack", n + "Key Track", 0, 1, 0);
        v.choice (id + "vowel", n + "Vowel", 3, 0, no);
        v.choice (id + "stages", n + "Stages", 4, 2, no);
        v.lin (id + "special", n + "Special", 0, 1, 0);
        v.lin (id + "pan", n + "Pan", -1, 1, 0);
        // Drops the title's first word and puts the brief prefix in its place, so "FILTER01
        // Cutoff" becomes "F1 Cutof". Without this pass all twelve members would be cut to the
        // same "FILTER01".
        for (auto k = (size_t) first; k < v.params.size(); ++k)
            v.params[k].shortTitle = cut ("F" + juce::String (i + 1) + " " + v.params[k].title.fromFirstOccurrenceOf (" ", false, false), 8);
    }

    // Block 8
    for (int i = 0; i < 15; ++i)
        fxSlot (v, i, 1);

    // Blocks 9 and 10
    v.integer ("fx.stackBound0", "FX Stack Bound 1", 0, 30, 0, no);
    v.integer ("fx.stackBound1", "FX Stack Bound 2", 0, 30, 0, no);
    const char* src[] = { "OSC A", "OSC B", "OSC C", "OSC D", "FILTER01", "FILTER02", "STACK 1", "STACK 2", "STACK 3" };
    const char* dst[] = { "FILTER01", "FILTER02", "STACK 1", "STACK 2", "STACK 3", "OUT" };
    // The id holds the source digit and then the destination digit, padded so that source 0 to
    // destination 5 is "05". By default the four oscillators feed FILTER01, and each later source
    // feeds the next stage: s = 4 matches d = 1 (FILTER02), and so on to s = 8 with d = 5 (OUT).
    for (int s = 0; s < 9; ++s)
        for (int d = 0; d < 6; ++d)
            v.boolean ("fx.g" + juce::String (s * 10 + d).paddedLeft ('0', 2), juce::String ("Route ") + src[s] + " -> " + dst[d],
                       (s <= 3 && d == 0) || (s > 3 && s == d + 3), no);

    // Blocks 11 to 13
    v.boolean ("rand.env", "Randomise Envelopes", true, no);
    v.boolean ("rand.filter", "Randomise Filter", true, no);
    v.boolean ("chord.on", "Chord On", false);
    for (int k = 0; k < 6; ++k)
        v.integer ("chord.iv" + juce::String (k), "Chord Interval " + juce::String (k + 1), -24, 24, 0);

    // Block 14: modulation envelopes
    for (int e = 2; e <= 4; ++e)
    {
        // These envelopes are numbered from 2 in ids and titles alike, and they have no loop, link
        // or speed member, unlike the amp envelopes.
        const auto id = "menv." + juce::String (e) + ".";
        const auto n = "ENV" + juce::String (e) + " ";
        v.centred (id + "attack", n + "Attack", 0.001f, 2, 0.1f, 0.002f);
        v.centred (id + "decay", n + "Decay", 0.001f, 3, 0.3f, 0.5f);
        v.lin (id + "sustain", n + "Sustain", 0, 1, 1);
        v.centred (id + "release", n + "Release", 0.001f, 4, 0.3f, 0.02f);
        v.lin (id + "acurve", n + "Attack Curve", -1, 1, 0);
        v.lin (id + "dcurve", n + "Decay Curve", -1, 1, 0);
        v.lin (id + "rcurve", n + "Release Curve", -1, 1, 0);
    }

    // Block 15: phase (whole degrees; still continuous for the host)
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.lin (id + "phase", n + "Phase", 0, 360, 0);
        v.lin (id + "phaserand", n + "Phase Random", 0, 1, 0);
    });

    // Blocks 16 to 19
    for (int m = 1; m <= 8; ++m)
        v.lin ("macro." + juce::String (m), "Macro " + juce::String (m), 0, 1, 0);
    v.boolean ("scale.on", "Scale On", false);
    v.choice ("scale.root", "Scale Root", 12, 0);
    v.choice ("scale.type", "Scale Type", 15, 0);
    v.choice ("scale.mode", "Scale Mode", 3, 0);
    const char* degrees[] = { "R", "b2", "2", "b3", "3", "4", "b5", "5", "b6", "6", "b7", "7" };
    const bool major[] = { true, false, true, false, true, true, false, true, false, true, false, true };
    // The twelve switches start as the major scale, with semitones 0, 2, 4, 5, 7, 9 and 11 on.
    for (int k = 0; k < 12; ++k)
        v.boolean ("scale.n" + juce::String (k), juce::String ("Scale Custom ") + degrees[k], major[k]);
    v.lin ("src.vel.min", "Vel Source Min", 0, 1, 0);
    v.lin ("src.vel.max", "Vel Source Max", 0, 1, 1);
    v.integer ("src.note.centre", "Note Source Centre", 0, 127, 60);
    v.integer ("src.note.range", "Note Source Range", 1, 10, 10);
    v.centred ("src.at.smooth", "AT Source Smooth", 0, 0.5f, 0.08f, 0);
    v.choice ("src.rnd.dist", "Rnd Source Distribution", 3, 0);
    v.choice ("src.rnd.when", "Rnd Source Draw", 2, 0);
    v.centred ("src.rnd.smooth", "Rnd Source Smooth", 0, 0.5f, 0.08f, 0);

    // Blocks 20 to 25: operator source members
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.choice (id + "src", n + "Source", 8, 0);
        v.choice (id + "ncolour", n + "Noise Colour", 4, 0);
        v.lin (id + "crunch", n + "Noise Crunch", 0, 1, 0);
        v.lin (id + "tilt", n + "Noise Tilt", -1, 1, 0);
    });
    // Kept as a separate call: operator A's input members follow operator D's noise members.
    // Joining the two callbacks would interleave them and change the indices.
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.lin (id + "ingain", n + "Input Gain", -24, 24, 0);
        v.lin (id + "follow", n + "Input Follow", 0, 1, 0);
    });
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.choice (id + "sync", n + "Sync", 5, 0);
        v.choice (id + "ring", n + "Ring", 5, 0);
        v.lin (id + "ringmix", n + "Ring Mix", 0, 1, 1);
    });
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.choice (id + "pexcite", n + "Pluck Excite", 3, 0);
        v.centred (id + "pdecay", n + "Pluck Decay", 0.05f, 20, 1.5f, 1.5f);
        v.lin (id + "pbright", n + "Pluck Bright", 0, 1, 0.5f);
        v.lin (id + "ppick", n + "Pluck Pick", 0, 1, 0.25f);
        v.lin (id + "vowel", n + "Formant Vowel", 0, 4, 0);
        v.lin (id + "fshift", n + "Formant Shift", -12, 12, 0);
        v.lin (id + "fres", n + "Formant Res", 0, 1, 1.0f / 3.0f);
        v.lin (id + "breath", n + "Formant Breath", 0, 1, 0);
    });
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.integer (id + "sroot", n + "Sample Root", 0, 127, 60);
        v.lin (id + "sstart", n + "Sample Start", 0, 1, 0);
        v.choice (id + "sloop", n + "Sample Loop", 3, 0);
        v.lin (id + "slstart", n + "Loop Start", 0, 1, 0);
        v.lin (id + "slend", n + "Loop End", 0, 1, 1);
        v.centred (id + "sxfade", n + "Sample Xfade", 0, 0.5f, 0.01f, 0.01f);
        v.boolean (id + "srev", n + "Sample Reverse", false);
        v.lin (id + "gpos", n + "Grain Position", 0, 1, 0.25f);
        v.lin (id + "gspray", n + "Grain Spray", 0, 1, 0.05f);
        // The default equals the centre, so it normalises to 0.5, as it does for the density
        // below; the jitter default of 0 normalises to 0.
        v.centred (id + "gsize", n + "Grain Size", 0.005f, 0.5f, 0.08f, 0.08f);
        v.centred (id + "gdensity", n + "Grain Density", 1, 200, 20, 20);
        v.centred (id + "gjitter", n + "Grain Jitter", 0, 1200, 50, 0);
        v.choice (id + "gshape", n + "Grain Shape", 3, 0);
    });
    operatorBlock (v, [&] (int, juce::String id, juce::String n) { v.lin (id + "pstretch", n + "Pluck Stretch", 0, 1, 0); });

    // Blocks 26 to 29
    v.boolean ("global.bendSplit", "Bend Split", false, true, 2);
    // Starts at 0, while "global.bendRange" starts at 1, so the same default of 2 normalises to 2
    // / 24 here and 1 / 23 there.
    v.integer ("global.bendUp", "Bend Up", 0, 24, 2, true, 2);
    v.integer ("global.bendDown", "Bend Down", 0, 24, 2, true, 2);
    v.choice ("global.sustainMode", "Sustain Pedal Mode", 3, 0, true, 2);
    v.boolean ("src.note.glide", "Note Source Glide", false, true, 3);
    for (int i = 0; i < 4; ++i)
        v.choice ("modparam." + juce::String (i) + ".feel", "MOD0" + juce::String (i + 1) + " Feel", 3, 0, true, 4);
    operatorBlock (v, [&] (int, juce::String id, juce::String n)
    {
        v.lin (id + "wtpos", n + "WT Position", 0, 1, 0, true, 5);
        v.lin (id + "wtwarp", n + "WT Warp", 0, 1, 0, true, 5);
        v.lin (id + "wtspread", n + "WT Spread", 0, 1, 0, true, 5);
        v.choice (id + "wtmode", n + "WT Mode", 4, 0, true, 5);
        v.choice (id + "wttable", n + "WT Table", 12, 0, true, 5);
    });

    // Block 30
    for (int i = 15; i < 30; ++i)
        fxSlot (v, i, 6);

    // Block 31: arpeggiator; its rate defaults to the straight sixteenth, position 28.
    v.boolean ("arp.on", "Arp On", false, true, 7);
    v.choice ("arp.mode", "Arp Mode", 19, 0, true, 7);
    // An Int and not a Choice, although its text shows note divisions: 42 steps, no items, and a
    // default of 28 / 41.
    v.integer ("arp.rate", "Arp Rate", 0, 41, 28, true, 7);
    v.integer ("arp.octaves", "Arp Octaves", 1, 4, 1, true, 7);
    v.lin ("arp.gate", "Arp Gate", 0, 1, 0.6f, true, 7);
    v.lin ("arp.swing", "Arp Swing", 0, 1, 0, true, 7);
    v.boolean ("arp.latch", "Arp Latch", false, true, 7);
    v.boolean ("arp.retrig", "Arp Retrigger", false, true, 7);
    v.boolean ("arp.syncBar", "Arp Sync To Bar", false, true, 7);
    v.choice ("arp.order", "MIDI Chain Order", 6, 0, true, 7);

    // Block 32: voicing
    v.boolean ("voicing.on", "Voicing On", false, true, 8);
    const char* lanes[] = { "analog", "detune", "cutoff", "env", "fm", "glide", "drift" };
    const char* laneNames[] = { "Analog", "Detune", "Cutoff", "Envelope", "FM", "Glide", "Drift" };
    const float laneDefaults[] = { 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f, 0.0f };
    // The three arrays are read in parallel by k, so a new lane needs an entry at the same place
    // in each, and the loop count must follow.
    for (int k = 0; k < 7; ++k)
        v.lin (juce::String ("voicing.") + lanes[k], juce::String ("Voicing ") + laneNames[k], 0, 1, laneDefaults[k], true, 8);
    v.integer ("voicing.seed", "Voicing Seed", 0, 9999, 0, no, 8);

    // Blocks 33 and 34
    for (int k = 0; k < 3; ++k)
        v.boolean ("fx.stack" + juce::String (k) + ".on", "FX Stack " + juce::String (k + 1) + " On", true, true, 9);
    for (int i = 0; i < 4; ++i)
    {
        const auto id = "modparam." + juce::String (i) + ".";
        const auto n = "MOD0" + juce::String (i + 1) + " ";
        v.boolean (id + "random", n + "Random", false, true, 10);
        v.choice (id + "rndstep", n + "Random Law", 2, 0, true, 10);
        v.lin (id + "rndsmooth", n + "Random Smooth", 0, 1, 1, true, 10);
    }
    return v;
}
} // namespace expected
