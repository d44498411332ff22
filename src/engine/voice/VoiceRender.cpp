#include "engine/voice/Voice.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    // Nearest integer of a value that may come from a modulation sum; values far
    // outside any list saturate instead of overflowing.
    int nearest (float v) noexcept
    {
        if (! std::isfinite (v))
            return 0;
        return (int) std::lround (std::clamp (v, -1.0e6f, 1.0e6f));
    }

    // The modulation destinations the render reads (operator destinations + k).
    namespace dest
    {
        constexpr int coarse = 1, fine = 5, fb = 9, pan = 13, level = 17, oct = 21, semi = 25, semifine = 29,
                      hz = 33, uni = 37, det = 41, out = 45;
        constexpr int tuneA4 = 663, pitchWide = 664, pitchSemis = 665;
        constexpr int inGain = 676, follow = 680;
        constexpr int pitchAll = 744, pitchOp = 745;

        // FM amount from modulator m into carrier c (m != c): three per modulator.
        constexpr int fm (int m, int c) noexcept { return 49 + 3 * m + (c > m ? c - 1 : c); }
    } // namespace dest

    constexpr int sourceWave = 0, sourceAudioIn = 2, sourcePluck = 3, sourceFormant = 4, sourceWavetable = 7;

    // The four stereo operator buses, or the summed pair of a smaller buffer.
    struct BusPointers
    {
        float* ch[8] {};
        bool separate = false;

        BusPointers (juce::AudioBuffer<float>& buffer, int startSample) noexcept
        {
            const int numChannels = buffer.getNumChannels();
            separate = numChannels >= 8;
            for (int c = 0; c < std::min (numChannels, 8); ++c)
                ch[c] = buffer.getWritePointer (c, startSample);
        }

        void add (int i, const float* left, const float* right) const noexcept
        {
            if (separate)
            {
                for (int k = 0; k < 4; ++k)
                {
                    ch[2 * k][i] += left[k];
                    ch[2 * k + 1][i] += right[k];
                }
                return;
            }
            if (ch[0] != nullptr)
                ch[0][i] += left[0] + left[1] + left[2] + left[3];
            if (ch[1] != nullptr)
                ch[1][i] += right[0] + right[1] + right[2] + right[3];
        }

        // The same through a tone shelf: one shelf state per written signal (eight
        // buses, or the summed pair), sharing one makeup gain.
        void addThrough (ToneShelf& shelf, int i, const float* left, const float* right) const noexcept
        {
            if (separate)
            {
                float frame[8];
                for (int k = 0; k < 4; ++k)
                {
                    frame[2 * k] = left[k];
                    frame[2 * k + 1] = right[k];
                }
                shelf.processFrame (frame, 8, i);
                for (int c = 0; c < 8; ++c)
                    ch[c][i] += frame[c];
                return;
            }
            float frame[2] = { left[0] + left[1] + left[2] + left[3], right[0] + right[1] + right[2] + right[3] };
            shelf.processFrame (frame, 2, i);
            if (ch[0] != nullptr)
                ch[0][i] += frame[0];
            if (ch[1] != nullptr)
                ch[1][i] += frame[1];
        }
    };

    // Width (mid/side) and balance pan of one operator's stereo sample.
    inline void widthAndPan (float& l, float& r, float width, float panL, float panR) noexcept
    {
        if (width < 1.0f)
        {
            const float mid = (l + r) * 0.5f;
            const float side = (l - r) * 0.5f * width;
            l = mid + side;
            r = mid - side;
        }
        const float busL = panL * l + (1.0f - panR) * r;
        const float busR = panR * r + (1.0f - panL) * l;
        l = busL;
        r = busR;
    }

    // The sidechain sample j scaled by gain and level follower.
    inline void readSidechain (const SidechainCapture* sc, int j, float gain, float follow, float& inL, float& inR) noexcept
    {
        if (sc == nullptr || ! sc->present() || j >= sc->count)
        {
            inL = inR = 0.0f;
            return;
        }
        const float lev = sc->level != nullptr ? sc->level[j] : 1.0f;
        float a = gain * lev;
        a = ((std::min (a, 1.0f) - 1.0f) * follow + 1.0f) * gain;
        const float left = sc->left[j];
        const float right = sc->right != nullptr && sc->channels > 1 ? sc->right[j] : left;
        inL = a * left;
        inR = a * right;
    }

    // Restarts every rendered operator whose sync master wrapped in the previous sample.
    inline void applySync (Operator* ops, const int32_t* syncSource, const bool* rendered) noexcept
    {
        float offsets[4];
        for (int k = 0; k < 4; ++k)
            offsets[k] = ops[k].syncOffset;
        for (int l = 0; l < 4; ++l)
        {
            const int s = syncSource[l];
            if (rendered[l] && s >= 0 && offsets[s] >= 0.0f)
                ops[l].syncRestart (offsets[s]);
        }
    }
} // namespace

// The values the block set-up hands to the per-sample loop.
struct PALIXVoice::BlockFrame
{
    int startSample = 0; // of this render within the processor's block
    bool needed[4] {};
    int source[4] {};
    float pitch = 1.0f;
    float freq[4] {}, level[4] {}, outLevel[4] {}, panL[4] {}, panR[4] {}, width[4] {};
    bool audible[4] {};
    float fm[4][4] {};
    bool anySync = false, anyRing = false, anyAudioIn = false;

    bool interpolateAmp[4] {}, interpolatePitch[4] {};
    float startLevel[4] {}, startOut[4] {}, startPanL[4] {}, startPanR[4] {}, startFreq[4] {};
    float startFm[4][4] {};

    float oldVelocityGain = 1.0f, velocityInc = 0.0f;
};

float PALIXVoice::pitchFactor() noexcept
{
    const int channel = mpeChannel();
    const float wheel = channel >= 2 && hasParam (params, slot::masterBend) ? param (slot::masterBend, 0.0f) : pitchWheel;
    const float b = std::clamp (param (slot::wheelPitch, 0.0f) + wheel, -1.0f, 1.0f);
    int range = std::clamp (nearest (param (slot::bendRange, 2.0f)), 1, 24);
    if (param (slot::bendSplit, 0.0f) > 0.5f && hasParam (params, slot::bendUp) && hasParam (params, slot::bendDown))
        range = std::clamp (nearest (b >= 0.0f ? param (slot::bendUp, 2.0f) : param (slot::bendDown, 2.0f)), 0, 24);
    float factor = std::exp2 (b * (float) range / 12.0f);

    if (channel >= 2 && mpeBend != 0.0f)
        factor *= std::exp2 (mpeBend * param (slot::perNoteBendRange, 48.0f) / 12.0f);

    const float* mod = modValues;
    if (mod[dest::tuneA4] != 0.0f || mod[dest::pitchWide] != 0.0f || mod[dest::pitchSemis] != 0.0f)
    {
        float u = 24.0f * mod[dest::pitchSemis] + 96.0f * mod[dest::pitchWide];
        if (mod[dest::tuneA4] != 0.0f)
        {
            const float a4 = param (slot::a4Hz, 440.0f);
            u += 12.0f * std::log2 (std::clamp (a4 + 40.0f * mod[dest::tuneA4], 420.0f, 460.0f) / a4);
        }
        factor *= std::exp2 (u / 12.0f);
    }
    return std::isfinite (factor) ? factor : 1.0f;
}

float PALIXVoice::operatorFrequency (int k, float pitch) const noexcept
{
    const float* mod = modValues;
    const int tune = nearest (param (slot::tune + k, 0.0f));
    float f = 0.0f;
    if (tune == 1)
    {
        const float st = std::clamp (48.0f * mod[dest::oct + k] + 12.0f * (float) nearest (param (slot::oct + k, 0.0f))
                                         + (float) nearest (param (slot::semi + k, 0.0f)) + 12.0f * mod[dest::semi + k]
                                         + 48.0f * mod[dest::coarse + k],
                                     -60.0f, 60.0f);
        const float cents = std::clamp (param (slot::semifine + k, 0.0f) + mod[dest::semifine + k] + mod[dest::fine + k], -1.0f, 1.0f);
        f = std::exp2 ((0.5f * cents + st) / 12.0f) * freq * pitch;
    }
    else if (tune == 2)
    {
        // The multiplier choices "×0", "×0.001", "×0.01", "×0.1", "×1", "×10".
        static constexpr float multipliers[6] = { 0.0f, 0.001f, 0.01f, 0.1f, 1.0f, 10.0f };
        const int m = std::clamp (nearest (param (slot::multi + k, 0.0f)), 0, 5);
        f = std::clamp (param (slot::freq + k, 0.0f) + 1990.0f * mod[dest::hz + k], 10.0f, 2000.0f) * multipliers[m];
        f = keyTrackedFixedFrequency (f, keyTrack.amounts[(size_t) k]);
    }
    else
    {
        const int c = nearest (param (slot::coarse + k, 0.0f));
        const int x = nearest (std::clamp ((float) c + 23.0f * mod[dest::coarse + k], -2.0f, 24.0f));
        const float ratio = x <= -2 ? 0.25f : (x <= -1 ? 0.5f : (x < 1 ? 1.0f : (float) x));
        const float fine = std::clamp (param (slot::fine + k, 0.0f) + mod[dest::fine + k], 0.0f, 1.0f);
        f = (std::min (ratio, 1.0f) * fine + ratio) * freq * pitch;
    }

    const float x = std::clamp (48.0f * (mod[dest::pitchAll] + mod[dest::pitchOp + k]), -96.0f, 96.0f);
    if (x != 0.0f)
        f *= std::exp2 (x / 12.0f);
    if (lanes.cents[(size_t) k] != 0.0f)
        f *= std::exp2 (lanes.cents[(size_t) k] / 1200.0f);
    return std::isfinite (f) ? f : 0.0f;
}

void PALIXVoice::glideOneBlock (int n) noexcept
{
    if (glideTime <= 0.0f || glideStartFreq <= 0.0f)
    {
        freq = targetFreq;
        glidedNote = (float) sourceNote;
        return;
    }
    if (freq == targetFreq)
    {
        glidedNote = (float) sourceNote;
        return;
    }

    glideElapsed += (float) n / (float) sampleRate;
    const float t = std::clamp (glideElapsed / (glideTime * lanes.glideScale), 0.0f, 1.0f);
    if (! (t < 1.0f))
    {
        freq = targetFreq;
        glidedNote = (float) sourceNote;
        return;
    }
    const float p = std::abs (glideCurve) >= 0.0001f ? std::expm1 (5.0f * glideCurve * t) / std::expm1 (5.0f * glideCurve) : t;
    freq = glideStartFreq * std::pow (targetFreq / glideStartFreq, p);
    glidedNote = glideStartNote + ((float) sourceNote - glideStartNote) * p;
}

void PALIXVoice::takeHarmonicTables() noexcept
{
    if (harmonicTables == nullptr)
        return;
    for (int k = 0; k < 4; ++k)
        ops[k].installTable (harmonicTables->currentTable (k));
}

void PALIXVoice::smoothMpe (int n) noexcept
{
    const int c = mpeChannel();
    if (c < 2 || links == nullptr || links->channelBend == nullptr)
    {
        mpeBend = 0.0f;
        mpePressure = 0.0f;
        mpeSlide = 0.5f;
        mpePrimed = 0;
        return;
    }
    if (mpeFrozen != 0)
        return;

    const auto read = [c] (const std::atomic<float>* table, float fallback, float lo, float hi)
    {
        if (table == nullptr)
            return fallback;
        const float v = table[c - 1].load (std::memory_order_relaxed);
        return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback;
    };
    const float bend = read (links->channelBend, 0.0f, -1.0f, 1.0f);
    const float pressure = read (links->channelPressure, 0.0f, 0.0f, 1.0f);
    const float slide = read (links->channelSlide, 0.5f, 0.0f, 1.0f);
    if (mpePrimed == 0)
    {
        mpeBend = bend;
        mpePressure = pressure;
        mpeSlide = slide;
        mpePrimed = 1;
        return;
    }
    const float bendCoeff = onePoleCoeff (0.005f, n, sampleRate);
    const float coeff = onePoleCoeff (0.01f, n, sampleRate);
    mpeBend += (bend - mpeBend) * bendCoeff;
    mpePressure += (pressure - mpePressure) * coeff;
    mpeSlide += (slide - mpeSlide) * coeff;
}

void PALIXVoice::evaluateModulation (int n) noexcept
{
    // The voice's own MOD generator states follow their notes whether or not a row
    // reads them.
    BreakpointLfo* generators = routeBank != nullptr ? routeBank->generators : nullptr;
    float modOut[4] {};
    if (generators != nullptr)
        for (int g = 0; g < 4; ++g)
            modOut[g] = generators[g].voiceValue (modState[g], n);

    float p = currentPressure();
    const float atSmooth = param (slot::atSmooth, 0.0f);
    if (atSmooth > 0.0f && pressurePrimed != 0)
        p = pressureSmoothed + (p - pressureSmoothed) * onePoleCoeff (atSmooth, n, sampleRate);
    pressureSmoothed = p;
    pressurePrimed = 1;

    const float rndSmooth = param (slot::rndSmooth, 0.0f);
    if (rndSmooth > 0.0f)
        rndSmoothed += (rnd - rndSmoothed) * onePoleCoeff (rndSmooth, n, sampleRate);
    else
        rndSmoothed = rnd;

    smoothMpe (n);

    if (routeBank == nullptr)
        return;

    const float wheel = param (slot::modWheelRoute, 0.0f) > 0.5f ? std::clamp (param (slot::modWheel, 0.0f), 0.0f, 1.0f) : 0.0f;
    const float env1[4] = { env[0].level, env[1].level, env[2].level, env[3].level };
    const float menv[3] = { env[4].level, env[5].level, env[6].level };
    float noteSources[4];
    computeNoteSources (noteSources);
    float macros[8];
    for (int i = 0; i < 8; ++i)
        macros[i] = std::clamp (param (slot::macros + i, 0.0f), 0.0f, 1.0f);
    const float bend = param (slot::bendSource, 0.5f);
    const float key = glidedNote - 60.0f;
    const float pressSlide[2] = { mpePressure, mpeSlide };
    float voicing[9] {}, table[VoicingTable::kEntries] {}, laneSources[4];
    VoicingTable::laneValues (voicingParams (voicing, table), voiceIndex, laneSources);

    VoiceModSources sources;
    sources.mod = generators != nullptr ? modOut : nullptr;
    sources.wheel = &wheel;
    sources.env1 = env1;
    sources.note = noteSources;
    sources.menv = menv;
    sources.macros = macros;
    sources.bend = &bend;
    sources.key = &key;
    sources.pressSlide = pressSlide;
    sources.lanes = laneSources;
    routeBank->evaluateVoice (sources, modValues, &keyTrack);
}

void PALIXVoice::setUpOperators (BlockFrame& f, int n) noexcept
{
    const float* mod = modValues;
    const float sr = (float) sampleRate;

    // Activity: switched on and either audible or modulating another operator.
    bool on[4], needed[4];
    for (int k = 0; k < 4; ++k)
    {
        on[k] = ! hasParam (params, slot::on + k) || param (slot::on + k, 1.0f) > 0.5f;
        bool wanted = std::clamp (param (slot::out + k, 0.0f) + mod[dest::out + k], 0.0f, 1.0f) > 0.0001f;
        for (int j = 0; j < 4 && ! wanted; ++j)
            if (j != k && std::clamp (param (slot::fmAmount (k, j), 0.0f) + mod[dest::fm (k, j)], 0.0f, 1.0f) > 0.0001f)
                wanted = true;
        needed[k] = on[k] && wanted;
    }

    // Sync masters and ring sources of rendered operators are rendered too.
    bool visited[4] = { false, false, false, false };
    for (int k = 0; k < 4; ++k)
        syncSource[k] = ringSource[k] = -1;
    for (int pass = 0; pass < 4; ++pass)
    {
        bool added = false;
        for (int l = 0; l < 4; ++l)
        {
            if (! needed[l] || visited[l])
                continue;
            visited[l] = true;
            const int s = hasParam (params, slot::sync + l) ? nearest (param (slot::sync + l, 0.0f)) - 1 : -1;
            const int r = hasParam (params, slot::ring + l) ? nearest (param (slot::ring + l, 0.0f)) - 1 : -1;
            if (s >= 0 && s <= 3 && s != l && on[s])
            {
                syncSource[l] = s;
                added = added || ! needed[s];
                needed[s] = true;
                f.anySync = true;
            }
            if (r >= 0 && r <= 3 && r != l)
            {
                ringSource[l] = r;
                ringMix[l] = std::clamp (param (slot::ringmix + l, 1.0f), 0.0f, 1.0f);
                if (on[r])
                {
                    added = added || ! needed[r];
                    needed[r] = true;
                }
                f.anyRing = true;
            }
        }
        if (! added)
            break;
    }

    // Ring-mix ramps run from the previous block's mix to this one.
    for (int l = 0; l < 4; ++l)
    {
        if (ringSource[l] < 0)
        {
            ringPrimed[l] = 0;
            continue;
        }
        if (ringPrimed[l] == 0)
        {
            ringMixPrev[l] = ringMix[l];
            ringPrimed[l] = 1;
        }
        ringMixStart[l] = ringMixPrev[l];
        ringMixPrev[l] = ringMix[l];
    }

    for (int k = 0; k < 4; ++k)
        ops[k].syncTrack = 0;
    for (int k = 0; k < 4; ++k)
        if (syncSource[k] >= 0)
            ops[syncSource[k]].syncTrack = 1;

    for (int k = 0; k < 4; ++k)
    {
        auto& op = ops[k];
        f.needed[k] = needed[k];
        f.width[k] = std::clamp (param (slot::width + k, 1.0f), 0.0f, 1.0f);
        if (! needed[k])
        {
            if (harmonicTables != nullptr)
                op.installTableNow (harmonicTables->currentTable (k));
            else
            {
                op.oldMip = nullptr;
                op.xfadePos = 1.0f;
            }
            audioIn[k] = audioInPrimed[k] = 0;
            followStoredSources (k, f.startSample);
            continue;
        }

        op.setUnison (std::clamp (nearest (7.0f * mod[dest::uni + k] + param (slot::uni + k, 1.0f)), 1, 8),
                      std::clamp (param (slot::det + k, 0.0f) + mod[dest::det + k], 0.0f, 1.0f));
        const float fk = operatorFrequency (k, f.pitch);
        f.freq[k] = fk;

        const float keytrack = param (slot::keytrack + k, 0.0f);
        const float kt = keytrack != 0.0f ? std::exp2 (keytrack * (float) (note - 69) / 12.0f) : 1.0f;
        f.level[k] = std::clamp (param (slot::level + k, 0.0f) + mod[dest::level + k], 0.0f, 1.0f) * kt;
        const float p = std::clamp (param (slot::pan + k, 0.0f) + 2.0f * mod[dest::pan + k], -1.0f, 1.0f);
        f.panL[k] = p > 0.0f ? 1.0f - p : 1.0f;
        f.panR[k] = p < 0.0f ? 1.0f + p : 1.0f;
        f.outLevel[k] = std::clamp (param (slot::out + k, 0.0f) + mod[dest::out + k], 0.0f, 1.0f) * kt;
        f.audible[k] = f.outLevel[k] > 0.0f;

        const int source = nearest (param (slot::src + k, 0.0f));
        f.source[k] = source;
        op.isAudioIn = source == sourceAudioIn ? 1 : 0;
        if (source == sourceAudioIn)
        {
            audioIn[k] = 1;
            f.anyAudioIn = true;
            float g = param (slot::ingain + k, 0.0f);
            if (mod[dest::inGain + k] != 0.0f)
                g = std::clamp (g + 48.0f * mod[dest::inGain + k], -24.0f, 24.0f);
            g = std::clamp (g, -24.0f, 24.0f);
            const float gain = std::pow (10.0f, g / 20.0f);
            float follow = param (slot::follow + k, 0.0f);
            if (mod[dest::follow + k] != 0.0f)
                follow = std::clamp (follow + mod[dest::follow + k], 0.0f, 1.0f);
            follow = std::clamp (follow, 0.0f, 1.0f);
            if (audioInPrimed[k] == 0)
            {
                inGain[k] = gain;
                inFollow[k] = follow;
                audioInPrimed[k] = 1;
            }
            inGainPrev[k] = inGain[k];
            inFollowPrev[k] = inFollow[k];
            inGain[k] = gain;
            inFollow[k] = follow;
        }
        else
        {
            op.inL = op.inR = 0.0f;
            audioIn[k] = audioInPrimed[k] = 0;
        }

        setUpSynthSources (k, source, fk, n);
        setUpStoredSources (k, source, n, f.startSample);

        // Table-read sources fade out between 0.45 and 0.5 of the sample rate rather
        // than alias.
        if (source == sourceWave || source == sourcePluck || source == sourceFormant || source == sourceWavetable
            || source < 0 || source > 7)
        {
            const float g = std::clamp ((0.5f * sr - fk) / (0.05f * sr), 0.0f, 1.0f);
            if (g < 1.0f)
            {
                f.level[k] *= g;
                f.outLevel[k] *= g;
            }
        }
    }

    publishNoteStart (n);

    // Velocity ramp: at most 1 per velocityRampLength samples.
    f.oldVelocityGain = velocityGain;
    const float maxStep = (float) n / (float) std::max (1, velocityRampLength);
    velocityGain += std::clamp (velocityTarget - velocityGain, -maxStep, maxStep);
    f.velocityInc = (velocityGain - f.oldVelocityGain) / (float) std::max (1, n);

    // FM matrix; the voicing lane scales the cross-modulation, not the feedback.
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
        {
            float a = 0.0f;
            if (needed[m] && needed[c])
            {
                if (m == c)
                    a = param (slot::fb + m, 0.0f) + mod[dest::fb + m];
                else
                {
                    a = param (slot::fmAmount (m, c), 0.0f) + mod[dest::fm (m, c)];
                    if (lanes.fmScale != 1.0f)
                        a *= lanes.fmScale;
                }
            }
            f.fm[m][c] = std::clamp (a, 0.0f, 1.0f);
        }

    // Ramps from the previous block's values where modulation moves them.
    for (int k = 0; k < 4; ++k)
    {
        if (! needed[k])
        {
            wasActive[k] = ampModulated[k] = pitchModulated[k] = 0;
            continue;
        }
        const bool ampNow = mod[dest::level + k] != 0.0f || mod[dest::out + k] != 0.0f || mod[dest::pan + k] != 0.0f
                            || mod[dest::fb + k] != 0.0f || fmScaleChanged != 0 || mod[49 + 3 * k] != 0.0f
                            || mod[50 + 3 * k] != 0.0f || mod[51 + 3 * k] != 0.0f;
        const bool pitchNow = mod[dest::tuneA4] != 0.0f || mod[dest::pitchWide] != 0.0f || mod[dest::pitchSemis] != 0.0f
                              || mod[dest::fine + k] != 0.0f || mod[dest::coarse + k] != 0.0f || mod[dest::oct + k] != 0.0f
                              || mod[dest::semi + k] != 0.0f || mod[dest::semifine + k] != 0.0f || mod[dest::hz + k] != 0.0f
                              || mod[dest::pitchOp + k] != 0.0f || mod[dest::pitchAll] != 0.0f || keyTrack.amounts[(size_t) k] != 0.0f
                              || centsChanged[k] != 0;
        if (wasActive[k] != 0)
        {
            f.interpolateAmp[k] = ampNow || ampModulated[k] != 0;
            f.startLevel[k] = prevLevel[k];
            f.startOut[k] = prevOut[k];
            f.startPanL[k] = prevPanL[k];
            f.startPanR[k] = prevPanR[k];
            for (int c = 0; c < 4; ++c)
                f.startFm[k][c] = prevFm[k][c];
            f.interpolatePitch[k] = (pitchNow || pitchModulated[k] != 0) && holdPitch == 0;
            f.startFreq[k] = prevFreq[k];
        }
        ampModulated[k] = ampNow ? 1 : 0;
        pitchModulated[k] = pitchNow ? 1 : 0;
        prevLevel[k] = f.level[k];
        prevOut[k] = f.outLevel[k];
        prevPanL[k] = f.panL[k];
        prevPanR[k] = f.panR[k];
        for (int c = 0; c < 4; ++c)
            prevFm[k][c] = f.fm[k][c];
        prevFreq[k] = f.freq[k];
        wasActive[k] = wasActive[k] != 0 || n >= 1 ? 1 : 0;
    }
    if (n >= 1)
        holdPitch = 0;

    // What a hard stop during the next block hands to the tail.
    for (int k = 0; k < 4; ++k)
    {
        snapshot.active[k] = needed[k] ? 1 : 0;
        snapshot.level[k] = f.level[k];
        snapshot.outLevel[k] = f.outLevel[k];
        snapshot.panL[k] = f.panL[k];
        snapshot.panR[k] = f.panR[k];
        for (int c = 0; c < 4; ++c)
            snapshot.fm[4 * k + c] = f.fm[k][c];
        snapshot.audioIn[k] = audioIn[k];
        snapshot.inGain[k] = inGain[k];
        snapshot.inFollow[k] = inFollow[k];
        snapshot.syncSource[k] = syncSource[k];
        snapshot.ringSource[k] = ringSource[k];
        snapshot.ringMix[k] = ringMix[k];
        everAudible[k] = everAudible[k] != 0 || (needed[k] && f.audible[k]) ? 1 : 0;
    }
}

void PALIXVoice::publishNoteStart (int n) noexcept
{
    if (publishPending == 0 || n <= 0)
        return;
    publishPending = 0;
    if (links == nullptr || links->activity == nullptr || voiceIndex < 0 || voiceIndex >= VoiceActivity::numRows)
        return;

    auto& table = *links->activity;
    auto& row = table.rows[voiceIndex];
    const bool writeRow = released == 0;
    if (writeRow)
    {
        row.sequence.fetch_add (1, std::memory_order_acq_rel);
        row.gate.store (0, std::memory_order_relaxed);
        for (auto& c : row.unisonCount)
            c.store (0, std::memory_order_relaxed);
    }
    for (int o = 0; o < 4; ++o)
    {
        const auto& op = ops[o];
        for (int u = 0; u < op.unisonCount; ++u)
        {
            const float ph = op.unisonCount < 2 ? op.phase : op.unisonPhase[std::min (u, 7)];
            const int p16 = std::clamp ((int) (ph * 65536.0f), 0, 65535);
            // The index counts on in 31 bits, a multiple of the ring size, so the ring
            // position stays continuous when it wraps.
            const auto w = (uint32_t) table.writeIndex.load (std::memory_order_relaxed) & 0x7FFFFFFFu;
            table.events[w % VoiceActivity::ringSize].store ((uint32_t) (((o * 8 + u) << 16) | p16), std::memory_order_relaxed);
            table.writeIndex.store ((int32_t) ((w + 1u) & 0x7FFFFFFFu), std::memory_order_release);
            if (writeRow && u <= 7)
            {
                row.startPhase[o * 8 + u].store ((uint16_t) p16, std::memory_order_relaxed);
                const int count = row.unisonCount[o].load (std::memory_order_relaxed);
                row.unisonCount[o].store (std::max (count, u + 1), std::memory_order_relaxed);
            }
        }
    }
    if (writeRow)
    {
        row.stamp.store (table.stampCounter.fetch_add (1, std::memory_order_acq_rel) + 1, std::memory_order_relaxed);
        row.gate.store (1, std::memory_order_relaxed);
        row.sequence.fetch_add (1, std::memory_order_release);
    }
}

void PALIXVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    juce::ScopedNoDenormals noDenormals;
    if (n <= 0)
        return;

    if (tail.remaining > 0)
        renderTail (buffer, startSample, n);
    laneClock += n;

    // Nothing more before the first note, nor for a free voice with nothing left to
    // sound (a note that ended on a sustain level near 0 would otherwise keep
    // rendering silence until the voice is reused).
    if (! (freq > 0.0f))
        return;
    if (getCurrentlyPlayingNote() < 0 && ! stillSounding())
        return;

    updateLanes();
    tone.prepareBlock (lanes.cutoffLane, n, freq);
    glideOneBlock (n);
    takeHarmonicTables();
    evaluateModulation (n);

    if (links != nullptr && links->modEnvelopesNeeded != nullptr && links->modEnvelopesNeeded->load (std::memory_order_relaxed))
    {
        refreshModEnvelopes();
        for (int j = 4; j < 7; ++j)
            env[j].advanceBlock (n);
    }
    refreshOpEnvelopes();

    BlockFrame frame;
    frame.startSample = startSample;
    frame.pitch = pitchFactor();
    setUpOperators (frame, n);
    renderSamples (frame, buffer, startSample, n);
    endOfNoteCheck();
}

void PALIXVoice::renderSamples (const BlockFrame& f, juce::AudioBuffer<float>& buffer, int startSample, int n) noexcept
{
    const float w = 1.0f / (float) std::max (1, n);

    for (int k = 0; k < 4; ++k)
    {
        if (! f.needed[k])
            continue;
        auto& op = ops[k];
        if (f.freq[k] != op.freq)
            op.unisonDirty = 1;
        op.freq = f.freq[k];
        if (op.mip == nullptr || op.freq < op.mipLow || op.freq >= op.mipHigh)
            op.pickMip (op.freq);
    }

    const SidechainCapture* sidechain = links != nullptr ? links->sidechain : nullptr;
    const BusPointers bus (buffer, startSample);

    // Block values in locals: the generators are opaque calls, so fields read
    // through references would be reloaded after every one of them.
    bool needed[4], rampAmp[4], rampPitch[4];
    bool anyAmpRamp = false, anyPitchRamp = false;
    float width[4], targetFreq[4], startFreq[4];
    for (int k = 0; k < 4; ++k)
    {
        needed[k] = f.needed[k];
        rampAmp[k] = f.interpolateAmp[k];
        rampPitch[k] = f.interpolatePitch[k];
        anyAmpRamp = anyAmpRamp || rampAmp[k];
        anyPitchRamp = anyPitchRamp || rampPitch[k];
        width[k] = f.width[k];
        targetFreq[k] = f.freq[k];
        startFreq[k] = f.startFreq[k];
    }
    const bool anySync = f.anySync, anyRing = f.anyRing, anyAudioIn = f.anyAudioIn;
    const float oldGain = f.oldVelocityGain, gainInc = f.velocityInc;
    const bool shelved = tone.active != 0;
    OpScopeTrace* const scope = scopeTrace;
    double scopeStep = scope != nullptr && sampleRate > 0.0 ? (double) freq * (double) f.pitch / sampleRate : 0.0;
    if (! std::isfinite (scopeStep))
        scopeStep = 0.0;

    // The running values: fixed for the block unless ramped. coef[m][c] is the FM
    // depth of modulator m into carrier c in radians per unit of m's raw output
    // (0 where there is no modulation).
    float level[4], outLevel[4], panL[4], panR[4], fm[4][4], coef[4][4];
    for (int k = 0; k < 4; ++k)
    {
        level[k] = f.level[k];
        outLevel[k] = f.outLevel[k];
        panL[k] = f.panL[k];
        panR[k] = f.panR[k];
        for (int c = 0; c < 4; ++c)
            fm[k][c] = f.fm[k][c];
    }
    auto updateCoefficients = [&] (int m)
    {
        for (int c = 0; c < 4; ++c)
            coef[m][c] = fm[m][c] > 0.0f ? fm[m][c] * 5.5f * level[m] : 0.0f;
    };
    for (int m = 0; m < 4; ++m)
        updateCoefficients (m);

    // Amplitude ramps as {start, change over the block}.
    struct AmpRamp
    {
        float level[2], out[2], panL[2], panR[2], fm[4][2];
    } ramp[4] {};
    for (int k = 0; k < 4; ++k)
    {
        if (! rampAmp[k])
            continue;
        ramp[k] = { { f.startLevel[k], f.level[k] - f.startLevel[k] },
                    { f.startOut[k], f.outLevel[k] - f.startOut[k] },
                    { f.startPanL[k], f.panL[k] - f.startPanL[k] },
                    { f.startPanR[k], f.panR[k] - f.startPanR[k] },
                    {} };
        for (int c = 0; c < 4; ++c)
        {
            ramp[k].fm[c][0] = f.startFm[k][c];
            ramp[k].fm[c][1] = f.fm[k][c] - f.startFm[k][c];
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const float r = (float) (i + 1);
        const float t = r * w;

        if (anyAmpRamp)
            for (int k = 0; k < 4; ++k)
            {
                if (! rampAmp[k])
                    continue;
                const auto& rk = ramp[k];
                level[k] = rk.level[0] + rk.level[1] * t;
                outLevel[k] = rk.out[0] + rk.out[1] * t;
                panL[k] = rk.panL[0] + rk.panL[1] * t;
                panR[k] = rk.panR[0] + rk.panR[1] * t;
                for (int c = 0; c < 4; ++c)
                    fm[k][c] = rk.fm[c][0] + rk.fm[c][1] * t;
                updateCoefficients (k);
            }

        const float g = oldGain + r * gainInc;

        if (anyPitchRamp && (i & 7) == 0)
        {
            const float q = std::min (1.0f, (float) (i + 8) * w);
            for (int k = 0; k < 4; ++k)
            {
                if (! rampPitch[k])
                    continue;
                auto& op = ops[k];
                const float prev = startFreq[k];
                const float fr = prev * std::pow (targetFreq[k] / std::max (prev, 0.000001f), q);
                if (fr != op.freq)
                    op.unisonDirty = 1;
                op.freq = fr;
                if (op.freq < op.mipLow || op.freq >= op.mipHigh)
                    op.pickMip (op.freq);
            }
        }

        if (anyAudioIn)
            for (int k = 0; k < 4; ++k)
            {
                if (audioIn[k] == 0)
                    continue;
                const float gain = inGainPrev[k] + (inGain[k] - inGainPrev[k]) * t;
                const float follow = inFollowPrev[k] + (inFollow[k] - inFollowPrev[k]) * t;
                readSidechain (sidechain, startSample + i, gain, follow, ops[k].inL, ops[k].inR);
            }

        if (anySync)
            applySync (ops, syncSource, needed);

        // Phase modulation from the previous sample's raw outputs (one sample of
        // delay, so the result does not depend on the operators' order).
        const float previous[4] = { ops[0].out, ops[1].out, ops[2].out, ops[3].out };
        for (int c = 0; c < 4; ++c)
        {
            if (! needed[c])
            {
                attackRamp[c] = 0;
                continue;
            }
            const float x = coef[0][c] * previous[0] + coef[1][c] * previous[1] + coef[2][c] * previous[2]
                            + coef[3][c] * previous[3];
            ops[c].nextSample (g * x);
        }

        if (anyRing)
        {
            const float o[4] = { needed[0] ? ops[0].out : 0.0f, needed[1] ? ops[1].out : 0.0f,
                                 needed[2] ? ops[2].out : 0.0f, needed[3] ? ops[3].out : 0.0f };
            for (int l = 0; l < 4; ++l)
            {
                const int s = ringSource[l];
                if (! needed[l] || s < 0)
                    continue;
                const float mix = ringMixStart[l] + (ringMix[l] - ringMixStart[l]) * t;
                const float m = mix * o[s] + (1.0f - mix);
                ops[l].out *= m;
                ops[l].outL *= m;
                ops[l].outR *= m;
            }
        }

        float left[4] = {}, right[4] = {}, scoped[4] = {};
        for (int k = 0; k < 4; ++k)
        {
            const float e = env[k].next();
            if (! needed[k])
                continue;
            scoped[k] = e * ops[k].out;
            float a = 1.0f;
            if (attackRamp[k] < attackRampLength)
            {
                a = (float) attackRamp[k] / (float) std::max (1, attackRampLength);
                ++attackRamp[k];
            }
            const float amp = outLevel[k] * a * g;
            float l = amp * ops[k].outL;
            float rr = amp * ops[k].outR;
            widthAndPan (l, rr, width[k], panL[k], panR[k]);
            left[k] = e * l;
            right[k] = e * rr;
        }

        if (scope != nullptr)
        {
            OpScopeTrace::record (*scope, scopePhase, scoped);
            scopePhase += scopeStep;
            if (scopePhase >= 1.0)
                scopePhase -= std::floor (scopePhase);
        }

        if (shelved)
            bus.addThrough (tone, i, left, right);
        else
            bus.add (i, left, right);
    }
}

bool PALIXVoice::stillSounding() const noexcept
{
    const bool anyEver = everAudible[0] || everAudible[1] || everAudible[2] || everAudible[3];
    for (int k = 0; k < 4; ++k)
    {
        const auto& e = env[k];
        const bool running = e.stage == Envelope::stageAttack || e.stage == Envelope::stageDecay || e.stage == Envelope::stageRelease
                             || (e.stage == Envelope::stageSustain && e.level >= 0.0005f);
        if ((! anyEver || everAudible[k] != 0) && running)
            return true;
    }
    return false;
}

void PALIXVoice::endOfNoteCheck() noexcept
{
    // All four envelopes idle is covered too: an idle envelope is not running.
    if (! stillSounding())
    {
        setActivityGate (0);
        clearCurrentNote();
        dropTableLinks();
    }
}

void VoiceTail::applyRing (Operator* operators, const int32_t* ringSource, const float* ringMix, const uint8_t* active) noexcept
{
    float v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = active[k] != 0 ? operators[k].out : 0.0f;
    for (int l = 0; l < 4; ++l)
    {
        const int s = ringSource[l];
        if (active[l] == 0 || s < 0 || s > 3)
            continue;
        const float m = ringMix[l] * v[s] + (1.0f - ringMix[l]);
        operators[l].out *= m;
        operators[l].outL *= m;
        operators[l].outR *= m;
    }
}

void PALIXVoice::captureTail() noexcept
{
    float s[4] {};
    bool anyAudible = false;
    for (int k = 0; k < 4; ++k)
    {
        if (snapshot.active[k] == 0)
            continue;
        const float a = attackRamp[k] < attackRampLength ? (float) attackRamp[k] / (float) std::max (1, attackRampLength) : 1.0f;
        s[k] = a * snapshot.outLevel[k] * env[k].level;
        anyAudible = anyAudible || s[k] > 0.00001f;
    }
    if (! anyAudible)
        return;

    for (int k = 0; k < 4; ++k)
    {
        tail.ops[k] = ops[k];
        tail.active[k] = snapshot.active[k];
        tail.startLevel[k] = s[k];
        tail.level[k] = snapshot.level[k];
        tail.panL[k] = snapshot.panL[k];
        tail.panR[k] = snapshot.panR[k];
        tail.audioIn[k] = snapshot.audioIn[k];
        tail.inGain[k] = snapshot.inGain[k];
        tail.inFollow[k] = snapshot.inFollow[k];
        tail.syncSource[k] = snapshot.syncSource[k];
        tail.ringSource[k] = snapshot.ringSource[k];
        tail.ringMix[k] = snapshot.ringMix[k];
    }
    for (int k = 0; k < 4; ++k)
        flipPluckHalf (k);
    for (int i = 0; i < 16; ++i)
        tail.fm[i] = snapshot.fm[i];
    tail.velocityGain = velocityGain;
    // The shelf plays on at the values it reached, its power estimates still moving.
    tail.tone = tone;
    tail.tone.gainStart = tail.tone.gain;
    tail.tone.coefStart = tail.tone.coef;
    tail.tone.gainStep = tail.tone.coefStep = 0.0f;
    tail.tone.sumIn = tail.tone.sumOut = 0.0f;
    tail.total = tail.remaining = tailLength;
}

void PALIXVoice::renderTail (juce::AudioBuffer<float>& buffer, int startSample, int n) noexcept
{
    const int m = std::min (n, tail.remaining);
    if (m <= 0)
        return;

    const BusPointers bus (buffer, startSample);
    const SidechainCapture* sidechain = links != nullptr ? links->sidechain : nullptr;
    float width[4];
    for (int k = 0; k < 4; ++k)
        width[k] = std::clamp (param (slot::width + k, 1.0f), 0.0f, 1.0f);
    const float step = 1.0f / (float) std::max (1, tail.total);
    followStoredSourcesInTail (startSample);

    bool rendered[4], anySync = false, anyRing = false;
    float coef[4][4];
    for (int k = 0; k < 4; ++k)
    {
        rendered[k] = tail.active[k] != 0;
        anySync = anySync || tail.syncSource[k] >= 0;
        anyRing = anyRing || (rendered[k] && tail.ringSource[k] >= 0);
        for (int c = 0; c < 4; ++c)
        {
            const float a = tail.fm[4 * k + c];
            coef[k][c] = a > 0.0f ? a * 5.5f * tail.level[k] : 0.0f;
        }
    }

    for (int i = 0; i < m; ++i)
    {
        const float fade = (float) tail.remaining * step;
        tail.remaining -= 1;

        if (anySync)
            applySync (tail.ops, tail.syncSource, rendered);

        const float previous[4] = { tail.ops[0].out, tail.ops[1].out, tail.ops[2].out, tail.ops[3].out };
        for (int k = 0; k < 4; ++k)
        {
            if (! rendered[k])
                continue;
            auto& op = tail.ops[k];
            if (tail.audioIn[k] != 0)
                readSidechain (sidechain, startSample + i, tail.inGain[k], tail.inFollow[k], op.inL, op.inR);
            float x = 0.0f;
            for (int j = 0; j < 4; ++j)
                if (tail.fm[4 * j + k] > 0.0f)
                    x += coef[j][k] * previous[j];
            op.nextSample (x * tail.velocityGain);
        }

        if (anyRing)
            VoiceTail::applyRing (tail.ops, tail.ringSource, tail.ringMix, tail.active);

        float left[4] = {}, right[4] = {};
        for (int k = 0; k < 4; ++k)
        {
            if (! rendered[k] || ! (tail.startLevel[k] > 0.0f))
                continue;
            const float amp = tail.startLevel[k] * tail.velocityGain * fade;
            float l = amp * tail.ops[k].outL;
            float r = amp * tail.ops[k].outR;
            widthAndPan (l, r, width[k], tail.panL[k], tail.panR[k]);
            left[k] = l;
            right[k] = r;
        }
        if (tail.tone.active != 0)
            bus.addThrough (tail.tone, i, left, right);
        else
            bus.add (i, left, right);
    }
}

} // namespace palix
