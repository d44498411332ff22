#pragma once

#include "processor/MidiLearn.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace learntest
{
inline juce::MidiBuffer ccBuffer (int controller, int value, int channel = 1)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
    return midi;
}

// The whole learn round as the processor runs it: arm on the message thread, the
// controller message through the audio stage, completion by the housekeeping step.
inline void learn (PALIXAudioProcessor& p, int controller, const juce::String& id, const juce::StringArray& further = {})
{
    p.armMidiLearn (id, further);
    auto midi = ccBuffer (controller, 10);
    p.applyMidiMappings (midi);
    p.consumePendingLearn();
}

// Controller -> ids (primary first) for every mapped controller.
using Map = std::map<int, juce::StringArray>;

inline Map mapOf (const PALIXAudioProcessor& p)
{
    Map m;
    for (int cc = 0; cc < 128; ++cc)
        if (auto ids = p.getCcParameterIds (cc); ! ids.isEmpty())
            m[cc] = ids;
    return m;
}

inline std::string describe (const Map& m)
{
    std::string s;
    for (const auto& [cc, ids] : m)
        s += std::to_string (cc) + ":[" + ids.joinIntoString (",").toStdString() + "] ";
    return s;
}

inline float normalised (PALIXAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    return param != nullptr ? param->getValue() : -1.0f;
}

// Renders on a thread of its own, as a host's audio thread would: parameter listeners
// then see a change that did not come from the message thread.
inline juce::AudioBuffer<float> renderOnAudioThread (varn::test::Harness& h, int numSamples,
                                                     const std::vector<varn::test::Event>& events)
{
    juce::AudioBuffer<float> out;
    std::thread audio ([&] { out = h.render (numSamples, events); });
    audio.join();
    return out;
}

inline varn::test::Event cc (int sample, int controller, int value, int channel = 1)
{
    return { sample, juce::MidiMessage::controllerEvent (channel, controller, value) };
}

// Records what the processor reports to the editor.
struct LearnReports
{
    explicit LearnReports (PALIXAudioProcessor& p)
    {
        p.onMidiLearnChanged = [this] (const juce::String& id, int controller) { seen.emplace_back (id, controller); };
    }
    std::vector<std::pair<juce::String, int>> seen;
};
} // namespace learntest
