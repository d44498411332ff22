#pragma once

#include "HostKit.h"

// The state document as a host sees it: the VST3 component state carries the plug-in's chunk
// ("VC2!", length, XML text, 0) followed by the framework's own trailer.
namespace hoststate
{
inline juce::MemoryBlock pluginChunkOf (const juce::MemoryBlock& hostState)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText()) || component.getSize() < 9)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (component.getData()) == 0x21324356u
                            ? (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4)
                            : 0;
    if (length == 0 || length + 9 > component.getSize())
        return {};

    return juce::MemoryBlock (component.getData(), length + 9);
}

inline juce::MemoryBlock hostStateFor (const juce::MemoryBlock& pluginChunk)
{
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (pluginChunk.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (head, out);
    return out;
}

inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& pluginChunk)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginChunk.getData(), (int) pluginChunk.getSize());
}
} // namespace hoststate
