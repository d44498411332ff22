#pragma once

// The output's master gain and soft clipper over one channel: each sample times `gain`
// (when `scale`), then a sample x with |x| above 0.8 becomes 0.8 + 0.2 tanh ((|x| - 0.8) / 0.2)
// with x's sign (within 6e-8 of the exact value); |x| of 0.8 and below, and NaN, pass.
// Four float lanes at a time on the baseline, eight where the processor has AVX2 (the
// voice render's choice, VectorPath.h); both give the same samples and peaks bit for bit.
namespace palix
{
struct ClipPeaks
{
    float before = 0.0f, after = 0.0f; // the largest |x| before and after the clipper (NaN left out)
};

ClipPeaks gainAndSoftClip (float* x, int n, bool scale, float gain) noexcept;

// The two widths, for the tests that compare them.
ClipPeaks gainAndSoftClipSse2 (float* x, int n, bool scale, float gain) noexcept;
ClipPeaks gainAndSoftClipAvx2 (float* x, int n, bool scale, float gain) noexcept;
} // namespace palix
