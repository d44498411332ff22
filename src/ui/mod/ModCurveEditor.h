#pragma once

// The editor of one drawn modulation curve: the shape of a generator MOD 1 to MOD 4, or the
// response curve of VEL, NOTE or AT. It keeps a working copy of the curve's points; the user
// adds, drags, bends and deletes points, the working copy reaches the processor at most once
// per 33 ms tick while an edit runs, and each finished edit is one undo step. The grid,
// caption and chips are static chrome; the curve, handles and playhead or input marker are
// painted live. For MOD 1..4 the SHAPE / RANDOM switch sits in the top-left corner. Message
// thread only.

#include "ui/base/ChromeCache.h"
#include "ui/base/DragBox.h"
#include "ui/base/HideWatch.h"
#include "ui/base/TipRegions.h"
#include "ui/harmonics/UserShapes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

class PALIXAudioProcessor;

namespace varn
{
// Two chips side by side in one well ("SHAPE" / "RANDOM"); selected 0 or 1.
void paintChipPair (juce::Graphics& g, juce::Rectangle<float> a, juce::Rectangle<float> b, const juce::String& textA,
                    const juce::String& textB, int selected);

class ModCurveEditor : public juce::Component, public ChromeLayer, public tips::Regions, public juce::Timer
{
public:
    struct Point
    {
        float x = 0.0f, y = 0.0f, curve = 0.0f;
        bool operator== (const Point&) const = default;
    };

    // The random line: one sample per tick on the random clock (seconds, or beats when synced).
    struct RandomSample
    {
        double time = 0.0;
        float value = 0.0f;
        bool step = false; // drawn as a jump
    };
    // A moment at which the generator picked a new value.
    struct PickMark
    {
        double time = 0.0;
        float value = 0.0f;
    };

    // The SMOOTH amount of the random mode: a drag or a burst of wheel steps is one gesture.
    class SmoothBox : public DragBox, public juce::Timer
    {
    public:
        std::function<void()> onGestureBegin, onGestureEnd;
        bool gestureOpen = false;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void timerCallback() override;
        void closeGesture();
        // A drag cut short closes its gesture, as its release does.
        void endOpenPress() override;
    };

    explicit ModCurveEditor (PALIXAudioProcessor& processor);
    ~ModCurveEditor() override;

    // ---- written by the owners -------------------------------------------------------------
    int sourceIndex = 0;      // 0..3 MOD 1..4, 4 VEL, 5 NOTE, 6 AT
    int xSnap = 0, ySnap = 0; // grid divisions, 0 = free
    int runMode = 0;          // 0 1SHOT, 1 LOOP, 2 FREE
    bool hostShowing = true;
    float phase = 0.0f;       // the generator's phase as last shown
    float inputMarker = 0.0f; // the response source's raw value as last shown

    // "MOD01".."MOD04", "VEL", "NOTE", "AT".
    juce::String sourceDisplayName() const;
    static juce::String displayNameOf (int curve);
    juce::Colour sourceColour() const;

    const std::vector<Point>& getPoints() const noexcept { return points; }
    bool hasUncommittedPoints() const noexcept { return dirty; }
    void reloadFromProcessor();
    void commitToProcessor();
    void updateLiveWatch();
    float evaluate (float x) const;
    std::vector<float> flattenPoints() const;
    // Replaces the curve as one undo step named "Curve: " + name.
    void applyShapePoints (const std::vector<float>& flat, const juce::String& name);

    // ---- the shapes menu (right-click) --------------------------------------------------------
    juce::PopupMenu buildShapeMenu();
    void showShapeMenu();
    void handleShapeMenuResult (int id);
    void saveCurveAsShape (const juce::String& name);
    // Deleting a user shape cannot be undone, so it asks first; the answer arrives later.
    void askToDeleteShape (int index);
    const std::vector<UserShape>& getUserShapes() const noexcept { return userShapes; }
    using DialogResult = std::function<void (int, juce::AlertWindow&)>;
    // Replaces the question before a deletion (a seam for tests without a display): it gets
    // the question and calls the answer later with 1 to go ahead.
    std::function<void (const juce::String& question, std::function<void (int)> answer)> askUser;
    juce::Component* getOpenDialog() const noexcept { return saveDialog.getComponent(); }

    // ---- the random mode of MOD 1..4 -------------------------------------------------------
    void bindRandomParameters();
    void refreshRandomState();
    bool isRandomOn() const noexcept { return randomOn; }
    bool isStepMode() const noexcept { return stepMode; }
    bool isSyncActive() const noexcept { return syncActive; }
    // 0 SHAPE, 1 RANDOM (the generator's mode as one step), 2 STEP, 3 SMOOTH.
    void activateChip (int chip);
    // One named step setting "modparam." + sourceIndex + "." + suffix; nothing when unchanged.
    void setModParamWithUndo (const juce::String& suffix, float normalised, const juce::String& stepName);
    juce::RangedAudioParameter* rndsmoothParameter() const;
    void resetRandomHistory();
    void appendRandomSample (double dt, float value, int pickCount, bool running);
    juce::String randomReadoutText() const;
    const juce::String& getReadout() const noexcept { return readout; }
    static juce::String formatPickPeriod (double seconds);
    juce::String smoothValueText() const;
    bool commitTypedSmooth (const juce::String& text);
    SmoothBox& getSmoothBox() noexcept { return smoothBox; }
    const std::vector<RandomSample>& getHistory() const noexcept { return history; }
    const std::vector<PickMark>& getPickMarks() const noexcept { return pickMarks; }
    // The random clock's tick: advances the line by the time since the last tick.
    void tickRandomClock();

    // ---- geometry and hit tests ------------------------------------------------------------
    float plotWidth() const { return (float) getWidth() - 16.0f; }
    float plotHeight() const { return std::max ((float) getHeight() - 28.0f, 1.0f); }
    juce::Point<float> pointToPixel (float x, float y) const;
    juce::Point<float> pixelToCurve (juce::Point<float> p) const;
    int pointAt (juce::Point<float> p) const;
    int chipAt (juce::Point<float> p) const;
    int addPoint (float x, float y);
    void removePoint (int i);
    int getDragIndex() const noexcept { return dragIndex; }
    int getBendIndex() const noexcept { return bendIndex; }
    juce::Rectangle<int> playheadRepaintArea (float p) const;
    juce::Rectangle<int> readoutRepaintArea() const;
    juce::Rectangle<int> inputMarkerRepaintArea (float p) const;
    // Curves 4..6: the raw value the processor last gave this response curve, 0..1.
    float publishedInput() const;
    // Curves 4..6: where the input marker's dot sits for the raw value p (on the curve),
    // and the readout, "IN " and p to two decimals.
    juce::Point<float> inputMarkerPoint (float p) const;
    static juce::String inputReadoutText (float p);
    juce::String captionText() const;
    juce::String generalTooltip() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintChrome (juce::Graphics& g) override;
    juce::String getTooltip() override;
    void visitRegions (const Visitor& visit) override;
    void timerCallback() override;

private:
    float snapX (float x) const;
    float snapY (float y) const;
    void markCurveChanged();
    void beginCurveEdit();
    void endCurveEdit();
    // Ends the drag and the edit its press opened, as a release does: the dragged points
    // reach the processor and a change becomes one undo step. It also runs when the editor
    // or a parent is hidden during the press, and at an undo key.
    void closeOpenEdit();
    HideWatch editWatch { [this] { closeOpenEdit(); } };

    void installSmoothBoxCallbacks();
    void paintRandomChrome (juce::Graphics& g);
    void paintRandomLine (juce::Graphics& g);
    float randomX (double t) const;

    SmoothBox smoothBox;
    // The random mode's parameters of the bound generator (null when unbound or missing).
    std::atomic<float>*randomRaw = nullptr, *stepRaw = nullptr, *smoothRaw = nullptr, *syncRaw = nullptr, *feelRaw = nullptr;
    juce::RangedAudioParameter* rateParameter = nullptr;
    bool randomOn = false, stepMode = false, syncActive = false;
    float smoothAmount = 1.0f, rateValue = -1.0f;
    int feelIndex = -1;
    int pressedChip = -1;
    juce::String readout;
    double totalTime = 0.0, lastTickMs = 0.0;
    int lastPickCount = 0;
    std::vector<RandomSample> history;
    std::vector<PickMark> pickMarks;
    std::vector<UserShape> userShapes;
    juce::Component::SafePointer<juce::Component> saveDialog;
    void openDialog (juce::AlertWindow* dialog, DialogResult onResult);

    PALIXAudioProcessor& processor;
    std::vector<Point> points;
    std::vector<Point> heldByProcessor; // the curve as the processor holds it, as far as this editor knows
    int dragIndex = -1, hoverIndex = -1, bendIndex = -1;
    float bendStartCurve = 0.0f;
    juce::uint32 addedAt = 0;
    float addedX = 0.0f, addedY = 0.0f;
    bool dirty = false;
    juce::uint32 lastCommitMs = 0;
    std::vector<float> before;
    bool editOpen = false;
    int editCurve = 0; // the curve the open edit began on
    juce::Path strokePath, fillPath;
    bool pathsValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModCurveEditor)
};
} // namespace varn
