// The processor's 33 ms housekeeping tick on the message thread, and the harmonic table
// rebuild that follows the modulation of the operators' partials (the tick runs it in
// real time, the audio thread itself while the host renders offline).
#include "processor/PluginProcessor.h"
#include "engine/voice/ModMatrix.h"
#include "params/FxParamDisplay.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr int modulatedPartials = 64;

    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
} // namespace

void PALIXAudioProcessor::timerCallback()
{
    if (hostNameCooldown > 0)
        --hostNameCooldown;

    refreshHostParameterNames();

    // The default patch is looked at once, about a second after construction.
    tickDefaultPatchLoad();

    reportAudioThreadException();  // what the audio callback caught since the last tick

    purgeRetiredOperatorData();   // samples and wave tables nothing can still play
    rebuildOperatorWavetables();  // what the operators' sources and banks now call for
    prepareFxSlotResources();     // the units the slots' FX types need

    consumePendingLearn();        // a learn armed from the editor takes its controller

    if (! isNonRealtime())
    {
        const juce::ScopedTryLock lock (harmonicLock);
        if (lock.isLocked())
            rebuildHarmonicTables (false, false);
    }
}

void PALIXAudioProcessor::computeFxCaptions (palix::FxSlotCaptionTable& out) const
{
    for (int slot = 0; slot < numFxSlots; ++slot)
    {
        const auto& v = fxSlotValues[(size_t) slot];
        auto& c = out[(size_t) slot];
        c.type = v.type != nullptr ? juce::roundToInt (v.type->load()) : 0;
        const bool synced = v.sync != nullptr && v.sync->load() >= 0.5f;

        float values[10] {};
        for (size_t k = 0; k < 10; ++k)
            values[k] = v.params[k] != nullptr ? v.params[k]->load() : 0.0f;

        for (int k = 0; k < 10; ++k)
            c.captions[(size_t) k] = palix::fxParamCaption (c.type, values, synced, k);
    }
}

void PALIXAudioProcessor::refreshHostParameterNames()
{
    if (fxEditDepth > 0 || editSuppressDepth.load() > 0)
        return;

    if (fxGestureWatch.activeGestures.load() > 0)
    {
        if (++gestureTicks < 900)
            return;
    }
    else
    {
        gestureTicks = 0;
    }

    palix::FxSlotCaptionTable now;
    computeFxCaptions (now);
    const bool stable = now == computedCaptions;
    computedCaptions = now;

    if (stable && hostNameCooldown <= 0 && now != publishedCaptions)
    {
        publishedCaptions = now;
        hostNameCooldown = 8;
        updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
    }
}

//==============================================================================
void PALIXAudioProcessor::publishPartialModulation() noexcept
{
    const auto& sums = modRoutes.globalSums();
    // The sums of the four operators' partials lie side by side: unchanged, nothing is
    // stored again.
    static_assert (palix::moddest::harm + 4 * modulatedPartials <= palix::kModDestinations);
    const float* first = sums.data() + palix::moddest::harm;
    constexpr size_t bytes = sizeof (float) * 4 * (size_t) modulatedPartials;
    static_assert (bytes <= sizeof (partialModulationSeen));
    const auto sumsCount = modRoutes.sumsChangeCount();
    if (partialModulationStored && sumsCount == partialModulationSumsSeen)
        return;
    partialModulationSumsSeen = sumsCount;
    if (partialModulationStored && std::memcmp (first, partialModulationSeen.data(), bytes) == 0)
        return;
    std::memcpy (partialModulationSeen.data(), first, bytes);
    partialModulationStored = true;
    for (int op = 0; op < 4; ++op)
        for (int k = 0; k < modulatedPartials; ++k)
            partialModulation[(size_t) (op * modulatedPartials + k)].store (
                finiteOrZero (sums[(size_t) (palix::moddest::harm + op * modulatedPartials + k)]),
                std::memory_order_relaxed);
}

float PALIXAudioProcessor::getPartialModulation (int op, int partial) const noexcept
{
    if (op < 0 || op > 3 || partial < 0 || partial >= modulatedPartials)
        return 0.0f;
    return partialModulation[(size_t) (op * modulatedPartials + partial)].load (std::memory_order_relaxed);
}

bool PALIXAudioProcessor::isPartialModulationActive (int op) const noexcept
{
    if (op < 0 || op > 3)
        return false;
    const juce::ScopedLock lock (harmonicLock);
    return partialModActive[(size_t) op];
}

void PALIXAudioProcessor::rebuildHarmonicTables (bool offline, bool force)
{
    const juce::ScopedLock lock (harmonicLock); // the caller holds it: this only re-enters
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    const double clock = offlineClock.load();
    const double now = clock >= 0.0 ? clock : juce::Time::getMillisecondCounterHiRes();

    for (int op = 0; op < 4; ++op)
    {
        const auto& spectrum = opSpectra[(size_t) op];

        // What the table is built from; the edit reaches it through one pointer, so the
        // table edit is made without allocating (the audio thread calls this offline).
        struct Build
        {
            const OperatorSpectrum* spectrum;
            std::array<float, modulatedPartials> partial;
            bool modulated;
            float rate;
        } build { &spectrum, {}, false, (float) rate };

        for (int k = 0; k < modulatedPartials; ++k)
        {
            const float m = getPartialModulation (op, k);
            build.partial[(size_t) k] = juce::jlimit (0.0f, 1.0f, finiteOrZero (m + spectrum.amps[k]));
            if (std::abs (m) > partialModThreshold)
                build.modulated = true;
        }

        auto& active = partialModActive[(size_t) op];
        const bool unpublished = opSpectrumUnpublished[(size_t) op];
        if (! build.modulated && ! active && ! unpublished)
            continue;

        // Without modulation the plain spectrum comes back, without the tiny offsets.
        if (! build.modulated)
            for (int k = 0; k < modulatedPartials; ++k)
                build.partial[(size_t) k] = juce::jlimit (0.0f, 1.0f, finiteOrZero (spectrum.amps[k]));

        const auto& cache = opPartialCache[(size_t) op];
        float delta = 0.0f;
        for (int k = 0; k < modulatedPartials; ++k)
            delta = juce::jmax (delta, std::abs (build.partial[(size_t) k] - cache[(size_t) k]));

        const bool unchanged = build.modulated ? delta < partialRebuildStep : delta <= 0.0f;
        if (unchanged && ! force && ! unpublished)
        {
            active = build.modulated;
            continue;
        }

        if (! offline)
        {
            // A spectrum edit that could not publish is given its time first, and the
            // buffer to be rewritten must be one the audio thread can no longer hold.
            if (now - opSpectrumPendingSince[(size_t) op] < spectrumEditHoldMs)
                continue;
            if (operatorBufferWaitMs (op) > 0.0)
                continue;
        }

        const Build* source = &build;
        fillNextOperatorBuffer (op, false, [source] (palix::HarmonicTable& table)
        {
            const auto& s = *source->spectrum;
            table.numPartials = juce::jmax (s.numPartials, source->modulated ? modulatedPartials : 0);
            std::copy (std::begin (s.amps), std::end (s.amps), std::begin (table.amps));
            std::copy (source->partial.begin(), source->partial.end(), std::begin (table.amps));
            std::copy (std::begin (s.phases), std::end (s.phases), std::begin (table.phases));
            table.updateActivePartials();
            table.buildMips (source->rate);
        });

        std::copy (build.partial.begin(), build.partial.end(), opPartialCache[(size_t) op].begin());
        active = build.modulated;
        opSpectrumUnpublished[(size_t) op] = false;
    }
}

void PALIXAudioProcessor::offlineHarmonicStep (int numSamples)
{
    if (! offlineSeen)
    {
        offlineCountdown = 0;
        offlineBuiltOnce = false;
        offlineSeen = true;
    }

    if (offlineCountdown <= 0)
    {
        const juce::ScopedTryLock lock (harmonicLock);
        if (! lock.isLocked())
            return;

        rebuildHarmonicTables (true, ! offlineBuiltOnce);
        offlineBuiltOnce = true;
        const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
        offlineCountdown = juce::jmax (1, juce::roundToInt (rate / 30.0));
    }

    offlineCountdown -= numSamples;
}
