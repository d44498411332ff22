/*
 * Handles the life of one synthesiser voice outside the render loop: starting, retuning, releasing
 * and stopping notes, and preparing for a sample rate. startNote sets pitch, velocity, random
 * seeds and voicing lanes before it configures and starts the envelopes, since envelope times are
 * scaled by the lanes. stopNote either lets the envelopes release or cuts the voice, handing what
 * still sounds to the tail. Entry points that change the note, the rate or the envelope stage drop
 * the kept block set-up, so that the next block cannot repeat values worked out for the old state.
 * The atomics reached through the links, and the stamp counter here, are shared beyond the single
 * voice.
 */
#include "engine/voice/Voice.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace palix
{

namespace
{
    std::atomic<uint64_t> noteStampCounter { 0 };

    // Per voice, note and operator: a SplitMix64 finaliser folded to 32 bits.
    uint32_t operatorNoteSeed (int32_t voiceIndex, int32_t noteStarts, int op) noexcept
    {
        // Voice index, operator and note count occupy separate bit ranges (from bit 40, from bit
        // 32, and the low 32), so two operators of one note, or two voices at the same count, feed
        // different values into the mix.
        uint64_t z = ((uint64_t) (uint32_t) voiceIndex << 40) ^ (uint64_t) (uint32_t) noteStarts
                     ^ ((uint64_t) (uint32_t) op << 32);
        // Zero would pass through the shifts and multiplies below as zero; the added constant
        // prevents that for voice 0, operator 0, count 0.
        z += 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const uint32_t s = (uint32_t) (z >> 32) ^ (uint32_t) z;
        // The seed is never 0: a result that folds to 0 is replaced by a fixed value.
        return s != 0 ? s : 0x6D2B79F5u;
    }

    // Gives the unison phases a seed mixed once more from the operator's note seed, because the
    // raw seed goes to seedSources. It also never returns 0.
    uint32_t phaseSeedFrom (uint32_t s) noexcept
    {
        uint32_t t = s + 0xA2DEF59Cu;
        t = (t ^ (t >> 16)) * 0x85EBCA6Bu;
        t = (t ^ (t >> 13)) * 0xC2B2AE35u;
        t ^= t >> 16;
        return t != 0 ? t : 0x2545F491u;
    }
} // namespace

PALIXVoice::PALIXVoice (const ParamTable* p, HarmonicTableBlock* tables, ModRouteBank* bank, const VoiceLinks* l)
    : params (p), harmonicTables (tables), routeBank (bank), links (l)
{
    tone.reset();
    // Provisional settings for all seven envelopes; startNote replaces them from the parameters
    // before any attack begins.
    for (auto& e : env)
    {
        e = Envelope {};
        e.setTimes (0.005f, 0.6f, 0.8f, 0.4f);
        e.setCurves (0.0f, 0.0f, 0.0f);
    }
}

bool PALIXVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    // A disabled voice refuses every sound, so JUCE does not choose it for new notes.
    return enabled != 0 && dynamic_cast<PALIXSound*> (sound) != nullptr;
}

float PALIXVoice::noteFrequency (int midiNote) const noexcept
{
    const float a4 = param (slot::a4Hz, 440.0f);
    const float oct = param (slot::masterOct, 0.0f);
    const float semi = param (slot::masterSemi, 0.0f);
    // With the defaults note 69 gives 440 Hz. With masterOct at 1, note 57 gives the same: (12 + 0
    // + 57 - 69) / 12 = 0.
    return a4 * std::pow (2.0f, (12.0f * oct + semi + (float) midiNote - 69.0f) / 12.0f);
}

float PALIXVoice::velocityCurve (float v) const noexcept
{
    const float c = std::clamp (param (slot::velCurve, 0.0f), -1.0f, 1.0f);
    const float s = std::clamp (param (slot::velSens, 1.0f), 0.0f, 1.0f);
    // The curve sets the exponent, from about 0.35 at -1 through 1 at 0 to about 2.83 at 1.
    // Velocity 0.5 at curve 1 becomes about 0.14; with sensitivity 0.5 the gain is then (0.14 - 1)
    // * 0.5 + 1 = 0.57.
    const float shaped = std::pow (std::clamp (v, 0.0f, 1.0f), std::exp2 (1.5f * c));
    return (shaped - 1.0f) * s + 1.0f;
}

void PALIXVoice::refreshOpEnvelopes() noexcept
{
    float times[4][4], curves[4][3];
    for (int k = 0; k < 4; ++k)
    {
        times[k][0] = param (slot::ampAttack + k, 0.001f);
        times[k][1] = param (slot::ampDecay + k, 1.0f);
        times[k][2] = param (slot::ampSustain + k, 1.0f);
        times[k][3] = param (slot::ampRelease + k, 0.015f);
        curves[k][0] = param (slot::ampACurve + k, 0.0f);
        curves[k][1] = param (slot::ampDCurve + k, 0.0f);
        curves[k][2] = param (slot::ampRCurve + k, 0.0f);
    }
    // The values are gathered unscaled, because applyOpEnvelopes multiplies by the lanes' envelope
    // scale; scaling here as well would apply it twice.
    applyOpEnvelopes (times, curves);
}

void PALIXVoice::applyOpEnvelopes (const float (*times)[4], const float (*curves)[3]) noexcept
{
    const float envScale = lanes.envScale;
    for (int k = 0; k < 4; ++k)
    {
        auto& e = env[k];
        // Sustain is a level, not a time, so it stays out of the scaling.
        e.setTimes (times[k][0] * envScale, times[k][1] * envScale, times[k][2], times[k][3] * envScale);
        e.setCurves (curves[k][0], curves[k][1], curves[k][2]);
    }
}

void PALIXVoice::refreshModEnvelopes() noexcept
{
    const float envScale = lanes.envScale;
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
    // Counted before use, so the first note after a reset to 0 passes 1 to the generators.
    noteCount += 1;
    for (int g = 0; g < 4; ++g)
        modState[g].reseedForNote (voiceIndex, noteCount, g);
}

float PALIXVoice::currentPressure() const noexcept
{
    float p = param (slot::channelPressure, 0.0f);
    // The note number indexes a table of 128 entries, hence the range check. A non-finite poly
    // value is ignored and the channel pressure stands.
    if (links != nullptr && links->polyPressure != nullptr && note >= 0 && note < 128)
    {
        const float poly = links->polyPressure[note].load (std::memory_order_relaxed);
        if (std::isfinite (poly))
            p = std::max (p, poly);
    }
    return p;
}

float PALIXVoice::drawNoteRandom (int midiNote) noexcept
{
    // fetch_add returns the count before the increment, so voices drawing from the shared counter
    // get different counts until it wraps. Without a counter every draw uses 0.
    const int32_t counter = links != nullptr && links->noteCounter != nullptr
                                ? links->noteCounter->fetch_add (1, std::memory_order_relaxed)
                                : 0;
    const float d = param (slot::rndDist, 0.0f);
    // Clamping before rounding keeps lround within range for huge values; the second clamp leaves
    // law 0, 1 or 2. For example 1.5 rounds to 2, and -3 ends as 0.
    const int law = std::clamp ((int) std::lround (std::clamp (d, -10.0f, 10.0f)), 0, 2);
    return noteSourceRandom (law, midiNote, (uint32_t) counter);
}

void PALIXVoice::responseInputs (float out[3]) const noexcept
{
    out[0] = velocity;

    const float centre = param (slot::noteCentre, 60.0f);
    const float range = param (slot::noteRange, 10.0f);
    KeyRange keys;
    // An absent parameter is passed as null rather than as the fallback in the local. The pointers
    // refer to locals, so `keys` must not outlive this call.
    keys.centre = hasParam (params, slot::noteCentre) ? &centre : nullptr;
    keys.range = hasParam (params, slot::noteRange) ? &range : nullptr;
    // With the switch on, the source follows the fractional pitch of a running glide; otherwise it
    // jumps to the new key at once.
    out[1] = param (slot::noteGlide, 0.0f) > 0.5f ? keys.valueOfPitch (glidedNote) : keys.valueOfNote (sourceNote);

    out[2] = param (slot::atSmooth, 0.0f) > 0.0f ? pressureSmoothed : currentPressure();
}

void PALIXVoice::computeNoteSources (float out[4]) const noexcept
{
    const ModCurve* curves = links != nullptr ? links->curves : nullptr;
    auto shaped = [curves] (int curve, float x) { return curves != nullptr ? curves[curve].lookup (x) : x; };

    float in[3];
    responseInputs (in);
    const float velMin = param (slot::velMin, 0.0f);
    const float velMax = param (slot::velMax, 1.0f);
    // Only VEL is mapped onto a range: with limits 0.2 and 0.8 a shaped 0.5 gives 0.5. A minimum
    // above the maximum turns the response upside down.
    out[0] = velMin + (velMax - velMin) * shaped (0, in[0]);
    out[1] = shaped (1, in[1]);
    out[2] = shaped (2, in[2]);
    out[3] = param (slot::rndSmooth, 0.0f) > 0.0f ? rndSmoothed : rnd;
}

VoicingParams PALIXVoice::voicingParams (float* values, float* table) const noexcept
{
    // values: the nine voicing parameters in slot order; table: 64 floats.
    VoicingParams v;
    // The order must match the consecutive slots from voicingOn, since index i picks both the slot
    // and the field. The result points into the caller's `values` and `table`, which must live as
    // long as it is used.
    const float** fields[9] = { &v.on, &v.analog, &v.detune, &v.cutoff, &v.env, &v.fm, &v.glide, &v.drift, &v.seed };
    for (int i = 0; i < 9; ++i)
    {
        if (! hasParam (params, slot::voicingOn + i))
            continue;
        values[i] = param (slot::voicingOn + i, 0.0f);
        *fields[i] = values + i;
    }
    if (links != nullptr && links->voicingTable != nullptr)
    {
        // The table is read only while voicing is on; switched off, its copy is left
        // unfilled.
        if (v.on != nullptr && *v.on > 0.5f)
            for (int i = 0; i < VoicingTable::kEntries; ++i)
                table[i] = links->voicingTable[i].load (std::memory_order_relaxed);
        v.table = table;
    }
    return v;
}

void PALIXVoice::updateLanes() noexcept
{
    float values[9] {}, table[VoicingTable::kEntries];
    // Dividing the lane clock by the rate turns samples into seconds; the lower bound of 1 avoids
    // a division by zero after a rate of 0 was set.
    takeLanes (computeVoiceLanes (voicingParams (values, table), voiceIndex, laneClock / std::max (sampleRate, 1.0)));
}

void PALIXVoice::neutralLanes() noexcept
{
    takeLanes (VoiceLanes {});
}

void PALIXVoice::takeLanes (const VoiceLanes& next) noexcept
{
    // The old cents and FM scale must be saved before `lanes` is overwritten, or the flags below
    // would compare the new values with themselves. Any difference counts, however small: cents
    // going from 0 to 3 set the flag, and the same 3 in the next block clears it.
    for (int k = 0; k < 4; ++k)
        prevCents[k] = lanes.cents[(size_t) k];
    prevFmScale = lanes.fmScale;
    lanes = next;
    fmScaleChanged = lanes.fmScale != prevFmScale ? 1 : 0;
    for (int k = 0; k < 4; ++k)
        centsChanged[k] = lanes.cents[(size_t) k] != prevCents[k] ? 1 : 0;
}

void PALIXVoice::resetLanes() noexcept
{
    laneClock = 0.0;
    lanes = VoiceLanes {};
    for (int k = 0; k < 4; ++k)
    {
        prevCents[k] = 0.0f;
        centsChanged[k] = 0;
    }
    // A scale of 1 matches neutral lanes, so the reset itself is not reported as a change.
    prevFmScale = 1.0f;
    fmScaleChanged = 0;
    tone.reset();
}

void PALIXVoice::restAfterHardReset() noexcept
{
    forgetSetUp();
    tail.remaining = 0;
    resetLanes();
    noteCount = 0;
    // Operator seeds depend on this count, so after a hard reset each voice runs through the same
    // seeds again from its first note.
    noteStarts = 0;
    hardStopped = 0;
}

void PALIXVoice::setCurrentPlaybackSampleRate (double newRate)
{
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);
    sampleRate = newRate;
    forgetSetUp();
    if (newRate > 0.0)
        tone.setSampleRate (newRate);

    resetLanes();
    noteCount = 0;
    // Written as a negation so that a NaN rate also leaves here, before lengths are computed from
    // it.
    if (! (newRate > 0.0))
    {
        tail.remaining = 0;
        return;
    }

    const float sr = (float) newRate;
    grainWindows(); // built here, before any audio block needs them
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

    preparePluckMemory();

    for (auto& e : env)
        e.setSampleRate (sr);
    // Ramp lengths in samples, never below 8. At 44100 Hz they are 30 for the attack, 220 for
    // velocity and 220 for the tail; at 8000 Hz the attack would be 5 and is raised to 8.
    attackRampLength = std::max (8, (int) std::floor (0.0007 * newRate));
    velocityRampLength = std::max (8, (int) std::floor (0.005 * newRate));
    tailLength = std::max (8, (int) std::floor (0.005f * sr));
    tail.remaining = 0;
}

void PALIXVoice::startNote (int midiNoteNumber, float vel, juce::SynthesiserSound*, int wheel)
{
    forgetSetUp();
    updateLanes();
    tone.reset();

    note = midiNoteNumber;
    targetFreq = noteFrequency (midiNoteNumber);

    // Only a note that follows a hard stop keeps the old frequency and glides from it. Any other
    // start jumps to its own pitch, which makes the glide start equal its target.
    if (! (hardStopped != 0 && freq > 0.0f))
    {
        freq = targetFreq;
        glidedNote = (float) midiNoteNumber;
    }
    glideStartFreq = freq;
    glideElapsed = 0.0f;
    hardStopped = 0;
    glideStartNote = glidedNote;

    // Target and running gain are set together, so a fresh note has no velocity ramp;
    // retriggerLegato moves only the target.
    velocityTarget = velocityGain = velocityCurve (vel);
    // Maps the 14-bit wheel around its centre: 0 gives -1, 8192 gives 0 and 16383 just under 1.
    pitchWheel = (float) (wheel - 8192) / 8192.0f;
    velocity = std::clamp (vel, 0.0f, 1.0f);
    sourceNote = midiNoteNumber;
    rnd = rndSmoothed = drawNoteRandom (midiNoteNumber);
    pressurePrimed = 0;

    for (int k = 0; k < 4; ++k)
    {
        // Degrees become cycles, so 90 gives 0.25; wrapPhase handles values outside one turn.
        ops[k].startPhase = wrapPhase (param (slot::phase + k, 0.0f) / 360.0f);
        ops[k].phaseRandom = std::clamp (param (slot::phaserand + k, 0.0f), 0.0f, 1.0f);
    }

    // Must advance before the seeds are made, otherwise a voice would start consecutive notes with
    // the same seeds.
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
    {
        ringPrimed[k] = 0;
        audioInPrimed[k] = 0;
        wasActive[k] = 0;
    }
    publishPending = links != nullptr && links->activity != nullptr ? 1 : 0;
    holdPitch = 0;
    mpeFrozen = 0;
    mpePrimed = 0;
    mpeCached = 0;

    for (int k = 0; k < 4; ++k)
        ops[k].seedSources (seeds[k]);
    scopePhase = 0.0;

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
    // The counter is shared by all voices, so a larger stamp means a later start. The added 1
    // keeps stamps of started notes above the initial 0.
    stamp = noteStampCounter.fetch_add (1, std::memory_order_relaxed) + 1;
}

void PALIXVoice::retriggerLegato (int midiNote, float vel) noexcept
{
    forgetSetUp();
    note = midiNote;
    targetFreq = noteFrequency (midiNote);
    velocityTarget = velocityCurve (vel);
    velocity = std::clamp (vel, 0.0f, 1.0f);
    sourceNote = midiNote;
    // Whether a legato note draws a new random value is decided after rounding: 0.4 keeps the old
    // one, 0.5 draws. rndSmoothed is left alone, whereas startNote sets both.
    if (std::lround (std::clamp (param (slot::rndWhen, 0.0f), -10.0f, 10.0f)) > 0)
        rnd = drawNoteRandom (midiNote);
    // The glide restarts from wherever the pitch is now, so a legato note arriving in the middle
    // of a glide causes no jump.
    glideStartFreq = freq;
    glideStartNote = glidedNote;
    glideElapsed = 0.0f;
    holdPitch = 1;
}

void PALIXVoice::setActivityGate (int32_t gate) noexcept
{
    // The release store lets a reader that loads this gate with acquire order also see what this
    // thread wrote before it.
    if (links != nullptr && links->activity != nullptr && voiceIndex >= 0 && voiceIndex < VoiceActivity::numRows)
        links->activity->rows[voiceIndex].gate.store (gate, std::memory_order_release);
}

int PALIXVoice::mpeChannel() noexcept
{
    if (param (slot::perNoteChannels, 0.0f) <= 0.5f)
        return 0;
    // stopNote freezes the channel, so a released note keeps the one last found even if JUCE's
    // channel state changes. startNote clears both, hence a note released before any lookup yields
    // 0.
    if (mpeFrozen != 0)
        return mpeCached;
    // A channel recorded at note on wins; only when it is below 1 does the search take the lowest
    // channel from 2 to 16 that the voice plays on.
    int c = mpeNoteChannel;
    for (int ch = 2; c < 1 && ch <= 16; ++ch)
        if (isPlayingChannel (ch))
            c = ch;
    // Channel 1 is the master channel; a channel number beyond 16 names no channel.
    mpeCached = c < 2 || c > 16 ? 0 : c;
    return mpeCached;
}

void PALIXVoice::stopNote (float, bool allowTailOff)
{
    setActivityGate (0);
    forgetSetUp();
    released = 1;
    mpeFrozen = 1;
    if (allowTailOff)
    {
        for (int k = 0; k < 4; ++k)
            env[k].noteOff();
        // Picks up the current release times and lane scale before the modulation envelopes enter
        // their release.
        refreshModEnvelopes();
        for (int j = 4; j < 7; ++j)
            env[j].noteOff();
        // The JUCE note is not cleared here, so the voice stays occupied while its release sounds.
        return;
    }

    // Only a voice that still plays hands its operators to a tail: a free voice stopped
    // rendering when it ended, so its operators may point at tables released since.
    if (getCurrentlyPlayingNote() >= 0 || stillSounding())
        captureTail();
    publishPending = 0;
    // Read by the next startNote, which then glides from the frequency this note had reached.
    hardStopped = 1;
    // The envelopes stop only after the tail was captured, since both the test for a sounding
    // voice and the capture depend on the state before the cut.
    for (auto& e : env)
        e.stop();
    clearCurrentNote();
    dropTableLinks();
}

void PALIXVoice::dropTableLinks() noexcept
{
    // A free voice renders nothing and so no longer follows the table store; the next
    // note starts its readers afresh.
    forgetSetUp();
    for (auto& op : ops)
        op.wavetable.reset();
}

void PALIXVoice::forceRelease() noexcept
{
    // The JUCE note stays set, so the voice remains occupied during the fade.
    forgetSetUp();
    for (auto& e : env)
        e.forceRelease();
}

void PALIXVoice::pitchWheelMoved (int newPitchWheelValue)
{
    // The kept set-up is not dropped here, because it is checked against each block's pitch factor
    // before being reused.
    pitchWheel = (float) (newPitchWheelValue - 8192) / 8192.0f;
}

} // namespace palix
