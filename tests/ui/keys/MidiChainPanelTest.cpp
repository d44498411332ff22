// The MIDI CHAIN strip driven by synthesized mouse events: its layout, the block texts it reads
// from the parameters, reordering by drag as one named undo step, the LED switches, clicks that
// ask for a picker, RESET and the tips. Its states go to the gallery.
#include "KeysFixture.h"

#include "params/BareProcessor.h"
#include "params/ParameterHelp.h"
#include "params/SyncDivisions.h"
#include "ui/base/Palette.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/keys/MidiChainPanel.h"

namespace
{
using varn::MidiChainPanel;
using varn::test::makeMouseEvent;
using varn::test::MouseAt;

// Sends mouse events to one panel in its own coordinates and compares three things: the state the
// panel shows, the values the parameters hold and the steps the undo history gained.
// computeState() reads the parameters directly, while the shown state follows a host's write after
// refresh(), so tests that set parameters from outside call refresh() before using the mouse or
// painting. press() stores the point that drag() and release() pass on as the origin, so it has to
// come first. The last test paints the states and counts pixels.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// Counts starts and ends separately, so a gesture left open or opened twice shows in the numbers.
// A test holds it as a local while the fixture's processor outlives the test body, so it has to be
// removed from the parameter before the body ends.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends) += 1; }
    int begins = 0, ends = 0;
};

class ChainPanel : public varn::test::KeysFixture
{
protected:
    void SetUp() override
    {
        KeysFixture::SetUp();
        processor = makeProcessor();
        panel = std::make_unique<MidiChainPanel> (processor->parameters);
        // At this width the strip begins at x = 63, which puts the blocks' left edges at 103, 203
        // and 303.
        panel->setSize (500, 120);
    }

    // The mouse handlers are called through the base class, so they have the access
    // juce::Component gives them, whatever the panel declares.
    juce::Component& component() { return *panel; }
    void press (juce::Point<int> at) { downAt = at.toFloat(); component().mouseDown (makeMouseEvent (*panel, { downAt, left })); }
    void drag (juce::Point<int> at) { component().mouseDrag (makeMouseEvent (*panel, { at.toFloat(), left, downAt, true })); }
    void release (juce::Point<int> at)
    {
        // No button is passed because it is already up. The last value is true only when the
        // release point differs from the press point, so click() sends a release without movement.
        component().mouseUp (makeMouseEvent (*panel, { at.toFloat(), {}, downAt, at.toFloat() != downAt }));
    }
    void click (juce::Point<int> at) { press (at); release (at); }

    int steps() const { return processor->undoManager.getUndoDescriptions().size(); }
    juce::String lastStep() const { return processor->undoManager.getUndoDescription(); }
    int order() const { return varn::readArpOrder (processor->parameters); }

    std::unique_ptr<PALIXAudioProcessor> processor;
    // Declared after the processor so that it is destroyed first; it is built on the processor's
    // parameters.
    std::unique_ptr<MidiChainPanel> panel;
    juce::Point<float> downAt;
};

struct TreeWithoutChainParameters : BareProcessor
{
    juce::AudioProcessorValueTreeState tree { *this, nullptr, "P",
                                              { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "x", 1 }, "X", 0.0f, 1.0f, 0.0f) } };
};
} // namespace

TEST_F (ChainPanel, LayoutCentresTheStripAndLaysNarrowPanelsOutFromTheLeft)
{
    struct Case { int width, base; };
    // The cases fit a strip 375 px wide: (1109 - 375) / 2 = 367, (377 - 375) / 2 = 1, and the 62.5
    // of width 500 becomes 63. From 375 downwards the base stays at 0, so a narrow panel cuts the
    // strip off on the right and not on both sides.
    for (const auto c : { Case { 500, 63 }, Case { 375, 0 }, Case { 377, 1 }, Case { 374, 0 }, Case { 300, 0 }, Case { 1109, 367 } })
    {
        panel->setSize (c.width, 120);
        EXPECT_EQ (panel->contentBase(), c.base) << c.width;
        for (int p = 0; p < 3; ++p)
        {
            // Blocks of 86 px repeat every 100 px, leaving gaps of 14. The LED starts 65 px into
            // its block and 3 px down, so it lies wholly inside and its hit test has to win over
            // the block's.
            EXPECT_EQ (panel->blockArea (p), juce::Rectangle<int> (c.base + 40 + 100 * p, 30, 86, 58));
            EXPECT_EQ (panel->ledArea (p), juce::Rectangle<int> (c.base + 105 + 100 * p, 33, 18, 18));
        }
        // The key is placed from the panel's right edge and not from the strip's base. It starts
        // at y = 95, below the blocks, which end at 88.
        EXPECT_EQ (panel->getResetKey().getBounds(), juce::Rectangle<int> (c.width - 62, 95, 58, 22));
    }
    EXPECT_EQ (panel->getResetKey().getButtonText(), "RESET");
    EXPECT_TRUE (panel->getResetKey().isVisible());
    EXPECT_EQ (panel->getResetKey().getTooltip(),
               juce::String::fromUTF8 ("RESET MIDI CHAIN \xe2\x80\x94 put the order back to ARP \xe2\x86\x92 CHORD \xe2\x86\x92 SCALE (one undo step)"));
}

TEST_F (ChainPanel, BlockTextsFollowTheParameters)
{
    auto& p = *processor;
    auto s = panel->computeState();
    EXPECT_EQ (s.order, 0);
    EXPECT_EQ (s.stageOn, (std::array<bool, 3> { false, false, false }));
    EXPECT_EQ (s.blockText[0], "UP" + dot + "1/16");
    EXPECT_EQ (s.blockText[1], juce::String::fromUTF8 ("\xe2\x80\x94"));
    EXPECT_EQ (s.blockText[2], "C MAJOR" + dot + "SNAP");

    hostSet (p, "arp.on", 1.0f);
    hostSet (p, "scale.on", 1.0f);
    hostSet (p, "arp.order", 4.0f);
    hostSet (p, "arp.mode", 8.0f);
    hostSet (p, "arp.rate", 0.0f);
    // The slots hold semitones from the played note: 4, 7 and 11 match the preset shown as maj7.
    // Slots left at 0 don't count as notes.
    hostSet (p, "chord.iv0", 4.0f);
    hostSet (p, "chord.iv1", 7.0f);
    hostSet (p, "chord.iv2", 11.0f);
    hostSet (p, "scale.root", 10.0f);
    hostSet (p, "scale.type", 2.0f);
    hostSet (p, "scale.mode", 2.0f);
    s = panel->computeState();
    EXPECT_EQ (s.order, 4);
    // Both arrays are indexed by stage, not by place in the chain. In order 4 (SCALE > ARP >
    // CHORD) an array indexed by place would read true, true, false here.
    EXPECT_EQ (s.stageOn, (std::array<bool, 3> { true, false, true }));
    EXPECT_EQ (s.blockText[0], "CON & DIVERGE" + dot + palix::syncDivisionNameAt (0));
    EXPECT_EQ (s.blockText[1], "maj7");
    EXPECT_EQ (s.blockText[2], "A# HARM MINOR" + dot + "SHADE");

    // USER mode: the pattern's name once it has one.
    hostSet (p, "arp.mode", 18.0f);
    hostSet (p, "arp.rate", 28.0f);
    EXPECT_EQ (panel->computeState().blockText[0], "USER" + dot + "1/16");
    p.setArpPattern (palix::arp::Pattern::fromText ("0 2 . 1"), "Skip Walk");
    EXPECT_EQ (panel->computeState().blockText[0], "Skip Walk" + dot + "1/16");

    // A chord no preset has is written out; a USER chord's name once the panel holds it.
    hostSet (p, "chord.iv0", -5.0f);
    hostSet (p, "chord.iv1", 14.0f);
    hostSet (p, "chord.iv2", 0.0f);
    EXPECT_EQ (panel->computeState().blockText[1], "-5 +14");
    // The file lists 14 before -5 while the parameters hold -5 first, and the chord is still
    // recognised. The name appears once the loaded list is handed to the panel.
    put ("Chords", "Wide.json", R"({"name": "Wide", "intervals": [14, -5]})");
    panel->userChords = varn::loadUserChords();
    EXPECT_EQ (panel->computeState().blockText[1], "Wide");
    for (int i = 0; i < 6; ++i)
        hostSet (p, "chord.iv" + juce::String (i), 0.0f);
    EXPECT_EQ (panel->computeState().blockText[1], juce::String::fromUTF8 ("\xe2\x80\x94"));
}

TEST_F (ChainPanel, RefreshTakesWhatChangedAndAClearedTextComesBack)
{
    // This holds before any refresh(), so a new panel already shows the parameters' values.
    EXPECT_EQ (panel->shownState(), panel->computeState());
    hostSet (*processor, "chord.on", 1.0f);
    hostSet (*processor, "chord.iv0", 12.0f);
    // The host's write alone has not changed what is shown; refresh() brings it in.
    EXPECT_FALSE (panel->shownState().stageOn[1]);
    panel->refresh();
    EXPECT_TRUE (panel->shownState().stageOn[1]);

    // Only the shown text is blanked. The parameters stay as they are, so the next refresh() finds
    // a difference and restores the text, here the name for a single interval of 12.
    panel->clearBlockText (varn::chainStageChord);
    EXPECT_EQ (panel->shownState().blockText[1], "");
    panel->refresh();
    EXPECT_EQ (panel->shownState().blockText[1], "octave");
}

TEST (ChainPanelWithoutParameters, MissingParametersReadAsZero)
{
    TreeWithoutChainParameters bare;
    MidiChainPanel panel (bare.tree);
    const auto s = panel.computeState();
    EXPECT_EQ (s.order, 0);
    EXPECT_EQ (s.stageOn, (std::array<bool, 3> { false, false, false }));
    // A missing rate reads as index 0 and so names division 0, not the 1/16 that a processor's
    // default gives.
    EXPECT_EQ (s.blockText[0], "UP" + dot + palix::syncDivisionNameAt (0));
    EXPECT_EQ (s.blockText[1], juce::String::fromUTF8 ("\xe2\x80\x94"));
    EXPECT_EQ (s.blockText[2], "C MAJOR" + dot + "SNAP");
}

TEST_F (ChainPanel, DraggingArpToTheEndIsOneNamedStepInsideAGesture)
{
    GestureCounter gestures;
    auto* orderParameter = processor->parameters.getParameter ("arp.order");
    orderParameter->addListener (&gestures);
    const int before = steps();
    const auto first = panel->blockArea (0);

    // The block is grabbed 30 px from its left edge and keeps that offset, so in the drags below
    // the floating block's left edge is the mouse's x minus 30.
    press ({ first.getX() + 30, 70 });
    drag ({ first.getX() + 33, 70 }); // under 5 px: nothing yet
    EXPECT_EQ (panel->getDraggedStage(), -1);
    // The left edge is now 120 px from the first slot. At 100 px a slot that is 1.2, which rounds
    // to position 1 for ARP. The mouse also moved 2 px down, but the floating block stays at y =
    // 30.
    drag ({ first.getX() + 30 + 120, 72 });
    EXPECT_EQ (panel->getDraggedStage(), varn::chainStageArp);
    EXPECT_EQ (panel->getPreviewOrder(), 2); // CHORD > ARP > SCALE
    EXPECT_EQ (panel->getFloatingBounds(), juce::Rectangle<int> (first.getX() + 120, 30, 86, 58));
    drag ({ first.getX() + 30 + 400, 72 }); // past the last slot: held at it
    // A move of 400 px is held at 200, the distance from the first slot to the last.
    EXPECT_EQ (panel->getFloatingBounds().getX(), first.getX() + 200);
    EXPECT_EQ (panel->getPreviewOrder(), 3);
    EXPECT_EQ (order(), 0); // nothing written while dragging
    EXPECT_EQ (steps(), before);

    release ({ first.getX() + 30 + 400, 72 });
    EXPECT_EQ (panel->getDraggedStage(), -1);
    EXPECT_EQ (order(), 3);
    EXPECT_EQ (panel->shownState().order, 3);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), "MIDI ORDER: CHORD > SCALE > ARP");
    // The single write on release is enclosed by one gesture, so a host sees one complete edit and
    // nothing from the drag itself.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    orderParameter->removeListener (&gestures);

    // The stage under the mouse follows the order: ARP is now the last block.
    const auto last = panel->blockArea (2);
    // The press falls on position 2, which the shown order now maps to ARP. Going 200 px left is
    // two slots, so ARP returns to position 0 and the chain to order 0.
    press ({ last.getX() + 20, 60 });
    drag ({ last.getX() - 180, 60 });
    EXPECT_EQ (panel->getDraggedStage(), varn::chainStageArp);
    release ({ last.getX() - 180, 60 });
    EXPECT_EQ (order(), 0);
    EXPECT_EQ (lastStep(), "MIDI ORDER: ARP > CHORD > SCALE");

    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_EQ (order(), 3);
}

TEST_F (ChainPanel, DropTargetRoundsHalvesToEven)
{
    // The block's left edge at a distance from the first slot, and the order that gives for ARP.
    struct Case { int distance, order; };
    // The distance divided by 100 gives the slot: 50 is 0.5 and stays at 0, 51 goes to 1, and 150
    // is 1.5 and goes to 2. Rounding halves up would already move ARP at 50. The last two cases
    // lie beyond the ends and are held at slots 0 and 2.
    for (const auto c : { Case { 49, 0 }, Case { 50, 0 }, Case { 51, 2 }, Case { 149, 2 }, Case { 150, 3 }, Case { 151, 3 },
                          Case { -40, 0 }, Case { 260, 3 } })
    {
        const auto first = panel->blockArea (0);
        press ({ first.getX() + 10, 60 });
        drag ({ first.getX() + 10 + c.distance, 60 });
        EXPECT_EQ (panel->getPreviewOrder(), c.order) << c.distance;
        // Returning before the release makes the drop land in ARP's own slot, so nothing is
        // written and the next case starts from order 0 again.
        drag ({ first.getX() + 10, 60 }); // back to where it began
        release ({ first.getX() + 10, 60 });
        EXPECT_EQ (order(), 0);
    }
}

TEST_F (ChainPanel, DragEndingWhereItBeganMakesNoStep)
{
    const int before = steps();
    const auto middle = panel->blockArea (1);
    press ({ middle.getX() + 40, 60 });
    // 40 px is well past the drag threshold, but CHORD's left edge is then at 1.4 slots, which
    // still rounds to its own slot 1.
    drag ({ middle.getX() + 80, 60 });
    EXPECT_EQ (panel->getPreviewOrder(), 0);
    drag ({ middle.getX() + 42, 60 });
    release ({ middle.getX() + 42, 60 });
    EXPECT_EQ (panel->getDraggedStage(), -1);
    EXPECT_EQ (order(), 0);
    EXPECT_EQ (steps(), before);
}

TEST_F (ChainPanel, ShortPressesAreClicksThatAskForThePicker)
{
    std::vector<std::pair<int, juce::Rectangle<int>>> opened;
    // The handler gets the stage, the panel itself as the source and the block's area in the
    // panel's coordinates, so an owner can place a picker beside the block.
    panel->onOpenStage = [&] (int stage, juce::Component& from, juce::Rectangle<int> area)
    {
        EXPECT_EQ (&from, panel.get());
        opened.emplace_back (stage, area);
    };
    // In this order blocks 0 and 2 hold stages 2 and 0, so passing the position in place of the
    // stage would fail the checks below. The refresh makes the shown order match before the
    // clicks.
    hostSet (*processor, "arp.order", 5.0f); // SCALE > CHORD > ARP
    panel->refresh();
    const int before = steps();

    click ({ panel->blockArea (0).getX() + 20, 80 });
    press ({ panel->blockArea (2).getX() + 20, 40 });
    drag ({ panel->blockArea (2).getX() + 23, 43 }); // 4.2 px rounds to 4: still a click
    release ({ panel->blockArea (2).getX() + 23, 43 });
    // Right and bottom edges of a JUCE rectangle are exclusive, so getRight() is the first pixel
    // past the block. Likewise the blocks cover rows 30 to 87, and 88 is already outside.
    click ({ panel->blockArea (1).getRight(), 60 }); // the gap right of a block is no block
    click ({ panel->blockArea (1).getX(), 88 });     // under the blocks
    click ({ panel->blockArea (1).getX(), 87 });     // the blocks' last row

    ASSERT_EQ (opened.size(), 3u);
    EXPECT_EQ (opened[0], std::make_pair (int (varn::chainStageScale), panel->blockArea (0)));
    EXPECT_EQ (opened[1], std::make_pair (int (varn::chainStageArp), panel->blockArea (2)));
    EXPECT_EQ (opened[2], std::make_pair (int (varn::chainStageChord), panel->blockArea (1)));
    EXPECT_EQ (steps(), before);

    // Without an owner's handler a click does nothing.
    panel->onOpenStage = nullptr;
    click ({ panel->blockArea (0).getX() + 20, 80 });
    EXPECT_EQ (steps(), before);
}

TEST_F (ChainPanel, LedTogglesItsStageAsOneStepAndNeverDrags)
{
    GestureCounter gestures;
    auto* chordOn = processor->parameters.getParameter ("chord.on");
    chordOn->addListener (&gestures);
    bool opened = false;
    panel->onOpenStage = [&] (int, juce::Component&, juce::Rectangle<int>) { opened = true; };
    const int before = steps();
    const auto led = panel->ledArea (1); // CHORD in order 0

    // The bottom right corner is exclusive, so one pixel back in each direction is the last point
    // that still hits the LED.
    press (led.getBottomRight() - juce::Point<int> (1, 1));
    // Moving 150 px would drag a block by more than a slot. A press that began on the LED starts
    // no drag, and the stage is switched even though the release is far away from it.
    drag ({ led.getX() - 150, 60 });
    EXPECT_EQ (panel->getDraggedStage(), -1);
    release ({ led.getX() - 150, 60 });
    EXPECT_EQ (order(), 0);
    EXPECT_FALSE (opened);
    EXPECT_GT (plain (*processor, "chord.on"), 0.5f);
    EXPECT_TRUE (panel->shownState().stageOn[1]);
    EXPECT_EQ (steps(), before + 1);
    EXPECT_EQ (lastStep(), varn::parameterTitle ("chord.on", &processor->parameters));
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // The top left corner is inclusive, so this click hits the LED as well. It switches the stage
    // off in a second step, and undoing that step alone turns it on again.
    click (led.getTopLeft());
    EXPECT_LT (plain (*processor, "chord.on"), 0.5f);
    EXPECT_EQ (steps(), before + 2);
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_GT (plain (*processor, "chord.on"), 0.5f);

    // Just outside the LED square is the block: a click.
    click ({ led.getX() - 1, led.getY() });
    EXPECT_TRUE (opened);
    chordOn->removeListener (&gestures);
}

TEST_F (ChainPanel, ResetPutsTheOrderBackAsOneStepOnlyWhenNeeded)
{
    auto& key = panel->getResetKey();
    auto pressKey = [&key]
    {
        // The middle of the 58 x 22 key, in the key's own coordinates, because the events go
        // straight to the key and not through the panel.
        const juce::Point<float> centre (29.0f, 11.0f);
        static_cast<juce::Component&> (key).mouseDown (makeMouseEvent (key, { centre, left }));
        static_cast<juce::Component&> (key).mouseUp (makeMouseEvent (key, { centre, {} }));
    };
    const int before = steps();
    pressKey();
    // The order is already 0, so pressing the key adds no step.
    EXPECT_EQ (steps(), before);

    ASSERT_TRUE (varn::setArpOrder (processor->parameters, 3, {}));
    pressKey();
    EXPECT_EQ (order(), 0);
    EXPECT_EQ (panel->shownState().order, 0);
    // One step comes from setting order 3 and one from the reset. The reset carries its own name
    // instead of the name of the order it restores.
    EXPECT_EQ (steps(), before + 2);
    EXPECT_EQ (lastStep(), "MIDI ORDER: RESET");
}

TEST_F (ChainPanel, TipsNameWhatIsUnderTheMouse)
{
    hostSet (*processor, "arp.order", 2.0f); // CHORD > ARP > SCALE
    panel->refresh();
    const auto sep = varn::tipSeparator();
    const int base = panel->contentBase();

    EXPECT_EQ (panel->tooltipAt ({ 480, 100 }), panel->resetTip());
    // The LED lies inside the block, so a point at its centre belongs to both; the LED's tip is
    // the one expected. In order 2 position 1 holds ARP, which shows that tips go by the chain's
    // order.
    EXPECT_EQ (panel->tooltipAt (panel->ledArea (1).getCentre()),
               "ARP ON / OFF" + sep + "turns the arp stage on or off (the same switch as on the keyboard bar)");
    EXPECT_EQ (panel->tooltipAt (panel->blockArea (1).getTopLeft()),
               "ARP (MIDI CHAIN)" + sep
                   + juce::String::fromUTF8 ("a stage the notes you play go through, in this order, before they reach the oscs "
                                             "\xc2\xb7 drag it sideways to change the order, click = open its picker \xc2\xb7 now: UP")
                   + dot + "1/16");
    EXPECT_TRUE (panel->tooltipAt (panel->blockArea (0).getCentre()).startsWith ("CHORD (MIDI CHAIN)" + sep));
    EXPECT_TRUE (panel->tooltipAt (panel->ledArea (2).getCentre()).startsWith ("SCALE ON / OFF" + sep + "turns the scale stage"));
    // Both points are inside the 375 px strip but beside the blocks, which span base + 40 to base
    // + 326: 2 is left of the first block, 372 right of the last.
    EXPECT_EQ (panel->tooltipAt ({ base + 2, 40 }), "IN" + sep + "the notes you play: the on-screen keys and MIDI");
    EXPECT_EQ (panel->tooltipAt ({ base + 372, 87 }), "OSC" + sep + "what is left after the chain goes to the four oscs (their voices)");
    EXPECT_TRUE (panel->tooltipAt ({ 10, 100 }).startsWith ("MIDI CHAIN" + sep + "ARP, CHORD and SCALE process the notes"));
    EXPECT_EQ (panel->tooltipAt ({ 10, 20 }), "");

    std::vector<juce::String> keys;
    panel->visitRegions ([&keys] (juce::Rectangle<int>, const juce::String& key, const juce::String&) { keys.push_back (key); });
    // The stage keys come in chain order, CHORD, ARP, SCALE, and not in the order of the stage
    // numbers.
    EXPECT_EQ (keys, (std::vector<juce::String> { "RESET", "CHORD", "ARP", "SCALE", "CHORD", "ARP", "SCALE", "IN", "OSC", "DRAG" }));
}

TEST_F (ChainPanel, PicturesOfItsStates)
{
    const auto background = varn::chassis;
    // Paints the panel as it is now, checks that the picture's file was written and returns the
    // image for comparison. The calls at scale 2 only feed the gallery, so their result is
    // dropped.
    const auto shot = [&] (const juce::String& name, float scale)
    {
        const auto image = varn::test::paintComponentToImage (*panel, scale, background);
        EXPECT_TRUE (varn::test::writeGalleryImage (image, "midichain", name, scale).existsAsFile());
        return image;
    };

    // Taken before any parameter changes, because it is the baseline for the pixel counts below.
    const auto idle = shot ("off", 1.0f);
    shot ("off", 2.0f);

    hostSet (*processor, "arp.on", 1.0f);
    hostSet (*processor, "chord.on", 1.0f);
    hostSet (*processor, "scale.on", 1.0f);
    hostSet (*processor, "arp.mode", 12.0f);
    hostSet (*processor, "chord.iv0", 3.0f);
    hostSet (*processor, "chord.iv1", 7.0f);
    hostSet (*processor, "chord.iv2", 10.0f);
    hostSet (*processor, "chord.iv3", 14.0f);
    hostSet (*processor, "chord.iv4", 17.0f);
    hostSet (*processor, "scale.root", 9.0f);
    hostSet (*processor, "scale.type", 9.0f);
    panel->refresh();
    const auto lit = shot ("on", 1.0f);
    shot ("on", 2.0f);

    // Lit LEDs and stage names differ from the idle picture, inside the blocks only.
    EXPECT_GT (varn::test::countDifferingPixels (idle, lit, 8), 100);
    for (int p = 0; p < 3; ++p)
    {
        const auto led = panel->ledArea (p);
        EXPECT_GT (varn::test::countDifferingPixels (idle.getClippedImage (led), lit.getClippedImage (led), 8), 10) << p;
    }
    const juce::Rectangle<int> title (0, 0, 160, 28);
    // Tolerance 0 and a count of 0 require the title area to be identical, so lighting the stages
    // may not touch it at all.
    EXPECT_EQ (varn::test::countDifferingPixels (idle.getClippedImage (title), lit.getClippedImage (title), 0), 0);

    const auto first = panel->blockArea (0);
    press ({ first.getX() + 30, 60 });
    // 135 px is 1.35 slots, so ARP would land at position 1 and the release below gives order 2.
    // The pictures have to be taken before that release, while the block still floats.
    drag ({ first.getX() + 30 + 135, 64 });
    const auto dragging = shot ("dragging", 1.0f);
    shot ("dragging", 2.0f);
    // The floating block carries the accent outline along its top edge.
    const auto floating = panel->getFloatingBounds();
    EXPECT_EQ (floating.getX(), first.getX() + 135);
    int accentPixels = 0;
    // Skipping 12 px on the left and 2 on the right leaves 72 of the block's 86 px. More than 60
    // of them must be strongly red with little green and blue, which allows for some blended
    // pixels.
    for (int x = floating.getX() + 12; x < floating.getRight() - 2; ++x)
    {
        const auto c = dragging.getPixelAt (x, floating.getY());
        accentPixels += c.getRed() > 150 && c.getGreen() < 130 && c.getBlue() < 60;
    }
    EXPECT_GT (accentPixels, 60);
    release ({ first.getX() + 30 + 135, 64 });
    EXPECT_EQ (order(), 2);
    shot ("reordered", 1.0f);

    // At 300 px the base is 0 and the third block spans 240 to 326, so this picture shows it cut
    // off at the right edge.
    panel->setSize (300, 120);
    shot ("narrow", 1.0f);
}
