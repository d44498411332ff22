#pragma once

// The FX rack: 30 slot records, the table of which slot plays at which of the 30
// positions, the two section filters, the nine node buffers of the routing graph and
// the state the audio thread keeps between blocks (stack fades, idle stacks, the
// pending layout change).
//
// Message thread (the processor's resource step): after every prepare, FX edit,
// layout change or state load and from its timer, the processor calls
// prepareSlotUnits with the heap units each slot needs (see there). The audio thread
// never allocates or frees a unit: it parks the units nobody wants any more
// (retireUnwantedUnits, at the start of each block) and the next set-up pass frees
// them.
//
// Once a block the processor hands the rack its values on the audio thread:
//   1. setTransport(tempo, song position, running)
//   2. applyLayout(sequence, order, types, cleared mask, bound0, bound1); when it
//      returns true, setSlotParams(...) for positions 0..29 in order
//   3. setRoutingGrid(grid) and setStackSwitches(on flags) every block
//   4. updateSectionFilter(f, settings) and setSectionFilterSmoothing(f, seconds) for
//      both filters, setSlotSmoothing(slot, first, second) for FILTER and DELAY slots
//   5. setReadouts(on, quiet slot mask) while the FX page shows the slots, and
//      setFeedsWanted(slot mask) for the slots whose scope and hits the editor draws
//   6. setTriggers(gate events, count, gate before) and setNoteContext(...) for the
//      MIDI-triggered and note-following units
//   7. process(buses with 8 channels A..D left/right, output, samples); afterwards the
//      processor copies getReadout(slot).published for the editor
// prepare() runs on the message thread while audio is stopped; reset() is the engine
// reset, on the audio thread.
//
// Impulse responses: loadImpulseResponse (message thread) reads a file, makes the
// slot's convolution engine on the first load and leaves the response pending; the
// audio thread hands it to the engine at the start of its next block (one try of the
// slot's buffer lock), and the engine's own background thread builds it.
//
// Every FX type the rack runs has its unit. The note context is read by RESONATOR, the
// trigger list by STUTTER, TRANSIENT and DYNAMICS.

#include "engine/fx/FxFeed.h"
#include "engine/fx/FxLiveReadout.h"
#include "engine/fx/FxSlot.h"
#include "engine/fx/RoutingGraph.h"
#include "engine/voice/HeldKeys.h"
#include "engine/voice/KeyGate.h"
#include "engine/voice/MultimodeFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <cstdint>

namespace palix
{

// The ten values the processor sends a section filter once a block.
struct SectionFilterSettings
{
    bool on = false;
    int type = 0;
    int slope = 0;
    float cutoff = 1.0f;
    float resonance = 0.0f;
    float drive = 0.0f;
    float mix = 1.0f;
    float special = 0.0f;
    float pan = 0.0f;
    float panModulation = 0.0f;

    bool sameAs (const SectionFilterSettings& o) const noexcept;
};

// The section-filter scope: the processor owns one, the rack appends the mono sum
// (left + right) / 2 of the listened filter's output to its ring, and the editor reads
// the ring behind the write counter. The counter counts every sample written (it wraps
// at 2^32; sample i sits at counter % ringSize), so a reader learns how many arrived since
// it last looked. Every field is shared between threads.
struct SectionFilterScope
{
    static constexpr uint32_t ringSize = 65536;

    std::atomic<bool> enabled { false };
    std::atomic<int> filterIndex { 0 };
    std::atomic<uint32_t> writeCount { 0 };
    std::array<std::atomic<float>, ringSize> ring {};
};

// The held notes and the scale that note-following units play from.
struct FxNoteContext
{
    HeldNoteList afterChain; // the held notes after the note chain
    HeldNoteList played;     // the keys as played, before the chain
    int32_t scaleRoot = 0;
    uint16_t scaleMask = 2741; // 12 bits, bit k = k semitones above the root
};

class FxRack
{
public:
    static constexpr int numSlots = 30;
    static constexpr int numStacks = 3;
    static constexpr int numNodeBuffers = routing::numSources;

    FxRack();
    ~FxRack();

    FxRack (const FxRack&) = delete;
    FxRack& operator= (const FxRack&) = delete;

    //==========================================================================
    // Message thread, while the audio thread does not process the rack.
    void prepare (double sampleRate, int hostMaximumBlock);

    // Heap units the last prepare let go of because their memory for the new rate could not
    // be had (their slots pass their input until a later set-up pass makes them again).
    int getUnitsDroppedAtPrepare() const noexcept { return unitsDroppedAtPrepare; }

    // The lock that serialises prepare with the message thread's unit set-up; the
    // audio thread never takes it.
    juce::CriticalSection& getLock() noexcept { return rackLock; }
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_acquire); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_acquire); }

    // The unit set-up pass (message thread; takes the rack lock). wantedBySlot[s] are
    // the heap units (fx::HeapUnitBit) slot s must have: for each position, the
    // processor ORs fx::unitsForType of the stored type and of the type it plays
    // (after its FX alias resolution) into the slot its own position-to-slot table
    // names. For each slot this frees the units the audio thread parked, makes the
    // wanted ones that are missing (only once the rack is prepared, prepared for its
    // rate before they are published) and asks the audio thread to retire units that
    // neither the slot's position nor the slot's running units need. A unit that
    // exists is never replaced; a unit the audio thread may still use is never freed.
    void prepareSlotUnits (const std::array<uint32_t, numSlots>& wantedBySlot);

    // Reads an impulse-response file into a slot (0..29): on success the slot's picture
    // is replaced, its convolution engine made on the first load (prepared when the rack
    // is) and the response handed to the audio thread; the slot then plays the file
    // while REVERB is in its "IR" algorithm. On failure (false, with the reason in
    // `error` when given and in getImpulseResponseError) the slot stops playing a file
    // and has no picture; its engine stays. Message thread or a state-restoring thread.
    bool loadImpulseResponse (int slot, const juce::File& file, juce::String* error = nullptr);

    // The slot stops playing its file and has no picture (an emptied IR path, or a path
    // the caller refused: `reason` then becomes the slot's load error).
    void clearImpulseResponse (int slot, const juce::String& reason = {});

    // The reason the slot's last load failed; empty after a success.
    juce::String getImpulseResponseError (int slot) const;

    // The slot's loaded file holds less than its header states.
    bool impulseResponseEndsEarly (int slot) const noexcept;

    //==========================================================================
    // Audio thread.

    // Engine reset: every slot's unit states are cleared before they next run, the next
    // block settles every slot and snaps the stack fades, node buffers are cleared and
    // both section filters are reset with their next settings forced.
    void reset() noexcept;

    void setTransport (float tempoBpm, double songPositionQuarters, bool running) noexcept;

    // True when the layout is in force (committed); false while moved or removed units
    // fade out for it (the processor retries next block; after 20 ms it commits anyway).
    bool applyLayout (int sequence, const uint8_t* order, const int* types, uint32_t clearedMask,
                      int bound0, int bound1) noexcept;

    // Hands one position's values to the slot that the order table assigns to it.
    void setSlotParams (int position, int type, bool on, float mix, const float* values, bool sync,
                        bool cleared) noexcept;

    void setRoutingGrid (const RoutingGrid& grid) noexcept { routingGrid = grid; }

    // The three "fx.stack<k>.on" switches; after a prepare or reset the fades jump to
    // match them, otherwise a switched stack fades over 5 ms.
    void setStackSwitches (const std::array<bool, numStacks>& on) noexcept;

    // Sends a section filter its settings when they differ from the last ones sent (or
    // an update is forced); returns true when the filter was updated.
    bool updateSectionFilter (int index, const SectionFilterSettings& settings) noexcept;
    void setSectionFilterSmoothing (int index, float seconds) noexcept;

    // Attaches the processor's section-filter scope (null detaches it).
    void setFilterScope (SectionFilterScope* scope) noexcept { filterScope = scope; }

    // The two smoothing times of the unit playing at a position (through the order table;
    // FILTER uses the first, DELAY the second).
    void setSlotSmoothing (int position, float first, float second) noexcept;

    // Readouts for this block: on while the editor wants them; slots in the quiet mask
    // (bit per slot index) run without them.
    void setReadouts (bool on, uint64_t quietSlotMask) noexcept
    {
        readoutsOn = on;
        quietMask = quietSlotMask;
    }

    // The slots (bit per slot index) whose scope and onset detector the FX feed carries;
    // written only while readouts are on and the slot is not quiet.
    void setFeedsWanted (uint64_t slotMask) noexcept { feedsWantedMask = slotMask; }

    // Attaches the processor's FX feed (null detaches it). The rack's prepare prepares
    // an attached feed for the same rate.
    void setFeed (FxFeed* f) noexcept { feed = f; }

    // The block's gate events for the triggered units (at most 256 are kept; positions
    // are samples within the block) and the gate state before the first of them.
    void setTriggers (const GateEvent* events, int count, bool gateBefore) noexcept;
    void setNoteContext (const FxNoteContext& context) noexcept { noteContext = context; }

    // Clears the 30 readouts (prepare, reset, and readouts switched back on).
    void clearSlotLiveState() noexcept;

    void process (const juce::AudioBuffer<float>& buses, juce::AudioBuffer<float>& output, int numSamples) noexcept;

    // Parks the units whose retirement the last set-up pass asked for, once neither a
    // slot's type nor its running or wanted kind needs them. process() calls it at the
    // start of every block; it allocates and frees nothing.
    void retireUnwantedUnits() noexcept;

    //==========================================================================
    // Read access for the processor, the unit set-up and tests.
    // Indices are read modulo 30 (stacks: 0..2 clamped).
    FxSlot& getSlot (int index) noexcept { return slots[wrap (index)]; }
    const FxSlot& getSlot (int index) const noexcept { return slots[wrap (index)]; }
    int slotAtPosition (int position) const noexcept { return order[wrap (position)] % numSlots; }
    const FxLiveReadout& getReadout (int slot) const noexcept { return readouts[wrap (slot)]; }
    int getMaximumChunk() const noexcept { return maximumChunk; }
    int getTailLength() const noexcept { return tailLength; }
    float getRampStep() const noexcept { return unitContext.rampStep; }
    const fx::RackContext& getUnitContext() const noexcept { return unitContext; }
    float getStackFade (int k) const noexcept { return stackFade[(size_t) juce::jlimit (0, numStacks - 1, k)]; }
    bool isStackIdle (int k) const noexcept { return stackIdle[(size_t) juce::jlimit (0, numStacks - 1, k)]; }
    bool isLayoutFadePending() const noexcept { return layoutFadePending; }
    static constexpr int maxTriggers = KeyGate::maxEvents;
    const GateEvent* getTriggers() const noexcept { return triggers.data(); }
    int getTriggerCount() const noexcept { return triggerCount; }
    bool getTriggerGateBefore() const noexcept { return triggerGate; }
    int getTriggerTimeBase() const noexcept { return triggerTimeBase; }
    const FxNoteContext& getNoteContext() const noexcept { return noteContext; }
    uint64_t getFeedsWanted() const noexcept { return feedsWantedMask; }
    int getCommittedLayoutSequence() const noexcept { return committedLayoutSequence; }
    // No slot holds a type, none fades out or runs a unit, and no layout change is under
    // way: handing the same empty slots over again would change nothing. Once found, the
    // answer is kept until a hand-over, a layout change, a reset or a prepare (a block
    // leaves empty slots as they are).
    bool slotsEmptyAndSettled() const noexcept;
    // The caller knows that the next process() call's buses hold only zeros (they need
    // not be scanned); applies to that one call.
    void setBusesSilent (bool silent) noexcept { silentBusesKnown = silent ? 15u : 0u; }
    // The same for each stereo bus on its own (bit k: buses 2k and 2k + 1 hold zeros).
    void setSilentBuses (uint32_t mask) noexcept { silentBusesKnown = mask & 15u; }
    // The last process() wrote nothing but zeros into the output.
    bool outputWasSilent() const noexcept { return outputSilent; }
    // The last process() left the rack at rest: every slot empty and settled, no layout
    // change or stack fade under way, the section filters off or resting, every node
    // silent. A process() of silent buses then only moves the clocks on and gives zeros.
    bool atRest() const noexcept;
    // In place of process() while atRest() holds and the buses are silent: the same
    // clocks, hand-overs and filter-scope samples; the output is the caller's (zeros).
    void passSilence (int numSamples) noexcept;

private:
    static size_t wrap (int index) noexcept { return (size_t) ((unsigned) index % (unsigned) numSlots); }

    struct SectionFilterCache
    {
        SectionFilterSettings last;
        bool force = true;
    };

    // Per slot: the stack a slot runs in and the slots (of a given set) ahead of it.
    struct ChainPlace
    {
        int stack = -1;
        uint32_t ahead = 0;
    };
    using ChainPlaces = std::array<ChainPlace, numSlots>;

    int collectActiveSlots (std::array<int, numSlots>& list) const noexcept;
    // slotsEmptyAndSettled() found true since the last change to the slots.
    mutable bool emptySettledKnown = false;
    void stackSplit (int count, int bound0, int bound1, int& e0, int& e1) const noexcept;
    void collectCurrentChains (uint32_t units, ChainPlaces& out) const noexcept;
    void collectNextChains (uint32_t units, int bound0, int bound1, const int* types, uint32_t clearedMask,
                            const uint8_t* newOrder, ChainPlaces& out) const noexcept;
    bool commitLayout (int sequence, const uint8_t* newOrder, int bound0, int bound1) noexcept;

    void processChunk (const float* const* bus, float* left, float* right, int count) noexcept;
    void processStack (int k, int first, int end, const std::array<int, numSlots>& list, int count) noexcept;
    void settleStackSlots (int first, int end, const std::array<int, numSlots>& list, bool firstBlock) noexcept;
    void stopFadingSlots (int first, int end, const std::array<int, numSlots>& list) noexcept;
    void processChain (float* left, float* right, int count, const std::array<int, numSlots>& list, int first,
                       int end) noexcept;
    void processSlot (FxSlot& slot, float* left, float* right, int count) noexcept;
    void processSlotWithReadout (int index, float* left, float* right, int count) noexcept;
    void startReadouts() noexcept;
    void publishReadouts (int blockLength) noexcept;
    static void publishUnitValues (const FxSlot& slot, const FxLiveReadout& readout, FxReadoutFrame& p) noexcept;
    void prepareTempoLock (int blockLength) noexcept;
    void syncHandedOverValues (FxSlot& slot) const noexcept;
    void takePendingImpulseResponses() noexcept;
    std::atomic<bool> impulseResponsesPending { false }; // set by a load, taken by the audio thread

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> prepared { false };
    juce::CriticalSection rackLock;
    int maximumChunk = 512;
    int unitsDroppedAtPrepare = 0;
    int tailLength = 264600;

    NodeReach reach;
    EvaluationOrder evaluation;
    // The grid `reach` and `evaluation` were computed from (they change only with it).
    RoutingGrid evaluatedGrid;
    bool evaluationValid = false;
    // Bit v: node v's buffers hold zeros over their whole length. Silence is passed on
    // without copying, clearing or adding it, which is most of an idle block's work.
    uint32_t zeroNodes = 0;
    bool outputSilent = false;
    uint32_t silentBusesKnown = 0, silentBusesThisBlock = 0;
    void markNodeZero (int v) noexcept;
    // Where readers find node v's samples in this chunk: its own buffer, the bus it is, or
    // the one source it passes on unchanged.
    std::array<const float*, numNodeBuffers> nodeLeft {}, nodeRight {};
    // Node v as the sum of the column's sources that hold sound (its own buffer), or the one
    // such source read in place when `mayPassOn`.
    void gatherNode (int v, int column, int count, bool mayPassOn) noexcept;
    // The stack's node runs this block (it reaches "OUT" and has input or a tail).
    bool stackMayRun (int k) const noexcept;
    std::array<bool, numStacks> stackIdle {};
    std::array<bool, numStacks> stackOn { true, true, true };
    std::array<float, numStacks> stackFade { 1.0f, 1.0f, 1.0f };
    std::array<bool, numStacks> stackOffSettled {};
    bool snapStackFades = true;
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> irScratch; // the file-IR path's own work buffer
    std::array<int, numStacks> silentSamples {};
    std::array<SectionFilterCache, 2> filterCaches {};
    int committedLayoutSequence = 0;
    std::array<uint8_t, numSlots> order {};
    bool layoutFadePending = false;
    int layoutFadePosition = 0;
    int layoutFadeLength = 882;
    bool snapSlots = true;

    float tempo = 0.0f;
    bool transportRunning = false;
    fx::RackContext unitContext; // rate, ramp step and this block's transport for the units
    std::array<GateEvent, maxTriggers> triggers {};
    FxNoteContext noteContext;
    int triggerCount = 0;
    int triggerTimeBase = 0; // sample clock of the trigger list, advanced by every block
    bool triggerGate = false;
    int chunkOffset = 0;

    std::array<FxLiveReadout, numSlots> readouts {};
    bool readoutsOn = false;
    bool readoutsWereOn = false;
    uint64_t quietMask = 0;
    float slowLevelRate = 0.0f, slowLevelDecay = 1.0f;
    float fastLevelRate = 0.0f, fastLevelDecay = 1.0f;

    std::array<FxSlot, numSlots> slots;
    std::array<int, 2> stackBounds {};
    RoutingGrid routingGrid = RoutingGrid::defaults();
    std::array<MultiFilter, 2> sectionFilters;
    SectionFilterScope* filterScope = nullptr;
    FxFeed* feed = nullptr;
    uint64_t feedsWantedMask = 0;
    std::array<juce::AudioBuffer<float>, numNodeBuffers> nodes;
};

} // namespace palix
