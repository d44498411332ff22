// Chamfer geometry, the fills, lines, shadows and glows of the drawing kit, and the plates.
#include "ui/base/Plates.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::changedBounds;
using varn::test::countChangedPixels;
using varn::test::paintToImage;

const juce::Colour grey { 0xff808080 };

juce::Image paintOnGrey (int w, int h, const varn::test::Painter& painter) { return paintToImage (w, h, 1.0f, painter, grey); }

std::vector<juce::Point<float>> cornersOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

TEST (Chamfer, SizeRule)
{
    struct Row
    {
        float w, h, request, expected;
    };
    const Row rows[] {
        { 10, 10, -1, 2.5f },  // the quarter bound wins over the minimum of 3
        { 200, 200, -1, 20 },  // the default rule tops out at 20
        { 100, 40, -1, 8 },
        { 100, 40, 7, 7 },
        { 40, 24, 7, 5 },      // a 24 px high key: the default rule's 5 is below the request
        { 20, 20, 7, 4 },
        { 16, 16, 7, 3 },      // round(3.2) = 3 under the default rule
        { 100, 40, 30, 8 },    // a request never exceeds the default rule
        { 0, 40, -1, 0 },
        { 40, -5, 7, 0 },
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (varn::chamferSize ({ 0, 0, row.w, row.h }, row.request), row.expected)
            << row.w << "x" << row.h << " asking " << row.request;

    // chamferFor alone keeps an explicit request up to the quarter bound.
    EXPECT_FLOAT_EQ (varn::chamferFor ({ 0, 0, 100, 40 }, 30), 10);
    EXPECT_FLOAT_EQ (varn::chamferFor ({ 0, 0, 16, 16 }, 7), 4);
    EXPECT_FLOAT_EQ (varn::chamferFor ({ 0, 0, 100, 40 }, 0), 0);
}

TEST (Chamfer, PathCorners)
{
    const auto both = cornersOf (varn::chamferedRectPath ({ 10, 20, 100, 40 }, 6, true));
    const std::vector<juce::Point<float>> expectedBoth { { 16, 20 }, { 110, 20 }, { 110, 54 }, { 104, 60 }, { 10, 60 }, { 10, 26 } };
    EXPECT_EQ (both, expectedBoth);

    // One corner cut: five corners.
    const auto one = cornersOf (varn::chamferedRectPath ({ 0, 0, 100, 40 }, 6, false));
    const std::vector<juce::Point<float>> expectedOne { { 6, 0 }, { 100, 0 }, { 100, 40 }, { 0, 40 }, { 0, 6 } };
    EXPECT_EQ (one, expectedOne);

    // A chamfer past half the short side is cut down to it: a 10 px bar with chamfer 8 cuts 5.
    const auto bar = cornersOf (varn::chamferedRectPath ({ 0, 0, 60, 10 }, 8, true));
    EXPECT_EQ (bar.front(), juce::Point<float> (5, 0));
    EXPECT_EQ (bar[3], juce::Point<float> (55, 10));

    EXPECT_TRUE (varn::chamferedRectPath ({ 0, 0, 0, 10 }, 3, true).isEmpty());
    EXPECT_TRUE (varn::chamferedRectPath ({ 0, 0, 10, -1 }, 3, true).isEmpty());
    EXPECT_TRUE (varn::chamferedRectPath ({ 0, 0, 10, 10 }, 3, true).isUsingNonZeroWinding());
}

TEST (Chamfer, ChamferProperty)
{
    EXPECT_EQ (varn::varnChamferId().toString(), "varnChamfer");
    EXPECT_EQ (&varn::varnChamferId(), &varn::varnChamferId());
    juce::Component button;
    varn::setChamfer (button, 7.0);
    EXPECT_DOUBLE_EQ (static_cast<double> (button.getProperties()[varn::varnChamferId()]), 7.0);
}

TEST (Chamfer, GradientFillReadsOnlyInnerStops)
{
    const auto red = juce::Colour (0xffff0000), blue = juce::Colour (0xff0000ff), green = juce::Colour (0xff00ff00);
    // Two stops: a plain two-colour gradient. Inner stops at exactly 0 or 1 are not read,
    // nor are the outer stops' positions.
    const auto plain = paintOnGrey (10, 100, [&] (juce::Graphics& g)
                                    { varn::fillVerticalGradient (g, { 0, 0, 10, 100 }, { { 0.0f, red }, { 1.0f, blue } }); });
    const auto ignored = paintOnGrey (10, 100, [&] (juce::Graphics& g)
                                      {
                                          varn::fillVerticalGradient (g, { 0, 0, 10, 100 },
                                                                      { { 0.3f, red }, { 0.0f, green }, { 1.0f, green }, { 0.6f, blue } });
                                      });
    for (const int y : { 0, 25, 50, 75, 99 })
        EXPECT_EQ (plain.getPixelAt (5, y), ignored.getPixelAt (5, y)) << y;
    EXPECT_GT (plain.getPixelAt (5, 0).getRed(), 240);
    EXPECT_GT (plain.getPixelAt (5, 99).getBlue(), 240);

    // An inner stop is reached at its position.
    const auto three = paintOnGrey (10, 100, [&] (juce::Graphics& g)
                                    { varn::fillVerticalGradient (g, { 0, 0, 10, 100 }, { { 0.0f, red }, { 0.5f, green }, { 1.0f, blue } }); });
    EXPECT_GT (three.getPixelAt (5, 50).getGreen(), 240);

    // The chamfered fill leaves the cut corners alone.
    const auto cut = paintOnGrey (40, 40, [&] (juce::Graphics& g)
                                  { varn::fillChamferedGradient (g, { 0, 0, 40, 40 }, 10, { { 0.0f, red }, { 1.0f, red } }); });
    EXPECT_EQ (cut.getPixelAt (1, 1), grey);
    EXPECT_EQ (cut.getPixelAt (38, 38), grey);
    EXPECT_EQ (cut.getPixelAt (38, 1), red);
}

TEST (Chamfer, OutlineRules)
{
    // A stroke as thick as the rectangle is high draws nothing.
    const auto none = paintOnGrey (40, 20, [] (juce::Graphics& g)
                                   { varn::strokeChamferedRect (g, { 0, 0, 40, 10 }, 2, juce::Colours::red, 10); });
    EXPECT_EQ (countChangedPixels (none, grey), 0);

    // A 1 px outline lies inside its rectangle.
    const auto ring = paintOnGrey (40, 40, [] (juce::Graphics& g)
                                   { varn::strokeChamferedRect (g, { 10, 10, 20, 20 }, 4, juce::Colours::red, 1); });
    EXPECT_EQ (changedBounds (ring, grey), juce::Rectangle<int> (10, 10, 20, 20));
    EXPECT_EQ (ring.getPixelAt (20, 10), juce::Colours::red);
    EXPECT_EQ (ring.getPixelAt (20, 20), grey);

    // Bevel lines skip transparent edges.
    const auto bevel = paintOnGrey (40, 40, [] (juce::Graphics& g)
                                    {
                                        varn::strokeChamferedBevel (g, { 10, 10, 20, 20 }, 0, juce::Colours::red, juce::Colours::transparentBlack,
                                                                    juce::Colours::transparentBlack, juce::Colours::transparentBlack);
                                    });
    EXPECT_EQ (changedBounds (bevel, grey), juce::Rectangle<int> (10, 10, 20, 1));

    // The chamfer ring stands the margin outside its control.
    const auto focus = paintOnGrey (60, 60, [] (juce::Graphics& g)
                                    { varn::strokeChamferRing (g, { 20, 20, 20, 20 }, 3, juce::Colours::red, 1); });
    EXPECT_EQ (changedBounds (focus, grey), juce::Rectangle<int> (17, 17, 26, 26));

    // Accent tick and diagonal need a chamfer of at least 1.
    const auto noTick = paintOnGrey (40, 40, [] (juce::Graphics& g)
                                     {
                                         varn::strokeChamferAccent (g, { 0, 0, 40, 40 }, 0.9f, 20, 1.5f, juce::Colours::red);
                                         varn::strokeChamferDiagonal (g, { 0, 0, 40, 40 }, 0.9f, 1.2f, juce::Colours::red);
                                     });
    EXPECT_EQ (countChangedPixels (noTick, grey), 0);
}

TEST (Chamfer, GlowWithNoStrengthIsTransparent)
{
    const auto glow = paintOnGrey (60, 60, [] (juce::Graphics& g)
                                   {
                                       varn::paintGlowAround (g, { 20, 20, 20, 20 }, 14, 0, varn::accent);
                                       varn::paintChamferedGlow (g, { 20, 20, 20, 20 }, 4, 14, 0, varn::accent);
                                   });
    EXPECT_EQ (countChangedPixels (glow, grey), 0);

    const auto lit = paintOnGrey (60, 60, [] (juce::Graphics& g) { varn::paintGlowAround (g, { 20, 20, 20, 20 }, 10, 1, varn::accent); });
    // Three visible rings out to 0.6 x size x 0.75 = 4.5 px.
    EXPECT_EQ (changedBounds (lit, grey), juce::Rectangle<int> (15, 15, 30, 30));
}

TEST (Chamfer, InnerShadowStaysInsideItsRectangle)
{
    const auto img = paintOnGrey (60, 60, [] (juce::Graphics& g) { varn::paintInnerShadow (g, { 10, 10, 40, 30 }, 2, 6, 1); });
    EXPECT_EQ (changedBounds (img, grey), juce::Rectangle<int> (10, 10, 40, 30));
    // Darkest at the top edge.
    EXPECT_LT (img.getPixelAt (30, 10).getBrightness(), img.getPixelAt (30, 25).getBrightness());
}

TEST (Plates, DiagonalOnlyWithBothCornersCut)
{
    auto style = varn::defaultPlateStyle();
    EXPECT_EQ (style.top, varn::plateTop);
    EXPECT_EQ (style.edge, varn::panelEdge);
    EXPECT_FLOAT_EQ (style.midStop, 0.18f);
    EXPECT_EQ (style.litLine, varn::litEdge.brighter (0.25f));
    EXPECT_EQ (style.shadowLine, juce::Colour (0x99000000));
    EXPECT_TRUE (style.diagonal && style.bothCorners && style.sheen && ! style.accentTick);

    // The plate's diagonal paints the bottom-right cut in plateDiagonal; a bright colour there
    // shows whether it was drawn.
    style.edge = juce::Colours::transparentBlack;
    style.shadowLine = juce::Colours::transparentBlack;
    const auto corner = [] (const juce::Image& img) { return img.getPixelAt (94, 34); };
    const auto withDiagonal = paintToImage (100, 40, 1.0f, [&] (juce::Graphics& g) { varn::paintPlate (g, { 0, 0, 100, 40 }, 10, style); });
    style.bothCorners = false;
    const auto withoutDiagonal = paintToImage (100, 40, 1.0f, [&] (juce::Graphics& g) { varn::paintPlate (g, { 0, 0, 100, 40 }, 10, style); });
    EXPECT_NE (corner (withDiagonal), corner (withoutDiagonal));
    // Both corners off: the plate fills the bottom-right corner.
    EXPECT_GT (withoutDiagonal.getPixelAt (99, 39).getAlpha(), 250);
    EXPECT_EQ (withDiagonal.getPixelAt (99, 39).getAlpha(), 0);
}

TEST (Plates, PanelPlateWithoutChamferHasTheWarmInnerLine)
{
    const auto flat = paintOnGrey (100, 50, [] (juce::Graphics& g) { varn::paintPanelPlate (g, { 10, 10, 80, 30 }, 0, 20); });
    const auto cut = paintOnGrey (100, 50, [] (juce::Graphics& g) { varn::paintPanelPlate (g, { 10, 10, 80, 30 }, 8, 20); });
    // The square plate's top-left pixel is painted; the chamfered one leaves its cut alone
    // apart from the accent tick along it.
    EXPECT_NE (flat.getPixelAt (10, 10), grey);
    EXPECT_EQ (cut.getPixelAt (10, 10), grey);
    // The accent tick runs along the top edge only on the chamfered plate.
    EXPECT_GT (cut.getPixelAt (25, 10).getRed(), 150);
    EXPECT_LT (flat.getPixelAt (25, 10).getRed(), 100);
}

TEST (Plates, EveryPainterOfThisLayerPaintsNothingForAnEmptyArea)
{
    const std::vector<std::pair<const char*, std::function<void (juce::Graphics&, juce::Rectangle<float>)>>> painters {
        { "fillVerticalGradient", [] (auto& g, auto r) { varn::fillVerticalGradient (g, r, { { 0.0f, varn::accent }, { 1.0f, varn::ink } }); } },
        { "fillChamferedGradient", [] (auto& g, auto r) { varn::fillChamferedGradient (g, r, 4, { { 0.0f, varn::accent }, { 1.0f, varn::ink } }); } },
        { "drawEdgeLines", [] (auto& g, auto r) { varn::drawEdgeLines (g, r, varn::ink, varn::ink, varn::ink, varn::ink); } },
        { "strokeChamferedRect", [] (auto& g, auto r) { varn::strokeChamferedRect (g, r, 4, varn::ink, 1); } },
        { "strokeChamferedBevel", [] (auto& g, auto r) { varn::strokeChamferedBevel (g, r, 4, varn::ink, varn::ink, varn::ink, varn::ink); } },
        { "strokeChamferAccent", [] (auto& g, auto r) { varn::strokeChamferAccent (g, r, 4, 10, 1.5f, varn::ink); } },
        { "strokeChamferDiagonal", [] (auto& g, auto r) { varn::strokeChamferDiagonal (g, r, 4, 1.2f, varn::ink); } },
        { "strokeChamferRing", [] (auto& g, auto r) { varn::strokeChamferRing (g, r, 3, varn::ink, 1); } },
        { "strokeDashedChamfer", [] (auto& g, auto r) { varn::strokeDashedChamfer (g, r, 4); } },
        { "paintInnerShadow", [] (auto& g, auto r) { varn::paintInnerShadow (g, r, 2, 6, 1); } },
        { "paintShadowBelow", [] (auto& g, auto r) { varn::paintShadowBelow (g, r, 2, 6, 1); } },
        { "paintGlowAround", [] (auto& g, auto r) { varn::paintGlowAround (g, r, 10, 1, varn::accent); } },
        { "paintChamferedGlow", [] (auto& g, auto r) { varn::paintChamferedGlow (g, r, 4, 10, 1, varn::accent); } },
        { "paintCapShadow", [] (auto& g, auto r) { varn::paintCapShadow (g, r, 4); } },
        { "paintCapBevel", [] (auto& g, auto r) { varn::paintCapBevel (g, r, 4); } },
        { "paintPlate", [] (auto& g, auto r) { varn::paintPlate (g, r, 6, varn::defaultPlateStyle()); } },
        { "paintPanelPlate", [] (auto& g, auto r) { varn::paintPanelPlate (g, r, 6, 20); } },
        { "paintRaisedPlate", [] (auto& g, auto r) { varn::paintRaisedPlate (g, r, -1); } },
    };
    const juce::Rectangle<float> empties[] { { 20, 20, 0, 30 }, { 20, 20, 30, 0 }, { 20, 20, -10, 30 }, { 20, 20, 30, -4 }, { 20, 20, 0, 0 } };
    for (const auto& [name, paint] : painters)
        for (const auto& r : empties)
        {
            const auto& painter = paint; // a named reference: lambdas cannot capture a binding everywhere
            const auto img = paintOnGrey (80, 80, [&] (juce::Graphics& g) { painter (g, r); });
            EXPECT_EQ (countChangedPixels (img, grey), 0) << name << " " << r.toString();
        }
}
} // namespace
