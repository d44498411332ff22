/*
 * Builds the DELAY and REVERB pictures from the units' own mappings, so that times and decays
 * agree with the engine. The delay steps through its repeats once, and that one loop gives the
 * bars, the high-cut envelope and the list of repeats stored with the scene. The reverb first
 * reduces the parameters to a ReverbShape; the envelope, the modulation line, the per-pixel
 * columns and the shimmer arcs are all drawn from that shape, and the bow formula they share has
 * to stay the same in each.
 */
#include "ui/fx/visuals/builders/DelayReverbVisuals.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Reverb.h"
#include "params/FxValueUnits.h"
#include "params/ValueFormats.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <array>
#include <complex>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
// A backstop only: with feedback held to 0.95 the level test in buildDelay ends the loop after at
// most 108 repeats.
constexpr int maxTaps = 400;


// One trip round the loop is 1640 samples at 44.1 kHz, about 37 ms, times the room's length
// factor.
double loopSeconds (int room) noexcept { return palix::fx::reverbLengthFactor (room) * 1640.0 / 44100.0; }

// The 60 dB time of a loop whose every trip multiplies the level by gain.
double sixtyDbTime (double loop, double gain) noexcept { return loop * std::log (0.001) / std::log (gain); }

// |e / (1 - (1 - e) z^-1)| at theta: the loss of the delay's high cut per repeat.
double onePoleLowPassGain (double e, double theta) noexcept
{
    return std::abs (e / (1.0 - (1.0 - e) * std::polar (1.0, -theta)));
}

juce::String wholeNumber (double x) { return juce::String ((int) std::lround (x)); }
} // namespace

//==============================================================================
void buildDelay (SceneBuilder& b, const UnitSnapshot& s)
{
    const float p0 = unit (s.p0), p2 = unit (s.p2), p3 = unit (s.p3), p9 = unit (s.p9);
    const float mix = unit (s.mix);
    const double rate = usableRate (s.sampleRate);

    // The free time runs from 1 ms to 2 s along a cube, so p0 = 0.5 gives about 251 ms.
    double T = (double) p0 * p0 * p0 * 1.999 + 0.001;
    juce::String timeText = palix::formatSecondsAsTime (T);
    if (s.synced != 0)
    {
        // Fourteen divisions, 0 to 13. The cap at 0.999 keeps a full knob on 13 instead of running
        // on to 14.
        const int d = (int) std::floor (std::min (p0, 0.999f) * 14.0f);
        const auto synced = palix::fx::syncedParamValue (palix::fxtype::delay, d, s.tempo, false);
        // T keeps the free time when the lookup returns no synced one.
        if (synced.synced != 0)
            T = synced.physical;
        timeText = varn::fxSyncDivisionText (s.type, d, s.tempo, true, false);
    }

    const double fb = std::min (unit (s.p1), 0.95f);
    // The high cut moves evenly in octaves from 800 Hz to 18 kHz, or to 0.45 of the sample rate if
    // that is lower: halfway up to 18 kHz is about 3.8 kHz.
    const double hc = 800.0 * std::pow (std::min (0.45 * rate, 18000.0) / 800.0, (double) p2);
    const double w = twoPi * hc / rate;
    // What one pass through the high cut leaves at 5 kHz. The dashed envelope uses it to show how
    // much faster the highs fade than the bars.
    const double g = onePoleLowPassGain (w / (w + 1.0), twoPi * std::min (0.49 * rate, 5000.0) / rate);
    const double pp = p3;
    const double P = (double) p9 * p9 * 0.25;
    // The picture spans at least 2 s and otherwise three delay times, so a 0.5 s delay shows up to
    // four repeats and a 2 s delay up to three.
    const double W = std::max (3.0 * T, 2.0);

    // Has to happen before anything is placed, as the plot and the bars use the reduced area. An
    // area narrower than 72 px ends at width 0, not below.
    b.area.setWidth (b.area.getWidth() - std::min (b.area.getWidth(), 72.0f));
    b.scene.plot = b.area;

    juce::Path dry, leftBars, rightBars, envelope;
    if (const auto bar = b.barRect (0.0f, mix, 3.0f, 0.0f); ! bar.isEmpty())
        dry.addRectangle (bar);

    auto& repeats = b.scene.data.repeats;
    repeats.clear();
    // A is the repeat's level, side its place from 1 (left) to -1 (right), and K the high-cut loss
    // so far. K starts at g because the first repeat has already passed the filter once.
    double A = mix, side = 1.0, K = g, w1 = 0.0;
    for (int i = 1; i <= maxTaps; ++i)
    {
        const double t = i * T + P;
        const double u = t / W;
        // Stops at the right edge or once a repeat falls below 0.4% of the first. With the mix at
        // 0 it stops at once, so no repeats are stored.
        if (u > 1.0 || A < 0.004 * mix || A <= 0.0)
            break;
        // Splits the level so that L + R = A; the first repeat is wholly on the left.
        const double L = (side + 1.0) * A / 2.0, R = (1.0 - side) * A / 2.0;
        const auto left = b.barRect ((float) u, (float) (1.0 - L), 3.0f, 0.0f);
        const auto right = b.barRect ((float) u, (float) (1.0 - R), 3.0f, 3.0f);
        if (! left.isEmpty())
            leftBars.addRectangle (left);
        if (! right.isEmpty())
            rightBars.addRectangle (right);
        // The louder side of the first repeat is the reference for all the stored shares, so these
        // run from 0 to 1 whatever the mix.
        if (i == 1)
            w1 = std::max (L, R);
        const auto share = [w1] (double level) { return w1 > 0.0 ? unit ((float) (level / w1)) : 0.0f; };
        repeats.push_back ({ (float) t, left, right, share (L), share (R) });

        const float x = b.xOf ((float) u), y = b.yOf (limit ((float) (1.0 - K * A), -0.04f, 1.04f));
        if (i == 1)
            envelope.startNewSubPath (x, y);
        else
            envelope.lineTo (x, y);
        K *= g;
        A *= fb;
        // With p3 = 0 the repeats stay left, with 0.5 they sit in the centre from the second one
        // on, and with 1 they swap sides each time.
        side *= 1.0 - 2.0 * pp;
    }

    b.addItem (InkFill).path = dashedPath (envelope);
    b.addItem (InkShade).path = rightBars;
    b.addItem (AccentFill).path = leftBars;
    b.addItem (LightShade).path = dry;

    b.setLabel (0, timeText, 1.0f, 0.42f, 1, 0);
    b.setLabel (1, "HC " + formatHz (hc), 1.0f, 0.64f, 1, 0);
    b.setLabel (2, "PRE " + wholeNumber (P * 1000.0) + "ms", 1.0f, 0.86f, 1, 0);
}

//==============================================================================
juce::String reverbRoomName (int room)
{
    static const char* const names[4] = { "HALL", "PLATE", "ROOM", "SPRING" };
    return names[std::clamp (room, 0, 3)];
}

ReverbShape reverbShape (const UnitSnapshot& s, float areaWidth)
{
    const float p0 = unit (s.p0), p1 = unit (s.p1), p2 = unit (s.p2), p3 = unit (s.p3), p4 = unit (s.p4);
    const double rate = usableRate (s.sampleRate);
    ReverbShape shape;
    // p5 has five steps, but only four are rooms; the fifth is folded onto the last room so that
    // the index stays valid.
    const int r = std::clamp ((int) std::floor (std::min (unit (s.p5), 0.999f) * 5.0f), 0, 3);
    shape.room = r;
    shape.pre = p4 * 0.15;
    // The pre-delay's 0 to 150 ms take up the first 0 to 18% of the width: 75 ms ends at 0.09.
    shape.preX = (float) (shape.pre * 0.18 / 0.15);
    shape.decay = palix::fx::reverbDecaySeconds (r, p0, p1);
    const double f = palix::fx::reverbFeedback (r, p0, p1);

    // The high frequencies die sooner: each loop also passes the comb's damping low-pass.
    const double gd = p2 * 0.4 * (double) palix::fx::reverbDampingScale (r);
    const double theta = twoPi * std::min (0.49 * rate, 8000.0) / rate;
    // Size of a one-pole low-pass at 8 kHz, or just below half the sample rate if that is lower.
    // Without damping gd is 0 and H is 1.
    const double H = std::abs ((1.0 - gd) / (1.0 - gd * std::polar (1.0, -theta)));
    const double tHF = sixtyDbTime (loopSeconds (r), H * f);

    // The tail's length across the picture follows the room's size on a log scale between
    // the shortest and the longest room there is.
    double dMin = 0.0, dMax = 0.0;
    for (int t = 0; t < 4; ++t)
    {
        const double small = sixtyDbTime (loopSeconds (t), palix::fx::reverbFeedback (t, 0.0f, 0.0f));
        const double large = sixtyDbTime (loopSeconds (t), palix::fx::reverbFeedback (t, 1.0f, 0.0f));
        dMin = t == 0 ? small : std::min (dMin, small);
        dMax = t == 0 ? large : std::max (dMax, large);
    }
    // Taken at p1 = 0, like the limits above, so that only the room and its size count here; p1
    // comes in with tailX.
    const double sized = std::log (palix::fx::reverbDecaySeconds (r, p0, 0.0f) / dMin) / std::log (dMax / dMin);
    const double B = (double) unit ((float) sized) * 0.49999997 + 0.15;

    const float preX = shape.preX;
    // B, from 0.15 to 0.65, is the share of the width left after the pre-delay that the tail takes
    // at p1 = 0. At p1 = 1 each room reaches the right edge. With B = 0.4, p1 = 0.5 and preX =
    // 0.09 the tail ends at about 0.59.
    shape.tailX = (float) (((1.0 - B) * p1 * p1 + B) * (1.0 - preX) + preX);
    // The square root keeps short high-frequency tails visible: a quarter of the decay time still
    // covers half of the tail.
    shape.hfX = std::sqrt (unit ((float) (tHF / shape.decay))) * (shape.tailX - preX) + preX;
    shape.depth = p3 * 0.1f;
    // Up to 5% of the width but counted from at least 8 px, so that the modulation line stays
    // apart from the envelope in a small picture. A width of 1 or less gets no shift, which avoids
    // dividing by zero.
    const float shift = areaWidth > 1.0f ? std::max (0.05f * areaWidth, 8.0f) * p3 / areaWidth : 0.0f;
    shape.modX = std::max (preX + (shape.tailX - preX) / 2.0f, shape.tailX - shift);
    return shape;
}

// Continues a path that the caller has already started, since lineTo on an empty JUCE path would
// begin at the origin. A sine that is 0 at both ends bows the line: with depth 0.1 the midpoint
// lies at 0.4 for sign -1, which is higher up, and at 0.6 for sign +1.
void bowedDecayLine (const SceneBuilder& b, const ReverbShape& shape, juce::Path& path, float sign, float uEnd)
{
    const float preX = shape.preX, m = shape.depth;
    // One step draws a straight line; a bowed one gets about a step per pixel.
    int count = 1;
    if (m > 0.0005f)
        count = std::max (8, (int) ((uEnd - preX) * b.area.getWidth()));
    for (int i = 0; i <= count; ++i)
    {
        const float c = (float) i / (float) count;
        const float v = c + sign * m * (float) std::sin (c * pi);
        path.lineTo (b.xOf (preX + (uEnd - preX) * c), b.yOf (limit (v, -0.04f, 1.04f)));
    }
}

// Gives each pixel column its time, its height under the envelope and its level. Between preX and
// tailX the height repeats bowedDecayLine with sign -1, so a change to one is needed in the other.
void fillReverbColumns (SceneBuilder& b, const ReverbShape& shape, double span)
{
    auto& data = b.scene.data;
    const float w = b.area.getWidth();
    const size_t n = (size_t) std::max (1, (int) std::floor (w));
    for (auto* column : { &data.decayTimes, &data.colTop, &data.colBottom, &data.colLevel })
        column->assign (n, 0.0f);
    data.decayPlot = b.area;

    const double pre = shape.pre, D = shape.decay;
    const float preX = shape.preX, tailX = shape.tailX, m = shape.depth;
    float latest = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float c = ((float) i + 0.5f) / std::max (w, 1.0f);
        double time = 0.0;
        float y = 1.0f, level = 0.0f;
        // This branch needs preX above c, which is never negative, so the division cannot be by
        // zero.
        if (preX > c)
            time = c * pre / preX;
        else
        {
            // Time runs straight along the tail and on past its end at the same rate, where the
            // level stays 0. With pre 0.075 s, decay 2 s, preX 0.09 and tailX 0.59, the column at
            // 0.34 stands for 1.075 s at level 0.5.
            time = tailX > preX ? pre + D * (c - preX) / (tailX - preX) : pre + D;
            if (c < tailX && preX < tailX)
            {
                const float f = (c - preX) / (tailX - preX);
                level = 1.0f - f;
                y = f - m * (float) std::sin (f * pi);
            }
        }
        // The running maximum keeps the times from ever stepping back between columns.
        latest = std::max (latest, (float) time);
        data.decayTimes[i] = latest;
        data.colTop[i] = b.yOf (limit (y, -0.04f, 1.04f));
        data.colBottom[i] = b.area.getBottom();
        data.colLevel[i] = unit (level);
    }
    data.decaySpan = (float) span;
}

void addShimmerArcs (SceneBuilder& b, const UnitSnapshot& s, float a, float bEnd, float bow)
{
    const float e = std::isfinite (s.p9) && s.p9 > 0.0f ? std::min (s.p9, 1.0f) : 0.0f;
    if (e <= 0.0f || a >= bEnd)
        return;
    const int n = palix::fx::reverbShimmerSemitones (s.p6);
    // One to three arcs: an amount of 0.5 gives two, and 1 gives three.
    const int count = std::clamp (1 + (int) std::floor (2.99f * e), 1, 3);
    // The height grows with the interval and the amount: 12 semitones at full amount rise by 0.42
    // of the picture, at half amount by about 0.30. A downward interval turns the arcs over.
    float h = ((float) std::abs (n) * 0.52f / 24.0f + 0.16f) * (0.55f * e + 0.45f);
    if (n < 0)
        h = -h;

    const auto point = [&b] (float u, float v) { return juce::Point<float> (b.xOf (u), b.yOf (limit (v, -0.04f, 1.04f))); };
    juce::Path dots;
    for (int k = 0; k < count; ++k)
    {
        const float q = 0.2f * (float) k + 0.1f;
        const float sx = a + (bEnd - a) * q;
        // Sets the start on the bowed envelope, which is why bow has to be the shape's depth.
        const float y0 = q - (float) std::sin (q * pi) * bow;
        const float tx = std::min (sx + (0.36f - 0.06f * (float) k) * (bEnd - a), 0.985f);
        // Each later arc is shorter and lower than the one before, and the limits keep its end
        // inside the picture.
        const float y1 = limit (y0 - (1.0f - 0.18f * (float) k) * h, 0.03f, 0.97f);

        auto& arc = b.addItem (AccentCurve);
        arc.opacity = (1.0f - 0.2f * (float) k) * (0.45f * e + 0.55f);
        const auto start = point (sx, y0), end = point (tx, y1);
        arc.path.startNewSubPath (start);
        arc.path.quadraticTo (point (sx + 0.55f * (tx - sx), y0 + 0.12f * (y1 - y0)), end);
        dots.addEllipse (start.x - 1.5f, start.y - 1.5f, 3.0f, 3.0f);
        dots.addEllipse (end.x - 1.0f, end.y - 1.0f, 2.0f, 2.0f);
    }
    auto& item = b.addItem (AccentFillB);
    item.path = dots;
    item.opacity = 0.5f * e + 0.35f;
}

void buildReverb (SceneBuilder& b, const UnitSnapshot& s)
{
    const float mix = unit (s.mix);
    b.addLevelColumn (mix, false);
    const auto shape = reverbShape (s, b.area.getWidth());
    const float preX = shape.preX, tailX = shape.tailX;

    b.addItem (GridFill).path = dashedPath (b.segment (preX, 0.0f, preX, 1.0f));
    fillReverbColumns (b, shape, shape.decay + shape.pre);

    const float bottom = b.area.getBottom();
    juce::Path envelope;
    envelope.startNewSubPath (b.area.getX(), bottom);
    envelope.lineTo (b.xOf (preX), bottom);
    // The line's first point is at the top of preX, so the envelope jumps up there from the floor
    // that marks the pre-delay.
    bowedDecayLine (b, shape, envelope, -1.0f, tailX);
    envelope.lineTo (b.area.getRight(), bottom);

    if (shape.depth > 0.0005f)
    {
        auto& modulation = b.addItem (InkCurve);
        modulation.path.startNewSubPath (b.xOf (preX), b.yOf (0.0f));
        // Bows the opposite way to the envelope and ends at modX, so the gap between the two shows
        // the modulation depth.
        bowedDecayLine (b, shape, modulation.path, 1.0f, shape.modX);
    }

    auto& glow = b.addItem (GlowCurveFilled);
    glow.path = envelope;
    glow.fillPath = b.closeToLevel (envelope, 0.0f, 1.0f, 1.0f);
    // Even with the mix at 0 the tail stays visible, at 35%.
    glow.opacity = mix * 0.65f + 0.35f;

    b.addItem (InkFill).path = dashedPath (b.segment (preX, 0.0f, shape.hfX, 1.0f));
    addShimmerArcs (b, s, preX, tailX, shape.depth);

    b.setLabel (0, reverbRoomName (shape.room) + " " + formatSeconds (shape.decay), 1.0f, 0.12f, 1, 0);
    b.setLabel (1, "PRE " + formatSeconds (shape.pre), 1.0f, 0.32f, 1, 0);
    const float amount = std::isfinite (s.p9) ? unit (s.p9) : 0.0f;
    if (amount > 0.0f)
    {
        const int n = palix::fx::reverbShimmerSemitones (s.p6);
        b.setLabel (2, "SHIMMER " + wholeNumber (amount * 100.0) + "%", 1.0f, 0.52f, 1, 0);
        // A negative number brings its own sign; only an upward shift needs the plus added.
        b.setLabel (3, (n >= 1 ? "+" : "") + juce::String (n) + " ST", 1.0f, 0.72f, 1, 0);
    }
}
} // namespace varn::fxfeed
