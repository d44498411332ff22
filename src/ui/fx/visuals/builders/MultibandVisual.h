#pragma once

// The MULTIBAND picture: one row per band (HIGH at the top, MID, LOW), each a level axis
// from -72 dB at the left to 0 dB at the right with the lifted blocks under -42 dB, the
// hatched squash box over -24 dB and the band's output gain along its foot; under the rows
// a frequency axis with the two crossovers. It leaves the lanes, the live level squares and
// the crossover value boxes for the live overlay and the multiband editor overlay.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildMultiband (SceneBuilder& builder, const UnitSnapshot& snapshot);
} // namespace varn::fxfeed
