// The chrome cache: one image of every layer's static chrome at the display's pixel scale,
// rendered again only when something that shaped it changed, and the knob images it evicts.
#include "ui/base/ChromeCache.h"
#include "ui/base/DrawKit.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::countDifferingPixels;
using varn::test::paintComponentOnVectorContext;
using varn::test::paintComponentToImage;

// A panel with a plate and an engraved caption as chrome and a moving bar as its dynamic part.
struct Panel : juce::Component, varn::ChromeLayer
{
    explicit Panel (juce::String captionText) : caption (std::move (captionText)) {}

    void paintChrome (juce::Graphics& g) override
    {
        ++chromePaints;
        const auto r = getLocalBounds().toFloat();
        varn::paintPanelPlate (g, r, 10.0f, 24.0f);
        varn::drawEmbossedText (g, caption, r.reduced (12.0f, 6.0f).removeFromTop (14.0f), juce::Justification::centredLeft,
                                varn::dimText, varn::cachedFont (varn::fontKind::barlow, 9.0f, true, 0.12f));
        varn::paintChamferedWell (g, r.reduced (12.0f).withTrimmedTop (16.0f), 6.0f);
    }

    void paint (juce::Graphics& g) override
    {
        paintChromeUnlessCached (g);
        const auto well = getLocalBounds().toFloat().reduced (16.0f).withTrimmedTop (16.0f);
        g.setColour (varn::accent);
        g.fillRect (well.withWidth (well.getWidth() * level).withHeight (4.0f));
    }

    juce::String caption;
    float level = 0.3f;
    int chromePaints = 0;
};

// A knob on a panel: its track and body come from the knob-image cache.
struct Knob : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        typeIdSeen = varn::imageTypeIdForContext (g);
        varn::paintKnobFace (g, *this, getLocalBounds().toFloat().getCentre(), 14.0f, value, -2.4f, 2.4f, {});
    }
    float value = 0.6f;
    int typeIdSeen = -1;
};

struct Content : juce::Component, varn::ChromeHostOwner
{
    Content()
    {
        addAndMakeVisible (left);
        addAndMakeVisible (right);
        addAndMakeVisible (holder); // a plain component between two layers
        holder.addAndMakeVisible (inner);
        right.addAndMakeVisible (knob);
        setSize (1129, 728);
        left.setBounds (20, 20, 500, 300);
        right.setBounds (540, 20, 560, 300);
        holder.setBounds (20, 340, 1080, 360);
        inner.setBounds (30, 20, 400, 200);
        knob.setBounds (40, 60, 48, 48);
    }

    void paint (juce::Graphics& g) override { host.paint (g); }
    void paintOverChildren (juce::Graphics&) override { varn::resetImageTypeMemo(); }
    varn::ChromeHost& getChromeHost() override { return host; }

    void paintBackground (juce::Graphics& g)
    {
        ++backgroundPaints;
        varn::fillVerticalGradient (g, getLocalBounds().toFloat(), { { 0.0f, varn::chassisTop }, { 1.0f, varn::chassisLo } });
        varn::drawEtchedLine (g, 20.0f, 330.5f, 1080.0f, true);
    }

    int chromePaints() const { return left.chromePaints + right.chromePaints + inner.chromePaints; }

    Panel left { "OSC A" }, right { "FILTER" }, inner { "ENV" };
    juce::Component holder;
    Knob knob;
    int backgroundPaints = 0;
    varn::ChromeHost host { *this, [this] (juce::Graphics& g) { paintBackground (g); }, varn::chassisLo };
};

juce::Image paint (Content& content, float scale) { return paintComponentToImage (content, scale); }

TEST (ChromeCache, ImageAtTheDisplayScale)
{
    Content content;
    EXPECT_FALSE (content.host.isValid());
    paint (content, 1.5f);

    const auto& host = content.host;
    EXPECT_TRUE (host.isValid());
    EXPECT_EQ (host.getImage().getWidth(), 1694);
    EXPECT_EQ (host.getImage().getHeight(), 1092);
    EXPECT_EQ (host.getImage().getFormat(), juce::Image::RGB);
    EXPECT_FLOAT_EQ (host.getScale(), 1.5f);
    EXPECT_EQ (host.getImageTypeId(), juce::SoftwareImageType().getTypeID());
    ASSERT_EQ (host.getLayers().size(), 3u);
    EXPECT_TRUE (content.left.chromeCached && content.right.chromeCached && content.inner.chromeCached);
    // The nested layer's placement and visible area are in owner coordinates.
    EXPECT_EQ (host.getLayers()[2].placement, juce::Rectangle<int> (50, 360, 400, 200));
    EXPECT_EQ (host.getLayers()[2].visibleArea, juce::Rectangle<int> (50, 360, 400, 200));
    // The knob painted in the host's pass caches into the same image type.
    EXPECT_EQ (content.knob.typeIdSeen, juce::SoftwareImageType().getTypeID());

    // An owner of zero size still gets a 1 x 1 image.
    content.setSize (0, 0);
    paint (content, 1.0f);
    EXPECT_EQ (content.host.getImage().getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}

TEST (ChromeCache, RendersAgainOnlyWhenTheChromeChanged)
{
    Content content;
    paint (content, 1.0f);
    EXPECT_EQ (content.chromePaints(), 3);
    EXPECT_EQ (content.backgroundPaints, 1);

    // Dynamic parts alone: the image is blitted, no chrome painted.
    content.left.level = 0.9f;
    content.knob.value = 0.1f;
    paint (content, 1.0f);
    paint (content, 1.0f);
    EXPECT_EQ (content.chromePaints(), 3);
    EXPECT_EQ (content.backgroundPaints, 1);

    // Moving a layer by one pixel renders again.
    content.right.setTopLeftPosition (541, 20);
    paint (content, 1.0f);
    EXPECT_EQ (content.chromePaints(), 6);

    // So does moving a plain component above a layer.
    content.holder.setTopLeftPosition (21, 340);
    paint (content, 1.0f);
    EXPECT_EQ (content.chromePaints(), 9);

    // Hiding a layer: rendered again without it; the hidden one is not painted.
    content.left.setVisible (false);
    paint (content, 1.0f);
    EXPECT_EQ (content.left.chromePaints, 3);
    EXPECT_EQ (content.chromePaints(), 11);
    EXPECT_FALSE (content.left.chromeCached);

    // A layer that invalidates its chrome.
    varn::invalidateChrome (content.inner);
    EXPECT_FALSE (content.host.isValid());
    paint (content, 1.0f);
    EXPECT_EQ (content.chromePaints(), 13);

    // A new scale, and a new owner size.
    paint (content, 2.0f);
    EXPECT_EQ (content.chromePaints(), 15);
    content.setSize (1000, 700);
    paint (content, 2.0f);
    EXPECT_EQ (content.chromePaints(), 17);
    EXPECT_EQ (content.host.getImage().getWidth(), 2000);
    paint (content, 2.0f);
    EXPECT_EQ (content.chromePaints(), 17);
}

TEST (ChromeCache, HidingALayerRemovesItsChromeFromTheImage)
{
    Content content;
    paint (content, 1.0f);
    const auto withLeft = content.host.getImage().createCopy();
    content.left.setVisible (false);
    const auto picture = paint (content, 1.0f);

    const juce::Rectangle<int> leftArea (20, 20, 500, 300);
    EXPECT_GT (countDifferingPixels (withLeft.getClippedImage (leftArea), content.host.getImage().getClippedImage (leftArea), 3),
               10000);
    // Where the panel was, the picture shows the background alone.
    EXPECT_EQ (picture.getPixelAt (200, 200).getARGB(), content.host.getImage().getPixelAt (200, 200).getARGB());
}

TEST (ChromeCache, DestroyedLayerRendersAgain)
{
    Content content;
    auto extra = std::make_unique<Panel> ("LFO");
    content.holder.addAndMakeVisible (*extra);
    extra->setBounds (500, 20, 300, 200);
    content.host.invalidate();
    paint (content, 1.0f);
    ASSERT_EQ (content.host.getLayers().size(), 4u);
    EXPECT_TRUE (content.host.layersUnchanged());

    extra.reset();
    EXPECT_FALSE (content.host.layersUnchanged());
    paint (content, 1.0f);
    EXPECT_EQ (content.host.getLayers().size(), 3u);
}

TEST (ChromeCache, CachedAndUncachedPicturesMatch)
{
    for (float scale : { 1.0f, 1.5f, 2.0f })
    {
        Content content;
        content.right.setTopLeftPosition (541, 21); // odd positions: the blit must land on the same pixels
        const auto cached = paint (content, scale);
        const auto direct = paintComponentOnVectorContext (content, scale);
        EXPECT_FALSE (content.host.isValid()) << "a vector context makes every layer paint its own chrome";
        EXPECT_FALSE (content.left.chromeCached);

        const int differing = countDifferingPixels (cached, direct, 3);
        EXPECT_LE (differing, cached.getWidth() * cached.getHeight() / 1000) << "at scale " << scale;
        varn::test::writeGalleryImage (cached, "chrome", "cached", scale);
        varn::test::writeGalleryImage (direct, "chrome", "direct", scale);
        if (differing > 0)
            varn::test::writeGalleryImage (varn::test::differenceImage (cached, direct, 3), "chrome", "difference", scale);
    }
}

TEST (ChromeCache, LayerUnderATransformPaintsItsOwnChrome)
{
    Content content;
    content.holder.setTransform (juce::AffineTransform::scale (0.5f));
    paint (content, 1.0f);

    ASSERT_EQ (content.host.getLayers().size(), 3u);
    const auto& entry = content.host.getLayers()[2];
    EXPECT_FALSE (entry.visible);
    EXPECT_TRUE (entry.placement.isEmpty() && entry.visibleArea.isEmpty());
    EXPECT_FALSE (content.inner.chromeCached);
    EXPECT_EQ (content.inner.chromePaints, 1); // painted by itself, not into the image

    paint (content, 1.0f);
    EXPECT_EQ (content.inner.chromePaints, 2);
    EXPECT_EQ (content.left.chromePaints, 1);
}

TEST (ChromeCache, LayerClippedByItsAncestors)
{
    Content content;
    content.inner.setBounds (1000, 300, 400, 200); // hangs out of the holder at right and bottom
    paint (content, 1.0f);
    EXPECT_EQ (content.host.getLayers()[2].placement, juce::Rectangle<int> (1020, 640, 400, 200));
    EXPECT_EQ (content.host.getLayers()[2].visibleArea, juce::Rectangle<int> (1020, 640, 80, 60));
}

TEST (ChromeCache, InvalidateOutsideAnOwnerOnlyRepaints)
{
    Panel lone ("LONE");
    lone.setSize (100, 50);
    varn::invalidateChrome (lone); // no owner above: nothing to mark, no crash

    Content content;
    paint (content, 1.0f);
    varn::invalidateChrome (content); // the owner itself is not above itself
    EXPECT_TRUE (content.host.isValid());
}

TEST (ChromeCache, TeardownHandsChromeBack)
{
    Panel survivor ("KEEP");
    {
        struct Owner : juce::Component, varn::ChromeHostOwner
        {
            varn::ChromeHost host { *this, nullptr, varn::chassisLo };
            void paint (juce::Graphics& g) override { host.paint (g); }
            varn::ChromeHost& getChromeHost() override { return host; }
        } owner;
        owner.setSize (200, 100);
        owner.addAndMakeVisible (survivor);
        survivor.setBounds (10, 10, 100, 50);
        paintComponentToImage (owner, 1.0f);
        EXPECT_TRUE (survivor.chromeCached);
        owner.removeChildComponent (&survivor);
    }
    EXPECT_FALSE (survivor.chromeCached);
}

TEST (ChromeCache, NewScaleDropsKnobImagesOfOtherScales)
{
    varn::clearKnobImageCache();
    Content content;
    paint (content, 1.0f);
    const auto atOne = varn::knobImageCache().images.size();
    EXPECT_EQ (atOne, 2u); // the knob's track and body

    // An image of a third scale (another editor's, say) goes as well.
    varn::knobImageCache().images[{ varn::knobImageKind::track, 2, 10.0f, -2.0f, 2.0f, 3.0f, 0, 0 }] = juce::Image();
    paint (content, 2.0f);
    for (const auto& [key, image] : varn::knobImageCache().images)
        EXPECT_FLOAT_EQ (key.scale, 2.0f);
    EXPECT_EQ (varn::knobImageCache().images.size(), 2u);
    varn::clearKnobImageCache();
}

TEST (ChromeCache, PrerenderedImageLandsOnTheDevicePixel)
{
    juce::Image dot (juce::Image::ARGB, 2, 2, true, juce::SoftwareImageType());
    dot.setPixelAt (0, 0, juce::Colours::white);

    for (float scale : { 1.0f, 1.5f, 2.0f })
    {
        const auto picture = varn::test::paintToImage (20, 20, scale, [&] (juce::Graphics& g)
        {
            g.setOrigin ({ 3, 2 }); // a component at (3, 2) from the device grid's origin
            varn::drawPrerenderedImage (g, dot, { 7, 11 }, scale, { 3, 2 });
        });
        EXPECT_EQ (picture.getPixelAt (7, 11), juce::Colours::white) << "at scale " << scale;
        EXPECT_EQ (varn::test::countChangedPixels (picture), 1) << "at scale " << scale;
    }
}
} // namespace
