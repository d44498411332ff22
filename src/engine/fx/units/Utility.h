#pragma once

namespace palix::fx
{
// UTILITY: stereo width, mono bass below a corner, a tilt of the side signal, gain,
// constant-power pan, per-channel phase inversion, channel swap, mono and a DC
// blocker. Every switch glides over 4 ms and gain and pan follow a 10 ms one-pole, so
// automating them does not click. Inline in the slot record; the UTILITY visual runs
// an instance of its own.
class Utility
{
public:
    // Stores the rate and the smoothing coefficients; every glide jumps to its target
    // and the filter states are cleared.
    void prepare (double sampleRate) noexcept;

    // The ten slot values: WIDTH, BASS MONO, TILT, GAIN, PAN, PHASE L, PHASE R,
    // SWAP L/R, MONO, DC BLOCK.
    void update (const float* values) noexcept;

    // Every glide jumps to its target; bass-mono, tilt and DC states are cleared.
    void reset() noexcept;

    void processSample (float& left, float& right) noexcept;

    float getGainTarget() const noexcept { return gainTarget; }
    float getLeftPanTarget() const noexcept { return leftPanTarget; }
    float getRightPanTarget() const noexcept { return rightPanTarget; }
    float getWidthTarget() const noexcept { return widthTarget; }
    float getBassMonoCoeff() const noexcept { return bassMonoCoeff; }
    float getLeftSign() const noexcept { return leftSign; }

private:
    void jumpToTargets() noexcept;

    float sampleRate = 44100.0f;
    float width = 1.0f, widthTarget = 1.0f;
    float widthCoeff = 0.0f;
    float bassMonoCoeff = 0.0f;
    float tilt = 0.0f;
    float tiltCoeff = 0.0f;
    float bassMonoState = 0.0f, tiltState = 0.0f;
    float gainPanCoeff = 0.0f;
    float switchStep = 1.0f;
    float dcPole = 0.0f;
    float gain = 1.0f, gainTarget = 1.0f;
    float leftPan = 1.0f, leftPanTarget = 1.0f;
    float rightPan = 1.0f, rightPanTarget = 1.0f;
    float leftSign = 1.0f, leftSignTarget = 1.0f;
    float rightSign = 1.0f, rightSignTarget = 1.0f;
    float swap = 0.0f, swapTarget = 0.0f;
    float mono = 0.0f, monoTarget = 0.0f;
    float dcBlock = 0.0f, dcBlockTarget = 0.0f;
    float dcInLeft = 0.0f, dcInRight = 0.0f, dcOutLeft = 0.0f, dcOutRight = 0.0f;
};
} // namespace palix::fx
