// The knob face: cached track and body images placed on the device pixel grid, the live value
// arc, pointer and text, the disabled look, and the stepped value box.
#include "ui/base/ChromeCache.h"
#include "ui/base/DrawKit.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using varn::test::countChangedPixels;
using varn::test::countDifferingPixels;
using varn::test::paintToImage;
using varn::test::paintToImageOnVectorContext;

// The angles run clockwise from 12 o'clock in radians, as litAt converts them. These two are minus
// and plus three quarters of pi, a sweep of 270 degrees in which value 0.5 falls on angle 0,
// straight up.
constexpr float startAngle = -2.35619449f, endAngle = 2.35619449f; // 7:30 to 4:30

// The image cache is reached through a free function and outlives a single test, so the fixture
// empties it on both sides. That lets the tests compare cached() with absolute numbers and leaves
// no images behind for later ones.
struct KnobCache : ::testing::Test
{
    void SetUp() override { varn::clearKnobImageCache(); }
    void TearDown() override { varn::clearKnobImageCache(); }

    static size_t cached() { return varn::knobImageCache().images.size(); }

    // The face at a centre inside the knob component, painted as the component paints: the
    // context's origin at the component's position in the parent (first at (3, 5)).
    void paintFace (juce::Graphics& g, juce::Point<float> centre, float r, float value, const varn::KnobFaceStyle& style = {})
    {
        // The saved state takes the origin shift back on return, so a caller can go on drawing in
        // the parent's coordinates or paint a second face.
        const juce::Graphics::ScopedSaveState save (g);
        // The device centre is scale * (knob position + centre). With the knob at (3, 5), a centre
        // of (40, 40) lands on (43, 45) at scale 1 and on (86, 90) at scale 2. The fraction of
        // that position decides whether cached images fit.
        g.setOrigin (knob.getPosition());
        varn::paintKnobFace (g, knob, centre, r, value, startAngle, endAngle, style);
    }

    // The knob is added without being made visible: the tests call the paint functions directly,
    // so it has to supply a position in a parent but is not painted as a component.
    KnobCache()
    {
        parent.addChildComponent (knob);
        knob.setBounds (3, 5, 120, 120);
    }

    // The knob is declared after its parent and so destroyed first, which lets it leave the parent
    // while that still exists.
    juce::Component parent, knob;
};

// The counts add up through the whole test, so the order of the paints matters: each expectation
// builds on the entries left by the ones before it.
TEST_F (KnobCache, WholePixelMovesReuseSubPixelMovesRender)
{
    paintToImage (140, 140, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f); });
    EXPECT_EQ (cached(), 2u); // track and body

    // Whole device pixels (and another value): the same images.
    paintToImage (140, 140, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 41, 43 }, 16, 0.8f); });
    // The device centre goes from (44, 48) to (50, 45). Moving the component must count the same
    // as moving the centre within it.
    knob.setTopLeftPosition (9, 2);
    paintToImage (140, 140, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 41, 43 }, 16, 0.8f); });
    EXPECT_EQ (cached(), 2u);

    // Half a pixel: new phases, new images.
    paintToImage (140, 140, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 41.5f, 43 }, 16, 0.8f); });
    // The device x is now 9 + 41.5 = 50.5. Track and body both depend on the phase, so one of each
    // is added to the first two.
    EXPECT_EQ (cached(), 4u);

    // At scale 2 half a logical pixel is a whole device pixel.
    paintToImage (140, 140, 2.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f); });
    // Images belong to one scale, so even a whole-pixel position needs a new pair here.
    EXPECT_EQ (cached(), 6u);
    paintToImage (140, 140, 2.0f, [&] (juce::Graphics& g) { paintFace (g, { 40.5f, 41.5f }, 16, 0.3f); });
    // The device centre is ((9 + 40.5) * 2, (2 + 41.5) * 2) = (99, 87), whole in both directions.
    EXPECT_EQ (cached(), 6u);

    // A large knob has its own body; a new angle range its own track.
    paintToImage (140, 140, 2.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f, { .large = true }); });
    // The count rises by one, not two, because the large knob shares the track of the small one.
    EXPECT_EQ (cached(), 7u);
    // This calls paintKnobFace itself because paintFace fixes the angles. Without the origin shift
    // the centre is at device (80, 80), still a whole pixel, so the angle range is all that
    // differs and the small body is found again.
    paintToImage (140, 140, 2.0f, [&] (juce::Graphics& g)
    {
        varn::paintKnobFace (g, knob, { 40, 40 }, 16, 0.3f, -2.0f, 2.0f, {});
    });
    EXPECT_EQ (cached(), 8u);
}

// Paints the same face through the cache and on a vector context, where nothing is cached, and
// compares the pictures: three scales, three styles and two centres make 18 pairs.
TEST_F (KnobCache, CachedFaceMatchesDirectDrawing)
{
    const varn::KnobFaceStyle styles[] { {}, { .bipolar = true, .centreTick = true },
                                         { .large = true, .text = "-12.5", .enabled = false } };
    for (float scale : { 1.0f, 1.5f, 2.0f })
        for (const auto& style : styles)
            for (juce::Point<float> centre : { juce::Point<float> (50, 50), juce::Point<float> (50.3f, 49.75f) })
            {
                // Both centres matter. With the knob at (3, 5), (50, 50) is whole at scales 1 and
                // 2 but lands on (79.5, 82.5) at 1.5, and (50.3, 49.75) gives uneven fractions
                // such as (53.3, 54.75) at scale 1. An image placed without its phase would shift
                // the edges there.
                const auto draw = [&] (juce::Graphics& g) { paintFace (g, centre, 22, 0.65f, style); };
                const auto cachedPicture = paintToImage (110, 110, scale, draw, varn::chassis);
                const auto direct = paintToImageOnVectorContext (110, 110, scale, draw, varn::chassis);
                const int differing = countDifferingPixels (cachedPicture, direct, 3);
                EXPECT_LE (differing, 4) << "scale " << scale << " centre " << centre.toString() << " large " << style.large;
                // The pictures are written only for a failing pair, so that the difference can be
                // looked at next to its two sources.
                if (differing > 4)
                {
                    varn::test::writeGalleryImage (varn::test::differenceImage (cachedPicture, direct, 3), "knob", "difference", scale);
                    varn::test::writeGalleryImage (cachedPicture, "knob", "difference-cached", scale);
                    varn::test::writeGalleryImage (direct, "knob", "difference-direct", scale);
                }
            }
}

// CachedFaceMatchesDirectDrawing leans on this: if the vector context used cached images, that
// test would compare the cache with itself.
TEST_F (KnobCache, VectorContextCachesNothing)
{
    paintToImageOnVectorContext (80, 80, 2.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f); });
    EXPECT_EQ (cached(), 0u);
}

TEST_F (KnobCache, FullCacheIsEmptiedBeforeTheNextImage)
{
    auto& images = varn::knobImageCache().images;
    // Fills the cache up to its limit without rendering. The third key field, 100 + i, makes the
    // keys distinct, and a null image takes no pixel memory.
    for (int i = 0; static_cast<size_t> (i) < varn::KnobImageCache::maxEntries; ++i)
        images[{ varn::knobImageKind::track, 2, 100.0f + static_cast<float> (i), 0.0f, 1.0f, 1.0f, 0, 0 }] = juce::Image();
    // The literal pins the limit as well. The test stops here if the cache is not exactly full, as
    // the count after the paint would then prove nothing.
    ASSERT_EQ (cached(), 1024u);

    const auto picture = paintToImage (80, 80, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f); });
    EXPECT_EQ (cached(), 2u); // cleared on the 1025th, then track and body
    // Emptying the cache in the middle of a paint must not cost the face its parts, so the picture
    // is checked as well as the count.
    EXPECT_GT (countChangedPixels (picture), 500);
}

TEST_F (KnobCache, DisabledKnobDrawsItsLivePartsAt45Percent)
{
    // Finds the strongest alpha in a picture. Measured on a part drawn by itself, it gives that
    // part's opacity wherever the shape covers a whole pixel.
    const auto maxAlpha = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, static_cast<int> (image.getPixelAt (x, y).getAlpha()));
        return best;
    };
    using Part = std::function<void (juce::Graphics&, const varn::KnobFaceStyle&)>;
    const auto arc = [] (juce::Graphics& g, const varn::KnobFaceStyle& s)
    { varn::paintKnobValueArc (g, { 40, 40 }, 20, 0.9f, startAngle, endAngle, s); };
    const auto pointer = [] (juce::Graphics& g, const varn::KnobFaceStyle& s)
    { varn::paintKnobPointer (g, { 40, 40 }, 20, 0.9f, startAngle, endAngle, s); };
    // The centre tick alone: the band beyond the arc's glow at 12 o'clock.
    const auto tick = [] (juce::Graphics& g, const varn::KnobFaceStyle& s)
    {
        // The clip keeps y 14 to 17, which is radius 23 to 26 above the centre at y 40. Without it
        // the dot at the middle of the arc would set the peak instead of the tick.
        g.reduceClipRegion (38, 14, 4, 3);
        varn::paintKnobValueArc (g, { 40, 40 }, 20, 0.5f, startAngle, endAngle, s);
    };
    struct Row
    {
        const char* name;
        Part part;
        varn::KnobFaceStyle style;
        // For the arcs this is 1 - 0.55 * (1 - 0.072) = 0.4896, or about 124.8 of 255. A part
        // without a glow under it peaks at 0.45 * 255 = 114.75.
        double disabledPeak; // the arc is drawn over its own glow at 0.16 of the opacity
    };
    const Row rows[] {
        { "arc", arc, {}, 255 * (1 - (1 - 0.45) * (1 - 0.16 * 0.45)) },
        { "bipolar arc", arc, { .bipolar = true }, 255 * (1 - (1 - 0.45) * (1 - 0.16 * 0.45)) },
        { "pointer", pointer, {}, 0.45 * 255 },
        { "large pointer and text", pointer, { .large = true, .text = "440" }, 0.45 * 255 },
        { "tick", tick, { .bipolar = true, .centreTick = true }, 0.45 * 255 },
    };
    for (const auto& row : rows)
    {
        // The disabled style is a copy that differs in one flag, so any change in the peak comes
        // from that flag.
        auto off = row.style;
        off.enabled = false;
        const int lit = maxAlpha (paintToImage (80, 80, 2.0f, [&] (juce::Graphics& g) { row.part (g, row.style); }));
        const int dim = maxAlpha (paintToImage (80, 80, 2.0f, [&] (juce::Graphics& g) { row.part (g, off); }));
        // A full 255 when enabled proves that the shape covers at least one pixel completely. The
        // disabled peak therefore measures opacity and not a soft edge.
        EXPECT_EQ (lit, 255) << row.name;
        EXPECT_NEAR (dim, row.disabledPeak, 2.0) << row.name;
    }

    // The track and body are the same images either way.
    paintToImage (80, 80, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f, { .enabled = true }); });
    // Were the enabled flag part of the cache key, this second paint would raise the count above
    // 2.
    paintToImage (80, 80, 1.0f, [&] (juce::Graphics& g) { paintFace (g, { 40, 40 }, 16, 0.3f, { .enabled = false }); });
    EXPECT_EQ (cached(), 2u);
}

// Whether the value arc lights the ring at an angle.
bool litAt (const juce::Image& image, float angle, float r = 20, float scale = 2)
{
    const float x = (40 + r * std::sin (angle)) * scale, y = (40 - r * std::cos (angle)) * scale;
    return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y)).getAlpha() > 128;
}

juce::Image valueArc (float value, float start, float end, const varn::KnobFaceStyle& style)
{
    return paintToImage (80, 80, 2.0f, [&] (juce::Graphics& g) { varn::paintKnobValueArc (g, { 40, 40 }, 20, value, start, end, style); });
}

TEST (KnobValueArc, UnipolarBipolarAndClamped)
{
    const varn::KnobFaceStyle plain, bipolar { .bipolar = true };

    // Unipolar from the start angle to the value.
    const auto arc = valueArc (0.5f, startAngle, endAngle, plain);
    // Value 0.5 ends the arc at angle 0, so -1.5 lies on it and 0.5 lies beyond.
    EXPECT_TRUE (litAt (arc, -1.5f));
    EXPECT_FALSE (litAt (arc, 0.5f));

    // Bipolar from the middle: 0.75 lights between 0 and the value only.
    const auto right = valueArc (0.75f, startAngle, endAngle, bipolar);
    // Value 0.75 is at -2.356 + 0.75 * 4.712 = 1.178. The three samples lie inside the arc, on the
    // mirrored side of the middle and past the value.
    EXPECT_TRUE (litAt (right, 0.6f));
    EXPECT_FALSE (litAt (right, -0.6f));
    EXPECT_FALSE (litAt (right, 1.6f));

    // Bipolar at its centre: only the dot at the mid angle.
    const auto centre = valueArc (0.5f, startAngle, endAngle, bipolar);
    EXPECT_TRUE (litAt (centre, 0.0f));
    EXPECT_FALSE (litAt (centre, 0.3f));
    EXPECT_GT (countChangedPixels (centre), 0);

    // Equal start and end: no arc; a bipolar knob still shows the dot.
    EXPECT_EQ (countChangedPixels (valueArc (0.8f, 1.0f, 1.0f, plain)), 0);
    // With both ends at 1.0 the middle is 1.0 too, and that is where the dot must be.
    EXPECT_TRUE (litAt (valueArc (0.8f, 1.0f, 1.0f, bipolar), 1.0f));

    // Values outside 0 .. 1 are clamped, for the arc and for the pointer.
    EXPECT_EQ (countDifferingPixels (valueArc (1.7f, startAngle, endAngle, plain), valueArc (1.0f, startAngle, endAngle, plain), 0), 0);
    EXPECT_EQ (countDifferingPixels (valueArc (-3.0f, startAngle, endAngle, bipolar), valueArc (0.0f, startAngle, endAngle, bipolar), 0), 0);
    const auto pointer = [] (float value)
    {
        return paintToImage (80, 80, 2.0f, [&] (juce::Graphics& g) { varn::paintKnobPointer (g, { 40, 40 }, 20, value, startAngle, endAngle, {}); });
    };
    EXPECT_EQ (countDifferingPixels (pointer (2.0f), pointer (1.0f), 0), 0);
}

TEST (KnobValueArc, CentreTickOnlyOnBipolarKnobs)
{
    const auto tickArea = [] (const varn::KnobFaceStyle& style)
    {
        // At the centre value only the dot (radius 20 + 1.6) and the tick (up to 24.2) are
        // drawn at 12 o'clock; the band beyond radius 23 holds the tick alone.
        const auto image = valueArc (0.5f, startAngle, endAngle, style);
        // In device pixels at scale 2 this is x 38 to 42 and y 14 to 17, the same band the
        // disabled test clips to.
        return countChangedPixels (image.getClippedImage ({ 76, 28, 8, 6 }));
    };
    EXPECT_GT (tickArea ({ .bipolar = true, .centreTick = true }), 0);
    // The tick flag alone has no effect; it needs the bipolar flag as well.
    EXPECT_EQ (tickArea ({ .centreTick = true }), 0);
}

TEST (KnobPointer, LongTextShrinksIntoTheCap)
{
    // u is the half width allowed for the text around the centre at x 40. The checks below add 2.5
    // px of slack for soft glyph edges.
    const float r = 20, S = varn::knobSizeForRadius (r), u = 0.285f * S;
    const varn::KnobFaceStyle style { .large = true, .text = "-123456.78 dB" };
    const auto image = paintToImage (80, 80, 1.0f, [&] (juce::Graphics& g)
    {
        // The text alone: a pointer at 0 sits straight down, outside the text's band.
        varn::paintKnobPointer (g, { 40, 40 }, r, 0.5f, juce::MathConstants<float>::pi, juce::MathConstants<float>::pi, style);
    });
    // The crop starts at x 0 and keeps the full width, so the x values found in it are those of
    // the picture and need no offset.
    const auto text = varn::test::changedBounds (image.getClippedImage ({ 0, 34, 80, 12 }));
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (static_cast<float> (text.getX()), 40 - u - 2.5f);
    EXPECT_LE (static_cast<float> (text.getRight()), 40 + u + 2.5f);

    // Amber when warned.
    const auto warned = paintToImage (80, 80, 2.0f, [&] (juce::Graphics& g)
    {
        // One short digit leaves room for wide strokes, and the comparison below asks for the
        // exact colour, which needs a pixel the glyph covers fully.
        auto s = style;
        s.text = "8";
        s.warn = true;
        varn::paintKnobPointer (g, { 40, 40 }, r, 0.5f, 0.0f, 0.0f, s);
    });
    bool amberSeen = false;
    for (int y = 60; y < 100; ++y)
        for (int x = 60; x < 100; ++x)
            amberSeen = amberSeen || warned.getPixelAt (x, y).getARGB() == varn::amber.getARGB();
    EXPECT_TRUE (amberSeen);
}

TEST (StepBox, DisabledShowsGreyValueArrowsAndStrike)
{
    const juce::Rectangle<float> box (4, 4, 60, 18);
    const auto on = paintToImage (68, 26, 2.0f, [&] (juce::Graphics& g) { varn::paintStepBox (g, box, "1/16", true, varn::accent); });
    const auto off = paintToImage (68, 26, 2.0f, [&] (juce::Graphics& g) { varn::paintStepBox (g, box, "1/16", false, varn::accent); });

    const auto countNear = [] (const juce::Image& image, juce::Colour c, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Adds 1 when all three channels are less than 6 away from the colour, else 0.
                n += std::abs (p.getRed() - c.getRed()) < 6 && std::abs (p.getGreen() - c.getGreen()) < 6
                     && std::abs (p.getBlue() - c.getBlue()) < 6;
            }
        return n;
    };
    // The areas are in device pixels, twice the logical ones: the text spans x 4 to 49 and the
    // arrows x 57 to 63 of a box that runs from 4 to 64.
    const juce::Rectangle<int> textArea (8, 8, 2 * 49 - 8, 36 - 8), arrows (2 * 57, 10, 12, 32);
    EXPECT_GT (countNear (on, varn::accent, textArea), 10);
    EXPECT_EQ (countNear (off, varn::accent, textArea), 0);
    EXPECT_GT (countNear (off, varn::dimText, textArea), 10);
    EXPECT_GT (countNear (on, varn::dimText, arrows), 4);
    EXPECT_GT (countNear (off, varn::dimText, arrows), 4);
    // The strike runs corner to corner (here between the text and the divider).
    EXPECT_EQ (countNear (on, varn::mutedText, { 90, 16, 8, 8 }), 0);
    // A line rising from the lower left to the upper right corner of the box is at y = 22 - 43 /
    // 60 * 18 = 9.1 where x is 47. That is inside this patch, which spans x 45 to 49 and y 8 to
    // 12.
    EXPECT_GT (countNear (off, varn::mutedText, { 90, 16, 8, 8 }), 0);
}

// ---- gallery ----------------------------------------------------------------------------------
TEST_F (KnobCache, Gallery)
{
    struct Face
    {
        const char* caption;
        float value;
        varn::KnobFaceStyle style;
    };
    const Face faces[] {
        { "PLAIN 0", 0.0f, {} },
        { "PLAIN 0.6", 0.6f, {} },
        { "PLAIN 1", 1.0f, {} },
        { "BIPOLAR MID", 0.5f, { .bipolar = true } },
        { "BIPOLAR TICK", 0.25f, { .bipolar = true, .centreTick = true } },
        { "LARGE", 0.7f, { .large = true, .text = "440" } },
        { "LARGE LONG", 0.7f, { .large = true, .text = "-12345.6 dB" } },
        { "WARN", 0.95f, { .large = true, .text = "+6.0", .warn = true } },
        { "DISABLED", 0.6f, { .enabled = false } },
        { "DISABLED LARGE", 0.6f, { .large = true, .text = "1.25", .enabled = false } },
    };
    const float radii[] { 8, 14, 22, 34 };

    const float cell = 96, captionHeight = 16;
    // Ten faces and one more column, used for the row labels, make 11 * 96 = 1056. The height is 4
    // * 112 + 70 = 518, the last 70 being for the step boxes.
    const int width = static_cast<int> (cell * (static_cast<float> (std::size (faces)) + 1.0f));
    const int height = static_cast<int> ((cell + captionHeight) * static_cast<float> (std::size (radii)) + 70);
    // At position (0, 0) the origin shift in paintFace is nothing, so the centres below are plain
    // sheet coordinates.
    knob.setBounds (0, 0, width, height);

    for (float scale : { 1.0f, 2.0f })
    {
        const auto picture = paintToImage (width, height, scale, [&] (juce::Graphics& g)
        {
            for (size_t row = 0; row < std::size (radii); ++row)
            {
                const float y = static_cast<float> (row) * (cell + captionHeight) + 8;
                varn::drawTabularText (g, "R " + juce::String (radii[row]), { 8, y + cell / 2 - 6, 60, 12 },
                                       juce::Justification::centredLeft, 9, varn::dimText);
                for (size_t i = 0; i < std::size (faces); ++i)
                {
                    // The first centre is at 1.5 * 96 = 144, which keeps the left 96 px free for
                    // the label.
                    const juce::Point<float> centre (cell * (static_cast<float> (i) + 1.5f), y + cell / 2);
                    paintFace (g, centre, radii[row], faces[i].value, faces[i].style);
                    varn::drawTabularText (g, faces[i].caption, { centre.x - cell / 2, y + cell - 4, cell, 12 },
                                           juce::Justification::centred, 7.5f, varn::dimText, 0.06f);
                }
            }
            const float y = static_cast<float> (std::size (radii)) * (cell + captionHeight) + 12;
            varn::drawTabularText (g, "STEPPER", { 8, y + 4, 60, 12 }, juce::Justification::centredLeft, 9, varn::dimText);
            varn::paintStepBox (g, { cell * 1.1f, y, 70, 20 }, "1/16", true, varn::accent);
            varn::paintStepBox (g, { cell * 2.1f, y, 70, 20 }, "TRIPLET", true, varn::amber);
            varn::paintStepBox (g, { cell * 3.1f, y, 70, 20 }, "1/16", false, varn::accent);
        }, varn::chassis);
        EXPECT_TRUE (varn::test::writeGalleryImage (picture, "knob", "faces", scale).existsAsFile());
    }
}
} // namespace
