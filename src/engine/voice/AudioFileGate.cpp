#include "engine/voice/AudioFileGate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <FLAC/stream_decoder.h>

namespace palix::audiofile
{
namespace
{
    //==========================================================================
    // Reading at absolute offsets through one small window, so that walking many small chunks or
    // pages costs a read of the file per window, not per field.
    class Window
    {
    public:
        explicit Window (juce::InputStream& s) : size (std::max<int64_t> (0, s.getTotalLength())), in (s) {}

        const int64_t size;

        // Copies n bytes at pos; false when the file does not hold them all.
        bool read (int64_t pos, void* dest, int n)
        {
            if (pos < 0 || n < 0 || pos > size || size - pos < n)
                return false;
            auto* out = static_cast<uint8_t*> (dest);
            while (n > 0)
            {
                if (pos < start || pos >= start + held)
                    if (! fill (pos))
                        return false;
                const int offset = (int) (pos - start);
                const int piece = std::min (n, held - offset);
                std::memcpy (out, buffer + offset, (size_t) piece);
                out += piece;
                pos += piece;
                n -= piece;
            }
            return true;
        }

        bool is (int64_t pos, const char* id)
        {
            uint8_t b[4];
            return read (pos, b, 4) && std::memcmp (b, id, 4) == 0;
        }

        // Copies n bytes at pos straight from the stream when they fill the window or more (a
        // decoder's large reads), else through it; false when the file does not hold them all.
        bool readDirect (int64_t pos, void* dest, int n)
        {
            if (n < (int) sizeof (buffer))
                return read (pos, dest, n);
            if (pos < 0 || pos > size || size - pos < n)
                return false;
            held = 0;
            return in.setPosition (pos) && in.read (dest, n) == n;
        }

    private:
        bool fill (int64_t pos)
        {
            held = 0;
            start = pos;
            const int wanted = (int) std::min<int64_t> ((int64_t) sizeof (buffer), size - pos);
            if (! in.setPosition (pos))
                return false;
            const int got = in.read (buffer, wanted);
            held = std::max (0, got);
            return held > 0;
        }

        juce::InputStream& in;
        int64_t start = 0;
        int held = 0;
        uint8_t buffer[4096];
    };

    uint32_t le16 (const uint8_t* p) noexcept { return (uint32_t) p[0] | ((uint32_t) p[1] << 8); }
    uint32_t le32 (const uint8_t* p) noexcept { return le16 (p) | (le16 (p + 2) << 16); }
    uint32_t be16 (const uint8_t* p) noexcept { return ((uint32_t) p[0] << 8) | p[1]; }
    uint32_t be32 (const uint8_t* p) noexcept { return (be16 (p) << 16) | be16 (p + 2); }
    uint32_t be24 (const uint8_t* p) noexcept { return ((uint32_t) p[0] << 16) | be16 (p + 1); }

    int64_t le64 (const uint8_t* p) noexcept
    {
        return (int64_t) ((uint64_t) le32 (p) | ((uint64_t) le32 (p + 4) << 32));
    }

    bool is (const uint8_t* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

    // A chunk id as text for a reason (bytes outside printable ASCII as '?').
    juce::String idText (const uint8_t* p)
    {
        juce::String s;
        for (int i = 0; i < 4; ++i)
            s += (juce::juce_wchar) (p[i] >= 0x20 && p[i] < 0x7f ? p[i] : '?');
        return "\"" + s + "\"";
    }

    Inspection verdict (Verdict v, const juce::String& reason)
    {
        Inspection r;
        r.verdict = v;
        r.reason = reason;
        return r;
    }

    Inspection damaged (const juce::String& reason) { return verdict (Verdict::damaged, reason); }
    Inspection unreadable (const juce::String& reason) { return verdict (Verdict::unreadable, reason); }

    juce::String pastTheEnd (const uint8_t* id) { return "the " + idText (id) + " chunk runs past the end of the file"; }

    bool decodableSampleSize (uint32_t bits) noexcept { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

    void rename (Inspection& r, int64_t offset) { r.renamed.push_back (offset); }

    // Shows the reader `value` in `length` bytes at `offset` in place of the file's own.
    void layBytes (Inspection& r, int64_t offset, uint64_t value, int length, bool bigEndian)
    {
        LaidBytes l;
        l.offset = offset;
        l.length = length;
        for (int i = 0; i < length; ++i)
            l.bytes[i] = (uint8_t) (value >> (8 * (bigEndian ? length - 1 - i : i)));
        r.laid.push_back (l);
    }

    //==========================================================================
    // Ogg pages between first and end (the whole file, or the data chunk of a WAV that wraps an
    // Ogg Vorbis stream).
    Inspection inspectOggPages (Window& w, int64_t first, int64_t end)
    {
        struct Stream
        {
            uint32_t serial = 0;
            bool vorbis = false;
            int64_t firstGranule = -1, lastGranule = -1;
        };
        std::vector<Stream> streams;
        int64_t payload = 0;

        int64_t pos = first;
        while (pos < end)
        {
            uint8_t h[27];
            if (end - pos < 27 || ! w.read (pos, h, 27) || ! is (h, "OggS"))
            {
                // A short tail (a tag some programs append) is left alone; more is not an Ogg file.
                if (end - pos > 128)
                    return damaged ("bytes that are not Ogg pages follow the Ogg pages");
                break;
            }
            if (h[4] != 0)
                return damaged ("an Ogg page of an unknown version");

            const int segments = h[26];
            uint8_t table[255];
            if (! w.read (pos + 27, table, segments))
                break; // a page cut off by the end of the file: the reader stops there
            int64_t body = 0;
            for (int i = 0; i < segments; ++i)
                body += table[i];
            const int64_t bodyStart = pos + 27 + segments;
            const int64_t pageEnd = bodyStart + body;

            const uint32_t serial = le32 (h + 14);
            auto stream = std::find_if (streams.begin(), streams.end(), [serial] (const Stream& s) { return s.serial == serial; });
            if ((h[5] & 2) != 0 || stream == streams.end())
            {
                if ((int) streams.size() >= maxOggStreams)
                    return unreadable ("more than " + juce::String (maxOggStreams) + " chained Ogg streams");
                Stream s;
                s.serial = serial;
                // The Vorbis identification header: packet type 1, "vorbis", version, channels.
                uint8_t id[12];
                if (body >= 30 && w.read (bodyStart, id, 12) && id[0] == 1 && std::memcmp (id + 1, "vorbis", 6) == 0)
                {
                    s.vorbis = true;
                    if (id[11] > maxChannels)
                        return unreadable ("more than " + juce::String (maxChannels) + " channels");
                }
                streams.push_back (s);
                stream = streams.end() - 1;
            }

            const int64_t granule = le64 (h + 6);
            if (granule > 0 && stream->vorbis)
            {
                if (stream->firstGranule < 0)
                    stream->firstGranule = granule;
                stream->lastGranule = granule;
            }

            if (pageEnd > end)
                break; // a cut-off last page
            payload += body;
            pos = pageEnd;
        }

        // A Vorbis packet of at least one byte yields at most half of the longest block (8192)
        // samples: the lengths the pages claim must fit in the bytes that carry them.
        int64_t claimed = 0;
        for (const auto& s : streams)
            if (s.vorbis && s.lastGranule > s.firstGranule)
                claimed += s.lastGranule - s.firstGranule;
        if (claimed / 4096 > payload)
            return damaged ("the Ogg stream claims more samples than its pages can hold");

        Inspection r;
        r.verdict = Verdict::readable;
        r.format = Format::ogg;
        r.compressed = true;
        return r;
    }

    //==========================================================================
    // WAV. The walk follows the framework reader's own: from byte 12 while the position lies
    // inside the RIFF length and the file, each chunk at the end of the one before (with its pad
    // byte); a chunk of size 0 is stepped over like any other.

    // The entries of a LIST chunk's body (after its form type), and of lists inside it.
    juce::String checkList (Window& w, int64_t pos, int64_t end, bool adtl, int depth)
    {
        if (depth > 8)
            return "\"LIST\" chunks nested too deep";
        while (end - pos >= 8)
        {
            uint8_t h[8];
            if (! w.read (pos, h, 8))
                return "an entry of a \"LIST\" chunk runs past the end of its list";
            const int64_t length = le32 (h + 4);
            const int64_t body = pos + 8;
            if (length > end - body)
                return "an entry of a \"LIST\" chunk runs past the end of its list";
            if (adtl && (((is (h, "labl") || is (h, "note")) && length < 4) || (is (h, "ltxt") && length < 20)))
                return "an entry of a \"LIST\" chunk is shorter than its fields";
            if (is (h, "LIST") && length >= 4)
            {
                uint8_t form[4];
                if (! w.read (body, form, 4))
                    return "an entry of a \"LIST\" chunk runs past the end of its list";
                const auto inner = checkList (w, body + 4, body + length, is (form, "adtl"), depth + 1);
                if (inner.isNotEmpty())
                    return inner;
            }
            pos = body + length + (length & 1);
        }
        return {};
    }

    struct WavFormat
    {
        bool seen = false;
        bool oggVorbis = false;
    };

    Inspection checkWavFormat (Window& w, int64_t body, int64_t length, WavFormat& fmt)
    {
        if (fmt.seen)
            return damaged ("more than one format chunk");
        fmt.seen = true;
        if (length < 16)
            return damaged ("the format chunk is too short");

        uint8_t f[40] {};
        if (! w.read (body, f, (int) std::min<int64_t> (length, 40)))
            return damaged ("the format chunk is too short");
        const uint32_t tag = le16 (f);
        const uint32_t channels = le16 (f + 2);
        const uint32_t bits = le16 (f + 14);

        if (channels > (uint32_t) maxChannels)
            return unreadable ("more than " + juce::String (maxChannels) + " channels");
        // WAVE_FORMAT_EXTENSIBLE: a channel mask with its top bit set reads as a negative mask.
        if (tag == 0xfffe && length >= 40 && (le32 (f + 20) & 0x80000000u) != 0)
            return unreadable ("a channel mask the readers cannot hold");
        // PCM, IEEE float and extensible are decoded sample by sample; any other size reads as
        // nothing at all, or turns the reader's frame size into a loop that never ends.
        if ((tag == 1 || tag == 3 || tag == 0xfffe) && ! decodableSampleSize (bits))
            return unreadable (juce::String (bits) + "-bit samples");

        for (uint32_t vorbis : { 0x674fu, 0x6750u, 0x6751u, 0x676fu, 0x6770u, 0x6771u })
            if (tag == vorbis)
                fmt.oggVorbis = true;
        return verdict (Verdict::readable, {});
    }

    // The metadata chunks whose declared counts the readers would follow.
    juce::String checkWavMetadata (Window& w, const uint8_t* id, int64_t body, int64_t length)
    {
        if (is (id, "smpl") && length >= 32)
        {
            uint8_t loops[4];
            if (w.read (body + 28, loops, 4) && 36 + 24 * (uint64_t) le32 (loops) > (uint64_t) length)
                return "the \"smpl\" chunk declares more sample loops than it holds";
        }
        else if (is (id, "cue ") && length >= 4)
        {
            uint8_t cues[4];
            if (w.read (body, cues, 4) && 4 + 24 * (uint64_t) le32 (cues) > (uint64_t) length)
                return "the \"cue \" chunk declares more cue points than it holds";
        }
        else if (is (id, "LIST") && length >= 4)
        {
            uint8_t form[4];
            if (w.read (body, form, 4))
                return checkList (w, body + 4, body + length, is (form, "adtl"), 1);
        }
        return {};
    }

    // Where sound data that runs to the end of the file (its size a pipe writer's placeholder, or
    // more than the file holds) really ends: at the first of the chunks a writer puts after the
    // sound (an "ID3 " tag, a "LIST", a channel layout, markers and the like) when the rest of the
    // file is exactly a run of chunks beginning with one of those; else at the end of the file.
    // Looks at the last 32 MB of the data only: no writer appends more metadata than that.
    int64_t soundEnd (Window& w, int64_t from, int64_t end, bool bigEndian)
    {
        static constexpr const char* appended[] = { "ID3 ", "id3 ", "LIST", "chan", "CHAN", "bext", "cue ", "smpl",
                                                    "inst", "INST", "MARK", "COMT", "NAME", "AUTH", "(c) ", "ANNO",
                                                    "APPL", "levl", "iXML", "axml", "_PMX", "PEAK", "DISP", "acid" };
        static const auto firstBytes = []
        {
            std::array<bool, 256> t {};
            for (const char* id : appended)
                t[(uint8_t) id[0]] = true;
            return t;
        }();
        const auto printable = [] (const uint8_t* id)
        {
            for (int i = 0; i < 4; ++i)
                if (id[i] < 0x20 || id[i] > 0x7e)
                    return false;
            return true;
        };
        // The chunks from `at` on fill the file to its end (the last one's pad byte may be missing).
        const auto runToTheEnd = [&] (int64_t at)
        {
            for (int chunks = 0; chunks < 64; ++chunks)
            {
                uint8_t h[8];
                if (! w.read (at, h, 8) || ! printable (h))
                    return false;
                const int64_t length = bigEndian ? be32 (h + 4) : le32 (h + 4);
                const int64_t stop = at + 8 + length;
                if (stop == end || (stop + 1 == end && (length & 1) != 0))
                    return true;
                if (stop > end)
                    return false;
                at = stop + (length & 1);
            }
            return false;
        };

        uint8_t b[4096];
        for (int64_t pos = std::max (from, end - ((int64_t) 32 << 20)); end - pos >= 8;)
        {
            const int n = (int) std::min<int64_t> ((int64_t) sizeof (b), end - pos);
            if (! w.read (pos, b, n))
                break;
            for (int i = 0; i + 4 <= n; ++i)
            {
                if (! firstBytes[b[i]])
                    continue;
                for (const char* id : appended)
                    if (std::memcmp (b + i, id, 4) == 0 && runToTheEnd (pos + i))
                        return pos + i;
            }
            pos += n - 3;
        }
        return end;
    }

    Inspection inspectWav (Window& w, bool rf64)
    {
        const int64_t size = w.size;
        int64_t end = 0, pos = 12, ds64Data = 0;
        Inspection r;
        r.verdict = Verdict::readable;
        r.format = Format::wav;

        if (rf64)
        {
            uint8_t ds[36];
            if (! w.read (12, ds, 8) || ! is (ds, "ds64"))
                return damaged ("the RF64 size table is missing");
            const int64_t length = le32 (ds + 4);
            if (length < 28)
                return damaged ("the RF64 size table is too short");
            if (length > size - 20 || ! w.read (20, ds + 8, 28))
                return damaged (pastTheEnd (ds));
            const int64_t riffSize = le64 (ds + 8);
            ds64Data = le64 (ds + 16);
            // Sizes beyond any file, or negative: the reader's positions would wrap.
            constexpr int64_t limit = (int64_t) 1 << 48;
            if (riffSize < 0 || riffSize > limit || ds64Data < 0 || ds64Data > limit)
                return damaged ("the RF64 size table cannot be true");
            end = riffSize + 8;
            // A writer to a pipe (ffmpeg) leaves the table's sizes at 0: the file runs to its end.
            if (riffSize == 0)
            {
                end = size;
                layBytes (r, 20, (uint64_t) std::max<int64_t> (0, size - 8), 8, false);
            }
            pos = 20 + length + (length & 1);
        }
        else
        {
            uint8_t riffLength[4];
            w.read (4, riffLength, 4);
            end = (int64_t) le32 (riffLength) + 8;
        }

        WavFormat fmt;
        bool sawData = false;
        int64_t dataStart = 0, dataEnd = 0;

        for (int chunk = 0; pos < end && pos < size; ++chunk)
        {
            if (chunk == maxChunks)
                return damaged ("more chunks than an audio file holds");
            uint8_t h[8];
            if (! w.read (pos, h, 8))
            {
                // The reader takes a cut header as an empty chunk: one named "fmt " or "data"
                // would replace what it found.
                if (size - pos >= 4 && w.read (pos, h, 4) && (is (h, "fmt ") || is (h, "data")))
                    return damaged ("a chunk header is cut off at the end of the file");
                break;
            }
            const int64_t length = le32 (h + 4);
            const int64_t body = pos + 8;
            int64_t next = body + length + (length & 1);

            if (is (h, "fmt "))
            {
                if (length > size - body)
                    return damaged (pastTheEnd (h));
                auto checked = checkWavFormat (w, body, length, fmt);
                if (checked.verdict != Verdict::readable)
                    return checked;
            }
            else if (is (h, "data"))
            {
                if (sawData)
                    return damaged ("more than one audio data chunk");
                sawData = true;
                // A data chunk may run past the end (a recording cut short, a pipe writer's
                // largest size): the readers read what is there, up to the chunks a writer put
                // after the sound.
                int64_t dataLength = length;
                // The table's data size at 0: the chunk's own size when it gives one, else the
                // data runs to the end of the file.
                const bool pipeRf64 = rf64 && ds64Data == 0;
                if (rf64 && ds64Data > 0)
                    dataLength = ds64Data;
                else if (pipeRf64 && (length == 0 || length == 0xffffffff))
                    dataLength = std::max<int64_t> (0, size - body);
                dataEnd = std::min (size, body + dataLength);
                // An RF64 writer may count what it put after the sound into the data size
                // (ffmpeg's peak chunk), or leave the size to the end of the file.
                if (body + dataLength > size || (rf64 && body + dataLength == size))
                {
                    dataEnd = soundEnd (w, body, size, false);
                    if (pipeRf64)
                        dataLength = dataEnd - body;
                }
                if (rf64)
                    next = body + dataLength + (dataLength & 1);
                if (pipeRf64)
                    layBytes (r, 28, (uint64_t) dataLength, 8, false);
                dataStart = body;
            }
            else
            {
                if (length > size - body)
                    return damaged (pastTheEnd (h));
                const auto problem = checkWavMetadata (w, h, body, length);
                if (problem.isNotEmpty())
                    return damaged (problem);
                // An empty chunk holds nothing the reader would collect.
                if (length > 0)
                    rename (r, pos);
            }
            pos = next;
        }

        r.audioStart = dataStart;
        r.audioEnd = dataEnd;
        if (fmt.oggVorbis)
        {
            // The pages live in "data". The WAV reader would hand the whole file to the Ogg
            // reader, which reads every page to the end of the file, recursing once per chained
            // stream; it is shown the data chunk alone, the pages walked here.
            auto ogg = inspectOggPages (w, dataStart, dataEnd);
            if (ogg.verdict != Verdict::readable)
                return ogg;
            r.compressed = true;
            r.oggInWav = true;
        }
        return r;
    }

    //==========================================================================
    // AIFF and AIFF-C, walked as the framework reader walks them: from byte 12 while inside the
    // FORM length, each chunk at the next even offset after the one before; a chunk it does not
    // know ends the walk once the version, format and sound chunks have all been seen.
    Inspection inspectAiff (Window& w)
    {
        const int64_t size = w.size;
        Inspection r;
        r.verdict = Verdict::readable;
        r.format = Format::aiff;

        // A writer to a pipe (ffmpeg) leaves the FORM size, the frame count and the sound data's
        // size at 0; the reader takes a size from 2 GB on as negative. Such sizes run to the end
        // of the file, and the frame count is what the sound data holds.
        constexpr int64_t largest = 0x7fffffff;
        uint8_t formLength[4];
        w.read (4, formLength, 4);
        const int64_t form = be32 (formLength);
        int64_t end = 8 + form;
        if (form == 0 || form > largest)
        {
            end = size;
            layBytes (r, 4, (uint64_t) std::clamp<int64_t> (size - 8, 0, largest), 4, true);
        }
        bool sawVersion = false, sawFormat = false, sawSound = false;
        int64_t framesField = -1; // where the format chunk's frame count lies when it is unknown
        uint32_t bytesPerFrame = 0;

        int64_t pos = 12;
        for (int chunk = 0; pos < end && pos < size; ++chunk)
        {
            if (chunk == maxChunks)
                return damaged ("more chunks than an audio file holds");
            uint8_t h[8];
            if (! w.read (pos, h, 8))
            {
                if (size - pos >= 4 && w.read (pos, h, 4) && (is (h, "COMM") || is (h, "SSND")))
                    return damaged ("a chunk header is cut off at the end of the file");
                break;
            }
            int64_t length = be32 (h + 4);
            const int64_t body = pos + 8;
            const bool sound = is (h, "SSND");
            int64_t soundStop = size;
            if (sound && (length == 0 || length > size - body))
            {
                // Sound data that runs to the end of the file (or claims more than it holds)
                // stops at the chunks a writer put after it.
                soundStop = soundEnd (w, body + 8, std::min (end, size), true);
                if (length == 0)
                {
                    length = std::clamp<int64_t> (soundStop - body, 0, largest);
                    layBytes (r, pos + 4, (uint64_t) length, 4, true);
                }
            }
            const int64_t chunkEnd = body + length;
            const int64_t next = chunkEnd + (chunkEnd & 1);

            if (! sound && length > size - body)
                return damaged (pastTheEnd (h));

            if (is (h, "FVER"))
            {
                if (length < 4)
                    return damaged ("the \"FVER\" chunk is too short");
                sawVersion = true;
                uint8_t v[4];
                w.read (body, v, 4);
                const uint32_t version = be32 (v);
                if (version != 0 && version != 0xa2805140u)
                    break; // the reader stops at a version it does not know
            }
            else if (is (h, "COMM"))
            {
                if (sawFormat)
                    return damaged ("more than one \"COMM\" chunk");
                sawFormat = true;
                // 18 bytes, or at least 22 with the compression type of AIFF-C: the reader reads
                // the type whenever the chunk is longer than 18.
                if (length < 18 || (length > 18 && length < 22))
                    return damaged ("the \"COMM\" chunk is too short");
                uint8_t c[8];
                w.read (body, c, 8);
                if (be16 (c) > (uint32_t) maxChannels)
                    return unreadable ("more than " + juce::String (maxChannels) + " channels");
                const uint32_t bits = be16 (c + 6);
                if (! decodableSampleSize (bits))
                    return unreadable (juce::String (bits) + "-bit samples");
                const int64_t frames = be32 (c + 2);
                if (frames == 0 || frames > largest)
                    framesField = body + 2;
                bytesPerFrame = (be16 (c) * bits) >> 3;
            }
            else if (sound)
            {
                if (sawSound)
                    return damaged ("more than one \"SSND\" chunk");
                sawSound = true;
                if (length < 8)
                    return damaged ("the \"SSND\" chunk is too short");
                uint8_t o[4];
                if (! w.read (body, o, 4))
                    return damaged ("the \"SSND\" chunk is too short");
                const int64_t offset = (int32_t) be32 (o);
                if (offset < 0 || offset > length - 8)
                    return damaged ("the \"SSND\" chunk's data offset lies outside it");
                r.audioStart = body + 8 + offset;
                r.audioEnd = std::min ({ size, chunkEnd, soundStop });
            }
            else
            {
                const bool marks = is (h, "MARK"), comments = is (h, "COMT");
                if (marks || comments)
                {
                    // Each marker or comment takes at least 8 bytes.
                    uint8_t n[2] {};
                    if (length >= 2 && w.read (body, n, 2) && 2 + 8 * (int64_t) be16 (n) > length)
                        return damaged (marks ? "the \"MARK\" chunk declares more markers than it holds"
                                              : "the \"COMT\" chunk declares more comments than it holds");
                }
                if (marks || comments || is (h, "INST") || is (h, "basc") || is (h, "cate"))
                    rename (r, pos);
                // The reader stops at a chunk it does not know (as a renamed one now is) once it
                // has seen the version, the format and the sound.
                if (sawVersion && sawFormat && sawSound)
                    break;
            }
            pos = next;
        }
        if (framesField >= 0 && sawSound && bytesPerFrame > 0)
        {
            const int64_t frames = std::min<int64_t> ((r.audioEnd - r.audioStart) / bytesPerFrame, largest);
            if (frames > 0)
                layBytes (r, framesField, (uint64_t) frames, 4, true);
        }
        return r;
    }

    // The most bytes `samples` samples per channel can take as frames of a stream of `channels`
    // channels of `bits` bits: every sample stored as it is (a side channel one bit wider), and per
    // frame of at least 16 samples a header, the subframes' headers, padding and the check; a
    // quarter more for a writer that does not fall back to stored samples where they are smaller.
    int64_t flacBytesFor (int64_t samples, uint32_t channels, uint32_t bits) noexcept
    {
        const int64_t stored = samples * channels * (bits + 1) / 8;
        const int64_t framing = (samples / 16 + 2) * (16 + 2 + 1 + 5 * (int64_t) channels);
        const int64_t most = stored + framing;
        return most + most / 4 + 4096;
    }

    // The CRC-16 (polynomial 0x8005) that ends every FLAC frame, eight bytes a step.
    uint32_t crc16 (uint32_t crc, const uint8_t* p, size_t n) noexcept
    {
        static const auto tables = []
        {
            std::array<std::array<uint16_t, 256>, 8> t {};
            for (uint32_t i = 0; i < 256; ++i)
            {
                uint32_t c = i << 8;
                for (int b = 0; b < 8; ++b)
                    c = (c & 0x8000) != 0 ? (c << 1) ^ 0x8005 : c << 1;
                t[0][i] = (uint16_t) c;
            }
            for (size_t k = 1; k < 8; ++k)
                for (uint32_t i = 0; i < 256; ++i)
                    t[k][i] = (uint16_t) (((uint32_t) t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 8]);
            return t;
        }();
        for (; n >= 8; n -= 8, p += 8)
            crc = (uint32_t) tables[7][(crc >> 8) ^ p[0]] ^ tables[6][(crc & 0xff) ^ p[1]] ^ tables[5][p[2]] ^ tables[4][p[3]]
                  ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
        for (; n > 0; --n, ++p)
            crc = ((crc << 8) ^ tables[0][(crc >> 8) ^ *p]) & 0xffff;
        return crc;
    }

    // A frame header as the decoder reads one: the sync code (0xff, then 0xf8 for frames numbered
    // by frame, 0xf9 for frames numbered by their first sample), block size, rate, channels and
    // sample size codes, the number in a UTF-8 like code, the block size and rate where the codes
    // ask for them, and a CRC-8 of all that. Only a header of the stream's channels is taken.
    struct FlacHeader
    {
        bool sampleNumbered = false;
        uint64_t number = 0;
        uint32_t block = 0;
        int length = 0; // bytes, the CRC-8 included
    };

    uint8_t crc8 (const uint8_t* p, int n) noexcept
    {
        uint8_t crc = 0;
        for (int i = 0; i < n; ++i)
        {
            crc ^= p[i];
            for (int b = 0; b < 8; ++b)
                crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    }

    bool flacHeaderAt (Window& w, int64_t pos, uint32_t channels, FlacHeader& h)
    {
        uint8_t p[16];
        const int n = (int) std::min<int64_t> (16, w.size - pos);
        if (n < 6 || ! w.read (pos, p, n) || p[0] != 0xff || (p[1] & 0xfe) != 0xf8)
            return false;
        const int sizeCode = p[2] >> 4, rateCode = p[2] & 0x0f;
        const int assignment = p[3] >> 4, bitsCode = (p[3] >> 1) & 7;
        if (p[2] == 0xff || p[3] == 0xff || sizeCode == 0 || rateCode == 15 || assignment > 10 || bitsCode == 3 || (p[3] & 1) != 0)
            return false;
        if ((assignment < 8 ? (uint32_t) assignment + 1 : 2u) != channels)
            return false;
        h.sampleNumbered = (p[1] & 1) != 0;

        // A first byte of k leading ones (k = 0 or 2..7) and k - 1 bytes 10xxxxxx.
        int at = 4;
        const uint8_t first = p[at++];
        uint64_t value = first;
        if ((first & 0x80) != 0)
        {
            int more = 0;
            while (more < 7 && (first & (0x80 >> (more + 1))) != 0)
                ++more;
            if (more < 1 || more > 6 || (! h.sampleNumbered && more > 5))
                return false;
            value = first & (0x3fu >> more);
            for (int i = 0; i < more; ++i)
            {
                if (at >= n || (p[at] & 0xc0) != 0x80)
                    return false;
                value = (value << 6) | (p[at++] & 0x3fu);
            }
        }
        h.number = value;

        if (sizeCode == 1)
            h.block = 192;
        else if (sizeCode <= 5)
            h.block = 576u << (sizeCode - 2);
        else if (sizeCode <= 7)
        {
            const int bytes = sizeCode - 5;
            if (at + bytes > n)
                return false;
            h.block = (bytes == 1 ? p[at] : be16 (p + at)) + 1u;
            at += bytes;
        }
        else
            h.block = 256u << (sizeCode - 8);
        if (rateCode >= 12)
            at += rateCode == 12 ? 1 : 2;
        if (at + 1 > n || crc8 (p, at) != p[at])
            return false;
        h.length = at + 1;
        return true;
    }

    struct CleanFrames
    {
        int64_t frames = 0;   // samples per channel of the frames taken
        int64_t stop = 0;     // where the first frame not taken begins
        int64_t walked = 0;   // bytes walked
        bool finished = false; // the stream's end, or the limit, was reached
    };

    // The frames of a stream as a writer lays them, one right after the other from `first`: each
    // header followed by the next one's, numbered on from it, with the frame's CRC-16 holding over
    // the bytes between (the decoder takes each such frame), the last one's ending with the file.
    // Every byte is looked at once. Stops at the first frame that is not such (cut short, damaged,
    // followed by other bytes), where the decoder must tell what it reads of the rest.
    CleanFrames countCleanFrames (Window& w, int64_t first, uint32_t channels, uint32_t bits, int64_t limit, int64_t budget)
    {
        CleanFrames r;
        r.stop = first;
        FlacHeader h;
        if (! flacHeaderAt (w, first, channels, h))
            return r;

        std::vector<uint8_t> chunk ((size_t) 1 << 16);
        int64_t chunkStart = first, chunkEnd = first;
        int64_t s = first, p = first; // the frame at s; its CRC-16 is `crc` over s..p
        uint32_t crc = 0;
        int64_t largest = flacBytesFor (h.block, channels, bits);
        const auto done = [&] (bool finished)
        {
            r.stop = finished ? p : s;
            r.walked = p - first;
            r.finished = finished;
            return r;
        };
        while (p < w.size)
        {
            if (p - s > largest || p - first > budget)
                return done (false);
            if (p >= chunkEnd)
            {
                const int n = (int) std::min<int64_t> ((int64_t) chunk.size(), w.size - p);
                if (! w.readDirect (p, chunk.data(), n))
                    return done (false);
                chunkStart = p;
                chunkEnd = p + n;
            }
            // Bytes inside the frame's header begin no frame.
            const auto* base = chunk.data() + (p - chunkStart);
            const int64_t held = chunkEnd - p, skip = std::min (held, std::max<int64_t> (0, s + h.length - p));
            const auto* hit = static_cast<const uint8_t*> (std::memchr (base + skip, 0xff, (size_t) (held - skip)));
            const int64_t upTo = hit != nullptr ? hit - base : held;
            crc = crc16 (crc, base, (size_t) upTo);
            p += upTo;
            if (hit == nullptr)
                continue;

            FlacHeader next;
            if (crc == 0 && flacHeaderAt (w, p, channels, next))
            {
                // A frame that holds its check and does not number on from this one: frames are
                // missing between them (a CRC-16 over whole frames holds as well).
                if (next.sampleNumbered != h.sampleNumbered || next.number != h.number + (h.sampleNumbered ? h.block : 1))
                    return done (false);
                r.frames += h.block;
                if (r.frames >= limit)
                    return done (true);
                s = p;
                h = next;
                largest = flacBytesFor (h.block, channels, bits);
            }
            crc = crc16 (crc, hit, 1);
            ++p;
        }
        if (crc == 0 && p - s >= h.length + 2)
        {
            r.frames += h.block;
            return done (true);
        }
        return done (false);
    }

    //==========================================================================
    // FLAC frames the decoder does not take as a writer laid them (a stream cut short, damaged,
    // with other bytes among its frames) are counted by the decoder the framework's reader
    // drives: the library the build links, run over the same frames with the same stream
    // information.
    //
    // The reader decodes one frame a step and keeps what the step's last write handed it. Where
    // frames are damaged or missing, the decoder goes on at the next frame it can read and writes
    // the silence it fills a gap in the frame numbers with in that frame's step, before the frame:
    // the reader keeps the frame alone, so the audio after the gap follows the audio before it and
    // nothing is owed at the end. A stream cut inside a frame ends with the frame before; a step
    // that ends without a frame ends the reader's reading. The count is the same walk with each
    // frame's samples left undecoded: the block sizes of the frames the decoder takes, in order.
    // One frame only a full decode refuses (its check sums hold, its decoded samples overflow its
    // sample size: nothing but a faulty writer makes one) is counted and read as a block of
    // silence at the end.
    struct FlacStreamInfo
    {
        uint8_t block[34] {}; // the stream information as the file holds it
        uint32_t channels = 0, bitsPerSample = 0;
    };

    struct FlacCount
    {
        int64_t frames = 0;      // samples per channel, summed up to the limit
        bool outOfBytes = false; // the walk stopped at its byte budget
        bool noFrameSpan = false; // the walk stopped at a span of its work that held no frame
        int64_t spanWork = 0;    // what that span took
    };

    // The decoder's work on a stream is what it reads (the bytes it reads again after going back
    // from a frame it found damaged included) and what it goes over again within its own buffer
    // after such a step back. Reads are handed over in pieces of at most this many bytes, so its
    // buffer holds little more than one piece: going back further makes it read again, which
    // counts. Every error it reports (one per frame that failed past its header, at least every
    // other such frame) counts as a piece more, for what it went over within the buffer.
    constexpr int flacCountPiece = 256;
    // The work a walk spends without taking a frame before it ends: this many of the stream's
    // largest frames, and at least this much.
    constexpr int64_t flacSpanFrames = 8, flacSpanFloor = (int64_t) 1 << 20;

    class FlacFrameCounter
    {
    public:
        // `spanBytes`: the most work the walk spends past the last frame it took (or from its
        // start) without taking another.
        FlacFrameCounter (Window& window, int64_t firstFrame, const FlacStreamInfo& info, int64_t budgetBytes, int64_t spanBytes)
            : w (window), first (firstFrame), budget (budgetBytes), span (spanBytes)
        {
            // The decoder is shown "fLaC", the stream information as the last metadata block,
            // then the frames: the file's other blocks (a picture of megabytes) are never read.
            std::memcpy (head, "fLaC", 4);
            head[4] = 0x80;
            head[5] = head[6] = 0;
            head[7] = 34;
            std::memcpy (head + 8, info.block, 34);
        }

        FlacCount count (int64_t limit)
        {
            FlacCount result;
            auto* decoder = FLAC__stream_decoder_new();
            if (decoder == nullptr)
                throw std::bad_alloc();
            if (FLAC__stream_decoder_init_stream (decoder, readBytes, seekTo, tellPosition, lengthOf, atEnd, ignoreFrame,
                                                  nullptr, countError, this)
                == FLAC__STREAM_DECODER_INIT_STATUS_OK)
            {
                FLAC__stream_decoder_process_until_end_of_metadata (decoder);
                spanStart = work;
                while (result.frames < limit)
                {
                    const bool stepped = FLAC__stream_decoder_skip_single_frame (decoder);
                    const auto state = FLAC__stream_decoder_get_state (decoder);
                    if (! stepped || (state != FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC && state != FLAC__STREAM_DECODER_READ_FRAME))
                        break;
                    result.frames += FLAC__stream_decoder_get_blocksize (decoder);
                    spanStart = work;
                }
            }
            const bool noMemory = FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR;
            FLAC__stream_decoder_delete (decoder);
            if (noMemory)
                throw std::bad_alloc();
            result.outOfBytes = work >= budget;
            result.noFrameSpan = spanOver();
            result.spanWork = work - spanStart;
            return result;
        }

    private:
        static constexpr int headLength = 42;

        int64_t length() const noexcept { return headLength + std::max<int64_t> (0, w.size - first); }
        bool spanOver() const noexcept { return work - spanStart >= span; }
        bool stopped() const noexcept { return work >= budget || spanOver(); }

        static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
        {
            auto& c = *static_cast<FlacFrameCounter*> (data);
            const size_t wanted = *bytes;
            size_t got = 0;
            for (; got < wanted && c.pos < headLength; ++got)
                buffer[got] = c.head[c.pos++];
            if (got < wanted && c.pos < c.length() && ! c.stopped())
            {
                // Every byte handed over counts, the ones read again after the decoder went back
                // to a frame it found damaged included.
                const auto n = (int) std::min<int64_t> ({ (int64_t) (wanted - got), c.length() - c.pos, c.budget - c.work,
                                                          (int64_t) flacCountPiece });
                if (n > 0 && c.w.readDirect (c.first + c.pos - headLength, buffer + got, n))
                {
                    got += (size_t) n;
                    c.pos += n;
                    c.work += n;
                }
            }
            *bytes = got;
            return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

        static FLAC__StreamDecoderSeekStatus seekTo (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
        {
            auto& c = *static_cast<FlacFrameCounter*> (data);
            if (offset > (FLAC__uint64) c.length())
                return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
            c.pos = (int64_t) offset;
            return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
        }

        static FLAC__StreamDecoderTellStatus tellPosition (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
        {
            *offset = (FLAC__uint64) static_cast<FlacFrameCounter*> (data)->pos;
            return FLAC__STREAM_DECODER_TELL_STATUS_OK;
        }

        static FLAC__StreamDecoderLengthStatus lengthOf (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
        {
            *length = (FLAC__uint64) static_cast<FlacFrameCounter*> (data)->length();
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        }

        static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* data)
        {
            const auto& c = *static_cast<FlacFrameCounter*> (data);
            return c.pos >= c.length() || (c.pos >= headLength && c.stopped());
        }

        // Nothing is decoded, so no frame is written; the errors are the walk's ordinary course,
        // each counted as the work it stands for.
        static FLAC__StreamDecoderWriteStatus ignoreFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
        {
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        static void countError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
        {
            static_cast<FlacFrameCounter*> (data)->work += flacCountPiece;
        }

        Window& w;
        const int64_t first, budget, span;
        uint8_t head[headLength];
        int64_t pos = 0, work = 0, spanStart = 0;
    };

    //==========================================================================
    // FLAC: an optional ID3v2 tag, "fLaC", then metadata blocks up to the one marked last, the
    // first of which is the 34-byte stream information.
    Inspection inspectFlac (Window& w, int64_t pos, double keptSeconds)
    {
        const int64_t size = w.size;
        Inspection r;
        r.verdict = Verdict::readable;
        r.format = Format::flac;
        r.compressed = true;

        uint8_t info[34] {};
        int64_t lengthField = 0; // the 8 bytes of the stream information that end in its length
        for (int block = 0;; ++block)
        {
            if (block == maxChunks)
                return damaged ("more FLAC metadata blocks than a stream holds");
            uint8_t h[4];
            if (! w.read (pos, h, 4))
                return damaged ("the FLAC metadata ends before its last block");
            const bool last = (h[0] & 0x80) != 0;
            const int type = h[0] & 0x7f;
            const int64_t length = be24 (h + 1);
            if (length > size - pos - 4)
                return damaged ("a FLAC metadata block runs past the end of the file");
            if (block == 0 && (type != 0 || length != 34))
                return damaged ("the FLAC stream does not begin with its stream information");
            if (block > 0 && type == 0)
                return damaged ("more than one FLAC stream information block");
            if (type == 127)
                return damaged ("a FLAC metadata block of the invalid type 127");
            if (block == 0)
            {
                w.read (pos + 4, info, 34);
                lengthField = pos + 4 + 10;
            }
            pos += 4 + length;
            if (last)
                break;
        }
        r.audioStart = pos;
        r.audioEnd = size;

        const uint32_t maxBlock = be16 (info + 2);
        const uint64_t packed = ((uint64_t) be32 (info + 10) << 32) | be32 (info + 14);
        const uint32_t rate = (uint32_t) (packed >> 44);
        const uint32_t channels = (uint32_t) ((packed >> 41) & 7) + 1;
        const uint32_t bits = (uint32_t) ((packed >> 36) & 31) + 1;
        const uint64_t total = packed & 0xfffffffffull;

        // Every frame takes at least a 6-byte header, a byte per channel and a 2-byte check,
        // and holds at most the stream's largest block.
        const uint64_t frames = (uint64_t) (size - pos) / (8 + channels);
        const uint64_t perFrame = maxBlock >= 16 ? maxBlock : 65536;
        const bool impossible = total > frames * perFrame;

        // The stated length is only what a writer believed: none at all when it wrote to a pipe,
        // one taken over from a pipe's WAV header, or one the frames of a file cut short no
        // longer hold (the reader would pad such a stream with silence up to it). The frames are
        // counted here, as far as the caller keeps them, and the reader is shown that count, or
        // the stated length when it is less.
        if (rate == 0)
        {
            // Without a rate the reader counts nothing and takes no length either.
            return impossible ? damaged ("the FLAC stream claims more samples than its frames can hold") : r;
        }
        const double seconds = std::max (0.0, keptSeconds);
        const int64_t kept = (int64_t) std::floor (rate * seconds) + 1;
        FlacStreamInfo stream;
        std::memcpy (stream.block, info, sizeof (info));
        stream.channels = channels;
        stream.bitsPerSample = bits;
        const int64_t budget = flacBytesFor (kept, channels, bits);
        // The largest frame the stream information allows: its largest frame size when it states
        // one, at most its largest block at its format stored as it is. Frames lie no further
        // apart than that, so walking far more than that without a frame that checks out (a span
        // of look-alikes, each of which the decoder reads through before it fails) ends the walk,
        // whatever budget the format's minute gives it.
        const uint32_t statedFrameSize = be24 (info + 7);
        int64_t largestFrame = flacBytesFor (maxBlock >= 16 ? maxBlock : 65535, channels, bits);
        if (statedFrameSize > 0)
            largestFrame = std::min<int64_t> (largestFrame, statedFrameSize);
        const int64_t span = std::max<int64_t> (flacSpanFloor, flacSpanFrames * largestFrame);
        // The frames as a writer lays them first; the decoder tells what it reads of the rest.
        const auto clean = countCleanFrames (w, pos, channels, bits, kept, budget);
        FlacCount count;
        count.frames = clean.frames;
        if (! clean.finished)
        {
            const auto rest = FlacFrameCounter (w, clean.stop, stream, budget - clean.walked, span).count (kept - clean.frames);
            count.frames += rest.frames;
            count.outOfBytes = rest.outOfBytes;
            count.noFrameSpan = rest.noFrameSpan;
            count.spanWork = rest.spanWork + (clean.frames == 0 ? clean.walked : 0);
        }
        if (count.frames == 0)
        {
            if (count.outOfBytes)
            {
                const auto secondsText = seconds == std::floor (seconds) && seconds < 1.0e9 ? juce::String ((int64_t) seconds)
                                                                                             : juce::String (seconds, 1);
                return damaged ("the FLAC stream's first " + juce::String ((double) budget / 1048576.0, 1) + " MB, more than "
                                + secondsText + " s of its audio can take, hold no frame");
            }
            if (count.noFrameSpan)
                return damaged ("no frame of the FLAC stream checks out in " + juce::String ((double) count.spanWork / 1048576.0, 1)
                                + " MB of reading, more than " + juce::String (flacSpanFrames) + " of its largest frames take");
            return damaged (impossible   ? "the FLAC stream claims more samples than its frames can hold"
                            : total == 0 ? "the FLAC stream states no length and holds no frames"
                                         : "the FLAC stream holds none of the frames it states");
        }
        // The reader reads no further than a stated length, even one the bytes seem unable to
        // hold by the stream information's largest block: the frames may be larger than it says.
        r.countedFrames = total == 0 ? count.frames : std::min ((int64_t) total, count.frames);
        r.countStopped = r.countedFrames >= kept;
        r.countEndedInSpan = count.noFrameSpan;
        // A stream that states a length any caller could keep and holds less: a file cut short
        // (a larger length is a pipe's placeholder as often as a long recording's).
        const int64_t longest = (int64_t) std::floor (rate * maxCountedSeconds) + 1;
        r.endsEarly = total > 0 && (int64_t) total <= longest && count.frames < (int64_t) total;
        r.framesWhole = clean.finished && clean.stop == size && r.countedFrames == count.frames;
        if ((uint64_t) r.countedFrames != total)
        {
            // The stream information's rate, channels and sample size share these 8 bytes.
            const uint64_t shown = (packed & ~0xfffffffffull) | ((uint64_t) r.countedFrames & 0xfffffffffull);
            layBytes (r, lengthField, shown, 8, true);
        }
        return r;
    }

    Inspection inspectWithin (Window& w, unsigned accepted, double keptSeconds)
    {
        const auto refusedFormat = [accepted]
        { return verdict (Verdict::notAudio, accepted == flacOnly ? "not a FLAC stream" : "not a WAV, AIFF, FLAC or Ogg Vorbis file"); };
        const auto takes = [accepted] (Format f) { return (accepted & (1u << (unsigned) f)) != 0; };

        uint8_t head[12] {};
        if (! w.read (0, head, (int) std::min<int64_t> (12, w.size)))
            return refusedFormat();

        if (w.size >= 12 && (is (head, "RIFF") || is (head, "RF64")) && is (head + 8, "WAVE"))
            return takes (Format::wav) ? inspectWav (w, is (head, "RF64")) : refusedFormat();
        if (w.size >= 12 && is (head, "FORM") && (is (head + 8, "AIFF") || is (head + 8, "AIFC")))
            return takes (Format::aiff) ? inspectAiff (w) : refusedFormat();
        if (w.size >= 4 && is (head, "OggS"))
        {
            if (! takes (Format::ogg))
                return refusedFormat();
            auto ogg = inspectOggPages (w, 0, w.size);
            ogg.audioEnd = w.size;
            return ogg;
        }

        int64_t flacStart = 0;
        if (w.size >= 10 && std::memcmp (head, "ID3", 3) == 0)
        {
            // ID3v2: a ten-byte header whose size is four 7-bit bytes, and a footer when flagged.
            uint8_t tag[10];
            w.read (0, tag, 10);
            if (((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0)
                return damaged ("the ID3 tag's size is not valid");
            const int64_t tagSize = ((int64_t) tag[6] << 21) | ((int64_t) tag[7] << 14) | ((int64_t) tag[8] << 7) | tag[9];
            flacStart = 10 + tagSize + ((tag[5] & 0x10) != 0 ? 10 : 0);
            if (flacStart > w.size - 4)
                return damaged ("the ID3 tag runs past the end of the file");
        }
        if (w.is (flacStart, "fLaC"))
            return takes (Format::flac) ? inspectFlac (w, flacStart + 4, keptSeconds) : refusedFormat();
        return refusedFormat();
    }

    //==========================================================================
    // The file as the reader is shown it: the source's bytes with the renamed chunk ids and the
    // laid sizes over them.
    class OverlaidStream final : public juce::InputStream
    {
    public:
        OverlaidStream (std::unique_ptr<juce::InputStream> s, std::vector<int64_t> offsets, std::vector<LaidBytes> sizes)
            : source (std::move (s)), renamed (std::move (offsets)), laid (std::move (sizes))
        {
            std::sort (renamed.begin(), renamed.end());
        }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* dest, int maxBytes) override
        {
            const int64_t start = source->getPosition();
            const int got = source->read (dest, maxBytes);
            if (got <= 0)
                return got;
            const int64_t stop = start + got;
            auto* bytes = static_cast<uint8_t*> (dest);
            const auto lay = [&] (int64_t at, const uint8_t* what, int n)
            {
                for (int64_t i = std::max<int64_t> (0, start - at); i < n && at + i < stop; ++i)
                    bytes[at + i - start] = what[i];
            };
            for (auto at = std::lower_bound (renamed.begin(), renamed.end(), start - 3); at != renamed.end() && *at < stop; ++at)
                lay (*at, reinterpret_cast<const uint8_t*> ("JUNK"), 4);
            for (const auto& l : laid)
                if (l.offset < stop && l.offset + l.length > start)
                    lay (l.offset, l.bytes, l.length);
            return got;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        std::vector<int64_t> renamed;
        std::vector<LaidBytes> laid;
    };

    OpenedAudio refusedWith (const Inspection& i)
    {
        OpenedAudio o;
        o.verdict = i.verdict;
        o.reason = i.reason;
        o.format = i.format;
        o.compressed = i.compressed;
        return o;
    }
} // namespace

Inspection inspect (juce::InputStream& in, unsigned accepted, double keptSeconds)
{
    if (in.getTotalLength() < 0)
        return verdict (Verdict::notAudio, "a stream of unknown length");
    try
    {
        Window w (in);
        return inspectWithin (w, accepted, keptSeconds);
    }
    catch (const std::bad_alloc&)
    {
        return verdict (Verdict::notAudio, "not enough memory to look at the file");
    }
}

OpenedAudio openReader (std::unique_ptr<juce::InputStream> in, unsigned accepted, double keptSeconds)
{
    if (in == nullptr)
        return refusedWith (verdict (Verdict::notAudio, "no file"));

    auto found = inspect (*in, accepted, keptSeconds);
    if (found.verdict != Verdict::readable)
        return refusedWith (found);

    auto opened = refusedWith (found);
    opened.audioBytes = std::max<int64_t> (0, found.audioEnd - found.audioStart);
    opened.lengthCut = found.countStopped;
    opened.endsEarly = found.endsEarly;
    opened.framesWhole = found.framesWhole;
    try
    {
        in->setPosition (0);
        std::unique_ptr<juce::InputStream> shown = std::move (in);
        if (! found.renamed.empty() || ! found.laid.empty())
            shown = std::make_unique<OverlaidStream> (std::move (shown), std::move (found.renamed), std::move (found.laid));

        std::unique_ptr<juce::AudioFormat> format;
        switch (found.format)
        {
            case Format::wav: format = std::make_unique<juce::WavAudioFormat>(); break;
            case Format::aiff: format = std::make_unique<juce::AiffAudioFormat>(); break;
            case Format::flac: format = std::make_unique<juce::FlacAudioFormat>(); break;
            case Format::ogg: format = std::make_unique<juce::OggVorbisAudioFormat>(); break;
        }
        if (found.oggInWav)
        {
            // The Ogg reader, shown the data chunk that was walked and nothing else.
            format = std::make_unique<juce::OggVorbisAudioFormat>();
            shown = std::make_unique<juce::SubregionStream> (shown.release(), found.audioStart,
                                                             found.audioEnd - found.audioStart, true);
        }

        // The reader takes the stream when it opens; otherwise it is freed here.
        opened.reader.reset (format->createReaderFor (shown.get(), false));
        if (opened.reader != nullptr)
            shown.release();
    }
    catch (const std::bad_alloc&)
    {
        opened.reader = nullptr;
    }

    if (opened.reader == nullptr)
    {
        opened.verdict = Verdict::notAudio;
        opened.reason = "the file could not be opened as audio";
    }
    return opened;
}

OpenedAudio openReader (const void* data, size_t size, unsigned accepted, double keptSeconds)
{
    if (data == nullptr && size > 0)
        return refusedWith (verdict (Verdict::notAudio, "no data"));
    return openReader (std::make_unique<juce::MemoryInputStream> (data, size, false), accepted, keptSeconds);
}
} // namespace palix::audiofile
