// The embedded fonts, the font cache, the glyph fallback to Space Mono and the platform
// wording of help texts.
#include "ui/base/Fonts.h"
#include "ui/base/TabularFigures.h"
#include "ui/base/TextPaint.h"

#include "VarnResources.h"

#include <random>

#include <gtest/gtest.h>

namespace
{
// Builds a string from numeric code points, so the arrows and symbols in these tests are written
// in plain ASCII source. The characters are joined in list order: { 0x21e7, 0x2318 } gives a
// string of two.
juce::String fromCodepoints (std::initializer_list<juce::juce_wchar> codepoints)
{
    juce::String s;
    for (auto c : codepoints)
        s += juce::String::charToString (c);
    return s;
}

// The fractional width JUCE lays the text out to, with the font's height and kerning included, so
// widths can be compared to a thousandth of a pixel.
float widthOf (const juce::Font& font, const juce::String& text) { return juce::GlyphArrangement::getStringWidth (font, text); }

TEST (Fonts, SixEmbeddedTypefacesWithTheirNames)
{
    struct Row
    {
        juce::Typeface::Ptr typeface;
        const char* family;
        const char* style;
    };
    // Pins the index order the later tests rely on: 0 Regular, 1 Medium, 2 SemiBold, 3 Bold.
    const Row rows[] {
        { varn::barlowTypeface (0), "Barlow Condensed", "Regular" },
        { varn::barlowTypeface (1), "Barlow Condensed", "Medium" },
        { varn::barlowTypeface (2), "Barlow Condensed", "SemiBold" },
        { varn::barlowTypeface (3), "Barlow Condensed", "Bold" },
        { varn::monoTypeface (false), "Space Mono", "Regular" },
        { varn::monoTypeface (true), "Space Mono", "Bold" },
    };
    for (const auto& row : rows)
    {
        // ASSERT rather than EXPECT, because the next two lines go through the pointer and a
        // missing typeface has to end the test here.
        ASSERT_NE (row.typeface, nullptr) << row.style;
        EXPECT_EQ (row.typeface->getName(), row.family);
        EXPECT_EQ (row.typeface->getStyle(), row.style);
    }
    // Any weight past SemiBold is Bold; each typeface is made once.
    EXPECT_EQ (varn::barlowTypeface (7), varn::barlowTypeface (3));
    // A negative index also lands on Bold. Like the checks around it, this compares pointers, so
    // it passes only if both calls return the same object.
    EXPECT_EQ (varn::barlowTypeface (-1), varn::barlowTypeface (3));
    EXPECT_EQ (varn::monoTypeface (true), varn::monoTypeface (true));

    EXPECT_TRUE (varn::isBarlowTypeface (varn::barlowTypeface (0)));
    // A tabular copy is a separate typeface object but still counts as Barlow. A null typeface
    // simply answers false.
    EXPECT_TRUE (varn::isBarlowTypeface (varn::tabularBarlowTypeface (true)));
    EXPECT_FALSE (varn::isBarlowTypeface (varn::monoTypeface (false)));
    EXPECT_FALSE (varn::isBarlowTypeface (nullptr));
}

TEST (Fonts, CapScaleMatchesBarlowToSpaceMono)
{
    // Cap heights are measured on the outline of "H": both families draw caps 700 units high,
    // in line boxes of 1200 (Barlow) and 1481 units (Space Mono).
    const float barlow = std::min (varn::capHeightRatio (varn::barlowTypeface (2)), varn::capHeightRatio (varn::barlowTypeface (1)));
    const float mono = varn::capHeightRatio (varn::monoTypeface (true));
    EXPECT_NEAR (barlow, 700.0f / 1200.0f, 0.01f);
    EXPECT_NEAR (mono, 700.0f / 1481.0f, 0.01f);
    // No typeface gives the ratio 0, so the caller gets a number back instead of a null access.
    EXPECT_FLOAT_EQ (varn::capHeightRatio (nullptr), 0.0f);

    // Barlow's caps are already the taller at one height, so it is not scaled up.
    EXPECT_FLOAT_EQ (varn::barlowCapScale(), mono > barlow ? mono / barlow : 1.0f);
    // With ratios of about 0.583 for Barlow and 0.473 for Space Mono the division is not used, and
    // the scale is exactly 1.
    EXPECT_FLOAT_EQ (varn::barlowCapScale(), 1.0f);
}

TEST (Fonts, KindsChooseTypefaceAndHeight)
{
    // The cache is shared by the whole process, so it is emptied first and each row below makes
    // its font anew.
    varn::clearUiCaches();
    const float scale = varn::barlowCapScale();
    struct Row
    {
        int kind;
        float height;
        bool bold;
        juce::Typeface::Ptr typeface;
        // The height the returned font reports, which is not always the height asked for.
        float madeHeight;
    };
    // The two Barlow rows at 7.5 and 8.0 sit on either side of the size limit: plain 7.5 gets
    // Bold, plain 8.0 gets Medium. The mono kind comes out taller than requested, 10 becoming
    // 11.5, while monoLike keeps 9 at 9. barlowRegular stays Regular even when bold is asked for.
    const Row rows[] {
        { varn::fontKind::barlow, 7.5f, false, varn::barlowTypeface (3), 7.5f * scale }, // under 8: always Bold
        { varn::fontKind::barlow, 8.0f, false, varn::barlowTypeface (1), 8.0f * scale },
        { varn::fontKind::barlow, 8.0f, true, varn::barlowTypeface (2), 8.0f * scale },
        { varn::fontKind::mono, 10.0f, false, varn::monoTypeface (false), 11.5f },
        { varn::fontKind::mono, 10.0f, true, varn::monoTypeface (true), 11.5f },
        { varn::fontKind::tabular, 9.0f, false, varn::tabularBarlowTypeface (false), 9.0f * scale },
        { varn::fontKind::tabular, 9.0f, true, varn::tabularBarlowTypeface (true), 9.0f * scale },
        { varn::fontKind::monoLike, 9.0f, true, varn::monoTypeface (true), 9.0f },
        { varn::fontKind::barlowRegular, 9.0f, true, varn::barlowTypeface (0), 9.0f * scale },
    };
    for (const auto& row : rows)
    {
        const auto font = varn::cachedFont (row.kind, row.height, row.bold, 0.0f);
        // Comparing pointers is enough here because each typeface is made once.
        EXPECT_EQ (font.getTypefacePtr(), row.typeface) << "kind " << row.kind << " height " << row.height;
        EXPECT_FLOAT_EQ (font.getHeight(), row.madeHeight) << "kind " << row.kind;
    }

    // Kerning reaches every kind but Space Mono's own.
    EXPECT_FLOAT_EQ (varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.1f).getExtraKerningFactor(), 0.1f);
    // The same 0.1 that reached the Barlow font above is dropped for the mono kind.
    EXPECT_FLOAT_EQ (varn::cachedFont (varn::fontKind::mono, 9.0f, false, 0.1f).getExtraKerningFactor(), 0.0f);
}

TEST (Fonts, TabularKindHasFiguresOfOneWidth)
{
    for (const bool bold : { false, true })
    {
        const auto tabular = varn::cachedFont (varn::fontKind::tabular, 12.0f, bold);
        const auto plain = varn::cachedFont (varn::fontKind::barlow, 12.0f, bold);
        // The zero is the yardstick: the other digits must match its width, so columns of numbers
        // do not shift as values change.
        const float zero = widthOf (tabular, "0");
        for (const char* digit : { "1", "4", "7", "9" })
            EXPECT_NEAR (widthOf (tabular, digit), zero, 1e-3f) << digit << (bold ? " bold" : "");
        // The proportional figures differ, and letters are the same in both.
        EXPECT_LT (widthOf (plain, "1"), widthOf (plain, "0") - 0.5f);
        // The weight is picked by hand because the two kinds differ when bold: the barlow kind
        // uses SemiBold at this height, but the bold tabular copy has the letters of Bold.
        // Comparing with the plain font above would therefore fail for bold.
        const auto sameWeight = bold ? varn::barlowTypeface (3) : varn::barlowTypeface (1);
        // Takes the height from the tabular font, which already includes the cap scale, so that
        // only the typeface can make a difference.
        const juce::Font reference (juce::FontOptions (sameWeight).withHeight (tabular.getHeight()));
        EXPECT_NEAR (widthOf (tabular, "HERTZ"), widthOf (reference, "HERTZ"), 1e-3f);
    }
}

TEST (Fonts, TabularCopyIsMadeOnlyFromWhatTheFileHolds)
{
    // The tabular copies are their own typefaces, not the plain ones they fall back on.
    EXPECT_NE (varn::tabularBarlowTypeface (false), varn::barlowTypeface (1));
    EXPECT_NE (varn::tabularBarlowTypeface (true), varn::barlowTypeface (3));

    const auto* barlow = varn_res::BarlowCondensed_500Medium_ttf;
    const auto size = static_cast<size_t> (varn_res::BarlowCondensed_500Medium_ttfSize);
    const auto copy = varn::makeTabularFigureFont (barlow, size);
    // The copy must be longer than its source. This is an ASSERT because the comparison below
    // reads up to the source's full size from the copy.
    ASSERT_GT (copy.getSize(), size);
    // Everything but the table directory's character-map record is kept as it was.
    EXPECT_EQ (std::memcmp (static_cast<const char*> (copy.getData()) + 1024, barlow + 1024, size - 1024), 0);

    // Space Mono has no tabular substitutions (its figures are all one width already).
    EXPECT_TRUE (varn::makeTabularFigureFont (varn_res::SpaceMono_400Regular_ttf,
                                              static_cast<size_t> (varn_res::SpaceMono_400Regular_ttfSize)).isEmpty());
    // Cut or garbled files give nothing, without reading past their end.
    EXPECT_TRUE (varn::makeTabularFigureFont (nullptr, 100).isEmpty());
    // 11 bytes is one short of the 12-byte header that opens a TrueType file.
    EXPECT_TRUE (varn::makeTabularFigureFont (barlow, 11).isEmpty());
    // The cuts run from a bare header with no table records, through the middle of the data, to a
    // file that lacks only its last 16 bytes.
    for (const size_t cut : { size_t { 12 }, size_t { 300 }, size / 3, size / 2, size - 16 })
    {
        // Each part gets a buffer of exactly its own length, so a read past the cut leaves the
        // allocation instead of quietly finding the rest of the embedded file.
        std::vector<char> part (barlow, barlow + cut);
        EXPECT_TRUE (varn::makeTabularFigureFont (part.data(), part.size()).isEmpty()) << cut;
    }
    // The fixed seed damages the same bytes on every run, so a crash can be reproduced.
    std::mt19937 random (7);
    for (int round = 0; round < 20; ++round)
    {
        // Starts from the intact file in each round, so damage does not build up. Up to 64 bytes
        // among the first 2048 are then overwritten; a position may be hit twice.
        std::vector<char> garbled (barlow, barlow + size);
        for (int i = 0; i < 64; ++i)
            garbled[random() % 2048] = static_cast<char> (random());
        // The result is ignored, since damage may miss whatever the function reads and still leave
        // a usable font.
        varn::makeTabularFigureFont (garbled.data(), garbled.size()); // must not crash
    }
}

TEST (Fonts, CacheHitsCopyAndKerningMakesItsOwnEntry)
{
    varn::clearUiCaches();
    // A reference to the live cache, so the sizes read below follow each call.
    auto& cache = varn::fontCache();
    const auto a = varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.12f);
    const auto again = varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.12f);
    EXPECT_EQ (a, again);
    // Two requests, one entry: the second call found the first one's font.
    EXPECT_EQ (cache.fonts.size(), 1u);
    varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.13f);
    // Kerning of 0.13 instead of 0.12 is enough for a separate entry.
    EXPECT_EQ (cache.fonts.size(), 2u);
    // The kind is part of the key, even with the same factory.
    varn::cachedFont (7, 9.0f, false, 0.12f, varn::makeBarlowFont);
    // Height, weight and kerning equal those of the first entry, so only the kind, 7, can have
    // caused the third.
    EXPECT_EQ (cache.fonts.size(), 3u);
}

TEST (Fonts, FullCacheEmptiesAndHandedOutFontsStayUsable)
{
    varn::clearUiCaches();
    auto& cache = varn::fontCache();
    // The first of the 257 entries. It is kept here as a copy, to be checked once the cache has
    // dropped its own.
    const auto first = varn::cachedFont (varn::fontKind::barlow, 10.0f, true, 0.0f);
    const float firstWidth = widthOf (first, "CUTOFF");

    // Adds 256 entries with heights from 5.25 to 69.0. Steps of 0.25 are exact in a float, so no
    // two heights fall together and each call is a miss.
    for (int i = 1; i < 257; ++i)
        varn::cachedFont (varn::fontKind::tabular, 5.0f + 0.25f * static_cast<float> (i), false, 0.0f);
    // ASSERT, because the two steps below only mean something when the cache is exactly this full.
    // The hit has to come before the miss, which empties the cache.
    ASSERT_EQ (cache.fonts.size(), 257u);

    // A hit never clears; the next miss does, and then stores its own font.
    varn::cachedFont (varn::fontKind::barlow, 10.0f, true, 0.0f);
    EXPECT_EQ (cache.fonts.size(), 257u);
    varn::cachedFont (varn::fontKind::mono, 33.0f, false, 0.0f);
    // Only the mono font that missed is left: 257 entries were dropped and one was stored.
    EXPECT_EQ (cache.fonts.size(), 1u);

    // The copy keeps its typeface alive by itself, so it still measures as it did before the cache
    // was emptied.
    EXPECT_EQ (first.getTypefacePtr(), varn::barlowTypeface (2));
    EXPECT_FLOAT_EQ (widthOf (first, "CUTOFF"), firstWidth);

    // clearUiCaches empties it too, and fonts handed out still measure.
    const auto kept = varn::cachedFont (varn::fontKind::mono, 12.0f, false, 0.0f);
    varn::clearUiCaches();
    EXPECT_TRUE (cache.fonts.empty());
    EXPECT_GT (widthOf (kept, "LFO"), 10.0f);
}

TEST (Fonts, GlyphFallbackCoversTheArrowsAndSymbolsOfThePanels)
{
    const auto barlow = varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.05f);
    const auto barlowBold = varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 0.0f);

    // Barlow has these itself: the font stays.
    for (const auto c : { 0x00b7, 0x2014, 0x2013, 0x00d7, 0x2026, 0x00b1, 0x2212, 0x00bc, 0x00bd, 0x00b0, 0x00a2, 0x00d8,
                          0x2264, 0x221e })
    {
        // The symbol stands between two letters, so the whole string must be covered, not just the
        // symbol.
        const auto text = "A" + fromCodepoints ({ static_cast<juce::juce_wchar> (c) }) + "B";
        EXPECT_TRUE (varn::barlowCoversText (text)) << std::hex << c;
        EXPECT_EQ (varn::fontForText (barlow, text), barlow) << std::hex << c;
    }

    // The arrows come from the Space Mono twin (Bold for a bold Barlow font).
    for (const auto c : { 0x2192, 0x2190, 0x2194, 0x2195, 0x2191, 0x2193 })
    {
        // One arrow is enough to make the whole text count as not covered, and fontForText then
        // returns a single font for all of it.
        const auto text = "OSC " + fromCodepoints ({ static_cast<juce::juce_wchar> (c) }) + " A";
        EXPECT_FALSE (varn::barlowCoversText (text)) << std::hex << c;
        EXPECT_TRUE (varn::monoCoversMissingGlyph (text)) << std::hex << c;
        const auto twin = varn::fontForText (barlow, text);
        EXPECT_EQ (twin.getTypefacePtr(), varn::monoTypeface (false)) << std::hex << c;
        EXPECT_EQ (varn::fontForText (barlowBold, text).getTypefacePtr(), varn::monoTypeface (true)) << std::hex << c;
    }

    EXPECT_EQ (varn::fontForText (barlow, "ABC"), barlow);
    // Empty text lacks no glyph, so it counts as covered.
    EXPECT_TRUE (varn::barlowCoversText (""));
    // False although Space Mono has these letters: the question is whether it supplies something
    // Barlow lacks, and here nothing is missing.
    EXPECT_FALSE (varn::monoCoversMissingGlyph ("ABC"));

    // Neither family has the Mac shortcut symbols: the text stays in Barlow.
    const auto shortcut = fromCodepoints ({ 0x21e7, 0x2318 }) + "Z";
    EXPECT_FALSE (varn::barlowCoversText (shortcut));
    EXPECT_FALSE (varn::monoCoversMissingGlyph (shortcut));
    // Swapping would gain nothing, so the font comes back unchanged.
    EXPECT_EQ (varn::fontForText (barlow, shortcut), barlow);

    // A font of another typeface is never swapped.
    const auto mono = varn::cachedFont (varn::fontKind::mono, 9.0f, false);
    // The arrow would trigger a swap in a Barlow font; here the given font comes back as it was.
    EXPECT_EQ (varn::fontForText (mono, fromCodepoints ({ 0x2192 })), mono);
}

TEST (Fonts, MonoTwinMatchesHeightWeightAndKerning)
{
    const auto semi = varn::cachedFont (varn::fontKind::barlow, 10.0f, true, 0.08f);
    // Unlike the mono kind, which makes 11.5 out of 10 and drops kerning, the twin keeps the
    // source font's height and kerning. Its weight follows the source too: SemiBold leads to Bold,
    // Medium to Regular.
    const auto twin = varn::monoFontLike (semi);
    EXPECT_EQ (twin.getTypefacePtr(), varn::monoTypeface (true));
    EXPECT_NEAR (twin.getHeight(), 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ (twin.getExtraKerningFactor(), 0.08f);
    EXPECT_EQ (varn::monoFontLike (varn::cachedFont (varn::fontKind::barlow, 10.0f, false)).getTypefacePtr(),
               varn::monoTypeface (false));

    // Menu widths follow Space Mono even for plain ASCII.
    EXPECT_FLOAT_EQ (varn::monoTwinTextWidth (semi, "SAVE AS"), widthOf (twin, "SAVE AS"));
    // Space Mono runs wider than Barlow Condensed, so a menu measured in Barlow would be too
    // narrow for text drawn in the twin.
    EXPECT_GT (varn::monoTwinTextWidth (semi, "SAVE AS"), widthOf (semi, "SAVE AS"));
    const auto mono = varn::cachedFont (varn::fontKind::mono, 10.0f, false);
    // A font that is already Space Mono is measured as it is.
    EXPECT_FLOAT_EQ (varn::monoTwinTextWidth (mono, "SAVE AS"), widthOf (mono, "SAVE AS"));
}

TEST (Fonts, AppendWithGlyphFallbackSplitsIntoRuns)
{
    const auto font = varn::cachedFont (varn::fontKind::barlow, 9.0f, false);
    const auto colour = juce::Colour (0xffff8a3d);

    juce::AttributedString plain;
    varn::appendWithGlyphFallback (plain, juce::String ("CUTOFF ") + fromCodepoints ({ 0x00b7 }) + " HZ", font, colour);
    // Barlow has the middle dot itself, so the text stays in one run.
    ASSERT_EQ (plain.getNumAttributes(), 1);

    juce::AttributedString mixed;
    varn::appendWithGlyphFallback (mixed, "A " + fromCodepoints ({ 0x2192, 0x2192 }) + " B", font, colour);
    // ASSERT, since the lines below fetch runs 0 to 2 by index.
    ASSERT_EQ (mixed.getNumAttributes(), 3);
    EXPECT_EQ (mixed.getAttribute (0).font, font);
    EXPECT_EQ (mixed.getAttribute (1).font.getTypefacePtr(), varn::monoTypeface (false));
    // "A " takes positions 0 and 1 and the arrows 2 and 3; the end, 4, is exclusive. Neighbouring
    // arrows share a run instead of getting one each.
    EXPECT_EQ (mixed.getAttribute (1).range, juce::Range<int> (2, 4));
    EXPECT_EQ (mixed.getAttribute (2).font, font);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (mixed.getAttribute (i).colour, colour);
    // Splitting changes only the attributes; the text stays whole and in order.
    EXPECT_EQ (mixed.getText(), "A " + fromCodepoints ({ 0x2192, 0x2192 }) + " B");
}

TEST (Fonts, PlatformWording)
{
    const auto cmd = fromCodepoints ({ 0x2318 });
    const auto shift = fromCodepoints ({ 0x21e7 });
    // Left the Mac wording, right the Windows one. Shift and command together must be handled as a
    // pair, as CTRL comes first in the result although the shift symbol comes first in the source.
    // "CMD-CLICK" and "cmd-click" keep their case when replaced, while "Cmd-click" is left alone.
    // The doubled backslashes are C++ escapes for single ones.
    const std::pair<juce::String, juce::String> table[] {
        { shift + cmd + "Z", "CTRL+SHIFT+Z" },
        { cmd + "Z", "CTRL+Z" },
        { "UNDO " + cmd + "Z, REDO " + shift + cmd + "Z", "UNDO CTRL+Z, REDO CTRL+SHIFT+Z" },
        { "CMD-CLICK TO RESET, cmd-click here", "CTRL-CLICK TO RESET, ctrl-click here" },
        { "Cmd-click stays", "Cmd-click stays" },
        { "Saved in ~/Music/VARN/Samples", "Saved in Documents\\VARN\\Samples" },
        { "Show in Finder", "Show in Explorer" },
        { "", "" },
    };
    for (const auto& [mac, expected] : table)
        EXPECT_EQ (varn::toPlatformWording (mac), expected) << mac;
}
} // namespace
