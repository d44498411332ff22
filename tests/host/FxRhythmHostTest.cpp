#include "FxRig.h"
#include "HostFixture.h"

#include <cmath>
#include <functional>

// GATER, STUTTER and DEGRADE in FX slot 0 as a host plays them, with its transport at
// 120 BPM: a held note on operator A, compared with the same note through an empty slot.

namespace
{
constexpr int beat = 24000; // frames per beat at 120 BPM
constexpr double beatsPerFrame = 1.0 / beat;

// FX type choices as the host sees them: index / 25.
constexpr float typeNone = 0.0f;
constexpr float typeDegrade = 8.0f / 25.0f;
constexpr float typeGater = 16.0f / 25.0f;
constexpr float typeStutter = 23.0f / 25.0f;

// The step levels of the gater's preset 0, TRANCE: every slot's pattern by default.
constexpr int trance[16] = { 100, 0, 100, 100, 0, 100, 100, 0, 100, 0, 100, 100, 0, 100, 70, 0 };

double rms (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / juce::jmax (1, length));
}

class FxRhythmHost : public HostTest
{
protected:
    // Plays `frames` of the note from song position `start` through a slot set up by `edit`.
    juce::AudioBuffer<float> play (const std::function<void (FxRig&)>& edit, double start, int frames)
    {
        auto r = makeFxRig (bundle(), edit);
        if (! r->error.isEmpty())
            return {};
        r->session.setTransport (120.0, start, true);
        return r->playNote (frames, frames);
    }

    static void none (FxRig& r) { r.slot ("type", typeNone); }
};

// GATER in step mode, synced to 1/16 (division 11 of 14), DEPTH 1, no swing or smoothing:
// the slot's default pattern is TRANCE.
void tranceGater (FxRig& r)
{
    r.slot ("type", typeGater);
    r.slot ("mix", 1.0f);
    r.slot ("sync", 1.0f);
    r.slot ("p0", 11.5f / 14.0f);
    r.slot ("p1", 1.0f);
    r.slot ("p3", 0.5f);
    r.slot ("p4", 0.5f);
    r.slot ("p5", 0.0f);
    r.slot ("p6", 0.0f);
    r.slot ("p9", 1.0f);
}

// The gater's level in each 1/16 step of the song from `start`: gated against plain RMS
// over the step's middle. Calls `check` with the step's place in the bar and the ratio.
void forEachStep (const juce::AudioBuffer<float>& gated, const juce::AudioBuffer<float>& plain, double start, int from,
                  const std::function<void (int, double)>& check)
{
    const int frames = std::min (gated.getNumSamples(), plain.getNumSamples());
    const double firstStep = std::ceil ((start + from * beatsPerFrame) / 0.25);
    for (double s = firstStep;; s += 1.0)
    {
        const int a = (int) std::lround ((s * 0.25 - start) / beatsPerFrame);
        const int b = a + beat / 4;
        if (b > frames)
            break;
        const int length = b - a - 900;
        check ((int) std::fmod (s, 16.0), rms (gated, 0, a + 600, length) / rms (plain, 0, a + 600, length));
    }
}
} // namespace

//==============================================================================
TEST_F (FxRhythmHost, GaterTranceSyncedToSixteenthsPlaysThePatternOnTheSongGrid)
{
    // 1/16 at 120 BPM: 125 ms steps. The song starts mid-step; each step of the song plays
    // TRANCE's level for its sixteenth of the bar.
    const double start = 5.3;
    const int frames = 8 * beat;
    const auto gated = play (tranceGater, start, frames);
    const auto plain = play (none, start, frames);
    ASSERT_EQ (gated.getNumSamples(), frames);
    ASSERT_GT (rms (plain, 0, beat, beat), 1.0e-3);

    int steps = 0;
    forEachStep (gated, plain, start, 2400, [&] (int step, double ratio)
    {
        const double level = trance[step] * 0.01;
        if (level == 0.0)
            EXPECT_LT (ratio, 0.01) << "step " << step;
        else
            EXPECT_NEAR (ratio, level, 0.02) << "step " << step;
        ++steps;
    });
    EXPECT_GE (steps, 30);
}

TEST_F (FxRhythmHost, GaterFollowsALocateOfTheTransport)
{
    // A locate from beat 1.7 to beat 13.8 while playing: from the next block on the
    // pattern is the one of the new song position.
    auto gatedRig = makeFxRig (bundle(), tranceGater);
    auto plainRig = makeFxRig (bundle(), none);
    ASSERT_TRUE (gatedRig->error.isEmpty() && plainRig->error.isEmpty());
    for (auto* r : { gatedRig.get(), plainRig.get() })
    {
        r->session.setTransport (120.0, 1.7, true);
        r->playNote (10 * beat, 2 * beat);
        r->session.setTransport (120.0, 13.8, true);
    }
    const auto gated = gatedRig->session.render (4 * beat);
    const auto plain = plainRig->session.render (4 * beat);

    int steps = 0;
    forEachStep (gated, plain, 13.8, 0, [&] (int step, double ratio)
    {
        const double level = trance[step] * 0.01;
        if (level == 0.0)
            EXPECT_LT (ratio, 0.01) << "step " << step;
        else
            EXPECT_NEAR (ratio, level, 0.02) << "step " << step;
        ++steps;
    });
    EXPECT_GE (steps, 14);
}

//==============================================================================
namespace
{
// STUTTER synced: 1/16 slices (division 6 of 12), CHANCE 1, GATE 1, no decay, pitch or
// reverse, cells of 4 beats with the window on the first beat.
void barStutter (FxRig& r)
{
    r.slot ("type", typeStutter);
    r.slot ("mix", 1.0f);
    r.slot ("sync", 1.0f);
    r.slot ("p0", 6.5f / 12.0f);
    r.slot ("p1", 1.0f);
    r.slot ("p2", 1.0f);
    r.slot ("p3", 0.0f);
    r.slot ("p4", 0.5f);
    r.slot ("p5", 0.0f);
    r.slot ("p6", 0.0f);
    r.slot ("p7", 0.55f); // cells of 4 beats
    r.slot ("p8", 0.0f);  // no offset
    r.slot ("p9", 0.35f); // a window of 1 beat
}
} // namespace

TEST_F (FxRhythmHost, StutterWithABarCellRepeatsTheStartOfEachBar)
{
    // Each bar's first 1/16 (125 ms) plays and is repeated three times; after the first
    // beat and its 3 ms return the bar plays as without the slot.
    // The song starts a beat before the first bar, so that neither the note's onset nor the
    // slot's own 5 ms fade-in is in the first capture.
    constexpr int fade = 72; // 1.5 ms
    constexpr int firstBar = beat;
    const auto out = play (barStutter, 3.0, firstBar + 12 * beat);
    const auto plain = play (none, 3.0, firstBar + 12 * beat);
    ASSERT_EQ (out.getNumSamples(), firstBar + 12 * beat);
    ASSERT_GT (rms (plain, 0, beat, beat), 1.0e-3);

    // the slice is 6000 frames, give or take the rounding of the synced length
    int slice = 0;
    for (int s = 5995; s <= 6005 && slice == 0; ++s)
    {
        bool same = true;
        for (int j = 1000; j < 1100 && same; ++j)
            same = std::abs (out.getSample (0, firstBar + s + j) - plain.getSample (0, firstBar + j)) < 1e-6f;
        if (same)
            slice = s;
    }
    ASSERT_NE (slice, 0) << "the first repeat plays the start of the bar";

    for (int bar = 0; bar < 3; ++bar)
    {
        const int at = firstBar + bar * 4 * beat;
        for (int j = 0; j < slice - fade; ++j)
            ASSERT_NEAR (out.getSample (0, at + j), plain.getSample (0, at + j), 1e-6f) << "bar " << bar << " " << j;
        for (int k = 1; k < 4; ++k)
            for (int j = fade; j < slice - fade; ++j)
                ASSERT_NEAR (out.getSample (1, at + k * slice + j), plain.getSample (1, at + j), 1e-6f)
                    << "bar " << bar << " repeat " << k << " " << j;
        for (int j = beat + 300; j < 4 * beat; ++j)
            ASSERT_NEAR (out.getSample (0, at + j), plain.getSample (0, at + j), 1e-6f) << "bar " << bar << " " << j;
    }
}

TEST_F (FxRhythmHost, StutterChanceIsTheSameInEveryRender)
{
    // CHANCE 0.5 on one-beat cells with quarter-beat windows: two instances playing the
    // same song agree sample for sample, and only some beats stutter.
    const auto chancy = [] (FxRig& r)
    {
        barStutter (r);
        r.slot ("p1", 0.5f);
        r.slot ("p7", 0.0f); // cells of 1 beat
        r.slot ("p9", 0.0f); // windows of 1/4 beat
    };
    const auto a = play (chancy, 0.0, 16 * beat);
    const auto b = play (chancy, 0.0, 16 * beat);
    const auto plain = play (none, 0.0, 16 * beat);
    ASSERT_EQ (a.getNumSamples(), 16 * beat);

    int stuttered = 0;
    for (int k = 0; k < 16; ++k)
    {
        bool differs = false;
        for (int j = 0; j < beat; ++j)
        {
            const int i = k * beat + j;
            ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "beat " << k;
            differs = differs || std::abs (a.getSample (0, i) - plain.getSample (0, i)) > 1e-5f;
        }
        stuttered += differs ? 1 : 0;
    }
    EXPECT_GT (stuttered, 2);
    EXPECT_LT (stuttered, 14);
}

//==============================================================================
TEST_F (FxRhythmHost, DegradeTapeAtZeroIsATwoFrameDelayAtHalfMix)
{
    const auto tape = [] (FxRig& r)
    {
        r.slot ("type", typeDegrade);
        r.slot ("mix", 0.5f);
        for (int k = 0; k < 9; ++k)
            r.slot ("p" + juce::String (k), 0.0f);
        r.slot ("p9", 1.0f); // TAPE
    };
    const auto out = play (tape, 0.0, beat);
    const auto plain = play (none, 0.0, beat);
    ASSERT_GT (rms (plain, 0, 0, beat), 1.0e-3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 2; i < beat; ++i)
            ASSERT_NEAR (out.getSample (ch, i), plain.getSample (ch, i - 2), 1e-6f) << ch << " " << i;
}
