/*
 * Filters a stereo signal in one of two ways: types 0 to 7 run a cascade of one to four biquads,
 * and higher types go to CharacterFilter, which holds the ladders, comb, phaser, ring modulator,
 * sample-and-hold and formant banks. MultiFilter::update sets targets and designs, and the process
 * calls then move towards them. The cut-off glides in steps of eight samples with the coefficients
 * interpolated in between, while the pan modulation glides on every sample. processBlock splits a
 * block into a moving part and a settled part, and its fast loops must keep the order of
 * operations of processSample. After a reset, the next update jumps to its targets instead of
 * gliding.
 */
#include "engine/voice/MultimodeFilter.h"

#include <emmintrin.h>

#include <algorithm>

#include <cmath>
#include <utility>

namespace palix
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

inline float clamp01 (float x) noexcept
{
    // NaN counts as 0 so that no non-finite value reaches a design or a table.
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

inline float finiteOr (float x, float fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}

// One sample of the pan modulation's glide; the effective pan follows it.
inline void glidePan (double& now, double target, double coef, float pan, float& effective) noexcept
{
    // At the target nothing is written, so the caller must already hold a matching effective pan;
    // MultiFilter::update computes it for that reason.
    if (juce::exactlyEqual (now, target))
        return;
    now += (target - now) * coef;
    // The exponential alone would only creep closer. Landing exactly on the target is what lets
    // settled() succeed, because it compares for equality.
    if (std::abs (target - now) < 1e-6)
        now = target;
    effective = juce::exactlyEqual (now, 0.0) ? pan : juce::jlimit (-1.0f, 1.0f, (float) now + pan);
}

// The wet pair panned and mixed with the dry pair.
inline void mixWet (float effectivePan, float m, float l, float r, float dryL, float dryR, float& left,
                    float& right) noexcept
{
    // Panning only turns down the opposite side: at 0.5 the left gain is 0.5 and the right stays
    // 1, and at the centre both are 1. The dry share is not panned.
    const float gainL = effectivePan > 0.0f ? 1.0f - effectivePan : 1.0f;
    const float gainR = effectivePan < 0.0f ? 1.0f + effectivePan : 1.0f;
    left = gainL * l * m + (1.0f - m) * dryL;
    right = gainR * r * m + (1.0f - m) * dryR;
}

// One stereo sample's drive and biquad cascade, with the stages in the caller's locals:
// the common body of the settled and the gliding stretches. Returns the wet pair.
template <int Stages>
inline std::pair<float, float> driveAndFilter (float l, float r, bool driven, float gain, float norm,
                                               std::array<BiquadStage, 4>& sl,
                                               std::array<BiquadStage, 4>& sr) noexcept
{
    if (driven)
    {
        // With norm = 1 / tanh (gain), an input of 1 still comes out as 1, so more gain bends the
        // curve without raising that point.
        l = std::tanh (l * gain) * norm;
        r = std::tanh (r * gain) * norm;
    }
    for (int i = 0; i < Stages; ++i)
    {
        l = sl[(size_t) i].process (l);
        r = sr[(size_t) i].process (r);
    }
    return { l, r };
}

constexpr const auto& kFormants = filterFormants;

// The sample-and-hold jitter is drawn from a generator with a fixed seed, so that a
// render repeats exactly after a reset (offline bounces, A/B comparisons).
constexpr juce::int64 kSampleHoldSeed = 0x5eed5a1e;

int nextPowerOfTwo (int n) noexcept
{
    // The result is at least 1, for zero or negative n as well. 2408 gives 4096.
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

//==============================================================================
namespace
{
// The part of a design that depends on the frequency only: every stage of a cascade at
// one frequency shares it, so a glide pays for its trigonometry once per channel.
struct BiquadAngle
{
    double c = 1.0, s = 0.0;
};

BiquadAngle biquadAngle (float frequencyHz, float sampleRate) noexcept
{
    const double sr = std::isfinite (sampleRate) && sampleRate > 1.0f ? (double) sampleRate : 44100.0;
    double f = std::isfinite (frequencyHz) ? (double) frequencyHz : 1000.0;
    // Staying below half the sample rate keeps w under pi, so the sine and with it alpha are
    // positive and a0 cannot reach zero in the designs that divide by 1 + alpha. At 48000 Hz the
    // upper limit is 21600 Hz.
    f = juce::jlimit (10.0, 0.45 * sr, f);
    const double w = 2.0 * kPi * f / sr;
    return { std::cos (w), std::sin (w) };
}

BiquadCoefs biquadAt (int type, const BiquadAngle& angle, float q, float gainDb) noexcept
{
    // The floor of 0.1 keeps the division for alpha finite at a zero or negative q. A non-finite q
    // falls back to the Butterworth value.
    const double qq = std::isfinite (q) ? std::max ((double) q, 0.1) : 0.70710678;
    const double g = std::isfinite (gainDb) ? (double) gainDb : 0.0;
    const double c = angle.c;
    const double alpha = angle.s / (2.0 * qq);

    double b0, b1, b2, a0, a1, a2;
    switch (type)
    {
        case biquadHighpass:
            b0 = (1.0 + c) * 0.5; b1 = -(1.0 + c); b2 = (1.0 + c) * 0.5;
            a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
            break;
        case biquadBandpass:
            b0 = alpha; b1 = 0.0; b2 = -alpha;
            a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
            break;
        case biquadNotch:
            b0 = 1.0; b1 = -2.0 * c; b2 = 1.0;
            a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
            break;
        case biquadPeak:
        {
            // A is the square root of the linear gain, because the peak's centre gain is (alpha *
            // A) / (alpha / A) = A². For 12 dB, A is about 1.995 and the centre gain about 3.98.
            // The shelves use the same A, and the other types ignore the gain.
            const double A = std::pow (10.0, g / 40.0);
            b0 = 1.0 + alpha * A; b1 = -2.0 * c; b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A; a1 = -2.0 * c; a2 = 1.0 - alpha / A;
            break;
        }
        case biquadLowShelf:
        {
            const double A = std::pow (10.0, g / 40.0);
            const double s = 2.0 * std::sqrt (A) * alpha;
            b0 = A * ((A + 1.0) - (A - 1.0) * c + s);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            b2 = A * ((A + 1.0) - (A - 1.0) * c - s);
            a0 = (A + 1.0) + (A - 1.0) * c + s;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            a2 = (A + 1.0) + (A - 1.0) * c - s;
            break;
        }
        case biquadHighShelf:
        {
            const double A = std::pow (10.0, g / 40.0);
            const double s = 2.0 * std::sqrt (A) * alpha;
            b0 = A * ((A + 1.0) + (A - 1.0) * c + s);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            b2 = A * ((A + 1.0) + (A - 1.0) * c - s);
            a0 = (A + 1.0) - (A - 1.0) * c + s;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            a2 = (A + 1.0) - (A - 1.0) * c - s;
            break;
        }
        case biquadAllpass:
            // The numerator is the denominator with its coefficients reversed, so the magnitude is
            // 1 at every frequency and only the phase turns.
            b0 = 1.0 - alpha; b1 = -2.0 * c; b2 = 1.0 + alpha;
            a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
            break;
        case biquadLowpass:
        default:
            b0 = (1.0 - c) * 0.5; b1 = 1.0 - c; b2 = (1.0 - c) * 0.5;
            a0 = 1.0 + alpha; a1 = -2.0 * c; a2 = 1.0 - alpha;
            break;
    }

    BiquadCoefs out;
    // Dividing by a0 here leaves the stages a recursion without a division. The design runs in
    // double and is rounded to float only at this point.
    out.b0 = (float) (b0 / a0);
    out.b1 = (float) (b1 / a0);
    out.b2 = (float) (b2 / a0);
    out.a1 = (float) (a1 / a0);
    out.a2 = (float) (a2 / a0);
    return out;
}
} // namespace

BiquadCoefs makeBiquad (int type, float frequencyHz, float q, float gainDb, float sampleRate) noexcept
{
    return biquadAt (type, biquadAngle (frequencyHz, sampleRate), q, gainDb);
}

float filterCutoffHz (float x) noexcept
{
    // Equal steps of x are equal musical intervals: 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives
    // 20000 Hz.
    return 20.0f * std::pow (1000.0f, clamp01 (x));
}

const juce::StringArray& filterSpecialChoices (int filterType)
{
    // The lists are built once, on the first call, and live until the program ends, so the
    // returned reference stays valid. Each has three entries, matching the 0..2 range to which
    // update limits its slope argument.
    static const juce::StringArray slopes { "12dB", "24dB", "48dB" };
    static const juce::StringArray comb { "POS", "NEG", "NOTCH" };
    static const juce::StringArray phaser { "4STG", "6STG", "8STG" };
    static const juce::StringArray ring { "SUB", "x1", "x2" };
    static const juce::StringArray scream { "I", "II", "III" };
    static const juce::StringArray sampleHold { "GLIDE", "STEP", "CRUSH" };
    static const juce::StringArray formant { "DARK", "CLASSIC", "BRIGHT" };

    switch (filterType)
    {
        case 10: return comb;
        case 11: return phaser;
        case 12: return ring;
        case 13:
        case 14: return scream;
        case 15: return sampleHold;
        case 16:
        case 17: return formant;
        default: return slopes;
    }
}

//==============================================================================
CharacterFilter::CharacterFilter()
    : combL (4096, 0.0f), combR (4096, 0.0f), shRandom (kSampleHoldSeed)
{
}

void CharacterFilter::prepare (double sr)
{
    sampleRate = (float) sr;
    // The line must hold one period of 20 Hz, the lowest cut-off, plus a few spare samples. The
    // power of two lets the read and write positions wrap with a mask: 48000 Hz needs 2408 samples
    // and gets 4096.
    const int wanted = nextPowerOfTwo ((int) std::ceil (std::max (sr, 1.0) / 20.0) + 8);
    // An unchanged size keeps the old contents, and the write position is not touched in either
    // case. reset() must therefore follow, as it does in MultiFilter::prepare. The assignment may
    // allocate memory.
    if ((int) combL.size() != wanted)
    {
        combL.assign ((size_t) wanted, 0.0f);
        combR.assign ((size_t) wanted, 0.0f);
    }
    combMask = (int) combL.size() - 1;
}

// Translates the normalised controls into the fields that process reads for this kind. The ladder
// poles, the comb line and the phaser state are left alone, so a parameter change does not cut off
// what is sounding; only reset() clears them.
void CharacterFilter::setUp (int newKind, float x, float res, float special, int mode) noexcept
{
    x = clamp01 (x);
    res = clamp01 (res);
    const float s = clamp01 (special);
    mode = juce::jlimit (0, 2, mode);
    const float sr = sampleRate > 1.0f ? sampleRate : 44100.0f;
    const float fc = filterCutoffHz (x);
    kind = (newKind >= ladder && newKind <= vowelMorph) ? newKind : ladder;

    switch (kind)
    {
        case diode:
        case ladder:
        default:
        {
            const float f = juce::jlimit (1.0f, 0.45f * sr, fc);
            // This is the step of a one-pole lowpass at f: 1000 Hz at 48000 Hz gives about 0.123.
            // It stays between 0 and 1, so each pole moves towards its input without passing it.
            ladderG = 1.0f - std::exp (-2.0f * (float) kPi * f / sr);
            if (kind == diode)
            {
                ladderK = juce::jlimit (0.0f, 7.0f, 7.5f * res);
                ladderShape = 2.0f * s + 1.0f;
            }
            else
            {
                // A four-pole ladder starts to oscillate by itself near a feedback of 4, and the
                // limit stays just under that. The shape is at least 0.5 here and 1 for the diode,
                // which matters because ladderChannel divides by it.
                ladderK = juce::jlimit (0.0f, 3.95f, 4.0f * res);
                ladderShape = 2.0f * s + 0.5f;
            }
            ladderMode = mode;
            break;
        }
        case comb:
            // The delay is one period of the cut-off, so the comb is tuned to it: 480 Hz at 48000
            // Hz gives 100 samples. At least one sample is needed so that the read uses only
            // samples already written, and at most combMask so that it stays inside the line.
            combDelay = juce::jlimit (1.0f, (float) combMask, sr / std::max (fc, 20.0f));
            combFeedback = std::min (0.5f * res + 0.45f, 0.97f);
            // At special 0 the coefficient is 1 and the loop is undamped. At 1 it is 0.1, and the
            // highs fade faster with every pass.
            combDampCoef = 1.0f - 0.9f * s;
            combMode = mode;
            break;
        case phaser:
        {
            // Mode 0, 1 or 2 gives 4, 6 or 8 stages. The special control pulls the channels apart:
            // at 1, a cut-off of 1000 Hz becomes 650 Hz on the left and 1350 Hz on the right.
            phaserStages = 4 + 2 * mode;
            const float fl = juce::jlimit (20.0f, 0.45f * sr, (1.0f - 0.35f * s) * fc);
            const float fr = juce::jlimit (20.0f, 0.45f * sr, (1.0f + 0.35f * s) * fc);
            const float tl = std::tan ((float) kPi * fl / sr);
            const float tr = std::tan ((float) kPi * fr / sr);
            // The frequency limits keep the tangent positive and finite, so the coefficient lies
            // strictly between -1 and 1, where the allpass is stable.
            phaserCoef[0] = (1.0f - tl) / (1.0f + tl);
            phaserCoef[1] = (1.0f - tr) / (1.0f + tr);
            phaserFeedback = juce::jlimit (0.0f, 0.95f, 0.95f * res);
            break;
        }
        case ringMod:
        {
            static constexpr float ratios[3] = { 0.5f, 1.0f, 2.0f };
            ringHz = std::max (fc * ratios[mode], 1.0f);
            ringAmount = res;
            ringDrive = 4.0f * s;
            // This is the peak of the shaped sine, used to bring it back to 1. It is 0 when
            // special is 0, so process divides by it only when the drive is above 0.01.
            ringNorm = std::tanh (4.0f * s);
            break;
        }
        case screamLp:
        case screamBp:
        {
            // Resonance raises both the filter's Q, from 0.7 to 12.7, and the drive in front of
            // it. Both channels share one design but keep separate stages.
            const auto c = makeBiquad (kind == screamLp ? biquadLowpass : biquadBandpass,
                                       juce::jlimit (40.0f, 0.45f * sr, fc), 12.0f * res + 0.7f, 0.0f, sr);
            scream[0].setCoefs (c);
            scream[1].setCoefs (c);
            screamDrive = 6.0f * res + 1.0f + 10.0f * s;
            screamVoicing = mode;
            break;
        }
        case sampleHold:
            // The hold time is one period of the cut-off in samples, for example 48 for 1000 Hz at
            // 48000 Hz. The upper limit scales with the rate, so the longest hold lasts equally
            // long at any sample rate.
            shTargetPeriod = juce::jlimit (1.0f, sr * 2048.0f / 44100.0f, sr / std::max (fc, 10.0f));
            shJitter = s;
            shMode = mode;
            break;
        case formant:
        {
            const float v = 2.0f * s;
            // special walks across three vowels. At 0.75, v is 1.5 and the bands lie halfway
            // between vowels 1 and 2. Capping i at 1 makes special 1 land on vowel 2 with t = 1
            // instead of indexing a fourth one.
            const int i = std::min ((int) std::floor (v), 1);
            const float t = v - (float) i;
            // The cut-off shifts all bands together by up to two octaves: 0 gives a factor of
            // 0.25, 0.5 leaves them in place and 1 gives 4.
            const float shift = std::pow (2.0f, 4.0f * (x - 0.5f));
            const float q = 25.0f * res + 8.0f;
            for (int j = 0; j < 3; ++j)
            {
                const auto& a = kFormants[mode][i][j];
                const auto& b = kFormants[mode][i + 1][j];
                const float hz = juce::jlimit (40.0f, 0.45f * sr, (a.hz + (b.hz - a.hz) * t) * shift);
                formantGains[(size_t) j] = a.gain + (b.gain - a.gain) * t;
                const auto c = makeBiquad (biquadBandpass, hz, q, 0.0f, sr);
                formantBands[0][(size_t) j].setCoefs (c);
                formantBands[1][(size_t) j].setCoefs (c);
            }
            break;
        }
        case vowelMorph:
        {
            const float u = 3.0f * x;
            const int a = std::min ((int) std::floor (u), 2);
            // The path closes into a ring: vowel 2 morphs back to vowel 0, so x = 1 sounds the
            // same as x = 0. At x = 0.5, u is 1.5, halfway between vowels 1 and 2.
            const int b = (a + 1) % 3;
            const float t = u - (float) a;
            const float q = 25.0f * res + 8.0f;
            for (int j = 0; j < 3; ++j)
            {
                const auto& fa = kFormants[mode][a][j];
                const auto& fb = kFormants[mode][b][j];
                const float hz = juce::jlimit (40.0f, 0.45f * sr, t * fb.hz + (1.0f - t) * fa.hz);
                // special tilts the gains around the middle band. At 1 the three factors are 0.3,
                // 1 and 1.7, and at 0 they are all 1.
                vowelGains[(size_t) j] = (1.0f + 0.7f * s * (float) (j - 1)) * (t * fb.gain + (1.0f - t) * fa.gain);
                const auto c = makeBiquad (biquadBandpass, hz, q, 0.0f, sr);
                vowelBands[0][(size_t) j].setCoefs (c);
                vowelBands[1][(size_t) j].setCoefs (c);
            }
            break;
        }
    }
}

void CharacterFilter::reset() noexcept
{
    for (auto& ch : phaserState)
        ch.fill (0.0f);
    phaserLast.fill (0.0f);
    ringPhase = 0.0;
    for (auto& ch : ladderState)
        ch.fill (0.0f);
    std::fill (combL.begin(), combL.end(), 0.0f);
    std::fill (combR.begin(), combR.end(), 0.0f);
    combWrite = 0;
    combDampL = combDampR = 0.0f;
    for (auto& ch : formantBands)
        for (auto& b : ch)
            b.clear();
    for (auto& b : scream)
        b.clear();
    // A period below 1 marks that none has been drawn yet; process then starts from the target
    // period set by setUp.
    shPeriod = 0.0f;
    shCounter = 0.0f;
    shHeld.fill (0.0f);
    shPrev.fill (0.0f);
    shRandom.setSeed (kSampleHoldSeed);
    for (auto& ch : vowelBands)
        for (auto& b : ch)
            b.clear();
}

float CharacterFilter::ladderChannel (int ch, float x) noexcept
{
    auto& st = ladderState[(size_t) ch];
    const float g = ladderG;
    const float shape = ladderShape;

    auto pole4 = [g, shape] (float* y, float in, float k) noexcept
    {
        // The feedback takes the last pole as the previous sample left it. tanh (shape * y) /
        // shape is close to y for small signals and bounded by 1 / shape for large ones, which
        // limits how far the resonance can grow. The poles then update in order, each from the new
        // value of the one before.
        const float u = in - std::tanh (shape * y[3]) / shape * k;
        y[0] += (u - y[0]) * g;
        y[1] += (y[0] - y[1]) * g;
        y[2] += (y[1] - y[2]) * g;
        y[3] += (y[2] - y[3]) * g;
    };

    pole4 (st.data(), x, ladderK);
    // The mode picks the slope by where the output is taken: after two poles, after four, or after
    // a second group of four that gets only 30 percent of the feedback. The second group keeps its
    // state in elements 4 to 7.
    if (ladderMode == 0)
        return st[1];
    if (ladderMode == 1)
        return st[3];
    pole4 (st.data() + 4, st[3], 0.3f * ladderK);
    return st[7];
}

float CharacterFilter::combChannel (std::vector<float>& line, float& damp, float x) noexcept
{
    const float pos = (float) combWrite - combDelay;
    const float fl = std::floor (pos);
    const int i0 = (int) fl;
    const float frac = pos - fl;
    // The read position can be negative, and the mask wraps it: write position 3 with delay 10.5
    // gives -7.5, floor -8, which is index 4088 in a line of 4096, with fraction 0.5.
    const float a = line[(size_t) (i0 & combMask)];
    const float b = line[(size_t) ((i0 + 1) & combMask)];
    const float read = a + (b - a) * frac;
    damp += (read - damp) * combDampCoef;

    float y;
    switch (combMode)
    {
        // The modes differ in what enters the line. The first and the default store the output, so
        // the echo recirculates with a negative or positive sign. Mode 2 stores only the input, so
        // there is a single echo and no build-up. The write position is advanced by process,
        // because both channels share it.
        case 1:
            y = x - combFeedback * damp;
            line[(size_t) combWrite] = y;
            break;
        case 2:
            line[(size_t) combWrite] = x;
            y = (x + combFeedback * damp) * 0.6f;
            break;
        default:
            y = x + combFeedback * damp;
            line[(size_t) combWrite] = y;
            break;
    }
    return y;
}

float CharacterFilter::phaserChannel (int ch, float x) noexcept
{
    auto& s = phaserState[(size_t) ch];
    const float a = phaserCoef[(size_t) ch];
    float b = x + phaserFeedback * phaserLast[(size_t) ch];
    for (int i = 0; i < phaserStages; ++i)
    {
        // One allpass with a single stored value: it leaves the level of each frequency alone and
        // turns its phase. The state has to be updated from the new c before c becomes the next
        // stage's input.
        const float c = s[(size_t) i] - a * b;
        s[(size_t) i] = a * c + b;
        b = c;
    }
    phaserLast[(size_t) ch] = b;
    // Mixing with the input creates the notches, at the frequencies where the chain has turned the
    // phase by half a cycle.
    return (b + x) * 0.5f;
}

float CharacterFilter::screamChannel (int ch, float x) noexcept
{
    float v;
    // The offset of 0.12 makes the curve asymmetric. Subtracting its value at zero input makes
    // silence map to 0 instead of a constant.
    if (screamVoicing == 1)
        v = std::tanh ((x + 0.12f) * screamDrive * 1.3f) - std::tanh (0.12f * screamDrive * 1.3f);
    else if (screamVoicing == 2)
        v = std::sin (juce::jlimit (-6.0f, 6.0f, 1.5f * screamDrive * x));
    else
        v = std::tanh (screamDrive * x);
    // The saturation after the resonant filter keeps the output within ±0.9, however strongly the
    // filter rings.
    return 0.9f * std::tanh (1.25f * scream[(size_t) ch].process (v));
}

float CharacterFilter::bankChannel (std::array<BiquadStage, 3>& bands, const std::array<float, 3>& gains, float x) noexcept
{
    float sum = 0.0f;
    // The bands run in parallel on the same input and are summed, unlike the cascade in
    // MultiFilter, where each stage feeds the next.
    for (size_t j = 0; j < 3; ++j)
        sum += gains[j] * bands[j].process (x);
    return 1.4f * sum;
}

void CharacterFilter::process (float& left, float& right) noexcept
{
    switch (kind)
    {
        case comb:
            left = combChannel (combL, combDampL, left);
            right = combChannel (combR, combDampR, right);
            // The position moves only after both channels have read and written at the old one.
            // Advancing it between them would give the right channel a different delay.
            combWrite = (combWrite + 1) & combMask;
            break;
        case phaser:
            left = phaserChannel (0, left);
            right = phaserChannel (1, right);
            break;
        case ringMod:
        {
            float c = std::sin (2.0f * (float) kPi * (float) ringPhase);
            if (ringDrive > 0.01f)
                c = std::tanh (ringDrive * c) / ringNorm;
            ringPhase += (double) ringHz / (double) (sampleRate > 1.0f ? sampleRate : 44100.0f);
            ringPhase -= std::floor (ringPhase);
            // The amount fades between no effect and full ring modulation: 0 gives a gain of 1,
            // and 1 gives the carrier itself. At 0.5 the gain swings between 0 and 1.
            const float g = ringAmount * c + 1.0f - ringAmount;
            left *= g;
            right *= g;
            break;
        }
        case screamLp:
        case screamBp:
            left = screamChannel (0, left);
            right = screamChannel (1, right);
            break;
        case sampleHold:
        {
            if (shPeriod < 1.0f)
                shPeriod = shTargetPeriod;
            shCounter += 1.0f;
            if (shCounter >= shPeriod)
            {
                // Subtracting the period instead of zeroing the counter carries the fraction over,
                // so the average rate is right. With a period of 2.5, captures come after 3
                // samples and then after 2.
                shCounter -= shPeriod;
                const float in[2] = { left, right };
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    shPrev[ch] = shHeld[ch];
                    // Mode 2 also rounds the held value to steps of one eighth: 0.3 becomes 0.25.
                    shHeld[ch] = shMode == 2 ? std::round (in[ch] * 8.0f) / 8.0f : in[ch];
                }
                const float u = std::min (shRandom.nextFloat(), 0.9999999f);
                // At full jitter the next period lies between 0.2 and 1.8 times the target, but
                // not below one sample. Both channels capture at the same moment. A new target
                // from setUp takes effect from the next capture.
                shPeriod = std::max (shTargetPeriod * (1.0f + 1.6f * shJitter * (u - 0.5f)), 1.0f);
            }
            if (shMode == 0)
            {
                // The glide runs from the previous capture to the latest one, so the output trails
                // the input by about one period.
                const float t = juce::jlimit (0.0f, 1.0f, shCounter / shPeriod);
                left = shPrev[0] + (shHeld[0] - shPrev[0]) * t;
                right = shPrev[1] + (shHeld[1] - shPrev[1]) * t;
            }
            else
            {
                left = shHeld[0];
                right = shHeld[1];
            }
            break;
        }
        case formant:
            left = bankChannel (formantBands[0], formantGains, left);
            right = bankChannel (formantBands[1], formantGains, right);
            break;
        case vowelMorph:
            left = bankChannel (vowelBands[0], vowelGains, left);
            right = bankChannel (vowelBands[1], vowelGains, right);
            break;
        case ladder:
        case diode:
        default:
            left = ladderChannel (0, left);
            right = ladderChannel (1, right);
            break;
    }
}

//==============================================================================
MultiFilter::MultiFilter()
{
    // One glide step covers eight samples, hence the 8 in the exponent: 10 ms at 48000 Hz gives
    // about 0.0165 per step. The pan coefficient below is applied on every sample and has no such
    // factor.
    glideCoef = 1.0f - std::exp (-8.0f / (glideTime * sampleRate));
    panModCoef = 1.0 - std::exp (-1.0 / ((double) sampleRate * 0.01));
}

void MultiFilter::prepare (double sr)
{
    sampleRate = (float) (sr > 1.0 ? sr : 44100.0);
    // The glide time returns to 10 ms here, so a different value has to be set again with
    // setSmoothing after each prepare.
    glideTime = 0.01f;
    glideCoef = 1.0f - std::exp (-8.0f / (glideTime * sampleRate));
    panModCoef = 1.0 - std::exp (-1.0 / ((double) sampleRate * 0.01));
    engine.prepare (sampleRate);
    engine.reset();
    reset();
}

void MultiFilter::setSmoothing (float seconds) noexcept
{
    const float t = juce::jlimit (0.0003f, 0.01f, finiteOr (seconds, 0.01f));
    // The exponential is recomputed only when the time really changes, which makes repeated calls
    // with the same value cheap.
    if (! juce::exactlyEqual (t, glideTime))
    {
        glideTime = t;
        glideCoef = 1.0f - std::exp (-8.0f / (t * sampleRate));
    }
}

void MultiFilter::reset() noexcept
{
    for (auto& s : stagesL)
        s.clear();
    for (auto& s : stagesR)
        s.clear();
    engine.reset();
    // Clearing these flags makes the next update take the cut-off and the pan modulation at once
    // and design the stages afresh, so no glide starts from values of an earlier sound.
    initialised = 0;
    designValid = 0;
}

void MultiFilter::designAt (float x, CoefSet& out) const noexcept
{
    // The spread is a distance on the normalised cut-off scale, left down and right up. At its
    // largest, 0.12, each channel moves by a factor of about 2.3 in frequency, until
    // filterCutoffHz stops it at the ends.
    const auto angleL = biquadAngle (filterCutoffHz (x - spread), sampleRate);
    const auto angleR = juce::exactlyEqual (spread, 0.0f) ? angleL : biquadAngle (filterCutoffHz (x + spread), sampleRate);
    for (int i = 0; i < stageCount; ++i)
    {
        const auto& d = stageDesign[(size_t) i];
        const auto l = biquadAt (designType, angleL, d.q, d.gainDb);
        // The order b0, b1, b2, a1, a2 is relied on wherever these arrays are read, including the
        // hand-written steps in runMoving.
        out[0][(size_t) i] = { l.b0, l.b1, l.b2, l.a1, l.a2 };
        // Without spread the right channel copies the left, which saves a second design and makes
        // both bit for bit equal.
        if (juce::exactlyEqual (spread, 0.0f))
            out[1][(size_t) i] = out[0][(size_t) i];
        else
        {
            const auto r = biquadAt (designType, angleR, d.q, d.gainDb);
            out[1][(size_t) i] = { r.b0, r.b1, r.b2, r.a1, r.a2 };
        }
    }
}

void MultiFilter::copyCoefsToStages() noexcept
{
    for (int i = 0; i < stageCount; ++i)
    {
        const auto& l = coefNow[0][(size_t) i];
        const auto& r = coefNow[1][(size_t) i];
        stagesL[(size_t) i].setCoefs ({ l[0], l[1], l[2], l[3], l[4] });
        stagesR[(size_t) i].setCoefs ({ r[0], r[1], r[2], r[3], r[4] });
    }
}

// Takes new parameter values between stretches of processing. Only the cut-off and the pan
// modulation glide towards them; drive, mix and the base pan apply from the next sample.
void MultiFilter::update (bool newOn, int type, int slope, float x, float res, float newDrive, float newMix,
                          float special, float newPan, float panModulation) noexcept
{
    const bool wasInitialised = initialised != 0;
    type = juce::jlimit (0, numFilterTypes - 1, type);
    slope = juce::jlimit (0, 2, slope);
    res = clamp01 (res);

    isCharacter = type > 7 ? 1 : 0;
    on = newOn ? 1 : 0;
    cutoffTarget = clamp01 (x);

    bool glideReset = false;
    // Only a biquad filter that is already running keeps its glide. On the first update, while
    // switched off, and for character types, the cut-off jumps and any step in progress is
    // dropped.
    if (! (wasInitialised && on && type <= 7))
    {
        cutoffNow = cutoffPrev = cutoffTarget;
        interpLeft = 0;
        glideReset = true;
    }
    initialised = 1;

    if (isCharacter)
    {
        engine.setUp (type - 8, cutoffTarget, res, special, slope);
        // The stored design no longer matches, so a later change back to a biquad type is designed
        // again even if its settings look the same.
        designValid = 0;
    }
    else
    {
        // Stage design: the resonant stage last, Butterworth-Q stages before it.
        std::array<StageDesign, 4> design {};
        int count = 1;
        // Resonance sets both values: Q runs from 0.5 to 18.5 and the gain from 2 to 18 dB. The
        // gain only has an effect in the peak and shelf designs.
        const StageDesign resonant { 18.0f * res * res + 0.5f, 16.0f * res + 2.0f };
        if (type >= 4 && type <= 6)
            count = 1;
        else if (slope == 1)
            count = 2;
        else if (slope == 2)
            count = 4;

        if (count == 1)
            design[0] = resonant;
        else if (count == 2)
        {
            design[0] = { 0.70710677f, 0.0f };
            design[1] = resonant;
        }
        else
        {
            // The first two values are the Q pair of a fourth-order Butterworth filter. With
            // resonance kept to the last stage, the peak does not multiply up through the cascade.
            design[0] = { 0.5411961f, 0.0f };
            design[1] = { 1.306563f, 0.0f };
            design[2] = { 0.70710677f, 0.0f };
            design[3] = resonant;
        }
        const float newSpread = clamp01 (special) * 0.12f;

        // An unchanged design skips the trigonometry below. The cut-off is deliberately not
        // compared, because a new one is reached by the glide in the process calls. Exact
        // comparison is enough, since equal inputs compute equal values.
        bool differs = count != stageCount || type != designType || ! juce::exactlyEqual (newSpread, spread);
        for (int i = 0; i < count && ! differs; ++i)
            differs = ! juce::exactlyEqual (design[(size_t) i].q, stageDesign[(size_t) i].q)
                      || ! juce::exactlyEqual (design[(size_t) i].gainDb, stageDesign[(size_t) i].gainDb);

        if (differs || designValid == 0 || glideReset)
        {
            stageDesign = design;
            stageCount = count;
            designType = type;
            spread = newSpread;
            designValid = 1;

            // Start from the cut-off the interpolated coefficients stand at, so that a
            // design change during a glide stays continuous.
            const float xNow = cutoffNow - (cutoffNow - cutoffPrev) * (float) interpLeft * 0.125f;
            // With 8 samples left this is cutoffPrev, with 2 left it is three quarters of the way
            // to cutoffNow, and with 0 it is cutoffNow.
            designAt (xNow, coefNow);
            if (interpLeft > 0)
            {
                // The step in progress gets a new end point under the new design, and the
                // difference is spread over the samples still left, so the step ends on time.
                designAt (cutoffNow, coefTarget);
                const float inv = 1.0f / (float) interpLeft;
                for (size_t c = 0; c < 2; ++c)
                    for (size_t s = 0; s < 4; ++s)
                        for (size_t k = 0; k < 5; ++k)
                            coefStep[c][s][k] = (coefTarget[c][s][k] - coefNow[c][s][k]) * inv;
            }
            copyCoefsToStages();
        }
    }

    drive = clamp01 (newDrive);
    driveGain = 4.0f * drive + 1.0f;
    // The gain is at least 1, so the tangent is not 0 here. At drive 0.5 the gain is 3 and the
    // norm about 1.005.
    driveNorm = 1.0f / std::tanh (driveGain);
    mix = clamp01 (finiteOr (newMix, 1.0f));
    pan = juce::jlimit (-1.0f, 1.0f, finiteOr (newPan, 0.0f));
    // The target may go beyond ±1, since only its sum with the pan is limited. A target of 1.5
    // with a pan of -1 gives an effective pan of 0.5.
    panModTarget = std::isfinite (panModulation) ? juce::jlimit (-4.0, 4.0, (double) panModulation) : 0.0;
    if (! wasInitialised || ! on)
        panModNow = panModTarget;
    // This has to be computed here, because glidePan leaves the effective pan alone when the
    // modulation is already at its target, and a changed base pan would go unnoticed.
    panEff = juce::exactlyEqual (panModNow, 0.0) ? pan : juce::jlimit (-1.0f, 1.0f, (float) panModNow + pan);
}

// True when silent input would give silent output and change nothing: the biquads have no glide
// pending and every active stage holds exactly 0. A filter that is off or of a character type
// reports false.
bool MultiFilter::restsOnSilence() const noexcept
{
    if (on == 0 || isCharacter != 0 || interpLeft != 0 || ! juce::exactlyEqual (cutoffNow, cutoffTarget)
        || ! juce::exactlyEqual (panModNow, panModTarget))
        return false;
    for (int i = 0; i < stageCount; ++i)
    {
        const auto& a = stagesL[(size_t) i];
        const auto& b = stagesR[(size_t) i];
        if (! juce::exactlyEqual (a.s1, 0.0f) || ! juce::exactlyEqual (a.s2, 0.0f) || ! juce::exactlyEqual (b.s1, 0.0f)
            || ! juce::exactlyEqual (b.s2, 0.0f))
            return false;
    }
    return true;
}

// Begins the next eight samples of the glide. coefNow must hold the coefficients of the old
// position, since the steps are measured from it.
void MultiFilter::startGlideStep() noexcept
{
    cutoffPrev = cutoffNow;
    cutoffNow += (cutoffTarget - cutoffNow) * glideCoef;
    // Landing exactly on the target ends the glide, because the callers compare for equality. The
    // jump is at most about 0.07 percent in frequency.
    if (std::abs (cutoffTarget - cutoffNow) < 0.0001f)
        cutoffNow = cutoffTarget;
    designAt (cutoffNow, coefTarget);
    for (size_t c = 0; c < 2; ++c)
        for (size_t s = 0; s < (size_t) stageCount; ++s)
            for (size_t k = 0; k < 5; ++k)
                coefStep[c][s][k] = (coefTarget[c][s][k] - coefNow[c][s][k]) * 0.125f;
    interpLeft = 8;
}

void MultiFilter::processSample (float& left, float& right) noexcept
{
    if (! on)
        return;

    if (! isCharacter)
    {
        if (interpLeft == 0 && ! juce::exactlyEqual (cutoffNow, cutoffTarget))
            startGlideStep();
        if (interpLeft > 0)
        {
            --interpLeft;
            // The last sample takes the target itself, so rounding from the repeated additions
            // does not build up from step to step.
            if (interpLeft == 0)
                coefNow = coefTarget;
            else
                for (size_t c = 0; c < 2; ++c)
                    for (size_t s = 0; s < (size_t) stageCount; ++s)
                        for (size_t k = 0; k < 5; ++k)
                            coefNow[c][s][k] += coefStep[c][s][k];
            copyCoefsToStages();
        }
    }

    // The dry signal is taken before the drive, so at mix 0 the input passes undistorted.
    const float dryL = left, dryR = right;
    float l = left, r = right;
    if (drive > 0.0001f)
    {
        l = std::tanh (l * driveGain) * driveNorm;
        r = std::tanh (r * driveGain) * driveNorm;
    }

    if (isCharacter)
        engine.process (l, r);
    else
        for (int i = 0; i < stageCount; ++i)
        {
            l = stagesL[(size_t) i].process (l);
            r = stagesR[(size_t) i].process (r);
        }

    // This also runs for character types, whose pan modulation glides in the same way.
    glidePan (panModNow, panModTarget, panModCoef, pan, panEff);
    mixWet (panEff, mix, l, r, dryL, dryR, left, right);
}

bool MultiFilter::settled() const noexcept
{
    return on != 0 && isCharacter == 0 && interpLeft == 0 && juce::exactlyEqual (cutoffNow, cutoffTarget)
           && juce::exactlyEqual (panModNow, panModTarget);
}

// Requires settled() and a stageCount equal to Stages. Pan, mix and drive are then constant and
// are read once before the loop. The stages work on local copies, and their memories must be
// written back at the end for the next block to continue from.
template <int Stages>
void MultiFilter::runSettled (float* left, float* right, int n) noexcept
{
    // processSample's steps for a settled biquad cascade, in the same order.
    std::array<BiquadStage, 4> sl = stagesL, sr = stagesR;
    const bool driven = drive > 0.0001f;
    const float dg = driveGain, dn = driveNorm;
    const float gainL = panEff > 0.0f ? 1.0f - panEff : 1.0f;
    const float gainR = panEff < 0.0f ? 1.0f + panEff : 1.0f;
    const float m = mix, dryShare = 1.0f - m;
    for (int j = 0; j < n; ++j)
    {
        const float dryL = left[j], dryR = right[j];
        const auto [l, r] = driveAndFilter<Stages> (dryL, dryR, driven, dg, dn, sl, sr);
        left[j] = gainL * l * m + dryShare * dryL;
        right[j] = gainR * r * m + dryShare * dryR;
    }
    stagesL = sl;
    stagesR = sr;
}

// Requires the same as runSettled, and a drive at or below the 0.0001 threshold, since there is no
// tanh here.
template <int Stages>
void MultiFilter::runSettledPair (float* left, float* right, int n) noexcept
{
    // runSettled without drive, the left and right channels as the two low lanes of one
    // vector: each lane performs the same float operations in the same order.
    const auto pair = [] (float l, float r) noexcept { return _mm_setr_ps (l, r, 0.0f, 0.0f); };
    constexpr auto numStages = static_cast<size_t> (Stages);
    __m128 b0[numStages], b1[numStages], b2[numStages], a1[numStages], a2[numStages], s1[numStages], s2[numStages];
    for (int i = 0; i < Stages; ++i)
    {
        const auto& L = stagesL[(size_t) i];
        const auto& R = stagesR[(size_t) i];
        b0[i] = pair (L.b0, R.b0);
        b1[i] = pair (L.b1, R.b1);
        b2[i] = pair (L.b2, R.b2);
        a1[i] = pair (L.a1, R.a1);
        a2[i] = pair (L.a2, R.a2);
        s1[i] = pair (L.s1, R.s1);
        s2[i] = pair (L.s2, R.s2);
    }
    const __m128 gain = pair (panEff > 0.0f ? 1.0f - panEff : 1.0f, panEff < 0.0f ? 1.0f + panEff : 1.0f);
    const __m128 m = _mm_set1_ps (mix), dryShare = _mm_set1_ps (1.0f - mix);
    for (int j = 0; j < n; ++j)
    {
        // The single loads clear their upper lanes and the interleave gives (left, right, 0, 0),
        // so the two unused lanes carry zeros.
        const __m128 dry = _mm_unpacklo_ps (_mm_load_ss (left + j), _mm_load_ss (right + j));
        __m128 x = dry;
        for (int i = 0; i < Stages; ++i)
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0[i], x), s1[i]);
            // s1 must be updated before s2, because it needs the s2 of the previous sample. x is
            // replaced only after both have used it.
            s1[i] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1[i], x), _mm_mul_ps (a1[i], y)), s2[i]);
            s2[i] = _mm_sub_ps (_mm_mul_ps (b2[i], x), _mm_mul_ps (a2[i], y));
            x = y;
        }
        const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (gain, x), m), _mm_mul_ps (dryShare, dry));
        _mm_store_ss (left + j, out);
        // The store writes only the lowest lane, so the right channel is first moved there.
        _mm_store_ss (right + j, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    // _mm_store_ps needs a 16-byte aligned address.
    alignas (16) float t1[4], t2[4];
    for (int i = 0; i < Stages; ++i)
    {
        _mm_store_ps (t1, s1[i]);
        _mm_store_ps (t2, s2[i]);
        stagesL[(size_t) i].s1 = t1[0];
        stagesR[(size_t) i].s1 = t1[1];
        stagesL[(size_t) i].s2 = t2[0];
        stagesR[(size_t) i].s2 = t2[1];
    }
}

template <int Stages>
int MultiFilter::runMoving (float* left, float* right, int n) noexcept
{
    // processSample's steps for a biquad cascade whose cut-off glides or whose pan
    // moves, in the same order, with the stages, the coefficient steps and the pan in
    // locals. Each glide step runs as one stretch of up to 8 samples. Returns where the
    // filter settled (or n).
    std::array<BiquadStage, 4> sl = stagesL, sr = stagesR;
    const bool driven = drive > 0.0001f;
    const float dg = driveGain, dn = driveNorm, m = mix, pn = pan;
    const double pmTarget = panModTarget, pmCoef = panModCoef;
    double pmNow = panModNow;
    float pe = panEff;
    int j = 0;
    while (j < n)
    {
        if (interpLeft == 0)
        {
            if (! juce::exactlyEqual (cutoffNow, cutoffTarget))
                startGlideStep();
            else if (juce::exactlyEqual (pmNow, pmTarget))
                break;
        }
        const bool stepping = interpLeft > 0;
        int left8 = interpLeft;
        // A stretch ends with the glide step or the block, whichever comes first. With 8 samples
        // left at j = 60 and n = 64, four are run and the other four stay in interpLeft for the
        // next call. Without a step, the pan alone moves and the stretch runs to n.
        const int end = stepping ? std::min (n, j + left8) : n;
        float step[2][static_cast<size_t> (Stages)][5];
        if (stepping)
            for (int i = 0; i < Stages; ++i)
                for (int k = 0; k < 5; ++k)
                {
                    step[0][i][k] = coefStep[0][(size_t) i][(size_t) k];
                    step[1][i][k] = coefStep[1][(size_t) i][(size_t) k];
                }
        // The local stages are loaded from coefNow before each stepping stretch, so a step that a
        // block end interrupted resumes from the stored position.
        if (stepping)
            for (int i = 0; i < Stages; ++i)
            {
                const auto& l = coefNow[0][(size_t) i];
                const auto& r = coefNow[1][(size_t) i];
                sl[(size_t) i].setCoefs ({ l[0], l[1], l[2], l[3], l[4] });
                sr[(size_t) i].setCoefs ({ r[0], r[1], r[2], r[3], r[4] });
            }
        for (; j < end; ++j)
        {
            if (stepping)
            {
                --left8;
                // The counter falls before the filter runs, as in processSample, so the eighth
                // sample already uses the target coefficients.
                if (left8 == 0)
                    for (int i = 0; i < Stages; ++i)
                    {
                        const auto& l = coefTarget[0][(size_t) i];
                        const auto& r = coefTarget[1][(size_t) i];
                        sl[(size_t) i].setCoefs ({ l[0], l[1], l[2], l[3], l[4] });
                        sr[(size_t) i].setCoefs ({ r[0], r[1], r[2], r[3], r[4] });
                    }
                else
                    for (int i = 0; i < Stages; ++i)
                    {
                        auto& a = sl[(size_t) i];
                        auto& b = sr[(size_t) i];
                        a.b0 += step[0][i][0]; a.b1 += step[0][i][1]; a.b2 += step[0][i][2];
                        a.a1 += step[0][i][3]; a.a2 += step[0][i][4];
                        b.b0 += step[1][i][0]; b.b1 += step[1][i][1]; b.b2 += step[1][i][2];
                        b.a1 += step[1][i][3]; b.a2 += step[1][i][4];
                    }
            }

            const float dryL = left[j], dryR = right[j];
            const auto [l, r] = driveAndFilter<Stages> (dryL, dryR, driven, dg, dn, sl, sr);

            glidePan (pmNow, pmTarget, pmCoef, pn, pe);
            mixWet (pe, m, l, r, dryL, dryR, left[j], right[j]);
        }
        if (stepping)
        {
            // startGlideStep and the next call read the member, so the count goes back before the
            // loop repeats. For an unfinished step, the coefficients reached so far are collected
            // from the local stages, which were the only ones advanced.
            interpLeft = left8;
            if (left8 == 0)
                coefNow = coefTarget;
            else
                for (int i = 0; i < Stages; ++i)
                {
                    const auto& a = sl[(size_t) i];
                    const auto& b = sr[(size_t) i];
                    coefNow[0][(size_t) i] = { a.b0, a.b1, a.b2, a.a1, a.a2 };
                    coefNow[1][(size_t) i] = { b.b0, b.b1, b.b2, b.a1, b.a2 };
                }
        }
    }
    stagesL = sl;
    stagesR = sr;
    panModNow = pmNow;
    panEff = pe;
    return j;
}

// After silence the stage memories can keep shrinking for a long time without becoming 0, and
// restsOnSilence asks for exact zeros. This removes remainders far below hearing. Only the biquad
// stages are treated, not the character engine.
void MultiFilter::settleAfterSilence() noexcept
{
    // -600 dBFS; a zero keeps its sign, so a filter that holds no trace changes no bit.
    constexpr float floor = 1.0e-30f;
    const auto settle = [] (float& s) noexcept
    {
        if (std::abs (s) < floor && ! juce::exactlyEqual (s, 0.0f))
            s = 0.0f;
    };
    for (int i = 0; i < stageCount; ++i)
    {
        settle (stagesL[(size_t) i].s1);
        settle (stagesL[(size_t) i].s2);
        settle (stagesR[(size_t) i].s1);
        settle (stagesR[(size_t) i].s2);
    }
}

void MultiFilter::processBlock (float* left, float* right, int n) noexcept
{
    if (! on)
        return;
    int j = 0;
    // The moving part comes first and returns where the faster settled loops can take over. If the
    // pan comes to rest during a stretch without a cut-off step, the rest of that stretch still
    // runs here.
    if (! isCharacter)
        switch (stageCount)
        {
            case 1: j = runMoving<1> (left, right, n); break;
            case 2: j = runMoving<2> (left, right, n); break;
            case 3: j = runMoving<3> (left, right, n); break;
            case 4: j = runMoving<4> (left, right, n); break;
            default: break;
        }
    // Character types do not count as settled, so this loop carries them through the whole block.
    for (; j < n && ! settled(); ++j)
        processSample (left[j], right[j]);
    // Settled stays settled for the rest of the block: only update() moves the targets.
    if (j >= n)
        return;
    // The vector version has no tanh, so it is used only when the drive is under the threshold
    // that processSample applies. A driven filter goes on to the scalar loops below.
    if (! (drive > 0.0001f))
        switch (stageCount)
        {
            case 1: runSettledPair<1> (left + j, right + j, n - j); return;
            case 2: runSettledPair<2> (left + j, right + j, n - j); return;
            case 3: runSettledPair<3> (left + j, right + j, n - j); return;
            case 4: runSettledPair<4> (left + j, right + j, n - j); return;
            default: break;
        }
    switch (stageCount)
    {
        case 1: runSettled<1> (left + j, right + j, n - j); break;
        case 2: runSettled<2> (left + j, right + j, n - j); break;
        case 3: runSettled<3> (left + j, right + j, n - j); break;
        case 4: runSettled<4> (left + j, right + j, n - j); break;
        default:
            for (; j < n; ++j)
                processSample (left[j], right[j]);
            break;
    }
}

} // namespace palix
