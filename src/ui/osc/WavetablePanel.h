#pragma once

#include "engine/voice/WavetableStore.h"
#include "ui/base/HideWatch.h"
#include "ui/osc/SourcePanel.h"

#include <functional>

// The source panel of an operator that plays WAVETABLE: the TABLE menu, the POS, WARP and
// SPREAD knobs, the WARP MODE chips, the FRAME readout and the frame stack, whose lit trace is
// the frame POS reads, warped as the warp mode warps the phase and moving with live modulation.
// Message thread only.
namespace varn
{
// The phase 0..1 read at G by a warp mode (0 BEND, 1 SYNC, 2 MIRROR, 3 STEP) at amount w.
float warpPhase (int mode, float G, float w) noexcept;

class WavetablePanel : public juce::Component, public tips::Regions, public juce::ChangeListener
{
public:
    static constexpr int liveMask = 0x1C0000;
    static constexpr int userTable = 5;
    static constexpr int importItem = 100;

    WavetablePanel (PALIXAudioProcessor& processor, int osc);
    ~WavetablePanel() override;

    // The TABLE menu's "IMPORT WAV…" (disabled while empty).
    std::function<void()> onImportWav;

    static void paintChrome (juce::Graphics& g, juce::Rectangle<float> area);

    void onLiveModulation (int changedBits);
    ModVisPoll& getPoll() noexcept { return poll; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // A position drag ends as its release ends it (the release, the next press, the panel or
    // a parent hidden, destruction).
    void endPositionDrag();
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The TABLE menu as it opens now, and what a chosen item does.
    juce::PopupMenu buildTableMenu() const;
    void onTableMenuResult (int id);
    void showTableMenu();

    float effectivePos() const noexcept;
    float effectiveWarp() const noexcept;
    // The TABLE box's text, the readout's two lines, the stack's caption.
    juce::String tableBoxText() const;
    std::pair<juce::String, juce::String> frameReadout() const;
    juce::String captionText() const;
    // The stack's layout for a table of g frames: its rows, the lit row and the frame each row shows.
    struct Stack
    {
        int rows = 0, litRow = 0;
        float spacing = 0.0f;
    };
    Stack stackFor (int frames) const noexcept;
    static int rowFrame (int row, int rows, int frames) noexcept;
    // The lit trace's 65 samples (before scaling), as paint draws them.
    std::vector<float> litTraceSamples (const palix::wt::Data& table) const;
    int chipAt (juce::Point<float> p) const noexcept;

    int getWarpMode() const noexcept { return warpMode; }
    int getTableIndex() const noexcept { return tableIndex; }
    bool isDragging() const noexcept { return dragging; }
    VarnKnobCell& getKnob (int i) noexcept { return *knobs[(size_t) juce::jlimit (0, 2, i)]; }

private:
    std::shared_ptr<const palix::wt::Data> playable() const;
    void repaintLive();
    void paintStack (juce::Graphics& g, juce::Colour c, float h);
    float stackHeight() const noexcept { return std::max (40.0f, (float) getHeight() - 20.0f); }
    void setPosFromDrag (float x, bool fine);

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const int osc;
    const juce::String prefix;
    float pos = 0.0f, warp = 0.0f, spread = 0.0f;
    int warpMode = 0, tableIndex = 0;
    int hoveredChip = -1;
    bool tableBoxHovered = false, dragging = false;
    HideWatch dragWatch { [this] { endPositionDrag(); } };
    float lastDragX = 0.0f;
    std::unique_ptr<juce::ParameterAttachment> posAttachment, warpAttachment, spreadAttachment, modeAttachment,
        tableAttachment;
    std::array<std::unique_ptr<VarnKnobCell>, 3> knobs; // POS, WARP, SPREAD
    ModVisPoll poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetablePanel)
};
} // namespace varn
