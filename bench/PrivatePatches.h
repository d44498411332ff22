#pragma once

// Benchmarks never touch the user's patches folder: before a processor is made, point it at
// one of their own in the temporary folder, the factory sounds marked as installed there.
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace varn::bench
{
inline void usePrivatePatchesFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varn-bench-patches");
        f.createDirectory();
        f.getChildFile (".factory-installed").replaceWithText ("1");
        return f;
    }();
    setenv ("VARN_PATCHES_DIR", folder.getFullPathName().toRawUTF8(), 1);
}
} // namespace varn::bench
