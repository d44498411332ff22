// Badges and the FM algorithm diagram.
#include "ui/base/Badges.h"

#include "ui/base/DrawKit.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::countChangedPixels;
using varn::test::paintToImage;
using Rect = juce::Rectangle<float>;

juce::Image diagram (int algorithm, const varn::AlgorithmDiagramStyle& style, float w = 60, float h = 50)
{
    return paintToImage (static_cast<int> (w), static_cast<int> (h), 2.0f,
                         [&] (juce::Graphics& g) { varn::paintAlgorithmDiagram (g, { 0, 0, w, h }, algorithm, style); });
}

TEST (AlgorithmDiagram, OnlyAlgorithmsOneToEleven)
{
    varn::AlgorithmDiagramStyle style;
    style.selected = true;
    for (const int n : { 0, 12, -1 })
        EXPECT_EQ (countChangedPixels (diagram (n, style)), 0) << n;
    for (int n = 1; n <= 11; ++n)
        EXPECT_GT (countChangedPixels (diagram (n, style)), 100) << n;
}

TEST (AlgorithmDiagram, NodesSitOnTheTenPixelGrid)
{
    const Rect r (0, 0, 60, 50);
    // Algorithm 1: one column of four rows, centred: gx = floor((60 - 7) / 2), gy = floor((50 - 37) / 2).
    EXPECT_EQ (varn::algorithmNodeBounds (r, 1, 3), Rect (26, 6, 7, 7));
    EXPECT_EQ (varn::algorithmNodeBounds (r, 1, 0), Rect (26, 36, 7, 7));
    // Algorithm 2: A sits between the two columns.
    EXPECT_EQ (varn::algorithmNodeBounds (r, 2, 0), Rect (21 + 5, 11 + 20, 7, 7));
    EXPECT_TRUE (varn::algorithmNodeBounds (r, 12, 0).isEmpty());

    // In the detailed form each node is filled in its operator's colour (its corner; the
    // letter sits in the middle).
    varn::AlgorithmDiagramStyle detailed;
    detailed.detailed = true;
    const auto image = diagram (7, detailed);
    for (int op = 0; op < 4; ++op)
    {
        const auto n = varn::algorithmNodeBounds (r, 7, op);
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (2 * n.getX()) + 1, juce::roundToInt (2 * n.getY()) + 1),
                   varn::operatorColour (op)) << op;
    }
}

namespace
{
// What a node of the picture (painted at scale 4) holds: its strongest alpha, whether its
// corners are empty, and the pixels in the colour (ignoring alpha).
struct NodeInk
{
    int maxAlpha = 0, pixelsInColour = 0;
    bool emptyCorners = true;
};
NodeInk inkIn (const juce::Image& image, Rect node, juce::Colour colour)
{
    NodeInk ink;
    const auto area = (node * 4.0f).toNearestInt();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            ink.maxAlpha = std::max (ink.maxAlpha, (int) p.getAlpha());
            if (p.getAlpha() > 0 && std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                            + std::abs (p.getBlue() - colour.getBlue()) < 12)
                ++ink.pixelsInColour;
        }
    for (const auto corner : { area.getTopLeft(), area.getTopRight().translated (-1, 0), area.getBottomLeft().translated (0, -1),
                               area.getBottomRight().translated (-1, -1) })
        ink.emptyCorners = ink.emptyCorners && image.getPixelAt (corner.x, corner.y).getAlpha() == 0;
    return ink;
}
} // namespace

// Unlit nodes are the operators' letters alone, in their legible colours at 70 % (full when
// hovered); a lit node is a filled square carrying its letter in the better-reading ink.
TEST (AlgorithmDiagram, NodesCarryTheOperatorLetters)
{
    const Rect r (0, 0, 60, 50);
    const auto painted = [&] (const varn::AlgorithmDiagramStyle& style)
    {
        return paintToImage (60, 50, 4.0f, [&] (juce::Graphics& g) { varn::paintAlgorithmDiagram (g, r, 11, style); });
    };
    varn::AlgorithmDiagramStyle plain, hovered, lit, litSilentC;
    hovered.selected = true;
    lit.detailed = true;
    litSilentC = lit;
    litSilentC.mutedMask = 0x4;
    const auto plainImage = painted (plain), hoveredImage = painted (hovered), litImage = painted (lit),
               silentImage = painted (litSilentC);
    for (int op = 0; op < 4; ++op)
    {
        SCOPED_TRACE (op);
        const auto node = varn::algorithmNodeBounds (r, 11, op);
        const auto colour = varn::operatorColour (op), legible = varn::legibleOnPalette (colour);

        const auto p = inkIn (plainImage, node, legible);
        EXPECT_TRUE (p.emptyCorners) << "no outline";
        EXPECT_GT (p.pixelsInColour, 20) << "the letter";
        EXPECT_NEAR (p.maxAlpha, 0.7 * 255, 2);
        EXPECT_NEAR (inkIn (hoveredImage, node, legible).maxAlpha, 255, 2);

        const auto l = inkIn (litImage, node, colour);
        EXPECT_FALSE (l.emptyCorners);
        EXPECT_GT (l.pixelsInColour, 300) << "the fill";
        const auto ink = varn::contrastRatio (varn::ink, colour) > varn::contrastRatio (varn::onAccentText, colour) ? varn::ink
                                                                                                                 : varn::onAccentText;
        EXPECT_GT (inkIn (litImage, node, ink).pixelsInColour, 20) << "the letter on the fill";

        // A silent operator of the lit glyph goes back to its letter at 70 %.
        if (op == 2)
        {
            EXPECT_EQ (inkIn (silentImage, node, colour).pixelsInColour, 0) << "no fill";
            EXPECT_GT (inkIn (silentImage, node, legible).pixelsInColour, 20);
            EXPECT_NEAR (inkIn (silentImage, node, legible).maxAlpha, 0.7 * 255, 2);
        }
        else
            EXPECT_GT (inkIn (silentImage, node, colour).pixelsInColour, 300);
    }
}

TEST (AlgorithmDiagram, FourCarriersGlowWithTheirStubs)
{
    varn::AlgorithmDiagramStyle detailed;
    detailed.detailed = true;
    const Rect r (0, 0, 60, 50);
    const auto image = diagram (11, detailed);
    for (int op = 0; op < 4; ++op)
    {
        const auto node = varn::algorithmNodeBounds (r, 11, op);
        // The stub: 2 x 3 under the node's centre.
        const auto stub = image.getPixelAt (juce::roundToInt (2 * (node.getX() + 3.5f)), juce::roundToInt (2 * (node.getBottom() + 1.5f)));
        EXPECT_EQ (stub, varn::operatorColour (op)) << op;
        // The glow just outside the node, left of it.
        EXPECT_GT (image.getPixelAt (juce::roundToInt (2 * (node.getX() - 0.5f)), juce::roundToInt (2 * node.getCentreY())).getAlpha(), 0) << op;
    }

    // Muted: no glow, grey stubs, no filled node.
    detailed.mutedMask = 0xf;
    const auto muted = diagram (11, detailed);
    const auto node = varn::algorithmNodeBounds (r, 11, 0);
    EXPECT_EQ (muted.getPixelAt (juce::roundToInt (2 * (node.getX() + 3.5f)), juce::roundToInt (2 * (node.getBottom() + 1.5f))), varn::mutedText);
    EXPECT_EQ (muted.getPixelAt (juce::roundToInt (2 * node.getX()) + 1, juce::roundToInt (2 * node.getY()) + 1).getAlpha(), 0);
}

TEST (AlgorithmDiagram, LinkStrengthFollowsTheModulatorsLevel)
{
    varn::AlgorithmDiagramStyle detailed;
    detailed.detailed = true;
    const Rect r (0, 0, 60, 50);
    // Algorithm 1, D -> C: a straight wire down the column, between the two nodes.
    const auto d = varn::algorithmNodeBounds (r, 1, 3);
    const juce::Point<int> wire (juce::roundToInt (2 * (d.getX() + 3.5f)), juce::roundToInt (2 * (d.getBottom() + 1.0f)));
    const auto alphaAt = [&] (float level, unsigned int dimmed)
    {
        detailed.levels = { 1, 1, 1, level };
        detailed.dimmedMask = dimmed;
        return diagram (1, detailed).getPixelAt (wire.x, wire.y).getAlpha();
    };
    // (The nodes' glows, 1.8 px around each node, add a few levels in the gap between them.)
    EXPECT_NEAR (alphaAt (0.0f, 0), 0.35 * 255, 6); // a silent modulator's link still shows
    EXPECT_NEAR (alphaAt (1.0f, 0), 255, 1);
    EXPECT_NEAR (alphaAt (0.5f, 0), (0.5 * 0.65 + 0.35) * 255, 6);
    EXPECT_NEAR (alphaAt (1.0f, 1u << 3), 0.35 * 255, 6);
    EXPECT_NEAR (alphaAt (2.0f, 0), 255, 1); // levels are clamped
}

TEST (AlgorithmLink, StraightLinksHaveNoCrossPiece)
{
    const auto link = [] (juce::Point<float> to)
    {
        return varn::test::changedBounds (paintToImage (40, 40, 1.0f, [&] (juce::Graphics& g)
                                                        { varn::paintAlgorithmLink (g, { 10, 5 }, 20, to, juce::Colours::white, 2); }));
    };
    EXPECT_EQ (link ({ 10, 35 }), juce::Rectangle<int> (9, 5, 2, 30));
    EXPECT_EQ (link ({ 30, 35 }), juce::Rectangle<int> (9, 5, 22, 30));
}

TEST (Badge, StatesAndAlpha)
{
    const auto badge = [] (float w, juce::Colour colour, int state, float factor, const juce::String& text = {})
    {
        return paintToImage (40, 20, 1.0f, [&] (juce::Graphics& g) { varn::paintBadge (g, { 10, 5, w, 10 }, colour, state, text, 1.0f, factor); });
    };
    const auto orange = varn::accent;
    // Filled: a black outline only from 10 px wide.
    EXPECT_EQ (badge (10, orange, 0, 1.0f).getPixelAt (10, 10), varn::black);
    EXPECT_EQ (badge (9, orange, 0, 1.0f).getPixelAt (10, 10), orange);

    // Outlined: the factor is clamped to 1; filled: the alpha is multiplied and capped.
    const auto half = orange.withAlpha (static_cast<juce::uint8> (100));
    EXPECT_EQ (badge (20, half, 1, 1.5f).getPixelAt (10, 10).getAlpha(), 100);
    EXPECT_GT (badge (9, half, 0, 1.5f).getPixelAt (12, 10).getAlpha(), badge (9, half, 0, 1.0f).getPixelAt (12, 10).getAlpha() + 30);
    EXPECT_EQ (badge (9, orange, 0, 1.5f).getPixelAt (12, 10).getAlpha(), 255);
    EXPECT_EQ (badge (20, orange, 1, 0.5f).getPixelAt (10, 10).getAlpha(), 128);
    // Off: muted grey whatever the colour.
    EXPECT_EQ (badge (20, orange, 2, 1.0f).getPixelAt (10, 10), varn::mutedText);
    // An outlined badge is hollow.
    EXPECT_EQ (badge (20, orange, 1, 1.0f).getPixelAt (20, 10).getAlpha(), 0);

    // The caption takes the more readable of ink and the dark on-accent colour.
    const auto captionColour = [&] (juce::Colour fill)
    {
        const auto image = paintToImage (60, 20, 4.0f, [&] (juce::Graphics& g) { varn::paintBadge (g, { 0, 0, 60, 20 }, fill, 0, "OSC", 1.0f, 1.0f); });
        std::map<juce::uint32, int> counts;
        for (int y = 4; y < 76; ++y)
            for (int x = 4; x < 236; ++x)
                if (image.getPixelAt (x, y) != fill)
                    ++counts[image.getPixelAt (x, y).getARGB()];
        juce::uint32 best = 0;
        int most = 0;
        for (const auto& [argb, n] : counts)
            if (n > most)
                std::tie (best, most) = std::tie (argb, n);
        return juce::Colour (best);
    };
    EXPECT_EQ (captionColour (varn::accent), varn::onAccentText);
    EXPECT_EQ (captionColour (juce::Colour (0xff202060)), varn::ink);
}

TEST (Badge, Gallery)
{
    const auto sheet = [] (juce::Graphics& g)
    {
        float x = 10;
        for (int op = 0; op < 4; ++op)
        {
            const auto colour = varn::operatorColour (op);
            const auto letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + op));
            varn::paintBadge (g, { x, 10, 24, 12 }, colour, 0, letter, 1.0f, 1.0f);
            varn::paintBadge (g, { x, 28, 24, 12 }, colour, 1, letter, 1.0f, 1.0f);
            varn::paintBadge (g, { x, 46, 24, 12 }, colour, 2, letter, 1.0f, 1.0f);
            varn::paintBadge (g, { x, 64, 24, 12 }, colour, 0, letter, 1.0f, 0.4f);
            x += 34;
        }
        struct Variant
        {
            bool detailed, selected;
            unsigned int dimmed, muted;
        };
        const Variant variants[] { { false, false, 0, 0 }, { false, true, 0, 0 }, { true, false, 0, 0 },
                                   { true, false, 0x8, 0 }, { true, false, 0, 0x4 } };
        float y = 90;
        for (const auto& v : variants)
        {
            x = 10;
            for (int n = 1; n <= 11; ++n)
            {
                varn::AlgorithmDiagramStyle style;
                style.detailed = v.detailed;
                style.selected = v.selected;
                style.dimmedMask = v.dimmed;
                style.mutedMask = v.muted;
                style.levels = { 1.0f, 0.6f, 0.3f, 0.0f };
                varn::paintAlgorithmDiagram (g, { x, y, 50, 46 }, n, style);
                x += 54;
            }
            y += 50;
        }
    };
    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("fm-badges", "all", 620, 345, scale, sheet, varn::chassis);
}
} // namespace
