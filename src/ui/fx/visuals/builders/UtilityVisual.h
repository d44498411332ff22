#pragma once

// The UTILITY picture: the stereo width dial and, to its right, three meter tracks (phase
// correlation, left and right level). Until live meters arrive, the tracks show an estimate
// made by running a UTILITY unit of the engine on a fixed synthetic stereo signal.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildUtility (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The width dial in the rectangle (also the scene's live area); v is the width 0..1 where 0.5
// is 100 %. The base bar is drawn under it for the frequency shifter's picture.
void addWidthDial (SceneBuilder& builder, Rect rectangle, float v, bool withBaseBar);

// The two wedges of a width (a single vertical line at 0 %), opening about the vertical.
juce::Path widthWedgePath (Rect square, float v);

struct UtilityEstimate
{
    float correlation = 0.0f; // -1..1
    float levelDbL = -100.0f; // mean power of each output, -100 when silent
    float levelDbR = -100.0f;
};

// Runs a fresh UTILITY unit with the snapshot's settings on 4096 samples of the test signal.
// Allocates nothing.
UtilityEstimate simulateUtility (const UnitSnapshot& snapshot, double sampleRate);
} // namespace varn::fxfeed
