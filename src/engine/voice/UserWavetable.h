#pragma once

// User wavetables: up to 64 single-cycle frames of 512 samples, imported from a
// wavetable file or restored from the plug-in state.

#include "engine/voice/WavetableFile.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace varn::wttab
{

constexpr int kUserFrameSize = 512;
constexpr int kMaxUserFrames = 64;
constexpr int kMaxNameLength = 64;

// Never changes once made; an edit makes a new table with a new id.
struct WtUser
{
    juce::String name;
    int32_t frameCount = 0;
    std::vector<float> frames; // frameCount * 512, frame after frame
    int32_t id = 0;            // fresh for every table made or restored

    // frameCount 1..64 and exactly frameCount * 512 samples.
    bool isValid() const noexcept;
};

// The next value of the process-wide table id counter.
int32_t nextWtUserId() noexcept;

// Up to 64 frames spread evenly over the loaded table (first and last always kept),
// each reduced to its partials and rebuilt at 512 samples. Empty for a failed load
// or a table that comes out silent.
std::shared_ptr<WtUser> makeWtUser (const wtio::Wavetable& loaded);

// The state text of a valid table: standard Base64 of frameCount * 512 signed 16-bit
// little-endian values (sample * 32767, rounded half away from zero, clamped to
// +-32767). Empty for an invalid table.
juce::String encodeWtUser (const WtUser& table);

// Restores a table from its state text; empty for a frame count outside 1..64, an
// over-long or malformed text, or a decoded size other than frameCount * 1024 bytes.
std::shared_ptr<WtUser> decodeWtUser (const juce::String& text, int frameCount, const juce::String& name);

} // namespace varn::wttab
