#include "ui/mod/EnvelopeSection.h"

#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/ModAssignStore.h"

namespace varn
{
namespace
{
struct KnobSlot
{
    const char* suffix;
    const char* caption;
    juce::String (*text) (double);
};
const std::array<KnobSlot, 4> knobSlots { { { "attack", "ATTACK", palix::formatSecondsAsTime },
                                            { "decay", "DECAY", palix::formatSecondsAsTime },
                                            { "sustain", "SUSTAIN", palix::formatPercent },
                                            { "release", "RELEASE", palix::formatSecondsAsTime } } };
} // namespace

EnvelopeSection::EnvelopeSection (PALIXAudioProcessor& p, int osc, const juce::String& titleText, int modEnv,
                                  juce::Colour colourIn)
    : processor (p), tree (p.parameters), oscIndex (juce::jlimit (0, 3, osc)), title (titleText),
      modEnvIndex (juce::jlimit (-1, 2, modEnv)),
      colour (modEnvIndex < 0 ? modSourceColour (modSource::env1A + oscIndex) : colourIn)
{
    for (const auto& slot : knobSlots)
    {
        auto cell = std::make_unique<VarnKnobCell> (tree, idPrefix() + slot.suffix, slot.caption,
                                                    [text = slot.text] (double v) { return text (v); });
        cell->centreLabel = true;
        addAndMakeVisible (*cell);
        knobCells.push_back (std::move (cell));
    }
}

EnvelopeSection::~EnvelopeSection()
{
    stopTimer();
}

juce::String EnvelopeSection::idPrefix() const
{
    if (modEnvIndex < 0)
        return "env." + juce::String::charToString ((juce::juce_wchar) ('A' + oscIndex)) + ".amp.";
    return "menv." + juce::String (modEnvIndex + 2) + ".";
}

std::vector<VarnKnobCell*> EnvelopeSection::knobs() const
{
    std::vector<VarnKnobCell*> result;
    for (const auto& cell : knobCells)
        result.push_back (cell.get());
    return result;
}

void EnvelopeSection::updateLiveWatch()
{
    if (hostShowing && isVisible())
    {
        if (! isTimerRunning())
            startTimer (16);
    }
    else
        stopTimer();
}

void EnvelopeSection::visibilityChanged()
{
    updateLiveWatch();
}

void EnvelopeSection::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
}

void EnvelopeSection::paintChrome (juce::Graphics&) {}

void EnvelopeSection::visitRegions (const Visitor&) {}

void EnvelopeSection::timerCallback() {}
} // namespace varn
