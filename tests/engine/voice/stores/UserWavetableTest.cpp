/*
 * Checks the two ways a WtUser table comes into being: makeWtUser builds one from a loaded
 * wavetable, and decodeWtUser restores one from the text encodeWtUser wrote. The import test feeds
 * sines whose harmonic number identifies the source frame, then reads that number back through
 * frameHarmonics to see which frames were picked. The text tests cover 16-bit rounding, limits and
 * the refusal of malformed input.
 */
#include "engine/voice/UserWavetable.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varn::wttab;
using varn::wtio::Wavetable;

namespace
{
constexpr double twoPi = 6.283185307179586;

// A loaded table whose frame f is a sine of harmonic f + 1 (so each frame names
// its source) at the given frame size.
Wavetable loadedTable (int frameCount, int frameSize)
{
    Wavetable w;
    w.name = "loaded";
    w.frameCount = frameCount;
    w.frameSize = frameSize;
    w.samples.resize ((size_t) frameCount * (size_t) frameSize);
    // The harmonic wraps after 200 to stay within the 256 partials the analysis returns: frame 199
    // carries harmonic 200, frame 200 starts again at 1 and frame 255 carries 56.
    for (int f = 0; f < frameCount; ++f)
        for (int j = 0; j < frameSize; ++j)
            w.samples[(size_t) (f * frameSize + j)] = (float) (0.5 * std::sin (twoPi * (f % 200 + 1) * j / frameSize));
    return w;
}

// Returns 0, which no harmonic uses, when the analysis fails. amps[0] belongs to harmonic 1, hence
// the + 1.
int strongestHarmonic (const float* frame)
{
    float amps[256], phases[256];
    if (! varn::wtio::frameHarmonics (frame, kUserFrameSize, amps, phases))
        return 0;
    return (int) (std::max_element (amps, amps + 256) - amps) + 1;
}
} // namespace

TEST (UserWavetable, ImportSpreadsUpTo64FramesAndRebuildsThemAt512Samples)
{
    struct Case
    {
        int frames;
        int frameSize;
        std::vector<int> expectedSources; // first few source frames
    };
    // Spreading frames 0 to 255 over 64 places gives steps of 255 / 63, about 4.05, so the first
    // picks are 0, 4, 8 and 12 while the last is 255. With 64 frames or fewer each source frame is
    // kept.
    const Case cases[] = { { 256, 2048, { 0, 4, 8, 12 } }, { 1, 2048, { 0 } }, { 10, 256, { 0, 1, 2, 3 } } };
    for (const auto& c : cases)
    {
        const auto loaded = loadedTable (c.frames, c.frameSize);
        const auto t = makeWtUser (loaded);
        ASSERT_NE (t, nullptr);
        const int expectedCount = std::min (c.frames, 64);
        EXPECT_EQ (t->frameCount, expectedCount);
        EXPECT_TRUE (t->isValid());
        EXPECT_EQ (t->name, "loaded");
        for (size_t i = 0; i < c.expectedSources.size(); ++i)
            EXPECT_EQ (strongestHarmonic (t->frames.data() + i * kUserFrameSize), c.expectedSources[i] + 1) << c.frames;
        // The last frame is always the source's last.
        EXPECT_EQ (strongestHarmonic (t->frames.data() + (size_t) (expectedCount - 1) * kUserFrameSize), (c.frames - 1) % 200 + 1);
        // Rebuilt frames peak at 1.
        const auto peak = *std::max_element (t->frames.begin(), t->frames.begin() + kUserFrameSize);
        // The source sines peak at 0.5, so a peak of 1 shows that the import normalises.
        EXPECT_NEAR (peak, 1.0f, 1.0e-3f);
    }
}

TEST (UserWavetable, FailedOrSilentLoadsGiveNoTableAndEveryTableANewId)
{
    // The samples are still usable here, so the error text alone has to cause the refusal.
    Wavetable failed = loadedTable (2, 2048);
    failed.error = "Not a WAV file.";
    EXPECT_EQ (makeWtUser (failed), nullptr);

    Wavetable flat = loadedTable (3, 2048);
    // A constant level has no harmonics to rebuild a frame from.
    std::fill (flat.samples.begin(), flat.samples.end(), 0.25f);
    EXPECT_EQ (makeWtUser (flat), nullptr);

    EXPECT_EQ (makeWtUser (Wavetable {}), nullptr);

    const auto a = makeWtUser (loadedTable (2, 2048));
    const auto b = makeWtUser (loadedTable (2, 2048));
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    // Equal content still gets different ids, so an id names one built table and not its samples.
    EXPECT_NE (a->id, b->id);
}

TEST (UserWavetable, StateTextRoundTripQuantisesTo16Bits)
{
    WtUser t;
    t.name = "mine";
    t.frameCount = 2;
    t.frames.resize (2 * 512);
    for (size_t i = 0; i < t.frames.size(); ++i)
        t.frames[i] = (float) std::sin ((double) i * 0.05) * 0.9f;
    t.frames[0] = 1.0f;
    t.frames[1] = -1.0f;
    t.frames[2] = 1.5f;                // clamps to 32767
    t.frames[3] = 0.75f / 32767.0f;    // rounds to 1, not down to 0
    t.frames[4] = -0.75f / 32767.0f;   // -1

    const auto text = encodeWtUser (t);
    // Two frames of 512 samples at 2 bytes each are 2048 bytes; Base64 turns them into 683 groups
    // of 4, or 2732 characters.
    ASSERT_EQ (text.length(), (2 * 1024 + 2) / 3 * 4);
    const auto back = decodeWtUser (text, 2, t.name);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->frameCount, 2);
    EXPECT_EQ (back->name, "mine");
    EXPECT_EQ (back->frames[0], 1.0f);
    EXPECT_EQ (back->frames[1], -1.0f);
    EXPECT_EQ (back->frames[2], 1.0f);
    EXPECT_EQ (back->frames[3], 1.0f / 32767.0f);
    EXPECT_EQ (back->frames[4], -1.0f / 32767.0f);
    // Skips the five values set by hand. Rounding to the nearest step can miss by half of 1/32767,
    // and the extra term allows for float error.
    for (size_t i = 5; i < t.frames.size(); ++i)
        ASSERT_NEAR (back->frames[i], t.frames[i], 0.5f / 32767.0f + 1.0e-7f) << i;

    const auto longName = decodeWtUser (text, 2, juce::String::repeatedString ("n", 100));
    ASSERT_NE (longName, nullptr);
    EXPECT_EQ (longName->name.length(), 64);
    EXPECT_NE (longName->id, back->id);

    WtUser invalid = t;
    // 1023 samples no longer match two frames of 512.
    invalid.frames.pop_back();
    EXPECT_TRUE (encodeWtUser (invalid).isEmpty());
}

TEST (UserWavetable, MalformedStateTextRestoresNothing)
{
    auto textOfBytes = [] (size_t n) {
        std::vector<uint8_t> raw (n, 0x11);
        return juce::Base64::toBase64 (raw.data(), raw.size());
    };
    // Has to decode on its own first, so that each refusal below comes from the one thing changed
    // in it.
    const auto good = textOfBytes (2048);
    ASSERT_NE (decodeWtUser (good, 2, "ok"), nullptr);

    struct Case
    {
        const char* label;
        juce::String text;
        int count;
    };
    // 2047, 2048 and 2049 bytes all encode to 2732 characters and differ only in padding, so the
    // decoded byte count has to be compared, not just the text length.
    const Case cases[] = {
        { "2047 bytes", textOfBytes (2047), 2 },
        { "2049 bytes", textOfBytes (2049), 2 },
        { "count 0", good, 0 },
        { "count 65", good, 65 },
        { "longer than 4112 characters", good + juce::String::repeatedString ("A", 4113 - good.length()), 2 },
        { "character outside the alphabet", good.replaceSection (10, 1, "*"), 2 },
        { "padding early in a group", good.replaceSection (8, 1, "="), 2 },
        { "missing a character", good.dropLastCharacters (1), 2 },
        { "empty", "", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decodeWtUser (c.text, c.count, "x"), nullptr) << c.label;
}
