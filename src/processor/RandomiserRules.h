#pragma once

// The voice-side rules of one randomiser run (RandomiserSound.cpp), in the order the run
// calls them. Each draws from the run's value generator in a fixed order and writes through
// the processor's amount-aware setter or performs undoable actions in the open transaction.

#include "processor/PluginProcessor.h"

namespace palix
{
// The category switches as the run read them at its start.
struct RandomiseSwitches
{
    int harmonicMode = 1; // 0 OFF, 1 PRESET, 2 RANDOM
    bool randomPhases = false;
    bool tuning = true, unison = true, fmMatrix = true, envelopes = true, filters = true;
    bool oscTypes = false, tuningTypes = false;
    int mask = 0;

    bool maskBit (int bit) const noexcept { return (mask >> bit & 1) != 0; }
};

// Per operator A to D: tuning, tuning types, feedback, unison, source type, source
// settings and the amplitude envelope.
void randomiseOperators (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s);
// ENV2 to ENV4.
void randomiseModEnvelopes (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s);
// The four operator spectra (harmonic mode PRESET or RANDOM).
void randomiseSpectra (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s);
// The FM cables and the OUT levels.
void randomiseFmCables (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s);
void randomiseFilters (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s);
// SCALE, VOICE, CHORD, ARP and VOICING.
void randomiseNoteTools (PALIXAudioProcessor& p, juce::Random& g, const RandomiseSwitches& s);
} // namespace palix
