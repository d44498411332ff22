#include "engine/voice/Voice.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace palix
{

namespace
{
    std::atomic<uint64_t> noteStampCounter { 0 };

    int nearest (float v) noexcept { return (int) std::lround (v); }

    // Per voice, note and operator: a SplitMix64 finaliser folded to 32 bits.
    uint32_t operatorNoteSeed (int32_t voiceIndex, int32_t noteStarts, int op) noexcept
    {
        uint64_t z = ((uint64_t) (uint32_t) voiceIndex << 40) ^ (uint64_t) (uint32_t) noteStarts
                     ^ ((uint64_t) (uint32_t) op << 32);
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const uint32_t s = (uint32_t) (z >> 32) ^ (uint32_t) z;
        return s != 0 ? s : 0x6D2B79F5u;
    }

    uint32_t phaseSeedFrom (uint32_t s) noexcept
    {
        uint32_t t = s + 0xA2DEF59Cu;
        t = (t ^ (t >> 16)) * 0x85EBCA6Bu;
        t = (t ^ (t >> 13)) * 0xC2B2AE35u;
        t ^= t >> 16;
        return t != 0 ? t : 0x2545F491u;
    }
} // namespace

PALIXVoice::PALIXVoice (const ParamTable* p, HarmonicTableBlock* tables)
    : params (p), harmonicTables (tables)
{
    for (auto& e : env)
    {
        e = Envelope {};
        e.setTimes (0.005f, 0.6f, 0.8f, 0.4f);
        e.setCurves (0.0f, 0.0f, 0.0f);
    }
}

bool PALIXVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return enabled != 0 && dynamic_cast<PALIXSound*> (sound) != nullptr;
}

float PALIXVoice::noteFrequency (int midiNote) const noexcept
{
    const float a4 = param (slot::a4Hz, 440.0f);
    const float oct = param (slot::masterOct, 0.0f);
    const float semi = param (slot::masterSemi, 0.0f);
    return a4 * std::pow (2.0f, (12.0f * oct + semi + (float) midiNote - 69.0f) / 12.0f);
}

float PALIXVoice::velocityCurve (float v) const noexcept
{
    const float c = std::clamp (param (slot::velCurve, 0.0f), -1.0f, 1.0f);
    const float s = std::clamp (param (slot::velSens, 1.0f), 0.0f, 1.0f);
    const float shaped = std::pow (std::clamp (v, 0.0f, 1.0f), std::exp2 (1.5f * c));
    return (shaped - 1.0f) * s + 1.0f;
}

void PALIXVoice::refreshOpEnvelopes() noexcept
{
    constexpr float envScale = 1.0f; // the voicing lane's scale, neutral until lanes exist
    for (int k = 0; k < 4; ++k)
    {
        auto& e = env[k];
        e.setTimes (param (slot::ampAttack + k, 0.001f) * envScale, param (slot::ampDecay + k, 1.0f) * envScale,
                    param (slot::ampSustain + k, 1.0f), param (slot::ampRelease + k, 0.015f) * envScale);
        e.setCurves (param (slot::ampACurve + k, 0.0f), param (slot::ampDCurve + k, 0.0f),
                     param (slot::ampRCurve + k, 0.0f));
    }
}

void PALIXVoice::refreshModEnvelopes() noexcept
{
    constexpr float envScale = 1.0f;
    for (int j = 0; j < 3; ++j)
    {
        auto& e = env[4 + j];
        e.setTimes (param (slot::modAttack + j, 0.002f) * envScale, param (slot::modDecay + j, 0.5f) * envScale,
                    param (slot::modSustain + j, 1.0f), param (slot::modRelease + j, 0.02f) * envScale);
        e.setCurves (param (slot::modACurve + j, 0.0f), param (slot::modDCurve + j, 0.0f),
                     param (slot::modRCurve + j, 0.0f));
    }
}

void PALIXVoice::reseedForNote() noexcept
{
    noteCount += 1;
}

void PALIXVoice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);
    sampleRate = newRate;
    noteCount = 0;
    if (! (newRate > 0.0))
        return;

    const float sr = (float) newRate;
    for (int k = 0; k < 4; ++k)
    {
        auto& op = ops[k];
        op.sampleRate = sr;
        op.unisonDirty = 1;
        op.syncOffset = -1.0f;
        op.phaseSeed = 0xCAFEF00Du;
        op.randomiseUnisonPhases();
        op.startPhaseUsed = op.unisonStart[0];
        op.phase = op.syncPhase = op.unisonCount == 1 ? op.unisonStart[0] : op.startPhase;
        op.out = op.outL = op.outR = 0.0f;
        op.pickMip (op.freq);
        if (harmonicTables != nullptr)
            op.installTable (harmonicTables->currentTable (k));
    }

    for (auto& e : env)
        e.setSampleRate (sr);
    attackRampLength = std::max (8, (int) std::floor (0.0007 * newRate));
    velocityRampLength = std::max (8, (int) std::floor (0.005 * newRate));
    tailLength = std::max (8, (int) std::floor (0.005f * sr));
}

void PALIXVoice::startNote (int midiNoteNumber, float vel, juce::SynthesiserSound*, int wheel)
{
    note = midiNoteNumber;
    targetFreq = noteFrequency (midiNoteNumber);

    if (! (hardStopped != 0 && freq > 0.0f))
    {
        freq = targetFreq;
        glidedNote = (float) midiNoteNumber;
    }
    glideStartFreq = freq;
    glideElapsed = 0.0f;
    hardStopped = 0;
    glideStartNote = glidedNote;

    velocityTarget = velocityGain = velocityCurve (vel);
    pitchWheel = (float) (wheel - 8192) / 8192.0f;
    velocity = std::clamp (vel, 0.0f, 1.0f);
    sourceNote = midiNoteNumber;

    for (int k = 0; k < 4; ++k)
    {
        ops[k].startPhase = wrapPhase (param (slot::phase + k, 0.0f) / 360.0f);
        ops[k].phaseRandom = std::clamp (param (slot::phaserand + k, 0.0f), 0.0f, 1.0f);
    }

    noteStarts += 1;
    uint32_t seeds[4];
    for (int k = 0; k < 4; ++k)
    {
        seeds[k] = operatorNoteSeed (voiceIndex, noteStarts, k);
        ops[k].phaseSeed = phaseSeedFrom (seeds[k]);
    }

    for (auto& op : ops)
        op.resetForNote();

    released = 0;
    for (int k = 0; k < 4; ++k)
        ops[k].seedSources (seeds[k]);

    reseedForNote();
    refreshOpEnvelopes();
    for (int k = 0; k < 4; ++k)
        env[k].startAttack();
    refreshModEnvelopes();
    for (int j = 4; j < 7; ++j)
        env[j].startAttackFromZero();

    for (int k = 0; k < 4; ++k)
    {
        attackRamp[k] = 0;
        everAudible[k] = 0;
    }
    stamp = noteStampCounter.fetch_add (1, std::memory_order_relaxed) + 1;
}

void PALIXVoice::retriggerLegato (int midiNote, float vel) noexcept
{
    note = midiNote;
    targetFreq = noteFrequency (midiNote);
    velocityTarget = velocityCurve (vel);
    velocity = std::clamp (vel, 0.0f, 1.0f);
    sourceNote = midiNote;
    glideStartFreq = freq;
    glideStartNote = glidedNote;
    glideElapsed = 0.0f;
}

void PALIXVoice::stopNote (float, bool allowTailOff)
{
    released = 1;
    if (allowTailOff)
    {
        for (int k = 0; k < 4; ++k)
            env[k].noteOff();
        refreshModEnvelopes();
        for (int j = 4; j < 7; ++j)
            env[j].noteOff();
        return;
    }

    hardStopped = 1;
    for (auto& e : env)
        e.stop();
    clearCurrentNote();
}

void PALIXVoice::forceRelease() noexcept
{
    for (auto& e : env)
        e.forceRelease();
}

void PALIXVoice::pitchWheelMoved (int newPitchWheelValue)
{
    pitchWheel = (float) (newPitchWheelValue - 8192) / 8192.0f;
}

float PALIXVoice::pitchFactor() const noexcept
{
    const float b = std::clamp (param (slot::wheelPitch, 0.0f) + pitchWheel, -1.0f, 1.0f);
    int range = std::clamp (nearest (param (slot::bendRange, 2.0f)), 1, 24);
    if (param (slot::bendSplit, 0.0f) > 0.5f && hasParam (params, slot::bendUp) && hasParam (params, slot::bendDown))
        range = std::clamp (nearest (b >= 0.0f ? param (slot::bendUp, 2.0f) : param (slot::bendDown, 2.0f)), 0, 24);
    return std::exp2 (b * (float) range / 12.0f);
}

float PALIXVoice::operatorFrequency (int k, float pitch) const noexcept
{
    const int tune = nearest (param (slot::tune + k, 0.0f));
    if (tune == 1)
    {
        const float st = std::clamp ((float) (12 * nearest (param (slot::oct + k, 0.0f)) + nearest (param (slot::semi + k, 0.0f))),
                                     -60.0f, 60.0f);
        const float cents = std::clamp (param (slot::semifine + k, 0.0f), -1.0f, 1.0f);
        return std::exp2 ((0.5f * cents + st) / 12.0f) * freq * pitch;
    }
    if (tune == 2)
    {
        static constexpr float multipliers[6] = { 0.0f, 0.001f, 0.01f, 0.1f, 1.0f, 10.0f };
        const int m = std::clamp (nearest (param (slot::multi + k, 0.0f)), 0, 5);
        return std::clamp (param (slot::freq + k, 0.0f), 10.0f, 2000.0f) * multipliers[m];
    }

    const int x = nearest (std::clamp ((float) nearest (param (slot::coarse + k, 0.0f)), -2.0f, 24.0f));
    const float ratio = x <= -2 ? 0.25f : (x <= -1 ? 0.5f : (x < 1 ? 1.0f : (float) x));
    const float fine = std::clamp (param (slot::fine + k, 0.0f), 0.0f, 1.0f);
    return (std::min (ratio, 1.0f) * fine + ratio) * freq * pitch;
}

void PALIXVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    juce::ScopedNoDenormals noDenormals;

    if (! (freq > 0.0f) || n <= 0)
        return;

    // A voice with no note and silent envelopes adds nothing.
    if (getCurrentlyPlayingNote() < 0 && env[0].isIdle() && env[1].isIdle() && env[2].isIdle() && env[3].isIdle())
        return;

    const float sr = (float) sampleRate;

    // Glide, once per block.
    if (glideTime <= 0.0f || glideStartFreq <= 0.0f)
    {
        freq = targetFreq;
        glidedNote = (float) sourceNote;
    }
    else if (freq != targetFreq)
    {
        glideElapsed += (float) n / sr;
        const float t = std::clamp (glideElapsed / glideTime, 0.0f, 1.0f);
        if (t >= 1.0f)
        {
            freq = targetFreq;
            glidedNote = (float) sourceNote;
        }
        else
        {
            const float p = std::abs (glideCurve) >= 0.0001f ? std::expm1 (5.0f * glideCurve * t) / std::expm1 (5.0f * glideCurve) : t;
            freq = glideStartFreq * std::pow (targetFreq / glideStartFreq, p);
            glidedNote = glideStartNote + ((float) sourceNote - glideStartNote) * p;
        }
    }
    else
    {
        glidedNote = (float) sourceNote;
    }

    if (harmonicTables != nullptr)
        for (int k = 0; k < 4; ++k)
            ops[k].installTable (harmonicTables->currentTable (k));

    refreshOpEnvelopes();
    const float pitch = pitchFactor();

    // Activity: switched on and either audible or modulating another operator.
    bool on[4], needed[4];
    for (int k = 0; k < 4; ++k)
    {
        on[k] = ! hasParam (params, slot::on + k) || param (slot::on + k, 1.0f) > 0.5f;
        bool wanted = std::clamp (param (slot::out + k, 0.0f), 0.0f, 1.0f) > 0.0001f;
        for (int j = 0; j < 4 && ! wanted; ++j)
            if (j != k && std::clamp (param (slot::fmAmount (k, j), 0.0f), 0.0f, 1.0f) > 0.0001f)
                wanted = true;
        needed[k] = on[k] && wanted;
    }

    // Hard-sync masters of rendered operators are rendered too.
    bool anySync = false;
    bool visited[4] = { false, false, false, false };
    for (int k = 0; k < 4; ++k)
        syncSource[k] = -1;
    for (int pass = 0; pass < 4; ++pass)
    {
        bool added = false;
        for (int l = 0; l < 4; ++l)
        {
            if (! needed[l] || visited[l])
                continue;
            visited[l] = true;
            const int s = nearest (param (slot::sync + l, 0.0f)) - 1;
            if (s >= 0 && s <= 3 && s != l && on[s])
            {
                syncSource[l] = s;
                added = added || ! needed[s];
                needed[s] = true;
                anySync = true;
            }
        }
        if (! added)
            break;
    }
    for (int k = 0; k < 4; ++k)
        ops[k].syncTrack = 0;
    for (int k = 0; k < 4; ++k)
        if (syncSource[k] >= 0)
            ops[syncSource[k]].syncTrack = 1;

    float opFreq[4] {}, level[4] {}, outLevel[4] {}, panL[4] {}, panR[4] {}, width[4] {};
    for (int k = 0; k < 4; ++k)
    {
        auto& op = ops[k];
        if (! needed[k])
        {
            op.oldMip = nullptr;
            op.xfadePos = 1.0f;
            continue;
        }

        op.setUnison (nearest (param (slot::uni + k, 1.0f)), std::clamp (param (slot::det + k, 0.0f), 0.0f, 1.0f));
        float f = operatorFrequency (k, pitch);
        if (! std::isfinite (f))
            f = 0.0f;
        opFreq[k] = f;

        const float kt = std::exp2 (param (slot::keytrack + k, 0.0f) * (float) (note - 69) / 12.0f);
        level[k] = std::clamp (param (slot::level + k, 0.0f), 0.0f, 1.0f) * kt;
        const float p = std::clamp (param (slot::pan + k, 0.0f), -1.0f, 1.0f);
        panL[k] = p > 0.0f ? 1.0f - p : 1.0f;
        panR[k] = p < 0.0f ? 1.0f + p : 1.0f;
        outLevel[k] = std::clamp (param (slot::out + k, 0.0f), 0.0f, 1.0f) * kt;
        width[k] = std::clamp (param (slot::width + k, 1.0f), 0.0f, 1.0f);

        // Fade out between 0.45 and 0.5 of the sample rate rather than alias.
        const float g = std::clamp ((0.5f * sr - f) / (0.05f * sr), 0.0f, 1.0f);
        if (g < 1.0f)
        {
            level[k] *= g;
            outLevel[k] *= g;
        }
        everAudible[k] = everAudible[k] != 0 || outLevel[k] > 0.0f;
    }

    // Velocity ramp: at most 1 per velocityRampLength samples.
    const float oldGain = velocityGain;
    const float maxStep = (float) n / (float) std::max (1, velocityRampLength);
    velocityGain += std::clamp (velocityTarget - velocityGain, -maxStep, maxStep);
    const float gainInc = (velocityGain - oldGain) / (float) std::max (1, n);

    float fm[4][4] {};
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
            if (needed[m] && needed[c])
                fm[m][c] = std::clamp (param (m == c ? slot::fb + m : slot::fmAmount (m, c), 0.0f), 0.0f, 1.0f);

    for (int k = 0; k < 4; ++k)
    {
        if (! needed[k])
            continue;
        auto& op = ops[k];
        if (opFreq[k] != op.freq)
            op.unisonDirty = 1;
        op.freq = opFreq[k];
        if (op.mip == nullptr || op.freq < op.mipLow || op.freq >= op.mipHigh)
            op.pickMip (op.freq);
    }

    const int numChannels = buffer.getNumChannels();
    float* channels[8] {};
    for (int c = 0; c < std::min (numChannels, 8); ++c)
        channels[c] = buffer.getWritePointer (c, startSample);
    const bool separateBuses = numChannels >= 8;

    for (int i = 0; i < n; ++i)
    {
        const float g = oldGain + (float) (i + 1) * gainInc;

        if (anySync)
        {
            float offsets[4];
            for (int k = 0; k < 4; ++k)
                offsets[k] = ops[k].syncOffset;
            for (int l = 0; l < 4; ++l)
                if (needed[l] && syncSource[l] >= 0 && offsets[syncSource[l]] >= 0.0f)
                    ops[l].syncRestart (offsets[syncSource[l]]);
        }

        float previous[4];
        for (int k = 0; k < 4; ++k)
            previous[k] = ops[k].out;
        for (int c = 0; c < 4; ++c)
        {
            if (! needed[c])
            {
                attackRamp[c] = 0;
                continue;
            }
            float x = 0.0f;
            for (int m = 0; m < 4; ++m)
                if (fm[m][c] > 0.0f)
                    x += fm[m][c] * 5.5f * previous[m] * level[m];
            ops[c].nextSample (g * x);
        }

        float sumL = 0.0f, sumR = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float e = env[k].next();
            if (! needed[k])
                continue;

            float a = 1.0f;
            if (attackRamp[k] < attackRampLength)
            {
                a = (float) attackRamp[k] / (float) std::max (1, attackRampLength);
                ++attackRamp[k];
            }
            float l = outLevel[k] * a * g * ops[k].outL;
            float r = outLevel[k] * a * g * ops[k].outR;
            if (width[k] < 1.0f)
            {
                const float mid = (l + r) * 0.5f;
                const float side = (l - r) * 0.5f * width[k];
                l = mid + side;
                r = mid - side;
            }
            const float busL = panL[k] * l + (1.0f - panR[k]) * r;
            const float busR = panR[k] * r + (1.0f - panL[k]) * l;

            if (separateBuses)
            {
                channels[2 * k][i] += e * busL;
                channels[2 * k + 1][i] += e * busR;
            }
            else
            {
                sumL += e * busL;
                sumR += e * busR;
            }
        }
        if (! separateBuses)
        {
            if (channels[0] != nullptr)
                channels[0][i] += sumL;
            if (channels[1] != nullptr)
                channels[1][i] += sumR;
        }
    }

    endOfNoteCheck();
}

void PALIXVoice::endOfNoteCheck() noexcept
{
    const bool anyEver = everAudible[0] || everAudible[1] || everAudible[2] || everAudible[3];
    bool allIdle = true, anySounding = false;
    for (int k = 0; k < 4; ++k)
    {
        const auto& e = env[k];
        allIdle = allIdle && e.isIdle();
        const bool running = e.stage == Envelope::stageAttack || e.stage == Envelope::stageDecay || e.stage == Envelope::stageRelease
                             || (e.stage == Envelope::stageSustain && e.level >= 0.0005f);
        if ((! anyEver || everAudible[k] != 0) && running)
            anySounding = true;
    }
    if ((allIdle || ! anySounding) && getCurrentlyPlayingNote() >= 0)
        clearCurrentNote();
}

} // namespace palix
