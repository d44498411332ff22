#include "ui/mod/ModPanelFixture.h"

#include "params/ParameterHelp.h"
#include "support/PeerPointer.h"

// The ASSIGNMENTS rail: what it lists for the rail source, and its depth, remove, mute and
// both-ways edits through the store, each one undo step; plus the short target labels.
namespace
{
using varn::ModSection;
using varn::test::click;
using varn::test::deliverPendingMessages;
using varn::test::dragBy;
using varn::test::ModPanel;
using varn::test::mouseAt;
using varn::test::undoSteps;

class AssignRail : public ModPanel
{
protected:
    ModSection::AssignRail& rail() { return section.getAssignRail(); }
    // Paints the rail (which lays out its slots) and returns the slots' store rows.
    std::vector<int> shownRows()
    {
        paintRail();
        std::vector<int> rows;
        for (const auto& slot : rail().visibleSlots)
            rows.push_back (slot.row);
        return rows;
    }
    juce::String countText()
    {
        return juce::String (rail().listedRows().size()).paddedLeft ('0', 2);
    }
    juce::Point<float> rowCentre (int slot) { return { 50.0f, 28.0f + 26.0f * (float) slot + 10.0f }; }
};
} // namespace

TEST_F (AssignRail, ListsNothingWithoutRows)
{
    section.selectSource (0);
    EXPECT_EQ (countText(), "00");
    EXPECT_TRUE (shownRows().empty());
    const auto picture = paintRail();
    varn::test::writeGalleryImage (picture, "mod-rail", "no-targets", 1.0f);
    EXPECT_EQ (rail().tooltipAt ({ 10, 10 }),
               "ASSIGNMENTS" + varn::tipSeparator() + "what this mod source moves (wheel scrolls a long list)");
}

TEST_F (AssignRail, ScrollsALongListThreeRowsAtATime)
{
    const char* ids[] = { "op.A.fb", "op.B.fb", "op.C.fb", "op.D.fb", "master.vol" };
    for (auto* id : ids)
        addRow (1, id);
    addRow (2, "op.A.level");
    section.selectSource (1);
    EXPECT_EQ (countText(), "05");
    EXPECT_EQ (shownRows(), (std::vector<int> { 0, 1, 2 }));
    const juce::MouseWheelDetails down { 0.0f, -0.1f, false, false, false };
    rail().mouseWheelMove (mouseAt (rail(), { 50.0f, 50.0f }), down);
    EXPECT_EQ (shownRows(), (std::vector<int> { 2, 3, 4 }));
    rail().mouseWheelMove (mouseAt (rail(), { 50.0f, 50.0f }), down);
    EXPECT_EQ (shownRows(), (std::vector<int> { 2, 3, 4 }));
    EXPECT_EQ (rail().scroll, 2);
    section.selectSource (1);
    gallery ("rail-scrolled");
}

TEST_F (AssignRail, NoteListsKeyModRowsLastAndTheyToggleTheirMute)
{
    addRow (25, "op.A.coarse", 1.0f, true);
    addRow (10, "op.A.fb");
    addRow (10, "filter.0.cutoff", -0.4f, true);
    section.selectSource (9);
    EXPECT_EQ (shownRows(), (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (countText(), "03");
    EXPECT_TRUE (rail().tooltipAt ({ 10, 10 }).contains ("what NOTE moves, then every KEY MOD"));
    EXPECT_EQ (ModSection::AssignRail::depthText (store().getRows()[2]), juce::String::fromUTF8 ("\xc2\xb1") + "40");
    EXPECT_EQ (ModSection::AssignRail::depthText (store().getRows()[0]), "+100"); // KEY rows show a sign
    gallery ("rail-note-key");

    // The KEY tag of the third slot mutes and unmutes the row, one named step each.
    const juce::Point<float> tag { 4.0f + 10.0f, 28.0f + 52.0f + 8.0f };
    click (rail(), tag);
    deliverPendingMessages();
    EXPECT_TRUE (store().getRows()[0].mute);
    EXPECT_TRUE (juce::String (undoSteps (p)).startsWith ("Mute KEY > "));
    gallery ("rail-key-muted");
    click (rail(), tag);
    deliverPendingMessages();
    EXPECT_FALSE (store().getRows()[0].mute);

    // A double-click on the KEY row does not toggle both ways; on a NOTE row it does.
    rail().mouseDoubleClick (mouseAt (rail(), rowCentre (2)));
    EXPECT_TRUE (store().getRows()[0].bipolar);
    click (rail(), rowCentre (0));
    rail().mouseDoubleClick (mouseAt (rail(), rowCentre (0)));
    deliverPendingMessages();
    EXPECT_TRUE (store().getRows()[1].bipolar);
    EXPECT_NE (juce::String (undoSteps (p)).indexOf ("Both ways NOTE > A"), -1);

    // As the window system delivers them: a double-click whose second press moved, by a
    // jitter too small for the framework's "dragged" and back again, does not toggle; a
    // still one toggles back to one way.
    {
        varn::test::PeerPointer mouse (host);
        const auto at = rowCentre (0);
        for (const float jitter : { 2.0f, 0.0f })
        {
            mouse.press (rail(), at);
            mouse.release (rail(), at);
            mouse.wait (60);
            mouse.press (rail(), at);
            if (jitter > 0.0f)
            {
                mouse.moveTo (rail(), at.translated (jitter, 0.0f));
                mouse.moveTo (rail(), at);
            }
            mouse.release (rail(), at);
            mouse.wait (1000);
            deliverPendingMessages();
            EXPECT_EQ (store().getRows()[1].bipolar, jitter > 0.0f) << jitter << " px";
        }
    }

    // The remove strip of a KEY row turns KEY MOD off, named after the target's title.
    p.undoManager.clearUndoHistory();
    click (rail(), { 100.0f, 28.0f + 52.0f + 10.0f });
    deliverPendingMessages();
    ASSERT_EQ (store().size(), 2);
    EXPECT_EQ (undoSteps (p), ("KEY MOD off: " + varn::parameterTitle ("op.A.coarse", &p.parameters)).toStdString());
}

TEST_F (AssignRail, DepthDragIsOneUndoStep)
{
    addRow (0, "op.A.fb", 0.2f);
    addRow (25, "op.B.fb", 0.0f);
    section.selectSource (0);
    shownRows();
    dragBy (rail(), rowCentre (0), 50.0f);
    deliverPendingMessages();
    EXPECT_NEAR (store().getRows()[0].depth, 0.7f, 1.0e-5f);
    EXPECT_EQ (undoSteps (p), "Mod depth");
    p.undoManager.clearUndoHistory();
    dragBy (rail(), rowCentre (0), -50.0f, juce::ModifierKeys::shiftModifier);
    deliverPendingMessages();
    EXPECT_NEAR (store().getRows()[0].depth, 0.6f, 1.0e-5f);
    ASSERT_TRUE (p.undoManager.undo());
    deliverPendingMessages();
    EXPECT_NEAR (store().getRows()[0].depth, 0.7f, 1.0e-5f);

    // A drag whose release never arrived (the window lost the mouse) ends at the next press:
    // two drags are two steps, each undone on its own.
    p.undoManager.clearUndoHistory();
    const auto at = rowCentre (0);
    rail().mouseDown (mouseAt (rail(), at));
    rail().mouseDrag (mouseAt (rail(), at.translated (-20.0f, 0.0f), {}, at));
    rail().mouseDown (mouseAt (rail(), at));
    rail().mouseDrag (mouseAt (rail(), at.translated (-30.0f, 0.0f), {}, at));
    rail().mouseUp (mouseAt (rail(), at.translated (-30.0f, 0.0f), {}, at));
    deliverPendingMessages();
    EXPECT_NEAR (store().getRows()[0].depth, 0.2f, 1.0e-5f);
    EXPECT_FALSE (store().isGestureOpen());
    EXPECT_EQ (undoSteps (p), "Mod depth | Mod depth");
    ASSERT_TRUE (p.undoManager.undo());
    deliverPendingMessages();
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);

    // Hidden (another pane shown) before the release arrived: the drag is its step there,
    // and the late release moves nothing.
    p.undoManager.clearUndoHistory();
    rail().mouseDown (mouseAt (rail(), at));
    rail().mouseDrag (mouseAt (rail(), at.translated (20.0f, 0.0f), {}, at));
    ASSERT_TRUE (store().isGestureOpen());
    section.setVisible (false);
    EXPECT_FALSE (store().isGestureOpen());
    rail().mouseDrag (mouseAt (rail(), at.translated (60.0f, 0.0f), {}, at));
    rail().mouseUp (mouseAt (rail(), at.translated (60.0f, 0.0f), {}, at));
    deliverPendingMessages();
    EXPECT_NEAR (store().getRows()[0].depth, 0.7f, 1.0e-5f);
    EXPECT_EQ (undoSteps (p), "Mod depth");
    section.setVisible (true);

    // KEY rows name their depth step after the target.
    p.undoManager.clearUndoHistory();
    section.selectSource (9);
    ASSERT_EQ (shownRows(), (std::vector<int> { 1 }));
    dragBy (rail(), rowCentre (0), 30.0f);
    deliverPendingMessages();
    EXPECT_EQ (undoSteps (p), ("KEY MOD depth: " + varn::parameterTitle ("op.B.fb", &p.parameters)).toStdString());
    EXPECT_EQ (ModSection::AssignRail::depthText (store().getRows()[1]), "+30");
}

TEST_F (AssignRail, PressesActOnTheRowThatWasDrawn)
{
    addRow (0, "op.A.fb", 0.2f);
    addRow (0, "op.B.fb", 0.4f);
    addRow (0, "op.C.fb", 0.6f);
    section.selectSource (0);
    ASSERT_EQ (shownRows(), (std::vector<int> { 0, 1, 2 }));

    // The first row goes away behind the rail's back (an undo, a host, the matrix page)
    // before the next paint: the slot that showed op.C.fb still removes op.C.fb.
    store().removeRow (0);
    deliverPendingMessages();
    p.undoManager.clearUndoHistory();
    click (rail(), { 100.0f, 28.0f + 52.0f + 10.0f });
    deliverPendingMessages();
    ASSERT_EQ (store().size(), 1);
    EXPECT_EQ (store().getRows()[0].target, "op.B.fb");

    // A slot whose row is gone does nothing.
    store().removeRow (0);
    deliverPendingMessages();
    click (rail(), rowCentre (1));
    rail().mouseDoubleClick (mouseAt (rail(), rowCentre (1)));
    EXPECT_EQ (store().size(), 0);
    EXPECT_FALSE (store().isGestureOpen());
}

TEST_F (AssignRail, RowsSayWhatTheyMoveAndOpenTheRoutePage)
{
    addRow (3, "filter.0.cutoff", 0.5f);
    section.selectSource (3);
    shownRows();
    const auto tip = rail().tooltipAt ({ 30, 35 });
    EXPECT_TRUE (tip.startsWith (varn::parameterTitle ("filter.0.cutoff", &p.parameters))) << tip;
    EXPECT_TRUE (tip.contains ("double-click = one way / both ways\nRANGE ")) << tip;
    EXPECT_EQ (rail().tooltipAt ({ 100, 35 }), "REMOVE" + varn::tipSeparator() + "delete this assignment");

    int opened = -1;
    section.openInRouteCallback = [&opened] (int source) { opened = source; };
    rail().routeButton.onClick();
    EXPECT_EQ (opened, 3);
}

TEST (ModTargetNames, ShortLabelsOfTargets)
{
    struct Case
    {
        const char* id;
        const char* group;
        const char* name;
    };
    const Case cases[] = { { "op.A.fb", "A", "FB" },          { "op.C.wtspread", "C", "WSPR" },
                           { "op.B.keytrack", "B", "KEYT" },  { "filter.0.cutoff", "F1", "CUT" },
                           { "filter.F2.res", "F2", "RES" },  { "master.vol", "MST", "VOL" },
                           { "arp.swing", "ARP", "SWNG" },    { "out.D", "D", "OUT" },
                           { "harm.A.tilt", "A", "HTIL" },    { "fx.2.p9", "FX3", "P9" },
                           { "strange.id", "", "STRANGE.ID" } };
    for (const auto& c : cases)
    {
        const auto s = varn::modTargetShortName (c.id, nullptr);
        EXPECT_EQ (s.group, c.group) << c.id;
        EXPECT_EQ (s.name, juce::String::fromUTF8 (c.name)) << c.id;
    }
    EXPECT_EQ (varn::modTargetShortName ("mod.A.B", nullptr).name, juce::String::fromUTF8 ("A\xe2\x86\x92" "B"));
    EXPECT_EQ (varn::modTargetLabel ("op.A.fb", nullptr), juce::String::fromUTF8 ("A\xc2\xb7" "FB"));
    EXPECT_EQ (varn::modTargetLabel ("global.xyz", nullptr), "GLOBAL.XYZ");
    EXPECT_EQ (varn::abbreviateFxCaption ("FEEDBACK"), "FDBK");
    EXPECT_EQ (varn::abbreviateFxCaption ("LO-MID HZ"), "LMHZ");
    EXPECT_EQ (varn::abbreviateFxCaption ("X-OVER FREQ"), "XOVE");
    EXPECT_EQ (varn::abbreviateFxCaption ("MIX"), "MIX");
}
