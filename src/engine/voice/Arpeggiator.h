#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace palix::arp
{
inline constexpr int numModes = 19;
inline constexpr int maxHeld = 16;
inline constexpr int maxSteps = 256;
inline constexpr int maxSounding = 64;
inline constexpr int maxPatternSteps = 32;
inline constexpr uint8_t restRank = 255;

// The 19 modes, in the order of "arp.mode".
enum Mode : int
{
    modeUp = 0, modeDown, modeUpDown, modeDownUp, modeUpAndDown, modeDownAndUp, modeConverge, modeDiverge,
    modeConAndDiverge, modePinkyUp, modePinkyUpDown, modeThumbUp, modeThumbUpDown, modePlayOrder,
    modeChordTrigger, modeRandom, modeRandomOther, modeRandomOnce, modeUser
};

// A user step pattern: each step is the rank of a note among the pattern's distinct
// notes (lowest 0) or a rest. Only the first stepCount steps count.
struct Pattern
{
    uint8_t stepCount = 0;
    uint8_t noteCount = 0;
    uint8_t steps[maxPatternSteps] = {};

    // Learns a pattern from up to 32 played notes (-1 = a rest).
    static Pattern fromPlayedNotes (const int* notes, int count) noexcept;

    // Ranks in decimal and "." for rests, joined by single spaces.
    juce::String toText() const;
    // Reads at most 400 characters and 32 steps; unknown tokens are skipped.
    static Pattern fromText (const juce::String& text);
};

bool patternEquals (const Pattern& a, const Pattern& b) noexcept;
bool patternDiffers (const Pattern& a, const Pattern& b) noexcept;

struct Settings
{
    uint8_t on = 0;
    int32_t mode = 0;
    int32_t division = 28;
    int32_t octaves = 1;
    float gate = 0.6f;
    float swing = 0.0f;
    uint8_t latch = 0;
    uint8_t retrig = 0;
    uint8_t syncBar = 0;
    Pattern pattern;
};

// The host transport at the start of the block.
struct Position
{
    uint8_t playing = 0;
    double ppq = 0.0;
    double bpm = 0.0;
    double beatsPerBar = 4.0;
};

enum StepKind : uint8_t
{
    kindNote = 0,
    kindRest = 1,
    kindChord = 2 // every held note at once
};

struct Step
{
    uint8_t note = 0;   // index into the pitch-ordered held notes
    uint8_t octave = 0;
    uint8_t kind = kindNote;
};

struct StepRequest
{
    int32_t noteCount = 1;
    int32_t playOrder[maxHeld] = {}; // for the k-th held entry (press order): its pitch rank
    int32_t octaves = 1;
    int32_t mode = 0;
    Pattern pattern;
    uint32_t seed = 0;
};

struct StepList
{
    Step steps[maxSteps];
    int32_t count = 0;
};

StepList buildSteps (const StepRequest& request) noexcept;

uint32_t xorshift32 (uint32_t x) noexcept;

//==============================================================================
// The arpeggiator of the note chain. Audio thread only, apart from the status fields,
// which the editor reads for display.
class Engine
{
public:
    Engine() noexcept { reset(); }

    void setSampleRate (double rate) noexcept;

    // Clears the keys, the sounding notes and the pattern position (no MIDI is written).
    void reset() noexcept;

    // Runs one block. Returns true when `out` (cleared first) is the stage's output,
    // false when the input passes on unchanged.
    bool processBlock (const juce::MidiBuffer& in, juce::MidiBuffer& out, int numSamples,
                       const Settings& settings, const Position& position) noexcept;

    // Status for the editor.
    std::atomic<int> running { 0 }, stepsPlayed { 0 }, lastStepIndex { -1 }, stepCount { 0 }, heldCount { 0 };

    int soundingCount() const noexcept { return numSounding; }

private:
    struct HeldKey
    {
        uint8_t note, velocity, channel, down;
    };

    struct Sounding
    {
        uint8_t note, channel;
        double end;
        bool fresh;
    };

    double sampleRate = 44100.0;
    Settings settings;
    double stepLength = 0.25, beatsPerSample = 0.0, beatsPerBar = 4.0;
    double blockStart = 0.0, blockEnd = 0.0;
    int origin = 0, currentSample = 0;
    bool positionKnown = false, hostPlaying = false, freeTime = true;
    double lastStepTime = -1e300;

    HeldKey held[maxHeld] {};
    int numHeld = 0;
    HeldKey ordered[maxHeld] {};
    uint64_t latchMask[2] {};
    int latchCount = 0;
    bool pedal = false;

    StepList list;
    int position = 0;
    bool isRunning = false, waitingForBar = false, listChanged = true, wasOn = false;
    int builtMode = -1, builtOctaves = -1;
    Pattern builtPattern;
    uint32_t randomState = 0x01234567u;
    uint64_t usedSlots = 0;

    Sounding sounding[maxSounding] {};
    int numSounding = 0;

    uint8_t offVelocity[16][128] {};
    uint16_t sustainBits = 0;

    double stepStart (int64_t b) const noexcept;
    double sampleOfBeat (double beat) const noexcept;
    void trackOff (int status, int channel, int d1, int d2) noexcept;
    void handleEvent (const uint8_t* data, int size, int sample, juce::MidiBuffer& out) noexcept;
    void keyDown (int note, int velocity, int channel, int sample, juce::MidiBuffer& out) noexcept;
    void dropReleased() noexcept;
    void removeHeld (int index) noexcept;
    void advanceTo (int target, juce::MidiBuffer& out) noexcept;
    void playStep (int64_t b, double x, int s, juce::MidiBuffer& out) noexcept;
    void rebuildList() noexcept;
    void allSoundingOff (int sample, juce::MidiBuffer& out) noexcept;
    void soundingOff (int index, int sample, juce::MidiBuffer& out) noexcept;
    void publishStatus() noexcept;
};

//==============================================================================
// The editor's picker: a stateless layout of the steps over a length of beats, played
// on an imagined chord.
struct PreviewStep
{
    double start = 0.0, length = 0.0;
    int32_t pitchCount = 0;
    int32_t pitches[4] = {};
    int32_t slot = -1;
    int32_t listIndex = 0;
};

struct PreviewLayout
{
    static constexpr int maxShown = 64;
    PreviewStep steps[maxShown];
    int32_t shown = 0, rawCount = 0, slots = 0;
    double stepLength = 0.0;
    int32_t noteCount = 0;
};

void layoutPreview (int mode, int division, int octaves, float gate, float swing, const Pattern& pattern,
                    PreviewLayout& output, double lengthInBeats, int noteCount) noexcept;
} // namespace palix::arp
