#pragma once

// The GATE and TRANSIENT pictures. Neither shows the live signal itself: GATE models one
// opening and closing on a fixed 800 ms axis beside its live level column; TRANSIENT runs a
// copy of the unit's detector over a synthetic drum-like hit and draws what goes in and what
// comes out, leaving the y of both per pixel column for the live dot pair.

#include "ui/fx/visuals/FeedScene.h"

#include <vector>

namespace varn::fxfeed
{
void buildGate (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildTransient (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The modelled gate gain over 800 ms across the area, blended with the dry signal by mix.
juce::Path gateEnvelopeCurve (const SceneBuilder& builder, float u0, float u1, float mix, const UnitSnapshot& snapshot,
                              float step);

// The test hit through the unit (16 kHz, 0.32 s): in, wet (100 %), out (after MIX), and the
// gain in dB of a reference detector (attack +12 dB) that marks where the hit counts as attack.
struct TransientHit
{
    static constexpr int length = 5120;
    static constexpr float rate = 16000.0f;
    std::vector<float> in, wet, out, ref;
};
TransientHit simulateTransientHit (const UnitSnapshot& snapshot);

// One buffer's envelope on the square-root scale: y = 0.95 - sqrt(2 v) k.
juce::Path transientCurve (const SceneBuilder& builder, float u0, float u1, const std::vector<float>& buffer, float k,
                           float step);
} // namespace varn::fxfeed
