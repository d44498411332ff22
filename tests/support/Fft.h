#pragma once

// In-place complex FFT for the tests' spectrum measurements.

#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace fft
{
// Iterative radix-2 forward transform (e^-i sign, no scaling) of a power-of-two run.
inline void transform (std::vector<std::complex<double>>& v)
{
    const size_t n = v.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (v[i], v[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * std::numbers::pi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> t (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k, t *= step)
            {
                const auto a = v[i + k], b = v[i + k + len / 2] * t;
                v[i + k] = a + b;
                v[i + k + len / 2] = a - b;
            }
        }
    }
}
} // namespace fft
