// The theme palette: the lifted surfaces and colours, the hue palettes, the unit badges and
// the legibility helpers.
#include "ui/base/Palette.h"

#include <gtest/gtest.h>

namespace
{
using varn::shiftLabLightness;

// One row of the lift table: `base` is the colour before the lift, `dL` the lightness added to it,
// and `expected` the ARGB value that must come out. `actual` is the constant the palette exports
// under `name`.
struct Lifted
{
    const char* name;
    juce::Colour actual;
    juce::uint32 base;
    float dL;
    juce::uint32 expected;
};

// Colours are compared as text so that a failed expectation prints both sides as ARGB digits.
// getARGB returns an unsigned value, so widening it to 64 bits keeps it positive: the chassis
// colour prints as ff151516.
std::string hex (juce::Colour c) { return juce::String::toHexString (static_cast<juce::int64> (c.getARGB())).toStdString(); }

TEST (Palette, LiftedColoursAreTheLiftOfTheirBasesAndMatchTheTable)
{
    // Most rows are lifted by 4.5, but the edge colours with 1.5 and the white keys with 2.5
    // differ, so the amount is part of each row. A retuned colour needs its base, amount and
    // result changed together.
    const Lifted table[] {
        { "chassis", varn::chassis, 0xff09090a, 4.5f, 0xff151516 },
        { "chassisTop", varn::chassisTop, 0xff0c0c0d, 4.5f, 0xff171718 },
        { "chassisLo", varn::chassisLo, 0xff070707, 4.5f, 0xff141414 },
        { "well", varn::well, 0xff0c0c0d, 4.5f, 0xff171718 },
        { "wellTop", varn::wellTop, 0xff09090a, 4.5f, 0xff151516 },
        { "wellBot", varn::wellBot, 0xff0e0e0f, 4.5f, 0xff181819 },
        { "plate", varn::plate, 0xff151516, 4.5f, 0xff1e1e1f },
        { "plateTop", varn::plateTop, 0xff1c1c1d, 4.5f, 0xff252526 },
        { "plateLo", varn::plateLo, 0xff111112, 4.5f, 0xff1b1b1b },
        { "capHi", varn::capHi, 0xff252527, 1.5f, 0xff28282a },
        { "capMid", varn::capMid, 0xff1c1c1d, 4.5f, 0xff252526 },
        { "capLo", varn::capLo, 0xff131314, 4.5f, 0xff1c1c1d },
        { "glass", varn::glass, 0xff0f0704, 4.5f, 0xff191412 },
        { "glassTop", varn::glassTop, 0xff1d0d05, 4.5f, 0xff251713 },
        { "lcdTop", varn::lcdTop, 0xff060403, 4.5f, 0xff141212 },
        { "cellTop", varn::cellTop, 0xff18181a, 4.5f, 0xff212123 },
        { "cellBot", varn::cellBot, 0xff121213, 4.5f, 0xff1b1b1c },
        { "slot", varn::slot, 0xff070707, 4.5f, 0xff141414 },
        { "bedTop", varn::bedTop, 0xff1f0e05, 4.5f, 0xff271813 },
        { "bedMid", varn::bedMid, 0xff110804, 4.5f, 0xff1a1512 },
        { "bedBot", varn::bedBot, 0xff100e0d, 4.5f, 0xff1a1818 },
        { "bedEdge", varn::bedEdge, 0xff080403, 4.5f, 0xff151212 },
        { "litEdge", varn::litEdge, 0xff2a2828, 1.5f, 0xff2d2b2b },
        { "edgeLo", varn::edgeLo, 0xff1a1919, 1.5f, 0xff1d1c1c },
        { "panelEdge", varn::panelEdge, 0xff1f1e1e, 1.5f, 0xff222121 },
        { "panelHi", varn::panelHi, 0xff1a1a1a, 4.5f, 0xff232323 },
        { "fxPlateGrey", varn::fxPlateGrey, 0xff0d0d0e, 1.5f, 0xff111112 },
        { "wellInnerEdge", varn::wellInnerEdge, 0xff1d1714, 4.5f, 0xff26201d },
        { "plateDiagonal", varn::plateDiagonal, 0xff1e1c1b, 4.5f, 0xff272524 },
        { "segmentHi", varn::segmentHi, 0xff1c1b1a, 4.5f, 0xff252423 },
        { "segmentMid", varn::segmentMid, 0xff151414, 4.5f, 0xff1e1d1d },
        { "segmentLo", varn::segmentLo, 0xff100f0f, 4.5f, 0xff1a1919 },
        { "keyShade", varn::keyShade, 0xff000000, 4.5f, 0xff101010 },
        { "keyWhite", varn::keyWhite, 0xff3b3a3a, 2.5f, 0xff414040 },
        { "keyWhiteLip", varn::keyWhiteLip, 0xff2e2d2d, 2.5f, 0xff333232 },
        { "keyBlack", varn::keyBlack, 0xff040404, 4.5f, 0xff121212 },
        { "keyBlackEdge", varn::keyBlackEdge, 0xff161616, 4.5f, 0xff1f1f1f },
    };
    for (const auto& row : table)
    {
        EXPECT_EQ (hex (row.actual), hex (juce::Colour (row.expected))) << row.name;
        // The line above pins the exported constant, and this one recomputes it from the base. For
        // capHi, 0xff252527 lifted by 1.5 must give 0xff28282a. With both checks, neither a
        // hand-edited constant nor a changed lift formula gets through.
        EXPECT_EQ (hex (shiftLabLightness (row.base, row.dL)), hex (juce::Colour (row.expected))) << row.name;
    }
}

TEST (Palette, LiftKeepsAlphaAndLiftsBlack)
{
    // The lift adds lightness and does not scale it. A multiplied lightness would leave black at
    // 0, while here each channel rises to 0x10.
    EXPECT_EQ (shiftLabLightness (0xff000000, 4.5f), juce::Colour (0xff101010));
    // Same base and amount as the plate row above but with alpha 0x80: the colour part still
    // becomes 1e1e1f and the alpha byte passes through unchanged.
    EXPECT_EQ (shiftLabLightness (0x80151516, 4.5f), juce::Colour (0x801e1e1f));
    // White has no room above it: the clamp keeps it white.
    EXPECT_EQ (shiftLabLightness (0xffffffff, 4.5f), juce::Colour (0xffffffff));
}

TEST (Palette, SurfaceTableHoldsTheTwentySevenSurfacesInOrder)
{
    const auto& surfaces = varn::themeSurfaces();
    // ASSERT and not EXPECT, because the lines below index entry 22 and would read past the end of
    // a shorter table.
    ASSERT_EQ (surfaces.size(), 27u);
    EXPECT_STREQ (surfaces.front().name, "chassis");
    EXPECT_EQ (surfaces.front().colour, varn::chassis);
    // The order is pinned at three positions: the first entry, index 22 and the last, which is
    // index 26. Inserting a surface between them shifts a later position and fails here as well as
    // in the size check.
    EXPECT_STREQ (surfaces[22].name, "litEdge");
    EXPECT_EQ (surfaces[22].colour, varn::litEdge);
    EXPECT_STREQ (surfaces.back().name, "fxPlateGrey");
    EXPECT_EQ (surfaces.back().colour, varn::fxPlateGrey);
}

TEST (Palette, FixedConstantsAndHelpers)
{
    EXPECT_EQ (varn::accent, juce::Colour (0xffff5c00));
    EXPECT_EQ (varn::ink, juce::Colour (0xffe2ddd9));
    EXPECT_EQ (varn::mutedText, juce::Colour (0xff4a453f));
    // The mask drops the alpha byte, so only the RGB part of `warm` is fixed here. The next line
    // then sets an alpha of its own, 0x21, over the same ffecd6.
    EXPECT_EQ (varn::warm.getARGB() & 0xffffffu, 0xffecd6u);
    EXPECT_EQ (varn::withAlphaByte (varn::warm, 0x21), juce::Colour (0x21ffecd6));

    // The alpha is a fraction of 255: 0.6 gives 153, which is 0x99.
    EXPECT_EQ (varn::blackWithAlpha (0.6f), juce::Colour (0x99000000));
    // Fractions outside 0 to 1 are clamped. Without that, -1 or 2 could wrap when turned into a
    // byte and give an unrelated alpha.
    EXPECT_EQ (varn::blackWithAlpha (-1.0f), juce::Colour (0x00000000));
    EXPECT_EQ (varn::blackWithAlpha (2.0f), juce::Colour (0xff000000));

    EXPECT_EQ (varn::operatorColour (0), juce::Colour (0xffff4b00));
    EXPECT_EQ (varn::operatorColour (2), juce::Colour (0xff0022ff));
    // Index 4 comes round to the colour of index 0, and a negative index is valid input too. In
    // C++ `-1 % 4` is -1, so a bare remainder would not be enough to find an entry for it.
    EXPECT_EQ (varn::operatorColour (4), varn::operatorColour (0));
    EXPECT_EQ (varn::operatorColour (-1), juce::Colour (0xffff00d9));
}

TEST (Palette, HuePalettesMatchTheTable)
{
    const std::pair<juce::Colour, juce::uint32> table[] {
        { varn::modGeneratorPalette[0], 0xffb8eaff }, { varn::modGeneratorPalette[1], 0xff66d1ff },
        { varn::modGeneratorPalette[2], 0xff82abe0 }, { varn::modGeneratorPalette[3], 0xff61a5ff },
        { varn::wheelColour, 0xffbfa2e0 },
        { varn::performancePalette[0], 0xffd1a8ff },  { varn::performancePalette[1], 0xffaf84e0 },
        { varn::performancePalette[2], 0xffc08aff },  { varn::performancePalette[3], 0xffc175ff },
        { varn::envelopePalette[0], 0xff61ff64 },     { varn::envelopePalette[1], 0xff6effad },
        { varn::envelopePalette[2], 0xffa2e0bd },
        { varn::macroPalette[0], 0xffffe0b8 },        { varn::macroPalette[1], 0xffe0b67e },
        { varn::macroPalette[2], 0xffedad5a },        { varn::macroPalette[3], 0xffffd261 },
        { varn::macroPalette[4], 0xffe0cd77 },        { varn::macroPalette[5], 0xffe0d955 },
        { varn::macroPalette[6], 0xfffffdb8 },        { varn::macroPalette[7], 0xfffffb91 },
        { varn::expressionPalette[0], 0xffd072e0 },   { varn::expressionPalette[1], 0xffdb8de0 },
        { varn::expressionPalette[2], 0xfffbb8ff },   { varn::expressionPalette[3], 0xfffa94ff },
    };
    // The rows carry no names, so the failure message gives the row index. Counting from 0, entry
    // 4 is the wheel colour and entry 5 is the first performance colour.
    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (hex (table[i].first), hex (juce::Colour (table[i].second))) << "entry " << i;
}

TEST (Palette, UnitBadges)
{
    const auto delay = varn::fxUnitBadge (1);
    EXPECT_EQ (delay.plate, varn::fxPlateGrey);
    EXPECT_EQ (delay.accent, juce::Colour (0xff6c8fff));
    EXPECT_EQ (delay.category, 1);
    EXPECT_STREQ (delay.categoryName, "TIME");
    // The badge's names are C strings, so STREQ compares their characters; comparing the pointers
    // could fail on equal text.
    EXPECT_STREQ (delay.code, "TM-01");

    const auto resonator = varn::fxUnitBadge (25);
    EXPECT_STREQ (resonator.code, "PF-02");
    EXPECT_STREQ (resonator.categoryName, "PITCH & FREQ");
    EXPECT_EQ (resonator.accent, juce::Colour (0xffe58cf2));

    // Types that share a code share the whole badge.
    for (const auto& [a, b] : { std::pair { 2, 9 }, { 6, 19 }, { 13, 20 }, { 7, 14 }, { 7, 24 } })
    {
        // Type 7 appears in two pairs, so 7, 14 and 24 all have to give the same badge.
        EXPECT_STREQ (varn::fxUnitBadge (a).code, varn::fxUnitBadge (b).code) << a << " " << b;
        EXPECT_EQ (varn::fxUnitBadge (a).accent, varn::fxUnitBadge (b).accent) << a << " " << b;
    }

    // Types without a unit get a neutral badge: the grey plate, the soft text colour and category
    // 0. Type 12 lies between types 1 and 25, which do have badges, so a plain range check on the
    // number would not catch it.
    for (const int type : { 0, 12, 26, -3 })
    {
        const auto badge = varn::fxUnitBadge (type);
        EXPECT_EQ (badge.plate, varn::fxPlateGrey) << type;
        EXPECT_EQ (badge.accent, varn::softText) << type;
        EXPECT_EQ (badge.category, 0) << type;
        // STREQ against "" fails on a null pointer, so this also requires the fallback names to be
        // real, empty strings.
        EXPECT_STREQ (badge.categoryName, "") << type;
        EXPECT_STREQ (badge.code, "") << type;
    }
}

TEST (Palette, ContrastAgainstTheSurfaces)
{
    // White against the lightest surface, litEdge.
    const double white = varn::minContrastOnPalette (juce::Colours::white);
    EXPECT_NEAR (white, 14.07, 0.01);
    // This is the WCAG contrast ratio, (lighter + 0.05) / (darker + 0.05), with white's luminance
    // of 1 on top. The lightest surface has the largest divisor and so sets the minimum for white:
    // a luminance of about 0.0246 gives 1.05 / 0.0746, or 14.07.
    const double onLitEdge = 1.05 / (varn::relativeLuminance (varn::litEdge) + 0.05);
    EXPECT_DOUBLE_EQ (white, onLitEdge);

    // The accent is only just above the 4.5 limit used in the next test. A slightly lighter
    // surface could push it below, and legibleOnPalette would then no longer hand it back
    // unchanged.
    EXPECT_NEAR (varn::minContrastOnPalette (varn::accent), 4.55, 0.01);
    EXPECT_DOUBLE_EQ (varn::relativeLuminance (juce::Colours::black), 0.0);
    EXPECT_DOUBLE_EQ (varn::relativeLuminance (juce::Colours::white), 1.0);
    // Alpha is ignored.
    EXPECT_DOUBLE_EQ (varn::minContrastOnPalette (varn::accent.withAlpha (0.2f)), varn::minContrastOnPalette (varn::accent));
}

TEST (Palette, LegibleOnPaletteLightensInTwoPercentSteps)
{
    // The accent already reads: it comes back itself (opaque).
    EXPECT_EQ (varn::legibleOnPalette (varn::accent), varn::accent);
    // The alpha of the input does not survive: an accent at alpha 0x40 comes back fully opaque.
    EXPECT_EQ (varn::legibleOnPalette (varn::accent.withAlpha (juce::uint8 { 0x40 })), varn::accent);

    // Operator C needs 24 steps toward white.
    const auto c = varn::operatorColour (2);
    // Each step mixes from the starting colour, so step 24 is 48 percent white. Mixing 2 percent
    // into the previous result 24 times would reach only about 38 percent and give a different
    // colour.
    const auto step = [&] (int i) { return c.interpolatedWith (juce::Colours::white, 0.02f * static_cast<float> (i)); };
    // Step 23 fails the 4.5 limit and step 24 meets it, so the search has to stop at the first
    // step that reads and not overshoot.
    EXPECT_LT (varn::minContrastOnPalette (step (23)), 4.5);
    EXPECT_GE (varn::minContrastOnPalette (step (24)), 4.5);
    EXPECT_EQ (varn::legibleOnPalette (c), step (24));
}
} // namespace
