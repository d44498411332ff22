/*
 * Draws eight macro boxes, two across and four down, and handles selecting, renaming and dragging
 * them as modulation sources. A Handle fills each box behind its knob and turns presses into
 * callbacks or a drag, while ChildClicks hears presses on the knobs too, so both routes reach
 * selectMacro. refreshMacroNames copies names from the processor and recountTargets copies target
 * counts from the linked store; paint draws from those copies. A rename goes straight to the
 * processor, so the label follows at the next refresh. Painting, hit tests and repaint areas share
 * one 52 by 69 pixel cell, written as numbers in each place, so they must change together.
 */
#include "ui/mod/MacroColumn.h"

#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/ModelStore.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// Needed for literals with multi-byte characters, such as the middle dot: the plain juce::String
// constructor expects ASCII and would not decode them.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Column and row of macro i, counted left to right and then down: i = 5 gives column 1, row 2, so
// its cell starts at x 52, y 138.
int colOf (int i) { return i % 2; }
int rowOf (int i) { return i / 2; }
} // namespace

//==============================================================================
// Handle
MacroColumn::Handle::Handle()
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setRepaintsOnMouseActivity (true); // the grip lights while the pointer is over the box
}

// The press is reported before the right click, so a right click on a name selects the macro first
// and then opens its menu.
void MacroColumn::Handle::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    if (onPress)
        onPress (e);
    if (e.mods.isRightButtonDown() && onRightClick)
        onRightClick (e);
}

void MacroColumn::Handle::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onDoubleClick)
        onDoubleClick (e);
}

void MacroColumn::Handle::mouseDrag (const juce::MouseEvent& e)
{
    // dragStarted lets one press start at most one drag; it is cleared on the next press and on
    // release.
    if (dragStarted || e.mods.isRightButtonDown())
        return;
    // The distance is rounded before the test, so a drag begins at about 6.5 pixels: 6.4 rounds to
    // 6 and still counts as a click.
    if ((int) std::lround (e.position.getDistanceFrom (e.mouseDownPosition)) <= 6)
        return;
    const auto payload = "mod:" + juce::String (source);
    dragStarted = true;
    // A set onDragStart replaces the real drag. Without it, the nearest parent drag container
    // carries the payload, and if there is none nothing is dragged.
    if (onDragStart)
        onDragStart (payload);
    else if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (payload, this, makeSourceDragImage (name, modSourceColour (source)), false);
    repaint();
}

void MacroColumn::Handle::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
    repaint();
}

// The grip sits at the foot of the box, clear of the knob: in a 66 pixel high handle the well
// starts at y 56.5, while the knob in front ends at 53.
void MacroColumn::Handle::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintWell (g, { w / 2.0f - 18.0f, h - 9.5f, 36.0f, 5.0f }, slot, slot);
    const bool lit = isMouseOver (true) || selected;
    const auto colour = lit ? modSourceColour (source).withAlpha (unassigned ? 0.7f : 0.95f)
                            : juce::Colour (unassigned ? 0xff4a443f : 0xff6a625a);
    g.setColour (colour);
    for (int k = 0; k < 6; ++k)
        g.fillRect (juce::Rectangle<float> (w / 2.0f - 6.0f + 2.6f * (float) k, h - 7.8f, 1.6f, 1.6f));
}

//==============================================================================
void MacroColumn::ChildClicks::mouseDown (const juce::MouseEvent& e)
{
    // The listener is attached to the column itself, so it also hears the column's own presses;
    // only those on children are wanted here. A press on a handle arrives by onPress as well, and
    // whichever call comes second finds the macro already selected and does nothing.
    if (e.eventComponent == &column)
        return;
    const auto p = e.getEventRelativeTo (&column).position.toInt();
    if (const int i = column.macroAt (p); i >= 0)
        column.selectMacro (i);
}

MacroColumn::MacroColumn (PALIXAudioProcessor& p) : processor (&p)
{
    for (int i = 0; i < 8; ++i)
    {
        auto& handle = handles[(size_t) i];
        handle.source = modSource::macro1 + i;
        handle.onPress = [this, i] (const juce::MouseEvent&) { selectMacro (i); };
        // The handle reports positions in its own coordinates, so they are converted to the
        // column's before the name test. Double clicks elsewhere in the box are ignored.
        handle.onDoubleClick = [this, i] (const juce::MouseEvent& e) {
            if (inNameArea (i, e.getEventRelativeTo (this).position.toInt()))
                startRename (i);
        };
        handle.onRightClick = [this, i] (const juce::MouseEvent& e) {
            if (inNameArea (i, e.getEventRelativeTo (this).position.toInt()))
                showNameMenu (i);
        };
        addAndMakeVisible (handle);

        auto knob = std::make_unique<VarnKnobCell> (p.parameters, "macro." + juce::String (i + 1), juce::String(),
                                                    [] (double v) { return palix::formatPercentInt (v); });
        knob->showCaption = true;
        knob->captionHeight = 0.0f;
        // The handler already on the knob is kept and called first, since assigning a new one
        // would otherwise drop it. The column draws the value text itself, so it must repaint that
        // strip on each change.
        auto previous = knob->getKnob().onValueChange;
        knob->getKnob().onValueChange = [this, i, previous] {
            if (previous)
                previous();
            repaint (colOf (i) * 52 + 4, rowOf (i) * 69 + 45, 46, 11);
        };
        // Added after the handle, so the knob lies in front and takes the mouse over its own area;
        // the handle gets the rest of the box.
        addAndMakeVisible (*knob);
        knobs[(size_t) i] = std::move (knob);
    }
    // Both calls are forced so that alpha, names and tooltips are set even where the stored state
    // already matches. They need all the knobs and handles to exist, so they come after the loop.
    updateDimStates (true);
    refreshMacroNames (true);
    // The true also delivers events from nested children, which is how a press on a knob selects
    // its macro.
    addMouseListener (&clicks, true);
}

MacroColumn::~MacroColumn()
{
    removeMouseListener (&clicks);
    dropRenameEditor();
    disconnectModStoreClient (*this);
}

juce::Rectangle<int> MacroColumn::boxBounds (int i)
{
    return { colOf (i) * 52 + 2, rowOf (i) * 69 + 3, 50, 66 };
}

juce::Rectangle<int> MacroColumn::nameStrip (int i)
{
    return { colOf (i) * 52 + 4, rowOf (i) * 69 + 5, 36, 9 };
}

juce::Rectangle<int> MacroColumn::knobBounds (int i)
{
    return { colOf (i) * 52 + 7, rowOf (i) * 69 + 16, 40, 40 };
}

// Returns the box under p, or -1 in the gaps between boxes. The edges match boxBounds, with right
// and bottom excluded: (60, 80) is macro index 3, while (52, 10) falls between the first two boxes
// and gives -1.
int MacroColumn::macroAt (juce::Point<int> p) const
{
    for (int i = 0; i < 8; ++i)
    {
        const int x = colOf (i) * 52, y = rowOf (i) * 69;
        if (p.x >= x + 2 && p.x < x + 52 && p.y >= y + 3 && p.y < y + 69)
            return i;
    }
    return -1;
}

// Taller than nameStrip, 13 pixels against 9, to make the name easier to hit. It ends at x + 40,
// where the region of the target light begins.
bool MacroColumn::inNameArea (int i, juce::Point<int> p) const
{
    const int x = colOf (i) * 52, y = rowOf (i) * 69;
    return p.x >= x + 4 && p.x < x + 40 && p.y >= y + 3 && p.y < y + 16;
}

//==============================================================================
void MacroColumn::selectMacro (int i)
{
    i = juce::jlimit (0, 7, i);
    if (i == selected)
        return;
    setSelectedMacro (i);
    if (onMacroSelected)
        onMacroSelected (selected);
}

void MacroColumn::setSelectedMacro (int i)
{
    const int old = selected;
    selected = juce::jlimit (-1, 7, i);
    for (int k = 0; k < 8; ++k)
        handles[(size_t) k].selected = k == selected;
    // Both the old and the new box are repainted, with a margin because the selection outline is
    // drawn just outside the box. An index of -1 has no box and is skipped.
    for (int k : { old, selected })
        if (k >= 0)
            repaint (colOf (k) * 52 - 1, rowOf (k) * 69, 56, 72);
}

juce::String MacroColumn::shownName (int i) const
{
    // A stored name is outside input (a patch, a host's project): drawn with its controls marked.
    return outsidenames::markControls (names[(size_t) i]);
}

juce::String MacroColumn::boxTooltip (int i) const
{
    return "MACRO " + juce::String (i + 1) + utf8 (" \xc2\xb7 ") + shownName (i) + tipSeparator()
           + utf8 ("drag from anywhere on this box onto any knob to modulate it with this macro \xc2\xb7 click selects it "
                   "(ASSIGNMENTS lists its targets) \xc2\xb7 double-click the name (or right-click) = RENAME in place");
}

// An empty stored name means the default one, which is filled in before the comparison. Unless
// forced, unchanged names cost no repaint. names keeps the raw text; only the copies for display
// have their controls marked.
void MacroColumn::refreshMacroNames (bool force)
{
    for (int i = 0; i < 8; ++i)
    {
        auto name = processor->getMacroName (i);
        if (name.isEmpty())
            name = palix::defaultMacroName (i);
        if (! force && name == names[(size_t) i])
            continue;
        names[(size_t) i] = name;
        handles[(size_t) i].name = outsidenames::markControls (name);
        handles[(size_t) i].setTooltip (boxTooltip (i));
        repaint (nameStrip (i));
    }
}

void MacroColumn::recountTargets()
{
    // With no store linked, the last counts and dimming stay as they are.
    const auto* store = linkedStore();
    if (store == nullptr)
        return;
    std::array<int, 8> counts {};
    // Each row counts once, so two rows from the same macro add 2. The range test also keeps the
    // index below within 0 to 7.
    for (const auto& row : store->getRows())
        if (row.modIdx >= modSource::macro1 && row.modIdx < modSource::macro1 + 8)
            ++counts[(size_t) (row.modIdx - modSource::macro1)];
    for (int i = 0; i < 8; ++i)
        if (counts[(size_t) i] != targetCounts[(size_t) i])
        {
            targetCounts[(size_t) i] = counts[(size_t) i];
            // Covers the light with its glow, which reaches 3.6 pixels beyond the 5 pixel square
            // on each side.
            repaint (colOf (i) * 52 + 35, rowOf (i) * 69, 21, 21);
        }
    updateDimStates (false);
}

// A macro with no targets is dimmed: its knob goes to 0.45 alpha, and its grip and box are redrawn
// in the weaker colours. Without force, only macros whose state has flipped are touched.
void MacroColumn::updateDimStates (bool force)
{
    for (int i = 0; i < 8; ++i)
    {
        auto& handle = handles[(size_t) i];
        const bool unassigned = targetCounts[(size_t) i] == 0;
        if (! force && unassigned == handle.unassigned)
            continue;
        handle.unassigned = unassigned;
        knobs[(size_t) i]->setAlpha (unassigned ? 0.45f : 1.0f);
        handle.repaint();
        repaint (boxBounds (i));
    }
}

//==============================================================================
// Names
void MacroColumn::showNameMenu (int i)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (shownName (i));
    menu.addItem (1, "RENAME");
    // RESET NAME is enabled only when a custom name is stored. Choosing it stores an empty name,
    // which refreshMacroNames shows as the default.
    menu.addItem (2, "RESET NAME", processor->getMacroName (i).isNotEmpty());
    // The menu answers asynchronously, and the column may be gone by then; the weak reference
    // turns that case into a no-op. Closing the menu without a choice gives 0, which matches
    // neither branch.
    juce::WeakReference<MacroColumn> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (nameStrip (i))),
                        [safe, i] (int result) {
                            if (safe == nullptr)
                                return;
                            if (result == 1)
                                safe->startRename (i);
                            else if (result == 2)
                                safe->processor->renameMacroWithUndo (i, {});
                        });
}

// Closes the editor and discards its text. The callbacks are cleared first, because destroying an
// editor that has the focus could otherwise call finishRename and commit the name.
void MacroColumn::dropRenameEditor()
{
    if (renameEditor == nullptr)
        return;
    renameEditor->onReturnKey = nullptr;
    renameEditor->onFocusLost = nullptr;
    renameEditor->onEscapeKey = nullptr;
    renameEditor.reset();
    renameIndex = -1;
}

void MacroColumn::startRename (int i)
{
    // Asking again for the macro being edited keeps the typed text and only takes the focus back.
    // For another macro, the open editor is dropped without committing.
    if (renameEditor != nullptr && renameIndex == i)
    {
        if (renameEditor->isShowing())
            renameEditor->grabKeyboardFocus();
        return;
    }
    dropRenameEditor();
    renameEditor = std::make_unique<juce::TextEditor>();
    auto& ed = *renameEditor;
    ed.getProperties().set ("varnLcd", true);
    ed.setJustification (juce::Justification::centredLeft);
    ed.setIndents (3, 1);
    ed.setColour (juce::TextEditor::textColourId, accent);
    ed.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    ed.setColour (juce::TextEditor::highlightedTextColourId, brightText);
    ed.setInputRestrictions (10);
    ed.setSelectAllWhenFocused (true);
    ed.setFont (cachedFont (fontKind::tabular, 7.0f, true, 0.0f));
    // The raw name is edited, not shownName, so that the display marks never end up in the stored
    // name.
    ed.setText (names[(size_t) i], false);
    ed.onReturnKey = [this] { finishRename (true); };
    ed.onFocusLost = [this] { finishRename (true); };
    ed.onEscapeKey = [this] { finishRename (false); };
    renameIndex = i;
    ed.setBounds (colOf (i) * 52 + 3, rowOf (i) * 69 + 4, 48, 12);
    addAndMakeVisible (ed);
    // Focus can only be taken by a component that is on screen.
    if (ed.isShowing())
        ed.grabKeyboardFocus();
}

// Return and loss of focus commit, Escape cancels. Ownership is released and the callbacks cleared
// before the editor is hidden, because hiding it can itself cause a focus loss and a second call;
// that call would find renameEditor null and return.
void MacroColumn::finishRename (bool commit)
{
    if (renameEditor == nullptr)
        return;
    const auto text = renameEditor->getText();
    auto* ed = renameEditor.release();
    ed->onReturnKey = nullptr;
    ed->onFocusLost = nullptr;
    ed->onEscapeKey = nullptr;
    ed->setVisible (false);
    removeChildComponent (ed);
    // Deleted later: this may run inside one of the editor's own callbacks.
    juce::MessageManager::callAsync ([ed] { delete ed; });
    // The index is copied and cleared before the processor is called, so the column is already out
    // of its editing state if the rename leads back here.
    const int index = renameIndex;
    renameIndex = -1;
    if (commit && index >= 0 && index < 8)
        processor->renameMacroWithUndo (index, text);
    if (index >= 0)
        repaint (boxBounds (index));
}

// Drops characters from the end until the text and ellipsis fit. At least one character is kept,
// so in a very small width the result can still be too wide.
juce::String MacroColumn::fitNameWithEllipsis (const juce::String& text, const juce::Font& font, float width)
{
    const auto ellipsis = utf8 ("\xe2\x80\xa6");
    if (cachedTextWidth (font, text) <= width)
        return text;
    auto cut = text;
    while (cut.length() >= 2 && cachedTextWidth (font, cut + ellipsis) > width)
        cut = cut.dropLastCharacters (1);
    return cut + ellipsis;
}

//==============================================================================
void MacroColumn::parentHierarchyChanged()
{
    if (connectModStoreClient (*this, *this, *this) != nullptr)
        recountTargets();
}

void MacroColumn::changeListenerCallback (juce::ChangeBroadcaster*)
{
    recountTargets();
}

void MacroColumn::resized()
{
    for (int i = 0; i < 8; ++i)
    {
        handles[(size_t) i].setBounds (boxBounds (i));
        knobs[(size_t) i]->setBounds (knobBounds (i));
    }
}

// Only the parts that do not depend on names, selection or counts, so they can be cached. The
// corner cut is a quarter of the shorter side, at most 12 pixels, which is reached from 48 pixels
// up.
void MacroColumn::paintChrome (juce::Graphics& g)
{
    const auto all = getLocalBounds().toFloat();
    const float chamfer = all.isEmpty() ? 0.0f : juce::jlimit (0.0f, 12.0f, std::min (all.getWidth(), all.getHeight()) * 0.25f);
    paintChamferedWellFill (g, all, chamfer, slot, slot);
    for (int i = 0; i < 8; ++i)
        paintRaisedPlate (g, boxBounds (i).toFloat(), 4.0f);
}

void MacroColumn::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    const auto nameFont = cachedFont (fontKind::barlow, 8.0f, true, 0.02f);
    const auto valueFont = cachedFont (fontKind::tabular, 8.0f, true, 0.0f);
    for (int i = 0; i < 8; ++i)
    {
        const auto box = boxBounds (i).toFloat();
        const bool unassigned = targetCounts[(size_t) i] == 0;
        const int x = colOf (i) * 52, y = rowOf (i) * 69;
        if (i == selected)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x99));
            g.strokePath (chamferedRectPath (box.expanded (0.5f), 4.2929f, true), juce::PathStrokeType (1.0f));
        }
        if (unassigned)
            strokeDashedChamfer (g, { box.getX() + 1.0f, box.getY() + 1.0f, 48.0f, 64.0f }, 3.4142f);

        const auto name = shownName (i);
        const auto font = fontForText (nameFont, name);
        const auto shown = fitNameWithEllipsis (name, font, 34.0f);
        const juce::Rectangle<float> strip ((float) x + 6.0f, (float) y + 5.0f, 34.0f, 9.0f);
        g.setFont (font);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
        g.drawText (shown, strip.translated (0.0f, -1.0f), juce::Justification::centredLeft, false);
        g.setColour (i == selected ? ink : (unassigned ? dimText : softText));
        g.drawText (shown, strip, juce::Justification::centredLeft, false);

        const juce::Rectangle<float> light ((float) x + 43.0f, (float) y + 8.0f, 5.0f, 5.0f);
        if (! unassigned)
        {
            // The glow is built from stacked squares, largest first. The alpha rises inwards from
            // 0 at k = 4 to about 0.23 at k = 1, and the overlaps add up towards the light.
            for (int k = 4; k >= 1; --k)
            {
                const float s = 0.9f * (float) k;
                g.setColour (accent.withAlpha ((1.0f - (float) k / 4.0f) * 0.3025f));
                g.fillRect (light.expanded (s));
            }
            g.setColour (accent);
        }
        else
            g.setColour (juce::Colour (0xff1c0b04));
        g.fillRect (light);

        auto& knob = *knobs[(size_t) i];
        const auto value = knob.textForValue (knob.getKnob().getValue());
        const juce::Rectangle<float> valueBox ((float) x + 6.0f, (float) y + 46.0f, 42.0f, 9.0f);
        const auto colour = unassigned ? accentSoft.withAlpha ((juce::uint8) 0x6b) : accentSoft;
        g.setFont (valueFont);
        g.setColour (colour.withAlpha ((juce::uint8) 0x38));
        // Two faint copies, half a pixel to each side, give the digits a soft halo under the
        // full-strength text.
        g.drawText (value, valueBox.translated (-0.5f, 0.0f), juce::Justification::centred, false);
        g.drawText (value, valueBox.translated (0.5f, 0.0f), juce::Justification::centred, false);
        g.setColour (colour);
        g.drawText (value, valueBox, juce::Justification::centred, false);
    }
}

void MacroColumn::visitRegions (const Visitor& visit)
{
    for (int i = 0; i < 8; ++i)
    {
        visit (nameStrip (i), shownName (i), boxTooltip (i));
        // The region is 11 pixels square around the 5 pixel light and has the same centre, which
        // makes it easier to point at.
        visit ({ colOf (i) * 52 + 40, rowOf (i) * 69 + 5, 11, 11 }, juce::String (targetCounts[(size_t) i]),
               "TARGETS" + tipSeparator() + "lit = this macro modulates at least one knob (select it to list them)");
    }
}
} // namespace varn
