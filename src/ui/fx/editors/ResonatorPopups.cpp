// The RESONATOR editor's popups and type-ins: a lit key's popup (GAIN and FINE drag rows,
// SIDE, reset, turn off, the next resonator on the key), the typed GAIN / FINE boxes, the
// SHAPE menu with its presets and LEARN FROM KEYS, the input filter menu, the NOTE / FREQ
// handle menus and the unit's items at the top of the visual's right-click menu. Every menu
// is built when it opens and shown asynchronously; results and posted calls reach the strip
// through safe pointers and do nothing once it is gone. Every edit is one of the processor's
// resonator steps and ends in commitResonatorResult.

#include "ui/fx/editors/ResonatorPopups.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/models/ResonatorShapes.h"
#include "params/FxValueUnits.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/ResonatorEditing.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"
#include "ui/base/Wells.h"
#include "ui/fx/editors/ResonatorEditor.h"

#include <cmath>

namespace varn
{
namespace
{
// Item ids of the key popup.
constexpr int keySideBase = 180, keyReset = 183, keyTurnOff = 184, keyNext = 185;
// Ids of the two drag rows and the header. handleResonatorKeyMenu has no branch for them and
// ignores them: the rows act through their own callbacks, and the header is disabled.
constexpr int keyGainRow = 170, keyFineRow = 171, keyHeader = 179;
// Item ids of the SHAPE menu.
constexpr int shapeBase = 1000, shapeLearn = 12, shapeResetPitches = 13;
// Item ids of the visual menu's resonator part (the range 100..199 is the resonator's).
constexpr int glideBase = 100, afterChainBase = 130, driveBase = 140;

// The position in this list is the glide value itself: it is ticked against m.glide and passed to
// setResonatorGlide.
const char* const glideTexts[5] = { "OFF", "30 MS", "100 MS", "300 MS", "1 S" };
// driveTexts and driveValues run in parallel, and the index is what setResonatorDrive receives. An
// entry added to one needs its partner in the other.
const char* const driveTexts[4] = { "OFF", "LOW", "MEDIUM", "HIGH" };
constexpr float driveValues[4] = { 0.0f, 0.25f, 0.55f, 1.0f };
// Indexed by filterType. The menu ids are one higher, because a popup menu returns 0 when it is
// dismissed.
const char* const filterTexts[4] = { "LP  LOW PASS", "BP  BAND PASS", "HP  HIGH PASS", "NOTCH" };

juce::Font rowFont() { return cachedFont (fontKind::tabular, 10.0f, false, 0.04f); }
juce::Font valueFont() { return cachedFont (fontKind::tabular, 10.0f, true, 0.02f); }

juce::String gainText (int steps) { return palix::formatDecibels (steps * 0.5).toUpperCase(); }

// The number of notes that may be indexed, held between 1 and maxNotes whatever count says. The
// resonator indexes in this file are checked against it before they reach the notes array.
int usedCount (const palix::ResonatorModel& m) { return juce::jlimit (1, palix::ResonatorModel::maxNotes, (int) m.count); }

// The menu aimed at an area of the overlay, which it closes with.
juce::PopupMenu::Options optionsOver (juce::Component& target, juce::Rectangle<int> area)
{
    // The screen area must be set after the component, since withTargetComponent also sets the
    // area, to the component's whole bounds. Swapping the calls would open the menu beside the
    // overlay instead of at the key or button.
    return juce::PopupMenu::Options()
        .withTargetComponent (&target)
        .withTargetScreenArea (target.localAreaToGlobal (area));
}
} // namespace

//==============================================================================
// The rows

FxSlotStrip::ResDragRow::ResDragRow (const juce::String& text) : juce::PopupMenu::CustomComponent (false), label (text) {}

// A menu can close in the middle of a drag, taking the row with it. The steps are already in the
// model by then, so the drag is still ended here and gets its commit.
FxSlotStrip::ResDragRow::~ResDragRow()
{
    if (dragging && onDragEnd)
    {
        dragging = false;
        onDragEnd();
    }
}

void FxSlotStrip::ResDragRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 150;
    idealHeight = 22;
}

// The value box is 58 px wide and 5 px from the right edge: in a row of 150 by 22 it spans 87 to
// 145 across and 3 to 19 down. The height cannot go below zero in a very flat row.
juce::Rectangle<float> FxSlotStrip::ResDragRow::valueWell() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    return { w - 5.0f - 58.0f, 3.0f, 58.0f, std::max (0.0f, h - 6.0f) };
}

void FxSlotStrip::ResDragRow::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    // A drag runs vertically and soon leaves the row, so dragging keeps the highlight on when the
    // menu no longer considers the row highlighted.
    if (dragging || isItemHighlighted())
    {
        g.setColour (accent.withAlpha ((juce::uint8) 46));
        g.fillRect (b.reduced (3.0f, 1.0f));
    }
    g.setColour (ink);
    g.setFont (rowFont());
    // The 68 px kept free on the right are the value box, its 5 px margin and a 5 px gap; a label
    // that is too long is shortened with an ellipsis.
    g.drawText (label, juce::Rectangle<float> (21.0f, 0.0f, std::max (0.0f, b.getWidth() - 21.0f - 68.0f), b.getHeight()),
                juce::Justification::centredLeft, true);
    const auto wellBox = valueWell();
    paintWell (g, wellBox, wellTop, wellBot);
    // The text is asked for at paint time, so a repaint is enough to show the value after a step.
    drawSoftBoldText (g, valueText ? valueText() : juce::String(), wellBox, juce::Justification::centred, accent, valueFont());
}

void FxSlotStrip::ResDragRow::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // A drag whose release never arrived (the window lost the mouse) ends first, as its own step.
    if (dragging && onDragEnd)
        onDragEnd();
    dragging = false;
    // Alt is remembered from the press. Letting go of it before the mouse button neither turns the
    // gesture into a drag nor loses the reset.
    altAtPress = e.mods.isAltDown();
    stepRemainder = 0.0f;
    pressY = e.position.y;
}

void FxSlotStrip::ResDragRow::mouseDrag (const juce::MouseEvent& e)
{
    motion.drag (e);
    if (altAtPress)
        return;
    const float y = e.position.y;
    if (! dragging)
    {
        // Movement under 3 px is not a drag yet, so a slightly shaky click changes nothing. On
        // crossing the threshold pressY is moved here, which keeps those first pixels from
        // counting as a jump, and onDragStart runs before the first step to capture the untouched
        // model.
        if (std::abs (y - pressY) < 3.0f)
            return;
        dragging = true;
        pressY = y;
        if (onDragStart)
            onDragStart();
        repaint();
        return;
    }
    // Up raises the value by half a step per pixel, or a tenth with Shift. Distances are added up
    // event by event, so pressing Shift midway changes the speed from there on without moving the
    // value.
    stepRemainder += (pressY - y) * (e.mods.isShiftDown() ? 0.1f : 0.5f);
    pressY = y;
    // Whole steps are taken and the fraction is kept for the next event: 3 px up makes 1.5, gives
    // one step and leaves 0.5, and 1 px more completes the second. Cutting toward zero treats both
    // directions alike.
    const int n = (int) stepRemainder; // toward zero
    if (n != 0)
    {
        stepRemainder -= (float) n;
        if (onStep)
            onStep (n);
        repaint();
    }
}

void FxSlotStrip::ResDragRow::mouseUp (const juce::MouseEvent& e)
{
    if (altAtPress)
    {
        // An Alt press is a reset only if the pointer stayed in place until the release; moving
        // away cancels it.
        altAtPress = false;
        if (! motion.moved (e) && onAltClick)
            onAltClick();
    }
    else if (dragging)
    {
        // Cleared before the callback, so that the destructor does not end the same drag again if
        // the menu goes away afterwards.
        dragging = false;
        if (onDragEnd)
            onDragEnd();
    }
    repaint();
}

void FxSlotStrip::ResDragRow::mouseDoubleClick (const juce::MouseEvent& e)
{
    // With Alt held the clicks are resets, so they must not open the typed box as well.
    if (! e.mods.isAltDown() && onDoubleClick)
        onDoubleClick();
}

// Passing true lets a click on the row choose its item and close the menu. The drag row and the
// header pass false, as a press on them must leave the menu open.
FxSlotStrip::ResMenuRow::ResMenuRow (const juce::String& text, const juce::String& hintText, bool isTicked)
    : juce::PopupMenu::CustomComponent (true), label (text), hint (hintText), ticked (isTicked)
{
}

void FxSlotStrip::ResMenuRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 168;
    idealHeight = 22;
}

void FxSlotStrip::ResMenuRow::paint (juce::Graphics& g)
{
    const bool highlighted = isItemHighlighted();
    // The look and feel draws background, tick and label just as for a plain item, and the hint is
    // added on top afterwards. The row would otherwise drift from its neighbours when the theme
    // changes.
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), false, true, highlighted, ticked, false, label, {}, nullptr,
                                        nullptr);
    const auto b = getLocalBounds().toFloat();
    g.setColour (highlighted ? onAccentText.withAlpha ((juce::uint8) 191) : dimText);
    g.setFont (rowFont());
    // Right-aligned text ending 14 px before the edge, at 154 in a row of 168. Label and hint
    // share the row without being measured against each other, so long preset names need a wider
    // getIdealSize.
    g.drawText (hint, juce::Rectangle<float> (3.0f, 1.0f, std::max (0.0f, b.getWidth() - 17.0f), std::max (0.0f, b.getHeight() - 2.0f)),
                juce::Justification::centredRight, false);
}

FxSlotStrip::ResMenuHeader::ResMenuHeader (const juce::String& text) : juce::PopupMenu::CustomComponent (false), caption (text)
{
}

juce::Font FxSlotStrip::ResMenuHeader::font() { return cachedFont (1, 8.0f, true, 0.12f); }

void FxSlotStrip::ResMenuHeader::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Measured with the font that paint uses. Of the added 28 px, 12 are the left inset of the
    // text; a text 61.2 px wide asks for 90.
    idealWidth = (int) std::ceil (cachedTextWidth (font(), caption)) + 28;
    idealHeight = 18;
}

void FxSlotStrip::ResMenuHeader::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    drawEmbossedText (g, caption, { 12.0f, 3.0f, std::max (0.0f, b.getWidth() - 12.0f), std::max (0.0f, b.getHeight() - 3.0f) },
                      juce::Justification::centredLeft, dimText, font());
}

//==============================================================================
// The NOTE and FREQ handles

void FxSlotStrip::showResonatorHandleMenu (int which)
{
    if (! isResonatorShown() || resOverlay == nullptr)
        return;
    // The modulation store belongs to the host found from here. Without a host the menu cannot
    // offer its modulation items, so it does not open.
    auto* host = findModAssignHost (*this);
    if (host == nullptr)
        return;
    // 20 means the NOTE handle and any other value FREQ. The lane picks both the parameter id and
    // the entry in values.
    const bool note = which == 20;
    const int lane = note ? 7 : 2;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    ParamMenuExtras site;
    site.allowModulation = true;
    // The reset value is normalised to 0..1, as the parameter expects: NOTE has it ready, FREQ
    // converts 4000 Hz.
    site.defaultValue = [note] { return note ? 0.42941177f : palix::fx::normFromFreq (4000.0); };
    TypeValueAction typeValue;
    // FREQ alone gets a typed entry, opened on lane 2 of the strip; for NOTE the action stays
    // empty.
    if (! note)
        typeValue = [weak] (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*)
        {
            if (weak != nullptr)
                weak->showValueEditor (2);
        };
    const bool shown = showParameterMenu (*resOverlay, knobParamId (lane), values[(size_t) lane], &host->getModAssignStore(),
                       std::move (typeValue),
                       [weak]
                       {
                           if (weak != nullptr)
                               weak->syncFromModel();
                       },
                       std::move (site));
    // noteMenuOpened stores whatever component is modal at that moment, so it may run only when a
    // menu really opened.
    if (shown)
        resOverlay->noteMenuOpened();
}

//==============================================================================
// The key popup

int FxSlotStrip::nextResonatorOnKey (int resonator) const
{
    // Finds the resonator after this one among those on the same key, or -1 when there is no other
    // or the key is outside the 25 visible ones.
    if (resOverlay == nullptr)
        return -1;
    const int viewKey = resOverlay->keyOfResonator (resonator) - resOverlay->getViewStart();
    if (! juce::isPositiveAndBelow (viewKey, 25))
        return -1;
    const auto on = resOverlay->resonatorsOnKey (viewKey);
    if (on.size() < 2)
        return -1;
    // The modulo wraps around, so repeated use visits them in turn: with 0, 2 and 3 on a key, 2
    // follows 0, 3 follows 2 and 0 follows 3.
    for (size_t i = 0; i < on.size(); ++i)
        if (on[i] == resonator)
            return on[(i + 1) % on.size()];
    return -1;
}

// Reads the processor's model afresh on each call, so the open popup shows the gain during a drag.
// A resonator that is no longer in use gives an empty text.
juce::String FxSlotStrip::resNoteGainText (int resonator) const
{
    const auto m = processor.getFxResonatorModel (slot);
    if (! juce::isPositiveAndBelow (resonator, usedCount (m)))
        return {};
    return gainText (m.notes[(size_t) resonator].gain);
}

// One drag step. The current gain is read again and sent on in decibels: 7 stored half-decibel
// steps and one more make 4.0. The edit sounds at once but is not committed; that happens at the
// end of the drag, which keeps a whole drag to one undo step.
void FxSlotStrip::nudgeResNoteGain (int resonator, int steps)
{
    const auto now = processor.getFxResonatorModel (slot);
    if (! isResonatorShown() || ! juce::isPositiveAndBelow (resonator, usedCount (now)))
        return;
    processor.nudgeResonatorNoteGain (slot, resonator, (float) now.notes[(size_t) resonator].gain / 2.0f + (float) steps / 2.0f);
    adoptResonatorModel();
}

void FxSlotStrip::nudgeResNoteFine (int resonator, int steps)
{
    const auto now = processor.getFxResonatorModel (slot);
    if (! isResonatorShown() || ! juce::isPositiveAndBelow (resonator, usedCount (now)))
        return;
    // FINE is limited to 50 cents either way before it is sent, so 48 plus 5 steps stops at 50.
    processor.nudgeResonatorNoteFine (slot, resonator, juce::jlimit (-50, 50, now.notes[(size_t) resonator].fine + steps));
    adoptResonatorModel();
}

juce::PopupMenu FxSlotStrip::buildResonatorKeyMenu (int r)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const auto m = processor.getFxResonatorModel (slot);
    const int key = resOverlay != nullptr ? resOverlay->keyOfResonator (r) : -1;
    // Ticks and enabled states come from this snapshot, taken as the menu is built. The two drag
    // rows read the model again each time, because it changes under them while the menu is open.
    const bool lit = juce::isPositiveAndBelow (r, usedCount (m));
    // A default note stands in when r is not in use, so the code below can read it without
    // indexing past the used notes.
    const auto note = lit ? m.notes[(size_t) r] : palix::ResonatorNote {};
    juce::Component::SafePointer<FxSlotStrip> weak (this);

    {
        juce::PopupMenu::Item header;
        header.itemID = keyHeader;
        header.isEnabled = false;
        header.customComponent = new ResMenuHeader (romanNumeral (r) + juce::String::fromUTF8 (" \xc2\xb7 ") + midiNoteNameFlat (key));
        menu.addItem (std::move (header));
    }

    // Keeps the model as it was before the first step. The commit at the end of the drag receives
    // it, since by then the processor already holds the changed values.
    auto startDrag = [weak]
    {
        if (weak != nullptr)
            weak->resonatorDragBefore = weak->processor.getFxResonatorModel (weak->slot);
    };
    // The row asking for this belongs to the menu being closed, so both the closing and the
    // box wait for the message queue: nothing runs inside the row after it is gone.
    auto postEditor = [weak, r] (ResNoteField field)
    {
        juce::MessageManager::callAsync ([weak, r, field]
        {
            juce::PopupMenu::dismissAllActiveMenus();
            if (weak != nullptr)
                weak->showResNoteEditor (r, field);
        });
    };

    auto gain = std::make_unique<ResDragRow> ("GAIN");
    gain->valueText = [weak, r] { return weak != nullptr ? weak->resNoteGainText (r) : juce::String(); };
    gain->onDragStart = startDrag;
    gain->onStep = [weak, r] (int n)
    {
        if (weak != nullptr)
            weak->nudgeResNoteGain (r, n);
    };
    // Commits the difference between the model saved at the start and the current one. It is
    // skipped when the unit is no longer a resonator, which can happen while the popup is open.
    gain->onDragEnd = [weak, r]
    {
        if (weak != nullptr && weak->isResonatorShown())
            weak->commitResonatorResult (weak->processor.commitResonatorNoteGain (weak->slot, r, weak->resonatorDragBefore));
    };
    // A reset is one complete edit, so it goes straight to the set call and needs no saved model.
    gain->onAltClick = [weak, r]
    {
        if (weak != nullptr && weak->isResonatorShown())
            weak->commitResonatorResult (weak->processor.setResonatorNoteGain (weak->slot, r, 0.0f));
    };
    gain->onDoubleClick = [postEditor] { postEditor (ResNoteField::gain); };
    menu.addCustomItem (keyGainRow, std::move (gain), nullptr, "GAIN");

    auto fine = std::make_unique<ResDragRow> ("FINE");
    fine->valueText = [weak, r]
    {
        if (weak == nullptr)
            return juce::String();
        const auto now = weak->processor.getFxResonatorModel (weak->slot);
        return juce::isPositiveAndBelow (r, usedCount (now)) ? palix::formatCents (now.notes[(size_t) r].fine) : juce::String();
    };
    fine->onDragStart = startDrag;
    fine->onStep = [weak, r] (int n)
    {
        if (weak != nullptr)
            weak->nudgeResNoteFine (r, n);
    };
    // As for GAIN, with the FINE commit. Both rows share resonatorDragBefore, which works because
    // one mouse drags one row at a time.
    fine->onDragEnd = [weak, r]
    {
        if (weak != nullptr && weak->isResonatorShown())
            weak->commitResonatorResult (weak->processor.commitResonatorNoteFine (weak->slot, r, weak->resonatorDragBefore));
    };
    fine->onAltClick = [weak, r]
    {
        if (weak != nullptr && weak->isResonatorShown())
            weak->commitResonatorResult (weak->processor.setResonatorNoteFine (weak->slot, r, 0));
    };
    fine->onDoubleClick = [postEditor] { postEditor (ResNoteField::fine); };
    menu.addCustomItem (keyFineRow, std::move (fine), nullptr, "FINE");

    menu.addSeparator();
    menu.addSectionHeader ("SIDE");
    const char* const sides[3] = { "L+R", "L", "R" };
    // The id minus keySideBase is the side value: 180 is L+R, 181 L and 182 R.
    for (int s = 0; s < 3; ++s)
        menu.addItem (keySideBase + s, sides[s], true, note.side == s);

    menu.addSeparator();
    // Offered only when there is something to reset.
    menu.addItem (keyReset, "RESET GAIN + FINE", lit && (note.gain != 0 || note.fine != 0), false);
    // The last lit resonator cannot be turned off here, so at least one note remains.
    menu.addItem (keyTurnOff, "TURN OFF", lit && usedCount (m) > 1, false);

    if (const int n = nextResonatorOnKey (r); n >= 0)
    {
        menu.addSeparator();
        menu.addItem (keyNext, "NEXT ON THIS KEY: " + romanNumeral (n));
    }
    return menu;
}

void FxSlotStrip::showResonatorKeyMenu (int r)
{
    if (! isResonatorShown() || resOverlay == nullptr)
        return;
    // The menu is aimed at the key's rectangle, so a key scrolled out of the two visible octaves
    // gets no popup.
    const int viewKey = resOverlay->keyOfResonator (r) - resOverlay->getViewStart();
    if (! juce::isPositiveAndBelow (viewKey, 25))
        return;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildResonatorKeyMenu (r).showMenuAsync (optionsOver (*resOverlay, resOverlay->keyRect (viewKey).getSmallestIntegerContainer()),
                                             [weak, r] (int result)
                                             {
                                                 if (result > 0 && weak != nullptr)
                                                     weak->handleResonatorKeyMenu (r, result);
                                             });
    // Has to come after showMenuAsync, because it records the component that is modal now, which
    // is the menu just opened. The overlay needs this to close it later.
    resOverlay->noteMenuOpened();
}

void FxSlotStrip::handleResonatorKeyMenu (int r, int id)
{
    if (! isResonatorShown())
        return;
    if (id == keyNext)
    {
        // Looked up again instead of taken from the menu's text, as the notes may have changed
        // while it was open.
        const int n = nextResonatorOnKey (r);
        if (n < 0)
            return;
        juce::Component::SafePointer<FxSlotStrip> weak (this);
        // This runs while the old popup is finishing, so the next one is opened from the message
        // queue. The index is copied and the strip is checked again when the call arrives.
        juce::MessageManager::callAsync ([weak, n]
        {
            if (weak != nullptr)
                weak->showResonatorKeyMenu (n);
        });
        return;
    }
    bool made = false;
    if (id >= keySideBase && id < keySideBase + 3)
        made = processor.setResonatorNoteSide (slot, r, id - keySideBase);
    else if (id == keyReset)
        made = processor.resetResonatorNoteGainFine (slot, r);
    else if (id == keyTurnOff)
    {
        // Turning off works by the note's offset, not its index, and the offset is read now so
        // that it matches the current tuning. An index no longer in use ends here, before it can
        // reach the array.
        const auto m = processor.getFxResonatorModel (slot);
        if (! juce::isPositiveAndBelow (r, usedCount (m)))
            return;
        made = processor.toggleResonatorKey (slot, m.notes[(size_t) r].offset);
    }
    else
        return;
    commitResonatorResult (made);
}

//==============================================================================
// Typed GAIN and FINE

void FxSlotStrip::showResNoteEditor (int r, ResNoteField field)
{
    if (! isResonatorShown() || resOverlay == nullptr || ! resOverlay->isVisible() || isModeSwitchOn())
        return;
    const auto m = processor.getFxResonatorModel (slot);
    if (! juce::isPositiveAndBelow (r, usedCount (m)))
        return;
    const int viewKey = resOverlay->keyOfResonator (r) - resOverlay->getViewStart();
    if (! juce::isPositiveAndBelow (viewKey, 25))
        return;
    // Closes a box that is still open, so that two typed entries never compete for the keyboard.
    dismissValueEditor();

    // The key lies in the overlay's coordinates while the box is a child of the strip, hence the
    // conversion. The 54 by 17 box is centred on the key and then pushed inside the strip: a
    // centre at x 10 gives -17, which becomes 0. The inner max keeps the limits valid in a strip
    // smaller than the box.
    const auto centre = getLocalPoint (resOverlay.get(), resOverlay->keyRect (viewKey).getCentre());
    const int x = juce::jlimit (0, std::max (0, getWidth() - 54), (int) std::round (centre.x - 27.0f));
    const int y = juce::jlimit (0, std::max (0, getHeight() - 17), (int) std::round (centre.y - 8.0f));

    const auto& note = m.notes[(size_t) r];
    const bool fine = field == ResNoteField::fine;
    const auto text = fine ? palix::formatCents (note.fine) : gainText (note.gain);
    const auto tip = fine ? "TYPE A FINE TUNE" + tipSeparator()
                                + "cents, -50 to +50 (+5, -12); Return sets it (one undo step), Escape cancels"
                          : "TYPE A GAIN" + tipSeparator()
                                + "dB, -24 to +6 (-3, +1.5DB); Return sets it (one undo step), Escape cancels";
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    // The callback's answer tells the entry box whether the text was accepted; a strip that is
    // gone counts as a refusal.
    openValueEntry (*this, { x, y, 54, 17 }, text,
                    [weak, r, field] (const juce::String& typed)
                    { return weak != nullptr && weak->applyResNoteText (r, field, typed); },
                    tip, 16);
}

// Returns false for text without a usable number. A number beyond the range is not refused but
// moved to its nearest end: 80 cents becomes 50 and -30 dB becomes -24.
bool FxSlotStrip::applyResNoteText (int r, ResNoteField field, const juce::String& typed)
{
    if (! isResonatorShown())
        return false;
    const auto text = typed.trim().toUpperCase();
    if (! palix::parseValueText (text).found)
        return false;
    if (field == ResNoteField::fine)
    {
        // Letters and spaces are dropped first, so +5 CT reads as 5. The value is limited before
        // rounding to whole cents, and -12.6 becomes -13.
        const double v = text.retainCharacters ("+-.0123456789").getDoubleValue();
        if (! std::isfinite (v))
            return false;
        commitResonatorResult (processor.setResonatorNoteFine (slot, r, (int) std::round (juce::jlimit (-50.0, 50.0, v))));
        return true;
    }
    const double v = palix::parseDecibels (text);
    // A value that is not finite has to be refused before the limits, since limiting does not
    // reliably turn it into a number.
    if (! std::isfinite (v))
        return false;
    commitResonatorResult (processor.setResonatorNoteGain (slot, r, (float) juce::jlimit (-24.0, 6.0, v)));
    return true;
}

//==============================================================================
// SHAPE

juce::String FxSlotStrip::resonatorShapeHint (int index, int source)
{
    // Source 2 counts in scale degrees and the other sources in semitones; the same index means a
    // different preset in the two tables.
    const bool degrees = source == 2;
    const auto& preset = palix::resonator::shapePreset (degrees, index);
    if (degrees)
    {
        // Degrees are shown counting from 1 while the offsets count from 0, so each gets 1 added.
        // The root is written first and is part of count, hence the loop to count - 1: a count of
        // 3 with offsets 2 and 4 reads 1 3 5.
        juce::String hint ("1");
        for (int i = 0; i < preset.count - 1; ++i)
            hint << " " << juce::String (preset.offsets[i] + 1);
        return hint;
    }
    // Semitone shape 11 gets a cents sign instead of a list of offsets.
    if (index == 11)
        return juce::String::fromUTF8 ("\xc2\xb1 CT");
    // Semitone hints list four offsets over the root, with a plus on those above zero: 0, 7, 12
    // and 19 read 0 +7 +12 +19.
    juce::StringArray parts;
    for (int i = 0; i < 4; ++i)
        parts.add ((preset.offsets[i] > 0 ? "+" : "") + juce::String (preset.offsets[i]));
    return parts.joinIntoString (" ");
}

juce::PopupMenu FxSlotStrip::buildResonatorTuningsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const auto m = processor.getFxResonatorModel (slot);
    const bool degrees = m.source == 2;
    // Adds one preset row. The id carries the index above 1000, which handleResonatorTuningsMenu
    // subtracts again, and the row matching the model's shape is ticked.
    auto addRow = [&] (int index)
    {
        menu.addCustomItem (shapeBase + index,
                            std::make_unique<ResMenuRow> (palix::resonator::shapeName (degrees, index),
                                                          resonatorShapeHint (index, m.source), m.shape == index),
                            nullptr, palix::resonator::shapeName (degrees, index));
    };
    if (degrees)
    {
        menu.addSectionHeader ("DEGREES OVER I");
        for (int i = 0; i < palix::resonator::numDegreeShapes; ++i)
            addRow (i);
    }
    else
    {
        menu.addSectionHeader ("CHORDS OVER I");
        // The semitone table is split by index: 0 to 10 are the chords in the first column, and 11
        // onwards the stacks in the second. A new chord inserted before 11 moves this border and
        // the special hint for 11.
        for (int i = 0; i <= 10; ++i)
            addRow (i);
        menu.addColumnBreak();
        menu.addSectionHeader ("STACKS OVER I");
        for (int i = 11; i < palix::resonator::numSemitoneShapes; ++i)
            addRow (i);
    }
    menu.addSeparator();
    menu.addItem (shapeLearn, learnArmed ? "LEARN FROM KEYS (PLAY A CHORD)" : "LEARN FROM KEYS", true, learnArmed);
    menu.addItem (shapeResetPitches, "RESET PITCHES");
    return menu;
}

void FxSlotStrip::showResonatorTuningsMenu (juce::Rectangle<int> area)
{
    if (! isResonatorShown() || resOverlay == nullptr)
        return;
    // Lights the selector's border while the menu is open. The callback below therefore passes on
    // every result, including the 0 of a dismissed menu, or the border would stay lit.
    resOverlay->setShapeMenuOpen (true);
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildResonatorTuningsMenu().showMenuAsync (optionsOver (*resOverlay, area),
                                               [weak] (int result)
                                               {
                                                   if (weak != nullptr)
                                                       weak->handleResonatorTuningsMenu (result);
                                               });
    resOverlay->noteMenuOpened();
}

void FxSlotStrip::handleResonatorTuningsMenu (int result)
{
    // Cleared before the result is examined, so that it also happens on a dismissal or after the
    // unit has changed.
    if (resOverlay != nullptr)
        resOverlay->setShapeMenuOpen (false);
    if (result <= 0 || ! isResonatorShown())
        return;
    // The entry switches learning on and off. learnKeysSeen is reset each time so that a new round
    // starts without keys from the last one. Nothing in the model changes yet, so there is no
    // commit.
    if (result == shapeLearn)
    {
        learnArmed = ! learnArmed;
        learnKeysSeen = false;
        refreshResonatorOverlay();
        return;
    }
    // Choosing a preset or a pitch reset ends a pending learn, which could otherwise overwrite
    // that choice with the next chord.
    if (learnArmed)
    {
        learnArmed = false;
        refreshResonatorOverlay();
    }
    bool made = false;
    // The id less 1000 is the preset's index, so 1011 asks for shape 11.
    if (result >= shapeBase && result < shapeBase + palix::resonator::numSemitoneShapes)
        made = processor.setResonatorShape (slot, result - shapeBase);
    else if (result == shapeResetPitches)
        made = processor.resetResonatorPitches (slot);
    else
        return;
    commitResonatorResult (made);
}

//==============================================================================
// The input filter's type

juce::PopupMenu FxSlotStrip::buildResonatorFilterMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const int chosenType = processor.getFxResonatorModel (slot).filterType;
    for (int i = 0; i < 4; ++i)
        menu.addItem (i + 1, filterTexts[i], true, chosenType == i);
    return menu;
}

void FxSlotStrip::showResonatorFilterMenu (juce::Rectangle<int> area)
{
    if (! isResonatorShown() || resOverlay == nullptr)
        return;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildResonatorFilterMenu().showMenuAsync (optionsOver (*resOverlay, area),
                                              [weak] (int result)
                                              {
                                                  // Ids 1 to 4 are the types 0 to 3; 0 is a dismissed
                                                  // menu. The unit is tested again because it may have
                                                  // been swapped while the menu was open.
                                                  if (result > 0 && result <= 4 && weak != nullptr && weak->isResonatorShown())
                                                      weak->commitResonatorResult (
                                                          weak->processor.setResonatorFilterType (weak->slot, result - 1));
                                              });
    resOverlay->noteMenuOpened();
}

//==============================================================================
// The unit's items of the visual's right-click menu

void FxSlotStrip::addResonatorMenuItems (juce::PopupMenu& menu)
{
    const auto m = processor.getFxResonatorModel (slot);
    menu.addSectionHeader ("GLIDE");
    for (int i = 0; i < 5; ++i)
        menu.addItem (glideBase + i, glideTexts[i], true, m.glide == i);

    // The DRIVE choices appear only while the parameter in values[9] is in its lower half; a
    // missing parameter hides them too.
    if (auto* engine = values[9]; engine != nullptr && juce::jlimit (0.0f, 1.0f, engine->getValue()) < 0.5f)
    {
        menu.addSectionHeader ("DRIVE");
        // The parameter is continuous and the menu has four fixed values, so an entry is ticked
        // within 0.02 of its own: 0.54 ticks MEDIUM, 0.4 ticks nothing. The -1 for a missing
        // parameter is far from all four.
        const float drive = values[6] != nullptr ? values[6]->convertFrom0to1 (values[6]->getValue()) : -1.0f;
        for (int i = 0; i < 4; ++i)
            menu.addItem (driveBase + i, driveTexts[i], true, std::abs (drive - driveValues[i]) <= 0.02f);
    }

    menu.addSectionHeader ("NOTES FOLLOWED");
    menu.addItem (afterChainBase, "PLAYED", true, ! m.afterChain);
    menu.addItem (afterChainBase + 1, "AFTER CHAIN", true, m.afterChain);
    // Closes the unit's block, so that the items the caller adds next stand apart from it.
    menu.addSeparator();
}

// The result says whether the id belongs to the resonator, not whether something changed. The
// whole range 100 to 199 is claimed, so an id in it that matches no item, or arrives after the
// unit changed, still returns true and is not taken for another menu's item.
bool FxSlotStrip::handleResonatorMenuItem (int id)
{
    if (id < 100 || id > 199)
        return false;
    if (! isResonatorShown())
        return true;
    bool made = false;
    // The groups use 100 to 104, 130 to 131 and 140 to 143, so the order of these tests does not
    // matter as long as new items keep the ranges apart.
    if (id == afterChainBase || id == afterChainBase + 1)
        made = processor.setResonatorAfterChain (slot, id == afterChainBase + 1);
    else if (id >= driveBase && id < driveBase + 4)
        made = processor.setResonatorDrive (slot, id - driveBase);
    else if (id >= glideBase && id < glideBase + 5)
        made = processor.setResonatorGlide (slot, id - glideBase);
    else
        return true;
    commitResonatorResult (made);
    return true;
}
} // namespace varn
