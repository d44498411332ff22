#pragma once

// The editor of one drawn modulation curve: the shape of a generator MOD 1 to MOD 4, or the
// response curve of VEL, NOTE or AT. It keeps a working copy of the curve's points, which the
// owner loads from the processor. Message thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PALIXAudioProcessor;

namespace varn
{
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

    // 0..3 MOD 1..4, 4 VEL, 5 NOTE, 6 AT.
    int sourceIndex = 0;
    int xSnap = 0, ySnap = 0; // grid divisions, 0 = free
    int runMode = 0;          // 0 1SHOT, 1 LOOP, 2 FREE
    bool hostShowing = true;
    float phase = 0.0f;       // the generator's phase as last shown

    // "MOD01".."MOD04", "VEL", "NOTE", "AT".
    juce::String sourceDisplayName() const;

    const std::vector<Point>& getPoints() const noexcept { return points; }
    bool hasUncommittedPoints() const noexcept { return dirty; }
    void reloadFromProcessor();
    void commitToProcessor();
    void bindRandomParameters();
    void updateLiveWatch();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void paintChrome (juce::Graphics& g) override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

private:
    PALIXAudioProcessor& processor;
    std::vector<Point> points;
    bool dirty = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModCurveEditor)
};
} // namespace varn
