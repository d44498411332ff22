#include "state/StateChunk.h"

#include "state/Migration.h"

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

    if (stated > limits.maxBytes)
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

    auto parsed = xmlguard::parse (text, stated, limits);
    result.xml = std::move (parsed.xml);
    result.error = stateDocumentError (parsed.problem);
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
