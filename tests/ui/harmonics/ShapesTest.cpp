// Shapes: the factory lists, reverse, validation, evaluation, and the fit of a wave.
#include "engine/voice/ModCurve.h"
#include "support/Gallery.h"
#include "ui/harmonics/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using varn::ShapePoints;

// A shape is a flat list of triples: x, level, then the bend of the segment that starts at that
// point. Stepping by three picks the x of each, so { 0, 0, 0, 1, 1, 0 } gives { 0, 1 }.
std::vector<float> xsOf (const ShapePoints& p)
{
    std::vector<float> xs;
    for (size_t i = 0; i < p.size(); i += 3)
        xs.push_back (p[i]);
    return xs;
}

// The breakpoint sample indices of a fit of `count` samples (x times count - 1, rounded).
std::vector<int> samplePositions (const ShapePoints& p, int count)
{
    std::vector<int> at;
    // A fitted x is a float quotient of index and count - 1, so multiplying back can land a hair
    // below the whole number. Rounding recovers the index, where a plain cast could give the one
    // before.
    for (float x : xsOf (p))
        at.push_back ((int) std::lround (x * (float) (count - 1)));
    return at;
}

// Evaluates the shape at the x of every sample, k / last, and keeps the largest distance. It needs
// at least two samples, because last is the divisor.
float largestMiss (const ShapePoints& shape, const std::vector<float>& samples)
{
    float worst = 0.0f;
    const int last = (int) samples.size() - 1;
    for (int k = 0; k <= last; ++k)
        worst = std::max (worst, std::abs (varn::shapeValueAt (shape, (float) k / (float) last) - samples[(size_t) k]));
    return worst;
}

// The partial counts from 1 while the arrays count from 0, so partial 3 sets amps[2]. The valid
// range is 1 to 256.
std::vector<float> sineWaveSamples (int partial)
{
    std::vector<float> amps (256, 0.0f), phases (256, 0.0f);
    amps[(size_t) partial - 1] = 1.0f;
    return varn::waveToShapeSamples (amps.data(), phases.data());
}
} // namespace

TEST (FactoryShapes, PointsOfEachKind)
{
    using Points = std::vector<float>;
    struct Case { int shape; Points points; };
    // The lists are compared float for float, so a shape must produce exactly these values. In
    // kind 2 the level starts at 0.5, peaks at x = 0.25, bottoms at x = 0.75 and returns to 0.5,
    // so the cycle joins up.
    const Case cases[] = {
        { 2, { 0, 0.5f, 0, 0.25f, 1, 0, 0.75f, 0, 0, 1, 0.5f, 0 } },
        { 3, { 0, 0, 0, 1, 1, 0 } },
        { 4, { 0, 1, 0, 1, 0, 0 } },
        { 5, { 0, 1, 0, 0.495f, 1, 0, 0.505f, 0, 0, 1, 0, 0 } },
        { 7, { 0, 0, 0, 0.5f, 1, 0, 1, 1, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (varn::lfoShapePoints (c.shape), c.points) << c.shape;

    // Sample and hold: eight held steps, each ending 0.01 before the next (the last at 1).
    const float heights[8] = { 0.625f, 0.25f, 0.875f, 0.5f, 0.125f, 1.0f, 0.375f, 0.75f };
    const auto sh = varn::lfoShapePoints (6);
    // Eight steps of two points with three floats each make 48, which is 16 points. That is also
    // the most that validation accepts, as the 17-point case below shows.
    ASSERT_EQ (sh.size(), 48u);
    // Step i owns the six floats from 6 * i: the start's x, level and bend, then the end's. Step 2
    // starts at 0.25 and ends at 0.375 - 0.01 = 0.365, both at level 0.875.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (sh[(size_t) (6 * i)], (float) i / 8.0f);
        EXPECT_FLOAT_EQ (sh[(size_t) (6 * i + 1)], heights[i]);
        EXPECT_FLOAT_EQ (sh[(size_t) (6 * i + 3)], i == 7 ? 1.0f : (float) (i + 1) / 8.0f - 0.01f);
        EXPECT_FLOAT_EQ (sh[(size_t) (6 * i + 4)], heights[i]);
        EXPECT_EQ (sh[(size_t) (6 * i + 2)], 0.0f);
        EXPECT_EQ (sh[(size_t) (6 * i + 5)], 0.0f);
    }

    // There is no other kind.
    EXPECT_TRUE (varn::lfoShapePoints (0).empty());
    EXPECT_TRUE (varn::lfoShapePoints (8).empty());
    EXPECT_EQ (varn::lfoShapeName (0), juce::String());
}

TEST (FactoryShapes, SineSegmentsPassThroughTheSineAtTheirMiddles)
{
    const auto s = varn::lfoShapePoints (1);
    // Eight segments need nine points, and three floats each make 27.
    ASSERT_EQ (s.size(), 27u);
    const float exactY[9] = { 0.5f, 0.8536f, 1.0f, 0.8536f, 0.5f, 0.1464f, 0.0f, 0.1464f, 0.5f };
    for (int k = 0; k <= 8; ++k)
    {
        EXPECT_FLOAT_EQ (s[(size_t) (3 * k)], (float) k / 8.0f);
        EXPECT_NEAR (s[(size_t) (3 * k + 1)], exactY[k], 1.0e-4f) << k;
    }
    // These levels must be exact, not just near: a sine computed in floating point can miss 0.5, 1
    // and 0 by a rounding error. Index 7 is the level of point 2, index 19 that of point 6.
    EXPECT_EQ (s[1], 0.5f);
    EXPECT_EQ (s[7], 1.0f);
    EXPECT_EQ (s[18 + 1], 0.0f);
    EXPECT_EQ (s[26], 0.0f);   // the last point has no segment

    // A segment from a to b with bend c is the quadratic through (a, mean + c, b): at its middle it
    // gives mean + c / 2, which must be the sine there.
    for (int k = 0; k < 8; ++k)
    {
        // The bend belongs to the segment's left point, and b is the level of the next point,
        // three floats further on.
        const double a = s[(size_t) (3 * k + 1)], b = s[(size_t) (3 * k + 4)], bend = s[(size_t) (3 * k + 2)];
        const double middle = 0.25 * a + 0.5 * ((a + b) / 2 + bend) + 0.25 * b;
        EXPECT_NEAR (middle, 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (k + 0.5) / 8.0), 1.0e-4) << k;
    }
    // For the first segment the mean of 0.5 and 0.8536 is 0.6768 and the sine at its middle is
    // 0.6913. The bend is twice the difference, 0.0291. The segment at index 14 is the same one
    // turned over, hence the minus.
    EXPECT_NEAR (s[2], 0.0291f, 1.0e-4f);
    EXPECT_NEAR (s[5], 0.0703f, 1.0e-4f);
    EXPECT_NEAR (s[14], -0.0291f, 1.0e-4f);
}

TEST (FactoryShapes, NamesAndResponseCurves)
{
    const char* lfoNames[] = { "SINE", "TRIANGLE", "SAW UP", "SAW DOWN", "SQUARE", "S&H", "RAMP" };
    for (int k = 1; k <= 7; ++k)
    {
        EXPECT_EQ (varn::lfoShapeName (k), lfoNames[k - 1]);
        // Validation rewrites its argument in place, so it gets a copy, and the result is compared
        // with a freshly built list.
        auto copy = varn::lfoShapePoints (k);
        ASSERT_TRUE (varn::validateShapePoints (copy)) << k;
        EXPECT_EQ (copy, varn::lfoShapePoints (k)) << "a factory shape is already normal: " << k;
    }

    const char* curveNames[] = { "LINEAR", "SOFT", "HARD", "S-CURVE", "FIXED" };
    for (int k = 1; k <= 5; ++k)
    {
        EXPECT_EQ (varn::curveShapeName (k), curveNames[k - 1]);
        for (bool bipolar : { false, true })
        {
            auto copy = varn::curveShapePoints (k, bipolar);
            ASSERT_TRUE (varn::validateShapePoints (copy)) << k;
            EXPECT_EQ (copy, varn::curveShapePoints (k, bipolar));
        }
        // The bipolar variants turn about the centre: f(1 - x) = 1 - f(x).
        const auto bi = varn::curveShapePoints (k, true);
        // Testing x in the lower half covers the upper half too, since swapping x and 1 - x gives
        // the same equation.
        for (float x : { 0.0f, 0.1f, 0.3f, 0.45f })
            EXPECT_NEAR (varn::shapeValueAt (bi, 1.0f - x), 1.0f - varn::shapeValueAt (bi, x), 1.0e-5f) << k << " at " << x;
    }
    EXPECT_EQ (varn::curveShapePoints (2, false), (ShapePoints { 0, 0, 0.35f, 1, 1, 0 }));
    // At x = 0.25 the first half gives its mean 0.25 plus half of 0.2, so 0.35. At 0.75 the second
    // gives 0.75 - 0.1 = 0.65, which is 1 - 0.35. The opposite signs of the bends make the turn
    // about the centre hold.
    EXPECT_EQ (varn::curveShapePoints (3, true), (ShapePoints { 0, 0, 0.2f, 0.5f, 0.5f, -0.2f, 1, 1, 0 }));
    EXPECT_EQ (varn::curveShapePoints (5, false), (ShapePoints { 0, 1, 0, 1, 1, 0 }));
    EXPECT_TRUE (varn::curveShapePoints (6, false).empty());
    EXPECT_EQ (varn::curveShapeName (0), juce::String());
}

TEST (ShapeEvaluation, SquareEdgesAndTheSegmentRule)
{
    const auto square = varn::lfoShapePoints (5);
    for (int i = 0; i <= 2048; ++i)
    {
        const float v = varn::shapeValueAt (square, (float) i / 2048.0f);
        // The fall starts at 0.495 * 2048 = 1013.76 and ends at 0.505 * 2048 = 1034.24. So 1013 is
        // the last sample on the upper level and 1035 the first on the lower one; sample 1024 is
        // halfway, at 0.5.
        if (i <= 1013)
            ASSERT_NEAR (v, 1.0f, 1.0e-6f) << i;
        else if (i >= 1035)
            ASSERT_NEAR (v, 0.0f, 1.0e-6f) << i;
        else // the straight fall between 0.495 and 0.505
            ASSERT_NEAR (v, 1.0f - ((float) i / 2048.0f - 0.495f) / 0.01f, 1.0e-3f) << i;
    }

    // Before the first and after the last point: the end levels; equal x: the first segment.
    const ShapePoints step { 0.2f, 0.3f, 0, 0.5f, 0.9f, 0, 0.5f, 0.1f, 0, 0.8f, 0.6f, 0 };
    EXPECT_EQ (varn::shapeValueAt (step, 0.0f), 0.3f);
    EXPECT_EQ (varn::shapeValueAt (step, 1.0f), 0.6f);
    // Two points share x = 0.5, with levels 0.9 and 0.1. The segment that ends there wins, so the
    // value is 0.9.
    EXPECT_FLOAT_EQ (varn::shapeValueAt (step, 0.5f), 0.9f);
    // A bend of 0.2 lifts the middle of a segment by 0.1; a control level above 1 is clamped.
    EXPECT_FLOAT_EQ (varn::shapeValueAt ({ 0, 0.2f, 0.2f, 1, 0.4f, 0 }, 0.5f), 0.4f);
    // The mean 1 plus the bend 1 puts the control level at 2. Unclamped, the middle would be 0.25
    // + 1 + 0.25 = 1.5.
    EXPECT_FLOAT_EQ (varn::shapeValueAt ({ 0, 1, 1, 1, 1, 0 }, 0.5f), 1.0f);
}

TEST (ShapeReverse, MirrorsInTimeAndUndoesItself)
{
    EXPECT_EQ (varn::reverseShape (varn::lfoShapePoints (3)), varn::lfoShapePoints (4));
    EXPECT_TRUE (varn::reverseShape ({}).empty());

    std::vector<ShapePoints> shapes;
    for (int k = 1; k <= 7; ++k)
        shapes.push_back (varn::lfoShapePoints (k));
    shapes.push_back (varn::curveShapePoints (4, false));
    // The last point's bend shapes no segment, so evaluating the curve can't reveal whether it was
    // lost. A value other than 0 makes the comparisons of the raw floats catch that.
    shapes.push_back ({ 0, 0.1f, 0.4f, 0.3f, 0.9f, -0.6f, 1, 0.2f, 0.25f }); // a last curve that is not 0
    for (const auto& s : shapes)
    {
        const auto r = varn::reverseShape (s);
        ASSERT_EQ (r.size(), s.size());
        // Reversing has to hand each bend to the point at the segment's other end, as bends are
        // stored on the left point. Twice must give back every float, within rounding.
        const auto back = varn::reverseShape (r);
        for (size_t i = 0; i < s.size(); ++i)
            EXPECT_NEAR (back[i], s[i], 1.0e-6f) << i;
        // The round trip alone would also pass if reversing did nothing, so the curve itself is
        // compared with its mirror image.
        for (float x : { 0.05f, 0.2f, 0.37f, 0.5f, 0.61f, 0.9f })
            EXPECT_NEAR (varn::shapeValueAt (r, x), varn::shapeValueAt (s, 1.0f - x), 1.0e-5f);
    }
    EXPECT_EQ (varn::reverseShape (shapes.back()).back(), 0.25f); // the last point keeps the old last value
}

TEST (ShapeValidation, RejectsAndNormalises)
{
    // One input with its expected verdict. For a rejected list xs stays empty and is not compared.
    struct Case
    {
        const char* what;
        ShapePoints in;
        bool ok;
        std::vector<float> xs; // after normalising
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ShapePoints seventeen;
    // Evenly spaced, finite and in range, so the number of points is the one reason to reject this
    // list.
    for (int i = 0; i < 17; ++i)
        seventeen.insert (seventeen.end(), { (float) i / 16.0f, 0.5f, 0.0f });
    ShapePoints crowded;
    std::vector<float> spread;
    for (int i = 0; i < 16; ++i)
    {
        // Fifteen points at 0 and one at 1 must be pushed 0.01 apart: 0, 0.01 and so on up to
        // 0.14, with the last still at 1.
        crowded.insert (crowded.end(), { i == 15 ? 1.0f : 0.0f, 0.5f, 0.0f });
        spread.push_back (i == 15 ? 1.0f : 0.01f * (float) i);
    }
    // An end less than about 0.0001 outside 0..1 is pulled in, while 0.0002 outside is rejected.
    // Inner points keep 0.01 from their neighbours, by moving right (0.5 twice becomes 0.5 and
    // 0.51) or left when the end is near (0.995 becomes 0.99).
    const Case cases[] = {
        { "17 points", seventeen, false, {} },
        { "7 floats", { 0, 0, 0, 1, 1, 0, 0 }, false, {} },
        { "one point", { 0, 0, 0 }, false, {} },
        { "a NaN", { 0, 0, 0, 1, nan, 0 }, false, {} },
        { "an infinite curve", { 0, 0, inf, 1, 1, 0 }, false, {} },
        { "x going back", { 0, 0, 0, 0.6f, 1, 0, 0.5f, 0, 0, 1, 1, 0 }, false, {} },
        { "x beyond 1", { 0, 0, 0, 1.0002f, 1, 0 }, false, {} },
        { "x below 0", { -0.0002f, 0, 0, 1, 1, 0 }, false, {} },
        { "ends just outside", { -0.00005f, 0, 0, 1.00005f, 1, 0 }, true, { 0, 1 } },
        { "ends moved to 0 and 1", { 0.3f, 0, 0, 0.6f, 1, 0 }, true, { 0, 1 } },
        { "equal inner x", { 0, 0, 0, 0.5f, 1, 0, 0.5f, 0, 0, 1, 1, 0 }, true, { 0, 0.5f, 0.51f, 1 } },
        { "crowded at the end", { 0, 0, 0, 0.995f, 1, 0, 1, 1, 0 }, true, { 0, 0.99f, 1 } },
        { "16 points at 0", crowded, true, spread },
    };
    for (const auto& c : cases)
    {
        auto p = c.in;
        ASSERT_EQ (varn::validateShapePoints (p), c.ok) << c.what;
        if (! c.ok)
            continue;
        const auto xs = xsOf (p);
        ASSERT_EQ (xs.size(), c.xs.size()) << c.what;
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR (xs[i], c.xs[i], 1.0e-6f) << c.what << " point " << i;
    }

    // Levels and bends out of range are clamped instead of rejected: levels to 0..1, bends to
    // -1..1.
    ShapePoints wild { 0, -0.5f, 3.0f, 1, 1.5f, -2.0f };
    ASSERT_TRUE (varn::validateShapePoints (wild));
    EXPECT_EQ (wild, (ShapePoints { 0, 0, 1, 1, 1, -1 }));
}

TEST (ShapeClipboard, OneListForTheWholeProcess)
{
    // This has to be a reference: a copy would have its own address and leave the shared list
    // unchanged. What is written here stays in the list after the test.
    auto& clip = varn::shapeClipboard();
    clip = varn::lfoShapePoints (2);
    EXPECT_EQ (&varn::shapeClipboard(), &clip);
    EXPECT_EQ (varn::shapeClipboard(), varn::lfoShapePoints (2));
}

TEST (WaveShapes, SamplesOfAWave)
{
    std::vector<float> amps (256, 0.0f), phases (256, 0.0f);
    // With every amplitude at 0 there is no wave to scale, and the result is an empty list, which
    // callers must expect.
    EXPECT_TRUE (varn::waveToShapeSamples (amps.data(), phases.data()).empty());

    const auto s = sineWaveSamples (1);
    // The cycle has 2048 steps plus a closing sample that repeats the first, so sample k lies at x
    // = k / 2048 and a quarter of the cycle is index 512.
    ASSERT_EQ (s.size(), 2049u);
    EXPECT_EQ (s.back(), s.front());
    EXPECT_NEAR (*std::max_element (s.begin(), s.end()), 1.0f, 1.0e-4f);
    EXPECT_NEAR (*std::min_element (s.begin(), s.end()), 0.0f, 1.0e-4f);
    EXPECT_NEAR (s[512], 1.0f, 1.0e-3f); // the sine's peak a quarter in
}

TEST (WaveShapes, OneBentSegment)
{
    // Samples on one segment from 0.1 to 0.7 bent by 0.3.
    const palix::CurvePoint a { 0, 0.1f, 0.3f }, b { 1, 0.7f, 0 };
    std::vector<float> y (2049);
    for (int k = 0; k <= 2048; ++k)
        y[(size_t) k] = palix::curveSegmentValue (a, b, (float) k / 2048.0f);

    EXPECT_NEAR (varn::fitSegmentCurve (y, 0, 2048), 0.3f, 1.0e-4f);
    const auto fit = varn::segmentFitError (y, 0, 2048, 2048);
    EXPECT_LT (fit.maxError, 1.0e-4f);
    // The segment's ends sit on their samples, so the worst index has to be an inner one, 1 or
    // later.
    EXPECT_GE (fit.worstIndex, 1);

    const auto shape = varn::fitShape (y);
    ASSERT_EQ (shape.size(), 6u);
    // The fitted bend is put into the expected list itself, so the other five floats are compared
    // exactly and the bend gets its own tolerance on the next line.
    EXPECT_EQ (shape, (ShapePoints { 0, 0.1f, shape[2], 1, 0.7f, 0 }));
    EXPECT_NEAR (shape[2], 0.3f, 1.0e-4f);

    // Too short for a bend, and no inner sample at all.
    EXPECT_EQ (varn::fitSegmentCurve (y, 5, 6), 0.0f);
    // Samples 5 and 6 are neighbours with nothing between them to measure, which is reported as
    // index -1 and zero errors.
    const auto none = varn::segmentFitError (y, 5, 6, 2048);
    EXPECT_EQ (none.worstIndex, -1);
    EXPECT_EQ (none.maxError, 0.0f);
    EXPECT_EQ (none.sumSquares, 0.0);
    // Two samples are too few for a fit: the result is empty, not a straight line.
    EXPECT_TRUE (varn::fitShape ({ 0.5f, 0.5f }).empty());
}

TEST (WaveShapes, FitsStayWithinTheirBounds)
{
    // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);
    std::vector<float> noise (2049);
    for (auto& v : noise)
        v = level (random);
    // Closes the cycle, as the last sample of a real wave equals its first.
    noise.back() = noise.front();

    struct Case
    {
        const char* what;
        std::vector<float> samples;
        // Levels lie in 0..1, so a tolerance of 1 leaves the closeness open; those rows are there
        // for the point count, spacing and exact levels.
        float tolerance; // how close the shape must follow the samples
    };
    const Case cases[] = {
        { "sine", sineWaveSamples (1), 0.01f },
        { "third partial", sineWaveSamples (3), 0.05f },
        { "noise", noise, 1.0f },
        { "short ramp", { 0.0f, 0.2f, 0.9f, 0.4f, 0.0f }, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shape = varn::fitShape (c.samples);
        const int count = (int) c.samples.size();
        ASSERT_GE (shape.size(), 6u);
        ASSERT_LE (shape.size(), 48u);
        auto copy = shape;
        ASSERT_TRUE (varn::validateShapePoints (copy));
        EXPECT_EQ (copy, shape); // already normal

        // The least distance between breakpoints in samples: 0.01 of the length rounded up, plus
        // one. For 2049 samples that is 21 + 1 = 22, for five it is 1 + 1 = 2. Spacing this wide
        // keeps validation from moving a fitted point.
        const int gap = (int) std::ceil ((count - 1) * (double) 0.01f) + 1;
        const auto at = samplePositions (shape, count);
        EXPECT_EQ (at.front(), 0);
        EXPECT_EQ (at.back(), count - 1);
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_GE (at[i] - at[i - 1], gap) << i;
        // Compared exactly, because a breakpoint takes its level straight from a sample; only the
        // bends are fitted.
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_EQ (shape[3 * i + 1], c.samples[(size_t) at[i]]) << "a point sits on its sample";
        EXPECT_LE (largestMiss (shape, c.samples), c.tolerance);
    }
    // Noise never fits: every split is taken.
    EXPECT_EQ (varn::fitShape (noise).size(), 48u);
}

// Pictures for people: every factory shape, and fits of a few waves drawn over their samples.
TEST (ShapeGallery, FactoryShapesAndFits)
{
    const auto plot = [] (juce::Graphics& g, juce::Rectangle<float> r, const ShapePoints& shape, juce::Colour colour) {
        juce::Path path;
        for (int i = 0; i <= 200; ++i)
        {
            // Screen y grows downwards, so the level is subtracted from the bottom edge.
            const float x = (float) i / 200.0f;
            const juce::Point<float> p (r.getX() + x * r.getWidth(), r.getBottom() - varn::shapeValueAt (shape, x) * r.getHeight());
            i == 0 ? path.startNewSubPath (p) : path.lineTo (p);
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.5f));
        for (size_t i = 0; i < shape.size(); i += 3)
            g.fillEllipse (r.getX() + shape[i] * r.getWidth() - 2.0f, r.getBottom() - shape[i + 1] * r.getHeight() - 2.0f, 4.0f, 4.0f);
    };
    // Fills the background a little beyond the plot area, so it must be drawn before the curve or
    // it would cover it.
    const auto frame = [] (juce::Graphics& g, juce::Rectangle<float> r) {
        g.setColour (juce::Colour (0xff2c2926));
        g.fillRect (r.expanded (4.0f));
    };

    std::vector<ShapePoints> factory;
    for (int k = 1; k <= 7; ++k)
        factory.push_back (varn::lfoShapePoints (k));
    // Seven shapes and five curves in two variants make 17 pictures, which fit the grid of 6 by 3
    // cells.
    for (int k = 1; k <= 5; ++k)
        for (bool bipolar : { false, true })
            factory.push_back (varn::curveShapePoints (k, bipolar));
    const auto picture = varn::test::writeGallery ("shapes", "factory", 6 * 110, 3 * 90, 1.0f, [&] (juce::Graphics& g) {
        for (size_t i = 0; i < factory.size(); ++i)
        {
            // The remainder gives the column and the quotient the row: picture 7 lands in column
            // 1, row 1, at x = 120, y = 100.
            const juce::Rectangle<float> r (10.0f + 110.0f * (float) (i % 6), 10.0f + 90.0f * (float) (i / 6), 90.0f, 70.0f);
            frame (g, r);
            plot (g, r, factory[i], juce::Colour (0xffff5c00));
        }
    }, juce::Colour (0xff171514));
    EXPECT_TRUE (picture.existsAsFile());

    std::vector<float> amps (256, 0.0f), phases (256, 0.0f);
    std::vector<std::vector<float>> waves;
    waves.push_back (sineWaveSamples (1));
    for (int k = 1; k <= 40; ++k)
        amps[(size_t) k - 1] = 1.0f / (float) k; // a saw
    waves.push_back (varn::waveToShapeSamples (amps.data(), phases.data()));
    // The arrays are reused, so the saw's even partials must be cleared first; the loop below
    // writes just the odd ones.
    std::fill (amps.begin(), amps.end(), 0.0f);
    for (int k = 1; k <= 40; k += 2)
        amps[(size_t) k - 1] = 1.0f / (float) k; // a square
    waves.push_back (varn::waveToShapeSamples (amps.data(), phases.data()));
    varn::test::writeGallery ("shapes", "fits", 3 * 220, 170, 1.0f, [&] (juce::Graphics& g) {
        for (size_t i = 0; i < waves.size(); ++i)
        {
            const juce::Rectangle<float> r (10.0f + 220.0f * (float) i, 10.0f, 200.0f, 150.0f);
            frame (g, r);
            juce::Path samples;
            // Every eighth sample is enough for a picture. As 2048 is a multiple of 8, the closing
            // sample is included and the line reaches the right edge.
            for (size_t k = 0; k < waves[i].size(); k += 8)
            {
                const juce::Point<float> p (r.getX() + (float) k / 2048.0f * r.getWidth(), r.getBottom() - waves[i][k] * r.getHeight());
                k == 0 ? samples.startNewSubPath (p) : samples.lineTo (p);
            }
            g.setColour (juce::Colour (0xff6a6a6a));
            // The samples go down first as a broad grey line, so the thinner fit on top leaves
            // them visible where the two agree.
            g.strokePath (samples, juce::PathStrokeType (3.0f));
            plot (g, r, varn::fitShape (waves[i]), juce::Colour (0xffc8ff00));
        }
    }, juce::Colour (0xff171514));
}
