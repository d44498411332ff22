// A plug-in whose editor fills itself with one colour and does nothing else: what an open
// editor costs in a host before it does any work of its own. `varn_host editor` on its bundle
// gives the floor under the real editor's figure at rest. It keeps the editor size the host
// asks for through the state ("editorW" and "editorH"), as the real plug-in does.
#include "FloorProcessor.h"

namespace
{
struct FloorEditor final : juce::AudioProcessorEditor
{
    FloorEditor (juce::AudioProcessor& p, int w, int h) : juce::AudioProcessorEditor (p) { setSize (w, h); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff20262b)); }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new varnfloor::FloorProcessor<FloorEditor> ("VARN Editor Floor", 1109, 760);
}
