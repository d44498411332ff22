// The bar's small value controls: the bend-range steppers, the POLY stepper, the LED switches
// and the glide-curve pop-over. They know no parameter: the bar fills their callbacks.
#include "ui/keys/KeyboardBar.h"

#include "ui/base/DrawKit.h"
#include "ui/base/ValueEntry.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace varn
{
namespace
{
const juce::Colour greyedText { 0xff4a453f };
const juce::Colour captionText { 0xffc3bdb8 };
const juce::Colour dimInk { 0xffa59e98 };

void paintStepperWell (juce::Graphics& g, juce::Rectangle<float> area)
{
    paintChamferedWellFill (g, area, chamferSize (area, 7.0f), lcdTop, glass);
}

// A press moved this far (rounded) from where it started.
int verticalDragOf (const juce::MouseEvent& e)
{
    // Positive means the pointer went down. The steppers want up to count as more, so both negate
    // this when they turn it into steps.
    return juce::roundToInt (e.position.y - e.mouseDownPosition.y);
}
} // namespace

// ---- bend stepper -----------------------------------------------------------------------------
KeyboardBar::BendStepper::BendStepper (bool up) : isUp (up) {}

KeyboardBar::BendStepper::~BendStepper()
{
    // The editor goes before the callbacks because its handlers capture this stepper and end in
    // commitEntry(), which uses them. reset() clears the pointer before it deletes, so a
    // commitEntry() that arrives during the deletion returns at its null test.
    entry.reset();
    defaultValue = nullptr;
    endEdit = nullptr;
    beginEdit = nullptr;
    setValue = nullptr;
    clampValue = nullptr;
    getValue = nullptr;
}

juce::String KeyboardBar::BendStepper::valueText() const
{
    // The stored value is a magnitude and the sign comes from isUp alone: 7 reads "+7" on the up
    // stepper and "-7" on the down one.
    const int v = read();
    if (v == 0)
        return "OFF";
    return juce::String (isUp ? "+" : "-") + juce::String (v);
}

void KeyboardBar::BendStepper::paint (juce::Graphics& g)
{
    paintStepperWell (g, getLocalBounds().toFloat());
    // While the editor is open it shows the number itself, so only the well is painted behind it.
    if (entry != nullptr)
        return;
    const bool off = getValue && getValue() == 0;
    drawSoftBoldText (g, valueText(), getLocalBounds().toFloat(), juce::Justification::centred,
                      off ? dimInk : accent, cachedFont (fontKind::tabular, 10.5f, true));
}

void KeyboardBar::BendStepper::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), isUp ? "UP" : "DOWN", tip);
}

void KeyboardBar::BendStepper::stepBy (int s)
{
    // At the end of the range clamped() gives the current value back and setValue is not called,
    // so the owner hears of real changes only. The mouse code calls this between beginEdit and
    // endEdit; it opens no edit of its own.
    const int current = read();
    const int n = clamped (current + s);
    if (n != current && setValue)
        setValue (n);
    repaint();
}

void KeyboardBar::BendStepper::endOpenPress()
{
    pressWatch.disarm();
    altPending = false;
    if (! pressed)
        return;
    // Cleared before endEdit() runs, so a callback that leads back here finds no open press and
    // the edit is not ended twice.
    pressed = false;
    if (endEdit)
        endEdit();
}

void KeyboardBar::BendStepper::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A press whose release never arrived (the window lost the mouse) ends its edit first,
    // without the click step its release would have taken.
    endOpenPress();
    if (entry != nullptr)
        return;
    // An Alt press changes nothing yet and opens no edit: mouseUp() does the reset, so that a drag
    // can still cancel it. With no defaultValue the press goes on as an ordinary one.
    if (e.mods.isAltDown() && ! e.mods.isRightButtonDown() && defaultValue)
    {
        altPending = true;
        pressWatch.arm (*this);
        return;
    }
    altPending = false;
    if (e.mods.isRightButtonDown())
    {
        openEntry();
        return;
    }
    // The upper half steps up and the lower half down: in a stepper 16 high, y = 7.9 gives 1 and y
    // = 8 gives -1. The step itself waits for the release, since the press may turn into a drag.
    direction = e.position.y < (float) getHeight() / 2.0f ? 1 : -1;
    stepsTaken = 0;
    moved = false;
    if (beginEdit)
        beginEdit();
    // From here on an endEdit() is owed. mouseUp() or endOpenPress() pays it, whichever comes
    // first, and clears the flag.
    pressed = true;
    pressWatch.arm (*this);
}

void KeyboardBar::BendStepper::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (! pressed)
        return;
    const int dy = verticalDragOf (e);
    // This latches: a drag that comes back to its start is still no click. The first step needs 9
    // pixels, so a drag of 5 to 8 pixels neither steps nor clicks.
    if (std::abs (dy) > 4)
        moved = true;
    const int divisor = e.mods.isShiftDown() ? 27 : 9;
    // The division drops the fraction towards zero, so 20 pixels up (dy = -20) gives 2 steps, or 0
    // with Shift. The whole distance is measured again on each event: pressing Shift 27 pixels up
    // moves the target from 3 to 1, and the loop below takes two steps back.
    const int target = -(dy / divisor);
    // One event can cover several steps, so the loop walks them singly. stepsTaken counts the
    // steps asked for, including those the clamp swallowed: when the drag turns back at the top of
    // the range, the value starts to fall after one step's distance, however far the pointer
    // overshot.
    while (stepsTaken != target)
    {
        const int s = target > stepsTaken ? 1 : -1;
        stepBy (s);
        stepsTaken += s;
    }
}

void KeyboardBar::BendStepper::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    if (altPending)
    {
        altPending = false;
        // Any movement cancels the reset. Otherwise the change gets its own beginEdit/endEdit
        // pair, as mouseDown() opened none for an Alt press, and a value already at its default
        // makes no edit at all.
        if (motion.moved (e) || ! defaultValue)
            return;
        const int n = clamped (defaultValue());
        if (n != read() && setValue)
        {
            if (beginEdit)
                beginEdit();
            setValue (n);
            if (endEdit)
                endEdit();
        }
        repaint();
        return;
    }
    if (! pressed)
        return;
    // The click's step must come before endEdit(), so that it falls inside the edit the press
    // opened.
    if (! moved)
        stepBy (direction);
    if (endEdit)
        endEdit();
    pressed = false;
    repaint();
}

void KeyboardBar::BendStepper::openEntry()
{
    if (entry != nullptr)
    {
        entry->grabKeyboardFocus();
        return;
    }
    entry = std::make_unique<juce::TextEditor> (juce::String());
    auto& ed = *entry;
    ed.getProperties().set ("varnLcd", true);
    ed.setJustification (juce::Justification::centred);
    ed.setIndents (1, 1);
    ed.setColour (juce::TextEditor::textColourId, accent);
    ed.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    ed.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xffeee7de));
    // Three characters leave room for a sign and two digits. The filter does not check their
    // order, so "1-2" can be typed; commitEntry() deals with that.
    ed.setInputRestrictions (3, "+-0123456789");
    ed.setSelectAllWhenFocused (true);
    ed.setFont (cachedFont (fontKind::tabular, 10.5f, true));
    // Kept so that commitEntry() can tell an untouched field from a typed one. It is the bare
    // number without the sign valueText() adds, and the text goes in without a change
    // notification.
    entryOpenedWith = juce::String (read());
    ed.setText (entryOpenedWith, false);
    // Return and the loss of focus both commit, and one may follow the other. closeEntry() empties
    // the pointer, so the second call finds nothing to do. Escape closes without reading the text.
    ed.onReturnKey = [this] { commitEntry(); };
    ed.onFocusLost = [this] { commitEntry(); };
    ed.onEscapeKey = [this] { closeEntry(); };
    addAndMakeVisible (ed);
    ed.setBounds (1, 1, juce::jmax (getWidth() - 2, 0), juce::jmax (getHeight() - 2, 0));
    // The editor must be on screen before it can take the focus, so this comes after
    // addAndMakeVisible(). Gaining the focus also selects the text, so typing replaces the old
    // number.
    ed.grabKeyboardFocus();
    repaint();
}

void KeyboardBar::BendStepper::commitEntry()
{
    if (entry == nullptr)
        return;
    const auto t = entry->getText().trim();
    // Empty text, unchanged text or signs without a digit just close the editor. "-7" is read as
    // 7, "1-2" as 1, and "+-3" as 0, because the reading stops at the second sign.
    if (t.isNotEmpty() && t != entryOpenedWith && t.containsAnyOf ("0123456789"))
    {
        // The C library's reading: an optional sign, then the leading digits; the sign
        // does not matter, the stepper's direction gives it.
        const int n = clamped (std::abs (std::atoi (t.toRawUTF8())));
        if (n != read() && setValue)
        {
            if (beginEdit)
                beginEdit();
            setValue (n);
            if (endEdit)
                endEdit();
            repaint();
        }
    }
    closeEntry();
}

void KeyboardBar::BendStepper::closeEntry()
{
    if (entry == nullptr)
        return;
    // The editor may be the sender of the event that closes it: it goes later.
    auto* ed = entry.release();
    // The deletion below runs in a later message, by which time this stepper may be gone. The
    // handlers capture it, so they are cleared first; hiding a focused editor also makes it lose
    // the focus, which must not count as a commit.
    ed->onReturnKey = nullptr;
    ed->onFocusLost = nullptr;
    ed->onEscapeKey = nullptr;
    ed->setVisible (false);
    removeChildComponent (ed);
    // After release() this lambda holds the one pointer to the editor, so it captures that pointer
    // and nothing of the stepper.
    juce::MessageManager::callAsync ([ed] { delete ed; });
    repaint();
}

// ---- POLY stepper -----------------------------------------------------------------------------
KeyboardBar::PolyStepper::PolyStepper() = default;

KeyboardBar::PolyStepper::~PolyStepper()
{
    typeValue = nullptr;
    reset = nullptr;
    step = nullptr;
    getValue = nullptr;
    isGreyed = nullptr;
    getTip = nullptr;
}

void KeyboardBar::PolyStepper::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), "POLY", getTip ? getTip() : tip);
}

juce::MouseCursor KeyboardBar::PolyStepper::getMouseCursor() { return juce::MouseCursor::NormalCursor; }

void KeyboardBar::PolyStepper::paint (juce::Graphics& g)
{
    // The well is drawn at a fixed 28 by 15 at the top left, whatever the component's bounds are;
    // the numbers below all build on that size.
    const juce::Rectangle<float> area (0.0f, 0.0f, 28.0f, 15.0f);
    paintStepperWell (g, area);
    const auto text = juce::String (getValue ? getValue() : 0);
    const auto font = cachedFont (fontKind::tabular, 10.5f, true);
    const float tw = cachedTextWidth (font, text);
    // Number and arrows are centred as one block, with 8 pixels added for the gap and the arrows.
    // A text 12 wide starts at 14 - 20 / 2 = 4, and its arrows run from 19.5 to 23.5.
    const float x0 = 14.0f - (tw + 8.0f) / 2.0f;
    const juce::Rectangle<float> textArea (x0, 0.0f, tw + 1.0f, 15.0f);
    const bool grey = greyed();
    if (grey)
    {
        g.setColour (greyedText);
        g.setFont (font);
        g.drawText (text, textArea, juce::Justification::centredLeft, false);
    }
    else
    {
        drawSoftBoldText (g, text, textArea, juce::Justification::centredLeft, accent, font);
    }
    const float m = x0 + tw + 3.0f;
    juce::Path arrows;
    arrows.addTriangle (m + 2.5f, 3.0f, m + 4.5f, 6.0f, m + 0.5f, 6.0f);
    arrows.addTriangle (m + 2.5f, 12.0f, m + 4.5f, 9.0f, m + 0.5f, 9.0f);
    g.setColour (grey ? greyedText : dimInk);
    g.fillPath (arrows);
}

void KeyboardBar::PolyStepper::endOpenPress()
{
    pressWatch.disarm();
    altPending = false;
    // Makes the rest of this press inert: mouseDrag() returns at once and mouseUp() takes no click
    // step. Unlike the bend stepper there is no begin/end pair to close here.
    handled = true;
}

void KeyboardBar::PolyStepper::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    pressWatch.disarm();
    if (e.mods.isRightButtonDown())
    {
        // Marked as dealt with even when greyed, so the drag and release of a right press never
        // step the value.
        handled = true;
        altPending = false;
        if (typeValue && ! greyed())
            typeValue();
        return;
    }
    altPending = e.mods.isAltDown() && reset && ! greyed();
    direction = e.position.y < (float) getHeight() / 2.0f ? 1 : -1;
    stepsTaken = 0;
    moved = false;
    // A greyed stepper swallows the whole press, Alt or not. An Alt press is marked too, so that
    // dragging it does not step while the reset waits for the release.
    handled = greyed() || altPending;
    if (! greyed())
        pressWatch.arm (*this);
}

void KeyboardBar::PolyStepper::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (handled)
        return;
    const int dy = verticalDragOf (e);
    if (std::abs (dy) > 4)
        moved = true;
    // Truncated towards zero as well: 19 pixels up gives 2, 8 pixels either way gives 0. Nothing
    // is clamped here, so step() is called for each step crossed and its receiver has to keep the
    // range.
    const int target = dy / -9;
    while (stepsTaken < target)
    {
        if (step)
            step (1);
        ++stepsTaken;
    }
    while (stepsTaken > target)
    {
        if (step)
            step (-1);
        --stepsTaken;
    }
    repaint();
}

void KeyboardBar::PolyStepper::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    // Tested first because an Alt press also has handled set; in the other order the reset would
    // never run.
    if (altPending)
    {
        altPending = false;
        handled = false;
        if (! motion.moved (e) && reset)
            reset();
    }
    else if (! handled && ! moved && step)
    {
        step (direction);
    }
    handled = false;
    repaint();
}

// ---- LED switch -------------------------------------------------------------------------------
KeyboardBar::LedToggle::LedToggle() = default;

KeyboardBar::LedToggle::~LedToggle()
{
    onRelease = nullptr;
    onDrag = nullptr;
    onPress = nullptr;
    onRightClick = nullptr;
    onClick = nullptr;
    isGreyed = nullptr;
    isOn = nullptr;
    getTip = nullptr;
}

void KeyboardBar::LedToggle::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), caption, getTip ? getTip() : tip);
}

juce::MouseCursor KeyboardBar::LedToggle::getMouseCursor()
{
    // On a switch that can be dragged the hand appears to the right of the LED, which is 15 wide;
    // over the LED itself the usual cursor stays.
    if (onPress && getMouseXYRelative().x > 17)
        return juce::MouseCursor::DraggingHandCursor;
    return juce::Component::getMouseCursor();
}

void KeyboardBar::LedToggle::paint (juce::Graphics& g)
{
    const bool on = isOn && isOn();
    const bool greyed = isGreyed && isGreyed();
    paintLedButton (g, { 0.0f, 0.0f, 15.0f, 15.0f }, on, ! greyed);
    const float w = (float) getWidth();
    drawEmbossedText (g, caption, { 21.0f, 0.0f, w - 21.0f, 15.0f }, juce::Justification::centredLeft,
                      greyed ? greyedText : captionText, cachedFont (fontKind::barlow, 9.0f, true, 0.07f));
    // A grip of two by three dots marks a switch that can be dragged. With w = 60 its columns
    // start at 52 and 55, and its rows at 2.5, 6.5 and 10.5.
    if (onPress)
    {
        g.setColour (dimInk);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                g.fillRect (juce::Rectangle<float> (w - 8.0f + 3.0f * (float) i, 2.5f + 4.0f * (float) j, 1.6f, 1.6f));
    }
}

int KeyboardBar::LedToggle::barX (const juce::MouseEvent& e) const
{
    // Turns the pointer's x into the parent's coordinates, which onPress and onDrag receive: a
    // switch at x = 120 pressed at 12.6 reports 120 + 13 = 133.
    return getX() + juce::roundToInt (e.position.x);
}

void KeyboardBar::LedToggle::endOpenPress()
{
    pressWatch.disarm();
    if (! held)
        return;
    // The press ends as a release without a click: onRelease runs, onClick does not. The flags are
    // cleared first, so a mouseUp() that still arrives finds held false and sends no second
    // release.
    held = false;
    dragging = false;
    if (onRelease)
        onRelease();
}

void KeyboardBar::LedToggle::mouseDown (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    held = false;
    if (e.mods.isRightButtonDown() && onRightClick)
    {
        onRightClick();
        return;
    }
    // With onPress set, the click waits for mouseUp(), since the press may become a drag. Without
    // it the switch acts at once on the press, and mouseDrag() and mouseUp() do nothing.
    if (onPress)
    {
        dragging = false;
        held = true;
        pressWatch.arm (*this);
        onPress (barX (e));
        return;
    }
    if (onClick)
        onClick();
    repaint();
}

void KeyboardBar::LedToggle::mouseDrag (const juce::MouseEvent& e)
{
    if (! onPress || ! held || e.mods.isRightButtonDown())
        return;
    // Below 5 pixels the press still counts as a click. Once past that, dragging stays set, so
    // going back to the start does not turn it into a click again.
    if (! dragging && juce::roundToInt (e.getDistanceFromDragStart()) < 5)
        return;
    dragging = true;
    if (onDrag)
        onDrag (barX (e));
}

void KeyboardBar::LedToggle::mouseUp (const juce::MouseEvent& e)
{
    if (! onPress)
        return;
    pressWatch.disarm();
    // Reads and clears held in one go. If endOpenPress() has already ended the press, this release
    // is ignored and neither callback runs.
    if (! std::exchange (held, false) || e.mods.isRightButtonDown())
        return;
    if (dragging)
    {
        dragging = false;
        if (onRelease)
            onRelease();
        return;
    }
    // A click sends onRelease before onClick, so the owner has closed the press by the time the
    // click acts. A drag, handled above, ends with onRelease alone.
    if (onRelease)
        onRelease();
    if (onClick)
        onClick();
    repaint();
}

// ---- glide curve pop-over ---------------------------------------------------------------------
KeyboardBar::GlideCurvePopup::GlideCurvePopup (juce::RangedAudioParameter* curveParameter)
    : parameter (curveParameter)
{
    setSize (150, 112);
    // Repaints when the value changes from elsewhere, such as host automation. The attachment is a
    // member, so its listening ends with the pop-over.
    if (parameter != nullptr)
        follow = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { repaint(); });
}

KeyboardBar::GlideCurvePopup::~GlideCurvePopup()
{
    // Closed in the middle of a drag (the call-out dismissed): the gesture still ends.
    if (gestureOpen && parameter != nullptr)
        parameter->endChangeGesture();
}

float KeyboardBar::GlideCurvePopup::curveValue() const
{
    if (parameter == nullptr)
        return 0.0f;
    // The normalised value is limited before the conversion and snapped after it, so the curve and
    // its text show a legal value. Without a parameter the result is 0, the straight line.
    const float v = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
    return parameter->getNormalisableRange().snapToLegalValue (v);
}

juce::String KeyboardBar::GlideCurvePopup::curveText (float m)
{
    // Rounding comes before the zero test, so the text agrees with its two decimals: 0.004 and
    // -0.004 both read LIN, and 0.256 reads +0.26. A negative number brings its own minus.
    const double u = std::round ((double) m * 100.0) / 100.0;
    if (juce::exactlyEqual (u, 0.0))
        return "LIN";
    return (u > 0.0 ? "+" : "") + juce::String (u, 2);
}

void KeyboardBar::GlideCurvePopup::endOpenPress()
{
    pressWatch.disarm();
    altPress = false;
    if (gestureOpen && parameter != nullptr)
        parameter->endChangeGesture();
    gestureOpen = false;
}

void KeyboardBar::GlideCurvePopup::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A drag whose release never arrived (the window lost the mouse) ends its gesture first.
    endOpenPress();
    if (parameter == nullptr)
        return;
    altPress = e.mods.isAltDown();
    pressWatch.arm (*this);
    // An Alt press opens no gesture. mouseDrag() then returns at its gestureOpen test, and
    // mouseUp() makes the reset if the pointer did not move.
    if (altPress)
        return;
    pressValue = curveValue();
    pressY = e.position.y;
    parameter->beginChangeGesture();
    gestureOpen = true;
}

void KeyboardBar::GlideCurvePopup::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (! gestureOpen || parameter == nullptr)
        return;
    // Worked out from the press and not from the last event, so snapping cannot swallow a slow
    // drag. One pixel is 0.01: from 0.2, 30 pixels up gives 0.5, and the full span from -1 to 1
    // takes 200 pixels.
    const float v = juce::jlimit (-1.0f, 1.0f, (pressY - e.position.y) * 0.01f + pressValue);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (v)));
    repaint();
}

void KeyboardBar::GlideCurvePopup::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    if (parameter == nullptr)
        return;
    if (! altPress)
    {
        if (gestureOpen)
            parameter->endChangeGesture();
        gestureOpen = false;
        return;
    }
    altPress = false;
    // Resets to a plain 0, the straight line, and not to the parameter's own default.
    if (! motion.moved (e))
        setParameterWithUndoStep (*this, parameter, parameter->convertTo0to1 (0.0f));
    repaint();
}

void KeyboardBar::GlideCurvePopup::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter == nullptr)
        return;
    // The typed text may come back after the pop-over has closed. The lambda then returns false
    // and does not touch the parameter.
    juce::Component::SafePointer<GlideCurvePopup> safe (this);
    auto* p = parameter;
    openValueEntry (*this, { getWidth() / 2 - 36, 82, 72, 17 }, p->getCurrentValueAsText(),
                    [safe, p] (const juce::String& text)
                    {
                        if (safe == nullptr)
                            return false;
                        const bool taken = parseTypedValue (*safe, p, text);
                        safe->repaint();
                        return taken;
                    });
}

void KeyboardBar::GlideCurvePopup::paint (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const auto title = juce::String ("GLIDE CURVE");
    const auto titleFont = fontForText (cachedFont (fontKind::barlow, 8.0f, true, 0.14f), title);
    g.setFont (titleFont);
    // The dark copy is drawn first and one pixel higher, so the light copy below lies over it and
    // the title looks engraved.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
    g.drawText (title, juce::Rectangle<float> (0.0f, 0.0f, W, 11.0f), juce::Justification::centred, false);
    g.setColour (captionText);
    g.drawText (title, juce::Rectangle<float> (0.0f, 1.0f, W, 11.0f), juce::Justification::centred, false);

    const float c = W - 6.0f;
    const juce::Rectangle<float> graph (3.0f, 16.0f, c, 68.0f);
    paintGlass (g, graph);
    // Width of the plot inside the glass. At 150 wide, c is 144 and gw is 132, so the plot runs
    // from x = 9 to 141 and from y = 79 (value 0) up to 21 (value 1).
    const float gw = juce::jmax (c - 12.0f, 0.0f);

    g.setColour (juce::Colour (0x0dffecd6));
    for (int i = 1; i <= 3; ++i)
    {
        // Rounded to whole pixels so the one-pixel grid lines stay sharp: the first vertical falls
        // at 132 / 4 + 9 = 42.
        const float xi = (float) juce::roundToInt ((float) i * gw / 4.0f + 9.0f);
        const float yi = (float) juce::roundToInt ((float) i * 58.0f / 4.0f + 21.0f);
        g.fillRect (juce::Rectangle<float> (xi, 17.0f, 1.0f, 66.0f));
        g.fillRect (juce::Rectangle<float> (4.0f, yi, c - 2.0f, 1.0f));
    }
    g.setColour (juce::Colour (0x24ffecd6));
    g.drawLine (9.0f, 79.0f, gw + 9.0f, 21.0f, 1.0f);

    const float m = curveValue();
    juce::Path curve;
    for (int i = 0; i <= 40; ++i)
    {
        const float o = (float) i / 40.0f;
        // The quotient runs from 0 to 1 for any bend m, but at m = 0 it is 0 / 0, hence the
        // straight branch near zero. Halfway along (o = 0.5), m = 1 gives about 0.08 and m = -1
        // about 0.92, so a positive bend starts slowly and a negative one fast.
        const float t = std::abs (m) < 0.0001f ? o : (std::exp (5.0f * m * o) - 1.0f) / (std::exp (5.0f * m) - 1.0f);
        const juce::Point<float> pt (o * gw + 9.0f, 79.0f - t * 58.0f);
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
    }
    {
        // The clip keeps the curve's halo inside the glass. The saved state ends with this block,
        // otherwise the value and hint texts below the graph would be cut off too.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (graph.toNearestInt());
        strokePathWithHalo (g, curve, 1.0f, 2.0f, accent);
    }
    paintCornerSheen (g, graph);

    drawSoftBoldText (g, curveText (m), { 0.0f, 87.0f, W, 11.0f }, juce::Justification::centred, accent,
                      cachedFont (fontKind::tabular, 9.0f, true));

    const auto hint = juce::String::fromUTF8 ("DRAG \xe2\x86\x95 BEND \xc2\xb7 DBL-CLICK = TYPE \xc2\xb7 ALT-CLICK = LIN");
    // per glyph (only the arrow needs Space Mono) and fitted to the pop-over's width
    drawFittedGlyphFallbackLine (g, hint, { 0.0f, 100.0f, W, 10.0f }, juce::Justification::centred, dimInk,
                                 cachedFont (fontKind::tabular, 8.0f, false, 0.04f));
}
} // namespace varn
