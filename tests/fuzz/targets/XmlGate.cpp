// The XML gate (xmlguard::scan) against the framework's XML parser, on any bytes, read as the
// state reader reads them (a byte order mark dropped, the text cut at its first 0 byte).
//
// Checks: a document the gate accepts, the framework parses without an error, and the gate
// counted it exactly: it accepts the document at the parsed tree's depth and element count and
// refuses it one level or one element below. The same holds for the text after the framework's
// UTF-8 conversion.
#include "kit/FuzzKit.h"
#include "state/XmlGuard.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
struct Shape
{
    int depth = 0, elements = 0;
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
        for (auto* child : e->getChildIterator())
            stack.push_back ({ child, depth + 1 });
    }
    return shape;
}

palix::xmlguard::Limits limitsOf (int depth, int elements)
{
    palix::xmlguard::Limits limits;
    limits.maxDepth = depth;
    limits.maxElements = elements;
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
        { "operator", varn::fuzz::bytesOf ("\xef\xbb\xbf<?xml version=\"1.0\"?><Ableton><LiveSet><Operator><Globals><Algorithm Value=\"3\"/>"
                                           "</Globals><UserName Value=\"P\"/></Operator></LiveSet></Ableton>") },
    };
}
