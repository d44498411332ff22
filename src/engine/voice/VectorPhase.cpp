/*
 * Defines the constant arrays that the vector table reads load from memory.
 */
#include "engine/voice/VectorPhase.h"

namespace palix::vec
{

#define VARN_EIGHT(x) { x, x, x, x, x, x, x, x }
// Initialised by position, so the order must follow the fields of Constants.
const Constants constants { VARN_EIGHT (1.0f),       VARN_EIGHT (0.5f),       VARN_EIGHT (0.15915494f), VARN_EIGHT (2048.0f),
                            VARN_EIGHT (2047.0f),    VARN_EIGHT (8388608.0f), VARN_EIGHT (5.5f) };
#undef VARN_EIGHT

alignas (32) const float silentLevel[2049 + 7] {};

} // namespace palix::vec
