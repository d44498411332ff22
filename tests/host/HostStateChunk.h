#pragma once

#include "HostKit.h"

// The state document as a host sees it: the VST3 component state carries the plug-in's chunk
// ("VC2!", length, XML text, 0) followed by the framework's own trailer.
namespace hoststate
{
using varnhost::hostStateFor;
using varnhost::pluginChunkOf;

inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& pluginChunk)
{
    return juce::AudioProcessor::getXmlFromBinary (pluginChunk.getData(), (int) pluginChunk.getSize());
}
} // namespace hoststate
