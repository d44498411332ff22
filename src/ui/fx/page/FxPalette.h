#pragma once

// The band of unit blocks at the top of the FX page: one block per offered unit type. A
// block dragged into a stack inserts a unit of its type ("fxtype:<n>"); a double-click adds
// one at the end of the selected stack. The page paints the plate behind the band.
// Message thread only.

#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varn
{
class PaletteBlock : public juce::Component, public tips::Regions
{
public:
    explicit PaletteBlock (int fxType);

    const int type;
    std::function<bool()> isPoolFull;
    std::function<void (int)> onAdd;
    bool narrow = false;
    bool hover = false;
    bool dragging = false;

    static juce::String blockLabel (int type, bool narrow);

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visitRegions (const Visitor& visit) override;
};

class FxPalette : public juce::Component, public tips::Regions
{
public:
    FxPalette();

    std::vector<std::unique_ptr<PaletteBlock>> blocks; // creation order
    std::vector<PaletteBlock*> shown;                  // display order of the last layout
    bool narrow = false;

    void layoutBlocks();
    void resized() override { layoutBlocks(); }
    bool hitTest (int x, int y) override;
    void visitRegions (const Visitor& visit) override;
};
} // namespace varn
