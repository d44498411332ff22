#pragma once

// Which vector width the voice render runs its lanes at. The whole program is built for
// the x86-64 baseline (SSE2: four voices a vector); the AVX2 lanes (eight voices a vector)
// are compiled for their own functions only and taken where the processor has AVX2. Both
// compute every lane with the same operations in the same order, so they give the same
// samples. The environment variable VARN_SIMD, read once when the library loads, can hold
// the render to the baseline ("sse2").
namespace palix::simd
{
enum class Path : int
{
    sse2 = 0,
    avx2 = 1
};

// The path the render takes now.
Path activePath() noexcept;

// Whether this processor can take `path`.
bool available (Path path) noexcept;

// Makes the render take `path` from now on (tests compare the paths); false, and nothing
// changes, when the processor cannot take it.
bool usePath (Path path) noexcept;

// "sse2" or "avx2".
const char* nameOf (Path path) noexcept;

// The path the library starts with, given the value of VARN_SIMD (null when unset) and
// whether the processor has AVX2: the widest it has, unless the value names the baseline
// ("sse2", in any case); other values change nothing.
Path startingPath (const char* environmentValue, bool hasAvx2) noexcept;
} // namespace palix::simd
