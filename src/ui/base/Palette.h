#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The editor's one theme: a dark, warm-grey chassis with a single orange accent. Fixed
// colours are plain constants; the "lifted" surfaces are their base colours raised in CIE
// lightness L*, computed once while the library loads (so they stay in step with the lift
// function, and a panel can lift colours of its own the same way at run time).
namespace varn
{
// The lift: the colour's CIE L* raised by dL (alpha kept).
juce::Colour shiftLabLightness (juce::uint32 argb, float dL) noexcept;

// Black with alpha round(clamp(alpha, 0, 1) x 255).
juce::Colour blackWithAlpha (float alpha) noexcept;

// ---- fixed constants ---------------------------------------------------------------------
inline const juce::Colour accent { 0xffff5c00 };
inline const juce::Colour ink { 0xffe2ddd9 };
inline const juce::Colour brightText { 0xffeee7de };
inline const juce::Colour dimText { 0xffa59e98 };
inline const juce::Colour softText { 0xffc3bdb8 };
inline const juce::Colour onAccentText { 0xff120500 };
inline const juce::Colour mutedText { 0xff4a453f };
inline const juce::Colour accentText { 0xffff8a3d };
inline const juce::Colour amber { 0xffffb400 };
inline const juce::Colour offCaption { 0xffd8d0c6 };
inline const juce::Colour paleText { 0xffefe8de };
inline const juce::Colour accentSoft { 0xffe2a07a };
inline const juce::Colour highlight { 0xfff2f0ee };
inline const juce::Colour accentDeep { 0xffc43800 };
inline const juce::Colour alarm { 0xffff2e2e };
inline const juce::Colour ledDark { 0xff1c0b04 };
inline const juce::Colour black { 0xff000000 };
// Only ever used at low alphas (0x0d to 0x21), for lit highlight lines.
inline const juce::Colour warm { 0xffffecd6 };

// Further fixed values of the keyboard bar's key painters and of a few panel helpers.
inline const juce::Colour keyLitDeep { 0xffe0702e };
inline const juce::Colour keyLitPale { 0xffff9a5c };
inline const juce::Colour keyCaption { 0xffb5aea8 };
inline const juce::Colour keyControlPink { 0xffffa294 };
inline const juce::Colour paleYellow { 0xfffff2a8 };

// A colour with its alpha byte replaced.
inline juce::Colour withAlphaByte (juce::Colour c, int alpha) noexcept
{
    return c.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, alpha)));
}

// ---- lifted theme surfaces (the surface table, in its order) ------------------------------
inline const juce::Colour chassis = shiftLabLightness (0xff09090a, 4.5f);
inline const juce::Colour chassisTop = shiftLabLightness (0xff0c0c0d, 4.5f);
inline const juce::Colour chassisLo = shiftLabLightness (0xff070707, 4.5f);
inline const juce::Colour well = shiftLabLightness (0xff0c0c0d, 4.5f);
inline const juce::Colour wellTop = shiftLabLightness (0xff09090a, 4.5f);
inline const juce::Colour wellBot = shiftLabLightness (0xff0e0e0f, 4.5f);
inline const juce::Colour plate = shiftLabLightness (0xff151516, 4.5f);
inline const juce::Colour plateTop = shiftLabLightness (0xff1c1c1d, 4.5f);
inline const juce::Colour plateLo = shiftLabLightness (0xff111112, 4.5f);
inline const juce::Colour capHi = shiftLabLightness (0xff252527, 1.5f);
inline const juce::Colour capMid = shiftLabLightness (0xff1c1c1d, 4.5f);
inline const juce::Colour capLo = shiftLabLightness (0xff131314, 4.5f);
inline const juce::Colour glass = shiftLabLightness (0xff0f0704, 4.5f);
inline const juce::Colour glassTop = shiftLabLightness (0xff1d0d05, 4.5f);
inline const juce::Colour lcdTop = shiftLabLightness (0xff060403, 4.5f);
inline const juce::Colour cellTop = shiftLabLightness (0xff18181a, 4.5f);
inline const juce::Colour cellBot = shiftLabLightness (0xff121213, 4.5f);
inline const juce::Colour slot = shiftLabLightness (0xff070707, 4.5f);
inline const juce::Colour bedTop = shiftLabLightness (0xff1f0e05, 4.5f);
inline const juce::Colour bedMid = shiftLabLightness (0xff110804, 4.5f);
inline const juce::Colour bedBot = shiftLabLightness (0xff100e0d, 4.5f);
inline const juce::Colour bedEdge = shiftLabLightness (0xff080403, 4.5f);
inline const juce::Colour litEdge = shiftLabLightness (0xff2a2828, 1.5f);
inline const juce::Colour edgeLo = shiftLabLightness (0xff1a1919, 1.5f);
inline const juce::Colour panelEdge = shiftLabLightness (0xff1f1e1e, 1.5f);
inline const juce::Colour panelHi = shiftLabLightness (0xff1a1a1a, 4.5f);
inline const juce::Colour fxPlateGrey = shiftLabLightness (0xff0d0d0e, 1.5f);

// ---- further lifted colours ---------------------------------------------------------------
inline const juce::Colour wellInnerEdge = shiftLabLightness (0xff1d1714, 4.5f);
inline const juce::Colour plateDiagonal = shiftLabLightness (0xff1e1c1b, 4.5f);
inline const juce::Colour segmentHi = shiftLabLightness (0xff1c1b1a, 4.5f);
inline const juce::Colour segmentMid = shiftLabLightness (0xff151414, 4.5f);
inline const juce::Colour segmentLo = shiftLabLightness (0xff100f0f, 4.5f);
inline const juce::Colour keyShade = shiftLabLightness (0xff000000, 4.5f);
inline const juce::Colour keyWhite = shiftLabLightness (0xff3b3a3a, 2.5f);
inline const juce::Colour keyWhiteLip = shiftLabLightness (0xff2e2d2d, 2.5f);
inline const juce::Colour keyBlack = shiftLabLightness (0xff040404, 4.5f);
inline const juce::Colour keyBlackEdge = shiftLabLightness (0xff161616, 4.5f);

// The operator colour of index & 3 (0 A, 1 B, 2 C, 3 D).
juce::Colour operatorColour (int index) noexcept;

// ---- the hue palettes the modulation sources take their colours from ----------------------
// Each entry is juce::Colour::fromHSV (degrees / 360, saturation, value, 1).
extern const std::array<juce::Colour, 4> modGeneratorPalette; // MOD 1-4
extern const juce::Colour wheelColour;                        // WHEEL
extern const std::array<juce::Colour, 4> performancePalette;  // VEL, NOTE, AT, RND
extern const std::array<juce::Colour, 3> envelopePalette;     // ENV2-ENV4
extern const std::array<juce::Colour, 8> macroPalette;        // M1-M8
extern const std::array<juce::Colour, 4> expressionPalette;   // BEND, KEY, PRESSURE, SLIDE

// ---- FX unit badges -----------------------------------------------------------------------
struct FxUnitBadge
{
    juce::Colour plate;
    juce::Colour accent;
    int category = 0;
    const char* categoryName = "";
    const char* code = "";
};

// The badge of an FX type; NONE, RINGMOD and any value outside 1..25 give the empty badge.
FxUnitBadge fxUnitBadge (int fxType) noexcept;

// ---- legibility ---------------------------------------------------------------------------
struct ThemeSurface
{
    const char* name;
    juce::Colour colour;
};

// The 27 named surfaces text is judged against, built once on first use.
const std::vector<ThemeSurface>& themeSurfaces();

// Relative luminance (sRGB channels linearised from 0.04045 up).
double relativeLuminance (juce::Colour c) noexcept;

// The lowest contrast ratio of the colour against the theme surfaces (alpha ignored).
double minContrastOnPalette (juce::Colour c);

// The colour lightened in steps of 2 % toward white until it reads (contrast 4.5) on every
// surface, made opaque; ink when even white would not.
juce::Colour legibleOnPalette (juce::Colour c);
} // namespace varn
