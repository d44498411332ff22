#pragma once

#include "engine/voice/Operator.h"
#include "engine/voice/Voicing.h"

#include <cstdint>

namespace palix
{

// The fading copy of a hard-stopped note: the operators that were rendered in the
// voice's last block, with that block's levels, pans, FM amounts and routing frozen,
// faded out linearly over `total` samples while the voice may already play its
// next note. The voice's tone shelf goes along with its ramps frozen.
struct VoiceTail
{
    Operator ops[4];
    uint8_t active[4] {};
    float startLevel[4] {};
    float level[4] {}, panL[4] {}, panR[4] {};
    float fm[16] {}; // modulator * 4 + carrier
    uint8_t audioIn[4] {};
    float inGain[4] {}, inFollow[4] {};
    int32_t syncSource[4] { -1, -1, -1, -1 };
    int32_t ringSource[4] { -1, -1, -1, -1 };
    float ringMix[4] {};
    float velocityGain = 1.0f;
    ToneShelf tone;
    int32_t total = 1;
    int32_t remaining = 0;

    // One sample of ring modulation among the tail's operators, with a fixed mix:
    // each active operator l with a ring source s is multiplied by
    // ringMix[l] * out_s + (1 - ringMix[l]), out_s being 0 for an inactive source.
    static void applyRing (Operator* operators, const int32_t* ringSource, const float* ringMix,
                           const uint8_t* active) noexcept;
};

} // namespace palix
