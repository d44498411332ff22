#include "processor/BlockCache.h"
#include "processor/StealableSynth.h"
#include "engine/fx/FxMappings.h"
#include "engine/fx/FxModScaling.h"
#include "engine/fx/UnitLifecycle.h"

#include <cmath>
#include <cstring>

namespace
{
    namespace fxtype = palix::fxtype;

    constexpr int numSlots = PALIXAudioProcessor::numFxSlots;

    // A parameter's value, or the fallback when it is missing or not a number.
    float valueOr (const std::atomic<float>* p, float fallback) noexcept
    {
        if (p == nullptr)
            return fallback;
        const float v = p->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : fallback;
    }

    float clamp01 (float x) noexcept
    {
        return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; // NaN gives 0
    }

    int roundedOr (const std::atomic<float>* p, int fallback, int lo, int hi) noexcept
    {
        return juce::jlimit (lo, hi, (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, valueOr (p, (float) fallback))));
    }

    // The coefficient smoothing a generator of cycle v asks for: fast modulation needs
    // short smoothing so the filter follows it.
    float smoothingForCycle (float v, float slow) noexcept
    {
        return (v > 0.0f && v < 0.2f) ? juce::jlimit (0.0003f, 0.01f, v / 16.0f) : slow;
    }

    // Modulation destinations.
    constexpr int filterCutoffDest = 61, filterResDest = 63, filterDriveDest = 65, filterMixDest = 67;
    constexpr int filterPanModDest = 666;
    constexpr int slotMixDest (int s) noexcept { return 69 + 11 * s; }
    constexpr int slotParamDest (int s, int k) noexcept { return 70 + 11 * s + k; }

    // The ten values of both section filters: "filter.<f>." with their modulation and key
    // tracking of the last played note.
    void sectionFilterSettings (const palix::ParamTable& paramTable, const palix::FxModulationInput& fxModInput, int note,
                                palix::SectionFilterSettings* settings) noexcept
    {
        const auto filterValue = [&paramTable] (int k, int f, float fallback)
        { return valueOr (paramTable[(size_t) (302 + 2 * k + f)], fallback); };
        for (int f = 0; f < 2; ++f)
        {
            palix::SectionFilterSettings s;
            s.on = filterValue (0, f, 0.0f) > 0.5f;
            s.type = juce::jlimit (0, 17, (int) std::lround (juce::jlimit (-100.0f, 100.0f, filterValue (1, f, 0.0f))));
            s.slope = juce::jlimit (0, 2, (int) std::lround (juce::jlimit (-100.0f, 100.0f, filterValue (2, f, 1.0f))));
            // Before any note was played the key tracking has no note to follow.
            const float keyTrack = note >= 0 ? (float) (note - 60) * filterValue (7, f, 0.0f) / 120.0f : 0.0f;
            float c = filterValue (3, f, 1.0f) + fxModInput.linearAt (filterCutoffDest + f) + keyTrack;
            if (const float u = fxModInput.semitonesAt (filterCutoffDest + f); u != 0.0f && std::isfinite (u))
                c += juce::jlimit (-240.0f, 240.0f, u) / (12.0f * std::log2 (1000.0f));
            s.cutoff = clamp01 (c);
            s.resonance = clamp01 (filterValue (4, f, 0.0f) + fxModInput.linearAt (filterResDest + f));
            s.drive = clamp01 (filterValue (5, f, 0.0f) + fxModInput.linearAt (filterDriveDest + f));
            s.mix = clamp01 (filterValue (6, f, 1.0f) + fxModInput.linearAt (filterMixDest + f));
            s.special = filterValue (8, f, 0.0f);
            s.pan = juce::jlimit (-1.0f, 1.0f, filterValue (9, f, 0.0f));
            const float panMod = 2.0f * fxModInput.linearAt (filterPanModDest + f);
            s.panModulation = std::isfinite (panMod) ? panMod : 0.0f;
            settings[f] = s;
        }
    }

    bool sameFrame (const varn::fxfeed::SlotFeedFrame& a, const varn::fxfeed::SlotFeedFrame& b) noexcept
    {
        float fa[palix::fxFeedFrameFloats], fb[palix::fxFeedFrameFloats];
        palix::packFeedFrame (a, fa);
        palix::packFeedFrame (b, fb);
        for (int i = 0; i < palix::fxFeedFrameFloats; ++i)
            if (! (fa[i] == fb[i])) // a NaN always counts as changed
                return false;
        return a.flag == b.flag && a.meterKind == b.meterKind && a.unitIndex == b.unitIndex;
    }
} // namespace

//==============================================================================
// Slot feed frames

void palix::packFeedFrame (const varn::fxfeed::SlotFeedFrame& f, float* out) noexcept
{
    const float words[fxFeedFrameFloats] = {
        f.inputLeft, f.inputRight, f.value1, f.value2, f.value3, f.value4, f.flag ? 1.0f : 0.0f, (float) f.meterKind,
        f.outputLeft, f.outputRight, f.fastInput, f.fastOutput, f.levelA, f.transientMeter, f.band1, f.band2,
        f.band3, f.lfoPhase, f.degradeLevel, f.degradePhase, f.transientDisplay, (float) f.unitIndex,
        f.meanInput, f.meanOutput,
    };
    std::copy (std::begin (words), std::end (words), out);
}

varn::fxfeed::SlotFeedFrame palix::unpackFeedFrame (const float* in) noexcept
{
    const auto toInt = [] (float x) { return std::isfinite (x) ? (int32_t) juce::jlimit (-2.0e9f, 2.0e9f, x) : 0; };
    varn::fxfeed::SlotFeedFrame f;
    f.inputLeft = in[0];
    f.inputRight = in[1];
    f.value1 = in[2];
    f.value2 = in[3];
    f.value3 = in[4];
    f.value4 = in[5];
    f.flag = in[6] > 0.5f;
    f.meterKind = toInt (in[7]);
    f.outputLeft = in[8];
    f.outputRight = in[9];
    f.fastInput = in[10];
    f.fastOutput = in[11];
    f.levelA = in[12];
    f.transientMeter = in[13];
    f.band1 = in[14];
    f.band2 = in[15];
    f.band3 = in[16];
    f.lfoPhase = in[17];
    f.degradeLevel = in[18];
    f.degradePhase = in[19];
    f.transientDisplay = in[20];
    f.unitIndex = juce::jlimit (0, 29, toInt (in[21]));
    f.meanInput = in[22];
    f.meanOutput = in[23];
    // The peaks of both channels together, as the rack follows them.
    f.input = std::max (f.inputLeft, f.inputRight);
    f.output = std::max (f.outputLeft, f.outputRight);
    return f;
}

//==============================================================================
// What the driving keeps between sub-blocks

struct PALIXAudioProcessor::FxDriveCache
{
    // Set by the snapshot check: it read the parameters again (a change was counted, or
    // the periodic full read), and the route bank's sums were those it saw last time.
    bool parametersRead = true;
    bool sumsUnchanged = false;
    // The snapshot holds no slot with a type (set when it is built).
    bool snapshotEmpty = true;

    // From the parameters alone, worked out again whenever they were read.
    bool layoutValid = false;
    std::array<int, 2> bounds {};
    palix::RoutingGrid grid;
    std::array<bool, palix::FxRack::numStacks> stacks {};

    // The section filters' ten values, from the parameters, the sums and the last played
    // note; worked out again when one of these moved.
    bool filtersValid = false;
    int filterNote = -1;
    std::array<palix::SectionFilterSettings, 2> filters {};
};

PALIXAudioProcessor::FxDriveCache* PALIXAudioProcessor::makeFxDriveCache() { return new FxDriveCache(); }

void PALIXAudioProcessor::FxDriveCacheDeleter::operator() (FxDriveCache* c) const noexcept { delete c; }

//==============================================================================
// Set-up and reset

void PALIXAudioProcessor::initFxRack()
{
    fxRack.setFeed (&fxFeed);
    fxRack.setFilterScope (&filterScope);
    fxRack.prepare (44100.0, 512);
}

std::array<juce::uint32, PALIXAudioProcessor::numFxSlots> PALIXAudioProcessor::wantedFxUnitResources() const noexcept
{
    // For each position: the units of its stored type and of the type it plays on, in
    // the rack slot that plays the position.
    std::array<juce::uint32, numFxSlots> wanted {};
    for (int p = 0; p < numSlots; ++p)
    {
        if (fxRackType[p] == nullptr)
            continue;
        const int t = roundedOr (fxRackType[p], 0, 0, fxtype::resonator);
        const int e = palix::resolveFxAliasType (t, valueOr (fxRackP4[p], 0.0f));
        const int slot = fxSlotOrder[(size_t) p].load() % numSlots;
        wanted[(size_t) slot] |= resourceFlagsOfType (e) | resourceFlagsOfType (t);
    }
    return wanted;
}

juce::uint32 PALIXAudioProcessor::resourceFlagsOfType (int type) noexcept
{
    return palix::fx::unitsForType (juce::jlimit ((int) fxtype::none, (int) fxtype::resonator, type));
}

void PALIXAudioProcessor::prepareFxSlotResources()
{
    const auto wanted = wantedFxUnitResources();
    std::array<uint32_t, numSlots> units {};
    std::copy (wanted.begin(), wanted.end(), units.begin());
    fxRack.prepareSlotUnits (units);
}

void PALIXAudioProcessor::resetFxRack (bool clearFx) noexcept
{
    if (clearFx)
        fxRack.reset();
    fxSnapshotHandedOver = false;
    fxDriveCache->layoutValid = false;
    fxDriveCache->filtersValid = false;
}

//==============================================================================
// Per sub-block

PALIXAudioProcessor::FxTransport PALIXAudioProcessor::readFxTransport (int numSamplesBefore) const noexcept
{
    FxTransport t;
    const auto& position = blockCache->hostPosition; // asked when the block began
    if (! position.hasValue())
        return t;

    const double bpm = position->getBpm().orFallback (0.0);
    t.tempo = std::isfinite (bpm) && bpm > 0.0 ? (float) juce::jmin (bpm, 1.0e6) : 0.0f;
    const auto ppq = position->getPpqPosition();
    const bool finite = ppq.hasValue() && std::isfinite (*ppq);
    t.position = finite ? *ppq + (double) numSamplesBefore * t.tempo / (60.0 * currentSampleRate()) : 0.0;
    t.playing = position->getIsPlaying() && finite;
    return t;
}

void PALIXAudioProcessor::clearFxSlotSnapshot (palix::FxSlotParams* records, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        records[i] = {};
}

bool PALIXAudioProcessor::fxSnapshotInputsChanged() noexcept
{
    // The parameters in the order they are cached; a missing one reads as -1.
    static const std::atomic<float> missing { -1.0f };
    if (! fxSnapshotSourcesReady)
    {
        size_t n = 0;
        const auto add = [&] (const std::atomic<float>* p) { fxSnapshotSources[n++] = p != nullptr ? p : &missing; };
        for (int s = 0; s < numSlots; ++s)
        {
            add (fxRackType[s]);
            add (fxRackMix[s]);
            for (int k = 0; k < 10; ++k)
                add (fxRackParams[s][k]);
            add (fxOn[s]);
            add (fxSync[s]);
        }
        fxSnapshotSourcesReady = true;
    }

    // Compared bit for bit, so that a NaN compares equal to itself; without branches, as
    // this runs every sub-block.
    uint32_t diff = fxSnapshotBuilt ? 0u : 1u;
    auto* cached = fxSnapshotInputs.data();
    const auto take = [&diff] (float& slot, float v) noexcept
    {
        uint32_t a, b;
        std::memcpy (&a, &slot, sizeof a);
        std::memcpy (&b, &v, sizeof b);
        diff |= a ^ b;
        slot = v;
    };
    // The parameters are read only when one of them may have moved: the count is taken
    // before the values, and a change counts only after its value was stored (the value
    // tree's listeners run after the store; a parameter's own listeners may run before
    // it, so a count of those could let a block take the new count with the old value).
    const auto changes = parameterEpoch.read();
    const bool readParameters = ! fxSnapshotBuilt || changes != fxParamChangesSeen
                                || ++fxBlocksSinceFullCheck >= fxFullCheckInterval;
    fxDriveCache->parametersRead = readParameters;
    size_t i = 0;
    if (readParameters)
    {
        fxParamChangesSeen = changes;
        fxBlocksSinceFullCheck = 0;
        for (; i < fxSnapshotSources.size(); ++i)
            take (cached[i], fxSnapshotSources[i]->load (std::memory_order_relaxed));
    }
    i = fxSnapshotSources.size();
    bool changed = false;
    constexpr size_t span = (size_t) numFxSlots * 11;
    // The route bank's sums, unchanged since the last look, need no comparison.
    const auto sumsCount = modRoutes.sumsChangeCount();
    const bool sumsSeen = fxSnapshotBuilt && sumsCount == fxModSumsSeen
                          && fxModInput.linear == modRoutes.globalSums().data()
                          && fxModInput.semitones == modRoutes.keySums().data();
    fxModSumsSeen = sumsCount;
    fxDriveCache->sumsUnchanged = sumsSeen;
    for (const float* mod : { fxModInput.linear, fxModInput.semitones })
    {
        if (sumsSeen)
        {
            i += span;
            continue;
        }
        float* dst = cached + i;
        if (mod == nullptr)
        {
            for (size_t d = 0; d < span; ++d)
                take (dst[d], 0.0f);
        }
        else if (std::memcmp (dst, mod + slotMixDest (0), span * sizeof (float)) != 0)
        {
            std::memcpy (dst, mod + slotMixDest (0), span * sizeof (float));
            changed = true;
        }
        i += span;
    }
    take (cached[i], currentSampleRate());
    fxSnapshotBuilt = true;
    return changed || diff != 0;
}

void PALIXAudioProcessor::buildFxSlotSnapshot() noexcept
{
    clearFxSlotSnapshot (fxSnapshot.data(), numSlots);
    const auto& mod = fxModInput;

    for (int s = 0; s < numSlots; ++s)
    {
        auto& r = fxSnapshot[(size_t) s];
        int type = roundedOr (fxRackType[s], 0, 0, fxtype::resonator);
        r.mix = clamp01 (valueOr (fxRackMix[s], 1.0f) + mod.linearAt (slotMixDest (s)));
        r.liveModulation[0] = mod.linearAt (slotMixDest (s));

        std::array<float, 10> base {};
        for (int k = 0; k < 10; ++k)
        {
            base[(size_t) k] = valueOr (fxRackParams[s][k], 0.0f);
            r.values[(size_t) k] = clamp01 (base[(size_t) k] + mod.linearAt (slotParamDest (s, k)));
            r.liveModulation[(size_t) k + 1] = mod.linearAt (slotParamDest (s, k));
        }

        // A TUNED resonator plays whole notes: its NOTE is snapped before it is modulated.
        if (type == fxtype::resonator && r.values[9] < 0.5f)
        {
            const float note = juce::jlimit (0.0f, 84.0f, clamp01 (base[7]) * 85.0f - 0.5f);
            const int n = juce::jlimit (12, 96, (int) std::lround (note + 12.0f));
            base[7] = ((float) (n - 12) + 0.5f) / 85.0f;
            r.values[7] = clamp01 (base[7] + mod.linearAt (slotParamDest (s, 7)));
        }

        const int stored = type;
        type = palix::resolveFxAlias (type, r.values.data());

        // KEY modulation in semitones moves each parameter so that its physical value
        // follows the key; not for the types that play on another unit with rewritten
        // values (a PITCH running as FREQSHIFT takes the FREQSHIFT rules).
        if (type == stored || (stored == fxtype::pitch && type == fxtype::freqshift))
            applyFxKeyShifts (s, type, valueOr (fxSync[s], 0.0f) > 0.5f, base, r);

        r.type = juce::jlimit ((int) fxtype::none, (int) fxtype::resonator, type);
        r.on = r.type != fxtype::none && valueOr (fxOn[s], 1.0f) > 0.5f;
        r.sync = valueOr (fxSync[s], 0.0f) > 0.5f;
    }

    bool empty = true;
    for (const auto& r : fxSnapshot)
        empty = empty && r.type == fxtype::none;
    fxDriveCache->snapshotEmpty = empty;
}

void PALIXAudioProcessor::applyFxKeyShifts (int s, int type, bool sync, const std::array<float, 10>& base,
                                             palix::FxSlotParams& record) noexcept
{
    auto& values = record.values;
    const float rate = currentSampleRate(); // 44100 while the rate is not known
    const auto spec0 = values; // the modes (p5, p9) as the slot plays them
    for (int k = 0; k < 10; ++k)
    {
        const int d = slotParamDest (s, k);
        const float u = fxModInput.semitonesAt (d);
        if (u == 0.0f || ! std::isfinite (u))
            continue;
        const auto spec = palix::fx::fxParamModSpec (type, k, sync, rate, spec0.data());
        if (spec.kind == palix::ModScaleSpec::none)
            continue;
        const float w = base[(size_t) k] + fxModInput.linearAt (d);
        values[(size_t) k] = palix::fx::applyModShift (spec, w, u);
        record.liveModulation[(size_t) k + 1] = values[(size_t) k] - base[(size_t) k];
    }
}

bool PALIXAudioProcessor::snapshotEmpty() const noexcept
{
    return fxDriveCache->snapshotEmpty;
}

void PALIXAudioProcessor::driveFxRack (juce::AudioBuffer<float>& out, int m, const FxTransport& transport) noexcept
{
    // A bounce renders faster than the timer ticks: the units a type automated in this
    // block needs are made here, so the new type never plays dry. Offline only, where
    // waiting for the rack's lock and allocating cannot cost a dropout.
    if (isNonRealtime())
        prepareFxSlotResources();

    fxRack.setTransport (juce::jmax (0.0f, transport.tempo), transport.position, transport.playing);

    // The modulation step took the edit sequence over (fxEditSeqSeen); an edit that ran
    // since then holds the hand-over back for one sub-block.
    const int q = fxEditSeq.load();
    if (fxSnapshotInputsChanged())
    {
        buildFxSlotSnapshot();
        fxSnapshotHandedOver = false;
        fxLiveValuesPublished = false;
    }

    // What follows from the parameters alone is worked out again only when they were read.
    auto& cache = *fxDriveCache;
    if (cache.parametersRead || ! cache.layoutValid)
    {
        cache.bounds = { roundedOr (fxStackBound[0], 0, 0, numSlots), roundedOr (fxStackBound[1], 0, 0, numSlots) };
        for (int src = 0; src < palix::routing::numSources; ++src)
            for (int dst = 0; dst < palix::routing::numDestinations; ++dst)
                cache.grid.set (src, dst,
                                valueOr (fxRoute[src][dst], palix::routing::defaultCell (src, dst) ? 1.0f : 0.0f) > 0.5f);
        for (int k = 0; k < palix::FxRack::numStacks; ++k)
            cache.stacks[(size_t) k] = valueOr (fxStackOn[k], 1.0f) > 0.5f;
        cache.layoutValid = true;
        cache.filtersValid = false;
    }

    const int b0 = cache.bounds[0];
    const int b1 = cache.bounds[1];
    const auto cleared = (uint32_t) clearedFxSlotMask.load();
    std::array<juce::uint8, numSlots> order {};
    for (int i = 0; i < numSlots; ++i)
        order[(size_t) i] = fxSlotOrder[(size_t) i].load();

    const bool consistent = (q & 1) == 0 && fxEditSeq.load() == q;
    bool handedOver = false;
    if (consistent && fxEditSeqSeen == q)
    {
        // The modulation of every slot for the FX page's rings, stamped with the edit
        // sequence it belongs to. The values are copied again only when the snapshot or
        // the stamp changed; the publication counter moves every sub-block all the same.
        if (fxLiveValuesPublished && fxLiveValuesStamp == q)
            liveFxGeneration.fetch_add (1);
        else
        {
            std::array<float, numSlots * numLiveFxValues> live {};
            for (int s = 0; s < numSlots; ++s)
                std::copy (fxSnapshot[(size_t) s].liveModulation.begin(), fxSnapshot[(size_t) s].liveModulation.end(),
                           live.begin() + s * numLiveFxValues);
            publishLiveFxValues (live.data(), q);
            fxLiveValuesPublished = true;
            fxLiveValuesStamp = q;
        }

        const bool repeat = fxSnapshotHandedOver && fxHandedSequence == q && fxHandedCleared == cleared
                            && fxHandedBounds[0] == b0 && fxHandedBounds[1] == b1 && fxHandedOrder == order
                            && snapshotEmpty() && fxRack.slotsEmptyAndSettled();
        if (! repeat)
        {
            std::array<int, numSlots> types {};
            for (int s = 0; s < numSlots; ++s)
                types[(size_t) s] = fxSnapshot[(size_t) s].type;

            fxSnapshotHandedOver = false;
            if (fxRack.applyLayout (q, order.data(), types.data(), cleared, b0, b1))
            {
                handedOver = true;
                for (int s = 0; s < numSlots; ++s)
                {
                    const auto& r = fxSnapshot[(size_t) s];
                    fxRack.setSlotParams (s, r.type, r.on, r.mix, r.values.data(), r.sync, ((cleared >> s) & 1u) != 0);
                }
                fxSnapshotHandedOver = true;
                fxHandedSequence = q;
                fxHandedCleared = cleared;
                fxHandedBounds[0] = b0;
                fxHandedBounds[1] = b1;
                fxHandedOrder = order;
            }
        }
    }

    // Coefficient smoothing follows the fastest generator modulating the cut-off.
    for (int f = 0; f < 2; ++f)
        fxRack.setSectionFilterSmoothing (f, smoothingForCycle (fxModInput.cycleAt (filterCutoffDest + f), 0.01f));
    if (handedOver)
        for (int s = 0; s < numSlots; ++s)
        {
            float k = 0.01f, l = 0.0f;
            if (fxSnapshot[(size_t) s].type == fxtype::filter)
                k = smoothingForCycle (fxModInput.cycleAt (slotParamDest (s, 1)), 0.01f);
            else if (fxSnapshot[(size_t) s].type == fxtype::delay)
            {
                const float v = fxModInput.cycleAt (slotParamDest (s, 0));
                l = (v > 0.0f && v < 0.2f) ? juce::jmax (0.005f, v / 16.0f) : 0.0f;
            }
            fxRack.setSlotSmoothing (s, k, l);
        }

    // Section filters: the values of "filter.<f>." with their modulation and key tracking,
    // worked out again when the parameters, the modulation sums or the note moved. The rack
    // compares them with what it has and recomputes a filter only on a change (or a reset).
    const int note = lastPlayedNote.load (std::memory_order_relaxed);
    if (! cache.filtersValid || ! cache.sumsUnchanged || note != cache.filterNote)
    {
        sectionFilterSettings (paramTable, fxModInput, note, cache.filters.data());
        cache.filterNote = note;
        cache.filtersValid = true;
    }
    for (int f = 0; f < 2; ++f)
        if (fxRack.updateSectionFilter (f, cache.filters[(size_t) f]))
            ++fxFilterUpdates[(size_t) f];

    fxRack.setRoutingGrid (cache.grid);
    fxRack.setStackSwitches (cache.stacks);

    // Readouts while the FX page shows the slots: the positions whose scope or hits the
    // page draws feed the FX feed, the positions whose visuals are off (and that feed
    // nothing) run without readouts. Positions become rack slots through the new order.
    const bool visuals = fxVisualsOn.load (std::memory_order_relaxed);
    uint64_t quiet = 0, feedsWanted = 0;
    if (visuals)
    {
        const auto wantedByPosition = fxScopeRequestMask.load (std::memory_order_relaxed);
        const auto quietByPosition = getFxVisualsMask() & ~wantedByPosition;
        for (int i = 0; i < numSlots; ++i)
        {
            const auto bit = uint64_t { 1 } << (order[(size_t) i] % numSlots);
            if (((wantedByPosition >> i) & 1u) != 0)
                feedsWanted |= bit;
            if (((quietByPosition >> i) & 1u) != 0)
                quiet |= bit;
        }
    }
    fxRack.setReadouts (visuals, quiet);
    fxRack.setFeedsWanted (feedsWanted);
    fxFeed.countBlock();

    // The key gate's events and the held notes for the triggered and note-following units.
    fxRack.setTriggers (fxNoteInput.events.data(), fxNoteInput.count, fxNoteInput.heldBefore);
    palix::FxNoteContext notes;
    notes.afterChain = fxNoteInput.afterChain;
    notes.played = fxNoteInput.played;
    notes.scaleRoot = fxNoteInput.scaleRoot;
    notes.scaleMask = (uint16_t) (fxNoteInput.scaleMask & 0xFFF);
    fxRack.setNoteContext (notes);

    if (out.getNumChannels() == 1 && stereoScratch.getNumSamples() > 0)
    {
        renderFxMono (out, m);
        outputKnownSilent = false;
    }
    else
    {
        // The buses no voice wrote since they were cleared hold zeros.
        fxRack.setSilentBuses (opBusesSilent ? 15u : ~synth->busesWritten & 15u);
        fxRack.process (opBusScratch, out, m);
        outputKnownSilent = fxRack.outputWasSilent();
    }

    publishFxLiveBlock (visuals, consistent, order.data());
}

void PALIXAudioProcessor::renderFxMono (juce::AudioBuffer<float>& out, int m) noexcept
{
    const int length = stereoScratch.getNumSamples();
    float* mono = out.getWritePointer (0);
    for (int o = 0; o < m; o += length)
    {
        const int count = juce::jmin (length, m - o);
        stereoScratch.clear();
        const juce::AudioBuffer<float> buses (opBusScratch.getArrayOfWritePointers(), opBusScratch.getNumChannels(), o,
                                              count);
        fxRack.setSilentBuses (opBusesSilent ? 15u : ~synth->busesWritten & 15u);
        fxRack.process (buses, stereoScratch, count);
        const float* l = stereoScratch.getReadPointer (0);
        const float* r = stereoScratch.getReadPointer (1);
        for (int j = 0; j < count; ++j)
            mono[o + j] = (l[j] + r[j]) * 0.5f;
    }
}

void PALIXAudioProcessor::publishFxLiveBlock (bool visuals, bool consistent, const juce::uint8* order) noexcept
{
    if (visuals && ! consistent)
        return;
    // Off, and published as off: the zeros are there already.
    if (! visuals && ! fxPublishedVisuals)
        return;

    std::array<varn::fxfeed::SlotFeedFrame, numFxSlots> frames {};
    if (visuals)
    {
        for (int i = 0; i < numSlots; ++i)
        {
            const int u = order[i] % numSlots;
            frames[(size_t) i] = fxRack.getReadout (u).published;
            frames[(size_t) i].unitIndex = u;
        }
    }

    if (visuals == fxPublishedVisuals)
    {
        bool same = true;
        for (int i = 0; i < numSlots && same; ++i)
            same = sameFrame (frames[(size_t) i], fxPublishedFrames[(size_t) i]);
        if (same)
            return;
    }

    fxPublishedFrames = frames;
    fxPublishedVisuals = visuals;
    for (int i = 0; i < numSlots; ++i)
        palix::packFeedFrame (frames[(size_t) i], fxLiveScratch.frames[(size_t) i].data());
    fxLiveScratch.visuals = visuals ? 1 : 0;
    fxLiveBlock.write (fxLiveScratch);
}
