/*
 * Moves an FX slot to another position with everything that belongs to it, and closes the gaps
 * left by emptied slots. A move first reorders the parameter values, then the slot records, and
 * last the modulation rows. All three must follow the mapping of fxMovedPosition, or a position
 * would end up with parts of different slots. handleAsyncUpdate corrects the stack bounds and then
 * uses the same move for each emptied slot that still has a used one behind it.
 */
#include "processor/FxLayout.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

#include <algorithm>
#include <cstring>

namespace palix
{
// For a move from 5 to 2, position 5 gives 2, positions 2, 3 and 4 give 3, 4 and 5, and the others
// are unchanged. With from equal to to, every position maps to itself.
int fxMovedPosition (int e, int from, int to) noexcept
{
    if (e == from)
        return to;
    if (from < to && e > from && e <= to)
        return e - 1;
    if (from > to && e >= to && e < from)
        return e + 1;
    return e;
}

FxSlotSnapshot* rotateFxSlotSnapshots (FxSlotSnapshot* first, FxSlotSnapshot* middle, FxSlotSnapshot* last)
{
    return std::rotate (first, middle, last);
}

bool retargetFxModRows (std::vector<ModRow>& rows, int from, int to)
{
    bool changed = false;
    for (auto& row : rows)
    {
        int slot = -1, parameter = -1;
        const auto target = row.target.toStdString();
        if (! parseFxParamId (target, slot, parameter))
            continue;
        const int moved = fxMovedPosition (slot, from, to);
        if (moved == slot)
            continue;
        // Only the slot number is replaced and the suffix is kept: in a move from 2 to 7,
        // "fx.3.p4" becomes "fx.2.p4". The destination is derived from the text, so it has to be
        // set after it.
        row.target = "fx." + juce::String (moved) + "." + row.target.fromLastOccurrenceOf (".", false, false);
        row.destination = modDestinationOf (row.target);
        changed = true;
    }
    return changed;
}

bool sameFxSlotCaptions (const FxCaptionRefTable& a, const FxCaptionRefTable& b) noexcept
{
    for (size_t slot = 0; slot < a.size(); ++slot)
    {
        if (a[slot].type != b[slot].type)
            return false;
        for (size_t k = 0; k < 10; ++k)
        {
            const char* x = a[slot].captions[k];
            const char* y = b[slot].captions[k];
            // Equal pointers also cover two nulls. The next test then rejects a single null before
            // strcmp, which must not be given one.
            if (x == y)
                continue;
            if (x == nullptr || y == nullptr || std::strcmp (x, y) != 0)
                return false;
        }
    }
    return true;
}
} // namespace palix

//==============================================================================
namespace
{
    constexpr const char* slotSuffixes[] = { "type", "on", "sync", "mix", "p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9" };
    constexpr int numSuffixes = (int) std::size (slotSuffixes);

    juce::String slotParamId (int position, const char* suffix)
    {
        return "fx." + juce::String (position) + "." + suffix;
    }

    // Sets a normalised value without a gesture when it is not approximately the current one.
    void setWithoutGesture (juce::RangedAudioParameter& parameter, float normalised)
    {
        // Skipping equal values spares the host a notification for each parameter that the move
        // leaves as it was.
        if (! juce::approximatelyEqual (parameter.getValue(), normalised))
            parameter.setValueNotifyingHost (normalised);
    }

    void setStackBound (juce::AudioProcessorValueTreeState& tree, const char* id, int bound)
    {
        if (auto* parameter = tree.getParameter (id))
            setWithoutGesture (*parameter,
                               parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue ((float) bound)));
    }

    int plainInt (juce::AudioProcessorValueTreeState& tree, const juce::String& id, int fallback)
    {
        // The value has been through the 0..1 range and may come back slightly beside the whole
        // number, so it is rounded, not truncated.
        if (auto* parameter = tree.getParameter (id))
            return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
        return fallback;
    }

    // Clears an atomic flag on every way out.
    struct FlagScope
    {
        // Scopes on the same flag must not be nested: the inner one would store false on its way
        // out while the outer one still runs.
        explicit FlagScope (std::atomic<bool>& f) : flag (f) { flag.store (true); }
        ~FlagScope() { flag.store (false); }
        std::atomic<bool>& flag;
    };
} // namespace

void PALIXAudioProcessor::moveFxSlot (int from, int to, int bound0, int bound1)
{
    if (from < 0 || from >= numFxSlots || to < 0 || to >= numFxSlots)
        return;

    palix::FxEditScope scope (*this);
    palix::OwnEdit own (*this);

    if (from != to)
        moveFxSlotWithUndo (from, to);

    // A negative bound leaves the parameter alone. With from equal to to, the bounds are the only
    // thing written.
    if (bound0 >= 0)
        setStackBound (parameters, "fx.stackBound0", bound0);
    if (bound1 >= 0)
        setStackBound (parameters, "fx.stackBound1", bound1);

    // The moved values join the transaction that is open around the move.
    parameters.copyState();
    // The scope closes only after copyState, which is called for its side effect: it flushes
    // pending parameter values into the tree, and the copy it returns is dropped.
    scope.close();
}

void PALIXAudioProcessor::moveFxSlotWithUndo (int from, int to)
{
    if (from < 0 || from >= numFxSlots || to < 0 || to >= numFxSlots)
        return;

    // Stays set through the parameter writes and the layout step, between which the positions hold
    // a mixture of old and new state.
    const FlagScope moving (fxSlotMoveActive);
    palix::OwnEdit own (*this);

    std::array<std::array<juce::RangedAudioParameter*, numSuffixes>, numFxSlots> params {};
    std::array<std::array<float, numSuffixes>, numFxSlots> values {};
    for (int p = 0; p < numFxSlots; ++p)
        for (int s = 0; s < numSuffixes; ++s)
        {
            params[(size_t) p][(size_t) s] = parameters.getParameter (slotParamId (p, slotSuffixes[s]));
            values[(size_t) p][(size_t) s] = params[(size_t) p][(size_t) s] != nullptr ? params[(size_t) p][(size_t) s]->getValue() : 0.0f;
        }

    // Every value was read before the first one is written, since writing in place would overwrite
    // values still to be moved. For a move from 2 to 5, rotated[5] takes values[2] and rotated[2]
    // takes values[3].
    auto rotated = values;
    for (int p = 0; p < numFxSlots; ++p)
        rotated[(size_t) palix::fxMovedPosition (p, from, to)] = values[(size_t) p];

    for (int p = 0; p < numFxSlots; ++p)
        for (int s = 0; s < numSuffixes; ++s)
            if (auto* parameter = params[(size_t) p][(size_t) s])
                setWithoutGesture (*parameter, rotated[(size_t) p][(size_t) s]);

    // An undo or redo refuses new actions: there the layout is applied directly.
    if (undoManager.isPerformingUndoRedo())
        moveFxSlotData (from, to);
    else
        undoManager.perform (new FxLayoutAction (*this, from, to));
}

void PALIXAudioProcessor::moveFxSlotData (int from, int to)
{
    if (from < 0 || to < 0 || from >= numFxSlots || to >= numFxSlots || from == to)
        return;

    // Everything each position holds besides its parameters, moved as one record.
    std::array<palix::FxSlotSnapshot, numFxSlots> slots;
    for (int p = 0; p < numFxSlots; ++p)
    {
        auto& s = slots[(size_t) p];
        const auto ir = getFxIrPath (p);
        s.irPath = ir.path;
        s.irRelPath = ir.rel;
        s.irMissing = fxIrMissing[(size_t) p].load();
        s.rackUnit = fxSlotOrder[(size_t) p].load() % numFxSlots;
        s.gater = getFxGaterPattern (p);
        s.dynCurve = getFxDynCurve (p);
        s.eqBands = getFxEqBands (p);
        s.resonator = getFxResonatorModel (p);
        s.visualsOverride = fxVisualsSlotModes[(size_t) p].load();
    }

    auto* base = slots.data();
    // The end of each range is one past the last position affected. From 2 to 5 rotates [2, 6)
    // around 3, so record 2 lands at 5; from 5 to 2 rotates [2, 6) around 5, so record 5 lands at
    // 2.
    if (from < to)
        palix::rotateFxSlotSnapshots (base + from, base + from + 1, base + to + 1);
    else
        palix::rotateFxSlotSnapshots (base + to, base + from, base + from + 1);

    for (int p = 0; p < numFxSlots; ++p)
        fxSlotOrder[(size_t) p].store ((juce::uint8) slots[(size_t) p].rackUnit);

    bool irChanged = false;
    {
        // The lock covers the models and the paths, which are copied as whole objects; the
        // per-slot atomics are stored outside it.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        for (int p = 0; p < numFxSlots; ++p)
        {
            const auto& s = slots[(size_t) p];
            fxGaterPatterns[(size_t) p] = s.gater;
            fxDynCurves[(size_t) p] = s.dynCurve;
            fxEqBands[(size_t) p] = s.eqBands;
            fxResonatorModels[(size_t) p] = s.resonator;
            auto& ir = fxIrPaths[(size_t) p];
            // Compared before the path is overwritten. Moving slots with equal or empty paths
            // therefore counts as no change, and does not mark the patch dirty below.
            irChanged = irChanged || ir.path != s.irPath;
            ir.path = s.irPath;
            ir.rel = s.irRelPath;
        }
    }

    for (int p = 0; p < numFxSlots; ++p)
    {
        fxIrMissing[(size_t) p].store (slots[(size_t) p].irMissing);
        fxVisualsSlotModes[(size_t) p].store (slots[(size_t) p].visualsOverride);
    }
    updateFxVisualsMask();

    if (irChanged && editSuppressDepth.load() == 0)
        patchDirty.store (true);

    // The units moved with their positions and keep their running state (delay lines,
    // loaded impulse responses, tails); the models are copied again so that every unit
    // holds the model of the position it now plays.
    pushAllGaterPatterns();
    pushAllDynCurves();
    pushAllEqBands();
    pushAllResonatorModels();

    runOnMessageThread ([] (PALIXAudioProcessor& p)
    {
        // A move can change several positions, so -1 is passed in place of a single one. Each
        // callback is tested when the lambda runs, not when it is queued.
        for (auto* callback : { &p.onGaterChanged, &p.onDynCurveChanged, &p.onEqBandsChanged, &p.onResonatorChanged })
            if (*callback)
                (*callback) (-1);
    });

    // The modulation rows follow their slots.
    auto rows = modRoutes.copyRows();
    // The rows are a copy, published only when a target changed, so a move that touches no
    // modulated slot leaves the route bank as it is.
    if (palix::retargetFxModRows (rows, from, to))
    {
        modRoutes.publish (std::move (rows));
        runOnMessageThread ([] (PALIXAudioProcessor& p)
        {
            if (p.onModRowsChanged)
                p.onModRowsChanged();
        });
    }
}

void PALIXAudioProcessor::handleAsyncUpdate()
{
    if (clearedFxSlotMask.load() == 0)
        return;

    palix::FxEditScope scope (*this);
    palix::OwnEdit own (*this);
    // Reading and clearing in one step loses no flag: one raised after the exchange stays set for
    // a later run. The mask may also have become empty since the first look.
    const juce::uint32 mask = clearedFxSlotMask.exchange (0);
    if (mask == 0)
        return;

    struct Flagged
    {
        // The number of slots counted ahead of this one, emptied ones included, because the stack
        // bounds still include those.
        int position, countBefore;
    };
    std::array<Flagged, numFxSlots> flagged {};
    int numFlagged = 0, count = 0, lastUsed = -1;

    for (int p = 0; p < numFxSlots; ++p)
    {
        const int type = plainInt (parameters, slotParamId (p, "type"), 0);
        if (type > 0)
        {
            lastUsed = p;
            ++count;
        }
        else if ((mask >> p) & 1u)
        {
            flagged[(size_t) numFlagged++] = { p, count };
            ++count;
        }
    }
    if (numFlagged == 0)
        return;

    // The bounds count slots, not positions. With slots 0 to 2 in use, bounds 2 and 3, and slot 1
    // emptied, its countBefore is 1; that is below both bounds, so they become 1 and 2.
    const int total = count;
    const int b0 = juce::jlimit (0, total, plainInt (parameters, "fx.stackBound0", 0));
    const int b1 = juce::jlimit (b0, total, plainInt (parameters, "fx.stackBound1", b0));
    int newB0 = b0, newB1 = b1;
    for (int i = 0; i < numFlagged; ++i)
    {
        if (flagged[(size_t) i].countBefore < b0)
            --newB0;
        if (flagged[(size_t) i].countBefore < b1)
            --newB1;
    }
    setStackBound (parameters, "fx.stackBound0", newB0);
    setStackBound (parameters, "fx.stackBound1", newB1);

    // Each emptied slot goes behind the last one in use, in order.
    for (int i = 0; i < numFlagged; ++i)
    {
        const int n = flagged[(size_t) i].position;
        // The flagged positions ascend, so once one has no used slot behind it, neither have the
        // rest. This also ends the loop at once when no slot is in use.
        if (n >= lastUsed)
            break;
        moveFxSlot (n, lastUsed, -1, -1);
        // The move shifted everything from n + 1 to lastUsed down by one, and the remaining
        // flagged positions must follow. With 0 and 3 in use and 1 and 2 emptied, moving 1 to 3
        // turns the flagged 2 into 1 and lastUsed into 2.
        for (int j = i + 1; j < numFlagged; ++j)
            if (flagged[(size_t) j].position > n && flagged[(size_t) j].position <= lastUsed)
                --flagged[(size_t) j].position;
        --lastUsed;
    }
    // Also reached when no slot had to move, since the bounds may have changed.
    if (onFxLayoutChanged)
        onFxLayoutChanged();
}
