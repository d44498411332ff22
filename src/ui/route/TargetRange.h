#pragma once

// How far the modulation rows of one destination can move it, and that span as text in
// the destination's own units ("20 Hz → 1.20 kHz"). Message thread; nothing is allocated
// beyond the returned text.

#include <juce_audio_processors/juce_audio_processors.h>

namespace varn
{
// One row's contribution. Callers build these on the stack, one per row taken into account.
struct RangeEntry
{
    float depth = 0.0f;   // -1..1, negative = inverted
    bool bipolar = false; // swings both ways around the base value
    bool muted = false;
    bool isKeyRow = false; // the source is KEY: it follows the played note, no fixed span
};

// A span of normalised values (0..1); hasRange when it is wider than 0.00001.
struct TargetRange
{
    float low = 0.0f;
    float high = 0.0f;
    bool hasRange = false;
};

// The reach of count entries around base (the destination's normalised value): each sign
// of depth sums on its own side, a bipolar row reaches |depth| both ways, muted and KEY
// rows reach nothing.
TargetRange combinedTargetRange (float base, const RangeEntry* entries, int count) noexcept;

// The unit shown after pitch values: " st" for semitones, " oct" for octaves, else empty.
juce::String pitchUnitSuffix (const juce::String& destinationId);

// The low value's text and the high one's, each with suffix, joined by separator; the low
// text alone when there is no span or both ends read the same.
juce::String rangeText (const juce::RangedAudioParameter& parameter, const TargetRange& range,
                        const juce::String& separator, const juce::String& suffix);
} // namespace varn
