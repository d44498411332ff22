// Quiet blocks. With nothing sounding or ringing and nothing new, a block renders
// nothing: it clears its output and moves on what a full block would move even then (the
// MOD generators, the voices' lane clocks, the store and rack clocks, the counters the
// editor watches). A full block that ends at rest arms the watch with what it started
// from; a later block whose inputs are all still those is quiet.
#include "processor/StealableSynth.h"

#include <cmath>

namespace
{
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    float loadOr (const std::atomic<float>* p, float fallback) noexcept
    {
        return p != nullptr ? finiteOr (p->load (std::memory_order_relaxed), fallback) : fallback;
    }
} // namespace

PALIXAudioProcessor::QuietWatch PALIXAudioProcessor::quietInputs() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    QuietWatch w;
    // The parameters first: every value read after it is at least as new as this count.
    w.parameters = parameterEpoch.read();
    w.fxEditSequence = fxEditSeq.load();
    w.midiChannel = midiChannel.load (relaxed);
    w.mpeOn = mpeOn.load (relaxed);
    w.mpeRange = mpeRange.load (relaxed);
    w.modEnvShown = editorModEnvShown.load (relaxed);
    w.visuals = fxVisualsOn.load (relaxed);
    w.visualsMask = getFxVisualsMask();
    w.scopeMask = fxScopeRequestMask.load (relaxed);
    w.bypassed = hostBypassed;
    return w;
}

bool PALIXAudioProcessor::QuietWatch::sameInputs (const QuietWatch& o) const noexcept
{
    return parameters == o.parameters && fxEditSequence == o.fxEditSequence && midiChannel == o.midiChannel
           && mpeOn == o.mpeOn && mpeRange == o.mpeRange && modEnvShown == o.modEnvShown && visuals == o.visuals
           && visualsMask == o.visualsMask && scopeMask == o.scopeMask && bypassed == o.bypassed;
}

bool PALIXAudioProcessor::engineAtRest() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    // Nothing sounds or rings: no voice or voice tail, no preview, silence out of the rack.
    if (! outputKnownSilent || ! opBusesSilent || ! fxRack.atRest() || auditionPlayer->isActive())
        return false;
    for (int i = 0; i < StealableSynth::numVoices; ++i)
        if (const auto* v = synth->voice (i); v == nullptr || StealableSynth::isActive (*v) || v->tail.remaining > 0)
            return false;
    if (newestVoice != nullptr || voiceKeyHeld || monoLastNote >= 0)
        return false;

    // Nothing moves by itself: meters, bypass fade, macros and smoothers have arrived,
    // no row reads a MOD generator (their values move every block), the arpeggiator
    // (whose clock runs while it is on) is off.
    for (const auto& meter : outputMeters)
        if (meter.level.load (relaxed) != 0.0f || meter.peak.load (relaxed) != 0.0f || meter.hold != 0.0f)
            return false;
    if (! juce::exactlyEqual (bypassGain, hostBypassed ? 0.0f : 1.0f))
        return false;
    if (macrosJumpNext)
        return false;
    for (int i = 0; i < 8; ++i)
        if (! juce::exactlyEqual (macroTarget (i), macroSmoothed[(size_t) i]))
            return false;
    const float bend = juce::jlimit (-1.0f, 1.0f, finiteOr (loadOr (paramTable[(size_t) palix::slot::wheelPitch], 0.0f)
                                                                 + finiteOr (midiInput.globalBend, 0.0f), 0.0f));
    if (bendSmoother.first || ! juce::exactlyEqual (bendSmoother.value, bend))
        return false;
    if (! juce::exactlyEqual (aftertouchSmoother.previous, finiteOr (midiInput.channelPressure, 0.0f)))
        return false;
    const bool envelopes = modRoutes.usesModEnvelopes();
    for (const auto& c : globalEnvCopies)
        if (! juce::exactlyEqual (c.value, 0.0f) || (envelopes ? c.fallRate < 0.0f : ! juce::exactlyEqual (c.fallRate, -1.0f)))
            return false;
    constexpr juce::uint32 generatorSources = (1u << palix::modsrc::mod1) | (1u << (palix::modsrc::mod1 + 1))
                                              | (1u << (palix::modsrc::mod1 + 2)) | (1u << (palix::modsrc::mod1 + 3));
    if ((modRoutes.usedSources() & generatorSources) != 0)
        return false;
    if (arpOn != nullptr && arpOn->load (relaxed) > 0.5f)
        return false;

    // The feeds hold what a block without a voice publishes, and no global modulation sum
    // changed in this block (the note chain reads the sums a block late).
    if (scopePublished || scopeTrace.written != 0 || ! samplePlayheadsEverWritten || ! samplePlayheadsWrittenEmpty
        || ! opRingFromSums || ! liveModEverPublished || liveModChanged)
        return false;

    // The FX hand-over is up to date and no FX edit is open.
    const int q = fxEditSeq.load();
    if ((q & 1) != 0 || fxEditSeqSeen != q || ! fxSnapshotHandedOver || ! fxLiveValuesPublished || fxLiveValuesStamp != q)
        return false;

    return ! keyGateResetPending && ! isNonRealtime();
}

bool PALIXAudioProcessor::blockCanBeQuiet (const juce::MidiBuffer& midi, int n, int sidechainChannels) const noexcept
{
    if (! quietBlocksAllowed || ! quietWatch.armed || sidechainChannels != 0 || n <= 0 || ! midi.isEmpty())
        return false;
    // A longer block would run in sub-blocks, whose clocks step otherwise.
    if (subBlockCapacity > 0 && n > subBlockCapacity)
        return false;
    if (midiInput.uiFifo.numReady() > 0 || resetRequested.load() || isNonRealtime())
        return false;
    if (modRoutes.hasNewRows())
        return false;
    for (const auto& c : modCurves)
        if (c.hasNewCurve())
            return false;
    // The preview player: nothing sounding, no tone held (one asked for since the last
    // block starts in this one) and no note queued.
    if (auditionPlayer->isActive() || auditionPlayer->isListening() != auditionListenSeen
        || auditionPlayer->previewOn.load() != 0 || auditionPlayer->eventCount > 0)
        return false;
    return sampleStore.settled() && quietInputs().sameInputs (quietWatch);
}

void PALIXAudioProcessor::armQuietWatch (const QuietWatch& inputsAtStart) noexcept
{
    quietWatch = inputsAtStart;
    quietWatch.armed = engineAtRest();
}

void PALIXAudioProcessor::renderQuietBlock (juce::MidiBuffer& midi, int n) noexcept
{
    // The steps of renderSubBlock that move anything in a block at rest, in their order;
    // the output was cleared with the block.
    subBlockOffset = 0;
    adoptOperatorSamples (n);

    if (onMidiProcessed)
        onMidiProcessed (midi);

    advanceModGenerators (n, generatorTransport (n), false);
    fxEditSeqSeen = fxEditSeq.load();

    synth->passIdleVoices (n);
    publishModGeneratorFeeds();

    if (onBlockRendered)
        onBlockRendered();

    const auto transport = readFxTransport (0);
    fxRack.setTransport (juce::jmax (0.0f, transport.tempo), transport.position, transport.playing);
    // The FX page's publication counter moves as a full block's hand-over moves it. An FX
    // edit that lands inside this block is handed over by the next one, a full block (as
    // an edit landing just after this block would be).
    const int q = fxEditSeq.load();
    if ((q & 1) == 0 && fxEditSeq.load() == q && fxEditSeqSeen == q && q == quietWatch.fxEditSequence)
        liveFxGeneration.fetch_add (1);
    fxFeed.countBlock();
    fxRack.passSilence (n);

    outputKnownSilent = true;
    opBusesSilent = true;
    ++quietBlocksRun;
}
