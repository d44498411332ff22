#pragma once

// A scratch patches folder with the note tools' library folders beside it, files written into
// them as raw text, and a processor that finds the factory set installed.
#include "state/ScratchPatchesFolder.h"

#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace varn::test
{
class KeysFixture : public ScratchPatchesFolder
{
protected:
    KeysFixture() : ScratchPatchesFolder ("varn-keys-", "VARN/Patches", true) { factorySetInstalled = true; }

    // The library folder with this name beside the patches folder.
    juce::File library (const char* name) const { return patches.getParentDirectory().getChildFile (name); }

    // Writes raw text (no line-end conversion) into a library folder, making the folder.
    juce::File put (const char* folder, const juce::String& fileName, const juce::String& text) const
    {
        auto dir = library (folder);
        dir.createDirectory();
        auto f = dir.getChildFile (fileName);
        if (text.isEmpty())
            f.create();
        else
            f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return f;
    }

    static juce::String bytesOf (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb.toString();
    }

    std::unique_ptr<PALIXAudioProcessor> makeProcessor() const { return std::make_unique<PALIXAudioProcessor>(); }

    // A value set the way a host does it: no gesture, not an edit of the history.
    static void hostSet (PALIXAudioProcessor& p, const juce::String& id, float plainValue)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    static float plain (PALIXAudioProcessor& p, const juce::String& id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }
};
} // namespace varn::test
