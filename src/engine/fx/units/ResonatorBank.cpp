/*
 * Sounds up to five notes as ringing delay-line loops, each excited by the filtered stereo input,
 * and sums them into one levelled, driven and soft-clipped output. setTargets and then
 * allocateVoices decide which voice plays which note, keeping or gliding voices that already sound
 * where they can. smoothParams moves the parameters one control step on, retunes the loops and
 * leaves target values behind; the next process call turns these into per-sample ramps. prepare
 * has to run before there is sound, since the voices' lines point into one shared buffer that it
 * allocates.
 */
#include "engine/fx/units/ResonatorBank.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace palix::fx
{
namespace
{
constexpr double pi = std::numbers::pi;
constexpr double middleC = 261.6255653005986;
constexpr double tiny = 1.0e-24;

double flush (double x) noexcept { return std::abs (x) < tiny ? 0.0 : x; }

// s moves toward x by the factor f and snaps once within a billionth of it.
void moveToward (double& s, double x, double f) noexcept
{
    s += (x - s) * f;
    // Landing exactly matters to later equality checks: the filter coefficients, for one, are
    // recomputed as long as logHz keeps changing.
    if (std::abs (x - s) < (std::abs (x) + 1.0) * 1.0e-9)
        s = x;
}

// Linear steps over a control step of L samples for one value.
void startRamp (double value, double target, double h, double& step) noexcept { step = (target - value) * h; }
} // namespace

//==============================================================================
void ResonatorLine::setDelay (double x) noexcept
{
    const double top = (double) mask - 8.0;
    if (! std::isfinite (x))
        x = 2.0;
    x = std::clamp (x, 2.0, std::max (top, 2.0));
    delay = x;
    // M is the newest of four taps, one sample before the whole part, so t lies between 1 and 2,
    // the middle of the Lagrange interpolator where it is most accurate. A delay of 100.25 gives M
    // = 99, t = 1.25 and weights of about -0.055, 0.820, 0.273 and -0.039, which add up to 1.
    M = std::max ((int32_t) std::floor (x) - 1, 1);
    const double t = x - (double) M;
    c[0] = -(t - 1.0) * (t - 2.0) * (t - 3.0) / 6.0;
    c[1] = t * (t - 2.0) * (t - 3.0) / 2.0;
    c[2] = -t * (t - 1.0) * (t - 3.0) / 2.0;
    c[3] = t * (t - 1.0) * (t - 2.0) / 6.0;
}

double ResonatorLine::interpolatorPhaseDelay (double w) const noexcept
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const double phase = w * (double) (M + i);
        re += c[i] * std::cos (phase);
        im -= c[i] * std::sin (phase);
    }
    double phi = -std::atan2 (im, re);
    // atan2 loses whole turns. The middle of the taps gives a rough phase to pick the right turn:
    // with M = 99 and w = 0.1 it is 10.05, so a raw phi of -2.541 gets two turns added and becomes
    // 10.025.
    const double expected = ((double) M + 1.5) * w;
    phi += 2.0 * pi * std::round ((expected - phi) / (2.0 * pi));
    return phi / w;
}

// An inverted loop repeats itself only after two trips, so it needs half the delay for the same
// pitch: 441 Hz at a rate of 44100 takes 100 samples, or 50 when inverted.
double ResonatorLine::periodOf (double f, double sr, double loopSign) noexcept
{
    return loopSign < 0.0 ? sr / (2.0 * f) : sr / f;
}

void ResonatorLine::tune (double f, double sr, double loopSign, double decayFeedback, double decayInput, double k,
                          bool instant) noexcept
{
    const double P = periodOf (f, sr, loopSign);
    const double w = 2.0 * pi * f / sr;

    // The two-tap low-pass y = (1 - K) x[n] + K x[n-1] delays the loop too.
    const double lowPassDelay = std::atan2 (k * std::sin (w), 1.0 - k + k * std::cos (w)) / w;
    const double wanted = P - lowPassDelay;

    double x = wanted;
    setDelay (x);
    // The interpolator's real delay at this frequency differs a little from the delay asked for.
    // Each pass adds the remaining error to the request, so the loop closes in on the wanted
    // period.
    for (int pass = 0; pass < 4; ++pass)
    {
        x += wanted - interpolatorPhaseDelay (w);
        setDelay (x);
    }

    // The loop's magnitude at the note: low-pass times interpolator.
    const double lpRe = 1.0 - k + k * std::cos (w), lpIm = -k * std::sin (w);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const double phase = w * (double) (M + i);
        re += c[i] * std::cos (phase);
        im -= c[i] * std::sin (phase);
    }
    // G is the gain the loop has by itself at the note. Dividing the feedback by it keeps the
    // decay time from changing with the brightness.
    const double G = std::max (std::hypot (lpRe, lpIm) * std::hypot (re, im), 1.0e-9);

    // Gain per trip that falls by 60 dB over the decay time. For 441 Hz at a rate of 44100 and 1 s
    // it is 10^(-300 / 44100), about 0.9845, and 441 trips bring that to 0.001.
    const double perPeriodFb = std::pow (10.0, -3.0 * P / (std::max (decayFeedback, 0.02) * sr));
    const double perPeriodIn = std::pow (10.0, -3.0 * P / (std::max (decayInput, 0.02) * sr));
    const double newFb = std::min (perPeriodFb / G, 0.999999);
    const double loopIn = std::min (perPeriodIn / G, 0.999999) * G;
    // The longer the input decay, the less input is let in, which holds down the build-up in long
    // notes: a loop gain of 0.9845 gives about 0.18.
    const double newIn = std::sqrt (std::max (1.0 - loopIn * loopIn, 1.0e-9));

    sign = loopSign;
    K = k;
    fbTarget = newFb;
    inTarget = newIn;
    if (instant)
    {
        fb = newFb;
        in = newIn;
        fbStep = inStep = 0.0;
        gainRampLeft = 0;
    }
    else
    {
        fbStep = (newFb - fb) / 16.0;
        inStep = (newIn - in) / 16.0;
        gainRampLeft = 16;
    }
}

void ResonatorLine::clear() noexcept
{
    if (buffer != nullptr)
        std::fill (buffer, buffer + mask + 1, 0.0);
    writePos = 0;
    lpState = 0.0;
}

//==============================================================================
ResonatorBank::ResonatorBank()
{
    reset();
}

void ResonatorBank::prepare (double sampleRate)
{
    sr = std::isfinite (sampleRate) ? std::max (sampleRate, 8000.0) : 44100.0;

    // One period of MIDI note 11 plus 16 samples.
    const double need = sr / (440.0 * std::pow (2.0, -58.0 / 12.0)) + 16.0;
    // At 44100 Hz, note 11 is about 15.4 Hz, so some 2873 samples are needed and each line gets
    // 4096. wrapPitch keeps the voices at note 12 or above, which leaves a margin.
    int d = 64;
    while ((double) d < need)
        d *= 2;
    lineLength = d;
    // One block holds all ten lines, two per voice. assign may move it, so the line pointers are
    // set afterwards.
    buffer.assign ((size_t) (10 * d), 0.0);

    for (int v = 0; v < numVoices; ++v)
        for (int l = 0; l < 2; ++l)
        {
            auto& line = voices[(size_t) v].lines[(size_t) l];
            line.buffer = buffer.data() + (size_t) (v * 2 * d + l * d);
            line.mask = (uint32_t) (d - 1);
        }

    lineCrossfade = std::max ((int32_t) std::lround (0.005 * sr), 16);
    filterFadeLength = std::max ((int32_t) std::lround (0.005 * sr), 1);
    typeFadeStep = 1.0 / (double) filterFadeLength;
    dcCoefficient = 1.0 - 10.0 * pi / sr;
    envAttack = std::exp (-1.0 / (0.01 * sr));
    envRelease = std::exp (-1.0 / (0.4 * sr));
    reset();
}

void ResonatorBank::reset() noexcept
{
    for (auto& v : voices)
    {
        v.line = 0;
        v.active = false;
        v.needsFull = true;
        v.inited = false;
        v.inverted = false;
        v.snap = false;
        v.side = 0;
        v.crossfade = 0;
        v.targetPitch = v.pitch = 60.0;
        v.gain = 1.0f;
        v.smooth1 = v.smooth2 = v.level = v.levelStep = 0.0;
        v.inL = v.inR = v.inLT = v.inRT = 0.5;
        v.outL = v.outR = v.outLT = v.outRT = 1.0;
        v.inLStep = v.inRStep = v.outLStep = v.outRStep = 0.0;
        // Values that no folded pitch, low-pass amount or decay can equal, so nothing counts as
        // unchanged after a reset.
        v.lastPitch = -1000.0;
        v.lastK = v.lastDecay = -1.0;
        v.period = 0.0;
        v.lastPeak = 0.0;
        v.silent = 0;
        v.ringPeak = 0.0;
        for (auto& line : v.lines)
        {
            // The ring itself is emptied when the voice is next given a note.
            line.writePos = 0;
            line.lpState = 0.0;
            line.fb = line.fbStep = line.fbTarget = 0.0;
            line.in = line.inStep = line.inTarget = 0.0;
            line.gainRampLeft = 0;
            line.sign = 1.0;
        }
    }

    svf = {};
    std::fill (std::begin (inDcX), std::end (inDcX), 0.0);
    std::fill (std::begin (inDcY), std::end (inDcY), 0.0);
    std::fill (std::begin (outDcX), std::end (outDcX), 0.0);
    std::fill (std::begin (outDcY), std::end (outDcY), 0.0);
    env = 0.0;
    autoGain = 1.0;
    autoGainRamp = { 1.0, 1.0, 0.0 };
    typeFade = 1.0;
    coefficientsLogHz = -1.0;
    targetCount = 0;
    targetsInitialised = false;
    stepCounter = 0;
    firstStep = true;
    rampsPending = false;
    rampLeft = 0;
}

void ResonatorBank::setTargets (const Target* t, int count) noexcept
{
    targetCount = std::clamp (count, 0, numVoices);
    for (int i = 0; i < targetCount; ++i)
        targets[(size_t) i] = t[i];
}

double ResonatorBank::wrapPitch (double x) noexcept
{
    if (! std::isfinite (x))
        return 60.0;
    // The pitch is folded by whole octaves into 12..108: 5 becomes 17 and 115 becomes 103. The
    // clamp comes first to keep the arithmetic in range.
    x = std::clamp (x, -1000.0, 1000.0);
    if (x < 12.0)
        x += 12.0 * std::ceil ((12.0 - x) / 12.0);
    if (x > 108.0)
        x -= 12.0 * std::ceil ((x - 108.0) / 12.0);
    return x;
}

double ResonatorBank::getVoicePeriodHz (int v) const noexcept
{
    const double f = 440.0 * std::pow (2.0, (wrapPitch (voices[(size_t) v].pitch) - 69.0) / 12.0);
    return std::min (f, 0.45 * sr);
}

// Reading clears the peak, so a caller gets the highest level since the previous reading, and a
// second reader would miss it.
float ResonatorBank::takeRingPeak (int v) noexcept
{
    auto& peak = voices[(size_t) v].ringPeak;
    const auto p = (float) peak;
    peak = 0.0;
    return p;
}

//==============================================================================
void ResonatorBank::clearVoice (Voice& v, double pitch) noexcept
{
    v.lines[0].clear();
    v.line = 0;
    v.crossfade = 0;
    v.inverted = params.modeB;
    v.lines[0].sign = params.modeB ? -1.0 : 1.0;
    v.pitch = v.targetPitch = pitch;
    // The pitch is already the target, so the note starts without a glide; needsFull has the loop
    // tuned in one go, and snap sets the side weights without a ramp.
    v.needsFull = true;
    v.snap = true;
    v.smooth1 = v.smooth2 = v.level = v.levelStep = 0.0;
    v.lastPeak = 1.0; // not skipped as silent before it has run
    v.silent = 0;
}

void ResonatorBank::allocateVoices() noexcept
{
    std::array<bool, numVoices> taken {};
    for (int t = 0; t < targetCount; ++t)
        targets[(size_t) t].voice = -1;

    // Notes that did not move keep their voice.
    for (int t = 0; t < targetCount; ++t)
        for (int v = 0; v < numVoices; ++v)
            if (! taken[(size_t) v] && voices[(size_t) v].active
                && std::abs (voices[(size_t) v].targetPitch - targets[(size_t) t].pitch) <= 1.0e-6)
            {
                targets[(size_t) t].voice = v;
                taken[(size_t) v] = true;
                break;
            }

    // As many moved notes as sounding voices left: they glide, paired in pitch order.
    int U[numVoices], F[numVoices];
    int nu = 0, nf = 0;
    for (int t = 0; t < targetCount; ++t)
        if (targets[(size_t) t].voice < 0)
            U[nu++] = t;
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].active && ! taken[(size_t) v])
            F[nf++] = v;
    // Going from 60, 64, 67 to 60, 65, 69, the 60 stays put while 64 glides to 65 and 67 to 69.
    // With unequal counts there is no such pairing and the round below picks the voices.
    if (nu > 0 && nu == nf && targetsInitialised)
    {
        std::stable_sort (U, U + nu, [this] (int a, int b) { return targets[(size_t) a].pitch < targets[(size_t) b].pitch; });
        std::stable_sort (F, F + nf, [this] (int a, int b) { return voices[(size_t) a].targetPitch < voices[(size_t) b].targetPitch; });
        for (int i = 0; i < nu; ++i)
        {
            targets[(size_t) U[i]].voice = F[i];
            taken[(size_t) F[i]] = true;
        }
    }

    // The rest: a silent free voice first, then any free one, then any.
    for (int t = 0; t < targetCount; ++t)
    {
        auto& target = targets[(size_t) t];
        if (target.voice >= 0)
            continue;
        int chosen = -1;
        for (int pass = 0; pass < 3 && chosen < 0; ++pass)
            for (int v = 0; v < numVoices && chosen < 0; ++v)
            {
                const auto& voice = voices[(size_t) v];
                if (taken[(size_t) v])
                    continue;
                // The last pass may take a voice that is still held by an old note. There is a
                // voice for each target, as targetCount is at most numVoices.
                if ((pass == 0 && ! voice.active && voice.quiet (1.0e-6)) || (pass == 1 && ! voice.active) || pass == 2)
                    chosen = v;
            }
        if (chosen < 0)
            continue;
        auto& voice = voices[(size_t) chosen];
        // A voice that still rings is not emptied: it keeps its sound and pitch and goes to the
        // new note from there, since clearing it would click.
        if (! voice.active && voice.quiet (1.0e-6))
            clearVoice (voice, target.pitch);
        target.voice = chosen;
        taken[(size_t) chosen] = true;
    }

    std::array<bool, numVoices> playing {};
    for (int t = 0; t < targetCount; ++t)
    {
        const auto& target = targets[(size_t) t];
        if (target.voice < 0)
            continue;
        auto& voice = voices[(size_t) target.voice];
        voice.targetPitch = target.pitch;
        voice.gain = target.gain;
        voice.side = std::clamp (target.side, 0, 2);
        playing[(size_t) target.voice] = true;
    }
    // Voices without a target are released here; smoothParams then takes their level down to zero
    // while they ring on.
    for (int v = 0; v < numVoices; ++v)
        voices[(size_t) v].active = playing[(size_t) v];
    targetsInitialised = true;
}

//==============================================================================
void ResonatorBank::setFilterCoefficients (double hz) noexcept
{
    const bool bandPass = filterType == 1;
    const double f = std::min (std::max (hz, 10.0), 0.49 * sr);
    const double g = std::tan (pi * f / sr);
    // k is the damping, 1 for the band-pass and about 1.414 for the others, so a change of type
    // can need new coefficients even at the same frequency.
    k = 1.0 / (bandPass ? 1.0 : 0.7071);
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    coefficientsLogHz = logHz;
    coefficientsBandPass = bandPass;
}

void ResonatorBank::switchLines (Voice& v) noexcept
{
    v.inverted = params.modeB;
    const int spare = 1 - v.line;
    // With 221 samples in all and 50 left, the new line stands at 77 %. After the swap 171 are
    // left and the other line stands at 23 %, the same blend seen from the other side.
    if (v.crossfade > 0)
        v.crossfade = lineCrossfade - v.crossfade; // a running crossfade turns back
    else
    {
        v.lines[(size_t) spare].clear();
        v.crossfade = lineCrossfade;
    }
    v.line = spare;
    v.lines[(size_t) spare].sign = params.modeB ? -1.0 : 1.0;
    // The line coming in needs a full, immediate tuning, which tuneVoice does when inited is
    // false; the outgoing one keeps its old tuning while it fades.
    v.inited = false;
}

void ResonatorBank::tuneVoice (Voice& v, int index, double K, double D, double c) noexcept
{
    // Flipping the sign of a loop while it rings would click, so the voice's other line takes
    // over. Released voices keep the mode they had.
    if (v.active && v.inverted != params.modeB)
        switchLines (v);

    if (v.active && ! v.needsFull)
    {
        // Moves of more than half an octave between the folded pitches are not glided: 60 to 65
        // slides, 60 to 67 is set at once.
        if (std::abs (wrapPitch (v.targetPitch) - wrapPitch (v.pitch)) > 6.0 || ! std::isfinite (v.pitch))
            v.pitch = v.targetPitch;
        else
        {
            v.pitch += (v.targetPitch - v.pitch) * (1.0 - c);
            if (std::abs (v.targetPitch - v.pitch) < 1.0e-4)
                v.pitch = v.targetPitch;
        }
    }

    const double sounding = wrapPitch (v.pitch);
    const double f = std::min (440.0 * std::pow (2.0, (sounding - 69.0) / 12.0), 0.45 * sr);

    double decayFb, decayIn;
    if (params.freeze)
    {
        // Frozen notes lose 60 dB in an hour. The input gain is worked out for 12 s instead, since
        // one matched to the hour would let almost nothing in.
        decayFb = 3600.0;
        decayIn = 12.0;
    }
    else
    {
        // Without constant decay, higher notes ring shorter: a note two octaves above middle C has
        // four times its frequency and half the decay.
        const double q = params.constDecay ? D : D * std::sqrt (middleC / std::max (f, 1.0));
        decayFb = decayIn = std::max (std::min (q, 3600.0), 0.02);
    }

    auto& line = v.lines[(size_t) v.line];
    const double loopSign = v.inverted ? -1.0 : 1.0;
    const bool pitchChanged = sounding != v.lastPitch;
    const bool loopSame = std::abs (K - v.lastK) <= 1.0e-7 && std::abs (decayFb - v.lastDecay) <= 1.0e-6 * v.lastDecay;

    auto fullTune = [&] (bool instant)
    {
        line.tune (f, sr, loopSign, decayFb, decayIn, K, instant);
        v.period = ResonatorLine::periodOf (f, sr, loopSign);
        v.lastPitch = sounding;
        v.lastK = K;
        v.lastDecay = decayFb;
    };

    if (v.needsFull || ! v.inited)
    {
        fullTune (true);
        v.inited = true;
        v.needsFull = false;
    }
    else if (! pitchChanged && loopSame)
    {
        line.fb = line.fbTarget;
        line.in = line.inTarget;
        line.fbStep = line.inStep = 0.0;
        line.gainRampLeft = 0;
    }
    else if (pitchChanged && ((stepCounter + (uint32_t) index) & 1u) != 0)
    {
        // Between full tunings a gliding voice only moves its delay by the period's change.
        const double period = ResonatorLine::periodOf (f, sr, loopSign);
        // The voice number in the test makes neighbouring voices do the costly full tuning on
        // alternate steps. lastPitch is left alone, so a glide that ends here still gets a full
        // tuning on the next step.
        line.setDelay (line.delay + (period - v.period));
        v.period = period;
    }
    else
    {
        fullTune (false);
    }
}

void ResonatorBank::smoothParams (int n) noexcept
{
    n = std::clamp (n, 1, 16);
    // n is the time since the last step, so the smoothing keeps its speed however the steps fall.
    // The first step after a reset uses a factor of 1 and takes the values as they are.
    const double a = firstStep ? 1.0 : 1.0 - std::exp (-(double) n / (0.005 * sr));
    const double b = firstStep ? 1.0 : 1.0 - std::exp (-(double) n / (0.03 * sr));
    const auto& p = params;

    moveToward (brightness, std::isnan (p.brightness) ? 0.5 : std::clamp (p.brightness, 0.0, 1.0), a);
    moveToward (width, std::isnan (p.width) ? 0.7 : std::clamp (p.width, 0.0, 1.0), a);
    const double hz = std::isnan (p.filterHz) ? 4000.0 : std::clamp (p.filterHz, 20.0, 20000.0);
    moveToward (logHz, std::log2 (hz), a);
    const double levelDb = std::isfinite (p.levelDb) ? (double) p.levelDb : 15.0;
    moveToward (levelLin, std::pow (10.0, levelDb / 20.0), a);
    moveToward (driveDb, std::isfinite (p.driveDb) ? (double) p.driveDb : 0.0, a);
    const double decay = std::isfinite (p.decay) ? std::max (p.decay, 0.001) : 3.0;
    moveToward (logDecay, std::log2 (decay), b);

    driveGain.target = std::pow (10.0, driveDb / 20.0);
    // The driven sound fades in over the first 2 dB: 1 dB gives A = 0.5 and a mix of 0.5.
    const double A = std::clamp (driveDb / 2.0, 0.0, 1.0);
    driveMix.target = 3.0 * A * A - 2.0 * A * A * A;
    level.target = levelLin;
    blend.target = p.filterOn ? 1.0 : 0.0;

    const int32_t type = std::clamp (p.filterType, 0, 3);
    // A change of type waits until the running fade is over, as only one old type can be held; the
    // test repeats at each step, so the change is picked up then.
    if (type != filterType && typeFade >= 1.0)
    {
        oldFilterType = filterType;
        filterType = type;
        typeFade = 0.0;
    }
    if (logHz != coefficientsLogHz || (filterType == 1) != coefficientsBandPass)
        setFilterCoefficients (std::exp2 (logHz));

    if (firstStep)
    {
        level.snap();
        blend.snap();
        driveMix.snap();
        driveGain.snap();
        typeFade = 1.0;
    }

    // Above -28 dB of output power, 90 % of the excess is taken away.
    const double E = 10.0 * std::log10 (env + 1.0e-24) + 28.0;
    // env is a squared level taken before this gain. At -18 dB, E is 10 and the gain is -9 dB,
    // about 0.355.
    autoGainRamp.target = E > 0.0 ? std::pow (10.0, -0.9 * E / 20.0) : 1.0;

    // K is the weight of the older sample in the loop's low-pass: 0 at full brightness, which
    // leaves it flat, and 0.5 at none, an equal average of two samples.
    const double K = 0.5 * std::pow (1.0 - brightness, 1.5);
    const double D = std::exp2 (logDecay);
    const double c = std::exp (-(double) n / (std::max ((double) p.glideMs, 4.0) * 0.001 * sr));
    const double e = std::exp (-(double) n / (0.004 * sr));

    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        if (! v.active && ! v.hasLevel())
            continue;

        tuneVoice (v, i, K, D, c);

        // Level: two cascaded 4 ms smoothers.
        const double target = v.active ? (double) v.gain : 0.0;
        v.smooth1 += (target - v.smooth1) * (1.0 - e);
        v.smooth2 += (v.smooth1 - v.smooth2) * (1.0 - e);
        if (std::abs (target - v.smooth1) < 1.0e-6)
            v.smooth1 = target;
        if (std::abs (target - v.smooth2) < 1.0e-6)
            v.smooth2 = target;

        // Side weights.
        const double w = width;
        // Side 1 listens to the left input and side 2 to the right. At width 0.7 side 1 comes out
        // 0.85 left and 0.15 right; at width 0 it is centred.
        switch (v.side)
        {
            case 1: v.inLT = 1.0; v.inRT = 0.0; v.outLT = (1.0 + w) / 2.0; v.outRT = (1.0 - w) / 2.0; break;
            case 2: v.inLT = 0.0; v.inRT = 1.0; v.outLT = (1.0 - w) / 2.0; v.outRT = (1.0 + w) / 2.0; break;
            default: v.inLT = v.inRT = 0.5; v.outLT = v.outRT = 1.0; break;
        }
        if (v.snap)
        {
            v.inL = v.inLT;
            v.inR = v.inRT;
            v.outL = v.outLT;
            v.outR = v.outRT;
            v.snap = false;
        }
    }

    ++stepCounter;
    firstStep = false;
    // The targets are only stored here; the next process call starts the ramps, as it is told
    // their length.
    rampsPending = true;
}

void ResonatorBank::beginRamps (int L) noexcept
{
    const double h = 1.0 / (double) std::max (L, 1);
    for (auto* r : { &blend, &level, &driveGain, &driveMix, &autoGainRamp })
        startRamp (r->value, r->target, h, r->step);
    for (auto& v : voices)
    {
        startRamp (v.level, v.smooth2, h, v.levelStep);
        startRamp (v.inL, v.inLT, h, v.inLStep);
        startRamp (v.inR, v.inRT, h, v.inRStep);
        startRamp (v.outL, v.outLT, h, v.outLStep);
        startRamp (v.outR, v.outRT, h, v.outRStep);
    }
    rampLeft = std::max (L, 1);
}

//==============================================================================
void ResonatorBank::process (const float* inL, const float* inR, float* outL, float* outR, int n, int L) noexcept
{
    if (n <= 0)
        return;
    if (buffer.empty())
    {
        std::fill (outL, outL + n, 0.0f);
        std::fill (outR, outR + n, 0.0f);
        return;
    }
    if (n > maxRun)
    {
        for (int o = 0; o < n; o += maxRun)
            process (inL + o, inR + o, outL + o, outR + o, std::min (maxRun, n - o), L);
        return;
    }

    if (rampsPending)
    {
        beginRamps (L);
        rampsPending = false;
    }
    // A ramp can outlast this call: after a run of 10 samples from a ramp of 16, the next call
    // ramps for its first 6.
    const int ramping = std::min (n, rampLeft);

    // 1. Input filter, blend with the unfiltered input, DC blocker.
    const double R = dcCoefficient;
    double excitationPeak = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const double x[2] = { std::isfinite (inL[j]) ? (double) inL[j] : 0.0,
                              std::isfinite (inR[j]) ? (double) inR[j] : 0.0 };
        double y[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& s = svf[(size_t) ch];
            // The filter runs even when blend is 0, so its state is current when it is switched
            // in. The old and the new type are both read from this one state, which makes fading
            // between them cheap.
            const double v3 = x[ch] - s.ic2;
            const double v1 = a1 * s.ic1 + a2 * v3;
            const double v2 = s.ic2 + a2 * s.ic1 + a3 * v3;
            s.ic1 = flush (2.0 * v1 - s.ic1);
            s.ic2 = flush (2.0 * v2 - s.ic2);
            const auto pick = [&] (int type)
            {
                switch (type)
                {
                    case 1: return k * v1;                  // band
                    case 2: return x[ch] - k * v1 - v2;     // high
                    case 3: return x[ch] - k * v1;          // notch
                    default: return v2;                     // low
                }
            };
            double filtered = pick (filterType);
            if (typeFade < 1.0)
            {
                const double old = pick (oldFilterType);
                filtered = old + (filtered - old) * typeFade;
            }
            const double mixed = x[ch] + (filtered - x[ch]) * blend.value;
            const double out = mixed - inDcX[ch] + R * inDcY[ch];
            inDcX[ch] = mixed;
            inDcY[ch] = flush (out);
            y[ch] = inDcY[ch];
        }
        if (typeFade < 1.0)
            typeFade = std::min (typeFade + typeFadeStep, 1.0);
        if (j < ramping)
            blend.value += blend.step;
        excL[(size_t) j] = y[0];
        excR[(size_t) j] = y[1];
        excitationPeak = std::max ({ excitationPeak, std::abs (y[0]), std::abs (y[1]) });
        sumL[(size_t) j] = sumR[(size_t) j] = 0.0;
    }

    // 2. The voices.
    const auto runLine = [] (ResonatorLine& line, double ex) noexcept
    {
        const uint32_t m = line.mask;
        // The write slot has not been filled yet, so r0 is M samples back. lpState holds the
        // previous raw read, the second input of the two-tap low-pass.
        const uint32_t r0 = line.writePos - (uint32_t) line.M;
        const double* b = line.buffer;
        const double read = line.c[0] * b[r0 & m] + line.c[1] * b[(r0 - 1u) & m] + line.c[2] * b[(r0 - 2u) & m]
                            + line.c[3] * b[(r0 - 3u) & m];
        double y = line.fb * line.sign * ((1.0 - line.K) * read + line.K * line.lpState) + line.in * ex;
        y = flush (y);
        line.lpState = flush (read);
        line.buffer[line.writePos] = y;
        line.writePos = (line.writePos + 1u) & m;
        if (line.gainRampLeft > 0)
        {
            line.fb += line.fbStep;
            line.in += line.inStep;
            if (--line.gainRampLeft == 0)
            {
                line.fb = line.fbTarget;
                line.in = line.inTarget;
            }
        }
        return y;
    };

    for (auto& v : voices)
    {
        if (! v.active && ! v.hasLevel())
            continue;

        // One silent run is not enough: a short sound may still be travelling through the line, so
        // more than a full period has to pass in silence. The line stands still while it is
        // skipped.
        if (excitationPeak < 1.0e-9 && v.lastPeak < 1.0e-9 && (double) v.silent > v.period + 8.0 && v.crossfade == 0)
        {
            // Silent in and silent out: nothing to compute.
            v.level = v.smooth2;
            v.inL = v.inLT;
            v.inR = v.inRT;
            v.outL = v.outLT;
            v.outR = v.outRT;
            v.levelStep = v.inLStep = v.inRStep = v.outLStep = v.outRStep = 0.0;
            v.ringPeak = 0.0;
            v.silent += n;
        }
        else
        {
            auto& line = v.lines[(size_t) v.line];
            auto& spare = v.lines[(size_t) (1 - v.line)];
            const double C = (double) lineCrossfade;
            double peak = 0.0, ring = 0.0;
            for (int j = 0; j < n; ++j)
            {
                const double ex = v.inL * excL[(size_t) j] + v.inR * excR[(size_t) j];
                double y = runLine (line, ex);
                if (v.crossfade > 0)
                {
                    const double old = runLine (spare, ex);
                    y = old + (y - old) * (1.0 - (double) v.crossfade / C);
                    --v.crossfade;
                }
                const double a = std::abs (y);
                peak = std::max (peak, a);
                ring = std::max (ring, a * v.level);
                sumL[(size_t) j] += v.level * v.outL * y;
                sumR[(size_t) j] += v.level * v.outR * y;
                if (j < ramping)
                {
                    v.level += v.levelStep;
                    v.inL += v.inLStep;
                    v.inR += v.inRStep;
                    v.outL += v.outLStep;
                    v.outR += v.outRStep;
                }
            }
            v.lastPeak = peak;
            if (peak > 1.0e-9 || excitationPeak > 1.0e-9)
                v.silent = 0;
            else
                v.silent += n;
            v.ringPeak = std::max (v.ringPeak, ring);
        }

        // Ends a released voice's tail with exact zeros instead of a residue that would keep it
        // running.
        if (! v.active && v.quiet (1.0e-7))
            v.smooth1 = v.smooth2 = v.level = v.levelStep = 0.0;
    }

    // 4. Output: envelope, automatic gain, level, drive, DC blocker, soft clip.
    for (int j = 0; j < n; ++j)
    {
        const double l = sumL[(size_t) j], r = sumR[(size_t) j];
        const double x = std::max (l * l, r * r);
        // The envelope follows the sum before the automatic gain, so the gain does not feed back
        // into its own measurement; the new value takes effect at the next control step.
        env = x + (env - x) * (x > env ? envAttack : envRelease);
        if (env < 1.0e-30)
            env = 0.0;

        const double gain = autoGainRamp.value * level.value;
        double ch[2] = { l * gain, r * gain };
        float* out[2] = { outL, outR };
        for (int c = 0; c < 2; ++c)
        {
            double s = ch[c];
            if (driveMix.value > 0.0)
            {
                const double g = driveGain.value;
                // Dividing by g keeps quiet signals at their level; loud ones are squashed towards
                // 1 / g.
                s += (std::tanh (g * s) / g - s) * driveMix.value;
            }
            const double y = s - outDcX[c] + R * outDcY[c];
            outDcX[c] = s;
            outDcY[c] = flush (y);
            const float o = resonatorSoftClip ((float) outDcY[c]);
            out[c][j] = std::isnan (o) ? 0.0f : o;
        }

        // blend is missing from this list because the filter loop above has already advanced it.
        if (j < ramping)
            for (auto* ramp : { &level, &driveGain, &driveMix, &autoGainRamp })
                ramp->value += ramp->step;
    }

    rampLeft -= ramping;
    if (rampLeft <= 0)
    {
        for (auto* ramp : { &blend, &level, &driveGain, &driveMix, &autoGainRamp })
            ramp->snap();
        for (auto& v : voices)
        {
            v.level = v.smooth2;
            v.inL = v.inLT;
            v.inR = v.inRT;
            v.outL = v.outLT;
            v.outR = v.outRT;
            v.levelStep = v.inLStep = v.inRStep = v.outLStep = v.outRStep = 0.0;
        }
    }
    autoGain = autoGainRamp.value;
}
} // namespace palix::fx
