#pragma once

#include <cstdint>

// The pure value mappings of the FX units: how a slot's 0..1 parameter values become
// physical settings (seconds, Hz, dB, ratios), the choice decoders, and the tempo sync
// of time and rate parameters. The units, the parameter texts, the modulation scaling
// and the editor's visuals all call these, so that what is shown is what is played.
// Every function is pure, allocates nothing and may run on any thread, the audio
// thread included.
namespace palix
{
// FX type codes of the rack.
namespace fxtype
{
enum : int
{
    none = 0, delay, reverb, chorus, phaser, flanger, distortion, compression, degrade,
    convolution, filter, eq, ringmod, freqshift, limiter, utility, gater, transient, gate,
    saturator, pitch, exciter, multiband, stutter, dynamics, resonator,
    reverbIr = 90 // REVERB running its IR algorithm, where a caller must tell it apart
};
}

//==============================================================================
// Choice decoders

int decodeFilterType (float x);   // floor(18 * clamp(x, 0, 1)) limited to 0..17
int decodeChoice3 (float x);      // floor(3 * clamp(x, 0, 1)) limited to 0..2
int decodeChoice5 (float x);      // floor(5 * min(clamp(x, 0, 1), 0.999)); NaN or +-inf counts as 0.5
bool decodeSwitch (float x);      // finite and at least 0.5
int decodeOnOff (float x);        // 1 when x >= 0 and min(x, 1) >= 0.5 (NaN is off)

float noteToHz (float note);      // 440 * 2^((n - 69) / 12)

namespace fx
{
//==============================================================================
// Mode helpers

int reverbAlgorithm (float p5);                // 0..3 the rooms, 4 the IR algorithm
int effectiveType (int type, float p5);        // 90 for REVERB in its IR algorithm
int syncDivisionOf (float x, int code);        // the division index a 0..1 value selects

// Number of divisions and their lengths in beats for a sync code: 12 for STUTTER,
// 11 for the IR pre-delay (code 90), 14 for every other code.
int syncDivisionCount (int code);
double syncDivisionBeatsOf (int code, int division);

struct SyncedValue
{
    uint8_t synced = 0;     // a tempo-synced value was computed
    uint8_t outOfRange = 0; // the exact value lay outside the parameter's range and was clamped
    uint8_t isRate = 0;     // physical is a rate in Hz (else a time in seconds)
    float physical = 0.0f;  // the clamped value
    float normalised = 0.0f; // the 0..1 value that gives physical through the parameter's curve
};

// The tempo-synced value of a time or rate parameter: DELAY, CHORUS, PHASER, FLANGER,
// GATER and the IR pre-delay (code 90) when bpm > 0; STUTTER always (120 BPM when bpm <= 0).
// stepMode selects the GATER's step range. Anything else gives an all-zero result.
SyncedValue syncedParamValue (int code, int division, float bpm, bool stepMode);

//==============================================================================
// Parameter mappings (p is the 0..1 value)

float compressorRatio (float p);       // 20^p, 1000 (limit) above 0.97
int phaserStageCount (float p);        // 2, 4, 6 or 8
float degradeLevelDb (float p);        // -72..-24 dB, -1000 (off) near 0
float degradeRateHz (float p);         // 0.2..6 per second, 0 near 0
float bipolarDeadZone (float p);       // -1..1 with a +-0.01 dead zone at the centre
float utilityGainDb (float p);         // -60..+24 dB, -1000 (off) near 0
float stutterLoopRate (float p);       // refresh time in seconds, about 0.109..16
float irToneAmount (float p);          // -1..1, 0 within +-0.005
float irEarlyAmount (float p);         // 0..0.95
float irFeedbackAmount (float p);      // 0..0.95, 0 below 0.0005 (NaN and negatives 0)
float multibandLowHz (float p);        // 20 * 36^p, p clamped (NaN: 20 Hz); 120 at 0.5
float multibandHighHz (float p);       // 500 * 25^p, p clamped (NaN: 500 Hz); 2500 at 0.5
float freqFromNorm (float p);          // 20 * 1000^p (p limited to 0..1, NaN counts as 0)
float normFromFreq (double hz);        // the inverse: log(clamp(hz, 20, 20000) / 20) / log(1000)
float bipolar24 (float p);             // (2p - 1) * 24
float bipolar099 (float p);            // (2p - 1) * 0.99
float freq500x36 (float p);            // 500 * 36^p
float delayTimeSeconds (float p);      // 0.001 + 1.999 p^3
float delayPredelaySeconds (float p);  // 0.25 p^2
float reverbPredelaySeconds (float p); // 0.15 p
float irPredelaySeconds (float p);     // 0.5 p^2
float chorusRateHz (float p);          // 0.02 + 7.98 p^3
float chorusDepthSeconds (float p);    // 0.006 p
float chorusOffsetSeconds (float p);   // 0.002 + 0.023 p
float phaserRateHz (float p);          // 0.02 + 7.98 p^3
float flangerRateHz (float p);         // 0.02 + 4.98 p^3
float flangerDelaySeconds (float p);   // 0.0003 + 0.0117 p
float attackSeconds (float p);         // 0.0001 * 1000^p
float releaseSeconds (float p);        // 0.01 * 100^p
float holdSeconds (float p);           // 0 below 0.004, else 0.001 * 500^p
float amFreqHz (float p);              // 0.5 + 99.5 p
float tapeAgeHz (float p);             // 20000 * 0.12^p
float freqShiftHz (float p);           // 1000 * b * |b|, b = 2p - 1
float fineShiftHz (float p);           // (2p - 1) * 20
float bassMonoHz (float p);            // 500 p
float gaterLfoRateHz (float p);        // 0.1 + 19.9 p^2
float gaterStepRateHz (float p);       // 0.1 + 63.9 p^2
float transientSpeed (float p);        // 4^(2p - 1)
float gateAttackSeconds (float p);     // 0.0001 * 500^p
float gateHoldSeconds (float p);       // 0.5 p
float gateReleaseSeconds (float p);    // 0.005 * 200^p
float pitchWindowSeconds (float p);    // 0.025 + 0.095 p
float multibandTimeFactor (float p);   // 0.15 * 40^p
float stutterRepeatSeconds (float p);  // 0.005 * 400^p
float phaserCenterHz (float p);        // 120 * 20^p
float distortionPreFiltHz (float p);   // 20 * 50^(p^2)
float exciterFreqHz (float p);         // 1000 * 10^p
float noteRange12to120 (float p);      // 12 + 108 p; below 0 or NaN gives 12
float combHzFromNorm (float p);        // the FREE resonator's note 12 + 108 p in Hz
float rootHzFromNorm (float p);        // the TUNED resonator's root 11.5 + 85 p in Hz (unrounded)
int noteFromNorm (float p);            // MIDI note 12..96
} // namespace fx
} // namespace palix
