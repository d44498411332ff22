/*
 * Multiplies a stereo signal by a moving gain, taken either from a continuous LFO curve or from a
 * stepped pattern. In both modes prepare fixes the sample rate, update turns 0..1 parameters into
 * per-sample values with it, and processSample advances a phase and scales both channels, so
 * update has to run again after prepare changes the rate. Patterns pass through the step feed into
 * a private copy that takePattern refreshes, and processSample reads only that copy. The tempo
 * lock steers the stepped mode through its phase and correction.
 */
#include "engine/fx/units/Gater.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/HeapUnit.h"

#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double pi = 3.141592653589793;

    // The slowest step the smoothing ever takes (SMOOTH 0): 0.4 ms.
    constexpr float minimumSmoothingSeconds = 0.0004f;

    // A jump of the LFO's phase is faded out over 3 ms.
    constexpr double jumpFadeSeconds = 0.003;
} // namespace

//==============================================================================
void GaterStepFeed::publish (const GaterStepRecord& record)
{
    GaterStepRecord r = record;
    r.steps = std::clamp (r.steps, 1, GaterPattern::maxSteps);
    const std::lock_guard<std::mutex> g (writerLock);
    feed.write (r);
}

bool GaterStepFeed::read (GaterStepRecord& out, uint32_t& version) const noexcept
{
    const auto before = feed.sequence();
    if ((before & 1u) != 0)
        return false;
    GaterStepRecord copy;
    // The second look at the sequence ties the copy to `before`; without it the version reported
    // could belong to a different publication than the levels.
    if (! feed.read (copy) || feed.sequence() != before)
        return false;
    out = copy;
    version = before;
    return true;
}

//==============================================================================
float gaterLfoGain (float phase, float k, float n, float depth, float tilt, float w) noexcept
{
    const float s = clamp01 (tilt);
    const float m = std::abs (2.0f * s - 1.0f);
    double y;
    if (m == 0.0f)
        y = std::tanh ((double) k * std::sin (twoPi * (double) phase));
    else
    {
        // The quarter-cycle shift puts the bottom of the wave at q = 0, so close to TILT 0.5 this
        // path meets the plain sine: -cos (2 pi (phase + 0.25)) = sin (2 pi phase).
        double q = (double) phase + 0.25;
        q -= std::floor (q);
        // Keeps p within w..1 - w, so neither division below meets zero: with w = 0.1, TILT 0
        // gives p = 0.1 and TILT 1 gives 0.9.
        const double p = w > s ? (double) w : std::min ((double) (1.0f - w), (double) s);
        double c, r;
        if (q < p)
        {
            c = -std::cos (pi * q / p);
            r = 2.0 * q / p - 1.0;
        }
        else
        {
            c = std::cos (pi * (q - p) / (1.0 - p));
            r = 1.0 - 2.0 * (q - p) / (1.0 - p);
        }
        // m blends the ramp shape, from nearly pure cosine around the middle of TILT to a straight
        // line at both ends.
        y = std::tanh ((double) k * ((double) m * r + (1.0 - (double) m) * c));
    }
    return (float) (1.0 - (double) depth * 0.5 * (1.0 - y / (double) n));
}

int32_t gaterStepAt (float x, int32_t steps, float swing) noexcept
{
    const double q = std::floor ((double) x / 2.0);
    // The upper bound keeps 2 * pair + 1 within int32_t, and the negated test also catches NaN,
    // which fails both comparisons.
    if (! (q >= 0.0 && q < 1073741824.0)) // negative, 2^30 or more, or not a number
        return 0;
    if (steps < 2)
        return 0;
    const auto pair = (int32_t) q;
    // With swing 0.25, x = 3.2 lies 1.2 into its pair and still plays step 2; x = 3.3 has passed
    // 1.25 and plays step 3.
    const int32_t u = 2 * pair + (((double) x - 2.0 * q) >= 1.0 + (double) swing ? 1 : 0);
    // An odd count leaves the last pair without a second step: 3 steps at swing -0.5 and x = 2.6
    // give u = 3, held at 2.
    return std::min (u, steps - 1);
}

//==============================================================================
void GaterLfo::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    declickLength = std::max (1, (int32_t) std::lround (sr * jumpFadeSeconds));
    reset();
}

void GaterLfo::update (float rate, float d, float shape, float phaseOffset, float t) noexcept
{
    const float hz = gaterLfoRateHz (clamp01 (rate));
    lfo.rate = hz / sampleRate;
    depth = clamp01 (d);
    // Runs from 1 to 24, so the norm below is at least tanh (1) and can be divided by.
    drive = std::pow (24.0f, clamp01 (shape));
    norm = std::tanh (drive);
    rightOffset = 0.5f * clamp01 (phaseOffset);
    tilt = clamp01 (t);
    // At least 1.5 ms as a share of the cycle, widened once the drive exceeds 3: 10 Hz at drive 24
    // gives 0.12.
    width = std::clamp (hz * 0.0015f * std::max (drive / 3.0f, 1.0f), 0.002f, 0.25f);
}

void GaterLfo::reset() noexcept
{
    lfo.restart();
    declickCount = 0;
    declickPending = false;
}

void GaterLfo::declickJump() noexcept
{
    declickPending = true;
}

void GaterLfo::processSample (float& left, float& right) noexcept
{
    lfo.step();
    const float rightPhase = lfoPhaseAhead (lfo.phase, rightOffset);

    // with TILT at 0.5 the gain takes the plain sine path inside
    float gl = gaterLfoGain (lfo.phase, drive, norm, depth, tilt, width);
    float gr = gaterLfoGain (rightPhase, drive, norm, depth, tilt, width);

    if (declickPending)
    {
        declickPending = false;
        // The first faded sample has weight 1 and so repeats the last gain exactly. That gain
        // includes any fade still running, so a second jump is seamless too.
        declickLeft = lastLeft - gl;
        declickRight = lastRight - gr;
        declickCount = declickLength;
    }
    if (declickCount > 0)
    {
        const float w = (float) declickCount / (float) declickLength;
        gl += w * declickLeft;
        gr += w * declickRight;
        --declickCount;
    }

    lastLeft = gl;
    lastRight = gr;
    left *= gl;
    right *= gr;
}

//==============================================================================
void GaterSteps::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    reset();
}

void GaterSteps::update (float step, float d, float offset, float sw, float smooth, float pp) noexcept
{
    const double rate = (double) gaterStepRateHz (clamp01 (step));
    increment = rate / (double) sampleRate;
    depth = clamp01 (d);
    rightOffset = (int32_t) std::nearbyint ((clamp01 (offset) - 0.5f) * 16.0f); // ties to even
    swing = clamp01 (sw) - 0.5f;
    const float sm = clamp01 (smooth);
    // At 8 steps per second, SMOOTH 1 gives 56 ms, 0.45 of a step.
    const float tau = std::max (0.45f * sm * sm / (float) rate, minimumSmoothingSeconds);
    smoothing = (float) (1.0 - std::exp (-1.0 / ((double) tau * (double) sampleRate)));
    pingPong = pp > 0.5f;
}

void GaterSteps::reset() noexcept
{
    phase = 0.0;
    correction = 0.0;
    smoothingStarted = false;
    publishedStep.store (0, std::memory_order_relaxed);
}

bool GaterSteps::takePattern() noexcept
{
    if (feed == nullptr)
        return hasPattern;
    // The initial odd version never equals a finished publication's, so the first pattern is
    // taken. A failed read leaves the version alone and the next call tries again.
    if (feed->sequence() == patternVersion)
        return hasPattern;
    GaterStepRecord copy;
    uint32_t version = 0;
    if (feed->read (copy, version))
    {
        pattern = copy;
        patternVersion = version;
        hasPattern = true;
    }
    return hasPattern;
}

void GaterSteps::processSample (float& left, float& right) noexcept
{
    const int32_t count = hasPattern ? std::clamp (pattern.steps, 1, GaterPattern::maxSteps) : 1;

    phase += increment / (double) count + correction;
    if (phase >= 1.0)
        phase -= 1.0;
    else if (phase < 0.0)
        phase += 1.0;

    // A phase just below 1 can round up to `count` as a float; gaterStepAt then still returns the
    // last step.
    const float x = (float) ((double) count * phase);
    const int32_t step = std::max (gaterStepAt (x, count, swing), 0);
    // The second modulo handles negative offsets: step 1 with offset -4 of 16 gives -3, then 13.
    const int32_t rightStep = ((step + rightOffset) % count + count) % count;

    const float closed = 1.0f - depth;
    float targetLeft = closed, targetRight = closed;
    if (hasPattern)
    {
        // A level of 50 at depth 0.8 gives a gain of 0.6.
        auto open = [this] (int32_t i) { return 1.0f - (1.0f - (float) pattern.levels[(size_t) i] * 0.01f) * depth; };
        if (! pingPong)
        {
            targetLeft = open (step);
            targetRight = open (rightStep);
        }
        else if ((step & 1) == 0)
            targetLeft = open (step);
        else
            targetRight = open (rightStep);
    }

    if (! smoothingStarted)
    {
        smoothLeft = targetLeft;
        smoothRight = targetRight;
        smoothingStarted = true;
    }
    smoothLeft += (targetLeft - smoothLeft) * smoothing;
    smoothRight += (targetRight - smoothRight) * smoothing;

    if (step != currentStep)
    {
        currentStep = step;
        publishedStep.store (step, std::memory_order_relaxed);
    }

    left *= smoothLeft;
    right *= smoothRight;
}

void lockGaterSteps (GaterSteps& steps, PhaseLock& lock, int32_t runningKind, const TempoClock& clock,
                     int32_t position) noexcept
{
    const int32_t held = steps.patternSteps();
    const int32_t count = held == 0 ? 16 : std::max (held, 1);
    // Correction held to this limit cannot stop or reverse the pattern; with 16 steps it is 1/64
    // of the step increment.
    const double limit = 0.25 * steps.getIncrement() / (double) count;
    lockPhase (steps.phaseRef(), steps.correctionRef(), limit, lock, runningKind, 40, clock, position);
}
} // namespace palix::fx
