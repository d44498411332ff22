// The VOICING view: its readout, the on/off key, RANDOMISE GRID and RE-SEED, the SEED box,
// the lane tabs, and the slot board's hits, texts and edits with their undo steps; every
// state is written to the gallery.
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"

#include "engine/voice/Voicing.h"
#include "processor/ModelStore.h"
#include "processor/PluginProcessor.h"
#include "params/ParameterHelp.h"
#include "processor/UndoManager.h"
#include "ui/base/Fonts.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/ValueEntry.h"
#include "ui/harmonics/VoicingPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using varn::VoicingPanel;
using Hit = VoicingPanel::SlotBoard::Hit;
using varn::test::MouseAt;
using varn::test::makeMouseEvent;

// A middle dot with a space on each side, written as UTF-8 bytes so the result does not hang on
// the source file's encoding. The readouts join their parts with it.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// The editor's part the panel leans on: the store's owner and a drag container.
class PanelHost : public varn::test::HeadlessWindow, public varn::ModAssignHost, public juce::DragAndDropContainer
{
public:
    // The member initialisers, look included, run before this body, so look.get() is already valid
    // here.
    explicit PanelHost (PALIXAudioProcessor& p) : HeadlessWindow (384, 160), processor (p), store (p)
    {
        setLookAndFeel (look.get());
    }
    // The members are destroyed before the Component base, so the raw look-and-feel pointer is
    // dropped here, while look still holds its reference.
    ~PanelHost() override { setLookAndFeel (nullptr); }
    varn::ModAssignStore& getModAssignStore() override { return store; }
    PALIXAudioProcessor& getProcessor() override { return processor; }
    int getMidiMapRevision() override { return 1; }

    PALIXAudioProcessor& processor;
    varn::ModAssignStore store;
    std::shared_ptr<varn::VarnLookAndFeel> look = varn::VarnLookAndFeel::getShared();
};

// Builds a processor, a host and a panel anew for each test and drives them by calling the mouse
// handlers directly, with no real window or message loop. Steps are read back from the processor's
// undo manager, values from its parameters and its voicing table.
class VoicingPanelTest : public ::testing::Test
{
protected:
    // Order matters: the host and the panel both take the processor by reference, and the panel is
    // then added to the host, through which its parents are found. The history is cleared last, so
    // the step counts in the tests start at zero whatever the setup recorded.
    void SetUp() override
    {
        p = std::make_unique<PALIXAudioProcessor>();
        host = std::make_unique<PanelHost> (*p);
        panel = std::make_unique<VoicingPanel> (*p);
        panel->setBounds (0, 0, 384, 145);
        host->addAndMakeVisible (*panel);
        p->undoManager.clearUndoHistory();
    }

    // The reverse of SetUp: the panel goes before the host that is its parent, and both before the
    // processor they refer to. A test may have reset the panel already; a second reset of an empty
    // pointer does nothing.
    void TearDown() override
    {
        panel.reset();
        host.reset();
        p.reset();
    }

    // A value set as a host or an automation sets it (not an edit).
    void hostSet (const juce::String& id, float plain)
    {
        // A misspelt id fails here by name. The assertion leaves only this helper, not the calling
        // test, which then runs on with the value unset.
        auto* parameter = p->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The host-facing setter takes the normalised 0 to 1 value, so the plain one, such as 16
        // for a count, is converted through the parameter's own range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Not a plain getter: it first closes any parameter change still pending into its step, then
    // joins the step names, newest first. With n steps the text holds n - 1 bars, so a text
    // without a bar means at most one step.
    std::string undoSteps()
    {
        palix::commitParameterStep (p->parameters);
        return p->undoManager.getUndoDescriptions().joinIntoString (" | ").toStdString();
    }

    // The press position is given twice: once as the event's place and once as the place where the
    // button went down.
    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        c.mouseDown (makeMouseEvent (c, MouseAt { at, mods, at }));
    }
    // Both points are relative to the component. The press point goes along with each event
    // because the moves are measured from it, not from the previous drag event; the last flag
    // marks the mouse as having been dragged.
    void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        c.mouseDrag (makeMouseEvent (c, MouseAt { to, mods, from, true }));
    }
    // An unhurried release, 400 ms after the press, flagged as the framework flags it.
    void release (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        MouseAt at { to, mods, from };
        at.heldMs = 400;
        c.mouseUp (makeMouseEvent (c, at));
    }
    void move (juce::Component& c, juce::Point<float> at) { c.mouseMove (makeMouseEvent (c, MouseAt { at })); }

    // ANALOG scales what the voicing does and at 0 makes it inactive, so the full amount is the
    // default here and a test that needs another passes it.
    void voicingOn (float analog = 1.0f)
    {
        hostSet ("voicing.on", 1.0f);
        hostSet ("voicing.analog", analog);
    }

    // Writes the state at single and double scale. The chrome comes from a static function and is
    // not part of the panel's own painting, so it has to be drawn first, beneath it. The true flag
    // ignores the panel's own alpha, while the children keep theirs, so dimmed controls show as
    // dimmed.
    void gallery (const juce::String& state)
    {
        for (float scale : { 1.0f, 2.0f })
            varn::test::writeGallery ("voicing", state, 384, 145, scale, [this] (juce::Graphics& g)
            {
                VoicingPanel::paintChrome (g, panel->getLocalBounds().toFloat());
                panel->paintEntireComponent (g, true);
            }, varn::chassis);
    }

    VoicingPanel::SlotBoard& board() { return panel->getBoard(); }
    // In board coordinates. Columns start at x 19 and are 14 wide, rows start at y 14 and are 18
    // high, so the point lies 6 px into the column and 8 px into the row. Slot 2, lane 1 gives
    // (53, 40). Slots and lanes count from 0 here but are shown as SLOT 03 and OSC B.
    static juce::Point<float> cellCentre (int slot, int lane) { return { 25.0f + 14.0f * (float) slot, 22.0f + 18.0f * (float) lane }; }

    std::unique_ptr<PALIXAudioProcessor> p;
    std::unique_ptr<PanelHost> host;
    std::unique_ptr<VoicingPanel> panel;
};

TEST_F (VoicingPanelTest, LaysOutItsChildrenAsDrawn)
{
    EXPECT_EQ (panel->getOnKey().getBounds(), juce::Rectangle<int> (0, 0, 72, 28));
    EXPECT_EQ (panel->getAnalogCell().getBounds(), juce::Rectangle<int> (80, 0, 28, 28));
    EXPECT_EQ (panel->getAnalogCell().getKnob().getBounds(), juce::Rectangle<int> (0, 0, 28, 28));
    EXPECT_EQ (panel->getRandomiseKey().getBounds(), juce::Rectangle<int> (194, 0, 84, 28));
    EXPECT_EQ (panel->getReseedKey().getBounds(), juce::Rectangle<int> (282, 0, 62, 28));
    EXPECT_EQ (panel->getSeedBox().getBounds(), juce::Rectangle<int> (348, 0, 36, 28));
    EXPECT_EQ (board().getBounds(), juce::Rectangle<int> (0, 50, 244, 95));
    // Lane 3 is the last row: the board's top at 50, its 14 px header, then three rows of 18 px.
    // The tab is 17 high, which leaves 1 px between neighbours.
    EXPECT_EQ (panel->getLaneTab (3).getBounds(), juce::Rectangle<int> (2, 50 + 14 + 54, 15, 17));
    // The knob cells stand in two rows of three, 44 px apart across and 45 px down. Cell 5 is
    // therefore column 2, row 1: 250 + 88 = 338 and 51 + 45 = 96.
    EXPECT_EQ (panel->getKnobCell (0).getBounds(), juce::Rectangle<int> (250, 51, 44, 44));
    EXPECT_EQ (panel->getKnobCell (5).getBounds(), juce::Rectangle<int> (338, 96, 44, 44));
    EXPECT_EQ (panel->getRandomiseKey().getName(), "RANDOMISE GRID");
    EXPECT_EQ (panel->getOnKey().getName(), "voicing");
    EXPECT_EQ (board().getProperties()["dragHint"].toString(),
               juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT"));
}

// Walks one panel through its states, so each block builds on the parameters left by the one
// before. Two conditions are kept apart: the key being on, and the voicing being active, which
// also needs ANALOG above 0.
TEST_F (VoicingPanelTest, ReadoutFollowsOnAnalogModeAndCount)
{
    EXPECT_EQ (panel->getReadout(), "VOICING OFF");
    EXPECT_FALSE (panel->isActive());
    EXPECT_NEAR (panel->getLaneTab (0).getAlpha(), 140.0f / 255.0f, 1e-6);
    EXPECT_NEAR (panel->getAnalogCell().getAlpha(), 128.0f / 255.0f, 1e-6);
    EXPECT_NEAR (panel->getKnobCell (2).getAlpha(), 128.0f / 255.0f, 1e-6);
    gallery ("off");

    hostSet ("voice.mode", 1.0f);
    hostSet ("voice.count", 16.0f);
    voicingOn (0.0f); // on, but ANALOG 0 is not active
    EXPECT_EQ (panel->getReadout(), "VOICING OFF");
    // The lane tabs and the ANALOG cell brighten with the key alone, so the knob that would make
    // the voicing active is not dimmed; the other knob cells wait until it is active.
    EXPECT_EQ (panel->getLaneTab (0).getAlpha(), 1.0f);
    EXPECT_EQ (panel->getAnalogCell().getAlpha(), 1.0f);
    EXPECT_NEAR (panel->getKnobCell (2).getAlpha(), 128.0f / 255.0f, 1e-6);
    gallery ("on-analog-zero");

    hostSet ("voicing.analog", 0.85f);
    EXPECT_TRUE (panel->isActive());
    EXPECT_EQ (panel->getKnobCell (2).getAlpha(), 1.0f);
    EXPECT_EQ (panel->getReadout(), "ANALOG" + dot + "ROUND-ROBIN 16 SLOTS");
    gallery ("on");

    // One voice takes the singular SLOT. In the next step mode 0 replaces the round-robin text
    // altogether, whatever the count is.
    hostSet ("voice.count", 1.0f);
    EXPECT_EQ (panel->getReadout(), "ANALOG" + dot + "ROUND-ROBIN 1 SLOT");
    hostSet ("voice.mode", 0.0f);
    EXPECT_EQ (panel->getReadout(), "ANALOG" + dot + "MONO PLAYS SLOT 01");

    // A hovered cell keeps its text while the count changes.
    hostSet ("voice.mode", 1.0f);
    // The point (53, 40) lies in slot 2, lane 1, and the hover text takes the readout over from
    // the general one.
    move (board(), cellCentre (2, 1));
    const auto hoverText = panel->getReadout();
    EXPECT_TRUE (hoverText.startsWith ("SLOT 03" + dot + "OSC B"));
    hostSet ("voice.count", 8.0f);
    EXPECT_EQ (panel->getReadout(), hoverText);
    // The exit point is right of the 244 px wide board. The readout must then be worked out
    // afresh: the count changed to 8 during the hover, so a text remembered from before it would
    // still say 1 slot or mono.
    board().mouseExit (makeMouseEvent (board(), MouseAt { { 300.0f, 10.0f } }));
    EXPECT_EQ (panel->getReadout(), "ANALOG" + dot + "ROUND-ROBIN 8 SLOTS");
}

TEST_F (VoicingPanelTest, OnKeyClickIsOneNamedParameterStep)
{
    auto& key = panel->getOnKey();
    EXPECT_FALSE (key.getToggleState());
    // Calls the click handler itself, with no mouse event. The toggle state must follow from the
    // parameter change it makes, which is why both are checked.
    key.onClick();
    EXPECT_TRUE (key.getToggleState());
    EXPECT_GT (panel->parameterValue ("voicing.on"), 0.5f);
    EXPECT_TRUE (panel->isActive()); // ANALOG defaults to 0.5
    const auto steps = undoSteps();
    // Read after undoSteps() has closed the step: nothing may be left in an open transaction, or a
    // later edit would join this one.
    EXPECT_EQ (p->undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_NE (steps.find ("VOICING"), std::string::npos) << steps;
    EXPECT_EQ (std::count (steps.begin(), steps.end(), '|'), 0) << steps;
    key.onClick();
    EXPECT_FALSE (key.getToggleState());
    EXPECT_EQ (panel->getReadout(), "VOICING OFF");
}

TEST_F (VoicingPanelTest, RandomiseAndReseedAreUndoSteps)
{
    // 16 slots of 4 lanes, laid out slot by slot, so a cell sits at slot * 4 + lane.
    std::array<float, 64> start {}, first {}, second {};
    p->getVoicingTable (start.data());
    panel->getRandomiseKey().onClick();
    p->getVoicingTable (first.data());
    panel->getRandomiseKey().onClick();
    p->getVoicingTable (second.data());
    EXPECT_FALSE (palix::voicingTablesEqual (start.data(), first.data()));
    EXPECT_FALSE (palix::voicingTablesEqual (first.data(), second.data()));
    for (float v : second)
    {
        EXPECT_GE (v, -1.0f);
        EXPECT_LE (v, 1.0f);
        // Random values are held to three decimals: 0.331 times 1000 must land on a whole number,
        // give or take float error.
        EXPECT_NEAR (v * 1000.0f, std::round (v * 1000.0f), 1e-3);
    }
    // Two clicks in a row carry the same name and must still be two steps, each undone by itself.
    EXPECT_EQ (undoSteps(), "VOICING: RANDOMISE | VOICING: RANDOMISE");

    int refreshed = 0;
    // Set only after the two clicks, so the count covers the undo alone: one undo must announce
    // the changed table exactly once.
    p->onVoicingChanged = [&] { ++refreshed; panel->refreshDisplay(); };
    p->undoManager.undo();
    std::array<float, 64> back {};
    p->getVoicingTable (back.data());
    EXPECT_TRUE (palix::voicingTablesEqual (back.data(), first.data()));
    EXPECT_EQ (refreshed, 1);
    // The callback refers to a local of this test, while the processor lives on until TearDown, so
    // it must be removed before the test returns.
    p->onVoicingChanged = nullptr;

    const int seed = panel->getSeedBox().getShownSeed();
    panel->getReseedKey().onClick();
    EXPECT_NE (panel->getSeedBox().getShownSeed(), seed);
    std::array<float, 64> afterSeed {};
    p->getVoicingTable (afterSeed.data());
    // A new seed leaves the grid untouched: the table still equals the one the undo brought back.
    EXPECT_TRUE (palix::voicingTablesEqual (afterSeed.data(), first.data()));
    EXPECT_EQ (p->undoManager.getUndoDescriptions()[0], "VOICING: RE-SEED");
}

TEST_F (VoicingPanelTest, SeedBoxShowsFourDigitsAndAltClickResets)
{
    auto& box = panel->getSeedBox();
    hostSet ("voicing.seed", 7.0f);
    EXPECT_EQ (box.seedText(), "0007");
    gallery ("seed-7");

    const juce::Point<float> at { 18.0f, 14.0f };
    // Three alt-clicks, of which only the last may reset. The first is released 4 px across and 6
    // px down from the press with no drag event between, so the distance at release has to be
    // enough to refuse it.
    press (box, at, juce::ModifierKeys::altModifier);
    release (box, at, { 22.0f, 20.0f }, juce::ModifierKeys::altModifier); // dragged before release
    EXPECT_EQ (box.getShownSeed(), 7);
    press (box, at, juce::ModifierKeys::altModifier);
    // The release is exactly on the press point here, so distance alone would pass it as a click.
    // The box has to remember that the mouse went 30 px away in between.
    drag (box, at, at.translated (0.0f, -30.0f), juce::ModifierKeys::altModifier);
    drag (box, at, at, juce::ModifierKeys::altModifier);
    release (box, at, at, juce::ModifierKeys::altModifier); // dragged out and back
    EXPECT_EQ (box.getShownSeed(), 7);
    press (box, at, juce::ModifierKeys::altModifier);
    release (box, at, at, juce::ModifierKeys::altModifier);
    EXPECT_EQ (box.getShownSeed(), 0);
    // Read without undoSteps(), so the reset must have recorded its own step by the time the
    // release returns. The value set by the host and the two refused clicks add none.
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 1);

    EXPECT_TRUE (box.commitSeedText ("42"));
    EXPECT_EQ (box.seedText(), "0042");
}

TEST_F (VoicingPanelTest, AnalogPlateAltClickResetsOnlyWithoutDrag)
{
    voicingOn (0.9f);
    // A point on the panel itself, between the ANALOG cell, which ends at x 108, and RANDOMISE
    // GRID, which starts at 194. The events therefore go to the panel and not to the knob.
    const juce::Point<float> at { 140.0f, 14.0f };
    press (*panel, at, juce::ModifierKeys::altModifier);
    release (*panel, at, { 150.0f, 20.0f }, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (panel->parameterValue ("voicing.analog"), 0.9f, 1e-4);
    press (*panel, at, juce::ModifierKeys::altModifier);
    drag (*panel, at, at.translated (30.0f, 0.0f), juce::ModifierKeys::altModifier);
    drag (*panel, at, at, juce::ModifierKeys::altModifier);
    release (*panel, at, at, juce::ModifierKeys::altModifier); // dragged out and back
    EXPECT_NEAR (panel->parameterValue ("voicing.analog"), 0.9f, 1e-4);
    press (*panel, at, juce::ModifierKeys::altModifier);
    release (*panel, at, at, juce::ModifierKeys::altModifier);
    // Back at ANALOG's default of 0.5. The rule is the SEED box's: neither a release away from the
    // press nor a trip out and back counts as a click.
    EXPECT_NEAR (panel->parameterValue ("voicing.analog"), 0.5f, 1e-4);
}

TEST_F (VoicingPanelTest, LaneTabStartsItsDragPastSixPixels)
{
    auto& tab = panel->getLaneTab (2);
    // The text that names the dragged source is 28 plus the lane, so lane 2 gives 30. A change in
    // this numbering would make a drop name another source.
    EXPECT_EQ (tab.dragText(), "mod:30");
    EXPECT_EQ (panel->getLaneTab (0).dragText(), "mod:28");
    press (tab, { 7.0f, 8.0f });
    // Exactly 6 px is still a click; the drag begins at 7, since the distance must exceed the
    // threshold.
    drag (tab, { 7.0f, 8.0f }, { 13.0f, 8.0f });
    EXPECT_FALSE (tab.isDragging());
    drag (tab, { 7.0f, 8.0f }, { 14.0f, 8.0f });
    EXPECT_TRUE (tab.isDragging());
    gallery ("lane-drag");
    release (tab, { 7.0f, 8.0f }, { 14.0f, 8.0f });
    EXPECT_FALSE (tab.isDragging());
}

//==============================================================================
TEST (VoicingSlotBoard, HitsFollowTheColumnsAndRows)
{
    struct Case
    {
        int x, y;
        Hit hit;
    };
    // Each edge is tested from both sides. Columns cover x 19 to 242 (16 times 14 px), the header
    // y 1 to 13 and the rows y 14 to 85. Kind 1 is a slot header, with lane -1, kind 2 a cell, and
    // an empty Hit is a miss. For (47, 40): (47 - 19) / 14 = 2 and (40 - 14) / 18 = 1 in whole
    // numbers, so slot 2, lane 1.
    const Case cases[] = {
        { 18, 20, {} },         { 19, 20, { 2, 0, 0 } },  { 242, 20, { 2, 15, 0 } }, { 243, 20, {} },
        { 30, 0, {} },          { 30, 1, { 1, 0, -1 } },  { 30, 13, { 1, 0, -1 } }, { 30, 14, { 2, 0, 0 } },
        { 30, 85, { 2, 0, 3 } }, { 30, 86, {} },          { 47, 40, { 2, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        const auto h = VoicingPanel::SlotBoard::hitAt (c.x, c.y);
        EXPECT_TRUE (h == c.hit) << c.x << "," << c.y << " -> " << h.kind << " " << h.slot << " " << h.lane;
    }
}

TEST (VoicingSlotBoard, TextsOfValuesSlotsAndSteps)
{
    using B = VoicingPanel::SlotBoard;
    // A decimal appears only where the value needs one, a positive value carries its plus sign,
    // and zero has no sign.
    EXPECT_EQ (B::percentText (0.125f), "+12.5%");
    EXPECT_EQ (B::percentText (-0.03f), "-3%");
    EXPECT_EQ (B::percentText (0.0f), "0%");
    EXPECT_EQ (B::percentText (1.0f), "+100%");
    EXPECT_EQ (B::slotName (0), "SLOT 01");
    EXPECT_EQ (B::slotName (15), "SLOT 16");
    EXPECT_EQ (B::cellStepName ({ 2, 2, 1 }), "DETUNE GRID: SLOT 03 OSC B");

    // The first two slots of the default pattern, four lanes each: index 5 is slot 1, lane 1, so
    // -0.83. The table and defaultCellValue() must agree, because an alt-click resets a cell to
    // the latter.
    const float expected[] = { 0.331f, 0.928f, -0.966f, 0.927f, 0.406f, -0.83f, -0.022f, -0.499f };
    std::array<float, 64> table {};
    palix::makeDefaultVoicingTable (table.data());
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (table[(size_t) i], expected[i]) << i;
        EXPECT_FLOAT_EQ (B::defaultCellValue (i / 4, i % 4), expected[i]) << i;
    }
}

TEST_F (VoicingPanelTest, ReadoutsOfCellsAndSlotHeaders)
{
    // Every amount at its maximum and the seed at 0, so the figures expected below are fixed and
    // large enough to tell apart.
    for (const char* id : { "voicing.cutoff", "voicing.env", "voicing.glide", "voicing.fm", "voicing.detune" })
        hostSet (id, 1.0f);
    hostSet ("voicing.seed", 0.0f);

    const Hit header { 1, 4, -1 };
    EXPECT_EQ (board().describeHit (header), "SLOT 05"); // off: the name alone
    // One bit per slot, counted from 0, so bit 4 is SLOT 05. SOUNDING is shown even while the
    // voicing is off; the offsets are not.
    board().updateSoundingSlots (1u << 4);
    EXPECT_EQ (board().describeHit (header), "SLOT 05" + dot + "SOUNDING");

    voicingOn (1.0f);
    EXPECT_EQ (board().describeHit (header), "SLOT 05" + dot + "CUT -28 ST -41 DB" + dot + "ENV X3.93" + dot + "GLIDE X0.46"
                                                 + dot + "FM X0.79" + dot + "SOUNDING");
    const auto seed0 = board().describeHit ({ 1, 0, -1 });
    hostSet ("voicing.seed", 1.0f);
    EXPECT_NE (board().describeHit ({ 1, 0, -1 }), seed0);

    hostSet ("voicing.analog", 0.85f);
    // The cents follow the cell, ANALOG and the detune amount: 0.125 x 0.85 is 0.106, and with 30
    // cents at full scale that makes 3.19, shown as +3.2. With the key off the percentage stays,
    // but the cents give way to (OFF).
    p->setVoicingValue (2, 1, 0.125f);
    EXPECT_EQ (board().describeHit ({ 2, 2, 1 }), "SLOT 03" + dot + "OSC B" + dot + "+12.5% = +3.2 CT");
    hostSet ("voicing.on", 0.0f);
    EXPECT_EQ (board().describeHit ({ 2, 2, 1 }), "SLOT 03" + dot + "OSC B" + dot + "+12.5% (OFF)");
    EXPECT_EQ (board().describeHit ({}), "");

    // The sounding mask refreshes a hovered header's text.
    voicingOn (1.0f);
    hostSet ("voicing.seed", 0.0f);
    board().updateSoundingSlots (0);
    // x is 81, and (81 - 19) / 14 gives slot 4; y 6 is inside the header. The mask was cleared
    // just before, so the hover text starts without SOUNDING and the next update has to add it
    // with no further mouse move.
    move (board(), { 19.0f + 14.0f * 4 + 6.0f, 6.0f });
    EXPECT_FALSE (panel->getReadout().contains ("SOUNDING"));
    board().updateSoundingSlots ((1u << 4) | 1u | (1u << 9));
    EXPECT_TRUE (panel->getReadout().endsWith ("SOUNDING"));
    EXPECT_TRUE (panel->getReadout().startsWith ("SLOT 05" + dot + "CUT -28 ST -41 DB"));
    gallery ("sounding-hover-header");

    // So long a text is squeezed until all of it fits its line: a change in its last letter
    // shows (an end cut off behind an ellipsis would not).
    const auto full = panel->getReadout();
    // Paints the whole panel with the given text at double scale and cuts out the readout's box,
    // which is scaled by 2 to match the picture.
    const auto readoutPicture = [this] (const juce::String& text)
    {
        panel->setReadout (text);
        return varn::test::paintComponentToImage (*panel, 2.0f).getClippedImage (varn::VoicingPanel::readoutTextBox * 2);
    };
    const auto shown = readoutPicture (full);
    // The same length with only the final G turned into S, so a difference in the picture can only
    // come from the last letter being visible.
    const auto changedEnd = readoutPicture (full.dropLastCharacters (1) + "S");
    EXPECT_GT (varn::test::countDifferingPixels (shown, changedEnd, 8), 0);
    EXPECT_EQ (varn::VoicingPanel::readoutScale (varn::cachedFont (varn::fontKind::barlow, 8.0f, true, 0.06f), "VOICING OFF"), 0.6f);
}

TEST_F (VoicingPanelTest, DraggingACellIsOneUndoStep)
{
    voicingOn (1.0f);
    const Hit cell { 2, 2, 1 };
    // Writes the table directly and records no undo step, as the zero count during the drag below
    // confirms.
    p->setVoicingValue (2, 1, 0.0f);
    const auto at = cellCentre (2, 1);

    press (board(), at);
    // 50 px upwards is a change of 1.0, so 25 px gives 0.5. The move is taken from the value at
    // the press, hence 80 px would give 1.6 and is clamped to 1.
    drag (board(), at, at.translated (0.0f, -25.0f));
    EXPECT_NEAR (p->getVoicingValue (2, 1), 0.5f, 1e-6); // live, before the release
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 0);
    gallery ("cell-drag");
    drag (board(), at, at.translated (0.0f, -80.0f));
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), 1.0f); // clamped
    release (board(), at, at.translated (0.0f, -80.0f));
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 03 OSC B");
    // One undo goes straight back to the value before the press, not to the 0.5 that the drag
    // passed through.
    p->undoManager.undo();
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), 0.0f);

    // Shift: 50 px move it by 0.1.
    const auto shift = juce::ModifierKeys::shiftModifier;
    press (board(), at, shift);
    drag (board(), at, at.translated (0.0f, -50.0f), shift);
    release (board(), at, at.translated (0.0f, -50.0f), shift);
    EXPECT_NEAR (p->getVoicingValue (2, 1), 0.1f, 1e-6);
    EXPECT_EQ (board().describeHit (cell), "SLOT 03" + dot + "OSC B" + dot + "+10% = +1.5 CT");

    // Sideways only, a click, and a drag back to its start make no step.
    p->undoManager.clearUndoHistory();
    press (board(), at);
    drag (board(), at, at.translated (30.0f, 0.0f));
    release (board(), at, at.translated (30.0f, 0.0f));
    press (board(), at);
    release (board(), at, at);
    // The drag writes 0.3 on its way and 0.1 again at the end. Since the step compares the value
    // at the press with the one at the release, nothing is recorded.
    press (board(), at);
    drag (board(), at, at.translated (0.0f, -10.0f));
    drag (board(), at, at);
    release (board(), at, at);
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 0);
    EXPECT_NEAR (p->getVoicingValue (2, 1), 0.1f, 1e-6);
}

TEST_F (VoicingPanelTest, AltClickResetsACellToTheDefaultPattern)
{
    p->setVoicingValue (2, 1, 0.5f);
    const auto at = cellCentre (2, 1);
    const auto alt = juce::ModifierKeys::altModifier;
    press (board(), at, alt);
    // With alt held a drag must not edit either: the cell keeps its 0.5 instead of rising by 0.4,
    // and the release, being away from the press, does not reset it.
    drag (board(), at, at.translated (0.0f, -20.0f), alt);
    release (board(), at, at.translated (0.0f, -20.0f), alt);
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), 0.5f);
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 0);
    press (board(), at, alt);
    drag (board(), at, at.translated (0.0f, -20.0f), alt);
    drag (board(), at, at, alt);
    release (board(), at, at, alt); // out and back
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), 0.5f);
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 0);

    press (board(), at, alt);
    release (board(), at, at, alt);
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), VoicingPanel::SlotBoard::defaultCellValue (2, 1));
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 03 OSC B");
    // Already at its default: no second step.
    EXPECT_FALSE (board().resetCell ({ 2, 2, 1 }));
}

// A drag whose release never arrived (the window lost the mouse) is its own step at the next
// press: the next drag takes its "before" from the table as it is, and each undo puts back
// only its own cell.
TEST_F (VoicingPanelTest, APressAfterALostReleaseRecordsTheLostDragFirst)
{
    // Both cells start from zero so that the two drags give round numbers: 10 px up is 0.2, 5 px
    // down is -0.1.
    p->setVoicingValue (2, 1, 0.0f);
    p->setVoicingValue (4, 2, 0.0f);
    p->undoManager.clearUndoHistory();
    const auto first = cellCentre (2, 1), second = cellCentre (4, 2);
    press (board(), first);
    drag (board(), first, first.translated (0.0f, -10.0f));
    const float lost = p->getVoicingValue (2, 1);
    ASSERT_NEAR (lost, 0.2f, 1e-6);

    // No release came for the first cell, so this press has to close that drag as its own step
    // before it starts on the second cell.
    press (board(), second);
    p->undoManager.beginUnnamedTransaction(); // as the editor does after every press
    drag (board(), second, second.translated (0.0f, 5.0f));
    release (board(), second, second.translated (0.0f, 5.0f));
    EXPECT_NEAR (p->getVoicingValue (4, 2), -0.1f, 1e-6);
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 05 OSC C | DETUNE GRID: SLOT 03 OSC B");
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_FLOAT_EQ (p->getVoicingValue (4, 2), 0.0f);
    // The second cell's undo must leave the lost drag's 0.2 in place. Had both drags shared one
    // step, or the second kept the first one's starting state, this cell would have jumped back to
    // 0.
    EXPECT_NEAR (p->getVoicingValue (2, 1), lost, 1e-6);
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), 0.0f);
}

// A cell drag whose release never arrived ends as its release would when the panel is
// hidden (another view of the harmonic section shown) or the board destroyed: what it wrote
// is its step; the late release adds nothing.
TEST_F (VoicingPanelTest, HidingOrDestroyingTheBoardRecordsItsOpenDrag)
{
    p->setVoicingValue (2, 1, 0.0f);
    p->undoManager.clearUndoHistory();
    const auto at = cellCentre (2, 1);
    panel->setVisible (true);
    press (board(), at);
    drag (board(), at, at.translated (0.0f, -10.0f));
    panel->setVisible (false);
    EXPECT_FALSE (board().isDragRunning());
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 03 OSC B");
    // The drag was ended by hiding the panel, so these late events must find nothing running. If
    // they were still followed, 30 px would put the cell at 0.6.
    drag (board(), at, at.translated (0.0f, -30.0f));
    release (board(), at, at.translated (0.0f, -30.0f));
    EXPECT_NEAR (p->getVoicingValue (2, 1), 0.2f, 1e-6);
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 03 OSC B");
    ASSERT_TRUE (p->undoManager.undo());
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), 0.0f);

    panel->setVisible (true);
    p->undoManager.clearUndoHistory();
    press (board(), at);
    drag (board(), at, at.translated (0.0f, -10.0f));
    // Destroys the board in the middle of a drag, which must record the step while the processor
    // is still there. The check that follows uses only the processor.
    panel.reset();
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 03 OSC B");
}

TEST_F (VoicingPanelTest, TypedCellValues)
{
    const Hit cell { 2, 5, 3 };
    struct Case
    {
        const char* text;
        bool accepted;
        float value;
    };
    // The cases run in order on one cell, each starting from the value the last one left. Input is
    // in percent with the sign optional: 150 is clamped to 1.0, text that is no number is refused
    // and leaves the value alone, and 12 after +12% is refused as no change.
    const Case cases[] = { { "+12%", true, 0.12f }, { "12", false, 0.12f }, { "12.0", false, 0.12f },
                           { "150", true, 1.0f },  { "abc", false, 1.0f }, { "-3", true, -0.03f } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (board().commitCellText (cell, c.text), c.accepted) << c.text; // same value twice: no step
        EXPECT_NEAR (p->getVoicingValue (5, 3), c.value, 1e-6) << c.text;
    }
    // One step for each accepted entry: 0.12, 1.0 and -0.03.
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 3);

    board().openCellEntry (cell);
    auto* box = varn::valuegest::currentBox (board());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "-3");
    // Centred on the cell and level with its row: slot 5 has its centre at x 95, so a 60 px box
    // starts at 65, and lane 3 starts at y 14 + 54 = 68. The text is the percentage without its
    // sign character, ready to be typed over.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (65, 68, 60, 17));
    gallery ("cell-entry");
    box->close (false);
}

TEST_F (VoicingPanelTest, BoardPaintsBarsLitSlotsAndHover)
{
    voicingOn (1.0f);
    p->setVoicingValue (0, 0, 0.02f); // 0.15 px: no bar
    p->setVoicingValue (1, 0, 0.03f);
    p->setVoicingValue (2, 0, 1.0f);
    p->setVoicingValue (3, 0, -1.0f);
    board().updateSoundingSlots (1u << 5);
    // At scale 1 a picture pixel is a board pixel, so the columns can be probed at their centres:
    // x 25, 39, 53 and 67 for the first four slots.
    const auto img = varn::test::paintComponentToImage (board(), 1.0f);
    const auto px = [&img] (int x, int y) { return img.getPixelAt (x, y); };
    // Slot 1 lane A: only the centre line at y 22; above it the slot colour.
    EXPECT_EQ (px (25, 21), varn::slot);
    // Slot 2's 0.03 bar covers a little of row 21; slot 3's full bar reaches y 15.
    EXPECT_NE (px (39, 21), varn::slot);
    // The same red near the tip and near the centre line shows that the full bar is solid along
    // its height.
    EXPECT_EQ (px (53, 16).getRed(), px (53, 20).getRed());
    EXPECT_GT (px (53, 16).getRed(), 200);
    EXPECT_GT (px (67, 25).getRed(), 200); // below the line
    // The sounding header is accent.
    EXPECT_EQ (px (19 + 14 * 5 + 1, 3), varn::accent);
    gallery ("bars");
}
} // namespace

namespace
{
TEST_F (VoicingPanelTest, MenuChoicesAndTooltipRegions)
{
    p->setVoicingValue (2, 1, 0.5f);
    // Choice 2 is the reset and must take the same path as an alt-click, step name included.
    // Choice 0 is what a menu closed without a choice returns, and it must change nothing.
    board().handleMenuResult ({ 2, 2, 1 }, 2);
    EXPECT_FLOAT_EQ (p->getVoicingValue (2, 1), VoicingPanel::SlotBoard::defaultCellValue (2, 1));
    EXPECT_EQ (undoSteps(), "DETUNE GRID: SLOT 03 OSC B");
    board().handleMenuResult ({ 2, 2, 1 }, 0); // dismissed
    EXPECT_EQ (p->undoManager.getUndoDescriptions().size(), 1);

    hostSet ("voicing.seed", 12.0f);
    panel->getSeedBox().handleMenuResult (2);
    EXPECT_EQ (panel->getSeedBox().getShownSeed(), 0);

    // Board coordinates: y 5 is in the header and y 40 in the grid, while y 90 lies below the last
    // row, which ends at 85, and so has no tooltip.
    EXPECT_TRUE (board().tooltipAt ({ 100, 5 }).startsWith ("VOICE SLOTS" + varn::tipSeparator() + "the synth's 16"));
    EXPECT_TRUE (board().tooltipAt ({ 100, 40 }).startsWith ("DETUNE GRID" + varn::tipSeparator()));
    EXPECT_TRUE (board().tooltipAt ({ 100, 40 }).contains ("double-click = type a value"));
    EXPECT_EQ (board().tooltipAt ({ 100, 90 }), "");
    // Panel coordinates: y 40 is in the strip between the top controls, which end at 28, and the
    // board at 50. There the x position decides between the readout and the knobs' heading.
    EXPECT_TRUE (panel->tooltipAt ({ 200, 40 }).startsWith ("VOICING READOUT" + varn::tipSeparator()));
    EXPECT_TRUE (panel->tooltipAt ({ 320, 40 }).startsWith ("VOICE A-D" + varn::tipSeparator()));
    EXPECT_TRUE (panel->tooltipAt ({ 140, 10 }).endsWith (juce::String::fromUTF8 ("\ndouble-click = type a value \xc2\xb7 alt-click = reset to default")));
    EXPECT_TRUE (panel->getLaneTab (2).getTooltip().startsWith ("VOICE C" + varn::tipSeparator() + "VOICE C: per voice slot value (grid row C)"));
    EXPECT_TRUE (panel->getLaneTab (2).getTooltip().endsWith (juce::String::fromUTF8 ("\xc2\xb7 live while VOICING is on")));
}
} // namespace
