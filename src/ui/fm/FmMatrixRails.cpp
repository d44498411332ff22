/*
 * Adds the ways to edit the ADV matrix other than turning a knob, and composes the caption of its
 * operator cells. Depth drags and row removal change the assign store, while typed amounts go to
 * the host parameters; both kinds of edit are bracketed by begin and end calls. Rails exist just
 * for targets that the selected source already modulates, and they find their row by parameter id
 * when painted or pressed. Menu answers and entry-box callbacks arrive later, so they pass through
 * weak references to the panel.
 */
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/ParameterMenu.h"
#include "ui/fm/FmMatrixSection.h"
#include "ui/osc/KeyMod.h"
#include "ui/osc/OscClipboard.h"

#include <cmath>

// Around the ADV matrix's cells: the depth rails of the selected modulation source, the cell
// and operator menus, the typed amount entry and the ratio text of the operator cells.
namespace varn
{
//==============================================================================
// Rails
FmMatrixSection::ModRail::ModRail (FmMatrixSection& p, const juce::String& id, juce::Component& c)
    : panel (p), parameterId (id), cell (&c)
{
}

FmMatrixSection::ModRail::~ModRail()
{
    // dragRow is zero or more while this rail holds an assign gesture open, so a rail deleted in
    // mid-drag still closes what mouseDown began. It asks the panel for the store, so rails must
    // go before the panel disconnects from it.
    if (dragRow >= 0)
        if (auto* store = panel.getStore())
            store->endAssignGesture();
}

void FmMatrixSection::ModRail::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
    g.fillRect (0.0f, h / 2.0f - 0.5f, w, 1.0f);
    auto* store = panel.getStore();
    const auto* row = store != nullptr ? store->findSelectedSourceRow (parameterId) : nullptr;
    if (row == nullptr)
        return;
    // The centre line is depth zero and 2 px stay free at either end. A rail 36 px high has 16 px
    // each way: depth 0.5 fills y 10 to 18, depth -0.5 fills 18 to 26, and a bipolar row of 0.5
    // fills 10 to 26.
    const float l = (h / 2.0f - 2.0f) * juce::jlimit (0.0f, 1.0f, std::abs (row->depth));
    const float top = (row->depth > 0.0f || row->bipolar) ? h / 2.0f - l : h / 2.0f;
    const float bottom = (row->depth < 0.0f || row->bipolar) ? h / 2.0f + l : h / 2.0f;
    g.setColour (modSourceColour (row->modIdx).withAlpha ((juce::uint8) 230));
    // At depth 0 top and bottom meet. The 1.5 px minimum keeps a mark there, which tells a row of
    // depth zero from no row.
    g.fillRect (0.5f, top, w - 1.0f, std::max (1.5f, bottom - top));
}

juce::String FmMatrixSection::ModRail::getTooltip()
{
    juce::String title = "MOD DEPTH";
    if (auto* store = panel.getStore())
        if (const auto* row = store->findSelectedSourceRow (parameterId))
            title = modSourceName (row->modIdx) + " " + title;
    return joinWithTipSeparator (title, juce::String::fromUTF8 ("drag \xe2\x86\x95 to set how far it moves this amount \xc2\xb7 right-click = remove"));
}

void FmMatrixSection::ModRail::mouseDown (const juce::MouseEvent& e)
{
    // A depth drag whose release never arrived (the window lost the mouse) ends first.
    if (dragRow >= 0)
        endDepthDrag();
    // A popup click starts no gesture, so the release that follows finds dragRow at -1 and closes
    // nothing.
    if (e.mods.isPopupMenu())
    {
        panel.showCellMenu (parameterId, *cell);
        return;
    }
    dragRow = -1;
    auto* store = panel.getStore();
    if (store == nullptr)
        return;
    const int i = store->indexOfSelectedSourceRow (parameterId);
    if (i < 0)
        return;
    // setDepth takes a row index, so the index is kept for the whole drag. mouseDrag checks it
    // against the store's size in case rows have gone meanwhile.
    dragRow = i;
    startDepth = store->getRows()[static_cast<size_t> (i)].depth;
    startY = e.position.y;
    // Keeps changeListenerCallback from rebuilding the rails, which would delete this component
    // while it still receives the mouse.
    panel.railDrag = true;
    store->beginAssignGesture ("Mod depth");
    dragWatch.arm (*this);
}

void FmMatrixSection::ModRail::mouseDrag (const juce::MouseEvent& e)
{
    auto* store = panel.getStore();
    if (dragRow < 0 || store == nullptr || dragRow >= store->size())
        return;
    const float scale = e.mods.isShiftDown() ? 0.002f : 0.01f;
    // Depth is computed from the press point, not from the previous event, so clamping at the ends
    // loses no distance. From depth 0.2, moving up 50 px gives 0.7, or 0.3 with Shift, which
    // scales the whole distance since the press.
    store->setDepth (dragRow, juce::jlimit (-1.0f, 1.0f, startDepth + (startY - e.position.y) * scale));
    repaint();
}

void FmMatrixSection::ModRail::mouseUp (const juce::MouseEvent&) { endDepthDrag(); }

void FmMatrixSection::ModRail::endDepthDrag()
{
    dragWatch.disarm();
    if (dragRow >= 0)
        if (auto* store = panel.getStore())
            store->endAssignGesture();
    // Back at -1, so a second call closes no gesture twice.
    dragRow = -1;
    panel.railDrag = false;
}

// Deletes the present rails and builds new ones for the selected source, so no pointer to a rail
// may be kept across this call.
void FmMatrixSection::rebuildRails()
{
    rails.clear();
    auto* store = getStore();
    if (store == nullptr)
        return;
    for (auto& cell : cells)
        addRailFor (cell);
    for (auto& out : outs)
        addRailFor (out);
    layoutRails();
    // With at least one rail the selected source modulates something here, and the live offsets
    // are polled at the fast rate.
    startTimer (rails.empty() ? slowPollMs : fastPollMs);
}

void FmMatrixSection::addRailFor (juce::Component& slider)
{
    auto* store = getStore();
    const auto id = slider.getProperties()["pid"].toString();
    // A component without a pid, a source selection below 0 or a pair without a row gets no rail.
    if (store == nullptr || id.isEmpty() || store->selectedSource < 0 || store->findSelectedSourceRow (id) == nullptr)
        return;
    auto rail = std::make_unique<ModRail> (*this, id, slider);
    addChildComponent (*rail);
    // New rails go under the EZ view, and their visibility follows the mode because a rebuild can
    // happen while EZ is shown.
    rail->toBehind (ezView.get());
    rail->setVisible (! ezMode);
    rails.push_back (std::move (rail));
}

void FmMatrixSection::layoutRails()
{
    for (auto& rail : rails)
    {
        // A strip 4 px wide just inside the cell's left edge: a cell at (5, 4) of 90 by 40 gets a
        // rail at (6, 6), 36 high. A cell not laid out yet has height 0, which must not turn
        // negative.
        const auto b = rail->getCell().getBounds();
        rail->setBounds (b.getX() + 1, b.getY() + 2, 4, std::max (0, b.getHeight() - 4));
    }
}

//==============================================================================
// Menus
void FmMatrixSection::showMenuAt (juce::PopupMenu menu, std::function<void (int)> callback)
{
    juce::WeakReference<FmMatrixSection> weak (this);
    auto answer = [weak, callback = std::move (callback)] (int result)
    {
        // JUCE reports 0 for a dismissed menu, so the callback sees positive ids alone, and none
        // after the panel is deleted.
        if (weak != nullptr && result > 0)
            callback (result);
    };
    if (menuPresenter)
        menuPresenter (std::move (menu), std::move (answer));
    else
        menu.showMenuAsync (juce::PopupMenu::Options(), std::move (answer));
}

void FmMatrixSection::showCellMenu (const juce::String& id, juce::Component& cell)
{
    auto* store = getStore();
    if (store == nullptr || id.isEmpty())
        return;
    const auto title = parameterTitle (id, &parameters);
    const int kind = fmTargetKind (id);
    auto extras = makeQuickAssignMenuExtras (store, juce::StringArray { id }, kind, title, this);
    juce::WeakReference<FmMatrixSection> weak (this);
    juce::Component::SafePointer<juce::Component> safeCell (&cell);
    TypeValueAction typeValue = [weak, id, safeCell] (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*)
    {
        if (weak != nullptr && safeCell != nullptr)
            weak->openAmountEntry (id, *safeCell);
    };
    if (menuPresenter)
    {
        // The menu and its callback are built separately here, so both must get the same extras
        // for the chosen item to be understood.
        auto menu = buildParameterMenu (cell, processor, id, store, true, extras);
        auto callback = parameterMenuCallback (cell, id, parameterOf (id), store, typeValue, {}, extras);
        menuPresenter (std::move (menu), std::move (callback));
        return;
    }
    showParameterMenu (cell, id, parameterOf (id), store, std::move (typeValue), {}, std::move (extras));
}

juce::PopupMenu FmMatrixSection::buildOperatorMenu (int op, const juce::String& id, FmMatrixEz::MenuKeys& keys)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    oscContextMenu (menu, &getLookAndFeel(), op);
    if (auto* store = getStore())
    {
        bool first = true;
        const auto& rows = store->getRows();
        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (rows[i].target != id)
                continue;
            if (first)
                menu.addSeparator();
            first = false;
            // Row index plus one, since 0 means dismissed: row 4 becomes item 5. keys records the
            // pair behind the item, as index 4 may hold another row by the time the user picks.
            const int itemId = (int) i + 1;
            keys[itemId] = { rows[i].modIdx, rows[i].target };
            menu.addItem (itemId, "REMOVE " + modSourceName (rows[i].modIdx) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + id.toUpperCase());
        }
    }
    return menu;
}

void FmMatrixSection::performOperatorMenuItem (int op, int itemId, const FmMatrixEz::MenuKeys& keys)
{
    // The oscillator items are tried first; an id they do not take is looked up in keys, and one
    // found in neither does nothing.
    if (performOscMenuItem (processor, op, itemId))
        return;
    auto* store = getStore();
    if (store == nullptr)
        return;
    // The item names its row by (source, target): the rows may have changed while the menu was open.
    if (const auto it = keys.find (itemId); it != keys.end())
    {
        const auto& rows = store->getRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].modIdx == it->second.first && rows[i].target == it->second.second)
            {
                // Removal changes the list being walked, so the loop ends at once. Of two equal
                // rows the first one goes.
                store->removeRow ((int) i);
                return;
            }
    }
}

void FmMatrixSection::showOperatorMenu (int op, const juce::String& id)
{
    FmMatrixEz::MenuKeys keys;
    auto menu = buildOperatorMenu (op, id, keys);
    // keys is copied into the callback because the local map is gone when the answer comes.
    // showMenuAt guards the captured panel pointer.
    showMenuAt (std::move (menu), [this, op, keys] (int result) { performOperatorMenuItem (op, result, keys); });
}

//==============================================================================
// The typed amount entry
void FmMatrixSection::openAmountEntry (const juce::String& id, juce::Component& cell)
{
    auto* parameter = parameterOf (id);
    if (parameter == nullptr || ! cell.isShowing())
        return;
    closeAmountEntry();
    amountEntry = std::make_unique<juce::TextEditor>();
    auto& box = *amountEntry;
    box.getProperties().set ("varnLcd", true);
    box.setJustification (juce::Justification::centred);
    box.setIndents (2, 1);
    box.setColour (juce::TextEditor::textColourId, accent);
    box.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 89));
    box.setColour (juce::TextEditor::highlightedTextColourId, brightText);
    box.setInputRestrictions (12);
    box.setTooltip ("TYPE A VALUE" + tipSeparator() + "Return sets it (one undo step), Escape cancels (0..100)");
    box.setFont (cachedFont (2, 10.5f, true));
    // Both commit callbacks carry this text, so that leaving the box unchanged does not write the
    // displayed, possibly rounded, value back to the parameter.
    const auto opening = parameter->getCurrentValueAsText();
    box.setText (opening, juce::dontSendNotification);
    box.applyFontToAllText (cachedFont (2, 10.5f, true));
    amountEntryId = id;

    juce::WeakReference<FmMatrixSection> weak (this);
    box.onReturnKey = [weak, opening]
    {
        if (weak != nullptr)
            weak->commitAmountEntry (opening);
    };
    // Clicking elsewhere commits just as Return does; Escape is the way to leave without a change.
    box.onFocusLost = [weak, opening]
    {
        if (weak != nullptr)
            weak->commitAmountEntry (opening);
    };
    box.onEscapeKey = [weak]
    {
        if (weak != nullptr)
            weak->closeAmountEntry();
    };
    addAndMakeVisible (box);
    const auto b = cell.getBounds();
    const int width = std::max (40, b.getWidth() - 8);
    // A cell of 90 by 40 gets a box of 82 by 17, placed 4 px from its left and 11 px from its top.
    box.setBounds (b.getX() + (b.getWidth() - width) / 2, b.getY() + (b.getHeight() - 17) / 2, width, 17);
    box.grabKeyboardFocus();
}

void FmMatrixSection::commitAmountEntry (const juce::String& openingText)
{
    if (amountEntry == nullptr)
        return;
    const auto text = amountEntry->getText().trim();
    if (text.isNotEmpty() && text != openingText)
        applyTypedAmount (amountEntryId, text);
    // The box closes even when the text was refused, and the parameter then keeps its value.
    closeAmountEntry();
}

bool FmMatrixSection::applyTypedAmount (const juce::String& id, const juce::String& text)
{
    auto* parameter = parameterOf (id);
    const auto trimmed = text.trim();
    if (parameter == nullptr || trimmed.isEmpty() || ! palix::parseValueText (trimmed).found)
        return false;
    float v = parameter->getValueForText (trimmed);
    // jlimit lets NaN through, because its comparisons are false for it. Infinity also ends up at
    // 0 here, not at 1.
    if (! std::isfinite (v))
        v = 0.0f;
    v = juce::jlimit (0.0f, 1.0f, v);
    // Committing before and after the change keeps the typed value apart from edits on either
    // side, so it undoes alone.
    palix::commitParameterStep (parameters);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (v);
    parameter->endChangeGesture();
    palix::commitParameterStep (parameters);
    return true;
}

void FmMatrixSection::closeAmountEntry()
{
    if (amountEntry == nullptr)
        return;
    // Ownership moves out first, so a focus callback fired during removal finds amountEntry null.
    // The queued lambda holds the box until the current callback has returned.
    std::shared_ptr<juce::TextEditor> box (amountEntry.release());
    box->onFocusLost = nullptr;
    box->onReturnKey = nullptr;
    box->onEscapeKey = nullptr;
    removeChildComponent (box.get());
    // The close may run inside the box's own key or focus callback.
    juce::MessageManager::callAsync ([box] {});
}

//==============================================================================
// The ratio text
juce::String FmMatrixSection::ratioText (int mode, int coarse, float fine, int semi, int oct, float freq, int multi)
{
    if (mode == 0)
    {
        const double r = coarse == -2 ? 0.25 : coarse == -1 ? 0.5 : coarse <= 1 ? 1.0 : (double) coarse;
        const double f = juce::jlimit (0.0, 1.0, (double) fine);
        // Fine adds at most one octave below coarse 1 and at most 1.0 from there up. Coarse -1
        // with fine 0.5 gives 0.5 + 0.25, shown as 0.75; coarse 12 gives 12.5, with one decimal.
        const double ratio = r + f * std::min (r, 1.0);
        return juce::String::fromUTF8 ("\xc3\x97") + juce::String (ratio, ratio >= 10.0 ? 1 : 2);
    }
    if (mode == 1)
    {
        // Semitones and octaves become one signed number: -5 with octave 1 reads "+7st". Zero gets
        // no plus sign.
        const int n = semi + 12 * oct;
        return (n >= 1 ? "+" : "") + juce::String (n) + "st";
    }
    static constexpr double multipliers[] = { 0.0, 0.001, 0.01, 0.1, 1.0, 10.0 };
    // With freq 440, multi 4 reads "440HZ", multi 5 reads "4.4k" and multi 2 reads "4.40HZ".
    const double hz = (double) freq * multipliers[juce::jlimit (0, 5, multi)];
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + "k";
    if (hz >= 10.0)
        return juce::String (juce::roundToInt (hz)) + "HZ";
    return juce::String (hz, 2) + "HZ";
}

// Called by the parameter attachments. The text is stored as a property of the diagonal cell, and
// a null parameter falls back to a neutral value, so without any of them the caption is a ratio of
// 1.00 and the operator counts as on.
void FmMatrixSection::updateRatioText (int m)
{
    auto value = [this, m] (const char* word, float fallback)
    {
        auto* parameter = parameterOf (ez::opParameterId (m, word));
        return parameter == nullptr ? fallback : ez::parameterValue (parameter);
    };
    const int mode = juce::jlimit (0, 2, (int) std::lround (value ("tune", 0.0f)));
    const auto text = ratioText (mode, (int) std::lround (value ("coarse", 1.0f)), value ("fine", 0.0f),
                                 (int) std::lround (value ("semi", 0.0f)), (int) std::lround (value ("oct", 0.0f)),
                                 value ("freq", 440.0f), (int) std::lround (value ("multi", 4.0f)));
    auto* on = parameterOf (ez::opParameterId (m, "on"));
    auto& cell = getCell (m, m);
    cell.getProperties().set ("ratio", text);
    cell.getProperties().set ("opOn", on == nullptr || on->getValue() > 0.5f);
    cell.repaint();
    getBadge (m).repaint();
}
} // namespace varn
