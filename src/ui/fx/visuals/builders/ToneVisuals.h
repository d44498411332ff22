#pragma once

// The DISTORTION and FILTER pictures. DISTORTION: the transfer curve (input -1..+1 across,
// output up, scaled to fit) with the response of its low cut, high cut, tone tilt and trim
// drawn grey behind it. FILTER: the filter's magnitude response over 20 Hz .. 20 kHz with
// a dashed cutoff line, grey at 100 % wet and bright after MIX.

#include "ui/fx/visuals/FeedScene.h"
#include "ui/filter/FilterResponse.h"

namespace varn::fxfeed
{
void buildDistortion (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildFilter (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The DISTORTION filter terms: the low-cut and high-cut coefficients, the tilt -1..1, the
// tone split's coefficient and the output trim gain.
struct DistortionFilters
{
    double cl = 1.0, ch = 1.0, tilt = 0.0, ct = 0.0, out = 1.0;
    double sampleRate = 44100.0;

    static DistortionFilters of (const UnitSnapshot& snapshot);
    // The level in dB of the filters and the trim at hz (the shaper left out).
    double levelDb (double hz) const noexcept;
};

juce::Path distortionFilterCurve (SceneBuilder& builder, float u0, float u1, const DistortionFilters& filters, float step);
juce::Path distortionWetCurve (const SceneBuilder& builder, float u0, float u1, const UnitSnapshot& snapshot, float yScale,
                               float step);
juce::Path distortionMixedCurve (const SceneBuilder& builder, float u0, float u1, const UnitSnapshot& snapshot,
                                 float yScale, float step);

// The FILTER unit's settings as the response maths takes them (mix 1); DRIVE only as the
// level a quiet signal gains through the drive stage.
fresp::FilterState filterUnitState (const UnitSnapshot& snapshot);
// The quiet-signal gain of the drive stage at the normalised drive.
float filterDriveGain (float drive) noexcept;

juce::Path filterResponseCurve (SceneBuilder& builder, float u0, float u1, float dbRange, const fresp::FilterState& state,
                                float step);
} // namespace varn::fxfeed
