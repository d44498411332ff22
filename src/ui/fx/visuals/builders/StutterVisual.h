#pragma once

// The STUTTER picture: two loop intervals (two beat-grid cells when synced, two REFRESH
// periods when free) with each interval's window, every repeat of the captured slice as a
// row of grain dots, the repeats REVERSE flips and the windows CHANCE skips. A fixed hash
// decides the random parts, so the picture is stable for given settings. The whole model
// goes into the scene data for the live picture.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildStutter (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The windows and repeats of the picture in the plot: fills the scene data's slotRows and
// slots (emptied first).
void buildStutterModel (const UnitSnapshot& snapshot, Rect plot, FeedSceneData& data);

// Repeats per REFRESH period in free mode, at least 1.
int stutterCopies (const UnitSnapshot& snapshot);

// The picture's hash: the final avalanche of a 32-bit xxHash, and its low 24 bits as 0..1.
uint32_t stutterMix32 (uint32_t x) noexcept;
float stutterUnit (uint32_t x) noexcept;
} // namespace varn::fxfeed
