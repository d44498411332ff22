#pragma once

// Voicing: small fixed and drifting differences between the 16 voices, like the
// voice cards of an analogue polysynth. A table of 64 values (16 voices x 4 lanes,
// -1..1) gives each voice four offsets; the "voicing." parameters scale them, add
// per-voice offsets derived from a seed and a slow random drift. Each voice turns
// them into its lanes once per block: detune per operator, scales of the FM
// amounts, envelope times and glide time, and the offset of a per-voice tone
// shelf. Audio thread only.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace palix
{

// The default voicing value of table index 0..63.
float voicingRandom (int index) noexcept;

// The shelf gain in dB of a cutoff lane in semitones: at most +12, at least -42.
float voicingSoftLimit (float x) noexcept;

// A value in -1..1 with a new random target every 4 seconds, joined by a smootherstep.
float driftNoise (int seed, int voice, int lane, double seconds) noexcept;

// The voicing parameters as the voice reads them; null = absent.
struct VoicingParams
{
    const float* on = nullptr;
    const float* analog = nullptr;
    const float* detune = nullptr;
    const float* cutoff = nullptr;
    const float* env = nullptr;
    const float* fm = nullptr;
    const float* glide = nullptr;
    const float* drift = nullptr;
    const float* seed = nullptr;
    const float* table = nullptr; // 64 floats, voice * 4 + lane
};

struct VoiceLanes
{
    uint8_t on = 0;
    std::array<float, 4> cents {};
    float fmScale = 1.0f;
    float envScale = 1.0f;
    float glideScale = 1.0f;
    float cutoffLane = 0.0f; // semitones, drives the tone shelf
    uint8_t driftActive = 0;
};

VoiceLanes computeVoiceLanes (const VoicingParams& params, int voice, double seconds) noexcept;

struct VoicingTable
{
    static constexpr int kEntries = 64;

    // The default table.
    static std::array<float, kEntries> defaults() noexcept;

    // The VOICE A-D source values of a voice (0.5 each while voicing is off).
    static void laneValues (const VoicingParams& params, int voice, float* out) noexcept;
};

//==============================================================================
// A first-order high shelf on a voice's output with a loudness-matching makeup
// gain: a one-pole low-pass at the corner plus G times the rest of the signal.
struct ToneShelf
{
    static constexpr int kMaxChannels = 8;

    std::array<float, kMaxChannels> state {};
    float gain = 1.0f, gainStart = 1.0f, gainStep = 0.0f;
    float coef = 0.0f, coefStart = 0.0f, coefStep = 0.0f;
    float powerIn = 0.0f, powerOut = 0.0f;
    float sumIn = 0.0f, sumOut = 0.0f;
    float makeup = 1.0f;
    float powerCoef = 0.0f;
    double rate = 44100.0;
    uint8_t active = 0;
    uint8_t first = 1;

    void setSampleRate (double sampleRate) noexcept;
    void reset() noexcept;

    // Once per block: the cutoff lane in semitones, the block length and the
    // voice's current note frequency.
    void prepareBlock (float lane, int numSamples, float noteFrequency) noexcept;

    // Filters sample i of the block in place on `numChannels` channels (at most 8).
    inline void processFrame (float* frame, int numChannels, int i) noexcept
    {
        const float c = coefStart + (float) (i + 1) * coefStep;
        const float g = gainStart + (float) (i + 1) * gainStep;
        const float m = makeup;
        // Locals, so that the writes through `frame` do not force the state and the
        // sums to be reloaded per channel.
        float in = sumIn, out = sumOut;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float x = frame[ch];
            const float z = state[(size_t) ch];
            const float v = c * (x - z);
            const float lp = v + z;
            state[(size_t) ch] = lp + v;
            const float y = lp + g * (x - lp);
            frame[ch] = y * m;
            in += x * x;
            out += y * y;
        }
        sumIn = in;
        sumOut = out;
        endFrame();
    }

private:
    inline void endFrame() noexcept
    {
        powerIn += powerCoef * (sumIn - powerIn);
        powerOut += powerCoef * (sumOut - powerOut);
        sumIn = sumOut = 0.0f;
        makeup = std::sqrt (std::clamp ((powerIn + 1e-20f) / (powerOut + 1e-20f), 0.01584894f, 63.0957f));
    }
};

} // namespace palix
