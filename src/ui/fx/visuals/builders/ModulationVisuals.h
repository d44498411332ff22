#pragma once

// The pictures of the LFO-driven units. CHORUS: the delay-time LFO of both voices with the
// feedback echoes. PHASER and FLANGER: the frequency response at both ends and the middle of
// the sweep. GATER (LFO mode): the gain curve of both channels. The unit models behind them
// are shared with the live overlays, which move their markers with the units' own LFOs.

#include "ui/fx/visuals/FeedScene.h"

#include <array>

namespace varn::fxfeed
{
void buildChorus (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildPhaser (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildFlanger (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildGaterLfo (SceneBuilder& builder, const UnitSnapshot& snapshot);

struct ChorusShape
{
    float rate = 0.0f;
    juce::String rateText;
    float baseDelay = 0.0f;   // seconds
    float depth = 0.0f;       // seconds, limited by the base delay
    float spread = 0.0f;      // the second voice's phase, quarter cycles
    float feedback = 0.0f;
    float cycles = 1.0f;      // LFO cycles across the plot
    float amplitudePx = 0.0f; // 0..6.5
    float offsetPx = 0.0f;    // -5..+5
};
ChorusShape chorusShape (const UnitSnapshot& snapshot);
// The chorus LFO from phase (cycles) on, drop px below the voice's level.
juce::Path chorusCurve (const SceneBuilder& builder, float phase, float drop, const ChorusShape& shape);

// A cascade of first-order all-passes with feedback.
struct PhaserModel
{
    double c = 0.0;
    double feedback = 0.0;
    double sampleRate = 44100.0;
    int stages = 2;

    // The response at normalised x of a 20 Hz .. 20 kHz log axis, mixed with the dry signal.
    double responseDb (double x, double mix) const noexcept;
};
// The model at LFO value v (-1..1).
PhaserModel makePhaserModel (const UnitSnapshot& snapshot, float v);

// A fractional delay with feedback (a comb).
struct FlangerModel
{
    int whole = 1;
    double fraction = 0.0;
    double feedback = 0.0;
    double sampleRate = 44100.0;
    float totalDelay = 1.0f; // samples

    // The response at normalised x of a linear 0 .. 1500 Hz axis, mixed with the dry signal.
    double responseDb (double x, double mix) const noexcept;
};
// The model at LFO position p (0..1).
FlangerModel makeFlangerModel (const UnitSnapshot& snapshot, float p);

// The mean of the response over the pixel at x, in px above the centre (0.8 px per dB,
// limited to 16 below and 12 above).
float pixelAveragedResponse (const SceneBuilder& builder, const PhaserModel& model, double mix, float x);
float pixelAveragedResponse (const SceneBuilder& builder, const FlangerModel& model, double mix, float x);
// The response from a to b, sampled every step px and refined where it bends by more than
// flatness px.
juce::Path adaptiveResponseCurve (const SceneBuilder& builder, float a, float b, const PhaserModel& model, double mix,
                                  float step = 0.5f, float flatness = 0.75f);
juce::Path adaptiveResponseCurve (const SceneBuilder& builder, float a, float b, const FlangerModel& model, double mix,
                                  float step = 0.5f, float flatness = 0.75f);
juce::Path phaserCurve (const SceneBuilder& builder, const UnitSnapshot& snapshot, float lfo, float mix);
juce::Path flangerCurve (const SceneBuilder& builder, const UnitSnapshot& snapshot, float position, float mix);

// The notches of a PHASER or FLANGER response at LFO phase (0..1) as whole pixel x in plot,
// up to 32; returns how many were found (0 for any other kind or a plot below 2 px).
int notchPositions (const UnitSnapshot& snapshot, Rect plot, float phase, std::array<int, 32>& out);

// The GATER's mixed LFO gain at phase (cycles), in px about its mid value (23 px per unit).
float gaterLfoOffset (const UnitSnapshot& snapshot, float phase, float smoothing);
juce::Path gaterLfoCurve (const SceneBuilder& builder, const UnitSnapshot& snapshot, float phase, float cycles,
                          float smoothing);

// How many AM cycles the DEGRADE crush picture draws for its tone value: 1 at 0 .. 8 at 1.
float crushToneCycles (float x);
} // namespace varn::fxfeed
