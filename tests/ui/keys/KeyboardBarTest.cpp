// The keyboard bar driven by synthesized mouse events: its layout, on-screen notes reaching the
// processor's queue and sounding notes lit on the keys, the bend, POLY and LED controls with
// their gestures and undo steps, the wheels and their chips, the learn menu, the glide-curve
// pop-over and reordering the chain sections by their headers. Its states go to the gallery.
#include "BarFixture.h"

#include "support/Gallery.h"
#include "ui/keys/MidiChainOrder.h"
#include "ui/route/RouteTestKit.h"

#include <algorithm>

namespace
{
using varn::KeyboardBar;
using Rect = juce::Rectangle<int>;

// Adds aiming points on the keys and short names for the two bend steppers; the mouse helpers and
// the processor come from the base fixture.
class Bar : public varn::test::BarFixture
{
protected:
    // Gives a point in the keys' own coordinates: the key's horizontal centre, high up for a black
    // key and near the bottom of the 71 px for a white one, where no black key lies over it.
    juce::Point<float> keyPoint (int note)
    {
        const auto r = bar->getKeys().getRectangleForKey (note);
        return { r.getCentreX(), juce::MidiMessage::isMidiNoteBlack (note) ? 20.0f : 62.0f };
    }
    // Looked up through the bar at every call, so nothing stale is kept when a test replaces or
    // drops the bar.
    KeyboardBar::BendStepper& upStepper() { return bar->getBendStepper (true); }
    KeyboardBar::BendStepper& downStepper() { return bar->getBendStepper (false); }
};
} // namespace

// Pins the layout in bar coordinates. The pointer positions and expected drag results in the tests
// below are worked out from these numbers, so a moved child means new numbers there too.
TEST_F (Bar, ChildrenStandAtTheirPlaces)
{
    EXPECT_EQ (bar->getBendStepper (true).getBounds(), Rect (12, 13, 26, 21));
    EXPECT_EQ (bar->getBendStepper (false).getBounds(), Rect (12, 46, 26, 21));
    EXPECT_EQ (bar->getPitchWheel().getBounds(), Rect (49, 3, 22, 52));
    EXPECT_EQ (bar->getModWheel().getBounds(), Rect (80, 3, 22, 52));
    // The two chips overlap: this one ends at 38 + 44 = 82 and the next begins at 69. Their hit
    // tests divide the shared 13 px between them.
    EXPECT_EQ (bar->getPitchChip().getBounds(), Rect (38, 57, 44, 21));
    EXPECT_EQ (bar->getModChip().getBounds(), Rect (69, 57, 44, 21));
    EXPECT_EQ (bar->getKeys().getBounds(), Rect (379, 5, 574, 71));
    EXPECT_EQ (bar->getPolyStepper().getBounds(), Rect (969, 8, 29, 16));
    EXPECT_EQ (bar->getMonoLed().getBounds(), Rect (970, 32, 70, 16));
    EXPECT_EQ (bar->getLegatoLed().getBounds(), Rect (970, 56, 70, 16));
    EXPECT_EQ (bar->getGlideKnob().getBounds(), Rect (1060, 3, 30, 30));
    // The sections stand 14 px apart: 119 + 90 + 14 = 223 and 223 + 64 + 14 = 301. The last ends
    // at 362, which is also where a dragged section stops.
    EXPECT_EQ (bar->getSectionLed (0).getBounds(), Rect (119, 8, 90, 16));
    EXPECT_EQ (bar->getSectionLed (1).getBounds(), Rect (223, 8, 64, 16));
    EXPECT_EQ (bar->getSectionLed (2).getBounds(), Rect (301, 8, 61, 16));

    auto& keys = bar->getKeys();
    EXPECT_EQ (keys.getComponentID(), "varnAuditionKeys");
    // Both ends are shown, so 12 to 72 is 61 notes with 36 white keys. At 191/12 px each they take
    // 573 of the 574 px.
    EXPECT_EQ (keys.getRangeStart(), 12);
    EXPECT_EQ (keys.getRangeEnd(), 72);
    EXPECT_FLOAT_EQ (keys.getKeyWidth(), 191.0f / 12.0f);
    EXPECT_FALSE (keys.getWantsKeyboardFocus());
    EXPECT_EQ (bar->getMonoLed().caption, "MONO");
    EXPECT_EQ (bar->getPitchChip().sourceIndex, 24);
    EXPECT_EQ (bar->getModChip().sourceIndex, 4);
    EXPECT_TRUE (bar->getPitchWheel().springBack);
    EXPECT_FALSE (bar->getModWheel().springBack);
}

TEST_F (Bar, KeyPressesReachTheProcessorAndAreReleasedWhenTheBarCloses)
{
    auto& keys = bar->getKeys();
    press (keys, keyPoint (60));
    auto sent = sentNotes();
    // One entry per event. Reading also empties the queue, so the next read starts with what
    // happened after this press.
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].note, 60);
    EXPECT_EQ (sent[0].on, 1);
    EXPECT_GE (sent[0].velocity, 1);

    // Sliding to another key lets go of the first before it plays the second, so the order is off
    // 60, on 62, and then off 62 from the release.
    drag (keys, keyPoint (62));
    release (keys, keyPoint (62));
    sent = sentNotes();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].note, 60);
    EXPECT_EQ (sent[0].on, 0);
    EXPECT_EQ (sent[1].note, 62);
    EXPECT_EQ (sent[1].on, 1);
    EXPECT_EQ (sent[2].note, 62);
    EXPECT_EQ (sent[2].on, 0);

    // A key still held when the editor closes is released.
    press (keys, keyPoint (64));
    // Takes the note-on for 64 out of the queue, so that the release is the one event left to find
    // after the bar is gone.
    sentNotes();
    bar.reset();
    sent = sentNotes();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].note, 64);
    EXPECT_EQ (sent[0].on, 0);
}

TEST_F (Bar, SoundingVoicesLightTheKeysWithoutSendingThem)
{
    auto& state = bar->getKeyboardState();
    // Written straight into the processor's slots, so no audio has to run for a voice to count as
    // sounding.
    processor->heldVoiceKeys[0].store (60);
    processor->heldVoiceKeys[1].store (200); // not a note: skipped
    bar->timerCallback();
    // Sounding voices are lit on channel 2 of the keyboard state, apart from the notes played with
    // the mouse, so the two can be switched off independently.
    EXPECT_TRUE (state.isNoteOn (2, 60));
    // Lighting a key changes the same state that mouse notes go through. If it were passed on,
    // every sounding voice would be played again.
    EXPECT_TRUE (sentNotes().empty());

    // Played on the keys as well: drawn down until both let go.
    press (bar->getKeys(), keyPoint (60));
    // A slot holding -1 has no key, so the next tick takes the light for 60 away.
    processor->heldVoiceKeys[0].store (-1);
    bar->timerCallback();
    EXPECT_FALSE (state.isNoteOn (2, 60));
    // The mask 0xffff asks about all 16 channels: the mouse still holds 60 on another one, so the
    // key stays down.
    EXPECT_TRUE (state.isNoteOnForChannels (0xffff, 60));
    release (bar->getKeys(), keyPoint (60));
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 60));
    const auto sent = sentNotes();
    // The press and the release of the mouse; the voice that sounded meanwhile added nothing.
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[1].on, 0);
}

TEST_F (Bar, OpeningWithHeldNotesMovesTheKeysToThem)
{
    playMidi ({ 100 });
    KeyboardBar second (*processor);
    // The range spans 60 semitones above its start and moves by octaves. A start of 36 would end
    // at 96 and miss note 100, so 48 is the nearest that shows it.
    EXPECT_EQ (second.getKeysStart(), 48);
    EXPECT_EQ (second.getKeys().getRangeEnd(), 108);
    // What was played before the editor opened is not news for the next poll.
    second.followPlayedNotes();
    EXPECT_EQ (second.getKeysStart(), 48);
}

TEST_F (Bar, PlayedNotesMoveTheRangeAndAQuickReversalWaits)
{
    // Shows 36 to 96, so note 30 lies below it. The nearest octave start that includes it is 24,
    // not 12.
    bar->setKeysStart (36);
    playMidi ({ 30 });
    bar->followPlayedNotes();
    EXPECT_EQ (bar->getKeysStart(), 24);
    // Sixty polls without a new note, more than the thirty a reversal waits below, so the upward
    // move that follows is not held back by this downward one.
    for (int i = 0; i < 60; ++i)
        bar->followPlayedNotes();

    bar->setKeysStart (12);
    playMidi ({ 90 });
    bar->followPlayedNotes();
    // From 12 the keys end at 72, and from 24 at 84; 36 is the first start that reaches 90.
    EXPECT_EQ (bar->getKeysStart(), 36);
    // Note 90 is let go first, so that 20 alone calls for a move. That move goes down right after
    // one up, which makes it the reversal that has to wait.
    playMidi ({ 90 }, false);
    playMidi ({ 20 });
    for (int i = 0; i < 29; ++i)
        bar->followPlayedNotes();
    // Still in place after 29 polls; the thirtieth moves the keys to 12, the nearest start that
    // shows 20.
    EXPECT_EQ (bar->getKeysStart(), 36);
    bar->followPlayedNotes();
    EXPECT_EQ (bar->getKeysStart(), 12);
}

TEST_F (Bar, BendSteppersShowTheirRange)
{
    // Without the split one parameter feeds both steppers, and the sign is added for display.
    setPlain ("global.bendRange", 2.0f);
    EXPECT_EQ (upStepper().valueText(), "+2");
    EXPECT_EQ (downStepper().valueText(), "-2");
    setPlain ("global.bendSplit", 1.0f);
    // The amount down is stored as a positive number and shown with a minus; zero reads OFF
    // instead of "-0".
    setPlain ("global.bendDown", 0.0f);
    setPlain ("global.bendUp", 12.0f);
    EXPECT_EQ (downStepper().valueText(), "OFF");
    EXPECT_EQ (upStepper().valueText(), "+12");
    // The parameter behind a stepper depends on the split, so code that edits the range has to ask
    // for the id each time and not keep it.
    EXPECT_EQ (bar->bendParameterId (true), "global.bendUp");
}

TEST_F (Bar, FirstBendEditSplitsTheRangeAsOneNamedStep)
{
    setPlain ("global.bendRange", 5.0f);
    press (upStepper(), { 13.0f, 15.0f });
    // Up from 15 to 6 is 9 px, one step, so UP goes from the shared 5 to 6.
    drag (upStepper(), { 13.0f, 6.0f });
    release (upStepper(), { 13.0f, 6.0f });

    EXPECT_EQ (value ("global.bendSplit"), 1.0f);
    EXPECT_EQ (value ("global.bendUp"), 6.0f);
    // The side that was not touched takes over the shared value. Otherwise splitting would make
    // the downward bend jump to whatever its own parameter held.
    EXPECT_EQ (value ("global.bendDown"), 5.0f);
    // Three parameters change, but one undo has to bring back the shared range.
    EXPECT_EQ (steps(), juce::StringArray ("Bend range: split + UP"));
}

TEST_F (Bar, BendStepperClicksDragsAndReset)
{
    setPlain ("global.bendSplit", 1.0f);
    setPlain ("global.bendDown", 4.0f);
    auto& down = downStepper();

    // Top half +1, bottom half -1; a move of 4 px is still a click, 5 px is not.
    click (down, { 13.0f, 3.0f });
    EXPECT_EQ (value ("global.bendDown"), 5.0f);
    click (down, { 13.0f, 18.0f });
    EXPECT_EQ (value ("global.bendDown"), 4.0f);
    press (down, { 13.0f, 3.0f });
    // A move of 4 px still counts as a click and the press was in the upper half, so 4 becomes 5
    // although the pointer went down.
    drag (down, { 13.0f, 7.0f });
    release (down, { 13.0f, 7.0f });
    EXPECT_EQ (value ("global.bendDown"), 5.0f);
    press (down, { 13.0f, 3.0f });
    // At 5 px the press has become a drag, which is no click any more and still short of the 9 px
    // for a step, so the value stays.
    drag (down, { 13.0f, 8.0f });
    release (down, { 13.0f, 8.0f });
    EXPECT_EQ (value ("global.bendDown"), 5.0f);

    // 27 px up: one step with SHIFT, three without; dragging back undoes them one by one.
    const juce::ModifierKeys shifted = left.withFlags (juce::ModifierKeys::shiftModifier);
    press (down, { 13.0f, 10.0f }, shifted);
    drag (down, { 13.0f, -17.0f }, shifted);
    release (down, { 13.0f, -17.0f });
    EXPECT_EQ (value ("global.bendDown"), 6.0f);
    press (down, { 13.0f, 10.0f });
    drag (down, { 13.0f, -17.0f });
    EXPECT_EQ (value ("global.bendDown"), 9.0f);
    // Steps are counted from the press and not from the last move: y 10 to 1 is 9 px, one step
    // above the starting 6, hence 7.
    drag (down, { 13.0f, 1.0f });
    EXPECT_EQ (value ("global.bendDown"), 7.0f);
    release (down, { 13.0f, 1.0f });

    // Alt-click: the default of the shared range, also while split.
    const juce::ModifierKeys alt = left.withFlags (juce::ModifierKeys::altModifier);
    click (down, { 13.0f, 10.0f }, alt);
    // The shared range's default is 2, and it goes to this side's own parameter while the range is
    // split.
    EXPECT_EQ (value ("global.bendDown"), 2.0f);
    // An alt press that is dragged does nothing.
    setPlain ("global.bendDown", 9.0f);
    press (down, { 13.0f, 10.0f }, alt);
    drag (down, { 13.0f, 30.0f }, alt);
    release (down, { 13.0f, 30.0f });
    EXPECT_EQ (value ("global.bendDown"), 9.0f);
    press (down, { 13.0f, 10.0f }, alt); // also when it comes back before the release
    drag (down, { 13.0f, 30.0f }, alt);
    drag (down, { 13.0f, 10.0f }, alt);
    release (down, { 13.0f, 10.0f });
    EXPECT_EQ (value ("global.bendDown"), 9.0f);

    // A drag whose release never arrived (the window lost the mouse) ends its edit at the next
    // press: the host sees every gesture end, and the steps it took stay.
    varn::test::HostEar ear (*processor);
    press (down, { 13.0f, 10.0f });
    // 18 px down are two steps, from 9 to 7.
    drag (down, { 13.0f, 28.0f });
    EXPECT_EQ (value ("global.bendDown"), 7.0f);
    press (down, { 13.0f, 10.0f });
    release (down, { 13.0f, 10.0f }); // a click on the upper half: one step up
    EXPECT_EQ (value ("global.bendDown"), 8.0f);
    EXPECT_EQ (ear.openGestures, 0);
    // The second press closes the old gesture before it can open another, so two are not open at
    // once.
    EXPECT_EQ (ear.maxOpen, 1);

    // Also when the bar is hidden before the release, and when it goes: the gesture ends, the
    // steps taken stay, and the late release steps nothing.
    press (down, { 13.0f, 10.0f });
    drag (down, { 13.0f, 28.0f });
    ASSERT_EQ (ear.openGestures, 1);
    bar->setVisible (false);
    EXPECT_EQ (ear.openGestures, 0);
    // If the press were still remembered, this release could count as a click on the upper half
    // and raise 6 to 7.
    release (down, { 13.0f, 10.0f });
    EXPECT_EQ (value ("global.bendDown"), 6.0f);
    bar->setVisible (true);
    press (down, { 13.0f, 10.0f });
    drag (down, { 13.0f, 19.0f });
    ASSERT_EQ (ear.openGestures, 1);
    // The listener is attached to the processor, which outlives the bar, so it still hears the
    // gesture end. The stepper reference is dangling from here on.
    bar.reset();
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_EQ (value ("global.bendDown"), 5.0f);
}

TEST_F (Bar, BendStepperTypedEntry)
{
    auto& down = downStepper();
    struct Case
    {
        const char* typed;
        float expected;
    };
    // The rows share one bar and build on each other. The sign of "-7" is dropped, "+" has no
    // digits and leaves the 7 from the row before, 30 is held to the maximum of 24, and "5+" reads
    // as 5.
    for (const auto c : { Case { "-7", 7.0f }, Case { "+", 7.0f }, Case { "7", 7.0f }, Case { "30", 24.0f }, Case { "5+", 5.0f } })
    {
        // A right press opens the text entry in place of stepping.
        press (down, { 13.0f, 10.0f }, right);
        ASSERT_TRUE (down.isEntryOpen()) << c.typed;
        down.getEntry()->setText (c.typed, false);
        down.commitEntry();
        EXPECT_FALSE (down.isEntryOpen()) << c.typed;
        EXPECT_EQ (value ("global.bendDown"), c.expected) << c.typed;
    }
    // Escape never commits.
    press (down, { 13.0f, 10.0f }, right);
    down.getEntry()->setText ("11", false);
    down.getEntry()->onEscapeKey(); // what the editor's Escape posts
    EXPECT_FALSE (down.isEntryOpen());
    // Still the 5 from the last row above, so the typed 11 was thrown away.
    EXPECT_EQ (value ("global.bendDown"), 5.0f);
}

TEST_F (Bar, PolyStepperStepsWithinItsRangeAndGreysWithMono)
{
    auto& poly = bar->getPolyStepper();
    ASSERT_EQ (poly.getValue(), 16);
    // The upper half asks for one more voice, but 16 is the top of the range and stays.
    click (poly, { 10.0f, 3.0f });
    EXPECT_EQ (value ("voice.count"), 16.0f);
    click (poly, { 10.0f, 12.0f });
    EXPECT_EQ (value ("voice.count"), 15.0f);
    press (poly, { 10.0f, 12.0f });
    // An 18 px drag up from 15 also ends at 16.
    drag (poly, { 10.0f, -6.0f });
    release (poly, { 10.0f, -6.0f });
    EXPECT_EQ (value ("voice.count"), 16.0f);

    // Alt-click resets to the default; an alt press that moved does not, also when it came
    // back before the release.
    const juce::ModifierKeys alt = left.withFlags (juce::ModifierKeys::altModifier);
    // Away from the default of 16, so that a reset at the wrong moment would show.
    setPlain ("voice.count", 9.0f);
    press (poly, { 10.0f, 8.0f }, alt);
    drag (poly, { 10.0f, -22.0f }, alt);
    drag (poly, { 10.0f, 8.0f }, alt);
    release (poly, { 10.0f, 8.0f });
    EXPECT_EQ (value ("voice.count"), 9.0f);
    click (poly, { 10.0f, 8.0f }, alt);
    EXPECT_EQ (value ("voice.count"), 16.0f);

    setPlain ("voice.mode", 0.0f); // MONO
    EXPECT_TRUE (poly.isGreyed());
    // In the lower half this click would give 15 if the greyed stepper still took it.
    click (poly, { 10.0f, 12.0f });
    EXPECT_EQ (value ("voice.count"), 16.0f);
    EXPECT_TRUE (poly.getTip().contains ("greyed: MONO plays one note at a time"));
}

TEST_F (Bar, LedSwitchesToggleAndHeadersToggleOnRelease)
{
    auto& arp = bar->getSectionLed (0);
    press (arp, { 30.0f, 8.0f });
    // A press on a header may be the start of a reorder drag, so the switch waits for the release
    // to tell the two apart.
    EXPECT_EQ (value ("arp.on"), 0.0f);
    release (arp, { 30.0f, 8.0f });
    EXPECT_EQ (value ("arp.on"), 1.0f);

    // A 5 px move makes the press a drag: no toggle.
    press (arp, { 30.0f, 8.0f });
    drag (arp, { 35.0f, 8.0f });
    release (arp, { 35.0f, 8.0f });
    EXPECT_EQ (value ("arp.on"), 1.0f);

    // A right press on MONO, which has no right-click action, toggles like a left one.
    const float before = value ("voice.mode");
    click (bar->getMonoLed(), { 5.0f, 5.0f }, right);
    EXPECT_NE (value ("voice.mode"), before);
    // MONO is lit for the lower value of voice.mode; the LED runs opposite to the parameter.
    EXPECT_TRUE (bar->getMonoLed().isOn() == (value ("voice.mode") < 0.5f));
    click (bar->getLegatoLed(), { 5.0f, 5.0f });
    // LEGATO is reversed as well: turning it off switches retrigger on.
    EXPECT_EQ (value ("voice.retrigger"), 1.0f);
    EXPECT_FALSE (bar->getLegatoLed().isOn());
}

TEST_F (Bar, PitchWheelSpringsBackAndRightPressOnlyAsksForTheMenu)
{
    auto& pitch = bar->getPitchWheel();
    // Starts at the middle of the 52 px wheel and goes 21 px up, far enough that the return to
    // zero on release is a real change.
    press (pitch, { 11.0f, 26.0f });
    drag (pitch, { 11.0f, 5.0f });
    EXPECT_GT (value ("wheel.pitch"), 0.1f);
    release (pitch, { 11.0f, 5.0f });
    EXPECT_EQ (value ("wheel.pitch"), 0.0f);

    auto& mod = bar->getModWheel();
    press (mod, { 11.0f, 40.0f });
    drag (mod, { 11.0f, 10.0f });
    release (mod, { 11.0f, 10.0f });
    // No spring on this wheel: what the drag set is still there after the release.
    const float modValue = value ("wheel.mod");
    EXPECT_GT (modValue, 0.1f);

    // A value other than the resting zero, so both a jump to the pointer and a spring back on
    // release would be noticed.
    setPlain ("wheel.pitch", 0.5f);
    int menus = 0;
    // Replaces the wheel's handler with a counter, so the request is seen without a menu having to
    // open.
    pitch.onRightClick = [&menus] { ++menus; };
    press (pitch, { 11.0f, 40.0f }, right);
    release (pitch, { 11.0f, 40.0f });
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (value ("wheel.pitch"), 0.5f);
}

TEST_F (Bar, ChipsTakeTheMouseInTheirAreasAndStartOneDragPastSixPixels)
{
    auto& pitchChip = bar->getPitchChip();
    auto& modChip = bar->getModChip();
    // In bar coordinates the mod chip takes over at 69 + 11 = 80, while x 36 on the pitch chip is
    // 74 and already outside its area. The upper part of the pitch chip, y 11, lets the mouse
    // through too.
    EXPECT_TRUE (pitchChip.hitTest (10, 15));
    EXPECT_FALSE (pitchChip.hitTest (10, 11));
    EXPECT_FALSE (pitchChip.hitTest (36, 15));
    EXPECT_FALSE (modChip.hitTest (10, 15));
    EXPECT_TRUE (modChip.hitTest (11, 2));

    press (modChip, { 20.0f, 15.0f });
    // Exactly 6 px is still a press; the seventh pixel starts the drag.
    drag (modChip, { 26.0f, 15.0f });
    EXPECT_FALSE (modChip.dragging);
    drag (modChip, { 27.0f, 15.0f });
    EXPECT_TRUE (modChip.dragging);
    release (modChip, { 27.0f, 15.0f });
    EXPECT_FALSE (modChip.dragging);

    juce::String tip;
    // Each region visited overwrites the text, so what is compared is the last label and tip.
    pitchChip.visitRegions ([&tip] (Rect, const juce::String& label, const juce::String& t) { tip = label + "|" + t; });
    // The dash is three bytes in UTF-8, so the literal has to be decoded as such to match.
    EXPECT_EQ (tip, juce::String::fromUTF8 ("BEND|PITCH (BEND SOURCE) \xe2\x80\x94 drag the dots onto any knob to modulate it with the pitch wheel (bipolar: bend down / up)"));
}

TEST_F (Bar, LearnMenuNamesTheMappedControllerAndUnlearnsAsOneStep)
{
    using Items = std::vector<std::pair<int, juce::String>>;
    // The number is the item's result id. With no controller mapped there is nothing to unlearn,
    // so id 2 is missing.
    EXPECT_EQ (bar->learnMenuItems ("wheel.mod"), (Items { { 1, "MIDI LEARN" } }));
    processor->setCcParameters (74, { "wheel.mod" });
    EXPECT_EQ (bar->learnMenuItems ("wheel.mod"), (Items { { 1, "MIDI LEARN (currently CC74)" }, { 2, "UNLEARN CC74" } }));
    // Feeds the chosen id in directly, as if UNLEARN had been picked, without showing the menu.
    bar->applyLearnMenuResult ("wheel.mod", 2);
    EXPECT_TRUE (processor->getCcParameterIds (74).isEmpty());
    EXPECT_EQ (steps(), juce::StringArray ("MIDI: unlearn CC 74"));
}

TEST_F (Bar, DraggingAHeaderReordersTheChainAsOneStep)
{
    auto& arp = bar->getSectionLed (0);
    // ARP fully to the right: last, CHORD still before SCALE.
    press (arp, { 30.0f, 8.0f });
    // The grab is 30 px into the header, so the section would follow the pointer to 119 + 400 - 30
    // = 489, well past the end of the chain.
    drag (arp, { 400.0f, 8.0f });
    EXPECT_EQ (bar->getSectionDrag().previewOrder, varn::reorderedArpOrder (0, 0, 2));
    // Held inside the chain: its right end at 362 less ARP's width of 90 gives 272.
    EXPECT_EQ (bar->getSectionDrag().dragX, 272);
    EXPECT_EQ (arp.getX(), 272);
    release (arp, { 400.0f, 8.0f });
    EXPECT_EQ (varn::readArpOrder (processor->parameters), 3);
    EXPECT_EQ (steps(), juce::StringArray ("MIDI ORDER: CHORD > SCALE > ARP"));
    // The sections are laid out again in the new order with the same 14 px gaps: CHORD at 119,
    // SCALE at 119 + 64 + 14 = 197, ARP at 197 + 61 + 14 = 272.
    EXPECT_EQ (bar->getSectionLed (1).getX(), 119);
    EXPECT_EQ (bar->getSectionLed (2).getX(), 197);
    EXPECT_EQ (arp.getX(), 272);
    // The release that ends a drag must not switch the section on as a click would.
    EXPECT_EQ (value ("arp.on"), 0.0f);

    // Back and forth to its own place: nothing written.
    processor->undoManager.clearUndoHistory();
    press (arp, { 300.0f, 8.0f });
    drag (arp, { 250.0f, 8.0f });
    drag (arp, { 300.0f, 8.0f });
    release (arp, { 300.0f, 8.0f });
    EXPECT_EQ (varn::readArpOrder (processor->parameters), 3);
    EXPECT_TRUE (steps().isEmpty());

    // A drag whose release never arrived (the window lost the mouse) is let go at the next
    // press: its section shows again where it was, and nothing is reordered.
    auto& chord = bar->getSectionLed (1);
    const auto chordX = chord.getX();
    press (chord, { 10.0f, 8.0f });
    drag (chord, { 200.0f, 8.0f });
    // Names the section by its stage number, which stays 1 for CHORD wherever it stands in the
    // chain; -1 means no drag.
    ASSERT_EQ (bar->getSectionDrag().draggedStage, 1);
    press (arp, { 30.0f, 8.0f });
    EXPECT_EQ (bar->getSectionDrag().draggedStage, -1);
    EXPECT_EQ (chord.getX(), chordX);
    release (arp, { 30.0f, 8.0f });
    EXPECT_EQ (varn::readArpOrder (processor->parameters), 3);
    EXPECT_TRUE (steps().isEmpty());
}

TEST_F (Bar, MiddleSectionLeftOfTheFirstCentreGoesFirst)
{
    auto& chord = bar->getSectionLed (1);
    press (chord, { 10.0f, 8.0f });            // bar x 233, grab offset 10
    drag (chord, { 10.0f - 98.0f, 8.0f });     // h = 125: centre 157 left of ARP's 164
    // The place follows from the centres: CHORD is 64 wide, so 125 + 32 = 157, and ARP's centre is
    // 119 + 45 = 164. Being left of it puts stage 1 at place 0.
    EXPECT_EQ (bar->getSectionDrag().previewOrder, varn::reorderedArpOrder (0, 1, 0));
    release (chord, { -88.0f, 8.0f });
    EXPECT_EQ (varn::arpOrderName (varn::readArpOrder (processor->parameters)), "CHORD > ARP > SCALE");
}

TEST_F (Bar, OrderChangedElsewhereCancelsTheDragAndReachesTheBarOnTheNextTick)
{
    auto& scale = bar->getSectionLed (2);
    press (scale, { 10.0f, 8.0f });
    drag (scale, { -100.0f, 8.0f });
    // Changed from outside during the drag, so the preview now rests on an order that no longer
    // holds.
    setPlain ("arp.order", 5.0f);
    bar->timerCallback(); // no pick-up while a drag runs
    // The tick leaves the order alone, because laying out the sections again would pull the header
    // away from the pointer.
    EXPECT_EQ (bar->getSectionDrag().order, 0);
    // The next move finds that the parameter differs from the order the drag began with, gives the
    // drag up and takes over the new order.
    drag (scale, { -120.0f, 8.0f });
    EXPECT_EQ (bar->getSectionDrag().draggedStage, -1);
    EXPECT_EQ (bar->getSectionDrag().order, 5);
    release (scale, { -120.0f, 8.0f });
    // With the drag given up, the release writes nothing over the outside change and leaves no
    // undo step.
    EXPECT_EQ (varn::readArpOrder (processor->parameters), 5);
    EXPECT_TRUE (steps().isEmpty());

    setPlain ("arp.order", 0.0f);
    bar->timerCallback();
    EXPECT_EQ (bar->getSectionLed (0).getX(), 119);
}

TEST_F (Bar, GlideCurvePopupDragsResetsAndReads)
{
    // Two decimals with a sign, except around zero: -0.004 would round to "-0.00" and reads LIN
    // instead.
    for (const auto& [m, text] : { std::pair { 0.0f, "LIN" }, std::pair { -0.004f, "LIN" }, std::pair { 0.35f, "+0.35" },
                                   std::pair { -1.0f, "-1.00" } })
        EXPECT_EQ (KeyboardBar::GlideCurvePopup::curveText (m), text) << m;

    // Built on the parameter alone and added by reference, so the host does not own it and it
    // leaves its parent when it is destroyed.
    KeyboardBar::GlideCurvePopup popup (processor->parameters.getParameter ("voice.glideCurve"));
    host->addAndMakeVisible (popup);
    press (popup, { 75.0f, 60.0f });
    // 35 px up from a straight curve gives +0.35, so a pixel is worth 0.01.
    drag (popup, { 75.0f, 25.0f });
    release (popup, { 75.0f, 25.0f });
    EXPECT_NEAR (value ("voice.glideCurve"), 0.35f, 1e-4f);
    varn::test::writeGallery ("keys-glidecurve", "curve035", popup, 2.0f, juce::Colour (0xff141212));

    // Closes the undo step of the drag before the history is cleared; a step still pending could
    // otherwise turn up in the checks below.
    palix::commitParameterStep (processor->parameters);
    processor->undoManager.clearUndoHistory();
    const auto altLeft = left.withFlags (juce::ModifierKeys::altModifier);
    press (popup, { 75.0f, 60.0f }, altLeft); // out and back: no reset
    drag (popup, { 75.0f, 30.0f }, altLeft);
    drag (popup, { 75.0f, 60.0f }, altLeft);
    release (popup, { 75.0f, 60.0f }, altLeft);
    EXPECT_NEAR (value ("voice.glideCurve"), 0.35f, 1e-4f);
    EXPECT_TRUE (steps().isEmpty());
    click (popup, { 75.0f, 60.0f }, altLeft);
    EXPECT_EQ (value ("voice.glideCurve"), 0.0f);
    EXPECT_EQ (steps().size(), 1);

    // A drag whose release never arrived (the window lost the mouse) ends its gesture at the
    // next press, an alt-click too; closing the pop-over mid-drag ends it as well.
    varn::test::HostEar ear (*processor);
    press (popup, { 75.0f, 60.0f });
    drag (popup, { 75.0f, 40.0f });
    // This click has two things to do: end the gesture left open by the drag, then reset the curve
    // to 0.
    click (popup, { 75.0f, 60.0f }, left.withFlags (juce::ModifierKeys::altModifier));
    EXPECT_EQ (ear.openGestures, 0);
    EXPECT_EQ (value ("voice.glideCurve"), 0.0f);
    {
        // The inner scope destroys this pop-over while its drag is still running, and the listener
        // outside it counts what the destructor closes.
        KeyboardBar::GlideCurvePopup closing (processor->parameters.getParameter ("voice.glideCurve"));
        host->addAndMakeVisible (closing);
        press (closing, { 75.0f, 60.0f });
        drag (closing, { 75.0f, 40.0f });
        EXPECT_EQ (ear.openGestures, 1);
    }
    EXPECT_EQ (ear.openGestures, 0);
}

// The pop-over draws the curve as it is: a change from elsewhere (an undo, the host) repaints it.
TEST_F (Bar, GlideCurvePopupFollowsItsParameter)
{
    KeyboardBar::GlideCurvePopup popup (processor->parameters.getParameter ("voice.glideCurve"));
    host->addAndMakeVisible (popup);
    // Recording starts after the pop-over has been added, so the repaint caused by showing it
    // cannot pass for one caused by the parameter.
    window.recordRepaints (true);
    processor->parameters.getParameter ("voice.glideCurve")->setValueNotifyingHost (0.8f);
    // The window records areas in its own coordinates, so the pop-over's bounds are converted
    // before they are compared.
    const auto area = window.getLocalArea (&popup, popup.getLocalBounds());
    const auto& repainted = window.getRepaintedAreas();
    EXPECT_TRUE (std::any_of (repainted.begin(), repainted.end(), [&] (const auto& r) { return r.intersects (area); }));
    window.recordRepaints (false);
}

TEST_F (Bar, GlideKeyTakesOnlyPressesInsideIt)
{
    // This point lies to the right of the key and the next one below it; the same x 1060 at y 50
    // is inside.
    click (*bar, { 1097.0f, 50.0f });
    click (*bar, { 1060.0f, 69.0f });
    press (*bar, { 1060.0f, 50.0f });
    EXPECT_TRUE (bar->isGlideKeyDown());
    release (*bar, { 1060.0f, 50.0f });
    EXPECT_FALSE (bar->isGlideKeyDown());
    press (*bar, { 1097.0f, 50.0f });
    EXPECT_FALSE (bar->isGlideKeyDown());
    release (*bar, { 1097.0f, 50.0f });
    // With nothing open to close, Escape is reported as unused, so it can travel on to other
    // handlers.
    EXPECT_FALSE (bar->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (Bar, KeysShowTheScaleAndAltClickEditsIt)
{
    auto& keys = bar->getKeys();
    // With the scale off no key is marked, not even C, although the root parameter stands at C.
    EXPECT_FALSE (keys.isOutOfScale (61));
    EXPECT_FALSE (keys.isRoot (60));

    setPlain ("scale.on", 1.0f);
    setPlain ("scale.root", 2.0f); // D major
    // The keys take the scale over on a tick, not at the moment the parameter changes.
    bar->timerCallback();
    EXPECT_TRUE (keys.isRoot (62));
    // The root is matched by pitch class: 62 and 50 are both D, an octave apart.
    EXPECT_TRUE (keys.isRoot (50));
    EXPECT_FALSE (keys.isOutOfScale (61)); // C#
    EXPECT_TRUE (keys.isOutOfScale (60));  // C
    EXPECT_TRUE (bar->keysTooltip().startsWith ("SCALE KEYS"));

    // Alt-click with the scale on edits the scale, plays nothing, and the drag plays nothing.
    const juce::ModifierKeys alt = left.withFlags (juce::ModifierKeys::altModifier);
    // C is outside D major, so this edit adds it. The drag on to 64 must neither edit further nor
    // sound a note.
    press (keys, keyPoint (60), alt);
    drag (keys, keyPoint (64), alt);
    release (keys, keyPoint (64));
    EXPECT_TRUE (sentNotes().empty());
    // The edited set is no longer D major, so the type changes along with it.
    EXPECT_EQ (value ("scale.type"), 14.0f); // CUSTOM
    EXPECT_FALSE (keys.isOutOfScale (60));

    // With the scale off an alt-click plays.
    setPlain ("scale.on", 0.0f);
    bar->timerCallback();
    click (keys, keyPoint (60), alt);
    // The note-on and the note-off of an ordinary click.
    EXPECT_EQ (sentNotes().size(), 2u);
}

TEST_F (Bar, KeyGeometryAndRepaintAreas)
{
    auto& keys = bar->getKeys();
    const float w = 191.0f / 12.0f;
    // Positions count white keys from note 0: 12 is a C with seven white keys below it, 16 an E
    // with nine.
    EXPECT_FLOAT_EQ (keys.getKeyPosition (12, w).getStart(), 7.0f * w);
    EXPECT_FLOAT_EQ (keys.getKeyPosition (16, w).getStart(), 9.0f * w);
    const float bw = w * 63.0f / 104.0f;
    // The black key is centred on the edge between C and D, at 8 white widths, and moved half a
    // pixel right: about 127.33 - 4.82 + 0.5 = 123.01.
    EXPECT_FLOAT_EQ (keys.getKeyPosition (13, w).getStart(), 8.0f * w - bw / 2.0f + 0.5f);
    EXPECT_FLOAT_EQ (keys.getKeyPosition (13, w).getLength(), bw);

    const auto white = keys.getRectangleForKey (60).getSmallestIntegerContainer();
    // One more pixel column on the right than the key itself; a black key's area grows by 6 px on
    // all sides instead.
    EXPECT_EQ (keys.keyRepaintArea (60), white.withWidth (white.getWidth() + 1));
    EXPECT_EQ (keys.keyRepaintArea (61), keys.getRectangleForKey (61).getSmallestIntegerContainer().expanded (6));
    // Note 100 is above the shown range, which ends at 72, so there is nothing to repaint.
    EXPECT_TRUE (keys.keyRepaintArea (100).isEmpty());
}

// Checks nothing by itself: it renders the bar in three states for viewing, so a wrong look does
// not fail here.
TEST_F (Bar, Gallery)
{
    const juce::Colour bed (0xff0e0d0d);
    varn::test::writeGallery ("keys-bar", "default", *bar, 1.0f, bed);
    varn::test::writeGallery ("keys-bar", "default", *bar, 2.0f, bed);

    setPlain ("voice.mode", 0.0f);
    setPlain ("scale.on", 1.0f);
    setPlain ("scale.root", 2.0f);
    setPlain ("global.bendSplit", 1.0f);
    setPlain ("global.bendUp", 7.0f);
    setPlain ("global.bendDown", 0.0f);
    setPlain ("voice.glideCurve", -0.6f);
    setPlain ("arp.on", 1.0f);
    setPlain ("wheel.mod", 0.7f);
    // D, F sharp and A, all within the D major set above, so lit keys and scale marks appear in
    // one picture.
    processor->heldVoiceKeys[0].store (62);
    processor->heldVoiceKeys[1].store (66);
    processor->heldVoiceKeys[2].store (69);
    // Brings the held voices and the scale to the keys; without this tick the picture would miss
    // them.
    bar->timerCallback();
    varn::test::writeGallery ("keys-bar", "mono-scale-lit", *bar, 1.5f, bed);

    auto& arp = bar->getSectionLed (0);
    press (arp, { 30.0f, 8.0f });
    drag (arp, { 160.0f, 8.0f });
    // Taken between drag and release, because the lifted header and the preview order exist only
    // while the drag runs.
    varn::test::writeGallery ("keys-bar", "section-drag", *bar, 2.0f, bed);
    release (arp, { 160.0f, 8.0f });
}
