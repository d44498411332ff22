#include "processor/BlockCache.h"
#include "processor/StealableSynth.h"
#include "processor/SoftClip.h"
#include "engine/NoDenormalsGuard.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
    constexpr int macroSubBlock = 32;
} // namespace

float PALIXAudioProcessor::macroTarget (int i) const noexcept
{
    const auto* p = macroParams[i];
    if (p == nullptr)
        return 0.0f;
    const float v = p->load (std::memory_order_relaxed);
    // A NaN target counts as 0, like a missing or negative one.
    return v > 0.0f ? juce::jmin (v, 1.0f) : 0.0f;
}

int PALIXAudioProcessor::chooseSubBlockSize (const juce::MidiBuffer& hostMidi) const noexcept
{
    int size = subBlockCapacity;
    // Macros that had arrived at their parameters stay there while no parameter changed.
    const auto& cache = *blockCache;
    const bool macrosArrived = cache.macrosSettled && parameterEpoch.read() == cache.macroEpoch;
    if (! macrosJumpNext && ! macrosArrived)
        for (int i = 0; i < 8; ++i)
            if (! (macroTarget (i) == macroSmoothed[(size_t) i]))
            {
                size = juce::jmin (size, macroSubBlock);
                break;
            }

    // The fastest modulating MOD generator gets at least 32 sub-blocks per cycle. A
    // one-shot that finished counts again when a note (or the arpeggiator) may restart it.
    bool trigger = false;
    // Read from the raw bytes: a message object of a long system-exclusive event allocates.
    for (const auto event : hostMidi)
        if (event.numBytes >= 3 && (event.data[0] & 0xF0) == 0x90 && event.data[2] != 0)
        {
            trigger = true;
            break;
        }
    if (! trigger && midiInput.mpeActive < 0.5f && arpOn != nullptr && arpOn->load (std::memory_order_relaxed) > 0.5f)
        trigger = arpRunner.running.load (std::memory_order_relaxed) != 0;

    if (const int limit = generatorSubBlockLimit (trigger); limit > 0)
        size = juce::jmin (size, limit);
    return size;
}

int PALIXAudioProcessor::sidechainChannelCount (const juce::AudioBuffer<float>& buffer) const noexcept
{
    if (getBusCount (true) < 1)
        return 0;
    const auto* bus = getBus (true, 0);
    if (bus == nullptr || ! bus->isEnabled())
        return 0;
    if (getChannelIndexInProcessBlockBuffer (true, 0, 0) != 0)
        return 0;
    return juce::jlimit (0, 2, juce::jmin (buffer.getNumChannels(), bus->getNumberOfChannels()));
}

void PALIXAudioProcessor::clearSidechainCapture() noexcept
{
    sidechainCapture = {};
}

float PALIXAudioProcessor::meterValueFromLevel (float level) noexcept
{
    if (! (level > 1.0e-6f))
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (level) + 60.0f) / 60.0f);
}

namespace
{
    // Peak hold: a new peak holds for 1 s, then falls by the full scale in 3 s.
    void followPeak (float v, float dt, float& peak, float& hold) noexcept
    {
        if (v > 0.0f && v >= peak)
        {
            peak = v;
            hold = 1.0f;
        }
        else
        {
            peak = juce::jmax (0.0f, peak - juce::jmax (0.0f, dt - hold) / 3.0f);
            hold = juce::jmax (0.0f, hold - dt);
        }
    }

    float followLevel (float level, float v, float dt) noexcept
    {
        const float tau = v > level ? 0.005f : 0.3f;
        level += (v - level) * (1.0f - std::exp (-dt / tau));
        return level < 1.0e-4f ? 0.0f : level;
    }

    float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

} // namespace

void PALIXAudioProcessor::captureSidechain (const juce::AudioBuffer<float>& buffer, int channels, int start,
                                            int numSamples) noexcept
{
    const int frames = juce::jmin (sidechainBuffer.getNumSamples(), numSamples);
    if (channels <= 0 || frames <= 0 || sidechainBuffer.getNumChannels() < 3)
    {
        clearSidechainCapture();
        return;
    }

    const float* inL = buffer.getReadPointer (0, start);
    const float* inR = channels > 1 ? buffer.getReadPointer (1, start) : inL;
    float* outL = sidechainBuffer.getWritePointer (0);
    float* outR = sidechainBuffer.getWritePointer (1);
    float* outE = sidechainBuffer.getWritePointer (2);

    float largest = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        const float l = finiteOrZero (inL[i]);
        const float r = finiteOrZero (inR[i]);
        outL[i] = l;
        outR[i] = r;
        const float x = juce::jmax (std::abs (l), std::abs (r));
        largest = juce::jmax (largest, x);
        scEnvelope += (x - scEnvelope) * (x > scEnvelope ? scAttack : scRelease);
        if (scEnvelope < 1.0e-6f)
            scEnvelope = 0.0f;
        outE[i] = scEnvelope;
    }

    sidechainCapture.channels[0] = outL;
    sidechainCapture.channels[1] = outR;
    sidechainCapture.channels[2] = outE;
    sidechainCapture.numFrames = frames;
    sidechainCapture.numChannels = channels;

    const float v = meterValueFromLevel (largest);
    const float dt = (float) frames / currentSampleRate();
    scMeterState = followLevel (scMeterState, v, dt);
    followPeak (v, dt, scPeakState, scHold);
    sidechainMeter.store (scMeterState, std::memory_order_relaxed);
    sidechainPeak.store (scPeakState, std::memory_order_relaxed);
}

void PALIXAudioProcessor::applyMasterGain (juce::AudioBuffer<float>& out, int m) noexcept
{
    const int channels = out.getNumChannels();
    // The steady gain is applied in the clipper's pass (as applyGain would: not on a
    // buffer marked clear); a modulated one ramps on its own pass first.
    bool scale = false;
    float gain = 1.0f;
    if (masterVol != nullptr)
    {
        const float mod = finiteOrZero (modRoutes.globalSums()[(size_t) palix::moddest::masterVol]);
        const float target = juce::jlimit (0.0f, 1.0f, finiteOrZero (masterVol->load (std::memory_order_relaxed)) + mod);
        if (masterRampPrimed && m > 0 && (mod != 0.0f || masterModulatedLast))
        {
            const float step = (target - lastMasterGain) / (float) m;
            for (int ch = 0; ch < channels && ! outputKnownSilent; ++ch)
            {
                float* x = out.getWritePointer (ch);
                for (int j = 0; j < m; ++j)
                    x[j] *= lastMasterGain + (float) (j + 1) * step;
            }
        }
        else if (m > 0 && ! outputKnownSilent)
        {
            scale = ! out.hasBeenCleared();
            gain = target;
        }
        lastMasterGain = target;
        masterRampPrimed = true;
        masterModulatedLast = mod != 0.0f;
    }

    // The meters of this sub-block take the largest |x| after the clipper from this pass.
    auto& cache = *blockCache;
    cache.clippedPeakFrames = -1;
    for (int ch = 0; ch < channels && ! outputKnownSilent; ++ch)
    {
        const auto peaks = palix::gainAndSoftClip (out.getWritePointer (ch), m, scale, gain);
        if (ch < 2 && peaks.before >= 1.0f)
            outputMeters[(size_t) ch].clip.store (1);
        if (ch < 2)
            cache.clippedPeaks[(size_t) ch] = peaks.after;
    }
    if (channels > 0 && ! outputKnownSilent)
    {
        cache.clippedPeakStart = out.getReadPointer (0);
        cache.clippedPeakFrames = m;
    }
}

void PALIXAudioProcessor::applyBypassFade (juce::AudioBuffer<float>& out, int m) noexcept
{
    const float target = hostBypassed ? 0.0f : 1.0f;
    if (juce::exactlyEqual (bypassGain, target))
    {
        if (hostBypassed && ! outputKnownSilent)
        {
            out.clear();
            outputKnownSilent = true;
        }
        return;
    }

    // 10 ms from full level to silence or back, the same steps on every channel.
    const float step = 1.0f / (0.01f * currentSampleRate());
    const auto next = [target, step] (float g) noexcept
    { return target > g ? juce::jmin (target, g + step) : juce::jmax (target, g - step); };
    float gain = bypassGain;
    for (int ch = 0; ch < out.getNumChannels() && ! outputKnownSilent; ++ch)
    {
        gain = bypassGain;
        float* x = out.getWritePointer (ch);
        for (int j = 0; j < m; ++j)
        {
            gain = next (gain);
            x[j] *= gain;
        }
    }
    if (outputKnownSilent || out.getNumChannels() == 0)
        for (int j = 0; j < m; ++j)
            gain = next (gain);
    bypassGain = gain;
}

void PALIXAudioProcessor::updateOutputMeters (const juce::AudioBuffer<float>& out, int m) noexcept
{
    auto& cache = *blockCache;
    const float dt = (float) juce::jmax (0, m) / currentSampleRate();
    if (! juce::exactlyEqual (dt, cache.meterDt))
    {
        cache.meterDt = dt;
        cache.meterRise = 1.0f - std::exp (-dt / 0.005f);
        cache.meterFall = 1.0f - std::exp (-dt / 0.3f);
    }
    // The clipper's pass over this very sub-block measured its peaks already.
    const bool measured = out.getNumChannels() > 0 && cache.clippedPeakFrames == m && cache.clippedPeakStart == out.getReadPointer (0);
    cache.clippedPeakFrames = -1;
    for (int ch = 0; ch < juce::jmin (2, out.getNumChannels()); ++ch)
    {
        auto& meter = outputMeters[(size_t) ch];
        float peak = 0.0f;
        if (m > 0 && ! outputKnownSilent)
            peak = measured ? cache.clippedPeaks[(size_t) ch] : out.getMagnitude (ch, 0, m);
        // The scale's logarithm only for a peak that moved (a held tone, silence).
        auto& seen = cache.meterPeaks[(size_t) ch];
        if (! (peak == seen.peak) || ! seen.valid)
            seen = { peak, meterValueFromLevel (peak), true };
        const float v = seen.value;
        float level = meter.level.load (std::memory_order_relaxed);
        level += (v - level) * (v > level ? cache.meterRise : cache.meterFall);
        meter.level.store (level < 1.0e-4f ? 0.0f : level, std::memory_order_relaxed);
        float p = meter.peak.load (std::memory_order_relaxed);
        followPeak (v, dt, p, meter.hold);
        meter.peak.store (p, std::memory_order_relaxed);
    }
}

void PALIXAudioProcessor::smoothMacros (int m) noexcept
{
    // Once every macro has arrived at its parameter, nothing moves until a parameter does.
    auto& cache = *blockCache;
    const auto epoch = parameterEpoch.read();
    if (! macrosJumpNext && cache.macrosSettled && epoch == cache.macroEpoch)
        return;
    const float step = (float) juce::jmax (0, m) / (currentSampleRate() * 0.02f);
    bool settled = true;
    for (int i = 0; i < 8; ++i)
    {
        const float target = macroTarget (i);
        float& s = macroSmoothed[(size_t) i];
        if (macrosJumpNext || ! (std::abs (target - s) > step))
            s = target;
        else
            s += target > s ? step : -step;
        settled = settled && juce::exactlyEqual (s, target);
        macroValues[(size_t) i].store (s, std::memory_order_relaxed);
    }
    macrosJumpNext = false;
    cache.macrosSettled = settled;
    cache.macroEpoch = epoch;
}

void PALIXAudioProcessor::renderHostBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // From here to the end of the block the voices may read the operator tables; the
    // fence orders this flag before the table index the voices read (the message thread
    // fences between switching the index and reading the flag).
    audioInBlock.store (true, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_seq_cst);

    const int n = buffer.getNumSamples();

    // Measured when the block ends, whichever way it ends.
    struct LoadScope
    {
        PALIXAudioProcessor& p;
        int numSamples;
        juce::int64 start = juce::Time::getHighResolutionTicks();
        ~LoadScope()
        {
            const auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
            p.recordBlockLoad (elapsed, numSamples);
        }
    } loadScope { *this, n };

    const palix::NoDenormalsGuard noDenormals;
    readHostTempo();

    const int sc = sidechainChannelCount (buffer);
    if (sc == 0)
    {
        buffer.clear();
        clearSidechainCapture();
        scMeterState = scPeakState = scHold = 0.0f;
        sidechainMeter.store (0.0f);
        sidechainPeak.store (0.0f);
    }

    if (resetRequested.exchange (false))
        resetEngine (true, true);

    int renderChannels = buffer.getNumChannels();
    if (sc > 0)
    {
        const int outBusChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
        renderChannels = juce::jmin (buffer.getNumChannels(), outBusChannels);
        if (renderChannels == 0)
        {
            buffer.clear();
            clearSidechainCapture();
            quietWatch.armed = false;
            return;
        }
    }

    windowLargest = juce::jmax (windowLargest, n);
    windowFrames += n;
    if ((double) windowFrames >= (double) currentSampleRate())
    {
        previousWindowLargest = windowLargest;
        windowLargest = 0;
        windowFrames = 0;
    }
    const int recent = juce::jmax (preparedBlockSize, previousWindowLargest, windowLargest);
    if (recent != maxRecentBlock.load (std::memory_order_relaxed))
        maxRecentBlock.store (recent);

    if (blockCanBeQuiet (midi, n, sc))
    {
        renderQuietBlock (midi, n);
        return;
    }
    const auto inputs = quietInputs();

    const int capacity = subBlockCapacity;
    const int size = capacity > 0 ? chooseSubBlockSize (midi) : 0;

    subBlockOffset = 0;
    if (capacity > 0 && n > size)
    {
        for (int e = 0; e < n; e += size)
        {
            const int m = juce::jmin (n - e, size);
            if (sc > 0)
            {
                captureSidechain (buffer, sc, e, m);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.clear (ch, e, m);
            }

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), renderChannels, e, m);

            subBlockMidi.clear();
            for (const auto event : midi)
                if (event.samplePosition >= e && event.samplePosition < e + m)
                    subBlockMidi.addEvent (event.data, event.numBytes, event.samplePosition - e);

            subBlockOffset = e;
            renderSubBlock (view, subBlockMidi, m);
        }
        subBlockOffset = 0;
        publishLiveModulation();
        armQuietWatch (inputs);
        return;
    }

    if (sc > 0)
    {
        captureSidechain (buffer, sc, 0, n);
        buffer.clear();
    }
    if (renderChannels == buffer.getNumChannels())
    {
        renderSubBlock (buffer, midi, n);
    }
    else
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), renderChannels, 0, n);
        renderSubBlock (view, midi, n);
    }
    publishLiveModulation();
    armQuietWatch (inputs);
}

void PALIXAudioProcessor::renderSubBlock (juce::AudioBuffer<float>& out, juce::MidiBuffer& midi, int m)
{
    // 1. The newest modulation rows and curves; the modulation-envelope display flag.
    beginModulationBlock();

    // 2. Operator sample crossfade adoption.
    adoptOperatorSamples (m);

    // 3.-5. Channel filter, sustain mode, on-screen keyboard notes.
    const auto settings = midiSettings();
    auto* stage = &midiInput.filterMidiChannel (midi, settings);
    stage = &midiInput.applySustainMode (*stage, settings);
    stage = &midiInput.drainUiMidi (*stage);

    // 6. Notes to preview, then MPE (MIDI CC learn joins here with the learn table).
    stage = &routePreviewNotes (*stage);
    stage = &midiInput.applyMpe (*stage, settings);
    applyMidiMappings (*stage);

    // 7. Pitch bend.
    midiInput.trackPitchBend (*stage);

    // 8. Voice settings; the steal rule goes to the synthesiser.
    const auto voiceSettings = readVoiceSettings();

    // 9. Held keys and the editor's held-note mask (ARP LEARN capture joins here).
    midiInput.trackHeldKeys (*stage);
    captureArpLearn (*stage);
    heldKeysPlayed.process (*stage);

    // 10.-11. Scale settings, transport and the note chain in the selected order.
    auto& finalMidi = runNoteChain (*stage, m, voiceSettings.mono);

    // 12.
    if (onMidiProcessed)
        onMidiProcessed (finalMidi);

    // 13.
    midiInput.trackPressure (finalMidi);
    publishMidiValues();

    // 14. Voice mode.
    MonoRecord record;
    record.voice = synth->voice (0);
    record.retrigger = voiceSettings.retrigger;
    if (voiceSettings.mono)
    {
        synth->rotatingStart = false;
        routeMonoMidi (record, finalMidi);
    }
    else
    {
        const auto* on = paramTable[353];
        const auto* analog = paramTable[354];
        synth->rotatingStart = on != nullptr && analog != nullptr && on->load() > 0.5f && analog->load() > 0.0f;
        clearMonoState();
    }

    // 15.
    applyVoiceSettings (voiceSettings);

    // 16. Note-triggered restart of the MOD generators.
    restartModGenerators (voiceSettings.mono, record, noteChain.modulationMidi());

    // 17. Macro smoothing, then the global sources with the bend smoothing.
    smoothMacros (m);
    updateGlobalSources (m, record, generatorTransport (m));
    publishPartialModulation();

    // 18.
    if (isNonRealtime())
        offlineHarmonicStep (m);
    else
        offlineSeen = false;

    // 19.
    renderSynth (voiceSettings.mono, record, finalMidi, m);

    // 20. The voice scan and the note sources of the newest voice.
    updateVoiceFeeds (m);

    // 21.
    if (onBlockRendered)
        onBlockRendered();

    // 22. Key gate and held keys of the final notes: the rack's note input.
    feedFxNoteInput (finalMidi);

    // 23. The operator buses through the routing graph, the section filters and the FX
    //     stacks into the output (which then may be known to hold only zeros: the gain,
    //     the clipper and the meters need not read it).
    outputKnownSilent = false;
    driveFxRack (out, m, readFxTransport (subBlockOffset));

    // 24. The audition player adds its preview after the rack.
    renderAudition (out, m);

    // The host's bypass mutes what the engine renders; the engine itself runs on.
    applyBypassFade (out, m);

    // 25.
    applyMasterGain (out, m);
    updateOutputMeters (out, m);
}

palix::MidiInputSettings PALIXAudioProcessor::midiSettings() const noexcept
{
    palix::MidiInputSettings s;
    s.midiChannel = midiChannel.load (std::memory_order_relaxed);
    s.mpeOn = mpeOn.load (std::memory_order_relaxed);
    s.mpeRange = mpeRange.load (std::memory_order_relaxed);
    const float mode = sustainMode != nullptr ? sustainMode->load (std::memory_order_relaxed) : 0.0f;
    s.sustainMode = std::isfinite (mode) ? juce::jlimit (0, 2, (int) std::lround (mode)) : 0;
    return s;
}

void PALIXAudioProcessor::publishMidiValues() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto& in = midiInput;
    mpeActiveValue.store (in.mpeActive, relaxed);
    // The master channel's bend, which notes on the per-note channels 2..16 follow.
    hostPitchWheel.store (std::isfinite (in.globalBend) ? juce::jlimit (-1.0f, 1.0f, in.globalBend) : 0.0f, relaxed);
    mpeRangeValue.store (in.mpeRangeValue, relaxed);
    channelPressureValue.store (in.channelPressure, relaxed);

    // The per-channel and per-note tables are stored again only when a value in them
    // changed (compared bit for bit); most blocks bring no MPE or poly pressure, and
    // none was written while the input's count of table writes stands still.
    auto& cache = *blockCache;
    if (midiValuesStored && in.tableWrites == cache.midiTableWritesSeen)
        return;
    cache.midiTableWritesSeen = in.tableWrites;
    std::array<float, 48> mpe;
    std::copy (in.mpeBend.begin(), in.mpeBend.end(), mpe.begin());
    std::copy (in.mpePressure.begin(), in.mpePressure.end(), mpe.begin() + 16);
    std::copy (in.mpeSlide.begin(), in.mpeSlide.end(), mpe.begin() + 32);
    const bool mpeSame = midiValuesStored && std::memcmp (mpe.data(), mpeValuesStored.data(), sizeof mpe) == 0;
    const bool polySame = midiValuesStored
                          && std::memcmp (in.polyPressure.data(), polyPressureStored.data(), sizeof polyPressureStored) == 0;
    midiValuesStored = true;
    if (! mpeSame)
    {
        mpeValuesStored = mpe;
        for (size_t c = 0; c < 16; ++c)
        {
            mpeBendValues[c].store (in.mpeBend[c], relaxed);
            mpePressureValues[c].store (in.mpePressure[c], relaxed);
            mpeSlideValues[c].store (in.mpeSlide[c], relaxed);
        }
    }
    if (! polySame)
    {
        polyPressureStored = in.polyPressure;
        for (size_t k = 0; k < 128; ++k)
            polyPressureValues[k].store (in.polyPressure[k], relaxed);
    }
}
