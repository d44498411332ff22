#include "engine/voice/VectorPhase.h"

namespace palix::vec
{

const Constants constants { { 1.0f, 1.0f, 1.0f, 1.0f },
                            { 0.5f, 0.5f, 0.5f, 0.5f },
                            { 0.15915494f, 0.15915494f, 0.15915494f, 0.15915494f },
                            { 2048.0f, 2048.0f, 2048.0f, 2048.0f },
                            { 2047.0f, 2047.0f, 2047.0f, 2047.0f },
                            { 8388608.0f, 8388608.0f, 8388608.0f, 8388608.0f },
                            { 5.5f, 5.5f, 5.5f, 5.5f } };

} // namespace palix::vec
