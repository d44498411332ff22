/*
 * Tracks peak and mean levels of audio that arrives in pieces. A feed first decays the follower's
 * level over the gap since its stamp, then runs the samples and moves the stamp to the piece's
 * end. levelAtBlockEnd() applies the same decay up to the block's end but leaves the follower
 * unchanged.
 */
#include "engine/fx/FxLiveReadout.h"

#include <algorithm>
#include <cmath>

namespace palix
{

void FxLiveReadout::clear() noexcept
{
    published.clearValues();
    slowInputLeft = slowInputRight = slowOutput = slowOutputLeft = slowOutputRight = {};
    meanInput = meanOutput = {};
    fastInput = fastOutput = {};
    active = false;
    transientMeter.clearRunning();
}

namespace fx
{
namespace
{
inline void catchUp (LevelFollower& f, int offset, float rate) noexcept
{
    // A stamp at or past the offset leaves the level alone, so the exponent is never positive and
    // the level cannot grow here.
    if (f.stamp < offset)
        f.level *= std::exp (-(float) (offset - f.stamp) * rate);
}
} // namespace

void followPeakLevel (const float* left, const float* right, int count, int offset, LevelFollower& f, float rate,
                      float decay) noexcept
{
    catchUp (f, offset, rate);
    float level = f.level;
    if (right != nullptr)
        for (int i = 0; i < count; ++i)
            level = std::max (std::max (std::abs (left[i]), std::abs (right[i])), level * decay);
    else
        for (int i = 0; i < count; ++i)
            level = std::max (std::abs (left[i]), level * decay);
    f.level = level;
    f.stamp = offset + count;
}

void followMeanLevel (const float* left, const float* right, int count, int offset, LevelFollower& f, float rate,
                      float decay) noexcept
{
    catchUp (f, offset, rate);
    float level = f.level;
    // Only the channels are averaged, not time: left 1.0 with right 0 gives 0.5 at once.
    if (right != nullptr)
        for (int i = 0; i < count; ++i)
            level = std::max ((std::abs (left[i]) + std::abs (right[i])) * 0.5f, level * decay);
    else
        for (int i = 0; i < count; ++i)
            level = std::max (std::abs (left[i]), level * decay);
    f.level = level;
    f.stamp = offset + count;
}

float levelAtBlockEnd (const LevelFollower& f, int n, float rate) noexcept
{
    return f.stamp < n ? f.level * std::exp (-(float) (n - f.stamp) * rate) : f.level;
}
} // namespace fx

} // namespace palix
