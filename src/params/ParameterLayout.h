#pragma once

#include "params/ParameterClasses.h"
#include "params/ValueFormats.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace palix
{
constexpr int numHostParameters = 933;

// The complete set of host parameters, in the host's index order (binding: saved host
// projects refer to the parameters by id and index). hostTempo is the host tempo in BPM,
// shared with the tempo-dependent texts of the FX slots.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (std::shared_ptr<std::atomic<float>> hostTempo);

// Appends the 14 parameters of FX slot `slot` (0..29) with the given version hint.
void addFxSlotParameters (const FxSlotContext& context, int slot, int versionHint);

// {"FILTER0" + number + " " + label, "F" + number + " " + label}.
ParameterNames makeFilterParameterNames (const juce::String& number, const juce::String& label);

// A range from start to end whose value at normalised 0.5 is centre.
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre);

struct CentredRange
{
    float start, end, centre;
};
juce::NormalisableRange<float> rangeWithCentre (const CentredRange& r);

} // namespace palix
