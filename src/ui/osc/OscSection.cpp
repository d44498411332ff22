/*
 * Keeps one operator's strip in step with its parameters. Attachments for tuning, source and noise
 * colour call small handlers that cache what they mean for the view, and painting, hover, dimming
 * and tip regions read that state. A click on a tab writes the tuning parameter, and the knob pair
 * is rebuilt once, whether the attachment or the click handler gets there first. The two link
 * indicators listen to their own parameters and pass clicks up through onOpenLink. Layout, tab
 * drawing and tip regions use matching pixel positions, so a change to one has to be carried into
 * the others.
 */
#include "ui/osc/OscSection.h"
#include "ui/osc/SourcePanel.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "ui/base/AttachedSlider.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"
#include "ui/base/Wells.h"

#include <array>
#include <cmath>

namespace varn
{
namespace
{
// Indexed like palix::fixedMultiplierNames, so both have to keep the same order and length. Entry
// 0 is zero and must stay out of the logarithms in parseMultiplierText.
constexpr std::array<double, 6> multipliers { 0.0, 0.001, 0.01, 0.1, 1.0, 10.0 };
constexpr int unityMultiplier = 4;

// Turns a parameter value into an index: 2.6 in the range 0..2 rounds to 3 and is clamped to 2.
// NaN and infinity give low, because converting them to int is undefined.
int roundedClamped (double value, int low, int high)
{
    if (! std::isfinite (value))
        return low;
    return juce::jlimit (low, high, (int) palix::roundHalfAway (value));
}

// The kind label and the source note of a tab tip, for the pitched sources 3..7.
struct SourceTipText
{
    // Both point at string literals holding raw UTF-8 bytes, so they go through utf8() before they
    // are joined to a juce::String.
    const char* kind;
    const char* note;
};

// Kinds outside 3..7 give empty strings, which lets the caller append both parts without a check.
SourceTipText sourceTipText (int pitchedKind)
{
    switch (pitchedKind)
    {
        case 3: return { " \xc2\xb7 PLUCK", " \xc2\xb7 the PLUCK string is tuned to this pitch" };
        case 4: return { " \xc2\xb7 FORMANT", " \xc2\xb7 the FORMANT saw plays this pitch (the vowel stays put)" };
        case 5: return { " \xc2\xb7 SAMPLE", " \xc2\xb7 the file plays at this pitch against its ROOT note" };
        case 6: return { " \xc2\xb7 GRANULAR", " \xc2\xb7 the file plays at this pitch against its ROOT note" };
        case 7: return { " \xc2\xb7 WAVETABLE", " \xc2\xb7 the WAVETABLE plays this pitch (POS / WARP / SPREAD stay put)" };
        default: return { "", "" };
    }
}

const char* modeHelp (int mode)
{
    switch (mode)
    {
        case 1: return "pitch = the played note + OCT octaves + SEMI semitones";
        case 2: return "fixed pitch: MULTI \xc3\x97 FREQ in HZ, ignores the key";
        default: return "pitch = the played note \xc3\x97 COARSE + FINE";
    }
}

// juce::String's plain char constructor expects ASCII, so literals with a middle dot or a
// multiplication sign have to be decoded here.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

} // namespace

//==============================================================================
juce::String multiplierName (double value)
{
    return palix::fixedMultiplierNames[roundedClamped (value, 0, 5)];
}

int parseMultiplierText (const juce::String& text)
{
    auto normalised = palix::normaliseValueText (text);
    // Strips a typed leading "x", so that the rest can be compared with the part of each name
    // after its multiplication sign.
    if (normalised.startsWithChar ('x'))
        normalised = normalised.substring (1);

    // An exact name wins before any number is parsed.
    for (int i = 0; i < palix::fixedMultiplierNames.size(); ++i)
        if (normalised == palix::fixedMultiplierNames[i].fromFirstOccurrenceOf (utf8 ("\xc3\x97"), false, false))
            return i;

    const auto parsed = palix::parseValueText (normalised);
    // Text without a usable number falls back to index 4, the multiplier 1.0.
    if (! parsed.found || ! std::isfinite (parsed.value))
        return unityMultiplier;
    // Zero and negative numbers have no logarithm, so they are settled before the search.
    if (parsed.value <= 0.0)
        return 0;

    // Distance is measured as a ratio. For 0.5 the distance to 0.1 is ln 5 = 1.61 and to 1.0 it is
    // ln 2 = 0.69, so index 4 wins although 0.1 is nearer by plain subtraction. The search starts
    // at index 1 to avoid dividing by the zero entry.
    int best = 1;
    double bestDistance = std::abs (std::log (parsed.value / multipliers[1]));
    for (int i = 2; i < (int) multipliers.size(); ++i)
        if (const double d = std::abs (std::log (parsed.value / multipliers[(size_t) i])); d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    return best;
}

juce::String formatFineRatio (double x)
{
    // A fraction of 0.25 reads "+25".
    return "+" + juce::String ((juce::int64) palix::roundHalfAway (x * 100.0));
}

void styleCompactKnob (VarnKnobCell& cell)
{
    cell.showCaption = true;
    cell.captionHeight = 8.0f;
    cell.captionKerning = 0.08f;
    cell.captionGap = -1.0f;
    cell.getKnob().getProperties().set ("valueInside", true);
}

//==============================================================================
OscLinkLed::OscLinkLed (juce::AudioProcessorValueTreeState& tree, const juce::String& opLetter, bool isRingLed)
    : oscIndex (juce::jlimit (0, 3, (int) (opLetter[0] - 'A'))),
      ring (isRingLed),
      letter (opLetter),
      parameterId ("op." + opLetter + (isRingLed ? ".ring" : ".sync"))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setRepaintsOnMouseActivity (true);
    // The callback captures this, so the attachment must not outlive the indicator. With no such
    // parameter the attachment is null and the indicator stays off.
    attachment = attachIfPresent (tree, parameterId, [this] (float v) { valueChanged (v); });
    // Runs valueChanged with the current value, so the indicator is right before the first change
    // arrives.
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}

// Drops the attachment first, so no callback can reach members that are already being destroyed.
OscLinkLed::~OscLinkLed() { attachment.reset(); }

void OscLinkLed::valueChanged (float value)
{
    const int b = roundedClamped (value, 0, 4);
    // Choice 0 is off and 1..4 stand for operators A..D. A link to the operator itself also counts
    // as off: on strip B (oscIndex 1), value 3 gives 2 for operator C, while value 2 gives -1.
    const int linked = (b == 0 || b == oscIndex + 1) ? -1 : b - 1;
    if (linked != linkedOsc)
    {
        linkedOsc = linked;
        repaint();
    }
}

void OscLinkLed::mouseDown (const juce::MouseEvent&) { motion.press(); }
void OscLinkLed::mouseDrag (const juce::MouseEvent& e) { motion.drag (e); }

void OscLinkLed::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag does not count as a click.
    if (! motion.moved (e) && onClick)
        onClick();
}

void OscLinkLed::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    paintWell (g, bounds, slot, slot);
    // Inset by one pixel so the rim of the well stays visible; the size is held at zero or more
    // for a tiny component.
    const juce::Rectangle<float> tab (1.0f, 1.0f, std::max (bounds.getWidth() - 2.0f, 0.0f),
                                      std::max (bounds.getHeight() - 2.0f, 0.0f));
    const bool lit = linkedOsc >= 0;
    paintTextTab (g, tab, ring ? "R" : "S", lit, cachedFont (fontKind::barlow, 8.0f, true, 0.04f), isMouseOver (true),
                  lit ? operatorColour (linkedOsc) : accent);
}

juce::String OscLinkLed::getTooltip()
{
    const auto title = juce::String (ring ? "RING MOD" : "SYNC") + " (OSC " + letter + ")";
    if (linkedOsc < 0)
        return title + tipSeparator() + utf8 ("off \xc2\xb7 click: open the LINK view to set it");
    return title + tipSeparator() + (ring ? "ring-modulated with OSC " : "hard-synced to OSC ")
           + juce::String::charToString ((juce::juce_wchar) ('A' + linkedOsc))
           + utf8 (" \xc2\xb7 click: open the LINK view to change it");
}

//==============================================================================
void OscSection::PanLnf::drawLinearSlider (juce::Graphics& g, int x, int, int width, int, float sliderPos, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The track is drawn over the slider's whole width; x and width from the caller serve to
    // normalise sliderPos further down.
    const float w = (float) slider.getWidth();
    g.setColour (withAlphaByte (warm, 0x13));
    g.fillRect (0.0f, 10.0f, w, 1.0f);

    const juce::Rectangle<float> groove (0.0f, 6.0f, w, 4.0f);
    g.setColour (lcdTop);
    g.fillRect (groove);
    paintInnerShadow (g, groove, 1.0f, 2.0f, 1.0f);

    g.setColour (mutedText);
    // Five ticks at the quarters. Using w - 1 keeps the last one inside: a width of 90 puts them
    // at 0, 22, 44, 66 and 89.
    for (int i = 0; i <= 4; ++i)
        g.fillRect (std::floor ((float) i * (w - 1.0f) * 0.25f), 2.0f, 1.0f, 12.0f);

    // Position as a fraction of the range; the lower limit of 1 on the width avoids a division by
    // zero.
    const float t = juce::jlimit (0.0f, 1.0f, (sliderPos - (float) x) / (float) std::max (width, 1));
    // The cap is 10 pixels wide, so its centre runs from 5 to w - 5. At width 90 that is 5..85,
    // with 45 in the middle.
    const float c = (w - 10.0f) * t + 5.0f;
    const float m = w / 2.0f;
    // Within half a pixel of the centre there is nothing to fill.
    if (std::abs (c - m) > 0.5f)
    {
        const float from = std::min (c, m), span = std::abs (c - m);
        // A faint halo, 1.5 pixels wider at each end, goes under the fill.
        g.setColour (withAlphaByte (accent, 0x38));
        g.fillRect (from - 1.5f, 5.0f, span + 3.0f, 6.0f);
        // The gradient runs from the centre to the cap, so the brighter end is at the cap on
        // either side.
        g.setGradientFill (juce::ColourGradient (accentDeep, m, 0.0f, accent, c, 0.0f, false));
        g.fillRect (from, 6.0f, span, 4.0f);
    }
    // The centre is rounded so that the cap lands on whole pixels.
    paintFaderCap (g, { (float) juce::roundToInt (c) - 5.0f, 0.0f, 10.0f, 16.0f }, accent);
}

//==============================================================================
OscSection::OscSection (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& opLetter)
    : tree (parameterTree), prefix ("op." + opLetter + "."), letter (opLetter)
{
    // Points at the tree's own live value, and is null when the parameter does not exist; readers
    // check for that.
    tuneValue = tree.getRawParameterValue (prefix + "tune");

    unisonKnob = makeKnobCellTextOnly (tree, prefix + "det", "Unison", palix::formatPercentInt);
    styleCompactKnob (*unisonKnob);
    addAndMakeVisible (*unisonKnob);

    uniStepper = makeKnobCellTextOnly (tree, prefix + "uni", "Uni", palix::formatInt);
    uniStepper->stepper = true;
    addAndMakeVisible (*uniStepper);

    const auto panId = prefix + "pan";
    auto* panParameter = tree.getParameter (panId);
    panSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    panSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    panSlider.setLookAndFeel (&panLnf);
    panSlider.setPopupDisplayEnabled (true, true, this, 2000);
    // Holding shift swaps to velocity-based dragging for fine moves.
    panSlider.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::shiftModifier);
    // Pressing the track does not make the value jump; a drag starts from the current position.
    panSlider.setSliderSnapsToMousePosition (false);
    panSlider.dragExtentFromLayout = true;
    addAndMakeVisible (panSlider);
    panSlider.toFront (false);
    if (panParameter != nullptr)
        panAttachment = std::make_unique<SliderBinding> (*panParameter, panSlider);
    panSlider.parameter = panParameter;
    panSlider.setParameterId (panId, 1);
    // After the attachment, which installs the parameter's own text.
    panSlider.textFromValueFunction = [] (double v) { return palix::formatPan (v); };
    panSlider.setTooltip (tooltipForParameter (panId, &tree));
    wireSliderGestures (panSlider, panParameter, {});

    // Builds the first knob pair directly from the current value, which is why the tuning
    // attachment below gets no initial update.
    setPitchModeKnobs (tuneValue != nullptr ? roundedClamped (tuneValue->load(), 0, 2) : 0);

    tuneAttachment = attachIfPresent (tree, prefix + "tune", [this] (float v) { tuneChanged (v); });
    sourceAttachment = attachIfPresent (tree, prefix + "src", [this] (float v) { sourceChanged (v); });
    noiseColourAttachment = attachIfPresent (tree, prefix + "ncolour", [this] (float v) { noiseColourChanged (v); });
    // Comes after the knobs are built, because sourceChanged fades them and sets the flags that
    // painting reads.
    if (sourceAttachment != nullptr)
        sourceAttachment->sendInitialUpdate();
    if (noiseColourAttachment != nullptr)
        noiseColourAttachment->sendInitialUpdate();

    syncLed = std::make_unique<OscLinkLed> (tree, letter, false);
    ringLed = std::make_unique<OscLinkLed> (tree, letter, true);
    // The pointer turns null when the strip is deleted, so a click handler that runs late does
    // nothing.
    juce::Component::SafePointer<OscSection> safe (this);
    syncLed->onClick = [safe]
    {
        if (safe != nullptr && safe->onOpenLink)
            safe->onOpenLink (false);
    };
    ringLed->onClick = [safe]
    {
        if (safe != nullptr && safe->onOpenLink)
            safe->onOpenLink (true);
    };
    addAndMakeVisible (*syncLed);
    addAndMakeVisible (*ringLed);

    // The layout run from setPitchModeKnobs came before the link indicators existed, so it is
    // repeated now that all children are there.
    resized();
}

OscSection::~OscSection()
{
    // The attachments go first, since their callbacks capture this and reach into the knobs.
    tuneAttachment.reset();
    sourceAttachment.reset();
    noiseColourAttachment.reset();
    // The look is a member as well, so the slider gives it up here instead of depending on the
    // order in which members are destroyed.
    panSlider.setLookAndFeel (nullptr);
    panAttachment.reset();
}

int OscSection::currentMode() const
{
    // Reads the live parameter, not shownPitchMode, so the lit tab and the click test follow the
    // parameter even before the knob pair has been swapped.
    return tuneValue != nullptr ? roundedClamped (tuneValue->load(), 0, 2) : 0;
}

juce::Colour OscSection::opColour() const
{
    return operatorColour (letter[0] - 'A');
}

// Destroys the old pair and builds two cells bound to other parameters. Pointers obtained earlier
// from getPitchKnob are invalid after this call.
void OscSection::setPitchModeKnobs (int mode)
{
    if (mode < 0 || mode > 2)
        mode = 0;
    // Set before the cells are built, so that tuneChanged and mouseDown can tell which pair is in
    // place and don't rebuild it.
    shownPitchMode = mode;
    pitchA.reset();
    pitchB.reset();

    const auto make = [this] (const char* suffix, const char* caption, std::function<juce::String (double)> text,
                              std::function<double (const juce::String&)> parse)
    {
        auto cell = makeKnobCell (tree, prefix + suffix, caption, std::move (text), std::move (parse));
        styleCompactKnob (*cell);
        addAndMakeVisible (*cell);
        return cell;
    };
    switch (mode)
    {
        case 1:
            pitchA = make ("oct", "Oct", palix::formatSignedInt, {});
            pitchB = make ("semi", "Semi", palix::formatSignedInt, {});
            break;
        case 2:
            pitchA = make ("multi", "Multi", multiplierName, [] (const juce::String& t) { return (double) parseMultiplierText (t); });
            pitchB = make ("freq", "Freq", palix::formatHzShort, {});
            break;
        default:
            pitchA = make ("coarse", "Coarse", [] (double v) { return palix::formatCoarseRatio (v, true); }, {});
            pitchB = make ("fine", "Fine", formatFineRatio, {});
            break;
    }
    // New cells have no bounds and full opacity, so both the layout and the fading must be applied
    // again.
    resized();
    applySourceDimming();
    repaint();
}

void OscSection::tuneChanged (float value)
{
    // The pair is rebuilt only on a real change of mode; otherwise a repaint is enough to refresh
    // the tabs.
    const int mode = roundedClamped (value, 0, 2);
    if (mode != shownPitchMode)
        setPitchModeKnobs (mode);
    else
        repaint();
}

void OscSection::sourceChanged (float value)
{
    // Source 1 is noise, 2 is audio input and 3..7 are the pitched kinds with their own tips.
    // Value 5 clears both flags and sets pitchedKind to 5; value 0 leaves all three cleared.
    const int b = roundedClamped (value, 0, 7);
    isNoise = b == 1;
    isAudioIn = b == 2;
    pitchedKind = b >= 3 ? b : 0;
    applySourceDimming();
}

void OscSection::noiseColourChanged (float value)
{
    // The colour is remembered for any source, so the label is right when the source later turns
    // to noise. The repaint is needed only while that label shows.
    noiseColour = roundedClamped (value, 0, 3);
    if (isNoise)
        repaintTabs();
}

void OscSection::applySourceDimming()
{
    // Noise fades the pitch knobs less than audio input does, because its pitch still moves the
    // TILT pivot. Only the opacity changes; the knobs stay enabled.
    const float pitchAlpha = isAudioIn ? 0.3f : (isNoise ? 0.45f : 1.0f);
    for (auto* cell : { pitchA.get(), pitchB.get() })
        if (cell != nullptr)
            cell->setAlpha (pitchAlpha);
    const float unisonAlpha = special() ? 0.3f : 1.0f;
    for (auto* cell : { unisonKnob.get(), uniStepper.get() })
        if (cell != nullptr)
            cell->setAlpha (unisonAlpha);
    // The label has replaced the tabs, so an old hover must not light one when they come back.
    if (special())
        hoveredTab = -1;
    repaintTabs();
}

void OscSection::repaintTabs()
{
    // Limits the repaint to the tab band, cut short if the component ends inside it.
    repaint (0, tabTop, getWidth(), std::min (getHeight() - tabTop, tabHeight));
}

int OscSection::tabAt (juce::Point<int> point) const
{
    // The band is half open: y from 14 up to but not including 27.
    if (point.y < tabTop || point.y >= tabTop + tabHeight)
        return -1;
    const float third = (float) getWidth() / 3.0f;
    if (third <= 0.0f)
        return -1;
    // At width 90 each third is 30 wide, so x = 59 gives tab 1. The clamp keeps a point at or
    // beyond the right edge on tab 2.
    return juce::jlimit (0, 2, (int) std::floor ((float) point.x / third));
}

void OscSection::mouseMove (const juce::MouseEvent& e)
{
    const int tab = special() ? -1 : tabAt (e.getPosition());
    if (tab != hoveredTab)
    {
        hoveredTab = tab;
        repaintTabs();
    }
}

void OscSection::mouseExit (const juce::MouseEvent&)
{
    if (hoveredTab != -1)
    {
        hoveredTab = -1;
        repaintTabs();
    }
}

void OscSection::mouseDown (const juce::MouseEvent& e)
{
    const int tab = tabAt (e.getPosition());
    // A click on the tab already active writes nothing, so it leaves no undo step behind.
    if (special() || tab < 0 || tab == currentMode())
        return;
    auto* parameter = tree.getParameter (prefix + "tune");
    if (parameter == nullptr)
        return;
    // The tab index is the parameter's plain value, so it is normalised before it is set.
    setParameterWithUndoStep (*this, parameter, parameter->convertTo0to1 ((float) tab));
    // The attachment may already have swapped the pair during the call above; then the two are
    // equal and nothing is rebuilt.
    if (tab != shownPitchMode)
        setPitchModeKnobs (tab);
}

void OscSection::resized()
{
    const int w = getWidth();
    panSlider.setBounds (0, 28, w, 20);
    // The slider reaches down to y = 48 while the pitch knobs start at 45. Knobs rebuilt later are
    // added on top, so the slider is raised again on each layout to keep its lower edge reachable.
    panSlider.toFront (false);
    // Has to follow setBounds, because the sensitivity comes from the new size.
    setDragSensitivityFromLayout (panSlider);
    // The null checks matter: the constructor gets here through setPitchModeKnobs before the link
    // indicators have been created.
    if (pitchA != nullptr)
        pitchA->setBounds (-1, 45, 46, 50);
    if (pitchB != nullptr)
        pitchB->setBounds (45, 45, 46, 50);
    if (unisonKnob != nullptr)
        unisonKnob->setBounds (-1, 87, 46, 50);
    if (syncLed != nullptr)
        syncLed->setBounds (w - 30, 0, 14, 11);
    if (ringLed != nullptr)
        ringLed->setBounds (w - 14, 0, 14, 11);
    if (uniStepper != nullptr)
        uniStepper->setBounds (52, 95, 32, 20);
}

// Draws the part that does not depend on tuning, source or hover, so it can be kept in a cache.
// Anything that follows those belongs in paint, or a cached picture would go stale.
void OscSection::paintChrome (juce::Graphics& g)
{
    const auto font = cachedFont (fontKind::barlow, 8.0f, true, 0.14f);
    const juce::String osc ("OSC ");
    const float oscWidth = cachedTextWidth (font, osc);
    const float letterWidth = cachedTextWidth (font, letter);
    drawEmbossedText (g, osc, { 0.0f, 0.0f, oscWidth + 2.0f, 9.0f }, juce::Justification::centredLeft, dimText, font);
    g.setColour (legibleOnPalette (opColour()));
    g.setFont (fontForText (font, letter));
    g.drawText (letter, juce::Rectangle<float> (oscWidth, 0.0f, letterWidth + 2.0f, 9.0f),
                juce::Justification::centredLeft, false);

    const float lineFrom = oscWidth + letterWidth + 4.0f;
    // Stops 3 pixels short of the SYNC indicator, which starts at w - 30. If the title leaves no
    // room, the line is dropped.
    const float lineTo = (float) getWidth() - 33.0f;
    if (lineTo > lineFrom)
        drawEtchedLine (g, lineFrom, 4.0f, lineTo - lineFrom, true);

    paintWell (g, { 0.0f, (float) tabTop, (float) getWidth(), (float) tabHeight }, slot, slot);
}

void OscSection::paint (juce::Graphics& g)
{
    // Has to come first: the tabs and labels below are drawn into the well that belongs to this
    // layer.
    paintChromeUnlessCached (g);

    const auto font = cachedFont (fontKind::barlow, 7.0f, true, 0.0f);
    const float w = (float) getWidth();
    if (isAudioIn || isNoise)
    {
        const auto text = isAudioIn ? juce::String ("AUDIO IN")
                                    : "NOISE" + utf8 (" \xc2\xb7 ") + palix::noiseColourNames[noiseColour];
        paintTextTab (g, { 1.5f, 15.5f, w - 3.0f, 10.0f }, text, true, font, false, opColour());
        return;
    }

    // The 5 pixels are two side margins of 1.5 and two gaps of 1. At width 90 a tab is 28.33 wide,
    // the tabs start at 1.5, 30.83 and 60.17, and the last ends at 88.5.
    const float tw = (w - 5.0f) / 3.0f;
    const int mode = currentMode();
    const auto litColour = pitchedKind != 0 ? opColour() : accent;
    for (int i = 0; i < 3; ++i)
        paintTextTab (g, { (tw + 1.0f) * (float) i + 1.5f, 15.5f, tw, 10.0f }, palix::tuneModeNames[i], i == mode, font,
                      i == hoveredTab, litColour);
}

void OscSection::paintOverChildren (juce::Graphics& g)
{
    // The text box is centred on x = 68, the middle of the stepper. It overlaps the unison knob's
    // cell, which reaches x = 45 and y = 137, so it is drawn after the children.
    drawEmbossedText (g, "UNI", { 43.0f, 121.0f, 50.0f, 9.0f }, juce::Justification::centredTop, softText,
                      cachedFont (fontKind::barlow, 8.0f, true, 0.08f));
}

// Reports the areas that have a tip but no component of their own. The rectangles repeat the
// positions used for painting.
void OscSection::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    const auto title = "OSC " + letter;
    visit ({ 0, 0, 60, 10 }, title,
           title + sep + "operator " + letter + ": its power LED and FM routes live on the matrix below");
    visit ({ 43, 121, 50, 9 }, "UNI", tooltipForParameter (prefix + "uni", &tree));

    const int w = getWidth();
    if (isAudioIn)
    {
        visit ({ 0, tabTop, w, tabHeight }, "AUDIO IN",
               "AUDIO IN (OSC " + letter + ")" + sep
                   + utf8 ("this osc plays the SIDECHAIN input \xc2\xb7 pitch and unison do not apply \xc2\xb7 "
                           "pick a wave in the wave menu to switch back"));
        // The tabs are not drawn for this source, so their regions must not be reported either.
        return;
    }
    if (isNoise)
    {
        visit ({ 0, tabTop, w, tabHeight }, "NOISE",
               "NOISE (OSC " + letter + ")" + sep
                   + utf8 ("this osc plays noise \xc2\xb7 its pitch only moves the TILT pivot, unison is off \xc2\xb7 "
                           "pick a wave in the wave menu to switch back"));
        return;
    }
    // The same tab width as in paint, with the results rounded to whole pixels: at width 90 the
    // second and third regions start at 31 and 60, each 28 wide.
    const float tw = ((float) w - 5.0f) / 3.0f;
    const auto source = sourceTipText (pitchedKind);
    for (int i = 0; i < 3; ++i)
    {
        const auto& name = palix::tuneModeNames[i];
        // For an unpitched or plain source pitchedKind is 0, so both source parts are empty and
        // the tip holds just the mode's help.
        visit ({ juce::roundToInt ((tw + 1.0f) * (float) i + 1.5f), 16, juce::roundToInt (tw), 10 }, name,
               name + " TUNING (OSC " + letter + utf8 (source.kind) + ")" + sep + utf8 (modeHelp (i)) + utf8 (source.note));
    }
}
} // namespace varn
