/*
 * Builds, lays out and paints one FX slot's strip from that slot's parameters. The raw type
 * parameter is translated into a shown type and mirrored into the type list, and a change of that
 * list drives the rest: label row, knob layout, knob bounds, captions, visual and bypass look.
 * Knob moves re-enter at refreshLabelRow, which lays the strip out again only if the labels
 * changed. Painting and tip regions read the rectangles and texts that placeKnobs stored, so a
 * layout pass has to run before either shows the new state.
 */
#include "ui/fx/FxSlotStrip.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxSlot.h"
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
// Raw types that fxDisplayedType shows as another type or as none. Keep the two in step:
// onTypeParameterChanged uses this test to catch changes the type list cannot show, and
// fxTypeMenuOrder uses it to leave these types out of menus.
bool aliasedType (int t) noexcept
{
    return t == fxt::convolution || t == fxt::ringmod || t == fxt::limiter || t == fxt::saturator;
}

// An index outside the name table gives an empty string rather than an out-of-range read.
juce::String typeCaption (int t)
{
    if (t == fxt::freqshift)
        return "PITCH";
    return juce::isPositiveAndBelow (t, palix::fxTypeNames.size()) ? palix::fxTypeNames[t] : juce::String();
}

juce::Font legendFont() { return cachedFont (1, 7.0f, true, 0.12f); }
juce::Font captionFont() { return cachedFont (1, 8.0f, true, 0.04f); }
} // namespace

//==============================================================================
bool unitCodeBefore (int a, int b)
{
    // Two types with equal codes are neither before the other, which keeps this a valid ordering
    // for the sort in fxTypeMenuOrder.
    return std::strcmp (fxUnitBadge (a).code, fxUnitBadge (b).code) < 0;
}

// Walks the categories in the caller's order and sorts each run on its own, so codes ascend within
// a category but not across the result. With { 2, 1 } the units of category 2 come first, whatever
// their codes. A category passed twice appears twice.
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
            // The short menu drops these three. The strip's own list asks for the full order
            // because its selection must be able to land on any shown type, freqshift included.
            if (! full && (t == fxt::compression || t == fxt::freqshift || t == fxt::gate))
                continue;
            run.push_back (t);
        }
        // Being stable, the sort leaves units with equal codes in ascending type number.
        std::stable_sort (run.begin(), run.end(), unitCodeBefore);
        order.insert (order.end(), run.begin(), run.end());
    }
    return order;
}

const juce::String& fxPoolFullCaption()
{
    static const juce::String caption { "FX POOL FULL" };
    return caption;
}

int fxDisplayedType (int rawType, float pitchModeValue)
{
    switch (rawType)
    {
        // The comparison is strict: a pitch unit with p4 at 0.5 stays pitch, at 0.51 it shows as
        // freqshift. The stored raw type is not touched.
        case fxt::pitch: return pitchModeValue > 0.5f ? (int) fxt::freqshift : rawType;
        case fxt::convolution: return fxt::reverb;
        case fxt::limiter: return fxt::compression;
        case fxt::saturator: return fxt::distortion;
        // A slot holding this type therefore looks empty although its raw type is not 0.
        case fxt::ringmod: return fxt::none;
        default: return rawType;
    }
}

//==============================================================================
FxSlotStrip::FxSlotStrip (PALIXAudioProcessor& p, int slotIndex)
    : slot (slotIndex), processor (p), tree (p.parameters), prefix ("fx." + juce::String (slotIndex) + ".")
{
    // Slot 3 turns "p4" into "fx.3.p4". An id the tree does not know gives nullptr, which is why
    // the parameters found here are tested before use.
    auto find = [this] (const char* name) { return tree.getParameter (prefix + name); };

    // The type list mirrors the shown type as id type + 1.
    typeList.addItem (typeCaption (0), 1);
    // JUCE keeps item id 0 for "nothing selected", so type 0 needs id 1 and the others shift with
    // it.
    for (int t : fxTypeMenuOrder ({ 1, 2, 3, 4, 5, 6 }, true))
        typeList.addItem (typeCaption (t), t + 1);
    typeList.onChange = [this]
    {
        // A choice of the user writes the parameter as one host gesture; a selection the
        // strip makes itself (under the guard) only mirrors it.
        if (! syncGuard && typeAttachment != nullptr && typeList.getSelectedId() > 0)
            typeAttachment->setValueAsCompleteGesture ((float) (typeList.getSelectedId() - 1));
        // Runs for a user's choice and for a mirrored one, so both end in the same layout.
        handleTypeChanged();
    };
    addChildComponent (typeList);

    // Must be looked up before the type attachment sends its initial update, since that callback
    // reads p4 to decide between the two pitch faces.
    pitchMode = find ("p4");
    type = dynamic_cast<juce::AudioParameterChoice*> (find ("type"));
    if (type != nullptr)
    {
        typeAttachment = std::make_unique<juce::ParameterAttachment> (
            *type, [this] (float v) { onTypeParameterChanged (v); }, nullptr);
        // Selects the slot's current type at once, under the guard, so nothing is written back.
        // The knob parameters below are not looked up yet at this point; the handleTypeChanged
        // call that ends the constructor covers them.
        typeAttachment->sendInitialUpdate();
    }

    power = find ("on");

    setUpUnitKnob (mixKnob);
    // A negative index stands for MIX, the same convention the slots of the knob layout use in
    // placeKnobs.
    mixKnob.knobIndex = -1;
    mixKnob.parameterId = prefix + "mix";
    mixKnob.getProperties().set ("centerLabel", "MIX");
    mix = find ("mix");
    if (mix != nullptr)
    {
        mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, prefix + "mix", mixKnob);
        mixKnob.parameter = mix;
    }

    for (int i = 0; i < 10; ++i)
    {
        auto& k = unitKnobs[(size_t) i];
        setUpUnitKnob (k);
        k.knobIndex = i;
        const auto id = prefix + "p" + juce::String (i);
        k.parameterId = id;
        values[(size_t) i] = tree.getParameter (id);
        // A slider attachment needs an existing parameter. Where there is none the knob stays
        // unattached and unitValues reads it as 0.
        if (values[(size_t) i] != nullptr)
        {
            knobAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, k);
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

    gaterCopy = palix::GaterPattern::fromPreset (0);
    dynCurveCopy = palix::DynCurve::fromPreset (0);
    eqBandsCopy = palix::EqBands::defaults();

    // Added hidden, because placeVisual decides from the shown type whether it appears.
    addChildComponent (visual);
    addChildComponent (bypTag);

    // Repeats the full pass now that all knob parameters are known, so labels and layout rest on
    // their real values.
    handleTypeChanged();
}

// The callbacks capture this strip. Clearing them first keeps a late slider or list notification
// from calling into it while its members are being destroyed.
FxSlotStrip::~FxSlotStrip()
{
    for (auto& k : unitKnobs)
        k.onValueChange = nullptr;
    typeList.onChange = nullptr;
}

void FxSlotStrip::setUpUnitKnob (TipSlider& k)
{
    k.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    k.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // JUCE measures these angles clockwise from twelve o'clock: 1.25 pi is 225 degrees and 2.75 pi
    // is 495, a sweep of 270 degrees with the middle value pointing straight up.
    k.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    k.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Shift is the key that swaps between the normal and the velocity-sensitive drag; the first
    // three numbers are the sensitivity, threshold and offset of the latter.
    k.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    k.setPopupDisplayEnabled (true, true, this, 2000);
    k.getProperties().set ("legendAbove", true);
    addAndMakeVisible (k);
}

void FxSlotStrip::onTypeParameterChanged (float rawValue)
{
    // Has to be read before lastTypeValue is overwritten on the next line.
    const bool wasAliased = aliasedType ((int) std::lround (lastTypeValue));
    lastTypeValue = rawValue;
    const int raw = juce::jlimit (0, 25, (int) std::lround (rawValue));
    const int shown = fxDisplayedType (raw, pitchMode != nullptr ? pitchMode->getValue() : 0.0f);
    // The guard stops the list's change handler from writing the mirrored type back to the
    // parameter. It works only because the selection notifies synchronously; an asynchronous
    // notification would arrive after the guard had been released.
    const juce::ScopedValueSetter<bool> guard (syncGuard, true);
    typeList.setSelectedId (shown + 1, juce::sendNotificationSync);
    // Going from compression to limiter changes the raw type but not the shown one, so the list
    // stays on the same id and sends no change. This is the relayout for such a case.
    if (wasAliased != aliasedType (raw))
        relayoutKnobs();
}

void FxSlotStrip::handleTypeChanged()
{
    const int a = typeList.getSelectedId();
    // With nothing selected the id is 0 and a - 1 is -1, hence the clamp to 0 for the mix default
    // below. Under typeWriteQuiet the whole block is skipped, so shownType keeps its old value
    // too.
    if (a - 1 != shownType && ! typeWriteQuiet)
    {
        // Stored before the callback runs, so a nested call arriving from the callback does not
        // report the same type again.
        shownType = a - 1;
        if (onTypeChosen)
            onTypeChosen (slot, a - 1, typeWriteByStrip);
    }

    // ALT-click and double-click of the framework return the mix to the unit's own default.
    mixKnob.setDoubleClickReturnValue (true, palix::defaultFxMix (std::max (a - 1, 0)), juce::ModifierKeys::altModifier);

    relayoutKnobs();
    refreshSyncDisplay();
    // Returns early when the bypass state is unchanged, so the tag placement and repaint below are
    // still needed for a change of type alone.
    refreshBypassState();
    placeBypassTag();
    repaint();
}

// Values are the host's normalised 0..1 figures, not the units shown to the user; the label and
// layout decisions all work on that scale.
std::array<float, 10> FxSlotStrip::unitValues() const
{
    std::array<float, 10> v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = values[i] != nullptr ? values[i]->getValue() : 0.0f;
    return v;
}

bool FxSlotStrip::synced() const { return sync != nullptr && sync->getValue() >= 0.5f; }

// Picks between two knob arrangements of the same type from its mode knob, p5 for reverb and p9
// for the others. For the gater, p9 at 0.5 gives true and 0.49 gives false.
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

void FxSlotStrip::refreshLabelRow()
{
    // A PITCH unit switches between its two shown types with p4, without a type change.
    if (type != nullptr)
    {
        const int shown = fxDisplayedType (type->getIndex(), pitchMode != nullptr ? pitchMode->getValue() : 0.0f);
        if (shown != listedType())
        {
            const juce::ScopedValueSetter<bool> guard (syncGuard, true);
            // The selection change runs handleTypeChanged, which already lays out the strip, so
            // the method returns instead of comparing labels as well.
            typeList.setSelectedId (shown + 1, juce::sendNotificationSync);
            return;
        }
    }
    const auto v = unitValues();
    // This runs on every step of a drag. Comparing with the stored row limits the costly layout to
    // moves that really change a label.
    if (fxKnobLabelRow (listedType(), v.data(), synced()) != labelRow)
        relayoutKnobs();
}

// Returns true only if the state flipped, in which case the knobs, tag and plate have been
// refreshed. An empty slot never counts as bypassed, and a power value of exactly 0.5 counts as
// on.
bool FxSlotStrip::refreshBypassState()
{
    const bool now = isOccupied() && power != nullptr && power->getValue() < 0.5f;
    if (now == bypassed)
        return false;
    bypassed = now;
    for (auto& k : unitKnobs)
        k.setAlpha (bypassed ? 0.45f : 1.0f);
    mixKnob.setAlpha (bypassed ? 0.45f : 1.0f);
    placeBypassTag();
    repaint();
    return true;
}

void FxSlotStrip::relayoutKnobs()
{
    const int t = listedType();
    const auto v = unitValues();
    // The order matters: the label row feeds the knob layout, and both must be current before
    // placeKnobs and placeVisual read them.
    labelRow = fxKnobLabelRow (t, v.data(), synced());
    knobLayout = buildKnobLayout (t, labelRow, layoutMode (t, v));
    // These two types go without the strip's own L and R lines; paint and visitRegions both follow
    // this decision.
    ownMeters = t == fxt::compression || t == fxt::dynamics;
    meters.hidden = ownMeters;
    fileIr = usesFileIr();
    placeKnobs();
    placeVisual();
    repaint();
}

juce::String FxSlotStrip::captionFor (int knobIndex, const juce::String& caption, int width) const
{
    juce::String text = caption;
    if (listedType() == fxt::resonator && knobIndex == 2 && caption == "FILTER")
        text = "FREQ";
    // The short form is used only when the full word does not fit the given width.
    if (cachedTextWidth (captionFont(), text) > (float) width)
        text = shortParamLabel (text);
    return text;
}

void FxSlotStrip::placeKnobs()
{
    const int w = getWidth();
    const int t = listedType();
    // Everything is cleared and hidden first, because the layout loop only shows what the current
    // type uses. Without this, knobs, captions and tip areas of the previous type would remain. An
    // empty slot stops at this cleared state.
    knobVisible.fill (false);
    for (auto& r : captionRects)
        r = {};
    for (auto& c : captions)
        c.clear();
    mixCaptionRect = {};

    mixKnob.setVisible (false);
    for (auto& k : unitKnobs)
        k.setVisible (false);

    if (t >= 1)
    {
        for (const auto& s : knobLayout.slots)
        {
            auto& k = knob (s.knob);
            k.setBounds (slotKnobBounds (w, t, s));
            k.setVisible (true);
            const auto rect = slotCaptionRect (w, t, s);
            if (s.knob < 0)
                mixCaptionRect = rect;
            else
            {
                knobVisible[(size_t) s.knob] = true;
                captionRects[(size_t) s.knob] = rect;
                captions[(size_t) s.knob] = captionFor (s.knob, labelRow[(size_t) s.knob], rect.getWidth());
            }
        }
    }

    legendLabels.clear();
    if (t >= 1)
        for (const auto& l : knobLayout.legends)
            legendLabels.emplace_back (legendRect (w, t, l), l.text);
}

void FxSlotStrip::placeVisual()
{
    // The visual fills the space above the knob rows of the unit: from below the strip's top
    // edge to the first legend of an ordinary row, and to the end of the unit's display.
    const int t = listedType();
    if (t < 1 || getWidth() <= 0)
    {
        visual.setVisible (false);
        return;
    }
    int bottom = getHeight() - 8;
    // Only these row kinds push the visual's lower edge up. In a strip 200 high the edge starts at
    // 192; a row whose legend sits at 120 moves it to 117, and the visual is then 117 - 14 = 103
    // high.
    for (const auto& s : knobLayout.slots)
        if (s.rowKind == 0 || s.rowKind == 1 || s.rowKind == 7 || s.rowKind == 8)
            bottom = std::min (bottom, fxRowGeometry (s.rowKind, s.row).legendY - 3);
    const int left = 29;
    const int right = fxDisplayExtent (getWidth(), t);
    visual.setBounds (left, 14, std::max (0, right - left), std::max (0, bottom - 14));
    visual.setVisible (fxfeed::visualKindOf (t, 0.5f, 0, 0.0f) != 0);
    syncFromModel();
}

// A new size leaves the knob layout itself valid; only bounds, shortened captions and the visual
// depend on the width and height.
void FxSlotStrip::resized()
{
    placeKnobs();
    placeVisual();
}

juce::String FxSlotStrip::removeKeyTip() const
{
    return "REMOVE " + typeList.getText() + tipSeparator()
           + "take this FX out of the chain (undo restores it with its settings, modulation and place)";
}

void FxSlotStrip::visitRegions (const Visitor& visit)
{
    const int t = listedType();
    const int w = getWidth(), h = getHeight();
    // The grip is the lowest 15 pixels of the left ear but never starts above 13: a height of 120
    // gives 105, a height of 20 gives 13 and leaves 7 pixels.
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
        // These two areas follow the meter positions in paint, whose bars start at w - 42 and w -
        // 35; move them together.
        visit ({ w - 44, 32, 7, h - 54 }, "L",
               "L" + sep
                   + "LEFT OUTPUT LEVEL: the left channel coming out of this FX, after its MIX (peak, -60..0 dBFS; red = "
                     "it reached 0 dBFS)");
        visit ({ w - 37, 32, 7, h - 54 }, "R",
               "R" + sep
                   + "RIGHT OUTPUT LEVEL: the right channel coming out of this FX, after its MIX (peak, -60..0 dBFS; red "
                     "= 0 dBFS)");
        visit ({ w - 56, 32, 28, h - 40 }, {}, "LEVELS" + sep + "this FX's LEFT / RIGHT OUTPUT LEVEL lines");
    }
    visit (mixCaptionRect, "MIX", fxParameterTip (t, "MIX"));
    for (int i = 0; i < 10; ++i)
    {
        if (! knobVisible[(size_t) i])
            continue;
        // The tip is looked up by the full label, while the region carries the caption as drawn,
        // which may be shortened.
        const juce::String caption = labelRow[(size_t) i];
        const auto tip = (t == fxt::stutter && ! synced() && (i == 8 || i == 9)) ? stutterSyncOnlyTip (caption)
                                                                                : fxParameterTip (t, caption);
        visit (captionRects[(size_t) i], captions[(size_t) i], tip);
    }
}

void FxSlotStrip::paintStaticPlate (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const int t = listedType();
    auto style = defaultPlateStyle();
    // A quarter of the shorter side, capped at 12: a strip 24 high passes 6, one 100 high passes
    // 12.
    paintPlate (g, b, juce::jlimit (0.0f, 12.0f, std::min (b.getWidth(), b.getHeight()) * 0.25f), style);

    // Side tab (left ear): slot number on top, the unit's name running up the ear.
    const auto badge = fxUnitBadge (t);
    auto tab = b.withWidth (22.0f).reduced (2.0f, 3.0f);
    paintWell (g, tab, wellTop, wellBot);
    drawTabularText (g, juce::String (slot + 1), tab.withHeight (12.0f), juce::Justification::centred, 8.0f, softText);
    {
        juce::Graphics::ScopedSaveState save (g);
        const auto centre = tab.getCentre();
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        const auto text = t >= 1 ? typeList.getText() : juce::String ("EMPTY");
        // Width and height are swapped because the text is laid out before the quarter turn. In
        // turned coordinates the shift of -6 in x moves the name 6 pixels down, so its box starts
        // 20 below the tab's top and clears the slot number.
        juce::Rectangle<float> along (0.0f, 0.0f, tab.getHeight() - 28.0f, tab.getWidth());
        drawSoftBoldText (g, text, along.withCentre ({ centre.x - 6.0f, centre.y }), juce::Justification::centred,
                          t >= 1 ? badge.accent : dimText, legendFont(), true);
    }

    // Rack ear (right): the stack tag.
    auto ear = b.withLeft (b.getRight() - 22.0f).reduced (2.0f, 3.0f);
    paintWell (g, ear, wellTop, wellBot);
    drawSoftBoldText (g, earLabel, ear.withHeight (14.0f).translated (0.0f, 12.0f), juce::Justification::centred,
                      accent.withAlpha (earLabel == "-" ? 0.4f : 1.0f), captionFont());
}

// Tells whether a knob has no effect in the unit's present mode. Only the caption is dimmed for
// it; nothing here disables the knob.
bool FxSlotStrip::captionInert (int i) const
{
    const int t = listedType();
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
            // The selected band is used as an array index, so it is held to 0..5 first.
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
    paintStaticPlate (g);

    const auto textFont = [] (int kind, float height, bool bold, float kerning, const juce::String& text)
    { return fontForText (cachedFont (kind, height, bold, kerning), text); };

    // Covers both id 0, nothing selected, and id 1, the empty type.
    if (typeList.getSelectedId() <= 1)
    {
        const juce::String hint = juce::String::fromUTF8 ("+ DROP A UNIT \xc2\xb7 OR PICK ONE ON THE TAB");
        g.setColour (softText);
        g.setFont (textFont (2, 8.0f, false, 0.1f, hint));
        g.drawText (hint, juce::Rectangle<int> (31, 32, w - 57, 12), juce::Justification::centredLeft, false);
        return;
    }

    const auto badge = fxUnitBadge (t);
    const juce::Colour captionColour { 0xffc3bdb8 }, legendColour { 0xffa8a198 };
    const auto dimmed = [] (juce::Colour c)
    { return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround (c.getAlpha() * 0.38f))); };
    // Scales the colour's own alpha, so calls can be stacked: an opaque legend becomes 140 at 0.55
    // when bypassed, and its rules then 63 at 0.45.
    const auto scaledAlpha = [] (juce::Colour c, float k)
    { return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround (c.getAlpha() * k))); };

    // Output meters on a -60..0 dB scale.
    if (! meters.hidden)
    {
        // The track starts at 36 and leaves 22 pixels below it for the letter: a height of 158
        // gives a track of 100, ending at 136, with the letter at 138.
        const int m = h - 58;
        const auto meterFont = cachedFont (1, 8.0f, true, 0.06f);
        for (int side = 0; side < 2; ++side)
        {
            const int x = (int) std::lround (w - (side == 0 ? 42.0 : 35.0));
            g.setColour (withAlphaByte (mutedText, 140));
            g.fillRect (x + 1, 36, 1, std::max (m, 0));
            // The drawn level is a pixel height, so it is cut to the track in case the strip has
            // become shorter since it was set.
            const int gh = std::min (side == 0 ? meters.drawnL : meters.drawnR, (int) std::lround ((float) m));
            const bool clip = side == 0 ? meters.clipL : meters.clipR;
            if (gh > 0)
            {
                const auto bar = clip ? alarm : badge.accent;
                g.setColour (withAlphaByte (bar, 71));
                g.fillRect (x - 1, 36 + m - gh, 5, gh);
                g.setColour (bar);
                g.fillRect (x, 36 + m - gh, 3, gh);
                // Within two pixels of the top the bar gets a cap, so on a track of 100 it appears
                // from 98.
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
        for (const auto& [r, text] : legendLabels)
        {
            const auto font = textFont (1, 6.5f, true, 0.1538f, text);
            const auto rf = r.toFloat();
            g.setFont (font);
            g.setColour (withAlphaByte (black, 217));
            g.drawText (text, rf.translated (0.0f, -1.0f), juce::Justification::centred, false);
            g.setColour (legendColourNow);
            g.drawText (text, rf, juce::Justification::centred, false);
            const float tw = cachedTextWidth (font, text);
            const float left = rf.getX() + 4.0f, textLeft = rf.getCentreX() - tw * 0.5f - 3.0f;
            const float textRight = rf.getCentreX() + tw * 0.5f + 3.0f, right = rf.getRight() - 4.0f;
            g.setColour (scaledAlpha (legendColourNow, 0.45f));
            // A rule is drawn only if more than one pixel is left. For a 100 wide legend with 40
            // wide text, the left rule runs from 4 to 27 and the right one from 73 to 96.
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
        // The diagonals begin and end beyond the strip's sides, so they are clipped to one pixel
        // inside its edge.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (1, 1, w - 2, h - 2);
        g.setColour (withAlphaByte (amber, 26));
        // Each line rises at 45 degrees. Starting at 3 - h makes the first one end at x = 1 on the
        // top edge, so the hatch covers the upper left corner too.
        for (int x = 3 - h; x < w - 1; x += 7)
            g.drawLine ((float) x, (float) (h - 1), (float) (x + h - 2), 1.0f, 1.0f);
    }

    // The header of a loaded impulse-response file.
    if (fileIr)
    {
        const bool resonatorMode = t == fxt::resonator && values[9] != nullptr && palix::decodeOnOff (values[9]->getValue()) == 0;
        const int d = resonatorMode ? w - 57 : fxDisplayExtent (w, t);
        const juce::Rectangle<float> chip (33.0f, 32.0f, 50.0f, 16.0f);
        paintWell (g, chip, black, black);
        drawSoftBoldText (g, "FILE IR", chip, juce::Justification::centred, mutedLegibleColour (badge.accent),
                          cachedFont (2, 8.0f, true, 0.04f));
        const juce::String row = "MIX PRE TONE FB APPLY";
        g.setColour (softText);
        g.setFont (textFont (2, 8.0f, false, 0.06f, row));
        // The text starts 8 pixels after the chip and ends 4 before d. With the resonator's d at a
        // width of 400, that is 343, so the row runs from 91 to 339.
        g.drawText (row, juce::Rectangle<int> (91, 30, std::max (d - 95, 0), 16), juce::Justification::centredLeft, false);
    }
}
} // namespace varn
