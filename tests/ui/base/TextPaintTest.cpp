// Text painters, the text-width and icon-path caches, the colour helpers and the logo.
#include "ui/base/TextPaint.h"

#include "ui/base/Plates.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using varn::test::changedBounds;
using varn::test::countChangedPixels;
using varn::test::paintToImage;

const juce::Colour grey { 0xff808080 };

TEST (TextPaint, WidthCacheMeasuresOnceAndKeysOnKerning)
{
    // The caches are shared by the whole process, so the entry counts below hold only from an
    // empty start.
    varn::clearUiCaches();
    auto& cache = varn::textWidthCache();
    // The two fonts differ only in kerning, by 0.01, so a key that left kerning out or rounded it
    // coarsely would hand one font the other's width.
    const auto a = varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.12f);
    const auto b = varn::cachedFont (varn::fontKind::barlow, 9.0f, false, 0.13f);

    const float first = varn::cachedTextWidth (a, "RESONANCE");
    EXPECT_FLOAT_EQ (first, juce::GlyphArrangement::getStringWidth (a, "RESONANCE"));
    EXPECT_FLOAT_EQ (varn::cachedTextWidth (a, "RESONANCE"), first);
    // Still one entry after two calls: the second was answered from the cache.
    EXPECT_EQ (cache.widths.size(), 1u);

    EXPECT_GT (varn::cachedTextWidth (b, "RESONANCE"), first);
    EXPECT_EQ (cache.widths.size(), 2u);

    // Trailing spaces count.
    EXPECT_GT (varn::cachedTextWidth (a, "FRAME "), varn::cachedTextWidth (a, "FRAME"));

    // The width is that of the font after the glyph fallback.
    const auto arrow = "A " + juce::String::charToString (0x2192) + " B";
    // Here the fallback takes the whole text: one arrow makes all of "A → B" measure in the mono
    // font. glyphFallbackLineWidth, tested further down, swaps only the glyph that is lacking, so
    // the two widths are not interchangeable for such a text.
    EXPECT_FLOAT_EQ (varn::cachedTextWidth (a, arrow), juce::GlyphArrangement::getStringWidth (varn::monoFontLike (a), arrow));
    // The key must come from the font after the fallback too, or the mono width would be filed
    // under the Barlow face.
    EXPECT_EQ (varn::textWidthKeyFor (varn::fontForText (a, arrow), arrow).typeface, varn::monoTypeface (false).get());
}

TEST (TextPaint, WidthKeysTellFontsApart)
{
    // Same text, height and weight, so the font features have to keep the two keys apart. Sharing
    // an entry would give tabular figures the width of proportional ones.
    const auto medium = varn::cachedFont (varn::fontKind::barlow, 9.0f, false);
    const auto tabular = varn::cachedFont (varn::fontKind::tabular, 9.0f, false);
    const auto k1 = varn::textWidthKeyFor (medium, "42");
    const auto k2 = varn::textWidthKeyFor (tabular, "42");
    EXPECT_FALSE (k1 == k2);
    EXPECT_NE (k1.features, k2.features);
    EXPECT_EQ (k1.features, 0x14650fb0739d0383ull); // no settings: the seed itself
    const auto bold = varn::textWidthKeyFor (varn::cachedFont (varn::fontKind::barlow, 9.0f, true), "42");
    // The lowest style bit marks bold.
    EXPECT_EQ (bold.style & 1, 1); // "SemiBold" holds "Bold"
    const varn::TextWidthKeyHash hash;
    // Equal keys built separately must hash alike, or a stored width would never be found again.
    EXPECT_EQ (hash (k1), hash (varn::textWidthKeyFor (medium, "42")));
}

TEST (TextPaint, WidthCacheClearsPastItsLimit)
{
    varn::clearUiCaches();
    auto& cache = varn::textWidthCache();
    const auto font = varn::cachedFont (varn::fontKind::tabular, 8.0f, false);
    // The texts are distinct, so each call adds an entry. The limit is tested before a new width
    // is stored, not after, which lets the cache reach 2049 entries.
    for (int i = 0; i < 2049; ++i)
        varn::cachedTextWidth (font, juce::String (i));
    ASSERT_EQ (cache.widths.size(), 2049u);
    // A hit must not clear, even with the cache at its fullest; only the next miss does. "NEW"
    // empties the cache and is then stored itself, which leaves one entry.
    varn::cachedTextWidth (font, "0"); // a hit
    EXPECT_EQ (cache.widths.size(), 2049u);
    varn::cachedTextWidth (font, "NEW");
    EXPECT_EQ (cache.widths.size(), 1u);
}

TEST (TextPaint, IconPathCache)
{
    varn::clearUiCaches();
    auto& cache = varn::svgPathCache();
    const auto close = varn::svgIconPath ("M3.2 3.2 8.8 8.8M8.8 3.2 3.2 8.8");
    EXPECT_NEAR (close.getBounds().getX(), 3.2f, 1e-5f);
    EXPECT_NEAR (close.getBounds().getBottom(), 8.8f, 1e-5f);
    // The copy handed out is the caller's own.
    auto mine = varn::svgIconPath ("M3.2 3.2 8.8 8.8M8.8 3.2 3.2 8.8");
    // Scales the caller's path by 3. Were it a reference into the cache, the next lookup would
    // return bounds three times too large.
    mine.applyTransform (juce::AffineTransform::scale (3));
    EXPECT_EQ (varn::svgIconPath ("M3.2 3.2 8.8 8.8M8.8 3.2 3.2 8.8").getBounds(), close.getBounds());
    EXPECT_EQ (cache.paths.size(), 1u);

    // Empty, null and unparsable texts give an empty path, so a caller can draw the result without
    // checking first.
    EXPECT_TRUE (varn::svgIconPath ("").isEmpty());
    EXPECT_TRUE (varn::svgIconPath (nullptr).isEmpty());
    EXPECT_TRUE (varn::svgIconPath ("not a path").isEmpty());

    // 257 entries are kept; the 258th distinct text clears first.
    varn::clearUiCaches();
    // The strings own the characters that c_str() points to and outlive the calls below. Their
    // lengths run from 1 to 258, so no two texts share an entry.
    std::vector<std::string> texts;
    for (int i = 0; i < 258; ++i)
        texts.push_back ("M0 0h" + std::to_string (i + 1));
    for (int i = 0; i < 257; ++i)
        varn::svgIconPath (texts[static_cast<size_t> (i)].c_str());
    ASSERT_EQ (cache.paths.size(), 257u);
    varn::svgIconPath (texts.back().c_str());
    EXPECT_EQ (cache.paths.size(), 1u);
}

TEST (TextPaint, AGlyphBarlowLacksFallsBackAloneAndTheLineKeepsItsFont)
{
    // Only the arrow takes Space Mono: the line is as wide as its Barlow pieces and the arrow
    // in the twin.
    const auto arrow = juce::String::charToString (0x2195);
    const auto text = "DRAG " + arrow + " BEND";
    const auto font = varn::cachedFont (varn::fontKind::tabular, 8.0f, false, 0.04f);
    const auto runs = varn::glyphFallbackRuns (text, font);
    // The runs are "DRAG ", the arrow and " BEND": the spaces stay with the Barlow pieces, and the
    // runs joined give the text back in order.
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[1].text, arrow);
    EXPECT_EQ (runs[1].font, varn::monoFontLike (font));
    EXPECT_EQ (runs[0].font, font);
    // The expected width is the sum of three separate measurements, each in the font its run is
    // drawn with.
    const float perGlyph = varn::cachedTextWidth (font, "DRAG ") + varn::cachedTextWidth (varn::monoFontLike (font), arrow)
                           + varn::cachedTextWidth (font, " BEND");
    EXPECT_FLOAT_EQ (varn::glyphFallbackLineWidth (font, text), perGlyph);

    // Each painter draws that width, at 4x so a pixel is a quarter point.
    const juce::Colour ink (0xffffffff);
    // Gives the painters one signature, so that the same width and centre checks run on all of
    // them.
    struct Case { const char* name; std::function<void (juce::Graphics&, juce::Rectangle<float>)> paint; };
    const Case painters[] = {
        { "plain", [&] (juce::Graphics& g, auto r) { varn::drawGlyphFallbackText (g, text, r, juce::Justification::centred, ink, font); } },
        { "tabular", [&] (juce::Graphics& g, auto r) { varn::drawTabularText (g, text, r, juce::Justification::centred, 8.0f, ink, 0.04f); } },
        { "embossed", [&] (juce::Graphics& g, auto r) { varn::drawEmbossedText (g, text, r, juce::Justification::centred, ink, font); } },
        { "softBold", [&] (juce::Graphics& g, auto r) { varn::drawSoftBoldText (g, text, r, juce::Justification::centred, ink, font); } },
        { "fitted", [&] (juce::Graphics& g, auto r) { varn::drawFittedGlyphFallbackLine (g, text, r, juce::Justification::centred, ink, font); } },
    };
    for (const auto& c : painters)
    {
        // At scale 4 the 120 by 20 canvas becomes 480 by 80 pixels, hence the division by 4 below.
        // The box spans the full width, so centred text has its middle at 60. The tolerances leave
        // room for side bearings and for the extra copies that the embossed and soft bold painters
        // add.
        const auto img = paintToImage (120, 20, 4.0f, [&] (juce::Graphics& g) { c.paint (g, { 0.0f, 5.0f, 120.0f, 10.0f }); });
        const auto inked = changedBounds (img);
        EXPECT_NEAR ((float) inked.getWidth() / 4.0f, perGlyph, 2.0f) << c.name;
        EXPECT_NEAR ((float) inked.getCentreX() / 4.0f, 60.0f, 1.5f) << c.name;
        varn::test::writeGalleryImage (img, "text-glyph-fallback", c.name, 4.0f);
    }

    // A line wider than its box is narrowed to it, not cut.
    const auto img = paintToImage (60, 20, 4.0f, [&] (juce::Graphics& g)
                                   { varn::drawFittedGlyphFallbackLine (g, text + " " + text, { 10.0f, 5.0f, 40.0f, 10.0f },
                                                                        juce::Justification::centred, ink, font); });
    const auto inked = changedBounds (img);
    // The box runs from 10 to 50, which is 40 to 200 in pixels; one pixel more on either side
    // allows for antialiasing. The width check asks for more than 150 of the 160 pixels, so the
    // line must fill its box and not merely fit in it.
    EXPECT_GE (inked.getX(), 39);
    EXPECT_LE (inked.getRight(), 201);
    EXPECT_GT (inked.getWidth(), 150);

    // A line cut with an ellipsis stays inside its box.
    const auto cut = paintToImage (60, 20, 4.0f, [&] (juce::Graphics& g)
                                   { varn::drawGlyphFallbackText (g, text + " " + text, { 10.0f, 5.0f, 40.0f, 10.0f },
                                                                  juce::Justification::centredLeft, ink, font, true); });
    const auto cutInk = changedBounds (cut);
    // The same pixel limits as above, but no least width: a line cut with an ellipsis may end well
    // short of the right edge.
    EXPECT_GE (cutInk.getX(), 39);
    EXPECT_LE (cutInk.getRight(), 201);

    // A text Barlow covers is drawn as before, in one run.
    EXPECT_EQ (varn::glyphFallbackRuns ("DRAG BEND", font).size(), 1u);
}

TEST (TextPaint, CachesServeSeveralThreads)
{
    // Widths are measured and stored on the message thread (this one), which keeps filling the
    // cache past its limit while four threads look widths up, so clears race with lookups.
    // The other threads' misses are answered but never stored; icon paths are parsed anywhere.
    varn::clearUiCaches();
    // Yields 300 different fonts, with heights from 6.00 to 8.99. Since 300 is even, i and i + 300
    // agree in weight as well as height and share a font.
    auto fontOf = [] (int i) { return varn::cachedFont (varn::fontKind::tabular, 6.0f + 0.01f * static_cast<float> (i % 300), i % 2 == 0); };
    std::vector<float> stored;
    // These 700 widths stay under the limit, so none has been cleared when the threads start to
    // compare against them.
    for (int i = 0; i < 700; ++i)
        stored.push_back (varn::cachedTextWidth (fontOf (i), juce::String (i * 7)));

    std::atomic<bool> done { false };
    std::atomic<int> failures { 0 }, firstRounds { 0 };
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop variable changes; the rest is
    // captured by reference and outlives the threads, which are joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t, &failures, &done, &firstRounds, &stored, &fontOf]
                              {
                                  // Runs at least three rounds and goes on until the message
                                  // thread has finished, so lookups overlap its whole refill.
                                  for (int round = 0; round < 3 || ! done.load(); ++round)
                                  {
                                      for (int i = 0; i < 700; ++i)
                                      {
                                          // until the message thread fills the cache again, what it stored
                                          const float w = varn::cachedTextWidth (fontOf (i), juce::String (i * 7));
                                          // In the first round nothing has been cleared yet, so
                                          // the stored number itself must come back and exact
                                          // float comparison is right. Later an entry may be gone
                                          // and its width measured anew, so only a positive width
                                          // is required.
                                          if (round == 0 ? w != stored[(size_t) i] : ! (w > 0.0f))
                                              ++failures;
                                          // The message thread never measures texts starting with
                                          // "x", so these lookups take the path of a miss on
                                          // another thread.
                                          if (varn::cachedTextWidth (fontOf (i), "x" + juce::String (i * 7 + t)) <= 0.0f)
                                              ++failures;
                                          // Each thread cycles through 100 lengths of its own, 400
                                          // among the four. That is more than the path cache
                                          // holds, so it is cleared while the other threads read
                                          // it.
                                          const auto path = "M0 0h" + std::to_string (1 + (i * 4 + t) % 400);
                                          if (varn::svgIconPath (path.c_str()).isEmpty())
                                              ++failures;
                                      }
                                      if (round == 0)
                                          ++firstRounds;
                                  }
                              });
    // Holds back the refill until all four threads have done their first round. Starting sooner
    // could clear the cache while they still compare with the stored widths.
    while (firstRounds.load() < 4)
        std::this_thread::yield();
    // On top of the 700 stored widths, 1349 new ones bring the cache to 2049 entries; the next
    // miss clears it in the midst of the lookups.
    for (int i = 0; i < 3000; ++i)
        varn::cachedTextWidth (fontOf (i), "m" + juce::String (i));
    // Must be set before the joins: the threads loop until they see it, so joining first would
    // wait for ever.
    done = true;
    for (auto& thread : threads)
        thread.join();
    // The threads only count failures; the test reports them once, here. The cache sizes below are
    // read after the joins, when no other thread touches the caches.
    EXPECT_EQ (failures.load(), 0);
    EXPECT_LE (varn::fontCache().fonts.size(), varn::FontCache::maxEntries + 1);
    EXPECT_LE (varn::svgPathCache().paths.size(), varn::SvgPathCache::maxEntries + 1);

    // What the other threads measured was not stored.
    varn::clearUiCaches();
    // Joined at once, so the cache is read only after the measurement has ended. The same call on
    // this thread then stores its width, which shows that the thread decided it and not the text.
    std::thread ([&] { varn::cachedTextWidth (fontOf (1), "ELSEWHERE"); }).join();
    EXPECT_TRUE (varn::textWidthCache().widths.empty());
    varn::cachedTextWidth (fontOf (1), "ELSEWHERE");
    EXPECT_EQ (varn::textWidthCache().widths.size(), 1u);
}

TEST (TextPaint, ClearUiCachesEmptiesAllThree)
{
    // Goes through two caches, the font's and the width's; the icon path below goes through the
    // third.
    varn::cachedTextWidth (varn::cachedFont (varn::fontKind::barlow, 9.0f), "X");
    varn::svgIconPath ("M0 0h4");
    varn::clearUiCaches();
    EXPECT_TRUE (varn::fontCache().fonts.empty());
    EXPECT_TRUE (varn::svgPathCache().paths.empty());
    EXPECT_TRUE (varn::textWidthCache().widths.empty());
}

TEST (TextPaint, LuminanceAndContrast)
{
    EXPECT_DOUBLE_EQ (varn::colourLuminance (juce::Colours::white), 1.0);
    // The ratio is (lighter + 0.05) / (darker + 0.05), for white on black 1.05 / 0.05 = 21. The
    // lighter colour goes on top whatever the argument order, hence the symmetry checked next.
    EXPECT_DOUBLE_EQ (varn::contrastRatio (juce::Colours::white, juce::Colours::black), 21.0);
    EXPECT_DOUBLE_EQ (varn::contrastRatio (varn::accent, varn::ink), varn::contrastRatio (varn::ink, varn::accent));
    // The two luminance functions differ only in the linear segment's threshold (0.03928 here,
    // 0.04045 in the palette's): byte 10 (0.0392) lies below both.
    const juce::Colour dark (0xff0a0a0a);
    EXPECT_NEAR (varn::colourLuminance (dark), varn::relativeLuminance (dark), 1e-9);
}

TEST (TextPaint, MutedLegibleColour)
{
    const auto c = varn::operatorColour (2);
    // The order matters: the colour is first made legible, then moved 60 % toward ink. Black is
    // tried as well, as the darkest input.
    EXPECT_EQ (varn::mutedLegibleColour (c), varn::legibleOnPalette (c).interpolatedWith (varn::ink, 0.6f));
    EXPECT_EQ (varn::mutedLegibleColour (juce::Colours::black),
               varn::legibleOnPalette (juce::Colours::black).interpolatedWith (varn::ink, 0.6f));
}

TEST (TextPaint, LegibleOnTintedBed)
{
    for (int op = 0; op < 4; ++op)
    {
        const auto c = varn::operatorColour (op);
        const auto result = varn::legibleOnTintedBed (c);
        EXPECT_EQ (result.getAlpha(), 255);
        // The bed takes on a tenth of the colour drawn on it, so the background shifts with the
        // colour under test. The result has to reach a contrast of 3 against both tinted bed
        // shades and the plain glass.
        const auto top = varn::bedTop.interpolatedWith (c, 0.1f).withAlpha (1.0f);
        const auto mid = varn::bedMid.interpolatedWith (c, 0.1f).withAlpha (1.0f);
        EXPECT_GE (varn::contrastRatio (result, top), 3.0) << op;
        EXPECT_GE (varn::contrastRatio (result, mid), 3.0) << op;
        EXPECT_GE (varn::contrastRatio (result, varn::glass), 3.0) << op;
    }
    // A bright colour passes at once: 20 % toward ink.
    const auto pale = juce::Colour (0xffeef0f2);
    EXPECT_EQ (varn::legibleOnTintedBed (pale), pale.interpolatedWith (varn::ink, 0.2f));
}

TEST (TextPaint, MemosStopGrowingAtFortyEightAndStayCorrect)
{
    // Sixty hues, more than the 48 a memo holds. Both memos are full after these calls whatever
    // earlier tests left in them.
    for (int i = 0; i < 60; ++i)
    {
        const auto c = juce::Colour::fromHSV (static_cast<float> (i) / 60.0f, 0.8f, 0.6f, 1.0f);
        varn::mutedLegibleColour (c);
        varn::legibleOnTintedBed (c);
    }
    EXPECT_EQ (varn::mutedLegibleMemo().count, 48);
    EXPECT_EQ (varn::tintedBedMemo().count, 48);

    // The last hue of the loop came when the memo was already full, so it was not kept. Its colour
    // must still be worked out correctly, and asking again must not add an entry.
    const auto late = juce::Colour::fromHSV (59.0f / 60.0f, 0.8f, 0.6f, 1.0f);
    EXPECT_EQ (varn::mutedLegibleColour (late), varn::legibleOnPalette (late).interpolatedWith (varn::ink, 0.6f));
    EXPECT_EQ (varn::mutedLegibleMemo().count, 48);
}

TEST (TextPaint, TextPainters)
{
    const auto font = varn::cachedFont (varn::fontKind::barlow, 12.0f, true);

    // Embossed: a dark copy 1 px above the text.
    const auto embossed = paintToImage (80, 30, 1.0f, [&] (juce::Graphics& g)
                                        { varn::drawEmbossedText (g, "HELLO", { 0, 5, 80, 20 }, juce::Justification::centred, varn::ink, font); });
    const auto plain = paintToImage (80, 30, 1.0f, [&] (juce::Graphics& g)
                                     {
                                         // Draws the same text straight through the framework, as
                                         // the reference for the embossed and soft bold bounds.
                                         g.setFont (font);
                                         g.setColour (varn::ink);
                                         g.drawText ("HELLO", juce::Rectangle<float> (0, 5, 80, 20), juce::Justification::centred, false);
                                     });
    EXPECT_EQ (changedBounds (embossed).getY(), changedBounds (plain).getY() - 1);

    // Soft bold: a colour of alpha 0 still leaves its two halo copies at alpha 56.
    const auto halo = paintToImage (80, 30, 1.0f, [&] (juce::Graphics& g)
                                    {
                                        varn::drawSoftBoldText (g, "HELLO", { 0, 5, 80, 20 }, juce::Justification::centred,
                                                                juce::Colours::red.withAlpha (juce::uint8 { 0 }), font);
                                    });
    // The main copy is fully transparent here, so whatever shows comes from the halo copies.
    EXPECT_GT (countChangedPixels (halo), 20);
    const auto wider = changedBounds (halo);
    EXPECT_GE (wider.getWidth(), changedBounds (plain).getWidth());

    // Tabular text is the tabular Barlow of the height and kerning.
    const auto tabular = paintToImage (80, 30, 1.0f, [] (juce::Graphics& g)
                                       { varn::drawTabularText (g, "1:08", { 0, 0, 80, 30 }, juce::Justification::centred, 12, varn::ink, 0.04f); });
    // The expected picture names the font outright. Comparing both the pixel count and the bounds
    // catches a wrong height, kerning or face without comparing pixel by pixel.
    const auto direct = paintToImage (80, 30, 1.0f, [] (juce::Graphics& g)
                                      {
                                          g.setFont (varn::cachedFont (varn::fontKind::tabular, 12.0f, false, 0.04f));
                                          g.setColour (varn::ink);
                                          g.drawText ("1:08", juce::Rectangle<float> (0, 0, 80, 30), juce::Justification::centred, false);
                                      });
    EXPECT_EQ (countChangedPixels (tabular), countChangedPixels (direct));
    EXPECT_EQ (changedBounds (tabular), changedBounds (direct));
    const auto figures = varn::cachedFont (varn::fontKind::tabular, 12.0f);
    // Tabular figures share one advance width, so a changing value such as a time does not shift
    // as its digits change; in a proportional face "111" would usually be narrower.
    EXPECT_FLOAT_EQ (varn::cachedTextWidth (figures, "111"), varn::cachedTextWidth (figures, "808"));
}

TEST (TextPaint, Logo)
{
    const auto* face = varn::logoDrawable (false);
    const auto* shadow = varn::logoDrawable (true);
    ASSERT_NE (face, nullptr);
    ASSERT_NE (shadow, nullptr);
    // The same pointer comes back: the drawable is kept between calls, not built anew.
    EXPECT_EQ (face, varn::logoDrawable (false));
    EXPECT_NEAR (face->getDrawableBounds().getAspectRatio(), 803.0f / 151.0f, 0.05f);

    const auto img = paintToImage (100, 30, 1.0f, [] (juce::Graphics& g) { varn::paintLogo (g, { 8, 7, 84, 16 }); });
    const auto bounds = changedBounds (img);
    EXPECT_GE (bounds.getX(), 8);
    EXPECT_LE (bounds.getRight(), 92);
    EXPECT_GE (bounds.getY(), 6); // the shadow 1 px above
    // The face is in the accent colour.
    int accentPixels = 0;
    // Exact equality counts only pixels fully covered by the face; antialiased edges are blends
    // and do not match.
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y) == varn::accent)
                ++accentPixels;
    EXPECT_GT (accentPixels, 100);

    // Outside the clip it draws nothing.
    const auto clipped = paintToImage (100, 30, 1.0f, [] (juce::Graphics& g)
                                       {
                                           // The clip keeps rows 0 to 3, while the logo starts at
                                           // row 10 and its shadow one pixel above, so neither
                                           // reaches it.
                                           g.reduceClipRegion (0, 0, 100, 4);
                                           varn::paintLogo (g, { 8, 10, 84, 16 });
                                       });
    EXPECT_EQ (countChangedPixels (clipped), 0);
}
} // namespace
