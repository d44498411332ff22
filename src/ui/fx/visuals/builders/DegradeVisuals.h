#pragma once

// The two pictures of the DEGRADE unit: CRUSH (a sine held and rounded to a bit depth, with
// the AM curve and noise specks) and TAPE (a three-partial tone through wow, flutter,
// saturation, age filtering and dropouts, with hiss specks). Both push a fixed test signal
// through a small model of the unit; the model curves hide while the live picture shows.

#include "ui/fx/visuals/FeedScene.h"

#include <array>

namespace varn::fxfeed
{
void buildDegradeCrush (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildDegradeTape (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The clean test sine and the AM curve of the CRUSH picture as paths in the builder's area.
juce::Path crushSineCurve (const SceneBuilder& builder);
juce::Path crushAmCurve (const SceneBuilder& builder, float depth, float cycles);

// Scatters count 1 x 1 px specks about the signal into three opacity layers. The generator
// restarts from a fixed seed on every call, so the specks stand still between rebuilds.
// signal holds 320 (crush) or 361 (tape) values.
void crushNoiseSpecks (std::array<juce::Path, 3>& layers, Rect area, int count, float spread, const float* signal);
void tapeHissSpecks (std::array<juce::Path, 3>& layers, Rect area, int count, float spread, const float* signal);
} // namespace varn::fxfeed
