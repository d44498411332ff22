#pragma once

// Wavetable WAV files: reading single-cycle waves and wavetables (mono frames back
// to back in "data", the frame length named by a "clm " chunk), writing a wavetable
// file, and converting one frame to and from its 256 partials.
//
// Partial k (1..256, at index k - 1) of a frame of n samples is
// amplitude * sin(2 pi k j / n + 2 pi phase), phases in cycles in [0, 1).
//
// Nothing here shares state between threads: the FFT tables are kept per thread.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace varn::wtio
{

constexpr int kMaxPartials = 256;
constexpr int kMaxFrames = 256;
constexpr int kExportFrameSize = 2048;
constexpr int64_t kMaxFileBytes = 64 * 1024 * 1024;

// The result of reading a file. A failure has a non-empty `error`, zero frame
// fields and no samples; the format fields keep what was known when it failed.
struct Wavetable
{
    int32_t frameSize = 0;
    int32_t frameCount = 0;
    std::vector<float> samples; // frameCount * frameSize, frame after frame
    juce::String name;
    juce::String error;
    int32_t clmFrameSize = 0; // from a valid "clm " chunk, 0 when none
    juce::String clmText;     // printable text after the frame length (at most 16)
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    bool isFloat = false;
    double sampleRate = 0.0;
    bool dataTruncated = false;
    bool framesCapped = false;
    uint32_t nonFiniteCount = 0;
    bool longSample = false;

    // Partials of one frame (index clamped to the frames held). False, with both
    // outputs zeroed, when this table holds no frame.
    bool harmonicsOfFrame (int frameIndex, float* amplitudes, float* phases) const;
};

// One power-of-two FFT size's tables, kept per thread.
struct FftTables
{
    int32_t n = 0;
    std::vector<double> cosTable; // n / 2
    std::vector<double> sinTable; // n / 2
    std::vector<int32_t> bitReverse; // n
};

// This thread's tables for the power of two n (log2 clamped to 0..14), filled on
// first use.
const FftTables& fftTablesFor (int n);

juce::String fileNameStem (const juce::String& path);

Wavetable loadWavetableFile (const juce::File& file);
Wavetable parseWav (const void* bytes, size_t numBytes, const juce::String& name);

// Analyses one single-cycle frame of n samples (4..16384) into 256 amplitudes
// (largest 1.0) and phases. Both outputs are zeroed first; false for a null
// pointer, an n out of range or a flat frame.
bool frameHarmonics (const float* samples, int n, float* amplitudes, float* phases);

// Synthesises n samples (DC-free, peak 1.0) from 256 partials; silence for an n
// outside 4..16384 or a silent spectrum.
std::vector<float> harmonicsToFrame (const float* amplitudes, const float* phases, int n);

// The bytes of a wavetable WAV (mono 32-bit float, 44100 Hz, "clm " frame length
// 2048); empty for a sample count that is 0, not a multiple of 2048 or above 256
// frames.
juce::MemoryBlock writeWavetableWav (const std::vector<float>& samples);

// DFT bins 0..K: re_k = sum x_j cos(2 pi j k / n), im_k = -sum x_j sin(...).
void spectrumOf (const float* samples, int n, int K, std::vector<double>& re, std::vector<double>& im);

bool partialToBin (const float* amplitudes, const float* phases, double twoPi, int k, double& re, double& im);
bool looksLikeChunkHeader (const uint8_t* bytes, size_t numBytes, size_t position);
void appendU32 (std::vector<uint8_t>& bytes, uint32_t value);
void failedLoad (Wavetable& out, Wavetable&& partial, const juce::String& message);

} // namespace varn::wtio
