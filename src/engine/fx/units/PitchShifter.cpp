/*
 * Shifts pitch by reading each channel's delay line through two moving taps, half a window apart,
 * and crossfading them. update must follow prepare, because the window is held in samples.
 */
#include "engine/fx/units/PitchShifter.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
float pitchRatio (float a, float b) noexcept
{
    // Semitones snap to whole steps while cents stay continuous: a = 0.75, b = 0.5 gives 6
    // semitones, a ratio of about 1.414.
    const double semitones = std::round ((2.0 * clamp01 (a) - 1.0) * 12.0); // halves away from zero
    const double cents = (2.0 * clamp01 (b) - 1.0) * 100.0;
    return (float) std::exp2 ((semitones + cents / 100.0) / 12.0);
}

void PitchShifter::prepare (double sr)
{
    sampleRate = (float) sr;
    const int n = (int) (sr * 0.3);
    left.allocate (n);
    right.allocate (n);
    tapPosition = 0.0f;
}

void PitchShifter::update (float semitones, float fine, float w, float fb) noexcept
{
    ratio = pitchRatio (semitones, fine);
    window = (clamp01 (w) * 0.095f + 0.025f) * sampleRate;
    feedback = clamp01 (fb) * 0.6f;
}

void PitchShifter::reset() noexcept
{
    left.clear();
    right.clear();
    tapPosition = 0.0f;
}

void PitchShifter::processSample (float& l, float& r) noexcept
{
    if (std::abs (ratio - 1.0f) < 0.0001f)
    {
        // unshifted: the lines keep filling, so that a later shift starts with history
        left.write (l);
        right.write (r);
        return;
    }

    const float w = std::max (window, 32.0f);
    // The delay changes by 1 - ratio per sample, so the tap reads at ratio times normal speed. At
    // ratio 2 and w = 1200, t = 0 goes to -1 and wraps to 1199.
    float t = 1.0f - ratio + tapPosition;
    t -= std::floor (t / w) * w;
    if (! (t >= 0.0f && t < w)) // rounding at the edge of the window
        t = 0.0f;
    tapPosition = t;

    const float delayA = t + 1.0f;
    float b = t + 1.0f + 0.5f * w;
    if (b >= w)
        b -= w;
    const float delayB = b + 1.0f;

    // Triangular gains that sum to 1; gain A reaches zero where t wraps, hiding that jump. At t =
    // w / 4 both are 0.5.
    const float gainA = 1.0f - std::abs (2.0f * t / w - 1.0f);
    float q = t / w + 0.5f;
    q -= std::floor (q);
    const float gainB = 1.0f - std::abs (2.0f * q - 1.0f);

    const float yl = left.read (delayA) * gainA + left.read (delayB) * gainB;
    const float yr = right.read (delayA) * gainA + right.read (delayB) * gainB;
    left.write (l + yl * feedback);
    right.write (r + yr * feedback);
    l = yl;
    r = yr;
}
} // namespace palix::fx
