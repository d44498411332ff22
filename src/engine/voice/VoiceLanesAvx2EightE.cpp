// The voice lanes at eight voices a vector, compiled for AVX2, for the groups whose
// operators lie in mask range E (VoiceLanesEntry.h); taken at run time where the processor
// has AVX2 (VectorPath.h).
//
// The rest of the program is built for the x86-64 baseline. Only the functions defined
// below the target switch are compiled for AVX2: every header this file uses is included
// above it, so that the inline functions of those headers keep the baseline's instruction
// set wherever they are emitted, and the lane templates are instantiated here only with
// operation sets of this file's own (unnamed namespace), so no copy of them stands in for
// the baseline's.
#include "engine/voice/Voice.h"
#include "engine/voice/VectorPhase.h"
#include "engine/voice/VoiceLanesEntry.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#elif defined(__GNUC__)
 #pragma GCC push_options
 #pragma GCC target ("avx2")
#endif

#include "engine/voice/LaneKernel.h"
#include "engine/voice/LaneVectorsEight.h"

namespace palix::lanes
{
int runEightUnitsAvx2E (int mask, const PALIXVoice::RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer,
                        int offset, int length) noexcept
{
    return PALIXVoice::Lanes<Eight>::runUnitsIn<masksE.first, masksE.last> (mask, units, u, pairable, buffer, offset, length);
}
} // namespace palix::lanes

#if defined(__clang__)
 #pragma clang attribute pop
#elif defined(__GNUC__)
 #pragma GCC pop_options
#endif
