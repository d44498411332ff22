#pragma once

// The live picture inside an FX strip. It holds the strip's snapshot, the scene built from
// it and the live state the FX page feeds it: the slot's latest meter frame, a history of
// scope frames, echo hits and a few short animations. It has no timer of its own: the FX
// page's feed tick pushes frames, scope data and hits and advances the animations, and the
// page's model synchronisation hands over new snapshots. Message thread only; the panel
// reads the feeds the page copies for it and never writes anything the audio thread reads.
//
// Visuals levels: 0 full, 1 reduced (live values at most 15 times a second, no decorative
// animation), 2 off (no live values at all).

#include "engine/fx/FxFeed.h"
#include "engine/fx/units/ResonatorDisplay.h"
#include "engine/fx/units/Stutter.h"
#include "processor/FxRackDriving.h"
#include "ui/base/TipRegions.h"
#include "ui/fx/visuals/FeedScene.h"
#include "ui/fx/visuals/ScenePaint.h"
#include "ui/fx/visuals/UnitSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>


#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace varn::fxfeed
{
// The meter frame's values under the names the pictures use (the frame is the rack's
// readout record, published in this order).
inline float inPeakL (const SlotFeedFrame& f) noexcept { return f.inputLeft; }
inline float inPeakR (const SlotFeedFrame& f) noexcept { return f.inputRight; }
inline float gainDbA (const SlotFeedFrame& f) noexcept { return f.value1; }
inline float gainDbB (const SlotFeedFrame& f) noexcept { return f.value2; }
inline float gainDbC (const SlotFeedFrame& f) noexcept { return f.value3; }
inline bool gateOpen (const SlotFeedFrame& f) noexcept { return f.flag; }
inline int32_t grValid (const SlotFeedFrame& f) noexcept { return f.meterKind; }
inline float outPeakL (const SlotFeedFrame& f) noexcept { return f.outputLeft; }
inline float outPeakR (const SlotFeedFrame& f) noexcept { return f.outputRight; }
inline float levelA (const SlotFeedFrame& f) noexcept { return f.fastInput; }
inline float levelB (const SlotFeedFrame& f) noexcept { return f.fastOutput; }
inline float levelC (const SlotFeedFrame& f) noexcept { return f.levelA; }
inline float bandLevelLow (const SlotFeedFrame& f) noexcept { return f.band1; }
inline float bandLevelMid (const SlotFeedFrame& f) noexcept { return f.band2; }
inline float bandLevelHigh (const SlotFeedFrame& f) noexcept { return f.band3; }
inline float lfoPhase (const SlotFeedFrame& f) noexcept { return f.lfoPhase; }
inline float crushLevel (const SlotFeedFrame& f) noexcept { return f.degradeLevel; }
inline float crushPhase (const SlotFeedFrame& f) noexcept { return f.degradePhase; }
inline float hitPos (const SlotFeedFrame& f) noexcept { return f.transientDisplay; }
inline int32_t scopeSource (const SlotFeedFrame& f) noexcept { return f.unitIndex; }
inline float liveIn (const SlotFeedFrame& f) noexcept { return f.meanInput; }
inline float liveOut (const SlotFeedFrame& f) noexcept { return f.meanOutput; }

// The live marks over the picture, computed from the latest frame.
struct MarkerState
{
    int inputX = -1, inputY = -1;         // the input marker on a transfer curve
    bool glideActive = false;             // the TRANSIENT dot pair's glide
    float glideTarget = 0.0f, glideX = 0.0f;
    int valueA = 0, valueB = 0, valueC = 0, valueD = 0, valueE = 0, valueF = 0;
    int stepsIn = 0, stepsOut = 0;        // brightness steps 0..32 of liveIn and liveOut
    float lfoDotX = -1.0f, lfoDotY = -1.0f;
    int notchCount = 0;
    std::array<float, 32> notchX {};
    int highlightedStep = -1;
    int lfoSteps = 0;

    bool anyShown() const noexcept
    {
        return inputX >= 0 || valueA != 0 || valueB != 0 || valueC != 0 || valueD != 0 || valueE != 0 || valueF != 0
               || lfoDotX >= 0.0f || notchCount > 0 || highlightedStep >= 0;
    }
};

// What the STUTTER overlay shows of the unit's live record.
struct StutterPlayState
{
    bool captured = false; // a slice is held
    int headX = -1;        // the play head's x, -1 = none
    int steps = 0;         // brightness steps of liveOut
    uint32_t flags = 0;
    bool active = false;   // a burst is running
    uint64_t digest = 0;   // of the slice envelope, 0 = none
    std::array<uint8_t, 64> envelope {};

    bool operator== (const StutterPlayState&) const = default;
};

// One ringing resonator note as the tuned picture lights it.
struct RingingNote
{
    float pitch = 0.0f;
    int steps = 0;        // brightness steps 0..32 of its level
    int match = -1;       // the drawn note it lights, -1 = drawn as its own peak
    int doubleX = 0;      // twice its x when unmatched

    bool operator== (const RingingNote&) const = default;
};

struct EchoPing
{
    float age = 0.0f;   // seconds since the hit
    float level = 0.0f; // 0..1
    bool fresh = false; // not aged yet by an animation tick
};

class FeedPanel : public juce::Component, public varn::tips::Regions
{
public:
    static constexpr int maxScopeFrames = 1024;
    static constexpr int maxPings = 16;
    static constexpr int curveMarkCount = 60;

    FeedPanel();
    ~FeedPanel() override;

    //==========================================================================
    // Set by the owning strip.
    std::function<void()> onRightClick;
    UnitSnapshot snapshot;
    Rect legendBox;         // what the strip's own controls cover over the picture (empty = none)
    float leftLimit = 0.0f; // where the REVERB impulse-response plots start
    juce::Colour accent { defaultAccent }, accent2 { defaultAccent2 };
    juce::Colour textColour { defaultAccent }; // text in the accent that reads on the bed tinted by it
    bool accentColoursSet = false;             // the strip has handed over its three colours

    // What the picture shows.
    FeedScene scene;
    SlotFeedFrame lastFrame {};
    MarkerState markers;

    // The half-second return from a frozen live picture to the model picture.
    bool fadeBack = false;
    float fadeBackTime = 1.0f;
    float liveLevel = 0.0f, livePhase = 0.0f; // the crush picture's input level and AM phase
    // The quarter-second fade-out of the EQ spectrum.
    bool eqFade = false;
    float eqFadeTime = 1.0f;

    // Echo hits of DELAY and REVERB, oldest first.
    std::array<EchoPing, maxPings> pings {};
    int pingCount = 0;
    int echoSlot = -1;
    bool echoInitialised = false;
    uint32_t pingSerial = 0;
    uint64_t echoDigest = 0;

    // 1024 frames of 4 values (input L, input R, output L, output R), oldest first.
    std::vector<float> scopeDisplay, scopeIncoming;
    int framesShown = 0;
    bool quiet = false;
    float runningPeak = 0.0f;
    uint32_t crushFrames = 0;
    uint64_t liveDigest = 0;
    float reelPhase = 0.0f;

    // Spectra of the last frames taken, in dB.
    std::array<float, 40> exciterIn {}, exciterOut {};
    std::array<float, 72> eqIn {}, eqOut {};
    std::array<float, 96> resonatorIn {};
    // The output pair of the frames shown: its correlation and the two channels' levels.
    float outputCorrelation = 0.0f;
    std::array<float, 2> outputLevelDb { -100.0f, -100.0f };

    // Read-only views of the slot's live unit records (set by the strip with every frame).
    const palix::fx::ResonatorDisplayFeed* engineRecord = nullptr;
    const palix::fx::StutterDisplay* stutterRecord = nullptr;
    StutterPlayState stutterPlay;
    std::array<RingingNote, 33> ringing {};
    int ringingCount = 0;

    // DYNAMICS gain-change history, newest last, one mark every 1/30 s.
    std::array<uint8_t, curveMarkCount> curveMarks {};
    float curveMarkClock = 0.0f;

    //==========================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void visitRegions (const Visitor& visit) override;

    int visualKind() const noexcept { return visualKindOf (snapshot); }
    int getVisualsLevel() const noexcept { return visualsLevel; }

    // Builds the scene again from the snapshot and the size (callers repaint).
    void rebuildScene();
    void setVisualsLevel (int level);
    // A new meter frame (nothing at level 2).
    void applyFeedFrame (const SlotFeedFrame& frame);
    // n new frames at the start of scopeIncoming, newest last.
    void pushScopeFrames (int n);
    // New echo hits of the source slot.
    void pullEchoEvents (const palix::FxFeed& feed, int sourceSlot);
    // Advances what animates by dt seconds; isAnimating tells whether anything does.
    void tickAnimations (float dt);
    bool isAnimating() const noexcept;
    void clearLiveState();
    void stopDemoAnimations();
    bool canStartCrushDemo() const noexcept;
    bool hasLiveCurveMarks() const noexcept;
    // True while the panel shows a live picture in place of the computed one.
    bool showsLivePicture() const noexcept;

    // The band the PHASER and FLANGER notch arrows sit in, clear of the legend and labels.
    Rect notchBand() const;

    // A label's box in panel pixels for its text (empty for an empty text or scene area).
    Rect labelBounds (int index, const juce::String& text) const;
    // Where "VISUALS REDUCED" / "VISUALS OFF" sits (empty at level 0).
    Rect badgeBounds() const;

private:
    int visualsLevel = 0;
    palix::FxFeed::EventReader echoReader;

    std::vector<float> fftWork; // 2 x 2048 floats for the spectra
    std::vector<ItemOutlines> outlines; // the scene's strokes, made at the first paint
    float outlineScale = 0.0f;

    MarkerState markersFor (const SlotFeedFrame& frame, const MarkerState& previous) const;
    StutterPlayState stutterPlayFor (const SlotFeedFrame& frame) const;
    int ringingNotesFor (std::array<RingingNote, 33>& out) const;
    void recomputeLiveMarks();
    void repaintMarkerChanges (const MarkerState& before, const MarkerState& after);
    void paintMarkers (juce::Graphics& g);
    void paintLivePicture (juce::Graphics& g);
    void paintReels (juce::Graphics& g);
    void paintEchoFlashes (juce::Graphics& g);
    void paintStutterSlice (juce::Graphics& g);
    void paintRingingNotes (juce::Graphics& g);
    void computeSpectra();
    void measureOutputPair();
    int waveStart (int pair, int m) const noexcept;
    bool reverbPingAt (const EchoPing& ping, float& position, float& envelope) const noexcept;
    float repeatIntensity (const RepeatRecord& repeat, bool right) const noexcept;
    void bandLevels (int pair, int frames, int bands, float loHz, float hiHz, bool logarithmic, float* out);
    void takeFrames (int count);
    uint64_t computeLiveDigest() const noexcept;
    juce::Rectangle<int> liveRepaintArea() const noexcept;
    void repaintArea (Rect r);
    void clearEchoes();
    float flashWidth() const noexcept;
    float pingSpan() const noexcept;
    uint64_t computeEchoDigest() const noexcept;
    void refreshEchoPicture();
    Rect labelRect (int index, const juce::String& text, const std::array<Rect, 16>& earlier) const;
    Rect transientMarkerBox (float x) const noexcept;
};
} // namespace varn::fxfeed
