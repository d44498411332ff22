#include "processor/PluginProcessor.h"

#include "platform/UserFolders.h"
#include "ui/editor/NativeEditor.h"

juce::AudioProcessorEditor* PALIXAudioProcessor::createEditor()
{
    // The editor's first fonts make the framework's font list, which expands HOME.
    juce::AudioProcessorEditor* editor = nullptr;
    palix::platform::withHomeTheFrameworkCanExpand ([&] { editor = new varn::NativeEditor (*this); });
    return editor;
}
