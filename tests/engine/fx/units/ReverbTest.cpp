// REVERB rooms: the comb and allpass lengths, the feedback law and the decay it
// gives, stereo width, pre-delay, room changes and the shimmer.

#include "engine/fx/units/Reverb.h"

#include "UnitRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace palix::fx;
using fxtest::renderImpulse;
using fxtest::Stereo;

namespace
{
// 60 dB decay time from Schroeder's backward integration of the energy,
// a straight-line fit between -5 and -35 dB, extrapolated to -60 dB.
double schroederT60 (const Stereo& s, double sampleRate)
{
    const size_t n = s.left.size();
    std::vector<double> edc (n);
    double acc = 0.0;
    // The decrement inside the condition lets the unsigned index run from n - 1 down to 0 without
    // wrapping. edc[i] then holds the energy of both channels from sample i to the end.
    for (size_t i = n; i-- > 0;)
    {
        acc += (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
        edc[i] = acc;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    long count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        // edc[0] is the total energy, so the curve starts at 0 dB and cannot rise afterwards,
        // which is why the loop may stop for good at -35 dB. A silent render would divide zero by
        // zero here.
        const double db = 10.0 * std::log10 (edc[i] / edc[0]);
        if (db > -5.0)
            continue;
        if (db < -35.0)
            break;
        const double t = (double) i / sampleRate;
        sx += t, sy += db, sxx += t * t, sxy += t * db;
        ++count;
    }
    // Least-squares slope in dB per second; a slope of -3 gives 20 s. The fit needs at least two
    // samples in the range, otherwise the denominator is zero.
    const double slope = ((double) count * sxy - sx * sy) / ((double) count * sxx - sx * sx);
    return -60.0 / slope;
}

const char* roomName (int t)
{
    // The index is not checked, so callers may pass 0 to 3 only.
    static const char* names[] = { "HALL", "PLATE", "ROOM", "SPRING" };
    return names[t];
}
} // namespace

TEST (Reverb, DecayLawOfTheRooms)
{
    // The seconds follow from the feedback and the longest comb. For HALL at full size and decay
    // that comb is 1640 * 1.45 = 2378 samples at 44.1 kHz, or 0.0539 s; ln 0.001 / ln 0.985 is
    // about 457 passes, which gives 24.65 s.
    struct Case { int room; float size, decay; double seconds; float feedback; };
    const Case cases[] = {
        { roomHall, 1, 1, 24.65, 0.985f },  { roomPlate, 1, 1, 7.88, 0.98f },
        { roomRoom, 1, 1, 8.43, 0.97f },    { roomSpring, 1, 1, 7.23, 0.988f },
        { roomHall, 0, 0, 0.82, 0.635f },   { roomPlate, 0, 0, 0.34, 0.63f },
        { roomRoom, 0, 0, 0.54, 0.62f },    { roomSpring, 0, 0, 0.20, 0.64f },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (reverbFeedback (c.room, c.size, c.decay), c.feedback, 1e-6f) << roomName (c.room);
        // The table is rounded to two decimals, so up to 0.005 s of the tolerance is its own
        // rounding.
        EXPECT_NEAR (reverbDecaySeconds (c.room, c.size, c.decay), c.seconds, 0.006) << roomName (c.room);
    }
    // out-of-range inputs are held
    EXPECT_FLOAT_EQ (reverbFeedback (roomHall, 5.0f, 5.0f), reverbFeedback (roomHall, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ (reverbFeedback (7, -1.0f, -1.0f), reverbFeedback (roomSpring, 0.0f, 0.0f));
}

TEST (Reverb, LineLengthsFollowTheRoomAndRate)
{
    // Lengths in samples at 44.1 kHz for a room factor of 1. Rate and room scale them together and
    // the product is truncated: the first HALL comb at 48 kHz is 1116 * 1.0884 * 1.45 = 1761.3, so
    // 1761.
    const int combs[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    const int apLeft[] = { 556, 441, 341, 225 }, apRight[] = { 579, 464, 364, 248 };
    const double factor[] = { 1.45, 0.62, 1.0, 0.34 };

    for (double sr : { 44100.0, 48000.0 })
        for (int room = 0; room < 4; ++room)
        {
            Reverb r;
            r.prepare (sr);
            r.update (0.5f, 0.5f, 0.0f, 1.0f, 0.0f, room);
            const double x = sr / 44100.0 * factor[room];
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_EQ (r.getComb (i).length, (int) (combs[i] * x)) << sr << " " << roomName (room) << " comb " << i;
                // Combs 8 to 15 are the other channel's. Their 23 extra samples are added before
                // scaling, so the offset grows and shrinks with the room too.
                EXPECT_EQ (r.getComb (i + 8).length, (int) ((combs[i] + 23) * x));
                // The buffer depends on the rate but not on the room. Its factor of 1.5 lies above
                // the largest room factor, 1.45, so the length of every room fits.
                EXPECT_EQ ((int) r.getComb (i).buffer.size(), (int) (sr / 44100.0 * combs[i] * 1.5));
            }
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ (r.getAllpass (i).length, (int) (apLeft[i] * x));
                EXPECT_EQ (r.getAllpass (i + 4).length, (int) (apRight[i] * x));
            }
        }
}

TEST (Reverb, EachCombDecaysAtItsOwnRate)
{
    // One comb, damping 0: a recirculating impulse loses the feedback factor per
    // pass, so its 60 dB time is length / rate * ln 0.001 / ln feedback; for the
    // longest comb of each room at SIZE 1 and DECAY 1 that is the room's decay time.
    const double sr = 44100.0;
    for (int room = 0; room < 4; ++room)
    {
        Reverb r;
        r.prepare (sr);
        r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, room);
        // Comb 15 is the longest, 1617 + 23 samples before the room factor, and at 44.1 kHz the
        // rate adds no scaling.
        Comb c = r.getComb (15); // 1640 * factor samples
        EXPECT_FLOAT_EQ (c.feedback, reverbFeedback (room, 1.0f, 1.0f));

        float peakFirst = 0.0f, peakLater = 0.0f;
        const int passes = 40;
        c.process (1.0f);
        // The first window catches the impulse's first return, about one length after it went in.
        // The last window is the single length that ends at 41 lengths, where the return has been
        // through the feedback 40 more times.
        for (int i = 1; i <= c.length * (passes + 1); ++i)
        {
            const float out = std::abs (c.process (0.0f));
            if (i <= c.length + 1)
                peakFirst = std::max (peakFirst, out);
            else if (i > c.length * passes)
                peakLater = std::max (peakLater, out);
        }
        // HALL loses 20 * log10 (0.985), about 0.131 dB, per pass. Measuring over 40 passes makes
        // the tiny loss easier to resolve.
        const double perPassDb = 20.0 * std::log10 ((double) peakLater / peakFirst) / passes;
        const double t60 = -60.0 / perPassDb * c.length / sr;
        const double expected = reverbDecaySeconds (room, 1.0f, 1.0f);
        // Part of the tolerance covers truncated lengths: SPRING's 557.6 samples become 557, which
        // shortens the decay by about 0.1 %.
        EXPECT_NEAR (t60, expected, expected * 0.002) << roomName (room);
    }
}

TEST (Reverb, OutputDecaysALittleFasterThanTheLongestComb)
{
    const double sr = 48000.0;
    Reverb r;
    r.prepare (sr);
    r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomHall);
    // At roughly 22 s per 60 dB, 40 s reaches about 110 dB down, so cutting the render off there
    // hardly bends the curve between -5 and -35 dB.
    const auto ir = renderImpulse (r, (int) (sr * 40.0), 1.0f, 1.0f);
    const double t60 = schroederT60 (ir, sr);
    EXPECT_NEAR (t60, 21.9, 0.3);
    EXPECT_LT (t60, reverbDecaySeconds (roomHall, 1.0f, 1.0f));
}

TEST (Reverb, WidthSetsTheStereoSpread)
{
    for (float width : { 0.0f, 1.0f })
    {
        Reverb r;
        r.prepare (48000.0);
        r.update (0.5f, 0.5f, 0.3f, width, 0.0f, roomRoom);
        const auto ir = renderImpulse (r, 20000, 1.0f, 1.0f);
        // Both are sums of absolute samples, and energy takes the left channel alone. Comparing
        // one with the other keeps the check independent of the output level.
        double diff = 0.0, energy = 0.0;
        for (size_t i = 0; i < ir.left.size(); ++i)
        {
            diff += std::abs (ir.left[i] - ir.right[i]);
            energy += std::abs (ir.left[i]);
        }
        if (width == 0.0f)
            EXPECT_EQ (diff, 0.0) << "mono wet";
        else
            EXPECT_GT (diff, 0.1 * energy) << "left and right tanks apart";
    }
}

TEST (Reverb, PreDelayHoldsTheInputBack)
{
    const double sr = 48000.0;
    Reverb r;
    r.prepare (sr);
    r.update (0.5f, 0.5f, 0.0f, 1.0f, 1.0f, roomRoom);
    EXPECT_EQ (r.getPreDelay(), 7200); // 150 ms
    const auto ir = renderImpulse (r, 9000, 1.0f, 1.0f);
    // If the render stays silent, first remains -1 and the lower bound below fails.
    int first = -1;
    for (int i = 0; i < 9000 && first < 0; ++i)
        if (ir.left[(size_t) i] != 0.0f)
            first = i;
    // the shortest path: pre-delay, then the first allpass's delay
    EXPECT_GE (first, 7200);
    EXPECT_LT (first, 7200 + 2000);
}

TEST (Reverb, ChangingTheRoomEmptiesTheTail)
{
    Reverb r;
    r.prepare (48000.0);
    r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomHall);
    renderImpulse (r, 20000, 1.0f, 1.0f);
    r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomPlate);
    // A zero impulse adds nothing, so anything heard was left in the lines. 20000 samples is many
    // times the longest PLATE comb, 1106 samples at 48 kHz, so a leftover would have come out.
    const auto tail = renderImpulse (r, 20000, 0.0f, 0.0f);
    for (size_t i = 0; i < tail.left.size(); ++i)
        ASSERT_EQ (tail.left[i], 0.0f);

    // a change within one room keeps the tail
    r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomPlate);
    // The room change left the tank empty, so it needs a new impulse before there is a tail to
    // keep.
    renderImpulse (r, 1000, 1.0f, 1.0f);
    r.update (0.5f, 0.9f, 0.2f, 1.0f, 0.0f, roomPlate);
    const auto kept = renderImpulse (r, 2000, 0.0f, 0.0f);
    float level = 0.0f;
    for (float x : kept.left)
        level = std::max (level, std::abs (x));
    EXPECT_GT (level, 1e-4f);
}

TEST (Reverb, ShimmerPitchAndSoftClip)
{
    const double sr = 48000.0;
    Reverb r;
    r.prepare (sr);
    r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomHall);

    struct Case { float interval; float ratio; };
    // The intervals stand for -12, 7, 12, 19 and 24 semitones, and the ratio is 2 to the power of
    // semitones / 12.
    for (auto c : { Case { 0.0f, 0.5f }, Case { 0.3f, std::pow (2.0f, 7.0f / 12.0f) }, Case { 0.5f, 2.0f },
                    Case { 0.7f, std::pow (2.0f, 19.0f / 12.0f) }, Case { 1.0f, 4.0f } })
    {
        r.setShimmer (1.0f, c.interval);
        EXPECT_NEAR (r.getPitchRatio(), c.ratio, 1e-5f);
    }
    EXPECT_EQ (reverbShimmerSemitones (0.5f), 12);

    // +12 ST: the tap moves by about one sample per sample (mod the window),
    // the vibrato at most 0.405 %
    r.setShimmer (1.0f, 0.5f);
    const float window = 0.05f * (float) sr;
    float last = r.getTapPosition();
    float l = 0.0f, rr = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        // Ten impulses a second keep the tank fed while the tap and the output level are watched.
        l = rr = i % 4800 == 0 ? 1.0f : 0.0f;
        r.processSample (l, rr);
        float moved = last - r.getTapPosition();
        // The position falls, so a normal step is near +1. When it wraps from near 0 to near the
        // window's 2400 samples the difference is about -2399, and adding the window brings it
        // back to 1.
        if (moved < -window * 0.5f)
            moved += window;
        // The vibrato scales the ratio of 2, so the step may stray by 2 * 0.00405 = 0.0081
        // samples; the rest allows for float rounding.
        EXPECT_NEAR (moved, 1.0f, 2.0f * 0.00405f + 1e-4f);
        last = r.getTapPosition();
        ASSERT_LE (std::abs (l), 1.0f); // soft clipped
    }
    EXPECT_GT (r.getShimmerAmount(), 0.99f);

    // the soft clip itself
    EXPECT_EQ (softClip (0.5f), 0.5f);
    EXPECT_EQ (softClip (-0.8f), -0.8f);
    EXPECT_NEAR (softClip (10.0f), 1.0f, 1e-6f);
    // Above 0.8 the excess is divided by 0.2 and passed through tanh: 0.9 gives 0.8 + 0.2 * tanh
    // (0.5), about 0.892. The sign is kept and the result stays within 1.
    EXPECT_NEAR (softClip (-0.9f), -(0.8f + 0.2f * std::tanh (0.5f)), 1e-6f);
}

TEST (Reverb, NoShimmerMeansNoSoftClip)
{
    Reverb r;
    r.prepare (48000.0);
    r.update (1.0f, 1.0f, 0.0f, 1.0f, 0.0f, roomHall);
    r.setShimmer (0.0f, 0.5f);
    float peak = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        // A constant input piles up in the combs: with a feedback of 0.985 and no damping a comb
        // settles near 1 / 0.015, about 67 times its input.
        float l = 60.0f, rr = 60.0f; // loud enough for the tank to pass 0.8
        r.processSample (l, rr);
        peak = std::max (peak, std::abs (l));
    }
    EXPECT_GT (peak, 1.0f);
    EXPECT_EQ (r.getShimmerAmount(), 0.0f);
}

TEST (Reverb, ShimmerSwitchedOffComesToRest)
{
    Reverb r;
    r.prepare (48000.0);
    r.update (0.8f, 0.8f, 0.0f, 1.0f, 0.0f, roomHall);
    r.setShimmer (1.0f, 0.5f);
    // Half a second with the shimmer on gives it something to wind down from.
    renderImpulse (r, 24000, 1.0f, 1.0f);
    r.setShimmer (0.0f, 0.5f);
    renderImpulse (r, 48000, 0.0f, 0.0f);
    // The comparison is exact, so a small remainder after the second of silence would fail it.
    EXPECT_EQ (r.getShimmerAmount(), 0.0f);
}
