#pragma once

// A processor whose patches folder is a scratch folder of the test (the factory set counted as
// installed), and the one parameter the patch tests use to tell sounds apart.
#include "processor/PluginProcessor.h"

#include "../../state/patchfiles/PatchTestFolder.h"

#include <memory>

namespace varn::test
{
inline const juce::String& soundId()
{
    static const juce::String id ("op.A.keytrack");
    return id;
}

inline float plainValue (PALIXAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

// Sets the marker parameter and returns the value it now holds.
inline float setSound (PALIXAudioProcessor& p, float value)
{
    p.setParameterPlain (soundId(), value);
    return plainValue (p, soundId());
}

class PatchProcessorFixture : public PatchTestFolder
{
protected:
    PatchProcessorFixture() { factorySetInstalled = true; }

    void SetUp() override
    {
        PatchTestFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    void TearDown() override
    {
        proc.reset();
        PatchTestFolder::TearDown();
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
};
} // namespace varn::test
