#pragma once

// Shared by the unit picture tests: building a scene from a snapshot, reading the items and
// their paths back as numbers, and writing the panel's picture to the gallery.
#include "SnapshotOf.h"
#include "ui/fx/visuals/FeedPanel.h"

#include "engine/fx/FxMappings.h"
#include "support/Gallery.h"
#include "ui/base/DrawKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace varn::fxfeed::test
{
namespace fxt = palix::fxtype;

inline FeedScene sceneOf (const UnitSnapshot& s, float w = 280.0f, float h = 110.0f)
{
    return buildFeedScene (s, { 0.0f, 0.0f, w, h }, 0.0f);
}

inline std::vector<const SceneItem*> itemsOf (const FeedScene& scene, int kind)
{
    std::vector<const SceneItem*> out;
    for (const auto& item : scene.items)
        if (item.kind == kind)
            out.push_back (&item);
    return out;
}

inline std::vector<int> kindsOf (const FeedScene& scene)
{
    std::vector<int> out;
    for (const auto& item : scene.items)
        out.push_back (item.kind);
    return out;
}

inline juce::String labelOf (const FeedScene& scene, int index) { return scene.labels[(size_t) index].text; }

// Every point of the path in order (curve control points included).
inline std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> out;
    for (juce::Path::Iterator i (path); i.next();)
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo: out.push_back ({ i.x1, i.y1 }); break;
            case juce::Path::Iterator::quadraticTo:
                out.push_back ({ i.x1, i.y1 });
                out.push_back ({ i.x2, i.y2 });
                break;
            case juce::Path::Iterator::cubicTo:
                out.push_back ({ i.x1, i.y1 });
                out.push_back ({ i.x2, i.y2 });
                out.push_back ({ i.x3, i.y3 });
                break;
            case juce::Path::Iterator::closePath:
            default: break;
        }
    return out;
}

// The bounds of each sub-path (a rectangle added to a path is one sub-path).
inline std::vector<Rect> subPathBounds (const juce::Path& path)
{
    std::vector<Rect> out;
    juce::Path current;
    const auto flush = [&] {
        if (! current.isEmpty())
            out.push_back (current.getBounds());
        current.clear();
    };
    for (juce::Path::Iterator i (path); i.next();)
        switch (i.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                flush();
                current.startNewSubPath (i.x1, i.y1);
                break;
            case juce::Path::Iterator::lineTo: current.lineTo (i.x1, i.y1); break;
            case juce::Path::Iterator::quadraticTo: current.quadraticTo (i.x1, i.y1, i.x2, i.y2); break;
            case juce::Path::Iterator::cubicTo: current.cubicTo (i.x1, i.y1, i.x2, i.y2, i.x3, i.y3); break;
            case juce::Path::Iterator::closePath:
            default: break;
        }
    flush();
    return out;
}

inline int subPathCount (const juce::Path& path) { return (int) subPathBounds (path).size(); }

// The panel showing the snapshot, painted at 1x and 2x into the gallery; returns the 1x picture.
inline juce::Image galleryPicture (const UnitSnapshot& s, const juce::String& panelName, const juce::String& state,
                                   int w = 280, int h = 110)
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
} // namespace varn::fxfeed::test
