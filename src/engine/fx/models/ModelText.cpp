/*
 * Splits model texts into fields and converts between fields and numbers without throwing on bad
 * input. Fields are views into the caller's text, so that text must outlive them. Unreadable
 * numbers count as 0, integers are then limited to the caller's range, and significant9() writes
 * the decimal form that readNumber() can read back.
 */
#include "engine/fx/models/ModelText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace palix::modeltext
{
std::string_view viewOf (const juce::String& text, size_t maxChars) noexcept
{
    const std::string_view all (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (maxChars == std::string_view::npos)
        return all;

    // Count characters, not bytes: stop before the first byte of character maxChars.
    size_t chars = 0;
    for (size_t i = 0; i < all.size(); ++i)
    {
        // UTF-8 continuation bytes have the top bits 10 and are not counted. With maxChars 1, a
        // two-byte letter followed by "a" is cut after its second byte, so a character is never
        // split.
        if ((static_cast<unsigned char> (all[i]) & 0xC0u) != 0x80u)
        {
            if (chars == maxChars)
                return all.substr (0, i);
            ++chars;
        }
    }
    return all;
}

// Text with n separators gives n + 1 fields, empty ones included. done is what lets "a;" return a
// last empty field and then stop, since rest is empty in both states.
bool FieldSplitter::next (std::string_view& field) noexcept
{
    if (done)
        return false;

    const auto pos = rest.find (sep);
    if (pos == std::string_view::npos)
    {
        field = rest;
        rest = {};
        done = true;
        return true;
    }

    field = rest.substr (0, pos);
    rest.remove_prefix (pos + 1);
    return true;
}

size_t countFields (std::string_view text, char separator) noexcept
{
    return (size_t) std::count (text.begin(), text.end(), separator) + 1;
}

// Scans from the start on each call. An index past the end gives an empty view, just like an empty
// field; countFields() tells the two apart.
std::string_view fieldAt (std::string_view text, char separator, size_t idx) noexcept
{
    FieldSplitter split (text, separator);
    std::string_view field;
    for (size_t i = 0; split.next (field); ++i)
        if (i == idx)
            return field;
    return {};
}

namespace
{
bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view skipBlanks (std::string_view s) noexcept
{
    while (! s.empty() && isBlank (s.front()))
        s.remove_prefix (1);
    return s;
}
} // namespace

// Reads leading digits and ignores what follows, so "+12x" is 12. Without digits the value is 0
// before limiting, which makes an empty field 1 for a range of 1..32.
int32_t readInt (std::string_view field, int32_t lo, int32_t hi) noexcept
{
    auto s = skipBlanks (field);
    bool negative = false;

    if (! s.empty() && (s.front() == '-' || s.front() == '+'))
    {
        negative = s.front() == '-';
        s.remove_prefix (1);
    }

    constexpr int64_t limit = (int64_t) 1 << 40; // far beyond any int32 range
    int64_t value = 0;

    for (const char c : s)
    {
        if (c < '0' || c > '9')
            break;
        // Capping at every digit keeps long digit strings from overflowing int64_t, and the final
        // clamp still sees a value beyond the range.
        value = std::min (value * 10 + (c - '0'), limit);
    }

    if (negative)
        value = -value;

    return (int32_t) std::clamp (value, (int64_t) lo, (int64_t) hi);
}

namespace
{
// For a number too large or too small for a double: true when it is too large. The
// decimal magnitude is the position of the first significant digit plus the exponent.
bool overflows (std::string_view s) noexcept
{
    size_t i = (! s.empty() && s.front() == '-') ? 1 : 0;

    while (i < s.size() && s[i] == '0')
        ++i;
    // Starts at -1 so that the first integer digit makes it 0. "123e400" gives 2 + 400, too large;
    // "0.001e-400" gives -3 - 400, too small.
    int64_t magnitude = -1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
    {
        ++magnitude;
        ++i;
    }
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        // Zeros after the point lower the magnitude only when no significant digit came before it.
        if (magnitude < 0)
        {
            while (i < s.size() && s[i] == '0')
            {
                --magnitude;
                ++i;
            }
        }
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    }

    int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        {
            exponent = std::min<int64_t> (exponent * 10 + (s[i] - '0'), (int64_t) 1 << 40);
            ++i;
        }
        if (negative)
            exponent = -exponent;
    }

    // The sign alone decides, because the caller already knows that the number does not fit a
    // double.
    return magnitude + exponent > 0;
}
} // namespace

double readNumber (std::string_view field) noexcept
{
    auto s = skipBlanks (field);

    // std::from_chars accepts a minus sign but no plus.
    if (! s.empty() && s.front() == '+')
        s.remove_prefix (1);

    double value = 0.0;
    const auto result = std::from_chars (s.data(), s.data() + s.size(), value);

    // std::from_chars reports the same error for both directions and leaves value untouched, so
    // the text itself has to show which it was.
    if (result.ec == std::errc::result_out_of_range)
    {
        const auto consumed = s.substr (0, (size_t) (result.ptr - s.data()));
        const bool negative = ! s.empty() && s.front() == '-';
        if (! overflows (consumed))
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }

    return result.ec == std::errc() ? value : 0.0;
}

juce::String significant9 (double x)
{
    if (x == 0.0 || ! std::isfinite (x))
        return "0.00000000";

    // Decimals left after the integer digits: 1234.5 has four, so d is 5 and the text is
    // "1234.50000"; for 0.5 d is 9.
    const int d = 9 - ((int) std::floor (std::log10 (std::abs (x))) + 1);

    // Round half away from zero to d decimals (tens, hundreds, ... for a negative d).
    const double scale = std::pow (10.0, (double) d);
    double rounded = std::round (x * scale) / scale;
    // For extremely small numbers scale overflows to infinity and the quotient is not finite, so
    // the unrounded value is used.
    if (! std::isfinite (rounded))
        rounded = x;

    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), rounded,
                                       std::chars_format::fixed, std::max (d, 0));

    if (result.ec != std::errc())
        return "0.00000000";

    // std::to_chars adds no terminating zero, so the length has to be passed.
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}
} // namespace palix::modeltext
