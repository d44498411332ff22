#pragma once

#include "engine/voice/Voice.h"

namespace palix::lanes
{
// The lanes of each vector width and instruction set are compiled in five source files, one
// range of operator masks each (the operators a group renders, bit k: operator k), so that
// no file holds all of them. A mask's kernels take about as long to compile as it has
// operators: each range holds six or seven.
struct MaskRange
{
    int first, last;
};
inline constexpr MaskRange masksA { 0, 5 }, masksB { 6, 8 }, masksC { 9, 11 }, masksD { 12, 13 }, masksE { 14, 15 };

// The group runners of the masks of one range (PALIXVoice::UnitRunner).
using UnitRun = int (int mask, const PALIXVoice::RenderUnit* units, int u, bool pairable, juce::AudioBuffer<float>& buffer,
                     int offset, int length) noexcept;

// Four voices a vector for the x86-64 baseline (VoiceLanesSse2*.cpp).
UnitRun runFourUnitsSse2A, runFourUnitsSse2B, runFourUnitsSse2C, runFourUnitsSse2D, runFourUnitsSse2E;

// Eight and four voices a vector for AVX2 (VoiceLanesAvx2Eight*.cpp, VoiceLanesAvx2Four*.cpp):
// call them only where the processor has it (VectorPath.h).
UnitRun runEightUnitsAvx2A, runEightUnitsAvx2B, runEightUnitsAvx2C, runEightUnitsAvx2D, runEightUnitsAvx2E;
UnitRun runFourUnitsAvx2A, runFourUnitsAvx2B, runFourUnitsAvx2C, runFourUnitsAvx2D, runFourUnitsAvx2E;
} // namespace palix::lanes
