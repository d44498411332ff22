/*
 * Draws and measures single lines of text with per-glyph font fallback, picks readable colours by
 * contrast and paints the logo. The painters all end in drawGlyphFallbackText or drawRuns, and
 * layOutRuns places its runs with the same cachedTextWidth that callers measure with, so drawn and
 * measured widths agree. A width is looked up under a key built from the font that really sets the
 * text. The font, width and icon-path caches each have their own spin lock and are emptied
 * together by clearUiCaches. The two colour memos take no lock and are not emptied there.
 */
#include "ui/base/TextPaint.h"

#include "ui/base/Plates.h"

#include "VarnResources.h"

#include <cmath>
#include <cstring>

namespace varn
{
namespace
{
constexpr juce::uint64 fnvPrime = 0x100000001b3ull;
constexpr juce::uint64 fnvOffsetBasis = 0xcbf29ce484222325ull;
// The feature hash starts from its own seed, so a font without settings never hashes like
// an empty byte string.
constexpr juce::uint64 featureHashSeed = 0x14650fb0739d0383ull;

// FNV-1a: XOR the byte in, then multiply, letting the product wrap at 64 bits. Passing an earlier
// result as `h` continues that hash, as if the two byte ranges were joined; a size of 0 returns
// `h` unchanged.
juce::uint64 fnv1a (const void* data, size_t size, juce::uint64 h = fnvOffsetBasis) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < size; ++i)
    {
        h ^= bytes[i];
        h *= fnvPrime;
    }
    return h;
}

// Gives the hash the exact bits of the float. Converting the value to an integer would make
// heights 12.25 and 12.5 both hash as 12.
juce::uint32 bitsOf (float v) noexcept
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// The font's OpenType feature settings: the tabular copies of Barlow carry "tnum" on;
// every other font the editor uses runs with the shaper's defaults.
juce::uint64 featureHashOf (const juce::Font& font)
{
    juce::uint64 h = featureHashSeed;
    const auto* typeface = font.getTypefacePtr().get();
    // The tabular copies are recognised by address, not by name. A font without a typeface, like
    // every other font, gets the bare seed.
    if (typeface != nullptr
        && (typeface == tabularBarlowTypeface (false).get() || typeface == tabularBarlowTypeface (true).get()))
    {
        // Four separate characters and no terminating zero, so sizeof gives exactly the 4 bytes of
        // the tag.
        const char tag[4] { 't', 'n', 'u', 'm' };
        const juce::uint32 value = 1;
        h = fnv1a (tag, sizeof tag, h);
        h = fnv1a (&value, sizeof value, h);
    }
    return h;
}

// Bold and italic are read from the style name: an underlined "Bold Italic" gives 1 + 2 + 4 = 7.
// The metrics kind starts at bit 8, clear of these flags.
int styleBitsOf (const juce::Font& font)
{
    const auto style = font.getTypefaceStyle();
    int bits = 0;
    if (style.contains ("Bold"))
        bits |= 1;
    if (style.contains ("Italic") || style.contains ("Oblique"))
        bits |= 2;
    if (font.isUnderlined())
        bits |= 4;
    return bits | (static_cast<int> (font.getMetricsKind()) << 8);
}

// The first answers of a colour helper, looked up by a linear search.
struct ColourMemo : LegibleColourMemo
{
    // The pointer stays valid after later additions, because entries sit in a fixed array and are
    // neither moved nor overwritten.
    const juce::Colour* find (juce::Colour key) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (entries[static_cast<size_t> (i)].first == key)
                return &entries[static_cast<size_t> (i)].second;
        return nullptr;
    }

    // Does not look for duplicates, so call it only after find() has missed. Once the memo is
    // full, further colours are dropped and simply worked out again on each request.
    void remember (juce::Colour key, juce::Colour result) noexcept
    {
        if (count < capacity)
            entries[static_cast<size_t> (count++)] = { key, result };
    }
};

// The two helpers need separate memos because the same key colour has a different answer in each.
ColourMemo& mutedMemo() noexcept
{
    static ColourMemo memo;
    return memo;
}

ColourMemo& bedMemo() noexcept
{
    static ColourMemo memo;
    return memo;
}

juce::Colour opaque (juce::Colour c) noexcept { return c.withAlpha (juce::uint8 { 0xff }); }

// Undoes the sRGB curve for one channel. Byte 10 (0.0392) still falls on the straight part and
// gives about 0.0030; byte 11 (0.0431) already takes the power branch.
double linearChannel (juce::uint8 byte) noexcept
{
    const double v = byte / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
}
} // namespace

namespace
{
    // A line set in runs, each in the font that has its glyphs, on one baseline: the vertical
    // place of the line's first font, the runs side by side, narrowed alike by `scale`.
    struct RunLine
    {
        juce::GlyphArrangement glyphs;
        float width = 0.0f;
    };

    // `runs` must hold at least one run, since the first font sets the baseline. The widths are
    // added up in a first pass because centred and right-aligned lines need the total before the
    // first run can be placed.
    RunLine layOutRuns (const std::vector<GlyphRun>& runs, juce::Rectangle<float> r, juce::Justification justification,
                        float scale)
    {
        RunLine line;
        std::vector<juce::Font> fonts;
        for (const auto& run : runs)
        {
            // Multiplies into the run's own horizontal scale, so a font that is already narrowed
            // keeps its proportion.
            fonts.push_back (run.font.withHorizontalScale (run.font.getHorizontalScale() * scale));
            line.width += cachedTextWidth (fonts.back(), run.text);
        }
        const auto& first = fonts.front();
        float x = r.getX();
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            x = r.getCentreX() - line.width * 0.5f;
        else if (justification.testFlags (juce::Justification::right))
            x = r.getRight() - line.width;
        // Centres the first font's height, then steps down by its ascent: top 10, rectangle height
        // 20, font height 12 and ascent 9 give 10 + 4 + 9 = 23.
        float baseline = r.getY() + (r.getHeight() - first.getHeight()) * 0.5f + first.getAscent();
        if (justification.testFlags (juce::Justification::top))
            baseline = r.getY() + first.getAscent();
        else if (justification.testFlags (juce::Justification::bottom))
            baseline = r.getBottom() - first.getDescent();
        // Advances by the same cached widths that made up the total, so the last run ends exactly
        // where the alignment assumed.
        for (size_t i = 0; i < runs.size(); ++i)
        {
            line.glyphs.addLineOfText (fonts[i], runs[i].text, x, baseline);
            x += cachedTextWidth (fonts[i], runs[i].text);
        }
        return line;
    }

    // The runs of a text whose font would change for one missing glyph; empty when the text
    // is set in one font anyway.
    std::vector<GlyphRun> runsWhereTheFontWouldChange (const juce::Font& font, const juce::String& text)
    {
        if (fontForText (font, text) == font)
            return {};
        return glyphFallbackRuns (text, font);
    }

    void drawRuns (juce::Graphics& g, const std::vector<GlyphRun>& runs, juce::Rectangle<float> r,
                   juce::Justification justification, juce::Colour colour, float scale = 1.0f)
    {
        g.setColour (colour);
        layOutRuns (runs, r, justification, scale).glyphs.draw (g);
    }
} // namespace

void drawGlyphFallbackText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                            juce::Justification justification, juce::Colour colour, const juce::Font& font, bool useEllipses)
{
    // The line is measured only when there are runs and an ellipsis is allowed. Without
    // useEllipses, a line of runs that is too long is drawn at full length, past the rectangle's
    // edge.
    if (const auto runs = runsWhereTheFontWouldChange (font, text);
        ! runs.empty() && ! (useEllipses && glyphFallbackLineWidth (font, text) > r.getWidth()))
    {
        drawRuns (g, runs, r, justification, colour);
        return;
    }
    g.setFont (fontForText (font, text));
    g.setColour (colour);
    g.drawText (text, r, justification, useEllipses);
}

void drawEmbossedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                       juce::Justification justification, juce::Colour colour, const juce::Font& font)
{
    // The dark copy has to come first, so that the coloured text covers it where they overlap.
    drawGlyphFallbackText (g, text, r.translated (0.0f, -1.0f), justification, withAlphaByte (black, 217), font);
    drawGlyphFallbackText (g, text, r, justification, colour, font);
}

void drawSoftBoldText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                       juce::Justification justification, juce::Colour colour, const juce::Font& font, bool useEllipses)
{
    const auto faint = withAlphaByte (colour, 56);
    // Shifting the rectangle leaves its width unchanged, so all three passes make the same choice
    // between runs and an ellipsis and stay aligned.
    drawGlyphFallbackText (g, text, r.translated (-0.5f, 0.0f), justification, faint, font, useEllipses);
    drawGlyphFallbackText (g, text, r.translated (0.5f, 0.0f), justification, faint, font, useEllipses);
    drawGlyphFallbackText (g, text, r, justification, colour, font, useEllipses);
}

void drawTabularText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                      juce::Justification justification, float height, juce::Colour colour, float kerning)
{
    drawGlyphFallbackText (g, text, r, justification, colour, cachedFont (fontKind::tabular, height, false, kerning));
}

float glyphFallbackLineWidth (const juce::Font& font, const juce::String& text)
{
    float width = 0.0f;
    for (const auto& run : glyphFallbackRuns (text, font))
        width += cachedTextWidth (run.font, run.text);
    return width;
}

void drawFittedGlyphFallbackLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r,
                                  juce::Justification justification, juce::Colour colour, const juce::Font& font)
{
    const float width = glyphFallbackLineWidth (font, text);
    const float scale = width > r.getWidth() && width > 0.0f ? juce::jmax (0.0f, r.getWidth()) / width : 1.0f;
    drawRuns (g, glyphFallbackRuns (text, font), r, justification, colour, scale);
}

size_t TextWidthKeyHash::operator() (const TextWidthKey& key) const noexcept
{
    const auto identity = reinterpret_cast<std::uintptr_t> (key.typeface);
    // Multiplication binds tighter than XOR, so each factor scales its own field first. Without
    // the factors, two fields with equal bits would cancel out. A collision costs only time, as
    // operator== decides the match.
    const juce::uint64 h = fnv1a (&identity, sizeof identity) * 7u ^ static_cast<juce::uint64> (bitsOf (key.kerning)) * 1031u
                           ^ static_cast<juce::uint64> (bitsOf (key.horizontalScale)) * 131u
                           ^ static_cast<juce::uint64> (bitsOf (key.height)) * 31u
                           ^ static_cast<juce::uint64> (key.style) * 13u ^ key.features * 8191u
                           ^ static_cast<juce::uint64> (key.text.hashCode64());
    return static_cast<size_t> (h);
}

TextWidthCache& textWidthCache()
{
    static TextWidthCache cache;
    return cache;
}

// Every font property that changes a width must be in the key. A new one has to be added here, in
// operator== and in the hash, or texts of different widths would share an entry.
TextWidthKey textWidthKeyFor (const juce::Font& font, const juce::String& text)
{
    TextWidthKey key;
    key.typeface = font.getTypefacePtr().get();
    key.style = styleBitsOf (font);
    key.height = font.getHeight();
    key.horizontalScale = font.getHorizontalScale();
    key.kerning = font.getExtraKerningFactor();
    key.features = featureHashOf (font);
    key.text = text;
    return key;
}

float cachedTextWidth (const juce::Font& font, const juce::String& text)
{
    // Fallback is resolved before the key is built, so requested fonts that end in the same font
    // share one entry.
    const auto f = fontForText (font, text);
    auto key = textWidthKeyFor (f, text);
    auto& cache = textWidthCache();

    {
        const juce::SpinLock::ScopedLockType lock (cache.lock);
        if (const auto it = cache.widths.find (key); it != cache.widths.end())
            return it->second;
    }

    // The framework's text shaping reads the locale through setlocale(), which is not safe while
    // another thread does the same: widths are measured and stored on the message thread only
    // (where painting and layout run). Elsewhere a miss is answered from the typeface's own
    // advances, without that call, and not stored.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        JUCE_BEGIN_IGNORE_DEPRECATION_WARNINGS
        return f.getStringWidthFloat (text);
        JUCE_END_IGNORE_DEPRECATION_WARNINGS
    }

    // Shaping runs outside the lock; a width stored meanwhile stays.
    const float width = juce::GlyphArrangement::getStringWidth (f, text);

    // The size is tested before inserting, so the map can reach 2049 widths; the next insertion
    // then starts from an empty map. `key` is moved from here and must not be read afterwards.
    const juce::SpinLock::ScopedLockType lock (cache.lock);
    if (cache.widths.size() > TextWidthCache::maxEntries)
        cache.widths.clear();
    cache.widths.emplace (std::move (key), width);
    return width;
}

size_t SvgPathHash::operator() (const std::string& text) const noexcept
{
    return static_cast<size_t> (fnv1a (text.data(), text.size()));
}

SvgPathCache& svgPathCache()
{
    static SvgPathCache cache;
    return cache;
}

// A null text is treated as an empty one. The caller gets its own copy of the path, so clearing
// the cache later does not affect it.
juce::Path svgIconPath (const char* pathText)
{
    std::string text (pathText != nullptr ? pathText : "");
    auto& cache = svgPathCache();

    // Held through the parse as well, unlike in cachedTextWidth, so two threads asking for the
    // same icon do not both parse it.
    const juce::SpinLock::ScopedLockType lock (cache.lock);
    if (const auto it = cache.paths.find (text); it != cache.paths.end())
        return it->second;

    if (cache.paths.size() > SvgPathCache::maxEntries)
        cache.paths.clear();
    // The parse reads `text`, so it must come before the line that moves `text` into the map.
    auto path = juce::Drawable::parseSVGPath (juce::String::fromUTF8 (text.c_str()));
    cache.paths.emplace (std::move (text), path);
    return path;
}

// Each block releases its lock before the next one is taken, so no two are held together and no
// lock order arises. The cache objects themselves stay, and fill again on the next use.
void clearUiCaches()
{
    {
        auto& fonts = fontCache();
        const juce::SpinLock::ScopedLockType lock (fonts.lock);
        fonts.fonts.clear();
    }
    {
        auto& paths = svgPathCache();
        const juce::SpinLock::ScopedLockType lock (paths.lock);
        paths.paths.clear();
    }
    {
        auto& widths = textWidthCache();
        const juce::SpinLock::ScopedLockType lock (widths.lock);
        widths.widths.clear();
    }
}

double colourLuminance (juce::Colour c) noexcept
{
    return 0.2126 * linearChannel (c.getRed()) + 0.7152 * linearChannel (c.getGreen())
           + 0.0722 * linearChannel (c.getBlue());
}

// The order of the arguments does not matter. The 0.05 keeps the division finite for black: white
// on black gives 1.05 / 0.05 = 21, and equal colours give 1.
double contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    const double la = colourLuminance (a), lb = colourLuminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour mutedLegibleColour (juce::Colour c)
{
    auto& memo = mutedMemo();
    if (const auto* known = memo.find (c))
        return *known;

    const auto result = legibleOnPalette (c).interpolatedWith (ink, 0.6f);
    memo.remember (c, result);
    return result;
}

juce::Colour legibleOnTintedBed (juce::Colour c)
{
    auto& memo = bedMemo();
    if (const auto* known = memo.find (c))
        return *known;

    const auto tintedTop = opaque (bedTop.interpolatedWith (c, 0.1f));
    const auto tintedMid = opaque (bedMid.interpolatedWith (c, 0.1f));
    const auto start = opaque (c).interpolatedWith (ink, 0.2f);

    // Ink is the answer if no candidate passes all three contrast tests.
    auto result = ink;
    for (int i = 0; i <= 20; ++i)
    {
        // Moves from `start` to ink in steps of 5 % and stops at the first pass, which keeps as
        // much of the hue as possible. Since `start` is already 20 % ink, step 4 lies 0.2 + 0.8 ×
        // 0.2 = 36 % of the way.
        const auto candidate = opaque (start.interpolatedWith (ink, 0.05f * static_cast<float> (i)));
        if (contrastRatio (candidate, tintedTop) >= 3.0 && contrastRatio (candidate, tintedMid) >= 3.0
            && contrastRatio (candidate, glass) >= 3.0)
        {
            result = candidate;
            break;
        }
    }
    memo.remember (c, result);
    return result;
}

const LegibleColourMemo& mutedLegibleMemo() noexcept { return mutedMemo(); }
const LegibleColourMemo& tintedBedMemo() noexcept { return bedMemo(); }

std::unique_ptr<juce::Drawable> makeLogoDrawable (bool shadowVariant)
{
    auto drawable = juce::Drawable::createFromImageData (varn_res::logo_svg, static_cast<size_t> (varn_res::logo_svgSize));
    if (drawable == nullptr)
        return nullptr;
    // Replaces just this exact colour, so the literal must match the one used in the embedded
    // drawing; otherwise the logo keeps its own colour and the shadow is not black.
    drawable->replaceColour (juce::Colour (0xffff4900), shadowVariant ? withAlphaByte (black, 153) : accent);
    return drawable;
}

// Each variant is parsed only when first asked for. A null result is kept too, so a failed parse
// is not repeated. The statics own the drawings; callers must not delete them.
const juce::Drawable* logoDrawable (bool shadowVariant)
{
    if (shadowVariant)
    {
        static const auto shadow = makeLogoDrawable (true);
        return shadow.get();
    }
    static const auto face = makeLogoDrawable (false);
    return face.get();
}

void paintLogo (juce::Graphics& g, juce::Rectangle<float> r)
{
    // Written as a negated test so that a NaN size also returns here, as does an empty rectangle.
    if (! (r.getWidth() > 0.0f && r.getHeight() > 0.0f))
        return;

    if (const auto* face = logoDrawable (false))
    {
        // The margin of 2 takes in the shadow, which reaches 1 px above the rectangle; testing `r`
        // alone could skip a repaint of that strip.
        if (! g.clipRegionIntersects (grownRect (r, 2.0f).getSmallestIntegerContainer()))
            return;
        if (const auto* shadow = logoDrawable (true))
            shadow->drawWithin (g, r.translated (0.0f, -1.0f), juce::RectanglePlacement::centred, 1.0f);
        face->drawWithin (g, r, juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    g.setColour (accent);
    g.setFont (cachedFont (fontKind::mono, 1.15f * r.getHeight(), true));
    g.drawText ("VARN", r, juce::Justification::centred, true);
}
} // namespace varn
