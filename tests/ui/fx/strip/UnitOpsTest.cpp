// Changing, removing, resetting and rewriting units, tempo sync, bypass, typed values and
// the strip's type popup: each is one named step that undoes to the exact earlier state of
// the slot, its modulation rows and its model data.
#include "../PageFixture.h"

#include "../../base/StoreHost.h"
#include "support/Gallery.h"
#include "ui/base/FeedbackLayer.h"

using namespace varn;
using namespace varn::test;

namespace
{
struct UnitOps : public HostedPageFixture
{

    FxSlotStrip& unit (int slot, int type)
    {
        setType (*proc, slot, type);
        setRaw (*proc, "fx.stackBound0", (float) slot + 1.0f);
        setRaw (*proc, "fx.stackBound1", (float) slot + 1.0f);
        refresh();
        proc->undoManager.clearUndoHistory();
        return page->strip (slot);
    }

    float value (const juce::String& id) { return proc->parameters.getParameter (id)->getValue(); }
    float raw (const juce::String& id)
    {
        auto* p = proc->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    bool undo() { return proc->undoManager.undoInFxScope(); }
    ModAssignStore& store() { return host->store; }
};
} // namespace

TEST_F (UnitOps, TypeChoiceIsOneStepThatUndoesExactly)
{
    auto& st = unit (0, fxt::gater);
    auto pattern = palix::GaterPattern::fromPreset (3);
    proc->setFxGaterPattern (0, pattern);
    proc->parameters.getParameter ("fx.0.p2")->setValueNotifyingHost (0.3f);
    store().addRow (2, "fx.0.p2");
    proc->undoManager.clearUndoHistory();

    st.typeList.setSelectedId (fxt::delay + 1, juce::sendNotificationSync); // the user's pick
    EXPECT_EQ (lastStep(), "FX: DELAY");
    EXPECT_EQ (proc->undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ (store().size(), 0);
    EXPECT_FLOAT_EQ (value ("fx.0.p2"), proc->parameters.getParameter ("fx.0.p2")->getDefaultValue());
    EXPECT_EQ (proc->getFxGaterPattern (0).preset, 3); // another type's model is left alone

    ASSERT_TRUE (undo());
    EXPECT_EQ (st.listedType(), (int) fxt::gater);
    EXPECT_FLOAT_EQ (value ("fx.0.p2"), 0.3f);
    EXPECT_EQ (store().size(), 1);

    // Back to GATER from DELAY: the fresh unit's row and its model reset, undone together.
    st.typeList.setSelectedId (fxt::delay + 1, juce::sendNotificationSync);
    st.setUnitType (fxt::gater, false, false, {});
    EXPECT_EQ (lastStep(), "FX: GATER");
    EXPECT_EQ (proc->getFxGaterPattern (0).preset, 0);
    EXPECT_FLOAT_EQ (value ("fx.0.sync"), 1.0f);
    EXPECT_FLOAT_EQ (value ("fx.0.p9"), 1.0f);
    ASSERT_TRUE (undo());
    EXPECT_EQ (proc->getFxGaterPattern (0).preset, 3);
    EXPECT_EQ (st.listedType(), (int) fxt::delay);

    // A palette add switches the unit on.
    proc->parameters.getParameter ("fx.0.on")->setValueNotifyingHost (0.0f);
    st.setUnitType (fxt::chorus, false, true, {});
    EXPECT_FLOAT_EQ (value ("fx.0.on"), 1.0f);
}

TEST_F (UnitOps, RemoveShowsTheToastAndUndoesUnitRowsAndPlace)
{
    unit (0, fxt::chorus);
    auto& st = unit (1, fxt::delay);
    setRaw (*proc, "fx.1.p1", 40.0f);
    const float feedback = value ("fx.1.p1");
    store().addRow (4, "fx.1.p0");
    proc->undoManager.clearUndoHistory();

    st.removeUnit();
    EXPECT_EQ (lastStep(), "FX: REMOVE DELAY");
    EXPECT_EQ (toasts.getToastText(), juce::String::fromUTF8 ("DELETED DELAY  \xc2\xb7  UNDO"));
    EXPECT_EQ (store().size(), 0);
    EXPECT_EQ (st.listedType(), 0);
    EXPECT_FLOAT_EQ (value ("fx.1.p1"), feedback); // values stay; only the type goes

    ASSERT_TRUE (undo());
    EXPECT_EQ (st.listedType(), (int) fxt::delay);
    EXPECT_EQ (store().size(), 1);
    EXPECT_EQ (page->strip (0).listedType(), (int) fxt::chorus);
}

TEST_F (UnitOps, ResetOfAnAliasedUnitIsTwoSteps)
{
    auto& st = unit (0, fxt::limiter);
    proc->parameters.getParameter ("fx.0.p0")->setValueNotifyingHost (0.2f);
    proc->parameters.getParameter ("fx.0.p1")->setValueNotifyingHost (0.6f);
    proc->undoManager.clearUndoHistory();

    st.resolveAliasedType();
    EXPECT_EQ (lastStep(), "FX: COMPRESSION");
    EXPECT_FLOAT_EQ (value ("fx.0.p0"), 0.6f);
    EXPECT_FLOAT_EQ (value ("fx.0.p1"), 1.0f);
    EXPECT_FLOAT_EQ (value ("fx.0.p3"), 0.6f);
    ASSERT_TRUE (undo());

    st.resetUnitToDefault();
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(),
               juce::StringArray ({ "FX: RESET TO DEFAULT COMPRESSION", "FX: COMPRESSION" }));
    ASSERT_TRUE (undo());
    ASSERT_TRUE (undo());
    EXPECT_EQ (proc->parameters.getParameter ("fx.0.type")->getCurrentValueAsText(), "LIMITER");
    EXPECT_FLOAT_EQ (value ("fx.0.p0"), 0.2f);

    // A unit at its defaults (its own row included): nothing written, no step.
    auto& reverb = unit (1, fxt::reverb);
    reverb.setUnitType (fxt::reverb, false, false, {});
    proc->undoManager.clearUndoHistory();
    reverb.resetUnitToDefault();
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (UnitOps, SyncBypassAndTypedValues)
{
    auto& st = unit (0, fxt::delay);
    st.setTempoSync (true);
    EXPECT_EQ (lastStep(), "FX: SYNC DELAY");
    st.handleUnitMenuItem (900);
    EXPECT_EQ (lastStep(), "FX: BYPASS DELAY");
    EXPECT_TRUE (st.bypassed);
    ASSERT_TRUE (undo());
    EXPECT_FALSE (st.bypassed);
    ASSERT_TRUE (undo());
    EXPECT_FALSE (st.isTempoSynced());

    // SYNC TO TEMPO sits on the rate knob only.
    juce::PopupMenu m;
    st.makeParamMenuSite (0).addItems (m);
    EXPECT_EQ (m.getNumItems(), 1);
    EXPECT_FALSE ((bool) st.makeParamMenuSite (1).addItems);

    // Typed values: clamped numbers, choice words by their beginning, other words refused.
    EXPECT_TRUE (st.applyValueText (1, "1000"));
    EXPECT_FLOAT_EQ (value ("fx.0.p1"), 1.0f);
    auto& reverb = unit (1, fxt::reverb);
    EXPECT_TRUE (reverb.applyValueText (5, "plate"));
    EXPECT_EQ (proc->parameters.getParameter ("fx.1.p5")->getCurrentValueAsText(), "PLATE");
    EXPECT_FALSE (reverb.applyValueText (5, "banana"));

    // The value box over a knob.
    reverb.showValueEditor (1);
    ASSERT_NE (reverb.typeInBox, nullptr);
    EXPECT_GE (reverb.typeInBox->getX(), 19);
    EXPECT_EQ (reverb.typeInBox->getHeight(), 17);
    reverb.dismissValueEditor();
    EXPECT_EQ (reverb.typeInBox, nullptr);
}

TEST_F (UnitOps, AliasedBypassRateKnobsVisualsLevelAndUnchangedText)
{
    // BYPASS on a LIMITER first rewrites it as the COMPRESSION it stands for, in its own step.
    auto& lim = unit (0, fxt::limiter);
    setRaw (*proc, "fx.0.on", 1.0f);
    proc->undoManager.clearUndoHistory();
    lim.handleUnitMenuItem (900);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), juce::StringArray ("FX: BYPASS COMPRESSION", "FX: COMPRESSION"));
    EXPECT_FLOAT_EQ (raw ("fx.0.type"), (float) fxt::compression);
    EXPECT_TRUE (lim.bypassed);
    ASSERT_TRUE (undo());
    ASSERT_TRUE (undo());
    EXPECT_FLOAT_EQ (raw ("fx.0.type"), (float) fxt::limiter);
    EXPECT_FLOAT_EQ (value ("fx.0.on"), 1.0f);

    // SYNC TO TEMPO: knob 7 of a REVERB in its IR algorithm, nowhere on the other algorithms.
    auto& reverb = unit (1, fxt::reverb);
    setRaw (*proc, "fx.1.p5", 0.9f);
    EXPECT_TRUE ((bool) reverb.makeParamMenuSite (7).addItems);
    EXPECT_FALSE ((bool) reverb.makeParamMenuSite (0).addItems);
    setRaw (*proc, "fx.1.p5", 0.1f);
    EXPECT_FALSE ((bool) reverb.makeParamMenuSite (7).addItems);

    // The visual's menu: OFF, then FOLLOW SETTINGS takes the global level again; no step.
    proc->undoManager.clearUndoHistory();
    proc->setFxVisualsMode (1);
    reverb.handleVisualsMenuResult (4);
    EXPECT_EQ (reverb.visual.getVisualsLevel(), 2);
    reverb.handleVisualsMenuResult (1);
    EXPECT_EQ (proc->getFxVisualsSlotMode (1), 0);
    EXPECT_EQ (reverb.visual.getVisualsLevel(), 1);

    // Return on the value box with the text it opened with writes nothing.
    reverb.showValueEditor (1);
    ASSERT_NE (reverb.typeInBox, nullptr);
    reverb.typeInBox->onReturnKey();
    EXPECT_EQ (reverb.typeInBox, nullptr);
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (UnitOps, TypePopupListsFamiliesAndUnitActions)
{
    auto& st = unit (0, fxt::freqshift);
    const auto menu = st.buildTypeMenu();
    juce::StringArray headers, items;
    bool pitchTicked = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            headers.add (item.text);
        else if (item.itemID > 0)
        {
            items.add (item.text);
            pitchTicked = pitchTicked || (item.itemID == 21 && item.isTicked);
        }
    }
    EXPECT_EQ (headers, juce::StringArray ({ "FX 1 PITCH", "TIME", "MODULATION", "DRIVE", "DYNAMICS", "TONE", "PITCH & FREQ" }));
    EXPECT_TRUE (items.contains ("BYPASS"));
    EXPECT_FALSE (items.contains ("COMPRESSION"));
    EXPECT_FALSE (items.contains ("GATE"));
    EXPECT_TRUE (pitchTicked);

    st.handleTypeMenuResult (fxt::eq + 1);
    EXPECT_EQ (lastStep(), "FX: EQ");
}

TEST_F (UnitOps, ModeTabsSwitchLanesAndRowsInOneStep)
{
    auto& deg = unit (0, fxt::degrade);
    proc->parameters.getParameter ("fx.0.p3")->setValueNotifyingHost (0.5f);
    proc->parameters.getParameter ("fx.0.p4")->setValueNotifyingHost (0.5f);
    store().addRow (1, "fx.0.p3");
    proc->undoManager.clearUndoHistory();
    ASSERT_TRUE (deg.degradeTabs.isVisible());
    const int seq = proc->fxEditSeq.load();

    // A click on the TAPE tab (a right click never switches).
    auto& tabs = deg.degradeTabs;
    const auto at = [&] (float x, juce::ModifierKeys mods)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 12.0f }, mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &tabs, &tabs, t, { x, 12.0f }, t, 1, false);
    };
    const float tapeX = tabs.originX + tabs.tabWidth + 10.0f;
    EXPECT_EQ (tabs.tabAt ({ tapeX, 12.0f }), 1);
    tabs.mouseDown (at (tapeX, juce::ModifierKeys::rightButtonModifier));
    tabs.mouseUp (at (tapeX, {}));
    EXPECT_FALSE (proc->undoManager.canUndo());
    tabs.mouseDown (at (tapeX, juce::ModifierKeys::leftButtonModifier));
    tabs.mouseUp (at (tapeX, {}));
    EXPECT_EQ (lastStep(), "FX: DEGRADE TAPE");
    EXPECT_TRUE (deg.degradeIsTape());
    EXPECT_EQ (tabs.activeTab, 1);
    EXPECT_FLOAT_EQ (value ("fx.0.p3"), 0.0f);
    EXPECT_FLOAT_EQ (value ("fx.0.p4"), 0.0f);
    EXPECT_TRUE (store().getRows()[0].mute);
    EXPECT_EQ (proc->fxEditSeq.load(), seq + 2);
    deg.setDegradeEngine (1); // already TAPE: no step
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (undo());
    EXPECT_FALSE (deg.degradeIsTape());
    EXPECT_EQ (tabs.activeTab, 0); // the tabs follow the undo at once
    EXPECT_FLOAT_EQ (value ("fx.0.p3"), 0.5f);
    EXPECT_FALSE (store().getRows()[0].mute);

    // PITCH to FREQ swaps three lane pairs and their rows; back again restores both.
    auto& pitch = unit (1, fxt::pitch);
    proc->parameters.getParameter ("fx.1.p0")->setValueNotifyingHost (0.1f);
    proc->parameters.getParameter ("fx.1.p5")->setValueNotifyingHost (0.9f);
    store().addRow (3, "fx.1.p0");
    proc->undoManager.clearUndoHistory();
    pitch.setPitchMode (1);
    EXPECT_EQ (lastStep(), "FX: PITCH FREQ");
    EXPECT_EQ (pitch.listedType(), (int) fxt::freqshift);
    EXPECT_FLOAT_EQ (value ("fx.1.p0"), 0.9f);
    EXPECT_FLOAT_EQ (value ("fx.1.p5"), 0.1f);
    EXPECT_NE (store().findRowForTarget ("fx.1.p5"), nullptr);
    pitch.setPitchMode (0);
    EXPECT_FLOAT_EQ (value ("fx.1.p0"), 0.1f);
    EXPECT_NE (store().findRowForTarget ("fx.1.p0"), nullptr);
    EXPECT_TRUE (pitch.pitchTabs.isVisible());

    // A stored FREQSHIFT unit has no PITCH mode: no tabs, and no switch swaps its lanes.
    auto& shift = unit (2, fxt::freqshift);
    proc->parameters.getParameter ("fx.2.p0")->setValueNotifyingHost (0.3f);
    proc->undoManager.clearUndoHistory();
    EXPECT_FALSE (shift.pitchTabs.isVisible());
    shift.setPitchMode (0);
    shift.setPitchMode (1);
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_FLOAT_EQ (value ("fx.2.p0"), 0.3f);
    test::writeGallery ("fx-strip", "degrade-tabs", deg, 2.0f);
}

TEST_F (UnitOps, ModeChangedElsewhereShowsAtOnce)
{
    // Undo, automation or a preset move the mode lane: tabs and knob captions follow in the
    // same call, before the knobs' own attachments have caught up.
    const auto set = [this] (const juce::String& id, float v) { proc->parameters.getParameter (id)->setValueNotifyingHost (v); };
    auto& deg = unit (0, fxt::degrade);
    const auto crushCaption = deg.captions[3];
    set ("fx.0.p9", 1.0f);
    EXPECT_EQ (deg.degradeTabs.activeTab, 1);
    EXPECT_NE (deg.captions[3], crushCaption);
    set ("fx.0.p9", 0.0f);
    EXPECT_EQ (deg.degradeTabs.activeTab, 0);
    EXPECT_EQ (deg.captions[3], crushCaption);

    auto& gater = unit (1, fxt::gater);
    set ("fx.1.p9", 0.0f);
    EXPECT_EQ (gater.gaterTabs.activeTab, 1);
    set ("fx.1.p9", 1.0f);
    EXPECT_EQ (gater.gaterTabs.activeTab, 0);

    auto& pitch = unit (2, fxt::pitch);
    const auto pitchCaption = pitch.captions[0];
    set ("fx.2.p4", 1.0f);
    EXPECT_EQ (pitch.pitchTabs.activeTab, 1);
    EXPECT_NE (pitch.captions[0], pitchCaption);

    auto& tr = unit (3, fxt::transient);
    set ("fx.3.p9", 1.0f);
    EXPECT_EQ (tr.triggerTabs.activeTab, 1);
}

TEST_F (UnitOps, EditShapesMakeOneStepEach)
{
    auto& mb = unit (0, fxt::multiband);
    FxSlotStrip::ParameterDrag drag;
    mb.endParameterDrag (drag); // released without a move: nothing
    EXPECT_FALSE (proc->undoManager.canUndo());
    for (float v : { 0.2f, 0.3f, 0.4f })
        mb.dragParameter (drag, 0, 6, v, "FX: MULTIBAND XOVER LOW");
    mb.endParameterDrag (drag);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions(), juce::StringArray ("FX: MULTIBAND XOVER LOW"));
    EXPECT_FLOAT_EQ (value ("fx.0.p6"), 0.4f);

    auto& gater = unit (1, fxt::gater);
    const auto before = proc->getFxGaterPattern (1);
    auto after = before;
    after.levels[2] = 55;
    after.preset = -1;
    gater.commitGaterPattern (fxt::gater, before, after, "GATER: DRAW", false); // preview: no step
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (proc->getFxGaterPattern (1).levels[2], 55);
    gater.commitGaterPattern (fxt::gater, before, after, "GATER: DRAW", true);
    EXPECT_EQ (lastStep(), "GATER: DRAW");
    gater.commitGaterPattern (fxt::gater, after, after, "GATER: DRAW", true); // unchanged: no step
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    ASSERT_TRUE (undo());
    EXPECT_EQ (proc->getFxGaterPattern (1).levels[2], before.levels[2]);

    gater.togglePingPong();
    EXPECT_EQ (lastStep(), "GATER: PING-PONG ON");
}
