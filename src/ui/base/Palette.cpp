/*
 * Turns base colours into the editor's lifted surfaces, hue palettes and FX badges, and finds text
 * colours that read on those surfaces. The lift goes from bytes to linear light, on to Lab and
 * back in single precision, while the luminance side has its own curve in double precision.
 * Legibility runs as a chain: legibleOnPalette tries candidates, minContrastOnPalette rates each
 * one against the surface table, and relativeLuminance supplies both sides of the ratio.
 */
#include "ui/base/Palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varn
{
namespace
{
// sRGB byte to linear light, in single precision as the lift works.
float linearFromByte (juce::uint8 byte) noexcept
{
    const float c = static_cast<float> (byte) / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow ((c + 0.055f) / 1.055f, 2.4f);
}

// Encodes linear light as an sRGB byte. The lift can push a channel below 0 or above 1, so the
// clamp comes first: 1.2 ends as 255 and -0.1 as 0.
juce::uint8 byteFromLinear (float v) noexcept
{
    v = std::clamp (v, 0.0f, 1.0f);
    v = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f;
    return static_cast<juce::uint8> (std::clamp (static_cast<int> (std::lround (v * 255.0f)), 0, 255));
}

// The Lab curve: a cube root, with a straight line near zero. labForward (0) is 0.13793103 (16 /
// 116), which makes the L* of black 0.
float labForward (float t) noexcept { return t > 0.008856f ? std::cbrt (t) : 7.787f * t + 0.13793103f; }
// Undoes labForward. Its threshold 0.206897 is the cube root of labForward's 0.008856, so an
// unchanged value goes back through the branch it came by; the two thresholds must be changed
// together.
float labInverse (float x) noexcept { return x > 0.206897f ? x * x * x : (x - 0.13793103f) / 7.787f; }

juce::Colour hsv (float degrees, float saturation, float value) noexcept
{
    return juce::Colour::fromHSV (degrees / 360.0f, saturation, value, 1.0f);
}

// Relative luminance with the channel threshold compared in single precision and the
// curve in double precision.
double channelLuminance (juce::uint8 byte) noexcept
{
    // Byte 10 (0.0392) takes the straight part, byte 11 (0.0431) the curve.
    const float c = static_cast<float> (byte) / 255.0f;
    if (c <= 0.04045f)
        return static_cast<double> (c) / 12.92;
    return std::pow ((static_cast<double> (c) + 0.055) / 1.055, 2.4);
}
} // namespace

juce::Colour shiftLabLightness (juce::uint32 argb, float dL) noexcept
{
    const juce::Colour base (argb);
    const float r = linearFromByte (base.getRed());
    const float g = linearFromByte (base.getGreen());
    const float b = linearFromByte (base.getBlue());

    // To CIE Lab (D65 white).
    const float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f;
    const float y = 0.2126729f * r + 0.7151522f * g + 0.072175f * b;
    const float z = (0.0193339f * r + 0.119192f * g + 0.9503041f * b) / 1.08883f;
    const float fx = labForward (x), fy = labForward (y), fz = labForward (z);
    const float lightness = 116.0f * fy - 16.0f;
    const float la = 500.0f * (fx - fy);
    const float lb = 200.0f * (fy - fz);

    // Raise L* and come back; out-of-gamut channels are only clamped.
    const float fy2 = (lightness + dL + 16.0f) / 116.0f;
    // a* and b* are kept as distances from fy, so the lift moves all three values by dL / 116.
    // Black raised by 4.5 has fx2 = fy2 = fz2 = 20.5 / 116 = 0.1767, which comes back as 0.00498
    // of linear light and as byte 16 in each channel.
    const float fx2 = la / 500.0f + fy2;
    const float fz2 = fy2 - lb / 200.0f;
    const float x2 = labInverse (fx2) * 0.95047f;
    const float y2 = labInverse (fy2);
    const float z2 = labInverse (fz2) * 1.08883f;

    const float r2 = 3.2404542f * x2 - 1.5371385f * y2 - 0.4985314f * z2;
    const float g2 = -0.969266f * x2 + 1.8760108f * y2 + 0.041556f * z2;
    const float b2 = 0.0556434f * x2 - 0.2040259f * y2 + 1.0572252f * z2;

    return juce::Colour (byteFromLinear (r2), byteFromLinear (g2), byteFromLinear (b2), base.getAlpha());
}

juce::Colour blackWithAlpha (float alpha) noexcept
{
    // Halves round away from zero: 0.5 x 255 = 127.5 gives 128.
    const auto a = std::lround (std::clamp (alpha, 0.0f, 1.0f) * 255.0f);
    return juce::Colour (juce::uint8 { 0 }, juce::uint8 { 0 }, juce::uint8 { 0 }, static_cast<juce::uint8> (a));
}

juce::Colour operatorColour (int index) noexcept
{
    static constexpr juce::uint32 colours[] { 0xffff4b00, 0xffc8ff00, 0xff0022ff, 0xffff00d9 };
    // The mask keeps every index inside the table: 4 gives the first colour again, -1 the last.
    return juce::Colour (colours[index & 3]);
}

// The header's extern declarations give these constants external linkage; a const at namespace
// scope is otherwise local to its file. They are built at load time, so static initialisers in
// other files must not count on them being ready.
const std::array<juce::Colour, 4> modGeneratorPalette { hsv (198, 0.28f, 1.0f), hsv (198, 0.60f, 1.0f),
                                                        hsv (214, 0.42f, 0.88f), hsv (214, 0.62f, 1.0f) };
const juce::Colour wheelColour = hsv (268, 0.28f, 0.88f);
const std::array<juce::Colour, 4> performancePalette { hsv (268, 0.34f, 1.0f), hsv (268, 0.41f, 0.88f),
                                                       hsv (268, 0.46f, 1.0f), hsv (273, 0.54f, 1.0f) };
const std::array<juce::Colour, 3> envelopePalette { hsv (121, 0.62f, 1.0f), hsv (146, 0.57f, 1.0f),
                                                    hsv (146, 0.28f, 0.88f) };
const std::array<juce::Colour, 8> macroPalette { hsv (34, 0.28f, 1.0f),  hsv (34, 0.44f, 0.88f), hsv (34, 0.62f, 0.93f),
                                                 hsv (43, 0.62f, 1.0f),  hsv (49, 0.47f, 0.88f), hsv (57, 0.62f, 0.88f),
                                                 hsv (58, 0.28f, 1.0f),  hsv (58, 0.43f, 1.0f) };
const std::array<juce::Colour, 4> expressionPalette { hsv (291, 0.49f, 0.88f), hsv (296, 0.37f, 0.88f),
                                                      hsv (297, 0.28f, 1.0f), hsv (297, 0.42f, 1.0f) };

// Looks the type up in a table that starts at type 1: type 7 reads rows[6], so category 4,
// DYNAMICS, and code DY-01. Types 7, 14 and 24 all carry DY-01, so a code does not identify a
// type.
FxUnitBadge fxUnitBadge (int fxType) noexcept
{
    struct Row
    {
        const char* code;
        int category;
        juce::uint32 accent;
    };
    static constexpr const char* categoryNames[] { "", "TIME", "MODULATION", "DRIVE", "DYNAMICS", "TONE", "PITCH & FREQ" };
    // Indexed by FX type 1..25; a zero accent stands for the empty badge.
    static constexpr Row rows[] {
        { "TM-01", 1, 0xff6c8fff }, { "TM-02", 1, 0xff3c9bff }, { "MD-01", 2, 0xff78de50 }, { "MD-02", 2, 0xffb8ff00 },
        { "MD-03", 2, 0xffc2d632 }, { "DR-01", 3, 0xffff2a1e }, { "DY-01", 4, 0xfff6d77a }, { "DR-02", 3, 0xffdc5f38 },
        { "TM-02", 1, 0xff3c9bff }, { "TN-01", 5, 0xffb9bec4 }, { "TN-02", 5, 0xffeef0f2 }, { "", 0, 0 },
        { "PF-01", 6, 0xffff86c8 }, { "DY-01", 4, 0xfff6d77a }, { "TM-03", 1, 0xff8c98a1 }, { "MD-04", 2, 0xff30e0b8 },
        { "DY-04", 4, 0xffe2923e }, { "DY-03", 4, 0xff30e0b8 }, { "DR-01", 3, 0xffff2a1e }, { "PF-01", 6, 0xffff86c8 },
        { "DR-03", 3, 0xffff5462 }, { "DY-02", 4, 0xfff0b43c }, { "TM-04", 1, 0xff2fd0dc }, { "DY-01", 4, 0xfff6d77a },
        { "PF-02", 6, 0xffe58cf2 },
    };

    // The empty badge is also the start of a full one: the plate stays fxPlateGrey for every type.
    FxUnitBadge badge { fxPlateGrey, softText, 0, "", "" };
    if (fxType < 1 || fxType > 25)
        return badge;

    const auto& row = rows[fxType - 1];
    if (row.accent == 0)
        return badge;

    badge.accent = juce::Colour (row.accent);
    badge.category = row.category;
    badge.categoryName = categoryNames[row.category];
    badge.code = row.code;
    return badge;
}

// minContrastOnPalette takes the worst of these entries, so a lighter surface added here can make
// legibleOnPalette lighten its colours further.
const std::vector<ThemeSurface>& themeSurfaces()
{
    static const std::vector<ThemeSurface> table {
        { "chassis", chassis },     { "chassisTop", chassisTop }, { "chassisLo", chassisLo }, { "well", well },
        { "wellTop", wellTop },     { "wellBot", wellBot },       { "plate", plate },         { "plateTop", plateTop },
        { "plateLo", plateLo },     { "capHi", capHi },           { "capMid", capMid },       { "capLo", capLo },
        { "glass", glass },         { "glassTop", glassTop },     { "lcdTop", lcdTop },       { "cellTop", cellTop },
        { "cellBot", cellBot },     { "slot", slot },             { "bedTop", bedTop },       { "bedMid", bedMid },
        { "bedBot", bedBot },       { "bedEdge", bedEdge },       { "litEdge", litEdge },     { "edgeLo", edgeLo },
        { "panelEdge", panelEdge }, { "panelHi", panelHi },       { "fxPlateGrey", fxPlateGrey },
    };
    return table;
}

double relativeLuminance (juce::Colour c) noexcept
{
    return 0.2126 * channelLuminance (c.getRed()) + 0.7152 * channelLuminance (c.getGreen())
           + 0.0722 * channelLuminance (c.getBlue());
}

double minContrastOnPalette (juce::Colour c)
{
    const double l1 = relativeLuminance (c);
    double lowest = 1e9;
    for (const auto& surface : themeSurfaces())
    {
        const double l2 = relativeLuminance (surface.colour);
        // The lighter of the two goes on top, so the ratio is at least 1 whichever of them is the
        // text. Against a surface of luminance 0.005, text needs 4.5 x 0.055 - 0.05 = 0.1975 to
        // reach 4.5.
        lowest = std::min (lowest, (std::max (l1, l2) + 0.05) / (std::min (l1, l2) + 0.05));
    }
    return lowest;
}

juce::Colour legibleOnPalette (juce::Colour c)
{
    // Each candidate is mixed from c itself, not from the one before: step 0 is c, step 10 has 20
    // % white, step 50 is white. The first to pass is returned, so the colour is lightened no more
    // than needed.
    for (int i = 0; i <= 50; ++i)
    {
        const auto candidate = c.interpolatedWith (juce::Colours::white, 0.02f * static_cast<float> (i)).withAlpha (juce::uint8 { 0xff });
        if (minContrastOnPalette (candidate) >= 4.5)
            return candidate;
    }
    return ink;
}
} // namespace varn
