/*
 * Sorts an FX unit into a picture kind and decides whether two snapshots would draw the same
 * picture. The type picks the kind, with a parameter or the file flag splitting units that have
 * several pictures; the kind then picks the model data to compare and the mask of parameters that
 * count. drawsSameAs goes through these steps and returns at the first difference, so a parameter
 * outside the mask matters only if it changes the kind. A new kind therefore needs entries in
 * visualKindOf and paramMask and, if it draws a model, a case in drawsSameAs.
 */
#include "ui/fx/visuals/UnitSnapshot.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
// The order of the entries is the parameter numbering: param, setParam and the bits of paramMask
// all rely on it.
constexpr float UnitSnapshot::* paramFields[10] = { &UnitSnapshot::p0, &UnitSnapshot::p1, &UnitSnapshot::p2,
                                                    &UnitSnapshot::p3, &UnitSnapshot::p4, &UnitSnapshot::p5,
                                                    &UnitSnapshot::p6, &UnitSnapshot::p7, &UnitSnapshot::p8,
                                                    &UnitSnapshot::p9 };

// Both ends are included: bits (0, 5) gives 0x3F.
constexpr uint32_t bits (int from, int to) noexcept
{
    uint32_t m = 0;
    for (int i = from; i <= to; ++i)
        m |= 1u << i;
    return m;
}

constexpr uint32_t bit (int i) noexcept { return 1u << i; }

// Floats differ unless they compare equal: a NaN on either side differs.
bool differs (float a, float b) noexcept { return ! (a == b); }

// Compares what the resonator picture takes besides the parameters, mix, tempo and rate.
bool sameResonatorSide (const UnitSnapshot& a, const UnitSnapshot& b)
{
    if (! a.resonator.equals (b.resonator) || a.focusNote != b.focusNote || a.heldCount != b.heldCount
        || a.lastNote != b.lastNote || a.heldFlag != b.heldFlag)
        return false;
    // Notes past heldCount are leftovers and must not cause a redraw. The two counts are equal by
    // now, and the min keeps a count above 16 from reading past the array.
    const int held = std::min<int> (a.heldCount, (int) a.heldNotes.size());
    for (int i = 0; i < held; ++i)
        if (a.heldNotes[(size_t) i] != b.heldNotes[(size_t) i])
            return false;
    return a.scaleRoot == b.scaleRoot && a.scaleMask == b.scaleMask;
}
} // namespace

UnitSnapshot::UnitSnapshot()
    : gater (palix::GaterPattern::fromPreset (0)),
      dynCurve (palix::DynCurve::fromPreset (0)),
      eqBands (palix::EqBands::defaults())
{
}

float UnitSnapshot::param (int index) const noexcept
{
    return index >= 0 && index < 10 ? this->*paramFields[index] : 0.0f;
}

void UnitSnapshot::setParam (int index, float value) noexcept
{
    if (index >= 0 && index < 10)
        this->*paramFields[index] = value;
}

int32_t visualKindOf (int32_t type, float p5, uint8_t irFile, float p9) noexcept
{
    using namespace palix::fxtype;
    switch (type)
    {
        case delay: return visual::delay;
        case reverb:
            // Algorithm 4 is the impulse response, which has one picture for a loaded file and one
            // for the built-in response; the other algorithms share the room picture.
            if (palix::fx::reverbAlgorithm (p5) == 4)
                return irFile != 0 ? visual::reverbFileIr : visual::reverbBuiltInIr;
            return visual::reverb;
        case chorus: return visual::chorus;
        case phaser: return visual::phaser;
        case flanger: return visual::flanger;
        case distortion: return visual::distortion;
        case compression: return visual::compression;
        // p9 works as a switch at 0.5. A NaN or an infinity falls back to the crush picture.
        case degrade: return std::isfinite (p9) && p9 >= 0.5f ? visual::degradeTape : visual::degradeCrush;
        case filter: return visual::filter;
        case eq: return visual::eq;
        case freqshift: return visual::freqShift;
        case utility: return visual::utility;
        // A NaN fails the comparison and so gives the LFO picture.
        case gater: return p9 >= 0.5f ? visual::gaterSteps : visual::gaterLfo;
        case transient: return visual::transient;
        case gate: return visual::gate;
        case pitch: return visual::pitch;
        case exciter: return visual::exciter;
        case multiband: return visual::multiband;
        case stutter: return visual::stutter;
        case dynamics: return visual::dynamics;
        case resonator: return visual::resonator;
        default: return visual::none;
    }
}

uint32_t paramMask (int32_t kind) noexcept
{
    uint32_t m = 0;
    switch (kind)
    {
        case visual::compression: m = bits (0, 5); break;
        // Bits 0 to 5 and 9 make 0x23F; with the mix bit added at the end the result is
        // 0x8000023F.
        case visual::distortion: m = bits (0, 5) | bit (9); break;
        case visual::eq: m = bits (0, 5); break;
        case visual::filter: m = bits (0, 4); break;
        case visual::delay: m = bits (0, 3) | bit (9); break;
        case visual::reverb: m = bits (0, 6) | bit (9); break;
        case visual::reverbBuiltInIr: m = bits (0, 8); break;
        case visual::reverbFileIr: m = bits (5, 8); break;
        case visual::utility: m = bits (0, 9); break;
        case visual::chorus:
        case visual::phaser:
        case visual::flanger: m = bits (0, 4); break;
        case visual::gaterLfo: m = bits (0, 3) | bit (8); break;
        case visual::degradeCrush: m = bits (0, 4) | bit (9); break;
        case visual::exciter: m = bits (0, 2) | bit (8) | bit (9); break;
        case visual::pitch:
        case visual::freqShift: m = bits (0, 3); break;
        case visual::multiband: m = bits (0, 8); break;
        case visual::gate: m = bits (0, 3); break;
        case visual::transient: m = bits (0, 2) | bit (8); break;
        case visual::degradeTape: m = bits (3, 9); break;
        case visual::gaterSteps: m = bit (0) | bit (1) | bits (3, 6) | bit (9); break;
        case visual::dynamics: m = bits (0, 8); break;
        case visual::stutter:
        case visual::resonator: m = bits (0, 9); break;
        // Leaves before the mix bit is added, so without a picture a change of the mix does not
        // count either.
        default: return 0;
    }
    return m | mixBit;
}

bool UnitSnapshot::drawsSameAs (const UnitSnapshot& other) const
{
    const auto& b = other;
    if (type != b.type)
        return false;
    // The kinds must be proved equal first, because one mask and one case of the switch below then
    // serve both sides.
    const int32_t kind = visualKindOf (*this);
    if (visualKindOf (b) != kind || synced != b.synced)
        return false;
    // Checked whatever the kind. A NaN makes a snapshot differ even from itself, which costs a
    // rebuild but keeps no stale picture.
    if (differs (tempo, b.tempo) || differs (sampleRate, b.sampleRate))
        return false;

    // Only the model that this kind draws is compared, so an edited EQ band does not rebuild a
    // delay's picture.
    switch (kind)
    {
        case visual::eq:
            if (! eqBands.equals (b.eqBands))
                return false;
            break;
        case visual::reverbFileIr:
            // Compares the pointers, not the samples: the same audio held in a new object counts
            // as a change.
            if (ir != b.ir)
                return false;
            break;
        case visual::gaterSteps:
            if (gater != b.gater)
                return false;
            break;
        case visual::dynamics:
            if (dynCurve != b.dynCurve)
                return false;
            break;
        case visual::resonator:
            if (! sameResonatorSide (*this, b))
                return false;
            break;
        default: break;
    }

    const uint32_t mask = paramMask (kind);
    if ((mask & mixBit) != 0 && differs (mix, b.mix))
        return false;
    for (int i = 0; i < 10; ++i)
        if ((mask & (1u << i)) != 0 && differs (param (i), b.param (i)))
            return false;
    return true;
}
} // namespace varn::fxfeed
