#pragma once

#include "state/XmlGuard.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The binary chunk that carries the state document:
//   offset 0  4 bytes  magic "VC2!" (0x21324356 little-endian)
//   offset 4  4 bytes  unsigned little-endian length n of the XML text (the chunk's size minus 9)
//   offset 8  n bytes  the XML text in UTF-8 on one line, starting with the XML declaration
//   offset 8+n 1 byte  0
// The same layout as the framework's XML-to-binary chunk, so hosts' saved projects stay readable.
namespace palix
{
constexpr juce::uint32 stateChunkMagic = 0x21324356;
constexpr size_t stateChunkHeaderSize = 8;

// Bounds for reading a chunk that came from outside: 1 GiB of text (embedded samples make
// documents large), 32 levels, 20000 elements.
using StateChunkLimits = xmlguard::Limits;

// Replaces the destination's content with the chunk of this document.
void writeStateChunk (const juce::XmlElement& xml, juce::MemoryBlock& dest);
void writeStateChunk (const juce::ValueTree& tree, juce::MemoryBlock& dest);

struct StateChunkRead
{
    std::unique_ptr<juce::XmlElement> xml;   // null when rejected
    juce::String error;                      // why it was rejected, empty when read
};

// Reads a chunk from untrusted data: checks the magic, that the stated length fits the data and
// the text's UTF-8, then passes the text through the XML guard (xmlguard::parse), which refuses
// DOCTYPE and ENTITY declarations, processing instructions, malformed markup and documents
// beyond the bounds before anything is parsed. Errors are plain lower-case texts ("not a
// readable state chunk").
StateChunkRead readStateChunk (const void* data, size_t size, const StateChunkLimits& limits = {});

// Why readStateChunk would refuse the data, found without parsing it (empty when it would read
// it): for a writer to test what it is about to hand over.
juce::String checkStateChunk (const void* data, size_t size, const StateChunkLimits& limits = {});

// The state reader's text for a problem the XML guard found; empty for none.
juce::String stateDocumentError (xmlguard::Problem problem);

// What a root element makes of a document: the current state document ("PALIXState"), the older
// bare parameter tree ("PALIX"), or none of this system's (any other name, also these in another
// case). The state reader and the chunk test below both decide by it.
enum class StateRootKind
{
    none,
    document,
    bare
};
StateRootKind stateRootKind (const juce::XmlElement& xml);

// A root of this system's state: stateRootKind gives document or bare.
bool isOwnStateRoot (const juce::XmlElement& xml);

// True when the data is a readable chunk whose root is one of this system's: exactly the chunks
// the state reader takes (the same reading, the same bounds, the same root test).
bool isOwnStateChunk (const void* data, size_t size);
} // namespace palix
