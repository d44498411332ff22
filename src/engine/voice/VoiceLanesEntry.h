#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace palix
{
class PALIXVoice;

// The lanes of one sub-block after every voice's set-up ran (PALIXVoice::renderVoices): at
// four voices a vector (the x86-64 baseline), or eight (AVX2; call only where the
// processor has it: VectorPath.h).
namespace lanes
{
void renderLanesSse2 (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int n) noexcept;
void renderLanesAvx2 (PALIXVoice* const* voices, int count, juce::AudioBuffer<float>& buffer, int n) noexcept;
} // namespace lanes
} // namespace palix
