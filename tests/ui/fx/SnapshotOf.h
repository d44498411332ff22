#pragma once

// The snapshot of a slot holding a unit of the given type at 48 kHz, every parameter at its
// default: the start of each picture's fixture.
#include "ui/fx/visuals/UnitSnapshot.h"

namespace varn::fxfeed::test
{
inline UnitSnapshot snapshotOf (int type)
{
    UnitSnapshot s;
    s.type = type;
    s.sampleRate = 48000.0f;
    return s;
}
} // namespace varn::fxfeed::test
