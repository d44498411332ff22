#pragma once

// Writing impulse-response files for the tests: real WAV files through the framework's
// writer, and hand-made byte images for damaged ones.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace irtest
{
// A temporary folder removed with the object.
struct TempFolder
{
    TempFolder() { root.createDirectory(); }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return root.getChildFile (name); }
    juce::File root = juce::File::createTempFile ("varn-ir");
};

// Writes `audio` as a WAV file; true on success.
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                      int bitsPerSample = 24)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A PCM WAV image: a canonical header whose data chunk claims `claimedFrames` frames,
// followed by `actualFrames` frames of 16-bit samples (value 1000).
inline juce::MemoryBlock wavImage (int channels, uint32_t rate, uint32_t claimedFrames, uint32_t actualFrames)
{
    juce::MemoryOutputStream out;
    const uint32_t blockAlign = (uint32_t) channels * 2;
    const uint32_t dataBytes = claimedFrames * blockAlign;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (uint32_t i = 0; i < actualFrames * (uint32_t) channels; ++i)
        out.writeShort (1000);
    return out.getMemoryBlock();
}
} // namespace irtest
