#pragma once

#include <atomic>
#include <cstdint>

namespace palix
{

// What the voices tell the editor about their notes, read without locks. A voice
// writes only its own row, under the row's sequence number (odd while it writes);
// the stamp counter and the event ring are shared by the 16 voices, which all run
// on the audio thread.
struct VoiceActivity
{
    static constexpr int numRows = 16;
    static constexpr int ringSize = 1024;

    struct Row
    {
        std::atomic<int32_t> sequence { 0 };
        std::atomic<int32_t> stamp { 0 };
        std::atomic<int32_t> gate { 0 };            // 1 while the note is held
        std::atomic<int32_t> unisonCount[4] {};     // per operator
        std::atomic<uint16_t> startPhase[32] {};    // operator * 8 + unison voice, phase * 65536
    };

    Row rows[numRows];
    std::atomic<int32_t> stampCounter { 0 };
    std::atomic<int32_t> writeIndex { 0 };
    // ((operator * 8 + unison voice) << 16) | phase16, written at writeIndex % ringSize.
    std::atomic<uint32_t> events[ringSize] {};
};

// The processor's capture of the current sub-block's sidechain input; audio thread only.
struct SidechainCapture
{
    const float* left = nullptr;
    const float* right = nullptr;
    const float* level = nullptr; // level follower, one value per sample
    int32_t count = 0;
    int32_t channels = 0;

    bool present() const noexcept { return channels >= 1 && left != nullptr && count >= 1; }
};

} // namespace palix
