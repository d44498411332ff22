/*
 * Joins a slider to one plugin parameter and adds typed entry, stepping, a modulation ring, drops
 * of modulation sources and a learned CC label. Input is split between two components: the inner
 * knob takes presses inside its circle (or everywhere as a stepper) and hands special clicks to
 * the cell through callbacks, while the cell takes the area around it, where the ring lies. Steps
 * and typed values are written to the parameter inside their own change gesture, not through the
 * slider. Ring, marker and CC label are read from the modulation store and the host at paint time,
 * and the host is found through the parents, so the cell must sit in the component tree for them
 * to work.
 */
#include "ui/base/KnobCell.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/ParameterMenu.h"
#include "ui/base/TextPaint.h"
#include "ui/osc/KeyMod.h"

#include <cmath>

namespace varn
{
namespace
{
// Wheel travel that makes one step. A delta of 0.12 gives two steps and leaves 0.02 for the next
// event.
constexpr float wheelPerStep = 0.05f;

// The circle stops 4 pixels short of the shorter side: a 40 by 40 area has a radius of 16, so a
// point 17 pixels from the centre is outside.
bool inInnerCircle (juce::Rectangle<float> area, juce::Point<float> p)
{
    const float r = std::min (area.getWidth(), area.getHeight()) / 2.0f - 4.0f;
    return p.getDistanceFrom (area.getCentre()) <= r;
}
} // namespace

// Accepts "mod:" followed by one or two digits and nothing else, and returns -1 for the rest.
// "mod:7" gives 7; "mod:007", "mod:-1" and "mod:" give -1, as does a number from numModSources
// upward.
int modSourceFromDragText (const juce::String& text)
{
    if (! text.startsWith ("mod:"))
        return -1;
    const auto digits = text.substring (4);
    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789"))
        return -1;
    const int source = digits.getIntValue();
    return source < numModSources ? source : -1;
}

//==============================================================================
void VarnKnobCell::CellKnob::mouseDown (const juce::MouseEvent& e)
{
    // The menu press must not reach the slider, or it would also start a drag.
    if (e.mods.isPopupMenu())
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    // An Alt press goes on to AttachedSlider even over the arrows, so it never counts as a step
    // there. Otherwise the right 11 pixels of a stepper are the arrows: at a width of 60, x from
    // 49 on, with the upper half stepping up and the lower half down.
    const bool altClick = e.mods.isAltDown() && onAltClick != nullptr;
    if (! altClick && (bool) getProperties()["stepper"] && e.position.x >= (float) getWidth() - 11.0f && onStep)
    {
        onStep (e.position.y < (float) getHeight() / 2.0f ? +1 : -1, false);
        return;
    }
    AttachedSlider::mouseDown (e);
}

// The base class is not called, so the slider's own double-click action does not run beside the
// value entry.
void VarnKnobCell::CellKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void VarnKnobCell::CellKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! onStep)
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }
    // Trackpads send many small deltas, so they are summed across events. Three of 0.02 make 0.06:
    // one step, with 0.01 kept. The remainder keeps its sign, so turning back must first use it
    // up.
    wheelAccumulator += wheel.deltaY;
    constexpr float eps = 1.0e-6f; // float sums of small deltas must not lose a step
    while (std::abs (wheelAccumulator) >= wheelPerStep - eps)
    {
        const int direction = wheelAccumulator > 0.0f ? 1 : -1;
        onStep (direction, e.mods.isShiftDown());
        wheelAccumulator -= (float) direction * wheelPerStep;
    }
}

// A stepper takes its whole area. A rotary knob takes only the inner circle, which lets presses
// around it fall through to the cell, whose mouse methods work the modulation ring.
bool VarnKnobCell::CellKnob::hitTest (int x, int y)
{
    if ((bool) getProperties()["stepper"])
        return juce::Slider::hitTest (x, y);
    return inInnerCircle (getLocalBounds().toFloat(), { (float) x, (float) y });
}

// The cell's tooltip includes the modulation of the parameter, so it goes before the slider's own
// text.
juce::String VarnKnobCell::CellKnob::getTooltip()
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (getParentComponent()))
        return client->getTooltip();
    return AttachedSlider::getTooltip();
}

//==============================================================================
VarnKnobCell::VarnKnobCell (juce::AudioProcessorValueTreeState& t, const juce::String& id, const juce::String& text,
                            std::function<juce::String (double)> toText, std::function<double (const juce::String&)> fromText)
    : parameterId (id), caption (text), tree (&t), captionUpper (text.toUpperCase()), textFromValue (std::move (toText)),
      valueFromText (std::move (fromText))
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Angles run clockwise from the top: 225 to 495 degrees, a sweep of 270 with the gap at the
    // bottom. The last argument stops the drag at the ends instead of wrapping round.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    // This sets how velocity dragging behaves and lets Shift switch the drag mode while held.
    knob.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    knob.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Off for now; resized() turns the pop-up on for the layouts that use it.
    knob.setPopupDisplayEnabled (false, false, nullptr);
    addAndMakeVisible (knob);

    parameter = t.getParameter (id);
    knob.parameter = parameter;
    if (parameter != nullptr)
    {
        // Bipolar means that zero lies in the middle, within 0.01 % of the span. A range of -12 to
        // 12 qualifies; -60 to 12 does not, as its ends sum to -48.
        const auto& range = parameter->getNormalisableRange();
        if (range.start < 0.0f && range.end > 0.0f && std::abs (range.start + range.end) <= (range.end - range.start) * 0.0001f)
            knob.getProperties().set ("bipolar", true);
    }

    knob.onValueChange = [this] { repaint(); };
    knob.onRightClick = [this] { showMenu(); };
    knob.onDoubleClick = [this] { openValueEntry(); };
    knob.onAltClick = [this] { resetToDefault(); };
    knob.onStep = [this] (int direction, bool fine) { step (direction, fine); };
    // With an unknown id there is no attachment: the knob still turns but is bound to nothing, and
    // step() and commitTypedValue() return early.
    if (parameter != nullptr)
        attachment = std::make_unique<SliderBinding> (*parameter, knob, t.undoManager);
    // After the attachment, which installs the parameter's own text: the knob's readout and
    // pop-up show the cell's text.
    if (textFromValue)
        knob.textFromValueFunction = [this] (double v) { return textFromValue (v); };
}

VarnKnobCell::~VarnKnobCell()
{
    // A knob drag cut short by closing ends while the attachment can still end its gesture.
    knob.endOpenPress();
    ringDrag.reset();
    disconnectModStoreClient (*this);
    // The callbacks are cleared before the editor is destroyed because losing focus would
    // otherwise run them. Their SafePointer would not stop that: it is only cleared later, in the
    // destructor of Component.
    if (editor != nullptr)
    {
        editor->onFocusLost = nullptr;
        editor->onReturnKey = nullptr;
        editor->onEscapeKey = nullptr;
        editor.reset();
    }
    attachment.reset();
}

bool VarnKnobCell::isModDestination() const
{
    return palix::modDestinationOf (parameterId) != -1;
}

// The point is in the cell's coordinates, as are the knob's bounds. Steppers have no ring.
bool VarnKnobCell::isOnRing (juce::Point<float> point) const
{
    return ! stepper && isInModRingZone (knob.getBounds().toFloat(), point);
}

void VarnKnobCell::setCaption (const juce::String& text)
{
    if (text == caption)
        return;
    caption = text;
    captionUpper = text.toUpperCase();
    // The knob reads this property rather than the cell's caption, and resized() need not run
    // after a caption change, so it is refreshed here too.
    if (centreLabel)
        knob.getProperties().set ("centerLabel", caption);
    repaint();
    knob.repaint();
}

// Compares with the last value stored, not the last one received, so a slow drift of tiny changes
// still shows once it adds up to 0.00001. Only the knob and 8 pixels around it are repainted.
void VarnKnobCell::setLiveValue (float x)
{
    if (hasLiveValue && std::abs (x - liveValue) < 0.00001f)
        return;
    liveValue = x;
    hasLiveValue = true;
    repaint (knob.getBounds().expanded (8));
}

juce::String VarnKnobCell::textForValue (double x) const
{
    if (textFromValue)
        return textFromValue (x);
    if (parameter != nullptr)
    {
        // The parameter's getText wants a normalised value, so the plain one is snapped and
        // converted first: 50 in a linear range of 0 to 200 is passed as 0.25.
        const auto& range = parameter->getNormalisableRange();
        return parameter->getText (range.convertTo0to1 (range.snapToLegalValue ((float) x)), 0);
    }
    return juce::String (x, 2);
}

// Moves the parameter by one step up or down, stopping at the ends, as a complete gesture of its
// own.
void VarnKnobCell::step (int direction, bool fine)
{
    if (parameter == nullptr)
        return;
    const int n = parameter->getNumSteps();
    // A parameter with 2 to 127 steps moves by exactly one position, with or without `fine`: 5
    // steps give 1/4. Others move by 1 % of the normalised range, or 0.1 % when fine.
    const float increment = (n >= 2 && n <= 127) ? 1.0f / (float) (n - 1) : (fine ? 0.001f : 0.01f);
    const float value = juce::jlimit (0.0f, 1.0f, parameter->getValue() + (float) direction * increment);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
    // The value is read back, so the callback gets what the parameter now holds. The flag is false
    // for a step and true for a typed value.
    if (onValueSet)
        onValueSet (parameter->getValue(), false);
}

//==============================================================================
void VarnKnobCell::openValueEntry()
{
    // A second request while the field is open only returns the focus to it and keeps what was
    // typed.
    if (editor != nullptr)
    {
        editor->grabKeyboardFocus();
        return;
    }
    editor = std::make_unique<juce::TextEditor>();
    auto& ed = *editor;
    ed.getProperties().set ("varnLcd", true);
    ed.setJustification (juce::Justification::centred);
    ed.setIndents (2, 1);
    ed.setColour (juce::TextEditor::textColourId, accent);
    ed.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    ed.setColour (juce::TextEditor::highlightedTextColourId, brightText);
    ed.setSelectAllWhenFocused (true);
    ed.setInputRestrictions (16);

    const double shown = entryValueMap ? entryValueMap (knob.getValue()) : knob.getValue();
    // Kept for finish(), which commits nothing when the text still equals it. Opening and leaving
    // the field therefore does not round the parameter to its displayed digits.
    editorOpeningText = textForValue (shown);
    ed.setText (editorOpeningText, false);

    // The callbacks hold a SafePointer because the cell may be deleted while they are still
    // pending or running.
    juce::Component::SafePointer<VarnKnobCell> safe (this);
    auto finish = [safe] (bool apply) {
        if (safe == nullptr || safe->editor == nullptr || safe->editorClosing)
            return;
        if (apply)
        {
            const auto typed = safe->editor->getText().trim();
            if (typed.isNotEmpty() && typed != safe->editorOpeningText)
                safe->commitTypedValue (typed);
        }
        // Tested again because committing notifies the host and runs onValueSet, either of which
        // may delete the cell.
        if (safe != nullptr)
            safe->closeValueEntry();
    };
    // Return and loss of focus both apply the text; only Escape discards it.
    ed.onReturnKey = [finish] { finish (true); };
    ed.onFocusLost = [finish] { finish (true); };
    ed.onEscapeKey = [finish] { finish (false); };

    // The part of the cell its ancestors leave visible.
    auto visible = getLocalBounds();
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        visible = visible.getIntersection (getLocalArea (p, p->getLocalBounds()));
    // With nothing visible, the whole cell is used so that the field still gets usable bounds.
    if (visible.isEmpty())
        visible = getLocalBounds();
    // The field sits at the bottom of the visible part, 15 pixels high and at least 20 wide. A
    // fully visible cell of 60 by 70 gives left 0, top 54 and width 58.
    const int left = std::max (0, visible.getX());
    const int top = std::max (visible.getY(), std::min (visible.getBottom(), getHeight()) - 16);
    int width = std::min (visible.getRight(), getWidth() - 2) - left;
    if (width < 21)
        width = 20;
    ed.setBounds (left, top, width, 15);

    float height = 10.5f;
    auto font = cachedFont (fontKind::tabular, height, true);
    // Shrinks the type by half a point at a time until the opening text fits with 6 pixels to
    // spare, but not below 8.
    while (height > 8.0f && cachedTextWidth (font, editorOpeningText) > (float) width - 6.0f)
    {
        height -= 0.5f;
        font = cachedFont (fontKind::tabular, height, true);
    }
    ed.setFont (font);
    ed.setText (editorOpeningText, false);
    addAndMakeVisible (ed);
    if (ed.isShowing())
        ed.grabKeyboardFocus();
}

// Returns false, with the parameter untouched, when there is no parameter or the text is empty or
// not understood. A value beyond the range is clamped: 30 in a range of 0 to 20 becomes 20.
bool VarnKnobCell::commitTypedValue (const juce::String& text)
{
    const auto typed = text.trim();
    if (parameter == nullptr || typed.isEmpty())
        return false;
    const auto& range = parameter->getNormalisableRange();
    // The cell's own parser returns a plain value, while the parameter's returns a normalised one
    // that has to be converted to the same scale.
    const double v = valueFromText ? valueFromText (typed) : (double) range.convertFrom0to1 (parameter->getValueForText (typed));
    if (! std::isfinite (v))
        return false;
    const float value = juce::jlimit (range.start, range.end, (float) v);

    // A parser may answer an unknown word with some default value. So when parseValueText finds
    // nothing, the result is turned back into text, and one text must begin with the other. "Tri"
    // passes for a value shown as "Triangle"; a word unlike the shown text is refused.
    if (! palix::parseValueText (typed).found)
    {
        const auto said = palix::normaliseValueText (typed);
        const auto shown = palix::normaliseValueText (textForValue (value));
        if (shown.isEmpty() || ! (said.startsWith (shown) || shown.startsWith (said)))
            return false;
    }

    // Called before the write and again after it, so the typed value does not share a step with
    // earlier or later changes.
    palix::commitParameterStep (*tree);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    parameter->endChangeGesture();
    if (onValueSet)
        onValueSet (parameter->getValue(), true);
    // The name goes to the transaction that is current, so it must be set after the flush and
    // before the closing commitParameterStep.
    if (undoNameFor)
        if (const auto name = undoNameFor (typed); name.isNotEmpty() && tree->undoManager != nullptr)
        {
            tree->copyState(); // flushes the values into the running step
            tree->undoManager->setCurrentTransactionName (name);
        }
    palix::commitParameterStep (*tree);
    return true;
}

void VarnKnobCell::closeValueEntry()
{
    if (editor == nullptr)
        return;
    editorClosing = true;
    // The member is emptied and the callbacks cleared before the removal, since removing a focused
    // editor makes it lose focus, which would commit the text a second time or after Escape.
    auto* ed = editor.release();
    ed->onFocusLost = nullptr;
    ed->onReturnKey = nullptr;
    ed->onEscapeKey = nullptr;
    removeChildComponent (ed);
    ed->setVisible (false);
    // Deleted later: this may run inside one of the editor's own callbacks.
    juce::MessageManager::callAsync ([ed] { delete ed; });
    editorClosing = false;
    repaint();
}

// Runs the reset command of the parameter menu without opening the menu, so an Alt click and the
// menu entry share one path. It does nothing until the cell has a host above it.
void VarnKnobCell::resetToDefault()
{
    auto* host = findModAssignHost (*this);
    if (host == nullptr)
        return;
    performParameterMenu (host->getProcessor(), parameterId, parameter, linkedStore(), {}, onReset, {}, parammenu::reset, this);
}

void VarnKnobCell::showMenu()
{
    // The menu's choice may arrive after the cell is gone, hence the SafePointer.
    juce::Component::SafePointer<VarnKnobCell> safe (this);
    ParamMenuExtras extras;
    extras.allowModulation = true;
    showParameterMenu (
        *this, parameterId, parameter, linkedStore(),
        [safe] (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*) {
            if (safe != nullptr)
                safe->openValueEntry();
        },
        onReset, extras);
}

//==============================================================================
void VarnKnobCell::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A ring drag whose release never arrived (the window lost the mouse) ends first, so its
    // depth gesture does not stay open around what this press does.
    endOpenPress();
    if (e.mods.isPopupMenu())
    {
        showMenu();
        return;
    }
    // The order of these tests matters. On macOS a Ctrl click already counts as a menu press and
    // never gets here. If the toggle reports false, the press goes on to the tests below.
    if (e.mods.isCtrlDown() && isOnRing (e.position) && toggleModRingBipolar (linkedStore(), *this, parameterId))
    {
        repaint();
        return;
    }
    // The reset waits for the release, so that moving the mouse away cancels it. No ring drag
    // starts meanwhile.
    if (e.mods.isAltDown() && knob.isEnabled() && knob.onAltClick != nullptr)
    {
        altArmed = true;
        hideWatch.arm (*this);
        return;
    }
    // When begin() refuses, the press has no effect and nothing is armed.
    if (ringDrag.begin (linkedStore(), parameterId, this, e.position, 0.01f, 0.01f))
    {
        hideWatch.arm (*this);
        repaint();
    }
}

void VarnKnobCell::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (altArmed || ! ringDrag.active)
        return;
    ringDrag.drag (e.position, e.mods.isShiftDown());
    repaint();
}

void VarnKnobCell::mouseUp (const juce::MouseEvent& e)
{
    // Disarmed before the click action, so that an action which hides the cell does not end the
    // same press again.
    hideWatch.disarm();
    if (altArmed)
    {
        altArmed = false;
        if (! motion.moved (e) && knob.onAltClick)
            knob.onAltClick();
        return;
    }
    if (ringDrag.active)
    {
        ringDrag.reset();
        repaint();
    }
}

void VarnKnobCell::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click on the ring never opens the value entry, even when there was nothing to
    // toggle.
    if (isOnRing (e.position))
    {
        if (toggleModRingBipolar (linkedStore(), *this, parameterId))
            repaint();
        return;
    }
    openValueEntry();
}

// Ends a press without its click: a pending Alt reset is dropped, not run. It may be called with
// no press open.
void VarnKnobCell::endOpenPress()
{
    hideWatch.disarm();
    altArmed = false;
    if (ringDrag.active)
    {
        ringDrag.reset();
        repaint();
    }
}

// The host is looked up through the parents, so it cannot be reached in the constructor. This runs
// again on each move in the tree and refreshes the store connection and key tracking.
void VarnKnobCell::parentHierarchyChanged()
{
    connectModStoreClient (*this, *this, *this);
    if (auto* host = findModAssignHost (*this))
        keyTracking = keyTrackMappingOf (host->getProcessor(), parameterId, false);
}

void VarnKnobCell::readCcNumber()
{
    auto* host = findModAssignHost (*this);
    if (host == nullptr)
    {
        ccNumber = -1;
        return;
    }
    // Runs on each paint, so the lookup of the learned CC is repeated only when the host's MIDI
    // map revision has changed.
    if (const int revision = host->getMidiMapRevision(); revision != cachedMidiRevision)
    {
        cachedMidiRevision = revision;
        ccNumber = learnedCcOf (host->getProcessor(), parameterId);
    }
}

void VarnKnobCell::paint (juce::Graphics& g)
{
    // The other two layouts leave no strip for a caption below the knob.
    if (showCaption && ! centreLabel && ! stepper)
        drawEmbossedText (g, captionUpper,
                          { 0.0f, (float) knob.getBottom() + captionGap + captionOffset, (float) getWidth(), captionHeight + 3.0f },
                          juce::Justification::centredTop, softText,
                          cachedFont (fontKind::barlow, captionHeight, true, captionKerning));

    if (findModAssignHost (*this) == nullptr)
        return;
    readCcNumber();
    if (ccNumber >= 0)
    {
        g.setColour (amber.withAlpha ((juce::uint8) 217));
        g.setFont (cachedFont (fontKind::mono, 8.0f));
        g.drawText ("CC" + juce::String (ccNumber), juce::Rectangle<float> ((float) getWidth() - 26.0f, 2.0f, 24.0f, 9.0f),
                    juce::Justification::topRight, true);
    }
}

// Ring and markers belong on top of the knob, which as a child is drawn after paint().
void VarnKnobCell::paintOverChildren (juce::Graphics& g)
{
    const auto* modStore = linkedStore();
    // Stays -1 unless a ring drag holds a row; that row's source is then drawn as well as the
    // selected one.
    const int dragSource = ringDrag.active && ringDrag.rowIndex >= 0 ? ringDrag.source : -1;
    if (modStore != nullptr && modStore->findRowForTarget (parameterId) != nullptr)
    {
        const auto k = knob.getBounds().toFloat();
        if (stepper)
        {
            if (modStore->hasActiveRowFor (parameterId))
                paintModulatedMarker (g, { k.getX() + 11.0f, k.getY() + 2.5f });
            // One bar per unmuted row whose source is selected or being dragged. They share one
            // spot, so the last matching row shows.
            for (const auto& row : modStore->getRows())
                if (row.target == parameterId && ! row.mute && (row.modIdx == modStore->selectedSource || row.modIdx == dragSource))
                {
                    g.setColour (modSourceColour (row.modIdx).withAlpha ((juce::uint8) 230));
                    g.fillRect (k.getX() + 2.0f, k.getY() + 1.0f, 5.0f, 2.0f);
                }
        }
        else
        {
            // Ring positions use the knob's travel from 0 to 1, not the plain parameter value,
            // unless valueProvider supplies its own.
            const double value = valueProvider ? valueProvider() : knob.valueToProportionOfLength (knob.getValue());
            const float unit = keyTracking.kind != 0 ? keyTrackUnitDepth (keyTracking, parameter) : 0.0f;
            paintModRing (g, modStore, parameterId, k, value, unit, dragSource);
            if (hasLiveValue)
                paintModDot (g, modStore, parameterId, k, value, liveValue);
        }
    }
    if (dragHover)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 230));
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f), 1.5f);
    }
}

// The first matching layout wins: stepper, centred label, caption below. With none of them the
// knob's bounds are left as they were set elsewhere.
void VarnKnobCell::resized()
{
    const int w = getWidth(), h = getHeight();
    if (stepper)
    {
        knob.getProperties().set ("stepper", true);
        knob.setBounds (getLocalBounds());
    }
    else if (centreLabel)
    {
        knob.getProperties().set ("centerLabel", caption);
        knob.setBounds (1, 1, w < 3 ? 0 : w - 2, h < 3 ? 0 : h - 2);
    }
    else if (showCaption)
    {
        // The knob is square, limited by the height left above the caption and by the width. A
        // cell of 60 by 70 with a caption height of 10 gives a side of 52 at x = 4. The side never
        // goes below 14.
        int s = std::min ((int) ((float) h - captionHeight - 8.0f), w - 2);
        if (s < 15)
            s = 14;
        knob.setBounds ((w - s) / 2, 1, s, s);
    }
    const bool popup = stepper || centreLabel || showCaption;
    // The pop-up's parent is whatever component is topmost when this runs. It shows on drag and on
    // hover, for 2000 ms in the latter case.
    knob.setPopupDisplayEnabled (popup, popup, popup ? getTopLevelComponent() : nullptr, 2000);
}

//==============================================================================
bool VarnKnobCell::isInterestedInDragSource (const SourceDetails& details)
{
    // Only the prefix is tested here, so a malformed chip can light the outline; itemDropped()
    // makes the full check.
    return details.description.toString().startsWith ("mod:") && isModDestination();
}

void VarnKnobCell::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void VarnKnobCell::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void VarnKnobCell::itemDropped (const SourceDetails& details)
{
    // JUCE sends no itemDragExit for a drag that ends in a drop, so the outline is cleared here.
    dragHover = false;
    repaint();
    // Only a well-formed chip adds a row; anything else dropped here changes nothing.
    const int source = modSourceFromDragText (details.description.toString());
    auto* modStore = linkedStore();
    if (source < 0 || modStore == nullptr || ! isModDestination())
        return;
    // The host is optional: without one the row is still added, just not focused.
    if (auto* host = findModAssignHost (*this))
        host->focusParameter (parameterId);
    modStore->addRow (source, parameterId);
}

// A text set on the cell wins, then the parameter's help, then its name. Each gets the modulation
// added; for a rotary knob without its own text, knobTooltipWithModHint does that.
juce::String VarnKnobCell::getTooltip()
{
    const auto own = SettableTooltipClient::getTooltip();
    if (own.isNotEmpty())
        return appendModulatedBy (own, linkedStore(), parameterId);
    auto text = tooltipForParameter (parameterId, tree);
    if (text.isEmpty() && parameter != nullptr)
        text = parameter->getName (64);
    return stepper ? appendModulatedBy (text, linkedStore(), parameterId)
                   : knobTooltipWithModHint (text, linkedStore(), parameterId);
}

// Rows and depths are read again at each paint, so there is no copy to update here.
void VarnKnobCell::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
} // namespace varn

namespace varn
{
std::unique_ptr<VarnKnobCell> makeKnobCell (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                            const juce::String& caption,
                                            std::function<juce::String (double)> textFromValue,
                                            std::function<double (const juce::String&)> valueFromText)
{
    return std::make_unique<VarnKnobCell> (tree, parameterId, caption, std::move (textFromValue), std::move (valueFromText));
}

// Without a parser of its own, the cell passes typed text to the parameter's getValueForText, so
// the texts shown should be ones which that can read back.
std::unique_ptr<VarnKnobCell> makeKnobCellTextOnly (juce::AudioProcessorValueTreeState& tree,
                                                    const juce::String& parameterId, const juce::String& caption,
                                                    std::function<juce::String (double)> textFromValue)
{
    return makeKnobCell (tree, parameterId, caption, std::move (textFromValue), {});
}
} // namespace varn
