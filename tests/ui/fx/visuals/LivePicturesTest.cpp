// The feed panel's live pictures and the analysis behind them: spectra of EQ, EXCITER and
// RESONATOR, the stereometers, the crush and tape waves, the reels, and the live digest
// that decides whether the live area needs painting.
#include "../LiveKit.h"

#include <cmath>

using namespace varn::fxfeed;
using namespace varn::fxfeed::live;

namespace
{
std::array<float, 4> same (float v) { return { v, v, v, v }; }

int bandOf (float hz, float lo, float hi, int bands)
{
    return (int) std::floor ((float) bands * std::log (hz / lo) / std::log (hi / lo));
}
} // namespace

TEST (FxLivePictures, SpectraOfTheFramesTaken)
{
    LivePanel eq (unit (fxt::eq, { { 4, 1.0f } }));
    EXPECT_EQ (eq.panel.liveDigest, 0u);
    eq.scope (1024, [] (int i) { return same (sine (i, 1000.0f)); });
    const auto& out = eq.panel.eqOut;
    const int k = bandOf (1000.0f, 20.0f, 20000.0f, 72);
    // A sine of amplitude 0.5 reads about -6 dB in its band (the window's loss aside).
    EXPECT_NEAR (out[(size_t) k], -6.0f, 1.5f);
    EXPECT_LT (out[(size_t) bandOf (100.0f, 20.0f, 20000.0f, 72)], -40.0f);
    EXPECT_FLOAT_EQ (eq.panel.eqIn[(size_t) k], out[(size_t) k]);
    // The lowest bands are narrower than one bin of 23 Hz: they read the same bin.
    EXPECT_FLOAT_EQ (out[0], out[2]);
    EXPECT_NE (eq.panel.liveDigest, 0u);
    eq.gallery ("fx-live-eq", "spectrum");

    // The same frames give the same digest; other frames another.
    const auto digest = eq.panel.liveDigest;
    eq.scope (1024, [] (int i) { return same (sine (i, 1000.0f)); });
    EXPECT_EQ (eq.panel.liveDigest, digest);
    eq.scope (1024, [] (int i) { return same (sine (i, 3000.0f)); });
    EXPECT_NE (eq.panel.liveDigest, digest);

    // The fade after the spectrum is switched off.
    eq.panel.eqFade = true;
    eq.panel.eqFadeTime = 0.5f;
    eq.gallery ("fx-live-eq", "spectrum-fading");
    eq.panel.tickAnimations (0.2f);
    EXPECT_EQ (eq.panel.framesShown, 0);
    EXPECT_EQ (eq.panel.liveDigest, 0u);

    // Reduced visuals take no frames.
    eq.panel.setVisualsLevel (1);
    eq.scope (1024, [] (int i) { return same (sine (i, 1000.0f)); });
    EXPECT_EQ (eq.panel.framesShown, 0);
    EXPECT_EQ (eq.panel.liveDigest, 0u);

    // EXCITER: the output gains over the input brighten the bars.
    LivePanel ex (unit (fxt::exciter, { { 0, 0.7f } }));
    ex.scope (1024, [] (int i) {
        const float in = sine (i, 500.0f) + sine (i, 4000.0f, 0.05f);
        const float wet = sine (i, 500.0f) + sine (i, 4000.0f, 0.3f) + sine (i, 9000.0f, 0.1f);
        return std::array<float, 4> { in, in, wet, wet };
    });
    const int high = bandOf (4000.0f, 200.0f, 20000.0f, 40);
    EXPECT_GT (ex.panel.exciterOut[(size_t) high] - ex.panel.exciterIn[(size_t) high], 12.0f);
    ex.gallery ("fx-live-exciter", "spectrum");

    // RESONATOR: the input's spectrum, tuned on a log axis, free on a linear one.
    for (float mode : { 0.0f, 1.0f })
    {
        LivePanel res (unit (fxt::resonator, { { 9, mode } }));
        res.scope (1024, [] (int i) {
            const float v = sine (i, 220.0f, 0.3f) + sine (i, 1320.0f, 0.1f);
            return std::array<float, 4> { v, v, 0.0f, 0.0f };
        });
        EXPECT_GT (*std::max_element (res.panel.resonatorIn.begin(), res.panel.resonatorIn.end()), -20.0f);
        EXPECT_TRUE (res.panel.showsLivePicture());
        res.gallery ("fx-live-resonator", mode < 0.5f ? "tuned-spectrum" : "free-spectrum");
    }
}

TEST (FxLivePictures, Stereometers)
{
    LivePanel u (unit (fxt::utility));
    const auto bar = u.panel.scene.data.stereoRects[0];
    ASSERT_FALSE (bar.isEmpty());

    // Silence: no correlation bar and level bars of no width.
    u.scope (1024, [] (int) { return same (0.0f); });
    EXPECT_EQ (u.panel.outputCorrelation, 0.0f);
    EXPECT_EQ (u.panel.outputLevelDb[0], -100.0f);
    const auto silent = u.gallery ("fx-live-utility", "silent");

    // Mono: a full bar to the right, none to the left, and the levels of a 0.5 sine.
    u.scope (1024, [] (int i) { return same (sine (i, 300.0f)); });
    EXPECT_FLOAT_EQ (u.panel.outputCorrelation, 1.0f);
    EXPECT_NEAR (u.panel.outputLevelDb[1], 10.0f * std::log10 (0.125f), 0.2f);
    const auto mono = u.gallery ("fx-live-utility", "mono");
    const auto changedAt = [&] (float x, float y) {
        return silent.getPixelAt ((int) x, (int) y) != mono.getPixelAt ((int) x, (int) y);
    };
    EXPECT_TRUE (changedAt (bar.getCentreX() + bar.getWidth() * 0.4f, bar.getCentreY()));
    EXPECT_FALSE (changedAt (bar.getCentreX() - bar.getWidth() * 0.4f, bar.getCentreY()));

    // Out of phase: the bar goes left.
    u.scope (1024, [] (int i) {
        const float v = sine (i, 300.0f);
        return std::array<float, 4> { v, 0.3f * v, v, -v };
    });
    EXPECT_FLOAT_EQ (u.panel.outputCorrelation, -1.0f);
    u.gallery ("fx-live-utility", "out-of-phase");

    LivePanel f (unit (fxt::freqshift, { { 0, 0.7f } }));
    f.scope (1024, [] (int i) {
        return std::array<float, 4> { sine (i, 300.0f), sine (i, 300.0f), sine (i, 300.0f), sine (i, 410.0f) };
    });
    EXPECT_LT (std::abs (f.panel.outputCorrelation), 0.3f);
    f.gallery ("fx-live-freqshift", "stereometer");
}

TEST (FxLivePictures, TapeWaveAndReels)
{
    LivePanel tape (unit (fxt::degrade, { { 9, 1.0f }, { 0, 0.6f } }));
    ASSERT_FALSE (tape.panel.scene.data.reelBox.isEmpty());
    tape.scope (1024, [] (int) { return same (0.0f); });
    const auto silent = tape.picture();
    // An input peak below 1e-5 draws no wave.
    tape.scope (1024, [] (int i) { return same (sine (i, 440.0f, 5e-6f)); });
    EXPECT_NEAR (tape.panel.reelPhase, 0.9f, 1e-5f) << "each intake turns the reels";
    const auto turned = tape.picture();
    tape.panel.reelPhase = 0.45f;
    EXPECT_EQ (varn::test::countDifferingPixels (silent, tape.picture(), 0), 0);
    EXPECT_GT (varn::test::countDifferingPixels (silent, turned, 0), 20);

    tape.scope (1024, [] (int i) {
        const float in = sine (i, 440.0f, 0.4f);
        return std::array<float, 4> { in, in, std::tanh (2.0f * in), std::tanh (2.0f * in) };
    });
    EXPECT_GT (varn::test::countDifferingPixels (silent, tape.gallery ("fx-live-tape", "playing"), 8), 300);
}

TEST (FxLivePictures, CrushWaveAndGrains)
{
    const auto playing = [] (float noise) {
        auto s = unit (fxt::degrade, { { 4, noise }, { 3, 0.5f }, { 2, 0.3f } });
        auto p = std::make_unique<LivePanel> (s);
        auto frame = frameAt (0.3f, 0.3f);
        frame.degradeLevel = 0.0f; // crushLevel: no input level
        p->panel.applyFeedFrame (frame);
        p->scope (1024, [] (int i) {
            const float v = std::round (sine (i, 220.0f) * 8.0f) / 8.0f;
            return same (v);
        });
        return p;
    };
    auto clean = playing (0.0f), noisy = playing (1.0f);
    ASSERT_TRUE (noisy->panel.canStartCrushDemo());
    const auto a = noisy->gallery ("fx-live-crush", "playing-noise");
    EXPECT_EQ (varn::test::countDifferingPixels (a, noisy->picture(), 0), 0) << "the same state draws the same grains";
    // Even with no input level a fifth of the 300 grains stay.
    EXPECT_GT (varn::test::countDifferingPixels (clean->gallery ("fx-live-crush", "playing-clean"), a, 8), 40);

    // Fading back to the model picture.
    noisy->panel.fadeBack = true;
    noisy->panel.fadeBackTime = 0.5f;
    noisy->gallery ("fx-live-crush", "fading-back");
}
