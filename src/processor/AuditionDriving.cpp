/*
 * Diverts played notes to the audition player while it is listening and mixes its output into the
 * processor's rendering path. Note-ons and note-offs are queued for the player, and the rest of
 * the block's MIDI goes on through previewMidi. A change of the listening state is noticed by
 * comparison with auditionListenSeen, and the notes of the side that loses the keyboard are then
 * cleared.
 */
#include "processor/StealableSynth.h"

namespace
{
    bool isNoteOn (const juce::uint8* d, int size) noexcept { return size >= 3 && (d[0] & 0xF0) == 0x90 && d[2] > 0; }
    bool isNoteOff (const juce::uint8* d, int size) noexcept
    {
        // A note-on with velocity 0 is a note-off in MIDI: 90 3C 00 fails isNoteOn and matches
        // here.
        return size >= 3 && ((d[0] & 0xF0) == 0x80 || ((d[0] & 0xF0) == 0x90 && d[2] == 0));
    }
    bool isAllNotesOff (const juce::uint8* d, int size) noexcept
    {
        return size >= 3 && (d[0] & 0xF0) == 0xB0 && (d[1] == 120 || d[1] == 123);
    }
} // namespace

bool PALIXAudioProcessor::playAuditionWave (const float* amps, const float* phases)
{
    return auditionPlayer->loadTable (amps, phases, getSampleRate());
}

juce::MidiBuffer& PALIXAudioProcessor::routePreviewNotes (juce::MidiBuffer& midi)
{
    auto& player = *auditionPlayer;
    const bool listening = player.isListening();
    if (listening != auditionListenSeen)
    {
        auditionListenSeen = listening;
        if (! listening)
        {
            player.freeAllNotes();
            return midi;
        }
        // The voices' notes could never be released once their note-offs go to the player.
        resetEngine (false, false);
    }
    if (! listening)
        return midi;

    previewMidi.clear();
    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        const int size = meta.numBytes;
        if (isNoteOn (d, size))
        {
            player.queueEvent ({ meta.samplePosition, d[1] & 0x7F, (float) d[2] / 127.0f, 1 });
            continue;
        }
        if (isNoteOff (d, size))
        {
            player.queueEvent ({ meta.samplePosition, d[1] & 0x7F, 0.0f, 0 });
            continue;
        }
        // No continue here: the message frees the player's notes and still reaches the engine.
        if (isAllNotesOff (d, size))
            player.freeAllNotes();
        previewMidi.addEvent (d, size, meta.samplePosition);
    }
    return previewMidi;
}

void PALIXAudioProcessor::renderAudition (juce::AudioBuffer<float>& out, int numSamples) noexcept
{
    // The flag is only ever cleared here, so a false result keeps what the earlier rendering
    // found.
    if (auditionPlayer->render (out.getArrayOfWritePointers(), out.getNumChannels(), numSamples, synth->getSampleRate()))
        outputKnownSilent = false;
}

void PALIXAudioProcessor::prepareAudition (double sampleRate)
{
    previewMidi.ensureSize (65536);
    auditionPlayer->prepare (sampleRate);
}

void PALIXAudioProcessor::resetAudition (bool hard) noexcept
{
    if (hard)
        auditionPlayer->freeAllNotes();
}
