/*
 * Holds the voice render's choice between SSE2 and AVX2 in one atomic integer. It is set during
 * static initialisation from the processor and VARN_SIMD; activePath reads it, and usePath
 * replaces it only with a path the processor can take.
 */
#include "engine/voice/VectorPath.h"
#include "platform/CpuFeatures.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace palix::simd
{
namespace
{
    // Has to stay above chosen, whose initialiser reads it: variables in a file are initialised in
    // order of definition.
    const bool hasAvx2 = platform::processorHasAvx2();

    // Chosen when the library loads, before any audio block; later changes come from tests.
    std::atomic<int> chosen { (int) startingPath (std::getenv ("VARN_SIMD"), hasAvx2) };

    bool equalsIgnoringCase (const char* a, const char* b) noexcept
    {
        for (; *a != 0 && *b != 0; ++a, ++b)
            if (std::tolower ((unsigned char) *a) != std::tolower ((unsigned char) *b))
                return false;
        // Both must end together, so "sse" does not match "sse2".
        return *a == 0 && *b == 0;
    }
} // namespace

Path startingPath (const char* value, bool avx2) noexcept
{
    if (value != nullptr && equalsIgnoringCase (value, "sse2"))
        return Path::sse2;
    return avx2 ? Path::avx2 : Path::sse2;
}

Path activePath() noexcept
{
    return chosen.load (std::memory_order_relaxed) == (int) Path::avx2 ? Path::avx2 : Path::sse2;
}

bool available (Path path) noexcept
{
    return path == Path::sse2 || (path == Path::avx2 && hasAvx2);
}

bool usePath (Path path) noexcept
{
    if (! available (path))
        return false;
    chosen.store ((int) path, std::memory_order_relaxed);
    return true;
}

const char* nameOf (Path path) noexcept
{
    return path == Path::avx2 ? "avx2" : "sse2";
}
} // namespace palix::simd
