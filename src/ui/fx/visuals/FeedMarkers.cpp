// The feed panel's live marks: the input dot on a transfer curve, the dot pairs of GATE,
// TRANSIENT and MULTIBAND, the LFO dot and notch arrows, the GATER's playing step, the
// gain meters and the DYNAMICS gain history. They are worked out once per frame (and per
// scene rebuild) into the panel's marker state; painting only reads that state.
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxSlot.h"
#include "engine/fx/units/Gater.h"
#include "ui/base/Palette.h"
#include "ui/base/Wells.h"
#include "ui/fx/visuals/builders/DynamicsVisuals.h"
#include "ui/fx/visuals/builders/ModulationVisuals.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
// ink and inkDim are opaque ARGB colours. ink draws the input side of the dot pairs, while inkDim
// draws the zero lines of the meters and the marks of a shut gate.
const juce::Colour ink { 0xFFE2DDD9 };
const juce::Colour inkDim { 0xFFA59E98 };

// The argument order matters: a NaN in v falls through std::min and is then dropped by std::max,
// so the result is lo. If lo exceeds hi, lo wins.
float clampTo (float v, float lo, float hi) noexcept { return std::max (lo, std::min (v, hi)); }
float clamp01 (float v) noexcept { return clampTo (v, 0.0f, 1.0f); }
// Turns an LED step count into an alpha factor, so 16 steps give 0.5 and anything past 32 stays at
// 1.0. Because levels are kept as whole steps, a level change too small to move a step causes no
// repaint.
float brightness (int steps) noexcept { return (float) juce::jlimit (0, 32, steps) / 32.0f; }
bool positive (Rect r) noexcept { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

// Whole numbers, halves to even; values far outside the panel read as 0.
int nearestInt (float v) noexcept
{
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const float r = std::nearbyint (v);
    // The range test comes before the cast because converting an out-of-range float to int is
    // undefined. A NaN fails the comparison and also gives 0.
    return std::abs (r) < 1.0e7f ? (int) r : 0;
}

// The floor of 1e-6 keeps the logarithm finite: silence reads as -120 dB instead of minus
// infinity.
float dbOf (float linear) noexcept { return 20.0f * std::log10 (std::max (linear, 1.0e-6f)); }

// A per-column array read at a fractional column: linear between columns, the last value
// past the end, the first before the start; fallback when empty.
float columnAt (const std::vector<float>& column, float at, float fallback) noexcept
{
    if (column.empty())
        return fallback;
    // Written as a negated test so that NaN leaves here too. Past this line the position is
    // positive, which the unsigned cast below depends on.
    if (! (at > 0.0f))
        return column.front();
    const auto i = (size_t) at;
    // Also catches a column with a single value, so reading element i + 1 below stays in range.
    if (i + 1 >= column.size())
        return column.back();
    const float u = at - (float) i;
    return column[i] + (column[i + 1] - column[i]) * u;
}

// The height of a polyline at x: linear between the vertices that bracket x, the end
// vertices' y outside them; fallback when empty.
float polylineAt (const std::vector<juce::Point<float>>& curve, float x, float fallback) noexcept
{
    if (curve.empty())
        return fallback;
    if (x <= curve.front().x)
        return curve.front().y;
    // Vertices must run in ascending x. The first vertex at or beyond x closes the segment, so on
    // a vertical edge the earlier vertex wins: with (0,10), (5,10), (5,20), x = 5 gives 10.
    for (size_t i = 1; i < curve.size(); ++i)
        if (x <= curve[i].x)
        {
            const auto a = curve[i - 1], b = curve[i];
            return b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : b.y;
        }
    return curve.back().y;
}

void disc (juce::Graphics& g, juce::Point<float> centre, float size, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (centre.x - size / 2.0f, centre.y - size / 2.0f, size, size);
}

// A marker dot: when lit a faint 10 px halo, then the 5 px dot, both scaled by s.
void markerDot (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float s, bool lit)
{
    if (s <= 0.0f)
        return;
    if (lit)
        disc (g, centre, 10.0f, withAlpha (colour, 0.3f * s));
    disc (g, centre, 5.0f, colour.withMultipliedAlpha (s));
}

// The dirty area for a single dot. The widest dot drawn is 10 px across, so 12 px leaves a pixel
// on each side, and rounding outwards covers fractional centres.
juce::Rectangle<int> box12 (float x, float y) { return Rect (x - 6.0f, y - 6.0f, 12.0f, 12.0f).getSmallestIntegerContainer(); }

bool isLfoKind (int k) noexcept
{
    // The range test relies on the order of the visual kinds: a kind inserted between chorus and
    // gaterLfo would count as an LFO kind. gaterSteps is tested by itself.
    return (k >= visual::chorus && k <= visual::gaterLfo) || k == visual::gaterSteps;
}

// The columns the GATER steps picture gives step k of n.
Rect stepRect (const FeedSceneData& d, int k) noexcept
{
    const int n = std::max (d.stepCount, 1);
    // Swing is a fraction of a column and delays the start of odd-numbered steps, counting from 0.
    // With 4 steps over 80 px and swing 0.25, the edges fall at 0, 25, 40, 65 and 80.
    const float c = d.stepPlot.getWidth() / (float) n, swing = d.stepSwing;
    const float x0 = ((float) k + ((k % 2) == 1 ? swing : 0.0f)) * c + d.stepPlot.getX();
    // A step ends where the next one starts, so an even step is lengthened by the swing and an odd
    // one shortened. The last step ends at the plot's right edge whatever the swing.
    const float next = k >= n - 1 ? (float) n : (k % 2) == 1 ? (float) (k + 1) : (float) (k + 1) + swing;
    const float x1 = next * c + d.stepPlot.getX();
    return { x0, d.stepPlot.getY(), std::max (x1 - x0, 1.0f), d.stepPlot.getHeight() };
}
} // namespace

//==============================================================================
// Meter bar: a well with a bar from its zero line, up (colour up) or down (colour down).
static void paintMeterBar (juce::Graphics& g, Rect r, float value, float range, float zero, juce::Colour up,
                           juce::Colour down)
{
    paintWell (g, r, varn::lcdTop, varn::glass);
    // The bar's share of the range, signed. Values beyond the range fill the bar completely, and
    // the lower limit of 1 on range keeps the division valid.
    const float q = clampTo (value / std::max (range, 1.0f), -1.0f, 1.0f);
    const Rect inner { r.getX() + 1.0f, r.getY() + 1.0f, std::max (r.getWidth() - 2.0f, 0.0f),
                       std::max (r.getHeight() - 2.0f, 0.0f) };
    // zero is the fraction of the inner height above the zero line: 0 puts the line at the top so
    // the bar can only hang, 0.5 puts it in the middle. With 40 px inside, zero 0.5, value 6 and
    // range 12, the bar rises 20 * 0.5 = 10 px.
    const float y0 = r.getY() + 1.0f + (r.getHeight() - 2.0f) * zero;
    Rect bar;
    juce::Colour colour = up;
    if (q >= 0.0f)
    {
        const float h = q * (r.getHeight() - 2.0f) * zero;
        bar = { inner.getX(), y0 - h, inner.getWidth(), h };
    }
    else
    {
        bar = { inner.getX(), y0, inner.getWidth(), -q * (r.getHeight() - 2.0f) * (1.0f - zero) };
        colour = down;
    }
    // Bars under half a pixel are left out, since their 1 px halo would otherwise show as a smudge
    // at rest.
    if (bar.getHeight() >= 0.5f && inner.getWidth() >= 0.5f)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 46));
        g.fillRect (bar.expanded (1.0f));
        g.setColour (colour);
        g.fillRect (bar);
    }
    // Drawn last so the zero line stays visible over the bar and its halo, and rounded to a whole
    // pixel to keep it sharp.
    g.setColour (inkDim);
    g.fillRect (inner.getX(), (float) std::round (y0), inner.getWidth(), 1.0f);
}

//==============================================================================
MarkerState FeedPanel::markersFor (const SlotFeedFrame& f, const MarkerState& previous) const
{
    // Starts from a fresh state, so a mark that no branch below sets is absent. previous is read
    // just to hold dot pairs between hits. The glide fields are not filled here: applyFeedFrame
    // and recomputeLiveMarks set them afterwards.
    MarkerState m;
    m.stepsIn = palix::fx::levelToLedSteps (liveIn (f));
    m.stepsOut = palix::fx::levelToLedSteps (liveOut (f));
    m.lfoSteps = m.stepsIn;
    // True while either side still has a lit LED step. The dot pairs use it to hold their last
    // place while they fade, and drop out once both sides are dark.
    const bool stepShown = m.stepsIn > 0 || m.stepsOut > 0;
    const int k = visualKind();
    const auto& s = snapshot;
    const auto& d = scene.data;
    const float H = (float) getHeight();
    const float peak = inPeakL (f);

    // The input dot on the transfer curves.
    const Rect ca = scene.curveArea;
    if ((k == visual::compression || k == visual::dynamics || k == visual::distortion) && positive (ca) && peak > 0.0f
        && m.stepsIn > 0)
    {
        float x = -1.0f, y = -1.0f;
        if (k == visual::compression)
        {
            // The curve's x axis covers -60 to 0 dB. A peak of 0.1 is -20 dB and lands (-20 + 60)
            // / 60, two thirds of the way across. The peak is known to be above zero here, so the
            // logarithm needs no floor.
            const float L = clampTo (20.0f * std::log10 (peak), -60.0f, 0.0f);
            x = ca.getX() + ca.getWidth() * (L + 60.0f) / 60.0f;
            y = ca.getY() + ca.getHeight() * compressorLevelY (s.compressorOutDb (L), s.p5);
        }
        else if (k == visual::dynamics)
        {
            // The detector level is used when the frame has one. Otherwise it is estimated from
            // the peak, shifted by p5: 0 means -24 dB, 0.5 no shift and 1 means +24 dB.
            const float L = levelC (f) > 0.0f ? dbOf (levelC (f)) : dbOf (peak) + (2.0f * clamp01 (s.p5) - 1.0f) * 24.0f;
            const float u = (clampTo (L, -60.0f, 0.0f) + 60.0f) / 60.0f;
            if (! d.curveY.empty())
            {
                x = ca.getX() + ca.getWidth() * u;
                // curveY holds one height per pixel column, so the dot sits on the drawn curve.
                // The limit matters at u = 1, where the rounded width would index one past the
                // end.
                const int column = juce::jlimit (0, (int) d.curveY.size() - 1, nearestInt (u * ca.getWidth()));
                y = d.curveY[(size_t) column];
            }
        }
        else
        {
            // The axis runs from -1 to 1, but a peak is a magnitude, so the dot stays in the right
            // half: 0.5 sits three quarters of the way across.
            const float v = clamp01 (peak);
            x = ca.getX() + ca.getWidth() * (v + 1.0f) / 2.0f;
            // Divides by the scene's own vertical scale so the dot matches the curve as drawn. A
            // scale of 0 is treated as 1.
            const float out = s.distortionOut (v) / (scene.yScale != 0.0f ? scene.yScale : 1.0f);
            y = ca.getBottom() + (ca.getY() - ca.getBottom()) * clamp01 ((out + 1.0f) / 2.0f);
        }
        // x keeps its -1 when no curve column was available, and then no dot is stored.
        if (x >= 0.0f)
        {
            m.inputX = nearestInt (x);
            m.inputY = nearestInt (y);
        }
    }

    // valueA to valueF change meaning with the unit type, so code reading them must check the type
    // first. Stored dot positions carry an extra 1, which leaves 0 free to mean "no dot".
    switch (s.type)
    {
        case palix::fxtype::compression:
        case palix::fxtype::dynamics:
            // Gain reduction in half-dB steps: -6.2 dB becomes 12, which paintMarkers turns back
            // into -6.0. Positive gain is stored as 0 and reduction stops at 20 dB.
            if (positive (d.grMeter) && grValid (f) == 1)
                m.valueA = nearestInt (clampTo (-gainDbA (f), 0.0f, 20.0f) * 2.0f);
            // For DYNAMICS valueF is 1 while the gate is shut, which dims the input dot.
            if (k == visual::dynamics && stepShown && peak > 0.0f && ! d.curveY.empty())
                m.valueF = gateOpen (f) ? 0 : 1;
            break;

        case palix::fxtype::transient:
        {
            const float meterH = H - 4.0f;
            m.valueA = nearestInt (meterH * clampTo (gainDbA (f) / 12.0f, -1.0f, 1.0f) * 0.5f);
            // Tenths of a dB; paintMarkers divides by 10 for the meter.
            m.valueB = nearestInt (gainDbA (f) * 10.0f);
            const Rect R = d.markerRect;
            if (stepShown)
            {
                // Keeps the last pair in place while the sound fades, until a frame with a level
                // moves it.
                m.valueD = previous.valueD;
                m.valueE = previous.valueE;
                m.valueF = previous.valueF;
                if (! R.isEmpty() && levelA (f) > 0.0f)
                {
                    // A rising hitPos moves the pair left, from 72% of the rectangle at 0 to 10%
                    // at 1. With R at x = 10 and 100 px wide, hitPos 0.5 gives 51, stored as 52.
                    m.valueD = nearestInt ((0.72f - 0.62f * clamp01 (hitPos (f))) * R.getWidth() + R.getX()) + 1;
                    // Takes the extra 1 off again and makes x relative to the rectangle, because
                    // the hit curves are indexed from its left edge.
                    const float column = (float) (m.valueD - 1) - R.getX();
                    m.valueE = nearestInt (columnAt (d.hitInY, column, R.getCentreY())) + 1;
                    m.valueF = nearestInt (columnAt (d.hitOutY, column, R.getCentreY())) + 1;
                }
            }
            break;
        }

        case palix::fxtype::gate:
        {
            const Rect R = d.markerRect;
            if (stepShown)
            {
                m.valueA = previous.valueA;
                m.valueB = previous.valueB;
                m.valueC = previous.valueC;
                if (! R.isEmpty() && levelC (f) > 0.0f)
                {
                    const float detector = dbOf (levelC (f));
                    // Gain is the output to input ratio in dB. A silent output is floored at -120
                    // dB, which sends its dot to the bottom of the scale; with no input level the
                    // gain counts as 0 dB.
                    const float gain = levelA (f) > 0.0f ? dbOf (levelB (f) / levelA (f)) : 0.0f;
                    m.valueA = gateOpen (f) ? 1 : 0;
                    // 0 dB is at the top and -70 dB at the bottom, so a detector at -35 dB sits
                    // halfway down. Levels outside the scale stop at its ends.
                    m.valueB = nearestInt (R.getY() + R.getHeight() * clamp01 (detector / -70.0f)) + 1;
                    m.valueC = nearestInt (R.getY() + R.getHeight() * clamp01 ((detector + gain) / -70.0f)) + 1;
                }
            }
            break;
        }

        case palix::fxtype::multiband:
        {
            const float levels[] = { bandLevelLow (f), bandLevelMid (f), bandLevelHigh (f) };
            const float gains[] = { gainDbA (f), gainDbB (f), gainDbC (f) };
            // These pointer tables let one loop handle low, mid and high: first is the band's
            // input mark, second its mark after gain.
            int* first[] = { &m.valueA, &m.valueB, &m.valueC };
            int* second[] = { &m.valueD, &m.valueE, &m.valueF };
            const int* firstBefore[] = { &previous.valueA, &previous.valueB, &previous.valueC };
            const int* secondBefore[] = { &previous.valueD, &previous.valueE, &previous.valueF };
            for (int i = 0; i < 3; ++i)
            {
                const Rect lane = d.bandLanes[(size_t) i];
                if (stepShown)
                {
                    *first[i] = *firstBefore[i];
                    *second[i] = *secondBefore[i];
                }
                // Skipping here keeps whatever was copied just above, so a band that falls silent
                // holds its marks while the others move on.
                if (! positive (lane) || ! (levels[i] > 0.0f))
                    continue;
                // Maps -72 to 0 dB onto the lane with 1 px kept free at both ends. For a lane at x
                // = 10 and 146 px wide, -36 dB gives 10 + 1 + 36 * 2 = 83.
                const auto laneX = [&lane] (float v) {
                    return nearestInt (lane.getX() + 1.0f + (clampTo (v, -72.0f, 0.0f) + 72.0f) * (lane.getWidth() - 2.0f) / 72.0f);
                };
                // The level is capped at 0 dB before the gain is added, so a cut on an overloaded
                // band still shows its full distance.
                const float L = std::min (dbOf (levels[i]), 0.0f);
                *first[i] = laneX (L) + 1;
                *second[i] = laneX (L + gains[i]) + 1;
            }
            break;
        }

        default: break;
    }

    // The LFO marks ride the units' own LFO phase.
    if (isLfoKind (k) && m.stepsIn > 0 && peak > 0.0f && positive (scene.plot))
    {
        const float phase = clamp01 (lfoPhase (f));
        const Rect plot = scene.plot;
        // A plot can show more than one LFO cycle: with lfoSpan 2, phase 0.5 lies a quarter of the
        // way across.
        const float across = plot.getX() + plot.getWidth() * clamp01 (phase / std::max (d.lfoSpan, 1.0f));
        if (k == visual::gaterLfo)
        {
            const float p0 = clamp01 (s.p0);
            const float rate = rateReadout (s, 0.1f + 19.9f * p0 * p0, true).rate;
            // The edge smoothing grows with the rate and with p2. The p2 factor stays at 1 until
            // 24^p2 passes 3, near p2 = 0.35. At p2 = 0.5 and rate 5 it is 1.63 * 5 * 0.0015,
            // about 0.012.
            const float smoothing = clampTo (std::max (std::pow (24.0f, clamp01 (s.p2)) / 3.0f, 1.0f) * rate * 0.0015f,
                                             0.002f, 0.25f);
            m.lfoDotX = across;
            m.lfoDotY = plot.getCentreY() - gaterLfoOffset (s, phase, smoothing);
        }
        else if (k == visual::chorus)
        {
            const auto shape = chorusShape (s);
            m.lfoDotX = across;
            // Screen y grows downwards, so the sine is subtracted to make its positive half rise,
            // while a positive offset lowers the whole wave.
            m.lfoDotY = plot.getCentreY()
                        - (std::sin (juce::MathConstants<float>::twoPi * phase) * shape.amplitudePx - shape.offsetPx);
        }
        else if (k == visual::phaser || k == visual::flanger)
        {
            std::array<int, 32> notches {};
            // The count is limited to the array size before it drives the copy loop and, later,
            // the painting loop.
            m.notchCount = juce::jlimit (0, 32, notchPositions (s, plot, phase, notches));
            for (int i = 0; i < m.notchCount; ++i)
                m.notchX[(size_t) i] = (float) notches[(size_t) i];
        }
        else if (k == visual::gaterSteps && positive (d.stepPlot))
        {
            const int n = std::max (d.stepCount, 1);
            // Phase 1.0 would ask for a step past the last one. Capping it at 0.99999 keeps the
            // position below n: with 16 steps it ends at 15.99984.
            m.highlightedStep = palix::fx::gaterStepAt (std::min (phase, 0.99999f) * (float) n, n, d.stepSwing);
            m.lfoDotX = d.stepPlot.getX() + d.stepPlot.getWidth() * phase;
            m.lfoDotY = polylineAt (d.stepCurve, m.lfoDotX, d.stepPlot.getCentreY());
        }
    }
    return m;
}

//==============================================================================
Rect FeedPanel::notchBand() const
{
    Rect band = scene.data.lfoLane;
    if (band.isEmpty())
        return band;
    std::array<Rect, 17> obstacles {};
    obstacles[0] = legendBox;
    // All 16 label slots are asked for; the loop below skips slots whose bounds are empty.
    for (int i = 0; i < 16; ++i)
        obstacles[(size_t) i + 1] = labelBounds (i, scene.labels[(size_t) i].text);
    // setY moves the band without changing its height, so stepping clear of one obstacle can push
    // it onto one already tested. Take a band at 10-20, with 24-30 tested before 8-15: the first
    // pass moves it to 17-27, the second to 32-42.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& o : obstacles)
        {
            if (o.isEmpty())
                continue;
            const Rect grown = o.expanded (1.0f);
            // Just the vertical extent is compared, so an obstacle anywhere along the lane lowers
            // the whole band. The 2 px gap exceeds the 1 px growth, so the same obstacle does not
            // match again.
            if (grown.getBottom() > band.getY() && grown.getY() < band.getBottom())
                band.setY (o.getBottom() + 2.0f);
        }
    return band;
}

// a is the state before and b the state after. Both places are invalidated: the old one to erase
// the mark, the new one to draw it. The areas must cover what paintMarkers draws, so a larger mark
// there needs a larger margin here.
void FeedPanel::repaintMarkerChanges (const MarkerState& a, const MarkerState& b)
{
    const int type = snapshot.type;
    const auto& d = scene.data;
    // stepsIn changes the dot's brightness and valueF its colour when the DYNAMICS gate shuts, so
    // either needs a repaint even if the dot stays put.
    if (a.inputX != b.inputX || a.inputY != b.inputY || a.stepsIn != b.stepsIn || a.valueF != b.valueF)
    {
        if (a.inputX >= 0)
            repaint (box12 ((float) a.inputX, (float) a.inputY));
        if (b.inputX >= 0)
            repaint (box12 ((float) b.inputX, (float) b.inputY));
    }
    const bool values = a.valueA != b.valueA || a.valueB != b.valueB || a.valueC != b.valueC || a.valueD != b.valueD
                        || a.valueE != b.valueE || a.valueF != b.valueF || a.stepsIn != b.stepsIn
                        || a.stepsOut != b.stepsOut;
    if (values)
    {
        if ((type == palix::fxtype::compression || type == palix::fxtype::dynamics) && ! d.grMeter.isEmpty())
            repaint (d.grMeter.expanded (2.0f).getSmallestIntegerContainer());
        if (type == palix::fxtype::gate)
            for (const auto* m : { &a, &b })
                if (m->valueB != 0)
                {
                    // One box covers both dots and the line between them, with room for the 5 px
                    // halo radius. The -1 in the heights removes the stored offset.
                    const float x0 = std::min (d.dotXA, d.dotXB) - 7.0f, x1 = std::max (d.dotXA, d.dotXB) + 7.0f;
                    const float y0 = (float) std::min (m->valueB, m->valueC) - 1.0f - 8.0f;
                    const float y1 = (float) std::max (m->valueB, m->valueC) - 1.0f + 6.0f;
                    repaint (Rect (x0, y0, x1 - x0, y1 - y0).getSmallestIntegerContainer());
                }
        if (type == palix::fxtype::multiband)
            for (const auto* m : { &a, &b })
            {
                const int first[] = { m->valueA, m->valueB, m->valueC }, second[] = { m->valueD, m->valueE, m->valueF };
                for (int i = 0; i < 3; ++i)
                    if (first[i] != 0 || second[i] != 0)
                        repaint (d.bandLanes[(size_t) i].expanded (6.0f, 4.0f).getSmallestIntegerContainer());
            }
        if (type == palix::fxtype::transient)
        {
            const float W = (float) getWidth(), H = (float) getHeight();
            repaint (Rect (W - 14.0f, 2.0f, 12.0f, H - 4.0f).getSmallestIntegerContainer());
            for (const auto* m : { &a, &b })
                if (m->valueD != 0)
                {
                    const float top = (float) std::min (m->valueE, m->valueF) - 8.0f;
                    const float bottom = (float) std::max (m->valueE, m->valueF) + 6.0f;
                    // The pair is drawn at the glide position, which can differ from valueD, so
                    // both columns are invalidated. glideX is read from markers, not from a or b,
                    // so the caller must have stored the new state already.
                    repaint (Rect (markers.glideX - 8.0f, top, 14.0f, bottom - top).getSmallestIntegerContainer());
                    // valueD is one more than x, so this spans x - 8 to x + 6, the same span as
                    // around the glide.
                    repaint (Rect ((float) m->valueD - 9.0f, top, 14.0f, bottom - top).getSmallestIntegerContainer());
                }
        }
    }
    if (a.lfoDotX != b.lfoDotX || a.lfoDotY != b.lfoDotY || a.lfoSteps != b.lfoSteps)
    {
        if (a.lfoDotX >= 0.0f)
            repaint (box12 (a.lfoDotX, a.lfoDotY));
        if (b.lfoDotX >= 0.0f)
            repaint (box12 (b.lfoDotX, b.lfoDotY));
    }
    // Arrows are repainted as one band rather than singly. The 4 px side margin covers the 2.5 px
    // half width of an arrow at the edge.
    if ((a.notchCount != b.notchCount || a.notchX != b.notchX || a.lfoSteps != b.lfoSteps)
        && (a.notchCount > 0 || b.notchCount > 0))
        repaint (notchBand().expanded (4.0f, 1.0f).getSmallestIntegerContainer());
    // The second test catches a step that stays highlighted while its brightness changes.
    if (a.highlightedStep != b.highlightedStep || (b.highlightedStep >= 0 && a.lfoSteps != b.lfoSteps))
        for (int step : { a.highlightedStep, b.highlightedStep })
            if (step >= 0 && ! d.stepPlot.isEmpty())
                repaint (stepRect (d, step).expanded (1.0f).getSmallestIntegerContainer());
}

void FeedPanel::applyFeedFrame (const SlotFeedFrame& frame)
{
    // At this level the marks freeze completely: lastFrame is not updated either, so a later
    // recomputeLiveMarks works from the last frame accepted.
    if (visualsLevel == 2)
        return;
    const MarkerState before = markers;
    MarkerState after = markersFor (frame, markers);
    // markersFor leaves the glide fields unset, so they are carried over by hand; otherwise a
    // running glide would restart at each frame.
    after.glideActive = before.glideActive;
    after.glideX = before.glideX;
    after.glideTarget = before.glideTarget;
    // An active pair gets just a new target here and keeps its current glideX. MULTIBAND also
    // fills valueD and passes through this branch, but paintMarkers reads the glide for TRANSIENT
    // alone.
    if (after.valueD != 0)
    {
        after.glideTarget = (float) (after.valueD - 1);
        if (! before.glideActive)
            after.glideX = after.glideTarget; // a pair that appears starts where it belongs
        after.glideActive = true;
    }
    else
        after.glideActive = false;
    // Must come before the repaint call, which reads markers.glideX.
    markers = after;
    repaintMarkerChanges (before, after);
    lastFrame = frame;

    const auto play = stutterPlayFor (frame);
    if (! (play == stutterPlay))
    {
        const auto& lane = scene.data.sliceLane;
        // A change to the slice itself repaints the whole lane. If just the playhead moved, two 11
        // px strips at its old and new x are enough, and a negative x means no head.
        const bool sliceChanged = play.captured != stutterPlay.captured || play.digest != stutterPlay.digest
                                  || play.flags != stutterPlay.flags || play.active != stutterPlay.active;
        if (sliceChanged)
            repaint (Rect (lane.getX() - 6.0f, lane.getY() - 8.0f, lane.getWidth() + 12.0f, lane.getHeight() + 16.0f)
                         .getSmallestIntegerContainer());
        else
            for (int x : { stutterPlay.headX, play.headX })
                if (x >= 0)
                    repaint (Rect ((float) x - 5.0f, lane.getY() - 8.0f, 11.0f, lane.getHeight() + 16.0f)
                                 .getSmallestIntegerContainer());
        // Replaced last, because the strips above still need the old head position.
        stutterPlay = play;
    }

    std::array<RingingNote, 33> notes {};
    const int count = ringingNotesFor (notes);
    // The first count entries are compared and the rest ignored. Testing the counts first means
    // that a note dropped from the end is noticed too.
    if (count != ringingCount || ! std::equal (notes.begin(), notes.begin() + count, ringing.begin()))
    {
        const auto& plot = scene.data.resPlot;
        repaint (Rect (plot.getX() - 5.0f, plot.getY() - 3.0f, plot.getWidth() + 10.0f, plot.getHeight() + 6.0f)
                     .getSmallestIntegerContainer());
        ringing = notes;
        ringingCount = count;
    }
}

// Rebuilds the marks from the last frame against the current scene. It requests no repaint, so the
// caller has to see to that.
void FeedPanel::recomputeLiveMarks()
{
    markers = markersFor (lastFrame, markers);
    markers.glideActive = markers.valueD != 0;
    // The glide jumps straight to its target, since an x carried over from the earlier layout need
    // not fit the current one.
    markers.glideTarget = markers.glideX = markers.glideActive ? (float) (markers.valueD - 1) : 0.0f;
    stutterPlay = stutterPlayFor (lastFrame);
    ringingCount = ringingNotesFor (ringing);
}

//==============================================================================
void FeedPanel::paintMarkers (juce::Graphics& g)
{
    const auto& m = markers;
    const auto& d = scene.data;
    const int k = visualKind();
    const float bIn = brightness (m.stepsIn), bOut = brightness (m.stepsOut), bLfo = brightness (m.lfoSteps);

    // 1. The input dot (dimmed while the DYNAMICS gate is shut).
    if (m.inputX >= 0 && bIn > 0.0f)
    {
        // The kind is checked along with valueF because other unit types store positions in that
        // field.
        const bool shut = k == visual::dynamics && m.valueF != 0;
        const juce::Point<float> c ((float) m.inputX, (float) m.inputY);
        disc (g, c, 10.0f, withAlpha (shut ? inkDim : accent, 0.3f * bIn));
        disc (g, c, 5.0f, (shut ? inkDim : ink).withMultipliedAlpha (bIn));
    }

    // 2. The GATER step playing now.
    if (m.highlightedStep >= 0 && ! d.stepPlot.isEmpty() && bLfo > 0.0f)
    {
        const Rect r = stepRect (d, m.highlightedStep);
        g.setColour (withAlpha (accent, 0.2f * bLfo));
        g.fillRect (r);
        g.setColour (withAlpha (accent, 0.85f * bLfo));
        // A brighter 1.5 px cap along the top edge of the highlighted step.
        g.fillRect (r.withHeight (1.5f));
    }

    // 3. Notch arrows and the LFO dot, kept off the legend and the labels.
    if ((m.notchCount > 0 || m.lfoDotX >= 0.0f) && bLfo > 0.0f)
    {
        std::array<Rect, 16> labels {};
        for (int i = 0; i < 16; ++i)
            labels[(size_t) i] = labelBounds (i, scene.labels[(size_t) i].text);
        if (m.notchCount > 0)
        {
            const Rect band = notchBand();
            juce::Path arrows;
            for (int i = 0; i < m.notchCount; ++i)
            {
                const float x = m.notchX[(size_t) i];
                // An arrow that would touch the legend or a label is left out whole, as half a
                // triangle would be hard to read. The LFO dot below is clipped instead.
                const Rect box { x - 2.5f, band.getY(), 5.0f, band.getHeight() };
                bool covered = ! legendBox.isEmpty() && box.intersects (legendBox.expanded (1.0f));
                for (const auto& l : labels)
                    covered = covered || (! l.isEmpty() && box.intersects (l.expanded (1.0f)));
                if (! covered)
                    arrows.addTriangle (x - 2.5f, band.getY(), x + 2.5f, band.getY(), x, band.getBottom());
            }
            g.setColour (accent.withMultipliedAlpha (bLfo));
            g.fillPath (arrows);
        }
        if (m.lfoDotX >= 0.0f)
        {
            // The saved state restores the clip at the end of this block; without it the
            // exclusions would also cut into the meters drawn afterwards.
            juce::Graphics::ScopedSaveState clip (g);
            if (! legendBox.isEmpty())
                g.excludeClipRegion (legendBox.expanded (1.0f).getSmallestIntegerContainer());
            for (const auto& l : labels)
                if (! l.isEmpty())
                    g.excludeClipRegion (l.getSmallestIntegerContainer());
            const juce::Point<float> c (m.lfoDotX, m.lfoDotY);
            disc (g, c, 9.0f, withAlpha (accent, 0.3f * bLfo));
            const bool inkDot = k == visual::chorus || k == visual::gaterLfo || k == visual::gaterSteps;
            disc (g, c, 4.5f, (inkDot ? ink : accent).withMultipliedAlpha (bLfo));
        }
    }

    // 4. Meters by unit type.
    switch (snapshot.type)
    {
        case palix::fxtype::compression:
        case palix::fxtype::dynamics:
            // valueA counts half dBs of reduction, so 12 becomes -6 dB, and with the zero line at
            // the top the bar hangs down 30% of the height.
            if (positive (d.grMeter))
                paintMeterBar (g, d.grMeter, -(float) m.valueA / 2.0f, 20.0f, 0.0f, accent, accent2);
            if (k == visual::dynamics && hasLiveCurveMarks() && positive (d.grHistory))
            {
                const Rect strip = d.grHistory;
                g.setColour (inkDim.withAlpha ((juce::uint8) 26));
                g.fillRect (strip);
                juce::Path line, area;
                for (int i = 0; i < curveMarkCount; ++i)
                {
                    const float x = strip.getX() + (float) i * strip.getWidth() / (float) (curveMarkCount - 1);
                    // Marks are counted in fortieths of the strip's height, measured from the top:
                    // 20 lies halfway down and 40 at the bottom.
                    const float y = strip.getY() + (float) curveMarks[(size_t) i] * strip.getHeight() / 40.0f;
                    if (i == 0)
                    {
                        // The area starts and ends on the strip's top edge, so the fill lies
                        // between that edge and the line.
                        area.startNewSubPath (strip.getX(), strip.getY());
                        line.startNewSubPath (x, y);
                    }
                    else
                        line.lineTo (x, y);
                    area.lineTo (x, y);
                }
                area.lineTo (strip.getRight(), strip.getY());
                area.closeSubPath();
                g.setColour (accent2.withAlpha ((juce::uint8) 89));
                g.fillPath (area);
                g.setColour (accent.withAlpha ((juce::uint8) 217));
                g.strokePath (line, juce::PathStrokeType (1.0f));
            }
            break;

        case palix::fxtype::transient:
        {
            const float W = (float) getWidth(), H = (float) getHeight();
            // The same rectangle that repaintMarkerChanges invalidates for TRANSIENT; the two must
            // change together.
            const Rect column { W - 14.0f, 2.0f, 12.0f, H - 4.0f };
            if (column.getHeight() > 0.0f)
                paintMeterBar (g, { column.getCentreX() - 2.5f, column.getY(), 5.0f, column.getHeight() },
                               (float) m.valueB / 10.0f, 12.0f, 0.5f, accent, accent2);
            if (m.valueD != 0)
            {
                // The pair rides the curves at the glide's x.
                const Rect R = d.markerRect;
                const float x = m.glideX;
                const float column0 = x - R.getX();
                // While the glide is under way the height is looked up at its current x, so the
                // dot follows the curve instead of cutting across. Once it arrives, the stored
                // height is used, less its offset of 1.
                const float e = m.glideActive && m.glideX != m.glideTarget
                                    ? (float) nearestInt (columnAt (d.hitInY, column0, R.getCentreY()))
                                    : (float) (m.valueE - 1);
                const float f = m.glideActive && m.glideX != m.glideTarget
                                    ? (float) nearestInt (columnAt (d.hitOutY, column0, R.getCentreY()))
                                    : (float) (m.valueF - 1);
                // Screen y grows downwards, so f > e means the output dot lies below the input
                // dot. The link is only as bright as the dimmer of the two.
                g.setColour (withAlpha (f > e ? accent2 : accent, std::min (bIn, bOut)));
                g.fillRect (x - 1.0f, std::min (e, f), 2.0f, std::abs (f - e));
                markerDot (g, { x, f }, accent, bOut, true);
                markerDot (g, { x, e }, ink, bIn, false);
            }
            break;
        }

        case palix::fxtype::gate:
            if (m.valueB != 0)
            {
                const bool open = m.valueA != 0;
                const juce::Point<float> detector (d.dotXA, (float) (m.valueB - 1)), out (d.dotXB, (float) (m.valueC - 1));
                // While the gate is shut the line follows the input brightness alone, since a
                // quiet output would otherwise hide it.
                g.setColour (withAlpha (open ? accent : inkDim, 0.65f * (open ? std::min (bIn, bOut) : bIn)));
                g.drawLine ({ detector, out }, 1.0f);
                markerDot (g, detector, ink, bIn, false);
                if (open)
                    markerDot (g, out, accent, bOut, true);
                else
                    markerDot (g, out, inkDim, std::max (bOut, 0.35f * bIn), false);
            }
            break;

        case palix::fxtype::multiband:
        {
            const int first[] = { m.valueA, m.valueB, m.valueC }, second[] = { m.valueD, m.valueE, m.valueF };
            for (int i = 0; i < 3; ++i)
            {
                if (first[i] == 0)
                    continue;
                const Rect lane = d.bandLanes[(size_t) i];
                const float e = (float) (first[i] - 1), f = (float) (second[i] - 1);
                // The link and output dot appear once the gain moves the mark by a pixel or more;
                // below that the input tick stands alone.
                if (second[i] != 0 && std::abs (f - e) >= 1.0f)
                {
                    // Levels run left to right here, so e > f means the band is being turned down.
                    g.setColour ((e > f ? accent2 : accent).withMultipliedAlpha (bOut));
                    g.fillRect (std::min (e, f), lane.getCentreY() - 1.0f - 1.5f, std::abs (f - e), 3.0f);
                    g.fillEllipse (f - 3.0f, lane.getCentreY() - 1.0f - 3.0f, 6.0f, 6.0f);
                }
                g.setColour (withAlpha (ink, bIn));
                // The input tick is drawn last, on top of the gain bar where the two meet.
                g.fillRect (e - 1.0f, lane.getY() + 1.0f, 2.0f, std::max (lane.getHeight() - 4.0f, 0.0f));
            }
            break;
        }

        default: break;
    }
}
} // namespace varn::fxfeed
