#pragma once

// What the fuzz targets share: the process's scratch folders, one processor, the message queue,
// and a reader that turns the fuzzer's bytes into choices.
#include "kit/FuzzTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class PALIXAudioProcessor;

namespace varn::fuzz
{
// Points VARN_PATCHES_DIR at <scratch>/home/VARN/Patches, a folder of this process's own below
// VARN_FUZZ_SCRATCH (else the system's temporary folder), removed when the process ends. The
// libraries, faceplates and other folders beside the patches folder land there too.
void usePrivatePatchesFolder();

// Points VARN_PATCHES_DIR at a folder of a target's own while it lives, then back.
class PatchesFolderScope
{
public:
    explicit PatchesFolderScope (const juce::File& folder);
    ~PatchesFolderScope();
    PatchesFolderScope (const PatchesFolderScope&) = delete;
    PatchesFolderScope& operator= (const PatchesFolderScope&) = delete;

private:
    juce::String previous;
};
juce::File scratchRoot();

// <scratch>/<name>, emptied (or made) for this input.
juce::File freshFolder (const juce::String& name);

// Writes the bytes as the whole content of the file (its folder made); true when written.
bool writeFile (const juce::File& file, const void* data, std::size_t size);

// One processor for the whole process, prepared at 48 kHz in blocks of 256 (made on first use,
// on the message thread). Targets leave it as they found it or as a restore left it.
PALIXAudioProcessor& sharedProcessor();

// Deletes the shared processor (the next use makes a new one). A test program calls it before
// the framework shuts down: while a processor's timers live, the framework's timer thread runs
// on, and one that posts its message as the message queue closes ends the process by SIGPIPE.
void releaseSharedProcessor();

// The patch document of the sound, as a patch save writes it.
juce::MemoryBlock patchDocument (PALIXAudioProcessor& processor);

// Where two documents (state chunks or texts) first differ, with some text of each around it;
// empty when they are equal.
juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b);

// The text's UTF-8 bytes.
juce::MemoryBlock bytesOf (const juce::String& text);

// Delivers the messages posted to the message thread so far (and those they post).
void deliverPendingMessages();

// The fuzzer's bytes read from the front as choices; past the end every read gives 0 (or the
// range's low end, an empty text).
class ByteSource
{
public:
    ByteSource (const std::uint8_t* d, std::size_t n) noexcept : data (d), size (n) {}

    std::size_t remaining() const noexcept { return size - pos; }
    bool empty() const noexcept { return pos >= size; }

    std::uint8_t byte() noexcept { return pos < size ? data[pos++] : 0; }
    bool flag() noexcept { return (byte() & 1) != 0; }
    // A whole number in lo..hi, from as many bytes as the range needs.
    int inRange (int lo, int hi) noexcept;
    std::uint32_t u32() noexcept;
    float unitFloat() noexcept;   // 0..1
    // Up to maxBytes bytes: a length byte (or two, for more than 255), then that many bytes.
    juce::MemoryBlock chunk (std::size_t maxBytes);
    // The rest of the bytes.
    juce::MemoryBlock rest();
    // A chunk as text (UTF-8 where it is valid, the bytes as Latin-1 otherwise).
    juce::String text (std::size_t maxBytes);

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};
} // namespace varn::fuzz

namespace varn::fuzz
{
// Counts the heap allocations this thread makes while it lives: through the sanitizer's
// allocation hooks in a fuzz build, through the test program's own allocation functions in the
// replay.
class AllocationCount
{
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount (const AllocationCount&) = delete;
    AllocationCount& operator= (const AllocationCount&) = delete;

    std::size_t count() const;

private:
    std::size_t start;
    bool wasCounting;
};

// The most heap bytes held at once while it lives, above what was held when it began: the whole
// process's through the sanitizer's allocation hooks in a fuzz build, this thread's through the
// replay program's own allocation functions (audiofiles/HeapMeter) in the replay. available()
// says whether anything is measured (not in the replay under a sanitizer).
class PeakHeap
{
public:
    PeakHeap();
    ~PeakHeap();
    PeakHeap (const PeakHeap&) = delete;
    PeakHeap& operator= (const PeakHeap&) = delete;

    std::size_t peakBytes() const;
    static bool available();

private:
    struct Meter;
    std::unique_ptr<Meter> meter;
};

// One audio block of `frames` (at most 256) with these MIDI events, as a host plays it. False
// when a sample of the output is not finite; `allocations` (when given) gets the heap
// allocations the block made.
bool renderBlock (PALIXAudioProcessor& processor, const juce::MidiBuffer& midi, int frames = 256,
                  std::size_t* allocations = nullptr);
} // namespace varn::fuzz

namespace varn::fuzz
{
// Empties a library folder beside the patches folder (or makes it) for this input; false when
// the folder lies anywhere but below this process's scratch folder.
bool resetLibraryFolder (const juce::File& folder);

// The input as the only file of an emptied library folder, under the given name; none when the
// folder or the file could not be made.
juce::File placeInLibrary (const juce::File& folder, const juce::String& fileName, const void* data, std::size_t size);
} // namespace varn::fuzz
