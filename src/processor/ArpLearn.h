#pragma once

// ARP LEARN: notes played while learning become an arpeggiator step pattern.
//
// The audio thread writes each captured note (or -1 for a sustain-pedal press, a rest)
// into a small lock-free queue while capture is on; the message thread drains the queue
// into a list of at most 32 captures and, after 2 s without a new capture (with at least
// one note), at 32 captures or when asked, turns the list into a pattern.

#include "engine/voice/Arpeggiator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace palix
{
class ArpLearn
{
public:
    enum State { idle = 0, learning = 1, patternReady = 2 };

    static constexpr int queueSize = 64;
    static constexpr int maxCaptures = 32;
    static constexpr juce::uint32 quietMs = 2000;

    // Audio thread: captures note-ons and pedal presses of the buffer while capture is on.
    void capture (const juce::MidiBuffer& midi) noexcept;

    // Message thread. `nowMs` is a millisecond counter (it may wrap).
    // Drops what the queue still holds, clears the captures and starts learning.
    juce::uint32 start (juce::uint32 nowMs) noexcept;
    // While learning: takes new captures and finishes when the learn is complete.
    int poll (juce::uint32 nowMs) noexcept;
    // Stops capturing and makes the pattern from what was captured.
    void finish() noexcept;
    // Finishes a running learn, copies a ready pattern to `out` and goes back to idle.
    bool take (arp::Pattern& out) noexcept;

    int state() const noexcept { return learnState.load(); }
    // The captures taken so far, for the editor.
    int count() const noexcept { return countCopy.load(); }
    bool isCapturing() const noexcept { return capturing.load (std::memory_order_relaxed); }

private:
    void push (int16_t entry) noexcept;
    // Moves what the queue holds into the captures (those beyond 32 are dropped); true
    // when anything was taken.
    bool drain() noexcept;

    juce::AbstractFifo queue { queueSize };
    std::array<int16_t, queueSize> queued {};
    std::atomic<bool> capturing { false };
    bool pedalDown = false; // audio thread

    // Message thread.
    std::array<int, maxCaptures> captured {};
    int capturedCount = 0;
    juce::uint32 lastCaptureMs = 0;
    arp::Pattern learned;
    bool ready = false;

    std::atomic<int> learnState { idle }, countCopy { 0 };
};
} // namespace palix
