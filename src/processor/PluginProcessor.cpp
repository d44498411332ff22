#include "processor/PluginProcessor.h"

juce::AudioProcessor::BusesProperties PALIXAudioProcessor::makeBuses()
{
    return juce::AudioProcessor::BusesProperties()
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

PALIXAudioProcessor::PALIXAudioProcessor() : juce::AudioProcessor (makeBuses()) {}

PALIXAudioProcessor::~PALIXAudioProcessor() = default;

void PALIXAudioProcessor::prepareToPlay (double, int) {}

void PALIXAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

bool PALIXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;
    if (layouts.inputBuses.size() > 0)
    {
        const auto& in = layouts.getChannelSet (true, 0);
        if (! in.isDisabled() && in != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PALIXAudioProcessor();
}
