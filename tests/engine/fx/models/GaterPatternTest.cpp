/*
 * Checks the stored step patterns of a gate: twelve presets, the limits on their fields, equality
 * and the text form. A pattern always stores 32 levels from 0 to 100, whatever its number of
 * steps, and the unused ones are part of its identity and of its text. What fills them depends on
 * the source: presets leave 0, while levels missing from a text read as 100. Preset -1 is a valid
 * value that names no preset.
 */
#include "engine/fx/models/GaterPattern.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace palix;

namespace
{
// Widens the levels to int so that they compare directly with the expected lists.
std::vector<int> levelsOf (const GaterPattern& p)
{
    return std::vector<int> (p.levels.begin(), p.levels.end());
}

// The 32 stored levels: the given ones, then `rest` for the others.
std::vector<int> padded (std::vector<int> levels, int rest)
{
    // Only the missing places are filled: { 100, 0 } with rest 100 becomes 100, 0 and then thirty
    // times 100.
    levels.resize (32, rest);
    return levels;
}
} // namespace

TEST (GaterPattern, PresetsHoldTheirSteps)
{
    struct Case { int preset; const char* name; int steps; std::vector<int> levels; };

    std::vector<int> rampUp, rampDown;
    for (int i = 0; i < 16; ++i)
    {
        // Dividing by 15, the last index of 16 steps, makes the ramp reach both 0 and 100. In
        // between it is rounded to the nearest whole number: step 1 is 6.67 and becomes 7, step 8
        // is 53.33 and becomes 53.
        rampUp.push_back ((int) std::lround (i * 100.0 / 15.0));
        rampDown.push_back ((int) std::lround ((15 - i) * 100.0 / 15.0));
    }

    // RANDOM is a fixed list like the others and must give the same levels at every call.
    const Case cases[] = {
        { 0, "TRANCE", 16, { 100, 0, 100, 100, 0, 100, 100, 0, 100, 0, 100, 100, 0, 100, 70, 0 } },
        { 1, "OFFBEAT", 8, { 0, 100, 0, 100, 0, 100, 0, 100 } },
        { 2, "8THS", 16, { 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0, 100, 0 } },
        { 3, "DOTTED", 16, { 100, 40, 0, 100, 40, 0, 100, 40, 0, 100, 40, 0, 100, 40, 100, 40 } },
        { 4, "HALF-TIME", 16, { 100, 100, 100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 5, "TRIPLET", 12, { 100, 100, 0, 100, 100, 0, 100, 100, 0, 100, 100, 0 } },
        { 6, "STUTTER", 16, { 100, 100, 100, 100, 0, 0, 100, 100, 100, 100, 100, 100, 0, 100, 0, 100 } },
        { 7, "SIDECHAIN", 16, { 0, 35, 70, 100, 0, 35, 70, 100, 0, 35, 70, 100, 0, 35, 70, 100 } },
        { 8, "RAMP UP", 16, rampUp },
        { 9, "RAMP DOWN", 16, rampDown },
        { 10, "SYNCOPATED", 16, { 100, 0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 100, 0, 0, 100, 0 } },
        { 11, "RANDOM", 16, { 0, 100, 100, 100, 100, 50, 100, 100, 0, 100, 100, 100, 0, 100, 50, 50 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto p = GaterPattern::fromPreset (c.preset);
        EXPECT_EQ (p.steps, c.steps);
        EXPECT_EQ (p.preset, c.preset);
        EXPECT_EQ (levelsOf (p), padded (c.levels, 0)); // levels beyond the steps are 0
        EXPECT_STREQ (GaterPattern::presetName (c.preset), c.name);
    }

    // A preset number out of range goes to the nearest end, so -3 gives preset 0 and not the value
    // -1 that sanitise() would leave.
    EXPECT_EQ (GaterPattern::fromPreset (-3), GaterPattern::fromPreset (0));
    EXPECT_EQ (GaterPattern::fromPreset (20), GaterPattern::fromPreset (11));
    EXPECT_EQ (GaterPattern {}, GaterPattern::fromPreset (0));
    EXPECT_NE (GaterPattern::fromPreset (1), GaterPattern::fromPreset (0));
}

TEST (GaterPattern, EqualityCoversLevelsBeyondTheSteps)
{
    auto a = GaterPattern::fromPreset (1);
    auto b = a;
    // Preset 1 has eight steps, so level 31 is not in use, and still it makes the patterns differ.
    b.levels[31] = 1;
    EXPECT_NE (a, b);
    b = a;
    b.preset = -1;
    EXPECT_NE (a, b);
}

// At least one step must remain, so 0 becomes 1. The preset is limited to -1 to 11: 15 becomes 11,
// and -7 becomes -1.
TEST (GaterPattern, SanitiseLimitsFields)
{
    GaterPattern p;
    p.steps = 0;
    p.preset = 15;
    p.levels[3] = 250;
    p.sanitise();
    EXPECT_EQ (p.steps, 1);
    EXPECT_EQ (p.preset, 11);
    EXPECT_EQ (p.levels[3], 100);

    p.steps = 99;
    p.preset = -7;
    p.sanitise();
    EXPECT_EQ (p.steps, 32);
    EXPECT_EQ (p.preset, -1);
}

TEST (GaterPattern, TextFormWritesAll32Levels)
{
    // The form is steps, preset and levels, parted by bars, with blanks between the levels. The
    // eight steps of preset 1 are followed by 24 zeros; left out, they would read back as 100 and
    // the round trip would fail.
    juce::String expected = "8|1|0 100 0 100 0 100 0 100";
    for (int i = 8; i < 32; ++i)
        expected << " 0";
    EXPECT_EQ (GaterPattern::fromPreset (1).toText(), expected);

    for (int n = 0; n < 12; ++n)
        EXPECT_EQ (GaterPattern::fromText (GaterPattern::fromPreset (n).toText()), GaterPattern::fromPreset (n)) << n;

    GaterPattern edited;
    edited.steps = 32;
    edited.preset = -1;
    // The levels run from 0 to 93, all different and below the limit of 100, so a lost or moved
    // level is noticed.
    for (int i = 0; i < 32; ++i)
        edited.levels[(size_t) i] = (uint8_t) (i * 3);
    EXPECT_EQ (GaterPattern::fromText (edited.toText()), edited);
}

TEST (GaterPattern, ReadingTexts)
{
    struct Case { const char* text; int steps; int preset; std::vector<int> levels; };
    // Steps, preset and levels are read as whole numbers up to the first unreadable character and
    // then limited: "3.9" gives 3, "abc" gives 0 and thus 1 step. An empty level section holds no
    // levels, so all 32 become 100. An unreadable level does count as given and reads 0.
    const Case cases[] = {
        { "16|0|100 0", 16, 0, padded ({ 100, 0 }, 100) },
        { "40|12|", 32, 11, padded ({}, 100) },
        { "16|0|100  0", 16, 0, padded ({ 100, 0, 0 }, 100) }, // two blanks: an empty level reads 0
        { "0|-5|300 -5 50", 1, -1, padded ({ 100, 0, 50 }, 100) },
        { "abc|x|y", 1, 0, padded ({ 0 }, 100) },
        { "12abc|3.9|7x 8", 12, 3, padded ({ 7, 8 }, 100) },
        { "4|2|1 2|extra", 4, 2, padded ({ 1, 2 }, 100) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto p = GaterPattern::fromText (c.text);
        EXPECT_EQ (p.steps, c.steps);
        EXPECT_EQ (p.preset, c.preset);
        EXPECT_EQ (levelsOf (p), c.levels);
    }

    // Fewer than three sections: preset 0.
    for (const char* t : { "", "16", "8|1", "garbage" })
        EXPECT_EQ (GaterPattern::fromText (t), GaterPattern::fromPreset (0)) << t;

    // More than 32 levels: the rest is ignored.
    juce::String many = "32|-1|";
    for (int i = 0; i < 40; ++i)
        many << (i == 0 ? "" : " ") << juce::String (i);
    // The text holds 40 levels, each equal to its index, so level 31 must be 31.
    const auto p = GaterPattern::fromText (many);
    EXPECT_EQ (p.levels[31], 31);
}

TEST (GaterPattern, ReadingATextAllocatesNothing)
{
    // Besides a valid text there is one with thousands of levels and one whose numbers are too
    // large for 32 bits; both must be read in place and still end within the limits.
    const juce::String texts[] = {
        GaterPattern::fromPreset (3).toText(),
        "16|0|" + juce::String::repeatedString ("100 ", 5000),
        juce::String::repeatedString ("99999999999999|", 1000),
    };
    for (const auto& t : texts)
    {
        varn::test::AllocationScope scope;
        const auto p = GaterPattern::fromText (t);
        EXPECT_EQ (scope.count(), 0u);
        EXPECT_TRUE (p.steps >= 1 && p.steps <= 32);
    }
}
