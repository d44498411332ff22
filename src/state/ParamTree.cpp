/*
 * Turns a parameter tree into a list of host parameters paired with the plain values they should
 * take, and converts plain values to the 0..1 scale. Both public list builders go through one
 * helper, which first collects the tree's id/value pairs into a map and then walks the caller's
 * parameter array. The array therefore decides which parameters appear, while the tree only
 * supplies values. Nothing here sets a parameter; that is left to the caller.
 */
#include "state/ParamTree.h"
#include "state/Migration.h"

#include <cmath>


namespace palix
{
namespace
{
const juce::Identifier idProp ("id");
const juce::Identifier valueProp ("value");
} // namespace

ParamLookup parameterLookup (const juce::AudioProcessorValueTreeState& state)
{
    return [&state] (const juce::String& id) -> const juce::RangedAudioParameter* { return state.getParameter (id); };
}

juce::Array<const juce::RangedAudioParameter*> rangedParameters (const juce::AudioProcessor& processor)
{
    juce::Array<const juce::RangedAudioParameter*> out;

    // Parameters without a range fail the cast and are left out, so an index into this array need
    // not equal the processor's own parameter index.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            out.add (ranged);

    return out;
}

float defaultPlainValue (const juce::RangedAudioParameter& param)
{
    const auto& range = param.getNormalisableRange();
    auto normalised = juce::jlimit (0.0f, 1.0f, param.getDefaultValue());
    return range.snapToLegalValue (range.convertFrom0to1 (normalised));
}

float normalisedFromPlain (const juce::RangedAudioParameter& param, float plainValue)
{
    const auto& range = param.getNormalisableRange();
    // Snapping comes first so that the conversion sees a value inside the range. In a linear range
    // 0..10 with interval 1, 7.4 snaps to 7 and gives 0.7, while 12 is pulled to 10 and gives 1.
    return range.convertTo0to1 (range.snapToLegalValue (plainValue));
}

bool isPatchKeptParameter (const juce::String& id)
{
    return id.startsWith ("global.") || id.startsWith ("rand.") || id.startsWith ("wheel.");
}

std::map<juce::String, float> parameterValueMap (const juce::ValueTree& tree)
{
    std::map<juce::String, float> values;

    // A value that is not a finite number is no value: the parameter takes its default.
    for (const auto& child : tree)
        if (child.hasProperty (idProp) && child.hasProperty (valueProp))
            if (const auto v = (float) numberOf (child[valueProp]); std::isfinite (v))
                values[child[idProp].toString()] = v;

    return values;
}

namespace
{
std::vector<PlainParamValue> parameterValues (const juce::ValueTree& tree,
                                              const juce::Array<const juce::RangedAudioParameter*>& params, bool keepPatchKept)
{
    auto values = parameterValueMap (tree);
    std::vector<PlainParamValue> out;
    out.reserve ((size_t) params.size());

    for (auto* p : params)
    {
        // Null entries are skipped too, so the result can be shorter than the parameter array.
        if (p == nullptr || (keepPatchKept && isPatchKeptParameter (p->getParameterID())))
            continue;

        // The lookup runs from parameter to tree, so an id in the tree that matches no parameter
        // has no effect.
        auto it = values.find (p->getParameterID());
        out.push_back ({ p, it != values.end() ? it->second : defaultPlainValue (*p) });
    }

    return out;
}
} // namespace

std::vector<PlainParamValue> patchParameterValues (const juce::ValueTree& tree,
                                                   const juce::Array<const juce::RangedAudioParameter*>& params)
{
    return parameterValues (tree, params, true);
}

std::vector<PlainParamValue> allParameterValues (const juce::ValueTree& tree,
                                                 const juce::Array<const juce::RangedAudioParameter*>& params)
{
    return parameterValues (tree, params, false);
}

} // namespace palix
