#include "engine/voice/Operator.h"

#include <type_traits>

namespace palix
{

static_assert (std::is_trivially_copyable_v<Operator>, "the tail set copies operators as plain records");

void Operator::seedSources (uint32_t seed) noexcept
{
    noteSeed = seed;
    sampler.seed (fmix32 (seed + 1035486403u));
}

} // namespace palix
