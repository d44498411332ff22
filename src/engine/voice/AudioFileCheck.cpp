/*
 * Walks the chunk headers of a WAV or AIFF stream and classifies it without decoding sound. The
 * first 12 bytes pick the family, which also fixes the byte order of the chunk lengths. A format
 * chunk goes to formatIsReadable, which moves the stream itself, so the walk keeps its own
 * position and seeks before each header.
 */
#include "engine/voice/AudioFileCheck.h"

#include <algorithm>
#include <cstring>

namespace palix::audiofile
{
namespace
{
    uint32_t readU32 (const uint8_t* p, bool bigEndian) noexcept
    {
        // Widened before the shift: a top byte from 0x80 on would overflow a signed int.
        return bigEndian ? ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]
                         : (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }

    uint32_t readU16 (const uint8_t* p, bool bigEndian) noexcept
    {
        return bigEndian ? ((uint32_t) p[0] << 8) | p[1] : (uint32_t) p[0] | ((uint32_t) p[1] << 8);
    }

    bool is (const uint8_t* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

    // A WAV "fmt " or an AIFF "COMM" chunk the readers can represent.
    bool formatIsReadable (juce::InputStream& in, int64_t body, int64_t length, bool aiff)
    {
        uint8_t f[24] {};
        const auto wanted = (int) std::min<int64_t> (length, (int64_t) sizeof (f));
        if (! in.setPosition (body) || in.read (f, wanted) != wanted)
            return true; // too short to say: the readers refuse it themselves

        if (wanted < (aiff ? 2 : 4))
            return true;
        // "COMM" begins with the channel count; in "fmt " it follows the 2-byte format tag.
        const auto channels = readU16 (aiff ? f : f + 2, aiff);
        if (channels > (uint32_t) maxChannels)
            return false;

        // WAVE_FORMAT_EXTENSIBLE: the channel mask follows the extension's size and valid bits.
        if (! aiff && readU16 (f, false) == 0xfffe && wanted >= 24)
            if ((readU32 (f + 20, false) & 0x80000000u) != 0)
                return false;

        return true;
    }
} // namespace

Container checkContainer (juce::InputStream& in)
{
    const int64_t size = in.getTotalLength();
    uint8_t head[12] {};
    if (size < 12 || ! in.setPosition (0) || in.read (head, 12) != 12)
        return Container::other;

    const bool riff = (is (head, "RIFF") || is (head, "RF64") || is (head, "BW64")) && is (head + 8, "WAVE");
    const bool form = is (head, "FORM") && (is (head + 8, "AIFF") || is (head + 8, "AIFC"));
    if (! riff && ! form)
        return Container::other;

    int64_t pos = 12;
    for (int chunk = 0; chunk < 4096 && size - pos >= 8; ++chunk)
    {
        uint8_t header[8];
        if (! in.setPosition (pos) || in.read (header, 8) != 8)
            break;
        const int64_t length = readU32 (header + 4, form);
        const bool audioData = is (header, "data") || is (header, "SSND");

        // Checked before the length is, with the length clipped to the file, so a cut-off format
        // chunk can still be reported as unreadable rather than damaged.
        if ((riff && is (header, "fmt ")) || (form && is (header, "COMM")))
            if (! formatIsReadable (in, pos + 8, std::min (length, size - pos - 8), form))
                return Container::unreadable;

        // Sound data running past the end is accepted and ends the walk, as no chunk can follow
        // it.
        if (length > size - pos - 8)
            return audioData ? Container::riffOrForm : Container::damaged;
        // Odd bodies carry a pad byte: length 5 at 12 leads to 26.
        pos += 8 + length + (length & 1);
    }
    return Container::riffOrForm;
}
} // namespace palix::audiofile
