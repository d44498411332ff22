#pragma once

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>
#include <unordered_map>

// The editor's text painters, its memoised text widths and icon paths, the colour helpers
// that pick readable label colours on tinted faces, and the logo.
namespace varn
{
// ---- text painters -----------------------------------------------------------------------
// A Barlow text with a character only Space Mono has is set per glyph: the Barlow characters
// stay in Barlow, only the missing ones take the Space Mono twin (the line keeps its font).
// The text in place in the colour, set so; a text cut with an ellipsis (it does not fit)
// keeps one font, the one the framework's cutting works in.
void drawGlyphFallbackText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                            juce::Justification justification, juce::Colour colour, const juce::Font& font,
                            bool useEllipses = false);
// A dark copy 1 px above, then the text in place.
void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                       juce::Justification justification, juce::Colour colour, const juce::Font& font);
// Two faint copies half a pixel to each side, then the text in place.
void drawSoftBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                       juce::Justification justification, juce::Colour colour, const juce::Font& font,
                       bool useEllipses = false);
// The text in tabular Barlow (figures of one width) at the height.
void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                      juce::Justification justification, float height, juce::Colour colour, float kerning = 0.0f);
// The width of a line set per glyph as the painters above set it.
float glyphFallbackLineWidth (const juce::Font& font, const juce::String& text);
// One line set per glyph and narrowed (never cut) to fit the rectangle's width.
void drawFittedGlyphFallbackLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                                  juce::Justification justification, juce::Colour colour, const juce::Font& font);

// ---- text-width cache ---------------------------------------------------------------------
struct TextWidthKey
{
    const void* typeface = nullptr; // identity only, no reference held
    int style = 0;                  // bit 0 bold, bit 1 italic, bit 2 underlined, bits 8+ metrics kind
    float height = 0.0f;
    float horizontalScale = 1.0f;
    float kerning = 0.0f;
    juce::uint64 features = 0; // hash of the font's OpenType feature settings
    juce::String text;

    bool operator== (const TextWidthKey& other) const noexcept
    {
        return typeface == other.typeface && style == other.style && juce::exactlyEqual (height, other.height)
               && juce::exactlyEqual (horizontalScale, other.horizontalScale) && juce::exactlyEqual (kerning, other.kerning)
               && features == other.features && text == other.text;
    }
};

struct TextWidthKeyHash
{
    size_t operator() (const TextWidthKey& key) const noexcept;
};

struct TextWidthCache
{
    // Cleared as a whole when an insertion finds more than this many widths.
    static constexpr size_t maxEntries = 2048;

    juce::SpinLock lock;
    std::unordered_map<TextWidthKey, float, TextWidthKeyHash> widths;
};

TextWidthCache& textWidthCache();
TextWidthKey textWidthKeyFor (const juce::Font& font, const juce::String& text);

// The width of the text (on one line, trailing spaces included) in the font after the glyph
// fallback; measured once and then looked up. Measured and stored on the message thread only:
// other threads are served what is stored, and a miss there gets the typeface's plain width
// (the framework's shaping is not safe off the message thread), which is not stored.
float cachedTextWidth (const juce::Font& font, const juce::String& text);

// ---- icon paths ---------------------------------------------------------------------------
struct SvgPathHash
{
    size_t operator() (const std::string& text) const noexcept;
};

struct SvgPathCache
{
    // Cleared as a whole when an insertion finds more than this many paths.
    static constexpr size_t maxEntries = 256;

    juce::SpinLock lock;
    std::unordered_map<std::string, juce::Path, SvgPathHash> paths;
};

SvgPathCache& svgPathCache();

// The parsed path of an SVG path text (a text that does not parse gives an empty path).
juce::Path svgIconPath (const char* pathText);

// Empties the font, icon-path and text-width caches; an editor calls it when it closes.
void clearUiCaches();

// ---- colour helpers -----------------------------------------------------------------------
// Luminance with the channel threshold 0.03928.
double colourLuminance (juce::Colour c) noexcept;
double contrastRatio (juce::Colour a, juce::Colour b) noexcept;

// A label colour for the FX page's palette and strips: the legible form of the colour moved
// 60 % toward ink.
juce::Colour mutedLegibleColour (juce::Colour c);
// A value colour that reads (contrast 3) on a display bed tinted toward the colour.
juce::Colour legibleOnTintedBed (juce::Colour c);

// The memo of a colour helper: the first 48 colours asked for keep their answers.
struct LegibleColourMemo
{
    static constexpr int capacity = 48;
    std::array<std::pair<juce::Colour, juce::Colour>, capacity> entries {};
    int count = 0;
};
const LegibleColourMemo& mutedLegibleMemo() noexcept;
const LegibleColourMemo& tintedBedMemo() noexcept;

// ---- logo ---------------------------------------------------------------------------------
// A fresh copy of the wordmark in the accent colour, or its black shadow; null when the
// embedded drawing does not parse.
std::unique_ptr<juce::Drawable> makeLogoDrawable (bool shadowVariant);
// The shared copy, made on the first use.
const juce::Drawable* logoDrawable (bool shadowVariant);
// The wordmark fitted into the rectangle over its shadow 1 px above; the word "VARN" in
// Space Mono when the drawing is missing.
void paintLogo (juce::Graphics& g, juce::Rectangle<float> r);
} // namespace varn
