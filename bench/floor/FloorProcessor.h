#pragma once

// The processor of the control plug-ins beside it: silence, one program, and the editor size a
// host keeps through the state ("editorW" and "editorH"), as the real plug-in keeps it. The
// editor is made with the processor and that size.
#include <juce_audio_processors/juce_audio_processors.h>

namespace varnfloor
{
template <typename Editor>
class FloorProcessor final : public juce::AudioProcessor
{
public:
    FloorProcessor (const char* processorName, int editorWidth, int editorHeight)
        : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())),
          name (processorName), width (editorWidth), height (editorHeight)
    {
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new Editor (*this, width, height); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& out) override
    {
        juce::XmlElement doc ("VARNFLOOR");
        doc.setAttribute ("editorW", width);
        doc.setAttribute ("editorH", height);
        copyXmlToBinary (doc, out);
    }
    void setStateInformation (const void* data, int size) override
    {
        if (const auto doc = getXmlFromBinary (data, size))
        {
            width = juce::jlimit (100, 4000, doc->getIntAttribute ("editorW", width));
            height = juce::jlimit (100, 4000, doc->getIntAttribute ("editorH", height));
        }
    }

private:
    const juce::String name;
    int width, height;
};
} // namespace varnfloor
