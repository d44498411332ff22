/*
 * Draws and edits the settings of a plucked-string sound source: a tab strip picks the excitation,
 * four knobs set the amounts, and a sketch shows the bent string above its decay graph. Parameter
 * attachments copy each value into a field and ask for a repaint; the poll adds live modulation,
 * which effective() merges into the values drawn. The decay times and the stretch in cents are
 * worked out from the coefficients of a string model built afresh for each call, not by rendering
 * sound. The constructor must create the attachments before it asks them for their first values.
 */
#include "ui/osc/PluckPanel.h"

#include "engine/voice/ModSources.h"
#include "engine/voice/PluckSource.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
constexpr float c4Hz = 261.6256f;
constexpr float modelRate = 44100.0f;
const palix::SkewedRange decayRange { 0.05f, 20.0f, 1.5f };

// A throw-away string tuned to C4, with a line long enough for its whole loop.
struct C4String
{
    // attachLine comes before setParams, and the model gets the address of this object's own
    // array. One period of C4 is 44100 / 261.6256, about 169 samples, so 512 leaves ample room.
    C4String (float decay, float bright, float stiffness)
    {
        model.attachLine (line.data(), (int32_t) line.size());
        model.setParams (c4Hz, modelRate, bright, decay, 0.0f, stiffness);
    }
    std::array<float, 512> line {};
    palix::PluckModel model;
};

juce::String cents (float c)
{
    return juce::String::fromUTF8 (" +") + juce::String ((int) std::lround (c)) + juce::String::fromUTF8 ("\xc2\xa2");
}

constexpr float boxX = 8.0f, boxY = 62.0f, boxW = 180.0f;
// The box starts 42 pixels below the top of the well, so taking 52 off the well height leaves 10
// pixels under it for the time label. A well 100 high gives a box of 48.
float decayBoxHeight (float wellH) noexcept { return std::max (12.0f, wellH - 52.0f); }

// The pick point as a fraction of the string from the bridge (0 = PICK off, 0.5 = the middle).
float pickFraction (float P) noexcept
{
    // Tests the rounded percentage, as pluckOffOrPercentText does, so the sketch and the knob text
    // agree on OFF. 0.004 rounds to 0 and gives 0; 0.25 gives 0.125; 1 gives 0.5.
    return std::round (P * 100.0f) <= 0.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, P) * 0.5f;
}
} // namespace

juce::String pluckDecayValueText (double x)
{
    if (x < 1.0)
        return juce::String ((int) std::round (x * 1000.0)) + "ms";
    return juce::String (x, 1) + "s";
}

juce::String pluckOffOrPercentText (double x)
{
    const int n = (int) std::round (x * 100.0);
    return n <= 0 ? juce::String ("OFF") : juce::String (n);
}

float pluckT60 (float decay, float bright, int harmonic)
{
    const C4String string (decay, bright, 0.0f);
    const double a = string.model.dampPole, G = string.model.feedback;
    // The constant is 2π times the C4 frequency, so w is the harmonic's angle in radians per
    // sample.
    const double w = (double) harmonic * 1643.8423 / (double) modelRate;
    double H = (1.0 - a) / std::sqrt (std::max (1.0e-12, 1.0 - 2.0 * a * std::cos (w) + a * a)) * G;
    // The floor keeps the logarithm finite when the gain is practically zero.
    H = std::max (H, 1.0e-9);
    // A gain of 1 has a logarithm of 0 and would divide by zero, and a larger one would give a
    // negative time.
    if (H >= 1.0)
        return 1000.0f;
    return (float) (-3.0 / (std::log10 (H) * (double) c4Hz));
}

// Finds the frequency at which the whole loop delays the 8th harmonic by exactly eight cycles,
// then compares it with eight times the fundamental of the model's period. A ratio of 1.01 comes
// out as about 17 cents.
float pluckStretchCents (float decay, float bright, float stretch)
{
    const C4String string (decay, bright, stretch);
    const auto& m = string.model;
    const double a = m.dampPole, h = m.apCoef, e = m.dispCoef;
    const double N = m.delayInt;
    const int stages = m.dispStages;
    const double twoPi8 = 16.0 * juce::MathConstants<double>::pi;
    const double w0 = (double) (float) (twoPi8 / (double) m.period);
    double w = w0;
    // The loop delay itself depends on frequency, so each pass computes the delay at the last
    // estimate and derives a new frequency from it. The casts round both to single precision,
    // which shows in the last digits of the result.
    for (int i = 0; i < 8; ++i)
    {
        double delay = std::atan2 (a * std::sin (w), 1.0 - a * std::cos (w)) / w + palix::allpassPhaseDelay (h, w) + N
                       + (stages > 0 ? stages * palix::allpassPhaseDelay (e, w) : 0.0);
        delay = (double) (float) delay;
        w = (double) (float) (twoPi8 / delay);
    }
    return (float) (1200.0 * std::log2 (w / w0));
}

//==============================================================================
const ChoiceTabStrip PluckPanel::tabs { 3, 44.0f, 152.0f, 45.5f, 50.0f, 49.0f, 49 };

PluckPanel::PluckPanel (PALIXAudioProcessor& p, int index)
    : processor (p), tree (p.parameters), osc (clampOscIndex (index)), prefix (operatorPrefix (osc)),
      poll (&p, osc, this, liveMask, [this] (int bits) { onLiveModulation (bits); })
{
    // A new excitation repaints everything because both the tabs and the legend show it; the four
    // amounts below repaint just the well.
    const int choices = palix::pluckExciteNames.size();
    exciteAttachment = attachIfPresent (tree, prefix + "pexcite", [this, choices] (float v) {
        excite = juce::jlimit (0, choices - 1, (int) std::round (v));
        repaint();
    });
    // Builds one callback per amount. Each keeps a reference to its member field, so the field has
    // to outlive the attachment.
    const auto store = [this] (float& field) {
        return [this, &field] (float v) {
            field = v;
            repaint (sketch::grownWellArea (wellWidth, (float) getHeight()));
        };
    };
    decayAttachment = attachIfPresent (tree, prefix + "pdecay", store (decay));
    brightAttachment = attachIfPresent (tree, prefix + "pbright", store (bright));
    pickAttachment = attachIfPresent (tree, prefix + "ppick", store (pick));
    stretchAttachment = attachIfPresent (tree, prefix + "pstretch", store (stretch));
    // An attachment reports later changes by itself, but the present value has to be asked for;
    // without this the fields would keep their defaults. An entry is null when the tree lacks that
    // parameter.
    for (auto* a : { exciteAttachment.get(), decayAttachment.get(), brightAttachment.get(), pickAttachment.get(),
                     stretchAttachment.get() })
        if (a != nullptr)
            a->sendInitialUpdate();

    // The order matters: onLiveModulation finds knob i through the live entry pdecay + i.
    knobs[0] = makeSourceKnob (*this, tree, prefix + "pdecay", "Decay", pluckDecayValueText);
    knobs[1] = makeSourceKnob (*this, tree, prefix + "pbright", "Bright", palix::formatPercentInt);
    knobs[2] = makeSourceKnob (*this, tree, prefix + "ppick", "Pick", pluckOffOrPercentText);
    knobs[3] = makeSourceKnob (*this, tree, prefix + "pstretch", "Stretch", pluckOffOrPercentText);
}

PluckPanel::~PluckPanel()
{
    // The poll's callback writes to the knobs, so it is stopped before anything is torn down.
    poll.stopTimer();
}

void PluckPanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY();
    const float wellH = sketch::wellHeight (area.getHeight()), hD = decayBoxHeight (wellH);
    sketch::paintStripLabel (g, "EXCITE", x, y, 42.0f);
    sketch::paintTabWell (g, tabs.well().translated (x, y));
    sketch::paintSketchWell (g, { x, y + 20.0f, (float) wellWidth, wellH });
    drawWarmLine (g, y + boxY + hD, x + boxX, x + boxX + boxW, false, 0.09f);
    drawTabularText (g, "BRIDGE", { x + 6.0f, y + 47.0f, 40.0f, 8.0f }, juce::Justification::centredLeft, 8.0f, dimText,
                     0.04f);
    drawTabularText (g, "NUT", { x + 150.0f, y + 47.0f, 40.0f, 8.0f }, juce::Justification::centredRight, 8.0f, dimText,
                     0.04f);
}

// Level in dB falls evenly with time, so the curve is a straight line from the top left to the
// bottom at t = T, then flat. With span 2 and T 1, point 24 touches the bottom and the rest run
// along it. The floor on T prevents a division by zero.
juce::Path PluckPanel::decayLinePath (juce::Rectangle<float> box, float span, float T)
{
    juce::Path path;
    for (int i = 0; i <= 48; ++i)
    {
        const float t = (float) i * span / 48.0f;
        const float x = box.getX() + (float) i * box.getWidth() / 48.0f;
        const float y = box.getBottom() - box.getHeight() * juce::jlimit (0.0f, 1.0f, 1.0f - t / std::max (T, 0.0001f));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void PluckPanel::onLiveModulation (int bits)
{
    for (int i = 0; i < 4; ++i)
    {
        const int k = liveEntry::pdecay + i;
        if ((bits & liveEntry::bit (k)) != 0)
            knobs[(size_t) i]->setLiveValue (poll.value (k));
    }
    repaint (sketch::wellArea (wellWidth, (float) getHeight()));
}

void PluckPanel::mouseMove (const juce::MouseEvent& e) { setHoveredTab (*this, tabs, hoveredTab, tabs.indexAt (e.position)); }
void PluckPanel::mouseExit (const juce::MouseEvent&) { setHoveredTab (*this, tabs, hoveredTab, -1); }

void PluckPanel::mouseDown (const juce::MouseEvent& e)
{
    const int i = tabs.indexAt (e.position);
    // Clicking the lit tab makes no edit. The field excite is not set here; it follows through the
    // attachment's callback.
    if (i >= 0 && i != excite && exciteAttachment != nullptr)
        setChoiceAsOneStep (*this, tree, prefix + "pexcite", (float) i);
}

void PluckPanel::visibilityChanged() { poll.syncToVisibility(); }
void PluckPanel::parentHierarchyChanged() { poll.syncToVisibility(); }

void PluckPanel::resized()
{
    // Centres the 58-pixel cells a pixel below the middle: a height of 100 gives y = 22. The row
    // starts 4 pixels right of the well.
    const int y = (int) std::lround (getHeight() * 0.5) - 28;
    for (int i = 0; i < 4; ++i)
        knobs[(size_t) i]->setBounds (200 + 46 * i, y, 46, 58);
}

PluckPanel::Effective PluckPanel::effective() const noexcept
{
    const float vd = poll.value (liveEntry::pdecay);
    // With no modulation the decay is passed on untouched, rather than sent through the skewed
    // range and back.
    return { vd != 0.0f ? palix::applyModSkewed (decay, vd, decayRange) : decay,
             withLiveUnit (bright, poll.value (liveEntry::pbright)), withLiveUnit (pick, poll.value (liveEntry::ppick)),
             withLiveUnit (stretch, poll.value (liveEntry::pstretch)) };
}

float PluckPanel::pickX() const noexcept
{
    // With PICK off the bend still sits slightly off the bridge, at 8 + 180 × 0.015 = 10.7, so the
    // string keeps its shape. A pick of 0.25 gives 30.5 and a full one 98, the middle.
    return boxX + boxW * std::max (pickFraction (effective().pick), 0.015f);
}

juce::String PluckPanel::exciteName() const
{
    return palix::pluckExciteNames[juce::jlimit (0, palix::pluckExciteNames.size() - 1, excite)];
}

juce::String PluckPanel::legendText() const
{
    const auto v = effective();
    const float T1 = pluckT60 (v.decay, v.bright, 1), T8 = pluckT60 (v.decay, v.bright, 8);
    auto text = sketch::joinLegend ({ exciteName(), "C4 T60 " + palix::formatSecondsAsTime (T1),
                                      "H8 " + palix::formatSecondsAsTime (std::min (99.0f, T8)) });
    // The cents appear from about the point where the STRETCH knob stops reading OFF.
    if (v.stretch >= 0.005f)
        text << cents (pluckStretchCents (v.decay, v.bright, v.stretch));
    return text;
}

void PluckPanel::paint (juce::Graphics& g)
{
    const auto c = operatorColour (osc);
    const auto font = sourceTabFont();
    for (int i = 0; i < tabs.count; ++i)
        paintTextTab (g, tabs.drawnTab (i), palix::pluckExciteNames[i], i == excite, font, i == hoveredTab, c);
    paintString (g, c);
}

void PluckPanel::paintString (juce::Graphics& g, juce::Colour c) const
{
    const float wellH = sketch::wellHeight ((float) getHeight()), hD = decayBoxHeight (wellH);
    const auto v = effective();

    // Restores the clip region on return, so the sketch's clip does not leak into later drawing.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (sketch::clipArea ((float) wellWidth, wellH).toNearestInt());

    const float xP = pickX();
    juce::Path string;
    string.startNewSubPath (8.0f, 43.0f);
    string.lineTo (xP, 36.0f);
    string.lineTo (188.0f, 43.0f);
    // The wide faint stroke goes first and forms a glow under the thin one.
    g.setColour (withAlphaByte (c, 0x33));
    g.strokePath (string, juce::PathStrokeType (3.0f));
    g.setColour (c);
    g.strokePath (string, juce::PathStrokeType (1.1f));

    g.setColour (dimText);
    g.fillRect (7.0f, 39.0f, 2.0f, 8.0f);
    g.fillRect (187.0f, 39.0f, 2.0f, 8.0f);
    // The dot marks a real pick point, so it is left out when PICK is off even though the line is
    // still bent.
    if (pickFraction (v.pick) > 0.0f)
    {
        g.setColour (c);
        g.fillEllipse (xP - 2.0f, 34.0f, 4.0f, 4.0f);
    }

    const juce::Rectangle<float> box { boxX, boxY, boxW, hD };
    const float T1 = pluckT60 (v.decay, v.bright, 1), T8 = pluckT60 (v.decay, v.bright, 8);
    // The time axis runs 15 % past the fundamental's T60, so its line lands inside the box: 2 s
    // gives an axis of 2.3 s. Very short sounds keep an axis of 0.25 s. The 8th harmonic uses the
    // same axis, which makes the two lines comparable.
    const float span = std::max (0.25f, 1.15f * T1);

    auto fundamental = decayLinePath (box, span, T1);
    // Copies the open line and closes it along the box's bottom edge; the original stays open so
    // that its stroke has no sides.
    juce::Path fill (fundamental);
    fill.lineTo (box.getRight(), box.getBottom());
    fill.lineTo (box.getX(), box.getBottom());
    fill.closeSubPath();
    fillPathFade (g, fill, boxY, boxY + hD, 0.22f, 0.04f, c);
    strokePathWithHalo (g, fundamental, 1.0f, 1.6f, c);

    const auto eighth = decayLinePath (box, span, T8);
    if (! eighth.isEmpty())
    {
        g.setColour (withAlphaByte (c, 0x73));
        g.strokePath (eighth, juce::PathStrokeType (1.0f));
    }

    g.setColour (withAlphaByte (warm, 0x0F));
    // Marks the quarters of the time axis, at x = 53, 98 and 143.
    for (int i = 1; i <= 3; ++i)
        g.fillRect (std::round (boxX + boxW * (float) i / 4.0f), boxY, 1.0f, hD);

    sketch::drawLegend (g, legendText(), (float) wellWidth);
    drawTabularText (g, palix::formatSecondsAsTime (span), { 148.0f, 63.0f + hD, 40.0f, 8.0f },
                     juce::Justification::centredRight, 8.0f, dimText);
}

void PluckPanel::visitRegions (const Visitor& visit)
{
    const auto exciteId = prefix + "pexcite";
    const auto tabTip = helpEntryTip (exciteId);
    for (int i = 0; i < tabs.count; ++i)
        visit (tabs.tipRegion (i), palix::pluckExciteNames[i], tabTip);
    visit ({ 0, 0, 42, 14 }, "EXCITE", tooltipForParameter (exciteId, &tree));
    visit (sketch::wellArea (wellWidth, (float) getHeight()), {},
           juce::String::fromUTF8 ("PLUCKED STRING \xe2\x80\x94 a sketch of the string: bent where PICK plucks it (from "
                                   "the bridge), and how long its fundamental (DECAY, solid) and 8th harmonic (BRIGHT, "
                                   "faint) ring at C4 \xe2\x80\x94 higher notes ring shorter"));
}
} // namespace varn
