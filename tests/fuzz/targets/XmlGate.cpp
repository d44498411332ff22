// The XML gate (xmlguard::scan) against the framework's XML parser, on any bytes, read as the
// state reader reads them (a byte order mark dropped, the text cut at its first 0 byte).
//
// Checks: a document the gate accepts, the framework parses without an error, and the gate
// counted it exactly: it accepts the document at the parsed tree's depth and element count and
// refuses it one level or one element below; every attribute value the parser gives is its text
// between the quotes with each reference replaced by the character it names, as a reading of
// its own finds it. The same holds for the text after the framework's UTF-8 conversion.
#include "kit/FuzzKit.h"
#include "state/XmlGuard.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct Shape
{
    int depth = 0, elements = 0;
    int attributes = 0, mostAttributes = 0; // in all, and on one element
};

Shape shapeOf (const juce::XmlElement& root)
{
    Shape shape;
    std::vector<std::pair<const juce::XmlElement*, int>> stack { { &root, 1 } };
    while (! stack.empty())
    {
        const auto [e, depth] = stack.back();
        stack.pop_back();
        if (e->isTextElement())
            continue;
        ++shape.elements;
        shape.depth = juce::jmax (shape.depth, depth);
        shape.attributes += e->getNumAttributes();
        shape.mostAttributes = juce::jmax (shape.mostAttributes, e->getNumAttributes());
        for (auto* child : e->getChildIterator())
            stack.push_back ({ child, depth + 1 });
    }
    return shape;
}

// An attribute value's text with its references replaced (the gate lets through only the five
// named ones, in any case, and character numbers), each character written as a string holds it.
std::string decodedValue (const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size();)
    {
        if (v[i] != '&')
        {
            out += v[i++];
            continue;
        }
        const auto semicolon = v.find (';', i);
        if (semicolon == std::string::npos)
            return out + "(a reference without its end)";
        std::string name = v.substr (i + 1, semicolon - i - 1);
        i = semicolon + 1;
        for (auto& c : name)
            c = (char) std::tolower ((unsigned char) c);
        if (name == "amp")       out += '&';
        else if (name == "lt")   out += '<';
        else if (name == "gt")   out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x';
            const auto digits = name.substr (hex ? 2 : 1);
            if (digits.empty() || digits.size() > 12)
                return out + "(a reference out of the grammar)";
            const auto code = std::stoull (digits, nullptr, hex ? 16 : 10);
            char bytes[8] {};
            juce::CharPointer_UTF8 write (bytes);
            write.write ((juce::juce_wchar) code);
            out.append (bytes, (size_t) (write.getAddress() - bytes));
        }
        else
        {
            return out + "(a reference out of the grammar)";
        }
    }
    return out;
}

// Every attribute value of a document the gate accepted, in document order: the grammar is
// strict enough that a pass over the text finds them.
std::vector<std::string> attributeValuesIn (const std::string& t)
{
    std::vector<std::string> values;
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const auto skipTo = [&t] (size_t from, const char* end) { const auto at = t.find (end, from); return at == std::string::npos ? t.size() : at + std::strlen (end); };
    size_t i = 0;
    while (i < t.size())
    {
        if (t[i] != '<')                              { ++i; continue; }
        if (t.compare (i, 4, "<!--") == 0)            { i = skipTo (i + 4, "-->"); continue; }
        if (t.compare (i, 9, "<![CDATA[") == 0)       { i = skipTo (i + 9, "]]>"); continue; }
        if (t.compare (i, 2, "<?") == 0)              { i = skipTo (i + 2, "?>"); continue; }
        if (t.compare (i, 2, "</") == 0)              { i = skipTo (i + 2, ">"); continue; }

        ++i;
        while (i < t.size() && ! isSpace (t[i]) && t[i] != '>' && t[i] != '/')
            ++i;
        for (;;)
        {
            while (i < t.size() && isSpace (t[i]))
                ++i;
            if (i >= t.size() || t[i] == '>' || t[i] == '/')
                break;
            while (i < t.size() && t[i] != '=')
                ++i;
            ++i;
            while (i < t.size() && isSpace (t[i]))
                ++i;
            if (i >= t.size())
                break;
            const char quote = t[i++];
            const auto end = t.find (quote, i);
            if (end == std::string::npos)
                break;
            values.push_back (decodedValue (t.substr (i, end - i)));
            i = end + 1;
        }
    }
    return values;
}

void parsedValuesOf (const juce::XmlElement& e, std::vector<std::string>& out)
{
    if (e.isTextElement())   // its text is held as an attribute of its own
        return;
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        const auto value = e.getAttributeValue (i);
        out.emplace_back (value.toRawUTF8(), value.getNumBytesAsUTF8());
    }
    for (auto* child : e.getChildIterator())
        parsedValuesOf (*child, out);
}

palix::xmlguard::Limits limitsOf (int depth, int elements, int perElement = 1 << 30, int attributes = 1 << 30)
{
    palix::xmlguard::Limits limits;
    limits.maxDepth = depth;
    limits.maxElements = elements;
    limits.maxAttributesPerElement = perElement;
    limits.maxAttributes = attributes;
    return limits;
}

void checkGate (const char* text, size_t length, const juce::String& parsedText, const char* form)
{
    using palix::xmlguard::Problem;
    if (palix::xmlguard::scan (text, length, limitsOf (64, 100000)) != Problem::none)
        return;

    juce::XmlDocument document (parsedText);
    const auto xml = document.getDocumentElement();
    VARN_FUZZ_CHECK (xml != nullptr && document.getLastParseError().isEmpty(),
                     juce::String (form) + ": the gate let through what the parser refuses: " + document.getLastParseError());

    std::vector<std::string> parsedValues;
    parsedValuesOf (*xml, parsedValues);
    VARN_FUZZ_CHECK (parsedValues == attributeValuesIn (std::string (text, length)),
                     juce::String (form) + ": the parser reads an attribute value otherwise than its text and references say");

    const auto shape = shapeOf (*xml);
    const auto counted = juce::String (form) + ": " + juce::String (shape.depth) + " levels, " + juce::String (shape.elements) + " elements";
    VARN_FUZZ_CHECK (palix::xmlguard::scan (text, length, limitsOf (shape.depth, shape.elements)) == Problem::none,
                     "the gate counts more than the parser reads, " + counted);
    if (shape.depth > 1)
        VARN_FUZZ_CHECK (palix::xmlguard::scan (text, length, limitsOf (shape.depth - 1, 100000)) == Problem::tooDeep,
                         "the gate counts fewer levels than the parser reads, " + counted);
    if (shape.elements > 1)
        VARN_FUZZ_CHECK (palix::xmlguard::scan (text, length, limitsOf (64, shape.elements - 1)) == Problem::tooManyElements,
                         "the gate counts fewer elements than the parser reads, " + counted);
    // Attributes, on one element and in all, exactly as the parser makes them.
    VARN_FUZZ_CHECK (palix::xmlguard::scan (text, length, limitsOf (64, 100000, shape.mostAttributes, shape.attributes)) == Problem::none,
                     "the gate counts more attributes than the parser reads, " + counted);
    if (shape.mostAttributes > 0)
        VARN_FUZZ_CHECK (palix::xmlguard::scan (text, length, limitsOf (64, 100000, shape.mostAttributes - 1)) == Problem::tooManyAttributes,
                         "the gate counts fewer attributes on an element than the parser reads, " + counted);
    if (shape.attributes > 0)
        VARN_FUZZ_CHECK (palix::xmlguard::scan (text, length, limitsOf (64, 100000, 1 << 30, shape.attributes - 1)) == Problem::tooManyAttributes,
                         "the gate counts fewer attributes than the parser reads, " + counted);
}
} // namespace

VARN_FUZZ_TARGET (xml_gate)
{
    auto* bytes = reinterpret_cast<const char*> (data);
    size_t length = size;
    if (length >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0)
    {
        bytes += 3;
        length -= 3;
    }
    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, length)))
        length = (size_t) (zero - bytes);
    if (length == 0)
        return 0;

    // The bytes as the state reader scans them, parsed as the framework converts them.
    const auto converted = juce::String::fromUTF8 (bytes, (int) length);
    checkGate (bytes, length, converted, "bytes");
    // The converted text, as readers that hold a String scan it.
    checkGate (converted.toRawUTF8(), converted.getNumBytesAsUTF8(), converted, "text");

    const auto parsed = palix::xmlguard::parse (bytes, length);
    VARN_FUZZ_CHECK ((parsed.xml != nullptr) == (parsed.problem == palix::xmlguard::Problem::none), "the gate's parse gave a tree and a problem, or neither");
    return 0;
}

VARN_FUZZ_SEEDS (xml_gate)
{
    return {
        { "state", varn::fuzz::bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PALIXState schema=\"3\" editorW=\"1129\">"
                                       "<PALIX><PARAM id=\"op.A.tune\" value=\"0.5\"/><PARAM id='x' value=\"&amp;&lt;&#65;&#x42;\"/></PALIX>"
                                       "<!-- a comment --><Harmonics><Op id=\"0\" amps=\"1 0.5\"/></Harmonics></PALIXState>\n") },
        { "cdata", varn::fuzz::bytesOf ("<a><![CDATA[<not/> & markup]]><b>text &quot;q&apos;</b><c d = \"1\" e='2'/></a>") },
        { "lines", varn::fuzz::bytesOf ("<PALIXState><OpSamples><S op=\"1\" flac=\"21.AAAAAAAAAA&#13;&#10;BBBBBBBBBB&#13;&#10;CCCC&#10;\" "
                                        "rate=\"48000.0\"/></OpSamples></PALIXState>") },
        { "operator", varn::fuzz::bytesOf ("\xef\xbb\xbf<?xml version=\"1.0\"?><Ableton><LiveSet><Operator><Globals><Algorithm Value=\"3\"/>"
                                           "</Globals><UserName Value=\"P\"/></Operator></LiveSet></Ableton>") },
    };
}
