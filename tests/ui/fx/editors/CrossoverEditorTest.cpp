// The MULTIBAND crossover editor on a real strip: handles and readouts drag the crossovers
// (kept an octave apart, live modulation allowed for), typed values keep the pair in order,
// alt-clicks reset, the SOLO chips toggle the mask, and "mod:" drops add modulation rows,
// each edit one named undo step.
#include "../PageFixture.h"

#include "engine/fx/units/Multiband.h"
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/fx/editors/CrossoverEditor.h"

#include <cmath>

using namespace varn;
using namespace varn::test;

namespace
{
using Overlay = FxSlotStrip::MbOverlay;
// These are the default modifiers of press(), drag(), release() and click(), so a gesture that
// names none is a plain left-button one.
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
// ALT is combined with the left button, so the editor receives a left press with ALT held; the
// modifier alone would describe an event with no button down.
const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

// A page whose slot 0 holds a MULTIBAND unit. The helpers call the overlay's mouse methods
// directly, so no window is needed for a gesture. Read the results back either as the overlay's
// own fields in Hz or as the stored parameter lanes: lane 6 is the LOW crossover, lane 7 the HIGH
// one and lane 8 the SOLO mask.
struct MultibandStrip : public HostedPageFixture
{
    void SetUp() override
    {
        HostedPageFixture::SetUp();
        setType (*proc, 0, fxt::multiband);
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        // The type and the raw values are written first, so the page is refreshed once with all of
        // them in place.
        refresh();
        // Clearing the history last lets a test read canUndo() and the list of steps as the result
        // of its own edits, without whatever the setup left behind.
        proc->undoManager.clearUndoHistory();
    }
    // Looked up through the page on each call, so neither this nor overlay() may be used once a
    // test has reset the page.
    FxSlotStrip& strip() { return page->strip (0); }
    Overlay& overlay() { return *strip().mbOverlay; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    // The stored normalised value (0 to 1) as the host sees it, without live modulation.
    // overlay().low and high are what the editor shows, in Hz and with modulation, so the two can
    // differ.
    float lane (int i) { return proc->parameters.getParameter ("fx.0.p" + juce::String (i))->getValue(); }
    // Writes the parameter and syncs the strip in the same call, so the overlay's fields and
    // handle positions are current when it returns.
    void setLane (int i, float v)
    {
        setRaw (*proc, "fx.0.p" + juce::String (i), v);
        strip().syncFromModel();
    }
    // Worked out from the crossover's frequency at the moment of the call. A point stored before a
    // drag keeps the old place, which is why tests store the start of a gesture but call this
    // again for the next one.
    juce::Point<float> handle (int k) { return { overlay().xForHz (overlay().crossoverHz (k)), overlay().scene.plot.getCentreY() }; }

    void press (juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        // Kept for the drag() and release() that follow, whose events must say where the gesture
        // began. A press that misses its release leaves it in place until the next press.
        down = p;
        overlay().mouseDown (makeMouseEvent (overlay(), { p, mods, p }));
    }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        overlay().mouseDrag (makeMouseEvent (overlay(), { p, mods, down, true }));
    }
    // An unhurried release, 400 ms after the press, flagged as the framework flags it.
    void release (juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        varn::test::MouseAt at { p, mods, down };
        // JUCE flags a press held for more than 300 ms as dragged even when the mouse stayed
        // still. At 400 ms, every click() here therefore also checks that the editor still accepts
        // a slow click, so do not shorten it.
        at.heldMs = 400;
        overlay().mouseUp (makeMouseEvent (overlay(), at));
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods = left)
    {
        press (p, mods);
        release (p, mods);
    }
    juce::Point<float> down;
};
} // namespace

TEST_F (MultibandStrip, LiesOverTheBandPictureWithItsRectangles)
{
    // overlay() dereferences this pointer, so the test has to stop here if the strip made no
    // editor.
    ASSERT_NE (strip().mbOverlay, nullptr);
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), strip().visual.getBounds());
    const auto& s = overlay().scene;
    EXPECT_FALSE (s.plot.isEmpty());
    for (const auto& r : s.chips)
        EXPECT_FALSE (r.isEmpty());
    for (const auto& r : s.readouts)
        EXPECT_FALSE (r.isEmpty());
    EXPECT_FLOAT_EQ (overlay().low, 120.0f);
    EXPECT_FLOAT_EQ (overlay().high, 2500.0f);
    // The axis is logarithmic from 20 Hz at the plot's left edge to 20 kHz at its right. That is a
    // factor of 1000 across the width, so the middle of the plot is about 632 Hz.
    EXPECT_NEAR (overlay().xForHz (20.0f), s.plot.getX(), 1e-3);
    EXPECT_NEAR (overlay().xForHz (20000.0f), s.plot.getRight(), 1e-3);

    // Handles, readouts and chips take clicks; the rest of the picture keeps them.
    const auto h = handle (0);
    // The grab area is not centred on the line: 6 px to the left still takes the handle while 6 px
    // to the right misses it. Swapping the signs would fail both checks.
    EXPECT_EQ (overlay().crossoverHandleAt (h.translated (-6.0f, 0)), 0);
    EXPECT_EQ (overlay().crossoverHandleAt (h.translated (6.0f, 0)), -1);
    EXPECT_EQ (overlay().readoutAt (s.readouts[1].getCentre()), 1);
    EXPECT_EQ (overlay().soloChipAt (s.chips[2].getCentre()), 2);
    EXPECT_TRUE (overlay().hitTest ((int) h.x, (int) h.y));
    // 400 Hz lies well clear of both handles: on the logarithmic axis it is about 43% across the
    // plot, against 26% for 120 Hz and 70% for 2500 Hz.
    const auto empty = juce::Point<float> (overlay().xForHz (400.0f), s.plot.getCentreY());
    EXPECT_FALSE (overlay().hitTest ((int) empty.x, (int) empty.y));

    setType (*proc, 0, fxt::delay);
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (MultibandStrip, GoesWhenTheKnobBuildHidesTheVisual)
{
    // Too narrow for a picture: the build hides the visual and the editor over it.
    const auto wide = strip().getBounds();
    // Checked before the resize, so that the hidden state below is known to come from the narrow
    // width and not from an editor that was hidden all along.
    ASSERT_TRUE (overlay().isVisible());
    strip().setSize (80, wide.getHeight());
    EXPECT_FALSE (strip().visual.isVisible());
    EXPECT_FALSE (overlay().isVisible());
    writeGallery ("multiband-crossovers", "too-narrow-for-a-picture", strip(), 2.0f, juce::Colour (0xff111012));

    // Going back to the old bounds has to undo the hiding and also place the editor over the
    // rebuilt picture again, hence the second comparison of bounds.
    strip().setBounds (wide);
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), strip().visual.getBounds());
}

TEST_F (MultibandStrip, SoloChipsToggleTheMask)
{
    // Reads the scene on every call, so a click lands on the chip where the current picture has
    // it.
    const auto chip = [this] (int band) { return overlay().scene.chips[(size_t) band].getCentre(); };
    click (chip (0));
    EXPECT_EQ (lastStep(), "FX: MULTIBAND SOLO LOW ON");
    // The mask is stored as the middle of one of eight steps, rotated by four. LOW alone is mask
    // 1: (1 + 4) % 8 = 5, and 5/8 + 1/16 = 0.6875.
    EXPECT_FLOAT_EQ (lane (8), 0.6875f);
    EXPECT_EQ (overlay().soloMask, 1);
    click (chip (0));
    EXPECT_EQ (lastStep(), "FX: MULTIBAND SOLO LOW OFF");
    // An empty mask goes back to exactly 0.5, the lower edge of its step and not the middle at
    // 0.5625.
    EXPECT_FLOAT_EQ (lane (8), 0.5f);
    for (int band : { 0, 1, 2 })
        click (chip (band));
    EXPECT_EQ (overlay().soloMask, 7);                   // all three soloed is allowed
    EXPECT_EQ (lastStep(), "FX: MULTIBAND SOLO HIGH ON");
    for (int mask = 0; mask < 8; ++mask)
    {
        // The same rule for all eight masks. Mask 3 gives 7/8 + 1/16 = 0.9375; mask 4 wraps round
        // to 0/8 + 1/16 = 0.0625; mask 0 is the exception at 0.5. Each value must decode back to
        // its mask.
        const float v = mask == 0 ? 0.5f : (float) ((mask + 4) % 8) / 8.0f + 1.0f / 16.0f;
        EXPECT_EQ (palix::fx::centredStep8 (v), mask);
    }
    // The very top of the range has no step of its own: 1.0 must count as part of the last step,
    // the one 0.9375 is in, and so decode to mask 3.
    setLane (8, 1.0f);
    EXPECT_EQ (overlay().soloMask, 3);                   // LOW and MID

    // A press on one chip released on another toggles nothing; a right-click neither.
    proc->undoManager.clearUndoHistory();
    press (chip (0));
    release (chip (1));
    click (chip (0), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (proc->undoManager.canUndo());
}

// A crossover drag whose release never arrived (the window lost the mouse) ends at the next
// press as its own step, and the press does what it was aimed at: here a SOLO chip's click.
TEST_F (MultibandStrip, APressAfterALostReleaseEndsTheDragFirst)
{
    const auto start = handle (0);
    // No release() follows on purpose; the next press arrives while the overlay still believes it
    // is dragging.
    press (start);
    drag (start.translated (30.0f, 0));
    const float dragged = overlay().low;
    // Makes sure the drag really moved LOW away from its 120 Hz. Otherwise the comparison at the
    // end would also pass if the lost drag had been thrown away.
    ASSERT_GT (dragged, 130.0f);
    click (overlay().scene.chips[0].getCentre());
    EXPECT_EQ (overlay().soloMask, 1);
    EXPECT_EQ (overlay().draggedCrossover, -1);
    // The list runs from the newest step to the oldest, so the chip's click comes first and the
    // drag it ended comes second.
    const auto history = proc->undoManager.getUndoDescriptions();
    ASSERT_EQ (history.size(), 2) << history.joinIntoString (" | ");
    EXPECT_EQ (history[0], "FX: MULTIBAND SOLO LOW ON");
    EXPECT_EQ (history[1], "FX: MULTIBAND XOVER LOW");
    EXPECT_NEAR (overlay().low, dragged, 0.5f);
}

// A handle drag whose release never arrived ends as its release would when the page is
// hidden and when the strip goes (the editor closing): one step each; a late release adds
// nothing.
TEST_F (MultibandStrip, ADragWithoutItsReleaseEndsWhenThePageIsHiddenOrTheStripGoes)
{
    const auto start = handle (0);
    press (start);
    drag (start.translated (30.0f, 0));
    // Hiding the page has to end the drag at once: the checks that follow run before any release
    // is sent.
    page->setVisible (false);
    EXPECT_EQ (overlay().draggedCrossover, -1);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER LOW");
    const float dragged = overlay().low;
    // These events belong to a drag that has already ended. If the overlay still acted on them,
    // LOW would move on by another 50 px or a second step would appear.
    drag (start.translated (80.0f, 0));
    release (start.translated (80.0f, 0));
    EXPECT_NEAR (overlay().low, dragged, 0.5f);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    page->setVisible (true);

    proc->undoManager.clearUndoHistory();
    press (handle (0));
    drag (handle (0).translated (-20.0f, 0));
    // The page goes while a drag is still open. After the reset strip() and overlay() have nothing
    // to reach, so the remaining checks read the processor alone.
    host->removeChildComponent (page.get());
    page.reset();
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER LOW");
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
}

TEST_F (MultibandStrip, HandleDragsKeepThePairAnOctaveApart)
{
    // With HIGH at 1000 Hz, LOW may rise no further than 500 Hz, which gives the drag below a
    // limit that lies well inside the plot.
    setLane (7, palix::fx::multibandHighNorm (1000.0f));
    EXPECT_NEAR (overlay().high, 1000.0f, 0.5f);
    proc->undoManager.clearUndoHistory();

    // Pressed and released without a move: no step.
    click (handle (0));
    EXPECT_FALSE (proc->undoManager.canUndo());

    const auto plot = overlay().scene.plot;
    const auto start = handle (0);
    press (start);
    EXPECT_EQ (overlay().draggedCrossover, 0);
    drag (start.translated (20.0f, 0));
    // Goes far past the right edge, where the position alone would ask for the top of the axis;
    // the octave rule has to win. The earlier move of 20 px makes the gesture several changes
    // long, so the undo below can show that they were joined into one step.
    drag ({ plot.getRight() + 50.0f, start.y });
    release ({ plot.getRight() + 50.0f, start.y }, left);
    EXPECT_NEAR (overlay().low, 500.0f, 0.5f);           // half of HIGH
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER LOW");
    EXPECT_EQ (overlay().draggedCrossover, -1);
    proc->undoManager.undo();
    EXPECT_NEAR (overlay().low, 120.0f, 0.5f);           // the whole drag was one step

    // The mirrored case: with LOW at 400 Hz, a HIGH dragged off the left edge must stop at 800 Hz.
    setLane (6, palix::fx::multibandLowNorm (400.0f));
    const auto high = handle (1);
    press (high);
    drag ({ plot.getX() - 30.0f, high.y });
    release ({ plot.getX() - 30.0f, high.y }, left);
    EXPECT_NEAR (overlay().high, 800.0f, 0.5f);          // twice LOW
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER HIGH");

    // The readout drags vertically; SHIFT moves a tenth as far.
    const float before = overlay().high;
    const auto readout = overlay().scene.readouts[1].getCentre();
    press (readout);
    EXPECT_TRUE (overlay().dragByReadout);
    drag (readout.translated (0, -10.0f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // The inverse of xForHz(). Ten pixels up with SHIFT count as one pixel to the right, so the
    // expected value is the frequency one pixel beyond the old one. On a plot 300 px wide that is
    // about 2.3% higher, so the 0.2% tolerance can tell it from no movement at all.
    const float expected = 20.0f * std::pow (1000.0f, (overlay().xForHz (before) + 1.0f - plot.getX()) / plot.getWidth());
    EXPECT_NEAR (overlay().high, expected, expected * 0.002f);
    release (readout, left);
}

TEST_F (MultibandStrip, ModulatedCrossoverLandsUnderTheMouse)
{
    strip().liveValid = true;
    // The offsets are numbered one higher than the lanes: entry 7 belongs to p6, entry 8 to p7.
    // The stored value stays 0.5 (120 Hz) while the shown one follows 0.5 + 0.1 = 0.6.
    strip().liveOffsets[7] = 0.1f;                       // p6 modulated up
    strip().syncFromModel();
    EXPECT_NEAR (overlay().low, palix::fx::multibandLowHz (0.6f), 0.05f);
    // The overlay keeps the value as set beside the modulated one; a drag has to write the former
    // while the handle shows the latter.
    EXPECT_NEAR (overlay().lowSet, 120.0f, 0.05f);

    const auto start = handle (0);
    press (start);
    const float target = overlay().xForHz (300.0f);
    drag ({ target, start.y });
    // The handle must land where the mouse is, at 300 Hz with modulation included. So the offset
    // of 0.1 is taken off before the value is stored, and the modulation then puts it back on.
    EXPECT_NEAR (lane (6), palix::fx::multibandLowNorm (300.0f) - 0.1f, 1e-4);
    EXPECT_NEAR (overlay().low, 300.0f, 0.5f);
    release ({ target, start.y }, left);
    strip().liveValid = false;
}

TEST_F (MultibandStrip, AltClickResetsOnlyWithoutMovement)
{
    // Away from the default, so that a reset which should not happen would show as a changed
    // value.
    setLane (6, 0.8f);
    proc->undoManager.clearUndoHistory();
    const auto h = handle (0);
    press (h, alt);
    release (h.translated (8.0f, 0), alt);         // turned into a move: nothing
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_FLOAT_EQ (lane (6), 0.8f);
    press (h, alt);
    drag (h.translated (30.0f, 0), alt);
    drag (h, alt);
    release (h, alt);                               // a move that came back: nothing either
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_FLOAT_EQ (lane (6), 0.8f);
    click (h, alt);
    EXPECT_EQ (lastStep(), "FX: MULTIBAND RESET XOVER LOW");
    // Compared with the parameter's own default, so the test keeps working if that default
    // changes.
    EXPECT_FLOAT_EQ (lane (6), proc->parameters.getParameter ("fx.0.p6")->getDefaultValue());
    proc->undoManager.clearUndoHistory();
    click (handle (0), alt);                             // already at the default: no step
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (MultibandStrip, TypedValuesKeepThePairInOrder)
{
    setLane (6, palix::fx::multibandLowNorm (600.0f));
    setLane (7, palix::fx::multibandHighNorm (5000.0f));
    proc->undoManager.clearUndoHistory();

    // LOW is 600 Hz, so 800 would put the pair less than an octave apart. The typed value is not
    // refused but raised to 2 x 600 = 1200 Hz, and LOW stays as it is.
    EXPECT_TRUE (strip().applyCrossoverText (1, "800"));
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER HIGH");
    EXPECT_NEAR (palix::fx::multibandHighHz (lane (7)), 1200.0f, 0.5f);
    // A "k" multiplies by a thousand. 200 Hz is below half of HIGH, so it is taken unchanged and
    // leaves LOW free to be typed too high next.
    EXPECT_TRUE (strip().applyCrossoverText (0, "0.2k"));
    EXPECT_NEAR (palix::fx::multibandLowHz (lane (6)), 200.0f, 0.5f);
    proc->undoManager.clearUndoHistory();
    EXPECT_TRUE (strip().applyCrossoverText (0, "700hz"));
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER LOW");
    EXPECT_NEAR (palix::fx::multibandLowHz (lane (6)), 600.0f, 0.5f); // half of the HIGH 1200

    // Typed values ignore live modulation: the pair is kept against the LOW as set (600 Hz),
    // not against the modulated one (above 1.7 kHz).
    strip().liveValid = true;
    strip().liveOffsets[7] = 0.3f;
    // 1300 Hz is accepted as typed because it is above 2 x 600 = 1200 Hz. Measured against the
    // modulated LOW, it would have been raised to more than 3.4 kHz.
    EXPECT_TRUE (strip().applyCrossoverText (1, "1.3k"));
    EXPECT_NEAR (palix::fx::multibandHighHz (lane (7)), 1300.0f, 0.5f);
    strip().liveValid = false;

    proc->undoManager.clearUndoHistory();
    // Empty text, blanks, words and "nan" all return false and leave no step; "nan" is listed
    // because many number parsers accept it.
    for (const char* refused : { "", "   ", "loud", "nan" })
        EXPECT_FALSE (strip().applyCrossoverText (0, refused)) << refused;
    EXPECT_FALSE (proc->undoManager.canUndo());
}

TEST_F (MultibandStrip, FrequencyBoxOverTheReadout)
{
    HeadlessWindow window (1109, 760);
    // The box is checked for keyboard focus further down, which JUCE gives only to components that
    // are showing in a window.
    window.addAndMakeVisible (*host);
    const auto readout = overlay().scene.readouts[0];
    overlay().mouseDoubleClick (makeMouseEvent (overlay(), { readout.getCentre() }));
    ASSERT_NE (strip().typeInBox, nullptr);
    EXPECT_EQ (strip().typeInTarget, 100);
    auto& box = *strip().typeInBox;
    EXPECT_TRUE (box.getTooltip().startsWith ("TYPE A FREQUENCY"));
    // Six pixels wider than the readout rounded up, but at least 46. A readout 38.2 px wide gives
    // 39 + 6 = 45 and so 46; one of 50.3 px gives 57.
    EXPECT_EQ (box.getWidth(), std::max ((int) std::ceil (readout.getWidth()) + 6, 46));
    EXPECT_EQ (box.getHeight(), 17);
    // The readout is measured inside the overlay while the box is a child of the strip, so the
    // overlay's own x is added before the box is centred.
    EXPECT_EQ (box.getX(), overlay().getX() + (int) std::floor (readout.getCentreX()) - box.getWidth() / 2);
    const auto initial = box.getText();

    // The box opens with its text selected, so what the user types replaces it.
    EXPECT_TRUE (box.hasKeyboardFocus (false));
    EXPECT_EQ (box.getHighlightedRegion(), juce::Range<int> (0, initial.length()));
    writeGallery ("multiband-crossovers", "frequency-box-selected", strip(), 2.0f, juce::Colour (0xff111012));
    for (const char c : { '5', '0', '0' })
        box.keyPressed (juce::KeyPress (c, juce::ModifierKeys(), (juce::juce_wchar) c));
    EXPECT_EQ (box.getText(), "500");
    box.onReturnKey();
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER LOW");
    EXPECT_NEAR (overlay().low, 500.0f, 0.5f);
    proc->undoManager.undo();
    EXPECT_NEAR (overlay().low, 120.0f, 0.5f);

    overlay().mouseDoubleClick (makeMouseEvent (overlay(), { readout.getCentre() }));
    ASSERT_NE (strip().typeInBox, nullptr);
    // The earlier reference belongs to a box that is gone; each double-click makes a new one. This
    // reference in turn must not be used after its return key, which removes the box.
    auto& again = *strip().typeInBox;
    EXPECT_EQ (again.getText(), initial);

    // The unchanged text only closes the box.
    proc->undoManager.clearUndoHistory();
    again.onReturnKey();
    EXPECT_EQ (strip().typeInBox, nullptr);
    EXPECT_FALSE (proc->undoManager.canUndo());

    overlay().mouseDoubleClick (makeMouseEvent (overlay(), { handle (0) }));
    ASSERT_NE (strip().typeInBox, nullptr);
    // Without a change notification, so the text counts only once a key ends the entry. Escape has
    // to drop it, while the same text with return below becomes a step.
    strip().typeInBox->setText ("250hz", false);
    strip().typeInBox->onEscapeKey();
    EXPECT_FALSE (proc->undoManager.canUndo());

    overlay().mouseDoubleClick (makeMouseEvent (overlay(), { handle (0) }));
    strip().typeInBox->setText ("250hz", false);
    strip().typeInBox->onReturnKey();
    EXPECT_EQ (lastStep(), "FX: MULTIBAND XOVER LOW");
    EXPECT_NEAR (overlay().low, 250.0f, 0.5f);
    EXPECT_NE (initial, "250hz");
    // The host belongs to the fixture and outlives the window, so it is taken out before the
    // window is destroyed at the end of the test.
    window.removeChildComponent (host.get());
}

TEST_F (MultibandStrip, RightClicksAndModulationDrops)
{
    int menus = -1;
    // Put in place of the strip's own handler, so that a right-click reports its crossover here
    // and opens no popup menu. It refers to a local variable, so no right-click may follow once
    // the test has returned.
    overlay().onCrossoverMenu = [&menus] (int k) { menus = k; };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const auto empty = juce::Point<float> (overlay().xForHz (400.0f), overlay().scene.plot.getCentreY());
    press (empty, right);
    EXPECT_EQ (menus, -1);
    press (handle (1), right);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (overlay().draggedCrossover, -1);          // a right-click never drags

    juce::Component source;
    const auto details = [&source] (const juce::String& text, juce::Point<float> at) {
        return juce::DragAndDropTarget::SourceDetails (text, &source, at.toInt());
    };
    EXPECT_FALSE (overlay().isInterestedInDragSource (details ("fxslot:3", handle (0))));
    EXPECT_TRUE (overlay().isInterestedInDragSource (details ("mod:3", handle (0))));
    overlay().itemDragMove (details ("mod:3", handle (1).translated (3.0f, 0)));
    EXPECT_EQ (overlay().dropHighlight, 1);
    // A readout takes a drop just as its handle does, and the highlight moves from one crossover
    // to the other without a drop or an exit in between.
    overlay().itemDragMove (details ("mod:3", overlay().scene.readouts[0].getCentre()));
    EXPECT_EQ (overlay().dropHighlight, 0);
    overlay().itemDropped (details ("mod:3", overlay().scene.readouts[0].getCentre()));
    EXPECT_EQ (overlay().dropHighlight, -1);

    auto& store = host->getModAssignStore();
    // Delivers the store's change message now. The overlay's modulated flags are read right after,
    // and a test runs no message loop that would bring it.
    store.dispatchPendingMessages();
    ASSERT_EQ (store.rowsForTarget ("fx.0.p6").size(), 1u);
    EXPECT_EQ (store.rowsForTarget ("fx.0.p6")[0].modIdx, 3);
    EXPECT_TRUE (overlay().modulated[0]);
    EXPECT_FALSE (overlay().modulated[1]);
    juce::String tip;
    overlay().visitRegions ([&tip] (juce::Rectangle<int>, const juce::String& name, const juce::String& t) {
        if (name == "XOVER LOW READOUT")
            tip = t;
    });
    EXPECT_TRUE (tip.startsWith ("XOVER LOW \xe2\x80\x94 the crossover's frequency (now 120HZ, moving with its modulation)."));
}

TEST_F (MultibandStrip, Gallery)
{
    const auto shoot = [this] (const juce::String& state)
    {
        auto image = paintComponentToImage (strip(), 2.0f, juce::Colour (0xff111012));
        // Guards against writing an empty picture: at least 1001 pixels must differ from the
        // background.
        EXPECT_GT (countChangedPixels (image, juce::Colour (0xff111012)), 1000);
        writeGalleryImage (image, "multiband-crossovers", state, 2.0f);
    };
    shoot ("default");
    // Hover states are set as fields, without mouse events, so each picture shows exactly the
    // state its name says.
    overlay().hoverHandle = 1;
    overlay().hoverChip = 2;
    overlay().repaint();
    shoot ("hover");
    overlay().hoverHandle = overlay().hoverChip = -1;
    // The SOLO clicks add up from picture to picture: LOW gives mask 1, then HIGH mask 5, then MID
    // mask 7. They are cleared again through lane 8 before the next group.
    click (overlay().scene.chips[0].getCentre());
    shoot ("solo-low");
    click (overlay().scene.chips[2].getCentre());
    shoot ("solo-low-high");
    click (overlay().scene.chips[1].getCentre());
    shoot ("solo-all");
    setLane (8, 0.5f);
    host->getModAssignStore().addRow (2, "fx.0.p7");
    host->getModAssignStore().dispatchPendingMessages();
    strip().liveValid = true;
    // Entry 8 is the offset of p7, the lane that the row added above modulates, so the row and the
    // shifted HIGH handle agree in the picture.
    strip().liveOffsets[8] = -0.2f;
    strip().syncFromModel();
    shoot ("modulated");
    strip().liveValid = false;
    strip().syncFromModel();
    overlay().dropHighlight = 0;
    shoot ("drop-target");
    overlay().dropHighlight = -1;
    {
        HeadlessWindow window (1109, 760);
        window.addAndMakeVisible (*host);
        strip().showCrossoverEditor (1);
        shoot ("typing");
        // The box is closed while the host is still in the window, before the host is taken out.
        strip().dismissValueEditor();
        window.removeChildComponent (host.get());
    }
}
