// Model edits with undo: the custom arpeggiator pattern, the voicing table and the EQ band sets. Each is one named step,
// and an edit that would change nothing makes none. Message thread.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

#include <cmath>

namespace
{
// The user-pattern mode follows the 18 built-in modes.
constexpr int userArpMode = 18;

int plainValueOf (juce::RangedAudioParameter* parameter)
{
    return juce::roundToInt (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

void setPlainValue (juce::RangedAudioParameter* parameter, int value)
{
    if (parameter == nullptr || plainValueOf (parameter) == value)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    parameter->endChangeGesture();
}
}

bool PALIXAudioProcessor::setArpPatternWithUndo (const palix::arp::Pattern& pattern, const juce::String& name,
                                                 const juce::String& stepName, bool selectPattern)
{
    const auto current = getArpPattern();
    const auto currentName = getArpPatternName();
    auto* mode = parameters.getParameter ("arp.mode");
    auto* on = parameters.getParameter ("arp.on");

    if (palix::arp::patternEquals (current, pattern) && currentName == name)
    {
        if (! selectPattern)
            return false;

        const bool modeChanges = mode != nullptr && plainValueOf (mode) != userArpMode;
        const bool onChanges = on != nullptr && plainValueOf (on) != 1;
        if (! modeChanges && ! onChanges)
            return false;
    }

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    undoManager.perform (new varn::ArpPatternAction (*this, current, currentName, pattern, name));

    if (selectPattern)
    {
        setPlainValue (mode, userArpMode);
        setPlainValue (on, 1);
    }

    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::setVoicingTableWithUndo (const std::array<float, palix::voicingTableSize>& current,
                                                   const std::array<float, palix::voicingTableSize>& next,
                                                   const juce::String& stepName)
{
    // Compared by value, so a NaN on either side always counts as a change.
    bool same = true;
    for (size_t i = 0; i < current.size(); ++i)
        same = same && current[i] == next[i];
    if (same)
        return false;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    undoManager.perform (new varn::VoicingTableAction (*this, current, next));
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::randomiseVoicingWithUndo()
{
    juce::Random random (juce::Random::getSystemRandom().nextInt64());
    std::array<float, palix::voicingTableSize> next {};
    for (auto& value : next)
        value = std::round ((random.nextFloat() * 2.0f - 1.0f) * 1000.0f) * 0.001f;

    std::array<float, palix::voicingTableSize> current {};
    getVoicingTable (current.data());
    return setVoicingTableWithUndo (current, next, "VOICING: RANDOMISE");
}

bool PALIXAudioProcessor::setEqBandsWithUndo (int slot, const palix::EqBands& startedFrom, palix::EqBands next,
                                              const juce::String& stepName)
{
    if (slot < 0 || slot >= numFxSlots)
        return false;

    next.sanitise();
    if (palix::EqBands::equals (startedFrom, next))
        return false;

    const auto before = getFxEqBands (slot);
    const auto& band = next.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, (int) next.selected)];
    const float values[3] { band.frequency, band.gain, band.q };

    palix::FxEditScope scope (*this);
    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);

    // The slot's FREQ, GAIN and Q parameters follow the selected band.
    for (int k = 0; k < 3; ++k)
    {
        auto* parameter = parameters.getParameter ("fx." + juce::String (slot) + ".p" + juce::String (k));
        if (parameter != nullptr && std::abs (parameter->getValue() - values[k]) > 0.000001f)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (values[k]);
            parameter->endChangeGesture();
        }
    }

    undoManager.perform (new varn::FxEqBandsAction (*this, slot, before, next));
    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    scope.close();
    return true;
}
