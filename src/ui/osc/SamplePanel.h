#pragma once

#include "engine/voice/SampleStore.h"
#include "ui/base/AudioRefusal.h"
#include "ui/base/HideWatch.h"
#include "ui/osc/SourcePanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The source panel of an operator that plays SAMPLE or GRANULAR: the LOAD… button and the file
// box with the sample folder's menu, the loop-mode (or grain-shape) segments and REV, the view
// of the sample with its draggable markers (or the grain cloud with its handles), and the knobs.
// Loading, clearing and embedding go through the processor's named undo steps; the markers and
// handles are parameter gestures. Message thread only.
namespace varn
{
// "4.5/s", "20/s".
juce::String formatGrainDensity (double perSecond);
// "0.3 MB", "9.5 MB", "22 MB".
juce::String formatMegabytes (double bytes);
// The first path ending in .wav, .aif, .aiff or .flac (any case); empty when none. Read from the
// path's bytes, so it may be a path whose name is not UTF-8 (which the panel refuses).
juce::String firstSampleFile (const juce::StringArray& paths);

// The sample browser's folder walk: levels below the sample folder, and entries looked at.
constexpr int maxSampleFolderDepth = 8;
constexpr int maxSampleScanEntries = 20000;
// The regular files with a sample extension in the folder and its sub-folders (links not
// followed, hidden entries included), in the order of the walk; names that are not UTF-8 are left
// out and counted in *leftOutNames.
juce::Array<juce::File> listSampleFiles (const juce::File& folder, int* leftOutNames = nullptr);
// A grain window (0 HANN, 1 TRIANGLE, 2 TUKEY) as a curve over the rectangle, closed when asked.
juce::Path grainWindowPath (juce::Rectangle<float> r, int shape, bool closed);

class SamplePanel : public juce::Component,
                    public tips::Regions,
                    public juce::FileDragAndDropTarget,
                    public juce::DragAndDropTarget,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    enum Handle
    {
        none = -1,
        startHandle = 0,
        loopStartHandle = 1,
        loopEndHandle = 2,
        positionHandle = 3,
        sizeHandle = 4,
        sprayHandle = 5
    };
    static constexpr int sampleMask = 0x800;
    static constexpr int granularMask = 0x1F000;
    // Embedding more than this many bytes of float audio warns about the preset size.
    static constexpr double largeEmbedBytes = 8388608.0;

    SamplePanel (PALIXAudioProcessor& processor, int osc, bool granular);
    ~SamplePanel() override;

    // While it returns true, file drags are refused (set by the owner; empty = never).
    std::function<bool()> refuseFileDrops;
    // How the panel tells the user of a failure; a styled alert of the panel by default.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;

    static void paintChrome (juce::Graphics& g, juce::Rectangle<float> area, bool granular);

    // ---- loading -----------------------------------------------------------------------------
    bool loadSampleFile (const juce::File& file);
    // Tells the user that a dropped or chosen file was not opened because its name is not UTF-8.
    void refuseName (const juce::String& path);
    void openFileChooser();
    void showSampleMenu();
    // Fills the menu; `files` receives the whole sorted list of the sample folder.
    void buildSampleMenu (juce::PopupMenu& menu, juce::Array<juce::File>& files) const;
    void onSampleMenuResult (int id, const juce::Array<juce::File>& files);
    void toggleEmbed();
    juce::String fileLabel() const;
    // Why the stored file gave no sample although it is there and is audio (the loader's
    // reason as a message tail); empty while the sample plays, no file is named, or the file
    // is missing or not audio (those keep the plain MISSING texts).
    const juce::String& getRefusal() const noexcept { return refusal; }
    // The file box's whole text: the label, with a sample its duration, " ST" and " CUT".
    juce::String fileBoxText() const;
    juce::FileChooser* getChooser() const noexcept { return chooser.get(); }

    // ---- model and geometry --------------------------------------------------------------------
    void reloadSample();
    bool isGranular() const noexcept { return granular; }
    const palix::smp::SamplePtr& getSample() const noexcept { return sample; }
    float viewWidth() const noexcept { return granular ? 188.0f : 236.0f; }
    float viewHeight() const noexcept { return std::max ((float) getHeight() - 20.0f, 40.0f); }
    float waveHeight() const noexcept { return std::max (viewHeight() - 24.0f, 0.0f); }
    float normToX (float v) const noexcept;
    float xToNorm (float x) const noexcept;
    int zoneAt (juce::Point<float> p) const noexcept;
    juce::Rectangle<float> segmentRect (int i) const noexcept;
    juce::Rectangle<float> revWell() const noexcept;
    float sampleDuration() const noexcept;
    juce::Rectangle<float> grainBox (float pos, float size) const noexcept;
    juce::Rectangle<float> sizeHandleRect() const noexcept;
    juce::Rectangle<float> sprayHandleRect() const noexcept;
    float handleX (int handle) const noexcept;
    int handleAt (float x, float y) const noexcept;
    // The plain value a grain handle at that x sets (spray 0..1, size in seconds).
    float handleValueFromX (int handle, float x) const noexcept;
    juce::String modTargetAt (juce::Point<float> p) const;

    int getHoverZone() const noexcept { return hoverZone; }
    int getDragHandle() const noexcept { return dragHandle; }
    bool isFileDragOver() const noexcept { return fileDragOver; }
    const juce::String& getModDropTarget() const noexcept { return modDropTarget; }
    const std::vector<VarnKnobCell*>& getCells() const noexcept { return cellOrder; }
    ModVisPoll& getPoll() noexcept { return poll; }

    // ---- views and animation (SampleViews.cpp) -------------------------------------------------
    void paintViews (juce::Graphics& g, juce::Colour c);
    void renderWaveformImage();
    const juce::Image& getWaveformImage() const noexcept { return waveform; }
    void syncAnimationTimer();
    void tickAnimation();
    void timerCallback() override;
    int getPlayheadPx() const noexcept { return playheadPx; }
    int getGrainPx (int i) const noexcept { return grainPx[(size_t) (i & 31)]; }
    // The values the view draws (live modulation applied).
    float effectiveStart() const noexcept;
    float effectivePos() const noexcept;
    float effectiveSpray() const noexcept;
    float effectiveSize() const noexcept;
    float effectiveDensity() const noexcept;

    void onLiveModulation (int changedBits);

    // ---- component -----------------------------------------------------------------------------
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // A handle drag ends as its release ends it (the release, the next press, the panel or a
    // parent hidden, destruction).
    void endHandleDrag();
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    enum EditIndex
    {
        editStart,
        editLoopStart,
        editLoopEnd,
        editPos,
        editSize,
        editSpray,
        editLoopMode,
        editShape,
        editReverse,
        editCount
    };

    void setHoverZone (int zone);
    void setFileDragOver (bool over);
    void setModDropTarget (const juce::String& target);
    bool blockedByModal() const;
    bool refusesDrops() const;
    void repaintView();
    juce::Rectangle<float> topStrip() const noexcept { return { 0.0f, 0.0f, viewWidth(), std::min ((float) getHeight(), 16.0f) }; }
    juce::Rectangle<float> fileBox() const noexcept { return { 44.0f, 0.0f, viewWidth() - 44.0f, 14.0f }; }
    juce::ParameterAttachment* editAttachment (int handle) const noexcept;
    float mirroredValue (int handle) const noexcept;
    void paintFileBox (juce::Graphics& g, juce::Colour c) const;
    void paintTopStrip (juce::Graphics& g, juce::Colour c) const;
    void paintSampleView (juce::Graphics& g, juce::Colour c, float W, float viewH, float waveH);
    void paintGrainView (juce::Graphics& g, juce::Colour c, float W, float viewH, float waveH);
    void paintEmptyView (juce::Graphics& g, juce::Colour c, float W, float viewH) const;
    void paintMarkerLine (juce::Graphics& g, juce::Colour c, float x, float alpha, float thickness) const;

    PALIXAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& tree;
    const int osc;
    const bool granular;
    const juce::String prefix;

    float sStart = 0.0f, sLoopStart = 0.0f, sLoopEnd = 1.0f, sLoopMode = 0.0f, gPos = 0.25f, gSpray = 0.05f,
          gShape = 0.0f, sReverse = 0.0f, gSize = 0.08f, gDensity = 20.0f;
    palix::smp::SamplePtr sample;
    juce::String refusal;
    AudioTroubleMemo refusalTrouble;

    juce::Image waveform;
    juce::uint64 waveSampleId = 0;
    bool waveReversed = false;

    int hoverZone = 0;
    bool fileDragOver = false;
    juce::String modDropTarget;
    int dragHandle = none;
    HideWatch dragWatch { [this] { endHandleDrag(); } };
    float dragAnchorX = 0.0f, dragAnchorValue = 0.0f, dragValue = 0.0f;
    float handleAnchorPx = 0.0f, handlePx = 0.0f;
    bool dragFine = false;
    int playheadPx = -1;
    std::array<int, 32> grainPx {};

    std::vector<std::unique_ptr<juce::ParameterAttachment>> valueListeners;
    std::array<std::unique_ptr<juce::ParameterAttachment>, editCount> edits;
    std::vector<std::unique_ptr<VarnKnobCell>> cells;
    std::vector<VarnKnobCell*> cellOrder;
    std::unique_ptr<juce::FileChooser> chooser;
    ModVisPoll poll;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePanel)
};
} // namespace varn
