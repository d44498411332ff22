#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace palix
{
// The step pattern of a GATER slot in step mode: 1..32 steps, each with a level of
// 0..100 %. Levels from `steps` on stay stored but are not played. A plain record,
// copied by value; it starts as preset 0 (TRANCE).
struct GaterPattern
{
    static constexpr int maxSteps = 32;
    static constexpr int numPresets = 12;

    int32_t steps = 16;
    int32_t preset = 0; // the preset it came from; -1 (or anything outside 0..11) = edited
    std::array<uint8_t, maxSteps> levels { 100, 0, 100, 100, 0, 100, 100, 0, 100, 0, 100, 100, 0, 100, 70, 0 };

    // Preset 0..11; below 0 gives 0, above 11 gives 11. Levels beyond the preset's steps are 0.
    static GaterPattern fromPreset (int preset);
    static const char* presetName (int preset); // "TRANCE" .. "RANDOM", clamped like fromPreset

    // steps 1..32, preset -1..11, levels 0..100.
    void sanitise();

    // "steps|preset|l0 l1 ... l31": always all 32 levels.
    juce::String toText() const;

    // Reads the text form: fewer than three "|" sections give preset 0; steps are limited
    // to 1..32, the preset to -1..11, levels to 0..100, and missing levels read as 100.
    static GaterPattern fromText (const juce::String& text);

    bool operator== (const GaterPattern&) const = default;
};
} // namespace palix
