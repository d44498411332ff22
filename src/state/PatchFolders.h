#pragma once

#include <juce_core/juce_core.h>

namespace palix
{
// True when the ".factory-installed" marker in the patch folder (palix::patchFolder)
// holds an integer above 0.
bool factoryPatchesInstalled();
} // namespace palix
