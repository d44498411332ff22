/*
 * Keeps one effect picture current: it builds a scene from the snapshot and size, layers live data
 * over it and paints the result. Scope frames and echo hits are pushed in from outside, and
 * tickAnimations moves fades, pings, history marks and the marker glide forward by the elapsed
 * time. Small digests of what is visible decide whether an echo change is worth a repaint. The
 * visual kind gates nearly every path, so a rebuild that changes the kind must also drop state
 * that belonged to the old one. Label boxes are placed in index order, and both the badge and the
 * painting rely on that same order.
 */
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxMappings.h"

#include <algorithm>
#include <cmath>

namespace varn::fxfeed
{
namespace
{
// A NaN comes out as 0: both comparisons fail, so min passes the NaN on and max keeps its first
// argument.
float clamp01 (float v) noexcept { return std::max (0.0f, std::min (v, 1.0f)); }

// Eases from 0 to 1 with a flat slope at both ends, and holds those values outside the range. For
// example 0.25 gives 0.0625 * 2.5 = 0.15625.
float smoothstep (float x) noexcept
{
    const float t = clamp01 (x);
    return t * t * (3.0f - 2.0f * t);
}

// These range tests depend on the order of the visual enumerators: a value inserted between delay
// and reverbFileIr becomes an echo kind too.
bool isEchoKind (int k) noexcept { return k >= visual::delay && k <= visual::reverbFileIr; }
bool isReverbKind (int k) noexcept { return k >= visual::reverb && k <= visual::reverbFileIr; }

// A 64-bit FNV-1a-style running hash of 32-bit values.
struct Digest
{
    uint64_t h = 0x14650fb0739d0383ull;
    void add (uint32_t v) noexcept
    {
        h ^= v;
        h *= 0x100000001b3ull;
    }
    // Keeps the low 32 bits only. Values from nearest stay below 1e9 in size, so they lose nothing
    // here.
    void addInt (int64_t v) noexcept { add ((uint32_t) (int32_t) v); }
    // Zero is reserved for "nothing shown", so a hash that happens to be 0 is reported as 1.
    uint64_t result() const noexcept { return h == 0 ? 1 : h; }
};

int64_t nearest (float v) noexcept
{
    const float r = std::nearbyint (v);
    // NaN, infinities and huge values fail this test and become 0, which avoids a float-to-integer
    // conversion that would be undefined.
    return std::abs (r) < 1.0e9f ? (int64_t) r : 0;
}

const juce::Colour badgeInk { 0xFFA59E98 };

// How bright a ping flashes over a repeat at time t (seconds after the hit).
float flashAt (float age, float t, float width) noexcept
{
    const float u = age - t;
    if (u < 0.0f)
        return 0.0f;
    if (u < 0.012f)
        return u / 0.012f;
    const float rest = u - 0.012f;
    // Also keeps a zero width from reaching the division below.
    if (rest >= width)
        return 0.0f;
    return 1.0f - smoothstep (rest / width);
}
} // namespace

FeedPanel::FeedPanel()
    : scopeDisplay ((size_t) maxScopeFrames * 4, 0.0f),
      scopeIncoming ((size_t) maxScopeFrames * 4, 0.0f)
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
}

FeedPanel::~FeedPanel() = default;

//==============================================================================
void FeedPanel::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightClick)
        onRightClick();
}

void FeedPanel::resized() { rebuildScene(); }

void FeedPanel::rebuildScene()
{
    scene = buildFeedScene (snapshot, { 0.0f, 0.0f, (float) getWidth(), (float) getHeight() }, leftLimit);
    // paint compares only the item count and the scale, so a new scene with as many items as the
    // last would be drawn with stale strokes if these stayed.
    outlines.clear();
    const int k = visualKind();
    // Each fade belongs to one kind of picture. After a change of kind it is cancelled here, so it
    // cannot go on over a different scene.
    if (fadeBack && k != visual::degradeCrush)
    {
        fadeBack = false;
        fadeBackTime = 1.0f;
    }
    if (eqFade && k != visual::eq)
    {
        eqFade = false;
        eqFadeTime = 1.0f;
    }
    // A switch between two echo kinds keeps its pings; their ages are simply read against the new
    // scene.
    if (! isEchoKind (k) && (pingCount > 0 || echoInitialised))
        clearEchoes();
    recomputeLiveMarks();
}

//==============================================================================
void FeedPanel::setVisualsLevel (int level)
{
    level = juce::jlimit (0, 2, level);
    if (level == visualsLevel)
        return;
    visualsLevel = level;
    // Level 2 drops every live value. Level 1 drops only the echoes, fades and gain history, and
    // leaves the markers in place. Going to level 0 needs no clearing.
    if (level == 2)
        clearLiveState();
    else if (level == 1)
    {
        clearEchoes();
        stopDemoAnimations();
        curveMarks.fill (0);
        curveMarkClock = 0.0f;
    }
    repaint();
}

void FeedPanel::pushScopeFrames (int n)
{
    n = juce::jlimit (0, maxScopeFrames, n);
    if (visualKind() == visual::degradeCrush)
    {
        float b = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float* f = scopeIncoming.data() + (size_t) i * 4;
            // The peak is taken from the mono sum of the output pair, so channels in opposite
            // phase cancel: 0.5 and -0.5 count as silence.
            b = std::max (b, std::abs ((f[2] + f[3]) * 0.5f));
        }
        // Two thresholds give hysteresis. With a running peak of 0.5 the wave counts as quiet
        // below 0.1, but must then reach 0.175 to count as live again, so a level near the limit
        // does not flicker between pictures.
        const float factor = quiet || fadeBack ? 0.35f : 0.2f;
        // With a running peak of 0 this can't be true, so the first frames after a reset are taken
        // as live.
        if (b < runningPeak * factor)
        {
            // Falling quiet: the picture freezes and fades back to the model once enough
            // of the live wave has been seen; until then the live picture follows.
            if (quiet || fadeBack)
                return;
            if (canStartCrushDemo())
            {
                fadeBack = true;
                fadeBackTime = 1.0f;
                quiet = true;
                return;
            }
        }
        quiet = false;
        // The reference falls by at most a tenth per push and rises at once, so one short dip is
        // still measured against the recent loud level.
        runningPeak = std::max (runningPeak * 0.9f, b);
    }
    std::copy (scopeIncoming.begin(), scopeIncoming.begin() + (ptrdiff_t) n * 4, scopeDisplay.begin());
    takeFrames (n);
}

juce::Rectangle<int> FeedPanel::liveRepaintArea() const noexcept
{
    const int k = visualKind();
    if (k != visual::eq && k != visual::utility && k != visual::degradeCrush && k != visual::exciter
        && k != visual::freqShift && k != visual::degradeTape && k != visual::resonator)
        return {};
    Rect r = scene.data.liveArea;
    // The stereo rectangles lie outside liveArea in the data, so the utility picture needs the
    // union of them all.
    if (k == visual::utility)
        for (const auto& s : scene.data.stereoRects)
            if (! s.isEmpty())
                r = r.isEmpty() ? s : r.getUnion (s);
    if (r.isEmpty())
        return {};
    const Rect panel { 0.0f, 0.0f, (float) getWidth(), (float) getHeight() };
    // The 4 pixel margin is cut at the panel edge first; the last pixel is added afterwards, so
    // the result may reach one pixel past the panel.
    return r.expanded (4.0f).getIntersection (panel).expanded (1.0f).getSmallestIntegerContainer();
}

// An empty rectangle means the area is unknown and repaints the whole panel, rather than nothing.
void FeedPanel::repaintArea (Rect r)
{
    if (r.isEmpty())
        repaint();
    else
        repaint (r.getSmallestIntegerContainer());
}

//==============================================================================
void FeedPanel::clearEchoes()
{
    pingCount = 0;
    echoSlot = -1;
    echoInitialised = false;
    echoReader = {};
    echoDigest = 0;
}

void FeedPanel::pullEchoEvents (const palix::FxFeed& feed, int sourceSlot)
{
    if (! isEchoKind (visualKind()) || visualsLevel != 0)
        return;
    std::array<palix::FxFeed::EventReader::Hit, palix::FxFeed::eventRingSize> hits;
    // The first read after a reset or a slot change only positions the reader, and its hits are
    // dropped. Pings already showing from the former slot stay until they age out.
    if (! echoInitialised || sourceSlot != echoSlot)
    {
        echoReader = {};
        echoReader.read (feed, sourceSlot, hits.data()); // starts at the published count
        echoSlot = sourceSlot;
        echoInitialised = true;
        return;
    }
    const int n = echoReader.read (feed, sourceSlot, hits.data());
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        // Written as a negation so that a NaN level is skipped along with zero and negative ones.
        if (! (hits[(size_t) i].level > 0.0f))
            continue;
        // When full, the oldest ping is shifted out, which keeps the array ordered oldest first.
        if (pingCount == maxPings)
        {
            std::move (pings.begin() + 1, pings.end(), pings.begin());
            --pingCount;
        }
        // The fresh flag makes the next tick skip ageing once, so the hit is first shown at the
        // age the reader reported.
        pings[(size_t) pingCount++] = { hits[(size_t) i].ageSeconds, std::min (1.0f, hits[(size_t) i].level), true };
        ++pingSerial;
    }
    refreshEchoPicture();
}

// Sixty percent of the spacing between repeats, held between 0.08 and 0.2 s. A gap of 0.25 gives
// 0.15, a gap of 0.1 is raised to 0.08 and a gap of 0.5 is cut to 0.2. Without repeats the default
// gap gives 0.12.
float FeedPanel::flashWidth() const noexcept
{
    const auto& r = scene.data.repeats;
    float gap = 0.2f;
    if (r.size() >= 2)
        gap = r[1].seconds - r[0].seconds;
    else if (r.size() == 1)
        gap = r[0].seconds;
    return std::max (0.08f, std::min (0.6f * gap, 0.2f));
}

// How long a ping can still light something. For a delay that is the last repeat plus its whole
// flash: repeats at 0.25, 0.5 and 0.75 s give 0.15 + 0.75 + 0.012 = 0.912 s.
float FeedPanel::pingSpan() const noexcept
{
    const int k = visualKind();
    if (k == visual::delay)
        return flashWidth() + (scene.data.repeats.empty() ? 0.0f : scene.data.repeats.back().seconds) + 0.012f;
    if (isReverbKind (k))
        return scene.data.colLevel.empty() ? 0.0f : scene.data.decaySpan;
    return 0.0f;
}

float FeedPanel::repeatIntensity (const RepeatRecord& repeat, bool right) const noexcept
{
    const float width = flashWidth();
    float sum = 0.0f;
    for (int i = 0; i < pingCount; ++i)
        sum += flashAt (pings[(size_t) i].age, repeat.seconds, width) * pings[(size_t) i].level;
    // Overlapping flashes are limited before the channel gain is applied, so a dense run of hits
    // cannot lift a repeat above its own gain.
    return std::min (1.0f, sum) * (right ? repeat.rightGain : repeat.leftGain);
}

bool FeedPanel::reverbPingAt (const EchoPing& ping, float& position, float& envelope) const noexcept
{
    const auto& data = scene.data;
    const float span = data.decaySpan, age = ping.age;
    const auto& times = data.decayTimes;
    // The negated comparison also rejects a NaN age.
    if (data.colLevel.empty() || times.empty() || ! (age >= 0.0f) || age > span)
        return false;
    // The fractional column of the age among the ascending column times.
    float index = 0.0f;
    const auto upper = std::upper_bound (times.begin(), times.end(), age);
    if (upper == times.end())
        index = (float) times.size() - 1.0f;
    else if (upper != times.begin())
    {
        // upper is the first column later than the age, so the age lies between j - 1 and j. Times
        // 0, 0.1 and 0.3 with age 0.2 give j = 2 and index 1.5. Equal neighbouring times take the
        // lower column instead of dividing by zero.
        const auto j = (size_t) (upper - times.begin());
        const float t0 = times[j - 1], t1 = times[j];
        index = (float) (j - 1) + (t1 > t0 ? (age - t0) / (t1 - t0) : 0.0f);
    }
    // Columns are one pixel wide, and the half puts the position at a column's centre.
    position = data.decayPlot.getX() + 0.5f + index;
    // Fades in over 15 ms and out over the last 15 percent of the span. With a span of 2 s the
    // ping is at full level until 1.7, at half at 1.85 and gone at 2.
    envelope = ping.level * clamp01 (age / 0.015f) * (1.0f - smoothstep ((age - 0.85f * span) / (0.15f * span)));
    return true;
}

// Hashes brightness in steps of 1/64 and reverb position in steps of 1/8 pixel, so movement too
// small to see leaves the digest unchanged. Both must follow the same formulas as the drawn
// values, which is why the shared helpers are used.
uint64_t FeedPanel::computeEchoDigest() const noexcept
{
    if (pingCount == 0)
        return 0;
    Digest d;
    if (visualKind() == visual::delay)
        for (const auto& rep : scene.data.repeats)
        {
            d.addInt (nearest (64.0f * repeatIntensity (rep, true)));
            d.addInt (nearest (64.0f * repeatIntensity (rep, false)));
        }
    else
        for (int i = 0; i < pingCount; ++i)
        {
            float position = 0.0f, envelope = 0.0f;
            if (reverbPingAt (pings[(size_t) i], position, envelope))
            {
                d.addInt (nearest (8.0f * position));
                d.addInt (nearest (64.0f * envelope));
            }
        }
    return d.result();
}

void FeedPanel::refreshEchoPicture()
{
    const uint64_t digest = computeEchoDigest();
    // When the last ping goes, the digest drops from non-zero to 0, which still counts as a change
    // and gives the repaint that erases it.
    if (digest == echoDigest)
        return;
    echoDigest = digest;
    const Rect x = visualKind() == visual::delay ? scene.plot : scene.data.decayPlot;
    const Rect panel { 0.0f, 0.0f, (float) getWidth(), (float) getHeight() };
    const Rect area = x.expanded (12.0f).getIntersection (panel);
    if (! area.isEmpty())
        repaint (area.getSmallestIntegerContainer());
}

//==============================================================================
bool FeedPanel::isAnimating() const noexcept
{
    return fadeBack || eqFade || (markers.glideActive && std::abs (markers.glideTarget - markers.glideX) >= 0.5f)
           || pingCount > 0 || echoDigest != 0 || hasLiveCurveMarks();
}

Rect FeedPanel::transientMarkerBox (float x) const noexcept
{
    // Covers both dots of the pair, whose heights are valueE and valueF. With 20 and 50 the box
    // runs from 13 to 55, and horizontally from x - 8 to x + 6.
    const float e = (float) markers.valueE - 1.0f, f = (float) markers.valueF - 1.0f;
    const float top = std::min (e, f) - 6.0f, bottom = std::max (e, f) + 6.0f;
    return { x - 8.0f, top, 14.0f, bottom - top };
}

void FeedPanel::tickAnimations (float dt)
{
    if (! isAnimating())
        return;
    // A late tick advances by a quarter second at most, and a negative or NaN step counts as 0.
    dt = std::max (0.0f, std::min (dt, 0.25f));
    const int k = visualKind();

    if (fadeBack)
    {
        fadeBackTime -= 2.0f * dt;
        // The rate spans 0.5 to 100 but the drawn phase is capped at 4 cycles per second, a cap
        // reached once p2 is about 0.035.
        const float rate = 0.5f + 99.5f * clamp01 (snapshot.p2);
        livePhase = std::fmod (livePhase + std::min (rate, 4.0f) * dt, 1.0f);
        if (fadeBackTime <= 0.0f)
        {
            fadeBack = false;
            fadeBackTime = 1.0f;
            // With no frames shown, showsLivePicture turns false and the model picture takes over.
            // Another fade then needs 64 new frames first.
            framesShown = 0;
            liveDigest = 0;
        }
        else
            ++crushFrames;
        repaintArea (scene.data.liveArea);
    }

    if (eqFade)
    {
        eqFadeTime -= 4.0f * dt;
        if (eqFadeTime <= 0.0f)
        {
            eqFade = false;
            eqFadeTime = 1.0f;
            framesShown = 0;
            liveDigest = 0;
        }
        repaintArea (scene.data.liveArea);
    }

    if (pingCount > 0 || echoDigest != 0)
    {
        const float span = pingSpan();
        int kept = 0;
        for (int i = 0; i < pingCount; ++i)
        {
            // Compacts in place: kept never passes i, so no ping is overwritten before it has been
            // read.
            auto p = pings[(size_t) i];
            if (p.fresh)
                p.fresh = false;
            else
                p.age += dt;
            if (p.age <= span)
                pings[(size_t) kept++] = p;
        }
        pingCount = kept;
        refreshEchoPicture();
    }

    if (hasLiveCurveMarks())
    {
        constexpr float markPeriod = 0.033333335f;
        curveMarkClock += dt;
        bool moved = false;
        // Adds one mark per elapsed period and carries the remainder over, so the history scrolls
        // at the same speed whatever the tick rate. The longest step of 0.25 s adds 7 marks, all
        // with the current valueA.
        while (curveMarkClock >= markPeriod)
        {
            curveMarkClock -= markPeriod;
            std::move (curveMarks.begin() + 1, curveMarks.end(), curveMarks.begin());
            curveMarks.back() = (uint8_t) juce::jlimit (0, 40, markers.valueA);
            moved = true;
        }
        if (moved && ! scene.data.grHistory.isEmpty())
            repaint (scene.data.grHistory.getSmallestIntegerContainer());
    }

    if (k == visual::transient && markers.glideActive && std::abs (markers.glideTarget - markers.glideX) >= 0.5f)
    {
        // The old box is taken before the move, and the union with the new one erases the dots
        // where they were.
        const Rect before = transientMarkerBox (markers.glideX);
        // An exponential approach with a 50 ms time constant, independent of tick length: a 50 ms
        // step covers about 63 percent of the remaining distance.
        markers.glideX += (1.0f - std::exp (-dt / 0.05f)) * (markers.glideTarget - markers.glideX);
        // Snaps at the same half pixel that isAnimating tests, so the glide ends exactly on its
        // target.
        if (std::abs (markers.glideTarget - markers.glideX) < 0.5f)
            markers.glideX = markers.glideTarget;
        repaint (before.getUnion (transientMarkerBox (markers.glideX)).getSmallestIntegerContainer());
    }
}

void FeedPanel::clearLiveState()
{
    // Has to be tested before the state below is reset, or there would be nothing left to tell
    // that something was visible.
    if (markers.anyShown() || pingCount > 0 || stutterPlay.headX >= 0 || stutterPlay.captured || ringingCount > 0)
        repaint();
    markers = {};
    lastFrame = {};
    stutterPlay = {};
    ringingCount = 0;
    curveMarks.fill (0);
    curveMarkClock = 0.0f;
    clearEchoes();
    stopDemoAnimations();
}

void FeedPanel::stopDemoAnimations()
{
    // Remembered because the flag is cleared before the choice of repaint further down.
    const bool wasFading = fadeBack;
    fadeBack = false;
    fadeBackTime = 1.0f;
    eqFade = false;
    eqFadeTime = 1.0f;
    quiet = false;
    runningPeak = 0.0f;
    if (framesShown > 0 || liveDigest != 0)
        takeFrames (0); // clears the live picture and repaints its area
    else if (wasFading)
        repaint();
}

bool FeedPanel::canStartCrushDemo() const noexcept
{
    // The same 64 frames that showsLivePicture asks for, so a fade starts only from a live picture
    // that is actually on show.
    return visualKind() == visual::degradeCrush && framesShown >= 64 && ! scene.data.liveArea.isEmpty();
}

bool FeedPanel::hasLiveCurveMarks() const noexcept
{
    if (visualKind() != visual::dynamics || visualsLevel != 0)
        return false;
    // Stays true after the gain change ends until the old marks have scrolled out, which takes up
    // to 60 periods, or about 2 s.
    return markers.valueA > 0 || std::any_of (curveMarks.begin(), curveMarks.end(), [] (uint8_t m) { return m != 0; });
}

bool FeedPanel::showsLivePicture() const noexcept
{
    const bool liveArea = ! scene.data.liveArea.isEmpty();
    switch (visualKind())
    {
        case visual::degradeCrush:
        case visual::degradeTape: return framesShown >= 64 && liveArea;
        case visual::utility: return framesShown >= 1;
        case visual::resonator: return framesShown > 0;
        case visual::stutter: return stutterPlay.captured && stutterPlay.digest != 0;
        default: return false;
    }
}

//==============================================================================
Rect FeedPanel::labelRect (int index, const juce::String& text, const std::array<Rect, 16>& earlier) const
{
    if (text.isEmpty() || scene.area.isEmpty() || index < 0 || index >= (int) scene.labels.size())
        return {};
    const auto& label = scene.labels[(size_t) index];
    const float W = (float) getWidth(), H = (float) getHeight();
    const float w = std::ceil (labelTextWidth (text)) + 2.0f;
    const auto& a = scene.area;
    const float px = a.getX() + a.getWidth() * label.x, py = a.getY() + a.getHeight() * label.y;
    float x = px - (label.anchor < 0 ? 0.0f : label.anchor == 0 ? w / 2.0f : w);
    // Keeps 2 pixels free at each side. A label wider than the panel starts at 2 and runs over on
    // the right.
    x = x < 2.0f ? 2.0f : std::min (std::max (W - 2.0f - w, 2.0f), x);
    float y = py - 4.5f;
    y = y < 1.0f ? 1.0f : std::min (H - 10.0f, y);

    if (! legendBox.isEmpty() && Rect (x, y, w, 9.0f).intersects (legendBox.expanded (1.0f)))
        x = std::max (legendBox.getX() - 2.0f - w, 2.0f);

    for (int m = 0; m < index; ++m)
    {
        const Rect other = earlier[(size_t) m];
        // Exact comparison suffices, since labels with the same relative height go through
        // identical arithmetic.
        if (other.isEmpty() || other.getY() != y)
            continue;
        if (x + w > other.getX() - 2.0f && x < other.getRight() + 2.0f)
        {
            // The label moves to the side its centre is already on, leaving 3 pixels. With another
            // label at 100 to 130, one of width 20 at x = 90 moves to 77 and ends at 97.
            if (other.getCentreX() >= x + w / 2.0f)
                x = std::max (other.getX() - 3.0f - w, 2.0f);
            else
                x = std::min (other.getRight() + 3.0f, W - 2.0f - w);
        }
    }
    return { x, y, w, 9.0f };
}

Rect FeedPanel::labelBounds (int index, const juce::String& text) const
{
    if (index < 0 || index >= (int) scene.labels.size())
        return {};
    // Earlier labels are placed with their own texts, since each can push the next; only the
    // requested one uses the text passed in.
    std::array<Rect, 16> earlier {};
    for (int m = 0; m < index; ++m)
        earlier[(size_t) m] = labelRect (m, scene.labels[(size_t) m].text, earlier);
    return labelRect (index, text, earlier);
}

Rect FeedPanel::badgeBounds() const
{
    if (visualsLevel == 0)
        return {};
    const juce::String text = visualsLevel == 1 ? "VISUALS REDUCED" : "VISUALS OFF";
    const float w = labelTextWidth (text) + 8.0f, h = 11.0f;

    std::array<Rect, 16> labels {};
    for (int m = 0; m < 16; ++m)
        labels[(size_t) m] = labelRect (m, scene.labels[(size_t) m].text, labels);

    const auto& header = scene.data.headerRect;
    // With a header the badge sits in it, 8 pixels left of the first label and the legend,
    // whichever starts further left, but not beyond the header's left edge.
    if (! header.isEmpty())
    {
        float c = labels[0].isEmpty() ? scene.area.getRight() : labels[0].getX() - 8.0f;
        if (! legendBox.isEmpty())
            c = std::min (c, legendBox.getX() - 8.0f);
        return { std::max (c - w, header.getX() + 3.0f), header.getY() + header.getHeight() / 2.0f - 5.5f, w, h };
    }

    const float W = (float) getWidth(), H = (float) getHeight();
    float bottomLine = H - 3.0f, top = 3.0f;
    if (visualKind() == visual::eq)
    {
        const float inner = std::max (H - 8.0f, 0.0f);
        // Lifts the badge above the bottom strip of the EQ picture. At H = 120, inner is 112 and
        // the line lies at 112 + 4 - 22 - 14 = 80.
        bottomLine = inner + 4.0f - std::min (inner, 22.0f) - 14.0f;
        top = std::min (3.0f, bottomLine);
    }
    const float xR = std::max (W - 6.0f, 0.0f) + 3.0f - w, yB = bottomLine - 12.0f;

    const auto hitsLabel = [&labels] (Rect badge) {
        // Negative trims widen the box, so the badge needs 8 pixels of clearance at each side and
        // 1 above and below.
        const Rect grown = badge.withTrimmedLeft (-8.0f).withTrimmedRight (-8.0f).expanded (0.0f, 1.0f);
        for (const auto& l : labels)
            if (! l.isEmpty() && l.intersects (grown))
                return true;
        return false;
    };
    const auto hitsLegend = [this] (Rect badge) { return ! legendBox.isEmpty() && badge.intersects (legendBox); };

    Rect badge { xR, yB, w, h };
    // Slides the badge left of the leftmost label it touches. The gap of 9 just exceeds the 8
    // pixel clearance, so that label is cleared. A clash with the legend alone ends the loop and
    // goes to the fixed places below.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        if (! hitsLabel (badge) && ! hitsLegend (badge))
            break;
        const Rect grown = badge.withTrimmedLeft (-8.0f).withTrimmedRight (-8.0f).expanded (0.0f, 1.0f);
        float x = badge.getX();
        bool any = false;
        for (const auto& l : labels)
            if (! l.isEmpty() && l.intersects (grown))
            {
                x = any ? std::min (x, l.getX() - 9.0f - w) : l.getX() - 9.0f - w;
                any = true;
            }
        if (! any)
            break;
        badge.setX (x);
        if (x < 3.0f)
            break;
    }
    if (hitsLabel (badge) || hitsLegend (badge))
    {
        const Rect candidates[] = { { xR, yB, w, h }, { 3.0f, yB, w, h }, { 3.0f, top, w, h },
                                    { xR, top + 14.0f, w, h }, { xR, yB - 12.0f, w, h }, { 3.0f, yB - 12.0f, w, h } };
        // The first free place in list order wins; if all are taken, the badge stays at the bottom
        // right.
        badge = candidates[0];
        for (const auto& c : candidates)
            if (! hitsLabel (c) && ! hitsLegend (c))
            {
                badge = c;
                break;
            }
    }
    return badge;
}

//==============================================================================
void FeedPanel::paint (juce::Graphics& g)
{
    const auto panel = getLocalBounds().reduced (1);
    g.reduceClipRegion (panel);

    {
        juce::Graphics::ScopedSaveState clipped (g);
        if (! legendBox.isEmpty())
            g.excludeClipRegion (legendBox.expanded (1.0f).getSmallestIntegerContainer());
        if (scene.clipToPlot)
            g.reduceClipRegion (scene.plot.getSmallestIntegerContainer());
        float model = 1.0f;
        if (showsLivePicture())
        {
            model = 0.0f;
            if (fadeBack)
            {
                // The live picture gives way only at the end of the fade. fadeBackTime falls by 2
                // per second, so the model rises from 0 to 1 during the last eighth of a second.
                const float f = clamp01 ((0.25f - fadeBackTime) * 4.0f);
                model = f * f * (3.0f - 2.0f * f);
            }
        }
        const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
        // Strokes depend on the physical pixel scale, so moving to a display with another scale
        // makes them again.
        if (outlines.size() != scene.items.size() || outlineScale != physical)
        {
            outlines = strokeSceneItems (scene, physical);
            outlineScale = physical;
        }
        paintSceneItems (g, scene, accent, accent2, model, &outlines);
        paintEchoFlashes (g);
    }

    {
        // The live picture and the overlays keep off the strip's own controls.
        juce::Graphics::ScopedSaveState clipped (g);
        if (! legendBox.isEmpty())
            g.excludeClipRegion (legendBox.expanded (1.0f).getSmallestIntegerContainer());
        paintLivePicture (g);
        paintReels (g);
        paintStutterSlice (g);
        paintRingingNotes (g);
    }

    // Labels are drawn after the clips above are restored, so the plot edge does not cut them.
    // They are placed in the same order as in labelBounds, which therefore reports the boxes drawn
    // here.
    std::array<Rect, 16> placed {};
    for (int i = 0; i < (int) scene.labels.size(); ++i)
    {
        placed[(size_t) i] = labelRect (i, scene.labels[(size_t) i].text, placed);
        paintSceneLabel (g, scene.labels[(size_t) i], placed[(size_t) i]);
    }

    paintMarkers (g);

    if (visualsLevel != 0)
    {
        const auto badge = badgeBounds();
        g.setColour (badgeInk.withAlpha ((juce::uint8) 217));
        g.setFont (labelFont (visualsLevel == 1 ? "VISUALS REDUCED" : "VISUALS OFF"));
        g.drawText (visualsLevel == 1 ? "VISUALS REDUCED" : "VISUALS OFF", badge, juce::Justification::centredRight, false);
    }
}
} // namespace varn::fxfeed
