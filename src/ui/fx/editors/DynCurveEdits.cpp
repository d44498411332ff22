// The strip side of the DYNAMICS curve editor: what the overlay is shown, the INPUT, OUTPUT
// and THRESHOLD levels as parameter drags, resets, typed values and menus, modulation rows
// dropped on the handles, and the curve's previews and commits.

#include "ui/fx/editors/DynCurveEditor.h"

#include "engine/fx/FxMappings.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"

#include <cmath>
#include <limits>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// A handle index h picks both tables: 0 is lane 5 with the word INPUT, 1 is lane 6, 2 is lane 7.
// The lane numbers index the strip's values array and also form the parameter ids, so the two
// tables must keep the same order as DynOverlay's handle constants.
constexpr int levelLanes[3] = { 5, 6, 7 };
const char* const levelWords[3] = { "INPUT", "OUTPUT", "THRESHOLD" };
bool validHandle (int h) noexcept { return juce::isPositiveAndBelow (h, 3); }
} // namespace

// The overlay starts as a hidden child; refreshDynamicsOverlay later places and shows it. The
// callbacks capture the strip directly, which holds because the strip owns the overlay.
void FxSlotStrip::wireDynamicsOverlay()
{
    dynOverlay = std::make_unique<DynOverlay>();
    addChildComponent (*dynOverlay);
    auto& o = *dynOverlay;
    o.levelValue = [this] (int h)
    {
        auto* p = dynamicsParam (h);
        return p != nullptr ? p->getValue() : 0.5f;
    };
    // Starting a drag only closes one that is still open. The parameter is first touched by the
    // moves that follow, through dragDynamicsLevel.
    o.onLevelDragStart = [this] (int) { endDynamicsDrag(); };
    o.onLevelDrag = [this] (int h, float v) { dragDynamicsLevel (h, v); };
    o.onLevelDragEnd = [this] (int) { endDynamicsDrag(); };
    o.onLevelReset = [this] (int h) { resetDynamicsLevel (h); };
    o.onLevelTypeIn = [this] (int h) { showDynamicsLevelEditor (h); };
    o.onLevelMenu = [this] (int h) { showDynamicsHandleMenu (h); };
    o.levelParamId = [this] (int h) { return dynamicsParamId (h); };
    o.onModDrop = [this] (int h, int source) { addDynamicsModRow (h, source); };
    // Previews and commits share this one callback; the commit flag tells them apart.
    o.onCurveCommit = [this] (const palix::DynCurve& before, const palix::DynCurve& after, const juce::String& name,
                              bool commit) { commitDynCurve (fxt::dynamics, before, after, name, commit); };
    dynCurveCopy = processor.getFxDynCurve (slot);
}

bool FxSlotStrip::isDynamicsShown() const { return listedType() == fxt::dynamics; }

juce::String FxSlotStrip::dynamicsParamId (int h) const
{
    // An index out of range is clamped here, not refused: h = 1 gives prefix + "p6", but h = 9
    // gives the id ending in "p7". A caller that must not hit the wrong parameter has to check the
    // handle first.
    return prefix + "p" + juce::String (levelLanes[juce::jlimit (0, 2, h)]);
}

// Null means a bad handle or an empty lane, so one null check by the caller also makes
// levelLanes[h] and levelWords[h] valid to index.
juce::RangedAudioParameter* FxSlotStrip::dynamicsParam (int h) const
{
    return validHandle (h) ? values[(size_t) levelLanes[h]] : nullptr;
}

//==============================================================================
// Levels

void FxSlotStrip::dragDynamicsLevel (int h, float value)
{
    if (! isDynamicsShown() || dynamicsParam (h) == nullptr)
        return;
    // dynamicsLevelDrag carries the state of the drag from one move to the next, until
    // endDynamicsDrag hands the same object to endParameterDrag.
    dragParameter (dynamicsLevelDrag, h, levelLanes[h], value, juce::String ("FX: DYNAMICS ") + levelWords[h]);
    refreshDynamicsOverlay();
    syncFromModel();
}

void FxSlotStrip::endDynamicsDrag() { endParameterDrag (dynamicsLevelDrag); }

void FxSlotStrip::resetDynamicsLevel (int h)
{
    auto* p = dynamicsParam (h);
    if (! isDynamicsShown() || p == nullptr)
        return;
    // ALT-click sets THRESHOLD to 0 dB, where the stage after the curve does nothing.
    const float target = h == DynOverlay::thresholdHandle ? 1.0f : p->getDefaultValue();
    // For THRESHOLD the target is the normalised 1.0, which the scale in refreshDynamicsOverlay
    // turns into 1.0 * 60 - 60 = 0 dB. The displays are refreshed only when the step reports that
    // it was made.
    if (setLaneInOneStep (levelLanes[h], target, juce::String ("FX: DYNAMICS RESET ") + levelWords[h]))
    {
        refreshDynamicsOverlay();
        syncFromModel();
    }
}

void FxSlotStrip::showDynamicsLevelEditor (int h)
{
    auto* p = dynamicsParam (h);
    // The entry box is placed from the handle's bounds, so a hidden overlay gives it no position
    // to open at.
    if (! isDynamicsShown() || p == nullptr || dynOverlay == nullptr || ! dynOverlay->isVisible())
        return;
    dismissValueEditor();
    const auto box = dynOverlay->levelHandleBounds (h).toNearestInt();
    // The box is centred on the handle and moved from overlay to strip coordinates. A handle 40 px
    // wide at x = 100 gets a 58 px box at 100 + 20 - 29 = 91, plus the overlay's own x.
    const int width = std::max (box.getWidth() + 10, 58);
    int x = box.getX() + box.getWidth() / 2 - width / 2 + dynOverlay->getX();
    int y = box.getY() + box.getHeight() / 2 - 8 + dynOverlay->getY();
    // The inner max keeps the upper limit from going below zero on a strip narrower than the box;
    // the box then starts at 0 and its width is cut to the strip's.
    x = juce::jlimit (0, std::max (getWidth() - width, 0), x);
    y = getHeight() < 18 ? 0 : juce::jlimit (0, getHeight() - 17, y);
    // The text callback can run after the strip is gone, so it holds a weak pointer and answers
    // false in that case.
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    openValueEntry (*this, { x, y, std::min (getWidth(), width), std::min (getHeight(), 17) }, p->getCurrentValueAsText(),
                    [weak, h] (const juce::String& text) { return weak != nullptr && weak->applyDynamicsLevelText (h, text); },
                    "TYPE A LEVEL" + tipSeparator()
                        + "dB in any case (+6, -3.5DB); Return sets it (one undo step), Escape cancels",
                    16, {});
}

bool FxSlotStrip::applyDynamicsLevelText (int h, const juce::String& typed)
{
    auto* p = dynamicsParam (h);
    const auto text = typed.trim();
    if (p == nullptr || ! isDynamicsShown() || text.isEmpty())
        return false;
    const float raw = p->getValueForText (text);
    // getValueForText returns some number for whatever was typed, so it can't tell a level from a
    // stray word. parseValueText decides whether the text held a value at all.
    if (! std::isfinite (raw) || ! palix::parseValueText (text).found)
        return false;
    const float v = juce::jlimit (0.0f, 1.0f, raw);
    // The parameter step is committed on both sides of the change: first so that earlier edits
    // stay out of the named transaction, then so that this value lands inside it.
    palix::commitParameterStep (tree);
    processor.undoManager.beginNamedTransaction (juce::String ("FX: DYNAMICS ") + levelWords[h]);
    setParameterInGesture (p, v);
    palix::commitParameterStep (tree);
    refreshDynamicsOverlay();
    syncFromModel();
    return true;
}

void FxSlotStrip::showDynamicsHandleMenu (int h)
{
    auto* p = dynamicsParam (h);
    auto* host = findModAssignHost (*this);
    // The menu is given the address of the host's assignment store, so without a host it isn't
    // opened.
    if (! isDynamicsShown() || p == nullptr || host == nullptr || dynOverlay == nullptr)
        return;
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    ParamMenuExtras extras;
    extras.allowModulation = true;
    showParameterMenu (
        *dynOverlay, dynamicsParamId (h), p, &host->getModAssignStore(),
        [weak, h] (const juce::String&, juce::RangedAudioParameter*, ModAssignStore*)
        {
            if (weak != nullptr)
                weak->showDynamicsLevelEditor (h);
        },
        [weak]
        {
            if (weak != nullptr)
                weak->syncFromModel();
        },
        extras);
}

void FxSlotStrip::addDynamicsModRow (int h, int source)
{
    // The handle is checked here because dynamicsParamId clamps: a bad index of 3 would otherwise
    // add a row on THRESHOLD.
    if (! isDynamicsShown() || ! validHandle (h))
        return;
    if (auto* host = findModAssignHost (*this))
        host->getModAssignStore().addRow (source, dynamicsParamId (h));
}

//==============================================================================
void FxSlotStrip::syncDynCurveFromModel()
{
    const auto stored = processor.getFxDynCurve (slot);
    if (stored == dynCurveCopy)
        return;
    // The copy must change before the refresh, which compares the overlay's curve with
    // dynCurveCopy and not with the processor.
    dynCurveCopy = stored;
    refreshDynamicsOverlay();
    syncFromModel();
}

void FxSlotStrip::refreshDynamicsOverlay()
{
    if (dynOverlay == nullptr)
        return;
    auto& o = *dynOverlay;
    const bool show = visual.isVisible() && isDynamicsShown();
    // When the overlay isn't shown, nothing below runs and dynTextValues keeps its old values, so
    // a change made meanwhile is still noticed at the next showing.
    if (! placeOverlay (o, show, visual.getBounds()))
        return;

    const auto shade = mutedLegibleColour (plateLook.accent);
    // During a gesture the overlay's own curve is left alone, or a refresh would overwrite the
    // shape being drawn. A new accent colour waits for the end of the gesture too.
    if (o.gesture == DynOverlay::noGesture && (! (o.curve == dynCurveCopy) || o.accentColour != shade))
    {
        o.curve = dynCurveCopy;
        o.accentColour = shade;
        o.repaint();
    }
    // Value texts are made only for a value that moved (the feed tick comes here 60 times a
    // second and must not build strings for nothing).
    std::array<bool, 3> moved {};
    for (int h : { DynOverlay::inputHandle, DynOverlay::outputHandle, DynOverlay::thresholdHandle })
    {
        auto* p = dynamicsParam (h);
        // A missing parameter reads as NaN, which equals nothing, so it counts as moved on each
        // pass. Its text is then empty, and the text comparison below stops needless repaints.
        const float v = p != nullptr ? p->getValue() : std::numeric_limits<float>::quiet_NaN();
        moved[(size_t) h] = ! juce::exactlyEqual (v, dynTextValues[(size_t) h]);
        dynTextValues[(size_t) h] = v;
    }
    const auto textOf = [this] (int h)
    {
        auto* p = dynamicsParam (h);
        return p != nullptr ? p->getCurrentValueAsText() : juce::String();
    };
    if (moved[DynOverlay::inputHandle] || moved[DynOverlay::outputHandle])
    {
        const auto in = textOf (DynOverlay::inputHandle), out = textOf (DynOverlay::outputHandle);
        if (in != o.inputText || out != o.outputText)
        {
            o.inputText = in;
            o.outputText = out;
            o.repaint();
        }
    }
    auto* p7 = dynamicsParam (DynOverlay::thresholdHandle);
    auto* p8 = values[8];
    // The normalised value spans -60 to 0 dB: 0.5 gives 0.5 * 60 - 60 = -30 dB. A missing
    // parameter reads as 0 dB.
    const float threshold = p7 != nullptr ? juce::jlimit (0.0f, 1.0f, p7->getValue()) * 60.0f - 60.0f : 0.0f;
    // Lane 8 decides whether the threshold shows as active: it needs a finite value of at least
    // 0.004, and a missing or non-finite one counts as inactive.
    const bool active = p8 != nullptr && std::isfinite (p8->getValue()) && p8->getValue() >= 0.004f;
    // If the threshold hasn't moved, the overlay's present text is reused, so the comparison below
    // costs no new string.
    const auto text = moved[DynOverlay::thresholdHandle] ? textOf (DynOverlay::thresholdHandle) : o.thresholdText;
    if (! juce::exactlyEqual (threshold, o.thresholdDb) || active != o.thresholdActive || text != o.thresholdText)
    {
        o.thresholdDb = threshold;
        o.thresholdActive = active;
        o.thresholdText = text;
        o.repaint();
    }
    o.refreshModulatedHandles();
}
} // namespace varn
