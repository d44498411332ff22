/*
 * Turns the embedded font data into typefaces and sized fonts, and picks Space Mono where Barlow
 * has no glyph. Typefaces are made once and kept, so they can be recognised later by pointer
 * alone. A request goes from cachedFont to a factory, which picks the typeface and sets the
 * height, and the result stays in a shared map that hands out copies. The fallback functions start
 * from a finished Barlow font, recover the size and weight asked for and request the matching
 * Space Mono font from the same cache.
 */
#include "ui/base/Fonts.h"

#include "ui/base/TabularFigures.h"

#include "VarnResources.h"

namespace varn
{
namespace
{
// The first typeface makes the framework's font list, which reads the font folders of the
// system's configuration ("~/.fonts" among them): "~" is the platform layer's home folder
// (platform/FrameworkFolders.h).
juce::Typeface::Ptr typefaceOf (const void* data, size_t size)
{
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    return typefaceOf (data, static_cast<size_t> (size));
}

// When the tabular copy can't be made, this returns the very typeface barlowTypeface holds, not a
// second load of the same data, so pointer comparisons still recognise it as Barlow.
juce::Typeface::Ptr loadTabularTypeface (const char* data, int size, int fallbackWeight)
{
    const auto copy = makeTabularFigureFont (data, static_cast<size_t> (size));
    if (! copy.isEmpty())
        if (auto typeface = typefaceOf (copy.getData(), copy.getSize()))
            return typeface;
    return barlowTypeface (fallbackWeight);
}

// A font of the typeface at the height (point height left unset); the framework's default
// font at that height when the typeface could not be made.
juce::Font fontOf (const juce::Typeface::Ptr& typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (juce::FontOptions (height));
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

bool isStrongBarlow (const juce::Typeface* typeface)
{
    return typeface != nullptr
           && (typeface == barlowTypeface (2).get() || typeface == barlowTypeface (3).get()
               || typeface == tabularBarlowTypeface (true).get());
}

// Medium answers for the whole family, so a text gets the same fallback whatever weight it is set
// in. If Medium could not be loaded, no character counts as covered.
bool barlowHasGlyph (juce::juce_wchar c)
{
    const auto typeface = barlowTypeface (1);
    return typeface != nullptr && typeface->getNominalGlyphForCodepoint (c).has_value();
}

bool monoHasGlyph (juce::juce_wchar c)
{
    const auto typeface = monoTypeface (false);
    return typeface != nullptr && typeface->getNominalGlyphForCodepoint (c).has_value();
}

juce::String fromCodepoints (std::initializer_list<juce::juce_wchar> codepoints)
{
    juce::String s;
    for (auto c : codepoints)
        s += juce::String::charToString (c);
    return s;
}
} // namespace

juce::Typeface::Ptr monoTypeface (bool bold)
{
    if (bold)
    {
        static const auto typeface = loadTypeface (varn_res::SpaceMono_700Bold_ttf, varn_res::SpaceMono_700Bold_ttfSize);
        return typeface;
    }
    static const auto typeface = loadTypeface (varn_res::SpaceMono_400Regular_ttf, varn_res::SpaceMono_400Regular_ttfSize);
    return typeface;
}

juce::Typeface::Ptr barlowTypeface (int weight)
{
    switch (weight)
    {
        case 0:
        {
            static const auto typeface = loadTypeface (varn_res::BarlowCondensed_400Regular_ttf,
                                                       varn_res::BarlowCondensed_400Regular_ttfSize);
            return typeface;
        }
        case 1:
        {
            static const auto typeface = loadTypeface (varn_res::BarlowCondensed_500Medium_ttf,
                                                       varn_res::BarlowCondensed_500Medium_ttfSize);
            return typeface;
        }
        case 2:
        {
            static const auto typeface = loadTypeface (varn_res::BarlowCondensed_600SemiBold_ttf,
                                                       varn_res::BarlowCondensed_600SemiBold_ttfSize);
            return typeface;
        }
        default:
        {
            static const auto typeface = loadTypeface (varn_res::BarlowCondensed_700Bold_ttf,
                                                       varn_res::BarlowCondensed_700Bold_ttfSize);
            return typeface;
        }
    }
}

juce::Typeface::Ptr tabularBarlowTypeface (bool bold)
{
    if (bold)
    {
        static const auto typeface = loadTabularTypeface (varn_res::BarlowCondensed_700Bold_ttf,
                                                          varn_res::BarlowCondensed_700Bold_ttfSize, 3);
        return typeface;
    }
    static const auto typeface = loadTabularTypeface (varn_res::BarlowCondensed_500Medium_ttf,
                                                      varn_res::BarlowCondensed_500Medium_ttfSize, 1);
    return typeface;
}

bool isBarlowTypeface (const juce::Typeface* typeface)
{
    if (typeface == nullptr)
        return false;
    for (int weight = 0; weight < 4; ++weight)
        if (typeface == barlowTypeface (weight).get())
            return true;
    return typeface == tabularBarlowTypeface (false).get() || typeface == tabularBarlowTypeface (true).get();
}

// Lays out an H at height 100 and measures its outline, so an outline 70 units high gives 0.7. A
// null typeface gives 0, which barlowCapScale takes as no measurement.
float capHeightRatio (const juce::Typeface::Ptr& typeface)
{
    if (typeface == nullptr)
        return 0.0f;
    // The outline's own height: the framework's glyph boxes are the font's line box, the same
    // for every letter.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (fontOf (typeface, 100.0f), "H", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight() / 100.0f;
}

// Divides Space Mono Bold's ratio by the smaller of Barlow SemiBold's and Medium's: with ratios of
// 0.72 and 0.6, Barlow is set 1.2 times as high. A missing typeface has ratio 0, which fails one
// of the two tests and leaves the factor at 1.
float barlowCapScale()
{
    static const float scale = []
    {
        const float m = std::min (capHeightRatio (barlowTypeface (2)), capHeightRatio (barlowTypeface (1)));
        const float s = capHeightRatio (monoTypeface (true));
        return m > 0.0f && s > m ? s / m : 1.0f;
    }();
    return scale;
}

size_t FontKeyHash::operator() (const FontKey& key) const noexcept
{
    // Multiplying before each xor makes a field's position count. A field may be hashed here only
    // if operator== compares it too, or equal keys could get different hashes and miss each other.
    size_t h = std::hash<int> {}(key.kind);
    h = h * 1000003u ^ std::hash<float> {}(key.height);
    h = h * 1000003u ^ std::hash<bool> {}(key.bold);
    h = h * 1000003u ^ std::hash<float> {}(key.kerning);
    return h;
}

FontCache& fontCache()
{
    static FontCache cache;
    return cache;
}

juce::Font makeMonoFont (float height, bool bold, float)
{
    return fontOf (monoTypeface (bold), height * 1.15f);
}

// The 8 px test reads the height asked for, before the cap scale: 7.9 takes Bold even with bold
// false, while 8.0 takes Medium or SemiBold.
juce::Font makeBarlowFont (float height, bool bold, float kerning)
{
    // Small captions are always Bold: the lighter weights break up below 8 px.
    const int weight = height < 8.0f ? 3 : (bold ? 2 : 1);
    return fontOf (barlowTypeface (weight), height * barlowCapScale()).withExtraKerningFactor (kerning);
}

juce::Font makeTabularFont (float height, bool bold, float kerning)
{
    return fontOf (tabularBarlowTypeface (bold), height * barlowCapScale()).withExtraKerningFactor (kerning);
}

juce::Font makeMonoFontLike (float height, bool bold, float kerning)
{
    return fontOf (monoTypeface (bold), height).withExtraKerningFactor (kerning);
}

juce::Font makeBarlowRegularFont (float height, bool, float kerning)
{
    return fontOf (barlowTypeface (0), height * barlowCapScale()).withExtraKerningFactor (kerning);
}

// The key holds the kind but not the factory, so a kind must come with the same factory in each
// call; otherwise whichever call fills the entry first decides for the others.
juce::Font cachedFont (int kind, float height, bool bold, float kerning, FontFactory factory)
{
    auto& cache = fontCache();
    const FontKey key { kind, height, bold, kerning };

    // Held through the lookup, the clearing and the factory call, so two threads can't change the
    // map at once. The spin lock is not re-entrant: a factory that came back here would wait on
    // itself forever.
    const juce::SpinLock::ScopedLockType lock (cache.lock);
    if (const auto it = cache.fonts.find (key); it != cache.fonts.end())
        return it->second;

    // Bounded without bookkeeping: past the limit the whole map goes. Fonts handed out
    // earlier share their state by reference count and stay valid.
    if (cache.fonts.size() > FontCache::maxEntries)
        cache.fonts.clear();

    // The map peaks at 257 fonts: a miss at 256 passes the limit test and adds one, and the next
    // miss finds 257 and clears before it inserts.
    auto font = factory (height, bold, kerning);
    cache.fonts.emplace (key, font);
    return font;
}

juce::Font cachedFont (int kind, float height, bool bold, float kerning)
{
    switch (kind)
    {
        case fontKind::mono: return cachedFont (kind, height, bold, kerning, makeMonoFont);
        case fontKind::tabular: return cachedFont (kind, height, bold, kerning, makeTabularFont);
        case fontKind::monoLike: return cachedFont (kind, height, bold, kerning, makeMonoFontLike);
        case fontKind::barlowRegular: return cachedFont (kind, height, bold, kerning, makeBarlowRegularFont);
        default: return cachedFont (fontKind::barlow, height, bold, kerning, makeBarlowFont);
    }
}

bool barlowCoversText (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 128 && ! barlowHasGlyph (c))
            return false;
    }
    return true;
}

bool monoCoversMissingGlyph (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 128 && ! barlowHasGlyph (c) && monoHasGlyph (c))
            return true;
    }
    return false;
}

// Undoes the cap scale to get back the height first asked for: with a factor of 1.2, a Barlow font
// made for height 10 is 12 high and its twin is 10 high. The font passed must be a Barlow one
// carrying that factor, or the division has nothing to undo.
juce::Font monoFontLike (const juce::Font& font)
{
    const auto typeface = font.getTypefacePtr();
    return cachedFont (fontKind::monoLike, font.getHeight() / barlowCapScale(), isStrongBarlow (typeface.get()),
                       font.getExtraKerningFactor(), makeMonoFontLike);
}

// Switches the text as a whole, ASCII letters included, so it stays in one face. A character that
// neither family has doesn't cause the switch.
juce::Font fontForText (const juce::Font& font, const juce::String& text)
{
    if (isBarlowTypeface (font.getTypefacePtr()) && ! barlowCoversText (text) && monoCoversMissingGlyph (text))
        return monoFontLike (font);
    return font;
}

float monoTwinTextWidth (const juce::Font& font, const juce::String& text)
{
    if (isBarlowTypeface (font.getTypefacePtr()))
        return juce::GlyphArrangement::getStringWidth (monoFontLike (font), text);
    return juce::GlyphArrangement::getStringWidth (font, text);
}

// Unlike fontForText, this sends a character to the twin even when Space Mono lacks it too.
std::vector<GlyphRun> glyphFallbackRuns (const juce::String& text, const juce::Font& font)
{
    if (barlowCoversText (text))
        return { { text, font } };

    // Runs of characters with the same coverage, each in the font that has their glyphs.
    std::vector<GlyphRun> runs;
    juce::String run;
    bool runCovered = true;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool covered = c < 128 || barlowHasGlyph (c);
        // The first character can't close a run because run is still empty, so the starting value
        // of runCovered doesn't matter. With two arrows that Barlow lacks between A and B, the
        // runs are A, both arrows, and B.
        if (run.isNotEmpty() && covered != runCovered)
        {
            runs.push_back ({ run, runCovered ? font : monoFontLike (font) });
            run.clear();
        }
        runCovered = covered;
        run += juce::String::charToString (c);
    }
    if (run.isNotEmpty())
        runs.push_back ({ run, runCovered ? font : monoFontLike (font) });
    return runs;
}

void appendWithGlyphFallback (juce::AttributedString& target, const juce::String& text, const juce::Font& font,
                              juce::Colour colour)
{
    for (const auto& run : glyphFallbackRuns (text, font))
        target.append (run.text, run.font, colour);
}

juce::String toPlatformWording (const juce::String& text)
{
    // Matching is case-sensitive, so the click wording is listed in both cases and a mixed-case
    // Cmd-Click passes through unchanged. Shift, command and Z become CTRL+SHIFT+Z, while a shift
    // symbol on its own is kept.
    static const juce::String shiftCommand = fromCodepoints ({ 0x21e7, 0x2318 });
    static const juce::String command = fromCodepoints ({ 0x2318 });

    // The two-symbol shortcut goes first, or its command symbol would become CTRL+ after the
    // shift symbol.
    return text.replace (shiftCommand, "CTRL+SHIFT+")
        .replace (command, "CTRL+")
        .replace ("CMD-CLICK", "CTRL-CLICK")
        .replace ("cmd-click", "ctrl-click")
        .replace ("~/Music/VARN/", "Documents\\VARN\\")
        .replace ("Finder", "Explorer");
}
} // namespace varn
