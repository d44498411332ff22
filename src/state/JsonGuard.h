#pragma once

#include <juce_core/juce_core.h>

// The one gate every JSON text from outside passes before the framework's parser sees it (patch
// files, the library listing, user libraries and waves): parse() below is the only caller of
// that parser.
//
// The framework's parser is recursive, reads a number's first character without looking at it
// (so "-]" is a number to it and a bracket to a simple scan) and accumulates integer digits in
// a 64-bit value. The guard accepts only strict JSON, read exactly as the parser reads it, with
// bounds, so a text it accepts never parses deeper than it counted:
//   - one object or array at the top, followed by nothing but white space ([ \t\r\n]);
//   - text in UTF-8 of its shortest forms (platform::isOwnTextUtf8: what the framework's writer
//     writes for any string, a lone surrogate included, and what its parser reads back unchanged);
//   - strings in double quotes without raw control characters, escapes \" \\ \/ \b \f \n \r \t
//     and \uXXXX (a high surrogate followed by its low one; never \u0000), non-empty keys;
//   - no two keys of one object that read as the same name (the parser keeps the last, a reader
//     that stops early the first; refused, every reader of a text sees the same members);
//   - numbers -?digits(.digits)?([eE][+-]?digits)? with at most 18 integer digits and at most
//     4 exponent digits after its leading zeros; true, false, null;
//   - no trailing commas, at most maxDepth nested objects and arrays;
//   - at most maxObjectMembers members in one object: the parser looks each new member up among
//     those before it, so an object's members cost time quadratic in their count. No file read
//     here holds more than a few dozen in one object (a patch file 6, a faceplate style 10).
namespace palix::jsonguard
{
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 4;
constexpr int maxObjectMembers = 256;

enum class Problem
{
    none,
    tooDeep,     // more than maxDepth nested objects and arrays
    tooManyMembers, // an object of more than maxObjectMembers members
    malformed    // anything else outside the accepted form
};

// The problem as a reader reports it: "JSON nests too deeply", "JSON object has too many
// members", "not JSON"; empty for none.
juce::String describe (Problem problem);

// Scans UTF-8 text (no 0 byte inside) against the form.
Problem scan (const char* utf8, size_t length, int maxDepth);

// Scans and parses; var() with the problem when refused or when the parser fails.
juce::var parse (const juce::String& text, int maxDepth, Problem* problem = nullptr);
} // namespace palix::jsonguard
