#include "processor/BlockCache.h"
#include "processor/StealableSynth.h"

#include <algorithm>
#include <cmath>

namespace
{
    float valueOr (const std::atomic<float>* p, float fallback) noexcept
    {
        if (p == nullptr)
            return fallback;
        const float v = p->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : fallback;
    }

    bool isNoteOn (const juce::MidiMessage& m) noexcept { return m.isNoteOn(); }
    bool isSplitEvent (const juce::MidiMessage& m) noexcept
    {
        return m.isNoteOn() || m.isNoteOff() || m.isSustainPedalOn() || m.isSustainPedalOff()
            || m.isAllNotesOff() || m.isAllSoundOff();
    }

    // The largest envelope level of the operators the voice marks as sounding (all four
    // when it marks none).
    float soundingLevel (const palix::PALIXVoice& v) noexcept
    {
        const bool anyMarked = v.everAudible[0] || v.everAudible[1] || v.everAudible[2] || v.everAudible[3];
        float level = 0.0f;
        for (int k = 0; k < 4; ++k)
            if (! anyMarked || v.everAudible[k])
                level = std::max (level, v.env[k].level);
        return level;
    }

    // A voice beyond the polyphony fades with its release times: every running envelope
    // enters its release, and when the voice has just been disabled one that was already
    // releasing restarts its release from where it is (with the current release time),
    // unless it has almost finished or is in a short straight fade. The restart happens
    // once: restarting it every sub-block would stretch the fade without end on a
    // slow-starting release curve.
    void letVoiceGo (palix::PALIXVoice& v, bool justDisabled) noexcept
    {
        for (auto& e : v.env)
        {
            if (e.stage == palix::Envelope::stageIdle)
                continue;
            if (e.stage != palix::Envelope::stageRelease)
            {
                e.noteOff();
                continue;
            }
            if (justDisabled && e.level > 0.005f && e.linearRelease == 0)
            {
                e.start = e.level;
                e.pos = 0.0f;
                e.segmentTime = e.release;
                e.stepValid = 0;
            }
        }
    }
} // namespace

PALIXAudioProcessor::VoiceSettings PALIXAudioProcessor::readVoiceSettings() noexcept
{
    // Read again only after a parameter changed.
    auto& cache = *blockCache;
    if (cache.voiceStamp.stale (parameterEpoch.read()))
    {
        VoiceSettings s;
        s.mono = std::lround (valueOr (voiceMode, 1.0f)) == 0;
        s.retrigger = valueOr (voiceRetrigger, 0.0f) > 0.5f;
        s.voiceCount = voiceCount != nullptr ? juce::jlimit (1, 16, (int) std::lround (valueOr (voiceCount, 16.0f))) : 16;
        s.glide = valueOr (voiceGlide, 0.0f);
        s.glideCurve = valueOr (voiceGlideCurve, 0.0f);
        cache.voice = s;
        cache.stealRule = juce::jlimit (0, 3, (int) std::lround (valueOr (stealRule, 0.0f)));
    }
    synth->stealRuleValue = cache.stealRule;
    return cache.voice;
}

void PALIXAudioProcessor::applyVoiceSettings (const VoiceSettings& s) noexcept
{
    // With the settings the voices were given last, an enabled voice has them already;
    // a disabled one is let go for as long as it sounds.
    auto& cache = *blockCache;
    const auto& a = cache.applied;
    const bool same = cache.appliedValid && a.mono == s.mono && a.voiceCount == s.voiceCount
                      && juce::exactlyEqual (a.glide, s.glide) && juce::exactlyEqual (a.glideCurve, s.glideCurve);
    for (int i = 0; i < StealableSynth::numVoices; ++i)
    {
        const bool enabled = s.mono ? i == 0 : i < s.voiceCount;
        if (same && enabled)
            continue;
        auto* v = synth->voice (i);
        v->glideTime = std::max (0.0f, s.glide);
        v->glideCurve = juce::jlimit (-1.0f, 1.0f, s.glideCurve);
        const bool justDisabled = ! enabled && v->enabled != 0;
        v->enabled = enabled ? 1 : 0;
        if (! enabled && v->isVoiceActive())
            letVoiceGo (*v, justDisabled);
    }
    cache.applied = s;
    cache.appliedValid = true;
}

void PALIXAudioProcessor::clearMonoState() noexcept
{
    monoNoteStack.clear();
    pedalHeldReleases.clear();
    monoPedalDown = false;
    monoLastNote = -1;
    if (auto* v = synth != nullptr ? synth->voice (0) : nullptr)
        v->mpeNoteChannel = 0;
}

void PALIXAudioProcessor::removeFromNoteStack (int note)
{
    monoNoteStack.erase (std::remove_if (monoNoteStack.begin(), monoNoteStack.end(),
                                         [note] (const HeldNote& h) { return h.note == note; }),
                         monoNoteStack.end());
}

void PALIXAudioProcessor::routeMonoMidi (MonoRecord& record, const juce::MidiBuffer& finalMidi)
{
    monoPassThrough.clear();
    for (const auto event : finalMidi)
    {
        const auto message = event.getMessage();
        if (event.samplePosition <= 0)
        {
            if (! handleMonoEvent (record, message))
                monoPassThrough.addEvent (message, event.samplePosition);
            continue;
        }
        if (isNoteOn (message))
            record.noteOn = true;
        if (message.isNoteOnOrOff() || message.isSustainPedalOn() || message.isSustainPedalOff())
            continue; // handled by the split render at its own frame
        monoPassThrough.addEvent (message, event.samplePosition);
    }
}

void PALIXAudioProcessor::startMonoNote (MonoRecord& record, int channel, int note, float velocity)
{
    if (record.voice != nullptr && record.voice->isVoiceActive())
        synth->stopVoiceNow (record.voice, false);
    synth->noteOn (juce::jlimit (1, 16, channel), note, velocity);
    record.noteStarted = true;
}

bool PALIXAudioProcessor::handleMonoEvent (MonoRecord& record, const juce::MidiMessage& m)
{
    auto* voice = static_cast<palix::PALIXVoice*> (record.voice);
    if (m.isNoteOn())
    {
        const int k = m.getNoteNumber();
        const float v = (float) m.getVelocity() / 127.0f;
        const int c = m.getChannel();
        removeFromNoteStack (k);
        monoNoteStack.push_back ({ k, v, c });
        // The note follows the per-note bend, pressure and slide of the key now played.
        if (midiInput.mpeActive > 0.5f)
            voice->mpeNoteChannel = c;
        pedalHeldReleases.erase (std::remove (pedalHeldReleases.begin(), pedalHeldReleases.end(), k),
                                 pedalHeldReleases.end());

        const bool sounding = voice->isVoiceActive() && soundingLevel (*voice) > 0.02f;
        if (monoLastNote < 0 || record.retrigger || ! sounding)
        {
            startMonoNote (record, c, k, v);
        }
        else
        {
            voice->retriggerLegato (k, v);
            voice->refreshOpEnvelopes();
            // An operator that had fallen silent fades in again instead of clicking on.
            for (int op = 0; op < 4; ++op)
                if (voice->env[op].level < 0.001f)
                    voice->attackRamp[op] = 0;
            for (int op = 0; op < 4; ++op)
                voice->env[op].startAttack();
            // A pluck operator is plucked again; its strings keep ringing under the new burst.
            for (int op = 0; op < 4; ++op)
                voice->ops[op].reseedPluck();
            voice->refreshModEnvelopes();
            for (int j = 4; j < 7; ++j)
                voice->env[j].startAttack();
            voice->reseedForNote();
        }
        monoLastNote = k;
        lastPlayedNote.store (k);
        record.noteOn = true;
        return true;
    }
    if (m.isNoteOff())
    {
        const int k = m.getNoteNumber();
        if (monoPedalDown)
        {
            if (std::find (pedalHeldReleases.begin(), pedalHeldReleases.end(), k) == pedalHeldReleases.end())
                pedalHeldReleases.push_back (k);
        }
        else
        {
            monoNoteOff (record, k, m.getChannel());
        }
        return true;
    }
    if (m.isSustainPedalOn())
    {
        monoPedalDown = true;
        return true;
    }
    if (m.isSustainPedalOff())
    {
        monoPedalDown = false;
        monoScratch.assign (pedalHeldReleases.begin(), pedalHeldReleases.end());
        pedalHeldReleases.clear();
        for (const int k : monoScratch)
            monoNoteOff (record, k, m.getChannel());
        return true;
    }
    if (m.isAllNotesOff() || m.isAllSoundOff())
    {
        monoNoteStack.clear();
        pedalHeldReleases.clear();
        monoLastNote = -1;
    }
    return false;
}

void PALIXAudioProcessor::monoNoteOff (MonoRecord& record, int k, int channel)
{
    auto* voice = static_cast<palix::PALIXVoice*> (record.voice);
    removeFromNoteStack (k);
    if (monoLastNote < 0)
    {
        if (voice->isVoiceActive() && voice->getCurrentlyPlayingNote() >= 0 && voice->note == k)
            synth->stopVoiceNow (voice, true);
        return;
    }
    if (k != monoLastNote)
        return;
    if (monoNoteStack.empty())
    {
        if (voice->isVoiceActive())
            synth->stopVoiceNow (voice, true);
        monoLastNote = -1;
        return;
    }

    const auto next = monoNoteStack.back();
    if (midiInput.mpeActive > 0.5f)
        voice->mpeNoteChannel = next.channel;
    if (record.retrigger || ! voice->isVoiceActive())
        startMonoNote (record, channel, next.note, next.velocity);
    else
        voice->retriggerLegato (next.note, next.velocity);
    monoLastNote = next.note;
    lastPlayedNote.store (next.note);
}

void PALIXAudioProcessor::renderSynthRange (juce::AudioBuffer<float>& scratch, juce::MidiBuffer& midi, int start, int count)
{
    // The framework's render applies each event at its frame, with sub-blocks of at least
    // 32 frames after the first, under the synthesiser's lock.
    synth->renderNextBlock (scratch, midi, start, count);
}

void PALIXAudioProcessor::renderSynth (bool mono, MonoRecord& record, juce::MidiBuffer& finalMidi, int m)
{
    if (opBusScratch.getNumChannels() < 8 || opBusScratch.getNumSamples() < m)
    {
        opBusScratch.setSize (8, juce::jmax (16, m), false, true, false); // only past the prepared size
        synth->markBusesUnknown();
    }
    // Only the buses a voice wrote since they were cleared need clearing again.
    synth->clearWrittenBuses (opBusScratch, m);
    opBusesSilent = false;
    if (m <= 0)
        return;

    if (! mono)
    {
        synth->renderNextBlock (opBusScratch, finalMidi, 0, m);
        opBusesSilent = ! synth->rendered;
        return;
    }

    int splits = 0, f = 0;
    for (const auto event : finalMidi)
    {
        if (event.samplePosition <= 0)
            continue;
        const auto message = event.getMessage();
        if (! isSplitEvent (message))
            continue;
        const int g = juce::jmin (event.samplePosition, m);
        if (f < g && (splits < 16 || g - f >= 32))
        {
            renderSynthRange (opBusScratch, monoPassThrough, f, g - f);
            ++splits;
            f = g;
        }
        handleMonoEvent (record, message);
    }
    synth->renderNextBlock (opBusScratch, monoPassThrough, f, m - f);
    opBusesSilent = ! synth->rendered;

    finalMidi.clear();
    for (const auto event : monoPassThrough)
        if (event.samplePosition >= 0)
            finalMidi.addEvent (event.data, event.numBytes, event.samplePosition);
}
