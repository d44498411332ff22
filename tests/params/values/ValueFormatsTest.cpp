/*
 * Checks the functions that turn parameter values into display text and typed text into values,
 * from the shared normaliser and number reader up to the list of formats found by key. Most tests
 * feed small tables to expectTexts or expectParses, which take a function pointer and compare row
 * by row. Functions with another signature are called directly. Rows concentrate on rounding
 * edges, limits, words such as OFF and text without a number, because a formatter and its parser
 * often treat these specially.
 */
#include "params/ValueFormats.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;

namespace
{
// Decodes the literal as UTF-8, so that expected and typed text may contain symbols such as the
// half sign or the em dash.
juce::String u8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

struct TextCase { double value; const char* text; };
struct ParseCase { const char* text; double value; };

// The plain function pointer fits only functions taking a single double, so formatters with a
// second argument, such as formatCoarseRatio, are compared without this helper.
void expectTexts (juce::String (*fn) (double), std::initializer_list<TextCase> cases, const char* what)
{
    for (const auto& c : cases)
        EXPECT_EQ (fn (c.value), u8 (c.text)) << what << " of " << c.value;
}

// The default tolerance is tight enough to tell a true zero from a tiny result such as 0.00001;
// callers widen it where the typed number is itself rounded.
void expectParses (double (*fn) (const juce::String&), std::initializer_list<ParseCase> cases,
                   const char* what, double tolerance = 1.0e-9)
{
    for (const auto& c : cases)
        EXPECT_NEAR (fn (u8 (c.text)), c.value, tolerance) << what << " of \"" << c.text << "\"";
}
} // namespace

TEST (ValueText, NormaliserReplacesGlyphsAndDropsSpace)
{
    EXPECT_EQ (normaliseValueText ("  1,5 MS "), "1.5ms");
    // The literal is split because a hex escape takes all hex digits that follow; joined, the 3
    // would become part of it.
    EXPECT_EQ (normaliseValueText (u8 ("\xe2\x88\x92" "3 dB")), "-3db");
    EXPECT_EQ (normaliseValueText (u8 ("\xc2\xbd")), "1/2");
    EXPECT_EQ (normaliseValueText (u8 ("\xc3\x97" "10")), "x10");
    EXPECT_EQ (normaliseValueText (u8 ("5\xc2\xa2")), "5ct");
    EXPECT_EQ (normaliseValueText ("\tA\r\nB "), "ab");
}

TEST (ValueText, NumberReaderSplitsTextAroundTheFirstNumber)
{
    struct Case { const char* text; bool found; double value; const char* before; const char* after; };
    // The reader knows no exponents, so 1e3 is 1 followed by e3, and a second decimal point ends
    // the number. A dash counts as a sign only directly before a number, so the one in A-E stays
    // in the text before it. Both text parts come back normalised.
    const Case cases[] = {
        { "-.5dB", true, -0.5, "", "db" },
        { "A-E 40%", true, 40.0, "a-e", "%" },
        { "x0.1", true, 0.1, "x", "" },
        { "1.2.3", true, 1.2, "", ".3" },
        { "OFF", false, 0.0, "off", "" },
        { "1e3", true, 1.0, "", "e3" },
        { "+7 st", true, 7.0, "", "st" },
        { "L-", false, 0.0, "l-", "" },
        { "", false, 0.0, "", "" },
    };

    for (const auto& c : cases)
    {
        const auto p = parseValueText (c.text);
        EXPECT_EQ (p.found, c.found) << c.text;
        EXPECT_DOUBLE_EQ (p.value, c.value) << c.text;
        EXPECT_EQ (p.before, c.before) << c.text;
        EXPECT_EQ (p.after, c.after) << c.text;
    }
}

TEST (ValueText, ChoiceMatcher)
{
    const juce::StringArray slopes { "12dB", "24dB", "48dB" };
    // 24 matches the number within an item, which takes priority over reading it as an index; as
    // an index it would be far out of range.
    EXPECT_EQ (parseChoiceIndex (slopes, "24"), 1);
    EXPECT_EQ (parseChoiceIndex (slopes, "24 DB"), 1);
    EXPECT_EQ (parseChoiceIndex (slopes, "4"), 2);   // no item reads 4: a bare number is an index
    EXPECT_EQ (parseChoiceIndex (slopes, "1"), 1);
    // A negative index clamps to the first item.
    EXPECT_EQ (parseChoiceIndex (slopes, "-1"), 0);
    // The 2 is followed by a word, so it is no bare index, and the result falls back to 0.
    EXPECT_EQ (parseChoiceIndex (slopes, "2 poles"), 0);

    const juce::StringArray modes { "MONO", "POLY" };
    EXPECT_EQ (parseChoiceIndex (modes, "po"), 1);
    EXPECT_EQ (parseChoiceIndex (modes, "x"), 0);
    EXPECT_EQ (parseChoiceIndex (modes, " poly "), 1);

    const juce::StringArray stages { "2", "4", "6", "8" };
    // The item that reads 6 wins over index 6. In the next call no item reads 3, so 3 is an index
    // and selects the last item.
    EXPECT_EQ (parseChoiceIndex (stages, "6"), 2);
    EXPECT_EQ (parseChoiceIndex (stages, "3"), 3);

    const juce::StringArray multipliers { u8 ("\xc3\x97" "0"), u8 ("\xc3\x97" "0.001"), u8 ("\xc3\x97" "0.01"),
                                          u8 ("\xc3\x97" "0.1"), u8 ("\xc3\x97" "1"), u8 ("\xc3\x97" "10") };
    // The multiplication sign in the items is normalised to x; the typed text may put the x first,
    // last or nowhere.
    EXPECT_EQ (parseChoiceIndex (multipliers, "x0.01"), 2);
    EXPECT_EQ (parseChoiceIndex (multipliers, "0.01"), 2);
    EXPECT_EQ (parseChoiceIndex (multipliers, "10x"), 5);

    const juce::StringArray notes { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const juce::StringArray flats { "", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb", "" };
    EXPECT_EQ (parseChoiceIndex (notes, "Db", &flats), 1);
    // The alias for index 10 must win over B, the item at 11 that begins the typed text.
    EXPECT_EQ (parseChoiceIndex (notes, "bb", &flats), 10);
    EXPECT_EQ (parseChoiceIndex (notes, "g#", &flats), 8);

    // An alias list shorter than the items only covers its own length.
    const juce::StringArray shortAliases { "one" };
    EXPECT_EQ (parseChoiceIndex (modes, "one", &shortAliases), 0);

    // An empty list still gives 0, so the result alone does not prove that an item exists.
    EXPECT_EQ (parseChoiceIndex ({}, "5"), 0);
    EXPECT_EQ (parseChoiceIndex ({}, "abc"), 0);
}

TEST (ValueText, RoundingIsHalfAwayFromZero)
{
    // These inputs are exact in binary, as is -12.5 after scaling, so the results depend on the
    // rounding rule and not on how the numbers are stored.
    EXPECT_EQ (formatPercent (-0.125), "-13%");
    EXPECT_EQ (formatPercent (0.125), "13%");
    EXPECT_EQ (formatInt (-2.5), "-3");
    EXPECT_EQ (formatInt (2.5), "3");
    EXPECT_EQ (parseRoundedInt ("-2.5"), -3.0);
    EXPECT_DOUBLE_EQ (roundToDecimals (-1.25, 1), -1.3);
}

TEST (ValueText, PercentFamilies)
{
    // -0.004 rounds to zero and must not keep its minus sign.
    expectTexts (formatPercent, { { 0.5, "50%" }, { 0.0, "0%" }, { 1.0, "100%" }, { -0.004, "0%" } }, "percent");
    expectTexts (formatSignedPercent, { { 0.0, "+0%" }, { 0.25, "+25%" }, { -0.25, "-25%" } }, "signed percent");
    // The word depends on the rounded percentage: 0.004 is 0.4%, so OFF, while 0.005 is 0.5% and
    // shows as 1%. Negative values are OFF too.
    expectTexts (formatPercentOrOff, { { 0.0, "OFF" }, { 0.004, "OFF" }, { 0.005, "1%" }, { -0.3, "OFF" } }, "pick");
    expectTexts (formatSignedPercentOrFlat, { { 0.0, "FLAT" }, { 0.004, "FLAT" }, { 0.3, "+30%" }, { -0.3, "-30%" } }, "tilt");
    expectParses (parsePercent, { { "50", 0.5 }, { "-13%", -0.13 }, { "off", 0.0 } }, "parsePercent");
    // Tilt is clamped after scaling: 250 becomes 2.5 and then 1.
    expectParses (parseTilt, { { "250", 1.0 }, { "-40%", -0.4 }, { "flat", 0.0 } }, "parseTilt");
}

TEST (ValueText, Pan)
{
    expectTexts (formatPan, { { 0.004, "C" }, { -0.5, "L50" }, { 1.0, "R100" }, { 0.005, "R1" } }, "pan");
    // The side letter may stand before or after the number, and a side without a number means
    // fully to that side. A bare number uses its sign, with negative as left.
    expectParses (parsePan, { { "left", -1.0 }, { "l", -1.0 }, { "mid", 0.0 }, { "C", 0.0 }, { "50%R", 0.5 },
                              { "30r", 0.3 }, { "-20", -0.2 }, { "L35", -0.35 }, { "R 100", 1.0 }, { "junk", 0.0 } },
                  "parsePan");
}

TEST (ValueText, Frequencies)
{
    expectTexts (formatHzKhz, { { 440.0, "440HZ" }, { 999.5, "1.00KHZ" }, { 999.4, "999HZ" }, { 12340.0, "12.34KHZ" } }, "hz");
    // The number of decimals follows the rounded value: 9.996 would show as 10.00, so it moves to
    // one decimal and reads 10.0HZ.
    expectTexts (formatHzAdaptive, { { 2.5, "2.50HZ" }, { 9.996, "10.0HZ" }, { 440.0, "440.0HZ" }, { 1500.0, "1.50KHZ" },
                                     { 999.96, "1.00KHZ" } }, "hzFine");
    expectTexts (formatHzShort, { { 440.0, "440" }, { 1500.0, "1.5k" } }, "hzShort");
    // The scale is logarithmic from 20 Hz to 20 kHz, so the middle is 20 * sqrt(1000), about 632
    // Hz.
    expectTexts (formatCutoffFromPosition, { { 0.0, "20HZ" }, { 1.0, "20.00KHZ" }, { -1.0, "20HZ" }, { 0.5, "632HZ" } }, "cutoff");
    // The scale runs downwards: just above 0 is 22.05 kHz and 1 is 100 Hz. Exactly 0 is OFF.
    expectTexts (formatCrunchHz, { { 0.0, "OFF" }, { 1.0, "100HZ" }, { 2.0, "100HZ" }, { 1.0e-9, "22.05KHZ" } }, "crunch");

    expectParses (parseHz, { { "1.00KHZ", 1000.0 }, { "440", 440.0 }, { "2.5k", 2500.0 }, { "none", 0.0 } }, "parseHz");
    // 632.456 is itself a rounded middle frequency, hence the wider tolerance.
    expectParses (parseCutoffPosition, { { "20", 0.0 }, { "20k", 1.0 }, { "632.456", 0.5 }, { "5", 0.0 }, { "99k", 1.0 } },
                  "parseCutoffPosition", 1.0e-6);
    // The full rate reads as 0, which is OFF. 22049 gives 0.0001, so a rate just below the top
    // remains distinct from OFF.
    expectParses (parseCrunchHz, { { "OFF", 0.0 }, { "100HZ", 1.0 }, { "22.05k", 0.0 }, { "50", 1.0 }, { "22049", 0.0001 } },
                  "parseCrunchHz", 1.0e-9);
    EXPECT_DOUBLE_EQ (hzToLogPosition (20000.0), 1.0);
    // Zero has no logarithm, so the input must be raised to the lower limit first.
    EXPECT_DOUBLE_EQ (hzToLogPosition (0.0), 0.0);
}

TEST (ValueText, Times)
{
    // 9.96 ms would round to 10.0, so it drops the decimal; 999.6 ms would round to 1000, so it
    // moves to seconds.
    expectTexts (formatSecondsAsTime, { { 0.0095, "9.5ms" }, { 0.00996, "10ms" }, { 0.25, "250ms" },
                                        { 0.9996, "1.00s" }, { 2.0, "2.00s" }, { 0.0, "0.0ms" } }, "time");
    expectTexts (formatGlideTime, { { 0.0004, "OFF" }, { 0.0005, "0.5ms" }, { 0.1, "100ms" } }, "glide");
    // A bare number means milliseconds. Units such as msec must be recognised by their beginning,
    // since they also contain sec.
    expectParses (parseTime, { { "250", 0.25 }, { "250 ms", 0.25 }, { "1.5s", 1.5 }, { "1.5 sec", 1.5 },
                               { "3 msec", 0.003 }, { "off", 0.0 } }, "parseTime");
}

TEST (ValueText, Decibels)
{
    // The floor is tested before rounding: -100 is -INFdB, but -99.96 still prints as -100.0dB.
    expectTexts (formatDecibels, { { -0.04, "0.0dB" }, { 3.0, "+3.0dB" }, { -100.0, "-INFdB" },
                                   { -99.96, "-100.0dB" }, { -1.25, "-1.3dB" } }, "dB");
    expectTexts (formatGainAsDb, { { 0.00001, "-INFdB" }, { 0.0, "-INFdB" }, { 1.0, "0.0dB" }, { 0.8, "-1.9dB" },
                                   { 2.0, "+6.0dB" } }, "gainDb");
    expectParses (parseDecibels, { { "-6", -6.0 }, { "-INF", -100.0 }, { "+3 dB", 3.0 }, { "x", 0.0 } }, "parseDecibels");
    // A percent sign switches to linear gain, so 50% is 0.5. -100 gives a true zero, not the
    // 0.00001 that the formula would yield.
    expectParses (parseGainFromDb, { { "-6", std::pow (10.0, -6.0 / 20.0) }, { "50%", 0.5 }, { "-INF", 0.0 },
                                     { "-100", 0.0 }, { "0", 1.0 }, { "none", 0.0 } }, "parseGainFromDb");
}

TEST (ValueText, PitchAndIntegers)
{
    expectTexts (formatSemitones, { { 0.04, "0st" }, { 1.5, "+1.5st" }, { -12.0, "-12.0st" } }, "semis");
    // The value range of -1 to 1 stands for 50 cents each way.
    expectTexts (formatCents50, { { 0.5, "+25ct" }, { 0.0, "0ct" }, { -1.0, "-50ct" } }, "cents");
    expectTexts (formatCentsAbs, { { 12.5, "13ct" }, { -4.0, "0ct" } }, "centsAbs");
    expectTexts (formatDegrees, { { 89.5, "90\xc2\xb0" } }, "degrees");
    expectTexts (formatOctaves, { { -2.0, "-2oct" } }, "octaves");
    expectTexts (formatSignedInt, { { 0.0, "0" }, { 3.0, "+3" }, { -2.5, "-3" } }, "signedInt");
    expectTexts (formatChordInterval, { { 0.0, "\xe2\x80\x94" }, { 0.4, "\xe2\x80\x94" }, { 7.0, "+7" } }, "chordIv");
    expectParses (parseCents50, { { "+25ct", 0.5 } }, "parseCents50");
    // A unit of semitones multiplies by 100, and the sign is dropped: -30 becomes 30, although the
    // formatter above shows negative values as 0ct.
    expectParses (parseCentsAbs, { { "-30", 30.0 }, { "1 st", 100.0 }, { "2semis", 200.0 }, { "", 0.0 } }, "parseCentsAbs");
}

TEST (ValueText, NoteNames)
{
    // Values round and then clamp to 0 to 127, so 127.6 is still G9.
    expectTexts (formatNoteName, { { 60.0, "C4" }, { 61.0, "C#4" }, { 0.0, "C-1" }, { 127.6, "G9" }, { -5.0, "C-1" },
                                   { 69.0, "A4" } }, "noteName");
    // A note is 12 * (octave + 1) plus its pitch class, with octave 4 assumed when none is typed.
    // The letter b is both a note and a flat: b3 is 59, bb3 is 58 and bb alone is 70.
    expectParses (parseNoteNameText, { { "c4", 60.0 }, { "Db4", 61.0 }, { "db4", 61.0 }, { "bb3", 58.0 }, { "c", 60.0 },
                                       { "c-1", 0.0 }, { "72", 72.0 }, { "", 60.0 }, { "x", 60.0 }, { "C#4", 61.0 },
                                       { "cs4", 61.0 }, { "b3", 59.0 }, { "bb", 70.0 }, { "g9", 127.0 }, { "g20", 127.0 } },
                  "parseNoteNameText");
}

TEST (ValueText, CoarseRatios)
{
    expectTexts (formatCoarseAscii, { { -2.0, "1/4" }, { -1.0, "1/2" }, { 0.0, "1" }, { 1.0, "1" }, { 7.0, "7" } }, "coarse");
    EXPECT_EQ (formatCoarseRatio (-2.0, true), u8 ("\xc2\xbc"));
    EXPECT_EQ (formatCoarseRatio (-1.0, true), u8 ("\xc2\xbd"));
    // Codes -2 and -1 stand for a quarter and a half, and whole ratios stand for themselves.
    // Fractions go to a nearby ratio: 1/3 is closer to 1/4 and gives -2. Negative numbers are read
    // as codes and clamped, so -3 is -2, and a zero divisor gives 1.
    expectParses (parseCoarseRatio, { { "1/4", -2.0 }, { "\xc2\xbc", -2.0 }, { "0.5", -1.0 }, { "0", 1.0 }, { "1/0", 1.0 },
                                      { "3", 3.0 }, { "1/2", -1.0 }, { "-3", -2.0 }, { "-1", -1.0 }, { "2.5", 3.0 },
                                      { "none", 1.0 }, { "3/4", 1.0 }, { "1/3", -2.0 } }, "parseCoarseRatio");
}

TEST (ValueText, CurvesAndNumbers)
{
    expectTexts (formatCurveWords, { { 0.5, "EXP +0.50" }, { -0.25, "LOG -0.25" }, { 0.004, "LIN" } }, "curveWords");
    expectTexts (formatCurveAmount, { { 0.0, "LIN" }, { 0.5, "+0.50" }, { -0.5, "-0.50" } }, "curve");
    // Rounding 0.125 to 0.13 needs explicit half-away rounding; printf normally gives 0.12 for
    // this exact half.
    expectTexts (formatTwoDecimals, { { 0.125, "0.13" }, { -0.125, "-0.13" }, { -0.001, "0.00" } }, "number");
    expectTexts (formatPerSecond, { { 9.94, "9.9/s" }, { 9.96, "10/s" }, { 12.5, "13/s" } }, "perSecond");
    // A word decides the sign over the number: exp -0.5 is 0.5.
    expectParses (parseCurveWords, { { "LOG 0.25", -0.25 }, { "exp -0.5", 0.5 }, { "-0.3", -0.3 }, { "lin", 0.0 } },
                  "parseCurveWords");
}

TEST (ValueText, Vowels)
{
    // A, E, I, O and U stand at 0 to 4. A blend that rounds to 100% shows only the next vowel:
    // 3.996 is 99.6% of the way from O, so U.
    expectTexts (formatVowelPosition, { { 0.0, "A" }, { 0.4, "A-E 40%" }, { 3.996, "U" }, { 4.0, "U" },
                                        { 2.5, "I-O 50%" }, { 1.999, "I" } }, "vowel");
    // A bare number is a position, not a percentage, and results stop at 4.
    expectParses (parseVowelPosition, { { "I-O 50%", 2.5 }, { "u", 4.0 }, { "3", 3.0 }, { "u 50", 4.0 },
                                        { "9", 4.0 }, { "x", 0.0 } }, "parseVowelPosition");
}

TEST (ValueText, FilterSpecialValue)
{
    EXPECT_EQ (formatFilterSpecialValue (16, 0.5), "V2");
    // For type 16 the names lie a quarter apart, and 0.3 takes the one at 0.25.
    EXPECT_EQ (formatFilterSpecialValue (16, 0.3), "V1+2");
    EXPECT_EQ (formatFilterSpecialValue (0, 0.5), "50%");
    EXPECT_EQ (formatFilterSpecialValue (-1, 0.5), "50%");
    EXPECT_DOUBLE_EQ (parseFilterSpecialValue (16, "v2+3"), 0.75);
    EXPECT_DOUBLE_EQ (parseFilterSpecialValue (16, "40"), 0.4);
    // Other types know only percentages, so the 2 in V2 is read as 2%.
    EXPECT_DOUBLE_EQ (parseFilterSpecialValue (0, "V2"), 0.02);
}

TEST (ValueFormats, ThirtyFormatsWithUniqueKeys)
{
    const auto& all = allValueFormats();
    juce::StringArray keys;

    for (const auto* f : all)
    {
        // The pointer is dereferenced on the next line, so a null entry has to end the test here.
        ASSERT_NE (f, nullptr);
        EXPECT_FALSE (keys.contains (f->key)) << f->key;
        keys.add (f->key);
        // The lookup must return the very same object, not an equal one.
        EXPECT_EQ (findValueFormat (f->key), f);
    }

    EXPECT_EQ (keys.size(), 30);
    EXPECT_EQ (findValueFormat ("nothing"), nullptr);
    EXPECT_EQ (findValueFormat ("pct+")->toText (0.0), "+0%");
    EXPECT_EQ (findValueFormat ("int")->fromText ("-2.5"), -3.0);
    // This format works on positions in the sync division table, where 28 is 1/16 and 22 is 1/4.
    EXPECT_EQ (findValueFormat ("arpRate")->toText (28.0), "1/16");
    EXPECT_EQ (findValueFormat ("arpRate")->fromText ("1/4"), 22.0);
}
