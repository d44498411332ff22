// An imported preset plays: its tuning and its FM are heard, and playing it allocates nothing.
#include "PresetText.h"

#include "state/OperatorImport.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace
{
juce::File writePreset (const juce::String& name, const std::string& bytes)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::Uuid().toString() + " " + name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

juce::AudioBuffer<float> playA4 (varn::test::Harness& h)
{
    return h.render (24000, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });
}
} // namespace

TEST (OperatorImportSound, TheConvertedRatioIsHeard)
{
    varn::test::Harness h (48000.0, 512);
    // A sine at the ratio 4.5 (coarse 3, fine 500): A4 sounds at 1980 Hz.
    const auto file = writePreset ("Ratio.adv", varn::test::PresetText ("Ratio")
                                                    .set ("Operator.0/Tune/Coarse", "3")
                                                    .set ("Operator.0/Tune/Fine", "500")
                                                    .gzipped());
    ASSERT_TRUE (varn::importOperatorPreset (h.processor(), file).ok);
    file.deleteFile();

    const auto out = playA4 (h);
    EXPECT_TRUE (varn::test::allFinite (out));
    EXPECT_GT (varn::test::rms (out, 0, 4000, 8192), 0.01f);
    EXPECT_NEAR (varn::test::dominantFrequency (out, 0, h.sampleRate(), 4000, 8192), 1980.0, 4.0);
    EXPECT_EQ (h.allocationsInLastRender(), 0u);
}

TEST (OperatorImportSound, TheModulatorIsHeardAsSidebands)
{
    // Algorithm 0: B modulates A at ratio 2 with a quarter of its volume. The sound gains
    // energy away from A's own frequency, and silencing B takes it away again.
    const auto render = [] (const char* bVolume)
    {
        varn::test::Harness h (48000.0, 512);
        const auto file = writePreset ("Fm.adv", varn::test::PresetText ("Fm")
                                                     .set ("Operator.1/Volume", bVolume)
                                                     .set ("Operator.1/Tune/Coarse", "2")
                                                     .set ("Operator.1/Envelope/SustainLevel", "1")
                                                     .bytes());
        EXPECT_TRUE (varn::importOperatorPreset (h.processor(), file).ok);
        file.deleteFile();
        return playA4 (h);
    };

    const auto plain = render ("0.0001");
    const auto fm = render ("0.25");
    EXPECT_NEAR (varn::test::dominantFrequency (plain, 0, 48000.0, 4000, 8192), 440.0, 2.0);

    // Compare the share of energy outside the fundamental: a pure sine has almost none.
    const auto offFundamental = [] (const juce::AudioBuffer<float>& b)
    {
        const double w = juce::MathConstants<double>::twoPi * 440.0 / 48000.0;
        double re = 0.0, im = 0.0, total = 0.0;
        for (int i = 4000; i < 4000 + 9600; ++i)   // 88 whole cycles of 440 Hz
        {
            const double x = b.getSample (0, i);
            re += x * std::cos (w * i);
            im += x * std::sin (w * i);
            total += x * x;
        }
        const double fundamental = 2.0 * (re * re + im * im) / 9600.0;
        return 1.0 - fundamental / std::max (total, 1.0e-12);
    };
    EXPECT_LT (offFundamental (plain), 0.01);
    EXPECT_GT (offFundamental (fm), 0.1);
}
