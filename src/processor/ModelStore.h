#pragma once

// Records of the processor's model store (the sound and editor data that are not host
// parameters) and the plain functions that normalise them.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace palix
{

constexpr int voicingTableSize = 64; // voice slot * 4 + lane

// The default voicing table: entry i (0..63) is voicingRandom (i), the fixed value of
// voice slot i / 4 and lane i % 4, the same in every instance.
void makeDefaultVoicingTable (float* table) noexcept;
// True when all 64 entries compare equal (a NaN entry never does).
bool voicingTablesEqual (const float* a, const float* b) noexcept;

// Trimmed, upper-cased, cut to 10 characters and trimmed again.
juce::String sanitiseMacroName (const juce::String& text);
// "M1" .. "M8".
juce::String defaultMacroName (int index);

// Which panes the editor shows.
struct PaneLayout
{
    int paneL = 0;    // 0..2
    int paneR = 0;    // 0..1
    int paneFull = 0; // 0..1, only with paneL 2
    bool paneMatFull = false;
};

// Brings a layout into its normal form in place.
void normalisePaneLayout (PaneLayout&) noexcept;
void clearPaneLayout (PaneLayout&) noexcept;
bool paneLayoutsDiffer (const PaneLayout& a, const PaneLayout& b) noexcept;
// A layout from an older state's flag: kind 1 "fxExpanded", kind 2 "routeExpanded".
PaneLayout paneLayoutFromLegacy (int kind, bool flag) noexcept;

// The FX visuals mask: bit i set when slot i's effective mode is 2 (the override minus 1
// when the override is not 0, else the global mode).
juce::uint64 fxVisualsMaskFor (int globalMode, const int* slotModes, int numSlots) noexcept;

// Writes 0, 1, ..., 29 into the slot order.
void resetFxSlotOrder (std::array<std::atomic<juce::uint8>, 30>& order) noexcept;

struct PatchSnapshot
{
    juce::MemoryBlock state;
    juce::String name, file;
    bool dirty = false;

    PatchSnapshot() = default;
    PatchSnapshot (juce::MemoryBlock s, juce::String n, juce::String f, bool d)
        : state (std::move (s)), name (std::move (n)), file (std::move (f)), dirty (d) {}
    PatchSnapshot (const PatchSnapshot&) = default;
    PatchSnapshot (PatchSnapshot&&) noexcept = default;
    PatchSnapshot& operator= (PatchSnapshot&&) noexcept = default;
    // An empty state is not assigned but reset: the framework's block assignment would copy
    // zero bytes from a null pointer.
    PatchSnapshot& operator= (const PatchSnapshot& other)
    {
        if (this != &other)
        {
            if (other.state.isEmpty())
                state.reset();
            else
                state = other.state;
            name = other.name;
            file = other.file;
            dirty = other.dirty;
        }
        return *this;
    }
};

struct AbSlotEntry
{
    bool filled = false;
    PatchSnapshot snapshot;

    void assign (const AbSlotEntry& other) { *this = other; }
};

struct AbSlots
{
    AbSlotEntry entries[2];
    int active = 0; // 0 = A, 1 = B

    // Copies both entries; the active index stays.
    void assign (const AbSlots& other);
    // Swaps blocks and strings of both entries with `other`, copies flags, dirty marks and
    // the active index.
    void moveFrom (AbSlots& other);
};

} // namespace palix
