#pragma once

// A processor with the editor's ways of changing parameters, and a host's view of them.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Everything the sound holds: its document with the models its slots hide, as undo steps and the
// A/B slots keep it.
inline juce::String wholeSoundText (PALIXAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.writeState (block, false, PALIXAudioProcessor::StateWriteParts { true, true, true });
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}

// Where two documents first part, for a failure message.
inline std::string firstDifference (const juce::String& a, const juce::String& b)
{
    const std::string x = a.toStdString(), y = b.toStdString();
    const auto i = (size_t) (std::mismatch (x.begin(), x.begin() + (std::ptrdiff_t) std::min (x.size(), y.size()), y.begin()).first - x.begin());
    const auto from = i < 60 ? 0 : i - 60;
    return "now:      ..." + x.substr (from, 120) + "\nrecorded: ..." + y.substr (from, 120);
}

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

// Steps made one by one with the state each left, and a walk through the history that must find
// every one of them again.
class RecordedHistory : public UndoFixture
{
protected:
    // What a state is compared by; the whole sound unless a test needs more.
    virtual juce::String recordedState() { return wholeSoundText (*proc); }

    void expectRecorded (size_t k, const char* how)
    {
        const auto now = recordedState();
        EXPECT_TRUE (now == recorded[k]) << how << " state " << k << "\n" << firstDifference (now, recorded[k]);
    }

    // One step of the history (or `added` steps at once, the states between them recorded
    // beforehand), and the state it leaves.
    void step (const std::function<void()>& edit, int added = 1)
    {
        const int before = proc->undoManager.getUndoDescriptions().size();
        edit();
        ASSERT_EQ (proc->undoManager.getUndoDescriptions().size(), before + added) << steps();
        recorded.push_back (recordedState());
    }

    // Undo to the first state and redo to the last, twice: every state on the way as recorded.
    void walkTheHistory()
    {
        for (int round = 0; round < 2; ++round)
        {
            expectRecorded (recorded.size() - 1, "at the top");
            for (size_t k = recorded.size() - 1; k > 0; --k)
            {
                ASSERT_TRUE (proc->undoManager.undoInFxScope()) << k;
                expectRecorded (k - 1, "undone to");
            }
            for (size_t k = 1; k < recorded.size(); ++k)
            {
                ASSERT_TRUE (proc->undoManager.redoInFxScope()) << k;
                expectRecorded (k, "redone to");
            }
        }
    }

    std::vector<juce::String> recorded;
};
} // namespace varn::test
