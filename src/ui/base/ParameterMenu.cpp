/*
 * Builds the popup menu of one parameter and carries out the item chosen from it. The two halves
 * are tied together by item ids alone: buildParameterMenu hands out fixed ids and ids counted up
 * from a base, and performParameterMenu turns them back into a source, a row or an extra item.
 * showParameterMenu opens the menu without waiting, so the callback looks up the component, its
 * host and the store again when the choice arrives. A caller can put its own items in through
 * ParamMenuExtras, as makeQuickAssignMenuExtras does for quick assignment.
 */
#include "ui/base/ParameterMenu.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/OutsideNames.h"
#include "ui/osc/KeyMod.h"

namespace varn
{
namespace
{
using namespace parammenu;

// The source submenus' groups, in order; KEY is the KEY MOD item instead.
const std::vector<std::vector<int>> sourceGroups { { 0, 1, 2, 3 },     { 4 },          { 24 },         { 5, 6, 7, 8 },
                                                   { 9, 10, 11, 12 }, { 13, 14, 15 }, { 16, 17, 18, 19, 20, 21, 22, 23 },
                                                   { 26, 27 },        { 28, 29, 30, 31 } };

bool hasPair (const ModAssignStore& store, int source, const juce::String& id)
{
    for (const auto& row : store.getRows())
        if (row.modIdx == source && row.target == id)
            return true;
    return false;
}

// Each item's id is base + source, which performParameterMenu undoes by subtracting the same base.
// A source that already modulates the target is ticked and disabled, so the pair cannot be picked
// twice here.
juce::PopupMenu sourceMenu (PALIXAudioProcessor& processor, const ModAssignStore& store, const juce::String& target,
                            int base, juce::LookAndFeel& look)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    for (size_t g = 0; g < sourceGroups.size(); ++g)
    {
        if (g > 0)
            menu.addSeparator();
        for (int source : sourceGroups[g])
        {
            const bool has = hasPair (store, source, target);
            menu.addItem (base + source, sourceDisplayName (processor, source), ! has, has);
        }
    }
    return menu;
}

// Without an origin there is nowhere to show the text, and the message is dropped.
void toast (const juce::Component* origin, const juce::String& text)
{
    if (origin != nullptr)
        showToast (*origin, text);
}
} // namespace

// Maps an operator's tuning parameter to the pitch target of the same operator: the first 5
// characters are kept and the rest must be one of the names below. "op.1.fine" gives "op.1.pitch";
// "op.1.level" gives an empty string, which callers take as no pitch target.
juce::String pitchGroupOf (const juce::String& id)
{
    if (! id.startsWith ("op.") || id.length() < 7)
        return {};
    static const juce::StringArray tuning { "coarse", "fine", "oct", "semi", "semifine", "freq" };
    return tuning.contains (id.substring (5)) ? id.substring (0, 5) + "pitch" : juce::String();
}

juce::String sourceDisplayName (PALIXAudioProcessor& processor, int source)
{
    // Sources 16 to 23 are the macros, counted from 0 for the processor (source 18 is macro index
    // 2). Their names go through markControls, so a line break or an invisible character in one
    // shows as a mark in the menu.
    if (source >= 16 && source <= 23)
        return outsidenames::markControls (processor.getMacroDisplayName (source - 16));
    return modSourceName (source);
}

juce::String modRowLabel (PALIXAudioProcessor& processor, int source, const juce::String& id)
{
    return sourceDisplayName (processor, source) + " > " + parameterTitle (id, &processor.parameters);
}

// Gives -1 when nothing is learned. CC 0 is a valid answer, so callers must test for >= 0 and not
// for a non-zero value.
int learnedCcOf (PALIXAudioProcessor& processor, const juce::String& id)
{
    // The local var keeps the object alive while its property is read through the raw pointer.
    const auto map = processor.midiMapToVar();
    if (auto* object = map.getDynamicObject(); object != nullptr && id.isNotEmpty())
        if (const auto& cc = object->getProperty (id); ! cc.isVoid())
            return (int) cc;
    return -1;
}

juce::PopupMenu buildParameterMenu (const juce::Component& component, PALIXAudioProcessor& processor,
                                    const juce::String& id, const ModAssignStore* store, bool allowTypeValue,
                                    const ParamMenuExtras& extras)
{
    juce::PopupMenu menu;
    auto& look = component.getLookAndFeel();
    menu.setLookAndFeel (&look);

    const int cc = learnedCcOf (processor, id);
    if (id.startsWith ("fx."))
        if (auto* parameter = processor.parameters.getParameter (id))
            menu.addSectionHeader (parameter->getName (128));

    menu.addItem (midiLearn, "MIDI LEARN" + (cc >= 0 ? " (currently CC" + juce::String (cc) + ")" : juce::String()));
    if (cc >= 0)
        menu.addItem (unlearn, "UNLEARN CC" + juce::String (cc));
    menu.addItem (reset, "RESET TO DEFAULT");
    if (allowTypeValue)
        menu.addItem (typeValue, juce::String::fromUTF8 ("TYPE VALUE\xe2\x80\xa6"));
    // Extra items need ids from extrasBase to extrasBase + 99; performParameterMenu hands only
    // that range to extras.handleItem.
    if (extras.addItems)
        extras.addItems (menu);

    // States 1 and 3 can be switched on, 2 is on and can be switched off, 4 and 5 are disabled
    // with the reason as text, and 6 is on but disabled. Any other state adds no item.
    switch (keyModState (processor, id))
    {
        case 1:
        case 3: menu.addItem (keyMod, "KEY MOD (CHROMATIC)"); break;
        case 2: menu.addItem (keyMod, "KEY MOD (CHROMATIC)", true, true); break;
        case 4: menu.addItem (keyMod, "KEY MOD: MOD MATRIX FULL", false); break;
        case 5: menu.addItem (keyMod, "KEY MOD: OFF UNDER SYNC (SET FREE)", false); break;
        case 6: menu.addItem (keyMod, "KEY MOD: OFF UNDER SYNC (SET FREE)", false, true); break;
        default: break;
    }

    // Everything below lists or changes rows of the store, so without one the menu ends here.
    if (store == nullptr)
        return menu;

    const bool full = store->size() >= ModAssignStore::maxRows;
    if (extras.allowModulation && palix::modDestinationOf (id) != -1)
    {
        menu.addSeparator();
        if (full)
            menu.addItem (matrixFull, "ADD MODULATION: MOD MATRIX FULL", false);
        else
            menu.addSubMenu ("ADD MODULATION", sourceMenu (processor, *store, id, addBase, look));
        // The pitch submenu targets the operator's pitch group instead of this parameter. It is
        // left out when the matrix is full, since the disabled line above already says so.
        if (const auto pitch = pitchGroupOf (id); pitch.isNotEmpty() && ! full)
            menu.addSubMenu ("ADD PITCH MODULATION (SMOOTH)", sourceMenu (processor, *store, pitch, addPitchBase, look));
    }
    else if (store->findRowForTarget (id) != nullptr)
    {
        // Rows can exist for a parameter that offers no new modulation; they still get a separator
        // and their REMOVE items.
        menu.addSeparator();
    }

    // k counts only the rows that target this id; it is not the row's index in the store. With
    // rows for id, another target and id again, the items are removeBase + 0 and removeBase + 1,
    // the second standing for row 2. Rows on the pitch group have a different target and are not
    // listed.
    int k = 0;
    for (const auto& row : store->getRows())
        if (row.target == id)
            menu.addItem (removeBase + k++, "REMOVE " + sourceDisplayName (processor, row.modIdx));
    return menu;
}

void performParameterMenu (PALIXAudioProcessor& processor, const juce::String& id,
                           juce::RangedAudioParameter* parameter, ModAssignStore* store,
                           const TypeValueAction& typeValueAction, const std::function<void()>& afterReset,
                           const ParamMenuExtras& extras, int itemId, const juce::Component* origin)
{
    // A menu closed without a choice reports 0.
    if (itemId <= 0)
        return;

    if (itemId == midiLearn)
    {
        processor.armMidiLearn (id);
    }
    else if (itemId == unlearn)
    {
        processor.unlearnCcWithUndo (id);
    }
    else if (itemId == reset)
    {
        if (parameter == nullptr)
            return;
        // The two commits bracket the reset. afterReset runs before the second one, so whatever it
        // changes falls inside the same bracket.
        palix::commitParameterStep (processor.parameters);
        parameter->beginChangeGesture();
        // The value is the normalised 0 to 1 one that JUCE passes to the host, so
        // extras.defaultValue must return it in that form too.
        parameter->setValueNotifyingHost (extras.defaultValue ? extras.defaultValue() : parameter->getDefaultValue());
        parameter->endChangeGesture();
        if (afterReset)
            afterReset();
        palix::commitParameterStep (processor.parameters);
    }
    else if (itemId == typeValue)
    {
        if (typeValueAction)
            typeValueAction (id, parameter, store);
    }
    else if (itemId == keyMod)
    {
        // A refusal is told here as well as in the menu, as the matrix or the sync setting may
        // have changed since the menu was built.
        const int result = toggleKeyMod (processor, id, parameterTitle (id, &processor.parameters));
        if (result == 3)
            toast (origin, "MOD MATRIX FULL: REMOVE A ROW TO USE KEY MOD");
        else if (result == 5)
            toast (origin, "KEY MOD IS OFF UNDER SYNC: SET THE LANE FREE");
    }
    else if ((itemId >= addBase && itemId < addBase + numModSources) || (itemId >= addPitchBase && itemId < addPitchBase + numModSources))
    {
        // This test relies on addPitchBase lying above the whole addBase range; otherwise a plain
        // assignment would be taken for a pitch one.
        const bool pitch = itemId >= addPitchBase;
        const int source = itemId - (pitch ? addPitchBase : addBase);
        const auto target = pitch ? pitchGroupOf (id) : id;
        // The key source is assigned through the KEY MOD item, so it is refused here.
        if (store == nullptr || source == keySource || target.isEmpty())
            return;
        // A failed add is explained only when the matrix is full; a failure with room left stays
        // silent.
        if (! store->addRowNamed (source, target, modRowLabel (processor, source, target))
            && store->size() >= ModAssignStore::maxRows)
            toast (origin, "MOD MATRIX FULL: REMOVE A ROW FIRST");
    }
    else if (itemId >= extrasBase && itemId < extrasBase + 100)
    {
        // The handler gets the number counted from 0: extrasBase + 3 arrives as 3.
        if (extras.handleItem)
            extras.handleItem (itemId - extrasBase, parameter, store);
    }
    else if (itemId >= removeBase && itemId < removeBase + 100 && store != nullptr)
    {
        int k = itemId - removeBase;
        const auto& rows = store->getRows();
        // Finds the k-th row for this id, the reverse of the count in buildParameterMenu. For k =
        // 1 and rows id, other, id: row 0 matches and lowers k to 0, row 1 does not match and
        // leaves k alone, row 2 matches at 0 and is removed.
        for (int i = 0; i < (int) rows.size(); ++i)
            if (rows[(size_t) i].target == id && k-- == 0)
            {
                store->removeRowNamed (i, "Remove " + modRowLabel (processor, rows[(size_t) i].modIdx, id));
                // Leaving at once matters: rows refers to the store's own list, which the removal
                // has just changed.
                return;
            }
    }
}

// Everything the choice needs is copied into the lambda, because it runs after the opening call
// has returned. The component and the store are held weakly, but parameter is a plain pointer and
// must outlive the open menu.
std::function<void (int)> parameterMenuCallback (juce::Component& component, const juce::String& id,
                                                 juce::RangedAudioParameter* parameter, ModAssignStore* store,
                                                 TypeValueAction typeValueAction, std::function<void()> afterReset,
                                                 ParamMenuExtras extras)
{
    juce::Component::SafePointer<juce::Component> safe (&component);
    juce::WeakReference<ModAssignStore> weakStore (store);
    return [safe, id, parameter, weakStore, typeValueAction, afterReset, extras] (int result) {
        if (result == 0 || safe == nullptr)
            return;
        auto* host = findModAssignHost (*safe);
        if (host == nullptr)
            return;
        // If the store is gone this passes null: adding and removing rows then do nothing, while
        // MIDI learn and reset still work.
        performParameterMenu (host->getProcessor(), id, parameter, weakStore.get(), typeValueAction, afterReset, extras,
                              result, safe.getComponent());
    };
}

// Returns false when the component has no host, and then no menu opens. True means only that the
// menu was opened; the choice comes later through the callback.
bool showParameterMenu (juce::Component& component, const juce::String& id, juce::RangedAudioParameter* parameter,
                        ModAssignStore* store, TypeValueAction typeValueAction, std::function<void()> afterReset,
                        ParamMenuExtras extras)
{
    auto* host = findModAssignHost (component);
    if (host == nullptr)
        return false;
    // The menu must be built before the moves below, as it reads extras and whether there is a
    // type-value action.
    auto menu = buildParameterMenu (component, host->getProcessor(), id, store, typeValueAction != nullptr, extras);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (component.getScreenBounds()),
                        parameterMenuCallback (component, id, parameter, store, std::move (typeValueAction),
                                               std::move (afterReset), std::move (extras)));
    return true;
}

// With no store or kind 0 the result only allows modulation and has no items of its own. Otherwise
// both hooks hold the store weakly and do nothing once it is gone.
ParamMenuExtras makeQuickAssignMenuExtras (ModAssignStore* store, const juce::StringArray& targets, int kind,
                                           const juce::String& label, juce::Component* origin)
{
    ParamMenuExtras extras;
    extras.allowModulation = true;
    if (store == nullptr || kind == 0)
        return extras;
    juce::WeakReference<ModAssignStore> weak (store);
    extras.addItems = [weak, targets, kind] (juce::PopupMenu& menu) {
        if (auto* s = weak.get())
            addQuickAssignItems (menu, *s, targets, kind);
    };
    juce::Component::SafePointer<juce::Component> toastOrigin (origin);
    // The store and parameter passed in are ignored in favour of the captured store and targets.
    // Only items 0 to 4 are acted on.
    extras.handleItem = [weak, targets, label, toastOrigin] (int item, juce::RangedAudioParameter*, ModAssignStore*) {
        if (auto* s = weak.get(); s != nullptr && item >= 0 && item <= 4)
            applyQuickAssign (*s, targets, item, label, toastOrigin.getComponent());
    };
    return extras;
}
} // namespace varn
