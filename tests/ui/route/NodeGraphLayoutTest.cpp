#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/route/NodeGraphLayout.h"

#include <gtest/gtest.h>

#include <limits>

// The graph's node layout against the processor's store: the automatic arrangement, a
// user layout applied at any view size, node moves and TIDY as undo steps, and the
// layout following changes made elsewhere.
namespace
{
constexpr float w = 380.0f, h = 300.0f;

class GraphLayout : public ::testing::Test
{
protected:
    // A body drag of node by (dx, dy) pixels that ends with its undo step.
    static void dragNode (varn::NodeGraphLayout& graph, PALIXAudioProcessor& processor, int node, float dx, float dy)
    {
        graph.rememberPressPositions();
        graph.setCentre (node, graph.centre (node) + juce::Point<float> (dx, dy));
        graph.commitNodeMove (&processor, node);
    }

    std::string steps() const { return p.undoManager.getUndoDescriptions().joinIntoString (" | ").toStdString(); }

    void expectCentres (const varn::NodeGraphLayout& layout, const varn::routegeo::Centres& expected, const char* what)
    {
        for (size_t n = 0; n < expected.size(); ++n)
        {
            EXPECT_NEAR (layout.centres()[n].x, expected[n].x, 1e-3) << what << ": " << varn::routeNodeNames[n];
            EXPECT_NEAR (layout.centres()[n].y, expected[n].y, 1e-3) << what << ": " << varn::routeNodeNames[n];
        }
    }

    PALIXAudioProcessor p;
    varn::NodeGraphLayout view;
};
} // namespace

TEST_F (GraphLayout, AFreshInstanceArrangesItselfAndHasNothingToTidy)
{
    view.arrange (w, h, &p);
    expectCentres (view, varn::RouteLayout::defaultCentres (w, h), "fresh");
    EXPECT_EQ (view.getLayoutRevision(), p.getRouteRevision());

    EXPECT_FALSE (view.tidyLayout (&p));
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FALSE (view.followRevision (&p));
}

TEST_F (GraphLayout, MovingANodeFreezesTheArrangementAsOneUndoStep)
{
    view.arrange (w, h, &p);
    const auto automatic = view.centres();
    p.patchDirty.store (false);

    dragNode (view, p, varn::routeNodeFx2, 10.0f, 0.0f);
    EXPECT_EQ (steps(), "Move node FX02");
    EXPECT_TRUE (p.patchDirty.load());

    varn::RouteLayout stored;
    ASSERT_TRUE (p.getRouteNodes (stored));
    EXPECT_EQ (stored, view.currentLayout());
    EXPECT_NEAR (stored.nodes[7].x, 200.0f / w, 1e-6);
    EXPECT_FALSE (view.followRevision (&p)); // the view already shows what it committed

    // Undo returns to the automatic arrangement, redo to the moved one.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FALSE (p.isRouteLayoutCustom());
    EXPECT_TRUE (view.followRevision (&p));
    expectCentres (view, automatic, "after undo");

    ASSERT_TRUE (p.undoManager.redo());
    EXPECT_TRUE (view.followRevision (&p));
    EXPECT_NEAR (view.centre (varn::routeNodeFx2).x, 200.0f, 1e-3);

    // A second move starts from the user layout: its undo keeps the first move.
    dragNode (view, p, varn::routeNodeFilter1, 0.0f, 20.0f);
    EXPECT_EQ (steps(), "Move node FILTER01 | Move node FX02");
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_TRUE (p.isRouteLayoutCustom());
    EXPECT_TRUE (view.followRevision (&p));
    EXPECT_NEAR (view.centre (varn::routeNodeFx2).x, 200.0f, 1e-3);
    EXPECT_NEAR (view.centre (varn::routeNodeFilter1).y, automatic[4].y, 1e-3);
}

TEST_F (GraphLayout, TidyDropsTheUserLayoutAsOneUndoStep)
{
    view.arrange (w, h, &p);
    const auto automatic = view.centres();
    dragNode (view, p, varn::routeNodeA, 30.0f, 40.0f);
    const auto moved = view.centres();

    ASSERT_TRUE (view.tidyLayout (&p));
    EXPECT_EQ (steps(), "Tidy ROUTE layout | Move node A");
    EXPECT_FALSE (p.isRouteLayoutCustom());
    expectCentres (view, automatic, "tidied");
    EXPECT_FALSE (view.followRevision (&p));
    EXPECT_FALSE (view.tidyLayout (&p)); // nothing left to tidy, no further step
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);

    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_TRUE (view.followRevision (&p));
    expectCentres (view, moved, "tidy undone");
}

TEST_F (GraphLayout, AMoveClosesTheRunningParameterStep)
{
    view.arrange (w, h, &p);
    auto& semi = *p.parameters.getParameter ("global.masterSemi");
    const float before = semi.getValue();
    semi.beginChangeGesture();
    semi.setValueNotifyingHost (semi.convertTo0to1 (5.0f));
    semi.endChangeGesture();

    dragNode (view, p, varn::routeNodeFx3, -20.0f, 0.0f);

    // Undoing the move leaves the parameter edit; it is a step of its own.
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FALSE (p.isRouteLayoutCustom());
    EXPECT_FLOAT_EQ (semi.getValue(), semi.convertTo0to1 (5.0f));
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_FLOAT_EQ (semi.getValue(), before);
}

TEST_F (GraphLayout, StoredLayoutScalesWithTheViewAndStaysClearOfTheEdges)
{
    varn::RouteLayout layout = varn::RouteLayout::fromCentres (varn::RouteLayout::defaultCentres (w, h), w, h);
    layout.nodes[7] = { 0.5f, 0.5f };  // FX02 in the middle
    layout.nodes[0] = { 1.0f, 0.0f };  // A at the top right corner
    layout.nodes[4] = { std::numeric_limits<float>::quiet_NaN(), 0.5f }; // FILTER01 unusable
    layout.nodes[9] = { 0.1f, 0.1f };  // OUT: kept, never applied
    p.setRouteNodes (layout);

    view.arrange (380.0f, 400.0f, &p);
    const auto automatic = varn::RouteLayout::defaultCentres (380.0f, 400.0f);
    EXPECT_EQ (view.centre (7), juce::Point<float> (190.0f, 200.0f));
    EXPECT_EQ (view.centre (0), juce::Point<float> (380.0f - 37.0f, 14.0f));
    EXPECT_EQ (view.centre (4), automatic[4]);
    EXPECT_EQ (view.centre (9), automatic[9]);

    // The OUT pair survives a commit of the view's layout only as the view's own OUT place.
    EXPECT_EQ (view.currentLayout().nodes[9], juce::Point<float> (automatic[9].x / 380.0f, automatic[9].y / 400.0f));
}

TEST_F (GraphLayout, ChangesMadeElsewhereAreFollowed)
{
    view.arrange (w, h, &p);
    PALIXAudioProcessor other;
    varn::NodeGraphLayout otherView;
    otherView.arrange (w, h, &other);
    dragNode (otherView, other, varn::routeNodeFx1, 0.0f, -30.0f);

    // The moved layout travels in the state document (four decimals) and is followed on
    // the next tick.
    juce::MemoryBlock state;
    other.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (view.followRevision (&p));
    for (int n = 0; n < 9; ++n)
    {
        EXPECT_NEAR (view.centres()[(size_t) n].x, otherView.centres()[(size_t) n].x, 0.00005f * w + 1e-3f) << n;
        EXPECT_NEAR (view.centres()[(size_t) n].y, otherView.centres()[(size_t) n].y, 0.00005f * h + 1e-3f) << n;
    }

    // A state without a user layout brings the automatic arrangement back.
    PALIXAudioProcessor fresh;
    fresh.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (view.followRevision (&p));
    expectCentres (view, varn::RouteLayout::defaultCentres (w, h), "automatic state");
}

TEST_F (GraphLayout, WithoutAProcessorOrAnAreaNothingIsRecorded)
{
    // No processor among the view's parents: the automatic arrangement, no steps.
    view.arrange (w, h, nullptr);
    expectCentres (view, varn::RouteLayout::defaultCentres (w, h), "no processor");
    view.rememberPressPositions();
    view.setCentre (5, { 200.0f, 150.0f });
    view.commitNodeMove (nullptr, 5);
    EXPECT_FALSE (view.tidyLayout (nullptr));
    EXPECT_FALSE (view.followRevision (nullptr));
    EXPECT_EQ (view.centre (5), juce::Point<float> (200.0f, 150.0f)); // kept until the next arrange
    EXPECT_EQ (view.getLayoutRevision(), -1);

    // A view without area applies nothing and commits nothing.
    p.setRouteNodes (varn::RouteLayout {});
    varn::NodeGraphLayout hidden;
    hidden.arrange (0.0f, 0.0f, &p);
    EXPECT_EQ (hidden.getLayoutRevision(), -1);
    hidden.commitNodeMove (&p, 3);
    EXPECT_FALSE (p.undoManager.canUndo());
}
