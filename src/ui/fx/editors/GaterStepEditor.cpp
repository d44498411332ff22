// The GATER step editor over the live visual, and the strip's side of it: showing it in
// STEPS mode, handing it the slot's pattern, and taking its commits back to the processor.
#include "ui/fx/editors/GaterStepEditor.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Gater.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
using Pattern = palix::GaterPattern;

const juce::String stepsWord (int n) { return "GATER: " + juce::String (n) + " STEPS"; }

// Compares the whole levels array, so two patterns that differ past their step count still count
// as different.
bool samePattern (const Pattern& a, const Pattern& b)
{
    return a.steps == b.steps && a.preset == b.preset && a.levels == b.levels;
}

// Brings the stored count into 1 to maxSteps, so the loops, divisions and modulos built on it
// never meet a zero length.
int stepCountOf (const Pattern& p) { return juce::jlimit (1, Pattern::maxSteps, (int) p.steps); }

juce::Font headerFont() { return cachedFont (1, 7.5f, true, 0.06f); }

void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setFont (fontForText (headerFont(), text));
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centred, false);
}

// Indexed by the step menu's action number. Entry 0 is empty because the numbers start at 1. The
// order has to match the ids in buildStepMenu and the cases in applyStepMenuAction, or the undo
// step carries the wrong name.
constexpr const char* stepActionNames[] = { "",
                                            "GATER: STEP ON",
                                            "GATER: STEP OFF",
                                            "GATER: STEP 50%",
                                            "GATER: RANDOMISE",
                                            "GATER: SHIFT LEFT",
                                            "GATER: SHIFT RIGHT",
                                            "GATER: INVERT",
                                            "GATER: CLEAR ALL",
                                            "GATER: ALL ON" };
} // namespace

//==============================================================================
FxSlotStrip::GaterOverlay::GaterOverlay()
{
    // A 16 step pattern with every level at 0 holds the place until refreshGaterStepEditor copies
    // the strip's pattern in.
    pattern.steps = 16;
    pattern.preset = 0;
    pattern.levels.fill (0);
    dragStartPattern = beforePattern = workingPattern = pattern;
    setWantsKeyboardFocus (false);
}

FxSlotStrip::GaterOverlay::~GaterOverlay()
{
    // The box is a member and is destroyed after this body. With its handlers cleared, a focus
    // loss during teardown cannot start a commit on an overlay that is going away.
    if (stepCountEntry != nullptr)
    {
        stepCountEntry->onFocusLost = nullptr;
        stepCountEntry->onReturnKey = nullptr;
        stepCountEntry->onEscapeKey = nullptr;
    }
}

// Narrow widths take space from the preset box first (46 down to 30), then from the count box (40
// down to 28). At width 284, x is 130: the preset box wants 46 - 18 = 28 and stops at 30, and the
// count box gives up the 2 left over and becomes 38 wide.
std::array<juce::Rectangle<float>, FxSlotStrip::GaterOverlay::numItems> FxSlotStrip::GaterOverlay::headerLayout (float w)
{
    const float x = std::max (w - 154.0f, 0.0f);
    const float a = x < 148.0f ? std::max (46.0f - (148.0f - x), 30.0f) : 46.0f;
    // While the preset box can still shrink, a + 102 equals x and this box keeps its 40. It starts
    // to give way once the preset box has reached 30.
    const float c = x < a + 102.0f ? std::max (40.0f - ((a + 102.0f) - x), 28.0f) : 40.0f;
    // The boxes are listed in the order of the Item enum, which is used to index them everywhere
    // else.
    return { juce::Rectangle<float> (76.0f, 7.0f, 11.0f, 12.0f), juce::Rectangle<float> (87.0f, 7.0f, a, 12.0f),
             juce::Rectangle<float> (87.0f + a, 7.0f, 11.0f, 12.0f), juce::Rectangle<float> (101.0f + a, 7.0f, c, 12.0f),
             juce::Rectangle<float> (104.0f + a + c, 7.0f, 34.0f, 12.0f) };
}

juce::Rectangle<float> FxSlotStrip::GaterOverlay::barArea() const
{
    // Here u is the height inside a 4 pixel margin and t the part of it kept for the header, at
    // most 22. At height 108 the bars run from y 26 to 104; at height 20 the header takes all 12
    // pixels and the bar area is empty. drawStepAt repeats this sum, so change both together.
    const float w = (float) getWidth(), h = (float) getHeight();
    const float u = std::max (h - 8.0f, 0.0f), t = std::min (u, 22.0f);
    return { 4.0f, 4.0f + t, std::max (w - 8.0f, 0.0f), u - t };
}

bool FxSlotStrip::GaterOverlay::inBarArea (juce::Point<float> p) const
{
    const auto r = barArea();
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

// Each box reaches one pixel further than it is drawn. Where touching boxes overlap, the lower
// item number wins. Returns -1 when no box is hit.
int FxSlotStrip::GaterOverlay::headerItemAt (juce::Point<float> p) const
{
    const auto boxes = headerBoxes();
    for (int i = 0; i < numItems; ++i)
        if (boxes[(size_t) i].expanded (1.0f).contains (p))
            return i;
    return -1;
}

int FxSlotStrip::GaterOverlay::stepAtX (float x) const
{
    // The count comes from the shown pattern, so callers that index another pattern, or act later,
    // clamp the result again.
    const int n = stepCountOf (pattern);
    const float w = (float) getWidth();
    // Turns x into a position measured in steps, held just below n so that the right edge falls in
    // the last step. At width 328 with 16 steps, x = 104 gives 100 / 320 * 16 = 5.0. Positions
    // outside the bars, as in a drag that leaves them, stick to the first or last step.
    const float p = juce::jlimit (0.0f, (float) n - 0.001f, (x - 4.0f) / std::max (w - 8.0f, 1.0f) * (float) n);
    return std::min (palix::fx::gaterStepAt (p, n, swing), n - 1);
}

//==============================================================================
// Edits

palix::GaterPattern FxSlotStrip::GaterOverlay::resizedPattern (const Pattern& source, int n)
{
    Pattern out = source;
    const int count = juce::jlimit (1, Pattern::maxSteps, n);
    const int old = stepCountOf (source);
    // Growing repeats the old steps: 4 steps made 10 get copies of 0, 1, 2, 3, 0, 1 as steps 4 to
    // 9. Shrinking skips this loop and leaves the levels past the new end in the array.
    for (int i = old; i < count; ++i)
        out.levels[(size_t) i] = source.levels[(size_t) (i % old)];
    // A changed length no longer matches a starter pattern, so the pattern becomes custom (-1).
    if (count != source.steps)
        out.preset = -1;
    out.steps = count;
    return out;
}

void FxSlotStrip::GaterOverlay::randomiseLevels (Pattern& p, uint32_t t)
{
    // Unsigned arithmetic wraps by definition, so the same time gives the same levels on every
    // platform.
    uint32_t state = 12345u - t * 1640531535u;
    const int n = stepCountOf (p);
    for (int i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // Takes the upper half of the state, because the low bits of a generator of this kind
        // repeat after short cycles.
        const uint32_t d = (state >> 16) % 100u;
        // Of the 100 possible values, 28 give silence, 14 give 50, 13 give 75 and 45 give full
        // level.
        p.levels[(size_t) i] = (uint8_t) (d <= 27 ? 0 : d <= 41 ? 50 : d <= 54 ? 75 : 100);
    }
}

void FxSlotStrip::GaterOverlay::applyStarterPattern (int index)
{
    if (! onCommit)
        return;
    const int i = juce::jlimit (0, Pattern::numPresets - 1, index);
    const auto after = Pattern::fromPreset (i);
    // The overlay's own pattern is not assigned here. The new one comes back when
    // refreshGaterStepEditor copies the strip's pattern.
    onCommit (pattern, after, juce::String ("GATER: PRESET ") + Pattern::presetName (i), true);
}

void FxSlotStrip::GaterOverlay::setStepCount (int n)
{
    n = juce::jlimit (1, Pattern::maxSteps, n);
    // An unchanged count makes no undo step, for example when the wheel is scrolled up at the
    // longest length and the clamp returns the same number.
    if (n == pattern.steps || ! onCommit)
        return;
    onCommit (pattern, resizedPattern (pattern, n), stepsWord (n), true);
}

void FxSlotStrip::GaterOverlay::applyStepMenuAction (int action, int step)
{
    // The bounds also protect the lookup in stepActionNames below.
    if (! onCommit || action < 1 || action > 9)
        return;
    auto copy = pattern;
    const int n = stepCountOf (copy);
    // The menu answers later, when the pattern may have become shorter than the step it was opened
    // on.
    const auto s = (size_t) juce::jlimit (0, n - 1, step);
    // The actions on the whole pattern stop at the step count, so levels stored past the end stay
    // as they are.
    auto first = copy.levels.begin(), end = copy.levels.begin() + n;
    switch (action)
    {
        case 1: copy.levels[s] = 100; break;
        case 2: copy.levels[s] = 0; break;
        case 3: copy.levels[s] = 50; break;
        case 4: randomiseLevels (copy, (uint32_t) juce::Time::currentTimeMillis()); break;
        // The first level moves to the end: 100, 50, 0, 75 becomes 50, 0, 75, 100. A single step
        // stays as it is.
        case 5: std::rotate (first, first + 1, end); break;
        case 6: std::rotate (first, end - 1, end); break;
        // The cap at 100 keeps the difference from going below zero and wrapping in the 8 bit
        // level. 75 becomes 25, and 50 stays 50.
        case 7: std::for_each (first, end, [] (uint8_t& v) { v = (uint8_t) (100 - std::min<int> (v, 100)); }); break;
        case 8: std::fill (first, end, (uint8_t) 0); break;
        case 9: std::fill (first, end, (uint8_t) 100); break;
        default: break;
    }
    // Set before the comparison, so an action that leaves the levels alone still turns a starter
    // pattern into a custom one, while on a custom pattern it commits nothing.
    copy.preset = -1;
    if (! samePattern (copy, pattern))
        onCommit (pattern, copy, stepActionNames[action], true);
}

void FxSlotStrip::GaterOverlay::drawStepAt (const juce::MouseEvent& e)
{
    const int step = std::min (stepAtX (e.position.x), stepCountOf (workingPattern) - 1);
    const float h = (float) getHeight();
    const float u = std::max (h - 8.0f, 0.0f), t = std::min (u, 22.0f);
    // The bottom of the bars is 0 and the top 100, with the pointer held to that range outside
    // them. At height 108, y = 65 gives (104 - 65) / 78 = 0.5, so 50.
    const float v = juce::jlimit (0.0f, 1.0f, (4.0f + u - e.position.y) / std::max (u - t, 1.0f)) * 100.0f;
    // Without Shift the level snaps to multiples of 5: 52.6 becomes 55, where Shift would give 53.
    const int level = juce::jlimit (0, 100, e.mods.isShiftDown() ? (int) std::lround (v) : 5 * (int) std::lround (v / 5.0f));

    // The first point of a drawing has no earlier step to ramp from, and a move within one step
    // has no gap to fill.
    if (lastStep < 0 || step == lastStep)
    {
        if (workingPattern.levels[(size_t) step] != level)
        {
            workingPattern.levels[(size_t) step] = (uint8_t) level;
            workingPattern.preset = -1;
            previewDrawing();
        }
    }
    else
    {
        // A fast drag skips steps: fill them with a straight ramp from the last one.
        const int span = std::abs (step - lastStep), dir = step > lastStep ? 1 : -1;
        bool changed = false;
        for (int k = 0; k <= span; ++k)
        {
            const int i = lastStep + dir * k;
            // From step 2 at 100 to step 6 at 0, the steps 2 to 6 get 100, 75, 50, 25 and 0. The
            // ramp includes both ends.
            const auto value = (uint8_t) juce::jlimit (
                0, 100, (int) std::lround ((float) lastLevel + (float) (level - lastLevel) * (float) k / (float) span));
            if (workingPattern.levels[(size_t) i] != value)
            {
                workingPattern.levels[(size_t) i] = value;
                changed = true;
            }
        }
        // One preview covers the whole ramp, instead of one for each step it filled.
        if (changed)
        {
            workingPattern.preset = -1;
            previewDrawing();
        }
    }
    // Remembered even when no level changed, so that the next ramp starts where the pointer last
    // was.
    lastStep = step;
    lastLevel = level;
}

void FxSlotStrip::GaterOverlay::previewDrawing()
{
    // Copied to the shown pattern first, so that the header reads CUSTOM as soon as a level
    // changes. The before pattern stays the one from the press, which lets the whole gesture be a
    // single undo step.
    pattern = workingPattern;
    if (onCommit)
        onCommit (beforePattern, workingPattern, pendingName, false);
    repaint();
}

//==============================================================================
// The step count entry

void FxSlotStrip::GaterOverlay::openStepCountEditor()
{
    // Closes an entry that is still open without committing its text.
    dismissStepCountEditor();
    stepCountEntry = std::make_unique<juce::TextEditor>();
    auto& box = *stepCountEntry;
    box.getProperties().set ("varnLcd", true);
    box.setJustification (juce::Justification::centred);
    box.setIndents (2, 1);
    box.setColour (juce::TextEditor::textColourId, accent);
    box.setColour (juce::TextEditor::highlightColourId, withAlphaByte (accent, 89));
    box.setColour (juce::TextEditor::highlightedTextColourId, brightText);
    // Eight characters leave room for "32 STEPS". commitStepCountText keeps just the digits.
    box.setInputRestrictions (8, "0123456789 STEPstep");
    box.setSelectAllWhenFocused (true);
    box.setTooltip ("TYPE A STEP COUNT" + tipSeparator() + "1 to 32; Return sets it (one undo step), Escape cancels");
    box.setFont (cachedFont (2, 9.0f, true));
    box.setText (juce::String (stepCountOf (pattern)), false);
    // The handlers belong to the box, which can outlive the overlay for a moment because its
    // deletion is deferred. The safe pointer turns null once the overlay is gone.
    juce::Component::SafePointer<GaterOverlay> weak (this);
    box.onReturnKey = [weak]
    {
        if (weak != nullptr)
            weak->commitStepCountText();
    };
    // Clicking elsewhere sets the count just as Return does. Escape is the way out that drops the
    // text.
    box.onFocusLost = box.onReturnKey;
    box.onEscapeKey = [weak]
    {
        if (weak != nullptr)
            weak->dismissStepCountEditor();
    };
    box.setBounds (headerBoxes()[countItem].getSmallestIntegerContainer());
    addAndMakeVisible (box);
    repaint();
    box.grabKeyboardFocus();
}

void FxSlotStrip::GaterOverlay::commitStepCountText()
{
    if (stepCountEntry == nullptr)
        return;
    // Read before closing, since closing gives the box up. Digits are joined across other
    // characters, so "1 6" reads as 16.
    const auto digits = stepCountEntry->getText().retainCharacters ("0123456789");
    // Close first, so that the focus moving away while the step is made commits nothing twice.
    dismissStepCountEditor();
    // Text without digits just closes the entry. Numbers out of range are clamped: 0 sets 1 and 40
    // sets 32.
    if (digits.isNotEmpty())
        setStepCount (juce::jlimit (1, Pattern::maxSteps, digits.getIntValue()));
}

void FxSlotStrip::GaterOverlay::dismissStepCountEditor()
{
    if (stepCountEntry == nullptr)
        return;
    // Giving up ownership first makes stepCountEntry null, so a nested call of this method or of
    // commitStepCountText returns at once.
    auto* box = stepCountEntry.release();
    // Cleared before the box is hidden, because hiding a focused box takes its focus away and
    // would run the commit.
    box->onFocusLost = nullptr;
    box->onReturnKey = nullptr;
    box->onEscapeKey = nullptr;
    box->setVisible (false);
    removeChildComponent (box);
    // This can run from inside one of the box's own handlers, so the box must survive until that
    // call has returned. The lambda holds the box alone and does not need the overlay.
    juce::MessageManager::callAsync ([box] { delete box; });
    repaint();
}

//==============================================================================
// Menus

juce::PopupMenu FxSlotStrip::GaterOverlay::buildPresetMenu() const
{
    juce::PopupMenu menu;
    // Ids are the preset index plus one, because a menu reports 0 when it is dismissed. A custom
    // pattern ticks no entry.
    for (int i = 0; i < Pattern::numPresets; ++i)
        menu.addItem (i + 1, Pattern::presetName (i), true, pattern.preset == i);
    return menu;
}

void FxSlotStrip::GaterOverlay::showPresetMenu()
{
    auto menu = buildPresetMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<GaterOverlay> weak (this);
    const auto area = localAreaToGlobal (headerBoxes()[presetItem].getSmallestIntegerContainer());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area), [weak] (int result)
    {
        if (weak != nullptr && result > 0)
            weak->applyStarterPattern (result - 1);
    });
}

juce::PopupMenu FxSlotStrip::GaterOverlay::buildStepMenu (int step)
{
    const juce::String name = "STEP " + juce::String (step + 1);
    juce::PopupMenu menu;
    // The ids are the action numbers that applyStepMenuAction switches on. Items 1 to 3 act on the
    // given step, the rest on the whole pattern.
    menu.addItem (1, name + ": ON (100%)");
    menu.addItem (2, name + ": OFF (0%)");
    menu.addItem (3, name + ": 50%");
    menu.addSeparator();
    menu.addItem (4, "RANDOMISE PATTERN");
    menu.addItem (5, "SHIFT LEFT");
    menu.addItem (6, "SHIFT RIGHT");
    menu.addItem (7, "INVERT");
    menu.addItem (8, "CLEAR ALL (SILENT)");
    menu.addItem (9, "ALL ON (100%)");
    return menu;
}

void FxSlotStrip::GaterOverlay::showStepMenu (int step)
{
    auto menu = buildStepMenu (step);
    menu.setLookAndFeel (&getLookAndFeel());
    juce::Component::SafePointer<GaterOverlay> weak (this);
    // The step is fixed when the menu opens, so moving the pointer to the menu does not change the
    // target.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [weak, step] (int result)
    {
        if (weak != nullptr && result > 0)
            weak->applyStepMenuAction (result, step);
    });
}

//==============================================================================
// Mouse

bool FxSlotStrip::GaterOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    // Points outside the header boxes and the bars are not claimed, so the mouse reaches whatever
    // lies beneath the overlay there.
    return headerItemAt (p) >= 0 || inBarArea (p);
}

juce::MouseCursor FxSlotStrip::GaterOverlay::getMouseCursor()
{
    const int item = headerItemAt (getMouseXYRelative().toFloat());
    // The drag is tested too, so the cursor stays the same when the pointer leaves the count box
    // during it.
    if (stepsDragging || item == countItem)
        return juce::MouseCursor::UpDownResizeCursor;
    return item < 0 ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::PointingHandCursor;
}

void FxSlotStrip::GaterOverlay::mouseMove (const juce::MouseEvent& e)
{
    const int item = headerItemAt (e.position);
    if (item != hoverItem)
    {
        hoverItem = item;
        repaint();
    }
}

void FxSlotStrip::GaterOverlay::mouseExit (const juce::MouseEvent&)
{
    if (hoverItem != -1)
    {
        hoverItem = -1;
        repaint();
    }
}

void FxSlotStrip::GaterOverlay::endOpenPress()
{
    // A drag or a drawing is committed as its release would commit it, an armed reset is dropped.
    pressWatch.disarm();
    pendingReset = false;
    // Forgetting the pressed box means that a header button whose press is cut short does not act.
    pressedItem = -1;
    finishDrag();
}

void FxSlotStrip::GaterOverlay::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A press whose release never arrived (the window lost the mouse) ends first.
    endOpenPress();
    // Has to follow endOpenPress, which disarms the watch.
    pressWatch.arm (*this);
    const int item = headerItemAt (e.position);
    // pressedItem is still -1 from endOpenPress, so the release of a right press triggers no
    // header button.
    if (e.mods.isRightButtonDown())
    {
        if (inBarArea (e.position) && item < 0)
            showStepMenu (stepAtX (e.position.x));
        return;
    }
    if (item == countItem)
    {
        pressedItem = countItem;
        // The reset is just armed here and runs on release, if the pointer has not moved.
        if (e.mods.isAltDown())
            pendingReset = true;
        else if (e.getNumberOfClicks() >= 2)
        {
            pressedItem = -1;
            openStepCountEditor();
        }
        else
        {
            stepsDragging = true;
            // The drag measures from this copy, which is also the before state of its undo step.
            dragStartPattern = pattern;
            dragTravel = 0.0f;
            lastY = e.position.y;
        }
        return;
    }
    if (item < 0 && inBarArea (e.position))
    {
        pressedItem = -1;
        drawing = true;
        beforePattern = workingPattern = pattern;
        // Marks that no step has been drawn yet, so the first point does not ramp from where an
        // earlier gesture ended.
        lastStep = -1;
        pendingName = "GATER: DRAW STEPS";
        if (e.getNumberOfClicks() >= 2)
        {
            workingPattern.levels[(size_t) std::min (stepAtX (e.position.x), stepCountOf (workingPattern) - 1)] = 100;
            workingPattern.preset = -1;
            previewDrawing();
        }
        else
            drawStepAt (e);
        return;
    }
    // Header buttons act in mouseUp, so sliding off one before the release cancels it.
    pressedItem = item;
}

void FxSlotStrip::GaterOverlay::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (stepsDragging)
    {
        // Five pixels make one step, or sixteen with Shift. Adding up each move, rather than
        // measuring from the press, keeps the count from jumping when Shift changes during the
        // drag.
        dragTravel += (lastY - e.position.y) / (e.mods.isShiftDown() ? 16.0f : 5.0f);
        lastY = e.position.y;
        const int n0 = stepCountOf (dragStartPattern);
        // Clamping the travel itself makes a drag past either end respond at once when it turns
        // back. From 16 steps the travel stays within -15 and 16.
        dragTravel = juce::jlimit ((float) (1 - n0), (float) (Pattern::maxSteps - n0), dragTravel);
        const int n = n0 + (int) std::lround (dragTravel);
        if (n != pattern.steps)
        {
            // Built from the pattern at the press, not from the last preview. Dragging 16 down to
            // 4 and back to 16 thus restores the original steps and preset, where resizing step by
            // step would repeat the first four.
            pattern = resizedPattern (dragStartPattern, n);
            if (onCommit)
                onCommit (dragStartPattern, pattern, stepsWord (n), false);
            repaint();
        }
    }
    else if (drawing)
        drawStepAt (e);
}

bool FxSlotStrip::GaterOverlay::finishDrag()
{
    if (stepsDragging)
    {
        // Cleared before the commit, because refreshGaterStepEditor leaves the overlay alone while
        // gestureRunning is true.
        stepsDragging = false;
        // A drag that returned to its starting length leaves no undo step.
        if (! samePattern (pattern, dragStartPattern) && onCommit)
            onCommit (dragStartPattern, pattern, stepsWord (stepCountOf (pattern)), true);
        repaint();
        return true;
    }
    if (drawing)
    {
        drawing = false;
        pattern = workingPattern;
        if (onCommit)
            onCommit (beforePattern, workingPattern, pendingName, true);
        return true;
    }
    return false;
}

void FxSlotStrip::GaterOverlay::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    const int pressed = pressedItem;
    pressedItem = -1;
    if (pendingReset)
    {
        pendingReset = false;
        // Takes the length of the pattern's starter preset and keeps the levels, repeating them if
        // it grows. A custom pattern has preset -1 and falls back to the length of preset 0.
        if (! motion.moved (e))
            setStepCount (Pattern::fromPreset (std::max ((int) pattern.preset, 0)).steps);
        return;
    }
    if (finishDrag())
        return;
    // A button needs its press and its release on the same box.
    if (pressed < 0 || ! e.mods.isLeftButtonDown() || headerItemAt (e.position) != pressed)
        return;
    const int preset = pattern.preset;
    const bool custom = preset < 0 || preset >= Pattern::numPresets;
    switch (pressed)
    {
        // Adding 11 before the modulo steps back by one without going negative: 3 gives 2 and 0
        // wraps to 11. From a custom pattern, previous loads 11 and next loads 0.
        case previousItem: applyStarterPattern (custom ? 11 : (preset + 11) % 12); break;
        case nextItem: applyStarterPattern (custom ? 0 : (preset + 1) % 12); break;
        case presetItem: showPresetMenu(); break;
        case pingItem:
            if (onPingPong)
                onPingPong();
            break;
        default: break;
    }
}

void FxSlotStrip::GaterOverlay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // One step per wheel event, whatever its size. Sideways scrolling and scrolling elsewhere go
    // to the default handler.
    if (headerItemAt (e.position) == countItem && ! juce::exactlyEqual (wheel.deltaY, 0.0f))
        setStepCount (stepCountOf (pattern) + (wheel.deltaY > 0.0f ? 1 : -1));
    else
        juce::Component::mouseWheelMove (e, wheel);
}

//==============================================================================
// Tips and painting

void FxSlotStrip::GaterOverlay::visitRegions (const Visitor& visit)
{
    // Both arrays follow the order of the Item enum.
    static const char* const names[] = { "<", "PRESET", ">", "STEPS", "PING-PONG" };
    static const char* const tips[] = {
        "PREVIOUS PATTERN\x01load the previous starter pattern. One undo step",
        "PATTERN PRESET\x01the starter patterns (TRANCE, OFFBEAT, 8THS, DOTTED, HALF-TIME, TRIPLET, STUTTER, SIDECHAIN, "
        "RAMP UP, RAMP DOWN, SYNCOPATED, RANDOM). Click for the list; CUSTOM = you have edited it. The pattern is saved "
        "with the preset",
        "NEXT PATTERN\x01load the next starter pattern. One undo step",
        "PATTERN LENGTH\x01how many steps the pattern has, 1 to 32. Drag up or down to change it (SHIFT = finer: more "
        "travel per step), double-click to type a number, alt-click = RESET TO DEFAULT (the preset's own length; a "
        "CUSTOM pattern takes the starter pattern's length), or scroll over it. A longer pattern repeats the steps it "
        "already had. One undo step per change",
        "PING-PONG\x01the left channel plays the even steps and the right channel the odd ones, so the gate bounces "
        "across the stereo field. OFFSET still shifts the right channel's pattern. One undo step"
    };
    // The \x01 in each tip marks where the separator goes. A hex escape swallows any hex digits
    // after it, so text starting with a digit or a letter from a to f cannot follow it directly in
    // the same literal.
    const auto tipOf = [] (const char* text) { return juce::String (text).replace ("\x01", tipSeparator()); };
    const auto boxes = headerBoxes();
    // Grown by the same pixel as in headerItemAt, so a tip covers the area that reacts to clicks.
    for (int i = 0; i < numItems; ++i)
        visit (boxes[(size_t) i].expanded (1.0f).getSmallestIntegerContainer(), names[i], tipOf (tips[i]));
    visit (barArea().getSmallestIntegerContainer(), "BARS",
           "STEP BARS" + tipSeparator()
               + "click or drag across the bars to draw each step's level (100% = full, 0% = silent); SHIFT = 1% "
                 "steps, double-click = full. Right-click: ON, OFF, 50%, RANDOMISE, SHIFT LEFT / RIGHT, INVERT, CLEAR "
                 "ALL. One undo step per gesture");
}

void FxSlotStrip::GaterOverlay::paintHeaderButton (juce::Graphics& g, juce::Rectangle<float> box, const juce::String& text,
                                                   bool lit, bool hover) const
{
    paintWell (g, box, wellTop, wellBot);
    if (lit)
    {
        g.setColour (withAlphaByte (accent, 51));
        g.fillRect (box.reduced (1.0f));
    }
    drawCentred (g, text, box, lit ? accentText : hover ? highlight : softText);
}

void FxSlotStrip::GaterOverlay::paint (juce::Graphics& g)
{
    const auto boxes = headerBoxes();
    const auto idleOrHover = [this] (int item) { return hoverItem == item ? highlight : softText; };
    for (int item : { (int) previousItem, (int) nextItem })
    {
        paintWell (g, boxes[(size_t) item], wellTop, wellBot);
        drawCentred (g, item == previousItem ? "<" : ">", boxes[(size_t) item], idleOrHover (item));
    }
    const int preset = pattern.preset;
    paintWell (g, boxes[presetItem], wellTop, wellBot);
    // The same range test as in mouseUp, so whatever is labelled CUSTOM is also treated as custom
    // by the arrows.
    drawCentred (g, preset < 0 || preset >= Pattern::numPresets ? juce::String ("CUSTOM") : juce::String (Pattern::presetName (preset)),
                 boxes[presetItem], idleOrHover (presetItem));

    // While a count is being typed the box is drawn without its label, which the text entry
    // replaces.
    if (stepCountEntry != nullptr)
        paintWell (g, boxes[countItem], wellTop, wellBot);
    else
        paintHeaderButton (g, boxes[countItem], juce::String (stepCountOf (pattern)) + " STEPS", stepsDragging,
                           hoverItem == countItem || stepsDragging);

    const auto ping = boxes[pingItem];
    paintHeaderButton (g, ping, "PING", pingPong, hoverItem == pingItem);
    g.setColour (pingPong ? accentText : dimText);
    g.fillEllipse (ping.getRight() - 9.0f, ping.getCentreY() - 2.0f, 4.0f, 4.0f);
}

//==============================================================================
// The strip's side

void FxSlotStrip::initGaterStepEditor()
{
    gaterOverlay = std::make_unique<GaterOverlay>();
    auto& o = *gaterOverlay;
    // The callbacks hold a plain pointer to the strip, which owns the overlay through
    // gaterOverlay.
    o.onCommit = [this] (const palix::GaterPattern& before, const palix::GaterPattern& after, const juce::String& name,
                         bool commit) { commitGaterPattern (fxt::gater, before, after, name, commit); };
    o.onPingPong = [this] { togglePingPong(); };
    // Added without being made visible; refreshGaterStepEditor decides when it shows.
    addChildComponent (o);
}

void FxSlotStrip::refreshGaterStepEditor()
{
    if (gaterOverlay == nullptr)
        return;
    auto& o = *gaterOverlay;
    const auto lane = [this] (int i) { return laneNow (i); };
    const bool show = visual.isVisible() && listedType() == fxt::gater && lane (9) >= 0.5;
    if (! placeOverlay (o, show, visual.getBounds()))
    {
        o.dismissStepCountEditor();
        return;
    }
    // It was added below the mode tabs and above the visual, so no reordering is needed.
    if (o.gestureRunning())
        return;
    const bool ping = lane (6) > 0.5;
    // Moves the lane's 0 to 1 range to -0.5 to 0.5, so a lane at 0.5 means no swing.
    const float swing = juce::jlimit (0.0f, 1.0f, (float) lane (4)) - 0.5f;
    // The strip's copy wins over whatever the overlay holds, and an unchanged state costs no
    // repaint.
    if (! samePattern (o.pattern, gaterCopy) || o.pingPong != ping || ! juce::exactlyEqual (o.swing, swing))
    {
        o.pattern = gaterCopy;
        o.pingPong = ping;
        o.swing = swing;
        o.repaint();
    }
}

void FxSlotStrip::reloadGaterPattern()
{
    const auto stored = processor.getFxGaterPattern (slot);
    if (samePattern (stored, gaterCopy))
        return;
    // Updated before the refresh calls, since gaterCopy is what refreshGaterStepEditor hands to
    // the overlay.
    gaterCopy = stored;
    refreshGaterOverlay();
    syncFromModel();
}
} // namespace varn
