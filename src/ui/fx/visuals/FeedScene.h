#pragma once

// The picture of an FX unit as a plain value: a display list of paths with a drawing style
// each, up to 16 text labels, a few rectangles and the per-kind data the live overlays need.
// buildFeedScene makes one from a snapshot and the panel's size; the feed panel paints it on
// every repaint and rebuilds it only when the snapshot or the size changes. Because a scene
// is built whole and handed over by value, a build never disturbs what is on screen.
//
// The SceneBuilder kit holds the small operations every unit's builder shares: items,
// segments, closed fills, bars, the mix column, labels and sampled curves, in coordinates
// normalised to the builder's area (u across, v down).

#include "ui/fx/visuals/UnitSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varn::fxfeed
{
using Rect = juce::Rectangle<float>;

// How the panel draws an item (see paintSceneItem).
enum ItemKind : int32_t
{
    GridLine = 0, GridFill, InkFill, InkCurve, InkBox, InkShade, GlowCurve, GlowCurveFilled, AccentFill,
    AccentFillB, LightFill, Accent2Fill, Accent2Line, InkFaintLine, AccentCurve, LightShade, HouseAccentFill,
    AccentFillC, ShadowFill, ColourFill, ColourLine
};

struct SceneItem
{
    int32_t kind = GridLine;
    juce::Path path;
    juce::Path fillPath;     // the region under the curve of a GlowCurveFilled item
    float opacity = 1.0f;    // clamped to 0..1 when drawn
    uint32_t colour = 0;     // ARGB, for ColourFill and ColourLine
    bool modelOnly = false;  // hidden while the panel shows a live picture
};

struct SceneLabel
{
    juce::String text;       // empty: not shown
    float x = 0.0f, y = 0.0f; // normalised in the scene's area
    int32_t anchor = 1;      // < 0 starts at x, 0 centred on x, > 0 ends at x
    int32_t style = 0;       // 0 boxed, 1 dim, 2 ink
};

// One drawn repeat of a DELAY picture, in tap order.
struct RepeatRecord
{
    float seconds = 0.0f;
    Rect leftBar, rightBar;
    float leftGain = 0.0f, rightGain = 0.0f;
};

// One repeat of the STUTTER loop picture, in the order built.
struct StutterRepeat
{
    float x = 0.0f;
    float gain = 0.0f;
    float lengthFraction = 0.0f;
    float phaseSpan = 0.0f;
    int32_t window = 0;
    bool fires = false;
    bool reversed = false;
    std::vector<float> grainX;
    std::vector<float> grainPhase;
};

// One drawn resonator note of the tuned picture.
struct ResonatorPeak
{
    float pitch = 0.0f;
    int32_t index = 0;
    juce::Path path;
    float peakX = 0.0f, peakY = 0.0f;
    bool muted = false;
};

struct NoteLabelSpot
{
    float labelX = 0.0f, peakX = 0.0f, peakY = 0.0f;
    int32_t index = 0;
};

// Per-kind side data: each builder writes the fields of its kinds; the others keep their
// defaults. Rectangles are in panel pixels; per-column arrays hold one value per pixel
// column of the rectangle they belong to.
struct FeedSceneData
{
    Rect markerRect;                         // GATE live column; TRANSIENT hit plot
    float dotXA = 0.0f, dotXB = 0.0f;        // GATE detector and output dot x
    std::array<Rect, 3> bandLanes {};        // MULTIBAND LOW, MID, HIGH lanes
    std::array<Rect, 3> bandMarkers {};
    Rect axisStrip;
    std::array<float, 2> crossoverHz {};
    std::array<Rect, 2> crossoverBoxes {};
    Rect lfoLane;                            // PHASER, FLANGER notch arrows
    float lfoSpan = 0.0f;                    // CHORUS, GATER LFO phase range across the plot
    Rect liveArea;
    Rect reelBox;
    Rect stepPlot;                           // GATER steps
    int32_t stepCount = 0;
    float stepSwing = 0.0f;
    std::vector<juce::Point<float>> stepCurve;
    std::vector<float> hitInY, hitOutY;      // TRANSIENT, per column of markerRect
    std::array<Rect, 3> stereoRects {};      // UTILITY correlation, left and right bars
    Rect irPlotRect;
    Rect grMeter;
    Rect grHistory;
    std::vector<float> curveY;               // DYNAMICS, per column of curveArea
    Rect sliceLane;                          // STUTTER
    float sliceGain = 0.0f;
    std::array<Rect, 2> slotRows {};
    std::vector<StutterRepeat> slots;
    Rect resPlot;                            // RESONATOR
    float freeAxisHz = 3200.0f;
    std::vector<ResonatorPeak> resNotes;
    bool defaultNoteShown = false;
    Rect headerRect;
    std::vector<NoteLabelSpot> numerals;
    float numeralY = 0.0f;
    juce::Point<float> handle;
    juce::String handleText;
    std::vector<RepeatRecord> repeats;       // DELAY
    Rect decayPlot;                          // REVERB
    std::vector<float> decayTimes;
    std::vector<float> colTop, colBottom, colLevel;
    float decaySpan = 0.0f;
};

struct FeedScene
{
    std::vector<SceneItem> items;
    std::array<SceneLabel, 16> labels {};
    Rect area;        // the drawing area after the insets (the level column narrows it)
    Rect plot;        // the rectangle the curve occupies
    Rect curveArea;   // a transfer curve's rectangle, for the live input marker
    Rect columnRect;  // the mix column
    float yScale = 1.0f;
    float dbRange = 18.0f;
    bool clipToPlot = false;
    FeedSceneData data;

    bool isEmpty() const noexcept { return items.empty() && area.isEmpty(); }
};

// The RESONATOR drawing layout the dispatcher hands its builders. Tuned: main, header, the
// input-filter curve's top and bottom, two text baselines. Free: main with the strips above
// and below it (header empty).
struct ResonatorLayout
{
    bool tuned = true;
    Rect main;
    Rect header;
    float curveTop = 0.0f, curveBottom = 0.0f;
    float baselineLow = 0.0f, baselineHigh = 0.0f; // y + 33.5 and y + 24
    Rect stripAbove, stripBelow;
};

// The RESONATOR layout in a plot: none below 120 px of width, below 50 px of height in the
// tuned mode (p9 below 0.5, a NaN counts as 0) or below 70 px in the free mode.
std::optional<ResonatorLayout> resonatorLayoutFor (const UnitSnapshot& snapshot, Rect plot);

// The context every builder receives: the scene being built and the rectangle to draw in,
// which the builder narrows as it lays out (and stores in the scene's plot).
struct SceneBuilder
{
    FeedScene& scene;
    Rect area;
    Rect bounds;              // the panel bounds, not inset (the UTILITY picture uses them)
    ResonatorLayout resonator; // the RESONATOR layout (only for that kind)

    // Appends an item of that kind with the defaults and returns it for filling (the
    // reference is valid until the next addItem).
    SceneItem& addItem (int32_t kind);

    float xOf (float u) const noexcept { return area.getX() + u * area.getWidth(); }
    float yOf (float v) const noexcept { return area.getY() + v * area.getHeight(); }

    // A line from (ua, va) to (ub, vb); v clamped to -0.04..1.04.
    juce::Path segment (float ua, float va, float ub, float vb) const;
    // A copy of the path closed down to 60 px below the area's bottom, from uEnd back to uStart.
    juce::Path closeToBottom (const juce::Path& path, float uStart, float uEnd) const;
    // The same down to the level v (clamped -0.04..1.04).
    juce::Path closeToLevel (const juce::Path& path, float uStart, float uEnd, float v) const;
    // A bar from level v down to the area's bottom, width px wide about u shifted by offset,
    // kept inside the area; empty below 0.4 px of height.
    Rect barRect (float u, float v, float width, float offset) const;
    // The mix column at the left or right edge of the area (the area and plot lose it).
    void addLevelColumn (float level, bool atRight);
    void setLabel (int index, const juce::String& text, float x, float y, int32_t anchor, int32_t style);
    // A polyline through count + 1 samples of v(t), t = 0..1 across u0..u1, count =
    // max(8, trunc((u1 - u0) x area width / step)); v clamped to lo..hi.
    juce::Path sampleCurve (float u0, float u1, float step, const std::function<float (float)>& v,
                            float lo = -0.04f, float hi = 1.04f) const;
};

// A scene for the snapshot in the panel bounds; leftLimit is the x the REVERB impulse-response
// plots start right of. Reads nothing but its arguments.
FeedScene buildFeedScene (UnitSnapshot snapshot, Rect bounds, float leftLimit);

// The builder of a visual kind (RESONATOR by its mode); null while a kind has none.
using KindBuilder = void (*) (SceneBuilder& builder, const UnitSnapshot& snapshot);
KindBuilder kindBuilder (int32_t kind, bool resonatorTuned) noexcept;

//==============================================================================
// Shared maths and texts of the builders.

float logFreqToX (Rect area, float hz) noexcept;                            // 30 Hz .. 10 kHz across
float resonatorInputFilterGain (int type, float cutoffHz, float hz) noexcept; // 0 LP, 1 BP, 2 HP, 3 notch
juce::Point<float> resonatorCutoffPoint (const ResonatorLayout& layout, int type, float cutoffHz) noexcept;
juce::String noteName (int midiNote);                                       // 60 -> "C4"
std::complex<double> onePoleHighPassResponse (double a, double w) noexcept;
juce::String formatTrimmed (double x);  // one decimal, "2.0" -> "2"
juce::String formatHz (double hz);      // "999HZ", "1.0KHZ"
juce::String formatSeconds (double s);  // "250ms", "1.5s"
juce::String formatMs (double ms);      // "2.5ms", then as formatSeconds
juce::Path dashedPath (const juce::Path& path);

struct RateText
{
    float rate = 0.0f;
    juce::String text;
};
// The rate a unit's LFO runs at and its text: the tempo division while synced, else hz.
RateText rateReadout (const UnitSnapshot& snapshot, float hz, bool spaced);

Rect dynamicsCurveArea (Rect bounds) noexcept;
Rect dynamicsSideArea (Rect bounds) noexcept;
} // namespace varn::fxfeed
