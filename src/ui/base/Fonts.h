#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>
#include <vector>

// The editor sets all its text in two embedded families: Barlow Condensed (Regular, Medium,
// SemiBold, Bold) for captions and values, and Space Mono (Regular, Bold) for monospaced text
// and for the characters Barlow lacks. Fonts come from one process-wide cache so that painters
// can ask for them on every paint.
namespace varn
{
// ---- embedded typefaces (made on first use, kept to library unload) ----------------------
juce::Typeface::Ptr monoTypeface (bool bold);
// 0 Regular, 1 Medium, 2 SemiBold, any other value Bold.
juce::Typeface::Ptr barlowTypeface (int weight);
// Barlow Condensed Medium or Bold with tabular figures (the same glyphs, the figures all one
// width); Medium or Bold itself when the tabular copy could not be made.
juce::Typeface::Ptr tabularBarlowTypeface (bool bold);

// True for the four Barlow typefaces and their tabular copies; false for null.
bool isBarlowTypeface (const juce::Typeface* typeface);
inline bool isBarlowTypeface (const juce::Typeface::Ptr& typeface) { return isBarlowTypeface (typeface.get()); }

// The height of the laid-out letter "H" at font height 100, divided by 100.
float capHeightRatio (const juce::Typeface::Ptr& typeface);
// The factor that gives Barlow the cap height of Space Mono Bold (1 when Barlow's is not lower).
float barlowCapScale();

// ---- the font cache -----------------------------------------------------------------------
// The font kinds; each has its factory below.
namespace fontKind
{
inline constexpr int mono = 0;          // Space Mono at 1.15 x the height
inline constexpr int barlow = 1;        // Barlow Condensed, weight by height and bold
inline constexpr int tabular = 2;       // Barlow Condensed with tabular figures
inline constexpr int monoLike = 3;      // Space Mono at the height asked for
inline constexpr int barlowRegular = 4; // Barlow Condensed Regular
} // namespace fontKind

struct FontKey
{
    int kind = 0;
    float height = 0.0f; // as asked for, before any factor of the kind
    bool bold = false;
    float kerning = 0.0f; // the framework's extra kerning factor

    bool operator== (const FontKey& other) const noexcept
    {
        return kind == other.kind && juce::exactlyEqual (height, other.height) && bold == other.bold
               && juce::exactlyEqual (kerning, other.kerning);
    }
};

struct FontKeyHash
{
    size_t operator() (const FontKey& key) const noexcept;
};

using FontFactory = juce::Font (*) (float height, bool bold, float kerning);

struct FontCache
{
    // The cache is emptied as a whole once it holds more than this many fonts.
    static constexpr size_t maxEntries = 256;

    juce::SpinLock lock;
    std::unordered_map<FontKey, juce::Font, FontKeyHash> fonts;
};

// The one process-wide cache, made on first use and released at exit.
FontCache& fontCache();

juce::Font makeMonoFont (float height, bool bold, float kerning);
juce::Font makeBarlowFont (float height, bool bold, float kerning);
juce::Font makeTabularFont (float height, bool bold, float kerning);
juce::Font makeMonoFontLike (float height, bool bold, float kerning);
juce::Font makeBarlowRegularFont (float height, bool bold, float kerning);

// The font of a kind, made by the factory on the first request and copied out of the cache
// on every later one. The factory runs under the cache's lock and must never call
// cachedFont itself.
juce::Font cachedFont (int kind, float height, bool bold, float kerning, FontFactory factory);
// The same with the kind's own factory (an unknown kind gives Barlow).
juce::Font cachedFont (int kind, float height, bool bold = false, float kerning = 0.0f);

// ---- glyph fallback -----------------------------------------------------------------------
// True when Barlow Condensed Medium has a glyph for every non-ASCII character of the text.
bool barlowCoversText (const juce::String& text);
// True when some non-ASCII character is missing in Barlow Medium and present in Space Mono.
bool monoCoversMissingGlyph (const juce::String& text);
// The Space Mono twin of a Barlow font (the cap heights matched, bold for SemiBold and Bold).
juce::Font monoFontLike (const juce::Font& font);
// The font, or its Space Mono twin when it is Barlow and the text needs glyphs that only
// Space Mono has.
juce::Font fontForText (const juce::Font& font, const juce::String& text);
// The width of the text measured in the Space Mono twin of a Barlow font (else in the font).
float monoTwinTextWidth (const juce::Font& font, const juce::String& text);
// A piece of a line set in one font.
struct GlyphRun
{
    juce::String text;
    juce::Font font;
};
// The text cut into runs: characters Barlow covers in the font, the others in its Space Mono
// twin. One run in the font when Barlow covers the whole text.
std::vector<GlyphRun> glyphFallbackRuns (const juce::String& text, const juce::Font& font);
// Appends the text in runs: characters Barlow covers in the font, the others in its twin.
void appendWithGlyphFallback (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                              juce::Colour colour);

// Help and tooltip texts are written with Mac wording; this rewrites them in the wording of
// the platforms the plug-in ships on (shortcut symbols, click words, folder names).
juce::String toPlatformWording (const juce::String& text);
} // namespace varn
