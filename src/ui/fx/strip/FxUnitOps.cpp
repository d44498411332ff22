// The operations that change a strip's unit as a whole (a new type, removal, reset, the
// rewriting of aliased units), the unit's tempo sync, bypass and typed values, and the
// strip's menus. Each user action is one named undo step of the processor's history; the
// parameter writes go through host gestures. Message thread only.
#include "ui/fx/strip/FxSlotStrip.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxSlot.h"
#include "engine/fx/models/ResonatorPitches.h"
#include "params/ChoiceNames.h"
#include "params/FxParamDisplay.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"
#include "ui/fx/strip/Faceplates.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

// Takes a value already scaled to 0..1 and writes it even when the parameter holds it. A null
// parameter is skipped, so callers may pass optional members such as sync or power unchecked.
void setParameterInGesture (juce::RangedAudioParameter* p, float v)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (v);
    p->endChangeGesture();
}

namespace
{
// Writes the value as one gesture unless the parameter holds it already.
void setParameterIfChanged (juce::RangedAudioParameter* p, float v)
{
    if (p != nullptr && ! juce::approximatelyEqual (p->getValue(), v))
        setParameterInGesture (p, v);
}

// The index is clamped, so a negative type reads the first name and one past the end reads the
// last.
juce::String typeName (int t) { return palix::fxTypeNames[juce::jlimit (0, palix::fxTypeNames.size() - 1, t)]; }

// The values a freshly chosen unit gets on top of its parameters' own defaults.
struct DefaultRow
{
    // Pairs of an index into the strip's ten values and a 0..1 value. The index is not checked
    // when applied, so it must stay within 0..9.
    std::vector<std::pair<int, float>> lanes;
    // True switches tempo sync on with the unit. False leaves sync as the previous unit had it; it
    // does not switch it off.
    bool syncOn = false;
};

// Lanes that a row leaves out keep their parameter's own default. The dynamics and reverb numbers
// are repeated in makeParamMenuSite as the menu's default values, so the two places must change
// together.
DefaultRow defaultRowOf (int t)
{
    switch (t)
    {
        case fxt::dynamics: return { { { 0, 0.0f }, { 7, 1.0f }, { 8, 0.0f } } };
        case fxt::reverb: return { { { 7, 0.0f }, { 8, 0.0f } } };
        case fxt::eq:
        {
            // The knobs start on the selected band of the same defaults that resetUnitModel
            // installs, so lanes and band model agree from the start. Lane 4 is the spectrum
            // switch, which starts on.
            const auto d = palix::EqBands::defaults();
            const auto& b = d.bands[(size_t) juce::jlimit (0, 5, (int) d.selected)];
            return { { { 0, b.frequency }, { 1, b.gain }, { 2, b.q }, { 4, 1.0f } } };
        }
        case fxt::stutter:
            // All ten lanes are listed, so none of the parameters' own defaults shows through for
            // this unit.
            return { { { 0, 0.5416667f }, { 1, 1.0f }, { 2, 0.7368421f }, { 3, 0.25f }, { 4, 0.5f }, { 5, 0.0f },
                       { 6, 0.0f }, { 7, 0.5833333f }, { 8, 0.03125f }, { 9, 0.35f } },
                     true };
        case fxt::resonator:
        {
            // The second argument asks for the values outside comb mode, whatever mode the slot
            // was in before.
            DefaultRow row;
            for (int i = 0; i < 10; ++i)
                row.lanes.push_back ({ i, palix::fx::resonatorDefaultValue (i, false) });
            return row;
        }
        // Lane 9 at 1 is above the 0.5 at which fxKnobLabelRow picks the step captions, so a new
        // gater opens in its step mode.
        case fxt::gater: return { { { 0, 0.8214286f }, { 1, 1.0f }, { 9, 1.0f } }, true };
        default: return {};
    }
}

bool sameGater (const palix::GaterPattern& a, const palix::GaterPattern& b)
{
    return a.steps == b.steps && a.preset == b.preset && a.levels == b.levels;
}
} // namespace

//==============================================================================
// Type changes

void FxSlotStrip::dropSlotModRows()
{
    // Rows are matched by the slot's parameter prefix, not by unit, so modulation of any parameter
    // in this slot goes. Without a host there is no store to edit.
    auto* host = findModAssignHost (*this);
    if (host == nullptr)
        return;
    auto& store = host->getModAssignStore();
    std::vector<int> rows;
    for (int i = 0; i < store.size(); ++i)
        if (store.getRows()[(size_t) i].target.startsWith (prefix))
            rows.push_back (i);
    // The indices are gathered first and removed in one call, because removing a row inside the
    // loop would shift the ones still to be visited.
    if (! rows.empty())
        store.removeRows (rows);
}

// The model a fresh unit of the type starts with, as one action into the running step.
static void resetUnitModel (PALIXAudioProcessor& p, int slotIndex, int t, bool intoNamedStep, const juce::String& name)
{
    // Stays null for types without a model of their own and for a model that already equals the
    // fresh one; in both cases the history gets no action.
    juce::UndoableAction* action = nullptr;
    if (t == fxt::dynamics)
    {
        const auto current = p.getFxDynCurve (slotIndex), fresh = palix::DynCurve::fromPreset (0);
        if (current != fresh)
            action = new FxDynCurveAction (p, slotIndex, current, fresh);
    }
    else if (t == fxt::eq)
    {
        const auto current = p.getFxEqBands (slotIndex), fresh = palix::EqBands::defaults();
        if (! current.equals (fresh))
            action = new FxEqBandsAction (p, slotIndex, current, fresh);
    }
    else if (t == fxt::resonator)
    {
        // Slot index -1 is how this code asks the processor for the fresh model. The two are
        // compared in packed form.
        const auto current = p.getFxResonatorModel (slotIndex), fresh = p.getFxResonatorModel (-1);
        if (current.pack() != fresh.pack())
            action = new FxResAction (p, slotIndex, current, fresh);
    }
    else if (t == fxt::gater)
    {
        const auto current = p.getFxGaterPattern (slotIndex), fresh = palix::GaterPattern::fromPreset (0);
        if (! sameGater (current, fresh))
            action = new FxGaterAction (p, slotIndex, current, fresh);
    }
    if (action == nullptr)
        return;
    // setUnitType passes true with the name of its step; resetUnitToDefault passes false, and the
    // name is then unused.
    if (intoNamedStep)
        p.undoManager.performWithName (action, name);
    else
        p.undoManager.perform (action);
}

void FxSlotStrip::writeUnitDefaults (int t, bool onlyChanges)
{
    // Each parameter goes straight to its final value (its own default, or the unit's row),
    // so that a unit already at its defaults sees no write at all.
    std::array<float, 10> target {};
    // A missing parameter gets a placeholder 0 that goes nowhere, since both write helpers skip
    // null.
    for (size_t i = 0; i < 10; ++i)
        target[i] = values[i] != nullptr ? values[i]->getDefaultValue() : 0.0f;
    const auto row = defaultRowOf (t);
    for (const auto& [lane, v] : row.lanes)
        target[(size_t) lane] = v;
    // A type change passes false and writes every parameter as a gesture; a reset passes true and
    // touches just those that differ.
    const auto write = [onlyChanges] (juce::RangedAudioParameter* p, float v)
    {
        if (onlyChanges)
            setParameterIfChanged (p, v);
        else
            setParameterInGesture (p, v);
    };
    // The default mix is given in the parameter's own range and needs converting, whereas the lane
    // targets are 0..1 already.
    if (mix != nullptr)
        write (mix, mix->convertTo0to1 (palix::defaultFxMix (t)));
    for (size_t i = 0; i < 10; ++i)
        write (values[i], target[i]);
    if (row.syncOn)
        write (sync, 1.0f);
}

// Replaces, adds or removes the slot's unit as one undo step. The order is: settle earlier edits,
// open the step, drop modulation rows, write defaults and model, then switch the type and rebuild
// through handleTypeChanged. A type of 0 or less empties the slot and leaves the lane values
// alone; the next unit chosen overwrites them.
void FxSlotStrip::setUnitType (int newType, bool throughAttachment, bool switchOn, const juce::String& undoName)
{
    // While this is set, resolveAliasedType returns at once, so a callback during the change
    // cannot open a second undo step inside this one. The setter restores the flag on the early
    // return too.
    const juce::ScopedValueSetter<bool> applying (applyingType, true);
    auto* typeParam = tree.getParameter (prefix + "type");
    if (typeParam == nullptr)
        return;
    auto& um = processor.undoManager;

    // Filling an empty slot or emptying a full one puts the visuals mode back to FOLLOW SETTINGS;
    // swapping one unit for another keeps it. listedType() must be read here, before the type is
    // written.
    if (newType <= 0 || listedType() <= 0)
    {
        processor.setFxVisualsSlotMode (slot, 0);
        processor.updateFxVisualsMask();
    }

    palix::FxEditScope scope (processor);
    // copyState is called for its side effect: it flushes pending parameter values into the state
    // tree. Done before the step opens, it keeps earlier edits out of this step; the second call
    // below brings this step's own writes in before it closes.
    tree.copyState();
    const auto name = undoName.isNotEmpty() ? undoName : "FX: " + typeName (std::max (newType, 0));
    um.beginNamedTransaction (name);
    dropSlotModRows();

    if (newType > 0)
    {
        writeUnitDefaults (newType, false);
        resetUnitModel (processor, slot, newType, true, name);
    }
    if (switchOn)
        setParameterInGesture (power, 1.0f);

    {
        // This flag covers both the write and the handleTypeChanged call, while typeWriteQuiet
        // covers just the write. The strip then reacts once, through the direct call, with the new
        // type in place.
        const juce::ScopedValueSetter<bool> byStrip (typeWriteByStrip, true);
        {
            const juce::ScopedValueSetter<bool> quiet (typeWriteQuiet, true);
            // The attachment takes the plain type number; the direct route has to snap it to the
            // range and convert it to 0..1 itself.
            if (throughAttachment && typeAttachment != nullptr)
                typeAttachment->setValueAsCompleteGesture ((float) newType);
            else
                setParameterInGesture (typeParam, typeParam->convertTo0to1 (typeParam->getNormalisableRange().snapToLegalValue ((float) newType)));
        }
        handleTypeChanged();
    }

    // Calling the async handler directly runs its work now instead of on a later message, so it
    // happens before the flush and before the step closes.
    if (newType <= 0)
        processor.handleAsyncUpdate();
    tree.copyState(); // under the tree's lock
    // Ends the named step, so that the next edit does not join it.
    um.beginUnnamedTransaction();
    scope.close();
}

// Takes a 0..1 value and changes the type alone: no defaults, no dropped modulation rows and no
// undo step of its own. The flags are nested as in setUnitType, and handleTypeChanged follows the
// write.
void FxSlotStrip::writeTypeValue (float x)
{
    const juce::ScopedValueSetter<bool> applying (applyingType, true);
    auto* typeParam = tree.getParameter (prefix + "type");
    if (typeParam == nullptr)
        return;
    const juce::ScopedValueSetter<bool> byStrip (typeWriteByStrip, true);
    {
        const juce::ScopedValueSetter<bool> quiet (typeWriteQuiet, true);
        setParameterInGesture (typeParam, x);
    }
    handleTypeChanged();
}

void FxSlotStrip::removeUnit()
{
    const int t = listedType();
    if (t <= 0)
        return;
    // The name is taken before the change, because afterwards the slot no longer lists a type to
    // name.
    const auto name = fxTypeDisplayName (t);
    showDeletedToast (*this, name);
    setUnitType (0, false, false, "FX: REMOVE " + name);
}

// Unlike a type change, a reset keeps the type, the power state and the modulation rows. It writes
// only what differs from the defaults.
void FxSlotStrip::resetUnitToDefault()
{
    if (listedType() <= 0)
        return;
    // Comes before the type is read again, since it may turn the unit into another type. That
    // conversion closes its own undo step before the reset opens one.
    resolveAliasedType();
    const int t = listedType();
    auto& um = processor.undoManager;
    tree.copyState();
    um.beginNamedTransaction ("FX: RESET TO DEFAULT " + fxTypeDisplayName (t).toUpperCase());
    writeUnitDefaults (t, true);
    resetUnitModel (processor, slot, t, false, {});
    tree.copyState(); // under the tree's lock
    um.beginUnnamedTransaction();
}

// Rewrites a unit stored under one of three aliased types as the type that stands for it,
// converting its values. The editing methods call it first, so that they work on the final type
// and name their step after it.
void FxSlotStrip::resolveAliasedType()
{
    if (applyingType || type == nullptr)
        return;
    const int raw = type->getIndex();
    if (raw > 19 || ! (raw == fxt::convolution || raw == fxt::limiter || raw == fxt::saturator))
        return;
    // resolveFxAlias gets this copy to work on and flags in written which lanes have to be stored
    // back; the parameters stay untouched until the step is open.
    std::array<float, 10> v {};
    for (size_t i = 0; i < 10; ++i)
        v[i] = values[i] != nullptr ? values[i]->getValue() : 0.0f;
    uint16_t written = 0;
    const int becomes = palix::resolveFxAlias (raw, v.data(), &written);
    if (becomes == raw)
        return;

    const juce::ScopedValueSetter<bool> applying (applyingType, true);
    auto& um = processor.undoManager;
    tree.copyState();
    um.beginNamedTransaction ("FX: " + typeName (becomes));
    // Bit i stands for lane i. A mask of 5, binary 101, writes lanes 0 and 2 and leaves the other
    // eight alone.
    for (size_t i = 0; i < 10; ++i)
        if (((written >> i) & 1) != 0)
            setParameterInGesture (values[i], v[i]);
    // The type is written last, after the converted lanes are in place.
    setParameterInGesture (type, type->convertTo0to1 ((float) becomes));
    tree.copyState(); // under the tree's lock
    um.beginUnnamedTransaction();
}

//==============================================================================
// The parameter menu of a knob, tempo sync

ParamMenuExtras FxSlotStrip::makeParamMenuSite (int k)
{
    ParamMenuExtras site;
    site.allowModulation = true;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    const int t = listedType();
    if (k < 0)
    {
        site.defaultValue = [weak]
        {
            if (weak == nullptr || weak->mix == nullptr)
                return 0.5f;
            // List ids are the type number plus one: id 5 is type 4, while id 1 or no selection
            // counts as type 0. The list is read when the default is asked for, not when the menu
            // is built.
            const int shown = weak->typeList.getSelectedId() >= 2 ? weak->typeList.getSelectedId() - 1 : 0;
            return weak->mix->convertTo0to1 (palix::defaultFxMix (shown));
        };
        return site;
    }
    if ((t == fxt::dynamics && (k == 0 || k == 7 || k == 8)) || (t == fxt::reverb && (k == 7 || k == 8)))
    {
        // Dynamics knob 7 defaults to 1, the other knobs admitted here to 0, as in defaultRowOf.
        const float v = t == fxt::dynamics && k == 7 ? 1.0f : 0.0f;
        site.defaultValue = [v] { return v; };
    }
    else if (t == fxt::resonator)
        site.defaultValue = [weak, k]
        {
            // The comb state is read at call time, so the default follows a mode switched in the
            // meantime. If the strip is gone, the value outside comb mode is used.
            const bool comb = weak != nullptr && weak->values[9] != nullptr
                              && juce::jlimit (0.0f, 1.0f, weak->values[9]->getValue()) >= 0.5f;
            return palix::fx::resonatorDefaultValue (k, comb);
        };

    // Sync is offered on the knob that sets the unit's time: knob 7 for the impulse reverb kind,
    // knob 0 for the six types named here.
    const bool rateKnob = (syncKind() == fxt::reverbIr && k == 7)
                          || (k == 0 && (t == fxt::delay || t == fxt::chorus || t == fxt::phaser || t == fxt::flanger
                                         || t == fxt::gater || t == fxt::stutter));
    if (t >= 1 && sync != nullptr && rateKnob)
    {
        // The tick shows the state at the time the menu is built, but the handler toggles whatever
        // the state is when the item is chosen.
        const bool ticked = isTempoSynced();
        site.addItems = [ticked] (juce::PopupMenu& m) { m.addItem (parammenu::extrasBase, "SYNC TO TEMPO", true, ticked); };
        site.handleItem = [weak] (int index, juce::RangedAudioParameter*, ModAssignStore*)
        {
            if (weak != nullptr && index == 0)
                weak->setTempoSync (! weak->isTempoSynced());
        };
    }
    return site;
}

bool FxSlotStrip::isTempoSynced() const { return sync != nullptr && sync->getValue() >= 0.5f; }

void FxSlotStrip::setTempoSync (bool on)
{
    // Asking for the state already in force returns here, so it leaves no empty step in the
    // history.
    if (sync == nullptr || ! isOccupied() || isTempoSynced() == on)
        return;
    resolveAliasedType();
    tree.copyState();
    processor.undoManager.beginNamedTransaction ((on ? "FX: SYNC " : "FX: FREE ") + fxTypeDisplayName (listedType()).toUpperCase());
    setParameterInGesture (sync, on ? 1.0f : 0.0f);
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
}

//==============================================================================
// Typed values

void FxSlotStrip::showValueEditor (int k)
{
    // A negative k is the MIX knob and anything above 9 counts as 9. A hidden or disabled knob
    // gets no editor.
    auto& target = knob (k < 0 ? -1 : std::min (k, 9));
    if (target.parameter == nullptr || ! target.isVisible() || ! target.isEnabled() || ! isOccupied())
        return;
    const auto r = target.getBounds();
    // A knob 34 px wide asks for 48 and gets the minimum of 58.
    const int W = std::max (58, r.getWidth() + 14);
    int left = r.getX() + r.getWidth() / 2 - W / 2, top = r.getY() + r.getHeight() / 2 - 8;
    // Keeps the box between x 19 and the right edge. In a strip 400 px wide a 58 px box starts at
    // 342 at most; in a strip too narrow for it, it starts at 19 and is cut to fit below.
    left = juce::jlimit (19, 19 + std::max (0, getWidth() - 19 - W), left);
    top = juce::jlimit (0, std::max (0, getHeight() - 17), top);
    openValueBox (k, "TYPE A VALUE" + tipSeparator() + "Return sets it (one undo step), Escape cancels; units work (350ms, 2k, 1/8, 40%)",
                  target.parameter->getCurrentValueAsText(),
                  { left, top, std::min (W, std::max (0, getWidth() - 19)), std::min (17, getHeight()) },
                  [k] (FxSlotStrip& strip, const juce::String& text) { strip.applyValueText (k, text); });
}

void FxSlotStrip::openValueBox (int target, const juce::String& tooltip, const juce::String& initial,
                                juce::Rectangle<int> bounds, std::function<void (FxSlotStrip&, const juce::String&)> apply,
                                bool selectAllOnFocus)
{
    // One box at a time: an open one is closed without applying its text.
    dismissValueEditor();
    typeInTarget = target;
    typeInBox = std::make_unique<juce::TextEditor>();
    auto& box = *typeInBox;
    box.getProperties().set ("varnLcd", true);
    box.setJustification (juce::Justification::centred);
    box.setIndents (2, 1);
    box.setColour (juce::TextEditor::textColourId, accent);
    box.setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x59));
    box.setColour (juce::TextEditor::highlightedTextColourId, brightText);
    box.setInputRestrictions (16);
    box.setSelectAllWhenFocused (selectAllOnFocus);
    box.setTooltip (tooltip);
    box.setText (initial, false);

    // Return and focus loss apply an edited text; the box closes whatever the result.
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    // Runs on Return and on focus loss. An empty or unchanged text is not applied, so opening the
    // box and leaving it changes nothing.
    const auto commit = [weak, initial, apply]
    {
        // Closing the box can itself cause a focus loss. dismissValueEditor has cleared typeInBox
        // by then, so the second run stops here and an escaped text is not applied.
        if (weak == nullptr || weak->typeInBox == nullptr)
            return;
        const auto text = weak->typeInBox->getText().trim();
        if (text.isNotEmpty() && text != initial)
            apply (*weak, text);
        // Checked again because apply runs outside code that may have deleted the strip.
        if (weak != nullptr)
            weak->dismissValueEditor();
    };
    box.onReturnKey = commit;
    box.onFocusLost = commit;
    box.onEscapeKey = [weak]
    {
        if (weak != nullptr)
            weak->dismissValueEditor();
    };
    addAndMakeVisible (box);
    box.setBounds (bounds);

    // Shrinks the font in half-point steps from 10.5 until the initial text fits with 6 px to
    // spare, stopping at 8 even if it is still too wide.
    float size = 10.5f;
    while (size > 8.0f && cachedTextWidth (cachedFont (2, size, true), initial) > (float) box.getWidth() - 6.0f)
        size -= 0.5f;
    box.applyFontToAllText (cachedFont (2, size, true));
    box.grabKeyboardFocus();
}

// Returns false, with the typed value not written, for a missing parameter, empty text, an empty
// slot or text that cannot be matched.
bool FxSlotStrip::applyValueText (int k, const juce::String& typed)
{
    auto* p = k < 0 ? mix : values[(size_t) std::min (k, 9)];
    const auto text = typed.trim();
    if (p == nullptr || text.isEmpty() || ! isOccupied())
        return false;
    // Must come before the text is read, since it can change the type and so the way the text is
    // understood.
    resolveAliasedType();
    const float raw = p->getValueForText (text);
    // Has to precede the clamp, which would let a NaN through.
    if (! std::isfinite (raw))
        return false;
    const float v = juce::jlimit (0.0f, 1.0f, raw);
    // Without a number in the text, the parsed value is turned back into text and compared. If the
    // typed word normalises to "low" and the value reads "lowpass", it is accepted; an unrelated
    // word is refused instead of setting whatever value the parser fell back to.
    if (! palix::parseValueText (text).found)
    {
        // A word: it must be the beginning of the value's own text, or that text its beginning.
        const auto t = palix::normaliseValueText (text), s = palix::normaliseValueText (p->getText (v, 64));
        if (s.isEmpty() || ! (s.startsWith (t) || t.startsWith (s)))
            return false;
    }
    palix::commitParameterStep (tree);
    setParameterInGesture (p, v);
    palix::commitParameterStep (tree);
    syncFromModel();
    return true;
}

void FxSlotStrip::dismissValueEditor()
{
    if (typeInBox == nullptr)
        return;
    // Ownership is given up before the box is hidden, so that a focus loss caused by hiding finds
    // no open editor.
    auto* box = typeInBox.release();
    box->setVisible (false);
    removeChildComponent (box);
    // This can run inside the box's own Return, Escape or focus callback, so deletion waits for a
    // later message; deleting here would destroy the box while its callback is still running.
    juce::MessageManager::callAsync ([box] { delete box; });
    // -2 means no target, as -1 already stands for MIX.
    typeInTarget = -2;
}

//==============================================================================
// Menus

void FxSlotStrip::addUnitMenuItems (juce::PopupMenu& menu)
{
    if (! isOccupied())
        return;
    menu.addSectionHeader ("FX " + juce::String (slot + 1) + " " + fxTypeDisplayName (listedType()));
    // Ids 900 to 903 are decoded in handleUnitMenuItem, and handleTypeMenuResult routes 900 to 999
    // there. Type ids must therefore stay below 900.
    menu.addItem (900, "BYPASS", true, bypassed);
    menu.addItem (901, "DUPLICATE", onDuplicate != nullptr, false);
    menu.addItem (902, "RESET TO DEFAULT");
    menu.addItem (903, "REMOVE");
    menu.addSeparator();
}

void FxSlotStrip::handleUnitMenuItem (int id)
{
    // Tested again because the menu is asynchronous and the slot may have been emptied while it
    // was open.
    if (! isOccupied())
        return;
    switch (id)
    {
        case 900:
        {
            resolveAliasedType();
            // Read before the toggle, since it decides whether the step is called BYPASS or
            // ENABLE.
            const bool wasOn = power != nullptr && power->getValue() >= 0.5f;
            tree.copyState();
            processor.undoManager.beginNamedTransaction ((wasOn ? "FX: BYPASS " : "FX: ENABLE ")
                                                       + fxTypeDisplayName (listedType()).toUpperCase());
            powerKey.toggle();
            tree.copyState();
            processor.undoManager.beginUnnamedTransaction();
            refreshBypassState();
            break;
        }
        case 901:
            if (onDuplicate)
                onDuplicate();
            break;
        case 902: resetUnitToDefault(); break;
        case 903:
        {
            juce::Component::SafePointer<FxSlotStrip> weak (this);
            removeUnit();
            if (weak != nullptr)
                weak->repaint();
            break;
        }
        default: break;
    }
}

juce::PopupMenu FxSlotStrip::buildTypeMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    addUnitMenuItems (menu);
    const int selected = typeList.getSelectedId();
    int lastFamily = 0;
    for (int i = 0; i < typeList.getNumItems(); ++i)
    {
        const int id = typeList.getItemId (i);
        // These types stay in the list, so a unit that has one can still be shown, but the menu
        // does not offer them.
        if (id == 8 || id == 10 || id == 13 || id == 14 || id == 15 || id == 19 || id == 20)
            continue;
        const auto badge = fxUnitBadge (id - 1);
        if (badge.category != 0 && badge.category != lastFamily)
            menu.addSectionHeader (badge.categoryName);
        // Stored for category 0 as well, so a family that resumes after an uncategorised item gets
        // its header again.
        lastFamily = badge.category;
        // Id 14 is among the hidden ones, so when it is selected the tick goes to id 21.
        menu.addItem (id, typeList.getItemText (i), true, id == selected || (id == 21 && selected == 14));
    }
    menu.addSeparator();
    juce::PopupMenu faceplates;
    faceplates.addItem (1000, "SHOW FACEPLATES FOLDER");
    faceplates.addItem (1001, "RELOAD FACEPLATES");
    faceplates.addItem (1002, "EXPORT TEMPLATE");
    menu.addSubMenu ("FACEPLATE", faceplates, true);
    return menu;
}

void FxSlotStrip::handleTypeMenuResult (int id)
{
    // Zero means the menu was dismissed. Ids below 900 pick a type, 900 to 999 act on the unit,
    // and 1000 upwards go to the faceplate callback.
    if (id <= 0)
        return;
    if (id < 900)
    {
        if (id != typeList.getSelectedId())
            typeList.setSelectedId (id, juce::sendNotificationSync);
    }
    else if (id < 1000)
        handleUnitMenuItem (id);
    else if (onFaceplateMenu)
        onFaceplateMenu (id);
}

void FxSlotStrip::showTypeMenu()
{
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildTypeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&typeSelect),
                                   [weak] (int id)
                                   {
                                       if (weak != nullptr)
                                           weak->handleTypeMenuResult (id);
                                   });
}

juce::PopupMenu FxSlotStrip::buildVisualsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    if (isResonatorShown())
        addResonatorMenuItems (menu);
    const int mode = processor.getFxVisualsSlotMode (slot);
    menu.addSectionHeader ("VISUALS");
    const char* names[] = { "FOLLOW SETTINGS", "ON", "REDUCED", "OFF" };
    // Item ids are the mode plus one, because a menu result of 0 means nothing was chosen.
    for (int i = 0; i < 4; ++i)
        menu.addItem (i + 1, names[i], true, mode == i);
    return menu;
}

void FxSlotStrip::handleVisualsMenuResult (int id)
{
    // The resonator's items share this menu, so its handler gets the id first and just the ids it
    // declines are read as modes.
    if (id <= 0 || handleResonatorMenuItem (id))
        return;
    const int mode = juce::jlimit (0, 3, id - 1);
    processor.setFxVisualsSlotMode (slot, mode);
    // Mode 0 follows the processor's global level; the others are one above the level they set. Id
    // 3 is mode 2, REDUCED, and gives level 1.
    visual.setVisualsLevel (mode >= 1 ? mode - 1 : processor.getFxVisualsMode());
}

void FxSlotStrip::showVisualsMenu()
{
    if (! isOccupied())
        return;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildVisualsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&visual),
                                      [weak] (int id)
                                      {
                                          if (weak != nullptr)
                                              weak->handleVisualsMenuResult (id);
                                      });
}

//==============================================================================
// Commit paths of the cells

void FxSlotStrip::applyChoice (int knobIndex, int option)
{
    const int t = listedType();
    // Just the distortion's type knob commits through here; other cells are ignored.
    if (t != fxt::distortion || knobIndex != 2)
        return;
    const auto* names = fxChoiceValueNames (t, 2);
    auto* p2 = values[2];
    auto* p9 = values[9];
    if (names == nullptr || names->isEmpty() || p2 == nullptr || p9 == nullptr)
        return;
    option = juce::jlimit (0, names->size() - 1, option);
    // Changes are collected before a step is opened, so choosing the current option adds nothing
    // to the history.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> queue;
    // Option 7 is not stored in lane 2 but as lane 9 at 1, and lane 2 keeps its earlier choice.
    // Options 0 to 6 set lane 2 and put lane 9 back to 0.
    if (option != 7)
    {
        const float v = palix::fxChoiceValue (t, 2, option, 7);
        if (! juce::approximatelyEqual (p2->getValue(), v))
            queue.push_back ({ p2, v });
    }
    const float phase = option == 7 ? 1.0f : 0.0f;
    if (! juce::approximatelyEqual (p9->getValue(), phase))
        queue.push_back ({ p9, phase });
    if (queue.empty())
        return;
    tree.copyState();
    processor.undoManager.beginNamedTransaction ("FX: " + typeName (t).toUpperCase() + " " + (*names)[option].toUpperCase());
    for (const auto& [p, v] : queue)
        setParameterInGesture (p, v);
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
}

void FxSlotStrip::applySwitch (int knobIndex, int state)
{
    const int t = listedType();
    const bool eqSpectrum = t == fxt::eq && knobIndex == 4;
    const bool utilitySwitch = t == fxt::utility && knobIndex >= 5 && knobIndex <= 9;
    // The range test guards the array access, as a negative index, used for MIX elsewhere, has no
    // lane.
    auto* p = juce::isPositiveAndBelow (knobIndex, 10) ? values[(size_t) knobIndex] : nullptr;
    if (! (eqSpectrum || utilitySwitch) || p == nullptr)
        return;
    // Aims at the middle of each half of the range: off gives 0.25 and on gives 0.75.
    const float target = ((float) juce::jlimit (0, 1, state) + 0.5f) / 2.0f;
    if (juce::approximatelyEqual (p->getValue(), target))
        return;
    // With no values passed, fxKnobLabelRow returns the type's main captions.
    juce::String label = juce::String (fxKnobLabelRow (t, nullptr, false)[(size_t) knobIndex]).toUpperCase();
    if (utilitySwitch && knobIndex == 5)
        label = "PHASE INVERT L";
    else if (utilitySwitch && knobIndex == 6)
        label = "PHASE INVERT R";
    tree.copyState();
    processor.undoManager.beginNamedTransaction ("FX: " + typeName (t).toUpperCase() + " " + label + (state != 0 ? " ON" : " OFF"));
    setParameterInGesture (p, target);
    tree.copyState();
    processor.undoManager.beginUnnamedTransaction();
}
} // namespace varn
