// The FX page's rack edits: adding a unit at a place in a stack, moving a unit, copying it
// (with its parameters, models and modulation rows) and duplicating it. A strip is bound to
// its slot for good and the stacks are runs of the occupied slots cut by the two bounds, so
// every edit computes a destination slot and new bounds and asks the processor to move slot
// contents; each edit is one undo step. Also the stack power switch and the add menu.

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "params/FxParamDisplay.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/ParameterMenu.h"
#include "ui/fx/page/FxPage.h"

#include <algorithm>
#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
juce::String unitName (int type) { return fxTypeDisplayName (type).toUpperCase(); }

// Reads the plain parameter value, not the normalised one, and rounds it to the type index. A
// missing parameter reads as 0, which the edits treat as no unit.
int slotTypeOf (juce::AudioProcessorValueTreeState& tree, int slot)
{
    auto* raw = tree.getRawParameterValue ("fx." + juce::String (slot) + ".type");
    return raw != nullptr ? (int) std::lround (raw->load()) : 0;
}

// Takes a normalised value from 0 to 1. The gesture pair lets the host see the write as one
// complete touch of the control.
void setInGesture (juce::AudioProcessorParameter& p, float value)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost (value);
    p.endChangeGesture();
}

// Compares exactly, without a tolerance, and counts the selected band too, so a copy that differs
// only in the selection is still carried over.
bool sameBands (const palix::EqBands& a, const palix::EqBands& b)
{
    if (a.selected != b.selected)
        return false;
    for (size_t i = 0; i < a.bands.size(); ++i)
    {
        const auto &x = a.bands[i], &y = b.bands[i];
        if (x.type != y.type || x.on != y.on || ! juce::exactlyEqual (x.frequency, y.frequency)
            || ! juce::exactlyEqual (x.gain, y.gain) || ! juce::exactlyEqual (x.q, y.q))
            return false;
    }
    return true;
}
} // namespace

// Asks for the realtime key state, so the answer is current even when no mouse or key event has
// reached the page.
bool FxPage::isCopyKeyDown() { return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown(); }

//==============================================================================
// Stack power and the add menu

void FxPage::toggleStackPower (int k)
{
    auto* param = tree.getParameter ("fx.stack" + juce::String (k) + ".on");
    if (param == nullptr)
        return;
    const bool on = param->getValue() >= 0.5f;
    auto& um = processor.undoManager;
    // copyState writes pending parameter values into the tree. The call before the transaction
    // keeps earlier changes out of this step; the one after the write gets the switch into it
    // before the unnamed transaction begins.
    tree.copyState();
    um.beginNamedTransaction ("FX STACK " + juce::String (k + 1) + ": " + (on ? "OFF" : "ON"));
    setInGesture (*param, on ? 0.0f : 1.0f);
    tree.copyState();
    um.beginUnnamedTransaction();
}

void FxPage::showStackPowerMenu (int k)
{
    const auto id = "fx.stack" + juce::String (k) + ".on";
    auto* host = findModAssignHost (*this);
    showParameterMenu (column (k).header, id, tree.getParameter (id), host != nullptr ? &host->getModAssignStore() : nullptr,
                       nullptr, nullptr, {});
}

juce::PopupMenu FxPage::buildAddMenu() const
{
    juce::PopupMenu menu;
    for (int family = 1; family <= 6; ++family)
    {
        std::vector<int> types;
        const char* familyName = "";
        for (int t = 1; t <= 25; ++t)
        {
            if (t == fxt::compression || t == fxt::convolution || t == fxt::ringmod || t == fxt::freqshift
                || t == fxt::limiter || t == fxt::gate || t == fxt::saturator)
                continue;
            const auto badge = fxUnitBadge (t);
            if (badge.category != family)
                continue;
            types.push_back (t);
            familyName = badge.categoryName;
        }
        if (types.empty())
            continue;
        std::sort (types.begin(), types.end(), [] (int a, int b)
                   { return juce::String (fxUnitBadge (a).code).compare (juce::String (fxUnitBadge (b).code)) < 0; });
        // Reached only when the family has at least one type, so the menu shows no empty sections.
        menu.addSectionHeader (familyName);
        for (int t : types)
            menu.addItem (t + 1, palix::fxTypeNames[t], true, false);
    }
    return menu;
}

void FxPage::showAddMenu (int k)
{
    layoutStacks();
    if (firstFreeSlot < 0)
        return;
    k = juce::jlimit (0, numStacks - 1, k);
    // The menu answers later, when the page may already be gone, hence the weak pointer. The rack
    // may also have changed by then, so addUnit looks for a free slot again.
    juce::Component::SafePointer<FxPage> weak (this);
    buildAddMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&column (k).addRow),
                                  [weak, k] (int r)
                                  {
                                      if (weak != nullptr && r > 0)
                                          weak->addUnit (r - 1, k, endOfStack);
                                  });
}

//==============================================================================
// Layout arithmetic

FxPage::StackLayout FxPage::stackLayout (int leaveOut) const
{
    StackLayout L;
    for (int s = 0; s < numSlots; ++s)
        if (s != leaveOut && strips[(size_t) s]->isOccupied())
            L.slots.push_back (s);
    const int n = (int) L.slots.size();
    const auto bound = [] (const std::atomic<float>* raw) { return raw != nullptr ? (int) std::lround (raw->load()) : 0; };
    L.bound0 = juce::jlimit (0, n, bound (stackBound0));
    L.bound1 = juce::jlimit (L.bound0, n, bound (stackBound1));
    return L;
}

// Finds where the contents of slot s must go to stand at flat index i of stack k; the layout must
// not contain s. The end of one stack and the start of the next share an index, so only the bounds
// tell them apart: with bounds 1 and 3, index 1 gives 2 and 4 for stack 0, but 1 and 4 for stack
// 1.
FxPage::SlotTarget FxPage::insertionTarget (int s, const StackLayout& L, int k, int i)
{
    const int n = (int) L.slots.size();
    k = juce::jlimit (0, numStacks - 1, k);
    i = juce::jlimit (L.start (k), L.end (k), i);
    SlotTarget T;
    T.bound0 = L.bound0 + (k == 0 ? 1 : 0);
    T.bound1 = L.bound1 + (k <= 1 ? 1 : 0);
    if (n == 0)
        T.slot = 0;
    else if (i < n)
        T.slot = L.slots[(size_t) i] - (s < L.slots[(size_t) i] ? 1 : 0);
    else
        T.slot = L.slots.back() + (s >= L.slots.back() ? 1 : 0);
    T.slot = juce::jlimit (0, numSlots - 1, T.slot);
    return T;
}

// Position p is counted with the unit still in its place. The result has slot -1 when s is empty
// or when slot and bounds would all stay the same. With slots 0, 2, 5, 7 and bounds 1 and 3,
// moving slot 2 to position 2 of stack 1 gives flat target 3, index 2 once the unit is out, and so
// slot 6 with bounds 1 and 3.
FxPage::SlotTarget FxPage::moveTarget (int s, int k, int p) const
{
    const auto L = stackLayout (-1);
    const auto found = std::find (L.slots.begin(), L.slots.end(), s);
    if (found == L.slots.end())
        return {};
    const int o = (int) (found - L.slots.begin());
    k = juce::jlimit (0, numStacks - 1, k);
    const int size = L.end (k) - L.start (k);
    const int t = L.start (k) + juce::jlimit (0, size, p);

    auto without = L;
    without.slots.erase (without.slots.begin() + o);
    // Each bound that lies past the unit loses one; insertionTarget adds it back for the stack the
    // unit joins.
    if (o < L.bound0)
        --without.bound0;
    if (o < L.bound1)
        --without.bound1;

    const auto T = insertionTarget (s, without, k, o < t ? t - 1 : t);
    if (T.slot == s && T.bound0 == L.bound0 && T.bound1 == L.bound1)
        return {};
    return T;
}

void FxPage::applySlotMove (int from, int to, int bound0, int bound1)
{
    if (busy || from < 0 || from >= numSlots || to < 0 || to >= numSlots)
        return;
    // Equal slots with real bounds go on: a unit can change stacks without changing slot, when
    // only a bound moves across it. Negative bounds mean there is none to set.
    if (from == to && bound0 < 0 && bound1 < 0)
        return;
    // busy stays set through the move and the refresh, so onTypeChosen ignores type changes that
    // arrive meanwhile and no second move can nest inside this one.
    const juce::ScopedValueSetter<bool> moving (busy, true);
    processor.moveFxSlot (from, to, bound0, bound1);
    timerCallback();
}

//==============================================================================
// The edits

void FxPage::onTypeChosen (int slotIndex, int type, bool byStrip)
{
    if (! byStrip || busy || processor.fxSlotMoveActive.load() || slotIndex != firstFreeSlot || type <= 0
        || pendingInsert.stack < 0)
        return;
    // The new unit may already count as occupied, so it is left out; the pending position refers
    // to the stack as it was before.
    const auto L = stackLayout (slotIndex);
    const int k = pendingInsert.stack;
    const int index = std::min (L.start (k) + pendingInsert.position, L.end (k));
    const auto T = insertionTarget (slotIndex, L, k, index);
    applySlotMove (slotIndex, T.slot, T.bound0, T.bound1);
}

// The move may have changed the unit's slot number, so the slot is looked up again from stack and
// position. The clamp turns endOfStack into the last unit. Expects k to be within range, as the
// callers ensure.
void FxPage::rackEditDone (int k, int p, int fallbackSlot)
{
    timerCallback();
    const auto L = stackLayout (-1);
    int slotIndex = fallbackSlot;
    if (L.end (k) > L.start (k))
        slotIndex = L.slots[(size_t) juce::jlimit (L.start (k), L.end (k) - 1, L.start (k) + p)];
    revealSlot (slotIndex);
}

bool FxPage::addUnit (int type, int k, int p)
{
    if (type < 1 || type > 25)
        return false;
    layoutStacks();
    const int free = firstFreeSlot;
    if (free < 0)
        return false;
    k = juce::jlimit (0, numStacks - 1, k);
    setFocusedStack (k);
    p = std::max (p, 0);
    {
        // Set only around the type write and restored at the end of the block, so a later type
        // choice in a free slot is not moved by a stale position.
        const juce::ScopedValueSetter<PendingInsert> pending (pendingInsert, { k, p });
        strips[(size_t) free]->setUnitType (type, false, true, {});
    }
    rackEditDone (k, p, free);
    return true;
}

void FxPage::moveUnit (int slotIndex, int k, int p)
{
    if (slotIndex < 0 || slotIndex >= numSlots || ! strips[(size_t) slotIndex]->isOccupied())
        return;
    // Read before the move, since afterwards the slot may hold other contents; the name goes into
    // the undo step.
    const int type = slotTypeOf (tree, slotIndex);
    const auto T = moveTarget (slotIndex, juce::jlimit (0, numStacks - 1, k), p);
    if (T.slot < 0)
    {
        revealSlot (slotIndex);
        return;
    }
    auto& um = processor.undoManager;
    tree.copyState();
    um.beginNamedTransaction ("FX: MOVE " + unitName (type));
    applySlotMove (slotIndex, T.slot, T.bound0, T.bound1);
    tree.copyState();
    um.beginUnnamedTransaction();
    revealSlot (T.slot);
}

// Reads everything from the source and the free slot first, then writes rows, models and
// parameters, and the type last. The return value is false when the source is empty, the pool is
// full or the type parameter is missing; nothing has been written by then.
bool FxPage::copyUnit (int source, int k, int p)
{
    if (source < 0 || source >= numSlots || ! strips[(size_t) source]->isOccupied())
        return false;
    layoutStacks();
    const int d = firstFreeSlot;
    if (d < 0)
    {
        showToast (*this, "FX POOL FULL: NOTHING COPIED");
        return false;
    }
    k = juce::jlimit (0, numStacks - 1, k);
    p = std::max (p, 0);
    const auto from = "fx." + juce::String (source) + ".";
    const auto to = "fx." + juce::String (d) + ".";

    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    // The type is not in this list because it must be written last, on its own. A suffix missing
    // on either slot is skipped.
    for (const auto* suffix : { "mix", "sync", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "on" })
    {
        auto* a = tree.getParameter (from + suffix);
        auto* b = tree.getParameter (to + suffix);
        if (a != nullptr && b != nullptr)
            values.emplace_back (b, a->getValue());
    }
    auto* sourceType = tree.getParameter (from + "type");
    if (sourceType == nullptr)
        return false;
    const float typeValue = sourceType->getValue();
    const int type = slotTypeOf (tree, source);

    // Both sides are captured because the undo actions below take the old and the new state of the
    // destination.
    const auto irFrom = processor.getFxIrPath (source), irTo = processor.getFxIrPath (d);
    const auto curveFrom = processor.getFxDynCurve (source), curveTo = processor.getFxDynCurve (d);
    const auto bandsFrom = type == fxt::eq ? processor.getFxEqBandsLive (source) : processor.getFxEqBands (source);
    const auto bandsTo = processor.getFxEqBands (d);
    const auto stepsFrom = processor.getFxGaterPattern (source), stepsTo = processor.getFxGaterPattern (d);
    const auto resFrom = processor.getFxResonatorModel (source), resTo = processor.getFxResonatorModel (d);
    const int visuals = processor.getFxVisualsSlotMode (source);

    std::vector<ModAssign> rows;
    auto* host = findModAssignHost (*this);
    if (host != nullptr)
        for (const auto& row : host->getModAssignStore().getRows())
            if (row.target.startsWith (from))
            {
                auto copy = row;
                copy.target = to + row.target.substring (from.length());
                rows.push_back (copy);
            }

    palix::FxEditScope scope (processor);
    const auto name = "FX: COPY " + unitName (type);
    auto& um = processor.undoManager;
    tree.copyState();
    um.beginNamedTransaction (name);

    if (host != nullptr)
    {
        const int added = host->getModAssignStore().replaceRowsOfTarget (to, rows);
        const int lost = (int) rows.size() - added;
        if (lost > 0)
            showToast (*this, "MOD MATRIX FULL: " + juce::String (lost) + (lost == 1 ? " ROW" : " ROWS") + " NOT COPIED");
    }

    // Each model gets an action only where the two slots differ, so the undo step carries no empty
    // changes.
    if (irFrom.path != irTo.path || irFrom.rel != irTo.rel)
        um.performWithName (new FxIrAction (processor, d, irTo.path, irTo.rel, irFrom.path, irFrom.rel), name);
    if (! (stepsFrom == stepsTo))
        um.performWithName (new FxGaterAction (processor, d, stepsTo, stepsFrom), name);
    if (! (curveFrom == curveTo))
        um.performWithName (new FxDynCurveAction (processor, d, curveTo, curveFrom), name);
    if (! sameBands (bandsFrom, bandsTo))
        um.performWithName (new FxEqBandsAction (processor, d, bandsTo, bandsFrom), name);
    if (! resFrom.equals (resTo))
        um.performWithName (new FxResAction (processor, d, resTo, resFrom), name);

    processor.setFxVisualsSlotMode (d, visuals);

    for (auto& [param, value] : values)
        if (! juce::approximatelyEqual (param->getValue(), value))
            setInGesture (*param, value);

    {
        // The type write comes after everything else because the placement in onTypeChosen moves
        // the slot's contents; they must be complete by then. The pending place is what tells it
        // where the copy belongs.
        const juce::ScopedValueSetter<PendingInsert> pending (pendingInsert, { k, p });
        strips[(size_t) d]->writeTypeValue (typeValue);
    }

    tree.copyState();
    um.beginUnnamedTransaction();
    scope.close();

    rackEditDone (k, p, d);
    return true;
}

void FxPage::duplicateUnit (int slotIndex)
{
    const auto L = stackLayout (-1);
    const auto found = std::find (L.slots.begin(), L.slots.end(), slotIndex);
    if (found == L.slots.end())
        return;
    const int f = (int) (found - L.slots.begin());
    const int k = f < L.bound0 ? 0 : (f < L.bound1 ? 1 : 2);
    // The copy goes directly below the original. With slots 0, 2, 5, 7 and bounds 1 and 3, slot 5
    // has flat index 2 in stack 1, so the position is 2 - 1 + 1 = 2, the end of that stack.
    copyUnit (slotIndex, k, f - L.start (k) + 1);
}

void FxPage::revealSlot (int slotIndex)
{
    // Stacks are assigned anew first, because an edit may have moved the slot into another stack.
    // A slot that belongs to no stack is not revealed.
    assignStacks();
    if (slotIndex < 0 || slotIndex >= numSlots || stackOfSlot[(size_t) slotIndex] < 0)
        return;
    const int k = stackOfSlot[(size_t) slotIndex];
    if (! multiView)
    {
        setFocusedStack (k);
        if (k != shownStack)
        {
            shownStack = k;
            // The stack has to be shown before the strip's bounds are compared with the visible
            // area below.
            applyStackViewMode();
        }
    }
    auto& c = column (k);
    auto& st = *strips[(size_t) slotIndex];
    if (st.getParentComponent() != &c.list)
        return;
    const auto view = c.viewport.getViewArea();
    // Scrolls only as far as needed: with 0 to 400 in view, a strip from 350 to 500 moves the view
    // to 100. A strip already in full view leaves it alone, and one that overflows at both ends is
    // aligned by its bottom.
    if (st.getBottom() > view.getBottom())
        c.viewport.setViewPosition (view.getX(), st.getBottom() - c.viewport.getHeight());
    else if (st.getY() < view.getY())
        c.viewport.setViewPosition (view.getX(), st.getY());
}
} // namespace varn
