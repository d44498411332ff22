#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Shapes: one cycle as 2 to 16 points (x, y, curve) joined by bent segments, x and y in 0..1.
// The form of the factory LFO and response-curve presets, of user shapes, of the shape
// clipboard and of a wave turned into a shape. Free functions without state apart from the
// clipboard; message thread.
namespace varn
{
// Flat triples: point i is at 3i (x), 3i + 1 (y), 3i + 2 (curve of the segment to the next
// point; the last point's is unused and 0 in every list made here).
using ShapePoints = std::vector<float>;

constexpr int minShapePoints = 2;
constexpr int maxShapePoints = 16;
constexpr float minShapePointGap = 0.01f;

// The factory LFO shapes, kind 1..7 (SINE ... RAMP); empty name and list for other kinds.
juce::String lfoShapeName (int kind);
ShapePoints lfoShapePoints (int kind);

// The factory response curves, kind 1..5 (LINEAR ... FIXED); the bipolar variants are
// symmetric about the level 0.5. Empty for other kinds.
juce::String curveShapeName (int kind);
ShapePoints curveShapePoints (int kind, bool bipolar);

// The shape mirrored in time; each segment keeps its curve (the bend is measured from the
// chord's mid-point, so it mirrors with the segment).
ShapePoints reverseShape (const ShapePoints& points);

// The one process-wide shape clipboard behind COPY and PASTE; empty until the first copy.
ShapePoints& shapeClipboard();

// Checks a list and normalises it in place (x, y, curve clamped; ends at 0 and 1; inner
// points at least minShapePointGap apart). False for a list to discard: not whole triples,
// not 2..16 points, a value that is not finite, or x outside 0..1 or going backwards.
bool validateShapePoints (ShapePoints& points);

// The shape's level at x by the segment rule: the first y before the first x, the last y
// after the last; where several segments hold x, the first. 0 for an empty list.
float shapeValueAt (const ShapePoints& points, float x);

// 2049 levels in 0..1 of the wave of 256 partials (amplitudes, phases in cycles) over one
// cycle, the last repeating the first; empty for a silent wave.
std::vector<float> waveToShapeSamples (const float amplitudes[256], const float phases[256]);

struct SegmentFit
{
    double sumSquares = 0.0;
    float maxError = 0.0f;
    int worstIndex = -1; // -1 when the segment has no inner sample
};

// The curve of the one bent segment from sample s to e that fits the samples between them
// best (least squares), clamped to -1..1; 0 for fewer than two steps.
float fitSegmentCurve (const std::vector<float>& samples, int start, int end);
// How far that segment, placed at x = s / span .. e / span, misses the inner samples.
SegmentFit segmentFitError (const std::vector<float>& samples, int start, int end, int span);

// A shape of at most 16 points that follows one cycle of samples (in 0..1, the last
// repeating the first); empty for fewer than 3 samples. Neighbouring points lie at least
// ceil(0.01 x (count - 1)) + 1 samples apart.
ShapePoints fitShape (const std::vector<float>& samples);
} // namespace varn
