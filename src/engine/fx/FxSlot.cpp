/*
 * Brings a slot to its wanted kind without a fade, and holds the stateless helpers that map a
 * level to LED steps, a stored FX type to the type that plays it, and a type to its default mix.
 * The alias helpers rewrite the value array handed in, so a caller that must keep the stored
 * values has to pass a copy.
 */
#include "engine/fx/FxSlot.h"

#include <cmath>

namespace palix
{

void FxSlot::settle() noexcept
{
    if (type == fxtype::none)
    {
        runningKind = fx::kindNone;
        fadingOut = false;
        ramp = 0.0f;
        return;
    }
    if (runningKind != wantedKind)
    {
        if (! units.hasUnitsFor (wantedKind))
        {
            // The bit is derived from runningKind, so the old kind's reset must be requested
            // before the field is overwritten.
            resetRequests |= fx::resetBitOfKind (runningKind);
            runningKind = fx::kindNone;
            ramp = 0.0f;
            return;
        }
        runningKind = wantedKind;
        // The unit is picked from type and values, not from runningKind, so this relies on
        // wantedKind matching them.
        fx::updateUnit (*this);
        resetRequests |= fx::resetBitOfKind (runningKind);
    }
    ramp = (on && ! layoutFade) ? 1.0f : 0.0f;
}

} // namespace palix

namespace palix
{
int fx::levelToLedSteps (float level) noexcept
{
    // The negated test also sends NaN to 0. A level of 0.1 is -20 dB: (-20 + 60) / 54 = 0.741,
    // times 32 is 23.7, so 24 steps.
    if (! (level > 1.0e-6f))
        return 0;
    const float x = (20.0f * std::log10 (level) + 60.0f) / 54.0f;
    if (x < 0.0f)
        return 0;
    return (int) std::nearbyint (std::min (x, 1.0f) * 32.0f); // halves to even
}

int resolveFxAlias (int type, float* v, uint16_t* rewritten) noexcept
{
    uint16_t bits = 0;
    int played = type;
    switch (type)
    {
        case fxtype::convolution:
            if (v != nullptr)
                v[5] = 0.9f; // REVERB's IR algorithm
            bits = 0x20;
            played = fxtype::reverb;
            break;
        case fxtype::ringmod:
            played = fxtype::none;
            break;
        case fxtype::limiter:
            if (v != nullptr)
            {
                // Saved first because p1 is overwritten before its old value moves to p3. A p0 of
                // 0.2 becomes 0.6.
                const float oldP1 = v[1];
                v[0] = 0.5f * v[0] + 0.5f;
                v[1] = 1.0f;
                v[2] = 0.0f;
                v[3] = oldP1;
                v[4] = 0.0f;
                v[5] = 0.5f;
            }
            bits = 0x3F;
            played = fxtype::compression;
            break;
        case fxtype::saturator:
            if (v != nullptr)
            {
                v[1] = v[2];
                v[2] = 11.0f / 14.0f; // shape 5 of 7
                v[4] = 0.0f;
                v[5] = 1.0f;
                v[9] = 0.0f;
            }
            bits = 0x23F;
            played = fxtype::distortion;
            break;
        case fxtype::pitch:
            if (v != nullptr && v[4] > 0.5f)
                played = fxtype::freqshift;
            break;
        default:
            break;
    }
    // Without values nothing was rewritten, so no bit may be reported.
    if (v == nullptr)
        bits = 0;
    if (rewritten != nullptr)
        *rewritten = bits;
    return played;
}

int resolveFxAliasType (int type, float p4) noexcept
{
    std::array<float, FxSlot::numValues> v {};
    v[4] = p4;
    return resolveFxAlias (type, v.data());
}

float defaultFxMix (int type) noexcept
{
    switch (type)
    {
        case fxtype::distortion: case fxtype::compression: case fxtype::degrade: case fxtype::filter:
        case fxtype::eq: case fxtype::ringmod: case fxtype::limiter: case fxtype::utility:
        case fxtype::gater: case fxtype::transient: case fxtype::gate: case fxtype::saturator:
        case fxtype::exciter: case fxtype::multiband: case fxtype::stutter: case fxtype::dynamics:
            return 1.0f;
        default:
            return 0.5f;
    }
}
} // namespace palix
