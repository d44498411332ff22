// Through the processor: an EQ band edited with the processor's setter is heard; a
// stored SATURATOR sounds as DISTORTION with its rewritten values, and PITCH in its
// frequency-shift mode as FREQSHIFT.

#include "engine/fx/FxMappings.h"
#include "engine/fx/models/EqBands.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using varn::test::Harness;
namespace fxtype = palix::fxtype;

constexpr double rate = 48000.0;
constexpr int frames = 24000;

// A note on operator A (its 220 Hz saw) through FX slot 0, the section filter off; the
// slot's type and values are set as a host would and the timer's unit set-up is run.
juce::AudioBuffer<float> playThroughSlot (int type, std::initializer_list<std::pair<int, float>> values,
                                          const std::function<void (PALIXAudioProcessor&)>& edit = {})
{
    Harness h (rate, 512);
    EXPECT_TRUE (h.setNormalised ("filter.0.on", 0.0f));
    EXPECT_TRUE (h.setNormalised ("master.vol", 0.3f));
    EXPECT_TRUE (h.setNormalised ("fx.0.type", (float) type / 25.0f));
    EXPECT_TRUE (h.setNormalised ("fx.0.mix", 1.0f));
    for (const auto& [k, v] : values)
        EXPECT_TRUE (h.setNormalised ("fx.0.p" + juce::String (k), v));
    h.processor().prepareFxSlotResources();
    if (edit)
        edit (h.processor());
    h.render (512);
    return h.render (frames, { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } });
}

// Peak amplitude of the component at hz on the left channel over the last 16384 frames.
double levelAt (const juce::AudioBuffer<float>& b, double hz)
{
    constexpr int n = 16384;
    const int start = b.getNumSamples() - n;
    std::complex<double> acc;
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        acc += w * (double) b.getSample (0, start + i) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        norm += w;
    }
    return 2.0 * std::abs (acc) / norm;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}
} // namespace

TEST (PlayedFxTypes, AnEditedEqBandIsHeard)
{
    // Band 4 (a BELL, off by default) on at 2200 Hz, +15 dB: the saw's tenth harmonic
    // comes out 15 dB louder than with the default bands, the fundamental stays.
    const auto flat = playThroughSlot (fxtype::eq, {});
    const auto edited = playThroughSlot (fxtype::eq, {}, [] (PALIXAudioProcessor& p)
    {
        auto bands = palix::EqBands::defaults();
        bands.bands[4] = { palix::eqtype::bell, true, palix::fx::eqFreqToNorm (2200.0), 1.0f, 0.8f };
        p.setFxEqBands (0, bands);
    });
    ASSERT_GT (levelAt (flat, 2200.0), 1.0e-4);
    EXPECT_NEAR (20.0 * std::log10 (levelAt (edited, 2200.0) / levelAt (flat, 2200.0)), 15.0, 0.2);
    EXPECT_NEAR (20.0 * std::log10 (levelAt (edited, 220.0) / levelAt (flat, 220.0)), 0.0, 0.1);
}

TEST (PlayedFxTypes, SaturatorSoundsAsDistortionWithItsRewrittenValues)
{
    // SATURATOR's DRIVE p0, WARMTH p1, TONE p2 and OUT p3: DISTORTION with TONE = the old
    // p2, TAPE, the pre-filter at 20 Hz and the post-filter open.
    const auto saturator = playThroughSlot (fxtype::saturator, { { 0, 0.6f }, { 1, 0.3f }, { 2, 0.8f }, { 3, 0.4f } });
    const auto distortion = playThroughSlot (fxtype::distortion, { { 0, 0.6f }, { 1, 0.8f }, { 2, 11.0f / 14.0f },
                                                                   { 3, 0.4f }, { 4, 0.0f }, { 5, 1.0f }, { 9, 0.0f } });
    const auto dry = playThroughSlot (fxtype::none, {});
    EXPECT_TRUE (sameAudio (saturator, distortion));
    EXPECT_FALSE (sameAudio (saturator, dry));
}

TEST (PlayedFxTypes, PitchInItsShiftModeSoundsAsFreqShift)
{
    const auto pitch = playThroughSlot (fxtype::pitch, { { 0, 0.75f }, { 1, 0.6f }, { 2, 0.2f }, { 3, 0.3f }, { 4, 0.9f } });
    const auto shifter = playThroughSlot (fxtype::freqshift, { { 0, 0.75f }, { 1, 0.6f }, { 2, 0.2f }, { 3, 0.3f }, { 4, 0.9f } });
    EXPECT_TRUE (sameAudio (pitch, shifter));

    // +250 Hz + 4 Hz: the fundamental moves from 220 Hz to 474 Hz.
    EXPECT_GT (levelAt (shifter, 474.0), 10.0 * levelAt (shifter, 220.0));
}
