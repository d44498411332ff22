/*
 * Turns the input into a wet room sound in place. A mono sum of the pre-delayed input drives eight
 * parallel combs per side, whose sum runs through four allpasses in series before a width mix
 * writes the two outputs. prepare() allocates the lines with room to spare, so update() can change
 * the room by altering lengths alone; setShimmer() then reads the comb feedback that update()
 * stored. While a shimmer sounds or fades, samples pass singly through processSample(), because
 * its pitch-shifted signal enters the next sample's input. Otherwise processBlock() works through
 * the same lines and positions in stretches.
 */
#include "engine/fx/units/Reverb.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define PALIX_REVERB_SSE2 1
#else
 #define PALIX_REVERB_SSE2 0
#endif

namespace palix::fx
{
namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 2.0 * pi;

    struct RoomType
    {
        // Multiplies the 44.1 kHz line lengths. It must stay below the 1.5 of allocatedLength(),
        // or setRoom() would cut the longer lines to their allocation and shift the room's tuning.
        double lengthFactor;
        // Added to the comb feedback before reverbFeedback() clamps it, so a room with a larger
        // offset rings longer at the same knob settings.
        float feedbackOffset;
        float dampingScale;
        float allpassFeedback;
    };

    constexpr std::array<RoomType, 4> rooms { {
        { 1.45, 0.015f, 0.75f, 0.5f },  // HALL
        { 0.62, 0.01f, 0.4f, 0.62f },   // PLATE
        { 1.0, 0.0f, 1.0f, 0.5f },      // ROOM
        { 0.34, 0.02f, 0.7f, 0.7f },    // SPRING
    } };

    // An out-of-range room falls to the nearest end, so the result can index the table directly.
    int roomIndex (int t) noexcept { return std::clamp (t, 0, 3); }

    int32_t allocatedLength (int32_t length, double a, int32_t minimum) noexcept
    {
        // The factor 1.5 covers the longest room. At 44.1 kHz the 1617 comb gets 2425 samples,
        // while HALL with its 1.45 uses 2344 of them.
        return std::max (minimum, (int32_t) (a * (double) length * 1.5));
    }

    // One subtraction is enough because each step added to a phase is far below 1.
    float wrapPhase (float p) noexcept { return p >= 1.0f ? p - 1.0f : p; }
} // namespace

float reverbFeedback (int t, float size, float decay) noexcept
{
    const auto& r = rooms[(size_t) roomIndex (t)];
    // With both knobs at 1 SPRING reaches 0.62 + 0.02 + 0.13 + 0.22 = 0.99, which the clamp brings
    // down to 0.988. Staying below 1 makes the combs decay, and keeps the logarithm in
    // reverbDecaySeconds() negative.
    const float fb = 0.62f + r.feedbackOffset + 0.13f * clamp01 (size) + 0.22f * clamp01 (decay);
    return std::clamp (fb, 0.62f, 0.988f);
}

double reverbDecaySeconds (int t, float size, float decay) noexcept
{
    // 1640 is the longest comb of the right side, 1617 plus the stereo spread of 23, so this is
    // the time of one trip round it.
    const double seconds = rooms[(size_t) roomIndex (t)].lengthFactor * 1640.0 / 44100.0;
    // Each trip multiplies the level by the feedback, so the count of trips to 0.001 is a ratio of
    // logarithms. ROOM with both knobs at 0.5 has feedback 0.795 and a 37.2 ms trip, giving about
    // 1.12 s. Damping is not counted.
    return std::log (0.001) * seconds / std::log ((double) reverbFeedback (t, size, decay));
}

double reverbLengthFactor (int t) noexcept { return rooms[(size_t) roomIndex (t)].lengthFactor; }

float reverbDampingScale (int t) noexcept { return rooms[(size_t) roomIndex (t)].dampingScale; }

float softClip (float x) noexcept
{
    const float m = std::abs (x);
    if (m <= 0.8f)
        return x;
    // The curve meets the straight part at 0.8 with the same slope, so there is no kink, and it
    // approaches 1.0 without passing it: an input of 1.0 gives about 0.952.
    const float y = 0.8f + 0.2f * std::tanh ((m - 0.8f) / 0.2f);
    return x < 0.0f ? -y : y;
}

int reverbShimmerSemitones (float p) noexcept
{
    static constexpr std::array<int, 5> intervals { -12, 7, 12, 19, 24 };
    return intervals[(size_t) decodeChoice5 (p)];
}

//==============================================================================
void Comb::adopt (std::vector<float>& line) noexcept
{
    // The swap allocates nothing, and the old line leaves with the caller's vector. The position
    // has to restart, since the old one may lie beyond a shorter new line.
    buffer.swap (line);
    index = 0;
    length = (int32_t) buffer.size();
    state = 0.0f;
}

void Comb::clear() noexcept
{
    // The position stays where it is: in a line of zeros one place is as good as another. The
    // low-pass state must go too, or it would feed the old tail back in.
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    state = 0.0f;
}

void ReverbAllpass::adopt (std::vector<float>& line) noexcept
{
    buffer.swap (line);
    index = 0;
    length = (int32_t) buffer.size();
    // A room's own allpass feedback replaces this at the next update(), so prepare() has to be
    // followed by one.
    feedback = 0.5f;
}

void ReverbAllpass::clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

//==============================================================================
void Reverb::prepare (double sr)
{
    const double a = sr / 44100.0;
    const auto preSize = std::max<int32_t> (16, (int32_t) (0.2 * sr));
    // The shimmer's pitch-shift window lasts 50 ms, 2400 samples at 48 kHz. The line is made 4
    // samples longer, because the taps read a little more than a window behind the write position
    // and interpolate.
    const auto w = std::max<int32_t> (256, (int32_t) (0.05 * sr));

    // Every line first: the old ones stay in place, each with its own length, until all the
    // new ones exist.
    std::array<std::vector<float>, 2 * numCombs> combLines;
    std::array<std::vector<float>, 2 * numAllpasses> allpassLines;
    std::vector<float> preLeft, preRight, shimmerLine;
    try
    {
        for (int i = 0; i < numCombs; ++i)
        {
            combLines[(size_t) i].assign ((size_t) allocatedLength (combLengths[(size_t) i], a, 8), 0.0f);
            combLines[(size_t) (i + numCombs)].assign ((size_t) allocatedLength (combLengths[(size_t) i] + stereoSpread, a, 8), 0.0f);
        }
        for (int i = 0; i < numAllpasses; ++i)
        {
            allpassLines[(size_t) i].assign ((size_t) allocatedLength (allpassLengthsLeft[(size_t) i], a, 4), 0.0f);
            allpassLines[(size_t) (i + numAllpasses)].assign ((size_t) allocatedLength (allpassLengthsRight[(size_t) i], a, 4), 0.0f);
        }
        preLeft.assign ((size_t) preSize, 0.0f);
        preRight.assign ((size_t) preSize, 0.0f);
        shimmerLine.assign ((size_t) (w + 4), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        // No member has changed before this point, so the old lines still agree with the old
        // sample rate and positions.
        ready = false;
        clear();
        return;
    }

    sampleRate = (float) sr;
    for (size_t i = 0; i < combs.size(); ++i)
        combs[i].adopt (combLines[i]);
    for (size_t i = 0; i < allpasses.size(); ++i)
        allpasses[i].adopt (allpassLines[i]);
    // adopt() put the whole allocation in use, about 1.5 times the nominal length; this trims each
    // line to the current room.
    setRoom (room, a);

    preBufferLeft.swap (preLeft);
    preBufferRight.swap (preRight);
    prePosition = 0;
    // A delay set at a higher rate could exceed the new line, and preDelayStep() adds the size
    // just once when it wraps its read position.
    preDelayLength = std::min (preDelayLength, preSize - 1);

    window = (float) w;
    shimmerSize = w + 4;
    shimmerBuffer.swap (shimmerLine);

    // One-pole coefficients: the two filters keep this fraction of their old state per sample, so
    // 6500 Hz at 44.1 kHz gives about 0.396. The followers below use time constants instead: 12 ms
    // for the amount, 250 ms for the peak fall and 40 ms for the mean square.
    lowPassCoef = (float) std::exp (-twoPi * 6500.0 / sr);
    highPassCoef = (float) std::exp (-twoPi * 60.0 / sr);
    amountCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.012)));
    peakDecay = (float) std::exp (-1.0 / (sr * 0.25));
    rmsCoef = (float) (1.0 - std::exp (-1.0 / (sr * 0.04)));
    inverseRate = (float) (1.0 / sr);
    ready = true;

    clear();
}

void Reverb::setRoom (int t, double a) noexcept
{
    const double x = a * rooms[(size_t) roomIndex (t)].lengthFactor;
    // The cap at the allocation comes last, so it wins over the minimum and a length cannot exceed
    // its buffer.
    auto inUse = [x] (int32_t length, int32_t allocated, int32_t minimum)
    { return std::min (allocated, std::max (minimum, (int32_t) ((double) length * x))); };

    for (int i = 0; i < numCombs; ++i)
    {
        auto& l = combs[(size_t) i];
        auto& r = combs[(size_t) (i + numCombs)];
        l.length = inUse (combLengths[(size_t) i], (int32_t) l.buffer.size(), 8);
        r.length = inUse (combLengths[(size_t) i] + stereoSpread, (int32_t) r.buffer.size(), 8);
        // A shorter room may leave the position past the new end. process() reads before it wraps,
        // and untilWrap() subtracts position from length, so the position must be below the length
        // at all times.
        l.index = std::min (l.index, l.length - 1);
        r.index = std::min (r.index, r.length - 1);
    }
    for (int i = 0; i < numAllpasses; ++i)
    {
        auto& l = allpasses[(size_t) i];
        auto& r = allpasses[(size_t) (i + numAllpasses)];
        l.length = inUse (allpassLengthsLeft[(size_t) i], (int32_t) l.buffer.size(), 4);
        r.length = inUse (allpassLengthsRight[(size_t) i], (int32_t) r.buffer.size(), 4);
        l.index = std::min (l.index, l.length - 1);
        r.index = std::min (r.index, r.length - 1);
    }
}

void Reverb::clear() noexcept
{
    for (auto& c : combs)
        c.clear();
    for (auto& a : allpasses)
        a.clear();
    std::fill (preBufferLeft.begin(), preBufferLeft.end(), 0.0f);
    std::fill (preBufferRight.begin(), preBufferRight.end(), 0.0f);
    std::fill (shimmerBuffer.begin(), shimmerBuffer.end(), 0.0f);
    // The shimmer target and the LFO phases are left alone, so a shimmer that is switched on fades
    // in again from zero.
    shimmerWrite = 0;
    tapPosition = 0.0f;
    shimmerAmount = 0.0f;
    rms = peak = lowPass = highPass = 0.0f;
    shimmerFeedback = shimmerOut = 0.0f;
}

void Reverb::update (float size, float decay, float damp, float w, float preDelay, int t) noexcept
{
    t = roomIndex (t);
    if (t != room)
    {
        room = t;
        setRoom (t, (double) sampleRate / 44100.0);
        // The lines still hold sound laid out for the old lengths, which would come back broken up
        // at the new wrap points.
        clear();
    }

    const auto& r = rooms[(size_t) t];
    // Kept as a member as well, because setShimmer() derives its feedback level from it.
    combFeedback = reverbFeedback (t, size, decay);
    // Damping is at most 0.4. With undamped as its complement, the low-pass in the comb passes
    // steady signals at unity, so the knob dulls the tail without changing the loop gain at the
    // lowest frequencies.
    const float damping = clamp01 (damp) * 0.4f * r.dampingScale;
    for (auto& c : combs)
    {
        c.feedback = combFeedback;
        c.damping = damping;
        c.undamped = 1.0f - damping;
    }
    for (auto& a : allpasses)
        a.feedback = r.allpassFeedback;

    width = clamp01 (w);

    const auto preSize = (int32_t) preBufferLeft.size();
    const double preSeconds = reverbPredelaySeconds (clamp01 (preDelay));
    // The delay ends one short of the line's size, as a full turn would read back the sample just
    // written. With no line the upper bound becomes 0, which switches the delay off.
    preDelayLength = std::clamp ((int32_t) (preSeconds * (double) sampleRate), 0, std::max (preSize - 1, 0));
}

void Reverb::setShimmer (float amount, float interval) noexcept
{
    shimmerTarget = std::isfinite (amount) ? clamp01 (amount) : 0.0f;
    // Twelve semitones give a ratio of 2, and minus twelve give 0.5.
    pitchRatio = (float) std::pow (2.0, reverbShimmerSemitones (interval) / 12.0);
    const double fb = combFeedback;
    // Estimates how much eight combs raise the level of a noise-like signal and takes the inverse.
    // Feedback 0.795 gives about 0.21 and 0.988 about 0.055, so a longer tail gets less shimmer
    // fed back. The floor of 0.001 keeps the division finite.
    feedbackNormaliser = (float) (1.0 / std::sqrt (8.0 / std::max (1.0 - fb * fb, 0.001)));
}

float Reverb::shimmerRead (float behind) const noexcept
{
    // The write position already points at the next free place, so a distance of 1 is the newest
    // sample.
    float pos = (float) shimmerWrite - behind;
    while (pos < 0.0f)
        pos += (float) shimmerSize;
    auto i = (int32_t) pos;
    const float frac = pos - (float) i;
    // Adding the size to a tiny negative position can round to exactly the size, which would index
    // one past the end.
    if (i >= shimmerSize)
        i -= shimmerSize;
    const int32_t j = i + 1 < shimmerSize ? i + 1 : 0;
    const float a = shimmerBuffer[(size_t) i];
    return a + (shimmerBuffer[(size_t) j] - a) * frac;
}

void Reverb::shimmer (float wetL, float wetR) noexcept
{
    shimmerAmount += (shimmerTarget - shimmerAmount) * amountCoef;
    // A fade from 1 gets here after about 11.5 time constants, roughly 140 ms. Setting the amount
    // to exactly 0 is what lets processBlock() return to its stretch path, and emptying the line
    // keeps old sound out of the next shimmer.
    if (shimmerTarget <= 0.0f && shimmerAmount < 1.0e-5f)
    {
        if (! (shimmerAmount <= 0.0f && shimmerOut == 0.0f))
        {
            shimmerAmount = 0.0f;
            std::fill (shimmerBuffer.begin(), shimmerBuffer.end(), 0.0f);
            rms = peak = lowPass = highPass = 0.0f;
            shimmerFeedback = shimmerOut = 0.0f;
        }
        return;
    }

    lfoSlow = wrapPhase (lfoSlow + 0.37f * inverseRate);
    lfoFast = wrapPhase (lfoFast + 0.91f * inverseRate);

    // pitch shift: two taps half a window apart, sin^2 crossfaded
    shimmerBuffer[(size_t) shimmerWrite] = (wetL + wetR) * 0.5f;
    if (++shimmerWrite >= shimmerSize)
        shimmerWrite = 0;

    const float t = tapPosition;
    // A tap has zero weight where it jumps between the ends of the window, and at that moment the
    // other tap has full weight, so the jump is not heard.
    float t2 = t + window * 0.5f;
    if (t2 >= window)
        t2 -= window;
    // the taps lie half a window apart, so sin^2 of the second is cos^2 of the first
    const float s1 = std::sin ((float) pi * t / window);
    const float w1 = s1 * s1;
    // The extra 1 skips the write position, so a tap at 0 reads the newest sample and does not
    // blend it with the oldest.
    const float o = w1 * shimmerRead (t + 1.0f) + (1.0f - w1) * shimmerRead (t2 + 1.0f);

    // The two sines add up to at most 1.5, so the pitch drifts by about 0.4 percent, or 7 cents.
    const float vibrato = 0.0027f * (0.5f * std::sin ((float) twoPi * lfoFast) + std::sin ((float) twoPi * lfoSlow));
    // The tap distance changes by one minus the ratio. At ratio 2 it shrinks by one per sample, so
    // the read position moves two samples forward and the sound rises an octave.
    float next = t + 1.0f - pitchRatio * (1.0f + vibrato);
    while (next < 0.0f)
        next += window;
    while (next >= window)
        next -= window;
    tapPosition = next;

    // band limit and shape
    lowPass = o + (lowPass - o) * lowPassCoef;
    // This state follows the slow part below 60 Hz, and subtracting it in the next step removes
    // rumble and offset. The tanh then bounds the result to 0.4 either way.
    highPass = lowPass + (highPass - lowPass) * highPassCoef;
    const float s = std::tanh ((lowPass - highPass) * 2.5f) * 0.4f;

    // level guard
    const float v = std::max (std::abs (wetL), std::abs (wetR));
    // The peak rises at once and falls slowly, so a sudden loud sample lowers the feedback in the
    // same step.
    peak = peak >= v ? peak * peakDecay : v;
    rms += ((wetL * wetL + wetR * wetR) * 0.5f - rms) * rmsCoef;
    const float d = std::max (3.0f * std::sqrt (rms), peak);
    const float e = d > 0.2f ? 0.2f / d : 1.0f;

    const float a2 = shimmerAmount * shimmerAmount;
    const float e2 = e * e, e4 = e2 * e2;
    // The eighth power of the guard closes the loop quickly: at a level of 0.4 the guard is 0.5
    // and the feedback drops to 1/256. The heard part in the next line gives way more gently, in
    // proportion and from 0.6 up.
    shimmerFeedback = s * feedbackNormaliser * 0.7f * a2 * a2 * e4 * e4;
    shimmerOut = std::sqrt (shimmerAmount) * shimmerAmount * 0.75f * s * (d > 0.6f ? 0.6f / d : 1.0f);
}

void Reverb::processSample (float& left, float& right) noexcept
{
    float xL = left, xR = right;

    const auto preSize = (int32_t) preBufferLeft.size();
    preDelayStep (xL, xR, preSize);

    // Both sides get the same mono input; the stereo image comes from the different line lengths.
    // The small gain makes up for the build-up in eight recirculating combs.
    float u = (xL + xR) * 0.5f * 0.015f;
    if (shimmerAmount > 0.0f)
        u += shimmerFeedback;

    float sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < numCombs; ++i)
    {
        sumL += combs[(size_t) i].process (u);
        sumR += combs[(size_t) (i + numCombs)].process (u);
    }

    float wetL = sumL, wetR = sumR;
    for (int i = 0; i < numAllpasses; ++i)
    {
        wetL = allpasses[(size_t) i].process (wetL);
        wetR = allpasses[(size_t) (i + numAllpasses)].process (wetR);
    }

    const bool shimmerRuns = shimmerAmount > 0.0f || shimmerTarget > 0.0f;
    if (shimmerRuns)
        shimmer (wetL, wetR);

    // The weights add up to 1. Width 1 keeps the sides apart, 0.5 mixes 0.75 with 0.25, and 0
    // gives both outputs the same mono signal.
    const float w1 = 0.5f + 0.5f * width, w2 = 0.5f - 0.5f * width;
    float outL = w2 * wetR + w1 * wetL;
    float outR = w2 * wetL + w1 * wetR;

    if (shimmerRuns)
    {
        outL = softClip (shimmerOut + outL);
        outR = softClip (shimmerOut + outR);
    }

    left = outL;
    right = outR;
}

namespace
{
    // Steps of the tank between wraps: no line wraps inside a stretch of at most this.
    template <typename Line>
    int32_t untilWrap (const Line& line, int32_t n) noexcept
    {
        // A comb of length 1116 at position 1100 allows 16 more samples, the last of which lands
        // on the wrap.
        return std::min (n, line.length - line.index);
    }
} // namespace

void Reverb::processBlock (float* left, float* right, int n) noexcept
{
    // the stretch path shares one set of comb coefficients (update() gives every comb
    // the same) and has no shimmer, whose feedback enters the next sample's input
    bool perSample = shimmerAmount > 0.0f || shimmerTarget > 0.0f;
    // The stretch path takes its coefficients from the first comb of each group, so a single
    // differing comb sends the block through processSample().
    for (const auto& c : combs)
        perSample = perSample || c.damping != combs[0].damping || c.undamped != combs[0].undamped
                    || c.feedback != combs[0].feedback;
    if (perSample)
    {
        for (int j = 0; j < n; ++j)
        {
            float r = right != nullptr ? right[j] : 0.0f;
            processSample (left[j], r);
            if (right != nullptr)
                right[j] = r;
        }
        return;
    }

    constexpr int32_t chunk = 64;
    float u[chunk], sumL[chunk], sumR[chunk];
    const auto preSize = (int32_t) preBufferLeft.size();
    const float w1 = 0.5f + 0.5f * width, w2 = 0.5f - 0.5f * width;

    for (int start = 0; start < n;)
    {
        // the longest stretch in which no comb or allpass wraps
        int32_t m = std::min (chunk, (int32_t) (n - start));
        for (const auto& c : combs)
            m = untilWrap (c, m);
        for (const auto& a : allpasses)
            m = untilWrap (a, m);
        // With positions below their lengths m is already at least 1; the floor guarantees that
        // the outer loop advances.
        m = std::max (m, (int32_t) 1);

        for (int32_t j = 0; j < m; ++j)
        {
            float xL = left[start + j], xR = right != nullptr ? right[start + j] : 0.0f;
            // The pre-delay wraps by itself sample by sample, so its line has no part in choosing
            // the stretch.
            preDelayStep (xL, xR, preSize);
            u[j] = (xL + xR) * 0.5f * 0.015f;
            sumL[j] = 0.0f;
            sumR[j] = 0.0f;
        }

        // four combs at a time, so four feedback chains overlap; each sum still adds
        // its combs in order 0..7
        for (int side = 0; side < 2; ++side)
        {
            float* sum = side == 0 ? sumL : sumR;
            for (int g = 0; g < numCombs; g += 4)
            {
                Comb* c = &combs[(size_t) (side * numCombs + g)];
                float* b0 = c[0].buffer.data() + c[0].index;
                float* b1 = c[1].buffer.data() + c[1].index;
                float* b2 = c[2].buffer.data() + c[2].index;
                float* b3 = c[3].buffer.data() + c[3].index;
                float s0 = c[0].state, s1 = c[1].state, s2 = c[2].state, s3 = c[3].state;
                const float d = c[0].damping, ud = c[0].undamped, fb = c[0].feedback;
                for (int32_t j = 0; j < m; ++j)
                {
                    const float in = u[j];
                    // Each place is read before it is overwritten, as in Comb::process(), so the
                    // old sample goes out and the new one returns a full length later.
                    const float o0 = b0[j], o1 = b1[j], o2 = b2[j], o3 = b3[j];
                    s0 = s0 * d + o0 * ud;
                    s1 = s1 * d + o1 * ud;
                    s2 = s2 * d + o2 * ud;
                    s3 = s3 * d + o3 * ud;
                    b0[j] = in + s0 * fb;
                    b1[j] = in + s1 * fb;
                    b2[j] = in + s2 * fb;
                    b3[j] = in + s3 * fb;
                    // Float addition depends on order, so the outputs are added one by one;
                    // summing the four first could differ from processSample() in the last bits.
                    float t = sum[j];
                    t += o0;
                    t += o1;
                    t += o2;
                    t += o3;
                    sum[j] = t;
                }
                c[0].state = s0;
                c[1].state = s1;
                c[2].state = s2;
                c[3].state = s3;
            }
        }
        // Positions move after both sides are done, because the pointers above start from them. A
        // stretch can reach a line's end but not pass it, so resetting to 0 loses no samples.
        for (auto& c : combs)
            if ((c.index += m) >= c.length)
                c.index = 0;

        // the diffusion chain: each allpass only feeds the next, so one runs the whole
        // stretch before the next (a stretch never wraps a line, so no sample of it reads
        // a place the stretch wrote: four samples at a time take the very same steps)
        for (int side = 0; side < 2; ++side)
        {
            float* wet = side == 0 ? sumL : sumR;
            for (int i = 0; i < numAllpasses; ++i)
            {
                auto& a = allpasses[(size_t) (side * numAllpasses + i)];
                float* b = a.buffer.data() + a.index;
                const float fb = a.feedback;
                int32_t j = 0;
#if PALIX_REVERB_SSE2
                const __m128 fbv = _mm_set1_ps (fb);
                for (; j + 4 <= m; j += 4)
                {
                    // Unaligned loads are needed, since a position can be any whole number. The
                    // scalar loop below takes the remaining 0 to 3 samples: 23 samples make five
                    // groups and three singles.
                    const __m128 in = _mm_loadu_ps (wet + j);
                    const __m128 out = _mm_loadu_ps (b + j);
                    _mm_storeu_ps (b + j, _mm_add_ps (in, _mm_mul_ps (out, fbv)));
                    _mm_storeu_ps (wet + j, _mm_sub_ps (out, in));
                }
#endif
                for (; j < m; ++j)
                {
                    const float in = wet[j];
                    const float out = b[j];
                    b[j] = in + out * fb;
                    wet[j] = out - in;
                }
                if ((a.index += m) >= a.length)
                    a.index = 0;
            }
        }

        for (int32_t j = 0; j < m; ++j)
        {
            // Each output needs both sides, so the caller's buffers are written once both chains
            // have finished.
            const float wetL = sumL[j], wetR = sumR[j];
            left[start + j] = w2 * wetR + w1 * wetL;
            if (right != nullptr)
                right[start + j] = w2 * wetL + w1 * wetR;
        }
        start += m;
    }
}
} // namespace palix::fx
