#include "processor/StealableSynth.h"
#include "engine/fx/units/Reverb.h"

#include <cmath>

namespace
{
    // Resizes only when the shape changes. The new buffer is made first and then moved in, so
    // an allocation that fails leaves the old one (and its size) exactly as it was.
    void ensureBuffer (juce::AudioBuffer<float>& b, int channels, int frames)
    {
        if (b.getNumChannels() != channels || b.getNumSamples() != frames)
        {
            juce::AudioBuffer<float> fresh (channels, frames);
            b = std::move (fresh);
        }
        b.clear();
    }

    // The longest tail any unit can ring: the reverb rooms' decay to -60 dB at full size
    // and decay, and the longest delay feedback, plus 4 s of margin.
    double computeTailSeconds()
    {
        constexpr double roomScale[4] = { 1.45, 0.62, 1.0, 0.34 };
        double longest = 2.0 * std::log (0.001) / std::log (0.95) + 0.25;
        for (int t = 0; t < 4; ++t)
            longest = std::max (longest, roomScale[t] * 1640.0 / 44100.0 * std::log (0.001) / std::log ((double) palix::fx::reverbFeedback (t, 1.0f, 1.0f)));
        return std::ceil (longest + 4.0);
    }
} // namespace

double PALIXAudioProcessor::getTailLengthSeconds() const
{
    static const double tail = computeTailSeconds();
    return tail;
}

void PALIXAudioProcessor::reset()
{
    resetRequested.store (true);
}

bool PALIXAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& s)
    { return s == juce::AudioChannelSet::mono() || s == juce::AudioChannelSet::stereo(); };

    if (layouts.outputBuses.isEmpty() || ! isMonoOrStereo (layouts.getMainOutputChannelSet()))
        return false;
    if (layouts.inputBuses.size() > 1)
        return false;
    if (layouts.inputBuses.size() == 1)
    {
        const auto& in = layouts.getChannelSet (true, 0);
        if (! in.isDisabled() && ! isMonoOrStereo (in))
            return false;
    }
    return true;
}

void PALIXAudioProcessor::preparePlayback (double sampleRate, int maximumBlock)
{
    const float sr = sampleRate > 0.0 ? (float) sampleRate : 44100.0f;
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const int capacity = juce::jmax (16, 2 * maximumBlock);

    // Every buffer first: should an allocation fail, no size the audio code reads has been
    // raised beyond the buffer it sizes.
    ensureBuffer (opBusScratch, 8, capacity);
    synth->markBusesUnknown();
    ensureBuffer (stereoScratch, 2, juce::jmax (16, maximumBlock));
    ensureBuffer (sidechainBuffer, 3, capacity);
    subBlockMidi.ensureSize (65536);
    monoPassThrough.ensureSize (4096);
    midiInput.prepare();

    {
        const juce::ScopedLock lock (harmonicLock);
        for (int op = 0; op < 4; ++op)
        {
            const int current = juce::jlimit (0, 2, (int) opTableBuffers->current[op].load());
            opTableBuffers->tables[3 * op + current].buildMips (sr);
        }
        preparedBlockSize = juce::jmax (1, maximumBlock);
        macrosJumpNext = true;
        windowLargest = previousWindowLargest = 0;
        windowFrames = 0;
        maxRecentBlock.store (preparedBlockSize);
    }
    audioRunning.store (true);

    synth->setCurrentPlaybackSampleRate (sampleRate);

    resetModulationSources (rate);
    fxRack.prepare (rate, juce::jmax (1, maximumBlock));
    if (const int dropped = fxRack.getUnitsDroppedAtPrepare(); dropped > 0)
        reportBoundaryException ("prepare to play", "not enough memory for " + juce::String (dropped)
                                                         + (dropped == 1 ? " FX unit" : " FX units")
                                                         + "; their slots pass their input");
    fxSnapshotHandedOver = false;
    prepareFxSlotResources();

    subBlockCapacity = capacity;
    noteChain.prepare (sampleRate);

    masterRampPrimed = false;
    quietWatch.armed = false;

    scAttack = (float) (1.0 - std::exp (-1.0 / (rate * 0.003)));
    scRelease = (float) (1.0 - std::exp (-1.0 / (rate * 0.12)));
    scEnvelope = 0.0f;
    clearSidechainCapture();

    resetNoteSources();
    offlineSeen = false;

    // Operator samples start without a fade, the stores are purged and the playable
    // wavetables rebuilt for the rate.
    prepareOperatorSamples (sampleRate);

    prepareAudition (sampleRate);
}

void PALIXAudioProcessor::resetEngine (bool clearFx, bool hard)
{
    // With clearFx: every slot's unit states, the readouts, the node buffers and both
    // section filters; always: the rack's key gate and held keys.
    resetFxRack (clearFx);

    synth->allNotesOff (0, ! hard);

    // A hard reset (the host's, a channel or MPE switch) rests the voices and the MOD
    // generators too, so a bounce after it renders the same every time; a soft one
    // (preview, note-chain order) lets the generators run on.
    if (hard)
        for (int i = 0; i < StealableSynth::numVoices; ++i)
            if (auto* v = synth->voice (i))
                v->restAfterHardReset();

    // Every reset starts the note random values again from the first draw.
    noteModCounter.store (0, std::memory_order_relaxed);
    resetModulationSources (0.0, hard);

    clearMonoState();
    midiInput.resetState();
    resetNoteChain();
    resetNoteSources();
    resetAudition (hard);
    offlineSeen = false;
    quietWatch.armed = false;
}

void PALIXAudioProcessor::resetNoteSources() noexcept
{
    midiInput.resetPressures();
    midiInput.resetMpeValues();
    publishMidiValues();
    synth->nextStart = 0;
}
