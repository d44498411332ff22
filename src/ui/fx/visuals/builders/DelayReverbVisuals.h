#pragma once

// The pictures of the algorithmic echo units. DELAY: the dry bar, the repeats as left and
// right bars along a time window, their loss envelope and the time, high-cut and pre-delay
// texts. REVERB: the room's decay envelope after the pre-delay, bowed by the modulation, with
// the high-frequency decay line and the shimmer arcs. Both leave per-tap or per-column data in
// the scene for the live echo overlays.

#include "ui/fx/visuals/FeedScene.h"

namespace varn::fxfeed
{
void buildDelay (SceneBuilder& builder, const UnitSnapshot& snapshot);
void buildReverb (SceneBuilder& builder, const UnitSnapshot& snapshot);

// What the REVERB picture is laid out from, in the builder's area (x normalised).
struct ReverbShape
{
    int room = 0;
    double pre = 0.0;      // pre-delay, seconds
    float preX = 0.0f;     // where the decay starts
    double decay = 0.0;    // 60 dB decay time, seconds
    float tailX = 0.0f;    // where the decay envelope reaches the bottom
    float hfX = 0.0f;      // where the high frequencies have died away
    float depth = 0.0f;    // modulation bow, normalised y
    float modX = 0.0f;     // end of the modulation line
};
ReverbShape reverbShape (const UnitSnapshot& snapshot, float areaWidth);

// The room names as the picture shows them, by room index 0..3.
juce::String reverbRoomName (int room);

// Appends the decay line from (preX, top) to (uEnd, bottom), bowed by sign x depth.
void bowedDecayLine (const SceneBuilder& builder, const ReverbShape& shape, juce::Path& path, float sign, float uEnd);
// The per-column decay data of the REVERB picture over span seconds.
void fillReverbColumns (SceneBuilder& builder, const ReverbShape& shape, double span);
// The shimmer arcs between the normalised x a and b, starting on the envelope bowed by bow.
void addShimmerArcs (SceneBuilder& builder, const UnitSnapshot& snapshot, float a, float b, float bow);
} // namespace varn::fxfeed
