/*
 * Checks a JSON text in one forward pass and hands it to the framework's parser only when nothing
 * was refused. parse() calls scan(), which tests the encoding first and then runs a Scanner over
 * the bytes. Inside the Scanner, run() handles brackets, keys and commas and leaves strings,
 * numbers and literals to scalar(), while all of them move the one shared position `at`. A refused
 * string or number ends the whole scan, so their readers do not put the position back. A Scanner
 * serves one text, because its position and stacks are not reset.
 */
#include "state/JsonGuard.h"
#include "platform/TextRules.h"
#include "state/TextScan.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace palix::jsonguard
{
namespace
{
using textscan::hexValue;
using textscan::isSpace;

// Compares with the ASCII digits directly: no locale takes part, and a negative char (a byte from
// 0x80 up) is simply no digit, where std::isdigit would be undefined.
bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Reads the text without recursion: the open objects and arrays are a stack of their kinds.
class Scanner : textscan::Cursor
{
public:
    Scanner (const char* t, size_t n, int depth) : Cursor (t, n), maxDepth (depth) {}

    // Alternates between two states, before a value and after one. For {"a":[1]} it reads the key,
    // opens the array, reads 1, closes the array, closes the object and ends in trailer().
    Problem run()
    {
        skipSpace();
        if (at >= length || (text[at] != '{' && text[at] != '['))
            return Problem::malformed;

        bool expectValue = true; // at a value (or at a key in an object)
        std::string key;

        for (;;)
        {
            skipSpace();
            if (at >= length)
                return Problem::malformed;

            if (expectValue)
            {
                const char c = text[at];

                if (! open.empty() && open.back() == '{')
                {
                    // a key (one this object has not had yet), its colon, then the value
                    auto& keys = keysOfObjects[objectDepth - 1];
                    // The order of these tests matters: the name is inserted only after the string
                    // was read whole, and insert() reports false for a name already in the set, so
                    // a repeated key is malformed even in a full object.
                    if (c != '"' || ! string (&key) || ! keys.insert (key).second)
                        return Problem::malformed;
                    // The set already holds the new key here, so 256 members pass and the 257th is
                    // refused.
                    if (keys.size() > (size_t) maxObjectMembers)
                        return Problem::tooManyMembers;
                    skipSpace();
                    if (at >= length || text[at] != ':')
                        return Problem::malformed;
                    ++at;
                    skipSpace();
                    if (at >= length)
                        return Problem::malformed;
                }

                const char v = text[at];

                if (v == '{' || v == '[')
                {
                    // Counts the container about to open: with maxDepth 1, [] passes and [[]] is
                    // too deep. It is tested before push(), so the stacks never grow past the
                    // limit.
                    if ((int) open.size() + 1 > maxDepth)
                        return Problem::tooDeep;
                    push (v);
                    ++at;
                    skipSpace();
                    const char close = v == '{' ? '}' : ']';
                    // An empty container is accepted only here, straight after its opening
                    // bracket. After a comma the loop demands a key or a value, which is what
                    // refuses [1,] and {"a":1,}.
                    if (at < length && text[at] == close)
                    {
                        ++at;
                        pop();
                        if (open.empty())
                            return trailer();
                        expectValue = false;
                    }
                    continue; // expectValue stays: the first member or element
                }

                if (! scalar())
                    return Problem::malformed;
                expectValue = false;
                continue;
            }

            // After a value: a comma or the close of the innermost container.
            const char c = text[at];
            const char close = open.back() == '{' ? '}' : ']';

            if (c == ',')
            {
                ++at;
                expectValue = true;
                continue;
            }

            if (c != close)
                return Problem::malformed;

            ++at;
            pop();
            if (open.empty())
                return trailer();
        }
    }

private:
    // The open objects and arrays, and the keys each open object has had. A closed object's set
    // is emptied and freed, so that a large object costs nothing to the objects after it.
    void push (char kind)
    {
        // open and objectDepth move together: objectDepth is the number of '{' in open, and the
        // innermost object's keys are at objectDepth - 1. Arrays take no set.
        open.push_back (kind);

        if (kind == '{')
        {
            if (objectDepth == keysOfObjects.size())
                keysOfObjects.emplace_back();
            ++objectDepth;
        }
    }

    void pop()
    {
        if (open.back() == '{')
            keysOfObjects[--objectDepth] = {};
        open.pop_back();
    }

    Problem trailer()
    {
        skipSpace();
        return at == length ? Problem::none : Problem::malformed;
    }

    bool literal (const char* word) noexcept
    {
        if (! startsWith (word))
            return false;
        // Nothing is checked after the word: in [truex] the position stops at x, which run() then
        // refuses as neither comma nor bracket.
        at += std::strlen (word);
        return true;
    }

    bool scalar()
    {
        const char c = text[at];
        if (c == '"')
            return string();
        if (c == '-' || isDigit (c))
            return number();
        return literal ("true") || literal ("false") || literal ("null");
    }

    int codeUnit() noexcept
    {
        if (at + 4 > length)
            return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int d = hexValue (text[at + (size_t) i]);
            if (d < 0)
                return -1;
            value = value * 16 + d;
        }
        at += 4;
        return value;
    }

    // Appends the UTF-8 form of a character, as the parser writes what it read.
    static void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out += (char) c;
            return;
        }

        const int extra = c < 0x800 ? 1 : (c < 0x10000 ? 2 : 3);
        // The lead byte has extra + 1 high bits set, followed by the top bits of the character.
        // For 0xe9, extra is 1, so the lead is 0xc0 | 3 = 0xc3 and the loop adds 0x80 | 0x29 =
        // 0xa9.
        out += (char) (((0xffu << (7 - extra)) & 0xffu) | (c >> (6 * extra)));
        for (int i = extra - 1; i >= 0; --i)
            out += (char) (0x80u | ((c >> (6 * i)) & 0x3fu));
    }

    // A string from its opening quote. A key (`name` given) must not be empty; `name` then
    // receives the text the parser reads, escapes decoded.
    bool string (std::string* name = nullptr)
    {
        const auto start = ++at; // the opening quote
        if (name != nullptr)
            name->clear();

        while (at < length)
        {
            const auto c = (unsigned char) text[at];

            if (c == '"')
            {
                // Compares positions rather than looking at `name`, so the test needs no decoded
                // text. `at` is still on the closing quote here.
                const bool empty = at == start;
                ++at;
                return ! (name != nullptr && empty);
            }

            if (c < 0x20)
                return false;

            if (c != '\\')
            {
                if (name != nullptr)
                    *name += (char) c;
                ++at;
                continue;
            }

            if (++at >= length)
                return false;

            static constexpr char escapes[] = "\"\\/bfnrt";
            static constexpr char escaped[] = "\"\\/\b\f\n\r\t";
            const char e = text[at++];
            // strchr also finds the terminating 0 of its list, hence the extra test of e. The two
            // lists run in parallel: n is at index 6 of escapes, and index 6 of escaped is the
            // line feed.
            if (const char* simple = std::strchr (escapes, e); simple != nullptr && e != 0)
            {
                if (name != nullptr)
                    *name += escaped[simple - escapes];
                continue;
            }
            if (e != 'u')
                return false;

            const int unit = codeUnit();
            if (unit <= 0 || (unit >= 0xdc00 && unit <= 0xdfff))
                return false;

            auto character = (juce::uint32) unit;

            if (unit >= 0xd800 && unit <= 0xdbff)
            {
                if (at + 2 > length || text[at] != '\\' || text[at + 1] != 'u')
                    return false;
                at += 2;
                const int low = codeUnit();
                if (low < 0xdc00 || low > 0xdfff)
                    return false;
                // Each surrogate carries ten bits: d83d and de00 give 0x10000 + (0x3d << 10) +
                // 0x200 = 0x1f600.
                character = 0x10000u + (((juce::uint32) unit - 0xd800u) << 10) + ((juce::uint32) low - 0xdc00u);
            }

            if (name != nullptr)
                appendUtf8 (*name, character);
        }

        return false;
    }

    // Needs at least one digit, which refuses "-]", "1." and "1e". Without countLeadingZeros the
    // zeros in front are read but not counted, so the exponent 00012 has two digits.
    bool digits (int maxCount, bool countLeadingZeros) noexcept
    {
        const auto start = at;
        int significant = 0;
        while (at < length && isDigit (text[at]))
        {
            if (countLeadingZeros || significant > 0 || text[at] != '0')
                ++significant;
            ++at;
        }
        return at > start && significant <= maxCount;
    }

    bool number() noexcept
    {
        if (text[at] == '-')
            ++at;

        if (! digits (maxIntegerDigits, true))
            return false;

        if (at < length && text[at] == '.')
        {
            ++at;
            if (! digits (std::numeric_limits<int>::max(), true))
                return false;
        }

        if (at < length && (text[at] == 'e' || text[at] == 'E'))
        {
            ++at;
            if (at < length && (text[at] == '+' || text[at] == '-'))
                ++at;
            if (! digits (maxExponentDigits, false))
                return false;
        }

        // The parser ends a number only at white space, ',', '}', ']' or the end.
        return at >= length || isSpace (text[at]) || text[at] == ',' || text[at] == '}' || text[at] == ']';
    }

    int maxDepth;
    std::vector<char> open; // '{' or '['
    std::vector<std::unordered_set<std::string>> keysOfObjects;
    size_t objectDepth = 0;
};
} // namespace

juce::String describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none:      return {};
        case Problem::tooDeep:   return "JSON nests too deeply";
        case Problem::tooManyMembers: return "JSON object has too many members";
        case Problem::malformed: break;
    }
    return "not JSON";
}

Problem scan (const char* utf8, size_t length, int maxDepth)
{
    // The encoding is checked before the Scanner runs, because string() lets bytes from 0x80 up
    // through without looking at them.
    if (utf8 == nullptr || ! platform::isOwnTextUtf8 (utf8, length))
        return Problem::malformed;
    return Scanner (utf8, length, maxDepth).run();
}

juce::var parse (const juce::String& text, int maxDepth, Problem* problem)
{
    auto found = scan (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxDepth);
    juce::var parsed;

    // The parser runs only after a clean scan, since && stops at the first false. A text it still
    // refuses is reported as malformed.
    if (found == Problem::none && juce::JSON::parse (text, parsed).failed())
        found = Problem::malformed;

    if (problem != nullptr)
        *problem = found;

    // Returns an empty var on a failure, whatever the parser may have left in `parsed`.
    return found == Problem::none ? parsed : juce::var();
}
} // namespace palix::jsonguard
