/*
 * Builds and answers the popup menus in pairs: a build method fills the menu and a MenuKeys map
 * from item id to row key, and a perform method turns the chosen id back into a row through
 * findRow. The show methods join the two by copying the map into the callback, so the build has to
 * finish before that copy is made. Card and REMOVE menus number rows from 1, while the level menu
 * keeps its own items between 400 and 499 and leaves other ids to the parameter menu. Rows are
 * removed through store, which may be null.
 */
#include "processor/PluginProcessor.h"
#include "ui/base/ParameterMenu.h"
#include "ui/fm/FmMatrixEz.h"
#include "ui/osc/KeyMod.h"
#include "ui/osc/OscClipboard.h"

// The right-click menus of the EZ view's cards: the card menu, the level menu of a fader and
// the REMOVE menu of a card's rows. Each is built fresh, shown asynchronously, and answered
// only while the view still exists. A REMOVE item names its row by (source, target), never
// by a list position: the rows may change while the menu is open.
namespace varn
{
namespace
{
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");

namespace item
{
// Row items in the card and REMOVE menus use row index + 1 as their id, so this number has to stay
// above the largest row id.
constexpr int removeAllRows = 10000;
// Id bands of the level menu, which must not overlap: quick assign 400 to 404, sources from 410
// (source 31 gives 441), single rows 450 to 497, then the two fixed items.
constexpr int quickAssign = 400, addSource = 410, removeRow = 450, matrixFull = 498, removeAll = 499;
// This is 498 - 450: one more row item would take the id of matrixFull.
constexpr int maxLevelRemoveItems = 48;
} // namespace item

juce::String removeText (const juce::String& sourceName, const juce::String& target)
{
    return "REMOVE " + sourceName + arrow + target.toUpperCase();
}
} // namespace

// Both routes, menuPresenter and JUCE's own asynchronous menu, receive the same guarded answer.
// JUCE reports 0 for a dismissed menu, so the callback sees positive ids only.
void FmMatrixEz::showMenuAt (juce::PopupMenu menu, std::function<void (int)> callback)
{
    // The callers' lambdas hold a raw this. The safe pointer turns null when the view is deleted,
    // so it has to be tested before the callback runs.
    juce::Component::SafePointer<FmMatrixEz> safe (this);
    auto answer = [safe, callback = std::move (callback)] (int result)
    {
        if (safe != nullptr && result > 0)
            callback (result);
    };
    if (menuPresenter)
        menuPresenter (std::move (menu), std::move (answer));
    else
        menu.showMenuAsync (juce::PopupMenu::Options(), std::move (answer));
}

//==============================================================================
juce::PopupMenu FmMatrixEz::buildRemoveMenu (int op, MenuKeys& keysOut)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel()); // this view's own, or the nearest one above it
    const auto rows = rowsOfCard (op);
    for (int r : rows)
    {
        const auto key = keyOfRow (r);
        // The id is shifted by one because 0 stands for a dismissed menu: row 0 becomes item 1.
        keysOut[r + 1] = key;
        menu.addItem (r + 1, removeText (modSourceName (key.first), key.second));
    }
    if (rows.size() >= 2)
    {
        menu.addSeparator();
        menu.addItem (item::removeAllRows, "REMOVE ALL");
    }
    return menu;
}

// Every key is looked up again when the answer comes. A row that has gone in the meantime is
// skipped, and for REMOVE ALL a row added since the menu opened stays, because it is not in keys.
void FmMatrixEz::performRemoveMenuItem (int op, int itemId, const MenuKeys& keys)
{
    if (store == nullptr)
        return;
    if (itemId == item::removeAllRows)
    {
        // The rows the menu listed that are still there.
        std::vector<int> indices;
        for (const auto& [id, key] : keys)
            if (const int r = findRow (key); r >= 0 && isCardParameter (op, key.second))
                indices.push_back (r);
        // The indices go to the store in one call; removing them one by one could shift the rows
        // still to be removed.
        if (! indices.empty())
            store->removeRows (indices);
        return;
    }
    if (const auto it = keys.find (itemId); it != keys.end())
        if (const int r = findRow (it->second); r >= 0)
            store->removeRow (r);
}

void FmMatrixEz::showRemoveMenu (int op)
{
    if (store == nullptr || rowsOfCard (op).empty())
        return;
    MenuKeys keys;
    auto menu = buildRemoveMenu (op, keys);
    // The callback takes keys by value, since the local map is gone by the time an asynchronous
    // menu answers.
    showMenuAt (std::move (menu), [this, op, keys] (int result) { performRemoveMenuItem (op, result, keys); });
}

//==============================================================================
void FmMatrixEz::buildCardMenu (juce::PopupMenu& menu, int op, MenuKeys& keysOut)
{
    menu.setLookAndFeel (&getLookAndFeel());
    // The oscillator's own items come first and share one id space with the row items below, so
    // the two sets of ids must stay apart.
    oscContextMenu (menu, &getLookAndFeel(), op);
    if (store == nullptr)
        return;
    const auto rows = rowsOfCard (op);
    if (rows.empty())
        return;
    menu.addSeparator();
    for (int r : rows)
    {
        const auto key = keyOfRow (r);
        keysOut[r + 1] = key;
        menu.addItem (r + 1, removeText (modSourceName (key.first), key.second));
    }
    if (rows.size() >= 2)
        menu.addItem (item::removeAllRows, "REMOVE ALL");
}

void FmMatrixEz::performCardMenuItem (int op, int itemId, const MenuKeys& keys)
{
    // The oscillator items get the first claim on an id; only what they decline is read as a row
    // item.
    if (performOscMenuItem (processor, op, itemId))
        return;
    if (store == nullptr)
        return;
    if (itemId == item::removeAllRows)
    {
        // The card's rows are collected afresh here, not taken from keys, so the removal covers
        // what the card holds at this moment.
        auto rows = rowsOfCard (op);
        if (! rows.empty())
            store->removeRows (rows);
        return;
    }
    // The row must still exist and its target must still belong to this card, otherwise the choice
    // does nothing.
    if (const auto it = keys.find (itemId); it != keys.end())
        if (const int r = findRow (it->second); r >= 0 && isCardParameter (op, it->second.second))
            store->removeRow (r);
}

void FmMatrixEz::showCardMenu (int op)
{
    juce::PopupMenu menu;
    MenuKeys keys;
    buildCardMenu (menu, op, keys);
    showMenuAt (std::move (menu), [this, op, keys] (int result) { performCardMenuItem (op, result, keys); });
}

//==============================================================================
int FmMatrixEz::levelKind (int op) const
{
    // The result is 3 for an operator that is heard and also sends, 1 for one that is only heard,
    // and 2 for one that is not heard, whatever its sendMask. It picks the suffix in levelLabel
    // and the kind for the quick assign items.
    const auto& s = getCardState (op);
    if (s.heard)
        return s.sendMask != 0 ? 3 : 1;
    return 2;
}

juce::String FmMatrixEz::levelLabel (int op) const
{
    // Indexed by levelKind, which returns 1 to 3; the empty entry at 0 keeps the numbers aligned.
    static const char* suffixes[] = { "", " LEVEL", " FM AMOUNT", " LEVEL + FM AMOUNT" };
    return "OSC " + ez::operatorLetter (op) + suffixes[levelKind (op)];
}

juce::String FmMatrixEz::modulatedByText (int op) const
{
    if (store == nullptr)
        return {};
    // Muted rows do not count, and a source with several rows is named once, at the place of its
    // first row: rows from sources 4, 0, 4 list 4, then 0.
    juce::Array<int> sources;
    for (const auto& row : store->getRows())
        if (! row.mute && isCardParameter (op, row.target))
            sources.addIfNotAlreadyThere (row.modIdx);
    if (sources.isEmpty())
        return {};
    juce::StringArray names;
    for (int s : sources)
        names.add (sourceDisplayName (processor, s));
    return "MODULATED BY " + names.joinIntoString (", ");
}

// Adds the modulation part of the level menu: quick assign, a submenu of sources, and the card's
// rows. Only the row items are entered in keysOut, as the other ids carry their meaning in the
// number itself.
void FmMatrixEz::addLevelMenuItems (juce::PopupMenu& menu, int op, const juce::StringArray& targets, int kind,
                                    MenuKeys& keysOut)
{
    if (store == nullptr)
        return;
    addQuickAssignItems (menu, *store, targets, kind, 0);
    menu.addSeparator();

    if (store->size() < ModAssignStore::maxRows)
    {
        juce::PopupMenu sources;
        sources.setLookAndFeel (&getLookAndFeel());
        // The inner lists only set the order and the separators; the numbers are source indices
        // and become ids by adding item::addSource.
        static const std::vector<std::vector<int>> groups { { 0, 1, 2, 3 },     { 4 },          { 24 },
                                                            { 5, 6, 7, 8 },     { 9, 10, 11, 12 }, { 13, 14, 15 },
                                                            { 16, 17, 18, 19, 20, 21, 22, 23 }, { 26, 27 },
                                                            { 28, 29, 30, 31 } };
        bool first = true;
        for (const auto& group : groups)
        {
            if (! first)
                sources.addSeparator();
            first = false;
            for (int s : group)
            {
                // A source is ticked and disabled once it has a row for every target; with one of
                // two targets covered it can still be chosen. Starting from false for an empty
                // list avoids ticking a source that drives nothing.
                bool all = ! targets.isEmpty();
                for (const auto& id : targets)
                {
                    bool found = false;
                    for (const auto& row : store->getRows())
                        if (row.modIdx == s && row.target == id)
                            found = true;
                    all = all && found;
                }
                sources.addItem (item::addSource + s, sourceDisplayName (processor, s), ! all, all);
            }
        }
        menu.addSubMenu ("ADD MODULATION", sources, true);
    }
    else
    {
        // A full matrix shows a disabled line in place of the submenu, so the user sees why
        // nothing can be added.
        menu.addItem (item::matrixFull, "ADD MODULATION: MOD MATRIX FULL", false);
    }

    const auto rows = rowsOfCard (op);
    // Rows past the 48th get no item of their own, but REMOVE ALL still covers them.
    for (size_t i = 0; i < rows.size() && (int) i < item::maxLevelRemoveItems; ++i)
    {
        const auto key = keyOfRow (rows[i]);
        // The id counts the position in this list, not the row index, to stay inside its band;
        // keysOut leads back to the row.
        const int id = item::removeRow + (int) i;
        keysOut[id] = key;
        menu.addItem (id, removeText (sourceDisplayName (processor, key.first), key.second));
    }
    if (rows.size() >= 2)
        menu.addItem (item::removeAll, "REMOVE ALL");
}

juce::PopupMenu FmMatrixEz::buildLevelMenu (int op, MenuKeys& keysOut)
{
    const auto targets = cardTargets (op);
    const auto mainId = targets.isEmpty() ? juce::String ("out.A") : targets[0];
    ParamMenuExtras extras;
    if (store != nullptr)
    {
        const int kind = levelKind (op);
        auto* keys = &keysOut;
        // The lambda writes through a pointer to keysOut, so it may run only while the caller's
        // map is alive.
        extras.addItems = [this, op, targets, kind, keys] (juce::PopupMenu& menu)
        { addLevelMenuItems (menu, op, targets, kind, *keys); };
    }
    return buildParameterMenu (*this, processor, mainId, nullptr, true, extras);
}

void FmMatrixEz::showLevelMenu (int op)
{
    // Without a target there is no parameter to build the menu around, so the card's REMOVE menu
    // takes its place.
    if (cardTargets (op).isEmpty())
    {
        showRemoveMenu (op);
        return;
    }
    MenuKeys keys;
    auto menu = buildLevelMenu (op, keys);
    showMenuAt (std::move (menu), [this, op, keys] (int result) { performLevelMenuItem (op, result, keys); });
}

void FmMatrixEz::performLevelMenuItem (int op, int itemId, const MenuKeys& keys)
{
    // The targets are read again at answer time; the first one is the main parameter, as in
    // buildLevelMenu.
    const auto targets = cardTargets (op);
    if (itemId <= 0 || targets.isEmpty())
        return;
    const auto& mainId = targets[0];
    switch (itemId)
    {
        case parammenu::reset:
            // Reset is skipped while the controller reports an operator in a gesture, so it does
            // not cut into that gesture.
            if (controller.gestureOperator() < 0)
            {
                controller.setLevelOnce (op, defaultLevel (op));
                refresh (true);
            }
            return;
        case parammenu::typeValue: getCard (op).openLevelEntry(); return;
        case parammenu::midiLearn:
        {
            // The first target is passed as the main parameter and the others as followers; with a
            // single target this list is empty.
            juce::StringArray further (targets);
            further.remove (0);
            processor.armMidiLearn (mainId, further);
            return;
        }
        case parammenu::unlearn: processor.unlearnParametersWithUndo (targets); return;
        default: break;
    }

    // With a store present this band ends here, even for an id that matches no branch, so it does
    // not reach performParameterMenu.
    if (store != nullptr && itemId >= 400 && itemId <= 499)
    {
        // The offset from the start of a band is the argument: 402 gives quick assign 2, 414 gives
        // source 4. The source range is tested before the row range, so numModSources may not
        // exceed 40.
        if (itemId >= item::quickAssign && itemId <= item::quickAssign + 4)
            applyQuickAssign (*store, targets, itemId - item::quickAssign, levelLabel (op), this);
        else if (itemId >= item::addSource && itemId < item::addSource + numModSources)
            store->addRowsForSource (itemId - item::addSource, targets);
        else if (itemId == item::removeAll)
        {
            auto rows = rowsOfCard (op);
            if (! rows.empty())
                store->removeRows (rows);
        }
        else if (itemId >= item::removeRow && itemId < item::matrixFull)
        {
            if (const auto it = keys.find (itemId); it != keys.end())
                if (const int r = findRow (it->second); r >= 0 && isCardParameter (op, it->second.second))
                    store->removeRow (r);
        }
        return;
    }

    performParameterMenu (processor, mainId, tree.getParameter (mainId), nullptr, {}, {}, ParamMenuExtras {}, itemId, this);
}
} // namespace varn
