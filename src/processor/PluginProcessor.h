#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's audio processor: the one object the VST3 wrapper creates per instance.
class PALIXAudioProcessor : public juce::AudioProcessor
{
public:
    PALIXAudioProcessor();
    ~PALIXAudioProcessor() override;

    const juce::String getName() const override { return "VARN"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::VST3ClientExtensions* getVST3ClientExtensions() override { return &vst3Ext; }

    // The only input bus is the auxiliary sidechain: hosts must not take it as the main input.
    struct Vst3Ext : public juce::VST3ClientExtensions
    {
        bool getPluginHasMainInput() const override { return false; }
    };

private:
    static BusesProperties makeBuses();

    Vst3Ext vst3Ext;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PALIXAudioProcessor)
};
