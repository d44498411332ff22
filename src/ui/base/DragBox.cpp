/*
 * Draws a stepped value box and turns drags, wheel movement and clicks into calls to the owner's
 * callbacks. It stores no value: the text is fetched at each paint, and a step reports only a
 * direction. mouseDown opens a press, mouseDrag steps towards a target computed from the press
 * position, and mouseUp or endOpenPress closes it. Whichever closes it first clears held, and the
 * later events of that press then do nothing.
 */
#include "ui/base/DragBox.h"

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"
#include "ui/base/Wells.h"

#include <cmath>
#include <utility>

namespace varn
{
juce::Rectangle<float> DragBox::wellArea() const
{
    auto area = getLocalBounds().toFloat();
    // The integer division keeps the top edge on a whole pixel: height 31 with maxHeight 20 gives
    // a top of 5.
    if (maxHeight > 0 && getHeight() > maxHeight)
        area = { 0.0f, (float) ((getHeight() - maxHeight) / 2), (float) getWidth(), (float) maxHeight };
    return area;
}

void DragBox::paint (juce::Graphics& g)
{
    auto text = getText ? getText() : juce::String();
    if (caption.isNotEmpty())
        text = caption + " " + text;
    const auto colour = getColour ? getColour() : accent;
    const auto area = wellArea();
    paintWell (g, area, lcdTop, glass);

    if (compact)
    {
        drawSoftBoldText (g, text, area, juce::Justification::centred, colour, cachedFont (fontKind::tabular, 9.0f, true, 0.0f));
        return;
    }
    const auto font = cachedFont (fontKind::tabular, 10.5f, true, 0.0f);
    const float tw = cachedTextWidth (font, text);
    // Text and arrows are centred together as one group.
    const float x0 = (float) getWidth() / 2.0f - (tw + 7.0f) / 2.0f;
    // In a box 100 wide with text 30 wide, the group starts at 31.5 and the arrows are placed at
    // 66.5.
    drawSoftBoldText (g, text, { x0, area.getY(), tw + 1.0f, area.getHeight() }, juce::Justification::centredLeft, colour, font);
    paintStepperArrows (g, { x0 + tw + 5.0f, area.getCentreY() }, 4.0f, 3.0f, 1.0f, dimText);
}

void DragBox::step (int direction)
{
    if (onStep)
        onStep (direction);
}

void DragBox::endOpenPress()
{
    pressWatch.disarm();
    held = false;
    altClickArmed = false;
    dragStepsTaken = 0;
}

void DragBox::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    dragStepsTaken = 0;
    // Without an onAltClick handler an alt press stays an ordinary drag or click.
    altClickArmed = e.mods.isAltDown() && onAltClick != nullptr;
    held = true;
    pressWatch.arm (*this);
}

void DragBox::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (! held || altClickArmed)
        return;
    // Measured from the press, not from the last event, so dragging back undoes steps. 20 px up
    // gives a target of 2 and two +1 steps; returning to 8 px up gives 0 and two -1 steps.
    const int dy = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const int target = dy / -pixelsPerStep; // truncated toward zero; upwards counts positive
    while (dragStepsTaken < target)
    {
        step (+1);
        ++dragStepsTaken;
    }
    while (dragStepsTaken > target)
    {
        step (-1);
        --dragStepsTaken;
    }
    repaint();
}

void DragBox::mouseUp (const juce::MouseEvent& e)
{
    pressWatch.disarm();
    // Reads and clears held in one go, before a callback runs.
    if (! std::exchange (held, false))
        return;
    if (altClickArmed)
    {
        altClickArmed = false;
        if (! motion.moved (e) && onAltClick)
            onAltClick (e);
        return;
    }
    if (onClick && ! motion.moved (e))
        onClick (e);
    dragStepsTaken = 0;
}

void DragBox::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* parent = getParentComponent();
    if (onTypedValue == nullptr || parent == nullptr)
        return;
    // The lambda below keeps its own copy of the callback instead of this, so the commit does not
    // depend on the box still existing.
    auto commit = onTypedValue;
    openValueEntry (*parent, valueEntryBounds (*this, 34, 60), getText ? getText() : juce::String(),
                    [commit] (const juce::String& text) { return commit (text); }, {}, 8, {});
}

void DragBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // What is left below a full step carries over to the next event: two movements of 0.03 give
    // one step and leave 0.01. A turn the other way first uses up that rest.
    wheelAccumulator += wheel.deltaY;
    // A small tolerance keeps float sums such as 0.12 - 0.05 - 0.05 from losing a step.
    constexpr float eps = 1.0e-6f;
    while (wheelAccumulator >= wheelPerStep - eps)
    {
        step (+1);
        wheelAccumulator -= wheelPerStep;
        repaint();
    }
    while (wheelAccumulator <= -wheelPerStep + eps)
    {
        step (-1);
        wheelAccumulator += wheelPerStep;
        repaint();
    }
}

juce::MouseCursor DragBox::getMouseCursor()
{
    return juce::MouseCursor::UpDownResizeCursor;
}
} // namespace varn
