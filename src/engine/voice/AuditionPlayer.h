#pragma once

#include "engine/voice/HarmonicTable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace palix
{

// One queued note event of the audition player: its frame within the current block,
// the note, the velocity 0..1 and whether it starts (1) or releases (0) the note.
struct AuditionEvent
{
    int32_t offset = 0;
    int32_t note = 0;
    float velocity = 0.0f;
    uint8_t on = 0;
};

// A small stand-alone wavetable player that lets the editor hear a wave before it is
// committed to an operator: a held preview tone at C3 that stops by itself 4 s after
// its last request, and, while the listen mode is on, the notes the processor routes
// to it instead of the synthesiser. Its output is added after the FX rack.
//
// Hand-over of tables: the editor fills one of five table slots that is neither the
// slot it requested last nor in `slotsInUse`, then publishes it by exchanging
// `requestedSlot`. The audio thread publishes the slots it reads in `slotsInUse`
// before it reads a newly adopted slot, re-reading `requestedSlot` until it is stable,
// and crossfades from the tables it played over 10 ms.
class AuditionPlayer
{
public:
    static constexpr int numTables = 5;
    static constexpr int numNotes = 8;
    static constexpr int maxEvents = 128;
    static constexpr int maxFades = 3;
    static constexpr float previewHz = 130.8128f;  // C3
    static constexpr float outputGain = 0.25118864f; // -12 dB
    static constexpr double previewSeconds = 4.0;

    struct NoteSlot
    {
        int32_t note = -1; // -1: free
        uint8_t held = 0;
        float phase = 0.0f;     // cycles
        float increment = 0.0f; // cycles per sample
        float level = 0.0f;     // 0..1
        float velocityGain = 0.0f;
        int32_t mipLevel = 0;
        uint32_t age = 0;
    };

    struct Fade
    {
        int32_t slot = -1;
        float weight = 0.0f;
    };

    AuditionPlayer();

    //==========================================================================
    // Message thread (the editor).

    // Copies 256 amplitudes and 256 phases (cycles) into a free table slot, builds its
    // band-limited levels at the sample rate (44100 when not positive) and requests it.
    // Non-finite values count as 0. False when every slot is busy: the wave is then not
    // auditioned.
    bool loadTable (const float* amps, const float* phases, double sampleRate) noexcept;
    // Holds (on) or lets go of the preview tone; each hold restarts its 4 s limit.
    void setPreview (bool on) noexcept;
    // Routes the processor's notes to this player (on) or back to the synthesiser.
    void setListen (bool on) noexcept;
    bool isListening() const noexcept { return listen.load() != 0; }
    // Something sounded in the last block.
    bool isActive() const noexcept { return active.load() != 0; }
    int soundingNotes() const noexcept { return soundingOut.load(); }

    //==========================================================================
    // Audio thread.

    // Before playback (the audio thread is not running): the rate notes start at; the
    // notes that sound keep their pitch at the new rate.
    void prepare (double sampleRate) noexcept;
    // Queues an event of the current block. The queue keeps its order: when it is full,
    // its oldest event is applied at once to make room, so no note-off is ever lost.
    void queueEvent (const AuditionEvent& event) noexcept;
    // Applies one event at once.
    void noteEvent (const AuditionEvent& event) noexcept;
    // Drops the queued events and frees every note slot.
    void freeAllNotes() noexcept;
    // Adds the block's preview tone and notes into channels 0 and 1 (those that exist);
    // false when it had nothing to add (the channels are untouched).
    bool render (float* const* channels, int numChannels, int numSamples, double sampleRate) noexcept;
    // Adopts the newest requested table (crossfading when something sounds).
    void publishSlotsInUse() noexcept;
    // The weighted mix of the fading tables at `phase` (cycles) from mip level `level`.
    float mixTables (float phase, int level, float totalWeight) const noexcept;

    // The table level for a fundamental: the smallest i in 0..9 with 40 * 2^i >= f.
    static int mipLevelFor (float frequency) noexcept;

    //==========================================================================
    std::unique_ptr<HarmonicTable[]> tables;
    std::atomic<int32_t> requestedSlot { -1 };
    std::atomic<int32_t> slotsInUse { 0 };
    std::atomic<uint8_t> previewOn { 0 };
    std::atomic<int32_t> previewRequest { 0 };
    std::atomic<float> baseFreq { previewHz };
    std::atomic<uint8_t> listen { 0 };
    std::atomic<uint8_t> active { 0 };
    std::atomic<int32_t> soundingOut { 0 };

    // Everything below belongs to the audio thread.
    std::array<AuditionEvent, maxEvents> events {};
    std::array<NoteSlot, numNotes> notes {};
    int32_t eventCount = 0;
    int32_t soundingCount = 0;
    uint32_t ageCounter = 0;
    double sampleRate = 44100.0;
    std::array<Fade, maxFades> fades {};
    int32_t fadeCount = 0;
    int32_t currentSlot = -1;
    float previewLevel = 0.0f, previewPhase = 0.0f;
    int32_t lastRequest = 0;
    int64_t previewSamples = 0;
    uint8_t previewExpired = 0;

private:
    int32_t fadeMask() const noexcept;
    void countSounding() noexcept;
    void applyQueuedEvents() noexcept;
};

} // namespace palix
