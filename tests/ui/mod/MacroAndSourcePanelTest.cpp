/*
 * Drives the macro column and the note-source panel of a live modulation section, then checks
 * geometry, texts, parameter values and undo steps. Input goes straight to the components' mouse
 * handlers and callbacks, except for one press sent through the window's peer. Edits reach the
 * widgets by way of the message queue, so a test pumps it before checking results that arrive that
 * way. Literal rectangles pin the layout, and gallery calls write pictures of the states reached.
 */
#include "ui/mod/ModPanelFixture.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/TextPaint.h"

// The macro column (boxes, lights, selection, drags and renaming) and the settings panel of
// the note sources (the rail's controls, the RND histogram and its live marker).
namespace
{
using varn::MacroColumn;
using varn::SourcePanel;
using varn::test::click;
using varn::test::deliverPendingMessages;
using varn::test::ModPanel;
using varn::test::mouseAt;
using varn::test::undoSteps;
using Rect = juce::Rectangle<int>;

class Macros : public ModPanel
{
protected:
    Macros() { p.onMacroNamesChanged = [this] { column().refreshMacroNames (false); }; }
    // The hook captures this and uses the section, while the processor outlives both, so it is
    // cleared before the base fixture's members are destroyed.
    ~Macros() override { p.onMacroNamesChanged = nullptr; }
    MacroColumn& column() { return section.getMacroColumn(); }
};

using SourceSettings = ModPanel;
} // namespace

TEST_F (Macros, BoxesShowWhetherTheirMacroModulatesAnything)
{
    // Boxes fill two columns, row by row, 52 px apart across and 69 px down. Box 7 is column 1,
    // row 3: x = 2 + 52 = 54, y = 3 + 3 * 69 = 210.
    EXPECT_EQ (MacroColumn::boxBounds (0), Rect (2, 3, 50, 66));
    EXPECT_EQ (MacroColumn::boxBounds (7), Rect (54, 210, 50, 66));
    // The knob sits 5 px right of and 13 px below its box's corner: box 5 starts at (54, 141),
    // which gives (59, 154).
    EXPECT_EQ (column().getKnob (5).getBounds(), Rect (59, 154, 40, 40));
    // Parameter ids and shown names count macros from 1, while the column's methods count from 0.
    EXPECT_EQ (column().getKnob (5).getParameterId(), "macro.6");
    EXPECT_EQ (column().getHandle (2).getBounds(), Rect (2, 72, 50, 66));
    EXPECT_EQ (column().getName (2), "M3");
    EXPECT_TRUE (column().getHandle (2).getTooltip().startsWith (juce::String::fromUTF8 ("MACRO 3 \xc2\xb7 M3") + varn::tipSeparator()));

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (column().getHandle (i).unassigned);
        // JUCE keeps a component's alpha in 8 bits, so 0.45 reads back as 115 / 255, about 0.451;
        // hence the tolerance.
        EXPECT_NEAR (column().getKnob (i).getAlpha(), 0.45f, 0.005f);
    }
    // Source 18 is the macro at index 2, the one named M3.
    addRow (18, "op.A.fb", 0.5f, false, true); // a muted row counts
    EXPECT_EQ (column().getTargetCount (2), 1);
    EXPECT_FALSE (column().getHandle (2).unassigned);
    EXPECT_FLOAT_EQ (column().getKnob (2).getAlpha(), 1.0f);
    // The point is near the top right corner of box 4, which covers x 2 to 52 and y 141 to 207.
    // That macro has no row, so the tip explains the light whether or not it is lit.
    EXPECT_EQ (column().tooltipAt ({ 45, 145 }),
               "TARGETS" + varn::tipSeparator() + "lit = this macro modulates at least one knob (select it to list them)");
    varn::test::writeGallery ("mod-macros", "m3-assigned", column(), 2.0f, juce::Colour (0xff0b0b0c));
}

TEST_F (Macros, PressesSelectAndDragsCarryTheMacroSource)
{
    int reported = 0, calls = 0;
    column().onMacroSelected = [&] (int m) {
        reported = m;
        ++calls;
    };
    // A real press through the window on M4's knob: the column hears it from its child.
    auto* peer = host.getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer takes positions relative to its own top left corner, so the window's origin is
    // subtracted from the knob's screen position.
    const auto onKnob = column().getKnob (3).getScreenBounds().getCentre().toFloat() - peer->getBounds().getPosition().toFloat();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent (mouse, onKnob, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, juce::Time::currentTimeMillis());
    // No button in the modifiers makes this event the release.
    peer->handleMouseEvent (mouse, onKnob, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
    EXPECT_EQ (column().getSelectedMacro(), 3);
    EXPECT_EQ (reported, 3);
    click (column().getHandle (3), { 25.0f, 60.0f });
    EXPECT_EQ (calls, 1); // the selected macro is not reported again
    EXPECT_TRUE (column().getHandle (3).selected);

    auto& handle = column().getHandle (2);
    juce::String payload;
    handle.onDragStart = [&payload] (const juce::String& text) { payload = text; };
    // The threshold is more than 6 px from the press: 10 to 16 starts nothing, 10 to 17 hands out
    // the payload with the macro's source number.
    handle.mouseDown (mouseAt (handle, { 10.0f, 10.0f }));
    handle.mouseDrag (mouseAt (handle, { 16.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_TRUE (payload.isEmpty());
    handle.mouseDrag (mouseAt (handle, { 17.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_EQ (payload, "mod:18");
    handle.mouseUp (mouseAt (handle, { 17.0f, 10.0f }));
    payload = {};
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // Built by hand because mouseAt adds the left button to whatever modifiers it is given. Twenty
    // pixels is well past the threshold, so the button alone is what holds the drag back.
    handle.mouseDrag (varn::test::makeMouseEvent (handle, { { 30.0f, 10.0f }, right, { 10.0f, 10.0f }, true }));
    EXPECT_TRUE (payload.isEmpty());
}

TEST_F (Macros, RenamesInPlaceAsOneStep)
{
    auto& handle = column().getHandle (2);
    handle.mouseDoubleClick (mouseAt (handle, { 20.0f, 30.0f })); // on the knob, not the name
    EXPECT_EQ (column().getRenameEditor(), nullptr);
    // This point is in the strip above the knob, which starts 13 px down the box. The editor
    // covers that strip, 1 px in from the box's corner at (2, 72).
    handle.mouseDoubleClick (mouseAt (handle, { 10.0f, 6.0f }));
    auto* editor = column().getRenameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), Rect (3, 73, 48, 12));
    EXPECT_EQ (editor->getText(), "M3");
    // Typed in lower case on purpose: the name is stored in capitals, and the undo step carries
    // both the old name and the new one.
    editor->setText ("bass");
    editor->onReturnKey();
    deliverPendingMessages();
    EXPECT_EQ (column().getRenameEditor(), nullptr);
    EXPECT_EQ (undoSteps (p), "Rename M3: BASS");
    EXPECT_EQ (column().getName (2), "BASS");
    gallery ("macro-renamed");

    // Emptied first, so that an empty history further down proves that Escape recorded nothing.
    p.undoManager.clearUndoHistory();
    column().startRename (2);
    column().getRenameEditor()->setText ("SUB");
    column().getRenameEditor()->onEscapeKey();
    deliverPendingMessages();
    EXPECT_EQ (column().getName (2), "BASS");
    EXPECT_TRUE (undoSteps (p).empty());

    const auto font = varn::cachedFont (varn::fontKind::barlow, 8.0f, true, 0.02f);
    // Ten wide letters cannot fit in 34 px. The ellipsis counts towards the width, and a name that
    // fits comes back unchanged.
    const auto shown = MacroColumn::fitNameWithEllipsis ("WWWWWWWWWW", font, 34.0f);
    EXPECT_TRUE (shown.endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6")));
    EXPECT_LE (varn::cachedTextWidth (font, shown), 34.0f);
    EXPECT_EQ (MacroColumn::fitNameWithEllipsis ("M1", font, 34.0f), "M1");
}

TEST_F (SourceSettings, RailHoldsTheControlsOfEachSource)
{
    auto& panel = section.getSourcePanel();
    auto& rail = panel.getRail();
    // The ids and places run in parallel, one pair for each knob the rail must hold, in order.
    struct Case
    {
        int chip;
        std::vector<const char*> ids;
        std::vector<Rect> places;
        bool glide, distribution;
    };
    const Case cases[] = {
        { 0, { "src.vel.min", "src.vel.max" }, { { 5, 56, 44, 44 }, { 59, 56, 44, 44 } }, false, false },
        { 1, { "src.note.centre", "src.note.range" }, { { 5, 24, 44, 44 }, { 59, 24, 44, 44 } }, true, false },
        { 2, { "src.at.smooth" }, { { 32, 56, 44, 44 } }, false, false },
        { 3, { "src.rnd.smooth" }, { { 5, 102, 44, 44 } }, false, true },
    };
    for (const auto& c : cases)
    {
        // Three numberings meet here. The section selects note sources as 8 to 11, the panel calls
        // them 0 to 3, and the panel's editor numbers its three as 4 to 6.
        section.selectSource (8 + c.chip);
        EXPECT_EQ (panel.getSource(), c.chip);
        // Fatal, because the loop below indexes the knobs by the expected count.
        ASSERT_EQ (rail.getKnobs().size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            EXPECT_EQ (rail.getKnobs()[i]->getParameterId(), c.ids[i]);
            EXPECT_EQ (rail.getKnobs()[i]->getBounds(), c.places[i]);
        }
        EXPECT_EQ (rail.getGlide() != nullptr, c.glide);
        EXPECT_EQ (rail.getDistribution() != nullptr, c.distribution);
        EXPECT_EQ (panel.getEditor().isVisible(), c.chip < 3);
        // The timer is what picks up new note values for the RND marker, so the other sources run
        // without it.
        EXPECT_EQ (panel.isTimerRunning(), c.chip == 3);
        if (c.chip < 3)
        {
            EXPECT_EQ (panel.getEditor().sourceIndex, 4 + c.chip);
        }
        gallery ("settings-" + juce::String (c.chip));
    }
    // The loop ended on RND, the one source with a distribution selector, so these pointers are
    // set.
    EXPECT_EQ (rail.getDistribution()->getBounds(), Rect (6, 32, 96, 37));
    EXPECT_EQ (rail.getDraw()->getBounds(), Rect (6, 83, 96, 13));
    EXPECT_EQ (rail.tooltipAt ({ 20, 10 }),
               "RND SETTINGS" + varn::tipSeparator()
                   + "how this source's value is shaped before the mod matrix uses it (defaults = the plain source); "
                     "preset settings, one undo step per edit");
    section.selectSource (0);
    EXPECT_FALSE (panel.isTimerRunning());
    EXPECT_FALSE (rail.isVisible());
}

TEST_F (SourceSettings, SelectorsSetTheirParameterOnceAndTheHistogramFollows)
{
    section.selectSource (11);
    auto& panel = section.getSourcePanel();
    auto* dist = panel.getRail().getDistribution();
    ASSERT_NE (dist, nullptr);
    // Puts the selector on segment 0 whatever the default is, so the first click below lands on
    // the segment already selected.
    hostSet ("src.rnd.dist", 0.0f);
    deliverPendingMessages();
    EXPECT_EQ (dist->getSelected(), 0);
    EXPECT_EQ (panel.getDistribution(), 0);

    // Created after the setup, so the host change above is not counted.
    varn::test::HostEar ear (p);
    click (*dist, { 40.0f, 5.0f }); // the selected segment: nothing
    EXPECT_EQ (ear.changes, 0);
    click (*dist, dist->segmentBounds (2).getCentre().toFloat());
    deliverPendingMessages();
    EXPECT_EQ ((int) plain ("src.rnd.dist"), 2);
    EXPECT_EQ (dist->getSelected(), 2);
    EXPECT_EQ (panel.getDistribution(), 2);
    // The click must reach the host as one complete gesture, with no value change outside it.
    EXPECT_EQ (ear.begins, 1);
    EXPECT_EQ (ear.ungestured, 0);
    EXPECT_FALSE (undoSteps (p).empty());

    // Kept in locals because the iterators from minmax_element point into the array.
    const auto uniform = SourcePanel::histogram (0), gaussian = SourcePanel::histogram (2);
    const auto [uLow, uHigh] = std::minmax_element (uniform.begin(), uniform.end());
    // A flat shape: the fullest bin holds less than 1.5 times the emptiest. A bin with nothing in
    // it fails as well, since the ratio becomes infinite.
    EXPECT_LT ((float) *uHigh / (float) *uLow, 1.5f);
    // The two middle bins against the two outermost. The 1 keeps the check meaningful when the
    // outer bins are empty.
    EXPECT_GT (gaussian[15] + gaussian[16], 4 * (gaussian[0] + gaussian[31]) + 1);

    // A new note's value moves the marker and the LAST readout.
    p.lastNoteRandom = 0.734f;
    // Called directly, so the test does not wait for a real tick.
    panel.timerCallback();
    EXPECT_FLOAT_EQ (panel.getLastValue(), 0.734f);
    EXPECT_EQ (SourcePanel::lastValueText (panel.getLastValue()), "LAST 0.73");
    EXPECT_EQ (SourcePanel::lastValueText (0.5f), "LAST 0.50");
    EXPECT_NEAR (SourcePanel::markerX (0.734f), 322.0f, 0.5f);
    EXPECT_EQ (panel.tooltipAt ({ 100, 100 }), varn::tooltipForParameter ("src.rnd.dist", &p.parameters));
    gallery ("settings-rnd-gaussian");
}
