#include "processor/StealableSynth.h"

#include <cmath>

namespace
{
    float valueOr (const std::atomic<float>* p, float fallback) noexcept
    {
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }
} // namespace

palix::ScaleLock PALIXAudioProcessor::readScaleSettings() const noexcept
{
    float custom[12] {};
    for (int i = 0; i < 12; ++i)
        custom[i] = valueOr (scaleNotes[i], 0.0f);
    return palix::ScaleLock::fromParameters (valueOr (scaleOn, 0.0f), valueOr (scaleRoot, 0.0f),
                                             valueOr (scaleType, 0.0f), valueOr (scaleMode, 0.0f), custom);
}

void PALIXAudioProcessor::getScaleMask (int& root, int& mask) const noexcept
{
    // The lock's root and mask do not depend on whether it is on or in which mode.
    const auto lock = readScaleSettings();
    root = lock.root;
    mask = lock.mask & 0xFFF;
}

palix::arp::Position PALIXAudioProcessor::readTransport() const noexcept
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> info;
    if (auto* head = getPlayHead())
        info = head->getPosition();
    return palix::transportFromPlayHead (info, subBlockOffset, getSampleRate());
}

palix::arp::Settings PALIXAudioProcessor::readArpSettings() const noexcept
{
    palix::ArpParameterValues v;
    v.on = valueOr (arpOn, 0.0f);
    v.mode = valueOr (arpMode, 0.0f);
    v.rate = valueOr (arpRate, -1.0f);
    v.octaves = valueOr (arpOctaves, 1.0f);
    v.gate = valueOr (arpGate, 0.6f);
    v.swing = valueOr (arpSwing, 0.0f);
    v.latch = valueOr (arpLatch, 0.0f);
    v.retrig = valueOr (arpRetrig, 0.0f);
    v.syncBar = valueOr (arpSyncBar, 0.0f);

    // The global modulation of the rate, octaves, gate and swing destinations (the last
    // four destinations), also published for the editor.
    constexpr int firstArpDestination = palix::kModDestinations - 4;
    const auto& sums = getGlobalModulation();
    float modulation[4] {};
    for (int k = 0; k < 4; ++k)
    {
        const float m = sums[(size_t) (firstArpDestination + k)];
        modulation[k] = std::isfinite (m) ? m : 0.0f;
        arpModulationView[(size_t) k].store (modulation[k], std::memory_order_relaxed);
    }
    return palix::makeArpSettings (v, modulation, midiInput.mpeActive > 0.5f);
}

palix::ChordSettings PALIXAudioProcessor::readChordSettings() const noexcept
{
    float intervals[6] {};
    for (int i = 0; i < 6; ++i)
        intervals[i] = valueOr (chordIv[i], 0.0f);
    return palix::makeChordSettings (valueOr (chordOn, 0.0f), intervals, midiInput.mpeActive > 0.5f);
}

juce::MidiBuffer& PALIXAudioProcessor::runNoteChain (juce::MidiBuffer& midi, int numSamples, bool mono) noexcept
{
    palix::NoteChainSettings settings;
    const float orderValue = valueOr (arpOrder, 0.0f);
    settings.order = std::isfinite (orderValue)
                         ? juce::jlimit (0, palix::numChainOrders - 1, (int) std::lround (orderValue))
                         : 0;

    // A new order starts from silence: the voices ring out and every stage forgets its
    // keys before this sub-block's notes enter the new order.
    if (chainOrderApplied >= 0 && settings.order != chainOrderApplied)
        resetEngine (false, false);
    chainOrderApplied = settings.order;

    settings.scale = readScaleSettings();
    settings.chord = readChordSettings();
    settings.mono = mono;
    settings.arp = readArpSettings();

    if (settings.arp.on != 0 && settings.arp.mode == palix::arp::modeUser)
        noteChain.refreshUserPattern (arpPatternAudio);

    const auto& out = noteChain.process (midi, numSamples, settings, readTransport());
    // The chain passes on its input or one of its own stage buffers, refilled every
    // sub-block; the MONO render may rewrite whichever it is given.
    return &out == &midi ? midi : const_cast<juce::MidiBuffer&> (out);
}

void PALIXAudioProcessor::resetNoteChain() noexcept
{
    noteChain.reset();
    keyGate.clear();
    keyGateResetPending = true;
    heldKeysPlayed.reset();
    heldKeysFinal.reset();
    fxNoteInput.count = 0;
    fxNoteInput.heldBefore = false;
    fxNoteInput.played = heldKeysPlayed.list;
    fxNoteInput.afterChain = heldKeysFinal.list;
}

void PALIXAudioProcessor::feedFxNoteInput (const juce::MidiBuffer& finalMidi) noexcept
{
    fxNoteInput.heldBefore = keyGate.heldKeys > 0;
    const int written = keyGate.process (finalMidi, fxNoteInput.events.data(), keyGateResetPending);
    keyGateResetPending = false;
    fxNoteInput.count = juce::jlimit (0, palix::KeyGate::maxEvents, written);

    heldKeysFinal.process (finalMidi);
    fxNoteInput.played = heldKeysPlayed.list;
    fxNoteInput.afterChain = heldKeysFinal.list;
    getScaleMask (fxNoteInput.scaleRoot, fxNoteInput.scaleMask);
}
