#include "ui/mod/ModCurveEditor.h"

#include "processor/PluginProcessor.h"

#include <array>

namespace varn
{
ModCurveEditor::ModCurveEditor (PALIXAudioProcessor& p) : processor (p)
{
    phase = processor.modGeneratorFeeds[0].phase.load (std::memory_order_relaxed);
}

ModCurveEditor::~ModCurveEditor()
{
    stopTimer();
}

juce::String ModCurveEditor::sourceDisplayName() const
{
    if (sourceIndex < 4)
        return "MOD0" + juce::String (sourceIndex + 1);
    static const char* names[] = { "VEL", "NOTE", "AT" };
    return names[juce::jlimit (0, 2, sourceIndex - 4)];
}

void ModCurveEditor::reloadFromProcessor()
{
    std::array<palix::CurvePoint, 16> read {};
    const int n = juce::jlimit (0, 16, processor.getModCurvePoints (juce::jlimit (0, 6, sourceIndex), read.data()));
    points.clear();
    for (int i = 0; i < n; ++i)
        points.push_back ({ read[(size_t) i].x, read[(size_t) i].y, read[(size_t) i].curve });
    dirty = false;
    repaint();
}

void ModCurveEditor::commitToProcessor()
{
    if (! dirty)
        return;
    std::vector<float> flat;
    for (const auto& point : points)
        flat.insert (flat.end(), { point.x, point.y, point.curve });
    processor.setModCurvePoints (sourceIndex, flat, true);
    dirty = false;
}

void ModCurveEditor::bindRandomParameters() {}

void ModCurveEditor::updateLiveWatch()
{
    if (hostShowing && isVisible())
    {
        if (! isTimerRunning())
            startTimer (33);
    }
    else
        stopTimer();
}

void ModCurveEditor::visibilityChanged()
{
    updateLiveWatch();
}

void ModCurveEditor::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
}

void ModCurveEditor::paintChrome (juce::Graphics&) {}

void ModCurveEditor::visitRegions (const Visitor&) {}

void ModCurveEditor::timerCallback()
{
    if (sourceIndex < 4)
        phase = processor.modGeneratorFeeds[(size_t) sourceIndex].phase.load (std::memory_order_relaxed);
}
} // namespace varn
