#pragma once

#include "HostKit.h"
#include <gtest/gtest.h>

namespace juce::detail
{
// The host's own message loop step (JUCE's Linux run loop); the host tests have no
// application loop of their own.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace hostparams
{
// The host knows a parameter by the 31-bit hash of its id; nullptr when no parameter has it.
inline juce::AudioProcessorParameter* parameterById (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto hash = juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr && hosted->getParameterID() == hash)
            return p;
    return nullptr;
}

// Runs the messages the host's loop holds now (the plug-in's async updates and the timer
// callbacks that are due) and returns when none is left; nothing waits on the clock.
inline void runPendingMessages()
{
    for (int i = 0; i < 100000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Renders `frames` with `note` (velocity 100, channel 1) starting at frame 0 and released at `heldFrames`.
inline juce::AudioBuffer<float> renderHeldNote (varnhost::Session& session, int note, int heldFrames, int frames)
{
    return session.render (frames, { { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) },
                                     { heldFrames, juce::MidiMessage::noteOff (1, note) } });
}

// The parameter with `id`, or a test failure and nullptr.
inline juce::AudioProcessorParameter* expectParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    auto* p = parameterById (plugin, id);
    if (p == nullptr)
        ADD_FAILURE() << "no host parameter " << id;
    return p;
}

// A host edit; it reaches the processor with the next block rendered.
inline void setParameter (juce::AudioPluginInstance& plugin, const juce::String& id, float normalised)
{
    if (auto* p = expectParameter (plugin, id))
        p->setValueNotifyingHost (normalised);
}
} // namespace hostparams
