/*
 * Shows and edits the settings of the four note sources, numbered 0 to 3 here. Sources 0 to 2 use
 * the curve editor, while source 3 gets a histogram of its random law with a marker at the last
 * drawn value. Every switch of source goes through SourcePanel::setSource, which reloads the
 * editor, has the rail rebuild its controls and starts or stops the marker's timer. The still
 * parts are painted as cached chrome and must be invalidated when the source or the law changes;
 * values and the marker are painted over them. Parameter changes reach the histogram by an async
 * update.
 */
#include "ui/mod/SourcePanel.h"

#include "engine/voice/ModSources.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::Colour markerWhite { 0xffefe8de };
// Indexed by the panel's own source number, so the order must match the cases in Rail::setSource.
const char* const sourceNames[] = { "VEL", "NOTE", "AT", "RND" };
const char* const distributionNames[] = { "UNIFORM", "BIPOLAR", "GAUSSIAN" };

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::Font tabular (float height, bool bold, float kerning)
{
    return cachedFont (fontKind::tabular, height, bold, kerning);
}

void drawSoft (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Justification j, juce::Colour c,
               const juce::Font& font)
{
    drawSoftBoldText (g, text, r, j, c, font);
}
} // namespace

//==============================================================================
// Seg
SourcePanel::Seg::Seg (juce::RangedAudioParameter& p, const juce::StringArray& l, bool h)
    : parameter (p), labels (l), horizontal (h), attachment (p, [this] (float value) {
          // The attachment hands over the plain parameter value, not the normalised one, so
          // rounding it gives the segment index directly.
          const int index = (int) std::lround (value);
          if (index != selected)
          {
              selected = index;
              repaint();
          }
      })
{
    // The attachment reports later changes by itself; this call fetches the value the parameter
    // has now.
    attachment.sendInitialUpdate();
}

// Splits the length into n equal segments with 2 px gaps. Two segments in 96 px get (96 - 4 + 2) /
// 2 = 47 px each, at 0 and 49; three in 37 px get 11 px, at 0, 13 and 26. Any remainder of the
// division stays unused at the far end. The count is held at 1 or more so that an empty label list
// cannot divide by zero.
juce::Rectangle<int> SourcePanel::Seg::segmentBounds (int i) const
{
    const int n = std::max (labels.size(), 1);
    if (horizontal)
    {
        const int s = (getWidth() - 2 * n + 2) / n;
        return { i * (s + 2), 0, s, getHeight() };
    }
    const int s = (getHeight() - 2 * n + 2) / n;
    return { 0, i * (s + 2), getWidth(), s };
}

// A press in a gap does nothing, and a press on the selected segment starts no gesture, which
// would otherwise record an edit without a change. The selection is not set here: it comes back
// through the attachment's callback, as it does for automation or undo.
void SourcePanel::Seg::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position.toInt();
    for (int i = 0; i < labels.size(); ++i)
        if (segmentBounds (i).contains (p))
        {
            if (i != selected)
                attachment.setValueAsCompleteGesture ((float) i);
            return;
        }
}

void SourcePanel::Seg::paint (juce::Graphics& g)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto r = segmentBounds (i).toFloat();
        const auto& label = labels[i];
        if (i == selected)
        {
            const float chamfer = chamferSize (r, 7.0f);
            paintChamferedGlow (g, r, chamfer, 5.0f, 0.15f, accent);
            paintKeyCap (g, r, true, false);
            strokeChamferedRect (g, r, chamfer, accent.withAlpha ((juce::uint8) 140), 1.0f);
            drawSoft (g, label, r, juce::Justification::centred, accentText, tabular (8.0f, true, 0.1f));
        }
        else
        {
            paintKeyCap (g, r, false, false);
            const auto font = cachedFont (fontKind::barlow, 8.0f, true, 0.1f);
            drawEmbossedText (g, label, r, juce::Justification::centred, softText, font);
        }
    }
}

//==============================================================================
// Rail
SourcePanel::Rail::Rail (PALIXAudioProcessor& p) : processor (p) {}

SourcePanel::Rail::~Rail() = default;

juce::String SourcePanel::Rail::headingText() const
{
    return juce::String (sourceNames[juce::jlimit (0, 3, source)]) + " SETTINGS";
}

// Returns an empty pointer when the parameter does not exist, so whoever uses the result has to
// check it. The caller owns the control; the rail just shows it as a child.
std::unique_ptr<SourcePanel::Seg> SourcePanel::Rail::makeSeg (const juce::String& id, const juce::StringArray& labels,
                                                              bool horizontal)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return {};
    auto seg = std::make_unique<Seg> (*parameter, labels, horizontal);
    seg->setTooltip (tooltipForParameter (id, &processor.parameters));
    addAndMakeVisible (*seg);
    return seg;
}

// Destroys the old controls and builds those of the new source, even when the source is unchanged.
// Pointers to earlier cells or segments are invalid afterwards. The three segment pointers are
// reset first because resized() tells by null which of them exist.
void SourcePanel::Rail::setSource (int newSource)
{
    source = juce::jlimit (0, 3, newSource);
    knobCells.clear();
    distribution.reset();
    draw.reset();
    glide.reset();

    struct KnobSpec
    {
        const char* caption;
        const char* id;
        juce::String (*text) (double);
    };
    std::vector<KnobSpec> specs;
    switch (source)
    {
        case 0:
            specs = { { "MIN", "src.vel.min", palix::formatPercent }, { "MAX", "src.vel.max", palix::formatPercent } };
            break;
        case 1:
            specs = { { "CENTRE", "src.note.centre", palix::formatNoteName },
                      { "RANGE", "src.note.range", palix::formatOctaves } };
            glide = makeSeg ("src.note.glide", { "OFF", "LINK" }, true);
            break;
        case 2: specs = { { "SMOOTH", "src.at.smooth", palix::formatSecondsAsTime } }; break;
        default:
            specs = { { "SMOOTH", "src.rnd.smooth", palix::formatSecondsAsTime } };
            distribution = makeSeg ("src.rnd.dist", { "UNIFORM", "BIPOLAR", "GAUSSIAN" }, false);
            draw = makeSeg ("src.rnd.when", { "NOTE", "RETRIG" }, true);
            break;
    }
    for (const auto& spec : specs)
    {
        // The formatter is copied into the lambda, because specs ends with this method while the
        // knob keeps calling it.
        auto cell = makeKnobCellTextOnly (processor.parameters, spec.id, spec.caption,
                                          [text = spec.text] (double v) { return text (v); });
        cell->centreLabel = true;
        auto* raw = cell.get();
        // The cell may already have a handler on its knob, so it is kept and called first instead
        // of being replaced. The raw pointer stays valid, since the lambda belongs to the knob
        // inside that same cell.
        auto previous = raw->getKnob().onValueChange;
        raw->getKnob().onValueChange = [this, raw, previous] {
            if (previous)
                previous();
            // The value is drawn by the rail outside the cell's bounds, so the knob's own repaint
            // would leave the old text standing.
            repaint (valueBox (*raw).getSmallestIntegerContainer());
        };
        addAndMakeVisible (*cell);
        knobCells.push_back (std::move (cell));
    }
    // The rail's size does not change with the source, so JUCE would not call this for the new
    // controls.
    resized();
    invalidateChrome (*this);
    repaint();
}

// Places the controls by fixed coordinates for each source. Two knobs stand 54 px apart, at x 5
// and 59. NOTE moves its pair up to y 24 so that the values (70 to 81), the GLIDE caption (from
// 90) and its switch (from 101) fit below.
void SourcePanel::Rail::resized()
{
    if (source == 3)
    {
        if (distribution != nullptr)
            distribution->setBounds (6, 32, 96, 37);
        if (draw != nullptr)
            draw->setBounds (6, 83, 96, 13);
        if (! knobCells.empty())
            knobCells[0]->setBounds (5, 102, 44, 44);
        return;
    }
    if (knobCells.size() == 1)
        knobCells[0]->setBounds (32, 56, 44, 44);
    else
        for (size_t i = 0; i < knobCells.size(); ++i)
            knobCells[i]->setBounds (5 + 54 * (int) i, source == 1 ? 24 : 56, 44, 44);
    if (glide != nullptr)
        glide->setBounds (6, 101, 96, 16);
}

// The area of a knob's value text, used both to draw it and to repaint it. Source 3 has a single
// knob with its value to the right, hence the constant. Elsewhere the box lies 2 px below the knob
// and is 14 px wider on each side: a knob at (32, 56) gets (18, 102, 72, 11).
juce::Rectangle<float> SourcePanel::Rail::valueBox (const VarnKnobCell& cell) const
{
    if (source == 3)
        return { 52.0f, 117.0f, 50.0f, 14.0f };
    const auto b = cell.getBounds().toFloat();
    return { b.getX() - 14.0f, b.getBottom() + 2.0f, b.getWidth() + 28.0f, 11.0f };
}

void SourcePanel::Rail::paintChrome (juce::Graphics& g)
{
    // The rail counts its sources from 0, while the colours go by the global source index, which
    // starts at modSource::vel for these.
    const auto colour = modSourceColour (source + modSource::vel);
    const juce::Rectangle<float> bar (6.0f, 8.0f, 2.0f, 8.0f);
    paintGlowAround (g, bar, 3.0f, 0.4f, colour);
    g.setColour (colour);
    g.fillRect (bar);
    drawEmbossedText (g, headingText(), { 14.0f, 5.0f, 88.0f, 14.0f }, juce::Justification::centredLeft, ink,
                      cachedFont (fontKind::barlow, 8.0f, true, 0.1f));
    auto caption = [&g] (const char* text, float y) {
        drawTabularText (g, text, { 8.0f, y, 92.0f, 9.0f }, juce::Justification::centredLeft, 8.0f, dimText, 0.08f);
    };
    if (source == 3)
    {
        caption ("DISTRIBUTION", 22.0f);
        caption ("DRAW", 73.0f);
    }
    else if (source == 1)
        caption ("GLIDE", 90.0f);
}

// Values are drawn live over the chrome, so turning a knob does not need the heading and captions
// to be rendered again.
void SourcePanel::Rail::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    const auto font = tabular (9.0f, true, 0.0f);
    for (const auto& cell : knobCells)
    {
        auto& slider = cell->getKnob();
        const auto text = slider.getTextFromValue (slider.getValue());
        drawSoft (g, text, valueBox (*cell), source == 3 ? juce::Justification::centredLeft : juce::Justification::centred,
                  accentSoft, font);
    }
}

// The rectangles repeat those of the captions in paintChrome; move both together or the tips will
// sit beside their text.
void SourcePanel::Rail::visitRegions (const Visitor& visit)
{
    const auto heading = headingText();
    visit ({ 6, 5, 96, 14 }, heading,
           heading + tipSeparator()
               + "how this source's value is shaped before the mod matrix uses it (defaults = the plain source); preset "
                 "settings, one undo step per edit");
    if (source == 3)
    {
        visit ({ 8, 22, 92, 9 }, "DISTRIBUTION", tooltipForParameter ("src.rnd.dist", &processor.parameters));
        visit ({ 8, 73, 92, 9 }, "DRAW", tooltipForParameter ("src.rnd.when", &processor.parameters));
    }
    else if (source == 1)
        visit ({ 8, 90, 92, 9 }, "GLIDE", tooltipForParameter ("src.note.glide", &processor.parameters));
}

//==============================================================================
// The panel
SourcePanel::SourcePanel (PALIXAudioProcessor& p) : processor (p), editor (p), rail (p)
{
    // Added hidden: setSource and visibilityChanged decide when it shows.
    addChildComponent (editor);
    distributionParameter = p.parameters.getParameter ("src.rnd.dist");
    if (distributionParameter != nullptr)
        distributionParameter->addListener (this);
    setSource (0);
}

// The listener goes before the pending update is cancelled. In the other order a parameter change
// in between could queue a new update for an object that is being destroyed.
SourcePanel::~SourcePanel()
{
    stopTimer();
    if (distributionParameter != nullptr)
        distributionParameter->removeListener (this);
    cancelPendingUpdate();
}

// The parameter's value is normalised, so the three laws lie at 0, 0.5 and 1, and doubling gives
// 0, 1 and 2. Without the parameter the first law is assumed.
int SourcePanel::readDistribution() const
{
    return distributionParameter != nullptr ? (int) std::lround (distributionParameter->getValue() * 2.0f) : 0;
}

// Relaxed order is enough, as this is one number for display and no other data depends on it.
float SourcePanel::readLastValue() const
{
    return juce::jlimit (0.0f, 1.0f, processor.lastNoteRandom.load (std::memory_order_relaxed));
}

// Source 3 leaves the editor's contents alone and merely hides it, so points not yet committed
// wait there until a curve source is chosen again.
void SourcePanel::setSource (int newSource)
{
    source = juce::jlimit (0, 3, newSource);
    if (source < 3)
    {
        // Must come before sourceIndex changes: the pending points belong to the source the editor
        // still holds, and the reload below replaces its contents.
        if (editor.hasUncommittedPoints())
            editor.commitToProcessor();
        // In the editor's numbering these curves follow on from 4: VEL is 4, NOTE 5 and AT 6.
        editor.sourceIndex = 4 + source;
        editor.phase = 0.0f;
        editor.inputMarker = editor.publishedInput();
        editor.reloadFromProcessor();
        editor.bindRandomParameters();
        invalidateChrome (editor);
    }
    editor.setVisible (isVisible() && source < 3);
    rail.setSource (source);
    // Read here directly, so that the chrome invalidated below is drawn with the current law
    // without waiting for an async update.
    distribution = readDistribution();
    lastValue = readLastValue();
    updateTimer();
    resized();
    invalidateChrome (*this);
    repaint();
}

// Runs the timer, about 30 times a second, only while the panel is visible, live and on source 3.
// Call it after a change to any of the three. A running timer is not restarted, so repeated calls
// do not delay its next tick.
void SourcePanel::updateTimer()
{
    if (! (isVisible() && live && source == 3))
    {
        stopTimer();
        return;
    }
    if (! isTimerRunning())
    {
        lastValue = readLastValue();
        startTimer (33);
    }
}

void SourcePanel::visibilityChanged()
{
    editor.setVisible (isVisible() && source < 3);
    // The constructor adds just the editor as a child, so the rail does not follow the panel's
    // visibility by itself.
    rail.setVisible (isVisible());
    updateTimer();
}

void SourcePanel::resized()
{
    editor.setBounds (0, 0, 449, 240);
}

// Samples the law 4096 times with fixed inputs and counts the results in 32 equal bins, on average
// 128 per bin. A value of 0.5 falls in bin 16; 1.0 would give 32 and is clamped into bin 31. The
// loop runs on every call, so it belongs in the cached chrome and not in paint().
std::array<int, 32> SourcePanel::histogram (int law)
{
    std::array<int, 32> bins {};
    for (uint32_t i = 0; i < 4096; ++i)
    {
        const float v = palix::noteSourceRandom (law, 60, i);
        ++bins[(size_t) juce::jlimit (0, 31, (int) (v * 32.0f))];
    }
    return bins;
}

// Rounds to hundredths before formatting, so 0.426 reads "LAST 0.43"; timerCallback compares in
// the same steps to decide whether the text changed.
juce::String SourcePanel::lastValueText (float value)
{
    return "LAST " + juce::String (std::round (value * 100.0f) / 100.0f, 2);
}

// Maps 0..1 onto the plot, which spans x 16 to 433: 0.5 lands at 224.5.
float SourcePanel::markerX (float value)
{
    return juce::jlimit (0.0f, 1.0f, value) * 417.0f + 16.0f;
}

void SourcePanel::paintChrome (juce::Graphics& g)
{
    if (source != 3)
        return;
    const auto titleFont = tabular (8.0f, false, 0.08f);
    const auto title = utf8 ("RND \xc2\xb7 DISTRIBUTION \xc2\xb7 ") + distributionNames[juce::jlimit (0, 2, distribution)];
    g.setFont (fontForText (titleFont, title));
    g.setColour (dimText);
    g.drawText (title, juce::Rectangle<float> (12.0f, 5.0f, 300.0f, 11.0f), juce::Justification::centredLeft, false);

    const auto bins = histogram (distribution);
    // At least 1, because the bar heights are divided by it.
    const int most = std::max (1, *std::max_element (bins.begin(), bins.end()));

    g.setColour (juce::Colour (0xffffecd6).withAlpha ((juce::uint8) 15));
    for (int i = 1; i <= 3; ++i)
        g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (16.0f + (float) i * 417.0f / 4.0f), 34.0f, 1.0f, 170.0f));
    drawWarmLine (g, 204.0f, 16.0f, 433.0f, false, 0.14f);

    for (int i = 0; i < 32; ++i)
    {
        // The fullest bin takes the whole 170 px from the baseline at 204 up to 34, and the others
        // scale with it: 128 against a maximum of 256 gives 85 px.
        const float e = (float) bins[(size_t) i] * 170.0f / (float) most;
        // The pitch is 417 / 32 = 13.03125 px; bars 2 px narrower than that, starting 1 px in,
        // leave even gaps.
        const float x = (float) i * 13.03125f + 17.0f;
        g.setColour (accent.withAlpha ((juce::uint8) 71));
        g.fillRect (juce::Rectangle<float> (x, 204.0f - e, 11.03125f, e));
        g.setColour (accent);
        // The bright cap is at most 2 px high and never taller than its bar, so low bars do not
        // reach below the baseline and empty bins draw nothing.
        g.fillRect (juce::Rectangle<float> (x, 204.0f - e, 11.03125f, std::min (e, 2.0f)));
    }

    g.setFont (tabular (8.0f, false, 0.0f));
    g.setColour (dimText);
    g.drawText ("0", juce::Rectangle<float> (16.0f, 210.0f, 30.0f, 9.0f), juce::Justification::centredLeft, false);
    g.drawText ("0.5", juce::Rectangle<float> (16.0f + 208.5f - 15.0f, 210.0f, 30.0f, 9.0f), juce::Justification::centred, false);
    g.drawText ("1", juce::Rectangle<float> (16.0f + 417.0f - 30.0f, 210.0f, 30.0f, 9.0f), juce::Justification::centredRight,
                false);
    g.setFont (tabular (8.0f, false, 0.08f));
    g.drawText ("VALUES A NOTE DRAWS (BIPOLAR ASSIGNMENTS: 0 = -1, 1 = +1)", juce::Rectangle<float> (16.0f, 222.0f, 417.0f, 9.0f),
                juce::Justification::centred, false);
}

void SourcePanel::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    if (source != 3)
        return;
    const float p = markerX (lastValue);
    g.setColour (markerWhite.withAlpha ((juce::uint8) 115));
    g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (p) - 0.5f, 34.0f, 1.0f, 170.0f));
    // Centred on the baseline: 200.5 plus the 3.5 px radius is 204.
    const juce::Rectangle<float> dot (p - 3.5f, 200.5f, 7.0f, 7.0f);
    paintGlowAround (g, dot, 7.0f, 0.5f, markerWhite);
    g.setColour (markerWhite);
    g.fillEllipse (dot);
    const auto rnd = modSourceColour (modSource::rnd);
    // Lightens a colour channel by keeping about 77 % of its distance to 255: 100 becomes 255 -
    // 119 = 136.
    auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) * 0.7692308f)); };
    g.setColour (juce::Colour (lift (rnd.getRed()), lift (rnd.getGreen()), lift (rnd.getBlue()), rnd.getAlpha()));
    g.fillEllipse (juce::Rectangle<float> (p - 1.5f, 202.5f, 3.0f, 3.0f));
    g.setFont (tabular (8.0f, false, 0.08f));
    g.setColour (dimText);
    g.drawText (lastValueText (lastValue), juce::Rectangle<float> (347.0f, 5.0f, 90.0f, 11.0f),
                juce::Justification::centredRight, false);
}

void SourcePanel::visitRegions (const Visitor& visit)
{
    if (source == 3)
        visit ({ 16, 34, 417, 170 }, "DISTRIBUTION", tooltipForParameter ("src.rnd.dist", &processor.parameters));
}

// Parameter listeners can be called from the audio thread, so nothing is read or painted here. The
// update runs later on the message thread, and several changes in a row may merge into one.
void SourcePanel::parameterValueChanged (int, float)
{
    triggerAsyncUpdate();
}

void SourcePanel::handleAsyncUpdate()
{
    const int next = readDistribution();
    if (next == distribution)
        return;
    distribution = next;
    // The other sources paint no chrome on the panel, so the stored law is enough for them.
    if (source == 3)
        invalidateChrome (*this);
}

void SourcePanel::timerCallback()
{
    const float b = readLastValue();
    if (juce::exactlyEqual (b, lastValue))
        return;
    // Repaints the readout's box, the same rectangle as in paint(), only when the shown hundredths
    // differ: 0.421 to 0.424 leaves the text alone.
    if (std::lround (b * 100.0f) != std::lround (lastValue * 100.0f))
        repaint (347, 5, 90, 11);
    // The marker is repainted when it moves by a whole pixel, at its old place to erase it and at
    // its new one to draw it. The 11 px on each side cover the dot's 3.5 px radius and its 7 px
    // glow, so a larger dot or glow needs wider strips.
    const int oldX = juce::roundToInt (markerX (lastValue)), newX = juce::roundToInt (markerX (b));
    if (oldX != newX)
    {
        repaint (oldX - 11, 32, 22, 182);
        repaint (newX - 11, 32, 22, 182);
    }
    // Stored last, as both comparisons above need the previous value.
    lastValue = b;
}
} // namespace varn
