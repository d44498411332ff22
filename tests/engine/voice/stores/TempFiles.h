#pragma once

// Small audio files for the tests, written into a folder of their own that is
// removed when the fixture goes.
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace storetest
{
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("varn-stores-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& dir() const noexcept { return folder; }

    juce::File writeBytes (const juce::String& name, const std::vector<uint8_t>& bytes) const
    {
        auto f = file (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

private:
    juce::File folder;
};

// Writes `buffer` with one of the framework's writers; false when it could not.
inline bool writeAudio (juce::AudioFormat& format, const juce::File& target, const juce::AudioBuffer<float>& buffer,
                        double rate, int bits)
{
    target.deleteFile();
    auto* stream = new juce::FileOutputStream (target);
    if (! stream->openedOk())
    {
        delete stream;
        return false;
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream, rate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
    {
        delete stream;
        return false;
    }
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// A buffer whose channel c holds a ramp offset by c, so channels can be told apart.
inline juce::AudioBuffer<float> rampBuffer (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.5f * (float) ((i % 100) - 50) / 50.0f * (c % 2 == 0 ? 1.0f : -1.0f) + 0.1f * (float) c);
    return b;
}

// Little-endian byte building for hand-made RIFF images.
struct Bytes
{
    std::vector<uint8_t> v;

    Bytes& id (const char* s)
    {
        v.insert (v.end(), s, s + 4);
        return *this;
    }
    Bytes& u16 (uint32_t x)
    {
        v.push_back ((uint8_t) (x & 0xFF));
        v.push_back ((uint8_t) ((x >> 8) & 0xFF));
        return *this;
    }
    Bytes& u32 (uint32_t x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back ((uint8_t) ((x >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& f32 (float f)
    {
        uint32_t u;
        std::memcpy (&u, &f, 4);
        return u32 (u);
    }
    Bytes& raw (const std::vector<uint8_t>& more)
    {
        v.insert (v.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& zeros (size_t n)
    {
        v.insert (v.end(), n, 0);
        return *this;
    }
    // Patches the RIFF length at offset 4 to the image size - 8.
    Bytes& fixRiffLength()
    {
        const auto n = (uint32_t) (v.size() - 8);
        for (int i = 0; i < 4; ++i)
            v[(size_t) (4 + i)] = (uint8_t) ((n >> (8 * i)) & 0xFF);
        return *this;
    }
};

// "fmt " chunk of 16 bytes.
inline Bytes& fmtChunk (Bytes& b, uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits)
{
    const uint32_t align = channels * bits / 8;
    return b.id ("fmt ").u32 (16).u16 (tag).u16 (channels).u32 (rate).u32 (rate * align).u16 (align).u16 (bits);
}
} // namespace storetest
