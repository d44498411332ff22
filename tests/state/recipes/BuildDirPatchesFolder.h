#pragma once

#include "../PatchesDirOverride.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <string>

namespace varn::test
{
// A fresh patches folder per test, made the patches folder through the environment and put back
// afterwards. It lies beside the folder the test run was given in VARN_PATCHES_DIR (the build's
// own, under ctest), or in the system's temporary folder when none was given; never in the user's
// documents.
class BuildDirPatchesFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        patchesDir.remember();
        const std::string& given = patchesDir.remembered();
        const auto base = given.size() > 0
                              ? juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (given)).getParentDirectory()
                              : juce::File::getSpecialLocation (juce::File::tempDirectory);
        root = base.getChildFile ("scratch-" + juce::Uuid().toString());   // unique across parallel test processes
        patches = root.getChildFile ("Patches");
        ASSERT_TRUE (patches.createDirectory());
        patchesDir.pointAt (patches);
    }

    void TearDown() override
    {
        patchesDir.restore();
        root.deleteRecursively();
    }

    juce::File root, patches;

private:
    PatchesDirOverride patchesDir;
};
} // namespace varn::test
