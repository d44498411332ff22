#include "processor/UndoManager.h"
#include "state/OperatorImport.h"
#include "state/ParamTree.h"
#include "ui/fm/EzAlgorithmModel.h"

// Applying an imported Operator preset: one whole-sound undo step, like a patch load, from the
// sound before to the converted one. The imported sound has no file and is unsaved.
juce::StringArray PALIXAudioProcessor::applyOperatorImport (const varn::OperatorImportRecipe& recipe,
                                                            const juce::String& displayName)
{
    const juce::ScopedLock documentLock (stateLock);
    auto before = capturePatchSnapshot();
    const auto visualsBefore = getFxVisualsSlotModes();
    const auto name = varn::operatorPatchName (displayName);
    undoManager.beginNamedTransaction ("IMPORT OPERATOR: " + name);

    juce::StringArray problems;
    try
    {
        ++editSuppressDepth;
        const juce::ScopeGuard releaseDirtyMarking { [this] { --editSuppressDepth; } };
        palix::FxEditScope scope (*this);

        resetToInit();
        problems = palix::applyPatchRecipe (*this, recipe);

        for (int op = 0; op < 4; ++op)
            if (recipe.waveNames[(size_t) op].isNotEmpty())
                setOperatorWaveName (op, recipe.waveNames[(size_t) op]);   // trimmed; blank is "CUSTOM"

        restoreEzAlgorithm (juce::jlimit (0, 11, recipe.algorithm));

        // Every value through its host notification and into the parameter tree. Twice, so that
        // values that the first pass moved through parameter listeners settle as well.
        for (int pass = 0; pass < 2; ++pass)
            forEachRangedParameter ([this] (juce::RangedAudioParameter& p)
            {
                const auto id = p.getParameterID();
                if (! palix::isPatchKeptParameter (id))
                    setParameterPlain (id, p.convertFrom0to1 (p.getValue()));
            });
    }
    catch (...)
    {
        reportBoundaryException ("operator import", "the preset could not be applied");
        if (applyPatchSnapshot (before))
            setFxVisualsSlotModes (visualsBefore);
        undoManager.beginUnnamedTransaction();
        return { "the preset could not be applied" };
    }

    setPatchNameAndFile (name, {});
    patchDirty.store (true);
    pushPatchStateAction (std::move (before), visualsBefore);

    prepareFxSlotResources();
    runOnMessageThread ([] (PALIXAudioProcessor& p) { p.notifyModelListeners(); });
    return problems;
}
