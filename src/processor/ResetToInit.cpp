#include "processor/PluginProcessor.h"
#include "state/ParamTree.h"

#include <unordered_map>

// Plain parameter setting, parameter trees from state documents, and the reset to the init sound.
namespace
{
const juce::Identifier idProp ("id");
const juce::Identifier valueProp ("value");

// Sets one parameter from a plain value and writes the value it now holds into its tree node
// (when there is one), so a state written right afterwards already carries it.
void setPlainValue (juce::RangedAudioParameter& param, float plainValue, juce::ValueTree node)
{
    param.setValueNotifyingHost (palix::normalisedFromPlain (param, plainValue));

    if (node.isValid())
        node.setProperty (valueProp, (double) param.convertFrom0to1 (param.getValue()), nullptr);
}

juce::ValueTree parameterNode (const juce::ValueTree& state, const juce::String& id)
{
    for (const auto& child : state)
        if (child[idProp].toString() == id)
            return child;

    return {};
}
} // namespace

//==============================================================================
void PALIXAudioProcessor::setParameterPlain (const juce::String& id, float plainValue)
{
    if (auto* param = parameters.getParameter (id))
        setPlainValue (*param, plainValue, parameterNode (parameters.state, id));
}

void PALIXAudioProcessor::applyParameterTree (const juce::ValueTree& tree, bool isPatch)
{
    const auto params = palix::rangedParameters (*this);

    // Each parameter is set through its own setter. Only the message thread also writes the
    // value into the parameter tree (which its editors and undo history use); a host restore on
    // a thread of its own leaves the tree to take the values on the message thread, as it does
    // for host automation, and never replaces or clears anything from under it.
    std::unordered_map<juce::String, juce::ValueTree> nodes;
    if (juce::MessageManager::existsAndIsCurrentThread())
        for (const auto& child : parameters.state)
            if (child.hasProperty (idProp))
                nodes.emplace (child[idProp].toString(), child);

    // A patch keeps the "global.", "rand." and "wheel." parameters; the host's tree sets every
    // parameter, one it lacks (or whose value is not a finite number) to its default.
    const auto values = isPatch ? palix::patchParameterValues (tree, params) : palix::allParameterValues (tree, params);

    for (const auto& [constParam, value] : values)
    {
        const auto id = constParam->getParameterID();

        if (auto* param = parameters.getParameter (id))
        {
            auto it = nodes.find (id);
            setPlainValue (*param, value, it != nodes.end() ? it->second : juce::ValueTree());
        }
    }
}

//==============================================================================
std::vector<palix::StateCurvePoint> PALIXAudioProcessor::defaultModCurvePoints (int idx)
{
    // Curves 0..3 (the modulation generators) rise to 1 at the middle and fall back to 0;
    // curves 4..6 (the response curves) are a straight rise.
    static const std::vector<palix::StateCurvePoint> generatorCurve { { 0.0f, 0.0f, 0.0f },
                                                                      { 0.5f, 1.0f, 0.0f },
                                                                      { 1.0f, 0.0f, 0.0f } };
    static const std::vector<palix::StateCurvePoint> responseCurve { { 0.0f, 0.0f, 0.0f },
                                                                     { 1.0f, 1.0f, 0.0f } };
    return juce::jmax (0, idx) <= 3 ? generatorCurve : responseCurve;
}

void PALIXAudioProcessor::resetToInit()
{
    // Every sound parameter to its default; the global, randomiser and wheel ones stay.
    std::unordered_map<juce::String, juce::ValueTree> nodes;
    for (const auto& child : parameters.state)
        if (child.hasProperty (idProp))
            nodes.emplace (child[idProp].toString(), child);

    forEachRangedParameter ([&nodes] (juce::RangedAudioParameter& param)
    {
        const auto id = param.getParameterID();

        if (palix::isPatchKeptParameter (id))
            return;

        auto it = nodes.find (id);
        setPlainValue (param, palix::defaultPlainValue (param), it != nodes.end() ? it->second : juce::ValueTree());
    });

    // Operator A alone is heard, whatever the output defaults are.
    setParameterPlain ("out.A", 0.8f);
    for (const auto* id : { "out.B", "out.C", "out.D" })
        setParameterPlain (id, 0.0f);

    // Operator A gets the saw table, B to D the sine.
    for (int op = 0; op < 4; ++op)
        resetOperatorHarmonics (op);

    modRoutes.publish ({});
    resetModCurves();
    clearFxIrs();

    for (int op = 0; op < 4; ++op)
    {
        setOperatorSample (op, {}, nullptr);
        setOperatorWavetable (op, nullptr);
    }

    for (int i = 0; i < 8; ++i)
        setMacroName (i, {});

    setArpPattern ({}, {});

    float voicing[palix::voicingTableSize];
    palix::makeDefaultVoicingTable (voicing);
    setVoicingTable (voicing);

    for (int i = 0; i < 4; ++i)
        setModParkedMode (i, -1);

    resetFxUnitModels();
    clearFxVisualsSlotModes();

    // The routing view arranges its nodes automatically again.
    clearRouteNodes();
}

void PALIXAudioProcessor::resetModCurves()
{
    for (int idx = 0; idx < numModCurves; ++idx)
    {
        std::vector<float> flat;
        for (const auto& point : defaultModCurvePoints (idx))
            flat.insert (flat.end(), { point.x, point.y, point.bend });

        setModCurvePoints (idx, flat, false);
    }
}
