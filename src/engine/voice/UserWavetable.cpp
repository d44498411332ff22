/*
 * Converts loaded wavetables into tables of 512-sample frames, and those tables to and from Base64
 * text for the saved state. makeWtUser picks the frames and rebuilds each from its harmonics;
 * encodeWtUser and decodeWtUser pack and unpack the samples as 16-bit integers. A table made or
 * restored takes its id from one atomic counter shared by all threads. Refused input and memory
 * running out during the conversion both give an empty result, so callers have one failure case to
 * test.
 */
#include "engine/voice/UserWavetable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace varn::wttab
{

namespace
{
    std::atomic<int32_t> idCounter { 0 };

    constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    int base64Value (juce::juce_wchar c) noexcept
    {
        if (c >= 'A' && c <= 'Z')
            return (int) (c - 'A');
        if (c >= 'a' && c <= 'z')
            return (int) (c - 'a') + 26;
        if (c >= '0' && c <= '9')
            return (int) (c - '0') + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    }

    // Strict RFC 4648 decoding with "=" padding: whole groups of four, padding only
    // in the last two places of the last group.
    bool decodeBase64 (const juce::String& text, std::vector<uint8_t>& out)
    {
        const int len = text.length();
        // Empty text passes and decodes to no bytes; decodeWtUser then refuses it by its size
        // check.
        if (len % 4 != 0)
            return false;
        out.clear();
        out.reserve ((size_t) len / 4 * 3);
        const auto* chars = text.toUTF32().getAddress();
        for (int g = 0; g < len; g += 4)
        {
            const bool last = g + 4 == len;
            int v[4];
            int pads = 0;
            for (int i = 0; i < 4; ++i)
            {
                const auto c = chars[g + i];
                if (c == '=')
                {
                    // One byte already needs two characters, so padding cannot stand in the first
                    // two places.
                    if (! last || i < 2)
                        return false;
                    v[i] = 0;
                    ++pads;
                    continue;
                }
                // A character after padding, as in "AB=C", is malformed.
                if (pads > 0)
                    return false;
                v[i] = base64Value (c);
                if (v[i] < 0)
                    return false;
            }
            // Four 6-bit values make 24 bits: "TWFu" is 19, 22, 5, 46, which gives 0x4D616E and
            // the bytes 4D 61 6E. Each pad drops one byte from the end.
            const uint32_t bits = ((uint32_t) v[0] << 18) | ((uint32_t) v[1] << 12) | ((uint32_t) v[2] << 6) | (uint32_t) v[3];
            out.push_back ((uint8_t) (bits >> 16));
            if (pads < 2)
                out.push_back ((uint8_t) (bits >> 8));
            if (pads < 1)
                out.push_back ((uint8_t) bits);
        }
        return true;
    }

    juce::String encodeBase64 (const std::vector<uint8_t>& bytes)
    {
        std::string s;
        s.reserve ((bytes.size() + 2) / 3 * 4);
        for (size_t i = 0; i < bytes.size(); i += 3)
        {
            const size_t n = std::min<size_t> (3, bytes.size() - i);
            uint32_t bits = (uint32_t) bytes[i] << 16;
            if (n > 1)
                bits |= (uint32_t) bytes[i + 1] << 8;
            if (n > 2)
                bits |= bytes[i + 2];
            // A last group of one byte gives two characters and two pads: 0xFF becomes "/w==".
            s += kAlphabet[(bits >> 18) & 63];
            s += kAlphabet[(bits >> 12) & 63];
            s += n > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
            s += n > 2 ? kAlphabet[bits & 63] : '=';
        }
        return juce::String (s);
    }
} // namespace

// The first id is 1, leaving 0 to a table that has not been given one. Relaxed order is enough,
// since the ids only have to differ.
int32_t nextWtUserId() noexcept { return idCounter.fetch_add (1, std::memory_order_relaxed) + 1; }

bool WtUser::isValid() const noexcept
{
    return frameCount >= 1 && frameCount <= kMaxUserFrames && frames.size() == (size_t) frameCount * kUserFrameSize;
}

std::shared_ptr<WtUser> makeWtUser (const wtio::Wavetable& loaded)
{
    // The sample count is checked because frames are read straight from the buffer below.
    if (loaded.error.isNotEmpty() || loaded.frameCount < 1 || loaded.frameSize < 1
        || loaded.samples.size() < (size_t) loaded.frameCount * (size_t) loaded.frameSize)
        return {};

    try
    {
        auto table = std::make_shared<WtUser>();
        const int count = std::min (loaded.frameCount, kMaxUserFrames);
        table->frames.reserve ((size_t) count * kUserFrameSize);

        float amps[wtio::kMaxPartials], phases[wtio::kMaxPartials];
        for (int f = 0; f < count; ++f)
        {
            // Spreads the picks evenly: from 100 frames to 64, f = 1 takes round(99 / 63) = 2 and
            // f = 63 takes 99. A single frame is handled apart, as count - 1 would divide by zero.
            const long source = count == 1 ? 0 : std::lround ((double) (loaded.frameCount - 1) * f / (double) (count - 1));
            const float* frame = loaded.samples.data() + (size_t) source * (size_t) loaded.frameSize;
            if (wtio::frameHarmonics (frame, loaded.frameSize, amps, phases))
            {
                const auto rebuilt = wtio::harmonicsToFrame (amps, phases, kUserFrameSize);
                table->frames.insert (table->frames.end(), rebuilt.begin(), rebuilt.end());
            }
            else
            {
                // A frame without usable harmonics becomes silence rather than being left out, so
                // that frames still holds count * 512 samples.
                table->frames.insert (table->frames.end(), (size_t) kUserFrameSize, 0.0f);
            }
        }

        table->name = loaded.name;
        table->frameCount = count;
        table->id = nextWtUserId();

        // Tested after the rebuild, on what would be played; one non-zero sample keeps the table.
        // A silent one has already used up an id, so ids can have gaps.
        const bool silent = std::all_of (table->frames.begin(), table->frames.end(), [] (float v) { return juce::exactlyEqual (v, 0.0f); });
        if (silent)
            return {};
        return table;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

static juce::String encodeFrames (const std::vector<float>& frames)
{
    std::vector<uint8_t> bytes;
    bytes.reserve (frames.size() * 2);
    for (float s : frames)
    {
        // A sample that is not finite is stored as 0. The clamp keeps the cast within 16 bits: 0.5
        // becomes 16384, and 1.5 becomes 32767.
        const double scaled = std::isfinite (s) ? std::round ((double) s * 32767.0) : 0.0;
        const auto v = (int16_t) std::clamp (scaled, -32767.0, 32767.0);
        bytes.push_back ((uint8_t) ((uint16_t) v & 0xFF));
        bytes.push_back ((uint8_t) ((uint16_t) v >> 8));
    }
    return encodeBase64 (bytes);
}

juce::String encodeWtUser (const WtUser& table)
{
    if (! table.isValid())
        return {};
    try
    {
        return encodeFrames (table.frames);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

std::shared_ptr<WtUser> decodeWtUser (const juce::String& text, int frameCount, const juce::String& name)
{
    // A frame is 1024 bytes, about 1366 Base64 characters, so 2048 a frame is ample, and longer
    // text is refused before anything is allocated.
    if (frameCount < 1 || frameCount > kMaxUserFrames || text.length() > frameCount * 2048 + 16)
        return {};

    try
    {
        std::vector<uint8_t> bytes;
        if (! decodeBase64 (text, bytes) || bytes.size() != (size_t) frameCount * kUserFrameSize * 2)
            return {};

        auto table = std::make_shared<WtUser>();
        table->name = name.substring (0, kMaxNameLength);
        table->frameCount = frameCount;
        table->frames.resize ((size_t) frameCount * kUserFrameSize);
        for (size_t i = 0; i < table->frames.size(); ++i)
        {
            // The 16-bit cast restores the sign: bytes 01 80 form 0x8001, which is -32767 and
            // reads back as -1.0.
            const auto v = (int16_t) (uint16_t) (bytes[2 * i] | (bytes[2 * i + 1] << 8));
            table->frames[i] = (float) v / 32767.0f;
        }
        table->id = nextWtUserId();
        return table;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace varn::wttab
