/*
 * Turns four stereo buses into one output by running them through two section filters and three
 * stacks of effect slots, in an order worked out from a routing grid. For each block the tempo has
 * to be set before the slot parameters, which use it; process() then cuts the block into chunks
 * and processChunk() visits the nodes. Parameters arrive by position, and `order` maps a position
 * to the slot that holds its state. `zeroNodes` marks the nodes known to hold zeros, so that
 * silence costs little. prepare(), prepareSlotUnits() and loadImpulseResponse() exclude one
 * another through rackLock, while process() takes no lock and learns of their work through
 * atomics.
 */
#include "engine/fx/FxRack.h"
#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Chorus.h"
#include "engine/fx/units/Flanger.h"
#include "engine/NoDenormalsGuard.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace palix
{

namespace
{
// Change detection by bit pattern: a NaN equals the same NaN and so does not look like a new value
// on each block, while +0.0 and -0.0 count as different.
inline bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

using FVO = juce::FloatVectorOperations;

// Both channels hold nothing but zeros.
inline bool isSilent (const float* left, const float* right, int count) noexcept
{
    // If the smallest and the largest sample are both zero, so is everything between. The
    // comparison is by value, so unlike in allZeroBits a -0.0 passes as silence here.
    const auto l = FVO::findMinAndMax (left, count);
    const auto r = FVO::findMinAndMax (right, count);
    return juce::exactlyEqual (l.getStart(), 0.0f) && juce::exactlyEqual (l.getEnd(), 0.0f) && juce::exactlyEqual (r.getStart(), 0.0f)
           && juce::exactlyEqual (r.getEnd(), 0.0f);
}
// Every sample of both channels is +0.0 (bit for bit: a -0.0 or a NaN counts as sound).
// A bus that sounds is told by its first samples: the scan stops at the first stretch of
// 16 that holds anything.
inline bool allZeroBits (const float* left, const float* right, int count) noexcept
{
    // Unaligned loads, because a chunk may start at any sample of the host's buffer. The samples
    // are handled as integers, so no float rule about -0.0 or NaN comes into play.
    const auto load = [] (const float* p) noexcept { return _mm_loadu_si128 ((const __m128i*) (const void*) p); };
    const auto isZero = [] (__m128i v) noexcept { return _mm_movemask_epi8 (_mm_cmpeq_epi32 (v, _mm_setzero_si128())) == 0xFFFF; };
    int i = 0;
    // With count = 23 this loop covers samples 0 to 15, the next one 16 to 19, and the scalar loop
    // the last three, 20 to 22. No load reaches past `count`.
    for (; i + 16 <= count; i += 16)
    {
        const __m128i l = _mm_or_si128 (_mm_or_si128 (load (left + i), load (left + i + 4)),
                                        _mm_or_si128 (load (left + i + 8), load (left + i + 12)));
        const __m128i r = _mm_or_si128 (_mm_or_si128 (load (right + i), load (right + i + 4)),
                                        _mm_or_si128 (load (right + i + 8), load (right + i + 12)));
        if (! isZero (_mm_or_si128 (l, r)))
            return false;
    }
    // Fewer than 16 samples are left, so an early exit would gain little: their bits are collected
    // and tested once.
    __m128i any = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
        any = _mm_or_si128 (any, _mm_or_si128 (load (left + i), load (right + i)));
    bool zero = isZero (any);
    // Up to three samples remain. Integer copies keep the test on bits, where a float comparison
    // would let -0.0 through.
    for (; i < count && zero; ++i)
    {
        uint32_t a, b;
        std::memcpy (&a, left + i, sizeof a);
        std::memcpy (&b, right + i, sizeof b);
        zero = (a | b) == 0;
    }
    return zero;
}
} // namespace

// Tells updateSectionFilter whether a filter has to be updated at all. A field added to the
// settings has to be added here too, or a change of it alone would not reach the filter.
bool SectionFilterSettings::sameAs (const SectionFilterSettings& o) const noexcept
{
    return on == o.on && type == o.type && slope == o.slope && sameBits (cutoff, o.cutoff)
           && sameBits (resonance, o.resonance) && sameBits (drive, o.drive) && sameBits (mix, o.mix)
           && sameBits (special, o.special) && sameBits (pan, o.pan) && sameBits (panModulation, o.panModulation);
}

//==============================================================================
FxRack::FxRack()
{
    // Until a layout is committed, position i plays slot i.
    for (int i = 0; i < numSlots; ++i)
    {
        order[(size_t) i] = (uint8_t) i;
        readouts[(size_t) i].published.unitIndex = i;
    }
    // The context points into members of this very object, so these pointers are right only while
    // the rack stays at the address where it was built.
    unitContext.triggers = triggers.data();
    unitContext.notes = &noteContext;
}

FxRack::~FxRack()
{
    for (auto& s : slots)
        s.units.releaseUnits();
}

// Must not overlap with process(): it takes a lock, allocates and swaps the buffers that the audio
// side reads. Afterwards all audible state starts afresh: filters are forced to update, fades snap
// to their targets and the nodes count as zero.
void FxRack::prepare (double sr, int hostMaximumBlock)
{
    const juce::ScopedLock sl (rackLock);

    // The work buffers are made before any size is raised: an allocation that fails leaves the
    // rack as it was, never with a chunk size beyond its buffers.
    const int chunk = std::max (16, hostMaximumBlock);
    // Rounded up to a multiple of four samples: a chunk of 441 gets storage for 444, one of 512
    // stays at 512. `maximumChunk` keeps the unrounded size.
    const int storage = (chunk + 3) & ~3;
    // The same size again keeps the existing buffers, so preparing repeatedly at one block size
    // allocates no new work buffers.
    const bool resize = scratch.getNumSamples() != storage || scratch.getNumChannels() != 2;
    juce::AudioBuffer<float> newScratch, newIrScratch;
    std::array<juce::AudioBuffer<float>, std::tuple_size_v<decltype (nodes)>> newNodes;
    if (resize)
    {
        newScratch.setSize (2, storage);
        newIrScratch.setSize (2, storage);
        for (auto& n : newNodes)
            n.setSize (2, storage);
    }

    // The rate is stored before the flag, both with release order, so a thread that acquires
    // `prepared` as true also sees the rate that belongs to it.
    sampleRate.store (sr, std::memory_order_release);
    prepared.store (true, std::memory_order_release);

    int dropped = 0;
    // Each slot answers with a bit mask, and the set bits of all slots are added up as the number
    // of units dropped.
    for (auto& s : slots)
        dropped += juce::countNumberOfBits (s.units.prepare (sr));
    unitsDroppedAtPrepare = dropped;

    maximumChunk = chunk;
    // A rate of 0 would make both lengths below 0; the lower limit of 1 keeps them positive. At
    // 48000 Hz the layout fade gets 960 samples (20 ms) and the tail 288000 (6 s).
    const double s = std::max (sr, 1.0);
    unitContext.setSampleRate (sr);
    layoutFadeLength = (int) std::ceil (s * 0.02);
    tailLength = (int) std::ceil (s * 6.0);

    for (auto& slot : slots)
        slot.prepareInline (sr);

    // The next process() call settles the slots at once instead of fading them in, and until then
    // applyLayout() commits without a fade.
    snapSlots = true;
    emptySettledKnown = false;
    clearSlotLiveState();
    layoutFadePending = false;
    layoutFadePosition = 0;
    stackIdle.fill (false);
    stackOffSettled.fill (false);
    snapStackFades = true;
    silentSamples.fill (0);

    // From here on only moves happen, which cannot fail for lack of memory; the buffers were
    // obtained at the top.
    if (resize)
    {
        scratch = std::move (newScratch);
        irScratch = std::move (newIrScratch);
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i] = std::move (newNodes[i]);
    }
    // Needed for the new buffers as well, since setSize does not promise zeroed contents.
    scratch.clear();
    irScratch.clear();
    for (auto& n : nodes)
        n.clear();
    // One bit per node buffer, all set. This has to agree with the clearing above, because
    // markNodeZero() trusts a set bit and skips the clearing.
    zeroNodes = (1u << nodes.size()) - 1u;
    unitContext.irScratch = &irScratch;
    unitContext.irBlock = maximumChunk;
    // Without this an unchanged set of settings would compare equal in updateSectionFilter and not
    // reach the freshly prepared filter.
    for (auto& c : filterCaches)
        c.force = true;

    // Done after `maximumChunk` has its new value, which is the block size the convolution has to
    // cope with.
    for (auto& slot : slots)
        slot.ir.prepare (sr, maximumChunk);

    for (auto& f : sectionFilters)
        f.prepare (sr);

    if (feed != nullptr)
        feed->prepare (sr);
}

// Clears the playing state without changing sizes or the rate. The units themselves are not
// cleared here: each slot is only marked with reset requests and an update. The two filters are
// reset directly.
void FxRack::reset() noexcept
{
    for (auto& s : slots)
    {
        s.resetRequests |= fx::allResetBits;
        s.needsUpdate = true;
    }
    snapSlots = true;
    emptySettledKnown = false;
    stackOffSettled.fill (false);
    snapStackFades = true;
    clearSlotLiveState();
    for (auto& n : nodes)
        n.clear();
    // All buffers were just cleared, so each node may be marked as zero again.
    zeroNodes = (1u << nodes.size()) - 1u;
    for (size_t i = 0; i < 2; ++i)
    {
        sectionFilters[i].reset();
        filterCaches[i].force = true;
    }
}

// A tempo that is not finite or not positive becomes 0, which the sync code reads as "no tempo". A
// position that is not finite stops the transport for this block, so that beat-locked cycles do
// not run from a made-up place.
void FxRack::setTransport (float tempoBpm, double songPositionQuarters, bool running) noexcept
{
    tempo = (std::isfinite (tempoBpm) && tempoBpm > 0.0f) ? tempoBpm : 0.0f;
    unitContext.tempo = tempo;
    const bool positionValid = std::isfinite (songPositionQuarters);
    unitContext.clock.songPosition = positionValid ? songPositionQuarters : 0.0;
    transportRunning = running && positionValid;
}

// Copies the events, so the caller's array need not outlive the call. Events beyond maxTriggers
// are cut off at the end; a null array counts as no events, and the copy then has an empty range.
void FxRack::setTriggers (const GateEvent* events, int count, bool gateBefore) noexcept
{
    triggerCount = events != nullptr ? juce::jlimit (0, maxTriggers, count) : 0;
    std::copy (events, events + triggerCount, triggers.begin());
    triggerGate = gateBefore;
    unitContext.triggers = triggers.data();
    unitContext.triggerCount = triggerCount;
    unitContext.triggerGate = triggerGate;
}

// Sets only the target of each stack's fade; processStack() moves the level there sample by
// sample.
void FxRack::setStackSwitches (const std::array<bool, numStacks>& on) noexcept
{
    // The first call after prepare() or reset() takes the levels straight from the switches, so a
    // stack that is on from the start does not fade in.
    if (snapStackFades)
    {
        for (size_t k = 0; k < (size_t) numStacks; ++k)
            stackFade[k] = on[k] ? 1.0f : 0.0f;
        snapStackFades = false;
    }
    stackOn = on;
}

// Returns true when the filter was updated. The comparison is with the last settings handed over,
// so calling this on each block with the same values costs one comparison. Only the lowest bit of
// `index` counts.
bool FxRack::updateSectionFilter (int index, const SectionFilterSettings& s) noexcept
{
    auto& cache = filterCaches[(size_t) (index & 1)];
    if (! cache.force && cache.last.sameAs (s))
        return false;
    cache.last = s;
    cache.force = false;
    sectionFilters[(size_t) (index & 1)].update (s.on, s.type, s.slope, s.cutoff, s.resonance, s.drive, s.mix,
                                                 s.special, s.pan, s.panModulation);
    return true;
}

void FxRack::setSectionFilterSmoothing (int index, float seconds) noexcept
{
    sectionFilters[(size_t) (index & 1)].setSmoothing (seconds);
}

void FxRack::setSlotSmoothing (int position, float first, float second) noexcept
{
    // The cast turns a negative position into a huge number, so one comparison rejects both ends.
    if ((unsigned) position >= (unsigned) numSlots)
        return;
    // The caller names a position in the chain, whereas the smoothing belongs to the slot that is
    // playing there.
    slots[(size_t) (order[(size_t) position] % numSlots)].smoothing = { first, second };
}

//==============================================================================
// Heap units

void FxRack::prepareSlotUnits (const std::array<uint32_t, numSlots>& wantedBySlot)
{
    // The same lock as in prepare() and loadImpulseResponse(), so the rate and the prepared state
    // read below cannot change halfway through.
    const juce::ScopedLock sl (rackLock);
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        auto& units = slots[i].units;
        fx::UnitSetUpContext ctx;
        // Units the audio side reports as in use are added to the wanted ones, so a unit that is
        // still fading out is asked for even when the caller no longer wants it.
        ctx.wanted = wantedBySlot[i] | units.unitsInUse.load (std::memory_order_acquire);
        ctx.rackPrepared = isPrepared();
        ctx.sampleRate = getSampleRate();
        // A retirement that is still waiting for the audio thread is handed in here, and the
        // request that results is published below. retireUnwantedUnits() answers it at the start
        // of a block, so units leave a slot on the audio side.
        ctx.blocked = units.retireRequest.load (std::memory_order_acquire);
        ctx.slotIndex = (int) i;
        ctx.stutterDisplay = &slots[i].stutterDisplay;
        ctx.resonatorFeed = &slots[i].feeds.resonator;
        ctx.resonatorDisplay = &slots[i].resonatorDisplay;
        units.ensureUnits (ctx);
        units.retireRequest.store (ctx.request, std::memory_order_release);
        // Impulse responses that the audio side has given up are released here, away from the
        // audio thread.
        slots[i].ir.releaseRetired();
    }
}

void FxRack::retireUnwantedUnits() noexcept
{
    // Most blocks no slot has a retirement requested: the units to keep are worked out
    // only for one that has.
    for (auto& s : slots)
        if (s.units.retireRequest.load (std::memory_order_relaxed) != 0)
            s.units.retireUnwanted (fx::unitsToKeep (s.type, s.runningKind, s.wantedKind));
}

//==============================================================================
// Impulse responses

bool FxRack::loadImpulseResponse (int index, const juce::File& file, juce::String* error)
{
    // Failure path shared by all checks: the slot ends up with nothing loaded, no picture and the
    // error text. For an index out of range there is no slot to mark, so only the caller's string
    // receives the text.
    auto fail = [&] (const juce::String& text, fx::SlotImpulseResponse* ir)
    {
        if (ir != nullptr)
        {
            ir->setLoaded (false);
            ir->setWave (nullptr);
            ir->setLastError (text);
            ir->setEndsEarly (false);
        }
        if (error != nullptr)
            *error = text;
        return false;
    };

    if (index < 0 || index >= numSlots)
        return fail ("There is no FX slot " + juce::String (index) + ".", nullptr);

    auto& ir = slots[(size_t) index].ir;
    // Reading the file and making the picture happen before the lock is taken, so a long file does
    // not hold up prepare().
    auto contents = readImpulseResponseFile (file);
    if (! contents.ok())
        return fail (contents.error, &ir);

    // Has to come before load(), which is given the sample buffer by move.
    auto picture = makeIrWave (contents.buffer, contents.sampleRate);
    {
        // serialised with prepare, which re-prepares existing engines; the engine is built here
        // and handed to the audio thread ready to play
        const juce::ScopedLock sl (rackLock);
        // Retired engines go first, so their memory is available to the new one.
        ir.releaseRetired();
        if (! ir.load (std::move (contents.buffer), contents.sampleRate, isPrepared(), getSampleRate(), maximumChunk))
            return fail ("There is not enough memory for the convolution engine.", &ir);
    }
    // Raised only after the engine has been handed to the slot. The release order pairs with the
    // exchange in takePendingImpulseResponses(), so a block that sees the flag also sees the
    // engine.
    impulseResponsesPending.store (true, std::memory_order_release);

    ir.setWave (std::move (picture));
    ir.setLastError ({});
    ir.setEndsEarly (contents.endsEarly);
    if (error != nullptr)
        error->clear();
    return true;
}

// Marks the slot as having nothing loaded and keeps `reason` as its last error, which
// getImpulseResponseError() then returns. It neither takes rackLock nor raises the pending flag.
void FxRack::clearImpulseResponse (int index, const juce::String& reason)
{
    if (index < 0 || index >= numSlots)
        return;
    auto& ir = slots[(size_t) index].ir;
    ir.setLoaded (false);
    ir.setWave (nullptr);
    ir.setLastError (reason);
    ir.setEndsEarly (false);
}

juce::String FxRack::getImpulseResponseError (int index) const
{
    if (index < 0 || index >= numSlots)
        return {};
    return slots[(size_t) index].ir.getLastError();
}

bool FxRack::impulseResponseEndsEarly (int index) const noexcept
{
    return index >= 0 && index < numSlots && slots[(size_t) index].ir.endsEarly();
}

// Costs one relaxed read on a block without news. The exchange lowers the flag before the slots
// are scanned: a load that finishes during the scan raises it again and is found on the next
// block, whereas lowering it afterwards could lose that load.
void FxRack::takePendingImpulseResponses() noexcept
{
    // The slots are looked at only after a load handed one over; one that cannot take its
    // response yet is looked at again next block.
    if (! impulseResponsesPending.load (std::memory_order_relaxed)
        || ! impulseResponsesPending.exchange (false, std::memory_order_acq_rel))
        return;
    // Becomes true when a slot still holds a response it could not take; the flag is then raised
    // again for the next block.
    bool left = false;
    for (auto& s : slots)
    {
        s.ir.takePending();
        left = left || s.ir.hasPending();
    }
    if (left)
        impulseResponsesPending.store (true, std::memory_order_release);
}

//==============================================================================
// Parameter hand-over and tempo sync

void FxRack::syncHandedOverValues (FxSlot& s) const noexcept
{
    // The unit sees the division's length; the stored parameter keeps the division.
    auto& v = s.values;
    // The types listed first keep their time or rate in v[0]; the impulse response reverb keeps it
    // in v[7]. Only `values` is rewritten. `cachedValues` keeps the division, which
    // prepareTempoLock() needs.
    switch (s.type)
    {
        case fxtype::delay:
        case fxtype::chorus:
        case fxtype::phaser:
        case fxtype::flanger:
        case fxtype::gater:
        case fxtype::stutter:
        {
            // A GATER has two ways of running, chosen by its mode value in v[9], and the length of
            // a division depends on which one it is.
            const bool stepMode = s.type == fxtype::gater && v[9] >= 0.5f;
            const auto synced = fx::syncedParamValue (s.type, fx::syncDivisionOf (v[0], s.type), tempo, stepMode);
            if (synced.synced != 0) // 0 BPM: the unsynced value stays (STUTTER always syncs)
                v[0] = synced.normalised;
            break;
        }
        default:
            // The type number alone does not tell this reverb: v[5] selects its algorithm, and
            // effectiveType() combines the two.
            if (tempo > 0.0f && fx::effectiveType (s.type, v[5]) == fxtype::reverbIr)
            {
                const auto synced = fx::syncedParamValue (fxtype::reverbIr, fx::syncDivisionOf (v[7], fxtype::reverbIr),
                                                          tempo, false);
                if (synced.synced != 0)
                    v[7] = synced.normalised;
            }
            break;
    }
}

// Works out once per block how fast the song moves and which slots tie their cycle to it. A slot
// left with cycleBeats at 0 is not locked to the song position.
void FxRack::prepareTempoLock (int blockLength) noexcept
{
    auto& clock = unitContext.clock;
    clock.blockLength = blockLength;
    // Tempo divided by the samples in a minute: 120 BPM at 48000 Hz gives 120 / 2880000, so one
    // quarter lasts 24000 samples. A stopped transport or a missing tempo gives 0, and then no
    // slot is locked below.
    clock.beatsPerSample = (transportRunning && tempo > 0.0f) ? (double) tempo / (getSampleRate() * 60.0) : 0.0;

    // Empty slots run nothing this block; a slot that gets a type is handed it before the
    // block that plays it, which then locks it.
    if (slotsEmptyAndSettled())
        return;
    for (auto& s : slots)
    {
        // Written for each slot before any of the checks, so a slot that drops out of sync does
        // not keep the cycle of an earlier block.
        s.lock.fresh = true;
        s.lock.cycleBeats = 0.0;
        if (clock.beatsPerSample <= 0.0 || ! s.sync)
            continue;
        // Of the types that can sync, only those with a repeating cycle are locked. DELAY and
        // STUTTER take the synced length but have no entry here.
        const bool lfoType = s.type == fxtype::chorus || s.type == fxtype::phaser || s.type == fxtype::flanger
                             || s.type == fxtype::gater;
        const bool stepMode = s.type == fxtype::gater && s.cachedValues[9] >= 0.5f;
        if (! lfoType)
            continue;
        // the division the processor handed over, before the tempo replaced it
        const int division = fx::syncDivisionOf (s.cachedValues[0], fxtype::delay);
        // Worked out only for its two flags: a division that cannot be synced, or whose result is
        // flagged as out of range, leaves the slot unlocked.
        const auto synced = fx::syncedParamValue (s.type, division, tempo, stepMode);
        if (synced.synced == 0 || synced.outOfRange != 0)
            continue;
        s.lock.cycleBeats = fx::syncDivisionBeatsOf (s.type, division);
        if (stepMode) // the step mode's cycle is the whole pattern
        {
            // The newest pattern has to be taken before its steps are counted. A division of 0.25
            // beats with 16 steps gives a cycle of 4 beats; a pattern reporting no steps counts as
            // one, so the cycle stays above 0.
            s.gaterSteps.takePattern();
            s.lock.cycleBeats *= (double) std::max (s.gaterSteps.patternSteps(), 1);
        }
    }
}

// Hands the settings of one position to the slot playing there and decides whether its unit is
// updated now, later or not at all. It starts no audio: changes of type or on/off become targets
// that processSlot() reaches through the ramp. `values` must hold FxSlot::numValues floats.
void FxRack::setSlotParams (int position, int type, bool on, float mix, const float* values, bool sync,
                            bool cleared) noexcept
{
    if ((unsigned) position >= (unsigned) numSlots || values == nullptr)
        return;

    // Uses the order in force, so a new layout has to be committed before parameters meant for it
    // are handed over.
    auto& s = slots[(size_t) (order[(size_t) position] % numSlots)];
    emptySettledKnown = false;
    // Records under which layout the slot last received its settings. slotsEmptyAndSettled() says
    // no until all slots have caught up with the committed one.
    s.layoutSequence = committedLayoutSequence;
    // Must be read before s.type is overwritten below; it decides whether an emptied slot still
    // has something to fade out.
    const bool wasActive = s.type != fxtype::none || s.fadingOut;
    type = juce::jlimit ((int) fxtype::none, (int) fxtype::resonator, type);
    mix = fx::clamp01 (mix);

    // The tempo is part of the comparison, because synced values change with it even when the ten
    // raw values stay the same. An update that is still owed also rules out "unchanged".
    bool unchanged = ! s.needsUpdate && type == s.cachedType && sync == s.cachedSync && sameBits (tempo, s.cachedTempo);
    for (int i = 0; i < FxSlot::numValues && unchanged; ++i)
        unchanged = sameBits (values[i], s.cachedValues[(size_t) i]);
    // A curve or a band set published since the unit's last update reaches it even when
    // the ten values stay the same.
    if (unchanged && type == fxtype::dynamics && s.feeds.dyn.sequence() != s.dynamics.getTableVersion())
        unchanged = false;
    // A band set published since the EQ's last update reaches it even when the ten
    // values stay the same.
    if (unchanged && type == fxtype::eq && s.eqFeed != nullptr && s.eqFeed->sequence() != s.eq.getAdoptedSequence())
        unchanged = false;

    s.on = on;
    s.mix = mix;
    s.type = type;
    s.sync = sync;
    if (! unchanged)
    {
        s.cachedType = type;
        s.cachedSync = sync;
        s.cachedTempo = tempo;
        // Two copies: `cachedValues` stays as handed over for the next comparison, while `values`
        // may have its time replaced by the sync just below.
        for (int i = 0; i < FxSlot::numValues; ++i)
            s.cachedValues[(size_t) i] = s.values[(size_t) i] = values[i];
        if (sync)
            syncHandedOverValues (s);
    }

    // The kind the type and its mode values ask for (REVERB "IR" plays a loaded file).
    s.wantedKind = fx::wantedKindOf (type, s.values, s.ir.playsFile());
    // Covers both the kind still running and the type now asked for, so prepareSlotUnits() keeps
    // the old units during the fade and has the new ones on its list.
    s.units.unitsInUse.store (fx::unitsForKind (s.runningKind) | fx::unitsForType (type), std::memory_order_release);

    if (type != fxtype::none)
    {
        s.fadingOut = false;
        s.cleared = false;
        // The right unit is running and either switched on or still audible in its fade, so new
        // values are applied at once.
        if (s.runningKind == s.wantedKind && (s.on || s.ramp > 0.0f))
        {
            if (! unchanged)
            {
                fx::updateUnit (s);
                s.needsUpdate = false;
            }
            return;
        }
        // Switched off, faded out and nothing new: no update is owed.
        if (s.runningKind == s.wantedKind && ! s.on && s.ramp <= 0.0f && unchanged)
            return;
        s.needsUpdate = true; // updated when the kind switches or the slot comes back on
        return;
    }

    // Only the empty type gets this far.
    s.cleared = cleared;
    s.on = false;
    // A slot that is still heard goes on running its old kind with fadingOut set until the ramp
    // reaches 0. One that is silent already is emptied on the spot.
    if (wasActive && s.runningKind != 0 && s.ramp > 0.0f)
        s.fadingOut = true;
    else
    {
        s.runningKind = 0;
        s.ramp = 0.0f;
        s.fadingOut = false;
    }
}

//==============================================================================
// Layout changes

void FxRack::stackSplit (int count, int bound0, int bound1, int& e0, int& e1) const noexcept
{
    // The bounds count active slots, not positions, and are limited so that 0 <= e0 <= e1 <=
    // count. Five active slots with bounds 3 and 9 give the ranges 0..3, 3..5 and an empty third
    // stack; bounds 4 and 2 give e0 = e1 = 4.
    e0 = juce::jlimit (0, count, bound0);
    e1 = juce::jlimit (e0, count, bound1);
}

// True when no slot has a type, a fade or a running unit left. A yes is remembered in
// emptySettledKnown so that idle blocks skip the scan; code that gives a slot new state has to
// clear that flag, as setSlotParams(), applyLayout(), prepare() and reset() do.
bool FxRack::slotsEmptyAndSettled() const noexcept
{
    if (emptySettledKnown)
        return true;
    if (layoutFadePending)
        return false;
    for (const auto& s : slots)
        if (s.type != fxtype::none || s.fadingOut || s.runningKind != 0 || s.ramp > 0.0f || s.layoutFade
            || s.layoutSequence != committedLayoutSequence)
            return false;
    emptySettledKnown = true;
    return true;
}

// Writes the indices of the active slots in playing order and returns how many there are. Entries
// beyond that number are left untouched and must not be read.
int FxRack::collectActiveSlots (std::array<int, numSlots>& list) const noexcept
{
    if (emptySettledKnown)
        return 0;
    int n = 0;
    for (int i = 0; i < numSlots; ++i)
    {
        const int u = order[(size_t) i] % numSlots;
        if (slots[(size_t) u].isActive())
            list[(size_t) n++] = u;
    }
    return n;
}

namespace
{
// For each unit of `units` in list[0..n): the stack its place falls in (stack 0 ends at e0,
// stack 1 at e1, stack 2 at n) and the units of that stack ahead of it; all others get no stack.
template <typename Array, typename Places>
void placeChains (const Array& list, int n, int e0, int e1, uint32_t units, Places& out) noexcept
{
    // Slots that are not in `units` keep this default, so comparing two results is meaningful only
    // for slots contained in both.
    out.fill ({});
    const int ends[3] = { e0, e1, n };
    int first = 0;
    for (int k = 0; k < 3; ++k)
    {
        // `ahead` is a set of slots and not a sequence. Changing the order 0, 1, 2 to 1, 0, 2
        // gives slot 0 a new neighbour ahead (mask 0 becomes 2) and takes one from slot 1 (mask 1
        // becomes 0), while slot 2 keeps mask 3. So only slots 0 and 1 count as moved.
        uint32_t ahead = 0;
        for (int j = first; j < ends[k]; ++j)
        {
            const int u = list[(size_t) j];
            const uint32_t bit = 1u << (unsigned) u;
            if ((units & bit) == 0)
                continue;
            out[(size_t) u] = { k, ahead };
            ahead |= bit;
        }
        first = ends[k];
    }
}
} // namespace

// The places under the layout in force, for comparison with those from collectNextChains().
void FxRack::collectCurrentChains (uint32_t units, ChainPlaces& out) const noexcept
{
    std::array<int, numSlots> list {};
    const int n = collectActiveSlots (list);
    int e0, e1;
    stackSplit (n, stackBounds[0], stackBounds[1], e0, e1);
    placeChains (list, n, e0, e1, units, out);
}

// The places the units would have under a layout not yet committed. `types` and `clearedMask` go
// by position, and `newOrder` turns a position into a slot.
void FxRack::collectNextChains (uint32_t units, int bound0, int bound1, const int* types, uint32_t clearedMask,
                                const uint8_t* newOrder, ChainPlaces& out) const noexcept
{
    std::array<int, numSlots> list {};
    int n = 0;
    // A cleared position still takes up a place, because the bounds count it. Its slot is not in
    // `units`, so it does not appear as being ahead of another.
    for (int i = 0; i < numSlots; ++i)
        if (types[i] != fxtype::none || ((clearedMask >> (unsigned) i) & 1u) != 0)
            list[(size_t) n++] = newOrder[i] % numSlots;
    int e0, e1;
    stackSplit (n, bound0, bound1, e0, e1);
    placeChains (list, n, e0, e1, units, out);
}

// Puts the layout in force and ends the fade that led to it. With layoutFade off, processSlot()
// lets the ramps of the moved slots rise again at their new places. Returns true in all cases, so
// that applyLayout() can pass the answer on.
bool FxRack::commitLayout (int sequence, const uint8_t* newOrder, int bound0, int bound1) noexcept
{
    committedLayoutSequence = sequence;
    for (int i = 0; i < numSlots; ++i)
        order[(size_t) i] = (uint8_t) (newOrder[i] % numSlots);
    stackBounds = { bound0, bound1 };
    layoutFadePending = false;
    layoutFadePosition = 0;
    for (auto& s : slots)
        s.layoutFade = false;
    return true;
}

// Returns true once the layout is in force. False means it was refused or is waiting for moved
// units to fade out; in the second case the caller has to call again on later blocks, since
// process() only advances the fade time and does not commit.
bool FxRack::applyLayout (int sequence, const uint8_t* newOrder, const int* types, uint32_t clearedMask,
                          int bound0, int bound1) noexcept
{
    if (newOrder == nullptr || types == nullptr)
        return false;
    emptySettledKnown = false;

    // An order table that is not a permutation of the 30 slots would run one slot at two
    // positions (its unit twice a block): such a layout is refused and the one in force
    // stays.
    uint32_t seen = 0;
    // Thirty entries can set thirty different bits only if none occurs twice, so a full mask
    // proves a permutation. The remainder keeps the shift in range.
    for (int i = 0; i < numSlots; ++i)
        seen |= 1u << (unsigned) (newOrder[i] % numSlots);
    if (seen != (1u << numSlots) - 1u)
        return false;

    const bool boundsChanged = bound0 != stackBounds[0] || bound1 != stackBounds[1];
    // Compared by position: a slot that starts or stops being active moves the point where the
    // stacks are split, even if the order stays the same.
    bool activityChanged = false;
    for (int i = 0; i < numSlots && ! activityChanged; ++i)
    {
        const bool now = slots[(size_t) (order[(size_t) i] % numSlots)].isActive();
        const bool next = types[i] != fxtype::none || ((clearedMask >> (unsigned) i) & 1u) != 0;
        activityChanged = now != next;
    }

    // Same sequence, bounds and active positions: there is nothing to fade, so the order is simply
    // taken over.
    if (sequence == committedLayoutSequence && ! boundsChanged && ! activityChanged)
        return commitLayout (sequence, newOrder, bound0, bound1);
    // Either nothing has been heard yet since a prepare or reset, or the fade has had its full
    // time. The second case limits the wait: at 48000 Hz the layout is in force after 960 samples
    // even if a ramp has not reached 0.
    if (snapSlots || layoutFadePosition >= layoutFadeLength)
        return commitLayout (sequence, newOrder, bound0, bound1);

    // Only units that play both before and after the change can be heard jumping from one place to
    // another. Those that start or stop have their own ramp.
    uint32_t playingNow = 0, playingNext = 0;
    for (int i = 0; i < numSlots; ++i)
    {
        const int u = order[(size_t) i] % numSlots;
        if (slots[(size_t) u].type != fxtype::none)
            playingNow |= 1u << (unsigned) u;
        if (types[i] != fxtype::none)
            playingNext |= 1u << (unsigned) (newOrder[i] % numSlots);
    }
    const uint32_t both = playingNow & playingNext;

    ChainPlaces now {}, next {};
    collectCurrentChains (both, now);
    collectNextChains (both, bound0, bound1, types, clearedMask, newOrder, next);

    bool changed = false;
    for (int u = 0; u < numSlots; ++u)
    {
        if ((both & (1u << (unsigned) u)) == 0)
            continue;
        auto& s = slots[(size_t) u];
        // Another stack or another set of units ahead means a different input signal. Switching
        // that at full level would click, so the unit fades out first.
        const bool moved = now[(size_t) u].stack != next[(size_t) u].stack || now[(size_t) u].ahead != next[(size_t) u].ahead;
        if (moved && s.runningKind != 0 && s.ramp > 0.0f)
        {
            s.layoutFade = true;
            changed = true;
        }
    }

    // No audible unit moves and only the active positions differ, so no wait is needed. Slots
    // losing their type are left to the fade-out in setSlotParams().
    if (! changed && sequence == committedLayoutSequence && ! boundsChanged)
        return commitLayout (sequence, newOrder, bound0, bound1);

    for (int i = 0; i < numSlots; ++i)
    {
        if (types[i] != fxtype::none)
            continue;
        auto& s = slots[(size_t) (newOrder[i] % numSlots)];
        // A slot that the new layout empties is faded out under the old layout, where it still has
        // its place in the chain. Being marked as cleared lets it go on counting there.
        if ((s.type != fxtype::none || s.fadingOut) && s.runningKind != 0 && s.ramp > 0.0f)
        {
            s.type = fxtype::none;
            s.on = false;
            s.wantedKind = 0;
            s.fadingOut = true;
            s.cleared = true;
            changed = true;
        }
    }

    // As long as an audible slot has to fade, the old order stays in force. Once the ramps are at
    // 0, a later call finds nothing to change and commits below.
    if (changed)
    {
        layoutFadePending = true;
        return false;
    }
    return commitLayout (sequence, newOrder, bound0, bound1);
}

//==============================================================================
// Block and chunks

void FxRack::process (const juce::AudioBuffer<float>& buses, juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    const NoDenormalsGuard noDenormals;

    // Stays false on the early returns, since the output then still holds what the caller put
    // there.
    outputSilent = false;
    silentBusesThisBlock = silentBusesKnown; // the caller's word holds for this call only
    silentBusesKnown = 0;
    if (output.getNumChannels() < 1)
        return;
    float* left = output.getWritePointer (0);
    float* right = output.getNumChannels() >= 2 ? output.getWritePointer (1) : nullptr;

    // Nothing runs before the buffers exist (before the first prepare, or when they
    // could not be had): the output keeps what the caller put there.
    if (left == nullptr || buses.getNumChannels() < 8 || maximumChunk <= 0 || scratch.getNumSamples() < maximumChunk
        || nodes[0].getNumSamples() < maximumChunk)
        return;

    // The shortest of the three lengths, so no buffer is read or written past its end.
    const int n = std::min ({ numSamples, output.getNumSamples(), buses.getNumSamples() });
    if (n <= 0)
        return;
    outputSilent = true; // until a chunk adds something into the output

    // Both hand-overs happen before any slot runs, so a unit or response does not change in the
    // middle of a block.
    retireUnwantedUnits();
    takePendingImpulseResponses();

    if (snapSlots)
    {
        snapSlots = false;
        for (auto& s : slots)
            s.settle();
    }

    // Counted in samples, not blocks, so the fade takes the same time at any block size;
    // applyLayout() compares it with layoutFadeLength.
    if (layoutFadePending)
        layoutFadePosition = std::min (layoutFadePosition + n, layoutFadeLength);

    // The node order depends on the grid alone and is worked out again only when a cell differs
    // from the grid it was last made for.
    if (! evaluationValid || evaluatedGrid.cells != routingGrid.cells)
    {
        reach = computeNodeReach (routingGrid);
        evaluation = computeEvaluationOrder (routingGrid);
        evaluatedGrid = routingGrid;
        evaluationValid = true;
    }
    prepareTempoLock (n);

    if (readoutsOn)
        startReadouts();
    // Remembered so that startReadouts() can tell a fresh start from a continued one.
    readoutsWereOn = readoutsOn;

    std::array<const float*, 8> bus {};
    // A host block may exceed the prepared size: 1000 samples with a maximum of 512 run as 512 and
    // 488. `chunkOffset` tells the units and meters where in the block they are.
    for (int o = 0; o < n; o += maximumChunk)
    {
        chunkOffset = o;
        for (int ch = 0; ch < 8; ++ch)
            bus[(size_t) ch] = buses.getReadPointer (ch) + o;
        processChunk (bus.data(), left + o, right != nullptr ? right + o : nullptr, std::min (n - o, maximumChunk));
    }

    // Carries the position to the end of the block, so the next one continues there even without a
    // new setTransport().
    unitContext.clock.songPosition += (double) n * unitContext.clock.beatsPerSample;
    triggerTimeBase += n;

    if (readoutsOn)
        publishReadouts (n);
}

// True when the last block was silent and nothing is left ringing, fading or waiting. It speaks
// about the rack's state only: before using passSilence() instead of process(), the caller still
// has to know that the next input is silent.
bool FxRack::atRest() const noexcept
{
    if (! outputSilent || snapSlots || snapStackFades || layoutFadePending || ! evaluationValid
        || evaluatedGrid.cells != routingGrid.cells || readoutsOn != readoutsWereOn
        || zeroNodes != (1u << (unsigned) numNodeBuffers) - 1u)
        return false;
    // A fade that has not reached its end would go on moving in process(), so the rack is not at
    // rest.
    for (size_t k = 0; k < (size_t) numStacks; ++k)
        if (stackOn[k] ? stackFade[k] < 1.0f : stackFade[k] > 0.0f)
            return false;
    for (const auto& f : sectionFilters)
        if (f.isOn() && ! f.restsOnSilence())
            return false;
    return slotsEmptyAndSettled();
}

// Stands in for process() when atRest() holds and the input is silent. It is given no output
// buffer, so the caller has to provide the zeros; what moves on here is the clock, the hand-overs
// and the listening ring.
void FxRack::passSilence (int n) noexcept
{
    // What process() changes of a rack at rest, in its order.
    silentBusesKnown = 0;
    outputSilent = n > 0;
    if (n <= 0 || maximumChunk <= 0)
        return;
    retireUnwantedUnits();
    takePendingImpulseResponses();

    auto& clock = unitContext.clock;
    clock.blockLength = n;
    clock.beatsPerSample = (transportRunning && tempo > 0.0f) ? (double) tempo / (getSampleRate() * 60.0) : 0.0;

    // The listened filter's ring receives the zeros it passed on.
    if (auto* scope = filterScope; scope != nullptr && scope->enabled.load (std::memory_order_relaxed))
    {
        // The filter number comes from another thread's setting, so the loop accepts it only if it
        // names a filter node that is in the evaluation order. process() likewise writes the ring
        // only for nodes it evaluates.
        const int v = routing::nodeFilter1 + scope->filterIndex.load (std::memory_order_relaxed);
        bool evaluated = false;
        for (int e = 0; e < evaluation.count && ! evaluated; ++e)
            evaluated = evaluation.nodes[(size_t) e] == v && v >= routing::nodeFilter1 && v < routing::nodeStack1;
        if (evaluated)
        {
            uint32_t w = scope->writeCount.load (std::memory_order_relaxed);
            for (int i = 0; i < n; ++i)
                scope->ring[(w++) % SectionFilterScope::ringSize].store (0.0f, std::memory_order_relaxed);
            // The count is stored last and with release order, so a reader that acquires it finds
            // the samples already written.
            scope->writeCount.store (w, std::memory_order_release);
        }
    }

    clock.songPosition += (double) n * clock.beatsPerSample;
    triggerTimeBase += n;
}

// The read pointers are set back in any case, since the node may have been reading a bus or
// another node's samples. The buffer is cleared only when its bit was off: a set bit promises that
// the whole buffer already holds zeros.
void FxRack::markNodeZero (int v) noexcept
{
    auto& node = nodes[(size_t) v];
    nodeLeft[(size_t) v] = node.getReadPointer (0);
    nodeRight[(size_t) v] = node.getReadPointer (1);
    const auto bit = 1u << (unsigned) v;
    if ((zeroNodes & bit) != 0)
        return;
    node.clear();
    zeroNodes |= bit;
}

namespace
{
// dest = the first source + 0 (so a -0 becomes 0, as 0 + x would), then every further one
// added in order: the same sums as adding them all to a cleared buffer, one pass less.
struct SumStart
{
    // Still false after the last source when nothing was added; `dest` is then untouched and the
    // caller has to clear it.
    bool started = false;

    void add (float* dest, const float* src, int count) noexcept
    {
        if (started)
            FVO::add (dest, src, count);
        else
            FVO::add (dest, src, 0.0f, count);
        started = true;
    }
};
} // namespace

// Collects the input of node v from the sources marked in `column`. `mayPassOn` may be true only
// if the caller does not work on the node's own buffer afterwards, because with a single source
// that buffer is not filled.
void FxRack::gatherNode (int v, int column, int count, bool mayPassOn) noexcept
{
    zeroNodes &= ~(1u << (unsigned) v);
    int only = -1, sources = 0;
    // Sources known to be zero are left out of the count, so one sounding source among silent ones
    // can still be read in place.
    for (int s = 0; s < routing::numSources; ++s)
        if (routingGrid.get (s, column) && (zeroNodes & (1u << (unsigned) s)) == 0)
        {
            only = s;
            ++sources;
        }

    // A node that passes one source on unchanged reads that source's samples in place: its
    // readers sum what they read, so they get the very values a copy would give them.
    if (mayPassOn && sources == 1)
    {
        // The source's own pointer may already lead to an earlier node or a bus, so a row of nodes
        // that pass on ends at the same samples without a copy.
        nodeLeft[(size_t) v] = nodeLeft[(size_t) only];
        nodeRight[(size_t) v] = nodeRight[(size_t) only];
        return;
    }

    auto& node = nodes[(size_t) v];
    float* nl = node.getWritePointer (0);
    float* nr = node.getWritePointer (1);
    nodeLeft[(size_t) v] = nl;
    nodeRight[(size_t) v] = nr;
    // The buffer is cleared, yet the node is not marked as zero, because a unit or filter may
    // write into it next.
    if (sources == 0)
    {
        FVO::clear (nl, count);
        FVO::clear (nr, count);
        return;
    }
    SumStart l, r;
    for (int s = 0; s < routing::numSources; ++s)
        if (routingGrid.get (s, column) && (zeroNodes & (1u << (unsigned) s)) == 0)
        {
            l.add (nl, nodeLeft[(size_t) s], count);
            r.add (nr, nodeRight[(size_t) s], count);
        }
}

// Runs one chunk: marks silent buses, visits the nodes in evaluation order, silences those that
// could not be evaluated and writes the output.
void FxRack::processChunk (const float* const* bus, float* left, float* right, int count) noexcept
{
    std::array<int, numSlots> list; // the first `active` are set and read
    const int active = collectActiveSlots (list);
    int e0, e1;
    // Each stack owns a range of `list`, and each range begins where the one before it ends.
    stackSplit (active, stackBounds[0], stackBounds[1], e0, e1);
    const int firsts[numStacks] = { 0, e0, e1 };
    const int ends[numStacks] = { e0, e1, active };

    // The sources of a column all hold zeros.
    const auto inputsZero = [this] (int column) noexcept
    {
        for (int s = 0; s < routing::numSources; ++s)
            if (routingGrid.get (s, column) && (zeroNodes & (1u << (unsigned) s)) == 0)
                return false;
        return true;
    };

    // The buses are read where they are.
    uint32_t silentBuses = 0;
    // The caller's word about a silent bus saves the scan. Without it a bus is tested for each
    // chunk, so it can count as silent in one chunk and sound in the next.
    for (int v = 0; v < 4; ++v)
    {
        if (((silentBusesThisBlock >> (unsigned) v) & 1u) != 0 || allZeroBits (bus[2 * v], bus[2 * v + 1], count))
        {
            silentBuses |= 1u << (unsigned) v;
            markNodeZero (v);
            continue;
        }
        nodeLeft[(size_t) v] = bus[2 * v];
        nodeRight[(size_t) v] = bus[2 * v + 1];
        zeroNodes &= ~(1u << (unsigned) v);
    }

    // A node comes after the nodes it reads, so their pointers and zero bits are already those of
    // this chunk. Column v - 4 belongs to node v, because the four buses are sources without a
    // column.
    for (int e = 0; e < evaluation.count; ++e)
    {
        const int v = evaluation.nodes[(size_t) e];

        if (v >= routing::nodeStack1)
        {
            const int k = v - routing::nodeStack1;
            if (! stackMayRun (k))
            {
                markNodeZero (v);
                processStack (k, firsts[k], ends[k], list, count); // asleep: settles its slots only
                continue;
            }
            // A stack without units, not fading, passes its input on unchanged: zeros in,
            // zeros out.
            const bool settled = stackOn[(size_t) k] ? stackFade[(size_t) k] >= 1.0f : stackFade[(size_t) k] <= 0.0f;
            if (firsts[k] >= ends[k] && settled && inputsZero (v - 4))
            {
                markNodeZero (v);
                continue;
            }
            processStack (k, firsts[k], ends[k], list, count);
            continue;
        }

        // A filter at rest passes silence on as silence: it is not run on it. One that is
        // off passes its input on.
        auto& filter = sectionFilters[(size_t) (v - routing::nodeFilter1)];
        // An off filter has nothing to ring out, and one that is on must itself report that
        // silence leaves it unchanged.
        const bool rests = ! filter.isOn() || filter.restsOnSilence();
        if (rests && inputsZero (v - 4))
        {
            markNodeZero (v);
        }
        else
        {
            const bool silentInput = inputsZero (v - 4);
            gatherNode (v, v - 4, count, ! filter.isOn());
            auto& node = nodes[(size_t) v];
            float* nl = node.getWritePointer (0);
            float* nr = node.getWritePointer (1);
            // The second test is for input that sums to zero although its sources are not marked
            // as such, for example -0.0 samples. A filter at rest is not run on that either.
            if (filter.isOn() && ! (filter.restsOnSilence() && isSilent (nl, nr, count)))
            {
                filter.processBlock (nl, nr, count);
                // A ringing filter fed silence comes to rest exactly (its last traces far
                // below anything audible), and from then on silence skips it.
                if (silentInput)
                    filter.settleAfterSilence();
            }
        }

        // Reads through the node pointers and not the node's buffer, since an off filter may have
        // passed its source on without a copy.
        if (auto* scope = filterScope; scope != nullptr && scope->enabled.load (std::memory_order_relaxed)
                                       && scope->filterIndex.load (std::memory_order_relaxed) == v - routing::nodeFilter1)
        {
            // + 0 as the node's own sum would have it (a -0 passed on becomes 0).
            const float* nl = nodeLeft[(size_t) v];
            const float* nr = nodeRight[(size_t) v];
            uint32_t w = scope->writeCount.load (std::memory_order_relaxed);
            for (int i = 0; i < count; ++i)
                scope->ring[(w++) % SectionFilterScope::ringSize].store ((nl[i] + nr[i]) * 0.5f + 0.0f,
                                                                        std::memory_order_relaxed);
            scope->writeCount.store (w, std::memory_order_release);
        }
    }

    // Nodes on or behind a cycle of the grid never ran: they output silence.
    for (int v = 4; v < routing::numSources; ++v)
    {
        if (evaluation.done[(size_t) v])
            continue;
        markNodeZero (v);
        if (v >= routing::nodeStack1)
        {
            const int k = v - routing::nodeStack1;
            // The slots of such a stack do not run, so their ramps would stand still. Ending the
            // fades here keeps a slot from staying half faded out.
            stopFadingSlots (firsts[k], ends[k], list);
        }
    }

    SumStart l, r;
    if (! routingGrid.anyToOutput())
    {
        // No connection to "OUT" at all: the plain sum of the four buses.
        for (int k = 0; k < 4; ++k)
            if ((silentBuses & (1u << (unsigned) k)) == 0)
            {
                outputSilent = false;
                // The first sounding bus overwrites what the caller left in the output and later
                // ones are added. For a mono output only the left channels are used.
                l.add (left, bus[2 * k], count);
                if (right != nullptr)
                    r.add (right, bus[2 * k + 1], count);
            }
    }
    else
    {
        for (int s = 0; s < routing::numSources; ++s)
            if (routingGrid.get (s, routing::outColumn) && (zeroNodes & (1u << (unsigned) s)) == 0)
            {
                outputSilent = false;
                l.add (left, nodeLeft[(size_t) s], count);
                if (right != nullptr)
                    r.add (right, nodeRight[(size_t) s], count);
            }
    }
    // No source was added, so the output still holds the caller's samples and has to be cleared.
    if (! l.started)
    {
        FVO::clear (left, count);
        if (right != nullptr)
            FVO::clear (right, count);
    }
}

// A stack has to reach the output to be worth running. If it is not live, it runs on until its
// output has been quiet for tailLength samples, so echoes and reverbs can ring out. Once idle it
// does not restart by this second path; only `live` wakes it.
bool FxRack::stackMayRun (int k) const noexcept
{
    const int v = routing::nodeStack1 + k;
    const auto kk = (size_t) k;
    return reach.reachesOutput[(size_t) v]
           && (reach.live[(size_t) v] || (! stackIdle[kk] && silentSamples[kk] < tailLength));
}

// Brings fades to their end without running audio, for stacks that are skipped. A ramp of 0 on a
// slot with layoutFade also means applyLayout() no longer has to wait for it.
void FxRack::stopFadingSlots (int first, int end, const std::array<int, numSlots>& list) noexcept
{
    for (int i = std::max (first, 0); i < end && i < numSlots; ++i)
    {
        auto& s = slots[(size_t) list[(size_t) i]];
        if (s.fadingOut)
        {
            s.runningKind = 0;
            s.ramp = 0.0f;
            s.fadingOut = false;
        }
        if (s.layoutFade)
            s.ramp = 0.0f;
    }
}

// For slots whose stack does not run them: the units are asked to start from cleared state the
// next time. The update is requested only on the first such block, the reset on each one.
void FxRack::settleStackSlots (int first, int end, const std::array<int, numSlots>& list, bool firstBlock) noexcept
{
    for (int i = std::max (first, 0); i < end && i < numSlots; ++i)
    {
        auto& s = slots[(size_t) list[(size_t) i]];
        s.resetRequests |= fx::allResetBits;
        if (firstBlock)
            s.needsUpdate = true;
    }
    stopFadingSlots (first, end, list);
}

// A stack is in one of three states: asleep (no output), off and faded out (input passed on), or
// running. It gathers its input into the node's buffer, works on it in place and, while its switch
// is fading, blends with a copy of the input.
void FxRack::processStack (int k, int first, int end, const std::array<int, numSlots>& list, int count) noexcept
{
    const int v = routing::nodeStack1 + k;
    const auto kk = (size_t) k;
    auto& node = nodes[(size_t) v];
    float* nl = node.getWritePointer (0);
    float* nr = node.getWritePointer (1);

    if (! stackMayRun (k))
    {
        // Asleep: the node stays silent and takes no input.
        const bool firstBlock = ! stackIdle[kk];
        stackIdle[kk] = true;
        // Nobody hears a sleeping stack, so an unfinished switch-off is completed at once instead
        // of going on when it wakes up.
        if (! stackOn[kk])
        {
            stackFade[kk] = 0.0f;
            stackOffSettled[kk] = true;
        }
        settleStackSlots (first, end, list, firstBlock);
        return;
    }

    // A stack that runs no unit on its input passes it on: switched off and faded out, or
    // without units and fully on.
    const bool offAndOut = ! stackOn[kk] && stackFade[kk] <= 0.0f;
    gatherNode (v, v - 4, count, offAndOut || (first >= end && stackOn[kk] && stackFade[kk] >= 1.0f));

    if (offAndOut)
    {
        // Off and faded out: the stack passes its input on.
        const bool firstBlock = ! stackOffSettled[kk];
        // Passing on counts as neither idle nor silent: the tail count starts again from 0 when
        // the stack is next switched on.
        stackOffSettled[kk] = true;
        stackIdle[kk] = false;
        silentSamples[kk] = 0;
        settleStackSlots (first, end, list, firstBlock);
        return;
    }

    if (stackOffSettled[kk] || stackIdle[kk])
    {
        // Waking up: every unit of the stack starts from cleared state at once.
        stackOffSettled[kk] = false;
        stackIdle[kk] = false;
        // settle() is applied to the slots, so their own ramps do not run on top of the stack's
        // fade.
        for (int i = std::max (first, 0); i < end && i < numSlots; ++i)
        {
            auto& s = slots[(size_t) list[(size_t) i]];
            s.resetRequests |= fx::allResetBits;
            s.needsUpdate = true;
            s.settle();
        }
    }

    const bool fading = ! stackOn[kk] || stackFade[kk] < 1.0f;
    if (fading)
    {
        // processChain() overwrites the buffer, so the unprocessed input has to be saved first for
        // the blend below.
        scratch.copyFrom (0, 0, nl, count);
        scratch.copyFrom (1, 0, nr, count);
    }

    processChain (nl, nr, count, list, first, end);

    if (fading)
    {
        const float* dl = scratch.getReadPointer (0);
        const float* dr = scratch.getReadPointer (1);
        float fade = stackFade[kk];
        const bool on = stackOn[kk];
        for (int i = 0; i < count; ++i)
        {
            // The level moves by one step per sample and stops at its end. The output is dry +
            // (wet - dry) * fade: with dry 0.2, wet 0.6 and a fade of 0.25 it is 0.3. At 0 the
            // input is left as it was.
            fade = on ? std::min (1.0f, fade + unitContext.rampStep) : std::max (0.0f, fade - unitContext.rampStep);
            nl[i] = dl[i] + (nl[i] - dl[i]) * fade;
            nr[i] = dr[i] + (nr[i] - dr[i]) * fade;
        }
        stackFade[kk] = fade;
    }

    if (reach.live[(size_t) v])
        silentSamples[kk] = 0;
    else
    {
        const auto rl = FVO::findMinAndMax (nodeLeft[(size_t) v], count);
        const auto rr = FVO::findMinAndMax (nodeRight[(size_t) v], count);
        // Largest magnitude of both channels. At or below 0.000001 (-120 dB) the chunk counts as
        // silent; a single louder sample starts the count again. The count stops at tailLength, so
        // it cannot overflow, and stackMayRun() then lets the stack fall asleep.
        const float peak = std::max ({ std::abs (rl.getStart()), std::abs (rl.getEnd()), std::abs (rr.getStart()),
                                       std::abs (rr.getEnd()) });
        if (peak > 1.0e-6f)
            silentSamples[kk] = 0;
        else
            silentSamples[kk] = std::min (silentSamples[kk] + count, tailLength);
    }
}

//==============================================================================
// Chains and slots

void FxRack::processChain (float* left, float* right, int count, const std::array<int, numSlots>& list, int first,
                           int end) noexcept
{
    // The slots share one pair of buffers, each reading what the one before it wrote, so the order
    // of `list` is the order of the effects.
    for (int i = std::max (first, 0); i < end && i < numSlots; ++i)
    {
        const int index = list[(size_t) i];
        // A slot named in quietMask runs without meters. Its readout stays inactive for the block,
        // and publishReadouts() clears its values.
        if (! readoutsOn || ((quietMask >> (unsigned) index) & 1u) != 0)
            processSlot (slots[(size_t) index], left, right, count);
        else
            processSlotWithReadout (index, left, right, count);
    }
}

//==============================================================================
// Readouts

namespace
{
inline bool followsFast (const FxSlot& s) noexcept
{
    // GATE, TRANSIENT and MULTIBAND meters need the fast followers.
    auto dyn = [] (int k) { return k == 17 || k == 18 || k == 22; };
    // Both are asked, since during a change of type the running kind lags behind the wanted one
    // until the fade is over.
    return dyn (s.type) || dyn (s.runningKind);
}
} // namespace

void FxRack::clearSlotLiveState() noexcept
{
    for (auto& r : readouts)
        r.clear();
}

// Opens the meters for one block. The followers go on from the levels published last, with their
// time at 0, the start of this block.
void FxRack::startReadouts() noexcept
{
    // After a pause the published levels are stale, so they are wiped before the followers start
    // from them.
    if (! readoutsWereOn)
        clearSlotLiveState();

    for (auto& r : readouts)
    {
        const auto& p = r.published;
        r.slowInputLeft = { p.inputLeft, 0 };
        r.slowInputRight = { p.inputRight, 0 };
        r.slowOutput = { p.output, 0 };
        r.slowOutputLeft = { p.outputLeft, 0 };
        r.slowOutputRight = { p.outputRight, 0 };
        r.meanInput = { p.meanInput, 0 };
        r.meanOutput = { p.meanOutput, 0 };
        r.fastInput = { p.fastInput, 0 };
        r.fastOutput = { p.fastOutput, 0 };
        // Set again by processSlotWithReadout(), so a slot that does not run in this block is
        // recognised at its end.
        r.active = false;
    }

    // Time constants of 300 ms and 50 ms. At 48000 Hz the slow rate is 1 / 14400 per sample and
    // the fast one 1 / 2400; the decay is the factor for a single sample.
    const float s = (float) std::max (getSampleRate(), 1.0);
    slowLevelRate = 1.0f / (s * 0.3f);
    slowLevelDecay = std::exp (-slowLevelRate);
    fastLevelRate = 1.0f / (s * 0.05f);
    fastLevelDecay = std::exp (-fastLevelRate);
}

// Wraps processSlot() with measurements. The order matters because the slot works in place: input
// levels, scope and onset data have to be taken before the call, as the input is gone afterwards.
void FxRack::processSlotWithReadout (int index, float* left, float* right, int count) noexcept
{
    auto& slot = slots[(size_t) index];
    auto& r = readouts[(size_t) index];
    r.active = true;
    const bool dyn = followsFast (slot);
    // Places the chunk within the block, so the followers keep one time line across several
    // chunks.
    const int o = chunkOffset;

    // Each input channel on its own (the left again for a mono chain); the slot's input peak
    // is the larger of the two, exactly as one follower of both would give it.
    fx::followPeakLevel (left, nullptr, count, o, r.slowInputLeft, slowLevelRate, slowLevelDecay);
    fx::followPeakLevel (right != nullptr ? right : left, nullptr, count, o, r.slowInputRight, slowLevelRate,
                         slowLevelDecay);
    fx::followMeanLevel (left, right, count, o, r.meanInput, slowLevelRate, slowLevelDecay);
    if (dyn)
        fx::followPeakLevel (left, right, count, o, r.fastInput, fastLevelRate, fastLevelDecay);

    // The scope and the onset detector see the slot's input and output.
    auto* f = ((feedsWantedMask >> (unsigned) index) & 1u) != 0 ? feed : nullptr;
    uint32_t frames = 0;
    if (f != nullptr)
    {
        frames = f->beginBlock (index, count);
        f->pushScope (index, left, right, count, 0);
        f->updateMeters (index, left, right != nullptr ? right : left, count, (int) frames);
    }

    // This meter listens to the input as well, hence its place before processSlot().
    if (slot.runningKind == fxtype::transient)
    {
        r.transientMeter.rebuild ((float) getSampleRate(), slot.values[8]);
        r.transientMeter.process (left, right, count);
    }

    processSlot (slot, left, right, count);

    if (f != nullptr)
    {
        f->pushScope (index, left, right, count, 2);
        f->endBlock (index, frames, count);
    }

    fx::followPeakLevel (left, right, count, o, r.slowOutput, slowLevelRate, slowLevelDecay);
    fx::followMeanLevel (left, right, count, o, r.meanOutput, slowLevelRate, slowLevelDecay);
    if (dyn)
        fx::followPeakLevel (left, right, count, o, r.fastOutput, fastLevelRate, fastLevelDecay);
    fx::followPeakLevel (left, nullptr, count, o, r.slowOutputLeft, slowLevelRate, slowLevelDecay);
    fx::followPeakLevel (right != nullptr ? right : left, nullptr, count, o, r.slowOutputRight, slowLevelRate,
                         slowLevelDecay);
}

namespace
{
// The LFO phase of a unit, limited to 0..1; 0 when the unit is absent.
template <typename Unit>
float lfoPhaseOf (const Unit* unit) noexcept
{
    return unit != nullptr ? fx::clamp01 (unit->getLfo().phase) : 0.0f;
}
} // namespace

// Closes the block: brings each follower to the block's end, cuts off tiny levels and copies the
// values of the running unit. A slot that did not run or is fully faded out is shown as empty.
void FxRack::publishReadouts (int n) noexcept
{
    auto quietBelow = [] (float v, float limit) { return v < limit ? 0.0f : v; };

    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        auto& r = readouts[i];
        auto& slot = slots[i];
        auto& p = r.published;
        if (! r.active || slot.runningKind == 0 || slot.ramp <= 0.0f)
        {
            p.clearValues();
            r.transientMeter.clearRunning();
            if (slot.type == fxtype::stutter || slot.runningKind == fxtype::stutter)
            {
                // The display would otherwise keep showing the state of a STUTTER that no longer
                // runs.
                slot.stutterDisplay.state.store (0, std::memory_order_relaxed);
                slot.stutterDisplay.updated.store (0, std::memory_order_relaxed);
            }
            if (slot.type == fxtype::resonator)
                slots[i].resonatorDisplay.clearLevels();
            continue;
        }

        // Levels under 0.001 (-60 dB) read as 0. As the followers restart from the published
        // value, such a level also begins the next block at 0.
        p.inputLeft = quietBelow (fx::levelAtBlockEnd (r.slowInputLeft, n, slowLevelRate), 0.001f);
        p.inputRight = quietBelow (fx::levelAtBlockEnd (r.slowInputRight, n, slowLevelRate), 0.001f);
        p.input = std::max (p.inputLeft, p.inputRight);
        p.output = quietBelow (fx::levelAtBlockEnd (r.slowOutput, n, slowLevelRate), 0.001f);
        p.outputLeft = quietBelow (fx::levelAtBlockEnd (r.slowOutputLeft, n, slowLevelRate), 0.001f);
        p.outputRight = quietBelow (fx::levelAtBlockEnd (r.slowOutputRight, n, slowLevelRate), 0.001f);
        p.meanInput = quietBelow (fx::levelAtBlockEnd (r.meanInput, n, slowLevelRate), 0.001f);
        p.meanOutput = quietBelow (fx::levelAtBlockEnd (r.meanOutput, n, slowLevelRate), 0.001f);

        // Cleared first, because the code below fills only the fields that suit the running kind;
        // a change of kind would otherwise leave old values behind.
        p.value1 = p.value2 = p.value3 = p.value4 = 0.0f;
        p.flag = false;
        p.meterKind = 0;
        p.levelA = p.transientMeter = p.band1 = p.band2 = p.band3 = 0.0f;
        p.lfoPhase = p.degradeLevel = p.degradePhase = p.transientDisplay = 0.0f;
        if (followsFast (slot))
        {
            p.fastInput = quietBelow (fx::levelAtBlockEnd (r.fastInput, n, fastLevelRate), 0.0001f);
            p.fastOutput = quietBelow (fx::levelAtBlockEnd (r.fastOutput, n, fastLevelRate), 0.0001f);
        }
        else
            p.fastInput = p.fastOutput = 0.0f;

        // Without input the unit's meters stay at 0. The output levels above are already
        // published, so a ringing tail remains visible.
        if (p.input <= 0.0f && p.fastInput <= 0.0f)
            continue;

        switch (slot.runningKind)
        {
            case fxtype::chorus: p.lfoPhase = lfoPhaseOf (slot.units.chorus()); break;
            case fxtype::flanger: p.lfoPhase = lfoPhaseOf (slot.units.flanger()); break;
            case fxtype::phaser: p.lfoPhase = lfoPhaseOf (&slot.phaser); break;
            // The two ways of running a GATER are separate units, each with its own phase, and the
            // running kind tells which one is playing.
            case fxtype::gater: p.lfoPhase = fx::clamp01 (slot.gaterLfo.getLfo().phase); break;
            case fx::kindGaterSteps: p.lfoPhase = fx::clamp01 ((float) slot.gaterSteps.getPhase()); break;
            case fxtype::degrade:
                p.degradeLevel = quietBelow (slot.crush.getLevel(), 0.0001f);
                p.degradePhase = fx::clamp01 (slot.crush.getPhase());
                break;
            default: break;
        }

        publishUnitValues (slot, r, p);

        // The dB values read 0 within 0.05 dB of it.
        for (float* db : { &p.value1, &p.value2, &p.value3 })
            *db = fx::readoutDecibels (*db);
    }
}

// meterKind tells the reader how to take the other fields: 1 for a gain change, 2 for GATE, 3 for
// TRANSIENT and 4 for three bands. Kinds without a case keep meterKind 0.
void FxRack::publishUnitValues (const FxSlot& slot, const FxLiveReadout& r, FxReadoutFrame& p) noexcept
{
    auto quietBelow = [] (float v, float limit) { return v < limit ? 0.0f : v; };
    // Level fields under this condition fall to 0 with the fast input, even if the unit still
    // holds an older level. Gains are published regardless.
    const bool hasFastInput = p.fastInput > 0.0f;

    switch (slot.runningKind)
    {
        case fxtype::compression:
            p.meterKind = 1;
            p.value1 = slot.compressor.getGainReductionDb();
            break;

        case fxtype::dynamics:
            p.meterKind = 1;
            p.value1 = slot.dynamics.getGainChangeDb();
            p.levelA = quietBelow (slot.dynamics.getEnvelope(), 0.0001f);
            p.flag = slot.dynamics.isGateOpenOrOff();
            break;

        case fxtype::gate:
            p.meterKind = 2;
            p.value4 = quietBelow (slot.gate.getGain(), 0.001f);
            p.flag = slot.gate.isOpen();
            if (hasFastInput)
                p.levelA = quietBelow (slot.gate.getPeakMeter(), 0.0001f);
            break;

        case fxtype::transient:
            p.meterKind = 3;
            p.value1 = slot.transient.getSmoothedGainDb();
            if (hasFastInput)
            {
                // The unit's own meter is published in either mode. The display takes it in MIDI
                // mode and otherwise the readout's meter, which processSlotWithReadout() feeds
                // with the input.
                p.transientMeter = quietBelow (slot.transient.getMeter(), 0.001f);
                p.transientDisplay = quietBelow (slot.transient.isMidiMode() ? slot.transient.getMeter()
                                                                             : r.transientMeter.meter,
                                                 0.001f);
            }
            break;

        case fxtype::multiband:
        {
            p.meterKind = 4;
            const auto& m = slot.multiband;
            p.value1 = m.getBandGainChangeDb (0);
            p.value2 = m.getBandGainChangeDb (1);
            p.value3 = m.getBandGainChangeDb (2);
            if (hasFastInput)
            {
                p.band1 = quietBelow (m.getBandLevel (0), 0.0001f);
                p.band2 = quietBelow (m.getBandLevel (1), 0.0001f);
                p.band3 = quietBelow (m.getBandLevel (2), 0.0001f);
            }
            break;
        }

        default: break;
    }
}

// Runs a slot in segments, so that changes happen while it is inaudible. A new kind waits until
// the ramp is at 0, is then swapped in and rises again, all within one call if there are enough
// samples.
void FxRack::processSlot (FxSlot& slot, float* left, float* right, int n) noexcept
{
    if (slot.type == fxtype::none && ! slot.fadingOut)
        return;

    // The mix glides in a straight line from its last value to the new one over this call: from
    // 0.2 to 0.6 in 400 samples the step is 0.001.
    float cursor = slot.previousMix;
    slot.previousMix = slot.mix;
    const float step = (slot.mix - cursor) / (float) std::max (n, 1);

    int p = 0;
    while (p < n)
    {
        bool rampUp = false;
        if (slot.ramp > 0.0f)
            rampUp = slot.on;
        else
        {
            // Reached only with the ramp at 0. A unit that has not been supplied yet leaves the
            // audio untouched; the slot tries again on its next call.
            if (slot.runningKind != slot.wantedKind && ! slot.units.hasUnitsFor (slot.wantedKind))
            {
                // The wanted kind's units are not there yet: run nothing, pass the rest.
                slot.resetRequests |= fx::resetBitOfKind (slot.runningKind);
                slot.runningKind = 0;
                return;
            }
            // Nothing of the old kind is heard any more, so the swap cannot click. The new unit
            // gets the current values before its first sample and is asked to start from cleared
            // state.
            if (slot.runningKind != slot.wantedKind)
            {
                slot.runningKind = slot.wantedKind;
                fx::updateUnit (slot);
                slot.resetRequests |= fx::resetBitOfKind (slot.runningKind);
            }
            // The fade-out is complete: the unit is to be cleared for its next start, and the
            // remaining samples pass through unchanged.
            if (! slot.on)
            {
                slot.resetRequests |= fx::resetBitOfKind (slot.runningKind);
                slot.fadingOut = false;
                return;
            }
            rampUp = true;
        }

        // The segment is the rest of the chunk, except during a fade-out, where it ends as the
        // ramp reaches 0: a ramp of 0.25 with a step of 1/1024 gives 256 samples. The minimum of 1
        // keeps the loop moving forward.
        int m = n - p;
        float target = 0.0f;
        // The ramp may rise only for a slot that is on, runs the wanted kind and is not waiting
        // for a new layout. Any other case heads for 0, after which the next pass of the loop
        // decides how to go on.
        if (rampUp && slot.runningKind == slot.wantedKind && ! slot.layoutFade)
            target = 1.0f;
        else if (slot.ramp > 0.0f)
            m = std::min (m, std::max (1, (int) std::ceil (slot.ramp / unitContext.rampStep)));

        // The last argument is the segment's start counted from the beginning of the block, not of
        // the chunk.
        fx::runUnit (unitContext, slot, left + p, right != nullptr ? right + p : nullptr, m, cursor, step, target,
                     chunkOffset + p);
        p += m;
    }
}

} // namespace palix
