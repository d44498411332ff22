/*
 * Turns incoming MIDI into the notes the voices play by passing it through an arpeggiator, a chord
 * expander and a scale remapper in a selectable order. The make functions and
 * transportFromPlayHead() prepare a block's settings and position; process() then hands a buffer
 * pointer from stage to stage, moving it on only when a stage reports a rewrite. The sounding
 * counts, updated from each returned buffer, let a change of order end notes already sent.
 * prepare() comes first, to reserve the buffers.
 */
#include "engine/voice/NoteChain.h"

#include "params/SyncDivisions.h"

#include <algorithm>
#include <cmath>

namespace palix
{
namespace
{
constexpr std::array<std::array<int, 3>, numChainOrders> orders { {
    { stageArp, stageChord, stageScale },
    { stageArp, stageScale, stageChord },
    { stageChord, stageArp, stageScale },
    { stageChord, stageScale, stageArp },
    { stageScale, stageArp, stageChord },
    { stageScale, stageChord, stageArp },
} };

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

int roundClamped (float v, int lo, int hi) noexcept
{
    // A non-finite value becomes lo, and clamping before the rounding keeps the result within
    // lo..hi.
    return (int) std::lround (std::clamp (finiteOr (v, (float) lo), (float) lo, (float) hi));
}

bool isNoteOn (const uint8_t* d, int size) noexcept { return size >= 3 && (d[0] & 0xF0) == 0x90 && d[2] > 0; }

bool isNoteOff (const uint8_t* d, int size) noexcept
{
    return size >= 3 && ((d[0] & 0xF0) == 0x80 || ((d[0] & 0xF0) == 0x90 && d[2] == 0));
}
} // namespace

const std::array<int, 3>& chainStages (int order) noexcept
{
    return orders[(size_t) std::clamp (order, 0, numChainOrders - 1)];
}

bool scaleBeforeChord (int order) noexcept
{
    const auto& stages = chainStages (order);
    const auto scaleAt = std::find (stages.begin(), stages.end(), stageScale);
    const auto chordAt = std::find (stages.begin(), stages.end(), stageChord);
    return scaleAt < chordAt;
}

arp::Settings makeArpSettings (const ArpParameterValues& v, const float modulation[4], bool perNoteChannels) noexcept
{
    const float none[4] = {};
    const float* mod = modulation != nullptr ? modulation : none;
    const float last = (float) (numSyncDivisions - 1);

    arp::Settings s;
    s.on = (v.on > 0.5f && ! perNoteChannels) ? 1 : 0;
    s.mode = roundClamped (v.mode, 0, arp::numModes - 1);

    float rate = (std::isfinite (v.rate) && v.rate >= 0.0f) ? v.rate : (float) defaultSyncDivisionIndex();
    // The sum is scaled by the last index, so 1 sweeps the whole list of divisions; a non-finite
    // sum counts as no modulation.
    if (finiteOr (mod[0], 0.0f) != 0.0f)
        rate = std::clamp (rate + mod[0] * last, 0.0f, last);
    s.division = roundClamped (rate, 0, numSyncDivisions - 1);

    float octaves = finiteOr (v.octaves, 1.0f);
    // From 1 octave a sum of 0.5 gives 2.5, which rounds to 3 below.
    if (finiteOr (mod[1], 0.0f) != 0.0f)
        octaves = std::clamp (octaves + mod[1] * 3.0f, 1.0f, 4.0f);
    s.octaves = roundClamped (octaves, 1, 4);

    float gate = finiteOr (v.gate, 0.6f);
    if (finiteOr (mod[2], 0.0f) != 0.0f)
        gate = std::clamp (gate + mod[2], 0.0f, 1.0f);
    s.gate = gate;

    float swing = finiteOr (v.swing, 0.0f);
    if (finiteOr (mod[3], 0.0f) != 0.0f)
        swing = std::clamp (swing + mod[3], 0.0f, 1.0f);
    s.swing = swing;

    s.latch = v.latch > 0.5f ? 1 : 0;
    s.retrig = v.retrig > 0.5f ? 1 : 0;
    s.syncBar = v.syncBar > 0.5f ? 1 : 0;
    return s;
}

ChordSettings makeChordSettings (float on, const float intervals[6], bool perNoteChannels) noexcept
{
    ChordSettings s;
    s.on = (on > 0.5f && ! perNoteChannels) ? 1 : 0;
    for (int i = 0; i < 6; ++i)
        s.intervals[i] = intervals != nullptr ? roundClamped (finiteOr (intervals[i], 0.0f), -24, 24) : 0;
    return s;
}

arp::Position transportFromPlayHead (const juce::Optional<juce::AudioPlayHead::PositionInfo>& info, int offset,
                                     double sampleRate) noexcept
{
    arp::Position p;
    if (info.hasValue())
    {
        if (const auto bpm = info->getBpm())
            p.bpm = *bpm;
        // The playing flag is taken only together with a position; without one both keep their
        // defaults.
        if (const auto ppq = info->getPpqPosition())
        {
            p.ppq = *ppq;
            p.playing = info->getIsPlaying() ? 1 : 0;
        }
        // The bar length is in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
        if (const auto sig = info->getTimeSignature(); sig.hasValue() && sig->numerator > 0 && sig->denominator > 0)
            p.beatsPerBar = sig->numerator * 4.0 / sig->denominator;
    }
    // Moves the position on to the start of the sub-block: 22050 samples at 120 bpm and 44100 Hz
    // add one quarter note.
    if (offset > 0 && p.bpm > 0.0)
        p.ppq += offset * p.bpm / (std::max (1.0, sampleRate) * 60.0);
    return p;
}

//==============================================================================
NoteChain::NoteChain()
{
    arp.setSampleRate (44100.0);
}

void NoteChain::prepare (double sampleRate)
{
    arp.setSampleRate (sampleRate);
    arpOut.ensureSize (131072);
    chordOut.ensureSize (65536);
    scaleOut.ensureSize (131072);
    // Room for a full stage output plus one note-off for each of the 16 * 128 keys, 2048 events at
    // most.
    releaseOut.ensureSize (131072 + 32768);
}

void NoteChain::reset() noexcept
{
    // lastOrder and the user pattern survive a reset, so the next block is still compared with the
    // order used before.
    arp.reset();
    chords.clearAll();
    remap.clearAll();
    std::fill (&sounding[0][0], &sounding[0][0] + 16 * 128, (uint8_t) 0);
}

void NoteChain::refreshUserPattern (const handover::SeqFeed<arp::Pattern>& feed) noexcept
{
    arp::Pattern copy;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        // Reading into a local copy means a failed attempt leaves workingPattern untouched.
        if (feed.read (copy))
        {
            copy.stepCount = (uint8_t) std::min ((int) copy.stepCount, arp::maxPatternSteps);
            workingPattern = copy;
            return;
        }
    }
}

void NoteChain::trackOutput (const juce::MidiBuffer& out) noexcept
{
    for (const auto meta : out)
    {
        const uint8_t* d = meta.data;
        const int size = meta.numBytes;
        // System messages are skipped because their low status bits are not a channel.
        if (size < 3 || (d[0] & 0xF0) < 0x80 || (d[0] & 0xF0) >= 0xF0)
            continue;
        auto& count = sounding[d[0] & 0x0F][d[1] & 0x7F];
        // Overlapping notes are counted per channel and key within 0..255; controllers 120 and 123
        // clear their whole channel.
        if (isNoteOn (d, size))
            count = (uint8_t) std::min (255, count + 1);
        else if (isNoteOff (d, size))
            count = (uint8_t) std::max (0, count - 1);
        else if ((d[0] & 0xF0) == 0xB0 && (d[1] == 120 || d[1] == 123))
            std::fill (sounding[d[0] & 0x0F], sounding[d[0] & 0x0F] + 128, (uint8_t) 0);
    }
}

const juce::MidiBuffer& NoteChain::process (const juce::MidiBuffer& in, int numSamples,
                                            const NoteChainSettings& settings, const arp::Position& position) noexcept
{
    const int order = std::clamp (settings.order, 0, numChainOrders - 1);
    // lastOrder starts at -1, so the first block is never a change.
    changedOrder = lastOrder >= 0 && order != lastOrder;
    lastOrder = order;

    if (changedOrder)
    {
        // The notes started under the old order end before anything else happens.
        releaseOut.clear();
        for (int ch = 0; ch < 16; ++ch)
            for (int note = 0; note < 128; ++note)
                if (sounding[ch][note] > 0)
                {
                    const uint8_t off[3] = { (uint8_t) (0x80 | ch), (uint8_t) note, 0 };
                    releaseOut.addEvent (off, 3, 0);
                }
        // Must follow the loop, because it zeroes the counts the loop reads.
        reset();
    }

    ChordSettings chord = settings.chord;
    // Chord notes added after the scale stage would not pass through it, so the chord stage gets
    // the scale itself. In the other orders the remapper runs later and handles them.
    chord.lock = scaleBeforeChord (order) ? settings.scale : ScaleLock {};

    arp::Settings arpSettings = settings.arp;
    arpSettings.pattern = (arpSettings.on != 0 && arpSettings.mode == arp::modeUser) ? workingPattern : arp::Pattern {};

    const juce::MidiBuffer* current = &in;
    const juce::MidiBuffer* chordInput = &in;
    bool chordRewrote = false, arpRewroteAfterChord = false;

    for (const int stage : chainStages (order))
    {
        if (stage == stageArp)
        {
            if (arp.processBlock (*current, arpOut, numSamples, arpSettings, position))
            {
                current = &arpOut;
                // Stays false when the arpeggiator runs before the chord stage, since chordRewrote
                // is not set yet.
                arpRewroteAfterChord = chordRewrote;
            }
        }
        else if (stage == stageChord)
        {
            chordInput = current;
            if (chords.process (*current, chordOut, chord, settings.mono))
            {
                current = &chordOut;
                chordRewrote = true;
            }
        }
        else if (remap.process (*current, scaleOut, settings.scale))
        {
            current = &scaleOut;
        }
    }

    // With order 3 and the arpeggiator off, a rewritten chord selects the buffer from before the
    // chord stage, so later scale changes are not seen either. The pointer may be the caller's own
    // input, which must then outlive any use of modulationMidi().
    modMidi = (chordRewrote && ! arpRewroteAfterChord) ? chordInput : current;

    if (changedOrder)
    {
        // addEvent() places an event after those already at the same position, so the note-offs at
        // sample 0 precede new notes there.
        for (const auto meta : *current)
            releaseOut.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        if (modMidi == current)
            modMidi = &releaseOut;
        current = &releaseOut;
    }

    // After a change of order the counts are already zero, and their floor at 0 absorbs the merged
    // note-offs.
    trackOutput (*current);
    return *current;
}
} // namespace palix
