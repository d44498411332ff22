#pragma once

#include "engine/voice/Voice.h"

namespace palix::lanes
{
// The lanes of each vector width and instruction set are compiled in four source files, one
// range of operator masks each (the operators a group renders, bit k: operator k), so that
// no file holds all of them; each range holds about as many rendered operators.
struct MaskRange
{
    int first, last;
};
inline constexpr MaskRange masksA { 0, 6 }, masksB { 7, 10 }, masksC { 11, 13 }, masksD { 14, 15 };

// The group runners of the masks of one range (PALIXVoice::UnitRunner).
using UnitRun = int (int mask, const PALIXVoice::RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer,
                     int offset, int length) noexcept;

// Four voices a vector for the x86-64 baseline (VoiceLanesSse2*.cpp).
UnitRun runFourUnitsSse2A, runFourUnitsSse2B, runFourUnitsSse2C, runFourUnitsSse2D;

// Eight and four voices a vector for AVX2 (VoiceLanesAvx2Eight*.cpp, VoiceLanesAvx2Four*.cpp):
// call them only where the processor has it (VectorPath.h).
UnitRun runEightUnitsAvx2A, runEightUnitsAvx2B, runEightUnitsAvx2C, runEightUnitsAvx2D;
UnitRun runFourUnitsAvx2A, runFourUnitsAvx2B, runFourUnitsAvx2C, runFourUnitsAvx2D;
} // namespace palix::lanes
