#pragma once

// The chord library's factory presets: 24 chords as names and intervals. The chord tool of
// the keyboard bar and the randomiser's CHORD category read the same table.

#include <array>

namespace varn
{
// Six intervals in semitones above the played note; 0 means no interval.
using ChordIntervals = std::array<int, 6>;

struct FactoryChord
{
    const char* name;
    ChordIntervals intervals;
};

constexpr int numFactoryChords = 24;

inline constexpr std::array<FactoryChord, numFactoryChords> factoryChords { {
    { "maj", { 4, 7 } },
    { "min", { 3, 7 } },
    { "7", { 4, 7, 10 } },
    { "maj7", { 4, 7, 11 } },
    { "m7", { 3, 7, 10 } },
    { "sus2", { 2, 7 } },
    { "sus4", { 5, 7 } },
    { "5", { 7 } },
    { "octave", { 12 } },
    { "5+oct", { 7, 12 } },
    { "6", { 4, 7, 9 } },
    { "m6", { 3, 7, 9 } },
    { "dim", { 3, 6 } },
    { "aug", { 4, 8 } },
    { "7sus4", { 5, 7, 10 } },
    { "sus2+4", { 2, 5, 7 } },
    { "add9", { 4, 7, 14 } },
    { "maj9", { 4, 7, 11, 14 } },
    { "m9", { 3, 7, 10, 14 } },
    { "m11", { 3, 7, 10, 14, 17 } },
    { "13", { 4, 7, 10, 14, 21 } },
    { "4ths", { 5, 10, 15 } },
    { "quartal", { 5, 10, 15, 19 } },
    { "9", { 4, 7, 10, 14 } },
} };

// The intervals of factory chord 0..23; six zeros for any other index.
constexpr ChordIntervals factoryChordIntervals (int index) noexcept
{
    if (index < 0 || index >= numFactoryChords)
        return {};
    return factoryChords[(size_t) index].intervals;
}
} // namespace varn
