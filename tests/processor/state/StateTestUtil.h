/*
 * Small helpers shared by the state tests, which turn processors and XML documents into chunks and
 * back and read single values out of either. save and chunkOf produce chunks, and parse opens one
 * again. The lookups return NaN for an unknown id, which fails any comparison and so exposes a
 * misspelt id.
 */
#pragma once

#include "processor/PluginProcessor.h"
#include "state/StateChunk.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace statetest
{
// Returns null if the chunk holds no readable document, so callers should assert on it before
// using the result.
inline std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& chunk)
{
    return palix::readStateChunk (chunk.getData(), chunk.getSize()).xml;
}

// With withSession false this gives the form used for patches and A/B snapshots.
inline juce::MemoryBlock save (PALIXAudioProcessor& p, bool withSession = true)
{
    juce::MemoryBlock block;
    p.writeState (block, withSession);
    return block;
}

inline juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    palix::writeStateChunk (xml, block);
    return block;
}

// Keeps document order, which the tests compare as well.
inline std::vector<juce::String> attributeNames (const juce::XmlElement& e)
{
    std::vector<juce::String> names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.push_back (e.getAttributeName (i));
    return names;
}

inline std::vector<juce::String> childNames (const juce::XmlElement& e)
{
    std::vector<juce::String> names;
    for (auto* c : e.getChildIterator())
        names.push_back (c->getTagName());
    return names;
}

// The plain value a document's parameter tree holds for an id (NaN when absent).
inline double paramInDocument (const juce::XmlElement& root, const juce::String& id)
{
    // Looks at direct children of root only, so a document whose root is itself the PALIX tree
    // gives NaN.
    if (auto* params = root.getChildByName ("PALIX"))
        for (auto* c : params->getChildIterator())
            if (c->getStringAttribute ("id") == id)
                return c->getDoubleAttribute ("value");
    return std::nan ("");
}

inline float plain (PALIXAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    // getValue is normalised to 0..1; the parameter's own range turns it back into the plain
    // value.
    return param != nullptr ? param->convertFrom0to1 (param->getValue()) : std::nanf ("");
}

inline const std::vector<juce::String>& versionAttributes()
{
    // Built once on the first call. These twenty names take positions 0 to 19, which is why
    // routeNodes is expected at position 20; another name here moves it.
    static const std::vector<juce::String> names { "schema", "phaseRndV", "modLoopV", "fxLaneV", "fxTremTiltV",
                                                   "fxExcDriveV", "fxDistPhaseV", "fxUtilV", "fxMbandV", "fxDegradeV",
                                                   "fxGaterV", "fxEqV", "fxShimV", "fxTrigV", "fxDynTrV", "fxStutV",
                                                   "fxIrV", "fxResV", "fltKeyV", "fltPanV" };
    return names;
}
} // namespace statetest
