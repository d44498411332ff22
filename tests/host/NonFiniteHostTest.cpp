#include "HostFixture.h"
#include "HostStateChunk.h"

#include <cmath>
#include <limits>

// A host that sends values that are not numbers or lie outside 0..1 through the VST3 edit
// controller (setParamNormalized) and with its processing: the plug-in keeps every parameter
// finite, nothing recurses, and the sound stays finite.
TEST_F (HostTest, NonFiniteAndOutOfRangeValuesOnEveryParameter)
{
    ASSERT_TRUE (session.prepare (48000.0, 256));
    auto* plugin = session.instance();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    for (float v : { nan, inf, -inf, 2.0f, -1.0f })
    {
        // On the message thread the host's parameter goes straight to the edit controller.
        for (auto* p : plugin->getParameters())
            p->setValue (v);
        hostparams::runPendingMessages();

        auto audio = session.render (4096, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                             { 3000, juce::MidiMessage::noteOff (1, 60) } });
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << v << " at " << i;

        const auto xml = hoststate::documentOf (hoststate::pluginChunkOf (session.saveState()));
        ASSERT_NE (xml, nullptr) << v;
        const auto* params = xml->getChildByName ("PALIX");
        ASSERT_NE (params, nullptr);
        for (auto* node : params->getChildIterator())
            ASSERT_TRUE (std::isfinite (node->getDoubleAttribute ("value"))) << node->getStringAttribute ("id") << " " << v;
    }
}

