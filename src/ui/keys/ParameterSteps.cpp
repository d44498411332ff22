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

    if (edits)
        edits();

    tree.copyState();

    if (own != nullptr)
        own->beginUnnamedTransaction();
    else if (undo != nullptr)
        undo->beginNewTransaction();
}

float readRawParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                        float fallback)
{
    if (const auto* value = tree.getRawParameterValue (parameterId))
        return value->load();
    return fallback;
}
} // namespace varn
