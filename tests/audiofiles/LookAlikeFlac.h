#pragma once

// A FLAC stream of frame-header look-alikes, made as it is read: "fLaC", stream information of a
// format and no length, then, every 64 bytes, a frame header that reads well (sync, codes, number
// and CRC-8 right) followed by bytes that read as subframes storing their samples as they are, and
// no CRC-16 that holds anywhere. Each look-alike sends the decoder through a frame's worth of bytes
// before the check fails, and it goes back to try the next one 64 bytes on. Frames of 192 samples
// stay inside the decoder's own buffer; frames of 4096 samples of the wide format do not, and the
// decoder reads them again. Headers alone, one after the other, fail at once.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace audiotest
{
struct LookAlikeFormat
{
    const char* what;
    uint32_t rate, channels, bits;
};

// 48 kHz stereo of 16 bits, as most files are, and the widest a stream information can claim.
inline constexpr LookAlikeFormat cdFormat { "48 kHz, 2 channels of 16 bits", 48000, 2, 16 };
inline constexpr LookAlikeFormat wideFormat { "384 kHz, 8 channels of 32 bits", 384000, 8, 32 };

class LookAlikeFlacStream final : public juce::InputStream
{
public:
    LookAlikeFlacStream (const LookAlikeFormat& f, juce::int64 totalBytes, uint32_t block = 192, bool headersAlone = false)
        : size (totalBytes)
    {
        auto u8 = [] (std::vector<uint8_t>& v, uint32_t x) { v.push_back ((uint8_t) x); };
        head = { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 };
        // Blocks of one size, no frame sizes, the rate, channels and sample size, no length.
        for (uint32_t x : { block >> 8, block & 0xff, block >> 8, block & 0xff, 0u, 0u, 0u, 0u, 0u, 0u })
            u8 (head, x);
        const uint64_t packed = ((uint64_t) f.rate << 44) | ((uint64_t) (f.channels - 1) << 41) | ((uint64_t) (f.bits - 1) << 36);
        for (int i = 7; i >= 0; --i)
            u8 (head, (uint32_t) (packed >> (8 * i)));
        head.resize (head.size() + 16, 0);

        // A frame header numbered 0: the block (192 or 4096 samples), the stream's rate and sample
        // size, as many independent channels as the stream has.
        const uint32_t bitsCode = f.bits == 32 ? 7 : f.bits == 24 ? 6 : 4;
        const uint8_t blockCode = block == 192 ? 0x10 : 0xc0;
        unit = { 0xff, 0xf8, blockCode, (uint8_t) (((f.channels - 1) << 4) | (bitsCode << 1)), 0 };
        uint8_t crc = 0;
        for (auto b : unit)
        {
            crc ^= b;
            for (int k = 0; k < 8; ++k)
                crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
        unit.push_back (crc);
        if (headersAlone)
            return;
        // Then the header byte of a verbatim subframe, over and over: wherever a channel's
        // subframe begins, it most likely reads as one.
        unit.resize (64, 0x02);
    }

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return pos >= size; }
    juce::int64 getPosition() override { return pos; }
    bool setPosition (juce::int64 p) override
    {
        pos = juce::jlimit (juce::int64 (0), size, p);
        return true;
    }
    int read (void* dest, int n) override
    {
        auto* out = static_cast<uint8_t*> (dest);
        int got = 0;
        const auto headBytes = (juce::int64) head.size();
        for (; got < n && pos < size; ++got, ++pos)
            out[got] = pos < headBytes ? head[(size_t) pos] : unit[(size_t) ((pos - headBytes) % (juce::int64) unit.size())];
        bytesRead += got;
        return got;
    }

    // The whole stream in memory, as an embedded text or a file holds it.
    std::vector<uint8_t> bytes()
    {
        std::vector<uint8_t> all ((size_t) size);
        setPosition (0);
        read (all.data(), (int) size);
        setPosition (0);
        bytesRead = 0;
        return all;
    }

    const juce::int64 size;
    juce::int64 bytesRead = 0;

private:
    std::vector<uint8_t> head, unit;
    juce::int64 pos = 0;
};
} // namespace audiotest
