#pragma once

#include <array>
#include <atomic>
#include <cmath>

namespace palix
{

// The processor's table of pointers to the live plain values of its parameters
// (choices as index, switches as 0/1, times in seconds), one per fixed slot.
// A null slot means the parameter is absent and the reader uses its own default.
// Operator parameters take four consecutive slots: base + operator index (A = 0).
using ParamTable = std::array<std::atomic<float>*, 363>;

// The slots the voice core reads.
namespace slot
{
    constexpr int coarse = 0, fine = 4, level = 8, pan = 12, keytrack = 16, on = 20, out = 24,
                  tune = 28, oct = 32, semi = 36, semifine = 40, width = 44, freq = 48,
                  multi = 52, uni = 56, det = 60, phase = 64, phaserand = 68, src = 73,
                  ingain = 89, follow = 93, sync = 98, ring = 102, ringmix = 106, fb = 225;

    // FM amount from operator s into operator d (the diagonal s == d is null).
    constexpr int fmAmount (int s, int d) noexcept { return 229 + 4 * s + d; }

    // ENV1 of each operator ("env." L ".amp." x), + operator index.
    constexpr int ampAttack = 245, ampDecay = 249, ampSustain = 253, ampRelease = 257,
                  ampACurve = 261, ampDCurve = 265, ampRCurve = 269;

    // ENV2..ENV4 ("menv." j "." x), + (j - 2).
    constexpr int modAttack = 273, modDecay = 277, modSustain = 281, modRelease = 285,
                  modACurve = 289, modDCurve = 293, modRCurve = 297;

    constexpr int wheelPitch = 322, bendRange = 323, bendSplit = 324, bendUp = 325,
                  bendDown = 326, a4Hz = 327, masterOct = 328, masterSemi = 329,
                  velSens = 330, velCurve = 331;

    // Values the processor keeps and smooths itself (audio thread), not parameters:
    // the eight macro values M1-M8 (0..1, + macro index) and the BEND source value
    // (0..1, 0.5 = centre).
    constexpr int macros = 216, bendSource = 224;

    // "wheel.mod" and "global.modWheelRoute".
    constexpr int modWheel = 332, modWheelRoute = 333;
    // The processor's channel pressure (0..1), not a parameter.
    constexpr int channelPressure = 334;

    // Switch: per-note MIDI channels (MPE) on.
    constexpr int perNoteChannels = 337;
    // The master channel's bend (-1..1) and the per-note bend range in semitones.
    constexpr int masterBend = 341, perNoteBendRange = 342;

    // The note sources: "src.vel.min", "src.vel.max", "src.note.centre", "src.note.range",
    // "src.note.glide", "src.at.smooth", "src.rnd.dist", "src.rnd.when", "src.rnd.smooth".
    constexpr int velMin = 343, velMax = 344, noteCentre = 345, noteRange = 346, noteGlide = 347,
                  atSmooth = 348, rndDist = 349, rndWhen = 350, rndSmooth = 351;

    // "voicing.on", "voicing.analog", "voicing.detune", "voicing.cutoff", "voicing.env",
    // "voicing.fm", "voicing.glide", "voicing.drift", "voicing.seed".
    constexpr int voicingOn = 353, voicingAnalog = 354, voicingDetune = 355, voicingCutoff = 356,
                  voicingEnv = 357, voicingFm = 358, voicingGlide = 359, voicingDrift = 360,
                  voicingSeed = 361;

    constexpr int count = 363;

    // The slots that hold values the processor keeps itself rather than parameters (the
    // macros and BEND source, the modulation-envelope display flag, channel and poly
    // pressure, the per-note switch, tables and ranges, the master bend, the voicing table):
    // they change without a parameter change.
    constexpr int processorKept[] = { 216, 217, 218, 219, 220, 221, 222, 223, 224, 301, 334,
                                      335, 337, 338, 339, 340, 341, 342, 362 };
} // namespace slot

// The value of a slot, or `fallback` when there is no table, the slot is null or the
// value is not a finite number.
inline float readParam (const ParamTable* table, int index, float fallback) noexcept
{
    if (table == nullptr || index < 0 || index >= slot::count)
        return fallback;
    const auto* p = (*table)[(size_t) index];
    if (p == nullptr)
        return fallback;
    const float v = p->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}

inline bool hasParam (const ParamTable* table, int index) noexcept
{
    return table != nullptr && index >= 0 && index < slot::count && (*table)[(size_t) index] != nullptr;
}

} // namespace palix
