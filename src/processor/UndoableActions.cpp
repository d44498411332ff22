#include "processor/UndoableActions.h"
#include "processor/UndoManager.h"

namespace varn
{
MacroNameAction::MacroNameAction (PALIXAudioProcessor& p, int m, juce::String b, juce::String a)
    : processor (&p), macro (m), before (std::move (b)), after (std::move (a))
{
}

bool MacroNameAction::perform() { apply (after); return true; }
bool MacroNameAction::undo() { apply (before); return true; }

void MacroNameAction::apply (const juce::String& name)
{
    processor->setMacroName (macro, name);
    if (processor->onMacroNamesChanged)
        processor->onMacroNamesChanged();
}

//==============================================================================
PatchNameAction::PatchNameAction (PALIXAudioProcessor& p, juce::String bName, juce::String bFile, bool bDirty,
                                  juce::String aName)
    : processor (&p), beforeName (std::move (bName)), beforeFile (std::move (bFile)), beforeDirty (bDirty),
      afterName (std::move (aName))
{
}

bool PatchNameAction::perform()
{
    processor->setPatchNameAndFile (afterName, {});
    processor->patchDirty.store (true);
    return true;
}

bool PatchNameAction::undo()
{
    processor->setPatchNameAndFile (beforeName, beforeFile);
    processor->patchDirty.store (beforeDirty);
    return true;
}

//==============================================================================
ModParkedModeAction::ModParkedModeAction (PALIXAudioProcessor& p, int m, int b, int a)
    : processor (&p), modulator (m), before (b), after (a)
{
}

bool ModParkedModeAction::perform() { apply (after); return true; }
bool ModParkedModeAction::undo() { apply (before); return true; }

void ModParkedModeAction::apply (int mode)
{
    if (modulator >= 0 && modulator <= 3)
        processor->setModParkedMode (modulator, mode >= 0 && mode <= 2 ? mode : -1);
}
} // namespace varn

//==============================================================================
bool PALIXAudioProcessor::FxLayoutAction::perform()
{
    processor->moveFxSlotData (from, to);
    return true;
}

bool PALIXAudioProcessor::FxLayoutAction::undo()
{
    processor->moveFxSlotData (to, from);
    return true;
}

//==============================================================================
// Model edits with undo.
void PALIXAudioProcessor::renameMacroWithUndo (int macro, const juce::String& name)
{
    if (macro < 0 || macro > 7)
        return;

    const auto before = getMacroName (macro);
    const auto defaultName = palix::defaultMacroName (macro);
    auto after = palix::sanitiseMacroName (name);
    if (after == defaultName)
        after = {};
    if (after == before)
        return;

    auto stepName = "Rename " + defaultName;
    if (after.isNotEmpty())
        stepName << ": " << after;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    undoManager.perform (new varn::MacroNameAction (*this, macro, before, after));
    undoManager.beginUnnamedTransaction();
}

bool PALIXAudioProcessor::reseedVoicingWithUndo()
{
    auto* seed = parameters.getParameter ("voicing.seed");
    if (seed == nullptr)
        return false;

    const int current = juce::roundToInt (seed->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, seed->getValue())));
    int next = juce::Random::getSystemRandom().nextInt (10000);
    if (next == current)
        next = (current + 1) % 10000;
    next = juce::jmin (next, 9999);
    if (next == current)
        return false;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction ("VOICING: RE-SEED");
    palix::setParameterPlain (parameters, "voicing.seed", (float) next);
    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::setModParkedModeWithUndo (int modulator, bool random)
{
    if (modulator < 0 || modulator > 3)
        return false;

    const auto prefix = "modparam." + juce::String (modulator) + ".";
    auto* kind = parameters.getParameter (prefix + "random");
    auto* mode = parameters.getParameter (prefix + "mode");
    if (kind == nullptr || mode == nullptr || (kind->getValue() > 0.5f) == random)
        return false;

    const int currentMode = juce::jlimit (0, 2, juce::roundToInt (mode->convertFrom0to1 (mode->getValue())));
    const int parked = getModParkedMode (modulator);
    const int target = parked >= 0 ? parked : (random ? 2 : 1);

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction ("MOD0" + juce::String (modulator + 1) + ": " + (random ? "RANDOM" : "SHAPE"));

    palix::setParameterPlain (parameters, prefix + "random", random ? 1.0f : 0.0f);
    if (target != currentMode)
        palix::setParameterPlain (parameters, prefix + "mode", (float) target);
    if (currentMode != parked)
        undoManager.perform (new varn::ModParkedModeAction (*this, modulator, parked, currentMode));

    palix::commitParameterStep (parameters);
    return true;
}
