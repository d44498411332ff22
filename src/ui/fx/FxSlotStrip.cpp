#include "ui/fx/FxSlotStrip.h"

#include "engine/fx/FxMappings.h"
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
bool aliasedType (int t) noexcept
{
    return t == fxt::convolution || t == fxt::ringmod || t == fxt::limiter || t == fxt::saturator;
}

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
    return std::strcmp (fxUnitBadge (a).code, fxUnitBadge (b).code) < 0;
}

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
    auto find = [this] (const char* name) { return tree.getParameter (prefix + name); };

    // The type list mirrors the shown type as id type + 1.
    typeList.addItem (typeCaption (0), 1);
    for (int t : fxTypeMenuOrder ({ 1, 2, 3, 4, 5, 6 }, true))
        typeList.addItem (typeCaption (t), t + 1);
    typeList.onChange = [this]
    {
        // A choice of the user writes the parameter as one host gesture; a selection the
        // strip makes itself (under the guard) only mirrors it.
        if (! syncGuard && typeAttachment != nullptr && typeList.getSelectedId() > 0)
            typeAttachment->setValueAsCompleteGesture ((float) (typeList.getSelectedId() - 1));
        handleTypeChanged();
    };
    addChildComponent (typeList);

    pitchMode = find ("p4");
    type = dynamic_cast<juce::AudioParameterChoice*> (find ("type"));
    if (type != nullptr)
    {
        typeAttachment = std::make_unique<juce::ParameterAttachment> (
            *type, [this] (float v) { onTypeParameterChanged (v); }, nullptr);
        typeAttachment->sendInitialUpdate();
    }

    power = find ("on");

    setUpUnitKnob (mixKnob);
    mixKnob.knobIndex = -1;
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
        values[(size_t) i] = tree.getParameter (id);
        if (values[(size_t) i] != nullptr)
        {
            knobAttachments[(size_t) i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, k);
            k.parameter = values[(size_t) i];
        }
    }
    // The knobs whose values choose a unit's label row relayout the strip when it changes.
    for (int i : { 4, 5, 0, 7, 8, 9 })
        unitKnobs[(size_t) i].onValueChange = [this] { refreshSyncDisplay(); };

    sync = find ("sync");

    addChildComponent (visual);

    handleTypeChanged();
}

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
    k.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    k.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    k.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    k.setPopupDisplayEnabled (true, true, this, 2000);
    k.getProperties().set ("legendAbove", true);
    addAndMakeVisible (k);
}

void FxSlotStrip::onTypeParameterChanged (float rawValue)
{
    const bool wasAliased = aliasedType ((int) std::lround (lastTypeValue));
    lastTypeValue = rawValue;
    const int raw = juce::jlimit (0, 25, (int) std::lround (rawValue));
    const int shown = fxDisplayedType (raw, pitchMode != nullptr ? pitchMode->getValue() : 0.0f);
    const juce::ScopedValueSetter<bool> guard (syncGuard, true);
    typeList.setSelectedId (shown + 1, juce::sendNotificationSync);
    if (wasAliased != aliasedType (raw))
        relayoutKnobs();
}

void FxSlotStrip::handleTypeChanged()
{
    relayoutKnobs();
    repaint();
}

std::array<float, 10> FxSlotStrip::unitValues() const
{
    std::array<float, 10> v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = values[i] != nullptr ? values[i]->getValue() : 0.0f;
    return v;
}

bool FxSlotStrip::synced() const { return sync != nullptr && sync->getValue() >= 0.5f; }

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

void FxSlotStrip::refreshSyncDisplay()
{
    // A PITCH unit switches between its two shown types with p4, without a type change.
    if (type != nullptr)
    {
        const int shown = fxDisplayedType (type->getIndex(), pitchMode != nullptr ? pitchMode->getValue() : 0.0f);
        if (shown != shownType())
        {
            const juce::ScopedValueSetter<bool> guard (syncGuard, true);
            typeList.setSelectedId (shown + 1, juce::sendNotificationSync);
            return;
        }
    }
    const auto v = unitValues();
    if (fxKnobLabelRow (shownType(), v.data(), synced()) != labelRow)
        relayoutKnobs();
}

bool FxSlotStrip::refreshBypassState()
{
    const bool now = isOccupied() && power != nullptr && power->getValue() < 0.5f;
    if (now == bypassed)
        return false;
    bypassed = now;
    for (auto& k : unitKnobs)
        k.setAlpha (bypassed ? 0.45f : 1.0f);
    mixKnob.setAlpha (bypassed ? 0.45f : 1.0f);
    repaint();
    return true;
}

void FxSlotStrip::relayoutKnobs()
{
    const int t = shownType();
    const auto v = unitValues();
    labelRow = fxKnobLabelRow (t, v.data(), synced());
    knobLayout = buildKnobLayout (t, labelRow, layoutMode (t, v));
    ownMeters = t == fxt::compression || t == fxt::dynamics;
    placeKnobs();
    placeVisual();
    repaint();
}

juce::String FxSlotStrip::captionFor (int knobIndex, const juce::String& caption, int width) const
{
    juce::String text = caption;
    if (shownType() == fxt::resonator && knobIndex == 2 && caption == "FILTER")
        text = "FREQ";
    if (cachedTextWidth (captionFont(), text) > (float) width)
        text = shortParamLabel (text);
    return text;
}

void FxSlotStrip::placeKnobs()
{
    const int w = getWidth();
    const int t = shownType();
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
    const int t = shownType();
    if (t < 1 || getWidth() <= 0)
    {
        visual.setVisible (false);
        return;
    }
    int bottom = getHeight() - 8;
    for (const auto& s : knobLayout.slots)
        if (s.rowKind == 0 || s.rowKind == 1 || s.rowKind == 7 || s.rowKind == 8)
            bottom = std::min (bottom, fxRowGeometry (s.rowKind, s.row).legendY - 3);
    const int left = 29;
    const int right = fxDisplayExtent (getWidth(), t);
    visual.setBounds (left, 14, std::max (0, right - left), std::max (0, bottom - 14));
    if (visual.snapshot.type != t)
    {
        visual.snapshot.type = t;
        visual.rebuildScene();
    }
    visual.setVisible (true);
}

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
    const int t = shownType();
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

void FxSlotStrip::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const int t = shownType();
    auto style = defaultPlateStyle();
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
        juce::Rectangle<float> along (0.0f, 0.0f, tab.getHeight() - 28.0f, tab.getWidth());
        drawSoftBoldText (g, text, along.withCentre ({ centre.x - 6.0f, centre.y }), juce::Justification::centred,
                          t >= 1 ? badge.accent : dimText, legendFont(), true);
    }

    // Rack ear (right): the stack tag.
    auto ear = b.withLeft (b.getRight() - 22.0f).reduced (2.0f, 3.0f);
    paintWell (g, ear, wellTop, wellBot);
    drawSoftBoldText (g, earLabel, ear.withHeight (14.0f).translated (0.0f, 12.0f), juce::Justification::centred,
                      accent.withAlpha (earLabel == "-" ? 0.4f : 1.0f), captionFont());

    if (t < 1)
    {
        drawSoftBoldText (g, "EMPTY SLOT", juce::Rectangle<float> (29.0f, 32.0f, b.getWidth() - 57.0f, 12.0f),
                          juce::Justification::centred, dimText, captionFont());
        return;
    }

    if (! visual.isVisible())
        paintWell (g, juce::Rectangle<float> (29.0f, 14.0f, (float) fxDisplayExtent (getWidth(), t) - 29.0f, 50.0f),
                   wellTop, wellBot);

    for (const auto& [r, text] : legendLabels)
    {
        const auto rf = r.toFloat();
        g.setColour (badge.accent.withAlpha (0.35f));
        g.fillRect (rf.withY (rf.getCentreY()).withHeight (1.0f));
        const float tw = cachedTextWidth (legendFont(), text) + 8.0f;
        const auto word = rf.withSizeKeepingCentre (std::min (tw, rf.getWidth()), rf.getHeight());
        g.setColour (plate);
        g.fillRect (word);
        drawSoftBoldText (g, text, word, juce::Justification::centred, badge.accent, legendFont());
    }
    for (int i = 0; i < 10; ++i)
        if (knobVisible[(size_t) i])
            drawSoftBoldText (g, captions[(size_t) i], captionRects[(size_t) i].toFloat(), juce::Justification::centred,
                              bypassed ? dimText : softText, captionFont());
    if (! mixCaptionRect.isEmpty())
        drawSoftBoldText (g, "MIX", mixCaptionRect.toFloat(), juce::Justification::centred, bypassed ? dimText : softText,
                          captionFont());
}
} // namespace varn
