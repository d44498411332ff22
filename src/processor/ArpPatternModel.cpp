// The custom arpeggiator pattern of the sound: the locked model copy and the audio copy
// the USER mode reads. Message thread.
#include "processor/PluginProcessor.h"

void PALIXAudioProcessor::setArpPattern (const palix::arp::Pattern& pattern, const juce::String& name)
{
    // Values outside the pattern's ranges never reach the audio copy.
    auto stored = pattern;
    stored.stepCount = (uint8_t) juce::jmin ((int) stored.stepCount, palix::arp::maxPatternSteps);

    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        customArpPattern = stored;
        customArpName = stored.stepCount > 0 ? name.trim().substring (0, maxArpPatternNameLength) : juce::String();
    }

    arpPatternAudio.write (stored);

    if (editSuppressDepth.load() == 0)
        patchDirty.store (true);
}

palix::arp::Pattern PALIXAudioProcessor::getArpPattern() const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return customArpPattern;
}

juce::String PALIXAudioProcessor::getArpPatternName() const
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    return customArpName;
}
