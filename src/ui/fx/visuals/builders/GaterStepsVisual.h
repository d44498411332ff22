#pragma once

// The GATER picture in step mode: the pattern as bars, the gain of the main and the second
// channel as stepped lines with swing and smoothing, and a faint beat grid for one pass of
// the pattern. It leaves the step geometry and the main line's corners in the scene data
// for the live overlay (the playing step and the moving dot).

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildGaterSteps (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The gain of each step for one channel, from the snapshot's pattern and settings.
struct GaterStepGain
{
    explicit GaterStepGain (const UnitSnapshot& snapshot);
    float operator() (int step, bool secondChannel) const noexcept;

    const UnitSnapshot& snapshot;
    int steps = 1;   // 1..32
    int offset = 0;  // second channel's rotation, -8..8 steps
    bool alternate = false;
    float depth = 0.0f, wet = 0.0f;
};

// The stepped gain line of one channel across the plot; for the main channel its corners
// are also stored in the scene data's stepCurve.
struct GaterCurve
{
    juce::Path operator() (bool secondChannel) const;

    const GaterStepGain& gain;
    Rect plot;
    float swing = 0.0f, smooth = 0.0f;
    std::vector<juce::Point<float>>* corners = nullptr;
};
} // namespace varn::fxfeed
