#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Value texts of the host parameters: the typed-text normaliser and number reader, the
// choice matcher, the value-to-text and text-to-value functions and the named formats
// that pair them. Texts are upper case with the unit straight after the number; typed
// text is normalised before it is read, and reading never fails (a text that cannot be
// read gives a fixed default). Rounding is half away from zero throughout.
// Every function here is pure and may be called from any thread.
namespace palix
{
//==============================================================================
// Readers of typed text

// Rounds half away from zero (2.5 -> 3, -2.5 -> -3), unlike the framework's roundToInt.
double roundHalfAway (double x);

// round(x * 10^n) / 10^n, half away from zero.
double roundToDecimals (double x, int n);

// Typed text made comparable: trimmed; typographic minus, multiplication sign, the
// fraction glyphs and the cent sign replaced; decimal commas made points; all white
// space removed; lower case.
juce::String normaliseValueText (const juce::String& text);

// A typed text split around its first number.
struct ParsedValueText
{
    bool found = false;
    double value = 0.0;
    juce::String before;     // normalised text before the number (all of it when none)
    juce::String after;      // normalised text after the number, the unit
    juce::String normalised; // the whole normalised text
};

// Finds the first number (optional sign, digits with at most one point; no exponent).
ParsedValueText parseValueText (const juce::String& text);

// The item a typed text selects: an equal item, an equal alias (aliases run parallel to
// the items, nullptr for none), an item with the same number ("24" for "24dB"), a bare
// number as an index, or the one item the text begins. Never negative; item 0 otherwise.
int parseChoiceIndex (const juce::StringArray& items, const juce::String& text,
                      const juce::StringArray* aliases = nullptr);

//==============================================================================
// Value to text (x in the parameter's own unit)

juce::String formatPercentInt (double x);          // "50" for 0.5
juce::String formatPercent (double x);             // "50%"
juce::String formatSignedPercent (double x);       // "+0%", "-13%"
juce::String formatPercentOrOff (double x);        // "OFF" at or below 0%
juce::String formatSignedPercentOrFlat (double x); // "FLAT" at 0%
juce::String formatPan (double x);                 // "L50", "C", "R100" for -1..1
juce::String formatHzKhz (double x);               // "440HZ", "12.34KHZ"
juce::String formatHzAdaptive (double x);          // "2.50HZ", "440.0HZ", "1.50KHZ"
juce::String formatHzShort (double x);             // "440", "1.5k"
juce::String formatCutoffFromPosition (double x);  // 20 Hz .. 20 kHz over 0..1
juce::String formatCrunchHz (double x);            // 22.05 kHz .. 100 Hz over 0..1, "OFF" at 0
juce::String formatSecondsAsTime (double x);       // "9.5ms", "250ms", "1.00s"
juce::String formatGlideTime (double x);           // "OFF" below 0.5 ms
juce::String formatDecibels (double x);            // "+3.0dB", "-INFdB" at or below -100
juce::String formatGainAsDb (double x);            // a linear gain in decibels
juce::String formatSemitones (double x);           // "+1.5st", "0st"
juce::String formatCents50 (double x);             // -1..1 as -50..50 cents
juce::String formatCentsAbs (double x);            // "25ct"
juce::String formatDegrees (double x);             // "90°"
juce::String formatOctaves (double x);             // "2oct"
juce::String formatInt (double x);
juce::String formatSignedInt (double x);           // "+3", "0", "-3"
juce::String formatChordInterval (double x);       // an em dash at 0
juce::String formatNoteName (double x);            // "C4", "C#4", "C-1"
juce::String formatCoarseRatio (double x, bool useGlyphs); // -2 "1/4", -1 "1/2", else an integer
juce::String formatCoarseAscii (double x);
juce::String formatCurveAmount (double x);         // "LIN", "+0.50"
juce::String formatCurveWords (double x);          // "LIN", "EXP +0.50", "LOG -0.25"
juce::String formatTwoDecimals (double x);
juce::String formatPerSecond (double x);           // "2.5/s", "12/s"
juce::String formatVowelPosition (double x);       // 0..4 over A E I O U: "A-E 40%"

//==============================================================================
// Text to value

double parseNumber (const juce::String& text);
double parseRoundedInt (const juce::String& text);
double parsePercent (const juce::String& text);
double parseTilt (const juce::String& text);
double parseCents50 (const juce::String& text);
double parseCentsAbs (const juce::String& text);
double parseHz (const juce::String& text);
double parseCutoffPosition (const juce::String& text);
double hzToLogPosition (double hz);
double parseCrunchHz (const juce::String& text);
double parseTime (const juce::String& text);
double parseDecibels (const juce::String& text);
double parseGainFromDb (const juce::String& text);
double parseCurveWords (const juce::String& text);
double parsePan (const juce::String& text);
double parseNoteNameText (const juce::String& text);
double parseCoarseRatio (const juce::String& text);
double parseVowelPosition (const juce::String& text);

// The section filter's SPECIAL value: vowel blends "V1" .. "V3" for the Formant type
// (16), a percentage for every other type (-1 when the type is not known).
juce::String formatFilterSpecialValue (int filterType, double x);
double parseFilterSpecialValue (int filterType, const juce::String& text);

//==============================================================================
// Named formats: one value-to-text and one text-to-value function each.

struct ValueFormat
{
    const char* key;
    juce::String (*toText) (double);
    double (*fromText) (const juce::String&);
};

namespace formats
{
extern const ValueFormat perSecond, arpRate, time, crunch, hzFine, noteName, curveWords, pct,
    centsAbs, chordIv, signedInt, gainDb, cutoff, semisFine, glide, curve, number, coarse,
    pctSigned, degrees, pick, octaves, stretch, pan, vowel, hz, cents, tilt, dB, integer;
}

// All 30 formats, in a fixed order; for tests and tools (the layout refers to the records
// directly).
const std::array<const ValueFormat*, 30>& allValueFormats();

// The format with this key ("pct", "pct+", "int", ...), nullptr when there is none.
const ValueFormat* findValueFormat (juce::StringRef key);

//==============================================================================
// Text attachment: copies of parameter attributes with both text functions set.

// A text cut to its first maximumLength characters when maximumLength is above 0.
juce::String cutToLength (const juce::String& text, int maximumLength);

juce::AudioParameterFloatAttributes withFloatFormat (const ValueFormat& format,
                                                      juce::AudioParameterFloatAttributes attributes);

// The format works on the value as a float; the parsed value is rounded half away from zero.
juce::AudioParameterIntAttributes withIntFormat (const ValueFormat& format,
                                                  juce::AudioParameterIntAttributes attributes);

// Item names as text; typed text through the choice matcher (aliases when not empty).
juce::AudioParameterChoiceAttributes withChoiceText (const juce::StringArray& items,
                                                      const juce::StringArray& aliases,
                                                      juce::AudioParameterChoiceAttributes attributes);

// "On" / "Off", read back with parseBoolText.
juce::AudioParameterBoolAttributes withOnOffText (juce::AudioParameterBoolAttributes attributes);

// "on", "true", "yes", "enabled" are on; "off", "false", "no", "disabled" off; any other
// text is on when it holds a number of at least 0.5.
bool parseBoolText (const juce::String& text);

// The modulation generators' "random" switch: "RANDOM" / "SHAPE"; typed "RANDOM", "RND",
// "ON" and "1" are on, anything else off.
juce::String formatRandomSwitch (bool on);
bool parseRandomSwitch (const juce::String& text);

// A modulation generator's rate: with sync on, the division name of the value's normalised
// position in its range in the given feel; otherwise a frequency.
juce::String formatModRate (double value, const juce::NormalisableRange<float>& range,
                            bool synced, int feel);

// With sync on, a typed division selects its length (the feel is not used); otherwise the
// text is read as a frequency.
double parseModRate (const juce::String& text, const juce::NormalisableRange<float>& range,
                     bool synced);

// The options of a section filter's "slope" for a filter type (rounded index, -1 while not
// known): the type's own mode names, or the slope names "12dB", "24dB", "48dB".
const juce::StringArray& filterSlopeOptions (int filterType);
const juce::StringArray& filterSlopeNameList();

juce::String formatFilterSlope (int filterType, int index);
int parseFilterSlope (int filterType, const juce::String& text);
} // namespace palix
