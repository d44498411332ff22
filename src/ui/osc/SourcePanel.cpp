/*
 * Supplies what the oscillator source panels share: a timer that turns the processor's published
 * modulation values into change callbacks, helpers that bind parameters, tab-strip geometry and
 * the drawing of the sketch well. syncToVisibility takes a full reading and starts the timer;
 * timerCallback then compares and reports until the owner stops showing. The tab and sketch
 * functions keep no state of their own: the caller holds the strip, the hovered index and the
 * measures and passes them in.
 */
#include "ui/osc/SourcePanel.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/ValueEntry.h"
#include "ui/base/Wells.h"
#include "ui/osc/OscSection.h"

#include <cmath>

namespace varn
{
//==============================================================================
float readLiveModEntry (const PALIXAudioProcessor& processor, int osc, int k) noexcept
{
    // The operators lie back to back in one block, so osc 2, k 9 reads slot 2 * 21 + 9 = 51.
    // Without the check on k, osc 0 with k 21 would read the first entry of osc 1.
    if (osc < 0 || osc > 3 || k < 0 || k >= liveEntry::count)
        return 0.0f;
    // Each entry is an atomic the audio thread stores once a sub-block; a reading is that
    // entry's old or new value, never a mixture.
    const float v = processor.opRingAmounts[(size_t) (osc * liveEntry::count + k)].load (std::memory_order_relaxed);
    // A NaN kept as the last value would make each later difference compare false, and the poll
    // would never report that entry again.
    return std::isfinite (v) ? v : 0.0f;
}

// Construction only stores its arguments; no timer runs until syncToVisibility finds the owner
// showing.
ModVisPoll::ModVisPoll (PALIXAudioProcessor* p, int index, juce::Component* ownerComponent, int entryMask,
                        std::function<void (int)> onChange)
    : processor (p), osc (clampOscIndex (index)), owner (ownerComponent), mask (entryMask), callback (std::move (onChange))
{
}

ModVisPoll::~ModVisPoll()
{
    // The timer stops first, so no tick can find the callback already cleared.
    stopTimer();
    callback = nullptr;
}

void ModVisPoll::syncToVisibility()
{
    if (owner != nullptr && showing.isShowing (*owner))
    {
        // A running timer already has its baseline, so repeated calls while showing do not report
        // everything again.
        if (isTimerRunning())
            return;
        // The values are refreshed before the callback, which can therefore read them through
        // value().
        for (int k = 0; k < liveEntry::count; ++k)
            if ((mask & liveEntry::bit (k)) != 0)
                values[(size_t) k] = processor != nullptr ? readLiveModEntry (*processor, osc, k) : 0.0f;
        // The whole mask is reported, changed or not, because the panel may have missed movement
        // while it was hidden.
        if (callback)
            callback (mask);
        startTimer (intervalMs);
    }
    else if (isTimerRunning())
    {
        stopTimer();
    }
}

void ModVisPoll::timerCallback()
{
    // The owner can vanish without a syncToVisibility call, for example with its parent. The tick
    // then ends the poll itself, and only syncToVisibility starts it again.
    if (owner == nullptr || ! showing.isShowing (*owner))
    {
        stopTimer();
        return;
    }
    int changed = 0;
    for (int k = 0; k < liveEntry::count; ++k)
    {
        if ((mask & liveEntry::bit (k)) == 0)
            continue;
        const float x = processor != nullptr ? readLiveModEntry (*processor, osc, k) : 0.0f;
        // Against the value last passed on: a slow drift is reported once it has gone far enough.
        if (std::abs (x - values[(size_t) k]) > threshold)
        {
            // With steps of 0.001 a tick, the first leaves the stored value alone; the second is
            // 0.002 away, gets reported and becomes the new base.
            values[(size_t) k] = x;
            changed |= liveEntry::bit (k);
        }
    }
    // One call per tick carries all moved bits, after the last value has been stored.
    if (changed != 0 && callback)
        callback (changed);
}

//==============================================================================
juce::String operatorPrefix (int osc)
{
    return "op." + juce::String::charToString ((juce::juce_wchar) ('A' + clampOscIndex (osc))) + ".";
}

std::unique_ptr<juce::ParameterAttachment> attachIfPresent (juce::AudioProcessorValueTreeState& tree,
                                                            const juce::String& id,
                                                            std::function<void (float)> onChange)
{
    // The attachment does not pass on the present value by itself; a caller that needs it asks
    // with sendInitialUpdate.
    if (auto* parameter = tree.getParameter (id))
        return std::make_unique<juce::ParameterAttachment> (*parameter, std::move (onChange));
    return nullptr;
}

std::unique_ptr<VarnKnobCell> makeSourceKnob (juce::Component& parent, juce::AudioProcessorValueTreeState& tree,
                                              const juce::String& id, const juce::String& caption,
                                              std::function<juce::String (double)> valueText)
{
    // The parent only shows the cell and does not own it, so the caller has to keep the returned
    // pointer for as long as the knob is needed.
    auto cell = std::make_unique<VarnKnobCell> (tree, id, caption, std::move (valueText));
    styleCompactKnob (*cell);
    parent.addAndMakeVisible (*cell);
    return cell;
}

void setChoiceAsOneStep (juce::Component& panel, juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                         float plainValue)
{
    // plainValue is in the parameter's own units, such as a choice index, and the host works in
    // 0..1. An unknown id changes nothing.
    if (auto* parameter = tree.getParameter (id))
        setParameterWithUndoStep (panel, parameter, parameter->convertTo0to1 (plainValue));
}

juce::String helpEntryTip (const juce::String& id)
{
    // Without a tree the tooltip of an operator parameter is its help-table entry.
    return tooltipForParameter (id, nullptr);
}

//==============================================================================
int ChoiceTabStrip::indexAt (juce::Point<float> p) const noexcept
{
    // The count test also keeps the division below from dividing by zero.
    if (count <= 0 || ! (p.x >= hitX && p.x < hitX + hitWidth && p.y >= 0.0f && p.y < 14.0f))
        return -1;
    // With hitX 40, hitWidth 100 and 4 tabs, x = 90 gives 50 / 25 = tab 2. The limit catches a
    // quotient that rounds up to count just inside the right edge.
    const int i = (int) ((p.x - hitX) / (hitWidth / (float) count));
    return juce::jlimit (0, count - 1, i);
}

juce::Rectangle<float> ChoiceTabStrip::drawnTab (int i) const noexcept
{
    return { drawX + drawStep * (float) i, 1.5f, drawWidth, 11.0f };
}

juce::Rectangle<int> ChoiceTabStrip::tipRegion (int i) const noexcept
{
    // Halves go to the even neighbour.
    const int x = (int) std::nearbyint (drawX + drawStep * (float) i);
    return { x, 2, tipWidth, 11 };
}

juce::Rectangle<int> ChoiceTabStrip::repaintArea() const noexcept
{
    // The casts can cut off almost 2 px in total, which the margin makes up for.
    return { (int) hitX - 2, -2, (int) hitWidth + 4, 18 };
}

void setHoveredTab (juce::Component& panel, const ChoiceTabStrip& strip, int& hovered, int index)
{
    // Mouse moves within one tab end here and cause no repaint.
    if (index == hovered)
        return;
    hovered = index;
    panel.repaint (strip.repaintArea());
}

juce::Font sourceTabFont()
{
    return cachedFont (fontKind::barlow, 8.0f, true, 0.06f);
}

//==============================================================================
namespace sketch
{
juce::Rectangle<int> wellArea (int wellWidth, float panelHeight) noexcept
{
    // The well starts 20 px down and takes the rest of the panel: 110 px of 130. Below a panel
    // height of 60 it stays at 40.
    return { 0, 20, wellWidth, (int) wellHeight (panelHeight) };
}

juce::Rectangle<int> grownWellArea (int wellWidth, float panelHeight) noexcept
{
    return { -2, 18, wellWidth + 4, (int) wellHeight (panelHeight) + 4 };
}

juce::Rectangle<float> clipArea (float wellWidth, float wellH) noexcept
{
    return { 1.0f, 21.0f, wellWidth - 2.0f, std::max (0.0f, wellH - 2.0f) };
}

void paintStripLabel (juce::Graphics& g, const juce::String& text, float x, float y, float width)
{
    drawEmbossedText (g, text, { x, y, width, 14.0f }, juce::Justification::centredLeft, dimText,
                      cachedFont (fontKind::barlow, 8.0f, true, 0.08f));
}

void paintTabWell (juce::Graphics& g, juce::Rectangle<float> r)
{
    paintWell (g, r, slot, slot);
}

void paintSketchWell (juce::Graphics& g, juce::Rectangle<float> r)
{
    paintWell (g, r, glass, bedBot);
}

void paintAxisTick (juce::Graphics& g, float tickX, float areaY, float P, const juce::String& label)
{
    g.setColour (withAlphaByte (warm, 0x12));
    g.fillRect (tickX, areaY + plotTop, 1.0f, P);
    drawTabularText (g, label, { tickX - 12.0f, areaY + plotTop + P + 1.0f, 24.0f, 8.0f },
                     juce::Justification::centred, 8.0f, dimText);
}

void fillAndStrokeCurve (juce::Graphics& g, const juce::Path& curve, float rightX, float leftX, float P,
                         juce::Colour colour)
{
    // A lineTo on an empty path would start at the origin and fill a stray shape.
    if (curve.isEmpty())
        return;
    // The fill is a copy, so its closing edges are not stroked with the curve. The right corner
    // comes first because the outline goes on from the end of a curve drawn left to right.
    juce::Path fill (curve);
    fill.lineTo (rightX, plotTop + P + 20.0f);
    fill.lineTo (leftX, plotTop + P + 20.0f);
    fill.closeSubPath();
    fillPathFade (g, fill, plotTop, plotTop + P, 0.24f, 0.05f, colour);
    strokePathWithHalo (g, curve, 1.0f, 1.6f, colour);
}

void drawLegend (juce::Graphics& g, const juce::String& text, float wellWidth)
{
    drawTabularText (g, text, { 7.0f, 23.0f, wellWidth - 14.0f, 9.0f }, juce::Justification::centredLeft, 8.0f,
                     softText, 0.06f);
}

juce::String joinLegend (const juce::StringArray& parts)
{
    // A plain char literal given to juce::String has to be ASCII, hence the explicit UTF-8.
    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}
} // namespace sketch

float withLiveUnit (float value, float offset) noexcept
{
    // 0.9 with an offset of 0.25 gives 1.0; with an offset of 0 the value passes through
    // unclamped.
    return offset != 0.0f ? juce::jlimit (0.0f, 1.0f, value + offset) : value;
}

} // namespace varn
