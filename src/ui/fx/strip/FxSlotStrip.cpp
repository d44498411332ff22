/*
 * Lays out, wires and paints the rack strip of one FX slot. The type parameter drives the hidden
 * type list: a change reaches onTypeParameterChanged, which selects the shown type under
 * syncGuard, and the list's handler then runs handleTypeChanged, which rebuilds the layout. A
 * choice made by the user takes the other branch of that handler and goes through setUnitType.
 * rebuildKnobLayout turns type, label row and width into bounds, captions, cells and flags, and
 * paint and visitRegions read those results, so whatever alters one of these inputs must lead to a
 * rebuild. knobBuildGuard keeps a rebuild from starting another inside itself.
 */
#include "ui/fx/strip/FxSlotStrip.h"
#include "ui/fx/editors/DynCurveEditor.h"
#include "ui/fx/editors/EqBandEditor.h"
#include "ui/fx/editors/IrChip.h"
#include "ui/fx/editors/ResonatorEditor.h"
#include "ui/fx/editors/GaterStepEditor.h"
#include "ui/fx/editors/CrossoverEditor.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxSlot.h"
#include "engine/voice/MultimodeFilter.h"
#include "params/ChoiceNames.h"
#include "params/FxParamDisplay.h"
#include "params/FxParameterHelp.h"
#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// These four raw types are shown under another type by fxDisplayedType, so the menu leaves them
// out and a switch to or from one needs a rebuild of its own. Keep this list in step with that
// switch.
bool aliasedType (int t) noexcept
{
    return t == fxt::convolution || t == fxt::ringmod || t == fxt::limiter || t == fxt::saturator;
}

// FREQSHIFT shares the PITCH caption because both are faces of one unit, chosen by p4. A number
// outside the name table gives an empty string instead of a read past its end.
juce::String typeCaption (int t)
{
    if (t == fxt::freqshift)
        return "PITCH";
    return juce::isPositiveAndBelow (t, palix::fxTypeNames.size()) ? palix::fxTypeNames[t] : juce::String();
}

} // namespace

//==============================================================================
bool unitCodeBefore (int a, int b)
{
    // Compares the badge codes byte by byte, so upper case sorts before lower case and digits
    // before letters. Equal codes give false both ways, as a sort needs.
    return std::strcmp (fxUnitBadge (a).code, fxUnitBadge (b).code) < 0;
}

// Builds one run of types for each category in the order given, sorts the run by badge code and
// appends it. The categories therefore keep the caller's order and sorting stays inside each one;
// a category passed twice is listed twice. Without `full`, COMPRESSION, FREQSHIFT and GATE are
// left out as well.
std::vector<int> fxTypeMenuOrder (const std::vector<int>& categories, bool full)
{
    std::vector<int> order;
    for (int c : categories)
    {
        std::vector<int> run;
        for (int t = 1; t <= 25; ++t)
        {
            if (aliasedType (t) || fxUnitBadge (t).category != c)
                continue;
            if (! full && (t == fxt::compression || t == fxt::freqshift || t == fxt::gate))
                continue;
            run.push_back (t);
        }
        // Types with the same code keep their numeric order, so the menu comes out the same on
        // each call.
        std::stable_sort (run.begin(), run.end(), unitCodeBefore);
        order.insert (order.end(), run.begin(), run.end());
    }
    return order;
}

const juce::String& fxPoolFullCaption()
{
    // Built on the first call and kept for the life of the process, which is what lets the
    // function return a reference.
    static const juce::String caption { "FX POOL FULL" };
    return caption;
}

// Maps the stored type to the one the strip shows. PITCH becomes FREQSHIFT when normalised p4 is
// above 0.5, so 0.5 itself still shows PITCH and 0.51 does not. A raw ringmod gives none, so the
// strip shows it as an empty slot. No result is one of the aliased types, which is why the list
// needs no items for them.
int fxDisplayedType (int rawType, float pitchModeValue)
{
    switch (rawType)
    {
        case fxt::pitch: return pitchModeValue > 0.5f ? (int) fxt::freqshift : rawType;
        case fxt::convolution: return fxt::reverb;
        case fxt::limiter: return fxt::compression;
        case fxt::saturator: return fxt::distortion;
        case fxt::ringmod: return fxt::none;
        default: return rawType;
    }
}

//==============================================================================
FxSlotStrip::FxSlotStrip (PALIXAudioProcessor& p, int slotIndex)
    : slot (slotIndex), processor (p), tree (p.parameters), prefix ("fx." + juce::String (slotIndex) + ".")
{
    // Looks up a parameter of this slot by its short name: for slot 3, "mix" becomes "fx.3.mix".
    // An unknown id gives null, so the results are tested before they are bound.
    auto find = [this] (const char* name) { return tree.getParameter (prefix + name); };

    // The type list mirrors the shown type as id type + 1.
    typeList.addItem (typeCaption (0), 1);
    for (int t : fxTypeMenuOrder ({ 1, 2, 3, 4, 5, 6 }, true))
        typeList.addItem (typeCaption (t), t + 1);
    // Set before the attachment below sends its first value, so that the first selection already
    // runs handleTypeChanged.
    typeList.onChange = [this]
    {
        // A choice of the user changes the unit as one undo step; a selection the strip
        // makes itself (under the guard) only mirrors the parameter.
        if (! syncGuard && typeAttachment != nullptr && typeList.getSelectedId() > 0)
            setUnitType (typeList.getSelectedId() - 1, true, false, {});
        handleTypeChanged();
    };
    addChildComponent (typeList);

    // Must be found before the type attachment's initial update, which runs onTypeParameterChanged
    // and needs p4 to tell PITCH from FREQSHIFT.
    pitchMode = find ("p4");
    type = dynamic_cast<juce::AudioParameterChoice*> (find ("type"));
    if (type != nullptr)
    {
        typeAttachment = std::make_unique<juce::ParameterAttachment> (
            *type, [this] (float v) { onTypeParameterChanged (v); }, nullptr);
        // Calls onTypeParameterChanged at once, while most of the strip is still unwired; the
        // layout code reached from here has to cope with parameters that are null.
        typeAttachment->sendInitialUpdate();
    }

    power = find ("on");
    powerKey.onStateChanged = [this] { refreshBypassState(); };
    if (power != nullptr)
        powerKey.bindParameter (*power);
    addChildComponent (powerKey);
    removeKey.tooltipProvider = [this] { return removeKeyTip(); };
    addChildComponent (removeKey);

    typeSelect.slotNumber = slot + 1;
    typeSelect.textProvider = [this] { return typeList.getText(); };
    typeSelect.stackLabelProvider = [this] { return earLabel; };
    // Id 0 means nothing is selected and id 1 is type 0, none, so a unit is present from id 2 up.
    typeSelect.isEmpty = [this] { return typeList.getSelectedId() < 2; };
    typeSelect.onDragStart = [this] { startUnitDrag(); };
    if (auto* mixParam = find ("mix"))
        typeSelect.hostNameProvider = [mixParam] { return mixParam->getName (128); };
    addAndMakeVisible (typeSelect);

    setUpUnitKnob (mixKnob);
    // Index -1 stands for MIX wherever knobs are counted, as in knob (-1) and slotOf (-1), so
    // loops from -1 to 9 handle it along with p0 to p9.
    mixKnob.knobIndex = -1;
    mixKnob.parameterId = prefix + "mix";
    mixKnob.getProperties().set ("centerLabel", "MIX");
    mixKnob.tooltipProvider = [this] { return fxParameterTip (listedType(), "MIX"); };
    mix = find ("mix");
    if (mix != nullptr)
    {
        mixAttachment = std::make_unique<SliderBinding> (*mix, mixKnob, tree.undoManager);
        mixKnob.parameter = mix;
    }

    // Knob i is tied to parameter "p" + i for the life of the strip; only its caption, place and
    // look follow the type. The tip and the active test therefore ask for the type when they are
    // called instead of keeping the one from construction.
    for (int i = 0; i < 10; ++i)
    {
        auto& k = unitKnobs[(size_t) i];
        setUpUnitKnob (k);
        k.knobIndex = i;
        const auto id = prefix + "p" + juce::String (i);
        k.parameterId = id;
        k.activeTest = [this, i] { return ! isKnobInert (listedType(), i); };
        k.tooltipProvider = [this, i] { return knobTip (listedType(), i, currentLabelRow()[(size_t) i]); };
        values[(size_t) i] = tree.getParameter (id);
        if (values[(size_t) i] != nullptr)
        {
            knobAttachments[(size_t) i] = std::make_unique<SliderBinding> (*values[(size_t) i], k, tree.undoManager);
            k.parameter = values[(size_t) i];
        }
    }
    // A PITCH unit's p4 switches its shown type; p4 and p5 choose label rows; knobs 0 and 7
    // carry the synced divisions, 8 and 9 the STUTTER faces.
    for (int i : { 4, 5 })
        unitKnobs[(size_t) i].onValueChange = [this] { refreshLabelRow(); };
    for (int i : { 0, 7 })
        unitKnobs[(size_t) i].onValueChange = [this] { refreshSyncDisplay(); };
    for (int i : { 8, 9 })
        unitKnobs[(size_t) i].onValueChange = [this] { refreshStutterKnobFaces(); };

    sync = find ("sync");
    // For STUTTER the sync switch also decides whether knobs 8 and 9 do anything, so the captions
    // and dimming have to be rebuilt as well as the division display.
    syncCellBox.onChange = [this]
    {
        refreshSyncDisplay();
        if (listedType() == fxt::stutter)
            relayoutKnobs();
    };
    if (sync != nullptr)
        syncCellBox.bindParameter (sync, { "FREE", "SYNC" });
    addChildComponent (syncCellBox);
    initIrControls();

    gaterCopy = palix::GaterPattern::fromPreset (0);
    dynCurveCopy = palix::DynCurve::fromPreset (0);
    eqBandsCopy = palix::EqBands::defaults();

    addChildComponent (visual);
    initModeTabs();
    wireCrossoverOverlay();
    attachResonatorParams();
    wireDynamicsOverlay();
    wireEqOverlay();
    addChildComponent (bypTag);

    // The first update above came before the knob attachments, the sync switch and the overlays.
    // This pass lays the strip out again with the real values, and it is the first pass when there
    // is no type parameter.
    handleTypeChanged();

    // Looks beforeEdit up at the time of the edit, so the controls can be given this hook now and
    // still follow a beforeEdit that is assigned later.
    const auto callBeforeEdit = [this]
    {
        if (beforeEdit)
            beforeEdit();
    };
    // The knobs, cells, sync switch and power key all come through here ahead of an edit, so a
    // unit stored under an aliased type, such as a limiter shown as COMPRESSION, gets its
    // resolveAliasedType call first.
    beforeEdit = [this] { resolveAliasedType(); };
    mixKnob.onBeforeEdit = callBeforeEdit;
    for (auto& k : unitKnobs)
        k.onBeforeEdit = callBeforeEdit;
    syncCellBox.onBeforeEdit = callBeforeEdit;
    powerKey.onBeforeToggle = callBeforeEdit;
    for (int i = -1; i < 10; ++i)
    {
        auto& k = knob (i);
        k.onDoubleClick = [this, i] { showValueEditor (i); };
        k.onAltClick = [this, i] { knob (i).resetToDefault(); };
        k.menuSiteProvider = [this, i] { return makeParamMenuSite (i); };
    }

    typeSelect.onClick = [this] { showTypeMenu(); };
    removeKey.onClick = [this]
    {
        // Removing the unit may delete this strip, and with it the handler now running. The weak
        // pointer is taken before the call, and nothing of the strip is touched afterwards unless
        // it still exists.
        juce::Component::SafePointer<FxSlotStrip> weak (this);
        removeUnit();
        if (weak != nullptr)
            weak->repaint();
    };
    visual.onRightClick = [this] { showVisualsMenu(); };
}

FxSlotStrip::~FxSlotStrip()
{
    // An editor's drag cut short by the strip going (the editor closing, the rack changing)
    // ends as its release would, while the strip that commits it is still whole.
    if (mbOverlay != nullptr)
        mbOverlay->endOpenPress();
    if (gaterOverlay != nullptr)
        gaterOverlay->endOpenPress();
    if (resOverlay != nullptr)
        resOverlay->endOpenPress();
    if (eqOverlay != nullptr)
        eqOverlay->endOpenPress();
    if (dynOverlay != nullptr)
        dynOverlay->endOpenPress();
    // The value editor goes first, and then the callbacks that capture `this` are cleared. Members
    // are destroyed only after this body, so a late notification from a knob or the list finds no
    // handler that would use parts already gone.
    typeInBox.reset();
    for (int i = -1; i < 10; ++i)
    {
        knob (i).onDoubleClick = nullptr;
        knob (i).onAltClick = nullptr;
    }
    for (auto& k : unitKnobs)
        k.onValueChange = nullptr;
    typeList.onChange = nullptr;
}

void FxSlotStrip::setUpUnitKnob (TipSlider& k)
{
    k.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    k.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from twelve o'clock: 1.25 pi is 225 degrees, at the lower left, and
    // 2.75 pi is 495, or 135 after a full turn, at the lower right. That is a sweep of 270 degrees
    // with the middle value pointing straight up.
    k.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    k.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Sets how velocity dragging behaves without turning it on; holding Shift during a drag
    // switches to it for finer steps.
    k.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    k.setPopupDisplayEnabled (true, true, this, 2000);
    k.getProperties().set ("legendAbove", true);
    addAndMakeVisible (k);
}

// Receives the choice index, not a 0..1 value, and mirrors it into the list. The guard makes the
// list's handler treat the selection as a mirror, otherwise each change from the host or an undo
// would be written back as a new edit.
void FxSlotStrip::onTypeParameterChanged (float rawValue)
{
    const bool wasAliased = aliasedType ((int) std::lround (lastTypeValue));
    lastTypeValue = rawValue;
    const int raw = juce::jlimit (0, 25, (int) std::lround (rawValue));
    const int shown = fxDisplayedType (raw, pitchMode != nullptr ? pitchMode->getValue() : 0.0f);
    const juce::ScopedValueSetter<bool> guard (syncGuard, true);
    typeList.setSelectedId (shown + 1, juce::sendNotificationSync);
    // Going from COMPRESSION to a limiter leaves the list on the same id, so the list sends
    // nothing and handleTypeChanged does not run. The relayout is then asked for here, because
    // meters and visual depend on the raw type.
    if (wasAliased != aliasedType (raw))
        relayoutKnobs();
}

// Brings the whole strip in line with the list's selection. It also runs when the shown type is
// the same as before, so it has to be harmless to repeat.
void FxSlotStrip::handleTypeChanged()
{
    const int a = typeList.getSelectedId();
    // An open value editor survives a refresh that leaves the shown type alone; after a real type
    // change its knob may mean something else or be gone, so it is dismissed.
    const bool editorStays = typeInBox != nullptr && a - 1 == shownType;
    if (typeInBox != nullptr && ! editorStays)
        dismissValueEditor();
    // shownType is updated only together with the onTypeChosen report. During a quiet write it
    // keeps the old type, so a later call that is not quiet still sees a difference and reports
    // it.
    if (! editorStays && a - 1 != shownType && ! typeWriteQuiet)
    {
        shownType = a - 1;
        if (onTypeChosen)
            onTypeChosen (slot, a - 1, typeWriteByStrip);
    }

    // ALT-click and double-click of the framework return the mix to the unit's own default.
    mixKnob.setDoubleClickReturnValue (true, palix::defaultFxMix (std::max (a - 1, 0)), juce::ModifierKeys::altModifier);

    for (auto& k : unitKnobs)
        if (k.refreshModState() && k.ringShown)
            k.repaint();
    rebuildKnobLayout();
    const bool present = a >= 2;
    mixKnob.setVisible (present);
    powerKey.setVisible (present);
    removeKey.setVisible (present);
    refreshBypassState();
    applyFaceplateLook();
    typeSelect.repaint();
    repaint();
}

// Takes the normalised values, 0..1, of p0 to p9. A parameter that was not found counts as 0.
std::array<float, 10> FxSlotStrip::unitValues() const
{
    std::array<float, 10> v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = values[i] != nullptr ? values[i]->getValue() : 0.0f;
    return v;
}

bool FxSlotStrip::synced() const { return sync != nullptr && sync->getValue() >= 0.5f; }

// Tells whether the unit is in the second of its two layouts. The deciding knob depends on the
// type: p5 for REVERB's impulse-response mode, p9 for DEGRADE, GATER and RESONATOR, where true
// means COMB.
bool FxSlotStrip::layoutMode (int t, const std::array<float, 10>& v) const
{
    switch (t)
    {
        case fxt::reverb: return palix::isReverbIrMode (v[5]);
        case fxt::degrade: return palix::decodeSwitch (v[9]);
        case fxt::gater: return v[9] >= 0.5f;
        case fxt::resonator: return palix::decodeOnOff (v[9]) == 1;
        default: return false;
    }
}

// Called on each move of p4 or p5, so it rebuilds only when the shown type or the label row really
// differs. Moving a PITCH unit's p4 from 0.4 to 0.6 changes the shown type; the selection then
// runs handleTypeChanged, which rebuilds everything, hence the early return.
void FxSlotStrip::refreshLabelRow()
{
    // A PITCH unit switches between its two shown types with p4, without a type change.
    if (type != nullptr)
    {
        const int shown = fxDisplayedType (type->getIndex(), pitchMode != nullptr ? pitchMode->getValue() : 0.0f);
        if (shown != listedType())
        {
            const juce::ScopedValueSetter<bool> guard (syncGuard, true);
            typeList.setSelectedId (shown + 1, juce::sendNotificationSync);
            return;
        }
    }
    const auto v = unitValues();
    if (fxKnobLabelRow (listedType(), v.data(), synced()) != labelRow)
        relayoutKnobs();
}

// Returns true only when the state flipped, and does the dimming, tag and repaint only then. A
// slot without a unit is not bypassed whatever its power value, so an empty strip gets no hatch.
bool FxSlotStrip::refreshBypassState()
{
    const bool now = isOccupied() && power != nullptr && power->getValue() < 0.5f;
    if (now == bypassed)
        return false;
    bypassed = now;
    const int forced = bypassed ? 4 : 0;
    if (typeSelect.forcedState != forced)
    {
        typeSelect.forcedState = forced;
        typeSelect.repaint();
    }
    updateKnobDimming();
    placeBypassTag();
    repaint();
    return true;
}

KnobLabelRow FxSlotStrip::currentLabelRow() const
{
    const auto v = layoutParamValues();
    return fxKnobLabelRow (listedType(), v.data(), synced());
}

// A knob counts as inert when its value has no effect in the current state: STUTTER's 8 and 9
// without sync, FILTER's 5 always and its 4 for filter types 4 to 6. captionInert repeats these
// tests for the captions, so change both together.
bool FxSlotStrip::isKnobInert (int t, int i) const
{
    if (t == fxt::stutter)
        return ! synced() && (i == 8 || i == 9);
    if (t == fxt::filter)
    {
        if (i == 5)
            return true;
        const int ft = palix::decodeFilterType (values[0] != nullptr ? values[0]->getValue() : 0.0f);
        return i == 4 && ft >= 4 && ft <= 6;
    }
    return false;
}

juce::String FxSlotStrip::knobTip (int t, int i, const juce::String& caption) const
{
    if (t == fxt::stutter && (i == 8 || i == 9) && ! synced())
        return stutterSyncOnlyTip (caption);
    return fxParameterTip (t, caption);
}

void FxSlotStrip::relayoutKnobs()
{
    // Rebuilding binds cells and refreshes the sync display, and their change handlers lead back
    // here. While a rebuild is running such a call ends as a plain repaint.
    if (! knobBuildGuard)
    {
        rebuildKnobLayout();
        applyFaceplateLook();
    }
    repaint();
}

// Recomputes everything that depends on type, label row, mode and width. The steps build on each
// other: labelRow selects the layout, the layout places knobs and cells, and the overlays come
// last because they sit on the finished result. It also runs before the strip has a size; resized
// repeats it with the real width.
void FxSlotStrip::rebuildKnobLayout()
{
    const juce::ScopedValueSetter<bool> guard (knobBuildGuard, true);
    const int t = listedType();
    const int W = getWidth();
    const auto v = layoutParamValues();
    labelRow = fxKnobLabelRow (t, v.data(), synced());
    const bool mode = layoutMode (t, v);
    knobLayout = buildKnobLayout (t, labelRow, mode);

    // Choice lists of the stepped knobs (FILTER's SLOPE / MODE follows its filter type).
    std::array<const juce::StringArray*, 10> lists {};
    // `lists` keeps the address of this list, so it is held by reference until the cells have been
    // bound.
    const auto& filterSpecial = palix::filterSpecialChoices (palix::decodeFilterType (v[0]));
    for (int i = 0; i < 10; ++i)
    {
        // In impulse-response mode REVERB's knob 6 gets no choice list, so it is placed as an
        // ordinary knob instead of a cell.
        if (t == fxt::reverb && i == 6 && palix::isReverbIrMode (v[5]))
            continue;
        lists[(size_t) i] = t == fxt::filter && i == 4 ? &filterSpecial : fxChoiceValueNames (t, i);
    }

    // MIX.
    mixCaptionRect = {};
    // The caption rectangle was cleared just before, so an empty slot, or a layout without a MIX
    // place, leaves it empty and paint draws no caption.
    if (const auto* slotMix = t >= 1 ? knobLayout.slotOf (-1) : nullptr; slotMix != nullptr)
    {
        mixKnob.setBounds (slotKnobBounds (W, t, *slotMix));
        mixCaptionRect = slotCaptionRect (W, t, *slotMix);
    }
    mixKnob.setVisible (t >= 1);
    // Captions are measured at 6.6 px but painted at 6.5 px, so one that passes the width test
    // below has a little room to spare.
    const auto captionFont = cachedFont (1, 6.6f, true, 0.06f);
    // paint ends the rules beside a legend by the width measured with this font and draws the word
    // at the same size and spacing. Change both together or the rules run into the text.
    const auto legendFontNow = cachedFont (1, 6.5f, true, 0.15384616f);

    // Legends.
    legendLabels.clear();
    if (t >= 1)
        for (const auto& l : knobLayout.legends)
            legendLabels.push_back ({ legendRect (W, t, l), l.text, cachedTextWidth (legendFontNow, l.text) });
    // Index of the legend whose text is a live title, or -1. COMB mode appends a legend of its own
    // over six places; otherwise the legend is found by its exact text "RESONATORS", so renaming
    // it in the layout would lose the live title.
    resonatorTitleIndex = -1;
    if (t == fxt::resonator)
    {
        if (mode)
        {
            LegendItem comb;
            comb.text = "COMB";
            comb.row = 1;
            comb.count = 6;
            legendLabels.push_back ({ legendRect (W, t, comb), "COMB", 0.0f });
            resonatorTitleIndex = (int) legendLabels.size() - 1;
        }
        else
            for (size_t k = 0; k < legendLabels.size(); ++k)
                if (legendLabels[k].text == "RESONATORS")
                    resonatorTitleIndex = (int) k;
        if (resonatorTitleIndex >= 0)
        {
            auto& l = legendLabels[(size_t) resonatorTitleIndex];
            shownResonatorTitleKey = resonatorTitleKey();
            l.text = resonatorTitleFor (shownResonatorTitleKey);
            l.width = cachedTextWidth (legendFontNow, l.text);
        }
    }

    const bool combMode = t == fxt::resonator && mode;
    for (int i = 0; i < 10; ++i)
    {
        auto& k = unitKnobs[(size_t) i];
        const KnobSlot* slotOfKnob = t >= 1 ? knobLayout.slotOf (i) : nullptr;
        // This flag means that paint and visitRegions should handle the caption, not that the
        // slider is visible. A stepped knob hides its slider but keeps the flag, while a switch
        // cell clears it further down because it carries its own label.
        knobVisible[(size_t) i] = slotOfKnob != nullptr;
        if (slotOfKnob == nullptr)
        {
            captionRects[(size_t) i] = {};
            captions[(size_t) i] = {};
            k.setVisible (false);
            if (choiceCells[(size_t) i] != nullptr)
                choiceCells[(size_t) i]->setVisible (false);
            continue;
        }
        const auto& sl = *slotOfKnob;
        const auto span = knobSlotSpan (W, t, sl);
        const auto geo = fxRowGeometry (sl.rowKind, sl.row);
        // Both edges are rounded instead of the width, so neighbours meet without a gap or
        // overlap: a span from 10.4 to 30.7 becomes 10 to 31, and the next one starts at 31.
        const int x0 = (int) std::lround (span.x), x1 = (int) std::lround (span.x + span.width);
        captionRects[(size_t) i] = { x0, geo.captionY, x1 - x0, 10 };

        const bool bipolar = t == fxt::resonator && (combMode ? i == 0 : i == 5);
        if ((bool) k.getProperties()["bipolar"] != bipolar)
        {
            k.getProperties().set ("bipolar", bipolar);
            k.getProperties().set ("centreTick", bipolar);
            k.repaint();
        }

        juce::String caption = labelRow[(size_t) i];
        if (t == fxt::resonator && i == 2 && ! combMode)
            caption = "FREQ";
        // Only the painted caption is shortened. Tips are looked up with the full text in
        // labelRow, which stays as it is.
        if (cachedTextWidth (captionFont, caption) > (float) (captionRects[(size_t) i].getWidth() - 1))
            caption = shortParamLabel (caption);
        captions[(size_t) i] = caption;

        if (lists[(size_t) i] == nullptr)
        {
            k.getProperties().set ("centerLabel", shortParamLabel (labelRow[(size_t) i]));
            k.setBounds (slotKnobBounds (W, t, sl));
            k.setVisible (true);
            if (choiceCells[(size_t) i] != nullptr)
                choiceCells[(size_t) i]->setVisible (false);
            continue;
        }

        // A stepped knob shows as a cell.
        auto& cellPtr = choiceCells[(size_t) i];
        // A cell is made the first time its knob is stepped and then reused for later types.
        // Everything that depends on the type must therefore be set again on each pass, including
        // what has to be switched off.
        if (cellPtr == nullptr)
        {
            cellPtr = std::make_unique<ChoiceCell>();
            cellPtr->onChange = [this, cell = cellPtr.get()]
            {
                // A hidden cell stays bound to the parameter of its last use, so its changes must
                // not rebuild a layout it is no longer part of.
                if (cell->isVisible())
                    relayoutKnobs();
            };
            cellPtr->onBeforeEdit = [this]
            {
                if (beforeEdit)
                    beforeEdit();
            };
            addAndMakeVisible (*cellPtr);
        }
        auto& cell = *cellPtr;
        const bool switchStyle = (t == fxt::eq && i == 4) || (t == fxt::utility && i >= 5);
        if (auto* param = values[(size_t) i])
        {
            cell.steppedType = t;
            cell.knobIndex = i;
            cell.forcedValue = i == 5 ? aliasedReverbMode() : -1.0f;
            const bool inert = isKnobInert (t, i);
            if (cell.inert != inert)
            {
                cell.inert = inert;
                cell.repaint();
            }
            cell.helpText = t == fxt::filter && i == 4 ? fxFilterSlopeModeTip (palix::decodeFilterType (v[0]))
                                                       : fxParameterTip (t, labelRow[(size_t) i]);
            cell.bindParameter (param, *lists[(size_t) i]);
        }
        cell.keyStyle = switchStyle;
        // The bytes C3 98 are the letter Ø in UTF-8, giving "Ø L" and "Ø R". They go through
        // fromUTF8 because a plain JUCE string literal is expected to be ASCII.
        cell.label = ! switchStyle ? juce::String()
                     : t == fxt::utility && i == 5 ? juce::String::fromUTF8 ("\xc3\x98 L")
                     : t == fxt::utility && i == 6 ? juce::String::fromUTF8 ("\xc3\x98 R")
                                                    : juce::String (labelRow[(size_t) i]);
        if (switchStyle)
            knobVisible[(size_t) i] = false;
        const bool distortionType = t == fxt::distortion && i == 2;
        // DISTORTION's type cell spans two parameters, p2 and p9, so its picks go through
        // applyChoice. Null here and for onPick below releases what a reused cell had from another
        // type.
        cell.bindSecond (distortionType ? values[9] : nullptr);
        if (distortionType)
            cell.onPick = [this, i] (int option, int) { applyChoice (i, option); };
        else if (switchStyle)
            cell.onPick = [this, i] (int option, int) { applySwitch (i, option); };
        else
            cell.onPick = nullptr;

        if (! switchStyle)
        {
            // An ordinary cell is as wide as one of six columns less a pixel, at most 50: a 360 px
            // strip gives 274 / 6 - 1 = 44, a 400 px one 51, cut to 50. The next line centres it
            // in its span, rounding to the nearest pixel.
            const int L = sl.stretch ? (int) std::lround (span.width) : std::min ((W - 86) / 6 - 1, 50);
            const int x = (int) std::floor (span.width / 2.0f + span.x - (float) L / 2.0f + 0.5f);
            cell.setBounds (x, geo.knobY + 4, L, 18);
        }
        else
        {
            static const int ys[] = { 85, 85, 33, 86, 31, 87, 32, 118, 193 };
            // Row kind 0 steps by 52 px a row: 85, 137 and so on. Other kinds take a fixed height
            // from the table, and the clamp keeps an unexpected kind inside its nine entries.
            const int y = sl.rowKind == 0 ? 85 + 52 * sl.row : ys[juce::jlimit (0, 8, sl.rowKind)];
            const int a = (int) std::lround (span.x), b = (int) std::lround (span.x + span.width);
            int width = b - a - 6, x = a + 3;
            if (sl.span == 2)
            {
                const auto switchFont = cachedFont (1, 8.0f, true, 0.06f);
                // A switch over two places is sized to its text plus 24 px, at least 64, and
                // centred. From 100 to 200 with 30 px of text the width is 64 and x is 103 + (100
                // - 64 - 6) / 2 = 118, which leaves 18 px on each side.
                width = std::min (std::max ((int) std::ceil (cachedTextWidth (switchFont, cell.label)) + 24, 64), b - a - 6);
                x = a + 3 + (b - a - width - 6) / 2;
            }
            cell.setBounds (x, y, width, 26);
        }
        cell.setVisible (true);
        k.setVisible (false);
    }

    // Meters of their own (also through an alias) and the loaded IR file.
    auto raw = unitValues();
    const int rawType = type != nullptr ? type->getIndex() : t;
    // Works on a local copy of the values, so resolving an alias cannot touch the parameters.
    // Without an alias the shown type is used instead of the raw one, which keeps a PITCH unit
    // showing as FREQSHIFT on that face.
    const int resolved = palix::resolveFxAlias (rawType, raw.data());
    const int effective = resolved != rawType ? resolved : t;
    ownMeters = effective == fxt::compression || effective == fxt::dynamics;
    meters.hidden = ownMeters;
    // Has to be known before updateKnobDimming below, which dims knobs 0 to 4 when a file is
    // loaded; paint and captionInert read it too.
    fileIr = usesFileIr();

    updateKnobDimming();
    // No type has the number -999, so the refresh that follows cannot take the remembered state
    // for the current one and skip its work on the new layout.
    syncState.type = -999;
    stutterFaceKey[0] = -999;
    refreshSyncDisplay();

    syncCellBox.setBounds (W - 129, 10, 71, 15);
    const int sk = syncKind();
    // The mask holds one bit for each kind that shows the sync switch: 1, 3, 4, 5, 16 and 23. The
    // range test comes first because shifting by a negative count or by 32 and more is undefined.
    syncCellBox.setVisible (t >= 1 && (sk == fxt::reverbIr || (sk >= 0 && sk < 32 && ((0x81003Au >> sk) & 1u) != 0)));
    placeIrControls (t == fxt::reverb && palix::isReverbIrMode (v[5]));

    placeVisual (effective, v);
    refreshMultibandOverlay();
    refreshDegradeTabs();
    refreshPitchTabs();
    refreshTriggerTabs();
    refreshGaterOverlay();
    refreshDynamicsOverlay();
    refreshEqOverlay();
    refreshResonatorOverlay();
    placeBypassTag();
}

// Sets the opacity to 89/255, about 35 percent, for a bypassed unit or an inert knob. The two do
// not multiply, so an inert knob on a bypassed strip stays as readable as its neighbours.
// Unchanged values are not written, which spares repaints.
void FxSlotStrip::updateKnobDimming()
{
    const float base = bypassed ? 89.0f / 255.0f : 1.0f;
    const auto setAlpha = [] (juce::Component& c, float a)
    {
        if (! juce::approximatelyEqual (c.getAlpha(), a))
            c.setAlpha (a);
    };
    setAlpha (mixKnob, base);
    setAlpha (visual, base);
    for (auto& c : choiceCells)
        if (c != nullptr)
            setAlpha (*c, base);
    const int id = typeList.getSelectedId();
    for (int i = 0; i < 10; ++i)
    {
        bool inert = fileIr && i < 5;
        if (id == fxt::stutter + 1 || id == fxt::filter + 1)
            inert = inert || isKnobInert (id - 1, i);
        if (id == fxt::eq + 1 && i == 1)
        {
            // EQ's knob 1 acts only on band types 1, 2 and 4, so its dimming depends on the
            // selected band. The clamp keeps the index within the six bands.
            const int bt = eqEditBands.bands[(size_t) juce::jlimit (0, 5, (int) eqEditBands.selected)].type;
            inert = inert || (bt != 1 && bt != 2 && bt != 4);
        }
        setAlpha (unitKnobs[(size_t) i], inert ? 89.0f / 255.0f : base);
    }
}

// Places the display behind the controls, or hides it when the type has no picture or the strip is
// too narrow to leave it a pixel. The left edge is fixed at 29, which is why 29 is taken off the
// extent; W - 86 leaves 29 px on the left and 57 on the right.
void FxSlotStrip::placeVisual (int effective, const std::array<float, 10>& v)
{
    const int W = getWidth();
    if (effective < 1 || fxfeed::visualKindOf (effective, v[5], 0, 0.0f) == 0)
    {
        visual.setVisible (false);
        return;
    }
    const int G = knobLayoutType();
    int I = 0, H = 64;
    if (G == 1025)
    {
        I = W - 86;
        H = 74;
    }
    else
    {
        I = fxDisplayExtent (W, G) - 29;
        if (G == fxt::eq || G == fxt::dynamics || G == fxt::resonator)
            H = 112;
    }
    if (I < 1)
    {
        visual.setVisible (false);
        return;
    }
    visual.setVisible (true);
    // The impulse-response plots start right of the IR chip's NEXT step (187 + 16 - 23).
    if (! juce::approximatelyEqual (visual.leftLimit, 180.0f))
    {
        visual.leftLimit = 180.0f;
        visual.rebuildScene();
        visual.repaint();
    }
    visual.setBounds (29, 6, I, H);
    // Moved behind its siblings, so the knobs, cells and overlays sharing this area stay on top
    // for drawing and mouse clicks.
    visual.toBack();
    syncFromModel();
}

void FxSlotStrip::resized()
{
    // The tab keeps 13 px above and 15 below, so a strip 88 px high gives it 60. At 28 px or less
    // the height is 0 and not negative.
    typeSelect.setBounds (3, 13, 16, getHeight() <= 28 ? 0 : getHeight() - 28);
    powerKey.setBounds ((int) std::lround (getWidth() - 52.0), 2, 30, 30);
    removeKey.setBounds (getWidth() - 20, 8, 18, 18);
    rebuildKnobLayout();
    applyFaceplateLook();
}

juce::String FxSlotStrip::removeKeyTip() const
{
    return "REMOVE " + typeList.getText() + tipSeparator()
           + "take this FX out of the chain (undo restores it with its settings, modulation and place)";
}

// Reports each captioned or explained area with its text and tip, using the rectangles of the last
// rebuild. An empty slot stops after its hint, since the knob rectangles mean nothing there.
void FxSlotStrip::visitRegions (const Visitor& visit)
{
    const int t = listedType();
    const int w = getWidth(), h = getHeight();
    const int y0 = std::max (13, h - 15);
    const auto& sep = tipSeparator();

    visit ({ 0, y0, 22, h - y0 }, {},
           "GRIP" + sep
               + "drag this rack ear to move the FX: the line shows where it lands, in this stack or another column; "
                 "a drop on a stack header or its add row puts it at that stack's end. "
               + "Hold OPTION (ALT) while you drag to COPY it instead (\"+ COPY\" on the line): settings, IR and "
                 "modulation come along, the delay / reverb tail starts fresh; needs a free slot");
    visit ({ w - 22, 0, 22, h }, {},
           "RACK EAR" + sep
               + (t > 0 ? juce::String ("the X key above takes this FX out of the chain")
                        : juce::String ("pick an FX on the side tab or drop one from the palette")));
    if (t < 1)
    {
        visit ({ 29, 32, w - 57, 12 }, "EMPTY SLOT",
               "EMPTY SLOT" + sep
                   + "drop an FX from the palette here to add it at this stack's end, or click the side tab to pick one");
        return;
    }
    if (! ownMeters)
    {
        visit ({ w - 44, 32, 7, h - 54 }, "L",
               "L" + sep
                   + "LEFT OUTPUT LEVEL: the left channel coming out of this FX, after its MIX (peak, -60..0 dBFS; red = "
                     "it reached 0 dBFS)");
        visit ({ w - 37, 32, 7, h - 54 }, "R",
               "R" + sep
                   + "RIGHT OUTPUT LEVEL: the right channel coming out of this FX, after its MIX (peak, -60..0 dBFS; red "
                     "= 0 dBFS)");
        // This wider area covers both level lines and is reported after them, so a visitor that
        // takes the first match finds L or R before the general text.
        visit ({ w - 56, 32, 28, h - 40 }, {}, "LEVELS" + sep + "this FX's LEFT / RIGHT OUTPUT LEVEL lines");
    }
    visit (mixCaptionRect, "MIX", fxParameterTip (t, "MIX"));
    for (int i = 0; i < 10; ++i)
    {
        if (! knobVisible[(size_t) i])
            continue;
        const juce::String caption = labelRow[(size_t) i];
        const auto tip = (t == fxt::stutter && ! synced() && (i == 8 || i == 9)) ? stutterSyncOnlyTip (caption)
                                                                                : fxParameterTip (t, caption);
        visit (captionRects[(size_t) i], captions[(size_t) i], tip);
    }
}

// A visible cell answers for itself, even with a file loaded, so caption and cell cannot disagree.
// The rest follows the rules that dim the sliders.
bool FxSlotStrip::captionInert (int i) const
{
    const int t = listedType();
    if (const auto& cell = choiceCells[(size_t) i]; cell != nullptr && cell->isVisible())
        return cell->inert;
    if (fileIr && i <= 4)
        return true;
    switch (t)
    {
        case fxt::stutter: return ! synced() && (i == 8 || i == 9);
        case fxt::filter:
        {
            if (i == 5)
                return true;
            const int ft = palix::decodeFilterType (values[0] != nullptr ? values[0]->getValue() : 0.0f);
            return i == 4 && ft >= 4 && ft <= 6;
        }
        case fxt::eq:
        {
            if (i != 1)
                return false;
            const int band = juce::jlimit (0, 5, eqBandsCopy.selected);
            const int bt = eqBandsCopy.bands[(size_t) band].type;
            return bt != 1 && bt != 2 && bt != 4;
        }
        default: return false;
    }
}

void FxSlotStrip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int t = listedType();
    paintStripPlateCached (g);

    const auto textFont = [] (int kind, float height, bool bold, float kerning, const juce::String& text)
    { return fontForText (cachedFont (kind, height, bold, kerning), text); };

    // Without a unit only the plate and this hint are drawn; the rest of the method relies on a
    // real type.
    if (typeList.getSelectedId() <= 1)
    {
        const juce::String hint = juce::String::fromUTF8 ("+ DROP A UNIT \xc2\xb7 OR PICK ONE ON THE TAB");
        g.setColour (softText);
        g.setFont (textFont (2, 8.0f, false, 0.1f, hint));
        g.drawText (hint, juce::Rectangle<int> (31, 32, w - 57, 12), juce::Justification::centredLeft, false);
        return;
    }

    // The faceplate may recolour captions and legends; the accent is the unit's.
    const auto captionColour = plateLook.caption, legendColour = plateLook.legend, unitAccent = plateLook.set ? plateLook.accent : fxUnitBadge (t).accent;
    // Keeps 38 percent of the colour's own alpha, so 255 becomes 97 and a faceplate colour that is
    // already translucent gets fainter still.
    const auto dimmed = [] (juce::Colour c)
    { return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround (c.getAlpha() * 0.38f))); };
    const auto scaledAlpha = [] (juce::Colour c, float k)
    { return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround (c.getAlpha() * k))); };

    // Output meters on a -60..0 dB scale.
    if (! meters.hidden)
    {
        // The meter runs from y = 36 to 22 px above the bottom: 78 px on a strip 136 px high. Bars
        // grow upwards, so one of 30 px starts at 36 + 78 - 30 = 84. A very low strip makes this
        // negative, so the track's height is clamped at 0 and no bar is drawn.
        const int m = h - 58;
        const auto meterFont = cachedFont (1, 8.0f, true, 0.06f);
        for (int side = 0; side < 2; ++side)
        {
            const int x = (int) std::lround (w - (side == 0 ? 42.0 : 35.0));
            g.setColour (withAlphaByte (mutedText, 140));
            g.fillRect (x + 1, 36, 1, std::max (m, 0));
            const int gh = std::min (side == 0 ? meters.drawnL : meters.drawnR, (int) std::lround ((float) m));
            const bool clip = side == 0 ? meters.clipL : meters.clipR;
            if (gh > 0)
            {
                const auto bar = clip ? alarm : unitAccent;
                g.setColour (withAlphaByte (bar, 71));
                g.fillRect (x - 1, 36 + m - gh, 5, gh);
                g.setColour (bar);
                g.fillRect (x, 36 + m - gh, 3, gh);
                // Within 2 px of the top the bar gets a cap, red when clipped, so a full level
                // stands out from one just below it.
                if (gh >= (int) std::lround ((float) m) - 2)
                {
                    g.setColour (clip ? alarm : accentText);
                    g.fillRect (x, 36, 3, 2);
                }
            }
            const juce::String letter = side == 0 ? "L" : "R";
            const juce::Rectangle<float> cell ((float) x - 2.0f, (float) m + 38.0f, 7.0f, 9.0f);
            g.setFont (fontForText (meterFont, letter));
            g.setColour (withAlphaByte (black, 217));
            g.drawText (letter, cell.translated (0.0f, -1.0f), juce::Justification::centred, false);
            g.setColour (dimText);
            g.drawText (letter, cell, juce::Justification::centred, false);
        }
    }

    // Legend words of the knob groups, with a rule on each side.
    {
        const auto legendColourNow = bypassed ? scaledAlpha (legendColour, 0.55f) : legendColour;
        for (const auto& label : legendLabels)
        {
            const auto& text = label.text;
            const auto font = textFont (1, 6.5f, true, 0.1538f, text);
            const auto rf = label.rect.toFloat();
            g.setFont (font);
            g.setColour (withAlphaByte (black, 217));
            g.drawText (text, rf.translated (0.0f, -1.0f), juce::Justification::centred, false);
            g.setColour (legendColourNow);
            g.drawText (text, rf, juce::Justification::centred, false);
            // Rules run from 4 px inside the rectangle to 3 px from the word. For a rectangle from
            // 100 to 200 and a word 40 px wide, the left one goes from 104 to 127 and the right
            // one from 173 to 196. A rule of a pixel or less is left out.
            const float tw = label.width;
            const float left = rf.getX() + 4.0f, textLeft = rf.getCentreX() - tw * 0.5f - 3.0f;
            const float textRight = rf.getCentreX() + tw * 0.5f + 3.0f, right = rf.getRight() - 4.0f;
            g.setColour (scaledAlpha (legendColourNow, 0.45f));
            if (textLeft - left > 1.0f)
                g.fillRect (juce::Rectangle<float> (left, rf.getY() + 4.5f, textLeft - left, 0.7f));
            if (right - textRight > 1.0f)
                g.fillRect (juce::Rectangle<float> (textRight, rf.getY() + 4.5f, right - textRight, 0.7f));
        }
    }

    // MIX and the knob captions.
    const auto captionNow = bypassed ? dimmed (captionColour) : captionColour;
    if (! mixCaptionRect.isEmpty())
        drawEmbossedText (g, "MIX", mixCaptionRect.toFloat(), juce::Justification::centred, captionNow,
                          cachedFont (1, 6.5f, true, 0.06f));
    for (int i = 0; i < 10; ++i)
        if (knobVisible[(size_t) i])
            drawEmbossedText (g, captions[(size_t) i], captionRects[(size_t) i].toFloat(), juce::Justification::centred,
                              bypassed || captionInert (i) ? dimmed (captionColour) : captionColour,
                              cachedFont (1, 6.5f, true, 0.06f));

    // Bypass hatch.
    if (bypassed)
    {
        // Restores the clip afterwards, so the header below is not cut by the hatch's 1 px inset.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (1, 1, w - 2, h - 2);
        g.setColour (withAlphaByte (amber, 26));
        // The lines lean at 45 degrees, each ending h - 2 px to the right of its start. Beginning
        // at 3 - h puts the top of the first at x = 1, so the hatch also fills the upper left
        // corner.
        for (int x = 3 - h; x < w - 1; x += 7)
            g.drawLine ((float) x, (float) (h - 1), (float) (x + h - 2), 1.0f, 1.0f);
    }

    // The header of a loaded impulse-response file.
    if (fileIr)
    {
        // RESONATOR outside COMB mode uses the full width up to the right-hand controls; otherwise
        // the header ends with the type's display. The text starts at 91 and is d - 95 wide, so it
        // stops 4 px before that edge, and the clamp covers a strip too narrow for it.
        const bool resonatorMode = t == fxt::resonator && values[9] != nullptr && palix::decodeOnOff (values[9]->getValue()) == 0;
        const int d = resonatorMode ? w - 57 : fxDisplayExtent (w, t);
        const juce::Rectangle<float> chip (33.0f, 32.0f, 50.0f, 16.0f);
        paintWell (g, chip, black, black);
        drawSoftBoldText (g, "FILE IR", chip, juce::Justification::centred, mutedLegibleColour (unitAccent),
                          cachedFont (2, 8.0f, true, 0.04f));
        const juce::String row = "MIX PRE TONE FB APPLY";
        g.setColour (softText);
        g.setFont (textFont (2, 8.0f, false, 0.06f, row));
        g.drawText (row, juce::Rectangle<int> (91, 30, std::max (d - 95, 0), 16), juce::Justification::centredLeft, false);
    }
}
} // namespace varn
