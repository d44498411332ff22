/*
 * Shows what the sidechain input delivers to one oscillator, and holds its two knobs. A timer tick
 * takes one reading of the processor's bus layout and meter atomics, turns it into whole steps and
 * a silence flag, and asks for a repaint when these differ from the cached ones; painting then
 * works from that cache. A separate poll reports live modulation, which goes to the knobs and to a
 * text line under the meter. The fixed background is drawn by a static function, so its
 * coordinates and those of the moving parts must be kept in step by hand.
 */
#include "ui/osc/AudioInPanel.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::String& sidechainHelp()
{
    // Built once, on the first call, and shared by the two tips that use it. The escapes are UTF-8
    // bytes, so the text has to go through fromUTF8.
    static const auto text = juce::String::fromUTF8 (
        "the audio this osc plays comes from VARN's SIDECHAIN input \xc2\xb7 Logic: the plug-in header's SIDE CHAIN "
        "menu \xe2\x86\x92 a track or bus \xc2\xb7 Ableton: the device's SIDECHAIN section \xe2\x86\x92 Audio From a "
        "track (VST3) \xc2\xb7 Reaper: route a track to VARN's track channels 3/4 (pins 3/4 = Sidechain) \xc2\xb7 NOT "
        "CONNECTED = the host has the input off: the osc is silent \xc2\xb7 NO SIGNAL = the input is on but silent (in "
        "an AU it also means nothing is routed)");
    return text;
}

juce::Font barlowBold (float height, float kerning)
{
    return cachedFont (fontKind::barlow, height, true, kerning);
}

// Half to even, as the meter's steps and the gain text round.
int roundEven (double x) noexcept { return (int) std::nearbyint (x); }

// Repainted alone when just the level moves, so it must cover the bar, its glow, the peak mark and
// the texts above. The bar ends at y 46 and its glow is given 6 px, which is this area's bottom
// edge, 52.
const juce::Rectangle<int> meterArea { 2, 22, 256, 30 };
// The live readout's line, under the dB scale's labels (which end at y 58).
const juce::Rectangle<int> readoutArea { 5, 59, 250, 13 };
} // namespace

juce::String inGainValueText (double x)
{
    // Rounds before the sign is chosen, so -0.4 reads "0" and not "-0"; 2.5 goes to the even
    // neighbour and reads "+2".
    const int n = roundEven (x);
    if (n == 0)
        return "0";
    return (n > 0 ? "+" : "") + juce::String (n);
}

juce::String followValueText (double x)
{
    // The test is on the rounded percentage, so 0.004 already reads "OFF" while 0.006 reads "1".
    const int n = (int) std::round (x * 100.0);
    return n == 0 ? juce::String ("OFF") : juce::String (n);
}

//==============================================================================
AudioInPanel::AudioInPanel (PALIXAudioProcessor& p, int index)
    : processor (p), tree (p.parameters), osc (clampOscIndex (index)), prefix (operatorPrefix (osc)),
      poll (&p, osc, this, liveMask, [this] (int bits) { onLiveModulation (bits); })
{
    // onLiveModulation() uses both knobs without a null check, so they have to exist before the
    // poll first reports.
    gainKnob = makeSourceKnob (*this, tree, prefix + "ingain", "In Gain", inGainValueText);
    followKnob = makeSourceKnob (*this, tree, prefix + "follow", "Follow", followValueText);

    // Reads once by hand so that the first paint has real values. An input that is silent now
    // counts as NO SIGNAL at once, without the wait that timerCallback() applies later.
    const auto first = readInput();
    sidechainChannels = first.channels;
    levelSteps = first.level;
    peakSteps = first.peak;
    noSignal = first.level == 0 && first.peak == 0;
    silentTicks = 0;
}

AudioInPanel::~AudioInPanel()
{
    // Both callbacks reach into members of the panel, so both timers end before the members are
    // destroyed.
    stopTimer();
    poll.stopTimer();
}

AudioInPanel::Reading AudioInPanel::readInput() const
{
    Reading r;
    // Input bus 0 is the sidechain. With no such bus the count stays 0, which statusText() reports
    // as NOT CONNECTED.
    if (auto* bus = processor.getBus (true, 0))
        r.channels = juce::jmax (0, bus->getNumberOfChannels());
    // Maps 0..1 to 0..480, two steps for each pixel of the 240 px bar, so changes too small to see
    // compare equal. A NaN or infinity becomes 0 first, because converting it to int would be
    // undefined.
    const auto steps = [] (float v) {
        const float x = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f;
        return roundEven (x * 480.0);
    };
    // Relaxed loads are enough because no other data depends on these values; level and peak may
    // come from different audio blocks.
    r.level = steps (processor.sidechainMeter.load (std::memory_order_relaxed));
    r.peak = steps (processor.sidechainPeak.load (std::memory_order_relaxed));
    return r;
}

void AudioInPanel::syncMeterTimer()
{
    const bool visible = visibleWithParents (*this);
    // Starting a running timer would restart its interval, so repeated calls while visible leave
    // it alone.
    if (visible && ! isTimerRunning())
        startTimer (33);
    else if (! visible && isTimerRunning())
        stopTimer();
}

void AudioInPanel::timerCallback()
{
    const auto r = readInput();
    // Starts from the current flag, so a short pause keeps the former state until the count below
    // is full.
    bool silent = noSignal;
    if (r.level != 0 || r.peak != 0)
    {
        // One nonzero reading ends the silence at once; only the way into NO SIGNAL is delayed.
        silentTicks = 0;
        silent = false;
    }
    else
    {
        // 60 ticks of 33 ms make about 2 seconds. The cap keeps the counter from growing during a
        // long silence.
        silentTicks = juce::jmin (silentTicks + 1, silentTicksForNoSignal);
        if (silentTicks >= silentTicksForNoSignal)
            silent = true;
    }

    // Connection and silence also change the status tab, the NO INPUT lettering and the readout,
    // so they need a full repaint; a plain level change redraws just the meter.
    if (r.channels != sidechainChannels || silent != noSignal)
    {
        sidechainChannels = r.channels;
        noSignal = silent;
        levelSteps = r.level;
        peakSteps = r.peak;
        repaint();
    }
    else if (r.level != levelSteps || r.peak != peakSteps)
    {
        levelSteps = r.level;
        peakSteps = r.peak;
        repaint (meterArea);
    }
}

void AudioInPanel::onLiveModulation (int bits)
{
    // Bits tell which values changed, so a knob without its bit keeps the live value it was last
    // given.
    if ((bits & liveEntry::bit (liveEntry::ingain)) != 0)
        gainKnob->setLiveValue (poll.value (liveEntry::ingain));
    if ((bits & liveEntry::bit (liveEntry::follow)) != 0)
        followKnob->setLiveValue (poll.value (liveEntry::follow));
    repaint (readoutArea);
}

// Showing, hiding or re-parenting the panel can change whether it is on screen, so both events
// re-check the poll.
void AudioInPanel::visibilityChanged() { poll.syncToVisibility(); }
void AudioInPanel::parentHierarchyChanged() { poll.syncToVisibility(); }

void AudioInPanel::resized()
{
    // Centres the 58 px knobs to within a pixel: a height of 100 gives y 22. They start at x 266,
    // right of the 260 px well.
    const int y = (int) std::lround (getHeight() * 0.5) - 28;
    gainKnob->setBounds (266, y, 52, 58);
    followKnob->setBounds (326, y, 52, 58);
}

juce::String AudioInPanel::liveReadout() const
{
    const auto* gainValue = tree.getRawParameterValue (prefix + "ingain");
    const auto* followValue = tree.getRawParameterValue (prefix + "follow");
    // A parameter that does not exist counts as 0, so the text can still be built.
    float g = gainValue != nullptr ? gainValue->load() : 0.0f;
    float f = followValue != nullptr ? followValue->load() : 0.0f;
    const float vg = poll.value (liveEntry::ingain), vf = poll.value (liveEntry::follow);
    // An offset of 1 spans the full 48 dB of the -24..24 range: 3 dB with an offset of 0.125 reads
    // 9.0 dB, and 20 dB with 0.25 stops at 24.
    if (vg != 0.0f)
        g = juce::jlimit (-24.0f, 24.0f, g + vg * 48.0f);
    if (vf != 0.0f)
        f = juce::jlimit (0.0f, 1.0f, f + vf);
    return sketch::joinLegend ({ "GAIN " + juce::String (g, 1) + " dB",
                                 "FOLLOW " + juce::String ((int) std::round (juce::jlimit (0.0f, 1.0f, f) * 100.0f)) + "%" });
}

juce::String AudioInPanel::statusText() const
{
    juce::String text = sidechainChannels >= 2   ? "SIDECHAIN: STEREO"
                        : sidechainChannels == 1 ? "SIDECHAIN: MONO"
                                                 : "SIDECHAIN: NOT CONNECTED";
    // A missing bus is silent too, so the suffix is kept for a connected one, where it tells
    // something new.
    if (sidechainChannels > 0 && noSignal)
        text << juce::String::fromUTF8 (" \xc2\xb7 NO SIGNAL");
    return text;
}

juce::Rectangle<int> AudioInPanel::noInputArea() const noexcept
{
    // Same well height as in paintChrome(). The lower limits keep the area usable on a short
    // panel: a height of 100 gives 38 px, a height of 40 gives 12 instead of -2.
    const int wellH = juce::jmax (getHeight() - 20, 40);
    return { 4, 50, 252, juce::jmax (wellH - 42, 12) };
}

void AudioInPanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Positions are offset by the area's corner, while paint() uses the panel's own coordinates,
    // so the two line up when the panel's origin lies on that corner.
    const float x = area.getX(), y = area.getY();
    const float H = std::max (area.getHeight() - 20.0f, 40.0f);
    sketch::paintStripLabel (g, "INPUT BUS", x, y, 52.0f);

    paintWell (g, { x + 54.0f, y, 206.0f, 14.0f }, slot, slot);
    paintWell (g, { x, y + 20.0f, 260.0f, H }, glass, bedBot);
    paintWell (g, { x + 10.0f, y + 38.0f, 240.0f, 8.0f }, lcdTop, lcdTop);

    // 4 px per dB from -60 at x + 10 to 0 at x + 250, the span the bar in paint() fills; -12 dB
    // lands at x + 202.
    for (const int dB : { -48, -36, -24, -12, -6, 0 })
    {
        const float px = x + 10.0f + (float) (dB + 60) * 4.0f;
        g.setColour (withAlphaByte (warm, 46));
        g.fillRect (std::round (px), y + 47.0f, 1.0f, 3.0f);
        drawTabularText (g, juce::String (dB), { px - 12.0f, y + 50.0f, 24.0f, 8.0f }, juce::Justification::centred, 8.0f,
                         dimText);
    }
    drawTabularText (g, juce::String::fromUTF8 ("ENV1 GATES IT \xc2\xb7 AS A MODULATOR IT FMs ITS TARGETS"),
                     { x + 7.0f, y + 20.0f + H - 12.0f, 246.0f, 9.0f }, juce::Justification::centredLeft, 8.0f, dimText,
                     0.05f);
}

void AudioInPanel::paint (juce::Graphics& g)
{
    const auto c = operatorColour (osc);
    const auto status = statusText();
    if (inputLive())
        paintTextTab (g, { 55.5f, 1.5f, 203.0f, 11.0f }, status, true, sourceTabFont(), false, c);
    else
        drawTabularText (g, status, { 55.5f, 1.5f, 203.0f, 11.0f }, juce::Justification::centred, 8.0f, softText, 0.06f);

    // Turns the steps back into 0..1: 240 steps are 0.5 and give a bar of 120 px.
    const float l = (float) levelSteps / 480.0f, p = (float) peakSteps / 480.0f;
    if (l > 0.0f)
    {
        const juce::Rectangle<float> bar { 10.0f, 38.0f, l * 240.0f, 8.0f };
        paintGlowAround (g, bar, 6.0f, 0.25f, c);
        // The gradient is fixed to the full scale and not to the bar, so a given level keeps its
        // colour as the bar grows.
        g.setGradientFill (juce::ColourGradient (withAlphaByte (c, 0x40), 10.0f, 0.0f, c, 250.0f, 0.0f, false));
        g.fillRect (bar);
    }
    if (p > 0.0f)
    {
        g.setColour (withAlphaByte (ink, 191));
        // Centres the 2 px mark on the peak: 0.5 falls on x 130, so it covers 129 to 131.
        g.fillRect ((float) (std::round (p * 240.0f + 10.0f) - 1.0f), 37.0f, 2.0f, 10.0f);
    }
    drawTabularText (g, "INPUT", { 7.0f, 24.0f, 60.0f, 9.0f }, juce::Justification::centredLeft, 8.0f, softText, 0.08f);
    // The meter's 0..1 stands for -60..0 dB, so 0.8 reads "-12 dB". A peak of 0 shows a dash,
    // since it can lie anywhere at or below the scale's end.
    if (p > 0.0f)
        drawTabularText (g, juce::String ((int) std::round (p * 60.0f - 60.0f)) + " dB", { 193.0f, 24.0f, 60.0f, 9.0f },
                         juce::Justification::centredRight, 8.0f, ink, 0.04f);
    else
        drawTabularText (g, juce::String::fromUTF8 ("\xe2\x80\x94"), { 193.0f, 24.0f, 60.0f, 9.0f },
                         juce::Justification::centredRight, 8.0f, dimText, 0.04f);

    // Has to stay inside readoutArea, the part onLiveModulation() repaints.
    if (inputLive() && (poll.value (liveEntry::ingain) != 0.0f || poll.value (liveEntry::follow) != 0.0f))
        drawTabularText (g, liveReadout(), { 7.0f, 61.0f, 246.0f, 9.0f }, juce::Justification::centredLeft, 8.0f,
                         legibleOnPalette (c), 0.06f);

    // Covers both a missing bus and a silent one; the status text above tells them apart.
    if (! inputLive())
    {
        const auto font = barlowBold (11.0f, 0.18f);
        g.setFont (fontForText (font, "NO INPUT"));
        g.setColour (dimText);
        g.drawText ("NO INPUT", noInputArea().toFloat(), juce::Justification::centred, false);
    }
}

void AudioInPanel::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    const auto sidechainTip = "SIDECHAIN" + sep + sidechainHelp();
    visit ({ 54, 0, 206, 14 }, "SIDECHAIN", sidechainTip);
    visit ({ 0, 0, 52, 14 }, "INPUT BUS", sidechainTip);
    // The string is split after \x92 because a hex escape takes in all hex digits that follow, so
    // the 6 and 0 of "60" would become part of it.
    visit (meterArea, "INPUT",
           "INPUT" + sep
               + juce::String::fromUTF8 ("the sidechain's level before IN GAIN (the header meter's \xe2\x88\x92" "60..0 dB "
                                         "scale) \xc2\xb7 it shows whether audio arrives"));
    visit (noInputArea(), "AUDIO IN",
           "AUDIO IN" + sep
               + juce::String::fromUTF8 ("this osc plays the sidechain input instead of a wave: its ENV1, level, pan, "
                                         "filters and FX apply; as a modulator it FMs its targets with the input \xc2\xb7 "
                                         "pick a wave in the wave menu to switch back"));
}
} // namespace varn
