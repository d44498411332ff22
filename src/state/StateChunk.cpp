#include "state/StateChunk.h"

#include "state/Migration.h"

#include <cstring>

namespace palix
{
namespace
{
const char* const unreadable = "not a readable state chunk";

bool startsWith (const char* text, size_t length, size_t at, const char* prefix)
{
    auto n = std::strlen (prefix);
    return at + n <= length && std::memcmp (text + at, prefix, n) == 0;
}

// Index just after the first occurrence of token at or after `from`, or length when there is none.
size_t skipPast (const char* text, size_t length, size_t from, const char* token)
{
    auto n = std::strlen (token);

    for (auto i = from; i + n <= length; ++i)
        if (std::memcmp (text + i, token, n) == 0)
            return i + n;

    return length;
}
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

void writeStateChunk (const juce::ValueTree& tree, juce::MemoryBlock& dest)
{
    if (auto xml = tree.createXml())
        writeStateChunk (*xml, dest);
    else
        dest.reset();
}

juce::String checkXmlTextBounds (const char* text, size_t length, const StateChunkLimits& limits)
{
    int depth = 0, elements = 0;

    for (size_t i = 0; i < length;)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (text, length, i, "<!--"))
        {
            i = skipPast (text, length, i + 4, "-->");
        }
        else if (startsWith (text, length, i, "<![CDATA["))
        {
            i = skipPast (text, length, i + 9, "]]>");
        }
        else if (startsWith (text, length, i, "<?"))
        {
            i = skipPast (text, length, i + 2, "?>");
        }
        else if (startsWith (text, length, i, "<!"))
        {
            // DOCTYPE, ENTITY and the other declarations: entity expansion and external
            // references have no place in a state document.
            return "state document declares a DOCTYPE or ENTITY";
        }
        else if (startsWith (text, length, i, "</"))
        {
            --depth;
            i = skipPast (text, length, i + 2, ">");
        }
        else
        {
            if (++elements > limits.maxElements)
                return "state document has too many elements";

            // Find the end of the tag, stepping over quoted attribute values.
            char quote = 0;
            size_t j = i + 1;

            for (; j < length; ++j)
            {
                auto c = text[j];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            if (j >= length)
                return unreadable;   // a tag cut short

            if (text[j - 1] != '/')
                if (++depth > limits.maxDepth)
                    return "state document nests too deeply";

            i = j + 1;
        }
    }

    return depth > 0 ? juce::String (unreadable) : juce::String();   // elements left open
}

StateChunkRead readStateChunk (const void* data, size_t size, const StateChunkLimits& limits)
{
    StateChunkRead result;
    auto* bytes = static_cast<const char*> (data);

    if (bytes == nullptr || size <= stateChunkHeaderSize || juce::ByteOrder::littleEndianInt (bytes) != stateChunkMagic)
    {
        result.error = unreadable;
        return result;
    }

    const size_t stated = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (stated == 0)
    {
        result.error = unreadable;
        return result;
    }

    if (stated > size - stateChunkHeaderSize)
    {
        result.error = "state chunk length does not fit its data";
        return result;
    }

    if (stated > limits.maxTextBytes)
    {
        result.error = "state document is too large";
        return result;
    }

    auto* text = bytes + stateChunkHeaderSize;

    if (! isValidUtf8 (text, stated))
    {
        result.error = "not valid UTF-8";
        return result;
    }

    // The text ends at its first 0 byte, if there is one before the stated length.
    auto* zero = static_cast<const char*> (std::memchr (text, 0, stated));
    const size_t length = zero != nullptr ? (size_t) (zero - text) : stated;

    if (auto problem = checkXmlTextBounds (text, length, limits); problem.isNotEmpty())
    {
        result.error = problem;
        return result;
    }

    juce::XmlDocument doc (juce::String::fromUTF8 (text, (int) length));
    result.xml = doc.getDocumentElement();

    // The parser carries on over some faults (a text cut short, a bad escape); a document that
    // did not parse cleanly would load only in part, so it is refused as a whole.
    if (result.xml == nullptr || doc.getLastParseError().isNotEmpty())
    {
        result.xml.reset();
        result.error = unreadable;
    }

    return result;
}

bool isOwnStateRoot (const juce::XmlElement& xml)
{
    return xml.getTagName().equalsIgnoreCase ("PALIXState") || xml.getTagName().equalsIgnoreCase ("PALIX");
}

bool isOwnStateChunk (const void* data, size_t size)
{
    auto read = readStateChunk (data, size);
    return read.xml != nullptr && isOwnStateRoot (*read.xml);
}
} // namespace palix
