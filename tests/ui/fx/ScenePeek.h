#pragma once

// What the dynamics, tone and EQ picture tests read back from a scene: fixed snapshots, the
// items of one kind, the points of a path, the rectangles of its sub-paths, and the panel's
// picture written to the gallery.
#include "ui/fx/FeedPanel.h"

#include "engine/fx/FxMappings.h"
#include "support/Gallery.h"
#include "ui/base/DrawKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace varn::fxfeed::peek
{
namespace fxt = palix::fxtype;

inline UnitSnapshot unit (int type, std::initializer_list<std::pair<int, float>> params = {}, float mix = 1.0f)
{
    UnitSnapshot s;
    s.type = type;
    s.sampleRate = 48000.0f;
    s.mix = mix;
    for (const auto& [index, value] : params)
        s.setParam (index, value);
    return s;
}

// A panel 280 x 110 unless told: the drawing area is (4, 4, 272, 102).
inline FeedScene scene (const UnitSnapshot& s, float w = 280.0f, float h = 110.0f)
{
    return buildFeedScene (s, { 0.0f, 0.0f, w, h }, 0.0f);
}

inline std::vector<int> kinds (const FeedScene& scene)
{
    std::vector<int> out;
    for (const auto& item : scene.items)
        out.push_back (item.kind);
    return out;
}

inline std::vector<const SceneItem*> items (const FeedScene& scene, int kind)
{
    std::vector<const SceneItem*> out;
    for (const auto& item : scene.items)
        if (item.kind == kind)
            out.push_back (&item);
    return out;
}

inline juce::String text (const FeedScene& scene, int index) { return scene.labels[(size_t) index].text; }

// The end points of the path's straight segments, in order.
inline std::vector<juce::Point<float>> points (const juce::Path& path)
{
    std::vector<juce::Point<float>> out;
    for (juce::Path::Iterator i (path); i.next();)
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            out.push_back ({ i.x1, i.y1 });
    return out;
}

// The bounds of each sub-path (a rectangle added to a path is one sub-path).
inline std::vector<Rect> pieces (const juce::Path& path)
{
    std::vector<Rect> out;
    std::vector<juce::Point<float>> current;
    const auto flush = [&] {
        if (current.empty())
            return;
        float x0 = current.front().x, y0 = current.front().y, x1 = x0, y1 = y0;
        for (auto p : current)
        {
            x0 = std::min (x0, p.x), y0 = std::min (y0, p.y);
            x1 = std::max (x1, p.x), y1 = std::max (y1, p.y);
        }
        out.push_back ({ x0, y0, x1 - x0, y1 - y0 });
        current.clear();
    };
    for (juce::Path::Iterator i (path); i.next();)
    {
        if (i.elementType == juce::Path::Iterator::startNewSubPath)
            flush();
        if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
            current.push_back ({ i.x1, i.y1 });
    }
    flush();
    return out;
}

inline void expectRect (Rect r, float x, float y, float w, float h, const char* what = "")
{
    EXPECT_NEAR (r.getX(), x, 1e-3) << what;
    EXPECT_NEAR (r.getY(), y, 1e-3) << what;
    EXPECT_NEAR (r.getWidth(), w, 1e-3) << what;
    EXPECT_NEAR (r.getHeight(), h, 1e-3) << what;
}

// The panel showing the snapshot, written into the gallery at 1x and 2x; returns the 1x picture.
inline juce::Image gallery (const UnitSnapshot& s, const juce::String& panelName, const juce::String& state, int w = 280,
                            int h = 110)
{
    FeedPanel panel;
    panel.snapshot = s;
    panel.setSize (w, h);
    juce::Image first;
    for (float scale : { 1.0f, 2.0f })
    {
        auto image = varn::test::paintToImage (
            w, h, scale, [&panel] (juce::Graphics& g) { panel.paintEntireComponent (g, true); }, varn::plate);
        varn::test::writeGalleryImage (image, panelName, state, scale);
        if (scale == 1.0f)
            first = image;
    }
    return first;
}
} // namespace varn::fxfeed::peek
