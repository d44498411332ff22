/*
 * Returns a new editor on each call; the caller owns it.
 */
#include "processor/PluginProcessor.h"

#include "ui/editor/NativeEditor.h"

juce::AudioProcessorEditor* PALIXAudioProcessor::createEditor()
{
    return new varn::NativeEditor (*this);
}
