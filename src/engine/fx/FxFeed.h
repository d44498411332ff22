#pragma once

// The live signal pictures of the 30 FX slots for the editor: per slot a scope ring of
// the slot's input and output over the last 2048 stereo frames, and a ring of the 32
// newest hits that an onset detector found on the slot's input.
//
// Threads: one writer, the audio thread inside the rack's block, for the slots whose
// feed the editor wants; any number of readers on the message thread. Nothing is
// locked. The samples and events are relaxed atomics; each ring has running counters
// that the writer moves around the data they cover (the scope's target before its
// writes, its written count after them; the events' published count after the
// entries), so that a reader can tell which part of its copy may have been overwritten
// while it copied. prepare() runs while the audio thread does not process the rack.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace palix
{
namespace fx
{
// 0 for x <= 1e-6, else (20 log10 x + 40) / 34 limited to 0..1: -40 dB gives 0, -6 dB 1.
float feedLevelNorm (float x) noexcept;
} // namespace fx

class FxFeed
{
public:
    static constexpr int numSlots = 30;
    static constexpr int scopeFrames = 2048;   // frames per scope ring
    static constexpr int floatsPerFrame = 4;   // input L, input R, output L, output R
    static constexpr int eventRingSize = 32;
    static constexpr int32_t saturatedCount = 1 << 30;

    struct Event
    {
        int32_t time = 0;   // the scope frame count at which the hit began
        float level = 0.0f; // 0.001..1
    };

    // One onset detector per slot. Audio thread only (prepare aside).
    struct Detector
    {
        float meanSquare = 0.0f; // one-pole follower of x^2, x = max(|left|, |right|)
        float envelope = 0.0f;   // slow envelope of h = sqrt(2 * meanSquare)
        float armPeak = 0.0f;    // highest h since the last event while not armed
        float eventPeak = 0.0f;  // highest x in the measuring window
        float valley = 0.0f;     // lowest h over the valley hold time
        int32_t sinceEvent = saturatedCount;
        int32_t window = 0;
        int32_t refractory = 0;
        int32_t valleyAge = 0;
        bool initialised = false;
        bool armed = true;
        bool measuring = false;
        uint32_t lastBlock = 0;
        int32_t eventTime = 0;
    };

    FxFeed();
    ~FxFeed();

    FxFeed (const FxFeed&) = delete;
    FxFeed& operator= (const FxFeed&) = delete;

    // Time constants for a rate (below 1000 Hz, or not a number: 44100); every detector
    // goes back to its prepared state. The rings and their counters run on.
    void prepare (double sampleRate) noexcept;

    // The processor counts its audio blocks here, once before each run of the rack.
    void countBlock() noexcept { blockCounter.fetch_add (1, std::memory_order_relaxed); }
    uint32_t getBlockCounter() const noexcept { return blockCounter.load (std::memory_order_relaxed); }

    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    //==========================================================================
    // Writer (audio thread). A slot's block of n samples, in this order:
    //     c = beginBlock (s, n); pushScope (s, input, pair 0); updateMeters (s, input, c);
    //     ... the slot processes ...; pushScope (s, output, pair 2); endBlock (s, c, n).

    // Announces the frames the block is about to write; returns the slot's frame count.
    uint32_t beginBlock (int slot, int n) noexcept;

    // Writes the last min(n, 2048) samples of the block into floats pair and pair + 1
    // of the frames that follow the written count (right null: left twice). Does nothing
    // for a slot above 29, a null left or n <= 0; the written count does not move.
    void pushScope (int slot, const float* left, const float* right, int n, int pair) noexcept;

    // Runs the slot's onset detector over n samples; startTime is the slot's frame count
    // at the start of the block, so that event times count scope frames. For a mono
    // block pass left twice.
    void updateMeters (int slot, const float* left, const float* right, int n, int startTime) noexcept;

    // Completes the block: the written count moves past its frames and the events found
    // become visible to readers.
    void endBlock (int slot, uint32_t start, int n) noexcept;

    //==========================================================================
    // Readers (any thread but the writer's).

    // Copies the newest frames of a slot's scope, oldest first, 4 floats a frame, at most
    // maxFrames (limited to 1024); frames that may have been overwritten while copying
    // are dropped from the front. Returns the number of frames in dest.
    int readScope (int slot, float* dest, int maxFrames) const noexcept;

    // Follows one slot's events. The first read after construction or a change of slot
    // reports nothing; later reads report the events published since, the newest 32 at
    // most, each with its age in seconds at the time of the read.
    class EventReader
    {
    public:
        struct Hit
        {
            float ageSeconds = 0.0f;
            float level = 0.0f;
        };

        // Returns the number of hits written to out (at most eventRingSize).
        int read (const FxFeed& feed, int slot, Hit* out) noexcept;

    private:
        int watched = -1;
        uint32_t seen = 0;
    };

    // Raw access for tests and the visuals.
    uint32_t getScopeWritten (int slot) const noexcept;
    uint32_t getScopeTarget (int slot) const noexcept;
    uint32_t getEventsWritten (int slot) const noexcept;
    uint32_t getEventsPublished (int slot) const noexcept;
    Event getEvent (int slot, uint32_t index) const noexcept;
    float getScopeSample (int slot, uint32_t frame, int component) const noexcept;
    const Detector& getDetector (int slot) const noexcept { return detectors[wrap (slot)]; }

    float msCoeff = 0.0f, envRise = 0.0f, envFall = 1.0f;
    int32_t rearmSamples = 0, windowSamples = 1, refractorySamples = 0, valleyHoldSamples = 0;

private:
    static size_t wrap (int slot) noexcept { return (size_t) ((unsigned) slot % (unsigned) numSlots); }
    std::atomic<float>* frameAt (size_t slot, uint32_t frame) const noexcept
    {
        return scope.get() + (slot * (size_t) scopeFrames + (frame % (uint32_t) scopeFrames)) * (size_t) floatsPerFrame;
    }
    void pushEvent (size_t slot, int32_t time, float peak) noexcept;

    struct EventSlot
    {
        std::atomic<int32_t> time { 0 };
        std::atomic<float> level { 0.0f };
    };

    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<uint32_t> blockCounter { 0 };
    std::array<Detector, numSlots> detectors {};
    std::array<std::array<EventSlot, eventRingSize>, numSlots> events {};
    std::array<std::atomic<uint32_t>, numSlots> eventsWritten {};
    std::array<std::atomic<uint32_t>, numSlots> eventsPublished {};
    std::unique_ptr<std::atomic<float>[]> scope; // numSlots x scopeFrames x floatsPerFrame
    std::array<std::atomic<uint32_t>, numSlots> scopeWritten {};
    std::array<std::atomic<uint32_t>, numSlots> scopeTarget {};
};
} // namespace palix
