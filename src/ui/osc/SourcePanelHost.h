#pragma once

#include "ui/osc/SourcePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PALIXAudioProcessor;

// The source panel of an operator whose source is not WAVE: one factory for the panels, their
// static chrome and their polls, for the harmonic section that hosts them. Message thread only.
namespace varn
{
// The values of op.X.src.
namespace oscSource
{
inline constexpr int wave = 0, noise = 1, audioIn = 2, pluck = 3, formant = 4, sample = 5, granular = 6, wavetable = 7;
}

// The panel of a source for operator osc; null for WAVE and for sources without a panel.
std::unique_ptr<juce::Component> makeSourcePanel (PALIXAudioProcessor& processor, int osc, int source);
// Paints the static chrome of the source's panel into the area (the panel's bounds there).
void paintSourcePanelChrome (int source, juce::Graphics& g, juce::Rectangle<float> area);
// The live-modulation poll of a panel made by makeSourcePanel (null for anything else).
ModVisPoll* sourcePanelPoll (juce::Component* panel);
} // namespace varn
