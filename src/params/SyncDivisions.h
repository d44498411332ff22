#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace palix
{
// A tempo-sync note length: one of 14 lengths (0 = "32 BAR" ... 13 = "1/256")
// in one of three feels (0 straight, 1 dotted, 2 triplet).
struct SyncDivision
{
    int length = 0;
    int feel = 0;
};

inline constexpr int numSyncLengths = 14;
inline constexpr int numSyncFeels = 3;
inline constexpr int numSyncDivisions = numSyncLengths * numSyncFeels;

// All 42 divisions ordered by length in beats, longest first. Built once (thread-safe
// static initialisation), read-only afterwards; safe to read on the audio thread.
const std::array<SyncDivision, numSyncDivisions>& syncDivisionTable();

// Length in beats (quarter notes): 128 / 2^length times 1, 1.5 or 2/3 for the feel.
// Both indices are clamped.
double syncDivisionBeats (int length, int feel);

// Beats of the table entry at a position (clamped to 0..41).
double syncDivisionBeatsAt (int position);

// Name of length round(13 * x) (x a 0..1 position) in the given feel: "1 BAR", "1/16.",
// "1/16T", "2 BAR T".
juce::String syncDivisionName (double x, int feel);

// Position of (length, feel) in the table, both clamped.
int syncDivisionIndex (int length, int feel);

// Name of the table entry at a position clamped to 0..41.
juce::String syncDivisionNameAt (int position);

// Value-to-text of the arpeggiator rate: the name at the nearest table position.
juce::String syncDivisionNameOfValue (double x);

// The position of "1/16" straight (28).
int defaultSyncDivisionIndex();

// Reads "1/16T", "1/16 trip", "1/8 dotted", "1/8d", "1 bar t", "4 BAR": returns
// length | feel << 32, or -1 when the text names no division.
int64_t parseSyncDivision (const juce::String& text);

// Text-to-value of the arpeggiator rate: the table position of the parsed division,
// the "1/16" position when the text is not recognised.
double parseSyncDivisionIndex (const juce::String& text);
} // namespace palix
