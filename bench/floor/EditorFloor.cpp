// A plug-in whose editor fills itself with one colour and does nothing else: what an open
// editor costs in a host before it does any work of its own. `varn_host editor` on its bundle
// gives the floor under the real editor's figure at rest. It keeps the editor size the host
// asks for through the state ("editorW" and "editorH"), as the real plug-in does.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct FloorEditor final : juce::AudioProcessorEditor
{
    FloorEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff20262b)); }
};

struct FloorProcessor final : juce::AudioProcessor
{
    FloorProcessor() : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())) {}

    const juce::String getName() const override { return "VARN Editor Floor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new FloorEditor (*this, width, height); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& out) override
    {
        juce::XmlElement doc ("EDITORFLOOR");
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

    int width = 1109, height = 760;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FloorProcessor();
}
