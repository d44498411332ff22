#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
        const char* old = std::getenv ("VARN_PATCHES_DIR");
        hadEnv = old != nullptr;
        oldEnv = old != nullptr ? old : "";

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
        setenv ("VARN_PATCHES_DIR", patches.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (hadEnv)
            setenv ("VARN_PATCHES_DIR", oldEnv.c_str(), 1);
        else
            unsetenv ("VARN_PATCHES_DIR");

        temp.deleteRecursively();
    }

    juce::File temp, patches;

    // Set by a fixture whose processors should find the factory set installed, so that
    // they do not write the 44 factory patches into every scratch folder.
    bool factorySetInstalled = false;

private:
    juce::String scratchPrefix, relativePatches;
    bool makePatches;
    bool hadEnv = false;
    std::string oldEnv;
};
} // namespace varn::test
