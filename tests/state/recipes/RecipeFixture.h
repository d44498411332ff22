#pragma once

#include "BuildDirPatchesFolder.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace varn::test
{
// A processor in a scratch patches folder that counts as installed, so constructing it writes
// no factory patches.
class RecipeFixture : public BuildDirPatchesFolder
{
protected:
    void SetUp() override
    {
        BuildDirPatchesFolder::SetUp();
        patches.getChildFile (".factory-installed").replaceWithText ("1");
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    void TearDown() override
    {
        proc.reset();
        BuildDirPatchesFolder::TearDown();
    }

    float plain (const juce::String& id) const
    {
        auto* p = proc->parameters.getParameter (id);
        return p != nullptr ? p->convertFrom0to1 (p->getValue()) : -12345.0f;
    }

    float defaultPlain (const juce::String& id) const
    {
        auto* p = proc->parameters.getParameter (id);
        return p != nullptr ? p->convertFrom0to1 (p->getDefaultValue()) : -12345.0f;
    }

    std::unique_ptr<PALIXAudioProcessor> proc;
};
} // namespace varn::test
