#pragma once

// The editor of one drawn modulation curve: the shape of a generator MOD 1 to MOD 4, or the
// response curve of VEL, NOTE or AT. It keeps a working copy of the curve's points; the user
// adds, drags, bends and deletes points, the working copy reaches the processor at most once
// per 33 ms tick while an edit runs, and each finished edit is one undo step. The grid,
// caption and chips are static chrome; the curve, handles and playhead or input marker are
// painted live. For MOD 1..4 the SHAPE / RANDOM switch sits in the top-left corner. Message
// thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/TipRegions.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// Two chips side by side in one well ("SHAPE" / "RANDOM"); selected 0 or 1.
void paintChipPair (juce::Graphics& g, juce::Rectangle<float> a, juce::Rectangle<float> b, const juce::String& textA,
                    const juce::String& textB, int selected);

class ModCurveEditor : public juce::Component, public ChromeLayer, public tips::Regions, public juce::Timer
{
public:
    struct Point
    {
        float x = 0.0f, y = 0.0f, curve = 0.0f;
        bool operator== (const Point&) const = default;
    };

    explicit ModCurveEditor (PALIXAudioProcessor& processor);
    ~ModCurveEditor() override;

    // ---- written by the owners -------------------------------------------------------------
    int sourceIndex = 0;      // 0..3 MOD 1..4, 4 VEL, 5 NOTE, 6 AT
    int xSnap = 0, ySnap = 0; // grid divisions, 0 = free
    int runMode = 0;          // 0 1SHOT, 1 LOOP, 2 FREE
    bool hostShowing = true;
    float phase = 0.0f;       // the generator's phase as last shown
    float inputMarker = 0.0f; // the response source's raw value as last shown

    // "MOD01".."MOD04", "VEL", "NOTE", "AT".
    juce::String sourceDisplayName() const;
    juce::Colour sourceColour() const;

    const std::vector<Point>& getPoints() const noexcept { return points; }
    bool hasUncommittedPoints() const noexcept { return dirty; }
    void reloadFromProcessor();
    void commitToProcessor();
    void updateLiveWatch();
    float evaluate (float x) const;
    std::vector<float> flattenPoints() const;
    // Replaces the curve as one undo step named "Curve: " + name.
    void applyShapePoints (const std::vector<float>& flat, const juce::String& name);

    // ---- the random mode of MOD 1..4 -------------------------------------------------------
    void bindRandomParameters();
    void refreshRandomState();
    bool isRandomOn() const noexcept { return randomOn; }
    // 0 SHAPE, 1 RANDOM (the generator's mode as one step).
    void activateChip (int chip);

    // ---- geometry and hit tests ------------------------------------------------------------
    float plotWidth() const { return (float) getWidth() - 16.0f; }
    float plotHeight() const { return std::max ((float) getHeight() - 28.0f, 1.0f); }
    juce::Point<float> pointToPixel (float x, float y) const;
    juce::Point<float> pixelToCurve (juce::Point<float> p) const;
    int pointAt (juce::Point<float> p) const;
    int chipAt (juce::Point<float> p) const;
    int addPoint (float x, float y);
    void removePoint (int i);
    int getDragIndex() const noexcept { return dragIndex; }
    int getBendIndex() const noexcept { return bendIndex; }
    juce::Rectangle<int> playheadRepaintArea (float p) const;
    juce::Rectangle<int> readoutRepaintArea() const;
    juce::Rectangle<int> inputMarkerRepaintArea (float p) const;
    juce::String captionText() const;
    juce::String generalTooltip() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    juce::String getTooltip() override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

private:
    float snapX (float x) const;
    float snapY (float y) const;
    void markCurveChanged();
    void beginCurveEdit();
    void endCurveEdit();
    float publishedInput() const;

    // The random mode's parameters of the bound generator (null when unbound or missing).
    std::atomic<float>* randomRaw = nullptr;
    bool randomOn = false;
    int pressedChip = -1;

    PALIXAudioProcessor& processor;
    std::vector<Point> points;
    int dragIndex = -1, hoverIndex = -1, bendIndex = -1;
    float bendStartCurve = 0.0f;
    juce::uint32 addedAt = 0;
    float addedX = 0.0f, addedY = 0.0f;
    bool dirty = false;
    juce::uint32 lastCommitMs = 0;
    std::vector<float> before;
    bool editOpen = false;
    juce::Path strokePath, fillPath;
    bool pathsValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModCurveEditor)
};
} // namespace varn
