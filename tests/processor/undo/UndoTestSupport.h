#pragma once

// A processor with the editor's ways of changing parameters, and a host's view of them.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace varn::test
{
// What a host hears: the last value reported for each parameter index.
struct HostView : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        lastValue[index] = value;
        ++changes[index];
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> lastValue;
    std::map<int, int> changes;
};

class UndoFixture : public ::testing::Test
{
protected:
    UndoFixture() : proc (std::make_unique<PALIXAudioProcessor>()) { proc->addListener (&host); }
    ~UndoFixture() override { proc->removeListener (&host); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = proc->parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    float plain (const juce::String& id) { return proc->parameters.getRawParameterValue (id)->load(); }
    float normalisedFor (const juce::String& id, float v) { return param (id).convertTo0to1 (v); }

    // A knob drag in the editor: one gesture, several values.
    void drag (const juce::String& id, std::initializer_list<float> plainValues)
    {
        auto& p = param (id);
        p.beginChangeGesture();
        for (float v : plainValues)
            p.setValueNotifyingHost (p.convertTo0to1 (v));
        p.endChangeGesture();
    }

    // Host automation: a value with no gesture.
    void hostSet (const juce::String& id, float plainValue)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    void commit() { palix::commitParameterStep (proc->parameters); }
    // The undo history's step names, the most recent first.
    std::string steps() const { return proc->undoManager.getUndoDescriptions().joinIntoString (" | ").toStdString(); }

    std::unique_ptr<PALIXAudioProcessor> proc;
    HostView host;
};
} // namespace varn::test
