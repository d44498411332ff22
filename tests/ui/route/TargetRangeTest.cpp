/*
 * Feeds small lists of modulation rows to the code that turns a base value and its rows into a
 * low/high span, and checks the text that names such a span. The uni, bi, muted and key helpers
 * build the rows, so each table case reads as a sentence. Spans stay in the normalised 0..1 scale
 * until rangeText puts both ends through a parameter's own text function and adds the suffix that
 * pitchUnitSuffix gives for the parameter's id.
 */
#include "processor/PluginProcessor.h"
#include "ui/route/TargetRange.h"

#include <gtest/gtest.h>

#include <limits>

// How far modulation rows move a destination, and that span in the destination's units.
namespace
{
using varn::RangeEntry;

RangeEntry uni (float depth) { return { depth, false, false, false }; }
RangeEntry bi (float depth) { return { depth, true, false, false }; }
RangeEntry muted (float depth) { return { depth, false, true, false }; }
// Sets the second field as bi does, so a KEY row that was not skipped would widen both sides: with
// base 0.4, a depth of 0.9 would give 0..1 where the table expects 0.4..0.4.
RangeEntry key (float depth) { return { depth, true, false, true }; }

const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");

// A destination of 20 Hz .. 20 kHz, shown in whole hertz.
juce::AudioParameterFloat& cutoffLike()
{
    // The range has no skew, so a normalised 0.5 is 20 + 0.5 * 19980 = 10010 Hz. The text function
    // rounds to whole hertz, which lets two nearby values read the same.
    static juce::AudioParameterFloat p { juce::ParameterID { "test.cut", 1 }, "Cut",
                                         juce::NormalisableRange<float> (20.0f, 20000.0f), 1000.0f,
                                         juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                             [] (float v, int) { return juce::String (juce::roundToInt (v)) + " Hz"; }) };
    return p;
}
} // namespace

TEST (TargetRange, RowsReachTheirOwnSideOfTheBase)
{
    struct Case
    {
        const char* what;
        float base;
        std::vector<RangeEntry> rows;
        float low, high;
        bool hasRange;
    };
    // A NaN that got into a sum would spread to low or high, and EXPECT_NEAR fails on NaN, so the
    // two broken cases also prove that it is dropped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Upward and downward reach are summed apart. For bi 0.1, uni 0.2 and uni -0.1 around 0.5, up
    // is 0.1 + 0.2 and down is 0.1 + 0.1, giving 0.3..0.8. The base is clamped before the rows are
    // added: 1.4 becomes 1.0 and -0.2 leads to 0.8, whereas adding first would leave 1.2 and no
    // span.
    const Case cases[] = {
        { "no rows", 0.4f, {}, 0.4f, 0.4f, false },
        { "only muted and KEY rows", 0.4f, { muted (0.5f), key (0.9f) }, 0.4f, 0.4f, false },
        { "unipolar up, clamped", 0.8f, { uni (0.5f) }, 0.8f, 1.0f, true },
        { "unipolar down", 0.8f, { uni (-0.5f) }, 0.3f, 0.8f, true },
        { "bipolar: the sign does not matter", 0.5f, { bi (-0.25f) }, 0.25f, 0.75f, true },
        { "each sign sums on its side", 0.5f, { uni (0.3f), uni (-0.2f) }, 0.3f, 0.8f, true },
        { "bipolar and unipolar add", 0.5f, { bi (0.1f), uni (0.2f), uni (-0.1f) }, 0.3f, 0.8f, true },
        { "muted rows add nothing", 0.5f, { uni (0.3f), muted (-0.4f) }, 0.5f, 0.8f, true },
        { "base above 1 is clamped first", 1.4f, { uni (-0.2f) }, 0.8f, 1.0f, true },
        { "base below 0 is clamped first", -0.3f, { uni (0.2f) }, 0.0f, 0.2f, true },
        { "a clamped span can vanish", 1.0f, { uni (0.4f) }, 1.0f, 1.0f, false },
        { "a hair's breadth is no range", 0.5f, { uni (0.000005f) }, 0.5f, 0.500005f, false },
        { "just wider is a range", 0.5f, { uni (0.00002f) }, 0.5f, 0.50002f, true },
        { "a broken depth adds nothing", 0.5f, { uni (nan), uni (0.1f) }, 0.5f, 0.6f, true },
        { "a broken base reads as 0", nan, { uni (0.1f) }, 0.0f, 0.1f, true },
    };
    for (const auto& c : cases)
    {
        // In the first case the vector is empty, so data() may be null while the count is 0.
        const auto r = varn::combinedTargetRange (c.base, c.rows.data(), (int) c.rows.size());
        EXPECT_NEAR (r.low, c.low, 1e-6) << c.what;
        EXPECT_NEAR (r.high, c.high, 1e-6) << c.what;
        EXPECT_EQ (r.hasRange, c.hasRange) << c.what;
    }

    // No list at all, or a count below zero, reads as no rows.
    const auto none = varn::combinedTargetRange (0.25f, nullptr, 3);
    EXPECT_FLOAT_EQ (none.low, 0.25f);
    EXPECT_FALSE (none.hasRange);
    const RangeEntry one[] = { uni (0.5f) };
    EXPECT_FALSE (varn::combinedTargetRange (0.25f, one, -1).hasRange);
}

TEST (TargetRange, PitchDestinationsCarryTheirUnit)
{
    // The semifine id contains "semi" but gets no suffix, so a plain search for that word would
    // not do. Each suffix carries its own leading space because it is appended directly to the
    // value.
    const std::pair<const char*, const char*> cases[] = {
        { "op.A.semi", " st" }, { "global.masterSemi", " st" }, { "op.D.oct", " oct" }, { "global.masterOct", " oct" },
        { "op.A.semifine", "" }, { "op.A.fine", "" }, { "filter.1.cutoff", "" }, { "", "" },
    };
    for (const auto& [id, suffix] : cases)
        EXPECT_EQ (varn::pitchUnitSuffix (id), juce::String (suffix)) << id;
}

TEST (TargetRange, TextOfASpan)
{
    auto& cut = cutoffLike();
    // A span of 0..0.00002 passes this limit and counts as a range, yet it is only about 0.4 Hz
    // wide. Both ends round to 20 Hz, so it is the comparison of the texts, not hasRange, that
    // reduces it to one value.
    const auto span = [] (float low, float high) { return varn::TargetRange { low, high, high - low > 0.00001f }; };

    EXPECT_EQ (varn::rangeText (cut, span (0.0f, 1.0f), arrow, {}), juce::String::fromUTF8 ("20 Hz \xe2\x86\x92 20000 Hz"));
    EXPECT_EQ (varn::rangeText (cut, span (0.5f, 0.5f), arrow, {}), "10010 Hz");
    // Two ends that read the same show one value.
    EXPECT_EQ (varn::rangeText (cut, span (0.0f, 0.00002f), arrow, {}), "20 Hz");

    // A stepped destination: a span inside one step is one value, with the unit after it.
    PALIXAudioProcessor p;
    auto& semi = *p.parameters.getParameter ("global.masterSemi");
    const auto suffix = varn::pitchUnitSuffix ("global.masterSemi");
    // The temporary vector lives until the end of this full expression, so its data() pointer is
    // valid for the call but not after it.
    const auto oneStep = varn::combinedTargetRange (semi.convertTo0to1 (2.0f), std::vector<RangeEntry> { uni (0.01f) }.data(), 1);
    EXPECT_TRUE (oneStep.hasRange);
    EXPECT_EQ (varn::rangeText (semi, oneStep, arrow, suffix), semi.getText (semi.convertTo0to1 (2.0f), 64) + " st");

    const RangeEntry swing[] = { bi (0.25f) };
    const auto wide = varn::combinedTargetRange (semi.convertTo0to1 (0.0f), swing, 1);
    EXPECT_EQ (varn::rangeText (semi, wide, arrow, suffix),
               semi.getText (wide.low, 64) + " st" + arrow + semi.getText (wide.high, 64) + " st");
    // Shows that the swing really crosses steps, so the text expected above names two different
    // values.
    EXPECT_NE (semi.getText (wide.low, 64), semi.getText (wide.high, 64));
}
