#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <vector>

// Parameter values carried by a state document's parameter tree ("PALIX" with "PARAM" children
// {"id", "value"}, plain values) and the plain-value arithmetic of the host parameters.
namespace palix
{
// Looks a host parameter up by id; null when there is none.
using ParamLookup = std::function<const juce::RangedAudioParameter* (const juce::String& id)>;

// The lookup of a parameter store (which must outlive it).
ParamLookup parameterLookup (const juce::AudioProcessorValueTreeState& state);

// The processor's ranged host parameters in their order.
juce::Array<const juce::RangedAudioParameter*> rangedParameters (const juce::AudioProcessor& processor);

// The default as a plain value: the normalised default clamped to 0..1, converted and snapped.
float defaultPlainValue (const juce::RangedAudioParameter& param);

// A plain value snapped to a legal value of the parameter's range and converted to 0..1.
float normalisedFromPlain (const juce::RangedAudioParameter& param, float plainValue);

// Parameters that a patch never changes: ids starting with "global.", "rand." or "wheel.".
bool isPatchKeptParameter (const juce::String& id);

// id -> value for every child (of any type) with both "id" and "value"; a later child wins.
std::map<juce::String, float> parameterValueMap (const juce::ValueTree& tree);

struct PlainParamValue
{
    const juce::RangedAudioParameter* param;
    float plainValue;
};

// What applying a tree as a patch sets, in the given parameter order: every parameter but the kept
// ones, to the tree's value or, when the tree has none, to its default.
std::vector<PlainParamValue> patchParameterValues (const juce::ValueTree& tree,
                                                   const juce::Array<const juce::RangedAudioParameter*>& params);

// What applying a tree as the host's state sets, in the given parameter order: every parameter,
// to the tree's value or, when the tree has none, to its default.
std::vector<PlainParamValue> allParameterValues (const juce::ValueTree& tree,
                                                 const juce::Array<const juce::RangedAudioParameter*>& params);

} // namespace palix
