// The feed panel's live pictures: what the signal does over the model picture while the unit
// plays (spectra of EQ, EXCITER and RESONATOR, stereometers of UTILITY and FREQSHIFT, the
// real wave of the crush and tape kinds, the turning reels), and the analysis of the scope
// frames those pictures are drawn from. The analysis runs when frames are taken; painting
// only reads its results.
#include "ui/fx/visuals/FeedPanel.h"

#include "ui/base/Wells.h"
#include "ui/fx/visuals/builders/ModulationVisuals.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
// Sets the resolution of the spectra: at 44100 Hz a bin is 44100 / 2048, about 21.5 Hz wide. The
// lowest logarithmic bands are narrower than that, which bandLevels has to allow for.
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder; // 2048

const juce::Colour inkDim { 0xFFA59E98 };
const juce::Colour inkLight { 0xFFC3BDB8 };

// The value comes first, unlike juce::jlimit, which takes it last. A NaN comes out as lo, because
// both comparisons with it are false.
float clampTo (float v, float lo, float hi) noexcept { return std::max (lo, std::min (v, hi)); }
float clamp01 (float v) noexcept { return clampTo (v, 0.0f, 1.0f); }
// Eases in and out with zero slope at both ends: 0.25 gives 0.156, 0.5 gives 0.5. Input outside
// 0..1 is clamped first, so callers can pass a raw time ratio.
float smoothstep (float x) noexcept
{
    const float t = clamp01 (x);
    return t * t * (3.0f - 2.0f * t);
}
bool positive (Rect r) noexcept { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

// The colour moved toward white by k, its alpha kept.
juce::Colour brightened (juce::Colour c, float k) noexcept
{
    // White is given the colour's own alpha because the interpolation blends alpha as well; opaque
    // white would make a translucent colour more solid.
    return c.interpolatedWith (juce::Colours::white.withAlpha (c.getFloatAlpha()), clamp01 (k));
}

// A running hash of small integers, xor then multiply as in FNV-1a but one 32-bit word at a time.
// The order of the added values matters. computeLiveDigest uses it to tell whether a repaint would
// look different.
struct Digest
{
    uint64_t h = 0x14650fb0739d0383ull;
    void add (int64_t v) noexcept
    {
        // Narrowing through int32_t and then uint32_t stops a negative value from spreading its
        // sign into the upper half: -1 mixes in 0xFFFFFFFF. Bits above the lower 32 are dropped.
        h ^= (uint32_t) (int32_t) v;
        h *= 0x100000001b3ull;
    }
};

int64_t nearest (float v) noexcept
{
    // Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives
    // 4.
    const float r = std::nearbyint (v);
    // NaN, infinities and magnitudes from 1e9 up become 0, since converting the first two to an
    // integer is undefined. What remains fits in 32 bits, as Digest::add and the int casts in the
    // painting code need.
    return std::abs (r) < 1.0e9f ? (int64_t) r : 0;
}

// Catmull-Rom through four values at u in 0..1 between b and c.
float catmullRom (float a, float b, float c, float d, float u) noexcept
{
    // Gives b at u = 0 and c at u = 1, so neighbouring segments join. In between it can overshoot:
    // 0, 1, 1, 0 at u = 0.5 gives 1.125, so callers clamp the result.
    return b + 0.5f * u * (c - a + u * (2.0f * a - 5.0f * b + 4.0f * c - d + u * (3.0f * (b - c) + d - a)));
}

// Band i of a spectrum, extended linearly beyond its ends.
float bandAt (const float* v, int count, int i) noexcept
{
    // With one band there is no neighbour to extend from, and v[1] below would read past the end.
    if (count == 1)
        return v[0];
    // Continues the slope of the first two bands: -60 and -62 give -58. The step is the same
    // however far i lies outside. paintSpectrum asks for indices from -1 to count + 1.
    if (i < 0)
        return 2.0f * v[0] - v[1];
    if (i >= count)
        return 2.0f * v[count - 1] - v[count - 2];
    return v[i];
}

// Fine spectrum bars over A: every second pixel column interpolates the bands; the colour
// brightens where the output rises over the input.
void paintSpectrum (juce::Graphics& g, Rect A, const float* out, const float* in, int count, juce::Colour c,
                    float floorDb)
{
    if (count < 1 || ! positive (A))
        return;
    const float bandWidth = A.getWidth() / (float) count;
    const juce::Colour bright = brightened (c, 0.82f);
    const float bottom = A.getBottom();
    // Starting on a whole pixel and stepping by 2 gives bars one pixel wide with a one pixel gap.
    // The end condition keeps the last bar inside A.
    for (float x = std::ceil (A.getX()); x <= A.getX() + A.getWidth() - 1.0f; x += 2.0f)
    {
        // Position in units of bands, with whole numbers at the band centres. With bands 5 pixels
        // wide, the pixel 12 to the right of the edge gives 12.5 / 5 - 0.5 = 2, the centre of band
        // 2. The clamp holds the end values across the outer half bands.
        const float t = clampTo ((x + 0.5f - A.getX()) / bandWidth - 0.5f, 0.0f, (float) (count - 1));
        const int i = (int) std::floor (t);
        const float u = t - (float) i;
        const auto at = [&] (int j) { return bandAt (out, count, j); };
        const auto diff = [&] (int j) { return bandAt (out, count, j) - bandAt (in, count, j); };
        const float p = catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), u);
        const float q = catmullRom (diff (i - 1), diff (i), diff (i + 1), diff (i + 2), u);
        // Maps floorDb to 0 and 0 dB to the full height, so with a floor of -90 a level of -45 dB
        // fills half. floorDb has to be negative.
        const float D = A.getHeight() * clamp01 ((p - floorDb) / -floorDb);
        if (D < 0.5f)
            continue;
        // q is output minus input in dB. A cut or no change keeps the plain colour, +3 dB goes
        // halfway to the bright one and +6 dB reaches it.
        const juce::Colour colour = c.interpolatedWith (bright, clamp01 (q / 6.0f));
        // The bar's top pixel row. The small offset absorbs float error: a top at 20.0005 stays on
        // row 20 and does not drop to 21.
        const float T = std::ceil (bottom - D - 0.001f);
        if (bottom > T + 1.0f)
        {
            g.setGradientFill (juce::ColourGradient (colour.withMultipliedAlpha (0.85f), x, T,
                                                     colour.withMultipliedAlpha (0.22f), x, bottom, false));
            g.fillRect (x, T + 1.0f, 1.0f, bottom - T - 1.0f);
        }
        g.setColour (colour);
        g.fillRect (x, T, 1.0f, 1.0f);
        // The part of the row above that the true height covers. A top at 20.3 gives T = 21 and j
        // = 0.7, so row 20 is drawn at 70 % alpha and the bar moves smoothly between whole pixels.
        const float j = T - (bottom - D);
        if (j > 0.02f && T - 1.0f >= A.getY())
        {
            g.setColour (colour.withMultipliedAlpha (std::min (j, 1.0f)));
            g.fillRect (x, T - 1.0f, 1.0f, 1.0f);
        }
    }
}

// Every frame of a channel pair as a small square: across = side, up = mid.
void paintStereometer (juce::Graphics& g, const float* frames, int count, int pair, Rect S, juce::Colour colour,
                       float alpha)
{
    if (count <= 0 || ! positive (S))
        return;
    // One over the square root of 2, which makes mid and side a plain 45 degree rotation of left
    // and right.
    constexpr float k = 0.70710677f;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // A frame is four floats: input left and right, then output left and right. pair is
        // therefore 0 for the input and 2 for the output.
        const float l = frames[i * 4 + pair], r = frames[i * 4 + pair + 1];
        largest = std::max ({ largest, std::abs ((l + r) * k), std::abs ((l - r) * k) });
    }
    // Scales the cloud to its own largest value, but by no more than 4. A peak of 0.1 thus reaches
    // 0.4 of the half size, and quiet signals still look small.
    const float s = 1.0f / std::max (0.25f, largest);
    juce::Path dots;
    for (int i = 0; i < count; ++i)
    {
        const float l = frames[i * 4 + pair], r = frames[i * 4 + pair + 1];
        const float mid = (l + r) * k, side = (l - r) * k;
        const float x = S.getX() + S.getWidth() / 2.0f + (S.getWidth() / 2.0f - 2.0f) * clampTo (side * s, -1.0f, 1.0f) - 0.6f;
        const float y = S.getY() + S.getHeight() / 2.0f - (S.getHeight() / 2.0f - 2.0f) * clampTo (mid * s, -1.0f, 1.0f) - 0.6f;
        dots.addRectangle (x, y, 1.2f, 1.2f);
    }
    // The squares are filled as one path, so where they overlap the alpha does not add up.
    g.setColour (withAlpha (colour, alpha));
    g.fillPath (dots);
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace

//==============================================================================
// Analysis when frames are taken.

void FeedPanel::bandLevels (int pair, int frames, int bands, float loHz, float hiHz, bool logarithmic, float* out)
{
    // One transform serves every panel: its tables are only read.
    static const juce::dsp::FFT fft (fftOrder);
    // JUCE's real transform needs twice fftSize floats, as it writes its complex result over the
    // input. The clearing matters too: frames past m act as zero padding.
    fftWork.assign ((size_t) fftSize * 2, 0.0f);
    const int m = juce::jlimit (0, fftSize, std::min (frames, maxScopeFrames));
    double windowSum = 0.0;
    for (int i = 0; i < m; ++i)
    {
        // A Hann window over the m frames taken, not over fftSize, so the data falls to zero
        // before the padding begins. The max avoids dividing by zero for a single frame.
        const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) std::max (m - 1, 1));
        const float* f = scopeDisplay.data() + (size_t) i * 4 + (size_t) pair;
        // The pair is averaged to mono, so content in opposite phase cancels and does not show in
        // the spectrum.
        fftWork[(size_t) i] = 0.5f * (f[0] + f[1]) * w;
        windowSum += w;
    }
    // The second argument limits the result to the non-negative frequencies, which is why the bin
    // indices below stay under fftSize / 2.
    fft.performRealOnlyForwardTransform (fftWork.data(), true);
    // Undoes the window's gain: a sine of amplitude 1 centred on a bin has magnitude windowSum / 2
    // and so reads 0 dB.
    const double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    // An unset or implausible rate falls back to 44100, which also keeps the bin formulas from
    // dividing by zero.
    const float sr = snapshot.sampleRate >= 1000.0f ? snapshot.sampleRate : 44100.0f;
    const auto power = [this] (int bin) {
        const double re = fftWork[(size_t) bin * 2], im = fftWork[(size_t) bin * 2 + 1];
        return re * re + im * im;
    };
    for (int k = 0; k < bands; ++k)
    {
        double lo, hi;
        if (logarithmic)
        {
            // Equal frequency ratios per band, so loHz must be above 0. With 72 bands from 20 Hz
            // to 20 kHz each is about 10 % wide.
            lo = loHz * std::pow ((double) hiHz / loHz, (double) k / bands);
            hi = loHz * std::pow ((double) hiHz / loHz, (double) (k + 1) / bands);
        }
        else
        {
            // Equal widths in Hz, which permits a range starting at 0 as the resonator's free mode
            // uses.
            lo = loHz + (hiHz - loHz) * (double) k / bands;
            hi = loHz + (hiHz - loHz) * (double) (k + 1) / bands;
        }
        // Bins whose centres lie inside the band, found by rounding inward. A narrow band may hold
        // none: at 44100 Hz the band from 22.0 to 24.2 Hz gives first = 2 and last = 1, and then
        // takes the bin nearest its geometric centre, bin 1.
        const int first = (int) std::ceil (lo * fftSize / sr);
        const int last = std::min ((int) std::floor (hi * fftSize / sr), fftSize / 2 - 1);
        // Keeps the strongest bin and not the sum, so a single tone reads the same level in a wide
        // band as in a narrow one.
        double P = 0.0;
        if (first <= last)
            for (int b = std::max (first, 0); b <= last; ++b)
                P = std::max (P, power (b));
        else
            P = power (juce::jlimit (1, fftSize / 2 - 1, (int) std::lround (std::sqrt (lo * hi) * fftSize / sr)));
        // Silence is handled apart because log10 of 0 is minus infinity; -120 dB is the floor for
        // either case.
        out[k] = P > 0.0 ? (float) std::max (10.0 * std::log10 (P * scale * scale), -120.0) : -120.0f;
    }
}

// The band counts 40, 72 and 96 appear again in computeLiveDigest and paintLivePicture and have to
// change together with them.
void FeedPanel::computeSpectra()
{
    const int k = visualKind();
    const int m = std::min (framesShown, fftSize);
    if (k == visual::exciter)
    {
        bandLevels (0, m, 40, 200.0f, 20000.0f, true, exciterIn.data());
        bandLevels (2, m, 40, 200.0f, 20000.0f, true, exciterOut.data());
    }
    else if (k == visual::eq)
    {
        bandLevels (0, m, 72, 20.0f, 20000.0f, true, eqIn.data());
        bandLevels (2, m, 72, 20.0f, 20000.0f, true, eqOut.data());
    }
    else if (k == visual::resonator)
    {
        // The negated test sends a NaN to the tuned side. The threshold is the one the tooltips in
        // FeedHelp.cpp use, so text and axis agree.
        const bool tuned = ! (snapshot.p9 >= 0.5f);
        if (tuned)
            bandLevels (0, m, 96, 30.0f, 10000.0f, true, resonatorIn.data());
        else
            bandLevels (0, m, 96, 0.0f, scene.data.freeAxisHz, false, resonatorIn.data());
    }
}

// Sums products over the shown frames. Identical channels give a correlation of 1, inverted ones
// -1.
void FeedPanel::measureOutputPair()
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (int i = 0; i < framesShown; ++i)
    {
        const double l = scopeDisplay[(size_t) i * 4 + 2], r = scopeDisplay[(size_t) i * 4 + 3];
        lr += l * r;
        ll += l * l;
        rr += r * r;
    }
    // A nearly silent channel has no meaningful correlation and would divide by about zero, so it
    // reports 0. The limit catches rounding just past 1.
    outputCorrelation = ll <= 1.0e-12 || rr <= 1.0e-12 ? 0.0f : (float) juce::jlimit (-1.0, 1.0, lr / std::sqrt (ll * rr));
    const auto level = [this] (double sum) {
        // Mean power in dB: a steady 0.5 gives about -6, a full-scale sine about -3, and silence
        // is pinned to -100.
        return framesShown > 0 && sum > 0.0 ? (float) (10.0 * std::log10 (sum / framesShown)) : -100.0f;
    };
    outputLevelDb = { level (ll), level (rr) };
}

// Entry point of the live analysis. framesShown has to be set first because the analysis reads it,
// and the digest comes last because it reads the results. With no frames the old results stay
// stored, but framesShown = 0 stops paintLivePicture from drawing them.
void FeedPanel::takeFrames (int count)
{
    // At a visualsLevel other than 0 frames are treated as absent, which skips the analysis and
    // takes down a picture still on show.
    if (visualsLevel != 0)
        count = 0;
    framesShown = juce::jlimit (0, maxScopeFrames, count);
    const int k = visualKind();
    if (count > 0)
    {
        // New frames cancel a fade in progress. A time of 1 is the fully visible end of the scale
        // that the crush picture uses.
        fadeBack = false;
        fadeBackTime = 1.0f;
        liveLevel = crushLevel (lastFrame);
        livePhase = crushPhase (lastFrame);
        computeSpectra();
        // Seeds the noise grains, so they change with each batch of frames and hold still when the
        // panel repaints in between.
        if (k == visual::degradeCrush)
            ++crushFrames;
        // Turns the reels by 0.45 radians per batch, about 14 batches a turn, so their speed
        // follows how often frames arrive. The wrap keeps the float precise.
        if (k == visual::degradeTape)
            reelPhase = std::fmod (reelPhase + 0.45f, juce::MathConstants<float>::twoPi);
        if (k == visual::utility || k == visual::freqShift)
            measureOutputPair();
    }
    const uint64_t digest = computeLiveDigest();
    // Going from live to no frames also changes the digest, to 0, so the last picture is cleared
    // by one final repaint.
    if (digest != liveDigest)
    {
        liveDigest = digest;
        const auto area = liveRepaintArea();
        if (! area.isEmpty())
            repaint (area);
    }
}

uint64_t FeedPanel::computeLiveDigest() const noexcept
{
    // 0 is reserved for nothing shown; the return at the end turns a hash of 0 into 1 to keep it
    // so.
    if (framesShown <= 0)
        return 0;
    Digest d;
    d.add (framesShown);
    // Adds the level in steps of 1 / weight dB and the difference between neighbours in steps of 6
    // dB. With weight 1, a move from -40.2 to -40.4 goes unnoticed and saves a repaint; weight 0.5
    // makes the steps 2 dB.
    const auto spectrum = [&d] (const float* v, int n, float weight) {
        for (int i = 0; i < n; ++i)
        {
            d.add (nearest (clampTo (v[i], -120.0f, 12.0f) * weight));
            if (i > 0)
                d.add (nearest ((v[i] - v[i - 1]) / 6.0f));
        }
    };
    switch (visualKind())
    {
        // The input counts as well, because the bars take their colour from output minus input.
        case visual::eq:
            spectrum (eqIn.data(), 72, 1.0f);
            spectrum (eqOut.data(), 72, 1.0f);
            break;
        case visual::exciter:
            spectrum (exciterIn.data(), 40, 1.0f);
            spectrum (exciterOut.data(), 40, 1.0f);
            break;
        case visual::resonator: spectrum (resonatorIn.data(), 96, 0.5f); break;
        // crushFrames grows with each batch, so this picture repaints whenever frames arrive.
        case visual::degradeCrush:
            d.add (nearest (livePhase * 256.0f));
            d.add ((int64_t) crushFrames);
            d.add (nearest (clamp01 (liveLevel) * 256.0f));
            break;
        case visual::degradeTape: d.add (nearest (reelPhase * 100.0f)); break;
        default:
            // Samples every fourth frame of the output pair in steps of 1/64, enough to notice a
            // moving signal at a quarter of the cost.
            for (int i = 0; i < framesShown; i += 4)
                for (int c = 2; c < 4; ++c)
                    d.add (nearest (clampTo (scopeDisplay[(size_t) i * 4 + (size_t) c], -4.0f, 4.0f) * 64.0f));
            break;
    }
    return d.h == 0 ? 1 : d.h;
}

//==============================================================================
// Painting.

int FeedPanel::waveStart (int pair, int m) const noexcept
{
    const auto mid = [this, pair] (int i) {
        return 0.5f * (scopeDisplay[(size_t) i * 4 + (size_t) pair] + scopeDisplay[(size_t) i * 4 + (size_t) pair + 1]);
    };
    // Looks for the first upward zero crossing of the mono mix, so a steady tone starts at the
    // same phase each time and stands still. The bound keeps m frames available after the start:
    // with 600 frames and m = 512 it searches 1 to 87.
    for (int i = 1; i < framesShown - m; ++i)
        if (mid (i - 1) <= 0.0f && mid (i) > 0.0f)
            return i;
    // Without a crossing the newest m frames are used, or frame 0 when there are no more than m.
    return std::max (framesShown - m, 0);
}

// Does not look at framesShown, so the reels remain visible, at their last angle, when no frames
// come in.
void FeedPanel::paintReels (juce::Graphics& g)
{
    const auto& d = scene.data;
    if (visualKind() == visual::degradeTape && positive (d.reelBox))
    {
        const Rect B = d.reelBox;
        // The cast selects the overload that takes alpha as 0..255; the other one takes a float in
        // 0..1.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 184));
        g.fillRoundedRectangle (B, 3.0f);
        g.setColour (inkDim.withAlpha ((juce::uint8) 115));
        g.drawRoundedRectangle (B.reduced (0.5f), 3.0f, 0.8f);
        const float r = 0.36f * B.getHeight();
        g.setColour (accent.withAlpha ((juce::uint8) 217));
        for (float at : { 0.28f, 0.72f })
        {
            const juce::Point<float> c (B.getX() + B.getWidth() * at, B.getCentreY());
            g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.1f);
            for (int j = 0; j < 3; ++j)
            {
                // Three spokes 120 degrees apart. As y grows downward, a growing phase turns them
                // clockwise.
                const float angle = (float) j * juce::MathConstants<float>::twoPi / 3.0f + reelPhase;
                g.drawLine (c.x, c.y, c.x + 0.92f * r * std::cos (angle), c.y + 0.92f * r * std::sin (angle), 1.0f);
            }
            g.fillEllipse (c.x - 1.6f, c.y - 1.6f, 3.2f, 3.2f);
        }
    }

}

void FeedPanel::paintLivePicture (juce::Graphics& g)
{
    const int k = visualKind();
    const auto& d = scene.data;
    const Rect A = d.liveArea;
    const float* frames = scopeDisplay.data();

    // liveArea must have a size even for the resonator, which draws into its own resPlot.
    if (framesShown <= 0 || ! positive (A))
        return;

    switch (k)
    {
        case visual::eq:
        {
            // The state is restored at the closing brace of the case, so the clip does not leak
            // into later painting.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (A.getSmallestIntegerContainer());
            // While the fade runs the bars go into one layer and fade as a whole. The layer has to
            // end before the clip state is restored.
            const bool layer = eqFade;
            if (layer)
                g.beginTransparencyLayer (smoothstep (eqFadeTime));
            paintSpectrum (g, A, eqOut.data(), eqIn.data(), 72, accent, -90.0f);
            if (layer)
                g.endTransparencyLayer();
            break;
        }

        case visual::exciter:
        {
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (A.getSmallestIntegerContainer());
            paintSpectrum (g, A, exciterOut.data(), exciterIn.data(), 40, accent, -72.0f);
            break;
        }

        case visual::utility:
        {
            if (A.getWidth() >= 8.0f && A.getHeight() >= 8.0f)
            {
                const float side = A.getHeight();
                const Rect S { A.getCentreX() - side / 2.0f, A.getY(), side, side };
                // The input goes first so the output lies on top. Each cloud is scaled by its own
                // peak, so their sizes do not compare the two levels.
                paintStereometer (g, frames, framesShown, 0, S, inkDim, 0.18f);
                paintStereometer (g, frames, framesShown, 2, S, accent, 0.5f);
            }
            const float c = outputCorrelation;
            const Rect bar = d.stereoRects[0];
            if (! bar.isEmpty() && c != 0.0f)
            {
                // The bar grows from the centre: a correlation of 0.5 on a 100 pixel bar fills 25
                // pixels to the right, -0.5 the same to the left in the second accent.
                const float w = std::abs (c) * bar.getWidth() / 2.0f;
                g.setColour (c >= 0.0f ? accent : accent2);
                g.fillRect (c > 0.0f ? bar.getCentreX() : bar.getCentreX() - w, bar.getY(), w, bar.getHeight());
            }
            for (int ch = 0; ch < 2; ++ch)
            {
                const Rect r = d.stereoRects[(size_t) ch + 1];
                // Maps -30 to +6 dB onto the bar, so -12 dB fills half. Rectangle 0 belongs to the
                // correlation, 1 and 2 to the left and right levels.
                const float w = clamp01 ((outputLevelDb[(size_t) ch] + 30.0f) / 36.0f) * r.getWidth();
                if (! r.isEmpty() && w > 0.0f)
                {
                    g.setColour (accent);
                    g.fillRect (r.getX(), r.getY(), w, r.getHeight());
                }
            }
            break;
        }

        case visual::freqShift:
        {
            // Leaves 5 pixels at the foot for the correlation bar and its centre mark.
            const float side = std::max (A.getHeight() - 5.0f, 0.0f);
            paintStereometer (g, frames, framesShown, 2, { A.getCentreX() - side / 2.0f, A.getY(), side, side }, accent, 0.5f);
            const float centre = A.getX() + 1.0f + (A.getWidth() - 2.0f) / 2.0f;
            const float w = outputCorrelation * (A.getWidth() - 2.0f) / 2.0f;
            if (w != 0.0f)
            {
                g.setColour (outputCorrelation >= 0.0f ? accent : accent2);
                // w is negative for opposite phase; taking the smaller x and the absolute width
                // keeps the rectangle valid.
                g.fillRect (std::min (centre, centre + w), A.getBottom() - 3.0f, std::abs (w), 3.0f);
            }
            g.setColour (inkLight);
            g.fillRect (centre, A.getBottom() - 4.0f, 1.0f, 5.0f);
            break;
        }

        case visual::degradeTape:
        {
            const int m = std::min (framesShown, 512);
            // The start is found on the input and used for both waves, so any timing difference
            // between them stays visible.
            const int start = waveStart (0, m);
            float peak = 0.0f;
            for (int j = 0; j < m; ++j)
                peak = std::max (peak, std::abs (0.5f * (frames[(start + j) * 4] + frames[(start + j) * 4 + 1])));
            // Near silence the gain below would blow up noise or divide by zero, so no wave is
            // drawn.
            if (peak < 1.0e-5f)
                break;
            // Taken from the input's peak and applied to both waves, so a louder output draws
            // taller. The input peak rises 0.26 of the height above the centre line at 0.62.
            const float gain = 0.26f / peak;
            juce::Path in, out;
            for (int j = 0; j < m; ++j)
            {
                const float* f = frames + (size_t) (start + j) * 4;
                const float x = A.getX() + (float) j * A.getWidth() / (float) std::max (m - 1, 1);
                const float yi = A.getY() + (0.62f - 0.5f * (f[0] + f[1]) * gain) * A.getHeight();
                const float yo = A.getY() + (0.62f - 0.5f * (f[2] + f[3]) * gain) * A.getHeight();
                if (j == 0)
                {
                    in.startNewSubPath (x, yi);
                    out.startNewSubPath (x, yo);
                }
                else
                {
                    in.lineTo (x, yi);
                    out.lineTo (x, yo);
                }
            }
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (A.getSmallestIntegerContainer());
            g.setColour (inkDim.withAlpha ((juce::uint8) 128));
            g.strokePath (in, roundStroke (0.9f));
            strokePathWithHalo (g, out, 1.0f, 1.3f, accent);
            break;
        }

        case visual::degradeCrush:
        {
            if (! canStartCrushDemo())
                break;
            // Opacity while fading back: 0 up to a time of 0.3, a half at 0.65, full at 1.
            const float q = fadeBack ? smoothstep ((fadeBackTime - 0.3f) / 0.7f) : 1.0f;
            if (q <= 0.0f)
                break;
            const int m = std::min (framesShown, 512);
            const int start = waveStart (2, m);
            const auto mid = [&] (int j) {
                const float* f = frames + (size_t) (start + j) * 4;
                return 0.5f * (f[2] + f[3]);
            };
            float peak = 0.0f;
            for (int j = 0; j < m; ++j)
                peak = std::max (peak, std::abs (mid (j)));
            const float e = clamp01 (liveLevel / 0.6f);
            const float f = fadeBack ? 0.25f + 0.75f * smoothstep ((fadeBackTime - 0.3f) / 0.7f) : 1.0f;
            // Dividing by the peak removes the wave's own level, and liveLevel sets the height
            // instead: 0.6 or more gives 0.44 of the area to each side, 0.15 gives 0.245. During
            // the fade f shrinks it toward a quarter. A silent wave stays a flat line.
            const float h = peak > 1.0e-5f ? (0.39f * std::sqrt (e) + 0.05f) * f / peak : 0.0f;
            juce::Path wave;
            for (int j = 0; j < m; ++j)
            {
                const float x = A.getX() + (float) j * A.getWidth() / (float) std::max (m - 1, 1);
                const float y = A.getY() + (0.5f - mid (j) * h) * A.getHeight();
                if (j == 0)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }

            // Noise grains from a generator seeded by the frame counter: the same state
            // always draws the same grains.
            std::array<juce::Path, 3> grains;
            const float p = clamp01 (snapshot.p4);
            // The grain count rises with p4: 0.5 gives 170. The next line thins it by level, so at
            // e = 0.5 a share of 0.7 leaves 119.
            const int N = p <= 0.001f ? 0 : (int) nearest (260.0f * p + 40.0f);
            const int count = (int) nearest ((float) N * clampTo (1.4f * e, 0.2f, 1.0f));
            // The unsigned wraparound is intended. The added constant matters at counter 0, since
            // a xorshift generator cannot leave the state 0.
            uint32_t state = crushFrames * 0x9E3779B1u + 0x9E3779B9u;
            const auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // 24 bits fit a float exactly, so the result lies in 0..1 and does not reach 1.
                return (float) (state & 0xFFFFFFu) / 16777216.0f;
            };
            for (int i = 0; i < count && m > 0; ++i)
            {
                // The three draws happen in this order for each grain; adding or moving one
                // changes the whole pattern.
                const float gpos = next(), v = next(), layer = next();
                const float w = 2.0f * v - 1.0f;
                const int frame = juce::jlimit (0, m - 1, (int) std::floor ((float) (m - 1) * gpos));
                // The signed square gathers grains near the wave: w = 0.5 shifts by 0.0625 p of
                // the height, w = 1 by 0.25 p. The clamp keeps them off the edges.
                const float y = std::floor (A.getY() + A.getHeight() * clampTo (std::abs (w) * w * 0.25f * p + 0.5f - mid (frame) * h, 0.02f, 0.98f));
                const float x = std::floor (A.getX() + A.getWidth() * gpos);
                // Splits the grains roughly 45, 35 and 20 % over three paths, so three fills cover
                // them, the brightest having the fewest.
                grains[layer < 0.45f ? 0 : layer < 0.8f ? 1 : 2].addRectangle (x, y, 1.0f, 1.0f);
            }

            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (A.getSmallestIntegerContainer());
            const float depth = clamp01 (snapshot.p3);
            if (depth > 0.001f)
            {
                // A point about every 0.4 pixels, 500 for a width of 200, keeps fast cycles
                // smooth.
                const int c = std::max (8, (int) (A.getWidth() / 0.4f));
                const float cycles = crushToneCycles (snapshot.p2);
                juce::Path am;
                for (int i = 0; i <= c; ++i)
                {
                    const float x = A.getX() + A.getWidth() * (float) i / (float) c;
                    const float y = A.getY()
                                    + (0.5f - std::sin (juce::MathConstants<float>::twoPi * ((float) i / (float) c * cycles + livePhase)) * 0.47f * depth)
                                          * A.getHeight();
                    if (i == 0)
                        am.startNewSubPath (x, y);
                    else
                        am.lineTo (x, y);
                }
                g.setColour (withAlpha (inkDim, 0.62f * q));
                g.strokePath (am, roundStroke (1.0f));
            }
            const float layerAlpha[] = { 0.35f, 0.55f, 0.8f };
            for (int i = 0; i < 3; ++i)
            {
                g.setColour (withAlpha (accent, layerAlpha[i] * q));
                g.fillPath (grains[(size_t) i]);
            }
            // Drawn last so the wave stays above the grains and the AM curve.
            strokePathWithHalo (g, wave, q, 1.3f, accent);
            break;
        }

        case visual::resonator:
        {
            const Rect R = d.resPlot;
            if (! positive (R))
                break;
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (R.getSmallestIntegerContainer());
            juce::Path line, area;
            // Points sit at band centres, so the filled shape starts half a band in from the left
            // edge.
            area.startNewSubPath (R.getX() + 0.5f / 96.0f * R.getWidth(), R.getBottom());
            for (int i = 0; i < 96; ++i)
            {
                const float x = R.getX() + ((float) i + 0.5f) / 96.0f * R.getWidth();
                // Maps -84 to 0 dB onto the plot height, so -42 dB lies in the middle.
                const float y = R.getBottom() - clamp01 ((resonatorIn[(size_t) i] + 84.0f) / 84.0f) * R.getHeight();
                area.lineTo (x, y);
                if (i == 0)
                    line.startNewSubPath (x, y);
                else
                    line.lineTo (x, y);
            }
            area.lineTo (R.getRight(), R.getBottom());
            area.closeSubPath();
            g.setColour (inkDim.withAlpha ((juce::uint8) 51));
            g.fillPath (area);
            g.setColour (inkDim.withAlpha ((juce::uint8) 140));
            // The outline is a separate open path; stroking the closed area would also draw its
            // bottom and sides.
            g.strokePath (line, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            break;
        }

        default: break;
    }
}
} // namespace varn::fxfeed
