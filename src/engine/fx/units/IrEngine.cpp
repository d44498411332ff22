#include "engine/fx/units/IrEngine.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    constexpr std::array<int32_t, 4> combBase { 1116, 1277, 1422, 1617 };
    constexpr const auto& tapBase = IrEngine::earlyTapDelays;
    constexpr const auto& tapGain = IrEngine::earlyTapGains;

    // A rate the lines can be sized for: finite and positive, else 44100.
    double usableRate (double sr) noexcept { return std::isfinite (sr) && sr > 0.0 ? sr : 44100.0; }

    float toneCoefficient (double sr) noexcept { return (float) (1.0 - std::exp (-twoPi * 1000.0 / sr)); }
    float toneGainOf (float tone) noexcept { return std::pow (10.0f, tone * 9.0f / 20.0f); }

    // One turn of e^(-j 2 pi t) in 2048 steps (and the first again at the end), for the loop's
    // response: a phase is a 32-bit fraction of a turn, its top 11 bits the step.
    struct TurnTable
    {
        static constexpr int steps = 2048;
        std::array<float, 2 * (steps + 1)> values {}; // cos, -sin, cos, -sin, ...

        TurnTable()
        {
            for (int i = 0; i <= steps; ++i)
            {
                const double a = twoPi * (double) i / (double) steps;
                values[(size_t) (2 * i)] = (float) std::cos (a);
                values[(size_t) (2 * i + 1)] = (float) -std::sin (a);
            }
        }

        // e^(-j 2 pi phase / 2^32), linear between the steps (within 1.2e-6).
        void at (uint32_t phase, float& re, float& im) const noexcept
        {
            const auto i = (size_t) (phase >> 21);
            const float f = (float) (phase & 0x1FFFFFu) * (1.0f / 2097152.0f);
            const float* v = values.data() + 2 * i;
            re = v[0] + (v[2] - v[0]) * f;
            im = v[1] + (v[3] - v[1]) * f;
        }
    };

    const TurnTable turnTable; // made when the library loads

    // The loop's squared gain at the frequency `turns` (cycles per sample, 0 .. 0.5).
    float loopGainSquared (const IrLoopPeak::Shape& s, double turns) noexcept
    {
        const auto step = (uint32_t) (int64_t) std::llround (turns * 4294967296.0);

        // early reflections: the even taps lean left by the width, the odd ones right
        const float f = 0.5f + 0.5f * s.width, g = 1.0f - f;
        float eLr = 0.0f, eLi = 0.0f, eRr = 0.0f, eRi = 0.0f;
        for (size_t k = 0; k < (size_t) IrLoopPeak::numTaps; ++k)
        {
            float re, im;
            turnTable.at ((uint32_t) s.tapDelays[k] * step, re, im);
            const float a = 0.3f * IrEngine::earlyTapGains[k];
            const float l = (k & 1) == 0 ? a * f : a * g, r = (k & 1) == 0 ? a * g : a * f;
            eLr += l * re;
            eLi += l * im;
            eRr += r * re;
            eRi += r * im;
        }

        // z^-1, the comb damping D = (1 - d) / (1 - d z^-1) and A = feedback x D
        float zr, zi;
        turnTable.at (step, zr, zi);
        const float d = s.damping;
        const float qr = 1.0f - d * zr, qi = -d * zi;
        const float qq = 1.0f / (qr * qr + qi * qi);
        const float fd = s.combFeedback * (1.0f - d) * qq;
        const float ar = fd * qr, ai = -fd * qi;

        // each comb: z^-N / (1 - A z^-N) = 1 / (z^N - A), z^N the conjugate of z^-N
        float cLr = 0.0f, cLi = 0.0f, cRr = 0.0f, cRi = 0.0f;
        for (size_t c = 0; c < (size_t) IrLoopPeak::numCombs; ++c)
        {
            float re, im;
            turnTable.at ((uint32_t) s.combLoops[c] * step, re, im);
            const float pr = re - ar, pi = -im - ai;
            const float pp = 1.0f / (pr * pr + pi * pi);
            ((c & 1) == 0 ? cLr : cRr) += pr * pp;
            ((c & 1) == 0 ? cLi : cRi) -= pi * pp;
        }

        // the mean of the outputs: e x (early level + 0.35 x combs) on each side
        const float hLr = s.earlyLevel + 0.35f * cLr, hLi = 0.35f * cLi;
        const float hRr = s.earlyLevel + 0.35f * cRr, hRi = 0.35f * cRi;
        const float mr = 0.5f * (eLr * hLr - eLi * hLi + eRr * hRr - eRi * hRi);
        const float mi = 0.5f * (eLr * hLi + eLi * hLr + eRr * hRi + eRi * hRr);

        // the loop's low-pass a / (1 - (1 - a) z^-1) and DC blocker (1 - z^-1) / (1 - 0.995 z^-1)
        const float lp = s.lowpassCoeff;
        const float lr = 1.0f - (1.0f - lp) * zr, li = -(1.0f - lp) * zi;
        const float br = 1.0f - zr, bi = -zi;
        const float dr = 1.0f - 0.995f * zr, di = -0.995f * zi;
        const float filters = lp * lp * (br * br + bi * bi) / ((lr * lr + li * li) * (dr * dr + di * di));
        return (mr * mr + mi * mi) * filters;
    }
} // namespace

float irEngineScale (float character, float size) noexcept
{
    return (1.3f * clamp01 (character) + 0.7f) * clamp01 (size) + 0.3f;
}

float irEngineFeedback (float decay) noexcept
{
    return std::clamp (0.42f * clamp01 (decay) + 0.55f, 0.55f, 0.97f);
}

float irEnginePeakGain (float combFeedback, float earlyLevel) noexcept
{
    // The reflections' two sums together weigh every tap once: 0.3 x the sum of the gains.
    float taps = 0.0f;
    for (float g : IrEngine::earlyTapGains)
        taps += g;
    // A damped comb rings at most 1 / (1 - feedback) (its damping passes DC untouched).
    const float combs = 4.0f * 0.35f / (1.0f - std::clamp (combFeedback, 0.0f, 0.97f));
    return 0.5f * 0.3f * taps * (clamp01 (earlyLevel) + combs);
}

int32_t irPreDelaySamples (float p, double sampleRate, int32_t maxSamples) noexcept
{
    const float q = clamp01 (p);
    const auto samples = (int32_t) std::lround (0.5 * (double) q * (double) q * usableRate (sampleRate));
    return std::clamp (samples, (int32_t) 0, std::max (maxSamples, (int32_t) 0));
}

//==============================================================================
void IrLoopPeak::start (const Shape& s) noexcept
{
    shape = s;
    running = true;
    lowPoint = 0;
    comb = 0;
    harmonic = 1;
    best = 0.0f;
}

bool IrLoopPeak::advance (int count) noexcept
{
    if (running && lowPoint < lowBandPoints)
    {
        // From DC up to the shortest comb's first resonance, in equal steps.
        const int32_t shortest = std::max (*std::min_element (shape.combLoops.begin(), shape.combLoops.end()), (int32_t) 1);
        const double step = 1.0 / ((double) lowBandPoints * (double) shortest);
        for (; lowPoint < lowBandPoints && count > 0; ++lowPoint, --count)
            best = std::max (best, loopGainSquared (shape, step * (double) lowPoint));
    }

    while (running && count > 0)
    {
        const int32_t n = std::max (shape.combLoops[(size_t) comb], (int32_t) 1);
        if (2 * harmonic >= n) // past half the rate: the next comb
        {
            harmonic = 1;
            if (++comb == numCombs)
                running = false;
            continue;
        }

        // Resonance `harmonic` of this comb: where the damping's phase lag and the comb's delay
        // together come round to a whole number of turns, just below harmonic / n. The lag,
        // atan (d sin w / (1 - d cos w)) at w = 2 pi harmonic / n, is below 0.6 rad (d <= 0.55);
        // an odd polynomial gives it within 1e-5 rad, where the resonance is 0.03 rad wide.
        const double t0 = (double) harmonic / (double) n;
        float c0, s0;
        turnTable.at ((uint32_t) (int64_t) std::llround (t0 * 4294967296.0), c0, s0); // s0 = -sin w
        const float d = shape.damping;
        const float q = 1.0f - d * c0;
        const float y = -d * s0 / q, y2 = y * y;
        const float lag = y * (0.99997726f + y2 * (-0.33262347f + y2 * (0.19354346f + y2 * (-0.11643287f
                                      + y2 * (0.05265332f + y2 * -0.01172120f)))));
        const double t = t0 - (double) lag / (twoPi * (double) n);
        const float g = loopGainSquared (shape, t);
        --count;

        if (g >= refineShare * best)
        {
            // A resonance near the highest so far: where a resonance of another comb lies within
            // its width, or the rest of the loop leans across it, the loop's peak lies beside it.
            // The width follows from the comb's pole radius, feedback (1 - d) / |1 - d z^-1|.
            const float radius = shape.combFeedback * (1.0f - d) / std::sqrt (q * q + d * d * s0 * s0);
            const double width = std::max (1.0 - (double) radius, 1.0e-4) / (twoPi * (double) n);
            count -= refinePoints;
            best = std::max (best, refinedPeak (t, g, width));
        }
        best = std::max (best, g);
        ++harmonic;
    }
    return ! running;
}

float IrLoopPeak::refinedPeak (double t, float g, double width) const noexcept
{
    // Across twice the width each side in steps of half of it, then twice more finely round the
    // highest point: refinePoints looks in all.
    double at = t;
    float top = g;
    const auto look = [&] (double u)
    {
        const float v = loopGainSquared (shape, u);
        if (v > top)
        {
            top = v;
            at = u;
        }
    };
    for (int j = 1; j <= 4; ++j)
    {
        look (t - 0.5 * width * j);
        look (t + 0.5 * width * j);
    }
    for (const double h : { 0.25 * width, 0.125 * width })
    {
        const double centre = at;
        look (centre - h);
        look (centre + h);
    }
    return top;
}

float IrLoopPeak::gainAt (const Shape& s, double cyclesPerSample) noexcept
{
    return std::sqrt (loopGainSquared (s, std::clamp (cyclesPerSample, 0.0, 0.5)));
}

//==============================================================================
void IrFeedbackLoop::setup (float amount, float tone) noexcept
{
    level = amount / std::pow (10.0f, std::abs (tone) * 9.0f / 20.0f);
    const double f = std::clamp (7000.0 * std::pow (2.0, 1.25 * (double) tone), 1500.0, 16000.0);
    coeff = (float) (1.0 - std::exp (-twoPi * f / usableRate (rate)));
}

float IrFeedbackLoop::shape (float x, int channel) noexcept
{
    const auto c = (size_t) (channel & 1);
    if (! std::isfinite (x))
        x = 0.0f;
    lowpass[c] += (x - lowpass[c]) * coeff;
    const float y = lowpass[c] - previous[c] + 0.995f * highpass[c];
    previous[c] = lowpass[c];
    highpass[c] = y;
    return std::tanh (y / 1.5f) * 1.5f * level;
}

void IrFeedbackLoop::clearStates() noexcept
{
    lowpass.fill (0.0f);
    previous.fill (0.0f);
    highpass.fill (0.0f);
}

//==============================================================================
void IrEngine::prepare (double sr)
{
    const double rate = usableRate (sr);
    const auto preLength = (size_t) std::max (16.0, 4.0 + std::floor (rate / 2.0));

    // Every line first (even an empty line holds a sample): the old ones stay in place until
    // all the new ones exist; the swaps that follow cannot fail.
    try
    {
        DelayLine early;
        std::vector<float> newPreLeft, newPreRight;
        std::array<std::vector<float>, numCombs> newCombs;
        early.allocate ((int) std::ceil (rate / 2.0));
        newPreLeft.assign (preLength, 0.0f);
        newPreRight.assign (preLength, 0.0f);
        for (size_t k = 0; k < 4; ++k)
        {
            const double ratio = rate / 44100.0 * 2.2;
            const auto left = std::max (8.0, std::floor ((double) combBase[k] * ratio));
            const auto right = std::max (8.0, std::floor ((double) (combBase[k] + 23) * ratio));
            newCombs[2 * k].assign ((size_t) left, 0.0f);
            newCombs[2 * k + 1].assign ((size_t) right, 0.0f);
        }
        earlyLine = std::move (early);
        preLeft.swap (newPreLeft);
        preRight.swap (newPreRight);
        for (size_t i = 0; i < combs.size(); ++i)
            combs[i].swap (newCombs[i]);
    }
    catch (const std::bad_alloc&)
    {
        ready = false;
        reset();
        return;
    }

    sampleRate = (float) rate;
    toneRate = rate;
    toneCoeff = toneCoefficient (rate);
    feedbackLoop.rate = rate;
    preDelay = std::min (preDelay, (int32_t) preLength - 1);
    normGlide = (float) (1.0 - std::exp (-1.0 / (0.05 * rate)));
    ready = true;
    refreshGeometry();
    reset();
}

void IrEngine::reset() noexcept
{
    earlyFresh = 0;
    preFresh = 0;
    combWritten.fill (0);
    combPos.fill (0);
    combStore.fill (0.0f);
    preWrite = 0;
    toneStateLeft = toneStateRight = 0.0f;
    feedbackLoop.clearStates();
    feedbackLeft = feedbackRight = 0.0f;
}

void IrEngine::update (float ir, float size, float decay, float early, float w) noexcept
{
    character = clamp01 (ir);
    scale = irEngineScale (ir, size);
    combFeedback = irEngineFeedback (decay);
    earlyLevel = clamp01 (early);
    width = clamp01 (w);
    damping = 0.55f - 0.35f * character;
    refreshGeometry();
}

void IrEngine::refreshGeometry() noexcept
{
    const float r = sampleRate / 44100.0f;
    for (size_t k = 0; k < (size_t) numTaps; ++k)
        tapDelays[k] = std::max ((int32_t) 1, (int32_t) std::floor ((float) tapBase[k] * scale * r));
    const float loopScale = std::clamp (scale, 0.3f, 1.0f);
    for (size_t c = 0; c < (size_t) numCombs; ++c)
        combLoops[c] = std::max ((int32_t) 1, (int32_t) std::floor ((float) combs[c].size() * loopScale));
    refreshLoop();
}

void IrEngine::refreshLoop() noexcept
{
    loopShape.tapDelays = tapDelays;
    loopShape.combLoops = combLoops;
    loopShape.width = width;
    loopShape.combFeedback = combFeedback;
    loopShape.damping = damping;
    loopShape.earlyLevel = earlyLevel;
    loopShape.lowpassCoeff = feedbackLoop.coeff;

    if (peakKnown && knownShape == loopShape)
    {
        loopPeak = knownPeak;
        normTarget = 1.0f / std::max (1.0f, loopPeak);
        searchWanted = false;
        return;
    }

    // Until the search has looked at this shape: the bound at DC (through the DC blocker's
    // highest gain), or, after an earlier search, that peak raised as the bound rose and by a
    // quarter more, where that is lower; the search runs again when it is free.
    const auto bound = [] (const IrLoopPeak::Shape& s)
    { return 1.0025f * irEnginePeakGain (s.combFeedback, s.earlyLevel); };
    float interim = bound (loopShape);
    if (peakKnown)
        interim = std::min (interim, 1.25f * knownPeak * std::max (1.0f, interim / bound (knownShape)));
    loopPeak = interim;
    normTarget = 1.0f / std::max (1.0f, loopPeak);
    searchWanted = ! (loopSearch.isRunning() && loopSearch.searched() == loopShape);
}

void IrEngine::stepLoopSearch() noexcept
{
    if (! loopSearch.isRunning())
    {
        loopSearch.start (loopShape);
        searchWanted = false;
    }
    if (! loopSearch.advance (loopSearchStep))
        return;

    knownShape = loopSearch.searched();
    knownPeak = std::max (loopSearch.peak() * loopPeakMargin, 1.0e-6f);
    peakKnown = true;
    refreshLoop();
}

void IrEngine::updateShared (float tone, float pre, float feedback) noexcept
{
    preDelay = irPreDelaySamples (pre, sampleRate, (int32_t) preLeft.size() - 1);

    const float t = irToneAmount (tone);
    toneOn = t != 0.0f;
    toneGain = toneGainOf (t);

    const float a = irFeedbackAmount (feedback);
    const float lowpassBefore = feedbackLoop.coeff;
    feedbackLoop.setup (a, t);
    if (feedbackLoop.coeff != lowpassBefore)
        refreshLoop();
    if (! (a > 0.0f) && feedbackOn)
    {
        feedbackLoop.clearStates();
        feedbackLeft = feedbackRight = 0.0f;
    }
    feedbackOn = a > 0.0f;
}

void IrEngine::processSample (float& left, float& right) noexcept
{
    float inL = left, inR = right;
    if (feedbackOn)
    {
        inL += feedbackLeft;
        inR += feedbackRight;
    }

    // pre-delay, then the mono sum into the reflections' line
    const auto length = (int32_t) preLeft.size();
    preLeft[(size_t) preWrite] = inL;
    preRight[(size_t) preWrite] = inR;
    preFresh = std::min (preFresh + 1, length);
    const int32_t d = std::min (length - 1, preDelay);
    const auto readAt = (size_t) ((preWrite + length - d) % length);
    const float m = d < preFresh ? 0.5f * (preLeft[readAt] + preRight[readAt]) : 0.0f;
    preWrite = (preWrite + 1) % length;
    earlyLine.write (m);
    earlyFresh = std::min (earlyFresh + 1, earlyLine.size());

    // early reflections, alternating sides with the width
    const float f = 0.5f + 0.5f * width;
    const float g = 1.0f - f;
    float sumL = 0.0f, sumR = 0.0f;
    for (size_t k = 0; k < (size_t) numTaps; ++k)
    {
        const auto dk = tapDelays[k];
        // dk samples before the one just written; silence where nothing was since the reset
        const float v = dk + 1 <= earlyFresh ? tapGain[k] * earlyLine.tap (dk + 1) : 0.0f;
        if ((k & 1) == 0)
        {
            sumL += f * v;
            sumR += g * v;
        }
        else
        {
            sumL += g * v;
            sumR += f * v;
        }
    }
    const float eL = 0.3f * sumL, eR = 0.3f * sumR;

    // combs: left 1, right 1, left 2, right 2, ...
    float combL = 0.0f, combR = 0.0f;
    for (size_t c = 0; c < (size_t) numCombs; ++c)
    {
        auto& line = combs[c];
        const auto loop = combLoops[c];
        auto& pos = combPos[c];
        if (pos >= loop)
            pos = 0;
        auto& written = combWritten[c];
        const float y = pos < written ? line[(size_t) pos] : 0.0f;
        written = std::max (written, pos + 1);
        auto& store = combStore[c];
        store = y * (1.0f - damping) + store * damping;
        line[(size_t) pos] = store * combFeedback + ((c & 1) == 0 ? eL : eR);
        ++pos;
        if ((c & 1) == 0)
            combL += y;
        else
            combR += y;
    }

    float outL = 0.35f * combL + earlyLevel * eL;
    float outR = 0.35f * combR + earlyLevel * eR;

    if (toneOn)
    {
        outL = irToneTilt (outL, toneStateLeft, toneCoeff, toneGain);
        outR = irToneTilt (outR, toneStateRight, toneCoeff, toneGain);
    }
    if (feedbackOn)
    {
        if (searchWanted || loopSearch.isRunning())
            if ((++searchTick & 15u) == 0)
                stepLoopSearch();
        feedbackNorm = normTarget < feedbackNorm ? normTarget : feedbackNorm + (normTarget - feedbackNorm) * normGlide;
        feedbackLeft = feedbackLoop.shape (outL * feedbackNorm, 0);
        feedbackRight = feedbackLoop.shape (outR * feedbackNorm, 1);
    }
    left = outL;
    right = outR;
}

//==============================================================================
bool IrFileChain::prepare (double sr)
{
    const double rate = usableRate (sr);
    const auto length = 8 + (int32_t) std::floor (rate / 2.0);
    // Both lines first; without them the chain keeps the pair and rate it had.
    std::vector<float> left, right;
    try
    {
        left.assign ((size_t) length, 0.0f);
        right.assign ((size_t) length, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        reset();
        return false;
    }
    sampleRate = rate;
    preLength = length;
    preLeft.swap (left);
    preRight.swap (right);
    preDelay = 0;
    toneRate = sampleRate;
    toneCoeff = toneCoefficient (sampleRate);
    feedbackLoop.rate = sampleRate;
    lastPreDelay = -1;
    lastTone = 2.0f;
    lastFeedback = -1.0f;
    active = false;
    reset();
    return true;
}

void IrFileChain::reset() noexcept
{
    std::fill (preLeft.begin(), preLeft.end(), 0.0f);
    std::fill (preRight.begin(), preRight.end(), 0.0f);
    preWrite = 0;
    ringPos = 0;
    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
    toneStateLeft = toneStateRight = 0.0f;
    feedbackLoop.clearStates();
}

void IrFileChain::clearFeedback() noexcept
{
    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
    feedbackLoop.clearStates();
}
} // namespace palix::fx
