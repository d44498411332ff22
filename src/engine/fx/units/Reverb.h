#pragma once

#include "engine/fx/units/HeapUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace palix::fx
{
// Room types of the comb-and-allpass reverb, in ALGO order.
enum ReverbRoom : int32_t
{
    roomHall = 0,
    roomPlate = 1,
    roomRoom = 2,
    roomSpring = 3
};

// Comb feedback of a room for SIZE and DECAY (0..1): 0.62 .. 0.988.
float reverbFeedback (int room, float size, float decay) noexcept;

// 60 dB decay time in seconds of the room's longest comb.
double reverbDecaySeconds (int room, float size, float decay) noexcept;

// Room length factor (scales every comb and allpass length).
double reverbLengthFactor (int room) noexcept;
// How much a room scales the DAMP knob in its combs' low-pass.
float reverbDampingScale (int room) noexcept;

// Soft clip above 0.8: sign (x) * (0.8 + 0.2 * tanh ((|x| - 0.8) / 0.2)).
float softClip (float x) noexcept;

// Shimmer interval in semitones for a 0..1 INTERVAL value: -12, +7, +12, +19, +24.
int reverbShimmerSemitones (float p) noexcept;

// A damped feedback comb.
struct Comb
{
    std::vector<float> buffer;
    int32_t index = 0;
    int32_t length = 0;
    float feedback = 0.0f;
    float damping = 0.0f;
    float undamped = 1.0f;
    float state = 0.0f;

    // Takes the line over (swapping the old one out), index 0, all of it in use.
    void adopt (std::vector<float>& line) noexcept;
    void clear() noexcept;

    float process (float input) noexcept
    {
        const float out = buffer[(size_t) index];
        state = state * damping + out * undamped;
        buffer[(size_t) index] = input + state * feedback;
        if (++index >= length)
            index = 0;
        return out;
    }
};

// A feedback allpass of the diffusion chain.
struct ReverbAllpass
{
    std::vector<float> buffer;
    int32_t index = 0;
    int32_t length = 0;
    float feedback = 0.5f;

    // Takes the line over (swapping the old one out), index 0, all of it in use, feedback 0.5.
    void adopt (std::vector<float>& line) noexcept;
    void clear() noexcept;

    float process (float input) noexcept
    {
        const float out = buffer[(size_t) index];
        buffer[(size_t) index] = input + out * feedback;
        if (++index >= length)
            index = 0;
        return out - input;
    }
};

// REVERB rooms (HALL, PLATE, ROOM, SPRING): eight combs and four allpasses per side,
// a pre-delay, stereo width and an optional shimmer (a pitch-shifted copy of the
// output fed back into the tank). Outputs the wet signal only.
class Reverb final : public HeapUnit
{
public:
    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    static constexpr std::array<int32_t, numCombs> combLengths { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr int32_t stereoSpread = 23;
    static constexpr std::array<int32_t, numAllpasses> allpassLengthsLeft { 556, 441, 341, 225 };
    static constexpr std::array<int32_t, numAllpasses> allpassLengthsRight { 579, 464, 364, 248 };

    // Every line is made before any replaces its old one; when one cannot be had the unit
    // keeps the lines and rate it had, cleared, and reports not ready.
    void prepare (double sampleRate) override;
    bool isReady() const noexcept override { return ready; }

    // SIZE, DECAY, DAMP, WIDTH, PREDELAY (0..1) and the room type. A change of room
    // empties the reverb.
    void update (float size, float decay, float damp, float width, float preDelay, int room) noexcept;

    // AMOUNT (p9) and INTERVAL (p6) of the shimmer; call after update().
    void setShimmer (float amount, float interval) noexcept;

    void setRoom (int room, double rateFactor) noexcept;
    void clear() noexcept;

    void processSample (float& left, float& right) noexcept;

    // processSample over n samples in place (right may be null: a silent right input,
    // its output dropped). Without a shimmer the tank runs a stretch at a time between
    // the lines' wraps, with the same arithmetic in the same order as sample by sample.
    void processBlock (float* left, float* right, int n) noexcept;

    // Read-outs (tests, editor).
    const Comb& getComb (int i) const noexcept { return combs[(size_t) i]; }
    const ReverbAllpass& getAllpass (int i) const noexcept { return allpasses[(size_t) i]; }
    size_t getPreDelaySize (int channel) const noexcept { return (channel == 0 ? preBufferLeft : preBufferRight).size(); }
    int32_t getShimmerSize() const noexcept { return shimmerSize; }
    size_t getShimmerBufferSize() const noexcept { return shimmerBuffer.size(); }
    int32_t getPreDelay() const noexcept { return preDelayLength; }
    int getRoom() const noexcept { return room; }
    float getShimmerAmount() const noexcept { return shimmerAmount; }
    float getPitchRatio() const noexcept { return pitchRatio; }
    float getTapPosition() const noexcept { return tapPosition; }

private:
    void shimmer (float wetL, float wetR) noexcept;

    bool ready = false;
    float shimmerRead (float behind) const noexcept;

    // shimmer
    std::vector<float> shimmerBuffer;
    int32_t shimmerSize = 0;
    int32_t shimmerWrite = 0;
    float window = 256.0f;
    float tapPosition = 0.0f;
    float lfoSlow = 0.0f, lfoFast = 0.0f; // 0.37 Hz and 0.91 Hz
    float inverseRate = 1.0f / 44100.0f;
    float shimmerTarget = 0.0f;
    float shimmerAmount = 0.0f;
    float pitchRatio = 2.0f;
    float feedbackNormaliser = 0.0f;
    float combFeedback = 0.0f;
    float lowPass = 0.0f, highPass = 0.0f;
    float shimmerFeedback = 0.0f, shimmerOut = 0.0f;
    float peak = 0.0f, peakDecay = 0.0f;
    float rms = 0.0f, rmsCoef = 0.0f;
    float lowPassCoef = 0.0f, highPassCoef = 0.0f, amountCoef = 0.0f;

    // tank: combs 0..7 left, 8..15 right; allpasses 0..3 left, 4..7 right
    std::array<Comb, 2 * numCombs> combs;
    std::array<ReverbAllpass, 2 * numAllpasses> allpasses;

    std::vector<float> preBufferLeft, preBufferRight;
    int32_t prePosition = 0;
    int32_t preDelayLength = 0;
    // Writes the sample pair into the pre-delay line and hands back the one preDelayLength
    // samples older (preDelayLength < preSize); no delay set leaves the pair as it is.
    void preDelayStep (float& xL, float& xR, int32_t preSize) noexcept
    {
        if (preDelayLength <= 0 || preSize <= 0)
            return;
        preBufferLeft[(size_t) prePosition] = xL;
        preBufferRight[(size_t) prePosition] = xR;
        auto readAt = prePosition - preDelayLength;
        if (readAt < 0)
            readAt += preSize;
        xL = preBufferLeft[(size_t) readAt];
        xR = preBufferRight[(size_t) readAt];
        if (++prePosition >= preSize)
            prePosition = 0;
    }

    int32_t room = roomHall;
    float width = 1.0f;
    float sampleRate = 44100.0f;
};
} // namespace palix::fx
