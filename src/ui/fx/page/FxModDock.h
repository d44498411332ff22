#pragma once

// The FX page's strip of modulation-source chips: the sources live on the MAIN page's
// modulation panel, so the dock offers twenty of them here. Dragging a chip ("mod:<n>") onto
// an FX knob assigns the source to that knob; each chip shows how many rows its source
// drives. The dock only reads the store. Message thread only.

#include "ui/base/ModAssignStore.h"
#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace varn
{
class FxModDock : public juce::Component, public tips::Regions, public juce::ChangeListener, public ModStoreClient
{
public:
    static constexpr int numChips = 20;
    static constexpr int titleWidth = 66;

    struct Chip : public juce::Component, public juce::SettableTooltipClient
    {
        int index = 0;
        int source = 0;
        juce::String caption;
        juce::Colour colour;
        int targetCount = 0;
        bool hovered = false;
        bool dragStarted = false;

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent&) override;
    };

    FxModDock();
    ~FxModDock() override;

    std::array<std::unique_ptr<Chip>, numChips> chips;
    int selectedOperator = 0;
    juce::String dropWords { "an FX knob" };

    void setSelectedOperator (int op);
    void refreshCounts();
    void refreshTips();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void visitRegions (const Visitor& visit) override;

private:
    int countRowsOf (int source) const;
};
} // namespace varn
