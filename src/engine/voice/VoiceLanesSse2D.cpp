// The voice lanes at four voices a vector (the x86-64 baseline) for the groups whose
// operators lie in mask range D (VoiceLanesEntry.h).
#include "engine/voice/Voice.h"
#include "engine/voice/VectorPhase.h"
#include "engine/voice/VoiceLanesEntry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/voice/LaneKernel.h"
#include "engine/voice/LaneVectors.h"

namespace palix::lanes
{
int runFourUnitsSse2D (int mask, const PALIXVoice::RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer,
                       int offset, int length) noexcept
{
    return PALIXVoice::Lanes<Four>::runUnitsIn<masksD.first, masksD.last> (mask, units, u, pairable, buffer, offset, length);
}
} // namespace palix::lanes
