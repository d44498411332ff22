// The GATER step editor on a real strip: it lies over the STEPS picture only, draws levels
// with ramps across skipped steps, resizes the pattern by drag, wheel, alt-click and typing,
// loads starter patterns and applies the step menu, each change one named undo step that
// the processor stores and undo brings back.
#include "../PageFixture.h"

#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "ui/fx/editors/GaterStepEditor.h"

using namespace varn;
using namespace varn::test;

namespace
{
using Pattern = palix::GaterPattern;
using Overlay = FxSlotStrip::GaterOverlay;

Pattern patternOf (int steps, int preset, std::initializer_list<int> levels)
{
    Pattern p;
    p.steps = steps;
    p.preset = preset;
    p.levels.fill (0);
    int i = 0;
    for (int v : levels)
        p.levels[(size_t) i++] = (uint8_t) v;
    return p;
}

struct GaterStrip : public HostedPageFixture
{
    void SetUp() override
    {
        HostedPageFixture::SetUp();
        setType (*proc, 0, fxt::gater);
        setRaw (*proc, "fx.0.p9", 1.0f); // STEPS
        setRaw (*proc, "fx.0.p4", 0.5f); // no swing
        setRaw (*proc, "fx.stackBound0", 1.0f);
        setRaw (*proc, "fx.stackBound1", 1.0f);
        refresh();
        proc->undoManager.clearUndoHistory();
    }
    FxSlotStrip& strip() { return page->strip (0); }
    Overlay& overlay() { return *strip().gaterOverlay; }
    juce::String lastStep() { return proc->undoManager.getUndoDescription(); }
    Pattern stored() { return proc->getFxGaterPattern (0); }
    void store (const Pattern& p) { proc->setFxGaterPattern (0, p); }

    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        auto& o = overlay();
        down = p;
        o.mouseDown (makeMouseEvent (o, { p, mods, p, false, clicks }));
    }
    void drag (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        auto& o = overlay();
        o.mouseDrag (makeMouseEvent (o, { p, mods, down, true }));
    }
    // An unhurried release, 400 ms after the press, flagged as the framework flags it.
    void release (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        auto& o = overlay();
        varn::test::MouseAt at { p, mods, down };
        at.heldMs = 400;
        o.mouseUp (makeMouseEvent (o, at));
    }
    void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        press (p, mods);
        release (p, mods);
    }
    juce::Point<float> box (int item) { return overlay().headerBoxes()[(size_t) item].getCentre(); }
    // A 16-step pattern with no history whose step count is pressed and dragged by dy (never
    // released); the count box's centre.
    juce::Point<float> startCountDrag (float dy)
    {
        store (Pattern::fromPreset (0));
        proc->undoManager.clearUndoHistory();
        const auto count = box (Overlay::countItem);
        press (count, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        drag (count.translated (0, dy), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        return count;
    }
    // The centre of step i at level v (0..1) of the bar area, with no swing.
    juce::Point<float> stepPoint (int i, float v)
    {
        const auto r = overlay().barArea();
        const int n = overlay().pattern.steps;
        return { r.getX() + r.getWidth() * ((float) i + 0.5f) / (float) n, r.getBottom() - v * r.getHeight() };
    }
    juce::Point<float> down;
};

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST (GaterStepEditorMaths, HeaderLayoutShrinksOnNarrowOverlays)
{
    const auto wide = Overlay::headerLayout (400.0f);
    EXPECT_EQ (wide[0], juce::Rectangle<float> (76, 7, 11, 12));
    EXPECT_EQ (wide[1], juce::Rectangle<float> (87, 7, 46, 12));
    EXPECT_EQ (wide[2], juce::Rectangle<float> (133, 7, 11, 12));
    EXPECT_EQ (wide[3], juce::Rectangle<float> (147, 7, 40, 12));
    EXPECT_EQ (wide[4], juce::Rectangle<float> (190, 7, 34, 12));
    // x = 130: the preset box would lose 18 px but keeps 30; the count box loses 2.
    const auto narrow = Overlay::headerLayout (284.0f);
    EXPECT_FLOAT_EQ (narrow[1].getWidth(), 30.0f);
    EXPECT_FLOAT_EQ (narrow[3].getWidth(), 38.0f);
    EXPECT_FLOAT_EQ (Overlay::headerLayout (294.0f)[1].getWidth(), 38.0f);
    const auto tiny = Overlay::headerLayout (200.0f);
    EXPECT_FLOAT_EQ (tiny[1].getWidth(), 30.0f);
    EXPECT_FLOAT_EQ (tiny[3].getWidth(), 28.0f);
    EXPECT_FLOAT_EQ (tiny[4].getX(), 104.0f + 30.0f + 28.0f);
}

TEST (GaterStepEditorMaths, ResizeRepeatsAndKeepsHiddenLevels)
{
    const auto p = patternOf (4, 3, { 10, 20, 30, 40, 77 });
    const auto longer = Overlay::resizedPattern (p, 10);
    EXPECT_EQ (longer.steps, 10);
    EXPECT_EQ (longer.preset, -1);
    const int expected[] = { 10, 20, 30, 40, 10, 20, 30, 40, 10, 20 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (longer.levels[(size_t) i], expected[i]) << i;
    const auto shorter = Overlay::resizedPattern (p, 2);
    EXPECT_EQ (shorter.levels[2], 30);
    EXPECT_EQ (shorter.levels[4], 77);
    EXPECT_EQ (Overlay::resizedPattern (p, 4).preset, 3);   // same count keeps the preset
    EXPECT_EQ (Overlay::resizedPattern (p, 99).steps, 32);
    EXPECT_EQ (Overlay::resizedPattern (p, -3).steps, 1);

    // The randomiser's levels come from the fixed generator and its four levels only.
    auto a = patternOf (32, 0, {}), b = a;
    Overlay::randomiseLevels (a, 1000u);
    Overlay::randomiseLevels (b, 1000u);
    EXPECT_EQ (a.levels, b.levels);
    uint32_t state = 12345u - 1000u * 1640531535u;
    state = state * 1664525u + 1013904223u;
    const uint32_t d = (state >> 16) % 100u;
    EXPECT_EQ (a.levels[0], d <= 27 ? 0 : d <= 41 ? 50 : d <= 54 ? 75 : 100);
    for (auto v : a.levels)
        EXPECT_TRUE (v == 0 || v == 50 || v == 75 || v == 100);
}

TEST_F (GaterStrip, ShowsOnlyInStepsModeWithTheSlotsPattern)
{
    ASSERT_NE (strip().gaterOverlay, nullptr);
    ASSERT_TRUE (strip().visual.isVisible());
    EXPECT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), strip().visual.getBounds());
    EXPECT_EQ (overlay().pattern, stored());
    // The mode tabs stay above the editor so that they keep their clicks.
    EXPECT_GT (strip().getIndexOfChildComponent (&strip().gaterTabs),
               strip().getIndexOfChildComponent (strip().gaterOverlay.get()));

    // The header boxes and the bars take clicks; the rest reaches the visual.
    EXPECT_TRUE (overlay().hitTest (80, 12));
    EXPECT_FALSE (overlay().hitTest (40, 2));
    EXPECT_TRUE (overlay().hitTest ((int) stepPoint (3, 0.5f).x, (int) stepPoint (3, 0.5f).y));

    setRaw (*proc, "fx.0.p9", 0.0f);                    // LFO by automation
    EXPECT_FALSE (overlay().isVisible());
    setRaw (*proc, "fx.0.p9", 1.0f);
    EXPECT_TRUE (overlay().isVisible());
    setRaw (*proc, "fx.0.p6", 1.0f);
    setRaw (*proc, "fx.0.p4", 1.0f);
    strip().syncFromModel();
    EXPECT_TRUE (overlay().pingPong);
    EXPECT_FLOAT_EQ (overlay().swing, 0.5f);
    setType (*proc, 0, fxt::delay);
    EXPECT_FALSE (overlay().isVisible());
}

TEST_F (GaterStrip, FastDragDrawsARampInOneStep)
{
    store (Pattern::fromPreset (0));
    proc->undoManager.clearUndoHistory();
    const auto before = stored();
    press (stepPoint (2, 1.0f), left);
    EXPECT_TRUE (overlay().drawing);
    EXPECT_EQ (stored().levels[2], 100);                 // previewed at once, no step yet
    EXPECT_FALSE (proc->undoManager.canUndo());
    drag (stepPoint (6, 0.0f), left);
    const int ramp[] = { 100, 75, 50, 25, 0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (stored().levels[(size_t) (2 + i)], ramp[i]) << i;
    EXPECT_EQ (stored().preset, -1);
    release (stepPoint (6, 0.0f), left);
    EXPECT_EQ (lastStep(), "GATER: DRAW STEPS");
    EXPECT_EQ (overlay().pattern, stored());

    // Levels snap to 5 %, SHIFT to 1 %.
    press (stepPoint (9, 0.43f), left);
    release (stepPoint (9, 0.43f), left);
    EXPECT_EQ (stored().levels[9], 45);
    press (stepPoint (9, 0.43f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    release (stepPoint (9, 0.43f), left);
    EXPECT_EQ (stored().levels[9], 43);

    // Undo brings the pattern back into the strip and the editor.
    proc->undoManager.undo();
    proc->undoManager.undo();
    proc->undoManager.undo();
    EXPECT_EQ (stored(), before);
    EXPECT_EQ (strip().gaterCopy, before);
    EXPECT_EQ (overlay().pattern, before);
    EXPECT_EQ (strip().visual.snapshot.gater, before);
}

TEST_F (GaterStrip, DoubleClickSetsFullAndRightClickNeverDraws)
{
    store (patternOf (8, 0, {}));
    proc->undoManager.clearUndoHistory();
    press (stepPoint (3, 0.2f), left, 2);
    release (stepPoint (3, 0.2f), left);
    EXPECT_EQ (stored().levels[3], 100);
    EXPECT_EQ (lastStep(), "GATER: DRAW STEPS");

    // A click that changes nothing makes no step.
    proc->undoManager.clearUndoHistory();
    press (stepPoint (3, 1.0f), left);
    release (stepPoint (3, 1.0f), left);
    EXPECT_FALSE (proc->undoManager.canUndo());
}

// A count drag whose release never arrived (the window lost the mouse) is committed at the
// next press as its own step, and that press does what it was aimed at.
TEST_F (GaterStrip, APressAfterALostReleaseCommitsTheLostDragFirst)
{
    startCountDrag (-20.0f);
    ASSERT_EQ (stored().steps, 20);
    click (box (Overlay::nextItem)); // a CUSTOM pattern's next is the first starter pattern
    EXPECT_EQ (stored().steps, 16);
    EXPECT_EQ (stored().preset, 0);
    const auto history = proc->undoManager.getUndoDescriptions();
    ASSERT_EQ (history.size(), 2) << history.joinIntoString (" | ");
    EXPECT_EQ (history[1], "GATER: 20 STEPS");
    proc->undoManager.undo();
    EXPECT_EQ (stored().steps, 20);
}

// A count drag whose release never arrived is committed as its release would when the page
// is hidden and when the strip goes: one step each; a late release adds nothing.
TEST_F (GaterStrip, ADragWithoutItsReleaseIsCommittedWhenThePageIsHiddenOrTheStripGoes)
{
    const auto count = startCountDrag (-20.0f);
    page->setVisible (false);
    EXPECT_FALSE (overlay().gestureRunning());
    EXPECT_EQ (lastStep(), "GATER: 20 STEPS");
    drag (count.translated (0, -40), left);
    release (count.translated (0, -40), left);
    EXPECT_EQ (stored().steps, 20);
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    page->setVisible (true);

    proc->undoManager.clearUndoHistory();
    press (count, left);
    drag (count.translated (0, -10), left);
    host->removeChildComponent (page.get());
    page.reset();
    EXPECT_EQ (proc->undoManager.getUndoDescriptions().size(), 1);
    EXPECT_EQ (proc->undoManager.getUndoDescription(), "GATER: 22 STEPS");
}

TEST_F (GaterStrip, StepCountByDragWheelAltClickAndArrows)
{
    store (Pattern::fromPreset (0));
    proc->undoManager.clearUndoHistory();
    const auto count = box (Overlay::countItem);

    // 20 px up = 4 steps: 16 to 20 repeats steps 0..3; back to 16 before the release: no step.
    press (count, left);
    drag (count.translated (0, -20), left);
    EXPECT_EQ (stored().steps, 20);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (stored().levels[(size_t) (16 + i)], stored().levels[(size_t) i]);
    drag (count, left);
    release (count, left);
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (stored().steps, 16);
    EXPECT_EQ (stored().preset, 0);

    press (count, left);
    drag (count.translated (0, -20), left);
    release (count.translated (0, -20), left);
    EXPECT_EQ (lastStep(), "GATER: 20 STEPS");
    // SHIFT needs 16 px a step; the count stops at 32.
    press (count, left);
    drag (count.translated (0, -32), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (stored().steps, 22);
    drag (count.translated (0, -400), left);
    EXPECT_EQ (stored().steps, 32);
    release (count, left);
    EXPECT_EQ (lastStep(), "GATER: 32 STEPS");

    auto& o = static_cast<juce::Component&> (overlay());
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.1f;
    o.mouseWheelMove (makeMouseEvent (overlay(), { count }), wheel);
    EXPECT_EQ (stored().steps, 31);
    EXPECT_EQ (lastStep(), "GATER: 31 STEPS");

    // Alt-click on a CUSTOM 12-step pattern: the first starter pattern's 16.
    store (patternOf (12, -1, { 50 }));
    strip().reloadGaterPattern();
    const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    press (count, alt);
    release (count, alt);
    EXPECT_EQ (stored().steps, 16);
    EXPECT_EQ (lastStep(), "GATER: 16 STEPS");
    // An alt-press that moved resets nothing, also when it came back before the release.
    store (patternOf (12, -1, { 50 }));
    press (count, alt);
    release (count.translated (0, -30), alt);
    EXPECT_EQ (stored().steps, 12);
    press (count, alt);
    drag (count.translated (0, -30), alt);
    drag (count, alt);
    release (count, alt);
    EXPECT_EQ (stored().steps, 12);

    // The arrows walk the starter patterns; a CUSTOM pattern steps back to RANDOM.
    click (box (Overlay::previousItem));
    EXPECT_EQ (stored(), Pattern::fromPreset (11));
    EXPECT_EQ (lastStep(), "GATER: PRESET RANDOM");
    click (box (Overlay::nextItem));
    EXPECT_EQ (stored(), Pattern::fromPreset (0));
    EXPECT_EQ (lastStep(), "GATER: PRESET TRANCE");
    click (box (Overlay::nextItem));
    EXPECT_EQ (lastStep(), "GATER: PRESET OFFBEAT");
    // Loading the pattern already shown makes no step.
    proc->undoManager.clearUndoHistory();
    overlay().applyStarterPattern (1);
    EXPECT_FALSE (proc->undoManager.canUndo());
    // A press on one box released on another does nothing.
    press (box (Overlay::nextItem), left);
    release (box (Overlay::previousItem), left);
    EXPECT_EQ (stored().preset, 1);
}

TEST_F (GaterStrip, TypedStepCounts)
{
    HeadlessWindow window (1109, 760);
    host->setTopLeftPosition (0, 0);
    window.addAndMakeVisible (*host);
    store (patternOf (12, -1, { 100 }));
    proc->undoManager.clearUndoHistory();

    const struct
    {
        const char* text;
        int steps;
    } cases[] = { { "16 STEPS", 16 }, { "0", 1 }, { "99", 32 }, { "steps", 32 } };
    for (const auto& c : cases)
    {
        press (box (Overlay::countItem), left, 2);
        ASSERT_NE (overlay().stepCountEntry, nullptr) << c.text;
        auto& entry = *overlay().stepCountEntry;
        EXPECT_EQ (entry.getText(), juce::String (overlay().pattern.steps));
        EXPECT_EQ (entry.getBounds(), overlay().headerBoxes()[Overlay::countItem].getSmallestIntegerContainer());
        EXPECT_FALSE (overlay().stepsDragging);
        entry.setText (c.text, false);
        entry.onReturnKey();
        EXPECT_EQ (overlay().stepCountEntry, nullptr);
        EXPECT_EQ (stored().steps, c.steps) << c.text;
    }
    EXPECT_EQ (lastStep(), "GATER: 32 STEPS");

    press (box (Overlay::countItem), left, 2);
    overlay().stepCountEntry->setText ("4", false);
    overlay().stepCountEntry->onEscapeKey();
    EXPECT_EQ (overlay().stepCountEntry, nullptr);
    EXPECT_EQ (stored().steps, 32);
    window.removeChildComponent (host.get());
}

TEST_F (GaterStrip, StepMenuActions)
{
    const auto menu = Overlay::buildStepMenu (4);
    EXPECT_EQ (menu.getNumItems(), 9);
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "STEP 5: ON (100%)");

    const struct
    {
        int action, step;
        std::vector<int> levels;
        const char* name;
    } cases[] = {
        { 5, 0, { 20, 30, 40, 50, 10 }, "GATER: SHIFT LEFT" },
        { 6, 0, { 50, 10, 20, 30, 40 }, "GATER: SHIFT RIGHT" },
        { 7, 0, { 90, 80, 70, 60, 50 }, "GATER: INVERT" },
        { 8, 0, { 0, 0, 0, 0, 0 }, "GATER: CLEAR ALL" },
        { 9, 0, { 100, 100, 100, 100, 100 }, "GATER: ALL ON" },
        { 2, 3, { 10, 20, 30, 0, 50 }, "GATER: STEP OFF" },
        { 3, 1, { 10, 50, 30, 40, 50 }, "GATER: STEP 50%" },
    };
    for (const auto& c : cases)
    {
        store (patternOf (5, -1, { 10, 20, 30, 40, 50, 66 }));
        strip().reloadGaterPattern();
        overlay().applyStepMenuAction (c.action, c.step);
        EXPECT_EQ (lastStep(), c.name);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (stored().levels[(size_t) i], c.levels[(size_t) i]) << c.name << " " << i;
        EXPECT_EQ (stored().levels[5], 66) << c.name;  // beyond the steps: untouched
    }

    // ON on a step already at 100 of a starter pattern still makes a step: it becomes CUSTOM.
    store (Pattern::fromPreset (0));
    strip().reloadGaterPattern();
    proc->undoManager.clearUndoHistory();
    overlay().applyStepMenuAction (1, 0);
    EXPECT_EQ (lastStep(), "GATER: STEP ON");
    EXPECT_EQ (stored().preset, -1);
    // The same again changes nothing: no step.
    proc->undoManager.clearUndoHistory();
    overlay().applyStepMenuAction (1, 0);
    EXPECT_FALSE (proc->undoManager.canUndo());
    overlay().applyStepMenuAction (4, 0);
    EXPECT_EQ (lastStep(), "GATER: RANDOMISE");

    // The preset list: the twelve names, the current one ticked (none for CUSTOM).
    store (Pattern::fromPreset (7));
    const auto presets = overlay().buildPresetMenu();
    EXPECT_EQ (presets.getNumItems(), 12);
    juce::PopupMenu::MenuItemIterator items (presets);
    int ticked = -1, count = 0;
    while (items.next())
    {
        EXPECT_EQ (items.getItem().text, Pattern::presetName (count));
        if (items.getItem().isTicked)
            ticked = items.getItem().itemID;
        ++count;
    }
    EXPECT_EQ (ticked, 8);
}

TEST_F (GaterStrip, PingKeyTogglesAndCommitsAreRefusedForOtherUnits)
{
    click (box (Overlay::pingItem));
    EXPECT_EQ (lastStep(), "GATER: PING-PONG ON");
    EXPECT_TRUE (overlay().pingPong);
    click (box (Overlay::pingItem));
    EXPECT_EQ (lastStep(), "GATER: PING-PONG OFF");

    // A commit arriving after the unit stopped being a GATER changes nothing.
    auto callback = overlay().onCommit;
    setType (*proc, 0, fxt::delay);
    proc->undoManager.clearUndoHistory();
    const auto before = stored();
    callback (before, patternOf (3, -1, { 1, 2, 3 }), "GATER: DRAW STEPS", true);
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_EQ (stored(), before);
}

TEST_F (GaterStrip, TipsNameEveryBox)
{
    std::vector<juce::String> names;
    juce::String barsTip;
    overlay().visitRegions ([&] (juce::Rectangle<int>, const juce::String& name, const juce::String& tip) {
        names.push_back (name);
        if (name == "BARS")
            barsTip = tip;
    });
    EXPECT_EQ (names, (std::vector<juce::String> { "<", "PRESET", ">", "STEPS", "PING-PONG", "BARS" }));
    EXPECT_TRUE (barsTip.startsWith ("STEP BARS \xe2\x80\x94 click or drag"));
    EXPECT_EQ (overlay().tooltipAt ({ 81, 12 }), "PREVIOUS PATTERN \xe2\x80\x94 load the previous starter pattern. One undo step");
}

TEST_F (GaterStrip, Gallery)
{
    const auto shoot = [this] (const juce::String& state)
    {
        auto image = paintComponentToImage (strip(), 2.0f, juce::Colour (0xff111012));
        EXPECT_GT (countChangedPixels (image, juce::Colour (0xff111012)), 1000);
        writeGalleryImage (image, "gater-steps", state, 2.0f);
    };
    store (Pattern::fromPreset (0));
    shoot ("trance");
    overlay().hoverItem = Overlay::nextItem;
    store (patternOf (12, -1, { 100, 35, 70, 0, 100, 55, 100, 80, 20, 100, 0, 65 }));
    shoot ("custom-hover");
    overlay().hoverItem = -1;
    press (box (Overlay::countItem), left);
    drag (box (Overlay::countItem).translated (0, -30), left);
    shoot ("count-drag");
    release (box (Overlay::countItem), left);
    click (box (Overlay::pingItem));
    shoot ("ping-pong");
    {
        HeadlessWindow window (1109, 760);
        window.addAndMakeVisible (*host);
        press (box (Overlay::countItem), left, 2);
        shoot ("typing");
        overlay().dismissStepCountEditor();
        window.removeChildComponent (host.get());
    }
}
