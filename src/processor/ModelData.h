#pragma once

#include <juce_core/juce_core.h>

namespace palix
{
// Reads a space-separated list of thousandths from the first 2048 characters of text:
// token i (while i < count) that is an optional "-" and one to seven digits sets out[i]
// to its value (clamped to +-100000) times 0.001, clamped to [minValue, maxValue]. Any
// other token leaves out[i] as it is; two spaces in a row make an empty token.
void parseMilliList (const juce::String& text, float* out, int count, float minValue, float maxValue) noexcept;
} // namespace palix
