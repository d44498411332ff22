#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string_view>

// Small readers and writers shared by the text forms of the FX unit models. They work
// on views of the text itself: splitting and number conversion allocate nothing, so a
// malformed or oversized text costs no more memory than it already occupies.
namespace palix::modeltext
{
// The text's UTF-8 characters, at most maxChars of them (no copy for JUCE's UTF-8 strings).
std::string_view viewOf (const juce::String& text, size_t maxChars = std::string_view::npos) noexcept;

// Walks the fields of a text separated by one character; empty fields count, so "a||b"
// has three fields and "" has one.
class FieldSplitter
{
public:
    FieldSplitter (std::string_view text, char separator) noexcept : rest (text), sep (separator) {}

    bool next (std::string_view& field) noexcept;

private:
    std::string_view rest;
    char sep;
    bool done = false;
};

size_t countFields (std::string_view text, char separator) noexcept;

// The idx-th field (0-based), or an empty view when there are fewer fields.
std::string_view fieldAt (std::string_view text, char separator, size_t idx) noexcept;

// Leading integer as C's atoi reads it (blanks, sign, digits; 0 when there are none),
// saturated instead of overflowing, then limited to lo..hi.
int32_t readInt (std::string_view field, int32_t lo, int32_t hi) noexcept;

// Leading decimal number; 0 when the field does not start with one. "nan" and "inf"
// read as such: the callers' sanitising replaces them.
double readNumber (std::string_view field) noexcept;

// x with nine significant digits in fixed notation: rounded half away from zero to
// d = 9 - (floor(log10 |x|) + 1) decimals and written with max(d, 0) decimals; 0 is
// "0.00000000". Non-finite values are written as "0.00000000" too.
juce::String significant9 (double x);
} // namespace palix::modeltext
