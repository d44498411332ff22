#pragma once

#include "engine/voice/WavetableFile.h"
#include "ui/base/TipRegions.h"
#include "ui/harmonics/WaveImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PALIXAudioProcessor;

// The IMPORT WAVETABLE window (304 x 240, shown in a call-out box): look through the frames of a
// WAV wavetable, hear the selected one, and import that frame as the oscillator's wave or the
// whole table as its USER wavetable. While it is open the audition player plays the selected
// frame for every note; every way out of the window switches that off again. Message thread.
namespace varn
{
class WaveFramePicker : public juce::Component, public tips::Regions
{
public:
    using TablePtr = std::shared_ptr<const wtio::Wavetable>;
    using FrameImport = std::function<void (int frame, const float* amps, const float* phases)>;

    // The targets a point can be on, in the order they are tested.
    enum Target
    {
        noTarget = 0,
        viewTarget = 1,
        stripTarget = 2,
        previousTarget = 3,
        nextTarget = 4,
        previewTarget = 5,
        cancelTarget = 6,
        importFrameTarget = 7,
        importTableTarget = 8
    };

    WaveFramePicker (TablePtr table, int initialFrame, FrameImport onImportFrame, std::function<void()> onImportTable,
                     int defaultAction);
    ~WaveFramePicker() override;

    void setAuditionHandlers (std::function<void (const float*, const float*)> play, std::function<void (bool)> hold,
                              std::function<void (bool)> auditionMode);
    void beginAudition();

    void selectFrame (int index, bool repaintNow);
    void importSelected (int which);
    void cancel();
    void startPreview();
    void stopPreview();

    // Whether the space bar is physically down (the platform's key state by default).
    std::function<bool()> spaceKeyDown;

    static int targetAt (juce::Point<float> p) noexcept;
    static juce::Rectangle<float> targetRect (int target) noexcept;

    int getCurrentFrame() const noexcept { return currentFrame; }
    const TablePtr& getTable() const noexcept { return table; }
    int getDefaultAction() const noexcept { return defaultAction; }
    bool isSilent() const noexcept { return silent; }
    bool isPreviewHeld() const noexcept { return previewHeld; }
    bool isAuditionOn() const noexcept { return auditionOn; }
    int stripCells() const noexcept { return (int) stripPaths.size(); }
    int stripFrame (int cell) const noexcept;
    const float* getAmps() const noexcept { return amps.data(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void visitRegions (const Visitor& visit) override;

private:
    int frameCount() const noexcept { return table != nullptr ? table->frameCount : 0; }
    int stripFrameAt (float x) const noexcept;
    void analyse();
    void buildStripPaths();
    void auditionOff();
    void dismissBox();
    void repaintTarget (int target);
    void paintImportButton (juce::Graphics& g, int a) const;
    float cellLeft (int i) const noexcept;
    float cellRight (int i) const noexcept;

    TablePtr table;
    FrameImport onImportFrame;
    std::function<void()> onImportTable;
    int defaultAction = 0;
    int currentFrame = -1;
    std::array<float, 256> amps {}, phases {};
    bool silent = false;
    juce::Path wavePath, fillPath;
    std::vector<juce::Path> stripPaths;
    int pressTarget = noTarget, hoverTarget = noTarget, dragTarget = noTarget;
    int pressFrame = 0;
    float pressX = 0.0f;
    float wheelAccumulator = 0.0f;
    std::function<void (const float*, const float*)> onPlay;
    std::function<void (bool)> onHold, onAuditionMode;
    bool previewHeld = false, spaceHeld = false, auditionOn = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WaveFramePicker)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFramePicker)
};

// Opens the picker for the operator in a call-out inside the target's editor, pointing at the
// area: its imports are the operator's named undo steps, its audition drives the processor's
// audition player, the editor's on-screen keys stay playable, and it takes the keyboard focus.
// Null when it could not be shown. A picked frame goes through apply when one is given (an
// editor that keeps its own copy of the wave), else straight to the processor; the whole
// table likewise goes to importTable when one is given.
WaveFramePicker* openWaveFramePicker (PALIXAudioProcessor& processor, juce::Component& target, juce::Rectangle<int> area,
                                      WaveFramePicker::TablePtr table, int osc, waveimport::WaveApplier apply = {},
                                      std::function<void()> importTable = {});
} // namespace varn
