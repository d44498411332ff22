#pragma once

// The EXCITER picture: over a log axis from 200 Hz to 20 kHz, the level of the harmonics the
// unit adds at each frequency after MIX (+12 dB at the top to -36 dB at the bottom), from a
// small model of the unit, with a dashed marker at FREQ.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildExciter (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The modelled level in dB of the added harmonics at hz (a sample rate below 1000 counts as
// 44100, as in the scene builder).
float exciterResponseDb (const UnitSnapshot& snapshot, double hz);

// The model sampled across the builder's area; sets the scene's clipToPlot.
juce::Path exciterCurve (SceneBuilder& builder, const UnitSnapshot& snapshot);
} // namespace varn::fxfeed
