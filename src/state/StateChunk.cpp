#include "state/StateChunk.h"

#include "platform/TextRules.h"

#include <cstring>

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

void writeStateChunk (const juce::ValueTree& tree, juce::MemoryBlock& dest)
{
    if (auto xml = tree.createXml())
        writeStateChunk (*xml, dest);
    else
        dest.reset();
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
