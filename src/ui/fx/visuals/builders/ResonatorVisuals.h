#pragma once

// The two RESONATOR pictures. TUNED ("what rings"): over a log axis from 30 Hz to 10 kHz,
// each resonator is a tall peak at its note followed by smaller peaks at its harmonics, with
// the input filter's response as a pale curve and a header naming what is played. FREE
// ("comb response"): the comb's magnitude response on a linear axis, a tooth at every
// harmonic of the comb frequency.

#include "ui/fx/visuals/FeedScene.h"

#include "engine/fx/models/ResonatorPitches.h"

namespace varn::fxfeed
{
void buildResonatorNotes (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildResonatorComb (SceneBuilder& builder, const UnitSnapshot& snapshot);

// The request the tuned picture resolves; with the played keys followed and none held it
// previews C4 and sets preview.
palix::ResonatorRequest resonatorRequestOf (const UnitSnapshot& snapshot, bool& preview);

// One closed peak: from (x - left, base) up to (x, base - height) and down to (x + right, base).
void addResonatorPeak (juce::Path& path, float x, float baseY, float height, float leftWidth, float rightWidth);

// "C MAJOR 7" when the resolved pitches form one of the chord qualities over their lowest
// note, else empty (also with fewer than two resonators).
juce::String resonatorChordName (const palix::ResonatorPitchList& list);

// The header line: what is played, the chord or shape, the note count and the fine tune.
juce::String resonatorHeaderText (const UnitSnapshot& snapshot, const palix::ResonatorPitchList& list, bool preview);

// "220 HZ", "4.5 KHZ".
juce::String formatHzSpaced (double hz);
// Axis texts: "500", "2K", "2.5K".
juce::String formatHzShort (double hz);
} // namespace varn::fxfeed
