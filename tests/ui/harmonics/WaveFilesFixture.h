#pragma once

// A scratch patches folder with its "Wavetables" folder beside it, raw files and WAVs written
// into it, and a processor that finds the factory set installed.
#include "state/ScratchPatchesFolder.h"

#include "processor/PluginProcessor.h"
#include "ui/harmonics/UserWaveFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace varn::test
{
class WaveFilesFixture : public ScratchPatchesFolder
{
protected:
    WaveFilesFixture() : ScratchPatchesFolder ("varn-wavefiles-", "VARN/Patches", true) { factorySetInstalled = true; }

    void SetUp() override
    {
        ScratchPatchesFolder::SetUp();
        lastWaveImportFolder() = {};
    }

    juce::File wavetables() const { return patches.getParentDirectory().getChildFile ("Wavetables"); }

    // Raw bytes (no line-end conversion) into a file of the Wavetables folder, made on the way.
    juce::File put (const juce::String& fileName, const std::string& bytes) const
    {
        wavetables().createDirectory();
        auto f = wavetables().getChildFile (fileName);
        if (bytes.empty())
            f.create();
        else
            f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    static std::string bytesOf (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return mb.toString().toStdString();
    }

    // A mono 16-bit WAV of n samples at 44.1 kHz; sample i is `value` (i).
    juce::File writeWav (const juce::String& fileName, int n, const std::function<float (int)>& value) const
    {
        auto file = temp.getChildFile ("in").getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.deleteFile();

        juce::AudioBuffer<float> buffer (1, n);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, value (i));

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, n);
        return file;
    }

    // One cycle of n samples: the fundamental at 0.8 and the third partial at 0.4.
    static std::function<float (int)> twoPartials (int n)
    {
        return [n] (int i)
        {
            const double x = 6.283185307179586 * i / n;
            return (float) (0.8 * std::sin (x) + 0.4 * std::sin (3.0 * x));
        };
    }

    std::unique_ptr<PALIXAudioProcessor> makeProcessor() const { return std::make_unique<PALIXAudioProcessor>(); }

    static float plain (PALIXAudioProcessor& p, const juce::String& id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    // A value set the way a host does it: no gesture, not an edit of the history.
    static void hostSet (PALIXAudioProcessor& p, const juce::String& id, float plainValue)
    {
        auto* parameter = p.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
};
} // namespace varn::test
