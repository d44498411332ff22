// The strip's knob build and its small controls: choice cells and switches in the knobs'
// places, inert and bypassed dimming, the power key, option cells, key cells, two-way
// cells, stepped knobs and "mod:" drops.
#include "../PageFixture.h"

#include "support/Gallery.h"

using namespace varn;
using namespace varn::test;

namespace
{
// Fixture for tests that look at one strip at a time. Each call of unit() rewrites slot 0 and
// returns strip 0, so a reference from an earlier call shows the new unit afterwards; finish the
// checks on one unit before asking for the next.
struct StripKeys : public PageFixture
{
    FxSlotStrip& unit (int type, std::initializer_list<std::pair<const char*, float>> values = {})
    {
        // The type goes in first, then the normalised 0..1 values. The knobs are laid out again
        // last, after the refresh, so that callers can read cells, visibility and bounds straight
        // away.
        setType (*proc, 0, type);
        for (const auto& [name, v] : values)
            proc->parameters.getParameter ("fx.0." + juce::String (name))->setValueNotifyingHost (v);
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        refresh();
        auto& st = page->strip (0);
        st.relayoutKnobs();
        return st;
    }

    // Builds a single click without drag at a point local to the component. The press position
    // equals the current one, and the wheel tests reuse it as the event that carries the pointer
    // position.
    juce::MouseEvent press (juce::Component& c, float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto t = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, t, { x, y }, t, 1, false);
    }
};
// About 0.349, the opacity expected both for knobs without effect and for a bypassed unit.
constexpr float inertAlpha = 89.0f / 255.0f;
} // namespace

TEST_F (StripKeys, SwitchesAndCellsTakeTheKnobsPlaces)
{
    auto& u = unit (fxt::utility);
    ASSERT_NE (u.choiceCells[5], nullptr);
    // The bytes are UTF-8 for a slashed O, hence fromUTF8. The cell shows this sign where the
    // layout caption says PHASE L.
    EXPECT_EQ (u.choiceCells[5]->label, juce::String::fromUTF8 ("\xc3\x98 L"));
    EXPECT_EQ (u.choiceCells[6]->label, juce::String::fromUTF8 ("\xc3\x98 R"));
    // Cells are indexed by knob number, so 5 to 9 are the five knobs under UTILITY's SWITCHES
    // legend.
    for (int i = 5; i < 10; ++i)
    {
        EXPECT_TRUE (u.choiceCells[(size_t) i]->keyStyle);
        EXPECT_FALSE (u.knobVisible[(size_t) i]); // a switch carries its own label
        EXPECT_FALSE (u.unitKnobs[(size_t) i].isVisible());
    }

    auto& eq = unit (fxt::eq);
    const auto& spectrum = *eq.choiceCells[4];
    EXPECT_GE (spectrum.getWidth(), 64);

    // A CONVOLUTION shows as REVERB: its ALGO cell reads the aliased algorithm.
    auto& conv = unit (fxt::convolution, { { "p5", 0.0f } });
    ASSERT_NE (conv.choiceCells[5], nullptr);
    // Lane 5 was written as 0, yet the cell reports index 4: it reads the algorithm the alias
    // stands for, not the stored lane.
    EXPECT_EQ (conv.choiceCells[5]->currentIndex(), 4);
    test::writeGallery ("fx-strip", "convolution", conv, 1.0f);
}

TEST_F (StripKeys, InertAndBypassedDimming)
{
    // Without sync, STUTTER runs from knob 7 (REFRESH), and knobs 8 and 9 have no effect.
    auto& st = unit (fxt::stutter, { { "sync", 0.0f } });
    EXPECT_FLOAT_EQ (st.unitKnobs[8].getAlpha(), inertAlpha);
    EXPECT_FLOAT_EQ (st.unitKnobs[9].getAlpha(), inertAlpha);
    EXPECT_FLOAT_EQ (st.unitKnobs[7].getAlpha(), 1.0f);
    EXPECT_TRUE (st.unitKnobs[8].getTooltip().contains ("SYNC ONLY"));
    EXPECT_FALSE (st.unitKnobs[8].isInterestedInDragSource ({ juce::var ("mod:3"), nullptr, {} }));
    // The live knob accepts the same drag, which shows that the refusal above comes from the inert
    // state and not from the payload.
    EXPECT_TRUE (st.unitKnobs[7].isInterestedInDragSource ({ juce::var ("mod:3"), nullptr, {} }));

    // No refresh follows, so the strip has to react to the parameter change by itself.
    setRaw (*proc, "fx.0.on", 0.0f);
    EXPECT_FLOAT_EQ (st.mixKnob.getAlpha(), inertAlpha);
    EXPECT_FLOAT_EQ (st.unitKnobs[7].getAlpha(), inertAlpha);
    EXPECT_EQ (st.typeSelect.forcedState, 4);
    setRaw (*proc, "fx.0.on", 1.0f);
    EXPECT_FLOAT_EQ (st.unitKnobs[7].getAlpha(), 1.0f);
    // Switching the unit back on must not clear the other reason for dimming: knob 8 stays inert
    // while sync is off.
    EXPECT_FLOAT_EQ (st.unitKnobs[8].getAlpha(), inertAlpha);
}

TEST_F (StripKeys, PowerKeyTogglesOnItsCapOnly)
{
    auto& st = unit (fxt::delay);
    auto& key = st.powerKey;
    EXPECT_EQ (key.getBounds(), juce::Rectangle<int> (st.getWidth() - 52, 2, 30, 30));
    // The cap covers x from 5 to 24, 20 px centred in the 30 px component, and clicks on the
    // margin fall through.
    EXPECT_FALSE (key.hitTest (4, 10));
    EXPECT_TRUE (key.hitTest (5, 5));
    EXPECT_TRUE (key.hitTest (24, 24));
    EXPECT_FALSE (key.hitTest (25, 10));
    EXPECT_TRUE (key.on);
    // The press alone toggles; no mouseUp is sent. Key, strip flag and parameter must agree
    // afterwards.
    key.mouseDown (press (key, 15, 15));
    EXPECT_FALSE (key.on);
    EXPECT_TRUE (st.bypassed);
    EXPECT_LT (proc->parameters.getParameter ("fx.0.on")->getValue(), 0.5f);
    EXPECT_TRUE (st.removeKey.isVisible());
    auto& empty = page->strip (1);
    EXPECT_FALSE (empty.removeKey.isVisible());
    EXPECT_FALSE (empty.powerKey.isVisible());
}

TEST_F (StripKeys, CellGestures)
{
    auto* param = proc->parameters.getParameter ("fx.0.p3");
    FxSlotStrip::ChoiceCell cell;
    cell.setSize (60, 18);
    // All three cells in this test are bound to the same parameter, so each one sets its own
    // starting index first.
    cell.bindParameter (param, { "A", "B", "C", "D" });
    cell.setIndex (3);
    EXPECT_EQ (cell.currentIndex(), 3);
    // The right arrow wraps round; the wheel stops at the ends.
    cell.mouseDown (press (cell, 55, 9));
    EXPECT_EQ (cell.currentIndex(), 0);
    cell.setIndex (3);
    cell.mouseWheelMove (press (cell, 30, 9), { 0.0f, -0.5f, false, false, false });
    EXPECT_EQ (cell.currentIndex(), 3);
    cell.mouseWheelMove (press (cell, 30, 9), { 0.0f, 0.5f, false, false, false });
    EXPECT_EQ (cell.currentIndex(), 1);

    FxSlotStrip::ChoiceCell two;
    two.setSize (60, 18);
    two.bindParameter (param, { "FREE", "SYNC" });
    two.setIndex (1);
    // A two-way cell selects the half under the pointer instead of toggling, so a second press at
    // x = 10 leaves index 0.
    two.mouseDown (press (two, 10, 9));
    EXPECT_EQ (two.currentIndex(), 0);
    two.mouseDown (press (two, 10, 9));
    EXPECT_EQ (two.currentIndex(), 0);

    FxSlotStrip::ChoiceCell key;
    // In key style a left press anywhere flips the state, as the two presses at x = 10 show, and a
    // right press changes nothing.
    key.keyStyle = true;
    key.setSize (60, 26);
    key.bindParameter (param, { "OFF", "ON" });
    key.setIndex (0);
    key.mouseDown (press (key, 10, 9));
    EXPECT_EQ (key.currentIndex(), 1);
    key.mouseDown (press (key, 10, 9, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (key.currentIndex(), 1);
    key.mouseDown (press (key, 10, 9));
    EXPECT_EQ (key.currentIndex(), 0);
}

TEST_F (StripKeys, SteppedKnobSnaps)
{
    auto& st = unit (fxt::delay);
    auto& k = st.unitKnobs[1];
    // Six positions lie 1 / 5 = 0.2 apart. While dragging, the nearest one wins: 0.23 gives 0.2
    // and 0.95 gives 1.0.
    k.stepperCount = 6;
    EXPECT_DOUBLE_EQ (k.snapValue (0.23, juce::Slider::absoluteDrag), 0.2);
    EXPECT_DOUBLE_EQ (k.snapValue (0.95, juce::Slider::absoluteDrag), 1.0);
    k.setValue (0.2, juce::dontSendNotification);
    // Outside a drag the current value matters: any move from 0.2 goes one whole step in its
    // direction. Rounding to the nearest would turn 0.21 back into 0.2, and small moves would get
    // nowhere.
    EXPECT_DOUBLE_EQ (k.snapValue (0.21, juce::Slider::notDragging), 0.4);
    EXPECT_DOUBLE_EQ (k.snapValue (0.19, juce::Slider::notDragging), 0.0);
    // Zero turns stepping off, and values pass through unchanged.
    k.stepperCount = 0;
    EXPECT_DOUBLE_EQ (k.snapValue (0.23, juce::Slider::absoluteDrag), 0.23);
}
