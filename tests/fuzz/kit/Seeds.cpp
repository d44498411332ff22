/*
 * Builds input material for the fuzz targets: a list of patch files, a processor loaded with a
 * varied sound, and encoded audio. The rich sound starts from a listed patch and embeds the
 * generated tone as its sample; the encoder writes the same kind of tone. Listing the patches
 * creates the shared processor if none exists yet.
 */
#include "kit/Seeds.h"

#include "kit/FuzzKit.h"
#include "processor/PluginProcessor.h"
#include "engine/voice/Arpeggiator.h"
#include "engine/voice/SampleStore.h"
#include "state/PatchPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace varn::fuzz
{
std::vector<juce::File> factoryPatchFiles()
{
    sharedProcessor();   // installs them
    auto files = palix::findAllPatchFiles (palix::patchFolder());
    std::vector<juce::File> list (files.begin(), files.end());
    // The sort makes an index pick the same patch whatever order the folder scan gives.
    std::sort (list.begin(), list.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName() < b.getFullPathName(); });
    return list;
}

juce::AudioBuffer<float> seedTone (int channels, int frames, int partial)
{
    juce::AudioBuffer<float> b (channels, frames);
    // Each channel runs 7 frames ahead of the one before (0.21 rad at partial 1), so the channels
    // differ.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.8f * std::pow (0.999f, (float) i)
                                   * std::sin (0.03f * (float) partial * (float) (i + 7 * c)));
    return b;
}

void loadRichSound (PALIXAudioProcessor& p, int which)
{
    const auto files = factoryPatchFiles();
    // The index wraps: 5 with 3 files picks file 2. An empty list must skip this, or the modulo
    // would divide by zero.
    if (! files.empty())
        p.loadPresetFile (files[(size_t) which % files.size()], {});

    auto sample = std::make_shared<palix::smp::SampleData>();
    sample->channels = 1;
    sample->length = 400;
    sample->sampleRate = 48000.0;
    sample->name = "seed";
    sample->audio.setSize (1, 400 + 2 * palix::smp::SampleData::guard);
    // setSize leaves the content undefined, so the guard frames on both sides of the tone are
    // silent only through this clear.
    sample->audio.clear();
    const auto tone = seedTone (1, 400);
    sample->audio.copyFrom (0, palix::smp::SampleData::guard, tone, 0, 0, 400);
    p.setOperatorSample (1, { "/nowhere/seed.wav", "seed.wav", 0, true }, sample);

    p.setArpPattern (palix::arp::Pattern::fromText ("1 0 3 . 2 1 ."), "Seed");
    p.setMacroName (0, "Bright");
    p.setMacroName (7, "Space");
    p.setModCurvePoints (0, { 0.0f, 0.0f, 0.0f, 0.3f, 1.0f, 0.5f, 1.0f, 0.2f, 0.0f }, true);
    deliverPendingMessages();
}

juce::MemoryBlock encodeAudio (const juce::String& extension, int channels, int bits, double rate, int frames)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (extension);
    juce::MemoryBlock bytes;
    if (format == nullptr)
        return bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        // On failure the stream still belongs to the unique_ptr, which frees it.
        if (writer == nullptr)
            return {};
        stream.release();   // the writer owns it now
        const auto audio = seedTone (channels, frames, 3);
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }
    // The block is complete only here: closing the scope destroyed the writer and its stream,
    // which finishes the header and trims the block to the bytes written.
    return bytes;
}
} // namespace varn::fuzz
