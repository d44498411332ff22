#pragma once

#include <juce_core/juce_core.h>

// How the FX parameters write a mapped number (a display unit code 0..28) and read a
// typed text back, the text of a tempo-synced FX time or rate, and the small caption
// formatters of the FX page. All functions are pure; the name lists are built once.
namespace palix
{
namespace fxunit
{
enum : int
{
    percent = 0, signedPercent, time, hz, adaptiveHz, signedHz, signedAdaptiveHz, decibels,
    plainDecibels, ratio, integer, signedInteger, cents, degrees, bits, divisor, factor,
    hzOrOff, pan, percent2, perSecond, timeOrOff, pitchClass, noteName, noteAndHz,
    shapeMorph, timeOrFreeze, decibelsOrOff, plainNumber,
    numUnits
};
}

// The number a text gives for a unit code (0 for codes above 28).
double parseFxValueByUnit (int unit, const juce::String& text);

// "SINE > TRI 40%" and the like back to a 0..3 morph position.
double parseShapeMorph (const juce::String& text);
} // namespace palix

namespace varn
{
// The text of a number for a unit code; empty for an unknown code.
juce::String formatFxValueByUnit (int unit, double x);

// "+250HZ" / "-1.50HZ": the frequency text of |x| with its sign (none when it rounds to 0).
juce::String formatSignedHz (double x, bool adaptive);

// "C", "L35", "R100" for -1..1.
juce::String formatPanLR (double x);

// A 0..3 morph over SINE, TRI, SQUARE, SAW: "SINE > TRI 40%".
juce::String formatShapeMorph (double x);

juce::String pitchClassNameFlat (int i);  // "C", "Db", ... "B"
juce::String midiNoteNameFlat (int n);    // 60 "C4", 61 "Db4"
juce::String romanNumeral (int i);        // "I" .. "V"
juce::String formatHzLabel (float x);     // "440 HZ", "1.5 KHZ", "2 KHZ"

// Division names of the FX sync codes: STUTTER (12), the IR pre-delay (11), all others (14).
const juce::StringArray& stutterDivisionNames();
const juce::StringArray& irPredelayDivisionNames();
const juce::StringArray& fxSyncDivisionNames();
const juce::StringArray& syncDivisionNamesForCode (int code);

// " → ": between a division name and the limited value it plays.
const juce::String& syncArrow();

// The division name; when the tempo-synced value had to be limited to the parameter's
// range, followed by "*" (star) or by the arrow and the value actually played.
juce::String fxSyncDivisionText (int code, int index, float bpm, bool star, bool gaterSteps);
} // namespace varn
