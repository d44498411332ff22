// The ROUTE page: where its areas go for the editor's flags, its keys' actions and undo
// steps, and the polling it does only while visible.
#include "MatrixFixture.h"

#include "ui/route/RoutePage.h"

namespace
{
using namespace varn::test;
using varn::RoutePage;

class RoutePageTest : public ::testing::Test
{
protected:
    RoutePageTest()
    {
        p.setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host.setSize (1109, 574);
        host.setLookAndFeel (look.get());
        host.addChildComponent (page);
        show (true, true, true);
        settle();
        p.undoManager.clearUndoHistory();
    }
    ~RoutePageTest() override { host.setLookAndFeel (nullptr); }

    void settle() { deliverPendingMessages(); }

    // What the editor does when its view state changes.
    void show (bool chain, bool matrix, bool compact, juce::Rectangle<int> bounds = { 0, 0, 1109, 574 })
    {
        page.showChain = chain;
        page.showMatrix = matrix;
        page.compactMatrix = compact;
        page.setBounds (bounds);
        page.resized();
        page.setVisible (chain || matrix);
    }

    std::shared_ptr<varn::VarnLookAndFeel> look = varn::VarnLookAndFeel::getShared();
    PALIXAudioProcessor p;
    MatrixHost host { p };
    RoutePage page { p.parameters, host.store };
};
} // namespace

TEST_F (RoutePageTest, AreasFollowTheFlags)
{
    using R = juce::Rectangle<int>;
    show (true, true, true, { 0, 0, 1109, 500 });
    EXPECT_EQ (page.graph.getBounds(), R (10, 38, 380, 500 - 176));
    EXPECT_EQ (page.keys.getBounds(), R (226, 12, 164, 20));
    EXPECT_EQ (page.resetKey.getBounds(), R (390 - 54, 362 - 23, 44, 20));
    EXPECT_EQ (page.tidyKey.getBounds(), R (390 - 98, 362 - 23, 38, 20));
    EXPECT_EQ (page.chain.getBounds(), R (10, 500 - 128, 380, 118));
    EXPECT_EQ (page.matrix.getBounds(), R (420, 10, 679, 277));
    for (auto* c : std::initializer_list<juce::Component*> { &page.graph, &page.keys, &page.resetKey, &page.tidyKey,
                                                            &page.chain, &page.matrix })
        EXPECT_TRUE (c->isVisible());

    show (true, true, false, { 0, 0, 1109, 574 });
    EXPECT_EQ (page.matrix.getBounds(), R (420, 10, 679, 554));

    // Only the list, over another page: it fills the page, nothing of the chain shows.
    show (false, true, false, { 0, 0, 699, 574 });
    EXPECT_EQ (page.matrix.getBounds(), R (10, 10, 679, 554));
    for (auto* c : std::initializer_list<juce::Component*> { &page.graph, &page.keys, &page.resetKey, &page.tidyKey,
                                                            &page.chain })
        EXPECT_FALSE (c->isVisible());
    const auto chrome = paintToImage (699, 574, 1.0f, [this] (juce::Graphics& g) { page.paintChrome (g); });
    EXPECT_EQ (countChangedPixels (chrome), 0) << "no title and no glass";
    writeGallery ("route-page", "matrix-only", page, 1.0f, juce::Colour (0xff0b0b0c));

    show (false, true, true, { 0, 0, 699, 297 });
    EXPECT_EQ (page.matrix.getBounds(), R (10, 10, 679, 277));

    // The ROUTE page alone in the left column.
    show (true, false, true, { 0, 0, 400, 574 });
    EXPECT_FALSE (page.matrix.isVisible());
    EXPECT_EQ (page.graph.getBounds(), R (10, 38, 380, 398));
    const auto left = paintToImage (400, 574, 1.0f, [this] (juce::Graphics& g) { page.paintChrome (g); });
    EXPECT_GT (countChangedPixels (left), 1000);
    writeGallery ("route-page", "chain-only", page, 1.0f, juce::Colour (0xff0b0b0c));

    // Too low for the chain: no title, no glass.
    show (true, false, true, { 0, 0, 400, 176 });
    const auto low = paintToImage (400, 176, 1.0f, [this] (juce::Graphics& g) { page.paintChrome (g); });
    EXPECT_EQ (countChangedPixels (low), 0);
}

TEST_F (RoutePageTest, KeysResetAndTidy)
{
    // PARALLEL with no osc on a filter: the grid is written, but neither key lights.
    setGrid (p, "FILTER01>FILTER02 FILTER02>OUT");
    page.timerCallback();
    page.keys.onPick (true);
    EXPECT_EQ (undoSteps (p), "Filters: PARALLEL");
    EXPECT_EQ (page.keys.shownMode, varn::filterRoutingCustom);

    p.undoManager.clearUndoHistory();
    page.resetKey.triggerClick();
    settle();
    EXPECT_EQ (undoSteps (p), "ROUTE: RESET CHAIN");
    EXPECT_EQ (page.keys.shownMode, varn::filterRoutingSeries);
    EXPECT_EQ (gridText (p.parameters), "A>FILTER01 B>FILTER01 C>FILTER01 D>FILTER01 FILTER01>FILTER02 FILTER02>FX01 FX01>FX02 FX02>FX03 FX03>OUT");

    // TIDY without a user layout makes no step; after a node move it makes one.
    p.undoManager.clearUndoHistory();
    page.tidyKey.triggerClick();
    settle();
    EXPECT_EQ (undoSteps (p), "");
    page.graph.commitNodeMove (6);
    p.undoManager.clearUndoHistory();
    page.tidyKey.triggerClick();
    settle();
    EXPECT_EQ (undoSteps (p), "Tidy ROUTE layout");
}

TEST_F (RoutePageTest, PollsOnlyWhileVisible)
{
    EXPECT_TRUE (page.isTimerRunning());
    // A node drag whose release never arrived ends with the page: the move is its step.
    auto& graph = static_cast<juce::Component&> (page.graph);
    const auto fx1 = page.graph.nodeCentre (varn::routeNodeFx1);
    const juce::ModifierKeys altLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    graph.mouseDown (makeMouseEvent (page.graph, { fx1, altLeft }));
    graph.mouseDrag (makeMouseEvent (page.graph, { fx1 - juce::Point<float> (40.0f, 0.0f), altLeft, fx1, true }));
    page.setVisible (false);
    EXPECT_FALSE (page.isTimerRunning());
    EXPECT_EQ (page.graph.getDraggedNode(), -1);
    EXPECT_EQ (p.undoManager.getUndoDescription(), "Move node FX01");

    // Changed while hidden: shown again, the keys follow at once, before the first tick.
    setGrid (p, "A>FILTER01 FILTER01>FILTER02 FILTER02>OUT");
    page.keys.shownMode = varn::filterRoutingCustom;
    page.setVisible (true);
    EXPECT_TRUE (page.isTimerRunning());
    EXPECT_EQ (page.keys.shownMode, varn::filterRoutingSeries);

    // The chain strip's clicks go to the editor's callback, when it has one.
    int opened = -1;
    juce::Component* anchor = nullptr;
    ASSERT_TRUE (page.chain.onOpenStage != nullptr);
    page.chain.onOpenStage (1, page.chain, { 1, 2, 3, 4 });
    page.onOpenStage = [&] (int stage, juce::Component* a, juce::Rectangle<int>) { opened = stage; anchor = a; };
    page.chain.onOpenStage (2, page.chain, { 1, 2, 3, 4 });
    EXPECT_EQ (opened, 2);
    EXPECT_EQ (anchor, &page.chain);

    writeGallery ("route-page", "chain-and-matrix", page, 1.0f, juce::Colour (0xff0b0b0c));
}
