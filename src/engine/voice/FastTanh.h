#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace palix
{

// tanh of a float without a library call: expm1 (2|x|) in double (2^k times a series
// for the rest, whose next term is below 3e-17 of the result), tanh = e / (e + 2), rounded
// to float once. The library's float tanh is a last bit apart at the most (tested over
// the whole float range). NaN stays NaN; from |x| = 20 on the result is +-1 exactly, as
// the library's is.
inline float tanhFast (float x) noexcept
{
    const double a = std::fabs ((double) x);
    if (! (a < 20.0))
        return a >= 20.0 ? std::copysign (1.0f, x) : x;

    // 2a = k ln2 + r with |r| <= ln2 / 2 (k from 0 to 58).
    constexpr double ln2Hi = 0.6931471803691238, ln2Lo = 1.9082149292705877e-10, invLn2 = 1.4426950408889634;
    const double y = 2.0 * a;
    const auto k = (int) (y * invLn2 + 0.5);
    const double r = (y - (double) k * ln2Hi) - (double) k * ln2Lo;

    // expm1 (r), Taylor to r^13 / 13!.
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    const double em1r = (p * r) * r + r;

    double e = em1r; // expm1 (2a)
    if (k > 0)
    {
        uint64_t bits = (uint64_t) (1023 + k) << 52;
        double scale;
        std::memcpy (&scale, &bits, sizeof scale);
        e = scale * (em1r + 1.0) - 1.0;
    }
    const auto t = (float) (e / (e + 2.0));
    return std::signbit (x) ? -t : t;
}

} // namespace palix
