#pragma once

#include "engine/fx/FxMappings.h"
#include "engine/fx/UnitLifecycle.h"
#include "engine/fx/units/Degrade.h"
#include "engine/fx/units/Gater.h"
#include "engine/fx/units/Lfo.h"
#include "engine/fx/units/ImpulseResponse.h"
#include "engine/fx/units/Phaser.h"
#include "engine/fx/units/Stutter.h"
#include "engine/voice/KeyGate.h"
#include "engine/fx/units/Distortion.h"
#include "engine/fx/units/Eq.h"
#include "engine/fx/units/Exciter.h"
#include "engine/fx/units/FreqShifter.h"
#include "engine/fx/units/Utility.h"
#include "engine/fx/units/Compressor.h"
#include "engine/fx/units/Dynamics.h"
#include "engine/fx/units/Gate.h"
#include "engine/fx/units/Multiband.h"
#include "engine/fx/units/Transient.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace palix
{
struct FxNoteContext;
}

namespace palix::fx
{
// Internal kinds a slot runs: 1..25 are the FX types themselves, the others modes.
enum UnitKind : int32_t
{
    kindNone = 0,
    kindReverbHall = 32,
    kindReverbPlate = 33,
    kindReverbRoom = 34,
    kindReverbSpring = 35,
    kindReverbIrEngine = 36,
    kindReverbIrFile = 37,
    kindDegradeTape = 38,
    kindGaterSteps = 40,
};

// Nine significant digits in fixed notation ("0.250000000"; 0 gives "0.00000000").
juce::String formatSignificant9 (double x);

// The kind a type and its values ask for (`irFileReady`: an impulse-response file
// is loaded into the slot's convolution engine).
int32_t wantedKindOf (int32_t type, const std::array<float, 10>& values, bool irFileReady) noexcept;

//==============================================================================
// The part of a slot record that the unit dispatch and the unit lifecycle read and
// write. The rack's FxSlot is one of these, with the fields only the rack's
// hand-over and chain runner use (on switch, mix, caches, layout flags) added.
struct UnitSlot
{
    int32_t type = fxtype::none;        // FX type the slot plays
    std::array<float, 10> values {};    // p0..p9 as the unit sees them
    // Smoothing times in seconds the processor sets for FILTER (first: the filter's
    // coefficient glide) and DELAY (second: the delay time's glide, 0 = none).
    std::array<float, 2> smoothing { 0.01f, 0.0f };
    bool sync = false;                  // the position's tempo-sync switch

    int32_t runningKind = kindNone;
    int32_t wantedKind = kindNone;
    uint32_t resetRequests = 0;         // resetBitOfKind bits: state to clear before use
    bool needsUpdate = true;            // the next hand-over re-applies the values
    float ramp = 0.0f;                  // 0..1 on/off ramp of the unit

    PhaseLock lock;                     // tempo phase lock of the LFO units
    Phaser phaser;                      // inline PHASER state
    GaterLfo gaterLfo;                  // inline GATER states: LFO mode and step mode
    GaterSteps gaterSteps;
    Crush crush;                        // inline DEGRADE states: CRUSH and TAPE
    Tape tape;
    StutterDisplay stutterDisplay;      // written by the slot's STUTTER unit, read by its visual
    Distortion distortion;              // inline DISTORTION state (SATURATOR plays on it)
    Utility utility;                    // inline UTILITY state
    Exciter exciter;                    // inline EXCITER state
    Eq eq;                              // inline EQ state
    FreqShifter freqShifter;            // inline FREQSHIFT state (PITCH's shift mode plays on it)
    Compressor compressor;              // inline COMPRESSION state
    Gate gate;                          // inline GATE state
    Transient transient;                // inline TRANSIENT state
    Dynamics dynamics;                  // inline DYNAMICS state (its curve feed is the slot's)
    Multiband multiband;                // inline MULTIBAND state
    // The EQ's band feed (the slot's, set by the rack's slot record; null plays the
    // default bands) and the rack's committed layout sequence at the last hand-over,
    // which decides when a published band set may be adopted.
    const EqBandsFeed* eqFeed = nullptr;
    int32_t layoutSequence = 0;
    SlotUnits units;                    // heap units
    SlotImpulseResponse ir;             // impulse-response file, its engine and picture

    // Inline prepare for a sample rate (message thread).
    void prepareInline (double sampleRate) noexcept;
};

// What the run dispatch needs of the rack: its rate, the per-sample ramp step and
// the transport of the current block. The rack owns one and fills it at prepare and
// at the start of each block.
struct RackContext
{
    double sampleRate = 44100.0;
    float rampStep = 1.0f / (0.005f * 44100.0f); // per sample: 5 ms from 0 to 1
    TempoClock clock;
    float tempo = 0.0f; // host tempo in BPM, 0 when the host gives none
    // The block's key events for the MIDI-triggered units (positions within the block)
    // and the key state before the first of them.
    const GateEvent* triggers = nullptr;
    int triggerCount = 0;
    bool triggerGate = false;
    // The stereo work buffer of the file-IR path and the largest piece the slots'
    // convolution engines are prepared for (set by the rack's prepare).
    juce::AudioBuffer<float>* irScratch = nullptr;
    int irBlock = 0;
    // The held notes and scale of this block for the note-following units (the rack's own).
    const FxNoteContext* notes = nullptr;

    void setSampleRate (double sr) noexcept
    {
        sampleRate = sr;
        rampStep = (float) (1.0 / (std::max (sr, 1.0) * 0.005));
    }
};

// Hands the slot's values to the unit of its type. Audio thread.
void updateUnit (UnitSlot& slot) noexcept;

// The file-IR path's convolution: when the slot's file-IR reset bit is set the engine
// is reset, the bit cleared and the slot marked for an update. Returns the engine.
juce::dsp::Convolution* resetConvolutionIfAsked (UnitSlot& slot, juce::dsp::Convolution* engine) noexcept;

// REVERB "IR" with a loaded file: pre-delay, convolution, tone tilt and the 64-sample
// feedback loop in the rack's IR work buffer, then the slot blend (same arguments as
// runUnit). The slot must have its convolution engine. Audio thread.
void runFileIr (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
                float& mixCursor, float mixStep, float rampTarget) noexcept;

// Runs one piece of a chain through the slot's running kind, in place: honours the
// kind's reset request, applies the on/off ramp towards `rampTarget` and blends
// with the mix cursor, which starts at `mixCursor` and moves by `mixStep` per
// sample. `right` may be null (mono). `position` is the piece's first sample
// within the host block. A missing heap unit passes the audio and drops the slot
// to kind 0. Kinds with a unit here: DELAY, the four REVERB rooms, the IR character
// engine and the file IR, CHORUS, PHASER, FLANGER, FILTER, DISTORTION, EQ, FREQSHIFT,
// UTILITY, PITCH, EXCITER, GATER (LFO and steps), DEGRADE (CRUSH and TAPE), STUTTER,
// RESONATOR (which first syncs its notes with the rack's note context), COMPRESSION,
// GATE, TRANSIENT, DYNAMICS and MULTIBAND; every other kind passes its audio and its
// ramp follows the target at once. Audio thread; allocates nothing, takes no lock.
void runUnit (const RackContext& rack, UnitSlot& slot, float* left, float* right, int n,
              float& mixCursor, float mixStep, float rampTarget, int position) noexcept;
} // namespace palix::fx
