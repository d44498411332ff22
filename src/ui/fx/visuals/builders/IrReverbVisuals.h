#pragma once

// The pictures of REVERB's impulse-response algorithm. Without a file: the engine's twelve
// early reflections as left and right bars, their feedback repeats and the comb tail. With a
// file: the loaded response's left envelope above a centre line and its right one below, with
// the feedback's ghost. Both leave per-column decay data for the live echo overlays.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildIrEarly (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildIrFile (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The pre-delay of the impulse-response algorithm in seconds: the tempo division while
// synced to a running tempo, else 0.5 p7^2.
double irPreDelaySeconds (const UnitSnapshot& snapshot);

// The settings both pictures are drawn from.
struct IrShape
{
    float scale = 1.0f;    // length factor of the early pattern
    float early = 0.0f;    // early level 0..1
    float spread = 0.5f;   // the louder side's share of each tap, 0.5..1
    float tone = 0.0f;     // tilt -1..1
    float feedback = 0.0f; // 0..0.95
    double pre = 0.0;      // seconds
    double span = 0.0;     // seconds across the built-in picture
    double rt = 0.0;       // the built-in tail's 60 dB time

    // The tilt of the tone at a normalised x (1 when the tone is flat).
    float tilt (float x) const noexcept;
    // Normalised x of early tap k (0..11) in the built-in picture.
    float earlyTapX (int k) const noexcept;
};
IrShape irShape (const UnitSnapshot& snapshot);

// One drawn early bar and the level it stands for, for the built-in picture's columns.
struct IrTapRecord
{
    Rect bar;
    float level = 0.0f;
};

// The built-in tail from a to b (normalised x), sampled every step px.
juce::Path irTailCurve (const SceneBuilder& builder, const IrShape& shape, float a, float b, float step);
void fillIrEarlyColumns (SceneBuilder& builder, const IrShape& shape, const std::vector<IrTapRecord>& records);
// The PRE, FB and TONE labels from index first on (while below 6), each placed only when it
// has something to say, moving down by step.
void addIrLabels (SceneBuilder& builder, const UnitSnapshot& snapshot, const IrShape& shape, int first, float y,
                  float x, float step, int32_t anchor);
} // namespace varn::fxfeed
