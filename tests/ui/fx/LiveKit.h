#pragma once

// Shared by the live overlay tests: a panel showing a unit, meter frames with the values a
// test names, scope frames from a generator, and the panel's live state in the gallery.
#include "ScenePeek.h"

#include <array>
#include <functional>

namespace varn::fxfeed::live
{
using namespace varn::fxfeed::test;
using peek::unit;

// A frame whose input peak and mean levels (L + R, both ways) are the given linear values.
inline SlotFeedFrame frameAt (float inputPeak, float level)
{
    SlotFeedFrame f {};
    f.inputLeft = inputPeak; // inPeakL
    f.inputRight = inputPeak; // inPeakR
    f.meanInput = level;     // liveIn
    f.meanOutput = level;    // liveOut
    return f;
}

struct LivePanel
{
    FeedPanel panel;

    explicit LivePanel (const UnitSnapshot& s, int w = 280, int h = 110)
    {
        panel.snapshot = s;
        panel.setSize (w, h);
    }

    // n scope frames {in L, in R, out L, out R} from the generator, taken at once.
    void scope (int n, const std::function<std::array<float, 4> (int)>& frame)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto v = frame (i);
            std::copy (v.begin(), v.end(), panel.scopeIncoming.begin() + i * 4);
        }
        panel.pushScopeFrames (n);
    }

    juce::Image picture (float scale = 1.0f)
    {
        return varn::test::paintToImage (
            panel.getWidth(), panel.getHeight(), scale, [this] (juce::Graphics& g) { panel.paintEntireComponent (g, true); },
            varn::plate);
    }

    // Writes the panel at 1x and 2x to the gallery; returns the 1x picture.
    juce::Image gallery (const juce::String& name, const juce::String& state)
    {
        const auto first = picture (1.0f);
        varn::test::writeGalleryImage (first, name, state, 1.0f);
        varn::test::writeGalleryImage (picture (2.0f), name, state, 2.0f);
        return first;
    }
};

// A sine of the amplitude at hz in a 48 kHz scope frame i.
inline float sine (int i, float hz, float amplitude = 0.5f)
{
    return amplitude * std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / 48000.0f);
}
} // namespace varn::fxfeed::live
