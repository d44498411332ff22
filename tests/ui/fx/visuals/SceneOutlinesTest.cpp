// The strokes a scene keeps made: filling them paints what stroking the paths paints, and
// outlines that belong to another path are not used.
#include "../ScenePeek.h"

#include "ui/fx/visuals/ScenePaint.h"

using namespace varn::fxfeed;
using namespace varn::fxfeed::peek;

namespace
{
juce::Image paintItems (const FeedScene& scene, float scale, const std::vector<ItemOutlines>* outlines)
{
    return varn::test::paintToImage (
        280, 110, scale,
        [&] (juce::Graphics& g) { paintSceneItems (g, scene, juce::Colour (defaultAccent), juce::Colour (defaultAccent2), 1.0f, outlines); },
        varn::plate);
}
} // namespace

TEST (FxSceneOutlines, FillingTheMadeStrokesPaintsTheSame)
{
    for (int type : { fxt::compression, fxt::eq, fxt::phaser, fxt::dynamics, fxt::delay, fxt::resonator })
    {
        const auto scene = sceneOf (unit (type, { { 0, 0.4f }, { 1, 0.6f } }));
        for (float scale : { 1.0f, 2.0f })
        {
            const auto outlines = strokeSceneItems (scene, scale);
            EXPECT_EQ (varn::test::countDifferingPixels (paintItems (scene, scale, nullptr), paintItems (scene, scale, &outlines), 0), 0)
                << type << " at " << scale;
        }
    }

    // Outlines of another scene, or made for a smaller scale, are left aside.
    const auto a = sceneOf (unit (fxt::compression, { { 0, 0.2f } })), b = sceneOf (unit (fxt::compression, { { 0, 0.9f } }));
    ASSERT_EQ (a.items.size(), b.items.size());
    const auto wrong = strokeSceneItems (a, 1.0f);
    EXPECT_EQ (varn::test::countDifferingPixels (paintItems (b, 1.0f, nullptr), paintItems (b, 1.0f, &wrong), 0), 0);
    EXPECT_EQ (varn::test::countDifferingPixels (paintItems (a, 2.0f, nullptr), paintItems (a, 2.0f, &wrong), 0), 0);
}
