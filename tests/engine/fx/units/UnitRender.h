#pragma once

#include <vector>

// Impulse responses of the FX units, sample by sample through their processSample.
namespace fxtest
{
struct Stereo
{
    std::vector<float> left, right;
};

// The first n output samples of a unit fed (l0, r0) at sample 0 and silence after.
template <typename Unit>
Stereo renderImpulse (Unit& unit, int n, float l0, float r0)
{
    Stereo out;
    out.left.resize ((size_t) n);
    out.right.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float l = i == 0 ? l0 : 0.0f, r = i == 0 ? r0 : 0.0f;
        unit.processSample (l, r);
        out.left[(size_t) i] = l;
        out.right[(size_t) i] = r;
    }
    return out;
}
} // namespace fxtest
