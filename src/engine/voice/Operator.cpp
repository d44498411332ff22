/*
 * Hands one note seed to an operator's random sources, mixing it with a different offset for the
 * formant and the sampler.
 */
#include "engine/voice/Operator.h"

#include <type_traits>

namespace palix
{

static_assert (std::is_trivially_copyable_v<Operator>, "the tail set copies operators as plain records");

void Operator::seedSources (uint32_t seed) noexcept
{
    noteSeed = seed;
    noise.seed (seed);
    seedPluckStrings (seed);
    formant.noiseState = fmix32 (seed - 1379599038u);
    if (formant.noiseState == 0)
        formant.noiseState = 0x2545F491u;
    sampler.seed (fmix32 (seed + 1035486403u));
}

} // namespace palix
