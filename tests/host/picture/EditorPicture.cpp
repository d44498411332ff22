// varn_editor_picture OUT.png [PERCENT]: the editor of a new processor painted in-process (no
// window system, no GL) at the window size of the UI scale, for the host test to set beside
// what the real window shows.
#include "processor/PluginProcessor.h"
#include "ui/base/Styling.h"
#include "ui/editor/NativeEditor.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: varn_editor_picture OUT.png [PERCENT]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int percent = argc >= 3 ? juce::String (argv[2]).getIntValue() : 100;

    int status = 0;
    {
        PALIXAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* native = dynamic_cast<varn::NativeEditor*> (editor.get());
        if (native == nullptr)
            return 1;
        native->setUiScale (varn::uiScaleForPercent (percent));

        juce::Image image (juce::Image::ARGB, native->getWidth(), native->getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            native->paintEntireComponent (g, true);
        }
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        out.deleteFile();
        juce::FileOutputStream stream (out);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        {
            std::fprintf (stderr, "varn_editor_picture: could not write %s\n", out.getFullPathName().toRawUTF8());
            status = 1;
        }
    }
    return status;
}
