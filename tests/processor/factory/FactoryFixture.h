/*
 * Adds to a test's patches folder the helpers for its install marker and for reading a processor's
 * parameters in plain units.
 */
#pragma once

#include "../../state/recipes/BuildDirPatchesFolder.h"
#include "processor/PluginProcessor.h"

namespace varn::test
{
// A patches folder of its own per test (never the user's), created up front.
class FactoryFolder : public BuildDirPatchesFolder
{
protected:
    juce::File marker() const { return patches.getChildFile (".factory-installed"); }
    void markInstalled() const { marker().replaceWithText ("1"); }

    static float plain (PALIXAudioProcessor& p, const juce::String& id)
    {
        // getValue is normalised to 0..1 and converted back to the parameter's own range; an
        // unknown id gives -12345 instead of a null dereference.
        auto* param = p.parameters.getParameter (id);
        return param != nullptr ? param->convertFrom0to1 (param->getValue()) : -12345.0f;
    }

    static float defaultPlain (PALIXAudioProcessor& p, const juce::String& id)
    {
        auto* param = p.parameters.getParameter (id);
        return param != nullptr ? param->convertFrom0to1 (param->getDefaultValue()) : -12345.0f;
    }
};
} // namespace varn::test
