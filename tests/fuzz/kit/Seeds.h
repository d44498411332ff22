#pragma once

// Seed material the targets share, made by the plug-in's own writers.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

class PALIXAudioProcessor;

namespace varn::fuzz
{
// The factory patch files the shared processor installed in its patches folder, in path order.
std::vector<juce::File> factoryPatchFiles();

// Factory patch `which` (of factoryPatchFiles) loaded into the processor, with what no factory
// sound carries added: a small embedded sample on operator B, an arpeggiator pattern, macro names
// and a drawn modulation curve.
void loadRichSound (PALIXAudioProcessor& processor, int which);

// A short decaying tone of `channels` channels.
juce::AudioBuffer<float> seedTone (int channels, int frames, int partial = 1);

// The tone in an audio file format by its extension (".wav", ".aif", ".flac"): `bits` per
// sample, at `rate`. Empty when the format cannot write it.
juce::MemoryBlock encodeAudio (const juce::String& extension, int channels, int bits, double rate, int frames);
} // namespace varn::fuzz
