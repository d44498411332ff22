#pragma once

// The EQ picture: the response of the six bands over 20 Hz .. 20 kHz and +-18 dB, each
// band's own curve thin, the selected one filled, and the total response bright (after OUT
// and MIX) over grey (100 % wet). The selected band's frequency, gain and Q are the unit's
// knobs; the others come from the slot's band set. The plot is left as the live area where
// the spectrum bars are drawn.

#include "engine/voice/MultimodeFilter.h"
#include "ui/fx/visuals/FeedScene.h"

#include <array>

namespace varn::fxfeed
{
void buildEq (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The response model of the band set with the knobs applied.
struct EqResponse
{
    std::array<palix::BiquadCoefs, palix::EqBands::numBands> coeffs {};
    std::array<uint8_t, palix::EqBands::numBands> bandOn {};
    palix::EqBands bands;
    float outGain = 1.0f;
    float outGainDb = 0.0f;
    double sampleRate = 44100.0;

    // The normalised y (+18 dB at the top, -18 at the bottom, nothing above the top) of the
    // whole response at the log position x, blended with the dry signal by mix.
    float levelY (float x, float mix) const noexcept;
    // The angle in radians per sample of the log position x (at most 0.49 x the rate).
    double angleAt (float x) const noexcept;
};

EqResponse makeEqResponse (const UnitSnapshot& snapshot);

// "1.2KHZ +3.5dB Q 0.71", "80HZ Q 0.71": frequency, the gain for the types that use one, Q.
juce::String eqBandText (const palix::EqBand& band);
// The name of a band type in the band caption ("LOW CUT" .. "HIGH CUT"; "BELL" for any other).
juce::String eqBandTypeName (int type);

juce::Path eqTotalCurve (SceneBuilder& builder, float u0, float u1, const EqResponse& response, float mix, float step);
juce::Path eqBandCurve (SceneBuilder& builder, float u0, float u1, const EqResponse& response, int band, float step);
} // namespace varn::fxfeed
