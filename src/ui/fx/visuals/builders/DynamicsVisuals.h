#pragma once

// The COMPRESSION and DYNAMICS pictures: a static transfer curve (input -60..0 dB across,
// output up) with the gain-reduction bar at the right edge. Besides the items they leave
// the bar's rectangle and, for DYNAMICS, the gain-history strip and the curve's y per pixel
// column, so that the live overlays can ride the curve without evaluating it while painting.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildCompression (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildDynamics (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The normalised y of a level on the COMPRESSION axis, which spans 60 dB plus the make-up
// gain (p5): a positive gain raises the top to +gain, a negative one lowers the bottom.
float compressorLevelY (float levelDb, float p5) noexcept;

// The COMPRESSION curves over the input -60..0 dB: 100 % wet, and after the mix.
juce::Path compressorCurve (const SceneBuilder& builder, float u0, float u1, const UnitSnapshot& snapshot, float step);
juce::Path compressorOutCurve (const SceneBuilder& builder, float u0, float u1, const UnitSnapshot& snapshot, float step);

// The DYNAMICS compressor stage as the picture sees it (on when RATIO is finite and at
// least 0.004).
struct DynamicsStage
{
    bool on = false;
    const UnitSnapshot* snapshot = nullptr;

    static DynamicsStage of (const UnitSnapshot& snapshot) noexcept;
    // The stage's gain change in dB at a level (0 while off).
    float gainDb (float levelDb) const noexcept;
};

// Fills this thread's scratch table from the snapshot's drawn curve at its KNEE width;
// every DYNAMICS build does so before any lookup.
void loadDynamicsCurve (const UnitSnapshot& snapshot);
// The drawn curve's output in dB at an input level, from the scratch table (inputs below
// -60 dB read -60, above 0 read 0).
float dynamicsCurveDb (float inputDb) noexcept;
// The curve with the stage and the gate G: -72 below the gate, else the curve plus the
// stage's gain change, not below -72.
float dynamicsFullDb (float gateDb, const DynamicsStage& stage, float inputDb) noexcept;

// What the DYNAMICS curves are drawn from.
struct DynamicsContext
{
    const UnitSnapshot& snapshot;
    DynamicsStage stage;
    float gateDb = -1000.0f;   // G; -1000 while the gate is off
    float mix = 1.0f;          // m
    float inputGainDb = 0.0f;  // Gi
    float outputGainDb = 0.0f; // Go

    explicit DynamicsContext (const UnitSnapshot& s) noexcept;
};

// What is heard after INPUT, the stage, OUTPUT and MIX; the curve alone; the curve with
// the stage (each floored by the gate).
juce::Path dynamicsHeardCurve (const SceneBuilder& builder, float u0, float u1, const DynamicsContext& c, float step);
juce::Path dynamicsBaseCurve (const SceneBuilder& builder, float u0, float u1, const DynamicsContext& c, float step);
juce::Path dynamicsFullCurve (const SceneBuilder& builder, float u0, float u1, const DynamicsContext& c, float step);
} // namespace varn::fxfeed
