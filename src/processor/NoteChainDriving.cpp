#include "processor/BlockCache.h"
#include "processor/StealableSynth.h"

#include <cmath>
#include <cstring>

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
    return palix::transportFromPlayHead (blockCache->hostPosition, subBlockOffset, getSampleRate());
}

palix::ArpParameterValues PALIXAudioProcessor::readArpParameterValues() const noexcept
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
    return v;
}

std::array<float, 4> PALIXAudioProcessor::arpModulation() const noexcept
{
    // The global modulation of the rate, octaves, gate and swing destinations (the last
    // four destinations), also published for the editor.
    constexpr int firstArpDestination = palix::kModDestinations - 4;
    const auto& sums = getGlobalModulation();
    std::array<float, 4> modulation {};
    for (int k = 0; k < 4; ++k)
    {
        const float m = sums[(size_t) (firstArpDestination + k)];
        modulation[(size_t) k] = std::isfinite (m) ? m : 0.0f;
        arpModulationView[(size_t) k].store (modulation[(size_t) k], std::memory_order_relaxed);
    }
    return modulation;
}

palix::arp::Settings PALIXAudioProcessor::readArpSettings() const noexcept
{
    const auto modulation = arpModulation();
    return palix::makeArpSettings (readArpParameterValues(), modulation.data(), midiInput.mpeActive > 0.5f);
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
    // The chain's parameters are read again only after a parameter changed; what the
    // chord and the arpeggiator make of them also depends on MPE and on the arpeggiator's
    // global modulation, which are looked at in every sub-block.
    auto& cache = *blockCache;
    auto& settings = cache.chain;
    if (cache.chainStamp.stale (parameterEpoch.read()))
    {
        const float orderValue = valueOr (arpOrder, 0.0f);
        cache.order = std::isfinite (orderValue) ? juce::jlimit (0, palix::numChainOrders - 1, (int) std::lround (orderValue)) : 0;
        settings.scale = readScaleSettings();
        cache.chordOn = valueOr (chordOn, 0.0f);
        for (int i = 0; i < 6; ++i)
            cache.chordIntervals[(size_t) i] = valueOr (chordIv[i], 0.0f);
        cache.arpValues = readArpParameterValues();
        cache.chordMade = cache.arpMade = false;
    }
    settings.order = cache.order;

    // A new order starts from silence: the voices ring out and every stage forgets its
    // keys before this sub-block's notes enter the new order.
    if (chainOrderApplied >= 0 && settings.order != chainOrderApplied)
        resetEngine (false, false);
    chainOrderApplied = settings.order;

    const bool perNote = midiInput.mpeActive > 0.5f;
    if (! cache.chordMade || perNote != cache.chordPerNoteChannels)
    {
        settings.chord = palix::makeChordSettings (cache.chordOn, cache.chordIntervals.data(), perNote);
        cache.chordPerNoteChannels = perNote;
        cache.chordMade = true;
    }
    settings.mono = mono;

    const auto modulation = arpModulation();
    if (! cache.arpMade || perNote != cache.arpPerNoteChannels
        || std::memcmp (modulation.data(), cache.arpModulation.data(), sizeof modulation) != 0)
    {
        settings.arp = palix::makeArpSettings (cache.arpValues, modulation.data(), perNote);
        cache.arpModulation = modulation;
        cache.arpPerNoteChannels = perNote;
        cache.arpMade = true;
    }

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
    // The scale lock of this sub-block, as the chain read it.
    const auto& lock = blockCache->chain.scale;
    fxNoteInput.scaleRoot = lock.root;
    fxNoteInput.scaleMask = lock.mask & 0xFFF;
}
