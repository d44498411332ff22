#pragma once

#include "ui/base/TipRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class PALIXAudioProcessor;

// The MIDI MAPPINGS list of the settings sheet: one row per learned parameter (controller,
// arrow, the parameter's title) with an X key that unlearns it as one undo step. It scrolls
// by wheel or by clicking its thin bar. It only shows and removes mappings; refresh() re-reads
// them when the processor reports a MIDI-learn change. Message thread only.
namespace varn
{
class MidiMapList : public juce::Component, public tips::Regions
{
public:
    struct Row
    {
        int cc = 0;
        juce::String id, title;
    };

    static constexpr int rowPitch = 18, rowHeight = 16, keyWidth = 18, barStrip = 5;

    explicit MidiMapList (PALIXAudioProcessor& processor);

    void refresh();
    void setScroll (int index);
    juce::Rectangle<int> rowBounds (int index) const;

    int visibleRows() const noexcept { return std::max ((getHeight() + 2) / rowPitch, 1); }
    int maxScroll() const noexcept { return std::max ((int) rows.size() - visibleRows(), 0); }
    bool canScroll() const noexcept { return visibleRows() < (int) rows.size(); }

    const std::vector<Row>& getRows() const noexcept { return rows; }
    int scroll = 0;
    int pressedRow = -1;
    float wheelRemainder = 0.0f;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visitRegions (const Visitor& visit) override;

private:
    int rowWidth() const noexcept { return canScroll() ? getWidth() - barStrip : getWidth(); }
    // The row whose X key lies under the point, else -1.
    int keyRowAt (juce::Point<int> p) const;
    bool scrollBarPress (juce::Point<float> p);

    PALIXAudioProcessor& processor;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMapList)
};
} // namespace varn
