#include "platform/CpuFeatures.h"

#if defined(_MSC_VER) && ! defined(__clang__)
 #include <immintrin.h>
 #include <intrin.h>
#endif

namespace palix::platform
{
bool processorHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
 #if defined(__GNUC__) || defined(__clang__)
    // The compiler's own check reads CPUID and, for AVX, whether the system enabled the
    // 256-bit register state (XGETBV).
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
 #else
    int info[4] {};
    __cpuid (info, 0);
    if (info[0] < 7)
        return false;
    __cpuid (info, 1);
    const bool osSaves = (info[2] & (1 << 27)) != 0; // OSXSAVE
    const bool avx = (info[2] & (1 << 28)) != 0;
    if (! osSaves || ! avx || (_xgetbv (0) & 0x6) != 0x6)
        return false;
    __cpuidex (info, 7, 0);
    return (info[1] & (1 << 5)) != 0; // AVX2
 #endif
#else
    return false;
#endif
}
} // namespace palix::platform
