/*
 * The filter panel edits two filters that share one set of knobs, a type stepper and three slope
 * tabs, all bound to whichever filter is selected. The parameter tree is the source of truth:
 * controls write to it through host gestures, and a timer reads it back into a snapshot and
 * repaints the parts that differ, so host automation shows up the same way as a click. Child
 * controls hold no model of their own and call back into the section through function members. The
 * panel also reads and writes routing grid cells, and switches the processor's filter scope on
 * while the analyser can be seen.
 */
#include "ui/filter/FilterSection.h"

#include "engine/fx/FxModScaling.h"
#include "engine/fx/RoutingGraph.h"
#include "engine/voice/ModMatrix.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Wells.h"
#include "ui/osc/KeyMod.h"
#include "ui/route/RoutingGrid.h"

#include <cmath>

namespace varn
{
namespace
{
constexpr int numTypes = palix::numFilterTypes;

// Nodes as the filter panel sees the grid: sources A..D, FILTER01, FILTER02; destinations
// FILTER01, FILTER02, FX01, FX02, FX03, OUT.
constexpr int srcFilter1 = 4, srcFilter2 = 5;
constexpr int dstFilter1 = 0, dstFilter2 = 1, dstFx1 = 2;
constexpr int numPanelCells = 6;

// Both tables are indexed by the type parameter's value, so their order must follow the engine's
// type list. The array size comes from the engine too: a type added there without an entry here
// would leave a null pointer at the end.
const char* const shortNames[numTypes] = { "LP",     "HP",     "BP",     "NOTCH", "PEAK", "LSHLF",
                                           "HSHLF",  "AP",     "LADDER", "DIODE", "COMB", "PHASER",
                                           "RING",   "SCR LP", "SCR BP", "S&H",   "FORMANT", "VMORPH" };
const char* const specialCaptions[numTypes] = { "Spread", "Spread", "Spread", "Spread", "Spread", "Spread",
                                                "Spread", "Spread", "Shape",  "Shape",  "Damp",   "Spread",
                                                "Shape",  "Scream", "Scream", "Jitter", "Vowel",  "Tilt" };

// Covers PEAK, LSHLF and HSHLF. For these the slope tabs are drawn without a key, and the subtitle
// and summary leave the slope out.
bool isOneStage (int type) noexcept { return type >= 4 && type <= 6; }

// The text of a slope name without a trailing "dB" ("24dB" -> "24").
juce::String withoutDb (const juce::String& s)
{
    return s.endsWithIgnoreCase ("db") ? s.dropLastCharacters (2) : s;
}

// Writes one complete change, bracketed by begin and end so that a host recording automation sees
// a finished gesture. The value must already be normalised to 0..1; callers with a plain index
// pass it through convertTo0to1 first. A missing parameter is ignored.
void writeGesture (juce::RangedAudioParameter* parameter, float normalised)
{
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, const juce::Font& font,
                 juce::Colour colour, juce::Justification justification, bool ellipsis = false)
{
    g.setColour (colour);
    g.setFont (fontForText (font, text));
    g.drawText (text, r, justification, ellipsis);
}

// Builds a rectangle whose size can't go below zero. Callers subtract fixed margins from the
// component's size, which gives a negative width while the component is still unsized or very
// narrow.
juce::Rectangle<float> nonNegative (float x, float y, float w, float h) noexcept
{
    return { x, y, std::max (w, 0.0f), std::max (h, 0.0f) };
}
} // namespace

//==============================================================================
FilterVariantInfo filterVariantInfo (int type)
{
    // The clamp lets callers pass a raw parameter value without checking it: -1 reads as type 0,
    // and a value past the end reads as the last type.
    const int t = juce::jlimit (0, numTypes - 1, type);
    return { palix::filterSpecialChoices (t), specialCaptions[t] };
}

juce::String filterShortName (int type)
{
    return shortNames[juce::jlimit (0, numTypes - 1, type)];
}

juce::String slopeDisplayText (const juce::String& s)
{
    // Names that end in dB, in upper or lower case, get the longer unit, so "24dB" becomes "24
    // dB/oct". Variant names of other types pass through unchanged.
    return s.endsWithIgnoreCase ("db") ? s.dropLastCharacters (2) + " dB/oct" : s;
}

//==============================================================================
// The filter tabs.
void FilterSection::FilterTab::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (selected)
        paintSmallCap (g, { 0.0f, 0.0f, w, h });
    // The power button takes x 6 to 24, and mouseDown and visitRegions both split the tab at 24.
    // Moving the button means changing all three places.
    paintPowerButton (g, { 6.0f, h / 2.0f - 9.0f, 18.0f, 18.0f }, isOn ? isOn() : false);
    drawTextIn (g, "FILTER0" + juce::String (index + 1), nonNegative (33.0f, h / 2.0f - 10.0f, w - 35.0f, 10.0f),
                cachedFont (fontKind::barlow, 9.0f, true, 0.1f), selected ? ink : softText,
                juce::Justification::bottomLeft);
    drawTextIn (g, subtitle ? subtitle() : juce::String(), nonNegative (33.0f, h / 2.0f + 2.0f, w - 35.0f, 8.0f),
                cachedFont (fontKind::tabular, 8.0f, false, 0.04f), dimText, juce::Justification::centredLeft);
}

void FilterSection::FilterTab::mouseDown (const juce::MouseEvent& e)
{
    // Picks the callback by position, so a click on the power button toggles the filter without
    // selecting it.
    const auto& callback = e.position.x < 24.0f ? onPowerToggle : onSelect;
    if (callback)
        callback();
}

void FilterSection::FilterTab::visitRegions (const Visitor& visit)
{
    const auto t = "FILTER0" + juce::String (index + 1);
    const int h = getHeight();
    visit ({ 0, 0, 24, h }, "power", t + " POWER" + tipSeparator() + "switches this filter on / off");
    visit ({ 24, 0, getWidth() - 24, h }, "select",
           t + tipSeparator() + (summary ? summary() : juce::String()) + " \xc2\xb7 click to edit it below");
}

//==============================================================================
// The routing keys.
void FilterSection::RoutingToggle::paint (juce::Graphics& g)
{
    const int m = mode ? mode() : 0;
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto font = cachedFont (fontKind::barlow, 9.0f, true, 0.07f);
    const float keyH = std::max (h - 6.0f, 0.0f);
    // In custom wiring the mode matches neither constant, so both keys stay unlit. A click still
    // works then, and rewires the grid to the chosen layout.
    paintTextTab (g, { 3.0f, 3.0f, 46.0f, keyH }, "SERIES", m == filterRoutingSeries, font, false, accent);
    paintTextTab (g, nonNegative (52.0f, 3.0f, std::max (w - 6.0f, 0.0f) + 3.0f - 52.0f, keyH), "PARALLEL",
                  m == filterRoutingParallel, font, false, accent);
}

void FilterSection::RoutingToggle::mouseDown (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e.position.x > (float) getWidth() * 0.5f);
}

void FilterSection::RoutingToggle::visitRegions (const Visitor& visit)
{
    const int w = getWidth(), h = getHeight();
    visit ({ 0, 0, w / 2, h }, "series",
           "SERIES" + tipSeparator() + "routed oscs pass FILTER01 then FILTER02 (unlit = a custom ROUTE wiring)");
    visit ({ w / 2, 0, w - w / 2, h }, "parallel",
           "PARALLEL" + tipSeparator() + "FILTER01 and FILTER02 each filter their oscs side by side");
}

//==============================================================================
// The oscillator row.
juce::Rectangle<float> FilterSection::AbcdRow::keyBounds (int i) const
{
    // Four equal keys share the width left after a margin of 3 on each side and three gaps of 3.
    // At the laid-out width of 109 a key is (103 - 9) / 4 = 23.5 wide, and the keys start at 3,
    // 29.5, 56 and 82.5.
    const float kw = (std::max ((float) getWidth() - 6.0f, 0.0f) - 9.0f) / 4.0f;
    const float kh = std::max ((float) getHeight() - 6.0f, 0.0f);
    return { 3.0f + (kw + 3.0f) * (float) i, 3.0f, kw, kh };
}

int FilterSection::AbcdRow::keyAt (float x) const
{
    // Finds the key by counting the boundaries at or left of x, each in the middle of a gap. With
    // keys 23.5 wide the step is 26.5, so the first boundary is at 28, halfway between the end of
    // key A at 26.5 and the start of key B at 29.5. The result stays in 0..3 for any x, so a click
    // on the margin still picks the nearest key.
    const float step = keyBounds (0).getWidth() + 3.0f;
    int index = 0;
    for (int k = 1; k <= 3; ++k)
        if (x >= (float) k * step + 1.5f)
            ++index;
    return index;
}

void FilterSection::AbcdRow::paint (juce::Graphics& g)
{
    const int focused = focus ? focus() : -1;
    const auto font = cachedFont (fontKind::barlow, 9.0f, true, 0.12f);
    for (int i = 0; i < 4; ++i)
    {
        const auto key = keyBounds (i);
        const juce::String letter = juce::String::charToString ((juce::juce_wchar) ('A' + i));
        const auto oc = operatorColour (i);
        const bool lit = isLit ? isLit (i) : false;

        // A lit key always gets its cap and colour. Focus changes the letter only on an unlit key,
        // where it is drawn a little brighter than the dim default.
        if (lit || i != focused)
        {
            if (lit)
            {
                paintSmallCap (g, key);
                const auto lc = legibleOnPalette (oc);
                const auto f = fontForText (font, letter);
                // Two faint copies, half a pixel to the left and right, put a soft glow around the
                // letter. They must be drawn before the sharp one so that it ends up on top.
                drawTextIn (g, letter, key.translated (-0.5f, 0.0f), f, lc.withAlpha ((juce::uint8) 0x4c),
                            juce::Justification::centred);
                drawTextIn (g, letter, key.translated (0.5f, 0.0f), f, lc.withAlpha ((juce::uint8) 0x4c),
                            juce::Justification::centred);
                drawTextIn (g, letter, key, f, lc, juce::Justification::centred);
            }
            else
            {
                drawTextIn (g, letter, key, font, dimText, juce::Justification::centred);
            }
        }
        else
        {
            drawTextIn (g, letter, key, font, softText, juce::Justification::centred);
        }

        if (i == focused)
        {
            // The focus mark is a short bar in the oscillator's own colour, centred under the
            // letter and fainter when the key is unlit. It is drawn last so the cap doesn't cover
            // it.
            g.setColour (oc.withAlpha ((juce::uint8) (lit ? 230 : 128)));
            g.fillRect (juce::Rectangle<float> (key.getX() + key.getWidth() / 2.0f - 3.0f, key.getHeight(), 6.0f, 1.0f));
        }
    }
}

void FilterSection::AbcdRow::mouseDown (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (keyAt (e.position.x));
    repaint();
}

void FilterSection::AbcdRow::visitRegions (const Visitor& visit)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto key = keyBounds (i);
        const juce::String letter = juce::String::charToString ((juce::juce_wchar) ('A' + i));
        visit ({ juce::roundToInt (key.getX()), (int) key.getY(), juce::roundToInt (key.getWidth()),
                 juce::roundToInt (key.getHeight()) },
               "osc" + letter,
               "OSC " + letter + " \xe2\x86\x92 FILTER" + tipSeparator() + "lit = OSC " + letter
                   + " runs through the selected filter (unlit = dry to the FX)");
    }
}

//==============================================================================
// The type stepper.
void FilterSection::TypeStepper::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The label gets the full width and is drawn before the arrows, so a long type name runs
    // underneath them instead of over them.
    drawTextIn (g, label ? label() : juce::String(), { 0.0f, 0.0f, w, h },
                cachedFont (fontKind::tabular, 12.0f, true, 0.04f), brightText, juce::Justification::centred, true);
    paintArrowButton (g, { 4.0f, 3.0f, 22.0f, 20.0f }, false, pressed == -1);
    paintArrowButton (g, { w - 26.0f, 3.0f, 22.0f, 20.0f }, true, pressed == 1);
}

void FilterSection::TypeStepper::mouseDown (const juce::MouseEvent& e)
{
    // The outer 30 pixels on each side step the type and the middle opens the list. These zones
    // are wider than the drawn arrows, and visitRegions uses the same limits for the tooltips. The
    // pressed value is kept only for painting, and mouseUp clears it.
    const float x = e.position.x;
    if (x < 30.0f)
    {
        pressed = -1;
        if (step)
            step (-1);
    }
    else if (x > (float) getWidth() - 30.0f)
    {
        pressed = 1;
        if (step)
            step (1);
    }
    else if (openList)
    {
        openList();
    }
    repaint();
}

void FilterSection::TypeStepper::mouseUp (const juce::MouseEvent&)
{
    pressed = 0;
    repaint();
}

void FilterSection::TypeStepper::visitRegions (const Visitor& visit)
{
    const int w = getWidth(), h = getHeight();
    visit ({ 0, 0, 30, h }, "previous", "PREVIOUS FILTER TYPE");
    visit ({ w - 30, 0, 30, h }, "next", "NEXT FILTER TYPE");
    visit ({ 30, 0, w - 60, h }, "list", "FILTER TYPE" + tipSeparator() + "click for the full list");
}

//==============================================================================
// The slope tabs.
void FilterSection::SlopeTab::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> inner (1.0f, 2.0f, std::max (w - 2.0f, 0.0f), std::max (h - 4.0f, 0.0f));
    const auto font = cachedFont (fontKind::barlow, 8.0f, true, 0.02f);
    const auto caption = slopeDisplayText (getButtonText());
    // One-stage types have no slope to choose, so the tab looks inert: dim or muted text, no
    // accent and no hover highlight. The tab that is on still gets a cap, which shows the stored
    // slope that returns when another type is picked.
    if (oneStage)
    {
        if (getToggleState())
            paintSmallCap (g, inner);
        drawTextIn (g, caption, inner, font, getToggleState() ? dimText : mutedText, juce::Justification::centred);
    }
    else
    {
        paintTextTab (g, inner, caption, getToggleState(), font, highlighted, accent);
    }
}

juce::String FilterSection::SlopeTab::getTooltip()
{
    return tooltipFn ? tooltipFn() : juce::TextButton::getTooltip();
}

//==============================================================================
fresp::FilterState FilterSection::initialFilterState() noexcept
{
    // Neutral starting point for both the snapshot and readFilterState: filter off, fully wet and
    // the cutoff at position 1, which is 20 * 1000^1 = 20000 Hz. A field that readFilterState
    // doesn't fill keeps its value from here.
    fresp::FilterState s;
    s.on = false;
    s.type = 0;
    s.slope = 1;
    s.cutoff = 1.0f;
    s.res = 0.0f;
    s.special = 0.0f;
    s.sampleRate = 44100.0f;
    s.drive = 0.0f;
    s.mix = 1.0f;
    s.pan = 0.0f;
    s.keytrack = 0.0f;
    s.baseCutoff = -1.0f;
    s.wetGain = 1.0f;
    return s;
}

FilterSection::FilterSection (PALIXAudioProcessor& p) : processor (p), tree (p.parameters)
{
    last.filters = { initialFilterState(), initialFilterState() };

    for (int n = 0; n < 2; ++n)
    {
        // The raw value pointers are looked up once and kept, so the timer doesn't build parameter
        // ids and search the tree on each tick. A lookup can give null, so the readers check for
        // it and use a fallback.
        auto& b = bindings[(size_t) n];
        const auto prefix = "filter." + juce::String (n) + ".";
        const auto raw = [&] (const char* suffix) { return tree.getRawParameterValue (prefix + suffix); };
        b.on = raw ("on");
        b.type = raw ("type");
        b.slope = raw ("slope");
        b.special = raw ("special");
        b.cutoff = raw ("cutoff");
        b.res = raw ("res");
        b.drive = raw ("drive");
        b.mix = raw ("mix");
        b.pan = raw ("pan");
        b.keytrack = raw ("keytrack");
        // Modulation destinations are kept as plain ints. readFilterState checks them against the
        // table's range before indexing, so a parameter without a destination just gets no offset.
        const auto dest = [&] (const char* suffix) { return (int) palix::modDestinationOf (prefix + suffix); };
        b.cutoffDest = dest ("cutoff");
        b.resDest = dest ("res");
        b.driveDest = dest ("drive");
        b.mixDest = dest ("mix");
        b.panDest = dest ("pan");
        cutoffIds[(size_t) n] = prefix + "cutoff";
    }

    for (int src = 0; src < numPanelCells; ++src)
        for (int dst = 0; dst < numPanelCells; ++dst)
            cells[(size_t) src][(size_t) dst] = tree.getRawParameterValue (palix::routing::cellParamId (src, dst));

    for (int n = 0; n < 2; ++n)
    {
        auto& tab = tabs[(size_t) n];
        tab.index = n;
        // The callbacks capture this and the tab's index, not a pointer to a binding. They stay
        // valid because the tabs are members and can't outlive the section.
        tab.isOn = [this, n] { const auto* on = bindings[(size_t) n].on; return on != nullptr && on->load() > 0.5f; };
        tab.subtitle = [this, n] { return filterSubtitle (n); };
        tab.summary = [this, n] { return filterSummary (n); };
        tab.onSelect = [this, n] { selectFilter (n); };
        tab.onPowerToggle = [this, n] { togglePower (n); };
        addAndMakeVisible (tab);
    }

    routingToggle.mode = [this] { return routingMode(); };
    routingToggle.onClick = [this] (bool parallel)
    {
        // Either key rewrites the routing, which can also change which oscillators count as lit.
        // Both rows are therefore repainted at once instead of waiting for the next timer tick.
        applyRouting (parallel);
        routingToggle.repaint();
        oscRow.repaint();
    };
    addAndMakeVisible (routingToggle);

    oscRow.isLit = [this] (int i) { return isOscLit (i); };
    oscRow.onClick = [this] (int i) { toggleOscRoute (i); };
    oscRow.focus = [this] { return focusOsc; };
    addAndMakeVisible (oscRow);

    responseView.getFilterState = [this] (int n, fresp::FilterState& st)
    {
        // The wet gain belongs to the caller. readFilterState starts from a fresh state with a
        // gain of 1, so the view's value is saved first and put back after the copy.
        const auto read = readFilterState (n);
        const float wetGain = st.wetGain;
        st = read;
        st.wetGain = wetGain;
    };
    responseView.getSelectedFilter = [this] { return selectedFilter; };
    responseView.getCutoffBand = [this] (int n, ResponseView::Band& band) { readCutoffBand (n, band); };
    responseView.getAnalyserMode = [this] { return processor.getSpecMode(); };
    responseView.analyser = &analyser;
    responseView.onHandleDrag = [this] (int phase, float dCutoff, float dRes) { dragCutoffRes (phase, dCutoff, dRes); };
    addAndMakeVisible (responseView);


    keyToggle.isOn = [this] { return keyActive(); };
    keyToggle.onClick = [this] { toggleKey(); };
    keyToggle.onRightClick = [this] { showKeyMenu(); };
    addAndMakeVisible (keyToggle);

    shownSpecMode = processor.getSpecMode();
    for (int k = 0; k < 2; ++k)
    {
        auto& chip = specToggles[(size_t) k];
        // Each chip owns one bit of the analyser mode, 1 for the first and 2 for the second. A
        // click flips that bit with XOR and leaves the other alone: from mode 3, the first chip
        // gives 2. Mode 0 means both are off and stops the analyser.
        chip.bit = 1 << k;
        chip.getAnalyserMode = [this] { return processor.getSpecMode(); };
        chip.onClick = [this, k]
        {
            processor.setSpecMode (juce::jlimit (0, 3, processor.getSpecMode() ^ (1 << k)));
            syncAnalyser();
        };
        addAndMakeVisible (chip);
    }
    analyser.setSpeed (processor.getSpecSpeed());
    speedChip.getSpeed = [this] { return processor.getSpecSpeed(); };
    speedChip.onClick = [this]
    {
        // Steps through speeds 0, 1 and 2 and then back to 0. The new speed goes to the processor
        // first; syncAnalyser then sees that the analyser differs and brings it, the chip and the
        // timer in line.
        processor.setSpecSpeed ((processor.getSpecSpeed() + 1) % 3);
        syncAnalyser();
    };
    addAndMakeVisible (speedChip);
    specTimer.callback = [this] { analyserTick(); };

    typeStepper.label = [this] { return typeName (selectedFilter).toUpperCase(); };
    typeStepper.step = [this] (int delta) { stepType (delta); };
    typeStepper.openList = [this] { showTypeMenu(); };
    addAndMakeVisible (typeStepper);

    const auto& firstNames = palix::filterSpecialChoices (0);
    for (int k = 0; k < 3; ++k)
    {
        auto& tab = slopeTabs[(size_t) k];
        tab.setButtonText (k < firstNames.size() ? firstNames[k] : juce::String());
        // A click must not flip the button's own state. The lit tab comes from the slope parameter
        // through refreshSlopeTabs, so it is also right after automation or a type change.
        tab.setClickingTogglesState (false);
        tab.onClick = [this, k] { setSlope (k); };
        tab.tooltipFn = [this, k] { return slopeTip (k); };
        addAndMakeVisible (tab);
    }

    // setSize lays out the fixed children while there are no knobs yet. selectFilter then builds
    // the knobs and runs the layout again to place them. The timer starts last, once everything it
    // touches exists; 41 ms is about 24 checks a second.
    setSize (699, 267);
    selectFilter (0);
    startTimer (41);
}

FilterSection::~FilterSection()
{
    dragCutoffRes (2, 0.0f, 0.0f); // a handle drag cut short by closing still ends its gestures
    // Both timers stop before anything is torn down, so no callback can switch the filter tap back
    // on after it is disabled below.
    stopTimer();
    specTimer.stopTimer();
    auto& tap = processor.getFilterScope();
    tap.filterIndex.store (juce::jlimit (0, 1, selectedFilter));
    tap.enabled.store (false);
    knobs.clear();
    disconnectModStoreClient (*this);
}

//==============================================================================
int FilterSection::rawRounded (std::atomic<float>* value, int fallback) const
{
    // Choice parameters are stored as floats, so the value is rounded, not cut: 2.9999 must read
    // as choice 3. The fallback covers a parameter that wasn't found. The result isn't clamped;
    // callers that index a table do that themselves.
    return value != nullptr ? juce::roundToInt (value->load()) : fallback;
}

int FilterSection::typeOf (int n) const
{
    return rawRounded (bindings[(size_t) juce::jlimit (0, 1, n)].type, 0);
}

int FilterSection::slopeOf (int n) const
{
    return rawRounded (bindings[(size_t) juce::jlimit (0, 1, n)].slope, 1);
}

juce::RangedAudioParameter* FilterSection::filterParameter (int n, const char* suffix) const
{
    return tree.getParameter ("filter." + juce::String (juce::jlimit (0, 1, n)) + "." + suffix);
}

bool FilterSection::cellOn (int src, int dst) const
{
    // Anything outside the panel's 6 by 6 part of the grid reads as off, as does a cell whose
    // parameter wasn't found. A cell counts as on above 0.5.
    if (src < 0 || src >= numPanelCells || dst < 0 || dst >= numPanelCells)
        return false;
    const auto* value = cells[(size_t) src][(size_t) dst];
    return value != nullptr && value->load() > 0.5f;
}

//==============================================================================
void FilterSection::setFocusOsc (int op)
{
    focusOsc = juce::jlimit (0, 3, op);
    oscRow.repaint();
}

void FilterSection::setHoverHighlight (int op, int filter)
{
    if (op != highlightedOsc)
    {
        highlightedOsc = op;
        oscRow.repaint();
    }
    for (int n = 0; n < 2; ++n)
    {
        auto& tab = tabs[(size_t) n];
        if (tab.highlighted != (filter == n))
        {
            tab.highlighted = filter == n;
            tab.repaint();
        }
    }
}

void FilterSection::selectFilter (int n)
{
    // The knobs are bound to parameter ids, so changing the filter means building a new set. The
    // order matters from here on: the knobs must exist before refreshSlopeTabs captions the third
    // one and before resized places them. The constructor also uses this method for the first
    // build.
    selectedFilter = juce::jlimit (0, 1, n);
    tabs[0].selected = selectedFilter == 0;
    tabs[1].selected = selectedFilter == 1;

    knobs.clear();
    const auto prefix = "filter." + juce::String (selectedFilter) + ".";
    // Reads the type each time a text is needed instead of storing it. The special knob then
    // formats and parses its value for the current type, even when the type changes while the knob
    // exists.
    const auto typeNow = [this] { return typeOf (selectedFilter); };
    makeKnob (prefix + "cutoff", "Cutoff", [] (double v) { return palix::formatCutoffFromPosition (v); }, {});
    makeKnob (prefix + "res", "Res", [] (double v) { return palix::formatPercent (v); }, {});
    makeKnob (prefix + "special", "Special",
              [typeNow] (double v) { return palix::formatFilterSpecialValue (typeNow(), v); },
              [typeNow] (const juce::String& t) { return palix::parseFilterSpecialValue (typeNow(), t); });
    makeKnob (prefix + "drive", "Drive", [] (double v) { return palix::formatPercent (v); }, {});
    makeKnob (prefix + "pan", "Pan", [] (double v) { return palix::formatPan (v); }, {});
    makeKnob (prefix + "mix", "Mix", [] (double v) { return palix::formatPercent (v); }, {});

    keyToggle.filterIndex = selectedFilter;
    oscRow.repaint();
    refreshSlopeTabs();
    resized();
    repaint();
}

void FilterSection::makeKnob (const juce::String& id, const juce::String& caption,
                              std::function<juce::String (double)> text,
                              std::function<double (const juce::String&)> parser)
{
    auto cell = std::make_unique<VarnKnobCell> (tree, id, caption, std::move (text), std::move (parser));
    cell->showCaption = true;
    cell->captionHeight = 8.5f;
    cell->captionGap = -3.0f;
    cell->captionKerning = 0.06f;
    addAndMakeVisible (*cell);
    knobs.push_back (std::move (cell));
}

void FilterSection::togglePower (int n)
{
    // Flips the stored parameter value, not the drawn state. If the parameter is missing nothing
    // is written, and the repaints do no harm.
    if (auto* parameter = filterParameter (n, "on"))
        writeGesture (parameter, parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    tabs[(size_t) juce::jlimit (0, 1, n)].repaint();
    repaint (responseArea());
}

void FilterSection::dragCutoffRes (int phase, float dCutoff, float dRes)
{
    // The gestures end on the parameters they began on, whichever filter is selected by then
    // (a drag whose release never arrived ends at the next press, maybe after a switch).
    if (phase == 2 || (phase == 0 && dragCutoff != nullptr))
    {
        if (dragCutoff != nullptr)
            dragCutoff->endChangeGesture();
        if (dragRes != nullptr)
            dragRes->endChangeGesture();
        dragCutoff = dragRes = nullptr;
        if (phase == 2)
            return;
    }
    if (phase == 0)
    {
        auto* cutoff = filterParameter (selectedFilter, "cutoff");
        auto* res = filterParameter (selectedFilter, "res");
        // Both parameters are needed before either gesture begins, so a gesture can't be left open
        // on just one of them.
        if (cutoff == nullptr || res == nullptr)
            return;
        // Start values are kept in the parameter's own units. Each move is worked out from them
        // and the total distance dragged, so rounding or clamping in one move doesn't carry over
        // into the next.
        dragStartCutoff = cutoff->convertFrom0to1 (cutoff->getValue());
        dragStartRes = res->convertFrom0to1 (res->getValue());
        cutoff->beginChangeGesture();
        res->beginChangeGesture();
        dragCutoff = cutoff;
        dragRes = res;
        return;
    }
    auto* cutoff = dragCutoff;
    auto* res = dragRes;
    if (cutoff == nullptr || res == nullptr)
        return;

    const auto& cr = cutoff->getNormalisableRange();
    const auto& rr = res->getNormalisableRange();

    // Cutoff moves by a fraction of its range, while resonance needs 160 units of dRes for its
    // full range and rises as dRes falls. With ranges of 0..1 and a start of 0.5 for both, dCutoff
    // 0.1 and dRes -40 give a cutoff of 0.6 and a resonance of 0.5 + 40 / 160 = 0.75.
    const float c = juce::jlimit (cr.start, cr.end, dragStartCutoff + (cr.end - cr.start) * dCutoff);
    const float r = juce::jlimit (rr.start, rr.end, dragStartRes - (rr.end - rr.start) * dRes / 160.0f);
    cutoff->setValueNotifyingHost (cr.convertTo0to1 (c));
    res->setValueNotifyingHost (rr.convertTo0to1 (r));
    if (auto* layer = findFeedbackLayer (this))
        layer->showHint ("CUT " + cutoff->getCurrentValueAsText() + "  RES " + res->getCurrentValueAsText());
    repaint (responseArea());
}

//==============================================================================
// Type and slope.
juce::String FilterSection::typeName (int n) const
{
    return palix::filterTypeNames[juce::jlimit (0, palix::filterTypeNames.size() - 1, typeOf (n))];
}

void FilterSection::stepType (int delta)
{
    if (auto* parameter = filterParameter (selectedFilter, "type"))
    {
        // Adding the number of types keeps the sum from going negative before the remainder is
        // taken. With 18 types, stepping back from type 0 gives (-1 + 18 + 0) % 18 = 17, and
        // stepping on from 17 gives 0.
        const int next = (delta + numTypes + typeOf (selectedFilter)) % numTypes;
        writeGesture (parameter, parameter->convertTo0to1 ((float) next));
    }
    typeStepper.repaint();
    tabs[(size_t) selectedFilter].repaint();
    repaint (responseArea());
}

juce::PopupMenu FilterSection::makeTypeMenu (int currentType)
{
    juce::PopupMenu menu;
    for (int i = 0; i < numTypes; ++i)
        menu.addItem (i + 1, palix::filterTypeNames[i].toUpperCase(), true, i == currentType);
    return menu;
}

void FilterSection::showTypeMenu()
{
    auto menu = makeTypeMenu (typeOf (selectedFilter));
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu is asynchronous, so the editor may be gone by the time it closes. The safe pointer
    // then reads as null and the result is dropped.
    juce::Component::SafePointer<FilterSection> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&typeStepper), [safe] (int result)
    {
        if (safe != nullptr)
            safe->applyTypeMenuResult (result);
    });
}

void FilterSection::applyTypeMenuResult (int result)
{
    if (result == 0)
        return;
    // The choice goes to the filter selected when the menu closes, which need not be the one that
    // was selected when it opened.
    const int n = selectedFilter;
    if (auto* parameter = filterParameter (n, "type"))
        writeGesture (parameter, parameter->convertTo0to1 ((float) (result - 1)));
    typeStepper.repaint();
    tabs[(size_t) n].repaint();
    repaint (responseArea());
}

void FilterSection::setSlope (int k)
{
    if (auto* parameter = filterParameter (selectedFilter, "slope"))
        writeGesture (parameter, parameter->convertTo0to1 ((float) k));
    refreshSlopeTabs();
}

void FilterSection::refreshSlopeTabs()
{
    const int n = selectedFilter;
    const int slope = slopeOf (n);
    const int type = typeOf (n);
    // Records what the tabs now show. The timer compares these three values with the live ones and
    // calls this method again only when one differs, which is how changes from the host reach the
    // tabs.
    shownSelected = n;
    shownType = type;
    shownSlope = slope;

    const auto info = filterVariantInfo (type);
    for (int k = 0; k < 3; ++k)
    {
        auto& tab = slopeTabs[(size_t) k];
        // Types can name fewer than three variants; the spare tabs are left with an empty text.
        // The text is kept in its raw form because slopeTip passes it on, and SlopeTab turns it
        // into the longer caption when painting.
        tab.setButtonText (k < info.names.size() ? info.names[k] : juce::String());
        tab.setToggleState (slope == k, juce::dontSendNotification);
        const bool oneStage = isOneStage (type);
        if (tab.oneStage != oneStage)
        {
            tab.oneStage = oneStage;
            tab.repaint();
        }
    }
    // The third knob is the special control, whose meaning depends on the type. The size check
    // covers a call made before the knobs are built.
    if (knobs.size() >= 3)
        knobs[2]->setCaption (info.specialCaption);
}

juce::String FilterSection::filterSubtitle (int n) const
{
    const int type = juce::jlimit (0, numTypes - 1, typeOf (n));
    if (isOneStage (type))
        return filterShortName (type);
    // The slope is clamped here and then checked against the list's length as well, since the list
    // may be shorter than three. LP with the 24dB slope reads as its short name, a dot and "24".
    const int slope = juce::jlimit (0, 2, slopeOf (n));
    const auto& names = filterVariantInfo (type).names;
    return filterShortName (type) + " \xc2\xb7 " + withoutDb (slope < names.size() ? names[slope] : juce::String());
}

juce::String FilterSection::filterSummary (int n) const
{
    const int type = juce::jlimit (0, numTypes - 1, typeOf (n));
    const int slope = juce::jlimit (0, 2, slopeOf (n));
    const auto upper = palix::filterTypeNames[juce::jlimit (0, palix::filterTypeNames.size() - 1, type)].toUpperCase();
    if (isOneStage (type))
        return upper + " \xc2\xb7 one stage (slope not used)";
    const auto& names = filterVariantInfo (type).names;
    const auto tip = filterSlopeTip (type, slope, slope < names.size() ? names[slope] : juce::String());
    const auto separator = tipSeparator();
    // The slope tip starts with its own title, which would repeat the type name already placed in
    // front. Only the text after the first separator is kept, and a tip without a separator adds
    // nothing.
    const auto body = tip.contains (separator) ? tip.fromFirstOccurrenceOf (separator, false, false) : juce::String();
    return upper + " \xc2\xb7 " + body;
}

juce::String FilterSection::slopeTip (int k) const
{
    return filterSlopeTip (typeOf (selectedFilter), k, slopeTabs[(size_t) juce::jlimit (0, 2, k)].getButtonText());
}

//==============================================================================
// Routing.
int FilterSection::routingMode() const
{
    // True when the source feeds that one destination and no other. One extra cell in a filter's
    // row is enough to make the wiring custom.
    const auto rowOnlyAt = [this] (int src, int only)
    {
        for (int dst = 0; dst < numPanelCells; ++dst)
            if (cellOn (src, dst) != (dst == only))
                return false;
        return true;
    };

    bool oscIntoFilter2 = false;
    for (int osc = 0; osc < 4; ++osc)
        oscIntoFilter2 = oscIntoFilter2 || cellOn (osc, dstFilter2);

    // Series means FILTER01 feeds only FILTER02, FILTER02 feeds only FX01, and no oscillator skips
    // ahead into FILTER02. Parallel means both filters feed only FX01; there the oscillator rows
    // don't matter, so any mix of oscillators still counts.
    if (rowOnlyAt (srcFilter1, dstFilter2) && rowOnlyAt (srcFilter2, dstFx1) && ! oscIntoFilter2)
        return filterRoutingSeries;
    if (rowOnlyAt (srcFilter1, dstFx1) && rowOnlyAt (srcFilter2, dstFx1))
        return filterRoutingParallel;
    return filterRoutingCustom;
}

void FilterSection::setRoutingCell (int src, int dst, bool on)
{
    varn::setRoutingCell (tree, src, dst, on);
}

void FilterSection::applyRouting (bool parallel)
{
    // The two filter rows are written in full, so stray links to other destinations are cleared
    // and routingMode recognises the result.
    for (int dst = 0; dst < numPanelCells; ++dst)
    {
        setRoutingCell (srcFilter1, dst, dst == (parallel ? dstFx1 : dstFilter2));
        setRoutingCell (srcFilter2, dst, dst == dstFx1);
    }
    for (int osc = 0; osc < 4; ++osc)
    {
        // Whether an oscillator is filtered must be read before its cells are overwritten. One
        // that reached either filter enters FILTER01 in series, or both filters in parallel. One
        // that reached neither goes straight to FX01. For example, an oscillator that fed only
        // FILTER02 feeds only FILTER01 after a switch to series.
        const bool routed = cellOn (osc, dstFilter1) || cellOn (osc, dstFilter2);
        setRoutingCell (osc, dstFilter1, routed);
        setRoutingCell (osc, dstFilter2, parallel && routed);
        setRoutingCell (osc, dstFx1, ! routed);
    }
}

bool FilterSection::isOscLit (int i) const
{
    // In series the oscillators enter through FILTER01 and reach FILTER02 from there, so the row
    // looks the same whichever tab is selected. In the other modes it shows the links into the
    // selected filter.
    if (routingMode() == filterRoutingSeries)
        return cellOn (i, dstFilter1);
    return cellOn (i, selectedFilter == 0 ? dstFilter1 : dstFilter2);
}

void FilterSection::toggleOscRoute (int i)
{
    if (routingMode() == filterRoutingSeries)
    {
        // In series one switch decides between FILTER01 and the direct path to FX01, so the two
        // cells always end up opposite. The FILTER02 cell is held off, because turning it on would
        // make the wiring custom.
        const bool was = cellOn (i, dstFilter1);
        setRoutingCell (i, dstFilter1, ! was);
        setRoutingCell (i, dstFilter2, false);
        setRoutingCell (i, dstFx1, was);
        return;
    }
    const int dst = selectedFilter == 0 ? dstFilter1 : dstFilter2;
    // This cell must be written first, as the next line reads both filter cells back. The direct
    // path to FX01 is on only when the oscillator feeds neither filter, so removing its last
    // filter link doesn't silence it.
    setRoutingCell (i, dst, ! cellOn (i, dst));
    setRoutingCell (i, dstFx1, ! (cellOn (i, dstFilter1) || cellOn (i, dstFilter2)));
}

//==============================================================================
fresp::FilterState FilterSection::readFilterState (int n) const
{
    auto s = initialFilterState();
    const auto& b = bindings[(size_t) juce::jlimit (0, 1, n)];
    const auto load = [] (std::atomic<float>* v, float fallback) { return v != nullptr ? v->load() : fallback; };

    // Live offsets come from the processor as one table. When none is available the offsets count
    // as 0, and the curve shows the plain parameter values.
    PALIXAudioProcessor::LiveModTable live;
    const bool haveLive = processor.readLiveModulation (live);
    const auto offset = [&] (int destination)
    {
        return haveLive && destination >= 0 && destination < palix::kModDestinations ? live.offsets[(size_t) destination] : 0.0f;
    };

    s.on = load (b.on, 0.0f) > 0.5f;
    s.type = rawRounded (b.type, 0);
    s.slope = rawRounded (b.slope, 1);
    s.special = load (b.special, s.special);
    // The sample rate can be 0 before the host has prepared the processor, hence the fallback.
    const auto rate = (float) processor.getSampleRate();
    s.sampleRate = rate > 0.0f ? rate : 44100.0f;
    s.baseCutoff = load (b.cutoff, 1.0f);
    s.keytrack = load (b.keytrack, 0.0f);

    // Key tracking is centred on note 60. An octave on the 20 * 1000^x axis is about 0.1 wide,
    // which 12 / 120 matches: with full tracking, note 72 moves the cutoff by 0.1, or one octave
    // up.
    const float keyShift = (float) (processor.newestNoteNumber.load (std::memory_order_relaxed) - 60) * s.keytrack / 120.0f;
    const float cutoff = s.baseCutoff + offset (b.cutoffDest) + keyShift;
    s.cutoff = juce::jlimit (0.0f, 1.0f, cutoff);
    if (haveLive && b.cutoffDest >= 0 && b.cutoffDest < palix::kModDestinations)
        if (const float shift = live.semitones[(size_t) b.cutoffDest]; shift != 0.0f)
            s.cutoff = palix::fx::applyModShift (palix::destModSpec (b.cutoffDest), cutoff, shift);

    s.res = juce::jlimit (0.0f, 1.0f, load (b.res, 0.0f) + offset (b.resDest));
    s.drive = juce::jlimit (0.0f, 1.0f, load (b.drive, 0.0f) + offset (b.driveDest));
    s.mix = juce::jlimit (0.0f, 1.0f, load (b.mix, 1.0f) + offset (b.mixDest));
    // Pan runs from -1 to 1, twice the width of the other ranges, so the same modulation offset is
    // doubled to cover the same share of it.
    s.pan = juce::jlimit (-1.0f, 1.0f, load (b.pan, 0.0f) + 2.0f * offset (b.panDest));
    return s;
}

void FilterSection::readCutoffBand (int n, ResponseView::Band& band) const
{
    n = juce::jlimit (0, 1, n);
    const auto& b = bindings[(size_t) n];
    const float base = b.cutoff != nullptr ? b.cutoff->load() : 1.0f;
    const float k = b.keytrack != nullptr ? b.keytrack->load() : 0.0f;
    // Key tracking draws a band only above one half. At full tracking it reaches 0.3 either side
    // of the unmodulated cutoff, which is about three octaves.
    if (k > 0.5f)
    {
        band.keyBand = true;
        band.keyLow = base - 0.3f * k;
        band.keyHigh = base + 0.3f * k;
    }
    // There may be no linked store, for instance while the section has no parent. The key tracking
    // band set above is still valid then, so the method just returns.
    auto* store = linkedStore();
    if (store == nullptr)
        return;

    const auto& id = cutoffIds[(size_t) n];
    float keyDepth = 0.0f;
    // Several rows can send the key to this cutoff. The band uses the deepest one by absolute
    // value and doesn't add them up.
    for (const auto& row : store->getRows())
        if (! row.mute && row.modIdx == keySource && row.target == id)
            keyDepth = std::max (keyDepth, std::abs (row.depth));
    if (keyDepth > 0.0f)
    {
        // Depth 1 follows the key one semitone per semitone over +-36 semitones.
        const float span = keyDepth * 36.0f / (12.0f * std::log2 (1000.0f));
        band.keyLow = band.keyBand ? std::min (band.keyLow, base - span) : base - span;
        band.keyHigh = band.keyBand ? std::max (band.keyHigh, base + span) : base + span;
        band.keyBand = true;
    }
    band.colour = 0xffe2a07a;

    const int source = store->selectedSource;
    float low = 0.0f, high = 0.0f;
    bool matched = false;
    for (const auto& row : store->getRows())
    {
        // Only active rows from the selected source to this cutoff count. The key source is left
        // out because it already has its own band above.
        if (row.mute || row.target != id || source < 0 || row.modIdx != source || row.modIdx == keySource)
            continue;
        const float d = row.depth;
        // A bipolar row extends the band both ways by its depth, a unipolar one only in the
        // direction of its sign. With the cutoff at 0.4, a unipolar 0.3 and a bipolar -0.2 give
        // low -0.2 and high 0.5, so the band runs from 0.2 to 0.9. The ends aren't clamped to 0..1
        // here.
        low += row.bipolar ? -std::abs (d) : std::min (d, 0.0f);
        high += row.bipolar ? std::abs (d) : std::max (d, 0.0f);
        if (! matched)
            band.colour = modSourceColour (row.modIdx).getARGB();
        matched = true;
    }
    if (matched)
    {
        band.modBand = true;
        band.modLow = base + low;
        band.modHigh = base + high;
    }
}

bool FilterSection::sameFilterState (const fresp::FilterState& a, const fresp::FilterState& b) noexcept
{
    // Exact float comparison is intended: any change at all should redraw the curve. The wet gain
    // is left out because both sides come from initialFilterState or readFilterState, where it is
    // always 1.
    return a.on == b.on && a.type == b.type && a.slope == b.slope && a.cutoff == b.cutoff && a.res == b.res
        && a.special == b.special && a.sampleRate == b.sampleRate && a.drive == b.drive && a.mix == b.mix
        && a.pan == b.pan && a.keytrack == b.keytrack && a.baseCutoff == b.baseCutoff;
}

//==============================================================================
void FilterSection::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
}

void FilterSection::paintChrome (juce::Graphics& g)
{
    // The wells are drawn at fixed positions that match the child bounds in resized, so a control
    // that moves there needs its well moved here as well.
    paintWell (g, { 8.0f, 8.0f, 109.0f, 26.0f }, slot, slot);
    paintWell (g, { 8.0f, 42.0f, 109.0f, 22.0f }, slot, slot);
    paintWell (g, { 8.0f, 72.0f, 109.0f, 52.0f }, slot, slot);
    paintWell (g, { 125.0f, 8.0f, 374.0f, 26.0f }, lcdTop, glass);
    paintWell (g, { 504.0f, 8.0f, 187.0f, 26.0f }, slot, slot);
    paintGlass (g, responseArea().toFloat());
}

void FilterSection::paintOverChildren (juce::Graphics& g)
{
    // The sheen must lie on top of the response view, which is a child, so it can't be part of
    // paintChrome.
    paintCornerSheen (g, responseArea().toFloat());
}

void FilterSection::resized()
{
    routingToggle.setBounds (8, 8, 109, 26);
    oscRow.setBounds (8, 42, 109, 22);
    tabs[0].setBounds (11, 75, 103, 22);
    tabs[1].setBounds (11, 99, 103, 22);
    typeStepper.setBounds (125, 8, 374, 26);
    responseView.setBounds (responseArea());
    for (int k = 0; k < 3; ++k)
        slopeTabs[(size_t) k].setBounds (juce::roundToInt (506.0f + 61.333332f * (float) k), 9, 60, 24);
    // Two columns 55 apart and three rows 44 apart. The cells are 52 high, so rows overlap by 8.
    // The sixth knob, with k = 5, sits at x 64 and y 215 and ends at 267, the panel's bottom edge.
    for (size_t k = 0; k < knobs.size(); ++k)
        knobs[k]->setBounds (9 + 55 * (int) (k % 2), 127 + 44 * (int) (k / 2), 53, 52);
    keyToggle.setBounds (131, 243, 48, 15);
    specToggles[0].setBounds (553, 42, 52, 14);
    specToggles[1].setBounds (613, 42, 66, 14);
    speedChip.setBounds (493, 42, 50, 14);
    // The analyser works at the size of the plot inside the view, so this has to come after the
    // view's bounds are set.
    analyser.configure (juce::roundToInt ((float) responseView.getWidth() - 20.0f),
                        juce::roundToInt ((float) responseView.getHeight() - 30.0f));
}

void FilterSection::visibilityChanged()
{
    if (isVisible())
        startTimer (41);
    else
    {
        stopTimer();
        // With the timer stopped no later tick will notice that the panel is hidden, so this last
        // call switches the filter tap and the analyser timer off.
        syncAnalyser();
        dragCutoffRes (2, 0.0f, 0.0f); // a handle drag whose release never arrived ends here
    }
}

void FilterSection::syncAnalyser()
{
    // Brings the analyser in line with the processor's settings and the panel's visibility. It
    // only acts on differences, so the timer and the click handlers can call it freely.
    const int mode = processor.getSpecMode();
    if (mode != shownSpecMode)
    {
        shownSpecMode = mode;
        analyser.reset();
        specToggles[0].repaint();
        specToggles[1].repaint();
        responseView.repaint();
    }

    bool showing = mode != 0;
    // Walks up through the parents, since a hidden parent leaves the view's own flag set. JUCE
    // doesn't call visibilityChanged here when a parent is hidden, so it is the regular timer that
    // finds out through this loop.
    for (const juce::Component* c = &responseView; c != nullptr && showing; c = c->getParentComponent())
        showing = c->isVisible();

    auto& tap = processor.getFilterScope();
    // Runs when the tap has to go on or off, or when the selected filter changed while it is on.
    // The index is stored before the flag, so a reader that sees the tap being switched on also
    // sees which filter to take.
    if (showing != tap.enabled.load() || (showing && analysedFilter != selectedFilter))
    {
        tap.filterIndex.store (juce::jlimit (0, 1, selectedFilter));
        tap.enabled.store (showing);
        analysedFilter = selectedFilter;
        if (showing)
        {
            analyser.reset();
            // Starts reading at the current write position, so samples left from the other filter
            // or from before the pause don't enter the new spectrum.
            analyser.readPosition = tap.writeCount.load();
            analyser.discardOlder = true;
        }
    }

    if (analyser.fftIndex != processor.getSpecFft())
    {
        const int index = juce::jlimit (0, 3, processor.getSpecFft());
        if (index != analyser.fftIndex)
            analyser.setFftIndex (index);
        analyser.reset();
        if (mode != 0)
            responseView.repaint();
    }

    if (analyser.speed != processor.getSpecSpeed())
    {
        analyser.setSpeed (processor.getSpecSpeed());
        speedChip.repaint();
        // A running timer keeps its old interval, so it is restarted at the new frame rate. This
        // must follow setSpeed. A stopped timer is left alone, and the lines below start it if
        // needed.
        if (specTimer.isTimerRunning())
            specTimer.startTimer (1000 / analyser.framesPerSecond);
    }

    if (! showing)
        specTimer.stopTimer();
    else if (! specTimer.isTimerRunning())
        specTimer.startTimer (1000 / analyser.framesPerSecond);
}

void FilterSection::analyserTick()
{
    const double rate = processor.getSampleRate();
    if (analyser.tick (processor.getFilterScope(), rate > 0.0 ? rate : 44100.0, processor.getSpecMode()))
        responseView.repaint();
}

void FilterSection::parentHierarchyChanged()
{
    // The section has no parent while it is being constructed, so the connection to the modulation
    // store is made here and renewed whenever its place in the component tree changes.
    connectModStoreClient (*this, *this, *this);
}

void FilterSection::changeListenerCallback (juce::ChangeBroadcaster*)
{
    responseView.repaint();
    // Updates the key toggle at once and records the new state, so the next timer tick doesn't
    // repaint it a second time.
    if (const bool now = keyActive(); now != keyState)
    {
        keyState = now;
        keyToggle.repaint();
    }
}

void FilterSection::timerCallback()
{
    // The analyser and slope tabs come first because they keep their own record of what they show.
    // The rest is compared through the snapshot.
    syncAnalyser();
    if (selectedFilter != shownSelected || typeOf (selectedFilter) != shownType || slopeOf (selectedFilter) != shownSlope)
        refreshSlopeTabs();

    Snapshot now;
    now.filters = { readFilterState (0), readFilterState (1) };
    now.selected = selectedFilter;
    now.routingMode = routingMode();
    for (int i = 0; i < 4; ++i)
        if (isOscLit (i))
            now.litMask |= 1 << i;
    now.keyState = keyActive();

    // On the first tick there is no earlier snapshot to trust, so everything is repainted whatever
    // the comparison says.
    const bool first = ! snapshotValid;
    snapshotValid = true;
    const bool selectionChanged = first || selectedFilter != last.selected;

    // Either filter's change repaints the plot, not only the selected one's. The values include
    // live modulation, so the curves follow a moving source at the timer's rate.
    if (selectionChanged || ! sameFilterState (now.filters[0], last.filters[0])
        || ! sameFilterState (now.filters[1], last.filters[1]))
        repaint (responseArea());

    for (size_t n = 0; n < 2; ++n)
    {
        const auto &a = now.filters[n], &b = last.filters[n];
        // The tabs show only power, type and slope, so a moving cutoff doesn't redraw them.
        if (first || a.on != b.on || a.type != b.type || a.slope != b.slope)
            tabs[n].repaint();
    }
    if (selectionChanged || now.filters[(size_t) selectedFilter].type != last.filters[(size_t) selectedFilter].type)
        typeStepper.repaint();
    if (first || now.routingMode != last.routingMode)
        routingToggle.repaint();
    if (first || now.routingMode != last.routingMode || now.litMask != last.litMask || selectionChanged)
        oscRow.repaint();
    // Compares with keyState and not with the last snapshot, because changeListenerCallback may
    // have updated it since the previous tick.
    if (first || selectionChanged || now.keyState != keyState)
    {
        keyState = now.keyState;
        keyToggle.repaint();
    }

    last = now;
}
} // namespace varn
