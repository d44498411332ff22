/*
 * Advances modulation generators once per block, either along a breakpoint curve or along a random
 * line that moves from one drawn value to the next. Settings and transport are applied first,
 * since they fix the cycle length and the mode; advanceBlock then moves the shared phase and
 * stores the output. voiceValue comes after that: it hands out the shared output, or runs a
 * voice's own phase or random line where each note needs its own course. Curve points arrive from
 * writers through a triple buffer that is taken at the start of a block.
 */
#include "engine/voice/ModGenerator.h"

#include "engine/voice/ModSources.h"
#include "params/SyncDivisions.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // The 1 ms one-pole that every random line's output follows once per call.
    float followTarget (float& output, float target, int samples, double sampleRate) noexcept
    {
        const double tau = std::max (sampleRate * 0.001, 1.0);
        // The coefficient depends on the number of samples, so the speed of the follower does not
        // depend on the block size. At 48000 Hz tau is 48, and a call of 48 samples covers about
        // 63 percent of the remaining distance; zero samples leave the output where it is.
        const auto c = (float) (1.0 - std::exp (-(double) std::max (samples, 0) / tau));
        output += c * (target - output);
        return c;
    }

    float raisedCosine (float from, float to, double m) noexcept
    {
        return from + (to - from) * (float) (0.5 - 0.5 * std::cos (kPi * m));
    }

    bool above (const float* p, float threshold) noexcept { return p != nullptr && *p > threshold; }

    int choice (const float* p, int hi, int fallback) noexcept
    {
        // A missing or non-finite parameter yields the fallback, which also keeps NaN away from
        // the integer conversion.
        if (p == nullptr || ! std::isfinite (*p))
            return fallback;
        return (int) std::clamp (std::round ((double) *p), 0.0, (double) hi);
    }

    double safeRate (double sampleRate) noexcept { return sampleRate > 1.0 ? sampleRate : 1.0; }

    // Upper bound of new values drawn in one call, whatever the caller passes.
    constexpr int kMaxStepsPerCall = 1 << 16;
} // namespace

//==============================================================================
float glideValue (float previous, float next, double phase, bool step, float smooth) noexcept
{
    // The glide fills the first part of the cycle, and smooth is its share. With 0.25 the value is
    // halfway at phase 0.125 and stays on next from 0.25 onwards.
    const float s = std::clamp (std::isfinite (smooth) ? smooth : 0.0f, 0.0f, 1.0f);
    if (step || s <= 0.0001f)
        return next;
    const double t = std::clamp (phase / (double) s, 0.0, 1.0);
    return raisedCosine (previous, next, t);
}

//==============================================================================
void SampleHold::seedFrom (uint32_t s) noexcept
{
    // The first draw becomes the starting value and the second its goal, and the state goes on
    // from the second so that later draws continue the sequence. The output jumps to the start
    // without the follower. Phase and finished are left alone, so callers reset them.
    const uint32_t a = xorshift32 (s);
    const uint32_t b = xorshift32 (a);
    state = b;
    previous = output = unitFromHigh24 (a);
    next = unitFromHigh24 (b);
}

float SampleHold::advance (int samples, float cycleSeconds, double sampleRate, bool oneShot, bool stepMode, float smooth) noexcept
{
    const double rate = safeRate (sampleRate);
    const bool running = finished == 0 && cycleSeconds > 0.0f;

    // A one-shot glides at the end of its cycle, not at the start as glideValue does. With smooth
    // at 0.25 it holds previous up to phase 0.75 and reaches next at 1; in step mode it holds
    // previous until finished is set and then aims at next.
    const auto oneShotTarget = [&] {
        const float g = stepMode ? 0.0f : std::clamp (std::isfinite (smooth) ? smooth : 0.0f, 0.0f, 1.0f);
        double m = 0.0;
        if (finished != 0)
            m = 1.0;
        else if (g > 0.0001f)
            m = std::clamp ((phase - (1.0 - g)) / g, 0.0, 1.0);
        return raisedCosine (previous, next, m);
    };

    float target = output;
    if (running)
    {
        phase += (double) std::max (samples, 0) / ((double) cycleSeconds * rate);
        if (! oneShot)
        {
            int steps = 0;
            // Every whole cycle passed draws one value, so a phase of 2.3 draws two and leaves
            // 0.3. The cap bounds the time spent when a call covers a huge number of cycles.
            while (phase >= 1.0 && steps < kMaxStepsPerCall)
            {
                previous = next;
                ++stepCounter;
                phase -= 1.0;
                state = xorshift32 (state);
                next = unitFromHigh24 (state);
                ++steps;
            }
            // Catches what the loop could not bring below 1, and NaN, which fails the loop's
            // comparison and would otherwise stay in the phase.
            if (phase >= 1.0 || ! std::isfinite (phase))
                phase = 0.0;
            target = glideValue (previous, next, phase, stepMode, smooth);
        }
        else
        {
            if (phase >= 1.0 || ! std::isfinite (phase))
            {
                finished = 1;
                phase = 1.0;
            }
            target = oneShotTarget();
        }
    }
    else if (oneShot)
    {
        // A finished one-shot still comes through here, so that the follower can complete its way
        // to next.
        target = oneShotTarget();
    }
    else
    {
        target = glideValue (previous, next, phase, stepMode, smooth);
    }

    return followTarget (output, target, samples, rate);
}

float SampleHold::advanceLocked (double positionBeats, double cycleBeats, uint32_t seed, int samples, double sampleRate,
                                 bool stepMode, float smooth) noexcept
{
    const double beats = std::isfinite (positionBeats) ? positionBeats : 0.0;
    const double cycle = std::isfinite (cycleBeats) ? std::max (cycleBeats, 0.000001) : 1.0;
    // The step and phase come from the song position alone: at beat 9 with a cycle of 4 beats, u
    // is 2.25, the step is 2 and the phase 0.25. Jumping to a position therefore gives the same
    // target as playing up to it.
    const double u = beats / cycle;
    // The clamp keeps the conversion to a 64-bit integer in range.
    const double k = std::clamp (std::floor (u), -9.0e15, 9.0e15);
    const auto index = (int64_t) k;

    if (index != lastStep)
    {
        ++stepCounter;
        lastStep = index;
    }
    finished = 0;
    phase = u - k;

    const uint32_t m = lowbias32 (0x01234567u - seed * 0x61c88647u);
    const auto ku = (uint32_t) (uint64_t) index;
    // The added constant is the negated multiplier modulo 2^32, so this hashes step index - 1.
    // Step 3's previous is thus step 2's next, and the line stays continuous across step borders
    // without stored values.
    previous = unitFromHigh24 (lowbias32 ((ku * 0x9e3779b1u + 0x61c8864fu) ^ m));
    next = unitFromHigh24 (lowbias32 ((ku * 0x9e3779b1u) ^ m));
    // Leaves a nonzero state behind, from which advance can go on drawing when the position is no
    // longer available.
    state = lowbias32 (seed ^ ku) | 1u;

    return followTarget (output, glideValue (previous, next, phase, stepMode, smooth), samples, safeRate (sampleRate));
}

//==============================================================================
void VoiceGenState::reseedForNote (int voiceIndex, int noteCount, int generator) noexcept
{
    phase = 0.0;
    output = 0.0f;
    finished = 0;
    line.phase = 0.0;
    line.finished = 0;
    ++line.stepCounter;

    // Voice, note count and generator all enter the seed, so the same three numbers give the same
    // line again. The arithmetic is unsigned because it is meant to wrap.
    const uint32_t b = (uint32_t) voiceIndex * 0x85EBCA6Bu + (uint32_t) noteCount * 0xC2B2AE35u + 0xADC0B59Au;
    const uint32_t h = lowbias32 (lowbias32 (b) ^ ((uint32_t) (generator + 1) * 0x9E3779B9u)) | 1u;
    line.seedFrom (h);
}

//==============================================================================
void BreakpointLfo::setPoints (const CurvePoint* points, int count) noexcept
{
    // Held from back() to publish(), so writers cannot mix their points in one buffer.
    std::lock_guard<std::mutex> g (pointWriters);
    auto& half = pointSets.back();
    const int n = points == nullptr ? 0 : std::clamp (count, 0, 16);
    half.points.fill ({});
    for (int i = 0; i < n; ++i)
    {
        const auto& p = points[i];
        const auto fin = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
        half.points[(size_t) i] = { fin (p.x), fin (p.y), fin (p.curve) };
    }
    half.count = n;
    pointSets.publish();
}

float BreakpointLfo::cycleSeconds() const noexcept
{
    if (sync && tempo > 0.0f)
    {
        // The position 0..1 picks one of 14 divisions: 0.5 gives 6.5, which rounds to index 7.
        const float scaled = 13.0f * (std::isfinite (divisionPosition) ? divisionPosition : 0.5f);
        const int k = (int) std::clamp (std::round (scaled), 0.0f, 13.0f);
        const double seconds = syncDivisionBeats (k, 0) * (double) feelFactor * 60.0 / std::max ((double) tempo, 1.0);
        return (float) std::clamp (seconds, 0.01, 600.0);
    }
    // The negated comparison also catches NaN. A rate of zero gets a nominal 60 seconds, which
    // avoids the division below.
    if (! (freeRate > 0.0f))
        return 60.0f;
    return std::clamp (1.0f / freeRate, 0.01f, 600.0f);
}

// Follows the rule of curveSegmentValue in double precision. An empty curve gives 0 here, and
// positions outside the points hold the nearest end's y.
float BreakpointLfo::evalCurve (const Points& half, double x) noexcept
{
    const int count = std::clamp ((int) half.count, 0, 16);
    if (count == 0)
        return 0.0f;
    const auto& p = half.points;
    if (x <= (double) p[0].x)
        return p[0].y;
    if (x >= (double) p[(size_t) count - 1].x)
        return p[(size_t) count - 1].y;

    for (int i = 0; i + 1 < count; ++i)
    {
        const auto& a = p[(size_t) i];
        const auto& b = p[(size_t) i + 1];
        if ((double) a.x <= x && x <= (double) b.x)
        {
            const double t = (x - a.x) / std::max ((double) b.x - a.x, 0.000001);
            const double c = std::clamp ((a.y + b.y) * 0.5 + a.curve, 0.0, 1.0);
            const double u = 1.0 - t;
            return (float) (u * u * a.y + 2.0 * u * t * c + t * t * b.y);
        }
    }
    return p[(size_t) count - 1].y;
}

void BreakpointLfo::applySettings (const GeneratorParams& params, const GeneratorTransport& transport, int generatorNumber) noexcept
{
    applyParameters (params, generatorNumber);
    applyTransport (transport);
}

void BreakpointLfo::applyParameters (const GeneratorParams& params, int generatorNumber) noexcept
{
    // Mode and free rate keep their last value when the parameter is missing or not finite; the
    // other settings fall back to fixed defaults.
    mode = choice (params.mode, 2, mode);
    if (params.rate != nullptr && std::isfinite (*params.rate))
        freeRate = std::max (0.0f, *params.rate);
    divisionPosition = std::isfinite (params.ratePosition) ? std::clamp (params.ratePosition, 0.0f, 1.0f) : 0.5f;
    sync = above (params.sync, 0.5f);
    static constexpr float feels[3] = { 1.0f, 1.5f, 2.0f / 3.0f };
    feelFactor = feels[choice (params.feel, 2, 0)];
    random = above (params.random, 0.5f);
    step = above (params.rndStep, 0.5f);
    smooth = (params.rndSmooth != nullptr && std::isfinite (*params.rndSmooth)) ? std::clamp (*params.rndSmooth, 0.0f, 1.0f) : 0.5f;
    // The number is part of the random seeds, which gives each generator its own sequence.
    number = std::clamp (generatorNumber, 0, 3);
}

void BreakpointLfo::applyTransport (const GeneratorTransport& transport) noexcept
{
    // An unusable tempo becomes 0, and cycleSeconds then uses the free rate even with sync on.
    tempo = std::isfinite (transport.bpm) ? std::max (0.0f, transport.bpm) : 0.0f;
    positionBeats = std::isfinite (transport.beatsAtEnd) ? transport.beatsAtEnd : 0.0;
    positionValid = transport.playing && tempo > 0.0f;
}

float BreakpointLfo::advanceBlock (int samples, bool playing) noexcept
{
    // Taken before anything reads the points, so that the whole block works on one curve.
    pointSets.update();

    if (random)
        return advanceRandom (samples, playing);

    const auto& half = activePoints();
    if (half.count <= 0)
    {
        output = lastValue = 0.0f;
        return output;
    }

    advancePhase (samples, playing);
    output = lastValue = evalCurve (half, phase);
    return output;
}

// Moves the same state as advanceBlock but skips evaluating the curve, so output keeps its older
// value until the next advanceBlock. The random line is advanced in full, as its follower depends
// on every call.
void BreakpointLfo::advanceBlockUnread (int samples, bool playing) noexcept
{
    pointSets.update();

    if (random)
        advanceRandom (samples, playing);
    else if (activePoints().count > 0)
        advancePhase (samples, playing);
    else
        output = lastValue = 0.0f;
}

void BreakpointLfo::advancePhase (int samples, bool playing) noexcept
{
    if (isRunning())
    {
        const double d = (double) std::max (samples, 0) / ((double) cycleSeconds() * safeRate (sampleRate));
        switch (mode)
        {
            case oneShot:
                if (! finished)
                {
                    phase += d;
                    if (phase >= 1.0)
                    {
                        // The phase rests at exactly 1, so the curve's end value is held.
                        finished = true;
                        phase = 1.0;
                    }
                }
                break;
            case loop:
                if (playing)
                    phase += d;
                else
                    phase = 0.0;
                break;
            default:
                phase += d;
                break;
        }
        // Drops whole cycles, 2.25 becoming 0.25. One-shots are left out because their final 1
        // would wrap to 0.
        if (mode != oneShot)
            phase -= std::floor (phase);
        if (! std::isfinite (phase))
            phase = 0.0;
    }
}

float BreakpointLfo::advanceRandom (int samples, bool playing) noexcept
{
    // The reseeding waits until here so that it uses the generator number in force by then. The
    // seed has no other input, so each reset starts the same sequence.
    if (reseedRequest)
    {
        reseedRequest = false;
        line.phase = 0.0;
        line.finished = 0;
        line.seedFrom (lowbias32 (((uint32_t) (number + 1) * 0x9e3779b9u) ^ 0x44c15915u) | 1u);
        ++line.stepCounter;
    }

    const bool synced = sync && tempo > 0.0f;
    if (! synced && ! (freeRate > 0.0f))
        return output;

    const float cycle = cycleSeconds();
    switch (mode)
    {
        case freeRun:
            // Tempo times seconds over 60 turns the cycle back into beats: 120 bpm and 2 seconds
            // make 4 beats. Without a valid position the line runs on by elapsed samples.
            if (synced && positionValid)
                line.advanceLocked (positionBeats, (double) tempo * cycle / 60.0, lowbias32 ((uint32_t) (number + 1) * 0x9e3779b9u),
                                    samples, sampleRate, step, smooth);
            else
                line.advance (samples, cycle, sampleRate, false, step, smooth);
            break;
        case oneShot:
            line.advance (samples, cycle, sampleRate, true, step, smooth);
            // Copied so that isActive sees the end of a random one-shot as well.
            finished = line.finished != 0;
            break;
        default:
            if (playing)
                line.advance (samples, cycle, sampleRate, false, step, smooth);
            break;
    }

    output = line.output;
    phase = line.phase;
    return output;
}

bool BreakpointLfo::isActive (bool countFinished) const noexcept
{
    // A single point is a constant, so it does not count as activity.
    const bool hasSomething = random || activePoints().count > 1;
    const bool finishedOneShot = mode == oneShot && finished;
    return hasSomething && isRunning() && (countFinished || ! finishedOneShot);
}

void BreakpointLfo::restartOnNote() noexcept
{
    if (mode == freeRun)
        return;

    if (random)
    {
        // The counter gives each retrigger different values, while resetRandom sets it back so
        // that the series of retriggers repeats.
        ++retriggerCounter;
        const uint32_t a = 0x139f562fu - (uint32_t) retriggerCounter * 0x3d4d51cbu;
        const uint32_t mixed = lowbias32 (a) ^ ((uint32_t) (number + 1) * 0x9e3779b9u);
        line.seedFrom (lowbias32 (mixed) | 1u);
        ++line.stepCounter;
        line.phase = 0.0;
        line.finished = 0;
        finished = false;
    }
    else if (mode == oneShot)
    {
        finished = false;
    }
    phase = 0.0;
}

void BreakpointLfo::prepare (double newSampleRate) noexcept
{
    // Only the running state is reset here; settings and curve points stay.
    sampleRate = newSampleRate > 0.0 ? (float) newSampleRate : 44100.0f;
    phase = 0.0;
    lastValue = output = 0.0f;
    finished = false;
    resetRandom();
}

void BreakpointLfo::resetRandom() noexcept
{
    reseedRequest = true;
    retriggerCounter = 0;
    line.reset();
}

float BreakpointLfo::voiceValue (VoiceGenState& voice, int samples) const noexcept
{
    if (! random || mode == freeRun)
    {
        // Curves that are not one-shots, and free-running random lines, are common to all voices,
        // so the output of the last advance is returned and the voice state is not touched.
        if (mode != oneShot)
            return output;
        if (voice.finished == 0)
        {
            voice.phase += (double) std::max (samples, 0) / ((double) cycleSeconds() * safeRate (sampleRate));
            if (voice.phase >= 1.0 || ! std::isfinite (voice.phase))
            {
                voice.phase = 1.0;
                voice.finished = 1;
            }
        }
        voice.output = evalCurve (voice.phase);
        return voice.output;
    }

    // A cycle of 0 tells the line that it is stopped: its phase stands still while its output goes
    // on following the target.
    const float cycle = isRunning() ? cycleSeconds() : 0.0f;
    voice.line.advance (samples, cycle, sampleRate, mode == oneShot, step, smooth);
    voice.phase = voice.line.phase;
    voice.finished = voice.line.finished;
    voice.output = voice.line.output;
    return voice.output;
}

} // namespace palix
