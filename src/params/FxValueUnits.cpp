/*
 * Each unit code is handled by two switches, formatFxValueByUnit for writing and
 * parseFxValueByUnit for reading, and a change to a unit's text usually has to be made in both.
 * Units with a special word (LIMIT, FREEZE, OFF) tie it to a threshold when writing, and for
 * several of them the reader answers with a number beyond that threshold, so the word survives a
 * round trip. Tempo-synced values take another path: fxSyncDivisionText picks a name list by code
 * and asks the engine's mapping whether the value had to be limited. General number, time and
 * frequency texts come from the palix helpers of ValueFormats.h.
 */
#include "params/FxValueUnits.h"

#include "engine/fx/FxMappings.h"
#include "params/ValueFormats.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

juce::String intText (double r)
{
    // Converting a double outside the 64-bit range to an integer is undefined, so the value is
    // first held to 9.0e18, just inside the limit of about 9.22e18. NaN and infinities become "0".
    return std::isfinite (r) ? juce::String ((juce::int64) std::clamp (r, -9.0e18, 9.0e18)) : juce::String ("0");
}

juce::String fixed (double x, int n)
{
    if (x == 0.0)
        x = 0.0; // drops the sign of a negative zero

    return juce::String (x, n);
}

const char* const flatNames[12] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
const char* const shapeNames[4] = { "SINE", "TRI", "SQUARE", "SAW" };
const char* const romanNumerals[5] = { "I", "II", "III", "IV", "V" };

// The number made of a text's digits and points alone ("L35%" -> 35), 0 when none.
double digitsOnlyNumber (const juce::String& text)
{
    return text.retainCharacters ("0123456789.").getDoubleValue();
}
} // namespace

namespace varn
{
juce::String formatSignedHz (double x, bool adaptive)
{
    const double magnitude = std::abs (x);
    const auto t = adaptive ? palix::formatHzAdaptive (magnitude) : palix::formatHzKhz (magnitude);
    // The sign is decided on the rounded value, not on x: without adaptive, 0.4 rounds to 0 and
    // gets no plus. The text itself is made from the magnitude, so the minus sign has to be added
    // here as well.
    const double r = adaptive ? palix::roundToDecimals (x, 2) : palix::roundHalfAway (x);

    if (r != 0.0)
        return (x > 0.0 ? "+" : "-") + t;

    return t;
}

juce::String formatPanLR (double x)
{
    const double a = palix::roundHalfAway (std::abs (x) * 100.0);

    // The centre is judged after rounding, so 0.004 reads "C" and not "R0", while -0.35 gives
    // "L35". NaN also ends up as "C".
    if (a == 0.0 || ! std::isfinite (a))
        return "C";

    return (x < 0.0 ? "L" : "R") + intText (a);
}

juce::String formatShapeMorph (double x)
{
    const double v = std::isfinite (x) ? std::clamp (x, 0.0, 3.0) : 0.0;
    // The segment stops at 2 so that i + 1 stays inside the four names; at x = 3 the remainder is
    // then 100 percent and the text is "SAW".
    const int i = std::min ((int) v, 2);
    // The 0.001 lifts a product that floating point left just under a half, so it still rounds up.
    // For 1.4 the segment is 1 and c is 40, giving "TRI > SQUARE 40%"; within two percent of
    // either end only that shape's name is written.
    const double c = palix::roundHalfAway ((v - i) * 100.0 + 0.001);

    if (c <= 2.0)
        return shapeNames[i];

    if (c >= 98.0)
        return shapeNames[i + 1];

    return juce::String (shapeNames[i]) + " > " + shapeNames[i + 1] + " " + intText (c) + "%";
}

// An index outside 0..11 is clamped, not wrapped, so callers with a free-running note number must
// reduce it to an octave first, as the pitchClass unit does.
juce::String pitchClassNameFlat (int i) { return flatNames[std::clamp (i, 0, 11)]; }

juce::String midiNoteNameFlat (int n)
{
    const int k = std::clamp (n, 0, 127);
    // Octaves are numbered so that note 60 is C4: 61 / 12 - 1 = 4 and 61 % 12 = 1 give "Db4", and
    // note 0 gives "C-1".
    return juce::String (flatNames[k % 12]) + juce::String (k / 12 - 1);
}

juce::String romanNumeral (int i) { return romanNumerals[std::clamp (i, 0, 4)]; }

juce::String formatHzLabel (float x)
{
    const double r = palix::roundHalfAway ((double) x);

    // The rounded value chooses the unit, so 999.6 becomes "1 KHZ" instead of "1000 HZ".
    if (r < 1000.0)
        return intText (r) + " HZ";

    auto t = fixed ((double) x / 1000.0, 1);

    if (t.endsWith (".0"))
        t = t.dropLastCharacters (2);

    return t + " KHZ";
}

const juce::StringArray& stutterDivisionNames()
{
    // The position in the list is the stored meaning: fxSyncDivisionText uses one index for the
    // name here and for the value in syncedParamValue, so entries can't be moved or inserted on
    // one side alone. The same holds for the two lists below.
    static const juce::StringArray names { "1/4", "1/8.", "1/4T", "1/8", "1/16.", "1/8T",
                                           "1/16", "1/32.", "1/16T", "1/32", "1/32T", "1/64" };
    return names;
}

const juce::StringArray& irPredelayDivisionNames()
{
    static const juce::StringArray names { "OFF", "1/64", "1/32", "1/16T", "1/16", "1/16.",
                                           "1/8T", "1/8", "1/8.", "1/4T", "1/4" };
    return names;
}

const juce::StringArray& fxSyncDivisionNames()
{
    static const juce::StringArray names { "2 BAR", "1 BAR", "1/2.", "1/2", "1/4.", "1/4", "1/8.",
                                           "1/4T", "1/8", "1/8T", "1/16.", "1/16", "1/16T", "1/32" };
    return names;
}

const juce::StringArray& syncDivisionNamesForCode (int code)
{
    if (code == palix::fxtype::stutter)
        return stutterDivisionNames();

    if (code == palix::fxtype::reverbIr)
        return irPredelayDivisionNames();

    return fxSyncDivisionNames();
}

const juce::String& syncArrow()
{
    static const juce::String arrow (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
    return arrow;
}

juce::String fxSyncDivisionText (int code, int index, float bpm, bool star, bool gaterSteps)
{
    const auto& names = syncDivisionNamesForCode (code);
    // The clamped index serves both the name and the value, so an index past the end shows and
    // evaluates the last division of that code's list.
    const int i = std::clamp (index, 0, names.size() - 1);
    const auto name = names[i];
    const auto r = palix::fx::syncedParamValue (code, i, bpm, gaterSteps);

    if (! r.outOfRange)
        return name;

    if (star)
        return name + "*";

    return name + syncArrow()
         + (r.isRate ? palix::formatHzAdaptive (r.physical) : palix::formatSecondsAsTime (r.physical));
}

juce::String formatFxValueByUnit (int unit, double x)
{
    using namespace palix;

    switch (unit)
    {
        case fxunit::percent:          return formatPercent (x);
        case fxunit::signedPercent:
        {
            // The plus depends on the rounded percentage, so 0.004 reads "0%" and 0.25 reads
            // "+25%"; a negative number brings its own minus sign.
            const double c = roundHalfAway (x * 100.0);
            return (c > 0.0 ? "+" : "") + intText (c) + "%";
        }
        case fxunit::time:             return formatSecondsAsTime (x);
        case fxunit::hz:               return formatHzKhz (x);
        case fxunit::adaptiveHz:       return formatHzAdaptive (x);
        case fxunit::signedHz:         return formatSignedHz (x, false);
        case fxunit::signedAdaptiveHz: return formatSignedHz (x, true);
        case fxunit::decibels:         return formatDecibels (x);
        case fxunit::plainDecibels:    return fixed (roundToDecimals (x, 1), 1) + "dB";
        case fxunit::ratio:
            return x >= 1000.0 ? juce::String ("LIMIT") : fixed (roundToDecimals (x, 1), 1) + ":1";
        case fxunit::integer:          return formatInt (x);
        case fxunit::signedInteger:    return formatSignedInt (x);
        case fxunit::cents:
        {
            const double r = roundHalfAway (x);
            return (r >= 1.0 ? "+" : "") + intText (r) + "ct";
        }
        case fxunit::degrees:          return intText (roundHalfAway (x)) + utf8 ("\xc2\xb0");
        case fxunit::bits:             return fixed (roundToDecimals (x, 1), 1) + "bit";
        case fxunit::divisor:          return "1/" + intText (roundHalfAway (x));
        case fxunit::factor:           return "x" + fixed (roundToDecimals (x, 2), 2);
        case fxunit::hzOrOff:          return x <= 1.0 ? juce::String ("OFF") : formatHzKhz (x);
        case fxunit::pan:              return formatPanLR (x);
        case fxunit::percent2:         return fixed (roundToDecimals (x, 2), 2) + "%";
        case fxunit::perSecond:
            return x <= 0.0 ? juce::String ("OFF") : fixed (roundToDecimals (x, 1), 1) + "/S";
        case fxunit::timeOrOff:        return x <= 0.0 ? juce::String ("OFF") : formatSecondsAsTime (x);
        case fxunit::pitchClass:
        {
            // Bounding the value keeps the conversion to int defined. The remainder of a negative
            // int is negative in C++, hence the added 12: -1 becomes 11, "B".
            const double r = std::isfinite (x) ? std::clamp (roundHalfAway (x), -1.0e6, 1.0e6) : 0.0;
            const int n = (int) r;
            return pitchClassNameFlat (((n % 12) + 12) % 12);
        }
        case fxunit::noteName:
        {
            const double v = std::isfinite (x) ? std::clamp (x, 0.0, 127.0) : 0.0;
            return midiNoteNameFlat ((int) roundHalfAway (v));
        }
        case fxunit::noteAndHz:
        {
            // Equal temperament with A4 = 440 Hz as note 69, so 880 gives 12 + 69 = 81. The floor
            // of 1 Hz keeps the logarithm finite for zero and negative input, while the Hz part
            // still shows x itself.
            const double note = std::log2 (std::max (x, 1.0) / 440.0) * 12.0 + 69.0;
            return formatNoteName (note) + utf8 (" \xc2\xb7 ") + formatHzKhz (x);
        }
        case fxunit::shapeMorph:       return formatShapeMorph (x);
        case fxunit::timeOrFreeze:     return x >= 900.0 ? juce::String ("FREEZE") : formatSecondsAsTime (x);
        case fxunit::decibelsOrOff:    return x <= -900.0 ? juce::String ("OFF") : formatDecibels (x);
        case fxunit::plainNumber:
            if (x < 1.0)
                return fixed (roundToDecimals (x, 2), 2);
            // Testing the rounded value avoids "10.0": 9.94 is written "9.9", but 9.96 rounds to
            // 10.0 and falls through to the whole number "10".
            if (roundToDecimals (x, 1) < 10.0)
                return fixed (roundToDecimals (x, 1), 1);
            return intText (roundHalfAway (x));
        default:
            return {};
    }
}
} // namespace varn

namespace palix
{
double parseShapeMorph (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const double pct = std::clamp (digitsOnlyNumber (t), 0.0, 100.0) / 100.0;

    auto shapeOf = [] (const juce::String& s)
    {
        if (s.contains ("sin")) return 0;
        if (s.contains ("tri")) return 1;
        if (s.contains ("sq")) return 2;
        if (s.contains ("saw")) return 3;
        return -1;
    };

    if (t.contains (">"))
    {
        const int a = shapeOf (t.upToFirstOccurrenceOf (">", false, false));
        const int b = shapeOf (t.fromFirstOccurrenceOf (">", false, false));

        // The percentage moves from the first shape towards the second, so "SQUARE > SAW 40%"
        // gives 2 + 1 * 0.4 = 2.4. The shapes need not be neighbours, and without a number the
        // result is the first one.
        if (a >= 0 && b >= 0)
            return a + (b - a) * pct;
    }

    const int s = shapeOf (t);
    // A single shape name gives its whole position and any percentage beside it is ignored. With
    // no name, the number is a share of the full range: "50%" gives 1.5.
    return s >= 0 ? (double) s : 3.0 * pct;
}

double parseFxValueByUnit (int unit, const juce::String& text)
{
    const auto p = parseValueText (text);
    const auto& t = p.normalised;

    switch (unit)
    {
        case fxunit::percent:
        case fxunit::signedPercent:     return parsePercent (text);
        case fxunit::time:              return parseTime (text);
        case fxunit::hz:
        case fxunit::adaptiveHz:
        case fxunit::signedHz:
        case fxunit::signedAdaptiveHz:
        case fxunit::hzOrOff:           return parseHz (text);
        case fxunit::decibels:
        case fxunit::plainDecibels:     return parseDecibels (text);
        case fxunit::ratio:
            // 1000 is the value from which the ratio is written as "LIMIT", so that text reads
            // back to the same display.
            if (t.contains ("lim") || t.contains ("inf") || t.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
                return 1000.0;
            return p.found ? p.value : 1.0;
        case fxunit::integer:
        case fxunit::signedInteger:     return p.found ? roundHalfAway (p.value) : 0.0;
        case fxunit::divisor:
            if (! p.found)
                return 1.0;
            // The written form "1/8" starts with the number 1, so the divisor is taken from behind
            // the slash; a plain "8" is accepted as 8 too.
            if (p.after.startsWith ("/"))
                return parseNumber (p.after.substring (1));
            return std::abs (p.value);
        case fxunit::pan:
        {
            const auto u = text.trim().toUpperCase();

            if (u.isEmpty() || u.startsWith ("C"))
                return 0.0;

            const double a = std::clamp (std::abs (digitsOnlyNumber (u)), 0.0, 100.0) / 100.0;
            // The digits were collected without their sign, so the side comes from the first
            // character alone: "L35" and "-35" both give -0.35, and "35" gives 0.35.
            return (u.startsWith ("L") || u.startsWith ("-")) ? -a : a;
        }
        case fxunit::timeOrOff:         return t.contains ("off") ? 0.0 : parseTime (text);
        case fxunit::pitchClass:
        {
            const double n = parseNoteNameText (text);

            if (! std::isfinite (n))
                return 0.0;

            const int k = (int) std::clamp (roundHalfAway (n), -1.0e6, 1.0e6);
            return ((k % 12) + 12) % 12;
        }
        case fxunit::noteName:
        {
            const double n = parseNoteNameText (text);
            // Text that is not a note falls back to 48, shown as "C3", rather than to the bottom
            // of the range.
            return std::isfinite (n) ? std::clamp (roundHalfAway (n), 0.0, 127.0) : 48.0;
        }
        case fxunit::noteAndHz:
            if (t.isNotEmpty() && t[0] >= 'a' && t[0] <= 'g')
            {
                // The display text also carries the frequency, so for "A4 · 440HZ" only the part
                // before the dot is read as a note.
                const auto note = text.upToFirstOccurrenceOf (juce::CharPointer_UTF8 ("\xc2\xb7"), false, false);
                return noteToHz ((float) parseNoteNameText (note));
            }
            return parseHz (text);
        case fxunit::shapeMorph:        return parseShapeMorph (text);
        // 999 lies above the 900 from which the display writes "FREEZE"; below, -999 does the same
        // for "OFF" under its limit of -900.
        case fxunit::timeOrFreeze:      return t.contains ("freeze") ? 999.0 : parseTime (text);
        case fxunit::decibelsOrOff:     return t.contains ("off") ? -999.0 : parseDecibels (text);
        // These units are displayed without scaling, so the typed number is the value: "0.25%"
        // under percent2 gives 0.25, not 0.0025.
        case fxunit::cents:
        case fxunit::degrees:
        case fxunit::bits:
        case fxunit::factor:
        case fxunit::percent2:
        case fxunit::perSecond:
        case fxunit::plainNumber:       return parseNumber (text);
        default:                        return 0.0;
    }
}
} // namespace palix
