// The RESONATOR editor over the live visual: key mapping, the piano's geometry, what each
// gesture reports, ring levels, help texts and pictures.
#include "ui/fx/editors/ResonatorEditor.h"

#include "params/ParameterHelp.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varn::test
{
namespace
{
using Overlay = FxSlotStrip::ResOverlay;

// Records what the overlay reports through its callbacks. Nothing here acts on a report, so the
// overlay's notes and frequency stay as the last setNotes left them, however many actions are
// logged.
struct Log
{
    // Actions are (id, arg) pairs; a key reports id 32 + its offset from the root. Moves are
    // (resonator index, new offset) pairs.
    std::vector<std::pair<int, int>> actions, moves;
    std::vector<int> resets, keyMenus, handleMenus, hovers;
    std::vector<float> freqDrags;
    int freqEnds = 0, freqResets = 0, shapeMenus = 0, otherRight = 0;
};

// Drives the overlay without a processor: state goes in through setNotes, mouse events go straight
// to its handlers, and results are read from the log or the overlay's getters.
struct OverlayFixture : ::testing::Test
{
    Overlay overlay;
    Log log;

    void SetUp() override
    {
        // The pixel positions in the tests, such as the piano's 107 to 325 span and the FREE tab
        // at (80, 19), hold for this size.
        overlay.setBounds (0, 0, 400, 240);
        overlay.onAction = [this] (int id, int arg) { log.actions.push_back ({ id, arg }); };
        overlay.onAltReset = [this] (int id) { log.resets.push_back (id); };
        overlay.onKeyMenu = [this] (int r) { log.keyMenus.push_back (r); };
        overlay.onHandleMenu = [this] (int w) { log.handleMenus.push_back (w); };
        overlay.onMoveNote = [this] (int r, int o) { log.moves.push_back ({ r, o }); };
        overlay.onHoverResonator = [this] (int r) { log.hovers.push_back (r); };
        overlay.onFreqDrag = [this] (float f) { log.freqDrags.push_back (f); };
        overlay.onFreqDragEnd = [this] { ++log.freqEnds; };
        overlay.onFreqReset = [this] { ++log.freqResets; };
        overlay.onShapeMenu = [this] (juce::Rectangle<int>) { ++log.shapeMenus; };
        overlay.onOtherRightClick = [this] { ++log.otherRight; };
    }

    // KEY source, notes at the offsets over the root note.
    void setNotes (std::vector<int> offsets, int source = 0, int root = 48, bool free = false)
    {
        // Starts from a default ViewState, so fields not set below keep their defaults, the shape
        // among them. Pass at most five offsets: count takes the full list size, but only five
        // notes are filled.
        Overlay::ViewState v;
        v.model.source = source;
        v.model.count = (int) offsets.size();
        for (size_t i = 0; i < 5; ++i)
            v.model.notes[i] = { i < offsets.size() ? offsets[i] : 0, 0, 0, 0 };
        v.rootNote = root;
        v.free = free;
        overlay.setViewState (v);
    }

    juce::Point<float> keyCentre (int note) const
    {
        // keyRect counts keys from the left edge of the view, so the MIDI note is first made
        // relative to getViewStart(). The result is stale once the view scrolls.
        auto r = overlay.keyRect (note - overlay.getViewStart());
        // Black keys end at y = 156 and white ones at 178, so 140 hits a black key and 170 hits a
        // white one below its black neighbours.
        return { r.getCentreX(), Overlay::isBlackKey (note) ? 140.0f : 170.0f };
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        overlay.mouseDown (makeMouseEvent (overlay, { p, mods, p, false, clicks }));
    }
    // Sends only the move, with the press point carried in the event. A press must come first, and
    // a release must follow if the gesture is to finish.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        overlay.mouseDrag (makeMouseEvent (overlay, { to, mods, from, true }));
    }
    // An unhurried release, 400 ms after the press, flagged as the framework flags it.
    void release (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        varn::test::MouseAt at { to, mods, from, false, clicks };
        at.heldMs = 400;
        overlay.mouseUp (makeMouseEvent (overlay, at));
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        press (p, mods, clicks);
        release (p, p, mods, clicks);
    }
    // Looks a hot spot up by id, not by its place in the list. A missing id fails the test but
    // doesn't stop it: the caller goes on with the point (0, 0).
    juce::Point<float> spotCentre (int id) const
    {
        for (const auto& h : overlay.hotSpots())
            if (h.id == id)
                return h.area.getCentre();
        ADD_FAILURE() << "no hot spot " << id;
        return {};
    }
};
} // namespace

TEST_F (OverlayFixture, KeyMappingPerSource)
{
    // With the KEY source, offsets are semitones over the root note: 48 + 7 = 55, and back 52 - 48
    // = 4. Index 3 is past the three lit notes, hence -1.
    setNotes ({ 0, 4, 7 });
    EXPECT_EQ (overlay.rootKey(), 48);
    EXPECT_EQ (overlay.keyOfResonator (2), 55);
    EXPECT_EQ (overlay.keyOfResonator (3), -1);
    EXPECT_EQ (overlay.offsetForKey (52), 4);

    setNotes ({ 0, 4, 7 }, 1);                // MIDI: NOTE 48 puts I on C4
    EXPECT_EQ (overlay.rootKey(), 60);
    EXPECT_EQ (overlay.keyOfResonator (1), 64);
    EXPECT_EQ (overlay.offsetForKey (67), 7);

    // Offsets now count scale steps from zero, so keyOfResonator and offsetForKey have to go
    // through the scale: degree 2 is E, four semitones up, not D. Gb (54) is one semitone from
    // both F (53) and G (55).
    setNotes ({ 0, 2, 4 }, 2);                // SCALE, C major: degrees 0, 2, 4 are C, E, G
    EXPECT_EQ (overlay.keyOfResonator (0), 48);
    EXPECT_EQ (overlay.keyOfResonator (1), 52);
    EXPECT_EQ (overlay.keyOfResonator (2), 55);
    EXPECT_EQ (overlay.offsetForKey (57), 5);  // A is degree 5
    EXPECT_EQ (overlay.offsetForKey (54), 3);  // Gb snaps to F (the lower one at equal distance)
}

// Two octaves and a closing C make 25 keys, 15 of them white, which is why the width is divided by
// 15.
TEST_F (OverlayFixture, PianoGeometryAndViewFitting)
{
    setNotes ({ 0, 4, 7 });
    const float L = overlay.pianoLeft(), R = overlay.pianoRight();
    EXPECT_FLOAT_EQ (L, 107.0f);
    EXPECT_FLOAT_EQ (R, 325.0f);
    const float w = (R - L) / 15.0f;
    EXPECT_EQ (overlay.keyRect (0), juce::Rectangle<float> (L, 125.0f, w, 53.0f));
    // A black key is centred on the line between two white ones: it starts half its width (0.36125
    // w) left of L + w.
    EXPECT_EQ (overlay.keyRect (1), juce::Rectangle<float> (L + w - 0.36125f * w, 125.0f, 0.7225f * w, 31.0f));
    EXPECT_EQ (overlay.keyRect (24).getRight(), R);
    EXPECT_EQ (overlay.keyName (12), "C4");
    EXPECT_EQ (overlay.keyName (1), "Db3");
    // Black keys win where they overlap their white neighbours.
    EXPECT_EQ (overlay.keyAt ({ overlay.keyRect (1).getCentreX(), 140.0f }), 1);
    // One pixel left of the line between C and D, but below the black key's lower edge at 156, so
    // the white C gets the hit. The right edge R itself is already outside the piano.
    EXPECT_EQ (overlay.keyAt ({ overlay.keyRect (1).getCentreX() - 1.0f, 170.0f }), 0);
    EXPECT_EQ (overlay.keyAt ({ R, 140.0f }), -1);

    // Only the lowest note decides the view: 75 + 31 = 106 stays beyond the 72 to 96 now shown.
    // The start lands on a C, here 72 for Eb5 (75).
    setNotes ({ 0, 4, 31 }, 0, 75);           // lowest Eb5 out of view: view moves to C5
    EXPECT_EQ (overlay.getViewStart(), 72);
    setNotes ({ 0, 4 }, 0, 80);               // in view: nothing moves
    EXPECT_EQ (overlay.getViewStart(), 72);
    // The view also follows downwards, to the C at 12.
    setNotes ({ 0 }, 0, 12);
    EXPECT_EQ (overlay.getViewStart(), 12);
}

TEST_F (OverlayFixture, SharedKeysAndHelp)
{
    // Two resonators may share a key. noteOnKey gives the lowest index, resonatorsOnKey gives them
    // all, and the tooltip takes its values from the lowest. The offset 12 is an octave up, so IV
    // is not on this key.
    setNotes ({ 0, 4, 0, 12 });               // I and III on C3
    EXPECT_EQ (overlay.noteOnKey (0), 0);
    EXPECT_EQ (overlay.resonatorsOnKey (0), (std::vector<int> { 0, 2 }));
    EXPECT_TRUE (overlay.keyTooltip (0).startsWith ("resonators I + III both ring this note (right-click lists each one). resonator I (ROOT, the lowest): GAIN 0.0DB, FINE 0 CT, SIDE L+R")) << overlay.keyTooltip (0);
    EXPECT_TRUE (overlay.keyTooltip (1).startsWith ("click to make this note ring"));

    juce::String whiteTip, blackTip;
    const auto c = overlay.keyRect (1).getCentre().toInt();
    blackTip = overlay.tooltipAt (c);
    EXPECT_TRUE (blackTip.startsWith ("Db3 — ")) << blackTip;
    whiteTip = overlay.tooltipAt (keyCentre (48).toInt());
    EXPECT_TRUE (whiteTip.startsWith (juce::String (juce::CharPointer_UTF8 ("C3 \xc2\xb7 I + III — ")))) << whiteTip;

    // With the MIDI source the root sits on C4 (60) while the view still starts at 48, so view key
    // 12 is the root and view key 0 is twelve semitones below it.
    setNotes ({ 0, 4 }, 1);
    EXPECT_TRUE (overlay.keyTooltip (12).contains ("so this key = +0 semitones"));
    EXPECT_TRUE (overlay.keyTooltip (0).contains ("so this key = -12 semitones"));

    setNotes ({ 0 }, 0, 48, true);            // FREE: tabs, STACK and FOLLOW MIDI only
    juce::StringArray keys;
    overlay.visitRegions ([&keys] (juce::Rectangle<int>, const juce::String& key, const juce::String&) { keys.add (key); });
    EXPECT_EQ (keys.joinIntoString (","), "TUNED,FREE,1,2,3,4,FOLLOW MIDI");

    // The hint the feedback layer shows during a drag, its dots as they read.
    EXPECT_EQ (overlay.getProperties()["dragHint"].toString(),
               juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT"));
}

TEST_F (OverlayFixture, ShapeHelpFollowsTheSource)
{
    // Finds the help by its title prefix and returns what follows it. Without a match the string
    // stays empty, and the comparisons below fail.
    const auto shapeHelp = [this]
    {
        juce::String help;
        const auto title = "SHAPE" + varn::tipSeparator();
        overlay.visitRegions ([&] (juce::Rectangle<int>, const juce::String&, const juce::String& text)
                              { if (text.startsWith (title)) help = text.substring (title.length()); });
        return help;
    };
    setNotes ({ 0, 2, 4 }, 2);
    EXPECT_EQ (shapeHelp(), "lights a stack of scale degrees over I in one go (TRIAD, SEVENTH, NINTH ...: the numbers are the "
                            "degrees), GAIN kept. < and > step the list without opening it; the menu also has LEARN FROM KEYS "
                            "(the next chord you play) and RESET PITCHES. A hand edit reads CUSTOM. One undo step");
    setNotes ({ 0, 4, 7 }, 0);
    EXPECT_TRUE (shapeHelp().startsWith ("lights a chord or a stack over I in one go (the numbers = semitones over I)")) << shapeHelp();
}

TEST_F (OverlayFixture, KeyClicksToggleAndRefuseASixth)
{
    // An unlit key (50) and a lit one (48) report the same kind of action, 32 + offset, so turning
    // the note on or off is left to the receiver.
    setNotes ({ 0, 4, 7 });
    click (keyCentre (50));
    click (keyCentre (48));
    ASSERT_EQ (log.actions.size(), 2u);
    EXPECT_EQ (log.actions[0], std::make_pair (32 + 2, 0));
    EXPECT_EQ (log.actions[1], std::make_pair (32, 0));

    log.actions.clear();
    click (keyCentre (53), {}, 1);
    // The event's click count of 2 marks it as the second half of a double-click. If it counted,
    // the note would be switched on and straight off again.
    click (keyCentre (53), {}, 2);            // the second click of a double-click
    EXPECT_EQ (log.actions.size(), 1u);

    log.actions.clear();
    setNotes ({ 0, 2, 4, 5, 7 });
    click (keyCentre (60));                   // five lit: refused (toast), nothing reported
    EXPECT_TRUE (log.actions.empty());
    // Offset 4 is among the five lit, so this click can only free a place and is let through.
    click (keyCentre (52));                   // a lit key still toggles
    EXPECT_EQ (log.actions.size(), 1u);

    log.actions.clear();
    // Db3 is one semitone from both C3 and D3 and snaps down to degree 0. That degree is lit but
    // the clicked key is not its own, so C3 must not be switched off.
    setNotes ({ 0, 4 }, 2);                   // SCALE: Db3 snaps to C3, lit already
    click (keyCentre (49));
    EXPECT_TRUE (log.actions.empty());
}

TEST_F (OverlayFixture, KeyDragsMoveNotesAltResets)
{
    setNotes ({ 0, 4, 7 });
    const auto e3 = keyCentre (52), g3 = keyCentre (55);
    press (e3);
    drag (e3, e3 + juce::Point<float> (3.0f, 0.0f));
    release (e3, e3 + juce::Point<float> (3.0f, 0.0f));
    EXPECT_EQ (log.actions.size(), 1u);       // under 4 pixels: a click
    EXPECT_TRUE (log.moves.empty());

    log.actions.clear();
    const auto a3 = keyCentre (57);
    // The 5-pixel move crosses the threshold, and the next one reaches A3. The whole gesture gives
    // one move, resonator 1 to 57 - 48 = 9, and no toggle.
    press (e3);
    drag (e3, e3 + juce::Point<float> (5.0f, 0.0f));
    drag (e3, a3);
    release (e3, a3);
    ASSERT_EQ (log.moves.size(), 1u);
    EXPECT_EQ (log.moves[0], std::make_pair (1, 9));
    EXPECT_TRUE (log.actions.empty());

    log.moves.clear();
    // Having once passed the threshold, the gesture stays a drag: coming back to E3 must not turn
    // into a click that switches the note off.
    press (e3);
    drag (e3, e3 + juce::Point<float> (20.0f, 0.0f));
    drag (e3, e3);
    release (e3, e3);                         // back on its own key: nothing
    EXPECT_TRUE (log.moves.empty());
    EXPECT_TRUE (log.actions.empty());

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    // An alt-drag neither moves the note nor resets it; only an alt-click in place resets.
    press (g3, alt);
    drag (g3, g3 + juce::Point<float> (30.0f, 0.0f), alt);
    release (g3, g3 + juce::Point<float> (30.0f, 0.0f), alt);
    EXPECT_TRUE (log.moves.empty());
    EXPECT_TRUE (log.resets.empty());
    click (g3, alt);
    EXPECT_EQ (log.resets, (std::vector<int> { 32 + 7 }));

    // The key menu is reported on the press alone, with the resonator's index (2) rather than its
    // offset (7).
    overlay.mouseDown (makeMouseEvent (overlay, { g3, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), g3 }));
    EXPECT_EQ (log.keyMenus, (std::vector<int> { 2 }));
}

TEST_F (OverlayFixture, HotSpotsArrowsAndShapeZones)
{
    // A root of 12 puts the view at its lowest start, where the down arrow does nothing. Scrolling
    // is the overlay's own state, so neither arrow reports an action.
    setNotes ({ 0, 4, 7 }, 0, 12);
    ASSERT_EQ (overlay.getViewStart(), 12);
    click (spotCentre (18));                  // dimmed at 12
    EXPECT_EQ (overlay.getViewStart(), 12);
    click (spotCentre (19));
    EXPECT_EQ (overlay.getViewStart(), 24);
    EXPECT_TRUE (log.actions.empty());

    // The SHAPE row has three zones at one height: the left end steps back (-1), the right end
    // steps forward (1), and the middle opens the menu.
    const float y = spotCentre (7).y;
    click ({ overlay.ux (110.0f), y });
    click ({ overlay.ux (305.0f), y });
    click ({ overlay.ux (200.0f), y });
    EXPECT_EQ (log.actions, (std::vector<std::pair<int, int>> { { 7, -1 }, { 7, 1 } }));
    EXPECT_EQ (log.shapeMenus, 1);

    log.actions.clear();
    click (spotCentre (5));
    click (spotCentre (17));
    click ({ 80.0f, 19.0f });                 // FREE tab
    EXPECT_EQ (log.actions, (std::vector<std::pair<int, int>> { { 5, 0 }, { 17, 0 }, { 1, 0 } }));
    click (spotCentre (6), juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (log.resets, (std::vector<int> { 6 }));
    // The label follows the model's shape field, not the lit notes: setNotes leaves the shape at
    // its default, so 0, 4, 7 still reads MINOR 7. The 3 is a list position, not a hot spot id.
    EXPECT_EQ (overlay.hotSpots()[3].label, "SHAPE: MINOR 7");

    setNotes ({ 0 }, 0, 48, true);            // FREE: clicks off the controls fall through
    // click() calls the mouse handlers directly and bypasses hitTest, so what falls through to the
    // visual has to be asked here.
    EXPECT_FALSE (overlay.hitTest (200, 170));
    EXPECT_TRUE (overlay.hitTest (80, 148));
    click ({ 121.0f, 148.0f });
    EXPECT_EQ (log.actions.back(), std::make_pair (10, 0));  // STACK 3
}

TEST_F (OverlayFixture, FreqHandleDragResetAndEngineSwitch)
{
    setNotes ({ 0, 4, 7 });
    const auto handle = overlay.freqHandleRect();
    ASSERT_FALSE (handle.isEmpty());
    EXPECT_NEAR (handle.getCentreY(), 52.2f, 0.1f);   // LP sits 3 dB down at its own frequency
    const auto c = handle.getCentre();
    // One pixel is too short to start a drag, so neither a value nor an end is reported.
    press (c);
    drag (c, c + juce::Point<float> (1.0f, 0.0f));
    release (c, c + juce::Point<float> (1.0f, 0.0f));
    EXPECT_TRUE (log.freqDrags.empty());
    EXPECT_EQ (log.freqEnds, 0);

    press (c);
    drag (c, c + juce::Point<float> (3.0f, 0.0f));    // starts the drag, no jump
    // Movement counts from the 3-pixel point where the drag began. The axis is logarithmic with a
    // ratio of 1000/3 from end to end, so half of it divides by about 18.26: 4000 Hz becomes about
    // 219 Hz.
    drag (c, c + juce::Point<float> (3.0f - 152.5f, 0.0f));  // half the 305-pixel axis down
    ASSERT_EQ (log.freqDrags.size(), 1u);
    EXPECT_NEAR (log.freqDrags[0], 4000.0f / std::sqrt (1000.0f / 3.0f), 0.5f);
    drag (c, c + juce::Point<float> (3.0f + 305.0f, 0.0f));  // the whole axis up: held at 20 kHz
    EXPECT_FLOAT_EQ (log.freqDrags.back(), 20000.0f);
    // The handle vanishes with the TUNED engine, so the overlay must close the drag itself; the
    // receiver still gets its one end.
    setNotes ({ 0, 4, 7 }, 0, 48, true);      // to FREE mid-drag: the drag ends
    EXPECT_EQ (log.freqEnds, 1);
    EXPECT_TRUE (overlay.freqHandleRect().isEmpty());

    setNotes ({ 0, 4, 7 });
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    click (c, alt);
    EXPECT_EQ (log.freqResets, 1);
    // With alt held, even one pixel of movement cancels the reset, though it would not start a
    // plain drag.
    press (c, alt);
    drag (c, c + juce::Point<float> (1.0f, 0.0f), alt);
    release (c, c + juce::Point<float> (1.0f, 0.0f), alt);
    EXPECT_EQ (log.freqResets, 1);
    press (c, alt); // out and back to the press point: still moved
    drag (c, c + juce::Point<float> (30.0f, 0.0f), alt);
    drag (c, c, alt);
    release (c, c, alt);
    EXPECT_EQ (log.freqResets, 1);

    // A drag whose release never arrived (the window lost the mouse) ends at the next press,
    // and when the overlay is hidden (another mode shown); a late release ends nothing more.
    const int ends = log.freqEnds;
    press (c);
    drag (c, c + juce::Point<float> (3.0f, 0.0f));
    drag (c, c + juce::Point<float> (40.0f, 0.0f));
    press ({ 5.0f, 5.0f });
    EXPECT_EQ (log.freqEnds, ends + 1);
    // A juce::Component starts out invisible and only notices a change of visibility, so it has to
    // be shown before hiding it can end the drag.
    overlay.setVisible (true);
    press (c);
    drag (c, c + juce::Point<float> (3.0f, 0.0f));
    drag (c, c + juce::Point<float> (40.0f, 0.0f));
    overlay.setVisible (false);
    EXPECT_EQ (log.freqEnds, ends + 2);
    release (c, c + juce::Point<float> (60.0f, 0.0f));
    EXPECT_EQ (log.freqEnds, ends + 2);
}

TEST_F (OverlayFixture, RingStepsAndRepaintEconomy)
{
    // The steps are even in decibels from -60 dB (0) to -6 dB (32): 0.03162 is -30 dB, and 30 / 54
    // * 32 = 17.8 rounds to 18. Silence has no logarithm and must still give 0.
    EXPECT_EQ (Overlay::ringStepOf (0.5f), 32);
    EXPECT_EQ (Overlay::ringStepOf (0.001f), 0);
    EXPECT_EQ (Overlay::ringStepOf (0.03162f), 18);
    EXPECT_EQ (Overlay::ringStepOf (0.0f), 0);

    setNotes ({ 0, 4, 7 });
    const float levels[5] = { 0.5f, 0.03162f, 1.0f, 1.0f, 1.0f };
    // Only the first three levels count: entries 3 and 4 stay 0 although 1.0 is passed for them.
    // Full level is held at the top step, 32.
    overlay.setRingLevels (3, levels);
    EXPECT_EQ (overlay.ringSteps(), (std::array<int, 5> { 32, 18, 32, 0, 0 }));
    overlay.clearRingLevels();
    EXPECT_EQ (overlay.ringSteps(), (std::array<int, 5> {}));

    // An equal view state changes nothing (the hot spots are not even rebuilt).
    const auto* before = overlay.hotSpots().data();
    // A copy, so the overlay has to compare by value to see that nothing changed.
    auto same = overlay.viewState();
    overlay.setViewState (same);
    EXPECT_EQ (overlay.hotSpots().data(), before);
}

TEST_F (OverlayFixture, Gallery)
{
    // Paints on a flat background and counts the pixels that differ from it, so a blank picture
    // fails before it is written to the gallery. The two colours must match.
    auto paint = [this] (const juce::String& state)
    {
        auto image = paintComponentToImage (overlay, 2.0f, juce::Colour (0xff111012));
        EXPECT_GT (countChangedPixels (image, juce::Colour (0xff111012)), 1000);
        writeGalleryImage (image, "resonator-overlay", state, 2.0f);
    };
    setNotes ({ 0, 3, 7, 10, 12 });
    const float levels[5] = { 0.5f, 0.1f, 0.02f, 0.0f, 0.3f };
    overlay.setRingLevels (5, levels);
    paint ("tuned-key");
    setNotes ({ 0, 4, 7, 0 }, 1, 43);
    paint ("tuned-midi");
    setNotes ({ 0, 2, 4 }, 2);
    paint ("tuned-scale");
    setNotes ({ 0 }, 0, 48, true);
    paint ("free");
}

// A drag in the overlay shows its hint in the feedback layer's banner, the dots as they read.
TEST_F (OverlayFixture, DragHintInTheBanner)
{
    VarnLookAndFeel look;
    juce::Component content;
    content.setLookAndFeel (&look);
    content.setSize (400, 240);
    // The content only borrows the overlay, which belongs to the fixture and outlives it.
    content.addAndMakeVisible (overlay);
    FeedbackLayer layer;
    layer.attachTo (content);
    setNotes ({ 0, 4, 7 });

    const auto from = keyCentre (52);
    // The events go to the layer, with the overlay as the component they happened on. The
    // overlay's own handlers are not called, so no note moves.
    layer.mouseDown (makeMouseEvent (overlay, { from }));
    layer.mouseDrag (makeMouseEvent (overlay, { from + juce::Point<float> (0.0f, -30.0f), {}, from, true }));
    ASSERT_TRUE (layer.isBannerShown());
    EXPECT_EQ (layer.getBannerText(),
               juce::String::fromUTF8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT"));
    writeGallery ("resonator-overlay", "drag-hint", content, 2.0f, juce::Colour (0xff111012));
    layer.mouseUp (makeMouseEvent (overlay, { from + juce::Point<float> (0.0f, -30.0f), {}, from, true }));
    layer.detach();
    // Lets go of the local look-and-feel while both objects still exist, as JUCE requires before
    // one is destroyed.
    content.setLookAndFeel (nullptr);
}
} // namespace varn::test
