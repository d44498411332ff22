#pragma once

// STUTTER: captures a short slice of the incoming audio and repeats it, each repeat
// optionally quieter, pitched further and reversed, with a gate that shortens every
// repeat. Two modes, chosen by the slot's tempo-sync switch:
//   grid (synced):  the song is cut into cells of 1..16 beats; inside a window of each
//                   cell a stutter starts when the cell's seeded CHANCE says so, so the
//                   same song position always decides the same way;
//   free:           the unit captures continuously and repeats each capture until the
//                   REFRESH time has passed, then captures again.
// TRIGGER "MIDI" makes either mode wait for a held key. A heap unit of the slot; it
// publishes a small display record for the STUTTER visual.

#include "engine/fx/units/HeapUnit.h"
#include "engine/voice/KeyGate.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace palix::fx
{
// The STUTTER visual's picture of a slot's stutter, written by the audio thread and
// read by the editor without a lock (every field is a relaxed atomic; `updated` is set
// after each publication).
struct StutterDisplay
{
    static constexpr int numBins = 64;

    std::array<std::atomic<uint8_t>, numBins> bins {}; // capture envelope, 0..255 per bin
    std::atomic<int32_t> state { 0 };          // 0 idle, 1 capturing, 2 repeating
    std::atomic<float> progress { 0.0f };      // repeat index + fraction of the slice
    std::atomic<uint32_t> captureCount { 0 };  // one more at every stutter start
    std::atomic<float> sliceSeconds { 0.0f };
    std::atomic<int32_t> updated { 0 };        // 1 when progress or status changed
    std::atomic<float> cellProgress { 0.0f };  // 0..1 through the cell or capture cycle
    std::atomic<uint32_t> status { 0 };        // see Stutter

    // State, progress, the updated flag, cell progress, status and the bins to 0.
    void clear() noexcept;
};

// The grid of the synced mode in beats: the cell, the window's offset in it, and the
// window's length (never past the cell's end).
struct StutterGrid
{
    double cell = 1.0, offset = 0.0, window = 0.25;
};

// RATE p7, OFFSET p8, LENGTH p9: cells of 1, 2, 3, 4, 8 or 16 beats; the offset in
// quarter beats modulo the cell; windows of 1/4 to 16 beats.
StutterGrid stutterGrid (float rate, float offset, float length) noexcept;

// The grid's offset in quarter beats, rounded.
int stutterOffsetSteps (float rate, float offset) noexcept;

// Playback ratio of repeat n: PITCH above 0.5 raises each repeat by a further step of
// (x - 0.5) * 24 semitones (rounded), never beyond +-24 semitones.
float stutterPitchRatio (int repeatIndex, float pitch) noexcept;

// The seeded chance of index i (a cell, a capture) with probability p: the same index
// and seed always give the same answer.
bool chanceGate (int64_t index, float probability, uint64_t seed) noexcept;

class Stutter final : public HeapUnit
{
public:
    // The last cell and last started cell before any: the smallest 64-bit value.
    static constexpr int64_t noCell = std::numeric_limits<int64_t>::min();

    Stutter() = default;

    // Links the unit to its slot's display record and gives it the slot's seed (the
    // slot's index + 1). Message thread, before the unit is published.
    void link (StutterDisplay* display, uint32_t slotSeed) noexcept;

    // Both capture buffers are made before either replaces the old pair; when one cannot
    // be had the unit keeps the pair and capacity it had, resets, and reports not ready.
    void prepare (double sampleRate) override;
    bool isReady() const noexcept override { return ready; }
    void reset() noexcept;

    // REPEAT p0 (when synced, the division's length on the same scale), CHANCE p1,
    // GATE p2, DECAY p3, PITCH p4, REVERSE p5, TRIGGER p6, RATE/REFRESH p7, OFFSET p8,
    // LENGTH p9; `synced` selects the grid mode.
    void update (const float* values, bool synced) noexcept;

    // What a piece of the host block needs before its samples: the block's key events
    // (positions within the block) and the key state before them, the piece's first
    // sample in the block, the tempo (0: none) and the transport (song position at the
    // block start and beats per sample; 0 beats per sample when it is stopped).
    struct Piece
    {
        const GateEvent* events = nullptr;
        int eventCount = 0;
        bool keyHeldBefore = false;
        int position = 0;
        float tempo = 0.0f;
        double blockSongPosition = 0.0;
        double transportBeatsPerSample = 0.0;
    };
    void beginPiece (const Piece& piece) noexcept;

    // One sample, in place (the inputs already ramped); a unit that is not ready leaves it.
    void processSample (float& left, float& right) noexcept;

    bool isFreeMode() const noexcept { return freeMode; }
    bool isPlaying() const noexcept { return playing; }
    bool isKeyHeld() const noexcept { return keyHeld; }
    int32_t getSliceLength() const noexcept { return sliceLength; }
    int32_t getRepeatIndex() const noexcept { return repeatIndex; }
    int32_t getCapacity() const noexcept { return capacity; }
    size_t getCaptureSize (int channel) const noexcept { return (channel == 0 ? captureLeft : captureRight).size(); }
    int32_t getFadeLength() const noexcept { return fadeLength; }
    float getGain() const noexcept { return gain; }
    float getSpeed() const noexcept { return speed; }
    bool isReversed() const noexcept { return reverse; }
    float getGateRamp() const noexcept { return gateRamp; }
    double getSongPosition() const noexcept { return songPosition; }
    double getBeatsPerSample() const noexcept { return beatsPerSample; }
    uint32_t getRestartCount() const noexcept { return restartCount; }
    int64_t getLastCell() const noexcept { return lastCell; }
    const StutterGrid& getGrid() const noexcept { return grid; }
    float getRepeatSeconds() const noexcept { return repeatSeconds; }
    float getRefreshSeconds() const noexcept { return refreshSeconds; }
    uint32_t getSlotSeed() const noexcept { return slotSeed; }
    const StutterDisplay& getDisplay() const noexcept { return *display; }

private:
    void processGridSample (float& left, float& right) noexcept;
    void processFreeSample (float& left, float& right) noexcept;
    void startRepeat (float xl, float xr) noexcept;
    void startCapture (float xl, float xr) noexcept;
    void renderRepeat (float xl, float xr, float& rl, float& rr) noexcept;
    void nextRepeat (int32_t n) noexcept;
    void blendOutput (float& left, float& right, float rl, float rr) noexcept;
    float readCapture (const std::vector<float>& buffer, float at) const noexcept;
    float addRead (const std::vector<float>& buffer, float at) const noexcept;
    void publishBin() noexcept;
    void publishProgress() noexcept;
    void publishStatus (float progressOfCell, uint32_t bits) noexcept;
    void setDisplayState (int32_t s) noexcept;
    int32_t slicedSamples (float seconds) const noexcept;
    uint64_t gridSeed() const noexcept;

    // link
    StutterDisplay ownDisplay; // stands in until the unit is linked to its slot
    StutterDisplay* display = &ownDisplay;

    // capture
    std::vector<float> captureLeft, captureRight;
    int32_t capacity = 0;
    bool ready = false;
    int32_t fadeLength = 1;
    double sampleRate = 44100.0;
    float gateRampStep = 0.0f;

    // parameters
    float repeatSeconds = 0.005f;
    float chance = 0.0f;
    float gate = 1.0f;
    float decay = 0.0f;
    float pitch = 0.5f;
    float reverseChance = 0.0f;
    bool midiTrigger = false;
    float refreshSeconds = 2.0f;
    bool freeMode = true;

    // grid
    StutterGrid grid;
    double inverseCell = 1.0;
    double songPosition = 0.0;
    double beatsPerSample = 0.0;

    // grid state
    int64_t lastCell = noCell, lastStartedCell = noCell;
    bool chanceResult = true;
    uint32_t slotSeed = 0;
    uint32_t restartCount = 0;
    bool transportRunning = false;

    // free-mode state
    bool cycleRunning = false;
    bool skip = false;
    float capturePeak = 0.0f;
    int64_t samplesSinceCapture = 0;
    uint64_t captureCounter = 0;
    int32_t periodCounter = 0;
    int32_t periodLength = 0;
    int32_t samplesCaptured = 0;

    // playback
    bool playing = false;
    bool keyHeld = false;
    float gateRamp = 0.0f;
    int32_t repeatIndex = 0;
    int32_t position = 0;
    int32_t sliceLength = 0;
    bool reverse = false;
    float speed = 1.0f;
    float gain = 1.0f;
    float repeatGate = 1.0f;
    float loopCrossfade = 0.0f;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float declickLeft = 0.0f, declickRight = 0.0f;
    int32_t declickCount = 0, declickLength = 1;

    uint32_t random = 0x9e3779b9u;

    // key events of the current piece
    const GateEvent* events = nullptr;
    int eventCount = 0;
    int nextEvent = 0;
    int64_t sampleCounter = 0;

    // display
    int32_t displayState = 0;
    int32_t publishCountdown = 0;
    int32_t displayBin = -1;
    float binPeak = 0.0f;
};
} // namespace palix::fx
