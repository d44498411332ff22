#pragma once

// The WAVETABLE source's reader: scans the frames of a playable table (every frame
// a set of band-limited levels), ramps scan position, warp and spread across each
// block, crossfades 3 ms when the table changes, bends the read phase in one of
// four warp modes and chooses a level that allows for the warp.

#include <cstdint>

namespace palix::wt
{

struct Data;

// The block's settings of a WAVETABLE operator, each 0..1 but the mode.
struct ReaderParams
{
    float position = 0.0f;
    float warp = 0.0f;
    float spread = 0.0f;
    int warpMode = 0; // 0 BEND, 1 SYNC, 2 MIRROR, 3 STEP
};

// The phase p in [0, 1) bent by warp mode `mode` with amount a (0 leaves it as it is):
// BEND toward the smoothstep of p, SYNC reads the frame up to 8 times per cycle,
// MIRROR folds the cycle back on itself, STEP reads 16 steps at their centres.
float warpPhase (int mode, float a, float p) noexcept;

struct Reader
{
    uint8_t isWavetable = 0;
    uint8_t rampStarted = 0;
    uint8_t dirty = 1;
    const Data* data = nullptr;
    const Data* oldData = nullptr;
    float xfadePos = 1.0f, xfadeInc = 0.0f;
    float posFrom = 0.0f, posTo = 0.0f;
    float warpFrom = 0.0f, warpTo = 0.0f;
    float spreadFrom = 0.0f, spreadTo = 0.0f;
    float rampPos = 1.0f, rampInc = 1.0f;
    float pos = 0.0f, warp = 0.0f, spread = 0.0f;
    int32_t warpMode = 0;
    int32_t mipLevel = 0;
    float lastFreq = -1.0f;

    // Once per block: `on` when the source is WAVETABLE and a store exists. A changed
    // table crossfades over 3 ms when both tables exist; the settings ramp from the
    // previous block's targets over rampLength samples.
    void setup (bool on, const Data* table, const ReaderParams& p, int rampLength, float sampleRate) noexcept;

    // Note start, and operators not rendered this block: takes the store's table
    // (crossfading only while the reader plays a table).
    void setData (const Data* table, float sampleRate) noexcept;

    // Per-note reset: no table, no ramp.
    void reset() noexcept;

    // One interpolated value of `table` at scan position 0..1 and phase 0..1, from the
    // chosen level.
    float readFrame (const Data* table, float position, float phase) const noexcept;

    // readFrame of the current table with this sample's warp, crossfaded from the old
    // table while a switch runs.
    float sample (float phase, float position) const noexcept;

    // The level for fundamental f, allowing for the warp's raised partials.
    void chooseLevel (float f, bool unison) noexcept;

    // One step of the per-sample ramps of position, warp and spread.
    void stepRamp() noexcept;

    // One step of the table crossfade.
    void stepCrossfade() noexcept;
};

} // namespace palix::wt
