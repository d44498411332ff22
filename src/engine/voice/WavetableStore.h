#pragma once

// The playable wavetable (every frame as ten band-limited mip levels) and the
// processor's store that hands one table per operator to the audio thread.

#include "engine/handover/HandOver.h"
#include "engine/voice/BuiltInWavetables.h"
#include "engine/voice/HarmonicTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace palix::wt
{

constexpr int kMaxTableFrames = 64;
constexpr int kPreviewPoints = 64;

// Immutable once made; shared by pointer.
struct Data
{
    int32_t frameCount = 0;
    uint32_t id = 0;
    juce::String name;
    // Frame f, level i starts at (f * 10 + i) * 2049; each level is a harmonic
    // table level (2048 samples and a guard sample).
    std::vector<float> frames;
    // Level 0 of frame f at samples 0, 32, ... 2016, for the editor's display.
    std::vector<float> preview;

    const float* level (int frame, int mipLevel) const noexcept
    {
        return frames.data() + ((size_t) frame * HarmonicTable::numLevels + (size_t) mipLevel) * HarmonicTable::levelLength;
    }
};

// Builds the playable table from up to 64 spectra (later ones are ignored) at the
// given rate (44100 when the rate is not a positive finite number). Non-finite
// partials play as 0. Empty when memory runs out.
std::shared_ptr<Data> makeData (const std::vector<SpectrumFrame>& spectra, float sampleRate, const juce::String& name);

// One table per operator A..D. The message thread installs tables; the audio thread
// reads `live` and counts its blocks; a replaced table is freed on the message
// thread once at least 64 blocks and 2000 ms have passed since it was replaced.
class TableStore
{
public:
    static constexpr int kNumOperators = 4;
    static constexpr int kBlocksToKeep = 64;
    static constexpr double kMillisToKeep = 2000.0;

    TableStore();

    // Held by the message-thread code that decides and installs tables, so that a
    // refresh and its install are one step. Never taken by the audio thread.
    juce::CriticalSection lock;

    // Message thread: makes `table` (or none) operator `op`'s table; the table it
    // replaces is retired and the retired list is purged. Other indices are ignored.
    // False, with nothing changed, when memory for the retired list runs out.
    bool install (int op, std::shared_ptr<const Data> table);
    bool install (int op, std::shared_ptr<const Data> table, double nowMs);

    // Message thread: the owning reference of an operator's table.
    std::shared_ptr<const Data> slot (int op) const;

    // Message thread: frees the retired tables that are old enough on both counts.
    void purgeRetired();
    void purgeRetired (double nowMs);

    size_t retiredCount() const;

    // Audio thread: operator `op`'s table (null for none or another index).
    const Data* live (int op) const noexcept
    {
        return op >= 0 && op < kNumOperators ? tables[(size_t) op].get() : nullptr;
    }

    // Audio thread: once per processed block.
    void blockDone() noexcept
    {
        for (auto& t : tables)
            t.blockDone();
    }

    static double nowMillis() noexcept;

private:
    std::array<handover::RetireLater<Data>, kNumOperators> tables;
};

} // namespace palix::wt
