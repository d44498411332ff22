#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace varn::test
{
// Points VARN_PATCHES_DIR at a test's own folder and puts back what was there before
// (or its absence) afterwards.
class PatchesDirOverride
{
public:
    // Remembers the variable as it stands now.
    void remember()
    {
        const char* old = std::getenv ("VARN_PATCHES_DIR");
        hadEnv = old != nullptr;
        oldEnv = old != nullptr ? old : "";
    }

    void pointAt (const juce::File& folder) { setenv ("VARN_PATCHES_DIR", folder.getFullPathName().toRawUTF8(), 1); }

    // Puts back what remember() found.
    void restore()
    {
        if (hadEnv)
            setenv ("VARN_PATCHES_DIR", oldEnv.c_str(), 1);
        else
            unsetenv ("VARN_PATCHES_DIR");
    }

    // The remembered value; empty when the variable was not set.
    const std::string& remembered() const { return oldEnv; }

private:
    bool hadEnv = false;
    std::string oldEnv;
};
} // namespace varn::test
