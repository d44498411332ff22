#pragma once

#include "PatchesDirOverride.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace varn::test
{
// A fresh scratch folder per test; `patches`, a path below it, is made the patches folder
// through the environment, and the environment is put back afterwards.
class ScratchPatchesFolder : public ::testing::Test
{
protected:
    // `prefix` names the scratch folder, `patchesPath` is relative to it; `createPatches`
    // makes the patches folder up front (otherwise the code under test has to make it).
    ScratchPatchesFolder (const char* prefix, const char* patchesPath, bool createPatches)
        : scratchPrefix (prefix), relativePatches (patchesPath), makePatches (createPatches)
    {
    }

    void SetUp() override
    {
        patchesDir.remember();

        temp = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile (scratchPrefix + juce::Uuid().toString()); // unique across parallel test processes
        temp.createDirectory();
        patches = temp.getChildFile (relativePatches);
        if (makePatches)
        {
            patches.createDirectory();
            if (factorySetInstalled)
                patches.getChildFile (".factory-installed").replaceWithText ("1");
        }
        patchesDir.pointAt (patches);
    }

    void TearDown() override
    {
        patchesDir.restore();
        temp.deleteRecursively();
    }

    juce::File temp, patches;

    // Set by a fixture whose processors should find the factory set installed, so that
    // they do not write the 44 factory patches into every scratch folder.
    bool factorySetInstalled = false;

private:
    juce::String scratchPrefix, relativePatches;
    bool makePatches;
    PatchesDirOverride patchesDir;
};
} // namespace varn::test
