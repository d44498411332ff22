/*
 * Runs the modulation panel: tabs and chips pick a source, the middle shows its editor, and a rail
 * lists its assignments. selectSource() stores the choice in selectedIndex, and
 * showSelectedSource() derives from it what is visible. Assignments live in a linked store that
 * may be absent; the rail reaches it through callbacks, and store changes return through
 * changeListenerCallback(). For the four curve generators, bindRateRow() rebuilds a knob that
 * drives two parameters, rate and feel. setRateFromKnob() writes them and refreshRateKnob() reads
 * them back, with rateUpdating breaking the loop between the two.
 */
#include "ui/mod/ModSection.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/SyncDivisions.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/route/TargetRange.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::Colour captionGrey = softText;
const juce::Colour dimGrey = dimText;
const juce::Colour hotOrange = accentText;
const juce::Colour valueOrange = accentSoft;

juce::Font barlow (float height, bool bold, float kerning)
{
    return cachedFont (fontKind::barlow, height, bold, kerning);
}

juce::Font tabular (float height, bool bold, float kerning)
{
    return cachedFont (fontKind::tabular, height, bold, kerning);
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String letter (int i)
{
    // Index 0 gives "A" and index 3 gives "D".
    return juce::String::charToString ((juce::juce_wchar) ('A' + i));
}

// Rounding with halves away from zero.
int roundAway (double x)
{
    return (int) std::lround (x);
}

// The first ancestor that runs drags, and the drag started there with the source's chip.
bool startSourceDrag (juce::Component& source, int sourceIndex, const juce::String& caption, juce::Colour colour)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&source);
    if (container == nullptr)
        return false;
    // The description "mod:" plus the source index is what a drop target receives to tell which
    // source was dragged. The last argument keeps the drag inside this window.
    container->startDragging ("mod:" + juce::String (sourceIndex), &source, makeSourceDragImage (caption, colour), false);
    return true;
}

bool movedPastDragThreshold (const juce::MouseEvent& e)
{
    // The distance is rounded before the comparison, so a drag begins at 6.5 pixels. Anything
    // shorter still counts as a click.
    return roundAway (e.position.getDistanceFrom (e.mouseDownPosition)) > 6;
}

const char* const tabHelps[] = {
    "drawable mod source: click to edit its curve, drag onto any knob to modulate it (the number = its targets)",
    "the selected osc's AMP envelope (click an osc cap on the matrix to switch); drag onto any knob to modulate it with "
    "that envelope (the number = its targets)",
    "mod envelope (ADSR, per note): click to edit it, drag onto any knob to modulate it (the number = its targets)",
};

const char* const chipHelps[] = {
    "note velocity (0..1, per note): click = its settings (response curve, MIN / MAX), drag onto any knob to modulate it",
    "key position (per note): C4 = no change, up to 5 octaves either way (the \xc2\xb1 toggle makes it 0..1 over the keys); "
    "click = its settings (CENTRE, RANGE, curve) and its ASSIGNMENTS, KEY MOD (chromatic) rows included, drag onto any knob",
    "aftertouch: channel or poly pressure, per note; click = its settings (curve, SMOOTH), drag onto any knob",
    "a random value drawn per note, held while it sounds (both ways); click = its settings (distribution, draw, SMOOTH), "
    "drag onto any knob",
};
} // namespace

//==============================================================================
// ModTab
juce::String ModSection::ModTab::dragCaption() const
{
    if (extraText.isEmpty())
        return name;
    // Just the last character of the extra text is used, so the ENV1 tab with "A" drags as "ENV1 ·
    // A".
    return name + utf8 (" \xc2\xb7 ") + extraText.getLastCharacters (1);
}

void ModSection::ModTab::mouseDrag (const juce::MouseEvent& e)
{
    // The flag allows one drag per press, although this method runs for each mouse movement. A tab
    // with a negative source cannot be dragged.
    if (sourceIndex >= 0 && ! dragging && movedPastDragThreshold (e))
        if (juce::DragAndDropContainer::findParentDragContainerFor (this) != nullptr)
        {
            dragging = true;
            startSourceDrag (*this, sourceIndex, dragCaption(), colour);
        }
    // The base class gets the event in either case, so the button's own pressed and hover state
    // stays right.
    juce::Button::mouseDrag (e);
}

void ModSection::ModTab::mouseDown (const juce::MouseEvent& e)
{
    dragging = false; // a drag whose release never arrived is over
    juce::Button::mouseDown (e);
}

void ModSection::ModTab::mouseUp (const juce::MouseEvent& e)
{
    dragging = false;
    juce::Button::mouseUp (e);
}

void ModSection::ModTab::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::ignoreUnused (down);
    const float w = (float) getWidth(), h = (float) getHeight();
    // Sizes are clamped at zero here and below, so a tab that has not been laid out yet does not
    // produce negative rectangles.
    const juce::Rectangle<float> r (2.0f, 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f));
    const bool selected = getToggleState();
    if (selected)
    {
        paintChamferedGlow (g, r, chamferSize (r, 7.0f), 6.0f, 0.15f, accent);
        paintKeyCap (g, r, true, false);
        strokeChamferRing (g, r, 1.0f, withAlphaByte (accent, 140), 1.0f);
    }
    else
        paintKeyCap (g, r, false, highlighted);

    // The plate starts at y 2, so its centre is half its height plus 2, and the 8 pixel bar starts
    // 4 above that. For a tab 20 high the plate is 16 high and the bar runs from 6 to 14.
    const juce::Rectangle<float> bar (7.0f, r.getHeight() / 2.0f + 2.0f - 4.0f, 2.0f, 8.0f);
    paintGlowAround (g, bar, selected ? 4.0f : 3.0f, selected ? 0.5f : 0.3f, colour);
    g.setColour (colour);
    g.fillRect (bar);

    const auto nameFont = barlow (8.0f, true, 0.1f);
    // The name starts at 13 and leaves 20 pixels on the right for the target count. A tab 84 wide
    // gives it 49 pixels.
    drawEmbossedText (g, name, { 13.0f, 2.0f, std::max (std::max (w - 15.0f, 0.0f) - 20.0f, 0.0f), r.getHeight() },
                      juce::Justification::centredLeft, selected || highlighted ? ink : captionGrey, nameFont);

    if (extraText.isNotEmpty())
    {
        // The extra text follows the name: 13 for the name's left edge, the measured width, and a
        // gap of 6. It must be measured with the same font that drew the name.
        const float x = cachedTextWidth (nameFont, name) + 19.0f;
        g.setFont (tabular (8.0f, false, 0.08f));
        g.setColour (selected || highlighted ? legibleOnPalette (colour) : colour.interpolatedWith (dimGrey, 0.4f));
        g.drawText (extraText, juce::Rectangle<float> (x, 2.0f, std::max (std::max (w - 2.0f - x, 0.0f) - 20.0f, 0.0f),
                                                       r.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    g.setFont (tabular (8.0f, true, 0.0f));
    // A source without targets shows its count dimmed; otherwise the count is orange, and brighter
    // on the selected tab.
    g.setColour (targetCount > 0 ? (selected ? hotOrange : withAlphaByte (hotOrange, 178)) : dimGrey);
    g.drawText (juce::String (targetCount), juce::Rectangle<float> (2.0f, 2.0f, std::max (w - 9.0f, 0.0f), r.getHeight()),
                juce::Justification::centredRight, false);
}

//==============================================================================
// NoteSrcChip
ModSection::NoteSrcChip::NoteSrcChip() : juce::Button ({})
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void ModSection::NoteSrcChip::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging && movedPastDragThreshold (e))
        if (juce::DragAndDropContainer::findParentDragContainerFor (this) != nullptr)
        {
            // Set before the drag starts and read again in mouseUp(), where it decides whether the
            // release may count as a click.
            dragging = true;
            startSourceDrag (*this, sourceIndex, modSourceName (sourceIndex), modSourceColour (sourceIndex));
        }
    juce::Button::mouseDrag (e);
}

void ModSection::NoteSrcChip::mouseDown (const juce::MouseEvent& e)
{
    dragging = false; // a drag whose release never arrived is over: this press may be a click
    juce::Button::mouseDown (e);
}

void ModSection::NoteSrcChip::mouseUp (const juce::MouseEvent& e)
{
    // The base mouseUp() is what fires onClick, and the handler set in the ModSection constructor
    // reads suppressClick. The flag therefore has to be up exactly during that call, or dropping a
    // chip back on itself would also select it.
    suppressClick = dragging;
    dragging = false;
    juce::Button::mouseUp (e);
    suppressClick = false;
}

void ModSection::NoteSrcChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    juce::ignoreUnused (down);
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> all (0.0f, 0.0f, w, h);
    if (selected)
    {
        paintChamferedGlow (g, { 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) },
                            std::max (chamferSize (all, 7.0f) - 0.5857864f, 0.0f), 4.0f, 0.15f, accent);
        paintKeyCap (g, all, true, false);
        strokeChamferRing (g, all, 0.0f, withAlphaByte (accent, 140), 1.0f);
    }
    else
        paintKeyCap (g, all, false, highlighted);

    const auto colour = modSourceColour (sourceIndex);
    // Eight pixels high and centred: on a chip 16 high it runs from 4 to 12.
    const juce::Rectangle<float> bar (5.0f, h / 2.0f - 4.0f, 2.0f, 8.0f);
    paintGlowAround (g, bar, 3.0f, 0.3f, colour);
    g.setColour (colour);
    g.fillRect (bar);

    drawEmbossedText (g, getButtonText(), { 9.0f, 0.0f, std::max (std::max (w - 9.0f, 0.0f) - 2.0f, 0.0f), h },
                      juce::Justification::centred, highlighted || selected ? ink : captionGrey,
                      barlow (8.0f, true, 0.08f));
}

//==============================================================================
// ModeRail
namespace
{
// One mode's icon as an SVG path, the stroke width it is drawn with, and its help text.
struct ModeLook
{
    const char* path;
    float width;
    const char* help;
};
// Indexed by mode number, so the order must match palix::modModeNames and the ids of the mode box.
const ModeLook modeLooks[] = {
    { "M1 5h9M6.8 1.6 10.2 5 6.8 8.4", 1.4f, "runs once per note, then holds its end value" },
    { "M2 6a4 4 0 0 1 7-2.6M10 6a4 4 0 0 1-7 2.6M9.4 1.2v2.4H7M2.6 10.8V8.4H5", 1.3f, "repeats, restarting on every note" },
    { "M1 2.5c1.7-1.4 3.3 1.4 5 0s3.3 1.4 5 0M1 5.5c1.7-1.4 3.3 1.4 5 0s3.3 1.4 5 0M1 8.5c1.7-1.4 3.3 1.4 5 0s3.3 1.4 5 0",
      1.1f, "runs on continuously, ignoring notes (one shared phase)" },
};

juce::String modeName (int i)
{
    return palix::modModeNames[juce::jlimit (0, 2, i)];
}
} // namespace

juce::Rectangle<float> ModSection::ModeRail::rowBounds (int i) const
{
    // Three equal rows share the height left after a 3 pixel margin at top and bottom and two gaps
    // of 2. In a rail 56 high a row gets 46 / 3, about 15.3 pixels, and the second starts at about
    // 20.3.
    const float c = (float) (getHeight() - 6 - 4) / 3.0f;
    return { 3.0f, (c + 2.0f) * (float) i + 3.0f, (float) getWidth() - 6.0f, c };
}

// The border between two rows lies in the middle of their gap. Points above the first row count as
// row 0 and points below the last as row 2, so a press on the rail always picks a mode.
int ModSection::ModeRail::rowAt (float y) const
{
    const float c = (float) (getHeight() - 6 - 4) / 3.0f;
    for (int i = 0; i < 2; ++i)
        if (y < (c + 2.0f) * (float) i + 3.0f + c + 1.0f)
            return i;
    return 2;
}

void ModSection::ModeRail::mouseDown (const juce::MouseEvent& e)
{
    const int picked = rowAt (e.position.y);
    // The rail does not change its own selection. selectedMode is set by showSelectedSource()
    // after the mode box has taken the new value.
    if (onPick)
        onPick (picked);
}

void ModSection::ModeRail::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    for (int i = 0; i < 3; ++i)
    {
        const auto row = rowBounds (i);
        const bool selected = i == selectedMode;
        if (selected)
        {
            paintShadowBelow (g, row, 1.0f, 2.0f, 0.6f);
            fillVerticalGradient (g, row, { { 0.0f, capHi }, { 1.0f, capLo } });
            drawEdgeLines (g, row, juce::Colour (0x21ffecd6), juce::Colour (0x0fffecd6), juce::Colour (0x66000000),
                           juce::Colours::transparentBlack);
        }

        // The icon is scaled from a 12 unit grid and centred at x 17. The middle icon is drawn one
        // pixel smaller, and the other two sit one pixel lower.
        const float s = i == 1 ? 11.0f : 12.0f;
        const float cy = row.getY() + row.getHeight() / 2.0f;
        const float iconY = i == 1 ? cy : cy + 1.0f;
        auto icon = svgIconPath (modeLooks[i].path);
        icon.applyTransform (juce::AffineTransform::scale (s / 12.0f).translated (17.0f - s / 2.0f, iconY - s / 2.0f));
        g.setColour (selected ? accent : dimGrey);
        g.strokePath (icon, juce::PathStrokeType (modeLooks[i].width, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));

        paintLed (g, { w - 14.0f, cy }, 6.0f, selected, 1.0f);

        // The text ends 24 pixels before the right edge, which leaves room for the LED centred at
        // 14 from that edge.
        const juce::Rectangle<float> textBox (27.0f, row.getY(), w - 51.0f, row.getHeight());
        const auto font = barlow (9.0f, true, 0.12f);
        const auto text = modeName (i);
        if (selected)
        {
            g.setFont (fontForText (font, text));
            // A dark copy one pixel higher is drawn first, so the selected name looks engraved.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 217));
            g.drawText (text, textBox.translated (0.0f, -1.0f), juce::Justification::centredRight, false);
            g.setColour (ink);
            g.drawText (text, textBox, juce::Justification::centredRight, false);
        }
        else
        {
            g.setFont (font);
            g.setColour (dimGrey);
            g.drawText (text, textBox, juce::Justification::centredRight, false);
        }
    }
}

void ModSection::ModeRail::visitRegions (const Visitor& visit)
{
    for (int i = 0; i < 3; ++i)
    {
        const auto name = modeName (i);
        // The addition goes into the tooltip title alone; the region keeps the plain mode name.
        const auto title = i == 0 ? name + " (ONE-SHOT)" : name;
        visit (rowBounds (i).toNearestInt(), name, title + tipSeparator() + modeLooks[i].help);
    }
}

//==============================================================================
// Led and RouteBtn
void ModSection::Led::paintButton (juce::Graphics& g, bool, bool)
{
    paintLedButton (g, { 1.0f, 1.0f, std::max ((float) getWidth() - 2.0f, 0.0f), std::max ((float) getHeight() - 2.0f, 0.0f) },
                    getToggleState(), getToggleState());
}

void ModSection::AssignRail::RouteBtn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintKeyCap (g, { 0.0f, 0.0f, w, h }, down, highlighted);
    auto icon = svgIconPath ("M1 5h7M5.2 2 8.2 5 5.2 8M10.4 1.5v7");
    // The factor brings the 12 unit icon to 11 pixels, and half of that, 5.5, centres it in the
    // button.
    icon.applyTransform (juce::AffineTransform::scale (0.9166667f).translated (w / 2.0f - 5.5f, h / 2.0f - 5.5f));
    g.setColour (highlighted || down ? hotOrange : captionGrey);
    g.strokePath (icon, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
// AssignRail
ModSection::AssignRail::AssignRail()
{
    routeButton.setTooltip ("OPEN IN ROUTE" + tipSeparator()
                            + "jump to the ROUTE tab's mod matrix, scrolled to this source's rows (the full list: depth, "
                            + utf8 ("\xc2\xb1") + ", mute, pick another target)");
    // The callback is tested at the click, since ModSection assigns it after this constructor has
    // run.
    routeButton.onClick = [this] {
        if (onOpenInRoute)
            onOpenInRoute();
    };
    addAndMakeVisible (routeButton);
}

void ModSection::AssignRail::resized()
{
    routeButton.setBounds (getWidth() - 23, 5, 17, 15);
}

// Returns positions in the store's row list, not copies of the rows, so the result holds just
// until that list changes. Without a row list it is empty.
std::vector<int> ModSection::AssignRail::listedRows() const
{
    std::vector<int> listed;
    const auto* rows = getRows ? getRows() : nullptr;
    if (rows == nullptr)
        return listed;
    const int source = getSelectedSource ? getSelectedSource() : 0;
    for (int i = 0; i < (int) rows->size(); ++i)
        if ((*rows)[(size_t) i].modIdx == source)
            listed.push_back (i);
    // NOTE also lists the KEY rows, behind its own. A row index therefore does not tell its
    // source, and other methods have to read modIdx.
    if (source == modSource::note)
        for (int i = 0; i < (int) rows->size(); ++i)
            if ((*rows)[(size_t) i].modIdx == modSource::key)
                listed.push_back (i);
    return listed;
}

// A depth of 0.256 reads "+26" and -0.5 reads "-50". A bipolar row shows the plus-minus sign and
// drops the direction, so -0.5 reads "±50" there. KEY rows keep their sign even when the bipolar
// flag is set.
juce::String ModSection::AssignRail::depthText (const ModAssign& row)
{
    const int v = roundAway (row.depth * 100.0);
    const auto magnitude = juce::String (std::abs (v));
    if (row.bipolar && row.modIdx != modSource::key)
        return utf8 ("\xc2\xb1") + magnitude;
    return (v < 0 ? "-" : "+") + magnitude;
}

// Searches the slots recorded by the last paint. The pointer refers into visibleSlots, which
// paint() clears and refills, so it must not be kept. Null means the point is beside the drawn
// rows.
const ModSection::AssignRail::Slot* ModSection::AssignRail::slotAt (juce::Point<int> p) const
{
    for (const auto& entry : visibleSlots)
        if (entry.area().contains (p))
            return &entry;
    return nullptr;
}

// Translates a drawn slot into the row's present index, or -1 when that assignment has gone since
// the last paint.
int ModSection::AssignRail::rowOfSlot (const Slot& entry) const
{
    const auto* rows = getRows ? getRows() : nullptr;
    if (rows == nullptr)
        return -1;
    return findRow (*rows, entry.source, entry.target, entry.row);
}

// The hint is tried first and wins if a pair occurs twice. If a row above was deleted, hint 4 no
// longer matches and the search finds the pair at 3. The result is -1 when the pair has gone.
int ModSection::AssignRail::findRow (const std::vector<ModAssign>& rows, int source, const juce::String& target, int hint)
{
    // The row as it was drawn: the list may have changed since, so the pair names it.
    if (hint >= 0 && hint < (int) rows.size() && rows[(size_t) hint].modIdx == source && rows[(size_t) hint].target == target)
        return hint;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].modIdx == source && rows[(size_t) i].target == target)
            return i;
    return -1;
}

// Closes the gesture that mouseDown() opened. With no drag running it just disarms the watch, so a
// new press, a release and hiding the section can each call it.
void ModSection::AssignRail::endDepthDrag()
{
    dragWatch.disarm();
    if (draggedRow >= 0 && onDepthGesture)
        onDepthGesture (false);
    draggedRow = -1;
}

// A press falls into one of three zones of a slot: the cross at the right deletes the row, the KEY
// tag toggles its mute, and the rest starts a depth drag.
void ModSection::AssignRail::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A depth drag whose release never arrived (the window lost the mouse) ends first.
    endDepthDrag();
    controlPressed = false;
    moved = false;
    const juce::Point<int> p ((int) e.position.x, (int) e.position.y);
    const auto* entry = slotAt (p);
    if (entry == nullptr)
        return;
    const float px = e.position.x, py = e.position.y;
    // The cross owns the last 14 pixels of the slot. In a slot 100 wide at x 4 that is from 90
    // onwards.
    if (px >= (float) (entry->x + entry->w - 14))
    {
        // Also tells mouseDoubleClick() that this press belonged to a control, so two quick clicks
        // there do not toggle the row's direction.
        controlPressed = true;
        // The second press of a double click is ignored. After the first one the next row may have
        // moved up under the pointer, and it would be deleted too.
        if (onRemove && e.getNumberOfClicks() < 2)
            if (const int row = rowOfSlot (*entry); row >= 0)
                onRemove (row);
        return;
    }
    const int row = rowOfSlot (*entry);
    if (row < 0)
        return;
    // getRows() needs no test here: rowOfSlot() gives an index of 0 or more just when the list
    // exists.
    const auto& item = (*getRows())[(size_t) row];
    // The zone is one pixel larger on each side than the 19 by 11 tag that paintRow() draws. Both
    // must change together.
    if (item.modIdx == modSource::key && px >= (float) (entry->x + 4) && px < (float) (entry->x + 25)
        && py >= (float) (entry->y + 2) && py < (float) (entry->y + 15))
    {
        controlPressed = true;
        if (onToggleMute)
            onToggleMute (row);
        repaint();
        return;
    }
    // Source and target are remembered along with the index, so mouseDrag() can find the row again
    // if the list changes. These fields must be set before onDepthGesture, because
    // ModSection::depthGesture() reads draggedRow to name the undo step.
    draggedRow = row;
    draggedSource = item.modIdx;
    draggedTarget = item.target;
    dragStartDepth = item.depth;
    dragStartX = px;
    dragWatch.arm (*this);
    if (onDepthGesture)
        onDepthGesture (true);
}

void ModSection::AssignRail::mouseDrag (const juce::MouseEvent& e)
{
    const bool away = motion.drag (e);
    if (draggedRow < 0 || ! onSetDepth)
        return;
    if (away)
        moved = true;
    // One pixel is 1 percent of depth, or 0.2 percent with shift. The distance is measured from
    // the press: starting at 0.2, a move of 30 pixels to the right gives 0.5.
    const float k = e.mods.isShiftDown() ? 0.002f : 0.01f;
    const float depth = juce::jlimit (-1.0f, 1.0f, (e.position.x - dragStartX) * k + dragStartDepth);
    const auto* rows = getRows ? getRows() : nullptr;
    // The row is looked up again on each movement. If another change removed it, nothing is
    // written, and the drag stays open until it is ended.
    const int row = rows != nullptr ? findRow (*rows, draggedSource, draggedTarget, draggedRow) : -1;
    if (row < 0)
        return;
    draggedRow = row;
    onSetDepth (row, depth);
    repaint();
}

void ModSection::AssignRail::mouseUp (const juce::MouseEvent&) { endDepthDrag(); }

void ModSection::AssignRail::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double click switches one way and both ways. It is ignored when the press hit a control or
    // the pointer moved, because that was a deletion, a mute or a depth drag.
    if (controlPressed || moved || motion.moved (e) || ! onToggleBipolar)
        return;
    const auto* entry = slotAt ({ (int) e.position.x, (int) e.position.y });
    if (entry == nullptr || e.position.x >= (float) (entry->x + entry->w - 14))
        return;
    const int row = rowOfSlot (*entry);
    if (row < 0)
        return;
    const auto& item = (*getRows())[(size_t) row];
    const int source = getSelectedSource ? getSelectedSource() : 0;
    // KEY rows have no two-way mode. The first test also covers a selection that changed after the
    // rows were drawn.
    if (item.modIdx != source || item.modIdx == modSource::key)
        return;
    onToggleBipolar (row);
}

void ModSection::AssignRail::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Small wheel deltas add up, and each 0.05 scrolls one row. A delta of 0.12 moves two rows and
    // keeps 0.02 for the next event. Positive deltas scroll towards the start.
    wheelAccumulator += wheel.deltaY;
    while (wheelAccumulator >= 0.05f)
    {
        wheelAccumulator -= 0.05f;
        --scroll;
    }
    while (wheelAccumulator <= -0.05f)
    {
        wheelAccumulator += 0.05f;
        ++scroll;
    }
    // scroll may be out of range at this point; paint() clamps it before use.
    repaint();
}

void ModSection::AssignRail::paint (juce::Graphics& g)
{
    // The slots are rebuilt on each paint. Mouse handling and tooltips rely on them, so they match
    // what is on screen rather than the newest list.
    visibleSlots.clear();
    const int w = getWidth();
    const auto* rows = getRows ? getRows() : nullptr;
    const auto listed = listedRows();
    const int n = (int) listed.size();

    drawEmbossedText (g, "ASSIGNMENTS", { 7.0f, 7.0f, 54.0f, 11.0f }, juce::Justification::centredLeft, captionGrey,
                      barlow (6.5f, true, 0.02f));
    // The count is padded to two digits: 3 is shown as "03".
    drawSoftBoldText (g, juce::String (n).paddedLeft ('0', 2), { 62.0f, 6.0f, 20.0f, 13.0f }, juce::Justification::centred,
                      valueOrange, tabular (8.0f, true, 0.0f));
    drawEtchedLine (g, 6.0f, 23.0f, (float) (w - 12), true);

    // The list may have shrunk since the last scroll. With 5 rows and 3 visible the largest offset
    // is 2; with 3 or fewer it is 0.
    scroll = juce::jlimit (0, std::max (n - 3, 0), scroll);
    for (int k = 0; k < 3 && scroll + k < n; ++k)
    {
        const int index = listed[(size_t) (scroll + k)];
        const auto& row = (*rows)[(size_t) index];
        // Slots are 24 high and 26 apart, so they start at 28, 54 and 80 and end at 104. The
        // scroll bar below uses the same 76 pixels.
        Slot entry { 4, 28 + 26 * k, w - 8, 24, index, row.modIdx, row.target };
        visibleSlots.push_back (entry);
        paintRow (g, row, entry.area());
    }

    if (n == 0)
    {
        g.setFont (tabular (8.0f, false, 0.08f));
        g.setColour (dimGrey);
        g.drawText ("NO TARGETS", juce::Rectangle<int> (4, 28, w - 8, 76), juce::Justification::centred, false);
    }
    else if (n > 3)
    {
        const float x = (float) w - 2.5f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 128));
        g.fillRect (juce::Rectangle<float> (x, 28.0f, 1.5f, 76.0f));
        g.setColour (withAlphaByte (accent, 178));
        // The thumb covers the visible share of the track, 76 * 3 / n. With 6 rows it is 38 high,
        // and at the last offset, 3, it runs from 66 to 104.
        g.fillRect (juce::Rectangle<float> (x, 28.0f + (float) scroll * 76.0f / (float) n, 1.5f, 228.0f / (float) n));
    }
}

// The text line is filled from both ends: tag, group and chevron push x0 to the right, the cross
// and the depth take fixed room at the right, and the target name gets what is left. The depth bar
// lies below.
void ModSection::AssignRail::paintRow (juce::Graphics& g, const ModAssign& row, juce::Rectangle<int> area)
{
    const float x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
    const auto r = area.toFloat();
    g.setColour (juce::Colour (0x13ffecd6));
    g.fillRect (juce::Rectangle<float> (x, y + h, w, 1.0f));
    fillVerticalGradient (g, r, { { 0.0f, cellTop }, { 1.0f, cellBot } });
    paintInnerShadow (g, r, 1.0f, 3.0f, 0.75f);

    const bool isKey = row.modIdx == modSource::key;
    float x0 = x + 7.0f;
    if (isKey)
    {
        const juce::Rectangle<float> tag (x + 5.0f, y + 3.0f, 19.0f, 11.0f);
        const auto keyColour = modSourceColour (modSource::key);
        // An active tag is filled with the source's colour, a muted one is just an outline.
        if (! row.mute)
        {
            paintGlowAround (g, tag, 3.0f, 0.3f, keyColour);
            g.setColour (keyColour);
            g.fillRect (tag);
        }
        else
        {
            g.setColour (dimGrey);
            g.drawRect (tag, 1.0f);
        }
        g.setFont (barlow (8.0f, true, 0.06f));
        g.setColour (row.mute ? dimGrey : juce::Colour (0xff141210));
        g.drawText ("KEY", tag, juce::Justification::centred, false);
        x0 = x + 28.0f;
    }

    // Opened after the KEY tag is drawn, so the tag keeps its full strength while the rest of a
    // muted row fades. The same condition must close the layer at the end of the method.
    if (row.mute)
        g.beginTransparencyLayer (0.42f);

    const auto label = modTargetShortName (row.target, paramTree);
    const auto font = tabular (9.0f, true, 0.02f);
    if (label.group.isNotEmpty())
    {
        const float gw = cachedTextWidth (font, label.group);
        g.setFont (font);
        g.setColour (ink);
        g.drawText (label.group, juce::Rectangle<float> (x0, y + 3.0f, gw + 1.0f, 11.0f), juce::Justification::centredLeft,
                    false);
        x0 += gw + 2.0f;
        juce::Path chevron;
        chevron.startNewSubPath (x0, y + 6.0f);
        chevron.lineTo (x0 + 2.2f, y + 8.5f);
        chevron.lineTo (x0, y + 11.0f);
        g.setColour (dimGrey);
        g.strokePath (chevron, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        x0 += 4.5f;
    }

    const auto depth = depthText (row);
    // The depth column is at least 14 wide and grows with its text. It is measured before the name
    // is drawn, because the name's box ends where this column begins.
    const float depthW = std::max (std::ceil (cachedTextWidth (font, depth)) + 2.0f, 14.0f);
    const float depthX = x + w - 16.0f - depthW;
    g.setFont (fontForText (font, label.name));
    g.setColour (ink);
    // A long name stays on one line and may be squeezed to three quarters of its width before it
    // is shortened.
    g.drawFittedText (label.name, juce::Rectangle<float> (x0, y + 3.0f, depthX - x0 - 2.0f, 11.0f).getSmallestIntegerContainer(),
                      juce::Justification::centredLeft, 1, 0.75f);
    drawSoftBoldText (g, depth, { depthX, y + 3.0f, depthW, 11.0f }, juce::Justification::centredRight, valueOrange, font);

    g.setFont (tabular (9.0f, false, 0.0f));
    g.setColour (dimGrey);
    g.drawText (utf8 ("\xc3\x97"), juce::Rectangle<float> (x + w - 12.0f, y + 2.0f, 9.0f, 11.0f), juce::Justification::centred,
                false);

    const float left = x + 7.0f, right = x + w - 7.0f;
    // Rounded to a whole pixel, so the one pixel centre mark stays sharp. A slot at x 4 and 100
    // wide has its track from 11 to 97 and its centre at 54.
    const float centre = (float) roundAway ((left + right) / 2.0);
    g.setColour (juce::Colour (0xff2e2a27));
    g.fillRect (juce::Rectangle<float> (left, y + h - 5.0f, right - left, 1.0f));
    g.setColour (dimGrey);
    g.fillRect (juce::Rectangle<float> (centre, y + h - 8.0f, 1.0f, 5.0f));
    // Full depth stops 3 pixels short of the track's end. On the 86 pixel track that is 40 pixels,
    // so a depth of 0.5 reaches 20.
    const float reach = ((right - left) / 2.0f - 3.0f) * juce::jlimit (0.0f, 1.0f, std::abs (row.depth));
    const bool both = row.bipolar && ! isKey;
    // A positive depth grows right from behind the centre mark, a negative one left of it, and a
    // bipolar row covers both sides. With centre 54 and reach 20 the bar is 55 to 75, 34 to 54 or
    // 34 to 75.
    const float start = (row.depth < 0.0f || both) ? centre - reach : centre + 1.0f;
    const float end = (row.depth > 0.0f || both) ? centre + 1.0f + reach : centre;
    // A one-way depth of 0 gives an end before the start, so no bar is drawn.
    if (end - start > 0.5f)
    {
        const juce::Rectangle<float> bar (start, y + h - 7.0f, end - start, 3.0f);
        paintGlowAround (g, bar, 5.0f, 0.55f, accent);
        g.setColour (accent);
        g.fillRect (bar);
    }

    if (row.mute)
        g.endTransparencyLayer();
}

void ModSection::AssignRail::visitRegions (const Visitor& visit)
{
    const int source = getSelectedSource ? getSelectedSource() : 0;
    const bool noteCase = source == modSource::note;
    visit ({ 4, 4, 56, 20 }, "ASSIGNMENTS",
           "ASSIGNMENTS" + tipSeparator()
               + (noteCase ? "what NOTE moves, then every KEY MOD (chromatic) row, tagged KEY (wheel scrolls a long list)"
                           : "what this mod source moves (wheel scrolls a long list)"));

    const auto* rows = getRows ? getRows() : nullptr;
    // These are the slots of the last paint, while the row data is read afresh. A slot whose
    // assignment has gone is skipped.
    for (const auto& entry : visibleSlots)
    {
        const int index = rowOfSlot (entry);
        if (index < 0)
            continue;
        const auto& row = (*rows)[(size_t) index];
        auto title = tooltipForParameter (row.target, paramTree);
        // The parameter's tooltip starts with its title, so the text before the first separator is
        // taken. If that leaves nothing, the raw target id stands in.
        if (const int cut = title.indexOf (tipSeparator()); cut >= 0)
            title = title.substring (0, cut);
        if (title.isEmpty())
            title = row.target;
        juce::String rangeLine;
        if (rangeTextFor)
            if (const auto text = rangeTextFor (row); text.isNotEmpty())
                rangeLine = "\nRANGE " + text;
        const int x = entry.x, y = entry.y, w = entry.w, h = entry.h;
        if (row.modIdx == modSource::key)
        {
            // The tag, the body and the cross get regions that do not overlap: the body begins at
            // x + 24, where the tag ends, and stops 14 pixels before the right edge for the cross.
            visit ({ x + 5, y + 3, 19, 11 }, "KEY",
                   "KEY MOD" + tipSeparator() + (row.mute ? "MUTED: " : "")
                       + "chromatic key tracking of this control; click = mute / unmute");
            visit ({ x + 24, y, std::max (w - 24 - 14, 0), h }, "KEY " + modTargetLabel (row.target, paramTree),
                   "KEY MOD " + title + tipSeparator()
                       + utf8 ("drag \xe2\x86\x94 = tracking (+100 = 1 semitone per semitone, shift = fine)") + rangeLine);
            visit ({ x + w - 14, y, 14, h }, {}, "REMOVE" + tipSeparator() + "turn KEY MOD off on this control (deletes the row)");
        }
        else
        {
            // A slot too narrow for body and cross gets a body of zero width rather than a
            // negative one.
            visit ({ x, y, w >= 15 ? w - 14 : 0, h }, modTargetLabel (row.target, paramTree),
                   title + tipSeparator() + utf8 ("drag \xe2\x86\x94 = depth (shift = fine) \xc2\xb7 \xc2\xb1 = both ways \xc2\xb7 ")
                       + "double-click = one way / both ways" + rangeLine);
            visit ({ x + w - 14, y, 14, h }, {}, "REMOVE" + tipSeparator() + "delete this assignment");
        }
    }

    visit ({ 62, 4, 20, 18 }, "COUNT",
           "TARGETS" + tipSeparator()
               + (noteCase ? "how many knobs NOTE and KEY MOD are assigned to" : "how many knobs this mod source is assigned to"));
}

//==============================================================================
// ModSection
ModSection::ModSection (PALIXAudioProcessor& p)
    : processor (p), tree (p.parameters), curveEditor (p), macroColumn (p), sourcePanel (p)
{
    // The seven envelope sections exist from the start, and showSelectedSource() switches which of
    // them is visible.
    for (int i = 0; i < 4; ++i)
        ampEnvelopes[(size_t) i] = std::make_unique<EnvelopeSection> (p, i, utf8 ("ENV1 \xc2\xb7 OSC ") + letter (i), -1,
                                                                      juce::Colour (0x00000000));
    for (int j = 0; j < 3; ++j)
        modEnvelopes[(size_t) j] = std::make_unique<EnvelopeSection> (
            p, 0, utf8 ("MOD ENVELOPE \xc2\xb7 ") + modSourceName (modSource::env2 + j), j,
            modSourceColour (modSource::env2 + j));

    // Tabs 0 to 3 are the curve generators, whose index is also their source number. Tab 4 stands
    // for the four amp envelopes and changes its source in setEnvelopeOscillator(). Tabs 5 to 7
    // are sources 13 to 15, the same offset of 8 that railSource() uses.
    for (int i = 0; i < 8; ++i)
    {
        auto& tab = tabs[(size_t) i];
        if (i < 4)
        {
            tab.sourceIndex = i;
            tab.name = "MOD0" + juce::String (i + 1);
        }
        else if (i == 4)
        {
            tab.sourceIndex = modSource::env1A;
            tab.name = "ENV1";
            tab.extraText = "A";
        }
        else
        {
            tab.sourceIndex = i + 8;
            tab.name = modSourceName (i + 8);
        }
        tab.colour = modSourceColour (tab.sourceIndex);
        tab.setButtonText (tab.name);
        tab.setTooltip (tab.name + tipSeparator() + tabHelps[i < 4 ? 0 : (i == 4 ? 1 : 2)]);
        tab.onClick = [this, i] { selectSource (i); };
        addAndMakeVisible (tab);
    }

    for (int k = 0; k < 4; ++k)
    {
        auto& chip = chips[(size_t) k];
        // Chips follow the tabs in the selection: chip k is selection index 8 + k. railSource()
        // adds 1 to that index, so chip and rail agree as long as modSource::vel is 9.
        chip.sourceIndex = modSource::vel + k;
        chip.setButtonText (modSourceName (chip.sourceIndex));
        chip.setTooltip (chip.getButtonText() + tipSeparator() + utf8 (chipHelps[k]));
        chip.onClick = [this, k] {
            // A release that ends a drag must not change the selection. mouseUp() of the chip
            // raises this flag for exactly that moment.
            if (! chips[(size_t) k].suppressClick)
                selectSource (8 + k);
        };
        addAndMakeVisible (chip);
    }

    // Ids start at 1 because a ComboBox uses 0 for no selection. An empty name adds no item, but
    // the ids after it keep their numbers.
    for (int i = 0; i < palix::modModeNames.size(); ++i)
        if (palix::modModeNames[i].isNotEmpty())
            modeBox.addItem (palix::modModeNames[i], i + 1);
    // The box stays hidden. It connects the visible rail with the mode parameter, since the JUCE
    // attachment works on a ComboBox.
    addChildComponent (modeBox);
    // The rail counts modes from 0 and the box from 1. Changing the box writes the parameter
    // through its attachment and then runs showSelectedSource(), which updates the rail.
    modeRail.onPick = [this] (int i) { modeBox.setSelectedId (i + 1, juce::sendNotificationAsync); };
    addAndMakeVisible (modeRail);
    syncLed.setTooltip ("SYNC" + tipSeparator() + "locks the rate to the host tempo (every note value, dotted and triplet included)");
    addAndMakeVisible (syncLed);
    syncLed.onStateChange = [this] {
        // onStateChange also fires when the pointer enters or presses the button. Comparing with
        // the last toggle state lets real changes of SYNC through and nothing else.
        if (syncLed.getToggleState() == lastSyncState)
            return;
        lastSyncState = syncLed.getToggleState();
        refreshRateKnob (-1.0f, -1);
        repaint (62, 104, 54, 50);
    };
    lastSyncState = syncLed.getToggleState();

    addChildComponent (curveEditor);
    for (auto& e : ampEnvelopes)
        addChildComponent (*e);
    for (auto& e : modEnvelopes)
        addChildComponent (*e);
    addChildComponent (sourcePanel);
    addChildComponent (sourcePanel.getRail());
    addAndMakeVisible (macroColumn);
    // Selecting a macro leaves the open editor as it is and changes just the source the rail
    // lists.
    macroColumn.onMacroSelected = [this] (int) {
        assignRail.repaint();
        publishRailSource();
    };

    for (auto& e : ampEnvelopes)
        adoptEnvelopeKnobs (*e);
    for (auto& e : modEnvelopes)
        adoptEnvelopeKnobs (*e);

    // Has to come before selectSource(): publishRailSource() calls getSelectedSource without
    // testing it once a store is linked.
    wireAssignRail();
    addAndMakeVisible (assignRail);

    wireSnapBoxes();
    addAndMakeVisible (xSnapBox);
    addAndMakeVisible (ySnapBox);

    curveEditor.xSnap = xSnapSteps;
    invalidateChrome (curveEditor);
    curveEditor.ySnap = ySnapSteps;
    invalidateChrome (curveEditor);

    // Builds the rate knob and loads the curve editor for the first generator. The starting
    // selection is the ENV1 tab, which binds no rate row itself.
    bindRateRow (0);
    selectSource (4);
}

ModSection::~ModSection()
{
    // A depth drag still running would leave the store's gesture open, so it is closed while the
    // store can still be reached.
    if (auto* store = linkedStore(); store != nullptr && assignRail.draggedRow >= 0)
        store->endAssignGesture();
    // The callbacks capture this section. They are removed before the attachments and the knob go,
    // so that nothing released below can call back into a half destroyed object.
    syncLed.onStateChange = nullptr;
    modeBox.onChange = nullptr;
    modeAttachment.reset();
    syncAttachment.reset();
    rateWatch.reset();
    feelWatch.reset();
    rateKnob.reset();
    disconnectModStoreClient (*this);
}

// Makes the section's knobs children of this component, because they sit in the left column,
// outside the envelope's own area. As a result they do not follow the envelope's visibility, and
// showSelectedSource() has to switch them too.
void ModSection::adoptEnvelopeKnobs (EnvelopeSection& section)
{
    for (auto* cell : section.knobs())
    {
        addChildComponent (*cell);
        // The handler already on the knob is kept and runs first. Replacing it outright would cut
        // off whatever the envelope section does on a change.
        auto previous = cell->getKnob().onValueChange;
        cell->getKnob().onValueChange = [this, cell, previous] {
            if (previous)
                previous();
            if (cell->isVisible())
            {
                const auto b = cell->getBounds();
                // The value under the knob is painted by this section, not by the knob. The area
                // must cover the text box used in paintEnvelopeValues().
                repaint (b.getX() - 14, b.getBottom() + 2, b.getWidth() + 28, 11);
            }
        };
    }
}

// Returns null without a store or for an index out of range. The pointer leads into the store's
// own list, so names needed after a change must be built before it.
const ModAssign* ModSection::validRow (int row) const
{
    const auto* store = linkedStore();
    if (store == nullptr || row < 0 || row >= store->size())
        return nullptr;
    return &store->getRows()[(size_t) row];
}

// The rail does not know the store. Each callback that needs it looks it up when called, so a
// store that is linked later or missing needs no new wiring.
void ModSection::wireAssignRail()
{
    auto& rail = assignRail;
    rail.paramTree = &tree;
    rail.getRows = [this]() -> const std::vector<ModAssign>* {
        // Static, so the returned pointer stays valid after the call. The rail then sees an empty
        // list rather than null when no store is linked.
        static const std::vector<ModAssign> none;
        const auto* store = linkedStore();
        return store != nullptr ? &store->getRows() : &none;
    };
    rail.getSelectedSource = [this] { return railSource(); };
    rail.rangeTextFor = [this] (const ModAssign& row) -> juce::String {
        if (linkedStore() == nullptr)
            return {};
        auto* parameter = tree.getParameter (row.target);
        if (parameter == nullptr)
            return {};
        // The range shown is that of this single row around the parameter's current value. Other
        // rows on the same target do not enter into it.
        const RangeEntry entry { row.depth, row.bipolar, false, row.modIdx == modSource::key };
        return rangeText (*parameter, combinedTargetRange (parameter->getValue(), &entry, 1), utf8 (" \xe2\x86\x92 "),
                          pitchUnitSuffix (row.target));
    };
    rail.onOpenInRoute = [this] {
        if (linkedStore() != nullptr && openInRouteCallback)
            openInRouteCallback (railSource());
    };
    rail.onSetDepth = [this] (int row, float depth) {
        if (auto* store = linkedStore())
            store->setDepth (row, depth);
    };
    rail.onDepthGesture = [this] (bool begin) { depthGesture (begin); };
    rail.onRemove = [this] (int row) { removeAssignRow (row); };
    rail.onToggleMute = [this] (int row) { toggleRowMute (row); };
    rail.onToggleBipolar = [this] (int row) { toggleRowBipolar (row); };
}

void ModSection::removeAssignRow (int row)
{
    auto* store = linkedStore();
    if (store == nullptr)
        return;
    const auto* item = validRow (row);
    if (item == nullptr)
    {
        store->removeRow (row);
        return;
    }
    // The texts are built before the row is removed, because item points into the list that the
    // removal changes.
    const auto label = modTargetLabel (item->target, &tree);
    if (item->modIdx == modSource::key)
    {
        // Removing a KEY row means switching KEY MOD off for that control, so the step gets a name
        // of its own.
        const auto name = "KEY MOD off: " + parameterTitle (item->target, &tree);
        showDeletedToast (*this, "KEY " + label);
        store->removeRowNamed (row, name);
    }
    else
    {
        showDeletedToast (*this, label);
        store->removeRow (row);
    }
}

// Opens or closes one gesture around a whole depth drag, so its many setDepth() calls belong
// together.
void ModSection::depthGesture (bool begin)
{
    auto* store = linkedStore();
    if (store == nullptr)
        return;
    if (! begin)
    {
        store->endAssignGesture();
        return;
    }
    // Relies on the rail having set draggedRow before it reports the start. With no valid row the
    // general name is used.
    const auto* item = validRow (assignRail.draggedRow);
    if (item != nullptr && item->modIdx == modSource::key)
        store->beginAssignGesture ("KEY MOD depth: " + parameterTitle (item->target, &tree));
    else
        store->beginAssignGesture ("Mod depth");
}

void ModSection::toggleRowMute (int row)
{
    auto* store = linkedStore();
    const auto* item = validRow (row);
    if (store == nullptr || item == nullptr)
        return;
    const auto label = modSourceName (item->modIdx) + " > " + parameterTitle (item->target, &tree);
    store->setMuted (row, ! item->mute, label);
}

void ModSection::toggleRowBipolar (int row)
{
    auto* store = linkedStore();
    const auto* item = validRow (row);
    if (store == nullptr || item == nullptr)
        return;
    const int source = item->modIdx;
    // The eight macros go by the display name the processor holds; other sources use their fixed
    // name.
    const auto name = source >= modSource::macro1 && source < modSource::macro1 + 8
                          ? processor.getMacroDisplayName (source - modSource::macro1)
                          : modSourceName (source);
    store->setBipolar (row, ! item->bipolar, name + " > " + modTargetLabel (item->target, &tree));
}

// Gives both snap boxes the same behaviour with different limits. 0 means free, a grid has at
// least 2 steps, and 1 is never stored.
void ModSection::wireSnapBoxes()
{
    auto wire = [this] (DragBox& box, bool x, int limit) {
        box.getText = [this, x] {
            const int v = x ? xSnapSteps : ySnapSteps;
            return juce::String (v > 0 ? v : 0);
        };
        box.onStep = [this, x, limit] (int d) {
            int v = juce::jlimit (0, limit, (x ? xSnapSteps : ySnapSteps) + d);
            // Stepping passes over 1 in the direction of the move: down from 2 gives 0, and up
            // from 0 gives 2.
            if (v == 1)
                v = d < 1 ? 0 : 2;
            setSnap (x, v);
        };
        box.onTypedValue = [this, x, limit] (const juce::String& text) {
            // Text with anything but digits is refused, a minus sign included. Empty text passes
            // and reads as 0, which means free.
            if (! text.containsOnly ("0123456789"))
                return false;
            // Typed values are clamped to the limit, so 40 becomes 32 in the X box. A typed 1 has
            // no direction and becomes 0.
            int v = juce::jlimit (0, limit, text.getIntValue());
            if (v == 1)
                v = 0;
            setSnap (x, v);
            return true;
        };
        box.onAltClick = [this, x] (const juce::MouseEvent&) { setSnap (x, 0); };
    };
    wire (xSnapBox, true, 32);
    wire (ySnapBox, false, 16);
    const auto tail = utf8 (" \xc2\xb7 drag \xe2\x86\x95 / wheel \xc2\xb7 ") + "double-click = type a value " + utf8 ("\xc2\xb7")
                      + " alt-click = reset to default";
    xSnapBox.setTooltip ("X SNAP" + tipSeparator() + utf8 ("time grid for the curve points: 0 = free, else 2\xe2\x80\x93") + "32 steps"
                         + tail);
    ySnapBox.setTooltip ("Y SNAP" + tipSeparator() + utf8 ("level grid for the curve points: 0 = free, else 2\xe2\x80\x93") + "16 steps"
                         + tail);
}

// The steps are held twice, here for the box and in the editor for the curve. Going through this
// method keeps the two equal.
void ModSection::setSnap (bool x, int value)
{
    if (x)
    {
        xSnapSteps = value;
        curveEditor.xSnap = value;
    }
    else
    {
        ySnapSteps = value;
        curveEditor.ySnap = value;
    }
    invalidateChrome (curveEditor);
    (x ? xSnapBox : ySnapBox).repaint();
}

//==============================================================================
void ModSection::reloadCurveEditors()
{
    curveEditor.reloadFromProcessor();
    curveEditor.repaint();
    // The source panel has its own curve editor, which is reloaded for its sources 0 to 2 and
    // while it is on screen.
    if (sourcePanel.isVisible() && sourcePanel.getSource() < 3)
    {
        sourcePanel.getEditor().reloadFromProcessor();
        sourcePanel.getEditor().repaint();
    }
}

// Points the ENV1 tab at another oscillator's amp envelope. Tab 4 then stands for a different
// source, so its colour, letter and count change with it.
void ModSection::setEnvelopeOscillator (int k)
{
    envelopeOsc = juce::jlimit (0, 3, k);
    auto& tab = tabs[4];
    tab.sourceIndex = modSource::env1A + envelopeOsc;
    tab.colour = modSourceColour (tab.sourceIndex);
    tab.extraText = letter (envelopeOsc);
    // No source can have -1 targets, so updateTargetCounts() sees a difference and repaints the
    // tab even if both oscillators have the same count.
    tab.targetCount = -1;
    tab.repaint();
    updateTargetCounts();
    // Swaps the visible envelope if ENV1 is open. With another tab selected the amp envelopes stay
    // hidden.
    showSelectedSource();
}

// Counts the rows per tab, muted ones included, and repaints the tabs whose number changed. The
// rail is repainted in any case, because a depth, a mute or a direction can change without
// changing a count.
void ModSection::updateTargetCounts()
{
    if (const auto* store = linkedStore())
        for (auto& tab : tabs)
        {
            int count = 0;
            for (const auto& row : store->getRows())
                if (row.modIdx == tab.sourceIndex)
                    ++count;
            if (count != tab.targetCount)
            {
                tab.targetCount = count;
                tab.repaint();
            }
        }
    assignRail.repaint();
}

void ModSection::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateTargetCounts();
}

//==============================================================================
void ModSection::selectSource (int i)
{
    // railSource() gives a selected macro priority. Without clearing it the rail would go on
    // listing the macro's rows after a tab was clicked.
    if (macroColumn.getSelectedMacro() >= 0)
        macroColumn.setSelectedMacro (-1);
    // The index runs over tabs and chips together: 0 to 3 generators, 4 ENV1, 5 to 7 mod
    // envelopes, 8 to 11 note sources.
    selectedIndex = juce::jlimit (0, 11, i);
    for (int k = 0; k < 8; ++k)
        tabs[(size_t) k].setToggleState (k == selectedIndex, juce::dontSendNotification);
    for (int k = 0; k < 4; ++k)
    {
        auto& chip = chips[(size_t) k];
        const bool selected = selectedIndex == 8 + k;
        if (chip.selected != selected)
        {
            chip.selected = selected;
            chip.repaint();
        }
    }
    // The panel is switched just when the source differs, so clicking the open chip again does not
    // set it up anew.
    if (selectedIndex >= 8 && sourcePanel.getSource() != selectedIndex - 8)
        sourcePanel.setSource (selectedIndex - 8);
    // Must come before showSelectedSource(), which shows the rate knob and reads the mode box.
    // Both have to belong to the new generator by then. For other selections rateIndex keeps the
    // generator used last.
    if (selectedIndex < 4)
        bindRateRow (selectedIndex);
    showSelectedSource();
}

// Null for the generators and the note sources, which have no envelope.
EnvelopeSection* ModSection::envelopeOnShow() const
{
    if (selectedIndex == 4)
        return ampEnvelopes[(size_t) envelopeOsc].get();
    if (selectedIndex >= 5 && selectedIndex <= 7)
        return modEnvelopes[(size_t) (selectedIndex - 5)].get();
    return nullptr;
}

// Derives the visible parts from selectedIndex and envelopeOsc, so it can be repeated at will. The
// mode box calls it too, to carry a new mode to the rail and the curve editor.
void ModSection::showSelectedSource()
{
    for (int k = 0; k < 4; ++k)
        ampEnvelopes[(size_t) k]->setVisible (selectedIndex == 4 && envelopeOsc == k);
    for (int j = 0; j < 3; ++j)
        modEnvelopes[(size_t) j]->setVisible (selectedIndex == 5 + j);
    curveEditor.setVisible (selectedIndex < 4);
    sourcePanel.setVisible (selectedIndex >= 8);
    sourcePanel.getRail().setVisible (selectedIndex >= 8);

    const auto* shown = envelopeOnShow();
    // A knob is shown when its section is the one on show. With no envelope open, shown is null
    // and the knobs of both groups are hidden.
    auto showKnobs = [shown] (const std::unique_ptr<EnvelopeSection>& e) {
        for (auto* cell : e->knobs())
            cell->setVisible (e.get() == shown);
    };
    for (auto& e : ampEnvelopes)
        showKnobs (e);
    for (auto& e : modEnvelopes)
        showKnobs (e);

    const bool generator = selectedIndex < 4;
    modeRail.setVisible (generator);
    xSnapBox.setVisible (generator);
    ySnapBox.setVisible (generator);
    syncLed.setVisible (generator);
    if (rateKnob != nullptr)
        rateKnob->setVisible (generator);

    const bool envelope = selectedIndex >= 4 && selectedIndex <= 7, notePanel = selectedIndex >= 8;
    // The background has three layouts and is cached. It is dropped when the layout changes, not
    // when the selection moves between two sources of the same kind.
    if (envelope != chromeShowsEnvelope || notePanel != chromeShowsSourcePanel)
    {
        chromeShowsEnvelope = envelope;
        chromeShowsSourcePanel = notePanel;
        invalidateChrome (*this);
    }

    // An empty box has id 0, which gives -1 and is clamped to mode 0.
    const int mode = juce::jlimit (0, 2, modeBox.getSelectedId() - 1);
    modeRail.selectedMode = mode;
    if (curveEditor.runMode != mode)
    {
        curveEditor.runMode = mode;
        invalidateChrome (curveEditor);
    }
    modeRail.repaint();
    publishRailSource();
    repaint();
}

// Turns the selection into a source number of the assignment list. Index 9, the second chip, gives
// 10; index 6 gives 14; ENV1 with oscillator C gives env1A + 2. A selected macro comes before
// these.
int ModSection::railSource() const
{
    if (const int m = macroColumn.getSelectedMacro(); m >= 0)
        return modSource::macro1 + m;
    if (selectedIndex >= 8)
        return selectedIndex + 1;
    if (selectedIndex == 4)
        return modSource::env1A + envelopeOsc;
    if (selectedIndex < 4)
        return rateIndex;
    return selectedIndex + 8;
}

void ModSection::publishRailSource()
{
    auto* store = linkedStore();
    if (store == nullptr)
        return;
    const int source = assignRail.getSelectedSource();
    // The message goes out on a real change only, so repeated calls from showSelectedSource() do
    // not wake the store's listeners.
    if (source != store->selectedSource)
    {
        store->selectedSource = source;
        store->sendChangeMessage();
    }
}

//==============================================================================
// The rate row
juce::RangedAudioParameter* ModSection::rateParameter() const
{
    return tree.getParameter ("modparam." + juce::String (rateIndex) + ".rate");
}

juce::RangedAudioParameter* ModSection::feelParameter() const
{
    return tree.getParameter ("modparam." + juce::String (rateIndex) + ".feel");
}

int ModSection::feelIndex() const
{
    const auto* feel = feelParameter();
    if (feel == nullptr)
        return 0;
    const int f = roundAway (feel->convertFrom0to1 (feel->getValue()));
    // Limited to 0 to 2, because rateClampHint() uses the result directly as an array index. A
    // missing parameter counts as 0.
    return f < 0 ? 0 : std::min (f, 2);
}

namespace
{
// Finds the knob position of a length and feel pair. A pair the table does not hold falls back to
// position 0.
int tablePositionOf (int length, int feel)
{
    const auto& table = palix::syncDivisionTable();
    for (int p = 0; p < (int) table.size(); ++p)
        if (table[(size_t) p].length == length && table[(size_t) p].feel == feel)
            return p;
    return 0;
}

// Maps 0 to 1 onto the table. refreshRateKnob() and stepRate() use the literal 41 for the same
// scale, so they agree with this as long as the table has 42 entries; then 0.5 gives position 21.
int positionOfKnob (double x)
{
    return juce::jlimit (0, palix::numSyncDivisions - 1, roundAway (x * (palix::numSyncDivisions - 1)));
}

// The normalised value of a plain value snapped to the parameter's range.
float snappedNormalised (const juce::RangedAudioParameter& parameter, float plain)
{
    const auto& range = parameter.getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (plain));
}
} // namespace

// Ties the rate row and the curve editor to generator n. The knob is built anew, while the mode
// box and the SYNC button stay and get new attachments. rateIndex is set first, since the
// callbacks below read it when they run.
void ModSection::bindRateRow (int n)
{
    rateIndex = juce::jlimit (0, 3, n);
    const auto prefix = "modparam." + juce::String (rateIndex) + ".";

    // The old attachments go before new ones are made. A new attachment sets its control to the
    // new parameter's value, and an old one still listening could write that value to the previous
    // generator.
    modeAttachment.reset();
    syncAttachment.reset();
    rateWatch.reset();
    feelWatch.reset();
    // While rateKnob is null, refreshRateKnob() returns at once. This matters because attaching
    // SYNC below can toggle the button and call it.
    if (rateKnob != nullptr)
    {
        removeChildComponent (rateKnob.get());
        rateKnob.reset();
    }

    if (auto* mode = tree.getParameter (prefix + "mode"))
        modeAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*mode, modeBox, tree.undoManager);
    if (tree.getParameter (prefix + "sync") != nullptr)
        syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, prefix + "sync", syncLed);
    modeBox.onChange = [this] { showSelectedSource(); };

    rateKnob = std::make_unique<VarnKnobCell> (
        tree, prefix + "rate", juce::String(),
        [this] (double plain) -> juce::String {
            auto* rate = rateParameter();
            if (rate == nullptr)
                return {};
            if (syncLed.getToggleState())
                return palix::syncDivisionName (snappedNormalised (*rate, (float) plain), feelIndex());
            return palix::formatHzAdaptive (plain);
        },
        [this] (const juce::String& text) { return rateFromText (text); });
    // With SYNC on, the knob's position is a place in the division table and not the rate value. A
    // direct link to the parameter would mix the two, so the callbacks below do the conversion.
    rateKnob->releaseAttachment();
    // With SYNC on, the parameter's own value is given, since the slider holds a table position
    // then.
    rateKnob->valueProvider = [this]() -> double {
        auto* rate = rateParameter();
        if (rate != nullptr && syncLed.getToggleState())
            return rate->getValue();
        auto& slider = rateKnob->getKnob();
        return slider.valueToProportionOfLength (slider.getValue());
    };
    // Turns a knob position into the plain rate value. With SYNC on, the table entry's length, 0
    // to 13, is divided by 13 to give the normalised value first.
    rateKnob->entryValueMap = [this] (double x) -> double {
        auto* rate = rateParameter();
        if (rate == nullptr)
            return x;
        if (syncLed.getToggleState())
            return rate->convertFrom0to1 ((float) palix::syncDivisionTable()[(size_t) positionOfKnob (x)].length / 13.0f);
        return rate->convertFrom0to1 ((float) x);
    };
    // Besides naming the step, typedRateStepName() writes the feel of the typed division. The
    // length takes its own way through rateFromText().
    rateKnob->undoNameFor = [this] (juce::String text) { return typedRateStepName (text); };
    rateKnob->onReset = [this] {
        if (auto* feel = feelParameter())
        {
            const juce::ScopedValueSetter<bool> guard (rateUpdating, true);
            feel->beginChangeGesture();
            feel->setValueNotifyingHost (feel->getDefaultValue());
            feel->endChangeGesture();
            nameRateStep();
        }
        // refreshRateKnob() ignores calls while this flag is set, so it has to be down before the
        // refresh.
        rateUpdating = false;
        refreshRateKnob (-1.0f, -1);
    };

    auto& slider = rateKnob->getKnob();
    // The slider covers the normalised range in a straight line. refreshRateKnob() adds the steps
    // when SYNC is on.
    slider.setRange (0.0, 1.0, 0.0);
    slider.setSkewFactor (1.0, false);
    slider.textFromValueFunction = [this] (double x) -> juce::String {
        auto* rate = rateParameter();
        if (rate == nullptr)
            return {};
        if (syncLed.getToggleState())
            return palix::syncDivisionNameAt (positionOfKnob (x));
        return palix::formatHzAdaptive (rate->convertFrom0to1 ((float) x));
    };
    slider.setDoubleClickReturnValue (false, 0.0);
    slider.onDragStart = [this] {
        // Tells onValueChange that a gesture is open, so setRateFromKnob() does not open one for
        // each movement. Rate and feel both get a gesture, because a synced drag can change
        // either.
        rateDragging = true;
        if (auto* rate = rateParameter())
            rate->beginChangeGesture();
        if (auto* feel = feelParameter())
            feel->beginChangeGesture();
    };
    slider.onDragEnd = [this] {
        // The step is named while the gestures are still open. They are then closed in reverse
        // order, and the final refresh sets the knob to what the parameters now hold.
        nameRateStep();
        if (auto* feel = feelParameter())
            feel->endChangeGesture();
        if (auto* rate = rateParameter())
            rate->endChangeGesture();
        rateDragging = false;
        refreshRateKnob (-1.0f, -1);
    };
    auto previous = slider.onValueChange;
    slider.onValueChange = [this, previous] {
        if (previous)
            previous();
        if (rateKnob != nullptr)
        {
            // Outside a drag, a change of the slider is a complete step and gets its own gesture.
            setRateFromKnob (rateKnob->getKnob().getValue(), ! rateDragging, true);
            repaint (62, 104, 54, 50);
        }
    };
    slider.onStep = [this] (int steps, bool fine) { stepRate (steps, fine); };

    // These watches bring in changes made elsewhere, such as host automation or undo. Each passes
    // on its own new value, and -1 tells refreshRateKnob() to read the other from its parameter.
    if (auto* rate = rateParameter())
        rateWatch = std::make_unique<juce::ParameterAttachment> (
            *rate, [this, rate] (float plain) { refreshRateKnob (snappedNormalised (*rate, plain), -1); }, nullptr);
    if (auto* feel = feelParameter())
        feelWatch = std::make_unique<juce::ParameterAttachment> (
            *feel, [this] (float plain) { refreshRateKnob (-1.0f, roundAway (plain)); }, nullptr);

    rateKnob->showCaption = true;
    rateKnob->captionHeight = 1.0f;
    addAndMakeVisible (*rateKnob);
    refreshRateKnob (-1.0f, -1);

    // Uncommitted points belong to the generator shown until now. They must be written before
    // sourceIndex changes, as the reload below replaces them.
    if (curveEditor.hasUncommittedPoints())
        curveEditor.commitToProcessor();
    curveEditor.sourceIndex = rateIndex;
    curveEditor.phase = processor.modGeneratorFeeds[(size_t) rateIndex].phase.load (std::memory_order_relaxed);
    curveEditor.reloadFromProcessor();
    curveEditor.bindRandomParameters();
    invalidateChrome (curveEditor);
    // The new knob has no bounds yet, and resized() places it.
    resized();
}

// Brings the knob in line with the parameters. A negative rate or feel means that the current
// parameter value is read.
void ModSection::refreshRateKnob (float rate, int feel)
{
    // Set while this section writes the parameters itself. Without the test, the watches would
    // move the knob between the writes of rate and feel, when the pair is half changed.
    if (rateKnob == nullptr || rateUpdating)
        return;
    auto& slider = rateKnob->getKnob();
    const bool sync = syncLed.getToggleState();
    if (sync)
    {
        // One step per table entry with SYNC on, no steps without. The range is touched just when
        // it has to change.
        if (slider.getInterval() == 0.0)
            slider.setRange (0.0, 1.0, 1.0 / 41.0);
    }
    else if (slider.getInterval() != 0.0)
        slider.setRange (0.0, 1.0, 0.0);
    if (slider.getSkewFactor() != 1.0)
        slider.setSkewFactor (1.0, false);

    // A knob under the mouse keeps its position, so an update does not pull against the drag.
    if (! slider.isMouseButtonDown())
    {
        const auto* parameter = rateParameter();
        double v = rate >= 0.0f ? rate : (parameter != nullptr ? parameter->getValue() : 0.0);
        if (sync)
        {
            // The rate is turned back into a length, so 0.5 gives 6.5 and rounds to 7. Together
            // with the feel this gives the table position, which is divided by 41 for the slider.
            const int length = juce::jlimit (0, 13, roundAway (v * 13.0));
            const int f = juce::jlimit (0, 2, feel >= 0 ? feel : feelIndex());
            v = tablePositionOf (length, f) / 41.0;
        }
        // Set silently; a notification would write the value straight back to the parameters.
        slider.setValue (v, juce::dontSendNotification);
    }
    rateKnob->repaint();
    repaint (62, 104, 54, 50);
}

// Writes a knob position to rate and feel. asGesture wraps the write in its own gesture and is
// false during a drag, which already has one. nameStep is false when the caller names the undo
// step later.
void ModSection::setRateFromKnob (double x, bool asGesture, bool nameStep)
{
    auto* rate = rateParameter();
    if (rate == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard (rateUpdating, true);
    auto* feel = feelParameter();
    if (asGesture)
    {
        rate->beginChangeGesture();
        if (feel != nullptr)
            feel->beginChangeGesture();
    }
    auto setIfDifferent = [rate] (float target) {
        // An unchanged value is not sent, so turning within one division does not report the same
        // rate again.
        if (! juce::approximatelyEqual (rate->getValue(), target))
            rate->setValueNotifyingHost (target);
    };
    if (syncLed.getToggleState())
    {
        // One table position sets two parameters: the length as a fraction of 13 and the feel as a
        // plain number. Length 6, for example, becomes about 0.46.
        const auto division = palix::syncDivisionTable()[(size_t) positionOfKnob (x)];
        setIfDifferent (snappedNormalised (*rate, rate->convertFrom0to1 ((float) division.length / 13.0f)));
        if (feel != nullptr && feelIndex() != division.feel)
            feel->setValueNotifyingHost (feel->convertTo0to1 ((float) division.feel));
    }
    else
        setIfDifferent ((float) juce::jlimit (0.0, 1.0, x));
    if (asGesture)
    {
        if (nameStep)
            nameRateStep();
        if (feel != nullptr)
            feel->endChangeGesture();
        rate->endChangeGesture();
    }
}

void ModSection::nameRateStep()
{
    auto* undo = tree.undoManager;
    if (undo == nullptr)
        return;
    tree.copyState(); // the values join the running transaction
    // No actions are counted while the manager waits to open a new transaction.
    if (undo->getNumActionsInCurrentTransaction() > 0)
        undo->setCurrentTransactionName (parameterTitle ("modparam." + juce::String (rateIndex) + ".rate", &tree));
}

// Moves the knob by whole steps. With SYNC on, a step is one table entry and fine has no effect;
// without it, a step is 0.01 or, when fine, 0.001.
void ModSection::stepRate (int steps, bool fine)
{
    if (rateKnob == nullptr)
        return;
    auto& slider = rateKnob->getKnob();
    const double v = slider.getValue();
    double next;
    if (syncLed.getToggleState())
        next = juce::jlimit (0, 41, positionOfKnob (v) + steps) / 41.0;
    else
        next = juce::jlimit (0.0, 1.0, v + steps * (fine ? 0.001 : 0.01));
    // At the end of the range nothing moves, so no gesture and no undo step are made.
    if (juce::approximatelyEqual (next, v))
        return;
    // Set silently because setRateFromKnob() is called directly below. A notification would run it
    // a second time through onValueChange.
    slider.setValue (next, juce::dontSendNotification);
    setRateFromKnob (next, true, false);
    juce::Component::SafePointer<ModSection> safe (this);
    // The name is given in a later message, and the section may be gone by then, hence the
    // SafePointer.
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
            safe->nameRateStep();
    });
    rateKnob->repaint();
    repaint (62, 104, 54, 50);
}

// Gives the plain rate for typed text. Without SYNC it is read as a frequency. With SYNC it is
// read as a division, and text that cannot be parsed returns the current value, so the rate stays.
double ModSection::rateFromText (const juce::String& text) const
{
    const auto prefix = "modparam." + juce::String (rateIndex) + ".";
    auto* rate = rateParameter();
    if (rate == nullptr || tree.getParameter (prefix + "sync") == nullptr || ! syncLed.getToggleState())
        return palix::parseHz (text);
    const auto parsed = palix::parseSyncDivision (text);
    if (parsed < 0)
        return rate->convertFrom0to1 (rate->getValue());
    // The parser packs two numbers into one: the low 32 bits are the length, the high 32 bits the
    // feel. This method needs the length alone.
    return rate->convertFrom0to1 ((float) (parsed & 0xffffffff) / 13.0f);
}

// Has a side effect: it writes the feel of the typed division, in its own gesture, and then
// returns the undo name. With SYNC off, a missing parameter or unreadable text it writes nothing
// and returns an empty name.
juce::String ModSection::typedRateStepName (const juce::String& text)
{
    const auto prefix = "modparam." + juce::String (rateIndex) + ".";
    auto* feel = feelParameter();
    if (tree.getParameter (prefix + "sync") == nullptr || feel == nullptr || rateParameter() == nullptr
        || ! syncLed.getToggleState())
        return {};
    const auto parsed = palix::parseSyncDivision (text);
    if (parsed < 0)
        return {};
    const int length = (int) (parsed & 0xffffffff), f = (int) (parsed >> 32);
    feel->beginChangeGesture();
    feel->setValueNotifyingHost (feel->convertTo0to1 ((float) f));
    feel->endChangeGesture();
    return parameterTitle (prefix + "rate", &tree) + " " + palix::syncDivisionName (length / 13.0, f);
}

// Splits a readout into a large number and a small unit, and moves the dotted or triplet mark to
// the number. "1/8 BAR." becomes "1/8." and "BAR", and "1/8 BAR T" becomes "1/8T" and "BAR". Text
// with no known ending stays whole.
std::pair<juce::String, juce::String> ModSection::splitRateText (const juce::String& t)
{
    if (t.endsWith ("HZ"))
        return { t.dropLastCharacters (2), "HZ" };
    if (t.endsWith (" BAR"))
        return { t.dropLastCharacters (4), "BAR" };
    if (t.endsWith (" BAR."))
        return { t.dropLastCharacters (5) + ".", "BAR" };
    if (t.endsWith (" BAR T"))
        return { t.dropLastCharacters (6) + "T", "BAR" };
    return { t, "BAR" };
}

juce::String ModSection::rateClampHint() const
{
    const auto* rate = rateParameter();
    const float tempo = processor.hostTempo->load (std::memory_order_relaxed);
    // The hint applies to synced rates with a known host tempo. The negated comparison also
    // rejects a tempo that is not a number.
    if (! syncLed.getToggleState() || rate == nullptr || ! (tempo > 0.0f))
        return {};
    const int length = juce::jlimit (0, 13, roundAway (rate->getValue() * 13.0));
    static constexpr double feels[] = { 1.0, 1.5, 2.0 / 3.0 };
    // Length 0 is 128 beats and each further length halves it, so length 7 is one beat. The feel
    // then scales it by 1, 1.5 or 2/3.
    const double beats = 128.0 / std::pow (2.0, length) * feels[feelIndex()];
    const double seconds = beats * 60.0 / std::max ((double) tempo, 1.0);
    // Cycles under 0.01 or over 600 seconds get a hint. Length 13 is 1/64 beat, which at 120 BPM
    // lasts about 0.008 seconds and shows "MIN".
    if (seconds < 0.01 || seconds > 600.0)
        return beats * 60.0 / tempo < 1.0 ? "MIN" : "MAX";
    return {};
}

juce::String ModSection::envelopeTitle() const
{
    // Clamped because selectedIndex goes up to 11 while there are 8 tabs.
    return tabs[(size_t) juce::jlimit (0, 7, selectedIndex)].name + utf8 (" \xc2\xb7 ADSR");
}

//==============================================================================
// Component
void ModSection::visibilityChanged()
{
    const bool v = isVisible();
    // Hidden with a depth drag whose release never arrived: it ends here as its release would
    // (the envelopes and the curve editors end theirs as they follow, the knobs by themselves).
    if (! v)
        assignRail.endDepthDrag();
    auto follow = [v] (EnvelopeSection& e) {
        // The flag is passed on just when it changes, and each envelope then decides anew about
        // its live updates.
        if (e.hostShowing != v)
        {
            e.hostShowing = v;
            e.updateLiveWatch();
        }
    };
    for (auto& e : ampEnvelopes)
        follow (*e);
    for (auto& e : modEnvelopes)
        follow (*e);
    auto followCurve = [v] (ModCurveEditor& c) {
        if (c.hostShowing != v)
        {
            c.hostShowing = v;
            c.updateLiveWatch();
        }
    };
    followCurve (curveEditor);
    // Set before updateTimer() is called, together with the editor's own flag, so the panel
    // decides with the new state.
    sourcePanel.live = v;
    followCurve (sourcePanel.getEditor());
    sourcePanel.updateTimer();
}

void ModSection::parentHierarchyChanged()
{
    // The constructor may have run its selection before a store was linked. Once the connection is
    // made, the counts and the selected source are therefore brought up to date.
    if (connectModStoreClient (*this, *this, *this) != nullptr)
    {
        updateTargetCounts();
        publishRailSource();
    }
}

void ModSection::resized()
{
    for (int i = 0; i < 8; ++i)
    {
        // Tabs 0 to 3 form a two by two block at x 299 and tabs 4 to 7 one at x 123, so the
        // envelopes stand left of the generators although they come later in the array.
        if (i < 4)
            tabs[(size_t) i].setBounds ((i % 2) * 84 + 299, (i / 2) * 20 + 6, 84, 20);
        else
        {
            const int a = i - 4;
            tabs[(size_t) i].setBounds ((a % 2) * 84 + 123, (a / 2) * 20 + 6, 84, 20);
        }
    }
    for (int k = 0; k < 4; ++k)
        chips[(size_t) k].setBounds (477 + 50 * (k % 2), 8 + 20 * (k / 2), k % 2 == 0 ? 46 : 47, 16);

    // The editors share one area, which works because showSelectedSource() keeps a single one
    // visible. paintChrome() and paintOverChildren() repeat the same rectangle.
    const juce::Rectangle<int> middle (125, 49, 449, 240);
    curveEditor.setBounds (middle);
    for (auto& e : ampEnvelopes)
        e->setBounds (middle);
    for (auto& e : modEnvelopes)
        e->setBounds (middle);
    sourcePanel.setBounds (middle);
    macroColumn.setBounds (583, 8, 108, 281);
    sourcePanel.getRail().setBounds (8, 8, 108, 150);

    auto placeKnobs = [] (EnvelopeSection& e) {
        int n = 0;
        for (auto* cell : e.knobs())
        {
            // Two columns, 54 pixels apart, with rows 66 apart. The fourth knob, n = 3, lands at
            // 67, 92.
            cell->setBounds ((n % 2) * 54 + 13, (n / 2) * 66 + 26, 44, 44);
            ++n;
        }
    };
    for (auto& e : ampEnvelopes)
        placeKnobs (*e);
    for (auto& e : modEnvelopes)
        placeKnobs (*e);

    modeRail.setBounds (8, 38, 108, 56);
    xSnapBox.setBounds (29, 13, 30, 14);
    ySnapBox.setBounds (79, 13, 30, 14);
    if (rateKnob != nullptr)
        rateKnob->setBounds (12, 106, 46, 53);
    syncLed.setBounds (95, 136, 16, 16);
    assignRail.setBounds (8, 164, 108, 125);
}

void ModSection::paintChrome (juce::Graphics& g)
{
    // Reads nothing but the two layout flags, so its cached picture stays right until
    // showSelectedSource() changes one of them. The positions must match those in resized().
    if (! chromeShowsEnvelope && ! chromeShowsSourcePanel)
    {
        paintChamferedWellFill (g, { 8.0f, 38.0f, 108.0f, 56.0f }, 5.0f, slot, slot);
        paintRaisedPlate (g, { 8.0f, 8.0f, 108.0f, 24.0f }, -1.0f);
        paintRaisedPlate (g, { 8.0f, 100.0f, 108.0f, 58.0f }, -1.0f);
    }
    else
        paintRaisedPlate (g, { 8.0f, 8.0f, 108.0f, 150.0f }, -1.0f);

    paintRaisedPlate (g, { 8.0f, 164.0f, 108.0f, 125.0f }, -1.0f);
    paintGlass (g, { 125.0f, 49.0f, 449.0f, 240.0f });

    // Each divider is a dark line with a faint light one beside it, which gives an engraved look.
    for (float x : { 295.0f, 471.0f })
    {
        g.setColour (juce::Colour (0x99000000));
        g.fillRect (juce::Rectangle<float> (x, 9.0f, 1.0f, 34.0f));
        g.setColour (juce::Colour (0x13ffecd6));
        g.fillRect (juce::Rectangle<float> (x + 1.0f, 9.0f, 1.0f, 34.0f));
    }

    if (! chromeShowsEnvelope && ! chromeShowsSourcePanel)
    {
        const auto big = barlow (9.0f, true, 0.13f);
        drawEmbossedText (g, "X", { 16.0f, 13.0f, 10.0f, 14.0f }, juce::Justification::centred, captionGrey, big);
        drawEmbossedText (g, "Y", { 66.0f, 13.0f, 10.0f, 14.0f }, juce::Justification::centred, captionGrey, big);
        drawEmbossedText (g, "RATE", { 64.0f, 106.0f, 48.0f, 11.0f }, juce::Justification::centredLeft, captionGrey, big);
        drawEmbossedText (g, "SYNC", { 64.0f, 139.0f, 30.0f, 10.0f }, juce::Justification::centredLeft, captionGrey,
                          barlow (8.0f, true, 0.13f));
    }
}

void ModSection::paint (juce::Graphics& g)
{
    // The background comes first, and the changing text goes on top. That is why a new value needs
    // a repaint of its text area but no new background.
    paintChromeUnlessCached (g);
    if (chromeShowsEnvelope)
        paintEnvelopeValues (g);
    else if (! chromeShowsSourcePanel)
        paintRateReadout (g);
}

void ModSection::paintEnvelopeValues (juce::Graphics& g)
{
    drawTabularText (g, envelopeTitle(), { 16.0f, 12.0f, 90.0f, 11.0f }, juce::Justification::centredLeft, 8.0f, dimGrey, 0.08f);
    const auto* shown = envelopeOnShow();
    if (shown == nullptr)
        return;
    const auto font = tabular (9.0f, true, 0.0f);
    for (auto* cell : shown->knobs())
    {
        auto& slider = cell->getKnob();
        const auto text = slider.getTextFromValue (slider.getValue());
        const auto b = cell->getBounds();
        // The box is wider than the knob by 14 pixels on each side, so longer values fit. The
        // repaint in adoptEnvelopeKnobs() uses the same figures.
        const juce::Rectangle<float> box ((float) b.getX() - 14.0f, (float) b.getBottom() + 2.0f, (float) b.getWidth() + 28.0f,
                                          11.0f);
        g.setFont (fontForText (font, text));
        g.setColour (withAlphaByte (valueOrange, 56));
        // Two faint copies, half a pixel to the left and right, soften the edges of the main text.
        g.drawText (text, box.translated (-0.5f, 0.0f), juce::Justification::centred, false);
        g.drawText (text, box.translated (0.5f, 0.0f), juce::Justification::centred, false);
        g.setColour (valueOrange);
        g.drawText (text, box, juce::Justification::centred, false);
    }
}

void ModSection::paintRateReadout (juce::Graphics& g)
{
    if (rateKnob == nullptr)
        return;
    auto& slider = rateKnob->getKnob();
    const auto [number, unit] = splitRateText (slider.getTextFromValue (slider.getValue()));
    const auto numberFont = tabular (12.0f, true, 0.0f);
    const float w = cachedTextWidth (numberFont, number);
    drawSoftBoldText (g, number, { 64.0f, 119.0f, w + 2.0f, 14.0f }, juce::Justification::centredLeft, valueOrange, numberFont);
    const auto unitFont = tabular (8.0f, false, 0.08f);
    // The unit is left out when it would run past x 114, near the plate's edge. The number itself
    // is drawn in any case.
    if (64.0f + w + 3.0f + cachedTextWidth (unitFont, unit) <= 114.0f)
    {
        g.setFont (unitFont);
        g.setColour (dimGrey);
        g.drawText (unit, juce::Rectangle<float> (64.0f + w + 3.0f, 121.0f, 30.0f, 12.0f), juce::Justification::centredLeft,
                    false);
    }
    // The hint shares the line of the RATE caption, at its right end, and is drawn just when the
    // synced cycle is out of range.
    if (const auto hint = rateClampHint(); hint.isNotEmpty())
    {
        g.setFont (unitFont);
        g.setColour (valueOrange);
        g.drawText (hint, juce::Rectangle<float> (88.0f, 106.0f, 26.0f, 11.0f), juce::Justification::centredRight, false);
    }
}

void ModSection::paintOverChildren (juce::Graphics& g)
{
    // Painted over the children, so the sheen lies on top of whichever editor is open.
    paintCornerSheen (g, { 125.0f, 49.0f, 449.0f, 240.0f });
}

void ModSection::visitRegions (const Visitor& visit)
{
    // Describes what this section paints itself, for the layout on show. The note sources add no
    // regions here.
    if (selectedIndex < 4)
    {
        const auto prefix = "modparam." + juce::String (rateIndex) + ".";
        visit ({ 16, 13, 10, 14 }, "X", "X SNAP" + tipSeparator() + "time grid for the curve points (0 = free)");
        visit ({ 66, 13, 10, 14 }, "Y", "Y SNAP" + tipSeparator() + "level grid for the curve points (0 = free)");
        visit ({ 62, 104, 54, 30 }, "RATE", tooltipForParameter (prefix + "rate", &tree));
        visit ({ 64, 139, 30, 10 }, "SYNC", tooltipForParameter (prefix + "sync", &tree));
    }
    else if (selectedIndex <= 7)
        visit ({ 16, 12, 90, 11 }, "ENV ADSR",
               envelopeTitle() + tipSeparator()
                   + "attack / decay / sustain / release of the open envelope (the graph's handles move the same four values)");
}
} // namespace varn
