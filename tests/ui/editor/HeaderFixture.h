#pragma once

// A header bar on a processor whose patches folder is a scratch folder of the test, and a
// way to put preset files there.
#include "EditorFixture.h"

#include "processor/PluginProcessor.h"
#include "state/ScratchPatchesFolder.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/PatchBox.h"

#include <memory>

namespace varn::test
{
class HeaderFixture : public ScratchPatchesFolder
{
protected:
    HeaderFixture() : ScratchPatchesFolder ("varn-header-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        ScratchPatchesFolder::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    void TearDown() override
    {
        bar.reset();
        proc.reset();
        ScratchPatchesFolder::TearDown();
    }

    // The bar, made after the presets the test wrote.
    HeaderBar& makeBar()
    {
        bar = std::make_unique<HeaderBar> (*proc, [this] { ++replaced; });
        bar->setBounds (0, 0, 1109, 34);
        return *bar;
    }

    // A preset file at the path below the patches folder (".varn" added), holding the
    // current sound; the processor is left as a clean Init afterwards.
    juce::File writePreset (const juce::String& relPath, const juce::String& name, const juce::String& category = {},
                            const juce::StringArray& tags = {})
    {
        const auto file = patches.getChildFile (relPath + ".varn");
        EXPECT_TRUE (proc->savePatch (name, category, tags, "test", file)) << relPath;
        proc->setPatchNameAndFile ("Init", {});
        proc->patchDirty.store (false);
        return file;
    }

    HeaderBar::PatchBox& box() { return bar->getPatchBox(); }

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<HeaderBar> bar;
    int replaced = 0;
};
} // namespace varn::test
