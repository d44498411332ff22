#pragma once

// Shared by the route tests: grids written and read as text ("A>FILTER01 FX03>OUT"), and a
// listener that counts what a host would see of the edits.
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/route/RouteNodes.h"
#include "ui/route/RoutingGrid.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace varn::test
{
inline int nodeIndex (const juce::String& name)
{
    for (int n = 0; n < numRouteNodes; ++n)
        if (name == routeNodeNames[(size_t) n])
            return n;
    return -1;
}

// Every cell off, then the listed ones on, as a state or an automation would set them
// (not an edit); the history starts empty afterwards.
inline void setGrid (PALIXAudioProcessor& p, const juce::String& cells)
{
    for (int s = 0; s < numRouteSources; ++s)
        for (int d = 0; d < numRouteDestinations; ++d)
            p.parameters.getParameter ("fx.g" + juce::String (s) + juce::String (d))->setValueNotifyingHost (0.0f);
    for (const auto& token : juce::StringArray::fromTokens (cells, " ", {}))
    {
        const int s = nodeIndex (token.upToFirstOccurrenceOf (">", false, false));
        const int d = nodeIndex (token.fromFirstOccurrenceOf (">", false, false)) - routeNodeFilter1;
        p.parameters.getParameter ("fx.g" + juce::String (s) + juce::String (d))->setValueNotifyingHost (1.0f);
    }
    palix::commitParameterStep (p.parameters);
    p.undoManager.clearUndoHistory();
}

// The cells that are on, in cell order, as the same text.
inline juce::String gridText (const juce::AudioProcessorValueTreeState& tree)
{
    juce::StringArray on;
    for (int s = 0; s < numRouteSources; ++s)
        for (int d = 0; d < numRouteDestinations; ++d)
            if (routingCellOn (tree, s, d))
                on.add (juce::String (routeNodeNames[(size_t) s]) + ">" + routeNodeNames[(size_t) (d + routeNodeFilter1)]);
    return on.joinIntoString (" ");
}

inline std::string undoSteps (PALIXAudioProcessor& p)
{
    palix::commitParameterStep (p.parameters); // a plain edit is named when the tree is flushed
    return p.undoManager.getUndoDescriptions().joinIntoString (" | ").toStdString();
}

// The smallest pixel rectangle holding every pixel where two pictures of one size differ by
// more than the tolerance in some channel (alpha included).
inline juce::Rectangle<int> differingBounds (const juce::Image& a, const juce::Image& b, int tolerance)
{
    juce::Rectangle<int> area;
    bool any = false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < std::min (da.height, db.height); ++y)
        for (int x = 0; x < std::min (da.width, db.width); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            if (std::abs (ca.getRed() - cb.getRed()) > tolerance || std::abs (ca.getGreen() - cb.getGreen()) > tolerance
                || std::abs (ca.getBlue() - cb.getBlue()) > tolerance || std::abs (ca.getAlpha() - cb.getAlpha()) > tolerance)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                area = any ? area.getUnion (pixel) : pixel;
                any = true;
            }
        }
    return area;
}

// What a host hears of every parameter of the processor: gestures and value changes.
class HostEar : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEar (PALIXAudioProcessor& p) : processor (p)
    {
        gestureCounts.assign ((size_t) p.getParameters().size(), 0);
        for (auto* parameter : p.getParameters())
            parameter->addListener (this);
    }
    ~HostEar() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    int begins = 0, ends = 0, changes = 0;
    int openGestures = 0, maxOpen = 0;
    // Value changes that arrived with no gesture open on their parameter.
    int ungestured = 0;
    std::vector<int> gestureCounts;

    void reset() { begins = ends = changes = ungestured = maxOpen = 0; }

private:
    void parameterValueChanged (int index, float) override
    {
        ++changes;
        if (index >= 0 && index < (int) gestureCounts.size() && gestureCounts[(size_t) index] == 0)
            ++ungestured;
    }
    void parameterGestureChanged (int index, bool starting) override
    {
        (starting ? begins : ends) += 1;
        openGestures += starting ? 1 : -1;
        maxOpen = std::max (maxOpen, openGestures);
        if (index >= 0 && index < (int) gestureCounts.size())
            gestureCounts[(size_t) index] += starting ? 1 : -1;
    }

    PALIXAudioProcessor& processor;
};
} // namespace varn::test
