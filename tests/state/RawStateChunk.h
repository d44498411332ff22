#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace varn::test
{
// A state chunk written byte by byte, for the ones the writer never makes: the magic
// "VC2!", the stated length (the text's own unless given), the text, a 0 byte and
// `padding` bytes of 'x'.
inline juce::MemoryBlock rawStateChunk (const std::string& text, juce::int64 statedLength = -1, size_t padding = 0)
{
    juce::MemoryBlock mb;
    juce::MemoryOutputStream out (mb, false);
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) (statedLength >= 0 ? (juce::uint32) statedLength : (juce::uint32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    for (size_t i = 0; i < padding; ++i)
        out.writeByte ('x');
    out.flush();
    return mb;
}
} // namespace varn::test
