#pragma once

#include <juce_core/juce_core.h>

namespace palix
{
// A fine tuning in cents as the resonator's step names show it: "+12 CT", "0 CT", "-7 CT".
juce::String formatCents (int cents);
} // namespace palix
