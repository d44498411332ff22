#include "state/StateChunk.h"

#include "platform/TextRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace palix
{
namespace
{
const char* const unreadable = "not a readable state chunk";
} // namespace

void writeStateChunk (const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    {
        juce::MemoryOutputStream out (dest, false);
        out.writeInt ((int) stateChunkMagic);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (dest.getSize() - stateChunkHeaderSize - 1));
    dest.copyFrom (&length, 4, sizeof (length));
}

namespace
{
// The framework's writer puts out an attribute one character at a time (some 25 ns each), so the
// text of embedded samples made a document slow to write: a second for two minutes of 96 kHz
// stereo. Values this long in the base64 alphabets, which its escaping leaves as they are, are
// copied into its output in one piece instead.
constexpr int copiedValueLength = 4096;

// The characters of the base64 alphabets (the framework's and RFC 4648's).
constexpr std::array<bool, 256> base64Characters = []
{
    std::array<bool, 256> t {};
    for (int c = 0; c < 256; ++c)
        t[(size_t) c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
                        || c == '=' || c == '.';
    return t;
}();

// The value's length in bytes when every character of it is written as it is, else 0.
size_t lengthWrittenAsItIs (const juce::String& value)
{
    const auto* const start = reinterpret_cast<const unsigned char*> (value.toRawUTF8());
    const auto* c = start;
    while (base64Characters[*c])
        ++c;
    return *c == 0 ? (size_t) (c - start) : 0;
}

struct CopiedValue
{
    juce::XmlElement* element;
    juce::String name, value, marker;
    size_t bytes = 0; // of the value (the marker's are as many as its characters)
    size_t at = 0;    // where the marker stands in the written text
};

// Replaces each long value with a marker of its own (letters and digits, written as they are).
void setAsideLongValues (juce::XmlElement& e, const juce::String& stamp, std::vector<CopiedValue>& out)
{
    for (int i = 0; i < e.getNumAttributes(); ++i)
    {
        const auto& value = e.getAttributeValue (i);
        const auto bytes = lengthWrittenAsItIs (value);
        if (bytes < (size_t) copiedValueLength)
            continue;
        CopiedValue v { &e, e.getAttributeName (i), value, stamp + juce::String ((int) out.size()) + "v", bytes };
        e.setAttribute (v.name, v.marker);
        out.push_back (std::move (v));
    }
    for (auto* child : e.getChildIterator())
        setAsideLongValues (*child, stamp, out);
}
} // namespace

void writeStateChunk (const juce::ValueTree& tree, juce::MemoryBlock& dest)
{
    auto xml = tree.createXml();
    if (xml == nullptr)
    {
        dest.reset();
        return;
    }

    std::vector<CopiedValue> copied;
    const auto stamp = "varn" + juce::String::toHexString (juce::Random().nextInt64()) + "v";
    setAsideLongValues (*xml, stamp, copied);
    if (copied.empty())
    {
        writeStateChunk (*xml, dest);
        return;
    }

    juce::MemoryBlock shell;
    writeStateChunk (*xml, shell);
    const std::string_view text (static_cast<const char*> (shell.getData()), shell.getSize());

    // Each marker once, and only where its value stood (a text of the document that happens to
    // hold one sends the whole document the framework's way).
    bool found = true;
    for (auto& v : copied)
    {
        const std::string_view marker (v.marker.toRawUTF8(), (size_t) v.marker.length());
        v.at = text.find (marker);
        found = found && v.at != std::string_view::npos && text.find (marker, v.at + 1) == std::string_view::npos;
    }
    if (! found)
    {
        for (const auto& v : copied)
            v.element->setAttribute (v.name, v.value);
        writeStateChunk (*xml, dest);
        return;
    }

    std::sort (copied.begin(), copied.end(), [] (const CopiedValue& a, const CopiedValue& b) { return a.at < b.at; });
    size_t total = text.size();
    for (const auto& v : copied)
        total = total - (size_t) v.marker.length() + v.bytes;

    dest.setSize (total);
    auto* out = static_cast<char*> (dest.getData());
    size_t from = 0;
    for (const auto& v : copied)
    {
        std::memcpy (out, text.data() + from, v.at - from);
        out += v.at - from;
        std::memcpy (out, v.value.toRawUTF8(), v.bytes);
        out += v.bytes;
        from = v.at + (size_t) v.marker.length();
    }
    std::memcpy (out, text.data() + from, text.size() - from);

    auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (total - stateChunkHeaderSize - 1));
    dest.copyFrom (&length, 4, sizeof (length));
}

juce::String stateDocumentError (xmlguard::Problem problem)
{
    // Malformed markup is the reader's "not a readable state chunk", as for a chunk the
    // framework cannot read; the other refusals name what the document tried.
    if (problem == xmlguard::Problem::malformed)
        return unreadable;
    return xmlguard::describe (problem, "state document");
}

namespace
{
// The checks before the guard: the magic, a stated length that fits the data and the limit, and
// the text's UTF-8. Empty when they pass; `text` and `stated` then give the XML text.
juce::String checkChunkFrame (const void* data, size_t size, const StateChunkLimits& limits,
                              const char*& text, size_t& stated)
{
    auto* bytes = static_cast<const char*> (data);

    if (bytes == nullptr || size <= stateChunkHeaderSize || juce::ByteOrder::littleEndianInt (bytes) != stateChunkMagic)
        return unreadable;

    stated = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (stated == 0)
        return unreadable;

    if (stated > size - stateChunkHeaderSize)
        return "state chunk length does not fit its data";

    if (stated > limits.maxBytes)
        return "state document is too large";

    text = bytes + stateChunkHeaderSize;

    if (! platform::isStateChunkUtf8 (text, stated))
        return "not valid UTF-8";

    return {};
}
} // namespace

juce::String checkStateChunk (const void* data, size_t size, const StateChunkLimits& limits)
{
    const char* text = nullptr;
    size_t stated = 0;

    if (auto error = checkChunkFrame (data, size, limits, text, stated); error.isNotEmpty())
        return error;

    // As xmlguard::parse reads the bytes: a byte order mark is dropped, the text ends at its
    // first 0 byte.
    if (stated >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        stated -= 3;
    }

    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, stated)))
        stated = (size_t) (zero - text);

    if (stated == 0)
        return unreadable;

    return stateDocumentError (xmlguard::scan (text, stated, limits));
}

StateChunkRead readStateChunk (const void* data, size_t size, const StateChunkLimits& limits)
{
    StateChunkRead result;
    const char* text = nullptr;
    size_t stated = 0;
    result.error = checkChunkFrame (data, size, limits, text, stated);

    if (result.error.isNotEmpty())
        return result;

    auto parsed = xmlguard::parse (text, stated, limits);
    result.xml = std::move (parsed.xml);
    result.error = stateDocumentError (parsed.problem);
    return result;
}

StateRootKind stateRootKind (const juce::XmlElement& xml)
{
    // Exact names: the reader finds every section by its exact name, so a root in another case
    // would be a document whose sections all read as missing.
    if (xml.getTagName() == "PALIXState")
        return StateRootKind::document;
    if (xml.getTagName() == "PALIX")
        return StateRootKind::bare;
    return StateRootKind::none;
}

bool isOwnStateRoot (const juce::XmlElement& xml)
{
    return stateRootKind (xml) != StateRootKind::none;
}

bool isOwnStateChunk (const void* data, size_t size)
{
    auto read = readStateChunk (data, size);
    return read.xml != nullptr && isOwnStateRoot (*read.xml);
}
} // namespace palix
