/*
 * Draws the small parts of a stack column and turns clicks, keys and drops into callbacks; no
 * parameter is set and no unit is moved here. A click on the header's power key just calls
 * onPowerToggle, and powerOn follows when the parameter attachment reports the new value. The
 * geometry methods build on each other, from the ear's width to the title's end to the count's
 * area, and painting, hit test and tooltip share one set of key bounds. The other display state is
 * plain public fields, so whoever sets one of them must also repaint.
 */
#include "ui/fx/page/FxStackParts.h"

#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

namespace varn
{
namespace
{
// A quarter of the shorter side, capped at 12: a plate 24 high gets 6, and from 48 on it stays at
// 12.
float plateChamfer (float w, float h)
{
    if (w <= 0.0f || h <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 12.0f, std::min (w, h) * 0.25f);
}

const juce::Font& countFont()
{
    static const auto font = cachedFont (2, 8.0f, false, 0.08f);
    return font;
}

bool hasPrefix (const juce::String& text, const char* prefix) { return text.startsWith (prefix); }
} // namespace

StackHeader::StackHeader (int stackIndex) : stack (stackIndex)
{
    // Focus arrives by keyboard traversal, so Space and Return can reach keyPressed, while a click
    // on the header leaves the focus where it was.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

// Set onPowerChanged before calling this if the first value matters: sendInitialUpdate runs the
// callback at once. Since powerOn starts as true, a switch that is already on reports nothing, and
// one that is off flips the mirror and fires the callback.
void StackHeader::attachPower (juce::RangedAudioParameter& parameter)
{
    power = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float v)
    {
        const bool on = v >= 0.5f;
        // Values on the same side of 0.5 end here, so a move from 0.6 to 0.9 neither repaints nor
        // notifies.
        if (on == powerOn)
            return;
        powerOn = on;
        repaint();
        if (onPowerChanged)
            onPowerChanged (0);
    }, nullptr);
    power->sendInitialUpdate();
}

// Zero outside tab mode, where the power key needs no room for a cut corner. The 2 taken off the
// height is the strip below the plate, as in paint.
float StackHeader::chamfer() const
{
    return tabMode ? plateChamfer ((float) getWidth(), (float) getHeight() - 2.0f) : 0.0f;
}

// An 18 x 18 square, 5 in from the chamfer and centred on the plate 1 unit down. A tab of 128 x 26
// has a chamfer of 6, so the key sits at x = 128 - 6 - 5 - 18 = 99 and y = 12 + 1 - 9 = 4.
juce::Rectangle<float> StackHeader::powerKeyBounds() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    return { w - chamfer() - 5.0f - 18.0f, (h - 2.0f) / 2.0f + 1.0f - 9.0f, 18.0f, 18.0f };
}

// Must measure with the font paint uses for the ear, since the title's position is derived from
// it.
float StackHeader::earWidth() const
{
    return cachedTextWidth (cachedFont (2, 10.5f, true), "S" + juce::String (stack + 1));
}

// The x where the title's text ends, not just its width: the 16 is the same offset at which paint
// starts the title after the ear.
float StackHeader::titleWidth() const
{
    return earWidth() + 16.0f + cachedTextWidth (cachedFont (1, 8.0f, true, 0.12f), title());
}

// The room between the title and the power key, less a gap of 12 before the key. In a narrow tab
// the width can come out negative, which paint catches by measuring the number first.
juce::Rectangle<float> StackHeader::countTextArea() const
{
    const float right = powerKeyBounds().getX() - 12.0f;
    const float h = std::max ((float) getHeight() - 2.0f, 0.0f);
    if (tabMode)
    {
        const float x = titleWidth() + 4.0f;
        return { x, 1.0f, right - x, h };
    }
    // Starting at 110 or later lines the counts up across columns whose ear texts differ slightly
    // in width.
    const float x = std::max (titleWidth() + 8.0f, 110.0f);
    return { x, 1.0f, std::min (right - x, 120.0f), h };
}

juce::String StackHeader::countText() const
{
    const auto full = juce::String (unitCount) + " FX";
    // A tab too narrow for "12 FX" falls back to "12"; the column view keeps the full text.
    if (tabMode && cachedTextWidth (countFont(), full) > countTextArea().getWidth())
        return juce::String (unitCount);
    return full;
}

void StackHeader::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Used for the accent marks painted outside the transparency layer below, so that they dim by
    // the same 0.42 as the texts inside it.
    const float fade = powerOn ? 1.0f : 0.42f;
    const auto plateBox = juce::Rectangle<float> (0.0f, 0.0f, w, h - 2.0f);
    const float c = plateChamfer (w, h - 2.0f);

    auto style = defaultPlateStyle();
    style.top = style.mid = cellTop;
    style.bottom = cellBot;
    style.bothCorners = tabMode;
    paintPlate (g, plateBox, c, style);

    if (unitCount > 0)
    {
        juce::Graphics::ScopedSaveState save (g);
        // Clips the accent edge to the plate's outline, otherwise the bar would stick out over a
        // cut corner.
        g.reduceClipRegion (chamferedRectPath (plateBox, c, tabMode));
        g.setColour (accent.withMultipliedAlpha (0.9f * fade));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 2.0f, h - 2.0f));
    }

    // Dims the ear, title and count as one group. The matching endTransparencyLayer tests the same
    // flag, and the two must stay paired.
    if (! powerOn)
        g.beginTransparencyLayer (0.42f);
    const auto ear = "S" + juce::String (stack + 1);
    const float ew = earWidth();
    drawSoftBoldText (g, ear, { 8.0f, 1.0f, ew + 4.0f, h - 2.0f }, juce::Justification::centredLeft,
                      unitCount > 0 || lit ? accent : juce::Colour (0xffa59e98), cachedFont (2, 10.5f, true));
    drawEmbossedText (g, title(), { ew + 16.0f, 1.0f, 70.0f, h - 2.0f },
                      juce::Justification::centredLeft, lit ? accent : juce::Colour (0xffc3bdb8),
                      cachedFont (1, 8.0f, true, 0.12f));
    const auto area = countTextArea();
    if (tabMode)
    {
        // When not even the bare number fits, the tab shows no count.
        if (cachedTextWidth (countFont(), juce::String (unitCount)) <= area.getWidth())
            drawTabularText (g, countText(), area, juce::Justification::centredRight, 8.0f, juce::Colour (0xffa59e98), 0.08f);
    }
    else
    {
        drawTabularText (g, countText(), area, juce::Justification::centredLeft, 8.0f, juce::Colour (0xffa59e98), 0.08f);
    }
    if (! powerOn)
        g.endTransparencyLayer();

    if ((tabMode && shown) || lit)
    {
        g.setColour (accent.withMultipliedAlpha (fade));
        // Lies across the plate's bottom edge, from h - 3 to h - 1, and in tab mode stops short of
        // the cut corner on the right.
        g.fillRect (juce::Rectangle<float> (0.0f, h - 3.0f, w - (tabMode ? c : 0.0f), 2.0f));
    }

    paintPowerButton (g, powerKeyBounds(), powerOn);

    if (dragOver)
        strokeChamferedRect (g, { 0.0f, 1.0f, w, h - 2.0f }, c, withAlphaByte (accent, 230), 1.0f, tabMode);
}

void StackHeader::mouseDown (const juce::MouseEvent& e)
{
    // The key's target is 2 units larger on each side than its picture, the same area that
    // visitRegions reports.
    if (powerKeyBounds().expanded (2.0f).contains (e.position))
    {
        if (e.mods.isPopupMenu())
        {
            if (onPowerMenu)
                onPowerMenu();
        }
        else if (onPowerToggle)
        {
            onPowerToggle();
        }
        // A press on the key ends here even without a callback, so switching a stack's power never
        // also selects its tab.
        return;
    }
    if (tabMode && onSelect)
        onSelect (stack);
}

bool StackHeader::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    if (plain && (key.getKeyCode() == juce::KeyPress::spaceKey || key.getKeyCode() == juce::KeyPress::returnKey))
    {
        if (onPowerToggle)
            onPowerToggle();
        // The key counts as used even when no onPowerToggle is set, so it does not travel on to a
        // parent component.
        return true;
    }
    return false;
}

juce::MouseCursor StackHeader::getMouseCursor()
{
    return tabMode ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

bool StackHeader::isInterestedInDragSource (const SourceDetails& details)
{
    const auto d = details.description.toString();
    return hasPrefix (d, "fxslot:") || hasPrefix (d, "fxtype:");
}

void StackHeader::setDragOver (bool on)
{
    if (dragOver != on)
    {
        dragOver = on;
        repaint();
    }
}

void StackHeader::itemDragEnter (const SourceDetails&) { setDragOver (true); }
void StackHeader::itemDragExit (const SourceDetails&) { setDragOver (false); }

// The description carries the payload after its prefix: "fxtype:7" calls onDropType with 7,
// "fxslot:12" calls onDropSlot with 12. Text without either prefix is read as a bare slot number.
void StackHeader::itemDropped (const SourceDetails& details)
{
    // JUCE sends no itemDragExit after a drop, so the highlight has to be cleared here.
    setDragOver (false);
    const auto d = details.description.toString();
    if (hasPrefix (d, "fxtype:"))
    {
        if (onDropType)
            onDropType (d.fromFirstOccurrenceOf ("fxtype:", false, false).getIntValue());
        return;
    }
    const auto number = hasPrefix (d, "fxslot:") ? d.fromFirstOccurrenceOf ("fxslot:", false, false) : d;
    if (onDropSlot)
        onDropSlot (number.getIntValue());
}

void StackHeader::visitRegions (const Visitor& visit)
{
    const auto n = juce::String (stack + 1);
    const auto help = powerOn
        ? juce::String ("click switches the whole stack OFF: its input then passes through unchanged (a short crossfade, no click; "
                        "the FX inside keep their own power keys and settings, their tails are cut). Right-click for MIDI LEARN")
        : juce::String ("this stack is OFF and passes its input through unchanged; click switches it back ON (the FX inside "
                        "restart clean). Right-click for MIDI LEARN");
    // The key's region is reported before the whole header, which contains it; the float bounds
    // are rounded outwards to whole pixels.
    visit (powerKeyBounds().expanded (2.0f).getSmallestIntegerContainer(), "STACK POWER",
           "STACK " + n + (powerOn ? " ON" : " OFF") + tipSeparator() + help);

    auto tip = "STACK " + n + " (S" + n + ")" + tipSeparator() + juce::String (unitCount) + " FX"
               + (unitCount == 1 ? "" : "s")
               + " in this stack (ROUTE wires the stacks). Drop an FX or a palette block on this header to put it at the stack's end";
    // The middle dot is given as UTF-8 bytes and has to pass through fromUTF8, because a plain
    // juce::String takes char text as ASCII.
    tip += juce::String::fromUTF8 (tabMode ? " \xc2\xb7 click = show this stack; a drag lands in the SHOWN stack unless it is dropped right here"
                                         : " \xc2\xb7 the lit header = the selected stack, where a palette double-click adds");
    visit (getLocalBounds(), "STACK", tip);
}

// A full pool wins over an armed row, so a drag over it still reads "FX POOL FULL".
juce::String AddRow::caption() const
{
    if (poolFull())
        return "FX POOL FULL";
    return armed ? juce::String ("RELEASE TO INSERT HERE") : juce::String::fromUTF8 ("+  DROP AN FX HERE  \xc2\xb7  OR CLICK TO PICK");
}

void AddRow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool full = poolFull();
    // Shows only while armed: the fill, dashes and text then turn amber for a full pool and accent
    // otherwise.
    const auto hot = full ? amber : accent;
    if (armed)
    {
        g.setColour (withAlphaByte (hot, 31));
        g.fillRect (juce::Rectangle<float> (1.0f, 1.0f, w - 2.0f, h - 2.0f));
    }
    juce::Path outline;
    // The inset of 1.5 puts the 1-unit stroke between 1 and 2, on whole units instead of across
    // two.
    outline.addRectangle (1.5f, 1.5f, w - 3.0f, h - 3.0f);
    const float dashes[] = { 4.0f, 3.0f };
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (armed ? hot.withMultipliedAlpha (0.9f) : juce::Colour (0xff4a453f).withMultipliedAlpha (0.8f));
    g.fillPath (dashed);
    drawTabularText (g, caption(), { 1.0f, 1.0f, w - 2.0f, h - 2.0f },
                     juce::Justification::centred, 8.0f, armed ? hot : juce::Colour (0xffa59e98), 0.1f);
}

// Acts on release, so dragging off the row before letting go cancels the click. A full pool does
// not hold the callback back.
void AddRow::mouseUp (const juce::MouseEvent& e)
{
    if (onClick && ! e.mods.isRightButtonDown() && getLocalBounds().contains (e.getPosition()))
        onClick (stack);
}

void AddRow::visitRegions (const Visitor& visit)
{
    if (poolFull())
        visit (getLocalBounds(), "ADD",
               "FX POOL FULL" + tipSeparator() + "all " + juce::String (30) + " FX slots hold an FX: clear one (type NONE) to add another");
    else
        visit (getLocalBounds(), "ADD",
               "ADD TO STACK " + juce::String (stack + 1) + tipSeparator()
                   + "drop an FX from the palette here to add it at this stack's end, or click to pick one from a menu");
}

void StackVeil::paint (juce::Graphics& g)
{
    // Alpha 0x94 is 148 of 255, so about 42 % of what lies below shows through, matching the
    // header's fade when its stack is off.
    g.fillAll (withAlphaByte (chassis, 0x94));
}
} // namespace varn
