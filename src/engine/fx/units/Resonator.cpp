/*
 * Runs a slot's stereo audio through one of two resonating engines, a tuned voice bank or a chain
 * of feedback combs, and crossfades when the choice changes. Parameter values arrive through
 * update, which stores derived settings and forces the next syncNotes to recompute; syncNotes then
 * works out which notes to follow and hands new pitches to the bank. process cuts the audio into
 * short runs, with a control step in front of a run when one is due, and writes the mix back in
 * place. prepare must come first, because it sizes the delay lines that both engines use.
 */
#include "engine/fx/units/Resonator.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxRack.h"
#include "engine/fx/models/ResonatorModel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace palix::fx
{
namespace
{
constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

// Notes past count are ignored, so two lists that differ only in stale entries are equal. The scan
// is capped at 16 entries, which bounds the indexing even when a larger count arrives.
bool sameList (const HeldNoteList& a, const HeldNoteList& b) noexcept
{
    if (a.count != b.count || a.lastNote != b.lastNote || a.valid != b.valid)
        return false;
    for (int i = 0; i < std::min ((int) a.count, 16); ++i)
        if (a.notes[i] != b.notes[i])
            return false;
    return true;
}

// The glide time of the model's index in milliseconds (never under 4 ms).
float glideMsOf (int index) noexcept
{
    switch (index)
    {
        case 1: return 30.0f;
        case 2: return 100.0f;
        case 3: return 300.0f;
        case 4: return 1000.0f;
        default: return 4.0f;
    }
}

// Turns values below 1e-20 into exact zero, so a decaying comb does not go on circulating denormal
// numbers, which are slow on many processors.
float flush20 (float x) noexcept { return std::abs (x) < 1.0e-20f ? 0.0f : x; }
} // namespace

//==============================================================================
void Resonator::CombLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
    lowPass = dcIn = dcOut = 0.0f;
    delayStep = 0.0f;
    delayRampLeft = 0;
}

Resonator::Resonator()
{
    shown.clear();
}

Resonator* makeResonator() noexcept
{
    return new (std::nothrow) Resonator();
}

void Resonator::link (const ResonatorFeed* f, ResonatorDisplayFeed* d) noexcept
{
    feed = f;
    display = d;
}

void Resonator::prepare (double sampleRate)
{
    const double rate = std::isfinite (sampleRate) ? std::max (sampleRate, 8000.0) : 44100.0;
    sr = (float) rate;
    fadeLength = std::max ((int32_t) std::lround (480.0 * rate / 44100.0), 16);
    combDc = 1.0f - 22.05f / sr;

    // Each line of pair k holds one period of 98 % of C0 at harmonic k.
    const double lowest = 0.98 * 440.0 * std::pow (2.0, -4.75);
    for (int k = 1; k <= numPairs; ++k)
        for (auto& line : pairs[(size_t) k - 1].lines)
        {
            // At 44100 Hz pair 1 needs 2753 + 16 = 2769 samples and gets 4096, while pair 4 needs
            // 705 and gets 1024. The size is a power of two so that masking a position wraps it.
            const double need = std::ceil (rate / lowest / (double) k) + 16.0;
            size_t size = 64;
            while ((double) size < need)
                size *= 2;
            line.buffer.assign (size, 0.0f);
            line.mask = (uint32_t) (size - 1);
            // Stays eight samples short of the ring, because the Hermite read reaches two samples
            // beyond the whole part of the delay and must not run into the newest samples.
            line.largestDelay = (float) (size - 8);
        }

    bank.prepare (rate);
    reset();
}

void Resonator::resetTuned() noexcept
{
    if (bank.hasBuffers())
        bank.reset();
    pitchList = {};
    for (int v = 0; v < ResonatorBank::numVoices; ++v)
        ringLevels[(size_t) v] = 0.0f;
}

void Resonator::resetComb() noexcept
{
    for (auto& pair : pairs)
    {
        for (auto& line : pair.lines)
        {
            line.clear();
            line.delay = line.delayTarget = 100.0f;
        }
        pair.active = pair.starting = false;
        pair.fade = pair.fadeStep = 0.0f;
    }
    currentNote = 57.0f;
    firstStep = true;
    freePeak = 0.0f;
    ringLevels[5] = 0.0f;
}

void Resonator::resetEngine (int32_t e) noexcept
{
    if (e == free)
        resetComb();
    else
        resetTuned();
}

void Resonator::reset() noexcept
{
    resetTuned();
    resetComb();
    // A countdown of zero makes the next process call begin with a control step, and clearing
    // initialised makes the next syncNotes recompute even if the notes are the same.
    controlCountdown = 0;
    sinceControl = 0;
    sinceRing = 0;
    initialised = false;
    tornRead = false;
    fadeLeft = 0;
    fromEngine = engine;
    contextAfterChain = {};
    contextPlayed = {};
    contextRoot = 0;
    contextMask = 2741;
    followed = {};

    shown.count = 0;
    for (auto& l : shown.levels)
        l = 0.0f;
    shown.lowMask = shown.highMask = 0;
    shown.lastNote = -1;
    shown.freeHz = shown.freeLevel = 0.0f;
    shown.rootPitch = 0.0f;
    shown.autoGain = 1.0f;
    // Published by the next note sync on the audio thread, the display's only writer.
}

//==============================================================================
void Resonator::update (const float* p) noexcept
{
    // A NaN selector counts as 0.25 and picks the tuned engine. The engine is decided before the
    // other values because their NaN replacements depend on it.
    const float p9 = std::isnan (p[9]) ? 0.25f : p[9];
    const int32_t wanted = p9 >= 0.5f ? free : tuned;

    float v[10];
    for (int i = 0; i < 10; ++i)
        v[i] = std::isnan (p[i]) ? resonatorDefaultValue (i, wanted) : clamp01 (p[i]);

    if (wanted != engine)
    {
        if (fadeLeft > 0 && wanted == fromEngine)
        {
            // Back to where the crossfade came from: it turns around from where it stands.
            fadeLeft = fadeLength - fadeLeft;
            // With 480 samples in all and 360 left, the incoming engine stands at 25 %. Swapping
            // the engines and leaving 120 puts the other one at 75 %, so the blend is the same
            // before and after the turn and nothing clicks.
            fromEngine = engine;
            engine = wanted;
            if (fadeLeft <= 0)
            {
                fadeLeft = 0;
                resetEngine (fromEngine);
                fromEngine = engine;
            }
        }
        else
        {
            fromEngine = engine;
            engine = wanted;
            fadeLeft = fadeLength;
            resetEngine (engine);
        }
        initialised = false;
    }

    // TUNED
    tunedParams.decay = 0.05 * std::pow (240.0, (double) v[0]);
    tunedParams.freeze = v[0] >= 0.97f;
    tunedParams.brightness = v[1];
    tunedParams.filterHz = freqFromNorm (v[2]);
    tunedParams.width = v[3];
    tunedParams.levelDb = 15.0f + 24.0f * (2.0f * v[5] - 1.0f);
    const float drive = 9.0f * v[6];
    tunedParams.driveDb = drive <= 0.01f ? 0.0f : drive;
    tunedParams.modeB = v[8] >= 0.5f;
    rootValue = v[7];
    tuneValue = v[4];

    // FREE
    combFeedback = bipolar099 (v[0]);
    lowPassCoefficient = 1.0f - std::exp (-twoPi * freq500x36 (v[1]) / sr);
    detune = v[3];
    driveAmount = v[6];
    setNote = noteRange12to120 (v[7]);

    initialised = false; // the next sync recomputes
}

void Resonator::syncNotes (const FxNoteContext& context) noexcept
{
    ResonatorModel read = model;
    bool clean = true;
    if (feed != nullptr)
    {
        uint32_t version = 0;
        if (! feed->read (read, version))
        {
            clean = false;
            read = model; // a write is under way: keep the model used before
        }
    }

    // Compared with the stored context before that is overwritten below. The shortcut also needs
    // the previous read to have been clean: after a torn one the pitches are worked out again even
    // if nothing seems to differ.
    const bool contextSame = sameList (context.afterChain, contextAfterChain) && sameList (context.played, contextPlayed)
                             && context.scaleRoot == contextRoot && (int32_t) context.scaleMask == contextMask;
    const bool unchanged = initialised && clean && ! tornRead && contextSame && read.equals (model);
    tornRead = ! clean;
    if (unchanged)
        return;

    model = read;
    contextAfterChain = context.afterChain;
    contextPlayed = context.played;
    contextRoot = context.scaleRoot;
    contextMask = context.scaleMask;
    followed = model.afterChain ? context.afterChain : context.played;

    const float glideMs = glideMsOf (model.glide);
    tunedParams.glideMs = glideMs;
    // Share of the remaining glide covered in 16 samples: at 44100 Hz and 100 ms it is 1 - exp(-16
    // / 4410), about 0.0036. updatePitch rescales it for shorter steps.
    glideFactor = 1.0f - std::exp (-16.0f / (glideMs * 0.001f * sr));

    if (engine == tuned)
    {
        tunedParams.constDecay = model.constDecay;
        tunedParams.filterOn = model.filterOn;
        tunedParams.filterType = model.filterType;

        ResonatorRequest request;
        request.model = model;
        request.rootValue = rootValue;
        request.tuneValue = tuneValue;
        request.notes = followed;
        request.scaleRoot = contextRoot;
        request.scaleMask = (int16_t) (contextMask & 0xFFF);
        pitchList = ResonatorModel::resolvePitches (request);

        std::array<ResonatorBank::Target, ResonatorBank::numVoices> targets {};
        const int count = std::clamp ((int) pitchList.count, 0, ResonatorBank::numVoices);
        for (int i = 0; i < count; ++i)
        {
            const auto& e = pitchList.entries[i];
            targets[(size_t) i] = { (double) e.pitch, e.linGain, e.side, -1 };
        }

        // The bank is disturbed only if a count, pitch, gain or side differs. The targets are sent
        // with voice -1, so allocateVoices has to follow setTargets at once to give them voices
        // again.
        bool same = bank.areTargetsInitialised() && bank.getTargetCount() == count;
        for (int i = 0; i < count && same; ++i)
        {
            const auto& t = bank.getTarget (i);
            same = t.pitch == targets[(size_t) i].pitch && t.gain == targets[(size_t) i].gain
                   && t.side == targets[(size_t) i].side;
        }
        if (! same)
        {
            bank.setTargets (targets.data(), count);
            bank.allocateVoices();
        }
    }

    publishDisplay();
    // The next audio run starts with a control step, so the new notes do not wait out the current
    // interval.
    controlCountdown = 0;
    initialised = true;
}

//==============================================================================
void Resonator::updatePitch (int n) noexcept
{
    float target = setNote;
    // With note following, the set note works as a transposition around 57: set to 60 with a last
    // note of 64, the target is 60 - 57 + 64 = 67. With no note it stays at the set note.
    if (model.followMidi)
        target = target - 57.0f + (float) (followed.lastNote >= 0 ? followed.lastNote : 57);
    target = std::clamp (target, 0.0f, 127.0f);

    if (firstStep || ! std::isfinite (currentNote))
        currentNote = target;
    else
    {
        // A control step can come early. Raising the remainder to the power n / 16 makes two steps
        // of 8 samples cover what one of 16 would, so the glide speed does not depend on how the
        // audio is cut up.
        const float g = n >= controlInterval ? glideFactor
                                             : 1.0f - std::pow (1.0f - glideFactor, (float) n / (float) controlInterval);
        currentNote += (target - currentNote) * g;
    }
    firstStep = false;

    freeHz = 440.0f * std::pow (2.0f, (currentNote - 69.0f) / 12.0f);
}

void Resonator::updateCombs() noexcept
{
    const float f = freeHz;
    const float spread = std::pow (2.0f, 30.0f * detune / 1200.0f);
    // Negative feedback uses a delay of half a period, so its frequency limit is half as high. In
    // both cases a pair at the limit has 2.5 samples per loop before detune and filter
    // corrections, close to the shortest delay of 2.
    const float limit = (combFeedback < 0.0f ? 0.2f : 0.4f) * sr;
    const float fadeStep = 1.0f / std::max (0.005f * sr, 1.0f);
    const float c = lowPassCoefficient;
    const float R = combDc;

    for (int k = 1; k <= numPairs; ++k)
    {
        auto& pair = pairs[(size_t) k - 1];
        const bool on = k <= model.stack && (float) k * f < limit;
        if (on)
        {
            // A pair that is still fading out keeps its contents and turns back up; one that had
            // stopped holds old sound, so it is emptied first.
            if (! pair.active)
            {
                for (auto& line : pair.lines)
                    line.clear();
                pair.active = true;
                pair.starting = true;
                pair.fade = 0.0f;
            }
            pair.fadeStep = fadeStep;
        }
        else if (pair.active)
        {
            pair.fadeStep = -fadeStep;
        }
        if (! pair.active)
            continue;

        const float w = k == 1 ? combFeedback : 0.5f * combFeedback;
        pair.feedback = w;
        // The input is scaled down as the feedback grows, to 0.707 at 0.5, and the floor of 0.02
        // stops this at 0.141.
        pair.inputGain = std::sqrt (std::max (1.0f - std::abs (w), 0.02f));

        for (int side = 0; side < 2; ++side)
        {
            auto& line = pair.lines[(size_t) side];
            const float freq = side == 0 ? (float) k * f * spread : (float) k * f / spread;
            const float wv = twoPi * freq / sr;
            // The low-pass and the DC blocker shift the phase inside the loop. Their phase delays
            // at the line's own frequency are taken off the period, since otherwise the comb would
            // sound off pitch.
            const float lowPassDelay = std::atan2 ((1.0f - c) * std::sin (wv), 1.0f - (1.0f - c) * std::cos (wv)) / wv;
            const float dcDelay = (std::atan2 (R * std::sin (wv), 1.0f - R * std::cos (wv))
                                   - (std::numbers::pi_v<float> - wv) / 2.0f) / wv;
            float d = sr / freq * (combFeedback < 0.0f ? 0.5f : 1.0f) - lowPassDelay - dcDelay;
            if (! std::isfinite (d))
                d = line.largestDelay;
            d = std::clamp (d, 2.0f, line.largestDelay);
            line.delayTarget = d;
            // A pair that has just started takes its delay at once; otherwise the delay slides
            // there over 16 samples, from wherever an unfinished slide left it.
            if (pair.starting)
            {
                line.delay = d;
                line.delayStep = 0.0f;
                line.delayRampLeft = 0;
            }
            else
            {
                line.delayStep = (d - line.delay) / (float) controlInterval;
                line.delayRampLeft = controlInterval;
            }
        }
        pair.starting = false;
    }

    driveGain = 1.0f + 5.0f * driveAmount;
    // Up to a feedback of 0.95 the compensation undoes driveGain for quiet signals. From there to
    // 0.99 it lets more through: at full drive 1 / 6 grows to 3 / 6, and tanh limits the level.
    const float q = 0.99f - 0.95f;
    compensation = (1.0f + 2.0f * driveAmount * std::clamp ((std::abs (combFeedback) - 0.95f) / q, 0.0f, 1.0f))
                   / driveGain;
}

// The pairs run in series: each one takes what the one before left in a and b and blends its own
// output over it by its fade. A pair at fade 0 passes the signal on unchanged, which is why it can
// be added or dropped there without a jump.
void Resonator::combSample (float& a, float& b) noexcept
{
    const float c = lowPassCoefficient;
    const float R = combDc;
    for (auto& pair : pairs)
    {
        if (! pair.active)
            continue;
        float* io[2] = { &a, &b };
        for (int side = 0; side < 2; ++side)
        {
            auto& line = pair.lines[(size_t) side];
            if (line.delayRampLeft > 0)
            {
                line.delay += line.delayStep;
                if (--line.delayRampLeft == 0)
                    line.delay = line.delayTarget;
            }

            // Four-point Hermite read at the fractional delay.
            const float d = line.delay;
            const int i = (int) d;
            const float t = d - (float) i;
            const uint32_t m = line.mask;
            const uint32_t p0 = line.writePos - (uint32_t) i;
            const float* buf = line.buffer.data();
            // Higher offsets are older samples. The delay is at least 2, so the newest sample
            // touched, xm1, is one already written and not the slot about to be overwritten. At t
            // = 0 the result is x0, and towards t = 1 it reaches x1.
            const float xm1 = buf[(p0 + 1u) & m], x0 = buf[p0 & m], x1 = buf[(p0 - 1u) & m], x2 = buf[(p0 - 2u) & m];
            const float c1 = 0.5f * (x1 - xm1);
            const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
            const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
            const float read = ((c3 * t + c2) * t + c1) * t + x0;

            line.lowPass = flush20 (line.lowPass + (read - line.lowPass) * c);
            const float shaped = std::tanh (line.lowPass * driveGain) * compensation;
            const float u = flush20 (R * line.dcOut + shaped - line.dcIn);
            line.dcIn = shaped;
            line.dcOut = u;

            const float v = flush20 (u * pair.feedback + *io[side]);
            line.buffer[line.writePos] = v;
            line.writePos = (line.writePos + 1u) & m;
            *io[side] += (v * pair.inputGain - *io[side]) * pair.fade;
        }

        pair.fade += pair.fadeStep;
        if (pair.fade >= 1.0f)
            pair.fade = 1.0f;
        else if (pair.fade <= 0.0f)
        {
            pair.fade = 0.0f;
            if (pair.fadeStep < 0.0f)
                pair.active = false;
        }
    }

    a = resonatorSoftClip (a);
    b = resonatorSoftClip (b);
    if (std::isnan (a))
        a = 0.0f;
    if (std::isnan (b))
        b = 0.0f;
    freePeak = std::max ({ freePeak, std::abs (a), std::abs (b) });
}

//==============================================================================
void Resonator::controlStep (int n) noexcept
{
    if (tunedSounds())
    {
        // The bank gets its settings here, not in update, so they change on control steps; n is
        // the number of samples since the last one and scales the smoothing.
        bank.params = tunedParams;
        bank.smoothParams (n);
    }
    if (freeSounds())
    {
        updatePitch (n);
        updateCombs();
    }
}

void Resonator::processBank (int offset, int n) noexcept
{
    // During a crossfade both engines run on the same input, each into its own buffers; offset + n
    // must stay within the 64-sample chunk.
    const bool runTuned = tunedSounds();
    const bool runFree = freeSounds();

    if (runTuned)
        bank.process (inL.data() + offset, inR.data() + offset, tunedL.data() + offset, tunedR.data() + offset, n,
                      controlInterval);
    if (runFree)
        for (int j = offset; j < offset + n; ++j)
        {
            float a = inL[(size_t) j], b = inR[(size_t) j];
            combSample (a, b);
            freeL[(size_t) j] = a;
            freeR[(size_t) j] = b;
        }

    const auto* toL = (engine == tuned ? tunedL : freeL).data();
    const auto* toR = (engine == tuned ? tunedR : freeR).data();
    if (fadeLeft <= 0)
    {
        std::copy (toL + offset, toL + offset + n, wetL.data() + offset);
        std::copy (toR + offset, toR + offset + n, wetR.data() + offset);
        return;
    }

    const auto* fromL = (fromEngine == tuned ? tunedL : freeL).data();
    const auto* fromR = (fromEngine == tuned ? tunedR : freeR).data();
    const float length = (float) fadeLength;
    for (int j = offset; j < offset + n; ++j)
    {
        const float x = 1.0f - (float) fadeLeft / length;
        wetL[(size_t) j] = fromL[j] + (toL[j] - fromL[j]) * x;
        wetR[(size_t) j] = fromR[j] + (toR[j] - fromR[j]) * x;
        if (--fadeLeft <= 0)
            break; // a run never goes past the end of the crossfade
    }
    if (fadeLeft <= 0)
    {
        fadeLeft = 0;
        // The engine that has faded out is cleared now and stops running, since tunedSounds and
        // freeSounds look at fadeLeft and fromEngine.
        resetEngine (fromEngine);
        fromEngine = engine;
    }
}

void Resonator::updateRingLevels (int n) noexcept
{
    // Levels fall with a time constant of 60 ms, to about 0.908 of their value over 256 samples at
    // 44100 Hz, and jump up at once to a higher peak. Taking the bank's peaks also clears them.
    const float factor = std::exp (-(float) n / (0.06f * sr));
    for (int v = 0; v < ResonatorBank::numVoices; ++v)
    {
        auto& level = ringLevels[(size_t) v];
        level = std::max (factor * level, bank.takeRingPeak (v));
        if (level < 1.0e-6f)
            level = 0.0f;
    }
    auto& freeLevel = ringLevels[5];
    freeLevel = std::max (factor * freeLevel, freePeak);
    freePeak = 0.0f;
    if (freeLevel < 1.0e-6f)
        freeLevel = 0.0f;
}

void Resonator::publishDisplay() noexcept
{
    if (display == nullptr)
        return;

    auto& d = shown;
    const int count = std::clamp ((int) pitchList.count, 0, ResonatorPitchList::maxEntries);
    d.count = engine == free ? 0 : count;
    for (int i = 0; i < ResonatorPitchList::maxEntries; ++i)
    {
        d.pitches[i] = i < count ? pitchList.entries[i].pitch : 60.0f;
        float level = 0.0f;
        if (i < count && i < bank.getTargetCount())
        {
            // Entry i of the pitch list and target i of the bank are the same note, because
            // syncNotes fills them in the same order; the level belongs to the voice that plays
            // it.
            const int voice = bank.getTarget (i).voice;
            level = voice >= 0 ? ringLevels[(size_t) voice] : 0.0f;
        }
        d.levels[i] = level;
    }
    for (int i = 0; i < 5; ++i)
        d.sides[i] = i < count ? pitchList.entries[i].side : 0;

    d.lowMask = d.highMask = 0;
    for (int i = 0; i < pitchList.litCount && engine == tuned; ++i)
    {
        const int note = pitchList.litNotes[i] & 127;
        (note < 64 ? d.lowMask : d.highMask) |= uint64_t { 1 } << (note & 63);
    }

    d.lastNote = followed.lastNote;
    d.heldCount = std::min ((int) followed.count, 16);
    d.valid = followed.valid;
    std::copy (std::begin (followed.notes), std::end (followed.notes), std::begin (d.heldNotes));
    d.engine = engine;
    d.freeHz = engine == free ? freeHz : 0.0f;
    d.freeLevel = ringLevels[5];
    d.resolved = d.resolvedCopy = pitchList.resolved;
    d.rootPitch = count > 0 ? pitchList.rootPitch : 0.0f;
    d.autoGain = bank.getAutoGain();
    display->publish (d);
}

//==============================================================================
void Resonator::process (float* left, float* right, int n, float& ramp, float rampTarget, float rampStep,
                         float& mixCursor, float mixStep) noexcept
{
    if (left == nullptr)
        return;

    float g = ramp, m = mixCursor;
    for (int o = 0; o < n; o += chunkSize)
    {
        const int cn = std::min (chunkSize, n - o);
        for (int j = 0; j < cn; ++j)
        {
            if (g < rampTarget)
                g = std::min (g + rampStep, rampTarget);
            else if (g > rampTarget)
                g = std::max (g - rampStep, rampTarget);
            m += mixStep;
            gains[(size_t) j] = g;
            mixes[(size_t) j] = m;
            dryL[(size_t) j] = left[o + j];
            dryR[(size_t) j] = right != nullptr ? right[o + j] : 0.0f;
            inL[(size_t) j] = dryL[(size_t) j] * m;
            inR[(size_t) j] = dryR[(size_t) j] * m;
        }

        int pos = 0;
        while (pos < cn)
        {
            if (controlCountdown <= 0)
            {
                controlStep (std::clamp (sinceControl, 1, controlInterval));
                controlCountdown = controlInterval;
                sinceControl = 0;
            }
            // A run ends at whichever comes first: the next control step, the chunk's end, the
            // crossfade's end or the next display update. With 16 samples to the control step and
            // 10 of crossfade left it is at most 10, and then at most 6.
            int run = std::min (controlCountdown, cn - pos);
            if (fadeLeft > 0)
                run = std::min (run, (int) fadeLeft);
            run = std::min (run, std::max (1, ringInterval - sinceRing));

            processBank (pos, run);

            controlCountdown -= run;
            sinceControl += run;
            sinceRing += run;
            if (sinceRing >= ringInterval)
            {
                updateRingLevels (sinceRing);
                publishDisplay();
                sinceRing = 0;
            }
            pos += run;
        }

        for (int j = 0; j < cn; ++j)
        {
            const float mix = mixes[(size_t) j], gain = gains[(size_t) j];
            // At mix 0.5 and full gain this gives 0.5 wet + 0.75 dry, at mix 1 the wet signal
            // alone. With gain 0 the dry signal comes back unchanged.
            const float keep = mix < 1.0f ? 1.0f - mix : 0.0f;
            const float wl = wetL[(size_t) j] + keep * dryL[(size_t) j];
            left[o + j] = dryL[(size_t) j] + (wl - dryL[(size_t) j]) * mix * gain;
            if (right != nullptr)
            {
                const float wr = wetR[(size_t) j] + keep * dryR[(size_t) j];
                right[o + j] = dryR[(size_t) j] + (wr - dryR[(size_t) j]) * mix * gain;
            }
        }
    }
    ramp = g;
    mixCursor = m;
}
} // namespace palix::fx
