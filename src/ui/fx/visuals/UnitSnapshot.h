#pragma once

// What the live picture of one FX slot is drawn from: a plain copy, taken on the message
// thread, of the slot's type, its ten unit parameters, mix, tempo, sample rate and the unit
// models that are not parameters. The FX page fills one each time it re-reads the model and
// hands it to the strip's feed panel only when it would draw differently from the one the
// panel already shows, so knob moves that the picture ignores cost no rebuild.

#include "engine/fx/models/DynCurve.h"
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/GaterPattern.h"
#include "engine/fx/models/ResonatorModel.h"
#include "engine/fx/units/ImpulseResponse.h"

#include <array>
#include <cstdint>
#include <memory>

namespace varn::fxfeed
{
// The pictures, one per unit kind (0 = none). REVERB has three (its rooms, the built-in
// impulse response and a loaded file), DEGRADE and GATER two each.
namespace visual
{
enum : int32_t
{
    none = 0, compression, distortion, eq, filter, delay, reverb, reverbBuiltInIr, reverbFileIr, utility,
    chorus, phaser, flanger, gaterLfo, degradeCrush, exciter, pitch, freqShift, multiband, gate,
    transient, degradeTape, gaterSteps, dynamics, stutter, resonator
};
inline constexpr int32_t count = 26;
} // namespace visual

// The bit of paramMask that stands for the mix.
inline constexpr uint32_t mixBit = 1u << 31;

struct UnitSnapshot
{
    UnitSnapshot();

    int32_t type = -1; // FX type 0..25; -1 = no unit
    // The ten unit parameters, normalised (with the live modulation while the page shows it).
    float p0 = 0.0f, p1 = 0.0f, p2 = 0.0f, p3 = 0.0f, p4 = 0.0f, p5 = 0.0f, p6 = 0.0f, p7 = 0.0f, p8 = 0.0f, p9 = 0.0f;
    float mix = 1.0f;
    uint8_t synced = 0; // the sync switch is on and the unit follows the tempo
    uint8_t irFile = 0; // a user impulse-response file is loaded
    float tempo = 0.0f; // BPM, only while synced
    float sampleRate = 0.0f;
    std::shared_ptr<const palix::IrWave> ir; // only with irFile
    palix::GaterPattern gater;
    palix::DynCurve dynCurve;
    palix::EqBands eqBands;
    palix::ResonatorModel resonator;
    uint8_t heldCount = 0; // valid entries of heldNotes, 0..16
    std::array<uint8_t, 16> heldNotes {};
    int32_t lastNote = -1;
    uint8_t heldFlag = 0;
    int32_t scaleRoot = 0;
    uint16_t scaleMask = 0xAB5; // major
    int32_t focusNote = -1;     // the resonator note singled out; -1 = none

    // p0..p9 by number; 0 for any other index.
    float param (int index) const noexcept;
    void setParam (int index, float value) noexcept;

    // True when both produce the same picture: same type and kind, sync, tempo and rate,
    // the side data the kind draws, and every parameter in the kind's mask.
    bool drawsSameAs (const UnitSnapshot& other) const;

    // The COMPRESSION unit's static output level in dB for an input level, after the mix
    // (dry and compressed summed in amplitude); the picture and its live marker share it.
    float compressorOutDb (float inputDb) const noexcept;
    // The DISTORTION transfer at x (-1..1) after the mix.
    float distortionOut (float x) const noexcept;
};

// The picture kind of a unit (callers pass the snapshot's type, p5, irFile and p9).
int32_t visualKindOf (int32_t type, float p5, uint8_t irFile, float p9) noexcept;
inline int32_t visualKindOf (const UnitSnapshot& s) noexcept { return visualKindOf (s.type, s.p5, s.irFile, s.p9); }

// Bit i (0..9) when the kind's picture depends on parameter i, mixBit when it depends on
// the mix; 0 for kind 0 and anything outside 1..25.
uint32_t paramMask (int32_t kind) noexcept;
} // namespace varn::fxfeed
