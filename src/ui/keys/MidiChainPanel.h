#pragma once

// The "MIDI CHAIN" strip of the ROUTE page: the note chain's three stages as blocks in the order
// the voices hear them, between "IN" and "OSC". A block's LED switches its stage on or off, a
// sideways drag moves the stage to another place in the chain, a click asks the owner to open
// the stage's picker, and RESET puts the order back to ARP > CHORD > SCALE. Every change is a
// host gesture inside a named undo step. The panel has no timer: its owner calls refresh when
// the page is shown and on its own tick. Message thread.

#include "ui/base/HideWatch.h"
#include "ui/base/TipRegions.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/MidiChainOrder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace varn
{
// An arrow over the area: a shaft along its middle from the left edge to 1 px short of the
// right edge and an open head of two strokes meeting at the right edge; 1.6 px in the accent.
void drawChainArrow (juce::Graphics& g, juce::Rectangle<float> area);

class MidiChainPanel : public juce::Component, public tips::Regions
{
public:
    // What the panel shows: the order, each stage's switch and the second line of each block.
    struct ChainState
    {
        int order = 0;
        std::array<bool, numChainStages> stageOn {};
        std::array<juce::String, numChainStages> blockText;

        bool operator== (const ChainState&) const = default;
    };

    // A key cap with an embossed caption; the ROUTE page's outline keys paint the same way.
    class KeyButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // Content strip width, block size and the first block's offset in it.
    static constexpr int contentWidth = 374;
    static constexpr int blockWidth = 86;
    static constexpr int blockHeight = 58;
    static constexpr int blockTop = 30;
    static constexpr int firstBlockX = 40;
    static constexpr int blockPitch = 100;
    static constexpr int dragThreshold = 5;

    explicit MidiChainPanel (juce::AudioProcessorValueTreeState& tree);
    ~MidiChainPanel() override;

    // Asked to open a stage's picker: the stage, this panel and the block's area in it.
    std::function<void (int stage, juce::Component& panel, juce::Rectangle<int> blockArea)> onOpenStage;

    // The parameter tree of the processor (not owned).
    juce::AudioProcessorValueTreeState& tree;

    // The USER chords that name the CHORD block; the owner may replace them (then it clears the
    // CHORD text with clearBlockText so that the next refresh repaints).
    std::vector<UserChord> userChords;

    // The state read from the parameters now.
    ChainState computeState() const;
    // Takes the state and repaints when it differs from the shown one.
    void refresh();
    const ChainState& shownState() const noexcept { return state; }
    void clearBlockText (int stage);

    // ---- geometry, in panel pixels -----------------------------------------------------
    // The left edge of the centred content strip (0 when the panel is narrower).
    int contentBase() const noexcept;
    juce::Rectangle<int> blockArea (int position) const noexcept;
    juce::Rectangle<int> ledArea (int position) const noexcept;
    juce::Rectangle<int> resetKeyArea() const noexcept;

    // ---- drag state, for tests and painting ----------------------------------------------
    int getDraggedStage() const noexcept { return draggedStage; }
    int getPreviewOrder() const noexcept { return previewOrder; }
    juce::Rectangle<int> getFloatingBounds() const noexcept { return floatingBounds; }
    KeyButton& getResetKey() noexcept { return resetKey; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void visitRegions (const Visitor& visit) override;

    // The tip of the RESET key, also its tooltip.
    static juce::String resetTip();

    // A press still held ends here (when the panel or a parent is hidden, at an undo key): a
    // block drag puts its block down as its release would; a press that has not moved yet
    // (a click on a block or its LED) does nothing.
    void endOpenPress();

private:
    void paintBlock (juce::Graphics& g, int stage, juce::Rectangle<int> r, bool floating) const;
    void toggleStage (int stage);
    void resetOrder();
    // Puts the dragged block down: the previewed order, one undo step when it changed.
    void dropDraggedBlock();

    ChainState state;
    KeyButton resetKey;

    int pressedStage = -1;
    int pressedSlot = 0;
    int grabOffset = 0;
    int draggedStage = -1;
    int previewOrder = 0;
    bool ledPressed = false;
    juce::Rectangle<int> floatingBounds;
    HideWatch pressWatch { [this] { endOpenPress(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiChainPanel)
};
} // namespace varn
