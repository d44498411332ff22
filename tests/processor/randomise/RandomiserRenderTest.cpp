// Random sounds played through the whole engine: every one must sound, stay finite and
// keep clear of the output soft clipper's ceiling.
#include "RandomiseFixture.h"

#include "support/Harness.h"

using namespace randtest;

namespace
{
constexpr int blockSize = 256;
// The output's soft clipper bends samples above 0.8 towards its ceiling of 1; a block
// whose peak comes within 1 % of the ceiling is being flattened against it.
constexpr float atCeiling = 0.99f;
constexpr float clipperKnee = 0.8f;
} // namespace

TEST (RandomiserRender, TwoHundredRandomSoundsPlayCleanly)
{
    varn::test::Harness h (48000.0, blockSize);
    auto& p = h.processor();
    // Table buffers rotate on the render's clock rather than the wall clock, so the runs
    // do not wait out real grace periods between the short renders.
    p.offlineClock.store (1000.0);
    // Every category but CHORD: a chord stacks up to six voices of the sound, which is
    // meant to be louder than the one note played here.
    for (int i = 0; i < palix::numRandomiseCategories; ++i)
        p.setRandomiseCategory (i, i != cat::chord);
    p.setParameterPlain ("rand.phase", 1.0f);
    p.randomTuneTypes.store (true);

    const int noteFrames = 7200; // 0.15 s held
    const int tailFrames = 2400; // and 0.05 s of release
    int kneeSounds = 0;
    for (juce::int64 seed = 1; seed <= 200; ++seed)
    {
        auto values = generator (seed);
        p.setRandomFxCount ((int) (seed % 9));
        p.randomiseWith (values, generator (seed, 1), generator (seed, 2));

        const auto audio = h.render (noteFrames + tailFrames,
                                     { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                       { noteFrames, juce::MidiMessage::noteOff (1, 60) } });
        ASSERT_TRUE (varn::test::allFinite (audio)) << "seed " << seed;

        const float level = juce::jmax (varn::test::rms (audio, 0, 0, noteFrames), varn::test::rms (audio, 1, 0, noteFrames));
        EXPECT_GT (level, 1.0e-4f) << "seed " << seed << " is silent";

        int blocksAtCeiling = 0;
        bool inKnee = false;
        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
            const float peak = juce::jmax (audio.getMagnitude (0, start, n), audio.getMagnitude (1, start, n));
            blocksAtCeiling += peak >= atCeiling ? 1 : 0;
            inKnee = inKnee || peak > clipperKnee;
        }
        EXPECT_LE (blocksAtCeiling, 4) << "seed " << seed;
        kneeSounds += inKnee ? 1 : 0;

        // A clean start for the next sound: no voice or FX tail carries over.
        p.reset();
        h.render (blockSize);
    }
    // Most random sounds never reach the clipper at all.
    EXPECT_LT (kneeSounds, 20);
}

TEST (RandomiserRender, ARunLeavesTheAudioThreadAllocationFree)
{
    varn::test::Harness h (48000.0, blockSize);
    auto& p = h.processor();
    p.offlineClock.store (1000.0);
    for (int i = 0; i < palix::numRandomiseCategories; ++i)
        p.setRandomiseCategory (i, true);
    h.render (blockSize * 4, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    for (juce::int64 seed = 1; seed <= 8; ++seed)
    {
        auto values = generator (seed);
        p.setRandomFxCount ((int) seed);
        p.randomiseWith (values, generator (seed, 1), generator (seed, 2));
        h.render (blockSize * 8, { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) } });
        EXPECT_EQ (h.allocationsInLastRender(), 0u) << "seed " << seed;
    }
}
