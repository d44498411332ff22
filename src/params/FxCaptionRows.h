/*
 * Holds caption text as constant tables addressed by FX type code and parameter index, with
 * separate rows for modes that give the same parameters another meaning. The tables only store
 * text; choosing between a main row and a mode row is left to the reader, as captionRow does in
 * FxParamDisplay.cpp.
 */
#pragma once

// The FX types' caption rows (ten entries, "" where the parameter has no use): each type's
// main row and the rows a unit's mode shows in its place. The parameters' captions and the
// FX page's knob labels read the same rows.

namespace palix::fxcaptions
{
// The first index is the type code and the second the parameter: [7][1] is the compressor's RATIO.
// Unused cells must be written as "", since an omitted one would be a null pointer and readers
// look at its first character.
inline constexpr const char* mainRows[26][10] = {
    { "", "", "", "", "", "", "", "", "", "" },
    { "TIME", "FEEDBACK", "HI-CUT", "PING-PONG", "", "", "", "", "", "PREDELAY" },
    { "SIZE", "DECAY", "DAMP", "WIDTH", "PREDELAY", "ALGO", "INTERVAL", "", "", "AMOUNT" },
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH", "OFFSET", "", "", "", "", "" },
    { "RATE", "DEPTH", "FEEDBACK", "STAGES", "CENTER", "", "", "", "", "" },
    { "RATE", "DEPTH", "FEEDBACK", "DELAY", "MANUAL", "", "", "", "", "" },
    { "DRIVE", "TONE", "TYPE", "OUT", "PRE-FILT", "POST-FILT", "", "", "", "" },
    { "THRESH", "RATIO", "ATTACK", "RELEASE", "KNEE", "GAIN", "", "", "", "" },
    { "BITS", "RATE", "AM FREQ", "AM DEPTH", "NOISE", "", "", "", "", "" },
    { "IR", "SIZE", "DECAY", "EARLY", "WIDTH", "PREDELAY", "", "", "", "" },
    { "TYPE", "CUTOFF", "RESONANCE", "DRIVE", "SLOPE", "KEYTRACK", "", "", "", "" },
    { "FREQ", "GAIN", "Q", "OUT", "SPECTRUM", "", "", "", "", "" },
    { "FREQ", "DEPTH", "SHAPE", "STEREO", "", "", "", "", "", "" },
    { "SHIFT", "FINE", "FEEDBACK", "STEREO", "", "", "", "", "", "" },
    { "THRESH", "RELEASE", "CEILING", "", "", "", "", "", "", "" },
    { "WIDTH", "BASS MONO", "TILT", "GAIN", "PAN", "PHASE L", "PHASE R", "SWAP L/R", "MONO", "DC BLOCK" },
    { "RATE", "DEPTH", "SHAPE", "PHASE", "", "", "", "", "TILT", "" },
    { "ATTACK", "SUSTAIN", "OUT", "", "", "", "", "", "SPEED", "" },
    { "THRESH", "ATTACK", "HOLD", "RELEASE", "", "", "", "", "", "" },
    { "DRIVE", "WARMTH", "TONE", "OUT", "", "", "", "", "", "" },
    { "SEMITONES", "FINE", "WINDOW", "FEEDBACK", "", "", "", "", "", "" },
    { "AMOUNT", "FREQ", "TONE", "", "", "", "", "", "DRIVE", "MODE" },
    { "DEPTH", "TIME", "UPWARD", "LOW", "MID", "HIGH", "XOVER LOW", "XOVER HIGH", "", "" },
    { "REPEAT", "CHANCE", "GATE", "DECAY", "PITCH", "REVERSE", "", "RATE", "OFFSET", "LENGTH" },
    { "GATE", "ATTACK", "RELEASE", "HOLD", "KNEE", "INPUT", "OUTPUT", "THRESHOLD", "RATIO", "" },
    { "DECAY", "COLOUR", "FILTER", "WIDTH", "FINE", "LEVEL", "DRIVE", "NOTE", "MODE", "" },
};

// ALGO stays at index 5 as in the main row, because that parameter selects this mode; PREDELAY
// moves from 4 to 7.
inline constexpr const char* reverbIrRow[10] = { "IR", "SIZE", "DECAY", "EARLY", "WIDTH", "ALGO", "TONE", "PREDELAY", "FEEDBACK", "" };
inline constexpr const char* degradeTapeRow[10] = { "", "", "", "DROPOUTS", "HISS", "WOW", "FLUTTER", "SATURATION", "AGE", "" };
// Differs from the main filter row only at index 4, MODE in place of SLOPE.
inline constexpr const char* filterModeRow[10] = { "TYPE", "CUTOFF", "RESONANCE", "DRIVE", "MODE", "KEYTRACK", "", "", "", "" };
inline constexpr const char* gaterStepsRow[10] = { "STEP", "DEPTH", "", "OFFSET", "SWING", "SMOOTH", "", "", "", "" };
// Same captions as the main row of type 13, whose number rules this mode also shares.
inline constexpr const char* pitchShiftRow[10] = { "SHIFT", "FINE", "FEEDBACK", "STEREO", "", "", "", "", "", "" };
// Only index 7 differs from the main row: REFRESH instead of RATE.
inline constexpr const char* stutterFreeRow[10] = { "REPEAT", "CHANCE", "GATE", "DECAY", "PITCH", "REVERSE", "", "REFRESH", "OFFSET", "LENGTH" };
inline constexpr const char* resonatorFreeRow[10] = { "FEEDBACK", "DAMP", "", "WIDTH", "", "", "DRIVE", "FREQ", "", "" };
} // namespace palix::fxcaptions
