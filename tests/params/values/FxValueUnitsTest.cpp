/*
 * Checks that FX parameter values turn into exactly the expected text for their unit, and that
 * typed text turns back into values. The first two tests run tables of rows through
 * varn::formatFxValueByUnit and parseFxValueByUnit, where the unit number selects the rule. The
 * other two call the tempo-sync and caption helpers with literal arguments. The tests share no
 * state, so they can run in any order.
 */
#include "params/FxValueUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;

namespace
{
// The plain const char* constructor of juce::String is meant for ASCII, so the degree sign, middle
// dot and arrow have to be decoded as UTF-8 before a comparison can match.
juce::String u8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }
}

TEST (FxValueUnits, TextOfEveryUnit)
{
    // The unit is a plain int, which lets the last rows pass 29 and -1; a number outside the known
    // units must give empty text.
    struct Case { int unit; double x; const char* text; };
    // Many rows sit on a rounding edge. 0.255 is 25.5%, which rounds to +26%, and 999.5 Hz would
    // round to 1000, so it already reads 1.00KHZ. A sign is chosen after rounding: 0.4 Hz becomes
    // 0HZ without a plus. Some units reserve a value for a word, such as 999 for FREEZE and -999
    // for OFF. Pitch classes wrap (-1 is B), while note names clamp (-5 is C-1).
    const Case cases[] = {
        { fxunit::percent, 0.5, "50%" },
        { fxunit::signedPercent, 0.0, "0%" },      // no sign at zero
        { fxunit::signedPercent, 0.255, "+26%" },
        { fxunit::signedPercent, -0.125, "-13%" },
        { fxunit::time, 0.250875, "251ms" },
        { fxunit::time, 0.0095, "9.5ms" },
        { fxunit::hz, 999.5, "1.00KHZ" },
        { fxunit::adaptiveHz, 2.5, "2.50HZ" },
        { fxunit::signedHz, 250.0, "+250HZ" },
        { fxunit::signedHz, -250.0, "-250HZ" },
        { fxunit::signedHz, 0.4, "0HZ" },
        { fxunit::signedAdaptiveHz, -1.5, "-1.50HZ" },
        { fxunit::signedAdaptiveHz, 0.004, "0.00HZ" },
        { fxunit::decibels, -100.0, "-INFdB" },
        { fxunit::decibels, 6.0, "+6.0dB" },
        { fxunit::plainDecibels, 6.0, "6.0dB" },
        { fxunit::ratio, 999.9, "999.9:1" },
        { fxunit::ratio, 1000.0, "LIMIT" },
        { fxunit::ratio, 4.0, "4.0:1" },
        { fxunit::integer, 6.0, "6" },
        { fxunit::signedInteger, 6.0, "+6" },
        { fxunit::signedInteger, -2.5, "-3" },
        { fxunit::cents, 0.4, "0ct" },
        { fxunit::cents, 12.5, "+13ct" },
        { fxunit::cents, -12.5, "-13ct" },
        { fxunit::degrees, 90.0, "90\xc2\xb0" },
        { fxunit::bits, 16.0, "16.0bit" },
        { fxunit::divisor, 64.0, "1/64" },
        { fxunit::factor, 1.0, "x1.00" },
        { fxunit::hzOrOff, 1.0, "OFF" },
        { fxunit::hzOrOff, 250.0, "250HZ" },
        { fxunit::pan, -0.004, "C" },
        { fxunit::pan, 0.35, "R35" },
        { fxunit::pan, -1.0, "L100" },
        { fxunit::percent2, 40.0, "40.00%" },
        { fxunit::perSecond, 0.0, "OFF" },
        { fxunit::perSecond, 6.0, "6.0/S" },
        { fxunit::timeOrOff, 0.0, "OFF" },
        { fxunit::timeOrOff, 0.1, "100ms" },
        { fxunit::pitchClass, -1.0, "B" },
        { fxunit::pitchClass, 12.0, "C" },
        { fxunit::pitchClass, 13.0, "Db" },
        { fxunit::noteName, 60.0, "C4" },
        { fxunit::noteName, 61.0, "Db4" },
        { fxunit::noteName, -5.0, "C-1" },
        { fxunit::noteAndHz, 440.0, "A4 \xc2\xb7 440HZ" },
        { fxunit::shapeMorph, 0.4, "SINE > TRI 40%" },
        { fxunit::shapeMorph, 0.01, "SINE" },
        { fxunit::shapeMorph, 2.99, "SAW" },
        { fxunit::shapeMorph, 3.0, "SAW" },
        { fxunit::timeOrFreeze, 999.0, "FREEZE" },
        { fxunit::timeOrFreeze, 2.0, "2.00s" },
        { fxunit::decibelsOrOff, -999.0, "OFF" },
        { fxunit::decibelsOrOff, -12.0, "-12.0dB" },
        { fxunit::plainNumber, 0.5, "0.50" },
        { fxunit::plainNumber, 4.04, "4.0" },
        { fxunit::plainNumber, 9.96, "10" },
        { fxunit::plainNumber, 12.4, "12" },
        { 29, 1.0, "" },
        { -1, 1.0, "" },
    };

    // EXPECT lets the loop go on after a failed row, and the streamed unit and value tell which
    // row it was, since the rows share one source line.
    for (const auto& c : cases)
        EXPECT_EQ (varn::formatFxValueByUnit (c.unit, c.x), u8 (c.text)) << "unit " << c.unit << " of " << c.x;
}

TEST (FxValueUnits, ParsingByUnit)
{
    struct Case { int unit; const char* text; double value; };
    // A bare number takes the unit's usual scale: 250 as a time is 250 ms, so 0.25. For the shape
    // morph, 50 means half of the 0 to 3 range, so 1.5. Text without a number falls back per unit:
    // 1 for a ratio or divisor, 0 for an integer or pan. Out-of-range input is wrapped for pitch
    // classes (-1 becomes 11) and clamped for notes (500 becomes 127).
    const Case cases[] = {
        { fxunit::percent, "50", 0.5 },
        { fxunit::signedPercent, "-20%", -0.2 },
        { fxunit::time, "250", 0.25 },
        { fxunit::time, "1.5s", 1.5 },
        { fxunit::hz, "2.5k", 2500.0 },
        { fxunit::signedHz, "-250", -250.0 },
        { fxunit::hzOrOff, "120", 120.0 },
        { fxunit::decibels, "-inf", -100.0 },
        { fxunit::plainDecibels, "6 dB", 6.0 },
        { fxunit::ratio, "4:1", 4.0 },
        { fxunit::ratio, "LIMIT", 1000.0 },
        { fxunit::ratio, "inf", 1000.0 },
        { fxunit::ratio, "\xe2\x88\x9e", 1000.0 },
        { fxunit::ratio, "", 1.0 },
        { fxunit::integer, "5.5", 6.0 },
        { fxunit::signedInteger, "-2.5", -3.0 },
        { fxunit::signedInteger, "none", 0.0 },
        { fxunit::divisor, "1/16", 16.0 },
        { fxunit::divisor, "-8", 8.0 },
        { fxunit::divisor, "none", 1.0 },
        { fxunit::pan, "L35", -0.35 },
        { fxunit::pan, "c", 0.0 },
        { fxunit::pan, "", 0.0 },
        { fxunit::pan, "R 250", 1.0 },
        { fxunit::pan, "-40", -0.4 },
        { fxunit::timeOrOff, "off", 0.0 },
        { fxunit::timeOrOff, "20ms", 0.02 },
        { fxunit::pitchClass, "Eb", 3.0 },
        { fxunit::pitchClass, "-1", 11.0 },
        { fxunit::noteName, "a4", 69.0 },
        { fxunit::noteName, "500", 127.0 },
        { fxunit::noteAndHz, "a4", 440.0 },
        { fxunit::noteAndHz, "A4 \xc2\xb7 440HZ", 440.0 },
        { fxunit::noteAndHz, "440", 440.0 },
        { fxunit::noteAndHz, "1k", 1000.0 },
        { fxunit::shapeMorph, "square > saw 50%", 2.5 },
        { fxunit::shapeMorph, "tri", 1.0 },
        { fxunit::shapeMorph, "50", 1.5 },
        { fxunit::timeOrFreeze, "freeze", 999.0 },
        { fxunit::timeOrFreeze, "2s", 2.0 },
        { fxunit::decibelsOrOff, "OFF", -999.0 },
        { fxunit::decibelsOrOff, "-30", -30.0 },
        { fxunit::cents, "+13ct", 13.0 },
        { fxunit::factor, "x1.25", 1.25 },
        { fxunit::plainNumber, "0.7", 0.7 },
        { 29, "5", 0.0 },
    };

    // The tolerance is relative above 1 and absolute below it: 2500 may be off by 0.0025, 0.5 by
    // 0.000001.
    for (const auto& c : cases)
        EXPECT_NEAR (parseFxValueByUnit (c.unit, u8 (c.text)), c.value, std::max (std::abs (c.value), 1.0) * 1.0e-6)
            << "unit " << c.unit << " of \"" << c.text << "\"";
}

TEST (FxValueUnits, SyncDivisionText)
{
    const auto arrow = u8 (" \xe2\x86\x92 ");

    // 2 BAR is 8 s at 60 BPM and 4 s at 120: both beyond the delay's 2 s.
    EXPECT_EQ (varn::fxSyncDivisionText (1, 0, 60.0f, false, false), "2 BAR" + arrow + "2.00s");
    EXPECT_EQ (varn::fxSyncDivisionText (1, 0, 120.0f, false, false), "2 BAR" + arrow + "2.00s");
    // With the fourth argument true, a star replaces the arrow and the limited time.
    EXPECT_EQ (varn::fxSyncDivisionText (1, 0, 120.0f, true, false), "2 BAR*");
    // One beat at 120 BPM is 0.5 s, which fits the limit, so only the name appears.
    EXPECT_EQ (varn::fxSyncDivisionText (1, 5, 120.0f, false, false), "1/4");

    // A rate limited to the flanger's 5 Hz; the same rate fits the gater's step range.
    EXPECT_EQ (varn::fxSyncDivisionText (5, 13, 120.0f, false, false), "1/32" + arrow + "5.00HZ");
    // 1/32 is an eighth of a beat: 0.03125 s at 240 BPM, or 32 Hz, which is cut to 20 Hz. The next
    // call differs only in its last argument, which selects the range that 32 Hz fits.
    EXPECT_EQ (varn::fxSyncDivisionText (16, 13, 240.0f, false, false), "1/32" + arrow + "20.0HZ");
    EXPECT_EQ (varn::fxSyncDivisionText (16, 13, 240.0f, false, true), "1/32");

    // Without a tempo only the name; STUTTER and the IR pre-delay use their own lists.
    EXPECT_EQ (varn::fxSyncDivisionText (1, 0, 0.0f, false, false), "2 BAR");
    EXPECT_EQ (varn::fxSyncDivisionText (23, 0, 0.0f, false, false), "1/4");
    // An index past the end takes the last name of the list.
    EXPECT_EQ (varn::fxSyncDivisionText (23, 99, 120.0f, false, false), "1/64");
    EXPECT_EQ (varn::fxSyncDivisionText (90, 0, 120.0f, false, false), "OFF");
    // A beat at 60 BPM lasts 1 s, and the text shows it limited to 500 ms.
    EXPECT_EQ (varn::fxSyncDivisionText (90, 10, 60.0f, false, false), "1/4" + arrow + "500ms");

    // The sizes fix the last valid index of each list: 11, 10 and 13.
    EXPECT_EQ (varn::stutterDivisionNames().size(), 12);
    EXPECT_EQ (varn::irPredelayDivisionNames().size(), 11);
    EXPECT_EQ (varn::fxSyncDivisionNames().size(), 14);
}

TEST (FxValueUnits, CaptionFormatters)
{
    EXPECT_EQ (varn::formatHzLabel (440.0f), "440 HZ");
    EXPECT_EQ (varn::formatHzLabel (1500.0f), "1.5 KHZ");
    // A whole number of kilohertz drops its decimal.
    EXPECT_EQ (varn::formatHzLabel (2000.0f), "2 KHZ");
    EXPECT_EQ (varn::formatHzLabel (999.4f), "999 HZ");
    // The unit is chosen after rounding: 999.6 becomes 1000 and so moves to KHZ, while 999.4 stays
    // at 999.
    EXPECT_EQ (varn::formatHzLabel (999.6f), "1 KHZ");

    EXPECT_EQ (varn::midiNoteNameFlat (60), "C4");
    EXPECT_EQ (varn::midiNoteNameFlat (61), "Db4");
    EXPECT_EQ (varn::midiNoteNameFlat (200), "G9");
    EXPECT_EQ (varn::pitchClassNameFlat (10), "Bb");
    // Unlike the pitch class unit above, this helper does not wrap: -3 gives C, where wrapping
    // would give A.
    EXPECT_EQ (varn::pitchClassNameFlat (-3), "C");
    // Numerals count from zero, so 3 is the fourth one.
    EXPECT_EQ (varn::romanNumeral (3), "IV");
    EXPECT_EQ (varn::romanNumeral (9), "V");
}
