#pragma once

// What the tests of operator samples and user wavetables share: a scratch user folder
// tree, WAV files of a known ramp and user wavetables of sine frames.

#include "../state/PatchesDirOverride.h"
#include "engine/voice/UserWavetable.h"
#include "processor/ModelFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace mediatest
{
// Writes a 16-bit WAV of `frames` frames: a ramp of `period` samples up to `peak` on
// the first channel and its negative on a second one.
inline bool writeRampWav (const juce::File& file, int frames, int channels, double rate, float peak, int period)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 16, {}, 0));
    if (writer == nullptr)
        return false;
    juce::AudioBuffer<float> b (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            b.setSample (c, i, (c == 0 ? peak : -peak) * (float) (i % period) / (float) period);
    return writer->writeFromAudioSampleBuffer (b, 0, frames);
}

// A user wavetable of `frames` frames; frame f holds f + 1 sine cycles.
inline std::shared_ptr<varn::wttab::WtUser> sineUserTable (int frames, const juce::String& name)
{
    auto t = std::make_shared<varn::wttab::WtUser>();
    t->name = name;
    t->frameCount = frames;
    t->frames.resize ((size_t) frames * 512);
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 512; ++i)
            t->frames[(size_t) (f * 512 + i)] = std::sin (juce::MathConstants<float>::twoPi * (float) ((f + 1) * i) / 512.0f);
    t->id = varn::wttab::nextWtUserId();
    return t;
}

// A user folder tree in a scratch directory: Patches (made the patches folder through
// the environment, the factory set marked as installed) and Samples beside it.
class UserFolders : public ::testing::Test
{
protected:
    // `prefix` names the scratch directory.
    explicit UserFolders (const char* prefix) : scratchPrefix (prefix) {}

    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile (scratchPrefix + juce::Uuid().toString()); // unique across parallel test processes
        root.createDirectory();
        patchesDir.remember();
        patchesDir.pointAt (root.getChildFile ("Patches"));
        root.getChildFile ("Patches").createDirectory();
        root.getChildFile ("Patches").getChildFile (".factory-installed").replaceWithText ("1");
        samples = root.getChildFile ("Samples");
        samples.createDirectory();
        ASSERT_EQ (palix::samplesFolder(), samples);
    }

    void TearDown() override
    {
        patchesDir.restore();
        root.deleteRecursively();
    }

    juce::File root, samples;

private:
    juce::String scratchPrefix;
    varn::test::PatchesDirOverride patchesDir;
};
} // namespace mediatest
