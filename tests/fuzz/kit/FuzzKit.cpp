/*
 * Keeps a table of targets by name, filled by Registration objects, and gives them what their
 * inputs need: a scratch folder for the process, one shared processor, typed values cut from raw
 * bytes, and counts of heap and allocations. initialiseFuzzer starts the framework, points
 * VARN_PATCHES_DIR into the scratch folder and then runs the warm-ups. A broken property ends in
 * fail, which throws during a replay and aborts otherwise. The heap and allocation counters have
 * two implementations chosen by VARN_FUZZ_BUILD, with PeakHeap and AllocationCount as the common
 * face.
 */
#include "kit/FuzzKit.h"

#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace varn::fuzz
{
namespace
{
// A static inside the function is built on first use, so a Registration that is itself a static
// object in another source file finds the map ready whatever the initialisation order. The map
// also sorts targets by name.
std::map<std::string, Target>& registered()
{
    static std::map<std::string, Target> map;
    return map;
}

// Creates the target at the first mention of its name, so entry, seeds and warm-up can register in
// any order and still meet in one Target.
Target& slotFor (const char* name)
{
    auto& target = registered()[name];
    target.name = name;
    return target;
}

bool replaying = false;

// An empty path means that no scratch folder has been made yet; the functions below test for that.
juce::File& scratchSlot()
{
    static juce::File folder;
    return folder;
}

// Run through std::atexit. The static File in scratchSlot is constructed before this is
// registered, so it is still alive here, exit work being undone in reverse order.
void removeScratch()
{
    if (scratchSlot().getFullPathName().isNotEmpty())
        scratchSlot().deleteRecursively();
}
} // namespace

std::vector<Target> targets()
{
    std::vector<Target> list;
    for (const auto& [name, target] : registered())
        list.push_back (target);
    return list;
}

Registration::Registration (const char* name, Entry entry) { slotFor (name).entry = entry; }
Registration::Registration (const char* name, SeedMaker seeds) { slotFor (name).seeds = seeds; }
Registration::Registration (const char* name, WarmUp warmUp) { slotFor (name).warmUp = warmUp; }

void fail (const char* file, int line, const char* condition, const juce::String& what)
{
    const auto message = juce::String (file) + ":" + juce::String (line) + ": property broken: " + condition
                       + (what.isNotEmpty() ? " (" + what + ")" : juce::String());
    // A replay can catch this and go on with its next input, whereas the abort below ends the
    // process.
    if (replaying)
        throw PropertyBroken { message };

    std::fprintf (stderr, "==varn-fuzz== %s\n", message.toRawUTF8());
    // Pushes the message out before abort, which runs no exit handlers either, so removeScratch is
    // not called on this path.
    std::fflush (stderr);
    std::abort();
}

void setReplayMode (bool replay) { replaying = replay; }
bool inReplay() { return replaying; }

void initialiseFuzzer()
{
    // Kept for the whole process: the processor and the framework's singletons live as long.
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInit);
    usePrivatePatchesFolder();
    for (const auto& [name, target] : registered())
        if (target.warmUp != nullptr)
            target.warmUp();
}

juce::File scratchRoot() { return scratchSlot(); }

// The old value is copied, because setenv may invalidate the pointer getenv gave. Nested scopes
// have to end in reverse order for the outer folder to come back.
PatchesFolderScope::PatchesFolderScope (const juce::File& folder)
{
    if (const char* old = std::getenv ("VARN_PATCHES_DIR"))
        previous = old;
    setenv ("VARN_PATCHES_DIR", folder.getFullPathName().toRawUTF8(), 1);
}

PatchesFolderScope::~PatchesFolderScope() { setenv ("VARN_PATCHES_DIR", previous.toRawUTF8(), 1); }

void usePrivatePatchesFolder()
{
    // Makes repeated calls harmless: one folder and one exit handler per process.
    if (scratchSlot().getFullPathName().isNotEmpty())
        return;

    juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (const char* dir = std::getenv ("VARN_FUZZ_SCRATCH"); dir != nullptr && *dir != 0)
        base = juce::File::getCurrentWorkingDirectory().getChildFile (dir);

    // The random part keeps processes that run side by side out of one another's folders, which
    // removeScratch deletes whole.
    scratchSlot() = base.getChildFile ("varn-fuzz-" + juce::Uuid().toString().substring (0, 12));
    const auto patches = scratchSlot().getChildFile ("home/VARN/Patches");
    patches.createDirectory();
    setenv ("VARN_PATCHES_DIR", patches.getFullPathName().toRawUTF8(), 1);
    std::atexit (removeScratch);
}

juce::File freshFolder (const juce::String& name)
{
    usePrivatePatchesFolder();
    const auto folder = scratchSlot().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Creates missing parent folders and replaces any earlier content. A size of zero leaves an empty
// file and counts as success.
bool writeFile (const juce::File& file, const void* data, std::size_t size)
{
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // FileOutputStream opens an existing file at its end, so without these two steps the new bytes
    // would follow the old ones.
    out.setPosition (0);
    out.truncate();
    if (size > 0 && ! out.write (data, size))
        return false;
    // Writes are buffered, so a failure may show only once they are flushed; the status is read
    // after that.
    out.flush();
    return out.getStatus().wasOk();
}

namespace
{
// Not deleted at exit: a fuzzer ends without shutting the framework down, and the processor's
// timers would then be let go after the framework's own statics. A test program releases it.
PALIXAudioProcessor*& sharedProcessorSlot()
{
    static PALIXAudioProcessor* processor = nullptr;
    return processor;
}
} // namespace

PALIXAudioProcessor& sharedProcessor()
{
    auto& processor = sharedProcessorSlot();
    if (processor == nullptr)
    {
        // Has to come before the constructor, so that the processor sees the private folder from
        // the start.
        usePrivatePatchesFolder();
        processor = new PALIXAudioProcessor();
        processor->prepareToPlay (48000.0, 256);
        deliverPendingMessages();
    }
    return *processor;
}

void releaseSharedProcessor()
{
    // The slot is emptied before the processor goes, so a later sharedProcessor() builds a new
    // one. With no processor this does nothing.
    if (std::unique_ptr<PALIXAudioProcessor> processor { std::exchange (sharedProcessorSlot(), nullptr) })
    {
        processor->releaseResources();
        processor.reset();
        deliverPendingMessages();
    }
}

juce::MemoryBlock patchDocument (PALIXAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.writeState (block, false);
    return block;
}

juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    if (a == b)
        return {};
    const auto* x = static_cast<const char*> (a.getData());
    const auto* y = static_cast<const char*> (b.getData());
    // When one block is the start of the other, this stops at the shorter length: "abc" against
    // "abcd" differs at byte 3. The excerpts then reach up to 60 bytes either side.
    std::size_t at = 0;
    while (at < a.getSize() && at < b.getSize() && x[at] == y[at])
        ++at;
    const auto around = [at] (const char* bytes, std::size_t size)
    {
        const auto from = at > 60 ? at - 60 : 0;
        return juce::String::fromUTF8 (bytes + from, (int) (std::min (size, at + 60) - from));
    };
    return "at byte " + juce::String ((juce::int64) at) + ": [" + around (x, a.getSize()) + "] against [" + around (y, b.getSize()) + "]";
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void deliverPendingMessages()
{
    varn::test::deliverPendingMessages();
}

//==============================================================================
int ByteSource::inRange (int lo, int hi) noexcept
{
    if (hi <= lo)
        return lo;
    // Computed in 64 bits, since the full int range has 2^32 values and would overflow an int.
    const auto span = (std::uint64_t) ((std::int64_t) hi - (std::int64_t) lo) + 1;
    std::uint64_t value = 0;
    // Takes just as many bytes as the span needs: one up to 256 values, two up to 65536. For 10 to
    // 19 the span is 10, and a byte of 55 gives 10 + 5 = 15. An exhausted source gives lo.
    for (std::uint64_t reach = 1; reach < span && ! empty(); reach <<= 8)
        value = (value << 8) | byte();
    return (int) ((std::int64_t) lo + (std::int64_t) (value % span));
}

std::uint32_t ByteSource::u32() noexcept
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | byte();
    return v;
}

float ByteSource::unitFloat() noexcept
{
    // Both ends are reachable: as floats, the largest u32 and the divisor both round to 2^32,
    // giving exactly 1.
    return (float) u32() / 4294967295.0f;
}

// Reads a length and then that many bytes. A first byte below 255 is the length; 255 adds a
// two-byte number, so 255, 1, 1 means 255 + 257 = 512.
juce::MemoryBlock ByteSource::chunk (std::size_t maxBytes)
{
    std::size_t n = byte();
    if (n == 255)
        n += ((std::size_t) byte() << 8) | byte();
    // Clamped after the length bytes are consumed, so pos cannot pass the end. Bytes beyond
    // maxBytes stay in the source for the next read.
    n = std::min ({ n, maxBytes, remaining() });
    juce::MemoryBlock block (data + pos, n);
    pos += n;
    return block;
}

juce::MemoryBlock ByteSource::rest()
{
    juce::MemoryBlock block (data + pos, remaining());
    pos = size;
    return block;
}

juce::String ByteSource::text (std::size_t maxBytes)
{
    const auto block = chunk (maxBytes);
    const auto* bytes = static_cast<const char*> (block.getData());
    if (juce::CharPointer_UTF8::isValidString (bytes, (int) block.getSize()))
        return juce::String::fromUTF8 (bytes, (int) block.getSize());
    juce::String latin1;
    latin1.preallocateBytes (block.getSize() * 2);
    // The cast to unsigned char keeps bytes from 128 up from turning negative where char is
    // signed. Those take two bytes in UTF-8, hence the doubled preallocation.
    for (std::size_t i = 0; i < block.getSize(); ++i)
        latin1 += (juce::juce_wchar) (unsigned char) bytes[i];
    return latin1;
}
} // namespace varn::fuzz

//==============================================================================
#if VARN_FUZZ_BUILD
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <atomic>

namespace
{
// Per thread, so allocations made by other threads do not enter a count.
thread_local bool countingAllocations = false;
thread_local std::size_t allocationsMade = 0;
// VARN_FUZZ_ALLOCATION_STACKS=1 prints where each counted allocation was made.
const bool printAllocationStacks = std::getenv ("VARN_FUZZ_ALLOCATION_STACKS") != nullptr;

// What the process holds through malloc and its kin, and the most it held since the last reset.
std::atomic<long long> heapHeld { 0 }, heapPeak { 0 };

void onMalloc (const volatile void*, std::size_t size)
{
    const auto now = heapHeld.fetch_add ((long long) size, std::memory_order_relaxed) + (long long) size;
    // A failed exchange reloads peak, so the loop ends either by storing this value or on finding
    // that another thread stored one at least as high.
    for (auto peak = heapPeak.load (std::memory_order_relaxed); now > peak;)
        if (heapPeak.compare_exchange_weak (peak, now, std::memory_order_relaxed))
            break;

    if (! countingAllocations)
        return;
    ++allocationsMade;
    if (printAllocationStacks)
    {
        // Printing may allocate and so enter this hook again; with counting off, that neither adds
        // to the count nor recurses into another print.
        countingAllocations = false;
        std::fprintf (stderr, "==varn-fuzz== allocation of %zu bytes while counting:\n", size);
        __sanitizer_print_stack_trace();
        countingAllocations = true;
    }
}

void onFree (const volatile void* p)
{
    // Called before the block is given back, while the allocator still knows its size.
    const void* block = const_cast<const void*> (p);
    // Asking the size of a block the allocator does not own would be an error, so ownership is
    // checked first.
    if (block != nullptr && __sanitizer_get_ownership (block) != 0)
        heapHeld.fetch_sub ((long long) __sanitizer_get_allocated_size (block), std::memory_order_relaxed);
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);

bool& counting() { return countingAllocations; }
std::size_t made() { return allocationsMade; }
} // namespace

// Remembers what is held at the start and lowers the peak to it. The peak is shared by the whole
// process, so a new Meter restarts it for one already open.
struct varn::fuzz::PeakHeap::Meter
{
    long long base = heapHeld.load();
    Meter() { heapPeak.store (base); }
};

std::size_t varn::fuzz::PeakHeap::peakBytes() const
{
    const auto peak = heapPeak.load();
    return peak > meter->base ? (std::size_t) (peak - meter->base) : 0;
}

bool varn::fuzz::PeakHeap::available() { return true; }
#else
#include "audiofiles/HeapMeter.h"
#include "support/AllocCounter.h"

namespace
{
// The replay counts through the test program's allocation functions (malloc where the build
// counts it, operator new, which allocates through malloc, otherwise): a scope kept open while
// any count runs.
thread_local int openCounts = 0;
thread_local std::unique_ptr<varn::test::AllocationScope> scope;
bool countingFlag = false;

bool& counting() { return countingFlag; }
std::size_t made()
{
    return varn::test::AllocationScope::mallocsCounted() ? varn::test::mallocsOnThisThread()
                                                         : varn::test::allocationsOnThisThread();
}
} // namespace

struct varn::fuzz::PeakHeap::Meter
{
    varn::test::HeapMeter heap;
};

std::size_t varn::fuzz::PeakHeap::peakBytes() const { return meter->heap.peakBytes(); }
bool varn::fuzz::PeakHeap::available() { return varn::test::HeapMeter::available(); }
#endif

// Defined here because unique_ptr needs the complete Meter to create and destroy it.
varn::fuzz::PeakHeap::PeakHeap() : meter (std::make_unique<Meter>()) {}
varn::fuzz::PeakHeap::~PeakHeap() = default;

namespace varn::fuzz
{
AllocationCount::AllocationCount() : start (made()), wasCounting (counting())
{
#if ! VARN_FUZZ_BUILD
    if (openCounts++ == 0)
        scope = std::make_unique<varn::test::AllocationScope>();
    // Read again, because opening the scope allocates and the first reading was taken before it.
    start = made();
#endif
    counting() = true;
}

AllocationCount::~AllocationCount()
{
    // Restores the earlier state instead of clearing it, so an inner count does not stop an outer
    // one.
    counting() = wasCounting;
#if ! VARN_FUZZ_BUILD
    if (--openCounts == 0)
        scope.reset();
#endif
}

std::size_t AllocationCount::count() const { return made() - start; }

// Renders one block of 1 to 256 frames and returns false when any output sample is not finite. The
// buffers are static and prepared before counting starts, so their own growth stays out of the
// allocation count.
bool renderBlock (PALIXAudioProcessor& processor, const juce::MidiBuffer& midi, int frames, std::size_t* allocations)
{
    static juce::AudioBuffer<float> buffer (4, 256);
    static juce::MidiBuffer events;
    frames = juce::jlimit (1, 256, frames);
    events.clear();
    // Reserves room up front, so events the processor adds to this buffer need no allocation until
    // that room is used up.
    events.ensureSize (4096);
    events.addEvents (midi, 0, frames, 0);
    buffer.setSize (juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), frames,
                    false, false, true);
    buffer.clear();
    {
        AllocationCount count;
        processor.processBlock (buffer, events);
        if (allocations != nullptr)
            *allocations = count.count();
    }
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace varn::fuzz

namespace varn::fuzz
{
bool resetLibraryFolder (const juce::File& folder)
{
    usePrivatePatchesFolder();
    // The folder is about to be deleted with its contents, so anything outside the scratch folder
    // is refused, as is the scratch folder itself.
    if (! folder.isAChildOf (scratchSlot()))
        return false;
    folder.deleteRecursively();
    return folder.createDirectory().wasOk();
}

// Leaves the folder holding just this file. An empty File is returned when the folder is refused
// or the write fails.
juce::File placeInLibrary (const juce::File& folder, const juce::String& fileName, const void* data, std::size_t size)
{
    if (! resetLibraryFolder (folder))
        return {};
    const auto file = folder.getChildFile (fileName);
    return writeFile (file, data, size) ? file : juce::File();
}
} // namespace varn::fuzz
