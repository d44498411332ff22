#include "support/Gallery.h"
#include "ui/base/Palette.h"
#include "support/HeadlessWindow.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

// The routing grid as the editor edits it: the mode the FILTERS keys show, the SERIES /
// PARALLEL rewrite and RESET as single undo steps of host gestures, and the keys themselves.
namespace
{
using varn::test::gridText;
using varn::test::setGrid;
using varn::test::undoSteps;

const juce::String defaultChain = "A>FILTER01 B>FILTER01 C>FILTER01 D>FILTER01 FILTER01>FILTER02 FILTER02>FX01 "
                                  "FX01>FX02 FX02>FX03 FX03>OUT";

class RoutingGrid : public ::testing::Test
{
protected:
    PALIXAudioProcessor p;
    juce::AudioProcessorValueTreeState& tree = p.parameters;
};
} // namespace

TEST_F (RoutingGrid, ModeOfTheCells)
{
    struct Case
    {
        const char* cells;
        int mode;
    };
    const Case cases[] = {
        { "A>FILTER01 B>FILTER01 C>FILTER01 D>FILTER01 FILTER01>FILTER02 FILTER02>FX01 FX01>FX02 FX02>FX03 FX03>OUT", 0 },
        { "FILTER01>FILTER02", 0 },                                       // series needs no routed osc
        { "A>FILTER01 A>FILTER02 FILTER01>OUT FILTER02>OUT", 1 },
        { "A>FILTER01 A>FILTER02 B>OUT", 1 },                             // both filters feed nothing alike
        { "", -1 },                                                       // parallel needs a routed osc
        { "A>FILTER01 B>FILTER02 FILTER01>OUT FILTER02>OUT", -1 },        // not every routed osc feeds both
        { "A>FILTER01 A>FILTER02 FILTER01>FX01 FILTER02>OUT", -1 },       // the filters go to different places
        { "A>FILTER02 FILTER01>FILTER02", -1 },                           // an osc into FILTER02 is not series
        { "A>FILTER01 FILTER01>FILTER02 FILTER01>OUT", -1 },              // FILTER01 has an output of its own
        { "A>FILTER01 FILTER01>FILTER02 FILTER02>FILTER01", -1 },         // a backward cell
        { "A>FILTER01 FILTER01>FILTER02 FILTER01>FILTER01", -1 },         // a filter feeding itself
        { "A>FILTER01 FILTER01>FILTER02 FILTER02>FILTER02", -1 },
    };
    for (const auto& c : cases)
    {
        setGrid (p, c.cells);
        EXPECT_EQ (varn::filterRoutingMode (tree), c.mode) << c.cells;
    }

    EXPECT_FALSE (varn::routingCellOn (tree, 9, 0)); // no such cell: off
}

TEST_F (RoutingGrid, SeriesAndParallelRewrites)
{
    struct Case
    {
        const char* before;
        bool parallel;
        const char* after;
        int mode;
    };
    const Case cases[] = {
        // A straight to OUT, no osc in a filter: the wire that bypasses the filters stays.
        { "A>OUT", false, "A>OUT FILTER01>FILTER02", 0 },
        // No osc routed: the loops are cleared, FILTER01 feeds only FILTER02.
        { "FILTER01>FILTER01 FILTER01>FX01 FILTER01>OUT FILTER02>FX02", false, "FILTER01>FILTER02 FILTER02>FX02", 0 },
        // No osc routed in parallel: FILTER01 copies FILTER02's outputs, but no key lights.
        { "FILTER01>FILTER02 FILTER02>FX01", true, "FILTER01>FX01 FILTER02>FX01", -1 },
        // FILTER02 feeds nothing: nor does FILTER01 in parallel.
        { "A>FILTER01 FILTER01>FILTER02 FILTER01>OUT", true, "A>FILTER01 A>FILTER02", 1 },
        // An osc only into FILTER02 becomes FILTER01 only, or both.
        { "B>FILTER02 FILTER02>OUT", false, "B>FILTER01 FILTER01>FILTER02 FILTER02>OUT", 0 },
        { "B>FILTER02 FILTER02>OUT", true, "B>FILTER01 B>FILTER02 FILTER01>OUT FILTER02>OUT", 1 },
        // A backward cell is cleared by the rewrite; stack cables are never touched.
        { "A>FILTER01 FILTER01>FILTER02 FILTER02>FILTER01 FILTER02>FX01 FX01>FX03 FX02>OUT FX03>OUT", false,
          "A>FILTER01 FILTER01>FILTER02 FILTER02>FX01 FX01>FX03 FX02>OUT FX03>OUT", 0 },
        // The default chain in parallel: both filters go on into FX01.
        { "A>FILTER01 B>FILTER01 C>FILTER01 D>FILTER01 FILTER01>FILTER02 FILTER02>FX01 FX01>FX02 FX02>FX03 FX03>OUT", true,
          "A>FILTER01 A>FILTER02 B>FILTER01 B>FILTER02 C>FILTER01 C>FILTER02 D>FILTER01 D>FILTER02 FILTER01>FX01 "
          "FILTER02>FX01 FX01>FX02 FX02>FX03 FX03>OUT", 1 },
    };
    for (const auto& c : cases)
    {
        setGrid (p, c.before);
        varn::setFilterRouting (tree, c.parallel);
        EXPECT_EQ (gridText (tree), c.after) << c.before << (c.parallel ? " / PARALLEL" : " / SERIES");
        EXPECT_EQ (varn::filterRoutingMode (tree), c.mode) << c.before;
    }
}

TEST_F (RoutingGrid, ARewriteIsOneUndoStepOfGestures)
{
    setGrid (p, defaultChain);
    // An edit made before stays a step of its own.
    auto& level = *tree.getParameter ("op.A.level");
    level.beginChangeGesture();
    level.setValueNotifyingHost (0.3f);
    level.endChangeGesture();

    varn::test::HostEar ear (p);
    varn::setFilterRouting (tree, true);
    EXPECT_EQ (ear.ungestured, 0);
    EXPECT_EQ (ear.begins, 6); // the four oscs into FILTER02, FILTER01 off FILTER02 and into FX01
    EXPECT_EQ (ear.begins, ear.ends);
    EXPECT_EQ (ear.maxOpen, 1);

    const auto steps = undoSteps (p);
    EXPECT_EQ (juce::String (steps).upToFirstOccurrenceOf (" | ", false, false), "Filters: PARALLEL");
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (gridText (tree), defaultChain);
    EXPECT_FLOAT_EQ (level.getValue(), 0.3f);

    // A rewrite that changes nothing records nothing.
    p.undoManager.clearUndoHistory();
    ear.reset();
    varn::setFilterRouting (tree, false);
    EXPECT_EQ (ear.begins, 0);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST_F (RoutingGrid, ResetWritesTheDefaultChainAsOneStep)
{
    setGrid (p, "A>OUT B>FILTER02 FILTER02>FILTER01 FX01>FX02 FX02>FX01 FX03>OUT");
    EXPECT_EQ (varn::filterRoutingMode (tree), -1);

    varn::resetRoutingChain (tree);
    EXPECT_EQ (gridText (tree), defaultChain);
    EXPECT_EQ (varn::filterRoutingMode (tree), 0);
    EXPECT_EQ (undoSteps (p), "ROUTE: RESET CHAIN");

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (gridText (tree), "A>OUT B>FILTER02 FILTER02>FILTER01 FX01>FX02 FX02>FX01 FX03>OUT");

    // On the default chain RESET writes no cell and records no step.
    setGrid (p, defaultChain);
    varn::test::HostEar ear (p);
    varn::resetRoutingChain (tree);
    EXPECT_EQ (ear.changes, 0);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST_F (RoutingGrid, KeysPickOnlyWhatIsNotLit)
{
    varn::RoutingKeys keys;
    keys.setSize (164, 20);
    std::vector<int> picks;
    const auto press = [&keys] (float x)
    {
        static_cast<juce::Component&> (keys).mouseDown (varn::test::makeMouseEvent (keys, { { x, 10.0f } }));
    };

    press (100.0f); // no onPick yet
    // The page's handler: rewrite, then show the mode the grid now has.
    keys.onPick = [&] (bool parallel)
    {
        picks.push_back (parallel ? 1 : 0);
        varn::setFilterRouting (tree, parallel);
        keys.shownMode = varn::filterRoutingMode (tree);
    };

    setGrid (p, defaultChain);
    keys.shownMode = varn::filterRoutingMode (tree);
    press (43.9f); // the label
    press (60.0f); // SERIES, already lit: no write, no step
    EXPECT_TRUE (picks.empty());
    EXPECT_FALSE (p.undoManager.canUndo());

    press (98.0f); // PARALLEL starts at x = 98
    EXPECT_EQ (picks, std::vector<int> { 1 });
    EXPECT_EQ (keys.shownMode, 1);
    press (150.0f);
    EXPECT_EQ (picks.size(), 1u);
    press (97.0f);
    EXPECT_EQ (picks, (std::vector<int> { 1, 0 }));
    EXPECT_EQ (undoSteps (p), "Filters: SERIES | Filters: PARALLEL");

    // In custom wiring both keys act.
    keys.shownMode = -1;
    press (44.0f);
    press (120.0f);
    EXPECT_EQ (picks, (std::vector<int> { 1, 0, 0, 1 }));
}

TEST_F (RoutingGrid, KeysTipsAndPictures)
{
    varn::RoutingKeys keys;
    keys.setSize (164, 20);
    EXPECT_TRUE (keys.tooltipAt ({ 10, 10 }).startsWith (juce::String::fromUTF8 ("FILTERS \xe2\x80\x94 the two keys")));
    EXPECT_TRUE (keys.tooltipAt ({ 44, 10 }).startsWith ("FILTERS SERIES"));
    EXPECT_TRUE (keys.tooltipAt ({ 97, 19 }).endsWith ("the FX stack cables stay as they are"));
    EXPECT_TRUE (keys.tooltipAt ({ 98, 0 }).startsWith ("FILTERS PARALLEL"));
    EXPECT_EQ (keys.tooltipAt ({ 164, 10 }), "");

    const char* states[] = { "custom", "series", "parallel" };
    juce::Image pictures[3];
    for (int mode = -1; mode <= 1; ++mode)
    {
        keys.shownMode = mode;
        pictures[mode + 1] = varn::test::paintComponentToImage (keys, 2.0f, varn::chassis);
        EXPECT_TRUE (varn::test::writeGalleryImage (pictures[mode + 1], "route-filterkeys", states[mode + 1], 2.0f).existsAsFile());
    }
    // Lighting a key changes only that key's area (give or take an anti-aliased pixel).
    const auto series = varn::test::differingBounds (pictures[0], pictures[1], 2);
    const auto parallel = varn::test::differingBounds (pictures[0], pictures[2], 2);
    ASSERT_FALSE (series.isEmpty());
    ASSERT_FALSE (parallel.isEmpty());
    EXPECT_GE (series.getX(), 2 * 46);
    EXPECT_LE (series.getRight(), 2 * 97 + 1);
    EXPECT_GE (parallel.getX(), 2 * 99 - 1);
    EXPECT_LE (parallel.getRight(), 2 * 163);
}
