/*
 * Draws the stutter as two successive loop cells, each with a window of repeated slices made of
 * small bars. The geometry is worked out once in gridOf, in beats when synced and in loop periods
 * when free, so the later code is mostly the same for both modes. buildStutterModel turns it into
 * repeats with gain, pitch, direction and bar positions in the scene data, and buildStutter must
 * call it before drawing, because it reads those slots and windows back. Chance and reversal come
 * from a fixed hash and not a random generator, so equal settings give the same picture.
 */
#include "ui/fx/visuals/builders/StutterVisual.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Stutter.h"
#include "params/FxValueUnits.h"
#include "ui/fx/visuals/builders/VisualMaths.h"

#include <cmath>

namespace varn::fxfeed
{
using namespace visualmaths;

namespace
{
constexpr uint32_t golden = 0x9E3779B1u;

// 0 for a value that is not finite or below 0, else at most 0.999: list indices.
float c999 (float x) noexcept { return std::isfinite (x) && x >= 0.0f ? std::min (0.999f, x) : 0.0f; }

// The cap of 0.999 in c999 keeps a full knob on the last division: 0.999 * 12 floors to 11, not
// 12.
int sliceDivision (const UnitSnapshot& s) noexcept { return (int) std::floor (c999 (s.p0) * 12.0f); }

// An exponential range from 5 ms to 2 s; the middle of the knob is 20 * 0.005 = 0.1 s.
float freeSliceSeconds (const UnitSnapshot& s) noexcept { return std::pow (400.0f, unit (s.p0)) * 0.005f; }

// The defaults describe the free mode, where one cell is one period and the window fills it;
// synced mode overwrites them.
struct Grid
{
    double loop = 1.0, offset = 0.0, window = 1.0; // beats (free: periods)
    float pxPerBeat = 0.0f;
    float repeatLength = 1.0f; // beats (free: periods)
    int maxRepeats = 96;
    float epsilon = 0.001f;
};

Grid gridOf (const UnitSnapshot& s, Rect plot)
{
    Grid g;
    if (s.synced != 0)
    {
        const auto cell = palix::fx::stutterGrid (s.p7, s.p8, s.p9);
        g.loop = cell.cell;
        g.offset = cell.offset;
        g.window = cell.window;
        g.pxPerBeat = plot.getWidth() / (float) (2.0 * g.loop);
        const float tempo = s.tempo > 0.0f ? s.tempo : 120.0f;
        const auto slice = palix::fx::syncedParamValue (palix::fxtype::stutter, sliceDivision (s), s.tempo, false);
        // Turns the slice from seconds into beats: 0.125 s at a tempo of 120 is 0.25 beats.
        g.repeatLength = limit (slice.physical, 0.005f, 2.0f) * tempo / 60.0f;
        g.maxRepeats = 48;
        g.epsilon = 0.0f;
    }
    else
    {
        g.pxPerBeat = plot.getWidth() / 2.0f;
        g.repeatLength = 1.0f / (float) stutterCopies (s);
    }
    return g;
}
} // namespace

// Each step can be undone, so different inputs give different outputs. An input of 0 stays 0,
// which is one reason why the callers mix a constant into the seed.
uint32_t stutterMix32 (uint32_t x) noexcept
{
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    x *= 0xC2B2AE3Du;
    x ^= x >> 16;
    return x;
}

// Keeps 24 bits, which a float holds exactly, so the result is at least 0 and strictly below 1.
float stutterUnit (uint32_t x) noexcept { return (float) (stutterMix32 (x) & 0xFFFFFFu) / 16777216.0f; }

int stutterCopies (const UnitSnapshot& s)
{
    // Without the 0.001 an exact ratio could round up to one copy too many: 1 s over 0.1 s must
    // give 10, even if the division lands slightly above it.
    const double copies = std::ceil ((double) palix::fx::stutterLoopRate (s.p7)
                                         / std::max (0.0001, (double) freeSliceSeconds (s))
                                     - 0.001);
    return copies >= 1.0 ? (int) std::min (copies, 1.0e6) : 1;
}

namespace
{
// Whether window 0 or 1 fires: CHANCE against the window's fixed hash value.
bool windowFires (const UnitSnapshot& s, int window) noexcept
{
    if (s.p1 >= 1.0f)
        return true;
    // Written as a negation so that NaN also ends here. A chance of 0 passes on but never fires,
    // as no hash value is below 0.
    if (! (s.p1 >= 0.0f))
        return false;
    return s.p1 > stutterUnit (((uint32_t) (window + 1) * golden) ^ 0x6D02Eu);
}
} // namespace

void buildStutterModel (const UnitSnapshot& s, Rect P, FeedSceneData& data)
{
    data.slots.clear();
    const bool free = s.synced == 0;
    const Grid grid = gridOf (s, P);
    // Repeats are drawn at least 3 px wide, so very short slices show fewer repeats than there
    // are.
    const float repeatWidth = std::max (3.0f, grid.repeatLength * grid.pxPerBeat);
    const float gate = 0.05f + 0.95f * unit (s.p2);
    const float reverseOdds = unit (s.p5);
    // The pitch step per repeat, from -12 to +12 semitones.
    const int semitones = roundAway ((unit (s.p4) - 0.5f) * 24.0f);
    const float decay = unit (s.p3);

    for (int i = 0; i < 2; ++i)
    {
        const float x0 = P.getX() + (float) ((i * grid.loop + grid.offset) * grid.pxPerBeat);
        const float x1 = x0 + (float) (grid.window * grid.pxPerBeat);
        data.slotRows[(size_t) i] = { x0, P.getY(), std::max (1.0f, x1 - x0), P.getHeight() };

        const bool fires = windowFires (s, i);

        // Free mode subtracts a small epsilon, since there the quotient is meant to be the whole
        // copy count and rounding could add one. The loop below also drops a repeat that would
        // start within half a pixel of the window's end.
        const double wanted = std::ceil ((x1 - x0) / repeatWidth - grid.epsilon);
        const int repeats = juce::jlimit (1, grid.maxRepeats, wanted >= 1.0 ? (int) std::min (wanted, 1.0e6) : 1);
        for (int j = 0; j < repeats; ++j)
        {
            const float rx = x0 + (float) j * repeatWidth;
            if (rx >= x1 - 0.5f)
                break;
            StutterRepeat r;
            r.x = rx;
            r.window = i;
            r.fires = fires;
            float ratio = 1.0f;
            r.gain = 1.0f;
            if (j > 0)
            {
                // The first repeat stays untouched; later ones lose up to 12 dB each. With decay
                // 0.5 the third is at -12 dB, a gain of 0.25. Free mode goes no lower than that,
                // synced mode keeps falling.
                float db = -12.0f * decay * (float) j;
                if (free)
                    db = std::max (db, -12.0f);
                r.gain = std::pow (10.0f, db / 20.0f);
                // The pitch adds up from repeat to repeat but stops at two octaves: at 7 semitones
                // the fifth repeat would be at 28 and is held at 24, a ratio of 4.
                ratio = std::pow (2.0f, (float) juce::jlimit (-24, 24, semitones * j) / 12.0f);
                r.reversed = reverseOdds > stutterUnit (((uint32_t) (64 * i + j + 1) * golden) ^ 0x1403Fu);
            }
            const bool wraps = free && ratio > 1.0f;
            // A slice played faster runs out early. In free mode it starts over within the gate,
            // otherwise it leaves a gap. For ratio 2 and gate 0.8, the first fills 0.8 of the
            // repeat and passes through 1.6 slices, the second fills 0.5 and passes through one.
            if (wraps)
            {
                r.lengthFraction = gate;
                r.phaseSpan = ratio * gate;
            }
            else
            {
                r.lengthFraction = std::min (gate, 1.0f / ratio);
                r.phaseSpan = std::min (1.0f, ratio * gate);
            }

            const float len = std::min (x1 - rx, r.lengthFraction * repeatWidth);
            const int grains = juce::jlimit (1, 14, (int) std::floor (len / 2.4f));
            for (int k = 0; k < grains; ++k)
            {
                const float t = ((float) k + 0.5f) / (float) grains;
                float phase = t * r.phaseSpan;
                // Wrapping comes before reversing, so that the phase stays between 0 and 1 in both
                // cases.
                if (wraps)
                    phase -= std::floor (phase);
                if (r.reversed)
                    phase = 1.0f - phase;
                r.grainX.push_back (rx + t * len);
                r.grainPhase.push_back (phase);
            }
            data.slots.push_back (std::move (r));
        }
    }
}

void buildStutter (SceneBuilder& b, const UnitSnapshot& s)
{
    b.addLevelColumn (unit (s.mix), false);
    const Rect a = b.area;
    const Rect P { a.getX() + 4, a.getY() + 11, a.getWidth() - 74, a.getHeight() - 26 };
    auto& data = b.scene.data;
    b.scene.plot = data.sliceLane = P;
    // Negated comparisons also reject NaN. The plot is already set by now, but no model or label
    // is built.
    if (! (P.getWidth() >= 24.0f) || ! (P.getHeight() >= 8.0f))
        return;

    const bool synced = s.synced != 0;
    const Grid grid = gridOf (s, P);
    data.sliceGain = P.getHeight() / 2.0f - 1.0f;
    buildStutterModel (s, P, data);
    const float cy = P.getCentreY();

    if (synced)
    {
        const int total = roundAway (grid.loop * 2.0);
        const int step = grid.pxPerBeat >= 4.0f ? 1 : 4;
        juce::Path beats;
        for (int v = 1; v < total; v += step)
        {
            // Multiples of the loop length are cell starts, which get their own marker further
            // down. A loop of 4 beats skips beat 4 and draws 1, 2, 3 and 5, 6, 7.
            const double cells = (double) v / grid.loop;
            if (cells == std::floor (cells))
                continue;
            const float x = std::floor ((float) v * grid.pxPerBeat + P.getX()) + 0.5f;
            beats.startNewSubPath (x, P.getY());
            beats.lineTo (x, P.getBottom());
        }
        b.addItem (GridLine).path = std::move (beats);
    }
    juce::Path centre;
    centre.startNewSubPath (P.getX(), cy);
    centre.lineTo (P.getRight(), cy);
    b.addItem (GridFill).path = dashedPath (centre);

    if (synced)
    {
        auto& windows = b.addItem (InkBox);
        for (const auto& r : data.slotRows)
            windows.path.addRectangle (r.getX(), r.getY() + 1, r.getWidth(), std::max (0.0f, r.getHeight() - 2));
    }

    auto& skipped = b.addItem (InkShade);
    for (int i = 0; i < 2; ++i)
        if (! windowFires (s, i))
        {
            const auto& w = data.slotRows[(size_t) i];
            skipped.path.addRectangle (w.getX() + 1, cy - 0.5f, std::max (1.0f, w.getWidth() - 2), 1.0f);
        }

    juce::Path grains, marks;
    for (const auto& r : data.slots)
    {
        if (! r.fires)
            continue;
        for (size_t k = 0; k < r.grainX.size(); ++k)
        {
            // The bar height decays along the slice from 1.0 at phase 0 to about 0.26 at phase 1,
            // which makes a reversed repeat visibly swell.
            const float shape = 0.8f * std::exp (-2.6f * r.grainPhase[k]) + 0.2f;
            // The jitter depends only on the bar's number, so every repeat has the same texture
            // and reads as a copy of the first.
            const float jitter = 0.62f + 0.38f * stutterUnit (((uint32_t) (k + 1) * golden) ^ 0x45752u);
            const float hk = std::max (0.8f, shape * jitter * data.sliceGain * r.gain);
            grains.addRectangle (r.grainX[k] - 0.8f, cy - hk, 1.6f, 2.0f * hk);
        }
        if (r.reversed)
        {
            const float by = P.getBottom() - 3.5f;
            marks.addTriangle (r.x + 8, by - 3.5f, r.x + 8, by + 3.5f, r.x + 2, by);
        }
    }
    auto& grainItem = b.addItem (AccentFill);
    grainItem.path = std::move (grains);
    grainItem.modelOnly = true;
    if (! marks.isEmpty())
        b.addItem (LightShade).path = std::move (marks);

    juce::Path loops;
    for (int n = 0; n < 2; ++n)
    {
        // Markers stand at the cell starts; the offset moves only the windows.
        const float x = P.getX() + (float) (n * grid.loop) * grid.pxPerBeat;
        loops.addRectangle (x - 0.5f, P.getY() - 2, 1, P.getHeight() + 2);
        loops.addTriangle (x - 3.5f, P.getY() - 7, x + 3.5f, P.getY() - 7, x, P.getY() - 2.5f);
    }
    loops.addRectangle (P.getRight() - 1.5f, P.getY() - 2, 1, P.getHeight() + 2);
    b.addItem (LightShade).path = std::move (loops);

    // Labels placed at panel points, normalised in the scene's area.
    const Rect A = b.scene.area;
    const auto nx = [&A] (float x) { return (x - A.getX()) / std::max (1.0f, A.getWidth()); };
    const auto ny = [&A] (float y) { return (y - A.getY()) / std::max (1.0f, A.getHeight()); };
    const auto rowY = [&A, &ny] (float below) { return ny (A.getY() + below); };
    const int division = sliceDivision (s);
    if (synced)
    {
        static const char* const rates[] = { "1/4", "1/2", "3/4", "1 BAR", "2 BAR", "4 BAR" };
        static const char* const lengths[] = { "1/16", "1/8", "3/16", "1/4", "3/8", "1/2", "3/4", "1 BAR", "2 BAR", "4 BAR" };
        // The factor must equal the number of names: 0.999 * 6 floors to 5, the last rate, and the
        // ten lengths below work the same way.
        b.setLabel (0, juce::String ("RATE ") + rates[(int) std::floor (c999 (s.p7) * 6.0f)], 1.0f, rowY (24), 1, 0);
        b.setLabel (1, "OFFSET " + juce::String (palix::fx::stutterOffsetSteps (s.p7, s.p8)) + "/16", 1.0f, rowY (34), 1, 0);
        b.setLabel (2, juce::String ("LENGTH ") + lengths[(int) std::floor (c999 (s.p9) * 10.0f)], 1.0f, rowY (44), 1, 0);
        b.setLabel (3, "SLICE " + varn::fxSyncDivisionText (palix::fxtype::stutter, division, s.tempo, true, false),
                    nx (P.getRight() - 2), ny (P.getBottom() + 9), 1, 0);
        b.setLabel (4, "INTERVAL", nx (P.getX() + 5), ny (P.getY() - 6), -1, 0);
    }
    else
    {
        const int copies = stutterCopies (s);
        b.setLabel (0, "REFRESH " + formatSeconds (palix::fx::stutterLoopRate (s.p7)), 1.0f, rowY (24), 1, 0);
        b.setLabel (1, juce::String (copies) + (copies == 1 ? " COPY" : " COPIES"), 1.0f, rowY (34), 1, 0);
        b.setLabel (3, "SLICE " + formatSeconds (freeSliceSeconds (s)), nx (P.getRight() - 2), ny (P.getBottom() + 9), 1, 0);
        b.setLabel (4, "REFRESH", nx (P.getX() + 5), ny (P.getY() - 6), -1, 0);
    }
    b.setLabel (5, s.p6 >= 0.5f ? "KEYS HELD" : "ALWAYS ON", nx (P.getRight() - 2), ny (P.getY() - 6), 1, 0);
}
} // namespace varn::fxfeed
