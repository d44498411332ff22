#pragma once

#include <juce_core/juce_core.h>

namespace palix
{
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
} // namespace palix
