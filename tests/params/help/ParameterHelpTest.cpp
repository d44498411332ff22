/*
 * Checks the help texts of the parameters from the pattern table up to the finished tooltip and
 * title. An id such as op.B.coarse is first normalised to a pattern with its operator letters and
 * numbers taken out, the pattern selects a table row, and the values taken out then fill the row's
 * placeholders. Tests of pure text functions run without a processor; those whose answer depends
 * on a live filter or FX type use a fixture with a parameter tree and set the type before they
 * ask. The expected strings are exact, so a changed word in a help text has to be changed here
 * too.
 */
#include "HelpHost.h"
#include "params/FxParameterHelp.h"
#include "params/ParameterHelp.h"

#include <set>

namespace
{
// GoogleTest builds a fresh fixture for each TEST_F, so a type that one test sets in the tree
// cannot reach another test, and everything not set explicitly is at its default.
class ParameterHelp : public ::testing::Test
{
protected:
    HelpHost host;
};

// The cast result is used directly, so each parameter passed in must be one that carries an ID.
juce::String idOf (juce::AudioProcessorParameter* p)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
}
} // namespace

TEST (ParameterHelpTable, HasOneRowPerPatternInTableOrder)
{
    const auto& table = varn::parameterHelpTable();
    // An assertion that ends the test, because front() and back() below need a table with rows.
    ASSERT_EQ (table.size(), 178u);
    EXPECT_EQ (table.front().pattern, "voice.mode");
    EXPECT_EQ (table.back().pattern, "fx.stack2.on");

    // The first equal pattern wins, so a repeated pattern would be a row nobody reads.
    std::set<juce::String> patterns;
    for (const auto& entry : table)
    {
        // insert() reports false in second when the pattern is already in the set, so a duplicate
        // is named by its own message.
        EXPECT_TRUE (patterns.insert (entry.pattern).second) << entry.pattern;
        EXPECT_TRUE (entry.title.isNotEmpty() && entry.help.isNotEmpty()) << entry.pattern;
        // A title is read back as the tip up to its first separator, so a separator inside the
        // title would cut it short.
        EXPECT_FALSE (entry.title.contains (varn::tipSeparator())) << entry.pattern;
    }
}

TEST (ParameterHelpTable, PatternsReplaceOperatorsAndNumbers)
{
    struct Case
    {
        const char* id;
        const char* pattern;
        // The tokens replaced by a star, in their order from left to right; fillHelpPlaceholders()
        // later consumes them in that order.
        juce::StringArray values;
    };
    // Only a whole token between dots is replaced: one letter A to D, or digits alone. So
    // harm.A.17 gives harm.*.* with A and 17, while g03 and AB stay as they are.
    const Case cases[] = {
        { "op.B.coarse", "op.*.coarse", { "B" } },
        { "fx.12.p3", "fx.*.p3", { "12" } },
        { "mod.A.C", "mod.*.*", { "A", "C" } },
        { "harm.A.17", "harm.*.*", { "A", "17" } },
        { "fx.stack2.on", "fx.stack2.on", {} }, // "stack2" is not a number
        { "fx.g03", "fx.g03", {} },
        { "env.E.amp.attack", "env.E.amp.attack", {} }, // E is not an operator
        { "op.AB.x", "op.AB.x", {} },
        { "a..7", "a..*", { "7" } }, // empty tokens are kept
        { "", "", {} },
    };
    for (const auto& c : cases)
    {
        // A new array per case, so the values compared below can only come from this one call,
        // which has to run first.
        juce::StringArray values;
        EXPECT_EQ (varn::normaliseParameterId (c.id, values), c.pattern) << c.id;
        EXPECT_EQ (values, c.values) << c.id;
    }
}

TEST (ParameterHelpTable, PlaceholdersDrawFromOneSequence)
{
    // A percent sign takes its value as it is. A hash takes a zero-based number, adds one and pads
    // it to two digits: 0 becomes 01, 17 becomes 18 and 99 becomes 100.
    struct Case
    {
        const char* text;
        juce::StringArray values;
        const char* filled;
    };
    // Both signs advance the same position in the values, so the order of the signs in a help text
    // has to match the order of the tokens in the id. A sign with no value left stays in the text
    // literally.
    const Case cases[] = {
        { "OSC % PARTIAL #", { "B", "17" }, "OSC B PARTIAL 18" },
        { "FILTER# CUTOFF", { "0" }, "FILTER01 CUTOFF" },
        { "MOD# RATE", { "99" }, "MOD100 RATE" },
        { "how strongly OSC % phase-modulates OSC %", { "A", "C" }, "how strongly OSC A phase-modulates OSC C" },
        { "% and % and #", { "A" }, "A and % and #" }, // the values ran out
        { "100% = 4# of %", {}, "100% = 4# of %" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::fillHelpPlaceholders (utf8 (c.text), c.values), utf8 (c.filled)) << c.text;
}

TEST_F (ParameterHelp, TooltipsComeFromTheTableWithTheIdsValuesFilledIn)
{
    // Needed by the filter.0.special case below, whose tip names the current type. Filter 1 is
    // left alone, and its case expects the default, HIGHPASS.
    host.set ("filter.0.type", 10.0f); // Comb

    // Some literals are split after an escape, as in the multiplication sign before 24, because a
    // hex escape swallows all hex digits that follow it; joined, the 2 and the 4 would become part
    // of the escape.
    const std::pair<const char*, const char*> cases[] = {
        { "op.B.coarse", "OSC B COARSE \xe2\x80\x94 frequency ratio to the played note (\xc2\xbc, \xc2\xbd, \xc3\x97" "1 \xe2\x80\xa6 \xc3\x97" "24)" },
        { "mod.A.C", "FM A \xe2\x86\x92 C \xe2\x80\x94 how strongly OSC A phase-modulates OSC C" },
        { "harm.B.17", "OSC B PARTIAL 18 \xe2\x80\x94 level of one harmonic (mod target)" },
        { "voice.glide", "GLIDE \xe2\x80\x94 time to slide from one note's pitch to the next (0 = off)" },
        { "out.D", "OUT D \xe2\x80\x94 how much of OSC D goes straight to the output (makes it a carrier)" },
        { "macro.8", "MACRO 8 \xe2\x80\x94 a knob you assign anywhere: drag its handle onto any knob to modulate it (automatable; right-click the name to rename)" },
        { "menv.2.release", "ENV2 RELEASE \xe2\x80\x94 mod envelope: time to fall to 0 after the key is let go" },
        { "scale.n3", "SCALE CUSTOM b3 \xe2\x80\x94 the CUSTOM scale includes the minor 3rd (semitones above the root: 3)" },
        { "scale.n11", "SCALE CUSTOM 7 \xe2\x80\x94 the CUSTOM scale includes the major 7th (semitones above the root: 11)" },
        { "chord.iv5", "CHORD NOTE 6 \xe2\x80\x94 semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "fx.stack2.on", "FX STACK 3 POWER \xe2\x80\x94 switches the whole stack on / off; off = the stack passes its input through unchanged (a short crossfade), its FX keep their own settings" },
        { "fx.7.mix", "FX MIX \xe2\x80\x94 wet / dry balance of this FX" },
        { "filter.0.special", "FILTER01 SPECIAL (COMB) \xe2\x80\x94 damping \xe2\x80\x94 darker repeats in the comb's feedback" },
        { "filter.1.special", "FILTER02 SPECIAL (HIGHPASS) \xe2\x80\x94 stereo spread \xe2\x80\x94 left cutoff moves down, right up" },
        // No row: no tip.
        { "fx.g03", "" },
        { "op.A.solo", "" },
        { "no.such.id", "" },
    };
    for (const auto& [id, tip] : cases)
        EXPECT_EQ (varn::tooltipForParameter (id, &host.tree), utf8 (tip)) << id;

    // Without a tree the SPECIAL knob cannot know its type and the table's row answers; an
    // FX slot parameter has no tip at all.
    EXPECT_EQ (varn::tooltipForParameter ("filter.0.special", nullptr), utf8 ("FILTER01 SPECIAL \xe2\x80\x94 one per-type character control"));
    EXPECT_EQ (varn::tooltipForParameter ("fx.3.p1", nullptr), "");
    // A text that does not depend on a type must be the same with and without a tree.
    EXPECT_EQ (varn::tooltipForParameter ("op.B.coarse", nullptr), varn::tooltipForParameter ("op.B.coarse", &host.tree));
}

TEST_F (ParameterHelp, TitlesAreTheTipUpToItsSeparatorElseTheName)
{
    host.set ("fx.3.type", 1.0f);  // DELAY
    // The sync state matters for p7: unsynced it is captioned REFRESH, synced it would be RATE.
    host.set ("fx.5.type", 23.0f); // STUTTER, not synced

    // FX captions come from the type in the slot, so p1 of slot 3 is a DELAY FEEDBACK only because
    // of the type set above. DELAY has no p5, so that id falls back to the parameter's name, which
    // counts slot and index from one: FX 4, UNUSED 6.
    const std::pair<const char*, const char*> cases[] = {
        { "voice.glide", "GLIDE" },
        { "filter.1.cutoff", "FILTER02 CUTOFF" },
        { "modparam.3.rate", "MOD04 RATE" },
        { "harm.B.17", "OSC B PARTIAL 18" },
        { "fx.3.p1", "DELAY \xc2\xb7 FEEDBACK" },
        { "fx.3.p0", "DELAY \xc2\xb7 TIME" },
        { "fx.5.p8", "STUTTER \xc2\xb7 OFFSET" },
        { "fx.5.p7", "STUTTER \xc2\xb7 REFRESH" },
        // No tip: the parameter's name in capitals.
        { "op.A.solo", "OSC A SOLO" },
        { "fx.g03", "ROUTE OSC A -> STACK 2" },
        { "fx.3.p5", "FX 4 (UNUSED 6)" },
    };
    for (const auto& [id, title] : cases)
        EXPECT_EQ (varn::parameterTitle (id, &host.tree), utf8 (title)) << id;

    EXPECT_EQ (varn::parameterTitle ("op.B.coarse", nullptr), "OSC B COARSE");
    // With neither a table row nor a tree to ask for the name, the id itself in capitals is the
    // last resort.
    EXPECT_EQ (varn::parameterTitle ("fx.g03", nullptr), "FX.G03");
}

// Every host parameter answers with a title; every one that the help covers with a tip
// that starts with that title. The parameters the help does not cover are listed here,
// so a lost row shows up.
TEST_F (ParameterHelp, EveryParameterHasATitleAndTheCoveredOnesATip)
{
    // Written as normalised patterns, since they are compared with the pattern and not the id. The
    // fx.g parameters are missing here because their number is part of the token and survives
    // normalising; the prefix test below excludes them instead.
    const std::set<juce::String> uncovered {
        "op.*.velocity", "op.*.solo", "env.*.amp.loop", "env.*.amp.link", "env.*.amp.speed",
        "modparam.*.bipolar", "modparam.*.depth", "modparam.*.smooth", "filter.routing",
        "filter.*.stages", "filter.*.vowel", "fx.stackBound0", "fx.stackBound1",
    };

    // Every slot runs a unit, so that its generic parameters have captions.
    for (int slot = 0; slot < 30; ++slot)
        host.set ("fx." + juce::String (slot) + ".type", (float) (1 + slot % 25));

    // The loop above hands out types 1 to 25 and then wraps: slot 24 gets 25 and slot 25 gets 1
    // again. No slot stays at type 0, which has no captions.
    const auto parameters = host.getParameters();
    ASSERT_EQ (parameters.size(), 933);
    int withTip = 0;
    for (auto* p : parameters)
    {
        const auto id = idOf (p);
        const auto title = varn::parameterTitle (id, &host.tree);
        const auto tip = varn::tooltipForParameter (id, &host.tree);
        EXPECT_TRUE (title.isNotEmpty()) << id;

        juce::StringArray values;
        const auto pattern = varn::normaliseParameterId (id, values);
        const auto ref = varn::resolveFxParamId (id, &host.tree);
        // A generic slot parameter is covered exactly when the type in its slot gives it a
        // caption; any other parameter is covered unless it is an fx.g one or its pattern is
        // listed above.
        const bool covered = pattern.startsWith ("fx.*.p") ? ref.caption.isNotEmpty()
                                                           : ! id.startsWith ("fx.g") && ! uncovered.count (pattern);
        // Works both ways: a missing tip fails for a covered parameter, and an unexpected tip
        // fails for one listed as uncovered.
        EXPECT_EQ (tip.isNotEmpty(), covered) << id;
        if (tip.isEmpty())
            continue;
        ++withTip;
        EXPECT_TRUE (tip.startsWith (title + varn::tipSeparator())) << id;
        // The separator is 3 characters long, so a longer tip proves that at least one character
        // of help follows it.
        EXPECT_GT (tip.length(), title.length() + 3) << id;
    }
    // 540 table-covered parameters and the captioned p0..p9 of the 30 slots.
    EXPECT_GT (withTip, 700);
}

TEST (FilterHelp, SpecialKnobNamesTheTypeItActsOn)
{
    // The name and the description treat a bad type differently. Type 40 is limited to 17 for the
    // name, VOWEL MORPH, but gets the default spread text rather than the formant tilt text of 17.
    const std::pair<int, const char*> cases[] = {
        { 0, "FILTER01 SPECIAL (LOWPASS) \xe2\x80\x94 stereo spread \xe2\x80\x94 left cutoff moves down, right up" },
        { 7, "FILTER01 SPECIAL (ALLPASS) \xe2\x80\x94 stereo spread \xe2\x80\x94 left cutoff moves down, right up" },
        { 8, "FILTER01 SPECIAL (LADDER) \xe2\x80\x94 feedback saturation shape \xe2\x80\x94 harder squash at the resonance" },
        { 9, "FILTER01 SPECIAL (DIODE) \xe2\x80\x94 feedback saturation shape \xe2\x80\x94 harder squash at the resonance" },
        { 11, "FILTER01 SPECIAL (PHASER) \xe2\x80\x94 stereo spread \xe2\x80\x94 L / R notch centres drift apart" },
        { 12, "FILTER01 SPECIAL (RING MOD) \xe2\x80\x94 carrier shape \xe2\x80\x94 sine \xe2\x86\x92 saturated, square-ish" },
        { 14, "FILTER01 SPECIAL (SCREAM BP) \xe2\x80\x94 scream \xe2\x80\x94 extra drive on top of the resonance" },
        { 15, "FILTER01 SPECIAL (SAMPLE & HOLD) \xe2\x80\x94 jitter \xe2\x80\x94 random variation of each hold period" },
        { 16, "FILTER01 SPECIAL (FORMANT) \xe2\x80\x94 vowel \xe2\x80\x94 morphs through the bank's three vowels (V1 \xe2\x86\x92 V3)" },
        { 17, "FILTER01 SPECIAL (VOWEL MORPH) \xe2\x80\x94 formant tilt \xe2\x80\x94 natural balance \xe2\x86\x92 brighter upper formants" },
        // A type outside the list names the nearest end of it, and the default text.
        { 40, "FILTER01 SPECIAL (VOWEL MORPH) \xe2\x80\x94 stereo spread \xe2\x80\x94 left cutoff moves down, right up" },
        { -3, "FILTER01 SPECIAL (LOWPASS) \xe2\x80\x94 stereo spread \xe2\x80\x94 left cutoff moves down, right up" },
    };
    for (const auto& [type, tip] : cases)
        EXPECT_EQ (varn::filterSpecialKnobTip (type, 0), utf8 (tip)) << type;
    // The second argument is the zero-based filter, shown one higher and with two digits.
    EXPECT_TRUE (varn::filterSpecialKnobTip (10, 1).startsWith ("FILTER02 SPECIAL (COMB)"));
}

TEST (FilterHelp, OptionTextsPerTypeAndOption)
{
    struct Case
    {
        int type;
        const char* texts[3];
    };
    // The same three option positions mean something else per type: slopes for 0 and 3, feedback
    // forms for 10, stage counts for 11. Type 99 is unknown and falls back to the slope texts.
    const Case cases[] = {
        { 0, { "12 dB per octave (gentle)", "24 dB per octave", "48 dB per octave (steep)" } },
        { 3, { "12 dB per octave (gentle)", "24 dB per octave", "48 dB per octave (steep)" } },
        { 5, { "not used here: this filter type runs one stage at every slope", "not used here: this filter type runs one stage at every slope", "not used here: this filter type runs one stage at every slope" } },
        { 9, { "2-pole output tap (12 dB)", "4-pole output tap (24 dB)", "48 dB output tap" } },
        { 10, { "positive feedback: peaks at the harmonics", "negative feedback: odd-harmonic peaks", "feed-forward notch comb" } },
        { 11, { "4 allpass stages (STG = stages)", "6 allpass stages (STG = stages)", "8 allpass stages (STG = stages)" } },
        { 12, { "carrier an octave below the cutoff", "carrier at the cutoff", "carrier an octave above the cutoff" } },
        { 13, { "voicing I: clean tanh", "voicing II: asymmetric", "voicing III: sine fold" } },
        { 15, { "slews between held values", "hard steps", "steps + 8-level crush" } },
        { 17, { "dark vowel bank", "classic vowel bank", "bright vowel bank" } },
        { 99, { "12 dB per octave (gentle)", "24 dB per octave", "48 dB per octave (steep)" } },
    };
    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (varn::filterOptionText (c.type, i), c.texts[i]) << c.type << " " << i;

    // The option index is limited to the three positions.
    EXPECT_EQ (varn::filterOptionText (10, -1), "positive feedback: peaks at the harmonics");
    EXPECT_EQ (varn::filterOptionText (10, 7), "feed-forward notch comb");
    // The tip is the option's name in capitals, the separator and the text of filterOptionText()
    // for the same type and option.
    EXPECT_EQ (varn::filterSlopeTip (10, 1, "neg"), utf8 ("NEG \xe2\x80\x94 negative feedback: odd-harmonic peaks"));
}

TEST (ParameterHelpIds, OperatorOfAnId)
{
    // The first token must match exactly and the operator must be one capital letter from A to D,
    // so opx.A, op.a.fb and op.E.fb give -1. For mod.A.B the first operator counts, and mod.A
    // without its second one is refused, although op.A is accepted.
    const std::pair<const char*, int> cases[] = {
        { "op.C.fb", 2 }, { "op.A", 0 }, { "env.D.amp.attack", 3 }, { "mod.A.B", 0 }, { "harm.B.17", 1 },
        { "out.C", 2 }, { "op.E.fb", -1 }, { "opx.A", -1 }, { "op.AB.fb", -1 }, { "mod.A", -1 },
        { "modparam.0.rate", -1 }, { "harm.", -1 }, { "menv.2.attack", -1 }, { "", -1 }, { "op.a.fb", -1 },
    };
    for (const auto& [id, op] : cases)
        EXPECT_EQ (varn::operatorIndexOfId (id), op) << id;
}

TEST (ParameterHelpIds, SeparatorHelpers)
{
    EXPECT_EQ (varn::tipSeparator(), utf8 (" \xe2\x80\x94 "));
    // length() counts characters, not bytes: the dash takes three bytes in UTF-8 but is one
    // character between two spaces.
    EXPECT_EQ (varn::tipSeparator().length(), 3);
    EXPECT_EQ (varn::joinWithTipSeparator ("A", "b"), utf8 ("A \xe2\x80\x94 b"));
    const juce::String text ("x");
    EXPECT_EQ (varn::stringOrEmpty (&text), "x");
    EXPECT_EQ (varn::stringOrEmpty (nullptr), "");
}
