// The ROUTE page inside the editor: the view flags it gets from the panes, OPEN IN ROUTE,
// the macro names of the list and the nodes the graph opens.
#include "../editor/EditorFixture.h"

#include "processor/UndoableActions.h"
#include "support/MessagePump.h"

namespace
{
using varn::test::EditorFixture;

// Builds one assignment row as a dynamic object; depth is fixed at 0.5, so rows differ only in
// source and target.
juce::var oneRow (int source, const char* target)
{
    // The object is reference counted: the returned var holds it and frees it with the last
    // reference, so nothing here deletes it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("modIdx", source);
    o->setProperty ("target", target);
    o->setProperty ("depth", 0.5);
    return juce::var (o);
}
} // namespace

TEST_F (EditorFixture, RoutePageFollowsThePanes)
{
    auto& ed = open();
    auto& page = ed.getRoutePage();
    EXPECT_FALSE (page.isVisible());

    // One local copy is edited and handed back at each step, so fields not touched keep their
    // earlier value.
    auto panes = ed.getPanes();
    panes.paneL = 1;
    panes.paneR = 1;
    ed.setPanes (panes, false);
    EXPECT_TRUE (page.isVisible());
    EXPECT_TRUE (page.showChain && page.showMatrix && page.compactMatrix);
    EXPECT_EQ (page.matrix.getBounds(), juce::Rectangle<int> (420, 10, 679, 277));

    // paneR is still 1 from the step above, so the page stays up; without the chain the matrix
    // starts at x 10 instead of 420 and doubles its height from 277 to 554.
    panes.paneL = 0;
    panes.paneMatFull = true;
    ed.setPanes (panes, false);
    EXPECT_TRUE (page.isVisible());
    EXPECT_FALSE (page.showChain);
    EXPECT_FALSE (page.compactMatrix);
    EXPECT_EQ (page.matrix.getBounds(), juce::Rectangle<int> (10, 10, 679, 554));

    // paneMatFull is still true here, yet paneR 0 alone hides the page and must also stop its
    // timer.
    panes.paneR = 0;
    ed.setPanes (panes, false);
    EXPECT_FALSE (page.isVisible());
    EXPECT_FALSE (page.isTimerRunning());
}

TEST_F (EditorFixture, OpenInRouteMacroNamesAndNodes)
{
    auto& ed = open();
    auto& matrix = ed.getRoutePage().matrix;
    juce::Array<juce::var> rows;
    // Twelve rows with distinct targets, sources cycling 0 to 3, put the macro row at index 12.
    for (int i = 0; i < 12; ++i)
        rows.add (oneRow (i % 4, ("harm.A." + juce::String (i + 1)).toRawUTF8()));
    rows.add (oneRow (17, "master.vol"));
    proc->setModAssignmentsFromVar (rows);
    proc->onModRowsChanged();
    varn::test::deliverPendingMessages();
    ASSERT_EQ (matrix.rowCount(), 13);

    // The macro's own name, and again after a rename.
    EXPECT_EQ (matrix.getRow (12)->sourceName, proc->getMacroDisplayName (1));
    // No messages are delivered after the rename, so the row must take the new name synchronously.
    proc->undoManager.perform (new varn::MacroNameAction (*proc, 1, proc->getMacroDisplayName (1), "WOBBLE"));
    EXPECT_EQ (proc->getMacroDisplayName (1), "WOBBLE");
    EXPECT_EQ (matrix.getRow (12)->sourceName, proc->getMacroDisplayName (1));

    ed.getModSection().setVisible (true);
    auto& section = dynamic_cast<varn::ModSection&> (ed.getModSection());
    ASSERT_TRUE (section.openInRouteCallback != nullptr);
    section.openInRouteCallback (17);
    EXPECT_EQ (ed.getPanes().paneR, 1);
    EXPECT_TRUE (ed.getRoutePage().showMatrix);
    EXPECT_TRUE (matrix.getRow (12)->isVisible());

    // Opening nodes: FILTER02 selects it in the filter panel; an osc shows the MAIN page.
    auto& graph = ed.getRoutePage().graph;
    ASSERT_TRUE (graph.onOpenNode != nullptr);
    // paneR was 1 after OPEN IN ROUTE, so the 0 below comes from opening this node.
    graph.onOpenNode (5);
    EXPECT_EQ (dynamic_cast<varn::FilterSection&> (ed.getFilterSection()).getSelectedFilter(), 1);
    EXPECT_EQ (ed.getPanes().paneR, 0);
    graph.onOpenNode (2);
    EXPECT_EQ (ed.getPanes().paneL, 0);
    EXPECT_EQ (ed.getMainPage().getSelectedOperator(), 2);
    // paneL is 0 after the osc, so node 7 has to switch it; node 9 must then leave it at 2.
    graph.onOpenNode (7);
    EXPECT_EQ (ed.getPanes().paneL, 2);
    graph.onOpenNode (9);
    EXPECT_EQ (ed.getPanes().paneL, 2);
}
