#include "processor/BlockCache.h"
#include "processor/StealableSynth.h"

#include <cmath>
#include <cstring>

namespace
{
    using namespace palix;

    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    float loadOr (const std::atomic<float>* p, float fallback) noexcept
    {
        return p != nullptr ? finiteOr (p->load (std::memory_order_relaxed), fallback) : fallback;
    }

    int choiceOf (const std::atomic<float>* p, int maxValue, int fallback) noexcept
    {
        if (p == nullptr)
            return fallback;
        const float v = p->load (std::memory_order_relaxed);
        return std::isfinite (v) ? juce::jlimit (0, maxValue, (int) std::lround (v)) : fallback;
    }

    // Loads of atomics, kept as plain floats for the generator's settings record.
    struct GeneratorValues
    {
        float mode = 0.0f, rate = 0.0f, sync = 0.0f, feel = 0.0f, random = 0.0f, step = 0.0f, smooth = 0.0f;
    };

    const float* take (const std::atomic<float>* p, float& into) noexcept
    {
        if (p == nullptr)
            return nullptr;
        into = p->load (std::memory_order_relaxed);
        return &into;
    }

    constexpr int entry (int source) noexcept { return GlobalSourceFrame::entryOf (source); }
} // namespace

void PALIXAudioProcessor::BlockCacheDeleter::operator() (BlockCache* c) const noexcept
{
    delete c;
}

void PALIXAudioProcessor::initModulationDriving()
{
    blockCache.reset (new BlockCache());
    for (auto& k : heldVoiceKeys)
        k.store (-1);
    voiceLinks.activity = &voiceActivity;
    voiceLinks.sidechain = &voiceSidechain;
    voiceLinks.modEnvelopesNeeded = &modEnvelopesNeeded;
    voiceLinks.polyPressure = polyPressureValues.data();
    voiceLinks.noteCounter = &noteModCounter;
    voiceLinks.channelBend = mpeBendValues.data();
    voiceLinks.channelPressure = mpePressureValues.data();
    voiceLinks.channelSlide = mpeSlideValues.data();
    voiceLinks.curves = modCurves.data();
    voiceLinks.voicingTable = voicingTable.data();
    voiceLinks.samples = &sampleStore;
    voiceLinks.wavetables = &tableStore;

    for (int i = 0; i < 4; ++i)
        modRateParams[i] = parameters.getParameter ("modparam." + juce::String (i) + ".rate");

    // The FX driving reads the sums in place: the arrays live as long as the processor.
    fxModInput.linear = modRoutes.globalSums().data();
    fxModInput.semitones = modRoutes.keySums().data();
    fxModInput.fastestCycleSeconds = fastestModCycle.data();

    resetModulationSources (0.0);
}

void PALIXAudioProcessor::resetModulationSources (double sampleRate, bool generators) noexcept
{
    if (generators)
        for (auto& g : modGenerators)
            g.prepare (sampleRate > 0.0 ? sampleRate : (double) g.sampleRate);
    blockCache->invalidateSettings();

    bendSmoother.reset();
    aftertouchSmoother.reset();
    for (auto& c : globalEnvCopies)
        c.reset();

    newestVoice = nullptr;
    voiceKeyHeld = false;
    palix::OpScopeTrace::reset (scopeTrace);
    scopePublished = false;
    newestEnv1 = {};
    noteSources = { 0.0f, 0.5f, 0.0f, 0.5f };
    laneSources = { 0.5f, 0.5f, 0.5f, 0.5f };
    envSources = {};
    keySource = pressureSource = 0.0f;
    slideSource = 0.5f;
    globalSources.values.fill (0.0f);
    fastestModCycle.fill (0.0f);
    bendPosition.store (0.5f, std::memory_order_relaxed);
}

void PALIXAudioProcessor::beginModulationBlock() noexcept
{
    modRoutes.beginBlock();
    for (auto& c : modCurves)
        c.takeLatest();

    const bool envelopes = modRoutes.usesModEnvelopes();
    const bool shown = editorModEnvShown.load (std::memory_order_relaxed) >= 0;
    modEnvelopesNeeded.store (envelopes || shown, std::memory_order_relaxed);
    modEnvDisplayFlag.store (envelopes || shown ? 1.0f : 0.0f, std::memory_order_relaxed);

    // The voices' AUDIO IN reads this sub-block's sidechain capture.
    voiceSidechain.left = sidechainCapture.channels[0];
    voiceSidechain.right = sidechainCapture.channels[1];
    voiceSidechain.level = sidechainCapture.channels[2];
    voiceSidechain.count = sidechainCapture.numFrames;
    voiceSidechain.channels = sidechainCapture.numChannels;
}

int PALIXAudioProcessor::generatorSubBlockLimit (bool trigger) const noexcept
{
    const auto& set = modRoutes.activeSet();
    const int n = juce::jlimit (0, ModRouteBank::kMaxRows, (int) set.count);
    float shortest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const auto& r = set.rows[(size_t) i];
        // A NaN depth is not 0 here: it still asks for a fine control rate.
        if (r.source < 0 || r.source > 3 || r.depth == 0.0f || r.destination < 0 || r.destination >= kModDestinations)
            continue;
        const auto& g = modGenerators[(size_t) r.source];
        if (! g.isActive (trigger))
            continue;
        const float c = g.cycleSeconds();
        if (c > 0.0f && (shortest <= 0.0f || c < shortest))
            shortest = c;
    }
    return ModRouteBank::subBlockLimitFor (shortest, (double) currentSampleRate());
}

void PALIXAudioProcessor::restartModGenerators (bool mono, MonoRecord& record, const juce::MidiBuffer& modulationMidi) noexcept
{
    if (! mono)
        for (const auto event : modulationMidi)
        {
            const auto message = event.getMessage();
            if (message.isNoteOn())
            {
                record.noteOn = true;
                lastPlayedNote.store (message.getNoteNumber(), std::memory_order_relaxed);
            }
        }

    if (! record.noteOn)
        return;

    // One restart per sub-block however many notes arrived, by this sub-block's switches.
    for (int i = 0; i < 4; ++i)
    {
        auto& g = modGenerators[(size_t) i];
        g.mode = choiceOf (modMode[i], 2, g.mode);
        g.random = loadOr (modRandom[i], 0.0f) > 0.5f;
        g.number = i;
        g.restartOnNote();
    }
}

void PALIXAudioProcessor::writeVoiceSourceEntries (palix::GlobalSourceFrame& frame) const noexcept
{
    // The sources the voices give: the newest voice's ENV1 levels, its note sources and
    // lanes, the ENV2-4 copies, KEY, PRESSURE and SLIDE.
    for (int k = 0; k < 4; ++k)
    {
        frame[entry (modsrc::env1A + k)] = newestEnv1[(size_t) k];
        frame[entry (modsrc::vel + k)] = noteSources[(size_t) k];
        frame[entry (modsrc::voiceA + k)] = laneSources[(size_t) k];
    }
    for (int j = 0; j < 3; ++j)
        frame[entry (modsrc::env2 + j)] = envSources[(size_t) j];
    frame[entry (modsrc::key)] = keySource;
    frame[entry (modsrc::pressure)] = pressureSource;
    frame[entry (modsrc::slide)] = slideSource;
}

palix::GeneratorTransport PALIXAudioProcessor::generatorTransport (int m) const noexcept
{
    // The sub-block's transport: its tempo, the position at its end, whether it plays.
    const auto position = readTransport();
    const double bpm = std::isfinite (position.bpm) ? juce::jmax (0.0, position.bpm) : 0.0;
    const double ppqAtEnd = bpm > 0.0 ? position.ppq + (double) m * bpm / (juce::jmax (1.0, (double) currentSampleRate()) * 60.0)
                                      : position.ppq;
    const auto tempo = (float) bpm;
    GeneratorTransport transport;
    transport.bpm = std::isfinite (tempo) ? juce::jmax (0.0f, tempo) : 0.0f;
    transport.beatsAtEnd = ppqAtEnd;
    transport.playing = position.playing != 0 && bpm > 0.0 && transport.bpm > 0.0f;
    return transport;
}

void PALIXAudioProcessor::advanceModGenerators (int m, const palix::GeneratorTransport& transport, bool gate) noexcept
{
    const double sr = (double) currentSampleRate();
    auto& frame = globalSources;

    // The generators' parameters, and the rates' normalised values (the sync divisions
    // read them), are read again only after a parameter changed; the transport moves on
    // every block.
    const bool fresh = blockCache->generatorStamp.stale (parameterEpoch.read());
    if (fresh)
        for (int i = 0; i < 4; ++i)
            ratePositions[(size_t) i] = modRateParams[i] != nullptr ? modRateParams[i]->getValue() : 0.5f;

    for (int i = 0; i < 4; ++i)
    {
        auto& g = modGenerators[(size_t) i];
        g.sampleRate = (float) sr;
        if (fresh)
        {
            GeneratorValues v;
            GeneratorParams p;
            p.mode = take (modMode[i], v.mode);
            p.rate = take (modRate[i], v.rate);
            p.ratePosition = ratePositions[(size_t) i];
            p.sync = take (modSync[i], v.sync);
            p.feel = take (modFeel[i], v.feel);
            p.random = take (modRandom[i], v.random);
            p.rndStep = take (modRndStep[i], v.step);
            p.rndSmooth = take (modRndSmooth[i], v.smooth);
            g.applyParameters (p, i);
        }
        g.applyTransport (transport);
        // A generator that no row reads moves on without its curve being looked at: its
        // value is worked out in the first block a row reads it.
        if ((modRoutes.usedSources() >> (unsigned) (modsrc::mod1 + i) & 1u) == 0)
        {
            g.advanceBlockUnread (m, gate);
            continue;
        }
        frame[entry (modsrc::mod1 + i)] = g.advanceBlock (m, gate);
        modGeneratorFeeds[(size_t) i].value.store (frame[entry (modsrc::mod1 + i)], std::memory_order_relaxed);
    }
}

void PALIXAudioProcessor::updateGlobalSources (int m, const MonoRecord& record, const palix::GeneratorTransport& transport) noexcept
{
    const double sr = (double) currentSampleRate();
    auto& frame = globalSources;

    const bool gate = voiceKeyHeld || record.noteOn || record.noteStarted;

    // What the last sub-block's voice scan kept of the newest voice.
    writeVoiceSourceEntries (frame);

    advanceModGenerators (m, transport, gate);

    // WHEEL: a missing "wheel.mod" keeps the last value; the route switch, when it
    // exists, can turn the wheel off as a source.
    if (const auto* wheel = paramTable[(size_t) slot::modWheel])
    {
        const auto* route = paramTable[(size_t) slot::modWheelRoute];
        const bool routed = route == nullptr || loadOr (route, 0.0f) > 0.5f;
        frame[entry (modsrc::wheel)] = routed ? juce::jlimit (0.0f, 1.0f, loadOr (wheel, 0.0f)) : 0.0f;
    }

    for (int i = 0; i < 8; ++i)
        frame[entry (modsrc::macro1 + i)] = macroSmoothed[(size_t) i];

    const float b = loadOr (paramTable[(size_t) slot::wheelPitch], 0.0f) + finiteOr (midiInput.globalBend, 0.0f);
    const float bend = bendSmoother.advance (b, m, sr); // 0..1, 0.5 = centre
    bendPosition.store (bend, std::memory_order_relaxed);
    frame[entry (modsrc::bend)] = bend;

    // The FX hand-over of this sub-block checks that no FX edit ran since these sums.
    fxEditSeqSeen = fxEditSeq.load();
    modRoutes.sumGlobalSources (frame);

    // The cycle of the fastest running generator on each destination, for the FX
    // driving's smoothing: the destinations the last sub-block set go back to 0 first.
    auto& cache = *blockCache;
    for (int i = 0; i < cache.cycleDestinationCount; ++i)
        fastestModCycle[(size_t) cache.cycleDestinations[(size_t) i]] = 0.0f;
    cache.cycleDestinationCount = 0;
    const auto& set = modRoutes.activeSet();
    const int n = juce::jlimit (0, ModRouteBank::kMaxRows, (int) set.count);
    for (int r = 0; r < n; ++r)
    {
        const auto& row = set.rows[(size_t) r];
        if (row.source < 0 || row.source > 3 || row.depth == 0.0f || row.destination < 0 || row.destination >= kModDestinations)
            continue;
        const auto& g = modGenerators[(size_t) row.source];
        if (! g.isRunning())
            continue;
        const float c = g.cycleSeconds();
        float& d = fastestModCycle[(size_t) row.destination];
        if (c > 0.0f && (d <= 0.0f || c < d))
        {
            if (d <= 0.0f)
                cache.cycleDestinations[(size_t) cache.cycleDestinationCount++] = (int16_t) row.destination;
            d = c;
        }
    }
}

void PALIXAudioProcessor::updateVoiceFeeds (int m) noexcept
{
    publishVoiceDisplay();
    publishOperatorScope();

    // The scope follows the newest voice from the next sub-block on.
    const bool scope = scopeWanted.load (std::memory_order_relaxed);
    for (int i = 0; i < StealableSynth::numVoices; ++i)
        if (auto* v = synth->voice (i))
            v->scopeTrace = scope && v == newestVoice ? &scopeTrace : nullptr;

    publishSamplePlayheads (newestVoice);
    publishOperatorSourceMods (newestVoice);

    for (int k = 0; k < 4; ++k)
        newestEnv1[(size_t) k] = newestVoice != nullptr ? newestVoice->env[k].level : 0.0f;

    updateNoteSources (newestVoice, m);
    publishModGeneratorFeeds();
}

void PALIXAudioProcessor::publishOperatorSourceMods (const palix::PALIXVoice* v) noexcept
{
    // Without a voice the amounts are the global sums: unchanged since they were last
    // taken, so are the amounts.
    const auto sumsCount = modRoutes.sumsChangeCount();
    if (v == nullptr && opRingFromSums && sumsCount == opRingSumsSeen)
        return;
    // A voice whose modulation is all zero gives zeros: when the rings hold them already,
    // there is nothing to work out again.
    auto& cache = *blockCache;
    const bool zeroVoice = v != nullptr && v->modValuesClear != 0;
    if (zeroVoice && cache.opRingsZero && ! opRingFromSums)
        return;
    cache.opRingsZero = zeroVoice;
    opRingFromSums = v == nullptr;
    opRingSumsSeen = sumsCount;
    const auto& global = modRoutes.globalSums();
    for (int k = 0; k < 4; ++k)
        for (size_t i = 0; i < opRingDestinations.size(); ++i)
        {
            const int d = opRingDestinations[i];
            float amount = 0.0f;
            if (v != nullptr)
            {
                amount = v->modValues[d + k];
                // The KEY rows' semitone amounts of crunch and formant shift.
                if (d == moddest::opCrunch)
                    amount += v->keyTrack.amounts[(size_t) (4 + k)];
                else if (d == moddest::opFshift)
                    amount += juce::jlimit (-240.0f, 240.0f, v->keyTrack.amounts[(size_t) (8 + k)]) / 24.0f;
            }
            else
            {
                amount = global[(size_t) (d + k)];
            }
            opRingAmounts[(size_t) k * opRingDestinations.size() + i].store (finiteOr (amount, 0.0f), std::memory_order_relaxed);
        }
}

void PALIXAudioProcessor::publishVoiceDisplay() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const int shownOp = juce::jlimit (0, 3, editorOpEnvShown.load (relaxed));
    // The modulation block follows the envelope the editor shows (none: a count of 0).
    const int shownModIndex = editorModEnvShown.load (relaxed);
    const int shownMod = shownModIndex >= 0 && modEnvDisplayFlag.load (relaxed) > 0.5f ? juce::jmin (shownModIndex, 2) : -1;

    const auto publishDot = [] (EnvelopeDot& dot, const palix::Envelope& e) {
        dot.stage.store ((int) e.stage, std::memory_order_relaxed);
        dot.level.store (e.level, std::memory_order_relaxed);
        dot.position.store (e.pos, std::memory_order_relaxed);
        dot.releasing.store (e.stage == palix::Envelope::stageRelease, std::memory_order_relaxed);
        dot.releasedInAttack.store (e.stage == palix::Envelope::stageRelease && e.releasedInAttack != 0,
                                    std::memory_order_relaxed);
    };

    palix::PALIXVoice* newest = nullptr;
    voiceKeyHeld = false;
    int keys = 0, dots = 0;
    juce::uint32 mask = 0;
    for (int i = 0; i < StealableSynth::numVoices; ++i)
    {
        auto* v = synth->voice (i);
        if (v == nullptr)
            continue;
        const bool active = StealableSynth::isActive (*v);
        if (active && v->getCurrentlyPlayingNote() >= 0 && v->released == 0)
        {
            heldVoiceKeys[(size_t) keys++].store (v->getCurrentlyPlayingNote(), relaxed);
            voiceKeyHeld = true;
        }
        if (! active)
            continue;

        // A voice counts while an operator it sounds (any, when it sounded none yet)
        // still has a running envelope.
        const bool anySounded = v->everAudible[0] || v->everAudible[1] || v->everAudible[2] || v->everAudible[3];
        bool running = false;
        for (int k = 0; k < 4 && ! running; ++k)
            running = (! anySounded || v->everAudible[k] != 0) && ! v->env[k].isIdle();
        if (! running)
            continue;

        publishDot (opEnvDots[(size_t) dots], v->env[shownOp]);
        if (shownMod >= 0)
            publishDot (modEnvDots[(size_t) dots], v->env[4 + shownMod]);
        mask |= 1u << (juce::uint32) juce::jlimit (0, 31, v->voiceIndex);
        ++dots;
        if (newest == nullptr || v->stamp > newest->stamp)
            newest = v;
    }
    for (int k = keys; k < 16; ++k)
        heldVoiceKeys[(size_t) k].store (-1, relaxed);

    voicingSlotMask.store (mask, relaxed);
    voiceKeyFlag.store (voiceKeyHeld, relaxed);
    opEnvDotCount.store (dots, relaxed);
    modEnvDotCount.store (shownMod >= 0 ? dots : 0, relaxed);
    newestVoice = newest;
    if (newest != nullptr && newest->getCurrentlyPlayingNote() >= 0)
        newestNoteNumber.store (newest->getCurrentlyPlayingNote(), relaxed);
    newestVoiceIndex.store (newest != nullptr ? newest->voiceIndex : -1, relaxed);
    if (newest != nullptr)
        lastNoteRandom.store (juce::jlimit (0.0f, 1.0f, newest->rnd), relaxed);
}

void PALIXAudioProcessor::publishOperatorScope() noexcept
{
    if (scopeTrace.written == 0 && ! scopePublished)
        return;
    if (scopeTrace.written == 0)
        palix::OpScopeTrace::reset (scopeTrace);
    scopePublished = scopeTrace.written != 0;
    scopeTrace.written = 0;

    // Odd while the copy is written.
    scopeSequence.fetch_add (1, std::memory_order_acq_rel);
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < palix::OpScopeTrace::kBins; ++b)
            scopeCopy[(size_t) (k * palix::OpScopeTrace::kBins + b)].store (scopeTrace.lanes[(size_t) k][(size_t) b],
                                                                            std::memory_order_relaxed);
    scopeSequence.fetch_add (1, std::memory_order_release);
}

bool PALIXAudioProcessor::readOperatorScope (float* out256, juce::uint32* serial) const noexcept
{
    const auto before = scopeSequence.load (std::memory_order_acquire);
    if (before == 0 || (before & 1u) != 0 || (serial != nullptr && *serial == before))
        return false;
    for (size_t i = 0; i < scopeCopy.size(); ++i)
        out256[i] = scopeCopy[i].load (std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_acquire);
    if (scopeSequence.load (std::memory_order_relaxed) != before)
        return false;
    if (serial != nullptr)
        *serial = before;
    return true;
}

void PALIXAudioProcessor::updateNoteSources (palix::PALIXVoice* voice, int m) noexcept
{
    const double sr = (double) currentSampleRate();
    const float atSmooth = juce::jmax (0.0f, loadOr (paramTable[(size_t) slot::atSmooth], 0.0f));
    const float at = aftertouchSmoother.advance (midiInput.channelPressure, atSmooth, m, sr);

    if (voice != nullptr)
    {
        float values[4];
        voice->computeNoteSources (values);
        for (int k = 0; k < 4; ++k)
            noteSources[(size_t) k] = values[k];

        // The voicing lanes of the voice's slot, as the voice reads them: they take the
        // switch, ANALOG's presence and the slot's four entries of the table (read only
        // while voicing is on).
        float voicing[2] {};
        float table[VoicingTable::kEntries] {};
        VoicingParams vp;
        const float** fields[2] = { &vp.on, &vp.analog };
        for (int i = 0; i < 2; ++i)
            if (const auto* p = paramTable[(size_t) (slot::voicingOn + i)])
            {
                voicing[i] = finiteOr (p->load (std::memory_order_relaxed), 0.0f);
                *fields[i] = voicing + i;
            }
        const int slotFirst = juce::jlimit (0, 15, voice->voiceIndex) * 4;
        if (vp.on != nullptr && *vp.on > 0.5f)
            for (int i = slotFirst; i < slotFirst + 4; ++i)
                table[i] = voicingTable[(size_t) i].load (std::memory_order_relaxed);
        vp.table = table;
        VoicingTable::laneValues (vp, voice->voiceIndex, laneSources.data());

        // KEY in semitones from 60, as the voices and the KEY sums count it.
        const bool glide = loadOr (paramTable[(size_t) slot::noteGlide], 0.0f) > 0.5f;
        keySource = (glide ? voice->glidedNote : (float) voice->note) - 60.0f;
        pressureSource = atSmooth > 0.0f ? voice->pressureSmoothed : voice->currentPressure();
        slideSource = voice->mpeSlide;

        float inputs[3];
        voice->responseInputs (inputs);
        for (int k = 0; k < 3; ++k)
            responseSourceInputs[(size_t) k].store (juce::jlimit (0.0f, 1.0f, finiteOr (inputs[k], 0.0f)), std::memory_order_relaxed);
    }
    else
    {
        noteSources = { 0.0f, 0.5f, modCurves[2].lookup (at), 0.5f };
        laneSources = { 0.5f, 0.5f, 0.5f, 0.5f };
        keySource = 0.0f;
        pressureSource = at;
        slideSource = 0.5f;

        // Without a note the AT curve is given the channel's smoothed aftertouch; VEL and
        // NOTE keep showing the last note's.
        responseSourceInputs[2].store (juce::jlimit (0.0f, 1.0f, finiteOr (at, 0.0f)), std::memory_order_relaxed);
    }

    if (! modRoutes.usesModEnvelopes())
    {
        for (auto& c : globalEnvCopies)
            c.rest();
    }
    else
    {
        for (int j = 0; j < 3; ++j)
        {
            auto& c = globalEnvCopies[(size_t) j];
            if (voice != nullptr)
            {
                c.follow (voice->env[4 + j].level);
            }
            else
            {
                float release = 0.02f;
                const float* r = take (paramTable[(size_t) (slot::modRelease + j)], release);
                c.fall (r, m, sr);
            }
        }
    }
    for (int j = 0; j < 3; ++j)
        envSources[(size_t) j] = globalEnvCopies[(size_t) j].value;

    // The rows that read the voices see this sub-block's voices in the FX rack.
    if (modRoutes.usesPerNoteSources() || modRoutes.usesModEnvelopes())
    {
        writeVoiceSourceEntries (globalSources);
        fxEditSeqSeen = fxEditSeq.load();
        modRoutes.sumGlobalSources (globalSources);
    }
}

void PALIXAudioProcessor::publishLiveModulation() noexcept
{
    // Written to the feed only when a sum changed since the last publication (compared
    // bit for bit): idle, the sums stay the same block after block.
    const auto& linear = modRoutes.globalSums();
    const auto& semitones = modRoutes.keySums();
    constexpr size_t bytes = sizeof (float) * (size_t) kModDestinations;
    const auto sumsCount = modRoutes.sumsChangeCount();
    liveModChanged = false;
    if (liveModEverPublished && sumsCount == liveModSumsSeen)
        return;
    liveModSumsSeen = sumsCount;
    if (liveModEverPublished && std::memcmp (linear.data(), liveModLinearSeen.data(), bytes) == 0
        && std::memcmp (semitones.data(), liveModKeySeen.data(), bytes) == 0)
        return;
    liveModChanged = true;
    liveModLinearSeen = linear;
    liveModKeySeen = semitones;
    liveModEverPublished = true;

    auto& table = liveModPublished;
    for (size_t d = 0; d < table.offsets.size(); ++d)
    {
        table.offsets[d] = finiteOr (linear[d], 0.0f);
        table.semitones[d] = finiteOr (semitones[d], 0.0f);
    }
    liveModOffsets.write (table);
}

float PALIXAudioProcessor::getDestinationModValue (const juce::String& parameterId) const noexcept
{
    const int d = palix::modDestinationOf (parameterId);
    if (d < 0 || d >= palix::kModDestinations)
        return 0.0f;
    LiveModTable table;
    return liveModOffsets.readRetrying (table, 64) ? table.offsets[(size_t) d] : 0.0f;
}
