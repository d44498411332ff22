// FLAC streams that hold less than they state or than their bytes suggest: a download cut short,
// damaged and missing frames, stream information of two block sizes over frames of one, files of
// frame-header look-alikes under stream information of any format. The sample and the impulse
// response hold what the FLAC library the build links decodes of such a stream, frame for frame:
// the frames it decodes, one after the other, and not a sample of silence after them.
#include "CraftedAudio.h"
#include "LinkedFlac.h"
#include "LookAlikeFlac.h"

#include "engine/fx/units/ImpulseResponse.h"
#include "engine/voice/AudioFileGate.h"
#include "engine/voice/SampleStore.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>


using namespace audiotest;
namespace af = palix::audiofile;

namespace
{
// The first index at which the decoded samples differ from the reference; -1 when none does.
int64_t firstDifference (const float* got, const std::vector<float>& want, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        if (! juce::exactlyEqual (got[i], want[(size_t) i]))
            return i;
    return -1;
}

// The sample and the impulse response read from the bytes hold exactly what the linked decoder
// yields to the framework's reader: the frames it decodes, in order (none of the silence it
// writes for a gap), as far as the length the stream states, and nothing after them; `endsEarly`
// tells whether they say the file holds less than it states.
void expectAsTheLinkedDecoderReads (const std::vector<uint8_t>& bytes, bool endsEarly)
{
    const auto want = decodeWithLinkedFlac (bytes);
    ASSERT_TRUE (want.opened);
    ASSERT_GT (want.length(), 0);

    juce::String error;
    const auto sample = palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ ((int64_t) sample->length, want.readerLength());
    EXPECT_EQ (sample->endsEarly, endsEarly);
    EXPECT_FALSE (sample->truncated);
    const auto n = std::min<int64_t> (sample->length, want.length());
    for (int c = 0; c < sample->channels; ++c)
        EXPECT_EQ (firstDifference (sample->channelData (c), want.audio[(size_t) c], n), -1) << "sample, channel " << c;

    const auto ir = palix::readImpulseResponseBytes (bytes.data(), bytes.size(), "short");
    ASSERT_TRUE (ir.ok()) << ir.error;
    EXPECT_EQ ((int64_t) ir.buffer.getNumSamples(), want.readerLength());
    EXPECT_EQ (ir.endsEarly, endsEarly);
    const auto m = std::min<int64_t> (ir.buffer.getNumSamples(), want.length());
    for (int c = 0; c < ir.buffer.getNumChannels(); ++c)
        EXPECT_EQ (firstDifference (ir.buffer.getReadPointer (c), want.audio[(size_t) c], m), -1) << "impulse response, channel " << c;
}

std::vector<uint8_t> firstBytes (const std::vector<uint8_t>& bytes, size_t n) { return { bytes.begin(), bytes.begin() + (long) n }; }

std::vector<uint8_t> withoutFrames (const std::vector<uint8_t>& bytes, const std::vector<FlacFrame>& frames, size_t first, size_t end)
{
    auto b = bytes;
    b.erase (b.begin() + (long) frames[first].offset, b.begin() + (long) frames[end].offset);
    return b;
}

// The stream information's smallest block size replaced.
std::vector<uint8_t> withSmallestBlock (std::vector<uint8_t> flac, uint32_t block)
{
    flac[8] = (uint8_t) (block >> 8);
    flac[9] = (uint8_t) block;
    return flac;
}
} // namespace

//==============================================================================
// A broken download: the stream states its whole length and holds the frames before the cut. The
// frame the cut falls in is not decoded, so it is not counted either.
TEST (ShortFlac, ACutStreamHoldsTheFramesItDecodes)
{
    juce::FlacAudioFormat flac;
    const auto noise4 = encode (flac, noise (2, 192000), 48000.0, 16);
    const auto frames4 = flacFrames (noise4);
    ASSERT_EQ (frames4.size(), 47u); // blocks of 4096
    const auto noise3 = encode (flac, noise (1, 144000), 48000.0, 16);
    const auto frames3 = flacFrames (noise3);
    const auto twentyOf25 = withFlacLength (encode (flac, noise (1, 48000 * 20, 0.1f), 48000.0, 16), 48000 * 25);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool endsEarly;
    };
    const Case cases[] = {
        { "4 s of stereo noise cut at 55 % of its bytes", firstBytes (noise4, noise4.size() * 55 / 100), true },
        { "the same cut stream without its length, as from a pipe", withFlacLength (firstBytes (noise4, noise4.size() * 55 / 100), 0), false },
        { "cut 10 bytes before its end, inside its last frame", firstBytes (noise4, noise4.size() - 10), true },
        { "3 s stated, the frames of its first 2 s held", firstBytes (noise3, frames3[24].offset), true },
        { "20 s of audio stated as 25 s", twentyOf25, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectAsTheLinkedDecoderReads (c.bytes, c.endsEarly);
    }

    // What the first stream holds is whole frames: 25 of them, less than its 192,000.
    const auto cut = decodeWithLinkedFlac (cases[0].bytes);
    EXPECT_EQ (cut.length() % 4096, 0);
    EXPECT_LT (cut.length(), 192000 * 55 / 100);
    EXPECT_EQ (decodeWithLinkedFlac (cases[3].bytes).length(), 24 * 4096);
    EXPECT_EQ (decodeWithLinkedFlac (cases[4].bytes).length(), 48000 * 20);

    // The whole stream neither ends early nor is cut.
    expectAsTheLinkedDecoderReads (noise4, false);
}

// Past a damaged or missing frame the linked decoder goes on at the next frame it can read. It
// fills a gap in the frame numbers with silence of its own, but writes it in the same step as the
// frame after the gap, and the framework's reader keeps that frame alone: what is read is the
// frames it decodes, the audio after the gap following the audio before it, and nothing owed at the
// end. A stream that states its length and decodes less ends early.
TEST (ShortFlac, PastADamagedOrMissingFrameTheAudioFollowsOnAsTheLinkedDecoderReadsIt)
{
    juce::FlacAudioFormat flac;
    const auto whole = encode (flac, noise (1, 480000), 48000.0, 16, {}, 5);
    const auto frames = flacFrames (whole);
    ASSERT_EQ (frames.size(), 118u);
    const auto flipped = [&] (size_t at)
    {
        auto b = whole;
        b[at] ^= 0x5a;
        return b;
    };
    const auto headerCheck = [&] (size_t frame) { return flipped (frames[frame].offset + frames[frame].headerLength - 1); };

    // Ten frames of silence, then ten numbered from 1000 on.
    auto jump = flacOfSilence (48000, 1, 40960, 0, 4096);
    const auto later = flacOfSilence (48000, 1, 40960, 0, 4096, false, 1000);
    jump.insert (jump.end(), later.begin() + 42, later.end());

    // A second of stereo noise in blocks of 192, 60 of them missing.
    const auto small = encodeWithLinkedFlac (noise (2, 48000, 0.3f), 48000, 16, 192);
    const auto smallFrames = flacFrames (small);
    ASSERT_EQ (smallFrames.size(), 250u);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool gap; // the decoder writes silence of its own for it
    };
    const Case cases[] = {
        { "the CRC-8 of frame 40 flipped", headerCheck (40), true },
        { "a byte of frame 40's audio flipped", flipped (frames[40].offset + 200), true },
        { "frame 40 missing", withoutFrames (whole, frames, 40, 41), true },
        { "the CRC-8 of the last frame but one flipped", headerCheck (116), true },
        { "frame 0 damaged", headerCheck (0), false },
        { "a stream that starts at frame 10", withoutFrames (whole, frames, 0, 10), false },
        { "frames 10 to 999 missing", jump, true },
        { "60 frames of 192 missing", withoutFrames (small, smallFrames, 100, 160), true },
    };
    for (const auto& c : cases)
    {
        for (bool stated : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (stated ? ", its length stated" : ", without a length"));
            const auto bytes = stated ? c.bytes : withFlacLength (c.bytes, 0);
            const auto want = decodeWithLinkedFlac (bytes);
            EXPECT_EQ (want.filledSamples > 0, c.gap);
            // The stated length counts the damaged frames: such a stream ends early (the gap of
            // frames 10 to 999 states none of the frames it lacks).
            const bool short_ = stated && (int64_t) want.statedLength > want.length();
            EXPECT_EQ (short_, stated && c.bytes != jump);
            expectAsTheLinkedDecoderReads (bytes, short_);
        }
    }
}

// A stream that states less than its frames hold (an encoder's estimate from a pipe, a damaged
// stream information) is read as far as its stated length, as the framework's reader reads it,
// whatever its stream information says of the frames' block sizes.
TEST (ShortFlac, AStreamThatStatesLessThanItsFramesHoldIsReadToItsStatedLength)
{
    const auto noise = encodeWithLinkedFlac (audiotest::noise (2, 48000, 0.5f), 48000, 16, 4096);
    // Stream information of one block size, 16 samples, over frames of 65,535: its bytes seem to
    // hold far less than its length states.
    auto understated = flacOfSilence (48000, 1, 3 * 65535, 100000);
    for (size_t at : { 8u, 10u })
    {
        understated[at] = 0;
        understated[at + 1] = 16;
    }

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int64_t length;
    };
    const Case cases[] = {
        { "a second of stereo noise stated as 30,000 frames, inside its eighth frame", withFlacLength (noise, 30000), 30000 },
        { "100,000 of three frames of 65,535 stated, the largest block 16", understated, 100000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto want = decodeWithLinkedFlac (c.bytes);
        EXPECT_GT (want.length(), c.length);
        EXPECT_EQ (want.readerLength(), c.length);
        expectAsTheLinkedDecoderReads (c.bytes, false);
    }
}

// A stream information of two block sizes makes the decoder read every frame's number as its first
// sample's, whatever the frame says: the frames of a fixed size still decode one after the other.
TEST (ShortFlac, StreamInformationOfTwoBlockSizesOverFramesOfOneReadsEveryFrame)
{
    juce::FlacAudioFormat flac;
    const auto fixed = encode (flac, noise (1, 96000), 48000.0, 16);
    for (const auto& bytes : { withSmallestBlock (withFlacLength (fixed, 0), 16), withSmallestBlock (fixed, 16),
                               withSmallestBlock (withFlacLength (fixed, 0), 1024) })
    {
        EXPECT_EQ (decodeWithLinkedFlac (bytes).length(), 96000);
        expectAsTheLinkedDecoderReads (bytes, false);
    }
}

//==============================================================================
// Frame-header look-alikes, counted without being held: the walk ends once it has done the work
// of a few of the stream's largest frames without taking one, and says so, whatever rate, channels
// and sample size the stream information claims (the minute of the widest format, a gigabyte,
// would otherwise bound it), as a sample, an impulse response and a state's embedded sample keep
// it.
namespace
{
struct LookAlikes
{
    const char* what;
    const LookAlikeFormat& format;
    uint32_t block;
    bool headersAlone;
    juce::int64 bytes;
};

const LookAlikes lookAlikeCases[] = {
    { "headers alone", cdFormat, 4096, true, juce::int64 (1) << 30 },
    { "frames of 192", cdFormat, 192, false, juce::int64 (50) << 20 },
    { "frames of 4096", cdFormat, 4096, false, juce::int64 (50) << 20 },
    { "frames of 192", wideFormat, 192, false, juce::int64 (50) << 20 },
    { "frames of 4096", wideFormat, 4096, false, juce::int64 (50) << 20 },
};

void expectTheLookAlikeReason (const juce::String& reason)
{
    EXPECT_TRUE (reason.startsWith ("no frame of the FLAC stream checks out in ")
                 && reason.endsWith (" MB of reading, more than 8 of its largest frames take"))
        << reason;
}
} // namespace

TEST (ShortFlac, FrameHeaderLookAlikesAreRefusedAfterAFewFramesOfWorkWhateverFormatTheyClaim)
{
    struct Caller
    {
        const char* what;
        unsigned accepted;
        double kept;
    };
    const Caller callers[] = {
        { "a sample", af::anyFormat, af::maxCountedSeconds },
        { "an impulse response", af::anyFormat, 20.0 },
        { "an embedded sample", af::flacOnly, af::maxCountedSeconds },
    };
    for (const auto& c : lookAlikeCases)
    {
        for (const auto& caller : callers)
        {
            SCOPED_TRACE (juce::String (c.bytes >> 20) + " MB of " + c.what + " at " + c.format.what + " as " + caller.what);
            LookAlikeFlacStream in (c.format, c.bytes, c.block, c.headersAlone);
            const auto found = af::inspect (in, caller.accepted, caller.kept);
            EXPECT_EQ (found.verdict, af::Verdict::damaged);
            expectTheLookAlikeReason (found.reason);
            // A few frames of work: the decoder read each byte again at most a few times before
            // it stopped, nowhere near the streams' lengths.
            EXPECT_LT (in.bytesRead, juce::int64 (2) << 20);

            const auto opened = af::openReader (std::make_unique<LookAlikeFlacStream> (c.format, c.bytes, c.block, c.headersAlone),
                                                caller.accepted, caller.kept);
            EXPECT_EQ (opened.reader, nullptr);
            EXPECT_EQ (opened.reason, found.reason);
        }
    }
}

// A stream of frames with two megabytes of look-alikes among them ends where they begin: the
// count does not walk through them to the frames after (the linked decoder, left to it, does), and
// the reader reads the frames before them.
TEST (ShortFlac, FramesPastASpanOfLookAlikesAreNotReached)
{
    const auto noise = encodeWithLinkedFlac (audiotest::noise (2, 48000, 0.5f), 48000, 16, 4096);
    const auto frames = flacFrames (withFlacLength (noise, 0));
    ASSERT_EQ (frames.size(), 12u);
    auto bytes = withFlacLength (noise, 0);
    auto junk = LookAlikeFlacStream (cdFormat, juce::int64 (2) << 20).bytes();
    junk.erase (junk.begin(), junk.begin() + 42); // "fLaC" and the stream information
    bytes.insert (bytes.begin() + (long) frames[5].offset, junk.begin(), junk.end());

    EXPECT_EQ (decodeWithLinkedFlac (bytes).length(), 48000);
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    const auto found = af::inspect (in);
    EXPECT_EQ (found.countedFrames, 5 * 4096);
    EXPECT_TRUE (found.countEndedInSpan);

    juce::String error;
    const auto sample = palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ (sample->length, 5u * 4096u);
    const auto want = decodeWithLinkedFlac (noise);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (firstDifference (sample->channelData (c), want.audio[(size_t) c], sample->length), -1) << c;
}

// The ways in say so with the same reason: the sample loader, the impulse-response reader, and a
// host state whose operator embeds such a stream (which keeps its reference, missing).
TEST (ShortFlac, FrameHeaderLookAlikesOfTheWidestFormatAreRefusedByEveryWayIn)
{
    const auto bytes = LookAlikeFlacStream (wideFormat, juce::int64 (10) << 20).bytes();

    juce::String error;
    EXPECT_EQ (palix::smp::loadSampleBytes (bytes.data(), bytes.size(), &error), nullptr);
    EXPECT_TRUE (error.startsWith ("The file is damaged: no frame of the FLAC stream checks out in ")) << error;

    const auto ir = palix::readImpulseResponseBytes (bytes.data(), bytes.size(), "look-alikes");
    EXPECT_FALSE (ir.ok());
    EXPECT_TRUE (ir.error.contains ("no frame of the FLAC stream checks out in ")) << ir.error;

    juce::MemoryBlock state;
    {
        PALIXAudioProcessor maker;
        juce::FlacAudioFormat flac;
        const auto tone = encode (flac, audiotest::tone (1, 4800), 48000.0, 16);
        const auto sample = palix::smp::loadSampleBytes (tone.data(), tone.size());
        ASSERT_NE (sample, nullptr);
        maker.setOperatorSample (0, { "/nowhere/look-alikes.flac", {}, 0, true }, sample);
        maker.getStateInformation (state);
    }
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* entry = xml->getChildByName ("OpSamples")->getChildByName ("S");
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->hasAttribute ("flac"));
    entry->setAttribute ("flac", juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    PALIXAudioProcessor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (p.getOperatorSample (0), nullptr);
    EXPECT_TRUE (p.isOperatorSampleMissing (0));
    EXPECT_EQ (p.getOperatorSampleRef (0).path, "/nowhere/look-alikes.flac");
    EXPECT_TRUE (p.getOperatorSampleRefusal (0).startsWith ("The embedded sample cannot be read: no frame of the FLAC stream checks out in "))
        << p.getOperatorSampleRefusal (0);
}
