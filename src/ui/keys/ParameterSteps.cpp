/*
 * Runs a group of parameter edits as one named undo step and reads raw parameter values with a
 * fallback.
 */
#include "ui/keys/ParameterSteps.h"

#include "processor/UndoManager.h"

namespace varn
{
void runNamedParameterStep (juce::AudioProcessorValueTreeState& tree, const juce::String& stepName,
                            const std::function<void()>& edits)
{
    auto* undo = tree.undoManager;
    auto* own = dynamic_cast<PALIXAudioProcessor::FxAwareUndoManager*> (undo);

    // Values set before this edit reach the tree (and their own step) while that step is open.
    palix::commitParameterStep (tree);

    if (own != nullptr)
        own->beginNamedTransaction (stepName);
    else if (undo != nullptr)
        undo->beginNewTransaction (stepName);

    // The edits run synchronously, inside the step just opened.
    if (edits)
        edits();

    // copyState writes pending parameter values into the tree, so the edits land in this step and
    // not in a later one.
    tree.copyState();

    // Opens a fresh step so that later changes do not join the named one.
    if (own != nullptr)
        own->beginUnnamedTransaction();
    else if (undo != nullptr)
        undo->beginNewTransaction();
}

float readRawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                        float fallback)
{
    return ParameterRef (tree, parameterId).raw (fallback);
}

ParameterRef::ParameterRef (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
    : parameter (tree.getParameter (parameterId)),
      value (parameter != nullptr ? tree.getRawParameterValue (parameterId) : nullptr)
{
}
} // namespace varn
