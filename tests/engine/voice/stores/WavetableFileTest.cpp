/*
 * Builds WAV images byte by byte and checks what parseWav makes of them: frame layout, refusals,
 * sample decoding, chunk walking and damaged headers. The output of writeWavetableWav is read back
 * from memory and through loadWavetableFile. The FrameHarmonics tests work on single cycles:
 * frameHarmonics turns a frame into partial amplitudes and phases, and harmonicsToFrame goes the
 * other way. A refused image is expected to give an error text and no samples, while its name is
 * kept.
 */
#include "TempFiles.h"

#include "engine/voice/WavetableFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace varn::wtio;
using storetest::Bytes;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Mono 32-bit float WAV of the given samples, optionally with a "clm " chunk and a
// data chunk that claims more than it holds.
std::vector<uint8_t> floatWav (const std::vector<float>& samples, const char* clm = nullptr, uint32_t extraClaim = 0)
{
    Bytes b;
    // The 0 holds the place of the RIFF length, which fixRiffLength can fill in only once the
    // whole image exists.
    b.id ("RIFF").u32 (0).id ("WAVE");
    storetest::fmtChunk (b, 3, 1, 44100, 32);
    if (clm != nullptr)
    {
        const auto len = (uint32_t) std::strlen (clm);
        b.id ("clm ").u32 (len);
        b.v.insert (b.v.end(), clm, clm + len);
        // RIFF chunks start at even offsets; the pad byte is not counted in the chunk's own
        // length.
        if ((len & 1) != 0)
            b.v.push_back (0);
    }
    // extraClaim raises only the stated length, in bytes. No samples are added for it, so the
    // chunk seems to run past the end of the image.
    b.id ("data").u32 ((uint32_t) (4 * samples.size()) + extraClaim);
    for (float s : samples)
        b.f32 (s);
    return b.fixRiffLength().v;
}

// Values run from -0.5 to 0.499 and repeat every 1000 samples. A float WAV carries them unchanged,
// so they can be compared exactly.
std::vector<float> ramp (size_t n)
{
    std::vector<float> v (n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (float) (i % 1000) / 1000.0f - 0.5f;
    return v;
}

Wavetable parse (const std::vector<uint8_t>& bytes) { return parseWav (bytes.data(), bytes.size(), "t"); }

// One frame of n samples holding `harmonic` full cycles. The phase is given in cycles, the unit
// frameHarmonics reports, so 0.25 starts at the positive peak.
std::vector<float> sineCycle (int n, int harmonic, double amplitude, double phaseCycles)
{
    std::vector<float> v ((size_t) n);
    for (int j = 0; j < n; ++j)
        v[(size_t) j] = (float) (amplitude * std::sin (twoPi * harmonic * j / n + twoPi * phaseCycles));
    return v;
}
} // namespace

TEST (WavetableWav, FramesFollowTheClmLengthOr2048OrTheWholeFile)
{
    struct Case
    {
        const char* label;
        size_t samples;
        const char* clm;
        uint32_t extraClaim;
        int frameSize;
        int frameCount;
        bool truncated;
    };
    // 8192 samples are 4 frames of 2048 or 32 of 256. 3000 is no multiple of 2048 and becomes one
    // cycle, as does 1000 with a clm length of 256, since 3.9 frames don't fit. When the data is
    // cut short the clm length holds instead, and only the 3 whole frames, 768 samples, are kept.
    const Case cases[] = {
        { "8192 plain", 8192, nullptr, 0, 2048, 4, false },
        { "8192 clm 256", 8192, "<!>256 01000000 x", 0, 256, 32, false },
        { "3000 single cycle", 3000, nullptr, 0, 3000, 1, false },
        { "clm 1000 ignored", 8192, "<!>1000", 0, 2048, 4, false },
        { "clm 16 ignored", 8192, "<!>16", 0, 2048, 4, false },
        { "clm 16384 ignored", 8192, "<!>16384", 0, 2048, 4, false },
        { "clm 256 not whole", 1000, "<!>256", 0, 1000, 1, false },
        { "clm 256 data runs past the end", 1000, "<!>256", 4000, 256, 3, true },
        { "600 frames capped", 600 * 2048, nullptr, 0, 2048, 256, false },
    };
    for (const auto& c : cases)
    {
        const auto src = ramp (c.samples);
        const auto w = parse (floatWav (src, c.clm, c.extraClaim));
        ASSERT_TRUE (w.error.isEmpty()) << c.label << ": " << w.error;
        EXPECT_EQ (w.frameSize, c.frameSize) << c.label;
        EXPECT_EQ (w.frameCount, c.frameCount) << c.label;
        EXPECT_EQ (w.dataTruncated, c.truncated) << c.label;
        // Only the 600-frame case reaches 256 frames, so the expected flag can be derived from the
        // count.
        EXPECT_EQ (w.framesCapped, c.frameCount == 256) << c.label;
        ASSERT_EQ (w.samples.size(), (size_t) c.frameSize * (size_t) c.frameCount) << c.label;
        // Capping and truncation must drop samples from the end, so the kept ones still line up
        // with the start of the source. A stride of 97 checks positions spread across the frames
        // without comparing each sample.
        for (size_t i = 0; i < w.samples.size(); i += 97)
            ASSERT_EQ (w.samples[i], src[i]) << c.label << " at " << i;
    }
}

TEST (WavetableWav, RefusesWithTheMessageForEachProblem)
{
    // Makes a structurally whole image whose data is all zeros, so a refusal can come only from
    // the format fields or the data size.
    auto withFmt = [] (uint32_t tag, uint32_t channels, uint32_t bits, size_t dataBytes) {
        Bytes b;
        b.id ("RIFF").u32 (0).id ("WAVE");
        storetest::fmtChunk (b, tag, channels, 44100, bits);
        b.id ("data").u32 ((uint32_t) dataBytes).zeros (dataBytes);
        return b.fixRiffLength().v;
    };
    Bytes noFmt;
    noFmt.id ("RIFF").u32 (0).id ("WAVE").id ("data").u32 (8).zeros (8).fixRiffLength();
    Bytes shortFmt;
    // A format chunk of 14 bytes can't hold the 16 bytes of basic fields and is treated as if it
    // were absent.
    shortFmt.id ("RIFF").u32 (0).id ("WAVE").id ("fmt ").u32 (14).zeros (14).id ("data").u32 (8).zeros (8).fixRiffLength();
    Bytes noData;
    noData.id ("RIFF").u32 (0).id ("WAVE");
    storetest::fmtChunk (noData, 1, 1, 44100, 16).fixRiffLength();

    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        juce::String message;
    };
    // juce::String's plain char constructor expects ASCII, so the dash in this message has to go
    // through fromUTF8.
    const juce::String longSample = juce::String::fromUTF8 ("Not a wavetable \xe2\x80\x94 long samples aren't supported yet.");
    // "less than one frame" has 3 data bytes where a 16-bit stereo frame needs 4. "long sample"
    // has 10000 samples, neither a multiple of 2048 nor short enough for one cycle, unlike the
    // 3000 accepted above. The 8-bit case has a message of its own, apart from the other
    // encodings.
    const Case cases[] = {
        { "tiny", { 'R', 'I', 'F', 'F' }, "Not a WAV file." },
        { "not riff", std::vector<uint8_t> (64, 'x'), "Not a WAV file." },
        { "no fmt", noFmt.v, "Missing WAV format chunk." },
        { "short fmt", shortFmt.v, "Missing WAV format chunk." },
        { "no data", noData.v, "No audio data in this file." },
        { "less than one frame", withFmt (1, 2, 16, 3), "No audio data in this file." },
        { "9 channels", withFmt (1, 9, 16, 9 * 2 * 16), "Unsupported channel count." },
        { "0 channels", withFmt (1, 0, 16, 32), "Unsupported channel count." },
        { "8 bit", withFmt (1, 1, 8, 64), "8-bit WAV files aren't supported." },
        { "12 bit", withFmt (1, 1, 12, 64), "Unsupported WAV encoding (use 16/24/32-bit PCM or 32-bit float)." },
        { "16 bit float", withFmt (3, 1, 16, 64), "Unsupported WAV encoding (use 16/24/32-bit PCM or 32-bit float)." },
        { "a-law", withFmt (6, 1, 16, 64), "Unsupported WAV encoding (use 16/24/32-bit PCM or 32-bit float)." },
        { "long sample", floatWav (ramp (10000)), longSample },
        { "too short", floatWav (ramp (7)), "Too short to be a single-cycle wave." },
    };
    for (const auto& c : cases)
    {
        const auto w = parse (c.bytes);
        EXPECT_EQ (w.error, c.message) << c.label;
        EXPECT_EQ (w.frameCount, 0) << c.label;
        EXPECT_EQ (w.frameSize, 0) << c.label;
        EXPECT_TRUE (w.samples.empty()) << c.label;
        EXPECT_EQ (w.name, "t") << c.label;
    }
    // Some facts about the image outlive the refusal: the long-sample flag and the channel count
    // stay readable beside the error.
    EXPECT_TRUE (parse (floatWav (ramp (10000))).longSample);
    EXPECT_EQ (parse (withFmt (1, 9, 16, 9 * 2 * 16)).channels, 9u);
    // A null pointer must be refused even when the stated size is not 0.
    EXPECT_EQ (parseWav (nullptr, 100, "n").error, "Not a WAV file.");
}

TEST (WavetableWav, DecodesEachEncodingAndMixesChannelsToMono)
{
    // Two stereo frames per encoding: left 0.5, right -0.25 -> mono 0.125; the
    // second frame carries a NaN on the left for the float encodings.
    struct Case
    {
        uint32_t tag, bits;
    };
    for (const auto& c : { Case { 1, 16 }, Case { 1, 24 }, Case { 1, 32 }, Case { 3, 32 }, Case { 3, 64 }, Case { 0xFFFE, 24 } })
    {
        Bytes b;
        b.id ("RIFF").u32 (0).id ("WAVE");
        if (c.tag == 0xFFFE)
        {
            // An extensible header: the tag 0xFFFE only says that the real encoding follows. The
            // 16 basic bytes are joined by 24 more, which makes the stated 40, and the parser has
            // to take the encoding from the sub-format. One stereo frame of 24-bit samples is 2 *
            // 3 = 6 bytes.
            const uint32_t align = 2 * 3;
            b.id ("fmt ").u32 (40).u16 (0xFFFE).u16 (2).u32 (44100).u32 (44100 * align).u16 (align).u16 (24);
            b.u16 (22).u16 (24).u32 (3).u16 (1).zeros (14); // sub-format: PCM
        }
        else
            storetest::fmtChunk (b, c.tag, 2, 44100, c.bits);
        // Eight is the smallest accepted cycle; seven samples are refused as too short.
        const size_t frames = 8;
        b.id ("data").u32 ((uint32_t) (frames * 2 * c.bits / 8));
        const bool isFloat = c.tag == 3;
        for (size_t i = 0; i < frames; ++i)
            for (const double v : { 0.5, -0.25 })
            {
                // Puts a single NaN in the left channel of the second frame. It counts as 0, so
                // that frame mixes to (0 - 0.25) / 2 = -0.125 and nonFiniteCount becomes 1.
                const double x = (isFloat && i == 1 && v > 0) ? std::numeric_limits<double>::quiet_NaN() : v;
                if (isFloat && c.bits == 64)
                {
                    // Copies the bit pattern into an integer, then writes the low word first to
                    // keep the whole value little-endian.
                    uint64_t u;
                    std::memcpy (&u, &x, 8);
                    b.u32 ((uint32_t) u).u32 ((uint32_t) (u >> 32));
                }
                else if (isFloat)
                    b.f32 ((float) x);
                else
                {
                    // Scales to the signed range of the bit depth: at 16 bits 0.5 becomes 16384
                    // and -0.25 becomes -8192. The unsigned shift then emits the two's complement
                    // bytes, lowest first, and the unused high bytes are dropped.
                    const auto scaled = (int64_t) (x * std::pow (2.0, c.bits - 1));
                    for (uint32_t k = 0; k < c.bits / 8; ++k)
                        b.v.push_back ((uint8_t) ((uint64_t) scaled >> (8 * k)));
                }
            }
        const auto w = parse (b.fixRiffLength().v);
        ASSERT_TRUE (w.error.isEmpty()) << c.tag << "/" << c.bits << ": " << w.error;
        EXPECT_EQ (w.channels, 2u);
        EXPECT_EQ (w.bitsPerSample, c.bits);
        EXPECT_EQ (w.isFloat, isFloat);
        ASSERT_EQ (w.samples.size(), frames);
        EXPECT_FLOAT_EQ (w.samples[0], 0.125f);
        EXPECT_FLOAT_EQ (w.samples[1], isFloat ? -0.125f : 0.125f);
        EXPECT_EQ (w.nonFiniteCount, isFloat ? 1u : 0u);
    }
}

TEST (WavetableWav, OddChunksArePaddedOrNotAndBothAreWalked)
{
    // After the 3-byte JUNK chunk the format chunk starts at offset 24 with the pad byte and at 23
    // without it. The parser has to find it in both places.
    for (const bool pad : { true, false })
    {
        Bytes b;
        b.id ("RIFF").u32 (0).id ("WAVE");
        b.id ("JUNK").u32 (3).zeros (3);
        if (pad)
            b.zeros (1);
        storetest::fmtChunk (b, 3, 1, 44100, 32);
        b.id ("data").u32 (4 * 16);
        for (int i = 0; i < 16; ++i)
            b.f32 ((float) i / 16.0f);
        const auto w = parse (b.fixRiffLength().v);
        ASSERT_TRUE (w.error.isEmpty()) << pad << ": " << w.error;
        // 16 samples are no multiple of 2048, so they form one cycle. Reading the last one
        // correctly shows that the walk didn't land a byte off.
        EXPECT_EQ (w.frameSize, 16);
        EXPECT_FLOAT_EQ (w.samples[15], 15.0f / 16.0f);
    }
}

TEST (WavetableWav, WriteThenReadKeepsTheFramesAndTheClmChunk)
{
    std::vector<float> samples (3 * 2048);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin ((float) i * 0.01f) * 0.9f;
    // One unusable sample, which has to come back as 0 after writing and reading.
    samples[5] = std::numeric_limits<float>::quiet_NaN();

    const auto block = writeWavetableWav (samples);
    ASSERT_FALSE (block.isEmpty());
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // The RIFF header takes 12 bytes and the format chunk 24, so the clm chunk starts at 36, its
    // length at 40 and its text at 44. Each byte is widened before the shift so that the top one
    // can't run into a sign bit.
    const uint32_t textLength = (uint32_t) bytes[40] | ((uint32_t) bytes[41] << 8) | ((uint32_t) bytes[42] << 16) | ((uint32_t) bytes[43] << 24);
    // Everything up to the text, the text with its pad byte if odd, the 8-byte data header and 4
    // bytes per sample.
    const size_t expectedSize = 44 + textLength + (textLength & 1) + 8 + 4 * samples.size();
    EXPECT_EQ (block.getSize(), expectedSize);
    const uint32_t riffLength = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (riffLength, expectedSize - 8);
    EXPECT_EQ (juce::String (juce::CharPointer_ASCII ((const char*) bytes + 44), 11), "<!>2048 010");

    const auto w = parseWav (block.getData(), block.getSize(), "export");
    ASSERT_TRUE (w.error.isEmpty()) << w.error;
    EXPECT_EQ (w.clmFrameSize, 2048);
    EXPECT_EQ (w.clmText, "01000000");
    EXPECT_EQ (w.frameSize, 2048);
    EXPECT_EQ (w.frameCount, 3);
    EXPECT_TRUE (w.isFloat);
    EXPECT_EQ (w.sampleRate, 44100.0);
    EXPECT_FALSE (w.dataTruncated);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ (w.samples[i], i == 5 ? 0.0f : samples[i]) << i;

    // The same through a file on disk.
    storetest::TempFolder tmp;
    const auto file = tmp.file ("My Table.v1.wav");
    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
    const auto loaded = loadWavetableFile (file);
    EXPECT_TRUE (loaded.error.isEmpty());
    // Only the last extension is removed, so a dot inside the name survives.
    EXPECT_EQ (loaded.name, "My Table.v1");
    EXPECT_EQ (loaded.samples, w.samples);

    // The writer takes whole frames of 2048, from 1 to 256 of them. That is also where the parser
    // caps, so an exported table is never shortened when read back.
    for (const size_t bad : { (size_t) 0, (size_t) 2047, (size_t) 257 * 2048 })
        EXPECT_TRUE (writeWavetableWav (std::vector<float> (bad, 0.1f)).isEmpty()) << bad;
    EXPECT_FALSE (writeWavetableWav (std::vector<float> (256 * 2048, 0.1f)).isEmpty());
}

TEST (WavetableWav, LoadingReportsMissingFoldersAndOversizedFiles)
{
    storetest::TempFolder tmp;
    EXPECT_EQ (loadWavetableFile (tmp.file ("absent.wav")).error, "File not found.");
    // A folder exists on disk but is not a file, so it gets the same answer as a missing one.
    EXPECT_EQ (loadWavetableFile (tmp.dir()).error, "File not found.");
    EXPECT_EQ (loadWavetableFile (juce::File()).error, "File not found.");

    const auto big = tmp.file ("big.wav");
    ASSERT_TRUE (big.create());
    // One byte over the limit, so the size alone decides; there is no WAV content to parse.
    std::filesystem::resize_file (big.getFullPathName().toStdString(), (std::uintmax_t) kMaxFileBytes + 1); // sparse
    EXPECT_EQ (loadWavetableFile (big).error, "File too large to be a wavetable (max 64 MB).");
    EXPECT_EQ (loadWavetableFile (big).name, "big");
}

//==============================================================================
TEST (FrameHarmonics, ASineAndASawGiveTheirPartials)
{
    float amps[256], phases[256];

    // Sine of harmonic 3 at phase 0.2 cycles, level 0.3: one partial of amplitude 1.
    for (const int n : { 2048, 600 })
    {
        const auto sine = sineCycle (n, 3, 0.3, 0.2);
        ASSERT_TRUE (frameHarmonics (sine.data(), n, amps, phases));
        // Partial k is stored at index k - 1, so the phase of harmonic 3 is phases[2]. The length
        // 600 shows that the analysis isn't limited to powers of two.
        for (int k = 1; k <= 256; ++k)
            EXPECT_NEAR (amps[k - 1], k == 3 ? 1.0f : 0.0f, 1.0e-4f) << n << " partial " << k;
        EXPECT_NEAR (phases[2], 0.2f, 1.0e-4f);
    }

    // Falling saw 1 - 2j/n: partial k = (2 / (pi k)) sin(2 pi k j / n), normalised to 1/k.
    constexpr int n = 2048;
    std::vector<float> saw (n);
    // Sample 0 is the middle of the jump from -1 to 1. That makes the cycle exactly odd, so its
    // partials are pure sines with phase 0.
    for (int j = 0; j < n; ++j)
        saw[(size_t) j] = j == 0 ? 0.0f : 1.0f - 2.0f * (float) j / n;
    ASSERT_TRUE (frameHarmonics (saw.data(), n, amps, phases));
    for (int k = 1; k <= 40; ++k)
    {
        EXPECT_NEAR (amps[k - 1], 1.0f / (float) k, 2.0e-3f) << k;
        // Phases wrap at 1, so the distance is taken round the circle: 0.999 is 0.001 away from 0,
        // not 0.999.
        const float d = std::abs (phases[k - 1]);
        EXPECT_LT (std::min (d, 1.0f - d), 2.0e-3f) << k;
    }
}

TEST (FrameHarmonics, FlatOrUnusableFramesGiveFalseWithZeroedOutputs)
{
    float amps[256], phases[256];
    const std::vector<float> flat (2048, 0.7f), tiny (3, 0.5f), huge (16385, 0.5f);
    struct Case
    {
        const char* label;
        const float* samples;
        int n;
    };
    const Case cases[] = { { "constant", flat.data(), 2048 }, { "null", nullptr, 2048 },
                           { "three samples", tiny.data(), 3 }, { "too long", huge.data(), 16385 } };
    for (const auto& c : cases)
    {
        // Filled with 9 first, so the zeros found afterwards must have been written by the failing
        // call.
        std::fill (amps, amps + 256, 9.0f);
        std::fill (phases, phases + 256, 9.0f);
        EXPECT_FALSE (frameHarmonics (c.samples, c.n, amps, phases)) << c.label;
        EXPECT_TRUE (std::all_of (amps, amps + 256, [] (float a) { return a == 0.0f; })) << c.label;
        EXPECT_TRUE (std::all_of (phases, phases + 256, [] (float a) { return a == 0.0f; })) << c.label;
    }

    // Asking a failed table for a frame follows the same rule: false, with the outputs cleared.
    Wavetable failed;
    failed.error = "x";
    std::fill (amps, amps + 256, 9.0f);
    EXPECT_FALSE (failed.harmonicsOfFrame (0, amps, phases));
    EXPECT_EQ (amps[0], 0.0f);
}

TEST (FrameHarmonics, SynthesisAndAnalysisAreInverse)
{
    float amps[256] {}, phases[256] {};
    amps[0] = 0.5f; // a single partial becomes a sine of peak 1 starting at 0 and rising
    const auto sine = harmonicsToFrame (amps, phases, 2048);
    ASSERT_EQ (sine.size(), 2048u);
    EXPECT_NEAR (sine[0], 0.0f, 1.0e-6f);
    EXPECT_GT (sine[1], 0.0f);
    // Sample 512 is a quarter of the 2048-sample cycle, where a sine that starts at 0 peaks.
    EXPECT_NEAR (sine[512], 1.0f, 1.0e-6f);

    // Partial 1 is the strongest at 0.8, and the analysis scales the strongest to 1, so the
    // expected values are divided by 0.8. Every third partial is silent, to show that gaps
    // survive. The phases wrap: for k = 8, 1.096 becomes 0.096.
    for (int k = 1; k <= 256; ++k)
    {
        amps[k - 1] = (k % 3 == 0) ? 0.0f : 0.8f / (float) k;
        phases[k - 1] = std::fmod (0.137f * (float) k, 1.0f);
    }
    for (const int n : { 2048, 1000 })
    {
        const auto frame = harmonicsToFrame (amps, phases, n);
        float a2[256], p2[256];
        ASSERT_TRUE (frameHarmonics (frame.data(), n, a2, p2));
        // Only partials below half the frame length can be represented. Both lengths here leave
        // room for all 256: (1000 - 1) / 2 is 499.
        const int kept = std::min (256, (n - 1) / 2);
        for (int k = 1; k <= kept; ++k)
        {
            EXPECT_NEAR (a2[k - 1], amps[k - 1] / 0.8f, 1.0e-4f) << n << " partial " << k;
            // A silent partial has no meaningful phase, so only the sounding ones are compared.
            if (amps[k - 1] > 0.0f)
            {
                const float d = std::abs (p2[k - 1] - phases[k - 1]);
                EXPECT_LT (std::min (d, 1.0f - d), 1.0e-3f) << n << " partial " << k;
            }
        }
    }

    std::fill (amps, amps + 256, 0.0f);
    // With no partials at all the result still has the requested length, even for sizes as far
    // apart as 3 and 20000.
    for (const int n : { 2048, 3, 20000 })
    {
        const auto silent = harmonicsToFrame (amps, phases, n);
        EXPECT_EQ (silent.size(), (size_t) n);
        EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (WavetableWav, DamagedImagesNeverReadPastTheirBytes)
{
    // Random byte damage and truncation of a valid image: every result is either a
    // clean failure or a table whose fields agree with its samples.
    std::vector<float> src (2 * 2048);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = std::sin ((float) i * 0.003f);
    const auto block = writeWavetableWav (src);
    const auto* first = static_cast<const uint8_t*> (block.getData());
    const std::vector<uint8_t> good (first, first + block.getSize());

    // An xorshift generator with a fixed start, so a failing round can be repeated. The state must
    // not be 0, as it would then stay 0 for good.
    uint32_t x = 0x1234567u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = good;
        // Damage is concentrated on the headers, where the lengths live.
        const int edits = 1 + (int) (next() % 6);
        // The right side of an assignment is evaluated first in C++17, so the new value is drawn
        // before its position. Drawing them the other way round would give a different series of
        // images.
        for (int e = 0; e < edits; ++e)
            bytes[(size_t) (next() % 96)] = (uint8_t) next();
        // Cuts about a quarter of the images, after the edits, because the edit positions assume
        // at least 96 bytes. The new length can be anything from 0 to one byte less than the
        // whole.
        if (next() % 4 == 0)
            bytes.resize ((size_t) (next() % bytes.size()));

        // A copy of exactly the image size, so reading one byte past it is caught
        // by memory checkers.
        std::unique_ptr<uint8_t[]> exact (new uint8_t[std::max<size_t> (1, bytes.size())]);
        std::copy (bytes.begin(), bytes.end(), exact.get());
        const auto w = parseWav (exact.get(), bytes.size(), "d");
        if (w.error.isNotEmpty())
        {
            ASSERT_TRUE (w.samples.empty());
            ASSERT_EQ (w.frameCount, 0);
            continue;
        }
        ASSERT_GE (w.frameCount, 1);
        ASSERT_LE (w.frameCount, 256);
        // The limits agree with the refusals tested above: 7 samples are too short for a cycle and
        // 10000 are too long.
        ASSERT_GE (w.frameSize, 8);
        ASSERT_LE (w.frameSize, 8192);
        ASSERT_EQ (w.samples.size(), (size_t) w.frameCount * (size_t) w.frameSize);
        // The mono table stands for this many bytes of interleaved source data. More than the
        // image holds would mean that a damaged length had been believed.
        ASSERT_LE (w.samples.size() * w.channels * (w.bitsPerSample / 8), bytes.size());
        // Damage can turn a stored float into NaN or infinity; neither may reach the table.
        for (float v : w.samples)
            ASSERT_TRUE (std::isfinite (v));
    }
}
