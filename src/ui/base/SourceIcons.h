#pragma once

#include <juce_graphics/juce_graphics.h>

// The line drawings of the operator sources, each fitted to the rectangle it is given: the
// source panels draw them large in their screens, the FM matrix small in its OUT previews.
// Kinds follow the operator's source parameter: 1 NOISE, 2 AUDIO IN, 3 PLUCK, 4 FORMANT,
// 5 SAMPLE, 6 GRANULAR, 7 WAVETABLE. Pure functions; any thread.
namespace varn
{
// A noise scribble of segments + 1 points; the same scribble on every call.
juce::Path noiseIconPath (juce::Rectangle<float> r, int segments);
juce::Path audioInIconPath (juce::Rectangle<float> r);
juce::Path pluckIconPath (juce::Rectangle<float> r);
juce::Path formantIconPath (juce::Rectangle<float> r);
juce::Path sampleIconPath (juce::Rectangle<float> r);
juce::Path granularIconPath (juce::Rectangle<float> r);
juce::Path wavesIconPath (juce::Rectangle<float> r);

// The drawing of source kind 1..7 in r (NOISE with noiseSegments segments); empty otherwise.
juce::Path sourceKindIconPath (int kind, juce::Rectangle<float> r, int noiseSegments = 40);
} // namespace varn
