#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
        const char* old = std::getenv ("VARN_PATCHES_DIR");
        hadEnv = old != nullptr;
        oldEnv = old != nullptr ? old : "";

        const auto base = hadEnv && oldEnv.size() > 0
                              ? juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (oldEnv)).getParentDirectory()
                              : juce::File::getSpecialLocation (juce::File::tempDirectory);
        root = base.getChildFile ("scratch-" + juce::Uuid().toString());   // unique across parallel test processes
        patches = root.getChildFile ("Patches");
        ASSERT_TRUE (patches.createDirectory());
        setenv ("VARN_PATCHES_DIR", patches.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (hadEnv)
            setenv ("VARN_PATCHES_DIR", oldEnv.c_str(), 1);
        else
            unsetenv ("VARN_PATCHES_DIR");

        root.deleteRecursively();
    }

    juce::File root, patches;

private:
    bool hadEnv = false;
    std::string oldEnv;
};
} // namespace varn::test
