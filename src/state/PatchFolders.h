#pragma once

#include <juce_core/juce_core.h>

namespace palix
{
// The patch folder: $VARN_PATCHES_DIR when set and not empty (a relative path is taken
// from the working folder), else Documents/VARN/Patches. Created when missing.
juce::File patchFolder();

// The sibling folders of the patch folder for impulse responses and samples; neither
// is created here.
juce::File irFolder();
juce::File samplesFolder();

// True when the ".factory-installed" marker in the patch folder holds an integer above 0.
bool factoryPatchesInstalled();
} // namespace palix
