/*
 * Reads WAV data into mono wavetable frames, converts frames to and from harmonic amplitudes and
 * phases, and writes frames out as a WAV image. Files and memory blocks go through the same
 * parser, and a failed load comes back as a Wavetable with its error text set and no samples.
 * Analysis and synthesis share one phase convention, in which phase 0 is a sine, so a frame passed
 * through both keeps its shape apart from level, DC and dropped partials. Loading, analysis,
 * synthesis and writing each have an outer function that turns a failed allocation into an error
 * or an empty result.
 */
#include "engine/voice/WavetableFile.h"
#include "platform/FileAccess.h"

#include "engine/voice/HarmonicTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace varn::wtio
{

namespace
{
    constexpr double twoPiD = 6.283185307179586476925286766559;
    constexpr int kMinFrameSamples = 4;
    constexpr int kMaxFrameSamples = 16384;
    // Bounds the chunk walk, as a file full of empty chunks would otherwise take one step for
    // every 8 bytes.
    constexpr int kMaxChunks = 4096;

    // Follows the frame length in the "clm " chunk of every file written here.
    const char* const kClmText = "<!>2048 01000000 wavetable (varn)";

    uint16_t readU16 (const uint8_t* p) noexcept { return (uint16_t) (p[0] | (p[1] << 8)); }

    uint32_t readU32 (const uint8_t* p) noexcept
    {
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }

    bool idIs (const uint8_t* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

    bool isKnownChunkId (const uint8_t* p) noexcept
    {
        for (const char* id : { "fmt ", "data", "clm ", "LIST", "JUNK", "fact", "PEAK", "smpl", "cue ", "bext",
                                "inst", "id3 ", "ID3 " })
            if (idIs (p, id))
                return true;
        return false;
    }

    bool isPowerOfTwo (int64_t v) noexcept { return v > 0 && (v & (v - 1)) == 0; }

    bool fitsFft (int n) noexcept { return n >= 2 && n <= kMaxFrameSamples && isPowerOfTwo (n); }

    // Leaves out DC and the bin at half the length: 2048 samples allow 1023 partials and 8 samples
    // allow 3, before the kMaxPartials limit.
    int partialsThatFit (int n) noexcept { return std::min (kMaxPartials, std::max (0, (n - 1) / 2)); }

    // Reads one "clm " chunk's frame length and flag text; false when unusable.
    bool readClm (const uint8_t* c, size_t usable, Wavetable& w)
    {
        const size_t len = std::min<size_t> (usable, 256);
        if (len < 4 || c[0] != '<' || c[1] != '!' || c[2] != '>')
            return false;

        size_t pos = 3;
        int digits = 0;
        int64_t value = 0;
        while (pos < len && digits < 9 && c[pos] >= '0' && c[pos] <= '9')
        {
            value = value * 10 + (c[pos] - '0');
            ++pos;
            ++digits;
        }
        // Nothing is stored in w before the length is accepted, so after a false return
        // clmFrameSize is still 0 and a later chunk can supply it.
        if (digits == 0 || ! isPowerOfTwo (value) || value < 32 || value > 8192)
            return false;

        w.clmFrameSize = (int32_t) value;
        if (pos < len && c[pos] == ' ')
            ++pos;
        juce::String text;
        // Stops at the first space or non-printing byte, so kClmText yields the frame length 2048
        // and the text 01000000.
        while (pos < len && c[pos] >= 0x21 && c[pos] <= 0x7E && text.length() < 16)
            text += (juce::juce_wchar) c[pos++];
        w.clmText = text;
        return true;
    }

    double decodeChannelSample (const uint8_t* p, uint32_t bits, bool isFloat) noexcept
    {
        // Float samples pass through unscaled and may be large or not finite, which the caller
        // deals with. Integer samples are scaled to run from -1 to just below 1; an integer width
        // other than 16 or 24 is read as 32 bits, so the width has to be checked beforehand.
        if (isFloat)
        {
            if (bits == 64)
            {
                double d;
                // Samples in the file image need not be aligned, hence the copy instead of a cast
                // pointer.
                std::memcpy (&d, p, 8);
                return d;
            }
            float f;
            std::memcpy (&f, p, 4);
            return (double) f;
        }
        if (bits == 16)
            return (double) (int16_t) readU16 (p) / 32768.0;
        if (bits == 24)
        {
            int32_t v = (int32_t) ((uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16));
            // Extends the sign by hand: 0xFFFFFF is 16777215, and taking off 16777216 gives -1.
            if ((v & 0x800000) != 0)
                v -= 0x1000000;
            return (double) v / 8388608.0;
        }
        return (double) (int32_t) readU32 (p) / 2147483648.0;
    }

    FftTables makeTables (int s)
    {
        // Holds half a turn of cosine and sine for length 2^s, plus the bit-reversed indices: for
        // s = 3, index 3 (011) maps to 6 (110).
        FftTables t;
        const int n = 1 << s;
        t.n = n;
        t.cosTable.resize ((size_t) std::max (1, n / 2));
        t.sinTable.resize ((size_t) std::max (1, n / 2));
        t.bitReverse.resize ((size_t) n);
        for (int k = 0; k < n / 2; ++k)
        {
            t.cosTable[(size_t) k] = std::cos (twoPiD * k / n);
            t.sinTable[(size_t) k] = std::sin (twoPiD * k / n);
        }
        for (int k = 0; k < n; ++k)
        {
            int r = 0;
            for (int b = 0; b < s; ++b)
                if (((k >> b) & 1) != 0)
                    r |= 1 << (s - 1 - b);
            t.bitReverse[(size_t) k] = r;
        }
        return t;
    }
} // namespace

//==============================================================================
const FftTables& fftTablesFor (int n)
{
    // Each thread builds its own tables on first use, so no lock is needed. The array never moves
    // its entries, and a returned reference stays valid until the thread ends.
    thread_local std::array<FftTables, 15> tables;
    int s = 0;
    // Rounds n down to a power of two, at most 16384: 2048 stops at s = 11, and 3000 would get the
    // same tables. The callers here test fitsFft first, so for them t.n equals n.
    while (s < 14 && (1 << (s + 1)) <= n)
        ++s;
    auto& t = tables[(size_t) s];
    if (t.n == 0)
        t = makeTables (s);
    return t;
}

juce::String fileNameStem (const juce::String& path)
{
    // Both separators count on every platform; with neither present, sep is -1 and the whole
    // string is kept.
    const int sep = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto afterSep = path.substring (sep + 1);
    const int dot = afterSep.lastIndexOfChar ('.');
    // A dot in first place doesn't start an extension: .wav stays whole, while Saw.v2.wav gives
    // Saw.v2.
    return dot >= 1 ? afterSep.substring (0, dot) : afterSep;
}

// Ends a load with an error but keeps what was learnt so far, such as the name, the format and the
// flags. The samples and frame counts are cleared so that no half-read audio is left. partial is
// moved from and must not be used afterwards.
void failedLoad (Wavetable& out, Wavetable&& partial, const juce::String& message)
{
    partial.error = message;
    partial.samples.clear();
    partial.samples.shrink_to_fit();
    partial.frameSize = 0;
    partial.frameCount = 0;
    out = std::move (partial);
}

// Judges by shape alone whether a chunk starts here: four letters, digits or spaces, the first not
// a space, and a length that fits in the bytes left. The position is compared with the size first,
// so the subtraction can't wrap below zero.
bool looksLikeChunkHeader (const uint8_t* bytes, size_t numBytes, size_t position)
{
    if (bytes == nullptr || position > numBytes || numBytes - position < 8)
        return false;
    const uint8_t* p = bytes + position;
    for (int i = 0; i < 4; ++i)
    {
        const bool alnum = (p[i] >= '0' && p[i] <= '9') || (p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z');
        if (! alnum && ! (i > 0 && p[i] == ' '))
            return false;
    }
    return (uint64_t) readU32 (p + 4) <= (uint64_t) (numBytes - position - 8);
}

void appendU32 (std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((uint8_t) ((value >> (8 * i)) & 0xFF));
}

//==============================================================================
static Wavetable parseImage (const void* data, size_t size, const juce::String& name)
{
    // The chunks are collected first and judged afterwards, so the format, clm and data chunks may
    // come in any order. w gathers the result and is returned on success; out carries failures
    // only.
    Wavetable w;
    w.name = name;
    Wavetable out;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size < 12)
    {
        failedLoad (out, std::move (w), "Not a WAV file.");
        return out;
    }
    if (size > (size_t) kMaxFileBytes)
    {
        failedLoad (out, std::move (w), "File too large to be a wavetable (max 64 MB).");
        return out;
    }
    if (! idIs (bytes, "RIFF") || ! idIs (bytes + 8, "WAVE"))
    {
        failedLoad (out, std::move (w), "Not a WAV file.");
        return out;
    }

    bool haveFmt = false, haveData = false;
    uint16_t tag = 0;
    size_t dataStart = 0, dataLength = 0;

    size_t p = 12;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk)
    {
        if (p > size || size - p < 8)
            break;
        const uint8_t* header = bytes + p;
        const uint64_t declared = readU32 (header + 4);
        const uint64_t remaining = size - p - 8;
        // Limited to the bytes that are present, so a chunk that declares more than the file holds
        // is not read past the end.
        const size_t usable = (size_t) std::min (declared, remaining);
        const uint8_t* body = header + 8;

        if (idIs (header, "fmt "))
        {
            // The first usable format chunk counts, and below likewise the first data chunk;
            // repeats are ignored.
            if (! haveFmt && usable >= 16)
            {
                haveFmt = true;
                tag = readU16 (body);
                w.channels = readU16 (body + 2);
                w.sampleRate = (double) readU32 (body + 4);
                w.bitsPerSample = readU16 (body + 14);
                // The extensible format keeps the actual encoding in the first two bytes of its
                // sub-format field, 24 bytes into the chunk.
                if (tag == 0xFFFE && usable >= 40)
                    tag = readU16 (body + 24);
            }
        }
        else if (idIs (header, "clm "))
        {
            if (w.clmFrameSize == 0)
                readClm (body, usable, w);
        }
        else if (idIs (header, "data"))
        {
            if (! haveData)
            {
                haveData = true;
                dataStart = p + 8;
                dataLength = usable;
                if (declared > remaining)
                    w.dataTruncated = true;
            }
        }

        // A chunk that runs past the end has to be the last one. Stopping here also guarantees
        // that q below doesn't exceed size.
        if (declared > remaining)
            break;

        const size_t q = p + 8 + (size_t) declared;
        // A chunk of odd length should be followed by a pad byte, but files without one exist. A
        // known id after the pad wins, then a known id directly at q, then a plausible header
        // found at q alone; otherwise the pad is assumed. A wrong choice would shift the reading
        // of the following chunks by one byte.
        if ((declared & 1) != 0 && q < size)
        {
            if (size - (q + 1) >= 8 && isKnownChunkId (bytes + q + 1))
                p = q + 1;
            else if (size - q >= 8 && isKnownChunkId (bytes + q))
                p = q;
            else if (looksLikeChunkHeader (bytes, size, q) && ! looksLikeChunkHeader (bytes, size, q + 1))
                p = q;
            else
                p = q + 1;
        }
        else
        {
            p = q;
        }
    }

    if (! haveFmt)
    {
        failedLoad (out, std::move (w), "Missing WAV format chunk.");
        return out;
    }
    if (! haveData)
    {
        failedLoad (out, std::move (w), "No audio data in this file.");
        return out;
    }
    if (w.channels < 1 || w.channels > 8)
    {
        failedLoad (out, std::move (w), "Unsupported channel count.");
        return out;
    }
    if (w.bitsPerSample == 8)
    {
        failedLoad (out, std::move (w), "8-bit WAV files aren't supported.");
        return out;
    }
    const bool pcm = tag == 1 && (w.bitsPerSample == 16 || w.bitsPerSample == 24 || w.bitsPerSample == 32);
    const bool ieee = tag == 3 && (w.bitsPerSample == 32 || w.bitsPerSample == 64);
    if (! pcm && ! ieee)
    {
        failedLoad (out, std::move (w), "Unsupported WAV encoding (use 16/24/32-bit PCM or 32-bit float).");
        return out;
    }
    w.isFloat = ieee;

    // By now there are 1 to 8 channels of 16 to 64 bits, so bytesPerFrame is at least 2 and the
    // divisions are defined.
    const size_t bytesPerSample = w.bitsPerSample / 8;
    const size_t bytesPerFrame = w.channels * bytesPerSample;
    const size_t numFrames = dataLength / bytesPerFrame;
    if (dataLength % bytesPerFrame != 0)
        w.dataTruncated = true;
    if (numFrames == 0)
    {
        failedLoad (out, std::move (w), "No audio data in this file.");
        return out;
    }

    size_t frameSize = 0;
    const size_t clm = (size_t) w.clmFrameSize;
    // A clm length is used if it divides the audio evenly, or if the data is truncated, where the
    // partial last frame is dropped: 5000 samples at 2048 give 2 frames. Without one, 6144 samples
    // make 3 frames of 2048, and 600 make a single frame of 600. 10000 are refused as a long
    // sample, while 10240, five times 2048, are accepted.
    if (clm > 0 && numFrames >= clm && (numFrames % clm == 0 || w.dataTruncated))
        frameSize = clm;
    else if (numFrames >= 2048 && numFrames % 2048 == 0)
        frameSize = 2048;
    else if (numFrames > 8192)
    {
        w.longSample = true;
        failedLoad (out, std::move (w), juce::String::fromUTF8 ("Not a wavetable \xe2\x80\x94 long samples aren't supported yet."));
        return out;
    }
    else if (numFrames < 8)
    {
        failedLoad (out, std::move (w), "Too short to be a single-cycle wave.");
        return out;
    }
    else
        frameSize = numFrames;

    size_t frameCount = numFrames / frameSize;
    if (frameCount > (size_t) kMaxFrames)
    {
        // Surplus frames are dropped instead of failing the load, and the flag records it.
        w.framesCapped = true;
        frameCount = (size_t) kMaxFrames;
    }

    // Caught here as well as in parseWav, so that this error keeps the format details already
    // read.
    try
    {
        w.samples.resize (frameCount * frameSize);
    }
    catch (const std::bad_alloc&)
    {
        failedLoad (out, std::move (w), "Couldn't read the file.");
        return out;
    }
    w.frameSize = (int32_t) frameSize;
    w.frameCount = (int32_t) frameCount;

    // The channels are averaged. A non-finite channel sample adds nothing but still counts in the
    // divisor.
    const double gain = 1.0 / (double) w.channels;
    for (size_t i = 0; i < w.samples.size(); ++i)
    {
        // Stays inside the data chunk, because frameCount * frameSize never exceeds numFrames.
        const uint8_t* frame = bytes + dataStart + i * bytesPerFrame;
        double sum = 0.0;
        for (uint32_t c = 0; c < w.channels; ++c)
        {
            const double v = decodeChannelSample (frame + c * bytesPerSample, w.bitsPerSample, w.isFloat);
            if (std::isfinite (v))
                sum += v;
            else
                ++w.nonFiniteCount;
        }
        const auto mixed = (float) (sum * gain);
        // A 64-bit sample such as 1e39 is finite as a double but not as a float, so the mix is
        // tested again.
        if (std::isfinite (mixed))
            w.samples[i] = mixed;
        else
        {
            ++w.nonFiniteCount;
            w.samples[i] = 0.0f;
        }
    }
    return w;
}

static Wavetable loadFile (const juce::File& file)
{
    Wavetable w;
    w.name = fileNameStem (file.getFullPathName());
    Wavetable out;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        failedLoad (out, std::move (w), "File not found.");
        return out;
    }
    // Turns a large file down before reading it. readRegularFile gets the same limit, as the file
    // may grow in between.
    if (file.getSize() > kMaxFileBytes)
    {
        failedLoad (out, std::move (w), "File too large to be a wavetable (max 64 MB).");
        return out;
    }

    // Only a regular local file (never a FIFO, a device or a share), at most kMaxFileBytes of it.
    juce::MemoryBlock bytes;
    juce::String refusal;
    if (! palix::platform::readRegularFile (file, kMaxFileBytes, bytes, &refusal))
    {
        failedLoad (out, std::move (w), refusal == palix::platform::fileRefusal::tooLarge
                                            ? juce::String ("File too large to be a wavetable (max 64 MB).")
                                            : "Couldn't read the file: " + refusal + ".");
        return out;
    }
    return parseImage (bytes.getData(), bytes.getSize(), w.name);
}

// Allocation failures (a large file on a machine short of memory) are reported in
// the result like any other failure.
static Wavetable outOfMemory (const juce::String& name)
{
    Wavetable w;
    w.name = name;
    w.error = "Couldn't read the file.";
    return w;
}

Wavetable parseWav (const void* data, size_t size, const juce::String& name)
{
    try
    {
        return parseImage (data, size, name);
    }
    catch (const std::bad_alloc&)
    {
        return outOfMemory (name);
    }
}

Wavetable loadWavetableFile (const juce::File& file)
{
    try
    {
        return loadFile (file);
    }
    catch (const std::bad_alloc&)
    {
        // The name set inside loadFile is lost with the exception, so it is derived again.
        return outOfMemory (fileNameStem (file.getFullPathName()));
    }
}

bool Wavetable::harmonicsOfFrame (int frameIndex, float* amplitudes, float* phases) const
{
    // The sample count is checked against the frame layout before a pointer into samples is
    // formed. On failure the outputs that were passed in are zeroed.
    if (error.isNotEmpty() || frameCount < 1 || frameSize < 1
        || samples.size() < (size_t) frameCount * (size_t) frameSize)
    {
        if (amplitudes != nullptr)
            std::fill (amplitudes, amplitudes + kMaxPartials, 0.0f);
        if (phases != nullptr)
            std::fill (phases, phases + kMaxPartials, 0.0f);
        return false;
    }
    const int f = std::clamp (frameIndex, 0, frameCount - 1);
    return frameHarmonics (samples.data() + (size_t) f * (size_t) frameSize, frameSize, amplitudes, phases);
}

//==============================================================================
static void spectrumImpl (const float* samples, int n, int K, std::vector<double>& re, std::vector<double>& im)
{
    // A negative K empties both vectors, whereas unusable samples leave K + 1 zeros in each.
    if (K < 0)
    {
        re.clear();
        im.clear();
        return;
    }
    re.assign ((size_t) K + 1, 0.0);
    im.assign ((size_t) K + 1, 0.0);
    if (samples == nullptr || n < 2)
        return;

    if (fitsFft (n))
    {
        const auto& t = fftTablesFor (n);
        std::vector<double> xr ((size_t) n), xi ((size_t) n, 0.0);
        for (int j = 0; j < n; ++j)
            xr[(size_t) j] = (double) samples[j];
        palix::fftInPlace (xr.data(), xi.data(), n, t.cosTable.data(), t.sinTable.data(), t.bitReverse.data(), false);
        for (int k = 0; k <= K; ++k)
        {
            // The modulo repeats the spectrum when K reaches n or more.
            re[(size_t) k] = xr[(size_t) (k % n)];
            im[(size_t) k] = xi[(size_t) (k % n)];
        }
        return;
    }

    // Direct sum for the other lengths, with the angles looked up instead of computed in the inner
    // loop. idx is j * k modulo n; idx and step are both below n, so one subtraction is enough to
    // wrap it.
    std::vector<double> c ((size_t) n), s ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        c[(size_t) i] = std::cos (twoPiD * i / n);
        s[(size_t) i] = std::sin (twoPiD * i / n);
    }
    for (int k = 0; k <= K; ++k)
    {
        const int step = k % n;
        int idx = 0;
        double sr = 0.0, si = 0.0;
        for (int j = 0; j < n; ++j)
        {
            sr += samples[j] * c[(size_t) idx];
            si -= samples[j] * s[(size_t) idx];
            idx += step;
            if (idx >= n)
                idx -= n;
        }
        re[(size_t) k] = sr;
        im[(size_t) k] = si;
    }
}

void spectrumOf (const float* samples, int n, int K, std::vector<double>& re, std::vector<double>& im)
{
    try
    {
        spectrumImpl (samples, n, K, re, im);
    }
    catch (const std::bad_alloc&)
    {
        re.clear();
        im.clear();
    }
}

static bool analyseFrame (const float* samples, int n, float* amplitudes, float* phases)
{
    if (amplitudes == nullptr || phases == nullptr)
        return false;
    // Zeroed up front, so that the later false returns and the skipped partials leave silence
    // behind.
    std::fill (amplitudes, amplitudes + kMaxPartials, 0.0f);
    std::fill (phases, phases + kMaxPartials, 0.0f);
    if (samples == nullptr || n < kMinFrameSamples || n > kMaxFrameSamples)
        return false;

    const int K = partialsThatFit (n);
    std::vector<double> re, im;
    spectrumImpl (samples, n, K, re, im);

    std::vector<double> mag ((size_t) K + 1, 0.0);
    double peak = 0.0;
    for (int k = 1; k <= K; ++k)
    {
        mag[(size_t) k] = std::hypot (re[(size_t) k], im[(size_t) k]);
        if (mag[(size_t) k] > peak) // a NaN magnitude never becomes the peak
            peak = mag[(size_t) k];
    }
    // In an unscaled transform a sine of amplitude A peaks at A * n / 2, so this treats frames
    // below an amplitude of about 1e-7 as silent. Dividing by such a peak would turn rounding
    // noise into partials.
    if (! (peak > (double) n * 5.0e-8) || ! std::isfinite (peak))
        return false;

    for (int k = 1; k <= K; ++k)
    {
        const auto a = (float) (mag[(size_t) k] / peak);
        // Drops partials more than 100 dB below the strongest one; the negated test drops NaN too.
        if (! (a >= 1.0e-5f))
            continue;
        amplitudes[k - 1] = std::min (a, 1.0f);
        // The phase is in cycles with a sine at 0: a sine has re 0 and a negative im, which gives
        // 0, and a cosine has a positive re and im 0, which gives 0.25. The floor below moves
        // -0.25 to 0.75.
        double ph = std::atan2 (re[(size_t) k], -im[(size_t) k]) / twoPiD;
        ph -= std::floor (ph);
        phases[k - 1] = (ph >= 0.0 && ph < 1.0) ? (float) ph : 0.0f;
        if (phases[k - 1] >= 1.0f) // a value just below 1 can round up in float
            phases[k - 1] = 0.0f;
    }
    return true;
}

bool frameHarmonics (const float* samples, int n, float* amplitudes, float* phases)
{
    try
    {
        return analyseFrame (samples, n, amplitudes, phases);
    }
    catch (const std::bad_alloc&)
    {
        if (amplitudes != nullptr && phases != nullptr)
        {
            std::fill (amplitudes, amplitudes + kMaxPartials, 0.0f);
            std::fill (phases, phases + kMaxPartials, 0.0f);
        }
        return false;
    }
}

// Reverses the phase rule of analyseFrame: phase 0 gives (0, -a), a sine, and phase 0.25 gives (a,
// 0), a cosine. Partial k sits at index k - 1. Both outputs are set to 0 before the tests, so a
// caller may ignore a false result and still store silence.
bool partialToBin (const float* amplitudes, const float* phases, double twoPi, int k, double& re, double& im)
{
    re = 0.0;
    im = 0.0;
    if (amplitudes == nullptr || k < 1 || k > kMaxPartials)
        return false;
    const double a = amplitudes[k - 1];
    if (! std::isfinite (a) || juce::exactlyEqual (a, 0.0))
        return false;
    double phase = phases != nullptr ? (double) phases[k - 1] : 0.0;
    if (! std::isfinite (phase))
        phase = 0.0;
    const double theta = twoPi * phase;
    re = a * std::sin (theta);
    im = -a * std::cos (theta);
    return true;
}

static std::vector<float> synthesiseFrame (const float* amplitudes, const float* phases, int n)
{
    std::vector<float> out ((size_t) std::max (0, n), 0.0f);
    if (n < kMinFrameSamples || n > kMaxFrameSamples || amplitudes == nullptr)
        return out;

    const int K = partialsThatFit (n);
    std::vector<double> x ((size_t) n, 0.0);

    if (fitsFft (n))
    {
        // Only the positive-frequency bins are filled and only the real part is kept, so no
        // mirrored bins are needed. The overall scale doesn't matter, as the frame is normalised
        // at the end.
        std::vector<double> xr ((size_t) n, 0.0), xi ((size_t) n, 0.0);
        for (int k = 1; k <= K; ++k)
            partialToBin (amplitudes, phases, twoPiD, k, xr[(size_t) k], xi[(size_t) k]);
        const auto& t = fftTablesFor (n);
        palix::fftInPlace (xr.data(), xi.data(), n, t.cosTable.data(), t.sinTable.data(), t.bitReverse.data(), true);
        x = std::move (xr);
    }
    else
    {
        std::vector<double> c ((size_t) n), s ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            c[(size_t) i] = std::cos (twoPiD * i / n);
            s[(size_t) i] = std::sin (twoPiD * i / n);
        }
        for (int k = 1; k <= K; ++k)
        {
            double re = 0.0, im = 0.0;
            if (! partialToBin (amplitudes, phases, twoPiD, k, re, im))
                continue;
            int idx = 0;
            for (int j = 0; j < n; ++j)
            {
                // With re and im from partialToBin this adds a * sin (2 pi k j / n + theta). k is
                // below n, so one subtraction wraps idx.
                x[(size_t) j] += re * c[(size_t) idx] - im * s[(size_t) idx];
                idx += k;
                if (idx >= n)
                    idx -= n;
            }
        }
    }

    // Centres the frame and scales its largest sample to 1 or -1, so the amplitudes set
    // proportions only: doubling all of them gives the same frame. A nearly silent frame stays at
    // zero instead of having its rounding noise raised to full level.
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= n;
    double peak = 0.0;
    for (auto& v : x)
    {
        v -= mean;
        peak = std::max (peak, std::abs (v));
    }
    if (peak > 1.0e-12 && std::isfinite (peak))
        for (int j = 0; j < n; ++j)
            out[(size_t) j] = (float) (x[(size_t) j] / peak);
    return out;
}

std::vector<float> harmonicsToFrame (const float* amplitudes, const float* phases, int n)
{
    try
    {
        return synthesiseFrame (amplitudes, phases, n);
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory gives an empty vector, while an unusable length or null amplitudes
        // give n zeros.
        return {};
    }
}

static juce::MemoryBlock wavImage (const std::vector<float>& samples)
{
    const size_t count = samples.size();
    // Accepts whole frames only, from one up to kMaxFrames; other sizes give an empty block.
    if (count == 0 || count % kExportFrameSize != 0 || count > (size_t) kMaxFrames * kExportFrameSize)
        return {};

    const size_t textLength = std::strlen (kClmText);
    const bool pad = (textLength & 1) != 0;
    const size_t dataBytes = 4 * count;
    // The 44 bytes are the RIFF header (12), the format chunk (24) and the clm header (8); the
    // later 8 are the data header. With 33 characters of text and a pad byte, 2048 samples come to
    // 8278 bytes. The sum must match what is appended below, because the RIFF size is taken from
    // it.
    const size_t total = 44 + textLength + (pad ? 1 : 0) + 8 + dataBytes;

    std::vector<uint8_t> b;
    b.reserve (total);
    auto appendId = [&b] (const char* id) { b.insert (b.end(), id, id + 4); };
    auto appendU16 = [&b] (uint16_t v) {
        b.push_back ((uint8_t) (v & 0xFF));
        b.push_back ((uint8_t) (v >> 8));
    };

    appendId ("RIFF");
    appendU32 (b, (uint32_t) (total - 8));
    appendId ("WAVE");
    appendId ("fmt ");
    appendU32 (b, 16);
    // Format 3 is IEEE float, here mono with 32 bits: 4 bytes per frame and 44100 * 4 = 176400
    // bytes per second.
    appendU16 (3);
    appendU16 (1);
    appendU32 (b, 44100);
    appendU32 (b, 176400);
    appendU16 (4);
    appendU16 (32);
    appendId ("clm ");
    // The stored length leaves out the pad byte, which only brings the data chunk to an even
    // offset.
    appendU32 (b, (uint32_t) textLength);
    b.insert (b.end(), kClmText, kClmText + textLength);
    if (pad)
        b.push_back (0);
    appendId ("data");
    appendU32 (b, (uint32_t) dataBytes);
    for (float v : samples)
    {
        // A non-finite sample is written as silence, so the file holds finite values only.
        const float f = std::isfinite (v) ? v : 0.0f;
        uint32_t u;
        std::memcpy (&u, &f, 4);
        appendU32 (b, u);
    }
    return juce::MemoryBlock (b.data(), b.size());
}

juce::MemoryBlock writeWavetableWav (const std::vector<float>& samples)
{
    try
    {
        return wavImage (samples);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace varn::wtio
