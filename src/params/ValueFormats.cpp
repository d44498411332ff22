/*
 * Converts parameter values to display text and typed text back to values, and attaches both
 * directions to JUCE parameter attributes. Readers mostly pass text through normaliseValueText and
 * parseValueText, which isolate the first number, then use the words around it to choose unit or
 * sign. Formatters round first and pick unit, sign or special word from the rounded value. The
 * constants in formats pair a formatter with a reader under a key, and the with... functions wrap
 * such pairs in callbacks that also apply the host's length limit. Rate, slope and filter-special
 * texts also depend on other parameters, read through callbacks at conversion time.
 */
#include "params/ValueFormats.h"

#include "engine/voice/MultimodeFilter.h"
#include "params/ChoiceNames.h"
#include "params/SyncDivisions.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
bool isSign (juce::juce_wchar c) { return c == '+' || c == '-'; }

juce::juce_wchar charAt (const juce::String& t, int i)
{
    // Returns 0 outside the text, which is neither digit nor sign, so callers can look ahead
    // without checking bounds.
    return i >= 0 && i < t.length() ? t[i] : 0;
}

juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// An integer text of a value already rounded.
juce::String intText (double r)
{
    // Infinity and NaN have no integer form, and converting them would be undefined.
    if (! std::isfinite (r))
        return "0";

    // The limits lie just inside the 64-bit range, so the conversion cannot overflow.
    return juce::String ((juce::int64) std::clamp (r, -9.0e18, 9.0e18));
}

// A value with exactly n decimals; a zero never shows a minus sign.
juce::String fixed (double x, int n)
{
    // Catches an exact zero only, so callers round to n decimals beforehand: -0.004 becomes -0.0
    // in roundToDecimals and then prints as "0.00".
    if (x == 0.0)
        x = 0.0; // drops the sign of a negative zero

    return juce::String (x, n);
}

// Leading sign then digits (and at most one point when allowPoint): the number at the
// start of t, 0 when t does not start with one.
double leadingNumber (const juce::String& t, bool allowPoint)
{
    int i = 0;
    bool negative = false;

    // The sign is consumed separately, so the digit scan starts behind it and the result is
    // negated at the end.
    if (isSign (charAt (t, 0)))
    {
        negative = t[0] == '-';
        i = 1;
    }

    int end = i;
    bool seenPoint = false;

    for (; end < t.length(); ++end)
    {
        if (allowPoint && t[end] == '.' && ! seenPoint)
            seenPoint = true;
        else if (! isDigit (t[end]))
            break;
    }

    const auto digits = t.substring (i, end);

    // A lone sign or point is not a number and gives 0.
    if (! digits.containsAnyOf ("0123456789"))
        return 0.0;

    const double v = digits.getDoubleValue();
    return negative ? -v : v;
}
} // namespace

//==============================================================================
double roundHalfAway (double x)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. Infinity and NaN pass through, so
    // code that converts to int has to handle them itself.
    return std::round (x);
}

double roundToDecimals (double x, int n)
{
    const double scale = std::pow (10.0, (double) n);
    // With n = 2, 0.125 scales to 12.5, rounds to 13 and returns 0.13.
    return std::round (x * scale) / scale;
}

// Brings typed text and item names to one spelling so they can be compared directly: " 1,5 KHz"
// becomes "1.5khz". A comma counts as the decimal point, never as a thousands separator. The
// result is lower case without blanks, so every literal it is compared with must be written that
// way.
juce::String normaliseValueText (const juce::String& text)
{
    auto t = text.trim()
                 .replace (utf8 ("\xe2\x88\x92"), "-")
                 .replace (utf8 ("\xc3\x97"), "x")
                 .replace (utf8 ("\xc2\xbc"), "1/4")
                 .replace (utf8 ("\xc2\xbd"), "1/2")
                 .replace (utf8 ("\xc2\xa2"), "ct")
                 .replace (",", ".");

    return t.removeCharacters (" \t\r\n").toLowerCase();
}

// Splits the text around its first number: "Exp +0.5" gives before "exp", value 0.5 and an empty
// after. Without a number, found keeps its default and the whole text is in before. Exponents are
// not read, so "1e3" is 1 followed by "e3".
ParsedValueText parseValueText (const juce::String& text)
{
    ParsedValueText p;
    p.normalised = normaliseValueText (text);
    const auto& t = p.normalised;
    const int n = t.length();

    int i = 0;

    for (; i < n; ++i)
    {
        const auto c = t[i], c1 = charAt (t, i + 1), c2 = charAt (t, i + 2);

        // A sign or point starts a number only if a digit follows, as in "5", ".5", "-5" and
        // "-.5". The minus in "-inf" or "i-o35%" therefore stays ordinary text.
        if (isDigit (c) || (c == '.' && isDigit (c1))
            || (isSign (c) && isDigit (c1)) || (isSign (c) && c1 == '.' && isDigit (c2)))
            break;
    }

    if (i >= n)
    {
        p.before = t;
        return p;
    }

    const int start = isSign (t[i]) ? i + 1 : i;
    int end = start;
    bool seenPoint = false;

    for (; end < n; ++end)
    {
        const auto c = t[end];

        // A second point ends the number: "1.2.3" is read as 1.2 with ".3" left in after.
        if (c == '.' && ! seenPoint)
            seenPoint = true;
        else if (! isDigit (c))
            break;
    }

    const double magnitude = t.substring (start, end).getDoubleValue();
    p.found = true;
    p.value = t[i] == '-' ? -magnitude : magnitude;
    // Index i is that of the sign if there is one, so the sign never shows up in before.
    p.before = t.substring (0, i);
    p.after = t.substring (end);
    return p;
}

// Tries the exact item name, then an alias, then a number, then a unique prefix, and falls back to
// index 0. The order matters because item names may contain digits: an exact name must win before
// its number is interpreted.
int parseChoiceIndex (const juce::StringArray& items, const juce::String& text,
                      const juce::StringArray* aliases)
{
    const int n = items.size();
    const auto key = normaliseValueText (text);

    for (int i = 0; i < n; ++i)
        if (normaliseValueText (items[i]) == key)
            return i;

    if (aliases != nullptr)
    {
        // Surplus aliases are ignored, so the returned index always fits items.
        const int count = std::min (n, aliases->size());

        for (int i = 0; i < count; ++i)
            if (normaliseValueText ((*aliases)[i]) == key)
                return i;
    }

    const auto p = parseValueText (text);

    if (p.found)
    {
        // Only a bare number, a multiplier such as "x2" or "2x", or a decibel figure is compared
        // with the items by value.
        const bool plainBefore = p.before.isEmpty() || p.before == "x";
        const bool plainAfter = p.after.isEmpty() || p.after == "x" || p.after.startsWith ("db");

        if (plainBefore && plainAfter)
        {
            // Relative tolerance for large numbers, absolute below 1, so small differences from
            // decimal parsing do not prevent a match.
            const double tolerance = std::max (std::abs (p.value), 1.0) * 1.0e-9;

            for (int i = 0; i < n; ++i)
            {
                // The item loses its "x" and "db" too. With items "12 dB" and "24 dB", typing "12"
                // finds index 0 by value; taken as an index it would be limited to 1.
                auto item = normaliseValueText (items[i]);

                if (item.startsWith ("x"))
                    item = item.substring (1);

                if (item.endsWith ("db"))
                    item = item.dropLastCharacters (2);

                if (item.isNotEmpty() && item.containsOnly ("0123456789.")
                    && std::abs (item.getDoubleValue() - p.value) <= tolerance)
                    return i;
            }
        }

        const double r = roundHalfAway (p.value);

        // A bare number that matched no item is a zero-based index, limited to the last item. The
        // limit is applied as a double before the conversion, and an empty list gives 0.
        if (p.before.isEmpty() && p.after.isEmpty() && r >= 0.0)
            return (int) std::min (r, (double) std::max (n - 1, 0));

        // A negative number, or one with other text around it, selects the first item. Text with a
        // number never reaches the prefix search.
        return 0;
    }

    // An empty key would be a prefix of every item.
    if (key.isNotEmpty())
    {
        int match = -1, count = 0;

        for (int i = 0; i < n; ++i)
        {
            if (normaliseValueText (items[i]).startsWith (key))
            {
                match = i;
                ++count;
            }
        }

        // An ambiguous prefix is not guessed at: "s" with items "Sine" and "Saw" counts two
        // matches and ends at 0.
        if (count == 1)
            return match;
    }

    return 0;
}

//==============================================================================
juce::String formatPercentInt (double x) { return intText (roundHalfAway (x * 100.0)); }

juce::String formatPercent (double x) { return formatPercentInt (x) + "%"; }

juce::String formatSignedPercent (double x)
{
    const double r = roundHalfAway (x * 100.0);
    // Zero takes the plus as well and shows as "+0%", unlike the signed formats that test for
    // greater than zero.
    return (r >= 0.0 ? "+" : "") + intText (r) + "%";
}

juce::String formatPercentOrOff (double x)
{
    // Written as a negated comparison so that NaN also shows "OFF", like zero and negative values.
    // Rounding comes first: 0.004 is "OFF", 0.006 is "1%".
    if (! (roundHalfAway (x * 100.0) > 0.0))
        return "OFF";

    return formatPercentInt (x) + "%";
}

juce::String formatSignedPercentOrFlat (double x)
{
    const double r = roundHalfAway (x * 100.0);

    // Tested after rounding, so -0.002 shows "FLAT" and not a signed zero.
    if (r == 0.0)
        return "FLAT";

    return (r > 0.0 ? "+" : "") + intText (r) + "%";
}

juce::String formatPan (double x)
{
    const double r = roundHalfAway (x * 100.0);

    if (r == 0.0)
        return "C";

    // The letter replaces the sign, so the number is negated on the left: -0.25 shows "L25".
    return r < 0.0 ? "L" + intText (-r) : "R" + intText (r);
}

juce::String formatHzKhz (double x)
{
    // The unit is chosen from the rounded value: 999.6 shows "1.00KHZ", where a test on the raw
    // value would print "1000HZ".
    if (roundHalfAway (x) >= 1000.0)
        return fixed (roundToDecimals (x / 1000.0, 2), 2) + "KHZ";

    return intText (roundHalfAway (x)) + "HZ";
}

juce::String formatHzAdaptive (double x)
{
    const double a = roundToDecimals (x, 2);

    // Each step compares the value as it would be printed. 9.996 rounds to 10.00 and moves on to
    // show "10.0HZ"; 999.96 rounds to 1000.0 and shows "1.00KHZ".
    if (a < 10.0)
        return fixed (a, 2) + "HZ";

    const double b = roundToDecimals (x, 1);

    if (b < 1000.0)
        return fixed (b, 1) + "HZ";

    return fixed (roundToDecimals (x / 1000.0, 2), 2) + "KHZ";
}

juce::String formatHzShort (double x)
{
    if (roundHalfAway (x) >= 1000.0)
        return fixed (roundToDecimals (x / 1000.0, 1), 1) + "k";

    return intText (roundHalfAway (x));
}

juce::String formatCutoffFromPosition (double x)
{
    const float p = std::clamp ((float) x, 0.0f, 1.0f);
    // Logarithmic scale from 20 Hz at 0 to 20 kHz at 1, the inverse of hzToLogPosition. Position
    // 0.5 is 20 * 31.62, shown as "632HZ".
    return formatHzKhz (20.0f * std::pow (1000.0f, p));
}

juce::String formatCrunchHz (double x)
{
    const float p = (float) x;

    // Zero, negative and NaN positions all fail this test and end at "OFF".
    if (p > 0.0f)
    {
        // The base is 100 / 22050, so the frequency falls from 22050 Hz near 0 to 100 Hz at 1;
        // position 0.5 gives about 1485 Hz, "1.48KHZ". parseCrunchHz must use the same two end
        // points.
        const float f = 22050.0f * std::pow (0.0045351475f, std::min (p, 1.0f));

        if (f > 0.0f)
            return formatHzKhz (f);
    }

    return "OFF";
}

juce::String formatSecondsAsTime (double x)
{
    const double m = x * 1000.0;
    const double tenths = roundToDecimals (m, 1);

    // Compares the rounded tenths, so 0.00996 s becomes 10.0 and shows "10ms" instead of "10.0ms".
    // The next test works alike: 0.9996 s shows "1.00s", not "1000ms".
    if (tenths < 10.0)
        return fixed (tenths, 1) + "ms";

    if (roundHalfAway (m) < 1000.0)
        return intText (roundHalfAway (m)) + "ms";

    return fixed (roundToDecimals (x, 2), 2) + "s";
}

juce::String formatGlideTime (double x)
{
    // Below half a millisecond the glide counts as off. "OFF" holds no number, so parseTime reads
    // it back as 0.
    return x < 0.0005 ? juce::String ("OFF") : formatSecondsAsTime (x);
}

juce::String formatDecibels (double x)
{
    // -100 dB stands for silence here, and parseDecibels returns the same value for "inf".
    if (x <= -100.0)
        return "-INFdB";

    double b = roundToDecimals (x, 1);

    if (b == 0.0)
        b = 0.0;

    return (b > 0.0 ? "+" : "") + fixed (b, 1) + "dB";
}

juce::String formatGainAsDb (double x)
{
    // The logarithm needs a positive gain, so zero and below go straight to the silence value. A
    // gain of 0.5 gives -6.02, shown as "-6.0dB".
    const double d = x > 0.0 ? 20.0 * std::log10 (x) : -100.0;

    // Tests the rounded level because formatDecibels tests the raw one: -99.96 would pass there
    // and print "-100.0dB".
    if (roundToDecimals (d, 1) <= -100.0)
        return "-INFdB";

    return formatDecibels (d);
}

juce::String formatSemitones (double x)
{
    const double a = roundToDecimals (x, 1);

    // After rounding to tenths, only zero is this small; it is shown without decimals or sign.
    if (std::abs (a) < 0.05)
        return "0st";

    return (a > 0.0 ? "+" : "") + fixed (a, 1) + "st";
}

juce::String formatCents50 (double x)
{
    // The value range -1..1 spans -50 to +50 cents, so -0.5 shows "-25ct". parseCents50 divides by
    // the same 50.
    const double r = roundHalfAway (x * 50.0);
    return (r > 0.0 ? "+" : "") + intText (r) + "ct";
}

juce::String formatCentsAbs (double x) { return intText (roundHalfAway (std::max (x, 0.0))) + "ct"; }

juce::String formatDegrees (double x) { return intText (roundHalfAway (x)) + utf8 ("\xc2\xb0"); }

juce::String formatOctaves (double x) { return intText (roundHalfAway (x)) + "oct"; }

juce::String formatInt (double x) { return intText (roundHalfAway (x)); }

juce::String formatSignedInt (double x)
{
    const double r = roundHalfAway (x);
    return (r > 0.0 ? "+" : "") + intText (r);
}

juce::String formatChordInterval (double x)
{
    // Zero shows a glyph without digits, which parseRoundedInt reads back as 0.
    return roundHalfAway (x) == 0.0 ? utf8 ("\xe2\x80\x94") : formatSignedInt (x);
}

juce::String formatNoteName (double x)
{
    const double r = std::isfinite (x) ? roundHalfAway (x) : 0.0;
    // Limited to 0..127 so that the remainder is a valid name index and never negative. Note 60
    // gives name index 0 and octave 60 / 12 - 1 = 4.
    const int k = (int) std::clamp (r, 0.0, 127.0);
    return noteNamesSharp[k % 12] + juce::String (k / 12 - 1);
}

juce::String formatCoarseRatio (double x, bool useGlyphs)
{
    const double r = roundHalfAway (x);

    // Ratios below 1 are stored as codes: -2 is a quarter and -1 a half. Other values below 1,
    // including 0, show as "1". parseCoarseRatio returns the same codes.
    if (r == -2.0)
        return useGlyphs ? utf8 ("\xc2\xbc") : juce::String ("1/4");

    if (r == -1.0)
        return useGlyphs ? utf8 ("\xc2\xbd") : juce::String ("1/2");

    return intText (std::max (r, 1.0));
}

juce::String formatCoarseAscii (double x) { return formatCoarseRatio (x, false); }

juce::String formatCurveAmount (double x)
{
    const double a = roundToDecimals (x, 2);

    if (a == 0.0)
        return "LIN";

    return (a > 0.0 ? "+" : "") + fixed (a, 2);
}

juce::String formatCurveWords (double x)
{
    const double a = roundToDecimals (x, 2);

    if (a == 0.0)
        return "LIN";

    // The negative number brings its own minus, giving "LOG -0.50". parseCurveWords takes the
    // magnitude after "log", so word and minus together do not cancel out.
    return a > 0.0 ? "EXP +" + fixed (a, 2) : "LOG " + fixed (a, 2);
}

juce::String formatTwoDecimals (double x) { return fixed (roundToDecimals (x, 2), 2); }

juce::String formatPerSecond (double x)
{
    const double tenths = roundToDecimals (x, 1);
    // 9.96 rounds to 10.0 and therefore takes the integer form, "10/s".
    const auto number = tenths < 10.0 ? fixed (tenths, 1) : intText (roundHalfAway (x));
    return number + "/s";
}

namespace
{
const char* const vowels[] = { "A", "E", "I", "O", "U" };
}

juce::String formatVowelPosition (double x)
{
    const double a = std::isfinite (x) ? std::clamp (x, 0.0, 4.0) : 0.0;
    int b = (int) std::floor (a);
    // The fraction is the distance to the next vowel in percent: 2.35 gives b = 2 and c = 35,
    // shown as "I-O 35%".
    double c = roundHalfAway ((a - b) * 100.0);

    // A fraction that rounds up to 100 carries to the next vowel: 1.997 shows "I", not "E-I 100%".
    if (c >= 100.0)
    {
        ++b;
        c = 0.0;
    }

    // Also keeps the index b + 1 below inside the five vowels.
    if (b >= 4)
        return "U";

    if (c == 0.0)
        return vowels[b];

    return juce::String (vowels[b]) + "-" + vowels[b + 1] + " " + intText (c) + "%";
}

//==============================================================================
double parseNumber (const juce::String& text)
{
    const auto p = parseValueText (text);
    return p.found ? p.value : 0.0;
}

double parseRoundedInt (const juce::String& text)
{
    const auto p = parseValueText (text);
    return p.found ? roundHalfAway (p.value) : 0.0;
}

double parsePercent (const juce::String& text)
{
    const auto p = parseValueText (text);
    // The number is a percentage with or without the sign: "50" is 0.5, and "0.5" is 0.005.
    return p.found ? p.value / 100.0 : 0.0;
}

double parseTilt (const juce::String& text)
{
    const auto p = parseValueText (text);
    // "FLAT" holds no number and so reads back as 0.
    return p.found ? std::clamp (p.value / 100.0, -1.0, 1.0) : 0.0;
}

double parseCents50 (const juce::String& text)
{
    const auto p = parseValueText (text);
    return p.found ? p.value / 50.0 : 0.0;
}

double parseCentsAbs (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (! p.found)
        return 0.0;

    // Semitones are converted to cents, so "1.5st" gives 150. The typed sign is dropped in either
    // unit.
    if (p.after.startsWith ("st") || p.after.startsWith ("semi"))
        return std::abs (p.value) * 100.0;

    return std::abs (p.value);
}

double parseHz (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (! p.found)
        return 0.0;

    // One letter is enough to scale: "1.5k" and "1.5khz" both give 1500. Any other text after the
    // number is ignored.
    return p.after.startsWith ("k") ? p.value * 1000.0 : p.value;
}

double hzToLogPosition (double hz)
{
    // The negated test also catches NaN, and keeps zero and negative frequencies away from the
    // logarithm.
    if (! (hz > 20.0))
        return 0.0;

    return std::clamp (std::log (hz / 20.0) / std::log (1000.0), 0.0, 1.0);
}

double parseCutoffPosition (const juce::String& text) { return hzToLogPosition (parseHz (text)); }

double parseCrunchHz (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (! p.found)
        return 0.0;

    const double f = p.after.startsWith ("k") ? p.value * 1000.0 : p.value;

    // Position 0 means off, so frequencies outside the open range 0..22050 switch the effect off,
    // as does text without a number.
    if (f <= 0.0 || f >= 22050.0)
        return 0.0;

    // The lower limit keeps a valid frequency from landing on the off position: 22049 Hz works out
    // at about 0.0000084 and is raised to 0.0001. Below 100 Hz the result stays at 1.
    return std::clamp (std::log (f / 22050.0) / std::log (100.0 / 22050.0), 0.0001, 1.0);
}

double parseTime (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (! p.found)
        return 0.0;

    // A number without a unit is in milliseconds: "250" gives 0.25, "1.5s" gives 1.5. "ms" starts
    // with "m" and so takes the millisecond path.
    return p.after.startsWith ("s") ? p.value : p.value / 1000.0;
}

double parseDecibels (const juce::String& text)
{
    const auto p = parseValueText (text);

    // Checked before found, because "-inf" holds no number and would otherwise become 0 dB.
    if (p.normalised.contains ("inf"))
        return -100.0;

    return p.found ? p.value : 0.0;
}

double parseGainFromDb (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (p.normalised.contains ("inf") || ! p.found)
        return 0.0;

    // A percentage is a linear gain and skips the decibel conversion: "50%" is 0.5, while "-6"
    // gives about 0.501.
    if (p.after.startsWith ("%"))
        return p.value / 100.0;

    // Mirrors the silence limit in formatGainAsDb, so the result is exactly 0 and not a tiny gain.
    if (p.value <= -100.0)
        return 0.0;

    return std::pow (10.0, p.value / 20.0);
}

double parseCurveWords (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (! p.found)
        return 0.0;

    // The word decides the direction and overrides a typed sign: "log 0.5" and "log -0.5" both
    // give -0.5. Without a word the number's own sign counts.
    if (p.before.contains ("log"))
        return -std::abs (p.value);

    if (p.before.contains ("exp"))
        return std::abs (p.value);

    return p.value;
}

double parsePan (const juce::String& text)
{
    const auto p = parseValueText (text);
    const auto rest = p.before + p.after;

    if (rest.startsWith ("c") || rest.startsWith ("mid"))
        return 0.0;

    // A side without a number means fully to that side: "left" gives -1.
    const double magnitude = p.found ? std::abs (p.value) / 100.0 : 1.0;

    auto sideOf = [] (const juce::String& t)
    {
        return t.startsWith ("l") ? -1 : t.startsWith ("r") ? 1 : 0;
    };

    int side = sideOf (p.before);

    // The letter may also follow the number, with or without a percent sign: "30L" and "30%L" both
    // give -0.3.
    if (side == 0)
        side = sideOf (p.after.trimCharactersAtStart ("%"));

    // With a side letter the typed sign is ignored, as magnitude is already absolute. Without one,
    // the signed number is a percentage.
    if (side != 0)
        return side * magnitude;

    return p.found ? p.value / 100.0 : 0.0;
}

double parseNoteNameText (const juce::String& text)
{
    const auto t = normaliseValueText (text);

    if (t.isEmpty())
        return 60.0;

    const auto first = t[0];

    // Text that does not start with a note letter is taken as a note number, with 60 when there is
    // none.
    if (first < 'a' || first > 'g')
    {
        const auto p = parseValueText (text);
        return p.found ? roundHalfAway (p.value) : 60.0;
    }

    // Semitones above C, indexed by letter from a.
    static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // a .. g
    int n = semitones[first - 'a'];
    int skip = 1;
    const auto second = charAt (t, 1), third = charAt (t, 2);

    if (t.length() >= 2 && (second == '#' || second == 's'))
    {
        n += 1;
        skip = 2;
    }
    else if (second == 'b' && (t.length() == 2 || third == '-' || isDigit (third)))
    {
        // The second letter is a flat only when it ends the text or an octave follows. "bb3" is 11
        // - 1 + 36 + 12 = 58.
        n -= 1;
        skip = 2;
    }

    const auto rest = t.substring (skip);
    const double octave = rest.isEmpty() ? 4.0 : leadingNumber (rest, false);
    // The added 12 puts octave -1 at note 0, so "c4" is 0 + 48 + 12 = 60. The limit also catches
    // steps past the ends, such as "cb-1", which computes to -1 and becomes 0.
    return std::clamp (n + 12.0 * octave + 12.0, 0.0, 127.0);
}

double parseCoarseRatio (const juce::String& text)
{
    const auto p = parseValueText (text);

    if (! p.found)
        return 1.0;

    double a = p.value;

    if (p.after.startsWith ("/"))
    {
        // parseValueText stops at the slash, so "1/4" arrives as value 1 with "/4" behind it, and
        // the divisor is read here.
        const double d = leadingNumber (p.after.substring (1), true);

        // A missing, zero or negative divisor gives ratio 1 and avoids dividing by zero.
        if (! (d > 0.0))
            return 1.0;

        a /= d;
    }

    // Negative input is read as the stored code, not as a ratio: "-2" selects the quarter.
    if (a < 0.0)
        return a <= -1.5 ? -2.0 : -1.0;

    if (a == 0.0)
        return 1.0;

    // The limits are the midpoints between neighbouring ratios: 0.375 between 1/4 and 1/2, 0.75
    // between 1/2 and 1. "1/3" is 0.333 and becomes a quarter.
    if (a < 0.375)
        return -2.0;

    if (a < 0.75)
        return -1.0;

    return std::max (roundHalfAway (a), 1.0);
}

double parseVowelPosition (const juce::String& text)
{
    const auto p = parseValueText (text);
    const auto v = p.normalised.substring (0, 1).toUpperCase();

    int e = -1;

    for (int i = 0; i < 5; ++i)
        if (v == vowels[i])
            e = i;

    // Without a leading vowel the number is the raw position, not a percentage.
    if (e < 0)
        return p.found ? std::clamp (p.value, 0.0, 4.0) : 0.0;

    if (! p.found)
        return e;

    // "I-O 35%" gives 2 + 0.35 = 2.35; the second vowel is not looked at. The outer limit holds "U
    // 50%" at 4, as no vowel follows it.
    return std::clamp (e + std::clamp (std::abs (p.value) / 100.0, 0.0, 1.0), 0.0, 4.0);
}

namespace
{
const juce::StringArray& vowelBlendNames()
{
    static const juce::StringArray names { "V1", "V1+2", "V2", "V2+3", "V3" };
    return names;
}
} // namespace

juce::String formatFilterSpecialValue (int filterType, double x)
{
    if (filterType == 16)
    {
        // Five named positions spaced 0.25 apart: 0.6 scales to 2.4, rounds to 2 and shows "V2".
        const double r = std::isfinite (x) ? roundHalfAway (x * 4.0) : 0.0;
        return vowelBlendNames()[(int) std::clamp (r, 0.0, 4.0)];
    }

    return formatPercent (x);
}

double parseFilterSpecialValue (int filterType, const juce::String& text)
{
    if (filterType == 16)
    {
        // Names are tried before numbers, since "V1+2" would otherwise be read as the number 1 and
        // give 1%. Text that is no name is still accepted as a percentage.
        const auto key = normaliseValueText (text);
        const auto& names = vowelBlendNames();

        for (int i = 0; i < names.size(); ++i)
            if (normaliseValueText (names[i]) == key)
                return i * 0.25;
    }

    return parsePercent (text);
}

//==============================================================================
namespace formats
{
const ValueFormat perSecond { "perSecond", formatPerSecond, parseNumber };
const ValueFormat arpRate { "arpRate", syncDivisionNameOfValue, parseSyncDivisionIndex };
const ValueFormat time { "time", formatSecondsAsTime, parseTime };
const ValueFormat crunch { "crunch", formatCrunchHz, parseCrunchHz };
const ValueFormat hzFine { "hzFine", formatHzAdaptive, parseHz };
const ValueFormat noteName { "noteName", formatNoteName, parseNoteNameText };
const ValueFormat curveWords { "curveWords", formatCurveWords, parseCurveWords };
const ValueFormat pct { "pct", formatPercent, parsePercent };
const ValueFormat centsAbs { "centsAbs", formatCentsAbs, parseCentsAbs };
const ValueFormat chordIv { "chordIv", formatChordInterval, parseRoundedInt };
const ValueFormat signedInt { "signedInt", formatSignedInt, parseRoundedInt };
const ValueFormat gainDb { "gainDb", formatGainAsDb, parseGainFromDb };
const ValueFormat cutoff { "cutoff", formatCutoffFromPosition, parseCutoffPosition };
const ValueFormat semisFine { "semisFine", formatSemitones, parseNumber };
const ValueFormat glide { "glide", formatGlideTime, parseTime };
// Shares its reader with curveWords, which accepts a plain signed number as well as "LOG" and
// "EXP".
const ValueFormat curve { "curve", formatCurveAmount, parseCurveWords };
const ValueFormat number { "number", formatTwoDecimals, parseNumber };
const ValueFormat coarse { "coarse", formatCoarseAscii, parseCoarseRatio };
// findValueFormat searches by the key string, which differs from the constant's name here and for
// integer.
const ValueFormat pctSigned { "pct+", formatSignedPercent, parsePercent };
const ValueFormat degrees { "degrees", formatDegrees, parseNumber };
const ValueFormat pick { "pick", formatPercentOrOff, parsePercent };
const ValueFormat octaves { "octaves", formatOctaves, parseRoundedInt };
const ValueFormat stretch { "stretch", formatPercentOrOff, parsePercent };
const ValueFormat pan { "pan", formatPan, parsePan };
const ValueFormat vowel { "vowel", formatVowelPosition, parseVowelPosition };
const ValueFormat hz { "hz", formatHzKhz, parseHz };
const ValueFormat cents { "cents", formatCents50, parseCents50 };
const ValueFormat tilt { "tilt", formatSignedPercentOrFlat, parseTilt };
const ValueFormat dB { "dB", formatDecibels, parseDecibels };
const ValueFormat integer { "int", formatInt, parseRoundedInt };
} // namespace formats

const std::array<const ValueFormat*, 30>& allValueFormats()
{
    using namespace formats;
    // The size is part of the type, so a new format needs both an entry here and a higher count in
    // the declaration. With too few entries the rest would be null, and findValueFormat
    // dereferences each one.
    static const std::array<const ValueFormat*, 30> all {
        &perSecond, &arpRate, &time, &crunch, &hzFine, &noteName, &curveWords, &pct,
        &centsAbs, &chordIv, &signedInt, &gainDb, &cutoff, &semisFine, &glide, &curve,
        &number, &coarse, &pctSigned, &degrees, &pick, &octaves, &stretch, &pan,
        &vowel, &hz, &cents, &tilt, &dB, &integer
    };
    return all;
}

const ValueFormat* findValueFormat (juce::StringRef key)
{
    // The match is exact, including case; an unknown key gives nullptr, which callers must check.
    for (const auto* f : allValueFormats())
        if (juce::String (f->key) == key)
            return f;

    return nullptr;
}

//==============================================================================
juce::String cutToLength (const juce::String& text, int maximumLength)
{
    // A maximum of zero or less means no limit.
    if (maximumLength > 0 && text.length() > maximumLength)
        return text.substring (0, maximumLength);

    return text;
}

juce::AudioParameterFloatAttributes withFloatFormat (const ValueFormat& format,
                                                      juce::AudioParameterFloatAttributes attributes)
{
    // The callbacks keep this pointer, so the format must outlive the parameter. The constants in
    // formats do; a local ValueFormat would not.
    const auto* f = &format;
    return attributes
        .withStringFromValueFunction ([f] (float value, int maximumLength)
                                      { return cutToLength (f->toText ((double) value), maximumLength); })
        .withValueFromStringFunction ([f] (const juce::String& text)
                                      { return (float) f->fromText (text); });
}

juce::AudioParameterIntAttributes withIntFormat (const ValueFormat& format,
                                                  juce::AudioParameterIntAttributes attributes)
{
    const auto* f = &format;
    return attributes
        .withStringFromValueFunction ([f] (int value, int maximumLength)
                                      { return cutToLength (f->toText ((double) (float) value), maximumLength); })
        .withValueFromStringFunction ([f] (const juce::String& text)
                                      {
                                          const double v = roundHalfAway (f->fromText (text));
                                          // Limited to a range that fits an int before the
                                          // conversion; a non-finite result becomes 0.
                                          return std::isfinite (v) ? (int) std::clamp (v, -2.0e9, 2.0e9) : 0;
                                      });
}

juce::AudioParameterChoiceAttributes withChoiceText (const juce::StringArray& items,
                                                      const juce::StringArray& aliases,
                                                      juce::AudioParameterChoiceAttributes attributes)
{
    // The lists are captured by value, so the callbacks stay valid after the caller's arrays are
    // gone.
    return attributes
        .withStringFromValueFunction ([items] (int index, int maximumLength)
                                      { return cutToLength (items[index], maximumLength); })
        .withValueFromStringFunction ([items, aliases] (const juce::String& text)
                                      {
                                          return parseChoiceIndex (items, text,
                                                                   aliases.isEmpty() ? nullptr : &aliases);
                                      });
}

bool parseBoolText (const juce::String& text)
{
    const auto t = normaliseValueText (text);

    for (const char* on : { "on", "true", "yes", "enabled" })
        if (t == on)
            return true;

    for (const char* off : { "off", "false", "no", "disabled" })
        if (t == off)
            return false;

    // Anything that is not a known word is decided by its number, on from 0.5 upwards; text
    // without a number is off.
    const auto p = parseValueText (text);
    return p.found && p.value >= 0.5;
}

juce::AudioParameterBoolAttributes withOnOffText (juce::AudioParameterBoolAttributes attributes)
{
    return attributes
        .withStringFromValueFunction ([] (bool on, int maximumLength)
                                      { return cutToLength (on ? "On" : "Off", maximumLength); })
        .withValueFromStringFunction ([] (const juce::String& text) { return parseBoolText (text); });
}

juce::String formatRandomSwitch (bool on) { return on ? "RANDOM" : "SHAPE"; }

bool parseRandomSwitch (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    // Only these four spellings select random. Everything else, "1.0" included, reads as the shape
    // setting.
    return t == "RANDOM" || t == "RND" || t == "ON" || t == "1";
}

juce::String formatModRate (double value, const juce::NormalisableRange<float>& range,
                            bool synced, int feel)
{
    // The value's position in its range selects the length: position 0.7 gives index 9, shown as
    // "1/16", or "1/16T" with feel 2. The Hz value itself is not used.
    if (synced)
        return syncDivisionName (range.convertTo0to1 ((float) value), std::max (feel, 0));

    return formatHzAdaptive (value);
}

double parseModRate (const juce::String& text, const juce::NormalisableRange<float>& range,
                     bool synced)
{
    if (synced)
    {
        const auto packed = parseSyncDivision (text);

        if (packed >= 0)
        {
            // Only the length is kept, since the feel is not part of this value: "1/16T" sets
            // position 9 / 13, which formatModRate rounds back to 9.
            const int length = (int) (packed & 0xffffffff);
            return range.convertFrom0to1 ((float) length / 13.0f);
        }
    }

    // Also reached while synced if the text names no division, so a frequency can still be typed.
    return parseHz (text);
}

const juce::StringArray& filterSlopeNameList()
{
    return filterSlopeNames;
}

const juce::StringArray& filterSlopeOptions (int filterType)
{
    // The character filters (types 10..17) name their own three variants; every other
    // type offers the generic slopes.
    if (filterType >= 10 && filterType <= 17)
        return filterSpecialChoices (filterType);
    return filterSlopeNameList();
}

juce::String formatFilterSlope (int filterType, int index)
{
    return filterSlopeOptions (filterType)[index];
}

int parseFilterSlope (int filterType, const juce::String& text)
{
    const auto& options = filterSlopeOptions (filterType);
    const auto& generic = filterSlopeNameList();
    // Compares addresses, which works because filterSlopeOptions returns the generic list itself
    // by reference. For the character filters the generic slope names serve as aliases and select
    // the variant at the same index.
    return parseChoiceIndex (options, text, &options == &generic ? nullptr : &generic);
}
juce::AudioParameterFloatAttributes withModRateText (SwitchReader synced, IndexReader feel,
                                                      juce::NormalisableRange<float> range,
                                                      juce::AudioParameterFloatAttributes attributes)
{
    return attributes
        .withStringFromValueFunction ([synced, feel, range] (float value, int maximumLength)
                                      {
                                          // The switch is read on every conversion, so the text
                                          // follows its current state. Without a reader the rate
                                          // counts as unsynced, and the feel is read only while
                                          // synced.
                                          const bool on = synced != nullptr && synced();
                                          const int f = on && feel != nullptr ? feel() : 0;
                                          return cutToLength (formatModRate (value, range, on, f), maximumLength);
                                      })
        .withValueFromStringFunction ([synced, range] (const juce::String& text)
                                      {
                                          const bool on = synced != nullptr && synced();
                                          return (float) parseModRate (text, range, on);
                                      });
}

juce::AudioParameterChoiceAttributes withFilterSlopeText (IndexReader filterType,
                                                          juce::AudioParameterChoiceAttributes attributes)
{
    return attributes
        .withStringFromValueFunction ([filterType] (int index, int maximumLength)
                                      {
                                          // -1 lies outside the character filter types, so a
                                          // missing reader selects the generic slopes.
                                          const int t = filterType != nullptr ? filterType() : -1;
                                          return cutToLength (formatFilterSlope (t, index), maximumLength);
                                      })
        .withValueFromStringFunction ([filterType] (const juce::String& text)
                                      {
                                          return parseFilterSlope (filterType != nullptr ? filterType() : -1, text);
                                      });
}

juce::AudioParameterFloatAttributes withFilterSpecialText (IndexReader filterType,
                                                            juce::AudioParameterFloatAttributes attributes)
{
    return attributes
        .withStringFromValueFunction ([filterType] (float value, int maximumLength)
                                      {
                                          // With -1 the value is formatted and read as a plain
                                          // percentage.
                                          const int t = filterType != nullptr ? filterType() : -1;
                                          return cutToLength (formatFilterSpecialValue (t, value), maximumLength);
                                      })
        .withValueFromStringFunction ([filterType] (const juce::String& text)
                                      {
                                          const int t = filterType != nullptr ? filterType() : -1;
                                          return (float) parseFilterSpecialValue (t, text);
                                      });
}

juce::AudioParameterBoolAttributes withRandomSwitchText (juce::AudioParameterBoolAttributes attributes)
{
    return attributes
        .withStringFromValueFunction ([] (bool on, int maximumLength)
                                      { return cutToLength (formatRandomSwitch (on), maximumLength); })
        .withValueFromStringFunction ([] (const juce::String& text) { return parseRandomSwitch (text); });
}
} // namespace palix
