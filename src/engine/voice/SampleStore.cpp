#include "engine/voice/SampleStore.h"

#include "engine/voice/AudioFileGate.h"
#include "engine/voice/WavetableFile.h"
#include "platform/FileAccess.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace palix::smp
{

namespace
{
    std::atomic<uint64_t> sampleIds { 0 };

    // Compressed streams can describe long runs of silence in very few bytes; no
    // format registered here packs more than this many frames into one byte.
    constexpr int64_t kMaxFramesPerCompressedByte = 8192;
    constexpr int64_t kMaxBufferLength = std::numeric_limits<int>::max() - 2 * SampleData::guard;

    void fail (juce::String* error, const juce::String& message)
    {
        if (error != nullptr)
            *error = message;
    }

    // A sample as the 24-bit value whose reading back (as a left-aligned 32-bit value, scaled
    // by 1 / 0x7fffffff) comes nearest to it; full scale clips.
    int int24Of (float x)
    {
        const double v = std::isfinite (x) ? std::round ((double) x * (2147483647.0 / 256.0)) : 0.0;
        return (int) std::clamp (v, -8388608.0, 8388607.0);
    }

    // The rate an embedded sample's stream names: the nearest a streamable FLAC frame can carry
    // (any whole rate to 65535 Hz, tens of hertz to 655350 Hz; the encoder refuses others). The
    // exact rate is kept beside the stream.
    double embeddedStreamRate (double rate)
    {
        rate = std::clamp (std::round (rate), 1.0, 655350.0);
        return rate > 65535.0 ? std::round (rate / 10.0) * 10.0 : rate;
    }

    // The most bytes of metadata an embedded stream that stands for its sample may hold: the
    // writer's own take a hundred (its stream information and the encoder's name).
    constexpr int64_t kKeptTextMetadataBytes = 4096;

    // The samples of a decoded stream as FLAC signs them: every frame's channels in order, each
    // value in the stream's sample size as little-endian bytes, read by the MD5 routine as a
    // stream so that no copy of the whole sample is made.
    class SignedSampleBytes : public juce::InputStream
    {
    public:
        SignedSampleBytes (const SampleData& s, int bitsPerSample)
            : sample (s), bits (bitsPerSample), bytesPerValue ((bitsPerSample + 7) / 8),
              total ((int64_t) s.length * s.channels * ((bitsPerSample + 7) / 8))
        {
        }

        juce::int64 getTotalLength() override { return total; }
        bool isExhausted() override { return position >= total; }
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64) override { return false; }

        int read (void* destBuffer, int maxBytes) override
        {
            auto* out = static_cast<uint8_t*> (destBuffer);
            int written = 0;
            // Whole values only: the routine reads in blocks far larger than one frame.
            while (written + bytesPerValue <= maxBytes && position < total)
            {
                const auto index = position / bytesPerValue;
                const auto frame = (int) (index / sample.channels), channel = (int) (index % sample.channels);
                // The reader's scale back to the stream's integers (exact to 24 bits).
                const auto value = (uint32_t) (int24Of (sample.channelData (channel)[frame]) >> (24 - bits));
                for (int b = 0; b < bytesPerValue; ++b)
                    out[written++] = (uint8_t) (value >> (8 * b));
                position += bytesPerValue;
            }
            return written;
        }

    private:
        const SampleData& sample;
        const int bits, bytesPerValue;
        const int64_t total;
        int64_t position = 0;
    };

    // Whether a FLAC stream's own statements agree with the sample decoded from all of it: its
    // stream information states exactly the frames decoded, its MD5 signature (when the writer
    // set one) is that of the decoded samples, and its last byte is not 0. A frame's check holds
    // over any zero bytes after it, so zeros after the last frame read as part of it; a frame of
    // its own ends in 0 only when the low byte of its check is 0 (one in 256), and such a stream
    // is merely embedded anew.
    bool streamAgreesWithSample (const juce::MemoryBlock& bytes, const SampleData& sample)
    {
        const auto* b = static_cast<const uint8_t*> (bytes.getData());
        const auto size = bytes.getSize();
        if (size < 42 || std::memcmp (b, "fLaC", 4) != 0 || (b[4] & 0x7f) != 0 || b[size - 1] == 0)
            return false;
        uint64_t packed = 0;
        for (int i = 0; i < 8; ++i)
            packed = (packed << 8) | b[18 + i];
        const auto stated = packed & 0xfffffffffull;
        const int bits = (int) ((packed >> 36) & 0x1f) + 1;
        if (stated != sample.length || bits < 4 || bits > 24)
            return false;
        const auto* signature = b + 26;
        if (std::all_of (signature, signature + 16, [] (uint8_t x) { return x == 0; }))
            return true;
        SignedSampleBytes values (sample, bits);
        const juce::MD5 md5 (values);
        return std::memcmp (md5.getChecksumDataArray(), signature, 16) == 0;
    }

    juce::String sizeText (uint64_t bytes)
    {
        return bytes < (1u << 20) ? juce::String ((double) bytes / 1024.0, 1) + " kB" : juce::String ((double) bytes / 1048576.0, 1) + " MB";
    }

    // Sizes, clears and fills a sample from an opened reader; `length` frames of the
    // first one or two channels, refused before anything is allocated when they would
    // take more than `room` bytes.
    std::shared_ptr<SampleData> readFrames (juce::AudioFormatReader& reader, int64_t length, juce::String* error,
                                            uint64_t room)
    {
        const auto needed = sampleBytes (std::min<unsigned int> (reader.numChannels, 2), (uint64_t) length);
        if (needed > room)
        {
            fail (error, "the sample would take " + sizeText (needed) + "; the samples of a sound may take "
                             + sizeText (kSoundSampleBudget) + " and " + sizeText (room) + " of that are left");
            return {};
        }

        auto s = std::make_shared<SampleData>();
        s->channels = (int32_t) std::min<unsigned int> (reader.numChannels, 2);
        s->length = (uint32_t) length;
        s->sampleRate = reader.sampleRate;
        s->audio.setSize (s->channels, (int) length + 2 * SampleData::guard);
        s->audio.clear();
        if (! reader.read (&s->audio, SampleData::guard, (int) length, 0, true, s->channels > 1))
        {
            fail (error, "Couldn't read the audio data.");
            return {};
        }
        for (int c = 0; c < s->channels; ++c)
        {
            auto* d = s->audio.getWritePointer (c);
            for (int i = 0; i < s->audio.getNumSamples(); ++i)
                if (! std::isfinite (d[i]))
                    d[i] = 0.0f;
        }
        s->id = sampleIds.fetch_add (1, std::memory_order_relaxed) + 1;
        return s;
    }

    bool readerHoldsAudio (const juce::AudioFormatReader& reader, juce::String* error)
    {
        if (reader.numChannels < 1 || reader.lengthInSamples <= 0)
        {
            fail (error, "The file holds no audio.");
            return false;
        }
        if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0)
        {
            fail (error, "The file's sample rate is not valid.");
            return false;
        }
        return true;
    }

    juce::String hertz (double rate)
    {
        return rate == std::floor (rate) && rate < 1.0e15 ? juce::String ((juce::int64) rate) : juce::String (rate, 2);
    }

    // A rate inside the bounds; otherwise the reason.
    bool usableRate (double rate, juce::String* error)
    {
        if (rate >= kMinSampleRate && rate <= kMaxSampleRate)
            return true;
        fail (error, "the sample rate is " + hertz (rate) + " Hz; samples are read from " + hertz (kMinSampleRate) + " to "
                         + hertz (kMaxSampleRate) + " Hz");
        return false;
    }

    // The most frames the source can really hold: whole frames of the bytes of its audio
    // data for uncompressed audio, a generous ratio for compressed streams.
    int64_t framesTheBytesCanHold (const juce::AudioFormatReader& reader, int64_t bytes, bool uncompressed)
    {
        if (uncompressed)
        {
            const int64_t bytesPerFrame = (int64_t) reader.numChannels * std::max<int64_t> (1, (reader.bitsPerSample + 7) / 8);
            return bytes / bytesPerFrame;
        }
        if (bytes > std::numeric_limits<int64_t>::max() / kMaxFramesPerCompressedByte)
            return std::numeric_limits<int64_t>::max();
        return bytes * kMaxFramesPerCompressedByte;
    }

    int64_t framesInSeconds (double rate, double seconds) noexcept
    {
        const double frames = std::floor (rate * seconds);
        return frames >= (double) kMaxBufferLength ? kMaxBufferLength : (int64_t) frames;
    }

    const char* const blockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // The bytes as the framework's MemoryBlock::toBase64Encoding writes them (the decimal count,
    // ".", then six bits of the bytes a character, from the lowest bit of the first byte on),
    // three bytes to four characters at a time, written straight into the text.
    juce::String encodeBlockText (const uint8_t* data, size_t size)
    {
        const size_t numChars = (size * 8 + 5) / 6;
        juce::String text ((juce::uint64) size);
        const size_t countLength = (size_t) text.length();
        text.preallocateBytes (countLength + 2 + numChars);
        auto* out = text.getCharPointer().getAddress() + countLength;
        *out++ = '.';
        size_t i = 0;
        for (; i + 3 <= size; i += 3)
        {
            const uint32_t bits = (uint32_t) data[i] | ((uint32_t) data[i + 1] << 8) | ((uint32_t) data[i + 2] << 16);
            *out++ = blockAlphabet[bits & 63];
            *out++ = blockAlphabet[(bits >> 6) & 63];
            *out++ = blockAlphabet[(bits >> 12) & 63];
            *out++ = blockAlphabet[bits >> 18];
        }
        // One or two bytes left: two or three characters, the missing bits 0.
        if (i < size)
        {
            const uint32_t bits = (uint32_t) data[i] | (i + 1 < size ? (uint32_t) data[i + 1] << 8 : 0u);
            *out++ = blockAlphabet[bits & 63];
            *out++ = blockAlphabet[(bits >> 6) & 63];
            if (i + 1 < size)
                *out++ = blockAlphabet[(bits >> 12) & 63];
        }
        *out = 0;
        return text;
    }

    // The framework's own base64 flavour: "<byte count>.<6-bit characters>", each character six
    // more bits of the bytes, from the lowest bit of the first byte on. Like the framework's own
    // reader it passes over white space (space, tab, carriage return, line feed), as a text broken
    // into lines or indented by whatever wrote the document holds it: before the count, around the
    // dot and anywhere among the characters. Decoded with a table in one pass over the text's own
    // bytes, four characters to three bytes where no white space falls among them, into a block of
    // exactly the count, which the characters must hold exactly: the text must hold at least the
    // characters the count needs before anything is allocated, so no buffer is sized by an
    // unchecked count, and nothing is written past it. False (the block's contents left undefined)
    // for any other text.
    bool decodeBlockText (const juce::String& text, juce::MemoryBlock& out)
    {
        // Each byte's six bits; white space, and a byte outside the alphabet, as a bit above them.
        static constexpr uint32_t space = 128, outside = 64;
        static const auto values = []
        {
            std::array<uint32_t, 256> t;
            t.fill (outside);
            for (uint32_t i = 0; i < 64; ++i)
                t[(size_t) (uint8_t) blockAlphabet[i]] = i;
            for (char c : { ' ', '\t', '\r', '\n' })
                t[(size_t) (uint8_t) c] = space;
            return t;
        }();

        const auto* s = reinterpret_cast<const uint8_t*> (text.toRawUTF8());
        const size_t size = std::strlen (reinterpret_cast<const char*> (s));
        size_t i = 0;
        const auto skipSpace = [&] { while (i < size && values[s[i]] == space) ++i; };

        // The count: 1 to 12 decimal digits.
        skipSpace();
        const size_t digitsStart = i;
        uint64_t count = 0;
        for (; i < size && s[i] >= '0' && s[i] <= '9' && i - digitsStart <= 12; ++i)
            count = count * 10 + (uint64_t) (s[i] - '0');
        const size_t digits = i - digitsStart;
        skipSpace();
        if (digits == 0 || digits > 12 || i >= size || s[i] != '.')
            return false;
        const auto* chars = s + i + 1;
        const size_t numChars = size - i - 1;
        const size_t needed = (size_t) ((count * 8 + 5) / 6);
        if (count == 0 || count > (uint64_t) std::numeric_limits<int>::max() || needed > numChars)
            return false;

        out.setSize ((size_t) count, false);
        auto* bytes = static_cast<uint8_t*> (out.getData());
        size_t at = 0, written = 0;
        // The next character's six bits, passing over white space; `outside` at the end.
        const auto next = [&]
        {
            while (at < numChars)
            {
                const uint32_t v = values[chars[at++]];
                if (v != space)
                    return v;
            }
            return outside;
        };

        // Four characters make three whole bytes.
        while (written + 3 <= count)
        {
            uint32_t a, b, c, d;
            if (at + 4 <= numChars)
            {
                a = values[chars[at]];
                b = values[chars[at + 1]];
                c = values[chars[at + 2]];
                d = values[chars[at + 3]];
                at += 4;
                if (((a | b | c | d) & (space | outside)) != 0)
                {
                    // White space among them (or a byte outside the alphabet): the four again,
                    // one character at a time.
                    at -= 4;
                    a = next();
                    b = next();
                    c = next();
                    d = next();
                }
            }
            else
            {
                a = next();
                b = next();
                c = next();
                d = next();
            }
            if (((a | b | c | d) & outside) != 0)
                return false;
            const uint32_t bits = a | (b << 6) | (c << 12) | (d << 18);
            bytes[written] = (uint8_t) bits;
            bytes[written + 1] = (uint8_t) (bits >> 8);
            bytes[written + 2] = (uint8_t) (bits >> 16);
            written += 3;
        }

        // One or two bytes left: two or three characters hold them.
        if (written < count)
        {
            const uint32_t a = next(), b = next(), c = count - written == 2 ? next() : 0;
            if (((a | b | c) & outside) != 0)
                return false;
            const uint32_t bits = a | (b << 6) | (c << 12);
            bytes[written++] = (uint8_t) bits;
            if (written < count)
                bytes[written++] = (uint8_t) (bits >> 8);
        }

        // Nothing but white space may follow.
        while (at < numChars)
            if (values[chars[at++]] != space)
                return false;
        return true;
    }
} // namespace

bool isSampleFileExtension (const juce::String& path)
{
    for (const char* ext : { ".wav", ".aif", ".aiff", ".flac" })
        if (path.endsWithIgnoreCase (ext))
            return true;
    return false;
}

namespace
{
    // What the gate refused, in the loader's words.
    juce::String refusalText (const audiofile::OpenedAudio& opened)
    {
        switch (opened.verdict)
        {
            case audiofile::Verdict::damaged: return "The file is damaged: " + opened.reason + ".";
            case audiofile::Verdict::unreadable: return "The file's format is beyond what can be read (" + opened.reason + ").";
            case audiofile::Verdict::notAudio:
            case audiofile::Verdict::readable: break;
        }
        return "Couldn't open the file as audio (WAV, AIFF, FLAC or Ogg Vorbis).";
    }

    // Decodes at most one minute of the first one or two channels of a file's bytes.
    std::shared_ptr<SampleData> decodeSampleStream (std::unique_ptr<juce::InputStream> stream, juce::String* error,
                                                    uint64_t room)
    {
        auto opened = audiofile::openReader (std::move (stream));
        if (opened.reader == nullptr)
        {
            fail (error, refusalText (opened));
            return {};
        }
        auto& reader = *opened.reader;
        if (! readerHoldsAudio (reader, error) || ! usableRate (reader.sampleRate, error))
            return {};

        const int64_t limit = framesInSeconds (reader.sampleRate, kMaxSeconds);
        // A header may claim more frames than the file holds (a pipe's writer leaves its
        // largest size there); only what the audio data can really hold counts, both for
        // the buffer and for the one-minute cut.
        const int64_t available = std::min<int64_t> (reader.lengthInSamples,
                                                     framesTheBytesCanHold (reader, opened.audioBytes, ! opened.compressed));
        const int64_t length = std::min (limit, available);
        const bool truncated = (double) available > std::floor (reader.sampleRate * kMaxSeconds);
        if (length <= 0)
        {
            fail (error, "The file holds no audio.");
            return {};
        }

        auto s = readFrames (reader, length, error, room);
        if (s != nullptr)
        {
            s->truncated = truncated;
            s->endsEarly = opened.endsEarly;
        }
        return s;
    }
} // namespace

uint64_t sampleBytes (const SampleData& sample) noexcept
{
    return sampleBytes ((uint64_t) std::max (0, sample.audio.getNumChannels()), (uint64_t) sample.length);
}

uint64_t roomBesides (const std::array<SamplePtr, 4>& samples, int op) noexcept
{
    uint64_t held = 0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto* s = samples[i].get();
        bool counted = (int) i == op || s == nullptr;
        for (size_t j = 0; j < i && ! counted; ++j)
            counted = (int) j != op && samples[j].get() == s;
        if (! counted)
            held += sampleBytes (*s);
    }
    return held < kSoundSampleBudget ? kSoundSampleBudget - held : 0;
}

SamplePtr loadSampleFile (const juce::File& file, juce::String* error, uint64_t room)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        fail (error, "File not found.");
        return {};
    }

    try
    {
        // Only a regular local file, read at most to the largest sample file; the stream
        // reads the size the file had when it was opened, whatever happens to it meanwhile.
        juce::String refusal;
        auto stream = platform::openRegularFile (file, kMaxSampleFileBytes, &refusal);
        if (stream == nullptr)
        {
            fail (error, refusal == platform::fileRefusal::tooLarge
                             ? juce::String ("The file is larger than a sample can be.")
                             : "The file could not be opened: " + refusal + ".");
            return {};
        }

        const int64_t fileBytes = stream->getTotalLength();
        auto s = decodeSampleStream (std::move (stream), error, room);
        if (s == nullptr)
            return {};
        s->name = varn::wtio::fileNameStem (file.getFullPathName());
        s->fileSize = (uint64_t) std::max<int64_t> (0, fileBytes);
        const auto modified = file.getLastModificationTime().toMilliseconds();
        s->modificationTime = modified > 0 ? (uint64_t) modified : 0;
        return s;
    }
    catch (const std::bad_alloc&)
    {
        fail (error, "Not enough memory to load the sample.");
        return {};
    }
}

SamplePtr loadSampleBytes (const void* data, size_t size, juce::String* error, uint64_t room)
{
    if (data == nullptr && size > 0)
    {
        fail (error, "No data.");
        return {};
    }
    try
    {
        auto s = decodeSampleStream (std::make_unique<juce::MemoryInputStream> (data, size, false), error, room);
        if (s != nullptr)
            s->fileSize = (uint64_t) size;
        return s;
    }
    catch (const std::bad_alloc&)
    {
        fail (error, "Not enough memory to load the sample.");
        return {};
    }
}

juce::String encodeSampleForState (const SampleData& sample)
{
    if (sample.length == 0 || sample.channels <= 0 || sample.audio.getNumChannels() < sample.channels
        || sample.audio.getNumSamples() < (int) sample.length + 2 * SampleData::guard)
        return {};

    try
    {
        juce::MemoryBlock bytes;
        {
            auto* stream = new juce::MemoryOutputStream (bytes, false);
            juce::FlacAudioFormat flac;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                flac.createWriterFor (stream, embeddedStreamRate (sample.sampleRate), (unsigned int) sample.channels, 24, {}, 5));
            if (writer == nullptr)
            {
                delete stream;
                return {};
            }

            // The 24-bit values are rounded here, to the nearest step of the scale the reader
            // converts them back with, so a restored sample embeds as the same stream (the
            // writer's own conversion truncates, and every save and restore lost a step).
            const int channelCount = std::min (sample.channels, 2);
            const int length = (int) sample.length;
            std::vector<int> values ((size_t) channelCount * (size_t) length);
            const int* columns[3] = {};
            for (int c = 0; c < channelCount; ++c)
            {
                const float* x = sample.channelData (c);
                int* out = values.data() + (size_t) c * (size_t) length;
                for (int i = 0; i < length; ++i)
                    out[i] = int24Of (x[i]) * 256;
                columns[c] = out;
            }
            if (! writer->write (columns, length))
                return {};
        }
        if (bytes.isEmpty())
            return {};
        return encodeBlockText (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

SamplePtr decodeSampleFromState (const juce::String& text, double sampleRate, const juce::String& name,
                                 uint64_t fileSize, juce::String* error, uint64_t room, bool* exact)
{
    if (exact != nullptr)
        *exact = false;
    if (text.isEmpty())
    {
        fail (error, "No embedded sample.");
        return {};
    }
    try
    {
        juce::MemoryBlock bytes;
        if (! decodeBlockText (text, bytes))
        {
            fail (error, "The embedded sample text is damaged.");
            return {};
        }

        // The text is outside input like any file: the same gate, for FLAC alone.
        auto opened = audiofile::openReader (bytes.getData(), bytes.getSize(), audiofile::flacOnly);
        auto& reader = opened.reader;
        if (reader == nullptr)
        {
            if (opened.verdict == audiofile::Verdict::notAudio)
                fail (error, "The embedded sample is not a FLAC stream.");
            else
                fail (error, "The embedded sample cannot be read: " + opened.reason + ".");
            return {};
        }
        // Both the stream's rate, which bounds its length, and the rate it plays at.
        if (! readerHoldsAudio (*reader, error) || ! usableRate (reader->sampleRate, error))
            return {};
        const bool playsAtOwnRate = ! (std::isfinite (sampleRate) && sampleRate > 0.0);
        if (! playsAtOwnRate && ! usableRate (sampleRate, error))
            return {};

        const int64_t limit = std::min<int64_t> (framesInSeconds (std::max (reader->sampleRate, 1.0), kMaxSeconds) + 1,
                                                 kMaxBufferLength);
        int64_t length = std::min<int64_t> (limit, reader->lengthInSamples);
        length = std::min (length, framesTheBytesCanHold (*reader, opened.audioBytes, false));

        auto s = readFrames (*reader, length, error, room);
        if (s == nullptr)
            return {};
        if (! playsAtOwnRate)
            s->sampleRate = sampleRate;
        s->truncated = false;
        s->endsEarly = opened.endsEarly;
        s->name = name;
        s->fileSize = fileSize;
        s->modificationTime = 0;
        if (exact != nullptr)
            *exact = opened.framesWhole && (int64_t) bytes.getSize() - opened.audioBytes <= kKeptTextMetadataBytes
                     && reader->numChannels == (unsigned int) s->channels && length == reader->lengthInSamples
                     && juce::exactlyEqual (reader->sampleRate, embeddedStreamRate (s->sampleRate))
                     && streamAgreesWithSample (bytes, *s);
        return s;
    }
    catch (const std::bad_alloc&)
    {
        fail (error, "Not enough memory to restore the sample.");
        return {};
    }
}

//==============================================================================
SampleStore::SampleStore() = default;

bool SampleStore::setSlot (int op, SamplePtr sample)
{
    if (op < 0 || op >= kNumOperators)
        return true;

    const juce::ScopedLock sl (lock);
    auto& slot = slots[(size_t) op];
    if (slot == sample)
        return true;

    try
    {
        retired.reserve (retired.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        // Without a retired entry the old sample could be freed while the audio
        // thread still plays it: keep everything as it was.
        return false;
    }

    // The audio side is told first and the stamp read afterwards: a block that
    // still took the old pointer has then either not finished (its stamp is not
    // yet past the entry's) or has already published the pointer as in use.
    // Reading the stamp first would let a block that starts in between take the
    // old sample while the entry looks old enough to free.
    wanted[(size_t) op].store (sample.get());
    if (slot != nullptr)
        retired.push_back ({ std::move (slot), stamp.load() });
    slot = std::move (sample);
    purgeRetired();
    return true;
}

SamplePtr SampleStore::getSlot (int op) const
{
    if (op < 0 || op >= kNumOperators)
        return {};
    const juce::ScopedLock sl (lock);
    return slots[(size_t) op];
}

void SampleStore::purgeRetired()
{
    const juce::ScopedLock sl (lock);
    const uint64_t s = stamp.load();
    const auto inUse = [this] (const SampleData* p) {
        for (int i = 0; i < kNumOperators; ++i)
            if (inUseCurrent[(size_t) i].load() == p || inUseOutgoing[(size_t) i].load() == p)
                return true;
        return false;
    };
    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [&] (const Retired& r) { return r.stamp >= s ? false : ! inUse (r.sample.get()); }),
                   retired.end());
}

void SampleStore::playbackPrepared()
{
    const juce::ScopedLock sl (lock);
    stamp.fetch_add (1);
    purgeRetired();
}

size_t SampleStore::retiredCount() const
{
    const juce::ScopedLock sl (lock);
    return retired.size();
}

uint64_t SampleStore::roomBesides (int op) const
{
    const juce::ScopedLock sl (lock);
    return smp::roomBesides (slots, op);
}

void SampleStore::beginAudioBlock (int numSamples) noexcept
{
    for (size_t i = 0; i < (size_t) kNumOperators; ++i)
    {
        if (fading[i])
        {
            fadePosition[i] += lastBlockLength;
            if (fadePosition[i] >= fadeLength)
            {
                fading[i] = false;
                outgoing[i] = nullptr;
            }
        }

        // Sequentially consistent, like the message thread's store and its stamp
        // read, so a block that starts after a replacement was stamped sees it.
        const SampleData* next = wanted[i].load();
        if (! fading[i] && next != current[i])
        {
            outgoing[i] = current[i];
            current[i] = next;
            fading[i] = true;
            fadePosition[i] = 0;
        }

        // The outgoing pointer first: the sample moving from current to outgoing
        // stays visible in one of the two while the message thread looks. Only this
        // thread writes them: a pointer that stays is not stored again (the stamp's
        // increment below orders this block's reads before the stamp all the same).
        if (inUseOutgoing[i].load (std::memory_order_relaxed) != outgoing[i])
            inUseOutgoing[i].store (outgoing[i]);
        if (inUseCurrent[i].load (std::memory_order_relaxed) != current[i])
            inUseCurrent[i].store (current[i]);
    }
    lastBlockLength = std::max (0, numSamples);
    stamp.fetch_add (1);
}

} // namespace palix::smp
