// The modulation ring: which arcs are drawn for which rows (one way, both ways, clamped,
// muted, KEY rows by their key-tracking unit, the selected and the dragged source), the
// corner marker and the live dot, the ring drag (weights, fine, following a moved row,
// ending when it is gone, one undo step), the bipolar toggle and the tooltip texts.
#include "ui/base/ModRing.h"

#include "params/ParameterHelp.h"
#include "support/Gallery.h"
#include "support/Harness.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"

#include "StoreHost.h"

#include <gtest/gtest.h>

namespace
{
const juce::String id = "op.A.level";

// Builds a processor, a host with its store, and a plain component that stands for the knob.
// Sources are chosen by writing store().selectedSource, where -1 means none.
class ModRingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empties the processor's rows before the host and its store are made, so that row indices
        // in the tests start at 0.
        proc().setModAssignmentsFromVar (juce::var (juce::Array<juce::var>()));
        host = std::make_unique<varn::test::StoreHost> (proc());
        host->addAndMakeVisible (knob);
        knob.setBounds (10, 10, 40, 40);
        layer.attachTo (*host);
        proc().undoManager.clearUndoHistory();
    }

    PALIXAudioProcessor& proc() { return harness.processor(); }
    varn::ModAssignStore& store() { return host->store; }
    juce::String title() { return varn::parameterTitle (id, &proc().parameters); }

    // Adds a row with the given values, outside the undo history under test.
    int addRow (int source, float depth, bool bipolar = false, bool mute = false, const juce::String& target = id)
    {
        store().addRow (source, target);
        const int i = store().size() - 1;
        store().setDepth (i, depth);
        // Compared first, so that a row which already has the wanted direction gets no further
        // edit.
        if (store().getRows()[(size_t) i].bipolar != bipolar)
            store().setBipolar (i, bipolar, "x");
        if (mute)
            store().setMuted (i, true, "x");
        proc().undoManager.clearUndoHistory();
        // The index holds until an earlier row is removed, which moves the later rows down by one.
        return i;
    }

    // Members are destroyed in reverse order: the layer and the knob go before the host they are
    // attached to, and the host before the harness that owns its processor.
    varn::test::Harness harness;
    std::unique_ptr<varn::test::StoreHost> host;
    juce::Component knob;
    varn::FeedbackLayer layer;
};

TEST (ModRingGeometry, AnglesRadiusAndZone)
{
    // The ring starts at 1.25 pi and sweeps 1.5 pi clockwise. Value 0.5 is therefore at 2 pi,
    // which is straight up in JUCE's angles.
    EXPECT_NEAR (varn::modRingAngle (0.0), 3.9269907f, 1.0e-5f);
    EXPECT_NEAR (varn::modRingAngle (1.0), 3.9269907f + 4.712389f, 1.0e-5f);
    const juce::Rectangle<float> area (0, 0, 40, 30);
    // Half the shorter side less 2 px: 30 / 2 - 2 = 13.
    EXPECT_FLOAT_EQ (varn::modRingRadius (area), 13.0f);
    EXPECT_FALSE (varn::isInModRingZone (area, { 20, 15 }));
    // The centre is (20, 15), so this point is 11 px out and the next one 12 px. The zone thus
    // begins just inside the radius of 13.
    EXPECT_FALSE (varn::isInModRingZone (area, { 20, 26 }));
    EXPECT_TRUE (varn::isInModRingZone (area, { 20, 27 }));
}

TEST_F (ModRingTest, ArcsCoverTheModulatedSpan)
{
    struct Case
    {
        float value, depth;
        bool bipolar;
        float lo, hi;
    };
    // The last case is clamped at the lower end: 0.1 - 0.5 = -0.4 becomes 0, while the upper end
    // stays at 0.6.
    const Case cases[] = {
        { 0.8f, 0.5f, false, 0.8f, 1.0f },  // clamped at the end, not 1.3
        { 0.5f, -0.3f, true, 0.2f, 0.8f },  // both ways with a negative depth
        { 0.5f, -0.3f, false, 0.2f, 0.5f }, // one way downwards: swapped
        { 0.1f, 0.5f, true, 0.0f, 0.6f },
    };
    const int row = addRow (5, 0.5f);
    for (const auto& c : cases)
    {
        store().setDepth (row, c.depth);
        store().setBipolar (row, c.bipolar, "x");
        const auto arcs = varn::modRingArcs (store(), id, c.value, 0.0f, -1);
        // ASSERT rather than EXPECT, because the lines below read arcs[0].
        ASSERT_EQ (arcs.size(), 1u) << c.value << " " << c.depth;
        EXPECT_NEAR (arcs[0].lo, c.lo, 1.0e-5f);
        EXPECT_NEAR (arcs[0].hi, c.hi, 1.0e-5f);
        // With no selected source the only unmuted row is drawn in its plain style.
        EXPECT_FLOAT_EQ (arcs[0].width, 2.0f);
        EXPECT_EQ (arcs[0].colour.getAlpha(), 217);
        EXPECT_TRUE (arcs[0].roundEnds);
    }

    // A depth that draws less than 0.001 of the ring is skipped.
    store().setBipolar (row, false, "x");
    store().setDepth (row, 0.0005f);
    EXPECT_TRUE (varn::modRingArcs (store(), id, 0.5, 0.0f, -1).empty());
}

TEST_F (ModRingTest, SelectionDraggedSourceMutedAndKeyRows)
{
    addRow (5, 0.5f);
    addRow (9, 0.25f);
    // Two unmuted rows and no selection: no row is chosen, none drawn.
    EXPECT_TRUE (varn::modRingArcs (store(), id, 0.5, 0.0f, -1).empty());
    // Written straight to the field, so the arcs have to look at the selection on each call.
    store().selectedSource = 9;
    auto arcs = varn::modRingArcs (store(), id, 0.5, 0.0f, -1);
    ASSERT_EQ (arcs.size(), 1u);
    EXPECT_EQ (arcs[0].source, 9);
    // The last argument is the source being dragged. It gets an arc of its own beside the selected
    // one, 3 px wide instead of the plain 2.
    arcs = varn::modRingArcs (store(), id, 0.5, 0.0f, 5);
    ASSERT_EQ (arcs.size(), 2u);
    EXPECT_EQ (arcs[0].source, 5);
    EXPECT_FLOAT_EQ (arcs[0].width, 3.0f);
    EXPECT_EQ (arcs[0].colour, varn::modSourceColour (5));

    // A muted row draws nothing, and the marker follows the unmuted rows only.
    store().setMuted (1, true, "x");
    // Source 5 now has the only unmuted row, yet it is not drawn, because source 9 is still
    // selected. The sole unmuted row is used just when nothing is selected.
    EXPECT_TRUE (varn::modRingArcs (store(), id, 0.5, 0.0f, -1).empty());
    store().setMuted (0, true, "x");
    EXPECT_FALSE (store().hasActiveRowFor (id));
    const auto muted = varn::test::paintToImage (40, 40, 1.0f, [&] (juce::Graphics& g) {
        varn::paintModRing (g, &store(), id, { 0, 0, 40, 40 }, 0.5, 0.0f, 5);
    });
    EXPECT_EQ (varn::test::countChangedPixels (muted), 0);
    // Source 9 is neither selected out nor muted now, so the level has an active row again and the
    // corner marker returns.
    store().setMuted (1, false, "x");
    const auto marked = varn::test::paintToImage (40, 40, 1.0f, [&] (juce::Graphics& g) {
        varn::paintModRing (g, &store(), id, { 0, 0, 40, 40 }, 0.5, 0.0f, 5);
    });
    EXPECT_EQ (marked.getPixelAt (37, 3), juce::Colour (0xfff2f0ee)) << "the marker at (w - 3, y + 3)";

    // KEY rows are drawn whatever the selection, sized by the key-tracking unit.
    store().selectedSource = -1;
    const int key = addRow (25, 1.0f, true);
    EXPECT_TRUE (varn::modRingArcs (store(), id, 0.5, 0.0f, -1).empty()) << "a unit of 0 draws nothing";
    // The unit scales the depth: 1.0 * 0.1 = 0.1, drawn both ways around 0.5 as 0.4 to 0.6. The
    // unmuted row of source 9 gets no arc here.
    arcs = varn::modRingArcs (store(), id, 0.5, 0.1f, -1);
    ASSERT_EQ (arcs.size(), 1u);
    EXPECT_EQ (arcs[0].source, 25);
    EXPECT_NEAR (arcs[0].lo, 0.4f, 1.0e-5f);
    EXPECT_NEAR (arcs[0].hi, 0.6f, 1.0e-5f);
    EXPECT_FLOAT_EQ (arcs[0].width, 1.5f);
    EXPECT_FALSE (arcs[0].roundEnds);
    EXPECT_EQ (arcs[0].colour.getAlpha(), 230);
    // The sign of the unit picks the look: a negative one still gives one arc, but grey and
    // fainter.
    arcs = varn::modRingArcs (store(), id, 0.5, -0.1f, -1);
    ASSERT_EQ (arcs.size(), 1u);
    EXPECT_EQ (arcs[0].colour.getAlpha(), 140);
    EXPECT_FLOAT_EQ (arcs[0].colour.getSaturation(), 0.0f);
    juce::ignoreUnused (key);
}

TEST_F (ModRingTest, DragChangesTheDepthAsOneStep)
{
    addRow (5, 0.0f);
    varn::ModRingDrag drag;
    ASSERT_TRUE (drag.begin (&store(), id, &knob, { 20, 20 }, 0.01f, 0.01f));
    EXPECT_TRUE (knob.getProperties().contains ("dragHint"));
    EXPECT_TRUE (store().isGestureOpen());
    // The position is measured from the press, at 0.01 per pixel. 100 px to the right would give
    // 1.0, and fine mode takes a fifth of that, 0.2.
    drag.drag ({ 120, 20 }, true);
    EXPECT_NEAR (store().getRows()[0].depth, 0.2f, 1.0e-5f);
    EXPECT_EQ (drag.depthText(), "ENV1 A +20%");
    // Back at the starting x and 50 px above the press: 50 * 0.01 = 0.5. The 100 px of the call
    // before leave no trace, since calls do not add up.
    drag.drag ({ 20, -30 }, false); // up counts as more
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);
    drag.drag ({ 220, 20 }, false);
    EXPECT_FLOAT_EQ (store().getRows()[0].depth, 1.0f) << "clamped";
    // 0.2 again although the depth was clamped in between, so overshooting the end does not shift
    // later positions.
    drag.drag ({ 120, 20 }, true);
    drag.reset();
    EXPECT_FALSE (knob.getProperties().contains ("dragHint"));
    EXPECT_FALSE (store().isGestureOpen());
    // Four drag calls between begin and reset make a single step, and the processor's own rows
    // hold the last depth.
    EXPECT_EQ (proc().undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Mod depth ENV1 A > " + title());
    EXPECT_NEAR ((double) proc().modAssignmentsToVar()[0].getProperty ("depth", {}), 0.2, 1.0e-5);
    EXPECT_EQ (drag.rowIndex, -1);
    EXPECT_EQ (drag.store, nullptr);
}

TEST_F (ModRingTest, DragFollowsAMovedRowAndEndsWhenItIsGone)
{
    // A row for another target comes first, so that the dragged row has index 1 and moves to 0
    // when this one is removed.
    addRow (9, 0.1f, false, false, "op.B.level");
    addRow (5, 0.0f);
    varn::ModRingDrag drag;
    ASSERT_TRUE (drag.begin (&store(), id, &knob, { 0, 0 }, 0.01f, 0.01f));
    EXPECT_EQ (drag.rowIndex, 1);
    drag.end(); // rows changing elsewhere: the gesture is closed, the drag stays active
    drag.gestureBegun = false;
    store().removeRow (0);
    // The stored index 1 is out of date here. The drag finds its row again before writing, so 50
    // px still give 0.5 on the right row.
    drag.drag ({ 50, 0 }, false);
    EXPECT_EQ (drag.rowIndex, 0);
    EXPECT_NEAR (store().getRows()[0].depth, 0.5f, 1.0e-5f);
    store().removeRow (0);
    // The removal itself does not end the drag; the next movement finds no row, writes nothing and
    // makes it inactive.
    drag.drag ({ 60, 0 }, false);
    EXPECT_FALSE (drag.active);
    EXPECT_EQ (drag.depthText(), "");
}

TEST_F (ModRingTest, NoRowChosenNoDrag)
{
    varn::ModRingDrag drag;
    EXPECT_FALSE (drag.begin (&store(), id, &knob, {}, 0.01f, 0.01f));
    EXPECT_FALSE (drag.begin (nullptr, id, &knob, {}, 0.01f, 0.01f));
    addRow (5, 0.5f);
    addRow (9, 0.5f);
    EXPECT_FALSE (drag.begin (&store(), id, &knob, {}, 0.01f, 0.01f)) << "two rows, no selection";
    // A refused begin must leave no trace: no hint on the knob and no open gesture that nothing
    // would close.
    EXPECT_FALSE (knob.getProperties().contains ("dragHint"));
    EXPECT_FALSE (store().isGestureOpen());
}

TEST_F (ModRingTest, DepthTexts)
{
    const int row = addRow (5, 0.5f);
    varn::ModRingDrag drag;
    ASSERT_TRUE (drag.begin (&store(), id, &knob, {}, 0.01f, 0.01f));
    // 0.125 is 12.5 % and reads +12%, not +13%. A depth that comes out as 0 loses its sign.
    const std::pair<float, const char*> cases[] = {
        { 0.5f, "ENV1 A +50%" }, { 0.004f, "ENV1 A 0%" }, { 0.125f, "ENV1 A +12%" }, { -0.25f, "ENV1 A -25%" }, { -1.0f, "ENV1 A -100%" }
    };
    for (const auto& [depth, text] : cases)
    {
        // The depth is changed in the store, not by dragging, which shows that the text is read
        // from the row each time.
        store().setDepth (row, depth);
        EXPECT_EQ (drag.depthText(), juce::String (text)) << depth;
    }
    drag.reset();
}

TEST_F (ModRingTest, MacroCaptionsComeFromTheProcessor)
{
    // Macro index 2 belongs to source 18, whose caption without a name is M3.
    proc().setMacroName (2, "GRIT");
    EXPECT_EQ (varn::sourceCaption (knob, 18), "GRIT");
    EXPECT_EQ (varn::rowCaption (knob, 18, id), "GRIT > " + title());
    // This component has no parent, so no processor can be found through it. The captions then
    // fall back to the built-in names instead of failing.
    juce::Component loose;
    EXPECT_EQ (varn::sourceCaption (loose, 18), "M3");
    EXPECT_EQ (varn::rowCaption (loose, 5, id), "ENV1 A > " + varn::parameterTitle (id, nullptr));
}

TEST_F (ModRingTest, BipolarToggleNeedsASelectedSource)
{
    addRow (5, 0.5f);
    // The sole row would be enough to start a ring drag, but the toggle wants an explicit
    // selection and refuses.
    EXPECT_FALSE (varn::toggleModRingBipolar (&store(), knob, id));
    EXPECT_FALSE (varn::toggleModRingBipolar (nullptr, knob, id));
    store().selectedSource = 5;
    EXPECT_TRUE (varn::toggleModRingBipolar (&store(), knob, id));
    EXPECT_TRUE (store().getRows()[0].bipolar);
    // The undo text names the direction the row has after the toggle, so toggling back reads One
    // way.
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "Both ways ENV1 A > " + title());
    EXPECT_TRUE (varn::toggleModRingBipolar (&store(), knob, id));
    EXPECT_EQ (proc().undoManager.getUndoDescription(), "One way ENV1 A > " + title());
}

TEST_F (ModRingTest, TooltipTexts)
{
    // The middle dot is two bytes in UTF-8. fromUTF8 is needed because juce::String's plain char
    // constructor expects ASCII.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const auto hint = varn::toPlatformWording (
        juce::String::fromUTF8 ("drag the mod ring = depth (shift = fine) \xc2\xb7 cmd-click it = one way / both ways"));
    EXPECT_EQ (varn::appendModulatedBy ("LEVEL", &store(), id), "LEVEL");
    EXPECT_EQ (varn::knobTooltipWithModHint ("LEVEL", &store(), id), "LEVEL");
    addRow (5, 0.5f);
    const auto list = store().modulatedByText (id);
    EXPECT_EQ (varn::appendModulatedBy ("LEVEL", nullptr, id), "LEVEL");
    EXPECT_EQ (varn::appendModulatedBy ("LEVEL", &store(), {}), "LEVEL");
    // With an empty text the list stands alone, without a leading separator.
    EXPECT_EQ (varn::appendModulatedBy ({}, &store(), id), list);
    EXPECT_EQ (varn::appendModulatedBy ("LEVEL", &store(), id), "LEVEL" + dot + list);
    EXPECT_EQ (varn::knobTooltipWithModHint ("LEVEL", &store(), id), "LEVEL" + dot + list + dot + hint);
    addRow (9, 0.5f);
    EXPECT_FALSE (varn::knobTooltipWithModHint ("LEVEL", &store(), id).contains ("mod ring")) << "no row chosen";
}

TEST_F (ModRingTest, LiveDotAndGallery)
{
    addRow (5, 0.5f);
    addRow (9, -0.3f, true);
    // The dot is less strict than the arcs: with two unmuted rows and no selection no arc is
    // chosen, but the dot still takes source 5.
    EXPECT_EQ (varn::modDotSource (store(), id), 5);
    store().selectedSource = 9;
    EXPECT_EQ (varn::modDotSource (store(), id), 9);
    store().setMuted (0, true, "x");
    store().setMuted (1, true, "x");
    EXPECT_EQ (varn::modDotSource (store(), id), -1);
    store().setMuted (0, false, "x");
    store().setMuted (1, false, "x");

    const juce::Rectangle<float> area (4, 4, 40, 40);
    auto face = [] (juce::Graphics& g) {
        g.setColour (varn::plateTop);
        g.fillEllipse (10, 10, 28, 28);
    };
    struct Shot
    {
        const char* state;
        int selected, dragged;
        float keyUnit, live;
    };
    // Added after the dot source checks, so it does not affect them. The shots with a unit of 0
    // draw nothing for it.
    addRow (25, 1.0f, true);
    const Shot shots[] = { { "one-way", 5, -1, 0.0f, 0.0f },     { "both-ways", 9, -1, 0.0f, 0.0f },
                           { "dragged", 9, 5, 0.0f, 0.0f },      { "key-row", 9, -1, 0.1f, 0.0f },
                           { "key-row-synced", 9, -1, -0.1f, 0.0f }, { "live-dot", 5, -1, 0.0f, 0.2f } };
    for (const auto& shot : shots)
    {
        store().selectedSource = shot.selected;
        for (float scale : { 1.0f, 2.0f })
            varn::test::writeGallery ("mod-ring", shot.state, 48, 48, scale, [&] (juce::Graphics& g) {
                face (g);
                varn::paintModRing (g, &store(), id, area, 0.5, shot.keyUnit, shot.dragged);
                // In this table 0 means a picture without the dot. paintModDot itself does draw at
                // an offset of 0, as the last check shows.
                if (shot.live != 0.0f)
                    varn::paintModDot (g, &store(), id, area, 0.5, shot.live);
            }, varn::chassis);
    }
    // The live dot's centre sits on the ring at the modulated value.
    store().selectedSource = 5;
    const auto dot = varn::test::paintToImage (48, 48, 1.0f, [&] (juce::Graphics& g) {
        varn::paintModDot (g, &store(), id, area, 0.5, 0.0f);
    });
    // The area's centre is (24, 24) and the radius 40 / 2 - 2 = 18. Value 0.5 points straight up,
    // so the dot is at y = 24 - 18 = 6.
    EXPECT_EQ (varn::test::changedBounds (dot).getCentre(), juce::Point<int> (24, 6));
}
} // namespace
