#pragma once

// What the JSON and XML guards read alike: the same four white-space characters, hex digits,
// and a position in the text that moves only forward.
#include <cstddef>
#include <cstring>

namespace palix::textscan
{
// Space, tab, carriage return, line feed: white space to both formats, and to both parsers.
constexpr bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The largest character the framework's UTF-8 strings hold and its writers write (four bytes,
// whatever their lead): what a lone surrogate or a damaged file name turns into stays readable.
constexpr unsigned long maxWrittenCharacter = 0x3fffff;

// The value of a hex digit in either case, -1 for any other character.
constexpr int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text a scanner reads and how far it has read.
struct Cursor
{
    Cursor (const char* t, size_t n) noexcept : text (t), length (n) {}

    void skipSpace() noexcept
    {
        while (at < length && isSpace (text[at]))
            ++at;
    }

    bool startsWith (const char* token) const noexcept
    {
        const auto n = std::strlen (token);
        return at + n <= length && std::memcmp (text + at, token, n) == 0;
    }

    const char* text;
    size_t length;
    size_t at = 0;
};
} // namespace palix::textscan
