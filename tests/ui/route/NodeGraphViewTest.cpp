#include "params/ParameterHelp.h"
#include "state/StateChunk.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "support/PeerPointer.h"
#include "ui/base/StoreHost.h"
#include "ui/route/NodeGraphView.h"
#include "ui/route/RouteTestKit.h"

#include <gtest/gtest.h>

#include <thread>

// The signal-chain graph driven as a user drives it: synthesized presses, drags and
// releases wire and cut cables and FM links, set FM depth, move nodes and open them; every
// edit reaches the host as one gesture and the history as one step.
namespace
{
using varn::test::gridText;
using varn::test::makeMouseEvent;
using varn::test::MouseAt;
using varn::test::setGrid;
using varn::test::undoSteps;

const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };
const juce::ModifierKeys altLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

constexpr int width = 380, height = 300;

class GraphView : public ::testing::Test
{
protected:
    GraphView()
    {
        host.setSize (width, height);
        host.addAndMakeVisible (view);
        view.setBounds (0, 0, width, height);
        view.timerCallback();
    }

    juce::Component& c() { return view; }
    juce::Point<float> centre (int node) const { return view.nodeCentre (node); }
    juce::Point<float> outPortPoint (int node) const { return centre (node) + juce::Point<float> (0.0f, 17.0f); }

    void press (juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        down = at;
        c().mouseDown (makeMouseEvent (view, { at, mods }));
    }
    void dragTo (juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        c().mouseDrag (makeMouseEvent (view, { at, mods, down, true }));
    }
    void release (juce::Point<float> at, bool moved = true)
    {
        c().mouseUp (makeMouseEvent (view, { at, {}, down, moved }));
    }
    // A whole drag from one point to another, in a few steps.
    void dragFromTo (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        press (from, mods);
        for (int k = 1; k <= 4; ++k)
            dragTo (from + (to - from) * ((float) k / 4.0f), mods);
        release (to);
    }
    void doubleClick (juce::Point<float> at, bool moved = false, juce::Point<float> pressedAt = {})
    {
        c().mouseDoubleClick (makeMouseEvent (view, { at, left, pressedAt.isOrigin() ? at : pressedAt, moved, 2 }));
    }

    float amount (const char* id) { return p.parameters.getRawParameterValue (id)->load(); }
    void setAmount (const char* id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        palix::commitParameterStep (p.parameters);
        p.undoManager.clearUndoHistory();
    }

    PALIXAudioProcessor p;
    varn::test::StoreHost host { p };
    varn::NodeGraphView view { p.parameters };
    juce::Point<float> down;
};
} // namespace

TEST_F (GraphView, BodyDragsStayInTheViewSnapAndBecomeOneUndoStep)
{
    const auto start = centre (varn::routeNodeFx2);
    ASSERT_EQ (start, juce::Point<float> (190.0f, (300.0f - 28.0f) * 0.67f + 4.0f));

    struct Case
    {
        juce::Point<float> to;
        juce::ModifierKeys mods;
        juce::Point<float> expected;
    };
    const Case cases[] = {
        { { 123.0f, 150.0f }, left, { 120.0f, 150.0f } },   // 3 px from the grid snaps
        { { 124.0f, 146.5f }, left, { 124.0f, 146.5f } },   // 4 px does not
        { { 123.0f, 151.3f }, altLeft, { 123.0f, 151.3f } }, // alt follows the pointer exactly
        { { -50.0f, -50.0f }, altLeft, { 37.0f, 14.0f } },
        { { -50.0f, -50.0f }, left, { 40.0f, 14.0f } },     // the edge, then the grid line 3 px inside it
        { { 900.0f, 900.0f }, altLeft, { 343.0f, 236.0f } }, // the caps stay clear of the OUT line
    };
    press (start);
    EXPECT_EQ (view.getDraggedNode(), varn::routeNodeFx2);
    for (const auto& k : cases)
    {
        dragTo (k.to, k.mods);
        EXPECT_NEAR (centre (varn::routeNodeFx2).x, k.expected.x, 1e-3) << k.to.toString();
        EXPECT_NEAR (centre (varn::routeNodeFx2).y, k.expected.y, 1e-3) << k.to.toString();
    }

    // Only the moved node's surroundings are repainted.
    dragTo ({ 200.0f, 150.0f }, altLeft);
    const auto dirty = view.getLastDirtyArea();
    EXPECT_TRUE (dirty.contains (varn::routegeo::capBounds (centre (varn::routeNodeFx2)).toNearestInt()));
    EXPECT_LT (dirty.getWidth() * dirty.getHeight(), width * height);
    // The cable in from FX01 is part of it.
    EXPECT_TRUE (dirty.contains (varn::routegeo::outPort (centre (varn::routeNodeFx1)).roundToInt()));

    release ({ 200.0f, 150.0f });
    EXPECT_EQ (view.getDraggedNode(), -1);
    EXPECT_EQ (undoSteps (p), "Move node FX02");
    EXPECT_TRUE (p.isRouteLayoutCustom());

    ASSERT_TRUE (p.undoManager.undo());
    view.timerCallback();
    EXPECT_EQ (centre (varn::routeNodeFx2), start);

    // A press and release that does not move records nothing.
    p.undoManager.clearUndoHistory();
    press (centre (varn::routeNodeA));
    release (centre (varn::routeNodeA), false);
    EXPECT_FALSE (p.undoManager.canUndo());
}

TEST_F (GraphView, ANodeMoveTravelsInTheStateWithFourDecimals)
{
    dragFromTo (centre (varn::routeNodeFilter2), { 260.0f, 140.0f });
    ASSERT_TRUE (p.isRouteLayoutCustom());

    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto xml = palix::readStateChunk (state.getData(), state.getSize()).xml;
    ASSERT_NE (xml, nullptr);
    const auto text = xml->getStringAttribute ("routeNodes");
    const auto pairs = juce::StringArray::fromTokens (text, " ", {});
    ASSERT_EQ (pairs.size(), 10) << text;
    for (const auto& pair : pairs)
    {
        ASSERT_TRUE (pair.containsChar (','));
        for (const auto& number : { pair.upToFirstOccurrenceOf (",", false, false), pair.fromFirstOccurrenceOf (",", false, false) })
            EXPECT_EQ (number.fromFirstOccurrenceOf (".", false, false).length(), 4) << pair;
    }
    EXPECT_EQ (pairs[5], "0.6842,0.4667"); // 260 / 380, 140 / 300

    // Another instance loads it, and its graph shows it on the next tick.
    PALIXAudioProcessor other;
    varn::test::StoreHost otherHost { other };
    varn::NodeGraphView otherView { other.parameters };
    otherHost.addAndMakeVisible (otherView);
    otherView.setBounds (0, 0, width, height);
    other.setStateInformation (state.getData(), (int) state.getSize());
    otherView.timerCallback();
    for (int n = 0; n < varn::routeNodeOut; ++n)
        EXPECT_LT (otherView.nodeCentre (n).getDistanceFrom (centre (n)), 0.05f) << n;
}

TEST_F (GraphView, CablesAreWiredAsOneHostGestureEach)
{
    setGrid (p, "A>FILTER01 FILTER01>FX01 FX01>FX02 FX02>OUT");
    varn::test::HostEar ear (p);

    // FX02 onto FX01 would close a loop: refused, never lit as a target.
    press (outPortPoint (varn::routeNodeFx2));
    dragTo (centre (varn::routeNodeFx1));
    EXPECT_EQ (view.getDropTarget(), -1);
    release (centre (varn::routeNodeFx1));
    EXPECT_EQ (ear.changes, 0);

    // FX02 onto FX03 is accepted: one gesture around one value, and one undo step.
    press (outPortPoint (varn::routeNodeFx2));
    dragTo (centre (varn::routeNodeFx3));
    EXPECT_EQ (view.getDropTarget(), varn::routeNodeFx3);
    release (centre (varn::routeNodeFx3));
    EXPECT_TRUE (varn::routingCellOn (p.parameters, 7, 4));
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ends, 1);
    EXPECT_EQ (ear.ungestured, 0);
    palix::commitParameterStep (p.parameters);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 1);

    // FILTER01 onto the OUT line.
    ear.reset();
    press (outPortPoint (varn::routeNodeFilter1));
    dragTo ({ 200.0f, 266.0f });
    EXPECT_EQ (view.getDropTarget(), varn::routeNodeOut);
    release ({ 200.0f, 266.0f });
    EXPECT_TRUE (varn::routingCellOn (p.parameters, 4, 5));
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ungestured, 0);

    // FILTER01 onto an osc is refused, and so is its own node after moving.
    ear.reset();
    press (outPortPoint (varn::routeNodeFilter1));
    dragTo (centre (varn::routeNodeB));
    EXPECT_EQ (view.getDropTarget(), -1);
    release (centre (varn::routeNodeB));
    dragFromTo (outPortPoint (varn::routeNodeFilter1), centre (varn::routeNodeFilter1));
    EXPECT_EQ (ear.changes, 0);

    // The history has both wires; undoing them unwires them.
    palix::commitParameterStep (p.parameters);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);
    ASSERT_TRUE (p.undoManager.undo());
    ASSERT_TRUE (p.undoManager.undo());
    EXPECT_EQ (gridText (p.parameters), "A>FILTER01 FILTER01>FX01 FX01>FX02 FX02>OUT");
}

TEST_F (GraphView, OscCablesMakeFmLinks)
{
    varn::test::HostEar ear (p);
    int selected = -1;
    view.onSelectOsc = [&selected] (int osc) { selected = osc; };

    // Dropped back on its own node without moving, however long the button is held (as the
    // window system delivers it): nothing; after moving: feedback 0.25, also when the cable
    // came back to the very point it was pressed at.
    {
        varn::test::HeadlessWindow window (width, height);
        window.addAndMakeVisible (host);
        varn::test::PeerPointer mouse (window);
        for (const int holdMs : { 20, 400 })
            mouse.click (view, outPortPoint (varn::routeNodeC), holdMs);
        EXPECT_EQ (selected, varn::routeNodeC);
        EXPECT_EQ (ear.changes, 0);
        mouse.press (view, outPortPoint (varn::routeNodeC));
        mouse.moveTo (view, centre (varn::routeNodeD));
        mouse.moveTo (view, outPortPoint (varn::routeNodeC));
        mouse.release (view, outPortPoint (varn::routeNodeC));
        EXPECT_FLOAT_EQ (amount ("op.C.fb"), 0.25f);
        setAmount ("op.C.fb", 0.0f);
    }
    dragFromTo (outPortPoint (varn::routeNodeC), centre (varn::routeNodeC));
    EXPECT_FLOAT_EQ (amount ("op.C.fb"), 0.25f);

    // Onto another osc: a new link at 0.25; an existing link keeps its amount.
    dragFromTo (outPortPoint (varn::routeNodeA), centre (varn::routeNodeB));
    EXPECT_FLOAT_EQ (amount ("mod.A.B"), 0.25f);
    setAmount ("mod.B.D", 0.6f);
    ear.reset();
    dragFromTo (outPortPoint (varn::routeNodeB), centre (varn::routeNodeD));
    EXPECT_FLOAT_EQ (amount ("mod.B.D"), 0.6f);
    EXPECT_EQ (ear.changes, 0);
}

TEST_F (GraphView, PressesNearLinksAndCablesCutThem)
{
    setGrid (p, "FILTER01>FILTER02 FILTER02>OUT");
    setAmount ("mod.A.B", 0.5f);
    varn::test::HostEar ear (p);

    // A press on a node never cuts, even where a cable ends under it.
    press (varn::routegeo::inPort (centre (varn::routeNodeFilter2)) + juce::Point<float> (0.0f, 2.0f));
    release (varn::routegeo::inPort (centre (varn::routeNodeFilter2)) + juce::Point<float> (0.0f, 2.0f), false);
    EXPECT_EQ (ear.changes, 0);

    // The FM link's run beside B (left of B, above every cable): within 5 px cuts it.
    const auto link = varn::routegeo::fmLinkShape ({ centre (0), centre (1), centre (2), centre (3) }, 0, 1);
    press ({ link.lane - 5.5f, 25.0f });
    EXPECT_FLOAT_EQ (amount ("mod.A.B"), 0.5f);
    press ({ link.lane - 4.0f, 25.0f });
    EXPECT_FLOAT_EQ (amount ("mod.A.B"), 0.0f);
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ungestured, 0);

    // The cable FILTER01 -> FILTER02 at its middle, across its direction: within 6 px cuts it.
    const auto from = varn::routegeo::outPort (centre (varn::routeNodeFilter1));
    const auto to = varn::routegeo::inPort (centre (varn::routeNodeFilter2));
    const auto middle = (from + to) * 0.5f;
    const auto along = to - from - juce::Point<float> (0.0f, 30.0f); // the tangent there (dy = 30), up to scale
    const auto normal = juce::Point<float> (-along.y, along.x) / along.getDistanceFromOrigin();
    ear.reset();
    press (middle + normal * 6.5f);
    EXPECT_TRUE (varn::routingCellOn (p.parameters, 4, 1));
    press (middle + normal * 5.0f);
    EXPECT_FALSE (varn::routingCellOn (p.parameters, 4, 1));
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ungestured, 0);

    palix::commitParameterStep (p.parameters);
    EXPECT_EQ (p.undoManager.getUndoDescriptions().size(), 2);
}

TEST_F (GraphView, DraggingAnAmountSetsTheDepthInOneGesture)
{
    setAmount ("mod.A.B", 0.25f);
    varn::test::HostEar ear (p);
    int selected = -1;
    view.onSelectOsc = [&selected] (int osc) { selected = osc; };

    struct Case
    {
        juce::ModifierKeys mods;
        float up, expected;
    };
    const Case cases[] = { { left, 150.0f, 1.0f }, { left, 30.0f, 0.45f }, { shiftLeft, 150.0f, 0.45f },
                           { shiftLeft, 750.0f, 1.0f }, { left, -100.0f, 0.0f } };
    for (const auto& k : cases)
    {
        setAmount ("mod.A.B", 0.25f);
        ear.reset();
        const auto label = view.fmLabelRect (0, 1).getCentre();
        press (label, k.mods);
        EXPECT_TRUE (view.isDepthDragging());
        EXPECT_EQ (selected, 0);
        dragTo (label - juce::Point<float> (0.0f, k.up / 2.0f), k.mods);
        dragTo (label - juce::Point<float> (0.0f, k.up), k.mods);
        EXPECT_EQ (ear.openGestures, 1);
        release (label - juce::Point<float> (0.0f, k.up));
        EXPECT_NEAR (amount ("mod.A.B"), k.expected, 1e-4) << k.up;
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);
        EXPECT_EQ (ear.ungestured, 0);
        EXPECT_FALSE (view.isDepthDragging());
        // One step per drag, named after the link's parameter (none when nothing changed).
        if (! juce::approximatelyEqual (k.expected, 0.25f))
        {
            EXPECT_EQ (undoSteps (p), varn::parameterTitle ("mod.A.B", &p.parameters).toStdString());
        }
    }
}

// A drag whose release never arrived (the window lost the mouse) ends at the next press, as
// its release would have: a depth drag closes its gesture, a moved node stays where it is as
// its own step, a cable never dropped wires nothing. What the next press drags starts afresh.
TEST_F (GraphView, APressAfterALostReleaseEndsTheOldDragFirst)
{
    const auto label = [this] { return view.fmLabelRect (0, 1).getCentre(); };
    const auto amountTitle = varn::parameterTitle ("mod.A.B", &p.parameters);
    enum Lost { depth, body, cable };
    struct Case
    {
        Lost lost;
        bool nextIsDepth; // the next drag: A > B's depth, else FX01's body
        std::string steps;
    };
    const Case cases[] = {
        { depth, false, "Move node FX01 | " + amountTitle.toStdString() },
        { body, true, amountTitle.toStdString() + " | Move node FX02" },
        { cable, false, "Move node FX01" },
    };
    for (const auto& k : cases)
    {
        setAmount ("mod.A.B", 0.25f);
        setGrid (p, "");
        varn::test::HostEar ear (p);
        const auto fx1 = centre (varn::routeNodeFx1), fx2 = centre (varn::routeNodeFx2);

        // The lost drag: 30 px up on A > B's amount, FX02 40 px left, or a cable from FX02.
        if (k.lost == depth)
        {
            press (label());
            dragTo (label() - juce::Point<float> (0.0f, 30.0f));
            ASSERT_NEAR (amount ("mod.A.B"), 0.45f, 1e-4);
        }
        else if (k.lost == body)
        {
            press (fx2);
            dragTo (fx2 - juce::Point<float> (40.0f, 0.0f), altLeft);
        }
        else
        {
            press (outPortPoint (varn::routeNodeFx2));
            dragTo (centre (varn::routeNodeFx3));
        }
        const float lostAmount = amount ("mod.A.B");
        const auto lostFx2 = centre (varn::routeNodeFx2);

        // The next press, with no release before it.
        const auto from = k.nextIsDepth ? label() : fx1;
        press (from);
        EXPECT_EQ (ear.openGestures, k.nextIsDepth ? 1 : 0);
        dragTo (from + juce::Point<float> (0.0f, -15.0f), altLeft);
        release (from + juce::Point<float> (0.0f, -15.0f));

        EXPECT_EQ (ear.openGestures, 0);
        EXPECT_EQ (ear.begins, ear.ends);
        EXPECT_EQ (ear.ungestured, 0);
        EXPECT_EQ (gridText (p.parameters), "") << "the lost cable wires nothing";
        if (k.nextIsDepth)
            EXPECT_NEAR (amount ("mod.A.B"), lostAmount + 0.1f, 1e-4);
        else
        {
            EXPECT_NEAR (amount ("mod.A.B"), lostAmount, 1e-6) << "a node drag leaves the depth alone";
            EXPECT_EQ (centre (varn::routeNodeFx1), fx1 + juce::Point<float> (0.0f, -15.0f));
        }
        EXPECT_EQ (centre (varn::routeNodeFx2), lostFx2);
        EXPECT_EQ (undoSteps (p), k.steps);
        while (p.undoManager.canUndo())
            ASSERT_TRUE (p.undoManager.undo());
        view.timerCallback();
        EXPECT_NEAR (amount ("mod.A.B"), 0.25f, 1e-6);
        EXPECT_EQ (centre (varn::routeNodeFx1), fx1);
        EXPECT_EQ (centre (varn::routeNodeFx2), fx2);
    }
}

TEST_F (GraphView, DoubleClickOpensANodeOnlyOnItsBody)
{
    std::vector<int> opened;
    doubleClick (centre (varn::routeNodeFx1)); // no callback yet: nothing
    view.onOpenNode = [&opened] (int node) { opened.push_back (node); };
    setAmount ("mod.A.B", 0.5f);

    doubleClick (centre (varn::routeNodeFx1));
    doubleClick (centre (varn::routeNodeA) + juce::Point<float> (30.0f, -10.0f));
    doubleClick (outPortPoint (varn::routeNodeFilter2));                                  // on the out port
    doubleClick (centre (varn::routeNodeFilter2), false, outPortPoint (varn::routeNodeFilter2)); // pressed on it
    doubleClick (view.fmLabelRect (0, 1).getCentre());                                    // an amount label
    doubleClick ({ 200.0f, 266.0f });                                                     // the OUT line
    EXPECT_EQ (opened, (std::vector<int> { varn::routeNodeFx1, varn::routeNodeA }));
}

// A drag whose release never arrived ends as its release would when the view is hidden or
// destroyed: a depth drag closes its gesture, a moved node stays where it is as its step, a
// cable never dropped wires nothing; the late release adds nothing.
TEST_F (GraphView, HidingOrDestroyingTheViewEndsItsOpenDrag)
{
    const auto amountTitle = varn::parameterTitle ("mod.A.B", &p.parameters).toStdString();
    setAmount ("mod.A.B", 0.25f);
    setGrid (p, "");
    const auto label = view.fmLabelRect (0, 1).getCentre();
    varn::test::HostEar ear (p);
    view.setVisible (true);

    press (label);
    dragTo (label - juce::Point<float> (0.0f, 30.0f));
    ASSERT_EQ (ear.openGestures, 1);
    view.setVisible (false);
    EXPECT_EQ (ear.openGestures, 0);
    dragTo (label - juce::Point<float> (0.0f, 90.0f));
    release (label - juce::Point<float> (0.0f, 90.0f));
    EXPECT_NEAR (amount ("mod.A.B"), 0.45f, 1e-4);
    EXPECT_EQ (undoSteps (p), amountTitle);

    view.setVisible (true);
    p.undoManager.clearUndoHistory();
    const auto fx2 = centre (varn::routeNodeFx2);
    press (fx2);
    dragTo (fx2 - juce::Point<float> (40.0f, 0.0f), altLeft);
    view.setVisible (false);
    EXPECT_EQ (view.getDraggedNode(), -1);
    EXPECT_EQ (undoSteps (p), "Move node FX02");

    view.setVisible (true);
    p.undoManager.clearUndoHistory();
    press (outPortPoint (varn::routeNodeFx2));
    dragTo (centre (varn::routeNodeFx3));
    view.setVisible (false);
    release (centre (varn::routeNodeFx3));
    EXPECT_EQ (gridText (p.parameters), "");
    EXPECT_FALSE (p.undoManager.canUndo());
    view.setVisible (true);

    // Destroyed in the middle of a node move (the editor closing).
    {
        varn::NodeGraphView other { p.parameters };
        host.addAndMakeVisible (other);
        other.setBounds (0, 0, width, height);
        other.timerCallback();
        auto& o = static_cast<juce::Component&> (other);
        const auto fx1 = other.nodeCentre (varn::routeNodeFx1);
        o.mouseDown (makeMouseEvent (other, { fx1, left }));
        o.mouseDrag (makeMouseEvent (other, { fx1 - juce::Point<float> (40.0f, 0.0f), altLeft, fx1, true }));
    }
    EXPECT_EQ (undoSteps (p), "Move node FX01");
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_EQ (ear.begins, ear.ends);
}

// Double-clicks as the window system delivers them: a still one opens the node; one whose
// second press moved, even by a jitter too small for the framework's "dragged" and back
// again, opens nothing.
TEST_F (GraphView, ADoubleClickThatMovedOpensNothing)
{
    std::vector<int> opened;
    view.onOpenNode = [&opened] (int node) { opened.push_back (node); };
    varn::test::HeadlessWindow window (width, height);
    window.addAndMakeVisible (host);
    varn::test::PeerPointer mouse (window);
    const auto doubleClick = [&] (juce::Point<float> at, float jitter) {
        mouse.press (view, at);
        mouse.release (view, at);
        mouse.wait (60);
        mouse.press (view, at);
        if (jitter > 0.0f)
        {
            mouse.moveTo (view, at.translated (jitter, 0.0f));
            mouse.moveTo (view, at);
        }
        mouse.release (view, at);
        mouse.wait (1000);
    };
    doubleClick (centre (varn::routeNodeFx3), 2.0f);
    EXPECT_TRUE (opened.empty());
    doubleClick (centre (varn::routeNodeFx3), 0.0f);
    EXPECT_EQ (opened, (std::vector<int> { varn::routeNodeFx3 }));
}

TEST_F (GraphView, HoverReportsTheNodeAndShowsTheHand)
{
    std::vector<int> hovered;
    view.onHover = [&hovered] (int node) { hovered.push_back (node); };
    const auto move = [this] (juce::Point<float> at) { c().mouseMove (makeMouseEvent (view, { at })); };

    move (centre (varn::routeNodeFx1));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    move (centre (varn::routeNodeFx1) + juce::Point<float> (5.0f, 0.0f)); // same node: no report
    move (outPortPoint (varn::routeNodeFx1));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    move ({ 200.0f, 266.0f });
    move ({ 370.0f, 60.0f });
    c().mouseExit (makeMouseEvent (view, { { 400.0f, 60.0f } }));
    move (centre (varn::routeNodeD));
    c().mouseExit (makeMouseEvent (view, { { 400.0f, 60.0f } }));
    EXPECT_EQ (hovered, (std::vector<int> { varn::routeNodeFx1, varn::routeNodeOut, -1, varn::routeNodeD, -1 }));
    EXPECT_EQ (view.getHoveredNode(), -1);
}

TEST_F (GraphView, FollowsParametersLayoutAndTheHostThread)
{
    // A change on the message thread is picked up by the asynchronous update.
    auto before = view.getSignature();
    p.parameters.getParameter ("op.B.ring")->setValueNotifyingHost (0.25f); // OSC A
    EXPECT_EQ (view.getSignature(), before);
    EXPECT_TRUE (view.isUpdatePending());
    varn::test::deliverPendingMessages();
    EXPECT_NE (view.getSignature(), before);

    // A change from the audio thread posts nothing there: the next poll picks it up.
    before = view.getSignature();
    std::thread automation ([this] { p.parameters.getParameter ("mod.C.D")->setValueNotifyingHost (0.4f); });
    automation.join();
    EXPECT_FALSE (view.isUpdatePending());
    view.timerCallback();
    EXPECT_NE (view.getSignature(), before);

    // Changes below a hundredth are not worth a repaint.
    const auto now = view.getSignature();
    p.parameters.getParameter ("mod.C.D")->setValueNotifyingHost (0.401f);
    varn::test::deliverPendingMessages();
    view.timerCallback();
    EXPECT_EQ (view.getSignature(), now);

    // A user layout set elsewhere (another editor, a state) is applied on the next tick.
    auto layout = view.currentLayout();
    layout.nodes[6] = { 0.5f, 0.5f };
    p.setRouteNodes (layout);
    EXPECT_NE (centre (varn::routeNodeFx1), juce::Point<float> (190.0f, 150.0f));
    view.timerCallback();
    EXPECT_EQ (centre (varn::routeNodeFx1), juce::Point<float> (190.0f, 150.0f));
    EXPECT_TRUE (view.tidyLayout());
    EXPECT_EQ (undoSteps (p), "Tidy ROUTE layout");
    EXPECT_FALSE (view.tidyLayout());

    // A closed graph leaves no listener behind: later changes reach nothing of it.
    {
        varn::NodeGraphView closing (p.parameters);
        p.parameters.getParameter ("op.B.sync")->setValueNotifyingHost (0.5f);
    }
    p.parameters.getParameter ("op.B.sync")->setValueNotifyingHost (0.0f);
    p.parameters.getParameter ("fx.stack1.on")->setValueNotifyingHost (0.0f);
    varn::test::deliverPendingMessages();

    // Without a host among its parents the layout operations do nothing.
    varn::NodeGraphView alone (p.parameters);
    alone.setBounds (0, 0, width, height);
    alone.commitNodeMove (varn::routeNodeA);
    EXPECT_FALSE (alone.tidyLayout());
}

TEST_F (GraphView, AnEditCutShortByClosingStillEndsItsGesture)
{
    setAmount ("mod.A.B", 0.25f);
    varn::test::HostEar ear (p);
    {
        varn::NodeGraphView closing (p.parameters);
        host.addAndMakeVisible (closing);
        closing.setBounds (0, 0, width, height);
        static_cast<juce::Component&> (closing).mouseDown (makeMouseEvent (closing, { closing.fmLabelRect (0, 1).getCentre(), left }));
        EXPECT_EQ (ear.openGestures, 1);
    }
    EXPECT_EQ (ear.openGestures, 0);
}

TEST_F (GraphView, TooltipsNameWhatIsUnderThePointer)
{
    const auto& sep = varn::tipSeparator();
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const auto tipAt = [this] (juce::Point<float> at) { return view.tooltipAt (at.roundToInt()); };

    // The out port wins where it overlaps the body.
    EXPECT_EQ (tipAt (centre (varn::routeNodeFilter1) + juce::Point<float> (0.0f, 10.0f)),
               "FILTER01 OUT PORT" + sep + "drag from here onto another node (or the OUT line) to wire a cable" + dot
                   + "click a cable to cut it");
    EXPECT_TRUE (tipAt (centre (varn::routeNodeB) + juce::Point<float> (0.0f, 10.0f))
                     .contains ("onto an osc (itself too) = FM: an FM matrix cell"));
    EXPECT_TRUE (tipAt (centre (varn::routeNodeC) + juce::Point<float> (20.0f, -12.0f)).startsWith ("C FM IN PORT" + sep));
    EXPECT_EQ (tipAt (centre (varn::routeNodeFx2) + juce::Point<float> (20.0f, 0.0f)),
               "FX02" + sep + "FX02 (the FX page's stack 2: \"STACK 2\" in the DAW, whose \"FX 2\" names are one unit, not this stack)"
                   + dot + "drag the body to move it (alt = no snap)" + dot + "double-click = open the FX page on stack 2"
                   + dot + "TIDY resets the layout");
    EXPECT_TRUE (tipAt (centre (varn::routeNodeFilter2) + juce::Point<float> (20.0f, 0.0f))
                     .contains ("double-click = open FILTER02 in the MODS column"));
    EXPECT_TRUE (tipAt ({ 20.0f, 266.0f }).startsWith ("OUT" + sep + "the plugin output"));

    // An amount label: the parameter's help, then what the label does; a loop says so first.
    setAmount ("mod.A.B", 0.5f);
    const auto plain = tipAt (view.fmLabelRect (0, 1).getCentre());
    EXPECT_EQ (plain, varn::tooltipForParameter ("mod.A.B", &p.parameters) + "\ndrag up / down = depth (shift = fine)" + dot
                          + "click the cable to cut it");
    setAmount ("mod.B.A", 0.3f);
    EXPECT_TRUE (tipAt (view.fmLabelRect (0, 1).getCentre()).contains ("\nFB: part of a feedback loop" + dot + "drag up"));

    // SYNC and RING tags answer with their parameter's help; the banner with its own.
    p.parameters.getParameter ("op.D.sync")->setValueNotifyingHost (p.parameters.getParameter ("op.D.sync")->convertTo0to1 (1.0f));
    const auto tag = view.sideLinkTagRect (varn::routeNodeD, 0);
    ASSERT_FALSE (tag.isEmpty());
    EXPECT_EQ (tipAt (tag.getCentre()), varn::tooltipForParameter ("op.D.sync", &p.parameters));
    EXPECT_EQ (tipAt ({ 340.0f, 250.0f }), "");
    setGrid (p, "A>FILTER01");
    EXPECT_TRUE (tipAt ({ 340.0f, 250.0f }).startsWith ("BYPASS" + sep + "nothing is wired to OUT"));
}
