#include "state/XmlGuard.h"
#include "platform/TextRules.h"
#include "state/TextScan.h"

#include <cstring>
#include <vector>

namespace palix::xmlguard
{
namespace
{
using textscan::hexValue;
using textscan::isSpace;

bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
           || c == '.' || c == '-';
}

// One pass over the text. Each function leaves `at` after what it accepted, or returns a problem.
class Scanner : textscan::Cursor
{
public:
    Scanner (const char* t, size_t n, const Limits& l) : Cursor (t, n), limits (l) {}

    Problem run()
    {
        if (length > limits.maxBytes)
            return Problem::tooLarge;

        skipSpace();

        if (startsWith ("<?xml") && at + 5 < length && (isSpace (text[at + 5]) || text[at + 5] == '?'))
            if (! skipPast (at + 5, "?>"))
                return Problem::malformed;

        if (auto p = skipMisc(); p != Problem::none)
            return p;

        if (at >= length || text[at] != '<')
            return Problem::malformed;

        if (auto p = element(); p != Problem::none)
            return p;

        if (auto p = skipMisc(); p != Problem::none)
            return p;

        return at == length ? Problem::none : Problem::malformed;
    }

private:
    // Moves `at` just after the first `token` found from `from`; false when there is none.
    bool skipPast (size_t from, const char* token) noexcept
    {
        const auto n = std::strlen (token);

        for (auto i = from; i + n <= length; ++i)
            if (std::memcmp (text + i, token, n) == 0)
            {
                at = i + n;
                return true;
            }

        return false;
    }

    // What may stand between the markup that matters: white space and comments.
    Problem skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast (at + 4, "-->"))
                    return Problem::malformed;
            }
            else if (startsWith ("<?"))
            {
                return Problem::instruction;
            }
            else if (startsWith ("<!"))
            {
                return Problem::declaration;
            }
            else
            {
                return Problem::none;
            }
        }
    }

    size_t name() noexcept
    {
        const auto start = at;
        while (at < length && isNameChar (text[at]))
            ++at;
        return at - start;
    }

    // A reference after '&': one of the five named ones (in any case, as the parser compares
    // them) or a character number other than 0 that a string can hold. The framework's writer
    // writes every character outside ASCII as a number, so a lone surrogate or a value above
    // U+10FFFF in a text of the sound comes back as it went.
    bool reference() noexcept
    {
        ++at; // '&'

        for (const char* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            const auto n = std::strlen (named);
            if (at + n <= length && juce::String (text + at, n).equalsIgnoreCase (named))
            {
                at += n;
                return true;
            }
        }

        if (at >= length || text[at] != '#')
            return false;
        ++at;

        const bool hex = at < length && (text[at] == 'x' || text[at] == 'X');
        if (hex)
            ++at;

        juce::uint32 value = 0;
        int digits = 0;

        for (; at < length && text[at] != ';'; ++at, ++digits)
        {
            const int d = hex ? hexValue (text[at]) : (text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1);
            if (d < 0 || digits >= (hex ? 6 : 7))
                return false;
            value = value * (hex ? 16u : 10u) + (juce::uint32) d;
        }

        if (at >= length || digits == 0 || value == 0 || value > textscan::maxWrittenCharacter)
            return false;

        ++at; // ';'
        return true;
    }

    Problem quotedValue()
    {
        const char quote = text[at++];

        while (at < length && text[at] != quote)
        {
            if (text[at] == '<')
                return Problem::malformed;

            if (text[at] == '&')
            {
                if (! reference())
                    return Problem::malformed;
            }
            else
            {
                ++at;
            }
        }

        if (at >= length)
            return Problem::malformed;

        ++at; // the closing quote
        return Problem::none;
    }

    // The tag after '<': its name and attributes. Sets `empty` for "/>".
    Problem startTag (size_t& nameStart, size_t& nameLength, bool& empty)
    {
        ++at; // '<'
        nameStart = at;
        nameLength = name();

        if (nameLength == 0)
            return Problem::malformed;

        if (++elements > limits.maxElements)
            return Problem::tooManyElements;

        for (int attributesHere = 0;; ++attributesHere)
        {
            const auto before = at;
            skipSpace();
            const bool spaced = at > before;

            if (startsWith ("/>"))
            {
                at += 2;
                empty = true;
                return Problem::none;
            }

            if (at < length && text[at] == '>')
            {
                ++at;
                empty = false;
                return Problem::none;
            }

            if (! spaced || name() == 0)
                return Problem::malformed;

            if (attributesHere >= limits.maxAttributesPerElement || ++attributes > limits.maxAttributes)
                return Problem::tooManyAttributes;

            skipSpace();
            if (at >= length || text[at] != '=')
                return Problem::malformed;
            ++at;
            skipSpace();

            if (at >= length || (text[at] != '"' && text[at] != '\''))
                return Problem::malformed;

            if (auto p = quotedValue(); p != Problem::none)
                return p;
        }
    }

    // The element at `at` with everything inside it, without recursion: open elements are kept
    // on a stack of their names.
    Problem element()
    {
        struct Open
        {
            size_t nameStart, nameLength;
        };
        std::vector<Open> open;

        for (;;)
        {
            // At the start of a tag.
            Open tag {};
            bool empty = false;

            if (auto p = startTag (tag.nameStart, tag.nameLength, empty); p != Problem::none)
                return p;

            // An empty element is a level of the parsed tree as much as an open one.
            if ((int) open.size() + 1 > limits.maxDepth)
                return Problem::tooDeep;

            if (! empty)
            {
                open.push_back (tag);
            }
            else if (open.empty())
            {
                return Problem::none; // the root was an empty element
            }

            // The content until the next start tag, or the close of the root.
            for (;;)
            {
                if (at >= length)
                    return Problem::malformed;

                if (text[at] == '&')
                {
                    if (! reference())
                        return Problem::malformed;
                    continue;
                }

                if (text[at] != '<')
                {
                    ++at;
                    continue;
                }

                if (startsWith ("</"))
                {
                    at += 2;
                    const auto start = at;
                    const auto n = name();
                    const auto& top = open.back();

                    if (n != top.nameLength || std::memcmp (text + start, text + top.nameStart, n) != 0)
                        return Problem::malformed;

                    skipSpace();
                    if (at >= length || text[at] != '>')
                        return Problem::malformed;
                    ++at;

                    open.pop_back();
                    if (open.empty())
                        return Problem::none;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast (at + 4, "-->"))
                        return Problem::malformed;
                    continue;
                }

                if (startsWith ("<![CDATA["))
                {
                    const auto start = at + 9;
                    if (! skipPast (start, "]]>"))
                        return Problem::malformed;
                    if (at - 3 - start > limits.maxCdataBytes)
                        return Problem::tooLarge;
                    continue;
                }

                if (startsWith ("<?"))
                    return Problem::instruction;

                if (startsWith ("<!"))
                    return Problem::declaration;

                break; // a child element starts here
            }
        }
    }

    const Limits& limits;
    int elements = 0;
    int attributes = 0;
};
} // namespace

juce::String describe (Problem problem, const juce::String& noun)
{
    switch (problem)
    {
        case Problem::none:            return {};
        case Problem::tooLarge:        return noun + " is too large";
        case Problem::declaration:     return noun + " declares a DOCTYPE or ENTITY";
        case Problem::instruction:     return noun + " holds a processing instruction";
        case Problem::tooDeep:         return noun + " nests too deeply";
        case Problem::tooManyElements: return noun + " has too many elements";
        case Problem::tooManyAttributes: return noun + " has too many attributes";
        case Problem::malformed:       return noun + " is not well-formed XML";
    }
    return {};
}

Problem scan (const char* utf8, size_t length, const Limits& limits)
{
    if (utf8 == nullptr)
        return Problem::malformed;
    if (length > limits.maxBytes)
        return Problem::tooLarge;
    if (! platform::isOwnTextUtf8 (utf8, length))
        return Problem::malformed;
    return Scanner (utf8, length, limits).run();
}

namespace
{
// Parses text the scan accepted.
Parsed parseScanned (const juce::String& text)
{
    Parsed result;
    juce::XmlDocument doc (text);
    result.xml = doc.getDocumentElement();

    // The parser carries on over some faults; a document that did not parse cleanly would
    // load only in part, so it is refused as a whole.
    if (result.xml == nullptr || doc.getLastParseError().isNotEmpty())
    {
        result.xml.reset();
        result.problem = Problem::malformed;
    }

    return result;
}
} // namespace

Parsed parse (const juce::String& text, const Limits& limits)
{
    if (const auto problem = scan (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits); problem != Problem::none)
        return { nullptr, problem };
    return parseScanned (text);
}

Parsed parse (const char* bytes, size_t length, const Limits& limits)
{
    Parsed result;

    if (bytes == nullptr || length == 0)
    {
        result.problem = Problem::malformed;
        return result;
    }

    if (length > limits.maxBytes)
    {
        result.problem = Problem::tooLarge;
        return result;
    }

    if (length >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;
        length -= 3;
    }

    if (auto* zero = static_cast<const char*> (std::memchr (bytes, 0, length)))
        length = (size_t) (zero - bytes);

    if (length == 0)
    {
        result.problem = Problem::malformed;
        return result;
    }

    // Scanned as bytes: UTF-8 in its shortest forms converts to exactly these characters, so the
    // parser reads what the scan read.
    if (const auto problem = scan (bytes, length, limits); problem != Problem::none)
        return { nullptr, problem };
    return parseScanned (juce::String::fromUTF8 (bytes, (int) length));
}
} // namespace palix::xmlguard
